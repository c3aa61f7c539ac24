// The rules proving ground (Scenarios\RuleTrial.scn with data/scenarios/
// RuleTrial.script, 900 frames), each run in a child process of its own:
// the scenario's triggers activate a placed unit, clear its activation and
// activate it again, and lay a boulder trap and a poison trap from the trap
// list; the traps spring at their holders' first attacks. Its catalogue
// then runs every trigger element that no other sample scenario uses. The
// script's report lines print the units' state ("unit" lines). Two runs
// print the same output, pinned in game/tests/data/RuleTrial.expected;
// runs saved while both traps are held, while only the warden's is and
// while the ledger waits, continued in a fresh process, agree with the
// uninterrupted one to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_RULETRIAL=1 build/test/game_tests --gtest_filter='RuleTrialRun.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace rule_trial_test {

constexpr const char* kRuleScenario = "RuleTrial.scn";
std::string RuleScript() { return VornaSourcePath("/data/scenarios/RuleTrial.script"); }
std::string RulePinned() { return VornaSourcePath("/game/tests/data/RuleTrial.expected"); }
constexpr LONG kRuleFrames = 900;
constexpr const char* kRuleRepin = "VORNA_REPIN_RULETRIAL";

class RuleTrialRun : public SimTestRunFixture {
 protected:
  RuleTrialRun() : SimTestRunFixture("vorna-ruletrial-") {}

  SSimulationOptions Options(const std::string& entities) const {
    SSimulationOptions options = FolderOptions(kRuleScenario, kRuleFrames);
    options.strScriptPath = RuleScript();
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }

  // The lines of an output that begin with the word, and those of them
  // whose frame (the next word) is after the frame given.
  static std::vector<std::string> LinesOf(const std::string& out, const std::string& word, LONG after = -1) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(word + " ", 0) == 0 && std::atol(line.c_str() + word.size() + 1) > after) found.push_back(line);
    return found;
  }
  static std::vector<std::string> UnitLines(const std::string& out, LONG after = 0) {
    return LinesOf(out, "unit", after);
  }
  // The report line of the slot at the frame ("" for none).
  static std::string UnitLine(const std::string& out, LONG frame, int slot) {
    const std::string head = "unit " + std::to_string(frame) + " " + std::to_string(slot) + ":";
    for (const std::string& line : UnitLines(out))
      if (line.rfind(head, 0) == 0) return line;
    return std::string();
  }
  static bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

  // Saved at the frame and continued in a fresh process: every state,
  // trigger and report line after the save agrees with the uninterrupted
  // run, and so does every entity at the end.
  void ExpectContinuedAgrees(LONG frame) {
    const SSavedRuns runs = RunSavedAndContinued(Options("end.entities"), frame, "between.sav");
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string>& states = runs.whole.states;
    ASSERT_EQ(states.size(), static_cast<std::size_t>(kRuleFrames / 30));
    EXPECT_EQ(runs.loaded.states, std::vector<std::string>(states.begin() + frame / 30, states.end()));
    EXPECT_EQ(UnitLines(runs.loaded.out), UnitLines(runs.whole.out, frame));
    for (const char* word : {"notice", "quest", "result", "view"})
      EXPECT_EQ(LinesOf(runs.loaded.out, word), LinesOf(runs.whole.out, word, frame)) << word;
    const std::vector<std::string> triggers = LinesOf(runs.whole.out, "triggers");
    ASSERT_GE(triggers.size(), static_cast<std::size_t>(frame / 30));
    EXPECT_EQ(LinesOf(runs.loaded.out, "triggers"),
              std::vector<std::string>(triggers.begin() + frame / 30, triggers.end()));
    const std::string whole = SimTestReadText(m_Folder / "end.entities");
    SSimulationOptions uninterrupted = Options("whole.entities");
    ASSERT_EQ(Run(uninterrupted, "again").status, kSimExitOk);
    EXPECT_EQ(SimEntityStates(whole), SimEntityStates(SimTestReadText(m_Folder / "whole.entities")));
  }
};

