// The sample scenario (Scenarios\CinderFord.scn with data/scenarios/
// CinderFord.script): two players at a ford, whose triggers tell the story
// (a greeting with a player's name and a variable, a quest with two
// objectives, a countdown, a hint, a restarted counter, a crossing that
// calls one of two waves by a random number, a count of the wave, a result
// for each side) while both sides cast spells and research. One
// uninterrupted run (saved at two frames on the way) and a second process
// print the same output, which is pinned in game/tests/data/
// CinderFord.expected and which the runner's own comparison accepts; the
// two saves, continued in fresh processes, agree with the uninterrupted run
// to the end; damaged copies of a save load with a result code or are
// refused; a hostile copy of the trigger text loads, logs its refusals and
// plays like the sample until its extra line acts; the swordsmen of both
// sides walk faster from the frame their research is done. The runs are made once
// and shared by the tests (each run is a whole game: CI time).
//
// The pinned output is remade on purpose only, by one command (README.md,
// "The sample scenario"):
//   VORNA_REPIN_CINDERFORD=1 build/test/game_tests --gtest_filter='CinderFordRun.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxLog.h"
#include "game/SimulationRunner.h"
#include "game/SimulationSave.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace cinder_ford_test {

namespace fs = std::filesystem;

constexpr const char* kFordScenario = "CinderFord.scn";
std::string FordDescriptionPath() { return VornaSourcePath("/data/scenarios/CinderFord.txt"); }
std::string FordScriptPath() { return VornaSourcePath("/data/scenarios/CinderFord.script"); }
std::string FordPinnedPath() { return VornaSourcePath("/game/tests/data/CinderFord.expected"); }
constexpr const char* kFordRepin = "VORNA_REPIN_CINDERFORD";
// The frames asked for; the run ends before, when the result of the
// slot it plays comes (the game ends for that player: its result has no
// end-of-scenario box).
constexpr LONG kFordFrames = 2940;
static_assert(kFordFrames <= 3000, "the scenario plays to its result in at most 3,000 frames");
// The saves: one past a gathering, so that both runs gather on the same
// frames. While the countdown runs and "Opening" waits in its delay
// trigger; while Cinder Mark is on a unit and the summoned guards live.
constexpr LONG kCountdownSave = 301;
constexpr LONG kSpellSave = 751;

bool Repinning() {
  const char* repin = std::getenv(kFordRepin);
  return repin != nullptr && *repin != '\0';
}

struct SFordRun {
  int status = -1;
  std::string out;
  std::string errors;
  // The main log's text of the run's process.
  std::string log;
};

// One run in a child process; its status, output, reports and log.
SFordRun FordRun(const fs::path& folder, const SSimulationOptions& options, const std::string& name) {
  const fs::path out = folder / (name + ".out");
  const fs::path err = folder / (name + ".err");
  const fs::path log = folder / (name + ".log");
  SFordRun run;
  const int answer = SimTestInChild([&] {
    std::FILE* o = std::fopen(out.c_str(), "wb");
    std::FILE* e = std::fopen(err.c_str(), "wb");
    if (o == nullptr || e == nullptr) return 98;
    const int status = 10 + RunSimulation(options, o, e);
    std::fclose(o);
    std::fclose(e);
    std::ofstream(log, std::ios::binary) << XxxMainLogText();
    return status;
  });
  run.status = answer >= 10 && answer < 97 ? answer - 10 : -1;
  run.out = SimTestReadText(out);
  run.errors = SimTestReadText(err);
  run.log = SimTestReadText(log);
  return run;
}

SSimulationOptions FordOptions(const fs::path& folder) {
  SSimulationOptions options;
  options.strScenario = kFordScenario;
  options.iLastFrame = kFordFrames;
  options.strSaveFolder = folder.string();
  options.strDumpFolder = folder.string();
  options.strScriptPath = FordScriptPath();
  // Played as slot 0: the countdown is that player's.
  options.iLocalSlot = 0;
  options.bLocalSlotGiven = true;
  return options;
}

// The lines of an output that begin with the prefix ("" for the gathering
// lines, which begin with a digit).
std::vector<std::string> FordLines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (prefix.empty() ? (!line.empty() && line[0] >= '0' && line[0] <= '9') : line.rfind(prefix, 0) == 0)
      found.push_back(line);
  }
  return found;
}

