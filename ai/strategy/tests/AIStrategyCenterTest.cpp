// The strategy centre: one strategy per name and recipe, the variants side
// by side, the authoring steps (skipped without their type or schedule
// class), the choice by slot, race, difficulty and roll, the choice names,
// and the centre's record (by hand, read back, refused elements), after
// which the same strategy is selected.
#include <gtest/gtest.h>

#include "ai/AIConsole.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"

namespace {

// Makes the object for the "CAISchedule_Build" steps. It copies the type and count from the args
// into a CAITestSchedule, so a test can read back what a step asked for.
CAISchedule* AITestNewCenterBuild(CAIPlayer* player, const SAIScheduleArgs& args) {
  auto* schedule = AINew<CAITestSchedule>(player, player, args.dwTime, "CAISchedule_Build");
  schedule->m_pType = args.pType;
  schedule->m_dwWanted = static_cast<DWORD>(args.lCount);
  return schedule;
}

// Raised by each run of AITestRecipe and set back to 0 in SetUp. A test can thus tell a strategy
// found by name from one whose steps were run again.
int g_iAITestRecipeRuns = 0;
// A small recipe: two buildings, one research, a mix and four waves.
void AITestRecipe(CAIStrategyCenter& center, bool flag) {
  // The flag shows up in the display name, so a test can see which variant ran. The counts to
  // expect afterwards are 2 builds, 1 research, 2 mix entries and 3 + 1 = 4 sequence entries.
  ++g_iAITestRecipeRuns;
  CAIPlayer* player = center.GetAIPlayer();
  center.SetDisplayName(flag ? "Second" : "First");
  center.AddBuildById(static_cast<DWORD>(player->GetTimeValue(1, 0)), kAIEcoBarracks, 1);
  // Added after the barracks but due earlier (21000 against 60000), which makes the order of the
  // list visible.
  center.AddBuildById(static_cast<DWORD>(player->GetTimeValue(0, 21)), kAIEcoTower, 2);
  // An id the type table does not hold: skipped.
  center.AddBuildById(1000, 999999, 1);
  center.AddResearchById(kAIEcoTower, static_cast<DWORD>(player->GetTimeValue(5, 0)));
  center.GetCurrent()->SetUnitMixParameter(22);
  center.GetCurrent()->SetUnitMixEntry(center.PlayerType(kAIEcoSwordsman), 60.0f, 0, 0.0f);
  center.GetCurrent()->SetUnitMixEntry(center.PlayerType(22), 40.0f, 0, 0.0f);
  center.AddWave(0, 3, 0);
  center.AddWave(0, 1, 2);
}

// Each test works on the centre that belongs to the base fixture's player. The tests write the
// centre's roll, choice and read flag directly, so a selection doesn't depend on the drawn roll.
class AIStrategyCenters : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    g_iAITestRecipeRuns = 0;
    g_AIConsole.ResetScripts();
    center = AIGetStrategyCenter(player);
    ASSERT_NE(center, nullptr);
  }
  void TearDown() override {
    // The steps are set per recipe outside the fixture, so they would outlive the test. A test
    // that sets steps for another recipe must clear them here too.
    AISetRecipeSteps(eAIHumanAlmaRanger, nullptr);
    AISetRecipeSteps(eAIHumanAlmaRush, nullptr);
    g_AIConsole.ResetScripts();
    AIStrategyTest::TearDown();
  }
  // Static because pfnDifficulty is a plain function pointer and can't reach a fixture object. The
  // value carries over between tests, so set it through Facts before relying on it.
  static inline LONG s_lDifficulty = 2;
  static LONG Difficulty(int) { return s_lDifficulty; }
  void Facts(LONG difficulty) {
    s_lDifficulty = difficulty;
    m_Facts.pfnDifficulty = &Difficulty;
    AISetPlayerFacts(&m_Facts);
  }
  // Runs one selection with its inputs fixed. Setting m_bChoiceRead to 1 marks the choice as
  // already read, so the value written here stands instead of the one in the console's table.
  // Choice 0 asks for the random pick by roll. A null result becomes "(none)", so that it can
  // stand in a case table like a name.
  std::string Selected(BYTE race, LONG difficulty, float roll, LONG choice = 0) {
    Facts(difficulty);
    player->m_ucRace = race;
    center->m_fRoll = roll;
    center->m_bChoiceRead = 1;
    center->m_lChoice = choice;
    CAIStrategy* s = center->SelectStrategy();
    return s != nullptr ? s->GetName() : std::string("(none)");
  }
  CAIStrategyCenter* center = nullptr;
  SAIPlayerFacts m_Facts;
  // A member, so it is built before SetUp runs and lasts as long as the fixture. The recipe's
  // build steps need a maker under this class name.
  CAIScheduleMaker m_BuildMaker{"CAISchedule_Build", &AITestNewCenterBuild};
};

