/*
 * Carries one unit from request to delivery, driven by Think and two event messages. Start and
 * Think run SearchProducer, which picks a building and puts the plan in its queue, then Order,
 * which tests stock, headroom and room again before raising the produce order. The order
 * identifier carries the state: at 0 the plan waits and reserves its price, otherwise the order is
 * out and nothing is reserved. OnAIMessage5 compares that identifier, then hands the unit over or
 * starts a follow-up plan for a morph, and deletes the plan; OnAIMessage10 sends it back to
 * searching.
 */
#include "ai/economy/AIPlanProduce.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

namespace {

AI_DEFINE_CREATOR(g_AIPlanProduceCreator, CAIPlan_Produce);

const SAIMorphChain g_AINoMorphChain;
// Never null, because AISetMorphChain puts the empty chain back when it is given null;
// AIGetMorphChain can therefore return a reference.
const SAIMorphChain* g_pAIMorphChain = &g_AINoMorphChain;

// Types are compared by unique identifier and not by address. A null never matches, not even
// another null, so an empty morph chain matches no type.
bool AISameType(const SEntityType* a, const SEntityType* b) {
  return a != nullptr && b != nullptr && a->etiIndex.dwUniqueId == b->etiIndex.dwUniqueId;
}

// The reference position of the producer search: the own depot with the
// most gathering places around it (the later one on equal counts); the
// map's default position without one.
MapPos AIReferencePosition(CAIPlayer* player) {
  MapPos at;
  at.sp = {1, 1, 1};
  const CAIP_ResMgr* manager = AIGetResMgr(player);
  const CAIP* depots = manager != nullptr ? manager->GetResPlanner1() : nullptr;
  if (depots == nullptr) return at;
  DWORD best = 0;
  bool found = false;
  for (const _VElement* node = depots->GetElements().head; node != nullptr; node = node->next) {
    const auto* depot = dynamic_cast<const CAIE_Depot*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    if (depot == nullptr || depot->GetEntity() == nullptr || depot->GetEntity()->Owner != player->GetSlot()) continue;
    const DWORD places = depot->CountPlaces();
    // The found flag lets a first depot with 0 places win over the default position. With counts
    // 4, 7, 7 the third depot is taken, since only a smaller count is skipped.
    if (found && places < best) continue;
    best = places;
    found = true;
    at = depot->GetEntity()->mpPos;
  }
  return at;
}

// Null means that the type carries no production data: CanPayWithReservations then counts it as
// payable and GetReservedCost reserves nothing.
const float* AIProduceCostOf(const SEntityType* type) {
  return type != nullptr && type->OnProduceShell != nullptr ? type->OnProduceShell->resources.af : nullptr;
}

}  // namespace

DWORD AIProductionOrderOf(const CAIPlayer& player, const EntityId& producer, DWORD typeUniqueId) {
  const _VElementChain* nodes = player.GetThinkNodes();
  if (nodes == nullptr || producer.wId == 0) return 0;
  DWORD found = 0;
  for (const _VElement* node = nodes->head; node != nullptr; node = node->next) {
    const auto* plan = dynamic_cast<const CAIPlan_Produce*>(node);
    if (plan == nullptr || plan->GetOrder() == 0 || plan->GetProducedType() == nullptr ||
        plan->GetProducedType()->etiIndex.dwUniqueId != typeUniqueId)
      continue;
    const SAIEntity* at = plan->GetProducer();
    if (at == nullptr || at->pEntity == nullptr || !at->pEntity->Id.SameEntity(producer)) continue;
    // 0 stands for "none yet", so the first match is taken as it is; with orders 12 and 9 the
    // result is 9.
    if (found == 0 || plan->GetOrder() < found) found = plan->GetOrder();
  }
  return found;
}

// Only the address is kept, so the chain must stay alive until another one is set.
void AISetMorphChain(const SAIMorphChain* chain) { g_pAIMorphChain = chain != nullptr ? chain : &g_AINoMorphChain; }
const SAIMorphChain& AIGetMorphChain() { return *g_pAIMorphChain; }

