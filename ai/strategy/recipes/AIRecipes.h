// The recipes of the build strategies as data: one record per strategy with
// its options and its steps (build list, capacity step, unit mix, research
// list, production sequence), a step that holds for one variant only where
// the two variants of a recipe differ. A recipe is run over a sink: the
// strategy centre's sink fills its current strategy; a test's sink records
// what the steps ask.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

enum EAIStrategyRecipe : int;

// A time of the recipes: minutes and seconds of the AI clock in seconds
// (scaled by the player's time factor when the step runs).
constexpr LONG AIT(LONG minutes, LONG seconds) { return minutes * 60 + seconds; }
// No time (no late-game time, no tactic start).
inline constexpr LONG kAINoTime = -1;
// The capacity step's time that takes the latest due time of the list.
inline constexpr LONG kAIRecipeLatest = -2;

enum EAIRecipeStepKind : BYTE {
  eAIRecipeBuild,         // id, count at time
  eAIRecipeUpgradeLine,   // id, count, flag at time
  eAIRecipeCapacity,      // the race's three capacity schedules at time
  eAIRecipeResearch,      // id at time
  eAIRecipeChain,         // the Daravezaz research chain from time
  eAIRecipeMixParameter,  // count is the parameter
  eAIRecipeMixEntry,      // id, ratio, flag, limit
  eAIRecipeWave,          // count entries of class id with condition flag
  eAIRecipePreset,        // the preset of index count
};

// Which variant a step belongs to.
enum EAIRecipeVariant : BYTE { eAIRecipeBoth, eAIRecipeFlag0, eAIRecipeFlag1 };

struct SAIRecipeStep {
  EAIRecipeStepKind eKind;
  LONG lTime;  // seconds (kAIRecipeLatest for a capacity step of 0.0)
  DWORD dwId;
  LONG lCount;
  BYTE ucFlag;
  float fRatio;
  float fLimit;
  EAIRecipeVariant eVariant;
};

