/*
 * Answers whether and where a computer player can make a type, reading the live state anew on each
 * call; the only state kept here is the function pointer that runs requirement chains. Questions
 * about producers and builders walk the production and workers parts through one filter that
 * passes over invalid elements, and questions about work under way walk the player's think nodes.
 * Affordability starts from the stock and takes off what plans and the resource manager hold.
 * Production questions may exchange the type first, so requirements, cost and producers can be
 * judged on a different type from the one asked about.
 */
#include "ai/production/AIProduceCheck.h"

#include <algorithm>

#include "ai/AIOrder.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIProducer.h"
#include "ai/entities/AIBuilder.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIThink.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/WorldIds.h"

namespace {

BYTE GameRequirementRun(_TgActElement* chain) { return RunActionChainKind2(nullptr, nullptr, 2, chain); }
// Shared by the checks of all players and never null, so RunRequirement calls it without a test.
PFN_AIREQUIREMENTRUN g_pfnRequirementRun = &GameRequirementRun;

// The player's own type that the third race's table names by the id.
const SEntityType* RaceTableTypeOf(const CAIPlayer* player, DWORD uniqueId) {
  // Both ends of the range are included, and the first entry with the id decides.
  for (int entry = CAIP_RaceTable::kFirstEntry; entry <= CAIP_RaceTable::kLastEntry; ++entry)
    if (CAIP_RaceTable::GetEntryId(kAIRaceDaravezaz, entry) == uniqueId)
      return AIRaceType(player, kAIRaceDaravezaz, entry);
  return nullptr;
}

// A type without a chain has no requirements and passes, so the run function is never handed null.
bool RunRequirement(_TgActElement* chain) { return chain == nullptr || g_pfnRequirementRun(chain) != 0; }

// Null means that there is no build cost record, which differs from a cost of zero: the
// affordability checks refuse a null cost but accept a zero one. The pointer leads into the type's
// own shell, so nobody frees it.
const float* BuildCost(const SEntityType* type) {
  return type != nullptr && type->OnBuildShell != nullptr ? type->OnBuildShell->resources.af : nullptr;
}
const float* ProduceCost(const SEntityType* type) {
  return type != nullptr && type->OnProduceShell != nullptr ? type->OnProduceShell->resources.af : nullptr;
}

// The elements of a register of the player that are valid (own, alive,
// their record current), as T (the register holds elements of that class
// only); visit answers whether to go on.
template <typename T, typename Visit>
void ForEachValidElement(const CAIP* part, Visit&& visit) {
  // A missing part counts as an empty register: visit is never called, and the callers' false, 0
  // or null stands.
  if (part == nullptr) return;
  const BYTE slot = part->GetPlayerSlot();
  for (const _VElement* node = part->GetElements().head; node != nullptr; node = node->next) {
    auto* element = static_cast<T*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = element->GetEntity();
    // The tests build on each other: the entity and the record are read only once they are known
    // not to be null. An element that fails is skipped, not removed, so a walk leaves the register
    // unchanged.
    if (entity == nullptr || entity->Owner != slot || entity->DeadTime != 0 || element->GetRecord() == nullptr ||
        !element->GetRecord()->IsCurrent())
      continue;
    // False from visit ends the whole walk. The searches use that to stop at the first hit, while
    // the counts return true throughout.
    if (!visit(element)) return;
  }
}

template <typename Visit>
void ForEachProducer(const CAIPlayer* player, Visit&& visit) {
  ForEachValidElement<CAIE_Producer>(AIGetProduction(player), visit);
}

template <typename Visit>
void ForEachBuilder(const CAIPlayer* player, Visit&& visit) {
  ForEachValidElement<CAIE_Builder>(AIGetWorkers(player), visit);
}

// The think nodes of the player that build (plan kind 1) a goal type of
// the type's unique id (any goal type for null); visit answers whether to
// go on.
template <typename Visit>
void ForEachBuildInProgress(const CAIPlayer* player, const SEntityType* type, Visit&& visit) {
  const _VElementChain* nodes = player != nullptr ? player->GetThinkNodes() : nullptr;
  for (const _VElement* node = nodes != nullptr ? nodes->head : nullptr; node != nullptr; node = node->next) {
    const auto* think = AICachedCast<const CAIThink>(node);
    // Despite its name, m_wReserved is what holds the plan kind here.
    if (think == nullptr || think->m_wReserved != kAIPlanBuild) continue;
    const SEntityType* goal = think->GetGoalType();
    // A null type accepts any goal, but a node without a goal is passed over even then.
    if (goal == nullptr || (type != nullptr && !think->IsGoalType(type))) continue;
    if (!visit(think, goal)) return;
  }
}

// The type's equivalents from its information record; none without one.
const SAITypeInfo* TypeInfoOf(const CAIPlayer* player, const SEntityType* type) {
  // Null covers a missing part, a null type and a missing record alike; callers then fall back on
  // the type itself.
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  return info != nullptr && type != nullptr ? info->GetTypeRecord(type, false) : nullptr;
}

}  // namespace

