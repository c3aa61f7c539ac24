/*
 * Answers the computer player's questions about the world by asking an attribute controller, a
 * player record or a placement test, with a fixed fallback where a needed controller, entity or
 * slot is missing. The functions form one constant table of pointers, and g_pAIEconomyFacts names
 * the table in use, so AISetEconomyFacts exchanges all answers at once. Most questions are plain
 * lookups. A walk around an entity takes a longer path: its world, cell and radius become a key
 * for AIWalkNear, which calls back into AIGameWalkNear when no kept list can answer.
 */
#include "ai/economy/AIEconomyFacts.h"

#include "ai/economy/AINearWalks.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/shapes/GridShape.h"

// Holds the same mapping as AIGroupOfKind, so a change to one must be made in the other. A group
// outside 0 and 1 matches nothing: kind 2 has group -1, and asking for kind 2 in group -1 still
// gives false.
bool AIKindInGroup(LONG kind, int group) {
  if (group == 0) return kind == 1;
  if (group == 1) return kind == 0 || kind == 3;
  return false;
}

int AIGroupOfKind(LONG kind) {
  if (kind == 1) return 0;
  if (kind == 0 || kind == 3) return 1;
  return -1;
}

namespace {

const ResourcePart* AIResourcePartOf(const SEntity* entity) {
  return g_pCAOnGather != nullptr && entity != nullptr ? g_pCAOnGather->GetResourcePart(entity) : nullptr;
}
// A part that is not null also proves that g_pCAHarvest is set. AIGameHarvestingKind and
// AIGameHarvestPhase rely on this when they use the controller without testing it again.
const CHarvestPart* AIHarvestPartOf(const SEntity* entity) {
  return g_pCAHarvest != nullptr && entity != nullptr ? g_pCAHarvest->GetHarvestPart(entity) : nullptr;
}

// The fallback is -1 because 0 is a real kind, one that belongs to group 1.
LONG AIGameResourceKind(const SEntity* entity) {
  return g_pCAOnGather != nullptr && entity != nullptr ? g_pCAOnGather->GetResourceKind(entity) : -1;
}
float AIGameResourceAmount(const SEntity* entity) {
  return g_pCAOnGather != nullptr && entity != nullptr ? g_pCAOnGather->GetAmount(entity) : 0.0f;
}
bool AIGameHasGatherData(const SEntity* entity) { return AIResourcePartOf(entity) != nullptr; }
LONG AIGameGatherPlaces(const SEntity* entity) {
  return g_pCAOnGather != nullptr && entity != nullptr ? g_pCAOnGather->GetWorkerPlaces(entity) : 0;
}
// Here the most gatherers are simply the gathering places as a float, so both questions give the
// same number.
float AIGameMaxGatherers(const SEntity* entity) { return static_cast<float>(AIGameGatherPlaces(entity)); }
float AIGameBaseHarvestValue(const SEntity* entity) {
  const ResourcePart* part = AIResourcePartOf(entity);
  return part != nullptr ? part->m_fNumOnHarvesting : 0.0f;
}
bool AIGameGatherBusy(const SEntity* entity) {
  const ResourcePart* part = AIResourcePartOf(entity);
  return part != nullptr && part->m_bReadyForHarvest != 0;
}
bool AIGameIsGarrisonHost(const SEntity* entity) { return entity != nullptr && entity->GetOnShelter() != nullptr; }
bool AIGameHasHarvestData(const SEntity* entity) { return AIHarvestPartOf(entity) != nullptr; }
bool AIGameCanHarvestKind(const SEntity* entity, LONG kind) {
  return g_pCAHarvest != nullptr && entity != nullptr && g_pCAHarvest->CanHarvestKind(entity, kind);
}
LONG AIGameHarvestingKind(const SEntity* entity) {
  const CHarvestPart* part = AIHarvestPartOf(entity);
  // An idle worker still has its harvest part, so the part alone does not show that it is working.
  // Both cases give -1.
  if (part == nullptr || g_pCAHarvest->IsIdle(entity)) return -1;
  return g_pCAHarvest->GetTargetResourceKind(entity);
}
int AIGameHarvestPhase(const SEntity* entity) {
  const CHarvestPart* part = AIHarvestPartOf(entity);
  if (part == nullptr || g_pCAHarvest->IsIdle(entity)) return -1;
  // Compares by the order of the action states: eHarvestUnGarrisonFromResource and every state
  // numbered after it count as phase 1, all earlier ones as phase 0. Inserting or reordering
  // states moves workers between the two phases, which RecomputeHarvestStats uses as an array
  // index.
  return part->m_ucActionState >= eHarvestUnGarrisonFromResource ? 1 : 0;
}
float AIGameCarryCapacity(const SEntity* entity, LONG kind) {
  return g_pCAHarvest != nullptr && entity != nullptr ? g_pCAHarvest->GetCarryableAmount(entity, kind) : 0.0f;
}
// The fallback of 0 fits AIHarvestRate, which turns a work time of 0 into a rate of 0 instead of
// dividing by it.
float AIGameHarvestWorkTime(const SEntity* entity, LONG kind) {
  return g_pCAHarvest != nullptr && entity != nullptr ? g_pCAHarvest->GetWorkTime(entity, kind) : 0.0f;
}
float AIGameHarvestAmount(const SEntity* entity) {
  const CHarvestPart* part = AIHarvestPartOf(entity);
  return part != nullptr ? part->m_fHarvestRate : 0.0f;
}
SEntity* AIGameHarvestHome(const SEntity* entity) {
  return g_pCAHarvest != nullptr && entity != nullptr ? g_pCAHarvest->GetHomeEntity(entity) : nullptr;
}
bool AIGameIsInsideBuilding(const SEntity* entity) { return entity != nullptr && IsGarrisonedEntity(entity); }
void AIGameHarvestFactors(BYTE slot, LONG kind, float* first, float* second) {
  // Tested before the slot indexes the records. A slot out of range gets 1.0 for both factors, and
  // both outputs are written in either case, so neither pointer may be null.
  const bool known = slot < kPlayerSlotCount;
  *first = known ? g_aPlayerRecords[slot].afFactors[0] : 1.0f;
  *second = known ? g_aPlayerRecords[slot].afFactors[1] : 1.0f;
}
float AIGameFootprintDistance(const SEntity* a, const SEntity* b) {
  return g_pCAHarvest != nullptr ? g_pCAHarvest->GetFootprintDistance(a, b) : 0.0f;
}
LONG AIGameLandId(const SEntity* entity) { return entity != nullptr ? g_EntityInfo.GetLandId(entity) : 0; }
LONG AIGameLandAt(const MapPos& pos) { return 0; }
bool AIGameWalkNear(const SAINearWalkKey& key, void (*visit)(SEntity*, void*), void* context) {
  CAreaQuery* query = CAreaQuery::Begin(const_cast<CWorldAttribute*>(key.pWorld), key.lX, key.lY, FindGridShape(0),
                                        key.lRadius, nullptr, true, 1, "AIDepot", __LINE__);
  // False tells AIWalkNear that nothing was walked, so the empty list is not kept as an answer and
  // the next asker walks again.
  if (query == nullptr) return false;
  while (SEntity* other = query->Next()) visit(other, context);
  // The visits above run while the query is still open, so a visit that asks for a walk of its own
  // can begin a second query inside this one.
  query->End();
  return true;
}
// Every computer player asks the same walks around the same depots in one
// AI step: the later ones are answered from the first one's list.
void AIGameForEachNear(const SEntity* centre, LONG radius, void (*visit)(SEntity*, void*), void* context) {
  const COnWorldAttribute* onWorld = centre != nullptr ? GetOnWorld(centre) : nullptr;
  CWorldAttribute* world = centre != nullptr ? GetEntityWorld(centre) : nullptr;
  // Returns without a single visit, which the caller cannot tell from a walk that found nobody.
  if (onWorld == nullptr || world == nullptr) return;
  // The key uses the registered cell, so players asking about the same unmoved depot build equal
  // keys. The radius is part of it: radius 10 and radius 12 around one depot are two separate
  // walks.
  const SAINearWalkKey key{world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, radius};
  AIWalkNear(key, &AIGameWalkNear, visit, context);
}

float AIGameConstructionProgress(const SEntity* entity) {
  // -1 keeps an entity without construction data apart from a site whose progress is still 0.
  if (entity == nullptr || g_pCAOnBuild == nullptr || g_pCAOnBuild->GetOnBuildPart(entity) == nullptr) return -1.0f;
  return g_pCAOnBuild->GetProgress(entity);
}
bool AIGameIsBuilt(const SEntity* entity) {
  if (entity == nullptr) return false;
  // Without construction data there is nothing left to build, so the entity counts as built,
  // although AIGameConstructionProgress answers -1 for it. Ask this function rather than comparing
  // the progress with 100.
  if (g_pCAOnBuild == nullptr || g_pCAOnBuild->GetOnBuildPart(entity) == nullptr) return true;
  return g_pCAOnBuild->IsBuilt(entity);
}
// A site that lies on no map's grid (a map id that names no map, cells out
// of its grid) can never be placed: the game server's placement test would
// pass it, and a build order to it ends without a site.
bool AIGameCanPlace(const SEntityType* type, const MapPos& pos, BYTE slot) {
  return type != nullptr && pos.IsOnGrid() && CanPlaceEntityType(type, pos, slot, true);
}
bool AIGameCanAfford(BYTE slot, const SEntityType* type, bool production) {
  // The slot is checked before it indexes the records below; an unknown slot or a null type can
  // afford nothing.
  if (type == nullptr || slot >= kPlayerSlotCount) return false;
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  return production ? CPlayerResources::CanAffordProduction(record, type, nullptr)
                    : CPlayerResources::CanAffordEntityType(record, type, nullptr);
}
bool AIGameHasHeadroom(BYTE slot, const SEntityType* type) {
  return type != nullptr && slot < kPlayerSlotCount && CPlayerResources::HasHeadroom(g_aPlayerRecords[slot], type);
}
float AIGameStock(BYTE slot, int kind) {
  // The bound is the size of the record's own stock array count, kPlayerResourceCount, not
  // kAIResourceKinds. A kind outside it reads as an empty stock.
  if (slot >= kPlayerSlotCount || kind < 0 || kind >= kPlayerResourceCount) return 0.0f;
  return g_aPlayerRecords[slot].afResources[kind];
}

// The gate for the producer questions below: once it is true, both the controller and the producer
// are known not to be null, so they use them directly.
bool AIGameHasProduceData(const SEntity* producer) {
  return g_pCAProduce != nullptr && producer != nullptr && g_pCAProduce->HasProduceData(producer);
}
// 0 also answers for an entity that produces nothing; AIGameHasProduceData tells the two apart.
LONG AIGameFreeProducePlaces(const SEntity* producer) {
  return AIGameHasProduceData(producer) ? static_cast<LONG>(g_pCAProduce->GetFreeWaiting(producer)) : 0;
}
LONG AIGameQueuedProductions(const SEntity* producer) {
  return AIGameHasProduceData(producer) ? static_cast<LONG>(g_pCAProduce->GetQueueLength(producer)) : 0;
}
float AIGameQueueRemaining(const SEntity* producer) {
  return AIGameHasProduceData(producer) ? g_pCAProduce->GetAverageRemaining(producer) : 0.0f;
}
bool AIGameCanProduceType(SEntity* producer, const SEntityType* type, bool allowBusy, bool ignoreCost,
                          bool ignoreHeadroom) {
  if (!AIGameHasProduceData(producer) || type == nullptr) return false;
  // Each switch adds a bit that leaves out one test, so 0 means the full test. With allowBusy and
  // ignoreCost set, the slot and the price are skipped but the headroom must still be there.
  DWORD flags = 0;
  if (allowBusy) flags |= kProduceSkipSlot;
  if (ignoreCost) flags |= kProduceSkipCost;
  if (ignoreHeadroom) flags |= kProduceSkipHeadroom;
  // Both tests must pass. The flags reach only the first, so no switch turns off CanProduceType.
  return g_pCAProduce->CanProduce(producer, type, flags) && g_pCAProduce->CanProduceType(producer, type);
}
bool AIGameIsProducingType(const SEntity* producer, const SEntityType* type) {
  return AIGameHasProduceData(producer) && g_pCAProduce->IsProducingType(producer, type);
}
bool AIGameRallyPoint(const SEntity* producer, MapPos* out) { return false; }

// A member without an entry here stays null, and callers such as RecomputeHarvestStats call
// through the table without testing, so a new question needs its entry. The entries must keep the
// order of the struct's declaration.
const SAIEconomyFacts kAIGameEconomyFacts = {
    .pfnResourceKind = &AIGameResourceKind,
    .pfnResourceAmount = &AIGameResourceAmount,
    .pfnHasGatherData = &AIGameHasGatherData,
    .pfnGatherPlaces = &AIGameGatherPlaces,
    .pfnMaxGatherers = &AIGameMaxGatherers,
    .pfnBaseHarvestValue = &AIGameBaseHarvestValue,
    .pfnGatherBusy = &AIGameGatherBusy,
    .pfnIsGarrisonHost = &AIGameIsGarrisonHost,
    .pfnHasHarvestData = &AIGameHasHarvestData,
    .pfnCanHarvestKind = &AIGameCanHarvestKind,
    .pfnHarvestingKind = &AIGameHarvestingKind,
    .pfnHarvestPhase = &AIGameHarvestPhase,
    .pfnCarryCapacity = &AIGameCarryCapacity,
    .pfnHarvestWorkTime = &AIGameHarvestWorkTime,
    .pfnHarvestAmount = &AIGameHarvestAmount,
    .pfnHarvestHome = &AIGameHarvestHome,
    .pfnIsInsideBuilding = &AIGameIsInsideBuilding,
    .pfnHarvestFactors = &AIGameHarvestFactors,
    .pfnFootprintDistance = &AIGameFootprintDistance,
    .pfnLandId = &AIGameLandId,
    .pfnLandAt = &AIGameLandAt,
    .pfnForEachNear = &AIGameForEachNear,
    .pfnConstructionProgress = &AIGameConstructionProgress,
    .pfnIsBuilt = &AIGameIsBuilt,
    .pfnCanPlace = &AIGameCanPlace,
    .pfnCanAfford = &AIGameCanAfford,
    .pfnHasHeadroom = &AIGameHasHeadroom,
    .pfnStock = &AIGameStock,
    .pfnHasProduceData = &AIGameHasProduceData,
    .pfnFreeProducePlaces = &AIGameFreeProducePlaces,
    .pfnQueuedProductions = &AIGameQueuedProductions,
    .pfnQueueRemaining = &AIGameQueueRemaining,
    .pfnCanProduceType = &AIGameCanProduceType,
    .pfnIsProducingType = &AIGameIsProducingType,
    .pfnRallyPoint = &AIGameRallyPoint,
};
}  // namespace

// Starts on the game's table and is never set to null, which lets AIGetEconomyFacts dereference it
// unchecked.
const SAIEconomyFacts* g_pAIEconomyFacts = &kAIGameEconomyFacts;

const SAIEconomyFacts& AIGameEconomyFacts() { return kAIGameEconomyFacts; }
// Keeps the pointer and copies nothing, so an installed table must live until another one, or
// null, replaces it.
void AISetEconomyFacts(const SAIEconomyFacts* facts) {
  g_pAIEconomyFacts = facts != nullptr ? facts : &kAIGameEconomyFacts;
}
