/*
 * Keeps a player's view of the depots where gathered resources are delivered and answers questions
 * about them. Update refreshes the figures of each depot and then sums the player's own into
 * m_Summary; the order matters, since the summary is built from the refreshed figures. The
 * searches walk the same element chain directly and do not use the summary. They filter by owner,
 * and some take the player as an argument, so the chain may hold depots of other players too.
 */
#include "ai/production/AIDropOffRegister.h"

#include "ai/economy/AIPlan.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/shapes/GridShape.h"

namespace {

// The depot element of a chain link; null for any other element.
CAIE_Depot* DepotOf(const _VElement* node) {
  return AICachedCast<CAIE_Depot>(static_cast<const CAIElementLink*>(node)->m_pElement);
}

BYTE OwnerOf(const CAIE* element) {
  // The value 0xFF stands for an element without an entity, so comparing it with an ordinary
  // player slot fails and callers skip it before they use the entity.
  const SEntity* entity = element->GetEntity();
  return entity != nullptr ? entity->Owner : 0xFF;
}

// The first entity of the search that marks a place the type fits.
struct SSourcePlaceSearch {
  const SEntityType* pType = nullptr;
  BYTE ucSlot = 0;
  bool bFound = false;
  MapPos pos;
};

void VisitSourcePlace(SEntity* entity, void* context) {
  auto* search = static_cast<SSourcePlaceSearch*>(context);
  // The visitor returns nothing and so cannot end the walk; once a place is found, later entities
  // are passed over here and the first match stands. The type id is compared before the placement
  // test is asked.
  if (search->bFound || entity == nullptr || entity->pType == nullptr) return;
  if (entity->pType->etiIndex.dwUniqueId != kAISourcePlaceTypeId) return;
  const MapPos pos = GetWorldAccess()->GetMapPos(entity);
  if (!AIGetEconomyFacts().pfnCanPlace(search->pType, pos, search->ucSlot)) return;
  search->bFound = true;
  search->pos = pos;
}

}  // namespace

WORD AIDepotGatherers(const SAIDepotStats& stats) {
  WORD total = 0;
  // Both place counts of each resource kind are added: kinds with 3 + 1 and 2 + 0 give 6.
  for (const SAIDepotKindStats& kind : stats.aKinds)
    total = static_cast<WORD>(total + kind.wPlaces0 + kind.wPlaces1);
  return total;
}

void CAIP_DropOffRegister::Update() {
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next)
    if (CAIE_Depot* depot = DepotOf(node)) depot->RefreshStats();
  RebuildSummary();
}

void CAIP_DropOffRegister::RebuildSummary() {
  // Starting from an empty summary keeps sums and best entries of the last round from leaking in,
  // for instance those of a depot that is gone.
  m_Summary = SAIDropOffSummary();
  const BYTE own = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    CAIE_Depot* depot = DepotOf(node);
    if (depot == nullptr || OwnerOf(depot) != own) continue;
    SAIDepotStats stats = depot->GetStats();
    for (int kind = 0; kind < kAIResourceKinds; ++kind) {
      SAIDepotKindStats& cell = stats.aKinds[kind];
      SAIDropOffSummaryRow& row = m_Summary.aRows[kind];
      for (int slot = 0; slot < kAIGatherGroups; ++slot) {
        SAIDropOffSlotSum& sum = row.aSlots[slot];
        sum.wSources = static_cast<WORD>(sum.wSources + cell.Count(slot));
        sum.wGatherers = static_cast<WORD>(sum.wGatherers + cell.Places(slot));
        // The means are added, not averaged: two depots with 0.5 and 0.25 give 0.75.
        sum.fOccupation += cell.Mean(slot);
        SAIDropOffBest& best = row.aBest[slot];
        // The comparison is strict, so on a tie the depot earlier in the chain stays the best, and
        // a value no higher than the starting one leaves the entry unset.
        if (cell.BestValue(slot) > best.fValue) {
          best.pSource = cell.Best(slot).Resolve();
          best.pDropOff = depot->GetEntity();
          best.fValue = cell.BestValue(slot);
        }
      }
    }
  }
}

WORD CAIP_DropOffRegister::CountDropOffs() const {
  const BYTE own = GetPlayerSlot();
  WORD count = 0;
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next)
    if (const CAIE_Depot* depot = DepotOf(node); depot != nullptr && OwnerOf(depot) == own) ++count;
  // Drop-offs that are only planned count as well, so a caller does not see too few while one is
  // on order. Two standing depots and one build plan for a drop-off type give 3.
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  for (const _VElement* node = nodes != nullptr ? nodes->head : nullptr; node != nullptr; node = node->next) {
    const auto* think = AICachedCast<const CAIThink>(node);
    if (think == nullptr || think->m_wReserved != kAIPlanBuild) continue;
    const SEntityType* type = think->GetGoalType();
    if (type != nullptr && (type->dwFlags & kAIDropOffTypeFlag) != 0) ++count;
  }
  return count;
}

SEntity* CAIP_DropOffRegister::FindBusiestDropOff(BYTE player) const {
  SEntity* busiest = nullptr;
  WORD most = 0;
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Depot* depot = DepotOf(node);
    if (depot == nullptr || OwnerOf(depot) != player) continue;
    const WORD gatherers = AIDepotGatherers(depot->GetStats());
    // A depot with no gatherers can still be returned when no other has more. On a tie the later
    // one wins: with 3, 5 and 5 gatherers the third depot is the result.
    if (busiest == nullptr || gatherers >= most) {
      busiest = depot->GetEntity();
      most = gatherers;
    }
  }
  return busiest;
}

SAIEntity* CAIP_DropOffRegister::FindNearestDropOff(const MapPos& pos, BYTE player) const {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  const LONG land = facts.pfnLandAt(pos);
  const CellPos target = pos.GetCellFromMapEntity();
  SAIEntity* nearest = nullptr;
  float best = 99999.0f;
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    CAIE_Depot* depot = DepotOf(node);
    if (depot == nullptr || OwnerOf(depot) != player) continue;
    const SEntity* entity = depot->GetEntity();
    // Depots on another land than the position are left out however near they are, so the result
    // is null when the player has none on the same land.
    if (facts.pfnLandAt(GetWorldAccess()->GetMapPos(entity)) != land) continue;
    // The distance is measured to the footprint of the depot, not to its centre, so a large
    // building counts from its edge. Halving applies to each candidate alike and does not change
    // which one is nearest.
    const float d = AICellDistanceToFootprint(depot->GetRecord(), entity->spPos, target, FindGridShape(0)) * 0.5f;
    if (d < best) {
      best = d;
      nearest = depot->GetRecord();
    }
  }
  return nearest;
}

bool CAIP_DropOffRegister::FindSourcePlace(const SEntityType* type, MapPos* out) const {
  const BYTE own = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Depot* depot = DepotOf(node);
    if (depot == nullptr || OwnerOf(depot) != own) continue;
    // The search state is made anew for each depot. The first own depot in chain order with a
    // fitting place near it decides, even if a later one has a better place; out is written only
    // on success.
    SSourcePlaceSearch search;
    search.pType = type;
    search.ucSlot = own;
    AIGetEconomyFacts().pfnForEachNear(depot->GetEntity(), kAISourcePlaceRadius, &VisitSourcePlace, &search);
    if (!search.bFound) continue;
    if (out != nullptr) *out = search.pos;
    return true;
  }
  return false;
}
