/*
 * Covers what a local observer may do: ask for a team's vision, watch a player, and switch the fog
 * of war, plus the test for a replay's end. Outgoing messages are caught by a sink and compared
 * byte by byte, and the fog is read back from its console variable. The pattern is to make the
 * same call before and after SetObserver and to expect an effect only after it.
 */
#include <vector>

#include <string>

#include "files/Console.h"
#include "game/players/PlayerObserver.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "net/NetPeer.h"

namespace {

std::vector<std::vector<BYTE>> g_Records;
std::vector<BYTE> g_Senders;
// Fills both lists together, so entry i of one belongs to entry i of the other, and copies the
// bytes out of the caller's buffer.
void Record(BYTE player, const BYTE* record, DWORD size, DWORD flag) {
  EXPECT_EQ(flag, 0u);
  g_Senders.push_back(player);
  g_Records.emplace_back(record, record + size);
}

class PlayerObserverTest : public PlayerTableTest {
 protected:
  void SetUp() override {
    PlayerTableTest::SetUp();
    g_Records.clear();
    g_Senders.clear();
    // The sink is shared by the whole process, so TearDown has to remove it or later tests would
    // go on filling these lists.
    CNetGamePeer::SetMessageSink(&Record);
    g_PlayerSession.dwFlags = kSessionCustomGame;
  }
  void TearDown() override {
    CNetGamePeer::SetMessageSink(nullptr);
    PlayerTableTest::TearDown();
  }
};

TEST_F(PlayerObserverTest, SendersSendOnlyForALocalObserver) {
  Join(2, kPlayerTypeHuman, 1);
  Join(5, kPlayerTypeHuman, 3);
  CPlayer::SetLocalPlayer(5);
  SendTeamVision(1, true);
  SendObservePlayer(2);
  EXPECT_TRUE(g_Records.empty());
  ASSERT_TRUE(P(5).SetObserver());
  SendTeamVision(1, true);
  SendTeamVision(kEveryTeam, false);
  SendTeamVision(kTeamObservers, true);
  SendObservePlayer(2);
  SendObservePlayer(28);
  P(7).SetTeam(kTeamObservers);
  SendObservePlayer(7);
  // Six calls were made as an observer but only three send. The observers' own team, player 28 and
  // player 7, who is on the observers' team, are dropped. A vision record is 36, the team (255 for
  // every team) and on or off; an observe record is 38 and the player.
  const std::vector<std::vector<BYTE>> expected = {{36, 1, 1}, {36, 255, 0}, {38, 2}};
  EXPECT_EQ(g_Records, expected);
  EXPECT_EQ(g_Senders, (std::vector<BYTE>{5, 5, 5}));
}

TEST_F(PlayerObserverTest, TeamVisionIsSharedWhenEveryExistingMemberGivesIt) {
  Join(0, kPlayerTypeHuman, 2);
  Join(3, kPlayerTypeHuman, 2);
  Join(4, kPlayerTypeHuman, kTeamObservers);
  Join(6, kPlayerTypeHuman, 1);
  CPlayer::SetLocalPlayer(6);
  CPlayer::SetVisionGives(0, 6, true);
  // Player 3 has not given his vision yet, and one of two members is not enough.
  EXPECT_FALSE(IsTeamVisionShared(2));
  CPlayer::SetVisionGives(3, 6, true);
  EXPECT_TRUE(IsTeamVisionShared(2));
  // A team without existing players, and the observers' team even when its
  // member gives his vision.
  EXPECT_FALSE(IsTeamVisionShared(5));
  CPlayer::SetVisionGives(4, 6, true);
  EXPECT_FALSE(IsTeamVisionShared(kTeamObservers));
}

TEST(PlayerReplay, AtEndOnTheLastFrameAndAfterIt) {
  EXPECT_FALSE(IsReplayAtEnd(100, 98));
  EXPECT_FALSE(IsReplayAtEnd(100, 99));
  EXPECT_TRUE(IsReplayAtEnd(100, 100));
  EXPECT_TRUE(IsReplayAtEnd(100, 101));
  // A replay of length 0 is at its end from the start.
  EXPECT_TRUE(IsReplayAtEnd(0, 0));
}

}  // namespace

namespace {

// A console of its own with the two view variables, shut down at the end.
class ViewVariablesTest : public PlayerObserverTest {
 protected:
  void SetUp() override {
    PlayerObserverTest::SetUp();
    // Only a console made here is shut down in TearDown; m_bCreated remembers which case it was.
    if (g_pConsole == nullptr) {
      CreateConsole(0, CONSOLE_VERSION);
      m_bCreated = true;
    }
    int index = 0;
    g_pConsole->RegisterVariable("gfx_FogShader", "1", 0, nullptr, nullptr, &index);
    g_pConsole->RegisterVariable("g_GameSpeed", "3", 0, nullptr, nullptr, &index);
  }
  void TearDown() override {
    if (m_bCreated && g_pConsole != nullptr) g_pConsole->Shutdown();
    // Looks the variables up again after the shutdown, so that no index found during the test
    // stays in use.
    LookUpViewVariables();
    PlayerObserverTest::TearDown();
  }
  static std::string Fog() { return g_pConsole->GetVariableString(g_pConsole->FindVariable("gfx_FogShader")); }
  bool m_bCreated = false;
};

TEST_F(ViewVariablesTest, OnlyALocalObserverSwitchesTheFogOfWar) {
  // Comes after SetUp has registered both variables. The game speed is registered second, so its
  // index is above 0.
  LookUpViewVariables();
  EXPECT_GT(GetGameSpeedVariable(), 0);
  EXPECT_TRUE(IsFogOfWarOn());
  Join(2, kPlayerTypeHuman, 1);
  CPlayer::SetLocalPlayer(2);
  // Without observer status the call must leave the console variable as well as the reported state
  // unchanged.
  SetFogOfWar(false);
  EXPECT_EQ(Fog(), "1");
  EXPECT_TRUE(IsFogOfWarOn());
  ASSERT_TRUE(P(2).SetObserver());
  SetFogOfWar(false);
  EXPECT_EQ(Fog(), "0");
  EXPECT_FALSE(IsFogOfWarOn());
  SetFogOfWar(true);
  EXPECT_EQ(Fog(), "1");
  EXPECT_TRUE(IsFogOfWarOn());
}

}  // namespace
