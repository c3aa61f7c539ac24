/*
 * Picks the strategy of a computer player and builds it from a recipe the first time it is asked
 * for. SelectStrategy turns the console's choice, or else a roll made once, into a recipe, and
 * MakeRecipe looks its name up in the catalogue before making anything. A new strategy becomes
 * m_pCurrent, and the recipe's steps reach it through CAICenterRecipeSink and the Add methods.
 * Steps whose type or schedule class is unknown are logged and left out. The catalogue, the roll
 * and the choice are saved, so a continued game selects as before.
 */
#include "ai/strategy/AIStrategyCenter.h"

#include <cstring>
#include <set>

#include "ai/AIConsole.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/production/AISchedule.h"
#include "ai/production/AIScheduleRace2.h"
#include "ai/strategy/recipes/AIRecipes.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIStrategyCenterCreator, CAIStrategyCenter);

// The most strategies one saved centre may hold.
constexpr DWORD kAISavedStrategyLimit = 1024;

// The name is also the key in the catalogue, so a recipe with a flag name can stand there twice,
// once for each variant.
struct SAIRecipeNames {
  const char* pszName;
  const char* pszFlagName;  // null: no variant
};
// Indexed by EAIStrategyRecipe, so the rows must stay in the order of the enumerators.
constexpr SAIRecipeNames kAIRecipeNames[kAIStrategyRecipeCount] = {
    {"HumanAlmaBalanced", nullptr},
    {"HumanAlmaRush", nullptr},
    {"HumanAlmaRanger", "HumanAlmaRanger AA"},
    {"HumanAlmaRoc", nullptr},
    {"HumanAlmaKnight", nullptr},
    {"HumanAlmaAllAir", "HumanAlmaAllAir Primary"},
    {"HordeAlmaBalanced", nullptr},
    {"HordeAlmaRush", nullptr},
    {"HordeAlmaLizzard", "HordeAlmaLizzardAA"},
    {"HordeAlmaWyrm", nullptr},
    {"HordeAlmaOgre", nullptr},
    {"HordeAlmaAllAir", "HordeAlmaAllAir Primary"},
    {"DarkAlmaBalanced", nullptr},
    {"DarkAlmaSpawner", nullptr},
    {"DarkAlmaNightmare", nullptr},
    {"DarkAlmaAvenger", nullptr},
    {"DarkAlmaBeholder", nullptr},
    {"DarkAlmaRush", nullptr},
    {"DarkAlmaAllAir", "DarkAlmaAllAir Primary"},
    {"DarkGosuMassSkeleton", nullptr},
    {"DarkGosuMassSpawner", nullptr},
};
// Shared by all centres. Null means the built-in recipe is run.
PFN_AIRECIPESTEPS g_apfnAIRecipeSteps[kAIStrategyRecipeCount] = {};

// The columns match the indices of the recipe tables in SelectStrategy: column 3 of the first row
// is "Human Ranger", and choice 3 there makes eAIHumanAlmaRanger. Column 0 and the unused columns
// lead to the random choice.
constexpr const char* kAIChoiceNames[kAIStrategyChoiceRows][kAIStrategyChoiceColumns] = {
    {"Human Random", "Human Balanced", "Human Rush", "Human Ranger", "Human Roc", "Human Knight", "Human unused",
     "Human unused"},
    {"Beast Random", "Beast Balanced", "Beast Rush", "Beast Lizard", "Beast Wyrm", "Beast Ogre", "Beast unused",
     "Beast unused"},
    {"Fallen Random", "Fallen Balanced", "Fallen Spawner", "Fallen Nightmare", "Fallen Avenger", "Fallen Beholder",
     "Fallen Gosu1", "Fallen Gosu2"},
    {"Race Random", "Race Balanced", "Race Rush", "Race Spec1", "Race Spec2", "Race Spec3", "Race Unused",
     "Race Unused"},
};

// Logs the text once per process and key.
void AILogSkippedStep(const std::string& key, const char* strategy, const char* what) {
  static std::set<std::string> s_Logged;
  // The set is shared by all centres and strategies, so an id missing from several strategies is
  // logged once, with the name of the one that met it first.
  if (!s_Logged.insert(key).second) return;
  XxxLog("AI strategy %s: %s, step skipped", strategy != nullptr ? strategy : "", what);
}

