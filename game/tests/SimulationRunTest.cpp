// Headless runs of the sample scenario, each in a child process of its own
// (the game data and the game server are process-wide), compared line by
// line.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/system/OsLayer.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/session/GameControl.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityManager.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/EntityTypeChecks.h"

namespace {

namespace fs = std::filesystem;

// Moves over 900 frames: the peasants and swordsmen of both sides walk to
// cells and to each other's units, one group stops, one patrols; a
// production order names a type the game does not have.
constexpr const char* kSimRunScript =
    "# the sample's two players\n"
    "40 0 1001*3 move 40,40\n"
    "40 1 1001*3 move 20,20\n"
    "75 0 12*2 move 60,60\n"
    "75 1 12*all move 30,30\n"
    "120 0 1001*1 patrol 10,50\n"
    "200 1 1001*2 stop\n"
    "260 0 12*2 produce 7\n"
    "300 1 12*1 formation 20,24\n"
    "460 0 1001*all move @10\n"
    "520 1 1001*3 move 16,90\n"
    "700 0 12*2 stop\n";

// The same kinds of orders given after frame 451: a walk in progress when a
// game is saved does not continue alike after loading yet (the world areas'
// unit records are not saved; a loaded game places its units anew), so the
// run that is saved and continued has its units standing at the save.
constexpr const char* kSimRunAfterSaveScript =
    "460 0 1001*3 move 40,40\n"
    "460 1 1001*3 move 20,20\n"
    "495 0 12*2 move 60,60\n"
    "495 1 12*all move 30,30\n"
    "540 0 1001*1 patrol 10,50\n"
    "620 1 1001*2 stop\n"
    "720 1 12*1 formation 20,24\n"
    "800 0 1001*all move @10\n";

class SimulationRunTest : public SimTestRunFixture {
 protected:
  SimulationRunTest() : SimTestRunFixture("vorna-sim-") {}

  // Runs the options in a child process (the saves into the test's folder
  // and the dump into a folder of the run's name unless named); its lines
  // and reports.
  SRun Run(SSimulationOptions options, const std::string& name) {
    if (options.strSaveFolder.empty()) options.strSaveFolder = m_Folder.string();
    if (options.strDumpFolder.empty()) options.strDumpFolder = (m_Folder / name).string();
    fs::create_directories(m_Folder / name);
    return SimTestRunFixture::Run(options, name);
  }

  // A run of 40 frames saved at frame 31: the save's bytes and parts.
  bool SavedAt31(std::vector<BYTE>& bytes, SSimSave& save) {
    SSimulationOptions whole = Options("", 40);
    whole.extraSaves.emplace_back(31, "at31.sav");
    return Run(whole, "whole").status == kSimExitOk && SimTestReadSave(m_Folder / "at31.sav", bytes, save);
  }

