// A small world grid for the tests of range and circle queries: entities in
// bucket chains of map cells (two world units a side) over a square of
// cells, installed as the entity grid access while the object lives. Every
// other answer is neutral; tests that need more override it.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"

class CBucketEntityGrid : public IEntityGridAccess {
 public:
  explicit CBucketEntityGrid(LONG side) : m_iSide(side) { SetEntityGridAccess(this); }
  ~CBucketEntityGrid() override { SetEntityGridAccess(nullptr); }
  CBucketEntityGrid(const CBucketEntityGrid&) = delete;
  CBucketEntityGrid& operator=(const CBucketEntityGrid&) = delete;

  // Adds the entity to the bucket of its position.
  void Put(SEntity* entity) {
    const auto key = std::make_pair(static_cast<LONG>(entity->fpPos.x) / 2, static_cast<LONG>(entity->fpPos.y) / 2);
    std::vector<SCellNode>& chain = m_Buckets[key];
    chain.push_back({nullptr, nullptr, entity, 0});
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].pNext = &chain[i + 1];
  }
  void Clear() { m_Buckets.clear(); }

  bool GetWorldSize(SWorld*, LONG* width, LONG* height) override {
    *width = m_iSide;
    *height = m_iSide;
    return true;
  }
  bool GetWorldRect(SWorld*, SCellRect* rect) override {
    *rect = {0, 0, m_iSide, m_iSide};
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
  bool HasMoveData(const SEntity*) override { return false; }
  bool HasOwnShelterMap(const SEntity*) override { return false; }
  Vec3 GetOriginPoint(const SEntity*) override { return {0.0f, 0.0f, 0.0f}; }
  bool GetOnWorldPlacement(const SEntity*, MapPos*, CGridShape**) override { return false; }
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
  LONG m_iSide;
  std::map<std::pair<LONG, LONG>, std::vector<SCellNode>> m_Buckets;
  std::map<SEntity*, BYTE> m_Flags;
};
