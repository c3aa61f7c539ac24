// The battle estimate: what entity types add to a record, the power figure,
// losses, the round-by-round comparison with its report, and the record's
// byte image (written by hand here from the layout) with the refusal of bad
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/tests/AIPowerFixture.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatBits.h"

namespace {

// Fixture for the tests below. gtest builds a new one for each test, so changes a test makes to
// its own types (hit points, weapon, id) are gone by the next. The reference power is different:
// it is reached through static members and would outlive the fixture, so it is reset on both sides
// of each test.
class AIMilitaryPower : public ::testing::Test {
 protected:
  void SetUp() override { CAIMilitaryPower::ResetReferencePower(); }
  void TearDown() override { CAIMilitaryPower::ResetReferencePower(); }
  // Points into the fixture's own types, so a write through it changes the data that later records
  // are built from. Records already built keep the figures they took.
  SEntityType* T(int index) { return &types.Type(index); }
  CAIPowerTypes types;
};

const CAIMilitaryPower::CUnitClass& PowerGround(const CAIMilitaryPower& p) { return p.m_aClasses[kAIPowerGroundClass]; }
const CAIMilitaryPower::CUnitClass& PowerAir(const CAIMilitaryPower& p) { return p.m_aClasses[kAIPowerAirClass]; }

// Reset is needed before use: it sets the class indexes and clears the bytes that the memcmp
// comparisons below look at.
CAIMilitaryPower PowerEmpty() {
  CAIMilitaryPower power;
  power.Reset();
  return power;
}

// ---- Adding entity types

TEST_F(AIMilitaryPower, ResetZeroesEverythingButTheClassIndexes) {
  CAIMilitaryPower power;
  // Filling the object with a non-zero pattern first shows that Reset writes each byte itself and
  // does not rely on memory that happened to be zero.
  std::memset(static_cast<void*>(&power), 0x5A, sizeof(power));
  power.Reset();
  for (int c = 0; c < kAIPowerClasses; ++c) EXPECT_EQ(power.m_aClasses[c].iClass, c);
  CAIMilitaryPower copy = power;
  // The class indexes are the only non-zero content after Reset, so they are cleared in a copy and
  // the rest is compared as raw bytes. Reserved bytes count too, and the later memcmp checks of
  // whole records depend on that.
  for (CAIMilitaryPower::CUnitClass& block : copy.m_aClasses) block.iClass = 0;
  const std::vector<BYTE> zeros(sizeof(copy), 0);
  EXPECT_EQ(std::memcmp(&copy, zeros.data(), sizeof(copy)), 0);
}

TEST_F(AIMilitaryPower, AGroundTypeFillsItsModeAndKindCells) {
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 1}});
  EXPECT_EQ(power.m_iCount, 1);
  EXPECT_FLOAT_EQ(power.m_fValue, 70.0f);  // 60 + 0.5 x 20
  EXPECT_EQ(power.m_iTerrain1Count, 0);
  EXPECT_EQ(power.m_iOtherCount, 1);
  const CAIMilitaryPower::CUnitClass& g = PowerGround(power);
  EXPECT_EQ(g.iCount, 1);
  EXPECT_FLOAT_EQ(g.fHp, 100.0f);
  EXPECT_FLOAT_EQ(g.afHp[1], 100.0f);
  EXPECT_FLOAT_EQ(g.afDps[1], 10.0f);
  // Hits are stored weighted by hit points, here 10 x 100. Sums over several types can then be
  // divided by the hit points again to get an average hit.
  EXPECT_FLOAT_EQ(g.afHitHp[1], 1000.0f);
  EXPECT_FLOAT_EQ(g.afMaxDps[1], 10.0f);
  EXPECT_FLOAT_EQ(g.afCount[1], 1.0f);
  EXPECT_FLOAT_EQ(g.aafDps[1][1], 10.0f);
  EXPECT_FLOAT_EQ(g.aafHp[1][1], 100.0f);
  // A neighbouring kind in the same mode stays empty: hit points go to the type's own kind only,
  // while armour and impression below fill the whole row of kinds.
  EXPECT_FLOAT_EQ(g.aafHp[1][0], 0.0f);
  // Armour of every kind in its mode's cells.
  for (int k = 0; k < kAIPowerKinds; ++k) {
    EXPECT_FLOAT_EQ(g.aafArmourHp[1][k], 100.0f);
    EXPECT_FLOAT_EQ(g.aafImpressionHp[1][k], 100.0f);
    EXPECT_FLOAT_EQ(g.aafArmourHp[0][k], 0.0f);
  }
  EXPECT_EQ(PowerAir(power).iCount, 0);
}

// What each kind of type adds: class, mode, kind, hit points, DPS, hit.
struct SAddCase {
  int iType;
  int iClass;
  int iMode;
  int iKind;
  float fHp;
  float fDps;
  // The hit of a single unit. The record holds it multiplied by the hit points, so the knight's
  // cell is 25 x 300 = 7500.
  float fHit;
};

TEST_F(AIMilitaryPower, EachTypeAddsToItsClassModeAndKind) {
  const SAddCase cases[] = {
      {eAIPowerGlider, 2, 0, 2, 80.0f, 6.0f, 6.0f},       // both bits: mixed, air class
      {eAIPowerRanger, 1, 2, 2, 60.0f, 20.0f, 10.0f},     // air bit alone
      {eAIPowerBrute, 1, 0, 0, 200.0f, 0.0f, 0.0f},       // neither bit: mode 0, no damage
      {eAIPowerKnight, 1, 1, 0, 300.0f, 12.5f, 25.0f},    // ground bit alone
      {eAIPowerCatapult, 1, 1, 3, 150.0f, 20.0f, 40.0f},  // damage inside an area call
  };
  for (const SAddCase& c : cases) {
    SCOPED_TRACE(c.iType);
    // With a single unit the summed DPS and the largest DPS are the same figure, which is why one
    // expected value serves for both cells.
    CAIMilitaryPower power = types.Record("A", {{c.iType, 1}});
    const CAIMilitaryPower::CUnitClass& block = power.m_aClasses[c.iClass];
    EXPECT_EQ(block.iCount, 1);
    EXPECT_FLOAT_EQ(block.afHp[c.iMode], c.fHp);
    EXPECT_FLOAT_EQ(block.aafHp[c.iMode][c.iKind], c.fHp);
    EXPECT_FLOAT_EQ(block.aafDps[c.iMode][c.iKind], c.fDps);
    EXPECT_FLOAT_EQ(block.aafMaxDps[c.iMode][c.iKind], c.fDps);
    EXPECT_FLOAT_EQ(block.aafHitHp[c.iMode][c.iKind], c.fHit * c.fHp);
    EXPECT_EQ(power.m_iTerrain1Count, c.iType == eAIPowerGlider ? 1 : 0);
  }
}