// The notice, quest and result lines: what the players were shown.
std::vector<std::string> FordShown(const std::string& out) {
  std::vector<std::string> found;
  for (const char* prefix : {"notice ", "quest ", "result "})
    for (const std::string& line : FordLines(out, prefix)) found.push_back(line);
  return found;
}

// The frame a line names after its first word ("notice 90 5: ..." gives 90).
long FordFrameOf(const std::string& line) {
  const std::size_t at = line.find(' ');
  if (line.empty() || (line[0] >= '0' && line[0] <= '9')) return std::atol(line.c_str());
  return at == std::string::npos ? -1 : std::atol(line.c_str() + at + 1);
}

// The frame of the run's first result line (0: none).
long FordDecided(const std::string& out) {
  const std::vector<std::string> results = FordLines(out, "result ");
  return results.empty() ? 0 : FordFrameOf(results.front());
}

std::vector<std::string> FordAfter(const std::vector<std::string>& lines, long frame) {
  std::vector<std::string> later;
  for (const std::string& line : lines)
    if (FordFrameOf(line) > frame) later.push_back(line);
  return later;
}

// The pair of a gathering line.
unsigned long long FordPair(const std::string& line, int index) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  for (int i = 0; i <= index; ++i) words >> word;
  return std::stoull(word, nullptr, 16);
}

