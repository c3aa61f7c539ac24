// The game peer of one machine without a running game: its outgoing
// buffers, the order and checks of dispatching, the refusals and their log
// lines, the chat path, the turn counter and the recording with its
// "Network" entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "files/MemoryStream.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "gameserver/players/PlayerRecords.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "core/system/Measure.h"

namespace {

// Drives one CNetGamePeer on its own and checks what comes out at its dispatcher. Send puts
// encoded records into a player's outgoing buffer, Think checks them and hands them to Apply, and
// the recorder keeps a copy of each for the tests to compare. The fixture makes slot 2 the local
// player, installs the dispatcher and only then starts the game and enters game mode. The last
// three tests work on process-wide net state instead of the fixture's peer, so they put that state
// back before they end.
class CDispatchRecorder : public INetGameDispatcher {
 public:
  // The record is kept even when answer is a refusal, so applied counts what reached the
  // dispatcher, not what was accepted. The bytes are copied because the tests look at them after
  // the peer's buffer has been emptied.
  DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) override {
    applied.push_back({fromReplay ? 1u : 0u, sender, std::vector<BYTE>(record, record + size)});
    return answer;
  }
  // Recipient 7 is the one this dispatcher turns down, which gives the chat test a refusal that
  // comes from here.
  bool MayChat(BYTE sender, DWORD recipient) override { return recipient != 7; }
  void Reset() override { ++resets; }
  std::vector<SNetRecordedMessage> applied;  // dwFrame holds the replay mark
  DWORD answer = 0;
  int resets = 0;
};

