/*
 * Runs one weapon of an entity: winding up, testing the target, firing and recovering, with the
 * range, timing and damage queries that go with it. StartCycle fixes the durations of a cycle from
 * the holder's attack speed, and Think then moves the state from 1 (winding up) through 2 (due to
 * fire) and 3 (recovering) back to 0 (idle). Think asks CanFire first; Fire itself tests only the
 * target and then pays, runs the self action and either applies the hit at once or hands the
 * target to the bullets. The weapon also shares state with g_pCAAttack: the current weapon and the
 * abort flag tell whether a hit destroyed the weapon that caused it.
 */
#include "world/attributes/combat/Weapon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameDataUtil.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/WorldAccess.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"

namespace {

// Player flags under which no shot statistics are kept.
constexpr DWORD kWeaponNoStatisticsFlags = 0x200 | 0x400;

// [player][counter: shots, hits, misses][target kind][weapon kind]
using WeaponStatTable =
    std::array<std::array<std::array<std::array<DWORD, CWeapon::kStatWeaponKinds>, CWeapon::kStatTargetKinds>, 3>,
               kPlayerSlotCount>;
// One table serves the weapons of all players. It is created zeroed on first use, so it does not
// depend on the order in which static objects are initialised.
WeaponStatTable& WeaponStatistics() {
  static WeaponStatTable table{};
  return table;
}

// Into (-180, 180].
float WeaponWrapAngle(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  // 190 becomes -170, while -180 becomes 180, because only the upper end belongs to the range.
  return a;
}

// Scales a time by a speed modifier and drops the fraction: 1500 at modifier 0.5 gives 1000. A
// modifier of -1 would divide by zero, so callers handle -1 and below before they get here.
// Results that are not positive become 0, which keeps the conversion to an unsigned value defined.
DWORD WeaponTruncDiv(float value, float modifier) {
  const float t = value / (modifier + 1.0f);
  return t > 0.0f ? static_cast<DWORD>(t) : 0u;
}

_TgActElement* WeaponChain(const SActionTreeRef& ref) { return ref.pChain; }

// Whether a chain holds an element of that class name (also one level down,
// in the chains its elements are).
bool WeaponChainHas(_TgActElement* chain, const char* name) { return FindActionElement(chain, name) != nullptr; }

// The per-player state word of an entity type that a weapon condition may
// not name.
constexpr DWORD kWeaponTypeForbidden = 2;

// The unique id of the entity type that the element's first parameter
// names; 0 without such a reference.
DWORD WeaponReferencedType(const _TgActElement* element) {
  // The parameter's kind is checked before its reference is read; an element whose first parameter
  // is of another kind counts as naming no type.
  const CActionParamList* params = element->GetParams();
  return params != nullptr && params->GetCount() > 0 && (*params)[0].cKind == kActionParamReference
             ? (*params)[0].ref.dwUniqueId
             : 0;
}

// The owner's state word of the type with the unique id (0 for an unknown
// type or player).
DWORD WeaponTypeState(BYTE player, DWORD uniqueId) {
  // Index 0 stands for an unknown type. The table's size is tested as well, since a player's state
  // words may cover fewer types than the index reaches.
  const WORD index = uniqueId != 0 ? GetEntityTypeIndexByUniqueId(uniqueId) : 0;
  if (player >= kPlayerSlotCount || index == 0) return 0;
  const std::vector<DWORD>& states = g_aPlayerRecords[player].adwTypeState;
  return index < states.size() ? states[index] : 0;
}

// Null for a missing holder or an owner beyond the player slots. Code that gets a record back may
// therefore index per-player tables with the holder's owner.
SPlayerRecord* WeaponOwnerRecord(const SEntity* holder) {
  if (holder == nullptr || holder->Owner >= kPlayerSlotCount) return nullptr;
  return &g_aPlayerRecords[holder->Owner];
}

// Keeps a world point's x and y on the playable rectangle of the target's
// map. The rectangle is kept in whole cells of one world unit, both ends
// included, relative to the map entity: in world units it runs from the
// first cell's edge to just short of the edge after the last cell.
void WeaponClampToPlayArea(const Complexid& target, Vec3* point) {
  // Each failed lookup, and a rectangle whose ends are reversed, leaves the point as it was.
  MapPos where;
  if (!target.GetMapPos(&where)) return;
  CMap* map = where.GetMap();
  IWorldAccess* access = GetWorldAccess();
  SPlayableRect rect;
  if (map == nullptr || access == nullptr || !access->GetPlayableRect(map, &rect) || rect.x1 < rect.x0 ||
      rect.y1 < rect.y0)
    return;
  SEntity* mapEntity = where.eidMap.Resolve();
  const Vec3 origin = mapEntity != nullptr ? access->GetPos(mapEntity) : Vec3{0.0f, 0.0f, 0.0f};
  const float x0 = origin.x + static_cast<float>(rect.x0);
  const float y0 = origin.y + static_cast<float>(rect.y0);
  // The upper ends are the largest floats below the outer edge. With the origin at 0 and cells 0
  // to 9, x is kept between 0 and just under 10, so a clamped point still falls in cell 9 and not
  // in cell 10.
  const float x1 = std::nextafter(origin.x + static_cast<float>(rect.x1 + 1), x0);
  const float y1 = std::nextafter(origin.y + static_cast<float>(rect.y1 + 1), y0);
  point->x = std::clamp(point->x, x0, x1);
  point->y = std::clamp(point->y, y0, y1);
}

}  // namespace

