/*
 * Rates resource sources and depots and tells what each gatherer is doing, for the planning of the
 * harvest. Sources, depots and gatherers each join their own list of the player's resource manager
 * when built and leave it when destroyed. Estimates flow from source to depot: AIExpectedHarvest
 * values one gatherer's trip, GetFill adds such values to a crowding figure, and RefreshStats
 * collects the figures of nearby sources per kind and group. Harvest orders that have not run yet
 * are counted along with work in progress, so that orders just given already show in the results.
 */
#include "ai/economy/AIResourceElements.h"

#include <new>

#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {

const SAIEconomyFacts& Facts() { return AIGetEconomyFacts(); }

// The part of the player's resource manager that keeps elements of that
// list (1 depots, 2 gatherers, 3 sources).
CAIP* AIEconomyList(CAIPlayer* player, int list) {
  CAIP_ResMgr* manager = AIEnsureResMgr(player);
  if (manager == nullptr) return nullptr;
  // Any number other than 1 or 2 ends at the sources' list.
  return list == 1 ? manager->GetResPlanner1() : list == 2 ? manager->GetResPlanner2() : manager->GetResPlanner3();
}

void AIJoinList(CAIPlayer* player, int list, CAIE* element) {
  if (CAIP* part = AIEconomyList(player, list)) part->AddElement(element);
}

// The list is taken from the element itself, so an element that joined none is simply left alone.
void AILeaveList(CAIE* element) {
  if (CAIP* part = element->GetPart()) part->RemoveElement(element);
}

// The harvest orders of the player's event list that have not run yet.
template <typename F>
void AIForEachPendingHarvest(const CAIPlayer* player, F&& visit) {
  if (player == nullptr) return;
  const CAIOrderPool& events = player->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* order = events.GetAt(i);
    if (order->ucKind != eAIOrderHarvest || order->IsExecuted()) continue;
    visit(*order);
  }
}

}  // namespace

// The yield falls with distance. With capacity 10 and both factors 1, distance 0 gives a divisor
// of 1 + 897 + 3333.33 and about 0.0024; distance 20 gives 1 + 5382 + 3333.33 and about 0.0011.
// The factors stand in the divisor too, so doubling them less than doubles the result.
float AIExpectedHarvest(float capacity, float first, float second, float distance) {
  const float c = first * second;
  const float divisor = c + (distance / 2.0f + 2.0f) * 195.0f * 2.0f * 1.15f + 3333.3333f;
  return divisor > 0.0f ? capacity * c / divisor : 0.0f;
}

// ---- CAIE_Source

CAIE_Source::CAIE_Source(CAIPlayer* player, SAIEntity* record, SEntity* entity) : m_pPlayer(player) {
  m_pRecord = record;
  m_pEntity = entity;
  AIJoinList(player, 3, this);
  // Must come after record and entity are set, since the slots are made from both.
  UpdateSlots();
}

CAIE_Source::~CAIE_Source() {
  AILeaveList(this);
  for (SAISourceSlot*& slot : m_apSlots) {
    // The slots come from AIAllocObject, so they go back through AIFreeObject and not through
    // delete.
    if (slot != nullptr) AIFreeObject(slot);
    slot = nullptr;
  }
}

LONG CAIE_Source::GetKind() const { return Facts().pfnResourceKind(m_pEntity); }

// Brings the slots in line with the amount left: a missing slot is made for each group the kind
// belongs to, and all slots go once the amount is used up. Existing slots are kept, so repeated
// calls are harmless.
void CAIE_Source::UpdateSlots() {
  const float amount = Facts().pfnResourceAmount(m_pEntity);
  const LONG kind = GetKind();
  for (int group = 0; group < kAIGatherGroups; ++group) {
    SAISourceSlot*& slot = m_apSlots[group];
    if (slot == nullptr && amount > 0.0f && AIKindInGroup(kind, group)) {
      slot = new (AIAllocObject(m_pPlayer, sizeof(SAISourceSlot), AIClassName())) SAISourceSlot{group, m_pRecord};
    } else if (slot != nullptr && !(amount > 0.0f)) {
      AIFreeObject(slot);
      slot = nullptr;
    }
  }
}

