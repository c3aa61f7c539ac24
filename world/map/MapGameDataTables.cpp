/*
 * Answers the map's record look-ups from a tileset table, copying what it finds into records of
 * its own. They live in std::map nodes, which do not move as more ids are added.
 */
#include "world/map/MapGameDataTables.h"

#include "gamedata/tables/GameData.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"

CTilesetTable& CMapGameDataTables::Table() { return m_pTable != nullptr ? *m_pTable : g_GameData.m_Tilesets; }

const STilesetRecord* CMapGameDataTables::Record(const STileset* tileset) {
  if (tileset == nullptr) return nullptr;
  // Makes the record on the first request and finds the same one later; both fields are rewritten
  // each time.
  STilesetRecord& record = m_Tilesets[tileset->dwId];
  record.dwUniqueId = tileset->dwId;
  record.dwColor = tileset->dwCliffMinimapColor;
  return &record;
}

const STilesetRecord* CMapGameDataTables::FindTileset(DWORD dwUniqueId) {
  return Record(Table().FindTileset(dwUniqueId));
}

const STilesetRecord* CMapGameDataTables::GetDefaultTileset() { return Record(Table().GetTileset(0)); }

const STerrainKind* CMapGameDataTables::FindTerrainKind(DWORD dwUniqueId) {
  // An unknown id returns before m_Kinds gains a record.
  if (FindLevelById(dwUniqueId, &Table()) == nullptr) return nullptr;
  STerrainKind& kind = m_Kinds[dwUniqueId];
  kind.dwUniqueId = dwUniqueId;
  return &kind;
}

void InstallMapGameDataOfGame() {
  static CMapGameDataTables tables;
  SetMapGameData(&tables);
}
