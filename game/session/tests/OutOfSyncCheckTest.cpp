// The out-of-sync check with reports stored by the test for three human
// players: the checksum comparison, the handling of an out-of-sync
// command, the frame rate and order delay of the frame control, the local
// report and the tuning commands' senders and ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "core/errors/XxxMessageBox.h"
#include "core/errors/XxxLog.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/session/GameControl.h"
#include "game/session/OutOfSyncCheck.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "net/NetNotices.h"
#include "files/Console.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

class CRecordingHost : public IOutOfSyncHost {
 public:
  LONG GetFrame() override { return frame; }
  DWORD GetFrameRate() override { return rate; }
  void SetFrameRate(DWORD r) override {
    rate = r;
    ++rateChanges;
  }
  DWORD GetChecksumSum() override { return checksum; }
  DWORD GetTurnCounter() override { return turn; }
  void SendOutOfSync(BYTE local) override { sent.push_back(local); }
  void DumpConsole() override {
    calls.push_back("console");
    // The name is recorded before the throw, so `calls` lists a dump that failed as well as one
    // that finished.
    if (throwIn == 1) throw CXxxException(0x80048811u);
  }
  void DumpPlayers() override {
    calls.push_back("players");
    if (throwIn == 2) throw CXxxException(0x80048005u);
  }
  void DumpGameServer() override {
    calls.push_back("server");
    if (throwIn == 3) throw CXxxException(0x80048003u);
  }
  // Both window calls go into one vector with a prefix, so a test can compare their order as well
  // as their texts.
  void ShowWindow(const char* text) override { windows.push_back(std::string("show ") + text); }
  void FinishWindow(const char* text) override { windows.push_back(std::string("finish ") + text); }
  void PostDumpNotice() override { ++notices; }
  void FlushLog() override { calls.push_back("flush"); }
  int GetHostPlayer() override { return host; }
  double NowMs() override { return now; }

  // The log lines expected below name this frame, as in "at 100 frame".
  LONG frame = 100;
  DWORD rate = 30;
  int rateChanges = 0;
  DWORD checksum = 0x1234;
  DWORD turn = 7;
  // Holds the player id passed with each out-of-sync message; an empty vector means that none was
  // sent.
  std::vector<BYTE> sent;
  std::vector<std::string> calls;
  std::vector<std::string> windows;
  // Selects the dump that throws: 1 console, 2 players, 3 game server. At 0 none does.
  int throwIn = 0;
  int notices = 0;
  int host = 0;
  double now = 0;
};

// Rate and lag are in tenths: 450 is 45.0 frames a second and a lag of 100 is 10.0 ms.
SSyncReport Report(WORD rate, WORD lag, DWORD checksum, DWORD frame) {
  SSyncReport r;
  r.wRate = rate;
  r.wLag = lag;
  r.dwChecksum = checksum;
  r.dwFrame = frame;
  return r;
}

