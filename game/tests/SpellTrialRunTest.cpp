// The spell proving ground (Scenarios\SpellTrial.scn with data/scenarios/
// SpellTrial.script, 1,200 frames), each run in a child process of its own:
// a Battle Mage (100 mana) casts its Fire Bolt (30 mana, 12 hit points) at
// the enemy's town hall until its mana is spent. Two runs print the same
// output, which is pinned with the entities file (the mana and hit-point
// bit patterns) in game/tests/data/SpellTrial.expected; a run saved between
// two casts and continued in a fresh process agrees with the uninterrupted
// one to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_SPELLTRIAL=1 build/test/game_tests --gtest_filter='SpellTrialRun.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace spell_trial_test {

namespace fs = std::filesystem;

constexpr const char* kTrialScenario = "SpellTrial.scn";
constexpr const char* kTrialScript = VORNA_SOURCE_DIR "/data/scenarios/SpellTrial.script";
constexpr const char* kTrialPinned = VORNA_SOURCE_DIR "/game/tests/data/SpellTrial.expected";
constexpr LONG kTrialFrames = 1200;
constexpr const char* kTrialRepin = "VORNA_REPIN_SPELLTRIAL";
// The slots of the mage and of the enemy's hall.
constexpr unsigned long kMageSlot = 4;
constexpr unsigned long kHallSlot = 5;

// The words of the entities file's line of a slot (empty when absent):
// slot, unique number, type, owner, then x, y, z, hit points, mana and
// direction as bit patterns.
std::vector<std::string> TrialEntity(const std::string& entities, unsigned long slot) {
  std::istringstream lines(entities);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty() && std::stoul(row[0]) == slot) return row;
  }
  return {};
}

float TrialFloat(const std::vector<std::string>& row, std::size_t index) {
  if (row.size() <= index) return -1.0f;
  const unsigned long bits = std::stoul(row[index], nullptr, 16);
  const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
  float value = 0.0f;
  std::memcpy(&value, &narrow, sizeof value);
  return value;
}
constexpr std::size_t kHpWord = 7;
constexpr std::size_t kManaWord = 8;

class SpellTrialTest : public SimTestRunFixture {
 protected:
  SpellTrialTest() : SimTestRunFixture("vorna-spelltrial-") {}

  SSimulationOptions Options(const std::string& entities, LONG frames = kTrialFrames) const {
    SSimulationOptions options = FolderOptions(kTrialScenario, frames);
    options.strScriptPath = kTrialScript;
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }
  std::string Entities(const std::string& name) const { return SimTestReadText(m_Folder / name); }
};

using SpellTrialRun = SpellTrialTest;