namespace {

// The target entity is checked before its id is asked for, so a holder without one yields 0.
DWORD WeaponGarrisonTargetFromController(const SEntity* holder) {
  if (g_pCAGarrison == nullptr || holder == nullptr) return 0;
  if (g_pCAGarrison->GetTargetEntity(holder) == nullptr) return 0;
  return g_pCAGarrison->GetTargetUniqueId(holder);
}

// Never null: it starts with the controller's lookup, and the setter puts that back when given
// null. Callers may call through it without a test.
PFN_WeaponGarrisonTargetId g_pfnWeaponGarrisonTargetId = WeaponGarrisonTargetFromController;

}  // namespace

DWORD GetWeaponGarrisonTargetId(const SEntity* holder) { return g_pfnWeaponGarrisonTargetId(holder); }

// Returns the lookup that was in force, so a caller can install its own for a while and then
// restore the old one.
PFN_WeaponGarrisonTargetId SetWeaponGarrisonTargetLookup(PFN_WeaponGarrisonTargetId lookup) {
  const PFN_WeaponGarrisonTargetId previous = g_pfnWeaponGarrisonTargetId;
  g_pfnWeaponGarrisonTargetId = lookup != nullptr ? lookup : WeaponGarrisonTargetFromController;
  return previous;
}

bool CWeapon::InShortHost() const { return GetWeaponGarrisonTargetId(m_pHolder) == kWeaponShortHostUniqueId; }

// Copies the shell's values into the weapon, which may change them on its own afterwards. Both
// ranges are stored doubled: a shell range of 1.4 becomes 2.8 and earns the short-range flag,
// while 1.5 becomes 3.0 and does not. The flags have to be copied before GetReloadTime is called,
// because it treats registered weapons differently. Without a shell only the back pointers are set
// and the members keep their defaults.
CWeapon::CWeapon(SEntity* holder, WeaponShell* shell, DWORD slot) : m_pShell(shell), m_pHolder(holder), m_dwSlot(slot) {
  m_Bullets.pWeapon = this;
  if (shell != nullptr) {
    m_Link.Init(*shell, this);
    m_Bullets.Init(*shell, this);
    m_dwFlags = shell->dwFlags;
    m_ucKind = shell->cThreatType;
    m_ucLayerFlags = shell->cBreakMedia;
    m_ucByte22 = shell->cAccuracy;
    m_wShellWord = shell->wTypeUniqueId;
    m_fRange = shell->fRange * 2.0f;
    m_fMinRange = shell->fMinRange * 2.0f;
    m_fCharge = shell->fNumBullet;
    m_fTurnLimit = shell->fShotAngle;
  } else {
    m_Link.pWeapon = this;
  }
  if (m_fRange < 3.0f) m_dwFlags |= kWeaponShortRange;
  m_dwRecoverTime = static_cast<DWORD>(GetReloadTime());
  if ((m_dwFlags & kWeaponRegistered) != 0 && g_pCAAttack != nullptr) g_pCAAttack->RegisterWeapon(this);
}

// Withdraws the weapon from g_pCAAttack, both from its registered weapons and as the current
// weapon. Fire relies on the second: after a hit, a null current weapon means that this object may
// be gone.
CWeapon::~CWeapon() {
  if (g_pCAAttack != nullptr) {
    if ((m_dwFlags & kWeaponRegistered) != 0) g_pCAAttack->UnregisterWeapon(this);
    if (g_pCAAttack->GetCurrentWeapon() == this) g_pCAAttack->SetCurrentWeapon(nullptr);
  }
  m_Link.Detach();
}