class OutOfSyncCheckTest : public ::testing::Test {
 protected:
  // Some tests call this again inside their loops, so it has to rebuild everything a round may
  // have changed: the player records, the host's recordings and the check itself. Slots 0 to 2
  // become started human players, with Anna in slot 0 as the local one.
  void SetUp() override {
    ResetPlayerRecords();
    CPlayer::InitGame();
    const char* names[] = {"Anna", "Bert", "Cleo"};
    for (int id = 0; id < 3; ++id) {
      CPlayer& p = *CPlayer::Get(id);
      p.SetName(names[id]);
      p.SetType(kPlayerTypeHuman);
      p.SetExisting(true);
      p.SetStarted(true);
    }
    CPlayer::SetLocalPlayer(0);
    // Assigning a fresh value clears the recordings while the object keeps its address, so a
    // pointer set by an earlier round stays valid.
    m_Host = CRecordingHost{};
    COutOfSyncCheck::SetHost(&m_Host);
    m_Check.Reset(30);
  }
  void TearDown() override {
    // The host is set through the class and not through `m_Check`, so it would otherwise still
    // point at this fixture's member after the fixture is destroyed.
    COutOfSyncCheck::SetHost(nullptr);
    g_GameControl.SetFlag(GAMECONTROL_FLAG_OUTOFSYNC, false);
    CPlayer::InitGame();
    ResetPlayerRecords();
  }
  // One turn: every one of the three players reports, then the turn ends.
  void Turn(const SSyncReport (&reports)[3]) {
    // The slots after the third get an empty report, so each slot of the table is stored anew
    // before the turn ends.
    for (int p = 0; p < kSyncPlayers; ++p) m_Check.StoreReport(p, p < 3 ? reports[p] : SSyncReport{}, 0);
    m_Check.EndTurn();
  }
  // Counts the matches after offset `start`, which the caller takes from the log's size
  // beforehand, so that lines of earlier tests or rounds don't count. The log must not shrink in
  // between, as `substr` throws when the start lies past the end.
  static std::size_t CountInLog(const std::string& text, std::size_t start) {
    const std::string log = XxxMainLogText().substr(start);
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  CRecordingHost m_Host;
  COutOfSyncCheck m_Check;
};

TEST_F(OutOfSyncCheckTest, AMismatchCountsOnlyAtTheSameFrame) {
  struct SCase {
    const char* name;
    SSyncReport reports[3];
    bool mismatch;
    std::vector<std::string> remote;
  };
  // In the mismatch row Bert differs from Anna at frame 100, while Cleo's report is for frame 97
  // and could not cause a mismatch alone. The log still lists her, because it names the remote
  // players and not just the differing one.
  const SCase cases[] = {
      {"all equal", {Report(300, 100, 5, 100), Report(300, 100, 5, 100), Report(300, 100, 5, 100)}, false, {}},
      {"other frame, other checksum",
       {Report(300, 100, 5, 100), Report(300, 100, 5, 100), Report(300, 100, 9, 97)}, false, {}},
      {"same frame, other checksum",
       {Report(300, 100, 5, 100), Report(300, 100, 6, 100), Report(300, 100, 9, 97)},
       true,
       {"  remote player: Bert (id = 1)", "  remote player: Cleo (id = 2)"}},
      {"an empty report is never compared",
       {Report(300, 100, 5, 100), Report(0, 100, 6, 100), Report(300, 100, 5, 100)}, false, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each row a new check and host, so that neither reports nor sent messages carry over
    // from the row before.
    SetUp();
    const std::size_t start = XxxMainLogText().size();
    Turn(c.reports);
    EXPECT_EQ(CountInLog("OutOfSync CRC ERROR at 100 frame (detect)", start), c.mismatch ? 1u : 0u);
    EXPECT_EQ(CountInLog(" local player: Anna (id = 0)", start), c.mismatch ? 1u : 0u);
    for (const std::string& line : c.remote) EXPECT_EQ(CountInLog(line, start), 1u) << line;
    // The one message carries 0, the local player's id, even though the differing checksum is
    // Bert's.
    EXPECT_EQ(m_Host.sent, c.mismatch ? std::vector<BYTE>{0} : std::vector<BYTE>{});
    // The table is emptied by every comparison.
    for (int p = 0; p < 3; ++p) EXPECT_FALSE(m_Check.IsReceived(p));
    m_Host.sent.clear();
  }
}

TEST_F(OutOfSyncCheckTest, OutOfSyncCommandDumpsOnceAndShowsThePlayers) {
  // Round 0 runs with no failure; rounds 1 to 3 let one dump throw each. The expected windows,
  // calls and notice are the same in all four.
  for (int throwIn = 0; throwIn <= 3; ++throwIn) {
    SCOPED_TRACE(throwIn);
    SetUp();
    m_Host.throwIn = throwIn;
    // Bert is marked beforehand and Cleo sends the command, which is how both come to be listed.
    // Anna is neither marked nor the sender and stays out.
    CPlayer::Get(1)->SetOutOfSync(true);
    const std::size_t start = XxxMainLogText().size();
    EXPECT_EQ(m_Check.ApplyTuning(2, kSyncTuneOutOfSync, 0.0f), 0u);
    const std::string list =
        "ERROR: Out-of-sync between the following players:\n\n      Bert (id=1)\n      Cleo (id=2)";
    EXPECT_EQ(m_Host.windows, (std::vector<std::string>{"show " + list + "\n\nSaving dump. Please wait...",
                                                        "finish " + list + "\n\nDump saved."}));
    // A dump that throws must not stop those after it, nor the flush of the log that follows them.
    EXPECT_EQ(m_Host.calls, (std::vector<std::string>{"console", "players", "server", "flush"}));
    EXPECT_EQ(m_Host.notices, 1);
    EXPECT_TRUE(m_Check.IsHandled());
    EXPECT_NE(g_GameControl.GetFlags() & GAMECONTROL_FLAG_OUTOFSYNC, 0u);
    // This text is also the beginning of the "(detect)" line of a mismatch. The count is 1 because
    // no turn has been compared yet in this round.
    EXPECT_EQ(CountInLog("OutOfSync CRC ERROR at 100 frame", start), 1u);
    // The exception's code is logged as a signed decimal number: 0x80048811 becomes -2147186671.
    // The index is `throwIn`, and entry 0 is never looked up.
    const char* logged[] = {"", "Console dump caused an exception (-2147186671 \"",
                            "Player dump caused an exception (-2147188731 \"",
                            "GameServer dump caused an exception (-2147188733 \""};
    if (throwIn > 0) EXPECT_EQ(CountInLog(logged[throwIn], start), 1u);
    // A second command changes nothing.
    EXPECT_EQ(m_Check.ApplyTuning(1, kSyncTuneOutOfSync, 0.0f), 0u);
    EXPECT_EQ(m_Host.windows.size(), 2u);
    EXPECT_EQ(m_Host.calls.size(), 4u);
    EXPECT_EQ(m_Host.notices, 1);
    // Nor does a later mismatch: the comparison stops once handled.
    Turn({Report(300, 100, 5, 100), Report(300, 100, 6, 100), Report(300, 100, 5, 100)});
    EXPECT_TRUE(m_Host.sent.empty());
    // Clears the global out-of-sync flag, so that the flag tested in the next round comes from
    // that round's command.
    TearDown();
  }
}

TEST_F(OutOfSyncCheckTest, TheSlowestPeerSetsTheFrameRate) {
  // Every peer at 45.0 frames a second, the requested rate 30.
  for (int t = 0; t < 5; ++t) {
    // The frame control works on the host's frame number, so each turn moves it on by 3. The
    // reports themselves all carry frame 0 and equal checksums and so cause no mismatch.
    m_Host.frame += 3;
    Turn({Report(450, 100, 1, 0), Report(450, 100, 1, 0), Report(450, 100, 1, 0)});
  }
  EXPECT_EQ(m_Host.rate, 30u);
  // One peer falls to 20.0: within 30 frames the game runs at 20.
  const LONG from = m_Host.frame;
  DWORD last = m_Host.rate;
  // Ten turns of 3 frames, which is the default window of 30. On the way the rate may only fall or
  // hold, and it must not drop below the slow peer's 20.
  while (m_Host.frame < from + 30) {
    m_Host.frame += 3;
    Turn({Report(450, 100, 1, 0), Report(200, 100, 1, 0), Report(450, 100, 1, 0)});
    EXPECT_LE(m_Host.rate, last);
    EXPECT_GE(m_Host.rate, 20u);
    last = m_Host.rate;
  }
  EXPECT_EQ(m_Host.rate, 20u);
  // A peer below one frame a second: at least 1, never the 0 that reads as
  // 30.
  for (int t = 0; t < 12; ++t) {
    m_Host.frame += 3;
    // A report of 1 is 0.1 frames a second. Twelve turns make 36 frames, enough for the older 20.0
    // reports to leave the window of 30.
    Turn({Report(450, 100, 1, 0), Report(1, 100, 1, 0), Report(450, 100, 1, 0)});
  }
  EXPECT_EQ(m_Host.rate, 1u);
  // No active player: the requested rate.
  for (int id = 0; id < 3; ++id) CPlayer::Get(id)->SetLeft(true);
  m_Host.frame += 3;
  // Bert's 20.0 is stored as before but no longer limits the rate, since the players who sent
  // these reports have left.
  Turn({Report(450, 100, 1, 0), Report(200, 100, 1, 0), Report(450, 100, 1, 0)});
  EXPECT_EQ(m_Host.rate, 30u);
}

// The worst lag of a turn is held to the threshold plus a surcharge that
// grows by 50 to 300; the threshold follows the largest kept value of the
// last 6000 ms of turns, so the kept lag climbs by the surcharge each turn.
TEST_F(OutOfSyncCheckTest, LagSurchargeAndOrderDelay) {
  // Each value is the one before plus the surcharge of its turn: 150 + 100 = 250, then 250 + 150 =
  // 400. The first, 150 with a surcharge of 50, means a starting threshold of 100. The reported
  // 25000 is 2500.0 ms, above all eight values, so the limit and not the report decides.
  const float expected[] = {150, 250, 400, 600, 850, 1150, 1450, 1750};
  const float surcharge[] = {50, 100, 150, 200, 250, 300, 300, 300};
  for (int t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    Turn({Report(300, 25000, 1, 0), Report(300, 100, 1, 0), Report(300, 100, 1, 0)});
    EXPECT_FLOAT_EQ(m_Check.GetTurnLag(0), expected[t]);
    EXPECT_FLOAT_EQ(m_Check.GetSurcharge(), surcharge[t]);
    EXPECT_FLOAT_EQ(m_Check.GetThreshold(), expected[t]);
  }
  for (int t = 0; t < 20; ++t) {
    // At 300 more a turn, 1750 would pass 3000 on the fifth of these turns, so twenty are enough
    // to show that the delay and the turn length stop there.
    Turn({Report(300, 65535, 1, 0), Report(300, 100, 1, 0), Report(300, 100, 1, 0)});
    EXPECT_LE(m_Check.GetCommandDelay(), 3000.0f);
    EXPECT_LE(m_Check.GetTurnLength(0), 3000.0f);
  }
  EXPECT_FLOAT_EQ(m_Check.GetCommandDelay(), 3000.0f);
  // A turn below the threshold drops the surcharge.
  Turn({Report(300, 10, 1, 0), Report(300, 10, 1, 0), Report(300, 10, 1, 0)});
  EXPECT_FLOAT_EQ(m_Check.GetSurcharge(), 0.0f);
}

TEST_F(OutOfSyncCheckTest, FixedDelayFollowsTheBaseDelayFromTheNextTurn) {
  const SSyncReport quiet[3] = {Report(300, 10, 1, 0), Report(300, 10, 1, 0), Report(300, 10, 1, 0)};
  Turn(quiet);
  // Without the fixed delay, the command delay is the base delay, 1 by default, plus the lag
  // threshold.
  EXPECT_FLOAT_EQ(m_Check.GetCommandDelay(), 1.0f + m_Check.GetThreshold());
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneFixedDelay, 1.0f), 0u);
  // Switching to the fixed delay works at once and drops the threshold, whereas the base delay set
  // next has to wait for a turn to end.
  EXPECT_FLOAT_EQ(m_Check.GetCommandDelay(), 1.0f);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneBaseDelay, 250.0f), 0u);
  EXPECT_FLOAT_EQ(m_Check.GetCommandDelay(), 1.0f);
  Turn(quiet);
  EXPECT_FLOAT_EQ(m_Check.GetCommandDelay(), 250.0f);
  // A turn's length is the delay that was in force before it ended, so it follows the command
  // delay one turn later: 1 here, 250 after the next turn.
  EXPECT_FLOAT_EQ(m_Check.GetTurnLength(0), 1.0f);
  Turn(quiet);
  EXPECT_FLOAT_EQ(m_Check.GetTurnLength(0), 250.0f);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneFixedDelay, 0.0f), 0u);
  EXPECT_FALSE(m_Check.IsFixedDelay());
}

