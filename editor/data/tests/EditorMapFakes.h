// A recording stand-in for the editor's ties of a map (entity world, object
// tools, cliff placement, document) and entities made in code.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/scenario/Scenario.h"
#include "world/shapes/EntityAreaBox.h"

// Stands in for the editor around a map: the constructor registers the object globally, the map
// then calls it through the interface, and the answers come from public containers that a test
// fills beforehand. CFakeCliffPlacement works the same way for cliff pieces. Both write calls with
// outside effects into a log of strings, so tests can compare their order, and both can be told to
// throw. Each destructor resets the registration to null whoever holds it, so keep one object of
// each class alive at a time.
class CFakeEditorMapSite : public IEditorMapSite {
 public:
  CFakeEditorMapSite() { SetEditorMapSite(this); }
  // Unregisters before clearing, so that no map can be handed entities that are being emptied.
  ~CFakeEditorMapSite() override {
    SetEditorMapSite(nullptr);
    for (SEntity& e : m_Entities) e.Clear();
  }

  // An entity of the type at the cell (kind 1), at height 0.
  SEntity* Add(const SEntityType* type, SHORT x, SHORT y, signed char kind = 1) {
    // The reference stays valid because a deque does not move its elements when it grows at the
    // end; onMap relies on that too.
    SEntity& e = m_Entities.emplace_back();
    e.Clear();
    e.pType = type;
    e.Id.kind = kind;
    // The size already counts the new entity, so the ids start at 11.
    e.Id.wId = static_cast<WORD>(m_Entities.size() + 10);
    e.spPos.x = x;
    e.spPos.y = y;
    e.fpPos = {static_cast<float>(x), static_cast<float>(y), 0.0f};
    e.fpCenterPos = e.fpPos;
    onMap.push_back(&e);
    return &e;
  }

  void CollectEntities(CEditorMap&, std::vector<SEntity*>& out) override { out = onMap; }
  // Ignores the direction. For a type without an entry it returns false and leaves cells as it
  // was.
  bool GetFootprint(const SEntityType* type, int, std::vector<CellPos>& cells) override {
    auto it = footprints.find(type);
    if (it == footprints.end()) return false;
    cells = it->second;
    return true;
  }
  // Only the presence of the key counts; an entry holding false still means a base.
  bool HasBuildingBase(const SEntityType* type) override { return withBase.count(type) != 0; }
  // Leaves the height alone and merely counts.
  float ApplyBuildingBase(CEditorMap&, SEntity*, LONG, LONG, int, float height) override {
    ++baseCalls;
    return height;
  }
  CEntityAreaBox* GetShapePlacement(const SEntity* entity) override {
    auto it = boxes.find(entity);
    return it == boxes.end() ? nullptr : it->second;
  }
  SEditorEntityProps GetEditorProperties(const SEntity* entity) override {
    auto it = props.find(entity);
    return it == props.end() ? SEditorEntityProps{} : it->second;
  }
  int GetDirectionIndex(const SEntity*) override { return 0; }
  void SetEntityHeight(SEntity* entity, float height) override {
    entity->fpPos.z = height;
    entity->fpCenterPos.z = height;
  }
  // Logs before it may throw, so a failed move is still visible in calls while the entities keep
  // their cells. A typical entry is "move 96x80 16,8".
  void MoveEntities(CEditorMap&, LONG width, LONG height, LONG dx, LONG dy) override {
    calls.push_back("move " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(dx) + "," +
                    std::to_string(dy));
    if (failMove) throw CXxxException(XXX_E_OUTOFMEMORY);
    for (SEntity* e : onMap) {
      e->spPos.x = static_cast<SHORT>(e->spPos.x + dx);
      e->spPos.y = static_cast<SHORT>(e->spPos.y + dy);
    }
  }
  void DeselectLights(CEditorMap&) override { calls.push_back("deselect lights"); }
  void RefreshView(CEditorMap&) override {
    calls.push_back("refresh");
    if (failRefresh) throw CXxxException(XXX_E_FAIL);
  }

  // Not owning: the entities live in m_Entities, and Add enters them in both.
  std::vector<SEntity*> onMap;
  std::map<const SEntityType*, std::vector<CellPos>> footprints;
  std::map<const SEntityType*, bool> withBase;
  // The boxes belong to the test and must outlive their use by the map.
  std::map<const SEntity*, CEntityAreaBox*> boxes;
  std::map<const SEntity*, SEditorEntityProps> props;
  std::vector<std::string> calls;
  int baseCalls = 0;
  // The world's move or the view's refresh fails as the memory control or
  // the device would.
  bool failMove = false;
  bool failRefresh = false;

 private:
  std::deque<SEntity> m_Entities;
};

class CFakeCliffPlacement : public ICliffPlacement {
 public:
  CFakeCliffPlacement() { SetCliffPlacement(this); }
  ~CFakeCliffPlacement() override { SetCliffPlacement(nullptr); }

  void RegisterMap(CEditorMap&) override { calls.push_back("register"); }
  void UnregisterMap(CEditorMap&) override { calls.push_back("unregister"); }
  // The log tells only whether old cells were passed, as in "shift 64x64 16,8 cells", and is
  // written before the failure is raised.
  void ShiftMap(CEditorMap&, LONG oldWidth, LONG oldHeight, LONG dx, LONG dy, const void* oldCells) override {
    calls.push_back("shift " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + " " + std::to_string(dx) +
                    "," + std::to_string(dy) + (oldCells != nullptr ? " cells" : " none"));
    if (failShift) throw CXxxException(XXX_E_OUTOFMEMORY);
  }
  // Every position fits unless its column and row are listed in misfits; the shape table and the
  // last argument play no part.
  bool Fits(CEditorMap&, LONG column, LONG row, const SCliffShapeTable*, int) override {
    return misfits.count({column, row}) == 0;
  }
  void RemovePiece(CEditorMap&, SEntity* piece) override { removed.push_back(piece); }
  // Gives the same table for every cell, null until a test sets one.
  const SCliffShapeTable* QueryShapeTable(CEditorMap&, LONG, LONG, const SEntity*) override { return table; }

  std::vector<std::string> calls;
  std::map<std::pair<LONG, LONG>, bool> misfits;
  std::vector<SEntity*> removed;
  const SCliffShapeTable* table = nullptr;
  bool failShift = false;
};

// A chain owner for maps made in a test (the maps then have colours, cell
// bytes and light records).
struct SEditorMapTestScenario : SMapChainOwner {};
