// The built editor changed the sample skirmish through its scripted session
// (editor/tests/data/ChangeSkirmish.session), headless: a gold trigger
// written in the trigger editor, one swordsman more for player 0, player
// 1's colour changed, the map renamed and the rename undone, saved over
// the file it opened. The saved scenario differs from the original only in
// the placed entities, the player set-up and the trigger text, and the
// game's headless runner plays the change: the swordsman from the first
// state line on, the trigger's gold once the game's clock has passed 5 s,
// player 1 as before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tests/ProgramTestFiles.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"

namespace editor_change_skirmish_test {

namespace fs = std::filesystem;

std::string ChangeSkirmishRead(const fs::path& path) { return editortest::ReadWholeFile(path); }

// A program of the build (the editor or the scenario tool) run headless in
// the folder with the home given, the session named or none; its exit
// status (-1 when it did not end in time) and its output.
std::pair<int, std::string> ChangeSkirmishProgram(const fs::path& home, const std::string& program,
                                                  const std::vector<std::string>& arguments, const fs::path& folder,
                                                  const std::string& session) {
  editortest::SProgramRun run;
  run.program = program;
  run.arguments = arguments;
  run.home = home;
  run.folder = folder;
  run.session = session;
  run.seconds = 300;
  run.log = "program.txt";
  return editortest::RunBuiltProgram(run);
}


// Every data item of a chunk stream by its path of block identifiers in
// hexadecimal ("9025000/7d0"), depth first; false for a damaged stream.
void ChangeSkirmishWalk(CChunkArchive& ar, const std::string& path, int depth,
                        std::map<std::string, std::vector<BYTE>>& items) {
  std::map<std::string, int> seen;
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) return;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(id));
    std::string name = path.empty() ? std::string(hex) : path + "/" + hex;
    // (Items of one id side by side are told apart by their place.)
    if (const int n = seen[name]++; n > 0) name += "#" + std::to_string(n);
    if (ar.PendingIsBlock()) {
      if (depth >= 16) return;
      ChangeSkirmishWalk(ar, name, depth + 1, items);
    } else {
      std::vector<BYTE> bytes(ar.GetPendingSize());
      if (!bytes.empty()) ar.ReadData(bytes.data());
      else ar.SkipChunk();
      items[name] = std::move(bytes);
    }
  }
}

bool ChangeSkirmishItems(const std::vector<BYTE>& stream, std::map<std::string, std::vector<BYTE>>& items) {
  CMemoryStream memory;
  memory.OpenRead(stream.data(), static_cast<int>(stream.size()));
  CChunkArchive ar;
  ar.SetStream(&memory);
  try {
    if (ar.ReadHeader()) return false;
    ChangeSkirmishWalk(ar, std::string(), 0, items);
  } catch (const CXxxException&) {
    return false;
  }
  return true;
}

// The ids of the top-level chunks (with the settings block's items, which
// are the scenario's own chunks: "9025000/7d0" the trigger text) in which
// two saved scenarios differ, the scenario's identifier (made anew at each
// save) left out.
std::set<std::string> ChangeSkirmishDifferingChunks(const fs::path& a, const fs::path& b, std::string* items) {
  std::map<std::string, std::vector<BYTE>> first, second;
  EXPECT_TRUE(ChangeSkirmishItems(editortest::ScenarioPackageStream(a), first)) << a;
  EXPECT_TRUE(ChangeSkirmishItems(editortest::ScenarioPackageStream(b), second)) << b;
  std::set<std::string> paths;
  for (const auto& [path, bytes] : first)
    if (second.count(path) == 0 || second[path] != bytes) paths.insert(path);
  for (const auto& [path, bytes] : second)
    if (first.count(path) == 0) paths.insert(path);
  std::set<std::string> chunks;
  for (const std::string& path : paths) {
    *items += path + " ";
    const std::size_t slash = path.find('/');
    std::string chunk = path.substr(0, slash);
    if (chunk == "9025000" && slash != std::string::npos) {
      const std::size_t next = path.find('/', slash + 1);
      chunk = path.substr(0, next);
    }
    // (2328: the identifier's leaf, 9000.)
    if (chunk != "9025000/2328") chunks.insert(chunk);
  }
  return chunks;
}

// The state lines of a game run by their frame.
std::map<int, std::string> ChangeSkirmishStates(const std::string& output) {
  std::map<int, std::string> states;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("state ", 0) == 0) states[std::atoi(line.c_str() + 6)] = line;
  return states;
}

// A number after a word in a player's part of a state line ("player 0
// units 12 buildings 2 gold 250.0 ...").
double ChangeSkirmishValue(const std::string& state, int player, const std::string& word) {
  const std::size_t at = state.find("player " + std::to_string(player) + " ");
  if (at == std::string::npos) return -1;
  const std::size_t end = state.find(';', at);
  const std::string part = state.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::size_t found = part.find(" " + word + " ");
  return found == std::string::npos ? -1 : std::atof(part.c_str() + found + word.size() + 2);
}

