/*
 * Saves and restores the state of area records and the order in which thinkers and unit lists are
 * stepped. Record fields go through one routine for both directions and are checked before they
 * replace anything. Order is saved as ranks or indices; on loading these are first collected in
 * maps, and the chains and lists are sorted once their members are in place. Sorting moves only
 * the ranked items among their own places, so items the save does not know stay where they are.
 */
#include "world/areas/AreaLoadOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/thinkers/ThinkerControl.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxLinkChain.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaEntityList.h"
#include "world/areas/WorldArea.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

constexpr float kAreaLoadMaxCoordinate = 32767.0f;
// The highest state a save may hold; a state added after ePhysicsMove would be refused until this
// changes.
constexpr BYTE kAreaLoadLastState = ePhysicsMove;

void AreaLoadPair(CWorldStream& stream, float* v) {
  stream.SerializeFloat(v[0]);
  stream.SerializeFloat(v[1]);
}

// Serves writing and reading alike, so the order and width of these calls are the save format.
// They add up to 27 floats, 9 double words and 6 bytes: 108 + 36 + 6 = 150, the value of
// kAreaRecordFieldsSize. Pointers are not part of it.
void AreaLoadFields(CWorldStream& stream, AreaEntity& r) {
  AreaLoadPair(stream, r.afPush);
  stream.SerializeU32(r.dwPhysicsStartFrame);
  stream.SerializeU32(r.dwAvoidanceCalls);
  AreaLoadPair(stream, r.afSteeringA);
  AreaLoadPair(stream, r.afSteeringB);
  stream.SerializeU8(r.ucKind);
  stream.SerializeU32(r.dwMoveFlags);
  stream.SerializeU8(r.ucState);
  for (float* v : {&r.Radius, &r.fLockedRadius, &r.fEnemyRadius, &r.fSpeedLimit, &r.fCurrentSpeed, &r.fTurnRate,
                   &r.fAcceleration, &r.fBraking})
    stream.SerializeFloat(*v);
  AreaLoadPair(stream, r.Position);
  AreaLoadPair(stream, r.Speed);
  AreaLoadPair(stream, r.Target);
  stream.SerializeFloat(r.MinRange);
  stream.SerializeFloat(r.MaxRange);
  stream.SerializeU32(r.NumStopping);
  stream.SerializeU32(r.Total);
  stream.SerializeU32(r.dwLastStepFrame);
  stream.SerializeU32(r.dwGoalFrame);
  stream.SerializeFloat(r.fHeight);
  stream.SerializeFloat(r.fHeightOffset);
  stream.SerializeU8(r.NumRightEvade);
  stream.SerializeU8(r.NumLeftEvade);
  stream.SerializeU8(r.NumStaticEvade);
  stream.SerializeU8(r.FormationStop);
  stream.SerializeFloat(r.fClosestApproach);
  stream.SerializeFloat(r.fVerticalSpeed);
  stream.SerializeFloat(r.fGravityStep);
  stream.SerializeU32(r.dwPhysicsFlags);
  stream.SerializeU32(r.dwMovingBackFrame);
}

bool AreaLoadFieldsValid(const AreaEntity& r) {
  if (r.ucKind > kAreaRecordPhysics || r.ucState > kAreaLoadLastState) return false;
  for (float v : {r.afPush[0], r.afPush[1], r.afSteeringA[0], r.afSteeringA[1], r.afSteeringB[0], r.afSteeringB[1],
                  r.Radius, r.fLockedRadius, r.fEnemyRadius, r.fSpeedLimit, r.fCurrentSpeed, r.fTurnRate,
                  r.fAcceleration, r.fBraking, r.Speed[0], r.Speed[1], r.MinRange, r.MaxRange, r.fHeight,
                  r.fHeightOffset, r.fClosestApproach, r.fVerticalSpeed, r.fGravityStep})
    if (!std::isfinite(v)) return false;
  // The goal is held to the same bounds as the position, while the other values need only be
  // finite.
  for (float v : {r.Position[0], r.Position[1], r.Target[0], r.Target[1]})
    if (!std::isfinite(v) || std::fabs(v) > kAreaLoadMaxCoordinate) return false;
  return true;
}