// The runs the tests share, made once.
struct SFordShared {
  fs::path folder;
  SFordRun whole;
  SFordRun second;
  SFordRun fromCountdown;
  SFordRun fromSpell;
  std::string wholeEntities;
  std::string countdownEntities;
  std::string spellEntities;
  ~SFordShared() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const SFordShared& FordShared() {
  static const std::unique_ptr<SFordShared> shared = [] {
    auto made = std::make_unique<SFordShared>();
    made->folder = fs::temp_directory_path() / ("vorna-cinderford-" + std::to_string(getpid()));
    fs::remove_all(made->folder);
    fs::create_directories(made->folder);
    const fs::path& folder = made->folder;
    SSimulationOptions whole = FordOptions(folder);
    whole.extraSaves.emplace_back(kCountdownSave, "countdown.sav");
    whole.extraSaves.emplace_back(kSpellSave, "spell.sav");
    whole.strEntitiesPath = (folder / "whole.entities").string();
    made->whole = FordRun(folder, whole, "whole");
    // The second process compares its own lines with the pinned ones as it
    // goes (unless the pin is being remade).
    SSimulationOptions second = FordOptions(folder);
    if (!Repinning()) second.strExpectPath = FordPinnedPath();
    made->second = FordRun(folder, second, "second");
    for (const auto& [frame, name] : {std::pair<LONG, const char*>{kCountdownSave, "countdown"},
                                      std::pair<LONG, const char*>{kSpellSave, "spell"}}) {
      (void)frame;
      SSimulationOptions continued = FordOptions(folder);
      continued.strScenario.clear();
      continued.strLoadPath = SimTestContinuedSave(folder / (std::string(name) + ".sav")).string();
      continued.strEntitiesPath = (folder / (std::string(name) + ".entities")).string();
      SFordRun run = FordRun(folder, continued, std::string("from-") + name);
      if (std::string(name) == "countdown")
        made->fromCountdown = std::move(run);
      else
        made->fromSpell = std::move(run);
    }
    made->wholeEntities = SimTestReadText(folder / "whole.entities");
    made->countdownEntities = SimTestReadText(folder / "countdown.entities");
    made->spellEntities = SimTestReadText(folder / "spell.entities");
    return made;
  }();
  return *shared;
}

TEST(CinderFordRun, TwoProcessesPrintThePinnedOutput) {
  const SFordShared& runs = FordShared();
  ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
  ASSERT_EQ(runs.second.status, kSimExitOk) << runs.second.errors;
  EXPECT_EQ(runs.whole.out, runs.second.out);
  // Every gathering up to the result, which ends the game for player 0
  // before the frames asked for.
  const long decided = FordDecided(runs.whole.out);
  ASSERT_GT(decided, 0);
  ASSERT_LT(decided, kFordFrames);
  EXPECT_EQ(FordLines(runs.whole.out, "").size(), static_cast<std::size_t>(decided / 30));
  EXPECT_EQ(FordLines(runs.whole.out, "state ").size(), static_cast<std::size_t>(decided / 30));
  EXPECT_EQ(FordLines(runs.whole.out, "triggers ").size(), static_cast<std::size_t>(decided / 30));
  // Every order of the script could be read and given: the casters' attacks
  // on an enemy come while their player sees it.
  EXPECT_EQ(runs.whole.errors.find("script line"), std::string::npos) << runs.whole.errors;
  if (Repinning()) {
    std::ofstream file(FordPinnedPath(), std::ios::binary | std::ios::trunc);
    file << runs.whole.out;
    ASSERT_TRUE(file.good()) << FordPinnedPath();
    std::printf("The sample scenario's pinned output was rewritten: %s\n", FordPinnedPath().c_str());
    return;
  }
  const std::string pinned = SimTestReadText(FordPinnedPath());
  ASSERT_FALSE(pinned.empty()) << FordPinnedPath();
  EXPECT_EQ(runs.whole.out, pinned) << "the output differs from the pinned one; when the change is meant, "
                                    << kFordRepin << "=1 rewrites it";
}


// The story, read by its meaning: the greeting at the first gathering after
// 1 s names player 2 and shows the variable {WAVES}; the hint reads as the
// player reads it (no colour marks, its two lines, the quest picture by
// name); the quest and its two objectives open; a swordsman of player 0 at
// "Ford" completes "CROSS" and calls a wave, whose swordsmen the count after
// it includes; the counter reads right for one swordsman as for two; player
// 1 loses its army, and the result follows at once: player 0 wins, player 1
// is out, the quest is done, and since player 0's result comes without the
// end-of-scenario box the game is over for the player the run plays: the
// run ends with that frame's lines, the results last (the state line
// before shows neither flag).
TEST(CinderFordRun, TheTriggersTellTheStory) {
  const SFordShared& runs = FordShared();
  ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
  const std::vector<std::string> shown = FordShown(runs.whole.out);
  auto find = [&shown](const std::string& text) -> const std::string* {
    for (const std::string& line : shown)
      if (line.find(text) != std::string::npos) return &line;
    return nullptr;
  };
  const std::string* greeting = find("holds the north bank.");
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(*greeting, "notice 60 5: Ford Keeper holds the north bank. 2 waves wait for the ford.");
  for (const char* quest : {"quest 60 created FORD 0", "quest 60 objective CROSS 0", "quest 60 objective HALL 0",
                            "quest 60 state FORD 1"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), quest), shown.end()) << quest;
  // The crossing: the objective is done in the gathering that says so.
  const std::string* crossed = find("A swordsman stands on the north bank.");
  const std::string* objective = find(" changed CROSS 2");
  ASSERT_NE(crossed, nullptr);
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(FordFrameOf(*crossed), FordFrameOf(*objective));
  // The wave of the number drawn, then its count.
  const std::string* wave = find("march from home.");
  const std::string* mustered = find("Swordsmen in the field: ");
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(mustered, nullptr);
  EXPECT_GE(FordFrameOf(*wave), FordFrameOf(*crossed));
  EXPECT_GT(FordFrameOf(*mustered), FordFrameOf(*wave));
  const int waveSwordsmen = wave->find("Three swordsmen") != std::string::npos ? 3 : 2;
  const std::size_t number = mustered->find("field: ") + 7;
  EXPECT_GE(std::atoi(mustered->c_str() + number), waveSwordsmen) << *mustered;
  // What the player reads: the hint without its colour marks, its heading
  // and its text on one line; no notice without a text; one swordsman left.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "notice 60 1: [quest]NOTE / Casters spend mana: watch it."),
            shown.end());
  for (const std::string& line : shown) {
    EXPECT_EQ(line.find('\b'), std::string::npos) << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
  EXPECT_NE(find(": Swordsmen on the north bank: 1"), nullptr);
  // The result ends the run: that frame's notice and quest lines, then the
  // results, nothing after them.
  const std::vector<std::string> results = FordLines(runs.whole.out, "result ");
  ASSERT_EQ(results.size(), 2u);
  const long decided = FordFrameOf(results[0]);
  const std::string at = std::to_string(decided);
  EXPECT_EQ(results[0], "result " + at + ": player 0 wins");
  EXPECT_EQ(results[1], "result " + at + ": player 1 loses");
  EXPECT_LT(decided, kFordFrames);
  const std::string ending = "notice " + at + " 5: The ford is won.\nquest " + at + " changed HALL 2\nquest " + at +
                             " state FORD 2\n" + results[0] + "\n" + results[1] + "\n";
  EXPECT_NE(runs.whole.errors.find("simulate: the game is over for player 0 at frame " + at +
                                   " (its result); the run ends there"),
            std::string::npos)
      << runs.whole.errors;
  ASSERT_GE(runs.whole.out.size(), ending.size());
  EXPECT_EQ(runs.whole.out.substr(runs.whole.out.size() - ending.size()), ending);
  const std::vector<std::string> states = FordLines(runs.whole.out, "state ");
  ASSERT_EQ(states.size(), static_cast<std::size_t>(decided / 30));
  EXPECT_EQ(states.back().rfind("state " + std::to_string(decided / 30 * 30) + ": ", 0), 0u) << states.back();
  EXPECT_EQ(states.back().find(" won"), std::string::npos) << states.back();
  EXPECT_EQ(states.back().find(" out"), std::string::npos) << states.back();
  EXPECT_EQ(find("The ford is lost."), nullptr);
}

