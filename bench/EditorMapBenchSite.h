// The editor map's ties to the world as the editor's map benchmarks need
// them: `count` placed entities of one type spread over a square map of
// `side` cells, a 2 x 2 footprint for every type and no other tool.
// Registered as the map's site for its lifetime when asked to be.
#pragma once

#include <deque>
#include <vector>

#include "editor/data/EditorMap.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

class CEditorMapBenchSite : public IEditorMapSite {
 public:
  CEditorMapBenchSite(int count, LONG side, bool registered) : m_bRegistered(registered) {
    for (int i = 0; i < count; ++i) {
      SEntity& e = m_Entities.emplace_back();
      e.Clear();
      e.pType = &m_Type;
      e.Id.kind = 1;
      e.spPos.x = static_cast<SHORT>(4 + (i * 37) % (side - 8));
      e.spPos.y = static_cast<SHORT>(4 + (i * 53) % (side - 8));
      m_List.push_back(&e);
    }
    if (m_bRegistered) SetEditorMapSite(this);
  }
  ~CEditorMapBenchSite() override {
    if (m_bRegistered) SetEditorMapSite(nullptr);
    for (SEntity& e : m_Entities) e.Clear();
  }
  CEditorMapBenchSite(const CEditorMapBenchSite&) = delete;
  CEditorMapBenchSite& operator=(const CEditorMapBenchSite&) = delete;

  void CollectEntities(CEditorMap&, std::vector<SEntity*>& out) override { out = m_List; }
  bool GetFootprint(const SEntityType*, int, std::vector<CellPos>& cells) override {
    cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    return true;
  }
  bool HasBuildingBase(const SEntityType*) override { return false; }
  float ApplyBuildingBase(CEditorMap&, SEntity*, LONG, LONG, int, float height) override { return height; }
  CEntityAreaBox* GetShapePlacement(const SEntity*) override { return nullptr; }
  SEditorEntityProps GetEditorProperties(const SEntity*) override { return {}; }
  int GetDirectionIndex(const SEntity*) override { return 0; }
  void SetEntityHeight(SEntity* entity, float height) override { entity->fpPos.z = entity->fpCenterPos.z = height; }
  void MoveEntities(CEditorMap&, LONG, LONG, LONG, LONG) override {}
  void DeselectLights(CEditorMap&) override {}
  void RefreshView(CEditorMap&) override {}

 private:
  bool m_bRegistered;
  SEntityType m_Type;
  std::deque<SEntity> m_Entities;
  std::vector<SEntity*> m_List;
};
