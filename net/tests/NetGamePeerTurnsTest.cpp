// The game peer between machines: two or three peers in one test process,
// each with its own transport on 127.0.0.1 (ports the system chooses), its
// own frame counter and a small deterministic stand-in of the simulation
// whose checksum every record and every frame changes. One fake clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/XxxObject.h"
#include "files/Console.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetTransport.h"
#include "net/NetTurns.h"
#include "net/tests/NetTurnsWorld.h"

namespace {

// Runs two or three complete game peers against each other in one process and compares what their
// simulations did. Start wires the sides as a star around side 0, the host, and Step moves the
// shared clock, then lets the transports, the peers and the worlds work in that order. A record
// sent at a side's frame N goes through the host and runs on every machine at frame N + 3, so the
// tests compare frame numbers and per-frame checksums. The drop tests do the same with a shortened
// timeout, and the NetTurns tests check the byte layouts alone, without any connection.
struct STurnsSide {
  CNetTransport transport;
  CNetGamePeer peer;
  CTurnsWorld world;
  // Initialised from peer, so peer must stay declared above it: members are built in this order
  // and destroyed in reverse.
  CTurnsForwarder forwarder{peer};
  // When false, Step leaves the side out completely and RunTo does not wait for it. The tests use
  // this to play a machine that has gone silent.
  bool bPumped = true;
  std::vector<std::string> custom;
  std::vector<QWORD> loaded;
  // Turns a record into text that is easy to compare: the sender's net id, a colon and each 32-bit
  // value with a comma, as in "4096:10,4,". It reads whole 32-bit values, so the records sent here
  // must be a multiple of four bytes long.
  INT OnCustom(QWORD id, CXxxMemStream* stream) {
    std::string text = std::to_string(id) + ":";
    while (stream->GetRemaining() > 0) text += std::to_string(XxxReadDword(*stream)) + ",";
    custom.push_back(text);
    return 0;
  }
  INT OnLoaded(QWORD id) {
    loaded.push_back(id);
    return 0;
  }
  // Both sinks refer to this side by address, so a side must not move. Start keeps each one in a
  // unique_ptr, which lets the vector grow without moving it.
  CEventSink<INT, QWORD, CXxxMemStream*> sinkCustom{this, &STurnsSide::OnCustom};
  CEventSink<INT, QWORD> sinkLoaded{this, &STurnsSide::OnLoaded};
};

// Takes the port in host byte order, as GetPort gives it, and converts it for the socket address.
sockaddr_in TurnsLocal(WORD port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Two of these records differ in nothing but the flags, so a test can compare a record that
// arrived with the one it expects as whole byte vectors.
std::vector<BYTE> TurnsMove(DWORD flags) {
  SNetMsgMove move;
  move.target.kind = 2;
  move.target.mpPos.fp.x = 12.5f;
  move.dwFlags = flags;
  return NetEncode(move);
}

// Counts only from the given offset, since the log also holds the lines of earlier tests.
size_t TurnsCountInLog(const std::string& text, std::size_t from) {
  const std::string log = XxxMainLogText().substr(from);
  size_t n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// A: host, slot 0. B: slot 1 (connection 1). C (when asked): slot 2
// (connection 2).
class NetGamePeerTurnsTest : public ::testing::Test {
 protected:
  void Start(int sides, bool inGame = true) {
    // The work is split into three passes: every transport must be open before the ports can be
    // exchanged, and every connection must exist before the first network game starts on it.
    for (int i = 0; i < sides; ++i) {
      m_Sides.push_back(std::make_unique<STurnsSide>());
      STurnsSide& s = *m_Sides.back();
      ASSERT_EQ(s.transport.Open(0), 0u);
      s.transport.SetClock([this] { return m_qwNow; });
      s.transport.SetListener(&s.forwarder);
      s.peer.SetDispatcher(&s.world);
      s.peer.SetFrameHost(&s.world);
      // Side i owns exactly slot i. Every peer nevertheless knows the net ids of all slots: 0x1000
      // for slot 0, 0x1001 for slot 1 and so on.
      s.peer.SetOwnedPlayers(1u << i);
      for (int slot = 0; slot < sides; ++slot) s.peer.SetNetId(static_cast<BYTE>(slot), 0x1000u + slot);
      s.peer.m_OnCustomRecord.Add(&s.sinkCustom);
      s.peer.m_OnPlayerLoaded.Add(&s.sinkLoaded);
    }
    std::vector<SNetGameMachine> guests;
    // Guests are connected to the host only, never to each other. Both ends use the same
    // connection id, which is also the guest's slot number here.
    for (int i = 1; i < sides; ++i) {
      const DWORD id = static_cast<DWORD>(i);
      ASSERT_TRUE(Side(0).transport.AddConnection(id, TurnsLocal(Side(i).transport.GetPort())));
      ASSERT_TRUE(Side(i).transport.AddConnection(id, TurnsLocal(Side(0).transport.GetPort())));
      guests.push_back({id, 1u << i});
    }
    for (int i = 0; i < sides; ++i) {
      STurnsSide& s = Side(i);
      s.peer.StartGame(nullptr);
      // The host gets the list of guests with their slot masks and 0 as its connection; a guest
      // gets its own connection id and an empty list.
      s.peer.StartNetworkGame(&s.transport, i == 0, i == 0 ? 0 : static_cast<DWORD>(i), i == 0 ? guests : std::vector<SNetGameMachine>{});
      if (inGame) s.peer.EnterGameMode();
    }
  }
  void TearDown() override {
    // The peers end their games while all sides still exist; the sides are destroyed later,
    // together with the fixture.
    for (auto& s : m_Sides) s->peer.EndGame();
  }
  STurnsSide& Side(int i) { return *m_Sides[static_cast<size_t>(i)]; }
  // One step: the clock, every pumped transport, every pumped peer, then
  // each released frame runs.
  void Step(QWORD us = 1000) {
    // The time is in microseconds, so a default step is one millisecond.
    m_qwNow += us;
    // All transports run before the first peer, so a peer thinks with whatever has arrived by this
    // step already handed over.
    for (auto& s : m_Sides)
      if (s->bPumped) s->transport.Think();
    for (auto& s : m_Sides)
      if (s->bPumped) {
        // The peer decides first whether the next frame may run; RunFrame then carries it out in
        // the same step.
        s->peer.Think(0, 0, 0);
        s->world.RunFrame();
      }
  }
  // Steps until every pumped side reached the frame (or a step limit).
  void RunTo(DWORD frame, int limit = 20000) {
    // The default limit is 20 seconds of fake time. Reaching it is no failure in itself, so the
    // caller has to check the frames or results afterwards.
    for (int i = 0; i < limit; ++i) {
      bool all = true;
      for (auto& s : m_Sides)
        if (s->bPumped && s->world.frame < frame) all = false;
      if (all) return;
      Step();
    }
  }
  // Queues a record of B's at B's frame.
  void SendAtFrame(int side, DWORD frame, BYTE slot, const std::vector<BYTE>& record) {
    // Send queues for the frame the side has reached, so the side is first brought to exactly that
    // frame.
    RunToOn(side, frame);
    ASSERT_TRUE(Side(side).peer.Send(slot, record.data(), static_cast<DWORD>(record.size()), 0));
  }
  // Fails when the side is already past the frame, so a test must ask for the frames of one side
  // in rising order.
  void RunToOn(int side, DWORD frame) {
    for (int i = 0; i < 20000 && Side(side).world.frame < frame; ++i) Step();
    ASSERT_EQ(Side(side).world.frame, frame);
  }

  // The transports read this through the clock set in Start. It is declared before m_Sides and
  // therefore outlives them.
  QWORD m_qwNow = 1000000;
  std::vector<std::unique_ptr<STurnsSide>> m_Sides;
};

TEST_F(NetGamePeerTurnsTest, BothMachinesRunTheSameRecordsAtTheSameFrame) {
  Start(2);
  // Queued at frame 40, the order belongs to turn 40 + 3 = 43 on both machines, the sender's own
  // included.
  SendAtFrame(1, 40, 1, TurnsMove(kNetOrderFlagQueue));
  // 301 frames are needed because the comparison below covers frames 0 to 300.
  RunTo(301);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const CTurnsWorld& w = Side(i).world;
    ASSERT_EQ(w.applied.size(), 1u);
    EXPECT_EQ(w.applied[0].dwFrame, 43u);
    EXPECT_EQ(w.applied[0].ucSender, 1);
    EXPECT_EQ(w.applied[0].record, TurnsMove(kNetOrderFlagQueue));
    // Recorded for the replay with its frame.
    ASSERT_EQ(Side(i).peer.GetRecording().size(), 1u);
    EXPECT_EQ(Side(i).peer.GetRecording()[0].dwFrame, 43u);
    EXPECT_TRUE(w.differences.empty());
  }
  ASSERT_GE(Side(0).world.checksumAt.size(), 301u);
  ASSERT_GE(Side(1).world.checksumAt.size(), 301u);
  for (size_t f = 0; f <= 300; ++f) ASSERT_EQ(Side(0).world.checksumAt[f], Side(1).world.checksumAt[f]) << f;
  // Every machine's reports reach every machine, in slot order, at the
  // same frames.
  EXPECT_EQ(Side(0).world.reports, Side(1).world.reports);
  ASSERT_GE(Side(0).world.reports.size(), 2u);
  EXPECT_EQ(Side(0).world.reports[0].substr(0, 2), "0@");
  EXPECT_EQ(Side(0).world.reports[1].substr(0, 2), "1@");
  // With the leading slot cut off, the first two reports must be equal: same frame and same
  // contents from both machines.
  EXPECT_EQ(Side(0).world.reports[0].substr(2), Side(0).world.reports[1].substr(2));
  EXPECT_EQ(Side(0).peer.Counters().dwDroppedMessages, 0u);
  EXPECT_EQ(Side(1).peer.Counters().dwDroppedMessages, 0u);
}

TEST_F(NetGamePeerTurnsTest, ALateMachineMakesTheOthersWaitUntilItsTurnArrives) {
  Start(3);
  RunTo(20);
  Side(2).bPumped = false;
  // 50 steps are far more than the few frames the others can still run on turns they already have,
  // so both are certain to be waiting.
  for (int i = 0; i < 50; ++i) Step();
  EXPECT_TRUE(Side(0).peer.IsWaiting());
  EXPECT_TRUE(Side(1).peer.IsWaiting());
  // Nobody ran more than the three frames ahead of the silent machine.
  EXPECT_LE(Side(0).world.frame, Side(2).world.frame + kNetTurnLead);
  EXPECT_LE(Side(1).world.frame, Side(2).world.frame + kNetTurnLead);
  Side(2).bPumped = true;
  RunTo(40);
  EXPECT_FALSE(Side(0).peer.IsWaiting());
  EXPECT_FALSE(Side(1).peer.IsWaiting());
  EXPECT_FALSE(Side(2).peer.IsWaiting());
  // The side that stopped has to catch up through the same turns, so all three agree on every
  // frame from 0 to 39.
  for (size_t f = 0; f < 40; ++f) {
    ASSERT_EQ(Side(0).world.checksumAt[f], Side(2).world.checksumAt[f]) << f;
    ASSERT_EQ(Side(1).world.checksumAt[f], Side(2).world.checksumAt[f]) << f;
  }
}

// A wait is the game's waiting for players only once it has lasted longer
// than one keep-alive interval; a wait that ends starts the count again.
TEST_F(NetGamePeerTurnsTest, AWaitIsLongOnlyPastTheThresholdAndEachWaitCountsAlone) {
  Start(2);
  RunTo(20);
  EXPECT_EQ(Side(0).peer.GetWaitedUs(), 0u);
  // A short lag of the guest, twice: each wait ends below the threshold.
  for (int lag = 0; lag < 2; ++lag) {
    SCOPED_TRACE(lag);
    Side(1).bPumped = false;
    // The host still holds some turns of the guest and runs on with them, so the wait begins a few
    // steps after the guest stops.
    for (int i = 0; i < 20 && !Side(0).peer.IsWaiting(); ++i) Step();
    ASSERT_TRUE(Side(0).peer.IsWaiting());
    // The count is 0 in the pass that first finds the turn missing. This also holds for the second
    // lag, so the two waits do not add up.
    EXPECT_EQ(Side(0).peer.GetWaitedUs(), 0u);
    // One large step brings the wait to 1,000 microseconds below the threshold, which leaves room
    // for the step in which the guest comes back.
    Step(kNetWaitShownAfter - 1000);
    EXPECT_EQ(Side(0).peer.GetWaitedUs(), kNetWaitShownAfter - 1000);
    EXPECT_FALSE(Side(0).peer.HasWaitedLong());
    Side(1).bPumped = true;
    const DWORD frame = Side(0).world.frame;
    // Both sides must reach the next frame, which the host can do only once the missing turn has
    // arrived.
    RunTo(frame + 1);
    EXPECT_FALSE(Side(0).peer.HasWaitedLong());
  }
  // A guest that stops: at the threshold the wait is still short, one
  // microsecond past it is long.
  Side(1).bPumped = false;
  for (int i = 0; i < 20 && !Side(0).peer.IsWaiting(); ++i) Step();
  ASSERT_TRUE(Side(0).peer.IsWaiting());
  Step(kNetWaitShownAfter - 1000);
  // The two steps add up to exactly kNetWaitShownAfter. The comparison is strict, so one more
  // microsecond is needed for a long wait.
  Step(1000);
  EXPECT_EQ(Side(0).peer.GetWaitedUs(), kNetWaitShownAfter);
  EXPECT_FALSE(Side(0).peer.HasWaitedLong());
  Step(1);
  EXPECT_EQ(Side(0).peer.GetWaitedUs(), kNetWaitShownAfter + 1);
  EXPECT_TRUE(Side(0).peer.HasWaitedLong());
  // Once its turns come again the wait is over.
  Side(1).bPumped = true;
  const DWORD frame = Side(0).world.frame;
  RunTo(frame + 1);
  EXPECT_EQ(Side(0).peer.GetWaitedUs(), 0u);
  EXPECT_FALSE(Side(0).peer.HasWaitedLong());
}

TEST_F(NetGamePeerTurnsTest, ForgedRecordsAreRefusedOnTheHostForEverybody) {
  // Side 1 sends all the forged records. Its own Send takes them, and the host's checks are what
  // keeps them out of the combined turns.
  Start(2);
  SNetMsgGiveResources gift;
  gift.ucReceiver = 1;
  gift.iAmount = 100;
  SNetMsgTuning tuning;
  tuning.dwSubCommand = 8;
  SNetMsgCheat cheat;
  cheat.ucValue = 1;
  struct SCase {
    const char* name;
    BYTE slot;
    std::vector<BYTE> record;
    std::string line;
  };
  const SCase cases[] = {
      {"order for slot 0", 0, TurnsMove(0), "net: refused kind 11 from 127.0.0.1:"},
      {"gift from slot 0", 0, NetEncode(gift), "net: refused kind 44 from 127.0.0.1:"},
      {"tuning from a guest", 1, NetEncode(tuning), "net: refused kind 3 from 127.0.0.1:"},
      {"cheat with cheats off", 1, NetEncode(cheat), "net: refused kind 30 from 127.0.0.1:"},
      {"cut record", 1, {kNetMsgMove, 1, 2}, "net: refused kind 11 from 127.0.0.1:"},
  };
  const std::size_t start = XxxMainLogText().size();
  // Each line the log takes reaches the refusal sink too.
  static std::vector<std::string> s_sunk;
  s_sunk.clear();
  CNetGamePeer::SetRefusalSink([](const char* line) { s_sunk.emplace_back(line); });
  DWORD frame = 10;
  for (const SCase& c : cases) {
    // Each case is sent twice, at frames 10 and 11, then 15 and 16 and so on. The second one must
    // be refused and counted but not logged again.
    SendAtFrame(1, frame, c.slot, c.record);
    SendAtFrame(1, frame + 1, c.slot, c.record);
    frame += 5;
  }
  // B's own order with a computer player's flag arrives with it cleared.
  SendAtFrame(1, 80, 1, TurnsMove(kNetOrderFlagQueue | 0x00100000u | 0x2u));
  RunTo(120);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    // The one record applied is the order of frame 80; none of the ten forged ones got through on
    // either machine.
    ASSERT_EQ(Side(i).world.applied.size(), 1u);
    // The order is altered, not refused: it arrives with the queue flag alone, without 0x00100000
    // and 0x2.
    EXPECT_EQ(Side(i).world.applied[0].record, TurnsMove(kNetOrderFlagQueue));
    EXPECT_EQ(Side(i).world.applied[0].dwFrame, 83u);
  }
  for (size_t f = 0; f < 120; ++f) ASSERT_EQ(Side(0).world.checksumAt[f], Side(1).world.checksumAt[f]) << f;
  // One line per kind and sender: the order for slot 0 and the cut order
  // share kind 11.
  const int port = Side(1).transport.GetPort();
  EXPECT_EQ(TurnsCountInLog("net: refused kind 11 from 127.0.0.1:" + std::to_string(port) + " (slot 1) for slot 0", start), 1u);
  // The first case names slot 0 and the cut one slot 1, yet together they give one line. What
  // counts is the machine that sent the record, not the slot the record claims.
  EXPECT_EQ(TurnsCountInLog("net: refused kind 11 ", start), 1u);
  EXPECT_EQ(TurnsCountInLog("net: refused kind 44 from 127.0.0.1:" + std::to_string(port) + " (slot 1) for slot 0", start), 1u);
  EXPECT_EQ(TurnsCountInLog("net: refused kind 3 from 127.0.0.1:" + std::to_string(port) + " (slot 1) for slot 1 (tuning)", start), 1u);
  EXPECT_EQ(TurnsCountInLog("net: refused kind 30 from 127.0.0.1:" + std::to_string(port) + " (slot 1) for slot 1 (cheats are off)", start), 1u);
  // Five cases sent twice each. The counter includes the repeats that the log leaves out.
  EXPECT_EQ(Side(0).peer.Counters().dwRefusedRecords, 10u);
  // The sink belongs to the class and not to one peer, so left in place it would also collect the
  // lines of later tests.
  CNetGamePeer::SetRefusalSink(nullptr);
  // Kinds 11, 44, 3 and 30 give one line each, in the order in which they were first refused.
  ASSERT_EQ(s_sunk.size(), 4u);
  EXPECT_EQ(s_sunk[0], "net: refused kind 11 from 127.0.0.1:" + std::to_string(port) + " (slot 1) for slot 0");
  for (const std::string& line : s_sunk) EXPECT_EQ(TurnsCountInLog(line, start), 1u) << line;
}

// The host's in-game save asked at its frame 200 is carried out by every
// machine at frame 203, and so is a guest's pause and its resume.
TEST_F(NetGamePeerTurnsTest, SaveAndPauseRequestsRunOnEveryMachineAtTheSameFrame) {
  Start(2);
  SNetMsgSave save;
  save.strName = "Evening.sav";
  save.uuid.Data1 = 0x1234;
  // The host's own request takes the same three frames as a guest's, 200 to 203; it is not carried
  // out early on the machine that asked.
  SendAtFrame(0, 200, 0, NetEncode(save));
  SNetMsgPause pause;
  pause.bRequest = 1;
  SendAtFrame(1, 210, 1, NetEncode(pause));
  pause.bRequest = 0;
  // The pause runs at frame 213 and the resume is queued at 215, so turns and frames go on while
  // the pause is in force. Otherwise the resume could never arrive.
  SendAtFrame(1, 215, 1, NetEncode(pause));
  RunTo(230);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const CTurnsWorld& w = Side(i).world;
    ASSERT_EQ(w.applied.size(), 3u);
    EXPECT_EQ(w.applied[0].dwFrame, 203u);
    EXPECT_EQ(w.applied[0].ucSender, 0);
    EXPECT_EQ(w.applied[0].record, NetEncode(save));
    EXPECT_EQ(w.applied[1].dwFrame, 213u);
    EXPECT_EQ(w.applied[2].dwFrame, 218u);
  }
}