class NetGamePeerTest : public ::testing::Test {
 protected:
  // With slot 2 local, records sent for player 2 are dispatched while those of player 5 count as
  // foreign. The null stream starts a live game, not a replay.
  void SetUp() override {
    g_ucLocalPlayerSlot = 2;
    m_Peer.SetDispatcher(&m_Dispatcher);
    m_Peer.StartGame(nullptr);
    m_Peer.EnterGameMode();
  }
  // The slot is a global, so it is reset for the tests that run afterwards.
  void TearDown() override { g_ucLocalPlayerSlot = kNoPlayerSlot; }
  bool Send(BYTE player, const std::vector<BYTE>& record) {
    return m_Peer.Send(player, record.data(), static_cast<DWORD>(record.size()), 0);
  }
  // The log is shared by the whole process, so a test notes its length first and passes it as
  // from; older lines then do not count. from must not lie past the end of the log, or substr
  // throws.
  static size_t CountInLog(const std::string& text, std::size_t from) {
    const std::string log = XxxMainLogText().substr(from);
    size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  CNetGamePeer m_Peer;
  CDispatchRecorder m_Dispatcher;
};

// Encodes to three bytes: the kind 1, the request and a zero, for example {1, 1, 0}.
std::vector<BYTE> Pause(BYTE on) {
  SNetMsgPause pause;
  pause.bRequest = on;
  return NetEncode(pause);
}

TEST_F(NetGamePeerTest, SentRecordsWaitForTheThinkAndGoOutInOrder) {
  ASSERT_TRUE(Send(2, Pause(1)));
  ASSERT_TRUE(Send(2, NetEncode(SNetMsgStop{})));
  EXPECT_TRUE(m_Dispatcher.applied.empty());
  // Three bytes of the pause plus the one byte of the stop.
  EXPECT_EQ(m_Peer.GetOutgoingBytes(2), 4u);
  m_Peer.Think(0, 0, 0);
  ASSERT_EQ(m_Dispatcher.applied.size(), 2u);
  EXPECT_EQ(m_Dispatcher.applied[0].record, Pause(1));
  EXPECT_EQ(m_Dispatcher.applied[1].record, NetEncode(SNetMsgStop{}));
  EXPECT_EQ(m_Dispatcher.applied[0].ucSender, 2);
  EXPECT_EQ(m_Dispatcher.applied[0].dwFrame, 0u);
  EXPECT_EQ(m_Peer.GetOutgoingBytes(2), 0u);
  // Every dispatched message is recorded with its frame and sender.
  ASSERT_EQ(m_Peer.GetRecording().size(), 2u);
  EXPECT_EQ(m_Peer.GetRecording()[1].ucSender, 2);
  EXPECT_EQ(m_Peer.GetRecording()[1].record, NetEncode(SNetMsgStop{}));
  EXPECT_FALSE(m_Peer.IsWaiting());
}

TEST_F(NetGamePeerTest, OutgoingBufferHoldsLessThan1024Bytes) {
  SNetMsgActiveList list;
  list.ids.resize(100);  // 805 bytes
  const std::vector<BYTE> big = NetEncode(list);
  ASSERT_EQ(big.size(), 805u);
  // 1,023 - 805 = 218 stop records of one byte each, so any leading part of this vector is still a
  // run of whole records.
  const std::vector<BYTE> rest(1023 - 805, kNetMsgStop);
  EXPECT_TRUE(Send(2, big));
  // 805 + 217 = 1,022 bytes. Two more would make 1,024 and are refused, one more makes 1,023 and
  // fits, and after that not even a single byte is taken.
  EXPECT_TRUE(m_Peer.Send(2, rest.data(), static_cast<DWORD>(rest.size()) - 1, 0));
  EXPECT_EQ(m_Peer.GetOutgoingBytes(2), 1022u);
  // One byte more would fill the buffer: refused, nothing changed.
  EXPECT_FALSE(m_Peer.Send(2, rest.data(), 2, 0));
  EXPECT_TRUE(m_Peer.Send(2, rest.data(), 1, 0));
  EXPECT_FALSE(m_Peer.Send(2, rest.data(), 1, 0));
  EXPECT_EQ(m_Peer.GetOutgoingBytes(2), 1023u);
  // Another player's buffer is its own.
  EXPECT_TRUE(Send(3, big));
  // A player number of 28 and an empty record are refused by Send itself, before anything is
  // queued.
  EXPECT_FALSE(Send(28, Pause(1)));
  EXPECT_FALSE(m_Peer.Send(2, nullptr, 0, 0));
  // Think empties the buffer, so the 805 bytes that no longer fitted are taken again.
  m_Peer.Think(0, 0, 0);
  EXPECT_TRUE(Send(2, big));
}

TEST_F(NetGamePeerTest, RefusedMessagesChangeNothingAndAreLoggedOncePerKindAndSender) {
  const std::size_t start = XxxMainLogText().size();
  // Player 5 is not this machine's; two cut tuning commands (kind 3); a
  // cut record; a record the dispatcher refuses.
  ASSERT_TRUE(Send(5, Pause(1)));
  ASSERT_TRUE(Send(5, Pause(0)));
  ASSERT_TRUE(Send(2, {3, 0, 0}));
  ASSERT_TRUE(Send(2, {3, 1}));
  // A pause needs three bytes, so this one is cut. Its log line is separate from the one for
  // player 5's pauses, as the sender differs.
  ASSERT_TRUE(Send(2, {kNetMsgPause, 1}));
  m_Peer.Think(0, 0, 0);
  EXPECT_TRUE(m_Dispatcher.applied.empty());
  EXPECT_TRUE(m_Peer.GetRecording().empty());
  EXPECT_EQ(CountInLog("message 1 of player 5 refused [0x80048811]", start), 1u);
  EXPECT_EQ(CountInLog("message 3 of player 2 refused [0x80048005]", start), 1u);
  EXPECT_EQ(CountInLog("message 1 of player 2 refused [0x80048005]", start), 1u);
  // The dispatcher's own refusal is logged as well, once.
  m_Dispatcher.answer = kNetRecordBad;
  ASSERT_TRUE(Send(2, NetEncode(SNetMsgStop{})));
  ASSERT_TRUE(Send(2, NetEncode(SNetMsgStop{})));
  m_Peer.Think(0, 0, 0);
  EXPECT_EQ(CountInLog("message 12 of player 2 refused [0x80048811]", start), 1u);
  // Owning players by mask.
  m_Peer.SetOwnedPlayers(1u << 5);
  EXPECT_TRUE(m_Peer.OwnsPlayer(5));
  EXPECT_FALSE(m_Peer.OwnsPlayer(2));
  EXPECT_FALSE(m_Peer.OwnsPlayer(28));
}

TEST_F(NetGamePeerTest, ChatRecordsCarryTheirRecipient) {
  SNetMsgChat chat;
  chat.strText = "hello";
  const std::vector<BYTE> record = NetEncode(chat);
  const struct {
    DWORD recipient;
    bool sent;
  } cases[] = {{253, true}, {0, true}, {12, false}, {7, false}, {300, false}};
  for (const auto& c : cases) {
    m_Dispatcher.applied.clear();
    EXPECT_EQ(m_Peer.SendChatMessage(2, c.recipient, record.data(), static_cast<DWORD>(record.size())), c.sent)
        << c.recipient;
    m_Peer.Think(0, 0, 0);
    if (!c.sent) continue;
    ASSERT_EQ(m_Dispatcher.applied.size(), 1u);
    SNetMsgChat read;
    ASSERT_EQ(NetDecode(m_Dispatcher.applied[0].record.data(), static_cast<DWORD>(m_Dispatcher.applied[0].record.size()),
                        read),
              0u);
    // One and the same encoded record is sent for every case, so the recipient read back must have
    // been written into it by SendChatMessage.
    EXPECT_EQ(read.dwRecipient, c.recipient);
    EXPECT_EQ(read.strText, "hello");
  }
  // Only the chat path's kinds.
  const std::vector<BYTE> pause = Pause(1);
  EXPECT_FALSE(m_Peer.SendChatMessage(2, 255, pause.data(), static_cast<DWORD>(pause.size())));
}

TEST_F(NetGamePeerTest, TurnsAreNumberedFromTheCounterPlusThree) {
  EXPECT_EQ(m_Peer.GetTurnCounter(), 0u);
  // BeginTurn gives the counter plus three and then raises the counter: 0 + 3 = 3, then 1 + 3 = 4,
  // which leaves the counter at 2.
  EXPECT_EQ(m_Peer.BeginTurn(), 3u);
  EXPECT_EQ(m_Peer.BeginTurn(), 4u);
  EXPECT_EQ(m_Peer.GetTurnCounter(), 2u);
}

TEST_F(NetGamePeerTest, LeaveDropsTheQueueAndEndGameTheRecording) {
  ASSERT_TRUE(Send(2, Pause(1)));
  m_Peer.Think(0, 0, 0);
  // This second pause is still queued when Leave runs. It is never dispatched, so applied and the
  // recording both stay at one entry.
  ASSERT_TRUE(Send(2, Pause(0)));
  EXPECT_EQ(m_Peer.Leave(0, kNetLeaveCode), 0u);
  EXPECT_FALSE(m_Peer.IsInGameMode());
  m_Peer.Think(0, 0, 0);
  EXPECT_EQ(m_Dispatcher.applied.size(), 1u);
  EXPECT_EQ(m_Peer.GetOutgoingBytes(2), 0u);
  EXPECT_EQ(m_Peer.GetRecording().size(), 1u);
  // The recording outlives Leave and is emptied here. The single reset shows that neither
  // StartGame nor Leave resets the dispatcher.
  m_Peer.EndGame();
  EXPECT_TRUE(m_Peer.GetRecording().empty());
  EXPECT_EQ(m_Dispatcher.resets, 1);
}

TEST_F(NetGamePeerTest, RecordingBytesMatchTheirLayoutAndBadOnesAreRefused) {
  const std::vector<SNetRecordedMessage> messages = {{5, 2, Pause(1)}, {9, 3, NetEncode(SNetMsgStop{})}};
  // Each entry is a 32-bit frame, the sender, a 16-bit length and the record, low bytes first. The
  // first reads as frame 5, sender 2, length 3 and {1, 1, 0}; the second as frame 9, sender 3,
  // length 1 and {12}.
  const std::vector<BYTE> hand = {5, 0, 0, 0, 2, 3, 0, 1, 1, 0, 9, 0, 0, 0, 3, 1, 0, 12};
  EXPECT_EQ(CNetGamePeer::WriteRecording(messages), hand);
  std::vector<SNetRecordedMessage> read;
  ASSERT_EQ(CNetGamePeer::ReadRecording(hand.data(), static_cast<DWORD>(hand.size()), read), 0u);
  EXPECT_EQ(read, messages);
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  // The length bytes {0, 4} mean 1,024. No record bytes follow them, yet the code is kNetEntryBad
  // and not kNetEntryCut, so the length is judged before the bytes are looked for.
  const SCase cases[] = {
      {"cut header", {5, 0, 0, 0, 2, 3}, kNetEntryCut},
      {"cut record", {5, 0, 0, 0, 2, 3, 0, 1, 1}, kNetEntryCut},
      {"sender 28", {5, 0, 0, 0, 28, 1, 0, 12}, kNetEntryBad},
      {"empty record", {5, 0, 0, 0, 2, 0, 0}, kNetEntryBad},
      {"record of 1024 bytes", {5, 0, 0, 0, 2, 0, 4}, kNetEntryBad},
      {"frames going back", {5, 0, 0, 0, 2, 1, 0, 12, 4, 0, 0, 0, 2, 1, 0, 12}, kNetEntryBad},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts filled, to show that a refused recording leaves the caller's list as it
    // was.
    std::vector<SNetRecordedMessage> kept = messages;
    EXPECT_EQ(CNetGamePeer::ReadRecording(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), kept), c.code);
    EXPECT_EQ(kept, messages);
  }
}

