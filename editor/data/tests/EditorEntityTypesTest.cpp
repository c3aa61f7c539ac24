// The editor's queries on entity types, the unique-id hash over the global
// table and the players' own tables.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "gamedata/entities/CombatShells.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

// Publishes records 1 .. count (unique ids 1000 + index) as the global
// table for one test.
class CGlobalTypes {
 public:
  // Allocates one record more than count, so that a type's number is also its index. Record 0
  // keeps its default values, and for a count of 3 the ids run from 1001 to 1003.
  explicit CGlobalTypes(WORD count) : m_Types(static_cast<size_t>(count) + 1) {
    for (WORD i = 1; i <= count; ++i) m_Types[i].etiIndex.dwUniqueId = 1000u + i;
    // Only the raw pointer is handed over, so m_Types must not be resized while the table is in
    // use.
    SetGlobalEntityTypes(m_Types.data(), count);
  }
  // The body runs before m_Types is destroyed, so the hash, whose lookups return pointers into it,
  // goes first. Both releases also run in tests that never built the hash or the players' tables.
  ~CGlobalTypes() {
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
  }
  // Takes the type number, not a zero-based position: [1] is the first published type.
  SEntityType& operator[](int i) { return m_Types[static_cast<size_t>(i)]; }

 private:
  std::vector<SEntityType> m_Types;
};

// The count is one base level plus one for each level-up. A missing attack shell and a shell
// without level-ups both give 1, and two level-ups give 3.
TEST(EditorEntityTypes, LevelCountFollowsTheLevelUps) {
  SEntityType type;
  EXPECT_EQ(GetLevelCount(type), 1);
  type.AttackShell = std::make_unique<AttackShell>();
  EXPECT_EQ(GetLevelCount(type), 1);
  type.AttackShell->levelUps.resize(2);
  EXPECT_EQ(GetLevelCount(type), 3);
  EXPECT_EQ(GetStartLevel(type), 0);
}

// An object with an empty list may stand on any tileset, otherwise the list must contain the given
// one. Units and buildings pass even when their list, {76}, lacks tileset 77.
TEST(EditorEntityTypes, TilesetListsBindOnlyObjects) {
  const DWORD tileset = 77, other = 78;
  struct SCase {
    BYTE cType;
    std::vector<DWORD> list;
    bool allowed;
  };
  const SCase cases[] = {
      {kTypeClassObject, {}, true},        {kTypeClassObject, {76, 77}, true}, {kTypeClassObject, {76}, false},
      {kTypeClassUnit, {76}, true},        {kTypeClassBuilding, {76}, true},
  };
  for (const SCase& c : cases) {
    SEntityType type;
    type.cType = c.cType;
    type.adwInTileset = c.list;
    // The class is a BYTE and would stream as a character, hence the int().
    EXPECT_EQ(IsAllowedOnTileset(type, &tileset), c.allowed) << int(c.cType) << " " << c.list.size();
  }
  SEntityType object;
  object.cType = kTypeClassObject;
  object.adwInTileset = {tileset};
  EXPECT_FALSE(IsAllowedOnTileset(object, &other));
}

TEST(EditorEntityTypes, NeedListsOfProducedAndBuiltTypes) {
  SEntityType unit;
  unit.cType = kTypeClassUnit;
  EXPECT_EQ(GetNeedList(unit), nullptr);
  unit.OnProduceShell = std::make_unique<OnProduceShell>();
  // Addresses are compared, so the query has to return the shell's own list and not an equal one.
  // The run-time needs and the build needs are two separate lists of the same shell.
  EXPECT_EQ(GetNeedList(unit), &unit.OnProduceShell->runTimeNeeds);
  EXPECT_EQ(GetBuildNeedList(unit), &unit.OnProduceShell->needs);
  // A trigger condition decides instead.
  unit.OnProduceShell->pTg_Condition.iIndex = 4;
  // Any condition index other than 0 hides the list, and callers must be ready for null here just
  // as for a type without a shell.
  EXPECT_EQ(GetNeedList(unit), nullptr);
  EXPECT_EQ(GetBuildNeedList(unit), nullptr);
  unit.OnProduceShell->pTg_Condition.iIndex = 0;

  SEntityType hero;
  hero.cType = kTypeClassHero;
  hero.OnProduceShell = std::make_unique<OnProduceShell>();
  EXPECT_EQ(GetNeedList(hero), &hero.OnProduceShell->runTimeNeeds);

  SEntityType building;
  building.cType = kTypeClassBuilding;
  EXPECT_EQ(GetNeedList(building), nullptr);
  building.OnBuildShell = std::make_unique<OnBuildShell>();
  // Buildings take their list from the build shell, whose condition is a different field from the
  // produce shell's.
  EXPECT_EQ(GetNeedList(building), &building.OnBuildShell->runTimeNeeds);
  building.OnBuildShell->pTgAC_Condition.iIndex = 9;
  EXPECT_EQ(GetNeedList(building), nullptr);
  // A building's produce shell counts for nothing.
  building.OnProduceShell = std::make_unique<OnProduceShell>();
  EXPECT_EQ(GetNeedList(building), nullptr);
}

// Each key also yields a unique id, 9 giving 5009, so that entries differ in both fields.
BuildNeedList Needs(DWORD flags, std::vector<LONG> keys) {
  BuildNeedList list;
  list.dwFlags = flags;
  for (LONG key : keys) {
    SEntityTypeRef& ref = list.items.emplace_back();
    ref.index = key;
    ref.dwUniqueId = 5000u + static_cast<DWORD>(key);
  }
  return list;
}

