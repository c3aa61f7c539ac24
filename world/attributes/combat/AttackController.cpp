/*
 * Creates, orders, queries and saves the attack data an entity carries in its ED_ATTACK slot. The
 * functions that take an entity fetch its CAttackPart from that slot and mostly answer with a
 * neutral value when there is none. An order comes in through StartAttack, which checks the lock,
 * the target and the weapon before the part's own Start takes over. Beside the parts, the
 * controller keeps a register of weapons with one shared cursor, and a save block tail made of
 * optional tagged sections that must be read in the order they were written.
 */
#include "world/attributes/combat/AttackController.h"

#include <algorithm>
#include <cstring>

#include "core/errors/XxxException.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/AttackDebugNode.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Both are set together by MakeCurrent and stay null until then. The destructor clears them if the
// dying controller is the current one, so users have to test for null.
CAAttack* g_pCAAttack = nullptr;
CMeasure* g_pAttackMeasureGroup = nullptr;

namespace {

// Indexed by the action state. GetStateName passes the entry count 4 by hand, so a new state needs
// a change in both places.
const char* const kAttackStateNames[] = {"eThinkMoving", "eThinkRotating", "eThinkPrepareWeapon", "eThinkShoting"};
// Preparing a weapon has no measure, so these positions don't match the action states:
// ThinkShoting is entry 2 here but its state is entry 3 above.
const char* const kAttackMeasureNames[] = {"ThinkMoving", "ThinkRotating", "ThinkShoting"};

// The marker ahead of the marked shells in the block's tail: an entity id
// never starts so (kind -1 with a non-zero spare byte), so a block without
// marked shells keeps its plain form.
constexpr BYTE kAttackMarkTag[4] = {0xFF, 0xFF, 0x4D, 0x53};
// The heal counts of the computer players' heal armies, behind the
// targeting lists, only when an entity has one.
constexpr BYTE kAttackHealTag[4] = {0xFF, 0xFF, 0x48, 0x43};
// The largest count a load accepts; exactly 65536 still passes. It keeps a corrupt count from
// driving a very long read loop.
constexpr DWORD kAttackHealLimit = 65536;
// The players' leave-non-combatants-alone flags (an ally's order to its
// computer player), behind the heal counts, only when one is set.
constexpr BYTE kAttackIgnoreTag[4] = {0xFF, 0xFF, 0x49, 0x4E};
// More marked shells than the game data can hold are a corrupt record.
constexpr DWORD kAttackMarkLimit = 65536;

// The shell stays owned by the entity type; callers borrow it and must expect null for a type that
// can't attack.
const AttackShell* AttackShellOf(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->AttackShell.get() : nullptr;
}

const AttackShell* AttackShellOfType(const SEntityType* type) {
  return type != nullptr ? type->AttackShell.get() : nullptr;
}

DWORD AttackServerFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
}

CWeapon* AttackWeaponAt(const CAttackPart* part, BYTE index) {
  // The no-weapon index is refused by itself, so it yields null whatever the length of the weapon
  // list.
  if (part == nullptr || index == kAttackNoWeapon || index >= part->m_apWeapons.size()) return nullptr;
  return part->m_apWeapons[index];
}

// Zero stands for no weapon as well as for a weapon without a shell, which is why FindWeapon
// refuses to search for id 0.
DWORD AttackShellId(const CWeapon* weapon) {
  return weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0u;
}

// A garrison host with an occupant that may shoot from inside.
bool AttackHostHasShooter(const SEntity* host) {
  if (host == nullptr) return false;
  const int count = DamageOccupantCount(host);
  for (int i = 0; i < count; ++i) {
    const SEntity* occupant = DamageOccupant(host, i);
    if (occupant != nullptr && DamageOccupantCanShoot(host, occupant)) return true;
  }
  return false;
}

bool AttackWeaponHasButton(const CWeapon* weapon) {
  return weapon->m_pShell != nullptr && weapon->m_pShell->Client.EntityCommandButton.iImageIndexNormal != 0;
}

// A weapon must carry the flag of the layer. If it also has a command button, its shell must name
// an automatic target type as well; a weapon without a button needs the flag alone.
bool AttackWeaponServesLayer(const CWeapon* weapon, DWORD needed) {
  if (weapon == nullptr || (weapon->m_dwFlags & needed) == 0) return false;
  return (weapon->m_pShell != nullptr && weapon->m_pShell->cAutoTargetType != 0) || !AttackWeaponHasButton(weapon);
}

// The entities registered in the cells of the square of the radius around
// the entity's registered cell, each once, in cell order (rows, then
// columns) and chain order; the entity itself is left out.
std::vector<SEntity*> AttackEntitiesAround(const SEntity* entity, LONG radius) {
  std::vector<SEntity*> found;
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  CWorldAttribute* world = onWorld != nullptr ? onWorld->m_pWorld : nullptr;
  // A negative radius or an entity outside a world gives an empty list. Radius 0 still visits the
  // entity's own cell, and radius 2 visits 5 x 5 = 25 cells.
  if (world == nullptr || radius < 0) return found;
  const CellPos centre = onWorld->m_spRegistered;
  for (LONG y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (LONG x = centre.x - radius; x <= centre.x + radius; ++x) {
      for (SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext) {
        SEntity* other = node->pEntity;
        if (other == nullptr || other == entity) continue;
        // An entity can hang in the chains of several cells. Its first meeting fixes its place in
        // the list, and the target searches below settle ties by that place.
        if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
      }
    }
  }
  return found;
}

}  // namespace

// ---- The controller.

CAAttack::CAAttack(AttributeContainer* container) : AttributeControl("Attack", container) {
  m_pStateMeasureGroup = new CMeasure("AttackStates", measureNode, 0);
  for (int i = 0; i < 3; ++i) m_apStateMeasures[i] = new CMeasure(kAttackMeasureNames[i], m_pStateMeasureGroup, 0);
  m_pTargeting = new TargetingControl(this);
  if (g_pDebugControl != nullptr) m_pDebugNode = new CAttackDebugNode("Attack", nullptr);
}

CAAttack::~CAAttack() {
  // The parts own their weapons and targeting thinkers: they go while the
  // targeting control still stands.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ATTACK] == part)
      part->m_pEntity->apData[ED_ATTACK] = nullptr;
  DeleteAll();
  // Another controller may have been made current in the meantime, and its globals must survive
  // the end of this one.
  if (g_pCAAttack == this) {
    g_pCAAttack = nullptr;
    g_pAttackMeasureGroup = nullptr;
  }
  delete m_pTargeting;
  m_pTargeting = nullptr;
  delete m_pDebugNode;
  m_pDebugNode = nullptr;
  // The state measures were created under the group, so they are deleted first, in reverse order,
  // and the group last.
  for (int i = 2; i >= 0; --i) delete m_apStateMeasures[i];
  delete m_pStateMeasureGroup;
}