CAIPlan_Produce::CAIPlan_Produce(CAIPlayer* player, const SEntityType* type, CXxxObjectHandle owner, DWORD flags,
                                 SAIEntity* producer) {
  InitThink(player, 0);
  const SAIMorphChain& morph = AIGetMorphChain();
  // A request for the chain's first type is turned into one for the second, and the morph byte
  // remembers it. OnAIMessage5 later uses that byte to continue to the third type.
  if (morph.pSecond != nullptr && AISameType(type, morph.pFirst)) {
    m_bMorph = 1;
    type = morph.pSecond;
  }
  m_pType = type;
  m_wReserved = kAIPlanProduce;
  Subscribe();
  m_hOwner = owner;
  m_dwFlags = flags;
  if (producer != nullptr) {
    // With the producer set here, SearchProducer returns at once and makes no choice of its own
    // while the building exists.
    m_hProducer.SetFrom(producer);
    EnterQueue(producer);
  }
  player->AddThinkNode(this);
}

// After false the plan must not be touched again. True says only that the plan lives on: a failed
// Order is not reported and is tried again by Think.
bool CAIPlan_Produce::Start() {
  if (ProducerGone()) {
    Delete();
    return false;
  }
  if (SearchProducer() && m_dwOrder == 0) Order();
  return true;
}

CAIPlan_Produce::CAIPlan_Produce(SAILoad, CXxxMemStream& stream) : CAIPlan(kAILoad, stream) {
  // The base constructor has read the think part by now, which is why SerializeState handles that
  // part only when saving.
  CheckKind(kAIPlanProduce);
  SerializeState(stream);
}

CAIPlan_Produce::~CAIPlan_Produce() {
  // Without this the building would keep the handle of a deleted plan in its waiting list.
  LeaveQueue();
  m_ReportLink.Unsubscribe();
  m_CancelLink.Unsubscribe();
}

CAIClassRegistration* CAIPlan_Produce::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIPlan_Produce::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAIPlan_Produce::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIPlan_Produce>(stream); }

void CAIPlan_Produce::Subscribe() {
  m_ReportLink.Subscribe(kAIListenerReports, this, nullptr);
  m_CancelLink.Subscribe(kCancelChain, this, nullptr);
}

void CAIPlan_Produce::SerializeState(CXxxMemStream& stream) {
  const bool saving = stream.IsSaving();
  if (saving) CAIThink::SerializeState(stream);
  SerializeValue(stream, m_dwOrder);
  // Checked before the identifier is used, since a number above the player's event sequence cannot
  // belong to an order already given.
  if (!saving && m_dwOrder > m_pAIPlayer->GetEventSequence()) throw CXxxException(XXX_E_BADFORMAT);
  SerializeValue(stream, m_dwFlags);
  SerializeValue(stream, m_bNoResources);
  SerializeValue(stream, m_bNoProducer);
  SerializeValue(stream, m_bNoHeadroom);
  SerializeValue(stream, m_bMorph);
  // The four bytes are flags, so a loaded value other than 0 or 1 marks a damaged stream.
  if (!saving && (m_bNoResources > 1 || m_bNoProducer > 1 || m_bNoHeadroom > 1 || m_bMorph > 1))
    throw CXxxException(XXX_E_BADFORMAT);
  m_hQueue.Serialize(stream);
  m_hProducer.Serialize(stream);
  SerializeReference(stream, m_hOwner);
  SerializeEntityType(stream, m_pType);
  AISerializeEntityId(stream, m_eidProduced);
  if (saving) return;
  Subscribe();
  // The queue is made again with the producers' elements.
  if (SAIEntity* queue = m_hQueue.Resolve())
    if (CAIE_Producer* producer = AIProducerOf(queue)) producer->Enqueue(this);
}

// Keeps the plan in one queue at most: the old queue is left before the new one is joined. Joining
// the same building again is harmless because Enqueue ignores a plan it already holds. A record
// without a producer element leaves the plan in no queue.
void CAIPlan_Produce::EnterQueue(SAIEntity* producer) {
  if (m_hQueue.IsValid() && m_hQueue.GetRecord() == producer) {
    if (CAIE_Producer* element = AIProducerOf(producer)) element->Enqueue(this);
    return;
  }
  LeaveQueue();
  CAIE_Producer* element = AIProducerOf(producer);
  if (element == nullptr) return;
  element->Enqueue(this);
  m_hQueue.SetFrom(producer);
}

void CAIPlan_Produce::LeaveQueue() {
  if (SAIEntity* queue = m_hQueue.IsValid() ? m_hQueue.GetRecord() : nullptr)
    if (CAIE_Producer* element = AIProducerOf(queue)) element->Dequeue(this);
  m_hQueue.Clear();
}

