// A small world behind IEntityGridAccess for the tests of the footprint,
// range and wall code: one world on one map, with the chains of entities per
// world cell and per map cell, and the entity data those queries read. Works
// on top of FakeWorld, which holds the entities themselves.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "world/shapes/EntityAreaBox.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/GridShape.h"
#include "world/tests/FakeWorld.h"

struct FakeGridEntity {
  BYTE owner = 0;
  BYTE found = 0;
  std::optional<CEntityAreaBox> wall;
  bool moves = false;
  bool ownShelterMap = false;
  Vec3 origin{0, 0, 0};
  CGridShape* placementShape = nullptr;
  CGridShape* baseShape = nullptr;
};

class FakeEntityGrid : public IEntityGridAccess {
 public:
  static constexpr WORD kMapSlot = 1;

  // A world of width x height world cells whose base and placement map is a
  // map entity in slot 1 with a grid of the same size.
  FakeEntityGrid(FakeWorld& fake, LONG width, LONG height) : m_Fake(fake), m_lWidth(width), m_lHeight(height) {
    FakeEntity& map = fake.AddMap(kMapSlot, &world, width, height);
    world.eidBaseMap = map.id;
    SetEntityGridAccess(this);
  }
  ~FakeEntityGrid() override {
    SetEntityGridAccess(nullptr);
  }
  FakeEntityGrid(const FakeEntityGrid&) = delete;
  FakeEntityGrid& operator=(const FakeEntityGrid&) = delete;

  // A new entity of the world in the slot, at the position (world units).
  SEntity* AddEntity(WORD slot, const Vec3& pos) {
    FakeEntity& e = m_Fake.Add(slot);
    e.world = &world;
    e.pos = pos;
    e.center = pos;
    SEntity* entity = m_Fake.Entity(slot);
    m_Data[entity] = FakeGridEntity();
    return entity;
  }
  FakeGridEntity& Data(SEntity* entity) { return m_Data.at(entity); }
  // Lists the entity in the chain of a world cell, or of a map cell's bucket.
  void PutInCell(SEntity* entity, LONG x, LONG y) { Link(m_Cells[{x, y}], entity); }
  void PutInBucket(SEntity* entity, LONG x, LONG y) { Link(m_Buckets[{x, y}], entity); }
  // The map position of world cell (x, y) on the map entity.
  MapPos At(SHORT x, SHORT y) const {
    MapPos pos;
    pos.eidMap = world.eidBaseMap;
    pos.sp = {x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
  FakeMap* Map() { return m_Fake.MapOf(kMapSlot); }
  CMap* MapHandle() { return reinterpret_cast<CMap*>(Map()); }

  bool GetWorldSize(SWorld* w, LONG* width, LONG* height) override {
    if (w != &world) return false;
    *width = m_lWidth;
    *height = m_lHeight;
    return true;
  }
  bool GetWorldRect(SWorld* w, SCellRect* rect) override {
    if (w != &world) return false;
    *rect = {0, 0, m_lWidth, m_lHeight};
    return true;
  }
  SCellNode* GetCellChain(SWorld*, LONG x, LONG y) override { return Head(m_Cells, x, y); }
  SCellNode* GetBucketChain(SWorld*, LONG x, LONG y) override {
    visitedBuckets.emplace_back(x, y);
    return Head(m_Buckets, x, y);
  }
  BYTE* GetFoundFlags(SEntity* e) override { return &m_Data.at(e).found; }
  BYTE GetOwner(const SEntity* e) override { return DataOf(e).owner; }
  const CEntityAreaBox* GetWallSegment(const SEntity* e) override {
    const FakeGridEntity& d = DataOf(e);
    return d.wall ? &*d.wall : nullptr;
  }
  bool HasMoveData(const SEntity* e) override { return DataOf(e).moves; }
  bool HasOwnShelterMap(const SEntity* e) override { return DataOf(e).ownShelterMap; }
  Vec3 GetOriginPoint(const SEntity* e) override { return DataOf(e).origin; }
  bool GetOnWorldPlacement(const SEntity* e, MapPos* pos, CGridShape** shape) override {
    const FakeGridEntity& d = DataOf(e);
    if (!d.placementShape) return false;
    *pos = FakeWorld::Of(e)->mpPos;
    *shape = d.placementShape;
    return true;
  }
  float GetRotation(const SEntity*) override { return 0.0f; }
  bool GetFootprintShell(const SEntity*, int, BYTE*, LONG*, LONG*) override { return false; }
  CGridShape* GetBaseShape(const SEntity* e) override { return DataOf(e).baseShape; }
  int GetEntityTypeShape(const SEntityType* type) override {
    auto it = typeShapes.find(type);
    return it == typeShapes.end() ? -1 : it->second;
  }
  CMap* GetPlacementMap(SWorld*) override { return MapHandle(); }
  float GetCellAverageHeight(CMap*, LONG x, LONG y) override {
    auto it = heights.find({x, y});
    return it == heights.end() ? 0.0f : it->second;
  }
  BYTE GetCellSlope(CMap*, LONG index) override {
    auto it = slopes.find(index);
    return it == slopes.end() ? 0 : it->second;
  }
  float GetGroundHeight(SWorld*, float x, float) override { return groundSlope * x; }
  Vec3 GetViewGroundPoint(SWorld*, BYTE, const Vec3& point) override {
    return {point.x * 0.5f, point.y * 0.5f, 0.0f};
  }
  bool IsFlaggedCell(CMapGrid*, LONG x, LONG y) override { return flagged.count({x, y}) != 0; }

  SWorld world;
  // Map-cell heights, slope bytes by row-by-row index, the ground height per
  // unit of x, flagged map cells and the shapes of entity types.
  std::map<std::pair<LONG, LONG>, float> heights;
  std::map<LONG, BYTE> slopes;
  float groundSlope = 0.0f;
  std::set<std::pair<LONG, LONG>> flagged;
  std::map<const SEntityType*, int> typeShapes;
  // The bucket cells in the order the walks asked for them.
  std::vector<std::pair<LONG, LONG>> visitedBuckets;

 private:
  using Chains = std::map<std::pair<LONG, LONG>, std::vector<SCellNode>>;

  static void Link(std::vector<SCellNode>& chain, SEntity* entity) {
    chain.push_back({nullptr, nullptr, entity, 0});
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].pNext = &chain[i + 1];
  }
  static SCellNode* Head(Chains& chains, LONG x, LONG y) {
    auto it = chains.find({x, y});
    return it == chains.end() || it->second.empty() ? nullptr : it->second.data();
  }
  const FakeGridEntity& DataOf(const SEntity* e) const { return m_Data.at(const_cast<SEntity*>(e)); }

  FakeWorld& m_Fake;
  LONG m_lWidth;
  LONG m_lHeight;
  Chains m_Cells;
  Chains m_Buckets;
  std::map<SEntity*, FakeGridEntity> m_Data;
};
