/*
 * Runs the production queue of one entity, from the order to the finished product. Order puts an
 * item into m_Waiting, StartNext passes its head through Run into m_Running, and Step adds
 * progress until Finish makes a unit, puts an entity in the producer's place or notes an action
 * chain. A vector owns each item, and AddQueued and AddRunning mirror the two vectors in the
 * owner's totals, so code that inserts or erases items must keep both in balance. In stock mode
 * Step only refills the counts that SellFromStock draws on. Noted chains run last, because they
 * may replace the part itself.
 */
#include "world/attributes/production/ProductionQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/ServerRules.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/Research.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// GetProductCost falls back to this for a type that has no cost record, so callers can add, spend
// or compare a price without a null test.
constexpr float kPqZeroCost[kPlayerResourceCount] = {0.0f, 0.0f, 0.0f, 0.0f};
// Creation kinds of a product at the producer's cell and of a unit next to
// it; the creation flag of a produced unit.
constexpr BYTE kPqCreateKindInPlace = 4;
constexpr BYTE kPqCreateKindUnit = 6;
// Statistics events of the queue.
constexpr int kPqCountStarted = kTypeEventQueued;
constexpr int kPqCountFinished = kTypeEventUnqueued;
constexpr int kPqCountResearched = kTypeEventProduced;
constexpr int kPqCountCancelled = kTypeEventCancelled;

// An owner outside the player slots yields null. Callers then skip the resource and statistics
// work for that owner.
SPlayerRecord* PqPlayer(BYTE owner) { return owner < kPlayerSlotCount ? &g_aPlayerRecords[owner] : nullptr; }

void PqPost(BYTE kind, const SEntity* producer, const EntityId* other, LONG value1, LONG value2) {
  if (g_pGameServer != nullptr && producer != nullptr)
    g_pGameServer->PostMessage(kind, &producer->Id, other, value1, value2, nullptr);
}

// The shown stage goes in the message's number, the game time in its object
// field, where the visual entities read them.
void PqPostStage(const SEntity* producer, LONG stage, LONG gameTime) {
  if (g_pGameServer != nullptr && producer != nullptr)
    g_pGameServer->PostMessage(kProduceMsgStage, &producer->Id, nullptr, 0, stage,
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<DWORD>(gameTime))));
}

// Decides when a product is paid for. With the switch on, Order spends the cost and Unqueue
// refunds it; with it off, Run spends it at the start and a waiting item has cost nothing yet.
bool PqQueuePays() { return g_ServerRules.Get(ServerRules::ProduceQueueTakeResource); }

// A sign of 1 books a cost into the totals and -1 takes it out again: a cost of 50 on a total of
// 120 gives 170, and the matching call brings it back to 120.
void PqAddCost(float* totals, const float* cost, int sign) {
  for (int i = 0; i < kPlayerResourceCount; ++i) totals[i] += static_cast<float>(sign) * cost[i];
}

SEntity* PqMapEntity(const SEntity* entity) {
  const CWorldAttribute* world = entity != nullptr ? GetEntityWorld(entity) : nullptr;
  return world != nullptr ? world->GetMapEntity() : nullptr;
}

// A missing type counts under index 0, so the statistics calls need no null test of their own.
LONG PqTypeIndex(const SEntityType* type) { return type != nullptr ? type->etiIndex.index : 0; }

// Gives the level record of an unfinished item back to its type.
void PqHandBackLevel(ProduceItem& item) {
  // A zero first word also tells Finish that the item carries no level of its own, so that the
  // shell's starting level applies.
  item.adwLevel[0] = 0;
  item.adwLevel[1] = 0;
}

}  // namespace

// ---- items ---------------------------------------------------------------------

void ProduceItem::Serialize(CWorldStream& stream) {
  // One sequence of calls serves reading and writing, so the order and widths here are the saved
  // format: 68 bytes an item, padding included. The signed indices pass through DWORD locals
  // because the stream works on unsigned words; when writing, the same value simply goes back into
  // the field.
  stream.SerializePadding(4);   // object word
  stream.SerializePadding(8);   // chain links
  stream.SerializeU32(dwOrderWord);
  stream.SerializeU8(ucOwner);
  stream.SerializePadding(3);
  DWORD index = static_cast<DWORD>(product.index);
  stream.SerializeU32(index);
  product.index = static_cast<LONG>(index);
  stream.SerializeU32(product.dwUniqueId);
  stream.SerializeFloat(fProgress);
  stream.SerializeU8(bDone);
  stream.SerializePadding(3);
  stream.SerializeU32(adwLevel[0]);
  stream.SerializeU32(adwLevel[1]);
  stream.SerializeU16(wLevel);
  stream.SerializeU8(ucByte);
  stream.SerializePadding(1);
  DWORD morphIndex = static_cast<DWORD>(morphTarget.index);
  stream.SerializeU32(morphIndex);
  morphTarget.index = static_cast<LONG>(morphIndex);
  stream.SerializeU32(morphTarget.dwUniqueId);
  stream.SerializeU32(dwShownStage);
  stream.SerializeU32(dwStageCount);
  stream.SerializeU8(bTrigger);
  stream.SerializePadding(3);
}

SEntityType* ProduceItem::GetProductType() const {
  // The index finds the type in the owner's table and the unique id confirms it. An index that now
  // belongs to a different type gives null, so callers must expect null even for an item that was
  // valid when it was ordered.
  SEntityType* type = GetPlayerEntityType(product.index, ucOwner);
  return type != nullptr && type->etiIndex.dwUniqueId == product.dwUniqueId ? type : nullptr;
}

// ---- product queries -----------------------------------------------------------

