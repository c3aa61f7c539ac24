// The game start takes over the program's LAN room: when its countdown has
// ended, the start of the game peer hands the room's connections to the
// program's peer, which then plays as the host of the room's machines; any
// other start leaves the peer a game of this machine.
#include <gtest/gtest.h>

#include <memory>

#include "game/session/GameControlCalls.h"
#include "net/NetGamePeer.h"
#include "net/NetRoom.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

class GameStartHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerColorTable(&m_Colors.table);
    // The program's manager on the records of a side of its own.
    m_pRecords = std::make_unique<SStagingSide>(&m_dwNow, "Alda", true);
    m_pRecords->UseSlots(2);
    CStagingRoomMgr* mgr = GetStagingRoomMgr();
    mgr->SetRecords(m_pRecords->aTable, &m_pRecords->settings);
    mgr->SetClock([this] { return m_dwNow; });
    mgr->SetNetworked(true);
    mgr->SetGameKind(0);
    mgr->SetStartDataSource([] { return std::vector<BYTE>{}; });
    mgr->SetLocalScenarioSource([this] { return m_pRecords->mgr.LocalScenario(); });
    ASSERT_EQ(mgr->OpenTransport(0), 0u);
    ASSERT_EQ(mgr->OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, "Brun", true);
    m_pGuest->UseSlots(2);
    ASSERT_EQ(m_pGuest->mgr.OpenTransport(0), 0u);
    const std::string address = "127.0.0.1:" + std::to_string(mgr->Transport().GetPort());
    ASSERT_EQ(m_pGuest->mgr.JoinRoom(address.c_str(), nullptr), 0u);
    Pump(40);
    ASSERT_TRUE(m_pRecords->aTable[1].HasFlag(kPlayerFlagExisting));
  }
  void TearDown() override {
    CNet::GetPeer()->EndGame();
    m_GuestPeer.EndGame();
    ReleaseStagingRoomMgr();
    m_pGuest.reset();
    m_pRecords.reset();
    SetPlayerColorTable(nullptr);
  }
  void Pump(int rounds, DWORD ms = 1) {
    for (int i = 0; i < rounds; ++i) {
      m_dwNow += ms;
      GetStagingRoomMgr()->Think();
      m_pGuest->mgr.Think();
    }
  }
  // The host counts down 200 ms; both rooms reach the start.
  void CountDownToTheStart() {
    ASSERT_EQ(GetStagingRoomMgr()->StartCountdown(200, 100), 0u);
    for (int i = 0; i < 100 && !m_pGuest->Has("starts"); ++i) Pump(1, 10);
    ASSERT_TRUE(m_pGuest->Has("starts"));
    ASSERT_EQ(GetStagingRoomMgr()->m_pRoom->CountdownRemaining(), 0u);
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pRecords;
  std::unique_ptr<SStagingSide> m_pGuest;
  CNetGamePeer m_GuestPeer;
};

TEST_F(GameStartHandOverTest, TheStartedRoomsMachinesBecomeThePeersGame) {
  CountDownToTheStart();
  IGameControlCalls calls;
  calls.PeerStartGame(nullptr);
  CNetGamePeer* peer = CNet::GetPeer();
  EXPECT_TRUE(peer->IsInGameMode());
  EXPECT_TRUE(peer->IsHost());
  EXPECT_EQ(peer->CountLiveGuests(), 1u);
  EXPECT_EQ(peer->GetLocalSlot(), 0);
  const CPlayer& guest = m_pRecords->aTable[1];
  EXPECT_EQ(peer->GetNetId(1),
            static_cast<QWORD>(guest.m_adwNetId[0]) | (static_cast<QWORD>(guest.m_adwNetId[1]) << 32));
  EXPECT_EQ(GetStagingRoomMgr()->GamePeer(), peer);
  // The guest's start takes its room the same way; the host's peer counts
  // its machine as live.
  m_GuestPeer.StartGame(nullptr);
  ASSERT_TRUE(m_pGuest->mgr.HandOverToPeer(&m_GuestPeer));
  EXPECT_TRUE(m_GuestPeer.IsNetworked());
  EXPECT_FALSE(m_GuestPeer.IsHost());
  // The room is the game's now: leaving it closes nothing of the game.
  CloseStagingRoom();
  NetShutdownSession();
  EXPECT_EQ(peer->CountLiveGuests(), 1u);
}

TEST_F(GameStartHandOverTest, AStartBeforeTheCountdownEndsOrWithoutARoomStaysOnThisMachine) {
  ASSERT_EQ(GetStagingRoomMgr()->StartCountdown(5000, 2500), 0u);
  Pump(5, 10);
  IGameControlCalls calls;
  calls.PeerStartGame(nullptr);
  EXPECT_TRUE(CNet::GetPeer()->IsInGameMode());
  EXPECT_FALSE(CNet::GetPeer()->IsNetworked());
  EXPECT_EQ(GetStagingRoomMgr()->GamePeer(), nullptr);
  CNet::GetPeer()->EndGame();
  // No manager at all (a game of one machine from the main menu).
  ReleaseStagingRoomMgr();
  ASSERT_EQ(PeekStagingRoomMgr(), nullptr);
  calls.PeerStartGame(nullptr);
  EXPECT_FALSE(CNet::GetPeer()->IsNetworked());
  EXPECT_EQ(PeekStagingRoomMgr(), nullptr);
}

}  // namespace
