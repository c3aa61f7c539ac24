/*
 * Finds the units that can carry out a script's order and words a fault for each obstacle.
 * SimCheckOrder gathers the player's live units in `taken`, then tests the target and the rules of
 * the order's kind, and from there the list only shrinks. A fault of one unit drops that unit,
 * while a fault of the target, type or site empties the list. The result can therefore hold units
 * even though faults were added, and the caller has to look at both.
 */
#include "game/SimulationChecks.h"

#include <cstring>
#include <utility>

#include "game/SimulationOrders.h"
#include "game/SimulationRunner.h"
#include "game/SimulationScript.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {

// A null type and a null or empty name all give "?", so the result can be added to a string
// untested.
const char* SimTypeName(const SEntityType* type) {
  const char* name = type != nullptr ? type->szName.GetText() : nullptr;
  return name != nullptr && *name != '\0' ? name : "?";
}

// An entity's slot and, when it has one, its type: "9 (Swordsman)".
std::string SimEntityLabel(WORD slot, const SEntity* entity) {
  std::string label = std::to_string(slot);
  if (entity != nullptr && entity->pType != nullptr) label += std::string(" (") + SimTypeName(entity->pType) + ")";
  return label;
}

std::string SimTargetName(const SSimOrderTarget& target) {
  return "target @" + SimEntityLabel(target.wSlot, target.pEntity);
}

std::string SimCellName(const MapPos& cell) { return std::to_string(cell.sp.x) + "," + std::to_string(cell.sp.y); }

bool SimIs(const SSimOrderKind& kind, const char* name) { return std::strcmp(kind.pszName, name) == 0; }

}  // namespace

std::string SimUnitName(WORD slot, const SEntity* entity) { return "unit " + SimEntityLabel(slot, entity); }

std::string SimAbsentPlayerFault(BYTE player) {
  // The range test must come first, since a BYTE can hold numbers past the last record: player 15
  // is answered as absent without indexing the array.
  if (player < kPlayerSlotCount && g_aPlayerRecords[player].IsActive()) return std::string();
  return "player " + std::to_string(player) + " is not in the game";
}

