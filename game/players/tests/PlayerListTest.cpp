/*
 * Checks how BuildPlayerList turns joined slots into the players of a game: it makes the local
 * human from the current profile, names computer players, maps players to scenario players, and
 * settles team leaders, impersonation and the races in play. Each case prepares the table and the
 * session first, then builds the list and reads the slots. TakeScenarioSlots is checked beside it
 * for the local human's name.
 */
#include <cstdio>
#include <string>

#include "core/errors/ResultCodes.h"
#include "files/TextTable.h"
#include "game/players/tests/PlayerTestSupport.h"

namespace {

// Holds fourteen values; if kPlayerStartClasses grew, the entries not written here would be false.
const bool kAllLocations[kPlayerStartClasses] = {true, true, true, true, true, true, true,
                                                 true, true, true, true, true, true, true};

// Supplies the profile name and id that the local human takes over. The random start switch is
// static and outlives a test, so TearDown puts it back to 1.
class PlayerListTest : public PlayerTableTest {
 protected:
  void SetUp() override {
    PlayerTableTest::SetUp();
    g_PlayerSession.pszProfileName = "Profile";
    g_PlayerSession.profileUuid = GUID{0xabcdef01, 1, 2, {3}};
  }
  void TearDown() override {
    CPlayer::SetRandomStartLocations(1);
    PlayerTableTest::TearDown();
  }
};

TEST_F(PlayerListTest, NewGameMakesTheLocalHumanAndNamesTheComputerPlayers) {
  CPlayer& skirmish = Join(2, kPlayerTypeSkirmishAI, 2);
  std::snprintf(skirmish.ScenarioDefinition().szName, kPlayerSetupNameSize, "Orc");
  skirmish.m_iDifficulty = 2;
  CPlayer& campaign = Join(3, kPlayerTypeCampaignAI, 3);
  std::snprintf(campaign.ScenarioDefinition().szName, kPlayerSetupNameSize, "Camp");
  Join(4, kPlayerTypeSkirmishAI, 4).m_iDifficulty = 1;
  Join(5, kPlayerTypeCampaignAI, 5);
  Join(6, kPlayerTypeHumanOnly, 6);
  // Random starts are turned off so that the scenario ids checked below are predictable.
  CPlayer::SetRandomStartLocations(0);
  ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, kAllLocations), XXX_OK);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 0);
  EXPECT_STREQ(P(0).GetName(), "Profile");
  EXPECT_EQ(P(0).GetType(), kPlayerTypeHuman);
  EXPECT_EQ(P(0).m_Uuid.Data1, 0xabcdef01u);
  EXPECT_EQ(P(0).GetNationId(), 0);
  EXPECT_TRUE(P(0).HasFlag(kPlayerFlagStarted));
  // A skirmish player's scenario name is followed by difficulty and type in brackets, and without
  // a name those two stand alone. Difficulty 2 reads as label 3. A campaign player shows the bare
  // scenario name or, lacking one, the triggered label.
  EXPECT_STREQ(P(2).GetName(), "Orc [Player.Difficulty.3.Name Player.Type.Ai.Name]");
  EXPECT_STREQ(P(3).GetName(), "Camp");
  EXPECT_STREQ(P(4).GetName(), "Player.Difficulty.2.Name Player.Type.Ai.Name");
  EXPECT_STREQ(P(5).GetName(), "Player.Type.TriggeredAi.Name");
  EXPECT_EQ(P(6).GetType(), kPlayerTypeHuman);
  // Without random starts player j takes scenario player j.
  for (int j : {0, 2, 3, 6}) EXPECT_EQ(CPlayer::GetScenarioIdOf(j), j);
  // Slot 7 was not joined and has no scenario player, which reads as 27; slot 12 was not joined
  // either but maps to itself.
  EXPECT_EQ(CPlayer::GetScenarioIdOf(7), 27);
  EXPECT_EQ(CPlayer::GetScenarioIdOf(12), 12);
  EXPECT_EQ(CPlayer::GetIdOfScenarioId(3), 3);
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

TEST_F(PlayerListTest, TeamMeleeLeadersImpersonationAndRacesInPlay) {
  struct SCase {
    int gameType;
    int leaderOfTeam1;
    BYTE impersonatedBy3;
    bool races[3];
  };
  // Players 3 and 5 share team 1. In team melee the human 5 leads it, although the computer player
  // 3 has the lower id, and 3 is impersonated by 5. In plain melee nobody leads and 3 stands for
  // himself. Race 1, which no player has, is in play only in team melee.
  const SCase cases[] = {
      {kGameTypeTeamMelee, 5, 5, {true, true, true}},
      {kGameTypeMelee, -1, 3, {true, false, true}},
  };
  for (const SCase& c : cases) {
    // Clears the flags and impersonation left by the case before.
    CPlayer::InitGame();
    g_PlayerSession.iGameType = c.gameType;
    Join(0, kPlayerTypeHuman, 0).SetNationId(0);
    Join(3, kPlayerTypeCampaignAI, 1).SetNationId(2);
    Join(5, kPlayerTypeHuman, 1).SetNationId(2);
    CPlayer::SetLocalPlayer(0);
    ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, kAllLocations), XXX_OK);
    EXPECT_EQ(P(5).HasFlag(kPlayerFlagTeamLeader), c.leaderOfTeam1 == 5) << c.gameType;
    EXPECT_FALSE(P(3).HasFlag(kPlayerFlagTeamLeader)) << c.gameType;
    EXPECT_EQ(P(3).GetImpersonated(), c.impersonatedBy3) << c.gameType;
    EXPECT_EQ(P(0).GetImpersonated(), 0) << c.gameType;
    for (int race = 0; race < 3; ++race) EXPECT_EQ(CPlayer::IsRaceInPlay(race), c.races[race]) << race;
  }
}

// The local human is named after the current profile; a profile without a
// name (the default profile has none) leaves the slot's default name, a
// text of the table, both in a new game's list and in the scenario's slots.
TEST_F(PlayerListTest, AProfileWithoutANameLeavesTheLocalHumanTheSlotsDefaultName) {
  CTextTable texts;
  texts.AddText("Player.1.Name", "Player One", "", "");
  g_PlayerSession.pTexts = &texts;
  // A name of spaces alone counts as no name, but a leading space in a real name is kept.
  const struct {
    const char* profile;
    const char* expected;
  } cases[] = {{"", "Player One"}, {"   ", "Player One"}, {"Ada", "Ada"}, {" Bo", " Bo"}};
  for (const auto& c : cases) {
    CPlayer::InitGame();
    g_PlayerSession.pszProfileName = c.profile;
    ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, kAllLocations), XXX_OK);
    EXPECT_STREQ(P(0).GetName(), c.expected) << '"' << c.profile << '"';
    // Starts from a fresh table, so that TakeScenarioSlots has to set the name itself and cannot
    // pass on the one BuildPlayerList left.
    CPlayer::InitGame();
    CPlayer::TakeScenarioSlots();
    EXPECT_STREQ(P(0).GetName(), c.expected) << '"' << c.profile << '"';
  }
  g_PlayerSession.pTexts = nullptr;
}

}  // namespace
