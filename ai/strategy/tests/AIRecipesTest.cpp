// The recipes of the build strategies against rows written by hand from
// their tables: the sorted build list with its due times (at time factor
// 1.0 and 1.5), the capacity schedules at the latest due time, the mix, the
// research list, the sequence and the options; the variants of a recipe;
// the Daravezaz research chain; and a recipe run on the fixture's types,
// whose missing types are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ai/objects/tests/AITestSupport.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"

namespace {

// One recorded request: its kind and arguments as short text, and its due time in milliseconds.
struct SAIRecorded {
  std::string text;
  DWORD time;
};

// Records what a recipe asks; its lists are sorted as the strategy's are
// (before the first later entry).
class CAIRecordingSink final : public IAIRecipeSink {
 public:
  // Shares the build list with the other requests and is sorted by time like them, so it need not
  // come first: the mass spawner's CAISchedule_DaravezazSummoner is due at 360000, behind four
  // buildings.
  void FirstSchedule(const char* className, DWORD time) override { Insert(build, std::string(className), time); }
  // Written as "B 40x1": the type id, then the count.
  void Build(DWORD time, DWORD id, LONG count) override {
    Insert(build, "B " + std::to_string(id) + "x" + std::to_string(count), time);
  }
  // The flag is written even when it is 0 ("U 75881109x1 f0"), unlike the mix flag below, which is
  // left out at 0.
  void UpgradeLine(DWORD time, DWORD id, LONG count, BYTE flag) override {
    Insert(build, "U " + std::to_string(id) + "x" + std::to_string(count) + " f" + std::to_string(flag), time);
  }
  void Capacity(DWORD time, DWORD id) override { Insert(build, "C " + std::to_string(id), time); }
  // Insert keeps the list sorted, so the last entry has the latest time. With nothing recorded yet
  // the answer is 0.
  DWORD LatestBuildTime() const override { return build.empty() ? 0 : build.back().time; }
  void Research(DWORD id, DWORD time) override { Insert(research, std::to_string(id), time); }
  // A type without an entry in durations takes no time. A test that wants the steps of a research
  // chain to come apart has to fill the map before it runs the chain.
  float ResearchDuration(DWORD id) const override {
    const auto found = durations.find(id);
    return found != durations.end() ? found->second : 0.0f;
  }
  void MixParameter(DWORD value) override { mix += std::to_string(value) + ":"; }
  // Appends " id ratio", then the optional parts, then a comma. Horde type 64 with ratio 10, flag
  // 0 and limit 10 becomes " 64 10 l10,".
  void MixEntry(DWORD id, float ratio, DWORD flag, float limit) override {
    char text[64];
    std::snprintf(text, sizeof text, " %u %g", id, ratio);
    mix += text;
    if (flag != 0) mix += " f" + std::to_string(flag);
    // 101 counts as no limit and is not written, so an "l" part in an expected string means that
    // the recipe sets another value.
    if (limit != 101.0f) {
      std::snprintf(text, sizeof text, " l%g", limit);
      mix += text;
    }
    mix += ",";
  }
  // A wave is unrolled into one token for each unit of its count, each with a trailing space:
  // class 0, count 3, condition 0 gives "0 0 0 ". A condition other than 0 is appended, as in "0c2
  // ". A count of 0 adds nothing.
  void Wave(BYTE unitClass, LONG count, BYTE condition) override {
    for (LONG i = 0; i < count; ++i) {
      sequence += std::to_string(unitClass);
      if (condition != 0) sequence += "c" + std::to_string(condition);
      sequence += " ";
    }
  }
  // Keeps a pointer to the record, not a copy. The tests read it after the run has ended, so the
  // record must outlive the call. A null display text is stored as an empty string.
  void Options(const SAIRecipe& r, const char* text, LONG lateMs, LONG siegeMs, LONG startMs) override {
    recipe = &r;
    display = text != nullptr ? text : "";
    late = lateMs;
    siege = siegeMs;
    start = startMs;
  }

