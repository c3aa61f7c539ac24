// worldview on the recording backend: the sample skirmish of the built data
// folder played to a frame and drawn by the world frame (the passes of the
// frame in the table's order, the selection, the shot of the cleared
// colour, the same picture from two runs), the failures that end with the
// text of their code, and the options within their limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/world/WorldRenderer.h"
#include "files/tests/FilesTestSupport.h"
#include "tools/objview/ViewerCommon.h"
#include "tools/tests/ToolsTestSupport.h"
#include "tools/worldview/WorldviewOptions.h"

namespace {

std::string WorldviewRun(const std::string& arguments, int* pStatus) {
  return ToolsRunCommand(ToolsProgram("worldview") + " -backend null " + arguments, pStatus);
}

// The "pass <code>.<flags>: <n> draws" lines of the output as (code, flags)
// and their draw counts.
struct SPassLines {
  std::vector<std::pair<int, int>> passes;
  std::vector<int> draws;
};
SPassLines WorldviewPasses(const std::string& output) {
  SPassLines lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    int code = 0, flags = 0, draws = 0;
    if (std::sscanf(line.c_str(), "pass %d.%d: %d draws", &code, &flags, &draws) == 3) {
      lines.passes.emplace_back(code, flags);
      lines.draws.push_back(draws);
    }
  }
  return lines;
}

// The frame at 300 of the base view on the recording backend: every pass
// of the table runs in its order but the three stencil silhouette passes
// (drawing hidden entities is off by default); the viewing player's twelve
// units are selected; the ground and the entities in view are drawn; the
// shot is the cleared colour, since the recording backend draws nothing.
TEST(Worldview, TheSkirmishOnTheRecordingBackendRunsTheTablesPasses) {
  ScratchFolder folder;
  const std::string shot = folder / "base.tga";
  int status = -1;
  const std::string output =
      WorldviewRun("-frame 300 -view base -select all -size 64x48 -frames 2 -draws -screenshot '" + shot + "'", &status);
  ASSERT_EQ(status, 0) << output;
  std::vector<std::pair<int, int>> expected;
  for (const SWorldPass* pass = g_aWorldPasses; pass->code != 0; ++pass)
    if (pass->code != 21 && pass->code != 22 && pass->code != 37) expected.emplace_back(pass->code, pass->flags);
  const SPassLines lines = WorldviewPasses(output);
  EXPECT_EQ(lines.passes, expected) << output;
  // The ground's layers are drawn.
  ASSERT_FALSE(lines.draws.empty());
  EXPECT_GT(lines.draws.front(), 0) << output;
  EXPECT_NE(output.find("worldview: frame 300, player 0, 12 selected, "), std::string::npos) << output;
  // The sample types' models are drawn: the buildings, trees, mine and
  // units in view.
  const std::size_t at = output.find(" entities drawn");
  ASSERT_NE(at, std::string::npos) << output;
  const std::size_t from = output.rfind(' ', at - 1);
  EXPECT_GE(std::stoi(output.substr(from + 1, at - from - 1)), 20) << output;

  const std::vector<unsigned char> file = ReadBytes(shot);
  ASSERT_EQ(file.size(), 18u + 64u * 48u * 4u);
  std::size_t others = 0;
  for (std::size_t at = 18; at < file.size(); at += 4)
    if (file[at] != 0 || file[at + 1] != 0 || file[at + 2] != 0) ++others;
  EXPECT_EQ(others, 0u);
}

// The report a log opens with (its date, "System Information" and the
// machine's entries up to the computer's name) is found to its end, so the
// viewers leave it in the log; a log that opens otherwise, or whose report
// is cut short, is printed whole.
TEST(Worldview, TheLogsOpeningReportIsFoundToItsEnd) {
  const std::string report =
      "2026.12.28 18:05:08\n\nSystem Information\r\n\r\n  Number of CPUs: 2\r\n\r\n  Computer Name: vm\r\n\r\n";
  const struct {
    std::string text;
    std::size_t end;
  } cases[] = {{report + "Master CSyncRand::Ini\r\n", report.size()},
               {report, report.size()},
               {"2026.12.28 18:05:08\n\nGameData: mounted\r\n", 0},
               {"2026.12.28 18:05:08\n\nSystem Information\r\n\r\n  Number of CPUs: 2\r\n", 0},
               {"", 0},
               {"one line", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ViewerLogReportEnd(c.text), c.end);
  }
}

