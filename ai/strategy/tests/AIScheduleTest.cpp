// Schedules and the schedule tactic: the order of the chain, one schedule
// acted on per think, the time to the next build, the research schedule's
// answers, type references that no longer resolve, and the saved records
// (a hand-made research schedule, refused table bytes, a tactic with its
// owned chain read back to the same bytes).
#include <gtest/gtest.h>

#include "ai/objects/tests/AITestSupport.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"

namespace {

using AISchedules = AIStrategyTest;

TEST_F(AISchedules, EqualStartTimesKeepTheOrderOfInsertion) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  std::vector<int> log;
  const DWORD starts[] = {3000, 1000, 3000, 2000, 1000};
  for (int i = 0; i < 5; ++i) {
    auto* s = AINew<CAITestSchedule>(player, player, starts[i]);
    s->m_iTag = i;
    s->m_pLog = &log;
    tactic->AddSchedule(s);
  }
  std::vector<int> order;
  for (_VElement* e = tactic->GetSchedules()->head; e != nullptr; e = e->next)
    order.push_back(static_cast<CAITestSchedule*>(e)->m_iTag);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));
  EXPECT_TRUE(tactic->OwnsList());
  tactic->Delete();
}

TEST_F(AISchedules, OneScheduleActsPerThinkAndAnUnfinishedOneBlocksLaterOnes) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  std::vector<int> log;
  CAITestSchedule* s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = AINew<CAITestSchedule>(player, player, 1000u * static_cast<DWORD>(i));
    s[i]->m_iTag = i;
    s[i]->m_pLog = &log;
    tactic->AddSchedule(s[i]);
  }
  player->m_dwClock = 5000;
  // Execute's answer does not matter: the first unfinished one is tried.
  s[0]->m_bResult = false;
  tactic->Think();
  tactic->Think();
  EXPECT_EQ(log, (std::vector<int>{0, 0}));
  EXPECT_EQ(s[1]->m_iAsked, 0);
  // A done earlier one does not block.
  s[0]->m_bDone = true;
  tactic->Think();
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(s[0]->m_iAsked, 3);
  EXPECT_EQ(s[2]->m_iAsked, 0);
  // The walk stops at the first schedule not due yet.
  s[1]->m_bDone = true;
  player->m_dwClock = 1999;
  tactic->Think();
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(s[2]->m_iAsked, 0);
  player->m_dwClock = 2000;
  tactic->Think();
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 2}));
  // Done schedules stay and act again when their condition stops holding.
  s[2]->m_bDone = true;
  tactic->Think();
  s[0]->m_bDone = false;
  tactic->Think();
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 2, 0}));
  EXPECT_EQ(tactic->GetSchedules()->count, 3);
  tactic->Delete();
}

TEST_F(AISchedules, TheTacticThinksEverySecondInThePlayersThinkNodes) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, false);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(player->FindThinkNode("CAITactics_Schedule"), tactic);
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1000u);
  // Without a chain a think does nothing.
  tactic->Think();
  EXPECT_EQ(tactic->GetSchedules(), nullptr);
  tactic->Delete();
  EXPECT_EQ(player->FindThinkNode("CAITactics_Schedule"), nullptr);
}

TEST_F(AISchedules, ACopyOfTheTacticWalksTheSameChainWithoutOwningIt) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  tactic->AddSchedule(AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower)));
  auto* copy = dynamic_cast<CAITactics_Schedule*>(tactic->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSchedules(), tactic->GetSchedules());
  EXPECT_FALSE(copy->OwnsList());
  EXPECT_TRUE(copy->IsActive());
  EXPECT_EQ(copy->m_Timer.m_dwInterval, 1000u);
  EXPECT_NE(copy->GetHandle().id, tactic->GetHandle().id);
  copy->Delete();
  // The chain is still the original's.
  ASSERT_EQ(tactic->GetSchedules()->count, 1);
  tactic->Delete();
}

