/*
 * Keeps a computer player's armies on one chain and the known units in two block lists, one allied
 * and one enemy, and answers questions of distance and strength from them. Think drives it: a pass
 * refreshes the blocks, steps the armies when the step timer is due, and then moves the enemy
 * blocks on the grid. The block queries walk those lists, while the searches for single enemy
 * units scan the global entity table. The tactic look-ups go through the think nodes of a player
 * and mostly hand back the army a tactic holds. SaveLoad writes and reads the same fields in one
 * fixed order, so both directions must change together.
 */
#include "ai/army/AIMilitary.h"

#include <clocale>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <locale.h>
#include <vector>

#include "ai/army/AITacticsHealTemple.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AITeam.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

namespace {

AI_DEFINE_CREATOR(g_AIMilitaryCreator, CAIP_Military);

// Entries of an army chain and of a block list: a chain id, the count and
// each entry (its class id and record, or the block's record).
constexpr DWORD kArmyEntryBytes = 4;
// Both sizes serve as a lower bound when a count is read: a count that needs more bytes than the
// stream has left is refused before anything is created. With 100 bytes left, a count of 25 passes
// and 26 does not.
constexpr DWORD kBlockEntryBytes = 4;

// Drops the const of the node, because the const queries walk their chains with this and still
// call non-const block methods.
CAIP_MilitaryEB* BlockOf(const _VElement* node) {
  return CAIP_MilitaryEB::OfListElement(const_cast<_VElement*>(node));
}

CAIMilitaryPower EmptyPower() {
  CAIMilitaryPower power;
  power.Reset();
  return power;
}

// Hands back a reference rather than a copy; the callers here add it or read one field at once and
// do not hold on to it.
const CAIMilitaryPower& BlockPower(CAIP_MilitaryEB* block, DWORD filter) { return block->GetStrength(filter, false); }

// The nearest-block searches and EnemyBlocksWithin leave such blocks out. The power sums,
// ForBlocksNear and EnemyDirection do not ask this test.
bool HiddenBlock(const CAIP_MilitaryEB* block) { return (block->GetKind() & kAIBlockHiddenUndetected) != 0; }

// Measures from cell to cell, so neither the block's radius nor the map of the position enters the
// result.
float RawDistanceToCentre(const CAIP_MilitaryEB* block, const MapPos& pos) {
  CellPos centre;
  block->xmGetPos(&centre);
  return CellDistanceRaw(centre, pos.sp);
}

// The land number of a position on the player's land map: the land
// analysis comes with the map part, so every position is on land 0.
DWORD PosLand(const MapPos& pos, CAIP_Map* land) {
  (void)pos;
  (void)land;
  return 0;
}

// The computer player of a slot; null.
CAIPlayer* PlayerOfSlot(int slot) {
  // The range test has to come first, because the slot indexes the record table directly. A slot
  // in range without a holder gives null as well.
  if (slot < 0 || slot >= kPlayerSlotCount) return nullptr;
  CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

// The other player's slot goes first and the own slot second; the callers keep to this order,
// which matters wherever a relation is not mutual.
BYTE RelationTowards(int slot, BYTE own) { return GetPlayerRelation(slot, own); }

// The cast gives null when the planner is null or of another type, so each caller tests the result
// before use.
CAIP_DropOffRegister* DropOffsOf(const CAIP_Military* manager) {
  return dynamic_cast<CAIP_DropOffRegister*>(manager->GetResPlanner1());
}

// A unit the enemy searches count: a live entity of kind 1 or 2.
bool IsEnemyUnit(const SEntity& entity, BYTE own) {
  // These two tests come first so that the kind and owner of an empty slot or a dead entity are
  // not looked at.
  if (entity.Id.uqId == 0 || entity.DeadTime != 0) return false;
  if (entity.Id.kind != 1 && entity.Id.kind != 2) return false;
  return RelationTowards(entity.Owner, own) == kRelationEnemy;
}

void SerializeBlockList(CXxxMemStream& stream, CAIP_Military& manager, CAILinkChain& list) {
  if (stream.IsSaving()) {
    DWORD count = static_cast<DWORD>(list.count);
    SerializeValue(stream, count);
    // Each block's handle (check word, id, check word), then its record.
    for (_VElement* node = list.head; node != nullptr; node = node->next) {
      BlockOf(node)->SerializeHandle(stream);
      BlockOf(node)->SaveLoad(stream);
    }
    return;
  }
  // Loading builds each block in the saved order and links it at the tail, so the list comes back
  // in the order it was written.
  DWORD count = 0;
  SerializeValue(stream, count);
  // The product is taken in 64 bits. In 32 bits a count of 0x40000001 times 4 would wrap to 4 and
  // pass the test.
  if (static_cast<unsigned long long>(count) * kBlockEntryBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  CAIPlayer* player = manager.GetAIPlayer();
  for (DWORD i = 0; i < count; ++i) {
    // The block takes its saved id from the stream as it is made.
    CXxxMemStream* kept = player->m_pCurrentArchive;
    player->m_pCurrentArchive = &stream;
    CAIP_MilitaryEB* block = nullptr;
    try {
      block = AINew<CAIP_MilitaryEB>(player, player, &list, nullptr, 0);
    } catch (...) {
      // The player's former archive goes back on both paths. Left pointing at this stream, it
      // would make FindArmyFor refuse units from then on, since that method returns false while an
      // archive is set.
      player->m_pCurrentArchive = kept;
      throw;
    }
    player->m_pCurrentArchive = kept;
    // The block joins its list before its record is read, so if SaveLoad throws, the block is
    // still where DeleteBlocks finds it.
    list.AddTail(block->GetListElement());
    // Tells Think that its kept vector of enemy blocks may be out of date.
    manager.NoteBlockListChange();
    block->SaveLoad(stream);
  }
}

// A kept entity that died or left the game since it was found is none: a
// saved game holds no such entity, so the running game reads it as the
// loaded one does.
SEntity* LiveOrNone(SEntity* entity) {
  return entity != nullptr && entity->Id.uqId != 0 && !AIIsDeadEntity(entity) ? entity : nullptr;
}

// Saving writes the id of the entity, or an empty id when the entity is dead or gone. Loading
// reads the id back and turns it into a pointer of the running game.
void SerializeEntityPointer(CXxxMemStream& stream, SEntity*& entity) {
  SEntity* const kept = LiveOrNone(entity);
  EntityId id = kept != nullptr ? kept->Id : EntityId();
  AISerializeEntityId(stream, id);
  if (stream.IsSaving()) return;
  entity = nullptr;
  // An id of 0 or one past the table leaves the pointer null. The test stands before the remap and
  // the table look-up, so neither sees such an id.
  if (id.wId == 0 || id.wId >= kEntityTableSize) return;
  // The saved id is translated to the running game's numbering before it is resolved; the other
  // way round it could name a different entity.
  RemapEntityId(g_pLoadRemap, &id);
  entity = id.Resolve();
}

void DeleteBlocks(CAILinkChain& list) {
  while (_VElement* node = list.head) {
    CAIP_MilitaryEB* block = BlockOf(node);
    block->LeaveList();
    // Covers a block that LeaveList did not unlink. The loop takes the head each time, so a node
    // left there would be met again after its block was deleted.
    if (list.head == node) list.Remove(node);
    block->Delete();
  }
}

// One past the last slot of the entity table that may hold an entity: the
// table's highest slot in use when the entity table is the manager's (no
// record above it is in use), else the whole table.
DWORD EntitySlotEnd() {
  if (g_pEntityManager != nullptr && g_pEntityManager->GetTable() == g_pEntityTable) {
    const DWORD highest = g_pEntityManager->GetHighestSlot();
    // The result is an exclusive end: with 120 as the highest slot it is 121, and loops that test
    // slot < end still visit 120. The clamp keeps the end within the table.
    return highest < kEntityTableSize ? highest + 1 : kEntityTableSize;
  }
  return kEntityTableSize;
}

// The first living enemy unit in the entity table on the position's map
// within the radius of its cell.
SEntity* FirstEnemyUnitWithin(BYTE own, const MapPos& pos, float radius) {
  // Stops at the first match in table order, which need not be the nearest one. The scan starts at
  // slot 1, since an id of 0 stands for no entity.
  if (g_pEntityTable == nullptr) return nullptr;
  const DWORD end = EntitySlotEnd();
  for (DWORD slot = 1; slot < end; ++slot) {
    SEntity& entity = g_pEntityTable[slot];
    // The map is compared as well as the distance, because cells on different maps can have the
    // same coordinates.
    if (IsEnemyUnit(entity, own) && entity.mpPos.eidMap.wId == pos.eidMap.wId &&
        CellDistanceRaw(entity.spPos, pos.sp) <= radius)
      return &entity;
  }
  return nullptr;
}

// The block of the chain nearest to the position that `skip` does not
// leave out; a later block wins a tie. The distance goes to `distance`
// (far when there is none).
template <typename Skip>
CAIP_MilitaryEB* NearestBlockOf(const CAILinkChain& blocks, const MapPos& pos, float* distance, Skip skip) {
  const SAIMassTarget target(pos);
  CAIP_MilitaryEB* best = nullptr;
  float nearest = kAIArmyFar;
  for (_VElement* node = blocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (skip(block)) continue;
    const float d = block->xmGetDistFromPos(target);
    // Written as "not greater" so that an equal distance replaces the earlier block: for 12, 8 and
    // 8 the third block is returned. A block at exactly kAIArmyFar is still taken, and one beyond
    // it is not.
    if (!(d > nearest)) {
      nearest = d;
      best = block;
    }
  }
  if (distance != nullptr) *distance = nearest;
  return best;
}

}  // namespace

// The look-up by name runs on the first call alone. Whatever it gave then is kept in the static
// and shared by all managers.
CAIClassRegistration* CAIP_Military::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIP_Military::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

// ---- Range list.

bool CAIRangeList::Contains(const CAIMassObject& object) const {
  // One range is enough, and a block exactly on the edge of it counts as inside. An empty list
  // contains nothing.
  for (const SEntry& entry : m_Entries)
    if (object.xmGetDistFromPos(entry.mpPos) <= entry.fRadius) return true;
  return false;
}

// ---- Construction.

CAIP_Military::CAIP_Military(CAIPlayer* player) {
  // A part of the player, never named by a handle: it takes no id.
  m_pAIPlayer = player;
  Construct();
  // The three draws, in this order and nothing else.
  m_fAttackPower = 400.0f + player->RandomFloat(0.0f, 300.0f);
  // The draws add to fixed bases: 400 to 700 for the power, 1500 to 2000 for the maximum and 200
  // to 350 for the step. The starting power therefore lies below the maximum.
  m_fAttackPowerMax = 1500.0f + player->RandomFloat(0.0f, 500.0f);
  m_fAttackPowerStep = 200.0f + player->RandomFloat(0.0f, 150.0f);
}

// Makes no random draws, since SaveLoad brings back the three attack values that the other
// constructor draws.
CAIP_Military::CAIP_Military(SAILoad, CXxxMemStream& stream) {
  m_pAIPlayer = AIRequireStreamPlayer(stream);
  Construct();
  // The destructor does not run for an object whose constructor throws, so the clean-up has to be
  // done here before the exception goes on.
  try {
    SaveLoad(stream);
  } catch (...) {
    // A refused record: the armies and blocks read so far go with it.
    ReleaseAll();
    throw;
  }
}

// Shared by both constructors. When loading, the timer states and the attack mode set here are
// replaced by the saved ones afterwards.
void CAIP_Military::Construct() {
  CAIPlayer* player = m_pAIPlayer;
  m_StepTimer.Init(player, 0);
  m_Timer300.Init(player, 300);
  m_EnemyBaseTimer.Init(player, 2000);
  m_NearestEnemyTimer.Init(player, 2000);
  m_Timer1000.Init(player, 1000);
  m_Timer7500.Init(player, 7500);
  for (SPlayerPower& power : m_PlayerPower) power.Power.Reset();
  m_bAttackMode = 1;
  GatherUnits();
}

// Takes the player's existing units into the manager. A mover that already belongs to a part is
// passed over, so no unit is pulled out of another part.
void CAIP_Military::GatherUnits() {
  if (m_pAIPlayer == nullptr) return;
  for (SAIEntity* record = m_pAIPlayer->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext)
    if (CAIE_Mover* mover = AIMoverOf(record); mover != nullptr && mover->GetPart() == nullptr) AddElement(mover);
}

CAIP_Military::~CAIP_Military() {
  ReleaseAll();
  // Clears the player's pointer just when it names this object. A manager that failed to load or
  // was never installed must not unhook the one in place.
  if (m_pAIPlayer != nullptr && m_pAIPlayer->m_pMilitary == this) m_pAIPlayer->m_pMilitary = nullptr;
}

// Starts again from the head after each deletion instead of keeping a next pointer, since deleting
// an army takes its node off the chain.
void CAIP_Military::ReleaseAll() {
  while (_VElement* node = m_ArmyChain.head) {
    CAIP_Army* army = ArmyOf(node);
    // A node whose owner is not an army is unlinked and not deleted. Without the removal the loop
    // would meet the same head forever.
    if (army == nullptr) {
      m_ArmyChain.Remove(node);
      continue;
    }
    army->Delete();
    // The army left the chain itself; a stray element goes all the same.
    if (m_ArmyChain.head == node) m_ArmyChain.Remove(node);
  }
  DeleteBlocks(m_AlliedBlocks);
  DeleteBlocks(m_EnemyBlocks);
}

// The node is the base of an element that points back to its owner, so this works for chains
// linked through such elements, as CreateArmy does with m_RegElement2. An owner of another class
// gives null.
CAIP_Army* CAIP_Military::ArmyOf(const _VElement* node) {
  const auto* element = static_cast<const _InternalVCE*>(node);
  return element != nullptr ? AICachedCast<CAIP_Army>(static_cast<_VirtualStruct*>(element->owner)) : nullptr;
}

// Compares the full name with case and returns the first match on the chain; CreateArmy does not
// check for a name already in use. The name must not be null.
CAIP_Army* CAIP_Military::FindArmy(const char* name) const {
  for (_VElement* node = m_ArmyChain.head; node != nullptr; node = node->next)
    if (CAIP_Army* army = ArmyOf(node); army != nullptr && std::strcmp(army->GetName(), name) == 0) return army;
  return nullptr;
}

// ---- The pass.

void CAIP_Military::Think() {
  // The known units sorted into allied and enemy blocks, every second.
  {
    // The inner braces end this measure before the armies are stepped; StepArmy takes a measure of
    // its own.
    CAIMeasureScope measure(eAIMeasureMGroup);
    RefreshBlocks(*this, m_Timer1000, m_BlockCounters);
  }
  // The armies think after the refresh, so their questions about blocks are answered from the
  // lists just brought up to date.
  if (m_StepTimer.Check()) StepEachArmy();
  // The enemy blocks follow their units on the powers-in-range grid at
  // every pass, so that the armies' next questions find them where they
  // stand.
  // The blocks are taken in the list's order first (nothing in a move adds
  // or drops a block), so that each block's centre and grid fields can be
  // asked for a few blocks ahead: the pass waits on their memory, not on
  // its work.
  // The list is taken again only when it may have changed: walking it
  // waits on every block's memory in turn.
  std::vector<CAIP_MilitaryEB*>& blocks = m_PassBlocks;
  // The count and both ends catch most changes, but a middle block swapped for another leaves all
  // three equal. The change counter alone shows that, so code that alters the list has to call
  // NoteBlockListChange, or the vector would keep pointers to deleted blocks.
  if (!m_bPassBlocksTaken || m_dwPassBlocksChanges != m_dwBlockListChanges ||
      m_iPassBlocksCount != m_EnemyBlocks.count || m_pPassBlocksHead != m_EnemyBlocks.head ||
      m_pPassBlocksTail != m_EnemyBlocks.tail) {
    blocks.clear();
    for (_VElement* node = m_EnemyBlocks.head; node != nullptr; node = node->next)
      if (CAIP_MilitaryEB* block = BlockOf(node)) blocks.push_back(block);
    m_bPassBlocksTaken = true;
    m_dwPassBlocksChanges = m_dwBlockListChanges;
    m_iPassBlocksCount = m_EnemyBlocks.count;
    m_pPassBlocksHead = m_EnemyBlocks.head;
    m_pPassBlocksTail = m_EnemyBlocks.tail;
  }
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // With ten blocks, steps 0 to 5 ask ahead for blocks 4 to 9. The first four are reached
    // without a request, and the last four steps have nothing left to ask for.
    if (i + kAhead < blocks.size()) blocks[i + kAhead]->PrefetchPlace();
    blocks[i]->UpdateGridPosition();
  }
}

// Tests the slot type and the existing flag and nothing else, so it can hold for several players
// at once. No record gives false.
bool CAIP_Military::IsLeadingSkirmishPlayer() const {
  // The slot's type (a skirmish computer player) and its existing flag.
  const SPlayerRecord* own = GetPlayerRecord();
  return own != nullptr && own->dwSlotType == kPlayerTypeSkirmishAI && (own->dwFlags & kPlayerFlagExisting) != 0;
}

void CAIP_Military::StepEachArmy() {
  const bool halts = IsLeadingSkirmishPlayer();
  for (_VElement* node = m_ArmyChain.head; node != nullptr;) {
    // The next node is taken before the step, because StepArmy may delete the army and its node is
    // a member of that army.
    _VElement* next = node->next;
    CAIP_Army* army = ArmyOf(node);
    if (army != nullptr) {
      // The halt orders are queued before the army thinks, so the orders given by its think come
      // after them.
      if (halts && !army->IsHeldBack()) HaltUnitsOfType(army);
      StepArmy(army);
    }
    node = next;
  }
}

void CAIP_Military::StepArmy(CAIP_Army* army) {
  CAIMeasureScope measure(eAIMeasureArmy);
  // Names the army whose think is running. It is cleared again after the think and before a caught
  // exception is passed on.
  m_pCurrentArmy = army;
  try {
    army->Think();
  } catch (CXxxCException&) {
    ++g_dwAIExceptionCount;
    g_bAIStackLogging = 0;
    // The exception is thrown on after being counted here, so the player is marked to show that
    // this has been done.
    if (m_pAIPlayer != nullptr) m_pAIPlayer->m_bExceptionCountedByNode = true;
    // The count has already been raised, so a limit of 10 would log nine exceptions. It is one
    // global count, shared by all armies and players.
    if (g_dwAIExceptionCount < kAIExceptionLogLimit) XxxLog("AIException StepArmy %s", army->GetName());
    m_pCurrentArmy = nullptr;
    throw;
  }
  // Cleared before the army may be deleted below, so that the member is not left pointing at a
  // deleted army.
  m_pCurrentArmy = nullptr;
  // An army that asked for it (its path's end reached, or no members left
  // of an army that goes when empty) goes after its think.
  if (army->WantsRemoval()) DeleteArmy(army);
}

// Orders the army's units of one type to target themselves where they stand. The type comes from
// the race table, by one of two entries depending on whether the team's warriors fly; without a
// type nothing happens.
void CAIP_Military::HaltUnitsOfType(CAIP_Army* army) {
  if (army == nullptr || m_pAIPlayer == nullptr) return;
  const CAIP_Team* team = AIGetTeam(m_pAIPlayer);
  const bool fly = team != nullptr && team->m_bWarriorsFly != 0;
  const SEntityType* type = AIRaceType(m_pAIPlayer, kAIHaltRace, fly ? kAIHaltFlyEntry : kAIHaltLandEntry);
  if (type == nullptr) return;
  // The units are gathered first and ordered afterwards, so that giving orders cannot disturb the
  // walk over the army's elements.
  std::vector<SEntity*> handled;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr || entity->pType == nullptr ||
        entity->pType->etiIndex.dwUniqueId != type->etiIndex.dwUniqueId)
      continue;
    // On the land branch a unit that carries this trigger is spared. The fly branch does not look
    // for it.
    if (!fly && g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, kAIHaltSpareTrigger) != nullptr)
      continue;
    handled.push_back(entity);
  }
  for (SEntity* entity : handled)
    m_pAIPlayer->QueueUnitOrder(entity, Complexid(Complexid::KIND_ENTITY, entity->Id, entity->mpPos), 1, 0, 1);
}

