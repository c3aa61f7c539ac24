// The passive rebuild: its sites, what one think orders, its debug text
// and its saved record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AIWorkers.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"

namespace {

class AIPassiveRebuild : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    barracks = &world.TypeOf(kAIEcoBarracks);
    rebuild = CAITactics_PassiveRebuild::FindOrCreate(player);
  }
  std::vector<CAIPlan_Build*> Plans() const {
    std::vector<CAIPlan_Build*> plans;
    for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
      if (auto* plan = dynamic_cast<CAIPlan_Build*>(node)) plans.push_back(plan);
    return plans;
  }
  std::string Goal() const {
    std::string text;
    rebuild->PrintGoal(text);
    return text;
  }
  // The think at the next due time.
  void ThinkOnce() {
    m_dwTime += CAITactics_PassiveRebuild::kInterval;
    RunNodes(m_dwTime);
  }

  const SEntityType* barracks = nullptr;
  CAITactics_PassiveRebuild* rebuild = nullptr;
  DWORD m_dwTime = 100000;
};

TEST_F(AIPassiveRebuild, OnePerPlayerFoundByItsClassName) {
  EXPECT_EQ(CAITactics_PassiveRebuild::FindOrCreate(player), rebuild);
  EXPECT_EQ(player->FindThinkNode("CAITactics_PassiveRebuild"), rebuild);
  EXPECT_TRUE(rebuild->IsActive());
  EXPECT_EQ(rebuild->m_Timer.m_dwInterval, CAITactics_PassiveRebuild::kInterval);
}

TEST_F(AIPassiveRebuild, WithoutSitesThereIsNothingToRebuild) {
  EXPECT_TRUE(rebuild->HasNothingToRebuild());
  Worker(10, 10);
  ThinkOnce();
  EXPECT_TRUE(Plans().empty());
  EXPECT_EQ(Goal(), "Num,0 NoTarget");
  // A null type adds nothing.
  rebuild->AddSite(Cell(30, 30), nullptr);
  EXPECT_TRUE(rebuild->GetSites().empty());
}

TEST_F(AIPassiveRebuild, TwoFreeSitesAreBothOrderedInOneThink) {
  Worker(10, 10);
  rebuild->AddSite(Cell(30, 30), barracks);
  rebuild->AddSite(Cell(40, 44), barracks);
  EXPECT_FALSE(rebuild->HasNothingToRebuild());
  ThinkOnce();
  const std::vector<CAIPlan_Build*> plans = Plans();
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(rebuild->m_lTarget, 1);
  EXPECT_EQ(rebuild->m_bEnemyNear, 0);
  const std::string name = barracks->szName.GetText() != nullptr ? barracks->szName.GetText() : "";
  EXPECT_EQ(Goal(), "Num,2 Target, (40 44)" + name + " Enemy, false");
  // The plans now under way are building work pending: the next think
  // orders nothing more and chooses no site.
  rebuild->AddSite(Cell(20, 44), barracks);
  ThinkOnce();
  EXPECT_EQ(Plans().size(), 2u);
  EXPECT_EQ(rebuild->m_lTarget, -1);
  EXPECT_EQ(Goal(), "Num,3 NoTarget");
}

TEST_F(AIPassiveRebuild, ABuildingsSiteIsOrderedAgainAtItsPlaceWhenFree) {
  Worker(10, 10);
  SEntity* standing = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 30, 30);
  rebuild->AddBuilding(standing);
  ASSERT_EQ(rebuild->GetSites().size(), 1u);
  EXPECT_TRUE(rebuild->GetSites()[0].idBuilding.SameEntity(standing->Id));
  EXPECT_EQ(rebuild->GetSites()[0].pType, barracks);
  EXPECT_TRUE(rebuild->GetSites()[0].mpPos.Equals(standing->mpPos));
  // The test world lays no footprints: the place counts as free, as it is
  // once the building is lost, and the next think orders it there.
  ThinkOnce();
  EXPECT_EQ(Plans().size(), 1u);
  EXPECT_EQ(rebuild->m_lTarget, 0);
}