void CAAttack::Think() {
  // Targeting goes first, so whatever it assigns is already in place when the base control takes
  // its step.
  if (m_pTargeting != nullptr) m_pTargeting->Run();
  AttributeControl::Think();
}

void CAAttack::MakeCurrent() {
  g_pCAAttack = this;
  g_pAttackMeasureGroup = m_pStateMeasureGroup;
}

const char* CAAttack::GetStateName(BYTE actionState) const {
  return StateNameFrom(kAttackStateNames, 4, actionState);
}

void* CAAttack::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ATTACK] : nullptr;
}

// Stricter than GetAttackPart: a part that belongs to another controller is reported as null here,
// while GetAttackPart returns whatever the slot holds.
CAttributePart* CAAttack::GetPart(const SEntity* entity) const {
  auto* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// The cast is unchecked, so nothing but a CAttackPart may be stored in the ED_ATTACK slot.
CAttackPart* CAAttack::GetAttackPart(const SEntity* entity) {
  return entity != nullptr ? static_cast<CAttackPart*>(entity->apData[ED_ATTACK]) : nullptr;
}

// Does nothing for a type without an attack shell or when the slot is already filled, so a
// repeated call neither leaks nor replaces a part. The part lives until ReleaseEntityData or the
// controller's destructor.
void CAAttack::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->AttackShell == nullptr || entity->apData[ED_ATTACK] != nullptr)
    return;
  auto* part = new CAttackPart(entity, this, type->AttackShell.get());
  // The slot is filled before the settings are applied, so code that looks the part up through the
  // entity finds it from here on.
  entity->apData[ED_ATTACK] = part;
  if (part->m_ucFireSetting == 0) part->SetWeaponsFireSetting(0);
  TakeOwnerWeaponSwitches(entity, *part);
}

// Gives a new entity the weapon switches its owner has recorded for the entity's type. The words
// are matched to the weapons by position, and the shorter of the two lists ends the walk.
void CAAttack::TakeOwnerWeaponSwitches(const SEntity* entity, CAttackPart& part) {
  // An owner outside the player slots has no record to read, and indexing the record array with it
  // would run past the end.
  if (entity->Owner >= kPlayerSlotCount) return;
  const auto& perType = g_aPlayerRecords[entity->Owner].aadwWeaponSwitches;
  if (entity->wTypeIndex >= perType.size()) return;
  const std::vector<DWORD>& words = perType[entity->wTypeIndex];
  for (std::size_t i = 0; i < words.size() && i < part.m_apWeapons.size(); ++i) {
    CWeapon* weapon = part.m_apWeapons[i];
    const DWORD shell = weapon->m_pShell != nullptr ? weapon->m_pShell->dwFlags : 0;
    // Only what a switch changed from the shell's own setting.
    if ((words[i] & kPlayerWeaponEnabled) == 0) weapon->m_dwFlags |= kWeaponBlocked;
    // If word and shell agree, the weapon keeps the flag it was built with. If the shell has
    // auto-cast on and the word has it off, the switched-on flag is cleared; in the opposite case
    // it is set.
    if ((words[i] & kPlayerWeaponAutoCast) != (shell & kPlayerWeaponAutoCast))
      weapon->m_dwFlags = (words[i] & kPlayerWeaponAutoCast) != 0 ? (weapon->m_dwFlags | kAttackWeaponSwitchedOn)
                                                                 : (weapon->m_dwFlags & ~kAttackWeaponSwitchedOn);
  }
}

void CAAttack::ReleaseEntityData(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  // Emptied before the delete, so a lookup through the entity while the part is being destroyed
  // finds no part instead of a half-destroyed one.
  entity->apData[ED_ATTACK] = nullptr;
  delete part;
}

// Writing and reading use the same sequence: marked shells, targeting lists, heal counts, ignore
// flags. A section that is moved in one branch has to be moved in the other, because each tag is
// looked for only at its own place.
void CAAttack::SerializeBlockTail(CWorldStream& stream) {
  if (stream.IsWriting()) {
    if (!m_MarkedShells.empty()) {
      stream.Write(kAttackMarkTag, sizeof kAttackMarkTag);
      DWORD count = static_cast<DWORD>(m_MarkedShells.size());
      stream.SerializeU32(count);
      // The set hands its ids out in ascending order, so equal sets of marks give equal bytes
      // whatever order they were marked in.
      for (DWORD id : m_MarkedShells) stream.SerializeU32(id);
    }
    // The automatic targeting's lists, reused after a load as before it.
    CTargetingCacheSet::Get().Serialize(stream);
    SerializeHealCounts(stream);
    SerializeIgnoreFlags(stream);
    return;
  }
  // The ids are collected aside and swapped in only after the targeting lists have been read. An
  // exception before that leaves the present marks as they were.
  std::set<DWORD> loaded;
  if (stream.TakeTag(kAttackMarkTag, sizeof kAttackMarkTag)) {
    DWORD count = 0;
    stream.SerializeU32(count);
    // The writer leaves the whole section out when there are no marks, so a tag followed by count
    // 0 can't come from it and is refused like an oversized count.
    if (count == 0 || count > kAttackMarkLimit) throw CXxxException(XXX_E_STREAMREAD);
    for (DWORD i = 0; i < count; ++i) {
      DWORD id = 0;
      stream.SerializeU32(id);
      loaded.insert(id);
    }
  }
  CTargetingCacheSet::Get().Serialize(stream);
  m_MarkedShells.swap(loaded);
  SerializeHealCounts(stream);
  SerializeIgnoreFlags(stream);
}

void CAAttack::SerializeIgnoreFlags(CWorldStream& stream) {
  // No count is stored with these flags: the size of the array is part of the save format, and
  // changing it changes how many bytes a load takes.
  constexpr std::size_t kCount = sizeof m_abIgnoreNonCombatants;
  if (stream.IsWriting()) {
    bool any = false;
    for (BYTE flag : m_abIgnoreNonCombatants) any = any || flag != 0;
    if (!any) return;
    stream.Write(kAttackIgnoreTag, sizeof kAttackIgnoreTag);
    stream.Write(m_abIgnoreNonCombatants, kCount);
    return;
  }
  // A game saved without the flags has none set.
  BYTE loaded[kCount] = {};
  if (stream.TakeTag(kAttackIgnoreTag, sizeof kAttackIgnoreTag)) {
    for (BYTE& flag : loaded) {
      stream.SerializeU8(flag);
      // A flag is either 0 or 1; any other byte rejects the load before the member array has been
      // touched.
      if (flag > 1) throw CXxxException(XXX_E_BADFORMAT);
    }
  }
  // Runs without a section too, in which case the zeros of the local array overwrite flags left
  // from the game played before.
  std::memcpy(m_abIgnoreNonCombatants, loaded, kCount);
}

