// An AI event through the game server: the harvest order of a computer
// player becomes an AI command in the server's queue, runs in the next
// frame, and its execution marks the event done, so that the player's next
// retirement hands it to both receivers and frees it; another player's
// command of the same number marks nothing.
#include <gtest/gtest.h>

#include "ai/AIPlayerHolder.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "gameserver/commands/tests/CommandFamilyFakes.h"
#include "world/attributes/control/CommandController.h"
#include "gameserver/commands/tests/CommandTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"

namespace {

TEST(AIEventServer, AHarvestEventIsExecutedInTheNextFrameAndDeliveredToBothReceivers) {
  CCommandTestWorld t;
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10, 1);
  SEntity* tree = t.Spawn(TT_TREE, 30, 10, 0);
  auto* holder = new CAIPlayerHolder(1, t.w.Server()->m_pServerSide);
  g_aPlayerRecords[1].pAIHolder = holder;
  CAIPlayer& player = *holder->GetPlayer();
  SAIEntity& workerRecord = AIBindTestRecord(player, worker);
  SAIEntity& treeRecord = AIBindTestRecord(player, tree);
  auto* unit = AIGiveTestElement(player, workerRecord, eAIElementMover);
  auto* source = AIGiveTestElement(player, treeRecord, eAIElementResourceSource);
  const ULONGLONG aiSum = t.Container()->GetAICrc();
  CAIOrder* harvest = player.OrderHarvest(worker, tree, 0, 0);
  ASSERT_NE(harvest, nullptr);
  // Queued as a computer player's command (its sum is the AI's).
  EXPECT_NE(t.Container()->GetAICrc(), aiSum);
  const DWORD id = harvest->dwId;
  EXPECT_FALSE(harvest->IsExecuted());
  player.RetireEvents();
  EXPECT_NE(player.FindEvent(id), nullptr);
  t.Frame();
  ASSERT_NE(player.FindEvent(id), nullptr);
  EXPECT_TRUE(player.FindEvent(id)->IsExecuted());
  player.RetireEvents();
  EXPECT_EQ(unit->m_Delivered, (std::vector<DWORD>{id}));
  EXPECT_EQ(source->m_Delivered, (std::vector<DWORD>{id}));
  EXPECT_EQ(player.FindEvent(id), nullptr);
  EXPECT_EQ(workerRecord.dwInboxCount, 0u);
  EXPECT_EQ(treeRecord.dwInboxCount, 0u);
  // A human player's command with the same number, and an AI command of
  // another slot, reach no event.
  CAIOrder* stop = player.RaiseStop(worker);
  CAIOrder copy = *stop;
  copy.ucGroupOwner = 2;
  std::unique_ptr<CmdBase> otherSlot(MakeAIOrderCommand(copy, nullptr, {}));
  AINotifyCommandExecuted(*otherSlot);
  otherSlot->m_dwFlags &= ~kCmdFlagAICommand;
  copy.ucGroupOwner = 1;
  std::unique_ptr<CmdBase> human(MakeAIOrderCommand(copy, nullptr, {}));
  human->m_dwFlags &= ~kCmdFlagAICommand;
  AINotifyCommandExecuted(*human);
  EXPECT_FALSE(stop->IsExecuted());
  g_aPlayerRecords[1].pAIHolder = nullptr;
  delete holder;
}

}  // namespace

namespace {

// The worker tests on the game's controllers and queues: a build order
// waiting in the worker's queue counts as building (for its site, not for
// another) and leaves the worker not free for building; a harvest order
// waiting counts as harvesting; with the queue cleared, neither.
TEST(AIEventServer, TheWorkerTestsReadTheWorkersQueue) {
  CFamilyTestWorld x;
  CCommandTestWorld& t = x.t;
  SEntity* worker = t.Spawn(TT_WORKER, 10, 10, 1);
  SEntity* site = t.Spawn(TT_BUILDING, 20, 20, 1);
  SEntity* other = t.Spawn(TT_BUILDING, 30, 20, 1);
  SEntity* tree = t.Spawn(TT_TREE, 30, 10, 0);
  SAIEntity record{};
  record.pEntity = worker;
  record.eid = worker->Id;
  EXPECT_FALSE(IsWorkerBuilding(&record, nullptr));
  EXPECT_TRUE(IsWorkerFreeForBuilding(&record));
  EXPECT_FALSE(IsWorkerHarvesting(&record));
  EXPECT_TRUE(record.IsFree());
  CAIOrder order;
  order.Units = CCommandTestWorld::Ids({worker});
  order.ucGroupOwner = 1;
  order.ucKind = eAIOrderBuild;
  order.eidEntity = site->Id;
  order.wEntityType = TT_BUILDING;
  CmdBase* build = MakeAIOrderCommand(order, t.Control(), {});
  order.ucKind = eAIOrderHarvest;
  order.eidSecond = tree->Id;
  CmdBase* harvest = MakeAIOrderCommand(order, t.Control(), {});
  g_pACommand->QueueCommand(worker, build, 0);
  EXPECT_TRUE(IsWorkerBuilding(&record, nullptr));
  EXPECT_TRUE(IsWorkerBuilding(&record, site));
  EXPECT_FALSE(IsWorkerBuilding(&record, other));
  EXPECT_TRUE(IsWorkerBusyBuilding(&record, site));
  EXPECT_FALSE(IsWorkerRepairing(&record, nullptr));
  EXPECT_FALSE(IsWorkerFreeForBuilding(&record));
  EXPECT_FALSE(IsWorkerHarvesting(&record));
  g_pACommand->QueueCommand(worker, harvest, 0);
  EXPECT_TRUE(IsWorkerHarvesting(&record));
  g_pACommand->ClearCommands(worker);
  EXPECT_TRUE(IsWorkerFreeForBuilding(&record));
  EXPECT_FALSE(IsWorkerBuilding(&record, nullptr));
  EXPECT_FALSE(IsWorkerHarvesting(&record));
}

}  // namespace
