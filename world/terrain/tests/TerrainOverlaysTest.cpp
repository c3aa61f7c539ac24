#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr DWORD kOverlayTypeId = 5001;
constexpr LONG kOverlayMapSize = 32;

// A building as the ground sees it: kind 2, OnBuild data, a square world
// footprint and a type of the test array.
struct SOverlayBuilding {
  std::unique_ptr<SEntity> entity = std::make_unique<SEntity>();
  std::unique_ptr<COnWorldAttribute> onWorld;
  int onBuildData = 0;

  SOverlayBuilding(const SEntityType* type, float x, float y, int shapeNumber) {
    entity->Id.kind = 2;
    entity->pType = type;
    entity->apData[ED_ONBUILD] = &onBuildData;
    entity->fpPos = {x, y, 0.0f};
    entity->fpCenterPos = entity->fpPos;
    onWorld = std::make_unique<COnWorldAttribute>(entity.get(), nullptr);
    onWorld->m_pFootprint = GetGridShape(shapeNumber);
    entity->apData[ED_ONWORLD] = onWorld.get();
  }
  ~SOverlayBuilding() {
    entity->apData[ED_ONWORLD] = nullptr;
    entity->apData[ED_ONBUILD] = nullptr;
  }
  SOverlayBuilding(const SOverlayBuilding&) = delete;
  SOverlayBuilding& operator=(const SOverlayBuilding&) = delete;
};

class TerrainOverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    g_BuildingBases.Clear();
    types.resize(2);
    types[1].etiIndex.dwUniqueId = kOverlayTypeId;
    types[1].OnBuildShell = std::make_unique<OnBuildShell>();
    map = std::make_unique<CMap>(kOverlayMapSize, kOverlayMapSize, nullptr);
    terrain = map->m_pTerrain;
    terrain->FillWithTerrain(table.Get(kTestTerrainGrass));
    terrain->RebuildAll();
  }
  void TearDown() override {
    g_TerrainGameState = STerrainGameState();
    g_BuildingBases.Clear();
  }

  // Cells of the Summer block's lists (Pos, PosX, PosY, PosXY) with a terrain index.
  void AddBase(const std::vector<std::vector<SBuildingBaseCell>>& lists, DWORD terrainIndex) {
    SBuildingBaseItem* item = g_BuildingBases.Append(kOverlayTypeId);
    for (std::size_t v = 0; v < lists.size(); ++v) {
      item->aSeasons[0].aLists[v].Cells = lists[v];
      item->aSeasons[0].aLists[v].TerrainType = terrainIndex;
    }
    g_BuildingBases.AssignBuildingBases(types.data(), static_cast<int>(types.size()), 0);
  }

  float Weight(LONG x, LONG y, int slot) { return terrain->GetVertex(x, y)->afOverlay[slot - 2]; }
  int CountNonZero(int slot) {
    int n = 0;
    for (LONG y = 0; y <= kOverlayMapSize; ++y)
      for (LONG x = 0; x <= kOverlayMapSize; ++x) n += Weight(x, y, slot) != 0.0f ? 1 : 0;
    return n;
  }
  void Drain() {
    for (int i = 0; i < 10000 && !(terrain->m_aSpread[0].empty() && terrain->m_aSpread[2].empty()); ++i)
      terrain->SpreadStep();
  }
  // Spread radius index of a building of the test type with a footprint.
  void SetEyeRange(float range) { types[1].OnBuildShell->fEyeTowerRange = range; }

  CTerrainTestTable table;
  std::vector<SEntityType> types;
  std::unique_ptr<CMap> map;
  CTerrain* terrain = nullptr;
};

}  // namespace

