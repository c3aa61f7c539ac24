// A formation laid out on a real map grid through the path finder: the
// slots are cells the members can stand on and reach in a line.
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/entities/FootprintShells.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "world/attributes/formations/FormationGroup.h"

namespace {

// Row 8 is a wall from x = 0 to 27.
std::vector<std::string> FormationWalled() {
  std::vector<std::string> rows(16, std::string(32, '.'));
  for (int x = 0; x < 28; ++x) rows[8][static_cast<size_t>(x)] = '#';
  return rows;
}

struct FormationGridTest : ::testing::Test {
  FormationGridTest() : scene(FormationWalled()), finder(nullptr) {}
  // Three units side by side, with the footprint radius of a small unit.
  void Place() {
    for (LONG i = 0; i < 3; ++i) {
      members[i] = scene.Unit(4 + 2 * i, 12);
      scene.units.back()->type.SquareBaseShell = std::make_unique<SquareBaseShell>();
      group->AddMember(members[i]);
    }
  }
  Complexid At(LONG x, LONG y) {
    Complexid target;
    target.AssignMapPos(scene.At(x, y));
    return target;
  }

  EntityScene scene;
  IPathFinder finder;
  std::unique_ptr<FormationGroup> group = std::make_unique<FormationGroup>();
  SEntity* members[3] = {};
};

TEST_F(FormationGridTest, TheSlotsAreFreeCellsInOneRow) {
  Place();
  const float north = 0.0f;
  group->SetFormationTarget(At(16, 12), 1, 0, &north);
  const EntFormChain& chain = group->GetGround();
  EXPECT_EQ(chain.m_ucOk, 1);
  ASSERT_EQ(chain.GetMemberCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const MapPos& goal = chain.GetRecord(i).target;
    EXPECT_TRUE(goal.IsValid()) << i;
    EXPECT_EQ(goal.sp.y, 12) << i;
    EXPECT_TRUE(finder.CanStandAt(members[i], goal)) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(goal.Equals(chain.GetRecord(j).target)) << i << " " << j;
  }
  ExpectNoMarksLeft(scene.grid());
}

TEST_F(FormationGridTest, AnOrderOntoTheWallMovesTheFormationOffIt) {
  Place();
  const float north = 0.0f;
  group->SetFormationTarget(At(6, 8), 1, 0, &north);
  const EntFormChain& chain = group->GetGround();
  EXPECT_EQ(chain.m_ucOk, 1);
  ASSERT_EQ(chain.GetMemberCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const MapPos& goal = chain.GetRecord(i).target;
    EXPECT_TRUE(goal.IsValid()) << i;
    EXPECT_NE(goal.sp.y, 8) << i;
    EXPECT_TRUE(finder.CanStandAt(members[i], goal)) << i;
  }
  ExpectNoMarksLeft(scene.grid());
}

}  // namespace
