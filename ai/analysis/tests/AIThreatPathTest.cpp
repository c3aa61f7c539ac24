// The power-grid checks of the threat-aware paths: the safe node to rejoin
// an earlier path at, the safety of the path ahead, the smoother's step test,
// the cell class of a coarse cell, and the path-finder parameters.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/grid/WaypointList.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/AreaQuery.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

class AIThreatPathTest : public AITest {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    AITest::SetUp();
    CreateQueryMarkBuffers();
    CShapeQuery::InitPool();
    AWorld::CreateWorld(world.MapEntity(), kTestMapSize, kTestMapSize);
  }
  void TearDown() override {
    AITest::TearDown();
    CShapeQuery::FreePool();
    AWorld::DeleteWorld(world.MapEntity());
    FreeQueryMarkBuffers();
  }
  // The player of slot 1 with the world element of the test map.
  CAIPlayer& Player(DWORD mode = kAIModeSelfDriven) {
    return AIGiveTestWorldElement(NewPlayer(kAITestSlot), world, mode);
  }
  CAIE_World& World(CAIPlayer& player) { return *AIGetWorldElement(&player, Pos(0, 0)); }
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // Power of one power cell (range 0) at the half cell of (x, y): reach
  // power of the ground and air weights with inner 1, zone power only with
  // inner 0.
  void Power(CAIPlayer& player, SHORT x, SHORT y, LONG inner, float ground, float air) {
    World(player).AddUnitPower(AIPowerTestUnit(player, world, x, y, inner, 0, ground, air));
  }
  // A path along y at x from y0 (count nodes).
  std::vector<MapPos> Path(SHORT x, SHORT y0, int count) {
    std::vector<MapPos> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back(Pos(x, static_cast<SHORT>(y0 + i)));
    return nodes;
  }

  CAITestWorld world;
};

TEST_F(AIThreatPathTest, FindSafeNodeOnPathTakesTheFirstNodeAtMostTheLimit) {
  CAIPlayer& player = Player();
  // Ground reach power over the power cells of y 20..23 at x 20.
  Power(player, 20, 20, 1, 2.0f, 0.0f);
  Power(player, 20, 22, 1, 2.0f, 0.0f);
  const CAIP_Power& power = *AIGetPowerPart(&player);
  const std::vector<MapPos> path = Path(20, 18, 10);  // y 18 .. 27
  const LONG n = static_cast<LONG>(path.size());
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 0, n - 1, kAIPowerGround, false), 0);
  // From node 2 (y 20) the first safe node is node 6 (y 24).
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 2, n - 1, kAIPowerGround, false), 6);
  // Every node of the range carries power: -1.
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 2, 5, kAIPowerGround, false), -1);
  // The air layer, and a layer other than 0 and 1, see no ground power.
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 2, 5, kAIPowerAir, false), 2);
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 2, 5, 2, true), 2);
  // A last index past the end stops at the path's last node.
  EXPECT_EQ(FindSafeNodeOnPath(power, path.data(), n, 9, 99, kAIPowerGround, false), 9);
}

TEST_F(AIThreatPathTest, IsPathSafeAheadStopsAtThePathsLastNode) {
  CAIPlayer& player = Player();
  Power(player, 20, 24, 1, 2.0f, 0.0f);
  const CAIP_Power& power = *AIGetPowerPart(&player);
  const std::vector<MapPos> path = Path(20, 18, 6);  // y 18 .. 23
  const LONG n = static_cast<LONG>(path.size());
  EXPECT_TRUE(IsPathSafeAhead(power, path.data(), n, 0, 100, kAIPowerGround, false));
  const std::vector<MapPos> longer = Path(20, 18, 8);  // y 18 .. 25
  EXPECT_TRUE(IsPathSafeAhead(power, longer.data(), 8, 0, 5, kAIPowerGround, false));
  EXPECT_FALSE(IsPathSafeAhead(power, longer.data(), 8, 0, 6, kAIPowerGround, false));
  EXPECT_TRUE(IsPathSafeAhead(power, longer.data(), 8, 0, 6, 3, false));
}

