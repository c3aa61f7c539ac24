// The built editor run as a user meets it, on the sample scenario Cinder
// Ford, through its scripted session (editor/tests/data/
// OpenCinderFord.session): on the display (scripts/test.sh's Xvfb) it
// shows the scenario as the reference picture editor/tests/fixtures/
// EditorCinderFord.tga.gz holds and saves it into the user's scenario folder;
// the saved file holds what the original holds and the game's headless
// runner plays it by name to the sample's pinned output; a second save of
// the saved file differs only in its identifiers; the same session without
// a display saves the same scenario stream; the user's ways through the
// real widgets (File > Open, the minimap, F4) in a second start on the
// display. The rest run headless.
//
// The reference picture is made once (and looked at) with
//   VORNA_EDITOR_GOLDEN_REMAKE=1 build/test/editor_tests --gtest_filter='EditorCinderFord.*'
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "core/containers/TextUtilities.h"
#include "editor/tests/EditorReferencePicture.h"
#include "editor/tests/ProgramTestFiles.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/data/EditorMap.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "engine/tests/GoldenPicture.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "world/map/MapGameData.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace editor_cinder_ford_test {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) { return editortest::ReadWholeFile(path); }

std::vector<BYTE> Entry(const fs::path& package, const char* name) { return editortest::ScenarioPackageEntry(package, name); }