// ---- Armies.

CAIP_Army* CAIP_Military::CreateArmy(const char* name) {
  CAIP_Army* army = nullptr;
  try {
    // A failure of the engine's own exception type becomes a null result, which callers have to
    // test. Other exceptions pass through.
    army = AINew<CAIP_Army>(m_pAIPlayer, m_pAIPlayer, name);
  } catch (CXxxException&) {
    return nullptr;
  }
  // The army is linked and then told its chain, so that it can take itself off when it is deleted.
  // SaveLoad does the same two steps for loaded armies.
  m_ArmyChain.AddTail(&army->m_RegElement2);
  army->m_pArmyChain = &m_ArmyChain;
  return army;
}

// The army is already on the chain when these settings are made, so a null from CreateArmy is the
// one failure to pass on.
CAIP_Army* CAIP_Military::CreateTacticArmy(const char* name) {
  CAIP_Army* army = CreateArmy(name);
  if (army == nullptr) return nullptr;
  army->m_dwClearedWord = 0;
  army->m_dwArmyFlags = 2;
  army->m_dwMoveFlags = 1;
  army->m_Home.ucKind = kAIRefLead;
  army->m_Target.ucKind = kAIRefLead;
  army->SetFormation(kAIFormationLoose);
  return army;
}

void CAIP_Military::DeleteArmy(CAIP_Army* army) {
  if (army != nullptr) army->Delete();
}

