// The threat list of a base: the table's order (arrival times, equal times
// in chain order, arrival 0 inside an army's radius), the threat decision
// at and below the ratio limit with the regain of allied control, and the
// debug text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

// The comparison answers the queued ratios in turn (1.0 when they run out).
struct SQueuedRatios {
  static inline std::vector<float> ratios;
  static inline size_t next = 0;
  static float Compare(const CAIMilitaryPower&, const CAIMilitaryPower&) {
    return next < ratios.size() ? ratios[next++] : 1.0f;
  }
};

class AIBaseThreat : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    player->m_dwClock = 5000;
    base = bases->CreateBase("T", Cell(10, 10), 0);
    SQueuedRatios::ratios.clear();
    SQueuedRatios::next = 0;
    g_pfnAIThreatCompare = &SQueuedRatios::Compare;
  }
  void TearDown() override {
    g_pfnAIThreatCompare = nullptr;
    AIEconomy::TearDown();
  }
  // An army without members of the side with its centre placed by hand.
  CAIP_MilitaryEB* Army(bool enemy, SHORT x, SHORT y, float radius) {
    CAIP_Military* military = AIGetMilitary(player);
    CAILinkChain& list = enemy ? military->GetEnemyBlocks() : military->GetAlliedBlocks();
    auto* army = AINew<CAIP_MilitaryEB>(player, player, &list, "B", kAIBlockGround | kAIBlockMoving);
    list.AddTail(army->GetListElement());
    army->m_Center.m_Center = CellPos{x, y, 0};
    army->m_Center.m_NearestPos = Cell(x, y);
    army->m_Center.m_fRadius = radius;
    army->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    return army;
  }

  CAIP_Base* base = nullptr;
};

TEST_F(AIBaseThreat, ThePowerNearTheBaseTakesTheArmiesOfItsSideWithin25OrTheRadiusAndTheExtra) {
  Army(true, 60, 10, 0.0f);   // 25.0: counted
  Army(true, 62, 10, 0.0f);   // 26.0: only with the extra
  Army(true, 70, 10, 4.0f);   // 30.0, 26.0 past its radius: only with the extra
  Army(false, 20, 10, 0.0f);  // the allied side's
  CAIMilitaryPower power;
  power.m_iCount = 7;
  EXPECT_EQ(base->EnemyPowerNear(&power, kAIThreatViewEnemy, 0.0f), 1u);
  // Reset first; the armies have no members.
  EXPECT_EQ(power.m_iCount, 0);
  EXPECT_EQ(base->EnemyPowerNear(nullptr, kAIThreatViewEnemy, 25.9f), 1u);
  EXPECT_EQ(base->EnemyPowerNear(nullptr, kAIThreatViewEnemy, 26.0f), 3u);
  base->m_fRadius = 6.0f;
  EXPECT_EQ(base->EnemyPowerNear(nullptr, kAIThreatViewEnemy, 20.0f), 3u);
  EXPECT_EQ(base->AlliedPowerNear(nullptr, kAIThreatViewAllied, 0.0f), 1u);
}

TEST_F(AIBaseThreat, AnEmptyTableIsAlliedControl) {
  std::string text = "kept";
  base->DescribeThreats(text, false);
  EXPECT_EQ(text, "kept");
  base->DescribeThreats(text, true);
  EXPECT_EQ(text, "ThreatList 0 \nAllied Control\n");
  float time = 7.0f;
  EXPECT_FALSE(base->EvaluateThreat(1.1f, &time, nullptr, nullptr, false));
  EXPECT_EQ(time, 7.0f);
}

