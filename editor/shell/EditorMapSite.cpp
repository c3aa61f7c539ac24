/*
 * Answers an editor map's questions about the open scenario from the current editor world and, for
 * editor properties, from the active document. A map and its entities are matched through the
 * dimension grid: an entity belongs to a map when its grid points back to that map. The class
 * holds no state of its own, so calls that need the world or the document read the global pointer
 * anew and give an empty answer, or do nothing, when it is null.
 */
#include "editor/shell/EditorMapSite.h"

#include <cmath>

#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/LightTool.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

void CEditorWorldMapSite::CollectEntities(CEditorMap& map, std::vector<SEntity*>& out) {
  out.clear();
  CEditorWorld* world = g_pEditorWorld;
  if (world == nullptr) return;
  const DWORD highest = world->GetHighestSlot();
  // The highest slot is itself visited, and free slots on the way give null and are passed over.
  for (DWORD slot = 0; slot <= highest; ++slot) {
    SEntity* entity = world->GetAt(slot);
    if (entity == nullptr) continue;
    const DimensionGrid* grid = world->GetEntityGrid(entity);
    if (grid != nullptr && grid->GetMap() == &map) out.push_back(entity);
  }
}

bool CEditorWorldMapSite::GetFootprint(const SEntityType* type, int direction, std::vector<CellPos>& cells) {
  cells.clear();
  if (type == nullptr || type->SquareBaseShell == nullptr) return false;
  const CGridShape* shape = type->SquareBaseShell->GetFootprintShape(static_cast<float>(direction));
  // A shape without cells counts as no footprint, so true comes with at least one cell.
  if (shape == nullptr || shape->pCells == nullptr || shape->iNumCells <= 0) return false;
  cells.assign(shape->pCells, shape->pCells + shape->iNumCells);
  return true;
}

CEntityAreaBox* CEditorWorldMapSite::GetShapePlacement(const SEntity* entity) {
  return g_pEditorWorld != nullptr ? g_pEditorWorld->GetAreaBox(entity) : nullptr;
}

SEditorEntityProps CEditorWorldMapSite::GetEditorProperties(const SEntity* entity) {
  SEditorEntityProps props;
  CEditorDocument* document = g_pActiveDocument;
  if (entity == nullptr || document == nullptr || document->entityList == nullptr) return props;
  // An entity without a record of its own keeps the defaults that props was built with.
  if (const SEntityEditorProps* own = document->entityList->FindProps(*entity)) {
    props.dwFlags = own->dwFlags;
    props.fHeightOffset = own->fHeightOffset;
  }
  return props;
}

int CEditorWorldMapSite::GetDirectionIndex(const SEntity* entity) {
  if (entity == nullptr || !std::isfinite(entity->Dir)) return 0;
  // The remainder keeps the angle's sign, so a negative one needs a full turn added: -90.4 rounds
  // to -90 and gives 270, while 359.6 rounds to 360 and gives 0.
  const long degrees = std::lround(entity->Dir) % 360;
  return static_cast<int>(degrees < 0 ? degrees + 360 : degrees);
}

void CEditorWorldMapSite::SetEntityHeight(SEntity* entity, float height) {
  if (g_pEditorWorld == nullptr || !g_pEditorWorld->IsInUse(entity)) return;
  // The stored height is the ground's for every entity, flying ones too:
  // the game flies them at their type's height above it, and the
  // scenarios hold them so.
  entity->fpPos.z = height;
  entity->fpCenterPos.z = height;
}

void CEditorWorldMapSite::MoveEntities(CEditorMap& map, LONG width, LONG height, LONG dx, LONG dy) {
  if (g_pEditorWorld == nullptr) return;
  if (DimensionGrid* grid = EditorMapGrid(&map, false)) g_pEditorWorld->ResizeDimension(grid, width, height, dx, dy);
}

void CEditorWorldMapSite::DeselectLights(CEditorMap& map) {
  if (std::vector<MapLight>* lights = MapLightsOf(&map))
    for (MapLight& light : *lights) SetLightSelected(light, false);
}

void CEditorWorldMapSite::RefreshView(CEditorMap& /*map*/) {
  if (g_pActiveDocument != nullptr) g_pActiveDocument->RedrawViews(true);
}

CEditorWorldMapSite& EditorWorldMapSite() {
  static CEditorWorldMapSite site;
  return site;
}
