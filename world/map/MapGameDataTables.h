// The map's look-ups over the loaded game data: a map's tileset by its id
// (the map's tileset colour is the tileset's cliff colour on the minimap),
// the table's first tileset as the default, and the terrain kinds of the
// cell stacks by their level id (1 the built-in ramp level). The programs
// install it once their game data has started, so that a map read from a
// scenario keeps its tileset and its stacks.
#pragma once

#include <map>

#include "world/map/MapGameData.h"

class CTilesetTable;
struct STileset;

class CMapGameDataTables : public IMapGameData {
 public:
  // The table looked up (null: the game data's).
  explicit CMapGameDataTables(CTilesetTable* table = nullptr) : m_pTable(table) {}
  const STilesetRecord* FindTileset(DWORD dwUniqueId) override;
  const STilesetRecord* GetDefaultTileset() override;
  const STerrainKind* FindTerrainKind(DWORD dwUniqueId) override;

 private:
  CTilesetTable& Table();
  const STilesetRecord* Record(const STileset* tileset);
  CTilesetTable* m_pTable;
  // One record per id, made when first asked for; a record keeps its
  // address for as long as the look-up lives, as the maps keep them.
  std::map<DWORD, STilesetRecord> m_Tilesets;
  std::map<DWORD, STerrainKind> m_Kinds;
};

// Installs the programs' look-up over the game data (SetMapGameData).
void InstallMapGameDataOfGame();