// Group 2 asks for both slots and group 3 for either one. The kind must fit as well unless any
// kind is accepted.
bool CAIE_Source::HasSlot(int group, LONG kind) const {
  const bool matches = kind == kAIAnyKind || kind == GetKind();
  auto has = [&](int at) { return m_apSlots[at] != nullptr && matches; };
  switch (group) {
    case 0:
      return has(0);
    case 1:
      return has(1);
    case 2:
      return has(0) && has(1);
    case 3:
      return has(0) || has(1);
    default:
      return false;
  }
}

float CAIE_Source::GetExpectedHarvestValue(const SEntity* gatherer, LONG kind, const SEntity* depot) const {
  if (depot == nullptr || gatherer == nullptr) return 0.0f;
  // Both factors start at 1, the neutral value for the product, before the callback may replace
  // them.
  float first = 1.0f;
  float second = 1.0f;
  Facts().pfnHarvestFactors(gatherer->Owner, kind, &first, &second);
  return AIExpectedHarvest(Facts().pfnCarryCapacity(gatherer, kind), first, second,
                           Facts().pfnFootprintDistance(m_pEntity, depot));
}

float CAIE_Source::GetAmountOfKind(LONG kind) const {
  return kind == GetKind() ? Facts().pfnResourceAmount(m_pEntity) : 0.0f;
}

DWORD CAIE_Source::CountHarvestOrders() const {
  DWORD count = 0;
  AIForEachPendingHarvest(m_pPlayer, [&](const CAIOrder& order) {
    if (m_pEntity != nullptr && order.eidSecond.SameEntity(m_pEntity->Id)) ++count;
  });
  return count;
}

LONG CAIE_Source::GetPlaces() const {
  return Facts().pfnGatherPlaces(m_pEntity) + static_cast<LONG>(CountHarvestOrders());
}

float CAIE_Source::GetMaxGatherers() const { return Facts().pfnMaxGatherers(m_pEntity); }

// Returns percent of the most gatherers' value: a base value of 3 plus 1 from pending orders
// against a maximum of 5 gives 80. Without gather data or a maximum above 0 the bare sum is
// returned instead, which is not a percentage.
float CAIE_Source::GetFill() const {
  float sum = Facts().pfnBaseHarvestValue(m_pEntity);
  const LONG kind = GetKind();
  AIForEachPendingHarvest(m_pPlayer, [&](const CAIOrder& order) {
    if (m_pEntity == nullptr || !order.eidSecond.SameEntity(m_pEntity->Id)) return;
    const SAIEntity* worker = AIReceiverRecord(order.Receiver);
    const SEntity* gatherer = worker != nullptr ? worker->pEntity : nullptr;
    // An order whose worker no longer exists adds nothing.
    if (gatherer == nullptr) return;
    sum += GetExpectedHarvestValue(gatherer, kind, Facts().pfnHarvestHome(gatherer));
  });
  const float most = GetMaxGatherers();
  // A resource that takes no gatherer has no share to divide by.
  if (!Facts().pfnHasGatherData(m_pEntity) || !(most > 0.0f)) return sum;
  return sum / most * 100.0f;
}

bool CAIE_Source::IsNotSaturated(int group, float* fill) const {
  if (!HasSlot(group, kAIAnyKind)) return false;
  const LONG kind = GetKind();
  // Kind 1 is judged by whether it is in use, not by its fill; the fixed 99.9 reports it as open
  // but nearly full. When it is busy or used up, the kind test below refuses it.
  if (kind == 1 && !Facts().pfnGatherBusy(m_pEntity) && Facts().pfnResourceAmount(m_pEntity) > 0.0f) {
    if (fill != nullptr) *fill = 99.9f;
    return true;
  }
  if (kind != 0 && kind != 3) return false;
  const float value = GetFill();
  if (fill != nullptr) *fill = value;
  const bool openGold = kind == 0 && !Facts().pfnIsGarrisonHost(m_pEntity);
  // The limit depends on the source: a fill of 90 still leaves room at kind 0 that is no garrison
  // host, but not at a garrison host or at kind 3.
  return value < (openGold ? 100.0f : 88.0f);
}