TEST_F(NetGamePeerTurnsTest, CheatsPassWhenTheSettingsAllowThem) {
  Start(2);
  // Only the host's peer is told. The guest's setting stays as it was, and the guest still applies
  // the cheat at frame 10 + 3 = 13, so the decision is the host's.
  Side(0).peer.SetCheatsAllowed(true);
  SNetMsgCheat cheat;
  SendAtFrame(1, 10, 1, NetEncode(cheat));
  RunTo(20);
  ASSERT_EQ(Side(1).world.applied.size(), 1u);
  EXPECT_EQ(Side(1).world.applied[0].dwFrame, 13u);
}

TEST_F(NetGamePeerTurnsTest, ADifferenceOnOneMachineIsSeenByBothAtTheSameFrame) {
  Start(2);
  // Makes the state of side 1 differ from frame 120 on. Frames 0 to 119 must still match, which
  // the last loop checks.
  Side(1).world.changeAt = 120;
  RunTo(140);
  // Both see the reports of frame 120 differ, first.
  ASSERT_FALSE(Side(0).world.differences.empty());
  ASSERT_FALSE(Side(1).world.differences.empty());
  EXPECT_EQ(Side(0).world.differences[0], 120u);
  EXPECT_EQ(Side(1).world.differences[0], 120u);
  for (size_t f = 0; f < 120; ++f) ASSERT_EQ(Side(0).world.checksumAt[f], Side(1).world.checksumAt[f]) << f;
}