std::string DataStageScenario() { return std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/CinderFord.scn"; }

// A user of the programs: a home of its own with the documents' save
// folder, where the editor and the game keep the user's scenarios.
struct SUser {
  fs::path home;
  fs::path scenarios;
  explicit SUser(const std::string& name) {
    home = fs::temp_directory_path() / ("vorna-edford-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(home);
    scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
    fs::create_directories(scenarios);
    fs::create_directories(home / "run");
    // (The runtime folder is the user's alone, as the single-instance
    // listener asks.)
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / "config");
  }
  ~SUser() {
    std::error_code error;
    fs::remove_all(home, error);
  }
};

struct SRun {
  int status = -1;
  std::string output;
};

// A program of the build run as the user, in the folder, with or without
// the display (the test's own, when it has one); its exit status (-1 when
// it did not end in time) and its output.
SRun RunProgram(const SUser& user, const std::string& program, const std::vector<std::string>& arguments,
                const fs::path& folder, bool display, const std::string& session, int seconds) {
  const fs::path output = user.home / "output.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!display) unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", user.home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user.home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (user.home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (user.home / "share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (user.home / "Documents").c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (session.empty()) unsetenv("VORNA_EDITOR_SESSION");
    else setenv("VORNA_EDITOR_SESSION", session.c_str(), 1);
    const std::string path = std::string(VORNA_BUILD_DIR) + "/" + program;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  SRun run;
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.output = ReadText(output);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  run.output = ReadText(output);
  return run;
}

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

std::string SessionPath() { return VornaSourcePath("/editor/tests/data/OpenCinderFord.session"); }

// The scenario stream with every text of the scenario's GUID put in the
// place of the other's, so that two saves compare apart from it.
std::vector<BYTE> WithGuid(std::vector<BYTE> stream, const GUID& from, const GUID& to) {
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

// What the saved scenario must keep of the original, as the reader gives
// it back.
void ExpectSameScenario(const CScenario& original, const CScenario& saved) {
  ASSERT_EQ(saved.GetMapCount(), original.GetMapCount());
  for (int m = 0; m < original.GetMapCount(); ++m) {
    auto* a = dynamic_cast<CEditorMap*>(original.GetMap(m));
    auto* b = dynamic_cast<CEditorMap*>(saved.GetMap(m));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_dwMapId, a->m_dwMapId);
    EXPECT_EQ(b->m_iWidth, a->m_iWidth);
    EXPECT_EQ(b->m_iHeight, a->m_iHeight);
    ASSERT_EQ(b->m_dwVertexCount, a->m_dwVertexCount);
    for (DWORD i = 0; i < a->m_dwVertexCount; ++i)
      ASSERT_EQ(b->m_pVertices[i].fHeight, a->m_pVertices[i].fHeight) << "map " << m << " vertex " << i;
    EXPECT_EQ(std::memcmp(&b->m_PlayRect, &a->m_PlayRect, sizeof(a->m_PlayRect)), 0) << "map " << m;
    EXPECT_EQ(std::memcmp(&b->m_PlayRect2, &a->m_PlayRect2, sizeof(a->m_PlayRect2)), 0) << "map " << m;
  }
  // The same records in the same order as the game's reader lists them
  // (the editor adds its type names and writes the slots it gave them).
  std::vector<DWORD> originalTypes, savedTypes;
  EXPECT_EQ(ListPlacedEntityTypes(original.m_PlacedEntities.data(),
                                  static_cast<DWORD>(original.m_PlacedEntities.size()), originalTypes),
            XXX_OK);
  EXPECT_EQ(ListPlacedEntityTypes(saved.m_PlacedEntities.data(), static_cast<DWORD>(saved.m_PlacedEntities.size()),
                                  savedTypes),
            XXX_OK);
  EXPECT_FALSE(originalTypes.empty());
  EXPECT_EQ(savedTypes, originalTypes);
  EXPECT_EQ(saved.m_PlayerSetup, original.m_PlayerSetup);
  // The saved trigger text is the original as the trigger editor stores
  // it over the program's catalogue: its trigger part with the
  // language-text and tree sections behind.
  const char* textA = original.GetTriggerScript();
  const char* textB = saved.GetTriggerScript();
  EXPECT_NE(textA, nullptr);
  TriggerEditorData stored;
  std::ifstream commands(VornaSourcePath("/data/editor/commands.trig"), std::ios::binary);
  const std::string catalogue((std::istreambuf_iterator<char>(commands)), std::istreambuf_iterator<char>());
  ASSERT_EQ(stored.SetCommandCatalogueText(catalogue.c_str()), 0);
  ASSERT_EQ(stored.TriggerLoadText(textA != nullptr ? textA : ""), 0);
  const char* expected = stored.TriggerStoreText();
  ASSERT_NE(expected, nullptr);
  EXPECT_STREQ(textB != nullptr ? textB : "", expected);
  EXPECT_NE(std::strstr(textB != nullptr ? textB : "", kTriggerTextDataTag), nullptr);
  for (int slot = 0; slot < kScenarioPlayerSlots; ++slot)
    EXPECT_EQ(std::memcmp(&saved.m_aStartLocations[slot], &original.m_aStartLocations[slot],
                          sizeof(original.m_aStartLocations[slot])),
              0)
        << "start location " << slot;
  ASSERT_EQ(saved.m_Locations.size(), original.m_Locations.size());
  for (std::size_t i = 0; i < original.m_Locations.size(); ++i) {
    EXPECT_STREQ(saved.m_Locations[i].szName, original.m_Locations[i].szName);
    EXPECT_EQ(saved.m_Locations[i].iX, original.m_Locations[i].iX);
    EXPECT_EQ(saved.m_Locations[i].iY, original.m_Locations[i].iY);
  }
}

// The parts of the main window's picture that the reference holds: the
// main window opens maximised, and the whole of it on the test display
// (scripts/test.sh's Xvfb, 1280 x 1024) would make a reference of a
// megabyte, most of it the view's textured ground. Kept are the menu and
// the toolbar with its player and map selectors, the part of the view where
// player 2's units stand, the palette's buttons in the top right corner
// and the status bar's band along the bottom with every read-out, put
// together into one picture (the rest black). The minimap's picture is
// left to the check of its colours below: it is drawn once more in full
// when the view first becomes the active one, which the display may or may
// not have made it by the time of the shot.
constexpr editortest::SReferencePart kShotRegions[] = {
    {0, 0, 700, 52, 0, 0},          // menu and toolbar
    {0, 440, 260, 290, 0, 52},      // the units in the view
    {-24, 0, 24, 200, 260, 52},     // the palette's buttons
    {0, -40, 0, 40, 0, 342},        // the status bar (width 0: the whole width)
};
constexpr int kShotHeight = 382;

bool ReferenceRegions(const SGoldenPicture& window, SGoldenPicture* out) {
  if (window.width < 700 || window.height < 730 + 40) return false;
  return editortest::ReferencePictureParts(window, kShotRegions, std::size(kShotRegions), window.width, kShotHeight, out);
}

TEST(EditorCinderFord, OpensShowsSavesAndTheGamePlaysTheSavedScenario) {
  if (!HasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
  SUser user("display");
  // The editor on the display, in the user's scenario folder: the session
  // saves "Saved.scn" there.
  const SRun shown = RunProgram(user, "Editor", {DataStageScenario()}, user.scenarios, true, SessionPath(), 240);
  ASSERT_EQ(shown.status, 0) << shown.output;
  const fs::path saved = user.scenarios / "Saved.scn";
  ASSERT_TRUE(fs::exists(saved)) << shown.output;

  // The main window as the reference picture holds it: maximised on the
  // display, so larger than its smallest size of 620 x 450.
  SGoldenPicture picture;
  ASSERT_TRUE(GoldenReadTga((user.scenarios / "Editor.tga").string(), &picture)) << shown.output;
  EXPECT_GT(picture.width, 620);
  EXPECT_GT(picture.height, 450);
  SGoldenPicture regions;
  ASSERT_TRUE(ReferenceRegions(picture, &regions)) << picture.width << " x " << picture.height;
  const std::string difference = editortest::CompareWithReferencePicture(regions, "EditorCinderFord", user.home);
  EXPECT_TRUE(difference.empty()) << difference;
  // The minimap (the top right corner's square) shows the map: green land,
  // not the empty workspace grey.
  ASSERT_GT(picture.width, 200);
  ASSERT_GT(picture.height, 150);
  int green = 0;
  for (int y = 40; y < 150; ++y)
    for (int x = picture.width - 180; x < picture.width - 30; ++x) {
      const unsigned char* p = &picture.bgra[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      if (p[1] > p[0] + 20 && p[1] > p[2] + 20) ++green;
    }
  EXPECT_GT(green, 2000);

  // The saved package holds what the original holds, and its maps name a
  // tileset of the data set: the original's, or, where the original names
  // one the data set lacks (the sample's scenario names none, 0), the data
  // set's default that the editor's map took (a map without a tileset would
  // be saved naming 0).
  struct SAskedTilesets : IMapGameData {
    const STilesetRecord* FindTileset(DWORD dwUniqueId) override {
      asked.push_back(dwUniqueId);
      return nullptr;
    }
    const STilesetRecord* GetDefaultTileset() override { return nullptr; }
    const STerrainKind* FindTerrainKind(DWORD) override { return nullptr; }
    std::vector<DWORD> asked;
  } originalTilesets, savedTilesets;
  IMapGameData* const installed = GetMapGameData();
  CScenario original(false);
  SetMapGameData(&originalTilesets);
  const DWORD originalCode = original.LoadFromFile(DataStageScenario().c_str());
  CScenario reread(false);
  SetMapGameData(&savedTilesets);
  const DWORD rereadCode = reread.LoadFromFile(saved.c_str());
  SetMapGameData(installed);
  ASSERT_EQ(originalCode, XXX_OK);
  ASSERT_EQ(rereadCode, XXX_OK);
  ExpectSameScenario(original, reread);
  ASSERT_EQ(savedTilesets.asked.size(), originalTilesets.asked.size());
  for (std::size_t i = 0; i < savedTilesets.asked.size(); ++i) {
    EXPECT_NE(savedTilesets.asked[i], 0u) << "map " << i;
    if (originalTilesets.asked[i] != 0) EXPECT_EQ(savedTilesets.asked[i], originalTilesets.asked[i]) << "map " << i;
  }

  // The game's headless runner finds it by name among the user's scenarios
  // and plays it to the sample's pinned output.
  const SRun played = RunProgram(user, "Vorna",
                                 {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "Saved.scn", "-frames",
                                  "2940", "-local", "0", "-script", VornaSourcePath("/data/scenarios/CinderFord.script"),
                                  "-expect", VornaSourcePath("/game/tests/data/CinderFord.expected")},
                                 user.home, false, "", 600);
  EXPECT_EQ(played.status, 0) << played.output;

  // A second save of the saved file: the same scenario stream but for the
  // scenario's GUID.
  const fs::path again = user.home / "again.session";
  std::ofstream(again) << "wait frame\nsave-as Again.scn\nquit\n";
  const SRun second = RunProgram(user, "Editor", {saved.string()}, user.scenarios, false, again.string(), 240);
  ASSERT_EQ(second.status, 0) << second.output;
  CScenario secondRead(false);
  ASSERT_EQ(secondRead.LoadFromFile((user.scenarios / "Again.scn").c_str()), XXX_OK);
  const std::vector<BYTE> first = Entry(saved, "Scenario.scn");
  const std::vector<BYTE> secondStream = Entry(user.scenarios / "Again.scn", "Scenario.scn");
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(std::memcmp(&reread.m_ScenarioId, &secondRead.m_ScenarioId, sizeof(GUID)) == 0);
  EXPECT_TRUE(WithGuid(first, reread.m_ScenarioId, secondRead.m_ScenarioId) == secondStream);

  // The same session without the display saves the same stream.
  SUser headless("headless");
  const SRun bare = RunProgram(headless, "Editor", {DataStageScenario()}, headless.scenarios, false, SessionPath(), 240);
  ASSERT_EQ(bare.status, 0) << bare.output;
  EXPECT_NE(bare.output.find("no display, no picture"), std::string::npos) << bare.output;
  const std::vector<BYTE> bareStream = Entry(headless.scenarios / "Saved.scn", "Scenario.scn");
  CScenario bareRead(false);
  ASSERT_EQ(bareRead.LoadFromFile((headless.scenarios / "Saved.scn").c_str()), XXX_OK);
  EXPECT_TRUE(WithGuid(first, reread.m_ScenarioId, bareRead.m_ScenarioId) == bareStream);
}

// The view's part of a picture of the main window (below the toolbar,
// left of the minimap, above the status bar): the share of its pixels that
// differ between two pictures, and the share that are near black.
double ViewDifference(const SGoldenPicture& a, const SGoldenPicture& b) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  long differ = 0;
  long count = 0;
  for (int y = 60; y < a.height - 50; ++y)
    for (int x = 10; x < a.width - 200; ++x, ++count) {
      const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.bgra[at + c]) - int(b.bgra[at + c])) > 24) {
          ++differ;
          break;
        }
    }
  return count > 0 ? static_cast<double>(differ) / count : 0.0;
}

double ViewDark(const SGoldenPicture& picture) {
  long dark = 0;
  long count = 0;
  for (int y = 60; y < picture.height - 50; ++y)
    for (int x = 10; x < picture.width - 200; ++x, ++count) {
      const unsigned char* p = &picture.bgra[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      if (p[0] < 24 && p[1] < 24 && p[2] < 24) ++dark;
    }
  return count > 0 ? static_cast<double>(dark) / count : 0.0;
}

// The user's ways through the real widgets in one editor start: File >
// Open through the toolkit's file dialog (answered by the presenter's test
// hook) opens the sample; a click on the minimap moves the view's camera
// (the view shows another part of the map); F4 in the view turns the grid
// on (the next frame draws its lines).
TEST(EditorCinderFord, OpenMinimapAndGridThroughTheRealWidgets) {
  if (!HasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
  SUser user("paths");
  const fs::path work = user.home / "work";
  fs::create_directories(work);
  fs::copy_file(DataStageScenario(), work / "CinderFord.scn");
  const SRun run = RunProgram(user, "Editor", {}, work, true,
                              VornaSourcePath("/editor/tests/data/EditorUserPaths.session"), 240);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("GetOpenFileName"), std::string::npos) << run.output;
  SGoldenPicture opened;
  SGoldenPicture moved;
  SGoldenPicture grid;
  ASSERT_TRUE(GoldenReadTga((work / "Opened.tga").string(), &opened));
  ASSERT_TRUE(GoldenReadTga((work / "Moved.tga").string(), &moved));
  ASSERT_TRUE(GoldenReadTga((work / "Grid.tga").string(), &grid));
  EXPECT_GT(ViewDifference(opened, moved), 0.05);
  EXPECT_LT(ViewDark(moved), 0.002);
  EXPECT_GT(ViewDark(grid), 0.01);
}

// The session's ends: a malformed script runs nothing (exit 2, its line
// named); a failing expect stops the session (exit 1, its line named)
// before the save the script holds after it.
TEST(EditorCinderFord, SessionExitCodes) {
  SUser user("codes");
  struct SCase {
    const char* script;
    int status;
    const char* report;
  } const kCases[] = {
      {"wait frame\nsave-as Saved.scn\nbogus line\n", 2, "line 3: an unknown line"},
      {"wait frame\nexpect title Nothing\nsave-as Saved.scn\n", 1, "session: line 2 failed: the title is"},
      {"wait frame\nexpect undo 3\nsave-as Saved.scn\n", 1, "session: line 2 failed: the undo list holds 0"},
      {"wait frame\nexpect item 1116 Player 13*\nsave-as Saved.scn\n", 1, "session: line 2 failed: no such item"},
      // Inside a modal dialog's loop: a quit while it is open, a control it
      // lacks, a wait for its end that runs out (each line's failure ends
      // the dialog and the editor).
      {"wait frame\ncommand 40000\nwait window New scenario\nquit\nsave-as Saved.scn\n", 1,
       "session: line 4 failed: a dialog is open"},
      {"command 40000\nset 4242 12\nsave-as Saved.scn\n", 1, "session: line 2 failed: no control 4242"},
      {"command 40000\nwait no dialog\nsave-as Saved.scn\n", 1, "session: line 2 failed: waited 900 passes"},
      // A tree list's row: a column past the lines' bounds, a click on a
      // control that is no tree list, a row the entity properties dialog
      // lacks (its rows named).
      {"wait frame\nsave-as Saved.scn\nclick 1754 row hp column 64\n", 2,
       "line 3: 'click <control> [left|right] row <text> [column <n>]' (column 0 to 63)"},
      {"command 40000\nclick 1 row hp\nsave-as Saved.scn\n", 1, "session: line 2 failed: the control is not a tree list"},
      {"wait frame\ncommand 1354\nwait frame\ncommand 40126\nwait frame\nmove at 300 300\nkey RETURN\n"
       "wait window Entity properties\nclick 1754 row mood\nsave-as Saved.scn\n",
       1, "session: line 9 failed: no row mood among \"player\", \"color\", "},
  };
  for (const SCase& c : kCases) {
    const fs::path script = user.home / "case.session";
    std::ofstream(script) << c.script;
    fs::remove(user.scenarios / "Saved.scn");
    const SRun run = RunProgram(user, "Editor", {DataStageScenario()}, user.scenarios, false, script.string(), 240);
    EXPECT_EQ(run.status, c.status) << c.script << run.output;
    EXPECT_NE(run.output.find(c.report), std::string::npos) << c.script << run.output;
    EXPECT_FALSE(fs::exists(user.scenarios / "Saved.scn")) << c.script;
  }
}

// File > New's dialog driven by the session from inside its modal loop
// (editor/tests/data/NewScenarioDialog.session), on the display and
// headless: Cancel leaves the sample open, OK opens the chosen 48 x 48
// scenario; on the display the picture taken while the dialog is open is
// the dialog's.
TEST(EditorCinderFord, TheSessionDrivesAModalDialog) {
  for (const bool display : {true, false}) {
    if (display && !HasDisplay()) continue;
    SUser user(display ? "dialog" : "dialog-bare");
    const SRun run = RunProgram(user, "Editor", {DataStageScenario()}, user.scenarios, display,
                                VornaSourcePath("/editor/tests/data/NewScenarioDialog.session"), 240);
    EXPECT_EQ(run.status, 0) << run.output;
    SGoldenPicture shot;
    const bool taken = GoldenReadTga((user.scenarios / "NewScenario.tga").string(), &shot);
    EXPECT_EQ(taken, display) << run.output;
    if (!display) {
      EXPECT_NE(run.output.find("session: line 13: no display, no picture"), std::string::npos) << run.output;
      continue;
    }
    // The dialog's client area: 252 x 168 dialog units.
    EXPECT_EQ(shot.width, 378);
    EXPECT_EQ(shot.height, 273);
  }
}

// A script that ends while a dialog is open: the dialog is cancelled and
// the editor closes, the session passed.
TEST(EditorCinderFord, ADialogOpenAtTheScriptsEndIsCancelled) {
  SUser user("dialog-end");
  const fs::path script = user.home / "end.session";
  std::ofstream(script) << "wait frame\ncommand 40000\nwait window New scenario\nexpect text 1193 *\n";
  const SRun run = RunProgram(user, "Editor", {DataStageScenario()}, user.scenarios, false, script.string(), 240);
  EXPECT_EQ(run.status, 0) << run.output;
}

// A damaged file among the user's scenarios: the runner names the file and
// the reader's code instead of saying there is no such scenario, and plays
// nothing.
TEST(EditorCinderFord, TheRunnerNamesADamagedUserScenario) {
  SUser user("damaged");
  std::ofstream(user.scenarios / "Broken.scn", std::ios::binary) << "not a package";
  const SRun run = RunProgram(user, "Vorna",
                              {"-data", std::string(VORNA_BUILD_DIR) + "/data", "-simulate", "Broken.scn", "-frames", "10"},
                              user.home, false, "", 120);
  EXPECT_EQ(run.status, 1) << run.output;
  const std::string expected = "simulate: the user's scenario " + (user.scenarios / "Broken.scn").string() +
                               " cannot be read [0x80048001]";
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("nor among the user's scenarios"), std::string::npos) << run.output;
}

// A bare file name on the command line is taken in the working folder.
TEST(EditorCinderFord, ABareNameOpensInTheWorkingFolder) {
  SUser user("bare");
  const fs::path script = user.home / "bare.session";
  const fs::path folder = fs::path(DataStageScenario()).parent_path();
  // (Saved by its whole path: the working folder is the data stage's.)
  std::ofstream(script) << "wait frame\nexpect title CinderFord.scn - Morventa Scenario Editor\nanswer box yes\nsave-as "
                        << (user.scenarios / "Saved.scn").string() << "\n";
  const SRun run = RunProgram(user, "Editor", {"CinderFord.scn"}, folder, false, script.string(), 240);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("could not be opened"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(user.scenarios / "Saved.scn"));
}

// The notice lines of a headless run: what the players were shown.
std::vector<std::string> NoticeLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("notice ", 0) == 0) lines.push_back(line);
  return lines;
}