  SSimulationOptions Options(const std::string& script, LONG frames = 900) const {
    SSimulationOptions options;
    options.strScenario = "Sample.scn";
    options.strScriptText = script;
    options.iLastFrame = frames;
    return options;
  }
};

// The pair of a line as its two words, high then low.
unsigned long long SimPair(const std::string& line, int index) {
  std::istringstream words(line);
  std::string word;
  words >> word;  // the frame
  for (int i = 0; i <= index; ++i) words >> word;
  return std::stoull(word, nullptr, 16);
}

long SimFrame(const std::string& line) { return std::stol(line.substr(0, line.find(' '))); }

TEST_F(SimulationRunTest, TwoProcessesPrintTheSameLines) {
  const SRun first = Run(Options(kSimRunScript), "first");
  const SRun second = Run(Options(kSimRunScript), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  // Frames 30 to 900.
  ASSERT_EQ(first.lines.size(), 30u);
  EXPECT_EQ(SimFrame(first.lines.front()), 30);
  EXPECT_EQ(SimFrame(first.lines.back()), 900);
  EXPECT_EQ(first.lines, second.lines);
  // A state line follows every gathering line, with its frame and both
  // players' counts.
  ASSERT_EQ(first.states.size(), first.lines.size());
  EXPECT_EQ(first.states, second.states);
  EXPECT_EQ(first.states.front(),
            "state 30: player 0 units 5 buildings 1 gold 0.0 wood 0.0 stone 0.0 gem 0.0; "
            "player 1 units 5 buildings 1 gold 0.0 wood 0.0 stone 0.0 gem 0.0");
  // The orders reached the command sum, and the production order was
  // reported and ran nothing.
  EXPECT_NE(SimPair(first.lines.front(), 4), SimPair(first.lines.back(), 4));
  EXPECT_NE(first.errors.find("script line 8: produce: player 0 has no type \"7\""), std::string::npos)
      << first.errors;
  // Another seed starts the random stream elsewhere.
  SSimulationOptions seeded = Options(kSimRunScript, 60);
  seeded.dwSeed = 77;
  const SRun other = Run(seeded, "seeded");
  ASSERT_EQ(other.status, kSimExitOk) << other.errors;
  ASSERT_EQ(other.lines.size(), 2u);
  EXPECT_NE(SimPair(other.lines[0], 3), SimPair(first.lines[0], 3));
}

TEST_F(SimulationRunTest, ARunContinuedFromItsSaveAgreesFromItsSecondGathering) {
  SSimulationOptions whole = Options(kSimRunAfterSaveScript);
  whole.extraSaves.emplace_back(451, "at451.sav");
  whole.strEntitiesPath = (m_Folder / "whole.entities").string();
  const SRun uninterrupted = Run(whole, "whole");
  ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
  ASSERT_TRUE(fs::exists(m_Folder / "at451.sav"));
  SSimulationOptions continued = Options(kSimRunAfterSaveScript);
  continued.strScenario.clear();
  continued.strLoadPath = SimTestContinuedSave(m_Folder / "at451.sav").string();
  continued.strEntitiesPath = (m_Folder / "loaded.entities").string();
  const SRun loaded = Run(continued, "loaded");
  ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
  // The loaded game gathers on frames 480 to 900, as the whole run did.
  ASSERT_EQ(loaded.lines.size(), 15u);
  const std::vector<std::string> tail(uninterrupted.lines.end() - 15, uninterrupted.lines.end());
  for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(SimFrame(loaded.lines[i]), SimFrame(tail[i]));
  // From the second gathering on: the random pointer as it stands, and the
  // growth of every running sum from one gathering to the next. The two
  // command sums (the players' and the game server's own, such as the
  // passive moves of units asked to make room) add the ids of the
  // commanded entities, which the load makes anew in other slots: their
  // growth is not compared.
  for (std::size_t i = 1; i < tail.size(); ++i) {
    EXPECT_EQ(SimPair(loaded.lines[i], 3), SimPair(tail[i], 3)) << i;
    for (int pair = 0; pair < 18; ++pair) {
      if (pair == 3 || pair == 4 || pair == 6) continue;
      EXPECT_EQ(SimPair(loaded.lines[i], pair) - SimPair(loaded.lines[i - 1], pair),
                SimPair(tail[i], pair) - SimPair(tail[i - 1], pair))
          << "gathering " << i << " pair " << pair;
    }
  }
  // At the end every entity is in the same state; the saved ones stand in
  // new slots with new unique numbers, so the lines are compared without
  // the two and in sorted order.
  const std::string entities = SimTestReadText(m_Folder / "whole.entities");
  EXPECT_GT(std::count(entities.begin(), entities.end(), '\n'), 20);
  EXPECT_EQ(SimEntityStates(SimTestReadText(m_Folder / "loaded.entities")), SimEntityStates(entities));
}

TEST_F(SimulationRunTest, AnOrderOneFrameLaterDiffersAtTheNextGatheringAndWritesTheDump) {
  const SRun reference = Run(Options(kSimRunScript), "reference");
  ASSERT_EQ(reference.status, kSimExitOk) << reference.errors;
  const fs::path expected = m_Folder / "expected.txt";
  {
    std::ofstream file(expected);
    for (const std::string& line : reference.lines) file << line << "\n";
  }
  // The order of frame 460 given on frame 461: the gathering of frame 480
  // is the 16th line.
  std::string moved = kSimRunScript;
  moved.replace(moved.find("460 0"), 5, "461 0");
  SSimulationOptions options = Options(moved);
  options.strExpectPath = expected.string();
  const SRun late = Run(options, "late");
  EXPECT_EQ(late.status, kSimExitOutOfSync) << late.errors;
  ASSERT_EQ(late.lines.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(late.lines.begin(), late.lines.end() - 1),
            std::vector<std::string>(reference.lines.begin(), reference.lines.begin() + 15));
  EXPECT_NE(late.errors.find("out of sync at line 16 (frame 480)"), std::string::npos) << late.errors;
  // The players' command sum moved by two (the order's frame and its queue
  // frame, both one later).
  EXPECT_EQ(SimPair(late.lines.back(), 4) - SimPair(reference.lines[15], 4), 2u);
  const std::string dump = SimTestReadText(m_Folder / "late" / "OutOfSynGS.log");
  EXPECT_NE(dump.find("GameServer frame 480"), std::string::npos);
  EXPECT_NE(dump.find("EntityList"), std::string::npos);
  // The same script against the same lines agrees to the end.
  SSimulationOptions same = Options(kSimRunScript);
  same.strExpectPath = expected.string();
  const SRun agreeing = Run(same, "agreeing");
  EXPECT_EQ(agreeing.status, kSimExitOk) << agreeing.errors;
  EXPECT_FALSE(fs::exists(m_Folder / "agreeing" / "OutOfSynGS.log"));
}

TEST_F(SimulationRunTest, DamagedSavesStopTheRunWithTheirCodes) {
  std::vector<BYTE> bytes;
  SSimSave save;
  ASSERT_TRUE(SavedAt31(bytes, save));
  ASSERT_GT(save.server.size(), 100u);
  struct Case {
    const char* name;
    std::vector<BYTE> file;
    const char* report;
  };
  std::vector<Case> cases;
  // A flipped byte under the CRC.
  std::vector<BYTE> flipped = bytes;
  flipped[flipped.size() - 10] ^= 0xFF;
  cases.push_back({"flipped", flipped, "is damaged [0x80048811]"});
  // "GameServer.bin" cut short, in a file that is whole otherwise.
  SSimSave cut = save;
  cut.server.resize(cut.server.size() / 2);
  cases.push_back({"cut", BuildSimulationSave(cut), "is damaged [0x80048005]"});
  // "GameServer.bin" with a byte more than the server reads: the start of
  // a chess block (the data's optional last block) that ends early.
  SSimSave longer = save;
  longer.server.push_back(0);
  cases.push_back({"longer", BuildSimulationSave(longer), "is damaged [0x80048005]"});
  // The type tables cut before the counters, and with a word left over.
  ASSERT_GT(save.typeTables.size(), 8u);
  SSimSave tablesCut = save;
  tablesCut.typeTables.resize(4);
  cases.push_back({"tables cut", BuildSimulationSave(tablesCut), "is damaged [0x80048005]"});
  SSimSave tablesLonger = save;
  tablesLonger.typeTables.insert(tablesLonger.typeTables.end(), 2, 0);
  cases.push_back({"tables longer", BuildSimulationSave(tablesLonger), "is damaged [0x80048811]"});
  // The start block ends with the entity table's part: the unique counter,
  // the count of free runs and each run (first slot, then its length in the
  // high word). No entity has died by frame 31: one run, from the first
  // never-used slot to the table's last record (15,998).
  const std::size_t block = save.startBlock.size();
  ASSERT_GT(block, 24u);
  DWORD words[3] = {};
  std::memcpy(words, save.startBlock.data() + block - 12, sizeof words);
  EXPECT_GT(words[0], 1u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ((words[2] & 0xFFFFu) + (words[2] >> 16), kEntityTableSize - 1);
  // A start block whose random start lies past the table (the pointer
  // comes before the increment, the target counter and the entity part).
  SSimSave start = save;
  const DWORD past = 0xFFFFFF;
  std::memcpy(start.startBlock.data() + block - 24, &past, 4);
  cases.push_back({"start", BuildSimulationSave(start), "the start block cannot be read [0x80048811]"});
  // The entity part with a word more or one fewer than its count asks.
  SSimSave runsLonger = save;
  runsLonger.startBlock.insert(runsLonger.startBlock.end(), 4, 0);
  cases.push_back({"runs longer", BuildSimulationSave(runsLonger), "the start block cannot be read [0x80048811]"});
  SSimSave runsCut = save;
  runsCut.startBlock.resize(block - 4);
  cases.push_back({"runs cut", BuildSimulationSave(runsCut), "the start block cannot be read [0x80048811]"});
  // A run one record short: the loaded table's free records are not all
  // named.
  SSimSave runShort = save;
  const DWORD shorter = words[2] - 0x10000u;
  std::memcpy(runShort.startBlock.data() + block - 4, &shorter, 4);
  cases.push_back({"run short", BuildSimulationSave(runShort), "is damaged [0x80048811]"});
  // A scenario that the data set does not have.
  SSimSave other = save;
  other.strScenario = "../Elsewhere.scn";
  cases.push_back({"scenario", BuildSimulationSave(other), "is not a scenario name of the data set"});
  for (const Case& c : cases) {
    const fs::path path = m_Folder / (std::string(c.name) + ".sav");
    {
      std::ofstream file(path, std::ios::binary);
      file.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    }
    SSimulationOptions load = Options("", 60);
    load.strScenario.clear();
    load.strLoadPath = path.string();
    const SRun run = Run(load, c.name);
    EXPECT_EQ(run.status, kSimExitFailed) << c.name;
    EXPECT_TRUE(run.lines.empty()) << c.name;
    EXPECT_NE(run.errors.find(c.report), std::string::npos) << c.name << ": " << run.errors;
  }
}

// The frame after a save's is played by the game's start, before the game
// runs, where the game's saved game cannot be written: a loaded run that
// would save there is refused before it plays, and saves one frame later.
TEST_F(SimulationRunTest, ALoadedRunSavesFromTheSecondFrameAfterItsSave) {
  std::vector<BYTE> bytes;
  SSimSave save;
  ASSERT_TRUE(SavedAt31(bytes, save));
  const std::string path = SimTestContinuedSave(m_Folder / "at31.sav").string();
  SSimulationOptions early = Options("", 40);
  early.strScenario.clear();
  early.strLoadPath = path;
  early.extraSaves.emplace_back(32, "at32.sav");
  const SRun refused = Run(early, "early");
  EXPECT_EQ(refused.status, kSimExitFailed);
  EXPECT_TRUE(refused.lines.empty());
  EXPECT_NE(refused.errors.find("simulate: a save at frame 32 falls in the game's start (the frame after the save's "
                                "frame 31); this run saves from frame 33 on"),
            std::string::npos)
      << refused.errors;
  // Nothing is blamed on the save that was loaded.
  EXPECT_EQ(refused.errors.find("is damaged"), std::string::npos) << refused.errors;
  EXPECT_FALSE(fs::exists(m_Folder / "at32.sav"));
  // A save order of the script at that frame is refused alike.
  SSimulationOptions scripted = early;
  scripted.extraSaves.clear();
  scripted.strScriptText = "32 save at32b.sav\n";
  const SRun script = Run(scripted, "scripted");
  EXPECT_EQ(script.status, kSimExitFailed);
  EXPECT_NE(script.errors.find("a save at frame 32 falls in the game's start"), std::string::npos) << script.errors;
  SSimulationOptions later = early;
  later.extraSaves = {{33, "at33.sav"}};
  const SRun saved = Run(later, "later");
  ASSERT_EQ(saved.status, kSimExitOk) << saved.errors;
  EXPECT_TRUE(fs::exists(m_Folder / "at33.sav"));
  EXPECT_TRUE(fs::exists(m_Folder / SimGameSaveName("at33.sav")));
}

// A save of the earlier form, whose start block ends with the target
// counter, loads: the free records stay in the order the load leaves them.
TEST_F(SimulationRunTest, AStartBlockWithoutTheEntityPartLoads) {
  std::vector<BYTE> bytes;
  SSimSave save;
  ASSERT_TRUE(SavedAt31(bytes, save));
  DWORD runs = 0;
  std::memcpy(&runs, save.startBlock.data() + save.startBlock.size() - 8, 4);
  ASSERT_EQ(runs, 1u);
  save.startBlock.resize(save.startBlock.size() - 12);
  const std::vector<BYTE> earlier = BuildSimulationSave(save);
  const fs::path path = m_Folder / "earlier.sav";
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(earlier.data()), static_cast<std::streamsize>(earlier.size()));
  }
  SSimulationOptions load = Options("", 40);
  load.strScenario.clear();
  load.strLoadPath = path.string();
  const SRun run = Run(load, "earlier");
  EXPECT_EQ(run.status, kSimExitOk) << run.errors;
}

// The run's game is the session's own: started by the session's start,
// running while the run goes, one frame for each pass with the counter one
// frame length further, and ended with the run.
TEST(SimulationSession, TheRunPlaysTheSessionsGameOneFrameAPass) {
  const int answer = SimTestInChild([] {
    SSimulationOptions options;
    options.strScenario = "Skirmish.scn";
    options.iLastFrame = 40;
    std::FILE* sink = std::fopen("/dev/null", "w");
    CHILD_CHECK(sink != nullptr);
    {
      CSimulation run(options, sink, sink);
      CHILD_CHECK(run.Start());
      CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_RUNNING) != 0);
      CHILD_CHECK(g_GameControl.GetGameMode() == GAMECONTROL_MODE_NEWGAME);
      CHILD_CHECK(g_GameControl.GetScenario() != nullptr && g_pGameServer != nullptr);
      // The start's frames leave the game at frame 3, the first frame a
      // run may stop or save at.
      const LONG started = run.GetFrame();
      CHILD_CHECK(started == 3);
      for (LONG frame = started + 1; frame <= started + 3; ++frame) {
        const ULONGLONG before = XxxGetTimeUs();
        CHILD_CHECK(run.Step());
        CHILD_CHECK(run.GetFrame() == frame);
        CHILD_CHECK(XxxGetTimeUs() - before == g_pGameServer->m_i64FrameLength);
      }
    }
    CHILD_CHECK((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_STARTING)) == 0);
    CHILD_CHECK(g_pGameServer == nullptr);
    std::fclose(sink);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The sample game data passes the checks of its entity types: the start
// of a game reports no error.
TEST_F(SimulationRunTest, TheSampleGameDataStartsWithoutATypeCheckError) {
  SSimulationOptions options = Options("", 1);
  options.strSaveFolder = m_Folder.string();
  options.strDumpFolder = m_Folder.string();
  const int answer = SimTestInChild([&options] {
    static std::string reported;
    SetEntityTypeCheckReport([](const char* message) { reported += message; });
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CHILD_CHECK(out != nullptr && err != nullptr);
    CHILD_CHECK(RunSimulation(options, out, err) == kSimExitOk);
    if (!reported.empty()) std::fprintf(stderr, "reported: %s\n", reported.c_str());
    CHILD_CHECK(reported.empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Malformed lines are read before anything starts: no game data, no
// server, no line printed.
TEST(SimulationRunScript, MalformedLinesAreReportedByNumberAndNothingRuns) {
  SSimulationOptions options;
  options.strScenario = "Sample.scn";
  options.strScriptText = "40 0 1001*3 move 40,40\n40 0 1001*3 fly\n\n41 16 5 stop\n42 0 5 stop\n";
  char outText[256] = {};
  char errText[1024] = {};
  std::FILE* out = fmemopen(outText, sizeof outText - 1, "w");
  std::FILE* err = fmemopen(errText, sizeof errText - 1, "w");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(RunSimulation(options, out, err), kSimExitFailed);
  std::fclose(out);
  std::fclose(err);
  EXPECT_STREQ(outText, "");
  EXPECT_STREQ(errText,
               "simulate: script line 2: unknown order \"fly\"\n"
               "simulate: script line 4: bad player (0 to 14)\n"
               "simulate: 2 malformed script line(s); nothing was run\n");
}

}  // namespace
