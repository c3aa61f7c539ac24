// The orders a simulation script can give: each name with its arguments
// and the issue function that a peer's order message would call. An order
// whose issue function is not there yet is read like the others and
// reported as "not available yet" when its frame comes; it runs nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntityType;
struct SSimOrder;

// Issues one order for the units (their live entities, in order) of the
// player to the resolved target with the command flags (0 for a peer's
// order, the computer players' flag for theirs); `type` is the player's own
// copy of the type the order names (null for an order without one).
using PFN_SIMISSUE = void (*)(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target,
                              const SEntityType* type, DWORD flags);

struct SSimOrderKind {
  const char* pszName;
  // The arguments after the units, one letter each: 'T' a target (an entity
  // "@slot" or a cell "x,y"), 'E' an entity target, 'C' a cell target, 'n'
  // a number, 'o' an optional number (only at the end), 'Y' an entity type
  // (its unique id or its name), 'd' a decimal number (a sign and a
  // fraction allowed).
  const char* pszArguments;
  PFN_SIMISSUE pfnIssue;
};

// The table, and its length.
const SSimOrderKind* GetSimOrderKinds(int* count);
// The entry of the name (lower case), or -1.
int FindSimOrderKind(const char* name);
// The entry at the index, or null.
const SSimOrderKind* GetSimOrderKind(int index);
// Whether the order's arguments name an entity type.
bool SimOrderNamesType(const SSimOrderKind& kind);
// The player's own copy of the type the order names (the global record for
// a player without a table of his own): by unique id, or by the type's
// name, in which a '_' of the order's stands for a blank. Null when the
// game has no such type.
const SEntityType* FindSimOrderType(const SSimOrder& order);

// Gives one order of a script: resolves its units and target (the script's
// slots through slotOf), checks it and issues it with the flags to the
// units that can take it. Each fault is handed to refuse with the order's
// name; an order that no unit can take issues nothing.
void GiveSimOrder(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                  const std::function<void(const char* name, const std::string& why)>& refuse);

// The same order as the game peer's records of a LAN game: the checked
// order is not issued here but handed to send as its records, the units'
// selection (kind 9; the active list, kind 10, for more than 15 units) and
// the order itself, as a player's interface sends them; every machine
// issues it when the turn carries it. An order that no record of the game
// peer carries (pause, passivemove, aggression, a move with a number, a
// harvest of a cell) is refused.
using PFN_SIMSEND = std::function<void(const std::vector<std::vector<BYTE>>& records)>;
void GiveSimOrderRecords(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                         const std::function<void(const char* name, const std::string& why)>& refuse,
                         const PFN_SIMSEND& send);
// The records of an order checked as GiveSimOrder checks it (the units it
// goes to, its resolved target and type); false with the fault's text when
// no record of the game peer carries it.
bool SimOrderRecords(const SSimOrderKind& kind, const SSimOrder& order, const std::vector<EntityId>& units,
                     const Complexid& target, const SEntityType* type, DWORD flags,
                     std::vector<std::vector<BYTE>>& records, std::string& fault);