TEST_F(AIBaseThreat, TheTableRunsByArrivalEqualTimesKeepTheirOrderAndInsideTheRadiusIsZero) {
  CAIP_MilitaryEB* far = Army(true, 40, 10, 0.0f);     // 15.0
  CAIP_MilitaryEB* first = Army(true, 10, 30, 0.0f);   // 10.0
  CAIP_MilitaryEB* second = Army(true, 30, 10, 0.0f);  // 10.0
  CAIP_MilitaryEB* inside = Army(false, 16, 10, 5.0f);  // 3.0 inside 5.0
  const std::vector<SAIThreatEntry> table = base->BuildThreatTable(false);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].pArmy, inside);
  EXPECT_EQ(table[0].fValue, 0.0f);
  EXPECT_EQ(table[0].bEnemy, 0);
  EXPECT_EQ(table[1].pArmy, first);
  EXPECT_EQ(table[2].pArmy, second);
  EXPECT_EQ(table[3].pArmy, far);
  EXPECT_FLOAT_EQ(table[1].fValue, 10.0f / kAIBlockNoSpeed);
  EXPECT_EQ(table[1].fValue, table[2].fValue);
  EXPECT_EQ(table[3].bEnemy, 1);
  // Swapped, the allied armies count for the other side.
  const std::vector<SAIThreatEntry> swapped = base->BuildThreatTable(true);
  ASSERT_EQ(swapped.size(), 4u);
  EXPECT_EQ(swapped[0].pArmy, inside);
  EXPECT_EQ(swapped[0].bEnemy, 1);
  EXPECT_EQ(swapped[1].bEnemy, 0);
}

TEST_F(AIBaseThreat, ARatioAtTheLimitIsNoThreatAndAnAlliedArrivalAtTheLimitRegainsControl) {
  Army(true, 20, 10, 0.0f);   // 5.0
  Army(false, 30, 10, 0.0f);  // 10.0
  Army(true, 40, 10, 0.0f);   // 15.0
  Army(false, 50, 10, 0.0f);  // 20.0
  struct SCase {
    std::vector<float> ratios;  // after each of the four entries
    bool threatened;
    float time;  // arrival distance of the threat, -1 for none
    float ratio;
    float regain;  // arrival distance, -1: none after the threat
  };
  const SCase cases[] = {
      {{1.1f, 2.0f, 1.1f, 2.0f}, false, -1, 0, -1},
      {{1.0f, 1.0f, 1.0f, 1.1f}, true, 5, 1.0f, 20},
      {{1.1f, 2.0f, 0.5f, 1.0f}, true, 15, 0.5f, -1},
      {{0.2f, 1.2f, 0.0f, 3.0f}, true, 5, 0.2f, 10},
  };
  for (const SCase& c : cases) {
    SQueuedRatios::ratios = c.ratios;
    SQueuedRatios::next = 0;
    float time = -5.0f;
    float ratio = -5.0f;
    float regain = -5.0f;
    EXPECT_EQ(base->EvaluateThreat(1.1f, &time, &ratio, &regain, false), c.threatened);
    if (!c.threatened) {
      EXPECT_EQ(time, -5.0f);
      EXPECT_EQ(regain, -5.0f);
      continue;
    }
    EXPECT_FLOAT_EQ(time, c.time / kAIBlockNoSpeed);
    EXPECT_EQ(ratio, c.ratio);
    if (c.regain < 0)
      EXPECT_EQ(regain, -1.0f);
    else
      EXPECT_FLOAT_EQ(regain, c.regain / kAIBlockNoSpeed);
  }
  // Without a regain place the walk stops at the threat.
  SQueuedRatios::ratios = {0.5f, 9.0f, 9.0f, 9.0f};
  SQueuedRatios::next = 0;
  EXPECT_TRUE(base->EvaluateThreat(1.1f, nullptr, nullptr, nullptr, false));
  EXPECT_EQ(SQueuedRatios::next, 1u);
}

TEST_F(AIBaseThreat, TheDebugTextNamesTheThreatAndEveryArmy) {
  Army(true, 20, 10, 0.0f);
  Army(false, 30, 10, 0.0f);
  // The evaluation stops at the threat (one comparison), then the
  // listing's two.
  SQueuedRatios::ratios = {0.25f, 0.5f, 1.75f};
  std::string text;
  base->DescribeThreats(text, true);
  EXPECT_EQ(text,
            "ThreatList 2 \n"
            "Threated 0 0.25\n"
            "E, Dist,  0 Num, 0 Pow,0.0 (Rat,0.50)\n"
            "A, Dist,  0 Num, 0 Pow,0.0 (Rat,1.75)\n");
}

}  // namespace