TEST_F(TerrainOverlaysTest, BaseAppliedAndTakenAwayLeavesEveryWeightAtZero) {
  // Terrain index 0 is 315280031, the slot-3 terrain.
  AddBase({{{0, 0}, {1, 0}, {0, 1}, {-1, -1}}}, 0);
  SOverlayBuilding b(&types[1], 20.0f, 20.0f, 1);
  terrain->ApplyAndFlush(b.entity.get(), 1, 1.0f, 0);
  EXPECT_FLOAT_EQ(Weight(10, 10, 3), 1.0f);
  EXPECT_FLOAT_EQ(Weight(11, 10, 3), 1.0f);
  EXPECT_FLOAT_EQ(Weight(9, 9, 3), 1.0f);
  EXPECT_EQ(CountNonZero(3), 4);
  EXPECT_EQ(map->m_bChanged, 1);
  // The seen cells show the slot-3 terrain.
  terrain->GetVertex(10, 10)->ucViewers = 1;
  terrain->ComposeCell(10, 10, 1);
  EXPECT_GE(map->GetCell(10, 10)->wTexCount, 2);
  terrain->ApplyAndFlush(b.entity.get(), 1, -1.0f, 0);
  EXPECT_EQ(CountNonZero(3), 0);
  // A remainder below 0.001 is cleared too.
  terrain->ApplyBuildingBase(b.entity.get(), 1, 0.3f, 0);
  terrain->ApplyBuildingBase(b.entity.get(), 1, -0.2995f, 0);
  EXPECT_EQ(CountNonZero(3), 0);
}

TEST_F(TerrainOverlaysTest, PositionFractionsChooseTheVariantAndEmptyOnesFallBackToPos) {
  struct SCase {
    float x, y;
    bool withPosX;
    LONG vx, vy;
  };
  const SCase cases[] = {
      {20.0f, 20.0f, true, 10, 10},   // Pos
      {21.0f, 20.0f, true, 15, 10},   // x fraction 0.5: PosX, five cells right
      {20.9f, 20.0f, true, 10, 10},   // fraction 0.45: Pos
      {21.0f, 20.0f, false, 10, 10},  // PosX empty: Pos
      {21.0f, 21.0f, true, 10, 10},   // PosXY empty: Pos
      {20.0f, 21.0f, true, 10, 12},   // PosY, two cells down
  };
  for (const SCase& c : cases) {
    g_BuildingBases.Clear();
    std::vector<std::vector<SBuildingBaseCell>> lists = {{{0, 0}}, {}, {{0, 2}}, {}};
    if (c.withPosX) lists[1] = {{5, 0}};
    AddBase(lists, 1);  // index 1: 315280006, slot 4
    SOverlayBuilding b(&types[1], c.x, c.y, 1);
    terrain->ApplyBuildingBase(b.entity.get(), 1, 1.0f, 0);
    EXPECT_EQ(CountNonZero(4), 1) << c.x << " " << c.y;
    EXPECT_FLOAT_EQ(Weight(c.vx, c.vy, 4), 1.0f) << c.x << " " << c.y;
    terrain->ApplyBuildingBase(b.entity.get(), 1, -1.0f, 0);
  }
}

TEST_F(TerrainOverlaysTest, BasesThatDoNothing) {
  AddBase({{{0, 0}}}, 0);
  SOverlayBuilding b(&types[1], 20.0f, 20.0f, 1);
  SEntity* e = b.entity.get();
  struct SCase {
    const char* what;
    void (*prepare)(SEntity*, CTerrain*);
    int kind;
  };
  const SCase cases[] = {
      {"kind 0", [](SEntity*, CTerrain*) {}, 0},
      {"kind 4", [](SEntity*, CTerrain*) {}, 4},
      {"not a building", [](SEntity* x, CTerrain*) { x->Id.kind = 1; }, 1},
      {"no OnBuild data", [](SEntity* x, CTerrain*) { x->apData[ED_ONBUILD] = nullptr; }, 1},
      {"game flag 0x20000", [](SEntity*, CTerrain*) { g_TerrainGameState.dwGameControlFlags = kTerrainGameFlagNoBases; }, 1},
      {"not ready", [](SEntity*, CTerrain* t) { t->m_dwState = TERRAIN_STATE_FILLING; }, 1},
  };
  for (const SCase& c : cases) {
    c.prepare(e, terrain);
    terrain->ApplyBuildingBase(e, c.kind, 1.0f, 0);
    EXPECT_EQ(CountNonZero(3), 0) << c.what;
    e->Id.kind = 2;
    e->apData[ED_ONBUILD] = &b.onBuildData;
    g_TerrainGameState = STerrainGameState();
    terrain->m_dwState = TERRAIN_STATE_COMPOSING;
  }
  // A terrain index outside 0 to 4, and one whose terrain is not an overlay.
  g_BuildingBases.Clear();
  AddBase({{{0, 0}}}, 5);
  terrain->ApplyBuildingBase(e, 1, 1.0f, 0);
  EXPECT_EQ(CountNonZero(2) + CountNonZero(3) + CountNonZero(4) + CountNonZero(5), 0);
  // The control case: the same building with a valid base changes the ground.
  g_BuildingBases.Clear();
  AddBase({{{0, 0}}}, 0);
  terrain->ApplyBuildingBase(e, 1, 1.0f, 0);
  EXPECT_EQ(CountNonZero(3), 1);
}