  std::string Build() const { return Join(build); }
  std::string Research() const { return Join(research); }
  // Each token ends in exactly one space and holds none inside, so the number of spaces is the
  // number of units.
  LONG SequenceLength() const { return static_cast<LONG>(std::count(sequence.begin(), sequence.end(), ' ')); }

  std::vector<SAIRecorded> build;
  std::vector<SAIRecorded> research;
  std::string mix;
  std::string sequence;
  // Research durations by type id, in the unit of the due times. This is the sink's one input; the
  // other members are filled by the recipe.
  std::map<DWORD, float> durations;
  const SAIRecipe* recipe = nullptr;
  std::string display;
  // The three times start at -1 because 0 is a value that recipes do pass: a -1 left after the run
  // shows that Options was not called.
  LONG late = -1;
  LONG siege = -1;
  LONG start = -1;

 private:
  // The comparison is strict, so entries with equal times stay in the order they were asked for.
  // The expected strings depend on this: in the Roc recipe "B 14x1" at 720000 stays ahead of the
  // three capacity entries at 720000.
  static void Insert(std::vector<SAIRecorded>& list, std::string text, DWORD time) {
    auto at = std::find_if(list.begin(), list.end(), [&](const SAIRecorded& r) { return r.time > time; });
    // With no later entry, find_if gives end() and the new one is appended. This also covers the
    // empty list.
    list.insert(at, {std::move(text), time});
  }
  // Gives "21000 B 40x1; " for each entry. The last one keeps its "; " too, so expected strings
  // must end with a space.
  static std::string Join(const std::vector<SAIRecorded>& list) {
    std::string out;
    for (const SAIRecorded& r : list) out += std::to_string(r.time) + " " + r.text + "; ";
    return out;
  }
};

// Runs one variant of a recipe into a fresh sink. A refused recipe fails the test but does not
// stop it; the caller then gets the sink as far as it was filled.
CAIRecordingSink RunRecipe(EAIStrategyRecipe recipe, bool flag, float factor = 1.0f) {
  CAIRecordingSink sink;
  EXPECT_TRUE(AIRunRecipe(sink, recipe, flag, factor));
  return sink;
}

// The Human research lists, sorted by due time (before the tests: their
// ids are the recipes', not rules of the sample data).
constexpr const char* kRocResearch =
    "780000 1261; 840000 170970; 900000 10014; 1020000 1262; 1080000 170954; 1140000 10002; ";
// The Roc list with each entry 60000 earlier: 1261 moves from 780000 to 720000, 10002 from 1140000
// to 1080000.
constexpr const char* kKnightResearch =
    "720000 1261; 780000 170970; 840000 10014; 960000 1262; 1020000 170954; 1080000 10002; ";
// The knight list with 208980089 added at 1200000.
constexpr const char* kBalancedResearch =
    "720000 1261; 780000 170970; 840000 10014; 960000 1262; 1020000 170954; 1080000 10002; 1200000 208980089; ";
constexpr const char* kAllAirResearch =
    "480000 75881177; 600000 272030080; 720000 10014; 840000 10002; 1200000 10004; ";
// The knight list's six entries, each 240000 earlier, then 208980089 at 1080000.
constexpr const char* kRangerGroundResearch =
    "480000 1261; 540000 170970; 600000 10014; 720000 1262; 780000 170954; 840000 10002; 1080000 208980089; ";
// Shares 10014, 10002 and 208980089 with the ground variant, the first two at earlier times.
constexpr const char* kRangerAirResearch =
    "480000 10014; 600000 10002; 660000 272030088; 780000 272030089; 900000 10004; 1080000 208980089; "
    "1440000 163790203; ";

// 21 units, the longest sequence these tests accept. The last two carry conditions 1 and 2.
constexpr const char* kHumanA = "0 0 0 0 0 0 0 0 0 0 3 3 1 1 1 3 0 0 1 1c1 0c2 ";

// Checks one recipe in full, through each part of the sink. The fixture test at the end of the
// file builds the same recipe as a real strategy, so a changed number here usually has to change
// there as well.
TEST(AIRecipes, TheModelRecipeHumanAlmaRoc) {
  const CAIRecordingSink roc = RunRecipe(eAIHumanAlmaRoc, false);
  EXPECT_EQ(roc.Build(),
            "0 CAISchedule_HumanHousing1; 21000 B 40x1; 180000 B 42x1; 220000 U 75881109x1 f0; "
            "260000 U 213420013x1 f0; 260000 B 41x1; 320000 B 145550142x1; 320000 U 272030062x1 f1; "
            "340000 B 41x2; 420000 B 42x2; 460000 U 75881109x2 f0; 600000 B 46x1; 720000 B 14x1; "
            "720000 C 41; 720000 C 40; 720000 C 43; ");
  EXPECT_EQ(roc.mix, "22: 12 40, 32 50, 34 10,");
  EXPECT_EQ(roc.Research(), kRocResearch);
  EXPECT_EQ(roc.sequence, kHumanA);
  EXPECT_EQ(roc.SequenceLength(), 21);
  EXPECT_EQ(roc.display, "SwordRoc");
  ASSERT_NE(roc.recipe, nullptr);
  EXPECT_EQ(roc.recipe->ucSite, 0);
  EXPECT_EQ(roc.recipe->ucKeep, 1);
  EXPECT_EQ(roc.recipe->lEarliestExpansion, 360000);
  EXPECT_EQ(roc.siege, 720000);
  EXPECT_EQ(roc.late, 1080000);
  EXPECT_EQ(roc.start, 0);
}

// At factor 1.5, 21000 becomes 31500 and the late time 1080000 becomes 1620000. The earliest
// expansion is read from the recipe's record, which the factor does not touch.
TEST(AIRecipes, ATimeFactorScalesTheTimesButNotTheEarliestExpansion) {
  const CAIRecordingSink roc = RunRecipe(eAIHumanAlmaRoc, false, 1.5f);
  ASSERT_GE(roc.build.size(), 2u);
  // Entry 0 is the housing schedule, due at 0 under any factor, so the first scaled time to look
  // at is entry 1.
  EXPECT_EQ(roc.build[1].time, 31500u);
  EXPECT_EQ(roc.build.back().time, 1080000u);
  EXPECT_EQ(roc.recipe->lEarliestExpansion, 360000);
  EXPECT_EQ(roc.late, 1620000);
  EXPECT_EQ(roc.siege, 1080000);
}

TEST(AIRecipes, TheHumanCatalogue) {
  // The strings use the sink's notation and must match exactly, including order and trailing
  // spaces. The loop does not compare sequences, so a row has no column for them.
  struct SRow {
    EAIStrategyRecipe recipe;
    bool flag;
    const char* build;
    const char* mix;
    const char* research;
    const char* display;
    LONG late;
    LONG siege;
  };
  const char* const knightResearch = kKnightResearch;
  const SRow rows[] = {
      {eAIHumanAlmaKnight, false,
       "0 CAISchedule_HumanHousing1; 21000 B 40x1; 41000 B 14x1; 201000 B 42x1; 221000 U 75881109x1 f0; "
       "260000 U 213420013x1 f0; 261000 B 40x2; 320000 B 46x1; 320000 U 272030062x1 f1; 380000 U 103320012x1 f0; "
       "440000 B 44x1; 441000 U 272030062x2 f1; 441000 C 41; 441000 C 40; 441000 C 43; ",
       "7: 12 20, 22 40 f2, 23 40 f2, 34 10 f2,", knightResearch, "Knight", 1200000, 720000},
      {eAIHumanAlmaRush, false,
       "0 CAISchedule_HumanHousing1; 21000 B 40x1; 120000 B 40x2; 300000 B 14x1; 440000 U 213420013x1 f0; "
       "500000 B 46x1; 500000 C 41; 500000 C 40; 500000 C 43; ",
       "6: 12 50, 27 25 f2, 22 30 f2, 34 10 f2,", knightResearch, "Rush", 840000, 720000},
      {eAIHumanAlmaBalanced, false,
       "0 CAISchedule_HumanHousing1; 21000 B 40x1; 41000 B 14x1; 201000 B 42x1; 221000 U 75881109x1 f0; "
       "240000 B 41x1; 300000 U 213420013x1 f0; 360000 B 145550142x1; 360000 B 46x1; 360000 U 272030062x1 f1; "
       "480000 U 103320012x1 f0; 540000 B 213420014x1; 660000 B 44x1; 720000 B 40x1; 780000 U 272030062x2 f1; "
       "780000 C 41; 780000 C 40; 780000 C 43; ",
       "6: 12 45, 27 10, 22 20, 23 10, 32 20, 34 10, 35 10,", kBalancedResearch,
       "Mixed", 0, 720000},
      {eAIHumanAlmaAllAir, false,
       "0 CAISchedule_HumanHousing1; 21000 B 40x1; 41000 B 42x1; 81000 U 75881109x1 f0; 81000 B 42x2; "
       "140000 U 213420013x1 f0; 140000 B 41x1; 141000 U 75881109x2 f0; 200000 B 145550142x1; 200000 B 41x2; "
       "480000 B 46x1; 600000 B 14x1; 660000 B 43x1; 660000 C 41; 660000 C 40; 660000 C 43; ",
       "22: 32 100,", kAllAirResearch, "AllAir",
       0, 0},
  };
  for (const SRow& row : rows) {
    // Names the recipe and variant in each failure, since the rows share the same checks.
    SCOPED_TRACE(AIStrategyRecipeName(row.recipe, row.flag));
    const CAIRecordingSink s = RunRecipe(row.recipe, row.flag);
    EXPECT_EQ(s.Build(), row.build);
    EXPECT_EQ(s.mix, row.mix);
    EXPECT_EQ(s.Research(), row.research);
    EXPECT_EQ(s.display, row.display);
    EXPECT_EQ(s.late, row.late);
    EXPECT_EQ(s.siege, row.siege);
  }
  // The flag gives this recipe a late time: 1200000 here, against 0 in the row for the plain
  // variant.
  const CAIRecordingSink allAir = RunRecipe(eAIHumanAlmaAllAir, true);
  EXPECT_EQ(allAir.late, 1200000);
  EXPECT_EQ(allAir.sequence, "0 0 0 0 0 0 0 1 3 3 1 1 3c1 0c1 0c1 0c1 0c1 0c1 1c1 1c1 0c2 ");
  EXPECT_EQ(allAir.SequenceLength(), 21);
  EXPECT_STREQ(allAir.recipe->pszLayout, "AllAir");
  EXPECT_EQ(allAir.recipe->ucMayGiveWay, 0);
  EXPECT_EQ(allAir.recipe->ucHighDifficulty, 1);
  EXPECT_EQ(allAir.recipe->ucSite, 1);
  EXPECT_EQ(allAir.recipe->lEarliestExpansion, 480000);
  // The siege part is off. The siege time cannot show this by itself, because the ground rangers
  // also pass 0 with the part enabled.
  EXPECT_EQ(allAir.recipe->ucSiege, 0);
}

TEST(AIRecipes, TheTwoRangerVariantsShareTheirBuildList) {
  const CAIRecordingSink ground = RunRecipe(eAIHumanAlmaRanger, false);
  const CAIRecordingSink air = RunRecipe(eAIHumanAlmaRanger, true);
  EXPECT_EQ(ground.Build(), air.Build());
  EXPECT_EQ(ground.build.back().time, 960000u);
  // The ratios need not add up to 100: these come to 110, those of the air variant to 112.5.
  EXPECT_EQ(ground.mix, "6: 12 60, 22 30, 34 10, 35 10,");
  EXPECT_EQ(air.mix, "6: 22 100, 34 5, 35 7.5,");
  EXPECT_EQ(ground.Research(), kRangerGroundResearch);
  EXPECT_EQ(air.Research(), kRangerAirResearch);
  EXPECT_EQ(ground.display, "AGRangers");
  EXPECT_EQ(air.display, "AARangers");
  EXPECT_EQ(ground.late, 1320000);
  EXPECT_EQ(air.late, 0);
  // Enabled with start 0: the siege part's own default.
  EXPECT_EQ(ground.recipe->ucSiege, 1);
  EXPECT_EQ(ground.siege, 0);
}

TEST(AIRecipes, TheHordeCatalogue) {
  const CAIRecordingSink lizzard = RunRecipe(eAIHordeAlmaLizzard, false);
  const CAIRecordingSink aa = RunRecipe(eAIHordeAlmaLizzard, true);
  EXPECT_EQ(lizzard.Build(),
            "0 CAISchedule_HordeSupply1; 20000 B 52x1; 85000 B 51x1; 115000 B 55x1; 116000 B 57x1; 145000 B 57x2; "
            "145000 C 59; 145000 C 57; 145000 C 52; 145000 C 59; 145000 C 57; 145000 C 52; ");
  // The variant's building at 2:00 sorts before both capacity sets.
  EXPECT_EQ(aa.Build(),
            "0 CAISchedule_HordeSupply1; 20000 B 52x1; 85000 B 51x1; 115000 B 55x1; 116000 B 57x1; 120000 B 54x1; "
            "145000 B 57x2; 145000 C 59; 145000 C 57; 145000 C 52; 145000 C 59; 145000 C 57; 145000 C 52; ");
  EXPECT_EQ(lizzard.mix, "6: 21 35, 68 65, 70 10,");
  EXPECT_EQ(aa.mix, "6: 66 60, 68 40, 70 10,");
  EXPECT_EQ(lizzard.late, 1080000);
  EXPECT_EQ(aa.late, 0);
  EXPECT_EQ(lizzard.siege, 540000);

  // The rush's capacity entries stand in the middle of its list, due at 180000, ahead of five
  // buildings due from 210000 to 720000.
  const CAIRecordingSink rush = RunRecipe(eAIHordeAlmaRush, false);
  EXPECT_EQ(rush.Build(),
            "0 CAISchedule_HordeSupply1; 21000 B 52x1; 180000 C 59; 180000 C 57; 180000 C 52; 210000 B 54x1; "
            "420000 B 51x1; 600000 B 53x1; 660000 B 59x1; 720000 B 103320013x1; ");
  EXPECT_EQ(rush.sequence, "0 0 0 0 0 0 0 1 1 3 0 0 0 3 3 0 0 1 0c2 ");
  EXPECT_EQ(rush.mix, "6: 21 80, 66 20,");
  EXPECT_EQ(rush.Research(), "720000 103320025; ");
  EXPECT_EQ(rush.late, 900000);

  const CAIRecordingSink balanced = RunRecipe(eAIHordeAlmaBalanced, false);
  EXPECT_EQ(balanced.mix, "6: 21 50, 66 40, 68 10, 69 10, 65 10, 64 10 l10, 103320016 10 l10, 72 5 l5, 70 10 l10,");
  EXPECT_EQ(balanced.Research(), "600000 208980146; 900000 103320025; 960000 272030102; ");
  // Checks just the end of the build list: 52 is the last id of the capacity set, as in the
  // recipes above.
  EXPECT_EQ(balanced.build.back().text, "C 52");
  EXPECT_EQ(balanced.build.back().time, 840000u);
  EXPECT_EQ(balanced.late, 0);
  EXPECT_EQ(balanced.siege, 720000);

  // Only the rush clears keep-to-plan.
  for (int r = eAIHumanAlmaBalanced; r < kAIStrategyRecipeCount; ++r) {
    // A recipe added to the enum is covered at once: it needs a record, and it must set ucKeep or
    // be named here.
    const SAIRecipe* record = AIRecipeRecord(static_cast<EAIStrategyRecipe>(r));
    ASSERT_NE(record, nullptr) << r;
    EXPECT_EQ(record->ucKeep, r == eAIHordeAlmaRush ? 0 : 1) << AIStrategyRecipeName(static_cast<EAIStrategyRecipe>(r), false);
  }
}

TEST(AIRecipes, TheDaravezazCatalogueAndItsResearchChain) {
  const CAIRecordingSink spawner = RunRecipe(eAIDarkGosuMassSpawner, false);
  EXPECT_EQ(spawner.Build(),
            "1000 B 163790414x1; 22000 CAISchedule_DaravEzazEyeTower; 48000 B 86x1; 115000 B 89x1; 115000 B 86x2; "
            "360000 CAISchedule_DaravezazSummoner; 360000 B 87x1; 360000 C 94; 360000 C 90; 360000 C 86; "
            "600000 B 90x1; 660000 B 93x1; ");
  EXPECT_EQ(spawner.sequence, "0 0 0 0 3 1 0 3 0 0 1 0 0c2 ");
  EXPECT_EQ(spawner.mix, "6: 73 100, 80 20,");
  // With research durations of 0 the chain's six are all due at its start.
  EXPECT_EQ(spawner.Research(),
            "180000 75882441; 390000 208980148; 440000 208980143; 540000 208980178; 540000 208980181; "
            "540000 208980179; 540000 208980182; 540000 208980180; 540000 208980183; ");
  EXPECT_EQ(spawner.display, "MassSpawner");
  EXPECT_EQ(spawner.start, 160000);
  EXPECT_EQ(spawner.late, 1200000);
  EXPECT_EQ(spawner.recipe->ucHook, 1);
  EXPECT_EQ(spawner.recipe->ucHighDifficulty, 1);

  // Both first schedules are due at 0, so their order in the string is the order in which the
  // recipe asks for them.
  const CAIRecordingSink nightmare = RunRecipe(eAIDarkAlmaNightmare, false);
  EXPECT_EQ(nightmare.Build(),
            "0 CAISchedule_DaravezazSummoner; 0 CAISchedule_DaravEzazEyeTower; 21000 B 86x1; 120000 B 86x2; "
            "180000 B 87x1; 200000 B 89x1; 240000 B 90x1; 330000 B 90x2; 480000 B 86x3; 600000 B 88x1; "
            "600000 C 94; 600000 C 90; 600000 C 86; ");
  EXPECT_EQ(nightmare.sequence, "0 0 0 0 0 1 3 0 0 0 3 1 0c2 ");
  EXPECT_EQ(nightmare.SequenceLength(), 13);
  EXPECT_EQ(nightmare.recipe->ucHook, 0);
  EXPECT_EQ(nightmare.late, 1020000);

  // The chain: each due when the one before it would end.
  CAIRecordingSink chain;
  // From 300000, the 1000.5 of the first type makes the second due at 301000, the half not
  // showing. Adding 2000 gives 303000, adding 0 leaves it there, and adding 500 gives 303500. Type
  // 208980180 has no entry and counts as 0, so the last type is due at 303500 too.
  chain.durations = {{208980178, 1000.5f}, {208980181, 2000.0f}, {208980179, 0.0f}, {208980182, 500.0f}};
  AIRunDaravezazChain(chain, 300000.0f);
  EXPECT_EQ(chain.Research(),
            "300000 208980178; 301000 208980181; 303000 208980179; 303000 208980182; 303500 208980180; "
            "303500 208980183; ");
}

// Runs both variants of each recipe. The four characters compared are the final token "0c2" and
// its space.
TEST(AIRecipes, EverySequenceEndsAndStaysWithinItsBlock) {
  for (int r = eAIHumanAlmaBalanced; r < kAIStrategyRecipeCount; ++r)
    for (bool flag : {false, true}) {
      const CAIRecordingSink s = RunRecipe(static_cast<EAIStrategyRecipe>(r), flag);
      SCOPED_TRACE(AIStrategyRecipeName(static_cast<EAIStrategyRecipe>(r), flag));
      EXPECT_LE(s.SequenceLength(), 21);
      EXPECT_GE(s.sequence.size(), 4u);
      EXPECT_EQ(s.sequence.substr(s.sequence.size() - 4), "0c2 ");
    }
  // The enum's count is one past the last recipe, and the run must refuse it by returning false.
  CAIRecordingSink none;
  EXPECT_FALSE(AIRunRecipe(none, kAIStrategyRecipeCount, false, 1.0f));
}

// These tests need a player and the fixture's types; the ones above run on the sink alone.
class AIRecipeOnTypes : public AIStrategyTest {};

TEST_F(AIRecipeOnTypes, ARecipeOnTheFixtureSkipsTheTypesItLacks) {
  CAIStrategyCenter* center = AIGetStrategyCenter(player);
  ASSERT_NE(center, nullptr);
  // The strategy is not deleted here. The race tactic tests rely on a second call with the same
  // recipe and variant returning the same object.
  CAIStrategy* roc = center->MakeRecipe(eAIHumanAlmaRoc, false);
  ASSERT_NE(roc, nullptr);
  // The fixture holds 42, 46, 75881109 and 43 of the recipe's types, and
  // 12 of its mix.
  std::vector<std::string> classes;
  std::vector<DWORD> times;
  for (_VElement* e = roc->m_BuildList.head; e != nullptr; e = e->next) {
    classes.emplace_back(static_cast<CAISchedule*>(e)->GetClassName());
    times.push_back(static_cast<CAISchedule*>(e)->m_dwStartTime);
  }
  const std::vector<std::string> expected = {"CAISchedule_HumanHousing1", "CAISchedule_Build",
                                             "CAISchedule_UpgradeLine",   "CAISchedule_Build",
                                             "CAISchedule_UpgradeLine",   "CAISchedule_Build",
                                             "CAISchedule_MaintainCapacity"};
  EXPECT_EQ(classes, expected);
  // The capacity schedule is due with the latest schedule the list holds.
  EXPECT_EQ(times, (std::vector<DWORD>{0, 180000, 220000, 420000, 460000, 600000, 600000}));
  ASSERT_NE(roc->m_pUnitMix, nullptr);
  EXPECT_EQ(roc->m_pUnitMix->dwParameter, 22u);
  EXPECT_EQ(roc->m_pUnitMix->entries.size(), 1u);
  // The sequence holds unit classes, not type ids, so it keeps its 21 units although most of the
  // recipe's types are missing.
  EXPECT_EQ(roc->m_Sequence.lCount, 21);
  EXPECT_EQ(roc->m_DisplayName, "SwordRoc");
  EXPECT_EQ(roc->m_bExpansionSite, 0);
  EXPECT_EQ(roc->m_bKeepToPlan, 1);
  EXPECT_EQ(roc->m_lEarliestExpansion, 360000);
  EXPECT_EQ(roc->m_lLateGame, 1080000);
  EXPECT_EQ(roc->m_pSiege->m_bEnabled, 1);
  EXPECT_EQ(roc->m_pSiege->m_lStartTime, 720000);
  // The research types are not in the fixture: none.
  EXPECT_EQ(roc->m_ResearchList.count, 0);

  CAIStrategy* spawner = center->MakeRecipe(eAIDarkGosuMassSpawner, false);
  // The record's ucHook of 1 arrives in the strategy as a pointer to this function.
  EXPECT_EQ(spawner->m_pfnHook, &AIDaravezazEarlyHook);
  EXPECT_EQ(spawner->m_bMayGiveWay, 1);
  EXPECT_EQ(spawner->m_lTacticStart, 160000);
  CAIStrategy* allAir = center->MakeRecipe(eAIHumanAlmaAllAir, true);
  EXPECT_EQ(allAir->m_LayoutName, "AllAir");
  EXPECT_EQ(allAir->m_bMayGiveWay, 0);
  EXPECT_EQ(allAir->m_bHighDifficulty, 1);
}

}  // namespace