DWORD CWeapon::ShellFlags() const {
  // The always-ready bit, the primary-test bit and the no-target bit follow
  // the shell; every other bit (the hits-most mark among them) is the
  // weapon's own.
  constexpr DWORD kFromShell = kWeaponAlwaysReady | kWeaponTestPrimary | kWeaponNoTargetAnswer;
  const DWORD shell = m_pShell != nullptr ? m_pShell->dwFlags : 0;
  DWORD flags = (m_dwFlags & ~kFromShell) | (shell & kFromShell);
  // A shell marked in this game marks every weapon made from it.
  if (m_pShell != nullptr && g_pCAAttack != nullptr && g_pCAAttack->IsShellMarked(m_pShell->dwUniqueId))
    flags |= kWeaponHitsMost;
  return flags;
}

// The holder's modifier as it is now; m_fSpeedModifier is the copy taken when the cycle started. A
// holder without an attack part counts as 0, the normal speed.
float CWeapon::HolderSpeedModifier() const {
  const CAttackPart* part = CAAttack::GetAttackPart(m_pHolder);
  return part != nullptr ? part->m_fAttackSpeed : 0.0f;
}

float CWeapon::GameTime() const { return g_pGameServer != nullptr ? static_cast<float>(g_pGameServer->m_iGameTime) : 0.0f; }

DWORD CWeapon::Frame() const { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u; }

bool CWeapon::IsSpellWeapon() const { return m_pShell != nullptr && (m_pShell->Targeting.cFlags & kWeaponSpell) != 0; }

// Begins the wind-up and fixes the cycle's durations. A change of attack speed after this point
// does not alter the wind-up or the base reload until the next cycle. A modifier of -1 or less
// means that the weapon cannot act, so the times become kWeaponNeverTime and no division takes
// place.
void CWeapon::StartCycle() {
  m_ucState = 1;
  m_fCycleStartTime = GameTime();
  m_dwCycleStartFrame = Frame();
  m_fSpeedModifier = HolderSpeedModifier();
  const float reloadB = m_pShell != nullptr ? m_pShell->fAttackTime : 0.0f;
  const float windUp = m_pShell != nullptr ? m_pShell->fLaunchTime : 0.0f;
  m_dwBaseReload = m_fSpeedModifier <= -1.0f ? static_cast<DWORD>(kWeaponNeverTime) : WeaponTruncDiv(reloadB, m_fSpeedModifier);
  // Has to follow the two assignments above, since GetReloadTime reads both the stored modifier
  // and the base reload.
  m_dwRecoverTime = static_cast<DWORD>(GetReloadTime());
  m_dwWindUp = m_fSpeedModifier <= -1.0f ? static_cast<DWORD>(kWeaponNeverTime) : WeaponTruncDiv(windUp, m_fSpeedModifier);
  m_Bullets.ResetShotCounters();
}

// Advances the cycle. The states are tested one after another, not as exclusive branches, so one
// call can pass through several: a weapon with no wind-up fires in the first call after
// StartCycle.
void CWeapon::Think() {
  // Fire compares against this after an instant hit to learn whether the weapon survived, so it
  // has to be set before firing.
  if (g_pCAAttack != nullptr) g_pCAAttack->SetCurrentWeapon(this);
  if (m_ucState == 1 && GameTime() - m_fCycleStartTime >= static_cast<float>(m_dwWindUp)) m_ucState = 2;
  if (m_ucState == 2) {
    // A refused shot ends the cycle at once, without a recovery time.
    if (!CanFire()) {
      m_ucFired = 0;
      m_ucState = 0;
      return;
    }
    m_ucFired = 1;
    // The result is not used: a shot that Fire refuses because of its target still leads into
    // recovery.
    Fire();
    // After an abort this object may already be destroyed, so no member may be touched from here
    // on.
    if (g_pCAAttack != nullptr && g_pCAAttack->m_bAbort) return;
    m_ucState = 3;
  }
  // Recovery is measured from the start of the cycle, not from the shot. With a reload of 1000 and
  // a wind-up of 300, the shot falls at 300 and the cycle ends at 1000.
  if (m_ucState == 3 && GetReloadTime() <= GameTime() - m_fCycleStartTime) {
    m_dwCycleEndFrame = Frame();
    m_fCycleStartTime = 0.0f;
    m_ucState = 0;
  }
}

bool CWeapon::IsReady() const {
  if ((ShellFlags() & kWeaponAlwaysReady) != 0) return true;
  // The wind-up of the next cycle is taken off the wait. With a reload of 1000 and a wind-up of
  // 300, the weapon is ready once more than 700 has passed since the last shot, and the next shot
  // then comes about 1000 after it.
  return GameTime() > m_fLastShotTime + (GetReloadTime() - static_cast<float>(m_dwWindUp));
}