// ---- Enemies.

SEntity* CAIP_Military::GetEnemyBase() {
  // Between timer checks the kept entity is returned, but tested again first. Once it has died,
  // the answer stays null until the timer is next due.
  if (!m_EnemyBaseTimer.Check()) return m_pEnemyBase = LiveOrNone(m_pEnemyBase);
  m_pEnemyBase = nullptr;
  const BYTE own = GetPlayerSlot();
  for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
    if (RelationTowards(slot, own) != kRelationEnemy) continue;
    if (CAIP_DropOffRegister* dropOffs = DropOffsOf(this))
      m_pEnemyBase = dropOffs->FindBusiestDropOff(static_cast<BYTE>(slot));
    // Ends at the first enemy slot, whether or not it had a drop-off. With slots 2 and 5 hostile,
    // slot 2 alone is asked, and slot 5 is not tried if that gives null.
    break;
  }
  return m_pEnemyBase;
}

// Keeps nothing between calls and looks for the drop-off nearest to the object, again for the
// first enemy slot alone.
SAIEntity* CAIP_Military::GetEnemyBaseNear(const CAIMassObject& object) const {
  const BYTE own = GetPlayerSlot();
  for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
    if (RelationTowards(slot, own) != kRelationEnemy) continue;
    CAIP_DropOffRegister* dropOffs = DropOffsOf(this);
    if (dropOffs == nullptr) return nullptr;
    MapPos at;
    object.GetMapPos(&at);
    return dropOffs->FindNearestDropOff(at, static_cast<BYTE>(slot));
  }
  return nullptr;
}