std::vector<SEntity*> SimCheckOrder(const SSimOrder& order, const SSimOrderKind& kind,
                                    const std::vector<SSimOrderUnit>& units, const SSimOrderTarget& target,
                                    const SEntityType* type, std::vector<std::string>& faults) {
  std::vector<SEntity*> taken;
  const BYTE player = order.ucPlayer;
  if (std::string absent = SimAbsentPlayerFault(player); !absent.empty()) {
    faults.push_back(std::move(absent));
    return taken;
  }
  // The units: there, alive and the player's own.
  for (const SSimOrderUnit& unit : units) {
    // Each unit is judged alone. With unit 4 dead and unit 5 the player's own, faults gains one
    // text and taken holds unit 5. The null test has to precede the reads of DeadTime and Owner.
    const SEntity* e = unit.pEntity;
    if (e == nullptr) {
      faults.push_back("unit " + std::to_string(unit.wSlot) + " does not exist (or has died and gone)");
    } else if (e->DeadTime != 0) {
      faults.push_back(SimUnitName(unit.wSlot, e) + " is dead");
    } else if (e->Owner != player) {
      faults.push_back(SimUnitName(unit.wSlot, e) + " is player " + std::to_string(e->Owner) + "'s, not player " +
                       std::to_string(player) + "'s");
    } else {
      taken.push_back(unit.pEntity);
    }
  }
  // A type that matched nothing leaves no unit for the loop above to report, so this text names
  // the type instead.
  if (units.empty() && order.dwTypeId != 0)
    faults.push_back("player " + std::to_string(player) + " has no live unit of type " +
                     std::to_string(order.dwTypeId));
  // The target: there and alive, or a cell of the map.
  if (target.kind == SSimTarget::kEntity) {
    // The target is tested even when no unit is left, so faults of units and target are reported
    // together.
    if (target.pEntity == nullptr) {
      faults.push_back("target @" + std::to_string(target.wSlot) + " does not exist (or has died and gone)");
      taken.clear();
    } else if (target.pEntity->DeadTime != 0) {
      faults.push_back(SimTargetName(target) + " is dead");
      taken.clear();
    }
  } else if (target.kind == SSimTarget::kCell && target.bCell && !target.cell.IsValid()) {
    // Reached only with bCell set: a cell that was not resolved is not reported as lying outside
    // the map.
    faults.push_back("cell " + SimCellName(target.cell) + " is outside the map");
    taken.clear();
  }
  // Past this return there is at least one unit, and an entity target is present and alive,
  // because a missing or dead one emptied the list. The branches below rely on both.
  if (taken.empty()) return taken;

  ICommandServices* services = GetCommandServices();
  SEntity* host = target.kind == SSimTarget::kEntity ? target.pEntity : nullptr;
  // Filters taken through a test that answers "" to keep a unit or the fault's text to drop it.
  // Survivors keep their order: if the second of three is refused, the first and third remain and
  // one text is added. Collecting them in kept leaves taken unchanged while it is walked.
  auto each = [&](auto&& refused) {
    std::vector<SEntity*> kept;
    for (std::size_t i = 0; i < taken.size(); ++i) {
      SEntity* e = taken[i];
      std::string why = refused(e);
      if (why.empty()) {
        kept.push_back(e);
        continue;
      }
      faults.push_back(why);
    }
    taken.swap(kept);
  };
  auto nameOf = [&](const SEntity* e) {
    for (const SSimOrderUnit& unit : units)
      if (unit.pEntity == e) return SimUnitName(unit.wSlot, e);
    return SimUnitName(e->Id.wId, e);
  };

  // A kind not named in this chain passes with the general checks above. Build and wall orders
  // need a non-null type, which is read at once.
  if (SimIs(kind, "build") || SimIs(kind, "wall")) {
    if (type->cType != kSimBuildingKind) {
      faults.push_back(std::string(SimTypeName(type)) + " is not a building");
      taken.clear();
      return taken;
    }
    // Must run before the placement test, which asks for the first unit left: if unit 4 cannot
    // build and unit 5 can, the site is judged for unit 5. With none left, the site is not asked
    // about.
    each([&](SEntity* e) {
      return services->CanBuildType(e, type) ? std::string() : nameOf(e) + " cannot build " + SimTypeName(type);
    });
    // A wall is laid out by its command, which tests no placement.
    if (SimIs(kind, "build") && !taken.empty() && target.bCell &&
        !services->CanPlaceSite(type, taken.front(), target.cell)) {
      faults.push_back(std::string(SimTypeName(type)) + " cannot be placed at " + SimCellName(target.cell) +
                       " (the ground is taken or unfit there)");
      taken.clear();
    }
  } else if (SimIs(kind, "produce")) {
    each([&](SEntity* e) {
      return services->CanProduce(e, type) ? std::string() : nameOf(e) + " cannot produce " + SimTypeName(type);
    });
  } else if (SimIs(kind, "harvest")) {
    each([&](SEntity* e) { return services->HasHarvestData(e) ? std::string() : nameOf(e) + " cannot harvest"; });
    // A cell target has no host, so only the units are tested then.
    if (!taken.empty() && host != nullptr && !services->HasGatherData(host)) {
      faults.push_back(SimTargetName(target) + " is not a resource");
      taken.clear();
    }
  } else if (SimIs(kind, "attack")) {
    // An enemy out of the player's sight cannot be attacked by order.
    if (host != nullptr && host->Owner != player && !services->IsVisibleTo(player, host)) {
      // The sight rule holds for the entities of every other player, not just enemies; the
      // player's own are exempt.
      faults.push_back(SimTargetName(target) + " is out of player " + std::to_string(player) + "'s sight");
      taken.clear();
    }
  } else if (SimIs(kind, "garrison")) {
    // Garrison orders need an entity target, as host is used here without a null test. Resources
    // are sorted out first to get their own hint. A host of another player who is not an enemy
    // goes on to the CanEnter test of each unit.
    if (services->HasGatherData(host)) {
      faults.push_back(SimTargetName(target) + " is a resource: its workers go in by harvesting it");
      taken.clear();
    } else if (!services->IsGarrisonHost(host)) {
      faults.push_back(SimTargetName(target) + " takes no units in");
      taken.clear();
    } else if (host->Owner != player && IsPlayerEnemyOf(player, host->Owner)) {
      faults.push_back(SimTargetName(target) + " is an enemy's (player " + std::to_string(host->Owner) + ")");
      taken.clear();
    } else {
      each([&](SEntity* e) {
        return services->CanEnter(host, e) ? std::string() : SimTargetName(target) + " does not take " + nameOf(e);
      });
    }
  }
  return taken;
}
