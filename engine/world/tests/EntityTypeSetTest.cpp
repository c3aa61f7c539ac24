/*
 * Exercises a set that stores entity types as index, unique id and owner byte, and turns each item
 * back into a type through its owner's table when asked. The fixture installs a global table and
 * one for player 2 with matching indices and ids, so the owner byte alone tells two stored items
 * apart. The tests add types from both tables, then probe membership, item order, the cursor and
 * copying. One of them removes the player's table halfway, which shows that the lookup happens at
 * query time.
 */
#include "engine/world/EntityTypeSet.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

// Used both as the index into g_aPlayerRecords and as the owner byte of the player's types; the
// two must agree for lookups to reach m_Own.
constexpr int kSetPlayer = 2;
constexpr WORD kSetTypeCount = 4;

// A global table and player 2's own table of four types each, the same
// indices and unique ids in both; put back afterwards.
class EntityTypeSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pSavedGlobal = g_pEntityTypes;
    m_wSavedCount = g_wEntityTypeCount;
    // Indices run from 1 to 4, so slot 0 stays a default entry and the vector needs five elements.
    m_Global.resize(kSetTypeCount + 1);
    m_Own.resize(kSetTypeCount + 1);
    for (WORD i = 1; i <= kSetTypeCount; ++i) {
      m_Global[i].etiIndex = {i, 700u + i};
      m_Global[i].ucOwner = kGlobalTypeOwnerByte;
      m_Own[i].etiIndex = {i, 700u + i};
      m_Own[i].ucOwner = kSetPlayer;
    }
    // The globals now point into the vectors' storage, so the vectors must not be resized before
    // TearDown.
    SetGlobalEntityTypes(m_Global.data(), kSetTypeCount);
    SPlayerRecord& record = g_aPlayerRecords[kSetPlayer];
    m_pSavedOwn = record.pEntityTypes;
    m_wSavedOwnCount = record.wEntityTypeCount;
    record.pEntityTypes = m_Own.data();
    record.wEntityTypeCount = kSetTypeCount;
  }
  void TearDown() override {
    g_aPlayerRecords[kSetPlayer].pEntityTypes = m_pSavedOwn;
    g_aPlayerRecords[kSetPlayer].wEntityTypeCount = m_wSavedOwnCount;
    SetGlobalEntityTypes(m_pSavedGlobal, m_wSavedCount);
  }

  std::vector<SEntityType> m_Global;
  std::vector<SEntityType> m_Own;
  SEntityType* m_pSavedGlobal = nullptr;
  WORD m_wSavedCount = 0;
  SEntityType* m_pSavedOwn = nullptr;
  WORD m_wSavedOwnCount = 0;
};

TEST_F(EntityTypeSetTest, ATypeIsKeptOncePerOwnerTable) {
  CEntityTypeSet set;
  EXPECT_TRUE(set.AddIfMissing(m_Global[3]));
  EXPECT_FALSE(set.AddIfMissing(m_Global[3]));
  EXPECT_EQ(set.GetCount(), 1);
  // The same index in player 2's table is another type.
  EXPECT_TRUE(set.AddIfMissing(m_Own[3]));
  EXPECT_FALSE(set.AddIfMissing(m_Own[3]));
  ASSERT_EQ(set.GetCount(), 2);
  struct SItem {
    DWORD index, typeId;
    BYTE owner;
  };
  const SItem expected[] = {{3, 703, kGlobalTypeOwnerByte}, {3, 703, kSetPlayer}};
  for (int i = 0; i < 2; ++i) {
    const CEntityTypeItem* item = set.GetItem(i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->index, expected[i].index) << i;
    EXPECT_EQ(item->typeId, expected[i].typeId) << i;
    EXPECT_EQ(item->owner, expected[i].owner) << i;
  }
  EXPECT_EQ(set.GetItem(2), nullptr);
  EXPECT_EQ(set.GetItem(-1), nullptr);
}

TEST_F(EntityTypeSetTest, ContainsLooksEachItemUpInItsOwnersTable) {
  CEntityTypeSet set;
  set.Add(m_Own[2]);
  EXPECT_TRUE(set.Contains(m_Own[2]));
  EXPECT_FALSE(set.Contains(m_Global[2]));
  EXPECT_FALSE(set.Contains(m_Own[1]));
  // Without a table of its own the player reads the global one: the item
  // (2, player 2) now names the global type.
  g_aPlayerRecords[kSetPlayer].pEntityTypes = nullptr;
  EXPECT_TRUE(set.Contains(m_Global[2]));
  // The stored item equals m_Own[2] in index, id and owner, yet the answer is false: the type
  // found in the table decides, not the fields.
  EXPECT_FALSE(set.Contains(m_Own[2]));
  // An index past the table names nothing.
  SEntityType stray;
  stray.etiIndex = {kSetTypeCount + 1, 999};
  stray.ucOwner = kGlobalTypeOwnerByte;
  set.Add(stray);
  EXPECT_FALSE(set.Contains(stray));
  // Add stored the stray without looking it up, so it counts as an item although Contains cannot
  // find it.
  EXPECT_EQ(set.GetCount(), 2);
}

TEST_F(EntityTypeSetTest, ClearEmptiesTheChainAndItsCursor) {
  CEntityTypeSet set;
  set.Add(m_Global[1]);
  set.Add(m_Own[4]);
  set.SetCursor(5);
  set.Clear();
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(set.GetCursor(), 0u);
  EXPECT_EQ(set.GetItem(0), nullptr);
  EXPECT_FALSE(set.Contains(m_Global[1]));
  EXPECT_TRUE(set.AddIfMissing(m_Global[1]));
  EXPECT_EQ(set.GetCount(), 1);
}

TEST_F(EntityTypeSetTest, CopiesOwnTheirItemsAndMovesEmptyTheSource) {
  CEntityTypeSet set;
  set.Add(m_Global[1]);
  set.Add(m_Own[2]);
  set.SetCursor(7);
  CEntityTypeSet copy(set);
  // Emptying the source first proves the copy does not share its chain.
  set.Clear();
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetCursor(), 7u);
  EXPECT_TRUE(copy.Contains(m_Own[2]));
  CEntityTypeSet moved(std::move(copy));
  EXPECT_EQ(copy.GetCount(), 0);  // NOLINT: the moved-from set is empty
  EXPECT_EQ(copy.GetCursor(), 0u);
  EXPECT_EQ(moved.GetCount(), 2);
  CEntityTypeSet assigned;
  assigned.Add(m_Global[4]);
  // Assignment replaces the old content: m_Global[4] goes and the two items of moved come in.
  assigned = moved;
  EXPECT_EQ(assigned.GetCount(), 2);
  EXPECT_FALSE(assigned.Contains(m_Global[4]));
  assigned = CEntityTypeSet();
  EXPECT_EQ(assigned.GetCount(), 0);
  EXPECT_EQ(moved.GetCount(), 2);
}

}  // namespace