// Reasons that rule the weapon out whatever its target is. CanFire relies on the first test,
// because it uses the holder afterwards without checking it for null.
bool CWeapon::IsDisabled() const {
  if (m_pShell == nullptr || m_pHolder == nullptr || g_bProduceSimulationGuard) return true;
  // A condition on an entity type that the owner may not have.
  if (_TgActElement* has = FindActionElement(WeaponChain(m_pShell->Shot.pTgAC_Condition), "CConditionHasEntity")) {
    const DWORD type = WeaponReferencedType(has);
    // A condition element without a type reference yields 0 and does not disable the weapon.
    if (type != 0 && WeaponTypeState(m_pHolder->Owner, type) == kWeaponTypeForbidden) return true;
  }
  _TgActElement* hit = WeaponChain(m_pShell->Shot.pTgAC_TargetAction);
  // The dig and cell tests answer neutrally: the map keeps no map objects.
  // A holder that carries an item does not morph.
  const bool carries = g_pCAOnTrigger != nullptr && g_pCAOnTrigger->GetTriggerCount(m_pHolder) > 0;
  if (carries && ((m_dwFlags & kWeaponMorphs) != 0 || WeaponChainHas(hit, "_TAE_ECall_MorphToType"))) return true;
  if (!IsSpellWeapon()) return false;
  // A spell that settles an item needs its holder to carry that item.
  if (_TgActElement* settle = FindActionElement(hit, "CSpell_SettleItem")) {
    const DWORD item = WeaponReferencedType(settle);
    // An item id of 0 means that the spell names no item, so nothing has to be carried.
    return item != 0 && (g_pCAOnTrigger == nullptr || g_pCAOnTrigger->FindEntityTrigger(m_pHolder, item) == nullptr);
  }
  return false;
}

// Tests everything about the holder and its owner that a shot needs, but not the target. Fire does
// not repeat these tests, so call this first, as Think does.
bool CWeapon::CanFire() const {
  if (m_pShell == nullptr || IsDisabled() || (m_dwFlags & kWeaponBlocked) != 0) return false;
  const SPlayerRecord* owner = WeaponOwnerRecord(m_pHolder);
  BYTE missing = 0;
  if (owner == nullptr || !CPlayerResources::CanAfford(*owner, m_pShell->resources.af, &missing)) return false;
  const CAttackPart* part = CAAttack::GetAttackPart(m_pHolder);
  // Only ranges above 3.0, in the doubled measure, count as ranged fire here; shorter weapons
  // ignore the block.
  if (m_fRange > 3.0f && part != nullptr && part->m_iRangedFireBlock != 0) return false;
  if (IsGarrisonedEntity(m_pHolder) && !CanShootFromHost(m_pHolder)) return false;
  // A shell with both bullet counts at 0 has unlimited shots. Fire still takes 1 from the charge
  // each time, so such a weapon goes from 0 to -3 after three shots and has to pass on the shell's
  // counts, not on its charge.
  if (m_fCharge < 1.0f && !(m_pShell->fNumBullet == 0.0f && m_pShell->fNumMaxBullet == 0.0f)) return false;
  _TgActElement* condition = WeaponChain(m_pShell->Shot.pTgAC_Condition);
  if (condition == nullptr) return true;
  // The condition runs with the holder as both source and target; any result other than 0 lets the
  // weapon fire.
  return RunActionChainKind2(m_pHolder, m_pHolder, kActionKindHit, condition) != 0;
}

// With null, tests the target held in the link. The target is copied first, so the test works on
// its own value even if the link changes during the run.
bool CWeapon::CanInfluenceTgt(const Complexid* target) {
  const Complexid chosen = target != nullptr ? *target : m_Link.target;
  try {
    return CanInfluenceTgtInner(chosen);
  } catch (CXxxCException&) {
    // A failing test refuses the shot.
    ActionChainExceptionStep();
    return false;
  } catch (std::exception&) {
    ActionChainExceptionStep();
    return false;
  }
}

