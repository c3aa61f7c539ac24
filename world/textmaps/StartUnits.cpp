/*
 * Places a building's starting units in a row beside its footprint, chosen by game mode and race,
 * and holds small helpers for shape sides, game time and sound types. SpawnStartUnits takes race
 * and mode from global state and hands over to SpawnStartUnitsWith, which makes each unit through
 * a spawn callback. A row object carries the next free position from unit to unit, so the order of
 * the spawns decides where each one stands.
 */
#include "world/textmaps/StartUnits.h"

#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/GridShape.h"

namespace {

// These are unique type ids, not table indices; SpawnStartUnitInManager translates them.
constexpr DWORD kStartUnitPeasantA = 15;
constexpr DWORD kStartUnitPeasantB = 16;
constexpr DWORD kStartUnitPeasantC = 74;
constexpr DWORD kStartUnitPeasantD = 75;

// Gives 0 for a missing entity, type, square base or shape, so the row can still move on.
BYTE StartUnitFootprintDepth(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || !type->SquareBaseShell) return 0;
  const CGridShape* shape = type->SquareBaseShell->GetFootprintShape(0.0f);
  return shape != nullptr ? shape->ucSizeY : 0;
}

// Index 0 stands for an id that is not in the type table; nothing is made then.
SEntity* SpawnStartUnitInManager(DWORD typeUniqueId, BYTE owner, const MapPos& pos, void*) {
  if (g_pEntityManager == nullptr) return nullptr;
  const WORD type = GetEntityTypeIndexByUniqueId(typeUniqueId);
  if (type == 0) return nullptr;
  SEntityCreateParams params;
  params.createKind = 1;
  params.pos = pos;
  params.typeIndex = type;
  params.owner = owner;
  return g_pEntityManager->CreateEntityFromParams(params);
}

// pos is a cursor that each Spawn moves along x, past the unit's depth and one free cell: a unit
// of depth 2 at x = 21 puts the next at 24.
struct SStartUnitRow {
  MapPos pos;
  BYTE owner;
  PFN_STARTUNITSPAWN spawn;
  void* context;
  int made = 0;

  void Spawn(DWORD typeUniqueId) {
    // Callers and the cursor change only the cell, so the float position is derived again for each
    // unit.
    pos.FloatFromCell();
    SEntity* unit = spawn(typeUniqueId, owner, pos, context);
    if (unit != nullptr) ++made;
    // A failed spawn counts as depth 0: the cursor still moves one cell, but made does not grow.
    pos.sp.x = static_cast<SHORT>(pos.sp.x + StartUnitFootprintDepth(unit) + 1);
  }
};

}  // namespace

// Returns how many units were really made, which can be fewer than were asked for.
int SpawnStartUnitsWith(SEntity* building, LONG race, LONG mode, PFN_STARTUNITSPAWN spawn, void* context) {
  if (building == nullptr || spawn == nullptr) return 0;
  SStartUnitRow row{building->mpPos, building->Owner, spawn, context};
  const SEntityType* type = building->pType;
  const CGridShape* base = type != nullptr && type->SquareBaseShell ? type->SquareBaseShell->GetFootprintShape(0.0f) : nullptr;
  // The row starts clear of the building: from cell (20, 30) with ucSizeX 4 it begins at (21, 35).
  row.pos.sp.y = static_cast<SHORT>(row.pos.sp.y + (base != nullptr ? base->ucSizeX : 0) + 1);
  row.pos.sp.x = static_cast<SHORT>(row.pos.sp.x + 1);
  // Mode 2 gives the same six units whatever the race.
  if (mode == 2) {
    for (DWORD id : {kStartUnitPeasantA, kStartUnitPeasantA, kStartUnitPeasantB, kStartUnitPeasantB,
                     kStartUnitPeasantC, kStartUnitPeasantD})
      row.Spawn(id);
    return row.made;
  }
  switch (race) {
    case 0:
      for (int i = 0; i < 5; ++i) row.Spawn(kStartUnitPeasantA);
      break;
    case 1:
      for (int i = 0; i < 5; ++i) row.Spawn(kStartUnitPeasantB);
      break;
    case 2: {
      row.Spawn(kStartUnitPeasantD);
      // The cursor is saved at the second unit's place. After the third unit it returns there and
      // moves 3 along y, so with units of depth 2 from x = 21 the row stands at 21, 24 and 27 and
      // the fourth unit at 24 in its own line.
      const MapPos remembered = row.pos;
      row.Spawn(kStartUnitPeasantC);
      row.Spawn(kStartUnitPeasantD);
      row.pos = remembered;
      row.pos.sp.y = static_cast<SHORT>(row.pos.sp.y + 3);
      row.Spawn(kStartUnitPeasantD);
      break;
    }
    default:
      break;
  }
  return row.made;
}

void SpawnStartUnits(SEntity* building) {
  // The owner check keeps the index inside the player records.
  if (building == nullptr || building->Owner >= kPlayerSlotCount) return;
  SpawnStartUnitsWith(building, g_aPlayerRecords[building->Owner].iRaceNumber, g_iGameModeValue,
                      &SpawnStartUnitInManager, nullptr);
}

// Side numbers depend on the kind of shape: side 0 leads towards smaller x for a diamond and
// towards smaller y for the others. A diamond steps one cell beyond its bounds, others a full size
// from c, so ucSizeY 4 gives y - 4. Without a shape or with a side outside 0 to 3, c comes back
// unchanged, its own level included.
CellPos ShapeSideCell(const CGridShape* shape, const CellPos& c, SHORT level, int side) {
  CellPos result = c;
  if (shape == nullptr || side < 0 || side > 3) return result;
  LONG x = c.x;
  LONG y = c.y;
  if (shape->iKind == GRIDSHAPE_DIAMOND) {
    switch (side) {
      case 0: x += shape->iMinX - 1; y += shape->iMinY; break;
      case 1: x += shape->iMaxX; y += shape->iMinY - 1; break;
      case 2: x += shape->iMaxX + 1; y += shape->iMaxY; break;
      default: x += shape->iMinX; y += shape->iMaxY + 1; break;
    }
  } else {
    switch (side) {
      case 0: y -= shape->ucSizeY; break;
      case 1: x += shape->ucSizeX; break;
      case 2: y += shape->ucSizeY; break;
      default: x -= shape->ucSizeX; break;
    }
  }
  result.x = static_cast<SHORT>(x);
  result.y = static_cast<SHORT>(y);
  result.level = level;
  return result;
}

// Both read 0 while there is no server, which a caller can't tell from a real 0.
LONG GetGameTime() { return g_pGameServer != nullptr ? g_pGameServer->m_iGameTime : 0; }
LONG GetServerFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }

// The match is case-sensitive and may lie anywhere in the name.
bool IsAmbientSoundType(const SEntityType* type) {
  if (type == nullptr) return false;
  const char* name = type->szName;
  return name != nullptr && std::strstr(name, "AmbientSound") != nullptr;
}
