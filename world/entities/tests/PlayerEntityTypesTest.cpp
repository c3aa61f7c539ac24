/*
 * Checks the tables of entity types that each active player gets from one global table: which
 * parts of a type are copied, which stay shared, and which values change with the player. The
 * fixture publishes three types and activates slots 3, 4 and 12. Tests set up global types and
 * player records first, because InitPlayerEntityTypes reads them once while copying. They then
 * look at the result through GetPlayerEntityType, which falls back to the global record for slot
 * 12. The last test copies an attack shell on its own, without any table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypeCopy.h"
#include "world/entities/EntityTypes.h"

namespace {

// These are positions in the global table. Entry 0 is unused, so kCount is both the number of
// types and the last valid index, and the vector needs kCount + 1 entries.
enum : WORD { kUnit = 1, kObject = 2, kWorker = 3, kCount = 3 };

// A global table of a unit, an object and a worker; players 3, 4 and 12
// active; taken down at the end.
struct SPlayerTablesFixture : ::testing::Test {
  std::vector<SEntityType> global = std::vector<SEntityType>(kCount + 1);

  void SetUp() override {
    ResetPlayerRecords();
    for (WORD i = 1; i <= kCount; ++i) global[i].etiIndex = {i, 1000u + i};
    SEntityType& unit = global[kUnit];
    unit.cType = 1;
    // Tests change these values in one copy and compare the others with them, so the numbers set
    // here are repeated as expected values below.
    unit.fP.Hp = unit.fP.MaxHp = 50.0f;
    unit.MoveShell = std::make_unique<MoveShell>();
    unit.MoveShell->fPathUnitPerFrame = 0.25f;
    unit.SightShell = std::make_unique<SightShell>();
    unit.SightShell->fRadius = 8.0f;
    unit.SquareBaseShell = std::make_unique<SquareBaseShell>();
    unit.OnWorldShell = std::make_unique<OnWorldShell>();
    unit.AttackShell = std::make_unique<AttackShell>();
    SEntityType& object = global[kObject];
    object.cType = 3;
    object.SightShell = std::make_unique<SightShell>();
    object.SightShell->fRadius = 3.0f;
    object.OnHarvestShell = std::make_unique<OnHarvestShell>();
    object.DieShell = std::make_unique<DieShell>();
    SEntityType& worker = global[kWorker];
    worker.cType = 1;
    worker.HarvestShell = std::make_unique<HarvestShell>();
    // The four amounts differ, 10 to 13, so an amount scaled into the wrong place would show.
    for (int k = 0; k < 4; ++k) {
      worker.HarvestShell->CarryableAmount[k] = 10.0f + static_cast<float>(k);
      worker.HarvestShell->WorkTime[k] = 2.0f;
    }
    worker.OnProduceShell = std::make_unique<OnProduceShell>();
    worker.OnProduceShell->fBuildTime = 6000.0f;
    SetGlobalEntityTypes(global.data(), kCount);
    // Slots 3 and 4 receive tables of their own. Slot 12 is active too but keeps reading the
    // global one.
    for (int slot : {3, 4, 12}) g_aPlayerRecords[slot].dwFlags |= kPlayerFlagActive;
  }
  void TearDown() override {
    // The copies go before the records that point to them are reset, and the global table is
    // withdrawn last because the copies share some of its shells.
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    SetGlobalEntityTypes(nullptr, 0);
  }
};

TEST_F(SPlayerTablesFixture, AUnitChangedInOnePlayersTableStaysUnchangedForTheOthers) {
  InitPlayerEntityTypes();
  SEntityType* mine = GetPlayerEntityType(kUnit, 3);
  SEntityType* theirs = GetPlayerEntityType(kUnit, 4);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(mine, theirs);
  // Without these checks the writes below could land in the global record and the comparison would
  // test nothing.
  ASSERT_NE(mine, &global[kUnit]);
  mine->fP.MaxHp = 70.0f;
  mine->MoveShell->fPathUnitPerFrame = 0.5f;
  mine->SightShell->fRadius = 12.0f;
  // kGlobalTypePlayer selects the global record, so this loop covers both another player's copy
  // and the source.
  for (const SEntityType* other : {theirs, GetPlayerEntityType(kUnit, kGlobalTypePlayer)}) {
    EXPECT_EQ(other->fP.MaxHp, 50.0f);
    EXPECT_EQ(other->MoveShell->fPathUnitPerFrame, 0.25f);
    EXPECT_EQ(other->SightShell->fRadius, 8.0f);
  }
  // The footprint on the map is the same for everybody.
  EXPECT_EQ(mine->OnWorldShell.get(), global[kUnit].OnWorldShell.get());
  // This shell must be separate because its head room is adjusted by the owning player's side.
  EXPECT_NE(mine->SquareBaseShell.get(), global[kUnit].SquareBaseShell.get());
}

TEST_F(SPlayerTablesFixture, AnObjectSharesItsShellsButOwnsItsDeath) {
  InitPlayerEntityTypes();
  SEntityType* mine = GetPlayerEntityType(kObject, 3);
  // The sight shell is shared here, unlike the unit's. A write through player 3's copy is
  // therefore seen by player 4, and the radius goes from 3 to 5 for both.
  mine->SightShell->fRadius = 5.0f;
  EXPECT_EQ(GetPlayerEntityType(kObject, 4)->SightShell->fRadius, 5.0f);
  EXPECT_EQ(mine->OnHarvestShell.get(), global[kObject].OnHarvestShell.get());
  EXPECT_NE(mine->DieShell.get(), global[kObject].DieShell.get());
}

TEST_F(SPlayerTablesFixture, ThePreloadsImagesAndLoadOnDemandMarkReachEveryCopy) {
  // Stand-in addresses: the copies share the images, nothing is drawn.
  auto* head = reinterpret_cast<CW3Texture*>(0x1000);
  auto* minimap = reinterpret_cast<CW3Texture*>(0x2000);
  auto* footstep = reinterpret_cast<CW3Texture*>(0x3000);
  for (WORD i = 1; i <= kCount; ++i) {
    global[i].pHeadImage = head;
    global[i].pMinimapImage = minimap;
    global[i].pFootstepImage = footstep;
    // The object gets the other value, so a copy that set the mark to a constant would fail.
    global[i].ucLoadOnDemand = i == kObject ? 0 : 1;
  }
  InitPlayerEntityTypes();
  for (WORD i = 1; i <= kCount; ++i) {
    for (int slot : {3, 4}) {
      const SEntityType* copy = GetPlayerEntityType(i, slot);
      ASSERT_NE(copy, nullptr);
      ASSERT_NE(copy, &global[i]);
      EXPECT_EQ(copy->pHeadImage, head);
      EXPECT_EQ(copy->pMinimapImage, minimap);
      EXPECT_EQ(copy->pFootstepImage, footstep);
      EXPECT_EQ(copy->ucLoadOnDemand, i == kObject ? 0 : 1);
    }
  }
  // Releasing the copies leaves the global type's images.
  ReleasePlayerEntityTypes();
  EXPECT_EQ(global[kUnit].pHeadImage, head);
}

TEST_F(SPlayerTablesFixture, SpecialSlotsReadTheGlobalTableAndInactiveSlotsGetNothing) {
  InitPlayerEntityTypes();
  EXPECT_EQ(g_aPlayerRecords[12].pEntityTypes, nullptr);
  // A slot without its own table gets the address of the global record, so a write through this
  // pointer would reach every reader of the global table.
  EXPECT_EQ(GetPlayerEntityType(kUnit, 12), &global[kUnit]);
  // Slot 12 still has counters of its own: one group of kTypeCounterCount for each table entry,
  // including the unused entry 0, here four groups.
  EXPECT_EQ(g_aPlayerRecords[12].awTypeCounters.size(), (kCount + 1u) * kTypeCounterCount);
  EXPECT_EQ(g_aPlayerRecords[5].pEntityTypes, nullptr);
  EXPECT_TRUE(g_aPlayerRecords[5].awTypeCounters.empty());
  // Only the players' own copies of moving types carry modifier lists.
  EXPECT_EQ(g_aPlayerRecords[3].abHasModifiers[kUnit], 1);
  EXPECT_EQ(g_aPlayerRecords[12].abHasModifiers[kUnit], 0);
}

TEST_F(SPlayerTablesFixture, ThePlayersFactorsScaleHarvestAndProductionOfHisOwnCopies) {
  // Factor 0 multiplies the work time, factor 1 multiplies the carried amount and factor 2 divides
  // the build time. They must be set before the tables are made, since the copies hold the
  // finished values.
  g_aPlayerRecords[3].afFactors[0] = 1.5f;
  g_aPlayerRecords[3].afFactors[1] = 2.0f;
  g_aPlayerRecords[3].afFactors[2] = 4.0f;
  g_aPlayerRecords[4].afFactors[2] = 0.0f;
  InitPlayerEntityTypes();
  const SEntityType* mine = GetPlayerEntityType(kWorker, 3);
  for (int k = 0; k < 4; ++k) {
    // The amounts 10 to 13 become 20 to 26, and each work time of 2 becomes 2 * 1.5 = 3.
    EXPECT_EQ(mine->HarvestShell->CarryableAmount[k], (10.0f + static_cast<float>(k)) * 2.0f) << k;
    EXPECT_EQ(mine->HarvestShell->WorkTime[k], 3.0f) << k;
  }
  // 6000 / 4 = 1500. Player 4 has 0 as this factor, which cannot be a divisor.
  EXPECT_EQ(mine->OnProduceShell->fBuildTime, 1500.0f);
  EXPECT_EQ(global[kWorker].OnProduceShell->fBuildTime, 6000.0f);
  EXPECT_EQ(global[kWorker].HarvestShell->WorkTime[0], 2.0f);
  // A production factor of 0 leaves the time as it is.
  EXPECT_EQ(GetPlayerEntityType(kWorker, 4)->OnProduceShell->fBuildTime, 6000.0f);
}

TEST_F(SPlayerTablesFixture, MakingTheTablesAgainReplacesTheOldCopies) {
  InitPlayerEntityTypes();
  // This pointer is not kept, because the second call replaces the copy it points to. The type is
  // fetched again before the check.
  GetPlayerEntityType(kUnit, 3)->fP.MaxHp = 99.0f;
  // Without the active flag player 4 gets no new table, and the one from the first call must go as
  // well.
  g_aPlayerRecords[4].dwFlags = 0;
  InitPlayerEntityTypes();
  // The value comes from the global record again, not from the old copy with its 99.
  EXPECT_EQ(GetPlayerEntityType(kUnit, 3)->fP.MaxHp, 50.0f);
  EXPECT_EQ(g_aPlayerRecords[4].pEntityTypes, nullptr);
  // The shared shells outlive the copies.
  ReleasePlayerEntityTypes();
  EXPECT_EQ(global[kObject].SightShell->fRadius, 3.0f);
  EXPECT_EQ(g_aPlayerRecords[3].pEntityTypes, nullptr);
}

TEST_F(SPlayerTablesFixture, OwnerByteAndWordNameTheTable) {
  InitPlayerEntityTypes();
  for (WORD i = 0; i <= kCount; ++i) {
    EXPECT_EQ(global[i].ucOwner, 255) << i;
    // Entry 0 of the global table is checked for its owner byte only. In the players' tables both
    // fields are checked for it too.
    if (i > 0) {
      EXPECT_EQ(global[i].dwOwner, 28u) << i;
    }
    for (int slot : {3, 4}) {
      // The table is read directly rather than through GetPlayerEntityType, so the unused entry 0
      // is covered as well.
      const SEntityType& copy = g_aPlayerRecords[slot].pEntityTypes[i];
      EXPECT_EQ(copy.ucOwner, slot) << i;
      EXPECT_EQ(copy.dwOwner, static_cast<DWORD>(slot)) << i;
    }
  }
  // Slot 12 reads the global records themselves.
  EXPECT_EQ(GetPlayerEntityType(kUnit, 12)->ucOwner, 255);
}

TEST_F(SPlayerTablesFixture, AWeaponValueIsKeptInTheSecondEffectFieldOfEveryCopy) {
  WeaponShell shared;
  // The value sits in adwRunTime[0]. Making the tables carries it over to the field that
  // GetWeaponSecondEffect reads.
  shared.adwRunTime[0] = 12;
  WeaponShell valueless;
  valueless.adwRunTime[1] = 5;
  global[kUnit].AttackShell->weapons.resize(3);
  global[kUnit].AttackShell->weapons[0].pWeapon = &shared;
  global[kUnit].AttackShell->weapons[1].pWeapon = &valueless;
  // The private copy starts with the shared weapon's 12 and then gets its own 7. Its value must
  // not affect the shared weapon, which is still expected to give 12.
  global[kUnit].AttackShell->weapons[2].TakePrivateCopy(shared, nullptr);
  global[kUnit].AttackShell->weapons[2].pOwnedWeapon->adwRunTime[0] = 7;
  InitPlayerEntityTypes();
  EXPECT_EQ(GetWeaponSecondEffect(shared), 12u);
  // A weapon without a value keeps its field.
  EXPECT_EQ(GetWeaponSecondEffect(valueless), 5u);
  const AttackShell& copy = *GetPlayerEntityType(kUnit, 3)->AttackShell;
  EXPECT_EQ(GetWeaponSecondEffect(*copy.weapons[2].pWeapon), 7u);
  // An owned weapon is copied again for each player's shell, so the two pointers differ although
  // the values agree.
  EXPECT_NE(copy.weapons[2].pWeapon, global[kUnit].AttackShell->weapons[2].pWeapon);
}

TEST_F(SPlayerTablesFixture, TheHeadRoomSumGoesToTheSideOfEachPlayer) {
  SquareBaseShell& shell = *global[kUnit].SquareBaseShell;
  shell.HeadRoom[0] = 1;
  shell.HeadRoom[1] = 2;
  shell.HeadRoom[2] = 120;
  // The low byte, 10, is the amount added to one entry of HeadRoom. The higher bits are set to
  // show that they do not change the result.
  shell.dwSpare = 0xAB00 | 10;
  // The side picks the entry: side 0 turns {1, 2, 120} into {11, 2, 120}. Sides 3 and 255 have no
  // entry, and nothing is added.
  struct Case {
    BYTE side;
    signed char rooms[3];
  } cases[] = {
      {0, {11, 2, 120}},
      {1, {1, 12, 120}},
      // Byte arithmetic: 120 + 10 wraps to -126.
      {2, {1, 2, -126}},
      {3, {1, 2, 120}},
      {255, {1, 2, 120}},
  };
  for (const Case& c : cases) {
    g_aPlayerRecords[3].ucSide = c.side;
    // The tables are made anew for every case and start from the global shell each time, so player
    // 4 stays at 11 and does not climb to 21 and 31.
    InitPlayerEntityTypes();
    const SquareBaseShell& mine = *GetPlayerEntityType(kUnit, 3)->SquareBaseShell;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mine.HeadRoom[k], c.rooms[k]) << int(c.side) << " " << k;
    // Player 4 (side 0) and the global record are unchanged by player 3.
    EXPECT_EQ(GetPlayerEntityType(kUnit, 4)->SquareBaseShell->HeadRoom[0], 11);
    EXPECT_EQ(shell.HeadRoom[0], 1);
    EXPECT_EQ(shell.HeadRoom[2], 120);
  }
}

TEST_F(SPlayerTablesFixture, MakingTheTablesClearsTheStatisticsBlock) {
  // Nonzero contents go in first, so a block that was merely left alone cannot pass as cleared.
  // Slot 12 is included because clearing depends on being active, not on having a table.
  g_aPlayerRecords[3].abTypeTableStatistics.fill(0x5A);
  g_aPlayerRecords[3].dwTypeTableStatisticsWord = 9;
  g_aPlayerRecords[12].abTypeTableStatistics[591] = 1;
  // An inactive slot keeps its block.
  g_aPlayerRecords[5].abTypeTableStatistics[0] = 3;
  InitPlayerEntityTypes();
  for (int slot : {3, 12}) {
    // ASSERT stops at the first wrong byte instead of reporting the whole block.
    for (BYTE b : g_aPlayerRecords[slot].abTypeTableStatistics) ASSERT_EQ(b, 0) << slot;
    EXPECT_EQ(g_aPlayerRecords[slot].dwTypeTableStatisticsWord, 0u) << slot;
  }
  EXPECT_EQ(g_aPlayerRecords[5].abTypeTableStatistics[0], 3);
}

TEST(AttackShellCopyTest, OwnedWeaponsAndOverridesAreCopiedSharedWeaponsShared) {
  WeaponShell tableWeapon;
  tableWeapon.szName = "Bow";
  AttackShell from;
  from.dwRunTime = 7;
  from.overrides.chain.push_back(std::make_unique<SWeaponOverride>());
  from.overrides.chain.back()->fRange = 9.0f;
  // The first weapon is only borrowed from the table, while the second is owned by the shell and
  // linked to the override in its chain.
  from.weapons.emplace_back().pWeapon = &tableWeapon;
  from.weapons.emplace_back().TakePrivateCopy(tableWeapon, from.overrides.chain[0].get());
  from.weapons[1].pOwnedWeapon->fRange = 9.0f;

  std::unique_ptr<AttackShell> copy = CopyAttackShell(from);
  EXPECT_EQ(copy->dwRunTime, 7u);
  ASSERT_EQ(copy->weapons.size(), 2u);
  EXPECT_EQ(copy->weapons[0].pWeapon, &tableWeapon);
  EXPECT_FALSE(copy->weapons[0].OwnsWeapon());
  ASSERT_TRUE(copy->weapons[1].OwnsWeapon());
  EXPECT_NE(copy->weapons[1].pWeapon, from.weapons[1].pWeapon);
  EXPECT_EQ(copy->weapons[1].pWeapon->fRange, 9.0f);
  ASSERT_EQ(copy->overrides.GetCount(), 1);
  // The override list points back to its shell, and in the copy that must be the new shell.
  EXPECT_EQ(copy->overrides.pShell, copy.get());
  // The link has to lead to the override at the same place in the copy's own chain. Taken over
  // unchanged, it would dangle once the original shell is gone.
  EXPECT_EQ(copy->weapons[1].pOverride, copy->overrides.chain[0].get());
  EXPECT_NE(copy->weapons[1].pOverride, from.overrides.chain[0].get());
  // The original is left as it was.
  copy->weapons[1].pWeapon->fRange = 1.0f;
  EXPECT_EQ(from.weapons[1].pWeapon->fRange, 9.0f);
}

}  // namespace