// Decides in three stages. Spells pass at once, and so does a weapon with a pending shot whose
// target is not off the map. Next, unless the primary-test flag is set, a secondary weapon passes
// without a run, and one marked as hitting most needs a result in either value. The rest, among
// them an unmarked primary weapon, take the strict test at the end, where only fA counts.
bool CWeapon::CanInfluenceTgtInner(const Complexid& target) {
  if (IsSpellWeapon()) return true;
  SEntity* entity = target.IsLiveEntity() ? target.GetEntity() : nullptr;
  // An entity without an on-map part is not on the map and cannot be hit.
  if (entity != nullptr && entity->apData[ED_ONMAP] == nullptr) return false;
  if (m_ucPending != 0) return true;
  const DWORD flags = ShellFlags();
  _TgActElement* hit = m_pShell != nullptr ? WeaponChain(m_pShell->Shot.pTgAC_TargetAction) : nullptr;
  if ((flags & kWeaponTestPrimary) == 0) {
    if (CAAttack::GetPrimaryWeapon(m_pHolder) != this || (flags & kWeaponHitsMost) != 0) {
      if ((flags & kWeaponHitsMost) == 0) return true;
      // Would the hit affect anything: an evaluating run against the
      // target entity (positions take part once area queries can list what
      // a run would touch).
      if (entity == nullptr) return false;
      SActionChainResult result;
      RunActionChain(&result, m_pHolder, entity, kActionKindHit, hit, 2, 0, 0, 0, 0, nullptr, nullptr);
      return result.fA != 0.0f || result.bByte != 0;
    }
  }
  // A bare position, or an entity no longer alive, has nothing to evaluate against, so a flag of
  // the shell gives the answer.
  if (entity == nullptr) return (flags & kWeaponNoTargetAnswer) != 0;
  if ((m_ucLayerFlags & static_cast<BYTE>(entity->ucLayer + 1)) == 0) return false;
  // The flag is raised only around the evaluating run, so that the chain can tell an automatic
  // attack from an ordered one.
  if (g_pCAAttack != nullptr) g_pCAAttack->m_bAutomaticAttack = CAAttack::IsAutomaticAttack(m_pHolder);
  // An evaluating run: a test must not act on the target.
  SActionChainResult result;
  RunActionChain(&result, m_pHolder, entity, kActionKindHit, hit, 2, 0, 0, 0, 0, nullptr, nullptr);
  if (g_pCAAttack != nullptr) g_pCAAttack->m_bAutomaticAttack = false;
  return result.fA != 0.0f;
}

bool CWeapon::CanInfluenceEntity(const SEntity* entity) {
  Complexid target;
  target.AssignEntity(entity);
  return CanInfluenceTgt(&target);
}

// The counter is 0 for shots, 1 for hits and 2 for misses, and is not checked here. Kinds outside
// the table are left out, and the record test also keeps the owner index within it.
void CWeapon::CountStatistic(int counter, BYTE targetKind) const {
  const SPlayerRecord* owner = WeaponOwnerRecord(m_pHolder);
  if (owner == nullptr || (owner->dwFlags & kWeaponNoStatisticsFlags) != 0) return;
  if (targetKind >= kStatTargetKinds || m_ucKind >= kStatWeaponKinds) return;
  ++WeaponStatistics()[m_pHolder->Owner][counter][targetKind][m_ucKind];
}

DWORD CWeapon::GetShotStatistic(BYTE player, int counter, BYTE targetKind, BYTE weaponKind) {
  if (player >= kPlayerSlotCount || counter < 0 || counter > 2 || targetKind >= kStatTargetKinds ||
      weaponKind >= kStatWeaponKinds)
    return 0;
  return WeaponStatistics()[player][counter][targetKind][weaponKind];
}

void CWeapon::ResetShotStatistics() { WeaponStatistics() = WeaponStatTable{}; }

// Fires at the link's target and returns false, with nothing spent, if that target is not valid or
// cannot be influenced. A return of true may also mean that the hit destroyed this weapon, so the
// caller has to look at m_bAbort before using it again.
bool CWeapon::Fire() {
  if (!m_Link.target.IsValid() || m_pShell == nullptr) return false;
  if (!CanInfluenceTgt(nullptr)) return false;
  SPlayerRecord* owner = WeaponOwnerRecord(m_pHolder);
  m_fCharge -= 1.0f;
  if (owner != nullptr) CPlayerResources::Spend(*owner, m_pShell->resources.af, m_pHolder);
  m_dwLastShotFrame = Frame();
  m_fLastShotTime = GameTime();
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kWeaponShotMessage, &m_pHolder->Id, nullptr, 0, 0, nullptr);
  // Cleared only after the target test above, which lets a pending shot through.
  m_ucPending = 0;
  SEntity* victim = m_Link.target.IsLiveEntity() ? m_Link.target.GetEntity() : nullptr;
  // Read before the chains run, so the statistics use the kind the target had when the shot was
  // fired. It is 0 for a position.
  const BYTE targetKind = victim != nullptr && victim->pType != nullptr ? victim->pType->cType : 0;
  if (_TgActElement* self = WeaponChain(m_pShell->Shot.pTgAC_SelfAction)) {
    SActionChainResult result;
    RunActionChain(&result, m_pHolder, m_pHolder, kActionKindHit, self, 1, 0, 0, 0, 0, nullptr, nullptr);
    if (owner != nullptr) CPlayerResources::Spend(*owner, m_pShell->resources.af, m_pHolder);
  }
  if ((m_dwFlags & kWeaponInstantHit) != 0) {
    // The fire point's own hit effect goes first; the shell's target action is the fallback.
    _TgActElement* effect = m_Bullets.GetFirePointHitEffect();
    if (effect == nullptr) effect = WeaponChain(m_pShell->Shot.pTgAC_TargetAction);
    // Kept in a local so that the holder can be compared after the hit.
    SEntity* holder = m_pHolder;
    const float damage =
        g_pCAAttack != nullptr ? g_pCAAttack->ApplyWeaponHit(holder, nullptr, victim, effect, nullptr, m_ucKind) : 0.0f;
    // The null test has to come first: if the weapon was destroyed, it stops the condition before
    // m_pHolder is read. A current weapon must also have been set before the shot, or the hit
    // counts as an abort.
    if (g_pCAAttack != nullptr) {
      // A hit that ended the holder's weapons (the weapon's destructor
      // clears the current weapon) must not touch this weapon again.
      g_pCAAttack->m_bAbort = g_pCAAttack->GetCurrentWeapon() == nullptr || m_pHolder != holder;
      if (g_pCAAttack->m_bAbort) return true;
    }
    m_Link.afPressure[2] = 0.0f;
    m_Link.afPressure[3] = 0.0f;
    // A hit that did no damage is counted as a miss. Weapons that fire bullets count only the shot
    // in this method.
    CountStatistic(damage != 0.0f ? 1 : 2, targetKind);
    if (g_pGameServer != nullptr)
      g_pGameServer->PostMessage(kWeaponHitMessage, &m_pHolder->Id, victim != nullptr ? &victim->Id : nullptr, 0, 0,
                                 nullptr);
  } else {
    // The link's target was valid on entry, but the self action has run since. If it is no longer
    // valid, the stored map position takes its place.
    Complexid target = m_Link.target;
    if (!target.IsValid()) target.AssignMapPos(m_TargetPos);
    m_Bullets.Fire(target);
  }
  CountStatistic(0, targetKind);
  return true;
}