// Saves the counts as pairs of entity id and value. On loading, the entities and their attack
// parts must already exist, since each id is resolved and its part looked up at once.
void CAAttack::SerializeHealCounts(CWorldStream& stream) {
  if (stream.IsWriting()) {
    // The number of pairs is written ahead of them, so they are gathered first. Walking the table
    // by slot also gives them a fixed order.
    std::vector<std::pair<EntityId, DWORD>> counts;
    if (g_pEntityTable != nullptr)
      for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
        const SEntity& entity = g_pEntityTable[slot];
        // An id of 0 marks an empty table slot. Slot 0 itself is left out by starting the loop at
        // 1.
        if (entity.Id.uqId == 0) continue;
        const CAttackPart* part = GetAttackPart(&entity);
        if (part != nullptr && part->m_dwHealCount != 0) counts.emplace_back(entity.Id, part->m_dwHealCount);
      }
    if (counts.empty()) return;
    stream.Write(kAttackHealTag, sizeof kAttackHealTag);
    DWORD count = static_cast<DWORD>(counts.size());
    stream.SerializeU32(count);
    for (auto& [id, value] : counts) {
      EntityId saved = id;
      saved.Serialize(stream);
      stream.SerializeU32(value);
    }
    return;
  }
  // A game saved without counts has none.
  if (g_pEntityTable != nullptr)
    for (DWORD slot = 1; slot < kEntityTableSize; ++slot)
      if (CAttackPart* part = g_pEntityTable[slot].Id.uqId != 0 ? GetAttackPart(&g_pEntityTable[slot]) : nullptr)
        part->m_dwHealCount = 0;
  if (!stream.TakeTag(kAttackHealTag, sizeof kAttackHealTag)) return;
  DWORD count = 0;
  stream.SerializeU32(count);
  if (count == 0 || count > kAttackHealLimit) throw CXxxException(XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    DWORD value = 0;
    id.Serialize(stream);
    stream.SerializeU32(value);
    // The value has been read by now even if the id resolves to nothing or to an entity without a
    // part. It is then dropped, and the stream stays aligned for the next pair.
    if (CAttackPart* part = GetAttackPart(id.Resolve())) part->m_dwHealCount = value;
  }
}

void CAAttack::DumpAttack(const SEntity* entity, std::string& text) const {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  text += "\n Attack";
  part->Dump(text);
}

// ---- The register.

void CAAttack::RegisterWeapon(CWeapon* weapon) {
  if (weapon == nullptr || IsWeaponRegistered(weapon)) return;
  const DWORD id = AttackShellId(weapon);
  for (std::size_t i = 0; i < m_apWeapons.size(); ++i) {
    if (AttackShellId(m_apWeapons[i]) == id) {
      m_apWeapons.insert(m_apWeapons.begin() + static_cast<std::ptrdiff_t>(i + 1), weapon);
      // The cursor names the next weapon to hand out. In the example above, a cursor of 2 pointed
      // at B1; the insertion at position 1 moves B1 to 3, and the cursor follows. Without this, A2
      // would be visited twice.
      if (m_uRegisterCursor > i + 1) ++m_uRegisterCursor;
      return;
    }
  }
  m_apWeapons.push_back(weapon);
}

void CAAttack::UnregisterWeapon(CWeapon* weapon) {
  const auto at = std::find(m_apWeapons.begin(), m_apWeapons.end(), weapon);
  if (at == m_apWeapons.end()) return;
  const std::size_t index = static_cast<std::size_t>(at - m_apWeapons.begin());
  m_apWeapons.erase(at);
  // Removing a weapon that was already visited shifts the rest down, and the cursor with it. If
  // the weapon at the cursor itself goes, its successor slides into that place and the cursor
  // stays.
  if (m_uRegisterCursor > index) --m_uRegisterCursor;
}

bool CAAttack::IsWeaponRegistered(const CWeapon* weapon) const {
  return std::find(m_apWeapons.begin(), m_apWeapons.end(), weapon) != m_apWeapons.end();
}

// Starts a walk over the register; null from either function ends it. There is a single cursor, so
// starting a second walk inside the first one resets the outer walk.
CWeapon* CAAttack::BeginRegisteredWeapons() {
  m_uRegisterCursor = 0;
  return NextRegisteredWeapon();
}

CWeapon* CAAttack::NextRegisteredWeapon() {
  if (m_uRegisterCursor >= m_apWeapons.size()) return nullptr;
  return m_apWeapons[m_uRegisterCursor++];
}

// ---- Orders.

bool CAAttack::StartAttack(SEntity* entity, const Complexid& target, CWeapon* weapon, BYTE mode, DWORD flags,
                           const DWORD* value, CAttackPath* path) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || entity->DeadTime != 0 || !target.IsValid() || part->m_ucLockCount != 0) return false;
  // Stays null for a map position, so the entity-only tests further down have to check it first.
  SEntity* targetEntity = target.IsLiveEntity() ? target.GetEntity() : nullptr;
  if (weapon == nullptr) {
    weapon = targetEntity != nullptr ? GetWeaponForTarget(entity, targetEntity) : GetPrimaryWeapon(entity);
    // A weapon picked here may cost at most 1 mana: 1.0 passes and 1.5 ends the order. A weapon
    // named by the caller skips this test.
    if (weapon == nullptr || weapon->m_pShell == nullptr || weapon->m_pShell->fMana > 1.0f) return false;
    flags |= kAttackChosenWeapon;
  }
  // Checked before the shortcut for repeated orders, so a target that can no longer be attacked
  // gives false even while the part still holds it.
  if (!CanAttackTarget(entity, target, weapon)) return false;
  const AttackTarget* current = part->GetAttackTarget();
  // The same target, weapon and mode leave the running attack undisturbed instead of starting it
  // over. The exception is mode 1 with the weapon in state 0, which goes on to a fresh Start.
  if (current->target.IsValid() && current->target.Equals(target) && part->m_pCurrentWeapon == weapon &&
      current->type == mode && !(mode == 1 && weapon->GetState() == 0))
    return true;
  const bool friendly = (weapon->m_dwFlags & kAttackWeaponFriendly) != 0;
  // Aiming at oneself is reserved for friendly weapons, and friendly weapons in turn refuse the
  // entities of an enemy.
  if (!friendly && targetEntity == entity) return false;
  if (friendly && targetEntity != nullptr && IsPlayerEnemyOf(entity->Owner, targetEntity->Owner)) return false;
  if (!weapon->CanFire() || !weapon->CanInfluenceTgt(&target) || entity->PauseCount != 0) return false;
  // A weapon with layer flag 0x04 doesn't share its target. One other living entity in the
  // target's ListB that aims at the same target with such a weapon is enough to refuse the order.
  if ((weapon->m_ucLayerFlags & 0x04) != 0 && targetEntity != nullptr) {
    for (const CEntityListNode* node = targetEntity->ListB.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
      SEntity* other = node->m_Id.Resolve();
      // Ids that no longer resolve and dead entities don't block the target, nor does the entity
      // itself, which may be changing to another weapon.
      if (other == nullptr || other == entity || other->DeadTime != 0) continue;
      const CAttackPart* otherPart = GetAttackPart(other);
      if (otherPart != nullptr && otherPart->m_pCurrentWeapon != nullptr &&
          (otherPart->m_pCurrentWeapon->m_ucLayerFlags & 0x04) != 0 &&
          GetTargetEntityOf(otherPart->GetAttackTarget()) == targetEntity)
        return false;
    }
  }
  part->Start(target, weapon, mode, flags, value, path);
  return true;
}

