// The damage modify table and the level routine of the attack part.
#include <gtest/gtest.h>

#include "gamedata/tables/GameData.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityTypes.h"

namespace {

// Checks two things with small fixed numbers: a table that holds modifiers for each damage kind,
// and the step that adds experience to a unit and raises its level. The table tests run inside a
// DamageKindsScope, which sets how many kinds exist and so how long the table's array becomes;
// they read results through ModifiedDamage, which applies the table to its own copy of the amount.
// The level tests first set the level entries of a soldier type, then step the spawned unit and
// compare the part, the type and the action log.
float ModifiedDamage(const DamageModifyTable& table, DWORD kind, float amount) {
  table.Apply(kind, amount);
  return amount;
}

TEST(DamageModifyTableTest, AnUntouchedTableDealsTheDamageInFull) {
  DamageKindsScope kinds;
  DamageModifyTable table;
  EXPECT_EQ(ModifiedDamage(table, 2, 10.0f), 10.0f);
  const SDamageModifyEntry entry = table.Get(2);
  EXPECT_EQ(entry.fAdd, 0.0f);
  EXPECT_EQ(entry.fFactor, 0.0f);
  EXPECT_FALSE(table.HasArray());
}

TEST(DamageModifyTableTest, AnAdditionChangesOnlyItsKindAndItsRemovalRestoresIt) {
  DamageKindsScope kinds;
  DamageModifyTable table;
  // The addition goes in before the factor, and the factor counts on top of 1: (10 + 5) x (1 +
  // 0.5) = 22.5. Scaling first would give 20.
  table.Add(2, 1.0f, 5.0f, 0.5f);
  EXPECT_EQ(table.GetLength(), 3u);
  EXPECT_EQ(table.GetActiveCount(), 1);
  EXPECT_EQ(ModifiedDamage(table, 2, 10.0f), 22.5f);
  EXPECT_EQ(ModifiedDamage(table, 1, 10.0f), 10.0f);
  EXPECT_EQ(table.Get(2).fSpare, 1.0f);
  table.Remove(2, 1.0f, 5.0f, 0.5f);
  EXPECT_EQ(table.GetActiveCount(), 0);
  // Removing the last modifier zeroes the entry but keeps the array; it goes only with Free, after
  // which the table acts like an untouched one.
  EXPECT_TRUE(table.HasArray());
  const SDamageModifyEntry entry = table.Get(2);
  EXPECT_EQ(entry.fSpare, 0.0f);
  EXPECT_EQ(entry.fAdd, 0.0f);
  EXPECT_EQ(entry.fFactor, 0.0f);
  EXPECT_EQ(ModifiedDamage(table, 2, 10.0f), 10.0f);
  table.Free();
  EXPECT_FALSE(table.HasArray());
  EXPECT_EQ(ModifiedDamage(table, 2, 10.0f), 10.0f);
}

TEST(DamageModifyTableTest, FactorsOfOneKindAddUp) {
  DamageKindsScope kinds;
  DamageModifyTable table;
  table.Add(0, 0.0f, 0.0f, 0.5f);
  table.Add(0, 0.0f, 0.0f, 0.5f);
  // The count follows additions, not kinds: two equal modifiers on one kind count as 2.
  EXPECT_EQ(table.GetActiveCount(), 2);
  EXPECT_EQ(ModifiedDamage(table, 0, 10.0f), 20.0f);  // times 2.0, not 2.25
}

TEST(DamageModifyTableTest, KindsPastTheArrayAreIgnored) {
  DamageKindsScope kinds;
  DamageModifyTable table;
  // No array is made for a kind the game data does not have.
  table.Add(3, 0.0f, 5.0f, 1.0f);
  EXPECT_FALSE(table.HasArray());
  EXPECT_EQ(table.GetActiveCount(), 0);
  table.Add(2, 0.0f, 5.0f, 1.0f);  // the last kind: taken
  // The array exists now, so these two calls meet the bounds check itself. 0xFFFFFFFF is the
  // largest DWORD, which a check on kind + 1 would wrap to 0.
  table.Add(3, 0.0f, 5.0f, 1.0f);
  table.Add(0xFFFFFFFFu, 0.0f, 5.0f, 1.0f);
  EXPECT_EQ(table.GetActiveCount(), 1);
  EXPECT_EQ(ModifiedDamage(table, 3, 10.0f), 10.0f);
  EXPECT_EQ(table.Get(3).fAdd, 0.0f);
  // An ignored addition needs an ignored removal: counting down here would report an empty table
  // while kind 2 still gives (10 + 5) x 2 = 30.
  table.Remove(3, 0.0f, 5.0f, 1.0f);
  EXPECT_EQ(table.GetActiveCount(), 1);
  EXPECT_EQ(ModifiedDamage(table, 2, 10.0f), 30.0f);
  // Without an array a removal changes nothing.
  DamageModifyTable empty;
  empty.Remove(0, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(empty.GetActiveCount(), 0);
}

class LevelUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActionTestLog().clear();
    unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
    type = GetPlayerEntityType(TT_SOLDIER, 1);
    // SetLevels writes through type while the step starts from the unit, so both must reach the
    // same object or the thresholds would have no effect.
    ASSERT_EQ(type, unit->pType);
    part = CAAttack::GetAttackPart(unit);
    ASSERT_NE(part, nullptr);
  }
  void TearDown() override { ActionTestLog().clear(); }

