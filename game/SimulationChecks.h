// What a script's order needs before it is given: the player takes part,
// every unit it names is the player's and alive, the target is there, and
// the units can do what the order asks (build that type there, produce it,
// harvest that, enter that host). Each fault is a text of its own, and the
// order goes to the units that can take it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;
struct SSimOrder;
struct SSimOrderKind;

// A unit of the order: the slot the script wrote (0 for units chosen by
// type) and the entity there now (null when there is none).
struct SSimOrderUnit {
  WORD wSlot = 0;
  SEntity* pEntity = nullptr;
};

// The order's target as resolved: the entity (null when the slot holds
// none) of an entity target, the cell (on the first unit's map) of a cell
// target.
struct SSimOrderTarget {
  BYTE kind = 0;  // SSimTarget's kinds
  WORD wSlot = 0;
  SEntity* pEntity = nullptr;
  bool bCell = false;
  MapPos cell;
};

// Checks the order and appends a text for each fault to faults; answers
// the entities that can take it (none when the order as a whole cannot be
// carried out). `type` is the player's copy of the type the order names.
std::vector<SEntity*> SimCheckOrder(const SSimOrder& order, const SSimOrderKind& kind,
                                    const std::vector<SSimOrderUnit>& units, const SSimOrderTarget& target,
                                    const SEntityType* type, std::vector<std::string>& faults);

// The name of an entity in a fault's text: "unit 9 (Swordsman)".
std::string SimUnitName(WORD slot, const SEntity* entity);
// The fault of an order or a resources line for a player that does not
// take part: "player 3 is not in the game"; "" for a player in the game.
std::string SimAbsentPlayerFault(BYTE player);