// ---- CAIE_Depot

CAIE_Depot::CAIE_Depot(CAIPlayer* player, SAIEntity* record, SEntity* entity) : m_pPlayer(player) {
  m_pRecord = record;
  m_pEntity = entity;
  AIJoinList(player, 1, this);
}

CAIE_Depot::~CAIE_Depot() { AILeaveList(this); }

// A plain function pointer is needed for the callback, so the depot travels in the context
// argument that RefreshStats passes.
void CAIE_Depot::VisitNear(SEntity* entity, void* context) { static_cast<CAIE_Depot*>(context)->CountSource(entity); }

void CAIE_Depot::CountSource(SEntity* entity) {
  if (entity == nullptr || m_pPlayer == nullptr) return;
  const SAIEntity* view = m_pPlayer->GetEntityRecord(entity);
  // The record must still be current and belong to this very entity, otherwise its elements could
  // describe something else.
  if (view == nullptr || !view->IsCurrent() || view->pEntity != entity) return;
  const auto* source = AICachedCast<const CAIE_Source>(view->apElements[eAIElementResourceSource]);
  if (source == nullptr || source->IsGone() || !source->HasAnySlot()) return;
  const SAIEconomyFacts& facts = Facts();
  // Sources on another land than the depot's are left out.
  if (facts.pfnLandId(entity) != facts.pfnLandId(m_pEntity)) return;
  if (source->HasSlot(1, 0) && facts.pfnFootprintDistance(entity, m_pEntity) > kAIDepotGoldReach) return;
  // The fill already is the source's share of its most gatherers, in
  // percent: it is the crowding.
  const float crowding = source->GetFill();
  const LONG places = source->GetPlaces();
  // A slot matches one kind of 0 to 3: the source's own.
  const LONG kind = source->GetKind();
  // Guards the index into the statistics array below.
  if (kind < 0 || kind >= kAIResourceKinds) return;
  SAIDepotKindStats& cell = m_Stats.aKinds[kind];
  const float value = facts.pfnHasHarvestData(entity) ? source->GetExpectedHarvestValue(entity, kind, m_pEntity) : 0.0f;
  for (int group = 0; group < kAIGatherGroups; ++group) {
    if (source->GetSlot(group) == nullptr) continue;
    cell.Count(group) = static_cast<WORD>(cell.Count(group) + 1);
    cell.Places(group) = static_cast<WORD>(cell.Places(group) + places);
    // Holds a sum while sources are visited; RefreshStats turns it into the mean afterwards.
    cell.Mean(group) += crowding;
    // Only a source below 100 percent can be the best one, and on equal values the first one
    // visited stays.
    if (crowding < 100.0f && value > cell.BestValue(group)) {
      cell.Best(group) = entity->Id;
      cell.BestValue(group) = value;
    }
  }
}

void CAIE_Depot::RefreshStats() {
  // Starting from empty statistics keeps a second refresh from adding to the first, and leaves a
  // depot without an entity with none.
  m_Stats = SAIDepotStats();
  if (m_pEntity == nullptr) return;
  Facts().pfnForEachNear(m_pEntity, kAIDepotRadius, &CAIE_Depot::VisitNear, this);
  for (SAIDepotKindStats& cell : m_Stats.aKinds)
    for (int group = 0; group < kAIGatherGroups; ++group)
      if (cell.Count(group) != 0) cell.Mean(group) /= static_cast<float>(cell.Count(group));
  SAIDepotKindStats& wood = m_Stats.aKinds[1];
  // For kind 1, overcrowding around the depot cancels the best source: fills of 80 and 130 average
  // 105 and clear it, while 80 and 120 average exactly 100 and keep it.
  if (wood.Mean(0) > 100.0f) {
    wood.Best(0) = EntityId();
    wood.BestValue(0) = 0.0f;
  }
}

// Reads the figures of the last RefreshStats and does not look at the map itself.
DWORD CAIE_Depot::CountPlaces() const {
  DWORD places = 0;
  for (const SAIDepotKindStats& cell : m_Stats.aKinds) places += cell.wPlaces0 + cell.wPlaces1;
  return places;
}

