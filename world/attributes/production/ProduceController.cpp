/*
 * Connects entities to their production queues and answers questions about them. An entity whose
 * type has a ProduceShell gets a ProducePart in its ED_PRODUCE slot, and nearly every order or
 * query fetches that part through GetProducePart and hands the work on. An entity without a part
 * is no error: orders do nothing, and queries answer false, null, zero or a fixed fallback. Beside
 * the parts, the controller keeps counters per player for waiting items, finished products and
 * purchases, each guarded against player numbers outside the slot range. g_pCAProduce names the
 * current controller from MakeCurrent until that controller is destroyed.
 */
#include "world/attributes/production/ProduceController.h"

#include <algorithm>
#include <utility>

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

CAProduce* g_pCAProduce = nullptr;
bool g_bProduceSimulationGuard = false;

namespace {

// The OnProduceShell flag that keeps a product from producers that carry
// an entity trigger.
constexpr BYTE kProduceControllerNoTriggerCarrier = 0x04;
// The per-player state word of a product that may not be produced.
constexpr DWORD kProduceControllerForbidden = 2;

// A player or type index without a state word reads as 0, which differs from
// kProduceControllerForbidden, so a type the player's table does not reach is not forbidden by it.
DWORD ProduceControllerTypeState(BYTE player, LONG index) {
  if (player >= kPlayerSlotCount || index < 0) return 0;
  const std::vector<DWORD>& states = g_aPlayerRecords[player].adwTypeState;
  return static_cast<std::size_t>(index) < states.size() ? states[static_cast<std::size_t>(index)] : 0;
}

// The headroom kind a product's race takes for the owner.
int ProduceControllerRaceKind(const SEntityType* type, BYTE owner) {
  // The result indexes a HeadRoom array, so the owner's race number is used only when it lies in
  // 0..kHeadroomKindCount-1. An out-of-range race, a bad owner or an unlisted race id falls back
  // to kind 0.
  switch (type->dwRaceUniqueId) {
    case kProduceOwnRace: {
      const LONG race = owner < kPlayerSlotCount ? g_aPlayerRecords[owner].iRaceNumber : 0;
      return race >= 0 && race < kHeadroomKindCount ? static_cast<int>(race) : 0;
    }
    case kProduceRaceKind1:
      return 1;
    case kProduceRaceKind2:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

CAProduce::CAProduce(AttributeContainer* container) : AttributeControl("Produce", container) {
  // One more entry than the type count keeps an index equal to the count inside the vector. Higher
  // indexes are still accepted later, because AddWaitingCount grows the vector and GetWaitingCount
  // reads 0 past its end.
  const std::size_t types = static_cast<std::size_t>(g_wEntityTypeCount) + 1;
  for (auto& counts : m_aWaitingCounts) counts.assign(types, 0);
}

CAProduce::~CAProduce() {
  // The parts go with the controller; their entities forget them.
  const std::vector<CAttributePart*> parts = CollectParts();
  for (CAttributePart* part : parts) {
    // The slot is cleared only while it still points at this very part; a slot that meanwhile
    // holds something else stays untouched. It has to happen before the delete, since the entity
    // is reached through the part.
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_PRODUCE] == part)
      part->m_pEntity->apData[ED_PRODUCE] = nullptr;
    delete part;
  }
  // Another controller may have become current in the meantime, and its pointer must survive the
  // end of this one.
  if (g_pCAProduce == this) g_pCAProduce = nullptr;
}

void CAProduce::MakeCurrent() { g_pCAProduce = this; }

void CAProduce::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An entity that already has a part keeps it, queue included. Overwriting the slot would lose
  // the only pointer the entity holds to the old part.
  if (entity == nullptr || type == nullptr || !type->ProduceShell || entity->apData[ED_PRODUCE] != nullptr) return;
  // The part receives a plain pointer to the shell while the type keeps ownership, so the type has
  // to outlive the part's use of it.
  entity->apData[ED_PRODUCE] = new ProducePart(entity, this, type->ProduceShell.get());
}