TEST_F(OutOfSyncCheckTest, LocalReportRateAndLag) {
  // Word 0 packs the rate into its low 16 bits and the lag into the high 16, both in tenths. The
  // checksum sum, the frame and the turn counter follow in words 1 to 3.
  DWORD words[4] = {};
  // Nothing measured: 30.0 frames a second and 100.0 ms.
  m_Check.BuildLocalReport(words);
  EXPECT_EQ(words[0], 300u | (1000u << 16));
  EXPECT_EQ(words[1], 0x1234u);
  EXPECT_EQ(words[2], 100u);
  EXPECT_EQ(words[3], 7u);
  struct SCase {
    const char* name;
    int frames;
    float frameMs;
    float pauseMs;
    WORD rate;
    WORD lag;
  };
  // The rate is what the frame time allows times the load share of 0.55: 10 ms gives 100 a second,
  // so 55.0, stored as 550. The lag adds a frame's time and the pause: 10 + 20 = 30.0 ms, stored
  // as 300. A frame of 1000 ms gives 5.5, cut to 5. The lag is at least 1, and both values stop at
  // 65535 instead of wrapping in their 16 bits.
  const SCase cases[] = {
      {"ten frames of 10 ms", 10, 10.0f, 20.0f, 550, 300},
      {"a frame of 0 ms counts as 1 ms", 1, 0.0f, 0.0f, 5500, 1},
      {"fast frames clamp the rate", 100, 0.001f, 0.0f, 65535, 1},
      {"a long pause clamps the lag", 1, 1000.0f, 7000.0f, 5, 65535},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.frames; ++i) m_Check.AddSimulationFrame(c.frameMs);
    m_Check.AddPause(c.pauseMs);
    // Building a report also ends the measurement. Otherwise the ten frames of the first row would
    // pull down the 5500 expected in the second.
    m_Check.BuildLocalReport(words);
    EXPECT_EQ(words[0] & 0xFFFFu, c.rate);
    EXPECT_EQ(words[0] >> 16, c.lag);
  }
  // The round trip of the players' newest reports counts with its share.
  m_Check.StoreReport(1, Report(300, 10, 1, 0), 100);
  m_Check.AddSimulationFrame(10.0f);
  m_Check.BuildLocalReport(words);
  // The 100 stored with Bert's report reads back as a round trip of 200. Half of it plus the 10 ms
  // frame is 110 ms, or 1100 in tenths.
  EXPECT_EQ(words[0] >> 16, 10u * (200u / 2u + 10u));
  EXPECT_FLOAT_EQ(m_Check.GetMaxRoundTrip(1, 30), 200.0f);
}