// A melee weapon on a holder that can move reaches 1.5 whatever its shell says. In a short host a
// range of 10 becomes 6, and a range of 4 or less becomes 0.
float CWeapon::GetRange() const {
  if (IsMovingMelee()) return 1.5f;
  if (InShortHost()) return std::max(0.0f, m_fRange - 4.0f);
  return m_fRange;
}

bool CWeapon::IsTargetInRange(const SEntity* entity) const {
  if (entity == nullptr || m_pHolder == nullptr) return false;
  // Both sides are in half units, and the limit itself still counts as in range.
  return EntityOutlineDistanceHalf(m_pHolder, entity, true) <= GetHalfRange();
}

bool CWeapon::IsDistanceInRange(LONG distance) const { return distance >= static_cast<LONG>(GetHalfRange()); }

bool CWeapon::IsInRangeBand(const Complexid& target) const {
  if (!target.IsValid() || m_pHolder == nullptr) return false;
  const float d = DistanceToComplexid(m_pHolder, target, true);
  // Here the distance is compared in full units. The minimum belongs to the band and the maximum
  // does not.
  return m_fMinRange <= d && d < GetRange();
}

bool CWeapon::IsWithinTurnLimit(const Vec3& point) const {
  if (m_pHolder == nullptr) return false;
  const Vec2 v{point.x - m_pHolder->fpCenterPos.x, point.y - m_pHolder->fpCenterPos.y};
  // The wrap makes the comparison work across the turn of the circle: facing 170 with the target
  // at -170 gives a raw -340, which becomes 20 and, negated, -20, within a limit of 30. Both ends
  // are excluded, so a limit of 0 refuses even a target straight ahead.
  const float angle = -WeaponWrapAngle(Vec2Angle(&v) - m_pHolder->Dir);
  return -m_fTurnLimit < angle && angle < m_fTurnLimit;
}

// The layer test applies only to live entities; a position goes straight to the angle test.
bool CWeapon::CanAimAt(const Complexid& target) const {
  if (target.IsLiveEntity()) {
    const SEntity* entity = target.GetEntity();
    if ((m_ucLayerFlags & static_cast<BYTE>(entity->ucLayer + 1)) == 0) return false;
  }
  Vec3 point{};
  if (!GetAimPoint(target, &point)) return false;
  return IsWithinTurnLimit(point);
}

bool CWeapon::GetAimPoint(const Complexid& target, Vec3* out) const {
  if (out == nullptr || !target.IsValid()) return false;
  // Moving targets are led once the lead routines exist; the centre stands
  // in for them.
  Vec3 point = target.GetWorldPos();
  // The offset's second value is the height and its third is y, so the indexes cross over here.
  if ((m_Link.abBytes[0] & kWeaponAimOffset) != 0) {
    point.x += m_Link.afValues[0];
    point.y += m_Link.afValues[2];
    point.z += m_Link.afValues[1];
  }
  // Done after the offset, which could otherwise carry the point beyond the playable area. The
  // height is not limited.
  WeaponClampToPlayArea(target, &point);
  *out = point;
  return true;
}