void CAProduce::ReleaseEntityData(SEntity* entity) {
  // GetProducePart answers only parts that belong to this controller, so a part made by another
  // one is neither unhooked nor deleted here.
  ProducePart* part = GetProducePart(entity);
  if (part == nullptr) return;
  entity->apData[ED_PRODUCE] = nullptr;
  delete part;
}

void* CAProduce::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_PRODUCE] : nullptr;
}

CAttributePart* CAProduce::GetPart(const SEntity* entity) const {
  auto* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // GetEntityData returns whatever the slot holds, while this also checks the part's controller.
  // GetProducePart builds on this check, so its cast to ProducePart is made only for parts
  // registered with this controller.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// ---- orders ----------------------------------------------------------------------

bool CAProduce::Order(SEntity* producer, const SEntityType* product, SEntity* source, DWORD orderWord, DWORD value) {
  (void)source;
  ProducePart* part = GetProducePart(producer);
  return part != nullptr && product != nullptr && part->Order(product->etiIndex, orderWord, value);
}

bool CAProduce::CanProduce(SEntity* producer, const SEntityType* product, DWORD flags) {
  ProducePart* part = GetProducePart(producer);
  return part != nullptr && part->CanProduce(product, flags);
}

bool CAProduce::CanOrder(SEntity* producer, int typeIndex, int* slot, DWORD flags) {
  ProducePart* part = GetProducePart(producer);
  // Written before the first return, so the caller reads -1 after a refusal too and never a stale
  // slot.
  if (slot != nullptr) *slot = -1;
  if (part == nullptr) return false;
  const SEntityType* product = GetPlayerEntityType(typeIndex, producer->Owner);
  if (!part->CanProduce(product, flags)) return false;
  // The table is matched by unique id, not by type index, and the first match wins. The slot is
  // extra information: a product that passed CanProduce but is not in the table still answers true
  // with -1.
  if (slot != nullptr)
    for (std::size_t i = 0; i < part->m_Table.size(); ++i)
      if (part->m_Table[i].product.dwUniqueId == product->etiIndex.dwUniqueId) {
        *slot = static_cast<int>(i);
        break;
      }
  return true;
}

void CAProduce::Cancel(SEntity* producer, int index) {
  if (ProducePart* part = GetProducePart(producer)) part->Cancel(index);
}

void CAProduce::CancelLast(SEntity* producer) {
  ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return;
  // Cancel takes one index over both lists, running items first and waiting ones behind them. With
  // 2 running and 3 waiting the last index is 4, the newest waiting item; with 2 running and none
  // waiting it is 1. An empty queue gives -1 and nothing is cancelled.
  const int last = part->GetRunningCount() + part->GetWaitingCount() - 1;
  if (last >= 0) part->Cancel(last);
}

void CAProduce::CancelAll(SEntity* producer) {
  if (ProducePart* part = GetProducePart(producer)) part->CancelAll();
}

void CAProduce::SellFromStock(SEntity* producer, const SEntityType* product, BYTE owner, DWORD value) {
  (void)value;
  ProducePart* part = GetProducePart(producer);
  if (part != nullptr && product != nullptr) part->SellFromStock(product->etiIndex, owner);
}

void CAProduce::ReplaceProduct(SEntity* producer, int oldTypeIndex, int newTypeIndex) {
  if (ProducePart* part = GetProducePart(producer)) part->ReplaceProduct(oldTypeIndex, newTypeIndex);
}

// ---- checks ----------------------------------------------------------------------

bool CAProduce::ProductionAllowed(SEntity* producer, const SEntityType* product) const {
  // Three independent vetoes follow: the simulation guard, a product that refuses producers
  // carrying entity triggers, and the owner's state word for the type. Cost and headroom are not
  // looked at here; CanAfford and HasHeadroom answer those.
  if (g_bProduceSimulationGuard || producer == nullptr || product == nullptr) return false;
  if (product->OnProduceShell && (product->OnProduceShell->cFlags & kProduceControllerNoTriggerCarrier) != 0 &&
      g_pCAOnTrigger != nullptr && g_pCAOnTrigger->GetTriggerCount(producer) > 0)
    return false;
  return ProduceControllerTypeState(producer->Owner, product->etiIndex.index) != kProduceControllerForbidden;
}

bool CAProduce::HasHeadroom(BYTE player, const SEntityType* product) {
  // A product without a SquareBaseShell takes up no headroom, so it passes before the player
  // number is even checked.
  if (product == nullptr || !product->SquareBaseShell) return true;
  return player < kPlayerSlotCount &&
         CPlayerResources::HasHeadroom(g_aPlayerRecords[player], product->SquareBaseShell->HeadRoom);
}

bool CAProduce::CanAfford(BYTE player, const SEntityType* product) {
  return player < kPlayerSlotCount && CPlayerResources::CanAfford(g_aPlayerRecords[player], GetProductCost(product), nullptr);
}

bool CAProduce::IsProducingSpecial(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  // Only the first running item decides; special products further back in the queue do not count.
  const ProduceItem* first = part != nullptr ? part->GetRunningItem(0) : nullptr;
  const SEntityType* type = first != nullptr ? first->GetProductType() : nullptr;
  // The product's own type needs a ProduceShell even when its id is in kProduceSpecialIds, because
  // this test comes before the id list.
  if (type == nullptr || !type->ProduceShell) return false;
  const DWORD id = type->etiIndex.dwUniqueId;
  return std::find(std::begin(kProduceSpecialIds), std::end(kProduceSpecialIds), id) != std::end(kProduceSpecialIds) ||
         (type->ProduceShell->cFlags & kProduceShellNoTrigger) != 0;
}

LONG CAProduce::GetHeadroomCost(const SEntity* producer, const SEntityType* product) const {
  if (producer == nullptr || product == nullptr) return 0;
  // The answer is a change of free headroom, so taking room is negative: a product with a HeadRoom
  // of 2 for its race kind answers -2.
  if (product->SquareBaseShell)
    return -static_cast<LONG>(product->SquareBaseShell->HeadRoom[ProduceControllerRaceKind(product, producer->Owner)]);
  const SEntityType* target = GetMorphTargetOf(product, producer->Owner);
  const SEntityType* own = producer->pType;
  if (target == nullptr || own == nullptr || !own->SquareBaseShell || !target->SquareBaseShell) return 0;
  const int kind = ProduceControllerRaceKind(own, producer->Owner);
  // For a morph only the difference counts, as the old form gives its room back. A producer that
  // holds 1 and turns into a type that needs 3 answers 1 - 3 = -2; a smaller target gives a
  // positive number. Both sides use the race kind of the producer's present type.
  return static_cast<LONG>(own->SquareBaseShell->HeadRoom[kind]) - target->SquareBaseShell->HeadRoom[kind];
}

bool CAProduce::CheckMorphOrHeadroom(const SEntity* producer, const SEntityType* product) const {
  // True means that no obstacle was found. Missing arguments and products that neither take
  // headroom nor morph the producer therefore pass, and callers must not read it as proof that the
  // product is valid.
  if (producer == nullptr || product == nullptr) return true;
  if (product->SquareBaseShell) return HasHeadroom(producer->Owner, product);
  if (const SEntityType* target = GetMorphTargetOf(product, producer->Owner))
    return CAMorph::CanAffordMorph(producer->pType, target, producer->Owner, 1);
  return true;
}

bool CAProduce::CanProduceType(SEntity* producer, const SEntityType* type) const {
  const SEntityType* own = producer != nullptr ? producer->pType : nullptr;
  // This flag of the producer's own shell outranks everything below: the condition chain, the
  // minimum time and even the check for a null type are skipped.
  if (own != nullptr && own->ProduceShell && (own->ProduceShell->cFlags & kProduceShellSkipCondition) != 0) return true;
  if (type == nullptr || !type->OnProduceShell) return false;
  // The chain runs with the producer in both entity arguments, and a zero result byte refuses the
  // type. A type without a condition goes straight on to the time check.
  if (_TgActElement* condition = type->OnProduceShell->pTg_Condition.pChain) {
    SActionChainResult result;
    RunActionChain(&result, producer, producer, 2, condition, 2, 0, 0, 0, 0, nullptr, nullptr);
    if (result.bByte == 0) return false;
  }
  const LONG now = g_pGameServer != nullptr ? g_pGameServer->m_iGameTime : 0;
  // The comparison is unsigned, so the time is first raised to at least 0; a time of -1 would
  // otherwise turn into 4294967295 and satisfy any minimum. Without a game server the time counts
  // as 0, and only types with a minimum of 0 pass.
  return static_cast<DWORD>(std::max<LONG>(now, 0)) >= type->OnProduceShell->dwMinTimeToProduce;
}

// ---- queries ---------------------------------------------------------------------

DWORD CAProduce::CountOf(const SEntity* producer, const SEntityType* product, int which) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr && product != nullptr ? static_cast<DWORD>(part->CountOf(product->etiIndex, which)) : 0;
}

