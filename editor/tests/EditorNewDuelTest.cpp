// The built editor made a new scenario from nothing through its scripted
// session (editor/tests/data/NewDuel.session), headless: File > New
// answered in its dialog, two textures painted and a hill raised, the
// scenario's own player settings, two players set up in the player
// grid, a start location, a town hall, four peasants, three swordsmen
// and a gold mine per side, each step's action pinned, then saved into
// the working folder, a copy of the build's data folder. The game's
// headless runner plays the saved file with both bases standing, twice
// alike; the saved players are the ones the grid set; an undo after the
// save marks the scenario changed again (pinned in the session); the
// trigger "Greeting" written word by word in the trigger editor is stored,
// its text loads and stores again byte for byte, the game's trigger reader
// reads it as one trigger with one condition and two actions, and the game
// runs it: player 0 gets its 100 gold once the trigger time passes 5 s. On
// a display, one editor start gives the main window's and the trigger
// editor's reference pictures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EditorReferencePicture.h"
#include "GameProgramRun.h"
#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "engine/tests/GoldenPicture.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/TriggerBlockParser.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"

namespace editor_new_duel_test {

namespace fs = std::filesystem;

std::string NewDuelRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A user with a home of its own (config, runtime and documents folders)
// and a working folder that is a copy of the build's data folder, with
// the data archive beside it as the game's data set has it.
struct SNewDuelUser {
  fs::path home, work, scenarios;
  SNewDuelUser() {
    home = fs::temp_directory_path() / ("vorna-newduel-" + std::to_string(getpid()));
    fs::remove_all(home);
    work = home / "data";
    scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
    fs::create_directories(scenarios);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / "config");
    const std::string build = VORNA_BUILD_DIR;
    fs::copy(build + "/data", work, fs::copy_options::recursive);
    fs::copy_file(build + "/data.ork", home / "data.ork");
    fs::create_directories(work / "Scenarios");
  }
  ~SNewDuelUser() {
    std::error_code error;
    fs::remove_all(home, error);
  }
};

struct SNewDuelRun {
  int status = -1;
  std::string output;
};

// The editor run headless as the user in the working folder with the
// session; its exit status (-1 when it did not end in time) and output.
SNewDuelRun NewDuelEditor(const SNewDuelUser& user, const std::string& session, bool display = false) {
  editortest::SProgramRun how;
  how.program = "Editor";
  how.home = user.home;
  how.folder = user.work;
  how.session = session;
  how.display = display;
  how.seconds = 300;
  how.log = "editor.txt";
  const auto [status, output] = editortest::RunBuiltProgram(how);
  SNewDuelRun run;
  run.status = status;
  run.output = output;
  return run;
}

// How often part occurs in text.
std::size_t NewDuelCount(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The state lines of a run, one per line.
std::vector<std::string> NewDuelStates(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("state ", 0) == 0) lines.push_back(line);
  return lines;
}

// A player's part of a state line ("units 7 buildings 1 gold 0.0 ...").
std::string NewDuelPlayer(const std::string& state, int player) {
  const std::string tag = "player " + std::to_string(player) + " ";
  const std::size_t at = state.find(tag);
  if (at == std::string::npos) return {};
  const std::size_t end = state.find(';', at);
  return state.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

// A number of a state or trigger line behind its tag ("gold " -> 100.0),
// from at on; -1 without the tag.
double NewDuelNumberAfter(const std::string& line, const std::string& tag, std::size_t at = 0) {
  const std::size_t found = line.find(tag, at);
  if (found == std::string::npos) return -1;
  return std::strtod(line.c_str() + found + tag.size(), nullptr);
}

// Per state line of a run: its frame, player 0's gold and the trigger
// time (ms) of the trigger line of the same frame.
struct SNewDuelGold {
  int frame;
  double gold;
  double triggerTime;
};
std::vector<SNewDuelGold> NewDuelGoldOf(const std::string& output) {
  std::vector<SNewDuelGold> rows;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("state ", 0) == 0) {
      const std::string player = NewDuelPlayer(line, 0);
      rows.push_back({static_cast<int>(NewDuelNumberAfter(line, "state ")), NewDuelNumberAfter(player, "gold "), -1});
    } else if (line.rfind("triggers ", 0) == 0 && !rows.empty() &&
               static_cast<int>(NewDuelNumberAfter(line, "triggers ")) == rows.back().frame) {
      rows.back().triggerTime = NewDuelNumberAfter(line, " time ");
    }
  }
  return rows;
}

