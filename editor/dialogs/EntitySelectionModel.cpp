/*
 * Counts the listed units by owner slot and entity type, and turns the counts into the two filter
 * lists and a pass test. Recount fills the counters and present flags, FillPlayerFilter sets the
 * player flags of the present slots, and FillEntityFilter derives the entity flags from those
 * player flags, so each step relies on the one before. Passes and PassingUnits read just the
 * entity flags.
 */
#include "editor/dialogs/EntitySelectionModel.h"

#include <algorithm>
#include <cstdio>

#include "world/entities/Entity.h"

EntitySelectionModel::EntitySelectionModel(int typeCount) : typeCount_(typeCount < 0 ? 0 : typeCount) {
  // Index typeCount_ is itself a valid type, hence one counter more: a count of 5 gives counters 0
  // to 5.
  for (SEntityModelSlot& slot : slots_) slot.counters.assign(static_cast<std::size_t>(typeCount_) + 1, {});
}

void EntitySelectionModel::Recount(const OtherMapsWalk& otherMaps) {
  for (SEntityModelSlot& slot : slots_) {
    slot.present = false;
    // The filter flags stay as they were, so a recount does not undo a filter choice.
    for (SEntityTypeCounter& counter : slot.counters) counter.current = counter.other = 0;
  }
  for (const SEntityModelUnit& unit : units_) {
    if (unit.entity == nullptr || unit.entity->Owner >= kEntityModelSlots || !ValidType(unit.entity->wTypeIndex))
      continue;
    SEntityModelSlot& slot = slots_[unit.entity->Owner];
    slot.present = true;
    ++slot.counters[unit.entity->wTypeIndex].current;
  }
  if (!otherMaps) return;
  otherMaps([this](const SEntity& entity) {
    if (entity.Owner >= kEntityModelSlots || !ValidType(entity.wTypeIndex)) return;
    ++slots_[entity.Owner].counters[entity.wTypeIndex].other;
  });
}

bool EntitySelectionModel::Passes(const SEntity& entity) const {
  if (entity.Owner >= kEntityModelSlots || !ValidType(entity.wTypeIndex)) return false;
  return slots_[entity.Owner].counters[entity.wTypeIndex].filter != 0;
}

// The pointers lead into units_ and hold until that vector grows, shrinks or is reassigned.
std::vector<SEntityModelUnit*> EntitySelectionModel::PassingUnits() {
  std::vector<SEntityModelUnit*> passing;
  for (SEntityModelUnit& unit : units_)
    if (unit.entity != nullptr && Passes(*unit.entity)) passing.push_back(&unit);
  return passing;
}

std::vector<SPlayerFilterItem> EntitySelectionModel::FillPlayerFilter(int player) {
  std::vector<SPlayerFilterItem> items;
  for (int i = 0; i < kEntityModelSlots; ++i) {
    SEntityModelSlot& slot = slots_[i];
    if (!slot.present) continue;
    slot.playerFilter = player == -1 || player == i;
    items.push_back({slot.name, slot.playerFilter, i});
  }
  return items;
}

std::vector<SEntityFilterItem> EntitySelectionModel::FillEntityFilter(
    const std::vector<int>* chosen, const std::function<std::string(int)>& showName) {
  std::vector<SEntityFilterItem> items;
  for (int t = 0; t <= typeCount_; ++t) {
    const bool on = chosen == nullptr || std::find(chosen->begin(), chosen->end(), t) != chosen->end();
    std::int64_t current = 0;
    std::int64_t other = 0;
    for (SEntityModelSlot& slot : slots_) {
      SEntityTypeCounter& counter = slot.counters[static_cast<std::size_t>(t)];
      if (slot.playerFilter) {
        current += counter.current;
        other += counter.other;
        counter.filter = on ? 1 : 0;
      } else {
        counter.filter = 0;
      }
    }
    // The flags above are set even for a type that gets no item. With 3 units here and 2 on other
    // maps the text ends in ": 3 (5)".
    if (current < 1) continue;
    const std::string name = showName ? showName(t) : std::string();
    char text[64];
    if (other < 1)
      std::snprintf(text, sizeof text, ": %lld", static_cast<long long>(current));
    else
      std::snprintf(text, sizeof text, ": %lld (%lld)", static_cast<long long>(current),
                    static_cast<long long>(current + other));
    items.push_back({name + text, on, t});
  }
  return items;
}

void EntitySelectionModel::SetPlayerFilter(int slot, bool on) {
  // The entity flags do not follow here, so Passes answers as before until FillEntityFilter runs
  // again.
  if (slot >= 0 && slot < kEntityModelSlots) slots_[slot].playerFilter = on;
}

void EntitySelectionModel::SetEntityFilter(int type, bool on) {
  if (!ValidType(type)) return;
  for (SEntityModelSlot& slot : slots_)
    if (slot.playerFilter) slot.counters[static_cast<std::size_t>(type)].filter = on ? 1 : 0;
}

int EntitySelectionModel::ChangedCount() const {
  int count = 0;
  for (const SEntityModelUnit& unit : units_) count += unit.snapshot != nullptr ? 1 : 0;
  return count;
}
