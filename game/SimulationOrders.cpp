/*
 * Carries out the orders of a simulation script. An order is resolved in steps (its kind from the
 * table, its type, its units, its target), and SimCheckOrder then decides which units may take it.
 * From there it goes one of two ways: straight to the game's command container, or, in a LAN game,
 * encoded as network records for the caller to send. Both ways share everything up to that point,
 * so a script's orders are checked alike in either. Problems go to the caller's refuse function,
 * and a fault with some units does not hold back the rest.
 */
#include "game/SimulationOrders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/SimulationChecks.h"
#include "game/SimulationScript.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "net/NetGameMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// Each order calls the command container's issue function that a peer's
// order message calls, with the script's player, the order's numbers and the
// caller's flags; nothing runs without a game.
CommandContainer* SimOrderContainer() {
  return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
}

// Only the low byte goes on, so 300 would arrive as 44.
BYTE SimOrderNumber(const SSimOrder& order, int index) { return static_cast<BYTE>(order.adwNumbers[index]); }

// The index of the type in its table (a player's copy has the index of
// its global record).
WORD SimOrderTypeIndex(const SEntityType* type) {
  // 0 stands for no type, both for a null pointer and for a record that is not found in a table;
  // FindSimOrderType likewise counts its types from 1.
  DWORD index = 0;
  DWORD owner = 0;
  return type != nullptr && LocateEntityType(type, &index, &owner) ? static_cast<WORD>(index) : WORD{0};
}

// Gives every order a function of the same signature, so that one table can hold them all. The
// call text is pasted behind the container pointer and may use any of the parameters; the void
// casts keep the compiler quiet about those a given order leaves out.
#define VORNA_SIM_ORDER(name, call)                                                             \
  void name(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target,     \
            const SEntityType* type, DWORD flags) {                                             \
    (void)target;                                                                               \
    (void)type;                                                                                 \
    (void)flags;                                                                                \
    if (CommandContainer* c = SimOrderContainer()) c->call;                                    \
  }

