// What the rule tests need of the world beyond the attribute tests' world:
// a world grid behind the range queries and distances, and an entity access
// that gives every entity one world, so that the queries have one to walk.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/GridShape.h"
#include "world/tests/TestWorld.h"

// The world grid the rule's queries read: every live entity in the bucket
// of its position (two world units a side), its placement the single cell
// at its map position. Refreshed before the rule looks.
class CRulesTestGrid : public IEntityGridAccess {
 public:
  CRulesTestGrid() { SetEntityGridAccess(this); }
  ~CRulesTestGrid() override { SetEntityGridAccess(nullptr); }
  CRulesTestGrid(const CRulesTestGrid&) = delete;
  CRulesTestGrid& operator=(const CRulesTestGrid&) = delete;

  void Refresh() {
    m_Buckets.clear();
    SEntitySlotIterator walk(nullptr);
    while (SEntity* e = walk.Next()) {
      if (!e->Id.IsLive() || e->wTypeIndex < TT_WORKER) continue;
      const auto key = std::make_pair(static_cast<LONG>(e->fpPos.x) / 2, static_cast<LONG>(e->fpPos.y) / 2);
      m_Buckets[key].push_back({nullptr, nullptr, e, 0});
    }
    for (auto& entry : m_Buckets)
      for (std::size_t i = 0; i + 1 < entry.second.size(); ++i) entry.second[i].pNext = &entry.second[i + 1];
  }

  bool GetWorldSize(SWorld*, LONG* width, LONG* height) override {
    *width = 128;
    *height = 128;
    return true;
  }
  bool GetWorldRect(SWorld*, SCellRect* rect) override {
    *rect = {0, 0, 128, 128};
    return true;
  }
  SCellNode* GetCellChain(SWorld*, LONG, LONG) override { return nullptr; }
  SCellNode* GetBucketChain(SWorld*, LONG x, LONG y) override {
    auto it = m_Buckets.find({x, y});
    return it == m_Buckets.end() || it->second.empty() ? nullptr : it->second.data();
  }
  BYTE* GetFoundFlags(SEntity* entity) override { return &m_Flags[entity]; }
  BYTE GetOwner(const SEntity* entity) override { return entity->Owner; }
  const CEntityAreaBox* GetWallSegment(const SEntity*) override { return nullptr; }
  bool HasMoveData(const SEntity* entity) override { return entity->apData[ED_MOVE] != nullptr; }
  bool HasOwnShelterMap(const SEntity*) override { return false; }
  Vec3 GetOriginPoint(const SEntity* entity) override { return entity->fpPos; }
  bool GetOnWorldPlacement(const SEntity* entity, MapPos* pos, CGridShape** shape) override {
    *pos = entity->mpPos;
    *shape = FindGridShape(0);
    return *shape != nullptr;
  }
  float GetRotation(const SEntity*) override { return 0.0f; }
  bool GetFootprintShell(const SEntity*, int, BYTE*, LONG*, LONG*) override { return false; }
  CGridShape* GetBaseShape(const SEntity*) override { return nullptr; }
  int GetEntityTypeShape(const SEntityType*) override { return -1; }
  CMap* GetPlacementMap(SWorld*) override { return nullptr; }
  float GetCellAverageHeight(CMap*, LONG, LONG) override { return 0.0f; }
  BYTE GetCellSlope(CMap*, LONG) override { return 0; }
  float GetGroundHeight(SWorld*, float, float) override { return 0.0f; }
  Vec3 GetViewGroundPoint(SWorld*, BYTE, const Vec3& point) override { return point; }
  bool IsFlaggedCell(CMapGrid*, LONG, LONG) override { return false; }

 private:
  std::map<std::pair<LONG, LONG>, std::vector<SCellNode>> m_Buckets;
  std::map<SEntity*, BYTE> m_Flags;
};

// The entity access of the game with one world for every entity, so that
// range queries have a world to walk.
class CRulesTestWorldAccess : public CEntityWorldAccess {
 public:
  CRulesTestWorldAccess() : m_pKept(GetWorldAccess()) {
    SetMapSide(GetEntityWorldAccess().GetMapSide());
    SetWorldAccess(this);
  }
  ~CRulesTestWorldAccess() override { SetWorldAccess(m_pKept); }
  CRulesTestWorldAccess(const CRulesTestWorldAccess&) = delete;
  CRulesTestWorldAccess& operator=(const CRulesTestWorldAccess&) = delete;
  SWorld* GetWorld(const SEntity*) override { return &m_World; }

 private:
  IWorldAccess* m_pKept;
  SWorld m_World{};
};