// Tells whether the weapon may be aimed at the target at all. Apart from garrisoned attackers,
// range plays no part, so an order can be given from far away.
bool CAAttack::CanAttackTarget(const SEntity* entity, const Complexid& target, CWeapon* weapon) {
  if (!target.IsValid() || weapon == nullptr) return false;
  if (target.kind == Complexid::KIND_ENTITY) {
    SEntity* other = target.GetEntity();
    if (other == nullptr) return false;
    // What belongs to the nature slot can be attacked only if it carries damage data.
    if (other->Owner == kAttackNatureSlot && other->apData[ED_AONDAMAGE] == nullptr) return false;
    if (other->fHp <= 0.0f) return false;
    if (GetOnWorld(other) == nullptr) return false;
    if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(other)) return false;
    if (other->pType != nullptr && other->pType->cType == 2 && weapon->m_pShell != nullptr &&
        (weapon->m_pShell->dwFlags & kAttackShellNoBuildings) != 0)
      return false;
    if (entity != nullptr && !IsEntityVisibleToPlayer(other, entity->Owner)) return false;
    // A garrisoned attacker needs the target within range at once; the others pass here at any
    // distance.
    if (IsGarrisonedEntity(entity) && !weapon->IsTargetInRange(other)) return false;
    // The layer number plus one serves as a bit mask: layer 0 tests bit 0x01 and layer 1 tests bit
    // 0x02. Either this or HitsLayer is enough.
    return weapon->HitsLayer(other) || (weapon->m_ucLayerFlags & static_cast<BYTE>(other->ucLayer + 1)) != 0;
  }
  if (target.kind == Complexid::KIND_MAPPOS)
    return weapon->m_pShell != nullptr && (weapon->m_pShell->dwFlags & kAttackShellMapTarget) != 0;
  return false;
}

// Picks the enemy closest to the middle of the attackable enemies in range, not the one closest to
// the entity. For enemies at x = 0, 4 and 11 on one line the middle is 5, so the one at 4 is
// chosen.
SEntity* CAAttack::FindTargetNearEnemyCentre(SEntity* entity, float radius, CWeapon* weapon) {
  if (entity == nullptr || GetOnWorld(entity) == nullptr) return nullptr;
  std::vector<SEntity*> accepted;
  float sumX = 0.0f;
  float sumZ = 0.0f;
  // The cast drops the fraction, so a radius of 5.9 searches 5 cells each way. The outline
  // distance below then applies the exact radius.
  for (SEntity* other : AttackEntitiesAround(entity, static_cast<LONG>(radius))) {
    if (other == nullptr || other == entity) continue;
    if (GetPlayerRelation(entity->Owner, other->Owner) != kRelationEnemy) continue;
    Complexid target;
    target.AssignEntity(other);
    if (!CanAttackTarget(entity, target, weapon)) continue;
    // An enemy exactly at the radius is out. The negated form also turns away a distance that is
    // not a number.
    if (!(EntityOutlineDistance(entity, other, true) < radius)) continue;
    accepted.push_back(other);
    sumX += other->fpCenterPos.x;
    sumZ += other->fpCenterPos.y;
  }
  // Also keeps the averages below from dividing by zero.
  if (accepted.empty()) return nullptr;
  const float count = static_cast<float>(accepted.size());
  const float cx = sumX / count;
  const float cz = sumZ / count;
  SEntity* best = nullptr;
  float bestDistance = 9999.0f;
  for (SEntity* other : accepted) {
    const float dx = other->fpCenterPos.x - cx;
    const float dz = other->fpCenterPos.y - cz;
    const float d = FastSqrt(dx * dx + dz * dz);
    // The strict comparison keeps the earlier candidate on equal distances, so the result follows
    // the cell order of the search.
    if (d < bestDistance) {
      bestDistance = d;
      best = other;
    }
  }
  return best;
}

SEntity* CAAttack::FindTargetHittingMost(SEntity* entity, CWeapon* weapon, LONG* count) {
  if (count != nullptr) *count = 0;
  if (entity == nullptr || weapon == nullptr) return nullptr;
  // Marked before the search, so the mark stands even when no target is found.
  MarkShell(AttackShellId(weapon));
  SEntity* best = nullptr;
  LONG bestCount = 0;
  // Radius 1 widened by half the entity's size.
  const LONG reach = 1 + static_cast<LONG>(entity->pType != nullptr ? entity->pType->cSizeType / 2 : 0);
  for (SEntity* other : AttackEntitiesAround(entity, reach)) {
    if (other == nullptr || other == entity) continue;
    if (GetPlayerRelation(entity->Owner, other->Owner) != kRelationEnemy) continue;
    if (!weapon->CanInfluenceEntity(other)) continue;
    if (!AOnDamage::IsPointRaised(other, 2)) continue;
    // The hit's reach: the candidate alone until area effects list what a
    // hit touches.
    const LONG reached = 1;
    if (best == nullptr || reached > bestCount) {
      best = other;
      bestCount = reached;
    }
  }
  if (count != nullptr) *count = bestCount;
  return best;
}

