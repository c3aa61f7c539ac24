// The head-room base: when the player is short of head-room, the base it
// founds, and its saved record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

// Checks the head-room rule on a table of numbers, then runs two campaign base tactics on the
// AIEconomy fixture. The tests count the player's bases before and after a tactic is made, because
// the new base goes into the base list and does not hang on the tactic's life. The save test
// deletes the first tactic before it loads the record, then saves the loaded one and compares the
// bytes.
TEST(AICampaignHeadRoomBase, ShortOfHeadRoom) {
  struct Case {
    float free;
    float provided;
    bool needs;
  } cases[] = {
      {3.0f, 150.0f, true},    // below 4.0 free
      {30.0f, 150.0f, false},  // 150 passes 120 x 1.075
      {5.0f, 100.0f, true},    // 100 is below 95 x 1.075
      {29.0f, 30.0f, false},   // 30 passes 1 x 1.075
      {4.0f, 4.0f, false},     // 4.0 free at the least, nothing used
      {0.0f, 150.0f, true},    // none free
      {-2.0f, 10.0f, true},    // more used than provided
  };
  // NeedsHeadroom takes the used amount, not the free one, so each row is converted. With 5 free
  // of 100 the used amount is 95, and 95 x 1.075 is 102.125, more than the 100 provided, so the
  // answer is true although over 4.0 is free.
  for (const Case& c : cases)
    EXPECT_EQ(CAITactics_Campaign_MaintainHeadRoomBase::NeedsHeadroom(c.provided, c.provided - c.free), c.needs)
        << c.free << " of " << c.provided;
}

class AICampaignHeadRoomBaseTest : public AIEconomy {};

TEST_F(AICampaignHeadRoomBaseTest, ItFoundsAKeptBaseAtThePlaceAndComesBackFromItsRecord) {
  CAILocation place;
  place.SetCentre(Cell(40, 44));
  place.SetRadius(5.0f);
  const DWORD before = bases->GetBaseCount();
  auto* tactic = AINew<CAITactics_Campaign_MaintainHeadRoomBase>(player, player, place);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, CAITactics_Campaign_MaintainHeadRoomBase::kInterval);
  ASSERT_EQ(bases->GetBaseCount(), before + 1);
  auto* base = dynamic_cast<CAIP_Base*>(tactic->GetBase());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base, bases->GetBases().back());
  const std::vector<BYTE> record = Save(tactic);
  // Copied out before Delete, as the tactic can't be read afterwards. The loaded tactic has to
  // name the same base by this id.
  const DWORD baseId = tactic->m_hBase.id;
  tactic->Delete();
  // The base belongs to the base list: it stays.
  EXPECT_EQ(bases->GetBaseCount(), before + 1);
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAITactics_Campaign_MaintainHeadRoomBase*>(Load(record, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_hBase.id, baseId);
  EXPECT_EQ(loaded->GetBase(), base);
  EXPECT_TRUE(loaded->m_Location.GetCentre().Equals(Cell(40, 44)));
  EXPECT_FLOAT_EQ(loaded->m_Location.xmGetRadius(), 5.0f);
  EXPECT_EQ(Save(loaded), record);
}

class AICampaignMaintainBaseTest : public AIEconomy {
 protected:
  CAITactics_Campaign_MaintainBase::SOrder Order(SHORT x, SHORT y, float radius) {
    CAITactics_Campaign_MaintainBase::SOrder order;
    order.location.SetCentre(Cell(x, y));
    order.location.SetRadius(radius);
    order.alWorkers[0] = -1;
    order.alWorkers[1] = 0;
    order.alWorkers[2] = 5;
    return order;
  }
};

TEST_F(AICampaignMaintainBaseTest, APlaceWithoutThePlayersBuildingsLeavesNoTacticButTheBaseAndTheRebuild) {
  // Another player's building does not count.
  Bind(world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 30, 30));
  const DWORD before = bases->GetBaseCount();
  // The enemy barracks stands at the centre of the ordered place, so its owner is what keeps it
  // from counting. A null result still has effects, which the checks below count.
  EXPECT_EQ(CAITactics_Campaign_MaintainBase::Make(player, Order(30, 30, 6.0f)), nullptr);
  EXPECT_EQ(CountThinkNodes<CAITactics_Campaign_MaintainBase>(), 0);
  EXPECT_EQ(bases->GetBaseCount(), before + 1);
  EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 1);
}

}  // namespace
