/*
 * Checks whether the computer player needs a supply building or a replacement building, and passes
 * the request to the worker part. The schedules reach these questions through one table of
 * function pointers that every player shares; it starts with the game's answers and can be
 * replaced entry by entry. Execute of the supply schedule runs its own IsDone and plans when that
 * fails. In the capacity schedule the planning sits inside IsDone, so merely asking can place an
 * order. Two static maker objects tie the class names to the functions that build the schedules.
 */
#include "ai/production/AISchedule.h"

#include "ai/analysis/AIRaceTables.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIStrategy.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {
AI_DEFINE_CREATOR(g_AIHordeSupplyScheduleCreator, CAISchedule_HordeSupply1);
AI_DEFINE_CREATOR(g_AIMaintainCapacityScheduleCreator, CAISchedule_MaintainCapacity);

// The first player argument goes to AINew, the second is the constructor's own. The arguments'
// type becomes the type to keep up.
CAISchedule* AINewMaintainCapacitySchedule(CAIPlayer* player, const SAIScheduleArgs& args) {
  return AINew<CAISchedule_MaintainCapacity>(player, player, args.dwTime, args.pType);
}
// The type in the arguments is not passed on: this schedule looks its building up in the race
// table when it runs.
CAISchedule* AINewHordeSupplySchedule(CAIPlayer* player, const SAIScheduleArgs& args) {
  return AINew<CAISchedule_HordeSupply1>(player, player, args.dwTime);
}
// The strategies' build lists make both by class name.
const CAIScheduleMaker g_AIMaintainCapacityMaker(CAISchedule_MaintainCapacity::AIClassName(),
                                                 &AINewMaintainCapacitySchedule);
const CAIScheduleMaker g_AIHordeSupplyMaker(CAISchedule_HordeSupply1::AIClassName(), &AINewHordeSupplySchedule);

// ---- The game's answers.

// The supply a type provides (the positive words of its headroom record
// for the kind).
float ProvidedSupply(const SEntityType* type, int kind) {
  // A kind outside the headroom table would read past the array, so it counts as no supply, like a
  // null type.
  if (type == nullptr || !type->SquareBaseShell || kind < 0 || kind >= kHeadroomKindCount) return 0.0f;
  const signed char value = type->SquareBaseShell->HeadRoom[kind];
  // The byte is signed: 8 yields 8.0, while -2, a type that uses supply, yields 0.
  return value > 0 ? static_cast<float>(value) : 0.0f;
}

// Both results are zeroed first, so a player without a record or with a race outside the table
// reports 0 and 0. The supply test then fails, since 0 left is below the 7 it asks for.
void GameSupply(CAIPlayer* player, float* used, float* capacity) {
  *used = 0.0f;
  *capacity = 0.0f;
  const SPlayerRecord* record = player != nullptr ? player->GetPlayerRecord() : nullptr;
  const int kind = player != nullptr ? player->GetRace() : 0;
  if (record == nullptr || kind < 0 || kind >= kHeadroomKindCount) return;
  LONG provided = record->aiHeadroomProvided[kind];
  // The maximum caps what the buildings provide, and a maximum of 0 or less means no cap. With 120
  // provided and a maximum of 100 the capacity is 100.
  if (record->aiHeadroomMax[kind] > 0 && record->aiHeadroomMax[kind] < provided) provided = record->aiHeadroomMax[kind];
  *used = static_cast<float>(record->aiHeadroomUsed[kind]);
  *capacity = static_cast<float>(provided);
  // The supply buildings under way or planned.
  const SEntityType* supply = AIRaceType(player, player->GetRace(), CAISchedule_HordeSupply1::kSupplyEntry);
  // Two supply buildings in progress at 8 each add 16 here. Without this the schedule would go on
  // asking for more until the first one stood.
  if (const CAIP_ProduceCheck* check = AIGetProduceCheck(player))
    *capacity += ProvidedSupply(supply, kind) * static_cast<float>(check->CountBuildsInProgress(supply));
}

// A missing worker part or a null type answers false, so callers may pass a race table lookup on
// without testing it.
bool GamePlanBuilding(CAIPlayer* player, const SEntityType* type, DWORD flags) {
  CAIP_Workers* workers = AIEnsureWorkers(player);
  if (workers == nullptr || type == nullptr) return false;
  SAIBuildingRequest request;
  request.pType = type;
  request.dwFlags = flags;
  return workers->PlanBuilding(request);
}

bool GameCanBuildNow(CAIPlayer* player, const SEntityType* type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  // The null type asks for pending builds of whatever type, so one waiting building holds back the
  // replacement of another. The null tests stand first because the later calls use both pointers.
  return check != nullptr && type != nullptr && check->CountPendingBuilds(nullptr) == 0 &&
         check->MeetsBuildRequirements(type) && check->HasBuilder(type) && check->CanAffordBuild(type, false);
}

DWORD GameBuildsUnderWay(CAIPlayer* player, const SEntityType* type) {
  const CAIP_ProduceCheck* check = AIGetProduceCheck(player);
  // Buildings already begun and those still waiting in the plans are added together, so a plan
  // counts from the moment it is pending and is not made twice.
  return check != nullptr ? check->CountBuildsInProgress(type) + check->CountPendingBuilds(type) : 0;
}

