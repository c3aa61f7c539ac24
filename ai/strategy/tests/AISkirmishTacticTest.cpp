// The skirmish tactic: its sub-tactics, the switching table (no rating,
// anti-air, drop, late game, the ally's flag, empty slots, the chat's kind
// 5), what a switch hands on, and its record: a continued tactic goes on
// with the same kind, drop check and sub-tactics; bad kinds, drop bytes and
// slots are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AIResMgr.h"
#include "ai/strategy/AISkirmishTactic.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"

namespace {

struct SSkirmishRating {
  bool bRated = false;
  float fGround = 0.0f;
  float fAir = 0.0f;
  bool bSetByAlly = false;
};
SSkirmishRating g_SkirmishRating;

bool SkirmishTestRate(CAIPlayer*, float* ground, float* air, std::string* text) {
  if (!g_SkirmishRating.bRated) return false;
  *ground = g_SkirmishRating.fGround;
  *air = g_SkirmishRating.fAir;
  *text = "Enemy\n";
  return true;
}
bool SkirmishTestSetByAlly(const CAIPlayer*) { return g_SkirmishRating.bSetByAlly; }
const SAISkirmishFacts kSkirmishTestFacts = {.pfnRate = &SkirmishTestRate, .pfnStrategySetByAlly = &SkirmishTestSetByAlly};

class AISkirmish : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    g_SkirmishRating = {};
    AISetSkirmishFacts(&kSkirmishTestFacts);
    player->m_bThinking = 1;
    tactic = AINew<CAITactics_Skirmish>(player, player);
    for (int i = 0; i < 4; ++i) {
      strategies[i] = AINew<CAIStrategy>(player, player, kNames[i]);
      strategies[i]->SetUnitMixEntry(T(kAIEcoSwordsman), 1.0f + static_cast<float>(i), 0, 0.0f);
    }
    for (BYTE kind = 1; kind <= 3; ++kind) tactic->SetStrategy(strategies[kind - 1], kind);
    tactic->m_apSlots[3] = strategies[3];
  }
  void TearDown() override {
    if (tactic != nullptr) tactic->Delete();
    for (CAIStrategy* s : strategies) s->Delete();
    AISetSkirmishFacts(nullptr);
    AIStrategyTest::TearDown();
  }
  BYTE Choose() {
    tactic->ChooseStrategy();
    return tactic->GetActiveKind();
  }

  static constexpr const char* kNames[4] = {"Ground", "AntiAir", "Drop", "Late"};
  CAITactics_Skirmish* tactic = nullptr;
  CAIStrategy* strategies[4] = {};
};

TEST_F(AISkirmish, ItMakesItsProductionTacticAndRunnersAsThinkNodes) {
  ASSERT_NE(tactic->GetProduction(), nullptr);
  ASSERT_NE(tactic->GetBuildRunner(), nullptr);
  ASSERT_NE(tactic->GetResearchRunner(), nullptr);
  EXPECT_NE(tactic->GetBuildRunner(), tactic->GetResearchRunner());
  EXPECT_TRUE(tactic->GetProduction()->IsActive());
  EXPECT_TRUE(tactic->GetBuildRunner()->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1000u);
  EXPECT_EQ(tactic->m_DropCheck.m_dwInterval, 60000u);
  EXPECT_EQ(tactic->GetActiveKind(), 0);
  EXPECT_EQ(tactic->GetActive(), nullptr);
  EXPECT_EQ(tactic->GetDrop(), 0);
}

