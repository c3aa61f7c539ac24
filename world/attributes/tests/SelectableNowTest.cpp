/*
 * Checks which entities IsSelectableNow accepts for a given context. The fixture sets up a soldier
 * that meets every condition tested here; the second test then breaks one condition at a time and
 * restores it, so each refusal has a single cause.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/attributes/SelectableNow.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/tests/TestWorld.h"

namespace {

class SelectableNowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Type(TT_SOLDIER).SelectShell = std::make_unique<SelectShell>();
    context.pShownMap = world.Map();
    soldier = world.Spawn(TT_SOLDIER, 0, 5, 5);
    ASSERT_NE(soldier, nullptr);
  }

  CTestWorld world{std::vector<int>{0, 1, 2}};
  SSelectableContext context;
  SEntity* soldier = nullptr;
};

TEST_F(SelectableNowTest, AnOwnLivingUnitOnTheShownMapCounts) {
  EXPECT_TRUE(IsSelectableNow(soldier, context));
  EXPECT_FALSE(IsSelectableNow(nullptr, context));
}

TEST_F(SelectableNowTest, EachConditionRefuses) {
  // Another level shown.
  CMap other(16, 16, nullptr);
  // A copy is changed, because the later checks still need the context with the soldier's own map.
  SSelectableContext elsewhere = context;
  elsewhere.pShownMap = &other;
  EXPECT_FALSE(IsSelectableNow(soldier, elsewhere));
  elsewhere.pShownMap = nullptr;
  EXPECT_FALSE(IsSelectableNow(soldier, elsewhere));
  // A type without an interface record.
  SEntity* worker = world.Spawn(TT_WORKER, 0, 6, 6);
  world.Type(TT_WORKER).SelectShell.reset();
  EXPECT_FALSE(IsSelectableNow(worker, context));
  // A dead one.
  soldier->DeadTime = 100;
  EXPECT_FALSE(IsSelectableNow(soldier, context));
  // Without this reset the kind checks below would be refused for the death instead.
  soldier->DeadTime = 0;
  // Kind 4 and above.
  const signed char kind = soldier->Id.kind;
  soldier->Id.kind = 4;
  EXPECT_FALSE(IsSelectableNow(soldier, context));
  // 3 is the highest kind accepted, 4 the first refused.
  soldier->Id.kind = 3;
  EXPECT_TRUE(IsSelectableNow(soldier, context));
  soldier->Id.kind = kind;
  // A record whose slot was released.
  SEntity* gone = world.Spawn(TT_SOLDIER, 0, 7, 7);
  // The pointer itself is not null, so the refusal has to come from the released slot.
  world.Manager().ReleaseEntitySlot(gone);
  EXPECT_FALSE(IsSelectableNow(gone, context));
}

}  // namespace