DWORD CAProduce::GetQueuedCount(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? static_cast<DWORD>(part->GetRunningCount() + part->GetWaitingCount()) : 0;
}

DWORD CAProduce::GetRunningCount(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? static_cast<DWORD>(part->GetRunningCount()) : 0;
}

DWORD CAProduce::GetRunningLimit(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? static_cast<DWORD>(part->GetRunningLimit()) : 0;
}

DWORD CAProduce::GetWaitingLimit(const SEntity* producer) const {
  // The limit is one constant shared by all producers; the part is fetched only to tell whether
  // there is a queue.
  return GetProducePart(producer) != nullptr ? static_cast<DWORD>(kProduceWaitingLimit) : 0;
}

ProduceItem* CAProduce::GetRunningItem(const SEntity* producer, int index) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? part->GetRunningItem(index) : nullptr;
}

ProduceItem* CAProduce::GetWaitingItem(const SEntity* producer, int index) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? part->GetWaitingItem(index) : nullptr;
}

DWORD CAProduce::GetFreeWaiting(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return 0;
  const int free = part->GetRunningLimit() - part->GetWaitingCount() - part->GetRunningCount();
  // The difference is clamped while it is still signed, because a negative value cast to DWORD
  // would look like a huge number of free places.
  return free > 0 ? static_cast<DWORD>(free) : 0;
}

