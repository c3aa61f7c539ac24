/*
 * Exercises the entity table through a small test world: which slot and unique number a new record
 * gets, what is copied into it from its type, how released slots return to use, and which records
 * the iterators visit. Each test builds its own CTestWorld; with an empty list of players the root
 * takes slot 1 and the map slot 2, so the first entity spawned lands in slot 3. Many expectations
 * rest on such slot numbers, so adding or reordering a spawn shifts them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

namespace {

TEST(EntityTable, InitMakesRootThenMapThenPlayerEntities) {
  CTestWorld world({0, 1});
  SEntity* table = world.Manager().GetTable();
  EXPECT_EQ(table[1].Id.wId, 1);
  EXPECT_EQ(table[1].Id.uqId, 1u);  // the first unique number
  EXPECT_EQ(table[1].Owner, kEntityOwnerNeutral);
  EXPECT_EQ(table[1].wTypeIndex, TT_WORLD);
  EXPECT_EQ(world.MapEntity(), &table[2]);
  EXPECT_EQ(table[2].Id.kind, 6);
  EXPECT_EQ(table[2].Owner, kEntityOwnerNeutral);
  // The player entities follow the map directly: player 0 is at index 3 and player 1 at index 4.
  for (int slot = 0; slot < 2; ++slot) {
    SEntity* player = g_aPlayerEntity[slot];
    ASSERT_EQ(player, &table[3 + slot]);
    EXPECT_EQ(player->Owner, slot);
    EXPECT_EQ(player->DeadTime, kPlayerEntityDeadTime);
    EXPECT_EQ(player->pType, &world.Type(TT_PLAYER));
    EXPECT_EQ(player->Id.Resolve(), nullptr);  // never counts as living
  }
  for (DWORD slot = 2; slot < kEntityOwnerCount; ++slot) EXPECT_EQ(g_aPlayerEntity[slot], nullptr);
  EXPECT_EQ(world.Manager().GetUniqueCounter(), 4u);
  EXPECT_EQ(world.Manager().GetHighestSlot(), 4u);
  // Slot 0 and the last slot never join the chain, and root, map and two players hold four more:
  // 16,000 - 2 - 4 leaves 15,994.
  EXPECT_EQ(world.Manager().GetFreeChain().dwCount, kEntityTableSize - 2 - 4);
}

TEST(EntityTable, SetupFillsTheRecordFromTheOwnersType) {
  CTestWorld world;
  SEntityType& soldier = world.Type(TT_SOLDIER);
  // The type must be changed before the spawn, since the record is filled from it at that moment.
  // Mana is set above MaxMana on purpose, so that the clamp shows: 25 becomes 10.
  soldier.dwFlags = 0x11;
  soldier.dwFlagsExtra = 0x22;
  soldier.cSizeType = 3;
  soldier.cTerrainIndex = 2;
  soldier.fP.MaxMana = 10.0f;
  soldier.fP.Mana = 25.0f;
  SEntity* e = world.Spawn(TT_SOLDIER, 1, 5, 6);
  EXPECT_EQ(e->Id.kind, 1);
  EXPECT_EQ(e->LastId.uqId, e->Id.uqId);
  EXPECT_EQ(e->cColorIndex, -1);
  EXPECT_EQ(e->dwFlags2, 0x11u);
  EXPECT_EQ(e->dwFlagsExtra, 0x22u);
  EXPECT_EQ(e->cSizeType, 3);
  EXPECT_EQ(e->ucLayer, 2);
  EXPECT_FLOAT_EQ(e->fHp, 80.0f);
  EXPECT_FLOAT_EQ(e->fMaxHp, 80.0f);
  EXPECT_FLOAT_EQ(e->fMana, 10.0f);  // clamped to the maximum
  EXPECT_STREQ(e->strName.GetText(), "Soldier");
  EXPECT_EQ(e->bInThinkChain, 1);
  EXPECT_EQ(world.Manager().GetOwnerList(1).dwCount, 1u);
}

// A released slot goes behind the slots that have never been used. The test frees slot 3, drains
// the rest of the table and then expects slot 3 once more.
TEST(EntityTable, FreedSlotComesBackOnlyAfterEveryNeverUsedSlot) {
  CTestWorld world(std::vector<int>{});
  CEntityManager& m = world.Manager();
  SEntity* first = world.Spawn(TT_TREE, 12, 1, 1);
  const WORD freedSlot = first->Id.wId;
  const EntityId oldId = first->Id;
  m.ReleaseEntitySlot(first);
  EXPECT_EQ(oldId.GetRecord(), nullptr);
  // Slots 1 and 2 hold the root and the map; 15,998 is the last slot handed out.
  WORD last = 0;
  // One allocation for each slot from 4 to 15,998, so the loop ends with only the freed slot left
  // to hand out.
  for (DWORD n = freedSlot + 1; n <= kEntityTableSize - 2; ++n) {
    SEntity* e = m.NewEntityOf(world.Root(), TT_TREE, 12);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Id.wId, freedSlot);
    last = e->Id.wId;
  }
  EXPECT_EQ(last, kEntityTableSize - 2);
  SEntity* reused = m.NewEntityOf(world.Root(), TT_TREE, 12);
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(reused->Id.wId, freedSlot);
  EXPECT_GT(reused->Id.uqId, oldId.uqId);
  // The slot number is in use again, but the old id still finds nothing because the unique number
  // differs. That is what keeps a stale id from reaching the slot's new holder.
  EXPECT_EQ(oldId.GetRecord(), nullptr);
  // Full: slot 15,999 and slot 0 are never handed out.
  EXPECT_EQ(m.NewEntityOf(world.Root(), TT_TREE, 12), nullptr);
  EXPECT_EQ(m.GetTable()[0].Id.uqId, 0u);
  EXPECT_EQ(m.GetTable()[kEntityTableSize - 1].Id.uqId, 0u);
  EXPECT_EQ(m.GetHighestSlot(), kEntityTableSize - 2);
}

// Releasing a slot below the highest leaves the mark alone. Only when the top slot goes does the
// mark move, and then it drops past each free slot beneath it until it meets one in use.
TEST(EntityTable, HighestSlotDropsPastTrailingFreeSlotsOnly) {
  CTestWorld world(std::vector<int>{});
  CEntityManager& m = world.Manager();
  SEntity* a = world.Spawn(TT_TREE, 12, 1, 1);  // slot 3
  SEntity* b = world.Spawn(TT_TREE, 12, 1, 2);  // slot 4
  SEntity* c = world.Spawn(TT_TREE, 12, 1, 3);  // slot 5
  EXPECT_EQ(m.GetHighestSlot(), 5u);
  m.ReleaseEntitySlot(a);  // not the highest: unchanged
  EXPECT_EQ(m.GetHighestSlot(), 5u);
  m.ReleaseEntitySlot(b);
  EXPECT_EQ(m.GetHighestSlot(), 5u);
  m.ReleaseEntitySlot(c);  // slots 4 and 3 are free: down to the map's slot
  EXPECT_EQ(m.GetHighestSlot(), 2u);
}

TEST(EntityTable, ReleasingARecordNotInUseIsIgnored) {
#ifdef NDEBUG
  // The outcome depends on the build. With NDEBUG the second release does nothing; otherwise it
  // ends the process with a message, which needs a death test.
  CTestWorld world(std::vector<int>{});
  CEntityManager& m = world.Manager();
  SEntity* a = world.Spawn(TT_TREE, 12, 1, 1);
  m.ReleaseEntitySlot(a);
  const DWORD freeCount = m.GetFreeChain().dwCount;
  m.ReleaseEntitySlot(a);  // a second release must not put the slot on the chain twice
  EXPECT_EQ(m.GetFreeChain().dwCount, freeCount);
  SEntity* x = m.NewEntityOf(world.Root(), TT_TREE, 12);
  SEntity* y = m.NewEntityOf(world.Root(), TT_TREE, 12);
  EXPECT_NE(x, y);
#else
  CTestWorld world(std::vector<int>{});
  SEntity* a = world.Spawn(TT_TREE, 12, 1, 1);
  world.Manager().ReleaseEntitySlot(a);
  EXPECT_DEATH(world.Manager().ReleaseEntitySlot(a), "not in use");
#endif
}

TEST(EntityTable, ReservedIdTakesExactlyThatSlotAndUniqueNumberOnce) {
  CTestWorld world(std::vector<int>{});
  CEntityManager& m = world.Manager();
  SEntity* a = world.Spawn(TT_SOLDIER, 0, 1, 1);
  world.Spawn(TT_SOLDIER, 0, 1, 2);
  const EntityId kept = a->Id;
  // Root, map and two soldiers have used the numbers 1 to 4, so the counter stands at 4 and kept
  // holds slot 3 with number 3.
  const DWORD counter = m.GetUniqueCounter();
  m.ReleaseEntitySlot(a);
  // The slot is released before its id is reserved, so it is free when the next allocation claims
  // it. The reservation serves one allocation, leaves the counter alone and then reads as 0.
  m.SetReservedId(kept);
  SEntity* morphed = m.NewEntityOf(world.Root(), TT_ARCHER, 0);
  EXPECT_EQ(morphed, a);
  EXPECT_EQ(morphed->Id.uqId, kept.uqId);
  EXPECT_EQ(m.GetUniqueCounter(), counter);
  EXPECT_EQ(m.GetReservedId().uqId, 0u);
  EXPECT_EQ(kept.Resolve(), morphed);
  SEntity* next = m.NewEntityOf(world.Root(), TT_ARCHER, 0);
  EXPECT_EQ(next->Id.uqId, counter + 1);
  EXPECT_NE(next->Id.wId, kept.wId);
  // The free chain no longer holds the taken slot.
  DWORD onChain = 0;
  // The reserved slot is taken from wherever it stands on the chain. Were its link left there, the
  // record could be handed out a second time while in use.
  for (SEntityLink* l = m.GetFreeChain().pHead; l != nullptr; l = l->pNext)
    if (l->pEntity == a) ++onChain;
  EXPECT_EQ(onChain, 0u);
}

TEST(EntityTable, SetHpKeepsNegativesAndCapsAtTheMaximum) {
  CTestWorld world(std::vector<int>{});
  SEntity* e = world.Spawn(TT_SOLDIER, 0, 1, 1);
  struct Case {
    float value;
    float stored;
  } cases[] = {{100.0f, 80.0f}, {80.0f, 80.0f}, {79.5f, 79.5f}, {0.0f, 0.0f}, {-12.0f, -12.0f}};
  // The soldier's maximum is 80, so 100 is stored as 80. There is no lower bound: -12 stays -12,
  // and adding 0 afterwards does not lift it to 0.
  for (const Case& c : cases) {
    e->SetHp(c.value);
    EXPECT_EQ(e->fHp, c.stored) << c.value;
  }
  e->AddHp(0.0f);
  EXPECT_EQ(e->fHp, -12.0f);
}

TEST(EntityTable, ThinkChainTakesUnitsBuildingsAndExactPhysicsValue) {
  CTestWorld world(std::vector<int>{});
  SEntityType& tree = world.Type(TT_TREE);
  EXPECT_EQ(world.Spawn(TT_TREE, 12, 1, 1)->bInThinkChain, 0);
  EXPECT_EQ(world.Spawn(TT_BUILDING, 0, 1, 1)->bInThinkChain, 1);
  tree.PhysicsShell = std::make_unique<PhysicsShell>();
  // The two neighbours of 0.7f differ from it by a single float step, so a comparison with a
  // tolerance or with >= would fail here. The flag is decided at the spawn, hence a new tree for
  // each value.
  for (float value : {0.7f, std::nextafter(0.7f, 1.0f), std::nextafter(0.7f, 0.0f), 0.75f}) {
    tree.PhysicsShell->fGravity = value;
    EXPECT_EQ(world.Spawn(TT_TREE, 12, 1, 1)->bInThinkChain, value == 0.7f ? 1 : 0) << value;
  }
}

TEST(EntityTable, IteratorsSkipDeadRecordsAndTheFirstSlots) {
  CTestWorld world({0});
  SEntity* alive = world.Spawn(TT_SOLDIER, 0, 1, 1);
  SEntity* dead = world.Spawn(TT_SOLDIER, 0, 1, 2);
  SEntity* tree = world.Spawn(TT_TREE, 12, 1, 3);
  // A nonzero DeadTime makes the record count as dead, but it keeps its slot and its place in the
  // owner's list.
  dead->DeadTime = 99;
  std::vector<SEntity*> living;
  SEntityIterator it(nullptr);
  while (SEntity* e = it.Next()) living.push_back(e);
  // The tree is not returned either; it is outside the think chain.
  EXPECT_EQ(living, std::vector<SEntity*>{alive});  // the player entity counts as dead
  std::vector<SEntity*> slots;
  SEntitySlotIterator sit(nullptr);
  while (SEntity* e = sit.Next()) slots.push_back(e);
  // The slot iterator goes in slot order and includes dead records. It starts at the map, so the
  // root in slot 1 is not returned.
  const std::vector<SEntity*> expected = {world.MapEntity(), g_aPlayerEntity[0], alive, dead, tree};
  EXPECT_EQ(slots, expected);
  // The owner iterator walks the owner's think-chain entities.
  std::vector<SEntity*> owned;
  SEntityOwnerIterator oit(0);
  while (SEntity* e = oit.Next()) owned.push_back(e);
  // The player entity has owner 0 too, yet it is not in this list, while the dead soldier is.
  EXPECT_EQ(owned, (std::vector<SEntity*>{alive, dead}));
  // Releasing the record the iterator just returned is allowed.
  SEntityIterator walk(nullptr);
  // The living soldier is the only record this iterator has to give, so after its release the next
  // step must end the walk.
  SEntity* got = walk.Next();
  world.Manager().ReleaseEntitySlot(got);
  EXPECT_EQ(walk.Next(), nullptr);
}

TEST(EntityTable, DumpText) {
  CTestWorld world(std::vector<int>{});
  SEntity* e = world.Spawn(TT_WORKER, 1, 3, 4);
  // 0.5 is exact in binary, so both its decimal text and its bit pattern 0x3f000000 are fixed.
  e->Dir = 0.5f;
  std::string text;
  e->Dump(text);
  const std::string expectedStart = " wId:3 uqId:3 - Worker\n  Owner: 1  Dir: 0.500000 (0x3f000000)  HDir: 0.000000 (0x0)\n fpPos: (";
  // The text is checked in two pieces, its start and a later part, which leaves the position's
  // numbers uncompared.
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(text.find(" land id: 0 \n Hp: 40.000000 (0x42200000) / 40.000000 (0x42200000) Mana: 0.000000 (0x0) / 0.000000 (0x0) \n BoreTime: 0  DeadTime: 0------- Attributes:      normal      -------"),
            std::string::npos)
      << text;
}

}  // namespace
