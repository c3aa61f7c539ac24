// The think timer and the think run of the AI's modules: periods on the AI
// clock, the first run at the first think after creation, the player's
// inside-think byte that blocks runs and timer changes, and the delay,
// reset and restart of a module's timer.
#include <gtest/gtest.h>

#include "ai/objects/tests/AITestSupport.h"

namespace {

using AIThinkRun = AITest;

// Runs the module at the clock as the player's think does.
void RunAt(CAIPlayer& player, CAIThink& module, DWORD clock) {
  player.m_dwClock = clock;
  player.m_bThinking = 1;
  module.RunThink();
  player.m_bThinking = 0;
}

TEST_F(AIThinkRun, APeriodSpacesTheRunsOnTheAIClock) {
  CAIPlayer& player = NewPlayer(1);
  const struct {
    DWORD interval;
    std::vector<DWORD> clocks;
    std::vector<DWORD> runs;  // the think count after each
  } cases[] = {
      // Period 0: every AI think.
      {0, {99, 198, 297, 396}, {1, 2, 3, 4}},
      // 1000 ms: the first at once, then not before 1000 ms have passed.
      {1000, {99, 198, 1098, 1099, 1500, 2098, 2099}, {1, 1, 1, 2, 2, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    auto* module = AINew<CAITestModule>(&player, &player, c.interval);
    for (std::size_t i = 0; i < c.clocks.size(); ++i) {
      RunAt(player, *module, c.clocks[i]);
      EXPECT_EQ(module->m_dwThinks, c.runs[i]) << "at " << c.clocks[i];
      EXPECT_EQ(module->m_dwThinkCount, c.runs[i]);
    }
    module->Delete();
  }
}

TEST_F(AIThinkRun, ThePlayersThinkRunsANewModuleAtItsFirstThink) {
  CAIPlayer& player = NewPlayer(1);
  player.m_dwClock = 5000;
  auto* module = AINew<CAITestModule>(&player, &player, 1000u);
  EXPECT_EQ(module->m_dwCreateTime, 5000u);
  module->Activate();
  // Frame 3 is the first think; its clock is the game time.
  ThinkAt(player, 3, 99);
  EXPECT_EQ(module->m_dwThinks, 1u);
  EXPECT_EQ(module->m_Timer.m_dwLast, 99u);
  ThinkAt(player, 6, 198);
  EXPECT_EQ(module->m_dwThinks, 1u);
  module->Delete();
}

TEST_F(AIThinkRun, OutsideTheThinkNeitherRunsNorTimerChangesHappen) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 1000u);
  player.m_dwClock = 500;
  module->RunThink();
  EXPECT_EQ(module->m_dwThinks, 0u);
  RunAt(player, *module, 500);
  ASSERT_EQ(module->m_Timer.m_dwLast, 500u);
  module->SetDelaySeconds(5);
  module->ResetTimer();
  module->RestartTimer(300);
  EXPECT_EQ(module->m_Timer.m_dwDelay, 0u);
  EXPECT_EQ(module->m_Timer.m_dwLast, 500u);
  module->Delete();
}

TEST_F(AIThinkRun, DelayResetAndRestartMoveTheNextRun) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 1000u);
  RunAt(player, *module, 1000);
  player.m_bThinking = 1;
  // The delay keeps the longer wait.
  module->SetDelaySeconds(5);
  module->SetDelaySeconds(2);
  EXPECT_EQ(module->m_Timer.m_dwDelay, 5000u);
  player.m_bThinking = 0;
  RunAt(player, *module, 6999);
  EXPECT_EQ(module->m_dwThinks, 1u);
  RunAt(player, *module, 7000);
  EXPECT_EQ(module->m_dwThinks, 2u);
  EXPECT_EQ(module->m_Timer.m_dwDelay, 0u);
  // A reset thinks on the next pass.
  player.m_bThinking = 1;
  module->ResetTimer();
  player.m_bThinking = 0;
  RunAt(player, *module, 7001);
  EXPECT_EQ(module->m_dwThinks, 3u);
  // A restart of 300 ms with the interval of 1000 ms thinks 300 ms later.
  player.m_dwClock = 8000;
  player.m_bThinking = 1;
  module->RestartTimer(300);
  player.m_bThinking = 0;
  EXPECT_EQ(module->m_Timer.m_dwLast, 8000u - 1000u + 300u);
  RunAt(player, *module, 8299);
  EXPECT_EQ(module->m_dwThinks, 3u);
  RunAt(player, *module, 8300);
  EXPECT_EQ(module->m_dwThinks, 4u);
  module->Delete();
}

TEST_F(AIThinkRun, ActivationMovesATacticInAndOutOfTheThinkList) {
  CAIPlayer& player = NewPlayer(1);
  auto* first = AINew<CAITestModule>(&player, &player, 0u);
  auto* second = AINew<CAITestModule>(&player, &player, 0u);
  first->Activate();
  first->Activate();
  second->Activate();
  ASSERT_EQ(player.GetThinkNodes()->count, 2);
  EXPECT_EQ(player.GetThinkNodes()->head, first);
  EXPECT_EQ(player.FindThinkNode("CAITactics"), first);
  EXPECT_EQ(player.FindThinkNode("caitactics"), nullptr);
  EXPECT_EQ(player.FindThinkNode("CAIThink"), nullptr);
  first->Deactivate();
  first->Deactivate();
  EXPECT_FALSE(first->IsActive());
  EXPECT_EQ(player.GetThinkNodes()->count, 1);
  EXPECT_EQ(player.FindThinkNode("CAITactics"), second);
  // A module that leaves during its own think does not disturb the walk.
  class CLeaving : public CAITestModule {
   public:
    using CAITestModule::CAITestModule;
    void Think() override {
      CAITestModule::Think();
      Deactivate();
    }
  };
  auto* leaving = AINew<CLeaving>(&player, &player, 0u);
  leaving->Activate();
  second->Deactivate();
  second->Activate();
  ThinkAt(player, 3, 99);
  EXPECT_EQ(leaving->m_dwThinks, 1u);
  EXPECT_EQ(second->m_dwThinks, 1u);
  EXPECT_EQ(player.GetThinkNodes()->count, 1);
  // Deleting an active module takes it out of the list.
  second->Delete();
  EXPECT_EQ(player.GetThinkNodes()->count, 0);
  leaving->Delete();
  first->Delete();
}

}  // namespace