TEST_F(NetGamePeerTest, NetworkEntryStartsAReplayDispatchedAsSuch) {
  ASSERT_TRUE(Send(2, Pause(1)));
  m_Peer.Think(0, 0, 0);
  // The entry has to be written before EndGame, which empties the recording.
  const std::vector<BYTE> entry =
      WritePropertyArchiveBytes(false, [&](IPropertyArchive& ar) { m_Peer.WriteNetworkEntry(ar); });
  m_Peer.EndGame();
  m_Dispatcher.applied.clear();
  CMemoryStream stream;
  stream.OpenRead(entry.data(), static_cast<int>(entry.size()));
  m_Peer.StartGame(&stream);
  m_Peer.EnterGameMode();
  EXPECT_TRUE(m_Peer.IsReplay());
  m_Peer.Think(0, 0, 0);
  ASSERT_EQ(m_Dispatcher.applied.size(), 1u);
  EXPECT_EQ(m_Dispatcher.applied[0].dwFrame, 1u);  // the replay mark
  EXPECT_EQ(m_Dispatcher.applied[0].record, Pause(1));
  // A replay's tuning commands are ignored; a live one is checked (this
  // one is cut) and goes to the dispatcher once whole.
  const std::size_t start = XxxMainLogText().size();
  // A tuning command of five bytes is too short. As a replay it returns 0 without a log line, live
  // it returns kNetRecordCut.
  const BYTE report[] = {3, 0, 0, 0, 0};
  EXPECT_EQ(m_Peer.DispatchMessage(2, report, sizeof(report), true), 0u);
  EXPECT_EQ(CountInLog("message 3 of player 2", start), 0u);
  EXPECT_EQ(m_Peer.DispatchMessage(2, report, sizeof(report), false), kNetRecordCut);
  EXPECT_EQ(m_Dispatcher.applied.size(), 1u);
  // Nine bytes make the command whole: the kind, then 8 and 0 as 32-bit values. Only the live call
  // reaches the dispatcher and raises the count from 1 to 2.
  const BYTE tuning[] = {3, 8, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(m_Peer.DispatchMessage(2, tuning, sizeof(tuning), true), 0u);
  EXPECT_EQ(m_Dispatcher.applied.size(), 1u);
  EXPECT_EQ(m_Peer.DispatchMessage(2, tuning, sizeof(tuning), false), 0u);
  EXPECT_EQ(m_Dispatcher.applied.size(), 2u);
  // A replay's save request writes nothing (the recorded game's save file
  // may hold a later game by now); a live one goes to the dispatcher.
  SNetMsgSave save;
  save.strName = "Kept.sav";
  const std::vector<BYTE> saveRecord = NetEncode(save);
  EXPECT_EQ(m_Peer.DispatchMessage(2, saveRecord.data(), static_cast<DWORD>(saveRecord.size()), true), 0u);
  EXPECT_EQ(m_Dispatcher.applied.size(), 2u);
  EXPECT_EQ(m_Peer.DispatchMessage(2, saveRecord.data(), static_cast<DWORD>(saveRecord.size()), false), 0u);
  ASSERT_EQ(m_Dispatcher.applied.size(), 3u);
  EXPECT_EQ(m_Dispatcher.applied[2].record, saveRecord);
  // A damaged entry fails the start with its code.
  std::vector<BYTE> cut(entry.begin(), entry.end() - 1);
  CMemoryStream damaged;
  damaged.OpenRead(cut.data(), static_cast<int>(cut.size()));
  // Stays 0 when StartGame does not throw, so the last check also fails if the damaged entry is
  // accepted.
  DWORD code = 0;
  try {
    m_Peer.StartGame(&damaged);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_NE(code, 0u);
}

TEST(NetManager, MeasureGroupsComeAndGoUnderTheSessionsNetMeasure) {
  CMeasure net("Net", nullptr, 0);
  NetSetupManager(&net);
  for (const char* name : {"NetMgr", "GameNet", "StagingRoom"}) {
    CMeasure* group = NetGetManagerMeasure(name);
    ASSERT_NE(group, nullptr) << name;
    EXPECT_STREQ(group->GetName(), name);
    EXPECT_EQ(group->GetParent(), &net);
  }
  EXPECT_EQ(NetGetManagerMeasure("Lobby"), nullptr);
  // The groups have the local net as their parent, so they must be released before it goes out of
  // scope.
  NetReleaseManager();
  EXPECT_EQ(NetGetManagerMeasure("NetMgr"), nullptr);
}

TEST(NetManager, OnlineTimeoutIsHeldWhileTheGamePeerPlays) {
  // The timeout and the peer are shared by the process. Think leaves 120,000 alone while no game
  // runs and puts kNetGameOnlineTimeout in its place once the peer is in game mode; the end of the
  // test resets both.
  CNet::SetOnlineTimeout(120000);
  CNet::Think(false);
  EXPECT_EQ(CNet::GetOnlineTimeout(), 120000u);
  CNet::GetPeer()->StartGame(nullptr);
  CNet::GetPeer()->EnterGameMode();
  CNet::Think(true);
  EXPECT_EQ(CNet::GetOnlineTimeout(), kNetGameOnlineTimeout);
  CNet::GetPeer()->EndGame();
  CNet::SetOnlineTimeout(0);
}

TEST(NetManager, MultiplayerFlagFollowsNetInitialize) {
  // Relies on no earlier test having left the flag set.
  EXPECT_FALSE(NetIsMultiplayer());
  NetInitialize(true);
  EXPECT_TRUE(NetIsMultiplayer());
  NetInitialize(false);
  EXPECT_FALSE(NetIsMultiplayer());
  // The game socket stays open for the next visit of the multiplayer menu:
  // later tests start from no socket layer held.
  NetRelease();
}

}  // namespace
