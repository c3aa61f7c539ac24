// The targeting-world cache: lists shared within a block and a frame,
// reused for 29 frames and rebuilt at 30, dropped 150 frames after they
// were built (oldest first), the reach a block's units count with, the
// fighting count, stale entries, and the 1,000-entry limit of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/attributes/combat/TargetingCache.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

class TargetingCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bow = g.Shell(501, 4.0f);  // range 8
    g.Arm(TT_ARCHER, {bow});
    g.Arm(TT_SOLDIER, {});
    g.w.SetFrame(100);
    archer = g.Place(TT_ARCHER, 8, 8, 1);
    ASSERT_NE(archer, nullptr);
    world = GetEntityWorld(archer);
    ASSERT_NE(world, nullptr);
    cache = CTargetingCacheSet::Get().ForWorld(world);
    ASSERT_NE(cache, nullptr);
  }
  static CellPos Cell(const SEntity* e) { return GetOnWorld(e)->m_spRegistered; }
  CTargetingList* Enemies(const SEntity* e, LONG dx = 0) {
    return cache->GetEnemyList(1, Cell(e).x + dx, Cell(e).y, 0);
  }
  std::vector<SEntity*> Entries(CTargetingList* list) {
    std::vector<SEntity*> out;
    list->Rewind();
    while (SEntity* e = list->NextEntity()) out.push_back(e);
    return out;
  }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  SEntity* archer = nullptr;
  CWorldAttribute* world = nullptr;
  CTargetingWorldCache* cache = nullptr;
};

TEST_F(TargetingCacheTest, UnitsOfOneBlockShareTheirListInAFrame) {
  SEntity* enemy = g.Place(TT_SOLDIER, 12, 9, 2);
  SEntity* friendUnit = g.Place(TT_SOLDIER, 9, 8, 1);
  CTargetingList* first = Enemies(archer);
  // Another cell of the same block.
  const CellPos cell = Cell(archer);
  CTargetingList* second = cache->GetEnemyList(1, cell.x - cell.x % 4 + 3, cell.y - cell.y % 4 + 3, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Entries(first), std::vector<SEntity*>{enemy});
  // The friend question has a list of its own.
  CTargetingList* friends = cache->GetFriendList(1, cell.x, cell.y, 0);
  EXPECT_NE(friends, first);
  std::vector<SEntity*> found = Entries(friends);
  std::vector<SEntity*> expected{archer, friendUnit};
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // Another block asks anew.
  EXPECT_NE(Enemies(archer, 4), first);
  EXPECT_EQ(CTargetingCacheSet::Get().GetListCount(), 3u);
  EXPECT_EQ(first->dwSize, kTargetingListHeader + 8u);
}

TEST_F(TargetingCacheTest, AListIsReusedFor29FramesAndRebuiltAt30) {
  CTargetingList* list = Enemies(archer);
  const DWORD serial = list->dwSerial;
  EXPECT_EQ(list->dwFrame, 100u);
  g.w.SetFrame(129);
  EXPECT_EQ(Enemies(archer)->dwSerial, serial);
  g.w.SetFrame(130);
  CTargetingList* rebuilt = Enemies(archer);
  EXPECT_EQ(rebuilt->dwSerial, serial + 1);
  EXPECT_EQ(rebuilt->dwFrame, 130u);
  // The old list went with the rebuilding.
  EXPECT_EQ(CTargetingCacheSet::Get().GetListCount(), 1u);
}

TEST_F(TargetingCacheTest, TheBuildingTimerCountsEveryListBuiltAndNoReuse) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  const LONG before = set.GetBuildTimer().GetCalls();
  Enemies(archer);
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), before + 1);
  g.w.SetFrame(129);
  Enemies(archer);
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), before + 1);
  g.w.SetFrame(130);
  Enemies(archer);
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), before + 2);
  // A new game starts its measures again.
  set.Clear();
  EXPECT_EQ(set.GetBuildTimer().GetCalls(), 0);
  EXPECT_EQ(set.GetBuildTimer().GetTotal(), 0.0f);
}

TEST_F(TargetingCacheTest, TheBlocksAreThoseOfTheDefaultShapeInItsOrder) {
  // Blocks are 4 world cells of 2 grid cells each: block b starts at grid
  // cell 8 b. Player 1 has no unit in block (5, 5): reach 0, shape size 1,
  // the block and its eight neighbours, column by column.
  SEntity* own = g.Place(TT_SOLDIER, 42, 42, 2);        // block (5, 5)
  SEntity* above = g.Place(TT_SOLDIER, 42, 34, 2);      // block (5, 4)
  SEntity* belowLeft = g.Place(TT_SOLDIER, 34, 50, 2);  // block (4, 6)
  SEntity* twoAway = g.Place(TT_SOLDIER, 58, 42, 2);    // block (7, 5)
  CTargetingList* list = cache->GetEnemyList(1, 21, 21, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->iReach, 1);
  EXPECT_EQ(Entries(list), (std::vector<SEntity*>{own, belowLeft, above}));
  (void)twoAway;
}

