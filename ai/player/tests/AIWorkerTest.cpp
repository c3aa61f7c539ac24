// The economy's tests of a worker: building (also by a build order still
// queued), repairing one building or any, busy, free for a building job
// (not while locked, tied to a building job or with a build order waiting)
// and harvesting; and the same questions answered by the game's
// controllers on a worker of the test game.
#include <gtest/gtest.h>

#include "ai/player/tests/AIRecordTestSupport.h"
#include "gameserver/commands/CmdBase.h"
#include "world/tests/TestWorld.h"

namespace {

class AIWorker : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SAITestActivity::Clear();
    AISetEntityActivity(&SAITestActivity::Answers());
    player = &NewPlayer(1);
    unit = world.Spawn(TT_WORKER, 1, 10, 10);
    x = world.Spawn(TT_BUILDING, 1, 20, 20);
    y = world.Spawn(TT_BUILDING, 1, 30, 20);
    worker = &AIBindTestRecord(*player, unit);
  }
  void TearDown() override {
    worker->ReleaseRecord();
    AISetEntityActivity(nullptr);
    SAITestActivity::Clear();
    AITest::TearDown();
  }
  CTestWorld world;
  CAIPlayer* player = nullptr;
  SEntity* unit = nullptr;
  SEntity* x = nullptr;
  SEntity* y = nullptr;
  SAIEntity* worker = nullptr;
};

TEST_F(AIWorker, AQueuedBuildOrderCountsAsBuildingAndIsNotFree) {
  EXPECT_FALSE(IsWorkerBuilding(worker, nullptr));
  EXPECT_TRUE(IsWorkerFreeForBuilding(worker));
  SAITestActivity::queued.insert({unit, {eCmdBuild, x}});
  EXPECT_TRUE(IsWorkerBuilding(worker, nullptr));
  EXPECT_TRUE(IsWorkerBuilding(worker, x));
  EXPECT_FALSE(IsWorkerBuilding(worker, y));
  EXPECT_TRUE(IsWorkerBusyBuilding(worker, nullptr));
  EXPECT_FALSE(IsWorkerFreeForBuilding(worker));
  // The build controller's building, with its building.
  SAITestActivity::queued.clear();
  SAITestActivity::building.insert(unit);
  SAITestActivity::buildTarget[unit] = y;
  EXPECT_TRUE(IsWorkerBuilding(worker, nullptr));
  EXPECT_TRUE(IsWorkerBuilding(worker, y));
  EXPECT_FALSE(IsWorkerBuilding(worker, x));
  EXPECT_FALSE(IsWorkerRepairing(worker, nullptr));
  // Another command type queued is no build order.
  SAITestActivity::building.clear();
  SAITestActivity::queued.insert({unit, {eCmdHarvest, x}});
  EXPECT_FALSE(IsWorkerBuilding(worker, nullptr));
  EXPECT_TRUE(IsWorkerFreeForBuilding(worker));
}

TEST_F(AIWorker, ARepairingWorkerIsBusyForItsBuildingAndForNoneOnly) {
  SAITestActivity::repairing.insert(unit);
  SAITestActivity::buildTarget[unit] = x;
  EXPECT_TRUE(IsWorkerRepairing(worker, x));
  EXPECT_TRUE(IsWorkerRepairing(worker, nullptr));
  EXPECT_FALSE(IsWorkerRepairing(worker, y));
  EXPECT_TRUE(IsWorkerBusyBuilding(worker, x));
  EXPECT_TRUE(IsWorkerBusyBuilding(worker, nullptr));
  EXPECT_FALSE(IsWorkerBusyBuilding(worker, y));
  EXPECT_FALSE(IsWorkerBuilding(worker, nullptr));
}

TEST_F(AIWorker, FreeForBuildingByTheBuilderElement) {
  // No build data and no queued order: free.
  EXPECT_TRUE(IsWorkerFreeForBuilding(worker));
  auto* builder = AIGiveTestElement(*player, *worker, eAIElementBuilder);
  const struct {
    const char* name;
    bool locked;
    DWORD job;
    bool free;
  } cases[] = {{"nothing", false, 0, true}, {"locked", true, 0, false},   {"job kind 1", false, 1, true},
               {"job kind 2", false, 2, false}, {"job kind 3", false, 3, true}, {"job kind 5", false, 5, true},
               {"job kind 6", false, 6, false}, {"job kind 7", false, 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    builder->m_bLocked = c.locked;
    builder->m_dwJobKind = c.job;
    EXPECT_EQ(IsWorkerFreeForBuilding(worker), c.free);
  }
}

TEST_F(AIWorker, HarvestingByTheControllerOrAQueuedOrder) {
  EXPECT_FALSE(IsWorkerHarvesting(worker));
  SAITestActivity::harvestWork.insert(unit);
  EXPECT_TRUE(IsWorkerHarvesting(worker));
  SAITestActivity::harvestWork.clear();
  SAITestActivity::queued.insert({unit, {eCmdHarvest, nullptr}});
  EXPECT_TRUE(IsWorkerHarvesting(worker));
  // No record, or a record without entity: none of the tests holds.
  SAIEntity empty{};
  for (const SAIEntity* record : {static_cast<const SAIEntity*>(nullptr), static_cast<const SAIEntity*>(&empty)}) {
    EXPECT_FALSE(IsWorkerBuilding(record, nullptr));
    EXPECT_FALSE(IsWorkerRepairing(record, nullptr));
    EXPECT_FALSE(IsWorkerHarvesting(record));
    EXPECT_FALSE(IsWorkerFreeForBuilding(record));
  }
  EXPECT_FALSE(CanReachOtherLands(player));
}

// The game's answers on an entity without controllers' data: nothing
// holds, and the free test answers true.
TEST_F(AIWorker, TheGamesAnswersWithoutControllerData) {
  AISetEntityActivity(nullptr);
  EXPECT_EQ(&AIGetEntityActivity(), &AIGameEntityActivity());
  EXPECT_FALSE(IsWorkerBuilding(worker, nullptr));
  EXPECT_FALSE(IsWorkerRepairing(worker, nullptr));
  EXPECT_FALSE(IsWorkerHarvesting(worker));
  EXPECT_TRUE(IsWorkerFreeForBuilding(worker));
  EXPECT_TRUE(worker->IsFree());
  unit->DeadTime = 5;
  EXPECT_FALSE(worker->IsFree());
  unit->DeadTime = 0;
}

}  // namespace