// Shortens the console's drop timeout from 15,000 to 2,000 ms, so that a timeout takes about 2,000
// steps. The console is global: the fixture creates one only if there is none, and deletes only
// the one it created.
class NetGamePeerDropTest : public NetGamePeerTurnsTest {
 protected:
  void SetUp() override {
    m_bOwnConsole = g_pConsole == nullptr;
    if (m_bOwnConsole) ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    // An index of 0 or less means that the variable is not registered yet. It is looked up again
    // below, because registering it here does not give the index.
    if (g_pConsole->FindVariable("net_DropTimeout") <= 0)
      ASSERT_EQ(g_pConsole->RegisterVariable("net_DropTimeout", "15000", 0, nullptr, nullptr, nullptr), 0u);
    m_iVariable = g_pConsole->FindVariable("net_DropTimeout");
    g_pConsole->SetVariableText(m_iVariable, "2000");
  }
  void TearDown() override {
    // The peers end their games first, while the console and its variable still exist.
    NetGamePeerTurnsTest::TearDown();
    // Needed when the console was there before this test and stays in use after it.
    g_pConsole->SetVariableText(m_iVariable, "15000");
    if (m_bOwnConsole) {
      delete g_pConsole;
      g_pConsole = nullptr;
    }
  }
  bool m_bOwnConsole = false;
  int m_iVariable = 0;
};