  // Thresholds are running totals, not gaps between levels. The first entry leads to level 1, and
  // its action logs "level1", so the log shows which level actions ran and in what order.
  void SetLevels(std::initializer_list<float> thresholds) {
    type->AttackShell->levelUps.clear();
    int i = 0;
    for (float threshold : thresholds) {
      SLevelUp entry;
      entry.xpValue = threshold;
      entry.pTgAction.pChain = XxxNewStruct<_TgActionChain>(0);
      const std::string name = "level" + std::to_string(++i);
      entry.pTgAction.pChain->AddElement(NewTestElement<CTestResultElement>(name.c_str(), 0.0f, 0.0f, 0, 0));
      type->AttackShell->levelUps.push_back(std::move(entry));
    }
  }

  CAttributeTestWorld w;
  SEntity* unit = nullptr;
  SEntityType* type = nullptr;
  CAttackPart* part = nullptr;
};

TEST_F(LevelUpTest, AStepPassesSeveralLevelsAndStopsAtTheLast) {
  SetLevels({100.0f, 250.0f, 500.0f});
  // 300 passes 100 and 250 but not 500, so a single step runs two level actions. Passing a level
  // does not use up experience.
  ApplyExperienceStep(unit, 300.0f);
  EXPECT_EQ(part->m_iLevel, 2);
  EXPECT_EQ(part->m_fExperience, 300.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"level1", "level2"}));
  EXPECT_EQ(type->iHighestLevel, 2);
  // 300 + 250 = 550 is held at the last threshold, 500, so the next step can neither add
  // experience nor run the last action again.
  ApplyExperienceStep(unit, 250.0f);
  EXPECT_EQ(part->m_iLevel, 3);
  EXPECT_EQ(part->m_fExperience, 500.0f);
  EXPECT_EQ(type->iHighestLevel, 3);
  ApplyExperienceStep(unit, 1000.0f);
  EXPECT_EQ(part->m_iLevel, 3);
  EXPECT_EQ(part->m_fExperience, 500.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"level1", "level2", "level3"}));
}

TEST_F(LevelUpTest, BelowTheThresholdOnlyTheExperienceGrows) {
  SetLevels({100.0f});
  ApplyExperienceStep(unit, 60.0f);
  ApplyExperienceStep(unit, 39.5f);
  EXPECT_EQ(part->m_iLevel, 0);
  EXPECT_EQ(part->m_fExperience, 99.5f);
  ApplyExperienceStep(unit, 0.5f);  // reaching the threshold is enough
  EXPECT_EQ(part->m_iLevel, 1);
  EXPECT_EQ(part->m_fExperience, 100.0f);
}

TEST_F(LevelUpTest, WithoutEntriesNothingChanges) {
  type->AttackShell->levelUps.clear();
  // With no level to reach, experience is not even collected: it stays 0 instead of 300.
  ApplyExperienceStep(unit, 300.0f);
  EXPECT_EQ(part->m_iLevel, 0);
  EXPECT_EQ(part->m_fExperience, 0.0f);
  EXPECT_EQ(type->iHighestLevel, 0);
  // An entity without an attack part is left alone.
  SEntity* tree = w.Spawn(TT_TREE, 8, 8, 12);
  EXPECT_EQ(CAAttack::GetAttackPart(tree), nullptr);
  ApplyExperienceStep(tree, 300.0f);
}

}  // namespace