// Slots: 5 the sentry, 6 the warden, 7 and 8 the vents, 9 the lookout, 10
// the intruder, 11 the bolt.
TEST_F(RuleTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options("first.entities"), "first");
  const SRun second = Run(Options("second.entities"), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.errors.find("script line"), std::string::npos) << first.errors;
  const std::string& out = first.out;
  // Before "Arm": no trap, no activation, no item.
  for (int slot : {5, 6, 9, 11}) EXPECT_TRUE(Has(UnitLine(out, 3, slot), "activation 0 trap 0 items 0")) << slot;
  // "Arm" at the think of frame 30 (game time 1,023 ms): the two holders
  // hold their traps, the bolt its potion, the lookout is activated.
  EXPECT_TRUE(Has(UnitLine(out, 45, 5), "trap 1"));
  EXPECT_TRUE(Has(UnitLine(out, 45, 6), "trap 1"));
  EXPECT_TRUE(Has(UnitLine(out, 45, 11), "at 80.0 80.0 activation 0 trap 0 items 1"));
  EXPECT_TRUE(Has(UnitLine(out, 45, 9), "activation 1023"));
  // "Rest" clears the activation, "Wake" sets it again at its own time.
  EXPECT_TRUE(Has(UnitLine(out, 165, 9), "activation 0"));
  EXPECT_TRUE(Has(UnitLine(out, 225, 9), "activation 6963"));
  // The sentry's attack sprang its trap: the bolt flew to the sentry; the
  // lookout stayed where it stands.
  EXPECT_TRUE(Has(UnitLine(out, 240, 5), "trap 0"));
  EXPECT_TRUE(Has(UnitLine(out, 240, 11), "at 61.0 61.0"));
  EXPECT_TRUE(Has(UnitLine(out, 300, 9), "at 24.5 40.5 activation 6963"));
  // The warden's trap springs at its first attack; both are spent.
  EXPECT_TRUE(Has(UnitLine(out, 240, 6), "trap 1"));
  EXPECT_TRUE(Has(UnitLine(out, 300, 6), "trap 0 items 0 fight 1"));
  EXPECT_TRUE(Has(UnitLine(out, 450, 5), "trap 0"));
  EXPECT_TRUE(Has(UnitLine(out, 450, 6), "trap 0"));
  // The catalogue (12 s): "Echo" at 11 s and its copy that the group start
  // makes; the two keeps share a life link (each holds its item and half
  // the pair's hit points); the page became a swordsman and walked to
  // "Yard"; the ledger shows the values it read; the scenario ends for
  // player 1 at 28 s.
  const std::vector<std::string> notices = LinesOf(out, "notice");
  EXPECT_EQ(std::count(notices.begin(), notices.end(), "notice 390 5: ECHO"), 1);
  EXPECT_EQ(std::count(notices.begin(), notices.end(), "notice 420 5: ECHO"), 1);
  for (int slot : {12, 13}) EXPECT_TRUE(Has(UnitLine(out, 480, slot), "type 145550143 owner 0 hp 300.0")) << slot;
  EXPECT_TRUE(Has(UnitLine(out, 480, 14), "type 12 owner 0"));
  EXPECT_NE(std::find(notices.begin(), notices.end(),
                      "notice 480 5: lost kind 0 living 4 foes 1 experience 0 slot use 0 slot status 1 relation 1 "
                      "nation 0 supply 0 in area 4 made kind 4 made 1 queued 0 group 0"),
            notices.end());
  EXPECT_EQ(LinesOf(out, "result"), std::vector<std::string>{"result 872: player 1 sees the end"});
  SimTestCheckPinned(out, RulePinned(), kRuleRepin, "rule trial");
}

// Saved while both traps are held and the lookout is activated: the loaded
// game clears and sets the activation at the same game times and springs
// both traps in the frames of the uninterrupted run.
TEST_F(RuleTrialRun, SavedWhileTheTrapsAreHeldItAgreesToTheEnd) { ExpectContinuedAgrees(150); }

// Saved after the sentry's trap sprang, while the warden's is held.
TEST_F(RuleTrialRun, SavedBetweenTheTwoSpringsItAgreesToTheEnd) { ExpectContinuedAgrees(255); }

// Saved while the ledger's actions wait behind its delay value and its
// delayed text, after the catalogue's orders, links and groups: the rest
// of the ledger shows in the frames of the uninterrupted run.
TEST_F(RuleTrialRun, SavedWhileTheLedgerWaitsItAgreesToTheEnd) { ExpectContinuedAgrees(510); }

}  // namespace rule_trial_test
