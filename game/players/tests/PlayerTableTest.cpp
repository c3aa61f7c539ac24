/*
 * Exercises the shared player table behind CPlayer: its records, the running counters kept beside
 * them, and the lookups that search it. A test brings records into a state through P(id) and Join,
 * calls a setter or a static lookup, then reads the result back from the record, the counters or
 * g_aPlayerRecords. Several rules depend on g_PlayerSession, so a test writes the session's flags,
 * game type or mode before the call that reads them. Counters() against Recount() is the recurring
 * check that the incrementally kept numbers still agree with the flags.
 */
#include <cstring>
#include <random>
#include <string>

#include "game/players/tests/PlayerTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

TEST_F(PlayerTableTest, NewGameLeavesEveryRecordInvalidAndEveryCounterZero) {
  for (int id = 0; id < kPlayerTableSize; ++id) {
    EXPECT_EQ(P(id).GetId(), id);
    EXPECT_FALSE(P(id).IsValid()) << id;
    // The observer bit is masked out because records past 14 already sit on the observers' team
    // after a new game; any other bit counts as a failure.
    EXPECT_EQ(P(id).Flags() & ~kPlayerFlagObserver, 0u) << id;
  }
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 27);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 27);
  EXPECT_EQ(CPlayer::GetMaxNumNormalPlayers(), 12);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 15);
  EXPECT_EQ(CPlayer::Counters(), SPlayerCounters{});
  EXPECT_EQ(CPlayer::Recount(), SPlayerCounters{});
  const std::string dump = CPlayer::DumpCounters();
  EXPECT_NE(dump.find("    invalid:                27\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("    valid:                  0\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("    neutral:                2\n"), std::string::npos) << dump;
}

TEST_F(PlayerTableTest, NewGameNamesTheSpecialRecords) {
  EXPECT_STREQ(P(12).GetName(), "Player.NeutralPassive.Name");
  EXPECT_STREQ(P(13).GetName(), "Player.NeutralHostile.Name");
  EXPECT_STREQ(P(14).GetName(), "Local Observer Vision");
  // The numbers in slot names start at one, so id 0 gives Player.1.Name and id 11 gives
  // Player.12.Name.
  EXPECT_STREQ(P(0).GetName(), "Player.1.Name");
  EXPECT_STREQ(P(11).GetName(), "Player.12.Name");
  EXPECT_STREQ(P(27).GetName(), "");
}

TEST_F(PlayerTableTest, SlotRecordsHoldTheFlagsRaceAndRelationsTheGameServerReads) {
  CPlayer& p = Join(3, kPlayerTypeHuman, 1);
  EXPECT_TRUE(g_aPlayerRecords[3].IsActive());
  EXPECT_NE(g_aPlayerRecords[3].dwFlags & kPlayerFlagExisting, 0u);
  p.SetNationId(2);
  EXPECT_EQ(g_aPlayerRecords[3].iRaceNumber, 2);
  // Comparing addresses, not values, shows that the table writes straight into the game server's
  // record, so there is no second copy to keep in step.
  EXPECT_EQ(p.SlotRecord(), &g_aPlayerRecords[3]);
  // The relations are a base part of the slot record, hence the cast before the pointers are
  // compared.
  EXPECT_EQ(static_cast<const SPlayerRelations*>(&g_aPlayerRecords[3]), p.RelationsRecord());
  CPlayer::SetRelation(3, 20, kRelationEnemy, true, false);
  CPlayer::SetRelation(3, 4, kRelationNeutral, true, false);
  // Replaces the neutral relation set just before; the vision check below reads the state after
  // this second call.
  CPlayer::SetRelation(3, 4, kRelationAlly, true, false);
  EXPECT_EQ(GetPlayerRelation(3, 20), kRelationEnemy);
  EXPECT_TRUE(PlayerGivesVision(3, 4));
  // A record past the slots has a relations record of its own.
  EXPECT_EQ(P(15).SlotRecord(), nullptr);
  // An assertion that ends the test here, because the pointer is dereferenced a few lines down.
  ASSERT_NE(P(15).RelationsRecord(), nullptr);
  CPlayer::SetRelation(15, 2, kRelationEnemy, false, false);
  EXPECT_EQ(CPlayer::GetRelation(15, 2), kRelationEnemy);
  EXPECT_EQ(P(15).RelationsRecord()->enemies.dwCount, 1u);
}