TEST_F(AISkirmish, WithoutARatingTheGroundStrategyIsTakenAtOnceAndHandedOn) {
  EXPECT_EQ(Choose(), 1);
  EXPECT_EQ(tactic->GetActive(), strategies[0]);
  EXPECT_EQ(tactic->GetBuildRunner()->GetSchedules(), &strategies[0]->m_BuildList);
  EXPECT_EQ(tactic->GetResearchRunner()->GetSchedules(), &strategies[0]->m_ResearchList);
  EXPECT_FALSE(tactic->GetBuildRunner()->OwnsList());
  EXPECT_EQ(AIGetResMgr(player)->GetStrategy(), strategies[0]);
  CAIProduceQueue* queue = tactic->GetProduction()->GetQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_NE(tactic->GetProduction()->GetSecond(), nullptr);
  // The queue's item holds the type of the mix's id as the queue's record
  // reads it back, so that a continued game produces the same.
  ASSERT_NE(queue->FirstItem(), nullptr);
  EXPECT_EQ(queue->FirstItem()->m_pType, CAIP_TypeInfo::GetTypeById(kAIEcoSwordsman));
  // The strategy's lists stay the strategy's.
  tactic->Delete();
  tactic = AINew<CAITactics_Skirmish>(player, player);
  EXPECT_EQ(strategies[0]->m_BuildList.count, 0);
}

// The production queue a switch makes from the strategy's mix chooses by
// the mix's parameter and keeps each entry's flag and share limit: with
// the free-producer check a type that nothing can train is passed over
// (else the tactic would wait on it for ever), without it it is chosen.
TEST_F(AISkirmish, TheMixsParameterFlagsAndLimitsReachTheProductionQueue) {
  struct SCase {
    DWORD parameter;
    DWORD flag;
    float limit;
    float storedLimit;
    bool chosen;
  };
  const SCase cases[] = {
      {0, 0, 0.0f, CAIProduceQueue::kNoShareLimit, true},
      {CAIProduceQueue::kCheckRequirements | CAIProduceQueue::kCheckFreeProducer, CAIProduceQueue::kItemNotWhileLow,
       30.0f, 30.0f, false},
      {CAIProduceQueue::kCheckProducer, 0, 0.0f, CAIProduceQueue::kNoShareLimit, false},
  };
  for (const SCase& c : cases) {
    CAIStrategy* mixed = AINew<CAIStrategy>(player, player, "Mixed");
    mixed->SetUnitMixParameter(c.parameter);
    mixed->SetUnitMixEntry(T(kAIEcoSwordsman), 2.0f, c.flag, c.limit);
    tactic->SetStrategy(mixed, 1);
    ASSERT_EQ(Choose(), 1) << c.parameter;
    ASSERT_EQ(tactic->GetActive(), mixed);
    for (CAIProduceQueue* queue : {tactic->GetProduction()->GetQueue(), tactic->GetProduction()->GetSecond()}) {
      ASSERT_NE(queue, nullptr);
      EXPECT_EQ(queue->GetFlags(), c.parameter);
      ASSERT_NE(queue->FirstItem(), nullptr);
      EXPECT_EQ(queue->FirstItem()->m_dwFlags, c.flag) << c.parameter;
      EXPECT_EQ(queue->FirstItem()->m_fShareLimit, c.storedLimit) << c.parameter;
      EXPECT_EQ(queue->FirstItem()->m_fWeight, 2.0f);
      // No producer of the type stands in this world.
      EXPECT_EQ(queue->ChooseNextType(false) != nullptr, c.chosen) << c.parameter;
    }
    // The next case switches anew from no active strategy.
    tactic->Delete();
    mixed->Delete();
    tactic = AINew<CAITactics_Skirmish>(player, player);
    for (BYTE kind = 1; kind <= 3; ++kind) tactic->SetStrategy(strategies[kind - 1], kind);
  }
}

