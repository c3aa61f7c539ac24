// The Horde build strategies.
#include <iterator>

#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"

namespace {
// The sequence that the Ogre, Lizzard and Wyrm strategies share.
#define AI_HORDE_SEQUENCE AIW(0, 7), AIW(1, 2), AIW(3, 2), AIW(0, 3), AIW(3, 1), AIW(0, 2), AIW(1, 1), AIEnd()

// Writes its sequence out because the runs for 3 are 1 then 2, where the shared macro has 2 then
// 1. The sums stay equal: 12 for 0, 3 for 1 and 3 for 3. AICap also gets a time here, 3:00, unlike
// in the other Horde tables.
constexpr SAIRecipeStep kAIHordeRush[] = {
    AIB(AIT(0, 21), 52, 1),  AIB(AIT(3, 30), 54, 1),  AIB(AIT(7, 0), 51, 1),  AIB(AIT(10, 0), 53, 1),
    AIB(AIT(11, 0), 59, 1),  AIB(AIT(12, 0), 103320013, 1),                 AICap(AIT(3, 0)),
    AIW(0, 7),             AIW(1, 2),             AIW(3, 1),            AIW(0, 3),
    AIW(3, 2),             AIW(0, 2),             AIW(1, 1),            AIEnd(),
    AIMix(6),              AIE(21, 80),           AIE(66, 20),          AIR(103320025, AIT(12, 0)),
};

// The shared sequence ends in AIEnd without a comma, so the comma after the macro name is needed.
// In the last AIE row the third argument is 0 only to reach the fourth, which equals the second,
// 10, as it does wherever this file gives a fourth.
constexpr SAIRecipeStep kAIHordeOgre[] = {
    AIB(AIT(0, 21), 52, 1), AIB(AIT(1, 21), 51, 1), AIB(AIT(2, 31), 59, 1), AIB(AIT(3, 41), 103320013, 1),
    AIB(AIT(4, 0), 52, 2),  AIB(AIT(6, 0), 54, 1),  AIB(AIT(7, 0), 52, 3),  AICap(),
    AI_HORDE_SEQUENCE,    AIMix(6),             AIE(21, 10),          AIE(65, 40),
    AIE(66, 50),          AIE(72, 10, 0, 10.0f),
};

// AIOnly splits the unit mix into a false and a true set, each adding up to 110: 35 + 65 + 10 and
// 60 + 40 + 10. A change to one set leaves the other alone. The true set also gets a row for 54 at
// 2:00, placed after a 2:25 row, so the table is not sorted by time.
constexpr SAIRecipeStep kAIHordeLizzard[] = {
    AIB(AIT(0, 20), 52, 1),
    AIB(AIT(1, 25), 51, 1),
    AIB(AIT(1, 55), 55, 1),
    AIB(AIT(1, 56), 57, 1),
    AIB(AIT(2, 25), 57, 2),
    AICap(),
    AIOnly(true, AIB(AIT(2, 0), 54, 1)),
    AICap(),
    AI_HORDE_SEQUENCE,
    AIMix(6),
    AIOnly(false, AIE(21, 35)),
    AIOnly(false, AIE(68, 65)),
    AIOnly(false, AIE(70, 10)),
    AIOnly(true, AIE(66, 60)),
    AIOnly(true, AIE(68, 40)),
    AIOnly(true, AIE(70, 10)),
    AIR(272030102, AIT(16, 0)),
};

// The 208980146 row at 6:00 comes 2:00 after the first 103320015 at 4:00. The AllAir table keeps
// that gap with 6:30 and 8:30, while Balanced has 1:00.
constexpr SAIRecipeStep kAIHordeWyrm[] = {
    AIB(AIT(0, 21), 52, 1), AIB(AIT(1, 21), 51, 1),  AIB(AIT(3, 31), 57, 1),           AIB(AIT(4, 0), 103320015, 1),
    AIB(AIT(7, 0), 52, 2),  AICap(),               AI_HORDE_SEQUENCE,              AIMix(6),
    AIE(21, 50),          AIE(69, 50),           AIE(103320016, 10, 0, 10.0f),   AIR(208980146, AIT(6, 0)),
};

// Cannot use the shared sequence: the runs for 3 come before those for 1, and the first run for 1
// is 3 long, which makes 19 in all instead of 18.
constexpr SAIRecipeStep kAIHordeAllAir[] = {
    AIB(AIT(0, 20), 52, 1),
    AIB(AIT(1, 25), 51, 1),
    AIB(AIT(1, 55), 55, 1),
    AIB(AIT(1, 56), 57, 1),
    AIB(AIT(2, 0), 55, 2),
    AIB(AIT(2, 25), 57, 2),
    AIB(AIT(5, 0), 75880914, 1),
    AIB(AIT(6, 30), 103320015, 1),
    AIB(AIT(8, 0), 59, 1),
    AIB(AIT(9, 0), 75880690, 1),
    AICap(),
    AIW(0, 7),
    AIW(3, 2),
    AIW(1, 3),
    AIW(0, 3),
    AIW(3, 1),
    AIW(0, 2),
    AIW(1, 1),
    AIEnd(),
    AIMix(6),
    AIE(69, 70),
    AIE(75880692, 20),
    AIE(103320016, 10),
    AIR(208980145, AIT(6, 30)),
    AIR(208980146, AIT(8, 30)),
};

// Matches the shared sequence except for the last run, 2 instead of 1. The nine AIE values add up
// to 155, so raising one changes its part of that sum, not a share of 100. The AIR rows are out of
// time order, at 15:00, 10:00 and 16:00.
constexpr SAIRecipeStep kAIHordeBalanced[] = {
    AIB(AIT(0, 21), 52, 1),
    AIB(AIT(3, 0), 54, 1),
    AIB(AIT(5, 0), 51, 1),
    AIB(AIT(5, 0), 52, 2),
    AIB(AIT(6, 0), 59, 1),
    AIB(AIT(8, 0), 57, 1),
    AIB(AIT(9, 0), 103320015, 1),
    AIB(AIT(12, 0), 58, 1),
    AIB(AIT(14, 0), 103320013, 1),
    AICap(),
    AIW(0, 7),
    AIW(1, 2),
    AIW(3, 2),
    AIW(0, 3),
    AIW(3, 1),
    AIW(0, 2),
    AIW(1, 2),
    AIEnd(),
    AIMix(6),
    AIE(21, 50),
    AIE(66, 40),
    AIE(68, 10),
    AIE(69, 10),
    AIE(65, 10),
    AIE(64, 10, 0, 10.0f),
    AIE(103320016, 10, 0, 10.0f),
    AIE(72, 5, 0, 5.0f),
    AIE(70, 10, 0, 10.0f),
    AIR(103320025, AIT(15, 0)),
    AIR(208980146, AIT(10, 0)),
    AIR(272030102, AIT(16, 0)),
};
#undef AI_HORDE_SEQUENCE

// race, display names, site, keep, earliest expansion, layout, may give
// way, high difficulty, hook, tactic start, late times, siege, siege start,
// summoner, eye tower, steps.
constexpr SAIRecipe kAIHordeRushRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 0, 0, 480000, nullptr, 1, 0, 0, kAINoTime,
                                          {AIT(15, 0), AIT(15, 0)}, 1, AIT(9, 0), 0, 0, kAIHordeRush,
                                          std::size(kAIHordeRush)};