// The schedule classes the recipes name, made directly (a maker of the
// class's name, a test's, goes first); null for a class the AI lacks.
CAISchedule* AIRecipeSchedule(const char* className, CAIPlayer* player, const SAIScheduleArgs& args) {
  if (CAISchedule* made = AIMakeSchedule(className, player, args)) return made;
  const std::string name = className;
  // Each class takes only some of the arguments: a build uses the count and the low byte of
  // dwFlags, an upgrade line the count and bFlag, and the housing and supply classes just the
  // time.
  if (name == CAISchedule_Build::AIClassName())
    return AINew<CAISchedule_Build>(player, player, args.dwTime, static_cast<DWORD>(args.lCount),
                                    static_cast<BYTE>(args.dwFlags), args.pType);
  if (name == CAISchedule_UpgradeLine::AIClassName())
    return AINew<CAISchedule_UpgradeLine>(player, player, args.dwTime, static_cast<DWORD>(args.lCount), args.pType,
                                          args.bFlag);
  if (name == CAISchedule_MaintainCapacity::AIClassName())
    return AINew<CAISchedule_MaintainCapacity>(player, player, args.dwTime, args.pType);
  if (name == CAISchedule_HumanHousing1::AIClassName())
    return AINew<CAISchedule_HumanHousing1>(player, player, args.dwTime);
  if (name == CAISchedule_HordeSupply1::AIClassName())
    return AINew<CAISchedule_HordeSupply1>(player, player, args.dwTime);
  // The Daravezaz schedules (made here too, so that their source is linked).
  if (name == CAISchedule_DaravEzazEyeTower::AIClassName())
    return AINew<CAISchedule_DaravEzazEyeTower>(player, player, args.dwTime);
  if (name == CAISchedule_DaravezazSummoner::AIClassName())
    return AINew<CAISchedule_DaravezazSummoner>(player, player, args.dwTime);
  return nullptr;
}

// The recipes' steps on the centre's current strategy.
class CAICenterRecipeSink final : public IAIRecipeSink {
 public:
  // Keeps a reference, so the sink must not outlive the centre. It is made on the stack for one
  // run of steps.
  explicit CAICenterRecipeSink(CAIStrategyCenter& center) : m_Center(center) {}
  void FirstSchedule(const char* className, DWORD time) override { m_Center.AddFirstSchedule(className, time); }
  void Build(DWORD time, DWORD id, LONG count) override { m_Center.AddBuildById(time, id, count); }
  void UpgradeLine(DWORD time, DWORD id, LONG count, BYTE flag) override {
    m_Center.AddUpgradeLine(time, id, count, flag);
  }
  void Capacity(DWORD time, DWORD id) override {
    const SEntityType* type = m_Center.PlayerType(id);
    // Looked up here because AddSchedule drops a null type without a word; this way the missing id
    // gets logged.
    if (type == nullptr) {
      m_Center.LogMissing(id);
      return;
    }
    m_Center.AddMaintainCapacity(time, type);
  }
  DWORD LatestBuildTime() const override { return m_Center.LatestBuildTime(); }
  void Research(DWORD id, DWORD time) override { m_Center.AddResearchById(id, time); }
  float ResearchDuration(DWORD id) const override { return m_Center.ResearchDuration(id); }
  void MixParameter(DWORD value) override {
    if (CAIStrategy* strategy = m_Center.GetCurrent()) strategy->SetUnitMixParameter(value);
  }
  void MixEntry(DWORD id, float ratio, DWORD flag, float limit) override {
    CAIStrategy* strategy = m_Center.GetCurrent();
    const SEntityType* type = m_Center.PlayerType(id);
    if (strategy == nullptr) return;
    if (type == nullptr) {
      m_Center.LogMissing(id);
      return;
    }
    strategy->SetUnitMixEntry(type, ratio, flag, limit);
  }
  void Wave(BYTE unitClass, LONG count, BYTE condition) override { m_Center.AddWave(unitClass, count, condition); }
  void Options(const SAIRecipe& recipe, const char* display, LONG late, LONG siegeStart, LONG tacticStart) override {
    CAIStrategy* strategy = m_Center.GetCurrent();
    if (strategy == nullptr) return;
    // A null text or layout leaves what the strategy has, which for a new one is an empty display
    // name and the "standard" layout.
    if (display != nullptr) m_Center.SetDisplayName(display);
    strategy->m_bExpansionSite = recipe.ucSite;
    strategy->m_bKeepToPlan = recipe.ucKeep;
    strategy->m_bExpansionAllowed = 1;
    strategy->m_lEarliestExpansion = recipe.lEarliestExpansion;
    if (recipe.pszLayout != nullptr) strategy->m_LayoutName = recipe.pszLayout;
    strategy->m_bMayGiveWay = recipe.ucMayGiveWay;
    // A recipe can raise this flag but not clear it: 0 leaves what the constructor took from the
    // player's difficulty.
    if (recipe.ucHighDifficulty != 0) strategy->m_bHighDifficulty = 1;
    if (recipe.ucHook != 0) strategy->m_pfnHook = &AIDaravezazEarlyHook;
    strategy->m_lTacticStart = tacticStart;
    strategy->m_lLateGame = late;
    // Without this call the siege part stays disabled. A siegeStart of 0 makes SetSiege use its
    // default time.
    if (recipe.ucSiege != 0) strategy->SetSiege(1, siegeStart);
  }

