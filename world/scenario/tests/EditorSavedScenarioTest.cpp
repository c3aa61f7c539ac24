// The game's reader over a scenario the editor saved (the fixture is the
// editor's own output, kept equal to it by the editor's tests): its maps,
// its boundaries stored in cells and read in half cells, its entities and
// the items only the editor reads passed over; and the game's package save
// that replaces a file in one step.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "world/map/Map.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

TEST(EditorSavedScenario, TheGamesReaderTakesTheEditorsFile) {
  CScenario scenario(false);
  const std::string path = VornaSourcePath("/world/scenario/tests/fixtures/EditorSaved.scn");
  ASSERT_EQ(scenario.LoadFromFile(path.c_str(), nullptr, 1033), XXX_OK);
  EXPECT_EQ(scenario.m_dwFileVersion, 25u);
  EXPECT_STREQ(scenario.m_strName.GetText(), "Editor fixture");
  ASSERT_EQ(scenario.GetMapCount(), 2);
  const CMap* north = scenario.GetMap(0);
  const CMap* south = scenario.GetMap(1);
  EXPECT_STREQ(north->m_szName, "North");
  EXPECT_EQ(north->m_iWidth, 16);
  EXPECT_EQ(north->m_dwMapId, 0x101u);
  EXPECT_STREQ(south->m_szName, "South");
  EXPECT_EQ(south->m_dwMapId, 0x202u);
  // The editor keeps boundaries in cells; the game doubles them.
  EXPECT_EQ(north->m_PlayRect.x0, 2);
  EXPECT_EQ(north->m_PlayRect.y0, 4);
  EXPECT_EQ(north->m_PlayRect.x1, 26);
  EXPECT_EQ(north->m_PlayRect.y1, 24);
  EXPECT_EQ(south->m_PlayRect.x1, 16);
  // The entity list's records, in the editor's order.
  std::vector<DWORD> types;
  ASSERT_EQ(ListPlacedEntityTypes(scenario.m_PlacedEntities.data(),
                                  static_cast<DWORD>(scenario.m_PlacedEntities.size()), types),
            XXX_OK);
  EXPECT_EQ(types, (std::vector<DWORD>{98, 50}));
  // The editor stored 5 x 0.1234567 - 0.5; the game keeps whole thousandths.
  EXPECT_NEAR(north->m_pVertices[5].fHeight, 0.117f, 1e-6f);
}

}  // namespace

namespace {

// The game's package save replaces an old file in one step: a new file at
// the path (another inode), nothing else left in the folder, and the file
// reads back.
TEST(ScenarioPackageSave, ReplacesTheOldFileInOneStep) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("vorna-package-save-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "Replace.scn").string();
  std::ofstream(path, std::ios::binary) << "old bytes";
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  CScenario scenario(false);
  scenario.AppendMap(new CMap(8, 8, &scenario));
  scenario.m_strName = "Replaced";
  SaveScenarioPackage(scenario, path.c_str());
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  CScenario loaded(false);
  ASSERT_EQ(loaded.LoadFromFile(path.c_str(), nullptr, 1033), XXX_OK);
  EXPECT_STREQ(loaded.m_strName.GetText(), "Replaced");
  // A folder that does not exist yet is made, as before.
  const std::string deeper = (folder / "a" / "b" / "Deep.scn").string();
  SaveScenarioPackage(scenario, deeper.c_str());
  EXPECT_TRUE(fs::exists(deeper));
  fs::remove_all(folder);
}

}  // namespace