// Every setter, in random order on random records: the counters always
// equal a recount from the flags.
TEST_F(PlayerTableTest, CountersFollowEverySetterUnderRandomSequences) {
  // In a custom game slots may join the observers, so the team and observer cases below really
  // change state instead of being refused.
  g_PlayerSession.dwFlags = kSessionCustomGame;
  // With a fixed seed the generator yields the same sequence on each run, so a step number from a
  // failure can be replayed. Plain modulo keeps that true across standard libraries, which the
  // distribution classes do not promise.
  std::mt19937 random(20261216u);
  const DWORD types[] = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int step = 0; step < 4000; ++step) {
    CPlayer& p = P(static_cast<int>(random() % kPlayerTableSize));
    const bool on = (random() & 1) != 0;
    switch (random() % 13) {
      case 0: p.SetType(types[random() % 8]); break;
      case 1: p.SetExisting(on); break;
      case 2: p.SetLocation(random() % 2); break;
      // One draw in four picks the observers; otherwise a second draw picks team 0 to 3.
      case 3: p.SetTeam((random() % 4) == 0 ? kTeamObservers : static_cast<LONG>(random() % 4)); break;
      case 4: p.SetStarted(on); break;
      case 5: p.SetLeft(on); break;
      case 6: p.SetDisconnected(on); break;
      case 7: p.SetWaited(on); break;
      case 8: p.SetOutOfSync(on); break;
      case 9: (void)p.SetObserver(); break;
      case 10: p.SetVictorious(on); break;
      case 11: p.SetDefeated(on); break;
      case 12: if (p.GetId() < kPlayerNone) p.Reset(); break;
    }
    // Checked after each step and fatal, so the reported step is the one that broke the balance
    // rather than a later consequence.
    ASSERT_EQ(CPlayer::Counters(), CPlayer::Recount()) << "step " << step;
  }
}

TEST_F(PlayerTableTest, ACopyTakesEverySetterAndMovesNoCounter) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  Join(4, kPlayerTypeHuman, 2);
  P(4).ScenarioDefinition().iColor = 6;
  const SPlayerCounters before = CPlayer::Counters();
  const DWORD tableFlags = P(4).Flags();
  CPlayer copy = P(4);
  // Different addresses but an equal colour: the copy has a scenario definition of its own, filled
  // from the source's.
  EXPECT_NE(&copy.ScenarioDefinition(), &P(4).ScenarioDefinition());
  EXPECT_EQ(copy.ScenarioDefinition().iColor, 6);
  // A copy starts with the same flags as its source but does not count as part of the table, and
  // that separates a setter call that moves counters from one that must not.
  EXPECT_FALSE(copy.IsInTable());
  EXPECT_EQ(copy.Flags(), tableFlags);
  copy.SetType(kPlayerTypeSkirmishAI);
  copy.SetLocation(kPlayerRemote);
  // Off and on again, so that both directions of the change run on the copy.
  copy.SetExisting(false);
  copy.SetExisting(true);
  copy.SetStarted(false);
  copy.SetLeft(true);
  copy.SetDisconnected(true);
  copy.SetWaited(true);
  copy.SetOutOfSync(true);
  copy.SetVictorious(true);
  copy.SetDefeated(true);
  copy.SetTeam(kTeamObservers);
  // The team change just above may already have set the observer flag, in which case SetObserver
  // may report no change; either outcome is accepted.
  EXPECT_TRUE(copy.SetObserver() || copy.HasFlag(kPlayerFlagObserver));
  copy.SetType(kPlayerTypeInvalid);
  copy.Reset();
  // The totals must match the snapshot taken before the copy existed, even after the copy's final
  // Reset.
  EXPECT_EQ(CPlayer::Counters(), before);
  EXPECT_EQ(P(4).ScenarioDefinition().iColor, 6);
  EXPECT_EQ(P(4).Flags(), tableFlags);
  EXPECT_EQ(g_aPlayerRecords[4].dwFlags, tableFlags);
  EXPECT_EQ(P(4).GetType(), kPlayerTypeHuman);
  EXPECT_EQ(P(4).GetTeam(), 2);
}

TEST_F(PlayerTableTest, ASetterAskedForTheValueItHasChangesNothing) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  // Join leaves the record existing and started with the given type, team and location, which is
  // why repeating those values below must be a no-op.
  CPlayer& p = Join(5, kPlayerTypeHuman, 1, kPlayerRemote);
  p.SetWaited(true);
  p.SetDefeated(true);
  const SPlayerCounters counters = CPlayer::Counters();
  const DWORD flags = p.Flags();
  // The colour is watched too, because a team change can assign a new one.
  const LONG color = p.GetColorId();
  p.SetType(kPlayerTypeHuman);
  p.SetLocation(kPlayerRemote);
  p.SetTeam(1);
  p.SetStarted(true);
  p.SetExisting(true);
  p.SetWaited(true);
  p.SetDefeated(true);
  // These flags are already clear; a setter that subtracted without comparing old and new would
  // take its counter one too low.
  p.SetLeft(false);
  p.SetOutOfSync(false);
  EXPECT_EQ(CPlayer::Counters(), counters);
  EXPECT_EQ(p.Flags(), flags);
  EXPECT_EQ(p.GetColorId(), color);
}