const float* GetProductCost(const SEntityType* type) {
  const float* cost = GetEntityTypeAltCost(type);
  return cost != nullptr ? cost : kPqZeroCost;
}

bool ProductChainHolds(const SEntityType* product, const char* elementClass) {
  if (product == nullptr || !product->OnProduceShell) return false;
  const _TgActionChain* chain = product->OnProduceShell->OnFinish.pTgAction.pChain;
  if (chain == nullptr) return false;
  // The class-qualified call runs _TgActElement's own FindByName without virtual dispatch. One
  // matching element is enough.
  for (int n = 0; n < chain->GetCount(); ++n)
    if (_TgActElement* element = chain->GetElementAt(n); element != nullptr && element->_TgActElement::FindByName(elementClass))
      return true;
  return false;
}

SEntityType* GetMorphTargetOf(const SEntityType* product, BYTE owner) {
  if (product == nullptr || !product->OnProduceShell) return nullptr;
  const _TgActionChain* chain = product->OnProduceShell->OnFinish.pTgAction.pChain;
  if (chain == nullptr) return nullptr;
  for (int n = 0; n < chain->GetCount(); ++n) {
    _TgActElement* element = chain->GetElementAt(n);
    if (element == nullptr || element->_TgActElement::FindByName(kMorphToTypeElement) == nullptr) continue;
    // The name match alone does not give access to the target type; the element must also
    // implement the morph interface, or the search goes on with the next one.
    const auto* morph = dynamic_cast<const IMorphToTypeElement*>(element);
    if (morph == nullptr) continue;
    // The first usable morph element decides. If its unique id maps to index 0 the product counts
    // as having no morph target, even if a later element names one.
    const WORD index = GetEntityTypeIndexByUniqueId(morph->GetMorphTypeUniqueId());
    return index != 0 ? GetPlayerEntityType(index, owner) : nullptr;
  }
  return nullptr;
}

// ---- the free place next to a producer -------------------------------------------

bool FindProducePlace(SEntity* producer, const SEntityType* product, CellPos* place) {
  (void)product;
  CWorldAttribute* world = GetEntityWorld(producer);
  if (producer == nullptr || world == nullptr || place == nullptr) return false;
  // Half the base size, cut to a whole number, plus one, gives the first ring to search: a base of
  // 3 gives 1 + 1 = 2, so the rings 2 to 5 are tried.
  const LONG reach = static_cast<LONG>(GetSquareBaseSize(producer) * 0.5f) + 1;
  // The world's cells are two map cells wide: the search runs on the world
  // cells around the producer's, the place is the map cell of the one found.
  const CellPos centre = producer->spPos.Halved();
  const LONG cx = centre.x;
  const LONG cy = centre.y;
  // The rings around the footprint, nearest first; each ring from its
  // top-left corner clockwise.
  for (LONG ring = reach; ring <= reach + 3; ++ring) {
    // A ring of radius r has 8r cells, 2r to each side. For ring 2 and i = 5, side is 1 and step
    // is 1, so the cell is (cx + 2, cy - 1), on the right edge. Each side stops one cell before
    // the next corner, so no cell is tried twice.
    for (LONG i = 0; i < 8 * ring; ++i) {
      LONG x = cx - ring;
      LONG y = cy - ring;
      const LONG side = i / (2 * ring);
      const LONG step = i % (2 * ring);
      if (side == 0) x += step;
      else if (side == 1) { x += 2 * ring; y += step; }
      else if (side == 2) { x += 2 * ring - step; y += 2 * ring; }
      else y += 2 * ring - step;
      // Rings may reach over the edge of the world; those cells are skipped while the rest of the
      // ring is still searched.
      if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight()) continue;
      CCellQuery query;
      if (!query.Begin(world, x, y)) continue;
      // A single entity in the cell rules it out. The query is ended before the result is used, so
      // both ways out of this step leave it closed.
      const bool taken = query.Next() != nullptr;
      query.End();
      if (taken) continue;
      *place = CellPos{static_cast<SHORT>(x * 2), static_cast<SHORT>(y * 2), producer->spPos.level};
      return true;
    }
  }
  return false;
}

// Finish and SellFromStock both search through this pointer, so setting it changes the placement
// of produced and sold units alike. With null neither of them makes a unit.
PFN_FindProducePlace g_pfnFindProducePlace = &FindProducePlace;

// ---- the part --------------------------------------------------------------------

ProducePart::ProducePart(SEntity* entity, AttributeControl* control, const ProduceShell* shell)
    : CAttributePart(entity, control, shell) {
  if (shell == nullptr) return;
  m_ucRunningLimit = shell->cMaxNumParallelProduces;
  m_bStockMode = (shell->cFlags & kProduceShellStock) != 0 ? 1 : 0;
  m_fCostModifier = shell->fCostModifier;
  // The table is filled once from the shell. It serves as the list of accepted products and, in
  // stock mode, as the stock with its refill rate.
  for (const SProduceableType& entry : shell->produceableTypes) {
    SProducible p;
    p.product = entry.eti;
    p.iMaxStock = entry.iMaxAmount;
    p.iStock = entry.iStartingAmount;
    const SEntityType* type = GetPlayerEntityType(entry.eti.index, entity != nullptr ? entity->Owner : 255);
    const float buildTime = type != nullptr && type->OnProduceShell ? type->OnProduceShell->fBuildTime : 0.0f;
    // The rate is the share of one unit gained per step. A build time of 1000 gives about 1 / 30,
    // so a unit comes back after roughly 30 steps; without a build time the rate is 1 and a unit
    // comes back at each step.
    p.fRate = buildTime > 0.0f ? 1.0f / (buildTime * 0.030000001f) : 1.0f;
    m_Table.push_back(p);
  }
}

