// The bounded rebuild of the shown heights after a height step against the
// whole map's: on maps with placed entities of every footprint kind (plain,
// sparse, with negative offsets, a flat base, none at all, partly or wholly
// off the map, walls that take the ground at their centre, entities that
// keep their height or float above the ground), random edits of the base
// and cliff layers in random boxes, each followed by the bounded rebuild on
// one map and the whole-map rebuild on its twin, leave the same bytes in
// every shown height, normal, cell summary, level value and entity height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/EntityAreaBox.h"

namespace editor_map_box_rebuild {

// Two twin maps, each with its own copy of the same entities.
class CTwinSite : public IEditorMapSite {
 public:
  CTwinSite() { SetEditorMapSite(this); }
  ~CTwinSite() override {
    SetEditorMapSite(nullptr);
    for (SEntity& e : entities) e.Clear();
  }
  void CollectEntities(CEditorMap& map, std::vector<SEntity*>& out) override { out = lists[&map]; }
  bool GetFootprint(const SEntityType* type, int direction, std::vector<CellPos>& cells) override {
    ++footprintCalls;
    auto it = footprints.find(type);
    if (it == footprints.end()) return false;
    cells = it->second;
    // The second direction turns the footprint over.
    if (direction == 1)
      for (CellPos& c : cells) c = {static_cast<SHORT>(-c.y), static_cast<SHORT>(c.x), 0};
    return true;
  }
  bool HasBuildingBase(const SEntityType* type) override { return type == baseType; }
  float ApplyBuildingBase(CEditorMap&, SEntity*, LONG, LONG, int, float height) override {
    ++baseCalls;
    return height;
  }
  CEntityAreaBox* GetShapePlacement(const SEntity* entity) override {
    auto it = shapes.find(entity);
    return it == shapes.end() ? nullptr : &it->second;
  }
  SEditorEntityProps GetEditorProperties(const SEntity* entity) override {
    auto it = props.find(entity);
    return it == props.end() ? SEditorEntityProps{} : it->second;
  }
  int GetDirectionIndex(const SEntity* entity) override { return entity->Id.wId % 2; }
  void SetEntityHeight(SEntity* entity, float height) override { entity->fpPos.z = height; }
  void MoveEntities(CEditorMap&, LONG, LONG, LONG, LONG) override {}
  void DeselectLights(CEditorMap&) override {}
  void RefreshView(CEditorMap&) override {}

  SEntity* Add(CEditorMap& map, const SEntityType* type, LONG x, LONG y, WORD id) {
    SEntity& e = entities.emplace_back();
    e.Clear();
    e.pType = type;
    e.Id.kind = 1;
    e.Id.wId = id;
    e.spPos.x = static_cast<SHORT>(x);
    e.spPos.y = static_cast<SHORT>(y);
    e.fpPos = {static_cast<float>(x), static_cast<float>(y), -7.0f};
    lists[&map].push_back(&e);
    return &e;
  }

  std::map<const CEditorMap*, std::vector<SEntity*>> lists;
  std::map<const SEntityType*, std::vector<CellPos>> footprints;
  std::map<const SEntity*, CEntityAreaBox> shapes;
  std::map<const SEntity*, SEditorEntityProps> props;
  const SEntityType* baseType = nullptr;
  std::deque<SEntity> entities;
  int footprintCalls = 0;
  int baseCalls = 0;
};

struct SBoxRebuildCase {
  LONG width, height;
  unsigned seed;
};

class EditorMapBoxRebuildTest : public ::testing::TestWithParam<SBoxRebuildCase> {
 protected:
  EditorMapBoxRebuildTest()
      : bounded(GetParam().width, GetParam().height, &scenario), whole(GetParam().width, GetParam().height, &scenario) {
    flatBase.dwFlags = kEditorTypeFlatBase;
    site.footprints[&plain] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    site.footprints[&sparse] = {{0, 0}, {2, 1}, {-1, 3}};
    site.footprints[&flatBase] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};
    site.footprints[&wide] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // No footprint: &bare.
  }

