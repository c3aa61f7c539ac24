// The campaign proving ground (Scenarios\CampaignTrial.scn, 7,200 frames),
// each run in a child process of its own: at 1 s the triggers give player
// 1, a campaign computer player, a Horde campaign general, a maintained
// base, a patrol and an attack army, with gold to pay for them. Its
// barracks trains swordsmen for the armies (a trigger says when the first
// stands) and the attack army's first wave reaches "Ford" (a trigger says
// so). Two runs print the same output, pinned in game/tests/data/
// CampaignTrial.expected, whose trigger lines carry the checksum of the
// computer players' trigger-given state; a run saved while the armies are
// trained and one saved after the first wave arrived, each continued in a
// fresh process, agree with the uninterrupted run to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_CAMPAIGNTRIAL=1 build/test/game_tests --gtest_filter='CampaignTrialRun.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace campaign_trial_test {

constexpr const char* kCampaignScenario = "CampaignTrial.scn";
std::string CampaignPinnedPath() { return VornaSourcePath("/game/tests/data/CampaignTrial.expected"); }
constexpr LONG kCampaignFrames = 7200;
constexpr const char* kCampaignRepin = "VORNA_REPIN_CAMPAIGNTRIAL";

class CampaignTrialRun : public SimTestRunFixture {
 protected:
  CampaignTrialRun() : SimTestRunFixture("vorna-campaigntrial-") {}

  SSimulationOptions Options() const { return FolderOptions(kCampaignScenario, kCampaignFrames); }
  // The lines of an output that start with the prefix.
  static std::vector<std::string> LinesOf(const std::string& out, const char* prefix) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    const std::string start = prefix;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  }
  // Player 1's unit count of a state line.
  static int UnitsOfPlayer1(const std::string& state) {
    const std::size_t at = state.find("player 1 units ");
    return at == std::string::npos ? -1 : std::atoi(state.c_str() + at + 15);
  }
  // The frame a line names after its first word.
  static int FrameOf(const std::string& line) { return std::atoi(line.c_str() + line.find(' ') + 1); }
  // A run continued from the save at the frame agrees with the
  // uninterrupted one from there on: its state and trigger lines (the
  // computer players' checksum with them) and its notices.
  static void ExpectTheRestAgrees(const SRun& whole, const SRun& loaded, LONG saveFrame) {
    const std::size_t skip = static_cast<std::size_t>(saveFrame / 30);
    ASSERT_EQ(whole.states.size(), static_cast<std::size_t>(kCampaignFrames / 30));
    EXPECT_EQ(loaded.states, std::vector<std::string>(whole.states.begin() + static_cast<long>(skip), whole.states.end()));
    const std::vector<std::string> triggers = LinesOf(whole.out, "triggers ");
    ASSERT_EQ(triggers.size(), static_cast<std::size_t>(kCampaignFrames / 30));
    EXPECT_EQ(LinesOf(loaded.out, "triggers "),
              std::vector<std::string>(triggers.begin() + static_cast<long>(skip), triggers.end()));
    std::vector<std::string> later;
    for (const std::string& line : LinesOf(whole.out, "notice "))
      if (FrameOf(line) > saveFrame) later.push_back(line);
    EXPECT_EQ(LinesOf(loaded.out, "notice "), later);
  }
};

TEST_F(CampaignTrialRun, TwoProcessesTrainAttackAndPrintThePinnedOutput) {
  const SRun first = Run(Options(), "first");
  const SRun second = Run(Options(), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  ASSERT_EQ(first.states.size(), static_cast<std::size_t>(kCampaignFrames / 30));
  // The hall, the barracks and two peasants; the barracks trains from the
  // gold the triggers gave.
  EXPECT_EQ(UnitsOfPlayer1(first.states[0]), 2) << first.states[0];
  EXPECT_GT(UnitsOfPlayer1(first.states.back()), 8) << first.states.back();
  const std::vector<std::string> notices = LinesOf(first.out, "notice ");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("The first swordsman stands."), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find("The first wave reached the ford."), std::string::npos) << notices[1];
  EXPECT_LT(FrameOf(notices[0]), FrameOf(notices[1]));
  // The computer players' checksum follows the trigger commands: it
  // changes once, when "Command" hands them on.
  const std::vector<std::string> triggers = LinesOf(first.out, "triggers ");
  ASSERT_EQ(triggers.size(), static_cast<std::size_t>(kCampaignFrames / 30));
  const auto word = [](const std::string& line) { return line.substr(line.find(" ai ") + 4); };
  EXPECT_NE(word(triggers[0]), word(triggers[1]));
  EXPECT_EQ(word(triggers[1]), word(triggers.back()));
  SimTestCheckPinned(first.out, CampaignPinnedPath(), kCampaignRepin, "campaign trial");
}

TEST_F(CampaignTrialRun, SavedWhileTheArmiesAreTrainedItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 3000;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "training.sav");
  ASSERT_FALSE(HasFailure());
  // Saved after the first swordsman stood and before the wave arrived.
  const std::vector<std::string> notices = LinesOf(runs.whole.out, "notice ");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_LT(FrameOf(notices[0]), kSaveFrame);
  EXPECT_GT(FrameOf(notices[1]), kSaveFrame);
  ExpectTheRestAgrees(runs.whole, runs.loaded, kSaveFrame);
}

TEST_F(CampaignTrialRun, SavedAfterTheFirstWaveItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 6300;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "wave.sav");
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> notices = LinesOf(runs.whole.out, "notice ");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_LT(FrameOf(notices[1]), kSaveFrame);
  // The barracks goes on training after the load as it does without one.
  ExpectTheRestAgrees(runs.whole, runs.loaded, kSaveFrame);
}

}  // namespace campaign_trial_test
