/*
 * Checks how scenario triggers decide and end a game: win and loss results, the melee end-game
 * rule, the anti-hide countdown and reveal, start resources, and the trigger put on map entities.
 * The fixture makes slots 0 to 2 mutual enemies in a running game and swaps the game hooks for
 * lambdas that write to one shared call log and one shared flag word. Tests then call the rule
 * functions directly, or parse an action from text and execute it, and compare slot flags, the log
 * and the world. Because hooks, records, relations and type ids are globals, whatever a test
 * changes has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/EconomyShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResult.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerGameFlow.h"
#include "triggers/TriggerGameResults.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerVision.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/PlayerEntityCounts.h"

namespace {

// What the rules told the game, in order.
std::vector<std::string> g_GameCalls;
// Backs both flag hooks below. The set hook only adds bits, so a test that needs a bit gone writes
// this variable directly.
DWORD g_dwGameFlags = 0;

// Slots 0 to 2 take part; every rule hook records what it is told. The won
// and out flags go to the slot records (the stand-ins).
class TriggerGameResultsTest : public TriggerWorldTest {
 protected:
  // The order matters: the base builds the world first, and the slot flags and the hook table are
  // saved before anything here changes them, because TearDown writes those copies back.
  void SetUp() override {
    TriggerWorldTest::SetUp();
    for (int slot = 0; slot < kTriggerRecordSlots; ++slot) m_adwFlags[slot] = g_aPlayerRecords[slot].dwFlags;
    for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    m_SavedHooks = g_TriggerGameHooks;
    // Starting from a default-built table keeps hooks that are not assigned below from carrying
    // over from the previous one.
    g_TriggerGameHooks = STriggerGameHooks();
    g_TriggerGameHooks.pfnGameFlags = [] { return g_dwGameFlags; };
    g_TriggerGameHooks.pfnSetGameFlags = [](DWORD bits) { g_dwGameFlags |= bits; };
    // One line per message: player, kind, then " box" if the window is wanted. Player 1, kind 1
    // with the window gives "end 1 1 box"; without it, "end 1 1".
    g_TriggerGameHooks.pfnShowEndScenarioMessage = [](int player, int kind, bool box) {
      g_GameCalls.push_back("end " + std::to_string(player) + " " + std::to_string(kind) + (box ? " box" : ""));
    };
    g_TriggerGameHooks.pfnSkipStatistics = [] { g_GameCalls.push_back("skipstatistics"); };
    g_TriggerGameHooks.pfnCampaignStageDone = [] { g_GameCalls.push_back("stagedone"); };
    g_TriggerGameHooks.pfnSaveProfile = [] { g_GameCalls.push_back("profile"); };
    g_TriggerGameHooks.pfnFreeze = [](bool on) { g_GameCalls.push_back(on ? "freeze" : "thaw"); };
    g_TriggerGameHooks.pfnDifficulty = [] { return LONG{2}; };
    g_TriggerGameHooks.pfnForceName = [](int player) { return "Force" + std::to_string(player); };
    g_dwGameFlags = kTriggerGameRunning;
    g_GameCalls.clear();
    // Past the end-game rule's start at frame 3, so the rule can act without further setup. The
    // test of that limit lowers the frame itself.
    w->Server()->m_iServerFrame = 10;
    m_ucLocal = g_ucLocalPlayerSlot;
    // The local player is pinned to slot 0, which is the slot a result for player -1 lands on.
    g_ucLocalPlayerSlot = 0;
    SetEnemies(0, 1);
    SetEnemies(0, 2);
    SetEnemies(1, 2);
  }
  // Undoes SetUp and whatever a test left in the records. Relations are not saved; they all go
  // back to ally. The two campaign pointers are cleared here because only a single test sets them.
  // The base comes last, as it tears down the world.
  void TearDown() override {
    g_ucLocalPlayerSlot = m_ucLocal;
    g_TriggerGameHooks = m_SavedHooks;
    for (int slot = 0; slot < kTriggerRecordSlots; ++slot) {
      g_aPlayerRecords[slot].dwFlags = m_adwFlags[slot];
      for (BYTE& relation : g_aPlayerRecords[slot].aucRelations) relation = kRelationAlly;
    }
    g_pfnTriggerIsCampaignGame = nullptr;
    g_pfnTriggerCampaignStore = nullptr;
    TriggerWorldTest::TearDown();
  }
  // Writes both directions, since each slot holds its own view of the others and the tests want
  // the two views to agree.
  static void SetRelation(int a, int b, BYTE relation) {
    g_aPlayerRecords[a].aucRelations[b] = relation;
    g_aPlayerRecords[b].aucRelations[a] = relation;
  }
  static void SetEnemies(int a, int b) { SetRelation(a, b, kRelationEnemy); }
  static DWORD Flags(int slot) { return g_aPlayerRecords[slot].dwFlags; }
  static bool Won(int slot) { return (Flags(slot) & kTriggerFlagWon) != 0; }
  static bool Out(int slot) { return (Flags(slot) & kTriggerFlagOut) != 0; }
  // Accepts any stage of dying, so a check holds right after a kill without waiting for the entity
  // to finish its death.
  static bool Gone(const SEntity* e) { return e->DeadTime != 0 || g_pCADie->IsDying(e) || g_pCADie->IsDead(e); }

  DWORD m_adwFlags[kTriggerRecordSlots] = {};
  STriggerGameHooks m_SavedHooks;
  BYTE m_ucLocal = 0;
};

// ---- Counts -----------------------------------------------------------------------

TEST_F(TriggerGameResultsTest, PlayerEntityCountsTakeTheKindTheCategoryAndTheLivingOnly) {
  SEntity* hall = Place(TT_BUILDING, 1, 20, 20);
  SEntity* tower = Place(TT_TOWER, 1, 30, 30);
  ASSERT_NE(Place(TT_SOLDIER, 1, 10, 10), nullptr);
  ASSERT_NE(hall, nullptr);
  ASSERT_NE(tower, nullptr);
  // Kind 2 takes the building and the tower but not the soldier, which is kind 1. Both buildings
  // start in category 0, hence 2.
  EXPECT_EQ(CountPlayerEntities(1, 2, 0), 2);
  EXPECT_EQ(CountPlayerEntities(1, 1, kEntityCountAnyCategory), 1);
  EXPECT_EQ(CountPlayerEntities(2, 2, 0), 0);
  // Moves the tower from category 0 to category 1. The same two buildings now count 1 in each
  // category and 2 when the category is ignored.
  tower->cSizeType = 1;
  EXPECT_EQ(CountPlayerEntities(1, 2, 0), 1);
  EXPECT_EQ(CountPlayerEntities(1, 2, 1), 1);
  EXPECT_EQ(CountPlayerEntities(1, 2, kEntityCountAnyCategory), 2);
  // Killing the hall leaves just the tower, although the hall was killed a moment ago and no frame
  // has passed.
  g_pCADie->ForceKill(hall, kDieNoProtection);
  EXPECT_EQ(CountPlayerEntities(1, 2, kEntityCountAnyCategory), 1);
  // Outside the owner slots.
  EXPECT_EQ(CountPlayerEntities(15, 2, kEntityCountAnyCategory), 0);
  EXPECT_EQ(CountPlayerEntities(-1, 2, kEntityCountAnyCategory), 0);
}

TEST_F(TriggerGameResultsTest, PlayersByRelationCountOnlyOthersInTheGame) {
  EXPECT_EQ(CountPlayersByRelation(0, kRelationEnemy), 2);
  // Leaving the game is enough to drop a slot from the count; its relation to player 0 is still
  // enemy.
  g_aPlayerRecords[2].dwFlags |= kTriggerFlagOut;
  EXPECT_EQ(CountPlayersByRelation(0, kRelationEnemy), 1);
  SetRelation(0, 1, kRelationAlly);
  EXPECT_EQ(CountPlayersByRelation(0, kRelationEnemy), 0);
  EXPECT_EQ(CountPlayersByRelation(0, kRelationAlly), 1);
}

// ---- Results ----------------------------------------------------------------------

TEST_F(TriggerGameResultsTest, AResultIsRefusedInAnimationsForNoPlayerForAnEndedPlayerAndInCinematics) {
  // Each refusal below is set up alone, and the log and the out flags are checked once after all
  // of them, so any single result that slipped through would show.
  g_pScenarioTriggers->m_bIngameAnimation = 1;
  SetPlayerGameResult(1, 1, false, false, true);
  g_pScenarioTriggers->m_bIngameAnimation = 0;
  // None of these numbers names a player. 254 and 251 are -2 and -5 seen as a byte (256 - 2 and
  // 256 - 5). -1 is left out because it stands for the local player.
  for (LONG none : {-2L, -5L, 254L, 251L, 20L}) SetPlayerGameResult(none, 1, false, false, true);
  // A player that already won is refused a loss, so slot 2 must not gain the out flag.
  g_aPlayerRecords[2].dwFlags |= kTriggerFlagWon;
  SetPlayerGameResult(2, 1, false, false, true);
  // The last argument of the call asks for the cinematic test. With it true the flag blocks the
  // result; with it false, further down, the same loss goes through.
  g_dwGameFlags |= kTriggerGameCinematic;
  SetPlayerGameResult(1, 1, false, false, true);
  EXPECT_TRUE(g_GameCalls.empty());
  EXPECT_FALSE(Out(1));
  EXPECT_FALSE(Out(2));
  // Without the cinematic test the result is given.
  SetPlayerGameResult(1, 1, false, false, false);
  EXPECT_TRUE(Out(1));
}

// Result 1 is a loss: it sets the out flag, records a final result for the player, shows the
// message and kills the units and buildings of that player alone.
TEST_F(TriggerGameResultsTest, ALossTakesThePlayerOutAndItsEntitiesDie) {
  SEntity* unit = Place(TT_SOLDIER, 1, 10, 10);
  SEntity* hall = Place(TT_BUILDING, 1, 20, 20);
  SEntity* other = Place(TT_SOLDIER, 2, 12, 12);
  SetPlayerGameResult(1, 1, false, false, true);
  EXPECT_TRUE(Out(1));
  EXPECT_FALSE(Won(1));
  EXPECT_TRUE(Gone(unit));
  EXPECT_TRUE(Gone(hall));
  EXPECT_FALSE(Gone(other));
  ASSERT_NE(GetServerPlayerResult(1), nullptr);
  EXPECT_EQ(GetServerPlayerResult(1)->bFinal, 1);
  EXPECT_EQ(GetServerPlayerResult(1)->iResult, 1);
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"end 1 1 box"}));
  // The out flag stays: a second result changes nothing.
  SetPlayerGameResult(1, 0, false, false, true);
  EXPECT_FALSE(Won(1));
}

TEST_F(TriggerGameResultsTest, ACampaignWinOfTheLocalPlayerCompletesTheStageAndSavesBeforeTheWonFlag) {
  g_dwGameFlags |= kTriggerGameCampaign;
  g_pfnTriggerIsCampaignGame = [] { return true; };
  // The callback looks at the won flag at the moment of saving. If the flag were set before the
  // save, the log would read "campaigndata after won" and the comparison below would fail.
  g_pfnTriggerCampaignStore = [](const std::vector<BYTE>&) {
    g_GameCalls.push_back(Won(0) ? "campaigndata after won" : "campaigndata");
  };
  // Player -1 resolves to the local slot, here 0, and result 0 is a win.
  SetPlayerGameResult(-1, 0, false, false, true);
  EXPECT_TRUE(Won(0));
  // The whole sequence is pinned: stage, campaign data, profile, and the message last.
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"stagedone", "campaigndata", "profile", "end 0 0 box"}));
  // Another player's win saves nothing.
  g_GameCalls.clear();
  SetPlayerGameResult(1, 0, false, false, true);
  EXPECT_TRUE(Won(1));
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"end 1 0 box"}));
}

TEST_F(TriggerGameResultsTest, ScenarioResultPassesQuietAndSkipStatisticsAsRead) {
  // The text holds the player, the result and two switches. With both at 1 the statistics are
  // skipped before the message and the message has no box; with both at 0 neither happens.
  ParsedUpper<TrigActionScenarioResult>("Player 1 1 NoEndScenarioWindow: 1 NoEndScenarioStats: 1")->Execute();
  ParsedUpper<TrigActionScenarioResult>("Player 2 0 NoEndScenarioWindow: 0 NoEndScenarioStats: 0")->Execute();
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"skipstatistics", "end 1 1", "end 2 0 box"}));
  EXPECT_TRUE(Out(1));
  EXPECT_TRUE(Won(2));
}

TEST_F(TriggerGameResultsTest, EndScenarioKindsAndTheCinematicStage) {
  // Kind 3 shows its message but leaves both the won and the out flag clear.
  ParsedUpper<TrigActionEndScenario>("Player 1 3")->Execute();
  EXPECT_EQ(Flags(1) & (kTriggerFlagWon | kTriggerFlagOut), 0u);
  // Kind 2 takes the player out, as a loss does, but is passed to the message as 2.
  ParsedUpper<TrigActionEndScenario>("Player 2 2")->Execute();
  EXPECT_TRUE(Out(2));
  // The flags are not tested: an out player can still be declared winner.
  ParsedUpper<TrigActionEndScenario>("Player 2 0")->Execute();
  EXPECT_TRUE(Won(2));
  // A kind outside the known ones does nothing at all, so the log below has three entries for four
  // actions.
  ParsedUpper<TrigActionEndScenario>("Player 1 7")->Execute();
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"end 1 3 box", "end 2 2 box", "end 2 0 box"}));
  // In a cinematic the action is dropped completely: no flag and no fourth message.
  g_dwGameFlags |= kTriggerGameCinematic;
  ParsedUpper<TrigActionEndScenario>("Player 1 1")->Execute();
  EXPECT_FALSE(Out(1));
  EXPECT_EQ(g_GameCalls.size(), 3u);
}

// ---- The end-game rule ---------------------------------------------------------------

TEST_F(TriggerGameResultsTest, TheEndGameRuleWaitsForFrameThreeTheLoadAndTheRunningLoop) {
  // Only player 0 has a building, so the first evaluation that is allowed to act must take player
  // 1 out. Out(1) therefore tells whether the rule ran.
  Place(TT_BUILDING, 0, 20, 20);
  // Each gate is tried with the others open: frame 2 is too early, then at frame 3 the trigger
  // load, the saved state and the missing running flag each hold the rule back.
  w->Server()->m_iServerFrame = 2;
  EXPECT_FALSE(MeleeEndGameCheck());
  w->Server()->m_iServerFrame = 3;
  g_pScenarioTriggers->m_bLoading = 1;
  EXPECT_FALSE(MeleeEndGameCheck());
  g_pScenarioTriggers->m_bLoading = 0;
  // The game server's saved state being read.
  g_bGSLoadingSavedState = 1;
  g_dwGameFlags = kTriggerGameRunning;
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_FALSE(Out(1));
  g_bGSLoadingSavedState = 0;
  g_dwGameFlags = 0;
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_FALSE(Out(1));
  g_dwGameFlags = kTriggerGameRunning;
  // Now nothing blocks the rule. It still returns false, because taking a player out does not
  // decide the game; true is returned once winners are declared.
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_TRUE(Out(1));
}

// Player 1 has no building and would go out, but an ally carrying either of the two status flags
// keeps it in the game.
TEST_F(TriggerGameResultsTest, AnAllyOfTheKeepingKindsHoldsAPlayerWithoutBuildingsIn) {
  Place(TT_BUILDING, 0, 20, 20);
  Place(TT_BUILDING, 2, 40, 40);
  SetRelation(0, 1, kRelationAlly);
  // Each flag is set alone and removed again, which shows that one is enough and that the
  // protection ends with the flag.
  for (DWORD kind : {kTriggerFlagStatus3, kTriggerFlagStatus4}) {
    g_aPlayerRecords[0].dwFlags |= kind;
    EXPECT_FALSE(MeleeEndGameCheck());
    EXPECT_FALSE(Out(1)) << kind;
    g_aPlayerRecords[0].dwFlags &= ~kind;
  }
  // An ally of neither kind does not.
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_TRUE(Out(1));
}

// Traces a full game: with only player 0 owning a building, the first evaluation removes player 1,
// the second player 2, and the third finds one alliance left and declares it the winner.
TEST_F(TriggerGameResultsTest, BeatenPlayersGoOutOneAnEvaluationThenTheLastAllianceWins) {
  Place(TT_BUILDING, 0, 20, 20);
  // Slot 3 exists as an observer without buildings. It is not removed as beaten, does not hold up
  // the win and gets no won flag, just a message of kind 3 at the end.
  g_aPlayerRecords[3].dwFlags |= kTriggerFlagExisting | kTriggerFlagObserver;
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_TRUE(Out(1));
  EXPECT_FALSE(Out(2));
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_TRUE(Out(2));
  EXPECT_EQ(g_dwGameFlags & kTriggerGameOver, 0u);
  EXPECT_TRUE(MeleeEndGameCheck());
  EXPECT_TRUE(Won(0));
  EXPECT_FALSE(Won(3));
  EXPECT_NE(g_dwGameFlags & kTriggerGameOver, 0u);
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"end 1 1 box", "end 2 1 box", "end 0 0 box", "end 3 3 box"}));
}

TEST_F(TriggerGameResultsTest, MutualAlliesWinTogetherAndACinematicStageTakesNobodyOut) {
  Place(TT_BUILDING, 0, 20, 20);
  Place(TT_BUILDING, 1, 30, 30);
  SetRelation(0, 1, kRelationAlly);
  // Player 2 has no building, so it would go out now; the cinematic flag makes the evaluation pass
  // without effect, and the next one after clearing it does the work.
  g_dwGameFlags |= kTriggerGameCinematic;
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_FALSE(Out(2));
  g_dwGameFlags &= ~kTriggerGameCinematic;
  EXPECT_FALSE(MeleeEndGameCheck());
  EXPECT_TRUE(Out(2));
  // Players 0 and 1 are allied in both directions, so the two of them count as one remaining side
  // and both get the won flag.
  EXPECT_TRUE(MeleeEndGameCheck());
  EXPECT_TRUE(Won(0));
  EXPECT_TRUE(Won(1));
}

TEST_F(TriggerGameResultsTest, TheEndGameWatchTriggerRetiresOnceTheGameIsDecidedAndTwoBothEvaluate) {
  Place(TT_BUILDING, 0, 20, 20);
  ScenarioTriggerSet* running = g_pScenarioTriggers->GetRunning();
  const int before = running->GetCount();
  // Each Execute adds its own watch to the running set, so running the action twice gives two
  // independent evaluations per Think.
  TrigActionMeleeEndGame action;
  action.Execute();
  action.Execute();
  ASSERT_EQ(running->GetCount(), before + 2);
  // Each evaluation takes one player out: both watches evaluate in one
  // step, so both beaten players are out after it.
  running->Think();
  EXPECT_TRUE(Out(1));
  EXPECT_TRUE(Out(2));
  EXPECT_EQ(running->GetCount(), before + 2);
  // The second step has no beaten player left to remove, so the first watch to evaluate declares
  // player 0 the winner.
  running->Think();
  EXPECT_TRUE(Won(0));
  // The first watch ended the game and retired; the second finds the game
  // decided no more (nobody is left in play to win) and keeps watching.
  EXPECT_EQ(running->GetCount(), before + 1);
  TrigValueEndGame value;
  EXPECT_EQ(value.Evaluate(), 0.0f);
}

// ---- The anti-hide rule ---------------------------------------------------------------

TEST_F(TriggerGameResultsTest, ATeamWithoutAMainBuildingStartsCountdownsForItselfAndItsAllies) {
  // It is never handed to the rule; being alive during the test is enough for it to record the
  // notices.
  RecordingPresentation shown;
  // Gives the test building the id of a main building, so the rule counts it as one. The id is put
  // back at the end of the test.
  w->World().Type(TT_BUILDING).etiIndex.dwUniqueId = kMainBuildingTypeIds[0];
  // Player 0 has no main building. Its ally, player 1, has one and still gets a countdown; the
  // enemy, player 2, does not.
  SetRelation(0, 1, kRelationAlly);
  SEntity* hall1 = Place(TT_BUILDING, 1, 30, 30);
  Place(TT_BUILDING, 2, 40, 40);
  ASSERT_NE(hall1, nullptr);
  g_pScenarioTriggers->m_dwTriggerTime = 5000;
  BYTE* states = g_pScenarioTriggers->m_aTeamCountdown;
  TrigValueAntiHideTheFarmCond cond;
  EXPECT_EQ(cond.Evaluate(), 0.0f);
  // The states seen in these tests are 0 for no countdown, 1 for a running one and 2 for revealed.
  EXPECT_EQ(states[0], 1);
  EXPECT_EQ(states[1], 1);
  EXPECT_EQ(states[2], 0);
  // The countdown is stored as the second at which it ends, not as time left: 5000 ms is second 5,
  // plus 120 seconds gives 125.
  EXPECT_EQ(g_fTriggerCountdown[0], 125.0f);
  EXPECT_EQ(g_fTriggerCountdown[1], 125.0f);
  EXPECT_EQ(g_fTriggerCountdown[2], 0.0f);
  // Player 0 rebuilds: its countdown is cleared to the trigger second.
  SEntity* hall0 = Place(TT_BUILDING, 0, 20, 20);
  ASSERT_NE(hall0, nullptr);
  g_pScenarioTriggers->m_dwTriggerTime = 8000;
  cond.Evaluate();
  EXPECT_EQ(states[0], 0);
  EXPECT_EQ(g_fTriggerCountdown[0], 8.0f);
  // Player 1 keeps its hall: its countdown ends as well.
  EXPECT_EQ(states[1], 0);
  EXPECT_EQ(g_fTriggerCountdown[1], 8.0f);
  // Player 0 loses it again: both start anew; the enemy stays out of it.
  g_pCADie->ForceKill(hall0, kDieNoProtection);
  g_pScenarioTriggers->m_dwTriggerTime = 10000;
  cond.Evaluate();
  EXPECT_EQ(states[0], 1);
  // A new countdown gets the full 120 seconds again from the current time, 10 + 120 = 130, with
  // nothing kept from the earlier one.
  EXPECT_EQ(g_fTriggerCountdown[0], 130.0f);
  EXPECT_EQ(g_fTriggerCountdown[1], 130.0f);
  EXPECT_EQ(states[2], 0);
  // At 0 seconds left the team's buildings are revealed and the text shown.
  g_pScenarioTriggers->m_dwTriggerTime = 130000;
  // 130000 ms is second 130, the stored end, so exactly 0 seconds remain. This is the first moment
  // at which the reveal may happen.
  ASSERT_EQ(g_pScenarioTriggers->GetCountdownSeconds(0), 0);
  cond.Evaluate();
  EXPECT_EQ(states[0], 2);
  ASSERT_FALSE(shown.m_Calls.empty());
  EXPECT_EQ(shown.m_Calls.back(), "notice 5 10000 2000 T144");
  w->World().Type(TT_BUILDING).etiIndex.dwUniqueId = TestTypeUniqueId(TT_BUILDING);
}

// A presentation without the UI text: the rule's own default.
class UntextedPresentation : public RecordingPresentation {
 public:
  std::string GetUiText(int) override { return ""; }
};

TEST_F(TriggerGameResultsTest, TheRevealTextPutsTheForceNameIntoItsDefault) {
  // Uses a different entry of the id list than the countdown test, so more than the first id is
  // shown to count as a main building.
  w->World().Type(TT_BUILDING).etiIndex.dwUniqueId = kMainBuildingTypeIds[4];
  Place(TT_BUILDING, 1, 30, 30);
  Place(TT_BUILDING, 2, 40, 40);
  BYTE* states = g_pScenarioTriggers->m_aTeamCountdown;
  // State and end time are written directly, which starts the test in a running countdown that
  // ends at second 10. Players 1 and 2 have main buildings, so only player 0 is affected.
  states[0] = 1;
  g_fTriggerCountdown[0] = 10.0f;
  // One second before: nothing yet.
  g_pScenarioTriggers->m_dwTriggerTime = 9000;
  UntextedPresentation shown;
  TrigValueAntiHideTheFarmCond cond;
  cond.Evaluate();
  EXPECT_EQ(states[0], 1);
  EXPECT_TRUE(shown.m_Calls.empty());
  g_pScenarioTriggers->m_dwTriggerTime = 10000;
  cond.Evaluate();
  EXPECT_EQ(states[0], 2);
  // "Force0" comes from the fixture's force name hook, called for player 0.
  EXPECT_EQ(shown.m_Calls, (std::vector<std::string>{"notice 5 10000 2000 Revealing Force0..."}));
  // Revealed is final.
  g_pScenarioTriggers->m_dwTriggerTime = 20000;
  cond.Evaluate();
  EXPECT_EQ(states[0], 2);
  EXPECT_EQ(shown.m_Calls.size(), 1u);
  w->World().Type(TT_BUILDING).etiIndex.dwUniqueId = TestTypeUniqueId(TT_BUILDING);
}

// When the countdown runs out, every building of the team is seen by every
// player for 1000 ms through a marker of sight 16 at the building; the
// team's units are not revealed. (The test world's archer stands in for
// the vision marker type.)
TEST_F(TriggerGameResultsTest, TheRevealShowsEachBuildingOfTheTeamToEveryPlayerForOneSecond) {
  w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = kVisionMarkerTypeUniqueId;
  // The type table is handed to the globals again after an id changes, and once more after the id
  // is restored below.
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  SEntity* tower = Place(TT_TOWER, 0, 24, 26);
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(Place(TT_SOLDIER, 0, 30, 30), nullptr);
  ASSERT_NE(Place(TT_BUILDING, 1, 40, 40), nullptr);
  // Collects the living archers of one owner. No test archer is placed here, so each one found is
  // a marker made by the reveal.
  const auto markers = [](BYTE owner) {
    std::vector<SEntity*> found;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next())
      if (e->wTypeIndex == TT_ARCHER && !g_pCADie->IsDying(e) && !g_pCADie->IsDead(e)) found.push_back(e);
    return found;
  };
  RecordingPresentation shown;
  g_pScenarioTriggers->m_aTeamCountdown[0] = 1;
  g_fTriggerCountdown[0] = 10.0f;
  g_pScenarioTriggers->m_dwTriggerTime = 10000;
  // The server's game time is set along with the trigger time, because the markers' life is
  // measured on it: made at 10000, they end at 11000.
  w->Server()->m_iGameTime = 10000;
  TrigValueAntiHideTheFarmCond().Evaluate();
  ASSERT_EQ(g_pScenarioTriggers->m_aTeamCountdown[0], 2);
  for (BYTE player = 0; player < 3; ++player) {
    SCOPED_TRACE(static_cast<int>(player));
    const std::vector<SEntity*> seen = markers(player);
    // The team owns one tower and one soldier, so a single marker per player shows that the
    // soldier got none.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->mpPos.sp.x, tower->mpPos.sp.x);
    EXPECT_EQ(seen[0]->mpPos.sp.y, tower->mpPos.sp.y);
    EXPECT_EQ(g_pCASight->GetSightRange(seen[0]), 16);
    // Gone once the second has passed.
    for (const LONG time : {10999, 11000}) {
      w->Server()->m_iGameTime = time;
      // Steps the marker's own triggers by hand, so no world frame has to run between the two
      // times.
      g_pCAOnTrigger->StepTriggers(seen[0]);
      EXPECT_EQ(g_pCADie->IsDying(seen[0]) || g_pCADie->IsDead(seen[0]), time == 11000) << time;
    }
  }
  w->World().Type(TT_ARCHER).etiIndex.dwUniqueId = TestTypeUniqueId(TT_ARCHER);
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
}

TEST_F(TriggerGameResultsTest, AntiHideTheFarmClearsEveryTeamStateAndAddsItsWatch) {
  BYTE* states = g_pScenarioTriggers->m_aTeamCountdown;
  // Spreads the states 0, 1 and 2 over the teams, so that clearing is proved from a running
  // countdown and from a revealed team too.
  for (int i = 0; i < ScenarioTriggers::kTeamCount; ++i) states[i] = static_cast<BYTE>(i % 3);
  const int before = g_pScenarioTriggers->GetRunning()->GetCount();
  TrigActionAntiHideTheFarm().Execute();
  for (int i = 0; i < ScenarioTriggers::kTeamCount; ++i) EXPECT_EQ(states[i], 0) << i;
  EXPECT_EQ(g_pScenarioTriggers->GetRunning()->GetCount(), before + 1);
}

// ---- Game flow --------------------------------------------------------------------

TEST_F(TriggerGameResultsTest, MeleeResourcesSetsThePlayingSlotsAndLeavesResourceTwo) {
  // Fills every slot with 7, a value the action does not write, so an amount still at 7 is known
  // to be untouched.
  for (int slot = 0; slot < kTriggerRecordSlots; ++slot)
    for (float& amount : g_aPlayerRecords[slot].afResources) amount = 7.0f;
  TrigActionMeleeResources().Execute();
  for (int slot = 0; slot < kTriggerRecordSlots; ++slot) {
    const float* r = g_aPlayerRecords[slot].afResources;
    // Only slots 0 to 2 were marked as existing by the fixture. They get 250, 250 and 0 for
    // resources 0, 1 and 3; the other slots keep everything.
    const bool playing = slot < 3;
    EXPECT_EQ(r[0], playing ? 250.0f : 7.0f) << slot;
    EXPECT_EQ(r[1], playing ? 250.0f : 7.0f) << slot;
    EXPECT_EQ(r[2], 7.0f) << slot;
    EXPECT_EQ(r[3], playing ? 0.0f : 7.0f) << slot;
  }
}

TEST_F(TriggerGameResultsTest, FreezeNextMapSelectionLimitPathFinderAndDifficulty) {
  ParsedUpper<TrigActionFreezeGame>("1")->Execute();
  ParsedUpper<TrigActionFreezeGame>("0")->Execute();
  EXPECT_EQ(g_GameCalls, (std::vector<std::string>{"freeze", "thaw"}));
  // The parser skips the leading space and drops the quotes but keeps the relative path. The
  // capitals come from the helper, which passes the text on in upper case.
  auto next = ParsedUpper<TrigActionSetNextScenarioMap>(" \"..\\Other.scn\"");
  EXPECT_STREQ(next->m_szMap, "..\\OTHER.SCN");
  next->Execute();
  ParsedUpper<TrigActionSetMaxNumSelectedUnit>("3")->Execute();
  // Setting the next map and the selection limit must not reach any of the recording hooks, so the
  // log still holds just the freeze and the thaw.
  EXPECT_EQ(g_GameCalls.size(), 2u);
  g_bHighResPathFinder = 0;
  ParsedUpper<TrigActionHighResolutionPathFinder>("1")->Execute();
  EXPECT_EQ(g_bHighResPathFinder, 1);
  ParsedUpper<TrigActionHighResolutionPathFinder>("0")->Execute();
  EXPECT_EQ(g_bHighResPathFinder, 0);
  // The fixture's difficulty hook reports 2, so the condition yields 1 for the setting 2 and 0 for
  // the setting 1.
  EXPECT_EQ(ParsedUpper<TrigValueDetectedDifficulty>("setting is 2")->Evaluate(), 1.0f);
  EXPECT_EQ(ParsedUpper<TrigValueDetectedDifficulty>("setting is 1")->Evaluate(), 0.0f);
}

}  // namespace

namespace {

// The test world's gold mine stands in for the map trigger's item type.
class TriggerMapEntityTriggerTest : public TriggerGameResultsTest {
 protected:
  // The base has to run first because it builds the world whose type table is edited here. The
  // table is then handed to the globals again with the new id and item data in place.
  void SetUp() override {
    TriggerGameResultsTest::SetUp();
    GetEntityItemRegistry().Reset();
    SEntityType& item = w->World().Type(TT_GOLDMINE);
    item.etiIndex.dwUniqueId = kMapEntityTriggerTypeId;
    item.EntityItemType = std::make_unique<EntityItemType>();
    item.EntityItemType->SettleType = 3;
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  }
  // Takes back the id and the item data while the world still exists, and only then lets the base
  // tear it down.
  void TearDown() override {
    SEntityType& item = w->World().Type(TT_GOLDMINE);
    item.etiIndex.dwUniqueId = TestTypeUniqueId(TT_GOLDMINE);
    item.EntityItemType.reset();
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    TriggerGameResultsTest::TearDown();
  }
  static bool Has(const SEntity* e) { return g_pCAOnTrigger->FindEntityTrigger(e, kMapEntityTriggerTypeId) != nullptr; }
};

TEST_F(TriggerMapEntityTriggerTest, EveryUnitAndBuildingOfTheMapGetsTheTriggerOnceAndLosesIt) {
  SEntity* soldier = Place(TT_SOLDIER, 1, 10, 10);
  SEntity* hall = Place(TT_BUILDING, 2, 20, 20);
  SEntity* tree = Place(TT_TREE, 12, 30, 30);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(hall, nullptr);
  ASSERT_NE(tree, nullptr);
  // The first number is the map and the second chooses the action: 0 adds the trigger, 1 removes
  // it. Adding is done twice on purpose; one removal below must leave nothing behind, which shows
  // the second add did not stack another trigger.
  ParsedUpper<TrigActionEntitiesActionOnMap>("0 0")->Execute();
  ParsedUpper<TrigActionEntitiesActionOnMap>("0 0")->Execute();
  EXPECT_TRUE(Has(soldier));
  EXPECT_TRUE(Has(hall));
  // The tree is neither a unit nor a building, so the action passes it by.
  EXPECT_FALSE(Has(tree));
  // A map number that names no map changes nothing.
  ParsedUpper<TrigActionEntitiesActionOnMap>("5 1")->Execute();
  EXPECT_TRUE(Has(soldier));
  ParsedUpper<TrigActionEntitiesActionOnMap>("0 1")->Execute();
  EXPECT_FALSE(Has(soldier));
  EXPECT_FALSE(Has(hall));
}

TEST_F(TriggerMapEntityTriggerTest, TheRemovalAnchorsTheRememberedUnitsAgain) {
  SEntity* soldier = Place(TT_SOLDIER, 1, 10, 10);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(g_pCAMove, nullptr);
  // The unit must be anchored before the trigger is added, since that is when the action notes
  // which units to anchor again later.
  g_pCAMove->SetAnchored(soldier, true);
  ASSERT_TRUE(g_pCAMove->IsAnchored(soldier));
  ParsedUpper<TrigActionEntitiesActionOnMap>("0 0")->Execute();
  ASSERT_EQ(g_pScenarioTriggers->m_AnchoredEntities.size(), 1u);
  // What the trigger does in the game data: the unit is let go.
  g_pCAMove->SetAnchored(soldier, false);
  // Removal anchors the unit again from the remembered list and empties the list, so a later
  // removal has nothing old to act on.
  ParsedUpper<TrigActionEntitiesActionOnMap>("0 1")->Execute();
  EXPECT_TRUE(g_pCAMove->IsAnchored(soldier));
  EXPECT_TRUE(g_pScenarioTriggers->m_AnchoredEntities.empty());
}

}  // namespace
