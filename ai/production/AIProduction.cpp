/*
 * Finds or makes a player's producer register, picks a producer for a type, turns a production
 * request into a plan, and updates the chained producer elements when the step timer fires.
 * PlanProduction does not walk the register's chain: it asks the production checks for a producer,
 * then has the player make the plan on that entity's record. SerializeTail carries the step timer
 * alone, not the chain.
 */
#include "ai/production/AIProduction.h"

#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/AIProducer.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIResMgr.h"
#include "world/entities/Entity.h"

CAIP_Production* AIGetProduction(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Production>(player->m_pProduction) : nullptr;
}

CAIP_Production* AIEnsureProduction(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Production* production = AIGetProduction(player)) return production;
  // A part that is set but fails the cast stays where it is and the caller gets null; overwriting
  // the pointer would lose that object.
  if (player->m_pProduction != nullptr) return nullptr;
  auto* production = AINew<CAIP_Production>(player, player);
  player->m_pProduction = production;
  return production;
}

CAIE_Producer* CAIP_Production::FindProducer(const SEntityType* type, const MapPos& near, bool allowBusy,
                                             const CAIPlan_Produce* plan) const {
  if (type == nullptr) return nullptr;
  const BYTE slot = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    // The register holds producer elements only.
    auto* producer = static_cast<CAIE_Producer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = producer->GetEntity();
    // An element can still be in the chain after its entity died, changed owner or lost its
    // current record, so each of these is tested before the producer is asked anything.
    if (entity == nullptr || entity->Owner != slot || entity->DeadTime != 0 || !producer->GetRecord()->IsCurrent())
      continue;
    // Counted once and handed to both tests below. With kMostEntries at 2, a producer with 2
    // entries still passes and one with 3 is skipped, even with allowBusy.
    const DWORD pending = producer->CountPendingOrders();
    // The cheap answers first: the type test may run the type's condition.
    if (producer->GetEntries(pending) > kMostEntries) continue;
    if (!allowBusy && !producer->HasRoom(plan, pending)) continue;
    if (!producer->CanProduce(type, true, true, true, plan)) continue;
    return producer;
  }
  return nullptr;
}

bool CAIP_Production::PlanProduction(const SEntityType* type, CAIE_Producer* producer, DWORD flags, CAIP* army,
                                     CXxxObjectHandle* out) {
  // Cleared before the first test, so each false return leaves the caller an empty handle and not
  // an old one.
  if (out != nullptr) *out = CXxxObjectHandle();
  if (type == nullptr || m_pAIPlayer == nullptr) return false;
  const CAIP_ProduceCheck* check = AIEnsureProduceCheck(m_pAIPlayer);
  if (check == nullptr || !check->HasProducer(type)) return false;
  if ((flags & kPlanAfford) != 0 && !check->CanAffordProduce(type, false)) return false;
  SAIEntity* record = producer != nullptr ? producer->GetRecord() : nullptr;
  if (producer == nullptr) {
    MapPos pos;
    pos.fp = {1.0f, 1.0f, 1.0f};
    const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
    const CAIP_DropOffRegister* depots = manager != nullptr ? manager->GetDropOffRegister() : nullptr;
    if (const SEntity* busiest = depots != nullptr ? depots->FindBusiestDropOff(GetPlayerSlot()) : nullptr)
      pos = busiest->mpPos;
    SEntity* found = check->FindProducer(type, pos, 0, 0, false);
    // The second search differs only in its last argument and runs only when the first found
    // nothing.
    if (found == nullptr && (flags & kPlanShortQueue) != 0) found = check->FindProducer(type, pos, 0, 0, true);
    if (found == nullptr) return false;
    record = m_pAIPlayer->GetEntityRecord(found);
    if (record == nullptr) return false;
  }
  // kPlanAfford is used up by the check above and is not passed on. Flags 6 (2 and 4) without a
  // given producer become kFlagRelaxed and kFlagReserve.
  DWORD options = 0;
  if ((flags & kPlanShortQueue) != 0) options |= CAIPlan_Produce::kFlagRelaxed;
  if ((flags & kPlanReserve) != 0) options |= CAIPlan_Produce::kFlagReserve;
  if (producer != nullptr) options |= CAIPlan_Produce::kFlagBound;
  CAIPlan_Produce* plan = m_pAIPlayer->NewProducePlan(type, army, options, record);
  if (plan == nullptr) return false;
  if (out != nullptr) *out = plan->GetHandle();
  return true;
}

void CAIP_Production::Step() {
  // The timer is asked last, so a call outside the player's think does not touch it.
  if (m_pAIPlayer == nullptr || !m_pAIPlayer->IsThinking() || !m_StepTimer.Check()) return;
  for (_VElement* node = GetElements().head; node != nullptr;) {
    // Taken before Update, so the walk goes on even if the element leaves the chain during its own
    // update.
    _VElement* next = node->next;
    if (CAIE* element = static_cast<CAIElementLink*>(node)->m_pElement) element->Update();
    node = next;
  }
}

void CAIP_Production::SerializeTail(CXxxMemStream& stream, CAIPlayer* player) {
  CAIP_Production* production = AIGetProduction(player);
  CAITimer timer;
  // Without a part the stream still gets a full timer (the step interval, 0, 0), which keeps the
  // save layout the same for both cases.
  timer.m_dwInterval = kStepInterval;
  if (production != nullptr) timer = production->m_StepTimer;
  timer.Serialize(stream);
  if (stream.IsSaving()) return;
  if (timer.m_dwInterval != kStepInterval) throw CXxxException(XXX_E_BADFORMAT);
  if (production == nullptr && (timer.m_dwLast != 0 || timer.m_dwDelay != 0)) production = AIEnsureProduction(player);
  if (production == nullptr) return;
  // Only the last firing and the delay are copied; the rest of the part's timer stays as Init set
  // it.
  production->m_StepTimer.m_dwLast = timer.m_dwLast;
  production->m_StepTimer.m_dwDelay = timer.m_dwDelay;
}