// One id and the amounts by which three counters must rise when that record starts to exist.
struct SExistingCase {
  int id;
  int normal;
  int extra;
  // Records past 14 sit on the observers' team after a new game.
  int observer;
};

TEST_F(PlayerTableTest, ExistingOnARemoteHumanMovesExistingHumanRemoteAndNormalOnlyForSlots) {
  // The ids sit on the borders: 11 is the last normal slot, 12 and 14 count as neither normal nor
  // extra, and 15 and 26 are extra. For id 15 the step adds one each to existing, human, remote,
  // extra and observer.
  const SExistingCase cases[] = {{0, 1, 0, 0}, {11, 1, 0, 0}, {12, 0, 0, 0}, {14, 0, 0, 0},
                                 {15, 0, 1, 1}, {26, 0, 1, 1}};
  for (const SExistingCase& c : cases) {
    CPlayer::InitGame();
    CPlayer& p = P(c.id);
    p.SetType(kPlayerTypeHuman);
    p.SetLocation(kPlayerRemote);
    // Taken after type and location are set, so the difference measures SetExisting alone.
    const SPlayerCounters before = CPlayer::Counters();
    p.SetExisting(true);
    SPlayerCounters expected = before;
    expected.existing += 1;
    expected.human += 1;
    expected.remote += 1;
    expected.normal += c.normal;
    expected.extra += c.extra;
    expected.observer += c.observer;
    EXPECT_EQ(CPlayer::Counters(), expected) << "id " << c.id;
  }
}

// A record id, the session it is tried in, and whether the move to the observers must succeed.
struct STeamCase {
  int id;
  DWORD sessionFlags;
  int gameMode;
  bool allowed;
};

TEST_F(PlayerTableTest, ObserversTeamIsRefusedToSlotsOutsideCustomGamesAndReplays) {
  // Ids 0, 11 and 13 are refused in new or saved games. A custom game flag or replay mode lifts
  // that for slots, while 14, 15 and 26 need neither.
  const STeamCase cases[] = {
      {0, 0, kSessionNewGame, false},        {11, 0, kSessionSavedGame, false},
      {13, 0, kSessionNewGame, false},       {0, kSessionCustomGame, kSessionNewGame, true},
      {3, 0, kSessionReplay, true},          {14, 0, kSessionNewGame, true},
      {15, 0, kSessionNewGame, true},        {26, 0, kSessionNewGame, true},
  };
  for (const STeamCase& c : cases) {
    // Clears what the previous case left in the session before the table is rebuilt; the case's
    // own values follow after InitGame.
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::InitGame();
    g_PlayerSession.dwFlags = c.sessionFlags;
    g_PlayerSession.iGameMode = c.gameMode;
    CPlayer& p = P(c.id);
    p.SetType(kPlayerTypeHuman);
    // Starting from team 2 makes a refusal visible, since the record must then still be on team 2.
    p.SetTeam(2);
    p.SetExisting(true);
    p.SetTeam(kTeamObservers);
    EXPECT_EQ(p.GetTeam(), c.allowed ? kTeamObservers : 2) << "id " << c.id;
    EXPECT_EQ(p.HasFlag(kPlayerFlagObserver), c.allowed) << "id " << c.id;
    if (c.allowed) EXPECT_EQ(p.GetColorId(), 12) << "observers' colour, id " << c.id;
    EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount()) << "id " << c.id;
  }
}

TEST_F(PlayerTableTest, LeavingTheObserversTakesTheLeadersColourInTeamMeleeElseAFreeColour) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  CPlayer::SetTeamGroupCount(6);  // two slots a group: slots 4 and 5 are group 2
  CPlayer& leader = Join(4, kPlayerTypeHuman, 2);
  leader.SetTeamLeader(true);
  // The leader's 7 differs from the 5 given to the other player, so the colour found later tells
  // which rule supplied it.
  leader.SetColorId(7);
  CPlayer& other = Join(5, kPlayerTypeHuman, 2);
  other.SetColorId(5);
  Join(0, kPlayerTypeHuman, 0).SetColorId(0);
  other.SetTeam(kTeamObservers);
  EXPECT_EQ(other.GetColorId(), 12);

  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  // The colour is chosen while leaving the observers, so the game type has to be set before this
  // call.
  other.SetTeam(2);
  EXPECT_EQ(other.GetColorId(), 7);
  EXPECT_FALSE(other.HasFlag(kPlayerFlagObserver));

  // Melee: the first free colour for the colour index of its id (5 is free).
  g_PlayerSession.iGameType = kGameTypeMelee;
  other.SetTeam(kTeamObservers);
  other.SetTeam(3);
  EXPECT_EQ(other.GetColorId(), 5);
  // With 5 taken by another slot the first free one.
  other.SetTeam(kTeamObservers);
  Join(6, kPlayerTypeHuman, 1).SetColorId(5);
  other.SetTeam(3);
  // Slot 0 holds colour 0 and slot 6 now holds 5, so the search from the start stops at 1.
  EXPECT_EQ(other.GetColorId(), 1);
}