// ---- Continued from a save.

// A run continued from the save at saveFrame agrees with the uninterrupted
// one from there to the end: the state, trigger, notice, quest and result
// lines as they stand; of the gathering lines the random stream's pointer
// (pair 3) as it stands, the running sums by their growth from one
// gathering to the next and the three command sums by whether they grew
// (a loaded game starts the sums again and gives its entities new ids); and
// every entity's state at the end (through the load's id remap).
void ExpectContinuedAgrees(const SFordRun& whole, const SFordRun& loaded, LONG saveFrame,
                           const std::string& wholeEntities, const std::string& loadedEntities) {
  ASSERT_EQ(whole.status, kSimExitOk) << whole.errors;
  ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
  const std::size_t skip = static_cast<std::size_t>(saveFrame / 30);
  for (const char* prefix : {"state ", "triggers "}) {
    const std::vector<std::string> lines = FordLines(whole.out, prefix);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(FordDecided(whole.out) / 30)) << prefix;
    EXPECT_EQ(FordLines(loaded.out, prefix), std::vector<std::string>(lines.begin() + static_cast<long>(skip), lines.end()))
        << prefix;
  }
  // The shown lines as they stand: a loaded game shows its running
  // countdown once in its first think, as the uninterrupted game does, so
  // that in the first gathering after the save it may come before a notice
  // the triggers wrote in between: the lines are compared as a set.
  const auto sorted = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted(FordShown(loaded.out)), sorted(FordAfter(FordShown(whole.out), saveFrame)));
  const std::vector<std::string> all = FordLines(whole.out, "");
  const std::vector<std::string> tail(all.begin() + static_cast<long>(skip), all.end());
  const std::vector<std::string> mine = FordLines(loaded.out, "");
  ASSERT_EQ(mine.size(), tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    ASSERT_EQ(FordFrameOf(mine[i]), FordFrameOf(tail[i])) << i;
    EXPECT_EQ(FordPair(mine[i], 3), FordPair(tail[i], 3)) << i;
    if (i == 0) continue;
    for (int pair = 0; pair < 18; ++pair) {
      if (pair == 3) continue;
      const unsigned long long grown = FordPair(mine[i], pair) - FordPair(mine[i - 1], pair);
      const unsigned long long wholeGrown = FordPair(tail[i], pair) - FordPair(tail[i - 1], pair);
      if (pair >= 4 && pair <= 6)
        EXPECT_EQ(grown == 0, wholeGrown == 0) << "gathering " << i << " pair " << pair;
      else
        EXPECT_EQ(grown, wholeGrown) << "gathering " << i << " pair " << pair;
    }
  }
  ASSERT_FALSE(wholeEntities.empty());
  EXPECT_EQ(SimEntityStates(loadedEntities), SimEntityStates(wholeEntities));
}

