#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// A global table of `count` types with unique ids 500 + index; the chain
// hooks are taken off again at the end.
struct SSetupTypesFixture : ::testing::Test {
  std::vector<SEntityType> global;

  void MakeGlobal(WORD count) {
    global = std::vector<SEntityType>(static_cast<std::size_t>(count) + 1);
    for (WORD i = 1; i <= count; ++i) global[i].etiIndex.dwUniqueId = 500u + i;
    SetGlobalEntityTypes(global.data(), count);
  }
  void SetUp() override { ResetPlayerRecords(); }
  void TearDown() override {
    SetEntityTypeChainHooks({});
    ResetPlayerRecords();
    SetGlobalEntityTypes(nullptr, 0);
  }
};

void ListCliffType(SLevel& level, int list, DWORD uniqueId) {
  SCliffItem item;
  item.Eti.dwUniqueId = uniqueId;
  level.CliffLists[list].Items.Add(item);
}

TEST_F(SSetupTypesFixture, LevelsGiveTheirCliffTypesHeightAndTheTallMark) {
  MakeGlobal(8);
  for (WORD i = 3; i <= 8; ++i) {
    global[i].OnWorldShell = std::make_unique<OnWorldShell>();
    global[i].OnWorldShell->fYCliffHack = 0.5f;
  }
  global[8].OnWorldShell.reset();
  struct Case {
    DWORD flags;
    float height;
    int list;
    WORD type;
    float cliffHack;  // afterwards
    bool tall;
  } cases[] = {
      {0x1, 4.0f, 0, 3, 4.0f, false},
      // Bit 4 keeps the height off; the mark still follows the height.
      {0x11, 7.0f, 5, 4, 0.5f, true},
      {0x3, -6.0f, 2, 5, -6.0f, true},
      // Without bit 0 nothing but the mark; 5.99 is below it.
      {0x0, 5.99f, 1, 6, 0.5f, false},
      {0x1, 6.0f, 3, 7, 6.0f, true},
      // A type without an OnWorld shell is only marked.
      {0x1, 6.5f, 4, 8, 0.0f, true},
  };
  CTilesetTable levels;
  levels.SetNumLevels(static_cast<int>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SLevel& level = *levels.GetLevel(static_cast<int>(i));
    level.dwFlags = cases[i].flags;
    level.fHeight = cases[i].height;
    ListCliffType(level, cases[i].list, 500u + cases[i].type);
    // An id of no type is passed over.
    ListCliffType(level, cases[i].list, 99999u);
  }
  SetupWorldEntityTypes(1, &levels);
  for (const Case& c : cases) {
    if (global[c.type].OnWorldShell) {
      EXPECT_EQ(global[c.type].OnWorldShell->fYCliffHack, c.cliffHack) << c.type;
    }
    EXPECT_EQ((global[c.type].dwFlags2 & kEntityTypeTallCliff) != 0, c.tall) << c.type;
  }
  EXPECT_EQ(global[2].dwFlags2 & kEntityTypeTallCliff, 0u);
}

TEST_F(SSetupTypesFixture, DamageFactorMoveModeAndHeightAndOnWorldRadius) {
  EnsureShapeTable();
  MakeGlobal(7);
  // The centre offset is written first, from the footprints (shape n is a
  // square of side n + 1, its centre half the side); a radius of 0 becomes
  // twice that offset's x.
  constexpr LONG kNoBase = -1;
  struct Case {
    BYTE cls;
    bool move;
    bool onWorld;
    float radius;
    LONG baseShape, onWorldShape;
    float factor, height, offsetX, radiusAfter;
  } cases[] = {
      {1, true, true, 2.5f, 0, 0, 1.0f, 2.5f, 0.5f, 2.5f},
      // The height word takes the radius before a radius of 0 is replaced.
      {1, true, true, 0.0f, 1, 0, 1.0f, 0.0f, 1.0f, 2.0f},
      {2, true, false, 0, kNoBase, 0, 0.1f, 0.0f, 0, 0},
      // Without a square base: twice the OnWorld footprint's centre.
      {3, false, true, 0.0f, kNoBase, 2, 0.1f, 0, 3.0f, 6.0f},
      // Class 4 without a square base has no offset, so no radius.
      {4, false, true, 0.0f, kNoBase, 2, 0.1f, 0, 0.0f, 0.0f},
      {3, false, true, 0.0f, 2, 0, 0.1f, 0, 1.5f, 3.0f},
      {0, false, false, 0, kNoBase, 0, 0.1f, 0, 0, 0},
  };
  for (WORD i = 1; i <= 7; ++i) {
    const Case& c = cases[i - 1];
    global[i].cType = c.cls;
    if (c.move) {
      global[i].MoveShell = std::make_unique<MoveShell>();
      global[i].MoveShell->cStraightPathMode = 1;
    }
    if (c.baseShape != kNoBase) {
      global[i].SquareBaseShell = std::make_unique<SquareBaseShell>();
      global[i].SquareBaseShell->cSizeId = c.baseShape;
    }
    if (c.onWorld) {
      global[i].OnWorldShell = std::make_unique<OnWorldShell>();
      global[i].OnWorldShell->fRadius = c.radius;
      global[i].OnWorldShell->cSizeId = c.onWorldShape;
    }
  }
  SetupWorldEntityTypes(1);
  for (WORD i = 1; i <= 7; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_EQ(global[i].fDamageFactor, c.factor) << i;
    if (c.move) {
      EXPECT_EQ(global[i].MoveShell->cStraightPathMode, kSetupStraightPathMode) << i;
      EXPECT_EQ(GetMoveShellHeight(*global[i].MoveShell), c.height) << i;
    }
    if (c.onWorld) {
      EXPECT_EQ(global[i].OnWorldShell->fpCenterOffsetX, c.offsetX) << i;
      EXPECT_EQ(global[i].OnWorldShell->fRadius, c.radiusAfter) << i;
    }
  }
}

