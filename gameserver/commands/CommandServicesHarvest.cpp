// The harvest entries of the commands' services: the Harvest and OnGather
// controllers answer them (neutrally while a controller is missing).
#include "gameserver/commands/CommandServices.h"

#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

bool ICommandServices::HasHarvestData(SEntity* entity) {
  return g_pCAHarvest != nullptr && g_pCAHarvest->GetHarvestPart(entity) != nullptr;
}

bool ICommandServices::HasGatherData(SEntity* resource) {
  return g_pCAOnGather != nullptr && g_pCAOnGather->GetResourcePart(resource) != nullptr;
}

SEntity* ICommandServices::GetHarvestResource(SEntity* entity) {
  // Null comes back in three cases: no controller, no harvest part, or a stored id that resolves
  // to no entity any more. The part's harvest target is used without a test, so each part must
  // have one.
  const CHarvestPart* part = g_pCAHarvest != nullptr ? g_pCAHarvest->GetHarvestPart(entity) : nullptr;
  return part != nullptr ? part->GetHarvestTarget()->m_eidResource.Resolve() : nullptr;
}

BYTE ICommandServices::GetResourceKind(SEntity* resource) {
  // A negative kind, also used when the controller is missing, becomes 0. The caller cannot tell
  // "no kind" from kind 0 and should ask HasGatherData first if that matters.
  const LONG kind = g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(resource) : -1;
  return kind < 0 ? 0 : static_cast<BYTE>(kind);
}

bool ICommandServices::StartHarvest(SEntity* entity, SEntity* resource, BYTE kind, BYTE mode, BYTE queue) {
  (void)kind;
  // The order's mode is the target's type; the command that started the
  // trip finishes with it when no work is left.
  return g_pCAHarvest != nullptr &&
         g_pCAHarvest->StartHarvest(entity, resource, mode, kHarvestTargetFinishCommand, queue);
}

void ICommandServices::StopHarvest(SEntity* entity) {
  if (g_pCAHarvest != nullptr) g_pCAHarvest->StopHarvest(entity);
}

float ICommandServices::GetHarvestLoad(SEntity* entity, BYTE kind) {
  return g_pCAHarvest != nullptr ? g_pCAHarvest->GetWorkSpace(entity, kind) : 0.0f;
}

// Places minus workload, in fractions of a worker: 5 places under a load of 3.5 leave 1.5. The
// result is not clamped, so a load above the places gives a negative number, while an entity that
// is no resource gives 0.
float ICommandServices::GetFreeCapacity(SEntity* resource) {
  if (g_pCAOnGather == nullptr || g_pCAOnGather->GetResourcePart(resource) == nullptr) return 0.0f;
  return static_cast<float>(g_pCAOnGather->GetWorkerPlaces(resource)) - g_pCAOnGather->GetWorkload(resource);
}

// Entities are appended and the vector is not cleared, so a caller that reuses it keeps the
// earlier results.
void ICommandServices::FindAround(SEntity* centre, int radius, std::vector<SEntity*>& found) {
  const COnWorldAttribute* onWorld = GetOnWorld(centre);
  CWorldAttribute* world = GetEntityWorld(centre);
  if (onWorld == nullptr || world == nullptr || radius < 0) return;
  // The search is centred on the position under which the entity is registered in the world grid.
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, FindGridShape(0),
                                        radius, nullptr, true, 1, "HarvestAround", __LINE__);
  if (query == nullptr) return;
  while (SEntity* entity = query->Next()) found.push_back(entity);
  // Each query that Begin hands out has to reach this call, so an early return added to the loop
  // above would have to end the query too.
  query->End();
}