TEST_F(AIMilitaryPower, ATypeWithoutAttackShellAddsNothing) {
  // Three workers leave even the unit count at 0, so a record counts fighting units and not
  // population.
  CAIMilitaryPower power = types.Record("A", {{eAIPowerWorker, 3}});
  CAIMilitaryPower empty = PowerEmpty();
  // The name is part of the compared bytes, so the empty record has to carry the same one.
  empty.SetName("A");
  EXPECT_EQ(std::memcmp(&power, &empty, sizeof(power)), 0);
  // A null type and counts of zero or below are ignored; a negative count does not take units
  // away.
  power.AddEntityType(nullptr);
  power.AddEntityTypes(T(eAIPowerSwordsman), 0);
  power.AddEntityTypes(T(eAIPowerSwordsman), -2);
  EXPECT_EQ(std::memcmp(&power, &empty, sizeof(power)), 0);
}

TEST_F(AIMilitaryPower, AddSumsAndKeepsTheLargerLargestDps) {
  CAIMilitaryPower a = types.Record("A", {{eAIPowerSwordsman, 2}});
  CAIMilitaryPower b = types.Record("B", {{eAIPowerSwordsman, 1}, {eAIPowerGlider, 1}});
  // Lowered below a's 10, so that overwriting with the value added last would give 3 and summing
  // would give 13. Only keeping the larger gives 10.
  b.m_aClasses[1].aafMaxDps[1][1] = 3.0f;
  a.Add(b);
  EXPECT_EQ(a.m_iCount, 4);
  // Two swordsmen are worth 140, a swordsman and a glider 70 + 120 = 190, together 330.
  EXPECT_FLOAT_EQ(a.m_fValue, 330.0f);
  EXPECT_FLOAT_EQ(PowerGround(a).aafDps[1][1], 30.0f);
  EXPECT_FLOAT_EQ(PowerGround(a).aafMaxDps[1][1], 10.0f);
  EXPECT_FLOAT_EQ(PowerAir(a).aafDps[0][2], 6.0f);
  // The terrain counters stay as they were.
  EXPECT_EQ(a.m_iTerrain1Count, 0);
  // Still a's own two swordsmen, although b brought one more unit for each of the two counters.
  // After Add the counters therefore no longer sum up to m_iCount.
  EXPECT_EQ(a.m_iOtherCount, 2);
  EXPECT_STREQ(a.m_szName, "A");
}

// Every figure of every class, mode and kind: sums add, the largest DPS
// keep the larger, cell by cell (the last cell of each table too); a power
// added to itself doubles.
TEST_F(AIMilitaryPower, AddTreatsEveryCellOfEveryClassAndAPowerAddedToItselfDoubles) {
  CAIMilitaryPower a = PowerEmpty();
  CAIMilitaryPower b = PowerEmpty();
  // Each cell gets its own number, so a sum taken from a wrong cell shows up. The values are whole
  // and stay below 2500, where float addition is exact, and the checks can use EXPECT_EQ.
  float v = 1.0f;
  for (CAIMilitaryPower* p : {&a, &b})
    for (CAIMilitaryPower::CUnitClass& c : p->m_aClasses) {
      c.fValue = v++;
      c.fHp = v++;
      for (int m = 0; m < kAIPowerModes; ++m) {
        // The list holds pointers to the block's own arrays, so f[m] writes into the record. The
        // largest DPS per mode is filled independently of the kind cells, so Add must merge it on
        // its own and not work it out from them.
        for (float* f : {c.afHp, c.afDps, c.afHitHp, c.afMaxDps, c.afValue, c.afCount}) f[m] = v++;
        for (int k = 0; k < kAIPowerKinds; ++k) {
          c.aafArmourHp[m][k] = v++;
          c.aafImpressionHp[m][k] = v++;
          c.aafHp[m][k] = v++;
          // Larger in a for odd cells, in b for even ones.
          c.aafMaxDps[m][k] = (p == &a) == ((m * kAIPowerKinds + k) % 2 == 1) ? 1000.0f + v : v;
          // Advanced separately because the line above uses v twice. One record takes 708 numbers,
          // so b's plain values lie 708 above a's; the extra 1000 is enough to make a's odd cells
          // the larger ones.
          ++v;
          c.aafDps[m][k] = v++;
          c.aafHitHp[m][k] = v++;
        }
      }
    }
  CAIMilitaryPower sum = a;
  sum.Add(b);
  for (int i = 0; i < kAIPowerClasses; ++i) {
    const CAIMilitaryPower::CUnitClass& x = a.m_aClasses[i];
    const CAIMilitaryPower::CUnitClass& y = b.m_aClasses[i];
    const CAIMilitaryPower::CUnitClass& z = sum.m_aClasses[i];
    EXPECT_EQ(z.fValue, x.fValue + y.fValue);
    EXPECT_EQ(z.fHp, x.fHp + y.fHp);
    for (int m = 0; m < kAIPowerModes; ++m) {
      EXPECT_EQ(z.afHp[m], x.afHp[m] + y.afHp[m]);
      EXPECT_EQ(z.afDps[m], x.afDps[m] + y.afDps[m]);
      EXPECT_EQ(z.afHitHp[m], x.afHitHp[m] + y.afHitHp[m]);
      EXPECT_EQ(z.afMaxDps[m], std::max(x.afMaxDps[m], y.afMaxDps[m]));
      EXPECT_EQ(z.afValue[m], x.afValue[m] + y.afValue[m]);
      EXPECT_EQ(z.afCount[m], x.afCount[m] + y.afCount[m]);
      for (int k = 0; k < kAIPowerKinds; ++k) {
        EXPECT_EQ(z.aafArmourHp[m][k], x.aafArmourHp[m][k] + y.aafArmourHp[m][k]) << i << m << k;
        EXPECT_EQ(z.aafImpressionHp[m][k], x.aafImpressionHp[m][k] + y.aafImpressionHp[m][k]) << i << m << k;
        EXPECT_EQ(z.aafHp[m][k], x.aafHp[m][k] + y.aafHp[m][k]) << i << m << k;
        EXPECT_EQ(z.aafMaxDps[m][k], std::max(x.aafMaxDps[m][k], y.aafMaxDps[m][k])) << i << m << k;
        EXPECT_EQ(z.aafDps[m][k], x.aafDps[m][k] + y.aafDps[m][k]) << i << m << k;
        EXPECT_EQ(z.aafHitHp[m][k], x.aafHitHp[m][k] + y.aafHitHp[m][k]) << i << m << k;
      }
    }
  }
  CAIMilitaryPower twice = a;
  // Source and target are the same object here. Add must read a cell before changing it and not
  // clear or reread anything in between, or the result would differ from adding a separate equal
  // record.
  twice.Add(twice);
  CAIMilitaryPower copy = a;
  const CAIMilitaryPower other = a;
  copy.Add(other);
  EXPECT_EQ(std::memcmp(twice.m_aClasses, copy.m_aClasses, sizeof copy.m_aClasses), 0);
  // The last cell of the last table in the last block, where a loop bound one too small would
  // show.
  EXPECT_EQ(twice.m_aClasses[2].aafHitHp[2][11], 2.0f * a.m_aClasses[2].aafHitHp[2][11]);
}

