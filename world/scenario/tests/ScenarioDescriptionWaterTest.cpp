// The "water" line of a scenario description: a rectangle of cells gets the
// water flag and the surface height, the ground under it is lowered below
// the surface, and a rectangle that leaves the map, reversed corners or a
// height out of range are refused with the line and the fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/errors/ResultCodes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/terrain/TerrainLayers.h"

namespace {

bool IsWater(const CMap& map, LONG x, LONG y) { return (map.GetCell(x, y)->ucFlags & kTerrainCellWater) != 0; }

TEST(ScenarioDescriptionWater, FloodsTheRectangleAndLowersItsGround) {
  CScenario scenario(false);
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription("map 16 16 1 P\nhill 8 8 6 2.0\nwater 3 4 6 5 0.75\n", scenario, &error))
      << error;
  const CMap& map = *scenario.GetFirstMap();
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x <= 6 && y >= 4 && y <= 5;
      EXPECT_EQ(IsWater(map, x, y), inside) << x << "," << y;
      EXPECT_EQ(map.GetCell(x, y)->fValue, inside ? 0.75f : 0.0f) << x << "," << y;
    }
  // Every corner of a flooded cell lies at least the pond's depth below the
  // surface; corners already lower keep their height; the rest is the hill.
  for (LONG y = 4; y <= 6; ++y)
    for (LONG x = 3; x <= 7; ++x) EXPECT_LE(map.GetVertex(x, y)->fHeight, 0.75f - kScenarioPondDepth) << x << "," << y;
  EXPECT_EQ(map.GetVertex(3, 4)->fHeight, 0.0f);  // outside the hill: 0, below the bed of 0.25
  EXPECT_EQ(map.GetVertex(7, 6)->fHeight, 0.25f);  // on the hill: lowered to the bed
  EXPECT_GT(map.GetVertex(8, 8)->fHeight, 1.0f);   // the hill's top is left alone
}

TEST(ScenarioDescriptionWater, TheWholeMapAndOneCellAreRectanglesOfIt) {
  for (const char* line : {"water 0 0 15 15 1.0\n", "water 15 15 15 15 1.0\n", "water 0 0 0 0 -2.0\n"}) {
    CScenario scenario(false);
    std::string error;
    ASSERT_TRUE(BuildScenarioFromDescription((std::string("map 16 16 1 P\n") + line).c_str(), scenario, &error))
        << line << error;
  }
}

struct SBadWater {
  const char* what;
  const char* line;
  const char* error;
};

TEST(ScenarioDescriptionWater, RefusesWhatIsNotAPondOfTheMap) {
  const SBadWater cases[] = {
      {"x1 one past the map", "water 0 0 16 3 0", "line 2: water needs a rectangle of cells of the map"},
      {"y1 one past the map", "water 0 0 3 16 0", "line 2: water needs a rectangle of cells of the map"},
      {"negative x0", "water -1 0 3 3 0", "line 2: water needs a rectangle of cells of the map"},
      {"negative y0", "water 0 -1 3 3 0", "line 2: water needs a rectangle of cells of the map"},
      {"reversed x", "water 5 0 4 3 0", "line 2: water needs x0 <= x1 and y0 <= y1"},
      {"reversed y", "water 0 5 3 4 0", "line 2: water needs x0 <= x1 and y0 <= y1"},
      {"height past the float range", "water 0 0 3 3 1e39", "line 2: water needs x0, y0, x1, y1 and a height"},
      {"height not a number", "water 0 0 3 3 nan", "line 2: water needs x0, y0, x1, y1 and a height"},
      {"height infinite", "water 0 0 3 3 inf", "line 2: water needs x0, y0, x1, y1 and a height"},
      {"height one past the limit", "water 0 0 3 3 2147484", "line 2: water needs a height within +-2147483"},
      {"depth one past the limit", "water 0 0 3 3 -2147484", "line 2: water needs a height within +-2147483"},
      {"no height", "water 0 0 3 3", "line 2: water needs x0, y0, x1, y1 and a height"},
  };
  for (const SBadWater& c : cases) {
    CScenario scenario(false);
    std::string error;
    EXPECT_FALSE(BuildScenarioFromDescription((std::string("map 16 16 1 P\n") + c.line + "\n").c_str(), scenario,
                                              &error))
        << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  CScenario scenario(false);
  std::string error;
  EXPECT_FALSE(BuildScenarioFromDescription("water 0 0 3 3 0\n", scenario, &error));
  EXPECT_EQ(error, "line 1: water before any map");
}

TEST(ScenarioDescriptionWater, ThePondIsKeptInTheSavedPackage) {
  CScenario scenario(false);
  std::string error;
  ASSERT_TRUE(BuildScenarioFromDescription("map 16 16 1 P\nwater 2 3 4 3 -1.5\n", scenario, &error)) << error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("scenario_water_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SaveScenarioPackage(scenario, (folder / "Pond.scn").c_str());
  CScenario loaded(false);
  ASSERT_EQ(LoadScenarioByName(loaded, folder.c_str(), "Pond.scn", nullptr, 1033), XXX_OK);
  std::filesystem::remove_all(folder);
  const CMap& map = *loaded.GetFirstMap();
  for (LONG x = 0; x < 16; ++x) {
    EXPECT_EQ(IsWater(map, x, 3), x >= 2 && x <= 4) << x;
    EXPECT_EQ(map.GetCell(x, 3)->fValue, x >= 2 && x <= 4 ? -1.5f : 0.0f) << x;
  }
  EXPECT_FALSE(IsWater(map, 3, 2));
  EXPECT_EQ(map.GetVertex(3, 3)->fHeight, -2.0f);
  EXPECT_EQ(map.GetVertex(3, 5)->fHeight, 0.0f);
}

}  // namespace