// Called while the element is being destroyed, so the link is only dropped and Dequeue is not
// called back. The chosen producer is left as it is.
void CAIPlan_Produce::OnQueueGone(const CAIE_Producer* producer) { m_hQueue.Clear(); }

bool CAIPlan_Produce::SearchProducer() {
  // The flags are cleared before the early return, so they describe a shortage only for a plan
  // that still has no producer.
  m_bNoResources = m_bNoProducer = m_bNoHeadroom = 0;
  if (GetProducer() != nullptr) return true;
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  const BYTE slot = GetPlayerSlot();
  // A lack of headroom or resources is only noted here. The search goes on, so that the plan can
  // already wait at a building while the stock grows.
  if (!facts.pfnHasHeadroom(slot, m_pType)) m_bNoHeadroom = 1;
  if (!facts.pfnCanAfford(slot, m_pType, true) || !CanPayWithReservations()) m_bNoResources = 1;
  const MapPos near = AIReferencePosition(m_pAIPlayer);
  const CAIP_Production* production = AIGetProduction(m_pAIPlayer);
  CAIE_Producer* found = production != nullptr ? production->FindProducer(m_pType, near, false, this) : nullptr;
  if (found == nullptr && (m_dwFlags & kFlagRelaxed) != 0 && production != nullptr)
    found = production->FindProducer(m_pType, near, true, this);
  if (found == nullptr) {
    m_bNoProducer = 1;
    LeaveQueue();
    return false;
  }
  EnterQueue(found->GetRecord());
  m_hProducer.SetFrom(found->GetRecord());
  // An order given to a producer that has since vanished is forgotten here, so the caller can
  // order again at the new one.
  m_dwOrder = 0;
  return true;
}

bool CAIPlan_Produce::Order() {
  SAIEntity* producer = GetProducer();
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  const BYTE slot = GetPlayerSlot();
  // Tested again although SearchProducer looks at the same things, because that method returns
  // early for a known producer and notes shortages without refusing.
  if (producer == nullptr || m_pType == nullptr || !facts.pfnHasHeadroom(slot, m_pType) ||
      !facts.pfnCanAfford(slot, m_pType, true) || !CanPayWithReservations())
    return false;
  // Relaxed plans skip the building's own tests for dedication and room; headroom and price still
  // apply to them.
  if ((m_dwFlags & kFlagRelaxed) == 0) {
    const CAIE_Producer* element = AIProducerOf(producer);
    if (element == nullptr || !element->CanProduce(m_pType, false, false, false, this) || !element->HasRoom(this))
      return false;
  }
  CAIOrder* order = m_pAIPlayer->RaiseProduce(producer->pEntity, m_pType->etiIndex.dwUniqueId, this);
  if (order == nullptr) return false;
  m_dwOrder = order->dwId;
  // From here the raised order stands for the plan in CountPendingOrders; staying in the queue as
  // well would count it twice against the building's room.
  LeaveQueue();
  return true;
}

// For each kind, with 500 in stock, 200 held by other plans and 100 requested, 200 is left: a
// price of 200 passes and 201 fails.
bool CAIPlan_Produce::CanPayWithReservations() const {
  const float* price = AIProduceCostOf(m_pType);
  if (price == nullptr) return true;
  const BYTE slot = GetPlayerSlot();
  float free[kAIResourceKinds];
  for (int kind = 0; kind < kAIResourceKinds; ++kind) free[kind] = AIGetEconomyFacts().pfnStock(slot, kind);
  const _VElementChain* nodes = m_pAIPlayer != nullptr ? m_pAIPlayer->GetThinkNodes() : nullptr;
  for (const _VElement* node = nodes != nullptr ? nodes->head : nullptr; node != nullptr; node = node->next) {
    const auto* plan = AICachedCast<const CAIPlan>(node);
    float held[4] = {0, 0, 0, 0};
    if (plan == nullptr || plan == this || !plan->GetReservedCost(held)) continue;
    for (int kind = 0; kind < kAIResourceKinds; ++kind) free[kind] -= held[kind];
  }
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  for (int kind = 0; kind < kAIResourceKinds; ++kind) {
    if (manager != nullptr) free[kind] -= manager->GetRequestedAmount(kind);
    // A kind the type does not cost is passed over, so a shortfall there cannot block the plan.
    if (price[kind] > 0.0f && price[kind] > std::max(free[kind], 0.0f)) return false;
  }
  return true;
}