TEST_F(AISkirmish, TheSwitchingTable) {
  struct SCase {
    const char* what;
    BYTE drop;
    bool rated;
    float ground, air;
    BYTE mayGiveWay;
    LONG lateGame;
    DWORD clock;
    bool setByAlly;
    bool emptyLateSlot;
    BYTE expected;
  };
  const SCase cases[] = {
      {"no rating", 0, false, 0, 0, 1, 0, 0, false, false, 1},
      {"drop", 1, false, 0, 0, 1, 0, 0, false, false, 3},
      {"air helps more", 0, true, 1.0f, 2.0f, 1, 0, 0, false, false, 2},
      {"air equal", 0, true, 2.0f, 2.0f, 1, 0, 0, false, false, 1},
      {"air helps more, but the strategy may not give way", 0, true, 1.0f, 2.0f, 0, 0, 0, false, false, 1},
      {"late game passed", 0, false, 0, 0, 1, 60000, 60001, false, false, 4},
      {"late game reached, not passed", 0, false, 0, 0, 1, 60000, 60000, false, false, 1},
      {"no late-game time", 0, false, 0, 0, 1, 0, 900000, false, false, 1},
      {"set by an ally", 0, false, 0, 0, 1, 60000, 60001, true, false, 1},
      {"late game with an empty slot", 0, false, 0, 0, 1, 60000, 60001, false, true, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    tactic->Delete();
    tactic = AINew<CAITactics_Skirmish>(player, player);
    for (BYTE kind = 1; kind <= 3; ++kind) tactic->SetStrategy(strategies[kind - 1], kind);
    tactic->m_apSlots[3] = c.emptyLateSlot ? nullptr : strategies[3];
    // The drop check has just run (at a clock past 0: one at 0 counts as
    // never run).
    player->m_dwClock = c.clock != 0 ? c.clock : 1000;
    tactic->m_DropCheck.Fire();
    tactic->m_bDrop = c.drop;
    g_SkirmishRating = {c.rated, c.ground, c.air, c.setByAlly};
    strategies[0]->m_lLateGame = c.lateGame;
    // The active strategy before the choice is the ground one.
    tactic->ChooseStrategy();
    strategies[0]->m_bMayGiveWay = c.mayGiveWay;
    if (c.drop == 0 && c.rated) {
      tactic->m_bActiveKind = 1;
      tactic->m_pActive = strategies[0];
    }
    EXPECT_EQ(Choose(), c.expected);
    EXPECT_EQ(tactic->GetActive(), strategies[c.expected - 1]);
    strategies[0]->m_bMayGiveWay = 1;
  }
}

TEST_F(AISkirmish, DropHoldsOnlyWhileTheDropByteIsSet) {
  player->m_dwClock = 1000;
  tactic->m_DropCheck.Fire();
  tactic->m_bDrop = 1;
  EXPECT_EQ(Choose(), 3);
  tactic->m_bDrop = 0;
  EXPECT_EQ(Choose(), 1);
  // Without a drop strategy the drop byte changes nothing.
  tactic->m_apSlots[2] = nullptr;
  tactic->m_bDrop = 1;
  EXPECT_EQ(Choose(), 1);
}

TEST_F(AISkirmish, TheDropCheckRunsOnceAMinuteAndAPlayerWithoutBasesReaches) {
  tactic->m_bDrop = 1;
  player->m_dwClock = 1000;
  EXPECT_EQ(Choose(), 1);
  EXPECT_EQ(tactic->GetDrop(), 0);
  EXPECT_EQ(tactic->m_DropCheck.m_dwLast, 1000u);
  tactic->m_bDrop = 1;
  player->m_dwClock = 60999;
  EXPECT_EQ(Choose(), 3);
  player->m_dwClock = 61000;
  EXPECT_EQ(Choose(), 1);
  EXPECT_EQ(tactic->m_DropCheck.m_dwLast, 61000u);
}

TEST_F(AISkirmish, APlayerThatKnowsNoEnemyBaseCountsAsReaching) {
  bases->CreateBase("Main", Cell(10, 10), 0);
  // No enemy base is known: the base list answers none reachable, which is
  // no base out of reach.
  ASSERT_FALSE(bases->IsEnemyBaseReachable());
  player->m_dwClock = 1000;
  EXPECT_EQ(Choose(), 1);
  EXPECT_EQ(tactic->GetDrop(), 0);
  // Once one is known, the drop byte follows the base list's answer.
  bases->CreateEnemyBase("Enemy", Cell(50, 50));
  player->m_dwClock = 61000;
  tactic->ChooseStrategy();
  EXPECT_EQ(tactic->GetDrop(), bases->IsEnemyBaseReachable() ? 0 : 1);
}

TEST_F(AISkirmish, TheSameKindAgainDoesNothingButTheChatsKindFiveSwitchesAtOnce) {
  EXPECT_EQ(Choose(), 1);
  // A slot changed behind the tactic's back is not switched to.
  tactic->m_apSlots[0] = strategies[3];
  EXPECT_EQ(Choose(), 1);
  EXPECT_EQ(tactic->GetActive(), strategies[0]);
  EXPECT_EQ(tactic->GetBuildRunner()->GetSchedules(), &strategies[0]->m_BuildList);
  // Kind 5 with the anti-air strategy active.
  tactic->m_apSlots[0] = strategies[0];
  g_SkirmishRating = {true, 1.0f, 2.0f, false};
  EXPECT_EQ(Choose(), 2);
  CAIStrategy* chat = AINew<CAIStrategy>(player, player, "Chat");
  tactic->SetStrategy(chat, 5);
  EXPECT_EQ(tactic->GetActive(), chat);
  EXPECT_EQ(tactic->GetActiveKind(), 2);
  EXPECT_EQ(tactic->GetBuildRunner()->GetSchedules(), &chat->m_BuildList);
  for (BYTE kind = 1; kind <= 3; ++kind) EXPECT_EQ(tactic->GetSlot(kind), chat);
  EXPECT_EQ(tactic->GetSlot(4), strategies[3]);
  // Kinds 4 and 0 store nothing.
  tactic->SetStrategy(strategies[0], 4);
  tactic->SetStrategy(strategies[0], 0);
  EXPECT_EQ(tactic->GetSlot(4), strategies[3]);
  tactic->Delete();
  tactic = AINew<CAITactics_Skirmish>(player, player);
  chat->Delete();
}

TEST_F(AISkirmish, TheDebugText) {
  player->m_dwSituation = 3;
  tactic->m_bDrop = 1;
  char text[128];
  EXPECT_EQ(tactic->GetDebugText(text, sizeof(text)), 18);
  EXPECT_STREQ(text, "Drop,1 GameType,3\n");
  g_SkirmishRating = {true, 0.5f, 0.25f, false};
  tactic->m_bDrop = 0;
  player->m_dwClock = 1000;
  tactic->m_DropCheck.Fire();
  tactic->ChooseStrategy();
  tactic->GetDebugText(text, sizeof(text));
  EXPECT_STREQ(text, "Drop,0 GameType,3\nEnemy\n Ground 0.50  Air 0.25\n");
  EXPECT_EQ(tactic->GetDebugText(text, 8), 7);
  EXPECT_STREQ(text, "Drop,0 ");
}

TEST_F(AISkirmish, AContinuedTacticGoesOnWithTheSameKindDropCheckAndSubTactics) {
  player->m_dwClock = 100000;
  strategies[0]->m_lLateGame = 50000;
  EXPECT_EQ(Choose(), 4);
  // Half-way through the drop check.
  player->m_dwClock = 130000;
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { tactic->Serialize(s); });
  // The uninterrupted tactic, copied before it goes (its id is the
  // continued one's).
  const DWORD last = tactic->m_DropCheck.m_dwLast;
  CAIThink* production = tactic->GetProduction();
  CAIThink* build = tactic->GetBuildRunner();
  CAIThink* research = tactic->GetResearchRunner();
  // Loaded runners hold no list (a list they do not own is not in their
  // record) and a loaded resource manager no strategy: the loaded tactic
  // hands both the active strategy again.
  tactic->GetBuildRunner()->SetSchedules(nullptr);
  tactic->GetResearchRunner()->SetSchedules(nullptr);
  AIGetResMgr(player)->SetStrategy(nullptr);
  tactic->Delete();
  tactic = nullptr;
  DWORD code = 0;
  auto* loaded = LoadAs<CAITactics_Skirmish>(bytes, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  tactic = loaded;
  EXPECT_EQ(loaded->GetActiveKind(), 4);
  EXPECT_EQ(loaded->GetActive(), strategies[3]);
  for (BYTE kind = 1; kind <= 4; ++kind) EXPECT_EQ(loaded->GetSlot(kind), strategies[kind - 1]);
  EXPECT_EQ(loaded->m_DropCheck.m_dwLast, last);
  EXPECT_EQ(loaded->m_DropCheck.m_dwInterval, 60000u);
  EXPECT_EQ(loaded->GetProduction(), production);
  EXPECT_EQ(loaded->GetBuildRunner(), build);
  EXPECT_EQ(loaded->GetResearchRunner(), research);
  EXPECT_EQ(loaded->GetBuildRunner()->GetSchedules(), &strategies[3]->m_BuildList);
  EXPECT_EQ(loaded->GetResearchRunner()->GetSchedules(), &strategies[3]->m_ResearchList);
  EXPECT_EQ(AIGetResMgr(player)->GetStrategy(), strategies[3]);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), bytes);
  // The next drop check comes when the uninterrupted one's does.
  player->m_dwClock = 159999;
  EXPECT_FALSE(loaded->m_DropCheck.IsDue());
  player->m_dwClock = 160000;
  EXPECT_TRUE(loaded->m_DropCheck.IsDue());
  // Its think goes on with the late-game strategy and nothing new is made.
  const int nodes = player->GetThinkNodes()->count;
  loaded->ChooseStrategy();
  EXPECT_EQ(loaded->GetActiveKind(), 4);
  EXPECT_EQ(player->GetThinkNodes()->count, nodes);
}

