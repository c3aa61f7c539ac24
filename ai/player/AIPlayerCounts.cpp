// What the computer player counts and computes for its tactics: random
// numbers from its own stream, trigger times on its clock, its own and its
// enemies' entities of a type, and its race's supply.
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// The type's index in its table; 0 for none.
int AITypeIndex(const SEntityType* type) {
  // LocateEntityType also reports an owner, which is dropped here; only the index in the table is
  // wanted.
  DWORD index = 0;
  DWORD owner = 0;
  // Zero stands for a null type and for one that cannot be located, so callers treat index 0 as no
  // type and stop there.
  return type != nullptr && LocateEntityType(type, &index, &owner) ? static_cast<int>(index) : 0;
}

// A counter of a slot's count table for a type index; 0 outside it.
DWORD AITypeCounter(const SPlayerRecord& record, int typeIndex, int counter) {
  // The table is flat, with kTypeCounterCount counters in a row for each type, so type 3 starts at
  // 3 * kTypeCounterCount. The test on the next line comes before any access, so a zero or
  // negative type index never reaches the table.
  const std::size_t at = static_cast<std::size_t>(typeIndex) * kTypeCounterCount + static_cast<std::size_t>(counter);
  return typeIndex > 0 && at < record.awTypeCounters.size() ? record.awTypeCounters[at] : 0;
}

// The supply byte of a type for a race: positive provides, negative uses.
LONG AISupplyOf(const SEntityType* type, int race) {
  // HeadRoom is indexed by race, so a race other than 0, 1 or 2 must be stopped here, as must a
  // type without its shell.
  if (type == nullptr || type->SquareBaseShell == nullptr || race < 0 || race > 2) return 0;
  return type->SquareBaseShell->HeadRoom[race];
}

}  // namespace

// Without a random stream the answer is 0, so callers need no check of their own.
DWORD CAIPlayer::Random(DWORD n) { return m_pRandom != nullptr ? m_pRandom->GetRandom(n) : 0; }

// Scales the stream's next number by m_fRecScale and stretches it over the span from low to high.
// If the scaled number is 0.25, low 2 and high 6, the result is 2 + 0.25 * 4 = 3.
float CAIPlayer::RandomFloat(float low, float high) {
  if (m_pRandom == nullptr) return low;
  const float next = static_cast<float>(m_pRandom->Next());
  return low + m_pRandom->m_fRecScale * next * (high - low);
}

// Turns minutes and seconds into milliseconds and scales them by the player's time factor. 2
// minutes 30 seconds are 150000, which a factor of 0.5 makes 75000. The sum is formed as LONG
// before the conversion to float, so it has to fit in one.
LONG CAIPlayer::GetTimeValue(LONG minutes, LONG seconds) const {
  const float span = static_cast<float>(minutes * 60000 + seconds * 1000);
  return XxxFloatToIntDown(GetTimeFactor().fFactor * span);
}

// Goes through the integer form, so that both forms name the same moment.
float CAIPlayer::GetTimeValueFloat(LONG minutes, LONG seconds) const {
  return static_cast<float>(GetTimeValue(minutes, seconds));
}

// Counts the think nodes whose goal is this type, that is, what is requested but not yet in the
// player's counters.
WORD CAIPlayer::CountOwnedGoals(const SEntityType* type) const {
  if (type == nullptr || m_pThinkNodes == nullptr) return 0;
  WORD count = 0;
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next)
    if (const CAIThink* node = ThinkNodeOf(element); node != nullptr && node->IsGoalType(type)) ++count;
  return count;
}

// Living entities plus requested ones: 4 alive and 2 think nodes with this goal give 6. An index
// of 0 or less gives 0 on both sides.
WORD CAIPlayer::CountOwned(int typeIndex) const {
  const DWORD owned = m_pPlayerRecord != nullptr ? AITypeCounter(*m_pPlayerRecord, typeIndex, kTypeCounterAlive) : 0;
  const SEntityType* type = typeIndex > 0 ? GetPlayerEntityType(typeIndex, m_ucSlot) : nullptr;
  return static_cast<WORD>(owned + CountOwnedGoals(type));
}

WORD CAIPlayer::CountOwned(const SEntityType* type) const {
  if (AITypeIndex(type) == 0) return 0;
  return CountOwnedWithGoals(type, CountOwnedGoals(type));
}

// For callers that already have the goal count, for example from CountGoalsAmong over one node
// list, and so need not walk the chain again for each type. A type without an index gives 0
// whatever goals says.
WORD CAIPlayer::CountOwnedWithGoals(const SEntityType* type, WORD goals) const {
  const int index = AITypeIndex(type);
  if (index == 0) return 0;
  const DWORD owned = m_pPlayerRecord != nullptr ? AITypeCounter(*m_pPlayerRecord, index, kTypeCounterAlive) : 0;
  return static_cast<WORD>(owned + goals);
}