// Saved at frame 301: the countdown of "Opening" runs (40 s from 1 s) and
// "Opening" waits in its delay trigger (30 s from about 3 s), "Tally" sleeps
// before its restart, the quest is open and its objectives wait.
TEST(CinderFordContinued, SavedWhileTheCountdownRunsItAgreesToTheEnd) {
  const SFordShared& runs = FordShared();
  const std::vector<std::string> triggers = FordLines(runs.whole.out, "triggers ");
  ASSERT_GT(triggers.size(), static_cast<std::size_t>(kCountdownSave / 30));
  // "Opening" (in its delay trigger), "Tally", "Crossing", "Victory" and
  // "Defeat" run at the save.
  EXPECT_NE(triggers[kCountdownSave / 30 - 1].find(": running 5 "), std::string::npos)
      << triggers[kCountdownSave / 30 - 1];
  ExpectContinuedAgrees(runs.whole, runs.fromCountdown, kCountdownSave, runs.wholeEntities, runs.countdownEntities);
  // The warning after the delay and the crossing come after the save: the
  // continued run shows them too.
  bool warned = false;
  for (const std::string& line : FordShown(runs.fromCountdown.out))
    warned = warned || line.find("The keeper's guard comes.") != std::string::npos;
  EXPECT_TRUE(warned);
}

// Saved at frame 751: the casters fight at the ford, Cinder Mark is on
// units and the two guards that player 1's Call Guard made by frame 690
// live (they count among player 1's units in the state line, and die when
// their 12 s are over, after the save).
TEST(CinderFordContinued, SavedWhileTheMarkAndTheGuardsLiveItAgreesToTheEnd) {
  const SFordShared& runs = FordShared();
  ExpectContinuedAgrees(runs.whole, runs.fromSpell, kSpellSave, runs.wholeEntities, runs.spellEntities);
}

// ---- The research in the fighting.

constexpr DWORD kSwordsmanType = 12;
// Drill Training: started by both barracks at frame 10, 30 s to build; it
// makes the swordsmen of its player walk a tenth faster.
constexpr LONG kDrillStarted = 10;
constexpr LONG kDrillFrames = 30 * 30;
constexpr float kDrillFactor = 1.1f;
constexpr LONG kDrillWatchedTo = 1000;

// Per frame and player: the frame, the player, the walk of the player's
// swordsman type (path units a frame), how many living swordsmen walk at
// the base walk, how many at the drilled one, how many at any other (a
// marked swordsman walks slower), one line each.
struct SDrillFrame {
  long frame = 0;
  int player = 0;
  float typeWalk = 0.0f;
  int atBase = 0;
  int atDrilled = 0;
  int other = 0;
};

bool DrillNear(float walk, float wanted) { return std::fabs(walk - wanted) <= wanted * 1e-5f; }