bool CWeapon::IsFriendly() const { return (m_dwFlags & kAttackWeaponFriendly) != 0; }

BYTE CWeapon::GetAutoTargetMode() const { return m_pShell != nullptr ? m_pShell->cAutoTargetType : 0; }

_TgActElement* CWeapon::GetActionChain() const {
  return m_pShell != nullptr ? WeaponChain(m_pShell->Shot.pTgAC_TargetAction) : nullptr;
}

// Without a move part, as on a holder that stays in place, a melee weapon keeps its shell's range.
bool CWeapon::IsMovingMelee() const {
  return m_ucKind == kWeaponKindMelee && g_pCAMove != nullptr && m_pHolder != nullptr &&
         g_pCAMove->GetMovePart(m_pHolder) != nullptr;
}

bool CWeapon::HitsLayer(const SEntity* entity) const {
  // The layer mask is a byte, so layers from 8 up have no bit in it. Layer 3 is tested with the
  // value 8.
  if (entity == nullptr || entity->ucLayer >= 8) return false;
  return (m_ucLayerFlags & (1u << entity->ucLayer)) != 0;
}

SEntity* CWeapon::GetShotTargetEntity() const {
  return m_Link.target.IsLiveEntity() ? m_Link.target.GetEntity() : nullptr;
}

// The length of a whole cycle from its start. A registered weapon takes the shell's reload time
// unscaled. Others take the larger of the attack time and the reload time, both divided by the
// speed: 2000 and 1500 at modifier 1 give 1000 and 750, so 1000. In a short host the attack part
// doubles, which makes it 2000.
float CWeapon::GetReloadTime() const {
  if (m_fSpeedModifier <= -1.0f) return kWeaponNeverTime;
  const float reloadA = m_pShell != nullptr ? m_pShell->fReloadTime : 0.0f;
  if ((m_dwFlags & kWeaponRegistered) != 0) return reloadA;
  float a = static_cast<float>(m_dwBaseReload);
  if (InShortHost()) a *= 2.0f;
  const float d = static_cast<float>(WeaponTruncDiv(reloadA, m_fSpeedModifier));
  return std::max(a, d);
}

// Uses the holder's present modifier and keeps the fraction, unlike m_dwBaseReload, which was
// fixed and truncated at the start of the cycle.
float CWeapon::GetBaseInterval() const {
  const float modifier = HolderSpeedModifier();
  if (modifier <= -1.0f) return kWeaponNeverTime;
  const float reloadB = m_pShell != nullptr ? m_pShell->fAttackTime : 0.0f;
  return reloadB / (modifier + 1.0f);
}

// The larger of the base interval at the holder's present speed and the reload time at the speed
// stored for the cycle. It takes no account of a short host or of registration.
float CWeapon::GetShotInterval() const {
  const float base = GetBaseInterval();
  if (m_fSpeedModifier <= -1.0f) return std::max(base, kWeaponNeverTime);
  const float reloadA = m_pShell != nullptr ? m_pShell->fReloadTime : 0.0f;
  return std::max(base, reloadA / (m_fSpeedModifier + 1.0f));
}

float CWeapon::GetCycleProgress() const {
  const float elapsed = GameTime() - m_fCycleStartTime;
  if (m_dwBaseReload == 0 || elapsed < 0.0f) return 0.0f;
  // Not capped: 1500 passed of a base reload of 1000 gives 1.5.
  return elapsed / static_cast<float>(m_dwBaseReload);
}

float CWeapon::GetReloadProgress() const {
  // Without a recovery time the weapon counts as fully reloaded, which also avoids a division by
  // zero.
  if (m_dwRecoverTime == 0) return 1.0f;
  const DWORD elapsed = static_cast<DWORD>(static_cast<LONG>(GameTime() - m_fCycleStartTime));
  return static_cast<float>(elapsed) / static_cast<float>(m_dwRecoverTime);
}