// Runs the hit's action chain on the victim and returns the chain's fA. The push and the hit time
// are applied after the chain has run.
float CAAttack::ApplyWeaponHit(SEntity* attacker, SEntity* source, SEntity* victim, _TgActElement* effect,
                               const float* push, BYTE parameter) {
  if (victim == nullptr || effect == nullptr) return 0.0f;
  // The attacker's owner decides the relation, and the source stands in when there is no attacker.
  // With neither, the relation is 0.
  const SEntity* owner = attacker != nullptr ? attacker : source;
  const BYTE relation = owner != nullptr ? GetPlayerRelation(owner->Owner, victim->Owner) : 0;
  // The run's two extra entities are the bullet (none for a direct hit)
  // and the attacker: what the hit settles may hold only while the
  // attacker keeps at the victim the bullet was launched at.
  SActionChainResult result;
  RunActionChain(&result, attacker, victim, kActionKindHit, effect, 1, parameter, relation, 0, 0, source, attacker);
  // Added to the motion the victim already has, so pushes from several hits build up. It applies
  // even if the chain returned 0.
  if (push != nullptr) {
    victim->afMotion[0] += push[0];
    victim->afMotion[1] += push[1];
  }
  if (result.fA != 0.0f) {
    if (COnWorldAttribute* onWorld = GetOnWorld(victim)) {
      // A source supplies its own BoreTime; the present game time is used only for a hit without a
      // source.
      onWorld->m_dwLastHitTime = source != nullptr ? source->BoreTime
                                 : g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime)
                                                            : 0u;
    }
  }
  return result.fA;
}

// ---- Weapons.

CWeapon* CAAttack::AddWeapon(SEntity* entity, WeaponShell* shell) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return nullptr;
  auto* weapon = new CWeapon(entity, shell, static_cast<DWORD>(part->m_apWeapons.size()));
  part->m_apWeapons.push_back(weapon);
  part->UpdatePrimaryWeapon();
  return weapon;
}

// Deletes each weapon of the entity built from this shell. The rest move up, so with the middle
// one of three gone, the former index 2 answers to index 1; don't keep an index across this call.
void CAAttack::RemoveWeaponsOfShell(SEntity* entity, const WeaponShell* shell) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || shell == nullptr) return;
  std::vector<CWeapon*> kept;
  for (CWeapon* weapon : part->m_apWeapons) {
    if (weapon->m_pShell != shell) {
      kept.push_back(weapon);
      continue;
    }
    // A weapon that goes leaves no reference behind.
    if (part->m_pCurrentWeapon == weapon) part->Stop();
    if (part->m_pCurrentWeapon == weapon) part->m_pCurrentWeapon = nullptr;
    if (part->m_pReadiedWeapon == weapon) part->m_pReadiedWeapon = nullptr;
    if (part->GetAttackTarget()->weapon == weapon) part->GetAttackTarget()->weapon = nullptr;
    delete weapon;
  }
  part->m_apWeapons.swap(kept);
  // Comes after the swap so that the primary weapon is chosen from those that remain; the old
  // choice may have been deleted in the loop.
  part->UpdatePrimaryWeapon();
}

CWeapon* CAAttack::GetWeapon(const SEntity* entity, BYTE index) { return AttackWeaponAt(GetAttackPart(entity), index); }

CWeapon* CAAttack::GetPrimaryWeapon(const SEntity* holder) {
  const CAttackPart* part = GetAttackPart(holder);
  return part != nullptr ? part->m_pPrimaryWeapon : nullptr;
}

BYTE CAAttack::GetWeaponCount(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? static_cast<BYTE>(part->m_apWeapons.size() & 0xFF) : 0;
}

// Returns the first match in list order, so with two weapons of one shell the second can be
// reached only by index.
CWeapon* CAAttack::FindWeapon(const SEntity* entity, DWORD shellId) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || shellId == 0) return nullptr;
  for (CWeapon* weapon : part->m_apWeapons)
    if (AttackShellId(weapon) == shellId) return weapon;
  return nullptr;
}

CWeapon* CAAttack::GetCurrentWeapon(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_pCurrentWeapon : nullptr;
}

CWeapon* CAAttack::GetReadiedWeapon(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_pReadiedWeapon : nullptr;
}

WeaponShell* CAAttack::GetReadiedWeaponShell(const SEntity* entity) {
  const CWeapon* weapon = GetReadiedWeapon(entity);
  return weapon != nullptr ? weapon->m_pShell : nullptr;
}

// The result -1 means no current weapon, while 0 means a weapon without a shell.
LONG CAAttack::GetCurrentWeaponShellId(const SEntity* entity) {
  const CWeapon* weapon = GetCurrentWeapon(entity);
  return weapon != nullptr ? static_cast<LONG>(AttackShellId(weapon)) : -1;
}

LONG CAAttack::GetCurrentWeaponIndex(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || part->m_pCurrentWeapon == nullptr) return -1;
  const auto at = std::find(part->m_apWeapons.begin(), part->m_apWeapons.end(), part->m_pCurrentWeapon);
  return at != part->m_apWeapons.end() ? static_cast<LONG>(at - part->m_apWeapons.begin()) : -1;
}

LONG CAAttack::GetWeaponTypeId(const SEntity* entity, BYTE index) {
  const CWeapon* weapon = GetWeapon(entity, index);
  return weapon != nullptr ? static_cast<LONG>(AttackShellId(weapon)) : -1;
}

float CAAttack::GetWeaponRange(const SEntity* entity, BYTE index) {
  const CWeapon* weapon = GetWeapon(entity, index);
  return weapon != nullptr ? weapon->m_fRange : 0.0f;
}

float CAAttack::GetWeaponMinRange(const SEntity* entity, BYTE index) {
  const CWeapon* weapon = GetWeapon(entity, index);
  return weapon != nullptr ? weapon->m_fMinRange : 0.0f;
}

bool CAAttack::UsesFarAttack(const SEntity* entity, const Complexid& target, const CWeapon* weapon) {
  // A range above 60 counts as far without a look at the terrain, since half of it exceeds 30. At
  // exactly 60 the flight test decides, and without a movement controller the answer is true.
  if (weapon != nullptr && weapon->GetRange() * 0.5f > 30.0f) return true;
  return g_pCAWorldMove == nullptr || g_pCAWorldMove->HasClearFlight(entity, target);
}

bool CAAttack::CanWeaponFire(const SEntity* entity, BYTE index) {
  const CWeapon* weapon = GetWeapon(entity, index);
  return weapon != nullptr && weapon->CanFire();
}

bool CAAttack::SelectWeapon(SEntity* entity, DWORD shellId, DWORD /*parameter*/) {
  CAttackPart* part = GetAttackPart(entity);
  CWeapon* weapon = FindWeapon(entity, shellId);
  // A weapon that can't fire changes nothing, so the entity keeps its earlier current and readied
  // weapons.
  if (part != nullptr && weapon != nullptr && weapon->CanFire()) {
    part->m_pCurrentWeapon = weapon;
    part->m_pReadiedWeapon = weapon;
  }
  return false;
}

