// The interface over the running session: the sample skirmish started
// through the session's calls makes, starts and runs the interface, whose
// loop steps the game server's frames, on the recording GUI in a child
// process (the game data and the game server are process-wide).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AISkirmishTactic.h"
#include "ai/strategy/AIStrategy.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "files/MemoryStream.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/PlayerEntityCounts.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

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

// The computer players' entry as the holders would write it now.
std::vector<BYTE> HolderBytes() {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    WriteAIPlayers(stream);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

// The menu's skirmish: the local human on slot 0 against the scenario's
// computer player on slot 1, which plays its race strategy (no script);
// the view opens on slot 0's base; a saved game holds the holders' entry
// and loading it makes the same holders again.
TEST_F(GameUiSessionTest, SkirmishOpponentPlaysAndIsSavedWithTheGame) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartSessionSkirmish(1000000));
    const CPlayer& rival = *CPlayer::Get(1);
    CHILD_CHECK(CPlayer::GetLocalPlayerId() == 0);
    CHILD_CHECK(CPlayer::Get(0)->GetType() == kPlayerTypeHuman);
    CHILD_CHECK(rival.GetType() == kPlayerTypeSkirmishAI);
    CHILD_CHECK(rival.HasFlag(kPlayerFlagExisting) && rival.HasFlag(kPlayerFlagStarted));
    CHILD_CHECK(CPlayer::GetRelation(0, 1) == kRelationEnemy);
    const CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
    CHILD_CHECK(holder != nullptr && holder->GetScript() == nullptr && holder->GetPlayer() != nullptr);
    CHILD_CHECK(g_aPlayerRecords[0].pAIHolder == nullptr);
    CHILD_CHECK(CPlayer::GetScenarioIdOf(0) == 0 && CPlayer::GetScenarioIdOf(1) == 1);
    // Each side has its hall and tower.
    for (int slot : {0, 1}) CHILD_CHECK(CountPlayerEntities(slot, 2, kEntityCountAnyCategory) == 2);
    const CMap* map = g_GameControl.GetScenario()->GetFirstMap();
    CHILD_CHECK(map->m_fCameraStartX == 16.0f && map->m_fCameraStartY == 16.0f);
    // After its first thinks it plays the strategy of its race tactic.
    for (int i = 0; i < 45; ++i) g_pGameServer->Think();
    const CAITactics_Skirmish* tactic = AIGetSkirmishTactic(holder->GetPlayer());
    CHILD_CHECK(tactic != nullptr && tactic->GetActive() != nullptr);
    const std::string strategy = tactic->GetActive()->GetName();
    CHILD_CHECK(!strategy.empty());

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorna-opponent-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Opponent.sav").string();
    CHILD_CHECK(g_GameControl.WriteGameArchive(path.c_str(), nullptr, false, false, nullptr) == GAMECONTROL_OK);
    const std::vector<BYTE> holders = HolderBytes();
    CHILD_CHECK(!holders.empty());
    CHILD_CHECK(holder->GetScriptName().empty());
    {
      CGameFileArchive reader;
      reader.ReadArchiveHeader(path.c_str());
      CMemoryStream* entry = reader.OpenBinaryEntry("AI.bin", true);
      CHILD_CHECK(entry != nullptr);
      CHILD_CHECK(std::vector<BYTE>(entry->GetBuffer(), entry->GetBuffer() + entry->GetSize()) == holders);
    }
    g_GameControl.LeaveGame(false);
    ui::globals::DeleteGameUi();
    g_GameControl.EndGame();
    CHILD_CHECK(g_aPlayerRecords[1].pAIHolder == nullptr);

    g_GameControl.InitGame(true, false);
    CHILD_CHECK(g_GameControl.CreateGame(path.c_str(), nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.StartGame() == 0);
    // The loaded holders go on where the saved ones stood (their entities'
    // slots are the loaded game's).
    CHILD_CHECK(CPlayer::Get(1)->GetType() == kPlayerTypeSkirmishAI);
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
      CHILD_CHECK((g_aPlayerRecords[slot].pAIHolder != nullptr) == (slot == 1 || slot == 12 || slot == 13));
    const CAIPlayerHolder* loaded = g_aPlayerRecords[1].pAIHolder;
    CHILD_CHECK(loaded->GetScriptName().empty() && loaded->GetPlayer() != nullptr);
    const CAITactics_Skirmish* loadedTactic = AIGetSkirmishTactic(loaded->GetPlayer());
    CHILD_CHECK(loadedTactic != nullptr && loadedTactic->GetActive() != nullptr &&
                loadedTactic->GetActive()->GetName() == strategy);
    g_GameControl.LeaveGame(false);
    ui::globals::DeleteGameUi();
    g_GameControl.EndGame();
    ui::RemoveGameControlCalls();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