float CAProduce::GetAverageRemaining(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? part->GetAverageRemaining() : kProduceNoRemaining;
}

bool CAProduce::IsProducingType(const SEntity* producer, const SEntityType* type) const {
  // The 2 asks for running and waiting items together, so a product that is merely queued already
  // counts as being produced.
  return type != nullptr && CountOf(producer, type, 2) > 0;
}

bool CAProduce::HasItemKey(const SEntity* producer, DWORD key) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return false;
  // Only waiting items are compared; an item whose production is already running is not found by
  // its order word.
  for (int i = 0; i < part->GetWaitingCount(); ++i)
    if (part->GetWaitingItem(i)->dwOrderWord == key) return true;
  return false;
}

BYTE CAProduce::GetProducibleCount(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? static_cast<BYTE>(part->m_Table.size()) : 0;
}

SEntityTypeRef CAProduce::GetProducible(const SEntity* producer, int index) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr || part->m_Table.empty() || index < 0) return SEntityTypeRef();
  // The index wraps around the table, so a caller can keep counting upwards to cycle through it:
  // with 5 entries, index 7 answers entry 2. The empty table was ruled out above, since the modulo
  // would divide by zero.
  return part->m_Table[static_cast<std::size_t>(index) % part->m_Table.size()].product;
}

