// The think nodes made by class name: every class a strategy or tactic
// makes by name has its maker in the game program however it is linked,
// and a maker registered while it lives goes before the built-in one.
#include <gtest/gtest.h>

#include "ai/AIComponent.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"

namespace {

using AIThinkNodeTable = AITest;

TEST_F(AIThinkNodeTable, EveryClassMadeByNameHasItsMaker) {
  // The names the strategies, race tactics and unit elements pass to
  // AICreateThinkNode.
  const char* const names[] = {
      "CAITactics_ArmyCompositionControl", "CAITactics_AutoCast",         "CAITactics_Army_HealTemple",
      "CAITactics_Daravezaz_HeadRoom",     "CAITactics_DropControl",      "CAITactics_GuideCritters",
      "CAITactics_Military_Skirmish2",     "CAITactics_Resource1",        "CAITactics_Skirmish",
  };
  for (const char* name : names) EXPECT_NE(AIFindBuiltInThinkNodeMaker(name), nullptr) << name;
  EXPECT_EQ(AIFindBuiltInThinkNodeMaker("CAITactics_NoSuchTactic"), nullptr);
  EXPECT_EQ(AIFindBuiltInThinkNodeMaker("caitactics_autocast"), nullptr);
  EXPECT_EQ(AIFindBuiltInThinkNodeMaker(nullptr), nullptr);
}

int g_iAITableTestCalls = 0;

TEST_F(AIThinkNodeTable, ARegisteredMakerGoesBeforeTheBuiltInOneWhileItLives) {
  CAIPlayer& player = NewPlayer(1);
  g_iAITableTestCalls = 0;
  {
    const CAIThinkNodeFactory fake("CAITactics_DropControl", [](CAIPlayer*) -> CAIThink* {
      ++g_iAITableTestCalls;
      return nullptr;
    });
    EXPECT_EQ(AICreateThinkNode(&player, "CAITactics_DropControl"), nullptr);
    EXPECT_EQ(g_iAITableTestCalls, 1);
    EXPECT_EQ(player.FindThinkNode("CAITactics_DropControl"), nullptr);
  }
  // Gone with its scope: the built-in maker makes the real node.
  CAIThink* made = AICreateThinkNode(&player, "CAITactics_DropControl");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(g_iAITableTestCalls, 1);
  EXPECT_EQ(player.FindThinkNode("CAITactics_DropControl"), made);
  EXPECT_EQ(AICreateThinkNode(&player, "CAITactics_NoSuchTactic"), nullptr);
}

}  // namespace
