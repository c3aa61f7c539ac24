/*
 * Four kinds of timed production goals for the computer player, each able to tell whether its goal
 * is met and to order what is still lacking. Execute asks IsDone first and returns false without
 * ordering when the goal holds; otherwise it places at most one request. Upgrades go to the
 * player's production plans, while housing and buildings go to its workers part. The schedules
 * keep no record of what they ordered: IsDone works it out anew from the player's counts and
 * capacities. Saving and loading share one SerializeOwn in each class that has own fields, so both
 * follow the same field order.
 */
#include "ai/production/AIBuildSchedules.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIWorkers.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AIBuildingUpgradeCreator, CAISchedule_BuildingUpgrade);
AI_DEFINE_CREATOR(g_AIUpgradeLineCreator, CAISchedule_UpgradeLine);
AI_DEFINE_CREATOR(g_AIHumanHousingCreator, CAISchedule_HumanHousing1);
AI_DEFINE_CREATOR(g_AIBuildCreator, CAISchedule_Build);

// The production plan's option an upgrade is ordered with: it is made at
// whichever producer of the type frees first.
constexpr DWORD kScheduleUpgradeOption = CAIPlan_Produce::kFlagRelaxed;

// The count of a type: live units and the modules producing it; pending:
// the modules alone.
DWORD ScheduleCountOf(const CAIPlayer* player, const SEntityType* type) {
  // A missing player or type counts as zero, so callers can pass an unresolved reference straight
  // in.
  return player != nullptr && type != nullptr ? player->CountOwned(type) : 0;
}
DWORD SchedulePendingOf(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwnedGoals(type) : 0;
}

// With a null player or type nothing is planned, and the caller isn't told.
void ScheduleOrderProduction(CAIPlayer* player, const SEntityType* type, bool upgrade) {
  if (player == nullptr || type == nullptr) return;
  (void)player->NewProducePlan(type, nullptr, upgrade ? kScheduleUpgradeOption : 0, nullptr);
}

// Fills the single byte written before it up to four bytes. The three bytes belong to the saved
// layout, so dropping them would shift everything read afterwards.
void ScheduleSerializePadding(CXxxMemStream& stream) {
  BYTE padding[3] = {0, 0, 0};
  SerializeValue(stream, padding, padding + 3);
}
}  // namespace

// An empty reference is valid in a save. One that is set but resolves to no type throws on
// loading, so a damaged record is rejected here rather than acting later as a schedule without a
// type.
void AISerializeScheduleType(CXxxMemStream& stream, SAITypeReference& reference) {
  reference.Serialize(stream);
  if (!stream.IsSaving() && reference.IsSet() && reference.Resolve() == nullptr) throw CXxxException(XXX_E_BADFORMAT);
}

// The produce check counts equivalents of the type as well. Without one, only the type itself can
// be counted, and a from that names a different type gives 0.
DWORD AILineCount(const CAIPlayer* player, const SEntityType* type, const SEntityType* from) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  if (check != nullptr) return check->CountOwnOfEquivalents(type, from);
  return from == nullptr || from == type ? ScheduleCountOf(player, type) : 0;
}

// ---- Building upgrade.

CAISchedule_BuildingUpgrade::CAISchedule_BuildingUpgrade(CAIPlayer* player, DWORD startTime, const SEntityType* a,
                                                         const SEntityType* b, const SEntityType* c,
                                                         const SEntityType* d) {
  InitSchedule(player, startTime);
  m_Upgrade.Set(a);
  m_Result.Set(b);
  m_SecondUpgrade.Set(c);
  m_SecondResult.Set(d);
}

// Mirrors SerializeState: the base constructor takes the stream first, then the own fields follow.
CAISchedule_BuildingUpgrade::CAISchedule_BuildingUpgrade(SAILoad, CXxxMemStream& stream)
    : CAISchedule(kAILoad, stream) {
  SerializeOwn(stream);
}

