// What the headless runner's tests share.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "gamedata/tables/GameData.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"

// The lines of an entities file without their slot and unique number, sorted.
inline std::vector<std::string> SimEntityStates(const std::string& text) {
  std::vector<std::string> states;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find(' ');
    if (at != std::string::npos) at = line.find(' ', at + 1);
    states.push_back(at != std::string::npos ? line.substr(at + 1) : line);
  }
  std::sort(states.begin(), states.end());
  return states;
}

// The words of an entities file's line of a slot (empty when absent):
// slot, unique number, type index, owner, then x, y, z, hit points, mana
// and heading as bit patterns.
inline std::vector<std::string> SimTestEntityRow(const std::string& entities, unsigned long slot) {
  std::istringstream lines(entities);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty() && std::stoul(row[0]) == slot) return row;
  }
  return {};
}
// The word positions of an entities row's values.
inline constexpr std::size_t kSimTestXWord = 4;
inline constexpr std::size_t kSimTestYWord = 5;
inline constexpr std::size_t kSimTestHpWord = 7;
inline constexpr std::size_t kSimTestManaWord = 8;
// The float a row's bit-pattern word holds; -1 when the row is too short.
inline float SimTestEntityFloat(const std::vector<std::string>& row, std::size_t index) {
  if (row.size() <= index) return -1.0f;
  const auto bits = static_cast<std::uint32_t>(std::stoul(row[index], nullptr, 16));
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
// A word's value ("gold", "buildings", ...) of a player in the state line
// of the frame; -1 when the line or the value is missing.
inline float SimTestStateValue(const std::vector<std::string>& states, long frame, int player, const std::string& word) {
  const std::string head = "state " + std::to_string(frame) + ":";
  for (const std::string& line : states) {
    if (line.compare(0, head.size(), head) != 0) continue;
    const std::size_t at = line.find("player " + std::to_string(player) + " ");
    if (at == std::string::npos) return -1.0f;
    const std::size_t end = line.find(';', at);
    std::istringstream words(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string next; words >> next;)
      if (next == word && words >> next) return std::stof(next);
    return -1.0f;
  }
  return -1.0f;
}

// The size of a save's start block's last part, the entity table's: its
// unique counter, its run count c and the c runs (8 + 4c bytes; 0 when the
// block has none). A run's word holds its length in the high half, so no
// run word reads as a count.
inline std::size_t SimTestStartBlockEntityPartSize(const std::vector<BYTE>& block) {
  for (std::size_t count = 0; 8 + 4 * count <= block.size(); ++count) {
    std::uint32_t word = 0;
    std::memcpy(&word, block.data() + block.size() - 4 * count - 4, sizeof word);
    if (word == count) return 8 + 4 * count;
  }
  return 0;
}

// Seeded byte changes of a save for the damaged-save tests: first
// `serverChanges` bytes of its "GameServer.bin", then `fileChanges` bytes of
// the whole file, each XORed with a non-zero value, places and values from
// one fixed linear congruential sequence. `add` gets each copy's name (the
// part and the byte, then `word`) and its file.
inline void SimSeededSaveChanges(const SSimSave& save, const std::vector<BYTE>& bytes, unsigned seed,
                                 int serverChanges, int fileChanges, const char* word,
                                 const std::function<void(std::string, std::vector<BYTE>)>& add) {
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFFu;
  };
  const std::size_t serverSize = save.server.size();
  for (int i = 0; i < serverChanges && serverSize > 0; ++i) {
    SSimSave damaged = save;
    const std::size_t at = next() % serverSize;
    damaged.server[at] ^= static_cast<BYTE>(1 + next() % 255);
    add("GameServer.bin byte " + std::to_string(at) + " " + word, BuildSimulationSave(damaged));
  }
  for (int i = 0; i < fileChanges && !bytes.empty(); ++i) {
    std::vector<BYTE> damaged = bytes;
    const std::size_t at = next() % damaged.size();
    damaged[at] ^= static_cast<BYTE>(1 + next() % 255);
    add("file byte " + std::to_string(at) + " " + word, std::move(damaged));
  }
}

