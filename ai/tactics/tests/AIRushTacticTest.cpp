// The rush tactic: the first fighting unit makes the "Rush" army and sends
// it off at once, later units only join, a lost army is made again by the
// next unit, and the think slows down once there is an army.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIRushTactic.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {

class AIRushTactic : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player());
  }
};

TEST_F(AIRushTactic, TheFirstUnitMakesTheArmyAndSendsItLaterOnesOnlyJoin) {
  auto* rush = Tactic<CAITactics_Army_Rush>(&Player());
  EXPECT_TRUE(rush->IsActive());
  EXPECT_EQ(rush->m_Timer.m_dwInterval, CAITactics_Army_Rush::kFirstInterval);
  // Without an army its think does nothing.
  rush->Think();
  EXPECT_EQ(rush->m_Timer.m_dwInterval, CAITactics_Army_Rush::kFirstInterval);
  SAIEntity* enemy = Unit(TT_SOLDIER, 50, 40, kArmyEnemySlot);
  SAIEntity* first = Unit(TT_SOLDIER, 10, 10);
  rush->AddUnit(first);
  CAIP_Army* army = rush->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), "Rush");
  EXPECT_EQ(army->m_nFormation, kAIFormationDisabled);
  EXPECT_EQ(army->m_dwArmyFlags, 0u);
  EXPECT_EQ(army->m_dwMoveFlags, 0u);
  EXPECT_EQ(ArmyOfUnit(first), army);
  // No enemy block: the first enemy entity is the target, at once.
  EXPECT_TRUE(army->GetTargetMapPos().Equals(enemy->pEntity->mpPos));
  // A later unit joins; the target stays until the think.
  army->m_Target.mpPos = Cell(1, 1);
  SAIEntity* second = Unit(TT_SOLDIER, 12, 10);
  rush->RecruitUnit(second);
  EXPECT_EQ(ArmyOfUnit(second), army);
  EXPECT_EQ(rush->GetArmy(), army);
  EXPECT_TRUE(army->GetTargetMapPos().Equals(Cell(1, 1)));
  // The think goes to every 3 s and chooses again: an enemy block wins.
  CAIP_MilitaryEB* block = EnemyBlock(40, 30, 1);
  rush->Think();
  EXPECT_EQ(rush->m_Timer.m_dwInterval, CAITactics_Army_Rush::kArmyInterval);
  MapPos at;
  block->GetMapPos(&at);
  EXPECT_TRUE(army->GetTargetMapPos().Equals(at));
  // No record adds nothing.
  rush->AddUnit(nullptr);
  EXPECT_EQ(army->GetMemberCount(), 2u);
}

TEST_F(AIRushTactic, WithoutAnyEnemyTheArmyKeepsItsTarget) {
  auto* rush = Tactic<CAITactics_Army_Rush>(&Player());
  rush->AddUnit(Unit(TT_SOLDIER, 10, 10));
  CAIP_Army* army = rush->GetArmy();
  ASSERT_NE(army, nullptr);
  army->m_Target.mpPos = Cell(5, 6);
  rush->ChooseRushTarget();
  EXPECT_TRUE(army->GetTargetMapPos().Equals(Cell(5, 6)));
}

TEST_F(AIRushTactic, ALostArmyIsMadeAgainByTheNextUnit) {
  auto* rush = Tactic<CAITactics_Army_Rush>(&Player());
  rush->AddUnit(Unit(TT_SOLDIER, 10, 10));
  CAIP_Army* army = rush->GetArmy();
  ASSERT_NE(army, nullptr);
  AIGetMilitary(&Player())->DeleteArmy(army);
  EXPECT_EQ(rush->GetArmy(), nullptr);
  rush->Think();
  SAIEntity* next = Unit(TT_SOLDIER, 12, 12);
  rush->AddUnit(next);
  ASSERT_NE(rush->GetArmy(), nullptr);
  EXPECT_STREQ(rush->GetArmy()->GetName(), "Rush");
  EXPECT_EQ(ArmyOfUnit(next), rush->GetArmy());
}

TEST_F(AIRushTactic, TheRecordIsTheArmyTacticsAndReadsBack) {
  auto* rush = Tactic<CAITactics_Army_Rush>(&Player());
  rush->AddUnit(Unit(TT_SOLDIER, 10, 10));
  CAIP_Army* army = rush->GetArmy();
  const std::vector<BYTE> bytes = SaveState(*rush);
  ForgetTactic(rush);
  rush->Delete();
  EXPECT_NE(army->GetHandle().GetObject(), nullptr);
  CAITactics_Army_Rush* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(SaveState(*loaded), bytes);
}

// The rush mode of a game of one machine: the first think makes the rush
// tactic in place of a strategy, and the player's units look for its army.
TEST_F(AIRushTactic, ThePlayerOfTheRushModeStartsTheRushTactic) {
  static bool s_bRush = true;
  SAIPlayerFacts facts;
  facts.pfnIsMultipleInstance = [] { return s_bRush; };
  AISetPlayerFacts(&facts);
  // Not for a player that chooses no strategy.
  Player().m_dwMode = kAIModeSelfDriven + 1;
  Player().StartStrategy();
  EXPECT_EQ(Player().GetRushTactic(), nullptr);
  Player().m_dwMode = kAIModeSelfDriven;
  Player().StartStrategy();
  AISetPlayerFacts(nullptr);
  auto* rush = dynamic_cast<CAITactics_Army_Rush*>(Player().GetRushTactic());
  ASSERT_NE(rush, nullptr);
  EXPECT_EQ(Player().FindThinkNode(kAIRushClass), rush);
  // A started computer player's unit looks for an army: the rush army.
  SPlayerRecord& record = g_aPlayerRecords[kArmySlot];
  const SPlayerRecord saved = record;
  record.dwSlotType = kPlayerTypeSkirmishAI;
  record.dwFlags |= 4;
  SAIEntity* unit = Unit(TT_SOLDIER, 10, 10);
  if (ArmyOfUnit(unit) == nullptr) {
    EXPECT_TRUE(AIGetMilitary(&Player())->FindArmyFor(unit));
  }
  record = saved;
  ASSERT_NE(rush->GetArmy(), nullptr);
  EXPECT_EQ(ArmyOfUnit(unit), rush->GetArmy());
  rush->Delete();
}

}  // namespace