SEntity* CAIP_Military::GetNearestEnemy() {
  if (!m_NearestEnemyTimer.Check()) return m_pNearestEnemy = LiveOrNone(m_pNearestEnemy);
  const BYTE own = GetPlayerSlot();
  CellPos base;
  // This loop does not stop at a hit, so the last allied slot that has a drop-off decides the
  // base.
  if (CAIP_DropOffRegister* dropOffs = DropOffsOf(this))
    for (int slot = 0; slot < kAIMilitarySlots; ++slot) {
      if (RelationTowards(slot, own) != kRelationAlly) continue;
      if (const SEntity* dropOff = dropOffs->FindBusiestDropOff(static_cast<BYTE>(slot))) base = dropOff->spPos;
    }
  // A base with x of 0 is read as "no drop-off found", and the answer is then null without a scan.
  m_pNearestEnemy = base.x != 0 ? NearestEnemyTo(base) : nullptr;
  return m_pNearestEnemy;
}

// Compares cells without looking at the map, since the base carries none. The strict comparison
// lets the lowest slot win a tie.
SEntity* CAIP_Military::NearestEnemyTo(const CellPos& base) const {
  if (g_pEntityTable == nullptr) return nullptr;
  const BYTE own = GetPlayerSlot();
  SEntity* nearest = nullptr;
  float best = kAIArmyFar;
  const DWORD end = EntitySlotEnd();
  for (DWORD slot = 1; slot < end; ++slot) {
    SEntity& entity = g_pEntityTable[slot];
    if (!IsEnemyUnit(entity, own)) continue;
    const float distance = CellDistanceRaw(base, entity.spPos);
    if (distance < best) {
      best = distance;
      nearest = &entity;
    }
  }
  return nearest;
}

SEntity* CAIP_Military::FindEnemyNear(const MapPos& pos) const {
  return FirstEnemyUnitWithin(GetPlayerSlot(), pos, 25.0f);
}

SEntity* CAIP_Military::FindEnemyNearUnit(const SAIEntity* record) const {
  // The search is centred on the unit and reaches 16 cells, against 25 in FindEnemyNear.
  if (record == nullptr || record->pEntity == nullptr) return nullptr;
  return FirstEnemyUnitWithin(GetPlayerSlot(), record->pEntity->mpPos, 16.0f);
}