// The save taken while the casters fight at the ford, continued to frame
// 1000 step by step in a child process, the swordsmen's walks looked at
// after every frame (a unit's walk: its own speed factor times its move
// rate, the terrain's climb aside).
std::vector<SDrillFrame> DrillWatch(const fs::path& folder, float& base) {
  const fs::path watched = folder / "drill.txt";
  const int answer = SimTestInChild([&] {
    SSimulationOptions options = FordOptions(folder);
    options.strScenario.clear();
    options.strLoadPath = (folder / "spell.sav").string();
    options.iLastFrame = kDrillWatchedTo;
    std::FILE* out = std::fopen((folder / "drill.out").c_str(), "wb");
    std::FILE* err = std::fopen((folder / "drill.err").c_str(), "wb");
    std::FILE* file = std::fopen(watched.c_str(), "wb");
    if (out == nullptr || err == nullptr || file == nullptr) return 98;
    CSimulation run(options, out, err);
    if (!run.Start() || g_pCAMove == nullptr) return 10;
    const SEntityType* global = GetEntityTypeByUniqueId(kSwordsmanType);
    if (global == nullptr || global->MoveShell == nullptr) return 11;
    std::fprintf(file, "base %a\n", static_cast<double>(global->MoveShell->fPathUnitPerFrame));
    const float globalWalk = global->MoveShell->fPathUnitPerFrame;
    while (!run.AtEnd()) {
      if (!run.Step()) return 12;
      for (int player = 0; player < 2; ++player) {
        const SEntityType* own = GetPlayerEntityType(GetEntityTypeIndexByUniqueId(kSwordsmanType), player);
        if (own == nullptr || own->MoveShell == nullptr) return 13;
        int atBase = 0;
        int atDrilled = 0;
        int other = 0;
        SEntitySlotIterator entities(nullptr);
        while (SEntity* entity = entities.Next()) {
          if (!entity->Id.IsLive() || entity->Owner != player || entity->pType == nullptr ||
              entity->pType->etiIndex.dwUniqueId != kSwordsmanType || entity->fHp <= 0.0f)
            continue;
          const MovePart* part = g_pCAMove->GetMovePart(entity);
          if (part == nullptr) return 14;
          const float walk = (part->Speed + 1.0f) * part->MoveSpeed;
          if (DrillNear(walk, globalWalk))
            ++atBase;
          else if (DrillNear(walk, globalWalk * kDrillFactor))
            ++atDrilled;
          else
            ++other;
        }
        std::fprintf(file, "%ld %d %a %d %d %d\n", static_cast<long>(run.GetFrame()), player,
                     static_cast<double>(own->MoveShell->fPathUnitPerFrame), atBase, atDrilled, other);
      }
    }
    std::fclose(file);
    std::fclose(out);
    std::fclose(err);
    return 0;
  });
  std::vector<SDrillFrame> frames;
  std::istringstream lines(SimTestReadText(watched));
  std::string word;
  base = 0.0f;
  if (answer != 0 || !(lines >> word) || word != "base" || !(lines >> word)) return frames;
  base = std::strtof(word.c_str(), nullptr);
  for (SDrillFrame f; lines >> f.frame >> f.player >> word >> f.atBase >> f.atDrilled >> f.other;) {
    f.typeWalk = std::strtof(word.c_str(), nullptr);
    frames.push_back(f);
  }
  return frames;
}

// Both sides' Drill Training shows in the fight at the ford: until it is
// done the player's swordsman type walks at the base walk, and so does
// every swordsman of the player that is not slowed (none at the drilled
// walk); from the frame it is done (the same for both, 30 s after the
// barracks started it) the type and every swordsman not slowed walk a
// tenth faster, none at the base walk.
TEST(CinderFordRun, TheDrillMakesEachSidesSwordsmenFaster) {
  const SFordShared& runs = FordShared();
  ASSERT_EQ(runs.whole.status, kSimExitOk) << runs.whole.errors;
  float base = 0.0f;
  const std::vector<SDrillFrame> frames = DrillWatch(runs.folder, base);
  ASSERT_GT(base, 0.0f) << SimTestReadText(runs.folder / "drill.err");
  // Every frame from the save's on, both players in each.
  ASSERT_GE(frames.size(), 2u);
  ASSERT_LT(frames.front().frame, kSpellSave + 5);
  ASSERT_EQ(frames.back().frame, kDrillWatchedTo);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(2 * (kDrillWatchedTo - frames.front().frame + 1)));
  const float drilled = base * kDrillFactor;
  long done[2] = {-1, -1};
  // The first frame of each player that breaks the rule (reported once).
  long broken[2] = {-1, -1};
  for (const SDrillFrame& f : frames) {
    ASSERT_TRUE(f.player == 0 || f.player == 1);
    if (done[f.player] < 0 && DrillNear(f.typeWalk, drilled)) done[f.player] = f.frame;
    const bool after = done[f.player] >= 0;
    const bool keeps = DrillNear(f.typeWalk, after ? drilled : base) && (after ? f.atBase : f.atDrilled) == 0 &&
                       (after ? f.atDrilled : f.atBase) > 0;
    if (keeps || broken[f.player] >= 0) continue;
    broken[f.player] = f.frame;
    ADD_FAILURE() << "frame " << f.frame << " player " << f.player << (after ? " (drilled)" : " (not yet)")
                  << ": type walk " << f.typeWalk << ", swordsmen at the base walk " << f.atBase
                  << ", at the drilled walk " << f.atDrilled << ", slowed " << f.other;
  }
  EXPECT_EQ(done[0], kDrillStarted + kDrillFrames);
  EXPECT_EQ(done[1], kDrillStarted + kDrillFrames);
}

// ---- Damaged saves.

