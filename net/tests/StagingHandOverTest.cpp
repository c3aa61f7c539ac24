// A started LAN room hands its connections to each machine's game peer:
// two managers on 127.0.0.1 in this process count down, then each side's
// game start hands over (the host or the guest first) and both play the
// stand-in game in lock step from the room's connections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/GameStagingRoom.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "net/RoomKeys.h"
#include "net/tests/NetTurnsWorld.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

struct SHandOverMachine {
  CNetGamePeer peer;
  CTurnsWorld world;
  bool bStarted = false;
};

// Each record applied, as sender@frame.
std::vector<std::string> AppliedAt(const CTurnsWorld& world) {
  std::vector<std::string> out;
  for (const STurnsApplied& a : world.applied)
    out.push_back(std::to_string(a.ucSender) + "@" + std::to_string(a.dwFrame));
  return out;
}

class StagingHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerColorTable(&m_Colors.table);
    m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", true);
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()}) {
      side->UseSlots(2);
      ASSERT_EQ(side->mgr.OpenTransport(0), 0u);
    }
    ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    ASSERT_EQ(m_pGuest->mgr.JoinRoom(m_pHost->Address().c_str(), nullptr), 0u);
    Pump(40);
    ASSERT_TRUE(m_pHost->aTable[1].HasFlag(kPlayerFlagExisting));
  }
  void TearDown() override {
    for (SHandOverMachine* m : {&m_HostGame, &m_GuestGame}) m->peer.EndGame();
    m_pGuest.reset();
    m_pHost.reset();
    SetPlayerColorTable(nullptr);
  }
  // Both managers step, the clock moving by ms; a started game also runs
  // its peer and one released frame.
  void Pump(int rounds, DWORD ms = 1) {
    for (int i = 0; i < rounds; ++i) {
      m_dwNow += ms;
      m_pHost->mgr.Think();
      m_pGuest->mgr.Think();
      for (SHandOverMachine* m : {&m_HostGame, &m_GuestGame})
        if (m->bStarted) {
          m->peer.Think(0, 0, 0);
          m->world.RunFrame();
        }
    }
  }
  void CountDown() {
    ASSERT_EQ(m_pHost->mgr.StartCountdown(200, 100), 0u);
    for (int i = 0; i < 100 && !(m_pHost->Has("starts") && m_pGuest->Has("starts")); ++i) Pump(1, 10);
    ASSERT_TRUE(m_pHost->Has("starts"));
    ASSERT_TRUE(m_pGuest->Has("starts"));
  }
  // What the game start does with the program's peer.
  static bool StartGame(SStagingSide& side, SHandOverMachine& m) {
    m.peer.SetDispatcher(&m.world);
    m.peer.SetFrameHost(&m.world);
    m.peer.StartGame(nullptr);
    if (!side.mgr.HandOverToPeer(&m.peer)) return false;
    m.peer.EnterGameMode();
    m.bStarted = true;
    return true;
  }
  void Play(bool guestFirst);
  void RunBothTo(DWORD frame) {
    for (int i = 0; i < 20000 && (m_HostGame.world.frame < frame || m_GuestGame.world.frame < frame); ++i) Pump(1);
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pHost;
  std::unique_ptr<SStagingSide> m_pGuest;
  SHandOverMachine m_HostGame;
  SHandOverMachine m_GuestGame;
};