TEST_F(SpellTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options("first.entities"), "first");
  const SRun second = Run(Options("second.entities"), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  const std::string entities = Entities("first.entities");
  EXPECT_EQ(entities, Entities("second.entities"));
  EXPECT_EQ(first.lines.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(first.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(first.errors.find("script line"), std::string::npos) << first.errors;
  EXPECT_EQ(first.errors.find("has no type"), std::string::npos) << first.errors;
  // Three casts were paid (100, 70, 40 mana); the fourth, at 10 mana, was
  // refused by the mana check. The hall lost 12 hit points to each cast and
  // to two evaluating runs of the mage's target scan.
  const std::vector<std::string> mage = TrialEntity(entities, kMageSlot);
  const std::vector<std::string> hall = TrialEntity(entities, kHallSlot);
  ASSERT_FALSE(mage.empty()) << entities;
  ASSERT_FALSE(hall.empty()) << entities;
  EXPECT_EQ(TrialFloat(mage, kManaWord), 10.0f) << entities;
  EXPECT_EQ(TrialFloat(hall, kHpWord), 1440.0f) << entities;
  const std::string pinnedText = first.out + "entities\n" + entities;
  const char* repin = std::getenv(kTrialRepin);
  if (repin != nullptr && *repin != '\0') {
    std::ofstream file(kTrialPinned, std::ios::binary | std::ios::trunc);
    file << pinnedText;
    ASSERT_TRUE(file.good()) << kTrialPinned;
    std::printf("The spell trial's pinned output was rewritten: %s\n", kTrialPinned);
    return;
  }
  const std::string pinned = SimTestReadText(kTrialPinned);
  ASSERT_FALSE(pinned.empty()) << kTrialPinned;
  EXPECT_EQ(pinnedText, pinned) << "the output differs from the pinned one; when the change is meant, " << kTrialRepin
                                << "=1 rewrites it";
}

// The mana after each cast, from runs that end every 30 frames up to frame
// 240: the casts end by frame 150. The mage's target scan runs the effect
// tree in evaluating runs, where CSpellAction_HpChange acts too (it does not
// look at the mode): the hall loses 12 hit points at the scan before the
// first cast and at one more scan besides the three paid casts.
TEST_F(SpellTrialRun, EachCastPaysThirtyManaUntilTheCheckRefuses) {
  std::vector<float> manas;
  std::vector<float> hps;
  for (LONG frames = 30; frames <= 240; frames += 30) {
    const std::string name = "at" + std::to_string(frames) + ".entities";
    const SRun run = Run(Options(name, frames), "at" + std::to_string(frames));
    ASSERT_EQ(run.status, kSimExitOk) << run.errors;
    const std::string entities = Entities(name);
    manas.push_back(TrialFloat(TrialEntity(entities, kMageSlot), kManaWord));
    hps.push_back(TrialFloat(TrialEntity(entities, kHallSlot), kHpWord));
  }
  EXPECT_EQ(manas, (std::vector<float>{100.0f, 70.0f, 70.0f, 40.0f, 10.0f, 10.0f, 10.0f, 10.0f}));
  EXPECT_EQ(hps, (std::vector<float>{1488.0f, 1464.0f, 1464.0f, 1452.0f, 1440.0f, 1440.0f, 1440.0f, 1440.0f}));
}

class SpellTrialContinued : public SpellTrialTest {};

// Saved between the first and the second cast, then continued in a fresh
// process: the loaded mage keeps its mana and its weapon's mana chains, the
// later casts are paid and refused as in the uninterrupted run, and both
// agree to the end (every state line, every gathering's frame and every
// entity).
TEST_F(SpellTrialContinued, SavedBetweenTwoCastsItAgreesToTheEnd) {
  const LONG saveFrame = 75;
  SSimulationOptions whole = Options("whole.entities");
  whole.extraSaves.emplace_back(saveFrame, "between.sav");
  const SRun uninterrupted = Run(whole, "whole");
  ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
  SSimulationOptions continued = Options("loaded.entities");
  continued.strScenario.clear();
  continued.strLoadPath = (m_Folder / "between.sav").string();
  const SRun loaded = Run(continued, "loaded");
  ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
  const std::size_t skip = static_cast<std::size_t>(saveFrame / 30);
  ASSERT_EQ(uninterrupted.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  const std::vector<std::string> tail(uninterrupted.states.begin() + static_cast<long>(skip),
                                      uninterrupted.states.end());
  EXPECT_EQ(loaded.states, tail);
  ASSERT_EQ(loaded.lines.size(), tail.size());
  const std::string entities = Entities("whole.entities");
  EXPECT_EQ(SimEntityStates(Entities("loaded.entities")), SimEntityStates(entities));
  // The loaded game gives its entities other slots: the mage is found by
  // its type.
  const std::vector<std::string> mage = TrialEntity(entities, kMageSlot);
  ASSERT_GT(mage.size(), kManaWord);
  std::istringstream lines(Entities("loaded.entities"));
  int mages = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (row.size() <= kManaWord || row[2] != mage[2]) continue;
    ++mages;
    EXPECT_EQ(TrialFloat(row, kManaWord), 10.0f) << line;
  }
  EXPECT_EQ(mages, 1);
}

}  // namespace spell_trial_test