TEST_F(TerrainOverlaysTest, RadiusTableEndsAtIndex25) {
  EXPECT_FLOAT_EQ(TerrainSpreadRadius(25), 10.6f);
  EXPECT_FLOAT_EQ(TerrainSpreadRadius(20), 8.1f);
  EXPECT_FLOAT_EQ(TerrainSpreadRadius(0), 0.1f);
  EXPECT_LT(TerrainSpreadRadius(26), 0.0f);
  // A source whose index reaches 26 spreads nothing; the last index below
  // does.
  const int size = GetGridShape(1)->ucSizeX;
  const int below = size + 2 * ((25 - size) / 2);  // 24 or 25
  for (const int index : {below, below + 2}) {
    SetEyeRange(static_cast<float>((index - size) / 2) + 0.5f);
    SOverlayBuilding b(&types[1], 32.0f, 32.0f, 1);
    terrain->AddSpreadSource(b.entity.get());
    LONG raised = 0;
    for (LONG y = 0; y <= kOverlayMapSize; ++y)
      for (LONG x = 0; x <= kOverlayMapSize; ++x) raised += terrain->GetVertex(x, y)->sSpreadTarget;
    if (index >= 26) {
      EXPECT_EQ(raised, 0) << index;
    } else {
      // The disc of the table's radius around the centre (16, 16).
      const float r = TerrainSpreadRadius(index);
      EXPECT_EQ(terrain->GetVertex(16 + static_cast<LONG>(r), 16)->sSpreadTarget, 1);
      EXPECT_EQ(terrain->GetVertex(16 + static_cast<LONG>(r) + 1, 16)->sSpreadTarget, 0);
      EXPECT_GT(raised, 250);
      terrain->RemoveSpreadSource(b.entity.get());
    }
  }
}

TEST_F(TerrainOverlaysTest, OverlappingSourcesAddUpAndRemovingOneShrinksOnlyItsOwnPart) {
  SetEyeRange(2.0f);
  SOverlayBuilding a(&types[1], 20.0f, 20.0f, 1);  // centre (10, 10)
  SOverlayBuilding b(&types[1], 28.0f, 20.0f, 1);  // centre (14, 10)
  const float r = TerrainSpreadRadius(GetGridShape(1)->ucSizeX + 4);
  terrain->AddSpreadSource(a.entity.get());
  terrain->AddSpreadSource(b.entity.get());
  Drain();
  auto inA = [&](LONG x, LONG y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= r * r; };
  auto inB = [&](LONG x, LONG y) { return (x - 14) * (x - 14) + (y - 10) * (y - 10) <= r * r; };
  for (LONG y = 0; y <= kOverlayMapSize; ++y)
    for (LONG x = 0; x <= kOverlayMapSize; ++x) {
      const TerrainVertex* v = terrain->GetVertex(x, y);
      const int expected = (inA(x, y) ? 1 : 0) + (inB(x, y) ? 1 : 0);
      ASSERT_EQ(v->sSpreadTarget, expected) << x << " " << y;
      ASSERT_FLOAT_EQ(v->afOverlay[0], static_cast<float>(expected)) << x << " " << y;
    }
  EXPECT_FLOAT_EQ(Weight(12, 10, 2), 2.0f);
  terrain->RemoveSpreadSourceAndSettle(a.entity.get());
  for (LONG y = 0; y <= kOverlayMapSize; ++y)
    for (LONG x = 0; x <= kOverlayMapSize; ++x) {
      const TerrainVertex* v = terrain->GetVertex(x, y);
      ASSERT_EQ(v->sSpreadTarget, inB(x, y) ? 1 : 0) << x << " " << y;
      ASSERT_FLOAT_EQ(v->afOverlay[0], inB(x, y) ? 1.0f : 0.0f) << x << " " << y;
    }
}