TEST_F(NetGamePeerDropTest, ASilentGuestIsDroppedAfterTheTimeoutAndTheHostRunsOn) {
  ASSERT_EQ(net_DropTimeout(), 2000u);
  Start(2);
  RunTo(50);
  // The last frame the guest ran, from which the host can get at most kNetTurnLead frames further
  // without its turns.
  const DWORD stopped = Side(1).world.frame;
  Side(1).transport.Close();
  Side(1).bPumped = false;
  // Up to 2,000 ms the host waits.
  for (int i = 0; i < 1990; ++i) Step();
  EXPECT_TRUE(Side(0).peer.IsWaiting());
  EXPECT_TRUE(Side(0).world.dropped.empty());
  EXPECT_LE(Side(0).world.frame, stopped + kNetTurnLead);
  for (int i = 0; i < 40; ++i) Step();
  ASSERT_EQ(Side(0).world.dropped.size(), 1u);
  // Each entry of dropped holds the frame and the slot.
  EXPECT_EQ(Side(0).world.dropped[0].second, 1);
  const DWORD dropFrame = Side(0).world.dropped[0].first;
  EXPECT_GE(dropFrame, stopped);
  EXPECT_EQ(Side(0).peer.CountLiveGuests(), 0u);
  // Side 1 is not pumped, so this waits for the host alone. It shows that the host runs on without
  // the guest's turns.
  RunTo(dropFrame + 100);
  EXPECT_FALSE(Side(0).peer.IsWaiting());
  // Another 100 frames later the drop has still been reported just once.
  EXPECT_EQ(Side(0).world.dropped.size(), 1u);
  EXPECT_EQ(Side(0).world.frame, dropFrame + 100);
}