TEST_F(AISchedules, TimeToNextBuild) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  player->m_dwClock = 10000;
  // Only research schedules: nothing pending.
  tactic->AddSchedule(AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower)));
  EXPECT_EQ(tactic->GetTimeToNextBuild(), 999999u);
  // A build schedule whose count is reached, due 5 s from now.
  auto* build = AINew<CAITestSchedule>(player, player, 15000u, "CAISchedule_Build");
  build->m_pType = T(kAIEcoBarracks);
  build->m_dwWanted = 0;
  tactic->AddSchedule(build);
  EXPECT_EQ(tactic->GetTimeToNextBuild(), 5000u);
  // Due and with its count reached: passed over.
  player->m_dwClock = 15000;
  EXPECT_EQ(tactic->GetTimeToNextBuild(), 999999u);
  // Due and short of its count: 0, and the first such one answers.
  build->m_dwWanted = 1;
  EXPECT_EQ(tactic->GetTimeToNextBuild(), 0u);
  auto* earlier = AINew<CAITestSchedule>(player, player, 12000u, "CAISchedule_Build");
  earlier->m_pType = T(kAIEcoTower);
  earlier->m_dwWanted = 0;
  tactic->AddSchedule(earlier);
  player->m_dwClock = 11000;
  EXPECT_EQ(tactic->GetTimeToNextBuild(), 1000u);
  tactic->Delete();
}

TEST_F(AISchedules, AResearchIsOrderedOnceAndNotWhileItIsUnderWay) {
  Producer(20, 20, 5, {kAIEcoTower});
  auto* research = AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower));
  EXPECT_EQ(research->GetTargetType(), T(kAIEcoTower));
  EXPECT_FALSE(research->IsDone());
  EXPECT_TRUE(research->Execute());
  // The production plan now aims at it: not ordered again.
  EXPECT_EQ(player->CountOwnedGoals(T(kAIEcoTower)), 1);
  EXPECT_TRUE(research->IsDone());
  EXPECT_FALSE(research->Execute());
  EXPECT_EQ(player->CountOwnedGoals(T(kAIEcoTower)), 1);
  research->Delete();
}

// Before anything was planned the player has no produce check: the first
// research's schedule makes it and orders the research.
TEST_F(AISchedules, TheFirstResearchIsOrderedBeforeAnythingWasPlanned) {
  CAIP* made = player->m_pProduceCheck;
  player->m_pProduceCheck = nullptr;
  made->Delete();
  ASSERT_EQ(AIGetProduceCheck(player), nullptr);
  Producer(20, 20, 5, {kAIEcoTower});
  auto* research = AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower));
  EXPECT_FALSE(research->IsDone());
  EXPECT_NE(AIGetProduceCheck(player), nullptr);
  EXPECT_TRUE(research->Execute());
  EXPECT_EQ(player->CountOwnedGoals(T(kAIEcoTower)), 1);
  research->Delete();
}

TEST_F(AISchedules, AResearchThatIsOwnedOrThatNoBuildingCanResearchIsDone) {
  Producer(20, 20, 5, {kAIEcoTower});
  auto* owned = AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower));
  world.SpawnOf(kAIEcoTower, kAITestSlot, 40, 40);
  std::vector<WORD>& counters = g_aPlayerRecords[kAITestSlot].awTypeCounters;
  const std::size_t at = static_cast<std::size_t>(CAITestWorld::IndexOf(kAIEcoTower)) * kTypeCounterCount;
  if (counters.size() <= at) counters.resize(at + kTypeCounterCount);
  counters[at + kTypeCounterAlive] = 1;
  EXPECT_TRUE(owned->IsDone());
  EXPECT_FALSE(owned->Execute());
  EXPECT_EQ(player->CountOwnedGoals(T(kAIEcoTower)), 0);
  // The barracks does not make swordsmen here: no building can.
  auto* nowhere = AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoSwordsman));
  EXPECT_TRUE(nowhere->IsDone());
  EXPECT_FALSE(nowhere->Execute());
  owned->Delete();
  nowhere->Delete();
}

TEST_F(AISchedules, AReferenceThatNoLongerMatchesResolvesToNone) {
  auto* research = AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower));
  EXPECT_EQ(research->m_Research.ucTable, 255);
  EXPECT_EQ(research->m_Research.dwUniqueId, 46u);
  research->m_Research.dwUniqueId = 47;
  EXPECT_EQ(research->GetTargetType(), nullptr);
  EXPECT_TRUE(research->IsDone());
  research->m_Research.dwUniqueId = 46;
  research->m_Research.dwIndex = 60000;
  EXPECT_EQ(research->GetTargetType(), nullptr);
  EXPECT_TRUE(research->IsDone());
  SAITypeReference none;
  none.Set(nullptr);
  EXPECT_EQ(none.Resolve(), nullptr);
  research->Delete();
}

