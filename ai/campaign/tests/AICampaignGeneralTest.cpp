// The campaign general: its two modules, the set-up of its first think by
// race, what it hands on to its modules, and its saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/campaign/AICampaignGeneral.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/production/AISchedule.h"
#include "ai/strategy/AISchedule.h"
#include "ai/tactics/AICampaignMilitary.h"

namespace {

// Fixture that gives the economy tests a clock of their own. A test makes a general for the
// fixture's player, runs its think by hand one interval at a time, and then reads what the general
// left behind: the think nodes it made, the handles it holds and the values it passed to its
// modules.
class AICampaignGeneral : public AIEconomy {
 protected:
  // One run of the general's think at the next due time.
  void ThinkGeneral(CAITactics_General_Campaign1* general) {
    // The clock moves on by a whole interval before the call, so the general is due on each call.
    // The thinking flag is up only while RunThink runs.
    m_dwTime += CAITactics_General_Campaign1::kInterval;
    player->m_dwClock = m_dwTime;
    player->m_bThinking = 1;
    general->RunThink();
    player->m_bThinking = 0;
  }
  DWORD m_dwTime = 200000;
};

TEST_F(AICampaignGeneral, ItMakesItsModulesAndBecomesTheGeneral) {
  auto* general = AINew<CAITactics_General_Campaign1>(player, player);
  EXPECT_EQ(player->GetCampaignGeneral(), general);
  EXPECT_TRUE(general->IsActive());
  EXPECT_EQ(general->m_Timer.m_dwInterval, CAITactics_General_Campaign1::kInterval);
  ASSERT_NE(general->GetProduction(), nullptr);
  ASSERT_NE(general->GetMilitary(), nullptr);
  // Counting the nodes as well as asking for the modules shows that one of each was made, not just
  // that one can be reached.
  EXPECT_EQ(CountThinkNodes<CAITactics_Campaign_Produce1>(), 1);
  EXPECT_EQ(CountThinkNodes<CAITactics_Campaign_Military1>(), 1);
  // Nothing is set up before the first think.
  EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 0);
  EXPECT_EQ(CountThinkNodes<CAITactics_Schedule>(), 0);
}

// All three races run in one world, so each pass has to delete its nodes at the end. Otherwise the
// counts of 1 would read 2 in the next pass.
TEST_F(AICampaignGeneral, TheFirstThinkSetsUpTheRacesHousing) {
  struct Case {
    BYTE race;
    const char* schedule;
  } cases[] = {{0, "CAISchedule_HumanHousing1"}, {1, "CAISchedule_HordeSupply1"}, {2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.race));
    // Set before the think, because the housing schedule is chosen by the player's race.
    player->m_ucRace = c.race;
    auto* general = AINew<CAITactics_General_Campaign1>(player, player);
    ThinkGeneral(general);
    EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 1);
    ASSERT_EQ(CountThinkNodes<CAITactics_Schedule>(), 1);
    CAITactics_Schedule* schedules = FirstThinkNode<CAITactics_Schedule>();
    if (c.schedule == nullptr) {
      // Race 2 still gets its schedule tactic; only the list inside it is null, so a reader of
      // GetSchedules has to expect null.
      EXPECT_EQ(schedules->GetSchedules(), nullptr);
    } else {
      ASSERT_NE(schedules->GetSchedules(), nullptr);
      ASSERT_EQ(schedules->GetSchedules()->count, 1);
      auto* housing = dynamic_cast<CAISchedule*>(schedules->GetSchedules()->GetAt(0));
      ASSERT_NE(housing, nullptr);
      EXPECT_STREQ(housing->GetClassName(), c.schedule);
      EXPECT_EQ(housing->GetStartTime(), static_cast<DWORD>(player->GetTimeValue(0, 0)));
    }
    // Later thinks set up nothing more.
    ThinkGeneral(general);
    EXPECT_EQ(CountThinkNodes<CAITactics_Schedule>(), 1);
    EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 1);
    // The next race's player starts again without them.
    for (CAIThink* node : {static_cast<CAIThink*>(FirstThinkNode<CAITactics_Schedule>()),
                           static_cast<CAIThink*>(FirstThinkNode<CAITactics_PassiveRebuild>()),
                           static_cast<CAIThink*>(general->GetMilitary()),
                           static_cast<CAIThink*>(general->GetProduction()), static_cast<CAIThink*>(general)})
      node->Delete();
  }
}

// The general passes the four values on unchanged. They all differ, so two swapped arguments would
// show: 150000 is the next attack, 60000 the interval, 1.5 the required power and 0.25 the
// increment.
TEST_F(AICampaignGeneral, AttackTimesReachTheMilitaryModule) {
  auto* general = AINew<CAITactics_General_Campaign1>(player, player);
  CAITactics_Campaign_Military1* military = general->GetMilitary();
  ASSERT_NE(military, nullptr);
  // Made out of reach.
  EXPECT_EQ(military->m_dwInterval, CAITactics_General_Campaign1::kMilitaryInterval);
  EXPECT_FLOAT_EQ(military->m_fRequiredPower, CAITactics_General_Campaign1::kMilitaryPower);
  // General and military module hold the same production id, so both reach one producer.
  EXPECT_EQ(military->m_hProduction.id, general->m_hProduction.id);
  general->SetAttackParameters(150000, 60000, 1.5f, 0.25f);
  EXPECT_EQ(military->m_dwNextAttack, 150000u);
  EXPECT_EQ(military->m_dwInterval, 60000u);
  EXPECT_FLOAT_EQ(military->m_fRequiredPower, 1.5f);
  EXPECT_FLOAT_EQ(military->m_fIncrement, 0.25f);
}

TEST_F(AICampaignGeneral, UnitRatiosBecomeTheProductionWeights) {
  auto* general = AINew<CAITactics_General_Campaign1>(player, player);
  const SEntityType* swordsman = &world.TypeOf(kAIEcoSwordsman);
  general->SetMilitaryUnitRatio(swordsman, 0.75f);
  CAITactics_Campaign_Produce1* production = general->GetProduction();
  ASSERT_NE(production, nullptr);
  ASSERT_NE(production->GetQueue(), nullptr);
  const CAIProduceQueue::CNode* item = production->GetQueue()->FindItem(swordsman);
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(item->m_fWeight, 0.75f);
  // Set again, the one item takes the new weight.
  general->SetMilitaryUnitRatio(swordsman, 0.25f);
  // Looked up afresh, so the check does not depend on the first item's pointer still being good
  // after the second call.
  EXPECT_FLOAT_EQ(production->GetQueue()->FindItem(swordsman)->m_fWeight, 0.25f);
}

// The ids are read before the delete, since the general's memory may not be touched afterwards.
// The loaded general has to carry the same two ids and reach live modules through them.
TEST_F(AICampaignGeneral, ASavedGeneralComesBackWithItsModules) {
  auto* general = AINew<CAITactics_General_Campaign1>(player, player);
  const DWORD production = general->m_hProduction.id;
  const DWORD military = general->m_hMilitary.id;
  const std::vector<BYTE> record = Save(general);
  general->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAITactics_General_Campaign1*>(Load(record, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_hProduction.id, production);
  EXPECT_EQ(loaded->m_hMilitary.id, military);
  EXPECT_NE(loaded->GetProduction(), nullptr);
  EXPECT_NE(loaded->GetMilitary(), nullptr);
  // Saving again must give the same bytes, which also covers the fields that no check above reads.
  EXPECT_EQ(Save(loaded), record);
}

}  // namespace