  void Populate(unsigned seed) {
    std::mt19937 random(seed);
    const LONG w = bounded.m_iWidth, h = bounded.m_iHeight;
    auto pick = [&](LONG low, LONG high) { return std::uniform_int_distribution<LONG>(low, high)(random); };
    const SEntityType* types[] = {&plain, &sparse, &flatBase, &wide, &bare};
    for (WORD i = 0; i < 60; ++i) {
      const SEntityType* type = types[pick(0, 4)];
      const LONG x = pick(-4, w + 3), y = pick(-4, h + 3);
      SEntity* a = site.Add(bounded, type, x, y, i);
      SEntity* b = site.Add(whole, type, x, y, i);
      const LONG kind = pick(0, 9);
      if (kind == 0) {
        // A wall piece: the ground at half its centre.
        CEntityAreaBox shape{};
        shape.fpCenter = {static_cast<float>(pick(0, 2 * w)) + 0.5f, static_cast<float>(pick(0, 2 * h)) + 0.25f, 0.0f};
        site.shapes[a] = shape;
        site.shapes[b] = shape;
      } else if (kind == 1) {
        site.props[a] = site.props[b] = SEditorEntityProps{kEditorEntityKeepsHeight, 0.0f};
      } else if (kind == 2) {
        site.props[a] = site.props[b] = SEditorEntityProps{0, 1.25f};
      }
    }
  }

  static void Edit(CEditorMap& map, const CellRect& box, std::mt19937& random) {
    const LONG row = map.m_iWidth + 1;
    std::uniform_int_distribution<int> pick(-40, 40);
    for (LONG y = std::max<LONG>(box.top, 0); y <= std::min<LONG>(box.bottom + 1, map.m_iHeight); ++y)
      for (LONG x = std::max<LONG>(box.left, 0); x <= std::min<LONG>(box.right + 1, map.m_iWidth); ++x) {
        const std::size_t i = static_cast<std::size_t>(x + y * row);
        const int r = pick(random);
        map.m_BaseHeights[i] += static_cast<float>(r) * 0.0173f;
        if (r > 30) map.m_CliffHeights[i] = static_cast<float>(r % 3) * 1.5f;
        if (r == 0) map.m_BaseHeights[i] = -0.0f;
      }
  }

  void ExpectTwins(int step) {
    for (DWORD i = 0; i < bounded.m_dwVertexCount; ++i) {
      ASSERT_EQ(0, std::memcmp(&bounded.m_pVertices[i].fHeight, &whole.m_pVertices[i].fHeight, sizeof(float)))
          << "height of vertex " << i << ", step " << step;
      ASSERT_EQ(0, std::memcmp(bounded.m_pVertices[i].aNormal, whole.m_pVertices[i].aNormal, 4))
          << "normal of vertex " << i << ", step " << step;
      ASSERT_EQ(0, std::memcmp(&bounded.m_BaseOffsets[i], &whole.m_BaseOffsets[i], sizeof(float))) << i;
      ASSERT_EQ(0, std::memcmp(&bounded.m_BaseLevels[i], &whole.m_BaseLevels[i], sizeof(float))) << i;
    }
    if (bounded.m_pVertexValues != nullptr) {
      ASSERT_EQ(0, std::memcmp(bounded.m_pVertexValues, whole.m_pVertexValues,
                               sizeof(float) * std::min(bounded.m_dwVertexValueCount, bounded.m_dwVertexCount)));
    }
    for (DWORD i = 0; i < bounded.m_dwCellCount; ++i)
      ASSERT_EQ(0, std::memcmp(&bounded.m_pCellSummaries[i], &whole.m_pCellSummaries[i], sizeof(SMapCellSummary)))
          << "summary of cell " << i << ", step " << step;
    const std::vector<SEntity*>& a = site.lists[&bounded];
    const std::vector<SEntity*>& b = site.lists[&whole];
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(0, std::memcmp(&a[k]->fpPos.z, &b[k]->fpPos.z, sizeof(float))) << "entity " << k << ", step " << step;
      auto sa = site.shapes.find(a[k]);
      if (sa != site.shapes.end()) {
        ASSERT_EQ(0, std::memcmp(&sa->second.fpCenter.z, &site.shapes[b[k]].fpCenter.z, sizeof(float)))
            << "wall " << k << ", step " << step;
      }
    }
  }

  SEditorMapTestScenario scenario;
  CTwinSite site;
  SEntityType plain, sparse, flatBase, wide, bare;
  CEditorMap bounded;
  CEditorMap whole;
};