 private:
  CAIStrategyCenter& m_Center;
};
}  // namespace

const char* AIStrategyRecipeName(EAIStrategyRecipe recipe, bool flag) {
  if (recipe < 0 || recipe >= kAIStrategyRecipeCount) return nullptr;
  const SAIRecipeNames& names = kAIRecipeNames[recipe];
  // Asking for the variant of a recipe that has none gives the plain name, so both requests end at
  // the same strategy.
  return flag && names.pszFlagName != nullptr ? names.pszFlagName : names.pszName;
}

void AISetRecipeSteps(EAIStrategyRecipe recipe, PFN_AIRECIPESTEPS steps) {
  if (recipe >= 0 && recipe < kAIStrategyRecipeCount) g_apfnAIRecipeSteps[recipe] = steps;
}

const char* AIStrategyChoiceName(int row, int choice) {
  if (row < 0 || row >= kAIStrategyChoiceRows || choice < 0 || choice >= kAIStrategyChoiceColumns) return nullptr;
  return kAIChoiceNames[row][choice];
}

CAIStrategyCenter* AIGetStrategyCenter(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIStrategyCenter*>(player->GetStrategyCenter()) : nullptr;
}

// ---- Construction and the record.

CAIStrategyCenter::CAIStrategyCenter(CAIPlayer* player) {
  // A part of the player, never named by a handle: it takes no id.
  m_pAIPlayer = player;
  // Rolled once and then kept, so asking again for a random strategy gives the same one and does
  // not switch plans in the middle of a game.
  m_fRoll = player->RandomFloat(0.0f, 100.0f);
}

CAIStrategyCenter::CAIStrategyCenter(SAILoad, CXxxMemStream& stream) {
  m_pAIPlayer = AIRequireStreamPlayer(stream);
  WriteCheckWord(stream);
  // The chain deletes what was read with itself when the read fails.
  static CVirtualClassType* const s_pChainType = XxxFindVirtualClassType("CAIChain");
  // Takes apart by hand what m_Strategies.Save wrote: the chain's type index, the count, then the
  // strategies one by one.
  const DWORD id = XxxReadDword(stream);
  if (s_pChainType == nullptr || id != s_pChainType->GetIndex()) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD count = AISerializeCount(stream, 0, kAISavedStrategyLimit, 4, XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    CAIStrategy* strategy = CVirtualClassType::LoadObjectAs<CAIStrategy>(stream);
    if (strategy == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    m_Strategies.AddTail(strategy);
  }
  SerializeValue(stream, m_fRoll);
  SerializeValue(stream, m_bChoiceRead);
  SerializeValue(stream, m_lChoice);
  // The range test is written as a negation so that a NaN is refused too, since every comparison
  // with NaN is false. m_lChoice needs no check, because SelectStrategy treats values outside its
  // tables as random. m_pCurrent is not in the record, so the Add methods do nothing until a new
  // strategy is begun.
  if (m_bChoiceRead > 1 || !(m_fRoll >= 0.0f && m_fRoll < 100.0f)) throw CXxxException(XXX_E_BADFORMAT);
}

CAIClassRegistration* CAIStrategyCenter::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration("CAIStrategyCenter");
  return s_pRegistration;
}