// Which machine starts its game first: the other one's early turns must
// not be lost while it still loads.
void StagingHandOverTest::Play(bool guestFirst) {
  CountDown();
  SStagingSide& first = guestFirst ? *m_pGuest : *m_pHost;
  SStagingSide& second = guestFirst ? *m_pHost : *m_pGuest;
  ASSERT_TRUE(StartGame(first, guestFirst ? m_GuestGame : m_HostGame));
  // The second machine is still loading: the first one's turns arrive.
  Pump(50);
  if (guestFirst) {
    EXPECT_GT(m_pHost->mgr.HeldGameMessages(), 0u);
  }
  ASSERT_TRUE(StartGame(second, guestFirst ? m_HostGame : m_GuestGame));
  EXPECT_EQ(m_pHost->mgr.HeldGameMessages(), 0u);
  EXPECT_TRUE(m_HostGame.peer.IsHost());
  EXPECT_EQ(m_HostGame.peer.CountLiveGuests(), 1u);
  EXPECT_TRUE(m_GuestGame.peer.IsNetworked());
  EXPECT_FALSE(m_GuestGame.peer.IsHost());
  EXPECT_EQ(m_HostGame.peer.GetLocalSlot(), 0);
  EXPECT_EQ(m_GuestGame.peer.GetLocalSlot(), 1);
  // Both know the guest by the net id the room gave it.
  const QWORD guestId = static_cast<QWORD>(m_pHost->aTable[1].m_adwNetId[0]) |
                        (static_cast<QWORD>(m_pHost->aTable[1].m_adwNetId[1]) << 32);
  EXPECT_NE(guestId, 0u);
  EXPECT_EQ(m_HostGame.peer.GetNetId(1), guestId);
  EXPECT_EQ(m_GuestGame.peer.GetNetId(1), guestId);
  for (int i = 0; i < 20000 && m_GuestGame.world.frame < 20; ++i) Pump(1);
  const DWORD sentAt = m_GuestGame.world.frame;
  ASSERT_EQ(sentAt, 20u);
  SNetMsgStop stop;
  const std::vector<BYTE> record = NetEncode(stop);
  ASSERT_TRUE(m_GuestGame.peer.Send(1, record.data(), static_cast<DWORD>(record.size()), 0));
  RunBothTo(60);
  ASSERT_GE(m_HostGame.world.frame, 60u);
  ASSERT_GE(m_GuestGame.world.frame, 60u);
  EXPECT_EQ(AppliedAt(m_HostGame.world), std::vector<std::string>{"1@23"});
  EXPECT_EQ(AppliedAt(m_GuestGame.world), AppliedAt(m_HostGame.world));
  for (size_t f = 0; f < 60; ++f) ASSERT_EQ(m_HostGame.world.checksumAt[f], m_GuestGame.world.checksumAt[f]) << f;
}

TEST_F(StagingHandOverTest, BothPlayInLockStepWhenTheHostStartsFirst) { Play(false); }

TEST_F(StagingHandOverTest, AGuestThatStartsFirstLosesNoTurnToTheLoadingHost) { Play(true); }

TEST_F(StagingHandOverTest, OnlyAStartedLanRoomIsHandedOver) {
  CNetGamePeer peer;
  // The countdown still runs.
  ASSERT_EQ(m_pHost->mgr.StartCountdown(5000, 2500), 0u);
  Pump(5, 10);
  EXPECT_FALSE(m_pHost->mgr.HandOverToPeer(&peer));
  EXPECT_FALSE(peer.IsNetworked());
  EXPECT_EQ(m_pHost->mgr.GamePeer(), nullptr);
  // No peer.
  m_pHost->mgr.CancelCountdown();
  CountDown();
  EXPECT_FALSE(m_pHost->mgr.HandOverToPeer(nullptr));
  // A room of one machine.
  SStagingSide local(&m_dwNow, "Cato", false);
  local.UseSlots(2);
  ASSERT_EQ(local.mgr.OpenRoom("Alone", -1, "", false, 0, nullptr), 0u);
  EXPECT_FALSE(local.mgr.HandOverToPeer(&peer));
  EXPECT_FALSE(peer.IsNetworked());
  // The started room is handed over once; a room opened later forgets the
  // peer of the last game.
  ASSERT_TRUE(StartGame(*m_pHost, m_HostGame));
  EXPECT_EQ(m_pHost->mgr.GamePeer(), &m_HostGame.peer);
  EXPECT_FALSE(m_pHost->mgr.HandOverToPeer(&peer));
  m_HostGame.peer.EndGame();
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Later", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(m_pHost->mgr.GamePeer(), nullptr);
}

