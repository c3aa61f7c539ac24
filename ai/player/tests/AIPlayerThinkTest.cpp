// The computer player's think: on every third server frame but frame 0 and
// never during a chess scenario; the AI exception guard with its log lines;
// the situation and the relations it follows; the race a scenario-driven
// player takes; trigger times on its clock; its own random stream.
#include <gtest/gtest.h>

#include "ai/objects/tests/AITestSupport.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "chess/ChessComponent.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityManager.h"
#include "world/tests/TestWorld.h"

#include <algorithm>

namespace {

using AIPlayerThink = AITest;

TEST_F(AIPlayerThink, OnlyEveryThirdFrameButTheFirstThinks) {
  CAIPlayer& player = NewPlayer(1);
  std::vector<DWORD> thought;
  for (DWORD frame = 0; frame <= 12; ++frame) {
    const DWORD before = player.GetThinkCount();
    ThinkAt(player, frame, frame * 33);
    if (player.GetThinkCount() != before) thought.push_back(frame);
  }
  EXPECT_EQ(thought, (std::vector<DWORD>{3, 6, 9, 12}));
  // The clock is the game time of the think.
  EXPECT_EQ(player.GetClock(), 12u * 33u);
  EXPECT_EQ(player.GetThinkTime(), 12u * 33u);
  EXPECT_EQ(player.GetFrameNumber(), 12u);
  // While a chess scenario runs nothing thinks.
  g_AXChess.m_bActive = 1;
  ThinkAt(player, 15, 495);
  g_AXChess.m_bActive = 0;
  EXPECT_EQ(player.GetThinkCount(), 4u);
  ThinkAt(player, 18, 594);
  EXPECT_EQ(player.GetThinkCount(), 5u);
  EXPECT_FALSE(player.IsThinking());
}

// A node read from a save says it is active before the player takes it into
// its chain; one whose record then breaks off goes without touching the
// chain (which holds the nodes read before it).
TEST_F(AIPlayerThink, ANodeMarkedActiveButOutsideTheChainLeavesTheChainAsItIs) {
  CAIPlayer& player = NewPlayer(2);
  const DWORD before = player.GetThinkNodes()->count;
  auto* first = AINew<CAITestModule>(&player, &player, 0u);
  first->Activate();
  auto* second = AINew<CAITestModule>(&player, &player, 0u);
  second->Activate();
  auto* orphan = AINew<CAITestModule>(&player, &player, 0u);
  orphan->m_bActive = 1;
  orphan->Delete();
  const _VElementChain* chain = player.GetThinkNodes();
  EXPECT_EQ(chain->count, before + 2);
  EXPECT_EQ(chain->tail, second);
  EXPECT_EQ(second->prev, first);
  player.RemoveThinkNode(first);
  EXPECT_EQ(chain->count, before + 1);
  EXPECT_EQ(chain->tail, second);
  first->Delete();
  second->Delete();
}

TEST_F(AIPlayerThink, AModuleThatThrowsIsCountedLoggedAndRunAgain) {
  CAIPlayer& player = NewPlayer(3);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  module->m_bThrows = true;
  module->Activate();
  auto* behind = AINew<CAITestModule>(&player, &player, 0u);
  behind->Activate();
  const std::size_t mark = XxxMainLogText().size();
  for (DWORD think = 1; think <= 100; ++think) ThinkAt(player, 3 * think, 99 * think);
  // Called on every due pass, each exception counted once.
  EXPECT_EQ(module->m_dwThinks, 100u);
  EXPECT_EQ(g_dwAIExceptionCount, 100u);
  EXPECT_EQ(LogCount("AIException CAIPlayer::Think  GameTime ", mark), 99u);
  EXPECT_EQ(LogCount("Id 3  Name ", mark), 99u);
  // The first pair names the game time, the frame, the slot and the think.
  EXPECT_EQ(LogCount("AIException CAIPlayer::Think  GameTime 0sec  Frame 3 (3,1)", mark), 1u);
  EXPECT_EQ(LogCount("GameTime 9sec  Frame 297 (3,99)", mark), 1u);
  EXPECT_EQ(LogCount("Frame 300 (3,100)", mark), 0u);
  EXPECT_EQ(g_bAIStackLogging, 0);
  EXPECT_FALSE(player.IsThinking());
  EXPECT_EQ(g_bAIBusy, 0);
  module->Delete();
  behind->Delete();
}

TEST_F(AIPlayerThink, AnExceptionOfTheDebugStepIsCountedWithoutLines) {
  CAIPlayer& player = NewPlayer(2);
  // The debug graphics' think throws.
  auto* debug = AINew<CAITestModule>(&player, &player, 0u);
  debug->m_bThrows = true;
  // In place of the player's own debug view.
  if (player.m_pDebugGfx != nullptr) player.m_pDebugGfx->Delete();
  player.m_pDebugGfx = debug;
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  module->Activate();
  const std::size_t mark = XxxMainLogText().size();
  ThinkAt(player, 3, 99);
  ThinkAt(player, 6, 198);
  EXPECT_EQ(g_dwAIExceptionCount, 2u);
  EXPECT_EQ(LogCount("AIException", mark), 0u);
  EXPECT_EQ(module->m_dwThinks, 2u);
  EXPECT_EQ(debug->m_dwThinks, 2u);
  player.m_pDebugGfx = nullptr;
  debug->Delete();
  module->Delete();
}

TEST_F(AIPlayerThink, DeletingThePlayersAfterFiveExceptionsLogsTheCountOnce) {
  for (int slot : {1, 12, 13}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, nullptr);
  g_dwAIExceptionCount = 5;
  const std::size_t mark = XxxMainLogText().size();
  DeleteAIPlayers();
  EXPECT_EQ(LogCount("NumAIException 5", mark), 1u);
  EXPECT_EQ(LogCount("NumAIException", mark), 1u);
  // None without exceptions.
  for (int slot : {12, 13}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, nullptr);
  g_dwAIExceptionCount = 0;
  const std::size_t again = XxxMainLogText().size();
  DeleteAIPlayers();
  EXPECT_EQ(LogCount("NumAIException", again), 0u);
}

TEST_F(AIPlayerThink, TheSituationCountsThePresentPlayersByRelation) {
  // Slot 1's relations towards the players present (flag 2) decide.
  const struct {
    const char* name;
    std::vector<int> present;
    std::vector<std::pair<int, BYTE>> relations;
    DWORD situation;
  } cases[] = {
      {"no hostile player", {1, 2}, {{2, kRelationNeutral}}, 0},
      {"one hostile", {1, 2, 3}, {{2, kRelationEnemy}, {3, kRelationNeutral}}, 1},
      {"two hostile", {1, 2, 3}, {{2, kRelationEnemy}, {3, kRelationEnemy}}, 2},
      {"an ally besides itself", {1, 2, 3}, {{2, kRelationEnemy}, {3, kRelationAlly}}, 3},
      {"a hostile player not present", {1, 2}, {{3, kRelationEnemy}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlayerRecords();
    for (int slot : c.present) g_aPlayerRecords[slot].dwFlags |= kPlayerFlagActive;
    for (const auto& [slot, relation] : c.relations) g_aPlayerRecords[1].aucRelations[slot] = relation;
    CAIPlayerHolder holder(1, nullptr);
    holder.GetPlayer()->UpdateSituation();
    EXPECT_EQ(holder.GetPlayer()->GetSituation(), c.situation);
  }
  // Slot 12's player is always in situation 0.
  g_aPlayerRecords[12].dwFlags |= kPlayerFlagActive;
  g_aPlayerRecords[12].aucRelations[2] = kRelationEnemy;
  CAIPlayerHolder neutral(12, nullptr);
  neutral.GetPlayer()->UpdateSituation();
  EXPECT_EQ(neutral.GetPlayer()->GetSituation(), 0u);
}

// Counts the record steps per entity slot.
struct SAIStepCount {
  static inline std::vector<int> setUps;
  static void SetUp(CAIPlayer&, SAIEntity&, SEntity* entity) {
    setUps.push_back(entity != nullptr ? entity->Id.wId : -1);
  }
};

TEST_F(AIPlayerThink, ARelationChangeSetsUpOnlyThatPlayersEntities) {
  CTestWorld world;
  SEntity* mine = world.Spawn(TT_SOLDIER, 1, 5, 5);
  SEntity* theirs = world.Spawn(TT_SOLDIER, 2, 6, 6);
  SEntity* others = world.Spawn(TT_SOLDIER, 0, 7, 7);
  SAIRecordSteps steps;
  steps.pfnSetUp = &SAIStepCount::SetUp;
  AISetRecordSteps(&steps);
  SAIStepCount::setUps.clear();
  CAIPlayer& player = NewPlayer(1);
  // The first think hands every entity to its record, from slot 2 on.
  ThinkAt(player, 3, 99);
  EXPECT_GE(SAIStepCount::setUps.size(), 3u);
  EXPECT_EQ(player.GetRelations()[2], GetPlayerRelation(1, 2));
  SAIStepCount::setUps.clear();
  ThinkAt(player, 6, 198);
  EXPECT_TRUE(SAIStepCount::setUps.empty());
  // Player 2 turns hostile: only its entities (its unit and its player
  // entity) are set up again.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  ThinkAt(player, 9, 297);
  std::vector<int> owned;
  SEntitySlotIterator all(nullptr);
  while (SEntity* e = all.Next())
    if (e->Owner == 2) owned.push_back(e->Id.wId);
  EXPECT_EQ(SAIStepCount::setUps, owned);
  EXPECT_NE(std::find(owned.begin(), owned.end(), theirs->Id.wId), owned.end());
  EXPECT_EQ(player.GetRelations()[2], kRelationEnemy);
  (void)mine;
  (void)others;
}

TEST_F(AIPlayerThink, TriggerTimesFollowTheDifficulty) {
  const struct {
    LONG difficulty;
    LONG value;
  } cases[] = {{2, 90000}, {0, 135000}, {1, 108000}, {3, 90000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difficulty);
    static LONG s_lDifficulty = 0;
    s_lDifficulty = c.difficulty;
    SAIPlayerFacts facts;
    facts.pfnDifficulty = [](int) { return s_lDifficulty; };
    AISetPlayerFacts(&facts);
    CAIPlayerHolder holder(1, nullptr);
    holder.SetSelfDriven();
    CAIPlayer& player = *holder.GetPlayer();
    ThinkAt(player, 3, 99);
    EXPECT_EQ(player.GetTimeValue(1, 30), c.value);
    EXPECT_FLOAT_EQ(player.GetTimeValueFloat(1, 30), static_cast<float>(c.value));
    // A self-driven player from difficulty 2 on switches the first three on.
    const BYTE on = c.difficulty >= 2 ? 1 : 0;
    EXPECT_EQ(player.GetTimeFactor().abSwitches[0], on);
    EXPECT_EQ(player.GetTimeFactor().abSwitches[3], 1);
    AISetPlayerFacts(nullptr);
  }
}

TEST_F(AIPlayerThink, AScenarioDrivenPlayerTakesItsRaceFromItsNation) {
  SAIPlayerFacts facts;
  facts.pfnNationId = [](int slot) -> LONG { return slot == 4 ? 2 : 1; };
  AISetPlayerFacts(&facts);
  CAIPlayerHolder driven(4, nullptr);
  driven.SetScenarioDriven();
  CAIPlayerHolder self(5, nullptr);
  self.SetSelfDriven();
  const bool kept = AIRaceTacticsEnabled();
  AISetRaceTacticsEnabled(true);
  ThinkAt(*driven.GetPlayer(), 3, 99);
  ThinkAt(*self.GetPlayer(), 3, 99);
  AISetRaceTacticsEnabled(kept);
  // No units of any race: the nation decides for the scenario's player.
  EXPECT_EQ(driven.GetPlayer()->GetRace(), 2);
  EXPECT_EQ(self.GetPlayer()->GetRace(), 0);
  // The self-driven player takes its race tactic; the scenario's player
  // none.
  EXPECT_TRUE(self.GetPlayer()->HasStrategy());
  EXPECT_FALSE(driven.GetPlayer()->HasStrategy());
  EXPECT_FALSE(self.GetPlayer()->IsFirstThink());
}

TEST_F(AIPlayerThink, ThePlayersRandomStreamStartsFromTheGlobalOne) {
  ASSERT_TRUE(LoadTestSyncTable());
  const CSyncRand global = CSyncRand::st_Global;
  // Slot 3's stream starts where mode 3 starts after the global stream's
  // next six draws, which the game keeps.
  CSyncRand ahead = global;
  for (int i = 0; i < 6; ++i) ahead.Next();
  CSyncRand::st_Global = ahead;
  CSyncRand expected;
  expected.IniMode(3, 0, 0);
  CSyncRand::st_Global = global;
  // The 100 discarded draws, the military manager's three thresholds, then
  // the strategy centre's roll.
  for (int i = 0; i < 100 + 3 + 1; ++i) expected.Next();
  CAIPlayer& player = NewPlayer(3);
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, global.m_dwPointer);
  EXPECT_EQ(CSyncRand::st_Global.m_dwIncrement, global.m_dwIncrement);
  EXPECT_EQ(player.GetRandomStream()->m_dwPointer, expected.m_dwPointer);
  EXPECT_EQ(player.GetRandomStream()->m_dwIncrement, expected.m_dwIncrement);
  const DWORD next = expected.GetRandom(10);
  EXPECT_EQ(player.Random(10), next);
  const float raw = static_cast<float>(expected.Next());
  EXPECT_FLOAT_EQ(player.RandomFloat(2.0f, 4.0f), 2.0f + expected.m_fRecScale * raw * 2.0f);
  EXPECT_EQ(player.Random(0), 0u);
  // Another slot's stream is another.
  CAIPlayer& other = NewPlayer(4);
  EXPECT_NE(other.GetRandomStream()->m_dwPointer * 100 + other.GetRandomStream()->m_dwIncrement,
            expected.m_dwPointer * 100 + expected.m_dwIncrement);
  m_Players.clear();
  CSyncRand::st_Free();
  CSyncRand::st_Global = CSyncRand{};
}

}  // namespace