// Saved by the editor unchanged (headless), the sample keeps its messages:
// the game shows the saved scenario's notices as it shows the sample's
// (the sample's texts are written in the game's form, which the editor
// takes over into its own).
TEST(EditorCinderFord, TheSavedSampleShowsTheSamplesNotices) {
  SUser user("notices");
  const fs::path script = user.home / "notices.session";
  std::ofstream(script) << "wait frame\nanswer box yes\nsave-as Saved.scn\nquit\n";
  const SRun saved = RunProgram(user, "Editor", {DataStageScenario()}, user.scenarios, false, script.string(), 240);
  ASSERT_EQ(saved.status, 0) << saved.output;
  ASSERT_TRUE(fs::exists(user.scenarios / "Saved.scn")) << saved.output;
  const std::string data = std::string(VORNA_BUILD_DIR) + "/data";
  const auto sample = editortest::RunGameProgram(user.home, {"-data", data, "-simulate", "CinderFord.scn", "-frames", "1500"});
  const auto played = editortest::RunGameProgram(user.home, {"-data", data, "-simulate", "Saved.scn", "-frames", "1500"});
  ASSERT_EQ(sample.first, 0) << sample.second;
  ASSERT_EQ(played.first, 0) << played.second;
  const std::vector<std::string> expected = NoticeLines(sample.second);
  ASSERT_EQ(expected.size(), 7u) << sample.second;
  EXPECT_EQ(expected.front(), "notice 60 5: Ford Keeper holds the north bank. 2 waves wait for the ford.");
  EXPECT_EQ(NoticeLines(played.second), expected) << played.second;
}