CVirtualClassType* CAIStrategyCenter::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("CAIStrategyCenter");
  return s_pClassType;
}

void CAIStrategyCenter::SerializeState(CXxxMemStream& stream) {
  // The loading constructor reads the record, so there is nothing to do here in that direction.
  if (!stream.IsSaving()) return;
  WriteCheckWord(stream);
  m_Strategies.Save(stream);
  SerializeValue(stream, m_fRoll);
  SerializeValue(stream, m_bChoiceRead);
  SerializeValue(stream, m_lChoice);
}

_VirtualStruct* CAIStrategyCenter::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAIStrategyCenter>(stream);
}

// ---- The catalogue.

CAIStrategy* CAIStrategyCenter::FindStrategy(const char* name) const {
  if (name == nullptr) return nullptr;
  for (_VElement* e = m_Strategies.head; e != nullptr; e = e->next) {
    auto* strategy = static_cast<CAIStrategy*>(e);
    // The names must match exactly, including case.
    if (std::strcmp(strategy->GetName().c_str(), name) == 0) return strategy;
  }
  return nullptr;
}

CAIStrategy* CAIStrategyCenter::BeginStrategy(const char* name, bool* created) {
  if (created != nullptr) *created = false;
  // A strategy that already exists is returned without becoming m_pCurrent. A caller that went on
  // adding steps would write them into whichever strategy is current, so it has to look at created
  // first.
  if (CAIStrategy* found = FindStrategy(name)) return found;
  auto* strategy = AINew<CAIStrategy>(m_pAIPlayer, m_pAIPlayer, name);
  m_pCurrent = strategy;
  m_Strategies.AddTail(strategy);
  if (created != nullptr) *created = true;
  return strategy;
}

CAIStrategy* CAIStrategyCenter::MakeRecipe(EAIStrategyRecipe recipe, bool flag) {
  const char* name = AIStrategyRecipeName(recipe, flag);
  if (name == nullptr) return nullptr;
  bool created = false;
  CAIStrategy* strategy = BeginStrategy(name, &created);
  // The steps append, so running them on a finished strategy would double its schedules and waves.
  if (!created) return strategy;
  // Installed steps get the centre itself and call its Add methods directly. The built-in recipe
  // goes through the sink and is also given the player's time factor, or 1 without a player.
  if (g_apfnAIRecipeSteps[recipe] != nullptr) {
    g_apfnAIRecipeSteps[recipe](*this, flag);
  } else {
    CAICenterRecipeSink sink(*this);
    AIRunRecipe(sink, recipe, flag, m_pAIPlayer != nullptr ? m_pAIPlayer->GetTimeFactor().fFactor : 1.0f);
  }
  return strategy;
}

// ---- Authoring.

const SEntityType* CAIStrategyCenter::PlayerType(DWORD uniqueId) const {
  const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
  // Index 0 means that no type has this id. Otherwise the type returned is the one belonging to
  // this player's slot.
  if (index == 0 || m_pAIPlayer == nullptr) return nullptr;
  return GetPlayerEntityType(index, m_pAIPlayer->GetSlot());
}

// Returns 0 on every path, so the result does not tell whether a schedule was added.
BYTE CAIStrategyCenter::AddSchedule(const char* className, const SAIScheduleArgs& args) {
  if (m_pCurrent == nullptr) return 0;
  // Schedules that need no type cannot come this way; AddFirstSchedule makes those.
  if (args.pType == nullptr) return 0;
  CAISchedule* schedule = AIRecipeSchedule(className, m_pAIPlayer, args);
  if (schedule == nullptr) {
    // The prefix keeps class names and ids apart in the set of logged keys.
    AILogSkippedStep(std::string("class ") + className, m_pCurrent->GetName().c_str(),
                     (std::string("no schedule class ") + className).c_str());
    return 0;
  }
  m_pCurrent->AddBuildSchedule(schedule);
  return 0;
}

