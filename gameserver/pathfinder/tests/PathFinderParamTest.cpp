/*
 * Checks three parts of the pathfinder in isolation: the single-cell step towards a target, the
 * parameter object's value through a raw-memory copy, and the walk that yields entities near a
 * cell. The walk test builds a small open grid and runs the same walk twice, so anything left over
 * from the first run would show in the second.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gameserver/pathfinder/PathFinderParam.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

TEST(CellStep, StepsAlongTheLongerAxisAndAlongYOnTies) {
  struct Case {
    CellPos from, to, step;
  };
  // From {5, 5} to {3, 2} the differences are -2 and -3, so y is longer and the step is {0, -1}.
  // At {3, 3} they tie, and y wins.
  const Case cases[] = {
      {{0, 0, 0}, {3, 3, 0}, {0, 1, 0}},   {{0, 0, 0}, {3, 1, 0}, {1, 0, 0}},
      {{0, 0, 0}, {-2, 0, 0}, {-1, 0, 0}}, {{5, 5, 0}, {5, -9, 0}, {0, -1, 0}},
      {{5, 5, 0}, {3, 2, 0}, {0, -1, 0}},  {{-3, 4, 0}, {9, 7, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const CellPos s = CellStep(c.from, c.to);
    EXPECT_EQ(s.x, c.step.x) << c.to.x << "," << c.to.y;
    EXPECT_EQ(s.y, c.step.y) << c.to.x << "," << c.to.y;
    EXPECT_EQ(s.level, 0);
  }
}

TEST(CPFParam, KeepsItsValueThroughTheCopyProtocol) {
  CPFParam param(0x1234u);
  EXPECT_STREQ(param.GetClassName(), "CPFParam");
  EXPECT_EQ(param.GetSize(), 16u);
  EXPECT_EQ(param.GetVersion(), 1000u);
  // The copy is built in raw storage, so it needs the class's alignment and an explicit destructor
  // call below.
  alignas(CPFParam) unsigned char copy[sizeof(CPFParam)];
  EXPECT_EQ(param.CopyTo(copy), 16u);
  EXPECT_EQ(reinterpret_cast<CPFParam*>(copy)->m_dwValue, 0x1234u);
  reinterpret_cast<CPFParam*>(copy)->~CPFParam();
}

// Entities on the cells of the wave come out once each, however many wave
// cells they cover; the walk gives its wave and mark buffer back at the end.
TEST(EntityAreaWalk, HandsOutEachEntityOnce) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  TestEntity big(2);  // covers several cells
  TestEntity small(0);
  TestEntity far(0);
  ASSERT_GT(AddEntityToGrid(scene.grid(), &big.entity, scene.At(6, 5)), 1);
  ASSERT_EQ(AddEntityToGrid(scene.grid(), &small.entity, scene.At(4, 4)), 1);
  ASSERT_EQ(AddEntityToGrid(scene.grid(), &far.entity, scene.At(15, 15)), 1);
  const WORD takesBefore = g_PlasmaPosPool.m_wOpenCount;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CEntityAreaWalk walk;
    walk.Start(nullptr, scene.At(4, 4), 3.0f, 0, 12);
    std::vector<SEntity*> seen;
    while (SEntity* e = walk.Next()) seen.push_back(e);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], &small.entity) << "the nearest band comes first";
    EXPECT_EQ(seen[1], &big.entity);
    EXPECT_EQ(walk.m_pQuery, nullptr);
    EXPECT_EQ(walk.m_pMarks, nullptr);
    EXPECT_EQ(g_PlasmaPosPool.m_wOpenCount, takesBefore);
  }
  // The entities are locals declared after the scene and die before it, so they leave the grid
  // first.
  RemoveEntityFromGrid(&big.entity);
  RemoveEntityFromGrid(&small.entity);
  RemoveEntityFromGrid(&far.entity);
  ExpectNoMarksLeft(scene);
}

}  // namespace