bool CAProduce::FindProducible(const SEntity* producer, const SEntityTypeRef& product, int* index) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return false;
  for (std::size_t i = 0; i < part->m_Table.size(); ++i)
    if (part->m_Table[i].product.dwUniqueId == product.dwUniqueId) {
      // The output is written only on a hit, so a caller must go by the return value and not by
      // the index.
      if (index != nullptr) *index = static_cast<int>(i);
      return true;
    }
  return false;
}

bool CAProduce::FindProducibleKey(const SEntity* producer, WORD key, int* index) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return false;
  // Only the low 16 bits of the type index are compared, as a WORD key can hold no more. A type
  // index of 0x10005 therefore matches key 5 just as index 5 does, and the earlier table entry
  // wins.
  for (std::size_t i = 0; i < part->m_Table.size(); ++i)
    if ((static_cast<DWORD>(part->m_Table[i].product.index) & 0xFFFFu) == key) {
      if (index != nullptr) *index = static_cast<int>(i);
      return true;
    }
  return false;
}

bool CAProduce::ProducesMobileUnits(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  if (part == nullptr) return false;
  for (const SProducible& entry : part->m_Table) {
    // The type comes from the owner's own table, because MoveShell is judged on the player's
    // version of the type. Entries that resolve to no type are passed over.
    const SEntityType* type = GetPlayerEntityType(entry.product.index, producer->Owner);
    if (type != nullptr && type->MoveShell) return true;
  }
  return false;
}

bool CAProduce::IsProducerReady(const SEntity* producer) const {
  // Without an OnBuild controller nothing can report an unfinished building, so having a queue is
  // then enough.
  return GetProducePart(producer) != nullptr && (g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(producer));
}

bool CAProduce::HasShellFlag0(const SEntity* producer) const {
  const SEntityType* type = producer != nullptr ? producer->pType : nullptr;
  return type != nullptr && type->ProduceShell && (type->ProduceShell->cFlags & kProduceShellListOnly) != 0;
}

const float* CAProduce::ScaleCost(const SEntity* producer, const float* cost) {
  const ProducePart* part = GetProducePart(producer);
  const float factor = part != nullptr ? part->m_fCostModifier : 1.0f;
  // A null cost comes back as null, and a producer without a part counts as having factor 1.0. In
  // both cases the scratch buffer is left alone, so an earlier result in it stays readable.
  if (factor == 1.0f || cost == nullptr) return cost;
  // With a factor of 0.75 a cost of 100 becomes 75. The buffer belongs to the controller and not
  // to the producer, so scaling for a second producer overwrites the first result; copy the values
  // if both are needed.
  for (int i = 0; i < kPlayerResourceCount; ++i) m_afCostScratch[i] = cost[i] * factor;
  return m_afCostScratch;
}

void* CAProduce::GetHudPointer(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? part->m_pHudPointer : nullptr;
}

BYTE CAProduce::GetHudByte(const SEntity* producer) const {
  const ProducePart* part = GetProducePart(producer);
  return part != nullptr ? part->m_ucHudByte : 0;
}

SProducible* CAProduce::FindStockEntry(const SEntity* producer, const SEntityType* product) const {
  ProducePart* part = GetProducePart(producer);
  // Null stands both for a producer without a queue and for a product without an entry. The three
  // stock getters below turn it into 0, so only this method can tell a missing entry from an empty
  // stock.
  return part != nullptr ? part->FindEntry(product) : nullptr;
}

LONG CAProduce::GetStockMax(const SEntity* producer, const SEntityType* product) const {
  const SProducible* entry = FindStockEntry(producer, product);
  return entry != nullptr ? entry->iMaxStock : 0;
}