constexpr SAIRecipe kAIHordeOgreRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 0, 1, 360000, nullptr, 1, 0, 0, kAINoTime,
                                          {AIT(17, 0), AIT(17, 0)}, 1, AIT(9, 0), 0, 0, kAIHordeOgre,
                                          std::size(kAIHordeOgre)};
// Uses the "AllAir" layout and the later 480000 expansion, like the AllAir recipe, but keeps the
// siege. Only the first late time is set.
constexpr SAIRecipe kAIHordeLizzardRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 1, 1, 480000, "AllAir", 1, 0, 0,
                                             kAINoTime, {AIT(18, 0), kAINoTime}, 1, AIT(9, 0), 0, 0, kAIHordeLizzard,
                                             std::size(kAIHordeLizzard)};
constexpr SAIRecipe kAIHordeWyrmRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 0, 1, 360000, nullptr, 1, 0, 0, kAINoTime,
                                          {AIT(19, 0), AIT(19, 0)}, 1, AIT(10, 0), 0, 0, kAIHordeWyrm,
                                          std::size(kAIHordeWyrm)};
// Siege is off, so its start stays 0. This is also the one Horde recipe that may not give way.
constexpr SAIRecipe kAIHordeAllAirRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 1, 1, 480000, "AllAir", 0, 0, 0,
                                            kAINoTime, {kAINoTime, AIT(20, 0)}, 0, 0, 0, 0, kAIHordeAllAir,
                                            std::size(kAIHordeAllAir)};
constexpr SAIRecipe kAIHordeBalancedRecipe = {eAIRecipeHorde, {nullptr, nullptr}, 0, 1, 360000, nullptr, 1, 0, 0,
                                              kAINoTime, {kAINoTime, kAINoTime}, 1, AIT(12, 0), 0, 0, kAIHordeBalanced,
                                              std::size(kAIHordeBalanced)};
}  // namespace

// The result points at constant data that lives as long as the program; callers read it and never
// free it.
const SAIRecipe* AIHordeRecipe(EAIStrategyRecipe recipe) {
  switch (recipe) {
    case eAIHordeAlmaBalanced:
      return &kAIHordeBalancedRecipe;
    case eAIHordeAlmaRush:
      return &kAIHordeRushRecipe;
    case eAIHordeAlmaLizzard:
      return &kAIHordeLizzardRecipe;
    case eAIHordeAlmaWyrm:
      return &kAIHordeWyrmRecipe;
    case eAIHordeAlmaOgre:
      return &kAIHordeOgreRecipe;
    case eAIHordeAlmaAllAir:
      return &kAIHordeAllAirRecipe;
    // Strategies of the other races get null as well, so the result needs a test before use.
    default:
      return nullptr;
  }
}