// The places of the ranked items, filled with those items sorted by rank
// (equal ranks keep their order).
template <typename T, typename RankOf>
void AreaLoadOrderRanked(std::vector<T>& items, RankOf rankOf) {
  // For items A (rank 3), B (none) and C (rank 1) the places are 0 and 2, the sorted order is 2,
  // 0, and the result is C, B, A.
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (rankOf(items[i]) == kAreaNoPlace) continue;
    places.push_back(i);
  }
  // The places are sorted, not the items: the sort's scratch buffer is not
  // aligned for records that start a cache line.
  std::vector<std::size_t> order = places;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rankOf(items[a]) < rankOf(items[b]); });
  // The items are copied out first, because writing straight into the places would overwrite some
  // not yet moved.
  std::vector<T> ranked;
  ranked.reserve(order.size());
  for (std::size_t from : order) ranked.push_back(items[from]);
  for (std::size_t k = 0; k < places.size(); ++k) items[places[k]] = ranked[k];
}

}  // namespace

void SerializeAreaRecordFields(CWorldStream& stream, AreaEntity& record) {
  if (stream.IsWriting()) {
    AreaLoadFields(stream, record);
    return;
  }
  // Reading goes into a copy, which also keeps the present pointers. Each check below can throw,
  // and the caller's record is then still unchanged.
  AreaEntity read = record;
  AreaLoadFields(stream, read);
  if (!AreaLoadFieldsValid(read)) throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD frame : {read.dwPhysicsStartFrame, read.dwLastStepFrame, read.dwGoalFrame, read.dwMovingBackFrame})
    CheckSavedPastFrame(stream, frame);
  record = read;
}

// The saved values are copied first and their pointers replaced, since the owner and areas have to
// be those of the running world.
void RestoreAreaRecord(SEntity* entity, const AreaEntity& saved, CWorldArea* area) {
  auto* record = entity != nullptr ? static_cast<AreaEntity*>(entity->pAreaEntity) : nullptr;
  if (record == nullptr) return;
  AreaEntity values = saved;
  values.pOwner = entity;
  values.pNextArea = nullptr;
  // Without a saved area the record stays in the one it stands in.
  CWorldArea* target = area != nullptr ? area : record->pOwnerArea;
  if (target == nullptr) {
    // In no list: the kind stays the one it has.
    values.ucKind = record->ucKind;
    values.pOwnerArea = nullptr;
    *record = values;
    return;
  }
  // Already in the right list: overwriting in place keeps the slot, so the entity's pointer and
  // the list order stay valid.
  if (record->pOwnerArea == target && record->ucKind == values.ucKind) {
    values.pOwnerArea = target;
    *record = values;
    return;
  }
  // Into the list of the saved kind of that area; the old place goes.
  record->RemoveFromArea();
  // The old record is gone by now, so only the copy may be used. The entity has to take the
  // address AddCopy answers.
  entity->pAreaEntity = target->GetUnitList(values.ucKind).AddCopy(values);
}

// Searches by address, so the record must be the one in the list; a copy of it gives kAreaNoPlace.
DWORD AreaRecordListIndex(const AreaEntity& record) {
  if (record.pOwnerArea == nullptr) return kAreaNoPlace;
  AreaEntityList& list = record.pOwnerArea->GetUnitList(record.ucKind);
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetAt(i) == &record) return static_cast<DWORD>(i);
  return kAreaNoPlace;
}

void OrderChainByRanks(CXxxLinkChain& chain, const std::unordered_map<const CXxxLinkItem*, DWORD>& ranks) {
  std::vector<CXxxLinkItem*> items;
  bool any = false;
  for (CXxxLinkItem* item = chain.GetHead(); item != nullptr; item = item->next) {
    items.push_back(item);
    any = any || ranks.count(item) != 0;
  }
  // Without a single ranked item the chain is not even relinked.
  if (!any) return;
  AreaLoadOrderRanked(items, [&](const CXxxLinkItem* item) {
    const auto it = ranks.find(item);
    return it != ranks.end() ? it->second : kAreaNoPlace;
  });
  // The items were gathered beforehand because unlinking destroys the links the walk above
  // follows.
  chain.UnlinkAll();
  for (CXxxLinkItem* item : items) chain.AddTail(item);
}

