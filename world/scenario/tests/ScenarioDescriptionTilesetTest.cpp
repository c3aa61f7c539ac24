// The tileset of a description's maps: with the maps' game-data look-up
// installed each map takes the data set's first tileset and the saved
// package names it; without one the map has none and the file names 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/map/MapGameDataTables.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

// A look-up that notes the tileset ids a read asks for and knows none.
class CAskedTilesets : public IMapGameData {
 public:
  const STilesetRecord* FindTileset(DWORD id) override {
    asked.push_back(id);
    return nullptr;
  }
  const STilesetRecord* GetDefaultTileset() override { return nullptr; }
  const STerrainKind* FindTerrainKind(DWORD) override { return nullptr; }
  std::vector<DWORD> asked;
};

// The tileset ids the package's maps name, in map order.
std::vector<DWORD> SavedTilesetIds(CScenario& scenario) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("scenario_tileset_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SaveScenarioPackage(scenario, (folder / "Tiles.scn").c_str());
  CAskedTilesets asked;
  IMapGameData* previous = GetMapGameData();
  SetMapGameData(&asked);
  CScenario loaded(false);
  const DWORD code = LoadScenarioByName(loaded, folder.c_str(), "Tiles.scn", nullptr, 1033);
  SetMapGameData(previous);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(code, XXX_OK);
  return asked.asked;
}

constexpr char kTwoMaps[] = "map 16 16 1 North\nmap 8 8 2 South\n";

TEST(ScenarioDescriptionTileset, WithTheLookUpEveryMapTakesTheFirstTilesetAndTheFileNamesIt) {
  CTilesetTable table;
  table.SetNumTilesets(2);
  table.GetTileset(0)->dwId = 700;
  table.GetTileset(1)->dwId = 701;
  CMapGameDataTables tilesets(&table);
  IMapGameData* previous = GetMapGameData();
  SetMapGameData(&tilesets);
  CScenario scenario(false);
  std::string error;
  const bool built = BuildScenarioFromDescription(kTwoMaps, scenario, &error);
  SetMapGameData(previous);
  ASSERT_TRUE(built) << error;
  ASSERT_EQ(scenario.GetMapCount(), 2);
  for (int m = 0; m < 2; ++m) {
    ASSERT_NE(scenario.GetMap(m)->m_pTileset, nullptr) << m;
    EXPECT_EQ(scenario.GetMap(m)->m_pTileset->dwUniqueId, 700u) << m;
  }
  EXPECT_EQ(SavedTilesetIds(scenario), (std::vector<DWORD>{700, 700}));
}

TEST(ScenarioDescriptionTileset, WithoutALookUpTheMapsHaveNoneAndTheFileNamesZero) {
  IMapGameData* previous = GetMapGameData();
  SetMapGameData(nullptr);
  CScenario scenario(false);
  std::string error;
  const bool built = BuildScenarioFromDescription(kTwoMaps, scenario, &error);
  SetMapGameData(previous);
  ASSERT_TRUE(built) << error;
  EXPECT_EQ(scenario.GetMap(0)->m_pTileset, nullptr);
  EXPECT_EQ(SavedTilesetIds(scenario), (std::vector<DWORD>{0, 0}));
}

}  // namespace
