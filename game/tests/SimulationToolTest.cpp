// The headless runner as a tool: saves that replace their file in one step,
// a save read once, the orders a script cannot give named with their line
// and why, the files and folders of a run checked before it starts, the
// dump in the -out folder alone, and -expect on a continued run. The runs
// play the sample skirmish's scenario, each in a child process of its own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/SimulationFiles.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/VornaMain.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/tables/GameData.h"

namespace {

namespace fs = std::filesystem;

class SimulationTool : public SimTestRunFixture {
 protected:
  SimulationTool() : SimTestRunFixture("vorna-tool-") {}

  SSimulationOptions Options(const std::string& script, LONG frames) const {
    SSimulationOptions options = FolderOptions("Skirmish.scn", frames);
    options.strScriptText = script;
    return options;
  }
};

// ---- Files

// A save that cannot be written whole (a file size limit below its size)
// leaves the earlier file at the path byte for byte, names the system's
// reason and leaves no temporary file behind; under the limit the file is
// replaced.
TEST_F(SimulationTool, AFailedReplacementLeavesTheOldFileWhole) {
  const fs::path path = m_Folder / "game.sav";
  const std::string old(3000, 'o');
  {
    std::ofstream file(path, std::ios::binary);
    file << old;
  }
  const fs::path reason = m_Folder / "reason.txt";
  const int answer = SimTestInChild([&] {
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    const std::vector<BYTE> big(10000, 'n');
    std::string why;
    if (SimReplaceFile(path.string(), big.data(), big.size(), why)) return 1;
    std::ofstream(reason) << why;
    const std::vector<BYTE> small(100, 's');
    if (!SimReplaceFile(path.string(), small.data(), small.size(), why)) return 2;
    return 0;
  }, false);
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(SimTestReadText(reason), "File too large");
  EXPECT_EQ(SimTestReadText(path), std::string(100, 's'));
  // The failed attempt left only the file itself in the folder (and the
  // reason's file).
  int files = 0;
  for (const auto& entry : fs::directory_iterator(m_Folder)) files += entry.path().filename() == "game.sav" ? 0 : 1;
  EXPECT_EQ(files, 1);
  // A failure after the old file was written keeps it: the limit again,
  // with the old file in place.
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << old;
  }
  ASSERT_EQ(SimTestInChild([&] {
              const rlimit limit{4096, 4096};
              setrlimit(RLIMIT_FSIZE, &limit);
              const std::vector<BYTE> big(4097, 'n');
              std::string why;
              return SimReplaceFile(path.string(), big.data(), big.size(), why) ? 1 : 0;
            }, false),
            0);
  EXPECT_EQ(SimTestReadText(path), old);
}

TEST_F(SimulationTool, AFolderThatCannotTakeAFileIsNamedWithTheReason) {
  std::string reason;
  EXPECT_TRUE(SimCheckFolderWritable(m_Folder.string(), reason)) << reason;
  EXPECT_FALSE(SimCheckFolderWritable((m_Folder / "missing").string(), reason));
  EXPECT_EQ(reason, "No such file or directory");
  std::vector<BYTE> bytes;
  EXPECT_FALSE(SimReadWholeFile(m_Folder.string(), 100, bytes, reason));
  EXPECT_EQ(reason, "Is a directory");
  const std::vector<BYTE> data(10, 1);
  ASSERT_TRUE(SimReplaceFile((m_Folder / "f").string(), data.data(), data.size(), reason)) << reason;
  EXPECT_FALSE(SimReadWholeFile((m_Folder / "f").string(), 9, bytes, reason));
  EXPECT_EQ(reason, "larger than 9 bytes");
  EXPECT_TRUE(SimReadWholeFile((m_Folder / "f").string(), 10, bytes, reason));
  EXPECT_EQ(bytes, data);
}