bool CAAttack::SetWeaponSwitch(SEntity* entity, DWORD shellId, BYTE on) {
  CWeapon* weapon = FindWeapon(entity, shellId);
  if (weapon == nullptr) return false;
  if (on != 0)
    weapon->m_dwFlags |= kAttackWeaponSwitchedOn;
  else
    weapon->m_dwFlags &= ~kAttackWeaponSwitchedOn;
  return true;
}

void CAAttack::RefreshWeaponFlags(SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  for (CWeapon* weapon : part->m_apWeapons) {
    const DWORD shell = weapon->m_pShell != nullptr ? weapon->m_pShell->dwFlags : 0;
    // Bits are only added here: one that the shell lacks but the weapon has stays set.
    weapon->m_dwFlags |= shell & (kAttackWeaponSwitchable | kAttackWeaponSwitchedOn);
  }
}

// Writes nothing but ones, so the caller must clear both values beforehand. Either pointer may be
// null if that kind isn't wanted.
void CAAttack::GetWeaponKinds(const SEntity* entity, BYTE* ground, BYTE* air) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  for (const CWeapon* weapon : part->m_apWeapons) {
    if ((weapon->m_dwFlags & kAttackWeaponGround) != 0 && ground != nullptr) *ground = 1;
    if ((weapon->m_dwFlags & kAttackWeaponAir) != 0 && air != nullptr) *air = 1;
  }
}

bool CAAttack::HasAirWeapon(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return false;
  for (const CWeapon* weapon : part->m_apWeapons)
    if ((weapon->m_dwFlags & kAttackWeaponAir) != 0) return true;
  return false;
}

// Looks at the first two weapons only, and the earlier one wins if both serve the layer. Layers
// above 1 have no weapon kind and give null.
CWeapon* CAAttack::GetWeaponForKind(const SEntity* entity, BYTE layer) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || layer > 1) return nullptr;
  const DWORD needed = layer == 0 ? kAttackWeaponGround : kAttackWeaponAir;
  for (std::size_t i = 0; i < part->m_apWeapons.size() && i < 2; ++i)
    if (AttackWeaponServesLayer(part->m_apWeapons[i], needed)) return part->m_apWeapons[i];
  return nullptr;
}

CWeapon* CAAttack::GetWeaponForTarget(const SEntity* entity, const SEntity* target) {
  if (entity == nullptr || target == nullptr) return nullptr;
  return GetWeaponForKind(entity, target->ucLayer);
}

bool CAAttack::CanShoot(const SEntity* entity) {
  return GetWeaponCount(entity) != 0 || AttackHostHasShooter(entity);
}

// Tries three sources in turn: an unregistered air weapon with an automatic target type, then any
// weapon that is switched on, then an occupant able to shoot from inside. An entity that isn't
// built or is busy with a command fails before any of them.
bool CAAttack::HasUsableWeapon(const SEntity* entity) {
  if (entity == nullptr) return false;
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) return false;
  if (g_pACommand != nullptr && g_pACommand->IsBusy(entity)) return false;
  if (const CAttackPart* part = GetAttackPart(entity)) {
    const DWORD typeId = entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0;
    for (const CWeapon* weapon : part->m_apWeapons) {
      if ((weapon->m_dwFlags & kWeaponRegistered) == 0 && (weapon->m_dwFlags & kAttackWeaponAir) != 0 &&
          weapon->m_pShell != nullptr && weapon->m_pShell->cAutoTargetType != 0 && typeId != 70)
        return true;
    }
    for (const CWeapon* weapon : part->m_apWeapons)
      if ((weapon->m_dwFlags & kAttackWeaponSwitchedOn) != 0) return true;
  }
  // Reached without an attack part too, so an unarmed host counts through its occupants.
  return AttackHostHasShooter(entity);
}

bool CAAttack::IsCurrentWeaponMelee(const SEntity* entity) {
  const CWeapon* weapon = GetCurrentWeapon(entity);
  return weapon != nullptr && (weapon->m_dwFlags & kWeaponShortRange) != 0;
}

bool CAAttack::IsReadiedWeaponFlag10(const SEntity* entity) {
  const CWeapon* weapon = GetReadiedWeapon(entity);
  return weapon != nullptr && (weapon->m_dwFlags & kAttackWeaponFlag10) != 0;
}

float CAAttack::GetReadiedWeaponProgress(const SEntity* entity) {
  const CWeapon* weapon = GetReadiedWeapon(entity);
  return weapon != nullptr ? weapon->GetCycleProgress() : 0.0f;
}

DWORD CAAttack::GetFramesSinceCurrentWeaponTime(const SEntity* entity) {
  const CWeapon* weapon = GetCurrentWeapon(entity);
  // The subtraction is unsigned and survives a wrap of the frame counter: from 4294967290 to 5 it
  // still gives 11. A result of 0 may mean no weapon or a cycle begun in this frame.
  return weapon != nullptr ? AttackServerFrame() - weapon->m_dwCycleStartFrame : 0u;
}

// Sets the last shot and the cycle start to the present in both clocks, game time and server
// frame. The two have to move together, or the time-based and frame-based queries would disagree.
void CAAttack::ResetWeaponTimers(SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  const float now = g_pGameServer != nullptr ? static_cast<float>(g_pGameServer->m_iGameTime) : 0.0f;
  for (CWeapon* weapon : part->m_apWeapons) {
    weapon->m_fLastShotTime = now;
    weapon->m_fCycleStartTime = now;
    weapon->m_dwLastShotFrame = AttackServerFrame();
    weapon->m_dwCycleStartFrame = AttackServerFrame();
  }
}

// ---- The attack and its target.

bool CAAttack::GetTarget(const SEntity* entity, Complexid* out) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || part->m_pTarget == nullptr) return false;
  if (out != nullptr) *out = part->m_pTarget->target;
  return true;
}

bool CAAttack::GetTargetIfCurrentWeapon(const SEntity* entity, BYTE index, Complexid* out) {
  const CWeapon* weapon = GetWeapon(entity, index);
  if (weapon == nullptr || weapon != GetCurrentWeapon(entity)) return false;
  return GetTarget(entity, out);
}

SEntity* CAAttack::GetTargetEntity(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? GetTargetEntityOf(part->m_pTarget) : nullptr;
}

bool CAAttack::HasTarget(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr && HasValidTargetRef(part->m_pTarget);
}

bool CAAttack::IsOrderedAttack(const SEntity* entity) {
  // HasTarget has already proved that the part and its target record exist, so the order of the
  // two operands matters.
  return HasTarget(entity) && GetAttackPart(entity)->m_pTarget->type == kAttackOrdered;
}

