// The built editor worked with the tools on the sample skirmish through its
// scripted session (editor/tests/data/EveryTool.session), headless: heights
// raised, smoothed and levelled, two textures and a vertex colour painted,
// trees and a barracks placed and the barracks moved, a wall line, a cliff
// terrace with a ramp and passability on its edge, a region copied and
// pasted turned, the map mirrored, start locations, map locations, lights
// added and moved with the manipulator, a camera and a weather Light set
// with its direction turned, each stroke's action name pinned; then the
// whole undo list undone and redone. The dumps of the scenario as opened
// and as undone are equal, as are those of the edited and the redone one;
// the saved pairs hold the same items but for the identifier each save
// makes anew and the entity list's slot order; a fresh editor opening the
// edited file dumps it the same; and the game's headless runner plays the
// edited file twice alike, the moved barracks among its entities. After
// the redo two refused pastes of the clipboard and a weather import from a
// file cut in half change nothing. The new 256 x 256 map of the second part
// is saved too and played a moment. On a display the edited file under the
// light tool is compared with its reference picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tests/ProgramTestFiles.h"
#include "core/errors/ResultCodes.h"
#include "editor/main/ScenarioDump.h"
#include "engine/tests/GoldenPicture.h"
#include "world/scenario/Scenario.h"

namespace editor_every_tool_test {

namespace fs = std::filesystem;

std::string EveryToolRead(const fs::path& path) { return editortest::ReadWholeFile(path); }


// The stream with the text of one scenario identifier put in the place of
// another's.
std::vector<BYTE> EveryToolWithGuid(std::vector<BYTE> stream, const GUID& from, const GUID& to) {
  char a[XXX_GUID_TEXT_SIZE];
  char b[XXX_GUID_TEXT_SIZE];
  XxxFormatGuid(from, a, sizeof(a));
  XxxFormatGuid(to, b, sizeof(b));
  const std::size_t length = std::strlen(a);
  if (length == 0 || length != std::strlen(b)) return stream;
  for (std::size_t i = 0; i + length <= stream.size(); ++i)
    if (std::memcmp(stream.data() + i, a, length) == 0) std::memcpy(stream.data() + i, b, length);
  return stream;
}

GUID EveryToolGuid(const fs::path& package) {
  CScenario scenario(false);
  EXPECT_EQ(scenario.LoadFromFile(package.c_str()), XXX_OK) << package;
  return scenario.m_ScenarioId;
}

// A user of the programs with a home of its own (the save folder where the
// game finds the user's scenarios) and a working folder.
struct SEveryToolUser {
  fs::path home, scenarios, work;
  SEveryToolUser() {
    home = fs::temp_directory_path() / ("vorna-everytool-" + std::to_string(getpid()));
    fs::remove_all(home);
    scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
    work = home / "work";
    fs::create_directories(scenarios);
    fs::create_directories(work);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / "config");
  }
  ~SEveryToolUser() {
    std::error_code error;
    fs::remove_all(home, error);
  }
};

struct SEveryToolRun {
  int status = -1;
  std::string output;
};

// A program of the build run headless as the user in the folder; its exit
// status (-1 when it did not end in time) and its output.
SEveryToolRun EveryToolProgram(const SEveryToolUser& user, const std::string& program,
                               const std::vector<std::string>& arguments, const fs::path& folder,
                               const std::string& session) {
  editortest::SProgramRun how;
  how.program = program;
  how.arguments = arguments;
  how.home = user.home;
  how.folder = folder;
  how.session = session;
  how.seconds = 300;
  const auto [status, output] = editortest::RunBuiltProgram(how);
  SEveryToolRun run;
  run.status = status;
  run.output = output;
  return run;
}

// The entity lines of a dump.
std::set<std::string> EveryToolEntities(const std::string& dump) {
  std::set<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("entity ", 0) == 0) lines.insert(line);
  return lines;
}

