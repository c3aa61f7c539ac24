// The Daravezaz build strategies.
#include <iterator>

#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"

namespace {
// Times are quoted in these comments as 0:21 for AIT(0, 21). The tables in this file either name
// an AIPreset or spell out their own AIW rows up to AIEnd, never both; this one takes the preset.
// The id 86 returns at 0:21, 2:00 and 8:00 with 1, 2 and 3 as its last argument.
constexpr SAIRecipeStep kAIDarkNightmare[] = {
    AIB(AIT(0, 21), 86, 1), AIB(AIT(2, 0), 86, 2),  AIB(AIT(3, 0), 87, 1),  AIB(AIT(3, 20), 89, 1),
    AIB(AIT(4, 0), 90, 1),  AIB(AIT(5, 30), 90, 2), AIB(AIT(8, 0), 86, 3),  AIB(AIT(10, 0), 88, 1),
    AICap(),              AIPreset(eAIPresetDaravezazA),              AIMix(6),
    AIE(62, 50),          AIE(81, 50),          AIR(208980164, AIT(11, 0)),                  AIChain(AIT(5, 0)),
};

// Differs from the Nightmare table in order as well as length: 89 at 3:00 goes ahead of 87 at
// 3:40, where Nightmare has 87 first, and there are no rows for 88, 90 or AIR.
constexpr SAIRecipeStep kAIDarkSpawner[] = {
    AIB(AIT(0, 21), 86, 1), AIB(AIT(2, 0), 86, 2), AIB(AIT(3, 0), 89, 1), AIB(AIT(3, 40), 87, 1),
    AIB(AIT(8, 0), 86, 3),  AICap(),             AIPreset(eAIPresetDaravezazA),            AIMix(6),
    AIE(62, 50),          AIE(73, 50),         AIChain(AIT(5, 0)),
};

// Brings 91 in at 3:40, which the Balanced table leaves until 14:00, and holds 87 back to 5:00 to
// follow it.
constexpr SAIRecipeStep kAIDarkAvenger[] = {
    AIB(AIT(0, 21), 86, 1), AIB(AIT(2, 0), 86, 2), AIB(AIT(3, 20), 89, 1), AIB(AIT(3, 40), 91, 1),
    AIB(AIT(5, 0), 87, 1),  AIB(AIT(8, 0), 86, 3), AICap(),              AIPreset(eAIPresetDaravezazA),
    AIMix(6),             AIE(62, 60),         AIE(77, 40),
};

// 94, 95 and 96 follow each other exactly 1:00 apart, at 4:20, 5:20 and 6:20. The Balanced table
// keeps the same order and spacing but starts at 19:00. The rows for 86 stop at 2 here.
constexpr SAIRecipeStep kAIDarkBeholder[] = {
    AIB(AIT(0, 21), 86, 1), AIB(AIT(2, 0), 86, 2), AIB(AIT(3, 0), 87, 1), AIB(AIT(3, 20), 89, 1),
    AIB(AIT(4, 20), 94, 1), AIB(AIT(5, 20), 95, 1), AIB(AIT(6, 20), 96, 1), AICap(),
    AIPreset(eAIPresetDaravezazA),              AIMix(6),            AIE(62, 60),          AIE(71, 40),
};

// The 208980164 row at 11:00 comes 1:00 after the first 88 at 10:00, the same gap as in the
// Nightmare table.
constexpr SAIRecipeStep kAIDarkBalanced[] = {
    AIB(AIT(0, 21), 86, 1),
    AIB(AIT(2, 0), 86, 2),
    AIB(AIT(3, 0), 89, 1),
    AIB(AIT(4, 0), 87, 1),
    AIB(AIT(5, 0), 90, 1),
    AIB(AIT(9, 0), 93, 1),
    AIB(AIT(10, 0), 88, 1),
    AIB(AIT(14, 0), 91, 1),
    AIB(AIT(19, 0), 94, 1),
    AIB(AIT(20, 0), 95, 1),
    AIB(AIT(21, 0), 96, 1),
    AICap(),
    AIPreset(eAIPresetDaravezazA),
    AIMix(6),
    AIE(62, 40),
    AIR(208980164, AIT(11, 0)),
    AIR(208980259, AIT(12, 0)),
    AIChain(AIT(8, 0)),
};

// The extra row at 0:01 goes with a later first 86, at 0:48 instead of 0:21, yet 86 reaches 3 by
// 1:55 where Nightmare needs until 8:00. The AIE values add up to 60 + 40 + 10 = 110, so they are
// not percentages that must make 100.
constexpr SAIRecipeStep kAIDarkRush[] = {
    AIB(AIT(0, 1), 163790414, 1),
    AIB(AIT(0, 48), 86, 1),
    AIB(AIT(1, 25), 86, 2),
    AIB(AIT(1, 55), 86, 3),
    AIB(AIT(5, 0), 89, 1),
    AIB(AIT(7, 0), 87, 1),
    AIB(AIT(11, 0), 90, 1),
    AIB(AIT(12, 0), 93, 1),
    AICap(),
    AIPreset(eAIPresetDaravezazA),
    AIMix(6),
    AIE(62, 60),
    AIE(73, 40),
    AIE(80, 10),
    AIChain(AIT(6, 0)),
};

// Two AIB rows share the time 8:00, so times need not be unique. Only the AIE row for 82 gives a
// third argument; 62 leaves it at its default.
constexpr SAIRecipeStep kAIDarkMassSkeleton[] = {
    AIB(AIT(0, 21), 86, 1), AIB(AIT(2, 0), 86, 2), AIB(AIT(3, 0), 87, 1), AIB(AIT(4, 0), 90, 1),
    AIB(AIT(5, 0), 88, 1),  AIB(AIT(8, 0), 89, 1), AIB(AIT(8, 0), 86, 3), AICap(),
    AIPreset(eAIPresetDaravezazA),             AIMix(7),            AIE(62, 60),          AIE(82, 40, 2),
    AIChain(AIT(8, 0)),
};

// Spells out its own AIW list, closed by AIEnd, in place of a preset. The runs for 0 add up to 4 +
// 1 + 2 + 1 = 8 and those for 3 and 1 to 2 each, 12 in all; keep these sums in mind when splitting
// or merging a run.
constexpr SAIRecipeStep kAIDarkMassSpawner[] = {
    AIB(AIT(0, 1), 163790414, 1),
    AIB(AIT(0, 48), 86, 1),
    AIB(AIT(1, 55), 89, 1),
    AIB(AIT(1, 55), 86, 2),
    AIB(AIT(6, 0), 87, 1),
    AIB(AIT(10, 0), 90, 1),
    AIB(AIT(11, 0), 93, 1),
    AICap(AIT(6, 0)),
    AIW(0, 4),
    AIW(3, 1),
    AIW(1, 1),
    AIW(0, 1),
    AIW(3, 1),
    AIW(0, 2),
    AIW(1, 1),
    AIW(0, 1),
    AIEnd(),
    AIMix(6),
    AIE(73, 100),
    AIE(80, 20),
    AIR(75882441, AIT(3, 0)),
    AIR(208980148, AIT(6, 30)),
    AIR(208980143, AIT(7, 20)),
    AIChain(AIT(9, 0)),
};

// The AIW runs reach the same sums as the MassSpawner table (8, 2 and 2) in another order. Three
// AIB rows fall on 3:15, which is also the tactic start in this strategy's recipe, so look at both
// when moving either.
constexpr SAIRecipeStep kAIDarkAllAir[] = {
    AIB(AIT(0, 1), 163790414, 1),
    AIB(AIT(0, 48), 86, 1),
    AIB(AIT(1, 55), 89, 1),
    AIB(AIT(3, 15), 91, 1),
    AIB(AIT(3, 15), 86, 2),
    AIB(AIT(3, 15), 87, 1),
    AIB(AIT(8, 0), 94, 1),
    AICap(AIT(6, 0)),
    AIW(0, 4),
    AIW(3, 1),
    AIW(0, 1),
    AIW(1, 1),
    AIW(3, 1),
    AIW(0, 3),
    AIW(1, 1),
    AIEnd(),
    AIMix(6),
    AIE(77, 100),
    AIR(75882441, AIT(3, 0)),
    AIChain(AIT(9, 0)),
};

// race, display names, site, keep, earliest expansion, layout, may give
// way, high difficulty, hook, tactic start, late times, siege, siege start,
// summoner, eye tower, steps.
constexpr SAIRecipe kAIDarkNightmareRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 360000, nullptr, 1, 0, 0,
                                              kAINoTime, {AIT(17, 0), AIT(17, 0)}, 0, 0, 0, 0, kAIDarkNightmare,
                                              std::size(kAIDarkNightmare)};
