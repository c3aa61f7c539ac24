// The sorcery proving ground (Scenarios\SorceryTrial.scn with data/
// scenarios/SorceryTrial.script, 900 frames), each run in a child process
// of its own: a Trial Enchanter strikes an enemy swordsman and gives it an
// enchantment that holds only while the enchanter keeps at it; a research
// granted by the scenario's trigger makes player 0's watch tower a blade
// store that charges to its limit of three, and a Trial Bladesman takes the
// blades until the store is empty (each blade gives player 0 10 gold); two
// Trial Gatekeepers open a pair of cooperative gates, which go 6 s after
// the group's mana runs dry. Two runs print the same output, pinned with
// the entities file in game/tests/data/SorceryTrial.expected; runs saved
// while the second enchantment holds and the blades are taken, and while
// the gates stand, continued in a fresh process, agree with the
// uninterrupted one to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_SORCERYTRIAL=1 build/test/game_tests --gtest_filter='SorceryTrialRun.*'
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace sorcery_trial_test {

constexpr const char* kSorceryScenario = "SorceryTrial.scn";
std::string SorceryScriptPath() { return VornaSourcePath("/data/scenarios/SorceryTrial.script"); }
std::string SorceryPinnedPath() { return VornaSourcePath("/game/tests/data/SorceryTrial.expected"); }
constexpr LONG kSorceryFrames = 900;
constexpr const char* kSorceryRepin = "VORNA_REPIN_SORCERYTRIAL";
// The enchanter, the swordsman it leaves, the one whose enchantment runs
// out and the one apart; the tower, the bladesman and the gatekeepers.
constexpr unsigned long kEnchanterSlot = 5;
constexpr unsigned long kLeftSlot = 6;
constexpr unsigned long kHeldSlot = 7;
constexpr unsigned long kApartSlot = 8;
constexpr unsigned long kTowerSlot = 9;
constexpr unsigned long kBladesmanSlot = 10;
constexpr unsigned long kFirstGatekeeperSlot = 11;
constexpr unsigned long kLastGatekeeperSlot = 12;

class SorceryTrialRun : public SimTestRunFixture {
 protected:
  SorceryTrialRun() : SimTestRunFixture("vorna-sorcerytrial-") {}

  SSimulationOptions Options(const std::string& entities) const {
    SSimulationOptions options = FolderOptions(kSorceryScenario, kSorceryFrames);
    options.strScriptPath = SorceryScriptPath();
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }
  std::string Entities(const std::string& name) const { return SimTestReadText(m_Folder / name); }

  static float Hp(const std::string& entities, unsigned long slot) {
    return SimTestEntityFloat(SimTestEntityRow(entities, slot), kSimTestHpWord);
  }

  // The end both runs must reach. The enchanter struck the swordsman @6
  // three times (5 hit points each) before it was ordered at @7; @7's
  // enchantment ran out after five strikes, and its end stopped the
  // enchanter's attack (a carrier the enchantment did not know would have
  // struck on to the end of the run). Player 0's gold: nothing before the
  // bladesman's order at 240, then 10 a blade until the store's three are
  // taken, and no more (the tower's weapon is full and charges no more).
  // The gatekeepers' four gates stand from the cast at 300; the pair of the
  // group's gates goes 6 s after the group ends.
  static void ExpectTheEnd(const std::vector<std::string>& states, const std::string& entities, LONG from) {
    EXPECT_EQ(Hp(entities, kLeftSlot), 105.0f) << entities;
    EXPECT_EQ(Hp(entities, kHeldSlot), 95.0f) << entities;
    EXPECT_EQ(Hp(entities, kApartSlot), 120.0f) << entities;
    EXPECT_EQ(Hp(entities, kEnchanterSlot), 80.0f) << entities;
    EXPECT_EQ(Hp(entities, kTowerSlot), 600.0f) << entities;
    EXPECT_EQ(Hp(entities, kBladesmanSlot), 80.0f) << entities;
    for (LONG frame = from; frame <= kSorceryFrames; frame += 30) {
      SCOPED_TRACE(frame);
      const float gold = frame <= 240 ? 0.0f : frame == 270 ? 10.0f : frame == 300 ? 20.0f : 30.0f;
      EXPECT_EQ(SimTestStateValue(states, frame, 0, "gold"), gold);
      const float buildings = frame <= 300 ? 2.0f : frame <= 720 ? 6.0f : 4.0f;
      EXPECT_EQ(SimTestStateValue(states, frame, 0, "buildings"), buildings);
      EXPECT_EQ(SimTestStateValue(states, frame, 1, "units"), 3.0f);
    }
    for (unsigned long slot = kFirstGatekeeperSlot; slot <= kLastGatekeeperSlot; ++slot)
      EXPECT_LT(SimTestEntityFloat(SimTestEntityRow(entities, slot), kSimTestManaWord), 30.0f) << slot;
  }

  // Saved at the frame and continued in a fresh process: every state line
  // after the save agrees with the uninterrupted run, and both reach the
  // trial's end (the continued run's entities file is the one the options
  // name: it writes it after the uninterrupted run).
  void ExpectContinuedAgrees(LONG frame) {
    const SSavedRuns runs = RunSavedAndContinued(Options("end.entities"), frame, "between.sav");
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string>& states = runs.whole.states;
    ASSERT_EQ(states.size(), static_cast<std::size_t>(kSorceryFrames / 30));
    const std::vector<std::string> tail(states.begin() + frame / 30, states.end());
    EXPECT_EQ(runs.loaded.states, tail);
    ExpectTheEnd(states, Entities("end.entities"), 30);
  }
};

TEST_F(SorceryTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options("first.entities"), "first");
  const SRun second = Run(Options("second.entities"), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  const std::string entities = Entities("first.entities");
  EXPECT_EQ(entities, Entities("second.entities"));
  EXPECT_EQ(first.errors.find("script line"), std::string::npos) << first.errors;
  ASSERT_EQ(first.states.size(), static_cast<std::size_t>(kSorceryFrames / 30));
  ExpectTheEnd(first.states, entities, 30);
  SimTestCheckPinned(first.out + "entities\n" + entities, SorceryPinnedPath(), kSorceryRepin, "sorcery trial");
}

// Saved while the enchantment of @7 holds (its enchanter strikes it) and
// after the first blade was taken: the loaded enchantment knows its
// carrier and the target it keeps at, so it runs out and stops the attack
// in the frame of the uninterrupted run, and the store gives its two other
// blades.
TEST_F(SorceryTrialRun, SavedWhileTheEnchantmentHoldsAndTheBladesAreTakenItAgreesToTheEnd) {
  ExpectContinuedAgrees(260);
}

// Saved while the gatekeepers' gates stand and the group pays for them: the
// loaded group ends, and its gates go, in the frames of the uninterrupted
// run.
TEST_F(SorceryTrialRun, SavedWhileTheGatesStandItAgreesToTheEnd) { ExpectContinuedAgrees(450); }

}  // namespace sorcery_trial_test