// A user's home with the data copy beside it: the build's data folder and
// its archive (the game's data set), the sample skirmish built into its
// "Scenarios" folder.
struct SChangeSkirmishUser {
  fs::path home, data, scenarios;
  SChangeSkirmishUser() {
    home = fs::temp_directory_path() / ("vorna-changeskirmish-" + std::to_string(getpid()));
    fs::remove_all(home);
    data = home / "data";
    scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
    fs::create_directories(scenarios);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / "config");
    fs::copy(std::string(VORNA_BUILD_DIR) + "/data", data, fs::copy_options::recursive);
    fs::copy_file(std::string(VORNA_BUILD_DIR) + "/data.ork", home / "data.ork");
    fs::create_directories(data / "Scenarios");
  }
  ~SChangeSkirmishUser() {
    std::error_code error;
    fs::remove_all(home, error);
  }
};

TEST(EditorChangeSkirmish, TheChangedSampleDiffersInItsChangesAndTheGamePlaysThem) {
  SChangeSkirmishUser user;
  const fs::path sample = user.data / "Scenarios" / "Skirmish.scn";
  const auto built = ChangeSkirmishProgram(
      user.home, "scenariotool",
      {"build", "-data", std::string(VORNA_BUILD_DIR) + "/data-stage/Game.orc",
       VornaSourcePath("/data/scenarios/Skirmish.txt"), sample.string()},
      user.home, "");
  ASSERT_EQ(built.first, 0) << built.second;
  fs::copy_file(sample, user.home / "Original.scn");
  // The sample as the editor saves it unchanged, to compare with: switched
  // to the scenario's own settings as its save asks (its players own more
  // than their main base).
  const fs::path unchanged = user.home / "unchanged.session";
  std::ofstream(unchanged) << "wait frame\nanswer box yes\nsave-as Unchanged.scn\nquit\n";
  const auto saved = ChangeSkirmishProgram(user.home, "Editor", {"Scenarios/Skirmish.scn"}, user.data,
                                           unchanged.string());
  ASSERT_EQ(saved.first, 0) << saved.second;

  const auto session = ChangeSkirmishProgram(user.home, "Editor", {"Scenarios/Skirmish.scn"}, user.data,
                                             VornaSourcePath("/editor/tests/data/ChangeSkirmish.session"));
  ASSERT_EQ(session.first, 0) << session.second;
  ASSERT_NE(ChangeSkirmishRead(sample), ChangeSkirmishRead(user.home / "Original.scn"));

  // Only the placed entities (9080001), the player set-up (9025000/bb9)
  // and the trigger text (9025000/7d0); the map's name is the one it had.
  const std::set<std::string> expected{"9025000/7d0", "9025000/bb9", "9080001"};
  std::string items;
  const std::set<std::string> differing = ChangeSkirmishDifferingChunks(user.data / "Unchanged.scn", sample, &items);
  EXPECT_EQ(differing, expected) << items;

  // The game's data set has a "Skirmish.scn" of its own in its archive,
  // which a file of that name beside it does not replace: both files are
  // played from the user's scenarios under names of their own.
  fs::copy_file(user.home / "Original.scn", user.scenarios / "SkirmishBefore.scn");
  fs::copy_file(sample, user.scenarios / "SkirmishAfter.scn");
  std::map<int, std::string> before, after;
  for (auto [name, states] : {std::pair<const char*, std::map<int, std::string>*>{"SkirmishBefore.scn", &before},
                              {"SkirmishAfter.scn", &after}}) {
    const auto played = editortest::RunGameProgram(
        user.home, {"-data", user.data.string(), "-simulate", name, "-frames", "300", "-script",
                    VornaSourcePath("/data/scenarios/Skirmish.script")});
    ASSERT_EQ(played.first, 0) << name << "\n" << played.second;
    *states = ChangeSkirmishStates(played.second);
    ASSERT_EQ(states->count(30), 1u) << name << "\n" << played.second;
    ASSERT_EQ(states->count(210), 1u) << name << "\n" << played.second;
  }
  // The swordsman from the first state line on.
  EXPECT_EQ(ChangeSkirmishValue(after[30], 0, "units"), ChangeSkirmishValue(before[30], 0, "units") + 1)
      << before[30] << "\n" << after[30];
  // Player 1 as it was.
  for (const char* word : {"units", "buildings"})
    EXPECT_EQ(ChangeSkirmishValue(after[30], 1, word), ChangeSkirmishValue(before[30], 1, word)) << word;
  // The trigger's gold: none before the game's clock reaches 5 s (between
  // the state lines of frames 180 and 210), 100 more than the original's
  // after it; the wood as it was.
  EXPECT_EQ(ChangeSkirmishValue(after[180], 0, "gold"), ChangeSkirmishValue(before[180], 0, "gold"));
  EXPECT_EQ(ChangeSkirmishValue(after[210], 0, "gold"), ChangeSkirmishValue(before[210], 0, "gold") + 100)
      << before[210] << "\n" << after[210];
  EXPECT_EQ(ChangeSkirmishValue(after[210], 0, "wood"), ChangeSkirmishValue(before[210], 0, "wood"));
}

}  // namespace editor_change_skirmish_test