BYTE CAIStrategyCenter::AddBuild(DWORD time, const SEntityType* type, LONG count) {
  SAIScheduleArgs args;
  args.dwTime = time;
  args.pType = type;
  args.lCount = count;
  args.dwFlags = 2;
  return AddSchedule("CAISchedule_Build", args);
}

BYTE CAIStrategyCenter::AddBuildById(DWORD time, DWORD uniqueId, LONG count) {
  const SEntityType* type = PlayerType(uniqueId);
  if (type == nullptr) {
    // Same key as in LogMissing, so an id missed by a build step and again by a mix entry is
    // logged once.
    AILogSkippedStep("id " + std::to_string(uniqueId), m_pCurrent != nullptr ? m_pCurrent->GetName().c_str() : "",
                     ("no type of id " + std::to_string(uniqueId)).c_str());
    return 0;
  }
  return AddBuild(time, type, count);
}

BYTE CAIStrategyCenter::AddUpgradeLine(DWORD time, DWORD uniqueId, LONG count, BYTE flag) {
  const SEntityType* type = PlayerType(uniqueId);
  if (type == nullptr) {
    AILogSkippedStep("id " + std::to_string(uniqueId), m_pCurrent != nullptr ? m_pCurrent->GetName().c_str() : "",
                     ("no type of id " + std::to_string(uniqueId)).c_str());
    return 0;
  }
  SAIScheduleArgs args;
  args.dwTime = time;
  args.pType = type;
  args.lCount = count;
  args.bFlag = flag;
  return AddSchedule("CAISchedule_UpgradeLine", args);
}

BYTE CAIStrategyCenter::AddMaintainCapacity(DWORD time, const SEntityType* type) {
  SAIScheduleArgs args;
  args.dwTime = time;
  args.pType = type;
  return AddSchedule("CAISchedule_MaintainCapacity", args);
}

void CAIStrategyCenter::AddResearch(const SEntityType* type, DWORD time) {
  if (m_pCurrent == nullptr || type == nullptr) return;
  m_pCurrent->AddResearch(type, time);
}

void CAIStrategyCenter::AddResearchById(DWORD uniqueId, DWORD time) {
  const SEntityType* type = PlayerType(uniqueId);
  if (type == nullptr) {
    AILogSkippedStep("id " + std::to_string(uniqueId), m_pCurrent != nullptr ? m_pCurrent->GetName().c_str() : "",
                     ("no type of id " + std::to_string(uniqueId)).c_str());
    return;
  }
  AddResearch(type, time);
}

void CAIStrategyCenter::AddWave(BYTE unitClass, LONG count, BYTE condition) {
  // The order of the calls is the order of the units. Entries beyond kMostEntries are lost.
  if (m_pCurrent != nullptr) m_pCurrent->m_Sequence.Append(unitClass, count, condition);
}

void CAIStrategyCenter::SetDisplayName(const char* text) {
  if (m_pCurrent != nullptr) m_pCurrent->m_DisplayName = text != nullptr ? text : "";
}

void CAIStrategyCenter::LogMissing(DWORD uniqueId) const {
  AILogSkippedStep("id " + std::to_string(uniqueId), m_pCurrent != nullptr ? m_pCurrent->GetName().c_str() : "",
                   ("no type of id " + std::to_string(uniqueId)).c_str());
}

// For schedules that are given only a time, such as the housing and supply classes. They enter the
// same list, sorted by time with the rest.
void CAIStrategyCenter::AddFirstSchedule(const char* className, DWORD time) {
  if (m_pCurrent == nullptr) return;
  SAIScheduleArgs args;
  args.dwTime = time;
  CAISchedule* schedule = AIRecipeSchedule(className, m_pAIPlayer, args);
  if (schedule == nullptr) {
    AILogSkippedStep(std::string("class ") + className, m_pCurrent->GetName().c_str(),
                     (std::string("no schedule class ") + className).c_str());
    return;
  }
  m_pCurrent->AddBuildSchedule(schedule);
}

DWORD CAIStrategyCenter::LatestBuildTime() const {
  // The list is sorted by due time, so its tail is the latest. An empty list gives 0.
  if (m_pCurrent == nullptr || m_pCurrent->m_BuildList.tail == nullptr) return 0;
  return static_cast<const CAISchedule*>(m_pCurrent->m_BuildList.tail)->m_dwStartTime;
}