LONG CAProduce::GetStockCount(const SEntity* producer, const SEntityType* product) const {
  const SProducible* entry = FindStockEntry(producer, product);
  return entry != nullptr ? entry->iStock : 0;
}

float CAProduce::GetStockAccumulator(const SEntity* producer, const SEntityType* product) const {
  const SProducible* entry = FindStockEntry(producer, product);
  return entry != nullptr ? entry->fAccumulator : 0.0f;
}

void CAProduce::SortByRemainingTime(std::vector<SEntity*>& out, const std::vector<SEntity*>& producers) {
  // Each remaining time is read once, before sorting, so the keys cannot change between
  // comparisons. The pairs also copy the producers before out is cleared, which lets a caller pass
  // the same vector for input and output.
  std::vector<std::pair<float, SEntity*>> keyed;
  keyed.reserve(producers.size());
  for (SEntity* producer : producers) {
    const float remaining = g_pCAProduce != nullptr ? g_pCAProduce->GetAverageRemaining(producer) : kProduceNoRemaining;
    keyed.emplace_back(remaining, producer);
  }
  // Only the time is compared. Producers with equal times, such as several without a queue, keep
  // the order in which they were given.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (const auto& [remaining, producer] : keyed) out.push_back(producer);
}

// ---- per-player tables -------------------------------------------------------------

void CAProduce::AddWaitingCount(BYTE player, LONG typeIndex, int change) {
  if (player >= kPlayerSlotCount || typeIndex < 0) return;
  std::vector<DWORD>& counts = m_aWaitingCounts[player];
  const auto at = static_cast<std::size_t>(typeIndex);
  // The counters are sized for the type count known at construction, so a larger index extends the
  // vector with zeros. Even a negative change does this, leaving the new entry at 0.
  if (at >= counts.size()) counts.resize(at + 1, 0);
  // Never below 0: a count that would wrap stays at 0.
  if (change < 0 && counts[at] < static_cast<DWORD>(-change))
    counts[at] = 0;
  else
    counts[at] = static_cast<DWORD>(static_cast<LONG>(counts[at]) + change);
}

DWORD CAProduce::GetWaitingCount(BYTE player, LONG typeIndex) const {
  if (player >= kPlayerSlotCount || typeIndex < 0) return 0;
  const std::vector<DWORD>& counts = m_aWaitingCounts[player];
  const auto at = static_cast<std::size_t>(typeIndex);
  return at < counts.size() ? counts[at] : 0;
}

void CAProduce::CountFinished(BYTE player, const SEntityType* product) {
  if (player >= kPlayerSlotCount || product == nullptr) return;
  // Kinds beyond the table share its last column: with kPlayerTableValues at 9, a cType of 12 is
  // counted in column 8. GetFinishedByKind(player, 8) therefore answers the sum of kind 8 and
  // everything above it.
  ++m_aadwKindTable[player][std::min<int>(product->cType, kPlayerTableValues - 1)];
  // The layer is 1 for products that have a MoveShell and 0 for those without, so only the first
  // two columns of the layer table are filled here.
  const int layer = product->MoveShell ? 1 : 0;
  ++m_aadwLayerTable[player][layer];
}

DWORD CAProduce::GetFinishedByKind(BYTE player, int kind) const {
  return player < kPlayerSlotCount && kind >= 0 && kind < kPlayerTableValues ? m_aadwKindTable[player][kind] : 0;
}

const float* CAProduce::GetStockPrice(BYTE player, const SEntityType* product) const {
  (void)player;
  // The player makes no difference to the price, and the producer's cost modifier is not applied;
  // a caller who wants that passes the result through ScaleCost.
  return GetProductCost(product);
}

void CAProduce::CountPurchase(BYTE player) {
  // Purchases are counted in column 0 alone, without regard to what was bought.
  if (player < kPlayerSlotCount) ++m_aadwPurchaseTable[player][0];
}