// ---- CAIE_Gatherer

CAIE_Gatherer::CAIE_Gatherer(CAIPlayer* player, SAIEntity* record, SEntity* entity) : m_pPlayer(player) {
  m_pRecord = record;
  m_pEntity = entity;
  AIJoinList(player, 2, this);
  // Only the player's own units bring the resource tactic forward; other gatherers are just
  // listed.
  if (player == nullptr || entity == nullptr || entity->Owner != player->GetSlot()) return;
  CAIThink* tactic = player->FindThinkNode(kResourceTactic);
  if (tactic == nullptr) return;
  // Due when the clock reaches last + interval + delay (unsigned sums):
  // 90 ms from now whatever the interval.
  const DWORD now = player->GetClock();
  tactic->m_Timer.m_dwLast = now != 0 ? now : 1;
  // Example: at clock 5000 with an interval of 1000 the delay wraps to the unsigned form of -910,
  // and 5000 + 1000 - 910 gives 5090. The start value 1 used at clock 0 is evened out the same
  // way.
  tactic->m_Timer.m_dwDelay = now + kResourceTacticDelay - tactic->m_Timer.m_dwLast - tactic->m_Timer.m_dwInterval;
}

CAIE_Gatherer::~CAIE_Gatherer() { AILeaveList(this); }

// A gatherer without a record counts as flagged, so callers that pass this test may use the
// record.
bool CAIE_Gatherer::IsFlagged() const { return m_pRecord == nullptr || m_pRecord->ucState != 0; }

// A reserved or flagged unit can gather nothing. Group 0 stands for kind 1, group 1 for kinds 0
// and 3, and group 3 for either group; other numbers pass once the first test is met.
bool CAIE_Gatherer::CanGather(int group) const {
  if (m_bReserved != 0 || IsFlagged()) return false;
  const SAIEconomyFacts& facts = Facts();
  switch (group) {
    case 0:
      return facts.pfnCanHarvestKind(m_pEntity, 1);
    case 1:
      return facts.pfnCanHarvestKind(m_pEntity, 0) || facts.pfnCanHarvestKind(m_pEntity, 3);
    case 3:
      return CanGather(0) || CanGather(1);
    default:
      return true;
  }
}

bool CAIE_Gatherer::HasPendingHarvestOrder(int group, LONG kind, LONG* orderedKind) const {
  bool found = false;
  AIForEachPendingHarvest(m_pPlayer, [&](const CAIOrder& order) {
    // The visitor cannot end the loop, so the found flag makes it ignore later orders and the
    // first match counts. The null test keeps a gatherer without a record from matching orders
    // that have no receiver record.
    if (found || order.Receiver.pRecord != m_pRecord || m_pRecord == nullptr) return;
    const LONG sourceKind = Facts().pfnResourceKind(order.eidSecond.Resolve());
    // A kind of 0 or more decides alone; the group is used only when the kind is negative.
    if (kind >= 0 ? sourceKind != kind : !AIKindInGroup(sourceKind, group)) return;
    found = true;
    if (orderedKind != nullptr) *orderedKind = sourceKind;
  });
  return found;
}

// Work in progress comes before a pending order, and group 3 tries group 0 first. The outputs are
// written only when the result is true.
bool CAIE_Gatherer::IsGathering(int group, LONG* kind, int* outGroup) const {
  if (group == 3) return IsGathering(0, kind, outGroup) || IsGathering(1, kind, outGroup);
  if (!CanGather(group)) return false;
  const LONG now = Facts().pfnHarvestingKind(m_pEntity);
  LONG found = -1;
  if ((group == 0 || group == 1) && AIKindInGroup(now, group))
    found = now;
  else if (!HasPendingHarvestOrder(group, -1, &found))
    return false;
  if (kind != nullptr) *kind = found;
  if (outGroup != nullptr) *outGroup = group == 1 ? 1 : 0;
  return true;
}

