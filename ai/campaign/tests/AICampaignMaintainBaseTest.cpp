// The maintained base's tactic on a running game server's world: its debug
// text and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"

namespace {

class AICampaignMaintainBase : public AICampaignTest {
 protected:
  void SetUp() override {
    AICampaignTest::SetUp();
    bases = AINew<CAIP_BaseList>(&Player(), &Player());
    if (Player().m_pBaseList != nullptr) Player().m_pBaseList->Delete();
    Player().m_pBaseList = bases;
  }
  CAIP_BaseList* bases = nullptr;
};

TEST_F(AICampaignMaintainBase, TheTacticsRecordComesBackWhole) {
  CAITactics_Campaign_MaintainBase::SOrder order;
  order.location = Place(31, 30, 6.0f);
  order.alWorkers[0] = -1;
  order.alWorkers[1] = 0;
  order.alWorkers[2] = 5;
  // Made directly, the tactic stays even without buildings.
  auto* tactic = Keep(AINew<CAITactics_Campaign_MaintainBase>(&Player(), &Player(), order));
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->GetJoined(), 0u);
  auto* base = dynamic_cast<CAIP_Base*>(tactic->GetBase());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetName(),
            std::string(" ") + Player().GetPlayerName() + " " + std::to_string(bases->GetBaseCount()) + ".Base");
  std::string goal;
  tactic->PrintGoal(goal);
  EXPECT_EQ(goal, "(UId " + std::to_string(tactic->m_hBase.id) + ") Num buildings ,0 (Worker -1,0,5)");
  // A base without buildings adds no site.
  Advance(CAITactics_Campaign_MaintainBase::kInterval);
  tactic->Think();
  const std::vector<BYTE> record = SaveState(*tactic);
  tactic->Delete();
  // The base belongs to the base list: it stays.
  EXPECT_TRUE(bases->HasBase(base));
  CAITactics_Campaign_MaintainBase* loaded = nullptr;
  ASSERT_EQ(LoadState(record, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->GetBase(), base);
  EXPECT_EQ(loaded->m_alWorkers[2], 5);
  EXPECT_EQ(loaded->m_dwWantedBuildings, 0u);
  EXPECT_FLOAT_EQ(loaded->m_Location.xmGetRadius(), 6.0f);
  EXPECT_EQ(SaveState(*loaded), record);
}

}  // namespace
