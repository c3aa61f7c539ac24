// What a headless run hears (-sounds) and the weather it prints (-weather):
// the sample scenario played with both prints, beside the same run without
// them, in child processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "game/SimulationRunner.h"
#include "game/SimulationSounds.h"
#include "game/tests/SimulationTestSupport.h"
#include "platform/win32/Win32Time.h"

namespace simsounds_test {

namespace fs = std::filesystem;

// The frames of the runs: two gatherings, the game's music started.
constexpr LONG kSimSoundsFrames = 60;

struct SSimSoundsRun {
  int status = -1;
  std::string out;
  std::string errors;
};

SSimSoundsRun SimSoundsRun(const fs::path& folder, bool sounds, bool weather, const std::string& name) {
  const fs::path out = folder / (name + ".out");
  const fs::path err = folder / (name + ".err");
  const int answer = SimTestInChild([&] {
    SSimulationOptions options;
    options.strScenario = "CinderFord.scn";
    options.iLastFrame = kSimSoundsFrames;
    options.bPrintSounds = sounds;
    options.bPrintWeather = weather;
    std::FILE* o = std::fopen(out.c_str(), "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    if (o == nullptr || e == nullptr) return 98;
    const int status = RunSimulation(options, o, e);
    std::fclose(o);
    std::fclose(e);
    // The machine's clock is back once the run is over.
    const DWORD before = GetTickCount();
    usleep(20 * 1000);
    if (GetTickCount() - before < 15) return 97;
    return 10 + status;
  });
  SSimSoundsRun run;
  run.status = answer >= 10 && answer < 97 ? answer - 10 : -answer;
  run.out = SimTestReadText(out);
  run.errors = SimTestReadText(err);
  return run;
}

std::vector<std::string> SimSoundsLines(const std::string& text, bool (*keep)(const std::string&)) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (keep(line)) lines.push_back(line);
  return lines;
}

bool SimSoundsIsSound(const std::string& line) { return line.rfind("sound ", 0) == 0; }
bool SimSoundsIsWeather(const std::string& line) { return line.rfind("weather ", 0) == 0; }
bool SimSoundsIsOther(const std::string& line) { return !SimSoundsIsSound(line) && !SimSoundsIsWeather(line); }

class SimulationSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vorna-simsounds-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

// The game's music gets a voice on the null device in the start's last
// frame and is printed as it starts, with its number in the sound list, its
// name and its file; each gathering has a weather line for the one map, with
// the scenario's own (default) weather; and the rest of the output is that
// of the run without them, line for line.
TEST_F(SimulationSounds, TheRunPrintsEachSoundStartedAndTheWeatherAndPlaysAsWithoutThem) {
  const SSimSoundsRun heard = SimSoundsRun(folder, true, true, "heard");
  const SSimSoundsRun plain = SimSoundsRun(folder, false, false, "plain");
  ASSERT_EQ(heard.status, 0) << heard.errors;
  ASSERT_EQ(plain.status, 0) << plain.errors;
  EXPECT_EQ(SimSoundsLines(heard.out, &SimSoundsIsOther), SimSoundsLines(plain.out, &SimSoundsIsOther));
  EXPECT_TRUE(SimSoundsLines(plain.out, &SimSoundsIsSound).empty()) << plain.out;
  EXPECT_TRUE(SimSoundsLines(plain.out, &SimSoundsIsWeather).empty()) << plain.out;

  const std::vector<std::string> sounds = SimSoundsLines(heard.out, &SimSoundsIsSound);
  ASSERT_EQ(sounds.size(), 1u) << heard.out;
  EXPECT_TRUE(std::regex_match(sounds[0], std::regex(R"(sound 3: music [1-9][0-9]* [1-9][0-9]* "GameMusic" sounds\\GameMusic\.ogg)")))
      << sounds[0];
  const std::string weather =
      " map 0 phases 100000000 60000 60000 60000 fog off 130.0 160.0 0x00000000 ambient 1.00 1.00 1.00 snow 0 "
      "rain 0 1.00 shadow 0.50";
  EXPECT_EQ(SimSoundsLines(heard.out, &SimSoundsIsWeather),
            (std::vector<std::string>{"weather 30:" + weather, "weather 60:" + weather}));
  // Each weather line follows its gathering's state line.
  EXPECT_NE(heard.out.find("\nweather 30:"), std::string::npos);
  EXPECT_LT(heard.out.find("\nstate 30:"), heard.out.find("\nweather 30:"));
  EXPECT_LT(heard.out.find("\nweather 30:"), heard.out.find("\ntriggers 30:"));
}

// Without a scenario running there is no weather; an unknown sound has no
// number or name, and a voice without a file shows "-".
TEST_F(SimulationSounds, TheLinesOfNothingRunning) {
  EXPECT_TRUE(FormatSimulationWeather(30).empty());
  EXPECT_EQ(FormatSimulationSound(7, 5, 0xFFFFFFF0u, ""), "sound 7: general 4294967280 0 \"\" -");
  EXPECT_EQ(FormatSimulationSound(8, 9, 0xFFFFFFF0u, "a\\b.wav"), "sound 8: ? 4294967280 0 \"\" a\\b.wav");
}

}  // namespace simsounds_test
