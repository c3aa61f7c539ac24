/*
 * Keeps timed goals in chains sorted by start time and lets a tactic work through them. At a
 * think, CAITactics_Schedule asks the schedules in turn IsDue, then IsDone, then Execute. A
 * research schedule answers from its resolved type reference, the player's counts and the produce
 * check, and acts by planning production. A chain may belong to the tactic or be lent to it, and
 * m_bOwnsList decides whether the tactic deletes and saves it. The load constructors read fields
 * in the order SerializeState writes them, so both must change together.
 */
#include "ai/strategy/AISchedule.h"

#include <cstring>

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIScheduleCreator, CAISchedule);
AI_DEFINE_CREATOR(g_AIScheduleResearchCreator, CAISchedule_Research);
AI_DEFINE_CREATOR(g_AIScheduleTacticCreator, CAITactics_Schedule);

// The most schedules one saved chain may hold.
constexpr DWORD kAISavedScheduleLimit = 1u << 16;
}  // namespace

// ---- The type reference.

void SAITypeReference::Set(const SEntityType* type) {
  if (type == nullptr) {
    *this = SAITypeReference();
    return;
  }
  DWORD index = 0;
  DWORD owner = 0;
  BYTE table = type->ucOwner;
  // The table where the record is actually found wins over its own owner byte; ucOwner and the
  // stored index serve only when the lookup fails. An owner above 14 becomes 255, the common
  // table.
  if (LocateEntityType(type, &index, &owner)) {
    table = owner <= kHighestPlayerTable ? static_cast<BYTE>(owner) : kCommonTable;
  } else {
    index = type->etiIndex.index;
  }
  dwIndex = index;
  dwUniqueId = type->etiIndex.dwUniqueId;
  ucTable = table <= kHighestPlayerTable ? table : kCommonTable;
}

const SEntityType* SAITypeReference::Resolve() const {
  if (!IsSet() || dwIndex > 0xFFFF) return nullptr;
  const SEntityType* type = GetPlayerEntityType(static_cast<int>(dwIndex), ucTable);
  // The unique id guards against a table whose record at this index is now another type.
  if (type == nullptr || type->etiIndex.dwUniqueId != dwUniqueId) return nullptr;
  return type;
}

void SAITypeReference::Serialize(CXxxMemStream& stream) {
  SerializeValue(stream, dwIndex);
  SerializeValue(stream, dwUniqueId);
  SerializeValue(stream, ucTable);
  BYTE padding[3] = {0, 0, 0};
  SerializeValue(stream, padding, padding + 3);
  if (!stream.IsSaving() && ucTable != kCommonTable && ucTable > kHighestPlayerTable)
    throw CXxxException(XXX_E_BADFORMAT);
}

// ---- The schedule base.

CAISchedule::CAISchedule(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) { SerializeSchedule(stream); }

void CAISchedule::InitSchedule(CAIPlayer* player, DWORD startTime) {
  Init(player);
  m_dwStartTime = startTime;
}

void CAISchedule::SerializeSchedule(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwStartTime);
  WriteCheckWord(stream);
}

void CAISchedule::SerializeState(CXxxMemStream& stream) {
  // Only the saving side handles the handle here: the load constructor runs the CAIP part first
  // and then calls SerializeSchedule directly.
  if (stream.IsSaving()) SerializeHandle(stream);
  SerializeSchedule(stream);
}

_VirtualStruct* CAISchedule::Create(CXxxMemStream& stream) { return AICreateFromStream<CAISchedule>(stream); }

// ---- The research schedule.

CAISchedule_Research::CAISchedule_Research(CAIPlayer* player, DWORD startTime, const SEntityType* research) {
  InitSchedule(player, startTime);
  m_Research.Set(research);
}

CAISchedule_Research::CAISchedule_Research(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {
  m_Research.Serialize(stream);
}

void CAISchedule_Research::SerializeState(CXxxMemStream& stream) {
  CAISchedule::SerializeState(stream);
  m_Research.Serialize(stream);
}

bool CAISchedule_Research::IsDone() {
  const SEntityType* type = GetTargetType();
  // An unresolvable research counts as done, so the tactic steps past it instead of blocking on
  // it.
  if (type == nullptr || m_pAIPlayer == nullptr) return true;
  if (m_pAIPlayer->CountOwnedGoals(type) != 0) return true;
  if (m_pAIPlayer->CountOwned(type) != 0) return true;
  // The produce check may not be made yet (nothing planned so far): the
  // first research asks for it, else it would count as done at once.
  const CAIP_ProduceCheck* check = AIEnsureProduceCheck(m_pAIPlayer);
  return check == nullptr || !check->HasProducer(type);
}

bool CAISchedule_Research::Execute() {
  // Besides avoiding a second order, this guarantees a player and a resolved type for the calls
  // below.
  if (IsDone()) return false;
  CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  if (production == nullptr) return false;
  (void)production->PlanProduction(GetTargetType(), nullptr, 0, nullptr, nullptr);
  return true;
}

_VirtualStruct* CAISchedule_Research::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_Research>(stream);
}

// ---- Chains of schedules.

void AIInsertScheduleByTime(_VElementChain& chain, CAISchedule* schedule) {
  if (schedule == nullptr) return;
  for (_VElement* element = chain.head; element != nullptr; element = element->next) {
    auto* other = static_cast<CAISchedule*>(element);
    // Strictly greater, so equal times stay in insertion order: 2000 added to 1000, 2000, 3000
    // lands just before 3000. Think relies on this sorting to stop early.
    if (other->m_dwStartTime > schedule->m_dwStartTime) {
      chain.Insert(schedule, element);
      return;
    }
  }
  chain.AddTail(schedule);
}

