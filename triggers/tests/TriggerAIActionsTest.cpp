// The computer players' trigger actions: set-up, pending lists, tasks and
// their variables, reports, and the saved part of the pending lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignCommands.h"
#include "ai/campaign/AICampaignGeneral.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/campaign/AICampaignModules.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/AISchedule.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerAIActions.h"
#include "triggers/TriggerAIPending.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

namespace {

// Slots count from 0 and the trigger text uses the same number, while notices show the slot plus
// one. A task reference carries slot plus one in its top byte, so the references of this slot
// start with 2.
constexpr int kAISlot = 1;
// The fixture never gives this slot a computer player, so lines written for "Player 3" take the
// path for a missing one, and notices call it player 4.
constexpr int kHumanSlot = 3;

// Trigger lines name an entity type by its unique id, not by its table index. Lines are therefore
// built with this, while the checks compare against the TT_ index or the player's own type record.
std::string Id(WORD type) { return std::to_string(TestTypeUniqueId(type)); }

// Runs one trigger line ("KEYWORD parameters"), upper-cased as the
// trigger text reaches the elements.
void RunLine(const std::string& line) {
  // The parameter text starts at the first blank and keeps that blank. A line without a blank is
  // all keyword and gets empty parameters.
  const std::size_t blank = line.find(' ');
  const std::string keyword = line.substr(0, blank);
  std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword.c_str()));
  // A fatal assertion in a helper ends only the helper. An unknown keyword is recorded as a
  // failure, but the calling test runs on with its next line.
  ASSERT_NE(element, nullptr) << keyword;
  std::string upper = blank == std::string::npos ? std::string() : line.substr(blank);
  // Job names are upper-cased too: "ArmyJob" arrives as "ARMYJOB" and must still find the variable
  // named "ArmyJob", so these tests also lean on a name search that ignores case. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The cursor is given the characters of the local string, which must stay alive and unchanged
  // while the parameters are read.
  ParamCursor cursor(upper.c_str());
  element->ParseParams(cursor);
  // The cast is unchecked, so RunLine may only be used with keywords that create an ActionLine.
  static_cast<ActionLine*>(element.get())->Execute();
}

// Player 1 (shown as 2) has a computer player, player 3 none. The
// variables "BASEJOB", "ARMYJOB" and "OTHERJOB" are slots 4, 5 and 6.
class TriggerAIActionsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because Variables() goes through g_pScenarioTriggers and
    // the player records are filled in below.
    TriggerWorldTest::SetUp();
    g_aPlayerRecords[kAISlot].pAIHolder = new CAIPlayerHolder(kAISlot, nullptr);
    Variables().SetName(4, "BaseJob");
    Variables().SetName(5, "ArmyJob");
    Variables().SetName(6, "OtherJob");
  }
  void TearDown() override {
    // The computer players are removed while the test world still stands, before the base class
    // takes it down.
    DeleteAIPlayers();
    TriggerWorldTest::TearDown();
  }
  static TriggerVariableTable& Variables() { return *g_pScenarioTriggers->GetVariables(); }
  static CAIPlayerHolder& Holder() { return *g_aPlayerRecords[kAISlot].pAIHolder; }
  // This is a reference to the live lists, not a copy. A test that wants to compare before and
  // after must copy them into a variable of its own.
  static TriggerPendingAILists& Pending() { return g_pScenarioTriggers->m_PendingAI; }
  // The point "GATE" stands for.
  MapPos GatePoint() { return At(21, 21, 10).mpPos; }
  // The tactic the word of the variable slot names.
  static CAIThink* TacticOfSlot(int slot) { return Holder().TacticOf(Variables().adwAiSlots[slot]); }
  // The composition of a campaign army tactic (null for another object).
  static CAIArmyComposition* CompositionOf(CAIP* tactic) {
    // The attack army is asked for separately from the other armies. A null tactic passes both
    // casts as null, so callers may hand in the result of a failed lookup and get null back.
    if (auto* army = dynamic_cast<CAITactics_Campaign_Army*>(tactic)) return army->GetComposition();
    if (auto* attack = dynamic_cast<CAITactics_Campaign_AttackArmy*>(tactic)) return attack->GetComposition();
    return nullptr;
  }
  // The campaign general's production module (null without one).
  static CAITactics_Campaign_Produce1* ProductionOf() {
    // The cast gives null both when there is no general and when the general is of another class.
    // Only the general may be missing: the holder and its player are used unchecked.
    auto* general = dynamic_cast<CAITactics_General_Campaign1*>(Holder().GetPlayer()->GetCampaignGeneral());
    return general != nullptr ? general->GetProduction() : nullptr;
  }
};

// The entries and the two settings live in the same pending record but have different lifetimes: a
// task empties the entries, while the settings stay until the next SETAIARMYCOMPOSITION.
TEST_F(TriggerAIActionsTest, CompositionsAppendAndTheSettingsStayUntilSetAgain) {
  // The same line is run twice on purpose. Equal entries are not merged, so the list must hold two
  // entries of 4 soldiers rather than one.
  RunLine("ADDAIARMYCOMPOSITION Type: " + Id(TT_SOLDIER) + " Num: 4 Ratio: 0.5");
  RunLine("ADDAIARMYCOMPOSITION Type: " + Id(TT_SOLDIER) + " Num: 4 Ratio: 0.5");
  RunLine("SETAIARMYCOMPOSITION MaxResourceValue 1500.5 Priority 2");
  ASSERT_EQ(Pending().army.entries.size(), 2u);
  for (const SAIArmyCompositionEntry& entry : Pending().army.entries) {
    EXPECT_EQ(entry.iTypeIndex, TT_SOLDIER);
    EXPECT_EQ(entry.iNumber, 4);
    EXPECT_FLOAT_EQ(entry.fRatio, 0.5f);
  }
  RunLine("MAINTAINDEFENDARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: ArmyJob");
  CAIArmyComposition* handed = CompositionOf(TacticOfSlot(5));
  ASSERT_NE(handed, nullptr);
  EXPECT_FLOAT_EQ(handed->m_fResourceTarget, 1500.5f);
  // The record says priority 2 and a defending army adds 0.02, so the tactic's composition holds
  // 2.02.
  EXPECT_FLOAT_EQ(handed->m_fPriority, 2.02f);
  // The chain is taken; the settings stay for the next task.
  EXPECT_TRUE(Pending().army.entries.empty());
  EXPECT_FLOAT_EQ(Pending().army.fMaxResourceValue, 1500.5f);
  // No entries are added before the second task, so it shows what is left over for it: an empty
  // chain with the old settings.
  RunLine("MAINTAINDEFENDARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: ArmyJob");
  CAIArmyComposition* second = CompositionOf(TacticOfSlot(5));
  ASSERT_NE(second, nullptr);
  // Both tactics are alive at this point, so different addresses mean that the second task got a
  // composition of its own.
  EXPECT_NE(second, handed);
  // The value is 2.02 again and not 2.04: the 0.02 goes onto the tactic's composition and is not
  // written back to the pending settings.
  EXPECT_FLOAT_EQ(second->m_fPriority, 2.02f);
  RunLine("SETAIARMYCOMPOSITION MaxResourceValue 7 Priority 1");
  EXPECT_FLOAT_EQ(Pending().army.fMaxResourceValue, 7.0f);
}