ProducePart::~ProducePart() = default;

BYTE ProducePart::GetShellFlags() const { return GetShell() != nullptr ? GetShell()->cFlags : 0; }

ProduceItem* ProducePart::GetRunningItem(int i) const {
  // An index outside the chain gives null. The pointer is only borrowed: the vector keeps the item
  // and frees it on removal.
  return i >= 0 && i < GetRunningCount() ? m_Running[static_cast<std::size_t>(i)].get() : nullptr;
}

ProduceItem* ProducePart::GetWaitingItem(int i) const {
  return i >= 0 && i < GetWaitingCount() ? m_Waiting[static_cast<std::size_t>(i)].get() : nullptr;
}

SProducible* ProducePart::FindEntry(const SEntityType* product) {
  if (product == nullptr) return nullptr;
  // Entries match by unique id, not by index. A null product finds nothing, which lets callers
  // pass the result of a failed type lookup.
  for (SProducible& entry : m_Table)
    if (entry.product.dwUniqueId == product->etiIndex.dwUniqueId) return &entry;
  return nullptr;
}

int ProducePart::CountOf(const SEntityTypeRef& product, int which) const {
  int count = 0;
  // With which at 0 only running items count, with 1 only waiting ones, and with any other value,
  // such as the 2 that Order passes, both.
  if (which != 1)
    for (const auto& item : m_Running) count += item->product.dwUniqueId == product.dwUniqueId ? 1 : 0;
  if (which != 0)
    for (const auto& item : m_Waiting) count += item->product.dwUniqueId == product.dwUniqueId ? 1 : 0;
  return count;
}

float ProducePart::GetAverageRemaining() const {
  float sum = 0.0f;
  auto add = [&sum](const ProduceItem& item) {
    const SEntityType* type = item.GetProductType();
    const float buildTime = type != nullptr && type->OnProduceShell ? type->OnProduceShell->fBuildTime : 0.0f;
    // Progress can pass the build time while a finished item waits for a free place; the clamp
    // keeps such an item from reducing the sum.
    sum += std::max(0.0f, buildTime - item.fProgress);
  };
  for (const auto& item : m_Running) add(*item);
  for (const auto& item : m_Waiting) add(*item);
  // The remaining work is spread over the parallel slots: items with 30 and 50 left and a limit of
  // 2 give 40. A limit of 0 returns the plain sum instead of dividing by it.
  return GetRunningLimit() > 0 ? sum / static_cast<float>(GetRunningLimit()) : sum;
}

bool ProducePart::MorphAccepted(const SEntityType* product) const {
  const SEntityType* target = GetMorphTargetOf(product, m_pEntity->Owner);
  // A product without a morph element has nothing to check here and passes, as does any product
  // when no morph controller exists.
  if (target == nullptr) return true;
  return g_pCAMorph == nullptr || CAMorph::CanAffordMorph(m_pEntity->pType, target, m_pEntity->Owner, 1);
}

bool ProducePart::CanProduce(const SEntityType* product, DWORD flags) {
  // All tests must pass, and the flags drop single ones. Order drops headroom and slot because
  // StartNext waits for those, but keeps the cost test, so a product must be affordable when
  // ordered even if it is paid for later.
  if (product == nullptr) return false;
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(m_pEntity)) return false;
  if (g_pCAProduce != nullptr && !g_pCAProduce->ProductionAllowed(m_pEntity, product)) return false;
  SPlayerRecord* owner = PqPlayer(m_pEntity->Owner);
  if ((flags & kProduceSkipCost) == 0 &&
      (owner == nullptr || !CPlayerResources::CanAfford(*owner, GetProductCost(product), nullptr)))
    return false;
  // The product's condition chain runs with the producer as both of its entities, and a result of
  // 0 refuses the product. The shell can switch this test off.
  if ((GetShellFlags() & kProduceShellSkipCondition) == 0 && product->OnProduceShell &&
      product->OnProduceShell->pTg_Condition.pChain != nullptr &&
      RunActionChainKind2(m_pEntity, m_pEntity, 1, product->OnProduceShell->pTg_Condition.pChain) == 0)
    return false;
  if ((flags & kProduceSkipHeadroom) == 0 && owner != nullptr && !CPlayerResources::HasHeadroom(*owner, product))
    return false;
  if ((flags & kProduceSkipSlot) == 0 && GetFreeRunning() <= 0) return false;
  if (!MorphAccepted(product)) return false;
  // With the list-only flag and an empty table every product that got this far is accepted;
  // otherwise it needs an entry in the table.
  if ((GetShellFlags() & kProduceShellListOnly) != 0 && m_Table.empty()) return true;
  return FindEntry(product) != nullptr;
}

void ProducePart::AddQueued(const ProduceItem& item, int sign) {
  // Keeps the owner's queued cost and the controller's waiting count in step with m_Waiting. Each
  // insertion needs one call with 1 and each removal one with -1, made while the item still
  // exists.
  SPlayerRecord* owner = PqPlayer(item.ucOwner);
  if (owner == nullptr) return;
  const SEntityType* type = item.GetProductType();
  PqAddCost(owner->afQueuedResources, GetProductCost(type), sign);
  if (g_pCAProduce != nullptr) g_pCAProduce->AddWaitingCount(item.ucOwner, PqTypeIndex(type), sign);
}

void ProducePart::AddRunning(const ProduceItem& item, int sign) {
  // The counterpart of AddQueued for m_Running, on the owner's total of resources in use. These
  // totals are bookkeeping only; payment goes through Spend and Add.
  SPlayerRecord* owner = PqPlayer(item.ucOwner);
  if (owner == nullptr) return;
  PqAddCost(owner->afUsingResources, GetProductCost(item.GetProductType()), sign);
}