void CAIPlan_Produce::Think() {
  if (ProducerGone()) {
    Delete();
    return;
  }
  // The search runs even while an order is out: if the producer was lost it resets the order to 0,
  // and Order follows in the same call.
  if (!SearchProducer() || m_dwOrder != 0) return;
  Order();
}

bool CAIPlan_Produce::GetReservedCost(float cost[4]) const {
  const float* price = AIProduceCostOf(m_pType);
  if (m_dwOrder != 0 || price == nullptr) return false;
  std::memcpy(cost, price, 4 * sizeof(float));
  return cost[0] != 0.0f || cost[1] != 0.0f || cost[2] != 0.0f || cost[3] != 0.0f;
}

// A morph plan answers with the type that was asked for, not the one it is making. The chain is
// read at the time of the call, not remembered from the construction.
const SEntityType* CAIPlan_Produce::GetGoalType() const {
  return m_bMorph != 0 && AIGetMorphChain().pFirst != nullptr ? AIGetMorphChain().pFirst : m_pType;
}

bool CAIPlan_Produce::IsGoalType(const SEntityType* type) const {
  if (type == nullptr) return false;
  if (m_bMorph != 0 && AISameType(type, AIGetMorphChain().pFirst)) return true;
  // The linked type of the per-type records comes with them.
  return AISameType(type, m_pType);
}

void CAIPlan_Produce::OnAIMessage5(SAIEntity* record, DWORD order) {
  if (order == 0 || order != m_dwOrder || record == nullptr) return;
  SAIEntity* produced = record;
  const SAIMorphChain& morph = AIGetMorphChain();
  // For the third type the producer is itself the unit that changes, so the producer's record is
  // taken as the result.
  if (AISameType(m_pType, morph.pThird))
    if (SAIEntity* producer = GetProducer()) produced = producer;
  if (produced->pEntity != nullptr) m_eidProduced = produced->pEntity->Id;
  CAIPlayer* player = m_pAIPlayer;
  if (m_bMorph != 0 && morph.pThird != nullptr) {
    // The follow-up plan is bound to the unit just made and deletes itself if that unit is lost.
    // It is built before Delete because it reads this plan's owner and flags; afterwards only the
    // local pointer is used.
    auto* next = AINew<CAIPlan_Produce>(player, player, morph.pThird, m_hOwner, m_dwFlags | kFlagRelaxed | kFlagBound,
                                        produced);
    Delete();
    next->Start();
    return;
  }
  if ((m_dwFlags & kFlagReserve) != 0)
    if (auto* gatherer = dynamic_cast<CAIE_Gatherer*>(produced->apElements[eAIElementHarvester]))
      gatherer->SetReserved(true);
  if (CAIP* owner = AIObjectOf(m_hOwner)) owner->AddMember(produced);
  Delete();
}

void CAIPlan_Produce::OnAIMessage10(DWORD a, DWORD b, DWORD order) {
  if (order == 0 || order != m_dwOrder) return;
  // Dropping the producer too forces a new search. A bound plan thus finds its producer gone and
  // deletes itself at the next Think.
  m_hProducer.Clear();
  m_dwOrder = 0;
}

int CAIPlan_Produce::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const char* name = m_pType != nullptr && m_pType->szName.GetText() != nullptr ? m_pType->szName.GetText() : "nothing";
  auto word = [](bool on) { return on ? "true" : "false"; };
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0;
  const int length = std::snprintf(buffer, static_cast<std::size_t>(size),
                                   "%s, (%d,%d)Producer,%s Start,%s Res,%s Cap,%s Head,%s  Time,%d", name,
                                   static_cast<int>(m_hSelf.id), static_cast<int>(m_dwOrder),
                                   word(GetProducer() != nullptr), word(m_dwOrder != 0), word(m_bNoResources == 0),
                                   word(m_bNoProducer == 0), word(m_bNoHeadroom == 0),
                                   static_cast<int>((now - m_dwCreateTime) / 1000));
  // snprintf returns the length the full text would have had, so a cut text is reported as what
  // fits: size 32 and length 50 give 31.
  return length < 0 ? 0 : (length >= size ? size - 1 : length);
}