TEST_F(AIPassiveRebuild, ASiteWithAnEnemyWithinEightIsLeftAndTheTextSaysSo) {
  CAIP_Military* military = AIGetMilitary(player);
  ASSERT_NE(military, nullptr);
  Worker(10, 10);
  // 9.0 and 8.0 from the enemy army (a cell counts half): the first is
  // ordered, the second left in the same think, and the text names the
  // last site looked at.
  rebuild->AddSite(Cell(28, 30), barracks);
  rebuild->AddSite(Cell(30, 30), barracks);
  // An enemy army with its centre and strength set by hand, kept through
  // the think (its timers are not due).
  const DWORD thinkAt = m_dwTime + CAITactics_PassiveRebuild::kInterval;
  CAILinkChain& enemies = military->GetEnemyBlocks();
  auto* army = AINew<CAIP_MilitaryEB>(player, player, &enemies, "E", kAIBlockGround | kAIBlockMoving);
  enemies.AddTail(army->GetListElement());
  army->m_Center.m_Center = CellPos{46, 30, 0};
  army->m_Center.m_NearestPos = Cell(46, 30);
  army->m_Center.m_fRadius = 0.0f;
  army->m_Center.m_Timer.m_dwLast = thinkAt;
  army->m_Strength.Reset();
  army->m_Strength.m_iCount = 1;
  army->m_Strength.m_aClasses[0].fHp = 100.0f;
  army->m_Strength.m_aClasses[0].aafDps[0][0] = 10.0f;
  army->m_StrengthTimer.m_dwLast = thinkAt;
  ASSERT_FLOAT_EQ(army->xmGetDistFromPos(Cell(28, 30)), 9.0f);
  ASSERT_FLOAT_EQ(army->xmGetDistFromPos(Cell(30, 30)), 8.0f);
  ThinkOnce();
  const std::vector<CAIPlan_Build*> plans = Plans();
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(rebuild->m_lTarget, 1);
  EXPECT_EQ(rebuild->m_bEnemyNear, 1);
  const std::string name = barracks->szName.GetText() != nullptr ? barracks->szName.GetText() : "";
  EXPECT_EQ(Goal(), "Num,2 Target, (30 30)" + name + " Enemy, true");
}

TEST_F(AIPassiveRebuild, TheSavedRecordKeepsTheBuildingsAndTheTimer) {
  SEntity* standing = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 30, 30);
  rebuild->AddBuilding(standing);
  rebuild->AddSite(Cell(40, 44), barracks);
  rebuild->m_Timer.m_dwLast = 12345;
  const std::vector<BYTE> record = Save(rebuild);
  const DWORD id = rebuild->GetHandle().id;
  rebuild->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAITactics_PassiveRebuild*>(Load(record, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  rebuild = loaded;
  EXPECT_EQ(loaded->GetHandle().id, id);
  EXPECT_EQ(loaded->m_Timer.m_dwLast, 12345u);
  ASSERT_EQ(loaded->GetSites().size(), 2u);
  EXPECT_TRUE(loaded->GetSites()[0].idBuilding.SameEntity(standing->Id));
  EXPECT_TRUE(loaded->GetSites()[1].mpPos.Equals(Cell(40, 44)));
  EXPECT_EQ(loaded->GetSites()[1].pType, barracks);
  EXPECT_EQ(Save(loaded), record);
}

TEST_F(AIPassiveRebuild, ASiteCountPastItsLimitIsRefused) {
  // The record of a tactic without sites ends in its count.
  const std::vector<BYTE> empty = Save(rebuild);
  rebuild->Delete();
  rebuild = nullptr;
  struct Case {
    DWORD count;
    DWORD code;
  } cases[] = {{4097, XXX_E_BADFORMAT}, {4096, XXX_E_STREAMREAD}, {1, XXX_E_STREAMREAD}};
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = empty;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<BYTE>(c.count >> (8 * i));
    DWORD code = 0;
    CAIThink* loaded = Load(bytes, &code);
    EXPECT_EQ(loaded, nullptr) << c.count;
    EXPECT_EQ(code, c.code) << c.count;
  }
  DWORD code = 0;
  rebuild = dynamic_cast<CAITactics_PassiveRebuild*>(Load(empty, &code));
  ASSERT_NE(rebuild, nullptr);
  EXPECT_TRUE(rebuild->GetSites().empty());
}

}  // namespace