bool ProducePart::Order(const SEntityTypeRef& product, DWORD orderWord, DWORD value, bool first) {
  (void)value;
  if (GetWaitingCount() >= kProduceWaitingLimit) return false;
  const BYTE ownerSlot = m_pEntity->Owner;
  SEntityType* type = GetPlayerEntityType(product.index, ownerSlot);
  // The reference must name the same type by index and by unique id, or the order is refused
  // before anything is changed.
  if (type == nullptr || type->etiIndex.dwUniqueId != product.dwUniqueId) return false;
  // One research can be in this queue only once, whether it runs or waits.
  if (type->cType == kProduceKindResearch && CountOf(product, 2) > 0) return false;
  // A full running chain does not refuse an order: it waits.
  if (!CanProduce(type, kProduceSkipHeadroom | kProduceSkipSlot)) return false;
  auto item = std::make_unique<ProduceItem>();
  item->ucOwner = ownerSlot;
  item->dwOrderWord = orderWord;
  item->product = type->etiIndex;
  SPlayerRecord* owner = PqPlayer(ownerSlot);
  // Past this point the order cannot fail, so the cost is spent only for an item that really
  // enters the queue.
  if (PqQueuePays() && owner != nullptr) CPlayerResources::Spend(*owner, GetProductCost(type), m_pEntity);
  // Booked before the item moves into the vector, since the local pointer is empty afterwards.
  AddQueued(*item, 1);
  if (first)
    m_Waiting.insert(m_Waiting.begin(), std::move(item));
  else
    m_Waiting.push_back(std::move(item));
  // A part without work goes idle in Step, so each order wakes it. If a slot is free the head
  // starts at once; should that fail, the order still stands and Step tries again.
  Activate();
  if (GetFreeRunning() > 0 && !m_Waiting.empty()) StartNext();
  return true;
}

void ProducePart::StartNext() {
  if (m_Waiting.empty()) return;
  ProduceItem& head = *m_Waiting.front();
  const SEntityType* type = head.GetProductType();
  SPlayerRecord* owner = PqPlayer(head.ucOwner);
  // Only the head is looked at, so a blocked head holds up all items behind it. Headroom matters
  // only for products with a square base. The item stays where it is, and as Step calls again
  // while a slot is free, the message repeats until the head can start.
  if (type == nullptr || (type->SquareBaseShell && owner != nullptr && !CPlayerResources::HasHeadroom(*owner, type)) ||
      !MorphAccepted(type)) {
    PqPost(kProduceMsgNoHeadroom, m_pEntity, nullptr, 0, 0);
    return;
  }
  // The item leaves the queued totals here and enters the running ones in Run.
  AddQueued(head, -1);
  std::unique_ptr<ProduceItem> item = std::move(m_Waiting.front());
  m_Waiting.erase(m_Waiting.begin());
  // Run takes over the ownership, so this plain pointer is kept to mark the trigger afterwards. It
  // stays valid because the vector moves pointers, not the items.
  ProduceItem* started = item.get();
  Run(std::move(item), true, false);
  PqPost(kProduceMsgStarted, m_pEntity, nullptr, static_cast<LONG>(type->etiIndex.dwUniqueId), 0);
  if ((GetShellFlags() & kProduceShellNoTrigger) == 0 && g_pCAOnTrigger != nullptr) {
    if (SEntityType* trigger = GetEntityTypeByUniqueId(kProduceTriggerItemId)) {
      g_pCAOnTrigger->AddItemTrigger(m_pEntity, trigger, m_pEntity->Id, nullptr, nullptr);
      // Remembers that this item added a trigger, so that Remove takes off a trigger only for an
      // item that has one.
      started->bTrigger = 1;
    }
    if (type->ProduceShell && (type->ProduceShell->cFlags & kProduceShellListOnly) != 0)
      if (SEntityType* trigger = GetEntityTypeByUniqueId(kProduceListTriggerItemId))
        g_pCAOnTrigger->AddItemTrigger(m_pEntity, trigger, m_pEntity->Id, nullptr, nullptr);
  }
}

void ProducePart::Run(std::unique_ptr<ProduceItem> item, bool paid, bool silent) {
  const SEntityType* type = item->GetProductType();
  SPlayerRecord* owner = PqPlayer(item->ucOwner);
  // Totals and the start count are booked even for a silent start; payment, headroom and the morph
  // display are not.
  AddRunning(*item, 1);
  if (owner != nullptr) CountPlayerEntityEvent(*owner, PqTypeIndex(type), kPqCountStarted);
  if (!silent) {
    // Without the queue-payment switch the owner pays when the item starts.
    if (owner != nullptr && (!paid || !PqQueuePays())) CPlayerResources::Spend(*owner, GetProductCost(type), m_pEntity);
    if (owner != nullptr && type != nullptr) CPlayerResources::AddHeadroom(*owner, type);
    // A product that morphs the producer shows its progress in stages. Stage 0 is posted at once,
    // so the display begins before the first step.
    if (const SEntityType* target = GetMorphTargetOf(type, item->ucOwner)) {
      item->morphTarget = target->etiIndex;
      item->dwStageCount = kProduceDefaultStages;
      m_ShownProduct = target->etiIndex;
      PqPostStage(m_pEntity, 0, g_pGameServer != nullptr ? g_pGameServer->m_iGameTime : 0);
    }
  }
  m_Running.push_back(std::move(item));
  Activate();
}