// ---- Power

TEST_F(AIMilitaryPower, OneReferenceUnitHasPowerOneAndFourHaveFour) {
  // Power is the square root of hit points times DPS over the same product for the reference unit.
  // One swordsman gives 100 x 10 = 1000 against 1000. Four give 400 x 40 = 16000, a ratio of 16
  // and so a power of 4: power grows in step with the number of equal units.
  EXPECT_FLOAT_EQ(types.Record("A", {{eAIPowerSwordsman, 1}}).GetPower(), 1.0f);
  EXPECT_FLOAT_EQ(types.Record("A", {{eAIPowerSwordsman, 4}}).GetPower(), 4.0f);
  EXPECT_EQ(PowerEmpty().GetPower(), 0.0f);
  // Hit points without damage give a product of 0, so three brutes weigh no more than an empty
  // record.
  EXPECT_EQ(types.Record("A", {{eAIPowerBrute, 3}}).GetPower(), 0.0f);
}

TEST_F(AIMilitaryPower, WithATypeThePowerIsTheRatioToOneUnitOfIt) {
  // A type passed in replaces the swordsman as the unit of measure; the record itself is not
  // altered by that.
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 4}});
  // 400 x 40 over the glider's 80 x 6.
  EXPECT_EQ(power.GetPower(T(eAIPowerGlider)), FastSqrt(400.0f * 40.0f / 480.0f));
  EXPECT_FLOAT_EQ(types.Record("A", {{eAIPowerGlider, 1}}).GetPower(T(eAIPowerGlider)), 1.0f);
}

TEST_F(AIMilitaryPower, TheReferencePowerFollowsTheGameDataLoaded) {
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 1}});
  EXPECT_FLOAT_EQ(power.GetPower(), 1.0f);
  // Data loaded again with a stronger reference unit.
  T(eAIPowerSwordsman)->fP.MaxHp = 400.0f;
  // The record was filled before the change and still holds 100 x 10 = 1000, while the reference
  // is now 400 x 10 = 4000. The root of 1/4 is 0.5. Entity 0 is passed as the start of the whole
  // table, so the types must lie next to each other.
  SetGlobalEntityTypes(T(0), kAIPowerTypeCount);
  EXPECT_FLOAT_EQ(power.GetPower(), 0.5f);
  // Data without the reference type: 1.0.
  T(eAIPowerSwordsman)->etiIndex.dwUniqueId = 9999;
  // The reference unit is found by its unique id, so a changed id hides it although the type is
  // still in the table. With 1.0 as divisor the power becomes the plain root of 1000.
  SetGlobalEntityTypes(T(0), kAIPowerTypeCount);
  EXPECT_FLOAT_EQ(CAIMilitaryPower::GetReferencePower(), 1.0f);
  EXPECT_FLOAT_EQ(power.GetPower(), FastSqrt(1000.0f));
}

TEST_F(AIMilitaryPower, AReferenceTypeWithoutWeaponGivesOne) {
  // Without a weapon the reference product would be 0 and could not serve as a divisor, so the
  // fallback is the same 1.0 as for a missing type.
  T(eAIPowerSwordsman)->AttackShell.reset();
  SetGlobalEntityTypes(T(0), kAIPowerTypeCount);
  EXPECT_FLOAT_EQ(CAIMilitaryPower::GetReferencePower(), 1.0f);
}

// ---- Damage against targets

