/*
 * Holds the list of plans waiting at one building and answers from it how much the building can
 * still take. The answers combine three sources: the waiting handles, the orders in the player's
 * event list that have not run, and the economy callbacks for the building itself. A plan moves
 * from the first source to the second when it orders, so it should stand in only one of them at a
 * time. SetRallyPoint works apart from this and may be called repeatedly, as it raises an order
 * only when the point has to change.
 */
#include "ai/economy/AIProducer.h"

#include <cstdio>

#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

namespace {

// The special players whose buildings keep no rally point.
constexpr BYTE kAIProducerNeutralSlot = 12;
constexpr BYTE kAIProducerSpecialSlot = 13;

}  // namespace

CAIE_Producer::CAIE_Producer(CAIPlayer* player, SAIEntity* record, SEntity* entity) : m_pPlayer(player) {
  // Record and entity are set before the element is handed to the production register.
  m_pRecord = record;
  m_pEntity = entity;
  if (CAIP_Production* production = AIEnsureProduction(player)) production->AddElement(this);
}

std::string CAIE_Producer::GetDebugText() const {
  char text[96];
  std::snprintf(text, sizeof(text), "Dedicated %u Waiting %u", static_cast<unsigned>(m_dwDedicated),
                static_cast<unsigned>(m_Waiting.size()));
  return text;
}

CAIE_Producer::~CAIE_Producer() {
  // Copied first: a plan leaving the queue changes it.
  const std::vector<CXxxObjectHandle> waiting = m_Waiting;
  m_Waiting.clear();
  // Handles are resolved one by one, so plans that are already gone are skipped.
  for (const CXxxObjectHandle& handle : waiting)
    if (auto* plan = dynamic_cast<CAIPlan_Produce*>(AIObjectOf(handle))) plan->OnQueueGone(this);
}

// A plan that is already waiting keeps its place; the check by handle identifier also keeps each
// plan to a single entry.
void CAIE_Producer::Enqueue(const CAIPlan_Produce* plan) {
  if (plan == nullptr) return;
  for (const CXxxObjectHandle& handle : m_Waiting)
    if (handle.id == plan->GetHandle().id) return;
  m_Waiting.push_back(plan->GetHandle());
}

void CAIE_Producer::Dequeue(const CAIPlan_Produce* plan) {
  if (plan == nullptr) return;
  for (auto at = m_Waiting.begin(); at != m_Waiting.end(); ++at)
    if (at->id == plan->GetHandle().id) {
      // One removal is enough because Enqueue admits no duplicates, and returning at once avoids
      // using the iterator that the erase made invalid.
      m_Waiting.erase(at);
      return;
    }
}

DWORD CAIE_Producer::CountPendingOrders() const {
  if (m_pPlayer == nullptr || m_pRecord == nullptr) return 0;
  DWORD count = 0;
  const CAIOrderPool& events = m_pPlayer->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* order = events.GetAt(i);
    if (order->ucKind == eAIOrderProduce && !order->IsExecuted() && order->Receiver.pRecord == m_pRecord) ++count;
  }
  return count;
}

// The plan that asks does not count against itself: with 3 free places and a list of itself and
// two others, 1 is left and there is room. With 2 free places the result is 0 and there is none.
bool CAIE_Producer::HasRoomBeside(const CAIPlan_Produce* plan, LONG room) const {
  for (const CXxxObjectHandle& handle : m_Waiting) {
    const CAIP* other = AIObjectOf(handle);
    if (other == nullptr) break;
    if (other != plan) --room;
  }
  return room > 0;
}

bool CAIE_Producer::CanProduce(const SEntityType* type, bool allowBusy, bool ignoreCost, bool ignoreHeadroom,
                               const CAIPlan_Produce* plan) const {
  if (type == nullptr || m_pEntity == nullptr) return false;
  // A dedicated type of 0 leaves the building open to every type.
  if (m_dwDedicated != 0 && m_dwDedicated != type->etiIndex.dwUniqueId) return false;
  if (!allowBusy && !HasRoom(plan)) return false;
  // The production controller's test: production data, a finished
  // building, the type among its products, its condition, and unless
  // switched off the price, the headroom and an idle building.
  return AIGetEconomyFacts().pfnCanProduceType(m_pEntity, type, allowBusy, ignoreCost, ignoreHeadroom);
}

// Example: 20000 left in the queue, 2 pending orders and one waiting plan of build time 30000 give
// 20000 + 120000 + 30000 = 170000. Waiting plans that are gone or have no production data add
// nothing.
float CAIE_Producer::GetTimeUntilFree(DWORD pending) const {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (HasRoom(nullptr, pending) || !facts.pfnHasProduceData(m_pEntity)) return 0.0f;
  float time = facts.pfnQueueRemaining(m_pEntity);
  time += kPendingOrderTime * static_cast<float>(pending);
  for (const CXxxObjectHandle& handle : m_Waiting) {
    const auto* plan = dynamic_cast<const CAIPlan_Produce*>(AIObjectOf(handle));
    const SEntityType* type = plan != nullptr ? plan->GetProducedType() : nullptr;
    if (type != nullptr && type->OnProduceShell != nullptr) time += type->OnProduceShell->fBuildTime;
  }
  return time;
}

bool CAIE_Producer::IsProducing(const SEntityType* type) const {
  if (type == nullptr) return false;
  if (AIGetEconomyFacts().pfnIsProducingType(m_pEntity, type)) return true;
  if (m_pPlayer == nullptr) return false;
  // The player's own produce orders for this building, run or not.
  const CAIOrderPool& events = m_pPlayer->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* order = events.GetAt(i);
    // Executed orders count here, unlike in CountPendingOrders.
    if (order->ucKind == eAIOrderProduce && order->Receiver.pRecord == m_pRecord &&
        order->dwTypeUniqueId == type->etiIndex.dwUniqueId)
      return true;
  }
  return false;
}

void CAIE_Producer::SetRallyPoint() {
  if (m_pPlayer == nullptr || m_pEntity == nullptr || m_pRecord == nullptr) return;
  const BYTE owner = m_pEntity->Owner;
  if (owner != m_pPlayer->GetSlot() || owner == kAIProducerNeutralSlot || owner == kAIProducerSpecialSlot) return;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (!facts.pfnHasProduceData(m_pEntity) || !facts.pfnIsBuilt(m_pEntity)) return;
  const CAIE* membership = m_pRecord->GetMembershipElement();
  if (membership == nullptr || membership->GetBase() == nullptr) return;
  // A rally order already on its way.
  const CAIOrderPool& events = m_pPlayer->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* order = events.GetAt(i);
    // Stops repeated calls from piling up the same order before the first one has run.
    if (order->ucKind == eAIOrderSetRally && !order->IsExecuted() && order->Receiver.pRecord == m_pRecord) return;
  }
  const CAIP_BaseList* bases = AIGetBaseList(m_pPlayer);
  // Without a base list the building's own position serves as the rally point.
  const MapPos wanted = bases != nullptr ? bases->GetFrontPoint(m_pRecord) : m_pEntity->mpPos;
  MapPos current;
  if (facts.pfnRallyPoint(m_pEntity, &current) && current.Equals(wanted)) return;
  m_pPlayer->RaiseSetRally(m_pEntity, wanted);
}

CAIE* AICreateProducerElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Producer>(&player, &player, &record, entity);
}

// A null record, an empty element slot and an element of another class all give null, so callers
// test the result.
CAIE_Producer* AIProducerOf(const SAIEntity* record) {
  return record != nullptr ? dynamic_cast<CAIE_Producer*>(record->apElements[eAIElementProducer]) : nullptr;
}