void ProducePart::Step() {
  // A paused entity gains no progress and no stock, and keeps what it had.
  if (m_pEntity == nullptr || m_pEntity->PauseCount != 0) return;
  if (m_bStockMode == 0 && m_Running.empty() && m_Waiting.empty()) {
    // Nothing to work on: the part sleeps until the next order.
    SetIdle();
    return;
  }
  if (m_bStockMode != 0) {
    for (SProducible& entry : m_Table) {
      // A full entry gains nothing, so its accumulator waits at its last value until a unit is
      // sold.
      if (entry.iStock >= entry.iMaxStock) continue;
      entry.fAccumulator += entry.fRate;
      if (entry.fAccumulator >= 1.0f) {
        // The accumulator restarts from zero and drops any excess, so an entry gains at most one
        // unit per step, even at a rate above 1.
        entry.fAccumulator = 0.0f;
        ++entry.iStock;
      }
    }
    // In stock mode the step ends here: the chains are not worked on and the part does not go
    // idle.
    return;
  }
  if (GetFreeRunning() > 0 && !m_Waiting.empty()) StartNext();
  const LONG gameTime = g_pGameServer != nullptr ? g_pGameServer->m_iGameTime : 0;
  // The index advances only when the item stays. After a removal the next item has moved into
  // position i and must be handled in the same step.
  for (std::size_t i = 0; i < m_Running.size();) {
    ProduceItem* item = m_Running[i].get();
    const SEntityType* type = item->GetProductType();
    const float buildTime = type != nullptr && type->OnProduceShell ? type->OnProduceShell->fBuildTime : 0.0f;
    if (item->bDone == 0) {
      item->fProgress += kProduceWorkPerFrame;
      if (item->fProgress >= buildTime) item->bDone = 1;
      if (type != nullptr && buildTime > 0.0f) {
        // Progress is scaled to the stage count: 50 of 100 with 4 stages gives 2. A stage is
        // posted only when it differs from the shown one, and the last one is left to the done
        // branch below. With a stage count of 0 neither branch posts anything.
        const float raw = item->fProgress / buildTime * static_cast<float>(item->dwStageCount);
        const LONG stage = XxxFloatToIntDown(raw);
        if (stage >= 0 && static_cast<DWORD>(stage) != item->dwShownStage &&
            static_cast<DWORD>(stage) != item->dwStageCount) {
          item->dwShownStage = static_cast<DWORD>(stage);
          PqPostStage(m_pEntity, stage, gameTime);
        }
      }
    }
    // The done mark stays set, so an item whose unit found no place comes back here at each step
    // and Finish tries again.
    if (item->bDone != 0) {
      if (item->dwShownStage != item->dwStageCount) {
        item->dwShownStage = item->dwStageCount;
        PqPostStage(m_pEntity, static_cast<LONG>(item->dwStageCount), gameTime);
      }
      // Finish may already have freed the item, so from here on only the size of the vector tells
      // whether it is still there.
      const std::size_t before = m_Running.size();
      if (Finish(item)) Remove(item, true);
      // The finish may have removed the item itself.
      if (m_Running.size() < before) continue;
    }
    ++i;
  }
  if (m_PendingFinishes.empty()) return;
  // Nothing of the part is touched after the chains: they may replace it.
  std::vector<SProduceFinish> finishes;
  // The list moves to a local variable because a chain may destroy this part together with its
  // members.
  finishes.swap(m_PendingFinishes);
  RunFinishChains(m_pEntity, finishes);
}

namespace {

// A new unit goes out through its producer. A host that takes its products
// in (its rally point is the host itself, and it accepts the unit) keeps it
// as an occupant; any other host lets it pass through and leave by its
// exits. A producer that is no host refuses both, and the unit stays where
// it was made.
void PqSendOutThrough(SEntity* producer, SEntity* unit) {
  if (g_pCAGarrison == nullptr || g_pCAOnGarrison == nullptr || g_pCAOnGarrison->GetHostPart(producer) == nullptr)
    return;
  // Only a host that is its own rally point and accepts the unit keeps it as an ordinary occupant.
  // Failing either test, the unit enters as pass-through.
  const bool keeps = g_pCAOnGarrison->RallyIsSelf(producer) && g_pCAOnGarrison->CanAccept(producer, unit);
  const BYTE kind = keeps ? kGarrisonKindOrdinary : kGarrisonKindPassThrough;
  g_pCAGarrison->EnterHost(unit, producer, kind, kGarrisonFlagAtOnce, 0, nullptr, nullptr, nullptr, 0, 0);
}

}  // namespace