TEST_F(AIMilitaryPower, ArmourAboveTheAverageHitGivesNoDamage) {
  CAIMilitaryPower swords = types.Record("A", {{eAIPowerSwordsman, 3}});
  CAIMilitaryPower knights = types.Record("B", {{eAIPowerKnight, 1}});
  // Knights' armour 50 against a hit of 10: nothing, and never below 0.
  EXPECT_EQ(swords.GetDpsAgainst(knights, kAIPowerGroundClass, 1, true), 0.0f);
  EXPECT_EQ(PowerGround(swords).EffectiveDps(1, 1, &PowerGround(knights), 1), 0.0f);
  // The knights' hit of 25 against armour 1 and impression 1: 12.5 x 24/25.
  EXPECT_FLOAT_EQ(knights.GetDpsAgainst(swords, kAIPowerGroundClass, 1, true), 12.0f);
  // The impression of the target scales: 10 x (10 - 0) / 10 x 0.5 against
  // unarmoured half-impression targets.
  CAIMilitaryPower soft = types.Record("C", {{eAIPowerKnight, 1}});
  // The whole row of kinds in the knight's mode is cleared, so the result does not depend on which
  // kind the swordsmen strike with.
  for (float& armour : soft.m_aClasses[1].aafArmourHp[1]) armour = 0;
  // Three swordsmen deal 30 DPS. With no armour nothing is taken off, and the impression of one
  // half leaves 15.
  EXPECT_FLOAT_EQ(swords.GetDpsAgainst(soft, kAIPowerGroundClass, 1, false), 30.0f * 0.5f);
}

TEST_F(AIMilitaryPower, GroupHitPointsByClassAndMode) {
  // One unit in each group: 100 points on the ground in mode 1, 60 on the ground in mode 2, and 80
  // in the air in mode 0.
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 1}, {eAIPowerRanger, 1}, {eAIPowerGlider, 1}});
  EXPECT_FLOAT_EQ(power.GetGroupHp(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(power.GetGroupHp(1, 2), 60.0f);
  EXPECT_FLOAT_EQ(power.GetGroupHp(1, 4), 160.0f);
  EXPECT_FLOAT_EQ(power.GetGroupHp(2, 0), 80.0f);
  // Class 0 is not read as a single block here: it gathers all three units, 100 + 60 + 80. Class
  // 3, which has no block of its own, likewise yields the glider's 80 for mode 0, while mode 3
  // yields 0.
  EXPECT_FLOAT_EQ(power.GetGroupHp(0, 4), 240.0f);
  EXPECT_FLOAT_EQ(power.GetGroupHp(3, 0), 80.0f);
  EXPECT_EQ(power.GetGroupHp(1, 3), 0.0f);
}

// ---- Losses

TEST_F(AIMilitaryPower, AThreeUnitBlockHitForFortyPercentLosesTwo) {
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 3}});
  float classPct = 0;
  float groupPct = 0;
  // 120 of 300 points is 40 percent, so 60 percent of each summed figure is left. Three units
  // become 1.8: the fractional count keeps that, while the whole count is cut down to 1.
  power.ApplyLoss(power.m_aClasses[1], 120.0f, kAIPowerAllModes, &classPct, &groupPct);
  EXPECT_EQ(PowerGround(power).iCount, 1);
  EXPECT_FLOAT_EQ(classPct, 40.0f);
  EXPECT_FLOAT_EQ(groupPct, 40.0f);
  EXPECT_FLOAT_EQ(PowerGround(power).fHp, 180.0f);
  EXPECT_FLOAT_EQ(PowerGround(power).afHp[1], 180.0f);
  EXPECT_FLOAT_EQ(PowerGround(power).afCount[1], 1.8f);
  // The side's own count and value stay.
  EXPECT_EQ(power.m_iCount, 3);
  EXPECT_FLOAT_EQ(power.m_fValue, 210.0f);
}

struct SOneUnitLoss {
  float fAmount;
  LONG iMode;
  bool bWiped;
};

// Cutting the count down would turn 0.01 of a unit into 0, so a single unit is kept as long as a
// point is left. A hit of 99 leaves 1 point and the unit stays; 99.5 leaves half a point and the
// group is wiped, with the loss reported as the full 100 percent. Overkill such as 250 is capped
// at 100 percent as well.
TEST_F(AIMilitaryPower, AOneUnitBlockKeepsItsUnitUnlessLessThanOnePointIsLeft) {
  const SOneUnitLoss cases[] = {
      {99.0f, kAIPowerAllModes, false}, {99.5f, kAIPowerAllModes, true}, {100.0f, kAIPowerAllModes, true},
      {99.0f, 1, false},                {99.5f, 1, true},                {250.0f, 1, true},
  };
  for (const SOneUnitLoss& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fAmount << " mode " << c.iMode);
    CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 1}});
    float classPct = 0;
    float groupPct = 0;
    power.ApplyLoss(power.m_aClasses[1], c.fAmount, c.iMode, &classPct, &groupPct);
    EXPECT_EQ(PowerGround(power).iCount, c.bWiped ? 0 : 1);
    // Unlike a partial loss, a wipe does reach the side's own count and value.
    EXPECT_EQ(power.m_iCount, c.bWiped ? 0 : 1);
    EXPECT_FLOAT_EQ(groupPct, c.bWiped ? 100.0f : c.fAmount);
    if (c.bWiped) {
      EXPECT_FLOAT_EQ(PowerGround(power).afHp[1], 0.0f);
      EXPECT_FLOAT_EQ(power.m_fValue, 0.0f);
    } else {
      // The remainder is small beside the figures it was worked out from, so rounding is allowed
      // for with a fixed tolerance.
      EXPECT_NEAR(PowerGround(power).afHp[1], 100.0f - c.fAmount, 1e-4f);
    }
  }
}

TEST_F(AIMilitaryPower, AfterAPartialLossTheLargestDpsKeepsItsValue) {
  CAIMilitaryPower power = types.Record("A", {{eAIPowerKnight, 1}, {eAIPowerSwordsman, 3}});
  float classPct = 0;
  float groupPct = 0;
  // The group has 300 + 3 x 100 = 600 points, so 300 is half. The summed DPS halves, 30 to 15 and
  // 12.5 to 6.25, but the largest DPS describes one unit's attack, and the survivors still strike
  // as hard as before.
  power.ApplyLoss(power.m_aClasses[1], 300.0f, 1, &classPct, &groupPct);
  const CAIMilitaryPower::CUnitClass& g = PowerGround(power);
  EXPECT_FLOAT_EQ(groupPct, 50.0f);
  EXPECT_FLOAT_EQ(g.aafDps[1][1], 15.0f);
  EXPECT_FLOAT_EQ(g.aafMaxDps[1][1], 10.0f);
  EXPECT_FLOAT_EQ(g.aafMaxDps[1][0], 12.5f);
  EXPECT_FLOAT_EQ(g.afMaxDps[1], 12.5f);
  EXPECT_FLOAT_EQ(g.aafDps[1][0], 6.25f);
}