// The x, y and z bits of an entity line's position in capitals, as the
// game's entity list writes bits.
std::string EveryToolPosition(const std::string& line) {
  const std::size_t at = line.find(" position ");
  if (at == std::string::npos) return {};
  std::string bits = line.substr(at + 10, 26);
  for (char& c : bits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return bits;
}

// The picture's part kept for the reference: the middle right of the
// view, with the cliff terrace and its mirrored copy, the manipulator on
// the chosen light and the lights around it (the rest, plain ground and
// the palette, would make the reference large and say nothing more).
constexpr int kEveryToolShotX = 620;
constexpr int kEveryToolShotY = 200;
constexpr int kEveryToolShotWidth = 448;
constexpr int kEveryToolShotHeight = 420;

// The shot's kept part against the reference picture ("" when alike within
// the desktop layer's tolerance); with VORNA_EDITOR_GOLDEN_REMAKE=1 the
// reference is made anew instead.
std::string EveryToolPictureDifference(const SEveryToolUser& user, const fs::path& shot) {
  SGoldenPicture window;
  if (!GoldenReadTga(shot.string(), &window)) return "no picture " + shot.string();
  if (window.width < kEveryToolShotX + kEveryToolShotWidth || window.height < kEveryToolShotY + kEveryToolShotHeight)
    return "the picture is " + std::to_string(window.width) + " x " + std::to_string(window.height);
  SGoldenPicture part;
  part.width = kEveryToolShotWidth;
  part.height = kEveryToolShotHeight;
  part.bgra.resize(static_cast<std::size_t>(part.width) * part.height * 4);
  for (int row = 0; row < part.height; ++row)
    std::memcpy(&part.bgra[static_cast<std::size_t>(row) * part.width * 4],
                &window.bgra[(static_cast<std::size_t>(kEveryToolShotY + row) * window.width + kEveryToolShotX) * 4],
                static_cast<std::size_t>(part.width) * 4);
  const std::string reference = VornaSourcePath("/editor/tests/fixtures/EditorEveryToolLights.tga.gz");
  const std::string plain = (user.home / "Reference.tga").string();
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    if (!GoldenWriteTga(plain, part, false) || !editortest::GzipFile(plain, reference))
      return "the reference " + reference + " could not be written";
    return {};
  }
  SGoldenPicture stored;
  if (!editortest::GunzipFile(reference, plain) || !GoldenReadTga(plain, &stored))
    return "the reference picture " + reference + " cannot be read";
  return GoldenComparePictures(part, stored, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept",
                               "EditorEveryToolLights");
}