TEST_F(OutOfSyncCheckTest, TuningCommandsComeFromTheHostAndAreClamped) {
  struct SCase {
    const char* name;
    BYTE sender;
    DWORD sub;
    float value;
    DWORD result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Besides the refusals this holds two unknown sub-commands, which return 0 and change nothing,
  // even though their sender is not the host. The NaN needs a refusal of its own, as it compares
  // false with both ends of a range.
  const SCase refused[] = {
      {"not the host", 1, kSyncTuneWindow, 10.0f, kSyncTuneRefused},
      {"a slot past the table", 40, kSyncTuneBaseDelay, 10.0f, kSyncTuneRefused},
      {"not a number", 0, kSyncTuneLoadShare, nan, kSyncTuneRefused},
      {"an unknown sub-command", 1, 5, 10.0f, 0},
      {"another unknown one", 1, 99, 10.0f, 0},
  };
  for (const SCase& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_Check.ApplyTuning(c.sender, c.sub, c.value), c.result);
    // The defaults of a freshly reset check; no row may have moved them.
    EXPECT_EQ(m_Check.GetWindowFrames(), 30);
    EXPECT_FLOAT_EQ(m_Check.GetLoadShare(), 0.55f);
    EXPECT_EQ(m_Check.GetBaseDelay(), 1);
  }
  // Values out of range are accepted and moved to the nearest limit, so the result is 0 in each
  // case. The window runs from 1 to 300 frames and is rounded to the nearest whole: 44.6 becomes
  // 45.
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneWindow, 0.0f), 0u);
  EXPECT_EQ(m_Check.GetWindowFrames(), 1);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneWindow, 301.0f), 0u);
  EXPECT_EQ(m_Check.GetWindowFrames(), 300);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneWindow, 44.6f), 0u);
  EXPECT_EQ(m_Check.GetWindowFrames(), 45);
  // The load share stops at 0.01, whereas the round-trip share further down may go to 0 and so
  // leave the round trip out of the lag.
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneLoadShare, 0.0f), 0u);
  EXPECT_FLOAT_EQ(m_Check.GetLoadShare(), 0.01f);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneLoadShare, 1e30f), 0u);
  EXPECT_FLOAT_EQ(m_Check.GetLoadShare(), 1.0f);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneLagWindow, 999.0f), 0u);
  EXPECT_EQ(m_Check.GetLagWindow(), 1000);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneLagWindow, 60001.0f), 0u);
  EXPECT_EQ(m_Check.GetLagWindow(), 60000);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneBaseDelay, -5.0f), 0u);
  EXPECT_EQ(m_Check.GetBaseDelay(), 0);
  // The limit itself is tried as well as the value just past it: 3000 is kept and 3001 is brought
  // back to it.
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneBaseDelay, 3000.0f), 0u);
  EXPECT_EQ(m_Check.GetBaseDelay(), 3000);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneBaseDelay, 3001.0f), 0u);
  EXPECT_EQ(m_Check.GetBaseDelay(), 3000);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneRoundTripShare, 2.0f), 0u);
  EXPECT_FLOAT_EQ(m_Check.GetRoundTripShare(), 1.0f);
  EXPECT_EQ(m_Check.ApplyTuning(0, kSyncTuneRoundTripShare, -1.0f), 0u);
  EXPECT_FLOAT_EQ(m_Check.GetRoundTripShare(), 0.0f);
  // The out-of-sync command: not from an observer, nor from a slot that
  // never started.
  EXPECT_EQ(m_Check.ApplyTuning(5, kSyncTuneOutOfSync, 0.0f), kSyncTuneRefused);
  // Slot 5 was not set up as a player by the fixture. Other players than the host may send this
  // command, as the dump test does from slots 1 and 2.
  EXPECT_FALSE(m_Check.IsHandled());
}