TEST_F(NetGamePeerDropTest, AGuestThatLosesItsHostEndsItsGame) {
  Start(2);
  RunTo(30);
  Side(0).transport.Close();
  Side(0).bPumped = false;
  for (int i = 0; i < 1990; ++i) Step();
  EXPECT_TRUE(Side(1).world.hostLost.empty());
  for (int i = 0; i < 40; ++i) Step();
  // Compares the whole vector, so the loss must be reported exactly once and with this code.
  ASSERT_EQ(Side(1).world.hostLost, std::vector<DWORD>{kNetErrorLost});
  // It neither waits nor runs another frame.
  const DWORD frame = Side(1).world.frame;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(Side(1).peer.IsWaiting());
  EXPECT_FALSE(Side(1).peer.IsNetworked());
  EXPECT_EQ(Side(1).world.frame, frame);
}

// A connection the transport dropped before the peer took it over (during
// the load, nobody listening) is lost at the peer's next pass, not waited
// for: the guest loses its host, the host drops the guest, each at once.
TEST_F(NetGamePeerDropTest, AConnectionGoneBeforeTheGameIsLostAtTheFirstPass) {
  for (const int gone : {0, 1}) {
    SCOPED_TRACE(gone == 0 ? "the guest's host connection" : "the host's guest connection");
    // Each round starts with new sides. The old peers ended their games at the bottom of the round
    // before.
    m_Sides.clear();
    Start(2);
    // Only one end is removed. The other side is then left unpumped, so it cannot tell the
    // remaining one anything.
    Side(gone == 0 ? 1 : 0).transport.RemoveConnection(1, true);
    Side(gone == 0 ? 0 : 1).bPumped = false;
    // A single step must be enough for the peer to notice the missing connection.
    Step();
    if (gone == 0) {
      EXPECT_EQ(Side(1).world.hostLost, std::vector<DWORD>{kNetErrorLost});
      EXPECT_FALSE(Side(1).peer.IsWaiting());
      EXPECT_FALSE(Side(1).peer.IsNetworked());
    } else {
      EXPECT_EQ(Side(0).peer.CountLiveGuests(), 0u);
      // The limit of 100 steps is 100 ms, far below the 2,000 ms timeout, so a drop seen here
      // cannot come from waiting. The host counts the guest as gone at once, but the world hears
      // of it only when the turn with the drop runs.
      RunTo(kNetTurnLead + 2, 100);
      ASSERT_EQ(Side(0).world.dropped.size(), 1u);
      EXPECT_EQ(Side(0).world.dropped[0].second, 1);
      EXPECT_FALSE(Side(0).peer.IsWaiting());
    }
    // TearDown ends the games of the last round a second time, so EndGame has to accept a repeated
    // call.
    for (auto& s : m_Sides) s->peer.EndGame();
  }
}

TEST_F(NetGamePeerTurnsTest, ALeaveDropsTheGuestAtOnceInTheNextCombinedTurn) {
  Start(2);
  RunTo(30);
  // Side 1 is not pumped after this, so its notice must already be on its way when Leave returns.
  Side(1).peer.Leave(0, kNetLeaveCode);
  Side(1).bPumped = false;
  for (int i = 0; i < 20; ++i) Step();
  ASSERT_EQ(Side(0).world.dropped.size(), 1u);
  EXPECT_EQ(Side(0).world.dropped[0].second, 1);
  RunTo(60);
  EXPECT_EQ(Side(0).world.frame, 60u);
}

// A record the load screen sends: two 32-bit values.
class CTurnsProgressRecord : public CXxxObject {
 public:
  CTurnsProgressRecord(LONG total, LONG value) : m_iTotal(total), m_iValue(value) {}
  void Save(CXxxMemStream* stream) const override {
    XxxWriteDword(*stream, static_cast<DWORD>(m_iTotal));
    XxxWriteDword(*stream, static_cast<DWORD>(m_iValue));
  }
  LONG m_iTotal;
  LONG m_iValue;
};

// A record larger than a custom record may be.
class CTurnsLargeRecord : public CXxxObject {
 public:
  // Each word is four bytes, so 64 words make 256 bytes and 65 make 260.
  explicit CTurnsLargeRecord(DWORD words) : m_dwWords(words) {}
  void Save(CXxxMemStream* stream) const override {
    for (DWORD i = 0; i < m_dwWords; ++i) XxxWriteDword(*stream, i);
  }
  DWORD m_dwWords;
};

TEST_F(NetGamePeerTurnsTest, CustomRecordsReachEveryMachineOnceWithTheSendersNetId) {
  // The network game is started on both sides, but neither has entered game mode.
  Start(2, false);
  // Outside the in-game state nothing is delivered.
  EXPECT_FALSE(Side(0).peer.BroadcastCustomRecord(CTurnsProgressRecord(10, 4)));
  EXPECT_FALSE(Side(1).peer.BroadcastCustomRecord(CTurnsProgressRecord(10, 4)));
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_TRUE(Side(0).custom.empty());
  for (auto& s : m_Sides) s->peer.EnterGameMode();
  ASSERT_TRUE(Side(0).peer.BroadcastCustomRecord(CTurnsProgressRecord(10, 4)));
  ASSERT_TRUE(Side(1).peer.BroadcastCustomRecord(CTurnsProgressRecord(3, 2)));
  for (int i = 0; i < 20; ++i) Step();
  // The sender gets its own record back as well, and both machines see the two records in the same
  // order. 4096 and 4097 are the net ids 0x1000 and 0x1001 from Start.
  EXPECT_EQ(Side(0).custom, (std::vector<std::string>{"4096:10,4,", "4097:3,2,"}));
  EXPECT_EQ(Side(1).custom, (std::vector<std::string>{"4096:10,4,", "4097:3,2,"}));
  // 256 bytes pass, 260 do not.
  EXPECT_TRUE(Side(0).peer.BroadcastCustomRecord(CTurnsLargeRecord(64)));
  EXPECT_FALSE(Side(0).peer.BroadcastCustomRecord(CTurnsLargeRecord(65)));
  const BYTE none = 0;
  // A record without bytes is refused too, even with a valid pointer.
  EXPECT_FALSE(Side(0).peer.BroadcastCustomBytes(&none, 0));
  // The player-loaded announcement goes the same way.
  Side(1).peer.AnnounceLoaded();
  for (int i = 0; i < 20; ++i) Step();
  // 0x1001 is the net id of side 1, which also hears its own announcement.
  EXPECT_EQ(Side(0).loaded, std::vector<QWORD>{0x1001});
  EXPECT_EQ(Side(1).loaded, std::vector<QWORD>{0x1001});
}

}  // namespace