TEST_F(AIMilitaryPower, WipingAGroupTakesItsUnitsFromBlockAndSide) {
  CAIMilitaryPower power = types.Record("A", {{eAIPowerSwordsman, 2}, {eAIPowerRanger, 1}});
  // Two swordsmen go with 200 points and a value of 140, leaving the ranger's 60 points and 190 -
  // 140 = 50. The block keeps its class index because it still has a group.
  power.WipeGroup(power.m_aClasses[1], 1);
  EXPECT_EQ(power.m_iCount, 1);
  EXPECT_EQ(PowerGround(power).iCount, 1);
  EXPECT_FLOAT_EQ(PowerGround(power).fHp, 60.0f);
  EXPECT_FLOAT_EQ(power.m_fValue, 50.0f);
  EXPECT_EQ(PowerGround(power).afMaxDps[1], 0.0f);
  EXPECT_FLOAT_EQ(PowerGround(power).afHp[2], 60.0f);
  EXPECT_EQ(PowerGround(power).iClass, 1);
  power.WipeGroup(power.m_aClasses[1], kAIPowerAllModes);
  EXPECT_EQ(power.m_iCount, 0);
  // Wiping all modes clears the block completely, its class index included. That is why a byte
  // image may carry class index 0 in a later block.
  EXPECT_EQ(PowerGround(power).iClass, 0);
}

// ---- The comparison

struct SCompareCase {
  const char* pszName;
  std::vector<std::pair<int, LONG>> a;
  std::vector<std::pair<int, LONG>> b;
  float fRate;
  // Compares what the sides lost in value, so it can differ from the power rate: one brute against
  // two gives 1.0 in power but 2.0 in resources, the second side losing twice the value.
  float fResourceRate;
};

CAIMilitaryPower PowerRecordOf(CAIPowerTypes& types, const char* name, const std::vector<std::pair<int, LONG>>& units) {
  CAIMilitaryPower power = types.Record(name, {});
  for (const auto& [type, n] : units) power.AddEntityTypes(&types.Type(type), n);
  return power;
}