// Values bind to fields by position, so swapping two neighbouring 0 and 1 flags still compiles and
// silently changes the strategy. The array and the std::size argument must name the same table;
// the count then follows by itself when rows are added or removed.
constexpr SAIRecipe kAIDarkSpawnerRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 360000, nullptr, 1, 0, 0,
                                            kAINoTime, {AIT(16, 0), AIT(16, 0)}, 0, 0, 0, 0, kAIDarkSpawner,
                                            std::size(kAIDarkSpawner)};
constexpr SAIRecipe kAIDarkAvengerRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 360000, nullptr, 1, 0, 0,
                                            kAINoTime, {AIT(18, 0), AIT(18, 0)}, 0, 0, 0, 0, kAIDarkAvenger,
                                            std::size(kAIDarkAvenger)};
// A missing late time is written kAINoTime, not 0.
constexpr SAIRecipe kAIDarkBeholderRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 360000, nullptr, 1, 0, 0,
                                             kAINoTime, {kAINoTime, kAINoTime}, 0, 0, 0, 0, kAIDarkBeholder,
                                             std::size(kAIDarkBeholder)};
constexpr SAIRecipe kAIDarkBalancedRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 360000, nullptr, 1, 0, 0,
                                             kAINoTime, {kAINoTime, kAINoTime}, 0, 0, 0, 0, kAIDarkBalanced,
                                             std::size(kAIDarkBalanced)};