TEST_F(TerrainOverlaysTest, ALockedVertexNeitherTakesNorPassesTheGrowingWave) {
  SetEyeRange(2.0f);
  // A locked column right of the centre cuts the disc.
  for (LONG y = 0; y <= kOverlayMapSize; ++y) terrain->SetVertexLock(12, y, 1);
  SOverlayBuilding a(&types[1], 20.0f, 20.0f, 1);
  terrain->AddSpreadSource(a.entity.get());
  Drain();
  EXPECT_FLOAT_EQ(Weight(11, 10, 2), 1.0f);
  EXPECT_EQ(terrain->GetVertex(12, 10)->sSpreadTarget, 1);
  EXPECT_FLOAT_EQ(Weight(12, 10, 2), 0.0f);
  EXPECT_EQ(terrain->GetVertex(13, 10)->sSpreadTarget, 1);
  EXPECT_FLOAT_EQ(Weight(13, 10, 2), 0.0f);
}

TEST_F(TerrainOverlaysTest, SpreadStepsWorkEverySixthCallAndDiagonallyEveryOther) {
  SetEyeRange(2.0f);
  SOverlayBuilding a(&types[1], 20.0f, 20.0f, 1);
  terrain->AddSpreadSource(a.entity.get());
  terrain->SpreadStep();  // works: the footprint cells take their targets
  const float afterFirst = Weight(10, 10, 2);
  EXPECT_FLOAT_EQ(afterFirst, 1.0f);
  const std::size_t front = terrain->m_aSpread[2].size();
  for (int i = 0; i < 5; ++i) terrain->SpreadStep();
  EXPECT_EQ(terrain->m_aSpread[2].size(), front);  // five idle calls
  terrain->SpreadStep();
  EXPECT_NE(terrain->m_aSpread[2].size(), front);
}