// The entries are matched by position and must stay in the order of the struct's members.
const SAIScheduleFacts kAIGameScheduleFacts = {&GameSupply, &GamePlanBuilding, &GameCanBuildNow, &GameBuildsUnderWay};
SAIScheduleFacts g_AIScheduleFacts = kAIGameScheduleFacts;

}  // namespace

void AISetScheduleFacts(const SAIScheduleFacts* facts) {
  // The table goes back to the game's answers before anything is replaced, so calls do not add up.
  // Setting just pfnSupply and later just pfnCanBuildNow leaves pfnSupply at the game's function
  // again.
  g_AIScheduleFacts = kAIGameScheduleFacts;
  if (facts == nullptr) return;
  if (facts->pfnSupply != nullptr) g_AIScheduleFacts.pfnSupply = facts->pfnSupply;
  if (facts->pfnPlanBuilding != nullptr) g_AIScheduleFacts.pfnPlanBuilding = facts->pfnPlanBuilding;
  if (facts->pfnCanBuildNow != nullptr) g_AIScheduleFacts.pfnCanBuildNow = facts->pfnCanBuildNow;
  if (facts->pfnBuildsUnderWay != nullptr) g_AIScheduleFacts.pfnBuildsUnderWay = facts->pfnBuildsUnderWay;
}

// The reference is to the live table, so a later AISetScheduleFacts shows through it. The
// eye-tower schedule plans its buildings through this table too.
const SAIScheduleFacts& AIScheduleFacts() { return g_AIScheduleFacts; }

// ---- The supply schedule.

bool CAISchedule_HordeSupply1::IsDone() {
  float used = 0.0f;
  float capacity = 0.0f;
  AIScheduleFacts().pfnSupply(m_pAIPlayer, &used, &capacity);
  // The fixed margin rules small armies and the factor large ones; they meet near 93 supply in
  // use. With 40 used the capacity must reach 47 (the factor asks for 43), with 200 used it must
  // reach 215 (the margin asks for 207).
  return capacity - used >= kLeastHeadroom && kUseFactor * used <= capacity;
}

bool CAISchedule_HordeSupply1::Execute() {
  if (m_pAIPlayer == nullptr) return false;
  const BYTE race = m_pAIPlayer->GetRace();
  const SEntityType* required = AIRaceType(m_pAIPlayer, race, kRequiredEntry);
  // This comes before the supply test, so the required type is asked for even when supply is
  // plentiful. Whether that plan succeeds does not affect the return value.
  if (required != nullptr && m_pAIPlayer->CountOwned(required) == 0)
    (void)AIScheduleFacts().pfnPlanBuilding(m_pAIPlayer, required, 0);
  if (IsDone()) return false;
  (void)AIScheduleFacts().pfnPlanBuilding(m_pAIPlayer, AIRaceType(m_pAIPlayer, race, kSupplyEntry), kSupplyFlags);
  // True reports that supply was short, not that a plan was made: the planner's answer is dropped.
  return true;
}

_VirtualStruct* CAISchedule_HordeSupply1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_HordeSupply1>(stream);
}

// ---- The capacity schedule.

CAISchedule_MaintainCapacity::CAISchedule_MaintainCapacity(CAIPlayer* player, DWORD startTime,
                                                           const SEntityType* type) {
  InitSchedule(player, startTime);
  m_Type.Set(type);
}

CAISchedule_MaintainCapacity::CAISchedule_MaintainCapacity(SAILoad, CXxxMemStream& stream)
    : CAISchedule(kAILoad, stream) {
  // The base has already read its part, so the reference follows in the order SerializeState
  // writes it.
  m_Type.Serialize(stream);
  // An unset reference is accepted. For a set one the index is bounded before the cast to int, so
  // a huge saved value cannot turn negative on its way into the type lookup.
  if (m_Type.IsSet() && (m_Type.dwIndex > 0xFFFF || GetPlayerEntityType(static_cast<int>(m_Type.dwIndex),
                                                                         m_Type.ucTable) == nullptr))
    throw CXxxException(XXX_E_BADFORMAT);
}

void CAISchedule_MaintainCapacity::SerializeState(CXxxMemStream& stream) {
  CAISchedule::SerializeState(stream);
  m_Type.Serialize(stream);
}

// Calling this has an effect: it may plan a building. A repeated call does not plan a second one
// while the first is pending or in progress, because the count of builds under way then ends it
// early.
bool CAISchedule_MaintainCapacity::IsDone() {
  const SEntityType* type = GetTargetType();
  if (type == nullptr || m_pAIPlayer == nullptr || type->OnBuildShell == nullptr) return true;
  // With none left there is nothing to maintain. The schedule adds to a type the player still owns
  // and does not bring back one that is lost.
  if (m_pAIPlayer->CountOwned(type) == 0) return true;
  const SAIScheduleFacts& facts = AIScheduleFacts();
  if (facts.pfnBuildsUnderWay(m_pAIPlayer, type) != 0 || !facts.pfnCanBuildNow(m_pAIPlayer, type)) return true;
  (void)facts.pfnPlanBuilding(m_pAIPlayer, type, kReplaceFlags);
  return true;
}

// IsDone is called for the planning it does. The false result tells the caller that this schedule
// asks for nothing further.
bool CAISchedule_MaintainCapacity::Execute() {
  (void)IsDone();
  return false;
}

_VirtualStruct* CAISchedule_MaintainCapacity::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAISchedule_MaintainCapacity>(stream);
}