// The eye tower time 0:22 falls between this table's rows at 0:01 and 0:48, and the MassSpawner
// and AllAir recipes repeat that arrangement.
constexpr SAIRecipe kAIDarkRushRecipe = {eAIRecipeDaravezaz, {"Rush", "Rush"}, 1, 1, 360000, nullptr, 1, 0, 1,
                                         AIT(2, 0), {AIT(18, 0), AIT(18, 0)}, 0, 0, AIT(6, 0), AIT(0, 22), kAIDarkRush,
                                         std::size(kAIDarkRush)};
// The earliest expansion is a plain number, not an AIT value: 480000 here against 360000 in the
// other recipes of this file.
constexpr SAIRecipe kAIDarkMassSkeletonRecipe = {eAIRecipeDaravezaz, {nullptr, nullptr}, 1, 1, 480000, nullptr, 1, 1,
                                                 0, kAINoTime, {kAINoTime, kAINoTime}, 0, 0, 0, 0, kAIDarkMassSkeleton,
                                                 std::size(kAIDarkMassSkeleton)};
constexpr SAIRecipe kAIDarkMassSpawnerRecipe = {eAIRecipeDaravezaz, {"MassSpawner", "MassSpawner"}, 1, 1, 360000,
                                                nullptr, 1, 1, 1, AIT(2, 40), {AIT(20, 0), AIT(20, 0)}, 0, 0, AIT(6, 0),
                                                AIT(0, 22), kAIDarkMassSpawner, std::size(kAIDarkMassSpawner)};
// The one recipe in this file that may not give way. Its two late times differ: none in the first
// place, 18:00 in the second.
constexpr SAIRecipe kAIDarkAllAirRecipe = {eAIRecipeDaravezaz, {"AllAir", "AllAir"}, 1, 1, 360000, nullptr, 0, 1, 1,
                                           AIT(3, 15), {kAINoTime, AIT(18, 0)}, 0, 0, AIT(6, 0), AIT(0, 22), kAIDarkAllAir,
                                           std::size(kAIDarkAllAir)};
}  // namespace

// Returns the address of a constant with static storage, so the pointer stays valid for the whole
// run, the caller owns nothing, and the same value gives the same address each time.
const SAIRecipe* AIDaravezazRecipe(EAIStrategyRecipe recipe) {
  switch (recipe) {
    case eAIDarkAlmaBalanced:
      return &kAIDarkBalancedRecipe;
    case eAIDarkAlmaSpawner:
      return &kAIDarkSpawnerRecipe;
    case eAIDarkAlmaNightmare:
      return &kAIDarkNightmareRecipe;
    case eAIDarkAlmaAvenger:
      return &kAIDarkAvengerRecipe;
    case eAIDarkAlmaBeholder:
      return &kAIDarkBeholderRecipe;
    case eAIDarkAlmaRush:
      return &kAIDarkRushRecipe;
    case eAIDarkAlmaAllAir:
      return &kAIDarkAllAirRecipe;
    case eAIDarkGosuMassSkeleton:
      return &kAIDarkMassSkeletonRecipe;
    case eAIDarkGosuMassSpawner:
      return &kAIDarkMassSpawnerRecipe;
    // A value with no case above, such as a Horde or Human strategy, ends here, so callers must
    // test for null. A new Daravezaz strategy needs its own case as well as a table and a recipe.
    default:
      return nullptr;
  }
}
