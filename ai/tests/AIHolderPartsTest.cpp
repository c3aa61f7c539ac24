// The holder's smaller parts: the orders it hands the game server's
// commands, the land before the player has thought twice, the strategy
// choices of the slots, the measure nodes of slot 12's player and the AI's
// shutdown.
#include <gtest/gtest.h>

#include "ai/AIConsole.h"
#include "ai/AIOrder.h"
#include "ai/objects/tests/AITestSupport.h"
#include "core/system/Measure.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/tests/TestWorld.h"

namespace {

using AIHolderParts = AITest;

TEST_F(AIHolderParts, AnOrderBecomesAQueuedCommandOfTheGameServer) {
  GameServer* server = StartTestGameServer();
  CAIPlayerHolder holder(1, server->m_pServerSide);
  CAIOrder stop;
  stop.ucKind = eAIOrderStop;
  stop.dwId = 5;
  stop.ucGroupOwner = 1;
  EXPECT_TRUE(holder.SendEvent(stop));
  // An order kind that makes no command, and a holder without the server.
  CAIOrder none;
  none.ucKind = eAIOrderNone;
  EXPECT_FALSE(holder.SendEvent(none));
  CAIPlayerHolder alone(2, nullptr);
  EXPECT_FALSE(alone.SendEvent(stop));
  delete server;
  NGameServerGlobals::Release();
}

TEST_F(AIHolderParts, TheLandIsNoneUntilThePlayerHasThoughtTwice) {
  CAIPlayerHolder holder(1, nullptr);
  MapPos pos;
  EXPECT_EQ(holder.GetLandIdAt(pos), 0u);
  ThinkAt(*holder.GetPlayer(), 3, 99);
  ThinkAt(*holder.GetPlayer(), 6, 198);
  // The map part's land analysis comes with its issue: still none.
  EXPECT_EQ(holder.GetLandIdAt(pos), 0u);
  holder.SetLandShow(0);
  EXPECT_FALSE(holder.IsLandDisplayOn());
  holder.SetLandShow(1);
  EXPECT_TRUE(holder.IsLandDisplayOn());
}

TEST_F(AIHolderParts, TheStrategyChoiceTakesTheLowBytes) {
  g_AIConsole.ResetScripts();
  EXPECT_EQ(GetStrategyChoiceCount(0), 6);
  EXPECT_EQ(GetStrategyChoiceCount(2), 6);
  SetPlayerStrategyChoice(3, 0x1204);
  EXPECT_EQ(g_AIConsole.GetScript(3), 4);
  // The slot's low byte names the entry; one past the table changes nothing.
  SetPlayerStrategyChoice(0x105, 2);
  EXPECT_EQ(g_AIConsole.GetScript(5), 2);
  SetPlayerStrategyChoice(kAIScriptTableSize, 3);
  SetPlayerStrategyChoice(kAIScriptTableSize - 1, 1);
  EXPECT_EQ(g_AIConsole.GetScript(kAIScriptTableSize - 1), 1);
  g_AIConsole.ResetScripts();
  g_dwAIExceptionCount = 3;
  ResetAIExceptionCount();
  EXPECT_EQ(g_dwAIExceptionCount, 0u);
}

TEST_F(AIHolderParts, SlotTwelvesPlayerOwnsTheAIMeasures) {
  CMeasure parent("AiThink", nullptr, 0);
  AISetThinkMeasure(&parent);
  {
    CAIPlayerHolder other(3, nullptr);
    EXPECT_EQ(g_apAIMeasures[eAIMeasureEngine], nullptr);
    EXPECT_EQ(other.GetPlayer()->GetPlayerKind(), kAIPlayerKindNormal);
    CAIPlayerHolder neutral(12, nullptr);
    EXPECT_EQ(neutral.GetPlayer()->GetPlayerKind(), kAIPlayerKindMeasures);
    const char* names[] = {"Engine", "Army",       "Micro", "Formation", "Guide", "Target", "MGroup",
                           "Temp",   "MapThink", "WorldThink", "Eye1", "Eye2",      "Eye3",  "Think"};
    for (int i = 0; i < kAIMeasureCount; ++i) {
      ASSERT_NE(g_apAIMeasures[i], nullptr) << i;
      EXPECT_STREQ(AIMeasureName(i), names[i]);
    }
    // A module's first think makes its class's measure under "Think".
    auto* module = AINew<CAITestModule>(other.GetPlayer(), other.GetPlayer(), 0u);
    module->Activate();
    ThinkAt(*other.GetPlayer(), 3, 99);
    EXPECT_NE(module->GetAIClassRegistration()->GetMeasure(), nullptr);
    module->Delete();
  }
  // Gone with slot 12's player; the classes' measures go at the shutdown,
  // which also clears the chain of live objects.
  EXPECT_EQ(g_apAIMeasures[eAIMeasureThink], nullptr);
  CAIPlayer& player = NewPlayer(1);
  auto* live = AINew<CAITestModule>(&player, &player, 0u);
  EXPECT_GT(g_AIObjectChain.count, 0);
  ReleaseAIGlobals();
  EXPECT_EQ(g_AIObjectChain.count, 0);
  EXPECT_EQ(live->GetAIClassRegistration()->GetMeasure(), nullptr);
  // The object still goes as it should.
  live->Delete();
  EXPECT_EQ(g_AIObjectChain.count, 0);
  AISetThinkMeasure(nullptr);
}

}  // namespace