bool ProducePart::Finish(ProduceItem* item) {
  // True asks Step to remove the item. False means that it is either removed already, as for
  // upgrades and chain products, or must stay because no unit could be made yet.
  SEntityType* type = item->GetProductType();
  SPlayerRecord* owner = PqPlayer(item->ucOwner);
  CEntityManager* manager = g_pEntityManager;
  if (type != nullptr && type->cType == kProduceKindUpgrade && manager != nullptr) {
    Vec3 at = m_pEntity->fpPos;
    SEntity* made = manager->CreateEntity(kPqCreateKindInPlace, PqMapEntity(m_pEntity),
                                          m_pEntity->spPos, static_cast<WORD>(type->etiIndex.index), item->ucOwner, &at,
                                          0, nullptr, nullptr, m_pEntity->Dir);
    PqPost(kProduceMsgFinished, m_pEntity, made != nullptr ? &made->Id : nullptr,
           static_cast<LONG>(type->etiIndex.dwUniqueId), item->ucOwner);
    // The upgrade leaves the queue whether or not an entity was made. The item is freed by this
    // call, so everything needed from it is read before.
    Remove(item, true);
    return false;
  }
  if (type != nullptr && type->SquareBaseShell && type->cType != kProduceKindResearch) {
    CellPos place{};
    // Without a free place the item stays done in its slot and keeps that slot occupied until a
    // later step finds one.
    if (g_pfnFindProducePlace == nullptr || !g_pfnFindProducePlace(m_pEntity, type, &place)) return false;
    SEntity* unit = manager != nullptr ? manager->CreateEntityAt(kPqCreateKindUnit, PqMapEntity(m_pEntity), place,
                                                                 static_cast<WORD>(type->etiIndex.index), item->ucOwner,
                                                                 nullptr, kCreateSquareBaseIfAsked, nullptr, 0.0f)
                                       : nullptr;
    if (unit == nullptr) return false;
    PqSendOutThrough(m_pEntity, unit);
    if (g_pCADie != nullptr) {
      // The first level word holds the level plus one, with 0 for none: a 3 sets level 2. Without
      // it the shell's starting level applies in the same way, so a starting level of 1 gives 0
      // and SetLevel is not called.
      const LONG level = item->adwLevel[0] != 0
                             ? static_cast<LONG>(item->adwLevel[0]) - 1
                             : static_cast<LONG>(GetShell() != nullptr ? GetShell()->cStartingLevel : 1) - 1;
      float experience = 0.0f;
      // The second word carries the bits of a float, so they are copied rather than converted. The
      // value is used only when the item has a level of its own.
      std::memcpy(&experience, &item->adwLevel[1], sizeof experience);
      if (level > 0) g_pCADie->SetLevel(unit, level, item->adwLevel[0] != 0 ? experience : 0.0f);
    }
    PqPost(kProduceMsgFinished, m_pEntity, &unit->Id, static_cast<LONG>(type->etiIndex.dwUniqueId), item->ucOwner);
    return true;
  }
  // A research or another product: its chain runs on the producer.
  if (owner != nullptr) CountPlayerEntityEvent(*owner, PqTypeIndex(type), kPqCountResearched);
  PqPost(kProduceMsgFinished, m_pEntity, nullptr, type != nullptr ? static_cast<LONG>(type->etiIndex.dwUniqueId) : 0,
         item->ucOwner);
  // The product's chain runs once the step is over: it may morph the
  // producer, and with it this queue.
  SProduceFinish finish;
  // The record copies what the chain will need, because Remove frees the item before the chain
  // runs.
  finish.pChain = type != nullptr && type->OnProduceShell ? type->OnProduceShell->OnFinish.pTgAction.pChain : nullptr;
  finish.pType = type;
  finish.ucOwner = item->ucOwner;
  finish.bStandardFinish = ProductChainHolds(type, kStandardFinishElement);
  m_PendingFinishes.push_back(finish);
  Remove(item, true);
  return false;
}

void ProducePart::RunFinishChains(SEntity* producer, const std::vector<SProduceFinish>& finishes) {
  for (const SProduceFinish& finish : finishes) {
    // An earlier chain in the list may have removed the producer; once its id is 0 no further
    // chain runs on it. The type states below are still set.
    if (finish.pChain != nullptr && producer->Id.uqId != 0) {
      SActionChainResult result;
      // Read before the chain runs, so the research is noted for the player who held the producer
      // at that moment.
      const BYTE player = producer->Owner;
      RunActionChain(&result, producer, producer, 1, finish.pChain, 1, 0, 0, 0, 0, nullptr, nullptr);
      // What a research's chain changed in its player's types a loaded
      // game makes again (other products are not noted).
      if (finish.pType != nullptr) NoteResearchFinished(player, static_cast<DWORD>(finish.pType->etiIndex.index));
    }
    if (!finish.bStandardFinish || finish.pType == nullptr) continue;
    SPlayerRecord* record = PqPlayer(finish.ucOwner);
    const auto index = static_cast<std::size_t>(finish.pType->etiIndex.index);
    // The product's type state is set for the player who ordered it, not for the producer's
    // present owner.
    if (record != nullptr && index < record->adwTypeState.size()) record->adwTypeState[index] = 1;
  }
}

void ProducePart::Remove(ProduceItem* item, bool finished) {
  auto it = std::find_if(m_Running.begin(), m_Running.end(), [item](const auto& p) { return p.get() == item; });
  // An item that is not in the running chain is left alone, and is not even read.
  if (it == m_Running.end()) return;
  const SEntityType* type = item->GetProductType();
  SPlayerRecord* owner = PqPlayer(item->ucOwner);
  // Everything that reads the item comes before the erase at the end, which frees it.
  AddRunning(*item, -1);
  if (g_pCAOnTrigger != nullptr) {
    if (item->bTrigger != 0) g_pCAOnTrigger->RemoveTriggerOfId(m_pEntity, kProduceTriggerItemId);
    if (type != nullptr && type->ProduceShell && (type->ProduceShell->cFlags & kProduceShellListOnly) != 0)
      g_pCAOnTrigger->RemoveTriggerOfId(m_pEntity, kProduceListTriggerItemId);
  }
  // The headroom the item held while it ran: a finished product holds its
  // own from its making on.
  if (owner != nullptr && type != nullptr) CPlayerResources::RemoveHeadroom(*owner, type);
  if (finished) {
    if (g_pCAProduce != nullptr) g_pCAProduce->CountFinished(item->ucOwner, type);
    if (owner != nullptr && type != nullptr && type->cType != kProduceKindResearch)
      CountPlayerEntityEvent(*owner, PqTypeIndex(type), kPqCountFinished);
  } else {
    if (owner != nullptr) {
      CountPlayerEntityEvent(*owner, PqTypeIndex(type), kPqCountCancelled);
      // A running item has been paid for either way, at its order or at its start, so the refund
      // does not depend on the payment switch as it does in Unqueue.
      CPlayerResources::Add(*owner, GetProductCost(type), 0, m_pEntity);
    }
    // The display is told of a cancel if a later stage was shown, or if the item's morph target is
    // the product on show, which covers a cancel while still at stage 0.
    const bool shown = item->dwShownStage != 0 || (!item->morphTarget.IsNone() && m_ShownProduct == item->morphTarget);
    if (shown) PqPostStage(m_pEntity, kProduceStageCancelled, 0);
  }
  m_ShownProduct = SEntityTypeRef();
  m_pQueueRecord = nullptr;
  m_Running.erase(it);
}

