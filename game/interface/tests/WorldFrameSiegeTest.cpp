// What the world frame hands the renderer's siege sectors of the selected
// entities.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/world/WorldMarks.h"
#include "game/interface/WorldFrame.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

TEST(WorldFrameSiegeUnits, EachSelectedEntityGivesItsFactsAndNullEntriesAreLeftOut) {
  SEntityType built;
  built.OnBuildShell = std::make_unique<OnBuildShell>();
  built.OnBuildShell->cFlags = 0x05;
  SEntityType plain;
  auto catapult = std::make_unique<SEntity>();
  catapult->pType = &built;
  catapult->Owner = 1;
  catapult->fpPos = Vec3{12.0f, 7.0f, 0.5f};
  catapult->Dir = 135.0f;
  auto dead = std::make_unique<SEntity>();
  dead->pType = &plain;
  dead->DeadTime = 900;
  auto typeless = std::make_unique<SEntity>();

  const std::vector<SSiegeSectorUnit> units =
      WorldFrameSiegeUnits({catapult.get(), nullptr, dead.get(), typeless.get()}, 0);
  ASSERT_EQ(units.size(), 3u);
  // A live entity with a type: valid, its type's build flags, complete
  // without a build controller; no attack part, so no primary weapon.
  EXPECT_TRUE(units[0].valid);
  EXPECT_FALSE(units[0].hasPrimaryWeapon);
  EXPECT_EQ(units[0].buildFlags, 0x05u);
  EXPECT_TRUE(units[0].complete);
  EXPECT_EQ(units[0].level, nullptr);  // on no live level
  EXPECT_EQ(units[0].x, 12.0f);
  EXPECT_EQ(units[0].y, 7.0f);
  EXPECT_EQ(units[0].angle, 135.0f);
  // A dead entity and one without a type are not valid.
  EXPECT_FALSE(units[1].valid);
  EXPECT_EQ(units[1].buildFlags, 0u);
  EXPECT_FALSE(units[2].valid);
}