// The file's bytes become the save's server part without a second copy:
// the server part is read from the buffer the file was read into. A
// damaged file leaves both as they were.
TEST(SimulationSaveReadOnce, TheServerPartStaysInTheBufferThatWasRead) {
  SSimSave save;
  save.strScenario = "Skirmish.scn";
  save.startBlock = {1, 2, 3};
  save.server.assign(5000, 7);
  save.server[0] = 9;
  save.players.push_back({1, {1, 2, 3, 4}, {}, {}});
  std::vector<BYTE> bytes = BuildSimulationSave(save);
  const BYTE* buffer = bytes.data();
  SSimSave read;
  ASSERT_EQ(ReadSimulationSave(std::move(bytes), read), 0u);
  EXPECT_EQ(read.server.data(), buffer);
  EXPECT_EQ(read.server, save.server);
  EXPECT_EQ(read.startBlock, save.startBlock);
  EXPECT_EQ(read.strScenario, save.strScenario);
  ASSERT_EQ(read.players.size(), 1u);
  EXPECT_EQ(read.players[0].afAmount[3], 4.0f);
  std::vector<BYTE> damaged = BuildSimulationSave(save);
  damaged[20] ^= 1;
  const std::vector<BYTE> kept = damaged;
  SSimSave untouched;
  EXPECT_EQ(ReadSimulationSave(std::move(damaged), untouched), 0x80048811u);
  EXPECT_EQ(damaged, kept);
  EXPECT_TRUE(untouched.server.empty());
}

// ---- Orders that cannot be carried out

// Each line names its fault on standard error, with its line number, and
// the run goes on to its end (status 0). Slots of the skirmish: 3 town
// hall, 4 watch tower, 5-8 peasants, 9 swordsman, 16 wyvern of player 0;
// 18 watch tower, 23 swordsman of player 1; 31 gold mine.
TEST_F(SimulationTool, EveryOrderThatCannotBeGivenIsNamedWithItsLineAndWhy) {
  struct Case {
    const char* line;
    const char* report;
  } cases[] = {
      {"10 0 23 move 100,100", "move: unit 23 (Swordsman) is player 1's, not player 0's"},
      {"10 0 999 move 100,100", "move: unit 999 does not exist (or has died and gone)"},
      {"10 0 9 attack @999", "attack: target @999 does not exist (or has died and gone)"},
      {"10 0 9 attack @23", "attack: target @23 (Swordsman) is out of player 0's sight"},
      {"10 0 9 move 300,100", "move: cell 300,100 is outside the map"},
      {"10 0 9 move 255,256", "move: cell 255,256 is outside the map"},
      {"10 0 8 build -10,-10 Barracks", "build: cell -10,-10 is outside the map"},
      {"10 0 8 build 24,24 Barracks", "build: Barracks cannot be placed at 24,24 (the ground is taken or unfit there)"},
      {"10 0 9 build 60,60 Barracks", "build: unit 9 (Swordsman) cannot build Barracks"},
      {"10 0 8 build 60,60 Swordsman", "build: Swordsman is not a building"},
      {"10 0 9 wall 60,60 Long_Wall 10 90", "wall: unit 9 (Swordsman) cannot build Long Wall"},
      {"10 0 8 wall 60,60 Swordsman 10 0", "wall: Swordsman is not a building"},
      {"10 0 8 wall -10,-10 Long_Wall 10 0", "wall: cell -10,-10 is outside the map"},
      {"10 0 8 wall 60,60 Rampart 10 0", "wall: player 0 has no type \"Rampart\""},
      {"10 0 3 produce Wyvern", "produce: unit 3 (Town Hall) cannot produce Wyvern"},
      {"10 7 9 move 100,100", "move: player 7 is not in the game"},
      {"10 0 1099*all move 100,100", "move: player 0 has no live unit of type 1099"},
      {"10 0 9 garrison @18", "garrison: target @18 (Watch Tower) is an enemy's (player 1)"},
      {"10 0 5 garrison @31", "garrison: target @31 (Gold Mine) is a resource: its workers go in by harvesting it"},
      {"10 0 16 garrison @4", "garrison: target @4 (Watch Tower) does not take unit 16 (Wyvern)"},
      {"10 0 9 garrison @16", "garrison: target @16 (Wyvern) takes no units in"},
      {"10 0 9 harvest @31", "harvest: unit 9 (Swordsman) cannot harvest"},
      {"10 0 5 harvest @3", "harvest: target @3 (Town Hall) is not a resource"},
      {"10 5 resources 1 1 1 1", ""},  // not an order line: a malformed one
      {"10 resources 5 1 1 1 1", "resources: player 5 is not in the game"},
      {"10 chat 5 give 1 2 3", "chat: player 5 is not in the game"},
      {"20 0 15 selfkill", ""},
      {"40 0 15 move 50,50", "move: unit 15 does not exist (or has died and gone)"},
      {"61 0 9 move 100,100", "move: frame 61 is after the last frame 60 (-frames): never given"},
  };
  std::string script;
  for (const Case& c : cases)
    if (std::string(c.line) != "10 5 resources 1 1 1 1") script += std::string(c.line) + "\n";
  const SRun run = Run(Options(script, 60), "refused");
  EXPECT_EQ(run.status, kSimExitOk) << run.errors;
  int line = 0;
  int named = 0;
  for (const Case& c : cases) {
    if (std::string(c.line) == "10 5 resources 1 1 1 1") continue;
    ++line;
    if (*c.report == '\0') continue;
    const std::string expected = "simulate: script line " + std::to_string(line) + ": " + c.report + "\n";
    EXPECT_NE(run.errors.find(expected), std::string::npos) << c.line << "\n" << run.errors;
    ++named;
  }
  // Nothing else was named, and the run went on to its last frame.
  std::istringstream reports(run.errors);
  int lines = 0;
  for (std::string report; std::getline(reports, report);) lines += report.rfind("simulate: script line", 0) == 0;
  EXPECT_EQ(lines, named) << run.errors;
  EXPECT_NE(run.out.find("\n60 "), std::string::npos);
  // Under -strict the first refused order stops the run (status 1) before
  // its frame is run.
  SSimulationOptions strict = Options(script, 60);
  strict.bStopOnRefusal = true;
  const SRun stopped = Run(strict, "strict");
  EXPECT_EQ(stopped.status, kSimExitFailed) << stopped.errors;
  EXPECT_NE(stopped.errors.find("the run stops at the refused order (-strict)"), std::string::npos) << stopped.errors;
  EXPECT_EQ(stopped.out.find("\n30 "), std::string::npos) << stopped.out;
}