// Own units are judged by the kind assigned to them, others by what they are seen harvesting. An
// own unit without an assignment (-1) does not match even when any kind is accepted.
bool CAIE_Gatherer::AssignedKindMatches(LONG kind) const {
  if (m_pPlayer != nullptr && m_pEntity != nullptr && m_pEntity->Owner == m_pPlayer->GetSlot()) {
    if (m_lAssignedKind < 0) return false;
    return kind == kAIAnyKind || kind == m_lAssignedKind;
  }
  return kind == kAIAnyKind || kind == Facts().pfnHarvestingKind(m_pEntity);
}

bool CAIE_Gatherer::IsIdle(bool any) const {
  if (m_bReserved != 0 || IsFlagged() || m_pEntity == nullptr) return false;
  const SAIEntityActivity& activity = AIGetEntityActivity();
  if (activity.pfnGarrisonedFlag(m_pEntity) || activity.pfnHasAttackTarget(m_pEntity)) return false;
  const auto* builder = dynamic_cast<const CAIE_Builder*>(m_pRecord->apElements[eAIElementBuilder]);
  if (builder != nullptr && builder->IsBusy()) return false;
  // With any set, a unit that is gathering or cannot gather still counts as idle, as long as it is
  // not fighting, garrisoned or building.
  if (any) return true;
  return CanGather(3) && !IsGathering(0, nullptr, nullptr) && !IsGathering(1, nullptr, nullptr);
}

bool CAIE_Gatherer::HasHarvestOrder(LONG kind) const {
  if (kind == kAIAnyKind) {
    for (LONG each = 0; each < kAIResourceKinds; ++each)
      if (HasHarvestOrder(each)) return true;
    return false;
  }
  // Units that belong to an army are not counted as harvesting, whatever they are doing.
  if (m_pRecord == nullptr || m_pRecord->GetUnitArmy() != nullptr) return false;
  if (Facts().pfnHarvestingKind(m_pEntity) == kind) return true;
  return HasPendingHarvestOrder(-1, kind, nullptr);
}

bool CAIE_Gatherer::IsInsideBuilding() const { return Facts().pfnIsInsideBuilding(m_pEntity); }

bool CAIE_Gatherer::IsBusy() const { return Facts().pfnGatherBusy(m_pEntity); }

bool CAIE_Gatherer::GetHarvestJob(LONG* kind, int* phase) const {
  const LONG now = Facts().pfnHarvestingKind(m_pEntity);
  const int at = Facts().pfnHarvestPhase(m_pEntity);
  // Both values must be known before either output is written.
  if (now < 0 || at < 0) return false;
  *kind = now;
  *phase = at;
  return true;
}

// Writes a presence byte, then the assigned kind and the reservation. When saving, a record that
// is not current or whose entity is dead is written as absent.
void AISerializeGathererState(CXxxMemStream& stream, SAIEntity& record) {
  auto* gatherer = dynamic_cast<CAIE_Gatherer*>(record.apElements[eAIElementHarvester]);
  BYTE present = gatherer != nullptr && (!stream.IsSaving() || (record.IsCurrent() && !AIIsDeadEntity(record.pEntity)))
                     ? 1
                     : 0;
  SerializeValue(stream, present);
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (present == 0) return;
  LONG kind = gatherer != nullptr ? gatherer->GetAssignedKind() : -1;
  BYTE reserved = gatherer != nullptr && gatherer->IsReserved() ? 1 : 0;
  SerializeValue(stream, kind);
  SerializeValue(stream, reserved);
  if (stream.IsSaving()) return;
  // The values are checked before they reach the gatherer; -1 is allowed and means no assignment.
  if (kind < -1 || kind >= kAIResourceKinds || reserved > 1) throw CXxxException(XXX_E_BADFORMAT);
  // The fields have been read even if the record has no gatherer now, which leaves the stream at
  // the right place for what follows.
  if (gatherer == nullptr) return;
  gatherer->SetAssignedKind(kind);
  gatherer->SetReserved(reserved != 0);
}

// ---- Factories

CAIE* AICreateSourceElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Source>(&player, &player, &record, entity);
}
CAIE* AICreateDepotElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Depot>(&player, &player, &record, entity);
}
CAIE* AICreateGathererElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  // The constructor joins the gatherers' list by itself, so creating the element is enough to
  // register it.
  return AINew<CAIE_Gatherer>(&player, &player, &record, entity);
}