TEST_F(TriggerAIActionsTest, CampaignGeneralByVariant) {
  // A null general means that the variant must make none, which the table expects for "3" and "0".
  struct Case {
    const char* variant;
    const char* general;
  } cases[] = {{"1", "CAITactics_HC1_General"}, {"2", "CAITactics_DaravezazCampaign1"}, {"3", nullptr}, {"0", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // A general that has been made stays with its player, so each variant needs a fresh computer
    // player. The old one is removed before the record's pointer is overwritten.
    DeleteAIPlayers();
    g_aPlayerRecords[kAISlot].pAIHolder = new CAIPlayerHolder(kAISlot, nullptr);
    // The produce style 258 is 0x102, so its low byte is 2. This shows that the number is cut to a
    // byte before it chooses the queues.
    RunLine(std::string("ASSIGNCAMPAIGNAI1 to Player 1 ") + c.variant +
        " ProduceStyle: 258 secFirstRes: 10 secResWait: 20 secAttackIntervall: 30 dwArmyStrength: 40 "
        "secResBaseL2: 50 secResBaseL3: 60");
    EXPECT_EQ(Holder().HasCampaignGeneral(), c.general != nullptr);
    if (c.general == nullptr) continue;
    // The node is looked up by class name, so this checks which class was made and not only that
    // some general exists.
    auto* general = dynamic_cast<CAITactics_CampaignGeneralBase*>(Holder().GetPlayer()->FindThinkNode(c.general));
    ASSERT_NE(general, nullptr);
    // The produce style as a byte (2: a queue for each style of the
    // Horde; the Daravezaz general has one only for style 3) and the
    // attack interval in milliseconds.
    EXPECT_EQ(general->GetFirstQueue() != nullptr, c.general[11] == 'H');
    auto* military = dynamic_cast<CAITactics_Campaign_Military1*>(general->GetMilitary());
    ASSERT_NE(military, nullptr);
    // The line gives 30 seconds, which are handed on as 30 * 1000 = 30000.
    EXPECT_EQ(military->m_dwInterval, 30000u);
  }
}

// ASSIGNCAMPAIGNAI1 differs here from the other player actions: for a slot without a computer
// player it gives no notice, and it makes no holder for that slot either.
TEST_F(TriggerAIActionsTest, AssigningWithoutAComputerPlayerIsSilent) {
  RecordingPresentation shown;
  RunLine("ASSIGNCAMPAIGNAI1 to Player 3 1 ProduceStyle: 1 secFirstRes: 1 secResWait: 1 secAttackIntervall: 1 "
      "dwArmyStrength: 1 secResBaseL2: 1 secResBaseL3: 1");
  EXPECT_TRUE(shown.m_Calls.empty());
  EXPECT_EQ(g_aPlayerRecords[kHumanSlot].pAIHolder, nullptr);
}

// The same line is run before and after a general exists. The first run must not make a general as
// a side effect, the second must fill in the military module.
TEST_F(TriggerAIActionsTest, AttackParametersGoToTheGeneralInMilliseconds) {
  const std::string line =
      "SETAIATTACKPARAMETERS Player 1 FirstAttackTime: 2 min 30 sec AttackInterval 1 min 5 sec "
      "ArmyResourceStrength 300.5 ArmyResourceStrengthModify 1.25";
  // No general yet: nothing is handed on.
  RunLine(line);
  EXPECT_FALSE(Holder().HasCampaignGeneral());
  RunLine("ASSIGNCAMPAIGNAI2 to Player 1 Nation: 3");
  RunLine(line);
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(Holder().GetPlayer()->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  CAITactics_Campaign_Military1* military = general->GetMilitary();
  ASSERT_NE(military, nullptr);
  // 2 min 30 sec are 150 seconds, so 150000 milliseconds. The interval of 1 min 5 sec gives 65000
  // in the same way, while strength and modifier pass unchanged.
  EXPECT_EQ(military->m_dwNextAttack, 150000u);
  EXPECT_EQ(military->m_dwInterval, 65000u);
  EXPECT_FLOAT_EQ(military->m_fRequiredPower, 300.5f);
  EXPECT_FLOAT_EQ(military->m_fIncrement, 1.25f);
}

TEST_F(TriggerAIActionsTest, ResearchTimesOnlyForResearchTypes) {
  // The archer's record in this player's own table is given kind 8, which makes it count as
  // research. The soldier keeps its kind and serves as the refused case.
  GetPlayerEntityType(TT_ARCHER, kAISlot)->cType = 8;
  RunLine("SETAIMINRESEARCHTIME Player 1 Type " + Id(TT_SOLDIER) + " Time: 1 min 0 sec");
  // A refused type must not leave an empty schedule tactic behind, so the lookup finds nothing at
  // all here.
  EXPECT_EQ(Holder().GetPlayer()->FindThinkNode("CAITactics_Schedule"), nullptr);
  RunLine("SETAIMINRESEARCHTIME Player 1 Type " + Id(TT_ARCHER) + " Time: 2 min 30 sec");
  auto* schedules = dynamic_cast<CAITactics_Schedule*>(Holder().GetPlayer()->FindThinkNode("CAITactics_Schedule"));
  ASSERT_NE(schedules, nullptr);
  // The list itself is tested before its count is read, since a fatal check has to stop the test
  // before a null pointer is used.
  ASSERT_NE(schedules->GetSchedules(), nullptr);
  ASSERT_EQ(schedules->GetSchedules()->count, 1);
  auto* research = dynamic_cast<CAISchedule_Research*>(schedules->GetSchedules()->GetAt(0));
  ASSERT_NE(research, nullptr);
  // The schedule holds the player's own record of the type, the same pointer that
  // GetPlayerEntityType gives, not a shared or copied one.
  EXPECT_EQ(research->GetTargetType(), GetPlayerEntityType(TT_ARCHER, kAISlot));
  EXPECT_EQ(research->GetStartTime(), 150000u);
}

// The ratio is stored in the production queue of the campaign general. Without a general there is
// nowhere to put it, so the action tells the user and changes nothing.
TEST_F(TriggerAIActionsTest, MilitaryRatioNeedsACampaignGeneral) {
  RecordingPresentation shown;
  const std::string line = "SETAIMILITARYUNITRATIO Player 1 Type " + Id(TT_SOLDIER) + " Ratio: 0.75";
  RunLine(line);
  // The size is a fatal check because the next statement reads element 0.
  ASSERT_EQ(shown.m_Calls.size(), 1u);
  EXPECT_EQ(shown.m_Calls[0], "notice 6 8000 2000 Set campaign tactics to 2 AI player before setting "
                              "AIMilitaryUnitRatio!");
  EXPECT_FALSE(Holder().HasCampaignGeneral());
  RunLine("ASSIGNCAMPAIGNAI2 to Player 1 Nation: 0");
  RunLine(line);
  CAITactics_Campaign_Produce1* production = ProductionOf();
  ASSERT_NE(production, nullptr);
  ASSERT_NE(production->GetQueue(), nullptr);
  // Queue items are found by the player's own type record, so the action must have turned the
  // unique id of the line into that record.
  const CAIProduceQueue::CNode* item = production->GetQueue()->FindItem(GetPlayerEntityType(TT_SOLDIER, kAISlot));
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(item->m_fWeight, 0.75f);
  // The count still stands at 1 from the first run, so the accepted line gave no notice.
  EXPECT_EQ(shown.m_Calls.size(), 1u);
}

// Every action that names a player, written for player code P.
std::vector<std::string> PlayerLines(const std::string& p) {
  // ASSIGNCAMPAIGNAI1 is not in this list, because it gives no notice for a slot without a
  // computer player; the test of the every-player codes runs it on its own. Each line is complete,
  // so a refusal can come only from the player code. A new action with a player belongs here to be
  // covered by both tests.
  const std::string soldier = Id(TT_SOLDIER);
  return {
      "ASSIGNCAMPAIGNAI2 to Player " + p + " Nation: 1",
      "SETAIMILITARYUNITRATIO Player " + p + " Type " + soldier + " Ratio: 1",
      "SETAIMINRESEARCHTIME Player " + p + " Type " + soldier + " Time: 1 min 1 sec",
      "SETAIATTACKPARAMETERS Player " + p +
          " FirstAttackTime: 1 min 0 sec AttackInterval 1 min 0 sec ArmyResourceStrength 1 "
          "ArmyResourceStrengthModify 1",
      "MAINTAINBASE Player " + p +
          " 'GATE' NumTower: 1 NumMaxGoldWorker: 1 NumMaxWoodWorker: 1 NumMaxGemWorker: 1 ID: BaseJob",
      "MAINTAINDEFENDARMY Player " + p + " 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: ArmyJob",
      "MAINTAINPATROLARMY Player " + p + " 'GATE' Patrol [AILocationList] [AIArmyCompositionList] bTransport: 0 "
          "ID: ArmyJob",
      "MAINTAINATTACKARMY Player " + p +
          " 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] Attack: [AIAttackLocationList] "
          "AttackTimeInterval: 60 sec fResourceAdd: 1 bTransport: 0 bTransport2: 0 bDimensionGate: 0 ID: ArmyJob",
      "MAINTAINPROTECTARMY Player " + p + " 'GATE' [AIArmyCompositionList] Protect: 'FIELD' Radius: 4 ID: ArmyJob",
      "AIBUILDENTITY Player " + p + " Type: " + soldier + " at 'GATE'",
      "MAINTAINHEADROOMBASE Player " + p + " at 'GATE' amount: 3 ID: BaseJob",
      "DESTRUCTAITRIGGER Player " + p + " VariableName: BaseJob",
      "AISETPROTECTGROUP ID: ArmyJob Player " + p + " 'GATE'",
      "AISETPROTECTORGROUP ID: ArmyJob Player " + p + " 'GATE'",
  };
}

void FillPending() {
  // One entry goes into each of the five lists. Attack locations share list 0 with the plain
  // ADDAIPATROLLOCATION, and the actions ending in 2 and 3 fill lists 1 and 2.
  RunLine("ADDAIARMYCOMPOSITION Type: " + Id(TT_SOLDIER) + " Num: 1 Ratio: 1");
  RunLine("ADDAIDEFENDLOCATION 'GATE' WaitTime: 5 ms");
  RunLine("ADDAIATTACKLOCATION 'GATE' WaitTime: 5 ms");
  RunLine("ADDAIPATROLLOCATION2 'GATE' WaitTime: 5 ms Hold: 1");
  RunLine("ADDAIPATROLLOCATION3 'GATE' WaitTime: 5 ms Hold: 0");
}

bool PendingIsFull(const TriggerPendingAILists& lists) {
  // Exactly one entry per list is asked for, so both a list that was taken and a list that was
  // added to count as changed. After two calls of FillPending without a task between them this is
  // false.
  return lists.army.entries.size() == 1 && lists.defend.size() == 1 && lists.locations[0].size() == 1 &&
         lists.locations[1].size() == 1 && lists.locations[2].size() == 1;
}

TEST_F(TriggerAIActionsTest, ASlotWithoutAComputerPlayerIsReportedAndKeepsTheLists) {
  RecordingPresentation shown;
  FillPending();
  for (const std::string& line : PlayerLines("3")) {
    // The recorded calls are cleared for each line, so every single action must give its own
    // notice and give it once.
    shown.m_Calls.clear();
    RunLine(line);
    ASSERT_EQ(shown.m_Calls.size(), 1u) << line;
    EXPECT_EQ(shown.m_Calls[0], "notice 6 8000 2000 AI trigger: 4 player not an AI player!") << line;
    // The player is checked before the pending lists are touched. If a refused action took them,
    // the next valid task would find them empty.
    EXPECT_TRUE(PendingIsFull(Pending())) << line;
  }
  // The job words are left at zero as well: a refused action does not write to its variable.
  EXPECT_EQ(Variables().adwAiSlots[4], 0u);
  EXPECT_EQ(Variables().adwAiSlots[5], 0u);
}

TEST_F(TriggerAIActionsTest, EveryPlayerCodesDoNothing) {
  RecordingPresentation shown;
  // The lists are filled so that an action which wrongly ran for some player would show up by
  // emptying them.
  FillPending();
  // The general is made first, so that the attack parameters and the unit ratio would have a
  // target if one of the codes were applied to this player.
  RunLine("ASSIGNCAMPAIGNAI2 to Player 1 Nation: 1");
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(Holder().GetPlayer()->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  ASSERT_NE(general->GetMilitary(), nullptr);
  // The default interval is kept for comparison instead of a fixed number. The lines below ask for
  // 1 min 0 sec, which would be handed on as 60000.
  const DWORD interval = general->GetMilitary()->m_dwInterval;
  // 254 and 251 are -2 and -5 written as bytes, so both spellings of the two codes are tried.
  for (const char* code : {"-2", "-5", "254", "251"}) {
    for (const std::string& line : PlayerLines(code)) RunLine(line);
    RunLine(std::string("ASSIGNCAMPAIGNAI1 to Player ") + code +
        " 1 ProduceStyle: 1 secFirstRes: 1 secResWait: 1 secAttackIntervall: 1 dwArmyStrength: 1 "
        "secResBaseL2: 1 secResBaseL3: 1");
  }
  // These codes are silent, unlike a slot without a computer player, which is reported.
  EXPECT_TRUE(shown.m_Calls.empty());
  EXPECT_TRUE(PendingIsFull(Pending()));
  // Only the general stands (with its production and military modules);
  // no variable holds a reference and the attack times stayed unset.
  CAIPlayer* player = Holder().GetPlayer();
  EXPECT_NE(player->GetCampaignGeneral(), nullptr);
  for (const char* tactic : {"CAITactics_Campaign_ArmyDefend", "CAITactics_Campaign_ArmyPatrol",
                             "CAITactics_Campaign_AttackArmy", "CAITactics_Campaign_ArmyProtectGroup",
                             "CAITactics_Campaign_MaintainBase", "CAITactics_Campaign_MaintainHeadRoomBase",
                             "CAITactics_PassiveRebuild", "CAITactics_Schedule"})
    EXPECT_EQ(player->FindThinkNode(tactic), nullptr) << tactic;
  for (DWORD word : Variables().adwAiSlots) EXPECT_EQ(word, 0u);
  // The same pointer must come back: the ASSIGNCAMPAIGNAI lines in the loop neither replaced nor
  // remade the general.
  EXPECT_EQ(player->GetCampaignGeneral(), general);
  EXPECT_EQ(general->GetMilitary()->m_dwInterval, interval);
}

TEST_F(TriggerAIActionsTest, AttackArmyTakesEveryLocationListAndTheDefendList) {
  // The waits 0, 1 and 2 differ so that the order can be read back: the third entry must carry 2.
  for (int i = 0; i < 3; ++i) RunLine("ADDAIATTACKLOCATION 'GATE' WaitTime: " + std::to_string(i) + " ms");
  // These entries join the attack locations in list 0, behind the three targets, at indexes 3 and
  // 4. Their hold flag of 1 marks them.
  for (int i = 0; i < 2; ++i) RunLine("ADDAIPATROLLOCATION 'FIELD' WaitTime: 100 ms Hold: 1");
  RunLine("ADDAIPATROLLOCATION2 'GATE' WaitTime: 1 ms Hold: 0");
  RunLine("ADDAIPATROLLOCATION3 'GATE' WaitTime: 1 ms Hold: 0");
  RunLine("ADDAIDEFENDLOCATION 'FIELD' WaitTime: 1 ms");
  RunLine("ADDAIARMYCOMPOSITION Type: " + Id(TT_SOLDIER) + " Num: 2 Ratio: 1");
  RunLine("SETAIARMYCOMPOSITION MaxResourceValue 10 Priority 3");
  RunLine("MAINTAINATTACKARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] Attack: "
      "[AIAttackLocationList] AttackTimeInterval: 90 sec fResourceAdd: 2.5 bTransport: 1 bTransport2: 0 "
      "bDimensionGate: 7 ID: ArmyJob");
  auto* attack = dynamic_cast<CAITactics_Campaign_AttackArmy*>(TacticOfSlot(5));
  ASSERT_NE(attack, nullptr);
  // The attack list (three targets and the two patrol places behind them)
  // and lists 2 and 3, the waits as the trigger wrote them.
  ASSERT_EQ(attack->List(0).count, 5);
  auto* third = dynamic_cast<CAITactics_Campaign_ArmyPatrol::CLocation*>(attack->List(0).GetAt(2));
  auto* fifth = dynamic_cast<CAITactics_Campaign_ArmyPatrol::CLocation*>(attack->List(0).GetAt(4));
  ASSERT_NE(third, nullptr);
  ASSERT_NE(fifth, nullptr);
  // The wait is stored as the plain number of the line, 2 becoming 2.0, with no conversion between
  // units.
  EXPECT_FLOAT_EQ(third->m_fWaitTime, 2.0f);
  EXPECT_EQ(fifth->m_bWaitForReinforcement, 1);
  EXPECT_EQ(attack->List(1).count, 1);
  EXPECT_EQ(attack->List(2).count, 1);
  // The defend list goes into the tactic's areas, apart from the three location lists.
  EXPECT_EQ(attack->m_Areas.count, 1);
  ASSERT_NE(attack->GetComposition(), nullptr);
  EXPECT_FLOAT_EQ(attack->GetComposition()->m_fResourceTarget, 10.0f);
  EXPECT_FLOAT_EQ(attack->m_fResourceIncrement, 2.5f);
  // The transported (dropped) attack and the dimension gate.
  EXPECT_EQ(attack->m_bDropAttack, 1);
  EXPECT_EQ(attack->m_bTransported, 0);
  // The line says 7 and the tactic holds 1, so a nonzero flag is reduced to 1 before it is stored.
  EXPECT_EQ(attack->m_bDimensionGate, 1);
  // A copy is enough, as nothing runs after it. Every list must be empty now, while the settings
  // 10 and 3 stay for the next task.
  TriggerPendingAILists left = Pending();
  EXPECT_TRUE(left.army.entries.empty() && left.defend.empty());
  for (const auto& list : left.locations) EXPECT_TRUE(list.empty());
  EXPECT_FLOAT_EQ(left.army.fMaxResourceValue, 10.0f);
  EXPECT_FLOAT_EQ(left.army.fPriority, 3.0f);
}

TEST_F(TriggerAIActionsTest, DefendLeavesTheRoutesForTheNextPatrol) {
  // One entry stands in each list. The first defence takes the composition and the defend place,
  // and leaves the three route lists to the patrol.
  FillPending();
  const std::string defend =
      "MAINTAINDEFENDARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: ArmyJob";
  RunLine(defend);
  RunLine(defend);
  // bTransport: 5 is nonzero and must arrive as 1.
  RunLine("MAINTAINPATROLARMY Player 1 'FIELD' Patrol [AILocationList] [AIArmyCompositionList] bTransport: 5 "
      "ID: OtherJob");
  CAIPlayer* player = Holder().GetPlayer();
  std::vector<CAITactics_Campaign_ArmyDefend*> defends;
  // The player's nodes are walked because a lookup by class name gives one node, and here two
  // tactics of the same class are alive. The walk meets them in the order in which they were made.
  for (_VElement* e = player->GetThinkNodes()->head; e != nullptr; e = e->next)
    if (auto* defend = dynamic_cast<CAITactics_Campaign_ArmyDefend*>(e)) defends.push_back(defend);
  ASSERT_EQ(defends.size(), 2u);
  EXPECT_EQ(defends[0]->m_Areas.count, 1);
  // The second defence finds the lists it takes empty.
  EXPECT_EQ(defends[1]->m_Areas.count, 0);
  // The variable names the newer task only. The earlier defence goes on living although the
  // variable no longer refers to it.
  EXPECT_EQ(TacticOfSlot(5), defends[1]);
  // The patrol takes lists 1 to 3 and is carried: it keeps no
  // composition.
  auto* patrol = dynamic_cast<CAITactics_Campaign_ArmyPatrol*>(TacticOfSlot(6));
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(patrol->List(0).count + patrol->List(1).count + patrol->List(2).count, 3);
  EXPECT_EQ(patrol->m_bTransported, 1);
  EXPECT_EQ(patrol->GetComposition(), nullptr);
  for (const auto& list : Pending().locations) EXPECT_TRUE(list.empty());
}

TEST_F(TriggerAIActionsTest, ALocationEntryHoldsThePointDrawnAtTheAction) {
  // Hold: 3 is stored as 1, so the pending entry already holds a clean flag before a tactic takes
  // it.
  RunLine("ADDAIPATROLLOCATION 'PLAIN' WaitTime: 1500 ms Hold: 3");
  RunLine("ADDAIDEFENDLOCATION 'GATE' WaitTime: 20 ms");
  ASSERT_EQ(Pending().locations[0].size(), 1u);
  const SAILocationEntry& patrol = Pending().locations[0][0];
  // The whole map: a random point of its playable rectangle.
  EXPECT_EQ(patrol.iRadius, 0);
  EXPECT_EQ(patrol.iWaitMs, 1500);
  EXPECT_EQ(patrol.bHold, 1);
  // The playable rectangle runs from 4 up to but not including 60 on both axes, so 4 and 59 are
  // accepted and 60 is not.
  EXPECT_TRUE(patrol.mpPos.sp.x >= 4 && patrol.mpPos.sp.x < 60 && patrol.mpPos.sp.y >= 4 && patrol.mpPos.sp.y < 60)
      << patrol.mpPos.sp.x << "," << patrol.mpPos.sp.y;
  // The random state has moved although no tactic has been made yet: the point is drawn when the
  // location line runs, and the tactic later gets that stored point.
  EXPECT_NE(m_Rand.m_dwNext, 0u);
  const SAILocationEntry& defend = Pending().defend[0];
  // GATE is a fixed point of size 10, so the entry has exactly that place and a radius of 10.
  EXPECT_TRUE(defend.mpPos.Equals(GatePoint()));
  EXPECT_EQ(defend.iRadius, 10);
  EXPECT_EQ(defend.bAnywhere, 0);
  EXPECT_EQ(defend.iWaitMs, 20);
  // A defend location line has no Hold parameter, and the entry's flag stays 0.
  EXPECT_EQ(defend.bHold, 0);
}

TEST_F(TriggerAIActionsTest, BaseWorkerMaximaAndHeadRoomAmount) {
  struct Case {
    const char* gold;
    // The value expected from AITriggerWorkerMaximum: "0" gives -1, "999" gives 0, and another
    // number such as 5 is passed through.
    LONG handed;
  } cases[] = {{"0", -1}, {"999", 0}, {"5", 5}};
  for (const Case& c : cases) {
    RunLine(std::string("MAINTAINBASE Player 1 'GATE' NumTower: 9 NumMaxGoldWorker: ") + c.gold +
        " NumMaxWoodWorker: 2 NumMaxGemWorker: 0 ID: BaseJob");
    // The player has no building at the gate: the base is founded, the
    // passive rebuild made, and no tactic stays (the worker maxima's
    // reading is AITriggerWorkerMaximum's).
    const DWORD reference = Variables().adwAiSlots[4];
    // The top byte is slot plus one, here 2. The rest of the word is the task number, so a written
    // reference is not zero, even for slot 0.
    EXPECT_EQ(reference >> 24, static_cast<DWORD>(kAISlot + 1));
    EXPECT_EQ(Holder().TacticOf(reference), nullptr);
    // The reading is checked on the function itself, since no tactic remains in which the handed
    // number could be seen.
    EXPECT_EQ(AITriggerWorkerMaximum(std::atoi(c.gold)), c.handed);
  }
  ASSERT_NE(AIGetBaseList(Holder().GetPlayer()), nullptr);
  // Each of the three rounds founded a base at the same gate: bases at one place are not merged.
  EXPECT_EQ(AIGetBaseList(Holder().GetPlayer())->GetBaseCount(), 3u);
  EXPECT_NE(Holder().GetPlayer()->FindThinkNode("CAITactics_PassiveRebuild"), nullptr);
  RunLine("MAINTAINHEADROOMBASE Player 1 at 'FIELD' amount: 12 ID: OtherJob");
  CAIThink* headRoom = TacticOfSlot(6);
  ASSERT_NE(headRoom, nullptr);
  EXPECT_STREQ(headRoom->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
}

TEST_F(TriggerAIActionsTest, BuildEntityHandsThePlayersOwnType) {
  RunLine("AIBUILDENTITY Player 1 Type: " + Id(TT_BUILDING) + " at 'GATE'");
  auto* rebuild =
      dynamic_cast<CAITactics_PassiveRebuild*>(Holder().GetPlayer()->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  // Pointers are compared: the site must hold the record from player 1's own table, not merely a
  // type of the same index.
  EXPECT_EQ(rebuild->GetSites()[0].pType, GetPlayerEntityType(TT_BUILDING, kAISlot));
  EXPECT_TRUE(rebuild->GetSites()[0].mpPos.Equals(GatePoint()));
  // An unknown type hands nothing.
  RunLine("AIBUILDENTITY Player 1 Type: 99999 at 'GATE'");
  // The count stays at 1, so an id that matches no type leaves the sites already noted alone.
  EXPECT_EQ(rebuild->GetSites().size(), 1u);
}

TEST_F(TriggerAIActionsTest, ProtectArmyAndItsGroups) {
  RunLine("MAINTAINPROTECTARMY Player 1 'GATE' [AIArmyCompositionList] Protect: 'FIELD' Radius: 6.5 ID: ArmyJob");
  auto* protect = dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(TacticOfSlot(5));
  ASSERT_NE(protect, nullptr);
  EXPECT_FLOAT_EQ(protect->m_fProtectRadius, 6.5f);
  // The protected group's place of size 4 gives the creation radius 2.0;
  // the protectors' place leaves it.
  RunLine("AISETPROTECTGROUP ID: ArmyJob Player 1 'FIELD'");
  // The creation radius is half the size of the place: 4 / 2 = 2.0.
  EXPECT_FLOAT_EQ(protect->m_fCreationRadius, 2.0f);
  RunLine("AISETPROTECTORGROUP ID: ArmyJob Player 1 'GATE'");
  // GATE has size 10, so if the protectors' line also set the radius, 5.0 would stand here instead
  // of 2.0.
  EXPECT_FLOAT_EQ(protect->m_fCreationRadius, 2.0f);
  EXPECT_EQ(TacticOfSlot(5), protect);
}

// The two ways of writing the group line are set against each other: name before player is read in
// full, player before name loses the name.
TEST_F(TriggerAIActionsTest, GroupLinesReadTheirNameBeforeThePlayer) {
  // Slots 0 and 1 both have a computer player here, so the group line is not stopped for lack of
  // one whichever of the two it reads.
  g_aPlayerRecords[0].pAIHolder = new CAIPlayerHolder(0, nullptr);
  RunLine("MAINTAINPROTECTARMY Player 1 'GATE' [AIArmyCompositionList] Protect: 'FIELD' Radius: 6.5 ID: BaseJob");
  auto* protect = dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(TacticOfSlot(4));
  ASSERT_NE(protect, nullptr);
  // The radius is kept because the proof that the line did nothing is that this value does not
  // move.
  const float radius = protect->m_fCreationRadius;
  auto group = std::make_unique<TrigActionAISetProtectGroup>();
  // The text is already upper-cased and starts with a blank, as RunLine would pass it. It is
  // parsed by hand so that the element's fields can be looked at before it runs.
  std::string text = " PLAYER 1 'GATE' ID: BASEJOB";
  ParamCursor cursor(text.c_str());
  group->ParseParams(cursor);
  // The name is looked for first: the line written the other way round
  // holds no name (the player is still found behind its key), so it names
  // the reserved word and finds no task.
  EXPECT_STREQ(group->m_szJob, "");
  EXPECT_EQ(group->m_iPlayer, 1);
  group->Execute();
  // Had the line found the task, the place GATE would have set the radius to 10 / 2 = 5.0.
  EXPECT_FLOAT_EQ(protect->m_fCreationRadius, radius);
  auto right = ParsedUpper<TrigActionAISetProtectGroup>("ID: BaseJob Player 1 'GATE'");
  EXPECT_EQ(right->m_iPlayer, 1);
  EXPECT_STREQ(right->m_szJob, "BASEJOB");
}

TEST_F(TriggerAIActionsTest, DestructEndsTheTaskOfTheVariable) {
  const std::string defend =
      "MAINTAINDEFENDARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: BaseJob";
  RunLine(defend);
  // No variable has this name, so the reference of the new task is written to the reserved word
  // instead of a slot.
  RunLine("MAINTAINHEADROOMBASE Player 1 at 'GATE' amount: 1 ID: NoSuchName");
  const DWORD reserved = Variables().dwReserved;
  ASSERT_NE(reserved, 0u);
  // A job of an unknown name uses the reserved word after the AI slots.
  CAIThink* headRoom = Holder().TacticOf(reserved);
  ASSERT_NE(headRoom, nullptr);
  EXPECT_STREQ(headRoom->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
  // An unknown variable hands the reserved word again; a word naming no
  // tactic finds nothing.
  Variables().dwReserved = 0x7777;
  RunLine("DESTRUCTAITRIGGER Player 1 VariableName: Missing");
  EXPECT_NE(Holder().TacticOf(reserved), nullptr);
  EXPECT_EQ(Variables().dwReserved, 0x7777u);
  // The real reference is put back, and the same line now finds the tactic, ends it and sets the
  // word to 0.
  Variables().dwReserved = reserved;
  RunLine("DESTRUCTAITRIGGER Player 1 VariableName: Missing");
  EXPECT_EQ(Holder().TacticOf(reserved), nullptr);
  EXPECT_EQ(Variables().dwReserved, 0u);
  // The reference is saved first, because a successful destruct clears the slot and the tactic
  // could not be looked up afterwards.
  const DWORD base = Variables().adwAiSlots[4];
  ASSERT_NE(Holder().TacticOf(base), nullptr);
  // The name is written in lower case here, while the variable was set as "BaseJob".
  RunLine("DESTRUCTAITRIGGER Player 1 VariableName: basejob");
  EXPECT_EQ(Variables().adwAiSlots[4], 0u);
  EXPECT_EQ(Holder().TacticOf(base), nullptr);
  EXPECT_EQ(Holder().GetPlayer()->FindThinkNode("CAITactics_Campaign_ArmyDefend"), nullptr);
  // Another player's computer player does not find the task.
  g_aPlayerRecords[2].pAIHolder = new CAIPlayerHolder(2, nullptr);
  RunLine(defend);
  // The task was made by slot 1. The holder of slot 2 does not find that reference, so neither the
  // tactic nor the variable's word changes.
  RunLine("DESTRUCTAITRIGGER Player 2 VariableName: BaseJob");
  EXPECT_NE(Variables().adwAiSlots[4], 0u);
  EXPECT_NE(Holder().TacticOf(Variables().adwAiSlots[4]), nullptr);
}

TEST_F(TriggerAIActionsTest, JobNamesAreCutAt511Characters) {
  // 511 is the longest name that is kept whole, 512 the first that loses a character, and 600 lies
  // well past the limit. All three must give the same 511 letters.
  for (std::size_t length : {511u, 512u, 600u}) {
    auto line = ParsedUpper<TrigActionMaintainBase>("Player 1 'GATE' NumTower: 0 NumMaxGoldWorker: 0 "
                                                    "NumMaxWoodWorker: 0 NumMaxGemWorker: 0 ID: " +
                                                    std::string(length, 'j'));
    EXPECT_EQ(std::string(line->m_szJob), std::string(511, 'J')) << length;
  }
}

// ---- The saved part.

class TriggerAIPendingSaveTest : public TriggerAIActionsTest {
 protected:
  static std::vector<BYTE> Section() {
    // Saving and loading go through the same Serialize call; the stream handed in decides the
    // direction.
    return WriteSection([](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  }
  static DWORD Load(const std::vector<BYTE>& bytes) {
    return ReadSection(bytes, [](CXxxMemStream& s) { g_pScenarioTriggers->Serialize(s); });
  }
  static DWORD ReadPart(const std::vector<BYTE>& bytes, TriggerPendingAILists& lists) {
    // The start value differs from the results the tests expect, so a reader that was never called
    // cannot pass for a success or for one of the tested errors. The reader's own result is
    // returned, not that of the section around it.
    DWORD result = 0xFFFFFFFF;
    ReadSection(bytes, [&](CXxxMemStream& s) { result = ReadTriggerPendingAILists(s, lists); });
    return result;
  }
};

TEST_F(TriggerAIPendingSaveTest, TheListsTravelWithTheSectionAndANewGameStartsEmpty) {
  // This section is taken while the lists are empty and so contains no pending part. It serves for
  // the size comparison and again as the section without the part.
  const std::vector<BYTE> plain = Section();
  FillPending();
  RunLine("ADDAIPATROLLOCATION 'PLAIN' WaitTime: 9 ms Hold: 1");
  RunLine("SETAIARMYCOMPOSITION MaxResourceValue 4 Priority 5");
  // A copy is needed because the live lists are cleared and loaded again below.
  const TriggerPendingAILists before = Pending();
  const DWORD crc = TriggerPendingAIChecksum(before, 0);
  const std::vector<BYTE> section = Section();
  EXPECT_GT(section.size(), plain.size());
  // The lists are emptied before loading, so whatever is found afterwards can only come from the
  // section.
  Pending().Clear();
  ASSERT_EQ(Load(section), 0u);
  EXPECT_EQ(TriggerPendingAIChecksum(Pending(), 0), crc);
  // Entry 0 of this list is the attack location from FillPending and entry 1 the place drawn for
  // PLAIN. Its random point is saved as it was drawn and not drawn anew on loading.
  EXPECT_TRUE(Pending().locations[0][1].mpPos.Equals(before.locations[0][1].mpPos));
  // Writing what was just read must give the same bytes, so no field is lost or changed on the
  // way.
  EXPECT_EQ(Section(), section);
  // A section without the part loads as empty lists.
  ASSERT_EQ(Load(plain), 0u);
  EXPECT_TRUE(Pending().IsEmpty());
}

// The part written by hand from its layout.
ByteWriter HandPart(DWORD compositions, DWORD defends) {
  ByteWriter part;
  // The order is a tag byte, the composition count, the compositions, two floats for the settings,
  // the defend count, the defend entries, and the counts of the three location lists. The byte
  // offsets in the damaged cases are counted from this.
  part.Byte(kTriggerPendingAITag).Long(static_cast<LONG>(compositions));
  // Each composition takes 12 bytes: type index, number and ratio.
  for (DWORD i = 0; i < compositions; ++i) part.Long(7).Long(3).Float(0.25f);
  part.Float(100.0f).Float(2.0f);
  part.Long(static_cast<LONG>(defends));
  for (DWORD i = 0; i < defends; ++i) {
    // The position takes 36 bytes, six longs and three floats. With the radius that follows, 40
    // bytes stand before the any-where byte.
    part.Long(1).Long(5).Long(77).Long(10).Long(11).Long(0).Float(10.5f).Float(11.5f).Float(0.0f);
    // Radius, any-where flag, wait and hold flag. The flags take one byte each, so a whole
    // location entry has 36 + 4 + 1 + 4 + 1 = 46 bytes.
    part.Long(14).Byte(1).Long(250).Byte(0);
  }
  for (int list = 0; list < 3; ++list) part.Long(0);
  return part;
}

TEST_F(TriggerAIPendingSaveTest, AHandMadePartReads) {
  TriggerPendingAILists lists;
  ASSERT_EQ(ReadPart(HandPart(2, 1).Bytes(), lists), XXX_OK);
  ASSERT_EQ(lists.army.entries.size(), 2u);
  // The second entry is checked, not the first, so a reader that steps by a wrong entry size would
  // be caught.
  EXPECT_EQ(lists.army.entries[1].iTypeIndex, 7);
  EXPECT_EQ(lists.army.entries[1].iNumber, 3);
  EXPECT_FLOAT_EQ(lists.army.entries[1].fRatio, 0.25f);
  EXPECT_FLOAT_EQ(lists.army.fMaxResourceValue, 100.0f);
  ASSERT_EQ(lists.defend.size(), 1u);
  const SAILocationEntry& entry = lists.defend[0];
  EXPECT_EQ(entry.mpPos.eidMap.wId, 5);
  EXPECT_EQ(entry.mpPos.eidMap.uqId, 77u);
  EXPECT_EQ(entry.mpPos.sp.x, 10);
  EXPECT_FLOAT_EQ(entry.mpPos.fp.y, 11.5f);
  EXPECT_EQ(entry.iRadius, 14);
  EXPECT_EQ(entry.bAnywhere, 1);
  EXPECT_EQ(entry.iWaitMs, 250);
  // Our writer gives the same bytes.
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { WriteTriggerPendingAILists(s, lists); }), HandPart(2, 1).Bytes());
}

// Each case spoils one thing in a part that is otherwise well formed. A count or length that the
// bytes cannot cover is a read error, a value out of its range a format error.
TEST_F(TriggerAIPendingSaveTest, DamagedPartsAreRefusedAndTheListsStay) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD result;
  };
  std::vector<BYTE> bigCount = HandPart(0, 0).Bytes();
  // Byte 0 is the tag, so byte 1 is the lowest byte of the count. 255 entries would need 255 * 12
  // = 3060 bytes, while the part has 29.
  bigCount[1] = 0xFF;  // 255 compositions in a few bytes
  std::vector<BYTE> badFlag = HandPart(0, 1).Bytes();
  // The offset is 57: tag 1, composition count 4, settings 8, defend count 4, then 40 bytes into
  // the first location entry. A flag may hold 0 or 1, so 2 is refused.
  badFlag[1 + 4 + 8 + 4 + 40] = 2;  // the any-where byte
  std::vector<BYTE> badType = HandPart(1, 0).Bytes();
  // Past the tag and the count, this is the third byte of the first type index. Setting it to 1
  // adds 0x10000 to the 7 that was written.
  badType[1 + 4 + 2] = 1;  // type index 0x10007
  std::vector<BYTE> cut = HandPart(1, 1).Bytes();
  // Only the last list count is broken off, so everything before it reads well. The refusal must
  // still hand over nothing, not the entries read so far.
  cut.resize(cut.size() - 3);
  const std::vector<Case> cases = {
      {"count", bigCount, XXX_E_STREAMREAD},
      {"flag", badFlag, XXX_E_BADFORMAT},
      {"type", badType, XXX_E_BADFORMAT},
      {"cut", cut, XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    TriggerPendingAILists lists;
    EXPECT_EQ(ReadPart(c.bytes, lists), c.result) << c.what;
    EXPECT_TRUE(lists.IsEmpty()) << c.what;
  }
  // Through the section (the part stands before the component's two
  // thinker bytes): the game's lists keep what they held.
  const std::vector<BYTE> withoutPart = Section();
  // The section is put together again as everything but the last two bytes, the damaged part, then
  // those two bytes.
  std::vector<BYTE> bad(withoutPart.begin(), withoutPart.end() - 2);
  bad.insert(bad.end(), bigCount.begin(), bigCount.end());
  bad.insert(bad.end(), withoutPart.end() - 2, withoutPart.end());
  FillPending();
  EXPECT_EQ(Load(bad), XXX_E_STREAMREAD);
  // The failed load keeps the old entries, where a section with no part at all empties the lists.
  EXPECT_TRUE(PendingIsFull(Pending()));
}

// ---- The tactics the commands make in the computer player's memory.

// The live object a task reference names in the player's object table.
CAIP* TacticOfReference(DWORD reference) {
  // This lookup goes straight to the player's object table and not through the holder's TacticOf,
  // so it checks the reference by a second way. It serves kAISlot only.
  CAIPlayer* player = g_aPlayerRecords[kAISlot].pAIHolder->GetPlayer();
  // A word of 0 has a top byte of 0 and ends here with null, like the reference of any other
  // player.
  if (player == nullptr || (reference >> 24) != static_cast<DWORD>(kAISlot + 1)) return nullptr;
  return AIObjectOf(player->GetObjectIdTable().Resolve(nullptr, reference & kAITaskNumberMask));
}

TEST_F(TriggerAIActionsTest, EachArmyCommandMakesItsTacticUnderTheVariablesReference) {
  struct Case {
    std::string line;
    const char* tactic;
    // The priority expected in the composition when the settings say 2: a defending army adds
    // 0.02, a patrolling one 0.01, attack and protect add nothing.
    float weight;
  } cases[] = {
      {"MAINTAINDEFENDARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] ID: ArmyJob",
       "CAITactics_Campaign_ArmyDefend", 2.02f},
      {"MAINTAINPATROLARMY Player 1 'FIELD' Patrol [AILocationList] [AIArmyCompositionList] bTransport: 0 "
       "ID: ArmyJob",
       "CAITactics_Campaign_ArmyPatrol", 2.01f},
      {"MAINTAINATTACKARMY Player 1 'GATE' [AIArmyCompositionList] Defend: [AIDefendLocationList] Attack: "
       "[AIAttackLocationList] AttackTimeInterval: 90 sec fResourceAdd: 2.5 bTransport: 0 bTransport2: 0 "
       "bDimensionGate: 0 ID: ArmyJob",
       "CAITactics_Campaign_AttackArmy", 2.0f},
      {"MAINTAINPROTECTARMY Player 1 'GATE' [AIArmyCompositionList] Protect: 'FIELD' Radius: 6.5 ID: ArmyJob",
       "CAITactics_Campaign_ArmyProtectGroup", 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tactic);
    // The lists are filled in every round, because the command before has taken the compositions.
    FillPending();
    RunLine("SETAIARMYCOMPOSITION MaxResourceValue 300 Priority 2");
    RunLine(c.line);
    // The word is kept because the destruct clears the slot, and it is needed afterwards to show
    // that the reference no longer resolves.
    const DWORD reference = Variables().adwAiSlots[5];
    CAIP* tactic = TacticOfReference(reference);
    ASSERT_NE(tactic, nullptr);
    EXPECT_STREQ(tactic->GetClassName(), c.tactic);
    // The lookup by name and the lookup by reference must meet at the same object.
    EXPECT_EQ(Holder().GetPlayer()->FindThinkNode(c.tactic), tactic);
    // The composition of kind 43 with the record's values, its weight
    // raised for defending and patrolling armies.
    CAIArmyComposition* composition = nullptr;
    if (auto* army = dynamic_cast<CAITactics_Campaign_Army*>(tactic)) composition = army->GetComposition();
    if (auto* attack = dynamic_cast<CAITactics_Campaign_AttackArmy*>(tactic)) composition = attack->GetComposition();
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(composition->m_Queue.dwParameter, kAITriggerCompositionKind);
    EXPECT_FLOAT_EQ(composition->m_fResourceTarget, 300.0f);
    EXPECT_FLOAT_EQ(composition->m_fPriority, c.weight);
    // The variable's reference ends the tactic; a second end leaves the
    // word.
    RunLine("DESTRUCTAITRIGGER Player 1 VariableName: ArmyJob");
    EXPECT_EQ(Variables().adwAiSlots[5], 0u);
    EXPECT_EQ(TacticOfReference(reference), nullptr);
    EXPECT_EQ(Holder().GetPlayer()->FindThinkNode(c.tactic), nullptr);
    // The used-up reference is put back by hand. The tactic is gone, so the second destruct finds
    // nothing and must not clear the word.
    Variables().adwAiSlots[5] = reference;
    RunLine("DESTRUCTAITRIGGER Player 1 VariableName: ArmyJob");
    EXPECT_EQ(Variables().adwAiSlots[5], reference);
    // The stale word is removed by the test itself, so the next round starts with an empty slot.
    Variables().adwAiSlots[5] = 0;
  }
}

TEST_F(TriggerAIActionsTest, PatrolRoutesBecomeWaypointsWithTheirWaits) {
  // List 1 is left empty while lists 0 and 2 are filled, to see what becomes of a gap between the
  // routes.
  RunLine("ADDAIPATROLLOCATION 'GATE' WaitTime: 30 ms Hold: 1");
  RunLine("ADDAIPATROLLOCATION 'FIELD' WaitTime: 666 ms Hold: 0");
  RunLine("ADDAIPATROLLOCATION3 'GATE' WaitTime: 5 ms Hold: 0");
  RunLine("MAINTAINPATROLARMY Player 1 'FIELD' Patrol [AILocationList] [AIArmyCompositionList] bTransport: 0 "
      "ID: ArmyJob");
  auto* patrol = dynamic_cast<CAITactics_Campaign_ArmyPatrol*>(TacticOfReference(Variables().adwAiSlots[5]));
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(patrol->m_bTransported, 0);
  // The empty second list is left out: the third comes up behind the first.
  ASSERT_EQ(patrol->List(0).count, 2);
  auto* first = dynamic_cast<CAITactics_Campaign_ArmyPatrol::CLocation*>(patrol->List(0).GetAt(0));
  auto* second = dynamic_cast<CAITactics_Campaign_ArmyPatrol::CLocation*>(patrol->List(0).GetAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(first->m_fWaitTime, 30.0f);
  EXPECT_EQ(first->m_bWaitForReinforcement, 1);
  // The entry was written with a wait of 666, the value for which the waypoint answers that it
  // waits for the designated.
  EXPECT_TRUE(second->WaitsForDesignated());
  // This one entry comes from the third pending list, so an index in the tactic equals the number
  // of the pending list only when no earlier list was empty.
  EXPECT_EQ(patrol->List(1).count, 1);
}

TEST_F(TriggerAIActionsTest, ResearchTimesGoIntoOneScheduleTacticSortedByTime) {
  GetPlayerEntityType(TT_ARCHER, kAISlot)->cType = 8;
  GetPlayerEntityType(TT_FLYER, kAISlot)->cType = 8;
  // The later time is given first, so the order found below can only come from sorting and not
  // from the order of the lines.
  RunLine("SETAIMINRESEARCHTIME Player 1 Type " + Id(TT_ARCHER) + " Time: 5 min 0 sec");
  RunLine("SETAIMINRESEARCHTIME Player 1 Type " + Id(TT_FLYER) + " Time: 1 min 30 sec");
  CAIPlayer* player = Holder().GetPlayer();
  auto* schedules = dynamic_cast<CAITactics_Schedule*>(player->FindThinkNode("CAITactics_Schedule"));
  ASSERT_NE(schedules, nullptr);
  EXPECT_TRUE(schedules->OwnsList());
  // The nodes are counted one by one, as a lookup by name would not reveal a second schedule
  // tactic.
  int count = 0;
  for (_VElement* e = player->GetThinkNodes()->head; e != nullptr; e = e->next)
    if (dynamic_cast<CAITactics_Schedule*>(e) != nullptr) ++count;
  EXPECT_EQ(count, 1);
  ASSERT_NE(schedules->GetSchedules(), nullptr);
  ASSERT_EQ(schedules->GetSchedules()->count, 2);
  auto* early = dynamic_cast<CAISchedule_Research*>(schedules->GetSchedules()->GetAt(0));
  auto* late = dynamic_cast<CAISchedule_Research*>(schedules->GetSchedules()->GetAt(1));
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  // 1 min 30 sec are 90000 and stand before the 300000 of 5 min, although they were given second.
  EXPECT_EQ(early->GetStartTime(), 90000u);
  EXPECT_EQ(early->GetTargetType(), GetPlayerEntityType(TT_FLYER, kAISlot));
  EXPECT_EQ(late->GetStartTime(), 300000u);
}

TEST_F(TriggerAIActionsTest, HeadRoomBaseOfADaravezazPlayerIsTheHeadRoomTacticWhateverThePlace) {
  // Races 0 and 1: the head-room base tactic at the place.
  RunLine("MAINTAINHEADROOMBASE Player 1 at 'FIELD' amount: 12 ID: OtherJob");
  CAIP* base = TacticOfReference(Variables().adwAiSlots[6]);
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->GetClassName(), "CAITactics_Campaign_MaintainHeadRoomBase");
  EXPECT_EQ(Holder().GetPlayer()->FindThinkNode("CAITactics_Daravezaz_HeadRoom"), nullptr);
  // The race is changed directly on the player and takes effect with the next command; the tactic
  // made before stays.
  Holder().GetPlayer()->m_ucRace = 2;
  RunLine("MAINTAINHEADROOMBASE Player 1 at 'FIELD' amount: 12 ID: OtherJob");
  const DWORD first = Variables().adwAiSlots[6];
  CAIP* tactic = TacticOfReference(first);
  ASSERT_NE(tactic, nullptr);
  EXPECT_STREQ(tactic->GetClassName(), "CAITactics_Daravezaz_HeadRoom");
  // Another place: the one tactic of the player, under the first task's
  // reference.
  const int nodes = Holder().GetPlayer()->GetThinkNodes()->count;
  RunLine("MAINTAINHEADROOMBASE Player 1 at 'GATE' amount: 3 ID: BaseJob");
  // Two variables now hold the same reference: both BaseJob and OtherJob name the one tactic.
  EXPECT_EQ(Variables().adwAiSlots[4], first);
  EXPECT_EQ(Holder().GetPlayer()->GetThinkNodes()->count, nodes);
}

TEST_F(TriggerAIActionsTest, RefusedArmiesLeaveNothingAndClearTheWord) {
  SAILocationEntry at;
  at.mpPos = GatePoint();
  // An entry whose type the player's table does not hold.
  SAIArmyComposition unknown;
  unknown.entries.push_back({99999, 1, 1.0f});
  // The word starts with something other than zero, so that clearing it can be seen.
  DWORD job = 0x1234;
  const int nodes = Holder().GetPlayer()->GetThinkNodes()->count;
  // The holder is called directly, since a trigger line could not bring an unknown type index this
  // far into the composition.
  Holder().MaintainDefendArmy(at, unknown, {}, &job);
  EXPECT_EQ(job, 0u);
  EXPECT_EQ(Holder().GetPlayer()->GetThinkNodes()->count, nodes);
  // The entry count at its limit and one past it.
  SAIArmyComposition full;
  // Exactly the most entries allowed are filled in, which must still be accepted. One more below
  // is refused.
  full.entries.assign(kAITriggerMostCompositionEntries, {TT_SOLDIER, 1, 0.0f});
  std::vector<SAILocationEntry> none[3];
  Holder().MaintainPatrolArmy(at, full, none, 0, &job);
  EXPECT_NE(job, 0u);
  const DWORD made = job;
  const int withPatrol = Holder().GetPlayer()->GetThinkNodes()->count;
  full.entries.push_back({TT_SOLDIER, 1, 0.0f});
  Holder().MaintainPatrolArmy(at, full, none, 0, &job);
  EXPECT_EQ(job, 0u);
  EXPECT_EQ(Holder().GetPlayer()->GetThinkNodes()->count, withPatrol);
  // The refused call cleared the word but did not end the patrol made before it. That tactic is
  // still there and can be reached by the saved reference.
  EXPECT_EQ(Holder().GetPlayer()->FindThinkNode("CAITactics_Campaign_ArmyPatrol"), TacticOfReference(made));
}

TEST_F(TriggerAIActionsTest, BuildEntityGivesThePassiveRebuildASite) {
  RunLine("AIBUILDENTITY Player 1 Type: " + Id(TT_BUILDING) + " at 'GATE'");
  RunLine("AIBUILDENTITY Player 1 Type: " + Id(TT_TOWER) + " at 'FIELD'");
  CAIPlayer* player = Holder().GetPlayer();
  auto* rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(player->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  int count = 0;
  for (_VElement* e = player->GetThinkNodes()->head; e != nullptr; e = e->next)
    if (dynamic_cast<CAITactics_PassiveRebuild*>(e) != nullptr) ++count;
  // Both lines use the one passive rebuild tactic of the player and add their sites to it in the
  // order given.
  EXPECT_EQ(count, 1);
  ASSERT_EQ(rebuild->GetSites().size(), 2u);
  EXPECT_EQ(rebuild->GetSites()[0].pType, GetPlayerEntityType(TT_BUILDING, kAISlot));
  EXPECT_TRUE(rebuild->GetSites()[0].mpPos.Equals(GatePoint()));
  // A new site starts with building id 0.
  EXPECT_EQ(rebuild->GetSites()[0].idBuilding.uqId, 0u);
}

TEST_F(TriggerAIActionsTest, BuildEntityRefusesAnotherTablesTypeAndAPlaceOffTheMap) {
  // Player 3 gets a table of its own for the test: its record of the
  // building's index is a type of another table for the computer player.
  std::vector<SEntityType> table(static_cast<std::size_t>(TT_BUILDING) + 1);
  struct SOwnTable {
    // The record is changed by an object, so that its destructor undoes this even when a fatal
    // check leaves the test early. It is declared after the table and therefore destroyed first,
    // and the record never points to freed memory.
    explicit SOwnTable(std::vector<SEntityType>& types) {
      g_aPlayerRecords[kHumanSlot].pEntityTypes = types.data();
      // The count is one less than the number of elements, so it equals the highest valid index,
      // here TT_BUILDING.
      g_aPlayerRecords[kHumanSlot].wEntityTypeCount = static_cast<WORD>(types.size() - 1);
    }
    ~SOwnTable() {
      g_aPlayerRecords[kHumanSlot].pEntityTypes = nullptr;
      g_aPlayerRecords[kHumanSlot].wEntityTypeCount = 0;
    }
  } ownTable(table);
  const SEntityType* own = GetPlayerEntityType(TT_BUILDING, kAISlot);
  const SEntityType* other = GetPlayerEntityType(TT_BUILDING, kHumanSlot);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(other, &table[TT_BUILDING]);
  MapPos off = GatePoint();
  // Only the x of a valid place is changed, so a refusal can come from nothing but the map's edge.
  off.sp.x = -1;
  Holder().BuildEntity(other, GatePoint());
  Holder().BuildEntity(own, off);
  // Both refused calls are checked at once: neither may even create the rebuild tactic.
  EXPECT_EQ(Holder().GetPlayer()->FindThinkNode("CAITactics_PassiveRebuild"), nullptr);
  // The player's own type at a place on the map is taken.
  Holder().BuildEntity(own, GatePoint());
  auto* rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(
      Holder().GetPlayer()->FindThinkNode("CAITactics_PassiveRebuild"));
  ASSERT_NE(rebuild, nullptr);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  EXPECT_EQ(rebuild->GetSites()[0].pType, own);
}

TEST_F(TriggerAIActionsTest, TheCampaignGeneralIsMadeOnceAndTakesTheAttackTimes) {
  RunLine("ASSIGNCAMPAIGNAI2 to Player 1 Nation: 3");
  CAIPlayer* player = Holder().GetPlayer();
  auto* general = dynamic_cast<CAITactics_General_Campaign1*>(player->GetCampaignGeneral());
  ASSERT_NE(general, nullptr);
  // The second assignment names another nation, yet the general already made is kept and not
  // replaced.
  RunLine("ASSIGNCAMPAIGNAI2 to Player 1 Nation: 1");
  EXPECT_EQ(player->GetCampaignGeneral(), general);
  RunLine("SETAIATTACKPARAMETERS Player 1 FirstAttackTime: 2 min 30 sec AttackInterval 1 min 5 sec "
      "ArmyResourceStrength 300.5 ArmyResourceStrengthModify 1.25");
  // The module is read through the first pointer, so the attack times reached the general that the
  // repeated assignment left in place.
  CAITactics_Campaign_Military1* military = general->GetMilitary();
  ASSERT_NE(military, nullptr);
  EXPECT_EQ(military->m_dwNextAttack, 150000u);
  EXPECT_EQ(military->m_dwInterval, 65000u);
  EXPECT_FLOAT_EQ(military->m_fRequiredPower, 300.5f);
  EXPECT_FLOAT_EQ(military->m_fIncrement, 1.25f);
}

TEST_F(TriggerAIActionsTest, ProtectGroupPlacesReachTheTactic) {
  RunLine("MAINTAINPROTECTARMY Player 1 'GATE' [AIArmyCompositionList] Protect: 'FIELD' Radius: 6.5 ID: ArmyJob");
  // The tactic is found through the object table here, while the similar test above goes through
  // the holder.
  auto* protect =
      dynamic_cast<CAITactics_Campaign_ArmyProtectGroup*>(TacticOfReference(Variables().adwAiSlots[5]));
  ASSERT_NE(protect, nullptr);
  EXPECT_FLOAT_EQ(protect->m_fProtectRadius, 6.5f);
  RunLine("AISETPROTECTGROUP ID: ArmyJob Player 1 'GATE'");
  // The group place's size becomes the creation radius (a size of 10
  // gives 5.0).
  EXPECT_FLOAT_EQ(protect->m_fCreationRadius, 5.0f);
}

}  // namespace
