// The views of enemy and neutral bases: the last building leaving a view
// drops it from the base list; a view with buildings left stays; the guards
// of a neutral base.
#include <gtest/gtest.h>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AINeutralBase.h"
#include "world/entities/Entity.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"

namespace {

class AIBaseViews : public AITacticsWorld {
 protected:
  // The base element of a building of the owner at the cell.
  CAIE_BaseMember* Member(SHORT x, SHORT y, BYTE owner) {
    SAIEntity* record = Building(TT_BUILDING, x, y, owner);
    CAIE_Building* building = record != nullptr ? m_pBases->RegisterBuilding(record, false) : nullptr;
    return building != nullptr ? building->GetMember() : nullptr;
  }
};

TEST_F(AIBaseViews, TheLastMemberLeavingAnEnemyViewRemovesItAndAnyOtherKeepsIt) {
  CAIP_BaseEnemy* view = m_pBases->CreateEnemyBase("E", Cell(50, 50));
  CAIE_BaseMember* first = Member(50, 50, kArmyEnemySlot);
  CAIE_BaseMember* second = Member(54, 50, kArmyEnemySlot);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  view->AddMember(first);
  view->AddMember(second);
  ASSERT_EQ(view->GetMemberCount(), 2u);
  const CXxxObjectHandle handle = view->GetHandle();
  view->RemoveMember(first);
  EXPECT_EQ(handle.GetObject(), view);
  ASSERT_EQ(m_pBases->GetEnemyBases().size(), 1u);
  EXPECT_EQ(first->GetBase(), nullptr);
  view->RemoveMember(second);
  EXPECT_EQ(handle.GetObject(), nullptr);
  EXPECT_TRUE(m_pBases->GetEnemyBases().empty());
  EXPECT_EQ(second->GetBase(), nullptr);
}

TEST_F(AIBaseViews, TheLastMemberLeavingANeutralViewRemovesIt) {
  CAIP_BasePNeutral* view = m_pBases->CreateNeutralBase("N", Cell(30, 50));
  CAIE_BaseMember* member = Member(30, 50, kArmyEnemySlot);
  ASSERT_NE(member, nullptr);
  view->AddMember(member);
  const CXxxObjectHandle handle = view->GetHandle();
  // A member of another base leaves nothing here.
  CAIP_BasePNeutral* other = m_pBases->CreateNeutralBase("O", Cell(10, 50));
  other->RemoveMember(member);
  EXPECT_EQ(handle.GetObject(), view);
  EXPECT_EQ(m_pBases->GetNeutralBases().size(), 2u);
  view->RemoveMember(member);
  EXPECT_EQ(handle.GetObject(), nullptr);
  ASSERT_EQ(m_pBases->GetNeutralBases().size(), 1u);
  EXPECT_EQ(m_pBases->GetNeutralBases()[0], other);
}

// The guards of a neutral base: the live units within 8.0 of its building
// count (the building itself does not), the first guard is the first unit
// in slot order within 10.0.
TEST_F(AIBaseViews, ANeutralBasesGuardsAreTheLiveUnitsNearItsBuilding) {
  CAIP_BasePNeutral* view = m_pBases->CreateNeutralBase("N", Cell(30, 50));
  CAIE_BaseMember* member = Member(30, 50, kArmyEnemySlot);
  ASSERT_NE(member, nullptr);
  view->AddMember(member);
  CAIMilitaryPower power;
  power.Reset();
  AICountGuards(*view, power);
  EXPECT_EQ(power.m_iCount, 0);
  EXPECT_EQ(AIFirstGuard(*view), nullptr);
  SAIEntity* nine = Unit(TT_SOLDIER, 39, 50, kArmyEnemySlot);     // 9.0: only the first guard's reach
  SAIEntity* eight = Unit(TT_SOLDIER, 30, 58, kArmyEnemySlot);    // 8.0: counted
  SAIEntity* eleven = Unit(TT_SOLDIER, 19, 50, kArmyEnemySlot);   // 11.0: neither
  SAIEntity* dead = Unit(TT_SOLDIER, 31, 50, kArmyEnemySlot);     // dying: neither
  ASSERT_NE(dead, nullptr);
  dead->pEntity->DeadTime = 5;
  AICountGuards(*view, power);
  EXPECT_EQ(power.m_iCount, 1);
  EXPECT_EQ(AIFirstGuard(*view), nine);
  (void)eight;
  (void)eleven;
  dead->pEntity->DeadTime = 0;
}

}  // namespace