// The step builders the tables are written with.
constexpr SAIRecipeStep AIB(LONG time, DWORD id, LONG count) {
  return {eAIRecipeBuild, time, id, count, 0, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIU(LONG time, DWORD id, LONG count, BYTE flag) {
  return {eAIRecipeUpgradeLine, time, id, count, flag, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AICap(LONG time = kAIRecipeLatest) {
  return {eAIRecipeCapacity, time, 0, 0, 0, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIR(DWORD id, LONG time) {
  return {eAIRecipeResearch, time, id, 0, 0, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIChain(LONG time) { return {eAIRecipeChain, time, 0, 0, 0, 0.0f, 0.0f, eAIRecipeBoth}; }
constexpr SAIRecipeStep AIMix(LONG parameter) {
  return {eAIRecipeMixParameter, 0, 0, parameter, 0, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIE(DWORD id, float ratio, BYTE flag = 0, float limit = 101.0f) {
  return {eAIRecipeMixEntry, 0, id, 0, flag, ratio, limit, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIW(BYTE unitClass, LONG count, BYTE condition = 0) {
  return {eAIRecipeWave, 0, unitClass, count, condition, 0.0f, 0.0f, eAIRecipeBoth};
}
// The end of a sequence: one entry of class 0 with condition 2.
constexpr SAIRecipeStep AIEnd() { return AIW(0, 1, 2); }
constexpr SAIRecipeStep AIPreset(LONG preset) {
  return {eAIRecipePreset, 0, 0, preset, 0, 0.0f, 0.0f, eAIRecipeBoth};
}
constexpr SAIRecipeStep AIOnly(bool flag, SAIRecipeStep step) {
  step.eVariant = flag ? eAIRecipeFlag1 : eAIRecipeFlag0;
  return step;
}

// The production sequence presets.
enum EAIRecipePreset : LONG { eAIPresetHumanA, eAIPresetHumanB, eAIPresetDaravezazA, kAIRecipePresetCount };
struct SAIRecipeRun {
  BYTE ucClass;
  LONG lCount;
  BYTE ucCondition;
};
struct SAIRecipePresetRuns {
  const SAIRecipeRun* pRuns;
  std::size_t count;
};
SAIRecipePresetRuns AIRecipePreset(LONG preset);

// The race of a recipe: its first schedules and its capacity types.
enum EAIRecipeRace : BYTE { eAIRecipeHuman, eAIRecipeHorde, eAIRecipeDaravezaz };
// The race's three capacity types, in the order they are added.
const DWORD* AIRecipeCapacityIds(EAIRecipeRace race);

struct SAIRecipe {
  EAIRecipeRace eRace;
  const char* pszDisplay[2];  // by the variant flag; null: none
  BYTE ucSite;
  BYTE ucKeep;
  LONG lEarliestExpansion;  // plain milliseconds
  const char* pszLayout;    // null: "standard"
  BYTE ucMayGiveWay;
  BYTE ucHighDifficulty;  // 1: set to 1
  BYTE ucHook;            // the Daravezaz early-game hook
  LONG lTacticStart;      // seconds; kAINoTime: none
  LONG alLate[2];         // seconds by the variant flag; kAINoTime: none
  BYTE ucSiege;           // the siege part is enabled
  LONG lSiegeStart;       // seconds; 0 takes the siege part's default
  // Daravezaz: the summoner's and the eye tower's due times (seconds).
  LONG lSummoner;
  LONG lEyeTower;
  const SAIRecipeStep* pSteps;
  std::size_t stepCount;
};

// The record of a recipe; null outside the catalogue.
const SAIRecipe* AIRecipeRecord(EAIStrategyRecipe recipe);
const SAIRecipe* AIHumanRecipe(EAIStrategyRecipe recipe);
const SAIRecipe* AIHordeRecipe(EAIStrategyRecipe recipe);
const SAIRecipe* AIDaravezazRecipe(EAIStrategyRecipe recipe);

// What running a recipe asks. Times are AI clock milliseconds.
class IAIRecipeSink {
 public:
  virtual ~IAIRecipeSink() = default;
  // The first schedules of the race's recipes (by class name).
  virtual void FirstSchedule(const char* className, DWORD time) = 0;
  virtual void Build(DWORD time, DWORD id, LONG count) = 0;
  virtual void UpgradeLine(DWORD time, DWORD id, LONG count, BYTE flag) = 0;
  virtual void Capacity(DWORD time, DWORD id) = 0;
  // The latest due time in the build list now.
  virtual DWORD LatestBuildTime() const = 0;
  virtual void Research(DWORD id, DWORD time) = 0;
  // The research duration of the type (0 when there is none).
  virtual float ResearchDuration(DWORD id) const = 0;
  virtual void MixParameter(DWORD value) = 0;
  virtual void MixEntry(DWORD id, float ratio, DWORD flag, float limit) = 0;
  virtual void Wave(BYTE unitClass, LONG count, BYTE condition) = 0;
  // The options of the record, the variant's display name and late time
  // (ms, 0 for none), the siege start (ms) and the tactic start (ms).
  virtual void Options(const SAIRecipe& recipe, const char* display, LONG late, LONG siegeStart, LONG tacticStart) = 0;
};

// The time in milliseconds as the player's float time value gives it.
LONG AIRecipeMs(float factor, LONG seconds);
// Runs the recipe's record over the sink with the player's time factor;
// false for a recipe outside the catalogue.
bool AIRunRecipe(IAIRecipeSink& sink, EAIStrategyRecipe recipe, bool flag, float factor);
// The Daravezaz research chain from the start time (ms, as a float).
void AIRunDaravezazChain(IAIRecipeSink& sink, float start);

class CAIStrategy;
// The Daravezaz early-game hook's steps (the strategy's hook runs them).
void AIRunDaravezazEarlyHook(CAIStrategy& strategy);