namespace {

// A turn packet and a combined turn made by hand from the documented
// layout.
const std::vector<BYTE> kTurnPacketBytes = {0x40, 43, 0, 0, 0, 0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 40, 0, 0, 0,
                                            40, 0, 0, 0, 1, 0, 1, 1, 0, 12};
// The message kind 0x41, turn 43, one report (slot 1 and 16 bytes), one control (kind 1, slot 2),
// then a 16-bit count of one record: sender 1, length 1, byte 12. The tests below change single
// bytes by index: 6 is the report's slot, 24 the control's kind and 25 its slot.
const std::vector<BYTE> kCombinedBytes = {0x41, 43, 0, 0, 0, 1, 1, 0x2C, 0x01, 0xE8, 0x03, 9, 0, 0, 0, 40, 0, 0,
                                          0, 40, 0, 0, 0, 1, 1, 2, 1, 0, 1, 1, 0, 12};

TEST(NetTurns, ReadAndWriteTheDocumentedLayout) {
  SNetTurnPacket packet;
  ASSERT_EQ(NetReadTurnPacket(kTurnPacketBytes.data(), static_cast<DWORD>(kTurnPacketBytes.size()), packet), 0u);
  EXPECT_EQ(packet.dwTurn, 43u);
  // The first four report bytes are two 16-bit values, low byte first: 0x2C, 0x01 is 300 and 0xE8,
  // 0x03 is 1,000.
  EXPECT_EQ(packet.report.adwWords[0], 300u | (1000u << 16));
  EXPECT_EQ(packet.report.adwWords[1], 9u);
  ASSERT_EQ(packet.records.size(), 1u);
  EXPECT_EQ(packet.records[0].ucSender, 1);
  EXPECT_EQ(packet.records[0].record, std::vector<BYTE>{kNetMsgStop});
  // Writing what was read must give the same bytes, so reader and writer cannot drift apart
  // without failing here.
  EXPECT_EQ(NetWriteTurnPacket(packet), kTurnPacketBytes);
  SNetCombinedTurn turn;
  ASSERT_EQ(NetReadCombinedTurn(kCombinedBytes.data(), static_cast<DWORD>(kCombinedBytes.size()), turn), 0u);
  EXPECT_EQ(turn.dwTurn, 43u);
  ASSERT_EQ(turn.reports.size(), 1u);
  EXPECT_EQ(turn.reports[0].ucSlot, 1);
  EXPECT_EQ(turn.controls, (std::vector<SNetTurnControl>{{kNetControlSlotDropped, 2}}));
  ASSERT_EQ(turn.records.size(), 1u);
  EXPECT_EQ(NetWriteCombinedTurn(turn), kCombinedBytes);
}

// Takes the bytes by value and returns the changed copy, so the shared constants stay as they are.
std::vector<BYTE> TurnsChanged(std::vector<BYTE> bytes, size_t at, BYTE value) {
  bytes[at] = value;
  return bytes;
}

TEST(NetTurns, RefuseMalformedMessagesAndLeaveTheOutputAsItWas) {
  // Ends right after the length field. It must be refused as bad and not as cut, so the length
  // limit is checked before the record's bytes are looked for.
  std::vector<BYTE> longRecord = {0x40, 3, 0, 0, 0};
  longRecord.insert(longRecord.end(), 16, 0);
  longRecord.insert(longRecord.end(), {1, 0, 1, 0x00, 0x04});  // length 1,024
  std::vector<BYTE> longestRecord = {0x40, 3, 0, 0, 0};
  longestRecord.insert(longestRecord.end(), 16, 0);
  longestRecord.insert(longestRecord.end(), {1, 0, 1, 0xFF, 0x03});  // length 1,023
  // One kind byte and 1,022 zeros make up the 1,023 bytes, the longest record that is accepted.
  longestRecord.push_back(kNetMsgActiveList);
  longestRecord.insert(longestRecord.end(), 1022, 0);
  // Nothing follows the count: 28 reports are refused on the number alone.
  std::vector<BYTE> manyReports = {0x41, 3, 0, 0, 0, 28};
  std::vector<BYTE> allReports = {0x41, 3, 0, 0, 0, 27};
  for (BYTE slot = 0; slot < 27; ++slot) {
    allReports.push_back(slot);
    allReports.insert(allReports.end(), 16, 0);
  }
  // No controls (one byte) and no records (two bytes) complete the message.
  allReports.insert(allReports.end(), {0, 0, 0});
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    bool combined;
    DWORD code;
  };
  std::vector<BYTE> trailing = kTurnPacketBytes;
  trailing.push_back(0);
  // In kTurnPacketBytes index 23 is the sender, 24 and 25 are the length and 26 is the record's
  // kind. The cases sit on both sides of each limit: sender 26 passes and 27 does not, and a
  // message must end exactly where its last record ends.
  const SCase cases[] = {
      {"turn packet whole", kTurnPacketBytes, false, 0},
      {"cut in the report", {kTurnPacketBytes.begin(), kTurnPacketBytes.begin() + 10}, false, kNetRecordCut},
      {"cut in the record", {kTurnPacketBytes.begin(), kTurnPacketBytes.end() - 1}, false, kNetRecordCut},
      {"bytes left over", trailing, false, kNetRecordBad},
      {"sender slot 26", TurnsChanged(kTurnPacketBytes, 23, 26), false, 0},
      {"sender slot 27", TurnsChanged(kTurnPacketBytes, 23, 27), false, kNetRecordBad},
      {"unknown record kind", TurnsChanged(kTurnPacketBytes, 26, 5), false, kNetRecordBad},
      {"empty record", TurnsChanged(TurnsChanged(kTurnPacketBytes, 24, 0), 26, 12), false, kNetRecordBad},
      {"record of 1,023 bytes", longestRecord, false, 0},
      {"record of 1,024 bytes", longRecord, false, kNetRecordBad},
      {"another message kind", TurnsChanged(kTurnPacketBytes, 0, 0x41), false, kNetRecordBad},
      {"combined whole", kCombinedBytes, true, 0},
      {"report slot 27", TurnsChanged(kCombinedBytes, 6, 27), true, kNetRecordBad},
      {"control kind 2", TurnsChanged(kCombinedBytes, 24, 2), true, kNetRecordBad},
      {"control slot 27", TurnsChanged(kCombinedBytes, 25, 27), true, kNetRecordBad},
      {"27 reports", allReports, true, 0},
      {"28 reports", manyReports, true, kNetRecordBad},
      {"combined cut", {kCombinedBytes.begin(), kCombinedBytes.end() - 2}, true, kNetRecordCut},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD size = static_cast<DWORD>(c.bytes.size());
    if (c.combined) {
      SNetCombinedTurn kept;
      // A marker value: a refused message must leave the caller's structure untouched, so 99 has
      // to survive.
      kept.dwTurn = 99;
      EXPECT_EQ(NetReadCombinedTurn(c.bytes.data(), size, kept), c.code);
      if (c.code != 0) EXPECT_EQ(kept.dwTurn, 99u);
    } else {
      SNetTurnPacket kept;
      kept.dwTurn = 99;
      EXPECT_EQ(NetReadTurnPacket(c.bytes.data(), size, kept), c.code);
      if (c.code != 0) EXPECT_EQ(kept.dwTurn, 99u);
    }
  }
}

