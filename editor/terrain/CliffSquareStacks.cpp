/*
 * Converts cliff squares between their form in memory, where levels are handles into a tileset,
 * and their stored form, where levels are unique ids. GetMasterStack and PutMasterStack are the
 * entry points for a map; both find the tileset first and then convert level by level. Levels that
 * cannot be translated are dropped and the rest close up, so the order from the bottom is kept.
 */
#include "editor/terrain/CliffSquareStacks.h"

#include "core/errors/XxxLog.h"
#include "editor/terrain/CliffModel.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"

const STileset* CliffTilesetOf(const CMap* map) {
  if (map != nullptr && map->m_pTileset != nullptr)
    if (const STileset* own = g_GameData.m_Tilesets.FindTileset(map->m_pTileset->dwUniqueId)) return own;
  return BoundCliffTileset();
}

// Handles count from 1: handle 1 is entry 0 of LevelReferences. The ramp is answered before the
// tileset is looked at, so it works with a null tileset too.
DWORD LevelIdInTileset(const STileset* tileset, DWORD handle) {
  if (handle == kRampLevelHandle) return kRampLevelId;
  if (handle == kNoLevelHandle || tileset == nullptr) return 0;
  if (handle > static_cast<DWORD>(tileset->LevelReferences.GetCount())) return 0;
  const SLevel* level = tileset->LevelReferences[static_cast<int>(handle - 1)];
  return level != nullptr ? level->dwId : 0;
}

// The inverse of LevelIdInTileset. If an id is listed twice, the first entry's handle wins.
DWORD LevelHandleInTileset(const STileset* tileset, DWORD id) {
  if (id == kRampLevelId) return kRampLevelHandle;
  if (id == 0 || tileset == nullptr) return kNoLevelHandle;
  for (int i = 0; i < tileset->LevelReferences.GetCount(); ++i) {
    const SLevel* level = tileset->LevelReferences[i];
    if (level != nullptr && level->dwId == id) return static_cast<DWORD>(i + 1);
  }
  return kNoLevelHandle;
}

SStoredCellStack StoredStackOfSquare(const SCliffSquare& square, const STileset* tileset) {
  SStoredCellStack stack;
  // The count is clamped before it is used as a bound, so a damaged one cannot read past the
  // square's levels.
  const int count = square.levelCount < 0 ? 0 : (square.levelCount > kCliffStackMax ? kCliffStackMax : square.levelCount);
  for (int i = 0; i < count; ++i)
    if (const DWORD id = LevelIdInTileset(tileset, square.levels[i]); id != 0) stack.ids[stack.count++] = id;
  // Of the flags only the alternative look survives; the placed and changed marks are not stored.
  stack.mark = (square.flags & kCliffSquareAltLook) != 0;
  return stack;
}

int SquareOfStoredStack(const SStoredCellStack& stack, const STileset* tileset, SCliffSquare* square) {
  *square = SCliffSquare{};
  int dropped = 0;
  const int count = stack.count > kStoredStackDepth ? kStoredStackDepth : stack.count;
  for (int i = 0; i < count; ++i) {
    const DWORD handle = LevelHandleInTileset(tileset, stack.ids[i]);
    if (handle == kNoLevelHandle) {
      ++dropped;
      continue;
    }
    square->levels[square->levelCount++] = handle;
  }
  square->flags = stack.mark ? kCliffSquareAltLook : 0;
  return dropped;
}

void GetMasterStack(const CMap& map, LONG x, LONG y, SStoredCellStack* stack) {
  // MapCliffSquare takes a map that is not const; the square is only read here.
  CMap& editable = const_cast<CMap&>(map);
  const SCliffSquare* square = MapCliffSquare(&editable, x, y);
  *stack = square != nullptr ? StoredStackOfSquare(*square, CliffTilesetOf(&map)) : SStoredCellStack{};
}

void PutMasterStack(CMap& map, LONG x, LONG y, const SStoredCellStack& stack) {
  SCliffSquare* square = MapCliffSquare(&map, x, y);
  if (square == nullptr) return;
  const int dropped = SquareOfStoredStack(stack, CliffTilesetOf(&map), square);
  if (dropped != 0)
    XxxLog("Map \"%s\": %d cliff level(s) of the square at %ld, %ld are not in the map's tileset and are left out\n",
           map.m_szName, dropped, static_cast<long>(x), static_cast<long>(y));
  // Last, because the siblings take what the master holds now.
  CopyMasterToSiblings(&map, x, y);
}