TEST_P(EditorMapBoxRebuildTest, BoundedRebuildEqualsTheWholeMapsOverRandomEdits) {
  const SBoxRebuildCase c = GetParam();
  Populate(c.seed);
  std::mt19937 random(c.seed * 17u + 3u);
  auto pick = [&](LONG low, LONG high) { return std::uniform_int_distribution<LONG>(low, high)(random); };
  bounded.RebuildHeights(true, nullptr, nullptr);
  whole.RebuildHeights(true, nullptr, nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectTwins(-1));
  int boundedCalls = 0;
  int wholeCalls = 0;
  for (int step = 0; step < 40; ++step) {
    const LONG x0 = pick(-3, c.width), y0 = pick(-3, c.height);
    const CellRect box{x0, y0, x0 + pick(0, 12), y0 + pick(0, 12)};
    std::mt19937 copy = random;
    Edit(bounded, box, random);
    Edit(whole, box, copy);
    const int calls = site.footprintCalls;
    bounded.RebuildHeightsIn(box);
    boundedCalls += site.footprintCalls - calls;
    whole.RebuildHeights(true, nullptr, nullptr);
    wholeCalls += site.footprintCalls - calls;
    ASSERT_NO_FATAL_FAILURE(ExpectTwins(step));
  }
  // The bounded rebuild asks for the footprints of the entities it places
  // again (and of each type once per direction), not of every entity.
  EXPECT_LT(boundedCalls, wholeCalls - boundedCalls);
}

INSTANTIATE_TEST_SUITE_P(Maps, EditorMapBoxRebuildTest,
                         ::testing::Values(SBoxRebuildCase{48, 40, 1u}, SBoxRebuildCase{17, 9, 2u},
                                           SBoxRebuildCase{3, 3, 3u}));

// A building base is the site's own work: the bounded rebuild gives way to
// the whole map's, which calls it for every such entity.
TEST(EditorMapBoxRebuildFallbackTest, BuildingBaseRebuildsTheWholeMap) {
  SEditorMapTestScenario scenario;
  CTwinSite site;
  SEntityType building, plain;
  site.baseType = &building;
  site.footprints[&plain] = {{0, 0}};
  CEditorMap map(20, 20, &scenario);
  site.Add(map, &plain, 3, 3, 1);
  site.Add(map, &building, 15, 15, 2);
  map.RebuildHeights(true, nullptr, nullptr);
  const int before = site.baseCalls;
  map.m_BaseHeights[0] = 2.0f;
  map.RebuildHeightsIn(CellRect{0, 0, 1, 1});
  EXPECT_EQ(site.baseCalls, before + 1);
  EXPECT_EQ(map.m_pVertices[0].fHeight, 2.0f);
}

// An entity whose footprint crosses the box's edge flattens its vertices
// outside the box too, and their cells are recomputed.
TEST(EditorMapBoxRebuildFallbackTest, FootprintAcrossTheBoxEdgeMovesItsOuterVerticesAndCells) {
  SEditorMapTestScenario scenario;
  CTwinSite site;
  SEntityType wide;
  site.footprints[&wide] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  CEditorMap map(20, 20, &scenario);
  site.Add(map, &wide, 4, 4, 2);  // even id: the footprint as written
  map.RebuildHeights(true, nullptr, nullptr);
  const LONG row = 21;
  map.m_BaseHeights[4 + 4 * row] = 10.0f;  // the footprint's first corner
  map.RebuildHeightsIn(CellRect{3, 3, 4, 4});
  // The footprint's ten vertices take the base average over its sixteen
  // corners, 10 / 16, the far ones outside the box included.
  EXPECT_EQ(map.m_pVertices[8 + 5 * row].fHeight, 0.625f);
  EXPECT_EQ(site.lists[&map][0]->fpPos.z, 0.625f);
  const SMapCellSummary outer = *map.GetCellSummary(7, 4);
  map.RecalcCells(nullptr, nullptr);
  EXPECT_EQ(0, std::memcmp(&outer, map.GetCellSummary(7, 4), sizeof(outer)));
}

}  // namespace editor_map_box_rebuild