// The change holds for every player until the next call; passing null puts the game's own run
// back.
void AISetRequirementRun(PFN_AIREQUIREMENTRUN run) { g_pfnRequirementRun = run != nullptr ? run : &GameRequirementRun; }

// Only the type with id 75880018 is exchanged: for id 15684192 when requirement is set, otherwise
// for id 74. Any other type, null included, comes back as it is. When the player has no such type
// the original is kept, so a type that is not null never becomes null here.
const SEntityType* AISubstituteCheckType(const CAIPlayer* player, const SEntityType* type, bool requirement) {
  if (type == nullptr || type->etiIndex.dwUniqueId != kAIFlyingStageId) return type;
  const SEntityType* other = RaceTableTypeOf(player, requirement ? kAIFlyingRequirementId : kAIFlyingBaseId);
  return other != nullptr ? other : type;
}

// The sign is dropped and each side clamped on its own, which keeps the index inside the table. An
// offset of (-3, 5) reads row 5, column 3. Offsets beyond the table on both sides all read the
// last entry and therefore tie.
float AIClampedTableDistance(LONG dx, LONG dy) {
  const LONG most = kDistanceTableSide - 1;
  const LONG ax = std::min<LONG>(dx < 0 ? -dx : dx, most);
  const LONG ay = std::min<LONG>(dy < 0 ? -dy : dy, most);
  return g_DistanceTable[ay * kDistanceTableSide + ax];
}

// A null type or one without a build shell passes as having no requirements, whereas
// CanAffordBuild refuses both. Passing here does not prove that the type can be built at all.
bool CAIP_ProduceCheck::MeetsBuildRequirements(const SEntityType* type) const {
  if (type == nullptr || type->OnBuildShell == nullptr) return true;
  return RunRequirement(type->OnBuildShell->pTgAC_Condition.pChain);
}

// The flying stage is exchanged with the requirement flag set, while the cost and producer checks
// exchange it without, so one question about it may consult two different types.
bool CAIP_ProduceCheck::MeetsProduceRequirements(const SEntityType* type) const {
  type = AISubstituteCheckType(m_pAIPlayer, type, true);
  if (type == nullptr || type->OnProduceShell == nullptr) return true;
  return RunRequirement(type->OnProduceShell->pTg_Condition.pChain);
}

// Asks by player slot, not by player object. Requirements, cost and producers play no part in the
// answer, and a null type is refused.
bool CAIP_ProduceCheck::IsTypeAllowedForPlayer(const SEntityType* type) const {
  return type != nullptr && AIGetEconomyFacts().pfnHasHeadroom(GetPlayerSlot(), type);
}

// With 500 in stock, two plans holding 150 and 200, and 100 requested from the resource manager,
// 50 is free. Holds larger than the stock give a negative result, which is returned as it is. Each
// call walks all think nodes.
float CAIP_ProduceCheck::FreeStock(int kind) const {
  if (kind < 0 || kind >= kAIResourceKinds) return 0.0f;
  float free = AIGetEconomyFacts().pfnStock(GetPlayerSlot(), kind);
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  for (const _VElement* node = nodes != nullptr ? nodes->head : nullptr; node != nullptr; node = node->next) {
    const auto* plan = AICachedCast<const CAIPlan>(node);
    // Zeroed afresh for each node, so no amount left by one plan can be taken off again for the
    // next.
    float held[4] = {0, 0, 0, 0};
    if (plan != nullptr && plan->GetReservedCost(held)) free -= held[kind];
  }
  if (const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer)) free -= manager->GetRequestedAmount(kind);
  return free;
}

