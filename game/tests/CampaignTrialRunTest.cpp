// The campaign proving ground (Scenarios\CampaignTrial.scn, 7,200 frames,
// with the computer players' army lines), each run in a child process of
// its own: at 1 s the triggers give player 1, a campaign computer player,
// a Horde campaign general, a maintained base, a patrol and an attack
// army, with gold to pay for them. Its barracks trains swordsmen for the
// armies (a trigger says when the first stands), the patrol walks to its
// post and on to the road (triggers say so), and the attack army launches
// three waves: the first reaches "Ford", the second and the third the
// enemy's base (triggers say so). Two runs print the same output, pinned
// in game/tests/data/CampaignTrial.expected, whose trigger lines carry the
// checksum of the computer players' trigger-given state; runs saved while
// the armies are trained, between the first two waves (the runner's save
// and the game's own) and after the third wave's launch, each continued in
// a fresh process, agree with the uninterrupted run to the end.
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

  SSimulationOptions Options() const {
    SSimulationOptions options = FolderOptions(kCampaignScenario, kCampaignFrames);
    options.bPrintArmies = true;
    return options;
  }
  // The notices' texts, in the order the triggers give them.
  static constexpr const char* kNotices[] = {
      "The first swordsman stands.",          "The patrol stands at its post.",
      "The patrol walked on to the road.",    "The first wave reached the ford.",
      "The second wave reached the enemy's base.", "The third wave reached the enemy's base."};
  static constexpr std::size_t kNoticeCount = sizeof kNotices / sizeof kNotices[0];
  // The frame of the notice of the text; -1.
  static int NoticeFrame(const std::string& out, const char* text) {
    for (const std::string& line : LinesOf(out, "notice "))
      if (line.find(text) != std::string::npos) return FrameOf(line);
    return -1;
  }
  // The patrols of player 1 with members in the army lines of the frame:
  // the trigger-given patrol and every launched wave.
  static int PatrolsAt(const std::string& out, int frame) {
    int patrols = 0;
    for (const std::string& line : LinesOf(out, "army "))
      if (FrameOf(line) == frame && line.find("Campaign PatrolArmy\"") != std::string::npos &&
          line.find(": 1 0 ") == std::string::npos)
        ++patrols;
    return patrols;
  }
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
    std::vector<std::string> armies;
    for (const std::string& line : LinesOf(whole.out, "army "))
      if (FrameOf(line) > saveFrame) armies.push_back(line);
    EXPECT_EQ(LinesOf(loaded.out, "army "), armies);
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
  // Every notice once, in the order of the story: trained, posted,
  // patrolled, then the three waves.
  const std::vector<std::string> notices = LinesOf(first.out, "notice ");
  ASSERT_EQ(notices.size(), kNoticeCount);
  for (std::size_t i = 0; i < kNoticeCount; ++i) {
    EXPECT_NE(notices[i].find(kNotices[i]), std::string::npos) << notices[i];
    if (i > 0) EXPECT_LT(FrameOf(notices[i - 1]), FrameOf(notices[i])) << notices[i];
  }
  // The patrol alone, then one more patrol with each launched wave.
  EXPECT_EQ(PatrolsAt(first.out, 1800), 1);
  EXPECT_EQ(PatrolsAt(first.out, kCampaignFrames), 4);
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
  EXPECT_LT(NoticeFrame(runs.whole.out, kNotices[0]), kSaveFrame);
  EXPECT_GT(NoticeFrame(runs.whole.out, kNotices[3]), kSaveFrame);
  ExpectTheRestAgrees(runs.whole, runs.loaded, kSaveFrame);
}

// Saved between the launches of the first two waves, by the runner and by
// the game itself: each continued run launches the second and the third
// wave when the uninterrupted one does.
class CampaignTrialBetweenWaves : public CampaignTrialRun, public ::testing::WithParamInterface<bool> {};

TEST_P(CampaignTrialBetweenWaves, TheThirdWaveLaunchesAtTheSameFrame) {
  constexpr LONG kSaveFrame = 3600;
  const bool gameFile = GetParam();
  SSimulationOptions saving = Options();
  saving.extraSaves.emplace_back(kSaveFrame, "waves.sav");
  const SRun whole = Run(saving, "whole");
  ASSERT_EQ(whole.status, kSimExitOk) << whole.errors;
  // One wave out before the save, none more until after it.
  EXPECT_EQ(PatrolsAt(whole.out, kSaveFrame - 300), 2);
  EXPECT_EQ(PatrolsAt(whole.out, kSaveFrame), 2);
  EXPECT_GT(NoticeFrame(whole.out, kNotices[4]), kSaveFrame);
  SSimulationOptions continued = Options();
  continued.strScenario.clear();
  continued.strLoadPath =
      (gameFile ? m_Folder / SimGameSaveName("waves.sav") : SimTestContinuedSave(m_Folder / "waves.sav")).string();
  const SRun loaded = Run(continued, "loaded");
  ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
  ExpectTheRestAgrees(whole, loaded, kSaveFrame);
  // The waves' gatherings: the first with the second wave out and the
  // first with the third, at the same frames.
  auto firstWith = [](const std::string& out, int patrols) {
    for (int frame = 300; frame <= kCampaignFrames; frame += 300)
      if (PatrolsAt(out, frame) >= patrols) return frame;
    return -1;
  };
  EXPECT_GT(firstWith(whole.out, 4), 0);
  EXPECT_EQ(firstWith(loaded.out, 3), firstWith(whole.out, 3));
  EXPECT_EQ(firstWith(loaded.out, 4), firstWith(whole.out, 4));
  EXPECT_EQ(NoticeFrame(loaded.out, kNotices[5]), NoticeFrame(whole.out, kNotices[5]));
}

INSTANTIATE_TEST_SUITE_P(CampaignTrialSaves, CampaignTrialBetweenWaves, ::testing::Bool());

TEST_F(CampaignTrialRun, SavedAfterTheThirdLaunchItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 6300;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "wave.sav");
  ASSERT_FALSE(HasFailure());
  EXPECT_LT(NoticeFrame(runs.whole.out, kNotices[3]), kSaveFrame);
  EXPECT_EQ(PatrolsAt(runs.whole.out, kSaveFrame), 4);
  // The barracks goes on training after the load as it does without one.
  ExpectTheRestAgrees(runs.whole, runs.loaded, kSaveFrame);
}

}  // namespace campaign_trial_test