// Tells how far the position lies outside the reach of the nearest armed enemy, with 0 for inside.
// kAIArmyFar comes back when no enemy qualifies, and out is then null.
float CAIP_Military::NearestEnemyDistance(const MapPos& pos, float radius, float extra, SAIEntity** out) const {
  float best = kAIArmyFar;
  if (out != nullptr) *out = nullptr;
  if (g_pEntityTable == nullptr || m_pAIPlayer == nullptr) return best;
  const BYTE own = GetPlayerSlot();
  const DWORD end = EntitySlotEnd();
  for (DWORD slot = 1; slot < end; ++slot) {
    SEntity& entity = g_pEntityTable[slot];
    // Here any entity with move data may count, not just kinds 1 and 2 as in IsEnemyUnit.
    if (entity.Id.uqId == 0 || entity.DeadTime != 0 || entity.apData[ED_MOVE] == nullptr) continue;
    if (RelationTowards(entity.Owner, own) != kRelationEnemy) continue;
    if (entity.mpPos.eidMap.wId != pos.eidMap.wId || CellDistanceRaw(entity.spPos, pos.sp) > radius) continue;
    const WeaponShell* weapon = AITypePrimaryWeapon(entity.pType);
    if (weapon == nullptr) continue;
    // Half the weapon's range and the extra margin are taken off the distance to the enemy's
    // shape. For a distance of 20, a range of 12 and an extra of 3 this gives 20 - 6 - 3 = 11; for
    // a distance of 5 it gives -4, which is raised to 0.
    float distance = EntityToMapPosShapeDistance(&entity, pos) - 0.5f * weapon->fRange - extra;
    if (distance < 0.0f) distance = 0.0f;
    if (distance < best) {
      best = distance;
      if (out != nullptr) *out = m_pAIPlayer->GetEntityRecord(&entity);
    }
  }
  return best;
}

// ---- Blocks.

CAIP_MilitaryEB* CAIP_Military::NearestEnemyBlockOnLand(const MapPos& pos, float* distance) const {
  CAIP_Map* land = m_pAIPlayer != nullptr ? reinterpret_cast<CAIP_Map*>(m_pAIPlayer->GetLandMap()) : nullptr;
  const DWORD posLand = PosLand(pos, land);
  // A block also drops out when its strength, under the filter it used last, counts one unit or
  // none.
  return NearestBlockOf(m_EnemyBlocks, pos, distance, [&](CAIP_MilitaryEB* block) {
    return HiddenBlock(block) || block->GetLandId(land) != posLand ||
           BlockPower(block, block->GetLastFilterFlags()).m_iCount <= 1;
  });
}

CAIP_MilitaryEB* CAIP_Military::NearestEnemyBlock(const MapPos& pos, float* distance) const {
  return NearestBlockOf(m_EnemyBlocks, pos, distance, HiddenBlock);
}

CAIP_MilitaryEB* CAIP_Military::NearestEnemyBlockOnWorld(const MapPos& pos, float* distance) const {
  // A block counts once it is registered on its map's AI world (the grid
  // refresh of the pass), and only on the world of the position.
  const SWorld* world = pos.GetWorld();
  return NearestBlockOf(m_EnemyBlocks, pos, distance, [&](CAIP_MilitaryEB* block) {
    // An unregistered block is left out before its position is asked for.
    if (HiddenBlock(block) || block->GetGridWorld() == nullptr) return true;
    MapPos at;
    block->GetMapPos(&at);
    return at.GetWorld() != world;
  });
}

// Appends to what the caller already has, so *count must be set beforehand and out must hold max
// entries. With *count at 3 and max at 5, at most two blocks are added, at out[3] and out[4]. They
// come in list order, not by distance.
void CAIP_Military::EnemyBlocksWithin(const MapPos& pos, float radius, DWORD max, CAIP_MilitaryEB** out,
                                      DWORD* count) const {
  if (out == nullptr || count == nullptr) return;
  for (_VElement* node = m_EnemyBlocks.head; node != nullptr && *count < max; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (HiddenBlock(block) || RawDistanceToCentre(block, pos) > radius) continue;
    out[(*count)++] = block;
  }
}

float CAIP_Military::AlliedValueNear(const MapPos& a, const MapPos& b, float radius) const {
  float sum = 0.0f;
  for (_VElement* node = m_AlliedBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    // One test for both places, so a block near a and b is added once.
    if (RawDistanceToCentre(block, a) <= radius || RawDistanceToCentre(block, b) <= radius)
      sum += BlockPower(block, block->GetLastFilterFlags()).m_fValue;
  }
  return sum;
}

CAIMilitaryPower CAIP_Military::EnemyPowerNear(const MapPos& pos, float radius, DWORD filter) const {
  const SAIMassTarget target(pos);
  CAIMilitaryPower sum = EmptyPower();
  for (_VElement* node = m_EnemyBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (block->xmGetDistFromPos(target) <= radius) sum.Add(BlockPower(block, filter));
  }
  return sum;
}

CAIMilitaryPower CAIP_Military::EnemyPowerNear(const MapPos& pos, float radius, DWORD filter,
                                               const SAIBlocksPowerSum& known) const {
  // The blocks are met and measured as above. While they are the known
  // sum's, in its order, their adding waits; at the first other block the
  // waiting ones are added (the known sum read their powers this think with
  // the same filter) and the walk goes on as above.
  const SAIMassTarget target(pos);
  // For known blocks A, B, C: meeting exactly these returns the known sum. Meeting A, B, D adds A
  // and B on reaching D, then D. Meeting only A and B adds both after the walk.
  std::size_t matched = 0;
  bool same = filter == known.dwFilter;
  CAIMilitaryPower sum = EmptyPower();
  for (_VElement* node = m_EnemyBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (block->xmGetDistFromPos(target) > radius) continue;
    if (same && matched < known.blocks.size() && known.blocks[matched] == block) {
      ++matched;
      continue;
    }
    if (same) {
      same = false;
      // The waiting blocks go in before the new one, which keeps the additions in list order. The
      // rounding of the float sums then matches the plain overload.
      for (std::size_t i = 0; i < matched; ++i)
        sum.Add(BlockPower(known.blocks[i], filter));
    }
    sum.Add(BlockPower(block, filter));
  }
  // Every known block was met and no other, so the stored sum is the answer. Two empty sets also
  // end here, with the empty power that BlocksPowerIn stored.
  if (same && matched == known.blocks.size()) return known.power;
  if (same)
    for (std::size_t i = 0; i < matched; ++i)
      sum.Add(BlockPower(known.blocks[i], filter));
  return sum;
}

// Fills the record that EnemyPowerNear can reuse: the sum, the filter and the blocks in list
// order. It holds plain pointers, so it must not outlive those blocks. Any relation other than
// enemy selects the allied list.
void CAIP_Military::BlocksPowerIn(BYTE relation, const CAIRangeList& ranges, DWORD filter,
                                  SAIBlocksPowerSum& out) const {
  out.power = EmptyPower();
  out.blocks.clear();
  out.dwFilter = filter;
  const CAILinkChain& list = relation == kRelationEnemy ? m_EnemyBlocks : m_AlliedBlocks;
  for (_VElement* node = list.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (ranges.Contains(*block)) {
      out.power.Add(BlockPower(block, filter));
      out.blocks.push_back(block);
    }
  }
}