TEST_F(OutOfSyncCheckTest, TheRequestedRateAppliesNowOrAtTheNextTurn) {
  m_Check.SetRequestedRate(20, false);
  // With `false` the new rate is only remembered until the turn ends. `GetRequestedRate` already
  // returns it.
  EXPECT_EQ(m_Host.rate, 30u);
  EXPECT_EQ(m_Check.GetRequestedRate(), 20u);
  Turn({Report(450, 10, 1, 0), Report(450, 10, 1, 0), Report(450, 10, 1, 0)});
  EXPECT_EQ(m_Host.rate, 20u);
  m_Check.SetRequestedRate(25, true);
  EXPECT_EQ(m_Host.rate, 25u);
  // A disabled check doesn't wait for a turn, so even a request with `false` reaches the host at
  // once.
  m_Check.SetEnabled(false);
  m_Check.SetRequestedRate(12, false);
  EXPECT_EQ(m_Host.rate, 12u);
}

}  // namespace

namespace {

// The live box window of the caption; null when there is none (or more).
HWND BoxWindowOf(const char* caption) {
  // The callback of `EnumWindows` is a plain function and can't capture, so the search travels
  // through its LPARAM. The pointer is used only during the call, which returns before `find` goes
  // away.
  struct SFind {
    const char* caption;
    HWND found = nullptr;
    int count = 0;
  } find{caption};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& f = *reinterpret_cast<SFind*>(parameter);
        SXxxBoxWindowState state{};
        if (XxxGetBoxWindowState(window, &state) && std::string(state.caption) == f.caption) {
          f.found = window;
          ++f.count;
        }
        // The search goes on after a match so that a second box of the same caption is counted
        // too.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.count == 1 ? find.found : nullptr;
}

// The game's own host, watching the box while the dumps run.
class CWatchingHost : public IOutOfSyncHost {
 public:
  // Takes the snapshot before the real dump runs, when the box must already be on the screen with
  // its waiting text.
  void DumpConsole() override {
    const HWND box = BoxWindowOf("Error");
    seen = box != nullptr && XxxGetBoxWindowState(box, &during);
    IOutOfSyncHost::DumpConsole();
  }
  bool seen = false;
  // A copy of the box's state at that moment; the window itself changes its text and button once
  // the dumps end.
  SXxxBoxWindowState during{};
};

}  // namespace

