// The Human build strategies.
#include <iterator>

#include "ai/strategy/AIStrategyCenter.h"
#include "ai/strategy/recipes/AIRecipes.h"

namespace {
// The research list that the Knight, Rush and Balanced strategies share.
#define AI_HUMAN_KNIGHT_RESEARCH                                                                      \
  AIR(1261, AIT(12, 0)), AIR(170970, AIT(13, 0)), AIR(10014, AIT(14, 0)), AIR(1262, AIT(16, 0)),              \
      AIR(170954, AIT(17, 0)), AIR(10002, AIT(18, 0))

// Holds the same six research ids as the shared Knight list but each exactly 1:00 later, for
// example 1261 at 13:00 instead of 12:00, which is why the macro is not used. A change to the
// shared list does not reach this table.
constexpr SAIRecipeStep kAIHumanRoc[] = {
    AIB(AIT(0, 21), 40, 1),        AIB(AIT(3, 0), 42, 1),         AIU(AIT(3, 40), 75881109, 1, 0),
    AIU(AIT(4, 20), 213420013, 1, 0), AIB(AIT(4, 20), 41, 1),      AIB(AIT(5, 20), 145550142, 1),
    AIU(AIT(5, 20), 272030062, 1, 1), AIB(AIT(5, 40), 41, 2),      AIB(AIT(7, 0), 42, 2),
    AIU(AIT(7, 40), 75881109, 2, 0), AIB(AIT(10, 0), 46, 1),       AIB(AIT(12, 0), 14, 1),
    AICap(),                     AIPreset(eAIPresetHumanA),   AIMix(22),
    AIE(12, 40),                 AIE(32, 50),                 AIE(34, 10),
    AIR(1261, AIT(13, 0)),         AIR(170970, AIT(14, 0)),       AIR(10014, AIT(15, 0)),
    AIR(1262, AIT(17, 0)),         AIR(170954, AIT(18, 0)),       AIR(10002, AIT(19, 0)),
};

// Each AIU row for 75881109 trails the AIB row for 42 with the same count, here 3:21 then 3:41.
// The other Human tables that have 42 keep this order too. Three of the four AIE rows pass 2 as
// third argument; 12 leaves it out.
constexpr SAIRecipeStep kAIHumanKnight[] = {
    AIB(AIT(0, 21), 40, 1),
    AIB(AIT(0, 41), 14, 1),
    AIB(AIT(3, 21), 42, 1),
    AIU(AIT(3, 41), 75881109, 1, 0),
    AIU(AIT(4, 20), 213420013, 1, 0),
    AIB(AIT(4, 21), 40, 2),
    AIB(AIT(5, 20), 46, 1),
    AIU(AIT(5, 20), 272030062, 1, 1),
    AIU(AIT(6, 20), 103320012, 1, 0),
    AIB(AIT(7, 20), 44, 1),
    AIU(AIT(7, 21), 272030062, 2, 1),
    AICap(),
    AIPreset(eAIPresetHumanA),
    AIMix(7),
    AIE(12, 20),
    AIE(22, 40, 2),
    AIE(23, 40, 2),
    AIE(34, 10, 2),
    AI_HUMAN_KNIGHT_RESEARCH,
};

// Has no rows for 42, and so none for 75881109 either. 40 is already at 2 by 2:00, against 4:21 in
// the Knight table. The AIE values add up to 50 + 25 + 30 + 10 = 115.
constexpr SAIRecipeStep kAIHumanRush[] = {
    AIB(AIT(0, 21), 40, 1),
    AIB(AIT(2, 0), 40, 2),
    AIB(AIT(5, 0), 14, 1),
    AIU(AIT(7, 20), 213420013, 1, 0),
    AIB(AIT(8, 20), 46, 1),
    AICap(),
    AIPreset(eAIPresetHumanA),
    AIMix(6),
    AIE(12, 50),
    AIE(27, 25, 2),
    AIE(22, 30, 2),
    AIE(34, 10, 2),
    AI_HUMAN_KNIGHT_RESEARCH,
};

// Adds one AIR row of its own, at 20:00, after the shared research list, whose last entry is at
// 18:00.
constexpr SAIRecipeStep kAIHumanBalanced[] = {
    AIB(AIT(0, 21), 40, 1),
    AIB(AIT(0, 41), 14, 1),
    AIB(AIT(3, 21), 42, 1),
    AIU(AIT(3, 41), 75881109, 1, 0),
    AIB(AIT(4, 0), 41, 1),
    AIU(AIT(5, 0), 213420013, 1, 0),
    AIB(AIT(6, 0), 145550142, 1),
    AIB(AIT(6, 0), 46, 1),
    AIU(AIT(6, 0), 272030062, 1, 1),
    AIU(AIT(8, 0), 103320012, 1, 0),
    AIB(AIT(9, 0), 213420014, 1),
    AIB(AIT(11, 0), 44, 1),
    AIB(AIT(12, 0), 40, 1),
    AIU(AIT(13, 0), 272030062, 2, 1),
    AICap(),
    AIPreset(eAIPresetHumanA),
    AIMix(6),
    AIE(12, 45),
    AIE(27, 10),
    AIE(22, 20),
    AIE(23, 10),
    AIE(32, 20),
    AIE(34, 10),
    AIE(35, 10),
    AI_HUMAN_KNIGHT_RESEARCH,
    AIR(208980089, AIT(20, 0)),
};

// The AIB and AIU rows serve both AIOnly sets; the sets differ in unit mix and research. The false
// set has the six ids of the shared Knight list, each exactly 4:00 earlier, such as 1261 at 8:00
// instead of 12:00. The true set replaces most of them with others. The value 7.5f shows that an
// AIE amount may be a fraction.
constexpr SAIRecipeStep kAIHumanRanger[] = {
    AIB(AIT(0, 21), 40, 1),
    AIB(AIT(0, 41), 14, 1),
    AIB(AIT(3, 21), 42, 1),
    AIU(AIT(3, 41), 75881109, 1, 0),
    AIB(AIT(4, 20), 40, 2),
    AIU(AIT(5, 0), 213420013, 1, 0),
    AIB(AIT(6, 0), 46, 1),
    AIU(AIT(6, 0), 272030062, 1, 1),
    AIU(AIT(15, 0), 103320012, 1, 0),
    AIB(AIT(16, 0), 213420014, 1),
    AICap(),
    AIPreset(eAIPresetHumanA),
    AIMix(6),
    AIOnly(false, AIE(12, 60)),
    AIOnly(false, AIE(22, 30)),
    AIOnly(false, AIE(34, 10)),
    AIOnly(false, AIE(35, 10)),
    AIOnly(true, AIE(22, 100)),
    AIOnly(true, AIE(34, 5)),
    AIOnly(true, AIE(35, 7.5f)),
    AIOnly(false, AIR(1261, AIT(8, 0))),
    AIOnly(false, AIR(170970, AIT(9, 0))),
    AIOnly(false, AIR(1262, AIT(12, 0))),
    AIOnly(false, AIR(170954, AIT(13, 0))),
    AIOnly(false, AIR(10014, AIT(10, 0))),
    AIOnly(false, AIR(10002, AIT(14, 0))),
    AIOnly(true, AIR(10014, AIT(8, 0))),
    AIOnly(true, AIR(10002, AIT(10, 0))),
    AIOnly(true, AIR(272030088, AIT(11, 0))),
    AIOnly(true, AIR(272030089, AIT(13, 0))),
    AIOnly(true, AIR(10004, AIT(15, 0))),
    AIOnly(true, AIR(163790203, AIT(24, 0))),
    AIR(208980089, AIT(18, 0)),
};

// The one Human table with eAIPresetHumanB. Its two rounds of 42 and 75881109 overlap: the first
// 75881109 and the second 42 share 1:21, and the second 75881109 follows at 2:21. All of the AIE
// amount, 100, goes to 32.
constexpr SAIRecipeStep kAIHumanAllAir[] = {
    AIB(AIT(0, 21), 40, 1),
    AIB(AIT(0, 41), 42, 1),
    AIU(AIT(1, 21), 75881109, 1, 0),
    AIB(AIT(1, 21), 42, 2),
    AIU(AIT(2, 20), 213420013, 1, 0),
    AIB(AIT(2, 20), 41, 1),
    AIU(AIT(2, 21), 75881109, 2, 0),
    AIB(AIT(3, 20), 145550142, 1),
    AIB(AIT(3, 20), 41, 2),
    AIB(AIT(8, 0), 46, 1),
    AIB(AIT(10, 0), 14, 1),
    AIB(AIT(11, 0), 43, 1),
    AICap(),
    AIPreset(eAIPresetHumanB),
    AIMix(22),
    AIE(32, 100),
    AIR(75881177, AIT(8, 0)),
    AIR(272030080, AIT(10, 0)),
    AIR(10014, AIT(12, 0)),
    AIR(10002, AIT(14, 0)),
    AIR(10004, AIT(20, 0)),
};
#undef AI_HUMAN_KNIGHT_RESEARCH

// race, display names, site, keep, earliest expansion, layout, may give
// way, high difficulty, hook, tactic start, late times, siege, siege start,
// summoner, eye tower, steps.
constexpr SAIRecipe kAIHumanRocRecipe = {eAIRecipeHuman, {"SwordRoc", "SwordRoc"}, 0, 1, 360000, nullptr, 1, 0, 0,
                                         kAINoTime, {AIT(18, 0), AIT(18, 0)}, 1, AIT(12, 0), 0, 0, kAIHumanRoc,
                                         std::size(kAIHumanRoc)};
constexpr SAIRecipe kAIHumanKnightRecipe = {eAIRecipeHuman, {"Knight", "Knight"}, 0, 1, 360000, nullptr, 1, 0, 0,
                                            kAINoTime, {AIT(20, 0), AIT(20, 0)}, 1, AIT(12, 0), 0, 0, kAIHumanKnight,
                                            std::size(kAIHumanKnight)};
constexpr SAIRecipe kAIHumanRushRecipe = {eAIRecipeHuman, {"Rush", "Rush"}, 0, 1, 360000, nullptr, 1, 0, 0,
                                          kAINoTime, {AIT(14, 0), AIT(14, 0)}, 1, AIT(12, 0), 0, 0, kAIHumanRush,
                                          std::size(kAIHumanRush)};
constexpr SAIRecipe kAIHumanBalancedRecipe = {eAIRecipeHuman, {"Mixed", "Mixed"}, 0, 1, 360000, nullptr, 1, 0, 0,
                                              kAINoTime, {kAINoTime, kAINoTime}, 1, AIT(12, 0), 0, 0, kAIHumanBalanced,
                                              std::size(kAIHumanBalanced)};
// The two display names differ, as the table's two AIOnly sets do. The late times differ too,
// 22:00 and none. Siege is on with a start of 0, where the other Human recipes with a siege start
// it at 12:00.
constexpr SAIRecipe kAIHumanRangerRecipe = {eAIRecipeHuman, {"AGRangers", "AARangers"}, 0, 1, 360000, nullptr, 1,
                                            0, 0, kAINoTime, {AIT(22, 0), kAINoTime}, 1, 0, 0, 0, kAIHumanRanger,
                                            std::size(kAIHumanRanger)};
// High difficulty is set and giving way is not, the reverse of the other Human recipes. With siege
// off, its start stays 0.
constexpr SAIRecipe kAIHumanAllAirRecipe = {eAIRecipeHuman, {"AllAir", "AllAir"}, 1, 1, 480000, "AllAir", 0, 1, 0,
                                            kAINoTime, {kAINoTime, AIT(20, 0)}, 0, 0, 0, 0, kAIHumanAllAir,
                                            std::size(kAIHumanAllAir)};
}  // namespace

// Hands out a pointer to shared constant data, so two players with the same strategy read the same
// recipe and nothing in it can hold the state of one player.
const SAIRecipe* AIHumanRecipe(EAIStrategyRecipe recipe) {
  switch (recipe) {
    case eAIHumanAlmaBalanced:
      return &kAIHumanBalancedRecipe;
    case eAIHumanAlmaRush:
      return &kAIHumanRushRecipe;
    case eAIHumanAlmaRanger:
      return &kAIHumanRangerRecipe;
    case eAIHumanAlmaRoc:
      return &kAIHumanRocRecipe;
    case eAIHumanAlmaKnight:
      return &kAIHumanKnightRecipe;
    case eAIHumanAlmaAllAir:
      return &kAIHumanAllAirRecipe;
    // Null means that the value is no Human strategy listed above. A new enumerator without a case
    // also lands here and compiles, so add the case together with its recipe.
    default:
      return nullptr;
  }
}