// A run prints its result on standard output and what the engine logged
// after the report on standard error; the machine's report stays out.
TEST(Worldview, ARunLeavesTheMachinesReportInTheLog) {
  int status = -1;
  const std::string output = WorldviewRun("-frame 3 -size 64x48", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("worldview: frame 3, player 0"), std::string::npos) << output;
  EXPECT_EQ(output.find("System Information"), std::string::npos) << output;
  EXPECT_EQ(output.find("Number of CPUs"), std::string::npos) << output;
  EXPECT_NE(output.find("worldview: log: "), std::string::npos) << "the game's own lines still show";
}

// The selected units get their rings and their bars in the real frame: at
// frame 300 the base view shows the viewing player's eleven units on the
// ground and its wyvern, all twelve selected, so the selection passes draw
// twelve rings (the walking units' in the ground pass, the wyvern's after
// the flying models) and the entity pass flushes bars for each of them;
// nothing is ringed or barred without a selection.
TEST(Worldview, SelectedUnitsGetTheirRingsAndBars) {
  struct SCase {
    const char* select;
    const char* line;
    int leastBars;
  };
  const SCase cases[] = {
      {"all", "worldview: frame 300, player 0, 12 selected, 1422 visible cells, 32 entities drawn, 12 rings, ", 12},
      {"none", "worldview: frame 300, player 0, 0 selected, 1422 visible cells, 32 entities drawn, 0 rings, 0 bar batches",
       0},
  };
  for (const SCase& c : cases) {
    int status = -1;
    const std::string output =
        WorldviewRun(std::string("-frame 300 -view base -size 640x512 -select ") + c.select, &status);
    ASSERT_EQ(status, 0) << output;
    const std::size_t at = output.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.select << "\n" << output;
    if (c.leastBars > 0) {
      const std::size_t from = at + std::string(c.line).size();
      const std::size_t end = output.find(" bar batches", from);
      ASSERT_NE(end, std::string::npos) << output;
      EXPECT_GE(std::stoi(output.substr(from, end - from)), c.leastBars) << output;
    }
  }
}

// Two runs of the same command give the same picture byte for byte, and
// the same draws; the selection follows -select and -player.
TEST(Worldview, TwoRunsGiveTheSamePictureAndTheSelectionFollowsItsOptions) {
  ScratchFolder folder;
  std::string outputs[2];
  for (int i = 0; i < 2; ++i) {
    int status = -1;
    outputs[i] = WorldviewRun("-frame 120 -view battle -select all -size 32x32 -draws -screenshot '" +
                                  (folder / ("shot" + std::to_string(i) + ".tga")) + "'",
                              &status);
    ASSERT_EQ(status, 0) << outputs[i];
  }
  EXPECT_EQ(ReadBytes(folder / "shot0.tga"), ReadBytes(folder / "shot1.tga"));
  EXPECT_EQ(WorldviewPasses(outputs[0]).draws, WorldviewPasses(outputs[1]).draws);

  struct SCase {
    const char* arguments;
    const char* line;
  };
  const SCase cases[] = {
      {"-select none", "worldview: frame 3, player 0, 0 selected, "},
      // Player 1 has its scout beside the 12 units of each side.
      {"-frame 3 -select all -player 1", "worldview: frame 3, player 1, 13 selected, "},
      // Slot 12 is the neutral one: trees and mines, no units.
      {"-frame 3 -select all -player 12", "worldview: frame 3, player 12, 0 selected, "},
      // The world goes on a frame for every drawn frame after the first.
      {"-frame 3 -frames 3 -run -select all", "worldview: frame 5, player 0, 12 selected, "},
  };
  for (const SCase& c : cases) {
    int status = -1;
    const std::string output = WorldviewRun(std::string("-size 16x16 ") + c.arguments, &status);
    EXPECT_EQ(status, 0) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << c.arguments << "\n" << output;
  }
}

