// What the entity properties dialog edits: the selected units of the
// current map with their heights at opening and their snapshots, and for
// each of the 14 player slots whether it owns a listed unit, its name, its
// player filter flag and, per entity type, the units listed on the current
// map, the selected units on the other maps and the entity filter flag.
// A unit passes the filters when the entity filter flag of its owner's slot
// for its type is set; the entity filter flags are kept only in slots whose
// player filter flag is set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CMemoryStream;
struct SEntity;

inline constexpr int kEntityModelSlots = 14;

struct SEntityTypeCounter {
  std::int32_t current = 0;  // listed units of the type on the current map
  std::int32_t other = 0;    // selected units of the type on the other maps
  BYTE filter = 0;           // entity filter flag
};

struct SEntityModelSlot {
  bool present = false;
  std::string name;
  bool playerFilter = false;
  std::vector<SEntityTypeCounter> counters;  // by entity type index
};

struct SEntityModelUnit {
  SEntity* entity = nullptr;
  float height = 0.0f;                 // its height position at opening
  CMemoryStream* snapshot = nullptr;   // before its first change; owned by the model's owner
};

// An item of the entity filter list.
struct SEntityFilterItem {
  std::string text;
  bool selected = false;
  int type = 0;
};

// An item of the player filter list.
struct SPlayerFilterItem {
  std::string name;
  bool selected = false;
  int slot = 0;
};

class EntitySelectionModel {
 public:
  // Walks the selected units of the scenario's other maps.
  using OtherMapsWalk = std::function<void(const std::function<void(const SEntity&)>&)>;

  // typeCount: the highest index of the global entity-type table.
  explicit EntitySelectionModel(int typeCount);

  int TypeCount() const { return typeCount_; }
  SEntityModelSlot& Slot(int slot) { return slots_[slot]; }
  const SEntityModelSlot& Slot(int slot) const { return slots_[slot]; }
  std::vector<SEntityModelUnit>& Units() { return units_; }
  const std::vector<SEntityModelUnit>& Units() const { return units_; }

  // Present flags and counters from the listed units, then the other maps'
  // selected units. Units of no slot (owner 14 and up) or of a type beyond
  // the table are not counted.
  void Recount(const OtherMapsWalk& otherMaps);
  bool Passes(const SEntity& entity) const;
  // The listed units that pass.
  std::vector<SEntityModelUnit*> PassingUnits();

  // The player filter list: every present slot, its flag set when player
  // is -1 or the slot.
  std::vector<SPlayerFilterItem> FillPlayerFilter(int player);
  // The entity filter list: a type is chosen when no list is given or it is
  // in the list; its flag follows that in every slot of the player filter
  // and is cleared in the others; listed when the current-map count of
  // those slots is at least 1, as "name: n" or "name: n (n + other)".
  // showName: the name of a type index.
  std::vector<SEntityFilterItem> FillEntityFilter(const std::vector<int>* chosen,
                                                  const std::function<std::string(int)>& showName);
  void SetPlayerFilter(int slot, bool on);
  // The type's flag in every slot of the player filter.
  void SetEntityFilter(int type, bool on);

  // How many listed units have a snapshot.
  int ChangedCount() const;

 private:
  bool ValidType(int type) const { return type >= 0 && type <= typeCount_; }

  int typeCount_;
  SEntityModelSlot slots_[kEntityModelSlots];
  std::vector<SEntityModelUnit> units_;
};
