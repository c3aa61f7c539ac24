/*
 * Formats the texture layers of one map cell as a numbered line, shows that line in the status
 * bar, and has a terrain rebuild its channels from the entities the editor's site collects.
 * ShowCellTextures repeats the bounds test of CellTexturesText: off the map it returns early and
 * leaves the status text as it was, where the formatter alone would hand it an empty string.
 */
#include "editor/data/TerrainTextures.h"

#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"

std::string CellTexturesText(const CMap& map, LONG column, LONG row) {
  std::string text;
  if (map.m_pCells == nullptr || column < 0 || row < 0 || column >= map.m_iWidth || row >= map.m_iHeight) return text;
  const SMapCellRecord* cell = map.GetCell(column, row);
  // The count is capped before it indexes aTex: a record with wTexCount 6 lists layers 1 to 4.
  const WORD layers = cell->wTexCount < 4 ? cell->wTexCount : 4;
  for (WORD i = 0; i < layers; ++i) {
    const STerrainTexture* texture = cell->aTex[i].pTexture;
    const char* name = texture != nullptr && texture->pTerrain != nullptr ? static_cast<const char*>(texture->pTerrain->pszName) : "";
    text += std::to_string(i + 1) + ". " + (name != nullptr ? name : "") + "  ";
  }
  return text;
}

void ShowCellTextures(const CMap& map, LONG column, LONG row) {
  if (column < 0 || row < 0 || column >= map.m_iWidth || row >= map.m_iHeight) return;
  SetStatusTextF(0, "%s", CellTexturesText(map, column, row).c_str());
}

void RebuildMapChannels(CEditorMap& map) {
  if (map.m_pTerrain == nullptr) return;
  std::vector<SEntity*> entities;
  if (IEditorMapSite* site = GetEditorMapSite()) site->CollectEntities(map, entities);
  map.m_pTerrain->RebuildChannels(std::vector<const SEntity*>(entities.begin(), entities.end()));
}