// Once the host has announced the start, the guests build the game: what
// a guest sends then (a file transfer falling back) or its leaving cannot
// cancel the countdown on the host alone, and a late cancellation does not
// take the start back on a guest.
TEST_F(StagingHandOverTest, TheAnnouncedStartIsNotTakenBack) {
  CountDown();
  auto* hostRoom = dynamic_cast<CGameStagingRoom*>(m_pHost->mgr.m_pRoom);
  auto* guestRoom = dynamic_cast<CGameStagingRoom*>(m_pGuest->mgr.m_pRoom);
  ASSERT_NE(hostRoom, nullptr);
  ASSERT_NE(guestRoom, nullptr);
  EXPECT_TRUE(hostRoom->IsStartAnnounced());
  EXPECT_TRUE(guestRoom->IsStartAnnounced());
  m_pGuest->mgr.SendPlayerKey(&m_pGuest->aTable[1], RoomKeys::kHasGameFiles, "%d", 40);
  Pump(20);
  EXPECT_FALSE(m_pHost->mgr.m_bPlayersHaveFiles);
  m_pHost->mgr.CancelCountdown();
  Pump(20);
  EXPECT_EQ(m_pHost->Count("cancelled"), 0u);
  EXPECT_EQ(m_pGuest->Count("cancelled"), 0u);
  EXPECT_EQ(m_pHost->mgr.m_pRoom->CountdownRemaining(), 0u);
  // A cancellation arriving after the start changes nothing on the guest.
  const BYTE cancel[] = {kRoomMsgCountdownCancel};
  m_pGuest->mgr.OnMessage(guestRoom->HostConnection(), true, cancel, sizeof(cancel));
  EXPECT_EQ(m_pGuest->mgr.m_pRoom->CountdownRemaining(), 0u);
  EXPECT_EQ(m_pGuest->Count("starts"), 1u);
  // The guest leaves while the host loads: the host's start stands, and the
  // hand-over gives the peer a game without that machine.
  m_pGuest->mgr.LeaveRoom(0, 0x00048000u);
  Pump(20);
  EXPECT_EQ(m_pHost->Count("cancelled"), 0u);
  ASSERT_TRUE(StartGame(*m_pHost, m_HostGame));
  EXPECT_EQ(m_HostGame.peer.CountLiveGuests(), 0u);
}

// A LAN room whose host starts alone (computers only) plays on: the peer
// hosts a game of no guests and releases its frames.
TEST(StagingHandOverAlone, AHostWithoutGuestsRunsItsFrames) {
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD now = 1000;
  {
    SStagingSide host(&now, "Alda", true);
    host.UseSlots(2);
    ASSERT_EQ(host.mgr.OpenTransport(0), 0u);
    ASSERT_EQ(host.mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    ASSERT_TRUE(host.mgr.StorePlayerKey(1, RoomKeys::kType, "259"));
    host.mgr.UpdateFlags();
    ASSERT_EQ(host.mgr.StartCountdown(200, 100), 0u);
    for (int i = 0; i < 100 && !host.Has("starts"); ++i) {
      now += 10;
      host.mgr.Think();
    }
    ASSERT_TRUE(host.Has("starts"));
    CNetGamePeer peer;
    CTurnsWorld world;
    peer.SetDispatcher(&world);
    peer.SetFrameHost(&world);
    peer.StartGame(nullptr);
    ASSERT_TRUE(host.mgr.HandOverToPeer(&peer));
    peer.EnterGameMode();
    EXPECT_TRUE(peer.IsHost());
    EXPECT_EQ(peer.CountLiveGuests(), 0u);
    for (int i = 0; i < 2000 && world.frame < 30; ++i) {
      host.mgr.Think();
      peer.Think(0, 0, 0);
      world.RunFrame();
    }
    EXPECT_EQ(world.frame, 30u);
    peer.EndGame();
  }
  SetPlayerColorTable(nullptr);
}

// Game messages before the start are not the game's: nothing is held
// while the countdown runs, and the hold has its limit.
TEST_F(StagingHandOverTest, EarlyGameMessagesAreHeldOnlyAfterTheStartAndUpToTheLimit) {
  const BYTE turn[] = {kNetPeerTurnPacket, 0, 0, 0, 0};
  m_pHost->mgr.OnMessage(1, true, turn, sizeof(turn));
  EXPECT_EQ(m_pHost->mgr.HeldGameMessages(), 0u);
  CountDown();
  for (size_t i = 0; i < kStagingHeldMessages + 1; ++i) m_pHost->mgr.OnMessage(1, true, turn, sizeof(turn));
  EXPECT_EQ(m_pHost->mgr.HeldGameMessages(), kStagingHeldMessages);
  // A new room holds nothing of the last one.
  ASSERT_EQ(m_pHost->mgr.OpenRoom("Later", -1, "", false, 0, nullptr), 0u);
  EXPECT_EQ(m_pHost->mgr.HeldGameMessages(), 0u);
}

}  // namespace