TEST_F(PlayerTableTest, TeamGroupsDivideTheSlots) {
  CPlayer::SetMaxNumNormalPlayers(12);
  // Twelve slots over five groups give two each, and the last group also takes the remainder of
  // two, hence four.
  CPlayer::SetTeamGroupCount(5);
  const int sizes[] = {2, 2, 2, 2, 4};
  for (int g = 0; g < 5; ++g) EXPECT_EQ(CPlayer::SlotsPerTeam(g), sizes[g]) << g;
  int first = -1;
  int last = -1;
  ASSERT_TRUE(CPlayer::TeamSlotRange(4, first, last));
  EXPECT_EQ(first, 8);
  EXPECT_EQ(last, 11);
  ASSERT_TRUE(CPlayer::TeamSlotRange(0, first, last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  // Group 6 does not exist when there are five, and the call reports that by returning false.
  EXPECT_FALSE(CPlayer::TeamSlotRange(6, first, last));
  // The group is the slot divided by two, capped at the last group: 7 gives 3, while 11 would give
  // 5 and becomes 4, as does 20.
  const int slotGroups[][2] = {{0, 0}, {1, 0}, {2, 1}, {7, 3}, {8, 4}, {11, 4}, {20, 4}};
  for (const auto& c : slotGroups) EXPECT_EQ(CPlayer::TeamOfSlot(c[0]), c[1]) << c[0];
  // With no groups there is nothing to divide by; both lookups must answer 0.
  CPlayer::SetTeamGroupCount(0);
  EXPECT_EQ(CPlayer::TeamOfSlot(5), 0);
  EXPECT_EQ(CPlayer::SlotsPerTeam(0), 0);
}

TEST_F(PlayerTableTest, FindOpenSlotPrefersTheScenariosHumanSlotInUss) {
  for (int id : {1, 3, 5}) P(id).SetType(kPlayerTypeOpen);
  P(3).ScenarioDefinition().ucHumanPlayable = 1;
  g_PlayerSession.iGameType = kGameTypeUss;
  EXPECT_EQ(CPlayer::FindOpenSlot(kTeamGroupAny), 3);
  // Without a slot marked for a human the search falls back to the lowest open id.
  P(3).ScenarioDefinition().ucHumanPlayable = 0;
  EXPECT_EQ(CPlayer::FindOpenSlot(kTeamGroupAny), 1);
  g_PlayerSession.iGameType = kGameTypeMelee;
  P(3).ScenarioDefinition().ucHumanPlayable = 1;
  EXPECT_EQ(CPlayer::FindOpenSlot(kTeamGroupAny), 1);
  CPlayer::SetTeamGroupCount(6);
  // Six groups hold two slots each: group 1 is slots 2 and 3, of which 3 is open, and group 3 is
  // slots 6 and 7, neither of them open.
  EXPECT_EQ(CPlayer::FindOpenSlot(1), 3);
  EXPECT_EQ(CPlayer::FindOpenSlot(3), kPlayerNone);
  for (int id : {1, 3, 5}) P(id).SetType(kPlayerTypeClosed);
  EXPECT_EQ(CPlayer::FindOpenSlot(kTeamGroupAny), kPlayerNone);
}

TEST_F(PlayerTableTest, FindsReturnNoneWhenNothingMatches) {
  Join(2, kPlayerTypeHuman, 4).SetTeamLeader(true);
  Join(1, kPlayerTypeHuman, 4);
  EXPECT_EQ(CPlayer::FindTeamLeader(4), 2);
  // Player 2 joined first, yet 1 is returned: the order is by id, not by time of joining.
  EXPECT_EQ(CPlayer::FindFirstOfTeam(4), 1);
  EXPECT_EQ(CPlayer::FindTeamLeader(5), kPlayerNone);
  EXPECT_EQ(CPlayer::FindFirstOfTeam(5), kPlayerNone);
  EXPECT_EQ(CPlayer::FindByUuid(GUID{}), nullptr);
  GUID id{};
  id.Data1 = 77;
  P(20).m_Uuid = id;
  EXPECT_EQ(CPlayer::FindByUuid(id), &P(20));
  P(20).SetName("Zed");
  EXPECT_EQ(CPlayer::FindByNameOrUuid("Zed", nullptr), &P(20));
  // The name matches nobody, so the id decides; the next line shows that a null id is accepted and
  // simply finds nothing.
  EXPECT_EQ(CPlayer::FindByNameOrUuid("nobody", &id), &P(20));
  EXPECT_EQ(CPlayer::FindByNameOrUuid("nobody", nullptr), nullptr);
  // Team 4 has players 1 and 2, and the count leaves out the player who is asked.
  EXPECT_EQ(P(1).CountStartedTeamMates(), 1);
}

TEST_F(PlayerTableTest, LocalPlayerTakesIdsBelow28Only) {
  // An id out of range is ignored and the previous value stays.
  CPlayer::SetLocalPlayer(28);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 27);
  CPlayer::SetLocalPlayer(4);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 4);
  // Setting the local player moves the vision along with it.
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 4);
  // Another player's vision only for a team leader of its TeamMelee team.
  Join(4, kPlayerTypeHuman, 1);
  Join(6, kPlayerTypeHuman, 1);
  CPlayer::SetLocalVision(6);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 4);
  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  P(6).SetTeamLeader(true);
  CPlayer::SetLocalVision(6);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 6);
  // A local observer looks through anyone in a custom game or a replay.
  g_PlayerSession = SPlayerSessionView{};
  g_PlayerSession.dwFlags = kSessionCustomGame;
  ASSERT_TRUE(P(4).SetObserver());
  // Becoming an observer switches the local vision to record 14, the one named for observer
  // vision.
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 14);
  CPlayer::SetLocalVision(9);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 9);
  g_PlayerSession.dwFlags = 0;
  CPlayer::SetLocalVision(2);
  // Outside a custom game or replay even a local observer is refused, and the vision stays at 9.
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 9);
  g_PlayerSession.iGameMode = kSessionReplay;
  CPlayer::SetLocalVision(2);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 2);
  // The replay would allow anyone, so here it is the range check that refuses.
  CPlayer::SetLocalVision(28);
  EXPECT_EQ(CPlayer::GetLocalVisionId(), 2);
}

