// The walking distance of the computer player on the AI's test world: one
// flood of the path finder from the target fills a byte table per map
// level; a place behind a wall is as far as the walk around it, places the
// flood did not reach answer 99999, and the tables are filled again only
// when the started timer is due.
#include <gtest/gtest.h>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIMapDistanceMapTable.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AIMapShelterTest.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/pathfinder/PathCore.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

class AIMapDistanceTest : public AIMapShelterTest {
 protected:
  void SetUp() override {
    AIMapShelterTest::SetUp();
    width = shelter->GetWidth();
    depth = shelter->GetDepth();
    player->m_bThinking = 1;
    player->m_dwClock = 1000;
  }
  void TearDown() override {
    if (distance != nullptr) distance->Delete();
    distance = nullptr;
    AIMapShelterTest::TearDown();
  }
  CAIMapDistance* Make(float range, const MapPos& target) {
    distance = AINew<CAIMapDistance>(player, player, range);
    distance->SetTarget(target);
    return distance;
  }

  CAIMapDistance* distance = nullptr;
  LONG width = 0;
  LONG depth = 0;
};

TEST_F(AIMapDistanceTest, OneTablePerMapLevelOfTheMapPartAtHalfResolution) {
  Make(40.0f, Cell(20, 20));
  ASSERT_EQ(distance->m_Tables.count, 1);
  const auto* table = static_cast<CAIMapDistance_MapTable*>(distance->m_Tables.head);
  EXPECT_EQ(table->GetLevel(), Cell(0, 0).GetMapGrid());
  EXPECT_EQ(table->GetWidth(), static_cast<DWORD>(width / 2 + 1));
  // The target's own cell is 0 away.
  bool reached = false;
  EXPECT_EQ(distance->GetDistance(Cell(20, 20), &reached), 0.0f);
  EXPECT_TRUE(reached);
}

TEST_F(AIMapDistanceTest, APlaceBehindAWallIsAsFarAsTheWalkAroundIt) {
  ASSERT_GT(width, 60);
  ASSERT_GT(depth, 60);
  // A wall at column 30 from row 0 to row 49: the way from (20, 10) to
  // (40, 10) runs around its end at row 50.
  Wall(30, 0, 50);
  Make(100.0f, Cell(20, 10));
  bool reached = false;
  const float behind = distance->GetDistance(Cell(40, 10), &reached);
  EXPECT_TRUE(reached);
  // Straight: 20 grid cells (10 in AI distance); on foot at least 80 grid
  // cells down and up (40).
  EXPECT_GT(behind, 35.0f);
  // Open ground the same straight distance away on the wall's side.
  const float open = distance->GetDistance(Cell(20, 30), &reached);
  EXPECT_TRUE(reached);
  EXPECT_LE(open, 12.0f);
  EXPECT_GE(open, 8.0f);
}

TEST_F(AIMapDistanceTest, APlaceTheFloodDidNotReachIs99999AndNotReached) {
  Make(10.0f, Cell(10, 10));
  bool reached = true;
  // 50 grid cells away: beyond twice the range of 10.
  EXPECT_EQ(distance->GetDistance(Cell(60, 10), &reached), 99999.0f);
  EXPECT_FALSE(reached);
  // A position of no map: no table.
  reached = true;
  EXPECT_EQ(distance->GetDistance(MapPos(), &reached), 99999.0f);
  EXPECT_FALSE(reached);
  // A place walled in on all sides is not reached either.
  distance->Delete();
  distance = nullptr;
  Wall(40, 38, 43);
  Wall(44, 38, 43);
  for (LONG x = 40; x <= 44; ++x) {
    for (int layer = 0; layer < 2; ++layer) {
      SetCellCode(Cell(0, 0).GetMapGrid(), x, 38, 2, layer);
      SetCellCode(Cell(0, 0).GetMapGrid(), x, 42, 2, layer);
    }
  }
  PendingGridUpdates::Flush();
  Make(100.0f, Cell(10, 10));
  reached = true;
  EXPECT_EQ(distance->GetDistance(Cell(42, 40), &reached), 99999.0f);
  EXPECT_FALSE(reached);
}

