#include <gtest/gtest.h>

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