void CAISchedule_BuildingUpgrade::SerializeOwn(CXxxMemStream& stream) {
  AISerializeScheduleType(stream, m_Upgrade);
  AISerializeScheduleType(stream, m_Result);
  AISerializeScheduleType(stream, m_SecondUpgrade);
  AISerializeScheduleType(stream, m_SecondResult);
}

void CAISchedule_BuildingUpgrade::SerializeState(CXxxMemStream& stream) {
  CAISchedule::SerializeState(stream);
  SerializeOwn(stream);
}

bool CAISchedule_BuildingUpgrade::IsDone() {
  const SEntityType* c = m_SecondUpgrade.Resolve();
  const SEntityType* d = m_SecondResult.Resolve();
  // The second stage is tested first because it can outlive the first. If the player owns one d
  // but no b, and no a is pending, the tests below would report not done and a would be ordered
  // again. The stage counts only when both c and d are set.
  if (c != nullptr && d != nullptr && (ScheduleCountOf(m_pAIPlayer, d) != 0 || SchedulePendingOf(m_pAIPlayer, c) != 0)) return true;
  if (ScheduleCountOf(m_pAIPlayer, m_Result.Resolve()) != 0) return true;
  return SchedulePendingOf(m_pAIPlayer, m_Upgrade.Resolve()) != 0;
}

bool CAISchedule_BuildingUpgrade::Execute() {
  if (IsDone()) return false;
  // Only the first upgrade is ever ordered here; the second pair serves IsDone alone.
  ScheduleOrderProduction(m_pAIPlayer, m_Upgrade.Resolve(), true);
  return true;
}

_VirtualStruct* CAISchedule_BuildingUpgrade::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_BuildingUpgrade>(stream);
}

// ---- Upgrade line.

CAISchedule_UpgradeLine::CAISchedule_UpgradeLine(CAIPlayer* player, DWORD startTime, DWORD count,
                                                 const SEntityType* type, BYTE flag) {
  InitSchedule(player, startTime);
  m_Type.Set(type);
  m_dwCount = count;
  m_ucFlag = flag;
}

CAISchedule_UpgradeLine::CAISchedule_UpgradeLine(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {
  SerializeOwn(stream);
}

void CAISchedule_UpgradeLine::SerializeOwn(CXxxMemStream& stream) {
  AISerializeScheduleType(stream, m_Type);
  SerializeValue(stream, m_dwCount);
  SerializeValue(stream, m_ucFlag);
  ScheduleSerializePadding(stream);
}

void CAISchedule_UpgradeLine::SerializeState(CXxxMemStream& stream) {
  CAISchedule::SerializeState(stream);
  SerializeOwn(stream);
}

bool CAISchedule_UpgradeLine::IsDone() {
  const SEntityType* type = m_Type.Resolve();
  // The type is passed as its own starting point too, so the fallback without a produce check
  // still counts it. A count of 0 is done at once.
  return AILineCount(m_pAIPlayer, type, type) >= m_dwCount;
}

bool CAISchedule_UpgradeLine::Execute() {
  if (IsDone()) return false;
  CAIP_TypeInfo* info = AIGetTypeInfoPart(m_pAIPlayer);
  const SAITypeInfo* record = info != nullptr ? info->GetTypeInfo(m_Type.Resolve()) : nullptr;
  // What gets ordered is the record's previous stage, not the type being counted. Flag 0 orders it
  // with the upgrade option, any other value as a plain production. Without type info the order is
  // null and no plan is made, yet Execute still returns true.
  ScheduleOrderProduction(m_pAIPlayer, record != nullptr ? record->pPreviousStage : nullptr, m_ucFlag == 0);
  return true;
}

_VirtualStruct* CAISchedule_UpgradeLine::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_UpgradeLine>(stream);
}

// ---- Housing.

CAISchedule_HumanHousing1::CAISchedule_HumanHousing1(CAIPlayer* player, DWORD startTime) {
  InitSchedule(player, startTime);
}