CAIMilitaryPower CAIP_Military::BlocksPowerIn(BYTE relation, const CAIRangeList& ranges, DWORD filter) const {
  CAIMilitaryPower sum = EmptyPower();
  const CAILinkChain& list = relation == kRelationEnemy ? m_EnemyBlocks : m_AlliedBlocks;
  for (_VElement* node = list.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (ranges.Contains(*block)) sum.Add(BlockPower(block, filter));
  }
  return sum;
}

// The heap is not emptied first, so the members are added to whatever the caller has put there.
void CAIP_Military::ForBlocksNear(BYTE relation, CAIEntityIdHeap& heap, const MapPos& pos, float radius,
                                 DWORD filter) const {
  const SAIMassTarget target(pos);
  const CAILinkChain& list = relation == kRelationEnemy ? m_EnemyBlocks : m_AlliedBlocks;
  for (_VElement* node = list.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (block->xmGetDistFromPos(target) <= radius) block->AddMembersToHeap(heap, filter);
  }
}

CAIMilitaryPower CAIP_Military::AlliedPowerNear(const MapPos& pos, float radius, DWORD filter) const {
  const SAIMassTarget target(pos);
  CAIMilitaryPower sum = EmptyPower();
  for (_VElement* node = m_AlliedBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (block->xmGetDistFromPos(target) <= radius) sum.Add(BlockPower(block, filter));
  }
  return sum;
}

float CAIP_Military::EnemyPowerValueNear(const MapPos& pos, float radius, DWORD filter) const {
  return EnemyPowerNear(pos, radius, filter).m_fValue;
}

// Fills six floats: the position first, then a direction made from the mean angle to the blocks in
// reach. A block counts the same whatever its strength. With none in reach it returns false and
// leaves line as it was.
bool CAIP_Military::EnemyDirection(const MapPos& pos, float* line, BYTE* flag, float radius) const {
  const SAIMassTarget target(pos);
  if (flag != nullptr) *flag = 0;
  float sum = 0.0f;
  DWORD count = 0;
  for (_VElement* node = m_EnemyBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    if (block->xmGetDistFromPos(target) > radius) continue;
    MapPos at;
    block->GetMapPos(&at);
    const Vec2 towards{static_cast<float>(at.sp.x - pos.sp.x), static_cast<float>(at.sp.y - pos.sp.y)};
    sum += Vec2Angle(&towards);
    ++count;
  }
  if (count == 0) return false;
  if (line != nullptr) {
    const Vec3 direction = Vec3::FromAngle(sum / static_cast<float>(count));
    line[0] = pos.fp.x;
    line[1] = pos.fp.y;
    line[2] = pos.fp.z;
    line[3] = direction.x;
    line[4] = direction.y;
    line[5] = direction.z;
  }
  return true;
}

// ---- Tactic look-up.

CAIThink* CAIP_Military::FirstModule() const {
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  return nodes != nullptr ? dynamic_cast<CAIThink*>(nodes->head) : nullptr;
}

CAIP_Army* CAIP_Military::GetStrategicArmy() const {
  CAIThink* node = m_pAIPlayer != nullptr ? m_pAIPlayer->FindThinkNode(kAIStrategicArmyClass) : nullptr;
  // The type test keeps the field army's source in every program that has
  // a military.
  const IAIArmyTactic* tactic = dynamic_cast<const CAITactics_Army_Strategic1*>(node);
  return tactic != nullptr ? tactic->GetTacticArmy() : nullptr;
}

CAIThink* CAIP_Military::NearestHealTemple(const CAIP_Army& army) const {
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  if (nodes == nullptr) return nullptr;
  CAIThink* best = nullptr;
  float nearest = 0.0f;
  for (_VElement* element = nodes->head; element != nullptr; element = element->next) {
    auto* node = dynamic_cast<CAIThink*>(element);
    // The class name finds the tactic; the type test keeps the tactic's
    // source (and its factory) in every program that has a military.
    if (node == nullptr || (dynamic_cast<CAITactics_Army_HealTemple*>(node) == nullptr &&
                            std::strcmp(node->GetClassName(), kAIHealTempleClass) != 0))
      continue;
    const auto* tactic = dynamic_cast<const IAIArmyTactic*>(node);
    const CAIP_Army* own = tactic != nullptr ? tactic->GetTacticArmy() : nullptr;
    // A tactic without an army, or with an empty one, is rated at 9999 rather than skipped. It
    // loses to a temple at distance 30, yet the first such tactic is still returned when there is
    // nothing nearer.
    const float distance = own != nullptr && own->GetMemberCount() != 0 ? own->xmGetDistFromAnother(army) : 9999.0f;
    if (best == nullptr || distance < nearest) {
      best = node;
      nearest = distance;
    }
  }
  return best;
}

CAIP_Army* CAIP_Military::GetMainBaseDefence() const {
  // The main base is the base list's largest base.
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  const CAIP* main = bases != nullptr ? bases->GetMainBase() : nullptr;
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  if (nodes == nullptr || main == nullptr) return nullptr;
  for (_VElement* element = nodes->head; element != nullptr; element = element->next) {
    auto* node = dynamic_cast<CAIThink*>(element);
    if (node == nullptr || std::strcmp(node->GetClassName(), kAIBaseDefendClass) != 0) continue;
    const auto* tactic = dynamic_cast<const IAIArmyTactic*>(node);
    // The bases are compared by identity. The first tactic defending the main base ends the
    // search, even if it holds no army at the moment.
    if (tactic != nullptr && tactic->GetDefendedBase() == main) return tactic->GetTacticArmy();
  }
  return nullptr;
}