TEST_F(PlayerTableTest, ForceNameIsTheSideNameInTeamMeleeElseTheImpersonatedPlayersName) {
  CPlayer& p = Join(1, kPlayerTypeHuman, 0);
  P(5).SetName("Fifth");
  p.SetImpersonated(5);
  // The side name is filled in from the start, to show that it is ignored until the game type is
  // TeamMelee.
  std::snprintf(p.m_szSideName, sizeof(p.m_szSideName), "%s", "Side");
  EXPECT_EQ(p.GetForceName(), "Fifth");
  p.SetImpersonated(27);
  // Record 27 has an empty name, so impersonating it yields an empty force name.
  EXPECT_EQ(p.GetForceName(), "");
  g_PlayerSession.iGameType = kGameTypeTeamMelee;
  EXPECT_EQ(p.GetForceName(), "Side");
}

TEST_F(PlayerTableTest, NameIsCutAt92Characters) {
  const std::string longName(100, 'n');
  P(0).SetName(longName.c_str());
  EXPECT_EQ(std::strlen(P(0).GetName()), 92u);
  // Exactly 92 characters must survive whole, so the terminator does not count towards the limit.
  P(0).SetName(std::string(92, 'm').c_str());
  EXPECT_EQ(std::string(P(0).GetName()), std::string(92, 'm'));
}

TEST_F(PlayerTableTest, RestartClearsResultsAndDrawnRaces) {
  g_PlayerSession.dwFlags = kSessionCustomGame;
  CPlayer& p = Join(2, kPlayerTypeHuman, 1);
  p.SetNationId(1);
  p.SetDefeated(true);
  (void)p.SetObserver();
  // Confirms that the observer was counted, so that the later checks prove a real clearing.
  EXPECT_EQ(CPlayer::Counters().observer, 1);
  CPlayer::RecreateGame();
  EXPECT_FALSE(p.HasFlag(kPlayerFlagObserver));
  EXPECT_FALSE(p.HasFlag(kPlayerFlagDefeated));
  // The race was set explicitly to 1 before the restart and must outlast it, unlike the result
  // flags.
  EXPECT_EQ(p.GetNationId(), 1);
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

}  // namespace
