// A resource placed in the editor with an amount of its own starts in the
// game with that amount: the editor saves the scenario, the headless game
// program starts it and prints every resource's amount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorStartup.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"

namespace edresourcegame {

// The game program run headless as a user whose home is home.
std::pair<int, std::string> ResourceGameRun(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
  return editortest::RunGameProgram(home, arguments);
}

// The "resource" lines of the output of the type, each its kind and amount.
std::vector<std::string> ResourceGameLines(const std::string& output, DWORD typeId) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  std::string line;
  // The spaces on both sides make the number match as a whole, so type 12 does not also find type
  // 123.
  const std::string type = " type " + std::to_string(typeId) + " ";
  while (std::getline(lines, line))
    if (line.rfind("resource ", 0) == 0 && line.find(type) != std::string::npos)
      found.push_back(line.substr(line.find(" kind ") + 1));
  return found;
}

class ResourceAmountGameTest : public UnitToolSessionTest {};

TEST_F(ResourceAmountGameTest, TheGameStartsTheSavedResourceWithItsEditedAmount) {
  WORD mine = 0;
  // Looks among player 0's types for a harvestable one of resource type 0 with a positive amount.
  // That type is the kind 0 expected in the game's output.
  for (WORD i = 3; i <= g_wEntityTypeCount && mine == 0; ++i) {
    const SEntityType* type = GetEditorPlayerEntityType(0, i);
    if (type != nullptr && type->OnHarvestShell != nullptr && type->OnHarvestShell->cResourceType == 0 &&
        type->OnHarvestShell->fResourceAmount > 0.0f && (type->dwFlags & kTypeFlagNotEdited) == 0)
      mine = i;
  }
  ASSERT_NE(mine, 0);
  const SEntityType* type = GetEditorPlayerEntityType(0, mine);
  const float typeAmount = type->OnHarvestShell->fResourceAmount;
  // Two resources of one type stand far apart and just this one gets an amount of its own. The
  // other shows that the edit does not reach its type or its neighbours.
  SEntity* edited = Place(mine, 12.5f, 12.5f, 0);
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(Place(mine, 44.5f, 44.5f, 0), nullptr);
  // The amount is set in the entity list's properties and has to be there before the scenario is
  // saved.
  document->entityList->GetProps(*edited).fResourceAmount = 1234.0f;

  // The process number keeps test runs at the same time apart; a directory left by an earlier
  // process with that number is removed first.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("vorna-resourcegame-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const std::filesystem::path scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
  std::filesystem::create_directories(scenarios);
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  ASSERT_EQ(document->SaveScenarioFile((scenarios / "EditedMine.scn").c_str()), XXX_OK);
  // The saved entity list holds both mines, as the game's reader lists them.
  {
    // Checks the saved file by itself before the game runs, so a failure in saving is told apart
    // from one in starting the game.
    CScenario saved(false);
    ASSERT_EQ(saved.LoadFromFile((scenarios / "EditedMine.scn").c_str()), XXX_OK);
    std::vector<DWORD> types;
    ASSERT_EQ(ListPlacedEntityTypes(saved.m_PlacedEntities.data(), static_cast<DWORD>(saved.m_PlacedEntities.size()),
                                    types),
              XXX_OK);
    EXPECT_EQ(std::count(types.begin(), types.end(), type->etiIndex.dwUniqueId), 2) << types.size();
  }
  const std::pair<int, std::string> run = ResourceGameRun(
      home, {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "EditedMine.scn", "-frames", "30",
             "-resources"});
  // Cleans up before the run is judged, since a failed assertion would return and leave the
  // directory behind. The error code keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  ASSERT_EQ(run.first, 0) << run.second;
  std::vector<std::string> lines = ResourceGameLines(run.second, type->etiIndex.dwUniqueId);
  // Both lists are sorted, so the order in which the game prints its resources does not matter.
  // Comparing them whole also rules out a third resource of this type.
  std::sort(lines.begin(), lines.end());
  char plain[64];
  // Nine significant digits are enough to tell any two floats apart. The text has to match the
  // game's own output, where 1234.0 appears as 1234.
  std::snprintf(plain, sizeof plain, "kind 0 amount %.9g", static_cast<double>(typeAmount));
  std::vector<std::string> expected = {"kind 0 amount 1234", plain};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected) << run.second;
}

}  // namespace edresourcegame