// Adds to the set the units of each neutral group whose circle reaches the circle around the
// position. What the set held before stays in it.
void CAIP_Military::MergeNeutralMonsters(const MapPos& pos, float radius, CAIEntityIdHeap& set) const {
  CAIPlayer* neutral = PlayerOfSlot(kAINeutralMonsterSlot);
  const _VElementChain* nodes = neutral != nullptr ? neutral->GetThinkNodes() : nullptr;
  if (nodes == nullptr || m_pAIPlayer == nullptr) return;
  CAIP_Map* land = reinterpret_cast<CAIP_Map*>(m_pAIPlayer->GetLandMap());
  const DWORD posLand = PosLand(pos, land);
  for (_VElement* element = nodes->head; element != nullptr; element = element->next) {
    auto* node = dynamic_cast<CAIThink*>(element);
    if (node == nullptr || std::strcmp(node->GetClassName(), kAINeutralGroupClass) != 0)
      continue;
    const auto* tactic = dynamic_cast<const IAIArmyTactic*>(node);
    if (tactic == nullptr) continue;
    CAIEntityIdHeap group(neutral);
    tactic->AddGroupUnits(group);
    const MapPos centre = group.GetMapPos();
    if (PosLand(centre, land) != posLand) continue;
    // The distance here is half the cell distance. For 60 cells it is 30: a group radius of 8 with
    // a radius of 20 gives 28 and is skipped, while a radius of 25 gives 33 and is kept.
    if (group.GetRadius() + radius < MapPosDistanceHalf(centre, pos)) continue;
    for (CAIEntityIdHeapEntry* entry = group.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry))
      if (SAIEntity* record = entry->m_Handle.Resolve()) set.Add(record, entry->m_dwValue);
  }
}

// An army qualifies when some tactic among the think nodes holds it in the recruiting role. Of
// those, the nearest within kAIArmyRecruitReach is returned, the limit included.
CAIP_Army* CAIP_Military::FindRecruitingArmy(const MapPos& pos) const {
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  if (nodes == nullptr) return nullptr;
  CAIP_Army* best = nullptr;
  float nearest = 9999.0f;
  for (_VElement* node = m_ArmyChain.head; node != nullptr; node = node->next) {
    CAIP_Army* army = ArmyOf(node);
    if (army == nullptr) continue;
    bool recruits = false;
    for (_VElement* element = nodes->head; element != nullptr && !recruits; element = element->next) {
      const auto* tactic = dynamic_cast<const IAIArmyTactic*>(element);
      recruits = tactic != nullptr && tactic->GetTacticArmy() == army && tactic->GetArmyRole() == kAIArmyRoleRecruits;
    }
    if (!recruits) continue;
    const float distance = army->xmGetCenterDistFromPos(pos);
    if (distance <= kAIArmyRecruitReach && distance < nearest) {
      nearest = distance;
      best = army;
    }
  }
  return best;
}

// Looks through the members of every army on the chain but the excepted one. On equal distances
// the member met first is kept.
SAIEntity* CAIP_Military::NearestIdleTransporter(const MapPos& pos, const CAIP_Army* except) const {
  SAIEntity* best = nullptr;
  float nearest = 0.0f;
  for (_VElement* node = m_ArmyChain.head; node != nullptr; node = node->next) {
    CAIP_Army* army = ArmyOf(node);
    if (army == nullptr || army == except) continue;
    for (_VElement* link = army->GetElements().head; link != nullptr; link = link->next) {
      CAIE_Army* member = CAIP_Army::MemberOf(link);
      SAIEntity* record = member != nullptr ? member->GetRecord() : nullptr;
      const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
      // Each of these conditions rules a unit out: no entity, a reserved record, no move data, no
      // garrison data, or a move class other than 2.
      if (entity == nullptr || record->ucReserved != 0 || entity->apData[ED_MOVE] == nullptr ||
          entity->apData[ED_ONGARRISON] == nullptr || GetMoveClass(member) != 2)
        continue;
      const float distance = member->xmGetCenterDistFromPos(pos);
      if (best == nullptr || distance < nearest) {
        best = record;
        nearest = distance;
      }
    }
  }
  return best;
}

// Tries the destinations in order: a recruiting army nearby, the rush tactic, then the army of the
// nearest base. True means the unit counts as placed; false leaves it where it was.
bool CAIP_Military::FindArmyFor(SAIEntity* record) {
  SEntity* entity = record != nullptr ? record->pEntity : nullptr;
  if (entity == nullptr || entity->pType == nullptr || m_pAIPlayer == nullptr) return false;
  const CXxxMemStream* stream = m_pAIPlayer->GetCurrentArchive();
  // While an archive is being read no unit is assigned, since the loaded armies bring their own
  // records.
  if (stream != nullptr) return false;
  const BYTE kind = static_cast<BYTE>(entity->pType->cType);
  if ((kind == 1 || kind == 2) && !IsLeadingSkirmishPlayer()) return false;
  // When no recruiting army is in reach, a unit of this class goes on to the cases below.
  if (kind == kAIRecruitClass)
    if (CAIP_Army* army = FindRecruitingArmy(entity->mpPos)) {
      army->AddUnit(record);
      return true;
    }
  // Once a rush node exists its answer is final, and the base army is not tried even if the rush
  // did not take the unit.
  if (auto* rush = dynamic_cast<IAIArmyTactic*>(m_pAIPlayer->FindThinkNode(kAIRushClass))) {
    rush->RecruitUnit(record);
    // The outcome is read from the unit's own army element. This also gives true for a unit that
    // was in some army before the call.
    const CAIE_Army* element = AIArmyElementOf(record, false);
    return element != nullptr && element->GetArmy() != nullptr;
  }
  // The army of the base whose area holds the unit (the nearest own base),
  // unless the unit is in it already. The bases' armies gather and feed the
  // field army of the race tactics: while those are switched off in the
  // game (the sample scenarios' runs play the computer players' scripts
  // alone) the units stay where they are.
  if (!AIRaceTacticsEnabled()) return false;
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  const auto* base = bases != nullptr ? dynamic_cast<const CAIP_Base*>(bases->GetBaseAt(entity->mpPos)) : nullptr;
  auto* army = base != nullptr ? dynamic_cast<CAIP_Army*>(base->GetLobbyArmy()) : nullptr;
  if (army == nullptr) return false;
  const CAIE_Army* element = AIArmyElementOf(record, false);
  if (element != nullptr && element->GetArmy() == army) return false;
  army->AddUnit(record);
  // Looked up again, because the element from before the call may have been null or belonged to
  // another army.
  element = AIArmyElementOf(record, false);
  return element != nullptr && element->GetArmy() == army;
}

// ---- Helpers.

float CAIP_Military::PowerFactor(float x) {
  // Falls in a straight line between the two limits and meets both fixed values at the ends. For
  // 2600 it is 1.15 - 1400 * 0.2 / 2800 = 1.05.
  if (x < 1200.0f) return 1.15f;
  if (x > 4000.0f) return 0.95f;
  return 1.15f - (x - 1200.0f) * 0.2f / 2800.0f;
}

float CAIP_Military::MapPosDistanceHalf(const MapPos& a, const MapPos& b) {
  // Positions on different worlds get a fixed 999, which is not halved. Two positions 60 cells
  // apart on one world give 30.
  if (a.GetWorld() != b.GetWorld()) return 999.0f;
  return 0.5f * MapPos::CellDistance(a, b);
}