// The roll lies in [0, 100), the range that the bounds in the selection tests divide up.
TEST_F(AIStrategyCenters, TheRollIsDrawnOnceAtConstruction) {
  EXPECT_GE(center->GetRoll(), 0.0f);
  EXPECT_LT(center->GetRoll(), 100.0f);
  // Two players of the same slot draw the same roll.
  CAIPlayer& twin = NewPlayer(kAITestSlot);
  EXPECT_EQ(AIGetStrategyCenter(&twin)->GetRoll(), center->GetRoll());
  EXPECT_EQ(center->FindStrategy("HumanAlmaRush"), nullptr);
}

// The name is the key: MakeRecipe runs the steps for a new name and hands back the existing
// strategy for a known one.
TEST_F(AIStrategyCenters, OneStrategyPerNameAndItsRecipeRunsOnce) {
  AISetRecipeSteps(eAIHumanAlmaRush, &AITestRecipe);
  CAIStrategy* first = center->MakeRecipe(eAIHumanAlmaRush, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "HumanAlmaRush");
  EXPECT_EQ(center->GetCurrent(), first);
  EXPECT_EQ(first->m_DisplayName, "First");
  // Three builds are asked for, but the one with id 999999 leaves no entry.
  EXPECT_EQ(first->m_BuildList.count, 2);
  // The tower at 0:21 comes before the barracks at 1:00.
  EXPECT_EQ(static_cast<CAISchedule*>(first->m_BuildList.head)->m_dwStartTime, 21000u);
  EXPECT_EQ(first->m_ResearchList.count, 1);
  EXPECT_EQ(first->m_Sequence.lCount, 4);
  EXPECT_EQ(first->m_pUnitMix->entries.size(), 2u);
  // If the steps ran again on the same strategy, the build list would grow from 2 to 4 and the
  // sequence from 4 to 8.
  CAIStrategy* again = center->MakeRecipe(eAIHumanAlmaRush, false);
  EXPECT_EQ(again, first);
  EXPECT_EQ(g_iAITestRecipeRuns, 1);
  EXPECT_EQ(first->m_BuildList.count, 2);
  EXPECT_EQ(center->m_Strategies.count, 1);
  EXPECT_EQ(center->FindStrategy("HumanAlmaRush"), first);
  // Byte by byte, case-sensitive.
  EXPECT_EQ(center->FindStrategy("humanalmarush"), nullptr);
  EXPECT_EQ(center->FindStrategy("HumanAlmaRush "), nullptr);
}

// The flag changes the name, and the name decides whether a strategy already exists. One recipe
// can therefore stand in the chain twice, each with its own steps run.
TEST_F(AIStrategyCenters, TheVariantsOfAFlaggedRecipeCoexist) {
  AISetRecipeSteps(eAIHumanAlmaRanger, &AITestRecipe);
  CAIStrategy* plain = center->MakeRecipe(eAIHumanAlmaRanger, false);
  CAIStrategy* variant = center->MakeRecipe(eAIHumanAlmaRanger, true);
  ASSERT_NE(plain, variant);
  EXPECT_EQ(plain->GetName(), "HumanAlmaRanger");
  EXPECT_EQ(variant->GetName(), "HumanAlmaRanger AA");
  EXPECT_EQ(plain->m_DisplayName, "First");
  EXPECT_EQ(variant->m_DisplayName, "Second");
  EXPECT_EQ(center->m_Strategies.count, 2);
  EXPECT_EQ(g_iAITestRecipeRuns, 2);
  // The ending for the flag differs by recipe: "AA" without a space here, " AA" for
  // HumanAlmaRanger, " Primary" for the all-air ones. DarkAlmaRush has the same name with the flag
  // set. As lookup compares exactly, a changed space would make a different strategy.
  EXPECT_STREQ(AIStrategyRecipeName(eAIHordeAlmaLizzard, true), "HordeAlmaLizzardAA");
  EXPECT_STREQ(AIStrategyRecipeName(eAIDarkAlmaAllAir, true), "DarkAlmaAllAir Primary");
  EXPECT_STREQ(AIStrategyRecipeName(eAIDarkAlmaRush, true), "DarkAlmaRush");
}

