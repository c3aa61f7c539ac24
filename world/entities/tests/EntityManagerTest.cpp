#include <gtest/gtest.h>

#include <vector>

#include "world/entities/EntityManager.h"

namespace {

TEST(EntityManager, SlotsAndUniqueNumbers) {
  CEntityManager manager;
  manager.Init();
  SEntity* root = &manager.GetTable()[1];
  EXPECT_EQ(root->Id.wId, 1);
  EXPECT_EQ(root->Id.uqId, 1u);
  EXPECT_EQ(root->Owner, kEntityOwnerNeutral);
  SEntity* a = manager.NewEntityOf(root, 2, 0);
  SEntity* b = manager.NewEntityOf(root, 2, 0);
  EXPECT_EQ(a->Id.wId, 2);
  EXPECT_EQ(manager.GetHighestSlot(), 3u);
  const EntityId oldB = b->Id;
  manager.ReleaseEntitySlot(b);  // the highest slot drops to the next used one
  EXPECT_EQ(manager.GetHighestSlot(), 2u);
  EXPECT_EQ(manager.Lookup(oldB), nullptr);
  SEntity* c = manager.NewEntityOf(root, 2, 0);
  EXPECT_EQ(c->Id.wId, 3 + 1);  // freed slots come after the never-used ones
  EXPECT_GT(c->Id.uqId, oldB.uqId);
  a->dwScenarioId = 77;
  EXPECT_EQ(manager.FindByScenarioId(77), a);
  EXPECT_EQ(manager.GetFreeChain().dwCount, 15998u - 3u);
}

// The free chain as runs: the never-used records first, then the freed ones
// in the order they were freed. A second table put in that order (as a
// load does) hands out the same slots and unique numbers next.
TEST(EntityManager, TheFreeChainsOrderGoesOverToAnotherTable) {
  CEntityManager saved;
  saved.Init();
  SEntity* root = &saved.GetTable()[1];
  SEntity* made[5] = {};
  for (SEntity*& e : made) e = saved.NewEntityOf(root, 2, 0);  // slots 2 to 6
  saved.ReleaseEntitySlot(made[3]);
  saved.ReleaseEntitySlot(made[1]);
  const std::vector<SEntityFreeRun> runs = saved.GetFreeRuns();
  EXPECT_EQ(runs, (std::vector<SEntityFreeRun>{{7, kEntityTableSize - 8}, {5, 1}, {3, 1}}));

  CEntityManager loaded;
  loaded.Init();
  for (int i = 0; i < 5; ++i) loaded.NewEntityOf(&loaded.GetTable()[1], 2, 0);
  loaded.ReleaseEntitySlot(&loaded.GetTable()[3]);
  loaded.ReleaseEntitySlot(&loaded.GetTable()[5]);
  ASSERT_TRUE(loaded.RestoreFreeOrder(runs, saved.GetUniqueCounter()));
  EXPECT_EQ(loaded.GetFreeRuns(), runs);
  for (int i = 0; i < 2; ++i) {
    const SEntity* next = saved.NewEntityOf(root, 2, 0);
    const SEntity* same = loaded.NewEntityOf(&loaded.GetTable()[1], 2, 0);
    EXPECT_EQ(same->Id.wId, next->Id.wId);
    EXPECT_EQ(same->Id.uqId, next->Id.uqId);
  }
}

// Runs that do not name every free record once, or a counter below a
// unique number in use, change nothing.
TEST(EntityManager, AFreeOrderThatDoesNotFitIsRefused) {
  CEntityManager manager;
  manager.Init();
  for (int i = 0; i < 3; ++i) manager.NewEntityOf(&manager.GetTable()[1], 2, 0);  // slots 2 to 4
  const std::vector<SEntityFreeRun> before = manager.GetFreeRuns();
  const DWORD counter = manager.GetUniqueCounter();
  // The free records: slots 5 to the table's last.
  const WORD rest = static_cast<WORD>(kEntityTableSize - 6);
  struct SCase {
    const char* what;
    std::vector<SEntityFreeRun> runs;
    DWORD counter;
  };
  const SCase cases[] = {
      {"a record in use", {{4, 1}, {5, rest - 1}}, counter},
      {"a record twice", {{5, rest - 1}, {5, 1}}, counter},
      {"a record missing", {{6, rest - 1}}, counter},
      {"slot 0", {{0, 1}, {5, rest - 1}}, counter},
      {"a run of none", {{5, rest}, {9, 0}}, counter},
      {"past the table's last record", {{5, rest + 1}}, counter},
      {"the counter below a number in use", {{5, rest}}, counter - 1},
  };
  for (const SCase& c : cases) {
    EXPECT_FALSE(manager.RestoreFreeOrder(c.runs, c.counter)) << c.what;
    EXPECT_EQ(manager.GetFreeRuns(), before) << c.what;
    EXPECT_EQ(manager.GetUniqueCounter(), counter) << c.what;
  }
  // The same records in another order, with a higher counter, are taken.
  ASSERT_TRUE(manager.RestoreFreeOrder({{6, rest - 1}, {5, 1}}, counter + 4));
  const SEntity* next = manager.NewEntityOf(&manager.GetTable()[1], 2, 0);
  EXPECT_EQ(next->Id.wId, 6);
  EXPECT_EQ(next->Id.uqId, counter + 5);
}

TEST(EntityManager, HitPointsAndIterators) {
  CEntityManager manager;
  manager.Init();
  SEntity* e = manager.NewEntityOf(&manager.GetTable()[1], 2, 0);
  e->fMaxHp = 10.0f;
  e->SetHp(25.0f);
  EXPECT_FLOAT_EQ(e->fHp, 10.0f);
  e->SetHp(-3.0f);
  EXPECT_FLOAT_EQ(e->fHp, -3.0f);
  e->fMaxMana = 5.0f;
  e->SetMana(-1.0f);
  EXPECT_FLOAT_EQ(e->fMana, 0.0f);
  SEntitySlotIterator slots(nullptr);
  EXPECT_EQ(slots.Next(), e);  // slot 1 is never returned
  EXPECT_EQ(slots.Next(), nullptr);
  SOnShelterData shelter{};
  EXPECT_FALSE(e->IsShelterWorld());
  e->apData[ED_ONSHELTER] = &shelter;
  shelter.pMapGrid = reinterpret_cast<CMapGrid*>(&shelter);
  EXPECT_TRUE(e->IsShelterWorld());
  e->apData[ED_WORLD] = &shelter;
  EXPECT_FALSE(e->IsShelterWorld());
  e->apData[ED_ONSHELTER] = e->apData[ED_WORLD] = nullptr;
}

// A released table's memory is given back: a record pointer kept past the
// release faults instead of reading a newer world's records.
TEST(EntityManagerDeathTest, ARecordOfAReleasedTableCannotBeRead) {
  CEntityManager manager;
  manager.Init();
  const volatile DWORD* rootNumber = &manager.GetTable()[1].Id.uqId;
  EXPECT_EQ(*rootNumber, 1u);
  manager.Release();
  CEntityManager newer;
  newer.Init();
#if defined(VORNA_ASAN)
  EXPECT_DEATH((void)*rootNumber, "SEGV on unknown address");
#else
  EXPECT_DEATH((void)*rootNumber, "");
#endif
}

}  // namespace
