/*
 * Holds one build plan of a computer player and the siege part that edits it while the game runs.
 * Makers link themselves into a global list, and AIMakeSchedule searches that list for a class by
 * name. A strategy owns its build and research lists, its unit mix and its siege part, and Release
 * frees them. Think runs the optional hook and then the siege part, which adds a siege building to
 * the owner's build list or takes its own order back. Saving writes the siege part before the
 * body, and the loading constructor reads them in that order.
 */
#include "ai/strategy/AIStrategy.h"

#include <cstring>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/strategy/recipes/AIRecipes.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AIStrategyCreator, CAIStrategy);

// Set to null before any constructor runs, so makers that are global objects in other source files
// can link themselves in, whatever order they start in.
CAIScheduleMaker* g_pAIFirstScheduleMaker = nullptr;
PFN_AISTRATEGYHOOK g_pfnAIDaravezazEarlyHookBody = nullptr;

// The hook's saved values.
constexpr DWORD kAINoHook = 0;
constexpr DWORD kAIDaravezazEarlyHookValue = 1;

// A flag byte of the record: 0 or 1.
void AIStrategyFlag(CXxxMemStream& stream, BYTE& flag) {
  SerializeValue(stream, flag);
  // Checked on reading only. The byte is unsigned, so 2 to 255 are refused.
  if (!stream.IsSaving() && flag > 1) throw CXxxException(XXX_E_BADFORMAT);
}

void AIStrategyText(CXxxMemStream& stream, std::string& text) {
  SerializeText(stream, text);
  if (!stream.IsSaving() && text.size() > kAIStrategyTextLimit) throw CXxxException(XXX_E_BADFORMAT);
}

// The siege unit and building of a race's record (none for Daravezaz).
void AISiegeTypes(const CAIPlayer* player, const SEntityType** unit, const SEntityType** building) {
  *unit = nullptr;
  *building = nullptr;
  const BYTE race = player->GetRace();
  // For other races, and for a record that is no CAIP_RaceTable, both outputs stay null, and the
  // siege part's Think then does nothing.
  if (race != kAIRaceHuman && race != kAIRaceHorde) return;
  const auto* table = dynamic_cast<const CAIP_RaceTable*>(player->GetRaceRecord(race));
  if (table == nullptr) return;
  *unit = table->GetEntry(race == kAIRaceHuman ? 19 : 18);
  *building = table->GetEntry(race == kAIRaceHuman ? 39 : 34);
}

// Compares unique ids, so two separate records of one type count as equal. Null equals nothing,
// not even another null.
bool AISameType(const SEntityType* a, const SEntityType* b) {
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}
}  // namespace

// ---- Schedule makers.

CAIScheduleMaker::CAIScheduleMaker(const char* className, PFN_AINEWSCHEDULE make)
    : m_pszClassName(className), m_pfnMake(make), m_pNext(g_pAIFirstScheduleMaker) {
  g_pAIFirstScheduleMaker = this;
}

CAIScheduleMaker::~CAIScheduleMaker() {
  // Walks the links rather than the makers, so taking out the head and taking out one from the
  // middle are the same assignment.
  for (CAIScheduleMaker** link = &g_pAIFirstScheduleMaker; *link != nullptr; link = &(*link)->m_pNext) {
    if (*link == this) {
      *link = m_pNext;
      return;
    }
  }
}

CAISchedule* AIMakeSchedule(const char* className, CAIPlayer* player, const SAIScheduleArgs& args) {
  if (className == nullptr || player == nullptr) return nullptr;
  // New makers go to the front, so of two with the same name the one made later is found first. A
  // maker without a function is passed over and the search goes on.
  for (CAIScheduleMaker* maker = g_pAIFirstScheduleMaker; maker != nullptr; maker = maker->m_pNext)
    if (std::strcmp(maker->m_pszClassName, className) == 0 && maker->m_pfnMake != nullptr)
      return maker->m_pfnMake(player, args);
  return nullptr;
}

void AIDaravezazEarlyHook(CAIStrategy& strategy) {
  // A test's body stands in for the hook's own steps.
  if (g_pfnAIDaravezazEarlyHookBody != nullptr) {
    g_pfnAIDaravezazEarlyHookBody(strategy);
    return;
  }
  AIRunDaravezazEarlyHook(strategy);
}