// The trigger blocks of a stored trigger text as the game's reader takes
// them: the text in capitals, each "TRIGGER_START" up to its end.
std::vector<std::string> NewDuelGameTriggerBlocks(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::vector<std::string> blocks;
  for (std::size_t at = text.find("TRIGGER_START"); at != std::string::npos; at = text.find("TRIGGER_START", at)) {
    const std::size_t end = text.find("TRIGGER_END", at);
    blocks.push_back(text.substr(at, (end == std::string::npos ? text.size() : end) - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return blocks;
}

TEST(EditorNewDuel, MadeFromNothingSavedAndPlayedByTheGame) {
  SNewDuelUser user;
  const SNewDuelRun session = NewDuelEditor(user, VornaSourcePath("/editor/tests/data/NewDuel.session"));
  ASSERT_EQ(session.status, 0) << session.output;
  const fs::path saved = user.work / "Scenarios" / "NewDuel.scn";
  ASSERT_TRUE(fs::exists(saved)) << session.output;

  // What the grid set, as the game's reader gives it back: slot 0 a
  // human player of the first race in orange, slot 1 a computer of the
  // second race with a custom AI in purple.
  CScenario scenario(false);
  ASSERT_EQ(scenario.LoadFromFile(saved.c_str()), XXX_OK);
  std::vector<SPlayerRecord> records(kPlayerSlotCount);
  SPlayerSetupTable table(records.data());
  ASSERT_EQ(scenario.ReadPlayerSetupInto(table, kPlayerSetupApplySetup), XXX_OK);
  // (Races as their ids: the first race, Human, is 100, the second 101.)
  EXPECT_EQ(records[0].setup.iRace, 100);
  EXPECT_EQ(records[1].setup.iRace, 101);
  EXPECT_EQ(records[0].setup.iColor, 3);   // orange
  EXPECT_EQ(records[1].setup.iColor, 10);  // purple
  EXPECT_EQ(records[1].setup.iAIScript, kPlayerAIScriptCustom);
  EXPECT_NE(records[0].setup.dwType, records[1].setup.dwType);

  // The stored trigger text, loaded into the trigger editor's data over
  // the program's catalogue and stored again, is the same to the byte.
  const char* stored = scenario.GetTriggerScript();
  ASSERT_NE(stored, nullptr);
  TriggerEditorData again;
  const std::string catalogue = NewDuelRead(VornaSourcePath("/data/editor/commands.trig"));
  ASSERT_EQ(again.SetCommandCatalogueText(catalogue.c_str()), 0);
  ASSERT_EQ(again.TriggerLoadText(stored), 0);
  const char* restored = again.TriggerStoreText();
  ASSERT_NE(restored, nullptr);
  EXPECT_STREQ(restored, stored);

  // The trigger the session wrote word by word: one trigger "Greeting"
  // with one condition and two actions, as the editor stores them.
  const std::string text = stored;
  EXPECT_EQ(NewDuelCount(text, "TRIGGER_START"), 1u) << text;
  EXPECT_EQ(NewDuelCount(text, "TRIGGER_END"), 1u) << text;
  EXPECT_NE(text.find("TRIGGER_START Trigger: \"Greeting\"\n"), std::string::npos) << text;
  EXPECT_EQ(NewDuelCount(text, "\nAND (GameTime) >= 5\n"), 1u) << text;
  EXPECT_EQ(NewDuelCount(text, "WriteSimpleText \"Greetings, commander!\"\n"), 1u) << text;
  EXPECT_EQ(NewDuelCount(text, "SetPlayerResource Player 0 Gold: 100 Wood: 0 Gem: 0\n"), 1u) << text;

  // The game's trigger reader takes the trigger part as one trigger with
  // one condition, combined by "AND", and two actions.
  const std::vector<std::string> blocks = NewDuelGameTriggerBlocks(text);
  ASSERT_EQ(blocks.size(), 1u) << text;
  {
    std::string block = blocks[0];
    ScenarioTrigger trigger(nullptr);
    DWORD unnamed = 0;
    ParseTriggerHeader(trigger, block, &unnamed);
    EXPECT_STREQ(trigger.GetName(), "GREETING");
    TriggerCondGroup* root = trigger.m_Conditions.GetRoot();
    ASSERT_EQ(root->GetChildren().GetCount(), 1) << blocks[0];
    auto* group = static_cast<TriggerCondGroup*>(root->GetChildren().GetHead());
    EXPECT_EQ(group->m_Logic, kTrigOpAnd);
    ASSERT_EQ(group->GetChildren().GetCount(), 1) << blocks[0];
    auto* condition = static_cast<TriggerCondLine*>(group->GetChildren().GetHead());
    EXPECT_EQ(condition->m_Logic, kTrigOpAnd) << blocks[0];
    EXPECT_EQ(condition->m_Compare, kTrigOpGreaterEqual) << blocks[0];
    std::vector<LONG> actions;
    for (CXxxLinkItem* link = trigger.m_Actions.GetHead(); link != nullptr; link = link->next)
      actions.push_back(static_cast<ActionLine*>(link)->GetTypeId());
    EXPECT_EQ(actions, (std::vector<LONG>{TriggerKeywordToType("WRITESIMPLETEXT"),
                                          TriggerKeywordToType("SETPLAYERRESOURCE")}))
        << blocks[0];
  }

  // The game plays it from the user's scenarios with both bases standing
  // at every state line (a town hall and seven units each; the gold mines
  // belong to the neutral slot), two runs alike.
  fs::copy_file(saved, user.scenarios / "NewDuel.scn");
  std::vector<std::string> runs[2];
  for (std::vector<std::string>& states : runs) {
    const auto [status, output] = editortest::RunGameProgram(
        user.home, {"-data", user.work.string(), "-simulate", "NewDuel.scn", "-frames", "300", "-local", "0"});
    ASSERT_EQ(status, 0) << output;
    states = NewDuelStates(output);
    ASSERT_EQ(states.size(), 10u) << output;
    // The game read the scenario's one trigger.
    EXPECT_NE(output.find("triggers 30: running 1 "), std::string::npos) << output;
    for (const std::string& state : states)
      for (int player = 0; player < 2; ++player)
        EXPECT_EQ(NewDuelPlayer(state, player).rfind("units 7 buildings 1 ", 0), 0u) << state;

    // The trigger ran, with no orders given: player 0's gold is what it
    // was at frame 120 while the trigger time is below 5 s, and 100 more
    // from the first state line after frame 150 at which it has passed
    // 5 s. (The game's trigger time starts with its first call: 4,983 ms
    // at frame 180, so the trigger runs in the call of frame 210.)
    const std::vector<SNewDuelGold> gold = NewDuelGoldOf(output);
    const auto at120 = std::find_if(gold.begin(), gold.end(), [](const SNewDuelGold& g) { return g.frame == 120; });
    ASSERT_NE(at120, gold.end()) << output;
    int before = 0, after = 0;
    for (const SNewDuelGold& g : gold) {
      ASSERT_GE(g.triggerTime, 0) << "no trigger line at frame " << g.frame << "\n" << output;
      if (g.triggerTime < 5000) {
        EXPECT_DOUBLE_EQ(g.gold, at120->gold) << "frame " << g.frame;
        if (g.frame > 150) ++before;
      } else {
        EXPECT_GT(g.frame, 150);
        EXPECT_DOUBLE_EQ(g.gold, at120->gold + 100) << "frame " << g.frame;
        ++after;
      }
    }
    EXPECT_GE(after, 1) << "the trigger time never reached 5 s\n" << output;
    EXPECT_LE(before, 1) << output;
  }
  EXPECT_EQ(runs[1], runs[0]);
}

// The refusal: the same scenario up to its save, with an action that takes
// a location clicked into "Greeting" from the catalogue; its location word,
// not yet picked on the map, is stored as 'UnknownLocation', and the save
// stops at the trigger editor's message with nothing written.
TEST(EditorNewDuel, ASaveWithAnUnpickedLocationIsRefused) {
  SNewDuelUser user;
  const std::string whole = NewDuelRead(VornaSourcePath("/editor/tests/data/NewDuel.session"));
  const std::size_t cut = whole.find("# Saved where");
  ASSERT_NE(cut, std::string::npos);
  const fs::path script = user.home / "refused.session";
  std::ofstream(script) << whole.substr(0, cut)
                        << "command 40085\nwait window Trigger editor\nclick 1010 item SendMinimapSignal*\n"
                           "wait window Trigger editor\nexpect item 1001 SendMinimapSignal to 0 Type: 0 at Location\n"
                           "key RETURN\nwait no dialog\nsave-as Scenarios\\Refused.scn\n";
  const SNewDuelRun run = NewDuelEditor(user, script.string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("session: box \"Error\" \"Invalid location in  Trigger: \"Greeting\" trigger!\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("failed: the scenario was not saved"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(user.work / "Scenarios" / "Refused.scn"));
}

// The swordsman whose hit points the entity properties dialog halved (the
// session pins the dialog's rows and its action): the editor's dump of the
// saved scenario holds it at 60 of the 120 its two fellows keep, and the
// game playing the file has it so. The game's entities list gives each
// entity's type index (the dump's second id), owner, position (two grid
// units a cell) and hit points as float bits.
struct SNewDuelSwordsman {
  std::string type;  // the type's index, decimal
  int column = -1, row = -1;
  std::string hp;  // the float bits, upper-case hexadecimal
};

std::vector<SNewDuelSwordsman> NewDuelDumpedUnits(const std::string& dump, int owner) {
  std::vector<SNewDuelSwordsman> units;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("entity ", 0) != 0 || line.find(" owner " + std::to_string(owner) + " ") == std::string::npos)
      continue;
    const std::size_t cell = line.find(" cell ");
    const std::size_t second = line.find(" second ");
    const std::size_t hp = line.find(" hp ");
    if (cell == std::string::npos || second == std::string::npos || hp == std::string::npos) continue;
    SNewDuelSwordsman unit;
    std::istringstream(line.substr(cell + 6)) >> unit.column >> unit.row;
    unit.type = std::to_string(std::stoul(line.substr(second + 8, 8), nullptr, 16));
    unit.hp = line.substr(hp + 4, 8);
    for (char& c : unit.hp) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    units.push_back(unit);
  }
  return units;
}

std::vector<SNewDuelSwordsman> NewDuelGameUnits(const std::string& list, int owner, const std::string& type) {
  std::vector<SNewDuelSwordsman> units;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, unique, x, y, z;
    SNewDuelSwordsman unit;
    int who = -1;
    if (!(fields >> number >> unique >> unit.type >> who >> x >> y >> z >> unit.hp) || who != owner ||
        unit.type != type)
      continue;
    const auto cellOf = [](const std::string& bits) {
      const std::uint32_t raw = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16));
      float value = 0;
      std::memcpy(&value, &raw, sizeof value);
      return static_cast<int>(std::floor(value / 2.0f));
    };
    unit.column = cellOf(x);
    unit.row = cellOf(y);
    units.push_back(unit);
  }
  return units;
}