TEST_F(AISkirmish, BadKindsDropBytesAndSlotsAreRefused) {
  EXPECT_EQ(Choose(), 1);
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { tactic->Serialize(s); });
  // After the tactic part: kind (1), four slot ids (4 each), drop (1), the
  // drop check (12), three handles (4 each).
  const std::size_t kind = bytes.size() - (1 + 16 + 1 + 12 + 12);
  ASSERT_EQ(bytes[kind], 1);
  const std::size_t drop = kind + 17;
  ASSERT_EQ(bytes[drop], 0);
  tactic->Delete();
  tactic = nullptr;
  DWORD code = 0;
  for (BYTE value : {BYTE{4}}) {
    std::vector<BYTE> edited = bytes;
    edited[kind] = value;
    auto* loaded = LoadAs<CAITactics_Skirmish>(edited, &code);
    EXPECT_EQ(code, 0u) << int(value);
    if (loaded != nullptr) loaded->Delete();
  }
  for (BYTE value : {BYTE{5}, BYTE{255}}) {
    std::vector<BYTE> edited = bytes;
    edited[kind] = value;
    EXPECT_EQ(LoadAs<CAITactics_Skirmish>(edited, &code), nullptr);
    EXPECT_EQ(code, 0x80048811u) << int(value);
  }
  std::vector<BYTE> badDrop = bytes;
  badDrop[drop] = 2;
  EXPECT_EQ(LoadAs<CAITactics_Skirmish>(badDrop, &code), nullptr);
  EXPECT_EQ(code, 0x80048811u);
  // The ground slot names the build runner, which is no strategy.
  std::vector<BYTE> badSlot = bytes;
  std::memcpy(&badSlot[kind + 1], &bytes[bytes.size() - 8], 4);
  EXPECT_EQ(LoadAs<CAITactics_Skirmish>(badSlot, &code), nullptr);
  EXPECT_EQ(code, 0x80048811u);
  // A drop check of another period.
  std::vector<BYTE> badPeriod = bytes;
  badPeriod[drop + 1] ^= 1;
  EXPECT_EQ(LoadAs<CAITactics_Skirmish>(badPeriod, &code), nullptr);
  EXPECT_EQ(code, 0x80048811u);
}

}  // namespace