TEST_F(AIStrategyCenters, AStepWithoutItsScheduleClassIsSkipped) {
  // The steps below go into the strategy begun here, which GetCurrent then returns.
  center->BeginStrategy("Steps", nullptr);
  center->AddUpgradeLine(1000, kAIEcoTower, 1, 0);
  center->AddMaintainCapacity(1000, center->PlayerType(kAIEcoTower));
  // A result of 0 doesn't mean that the step was skipped: this build is one of the three entries
  // counted below.
  EXPECT_EQ(center->AddBuild(1000, center->PlayerType(kAIEcoTower), 1), 0);
  // No schedule class of that name: the upgrade line, capacity and build
  // steps are in the list.
  center->AddFirstSchedule("CAISchedule_NoSuchSchedule", 0);
  // The three entries have the same time, 1000, and the one added first is still at the head.
  EXPECT_EQ(center->GetCurrent()->m_BuildList.count, 3);
  EXPECT_STREQ(static_cast<CAISchedule*>(center->GetCurrent()->m_BuildList.head)->GetClassName(),
               "CAISchedule_UpgradeLine");
  EXPECT_EQ(center->PlayerType(999999), nullptr);
}

// With choice 0 the race and difficulty pick a set of bounds, and the roll picks within it.
// Difficulties 0 and 1 share the low set, 2 and above the high one. For race 1 a roll of 70 gives
// HordeAlmaBalanced at level 1 but HordeAlmaAllAir Primary at level 3.
TEST_F(AIStrategyCenters, RandomChoicesByRollAndDifficulty) {
  EXPECT_EQ(Selected(0, 1, 50.0f), "HumanAlmaRush");
  EXPECT_EQ(Selected(0, 2, 50.0f), "HumanAlmaRush");
  EXPECT_EQ(Selected(1, 2, 50.0f), "HordeAlmaOgre");
  EXPECT_EQ(Selected(1, 0, 50.0f), "HordeAlmaOgre");
  EXPECT_EQ(Selected(2, 0, 50.0f), "DarkAlmaBalanced");
  EXPECT_EQ(Selected(1, 3, 70.0f), "HordeAlmaAllAir Primary");
  EXPECT_EQ(Selected(1, 1, 70.0f), "HordeAlmaBalanced");
  // The lines' bounds are strict.
  const struct {
    BYTE race;
    LONG difficulty;
    float roll;
    const char* name;
  } cases[] = {
      {0, 0, 14.9f, "HumanAlmaKnight"},   {0, 0, 15.0f, "HumanAlmaRoc"},        {0, 0, 44.0f, "HumanAlmaRanger"},
      {0, 0, 60.0f, "HumanAlmaBalanced"}, {0, 2, 9.0f, "HumanAlmaKnight"},      {0, 2, 49.9f, "HumanAlmaRanger"},
      {0, 2, 84.9f, "HumanAlmaAllAir Primary"}, {0, 2, 85.0f, "HumanAlmaBalanced"}, {1, 2, 0.0f, "HordeAlmaRush"},
      {1, 2, 29.0f, "HordeAlmaLizzard"},  {1, 2, 44.0f, "HordeAlmaWyrm"},       {1, 2, 80.0f, "HordeAlmaBalanced"},
      {2, 1, 14.0f, "DarkAlmaAvenger"},   {2, 1, 29.0f, "DarkAlmaSpawner"},     {2, 1, 44.0f, "DarkAlmaNightmare"},
      {2, 2, 35.0f, "DarkAlmaRush"},      {2, 2, 89.9f, "DarkGosuMassSpawner"}, {2, 2, 90.0f, "DarkAlmaBalanced"},
      // Negative levels count as high (compared unsigned).
      {0, -1, 70.0f, "HumanAlmaAllAir Primary"}, {2, -5, 50.0f, "DarkGosuMassSpawner"},
  };
  // As an unsigned number -1 is 4294967295, well above 2. Race 2 with roll 50 shows the
  // difference: level 0 gives DarkAlmaBalanced, level -5 gives DarkGosuMassSpawner.
  for (const auto& k : cases) EXPECT_EQ(Selected(k.race, k.difficulty, k.roll), k.name) << k.roll;
}