// The units of one order die each: both archers of the list.
TEST_F(SimulationTool, SelfKillKillsEveryListedUnit) {
  const SRun run = Run(Options("10 1 28,29 selfkill\n40 1 28 stop\n40 1 29 stop\n", 60), "selfkill");
  EXPECT_EQ(run.status, kSimExitOk) << run.errors;
  EXPECT_NE(run.out.find("state 30: player 0 units 12 buildings 2 gold 250.0 wood 250.0 stone 0.0 gem 0.0; "
                         "player 1 units 11 buildings 2 "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.errors.find("script line 2: stop: unit 28 does not exist"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("script line 3: stop: unit 29 does not exist"), std::string::npos) << run.errors;
}

// ---- Files and folders of a run, checked before it starts

TEST_F(SimulationTool, FilesThatCannotBeWrittenAreErrorsBeforeTheRun) {
  SSimulationOptions entities = Options("", 60);
  entities.strEntitiesPath = "/proc/vorna-no-such-folder/e.txt";
  const SRun a = Run(entities, "entities");
  EXPECT_EQ(a.status, kSimExitFailed);
  EXPECT_NE(a.errors.find("simulate: the entities file \"/proc/vorna-no-such-folder/e.txt\" cannot be written: No such "
                          "file or directory"),
            std::string::npos)
      << a.errors;
  EXPECT_EQ(a.out, "");
  SSimulationOptions saves = Options("", 60);
  saves.strSaveFolder = (m_Folder / "missing").string();
  saves.extraSaves.emplace_back(50, "a.sav");
  const SRun b = Run(saves, "saves");
  EXPECT_EQ(b.status, kSimExitFailed);
  EXPECT_NE(b.errors.find("simulate: the saves' folder \"" + saves.strSaveFolder +
                          "\" cannot be written: No such file or directory"),
            std::string::npos)
      << b.errors;
  EXPECT_EQ(b.out, "");
  // A save whose name is a folder: named with the reason when its frame
  // comes; the run stops (status 1).
  fs::create_directories(m_Folder / "taken.sav");
  SSimulationOptions folder = Options("", 60);
  folder.extraSaves.emplace_back(40, "taken.sav");
  const SRun c = Run(folder, "folder");
  EXPECT_EQ(c.status, kSimExitFailed);
  EXPECT_NE(c.errors.find("simulate: the save \"" + (m_Folder / "taken.sav").string() +
                          "\" cannot be written: Is a directory"),
            std::string::npos)
      << c.errors;
}

// ---- Continued runs

// A run saved at frame 31 and continued with the uninterrupted run's output
// as -expect: the gatherings from frame 60 on agree under the comparison
// rules of continued runs (status 0). An order given one frame later in
// the continued run parts from it at the next gathering but one (status 2) and the dump goes into the
// -out folder and not into the current one. -frames at the save's frame
// is an error.
TEST_F(SimulationTool, ExpectComparesAContinuedRunFromTheFirstGatheringAfterTheLoad) {
  const std::string script = "40 0 9,10 move 80,80\n40 1 23 move 180,180\n100 0 5 harvest @31\n";
  SSimulationOptions whole = Options(script, 300);
  whole.extraSaves.emplace_back(31, "at31.sav");
  const SRun first = Run(whole, "whole");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  const fs::path expected = m_Folder / "whole.out";
  SSimulationOptions continued = Options(script, 300);
  continued.strScenario.clear();
  continued.strLoadPath = SimTestContinuedSave(m_Folder / "at31.sav").string();
  continued.strExpectPath = expected.string();
  const SRun agreed = Run(continued, "continued");
  EXPECT_EQ(agreed.status, kSimExitOk) << agreed.errors;
  // The same with a later order.
  const fs::path cwd = m_Folder / "cwd";
  fs::create_directories(cwd);
  SSimulationOptions late = continued;
  late.strScriptText = "40 0 9,10 move 80,80\n41 1 23 move 180,180\n100 0 5 harvest @31\n";
  late.strDumpFolder = (m_Folder / "dump").string();
  fs::create_directories(late.strDumpFolder);
  const SRun parted = Run(late, "late", cwd);
  EXPECT_EQ(parted.status, kSimExitOutOfSync) << parted.errors;
  // The first gathering after the load compares the pairs that read the
  // state; the walk that started one frame later shows in the growth of
  // the container's check value from it to the next.
  EXPECT_NE(parted.errors.find("simulate: out of sync at frame 90: pair 0 grew by "), std::string::npos)
      << parted.errors;
  EXPECT_TRUE(fs::exists(m_Folder / "dump" / "OutOfSynGS.log"));
  EXPECT_FALSE(fs::exists(cwd / "OutOfSynGS.log"));
  // -frames at the save's frame.
  SSimulationOptions early = continued;
  early.iLastFrame = 31;
  const SRun refused = Run(early, "early");
  EXPECT_EQ(refused.status, kSimExitFailed);
  EXPECT_NE(refused.errors.find("simulate: -frames 31 is not after the save's frame 31"), std::string::npos)
      << refused.errors;
}

// ---- The command line

TEST(SimulationUsage, HelpAndUnknownOptionsAskForTheUsage) {
  auto argv = [](std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    return pointers;
  };
  std::vector<std::string> help = {"Vorna", "--help"};
  std::vector<std::string> h = {"Vorna", "-data", "/d", "-h"};
  std::vector<std::string> plain = {"Vorna", "-data", "/d"};
  std::vector<std::string> joined = {"Vorna", "-data=/d"};
  std::vector<std::string> wrong = {"Vorna", "-x"};
  std::vector<std::string> dataH = {"Vorna", "-data", "-h"};
  EXPECT_TRUE(IsUsageRequest(2, argv(help).data()));
  EXPECT_TRUE(IsUsageRequest(4, argv(h).data()));
  EXPECT_FALSE(IsUsageRequest(3, argv(plain).data()));
  // A folder named "-h" is a folder.
  EXPECT_FALSE(IsUsageRequest(3, argv(dataH).data()));
  std::string error;
  EXPECT_TRUE(CheckGameArguments(3, argv(plain).data(), error));
  EXPECT_TRUE(CheckGameArguments(2, argv(joined).data(), error));
  EXPECT_FALSE(CheckGameArguments(2, argv(wrong).data(), error));
  EXPECT_EQ(error, "unknown or incomplete argument \"-x\"");
  // A data folder's option with no folder after it is incomplete.
  std::vector<std::string> lone = {"Vorna", "-data"};
  EXPECT_FALSE(CheckGameArguments(2, argv(lone).data(), error));
  EXPECT_EQ(error, "unknown or incomplete argument \"-data\"");
  std::vector<std::string> joinedH = {"Vorna", "-data=/d", "-h"};
  EXPECT_TRUE(IsUsageRequest(3, argv(joinedH).data()));
  EXPECT_NE(std::string(VornaUsageText()).find("-strict"), std::string::npos);
  std::vector<std::string> strict = {"Vorna", "-simulate", "S.scn", "-strict"};
  SSimulationOptions options;
  ASSERT_TRUE(ParseSimulationArguments(4, argv(strict).data(), options, error)) << error;
  EXPECT_TRUE(options.bStopOnRefusal);
}

}  // namespace
