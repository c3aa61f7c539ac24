/*
 * Settles id 1 before any table is looked at, so that id reaches one shared, modifiable record
 * made on first use.
 */
#include "gamedata/tables/LevelById.h"

#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"

SLevel& BuiltInRampLevel() {
  static SLevel ramp = [] {
    SLevel level;
    level.dwId = 1;
    return level;
  }();
  return ramp;
}

SLevel* FindLevelById(DWORD dwId, CTilesetTable* table) {
  if (dwId == 1) return &BuiltInRampLevel();
  if (table == nullptr) table = &g_GameData.m_Tilesets;
  return table->FindLevel(dwId);
}