TEST(EditorNewDuel, TheGameHasTheSwordsmanTheDialogHalved) {
  SNewDuelUser user;
  const SNewDuelRun session = NewDuelEditor(user, VornaSourcePath("/editor/tests/data/NewDuel.session"));
  ASSERT_EQ(session.status, 0) << session.output;
  const std::string dump = NewDuelRead(user.work / "NewDuel.txt");
  constexpr char kSixty[] = "42700000";
  constexpr char kFull[] = "42F00000";  // 120, the swordsman's maximum
  const std::vector<SNewDuelSwordsman> dumped = NewDuelDumpedUnits(dump, 0);
  const SNewDuelSwordsman* halved = nullptr;
  for (const SNewDuelSwordsman& unit : dumped)
    if (unit.hp == kSixty) {
      EXPECT_EQ(halved, nullptr) << "two units at 60 hit points";
      halved = &unit;
    }
  ASSERT_NE(halved, nullptr) << dump;
  int fellows = 0;
  for (const SNewDuelSwordsman& unit : dumped)
    if (unit.type == halved->type && &unit != halved) {
      EXPECT_EQ(unit.hp, kFull);
      ++fellows;
    }
  EXPECT_EQ(fellows, 2);

  fs::copy_file(user.work / "Scenarios" / "NewDuel.scn", user.scenarios / "NewDuel.scn");
  const std::string list = (user.home / "entities.txt").string();
  const auto [status, output] = editortest::RunGameProgram(
      user.home, {"-data", user.work.string(), "-simulate", "NewDuel.scn", "-frames", "150", "-local", "0",
                  "-entities", list});
  ASSERT_EQ(status, 0) << output;
  const std::vector<SNewDuelSwordsman> played = NewDuelGameUnits(NewDuelRead(list), 0, halved->type);
  ASSERT_EQ(played.size(), 3u) << NewDuelRead(list);
  for (const SNewDuelSwordsman& unit : played) {
    const bool same = unit.column == halved->column && unit.row == halved->row;
    EXPECT_EQ(unit.hp, same ? kSixty : kFull) << unit.column << " " << unit.row;
  }
  EXPECT_EQ(std::count_if(played.begin(), played.end(),
                          [&](const SNewDuelSwordsman& unit) { return unit.column == halved->column && unit.row == halved->row; }),
            1);
}