void CAIP_Military::ShowMilitaryBlocks() {
  CDebugGfxElement& channel = m_BlocksChannel;
  // The channel is emptied first, so shapes from the previous call do not pile up.
  channel.Clear();
  for (_VElement* node = m_EnemyBlocks.head; node != nullptr; node = node->next) {
    CAIP_MilitaryEB* block = BlockOf(node);
    // Each kind bit sets its own byte of the colour, so the additions cannot carry into one
    // another. Kind 0x06 gives 0xFFFF0000 + 0xFF = 0xFFFF00FF, and a kind with none of the three
    // bits gives 0xFF000000.
    DWORD colour = (block->GetKind() & 0x04) != 0 ? 0xFFFF0000u : 0xFF000000u;
    if ((block->GetKind() & 0x02) != 0) colour += 0x000000FFu;
    if ((block->GetKind() & 0x20) != 0) colour += 0x0000FF00u;
    MapPos at;
    block->GetMapPos(&at);
    channel.AddShape(block, static_cast<float>(at.sp.x), static_cast<float>(at.sp.y), at.fp.z, block->xmGetRadius(),
                     colour);
  }
}

void CAIP_Military::AppendArmyLines(std::string& text) const {
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // uselocale changes the calling thread alone. If the locale could not be made, the text is
  // written under the current one.
  locale_t previous = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
  for (_VElement* node = m_ArmyChain.head; node != nullptr; node = node->next) {
    const CAIP_Army* army = ArmyOf(node);
    if (army == nullptr) continue;
    char line[320];
    const MapPos target = army->GetTargetMapPos();
    // The size limit cuts an overlong name instead of running past the buffer. An army named Scout
    // with 5 members and target 120,88 adds " [Scout] 5 120,88".
    std::snprintf(line, sizeof line, " [%s] %lu %d,%d", army->GetName(), static_cast<unsigned long>(army->GetMemberCount()),
                  static_cast<int>(target.sp.x), static_cast<int>(target.sp.y));
    text += line;
  }
  if (c != static_cast<locale_t>(0)) {
    // The thread has to leave the locale before it is freed, since freeing one that is in use is
    // undefined.
    uselocale(previous);
    freelocale(c);
  }
}

// ---- Saving.

void CAIP_Military::SerializeState(CXxxMemStream& stream) {
  // Does nothing when the stream is loading: the loading constructor reads the record, so reading
  // it here too would consume it twice.
  if (stream.IsSaving()) SaveLoad(stream);
}

void CAIP_Military::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  WriteCheckWord(stream);
  // The army chain: the chain's class id, the count, then each army (its
  // class id and record).
  if (!loading) {
    m_ArmyChain.SaveClassId(stream);
    XxxWriteDword(stream, static_cast<DWORD>(m_ArmyChain.count));
    for (_VElement* node = m_ArmyChain.head; node != nullptr; node = node->next) ArmyOf(node)->Serialize(stream);
  } else {
    m_ArmyChain.SkipClassId(stream);
    const DWORD count = XxxReadDword(stream);
    if (static_cast<unsigned long long>(count) * kArmyEntryBytes > stream.GetRemaining())
      throw CXxxException(XXX_E_STREAMREAD);
    for (DWORD i = 0; i < count; ++i) {
      // An object that is null or not an army refuses the whole record. The armies linked so far
      // are released by the loading constructor.
      CAIP_Army* army = CVirtualClassType::LoadObjectAs<CAIP_Army>(stream);
      if (army == nullptr) throw CXxxException(XXX_E_BADFORMAT);
      m_ArmyChain.AddTail(&army->m_RegElement2);
      army->m_pArmyChain = &m_ArmyChain;
    }
  }
  SerializeValue(stream, m_fAttackPower);
  SerializeValue(stream, m_fAttackPowerMax);
  SerializeValue(stream, m_fAttackPowerStep);
  SerializeValue(stream, m_bAttackMode);
  // Filler after the attack mode. On loading the three bytes are read into this local and dropped,
  // which keeps the stream in step.
  BYTE padding[3] = {0, 0, 0};
  SerializeValue(stream, padding, padding + 3);
  SerializeValue(stream, m_dwAttackWord);
  WriteCheckWord(stream);
  // The tail: the timers, the two block lists and the cached entities.
  WriteCheckWord(stream);
  // The order of this list is part of the saved format.
  for (CAITimer* timer : {&m_StepTimer, &m_Timer300, &m_EnemyBaseTimer, &m_NearestEnemyTimer, &m_Timer1000, &m_Timer7500})
    timer->Serialize(stream);
  // Blocks already on the lists go before the saved ones are read; otherwise the two sets would be
  // mixed.
  if (loading) {
    DeleteBlocks(m_AlliedBlocks);
    DeleteBlocks(m_EnemyBlocks);
  }
  SerializeBlockList(stream, *this, m_AlliedBlocks);
  SerializeBlockList(stream, *this, m_EnemyBlocks);
  SerializeEntityPointer(stream, m_pEnemyBase);
  SerializeEntityPointer(stream, m_pNearestEnemy);
  // The blocks' naming counters. The middle one names nothing, and a list
  // never holds more blocks than its counter has named.
  for (DWORD& count : m_BlockCounters.adwCount) SerializeValue(stream, count);
  // Three enemy blocks with a counter of 2 are refused, while a counter of 7 is accepted, since
  // named blocks may have gone in the meantime.
  if (loading && (m_BlockCounters.adwCount[1] != 0 ||
                  m_BlockCounters.adwCount[kAIAlliedBlockCounter] < static_cast<DWORD>(m_AlliedBlocks.count) ||
                  m_BlockCounters.adwCount[kAIEnemyBlockCounter] < static_cast<DWORD>(m_EnemyBlocks.count)))
    throw CXxxException(XXX_E_BADFORMAT);
  WriteCheckWord(stream);
}

CAIP_Military* AIGetMilitary(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Military>(player->GetMilitary()) : nullptr;
}

CAIP_Military* AIEnsureMilitary(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Military* manager = AIGetMilitary(player)) return manager;
  // The player has a military of another type here. It is left in place and null is returned,
  // rather than a second one being put over it.
  if (player->m_pMilitary != nullptr) return nullptr;
  auto* manager = AINew<CAIP_Military>(player, player);
  // Set after construction has finished, so an exception from the constructor leaves the player
  // without a military and not with a half-built one.
  player->m_pMilitary = manager;
  return manager;
}
