// What the status bars read of a live entity's parts: a producer of the
// production tests' world with a garrison of 14 and two orders, one
// running, one waiting.
#include <gtest/gtest.h>

#include <memory>

#include "engine/world/EntityDrawRules.h"
#include "engine/world/EntityVisual.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/entities/Entity.h"

namespace {

TEST(EntityVisual, StatusBarSourcesAreTheBuildGarrisonAndProductionParts) {
  ProductionWorld world;
  world.Type(TT_BUILDING).OnGarrisonShell->cNumMaxGarrisoner = 14;
  SEntity* producer = world.Make(TT_BUILDING, 20, 20);
  ASSERT_NE(producer, nullptr);
  SStatusBarSources sources;
  ReadStatusBarSources(producer, &sources);
  EXPECT_TRUE(sources.built);
  EXPECT_FALSE(sources.insideHost);
  EXPECT_EQ(sources.garrisonCapacity, 14);
  EXPECT_EQ(sources.occupants, 0);
  EXPECT_EQ(sources.productionCapacity, 1);
  EXPECT_TRUE(sources.progress.empty());
  // Two orders; a frame's work is 100 / 3 of the soldier's 99.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(g_pCAProduce->Order(producer, &world.Type(TT_SOLDIER), producer, 0, 0)) << i;
  world.Frames(1);
  ReadStatusBarSources(producer, &sources);
  ASSERT_EQ(sources.progress.size(), 2u);
  EXPECT_NEAR(sources.progress[0], (100.0f / 3.0f) / ProductionWorld::kSoldierBuildTime, 1e-4f);
  EXPECT_FLOAT_EQ(sources.progress[1], 0.0f);
  // Selected by its owner: one production bar (the capacity) and ten of
  // the fourteen slots.
  SStatusBarInput in;
  in.own = true;
  in.selected = true;
  in.kind = kEdKindBuilding;
  in.built = sources.built;
  in.garrisonCapacity = sources.garrisonCapacity;
  in.productionCapacity = sources.productionCapacity;
  in.queueLength = static_cast<LONG>(sources.progress.size());
  const SStatusBars bars = ChooseStatusBars(in);
  EXPECT_EQ(bars.production, 1);
  EXPECT_EQ(bars.slots, 10);
  // A building site not finished is not built.
  OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(producer);
  ASSERT_NE(site, nullptr);
  site->Progress = 10.0f;
  ReadStatusBarSources(producer, &sources);
  EXPECT_FALSE(sources.built);
  // No entity: the defaults.
  ReadStatusBarSources(nullptr, &sources);
  EXPECT_TRUE(sources.built);
  EXPECT_EQ(sources.garrisonCapacity, 0);
  EXPECT_TRUE(sources.progress.empty());
}

}  // namespace