// The session on the display (scripts/test.sh's Xvfb, 1280 x 1024), one
// editor start for both reference pictures: its first part, then the main
// window's picture (the new map in the 3-D view, the sand strokes on the
// raised hill, and the minimap); then the players set up in the player
// grid, its cells' editors opened by the pointer and ended by Return on
// the display as headless; then its trigger part (the bases left out: the
// trigger editor shows none of them), the condition
// line of "Greeting" hovered by a press on its condition word, the trigger
// editor's picture, and Cancel.
// The main window's picture keeps two parts side by side: the middle of the
// view and the minimap (the rest, textured ground and the palette's
// controls, would make it large and say nothing more).
constexpr editortest::SReferencePart kNewDuelRegions[] = {{330, 360, 320, 240, 0, 0}, {-196, 26, 168, 164, 320, 0}};
constexpr int kNewDuelShotWidth = 488;
constexpr int kNewDuelShotHeight = 240;
// The trigger editor's: its scenario panel, the tabs and the tree with the
// trigger (the catalogue beside it is the program's own list).
constexpr editortest::SReferencePart kNewDuelTriggerRegions[] = {{0, 0, 464, 176, 0, 0}};
constexpr int kNewDuelTriggerShotWidth = 464;
constexpr int kNewDuelTriggerShotHeight = 176;

