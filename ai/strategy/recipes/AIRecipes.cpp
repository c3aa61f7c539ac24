/*
 * Turns a recipe record into an ordered series of calls on a sink. AIRunRecipe looks the record
 * up, scales its times from seconds to milliseconds, and sends the options, then the race's first
 * schedules, then the steps that hold for the variant flag. Capacity, chain and preset steps each
 * unfold into several calls. No state is kept here between runs, but call order matters, because a
 * capacity step can ask the sink for its latest due time so far.
 */
#include "ai/strategy/recipes/AIRecipes.h"

#include <iterator>

#include "ai/strategy/AIStrategyCenter.h"
#include "core/system/FloatRounding.h"

namespace {
// Each run is class, count, condition; the closing {0, 1, 2} is the same entry that AIEnd builds.
constexpr SAIRecipeRun kAIHumanA[] = {{0, 10, 0}, {3, 2, 0}, {1, 3, 0}, {3, 1, 0},
                                      {0, 2, 0},  {1, 1, 0}, {1, 1, 1}, {0, 1, 2}};
constexpr SAIRecipeRun kAIHumanB[] = {{0, 7, 0}, {1, 1, 0}, {3, 2, 0}, {1, 2, 0}, {3, 1, 1},
                                      {0, 5, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 2}};
constexpr SAIRecipeRun kAIDaravezazA[] = {{0, 5, 0}, {1, 1, 0}, {3, 1, 0}, {0, 3, 0},
                                          {3, 1, 0}, {1, 1, 0}, {0, 1, 2}};

constexpr DWORD kAIHumanCapacity[3] = {41, 40, 43};
constexpr DWORD kAIHordeCapacity[3] = {59, 57, 52};
constexpr DWORD kAIDaravezazCapacity[3] = {94, 90, 86};

// The research chain: each due when the one before it would end.
constexpr DWORD kAIDaravezazChain[6] = {208980178, 208980181, 208980179, 208980182, 208980180, 208980183};

// A flag 0 step with flag false compares false == false and holds; with flag true it compares
// false == true and is skipped.
bool AIStepHolds(const SAIRecipeStep& step, bool flag) {
  return step.eVariant == eAIRecipeBoth || (step.eVariant == eAIRecipeFlag1) == flag;
}
}  // namespace

SAIRecipePresetRuns AIRecipePreset(LONG preset) {
  switch (preset) {
    case eAIPresetHumanA:
      return {kAIHumanA, std::size(kAIHumanA)};
    case eAIPresetHumanB:
      return {kAIHumanB, std::size(kAIHumanB)};
    case eAIPresetDaravezazA:
      return {kAIDaravezazA, std::size(kAIDaravezazA)};
    default:
      // The zero count makes the caller's loop add no entries, so the null pointer is not read.
      return {nullptr, 0};
  }
}

const DWORD* AIRecipeCapacityIds(EAIRecipeRace race) {
  switch (race) {
    case eAIRecipeHuman:
      return kAIHumanCapacity;
    case eAIRecipeHorde:
      return kAIHordeCapacity;
    default:
      return kAIDaravezazCapacity;
  }
}

// The first table that knows the recipe wins, so each race's lookup has to return null for recipes
// of the others.
const SAIRecipe* AIRecipeRecord(EAIStrategyRecipe recipe) {
  if (const SAIRecipe* human = AIHumanRecipe(recipe)) return human;
  if (const SAIRecipe* horde = AIHordeRecipe(recipe)) return horde;
  return AIDaravezazRecipe(recipe);
}

LONG AIRecipeMs(float factor, LONG seconds) {
  // As the player's time value: the span in milliseconds as a float, scaled.
  const float span = static_cast<float>(seconds * 1000);
  // With factor 0.5, 360 seconds become 360000 and then 180000. Callers must sort out the negative
  // marker times first, as they would be scaled like real ones.
  return XxxFloatToIntDown(factor * span);
}