TEST_F(SSetupTypesFixture, ObjectsFillTheirPerCellTables) {
  EnsureShapeTable();
  // Shape 1 has more than one cell, so that every record is seen.
  const CGridShape* shape = GetGridShape(1);
  ASSERT_GT(shape->iNumCells, 1);
  const std::size_t cells = static_cast<std::size_t>(shape->iNumCells);
  MakeGlobal(6);
  struct Case {
    BYTE cls;
    std::size_t tableRecords;  // before
    WORD shelterKind;          // 0xFFFF: no shelter shell
    std::size_t recordsAfter;
    SObjectCellRecord expected;
  } cases[] = {
      {3, cells, 1, cells, kShelteredObjectCell},
      {3, cells, 0, cells, kPlainObjectCell},
      {3, cells, 0xFFFF, cells, kPlainObjectCell},
      // A short table grows to the shape.
      {3, 1, 0, cells, kPlainObjectCell},
      // No table, or not an object: left alone.
      {3, 0, 1, 0, {}},
      {1, cells, 1, cells, {7.0f, 7.0f, 7}},
  };
  for (WORD i = 1; i <= 6; ++i) {
    const Case& c = cases[i - 1];
    global[i].cType = c.cls;
    global[i].OnWorldShell = std::make_unique<OnWorldShell>();
    global[i].OnWorldShell->cSizeId = 1;
    global[i].OnWorldShell->fRadius = 1.0f;
    global[i].OnWorldShell->runTimeEntries.assign(c.tableRecords * kObjectCellRecordSize, 7);
    if (c.shelterKind != 0xFFFF && i > 2) {
      global[i].OnShelterShell = std::make_unique<OnShelterShell>();
      global[i].OnShelterShell->wType = c.shelterKind;
    }
  }
  // Types 1 and 2 are the built-ins, whose shelter shells the set-up makes:
  // "World" has kind 2, "Ground Dimension" kind 0.
  SetupWorldEntityTypes(1);
  for (WORD i = 1; i <= 6; ++i) {
    const Case& c = cases[i - 1];
    const OnWorldShell& shell = *global[i].OnWorldShell;
    ASSERT_EQ(shell.runTimeEntries.size(), c.recordsAfter * kObjectCellRecordSize) << i;
    for (std::size_t k = 0; k < c.recordsAfter; ++k) {
      SObjectCellRecord record{};
      ASSERT_TRUE(GetObjectCellRecord(shell, k, &record));
      if (c.cls != 3) {
        EXPECT_EQ(shell.runTimeEntries[k * kObjectCellRecordSize], 7) << i;
        continue;
      }
      EXPECT_EQ(record.fA, c.expected.fA) << i << " " << k;
      EXPECT_EQ(record.fB, c.expected.fB) << i << " " << k;
      EXPECT_EQ(record.ucFlag, c.expected.ucFlag) << i << " " << k;
    }
    SObjectCellRecord past{};
    EXPECT_FALSE(GetObjectCellRecord(shell, c.recordsAfter, &past)) << i;
  }
}

std::vector<DWORD> g_SetupChainsRun;
std::vector<std::pair<const WeaponShell*, DWORD>> g_SetupWeaponChains;

TEST_F(SSetupTypesFixture, CreationChainsRunOnceAndWeaponValuesGetTheirChains) {
  MakeGlobal(4);
  global[2].pTgActionChain.iIndex = 5;
  global[4].pTgActionChain.iIndex = 6;
  WeaponShell shared;
  shared.adwRunTime[0] = 40;
  WeaponShell valueless;
  global[3].AttackShell = std::make_unique<AttackShell>();
  global[3].AttackShell->weapons.resize(3);
  global[3].AttackShell->weapons[0].pWeapon = &valueless;
  global[3].AttackShell->weapons[1].pWeapon = &shared;
  global[3].AttackShell->weapons[2].TakePrivateCopy(shared, nullptr);
  global[3].AttackShell->weapons[2].pOwnedWeapon->adwRunTime[0] = 9;
  g_SetupChainsRun.clear();
  g_SetupWeaponChains.clear();

  // Without the hooks the steps do nothing.
  SetupWorldEntityTypes(1);
  EXPECT_TRUE(g_SetupChainsRun.empty());

  SEntityTypeChainHooks hooks;
  hooks.pfnRunCreationChain = [](SEntityType& type) { g_SetupChainsRun.push_back(type.etiIndex.dwUniqueId); };
  hooks.pfnAddWeaponValueChains = [](WeaponShell& weapon, DWORD value) {
    g_SetupWeaponChains.emplace_back(&weapon, value);
  };
  SetEntityTypeChainHooks(hooks);
  SetupWorldEntityTypes(1);
  EXPECT_EQ(g_SetupChainsRun, (std::vector<DWORD>{502, 504}));
  ASSERT_EQ(g_SetupWeaponChains.size(), 2u);
  EXPECT_EQ(g_SetupWeaponChains[0], std::make_pair(static_cast<const WeaponShell*>(&shared), DWORD{40}));
  EXPECT_EQ(g_SetupWeaponChains[1].first, global[3].AttackShell->weapons[2].pWeapon);
  EXPECT_EQ(g_SetupWeaponChains[1].second, 9u);
}

}  // namespace
