// The interface over the running session: the sample skirmish started
// through the session's calls makes, starts and runs the interface, whose
// loop steps the game server's frames, on the recording GUI in a child
// process (the game data and the game server are process-wide).
#include <gtest/gtest.h>

#include <cstdio>

#include "game/interface/tests/GameUiTestSupport.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/server/GameServer.h"

namespace {

using gameui_test::GameUiFixture;

class GameUiSessionTest : public GameUiFixture {};

// The session's own step with the stepped clock moved on by one frame.
class CSessionPasses : public gameui_test::CLoopRecorder {
 public:
  void GameControlThink() override {
    AdvanceSessionTestClockUs(33333);
    IGameUiLoopCalls::GameControlThink();
    gameui_test::CLoopRecorder::GameControlThink();
  }
  DWORD GameTime() override { return IGameUiLoopCalls::GameTime(); }
};

TEST_F(GameUiSessionTest, SkirmishRunsServerFramesUnderTheLoop) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartSessionSkirmish(1000000));
    // The game start made the interface and started play.
    CHILD_CHECK(g_pGameUi != nullptr);
    CHILD_CHECK(g_pGameUi->HasPlayBegun());
    CHILD_CHECK(g_pGameServer != nullptr);
    g_pGameServer->m_i64LastFrameTime = 1000000;
    const LONG before = g_pGameServer->m_iServerFrame;
    CSessionPasses passes;
    passes.maxPasses = 40;
    SetGameUiLoopCalls(&passes);
    const int phase = ui::globals::EnterGameUi();
    SetGameUiLoopCalls(nullptr);
    CHILD_CHECK(phase == 4);
    CHILD_CHECK(passes.passes == 40);
    CHILD_CHECK(g_pGameServer->m_iServerFrame - before >= 30);
    // "IdleWorkers" ran by the game's clock: once per 241 ms at most.
    const int steps = g_pGameUi->GetIdleWorkersCount();
    CHILD_CHECK(steps >= 2);
    CHILD_CHECK(steps <= 1 + static_cast<int>(g_pGameServer->m_iGameTime / 241));
    g_GameControl.LeaveGame(false);
    ui::globals::DeleteGameUi();
    CHILD_CHECK(g_pGameUi == nullptr);
    g_GameControl.EndGame();
    ui::RemoveGameControlCalls();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
