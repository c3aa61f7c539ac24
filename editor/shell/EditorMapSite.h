// The editor maps' ties to the open scenario: the entities of the current
// editor world that stand on a map (through its dimension's grid), their
// square-base footprints, wall pieces, editor properties and heights, the
// move of a resized map's entities, its lights deselected and its view
// refreshed. The document installs it when it makes its world.
#pragma once

#include <vector>

#include "editor/data/EditorMap.h"

class CEditorWorldMapSite final : public IEditorMapSite {
 public:
  // In slot order: the world's entities whose grid is the map's.
  void CollectEntities(CEditorMap& map, std::vector<SEntity*>& out) override;
  // The cells of the type's square-base footprint at the direction (a
  // facing in whole degrees, 0 to 359); false for a type without one.
  bool GetFootprint(const SEntityType* type, int direction, std::vector<CellPos>& cells) override;
  // The editor applies no building base of its own: none.
  bool HasBuildingBase(const SEntityType* /*type*/) override { return false; }
  float ApplyBuildingBase(CEditorMap& /*map*/, SEntity* /*entity*/, LONG /*column*/, LONG /*row*/,
                          int /*direction*/, float height) override {
    return height;
  }
  CEntityAreaBox* GetShapePlacement(const SEntity* entity) override;
  // The active document's editor properties of the entity (the flags and
  // height offset); the defaults for one it keeps none for.
  SEditorEntityProps GetEditorProperties(const SEntity* entity) override;
  // The entity's facing in whole degrees, 0 to 359.
  int GetDirectionIndex(const SEntity* entity) override;
  // The position's and the centre's height, the ground's also for a
  // flying entity (the game adds the flying height, as the stored
  // scenarios expect).
  void SetEntityHeight(SEntity* entity, float height) override;
  // The map's grid made again at the new size with its entities moved.
  void MoveEntities(CEditorMap& map, LONG width, LONG height, LONG dx, LONG dy) override;
  void DeselectLights(CEditorMap& map) override;
  // The active document's views redrawn with the minimap.
  void RefreshView(CEditorMap& map) override;
};

// The program's one.
CEditorWorldMapSite& EditorWorldMapSite();