TEST_F(TerrainOverlaysTest, ObjectsLockTheirCellAndForceTheRaisedCornersByName) {
  // Corner 1 of cell (5, 5), vertex (6, 5), stands higher than the others.
  map->m_pVertexValues[6 + 5 * (kOverlayMapSize + 1)] = 0.5f;
  struct SCase {
    const char* name;
    DWORD flags;
    bool locks;
    const TerrainVertex* forced;
  };
  const SCase cases[] = {
      {"to-ramp_1", 0x4000, true, nullptr},
      {"to-hill", 0x4000, true, CTerrain::GetUpperOverride()},
      {"szikla2_big", 0x4000, true, CTerrain::GetUpperOverride()},
      {"tomocsar-lake", 0x4000, true, CTerrain::GetGroundOverride()},
      {"To-hill", 0x4000, true, nullptr},  // the names are case-sensitive
      {"rock", 0x4000, true, nullptr},
      {"to-hill", 0x2000, false, nullptr},  // without flag 0x4000 nothing
  };
  for (const SCase& c : cases) {
    map = std::make_unique<CMap>(kOverlayMapSize, kOverlayMapSize, nullptr);
    map->m_pVertexValues[6 + 5 * (kOverlayMapSize + 1)] = 0.5f;
    terrain = map->m_pTerrain;
    terrain->FillWithTerrain(table.Get(kTestTerrainGrass));
    SEntityType type;
    type.szName = c.name;
    type.dwFlags = c.flags;
    terrain->ApplyCellObject(5, 5, &type);
    for (const auto& v : {std::pair<LONG, LONG>{5, 5}, {6, 5}, {6, 6}, {5, 6}}) {
      EXPECT_EQ(terrain->GetVertex(v.first, v.second)->bSpreadLock, c.locks ? 1 : 0) << c.name;
      const bool raised = v.first == 6 && v.second == 5;
      EXPECT_EQ(terrain->GetVertex(v.first, v.second)->pOverride, raised ? c.forced : nullptr) << c.name;
    }
    EXPECT_EQ(terrain->GetVertex(4, 4)->bSpreadLock, 0);
  }
  // A forced corner takes its lists from the override; removing the cell's
  // objects clears it again.
  SEntityType hill;
  hill.szName = "to-hill";
  hill.dwFlags = 0x4000;
  terrain->ApplyCellObject(5, 5, &hill);
  terrain->SetVertexOverride(6, 5, CTerrain::GetUpperOverride());
  const TerrainLayerList* upper = terrain->GetSlotList(terrain->GetVertex(6, 5), 1);
  ASSERT_EQ(upper->dwCount, 1u);
  EXPECT_EQ(upper->aEntries[0].pTerrain, table.Get(kTerrainIdUpper));
  terrain->OnCellObjectsChanged(5, 5);  // no world: nothing stands there any more
  EXPECT_EQ(terrain->GetVertex(6, 5)->pOverride, nullptr);
}

TEST_F(TerrainOverlaysTest, DeepWaterLocksItsCorners) {
  map->GetCell(3, 3)->ucFlags |= kTerrainCellWater;
  map->GetCell(7, 7)->ucFlags |= kTerrainCellWater;
  map->GetVertex(4, 4)->fHeight = -0.26f;  // a corner of (3, 3)
  map->GetVertex(8, 8)->fHeight = -0.25f;  // the limit itself is not below it
  map->GetVertex(9, 9)->fHeight = -1.0f;   // no water flag on (8, 8)
  terrain->RebuildAll();
  for (const auto& v : {std::pair<LONG, LONG>{3, 3}, {4, 3}, {4, 4}, {3, 4}})
    EXPECT_EQ(terrain->GetVertex(v.first, v.second)->bSpreadLock, 1);
  EXPECT_EQ(terrain->GetVertex(7, 7)->bSpreadLock, 0);
  EXPECT_EQ(terrain->GetVertex(9, 9)->bSpreadLock, 0);
}

TEST_F(TerrainOverlaysTest, DirectSpreadEditsChangeTargetAndValueTogether) {
  SetEyeRange(2.0f);
  SOverlayBuilding a(&types[1], 20.0f, 20.0f, 1);
  const float r = TerrainSpreadRadius(GetGridShape(1)->iNumber);  // the edit's own radius
  terrain->EditSpreadCircle(a.entity.get(), 1);
  for (LONG y = 0; y <= kOverlayMapSize; ++y)
    for (LONG x = 0; x <= kOverlayMapSize; ++x) {
      const bool in = (x - 10) * (x - 10) + (y - 10) * (y - 10) <= r * r;
      ASSERT_EQ(terrain->GetVertex(x, y)->sSpreadTarget, in ? 1 : 0) << x << " " << y;
      ASSERT_FLOAT_EQ(Weight(x, y, 2), in ? 1.0f : 0.0f);
    }
  terrain->EditSpreadCircle(a.entity.get(), -1);
  EXPECT_EQ(CountNonZero(2), 0);
  AddBase({{{0, 0}, {2, 0}}}, 0);
  terrain->EditSpreadBase(a.entity.get(), 1, 1);
  EXPECT_FLOAT_EQ(Weight(12, 10, 2), 1.0f);
  EXPECT_EQ(CountNonZero(2), 2);
}