void ProducePart::Unqueue(ProduceItem* item, bool silent) {
  auto it = std::find_if(m_Waiting.begin(), m_Waiting.end(), [item](const auto& p) { return p.get() == item; });
  if (it == m_Waiting.end()) return;
  // The item leaves the queued totals in any case; silent only holds back the refund.
  AddQueued(*item, -1);
  SPlayerRecord* owner = PqPlayer(item->ucOwner);
  // The refund gives back what the order paid: no harvest, so the
  // statistics count it off what was spent, as a cancelled running item's.
  if (!silent && PqQueuePays() && owner != nullptr)
    CPlayerResources::Add(*owner, GetProductCost(item->GetProductType()), 0, m_pEntity);
  m_Waiting.erase(it);
}

void ProducePart::Cancel(int index) {
  if (index < 0) return;
  // One index runs over both chains, the running items first: with 2 running, index 3 is the
  // second waiting item. An index past the end does nothing.
  if (index < GetRunningCount()) {
    ProduceItem* item = GetRunningItem(index);
    PqHandBackLevel(*item);
    Remove(item, false);
    return;
  }
  if (ProduceItem* item = GetWaitingItem(index - GetRunningCount())) {
    PqHandBackLevel(*item);
    Unqueue(item, false);
  }
}

void ProducePart::CancelAll() {
  // Each call erases the item it is given, which is what ends these loops. Nothing starts in
  // between, since neither Unqueue nor Remove calls StartNext.
  while (!m_Waiting.empty()) {
    PqHandBackLevel(*m_Waiting.back());
    Unqueue(m_Waiting.back().get(), false);
  }
  while (!m_Running.empty()) {
    PqHandBackLevel(*m_Running.back());
    Remove(m_Running.back().get(), false);
  }
}