TEST_F(AIMilitaryPower, TheComparisonsEdgeCases) {
  // The glider made air-only: it cannot hit ground.
  types.Weapon(eAIPowerGlider).cBreakMedia = 2;
  // The round figures are fixed answers and not results of a fight: 100 for an empty opponent,
  // 0.01 for an empty own side, 999 when neither can hit the other. Two empty records give 100, so
  // the empty opponent takes precedence over the empty own side.
  const SCompareCase cases[] = {
      {"against an empty record", {{eAIPowerSwordsman, 2}}, {}, 100.0f, 100.0f},
      {"an empty record against one", {}, {{eAIPowerSwordsman, 2}}, 0.01f, 0.01f},
      {"two empty records", {}, {}, 100.0f, 100.0f},
      {"identical records", {{eAIPowerSwordsman, 2}, {eAIPowerGlider, 1}}, {{eAIPowerSwordsman, 2}, {eAIPowerGlider, 1}},
       1.0f, 1.0f},
      {"ground-only against air that cannot hit ground", {{eAIPowerSwordsman, 3}}, {{eAIPowerGlider, 2}}, 999.0f,
       999.0f},
      // Sides without damage have power 0: both count as lost whole.
      {"unarmed against unarmed", {{eAIPowerBrute, 1}}, {{eAIPowerBrute, 2}}, 1.0f, 2.0f},
  };
  for (const SCompareCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const CAIMilitaryPower a = PowerRecordOf(types, "A", c.a);
    const CAIMilitaryPower b = PowerRecordOf(types, "B", c.b);
    const CAIMilitaryPower aBefore = a;
    const CAIMilitaryPower bBefore = b;
    float resourceRate = -1;
    float ownRemaining = -1;
    float otherRemaining = -1;
    // A running total of the phase nodes made so far. If it has not moved after the call, no round
    // was set up.
    const DWORD nodesBefore = CAIMilitaryPower::GetPhaseNodesMade();
    EXPECT_FLOAT_EQ(a.BattleCompare(b, nullptr, &resourceRate, &ownRemaining, &otherRemaining), c.fRate);
    EXPECT_FLOAT_EQ(resourceRate, c.fResourceRate);
    if (c.fRate == 999.0f || c.a.empty() || c.b.empty()) {
      // Nothing was fought: every side keeps its value.
      EXPECT_FLOAT_EQ(ownRemaining, a.m_fValue);
      EXPECT_FLOAT_EQ(otherRemaining, b.m_fValue);
    }
    if (c.fRate == 999.0f) EXPECT_EQ(CAIMilitaryPower::GetPhaseNodesMade(), nodesBefore);
    // The records passed in are never changed.
    EXPECT_EQ(std::memcmp(&a, &aBefore, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(&b, &bBefore, sizeof(b)), 0);
  }
}

TEST_F(AIMilitaryPower, IdenticalRecordsLoseEquallyAndTheSecondWins) {
  const CAIMilitaryPower a = types.Record("Red", {{eAIPowerSwordsman, 2}});
  const CAIMilitaryPower b = types.Record("Blue", {{eAIPowerSwordsman, 2}});
  std::string report;
  float ownRemaining = -1;
  float otherRemaining = -1;
  EXPECT_FLOAT_EQ(a.BattleCompare(b, &report, nullptr, &ownRemaining, &otherRemaining), 1.0f);
  EXPECT_FLOAT_EQ(ownRemaining, 0.0f);
  EXPECT_FLOAT_EQ(otherRemaining, 0.0f);
  // Both sides end at nothing, so neither really wins; on a tie the report names the second
  // record.
  EXPECT_NE(report.find("\nBlue win the battle with 100.0/100.0 Loss percentage."), std::string::npos) << report;
}

TEST_F(AIMilitaryPower, TheOutputsAreWrittenOnlyWhereGiven) {
  const CAIMilitaryPower a = types.Record("Red", {{eAIPowerSwordsman, 3}});
  const CAIMilitaryPower b = types.Record("Blue", {{eAIPowerSwordsman, 1}});
  // Left out, the optional outputs must not affect the result, so the same fight with them has to
  // return exactly this rate.
  const float rate = a.BattleCompare(b, nullptr);
  float resourceRate = 0;
  float ownRemaining = 0;
  float otherRemaining = 0;
  EXPECT_EQ(a.BattleCompare(b, nullptr, &resourceRate, &ownRemaining, &otherRemaining), rate);
  EXPECT_GT(rate, 1.0f);
  EXPECT_GT(ownRemaining, 0.0f);
  EXPECT_LT(ownRemaining, a.m_fValue);
  EXPECT_FLOAT_EQ(otherRemaining, 0.0f);
}

// Blank lines are kept as empty strings, but a line break at the very end adds no entry, so the
// expected list needs none for it.
std::vector<std::string> PowerLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// The starting powers are the roots of 180 x 16 / 1000 and 120 x 40 / 1000, so 1.7 and 2.2. Round
// 1 lasts until the rangers' 40 DPS has used up the glider's 80 points, 2 seconds, in which Red's
// 16 DPS takes 32 of 120 points, or 26.7 percent. The air-only rangers cannot hit the swordsman,
// whose 10 DPS needs 8.8 seconds for the remaining 88 points.
TEST_F(AIMilitaryPower, TheReportOfATwoRoundFight) {
  const CAIMilitaryPower a = types.Record("Red", {{eAIPowerSwordsman, 1}, {eAIPowerGlider, 1}});
  const CAIMilitaryPower b = types.Record("Blue", {{eAIPowerRanger, 2}});
  // The report is appended, so text already in the string must survive as the first line.
  std::string report = "before";
  float resourceRate = 0;
  const float rate = a.BattleCompare(b, &report, &resourceRate);
  const std::vector<std::string> expected = {
      "before",
      "Battle compare   Red vs Blue  (1.7 vs 2.2) ",
      "",
      "Round 1.  length (2.0 sec)",
      "Red killed 26.7(26.7/all) percent of Blue GROUND to AIR hit units.",
      "Blue killed 100.0(100.0/all) percent of Red AIR to MIXED hit units.",
      "Powers remaining (1.0/1.6)  Loss (0.7/0.6)",
      "",
      "Round 2.  length (8.8 sec)",
      "Red killed 100.0(100.0/all) percent of Blue GROUND to AIR hit units.",
      "Powers remaining (1.0/0.0)  Loss (0.0/1.6)",
      "And the battle is over ...",
      "",
      "Red win the battle with 41.1/100.0 Loss percentage.",
      "Loss power 0.7 / 2.2  resource 78.0 / 100.0",
      "Power rates 2.43 / 0.41   Resource rates 1.28 / 0.78",
  };
  EXPECT_EQ(PowerLinesOf(report), expected) << report;
  // The rate is the other side's loss share over the own one. Red falls from power 1.697 to 1.0, a
  // loss of 41.07 percent, and 100 / 41.07 is 2.4346.
  EXPECT_NEAR(rate, 2.4346f, 0.001f);
  // Resources lost are the value times the loss share: 190 x 0.4107 = 78.0 for Red and the full
  // 100 for Blue, and 100 / 78.0 gives 1.28. The glider's own value of 120 does not enter
  // directly.
  EXPECT_NEAR(resourceRate, 1.2814f, 0.001f);
  // The same fight without a report gives the same figures.
  float quietResourceRate = 0;
  EXPECT_EQ(a.BattleCompare(b, nullptr, &quietResourceRate), rate);
  EXPECT_EQ(quietResourceRate, resourceRate);
}

TEST_F(AIMilitaryPower, ARoundMakesAtMostFourNodesAirFirst) {
  const CAIMilitaryPower a = types.Record("A", {{eAIPowerSwordsman, 2}, {eAIPowerGlider, 2}});
  const CAIMilitaryPower b = types.Record("B", {{eAIPowerRanger, 2}, {eAIPowerGlider, 1}, {eAIPowerSwordsman, 1}});
  // The nodes point back at the attacking record, so working copies are used, and they must live
  // as long as the chain is read.
  CAIMilitaryPower ca = a;
  CAIMilitaryPower cb = b;
  _VElementChain chain;
  // Each call adds the nodes of its first record, aimed at the groups of the last. The order of
  // the two calls is therefore the order of the sides in the chain.
  AIAddPhaseNodes(ca, chain, cb);
  AIAddPhaseNodes(cb, chain, ca);
  ASSERT_EQ(chain.count, 4);
  struct SNode {
    CAIMilitaryPower* pAttacker;
    LONG iClass;
    LONG iMode;
    BYTE bMixed;
  };
  // Class and mode name the group under attack, not the attackers. B's rangers, ground units in
  // mode 2, get no node in this round although A's swordsmen could reach them; at most one air and
  // one ground group is taken per side.
  const SNode expected[] = {
      {&ca, 2, 0, 1},  // the enemy's air first, with the mixed attackers
      {&ca, 1, 1, 0},  // then its ground-hitting ground units
      {&cb, 2, 0, 1},
      {&cb, 1, 1, 0},
  };
  int i = 0;
  for (_VElement* e = chain.head; e != nullptr; e = e->next, ++i) {
    // The chain links base elements, so the cast is needed to reach the node's fields; only phase
    // nodes were put into it.
    auto* node = static_cast<CAIMilitaryPower_PhaseNode*>(e);
    SCOPED_TRACE(i);
    EXPECT_EQ(node->m_pAttacker, expected[i].pAttacker);
    EXPECT_EQ(node->m_iClass, expected[i].iClass);
    EXPECT_EQ(node->m_iMode, expected[i].iMode);
    EXPECT_EQ(node->m_bWithMixed, expected[i].bMixed);
  }
  // The same chain is used again below, and old nodes would spoil both its count and its head.
  chain.DeleteAll();
  // Without ground units of its own the attacker looks at mixed ground
  // groups first.
  CAIMilitaryPower fliers = types.Record("C", {{eAIPowerGlider, 1}});
  CAIMilitaryPower brutes = types.Record("D", {{eAIPowerBrute, 1}, {eAIPowerSwordsman, 1}});
  AIAddPhaseNodes(fliers, chain, brutes);
  ASSERT_EQ(chain.count, 1);
  // The brute's group is chosen although the swordsman in mode 1 is the one that can do damage.
  // With ground units of its own, as in the first part, the attacker took mode 1 instead.
  EXPECT_EQ(static_cast<CAIMilitaryPower_PhaseNode*>(chain.head)->m_iMode, 0);
  chain.DeleteAll();
}

// ---- The byte image

void PowerPutWord(std::vector<BYTE>& image, std::size_t offset, DWORD value) {
  // Writes the low byte first whatever the byte order of the machine, so the expected image does
  // not depend on how the host lays out a DWORD. The offset must leave room for four bytes;
  // nothing checks it.
  for (int i = 0; i < 4; ++i) image[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}
void PowerPutReal(std::vector<BYTE>& image, std::size_t offset, float value) { PowerPutWord(image, offset, FloatBits(value)); }

// A swordsman and a glider, written from the layout: block 1 at 1000,
// block 2 at 1960, inside a block the [3] arrays at 16..76 and the [3][12]
// arrays at 88..808 (mode-major).
std::vector<BYTE> GoldenPairImage() {
  // What is not written below stays zero, and that is part of the expectation: block 0, which
  // starts at 40 behind the 32 name bytes, the unused cells and the reserved bytes. A block takes
  // 960 bytes: 88, then six tables of 144, then 8 reserved.
  std::vector<BYTE> image(kAIMilitaryPowerBytes, 0);
  PowerPutWord(image, 0, 2);
  PowerPutReal(image, 4, 190.0f);
  std::memcpy(&image[8], "Pair", 4);
  constexpr std::size_t g = 1000;
  PowerPutWord(image, g + 0, 1);
  PowerPutWord(image, g + 4, 1);
  PowerPutReal(image, g + 8, 70.0f);
  PowerPutReal(image, g + 12, 100.0f);
  // The added 4 steps over mode 0 to the swordsman's mode 1. The glider further down is in mode 0
  // and needs no such step.
  PowerPutReal(image, g + 16 + 4, 100.0f);
  PowerPutReal(image, g + 28 + 4, 10.0f);
  PowerPutReal(image, g + 40 + 4, 1000.0f);
  PowerPutReal(image, g + 52 + 4, 10.0f);
  PowerPutReal(image, g + 64 + 4, 70.0f);
  PowerPutReal(image, g + 76 + 4, 1.0f);
  for (std::size_t k = 0; k < 12; ++k) {
    // Tables are stored mode by mode with twelve kinds each, so 12 + k is kind k of mode 1. Both
    // armour and impression are 1 for the swordsman, which times 100 points gives 100 in each
    // cell.
    PowerPutReal(image, g + 88 + (12 + k) * 4, 100.0f);
    PowerPutReal(image, g + 232 + (12 + k) * 4, 100.0f);
  }
  // Only kind 1 of mode 1 holds the unit itself: cell 13, 52 bytes into the table.
  PowerPutReal(image, g + 376 + (12 + 1) * 4, 100.0f);
  PowerPutReal(image, g + 520 + (12 + 1) * 4, 10.0f);
  PowerPutReal(image, g + 664 + (12 + 1) * 4, 10.0f);
  PowerPutReal(image, g + 808 + (12 + 1) * 4, 1000.0f);
  constexpr std::size_t a = 1960;
  PowerPutWord(image, a + 0, 2);
  PowerPutWord(image, a + 4, 1);
  PowerPutReal(image, a + 8, 120.0f);
  PowerPutReal(image, a + 12, 80.0f);
  PowerPutReal(image, a + 16, 80.0f);
  PowerPutReal(image, a + 28, 6.0f);
  PowerPutReal(image, a + 40, 480.0f);
  PowerPutReal(image, a + 52, 6.0f);
  PowerPutReal(image, a + 64, 120.0f);
  PowerPutReal(image, a + 76, 1.0f);
  // Only the impression row is filled: the glider has no armour, so its cells at 88 stay zero.
  for (std::size_t k = 0; k < 12; ++k) PowerPutReal(image, a + 232 + k * 4, 80.0f);
  PowerPutReal(image, a + 376 + 2 * 4, 80.0f);
  PowerPutReal(image, a + 520 + 2 * 4, 6.0f);
  PowerPutReal(image, a + 664 + 2 * 4, 6.0f);
  PowerPutReal(image, a + 808 + 2 * 4, 480.0f);
  // One unit for each terrain counter: the glider in the first, the swordsman in the second.
  PowerPutWord(image, 2920, 1);
  PowerPutWord(image, 2924, 1);
  return image;
}

std::vector<BYTE> PowerWritten(CAIMilitaryPower& power) {
  CXxxDArrayBase array;
  {
    // The inner scope ends the stream before the array is read, so the bytes are taken only after
    // the stream has finished with it. The record cannot be const because Serialize both reads and
    // writes, depending on the stream.
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    power.Serialize(stream);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

// The code reading the bytes throws, 0 when they are read.
DWORD PowerReadCode(CAIMilitaryPower& power, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  // The stream reads from the vector's own memory. The vector is a by-value parameter and outlives
  // the local stream, so it stays valid for the whole read.
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    power.Serialize(stream);
  } catch (CXxxException& e) {
    // Only the library's exception is turned into a code. Anything else passes through and fails
    // the test that made the call.
    return e.GetCode();
  }
  return 0;
}

TEST_F(AIMilitaryPower, TheRecordIsWrittenAsItsLayoutSays) {
  CAIMilitaryPower power = types.Record("Pair", {{eAIPowerSwordsman, 1}, {eAIPowerGlider, 1}});
  // Bytes the writer must not show: the reserved bytes, the name's tail.
  std::memset(power.m_aClasses[1].abReserved, 0xEE, 8);
  power.m_szName[20] = 'x';
  EXPECT_EQ(PowerWritten(power), GoldenPairImage());
}

TEST_F(AIMilitaryPower, TheGoldenImageReadsBackToEqualFields) {
  CAIMilitaryPower power = PowerEmpty();
  ASSERT_EQ(PowerReadCode(power, GoldenPairImage()), 0u);
  CAIMilitaryPower expected = types.Record("Pair", {{eAIPowerSwordsman, 1}, {eAIPowerGlider, 1}});
  // Comparing the raw bytes also covers the parts of the object that the field checks elsewhere do
  // not look at.
  EXPECT_EQ(std::memcmp(&power, &expected, sizeof(power)), 0);
  EXPECT_EQ(PowerWritten(power), GoldenPairImage());
}

struct SBadImage {
  const char* pszWhat;
  std::size_t uOffset;
  // Written over the four bytes at uOffset as they are, so a count and the bit pattern of a float
  // can share the field.
  DWORD dwValue;
  DWORD dwCode;
};

TEST_F(AIMilitaryPower, BadBytesAreRefusedAndLeaveTheRecord) {
  // Bit patterns of a quiet NaN and of positive infinity. A plain test for below zero lets both
  // through, since a NaN compares false with everything, so the reader needs a separate check for
  // finite values.
  const DWORD nan = 0x7FC00000u;
  const DWORD inf = 0x7F800000u;
  const DWORD minusOne = FloatBits(-1.0f);
  const SBadImage cases[] = {
      {"negative count", 0, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {"negative value", 4, minusOne, XXX_E_BADFORMAT},
      {"class index 3", 1000, 3, XXX_E_BADFORMAT},
      {"class index -1", 1960, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {"negative block count", 1004, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {"hit points not a number", 1012, nan, XXX_E_BADFORMAT},
      {"negative DPS", 1000 + 28 + 4, minusOne, XXX_E_BADFORMAT},
      {"negative largest DPS cell", 1960 + 520, minusOne, XXX_E_BADFORMAT},
      {"infinite armour", 1000 + 88, inf, XXX_E_BADFORMAT},
      {"negative cell hit points", 1000 + 376 + 4 * 13, minusOne, XXX_E_BADFORMAT},
      {"negative terrain counter", 2920, 0xFFFFFFFFu, XXX_E_BADFORMAT},
      {"negative other counter", 2924, 0x80000000u, XXX_E_BADFORMAT},
      {"scratch not finite", 2928, inf, XXX_E_BADFORMAT},
      // Limits that are accepted: armour and impression may be negative,
      // class index 0 in any block, the count at its largest.
      {"negative armour", 1000 + 88, minusOne, 0},
      {"negative impression", 1000 + 232, minusOne, 0},
      {"class index 0 in block 2", 1960, 0, 0},
      {"class index 2 in block 1", 1000, 2, 0},
      {"largest count", 0, 0x7FFFFFFFu, 0},
  };
  for (const SBadImage& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    // Each case starts from a good image again, so the one changed word is the only reason for its
    // result.
    std::vector<BYTE> image = GoldenPairImage();
    PowerPutWord(image, c.uOffset, c.dwValue);
    // The record starts with content unlike the image's. A reader that stored fields as it went
    // would leave traces here, above all for the cases near the end of the image, so checking has
    // to be finished before the record is touched.
    CAIMilitaryPower power = types.Record("Kept", {{eAIPowerRanger, 2}});
    const CAIMilitaryPower before = power;
    // The accepted class indexes show that the reader checks the range 0 to 2 and does not demand
    // that the index match the block's position.
    EXPECT_EQ(PowerReadCode(power, image), c.dwCode);
    if (c.dwCode != 0) EXPECT_EQ(std::memcmp(&power, &before, sizeof(power)), 0);
  }
}

TEST_F(AIMilitaryPower, ANameMustEndInsideItsBytes) {
  std::vector<BYTE> image = GoldenPairImage();
  // The name field has 32 bytes. 31 letters leave the last one as the terminating zero, the
  // longest name that is accepted.
  std::memset(&image[8], 'n', 31);
  CAIMilitaryPower power = PowerEmpty();
  ASSERT_EQ(PowerReadCode(power, image), 0u);
  EXPECT_EQ(std::strlen(power.m_szName), 31u);
  // With the last byte filled there is no zero inside the field, and strlen on the name would run
  // on into the first block.
  image[8 + 31] = 'n';
  EXPECT_EQ(PowerReadCode(power, image), XXX_E_BADFORMAT);
  // Bytes after the terminating zero are not kept.
  image = GoldenPairImage();
  // Byte 10 of the name lies behind the end of "Pair". It is accepted on reading but dropped, so
  // writing the record again gives the plain image.
  image[8 + 10] = 'z';
  ASSERT_EQ(PowerReadCode(power, image), 0u);
  EXPECT_EQ(PowerWritten(power), GoldenPairImage());
}

TEST_F(AIMilitaryPower, AShortStreamGivesTheStreamsCode) {
  std::vector<BYTE> image = GoldenPairImage();
  // One missing byte is enough. The failure comes at the very end of the read, after the other
  // fields were already available, and the record must still be unchanged.
  image.pop_back();
  CAIMilitaryPower power = types.Record("Kept", {{eAIPowerRanger, 2}});
  const CAIMilitaryPower before = power;
  // The stream's own error comes through as it is and is not turned into XXX_E_BADFORMAT, so a
  // caller can tell a truncated image from one with bad content. An image of no bytes gives the
  // same code.
  EXPECT_EQ(PowerReadCode(power, image), 0x80048005u);
  EXPECT_EQ(std::memcmp(&power, &before, sizeof(power)), 0);
  EXPECT_EQ(PowerReadCode(power, {}), 0x80048005u);
}

}  // namespace