TEST_F(AIThreatPathTest, PathChecksWalkTheNodesOfAWaypointList) {
  CAIPlayer& player = Player();
  // Ground reach power over the power cells of y 20..23 at x 20.
  Power(player, 20, 20, 1, 2.0f, 0.0f);
  Power(player, 20, 22, 1, 2.0f, 0.0f);
  const CAIP_Power& power = *AIGetPowerPart(&player);
  WaypointList path;
  path.Init(999);
  for (const MapPos& pos : Path(20, 18, 10)) path.AppendPos(pos);  // y 18 .. 27
  const struct {
    LONG first;
    LONG last;
    BYTE layer;
    LONG safe;
  } finds[] = {{0, 9, kAIPowerGround, 0}, {2, 9, kAIPowerGround, 6}, {2, 5, kAIPowerGround, -1},
               {2, 5, kAIPowerAir, 2},    {9, 99, kAIPowerGround, 9}, {12, 20, kAIPowerGround, -1}};
  for (const auto& c : finds) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    EXPECT_EQ(FindSafeNodeOnPath(power, path, c.first, c.last, c.layer, false), c.safe);
  }
  // Ahead of node 0: nodes 0 .. 1 are safe, node 2 is not.
  EXPECT_TRUE(IsPathSafeAhead(power, path, 0, 1, kAIPowerGround, false));
  EXPECT_FALSE(IsPathSafeAhead(power, path, 0, 2, kAIPowerGround, false));
  EXPECT_TRUE(IsPathSafeAhead(power, path, 6, 100, kAIPowerGround, false));
  EXPECT_TRUE(IsPathSafeAhead(power, path, 0, 100, 2, true));
  // A transport waypoint counts as safe.
  WaypointList jump;
  jump.Init(999);
  jump.AppendPos(Pos(20, 20));
  jump.AppendTransport(EntityId(), EntityId());
  EXPECT_EQ(FindSafeNodeOnPath(power, jump, 0, 1, kAIPowerGround, false), 1);
  EXPECT_TRUE(IsPathSafeAhead(power, jump, 1, 5, kAIPowerGround, false));
}

TEST_F(AIThreatPathTest, PathStepSafeReadsTheLayersPowerAndTheFlags) {
  CAIPlayer& player = Player();
  // Reach ground power at (20, 20), zone (secondary) air power at (40, 40).
  Power(player, 20, 20, 1, 2.0f, 0.0f);
  Power(player, 40, 40, 0, 0.0f, 1.0f);
  const CAIE_World* w = &World(player);
  const CellPos ground{20, 20, 0};
  const CellPos zoneAir{40, 40, 0};
  const CellPos open{30, 30, 0};
  const struct {
    const char* what;
    CellPos cell;
    DWORD flags;
    BYTE layer;
    bool avoidSecondary;
    bool safe;
  } cases[] = {
      {"open", open, 0, 0, false, true},
      {"ground power, layer 0", ground, 0, 0, false, false},
      {"ground power, layer 1", ground, 0, 1, false, true},
      {"ground power, layer 2", ground, 0, 2, true, true},
      {"plain", ground, kAIPathPlain, 0, false, true},
      {"plain with power cost", ground, kAIPathPlain | kAIPathCostPower, 1, false, false},
      {"zone air, layer 1", zoneAir, 0, 1, false, true},
      {"zone air, layer 1, avoid", zoneAir, 0, 1, true, false},
      {"zone air, layer 0, avoid", zoneAir, 0, 0, true, true},
      {"outside the grid", CellPos{-4, 20, 0}, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PathStepSafe(w, c.cell, c.flags, c.layer, c.avoidSecondary), c.safe);
  }
  EXPECT_TRUE(PathStepSafe(nullptr, ground, 0, 0, true));
}

TEST_F(AIThreatPathTest, PathCellClassIsThreeForAnEmptyBlock) {
  CAIPlayer& player = Player();
  const CAIE_World& w = World(player);
  EXPECT_EQ(PathCellClass(w, 1, 1), 3);
  Power(player, 20, 20, 1, 2.0f, 0.0f);
  LONG counted = -1;
  for (LONG y = 0; y < w.GetBlockHeight() && counted < 0; ++y)
    for (LONG x = 0; x < w.GetBlockWidth(); ++x)
      if (w.BlockCountAt(x, y) != 0) {
        counted = y * w.GetBlockWidth() + x;
        EXPECT_EQ(PathCellClass(w, x, y), 2);
        break;
      }
  EXPECT_GE(counted, 0);
  // Outside the blocks: a counter of 0.
  EXPECT_EQ(PathCellClass(w, -1, 0), 3);
}

TEST(AIPathFinderParams, CarryTheirKindAndValue) {
  int target = 0;
  CPFParam_pointer pointer(3, &target);
  EXPECT_EQ(pointer.m_dwValue, 3u);
  EXPECT_EQ(pointer.m_pPointer, &target);
  EXPECT_STREQ(pointer.GetClassName(), "CPFParam_pointer");
  float value = 1.0f;
  CPFParam_float number(1, &value);
  EXPECT_EQ(number.m_dwValue, 1u);
  EXPECT_EQ(number.m_pValue, &value);
  EXPECT_STREQ(number.GetClassName(), "CPFParam_float");
  CPFParam_float none(4, nullptr);
  EXPECT_EQ(none.m_pValue, nullptr);
  EXPECT_EQ(none.GetSize(), sizeof(CPFParam_float));
}

}  // namespace