// A lookup gives the position in the list or -1. Two lists are the same when flags and the set of
// keys agree, whatever the order; a shorter list, a longer one and one of equal length with a
// single other key all differ.
TEST(EditorEntityTypes, NeedListsCompareByTheirTypeKeys) {
  const BuildNeedList list = Needs(1, {4, 9, 12});
  EXPECT_EQ(NeedListIndexOf(list, 9), 1);
  EXPECT_EQ(NeedListIndexOf(list, 4), 0);
  EXPECT_EQ(NeedListIndexOf(list, 5), -1);
  EXPECT_TRUE(NeedListSameAs(list, Needs(1, {12, 4, 9})));
  EXPECT_FALSE(NeedListSameAs(list, Needs(1, {4, 9})));
  EXPECT_FALSE(NeedListSameAs(list, Needs(1, {4, 9, 12, 13})));
  EXPECT_FALSE(NeedListSameAs(list, Needs(2, {4, 9, 12})));
  EXPECT_FALSE(NeedListSameAs(list, Needs(1, {4, 9, 13})));
}

TEST(EditorEntityTypes, RandomRotationStepsThroughTheRange) {
  SEntityType type;
  type.iRandomRotate_RangeMin = 0;
  type.iRandomRotate_RangeMax = 360;
  type.iRandomRotate_Delta = 90;
  // The fixed seed makes the 2000 draws the same in every run.
  XxxSrand(99);
  std::set<LONG> seen;
  for (int i = 0; i < 2000; ++i) {
    const LONG r = GetRandomRotation(type);
    EXPECT_TRUE(r == 0 || r == 90 || r == 180 || r == 270 || r == 360) << r;
    seen.insert(r);
  }
  // Five values are possible with both ends included; one of them may stay undrawn without failing
  // the test.
  EXPECT_GE(seen.size(), 4u);
  // A delta of 0 gives the minimum instead of dividing by it.
  type.iRandomRotate_RangeMin = 45;
  type.iRandomRotate_Delta = 0;
  EXPECT_EQ(GetRandomRotation(type), 45);
}

// Each id may satisfy at most one of the four queries, and 0 satisfies none.
TEST(EditorEntityTypes, RacesByTheirUniqueIds) {
  SEntityType type;
  const struct {
    DWORD id;
    bool first, second, third, two;
  } cases[] = {{0x0CB88AD1u, true, false, false, false},
               {0x0CB88AD2u, false, true, false, false},
               {0x0CB88AD3u, false, false, true, false},
               {2, false, false, false, true},
               {0, false, false, false, false}};
  for (const auto& c : cases) {
    type.dwRaceUniqueId = c.id;
    EXPECT_EQ(IsFirstRace(type), c.first) << c.id;
    EXPECT_EQ(IsSecondRace(type), c.second) << c.id;
    EXPECT_EQ(IsThirdRace(type), c.third) << c.id;
    EXPECT_EQ(IsRaceIdTwo(type), c.two) << c.id;
  }
}

TEST(EditorEntityTypes, HashOfEveryTypeGrowsAndFindsEachId) {
  CGlobalTypes types(128);
  FreeEntityTypeHash();
  // The table is published at this point, but lookups by id go through the hash, which has been
  // freed.
  EXPECT_EQ(GetEntityTypeByUniqueId(1001), nullptr);
  CGlobalTypes again(128);
  BuildEntityTypeHash();
  EXPECT_EQ(GetEntityTypeHash().GetBucketCount(), 255u);
  for (int i = 1; i <= 128; ++i) EXPECT_EQ(GetEntityTypeByUniqueId(1000u + i), &again[i]) << i;
  // The ids in use are 1001 to 1128, so 999 and 1129 must miss on either side.
  EXPECT_EQ(GetEntityTypeByUniqueId(999), nullptr);
  EXPECT_EQ(GetEntityTypeByUniqueId(1129), nullptr);
  // This query goes by type number and not by unique id.
  EXPECT_EQ(GetEntityType(5), &again[5]);
}

TEST(EditorEntityTypes, PlayersTablesAreCopiesWithTheirSlotAndNoTriggerChain) {
  CGlobalTypes types(3);
  types[2].szName = "Tower";
  types[2].pTgActionChain.iIndex = 17;
  types[2].DieShell = std::make_unique<DieShell>();
  // The copies are taken here, so the fields of type 2 have to be set before this call.
  InitEditorPlayerTypeTables();
  for (int slot = 0; slot < kEditorPlayerTableCount; ++slot) {
    SEntityType* copy = GetEditorPlayerEntityType(slot, 2);
    ASSERT_NE(copy, nullptr) << slot;
    EXPECT_EQ(copy->ucOwner, slot);
    EXPECT_STREQ(copy->szName, "Tower");
    EXPECT_EQ(copy->pTgActionChain.iIndex, 0) << slot;
    ASSERT_NE(copy->DieShell, nullptr);
    // A different address shows that the shell was cloned; a shared one would have two owners.
    EXPECT_NE(copy->DieShell.get(), types[2].DieShell.get());
    // Number 0 and number 4, one past the three types, give null instead of a neighbouring record.
    EXPECT_EQ(GetEditorPlayerEntityType(slot, 0), nullptr);
    EXPECT_EQ(GetEditorPlayerEntityType(slot, 4), nullptr);
  }
  EXPECT_EQ(GetEditorPlayerEntityType(kEditorPlayerTableCount, 1), nullptr);
  // The chain is cut in the copies only; the global record keeps its own.
  EXPECT_EQ(types[2].pTgActionChain.iIndex, 17);
  ReleaseEditorPlayerTypeTables();
  EXPECT_EQ(GetEditorPlayerEntityType(0, 1), nullptr);
}

}  // namespace