TEST(EditorEveryTool, UndoneToTheByteRedoneAndPlayedByTheGame) {
  SEveryToolUser user;
  // The sample as the editor keeps it: switched to its own settings at the
  // first save (its players own more than their main base), so that the
  // session's saves ask nothing and record no action of their own.
  const fs::path prepare = user.home / "prepare.session";
  std::ofstream(prepare) << "wait frame\nanswer box yes\nsave-as Skirmish.scn\n";
  const std::string sample = std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/Skirmish.scn";
  const SEveryToolRun prepared = EveryToolProgram(user, "Editor", {sample}, user.work, prepare.string());
  ASSERT_EQ(prepared.status, 0) << prepared.output;

  // The scenario file cut in half whose weather the session's import reads.
  {
    const std::string whole = EveryToolRead(user.work / "Skirmish.scn");
    ASSERT_GT(whole.size(), 2u);
    std::ofstream(user.work / "Truncated.scn", std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  }
  const SEveryToolRun session =
      EveryToolProgram(user, "Editor", {"Skirmish.scn"}, user.work,
                       VornaSourcePath("/editor/tests/data/EveryTool.session"));
  ASSERT_EQ(session.status, 0) << session.output;
  const std::string opened = EveryToolRead(user.work / "Opened.txt");
  const std::string edited = EveryToolRead(user.work / "Edited.txt");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(EveryToolRead(user.work / "Back.txt"), opened);
  EXPECT_EQ(EveryToolRead(user.work / "Redone.txt"), edited);
  EXPECT_NE(edited, opened);
  // The refused pastes and weather import left the scenario as redone.
  EXPECT_EQ(EveryToolRead(user.work / "Refused.txt"), edited);

  // The saved pairs: the same stream but for the scenario's identifier,
  // item by item apart from those the dump leaves out (the entity list in
  // its slots' order and the type lists made from it, which undo and redo
  // rightly leave in another order, and the pictures).
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"Opened.scn", "Back.scn"}, {"Edited.scn", "Redone.scn"}}) {
    const std::vector<BYTE> first = editortest::ScenarioPackageStream(user.work / a);
    const std::vector<BYTE> second = editortest::ScenarioPackageStream(user.work / b);
    ASSERT_FALSE(first.empty()) << a;
    const std::vector<BYTE> same = EveryToolWithGuid(first, EveryToolGuid(user.work / a), EveryToolGuid(user.work / b));
    std::vector<std::string> itemsA, itemsB;
    ASSERT_TRUE(DumpScenarioChunks(same.data(), same.size(), itemsA)) << a;
    ASSERT_TRUE(DumpScenarioChunks(second.data(), second.size(), itemsB)) << b;
    EXPECT_TRUE(itemsA == itemsB) << a << " and " << b;
    EXPECT_EQ(same.size(), second.size()) << a << " and " << b;
  }

  // The second part's new map: 256 x 256 with its strokes' trees.
  const std::string large = EveryToolRead(user.work / "Large.txt");
  EXPECT_NE(large.find("\nmap0/9010100 +000000: 00000100 00000100 "), std::string::npos) << large.substr(0, 2000);
  EXPECT_EQ(EveryToolEntities(large).size(), 2u);
  // Saved once both players have start locations, and the game plays it
  // from the user's scenarios.
  ASSERT_TRUE(fs::exists(user.work / "Large.scn")) << session.output;
  fs::copy_file(user.work / "Large.scn", user.scenarios / "Large.scn");
  const SEveryToolRun largeRun =
      EveryToolProgram(user, "Vorna",
                       {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "Large.scn", "-frames", "30",
                        "-local", "0"},
                       user.home, "");
  EXPECT_EQ(largeRun.status, 0) << largeRun.output;
  EXPECT_NE(largeRun.output.find("state 30: player 0 units 0 buildings 0 "), std::string::npos) << largeRun.output;

  // The entities new or changed: the trees, the barracks at its moved
  // cell, the walls and the paste's copies.
  const std::set<std::string> before = EveryToolEntities(opened);
  std::vector<std::string> placed;
  std::string barracks;
  for (const std::string& line : EveryToolEntities(edited))
    if (before.count(line) == 0) placed.push_back(line);
  EXPECT_GT(placed.size(), 4u) << edited;
  // The barracks at its moved cell (the dump right after the move), where
  // it still stands in the edited scenario (the paste's area lies beside
  // it), so that the game's run below finds it there.
  for (const std::string& line : EveryToolEntities(EveryToolRead(user.work / "Moved.txt")))
    if (line.find(" type 00000028 ") != std::string::npos && line.find(" cell 72 55 ") != std::string::npos)
      barracks = line;
  ASSERT_FALSE(barracks.empty());
  EXPECT_NE(std::find(placed.begin(), placed.end(), barracks), placed.end()) << barracks;

  // A fresh editor opening the edited file dumps it the same.
  const fs::path again = user.home / "again.session";
  std::ofstream(again) << "wait frame\ndump Again.txt\nquit\n";
  const SEveryToolRun reopened = EveryToolProgram(user, "Editor", {"Edited.scn"}, user.work, again.string());
  ASSERT_EQ(reopened.status, 0) << reopened.output;
  EXPECT_EQ(EveryToolRead(user.work / "Again.txt"), edited);

  // On the display only (scripts/test.sh's Xvfb, 1280 x 1024): the
  // picture of the edited file under the light tool, one editor start.
  if (const char* shown = std::getenv("DISPLAY"); shown != nullptr && *shown != '\0') {
    editortest::SProgramRun how;
    how.program = "Editor";
    how.arguments = {"Edited.scn"};
    how.home = user.home;
    how.folder = user.work;
    how.session = VornaSourcePath("/editor/tests/data/EditedLights.session");
    how.display = true;
    how.log = "picture.txt";
    const auto [status, output] = editortest::RunBuiltProgram(how);
    ASSERT_EQ(status, 0) << output;
    const std::string difference = EveryToolPictureDifference(user, user.work / "Edited.tga");
    EXPECT_TRUE(difference.empty()) << difference;
  }

  // The game plays it from the user's scenarios, the placed entities where
  // the editor put them, two runs alike.
  fs::copy_file(user.work / "Edited.scn", user.scenarios / "Edited.scn");
  std::string lines[2];
  for (int i = 0; i < 2; ++i) {
    const std::string list = (user.home / ("entities" + std::to_string(i) + ".txt")).string();
    const SEveryToolRun played =
        EveryToolProgram(user, "Vorna",
                         {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "Edited.scn", "-frames", "300",
                          "-local", "0", "-entities", list},
                         user.home, "");
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("state 300: player 0"), std::string::npos) << played.output;
    std::istringstream out(played.output);
    for (std::string line; std::getline(out, line);)
      if (line.rfind("state ", 0) == 0) lines[i] += line + "\n";
    // The game's list: its own unique number (twice: the game numbers the
    // entities it loads anew), the type's index (the dump's second id), the
    // owner, then the position's bits, x and y in the game's grid units (two
    // a map cell, a footprint's centre taken). Each placed entity stands
    // where the editor put it, at the height the editor gave it on the
    // edited ground; a game entity answers one placed entity only.
    struct SStanding {
      std::string type, owner, height;
      float x = 0, y = 0;
      bool taken = false;
    };
    std::vector<SStanding> standing;
    const auto bitsToFloat = [](const std::string& hex) {
      const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    };
    {
      std::istringstream in(EveryToolRead(list));
      for (std::string entity; std::getline(in, entity);) {
        std::istringstream fields(entity);
        std::string number, again, x, y;
        SStanding one;
        if (fields >> number >> again >> one.type >> one.owner >> x >> y >> one.height) {
          one.x = bitsToFloat(x);
          one.y = bitsToFloat(y);
          standing.push_back(one);
        }
      }
    }
    for (const std::string& line : placed) {
      const std::size_t second = line.find(" second ");
      const std::size_t owner = line.find(" owner ");
      ASSERT_NE(second, std::string::npos) << line;
      ASSERT_NE(owner, std::string::npos) << line;
      const std::string type = std::to_string(std::stoul(line.substr(second + 8, 8), nullptr, 16));
      const std::string who = line.substr(owner + 7, line.find(' ', owner + 7) - owner - 7);
      const std::string position = EveryToolPosition(line);
      const float x = bitsToFloat(position.substr(0, 8)), y = bitsToFloat(position.substr(9, 8));
      bool found = false;
      for (SStanding& one : standing) {
        // (A resource the paste gave the current player stands as the
        // neutral player's in the game, as the sample's resources do.)
        const bool resource = line.find(" kind 3 ") != std::string::npos;
        const bool owned = one.owner == who || (resource && one.owner == "12");
        if (one.taken || one.type != type || !owned || one.height != position.substr(18)) continue;
        if (std::fabs(one.x - 2 * x) > 1.0f || std::fabs(one.y - 2 * y) > 1.0f) continue;
        one.taken = found = true;
        break;
      }
      EXPECT_TRUE(found) << line;
    }
  }
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace editor_every_tool_test