// Ranks start again at 0 for each chain, so they compare only within one chain. Calling this for
// several controls gathers them in one map.
void SThinkerPlaces::TakeThinkers(ThinkerControl& control) {
  DWORD rank = 0;
  for (CXxxLinkItem* item = control.GetActiveChain().GetHead(); item != nullptr; item = item->next)
    thinkers[static_cast<CThinker*>(item)] = {rank++, 0};
  const DWORD wheel = control.GetWheelPos();
  for (int slot = 0; slot < ThinkerControl::kWheelSlots; ++slot) {
    // The wheel reaches the slot after this many frames (a whole turn for
    // the slot it stands on).
    DWORD left = (static_cast<DWORD>(slot) + ThinkerControl::kWheelSlots - wheel) % ThinkerControl::kWheelSlots;
    // With the wheel at 5, slot 7 is 2 frames away and slot 4 a whole turn less one. Slot 5 itself
    // gives 0, which would read as the active chain, so it becomes a whole turn.
    if (left == 0) left = ThinkerControl::kWheelSlots;
    rank = 0;
    for (CXxxLinkItem* item = control.GetSleepSlot(slot).GetHead(); item != nullptr; item = item->next)
      thinkers[static_cast<CThinker*>(item)] = {rank++, static_cast<BYTE>(left)};
  }
}

SThinkerPlaces::SPlace SThinkerPlaces::PlaceOf(const CThinker* thinker) const {
  const auto it = thinkers.find(thinker);
  return it != thinkers.end() ? it->second : SPlace{};
}

// The same 4 bytes are passed in both directions, so a thinker without a place still takes up its
// room in the stream.
DWORD SerializeThinkerRank(CWorldStream& stream, ThinkerControl& control, SThinkerRanks* order, CThinker* thinker) {
  DWORD rank = kAreaNoPlace;
  if (stream.IsWriting()) {
    if (order != nullptr) {
      rank = order->PlaceOf(thinker).rank;
    } else {
      // Walks all chains of the control for this one thinker; a block of many parts passes an
      // order to avoid that.
      SThinkerPlaces own;
      own.TakeThinkers(control);
      rank = own.PlaceOf(thinker).rank;
    }
  }
  stream.SerializeU32(rank);
  // Only noted here: the chain can be sorted once the other parts have been read too, which
  // OrderControlByRanks does.
  if (!stream.IsWriting() && order != nullptr) order->ranks[thinker] = rank;
  return rank;
}

// Moves no thinker between chains; each must already be in its active chain or sleep slot.
void OrderControlByRanks(ThinkerControl& control, const std::unordered_map<const CXxxLinkItem*, DWORD>& ranks) {
  if (ranks.empty()) return;
  OrderChainByRanks(control.GetActiveChain(), ranks);
  for (int slot = 0; slot < ThinkerControl::kWheelSlots; ++slot) OrderChainByRanks(control.GetSleepSlot(slot), ranks);
}

// Sorts copies of the records and writes them back over the same slots, so the list keeps its size
// while records change address.
void OrderUnitListByIndices(AreaEntityList& list, const std::unordered_map<const SEntity*, DWORD>& indices) {
  std::vector<AreaEntity> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(*list.GetAt(i));
  AreaLoadOrderRanked(items, [&](const AreaEntity& r) {
    const auto it = indices.find(r.pOwner);
    return it != indices.end() ? it->second : kAreaNoPlace;
  });
  for (int i = 0; i < list.GetCount(); ++i) {
    *list.GetAt(i) = items[static_cast<std::size_t>(i)];
    // Each entity must be pointed at its record's new slot, or its pAreaEntity would lead to
    // another unit's record.
    if (list.m_pfnRelocate != nullptr) list.m_pfnRelocate(list.GetAt(i));
  }
}
