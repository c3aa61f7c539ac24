// The research proving ground (Scenarios\ResearchTrial.scn with data/
// scenarios/ResearchTrial.script, 900 frames), each run in a child process
// of its own: player 0's Study Hall researches Masonry, Arcana, Weaponry and
// Lore of Forms, which change the player's entities and its own copies of
// their types; what the hall and a mason make afterwards starts with the
// changes; a Recruit made after the studies takes up arms at a Cottage
// twice: it lays them down and becomes a Mason, then, Weaponry researched,
// takes them up again as a Bowman. Two runs print the same output, pinned
// with the entities file in game/tests/data/ResearchTrial.expected; runs
// saved after the studies and between the two conversions, continued in a
// fresh process, agree with the uninterrupted one to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_RESEARCHTRIAL=1 build/test/game_tests --gtest_filter='ResearchTrialRun.*'
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace research_trial_test {

constexpr const char* kResearchScenario = "ResearchTrial.scn";
std::string ResearchScriptPath() { return VornaSourcePath("/data/scenarios/ResearchTrial.script"); }
std::string ResearchPinnedPath() { return VornaSourcePath("/game/tests/data/ResearchTrial.expected"); }
constexpr LONG kResearchFrames = 900;
constexpr const char* kResearchRepin = "VORNA_REPIN_RESEARCHTRIAL";
// The Cottage the Mason built and the Recruit the hall made after the
// studies, which takes up arms at it.
constexpr unsigned long kCottageSlot = 24;
constexpr unsigned long kConvertedSlot = 27;
// Between the two conversions (at 720 and 800) the Recruit is a Mason.
constexpr LONG kBetweenFrame = 780;
// Type indices of the sample table: the Cottage, the Recruit, the Bowman
// and the Mason.
constexpr const char* kCottageType = "66";
constexpr const char* kRecruitType = "68";
constexpr const char* kBowmanType = "69";
constexpr const char* kMasonType = "71";
constexpr std::size_t kTypeWord = 2;

class ResearchTrialRun : public SimTestRunFixture {
 protected:
  ResearchTrialRun() : SimTestRunFixture("vorna-researchtrial-") {}

  SSimulationOptions Options(const std::string& entities, LONG frames = kResearchFrames) const {
    SSimulationOptions options = FolderOptions(kResearchScenario, frames);
    options.strScriptPath = ResearchScriptPath();
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }
  std::string Entities(const std::string& name) const { return SimTestReadText(m_Folder / name); }

  static std::string TypeOf(const std::string& entities, unsigned long slot) {
    const std::vector<std::string> row = SimTestEntityRow(entities, slot);
    return row.size() > kTypeWord ? row[kTypeWord] : std::string();
  }

  // The end both runs must reach: the Recruit made after the studies is a
  // Bowman beside the Cottage with 90 hit points (100 as a Recruit, 60 as
  // a Mason), and the Cottage stands.
  static void ExpectTheEnd(const std::string& entities) {
    EXPECT_EQ(TypeOf(entities, kConvertedSlot), kBowmanType) << entities;
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kConvertedSlot), kSimTestHpWord), 90.0f) << entities;
    EXPECT_EQ(TypeOf(entities, kCottageSlot), kCottageType) << entities;
  }

  void ExpectContinuedAgrees(LONG frame) {
    RunTrialContinued(Options("end.entities"), frame, kResearchFrames);
    ASSERT_FALSE(HasFailure());
    ExpectTheEnd(Entities("end.entities"));
  }
};

TEST_F(ResearchTrialRun, TwoProcessesPrintThePinnedOutput) {
  std::string entities;
  const SRun first = RunTrialTwice([&](const std::string& name) { return Options(name); }, entities);
  ASSERT_FALSE(HasFailure());
  ExpectTheEnd(entities);
  SimTestCheckPinned(first.out + "entities\n" + entities, ResearchPinnedPath(), kResearchRepin, "research trial");
}

// Between its two casts of Take Arms the Recruit is a Mason: it laid its
// arms down at the Cottage, which holds the conversion it gave back.
TEST_F(ResearchTrialRun, BetweenTheTwoConversionsTheRecruitIsAMason) {
  const SRun run = Run(Options("between.entities", kBetweenFrame), "between");
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  const std::string entities = Entities("between.entities");
  EXPECT_EQ(TypeOf(entities, kConvertedSlot), kMasonType) << entities;
  EXPECT_NE(TypeOf(entities, kConvertedSlot), kRecruitType);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kConvertedSlot), kSimTestHpWord), 60.0f) << entities;
}

// Saved after the studies, before the hall makes anything with them: the
// player's type copies travel in the saved game, so what the loaded game
// makes starts with the changes.
TEST_F(ResearchTrialRun, SavedAfterTheStudiesItAgreesToTheEnd) { ExpectContinuedAgrees(270); }

// Saved while the Recruit is a Mason: the loaded Cottage keeps its
// conversion count and the Mason's type its partners, so the second cast
// makes it a Bowman as in the uninterrupted run.
TEST_F(ResearchTrialRun, SavedBetweenTheTwoConversionsItAgreesToTheEnd) { ExpectContinuedAgrees(kBetweenFrame); }

}  // namespace research_trial_test
