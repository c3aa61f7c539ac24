// The visual side asks the producer's real queue whether a production has
// ended: with items still queued its effect stays.
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/ProduceController.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// The building trains soldiers (one at a time, 99 s each); player 1 has
// room and means for them. Answers the soldier's type.
SEntityType& ProductionVisualTrainSoldiers(CW3TestGame& game) {
  SEntityType& building = game.World().Type(TT_BUILDING);
  building.ProduceShell->cMaxNumParallelProduces = 1;
  building.ProduceShell->produceableTypes = {{SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)}, 0, 0, 0}};
  SEntityType& soldier = game.World().Type(TT_SOLDIER);
  soldier.OnProduceShell = std::make_unique<OnProduceShell>();
  soldier.OnProduceShell->fBuildTime = 99.0f;
  for (float& amount : g_aPlayerRecords[1].afResources) amount = 1000.0f;
  for (int k = 0; k < kHeadroomKindCount; ++k) {
    g_aPlayerRecords[1].aiHeadroomProvided[k] = 100;
    g_aPlayerRecords[1].aiHeadroomMax[k] = 100;
  }
  return soldier;
}

TEST(ProductionVisualQueue, TheProductionEndWaitsForTheProducersEmptyQueue) {
  CW3TestGame game;
  ASSERT_NE(g_W3ServerHooks.pfnQueuedCount, nullptr);
  SEntityType& building = game.World().Type(TT_BUILDING);
  // The end animation keeps the end's time while it plays (990 ms).
  SW3TestObject end(29);
  W3SetSingle(building.ProduceShell->vsEnd, &end.instance);
  ProductionVisualTrainSoldiers(game);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  ASSERT_NE(visual, nullptr);
  SEntity* producer = visual->m_Id.Resolve();
  ASSERT_NE(producer, nullptr);
  if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(producer)) site->Progress = kOnBuildComplete;
  ASSERT_TRUE(g_pCAProduce->Order(producer, &game.World().Type(TT_SOLDIER), producer, 0, 0));
  ASSERT_TRUE(g_pCAProduce->Order(producer, &game.World().Type(TT_SOLDIER), producer, 0, 0));
  EXPECT_EQ(g_W3ServerHooks.pfnQueuedCount(producer), 2);
  // The start message carries no time: the production starts at the game
  // time it is taken at.
  game.SetTime(700);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_ProduceTime, 700);
  EXPECT_EQ(visual->m_bProduceEnded, 0);
  const EntityId product = game.Spawn(TT_SOLDIER)->Id;
  // One product is out, the other still queued: the production goes on.
  W3Post(20, product, 0, 1500, &visual->m_Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_bProduceEnded, 0);
  // The queue emptied: it ends.
  g_pCAProduce->CancelAll(producer);
  EXPECT_EQ(g_W3ServerHooks.pfnQueuedCount(producer), 0);
  game.SetTime(1600);
  W3Post(21, product, 0, 0, &visual->m_Id);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_bProduceEnded, 1);
  EXPECT_EQ(visual->m_ProduceTime, 1600);
}

}  // namespace

namespace {

// The queue's stage messages reach the producer's visual entity with the
// stage and the game time where its reader looks: each stage reached
// attaches the idle effect again at the game time of that frame.
TEST(ProductionVisualQueue, StageMessagesCarryTheGameTimeOfTheirFrame) {
  CW3TestGame game;
  SW3TestObject idle(29);
  SEntityType& building = game.World().Type(TT_BUILDING);
  W3SetSingle(building.vsLiving, &idle.instance);
  SEntityType& soldier = ProductionVisualTrainSoldiers(game);
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  ASSERT_NE(visual, nullptr);
  SEntity* producer = visual->m_Id.Resolve();
  if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(producer)) site->Progress = kOnBuildComplete;
  game.SetTime(5000);
  ASSERT_TRUE(g_pCAProduce->Order(producer, &soldier, producer, 0, 0));
  g_W3EntityControl.Think();
  const std::size_t before = W3Attachments(visual, kW3AttIdle).size();
  game.Server()->Think();
  const DWORD stageTime = static_cast<DWORD>(game.Server()->m_iGameTime);
  g_W3EntityControl.Think();
  const std::vector<CW3EntityDummy*> idles = W3Attachments(visual, kW3AttIdle);
  ASSERT_GT(idles.size(), before);
  EXPECT_EQ(idles.back()->StartTime, stageTime);
}

// The queue posts a finished product with the producer first (and a unit
// second): the producer's visual entity still sees its production end.
TEST(ProductionVisualQueue, AFinishedProductEndsTheProductionOfItsProducer) {
  CW3TestGame game;
  SW3TestObject end(29);
  SEntityType& building = game.World().Type(TT_BUILDING);
  W3SetSingle(building.ProduceShell->vsEnd, &end.instance);
  SEntityType& soldier = ProductionVisualTrainSoldiers(game);
  ASSERT_EQ(soldier.ProduceShell, nullptr);
  // Without a footprint the product is made in the producer (no place to
  // find on the test map).
  soldier.SquareBaseShell.reset();
  CW3Entity* visual = game.SpawnVisual(TT_BUILDING);
  ASSERT_NE(visual, nullptr);
  SEntity* producer = visual->m_Id.Resolve();
  if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(producer)) site->Progress = kOnBuildComplete;
  ASSERT_TRUE(g_pCAProduce->Order(producer, &soldier, producer, 0, 0));
  g_W3EntityControl.Think();
  ASSERT_EQ(visual->m_bProduceEnded, 0);
  DWORD endTime = 0;
  for (int frame = 0; frame < 10 && visual->m_bProduceEnded == 0; ++frame) {
    game.Server()->Think();
    endTime = static_cast<DWORD>(game.Server()->m_iGameTime);
    g_W3EntityControl.Think();
  }
  EXPECT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  EXPECT_EQ(visual->m_bProduceEnded, 1);
  EXPECT_EQ(visual->m_ProduceTime, static_cast<LONG>(endTime));
}

}  // namespace
