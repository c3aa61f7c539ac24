// An enemy's worker in the power sums: the enemy-block filter (static
// units and available workers) takes a worker of another player unless it
// harvests a resource in one of the harvest's three working states
// (felling, working the resource, unloading at home); a worker on its way
// to a resource or home counts as a fighter, and so does one without a
// resource.
#include <gtest/gtest.h>

#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/entities/AIUnitTests.h"
#include "world/attributes/harvest/Harvest.h"

namespace {

constexpr DWORD kEnemyBlockFilter = kAIArmyStatic | kAIArmyWorkersAvailable;

class AIEnemyWorker : public AIArmy {};

TEST_F(AIEnemyWorker, OnlyTheThreeWorkingStatesOfAHarvestKeepAnEnemyWorkerOutOfThePowerSums) {
  SAIEntity* worker = Unit(TT_WORKER, 20, 20, kArmyEnemySlot);
  ASSERT_NE(worker, nullptr);
  const CAIE* mover = AIMoverOf(worker);
  ASSERT_TRUE(IsWorker(mover));
  // Without a resource it is free to fight in every state.
  CHarvestPart* part = g_pCAHarvest->GetHarvestPart(worker->pEntity);
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(IsArmyUnit(mover, kEnemyBlockFilter));
  SEntity* tree = game.Place(TT_TREE, 24, 20, 12);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(g_pCAHarvest->StartHarvest(worker->pEntity, tree, 0, 0, 0));
  ASSERT_TRUE(g_pCAHarvest->HasValidTarget(worker->pEntity));
  const struct {
    BYTE state;
    bool counted;
  } cases[] = {
      {eHarvestWhereToGo, true},        {eHarvestGoingToResourceNear, true},
      {eHarvestGoingToResource, true},  {eHarvestTryToHarvest, true},
      {eHarvestRotateToResource, true}, {eHarvestAttackResource, false},
      {eHarvestGarrisonToResource, true}, {eHarvesting, false},
      {eHarvestUnGarrisonFromResource, true}, {eHarvestGarrisonToHome, true},
      {eHarvestUnPack, false},          {eHarvestUnGarrisonFromHome, true},
  };
  for (const auto& c : cases) {
    part->m_ucActionState = c.state;
    EXPECT_EQ(IsArmyUnit(mover, kEnemyBlockFilter), c.counted) << "state " << int{c.state};
    // Workers never join a block's sums without a worker flag.
    EXPECT_FALSE(IsArmyUnit(mover, kAIArmyStatic)) << "state " << int{c.state};
  }
  // The harvest stopped: a worker in a working state without its resource
  // counts again.
  g_pCAHarvest->StopHarvest(worker->pEntity);
  part->m_ucActionState = eHarvesting;
  EXPECT_FALSE(g_pCAHarvest->HasValidTarget(worker->pEntity));
  EXPECT_TRUE(IsArmyUnit(mover, kEnemyBlockFilter));
}

}  // namespace