// Reads the damage from the first hit point element of the target action or, failing that, from
// one inside an area call, which sets the factor to 2. Each output may be null. When there is no
// such element the result is false and only the factor has been written, as 1.
bool CWeapon::GetDamageValues(LONG* kind, float* minimum, float* maximum, float* average, float* perSecond,
                              float* factor) const {
  if (factor != nullptr) *factor = 1.0f;
  _TgActElement* hit = m_pShell != nullptr ? WeaponChain(m_pShell->Shot.pTgAC_TargetAction) : nullptr;
  auto* element = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(hit, kStandardHpModifyClass));
  if (element == nullptr) {
    // The area call's inner chain is its first element tree.
    auto* call = dynamic_cast<_TgActionChain*>(FindActionElement(hit, kAreaCallClass));
    if (call != nullptr) {
      for (int i = 0; i < call->GetCount() && element == nullptr; ++i)
        element = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(call->GetElementAt(i), kStandardHpModifyClass));
    }
    if (element == nullptr) return false;
    if (factor != nullptr) *factor = 2.0f;
  }
  const float avg = (element->m_fMin + element->m_fMax) * 0.5f;
  if (kind != nullptr) *kind = static_cast<LONG>(element->m_dwDamageType);
  if (minimum != nullptr) *minimum = element->m_fMin;
  if (maximum != nullptr) *maximum = element->m_fMax;
  if (average != nullptr) *average = avg;
  if (perSecond != nullptr) {
    // Times are in milliseconds. Damage of 10 to 20 averages 15, and at an interval of 1500 that
    // makes 10 per second. The factor is not included.
    const float interval = GetShotInterval();
    *perSecond = interval > 0.0f ? 1000.0f / interval * avg : 0.0f;
  }
  return true;
}

bool CWeapon::IsSuperWeaponBlocked() const {
  _TgActElement* condition = m_pShell != nullptr ? WeaponChain(m_pShell->Shot.pTgAC_Condition) : nullptr;
  if (!WeaponChainHas(condition, "CCondition_SuperWeapon")) return false;
  // The whole condition chain is run, so another condition in it that fails also reports the
  // weapon as blocked.
  return ConditionFails();
}

// A weapon without a condition cannot fail it. The run is the same one that CanFire makes.
bool CWeapon::ConditionFails() const {
  _TgActElement* condition = m_pShell != nullptr ? WeaponChain(m_pShell->Shot.pTgAC_Condition) : nullptr;
  if (condition == nullptr) return false;
  return RunActionChainKind2(m_pHolder, m_pHolder, kActionKindHit, condition) == 0;
}

// With a null target the link keeps the one it has; the counters and both values are replaced in
// either case.
void CWeapon::ResetShot(const Complexid* target, DWORD value1, DWORD value2) {
  m_Bullets.ResetShotCounters();
  m_adwShotValues[0] = value1;
  m_adwShotValues[1] = value2;
  if (target != nullptr) m_Link.SetLinkTarget(*target);
}

// One sequence serves both reading and writing, so the order and width of the fields are the save
// format. The shell is not restored from its id: the weapon has to be constructed with its shell
// before it is read. Values copied from the shell, such as the ranges and flags, are then replaced
// by the saved ones.
void CWeapon::Serialize(CWorldStream& stream) {
  DWORD shellId = m_pShell != nullptr ? m_pShell->dwUniqueId : 0;
  stream.SerializeU32(shellId);  // read and ignored
  stream.SerializeU8(m_ucState);
  stream.SerializeFloat(m_fSpeedModifier);
  stream.SerializeFloat(m_fLastShotTime);
  stream.SerializeU32(m_dwLastShotFrame);
  CheckSavedPastFrame(stream, m_dwLastShotFrame);
  stream.SerializeU32(m_dwCycleEndFrame);
  CheckSavedPastFrame(stream, m_dwCycleEndFrame);
  stream.SerializeFloat(m_fCycleStartTime);
  stream.SerializeU32(m_adwShotValues[0]);
  stream.SerializeU32(m_adwShotValues[1]);
  SerializeMapPos(stream, m_TargetPos);
  stream.SerializePadding(2);
  stream.SerializeU32(m_dwFlags);
  stream.SerializeU8(m_ucPercent);
  stream.SerializeU8(m_ucFireSetting);
  stream.SerializeU8(m_ucKind);
  stream.SerializeU8(m_ucLayerFlags);
  stream.SerializeU8(m_ucByte22);
  stream.SerializeFloat(m_fRange);
  stream.SerializeFloat(m_fMinRange);
  stream.SerializeU8(m_ucPending);
  stream.SerializeU8(m_ucFired);
  stream.SerializeU16(m_wShellWord);
  stream.SerializeU32(m_dwLaunchFrame);
  CheckSavedPastFrame(stream, m_dwLaunchFrame);
  stream.SerializeU32(m_dwReserved);
  stream.SerializeFloat(m_fCharge);
  stream.SerializeFloat(m_fTurnLimit);
  stream.SerializeU32(m_dwRecoverTime);
  // Checked only when reading. The fields before it have been overwritten by then, so a weapon
  // whose load throws is only partly read.
  if (!stream.IsWriting() && m_dwRecoverTime > kSavedFrameSpanLimit) throw CXxxException(XXX_E_BADFORMAT);
  stream.SerializeU32(m_dwBaseReload);
  stream.SerializeU32(m_dwWindUp);
  m_TargetId.Serialize(stream);
  m_Link.Serialize(stream);
  m_Bullets.Serialize(stream);
}