// Loads every damaged copy of the save in one child process (the game data
// started once), each continued for a few frames; per copy "<index>
// <status> <first report line>". A crash or a hang ends the child: the
// results stop at the copy that did it.
std::vector<std::string> FordLoadAll(const fs::path& folder, const std::vector<std::vector<BYTE>>& files,
                                     LONG saveFrame) {
  const fs::path results = folder / "damaged-results.txt";
  SimTestInChild([&] {
    std::FILE* summary = std::fopen(results.c_str(), "wb");
    if (summary == nullptr) return 98;
    for (std::size_t i = 0; i < files.size(); ++i) {
      alarm(120);
      const fs::path path = folder / "damaged.sav";
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
      SSimulationOptions options = FordOptions(folder);
      options.strScenario.clear();
      options.strLoadPath = path.string();
      options.iLastFrame = saveFrame + 3;
      char errText[4096] = {};
      std::FILE* out = std::fopen("/dev/null", "wb");
      std::FILE* err = fmemopen(errText, sizeof errText - 1, "w");
      const int status = out != nullptr && err != nullptr ? RunSimulation(options, out, err) : -1;
      if (out != nullptr) std::fclose(out);
      if (err != nullptr) std::fclose(err);
      std::string first;
      std::istringstream report{std::string(errText)};
      for (std::string line; std::getline(report, line);)
        if (line.rfind("simulate: ", 0) == 0 && line.find("never given") == std::string::npos) {
          first = line;
          break;
        }
      std::fprintf(summary, "%zu %d %s\n", i, status, first.c_str());
      std::fflush(summary);
    }
    std::fclose(summary);
    return 0;
  });
  return FordLines(SimTestReadText(results), "");
}

// The save taken while the mark and the guards live, cut in its start
// block and in "GameServer.bin" at a few points and changed at seeded
// bytes (the skirmish's test takes the full spread; each load here is a
// whole game start) (with its CRC made anew, and as it stands): every copy loads and
// plays on, or is refused with the save's result code; none crashes. The
// whole save, loaded last in the same process, still loads.
TEST(CinderFordSave, DamagedSavesLoadWithACodeOrAreRefused) {
  const SFordShared& runs = FordShared();
  ASSERT_EQ(runs.whole.status, kSimExitOk);
  const std::string text = SimTestReadText(runs.folder / "spell.sav");
  const std::vector<BYTE> bytes(text.begin(), text.end());
  SSimSave save;
  ASSERT_EQ(ReadSimulationSave(bytes.data(), bytes.size(), save), 0u);
  ASSERT_EQ(save.strScenario, kFordScenario);
  ASSERT_GT(save.server.size(), 4000u);
  struct SCopy {
    std::string name;
    std::vector<BYTE> file;
  };
  std::vector<SCopy> copies;
  copies.push_back({"whole", bytes});
  for (std::size_t cut : {std::size_t{0}, save.startBlock.size() / 2, save.startBlock.size() - 5}) {
    SSimSave damaged = save;
    damaged.startBlock.resize(cut);
    copies.push_back({"start block cut to " + std::to_string(cut), BuildSimulationSave(damaged)});
  }
  const std::size_t firstServerCut = copies.size();
  const std::size_t serverSize = save.server.size();
  for (std::size_t cut : {std::size_t{17}, serverSize / 3, serverSize * 2 / 3, serverSize - 1}) {
    SSimSave damaged = save;
    damaged.server.resize(cut);
    copies.push_back({"GameServer.bin cut to " + std::to_string(cut), BuildSimulationSave(damaged)});
  }
  const std::size_t firstFlip = copies.size();
  constexpr int kServerChanges = 4;
  SimSeededSaveChanges(save, bytes, 173, kServerChanges, 2, "changed",
                       [&](std::string name, std::vector<BYTE> file) { copies.push_back({name, std::move(file)}); });
  const std::size_t firstRawFlip = firstFlip + kServerChanges;
  copies.push_back({"whole again", bytes});
  std::vector<std::vector<BYTE>> files;
  for (const SCopy& copy : copies) files.push_back(copy.file);
  const std::vector<std::string> results = FordLoadAll(runs.folder, files, kSpellSave);
  ASSERT_EQ(results.size(), copies.size())
      << "the load of \"" << copies[std::min(results.size(), copies.size() - 1)].name << "\" ended the process";
  for (std::size_t i = 0; i < copies.size(); ++i) {
    std::istringstream line(results[i]);
    std::size_t index = 0;
    int status = -1;
    line >> index >> status;
    std::string report;
    std::getline(line, report);
    ASSERT_EQ(index, i);
    const std::string& name = copies[i].name;
    if (i == 0 || name == "whole again") {
      EXPECT_EQ(status, kSimExitOk) << name << ":" << report;
      continue;
    }
    // A changed byte inside "GameServer.bin" may still read as a game.
    if (status == kSimExitOk && i >= firstFlip && i < firstRawFlip) continue;
    EXPECT_EQ(status, kSimExitFailed) << name << ":" << report;
    EXPECT_NE(report.find(" [0x8004"), std::string::npos) << name << ":" << report;
    if (i >= firstServerCut && i < firstFlip) {
      EXPECT_NE(report.find("[0x80048005]"), std::string::npos) << name << ":" << report;
    }
    if (i >= firstRawFlip) {
      EXPECT_NE(report.find("[0x80048811]"), std::string::npos) << name << ":" << report;
    }
  }
}