BYTE CAIStrategyCenter::AddRaceCapacity(BYTE race, DWORD time) {
  if (race > 2) return 0;
  // A time of 0 means together with the last build: if that is due at 90000, the three capacity
  // schedules are due at 90000 as well.
  const DWORD due = time == 0 ? LatestBuildTime() : time;
  const DWORD* ids = AIRecipeCapacityIds(static_cast<EAIRecipeRace>(race));
  for (int i = 0; i < 3; ++i) {
    const SEntityType* type = PlayerType(ids[i]);
    if (type == nullptr) {
      LogMissing(ids[i]);
      // One missing type does not stop the others from being added.
      continue;
    }
    AddMaintainCapacity(due, type);
  }
  return 0;
}

float CAIStrategyCenter::ResearchDuration(DWORD uniqueId) const {
  const SEntityType* type = PlayerType(uniqueId);
  // An unknown id and a type without produce data both give 0, so a caller cannot tell them from a
  // research that takes no time.
  return type != nullptr && type->OnProduceShell ? type->OnProduceShell->fBuildTime : 0.0f;
}

void CAIStrategyCenter::AddDaravezazResearchChain(float start) {
  // Works on m_pCurrent like the other steps, so a strategy must have been begun before.
  CAICenterRecipeSink sink(*this);
  AIRunDaravezazChain(sink, start);
}

// ---- The choice.

void CAIStrategyCenter::ReadChoice() {
  // The console is asked once; later changes there have no effect on this centre, even after a
  // load. Without a player the mark stays 0, so a later call can still read it.
  if (m_bChoiceRead != 0 || m_pAIPlayer == nullptr) return;
  m_lChoice = g_AIConsole.GetScript(m_pAIPlayer->GetSlot());
  m_bChoiceRead = 1;
}

CAIStrategy* CAIStrategyCenter::RandomStrategy(BYTE race) {
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  const LONG level = facts.pfnDifficulty != nullptr && m_pAIPlayer != nullptr ? facts.pfnDifficulty(m_pAIPlayer->GetSlot()) : 2;
  // As in the constructor of CAIStrategy, a negative level counts as high. Without a difficulty
  // function or a player the level is 2, also high.
  const bool low = static_cast<DWORD>(level) < 2;
  // The limits below are running totals, so a recipe's share is the distance to the limit before
  // it. The same roll can give different recipes at low and high difficulty: for race 0 a roll of
  // 12 makes the Knight recipe at low and the Roc recipe at high.
  const float r = m_fRoll;
  switch (race) {
    case 0:
      // At low difficulty four recipes have 15 in 100 each and Balanced has the remaining 40. The
      // all-air recipe is left to high difficulty.
      if (low) {
        if (r < 15.0f) return MakeRecipe(eAIHumanAlmaKnight, false);
        if (r < 30.0f) return MakeRecipe(eAIHumanAlmaRoc, false);
        if (r < 45.0f) return MakeRecipe(eAIHumanAlmaRanger, false);
        if (r < 60.0f) return MakeRecipe(eAIHumanAlmaRush, false);
        return MakeRecipe(eAIHumanAlmaBalanced, false);
      }
      // Shares at high difficulty: Knight 10, Roc 15, Ranger 25, Rush 15, all air 20, Balanced 15.
      // A roll of 60 passes the limits 10, 25 and 50 and stops at 65, which is Rush.
      if (r < 10.0f) return MakeRecipe(eAIHumanAlmaKnight, false);
      if (r < 25.0f) return MakeRecipe(eAIHumanAlmaRoc, false);
      if (r < 50.0f) return MakeRecipe(eAIHumanAlmaRanger, false);
      if (r < 65.0f) return MakeRecipe(eAIHumanAlmaRush, false);
      // The flag asks for the variant, stored as "HumanAlmaAllAir Primary".
      if (r < 85.0f) return MakeRecipe(eAIHumanAlmaAllAir, true);
      return MakeRecipe(eAIHumanAlmaBalanced, false);
    case 1:
      if (r < 15.0f) return MakeRecipe(eAIHordeAlmaRush, false);
      if (r < 30.0f) return MakeRecipe(eAIHordeAlmaLizzard, false);
      if (r < 45.0f) return MakeRecipe(eAIHordeAlmaWyrm, false);
      if (r < 55.0f) return MakeRecipe(eAIHordeAlmaOgre, false);
      // The first four limits hold for both difficulties. A roll from 55 up to 80 gives all air at
      // high difficulty and falls through to Balanced at low, so Balanced has 20 in 100 at high
      // and 45 at low.
      if (!low && r < 80.0f) return MakeRecipe(eAIHordeAlmaAllAir, true);
      return MakeRecipe(eAIHordeAlmaBalanced, false);
    // SelectStrategy comes here with race 2 only; it answers null itself for races above that.
    default:
      if (low) {
        if (r < 15.0f) return MakeRecipe(eAIDarkAlmaAvenger, false);
        if (r < 30.0f) return MakeRecipe(eAIDarkAlmaSpawner, false);
        if (r < 45.0f) return MakeRecipe(eAIDarkAlmaNightmare, false);
        return MakeRecipe(eAIDarkAlmaBalanced, false);
      }
      if (r < 10.0f) return MakeRecipe(eAIDarkAlmaAvenger, false);
      if (r < 20.0f) return MakeRecipe(eAIDarkAlmaSpawner, false);
      if (r < 30.0f) return MakeRecipe(eAIDarkAlmaNightmare, false);
      if (r < 40.0f) return MakeRecipe(eAIDarkAlmaRush, false);
      // Half of all rolls at high difficulty end here, from 40 up to 90. The other five recipes
      // have 10 in 100 each.
      if (r < 90.0f) return MakeRecipe(eAIDarkGosuMassSpawner, false);
      return MakeRecipe(eAIDarkAlmaBalanced, false);
  }
}