template <std::size_t N>
bool NewDuelShotRegions(const SGoldenPicture& window, const editortest::SReferencePart (&regions)[N], int width,
                        int height, SGoldenPicture* out) {
  return editortest::ReferencePictureParts(window, regions, N, width, height, out);
}

bool NewDuelHasDisplay() {
  const char* shown = std::getenv("DISPLAY");
  return shown != nullptr && *shown != '\0';
}

// (One test for both pictures, so that no split of the tests into shards
// starts the editor on the display twice.)
TEST(EditorNewDuel, TheNewMapAndItsTriggerOnTheDisplayLookAsTheirReferencePictures) {
  if (!NewDuelHasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
  SNewDuelUser user;
  const std::string whole = NewDuelRead(VornaSourcePath("/editor/tests/data/NewDuel.session"));
  const std::size_t players = whole.find("# The scenario's own player settings");
  const std::size_t bases = whole.find("# The view taken to player 0's corner");
  const std::size_t triggers = whole.find("# The trigger editor");
  const std::size_t root = whole.find("# A press on the root folder's name");
  ASSERT_TRUE(players != std::string::npos && bases != std::string::npos && triggers != std::string::npos &&
              root != std::string::npos && players < bases && bases < triggers && triggers < root);
  const fs::path script = user.home / "picture.session";
  std::ofstream(script) << whole.substr(0, players) << "wait frame\nshot NewDuel.tga\n"
                        << whole.substr(players, bases - players)
                        << whole.substr(triggers, root - triggers)
                        << "drag at 150 56 at 150 56\nwait window Trigger editor\n"
                           "expect item 1001 AND (GameTime) >= 5\nshot TriggerEditor.tga\n"
                           "click 2\nwait no dialog\nquit\n";
  const SNewDuelRun run = NewDuelEditor(user, script.string(), true);
  ASSERT_EQ(run.status, 0) << run.output;

  SGoldenPicture window;
  ASSERT_TRUE(GoldenReadTga((user.work / "NewDuel.tga").string(), &window)) << run.output;
  SGoldenPicture regions;
  ASSERT_TRUE(NewDuelShotRegions(window, kNewDuelRegions, kNewDuelShotWidth, kNewDuelShotHeight, &regions))
      << window.width << " x " << window.height;
  std::string difference = editortest::CompareWithReferencePicture(regions, "EditorNewDuel", user.home);
  EXPECT_TRUE(difference.empty()) << difference;

  SGoldenPicture dialog;
  ASSERT_TRUE(GoldenReadTga((user.work / "TriggerEditor.tga").string(), &dialog)) << run.output;
  SGoldenPicture panel;
  ASSERT_TRUE(NewDuelShotRegions(dialog, kNewDuelTriggerRegions, kNewDuelTriggerShotWidth, kNewDuelTriggerShotHeight,
                                 &panel))
      << dialog.width << " x " << dialog.height;
  difference = editortest::CompareWithReferencePicture(panel, "EditorNewDuelTriggerEditor", user.home);
  EXPECT_TRUE(difference.empty()) << difference;
}

// The game in its window on the saved scenario (scripts/test.sh's Xvfb,
// 1280 x 1024): the game's scripted session (editor/tests/data/
// NewDuelWindow.script) starts "NewDuel" from the single-player menu's
// custom game and takes one picture a second after the trigger "Greeting"
// ran. Its record's state lines have both bases standing, player 0's gold
// still 0 before the trigger and 100 after it; the picture's parts are
// those of the reference: the top bar's figures, the greeting's box, the
// minimap with both bases and the middle of the view.
constexpr editortest::SReferencePart kNewDuelWindowParts[] = {
    {400, 0, 520, 24, 0, 0}, {0, 590, 320, 130, 0, 24}, {1050, 825, 210, 199, 320, 24}, {340, 420, 480, 300, 530, 24}};
constexpr int kNewDuelWindowWidth = 1010;
constexpr int kNewDuelWindowHeight = 324;

bool NewDuelWindowParts(const SGoldenPicture& shot, SGoldenPicture* out) {
  if (shot.width != 1280 || shot.height != 1024) return false;
  return editortest::ReferencePictureParts(shot, kNewDuelWindowParts, std::size(kNewDuelWindowParts),
                                           kNewDuelWindowWidth, kNewDuelWindowHeight, out);
}

TEST(EditorNewDuel, TheGameInItsWindowShowsTheGreetingAndBothBases) {
  if (!NewDuelHasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
  SNewDuelUser user;
  const SNewDuelRun session = NewDuelEditor(user, VornaSourcePath("/editor/tests/data/NewDuel.session"));
  ASSERT_EQ(session.status, 0) << session.output;
  fs::copy_file(user.work / "Scenarios" / "NewDuel.scn", user.scenarios / "NewDuel.scn");
  std::ofstream(user.home / "Documents" / "Morventa" / "Save" / "Startup.con") << "Set snd_MuteMusic 1\n";
  const fs::path window = user.home / "window";
  fs::create_directories(window);
  editortest::SProgramRun how;
  how.program = "Vorna";
  how.arguments = {"-data", user.work.string()};
  how.home = user.home;
  how.folder = window;
  how.display = true;
  how.seconds = 240;
  how.log = "window.txt";
  how.environment = {{"VORNA_TEST_SESSION", VornaSourcePath("/editor/tests/data/NewDuelWindow.script")},
                     {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                     {"VORNA_TEST_SESSION_DRAW", "shots"},
                     {"VORNA_TEST_RACE_TACTICS", "0"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"XDG_STATE_HOME", (user.home / "state").string()}};
  const auto [status, output] = editortest::RunBuiltProgram(how);
  // (The script's "end" ends the program with status 3.)
  ASSERT_EQ(status, 3) << output;
  const std::string record = NewDuelRead(window / "Session.txt");
  EXPECT_NE(record.find("\nstate 180: player 0 units 7 buildings 1 gold 0.0 "), std::string::npos) << record;
  EXPECT_NE(record.find("\nstate 210: player 0 units 7 buildings 1 gold 100.0 "), std::string::npos) << record;
  EXPECT_NE(record.find("; player 1 units 7 buildings 1 "), std::string::npos) << record;
  EXPECT_NE(record.find("\nshot NewDuelWindow.tga "), std::string::npos) << record;

  SGoldenPicture picture;
  ASSERT_TRUE(GoldenReadTga((window / "NewDuelWindow.tga").string(), &picture)) << output;
  SGoldenPicture parts;
  ASSERT_TRUE(NewDuelWindowParts(picture, &parts)) << picture.width << " x " << picture.height;
  const std::string difference = editortest::CompareWithReferencePicture(parts, "EditorNewDuelWindow", user.home);
  EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace editor_new_duel_test
