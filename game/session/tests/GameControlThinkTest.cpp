// The session's frame: due frames under a stepped clock, the time budget,
// pauses, the frame limit, the pending network save, the battle
// simulation and the guard texts, on the sample skirmish started in a
// child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameFrameCalls.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"

namespace {

// Records the frame's calls in order; each server frame takes
// m_FrameCostUs on the clock.
class CFrameRecorder : public IGameFrameCalls {
 public:
  void EndPause() override { calls.emplace_back("EndPause"); }
  void BeginPause() override { calls.emplace_back("BeginPause"); }
  void BeginSimulationFrame() override { calls.emplace_back("BeginSimulationFrame"); }
  void EndSimulationFrame() override {
    calls.emplace_back("EndSimulationFrame");
    AdvanceSessionTestClockUs(frameCostUs);
  }
  DWORD SaveGame(const char* name, const GUID& uuid) override {
    calls.push_back(std::string("SaveGame ") + name + " " + std::to_string(uuid.Data1));
    return 0;
  }
  void SoundThink() override { calls.emplace_back("SoundThink"); }
  void ProcessSoundNetMessages() override { calls.emplace_back("ProcessSoundNetMessages"); }
  bool ControllerThink() override {
    calls.emplace_back("ControllerThink");
    return true;
  }
  void DebugCenterStep() override { calls.emplace_back("DebugCenterStep"); }
  int Count(const char* name) const {
    int n = 0;
    for (const std::string& c : calls) n += c == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> calls;
  ULONGLONG frameCostUs = 0;
};

// Starts the sample skirmish in g_GameControl with the stepped clock at
// 1 s, the server's last frame then, and the recorder installed; false
// when it does not start.
bool StartSkirmish(CFrameRecorder& recorder) {
  if (!StartSessionSkirmish(1000000)) return false;
  SetGameFrameCalls(&recorder);
  g_pGameServer->m_i64LastFrameTime = 1000000;
  return true;
}

// One pass after the clock moved on by elapsedUs: the frames it ran.
LONG PassAfter(ULONGLONG elapsedUs) {
  const LONG before = g_pGameServer->m_iServerFrame;
  AdvanceSessionTestClockUs(elapsedUs);
  g_GameControl.Think();
  return g_pGameServer->m_iServerFrame - before;
}

TEST(GameControlThink, DueFramesRunWithinTheBudgetAndLateOnesAreDropped) {
  struct SCase {
    const char* name;
    ULONGLONG frameLength;
    ULONGLONG elapsed;
    ULONGLONG frameCost;
    bool networkPlayers;
    LONG frames;
    // Where the last-frame time ends, from the pass's start ("now").
    LONGLONG lastFrameFromStart;
  };
  const SCase cases[] = {
      {"three frames of 33 ms in 100 ms", 33000, 100000, 0, false, 3, -1000},
      {"the due test uses the pass's start", 33000, 100000, 10000, false, 3, -1000},
      {"not yet due", 33000, 32999, 0, false, 0, -32999},
      {"exactly due", 33000, 33000, 0, false, 1, 0},
      {"a slow frame ends the loop", 33000, 330000, 120000, false, 1, 120000},
      {"just within the budget", 33000, 330000, 50000, false, 3, 150000},
      {"network players have 500 ms", 33000, 330000, 120000, true, 5, 600000},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int answer = SimTestInChild([&c] {
      CFrameRecorder recorder;
      CHILD_CHECK(StartSkirmish(recorder));
      if (c.networkPlayers) {
        // A second human on another machine.
        CPlayer* other = CPlayer::Get(CPlayer::GetLocalPlayerId() == 1 ? 2 : 1);
        other->SetExisting(true);
        other->SetLocation(kPlayerRemote);
      }
      CHILD_CHECK((CPlayer::Counters().remote > 0) == c.networkPlayers);
      g_pGameServer->m_i64FrameLength = c.frameLength;
      // The first pass sets the times up and runs the frame due then.
      const LONG first = PassAfter(0);
      CHILD_CHECK(first == 0);
      recorder.frameCostUs = c.frameCost;
      const ULONGLONG start = 1000000 + c.elapsed;
      const LONG frames = PassAfter(c.elapsed);
      if (frames != c.frames) std::fprintf(stderr, "frames %ld\n", static_cast<long>(frames));
      CHILD_CHECK(frames == c.frames);
      CHILD_CHECK(static_cast<LONGLONG>(g_pGameServer->m_i64LastFrameTime - start) == c.lastFrameFromStart);
      CHILD_CHECK(g_GameControl.GetLastPassTime() == start);
      CHILD_CHECK(recorder.Count("BeginSimulationFrame") == frames);
      return 0;
    });
    EXPECT_EQ(answer, 0);
  }
}

TEST(GameControlThink, PausedSinglePlayerGameStepsTheRestButRunsNoFrame) {
  const int answer = SimTestInChild([] {
    CFrameRecorder recorder;
    CHILD_CHECK(StartSkirmish(recorder));
    PassAfter(0);
    for (const bool firstReason : {true, false}) {
      g_GameControl.SetPaused(true, firstReason);
      recorder.calls.clear();
      CHILD_CHECK(PassAfter(200000) == 0);
      // The last-frame time follows the clock.
      CHILD_CHECK(g_pGameServer->m_i64LastFrameTime == static_cast<ULONGLONG>(g_llSessionTestClockNs / 1000));
      for (const char* step : {"EndPause", "SoundThink", "ControllerThink", "ProcessSoundNetMessages",
                               "DebugCenterStep", "BeginPause"})
        CHILD_CHECK(recorder.Count(step) == 1);
      g_GameControl.SetPaused(false, firstReason);
      // No burst after the pause: one frame's worth of time gives one frame.
      CHILD_CHECK(PassAfter(40000) == 1);
    }
    // Nobody is waited for with one machine: the waiting bit is cleared.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_WAITING, true);
    PassAfter(0);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_WAITING) == 0);
    // With the multiplayer flag only the frame limit holds frames.
    NetInitialize(true);
    g_GameControl.SetPaused(true, true);
    CHILD_CHECK(PassAfter(100000) == 3);
    // A peer that left releases nothing more than the frame it had.
    CNet::GetPeer()->Leave(0, kNetLeaveCode);
    CHILD_CHECK(PassAfter(100000) == 1);
    CHILD_CHECK(PassAfter(100000) == 0);
    CHILD_CHECK(g_pGameServer->m_i64LastFrameTime == static_cast<ULONGLONG>(g_llSessionTestClockNs / 1000));
    NetInitialize(false);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The peer releases one frame past the server's each pass; the release
// holds however long the game has run, also where a float's bits below the
// point run short (2^14 and above) and where they end (2^24 - 1).
TEST(GameControlThink, ReleasedFrameRunsAtEveryFrameNumber) {
  const int answer = SimTestInChild([] {
    CFrameRecorder recorder;
    CHILD_CHECK(StartSkirmish(recorder));
    PassAfter(0);
    for (const LONG frame : {LONG{100}, LONG{16382}, LONG{16383}, LONG{16384}, LONG{16385}, LONG{40001},
                             LONG{(1 << 24) - 2}}) {
      g_pGameServer->m_iServerFrame = frame;
      const LONG ran = PassAfter(g_pGameServer->m_i64FrameLength);
      if (ran != 1) std::fprintf(stderr, "frame %ld ran %ld\n", static_cast<long>(frame), static_cast<long>(ran));
      CHILD_CHECK(ran == 1);
      CHILD_CHECK(g_pGameServer->m_fFrameLimit == static_cast<float>(frame + 2));
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameControlThink, PendingNetworkSaveIsWrittenBeforeAnyFrameOfTheNextPass) {
  const int answer = SimTestInChild([] {
    CFrameRecorder recorder;
    CHILD_CHECK(StartSkirmish(recorder));
    PassAfter(0);
    // A request that arrives through the peer stops the frame loop before
    // its frame.
    SNetMsgSave save;
    save.strName = "Net1.sav";
    save.uuid.Data1 = 77;
    const std::vector<BYTE> record = NetEncode(save);
    const BYTE local = CPlayer::GetLocalPlayerId();
    CHILD_CHECK(CNetGamePeer::SendGameMessage(local, record.data(), static_cast<DWORD>(record.size()), 0));
    CHILD_CHECK(PassAfter(100000) == 0);
    CHILD_CHECK(std::strcmp(g_GameControl.GetPendingSave().GetText(), "Net1.sav") == 0);
    CHILD_CHECK(recorder.Count("SaveGame Net1.sav 77") == 0);
    recorder.calls.clear();
    CHILD_CHECK(PassAfter(0) == 3);
    CHILD_CHECK(recorder.calls.size() > 3 && recorder.calls[1] == "SaveGame Net1.sav 77");
    CHILD_CHECK(recorder.Count("SaveGame Net1.sav 77") == 1);
    CHILD_CHECK(g_GameControl.GetPendingSave().GetLength() == 0);
    CHILD_CHECK(g_GameControl.GetPendingSaveUuid().Data1 == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

int g_iBattleFrames = 0;
void CountBattleFrames(const char* step, int) {
  if (std::strcmp(step, "Advance") == 0 && ++g_iBattleFrames == 7) AISetBattleSimulationRunning(false);
}

TEST(GameControlThink, BattleSimulationRunsFramesBackToBackUntilCleared) {
  const int answer = SimTestInChild([] {
    CFrameRecorder recorder;
    CHILD_CHECK(StartSkirmish(recorder));
    PassAfter(0);
    AISetBattleSimulationRunning(true);
    g_pfnGSFrameTrace = &CountBattleFrames;
    // No time passes: only the battle simulation runs frames.
    CHILD_CHECK(PassAfter(0) == 7);
    g_pfnGSFrameTrace = nullptr;
    CHILD_CHECK(!AIIsBattleSimulationRunning());
    CHILD_CHECK(recorder.Count("BeginSimulationFrame") == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(GameControlThink, FailingStepIsLoggedWithItsTextThenTheOuterOnes) {
  struct SCase {
    const char* step;
    std::vector<std::string> texts;
  };
  const SCase cases[] = {
      {"GameServer->Think", {"GameServer->Think", "Game server, AI, network loops", "Think"}},
      {"CNet::GetPeer()->Think", {"CNet::GetPeer()->Think", "Game server, AI, network loops", "Think"}},
      {"SoundLoop", {"SoundLoop", "Think"}},
      {"End frame", {"End frame", "Think"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.step);
    const int answer = SimTestInChild([&c] {
      CFrameRecorder recorder;
      CHILD_CHECK(StartSkirmish(recorder));
      PassAfter(0);
      const std::size_t start = XxxMainLogText().size();
      CGameControl::SetStepFailure(c.step, 0x80041234u);
      bool thrown = false;
      try {
        PassAfter(100000);
      } catch (CXxxCException& e) {
        thrown = e.GetCode() == 0x80041234u;
      }
      CGameControl::SetStepFailure(nullptr, 0);
      CHILD_CHECK(thrown);
      const std::string log = XxxMainLogText().substr(start);
      std::size_t at = 0;
      for (const std::string& text : c.texts) {
        at = log.find("GameControl exception: " + text + " [0x80041234", at);
        CHILD_CHECK(at != std::string::npos);
        ++at;
      }
      return 0;
    });
    EXPECT_EQ(answer, 0);
  }
}

}  // namespace