// ---- The hostile copy.

// The sample's description with a trigger added before its text data that
// acts at 20 s: a console line with a file command (refused), a text with
// an unclosed quote and a placeholder of a player slot that does not exist,
// and no "TRIGGER_END" (the trigger runs to the end of the text). It
// restarts, so that its console line comes again and again.
std::string FordHostileDescription() {
  std::string text = SimTestReadText(FordDescriptionPath());
  const std::size_t data = text.find("<TEXTDATA>");
  if (data == std::string::npos) return std::string();
  text.insert(data,
              "TRIGGER_START \"Hostile\"\nCONDITION_START AND CONDITION\nAND (GAMETIME) >= 20\n"
              "CONDITION_END AND CONDITION\nACTION_START\nEXECUTECONSOLECOMMAND \"exec ..\\boot.cfg\"\n"
              "WRITESIMPLETEXT \"{Player 99} crossed\nRESTART\nACTION_END\n");
  return text;
}

// The hostile copy loads and plays: every gathering and state line is the
// sample's up to the first gathering after 20 s, where the added trigger
// acts (it changes no state: the copy plays on alike to there and past
// it); its console line is refused and logged once, however often it comes.
TEST(CinderFordHostile, ItLoadsLogsItsRefusalsOnceAndPlaysLikeTheSample) {
  const SFordShared& runs = FordShared();
  ASSERT_EQ(runs.whole.status, kSimExitOk);
  const std::string description = FordHostileDescription();
  ASSERT_FALSE(description.empty());
  constexpr LONG kActs = 630;
  SSimulationOptions options = FordOptions(runs.folder);
  options.strScenario.clear();
  options.strScenarioDescription = description;
  options.iLastFrame = kActs + 60;
  const SFordRun hostile = FordRun(runs.folder, options, "hostile");
  ASSERT_EQ(hostile.status, kSimExitOk) << hostile.errors;
  const std::vector<std::string> sample = FordLines(runs.whole.out, "");
  const std::vector<std::string> copy = FordLines(hostile.out, "");
  ASSERT_EQ(copy.size(), static_cast<std::size_t>((kActs + 60) / 30));
  EXPECT_EQ(copy, std::vector<std::string>(sample.begin(), sample.begin() + static_cast<long>(copy.size())));
  const std::vector<std::string> states = FordLines(runs.whole.out, "state ");
  EXPECT_EQ(FordLines(hostile.out, "state "),
            std::vector<std::string>(states.begin(), states.begin() + static_cast<long>(copy.size())));
  // The refused console line, once.
  // (The trigger text is read upper-cased.)
  const std::string refused = "trigger console line refused: EXEC ..\\BOOT.CFG";
  const std::size_t at = hostile.log.find(refused);
  EXPECT_NE(at, std::string::npos) << hostile.log;
  EXPECT_EQ(hostile.log.find(refused, at + 1), std::string::npos) << hostile.log;
  // The text with the unclosed quote is shown with the placeholder as it
  // stands (no slot 99) from 20 s on.
  bool shown = false;
  for (const std::string& line : FordLines(hostile.out, "notice "))
    shown = shown || line.find("{PLAYER 99} CROSSED") != std::string::npos;
  EXPECT_TRUE(shown) << hostile.out;
}

}  // namespace cinder_ford_test