// The whole file as a text ("" when it cannot be read).
inline std::string SimTestReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A save file's bytes and its parts; false when the parts cannot be read.
inline bool SimTestReadSave(const std::filesystem::path& path, std::vector<BYTE>& bytes, SSimSave& save) {
  const std::string text = SimTestReadText(path);
  bytes.assign(text.begin(), text.end());
  return ReadSimulationSave(bytes.data(), bytes.size(), save) == 0u;
}

// A run's pinned text: rewritten when the environment variable `repin` is
// set (not empty), compared with the file at `path` otherwise; `what` names
// the run in the rewrite's message.
inline void SimTestCheckPinned(const std::string& text, const std::string& path, const char* repin, const char* what) {
  const char* asked = std::getenv(repin);
  if (asked != nullptr && *asked != '\0') {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << path;
    std::printf("The %s's pinned output was rewritten: %s\n", what, path.c_str());
    return;
  }
  const std::string pinned = SimTestReadText(path);
  ASSERT_FALSE(pinned.empty()) << path;
  EXPECT_EQ(text, pinned) << "the output differs from the pinned one; when the change is meant, " << repin
                          << "=1 rewrites it";
}

// A check inside a child's body: the child ends with an answer other than
// 0 that names the line, and says which check failed.
#define CHILD_CHECK(cond)                                                           \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #cond); \
      return 1 + __LINE__ % 250;                                                    \
    }                                                                               \
  } while (0)

// Runs body in a child process (with the game data started when
// bGameData); the child's answer, or -1 when it did not end by itself (a
// crash, a sanitizer's report) or could not start the data.
inline int SimTestInChild(const std::function<int()>& body, bool bGameData = true) {
  // The tables every game start needs that depend on constants alone, made
  // here once for the test program, so that no child makes them again.
  InitFastMathTables();
  InitDistanceTable();
  MakeGridShapeStock();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int answer = 99;
    if (!bGameData || XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) == 0) answer = body();
    // No exit handlers and no leak check of the parent's copy.
    _exit(answer);
  }
  int raw = 0;
  if (child <= 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw) || WEXITSTATUS(raw) == 99) return -1;
  return WEXITSTATUS(raw);
}

// The file a continued run of a test loads for a save of the run: the save
// itself or, with the environment variable VORNA_CONTINUE_GAME_SAVES set
// (not empty), the game's saved game written beside it (a probe of the
// game's archive with every test that continues a save).
inline std::filesystem::path SimTestContinuedSave(const std::filesystem::path& save) {
  const char* game = std::getenv("VORNA_CONTINUE_GAME_SAVES");
  if (game == nullptr || *game == '\0') return save;
  return save.parent_path() / SimGameSaveName(save.filename().string());
}