// The lines of a headless run that tell the game's state: the gathering
// lines (their checksums take in every entity's gauges), the state, ai,
// trigger and notice lines.
std::vector<std::string> PlayedLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0 || line.rfind("state ", 0) == 0 ||
                          line.rfind("ai ", 0) == 0 || line.rfind("triggers ", 0) == 0 || line.rfind("notice ", 0) == 0))
      lines.push_back(line);
  return lines;
}

// A sample whose units start below their maxima (the grimoire trial's
// casters: half their hit points, three quarters of their mana), saved by
// the editor unchanged, plays as the sample does.
TEST(EditorCinderFord, ASavedSampleWithUnitsBelowTheirMaximaPlaysAsTheSample) {
  SUser user("gauges");
  const fs::path script = user.home / "gauges.session";
  std::ofstream(script) << "wait frame\nanswer box yes\nsave-as Saved.scn\nquit\n";
  const std::string sample = std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/GrimoireTrial.scn";
  const SRun saved = RunProgram(user, "Editor", {sample}, user.scenarios, false, script.string(), 240);
  ASSERT_EQ(saved.status, 0) << saved.output;
  const std::string data = std::string(VORNA_BUILD_DIR) + "/data";
  const auto original = editortest::RunGameProgram(user.home, {"-data", data, "-simulate", "GrimoireTrial.scn", "-frames", "90"});
  const auto played = editortest::RunGameProgram(user.home, {"-data", data, "-simulate", "Saved.scn", "-frames", "90"});
  ASSERT_EQ(original.first, 0) << original.second;
  ASSERT_EQ(played.first, 0) << played.second;
  const std::vector<std::string> expected = PlayedLines(original.second);
  ASSERT_GE(expected.size(), 9u) << original.second;
  EXPECT_EQ(PlayedLines(played.second), expected) << played.second;
}

}  // namespace editor_cinder_ford_test