TEST_F(AISchedules, AResearchScheduleRecordByHand) {
  const DWORD index = CAITestWorld::IndexOf(kAIEcoTower);
  auto hand = [&](BYTE table) {
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId("CAISchedule_Research"));
    Check(out);
    U32(out, 77);  // its id
    Check(out);
    U32(out, 90000);  // start time
    Check(out);
    U32(out, index);
    U32(out, 46);
    out.push_back(table);
    out.insert(out.end(), {0, 0, 0});
    return out;
  };
  // The record of a schedule that had id 77: the player's table reads the
  // id as one it gave.
  player->GetObjectIdTable().nextId = 100;
  DWORD code = 0;
  auto* loaded = LoadAs<CAISchedule_Research>(hand(255), &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_dwStartTime, 90000u);
  EXPECT_EQ(loaded->GetTargetType(), T(kAIEcoTower));
  EXPECT_EQ(loaded->GetHandle().id, 77u);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), hand(255));
  loaded->Delete();
  // Table bytes: 0 to 14 and 255 are read, anything else refused.
  for (BYTE table : {BYTE{0}, BYTE{14}, BYTE{15}, BYTE{100}, BYTE{254}}) {
    auto* object = LoadAs<CAISchedule_Research>(hand(table), &code);
    EXPECT_EQ(code, table <= 14 ? 0u : XXX_E_BADFORMAT) << static_cast<int>(table);
    if (object != nullptr) object->Delete();
  }
  // Cut short.
  std::vector<BYTE> cut = hand(255);
  cut.resize(cut.size() - 5);
  EXPECT_EQ(LoadAs<CAISchedule_Research>(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

TEST_F(AISchedules, ACloneIsACopyWithAHandleOfItsOwn) {
  auto* research = AINew<CAISchedule_Research>(player, player, 4000u, T(kAIEcoTower));
  auto* copy = dynamic_cast<CAISchedule_Research*>(research->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetHandle().id, research->GetHandle().id);
  EXPECT_EQ(copy->m_dwStartTime, 4000u);
  EXPECT_EQ(copy->GetTargetType(), T(kAIEcoTower));
  EXPECT_EQ(copy->GetAIPlayer(), player);
  research->Delete();
  EXPECT_EQ(copy->GetTargetType(), T(kAIEcoTower));
  copy->Delete();
}

TEST_F(AISchedules, ATacticWithItsOwnedChainReadsBackToTheSameBytes) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  tactic->AddSchedule(AINew<CAISchedule_Research>(player, player, 2000u, T(kAIEcoTower)));
  tactic->AddSchedule(AINew<CAISchedule_Research>(player, player, 1000u, T(kAIEcoSwordsman)));
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { tactic->Serialize(s); });
  tactic->Delete();
  DWORD code = 0;
  auto* loaded = LoadAs<CAITactics_Schedule>(bytes, &code);
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded->GetSchedules(), nullptr);
  ASSERT_EQ(loaded->GetSchedules()->count, 2);
  EXPECT_EQ(static_cast<CAISchedule*>(loaded->GetSchedules()->head)->m_dwStartTime, 1000u);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), bytes);
  loaded->Delete();
  // A chain that the tactic does not own is not part of its record.
  CAIChain* outside = AINew<CAIChain>(player);
  auto* walker = AINew<CAITactics_Schedule>(player, player, false);
  walker->SetSchedules(outside);
  outside->AddTail(AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower)));
  const std::vector<BYTE> walkerBytes = Write([&](CXxxMemStream& s) { walker->Serialize(s); });
  walker->Delete();
  EXPECT_EQ(outside->count, 1);
  auto* reread = LoadAs<CAITactics_Schedule>(walkerBytes, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_EQ(reread->GetSchedules(), nullptr);
  EXPECT_FALSE(reread->OwnsList());
  reread->Delete();
  outside->Delete();
}

TEST_F(AISchedules, AChainElementThatIsNoScheduleIsRefused) {
  auto* tactic = AINew<CAITactics_Schedule>(player, player, true);
  tactic->AddSchedule(AINew<CAISchedule_Research>(player, player, 0u, T(kAIEcoTower)));
  std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { tactic->Serialize(s); });
  tactic->Delete();
  // The schedule's class id becomes that of a plain AI class.
  const DWORD research = ClassId("CAISchedule_Research");
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    DWORD word = 0;
    std::memcpy(&word, &bytes[i], 4);
    if (word == research && i > 8) {
      const DWORD other = ClassId("CAIClass");
      std::memcpy(&bytes[i], &other, 4);
      break;
    }
  }
  const DWORD blocks = AIBlocksInUse(*player);
  DWORD code = 0;
  EXPECT_EQ(LoadAs<CAITactics_Schedule>(bytes, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  EXPECT_EQ(AIBlocksInUse(*player), blocks);
}

}  // namespace