// The sum stays a float and is converted only for the sink, so fractions carry over: from 60000
// with durations of 30000.5, the third research is due at 120001.
void AIRunDaravezazChain(IAIRecipeSink& sink, float start) {
  float time = start;
  for (DWORD id : kAIDaravezazChain) {
    sink.Research(id, static_cast<DWORD>(XxxFloatToIntDown(time)));
    // The duration as the research type gives it, added unchanged.
    time += sink.ResearchDuration(id);
  }
}

bool AIRunRecipe(IAIRecipeSink& sink, EAIStrategyRecipe recipe, bool flag, float factor) {
  const SAIRecipe* record = AIRecipeRecord(recipe);
  if (record == nullptr) return false;
  const int variant = flag ? 1 : 0;
  const LONG late = record->alLate[variant] == kAINoTime ? 0 : AIRecipeMs(factor, record->alLate[variant]);
  const LONG siege = record->ucSiege != 0 && record->lSiegeStart != 0 ? AIRecipeMs(factor, record->lSiegeStart) : 0;
  const LONG start = record->lTacticStart == kAINoTime ? 0 : AIRecipeMs(factor, record->lTacticStart);
  sink.Options(*record, record->pszDisplay[variant], late, siege, start);
  switch (record->eRace) {
    case eAIRecipeHuman:
      sink.FirstSchedule("CAISchedule_HumanHousing1", 0);
      break;
    case eAIRecipeHorde:
      sink.FirstSchedule("CAISchedule_HordeSupply1", 0);
      break;
    case eAIRecipeDaravezaz:
      sink.FirstSchedule("CAISchedule_DaravezazSummoner", static_cast<DWORD>(AIRecipeMs(factor, record->lSummoner)));
      sink.FirstSchedule("CAISchedule_DaravEzazEyeTower", static_cast<DWORD>(AIRecipeMs(factor, record->lEyeTower)));
      break;
  }
  for (std::size_t i = 0; i < record->stepCount; ++i) {
    const SAIRecipeStep& step = record->pSteps[i];
    if (!AIStepHolds(step, flag)) continue;
    // Negative times are markers and must not be scaled; the latest marker is resolved in the
    // capacity case.
    const DWORD time = step.lTime >= 0 ? static_cast<DWORD>(AIRecipeMs(factor, step.lTime)) : 0;
    switch (step.eKind) {
      case eAIRecipeBuild:
        sink.Build(time, step.dwId, step.lCount);
        break;
      case eAIRecipeUpgradeLine:
        sink.UpgradeLine(time, step.dwId, step.lCount, step.ucFlag);
        break;
      case eAIRecipeCapacity: {
        // Asked once before the loop, so all three schedules share one due time even if adding the
        // first changes the sink's latest.
        const DWORD due = step.lTime == kAIRecipeLatest ? sink.LatestBuildTime() : time;
        const DWORD* ids = AIRecipeCapacityIds(record->eRace);
        for (int k = 0; k < 3; ++k) sink.Capacity(due, ids[k]);
        break;
      }
      case eAIRecipeResearch:
        sink.Research(step.dwId, time);
        break;
      case eAIRecipeChain:
        AIRunDaravezazChain(sink, static_cast<float>(time));
        break;
      case eAIRecipeMixParameter:
        sink.MixParameter(static_cast<DWORD>(step.lCount));
        break;
      case eAIRecipeMixEntry:
        sink.MixEntry(step.dwId, step.fRatio, step.ucFlag, step.fLimit);
        break;
      case eAIRecipeWave:
        // AIW stored the class from a BYTE in the id field, so narrowing it back loses nothing.
        sink.Wave(static_cast<BYTE>(step.dwId), step.lCount, step.ucFlag);
        break;
      case eAIRecipePreset: {
        const SAIRecipePresetRuns runs = AIRecipePreset(step.lCount);
        for (std::size_t k = 0; k < runs.count; ++k)
          sink.Wave(runs.pRuns[k].ucClass, runs.pRuns[k].lCount, runs.pRuns[k].ucCondition);
        break;
      }
    }
  }
  return true;
}