bool CAAttack::IsAutomaticAttack(const SEntity* holder) {
  return HasTarget(holder) && GetAttackPart(holder)->m_pTarget->type == kAttackAutomatic;
}

// A living target of any other player counts, allies included; targets of the nature slot and
// targets of a friendly weapon don't. IsAttackingEnemy goes by the relation instead.
bool CAAttack::IsAttackingForeignEntity(const SEntity* entity) {
  const CWeapon* weapon = GetCurrentWeapon(entity);
  if (weapon != nullptr && (weapon->m_dwFlags & kAttackWeaponFriendly) != 0) return false;
  const SEntity* target = GetTargetEntity(entity);
  return target != nullptr && target->DeadTime == 0 && target->Owner != kAttackNatureSlot &&
         target->Owner != entity->Owner;
}

bool CAAttack::IsAttackingEnemy(const SEntity* entity) {
  const SEntity* target = GetTargetEntity(entity);
  return target != nullptr && GetPlayerRelation(target->Owner, entity->Owner) == kRelationEnemy;
}

// Walks the bullets of the primary weapon and skips ids that no longer resolve, so the result is
// the first one that still exists.
SEntity* CAAttack::GetFirstWeaponListEntity(const SEntity* entity) {
  const CWeapon* weapon = GetPrimaryWeapon(entity);
  if (weapon == nullptr) return nullptr;
  for (const CEntityListNode* node = weapon->m_Bullets.Bullets.GetHead(); node != nullptr;
       node = CEntityList::NextOf(node))
    if (SEntity* e = node->m_Id.Resolve()) return e;
  return nullptr;
}

bool CAAttack::IsInCombat(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return false;
  // An entity with a harvest target is not in combat, whatever its attack part would say.
  if (g_pCAHarvest != nullptr && g_pCAHarvest->GetTargetEntity(entity) != nullptr) return false;
  return part->IsInCombat();
}

bool CAAttack::IsFighting(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr && part->IsBusy();
}

DWORD CAAttack::GetMaxWeaponValue(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->GetLatestWeaponFrame() : 0u;
}

// A weapon without a base reload never shows an attack. One with flag 10 shows it as long as the
// part is busy, the others until the cycle progress passes 1.0.
bool CAAttack::IsShowingAttack(const SEntity* entity) {
  const CWeapon* weapon = GetReadiedWeapon(entity);
  if (weapon == nullptr || weapon->m_dwBaseReload == 0) return false;
  if ((weapon->m_dwFlags & kAttackWeaponFlag10) != 0) return IsFighting(entity);
  return weapon->GetCycleProgress() <= 1.0f;
}

// The result 1 says that the entity has an attack part, not that an attack was running.
BYTE CAAttack::StopAttack(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return 0;
  part->Stop();
  return 1;
}

BYTE CAAttack::StopAndClearAttack(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return 0;
  // Path and value are cleared first so that Stop already runs without them. Bit 0x02 is cleared
  // last and is therefore off whatever Stop does to the flags.
  part->m_AttackPath.Reset();
  part->m_pTarget->value[0] = 0;
  part->Stop();
  part->m_ucFlags = static_cast<BYTE>(part->m_ucFlags & ~0x02);
  return 1;
}

// Locks are counted: after two calls, two Unlock calls are needed before StartAttack accepts an
// order again.
void CAAttack::StopAndLock(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  part->Stop();
  ++part->m_ucLockCount;
}

void CAAttack::Unlock(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  // A surplus Unlock is ignored; decrementing an unsigned count of 0 would wrap and lock the
  // entity for good.
  if (part != nullptr && part->m_ucLockCount != 0) --part->m_ucLockCount;
}

void CAAttack::StopAndResetWeapons(SEntity* entity) {
  if (CAttackPart* part = GetAttackPart(entity)) part->StopAndResetWeapons();
}

DWORD CAAttack::GetAttackCounter(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_dwAttackCounter : 0u;
}

DWORD CAAttack::GetAttackAnimation(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_dwAttackAnimation : 0u;
}

void CAAttack::ClearAttackPath(SEntity* entity) {
  if (CAttackPart* part = GetAttackPart(entity)) part->m_AttackPath.Reset();
}

DWORD CAAttack::WakeTargeting(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || part->m_pTargetingThinker == nullptr) return 0;
  CTargetingThinker* thinker = part->m_pTargetingThinker;
  // A thinker that fell asleep less than 10 frames ago is left asleep, yet the result is still 1.
  // A caller that needs it awake has to ask again later.
  if (thinker->GetState() == CThinker::SLEEP && thinker->FramesInState() < 10) return 1;
  thinker->Activate();
  return 1;
}

DWORD CAAttack::SleepTargeting(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr || part->m_pTargetingThinker == nullptr) return 0;
  CTargetingThinker* thinker = part->m_pTargetingThinker;
  // A sleep younger than 10 frames is not started again, so calls in every frame don't keep
  // resetting it.
  if (thinker->GetState() == CThinker::SLEEP && thinker->FramesInState() < 10) return 1;
  thinker->Sleep(3);
  return 1;
}

void CAAttack::SetFireSetting(SEntity* entity, BYTE setting) {
  if (CAttackPart* part = GetAttackPart(entity)) part->m_ucFireSetting = setting;
}

BYTE CAAttack::GetFireSetting(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_ucFireSetting : 0;
}

bool CAAttack::GetFlagBit3(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr && (part->m_ucFlags & 0x08) != 0;
}

bool CAAttack::IsInActionState0(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr && part->m_ucActionState == eThinkMoving;
}

bool CAAttack::IsAsleep(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr && part->GetState() == CThinker::SLEEP;
}

SEntity* CAAttack::GetAttacker(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_Attacker.Resolve() : nullptr;
}

// Gives the controller's state word while the current weapon is in state 2 or 3, otherwise 0.
DWORD CAAttack::GetStateValue(const SEntity* entity) {
  const CWeapon* weapon = GetCurrentWeapon(entity);
  if (weapon == nullptr || (weapon->GetState() != 2 && weapon->GetState() != 3)) return 0;
  return g_pCAAttack != nullptr ? g_pCAAttack->m_dwState : 0u;
}

LONG CAAttack::GetKillCount(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_iKillCount : 0;
}

void CAAttack::AddKill(SEntity* entity) {
  if (CAttackPart* part = GetAttackPart(entity)) ++part->m_iKillCount;
}

// ---- Experience and levels.

