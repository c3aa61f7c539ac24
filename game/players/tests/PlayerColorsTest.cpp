/*
 * Exercises player colours, team and difficulty names, and what Reset and CreateGame do to the
 * slots. The tests fill slots of the shared player table through the fixture, set the session's
 * flags, game type or mode, and then read the result back. The session is an input to nearly all
 * of this code, so it has to be set before the call that depends on it. Several tests also compare
 * the running counters with a full recount.
 */
#include <string>

#include "files/TextTable.h"
#include "game/players/tests/PlayerTestSupport.h"

namespace {

TEST_F(PlayerTableTest, FreeColorGivesTheWantedColourWhenItIsFreeOrNoneIs) {
  CPlayer& p = Join(0, kPlayerTypeHuman, 0);
  p.SetColorId(3);
  Join(1, kPlayerTypeHuman, 1).SetColorId(4);
  EXPECT_EQ(P(1).FreeColor(4), 4);  // its own colour
  EXPECT_EQ(P(1).FreeColor(3), 0);  // taken: the first free one
  EXPECT_EQ(P(1).FreeColor(5), 5);
  EXPECT_EQ(P(1).FreeColor(12), 12);  // outside the selectable colours
  EXPECT_EQ(P(1).FreeColor(-1), -1);
  // With all twelve selectable colours held there is no free one to fall back on, so player 2 is
  // given 5 although player 5 has it.
  for (int id = 0; id < 12; ++id) Join(id, kPlayerTypeHuman, id).SetColorId(id);
  for (int color = 0; color < 12; ++color) EXPECT_TRUE(CPlayer::IsColorUsed(color)) << color;
  EXPECT_EQ(P(2).FreeColor(5), 5);
  CPlayer copy = P(2);
  // A player that does not exist also gets its wish, here colour 7, which slot 7 holds.
  copy.SetExisting(false);
  EXPECT_EQ(copy.FreeColor(7), 7);
}

TEST_F(PlayerTableTest, UsedColoursCountExistingSlotsAndInTeamMeleeOnlyLeaders) {
  Join(0, kPlayerTypeHuman, 0).SetColorId(2);
  Join(1, kPlayerTypeHuman, 0).SetColorId(3);
  P(1).SetTeamLeader(true);
  P(5).SetType(kPlayerTypeHuman);
  P(5).SetColorId(6);  // does not exist
  // The leader flag and slot 5's colour were set by hand, so the set of used colours is rebuilt
  // from the table before it is read. Slot 5 has a type and a colour but lacks the existing flag,
  // which keeps colour 6 out.
  CPlayer::RebuildUsedColors();
  EXPECT_TRUE(CPlayer::IsColorUsed(2));
  EXPECT_TRUE(CPlayer::IsColorUsed(3));
  EXPECT_FALSE(CPlayer::IsColorUsed(6));
  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  // The game is created again under the new type and both players join again. They share team 0
  // and only player 1 leads it, so colour 3 counts as used and player 0's colour 2 does not.
  CPlayer::CreateGame();
  Join(0, kPlayerTypeHuman, 0).SetColorId(2);
  Join(1, kPlayerTypeHuman, 0).SetColorId(3);
  P(1).SetTeamLeader(true);
  CPlayer::RebuildUsedColors();
  EXPECT_FALSE(CPlayer::IsColorUsed(2));
  EXPECT_TRUE(CPlayer::IsColorUsed(3));
}

// One expectation: the indices of the display colour and the second colour that player id gets
// under an ally colour mode.
struct SDisplayCase {
  int mode;
  int id;
  LONG display;
  LONG second;
};

// Local player 0 on team 0 with 1 its ally, 2 an enemy, 3 neutral.
TEST_F(PlayerTableTest, AllyColourModesDrawRelationsToTheLocalPlayer) {
  // Set before any colour is given out, because display colours stay at -1 until the session is
  // starting or running.
  g_PlayerSession.dwFlags = kSessionRunning;
  for (int id = 0; id < 4; ++id) {
    Join(id, kPlayerTypeHuman, id == 1 ? 0 : id);
    P(id).SetImpersonated(id);
    P(id).SetColorId(id + 4);
  }
  CPlayer::SetLocalPlayer(0);
  // The first argument owns the relation: these are the views of players 1 to 3 towards the local
  // player, not his towards them.
  CPlayer::SetRelation(1, 0, kRelationNeutral, false, false);
  CPlayer::SetRelation(1, 0, kRelationAlly, false, false);
  CPlayer::SetRelation(2, 0, kRelationEnemy, false, false);
  CPlayer::SetRelation(3, 0, kRelationNeutral, false, false);
  // Own colours are id + 4, so 4 to 7 mean that a player keeps his own. Mode 0 changes only the
  // local player's second colour, to 14. Mode 1 also gives the ally 16 and the enemy 17 as second
  // colours. Mode 2 draws the display colour by relation as well, with 15 for the local player.
  // The neutral player 3 stays at 7 in both modes tested.
  const SDisplayCase cases[] = {
      {0, 0, 4, 14}, {0, 1, 5, 5},   {0, 2, 6, 6},   {1, 0, 4, 14}, {1, 1, 5, 16},
      {1, 2, 6, 17}, {1, 3, 7, 7},   {2, 0, 15, 14}, {2, 1, 16, 16}, {2, 2, 17, 17},
      {2, 3, 7, 7},
  };
  for (const SDisplayCase& c : cases) {
    CPlayer::SetAllyColorMode(c.mode);
    P(c.id).UpdateDisplayColor();
    EXPECT_EQ(P(c.id).GetDisplayColor(), c.display) << "mode " << c.mode << " player " << c.id;
    EXPECT_EQ(P(c.id).GetSecondColor(), c.second) << "mode " << c.mode << " player " << c.id;
    // What draws the player's entities reads the colour from the slot.
    EXPECT_EQ(g_aPlayerRecords[c.id].dwDisplayColor, m_aColors[c.display].dwColor)
        << "mode " << c.mode << " player " << c.id;
  }
  // The loop ends in mode 2, so player 2 is drawn with the enemy colour 17. Player 0's minimap
  // entry follows his second colour, 14, and not his display colour, 15.
  EXPECT_EQ(P(2).GetDisplayColorEntry().dwColor, m_aColors[17].dwColor);
  EXPECT_EQ(P(0).GetMinimapColorEntry().dwColor, m_aColors[14].dwColor);
  // An unknown mode changes nothing.
  CPlayer::SetAllyColorMode(3);
  // Neither the new colour 9 nor a relation colour is taken: the 17 worked out under mode 2 stays.
  P(2).SetColorId(9);
  EXPECT_EQ(P(2).GetDisplayColor(), 17);
}

TEST_F(PlayerTableTest, AColourPastTheDisplayColoursDrawsWithNone) {
  g_PlayerSession.dwFlags = kSessionRunning;
  CPlayer& p = Join(2, kPlayerTypeHuman, 1);
  p.SetColorId(17);
  EXPECT_EQ(p.GetDisplayColor(), 17);
  // 17 is the last display colour. From 18 on both indices become -1, and the entries and the copy
  // in the player's record read as colour 0.
  p.SetColorId(18);
  EXPECT_EQ(p.GetDisplayColor(), -1);
  EXPECT_EQ(p.GetSecondColor(), -1);
  EXPECT_EQ(p.GetDisplayColorEntry().dwColor, 0u);
  EXPECT_EQ(g_aPlayerRecords[2].dwDisplayColor, 0u);
  EXPECT_EQ(p.GetMinimapColorEntry().dwColor, 0u);
  // The colour entry itself is bounded by all 14 entries.
  p.SetColorId(13);
  EXPECT_EQ(p.GetColorEntry().dwColor, m_aColors[13].dwColor);
  // This limit is lower than the one for display colours: 13 is the last index with an entry,
  // while 14 and -1 give an empty one.
  p.SetColorId(14);
  EXPECT_EQ(p.GetColorEntry().dwColor, 0u);
  p.SetColorId(-1);
  EXPECT_EQ(p.GetColorEntry().dwColor, 0u);
}

TEST_F(PlayerTableTest, DisplayColoursWaitForTheGameToStart) {
  CPlayer& p = Join(2, kPlayerTypeHuman, 1);
  p.SetColorId(5);
  EXPECT_EQ(p.GetDisplayColor(), -1);
  g_PlayerSession.dwFlags = kSessionStarting;
  // Setting the same colour again is what brings the display colour up to date once the starting
  // flag is up.
  p.SetColorId(5);
  EXPECT_EQ(p.GetDisplayColor(), 5);
}

// team and observers are the arguments of GetTeamName, while mode goes into the session's
// iObservers before the call.
struct STeamNameCase {
  LONG team;
  bool observers;
  int mode;
  const char* expected;
};

TEST_F(PlayerTableTest, TeamAndDifficultyNames) {
  // Team 27 is named after the referees only in the referee mode and when the caller does not ask
  // for observers. Teams 0 to 14 are numbered from 1 in their labels, so team 14 reads 15; numbers
  // outside that range give an empty name.
  const STeamNameCase cases[] = {
      {27, false, kObserversReferees, "Player.Team.Referee.Name"},
      {27, true, kObserversReferees, "Player.Team.Observer.Name"},
      {27, false, kObserversFull, "Player.Team.Observer.Name"},
      {0, false, kObserversNone, "Player.Team.1.Name"},
      {14, false, kObserversNone, "Player.Team.15.Name"},
      {15, false, kObserversNone, ""},
      {-1, false, kObserversNone, ""},
  };
  for (const STeamNameCase& c : cases) {
    g_PlayerSession.iObservers = c.mode;
    EXPECT_EQ(CPlayer::GetTeamName(c.team, c.observers), c.expected) << c.team;
  }
  // The two negative values have labels of their own; from 0 up the label number is the difficulty
  // plus 1.
  EXPECT_EQ(CPlayer::GetDifficultyName(-2), "Player.Difficulty.Custom.Name");
  EXPECT_EQ(CPlayer::GetDifficultyName(-1), "Player.Difficulty.Selectable.Name");
  EXPECT_EQ(CPlayer::GetDifficultyName(0), "Player.Difficulty.1.Name");
  EXPECT_EQ(CPlayer::GetDifficultyName(3), "Player.Difficulty.4.Name");
}

TEST_F(PlayerTableTest, NamesComeFromTheTextTableWhenThereIsOne) {
  CTextTable texts;
  texts.AddText("Player.NeutralPassive.Name", "Critters", "", "");
  texts.AddText("Player.3.Name", "Third", "", "");
  // Must be in place before InitGame, which gives the slots their default names. Slot 2 looks up
  // "Player.3.Name", and slot 13, whose label was not added, shows the label itself.
  g_PlayerSession.pTexts = &texts;
  CPlayer::InitGame();
  EXPECT_STREQ(P(12).GetName(), "Critters");
  EXPECT_STREQ(P(2).GetName(), "Third");
  EXPECT_STREQ(P(13).GetName(), "Player.NeutralHostile.Name");
  // The table is a local of this test, so the session must let go of it before it is destroyed.
  g_PlayerSession.pTexts = nullptr;
}

// ---------------------------------------------------------------- defaults

TEST_F(PlayerTableTest, ResetInALoadedSavedGameKeepsTheStoredValues) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  g_PlayerSession.iGameMode = kSessionSavedGame;
  CPlayer::CreateGame();
  CPlayer& p = Join(3, kPlayerTypeHuman, 4);
  p.SetColorId(9);
  p.m_iHandicap = 80;
  p.m_iDifficulty = 2;
  p.SetWaited(true);
  p.SetOutOfSync(true);
  p.SetDefeated(true);
  // Join left the player existing and started. Reset drops the existing, waited and out-of-sync
  // flags but keeps started and defeated, and the counters must still match a recount afterwards.
  p.Reset();
  EXPECT_EQ(p.GetColorId(), 9);
  EXPECT_EQ(p.GetTeam(), 4);
  EXPECT_EQ(p.m_iHandicap, 80);
  EXPECT_EQ(p.m_iDifficulty, 2);
  EXPECT_TRUE(p.HasFlag(kPlayerFlagStarted));
  EXPECT_TRUE(p.HasFlag(kPlayerFlagDefeated));
  EXPECT_FALSE(p.HasFlag(kPlayerFlagWaited));
  EXPECT_FALSE(p.HasFlag(kPlayerFlagOutOfSync));
  EXPECT_FALSE(p.HasFlag(kPlayerFlagExisting));
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

TEST_F(PlayerTableTest, ResetInANewUssGameTakesTheScenariosRaceColourAndDifficulty) {
  g_PlayerSession.iGameType = kGameTypeUss;
  CPlayer::CreateGame();
  CPlayer& p = P(2);
  p.SetType(kPlayerTypeHuman);
  p.ScenarioDefinition().iRace = 1;
  p.ScenarioDefinition().iColor = 8;
  p.m_iScenarioDifficulty = 2;
  // The scenario fixes race, colour and difficulty but not the handicap, so this 50 goes back to
  // 100.
  p.m_iHandicap = 50;
  p.Reset();
  EXPECT_EQ(p.GetNationId(), 1);
  EXPECT_EQ(p.GetColorId(), 8);
  EXPECT_EQ(p.m_iDifficulty, 2);
  EXPECT_EQ(p.m_iHandicap, 100);
  EXPECT_EQ(p.GetType(), kPlayerTypeOpen);  // a human slot opens in a new USS game
  // Without fixed values: a drawn race, the first free colour, difficulty 0.
  CPlayer& q = P(4);
  q.SetType(kPlayerTypeSkirmishAI);
  q.ScenarioDefinition().iRace = -2;
  q.Reset();
  // -1 marks a race still to be drawn; the draw itself happens in PreStartGame.
  EXPECT_EQ(q.GetNationId(), -1);
  EXPECT_EQ(q.GetColorId(), 1);  // one valid record before it
  EXPECT_EQ(q.m_iDifficulty, 0);
  EXPECT_EQ(q.GetType(), kPlayerTypeSkirmishAI);
}

TEST_F(PlayerTableTest, CreateGameMakesComputersExistAndNumbersTheTeams) {
  g_PlayerSession.iGameType = kGameTypeUss;
  for (int id : {0, 2, 5}) P(id).SetType(kPlayerTypeHuman);
  P(3).SetType(kPlayerTypeSkirmishAI);
  P(3).ScenarioDefinition().szName[0] = 'B';
  P(3).ScenarioDefinition().szName[1] = '\0';
  CPlayer::CreateGame();
  EXPECT_TRUE(CPlayer::IsGameCreated());
  EXPECT_TRUE(P(3).HasFlag(kPlayerFlagExisting));
  EXPECT_TRUE(P(14).HasFlag(kPlayerFlagExisting));
  EXPECT_FALSE(P(0).HasFlag(kPlayerFlagExisting));
  EXPECT_STREQ(P(3).GetName(), "B");
  // Teams are handed out in slot order without gaps: slots 0, 2, 3 and 5 get teams 0, 1, 2 and 3.
  // The computer slots exist at once, while the human slots turn open and wait for someone to
  // join.
  EXPECT_EQ(P(0).GetTeam(), 0);
  EXPECT_EQ(P(2).GetTeam(), 1);
  EXPECT_EQ(P(3).GetTeam(), 2);
  EXPECT_EQ(P(5).GetTeam(), 3);
  EXPECT_EQ(P(0).GetType(), kPlayerTypeOpen);
  EXPECT_EQ(CPlayer::GetMaxNumNormalPlayers(), 4);
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
  CPlayer::PreEndGame();
  EXPECT_FALSE(CPlayer::IsGameCreated());
}

TEST_F(PlayerTableTest, AMeleeGameOpensEverySlotForTheStagingRoom) {
  P(0).SetType(kPlayerTypeHuman);
  P(3).SetType(kPlayerTypeSkirmishAI);
  CPlayer::CreateGame();
  EXPECT_EQ(P(0).GetType(), kPlayerTypeOpen);
  EXPECT_EQ(P(3).GetType(), kPlayerTypeOpen);
  EXPECT_FALSE(P(3).HasFlag(kPlayerFlagExisting));
  // Still 2, for the two slots that had a type before CreateGame opened them.
  EXPECT_EQ(CPlayer::GetMaxNumNormalPlayers(), 2);
}

TEST_F(PlayerTableTest, AJoinedStagingRoomKeepsTheRecordsTheHostSent) {
  // Has to be set before CreateGame, which would otherwise open slot 0 again and lose its type and
  // team.
  g_PlayerSession.bJoinedStagingRoom = true;
  Join(0, kPlayerTypeHuman, 3, kPlayerRemote);
  P(4).SetType(kPlayerTypeSkirmishAI);
  CPlayer::CreateGame();
  EXPECT_TRUE(P(0).HasFlag(kPlayerFlagExisting));
  EXPECT_EQ(P(0).GetTeam(), 3);
  EXPECT_EQ(P(0).GetType(), kPlayerTypeHuman);
  EXPECT_TRUE(P(4).HasFlag(kPlayerFlagExisting));
  EXPECT_TRUE(P(14).HasFlag(kPlayerFlagExisting));
  // The maximum is 12 here, whatever the number of filled slots.
  EXPECT_EQ(CPlayer::GetMaxNumNormalPlayers(), 12);
}

}  // namespace