// A choice inside the race's list names the strategy and the roll plays no part. The lists differ
// in length: 6 is already outside for races 0 and 1, while race 2 goes up to 7. Anything outside,
// negative values included, falls back to the pick by roll, but race 3 gets nothing even for
// choice 1.
TEST_F(AIStrategyCenters, ChosenStrategiesAndChoicesOutsideTheList) {
  const struct {
    BYTE race;
    LONG choice;
    const char* name;
  } cases[] = {
      {0, 1, "HumanAlmaBalanced"}, {0, 3, "HumanAlmaRanger"}, {0, 5, "HumanAlmaKnight"},
      {1, 2, "HordeAlmaRush"},     {1, 3, "HordeAlmaLizzard"}, {1, 4, "HordeAlmaWyrm"},
      {2, 5, "DarkAlmaBeholder"},  {2, 6, "DarkGosuMassSkeleton"}, {2, 7, "DarkGosuMassSpawner"},
      // The race's random choice (roll 50, high difficulty).
      {0, 6, "HumanAlmaRush"},     {0, 7, "HumanAlmaRush"},   {0, -2, "HumanAlmaRush"},
      {1, 6, "HordeAlmaOgre"},     {2, 8, "DarkGosuMassSpawner"}, {2, -1, "DarkGosuMassSpawner"},
      // No strategies for another race.
      {3, 1, "(none)"},
  };
  for (const auto& k : cases) EXPECT_EQ(Selected(k.race, 2, 50.0f, k.choice), k.name) << k.choice;
}

TEST_F(AIStrategyCenters, TheChoiceIsReadOnceFromTheTable) {
  // A separate centre, not the one the player holds, so its choice is still unread. The test must
  // delete it itself.
  CAIStrategyCenter* fresh = AINew<CAIStrategyCenter>(player, player);
  g_AIConsole.m_aiScripts[kAITestSlot] = 4;
  fresh->ReadChoice();
  g_AIConsole.m_aiScripts[kAITestSlot] = 2;
  // The second call finds the choice already read and leaves it at 4, although the table now says
  // 2.
  fresh->ReadChoice();
  EXPECT_EQ(fresh->GetChoice(), 4);
  player->m_ucRace = 0;
  EXPECT_EQ(fresh->SelectStrategy()->GetName(), "HumanAlmaRoc");
  fresh->Delete();
  // A player's first think reads it.
  g_AIConsole.m_aiScripts[kAITestSlot] = 5;
  // Uses the same slot and so the same table entry. Making the player and its centre doesn't read
  // the choice yet, so the table may still change until the first think.
  CAIPlayer& other = NewPlayer(kAITestSlot);
  EXPECT_EQ(AIGetStrategyCenter(&other)->m_bChoiceRead, 0);
  ThinkAt(other, 3, 1000);
  EXPECT_EQ(AIGetStrategyCenter(&other)->m_bChoiceRead, 1);
  EXPECT_EQ(AIGetStrategyCenter(&other)->GetChoice(), 5);
}

// The names cover races 0 to 3 and choices 0 to 7; an index outside gives null. A name doesn't
// promise a strategy: human choice 7 has one but selects by roll, and race 3 has names but no
// strategies.
TEST_F(AIStrategyCenters, ChoiceNames) {
  EXPECT_STREQ(AIStrategyChoiceName(0, 0), "Human Random");
  EXPECT_STREQ(AIStrategyChoiceName(0, 7), "Human unused");
  EXPECT_STREQ(AIStrategyChoiceName(1, 3), "Beast Lizard");
  EXPECT_STREQ(AIStrategyChoiceName(2, 2), "Fallen Spawner");
  EXPECT_STREQ(AIStrategyChoiceName(2, 7), "Fallen Gosu2");
  EXPECT_STREQ(AIStrategyChoiceName(3, 6), "Race Unused");
  EXPECT_EQ(AIStrategyChoiceName(4, 0), nullptr);
  EXPECT_EQ(AIStrategyChoiceName(0, 8), nullptr);
  EXPECT_EQ(AIStrategyChoiceName(-1, 0), nullptr);
}

