// The sample's units walk in a headless run: a scripted move takes a peasant
// across the valley, the units not ordered stay where the scenario put
// them, and two runs end with the same entities bit for bit; the units that
// start on the slope of the first hill stand on its ground and walk down.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "gamedata/tables/GameData.h"

namespace {

namespace fs = std::filesystem;

// Player 1's first peasant (slot 10, placed with its centre at 101, 105, so
// that it stands half a cell short of it: its one-cell footprint's centre
// lies half a cell from its position) walks over open ground to the cell
// 40, 52; its neighbour in slot 11 has no order.
constexpr const char* kSimWalkScript = "40 1 10 move 40,52\n";
constexpr int kSimWalkMover = 10;
constexpr int kSimWalkIdle = 11;

// Player 0's peasants (slots 4 to 6) and swordsmen (7, 8) stand on and
// beside the slope of the first hill; they are sent down into the valley.
constexpr const char* kSimWalkHillScript = "40 0 4,5,6,7,8 move 64,70\n";
constexpr int kSimWalkHillFirst = 4;
constexpr int kSimWalkHillLast = 8;

struct SSimWalkEntity {
  float x = 0;
  float y = 0;
  float z = 0;
};

float SimWalkFloat(const std::string& hex) {
  const unsigned long bits = std::stoul(hex, nullptr, 16);
  const auto word = static_cast<std::uint32_t>(bits);
  float value = 0;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

class SimulationWalkTest : public ::testing::Test {
 protected:
  SimulationWalkTest() {
    m_Folder = fs::temp_directory_path() / ("vorna-simwalk-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_Folder);
    fs::create_directories(m_Folder);
  }
  ~SimulationWalkTest() override {
    std::error_code ignored;
    fs::remove_all(m_Folder, ignored);
  }

  // Runs the script to the frame in a child process (the game data and the
  // server are process-wide); the entity dump's text, empty on failure.
  std::string RunToFrame(LONG frames, const std::string& name, const char* script = kSimWalkScript) {
    SSimulationOptions options;
    options.strScenario = "Sample.scn";
    options.strScriptText = script;
    options.iLastFrame = frames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    const fs::path entities = m_Folder / (name + ".entities");
    options.strEntitiesPath = entities.string();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::FILE* out = std::fopen((m_Folder / (name + ".out")).c_str(), "wb");
      std::FILE* err = std::fopen((m_Folder / (name + ".err")).c_str(), "wb");
      int status = 3;
      if (out != nullptr && err != nullptr &&
          XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) == 0)
        status = RunSimulation(options, out, err);
      if (out != nullptr) std::fclose(out);
      if (err != nullptr) std::fclose(err);
      _exit(10 + status);
    }
    int raw = 0;
    if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) != 10 + kSimExitOk)
      return {};
    std::ifstream in(entities, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Slot → position of every entity of a dump.
  static std::map<int, SSimWalkEntity> Parse(const std::string& dump) {
    std::map<int, SSimWalkEntity> out;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string slot, unique, type, owner, x, y, z;
      if (!(words >> slot >> unique >> type >> owner >> x >> y >> z)) continue;
      out[std::stoi(slot)] = {SimWalkFloat(x), SimWalkFloat(y), SimWalkFloat(z)};
    }
    return out;
  }

  fs::path m_Folder;
};

TEST_F(SimulationWalkTest, AScriptedMoveTakesThePeasantToItsCellAndTwoRunsAgree) {
  // Frame 40: the order is given on this frame, nobody has moved yet.
  const std::string start = RunToFrame(40, "start");
  const std::string first = RunToFrame(900, "first");
  const std::string second = RunToFrame(900, "second");
  ASSERT_FALSE(start.empty());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  const auto before = Parse(start);
  const auto after = Parse(first);
  ASSERT_EQ(before.count(kSimWalkMover), 1u);
  ASSERT_EQ(after.count(kSimWalkMover), 1u);
  ASSERT_EQ(after.count(kSimWalkIdle), 1u);
  const SSimWalkEntity from = before.at(kSimWalkMover);
  const SSimWalkEntity to = after.at(kSimWalkMover);
  EXPECT_EQ(from.x, 100.5f);
  EXPECT_EQ(from.y, 104.5f);
  // About 81 units at 0.1 a frame: arrived within a cell of the target.
  EXPECT_LT(std::hypot(to.x - 40.0f, to.y - 52.0f), 1.5f) << to.x << ", " << to.y;
  EXPECT_EQ(after.at(kSimWalkIdle).x, before.at(kSimWalkIdle).x);
  EXPECT_EQ(after.at(kSimWalkIdle).y, before.at(kSimWalkIdle).y);
}

TEST_F(SimulationWalkTest, HalfWayTheWalkerIsBetweenItsStartAndItsTarget) {
  const auto mid = Parse(RunToFrame(440, "mid"));
  ASSERT_EQ(mid.count(kSimWalkMover), 1u);
  const SSimWalkEntity at = mid.at(kSimWalkMover);
  // 400 frames at 0.1: 40 units of the 81 along the way, give or take the
  // turns and the start.
  const float walked = std::hypot(at.x - 100.5f, at.y - 104.5f);
  EXPECT_GT(walked, 30.0f);
  EXPECT_LT(walked, 42.0f);
}

TEST_F(SimulationWalkTest, TheUnitsOnTheFirstHillStandOnItsGroundAndWalkDownIntoTheValley) {
  const auto start = Parse(RunToFrame(40, "hill-start", kSimWalkHillScript));
  const auto end = Parse(RunToFrame(900, "hill-end", kSimWalkHillScript));
  int onSlope = 0;
  for (int slot = kSimWalkHillFirst; slot <= kSimWalkHillLast; ++slot) {
    ASSERT_EQ(start.count(slot), 1u) << slot;
    ASSERT_EQ(end.count(slot), 1u) << slot;
    const SSimWalkEntity from = start.at(slot);
    const SSimWalkEntity to = end.at(slot);
    // Placed on the terrain of the slope, not at height 0.
    if (from.z > 0.25f) ++onSlope;
    // About 50 units at 0.1 a frame: all five arrive around the goal.
    EXPECT_LT(std::hypot(to.x - 64.0f, to.y - 70.0f), 4.0f) << slot << ": " << to.x << ", " << to.y;
  }
  EXPECT_EQ(onSlope, kSimWalkHillLast - kSimWalkHillFirst + 1);
}

}  // namespace
