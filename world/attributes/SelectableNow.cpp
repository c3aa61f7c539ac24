/*
 * Answers with a chain of early refusals whether one entity can be picked. The identity and type
 * tests come first, then life, garrison and fog, and the level test gives the final answer.
 */
#include "world/attributes/SelectableNow.h"

#include "gamedata/entities/EntityType.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/map/Map.h"

namespace {

// The resource kind whose gatherers stay selectable inside their host.
constexpr LONG kSelectableInsideKind = 3;

}  // namespace

bool IsSelectableNow(SEntity* entity, const SSelectableContext& context) {
  // The id must lead back to this very record, so a pointer whose id now names something else is
  // refused.
  if (entity == nullptr || entity->Id.GetRecord() != entity) return false;
  if (entity->pType == nullptr || entity->pType->SelectShell == nullptr) return false;
  if (entity->Id.kind >= 4) return false;
  if (entity->DeadTime != 0 && !entity->IsShelterWorld()) return false;
  if (g_pCAGarrison != nullptr) {
    if (const SEntity* host = g_pCAGarrison->GetHost(entity)) {
      if (g_pCAGarrison->IsGarrisonedIn(entity, host)) {
        // Without the harvest controller the kind is -1, which is not 3, so a garrisoned entity is
        // refused.
        const LONG kind = g_pCAHarvest != nullptr ? g_pCAHarvest->GetTargetResourceKind(host) : -1;
        if (kind != kSelectableInsideKind) return false;
      }
    }
  }
  if (context.ucRelationToOwner != 0 && context.bFogShader &&
      !IsEntityVisibleToPlayer(entity, context.iLocalPlayer))
    return false;
  if (context.pShownMap == nullptr) return false;
  // The level: the entity's map grid is the shown map's.
  const CMapGrid* grid = entity->mpPos.GetMapGrid();
  // Either match is enough, but an entity without a grid is refused even when its map is the shown
  // one.
  return grid != nullptr && (grid == context.pShownMap->m_pMapGrid || entity->mpPos.GetMap() == context.pShownMap);
}