// The cast is not checked at run time, so it is only for elements of the think-node chain.
CAIThink* CAIPlayer::ThinkNodeOf(_VElement* element) { return static_cast<CAIThink*>(element); }

// Copies the chain's pointers in chain order. The nodes are not owned by the list, so it must not
// be kept beyond their lifetime.
std::vector<const CAIThink*> CAIPlayer::GetThinkNodeList() const {
  std::vector<const CAIThink*> nodes;
  if (m_pThinkNodes == nullptr) return nodes;
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next)
    if (const CAIThink* node = ThinkNodeOf(element)) nodes.push_back(node);
  return nodes;
}

// Follows the same rule as CountOwnedGoals. The nodes are used without a null test, which holds
// for lists from GetThinkNodeList.
WORD CAIPlayer::CountGoalsAmong(const std::vector<const CAIThink*>& nodes, const SEntityType* type) {
  if (type == nullptr) return 0;
  WORD count = 0;
  for (const CAIThink* node : nodes)
    if (node->IsGoalType(type)) ++count;
  return count;
}

LONG CAIPlayer::GetCapacity(bool withRequests) const {
  LONG capacity = m_pPlayerRecord != nullptr && m_ucRace < kHeadroomKindCount
                      ? m_pPlayerRecord->aiHeadroomProvided[m_ucRace]
                      : 0;
  if (!withRequests || m_pThinkNodes == nullptr) return capacity;
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next) {
    const CAIThink* node = ThinkNodeOf(element);
    const LONG supply = node != nullptr ? AISupplyOf(node->GetGoalType(), m_ucRace) : 0;
    // Only goals that provide supply count here; those that use it belong to GetUsedCapacity. With
    // 30 provided and goals of +10 and -2, the capacity is 40.
    if (supply > 0) capacity += supply;
  }
  return capacity;
}

LONG CAIPlayer::GetUsedCapacity() const {
  LONG used = m_pPlayerRecord != nullptr && m_ucRace < kHeadroomKindCount ? m_pPlayerRecord->aiHeadroomUsed[m_ucRace]
                                                                         : 0;
  if (m_pThinkNodes == nullptr) return used;
  for (_VElement* element = m_pThinkNodes->head; element != nullptr; element = element->next) {
    const CAIThink* node = ThinkNodeOf(element);
    const LONG supply = node != nullptr ? AISupplyOf(node->GetGoalType(), m_ucRace) : 0;
    // Supply is negative for a user, so subtracting it raises the sum: 20 used and a goal of -2
    // give 22.
    if (supply < 0) used -= supply;
  }
  return used;
}

// Requested users of supply are always charged, but requested providers count only with
// withRequests. With 30 provided, 20 used and goals of +10 and -2, the result is 8 without
// requests and 18 with them. A deficit is reported as 0.
LONG CAIPlayer::GetFreeCapacity(bool withRequests) const {
  const LONG free = GetCapacity(withRequests) - GetUsedCapacity();
  return free > 0 ? free : 0;
}

DWORD CAIPlayer::CountHostileOfType(const SEntityType* type, bool ownedOnly) const {
  const int index = AITypeIndex(type);
  if (index == 0) return 0;
  DWORD count = 0;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    if (GetPlayerRelation(slot, m_ucSlot) != kRelationEnemy) continue;
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    count += AITypeCounter(record, index, kTypeCounterAlive);
    // With 5 alive and 3 in production, an enemy adds 5 when ownedOnly is set and 8 otherwise.
    if (!ownedOnly) count += AITypeCounter(record, index, kTypeCounterInProduction);
  }
  return count;
}

// The entity serves only as a sample of its type. The entities themselves are walked instead of
// the counter table, because dying and unfinished ones must be left out one by one; the sample is
// counted too if it passes the tests.
DWORD CAIPlayer::CountCompletedOfType(const SEntity* entity) const {
  if (entity == nullptr || entity->pType == nullptr) return 0;
  const WORD typeIndex = entity->wTypeIndex;
  DWORD count = 0;
  SEntitySlotIterator all(nullptr);
  while (SEntity* e = all.Next()) {
    if (e->Owner != m_ucSlot || e->pType == nullptr || e->wTypeIndex != typeIndex) continue;
    if (e->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDying(e))) continue;
    // Without the build attribute no entity can be called unfinished, so each one that got this
    // far counts.
    if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsComplete(e)) continue;
    ++count;
  }
  return count;
}
