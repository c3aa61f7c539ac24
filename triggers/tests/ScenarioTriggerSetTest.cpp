/*
 * Drives sets of scenario triggers from trigger text or hand-built objects through walks, saves
 * and reloads, and judges them by the run log, the names left in the set and its count. Loading
 * text puts prototypes in the library and starts copies in the running set, where a walk steps
 * them; a copy that fires its actions leaves the set, one whose conditions fail stays. Log, game
 * time and random counter are shared through the fixture, so a test sets the time before the walk
 * it is meant for and clears the log between scenarios. The later groups check the size and step
 * limits and the debug pages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/DebugCentre.h"
#include "gameserver/debug/DebugPanels.h"
#include "triggers/TriggerBlockParser.h"
#include "triggers/tests/ScenarioTriggersTestSupport.h"

namespace {

using TriggerSets = ScenarioTriggerTest;


TEST_F(TriggerSets, ATriggerWhoseConditionsNeverHoldStaysAndIsSaved) {
  m_pTriggers->LoadTriggerText(
      (Block("WAITER", " G", std::string(kNeverHolds) + "ACTION_START\nWRITESIMPLETEXT 1\nACTION_END\n") +
       "TRIGGER_END\n")
          .c_str());
  for (int i = 0; i < 3; ++i) Running().Run();
  EXPECT_TRUE(g_TriggerRunLog.empty());
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"WAITER"});
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { Running().Serialize(s); });
  // Emptied first, so that the name found after the read can come from the saved bytes alone.
  Running().DeleteAll();
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { Running().Serialize(s); }), 0u);
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"WAITER"});
}

TEST_F(TriggerSets, DisabledAndRunOnceCopiesRetire) {
  // The random number's draws show whether the conditions were evaluated.
  const std::string conditions =
      "CONDITION_START AND CONDITION\nAND (RNDNUMBER MIN: 1 MAX: 6) > 100\nCONDITION_END AND CONDITION\n";
  m_pTriggers->LoadTriggerText(
      (Block("T", "", conditions + "ACTION_START\nWRITESIMPLETEXT 1\nACTION_END\n") + "TRIGGER_END\n").c_str());
  // The prototype belongs to the library and outlives the clearing of the running set. The copy
  // started by the load is removed so that the counts below concern just the copies started by
  // hand.
  ScenarioTrigger* prototype = Library().GetTriggers().at(0);
  Running().DeleteAll();

  ScenarioTrigger* disabled = Running().StartCopy(prototype, false);
  disabled->m_bDisabled = 1;
  const DWORD draws = m_Rand.m_dwNext;
  // A disabled copy leaves the set before its conditions are looked at: the random counter has not
  // moved.
  Running().Run();
  EXPECT_EQ(Running().GetCount(), 0);
  EXPECT_EQ(m_Rand.m_dwNext, draws);

  ScenarioTrigger* once = Running().StartCopy(prototype, false);
  once->m_bRunOnce = 1;
  // Here the conditions are evaluated, as the counter shows, and fail, since 1 to 6 is not above
  // 100. A copy marked to run once leaves all the same, without firing.
  Running().Run();
  EXPECT_EQ(Running().GetCount(), 0);
  EXPECT_NE(m_Rand.m_dwNext, draws);
  EXPECT_TRUE(g_TriggerRunLog.empty());

  // Without its conditions the copy fires at its first step.
  Running().StartCopy(prototype, true);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  EXPECT_EQ(Running().GetCount(), 0);
  // Starting a copy without conditions must leave those of the prototype in place for later
  // copies.
  EXPECT_EQ(prototype->m_Conditions.GetRoot()->GetChildren().GetCount(), 1);
}

TEST_F(TriggerSets, ADelaySplitsTheRestIntoADelayedTrigger) {
  SetGameTime(1000);
  m_pTriggers->LoadTriggerText(
      (Block("T", " GROUP", "ACTION_START\nWRITESIMPLETEXT 1\nDELAY 5\nWRITESIMPLETEXT 2\nACTION_END\n") +
       "TRIGGER_END\n")
          .c_str());
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  ASSERT_EQ(Names(Running()), std::vector<std::string>{"T Delay: 5 sec"});
  EXPECT_STREQ(Running().GetTriggers()[0]->GetGroup(), "GROUP");
  // The first action ran at 1000 ms, so a delay of 5 seconds ends at 6000. This walk comes 33 ms
  // too early and the next one 33 ms after, when the second action runs.
  SetGameTime(5967);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  SetGameTime(6033);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{1, 2}));
  EXPECT_EQ(Running().GetCount(), 0);
}

TEST_F(TriggerSets, TriggersMadeDuringAWalkStepInIt) {
  const std::string library =
      "DISABLEDTRIGGER_START \"L\"\nACTION_START\nWRITESIMPLETEXT 10\nACTION_END\nDISABLEDTRIGGER_END\n";
  const std::string starter = Block("A", "", "ACTION_START\nSTARTTRIGGER \"L\"\nACTION_END\n") + "TRIGGER_END\n";
  const std::string other = Block("B", "", "ACTION_START\nWRITESIMPLETEXT 2\nACTION_END\n") + "TRIGGER_END\n";

  // The starter is not last: the copy steps in the same walk.
  m_pTriggers->LoadTriggerText((library + starter + other).c_str());
  Running().Run();
  // L is in the library but not started by the load. A fires and puts its copy behind B, so B logs
  // 2 before the copy logs 10.
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{2, 10}));
  EXPECT_EQ(Running().GetCount(), 0);

  // The starter is last: the copy waits for the next walk.
  g_TriggerRunLog.clear();
  m_pTriggers->LoadTriggerText((library + starter).c_str());
  Running().Run();
  EXPECT_TRUE(g_TriggerRunLog.empty());
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"L"});
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{10});
}

TEST_F(TriggerSets, ASavedSetKeepsEveryTriggerAndLoadsActive) {
  m_pTriggers->LoadTriggerText(
      (Block("FIRST", " G1", std::string(kNeverHolds) + "ACTION_START\nWRITESIMPLETEXT 1\n(GAMETIME) += 2\nACTION_END\n") +
       "TRIGGER_END\n" + Block("SECOND", " G2", kNeverHolds) + "TRIGGER_END\n")
          .c_str());
  std::vector<ScenarioTrigger*> triggers = Running().GetTriggers();
  triggers[0]->m_bRunOnce = 1;
  triggers[1]->m_bDisabled = 1;
  // Sleeping is not carried over by the save: the state checked after the load is ACTION for this
  // trigger too, while its disabled mark stays.
  triggers[1]->Sleep(5);
  std::string before;
  for (ScenarioTrigger* trigger : triggers) trigger->Dump(before);
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { Running().Serialize(s); });
  // Read into the set while it is still full. The listings can match only if the load replaces the
  // old triggers and does not append, so the loop below fetches the list again and leaves the
  // earlier pointers alone.
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { Running().Serialize(s); }), 0u);
  std::string after;
  for (ScenarioTrigger* trigger : Running().GetTriggers()) {
    trigger->Dump(after);
    EXPECT_EQ(trigger->GetState(), CThinker::ACTION);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(Running().GetTriggers()[0]->m_bRunOnce, 1);
  EXPECT_EQ(Running().GetTriggers()[1]->m_bDisabled, 1);
  EXPECT_EQ(Running().GetTriggers()[0]->m_Actions.GetCount(), 2);
}

TEST_F(TriggerSets, ACutSectionKeepsTheTriggersReadBeforeTheCut) {
  m_pTriggers->LoadTriggerText(
      (Block("FIRST", "", "") + "TRIGGER_END\n" + Block("SECOND", "", "") + "TRIGGER_END\n").c_str());
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { Running().Serialize(s); });
  // Three bytes less leave the first trigger whole and the section incomplete. Unlike an action
  // chain, a set keeps what it read in full before the error.
  const std::vector<BYTE> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(ReadSection(cut, [&](CXxxMemStream& s) { Running().Serialize(s); }), XXX_E_STREAMREAD);
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"FIRST"});
}

TEST_F(TriggerSets, TheListingOfAnEmptyTrigger) {
  ScenarioTrigger* trigger = new ScenarioTrigger(&Running());
  trigger->SetName("N");
  trigger->SetGroup("G");
  std::string text;
  trigger->Dump(text);
  EXPECT_EQ(text, "TriggerGroup name: G \nTrigger name: N \nTrigger state: enabled \n\nCondition:\nAction:\n");
  trigger->m_bDisabled = 1;
  text.clear();
  trigger->Dump(text);
  EXPECT_NE(text.find("Trigger state: disabled \n\n"), std::string::npos);
}

TEST_F(TriggerSets, CodeBuiltTriggers) {
  ScenarioTrigger* source = new ScenarioTrigger(&Library());
  source->SetName("SRC");
  ScenarioTrigger* end = Running().AddEndGameTrigger(source);
  ScenarioTrigger* hide = Running().AddAntiHideTheFarmTrigger(source);
  EXPECT_STREQ(end->GetName(), "SRC EndGame Trigger");
  EXPECT_STREQ(hide->GetName(), "SRC AntiHideTheFarm Trigger");
  // A delay needs an action of the source to split behind.
  LogAction other;
  EXPECT_EQ(Running().SplitDelayed(source, &other, 5, true), nullptr);
  EXPECT_EQ(Running().SplitDelayed(nullptr, &other, 5, true), nullptr);
  // The two triggers added above; the refused splits have put nothing into the set.
  EXPECT_EQ(Running().GetCount(), 2);
}

}  // namespace

namespace {

using TriggerSetLimits = ScenarioTriggerTest;

TEST_F(TriggerSetLimits, ASetTakesTriggersUpToItsLimit) {
  ScenarioTrigger* prototype = new ScenarioTrigger(&Library());
  LogAction* action = new LogAction;
  prototype->m_Actions.AddTail(action);
  while (Running().GetCount() < ScenarioTriggerSet::kMaxTriggers - 1) new ScenarioTrigger(&Running());
  EXPECT_NE(Running().StartCopy(prototype, false), nullptr);
  EXPECT_EQ(Running().GetCount(), ScenarioTriggerSet::kMaxTriggers);
  EXPECT_EQ(Running().StartCopy(prototype, false), nullptr);
  EXPECT_EQ(Running().AddEndGameTrigger(prototype), nullptr);
  // The action does belong to the prototype, so the null comes from the full set. The limit has to
  // be checked before actions are moved, or the prototype would lose its action to a trigger that
  // is not made.
  EXPECT_EQ(Running().SplitDelayed(prototype, action, 1, true), nullptr);
  EXPECT_EQ(prototype->m_Actions.GetCount(), 1);
  EXPECT_EQ(Running().GetCount(), ScenarioTriggerSet::kMaxTriggers);
}

TEST_F(TriggerSetLimits, AWalkStepsAtMostItsLimit) {
  const int extra = 6;
  for (int i = 0; i < ScenarioTriggerSet::kMaxStepsPerWalk + extra; ++i) {
    ScenarioTrigger* trigger = new ScenarioTrigger(&Running());
    LogAction* action = new LogAction;
    action->m_iValue = i;
    trigger->m_Actions.AddTail(action);
  }
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog.size(), static_cast<size_t>(ScenarioTriggerSet::kMaxStepsPerWalk));
  // Those that fired have left, so the 6 beyond the limit remain and the next walk starts with
  // them. Nothing is lost or run twice: the last value logged is the limit + 5.
  EXPECT_EQ(Running().GetCount(), extra);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog.size(), static_cast<size_t>(ScenarioTriggerSet::kMaxStepsPerWalk + extra));
  EXPECT_EQ(g_TriggerRunLog.back(), ScenarioTriggerSet::kMaxStepsPerWalk + extra - 1);
}

TEST_F(TriggerSetLimits, TriggersThatStartEachOtherWithoutEndStayBounded) {
  const std::string body = "ACTION_START\nSTARTTRIGGERGROUP G\nACTION_END\n";
  // Both belong to group G and start the whole group, so one firing removes one trigger and asks
  // for two. New copies can step in the same walk, so without the limits it might not end.
  m_pTriggers->LoadTriggerText((Block("A", " G", body) + "TRIGGER_END\n" + Block("B", " G", body) + "TRIGGER_END\n").c_str());
  for (int i = 0; i < 3; ++i) Running().Run();
  EXPECT_LE(Running().GetCount(), ScenarioTriggerSet::kMaxTriggers);
  EXPECT_GT(Running().GetCount(), 0);
}

}  // namespace

namespace {

using TriggerInfoPages = ScenarioTriggerTest;

TEST_F(TriggerInfoPages, ATriggerShowsItsListingUnderItsSet) {
  // Made before the set, which needs it to get an info node, and destroyed after it, since the
  // inner block ends the set first.
  auto control = std::make_unique<CDebugControl>();
  {
    ScenarioTriggerSet set("Probe", nullptr);
    ASSERT_NE(set.GetInfoNode(), nullptr);
    EXPECT_STREQ(set.GetInfoNode()->GetName(), "Probe");
    ScenarioTrigger* trigger = new ScenarioTrigger(&set);
    ASSERT_NE(trigger->m_pInfo, nullptr);
    EXPECT_STREQ(trigger->m_pInfo->GetName(), "ERROR-Emtpty!");
    EXPECT_EQ(trigger->m_pInfo->GetParent(), set.GetInfoNode());
    // Named twice to show that the page follows each change; until the first name it carries the
    // placeholder checked above.
    trigger->SetName("SHOWN");
    trigger->SetName("SHOWN AGAIN");
    EXPECT_STREQ(trigger->m_pInfo->GetName(), "SHOWN AGAIN");
    trigger->m_pInfo->Update();
    std::string text;
    trigger->m_pInfo->GetInfo()->Output(text);
    EXPECT_NE(text.find("Trigger name: SHOWN AGAIN"), std::string::npos) << text;
    // A copy's page takes the copied name.
    ScenarioTrigger* copy = set.StartCopy(trigger, false);
    EXPECT_STREQ(copy->m_pInfo->GetName(), "SHOWN AGAIN");
  }
  // The set takes its node, and the trigger pages under it, out of the control when it is
  // destroyed.
  EXPECT_EQ(control->GetRoot()->GetChildren().GetCount(), 0);
}

}  // namespace