// Each kind walks the think nodes again. The clamp hides how far a kind is overdrawn; callers that
// need the shortfall ask FreeStock.
void CAIP_ProduceCheck::FreeStock4(float out[4]) const {
  for (int kind = 0; kind < kAIResourceKinds; ++kind) out[kind] = std::max(FreeStock(kind), 0.0f);
}

bool CAIP_ProduceCheck::CanAffordCost(const float cost[4], bool ignoreHeld) const {
  if (cost == nullptr) return false;
  float free[4];
  if (ignoreHeld) {
    for (int kind = 0; kind < kAIResourceKinds; ++kind) free[kind] = AIGetEconomyFacts().pfnStock(GetPlayerSlot(), kind);
  } else {
    FreeStock4(free);
  }
  // An exact match is enough, and a kind that costs nothing cannot block. With 100 free of the
  // first kind and 0 of the others, a cost of 100, 0, 0, 0 passes and 100, 1, 0, 0 fails.
  for (int kind = 0; kind < kAIResourceKinds; ++kind)
    if (cost[kind] > 0.0f && cost[kind] > free[kind]) return false;
  return true;
}

bool CAIP_ProduceCheck::CanAffordBuild(const SEntityType* type, bool ignoreHeld) const {
  return CanAffordCost(BuildCost(type), ignoreHeld);
}

bool CAIP_ProduceCheck::CanAffordProduce(const SEntityType* type, bool ignoreHeld) const {
  return CanAffordCost(ProduceCost(AISubstituteCheckType(m_pAIPlayer, type, false)), ignoreHeld);
}

bool CAIP_ProduceCheck::HasEnoughForBuild(const SEntityType* type, int kind) const {
  const float* cost = BuildCost(type);
  if (cost == nullptr || kind < 0 || kind >= kAIResourceKinds) return false;
  // The zero cost is tested first because free stock can be negative: at -50 free, a kind the type
  // does not need would otherwise be refused.
  return cost[kind] == 0.0f || FreeStock(kind) >= cost[kind];
}

bool CAIP_ProduceCheck::HasEnoughForProduce(const SEntityType* type, int kind) const {
  const float* cost = ProduceCost(AISubstituteCheckType(m_pAIPlayer, type, false));
  if (cost == nullptr || kind < 0 || kind >= kAIResourceKinds) return false;
  return cost[kind] == 0.0f || FreeStock(kind) >= cost[kind];
}

bool CAIP_ProduceCheck::HasProducer(const SEntityType* type) const {
  // The requirements must be asked before the type is exchanged. MeetsProduceRequirements makes
  // its own exchange and would not recognise the flying stage once it has become the base type.
  if (type == nullptr || !MeetsProduceRequirements(type)) return false;
  type = AISubstituteCheckType(m_pAIPlayer, type, false);
  bool found = false;
  ForEachProducer(m_pAIPlayer, [&](CAIE_Producer* producer) {
    // Each visit overwrites the answer, but the walk stops at the first true, so what remains is
    // true exactly when some producer passed.
    found = producer->CanProduce(type, true, true, true, nullptr);
    return !found;
  });
  return found;
}

bool CAIP_ProduceCheck::HasFreeProducer(const SEntityType* type, DWORD goal, bool b, bool c) const {
  if (type == nullptr || !MeetsProduceRequirements(type)) return false;
  type = AISubstituteCheckType(m_pAIPlayer, type, false);
  bool found = false;
  ForEachProducer(m_pAIPlayer, [&](CAIE_Producer* producer) {
    // With a goal, the producer's dedicated type must equal it. With 0 the dedication is not
    // looked at, so a producer dedicated to something else can still be the answer.
    if (goal != 0 && producer->GetDedicatedType() != goal) return true;
    if (!producer->HasRoom(nullptr)) return true;
    found = producer->CanProduce(type, b, c, false, nullptr);
    return !found;
  });
  return found;
}