TEST_F(AIMapDistanceTest, TwoPositionsOfOneCoarseCellGiveTheSameValue) {
  Make(100.0f, Cell(10, 10));
  bool a = false;
  bool b = false;
  EXPECT_EQ(distance->GetDistance(Cell(30, 30), &a), distance->GetDistance(Cell(31, 31), &b));
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

TEST_F(AIMapDistanceTest, TheCostByteIsTruncatedAndNever255) {
  struct SCase {
    float cost;
    BYTE expected;
  };
  const SCase cases[] = {{0.0f, 0}, {3.9f, 0}, {4.0f, 1}, {1015.9f, 253}, {1016.0f, 254},
                         {1020.0f, 254}, {5000.0f, 254}, {-1.0f, 0}};
  for (const SCase& c : cases) EXPECT_EQ(CAIMapDistance::CostByte(c.cost, 2), c.expected) << c.cost;
}

TEST_F(AIMapDistanceTest, BeforeTheFirstTimedRecomputationTheFirstRangeHolds) {
  Make(10.0f, Cell(10, 10));
  distance->Start(60000, 100.0f);
  bool reached = true;
  EXPECT_EQ(distance->GetDistance(Cell(60, 10), &reached), 99999.0f);
  EXPECT_FALSE(reached);
  player->m_dwClock += 59999;
  EXPECT_EQ(distance->GetDistance(Cell(60, 10), &reached), 99999.0f);
  // Due: the long range reaches the place.
  player->m_dwClock += 1;
  const float d = distance->GetDistance(Cell(60, 10), &reached);
  EXPECT_TRUE(reached);
  EXPECT_GE(d, 22.0f);
  EXPECT_LE(d, 27.0f);
}

// An object at a position with a radius.
class CAIDistanceProbe : public CAIMassObject {
 public:
  CAIDistanceProbe(const MapPos& pos, float radius) : m_Pos(pos), m_fRadius(radius) {}
  MapPos* GetMapPos(MapPos* out) const override {
    *out = m_Pos;
    return out;
  }
  float xmGetRadius() const override { return m_fRadius; }
  MapPos m_Pos;
  float m_fRadius;
};

TEST_F(AIMapDistanceTest, TheDistanceToAnObjectLosesItsRadiusButNotBelowZero) {
  Make(100.0f, Cell(10, 10));
  bool reached = false;
  const float plain = distance->GetDistance(Cell(10, 40), &reached);
  ASSERT_GT(plain, 6.0f);
  const CAIDistanceProbe near(Cell(10, 40), 4.0f);
  EXPECT_EQ(distance->GetDistanceToObject(&near, &reached), plain - 4.0f);
  const CAIDistanceProbe big(Cell(10, 40), plain + 10.0f);
  EXPECT_EQ(distance->GetDistanceToObject(&big, &reached), 0.0f);
}

TEST_F(AIMapDistanceTest, TheNearDistanceIsThatOfTheFirstReachedCellOfTheShape) {
  // A target walled into a box: the box's inner cells are reached, the
  // outside is not.
  Wall(30, 30, 37);
  Wall(36, 30, 37);
  for (LONG x = 30; x <= 36; ++x)
    for (int layer = 0; layer < 2; ++layer) {
      SetCellCode(Cell(0, 0).GetMapGrid(), x, 30, 2, layer);
      SetCellCode(Cell(0, 0).GetMapGrid(), x, 36, 2, layer);
    }
  PendingGridUpdates::Flush();
  Make(100.0f, Cell(33, 33));
  bool reached = true;
  EXPECT_EQ(distance->GetDistance(Cell(20, 20), &reached), 99999.0f);
  EXPECT_FALSE(reached);
  // Of the cells around (20, 20) none is reached either.
  EXPECT_EQ(distance->GetDistanceNear(Cell(20, 20), &reached), 99999.0f);
  EXPECT_FALSE(reached);
  // Around (33, 33) the first cell is the position's own.
  EXPECT_EQ(distance->GetDistanceNear(Cell(33, 33), &reached), 0.0f);
  EXPECT_TRUE(reached);
}

}  // namespace
