// The skirmish rules (Scenarios\MeleeTrial.scn with data/scenarios/
// MeleeTrial.script, 3,900 frames), each run in a child process of its own:
// the scenario's trigger installs the starting resources, the end-game
// watch and the anti-hide watch. Player 1 loses its town hall at frame 90
// and keeps a watch tower: the tower keeps it in the game, and its side's
// anti-hide countdown runs out after 120 seconds, which reveals it; when
// the tower falls too, player 1 is out and player 0 wins. Two runs print the
// same output, pinned in game/tests/data/MeleeTrial.expected; a run saved
// while the countdown runs and continued in a fresh process reveals, takes
// out and declares the winner at the same frames.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_MELEETRIAL=1 build/test/game_tests --gtest_filter='MeleeTrialRun.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace melee_trial_test {

constexpr const char* kMeleeScenario = "MeleeTrial.scn";
std::string MeleeScriptPath() { return VornaSourcePath("/data/scenarios/MeleeTrial.script"); }
std::string MeleePinnedPath() { return VornaSourcePath("/game/tests/data/MeleeTrial.expected"); }
constexpr LONG kMeleeFrames = 3900;
constexpr const char* kMeleeRepin = "VORNA_REPIN_MELEETRIAL";
// The reveal names the computer player as the game's player list names it:
// the scenario's name, then its difficulty.
constexpr const char* kMeleeRevealNotice = "notice 3750 5: Revealing Melee Keeper [Hard Computer]...";

class MeleeTrialRun : public SimTestRunFixture {
 protected:
  MeleeTrialRun() : SimTestRunFixture("vorna-meleetrial-") {}

  SSimulationOptions Options() const {
    SSimulationOptions options = FolderOptions(kMeleeScenario, kMeleeFrames);
    options.strScriptPath = MeleeScriptPath();
    return options;
  }
  // The lines of an output that are not gathering lines (the state,
  // trigger, notice and result lines), from the first one after `frame`.
  static std::vector<std::string> RuleLinesAfter(const std::string& out, LONG frame) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || (line[0] >= '0' && line[0] <= '9')) continue;
      const std::size_t space = line.find(' ');
      if (space == std::string::npos || std::atol(line.c_str() + space + 1) <= frame) continue;
      found.push_back(line);
    }
    return found;
  }
  static std::vector<std::string> LinesStarting(const std::string& out, const char* prefix) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
};

TEST_F(MeleeTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options(), "first");
  const SRun second = Run(Options(), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  // The countdown ran out at about 124 s: the side is revealed once, with
  // the force's name; the tower's fall at 3,810 takes player 1 out in the
  // next step of the watch and the step after declares player 0 the winner
  // (and shows the end to the game's observer record, 14).
  EXPECT_EQ(LinesStarting(first.out, "notice "), (std::vector<std::string>{kMeleeRevealNotice}));
  EXPECT_EQ(LinesStarting(first.out, "result "),
            (std::vector<std::string>{"result 3812: player 1 loses", "result 3842: player 0 wins",
                                      "result 3842: player 14 sees the end"}));
  ASSERT_EQ(first.states.size(), static_cast<std::size_t>(kMeleeFrames / 30));
  for (const std::string& line : first.states) {
    const LONG frame = std::atol(line.c_str() + 6);
    // The start resources from 1 s on; the hall gone from 90, the tower
    // from 3,810 (after those gatherings); the flags once the watch set them, and never before.
    if (frame >= 60) EXPECT_NE(line.find("player 0 units 0 buildings 1 gold 250.0 wood 250.0 "), std::string::npos) << line;
    const char* buildings = frame <= 90 ? "buildings 2 " : frame <= 3810 ? "buildings 1 " : "buildings 0 ";
    EXPECT_NE(line.find(std::string("player 1 units 0 ") + buildings), std::string::npos) << line;
    EXPECT_EQ(line.find(" won;") != std::string::npos, frame >= 3870) << line;
    EXPECT_EQ(line.size() > 4 && line.compare(line.size() - 4, 4, " out") == 0, frame >= 3840) << line;
  }
  // The melee trigger leaves its two watches; the end-game watch retires
  // once it has ended the game, the anti-hide watch runs for ever.
  const std::vector<std::string> triggers = LinesStarting(first.out, "triggers ");
  ASSERT_EQ(triggers.size(), static_cast<std::size_t>(kMeleeFrames / 30));
  EXPECT_NE(triggers[2].find(": running 2 "), std::string::npos) << triggers[2];
  EXPECT_NE(triggers[127].find(": running 2 "), std::string::npos) << triggers[127];
  EXPECT_NE(triggers.back().find(": running 1 "), std::string::npos) << triggers.back();
  SimTestCheckPinned(first.out, MeleePinnedPath(), kMeleeRepin, "melee trial");
}

// Saved at frame 1,800, about a minute into player 1's countdown, and
// continued in a fresh process: the team states and the deadlines travel in
// the trigger component's section, so the side is revealed, taken out and
// beaten at the frames of the uninterrupted run, and every state, trigger,
// notice and result line after the save agrees.
TEST_F(MeleeTrialRun, SavedWhileTheCountdownRunsItEndsTheSameGameAtTheSameFrame) {
  constexpr LONG kSaveFrame = 1800;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "countdown.sav");
  ASSERT_FALSE(HasFailure());
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::vector<std::string> whole = RuleLinesAfter(uninterrupted.out, kSaveFrame);
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(RuleLinesAfter(run.out, kSaveFrame), whole);
  EXPECT_EQ(LinesStarting(run.out, "notice "), (std::vector<std::string>{kMeleeRevealNotice}));
  EXPECT_EQ(LinesStarting(run.out, "result "),
            (std::vector<std::string>{"result 3812: player 1 loses", "result 3842: player 0 wins",
                                      "result 3842: player 14 sees the end"}));
}

}  // namespace melee_trial_test