void CAAttack::AddExperience(SEntity* entity, float amount) {
  // Written as a negation so that a value that is not a number becomes 0 along with the negative
  // ones.
  if (!(amount > 0.0f)) amount = 0.0f;
  CAttackPart* part = GetAttackPart(entity);
  if (part == nullptr) return;
  if (EntityHasLevels(entity)) {
    // Nothing to hand on: the experience stays with the levels it made.
    while (amount > 0.0f) {
      // Large amounts are handed over in portions of at most kAttackExperienceStep: two and a half
      // steps' worth gives two full portions and a half one. Each portion can thus trigger its own
      // level action.
      const float step = std::min(amount, kAttackExperienceStep);
      amount -= step;
      if (g_pCADie != nullptr)
        g_pCADie->AddExperienceStep(entity, step);
      else
        ApplyExperienceStep(entity, step);
      // A step may end the entity's attack data (a level action).
      if (GetAttackPart(entity) != part) return;
    }
    return;
  }
  part->m_fExperience = amount;
}

void CAAttack::GrantStartLevels(SEntity* entity) {
  CAttackPart* part = GetAttackPart(entity);
  const AttackShell* shell = AttackShellOf(entity);
  if (part == nullptr || shell == nullptr) return;
  // No level past the shell's entries: the level rule and a saved record
  // know no such level.
  const LONG start = std::min(GetStartLevelCount(entity->pType), static_cast<LONG>(shell->levelUps.size()));
  // Counts on from the present level, so a second call adds nothing. With a start count of 3 and
  // two shell entries, start is 2, entries 0 and 1 run, and the entity ends at level 2.
  while (part->m_iLevel >= 0 && part->m_iLevel < start) {
    RunLevelUpAction(entity, shell->levelUps[static_cast<std::size_t>(part->m_iLevel)]);
    ++part->m_iLevel;
  }
}

LONG CAAttack::GetLevel(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_iLevel : 0;
}

float CAAttack::GetExperience(const SEntity* entity) {
  const CAttackPart* part = GetAttackPart(entity);
  return part != nullptr ? part->m_fExperience : 0.0f;
}

// An index outside the shell's level entries gives 0.0, so callers can't tell a missing level from
// one with a threshold of zero.
float CAAttack::GetLevelThreshold(const SEntityType* type, LONG index) {
  const AttackShell* shell = AttackShellOfType(type);
  if (shell == nullptr || index < 0 || index >= static_cast<LONG>(shell->levelUps.size())) return 0.0f;
  return shell->levelUps[static_cast<std::size_t>(index)].xpValue;
}

// The level serves as the index of the next entry: at level 2 this reads entry 2. With three
// entries, an entity at level 3 has no next one and gets 0.0.
float CAAttack::GetThresholdAtLevel(const SEntity* entity) {
  if (GetAttackPart(entity) == nullptr) return 0.0f;
  return GetLevelThreshold(entity->pType, GetLevel(entity));
}

// Reads the entry that led to the present level, so level 2 reads entry 1. A level above 0 also
// proves that the entity and its part exist.
float CAAttack::GetThresholdBelowLevel(const SEntity* entity) {
  const LONG level = GetLevel(entity);
  if (level <= 0) return 0.0f;
  return GetLevelThreshold(entity->pType, level - 1);
}

bool CAAttack::TypeHasLevels(const SEntityType* type) {
  const AttackShell* shell = AttackShellOfType(type);
  return shell != nullptr && !shell->levelUps.empty();
}

bool CAAttack::EntityHasLevels(const SEntity* entity) { return entity != nullptr && TypeHasLevels(entity->pType); }

WeaponShell* CAAttack::GetShellWeapon(const SEntityType* type, BYTE index) {
  const AttackShell* shell = AttackShellOfType(type);
  if (shell == nullptr || index >= shell->weapons.size()) return nullptr;
  return shell->weapons[index].pWeapon;
}

LONG CAAttack::GetShellWeaponId(const SEntityType* type, LONG index) {
  const AttackShell* shell = AttackShellOfType(type);
  if (shell == nullptr || index < 0 || index >= static_cast<LONG>(shell->weapons.size())) return -1;
  const WeaponShell* weapon = shell->weapons[static_cast<std::size_t>(index)].pWeapon;
  return weapon != nullptr ? static_cast<LONG>(weapon->dwUniqueId) : -1;
}

LONG CAAttack::GetAttackGroundWeaponId(const SEntity* entity) {
  const AttackShell* shell = AttackShellOf(entity);
  return shell != nullptr ? static_cast<LONG>(shell->dwAttackGroundWeaponUId) : -1;
}

DWORD CAAttack::GetShellHudWord(const SEntity* entity) {
  const AttackShell* shell = AttackShellOf(entity);
  return shell != nullptr ? shell->dwRunTime : 0u;
}

// Returns the raw word, which may exceed the number of level entries; GrantStartLevels applies
// that limit.
LONG CAAttack::GetStartLevelCount(const SEntityType* type) {
  // The shell's first run-time word after the experience pool.
  const AttackShell* shell = AttackShellOfType(type);
  return shell != nullptr ? static_cast<LONG>(shell->adwRunTime[0]) : 0;
}

// Stops the attacks between the two players in both directions, whatever the new relation is. For
// players 2 and 5, an entity of 5 aiming at 2 stops, while one aiming at 3 goes on. Changes in
// server frames 0 to 2 are ignored.
void CAAttack::OnRelationChanged(BYTE a, BYTE b) {
  if (AttackServerFrame() < 3 || a == b) return;
  // The loop walks its own copy of the list, so a Stop that alters the controller's collection
  // can't invalidate the iteration.
  for (CAttributePart* part : std::vector<CAttributePart*>(CollectParts())) {
    SEntity* entity = part->m_pEntity;
    if (entity == nullptr || (entity->Owner != a && entity->Owner != b)) continue;
    const BYTE other = entity->Owner == a ? b : a;
    const SEntity* target = GetTargetEntity(entity);
    if (target != nullptr && target->Owner == other && target->Owner != entity->Owner)
      static_cast<CAttackPart*>(part)->Stop();
  }
}

// ---- Target helpers.

void ComplexidInitFromEntity(Complexid& target, const SEntity* entity) {
  // Cleared first so that nothing of an earlier target, such as a map position, remains in the
  // reused object.
  target.Clear();
  target.AssignEntity(entity);
}

SEntity* GetTargetEntityOf(const CAttributeTarget* target) {
  if (target == nullptr || !target->target.IsLiveEntity()) return nullptr;
  return target->target.GetEntity();
}

// A map position is a valid reference too, so this can be true while GetTargetEntityOf returns
// null for the same record.
bool HasValidTargetRef(const CAttributeTarget* target) { return target != nullptr && target->target.IsValid(); }