void AISetDaravezazEarlyHookBody(PFN_AISTRATEGYHOOK body) { g_pfnAIDaravezazEarlyHookBody = body; }

// ---- The production sequence.

void SAIProductionSequence::Append(BYTE unitClass, LONG count, BYTE condition) {
  // Entries past the limit are dropped without a sign: with 28 stored, a count of 5 adds two. A
  // count of 0 or less adds nothing.
  for (LONG i = 0; i < count && lCount < kMostEntries; ++i) {
    aucClass[lCount] = unitClass;
    aucCondition[lCount] = condition;
    ++lCount;
  }
}

LONG SAIProductionSequence::CountClass(BYTE unitClass, LONG limit) const {
  const LONG end = limit < lCount ? limit : lCount;
  LONG n = 0;
  for (LONG i = 0; i < end; ++i)
    if (aucClass[i] == unitClass) ++n;
  return n;
}

void SAIProductionSequence::Serialize(CXxxMemStream& stream) {
  SerializeValue(stream, lExtra);
  SerializeValue(stream, lCount);
  SerializeValue(stream, aucClass, aucClass + kMostEntries);
  SerializeValue(stream, aucCondition, aucCondition + kMostEntries);
  // Both arrays are stored whole, used or not, so the record's size does not depend on lCount. The
  // count is checked here because Append and CountClass use it as an array bound.
  if (!stream.IsSaving() && (lCount < 0 || lCount > kMostEntries || (lExtra != 0 && lExtra != 1)))
    throw CXxxException(XXX_E_BADFORMAT);
}

// ---- The siege part.

CAIStrategy::CSiege::CSiege(CAIPlayer* player, CAIStrategy* owner) : m_pOwner(owner) {
  m_pComposition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, BYTE{0}, DWORD{11});
  m_pComposition->m_Queue.dwOptions = SAICompositionQueue::kOptionFreeProducer;
}

CAIStrategy::CSiege::CSiege(SAILoad, CXxxMemStream& stream, CAIStrategy* owner) : m_pOwner(owner) {
  m_pComposition = AINew<CAIArmyComposition>(AIRequireStreamPlayer(stream), kAILoad, stream);
  // The destructor does not run for an object whose constructor throws, so the composition has to
  // be deleted here when the tail is bad.
  try {
    SerializeTail(stream);
  } catch (...) {
    m_pComposition->Delete();
    m_pComposition = nullptr;
    throw;
  }
}

CAIStrategy::CSiege::~CSiege() {
  if (m_pComposition != nullptr) m_pComposition->Delete();
}

void CAIStrategy::CSiege::SerializeTail(CXxxMemStream& stream) {
  SerializeValue(stream, m_lStartTime);
  AIStrategyFlag(stream, m_bOrdered);
  AIStrategyFlag(stream, m_bEnabled);
}

void CAIStrategy::CSiege::Save(CXxxMemStream& stream) {
  m_pComposition->SerializeComposition(stream);
  SerializeTail(stream);
}

// Finds the first build schedule for the building, whoever put it into the list, a recipe or the
// siege part.
CAISchedule* CAIStrategy::CSiege::FindSiegeBuild(const SEntityType* building) const {
  for (_VElement* e = m_pOwner->m_BuildList.head; e != nullptr; e = e->next) {
    auto* schedule = static_cast<CAISchedule*>(e);
    if (std::strcmp(schedule->GetClassName(), "CAISchedule_Build") == 0 &&
        AISameType(schedule->GetTargetType(), building))
      return schedule;
  }
  return nullptr;
}