TEST(NetTurns, CustomRecordsHoldOneTo256Bytes) {
  std::vector<BYTE> record;
  QWORD id = 0;
  // The kind 0x43, the net id 0x1001 in eight bytes with the low byte first, and a record of the
  // single byte 7.
  const std::vector<BYTE> hand = {0x43, 0x01, 0x10, 0, 0, 0, 0, 0, 0, 7};
  ASSERT_EQ(NetReadCustomBroadcast(hand.data(), static_cast<DWORD>(hand.size()), id, record), 0u);
  EXPECT_EQ(id, 0x1001u);
  EXPECT_EQ(record, std::vector<BYTE>{7});
  const std::vector<BYTE> most(256, 1), over(257, 1);
  const std::vector<BYTE> mostMessage = NetWriteCustomRecord(most.data(), 256);
  // The writer still hands out a message for 257 bytes; it is the reader that enforces the limit.
  const std::vector<BYTE> overMessage = NetWriteCustomRecord(over.data(), 257);
  EXPECT_EQ(NetReadCustomRecord(mostMessage.data(), static_cast<DWORD>(mostMessage.size()), record), 0u);
  EXPECT_EQ(NetReadCustomRecord(overMessage.data(), static_cast<DWORD>(overMessage.size()), record), kNetRecordBad);
  // With the kind byte alone the record is missing, which counts as cut and not as bad. The nine
  // bytes in the last check, kind and net id without a record, are the same case.
  const BYTE empty = kNetPeerCustomRecord;
  EXPECT_EQ(NetReadCustomRecord(&empty, 1, record), kNetRecordCut);
  EXPECT_EQ(NetReadCustomBroadcast(hand.data(), 9, id, record), kNetRecordCut);
}

TEST(NetTurns, StartTableKeepsNetIdsAndMachineMasks) {
  CNetGamePeer peer;
  peer.SetNetId(0, 0x1000);
  peer.SetNetId(26, 0x0000000200000001ull);
  // The second machine has mask 6, which is slots 1 and 2.
  peer.SetMachineMasks({1u, 6u});
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  peer.WriteStartTable(out);
  std::vector<BYTE> bytes(array.items, array.items + array.count);
  // 27 net ids of eight bytes, a 32-bit machine count and two 32-bit masks.
  ASSERT_EQ(bytes.size(), 27u * 8 + 4 + 8);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x10);
  // The id 0x0000000200000001 is stored low half first, so its 1 is at byte 0 and its 2 at byte 4
  // of the entry for slot 26.
  EXPECT_EQ(bytes[26 * 8], 1);
  EXPECT_EQ(bytes[26 * 8 + 4], 2);
  EXPECT_EQ(bytes[27 * 8], 2);
  // The bytes come in by value, so each call reads from its own copy, which lives until the table
  // has been read.
  auto read = [](std::vector<BYTE> b, std::vector<DWORD>& masks, QWORD (&ids)[27]) {
    CXxxMemStream in;
    in.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(b.size()), b.data());
    return CNetGamePeer::ReadStartTable(in, ids, masks);
  };
  QWORD ids[27] = {};
  std::vector<DWORD> masks;
  ASSERT_EQ(read(bytes, masks, ids), 0u);
  EXPECT_EQ(ids[0], 0x1000u);
  EXPECT_EQ(ids[26], 0x0000000200000001ull);
  EXPECT_EQ(masks, (std::vector<DWORD>{1u, 6u}));
  struct SCase {
    const char* name;
    size_t at;
    BYTE value;
    DWORD code;
  };
  // Offset 27 * 8 is the machine count, + 4 the first mask and + 8 the second. A second mask of 3
  // holds slot 0, which the first machine already has.
  const SCase cases[] = {
      {"shared slot", 27 * 8 + 8, 3, kNetRecordBad},
      {"empty mask", 27 * 8 + 4, 0, kNetRecordBad},
      {"28 machines", 27 * 8, 28, kNetRecordBad},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> changed = bytes;
    changed[c.at] = c.value;
    std::vector<DWORD> kept = {9};
    EXPECT_EQ(read(changed, kept, ids), c.code);
    EXPECT_EQ(kept, std::vector<DWORD>{9});
  }
  std::vector<BYTE> slot27 = bytes;
  // This is the top byte of the second mask, where 0x08 stands for bit 24 + 3 = 27. The slots end
  // at 26, so the mask is refused.
  slot27[27 * 8 + 4 + 4 + 3] = 0x08;  // bit 27
  EXPECT_EQ(read(slot27, masks, ids), kNetRecordBad);
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(read(cut, masks, ids), kNetRecordCut);
}

