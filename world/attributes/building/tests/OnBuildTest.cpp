#include <gtest/gtest.h>

#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"

namespace {

struct OnBuildTest : ::testing::Test {
  CAttributeTestWorld w;
};

TEST_F(OnBuildTest, OnlyTypesWithTheShellGetASiteAndOthersCountAsBuilt) {
  SEntity* tower = w.Spawn(TT_TOWER, 4, 4);
  SEntity* soldier = w.Spawn(TT_SOLDIER, 5, 4);
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(tower);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Flags, kOnBuildMade);
  EXPECT_EQ(part->Stage, -1);
  EXPECT_FALSE(g_pCAOnBuild->IsBuilt(tower));
  EXPECT_EQ(g_pCAOnBuild->GetOnBuildPart(soldier), nullptr);
  EXPECT_TRUE(g_pCAOnBuild->IsBuilt(soldier));
  EXPECT_EQ(g_pCAOnBuild->GetProgress(soldier), 100.0f);
}

TEST_F(OnBuildTest, ASavedSiteLoadsBackWithItsWaitersReplaced) {
  SEntity* tower = w.Spawn(TT_TOWER, 4, 4);
  SEntity* a = w.Spawn(TT_WORKER, 5, 4);
  SEntity* b = w.Spawn(TT_WORKER, 6, 4);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(tower);
  part->Progress = 37.5f;
  part->Active = 1;
  part->Stage = 2;
  part->WorkerCount = 3;
  part->Counters[0] = 9;  // not saved
  part->Counters[1] = 4;
  part->BonusKind = 1;
  part->Waiters.AddEntity(a);
  part->Partner = b->Id;
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());

  part->Progress = 0.0f;
  part->Stage = -1;
  part->Counters[1] = 0;
  part->Waiters.Clear();
  part->Waiters.AddEntity(b);
  part->Partner = EntityId();
  // Read into the existing parts: the record alone, without the fix-ups of
  // a game made again from a save.
  ASSERT_EQ(CAttributeTestWorld::Load(w.Main(), saved, 0), 0u);
  EXPECT_EQ(part->Progress, 37.5f);
  EXPECT_EQ(part->Active, 1);
  EXPECT_EQ(part->Stage, 2);
  EXPECT_EQ(part->WorkerCount, 3);
  EXPECT_EQ(part->Counters[1], 4);
  EXPECT_EQ(part->BonusKind, 1u);
  ASSERT_EQ(part->Waiters.GetCount(), 1);
  EXPECT_TRUE(part->Waiters.Contains(a));
  EXPECT_TRUE(part->Partner.SameEntity(b->Id));
  EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), saved);
}

}  // namespace