void ProducePart::AdoptItems(ProducePart& other) {
  auto accepts = [this](const ProduceItem& item) {
    // The totals belong to the player, not to the part, so items of the same owner can change
    // parts without being booked again.
    if (item.ucOwner != m_pEntity->Owner) return false;
    const SEntityType* type = item.GetProductType();
    if ((GetShellFlags() & kProduceShellListOnly) != 0 && m_Table.empty()) return type != nullptr;
    return FindEntry(type) != nullptr;
  };
  auto take = [&](std::vector<std::unique_ptr<ProduceItem>>& from, std::vector<std::unique_ptr<ProduceItem>>& to,
                  int limit) {
    // The limit applies to the receiving chain. Items that are refused or do not fit stay with the
    // other part, and the order of those taken is kept.
    for (std::size_t i = 0; i < from.size();) {
      if (static_cast<int>(to.size()) < limit && accepts(*from[i])) {
        to.push_back(std::move(from[i]));
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  };
  // Running items go only to the running chain and keep their progress; one that finds no slot is
  // not put among the waiting.
  take(other.m_Running, m_Running, GetRunningLimit());
  take(other.m_Waiting, m_Waiting, kProduceWaitingLimit);
  if (!m_Running.empty() || !m_Waiting.empty()) Activate();
}

void ProducePart::SellFromStock(const SEntityTypeRef& product, BYTE ownerSlot) {
  SEntityType* type = GetPlayerEntityType(product.index, ownerSlot);
  SProducible* entry = FindEntry(type);
  SPlayerRecord* owner = PqPlayer(ownerSlot);
  // A type that was not found gives no entry either, so this test covers both cases.
  if (entry == nullptr || owner == nullptr) return;
  if (entry->iStock <= 0) {
    PqPost(kProduceMsgStockEmpty, m_pEntity, nullptr, static_cast<LONG>(product.dwUniqueId), ownerSlot);
    return;
  }
  // The controller may set its own price for stock. The same amount is tested here and spent
  // below.
  const float* cost = g_pCAProduce != nullptr ? g_pCAProduce->GetStockPrice(ownerSlot, type) : GetProductCost(type);
  if (!CPlayerResources::CanAfford(*owner, cost, nullptr)) return;
  if (!CPlayerResources::HasHeadroom(*owner, type)) {
    PqPost(kProduceMsgNoHeadroom, m_pEntity, nullptr, 0, 0);
    return;
  }
  CellPos place{};
  // All refusals come before payment: without a place or a unit the buyer keeps the resources and
  // the stock stays as it was.
  if (g_pfnFindProducePlace == nullptr || !g_pfnFindProducePlace(m_pEntity, type, &place)) return;
  SEntity* unit = g_pEntityManager != nullptr
                      ? g_pEntityManager->CreateEntityAt(kPqCreateKindUnit, PqMapEntity(m_pEntity), place,
                                                         static_cast<WORD>(type->etiIndex.index), ownerSlot, nullptr,
                                                         0, nullptr, 0.0f)
                      : nullptr;
  if (unit == nullptr) return;
  PqSendOutThrough(m_pEntity, unit);
  CPlayerResources::Spend(*owner, cost, m_pEntity);
  --entry->iStock;
  if (g_pCAProduce != nullptr) g_pCAProduce->CountPurchase(ownerSlot);
}

void ProducePart::ReplaceProduct(int oldTypeIndex, int newTypeIndex) {
  const SEntityType* oldType = GetPlayerEntityType(oldTypeIndex, m_pEntity->Owner);
  const SEntityType* newType = GetPlayerEntityType(newTypeIndex, m_pEntity->Owner);
  if (oldType == nullptr || newType == nullptr) return;
  auto replace = [&](SEntityTypeRef& ref) {
    // Items keep their progress and their place in the queue; only the reference changes. Both
    // types must exist for the producer's owner, or nothing is replaced.
    if (ref.dwUniqueId == oldType->etiIndex.dwUniqueId) ref = newType->etiIndex;
  };
  for (auto& item : m_Running) replace(item->product);
  for (auto& item : m_Waiting) replace(item->product);
  for (SProducible& entry : m_Table) replace(entry.product);
}

void ProducePart::SerializePart(CWorldStream& stream) {
  if (stream.IsWriting()) {
    DWORD running = static_cast<DWORD>(m_Running.size());
    stream.SerializeU32(running);
    for (auto& item : m_Running) item->Serialize(stream);
    DWORD waiting = static_cast<DWORD>(m_Waiting.size());
    stream.SerializeU32(waiting);
    for (auto& item : m_Waiting) item->Serialize(stream);
    // The number of stocks is not written. Reading takes as many as the table has, so the table
    // must have the same size on both sides.
    for (SProducible& entry : m_Table) {
      DWORD stock = static_cast<DWORD>(entry.iStock);
      stream.SerializeU32(stock);
    }
    SerializeThinkerPlace(stream);
    return;
  }
  // Everything is read before anything changes: a bad record leaves the
  // part as it was.
  auto readChain = [&](DWORD limit, std::vector<std::unique_ptr<ProduceItem>>& items) {
    DWORD count = 0;
    stream.SerializeU32(count);
    // The count is tested before the loop, so a damaged number cannot start a long read. The
    // exception leaves the part untouched, since the items are still in local vectors.
    if (count > limit) throw CXxxException(XXX_E_STREAMREAD);
    for (DWORD i = 0; i < count; ++i) {
      auto item = std::make_unique<ProduceItem>();
      item->Serialize(stream);
      // An item whose product its owner no longer has under the same index and unique id makes the
      // whole record invalid, rather than being dropped.
      if (item->GetProductType() == nullptr) throw CXxxException(XXX_E_BADFORMAT);
      // An item shows at most its stages, and has at most the stages an
      // item is given.
      if (item->dwStageCount > kProduceDefaultStages || item->dwShownStage > item->dwStageCount)
        throw CXxxException(XXX_E_BADFORMAT);
      items.push_back(std::move(item));
    }
  };
  std::vector<std::unique_ptr<ProduceItem>> running;
  std::vector<std::unique_ptr<ProduceItem>> waiting;
  readChain(m_ucRunningLimit, running);
  readChain(kProduceWaitingLimit, waiting);
  std::vector<LONG> stocks(m_Table.size());
  for (LONG& stock : stocks) {
    DWORD value = 0;
    stream.SerializeU32(value);
    stock = static_cast<LONG>(value);
  }
  // The place among the controller's thinkers goes to the block's order,
  // applied once the whole block is read (the last read: a cut place fails
  // the record before the part changes).
  const DWORD place = SerializeThinkerPlace(stream);
  // The loaded items replace the part's own, whose totals go first.
  while (!m_Running.empty()) {
    // Only the bookkeeping is undone here. Going through Remove would refund the cost, count a
    // cancel and post messages.
    AddRunning(*m_Running.back(), -1);
    m_Running.pop_back();
  }
  while (!m_Waiting.empty()) {
    AddQueued(*m_Waiting.back(), -1);
    m_Waiting.pop_back();
  }
  for (auto& item : running) {
    // Run is not used for loaded items, so a load neither spends the cost again nor adds headroom
    // or triggers; totals and the start count are set directly.
    AddRunning(*item, 1);
    if (SPlayerRecord* owner = PqPlayer(item->ucOwner))
      CountPlayerEntityEvent(*owner, PqTypeIndex(item->GetProductType()), kPqCountStarted);
    m_Running.push_back(std::move(item));
  }
  for (auto& item : waiting) {
    AddQueued(*item, 1);
    m_Waiting.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < stocks.size(); ++i) m_Table[i].iStock = stocks[i];
  // The display reference is not part of the record, so it starts empty after a load.
  m_ShownProduct = SEntityTypeRef();
  m_pQueueRecord = nullptr;
  // The part thinks when it has work, or when it was awake in the saved
  // game (a queue just emptied rests at its next step); otherwise it
  // rests, as a part made again by a load would not.
  if (place != kAreaNoPlace || !m_Running.empty() || !m_Waiting.empty() || m_bStockMode != 0)
    Activate();
  else
    SetIdle();
}

void ProducePart::Dump(std::string& text) const {
  char line[96];
  // The text is cut to the 96-byte buffer, terminator included. Waiting items appear only as a
  // number, running ones also with a line each.
  std::snprintf(line, sizeof line, " running %d/%d waiting %d/%d", GetRunningCount(), GetRunningLimit(),
                GetWaitingCount(), kProduceWaitingLimit);
  text += line;
  for (const auto& item : m_Running) {
    std::snprintf(line, sizeof line, "\n  %u %.1f%s", item->product.dwUniqueId, static_cast<double>(item->fProgress),
                  item->bDone != 0 ? " done" : "");
    text += line;
  }
}