// Runs at each think of the owner and moves between two states: with a level above 0 it plans
// siege units and one siege building, with level 0 it withdraws both. It does neither while
// disabled or before the start time.
void CAIStrategy::CSiege::Think() {
  CAIPlayer* player = m_pOwner->GetAIPlayer();
  if (player == nullptr || m_bEnabled == 0) return;
  if (static_cast<LONG>(player->GetClock()) < m_lStartTime) return;
  const SEntityType* unit = nullptr;
  const SEntityType* building = nullptr;
  AISiegeTypes(player, &unit, &building);
  if (unit == nullptr || building == nullptr) return;
  const CAIP_Team* team = AIGetTeam(player);
  // A missing team or a cleared siege flag gives level 0, so either one also withdraws an order
  // made earlier.
  const LONG level = team != nullptr && team->m_bSiege != 0 ? m_pOwner->GetSiegeLevel() : 0;
  if (level != 0) {
    m_pComposition->Register();
    m_pComposition->AddUnitType(unit, level, 0.0f);
    // This point is reached at each think with a level, so without the check a new building would
    // be ordered every time. A building the recipe planned also ends the step here. m_bOrdered
    // then stays 0, and the withdrawal below leaves the recipe's schedule alone.
    if (FindSiegeBuild(building) != nullptr) return;
    const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
    if (check == nullptr || !check->MeetsBuildRequirements(building)) return;
    // dwTime keeps its default of 0, so the order goes in as due at 0. The search after a load
    // recognises it by that time.
    SAIScheduleArgs args;
    args.pType = building;
    args.lCount = 1;
    args.dwFlags = 2;
    CAISchedule* schedule = AIMakeSchedule("CAISchedule_Build", player, args);
    // m_bOrdered is still 0 here, so the next think tries again.
    if (schedule == nullptr) return;
    m_bOrdered = 1;
    m_hOrdered = schedule->GetHandle();
    m_pOwner->AddBuildSchedule(schedule);
    return;
  }
  m_pComposition->Unregister();
  m_pComposition->AddUnitType(unit, 0, 0.0f);
  // Only a building this part ordered itself is taken out of the list.
  if (m_bOrdered == 0) return;
  CAISchedule* ordered = CAIHandle<CAISchedule>(m_hOrdered).Get();
  if (ordered == nullptr) {
    // After a load: the first siege building schedule due at 0.
    for (_VElement* e = m_pOwner->m_BuildList.head; e != nullptr && ordered == nullptr; e = e->next) {
      auto* schedule = static_cast<CAISchedule*>(e);
      if (schedule->m_dwStartTime == 0 && std::strcmp(schedule->GetClassName(), "CAISchedule_Build") == 0 &&
          AISameType(schedule->GetTargetType(), building))
        ordered = schedule;
    }
  }
  if (ordered == nullptr) return;
  m_bOrdered = 0;
  m_hOrdered = CXxxObjectHandle();
  m_pOwner->m_BuildList.RemoveAndDelete(ordered);
}

// ---- The strategy.

CAIStrategy::CAIStrategy(CAIPlayer* player, const char* name) {
  Init(player);
  m_Name = name != nullptr ? name : "";
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  const LONG difficulty = facts.pfnDifficulty != nullptr ? facts.pfnDifficulty(player->GetSlot()) : 2;
  // The cast turns a negative difficulty into a huge number, so -1 counts as high, like 2 and
  // above. Only 0 and 1 are low.
  m_bHighDifficulty = static_cast<DWORD>(difficulty) >= 2 ? 1 : 0;
  m_pSiege = AINew<CSiege>(player, player, this);
}

CAIStrategy::CAIStrategy(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  try {
    m_pSiege = AINew<CSiege>(m_pAIPlayer, kAILoad, stream, this);
    SerializeBody(stream);
  } catch (...) {
    // A constructor that throws gets no call of ~CAIStrategy, so what was read so far is freed
    // here.
    Release();
    throw;
  }
}

CAIStrategy::~CAIStrategy() { Release(); }

// Called by the destructor and after a failed load. Think, SetSiege and SerializeState use
// m_pSiege without a check, so the strategy cannot be used after this.
void CAIStrategy::Release() {
  delete m_pUnitMix;
  m_pUnitMix = nullptr;
  if (m_pSiege != nullptr) m_pSiege->Delete();
  m_pSiege = nullptr;
  m_ResearchList.DeleteAll();
  m_BuildList.DeleteAll();
}

CAIClassRegistration* CAIStrategy::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration("CAIStrategy");
  return s_pRegistration;
}

CVirtualClassType* CAIStrategy::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("CAIStrategy");
  return s_pClassType;
}

void CAIStrategy::SerializeState(CXxxMemStream& stream) {
  // On reading, the loading constructor has to take the handle and the siege part itself; only the
  // body is shared by both directions.
  if (stream.IsSaving()) {
    SerializeHandle(stream);
    m_pSiege->Save(stream);
  }
  SerializeBody(stream);
}

