/*
 * Tests the passes that rewrite the global entity type table once it is loaded: the server rules,
 * the adjustments and the finishing pass. Both fixtures install a vector of their own as the
 * global table and put the saved pointer and count back in TearDown, so no later test sees a table
 * that is gone. Entry 0 is the empty type, so the count handed over is the vector's size less one.
 * The passes change types in place: a test sets values, runs a pass and reads the same shells
 * again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gameserver/server/ServerRules.h"
#include "world/entities/EntityTypePasses.h"
#include "world/entities/EntityTypes.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Two types: a builder of sites with a weapon, and a production. The
// weapon shell is shared, as the game data's weapon shells are.
struct ServerRulePass : ::testing::Test {
  // One test also calls this between its cases, so it has to reset whatever the pass may change:
  // the types with their shells, and the flags of the shared weapon.
  void SetUp() override {
    savedTypes = g_pEntityTypes;
    savedCount = g_wEntityTypeCount;
    for (int i = 0; i < ServerRules::kSwitchCount; ++i) savedSwitches[i] = g_ServerRules.m_abSwitch[i];
    types = std::vector<SEntityType>(3);
    // The value contains bit 0x10, the one the weapon switch clears: 0x31 becomes 0x21 and the
    // other bits stay.
    weapon.dwFlags = 0x31;
    SEntityType& site = types[1];
    site.AttackShell = std::make_unique<AttackShell>();
    // The shell is referred to by a plain pointer, so what the pass does to it can be read from
    // the fixture's own weapon.
    site.AttackShell->weapons.emplace_back().pWeapon = &weapon;
    site.OnBuildShell = std::make_unique<OnBuildShell>();
    // With this index the condition counts as set, so a pass that drops it turns IsSet to false.
    site.OnBuildShell->pTgAC_Condition.iIndex = 4;
    site.OnBuildShell->resources.af[0] = 50.0f;
    site.OnBuildShell->resources.af[3] = 2.0f;
    site.OnBuildShell->fBuildTime = 7.0f;
    SEntityType& unit = types[2];
    unit.OnProduceShell = std::make_unique<OnProduceShell>();
    unit.OnProduceShell->pTg_Condition.iIndex = 9;
    unit.OnProduceShell->resources.af[1] = 30.0f;
    unit.OnProduceShell->fBuildTime = 4000.0f;
    SetGlobalEntityTypes(types.data(), 2);
  }
  void TearDown() override {
    SetGlobalEntityTypes(savedTypes, savedCount);
    for (int i = 0; i < ServerRules::kSwitchCount; ++i) g_ServerRules.m_abSwitch[i] = savedSwitches[i];
  }
  // Turns on one of the first five switches and the others of the five off. A value of -1 matches
  // none of them, which gives the case with no rule active.
  void Switch(int which) {
    for (int i = 0; i < 5; ++i) g_ServerRules.m_abSwitch[i] = i == which ? 1 : 0;
  }

  SEntityType* savedTypes = nullptr;
  WORD savedCount = 0;
  BYTE savedSwitches[ServerRules::kSwitchCount] = {};
  WeaponShell weapon;
  std::vector<SEntityType> types;
};

TEST_F(ServerRulePass, EachSwitchChangesOnlyWhatItNames) {
  const struct {
    int which;
    DWORD weaponFlags;
    bool buildCondition;
    float buildCost;
    bool produceCondition;
    float produceTime;
    float produceCost;
  } cases[] = {
      {-1, 0x31, true, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeWeapons, 0x21, true, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeBuild, 0x31, false, 50.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoCostBuild, 0x31, true, 0.0f, true, 4000.0f, 30.0f},
      {ServerRules::NoTreeProduce, 0x31, true, 50.0f, false, 1.0f, 30.0f},
      {ServerRules::NoCostProduce, 0x31, true, 50.0f, true, 4000.0f, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.which);
    // The pass changes the types for good: a cost set to 0 does not return when the switch goes
    // off, so each case needs new types. TearDown has to come first, or SetUp would save the
    // fixture's own table and switches as the ones to restore.
    TearDown();
    SetUp();
    Switch(k.which);
    ApplyServerRulesToEntityTypes();
    EXPECT_EQ(weapon.dwFlags, k.weaponFlags);
    EXPECT_EQ(types[1].OnBuildShell->pTgAC_Condition.IsSet(), k.buildCondition);
    EXPECT_EQ(types[1].OnBuildShell->resources.af[0], k.buildCost);
    // The second resource must share the fate of the first: the switch clears the whole cost, and
    // the other rules leave 50 and 2 as they are.
    EXPECT_EQ(types[1].OnBuildShell->resources.af[3], k.buildCost == 0.0f ? 0.0f : 2.0f);
    // The site's build time is not a production time.
    EXPECT_EQ(types[1].OnBuildShell->fBuildTime, 7.0f);
    EXPECT_EQ(types[2].OnProduceShell->pTg_Condition.IsSet(), k.produceCondition);
    // The switch that drops the production condition also cuts the time from 4000 to 1, but leaves
    // the cost of 30.
    EXPECT_EQ(types[2].OnProduceShell->fBuildTime, k.produceTime);
    EXPECT_EQ(types[2].OnProduceShell->resources.af[1], k.produceCost);
  }
}

TEST_F(ServerRulePass, TheEmptyFirstEntryIsNeverTouched) {
  // Entry 0 gets a cost so that a pass starting at 0 would be noticed. The cost of entry 1 going
  // to 0 shows that the pass did run.
  types[0].OnBuildShell = std::make_unique<OnBuildShell>();
  types[0].OnBuildShell->resources.af[0] = 9.0f;
  Switch(ServerRules::NoCostBuild);
  ApplyServerRulesToEntityTypes();
  EXPECT_EQ(types[0].OnBuildShell->resources.af[0], 9.0f);
  EXPECT_EQ(types[1].OnBuildShell->resources.af[0], 0.0f);
}

}  // namespace

namespace {

// A small type table for the adjustment and finishing passes (index 0 is
// never touched), with the shape table the radii are read from.
struct AdjustmentPass : ::testing::Test {
  // The shape table is needed before the first test, because the adjustments take footprint widths
  // from it.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    savedTypes = g_pEntityTypes;
    savedCount = g_wEntityTypeCount;
    savedSpecial = g_bSpecialScenario;
    g_bSpecialScenario = 0;
    // The tests hold references to the types they add.
    types.reserve(8);
  }
  void TearDown() override {
    SetGlobalEntityTypes(savedTypes, savedCount);
    g_bSpecialScenario = savedSpecial;
  }
  SEntityType& Add() {
    types.emplace_back();
    return types.back();
  }
  // Installs the table again on each run, so the count matches the types added so far.
  void Run() {
    SetGlobalEntityTypes(types.data(), static_cast<WORD>(types.size() - 1));
    AdjustEntityTypesAfterLoad();
  }
  // Builds a type with a square base. The mover flag adds a MoveShell, which decides which of the
  // two radius rules applies.
  static SEntityType Base(float radius, LONG sizeId, LONG width, bool mover) {
    SEntityType t;
    t.SquareBaseShell = std::make_unique<SquareBaseShell>();
    t.SquareBaseShell->fGroundRadius = radius;
    t.SquareBaseShell->cSizeId = sizeId;
    t.SquareBaseShell->iWidth = width;
    if (mover) t.MoveShell = std::make_unique<MoveShell>();
    return t;
  }

  SEntityType* savedTypes = nullptr;
  WORD savedCount = 0;
  BYTE savedSpecial = 0;
  // Begins with the empty entry 0, so the first type added gets index 1.
  std::vector<SEntityType> types = std::vector<SEntityType>(1);
};

// Without a MoveShell the radius is half the width of the footprint the
// square base stands on: shape cSizeId (shape n is n + 1 cells wide), or
// for size 99 the box of iWidth by iHeight; iWidth of another size is not
// its footprint.
TEST_F(AdjustmentPass, TheGroundRadiusFollowsTheSquareBase) {
  struct Case {
    float radius;
    LONG sizeId;
    LONG width;
    bool mover;
    DWORD flags;
    float expected;
  };
  // These two expected radii are worked out from the shapes themselves, since shape 99 of the
  // table and the generated 3 by 3 box are different footprints for the same size id.
  const float shape99 = 0.5f * static_cast<float>(FindGridShape(99)->ucSizeX);
  const float box3 = 0.5f * static_cast<float>(FindOrAddGeneratedShape(0.0f, 3.0f, 3.0f, false)->ucSizeX);
  // Size 0 is one cell wide, so 2.5 becomes 0.5; size 2 is three cells wide and gives 1.5 although
  // iWidth says 7. The movers with radius 3.0 end at 1.4, 2.0 and 3.0 for the sizes 0, 1 and 2.
  const Case cases[] = {
      {2.5f, 0, 4, false, 0, 0.5f},  {2.5f, 1, 0, false, 0, 1.0f},  // size 1 keeps half of 2 cells
      {2.5f, 2, 7, false, 0, 1.5f},  {2.5f, 99, 3, false, 0, box3},  // the box of 3 by 3
      {2.5f, 99, 3, false, 0x4000, shape99},                         // the table's shape 99
      {0.0f, 2, 3, false, 0, 0.0f},                                  // a radius of 0 stays
      {3.0f, 0, 0, true, 0, 1.4f},   {3.0f, 1, 0, true, 0, 2.0f},   {3.0f, 2, 0, true, 0, 3.0f},
  };
  for (const Case& c : cases) {
    SEntityType t = Base(c.radius, c.sizeId, c.width, c.mover);
    t.SquareBaseShell->iHeight = c.width;
    // Flag 0x4000 makes size 99 use the table's own shape in place of the box built from width and
    // height.
    t.dwFlags = c.flags;
    AdjustGroundRadius(t);
    EXPECT_FLOAT_EQ(t.SquareBaseShell->fGroundRadius, c.expected)
        << c.radius << " size " << c.sizeId << " width " << c.width << " mover " << c.mover;
  }
}

// Half the width exactly 1.0 with size 0 gives 0.01, with another size
// 1.0: shape 0 made two cells wide for the test.
TEST_F(AdjustmentPass, AFootprintOfSizeZeroTwoCellsWideGivesTheLeastRadius) {
  CGridShape& shape0 = *FindGridShape(0);
  const BYTE savedWidth = shape0.ucSizeX;
  shape0.ucSizeX = 2;
  SEntityType sizeZero = Base(2.5f, 0, 0, false);
  AdjustGroundRadius(sizeZero);
  // The shape belongs to the table that the whole suite shares, so its width is restored right
  // after the one call that needs it.
  shape0.ucSizeX = savedWidth;
  EXPECT_FLOAT_EQ(sizeZero.SquareBaseShell->fGroundRadius, 0.01f);
  SEntityType sizeOne = Base(2.5f, 1, 0, false);
  AdjustGroundRadius(sizeOne);
  EXPECT_FLOAT_EQ(sizeOne.SquareBaseShell->fGroundRadius, 1.0f);
}

TEST_F(AdjustmentPass, ThePassAdjustsEachKindOfType) {
  // Base's result is moved into the new entry and the reference binds to that entry, not to the
  // temporary.
  SEntityType& building = Add() = Base(0.0f, 0, 0, false);
  building.cType = 2;
  building.dwRaceUniqueId = 2;
  building.SquareBaseShell->HeadRoom[0] = 3;
  building.SquareBaseShell->HeadRoom[2] = 4;
  // The upper bits are preset so that the check can tell whether the pass writes only the low
  // byte, where the headroom sum is kept. The headroom values themselves end at 0.
  building.SquareBaseShell->dwSpare = 0xAB00 | 1;
  SEntityType& unit = Add() = Base(0.0f, 0, 0, true);
  unit.cType = 1;
  unit.PhysicsShell = std::make_unique<PhysicsShell>();
  unit.PhysicsShell->fRadius = 2.0f;
  unit.OnWorldShell = std::make_unique<OnWorldShell>();
  unit.WorldMoveShell = std::make_unique<WorldMoveShell>();
  unit.WorldMoveShell->fMoveTime = 8.0f;
  unit.MoveShell->fMoveTime = 6.0f;
  unit.MoveShell->fFormationRandom = 0.4f;
  unit.MoveShell->fBreakAcceleration = 2.0f;
  unit.AttackShell = std::make_unique<AttackShell>();
  WeaponShell first, second;
  unit.AttackShell->weapons.emplace_back().pWeapon = &first;
  unit.AttackShell->weapons.emplace_back().pWeapon = &second;
  SEntityType& special = Add();
  special.etiIndex.dwUniqueId = kClassEightTypeB;
  special.szName = "Forest AmbientSound 2";
  special.MoveShell = std::make_unique<MoveShell>();
  special.MoveShell->cMoveType = 2;
  special.MoveShell->fBreakAcceleration = 2.0f;
  special.EntityItemType = std::make_unique<EntityItemType>();
  SEntityType& item = Add();
  item.etiIndex.dwUniqueId = kExtraValueItemType;
  item.EntityItemType = std::make_unique<EntityItemType>();
  Run();
  EXPECT_EQ(building.SquareBaseShell->cPlaceType, 3);
  EXPECT_EQ(building.SquareBaseShell->HeadRoom[0], 0);
  EXPECT_EQ(building.SquareBaseShell->HeadRoom[2], 0);
  EXPECT_EQ(GetHeadRoomSum(*building.SquareBaseShell), 8);
  EXPECT_EQ(building.SquareBaseShell->dwSpare >> 8, 0xABu) << "only the sum's byte changes";
  EXPECT_FLOAT_EQ(unit.PhysicsShell->fRadius, 0.0f);
  EXPECT_FLOAT_EQ(unit.PhysicsShell->fGravity, 0.65f);
  EXPECT_FLOAT_EQ(unit.PhysicsShell->fFlexibility, 0.1f);
  // Both move times are halved in place: 8 becomes 4 and 6 becomes 3.
  EXPECT_FLOAT_EQ(unit.WorldMoveShell->fMoveTime, 4.0f);
  EXPECT_FLOAT_EQ(unit.MoveShell->fMoveTime, 3.0f);
  EXPECT_FLOAT_EQ(unit.MoveShell->fFormationRandom, 0.0f);
  EXPECT_FLOAT_EQ(unit.MoveShell->fBreakAcceleration, 0.0f) << "move type 0";
  // The first weapon of an attack shell stays unmarked; the mark goes to the one behind it.
  EXPECT_EQ(first.cSpare & kFurtherWeaponFlag, 0);
  EXPECT_EQ(second.cSpare & kFurtherWeaponFlag, kFurtherWeaponFlag);
  EXPECT_EQ(special.cType, 8);
  for (float scale : special.VisualObject.afScale) EXPECT_EQ(scale, 0.0f);
  EXPECT_FLOAT_EQ(special.MoveShell->fBreakAcceleration, 2.0f) << "move type 2 keeps its braking";
  // The extra value depends on the type's unique id. The other type has an EntityItemType as well
  // but gets 0.
  EXPECT_FLOAT_EQ(GetItemExtraValue(item), 0.3f);
  EXPECT_FLOAT_EQ(GetItemExtraValue(special), 0.0f);
}

TEST_F(AdjustmentPass, AChessGameTakesTheHeadroomAndGivesUnitsSizeOne) {
  SEntityType& unit = Add() = Base(0.5f, 0, 0, true);
  unit.cType = 1;
  unit.cSizeType = 3;
  unit.dwFlagsExtra = 7;
  unit.SquareBaseShell->HeadRoom[1] = 5;
  unit.OnWorldShell = std::make_unique<OnWorldShell>();
  SEntityType& tower = Add() = Base(2.0f, 0, 0, false);
  tower.cType = 2;
  tower.SquareBaseShell->HeadRoom[0] = 2;
  // Must be set before the run, because the pass reads this global. TearDown restores it.
  g_bSpecialScenario = 1;
  Run();
  EXPECT_EQ(unit.SquareBaseShell->HeadRoom[1], 0);
  EXPECT_EQ(tower.SquareBaseShell->HeadRoom[0], 0);
  // Only the unit is brought to size 1; the tower keeps size 0, though both lose their headroom.
  EXPECT_EQ(unit.SquareBaseShell->cSizeId, 1);
  EXPECT_EQ(tower.SquareBaseShell->cSizeId, 0);
  EXPECT_EQ(unit.MoveShell->cMoveType, 1);
  EXPECT_EQ(unit.cSizeType, 0);
  EXPECT_EQ(unit.dwFlagsExtra, 0u);
  EXPECT_FLOAT_EQ(unit.OnWorldShell->fpCenterOffsetX, 0.5f);
  // The scale follows the radius the type was loaded with: 0.5 for the unit gives 1.25, while 2.0
  // for the tower leaves 1.0. Both radii end at 0, so the scale has to be chosen before they are
  // cleared.
  EXPECT_FLOAT_EQ(unit.VisualObject.afScale[0], 1.25f) << "a ground radius below 1.0";
  EXPECT_FLOAT_EQ(tower.VisualObject.afScale[0], 1.0f);
  EXPECT_FLOAT_EQ(unit.SquareBaseShell->fGroundRadius, 0.0f);
  EXPECT_FLOAT_EQ(tower.SquareBaseShell->fGroundRadius, 0.0f);
}

// Two types feed one pool (in type order); a pool that names no type, or a
// pool type without an OnBuildShell, lists nobody; the lists of an earlier
// run of the pass are gone.
TEST_F(AdjustmentPass, TheTypesOfAnExperiencePoolAreListedForThePoolType) {
  // Adds a type that names its pool by unique id; 0 stands for no pool.
  auto attacker = [this](DWORD uniqueId, DWORD pool) -> SEntityType& {
    SEntityType& t = Add();
    t.etiIndex.dwUniqueId = uniqueId;
    t.AttackShell = std::make_unique<AttackShell>();
    t.AttackShell->etixpPool.dwUniqueId = pool;
    return t;
  };
  SEntityType& pool = Add();
  pool.etiIndex.dwUniqueId = 500;
  pool.OnBuildShell = std::make_unique<OnBuildShell>();
  attacker(501, 500);
  attacker(502, 0);
  attacker(503, 500);
  attacker(504, 999);
  attacker(505, 0);
  attacker(506, 505);
  Run();
  // Each reference pairs a table index with a unique id. The pool is entry 1 and the attackers are
  // entries 2 to 7, so 501 is at index 2 and 503 at index 4.
  const std::vector<SEntityTypeRef> feeders{{2, 501}, {4, 503}};
  EXPECT_EQ(GetExperiencePoolFeeders(1), feeders);
  // Entry 6 is named as a pool by type 506 but has no OnBuildShell, so its list is empty. The
  // indexes 8 and 999 lie past the table and must also give an empty list.
  for (WORD other : {0, 2, 6, 7, 8, 999}) EXPECT_TRUE(GetExperiencePoolFeeders(other).empty()) << other;
  // Run again (as a new game does on its fresh types): the same list, once.
  Run();
  // If the pass only appended to the lists, this second run would give four entries instead of
  // two.
  EXPECT_EQ(GetExperiencePoolFeeders(1), feeders);
  pool.OnBuildShell.reset();
  Run();
  EXPECT_TRUE(GetExperiencePoolFeeders(1).empty());
}

TEST_F(AdjustmentPass, TheFinishingPassSetsClassAndGarrisonSpeed) {
  SEntityType& object = Add();
  object.OnWorldShell = std::make_unique<OnWorldShell>();
  SEntityType& plain = Add();
  SEntityType& slow = Add();
  slow.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  // The limit is 0.01 and the comparison is strict: 0.0099 is replaced by 1.0, while exactly 0.01
  // is kept.
  slow.OnGarrisonShell->fAttackSpeed = 0.0099f;
  SEntityType& quick = Add();
  quick.OnGarrisonShell = std::make_unique<OnGarrisonShell>();
  quick.OnGarrisonShell->fAttackSpeed = 0.01f;
  // An item whose chain holds no spell loses a spell value it held before.
  SEntityType& item = Add();
  item.EntityItemType = std::make_unique<EntityItemType>();
  item.EntityItemType->dwRunTime3 = kItemSpellBlast;
  // Installs the table directly instead of calling Run, so that the finishing pass works on types
  // the adjustments have not changed.
  SetGlobalEntityTypes(types.data(), static_cast<WORD>(types.size() - 1));
  FinishEntityTypesAfterLoad();
  EXPECT_EQ(item.EntityItemType->dwRunTime3, kItemSpellNone);
  EXPECT_EQ(GetItemSpell(*item.EntityItemType), nullptr);
  // An OnWorldShell is enough to give this type class 4; the plain type without one stays at 0.
  EXPECT_EQ(object.cType, 4);
  EXPECT_EQ(plain.cType, 0);
  EXPECT_FLOAT_EQ(slow.OnGarrisonShell->fAttackSpeed, 1.0f);
  EXPECT_FLOAT_EQ(quick.OnGarrisonShell->fAttackSpeed, 0.01f);
}

}  // namespace