void AISerializeScheduleChain(CXxxMemStream& stream, _VElementChain& chain) {
  if (stream.IsSaving()) {
    chain.Save(stream);
    return;
  }
  static CVirtualClassType* const s_pChainType = XxxFindVirtualClassType("CAIChain");
  const DWORD id = XxxReadDword(stream);
  if (s_pChainType == nullptr || id != s_pChainType->GetIndex()) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD count = AISerializeCount(stream, 0, kAISavedScheduleLimit, 4, XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    CAISchedule* schedule = CVirtualClassType::LoadObjectAs<CAISchedule>(stream);
    if (schedule == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    // Added as soon as it is read, so the caller can still release it if a later element throws.
    // The saved order is kept without sorting again.
    chain.AddTail(schedule);
  }
}

// ---- The schedule tactic.

CAITactics_Schedule::CAITactics_Schedule(CAIPlayer* player, bool ownsList) {
  InitThink(player, kInterval);
  m_bOwnsList = ownsList ? 1 : 0;
  Activate();
}

CAITactics_Schedule::CAITactics_Schedule(const CAITactics_Schedule& other) : CAITactics(other) {
  // Two tactics never both own one chain: the copy walks it only.
  m_pSchedules = other.m_pSchedules;
  // The copy holds a bare pointer, so the chain must outlive its use here.
  m_bOwnsList = 0;
  m_Timer.Init(m_pAIPlayer, kInterval);
  Activate();
}

CAITactics_Schedule::CAITactics_Schedule(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  // A throwing constructor never reaches this class's destructor, so the partly read chain has to
  // be released here before the exception goes on.
  try {
    SerializeValue(stream, m_bOwnsList);
    BYTE present = 0;
    SerializeValue(stream, present);
    // A chain can be present only with the owns byte set, matching what SerializeState writes.
    if (m_bOwnsList > 1 || present > 1 || (present != 0 && m_bOwnsList == 0)) throw CXxxException(XXX_E_BADFORMAT);
    if (present != 0) {
      m_pSchedules = AINew<CAIChain>(m_pAIPlayer);
      AISerializeScheduleChain(stream, *m_pSchedules);
    }
  } catch (...) {
    ReleaseList();
    throw;
  }
}

CAITactics_Schedule::~CAITactics_Schedule() { ReleaseList(); }

void CAITactics_Schedule::ReleaseList() {
  _VElementChain* chain = m_pSchedules;
  m_pSchedules = nullptr;
  if (chain != nullptr && m_bOwnsList != 0) chain->Delete();
}

void CAITactics_Schedule::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  SerializeValue(stream, m_bOwnsList);
  // A lent chain is recorded as absent; after loading, the tactic has no chain until SetSchedules
  // hands it one again.
  BYTE present = m_bOwnsList != 0 && m_pSchedules != nullptr ? 1 : 0;
  SerializeValue(stream, present);
  if (present != 0) AISerializeScheduleChain(stream, *m_pSchedules);
}

void CAITactics_Schedule::Think() {
  if (m_pSchedules == nullptr) return;
  for (_VElement* element = m_pSchedules->head; element != nullptr; element = element->next) {
    auto* schedule = static_cast<CAISchedule*>(element);
    // Later schedules start no earlier, so the first one not due ends the walk. At clock 70000
    // with starts 0 (done), 60000 and 120000, the first is skipped and the second acts.
    if (!schedule->IsDue()) return;
    if (schedule->IsDone()) continue;
    (void)schedule->Execute();
    // Ends the think even when Execute gave no order, so a due, unfinished schedule holds back
    // those behind it.
    return;
  }
}

void CAITactics_Schedule::AddSchedule(CAISchedule* schedule) {
  if (schedule == nullptr) return;
  // With a chain already set, even a lent one, the schedule goes into that chain and ownership
  // stays as it was.
  if (m_pSchedules == nullptr) {
    m_pSchedules = AINew<CAIChain>(m_pAIPlayer);
    m_bOwnsList = 1;
  }
  AIInsertScheduleByTime(*m_pSchedules, schedule);
}

void CAITactics_Schedule::SetSchedules(_VElementChain* chain) {
  // Passing the chain already held only gives up ownership; releasing it first would delete the
  // very chain being set.
  if (chain == m_pSchedules) {
    m_bOwnsList = 0;
    return;
  }
  // Must come before the flag is cleared, since ReleaseList reads m_bOwnsList to decide on
  // deletion.
  ReleaseList();
  m_pSchedules = chain;
  m_bOwnsList = 0;
}

DWORD CAITactics_Schedule::GetTimeToNextBuild() const {
  if (m_pSchedules == nullptr || m_pAIPlayer == nullptr) return kNoBuildPending;
  const DWORD now = GetTime();
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  for (_VElement* element = m_pSchedules->head; element != nullptr; element = element->next) {
    auto* schedule = static_cast<CAISchedule*>(element);
    if (std::strcmp(schedule->GetClassName(), "CAISchedule_Build") != 0) continue;
    const SEntityType* type = schedule->GetTargetType();
    const DWORD owned = check != nullptr ? check->CountOwnOfEquivalents(type, nullptr)
                                         : (type != nullptr ? m_pAIPlayer->CountOwned(type) : 0);
    // Only a build whose time has come and whose count is met is passed over; a future one is
    // reported even if enough are owned. At 50000, a start of 80000 gives 30000, while a start of
    // 40000 with 1 of 2 owned gives 0. Testing the start against now first keeps the unsigned
    // subtraction from wrapping.
    if (owned < schedule->GetWantedCount() || schedule->m_dwStartTime > now)
      return schedule->m_dwStartTime > now ? schedule->m_dwStartTime - now : 0;
  }
  return kNoBuildPending;
}

_VirtualStruct* CAITactics_Schedule::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Schedule>(stream);
}