namespace editor_every_tool_test {

// The tool lines' failures: each stops the session with exit 1 and its
// line named, before the dump the script holds after it.
TEST(EditorEveryTool, TheToolLinesFailWithTheirLine) {
  SEveryToolUser user;
  const std::string sample = std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/Skirmish.scn";
  struct SCase {
    const char* script;
    const char* report;
  } const kCases[] = {
      {"wait frame\nexpect action *\ndump D.txt\n", "session: line 2 failed: the undo list is empty"},
      {"wait frame\ntool 162\npress cell 64 64\nrelease cell 64 64\nexpect action Terrain smoothing\ndump D.txt\n",
       "session: line 5 failed: the newest action is \"Terrain raising/lowering\""},
      {"wait frame\ntool 1279\noption 1279 Dragon\ndump D.txt\n", "session: line 3 failed: no item Dragon"},
      {"wait frame\noption 4242 on\ndump D.txt\n", "session: line 2 failed: no control 4242"},
      {"wait frame\ndrag Nowhere Oak\ndump D.txt\n", "session: line 2 failed: no tree holds an item Nowhere"},
      {"wait frame\ntool 1279\ndrag in 1279 Oak \"No such type\"\ndump D.txt\n",
       "session: line 3 failed: the tree has no item No such type"},
  };
  for (const SCase& c : kCases) {
    const fs::path script = user.home / "case.session";
    std::ofstream(script) << c.script;
    fs::remove(user.work / "D.txt");
    const SEveryToolRun run = EveryToolProgram(user, "Editor", {sample}, user.work, script.string());
    EXPECT_EQ(run.status, 1) << c.script << run.output;
    EXPECT_NE(run.output.find(c.report), std::string::npos) << c.script << run.output;
    EXPECT_FALSE(fs::exists(user.work / "D.txt")) << c.script;
  }
}

}  // namespace editor_every_tool_test