TEST_F(AIStrategyCenters, ARecordByHandAndTheSameChoiceAfterALoad) {
  player->GetObjectIdTable().nextId = 40;
  // Writes the centre's record in its order: class id, check, chain class and count, roll, read
  // byte, choice. The check counter is set back first, so that equal arguments give equal bytes on
  // each call, which the comparison below needs.
  auto hand = [&](DWORD chainClass, DWORD count, BYTE read) {
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId("CAIStrategyCenter"));
    Check(out);
    U32(out, chainClass);
    U32(out, count);
    F32(out, 50.0f);
    out.push_back(read);
    U32(out, 2);
    return out;
  };
  DWORD code = 0;
  CAIStrategyCenter* loaded = LoadAs<CAIStrategyCenter>(hand(ClassId("CAIChain"), 0, 1), &code);
  ASSERT_EQ(code, 0u);
  // The centre's record holds no object id, so the loaded centre has no valid handle.
  EXPECT_FALSE(loaded->GetHandle().IsValid());
  EXPECT_EQ(loaded->GetRoll(), 50.0f);
  EXPECT_EQ(loaded->GetChoice(), 2);
  EXPECT_EQ(Write([&](CXxxMemStream& s) { loaded->Serialize(s); }), hand(ClassId("CAIChain"), 0, 1));
  loaded->Delete();
  // Refused: another chain class, a count past the bytes, a read byte of 2.
  EXPECT_EQ(LoadAs<CAIStrategyCenter>(hand(ClassId("_VElementChain"), 0, 1), &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
  // After the count come just 9 bytes (roll 4, read byte 1, choice 4), too few for nine elements.
  // This ends as a read error, not as a bad format.
  EXPECT_EQ(LoadAs<CAIStrategyCenter>(hand(ClassId("CAIChain"), 9, 1), &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
  // The read byte is a flag, and 2 is refused instead of being taken as true.
  EXPECT_EQ(LoadAs<CAIStrategyCenter>(hand(ClassId("CAIChain"), 0, 2), &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
}

TEST_F(AIStrategyCenters, AfterASaveAndLoadTheSameStrategyIsSelected) {
  AISetRecipeSteps(eAIHumanAlmaRush, &AITestRecipe);
  Facts(1);
  player->m_ucRace = 0;
  center->m_fRoll = 50.0f;
  CAIStrategy* chosen = center->SelectStrategy();
  ASSERT_NE(chosen, nullptr);
  const std::vector<BYTE> bytes = Write([&](CXxxMemStream& s) { center->Serialize(s); });
  // The player's pointer is cleared before the centre goes, so it never points at a deleted
  // object. The loaded centre is put in its place by hand further down.
  player->m_pStrategyCenter = nullptr;
  center->Delete();
  DWORD code = 0;
  center = LoadAs<CAIStrategyCenter>(bytes, &code);
  ASSERT_EQ(code, 0u);
  player->m_pStrategyCenter = center;
  // Compared before SelectStrategy runs again, so the bytes show the loaded state alone.
  EXPECT_EQ(Write([&](CXxxMemStream& s) { center->Serialize(s); }), bytes);
  CAIStrategy* again = center->SelectStrategy();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetName(), "HumanAlmaRush");
  EXPECT_EQ(center->m_Strategies.count, 1);
  EXPECT_EQ(again->m_BuildList.count, 2);
  // Still 1 after the load: the selection found the strategy by its name in the loaded chain, and
  // its two builds came from the record, not from the steps.
  EXPECT_EQ(g_iAITestRecipeRuns, 1);
  // A chain element that is no strategy is refused.
  std::vector<BYTE> wrong = bytes;
  const DWORD strategyId = ClassId("CAIStrategy");
  // Looks for the class id at each byte offset, because single bytes in the record leave later
  // words unaligned; memcpy reads such a word correctly. The first match is replaced and the
  // record keeps its length, so the class of the element is all that changes.
  for (std::size_t i = 0; i + 4 <= wrong.size(); ++i) {
    DWORD word = 0;
    std::memcpy(&word, &wrong[i], 4);
    if (word == strategyId) {
      const DWORD other = ClassId("CAIClass");
      std::memcpy(&wrong[i], &other, 4);
      break;
    }
  }
  player->m_pStrategyCenter = nullptr;
  center->Delete();
  center = nullptr;
  EXPECT_EQ(LoadAs<CAIStrategyCenter>(wrong, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
}

}  // namespace