DWORD CAIP_ProduceCheck::CountIdleProducersOfType(const SEntityType* type) const {
  if (type == nullptr) return 0;
  DWORD count = 0;
  ForEachProducer(m_pAIPlayer, [&](CAIE_Producer* producer) {
    const SEntity* entity = producer->GetEntity();
    // The type here is the producer's own, not what it makes. Comparing unique ids rather than
    // pointers also matches a different record of the same type.
    if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId &&
        producer->HasRoom(nullptr))
      ++count;
    return true;
  });
  return count;
}

DWORD CAIP_ProduceCheck::CountIdleProducersOfEquivalents(const SEntityType* type) const {
  const SAITypeInfo* info = TypeInfoOf(m_pAIPlayer, type);
  if (info == nullptr) return CountIdleProducersOfType(type);
  DWORD count = 0;
  // Bounded by the record's count and by the array's size, so a larger count cannot read past the
  // end. Equivalents with 2 and 1 idle producers give 3.
  for (DWORD i = 0; i < info->dwEquivalents && i < SAITypeInfo::kMaxEquivalents; ++i)
    count += CountIdleProducersOfType(info->apEquivalents[i]);
  return count;
}

// If the equivalents A, B and C are owned 2, 3 and 4 times, a null from gives 9, from B gives 7,
// and a type outside the list gives 0.
DWORD CAIP_ProduceCheck::CountOwnOfEquivalents(const SEntityType* type, const SEntityType* from) const {
  if (m_pAIPlayer == nullptr || type == nullptr) return 0;
  const SAITypeInfo* info = TypeInfoOf(m_pAIPlayer, type);
  if (info == nullptr) return from == nullptr || from == type ? m_pAIPlayer->CountOwned(type) : 0;
  DWORD count = 0;
  bool counting = from == nullptr;
  for (DWORD i = 0; i < info->dwEquivalents && i < SAITypeInfo::kMaxEquivalents; ++i) {
    const SEntityType* equivalent = info->apEquivalents[i];
    // Compared by pointer, unlike the id comparisons elsewhere: from must be the very record that
    // the list holds.
    if (equivalent == from) counting = true;
    if (counting && equivalent != nullptr) count += m_pAIPlayer->CountOwned(equivalent);
  }
  return count;
}

bool CAIP_ProduceCheck::HasBuilder(const SEntityType* type) const {
  bool found = false;
  ForEachBuilder(m_pAIPlayer, [&](CAIE_Builder* builder) {
    found = builder->CanBuild(type);
    return !found;
  });
  return found;
}

bool CAIP_ProduceCheck::HasIdleBuilderFor(const SEntityType* type) const {
  bool found = false;
  ForEachBuilder(m_pAIPlayer, [&](CAIE_Builder* builder) {
    // Idleness is asked first, so a busy builder is never put to the start test.
    found = builder->IsIdle() && builder->CanStartBuild(type);
    return !found;
  });
  return found;
}

// Returns the node's goal rather than a plain yes, so a caller that passes null learns which type
// is being built.
const SEntityType* CAIP_ProduceCheck::IsBuildInProgress(const SEntityType* type) const {
  const SEntityType* found = nullptr;
  ForEachBuildInProgress(m_pAIPlayer, type, [&](const CAIThink*, const SEntityType* goal) {
    found = goal;
    return false;
  });
  return found;
}

DWORD CAIP_ProduceCheck::CountBuildsInProgress(const SEntityType* type) const {
  DWORD count = 0;
  ForEachBuildInProgress(m_pAIPlayer, type, [&](const CAIThink*, const SEntityType*) {
    ++count;
    return true;
  });
  return count;
}

