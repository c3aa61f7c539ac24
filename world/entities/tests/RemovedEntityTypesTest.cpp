// An entity leaving the game notes its type in its owner's set of types.
#include <gtest/gtest.h>

#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

namespace {

TEST(RemovedEntityTypes, EachTypeJoinsItsOwnersSetOnce) {
  CTestWorld world{std::vector<int>{0, 1, 2}};
  // The global table's owner byte, as the game's type set-up writes it.
  for (WORD i = 1; i <= kTestTypeCount; ++i) world.Type(i).ucOwner = kGlobalTypeOwnerByte;
  for (int player = 0; player < kPlayerSlotCount; ++player) g_aPlayerRecords[player].entityTypeSet.Clear();
  struct SStep {
    const char* name;
    WORD type;
    BYTE owner;
    int expectedCount;  // the owner's set afterwards (player 1 unless said)
  };
  const SStep steps[] = {
      {"a soldier of player 1", TT_SOLDIER, 1, 1},
      {"a second soldier", TT_SOLDIER, 1, 1},
      {"a worker", TT_WORKER, 1, 2},
      {"the player entity's type is never noted", TT_PLAYER, 1, 2},
      {"a soldier of player 2 goes to player 2's set", TT_SOLDIER, 2, 1},
  };
  for (const SStep& step : steps) {
    SEntity* e = world.Spawn(step.type, step.owner, 3, 3);
    ASSERT_NE(e, nullptr) << step.name;
    world.Manager().ReleaseEntitySlot(e);
    EXPECT_EQ(g_aPlayerRecords[step.owner].entityTypeSet.GetCount(), step.expectedCount) << step.name;
  }
  const CEntityTypeSet& one = g_aPlayerRecords[1].entityTypeSet;
  EXPECT_TRUE(one.Contains(world.Type(TT_SOLDIER)));
  EXPECT_TRUE(one.Contains(world.Type(TT_WORKER)));
  EXPECT_FALSE(one.Contains(world.Type(TT_PLAYER)));
  ASSERT_NE(one.GetItem(0), nullptr);
  EXPECT_EQ(one.GetItem(0)->index, DWORD(TT_SOLDIER));
  EXPECT_EQ(one.GetItem(0)->typeId, TestTypeUniqueId(TT_SOLDIER));
  EXPECT_EQ(one.GetItem(0)->owner, kGlobalTypeOwnerByte);
  EXPECT_EQ(g_aPlayerRecords[0].entityTypeSet.GetCount(), 0);
  // Entities of no player slot note nothing anywhere.
  SEntity* neutral = world.Spawn(TT_TREE, kPlayerSlotCount, 5, 5);
  ASSERT_NE(neutral, nullptr);
  world.Manager().ReleaseEntitySlot(neutral);
  for (int player = 0; player < kPlayerSlotCount; ++player)
    EXPECT_FALSE(g_aPlayerRecords[player].entityTypeSet.Contains(world.Type(TT_TREE))) << player;
  // A new game's records start with empty sets.
  ResetPlayerRecords();
  EXPECT_EQ(g_aPlayerRecords[1].entityTypeSet.GetCount(), 0);
}

}  // namespace