CAIStrategy* CAIStrategyCenter::SelectStrategy() {
  if (m_pAIPlayer == nullptr) return nullptr;
  // Must come before m_lChoice is used below; on a new centre it has not been read yet.
  ReadChoice();
  const BYTE race = m_pAIPlayer->GetRace();
  const LONG c = m_lChoice;
  // Entry 0 of each table is never used, as choices start at 1. It is there so that the choice can
  // be the index without subtracting.
  static constexpr EAIStrategyRecipe kHuman[6] = {eAIHumanAlmaBalanced, eAIHumanAlmaBalanced, eAIHumanAlmaRush,
                                                  eAIHumanAlmaRanger,   eAIHumanAlmaRoc,      eAIHumanAlmaKnight};
  static constexpr EAIStrategyRecipe kHorde[6] = {eAIHordeAlmaBalanced, eAIHordeAlmaBalanced, eAIHordeAlmaRush,
                                                  eAIHordeAlmaLizzard,  eAIHordeAlmaWyrm,     eAIHordeAlmaOgre};
  static constexpr EAIStrategyRecipe kDark[8] = {eAIDarkAlmaBalanced,  eAIDarkAlmaBalanced, eAIDarkAlmaSpawner,
                                                 eAIDarkAlmaNightmare, eAIDarkAlmaAvenger,  eAIDarkAlmaBeholder,
                                                 eAIDarkGosuMassSkeleton, eAIDarkGosuMassSpawner};
  switch (race) {
    case 0:
      // A choice of 0, a negative one or one above 5 goes to the roll. Choice 4 makes the Roc
      // recipe, without its variant flag.
      return c >= 1 && c <= 5 ? MakeRecipe(kHuman[c], false) : RandomStrategy(race);
    case 1:
      return c >= 1 && c <= 5 ? MakeRecipe(kHorde[c], false) : RandomStrategy(race);
    case 2:
      // This race has two more recipes to choose from, so 6 and 7 are valid here while they mean
      // random for the other two.
      return c >= 1 && c <= 7 ? MakeRecipe(kDark[c], false) : RandomStrategy(race);
    default: {
      // Logged once per process, with the race that came first. The caller gets null and has to
      // manage without a strategy.
      static bool s_bLogged = false;
      if (!s_bLogged) {
        s_bLogged = true;
        XxxLog("AI strategy centre: no strategies for race %d", static_cast<int>(race));
      }
      return nullptr;
    }
  }
}