DWORD CAIP_ProduceCheck::CountPendingBuilds(const SEntityType* type) const {
  DWORD count = 0;
  ForEachBuildInProgress(m_pAIPlayer, type, [&](const CAIThink* think, const SEntityType*) {
    const auto* plan = dynamic_cast<const CAIPlan_Build*>(think);
    // A build node that is not a CAIPlan_Build counts as pending. With three matching nodes, one
    // of which has its building, and two build orders not yet run, the result is 2 + 2 = 4.
    if (plan == nullptr || !plan->HasBuilding()) ++count;
    return true;
  });
  return count + CountPendingBuildOrders(m_pAIPlayer);
}

DWORD CAIP_ProduceCheck::CountPendingBuildOrders(const CAIPlayer* player) {
  if (player == nullptr) return 0;
  DWORD count = 0;
  const CAIOrderPool& events = player->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* order = events.GetAt(i);
    if (order->ucKind == eAIOrderBuild && !order->IsExecuted()) ++count;
  }
  return count;
}

// One pass keeps the best producer so far. The type's requirements are not asked here, unlike in
// HasProducer, so a caller that depends on them has to ask separately.
SEntity* CAIP_ProduceCheck::FindProducer(const SEntityType* type, const MapPos& pos, DWORD kindFilter, DWORD goal,
                                         bool preferShortQueue) const {
  type = AISubstituteCheckType(m_pAIPlayer, type, false);
  if (type == nullptr) return nullptr;
  const CellPos target = pos.GetCellFromMapEntity();
  CAIE_Producer* taken = nullptr;
  float bestDistance = 0.0f;
  float bestTime = 0.0f;
  ForEachProducer(m_pAIPlayer, [&](CAIE_Producer* producer) {
    const SEntity* entity = producer->GetEntity();
    const DWORD id = entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0;
    // This id is refused before the kind filter, so even a filter that names it finds nothing.
    if (id == kAISkippedProducerId) return true;
    if (kindFilter != 0 && id != kindFilter) return true;
    // The distance first: a producer that could not be taken at any time
    // until free is passed over before the dearer tests.
    const float d = AIClampedTableDistance(entity->spPos.x - target.x, entity->spPos.y - target.y);
    const bool nearer = taken == nullptr || d < bestDistance;
    const bool withinSlack = preferShortQueue && taken != nullptr && d < bestDistance + kAIShortQueueSlack;
    if (!nearer && !withinSlack) return true;
    if (goal != 0 && producer->GetDedicatedType() != goal) return true;
    // Counted once and handed to the room, entry and time questions below.
    const DWORD pending = producer->CountPendingOrders();
    // With preferShortQueue a producer without room stays in the running, because its waiting time
    // is weighed below; the entry limit still applies, letting 2 pass and stopping 3.
    if (!preferShortQueue && !producer->HasRoom(nullptr, pending)) return true;
    if (producer->GetEntries(pending) > kAIMostProducerEntries) return true;
    if (!producer->CanProduce(type, true, true, true, nullptr)) return true;
    const float t = producer->GetTimeUntilFree(pending);
    // A nearer producer takes over only if it is free no later, a farther one within the slack
    // only if it is free strictly sooner. Against one taken at distance 30 with time 8, a producer
    // at 20 with time 10 loses, while one at 60 with time 5 wins when preferShortQueue is set.
    if ((nearer && (taken == nullptr || bestTime >= t)) || (withinSlack && t < bestTime)) {
      taken = producer;
      bestDistance = d;
      bestTime = t;
    }
    return true;
  });
  return taken != nullptr ? taken->GetEntity() : nullptr;
}

// The cast makes an object of another class in the player's slot read as null, just like an empty
// slot.
CAIP_ProduceCheck* AIGetProduceCheck(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_ProduceCheck*>(player->m_pProduceCheck) : nullptr;
}

CAIP_ProduceCheck* AIEnsureProduceCheck(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_ProduceCheck* check = AIGetProduceCheck(player)) return check;
  // A slot filled by another class is left alone, so null is possible even for a valid player and
  // callers must test the result.
  if (player->m_pProduceCheck != nullptr) return nullptr;
  auto* check = AINew<CAIP_ProduceCheck>(player, player);
  player->m_pProduceCheck = check;
  return check;
}