TEST_F(TargetingCacheTest, AnArmedBlockScansTheRoundShapeOfItsReach) {
  // Reach 10 gives the shape size 11 / 4 + 1 = 3: blocks three away in a
  // row count, the corner three away in both directions does not.
  g.Place(TT_ARCHER, 42, 42, 1);                     // block (5, 5)
  SEntity* inRow = g.Place(TT_SOLDIER, 66, 42, 2);   // block (8, 5)
  SEntity* corner = g.Place(TT_SOLDIER, 66, 66, 2);  // block (8, 8)
  SEntity* beyond = g.Place(TT_SOLDIER, 74, 42, 2);  // block (9, 5)
  CTargetingList* list = cache->GetEnemyList(1, 21, 21, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->iReach, 11);
  const std::vector<SEntity*> found = Entries(list);
  EXPECT_NE(std::find(found.begin(), found.end(), inRow), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), corner), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), beyond), found.end());
}

TEST_F(TargetingCacheTest, ListsAreDroppedFromTheHead150FramesAfterTheyWereBuilt) {
  CTargetingList* older = Enemies(archer);
  g.w.SetFrame(110);
  Enemies(archer, 16);
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  ASSERT_EQ(set.GetHead(), older);
  set.Expire(250);
  EXPECT_EQ(set.GetListCount(), 2u);
  set.Expire(251);
  EXPECT_EQ(set.GetListCount(), 1u);
  EXPECT_EQ(set.GetHead()->dwFrame, 110u);
  EXPECT_EQ(set.GetTotalBytes(), kTargetingListHeader);
  EXPECT_EQ(set.GetPeakCount(), 2u);
  // The dropped list's block asks anew.
  g.w.SetFrame(252);
  EXPECT_EQ(Enemies(archer)->dwFrame, 252u);
}

TEST_F(TargetingCacheTest, TheReachOfABlocksUnits) {
  const struct {
    const char* what;
    float range;
    LONG stored;
  } cases[] = {
      {"a weapon of range 8 counts as reach 10", 4.0f, 11},
      {"a weapon of range 30 counts as its half", 15.0f, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAAttack::GetPrimaryWeapon(archer)->m_fRange = c.range * 2.0f;
    g.w.SetFrame(g.w.Server()->m_iServerFrame + 30);
    EXPECT_EQ(Enemies(archer)->iReach, c.stored);
  }
  // A block without an armed unit of the player stores 1 and still scans
  // the blocks around it.
  SEntity* enemy = g.Place(TT_SOLDIER, 40, 40, 2);
  CTargetingList* empty = cache->GetEnemyList(1, Cell(enemy).x + 4, Cell(enemy).y, 0);
  EXPECT_EQ(empty->iReach, 1);
  EXPECT_EQ(Entries(empty), std::vector<SEntity*>{enemy});
}

TEST_F(TargetingCacheTest, FightersAreCountedAndGoneEntriesSkipped) {
  WeaponShell* sword = g.Shell(502, 1.0f);
  g.Arm(TT_SOLDIER, {sword});
  SEntity* fighter = g.Place(TT_SOLDIER, 9, 9, 2);
  SEntity* idle = g.Place(TT_SOLDIER, 10, 9, 2);
  ASSERT_TRUE(g_pCAAttack->StartAttack(fighter, g.Target(archer), nullptr, 0, 0, nullptr, nullptr));
  CTargetingList* list = Enemies(archer);
  EXPECT_EQ(list->iCount, 2);
  EXPECT_EQ(list->iFighting, 1);
  // Dead and released entries are skipped; the list is not rebuilt.
  idle->DeadTime = 5;
  list->Rewind();
  EXPECT_EQ(list->NextLivingEntity(), fighter);
  EXPECT_EQ(list->NextLivingEntity(), nullptr);
  g.w.World().Manager().ReleaseEntitySlot(fighter);
  const std::vector<SEntity*> left = Entries(list);
  EXPECT_EQ(std::count(left.begin(), left.end(), fighter), 0);
  list->Rewind();
  EXPECT_EQ(list->NextLivingEntity(), nullptr);
}

TEST_F(TargetingCacheTest, AListHoldsAtMost1000Entries) {
  CTargetingCacheSet& set = CTargetingCacheSet::Get();
  // Enemies on one cell next to the archer.
  std::vector<SEntity*> placed;
  for (int i = 0; i < 1001; ++i) {
    SEntity* e = g.Place(TT_SOLDIER, 9, 9, 2);
    ASSERT_NE(e, nullptr);
    placed.push_back(e);
  }
  // One less than the limit plus the last: exactly 1000 match.
  placed.back()->DeadTime = 1;
  CTargetingList* full = Enemies(archer);
  EXPECT_EQ(full->iCount, 1000);
  EXPECT_FALSE(set.HasOverflowed());
  // One more match: the list keeps 1000, the walk's first ones.
  placed.back()->DeadTime = 0;
  g.w.SetFrame(130);
  CTargetingList* over = Enemies(archer);
  EXPECT_EQ(over->iCount, 1000);
  EXPECT_EQ(over->dwSize, kTargetingListHeader + 8000u);
  EXPECT_TRUE(set.HasOverflowed());
  const std::vector<SEntity*> first = Entries(over);
  g.w.SetFrame(160);
  EXPECT_EQ(Entries(Enemies(archer)), first);
}

}  // namespace