TEST(Worldview, FailuresEndWithTheTextOfTheirCode) {
  ScratchFolder folder;
  const std::string junk = "this is no archive at all, only text";
  std::filesystem::create_directories(folder / "broken");
  WriteBytes(folder / "broken.ork", std::vector<unsigned char>(junk.begin(), junk.end()));
  struct SCase {
    std::string arguments;
    std::string line;
  };
  const SCase cases[] = {
      {"-data '" + (folder / "none") + "'", "worldview: cannot start the game data of " + (folder / "none") +
                                                "/ [0x80048806: " + ToolsErrorText(XXX_E_OPENFAILED) + "]"},
      {"-data '" + (folder / "broken") + "'", "worldview: cannot start the game data of " + (folder / "broken") +
                                                  "/ [0x80048811: " + ToolsErrorText(XXX_E_BADFORMAT) + "]"},
      // The script's last order is given at frame 2,450.
      {"-frame 2451", "worldview: frame 2451 is beyond the script's end, frame 2450 [0x8004880c: " +
                          ToolsErrorText(XXX_E_READPASTEND) + "]"},
      {"-screenshot '" + (folder / "no/such/folder/shot.tga") + "'",
       "worldview: cannot save the screenshot " + (folder / "no/such/folder/shot.tga") + " [0x8004880d: "},
  };
  for (const SCase& c : cases) {
    int status = -1;
    const std::string output = WorldviewRun("-size 16x16 " + c.arguments, &status);
    EXPECT_EQ(status, 1) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << c.arguments << "\n" << output;
  }
  // The script's end itself is a frame that can be shown.
  int status = -1;
  const std::string output = WorldviewRun("-size 16x16 -frame 2450", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("worldview: frame 2450, player 0, "), std::string::npos) << output;
}