void CAIStrategy::SerializeBody(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  WriteCheckWord(stream);
  m_Sequence.Serialize(stream);
  SerializeValue(stream, m_lTacticStart);
  AIStrategyText(stream, m_LayoutName);
  AIStrategyText(stream, m_Name);
  AIStrategyText(stream, m_DisplayName);
  AISerializeScheduleChain(stream, m_BuildList);
  AISerializeScheduleChain(stream, m_ResearchList);
  // Tells the reader whether a unit mix follows. A strategy without one writes 0 and no queue.
  DWORD mix = m_pUnitMix != nullptr ? 1 : 0;
  DWORD reserved = 0;
  SerializeValue(stream, mix);
  SerializeValue(stream, reserved);
  if (loading && mix != 0) m_pUnitMix = new SAICompositionQueue();
  if (m_pUnitMix != nullptr) m_pUnitMix->Serialize(stream);
  // A function's address means nothing in another run, so the hook is stored as a number. Any
  // value other than 1 loads as no hook.
  DWORD hook = m_pfnHook == &AIDaravezazEarlyHook ? kAIDaravezazEarlyHookValue : kAINoHook;
  SerializeValue(stream, hook);
  if (loading) m_pfnHook = hook == kAIDaravezazEarlyHookValue ? &AIDaravezazEarlyHook : nullptr;
  AIStrategyFlag(stream, m_bExpansionAllowed);
  SerializeValue(stream, m_lEarliestExpansion);
  SerializeValue(stream, m_bOption);
  AIStrategyFlag(stream, m_bHighDifficulty);
  AIStrategyFlag(stream, m_bExpansionSite);
  AIStrategyFlag(stream, m_bKeepToPlan);
  SerializeValue(stream, m_lLateGame);
  AIStrategyFlag(stream, m_bMayGiveWay);
  WriteCheckWord(stream);
}

void CAIStrategy::SetUnitMixParameter(DWORD value) {
  if (m_pUnitMix == nullptr) m_pUnitMix = new SAICompositionQueue();
  m_pUnitMix->dwParameter = value;
}

void CAIStrategy::SetUnitMixEntry(const SEntityType* type, float ratio, DWORD flag, float limit) {
  if (m_pUnitMix == nullptr) m_pUnitMix = new SAICompositionQueue();
  m_pUnitMix->SetEntry(type, ratio, flag, limit, 0, 0);
}

void CAIStrategy::AddResearch(const SEntityType* type, DWORD time) {
  AIInsertScheduleByTime(m_ResearchList, AINew<CAISchedule_Research>(m_pAIPlayer, m_pAIPlayer, time, type));
}

// The list owns the schedule from here on and Release deletes it. The centre's LatestBuildTime
// relies on the order by time, as it reads the tail.
void CAIStrategy::AddBuildSchedule(CAISchedule* schedule) { AIInsertScheduleByTime(m_BuildList, schedule); }

void CAIStrategy::SetSiege(BYTE enabled, LONG startTime) {
  m_pSiege->m_bEnabled = enabled;
  // A start time of 0 asks for the default, GetTimeValue(8, 0). Without a player it stays 0.
  m_pSiege->m_lStartTime = startTime == 0 && m_pAIPlayer != nullptr ? m_pAIPlayer->GetTimeValue(8, 0) : startTime;
}

LONG CAIStrategy::GetSiegeLevel() const {
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (bases == nullptr) return 0;
  // The largest single enemy base decides, not the sum: bases of 2 and 2 planned members give
  // level 2, while one base of 5 gives level 4.
  DWORD most = 0;
  for (const CAIP_BaseEnemy* base : bases->GetEnemyBases())
    if (base != nullptr && base->CountPlannedMembers() > most) most = base->CountPlannedMembers();
  if (most == 0) return 0;
  if (most <= 2) return 2;
  if (most <= 4) return 3;
  return 4;
}

void CAIStrategy::Activate() {
  // Attack mode is the opposite of the high difficulty flag, which a recipe may have raised after
  // the constructor set it.
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer)) military->m_bAttackMode = m_bHighDifficulty == 0 ? 1 : 0;
  // The main base's layout plan comes with the base plans: until then the
  // largest base has no layout to look up.
}

void CAIStrategy::Think() {
  // The hook goes first, so the siege part sees in the same think what the hook changed.
  if (m_pfnHook != nullptr) m_pfnHook(*this);
  m_pSiege->Think();
}

_VirtualStruct* CAIStrategy::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIStrategy>(stream); }
