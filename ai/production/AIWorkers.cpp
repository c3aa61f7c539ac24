/*
 * Runs the worker part of a computer player: it times a build penalty, averages the workers'
 * position and turns building requests into build plans. PlanBuilding puts a request through the
 * checks its flags ask for, settles a place and hands the plan to the player. It leaves its
 * outcome in the place-found flag and, on failure, in the worker timer's delay; SerializeTail
 * stores both with the penalty's end. The part is made on demand by AIEnsureWorkers, so
 * AIGetWorkers can return null until then.
 */
#include "ai/production/AIWorkers.h"

#include <algorithm>

#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIBuilder.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "gamedata/entities/ConstructionShells.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

// A penalty is only ever lengthened: at clock 10000, 5 seconds sets the end to 15000, and a later
// call that would end sooner changes nothing.
void CAIP_Workers::SetBuildPenalty(DWORD seconds) {
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0;
  const DWORD until = now + seconds * 1000u;
  if (until > m_dwPenaltyUntil) m_dwPenaltyUntil = until;
}

bool CAIP_Workers::IsBuildPenalty() const {
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0;
  return now < m_dwPenaltyUntil;
}

CellPos CAIP_Workers::GetWorkerCentre() const {
  CellPos centre{};
  long long x = 0, y = 0, count = 0;
  const BYTE slot = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    const CAIE* builder = static_cast<const CAIElementLink*>(node)->m_pElement;
    const SEntity* entity = builder != nullptr ? builder->GetEntity() : nullptr;
    // Dead workers, those now owned by another player and those whose record is no longer current
    // stay in the list, so they are passed over here.
    if (entity == nullptr || entity->Owner != slot || entity->DeadTime != 0 || builder->GetRecord() == nullptr ||
        !builder->GetRecord()->IsCurrent())
      continue;
    x += entity->spPos.x;
    y += entity->spPos.y;
    ++count;
  }
  // Without a countable worker the result is cell 0,0, which a caller can't tell from a real
  // centre there.
  if (count == 0) return centre;
  centre.x = static_cast<SHORT>(x / count);
  centre.y = static_cast<SHORT>(y / count);
  return centre;
}

bool CAIP_Workers::PlanBuilding(const SAIBuildingRequest& request) {
  const SEntityType* type = request.pType;
  if (type == nullptr || m_pAIPlayer == nullptr) return false;
  const CAIP_ProduceCheck* check = AIEnsureProduceCheck(m_pAIPlayer);
  if (check == nullptr) return false;
  if ((request.dwFlags & kFlagAfford) != 0 && !check->CanAffordBuild(type, false)) return false;
  if ((request.dwFlags & kFlagIdleBuilder) != 0 && !check->HasIdleBuilderFor(type)) return false;
  if ((request.dwFlags & kFlagRequirements) != 0 && !check->MeetsBuildRequirements(type)) return false;
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  MapPos place;
  CAIP* base = nullptr;
  bool found = false;
  // A position given by the caller is used as it stands, with no place search; the base found for
  // it may be null.
  if (request.pPosition != nullptr) {
    place = *request.pPosition;
    base = bases != nullptr ? bases->GetBaseAt(place) : nullptr;
    found = true;
  } else {
    base = (request.dwFlags & kFlagMainBase) != 0 ? (bases != nullptr ? bases->GetMainBase() : nullptr) : request.pBase;
    // The land-map word of the base's position comes with the map part.
    const DWORD landWord = 0;
    found = bases != nullptr && bases->FindBuildingPlace(type, base, landWord, &place);
  }
  if (!found) {
    m_bPlaceFound = 0;
    // The delay is raised, never shortened, and only while the player is thinking, so repeated
    // failures don't add up.
    if (m_pAIPlayer->IsThinking()) m_WorkerTimer.m_dwDelay = std::max(m_WorkerTimer.m_dwDelay, kNoPlaceDelay);
    if (AIIsMainBuildingType(type) && bases != nullptr) bases->SetLastMainBuildingFailTime(m_pAIPlayer->GetClock());
    return false;
  }
  m_bPlaceFound = 1;
  const bool longOrder = (request.dwFlags & kFlagLongOrder) != 0;
  // The plan's expiry grows with the type's build time, while the long-order flag picks both the
  // time-out and the mode. The true returned afterwards says only that a place was settled and the
  // plan handed over.
  m_pAIPlayer->NewBuildPlan(1, 0, place, type, base, longOrder ? kLongOrderTimeOut : kShortOrderTimeOut,
                            AIEstimatedBuildTime(type) + kExpiryMargin, kLossLimit, kLossLimit,
                            longOrder ? kLongOrderMode : kShortOrderMode, nullptr);
  return true;
}

void CAIP_Workers::SerializeTail(CXxxMemStream& stream, CAIPlayer* player) {
  WriteCheckWord(stream);
  CAIP_Workers* workers = AIGetWorkers(player);
  // A player without the part saves the same values as an untouched one, so the layout doesn't
  // depend on whether it exists.
  DWORD until = workers != nullptr ? workers->m_dwPenaltyUntil : 0;
  BYTE found = workers != nullptr ? workers->m_bPlaceFound : 1;
  CAITimer timer;
  timer.m_dwInterval = kWorkerInterval;
  if (workers != nullptr) timer = workers->m_WorkerTimer;
  SerializeValue(stream, until);
  SerializeValue(stream, found);
  timer.Serialize(stream);
  if (stream.IsSaving()) return;
  if (found > 1 || timer.m_dwInterval != kWorkerInterval) throw CXxxException(XXX_E_BADFORMAT);
  // Untouched values don't create the part on loading; anything else does, since the state would
  // otherwise be lost.
  const bool fresh = until == 0 && found == 1 && timer.m_dwLast == 0 && timer.m_dwDelay == 0;
  if (workers == nullptr && !fresh) workers = AIEnsureWorkers(player);
  if (workers == nullptr) return;
  workers->m_dwPenaltyUntil = until;
  workers->m_bPlaceFound = found;
  workers->m_WorkerTimer.m_dwLast = timer.m_dwLast;
  workers->m_WorkerTimer.m_dwDelay = timer.m_dwDelay;
}

DWORD AIEstimatedBuildTime(const SEntityType* type) {
  if (type == nullptr || type->OnBuildShell == nullptr || !(type->OnBuildShell->fBuildTime > 0.0f)) return 0;
  const float ms = type->OnBuildShell->fBuildTime * 1000.0f;
  // 4294967040 is the largest float below 2^32; converting a greater one to DWORD would be
  // undefined, so the time is capped there. 2.5 seconds gives 2500.
  return ms >= 4294967040.0f ? 0xFFFFFF00u : static_cast<DWORD>(ms);
}

bool AIIsMainBuildingType(const SEntityType* type) { return type != nullptr && (type->dwFlags & (1u << 3)) != 0; }

CAIP_Workers* AIGetWorkers(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Workers>(player->m_pWorkers) : nullptr;
}

CAIP_Workers* AIEnsureWorkers(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Workers* workers = AIGetWorkers(player)) return workers;
  // The slot holds something AIGetWorkers doesn't accept as this part; it is kept, and the caller
  // gets null.
  if (player->m_pWorkers != nullptr) return nullptr;
  auto* workers = AINew<CAIP_Workers>(player, player);
  player->m_pWorkers = workers;
  return workers;
}

CAIE* AICreateRegisteredBuilder(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  CAIE* builder = AICreateBuilderElement(player, record, entity);
  // The builder is returned even when no worker part can be had; it is then just not listed.
  if (CAIP_Workers* workers = AIEnsureWorkers(&player)) workers->AddElement(builder);
  return builder;
}