// The out-of-sync command in a running game with the game's own host: the
// box "Error" lists the players with its "Close" button greyed while the
// console, player and game-server dumps run, the dumps reach the log's
// outputs ("OutOfSynGS.log" among them), notice 11 goes once, the session
// is marked out of sync, and the box ends with "Dump saved." and its
// button enabled; a second command shows and dumps nothing more.
TEST(OutOfSyncCheckInGame, TheCommandShowsTheBoxDumpsAndThenEnablesItsButton) {
  const int answer = SimTestInChild([] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(StartSessionSkirmish(1000000));
    for (int i = 0; i < 30; ++i) g_pGameServer->Think();
    CPlayer::Get(1)->SetOutOfSync(true);
    CWatchingHost host;
    COutOfSyncCheck::SetHost(&host);
    // The subscription takes a plain function with a context pointer, here the address of
    // `notices`. It must end before that variable goes out of scope.
    struct SCounter {
      static void Count(const SNetNotice&, void* self) { ++*static_cast<int*>(self); }
    };
    int notices = 0;
    const DWORD subscription = NetSubscribeNotices(11, &SCounter::Count, &notices);
    const BYTE local = static_cast<BYTE>(CPlayer::GetLocalPlayerId());
    std::string dump, log;
    {
      // Collects the log's outputs for this one command. The texts are copied to the outer strings
      // because `outputs` ends with the block.
      SSessionLogOutputs outputs;
      CHILD_CHECK(g_OutOfSyncCheck.ApplyTuning(local, kSyncTuneOutOfSync, 0.0f) == 0);
      dump = outputs.outputs["OutOfSynGS.log"];
      log = outputs.AllBut("OutOfSynGS.log");
    }

    const std::string head = "ERROR: Out-of-sync between the following players:\n\n";
    CHILD_CHECK(host.seen && host.during.controlCount == 2);
    const std::string waiting = host.during.controls[0].text;
    // `rfind` with position 0 can match only at the very start, so this tests for a prefix.
    CHILD_CHECK(host.during.controls[0].id == XXX_BOX_TEXT_ID && waiting.rfind(head, 0) == 0);
    CHILD_CHECK(waiting.find("(id=1)") != std::string::npos);
    const std::string please = "\n\nSaving dump. Please wait...";
    // The size is compared first because the subtraction is unsigned and would wrap for a shorter
    // text.
    CHILD_CHECK(waiting.size() > please.size() && waiting.substr(waiting.size() - please.size()) == please);
    CHILD_CHECK(host.during.controls[1].id == XXX_BOX_CLOSE_ID && !host.during.controls[1].enabled);
    const HWND box = BoxWindowOf("Error");
    SXxxBoxWindowState after{};
    CHILD_CHECK(box != nullptr && XxxGetBoxWindowState(box, &after));
    const std::string saved = after.controls[0].text;
    // The list of players must stay the same to the letter; only the closing line is exchanged.
    CHILD_CHECK(saved == waiting.substr(0, waiting.size() - please.size()) + "\n\nDump saved.");
    CHILD_CHECK(after.controls[1].enabled);
    CHILD_CHECK(!dump.empty());
    CHILD_CHECK(log.find("  Local id:") != std::string::npos);
    CHILD_CHECK(notices == 1 && (g_GameControl.GetFlags() & GAMECONTROL_FLAG_OUTOFSYNC) != 0);

    // Once a game.
    CHILD_CHECK(g_OutOfSyncCheck.ApplyTuning(local, kSyncTuneOutOfSync, 0.0f) == 0);
    // `BoxWindowOf` returns null when two boxes match, so getting the same handle shows that no
    // second one was opened.
    CHILD_CHECK(notices == 1 && BoxWindowOf("Error") == box);
    CHILD_CHECK(XxxPressBoxButton(box, XXX_BOX_CLOSE_ID) && !IsWindow(box));
    NetUnsubscribeNotices(subscription);
    // `host` lives in this function, so the check must let go of it before the return.
    COutOfSyncCheck::SetHost(nullptr);
    g_GameControl.EndGame();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}