// A folder of the test's own, removed at its end, and runs of the
// simulation in child processes whose output and reports go to files of
// that folder.
class SimTestRunFixture : public ::testing::Test {
 protected:
  // pszPrefix starts the folder's name in the system's temporary folder.
  explicit SimTestRunFixture(const char* pszPrefix) {
    m_Folder = std::filesystem::temp_directory_path() /
               (pszPrefix + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_Folder);
    std::filesystem::create_directories(m_Folder);
  }
  ~SimTestRunFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
  }

  struct SRun {
    int status = -1;  // the run's, or -1 when the child did not report one
    std::string out;
    std::string errors;
    // The gathering lines and the state lines of the output, and the
    // computer players' lines ("ai ..." and "army ...").
    std::vector<std::string> lines;
    std::vector<std::string> states;
    std::vector<std::string> ai;
  };

  // A run of the scenario to the frame that saves and dumps into the
  // test's folder; the caller gives its orders.
  SSimulationOptions FolderOptions(const char* scenario, LONG frames) const {
    SSimulationOptions options;
    options.strScenario = scenario;
    options.iLastFrame = frames;
    options.strSaveFolder = m_Folder.string();
    options.strDumpFolder = m_Folder.string();
    return options;
  }

  // A run that saves at `frame` into the file `save` of the test's folder
  // ("whole"), then the run continued from that save in a fresh process,
  // started by the same options but loaded ("loaded"), each checked to end
  // well. The caller compares them.
  struct SSavedRuns {
    SRun whole;
    SRun loaded;
  };
  SSavedRuns RunSavedAndContinued(const SSimulationOptions& options, LONG frame, const std::string& save) {
    SSavedRuns runs;
    SSimulationOptions saving = options;
    saving.extraSaves.emplace_back(frame, save);
    runs.whole = Run(saving, "whole");
    EXPECT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
    SSimulationOptions continued = options;
    continued.strScenario.clear();
    continued.strLoadPath = SimTestContinuedSave(m_Folder / save).string();
    runs.loaded = Run(continued, "loaded");
    EXPECT_EQ(runs.loaded.status, kSimExitOk) << runs.loaded.errors;
    return runs;
  }

  // A trial's two runs in child processes of their own, each with its own
  // entities file in the test's folder ("first.entities" and
  // "second.entities", given to `options`): both end well and agree in
  // their output and their entities. The first run, its entities file's
  // text in `entities`.
  SRun RunTrialTwice(const std::function<SSimulationOptions(const std::string&)>& options, std::string& entities) {
    const SRun first = Run(options("first.entities"), "first");
    const SRun second = Run(options("second.entities"), "second");
    EXPECT_EQ(first.status, kSimExitOk) << first.errors;
    EXPECT_EQ(second.status, kSimExitOk) << second.errors;
    EXPECT_EQ(first.out, second.out);
    entities = SimTestReadText(m_Folder / "first.entities");
    EXPECT_EQ(entities, SimTestReadText(m_Folder / "second.entities"));
    return first;
  }

  // A trial of `frames` frames saved at `frame` and continued in a fresh
  // process: every state line after the save agrees with the
  // uninterrupted run's.
  SSavedRuns RunTrialContinued(const SSimulationOptions& options, LONG frame, LONG frames) {
    SSavedRuns runs = RunSavedAndContinued(options, frame, "between.sav");
    const std::vector<std::string>& states = runs.whole.states;
    EXPECT_EQ(states.size(), static_cast<std::size_t>(frames / 30));
    if (states.size() >= static_cast<std::size_t>(frame / 30)) {
      const std::vector<std::string> tail(states.begin() + frame / 30, states.end());
      EXPECT_EQ(runs.loaded.states, tail);
    }
    return runs;
  }

  // One run in a child process (in `cwd` when given): its status, output
  // and reports.
  SRun Run(const SSimulationOptions& options, const std::string& name, const std::filesystem::path& cwd = {}) {
    const std::filesystem::path out = m_Folder / (name + ".out");
    const std::filesystem::path err = m_Folder / (name + ".err");
    SRun run;
    const int answer = SimTestInChild([&] {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) return 97;
      std::FILE* o = std::fopen(out.c_str(), "wb");
      std::FILE* e = std::fopen(err.c_str(), "wb");
      if (o == nullptr || e == nullptr) return 98;
      // The run's status plus 10, so that a sanitizer's exit (status 1)
      // cannot pass for a run that reported its failure.
      const int status = 10 + RunSimulation(options, o, e);
      std::fclose(o);
      std::fclose(e);
      return status;
    });
    run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
    run.out = SimTestReadText(out);
    run.errors = SimTestReadText(err);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("state ", 0) == 0)
        run.states.push_back(line);
      else if (line.rfind("ai ", 0) == 0 || line.rfind("army ", 0) == 0)
        run.ai.push_back(line);
      else
        run.lines.push_back(line);
    }
    return run;
  }

  std::filesystem::path m_Folder;
};