// The issue functions differ in their parameter order: move and pickup take the target before the
// flags, most others after them. Numbers and flags are both integers, so a swapped pair would
// still compile.
VORNA_SIM_ORDER(SimIssueMove, IssueMove(units, order.ucPlayer, target, SimOrderNumber(order, 0), flags, 0, 0.0f, 0.0f))
VORNA_SIM_ORDER(SimIssueStop, IssueStop(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssueHold, IssueHoldPosition(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssuePause, IssuePause(units, order.ucPlayer, SimOrderNumber(order, 0), flags))
VORNA_SIM_ORDER(SimIssuePassiveMove, IssuePassiveMove(units, order.ucPlayer, 0, flags))
VORNA_SIM_ORDER(SimIssuePatrol, IssuePatrol(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueFormation, IssueFormation(units, order.ucPlayer, SimOrderNumber(order, 0), flags, target))
VORNA_SIM_ORDER(SimIssueAttack, IssueAttack(units, order.ucPlayer, 0, flags, target, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssueBuild, IssueBuild(units, order.ucPlayer, 0, flags, target, SimOrderTypeIndex(type), 0))
VORNA_SIM_ORDER(SimIssueProduce, IssueProduce(units, order.ucPlayer, 0, flags, type))
VORNA_SIM_ORDER(SimIssueCancelProduction, IssueCancelProduction(units, order.ucPlayer, 0, flags, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueHarvest, IssueHarvest(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueGarrison, IssueGarrison(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueUnGarrison, IssueUnGarrison(units, order.ucPlayer, 0, flags, target))
VORNA_SIM_ORDER(SimIssueRally, IssueSetRally(units, order.ucPlayer, 0, flags, target))
// Every unit of the order dies, not only the first (the order's "all").
VORNA_SIM_ORDER(SimIssueSelfKill, IssueSelfKill(units, order.ucPlayer, BYTE{1}, DWORD{flags}))
VORNA_SIM_ORDER(SimIssueAggression, IssueSetAggression(units, order.ucPlayer, SimOrderNumber(order, 0), flags))
VORNA_SIM_ORDER(SimIssueAutoRepair, IssueAutoRepair(units, order.ucPlayer, 0, flags, SimOrderNumber(order, 0)))
VORNA_SIM_ORDER(SimIssueAutoCast,
                IssueAutoCast(units, order.ucPlayer, 0, flags, order.adwNumbers[0], SimOrderNumber(order, 1)))
VORNA_SIM_ORDER(SimIssueActivateWeapon, IssueActivateWeapon(units, order.ucPlayer, 0, flags, order.adwNumbers[0]))
VORNA_SIM_ORDER(SimIssuePickup, IssuePickupItem(units, order.ucPlayer, target, 0, flags))

#undef VORNA_SIM_ORDER

// The wall's centre is the order's cell; its third value is 0.
void SimIssueWall(const CEntityRefArray& units, const SSimOrder& order, const Complexid& target,
                  const SEntityType* type, DWORD flags) {
  // Written out instead of using the macro, because the wall wants a plain map position. A target
  // that holds none ends the order here without a message.
  CommandContainer* c = SimOrderContainer();
  MapPos centre;
  if (c == nullptr || !target.GetMapPos(&centre)) return;
  c->IssueBuildWall(units, order.ucPlayer, 0, flags, centre, SimOrderTypeIndex(type), order.afDecimals[0],
                    order.afDecimals[1], 0.0f);
}

// Orders with a null issue function are read and reported as not available
// yet (every order has one at present).
const SSimOrderKind kSimOrderKinds[] = {
    {"move", "To", &SimIssueMove},
    {"stop", "", &SimIssueStop},
    {"hold", "", &SimIssueHold},
    {"pause", "o", &SimIssuePause},
    {"passivemove", "", &SimIssuePassiveMove},
    {"patrol", "T", &SimIssuePatrol},
    {"formation", "To", &SimIssueFormation},
    {"attack", "To", &SimIssueAttack},
    {"build", "CY", &SimIssueBuild},
    {"wall", "CYdd", &SimIssueWall},
    {"produce", "Y", &SimIssueProduce},
    {"cancelproduction", "n", &SimIssueCancelProduction},
    {"harvest", "T", &SimIssueHarvest},
    {"garrison", "E", &SimIssueGarrison},
    {"ungarrison", "T", &SimIssueUnGarrison},
    {"rally", "T", &SimIssueRally},
    {"selfkill", "", &SimIssueSelfKill},
    {"aggression", "n", &SimIssueAggression},
    {"autorepair", "n", &SimIssueAutoRepair},
    {"autocast", "nn", &SimIssueAutoCast},
    {"activateweapon", "n", &SimIssueActivateWeapon},
    {"pickup", "E", &SimIssuePickup},
};

}  // namespace

const SSimOrderKind* GetSimOrderKinds(int* count) {
  // Counted from the array, so a new row is picked up without further change. An order stores its
  // row's index, which is therefore only good for the table as it stands in this build.
  if (count != nullptr) *count = static_cast<int>(sizeof(kSimOrderKinds) / sizeof(kSimOrderKinds[0]));
  return kSimOrderKinds;
}

// The match is exact, capitals included. An unknown name gives -1, which GetSimOrderKind turns
// into null.
int FindSimOrderKind(const char* name) {
  int count = 0;
  const SSimOrderKind* kinds = GetSimOrderKinds(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(kinds[i].pszName, name) == 0) return i;
  return -1;
}

const SSimOrderKind* GetSimOrderKind(int index) {
  int count = 0;
  const SSimOrderKind* kinds = GetSimOrderKinds(&count);
  return index >= 0 && index < count ? &kinds[index] : nullptr;
}

// The letter Y among the argument letters marks a type: "CY" of build has it, "To" of move does
// not.
bool SimOrderNamesType(const SSimOrderKind& kind) { return std::strchr(kind.pszArguments, 'Y') != nullptr; }

const SEntityType* FindSimOrderType(const SSimOrder& order) {
  WORD index = 0;
  // A numeric id wins over a name; the name is looked at only when the id is 0.
  if (order.dwOrderTypeId != 0) {
    index = GetEntityTypeIndexByUniqueId(order.dwOrderTypeId);
  } else if (!order.strOrderType.empty()) {
    // Scripts write an underscore for a space, so "Guard_Tower" looks for "Guard Tower". A type
    // whose own name contains an underscore can thus be named only by its id.
    std::string name = order.strOrderType;
    for (char& c : name)
      if (c == '_') c = ' ';
    // Index 0 means nothing found yet, so the search starts at 1 and ends at the first match; of
    // two types with the same name the lower index is taken.
    for (WORD i = 1; i <= g_wEntityTypeCount && index == 0; ++i) {
      const SEntityType* global = GetEntityType(i);
      if (global != nullptr && name == global->szName.GetText()) index = i;
    }
  }
  // The search runs over the global records, but the order needs the player's own copy of the
  // type.
  return index != 0 ? GetPlayerEntityType(index, order.ucPlayer) : nullptr;
}

namespace {

// The entities the order names, in its order (slots through slotOf): each
// listed slot with the entity there (null for none), or the player's live
// entities of the type.
std::vector<SSimOrderUnit> SimSelectUnits(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf) {
  std::vector<SSimOrderUnit> units;
  // A type id of 0 means that the order lists slots; otherwise the units are looked up by type and
  // the slot list is not read.
  if (order.dwTypeId == 0) {
    for (WORD saved : order.slots) {
      const WORD slot = slotOf(saved);
      // Slot 0 and slots past the table give null instead of a read outside it.
      SEntity* e = slot != 0 && slot < kEntityTableSize ? g_pEntityTable[slot].Id.Resolve() : nullptr;
      // The entry is added even without an entity, and with the slot as the script wrote it, so
      // that the check sees every unit the order named.
      units.push_back({saved, e});
    }
    return units;
  }
  if (order.ucPlayer >= kPlayerSlotCount) return units;
  // A negative count takes every unit found, 0 takes none. With a count of 3 and five units found,
  // the three with the lowest slots are taken; with -1 the counter does not move and all five are.
  int left = order.iTypeCount;
  SEntityOwnerIterator it(order.ucPlayer);
  std::vector<SEntity*> found;
  while (SEntity* e = it.Next())
    if (e->DeadTime == 0 && e->pType != nullptr && e->pType->etiIndex.dwUniqueId == order.dwTypeId)
      found.push_back(e);
  // Slot order, whatever order the think chain holds them in.
  std::sort(found.begin(), found.end(), [](const SEntity* a, const SEntity* b) { return a->Id.wId < b->Id.wId; });
  for (SEntity* e : found) {
    if (left == 0) break;
    units.push_back({e->Id.wId, e});
    if (left > 0) --left;
  }
  return units;
}

}  // namespace

namespace {

// The last parameter picks the way out: null issues the order on this machine at once, otherwise
// the encoded records go to the function it points to.
void SimGiveOrder(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                  const std::function<void(const char* name, const std::string& why)>& refuse, const PFN_SIMSEND* send) {
  const SSimOrderKind* kind = GetSimOrderKind(order.iOrder);
  // An index outside the table is dropped without calling refuse, as there is no name to report it
  // under.
  if (kind == nullptr) return;
  if (kind->pfnIssue == nullptr) {
    refuse(kind->pszName, "not available yet");
    return;
  }
  const SEntityType* type = nullptr;
  if (SimOrderNamesType(*kind)) {
    // Looked up before the units, so an order whose type the player lacks is refused once as a
    // whole and not unit by unit.
    type = FindSimOrderType(order);
    if (type == nullptr) {
      refuse(kind->pszName, "player " + std::to_string(order.ucPlayer) + " has no type \"" +
                                (order.dwOrderTypeId != 0 ? std::to_string(order.dwOrderTypeId) : order.strOrderType) +
                                "\"");
      return;
    }
  }
  const std::vector<SSimOrderUnit> named = SimSelectUnits(order, slotOf);
  SSimOrderTarget checked;
  checked.kind = order.target.kind;
  if (order.target.kind == SSimTarget::kEntity) {
    checked.wSlot = order.target.wSlot;
    const WORD slot = slotOf(order.target.wSlot);
    checked.pEntity = slot != 0 && slot < kEntityTableSize ? g_pEntityTable[slot].Id.Resolve() : nullptr;
  } else if (order.target.kind == SSimTarget::kCell) {
    // A cell of the map the first unit stands on.
    for (const SSimOrderUnit& unit : named) {
      // Empty and dead entries are passed over, because the map has to come from a living unit. If
      // there is none, bCell stays false and the check gets a target without a cell.
      if (unit.pEntity == nullptr || unit.pEntity->DeadTime != 0) continue;
      checked.cell.FromCell(unit.pEntity->mpPos.eidMap, order.target.x, order.target.y);
      // Has to follow FromCell, since it works from the cell just set.
      checked.cell.FloatFromCell();
      checked.bCell = true;
      break;
    }
  }
  std::vector<std::string> faults;
  // Returns the units that may take the order and puts the objections in faults. Both can be
  // filled: of five units two may be refused while the other three still go.
  const std::vector<SEntity*> taken = SimCheckOrder(order, *kind, named, checked, type, faults);
  for (const std::string& fault : faults) refuse(kind->pszName, fault);
  if (taken.empty()) return;
  CEntityRefArray units;
  for (SEntity* e : taken) units.Add(NEntityRefs::ToRef(e->Id));
  // Stays as constructed for an order without a target; an entity is preferred to a cell.
  Complexid target;
  if (checked.pEntity != nullptr) {
    target.AssignEntityId(checked.pEntity->Id);
  } else if (checked.bCell) {
    target.AssignMapPos(checked.cell);
  }
  if (send == nullptr) {
    // This way takes entity references, while the records below carry plain ids, so the list of
    // units is built a second time for them.
    kind->pfnIssue(units, order, target, type, flags);
    return;
  }
  std::vector<EntityId> ids;
  for (SEntity* e : taken) ids.push_back(e->Id);
  std::vector<std::vector<BYTE>> records;
  std::string fault;
  // All records are built before anything is sent, so send is called once with the complete set or
  // not at all.
  if (!SimOrderRecords(*kind, order, ids, target, type, flags, records, fault)) {
    refuse(kind->pszName, fault);
    return;
  }
  (*send)(records);
}

template <class T>
void SimPutRecord(std::vector<std::vector<BYTE>>& records, const T& message) {
  // Appends, so the order of the calls is the order of the records: the units come first, then the
  // command that applies to them.
  records.push_back(NetEncode(message));
}

}  // namespace

void GiveSimOrder(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                  const std::function<void(const char* name, const std::string& why)>& refuse) {
  SimGiveOrder(order, slotOf, flags, refuse, nullptr);
}

void GiveSimOrderRecords(const SSimOrder& order, const std::function<WORD(WORD)>& slotOf, DWORD flags,
                         const std::function<void(const char* name, const std::string& why)>& refuse,
                         const PFN_SIMSEND& send) {
  // Only the address of send is passed on. That is enough, because it is used before this call
  // returns.
  SimGiveOrder(order, slotOf, flags, refuse, &send);
}

namespace {

bool SimBuildOrderRecords(const SSimOrderKind& kind, const SSimOrder& order, const std::vector<EntityId>& units,
                          const Complexid& target, const SEntityType* type, DWORD flags,
                          std::vector<std::vector<BYTE>>& records, std::string& fault) {
  // The lower bound also matters further down, where selfkill reads the first unit without asking
  // whether there is one.
  if (units.empty() || units.size() > kNetActiveListMax) {
    fault = "a LAN game's order goes to 1 to " + std::to_string(kNetActiveListMax) + " units";
    return false;
  }
  // Up to kNetSelectionMax units fit a selection record; a larger group goes out as an active
  // list.
  if (units.size() <= kNetSelectionMax) {
    SNetMsgSelection selection;
    selection.ids = units;
    SimPutRecord(records, selection);
  } else {
    SNetMsgActiveList active;
    active.ids = units;
    SimPutRecord(records, active);
  }
  // The branches below go by the names in kSimOrderKinds, so renaming an order there without
  // changing it here sends it to the last branch. Pause, passivemove and aggression have no branch
  // and are refused that way.
  const std::string name = kind.pszName;
  const DWORD number = order.adwNumbers[0];
  if (name == "move" || name == "formation") {
    SNetMsgMove m;
    m.target = target;
    m.dwFlags = flags;
    if (name == "formation") {
      // The unit record is already in the list at this point; SimOrderRecords clears it when this
      // returns false.
      if (number < 1 || number > 2) {
        fault = "a LAN game's formation is 1 or 2";
        return false;
      }
      m.iFormation = static_cast<LONG>(number);
    } else if (number != 0) {
      // The direct way hands this number to IssueMove. A move record is given none here, so the
      // order is refused instead of being sent without its number.
      fault = "a LAN game's move takes no number";
      return false;
    }
    SimPutRecord(records, m);
  } else if (name == "stop") {
    SimPutRecord(records, SNetMsgStop{});
  } else if (name == "hold") {
    SimPutRecord(records, SNetMsgHoldPosition{});
  } else if (name == "patrol" || name == "garrison" || name == "rally") {
    // The three orders carry the same two values but need different message types. This one is
    // filled for all three and encoded only for patrol.
    SNetMsgPatrol patrol;
    patrol.target = target;
    patrol.dwFlags = flags;
    if (name == "patrol") {
      SimPutRecord(records, patrol);
    } else if (name == "garrison") {
      SNetMsgGarrison m;
      m.target = target;
      m.dwFlags = flags;
      SimPutRecord(records, m);
    } else {
      SNetMsgRally m;
      m.target = target;
      m.dwFlags = flags;
      SimPutRecord(records, m);
    }
  } else if (name == "attack") {
    SNetMsgAttack m;
    m.target = target;
    m.dwWeapon = number;
    m.dwFlags = flags;
    SimPutRecord(records, m);
  } else if (name == "build" || name == "wall") {
    const WORD index = SimOrderTypeIndex(type);
    if (name == "build") {
      SNetMsgBuild m;
      m.wType = index;
      m.site = target;
      m.dwFlags = flags;
      SimPutRecord(records, m);
    } else {
      SNetMsgWall m;
      m.wType = index;
      m.dwFlags = flags;
      // The record takes a plain position, so a target without one is refused here, where the
      // direct way just does nothing.
      if (!target.GetMapPos(&m.pos)) {
        fault = "the wall has no cell";
        return false;
      }
      // The record holds the segment's second, first and third values.
      m.afValues[0] = order.afDecimals[1];
      // Decimals 1.5 and 20 are stored as 20, 1.5 and 0, while SimIssueWall passes them on as 1.5,
      // 20 and 0. A change to either must keep this difference in mind.
      m.afValues[1] = order.afDecimals[0];
      m.afValues[2] = 0.0f;
      SimPutRecord(records, m);
    }
  } else if (name == "produce") {
    SNetMsgProduce m;
    // The type travels twice, as its table index and as its unique id; the direct way passes the
    // pointer instead.
    m.dwTypeIndex = SimOrderTypeIndex(type);
    m.dwUniqueId = type != nullptr ? type->etiIndex.dwUniqueId : 0;
    m.dwFlags = flags;
    SimPutRecord(records, m);
  } else if (name == "cancelproduction") {
    SNetMsgCancelProduction m;
    m.ucValue = static_cast<BYTE>(number);
    SimPutRecord(records, m);
  } else if (name == "harvest") {
    SNetMsgHarvest m;
    // This record has room only for an entity id, so a cell, which the direct way would pass on,
    // has to be refused.
    if (target.kind != Complexid::KIND_ENTITY) {
      fault = "a LAN game's harvest goes to an entity, not a cell";
      return false;
    }
    m.target = target.eid;
    m.dwFlags = flags;
    SimPutRecord(records, m);
  } else if (name == "ungarrison") {
    SNetMsgUnGarrison m;
    m.target = target;
    m.dwFlags = flags;
    SimPutRecord(records, m);
  } else if (name == "selfkill") {
    SNetMsgSelfKill m;
    // The record names one unit. Setting ucAll to 1 matches the BYTE{1} of the direct way, by
    // which the whole selection dies.
    m.first = units.front();
    m.ucAll = 1;
    SimPutRecord(records, m);
  } else if (name == "autorepair") {
    SNetMsgAutoRepair m;
    m.ucValue = static_cast<BYTE>(number);
    SimPutRecord(records, m);
  } else if (name == "autocast") {
    SNetMsgAutoCast m;
    m.dwTypeId = number;
    // The second number goes into the record as it is, while the direct way cuts it to a byte: 256
    // would be sent as 256 but issued as 0.
    m.dwState = order.adwNumbers[1];
    SimPutRecord(records, m);
  } else if (name == "activateweapon") {
    SNetMsgActivateWeapon m;
    m.dwWeapon = number;
    m.dwFlags = flags;
    SimPutRecord(records, m);
  } else if (name == "pickup") {
    SNetMsgPickUp m;
    m.dwFlags = flags;
    m.target = target;
    SimPutRecord(records, m);
  } else {
    // Reached by the orders without a message of their own. The text is the reason the caller
    // passes to refuse.
    fault = "no record of the game peer carries it in a LAN game";
    return false;
  }
  return true;
}

}  // namespace

bool SimOrderRecords(const SSimOrderKind& kind, const SSimOrder& order, const std::vector<EntityId>& units,
                     const Complexid& target, const SEntityType* type, DWORD flags,
                     std::vector<std::vector<BYTE>>& records, std::string& fault) {
  // Whatever the caller's list held before is dropped, so on success it contains this order's
  // records alone.
  records.clear();
  // A refused order leaves no record behind (not even its selection).
  if (SimBuildOrderRecords(kind, order, units, target, type, flags, records, fault)) return true;
  records.clear();
  return false;
}