bool CAISchedule_HumanHousing1::IsDone() {
  // Done without a player, which also keeps Execute from going further.
  if (m_pAIPlayer == nullptr) return true;
  const LONG provided = m_pAIPlayer->GetCapacity(true);
  const LONG used = m_pAIPlayer->GetUsedCapacity();
  // Overfull housing counts as no free room: 40 provided and 45 used give 0, not -5.
  const LONG free = provided > used ? provided - used : 0;
  if (free < kLeastFree) return false;
  // Both tests must hold. The fixed minimum matters while few places are used; the factor makes
  // the required reserve grow with the number used.
  return static_cast<float>(provided) >= static_cast<float>(used) * kMargin;
}

bool CAISchedule_HumanHousing1::Execute() {
  if (IsDone()) return false;
  if (CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer)) {
    SAIBuildingRequest request;
    request.pType = AIRaceType(m_pAIPlayer, kAIRaceHuman, kHousingEntry);
    // If the race table gives no type, no request is made.
    if (request.pType != nullptr) (void)workers->PlanBuilding(request);
  }
  return true;
}

_VirtualStruct* CAISchedule_HumanHousing1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_HumanHousing1>(stream);
}

// ---- Build.

CAISchedule_Build::CAISchedule_Build(CAIPlayer* player, DWORD startTime, DWORD count, BYTE flags,
                                     const SEntityType* type) {
  InitSchedule(player, startTime);
  m_dwCount = count;
  m_ucFlags = flags;
  m_Type.Set(type);
}

CAISchedule_Build::CAISchedule_Build(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {
  SerializeOwn(stream);
}

// The order differs from the upgrade line's: here the count and the padded flags come before the
// type. Changing it would break existing saves.
void CAISchedule_Build::SerializeOwn(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwCount);
  SerializeValue(stream, m_ucFlags);
  ScheduleSerializePadding(stream);
  AISerializeScheduleType(stream, m_Type);
}

void CAISchedule_Build::SerializeState(CXxxMemStream& stream) {
  CAISchedule::SerializeState(stream);
  SerializeOwn(stream);
}

bool CAISchedule_Build::IsDone() {
  const SEntityType* type = m_Type.Resolve();
  // The player's produce check is made when something is first planned:
  // the first building's schedule asks for it, else it would count as done
  // before anything was ever built.
  const CAIP_ProduceCheck* check = type != nullptr ? AIEnsureProduceCheck(m_pAIPlayer) : nullptr;
  if (type == nullptr || check == nullptr) return true;
  // Unmet requirements count as done, so nothing is ordered for now. The answer isn't stored, and
  // a later call can turn to not done once they are met.
  if (!check->MeetsBuildRequirements(type)) return true;
  return AILineCount(m_pAIPlayer, type, nullptr) >= m_dwCount;
}

bool CAISchedule_Build::Execute() {
  if (IsDone()) return false;
  // The plain getter is enough, since IsDone has just made sure that the check exists.
  const CAIP_ProduceCheck* check = AIGetProduceCheck(m_pAIPlayer);
  // Returns false as IsDone would, although the count is still short; a false result therefore
  // doesn't prove that the goal was reached.
  if (check != nullptr && check->IsBuildInProgress(nullptr) != nullptr) return false;
  if (CAIP_Workers* workers = AIGetWorkers(m_pAIPlayer)) {
    SAIBuildingRequest request;
    request.pType = m_Type.Resolve();
    // Only the main base bit of the flags is looked at; without it the request carries no flags.
    request.dwFlags = (m_ucFlags & kAtMainBase) != 0 ? kMainBaseRequest : 0;
    (void)workers->PlanBuilding(request);
  }
  return true;
}

_VirtualStruct* CAISchedule_Build::Create(CXxxMemStream& stream) { return AICreateFromStream<CAISchedule_Build>(stream); }
