// The strategy centre of a computer player: the catalogue of its build
// strategies, each made once by its recipe and handed out again under its
// name, the authoring operations the recipes fill a strategy with, and the
// choice of the player's main strategy by the strategy choice of its slot
// and, for the random choice, by one roll made when the centre was made.
#pragma once

#include <string>

#include "ai/objects/AIP.h"
#include "ai/strategy/AIStrategy.h"

class CAIStrategyCenter;

// The recipes, one per strategy (a few with a variant of a second name).
enum EAIStrategyRecipe : int {
  eAIHumanAlmaBalanced,
  eAIHumanAlmaRush,
  eAIHumanAlmaRanger,
  eAIHumanAlmaRoc,
  eAIHumanAlmaKnight,
  eAIHumanAlmaAllAir,
  eAIHordeAlmaBalanced,
  eAIHordeAlmaRush,
  eAIHordeAlmaLizzard,
  eAIHordeAlmaWyrm,
  eAIHordeAlmaOgre,
  eAIHordeAlmaAllAir,
  eAIDarkAlmaBalanced,
  eAIDarkAlmaSpawner,
  eAIDarkAlmaNightmare,
  eAIDarkAlmaAvenger,
  eAIDarkAlmaBeholder,
  eAIDarkAlmaRush,
  eAIDarkAlmaAllAir,
  eAIDarkGosuMassSkeleton,
  eAIDarkGosuMassSpawner,
  kAIStrategyRecipeCount
};
// The strategy's name by the variant flag.
const char* AIStrategyRecipeName(EAIStrategyRecipe recipe, bool flag);
// The steps of a recipe, run on the centre's current strategy right after
// it was made; the recipes install theirs (none: the strategy stays empty).
using PFN_AIRECIPESTEPS = void (*)(CAIStrategyCenter& center, bool flag);
void AISetRecipeSteps(EAIStrategyRecipe recipe, PFN_AIRECIPESTEPS steps);

// The names of the strategy choices: rows 0 Human, 1 Horde, 2 Daravezaz,
// 3 race-neutral; choices 0 to 7. Null outside.
inline constexpr int kAIStrategyChoiceRows = 4;
inline constexpr int kAIStrategyChoiceColumns = 8;
const char* AIStrategyChoiceName(int row, int choice);

class CAIStrategyCenter : public CAIP {
 public:
  explicit CAIStrategyCenter(CAIPlayer* player);
  CAIStrategyCenter(SAILoad, CXxxMemStream& stream);
  CAIStrategyCenter(const CAIStrategyCenter&) = delete;

  static const char* AIClassName() { return "CAIStrategyCenter"; }
  DWORD CopyTo(void*) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIStrategyCenter)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // A part of its player without an id: a check word, the strategies (an
  // AI chain of strategies), the roll, then whether the choice was read and
  // the choice.
  void SerializeState(CXxxMemStream& stream) override;

  // The first strategy of that name (byte by byte); none.
  CAIStrategy* FindStrategy(const char* name) const;
  // The recipe skeleton: the strategy of the name when there is one; else a
  // new one, made current and appended. created tells which.
  CAIStrategy* BeginStrategy(const char* name, bool* created);
  // The strategy of the recipe, made (and filled by its steps) on the first
  // request.
  CAIStrategy* MakeRecipe(EAIStrategyRecipe recipe, bool flag);

  // ---- Authoring operations on the current strategy. A type given by its
  // unique id is the player's own type of that id; a step whose type the
  // player's table does not hold, or whose schedule class is not there,
  // is skipped (logged once). Each answers false.
  BYTE AddBuild(DWORD time, const SEntityType* type, LONG count);
  BYTE AddBuildById(DWORD time, DWORD uniqueId, LONG count);
  BYTE AddUpgradeLine(DWORD time, DWORD uniqueId, LONG count, BYTE flag);
  BYTE AddMaintainCapacity(DWORD time, const SEntityType* type);
  void AddResearch(const SEntityType* type, DWORD time);
  void AddResearchById(DWORD uniqueId, DWORD time);
  void AddWave(BYTE unitClass, LONG count, BYTE condition);
  void SetDisplayName(const char* text);
  // The race's three capacity schedules due at time; 0 takes the latest
  // due time of the build list now. race: 0 Human, 1 Horde, 2 Daravezaz.
  BYTE AddRaceCapacity(BYTE race, DWORD time);
  // The six researches of the Daravezaz chain from start (ms), each due
  // when the one before it would end.
  void AddDaravezazResearchChain(float start);
  // The research duration of the player's type of the id (0: none).
  float ResearchDuration(DWORD uniqueId) const;
  // The player's own type of the unique id; none.
  const SEntityType* PlayerType(DWORD uniqueId) const;
  // A race's first schedule of the class, due at time (skipped, logged
  // once, when the AI lacks the class).
  void AddFirstSchedule(const char* className, DWORD time);
  // The due time of the build list's last schedule (0 for an empty list).
  DWORD LatestBuildTime() const;
  void LogMissing(DWORD uniqueId) const;

  // Takes the slot's choice from the choice table (once; later calls keep
  // the first).
  void ReadChoice();
  // The player's main strategy by its race, choice, difficulty and roll;
  // none for a race outside 0 to 2.
  CAIStrategy* SelectStrategy();

  CAIStrategy* GetCurrent() const { return m_pCurrent; }
  float GetRoll() const { return m_fRoll; }
  LONG GetChoice() const { return m_lChoice; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAIChain m_Strategies;
  CAIStrategy* m_pCurrent = nullptr;
  float m_fRoll = 0.0f;
  BYTE m_bChoiceRead = 0;
  LONG m_lChoice = 0;

 private:
  BYTE AddSchedule(const char* className, const SAIScheduleArgs& args);
  CAIStrategy* RandomStrategy(BYTE race);
};

CAIStrategyCenter* AIGetStrategyCenter(const CAIPlayer* player);