// The peer's part of a start block made by hand: the marker, the length of
// the rest, the scenario identifier (32-bit, two 16-bit words, 8 bytes),
// 27 net ids, the machine count and the masks.
std::vector<BYTE> HandMadeStartPart(DWORD machines, DWORD extra = 0) {
  // The two zeros after the marker hold the place of the length, which is known only when the rest
  // has been written.
  std::vector<BYTE> b = {0x4E, 0, 0};
  auto word = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  word(0x11223344u);
  b.insert(b.end(), {0x55, 0x66, 0x77, 0x88, 1, 2, 3, 4, 5, 6, 7, 8});
  for (DWORD slot = 0; slot < 27; ++slot) {
    word(slot < machines ? 0x100u + slot : 0);
    // Slot 1 gets a net id that needs more than 32 bits, 0x0000000700000101, so a reader that
    // drops or swaps the halves is noticed.
    word(slot == 1 ? 7 : 0);
  }
  word(machines);
  for (DWORD m = 0; m < machines; ++m) word(1u << m);
  b.insert(b.end(), extra, 0xEE);
  // The length leaves out the marker and itself. For two machines it is 16 + 216 + 4 + 8 = 244;
  // extra bytes are included.
  const DWORD length = static_cast<DWORD>(b.size() - 3);
  b[1] = static_cast<BYTE>(length);
  b[2] = static_cast<BYTE>(length >> 8);
  return b;
}

// Reads a start part into the peer: 0 or the refusal's code; the bytes
// left in the stream behind it.
DWORD ReadStartPart(CNetGamePeer& peer, std::vector<BYTE> bytes, DWORD* left = nullptr) {
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    // The same call reads or writes the part, depending on the mode the stream was opened in. A
    // refusal comes as an exception, which becomes the return value; left is then not set.
    peer.SerializeStartData(in);
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  if (left != nullptr) *left = in.GetRemaining();
  return 0;
}

TEST(NetTurns, StartPartOfTheBlockCarriesTheScenarioAndTheTable) {
  const std::vector<BYTE> hand = HandMadeStartPart(2);
  ASSERT_EQ(hand.size(), 3u + 16 + 216 + 4 + 8);
  EXPECT_EQ(hand[1] | hand[2] << 8, 16 + 216 + 4 + 8);
  CNetGamePeer peer;
  DWORD left = 99;
  ASSERT_EQ(ReadStartPart(peer, hand, &left), 0u);
  EXPECT_EQ(left, 0u);
  ASSERT_TRUE(peer.HasStartTable());
  const GUID scenario = peer.GetStartScenario();
  EXPECT_EQ(scenario.Data1, 0x11223344u);
  // The 16-bit words are stored low byte first, so 0x55, 0x66 becomes 0x6655.
  EXPECT_EQ(scenario.Data2, 0x6655u);
  EXPECT_EQ(scenario.Data3, 0x8877u);
  EXPECT_EQ(scenario.Data4[7], 8);
  EXPECT_EQ(peer.GetNetId(0), 0x100u);
  EXPECT_EQ(peer.GetNetId(1), 0x0000000700000101ull);
  EXPECT_EQ(peer.GetNetId(2), 0u);
  EXPECT_EQ(peer.GetMachineMasks(), (std::vector<DWORD>{1u, 2u}));

  // Written back, the part is the same bytes.
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  peer.SerializeStartData(out);
  EXPECT_EQ(std::vector<BYTE>(array.items, array.items + array.count), hand);

  // A block of one machine: no part, the rule switch that follows is left
  // alone, and a table read before is forgotten.
  const std::vector<BYTE> switches = {1, 0, 0};
  EXPECT_EQ(ReadStartPart(peer, switches, &left), 0u);
  EXPECT_EQ(left, 3u);
  EXPECT_FALSE(peer.HasStartTable());
  CXxxDArrayBase none;
  CXxxMemStream empty(CXxxMemStream::kModeWrite, &none);
  // Without a start table nothing is written, not even the marker.
  peer.SerializeStartData(empty);
  EXPECT_EQ(none.count, 0u);

  // Later fields behind the masks are skipped; 27 machines are the most.
  EXPECT_EQ(ReadStartPart(peer, HandMadeStartPart(1, 5), &left), 0u);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(peer.GetMachineMasks(), std::vector<DWORD>{1u});
  EXPECT_EQ(ReadStartPart(peer, HandMadeStartPart(27)), 0u);
  EXPECT_EQ(peer.GetMachineMasks().size(), 27u);
}

TEST(NetTurns, DamagedStartPartsAreRefusedAndKeepTheTable) {
  const std::vector<BYTE> good = HandMadeStartPart(2);
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<SCase> cases;
  cases.push_back({"marker only", {0x4E}, kNetRecordCut});
  cases.push_back({"one byte short", std::vector<BYTE>(good.begin(), good.end() - 1), kNetRecordCut});
  std::vector<BYTE> shortLength(good);
  // All the bytes are still there and only the stated length is one too small for the fixed
  // fields, so the code is bad and not cut.
  shortLength[1] = static_cast<BYTE>(kNetStartPartFixed - 1);
  shortLength[2] = static_cast<BYTE>((kNetStartPartFixed - 1) >> 8);
  cases.push_back({"length below the fixed fields", shortLength, kNetRecordBad});
  std::vector<BYTE> masksOutside(good);
  // The length drops from 244 to 240 and the last mask is removed with it, while the count still
  // says two machines. 240 leaves room for only one mask.
  masksOutside[1] = static_cast<BYTE>(good[1] - 4);
  masksOutside.resize(masksOutside.size() - 4);
  cases.push_back({"masks past the length", masksOutside, kNetRecordBad});
  std::vector<BYTE> shared(good);
  // The low byte of the second mask. 3 includes slot 0, which belongs to the first machine.
  shared[shared.size() - 4] = 3;
  cases.push_back({"slot of two machines", shared, kNetRecordBad});
  std::vector<BYTE> many = HandMadeStartPart(27);
  // The machine count follows the three header bytes, the 16 of the scenario and the 216 of the
  // net ids.
  many[3 + 16 + 216] = 28;
  cases.push_back({"28 machines", many, kNetRecordBad});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CNetGamePeer peer;
    // A good table for one machine is read first, so that the checks below can show it surviving
    // the refused part.
    ASSERT_EQ(ReadStartPart(peer, HandMadeStartPart(1)), 0u);
    EXPECT_EQ(ReadStartPart(peer, c.bytes), c.code);
    EXPECT_TRUE(peer.HasStartTable());
    EXPECT_EQ(peer.GetMachineMasks(), std::vector<DWORD>{1u});
  }
}

}  // namespace
