// What live units add to a battle-power record: hit points, DPS and hit
// damage of the unit's primary weapon, the units passed over (dying, no
// mover element, type 34), the doubling for type flag 1, and the units of a
// set that pass the army-unit filter.
#include <gtest/gtest.h>

#include <memory>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/math/FastMath.h"

namespace {

// Measures what CAIMilitaryPower takes from placed units. SetUp arms soldiers with a weapon that
// carries a hit-point modifier and archers with one that has none. Each test places units in the
// game, passes them through Record to give them a bound AI record with its elements, and adds
// those records to a power that starts from Empty. The player owns the records and the game the
// entities, so TearDown unbinds each record before the player goes.
class AIMilitaryPowerUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    // Kind 2 (Swing), 6 to 10: hit 8; the soldiers' other weapon has no
    // hit-point element.
    m_pDamage = game.Shell(601, 3.0f, 0x1, XxxNewStruct<_TAE_StandardHpModify>(0, 2u, 6.0f, 10.0f, BYTE{1}));
    m_pDamage->cBreakMedia = 0x01;
    m_pPlain = game.Shell(602, 3.0f);
    game.Arm(TT_SOLDIER, {m_pDamage});
    game.Arm(TT_ARCHER, {m_pPlain});
    player = std::make_unique<CAIPlayer>(kPlayer, nullptr, nullptr);
  }
  void TearDown() override {
    for (SEntity* entity : m_Bound) player->GetEntityRecord(entity)->Unbind();
    player.reset();
  }
  // Binding comes before SetUpElements, which builds the elements for the bound entity. Call it
  // once per entity: a second call would list the entity twice in m_Bound and unbind it twice.
  SAIEntity& Record(SEntity* entity) {
    SAIEntity* record = player->GetEntityRecord(entity);
    record->Bind(player.get(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    return *record;
  }
  static CAIMilitaryPower Empty() {
    CAIMilitaryPower power;
    power.Reset();
    return power;
  }

  static constexpr BYTE kPlayer = 1;
  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> player;
  WeaponShell* m_pDamage = nullptr;
  WeaponShell* m_pPlain = nullptr;
  std::vector<SEntity*> m_Bound;
};

TEST_F(AIMilitaryPowerUnits, ALiveUnitAddsItsMeanHitPointsAndItsWeaponsDamage) {
  SEntity* soldier = game.Place(TT_SOLDIER, 10, 10, 2);
  ASSERT_NE(soldier, nullptr);
  SAIEntity& record = Record(soldier);
  ASSERT_NE(record.GetArmyElement(), nullptr);
  // Half health separates the mean from both current and maximum hit points: with a maximum of 100
  // the unit has 50 and must count as 75.
  soldier->fHp = soldier->fMaxHp * 0.5f;
  const float hp = (soldier->fHp + soldier->fMaxHp) * 0.5f;
  float perSecond = 0;
  ASSERT_TRUE(CAAttack::GetPrimaryWeapon(soldier)->GetDamageValues(nullptr, nullptr, nullptr, nullptr, &perSecond,
                                                                   nullptr));
  // Without this check a weapon dealing nothing would let the DPS comparisons pass as 0 against 0.
  ASSERT_GT(perSecond, 0.0f);
  CAIMilitaryPower power = Empty();
  power.AddUnit(record, 1.0f);
  const CAIMilitaryPower::CUnitClass& ground = power.m_aClasses[kAIPowerGroundClass];
  EXPECT_EQ(power.m_iCount, 1);
  EXPECT_FLOAT_EQ(ground.afHp[1], hp);
  // The second index, 2, is the damage kind given to the soldier's weapon in SetUp.
  EXPECT_FLOAT_EQ(ground.aafHp[1][2], hp);
  EXPECT_FLOAT_EQ(ground.aafDps[1][2], perSecond);
  EXPECT_FLOAT_EQ(ground.aafHitHp[1][2], 8.0f * hp);
  // The multiplier scales hit points, DPS and hit, not the value.
  CAIMilitaryPower part = Empty();
  part.AddUnit(record, 0.4f);
  EXPECT_FLOAT_EQ(part.m_aClasses[1].aafHp[1][2], hp * 0.4f);
  EXPECT_FLOAT_EQ(part.m_aClasses[1].aafDps[1][2], perSecond * 0.4f);
  // The multiplier enters twice, once through the hit and once through the hit points. With mean
  // hit points of 75, the full record holds 8 x 75 = 600 and this one 3.2 x 30 = 96, which is 0.16
  // of it.
  EXPECT_FLOAT_EQ(part.m_aClasses[1].aafHitHp[1][2], 8.0f * 0.4f * hp * 0.4f);
  EXPECT_FLOAT_EQ(part.m_fValue, power.m_fValue);
}

TEST_F(AIMilitaryPowerUnits, AUnitWithoutDamageValuesAddsItsHitPointsWithoutDps) {
  SEntity* archer = game.Place(TT_ARCHER, 12, 10, 2);
  ASSERT_NE(archer, nullptr);
  CAIMilitaryPower power = Empty();
  power.AddUnit(Record(archer), 1.0f);
  const CAIMilitaryPower::CUnitClass& ground = power.m_aClasses[kAIPowerGroundClass];
  EXPECT_EQ(ground.iCount, 1);
  EXPECT_FLOAT_EQ(ground.afHp[0], (archer->fHp + archer->fMaxHp) * 0.5f);
  EXPECT_EQ(ground.afDps[0], 0.0f);
  EXPECT_EQ(ground.aafHitHp[0][0], 0.0f);
}

// Each unit fails for one reason alone, so a single lost check would change the record.
TEST_F(AIMilitaryPowerUnits, DyingUnitsUnitsWithoutMoverAndType34AddNothing) {
  SEntity* dying = game.Place(TT_SOLDIER, 10, 10, 2);
  SEntity* bare = game.Place(TT_SOLDIER, 12, 12, 2);
  SEntity* skipped = game.Place(TT_SOLDIER, 14, 14, 2);
  ASSERT_TRUE(dying != nullptr && bare != nullptr && skipped != nullptr);
  SAIEntity& dyingRecord = Record(dying);
  SAIEntity& bareRecord = Record(bare);
  SAIEntity& skippedRecord = Record(skipped);
  dying->DeadTime = 5;
  // Kept so that the record has its mover element back before TearDown unbinds it.
  CAIE* mover = bareRecord.apElements[eAIElementMover];
  bareRecord.apElements[eAIElementMover] = nullptr;
  SEntityType skippedType;
  skippedType.etiIndex.dwUniqueId = kAIPowerSkippedTypeUniqueId;
  const SEntityType* kept = skipped->pType;
  // The substitute type is a local of this test, so the entity must get its own type back before
  // the test returns.
  skipped->pType = &skippedType;
  CAIMilitaryPower power = Empty();
  power.AddUnit(dyingRecord, 1.0f);
  power.AddUnit(bareRecord, 1.0f);
  power.AddUnit(skippedRecord, 1.0f);
  skipped->pType = kept;
  bareRecord.apElements[eAIElementMover] = mover;
  dying->DeadTime = 0;
  const CAIMilitaryPower empty = Empty();
  // Comparing all bytes also catches a change in a field that no other test reads.
  EXPECT_EQ(std::memcmp(&power, &empty, sizeof(power)), 0);
}

TEST_F(AIMilitaryPowerUnits, TypeFlagOneDoublesTheMultiplier) {
  SEntity* soldier = game.Place(TT_SOLDIER, 10, 10, 2);
  ASSERT_NE(soldier, nullptr);
  SAIEntity& record = Record(soldier);
  CAIMilitaryPower plain = Empty();
  // Added before the flag is set, since both records come from the same unit and its type's record
  // is changed in between.
  plain.AddUnit(record, 1.0f);
  SAITypeInfo* info = AIGetTypeInfoPart(player.get())->GetTypeRecord(soldier->pType, true);
  ASSERT_NE(info, nullptr);
  info->ucTypeFlag1 = 1;
  CAIMilitaryPower doubled = Empty();
  doubled.AddUnit(record, 1.0f);
  EXPECT_FLOAT_EQ(doubled.m_aClasses[1].fHp, 2.0f * plain.m_aClasses[1].fHp);
  EXPECT_FLOAT_EQ(doubled.m_aClasses[1].aafDps[1][2], 2.0f * plain.m_aClasses[1].aafDps[1][2]);
  EXPECT_FLOAT_EQ(doubled.m_fValue, plain.m_fValue);
}

TEST_F(AIMilitaryPowerUnits, ASetAddsItsLivingUnitsThatPassTheFilter) {
  SEntity* a = game.Place(TT_SOLDIER, 10, 10, 2);
  SEntity* b = game.Place(TT_SOLDIER, 12, 10, 2);
  SEntity* c = game.Place(TT_SOLDIER, 14, 10, 2);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  CAIEntityIdHeap set(player.get());
  set.Add(&Record(a), 0);
  set.Add(&Record(b), 0);
  set.Add(&Record(c), 0);
  // The unit dies after joining the set, so AddArmyUnits itself has to leave it out: three
  // members, two counted.
  c->DeadTime = 7;
  CAIMilitaryPower power = Empty();
  power.AddArmyUnits(set, kAIArmyAny);
  c->DeadTime = 0;
  EXPECT_EQ(power.m_iCount, 2);
  set.Clear();
}

}  // namespace