namespace {

// The sample's trigger lines through the program's catalogue: stored as
// the save writes them, each line keeps its words (block lines gain the
// blank and the empty line the conversion writes behind them).
TEST(EditorCinderFord, TheSamplesTriggersStoreWithTheirWords) {
  CScenario original(false);
  ASSERT_EQ(original.LoadFromFile(editor_cinder_ford_test::DataStageScenario().c_str()), XXX_OK);
  const char* text = original.GetTriggerScript();
  ASSERT_NE(text, nullptr);
  std::ifstream in(VornaSourcePath("/data/editor/commands.trig"), std::ios::binary);
  const std::string catalogue((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TriggerEditorData data;
  ASSERT_EQ(data.SetCommandCatalogueText(catalogue.c_str()), 0);
  ASSERT_EQ(data.TriggerLoadText(text), 0);
  const std::string stored = data.TriggerStoreText();
  auto words = [](const std::string& from) {
    std::vector<std::string> out;
    std::istringstream all(from.substr(0, from.find(kTriggerTextDataTag)));
    for (std::string word; all >> word;) out.push_back(word);
    return out;
  };
  const std::vector<std::string> a = words(stored), b = words(text);
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
  std::string near;
  for (std::size_t i = same >= 6 ? same - 6 : 0; i < same + 6 && i < b.size(); ++i) near += b[i] + " ";
  EXPECT_EQ(same, b.size()) << "the stored words part from the written ones near: " << near
                            << (same < a.size() ? " stored: " + a[same] : std::string());
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(data.GetConvertReport().invalidArguments, 0);
}

}  // namespace