TEST(Worldview, OptionsAreReadWithinTheirLimits) {
  const char* all[] = {"worldview", "-data", "/d", "-frame", "10000000", "-look", "-1e4,1e4", "-distance", "1e4",
                       "-pitch", "-360", "-yaw", "360", "-player", "14", "-select", "all", "-size", "4096x1",
                       "-backend", "null", "-screenshot", "s.tga", "-frames", "1000000", "-run", "-draws"};
  SWorldviewOptions options;
  std::string why;
  ASSERT_TRUE(WorldviewParseOptions(static_cast<int>(std::size(all)), all, &options, &why)) << why;
  EXPECT_EQ(options.strData, "/d");
  EXPECT_EQ(options.nFrame, 10000000);
  EXPECT_EQ(options.view, EWorldviewView::Free);
  EXPECT_EQ(options.fLookX, -1.0e4f);
  EXPECT_EQ(options.fLookY, 1.0e4f);
  EXPECT_EQ(options.fDistance, 1.0e4f);
  EXPECT_EQ(options.fPitch, -360.0f);
  EXPECT_EQ(options.fYaw, 360.0f);
  EXPECT_EQ(options.nPlayer, 14);
  EXPECT_TRUE(options.bSelectAll);
  EXPECT_EQ(options.iWidth, 4096);
  EXPECT_EQ(options.iHeight, 1);
  EXPECT_EQ(options.strBackend, "null");
  EXPECT_EQ(options.strScreenshot, "s.tga");
  EXPECT_EQ(options.nFrames, 1000000);
  EXPECT_TRUE(options.bRun);
  EXPECT_TRUE(options.bDraws);

  const SWorldviewOptions defaults;
  EXPECT_EQ(defaults.nFrame, 3);
  EXPECT_EQ(defaults.view, EWorldviewView::Base);
  EXPECT_EQ(defaults.nPlayer, 0);
  EXPECT_FALSE(defaults.bSelectAll);
  EXPECT_EQ(defaults.iWidth, 1280);
  EXPECT_EQ(defaults.iHeight, 1024);
  EXPECT_EQ(defaults.nFrames, 1);
  EXPECT_FALSE(defaults.bRun);
  EXPECT_TRUE(defaults.strBackend.empty());

  // The named views and the lowest frame; a value "-run" stays its
  // option's value.
  for (const char* name : {"base", "battle", "overview"}) {
    const char* argv[] = {"worldview", "-view", name, "-frame", "3", "-screenshot", "-run"};
    SWorldviewOptions parsed;
    ASSERT_TRUE(WorldviewParseOptions(static_cast<int>(std::size(argv)), argv, &parsed, &why)) << name << why;
    EXPECT_EQ(parsed.nFrame, 3);
    EXPECT_EQ(parsed.strScreenshot, "-run");
    EXPECT_FALSE(parsed.bRun);
  }

  struct SCase {
    std::vector<const char*> arguments;
    const char* pszWhy;
  };
  const SCase cases[] = {
      {{"-frame", "2"}, "bad value for -frame: \"2\""},
      {{"-frame", "10000001"}, "bad value for -frame: \"10000001\""},
      {{"-frame", "3e2"}, "bad value for -frame: \"3e2\""},
      {{"-view", "side"}, "bad value for -view: \"side\""},
      {{"-look", "64"}, "bad value for -look: \"64\""},
      {{"-look", "1.1e4,0"}, "bad value for -look: \"1.1e4,0\""},
      {{"-look", "0,nan"}, "bad value for -look: \"0,nan\""},
      {{"-look", "1,2,3"}, "bad value for -look: \"1,2,3\""},
      {{"-look", "1,2", "-distance", "0"}, "bad value for -distance: \"0\""},
      {{"-look", "1,2", "-distance", "1.1e4"}, "bad value for -distance: \"1.1e4\""},
      {{"-look", "1,2", "-pitch", "360.1"}, "bad value for -pitch: \"360.1\""},
      {{"-look", "1,2", "-yaw", "-361"}, "bad value for -yaw: \"-361\""},
      {{"-player", "15"}, "bad value for -player: \"15\""},
      {{"-player", "-1"}, "bad value for -player: \"-1\""},
      {{"-select", "some"}, "bad value for -select: \"some\""},
      {{"-size", "4097x1"}, "bad value for -size: \"4097x1\""},
      {{"-size", "0x10"}, "bad value for -size: \"0x10\""},
      {{"-frames", "0"}, "bad value for -frames: \"0\""},
      {{"-frames", "1000001"}, "bad value for -frames: \"1000001\""},
      {{"-data", ""}, "bad value for -data: \"\""},
      {{"-screenshot", ""}, "bad value for -screenshot: \"\""},
      {{"-frame"}, "-frame needs a value"},
      {{"-view", "base", "-look", "1,2"}, "-view and -look exclude each other"},
      {{"-pitch", "30"}, "-distance, -pitch and -yaw need -look"},
      {{"-zoom", "2"}, "unknown option -zoom"},
  };
  for (const SCase& c : cases) {
    std::vector<const char*> argv = {"worldview"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.pszWhy);
    SWorldviewOptions parsed;
    std::string reason;
    EXPECT_FALSE(WorldviewParseOptions(static_cast<int>(argv.size()), argv.data(), &parsed, &reason));
    EXPECT_EQ(reason, c.pszWhy);
  }
}

TEST(Worldview, BadOptionsEndWithTheUsageAndAnUnknownBackendWithStatusOne) {
  int status = -1;
  std::string output = WorldviewRun("-frames 0", &status);
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("worldview: bad value for -frames: \"0\"\nusage: worldview"), std::string::npos) << output;
  output = ToolsRunCommand(ToolsProgram("worldview") + " -backend vulkan", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("worldview: the backend \"vulkan\" is not built in"), std::string::npos) << output;
}

}  // namespace
