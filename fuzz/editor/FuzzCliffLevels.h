// The five rock levels of a one-tileset table, bound as the cliff model's
// tileset, for the editor's fuzz targets whose maps hold cliff stacks: ids
// from firstId on, heights 0.5 to 2.5.
#pragma once

#include "editor/terrain/CliffModel.h"
#include "gamedata/tables/TilesetTable.h"

inline void FuzzBindFiveLevels(CTilesetTable& table, DWORD firstId) {
  table.SetNumLevels(5);
  table.SetNumTilesets(1);
  STileset* tileset = table.GetTileset(0);
  for (int i = 0; i < 5; ++i) {
    SLevel* level = table.GetLevel(i);
    level->dwId = firstId + static_cast<DWORD>(i);
    level->fHeight = 0.5f * static_cast<float>(i + 1);
    tileset->LevelReferences.Add(level);
  }
  BindCliffTileset(tileset, &table);
}
