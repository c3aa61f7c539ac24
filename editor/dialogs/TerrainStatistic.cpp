/*
 * Counts vertices per terrain type into rows, narrows a tileset to the types that may stand in for
 * another, and swaps one type for another on the terrain. The swap makes the same layer test as
 * the candidate list, so an entry from the list for a type's group passes it. The visit keeps its
 * cursor between calls and yields one vertex per call.
 */
#include "editor/dialogs/TerrainStatistic.h"

#include <algorithm>

#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/Terrain.h"

std::vector<STerrainStatisticRow> CountTerrainStatistic(const CTerrain& terrain) {
  std::vector<DWORD> counts;
  if (terrain.m_pVertices != nullptr) CountTextureUse(terrain, counts);
  std::vector<STerrainStatisticRow> rows;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > 0) rows.push_back({static_cast<int>(i), counts[i]});
  return rows;
}

void SortTerrainStatistic(std::vector<STerrainStatisticRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const STerrainStatisticRow& a, const STerrainStatisticRow& b) { return a.count > b.count; });
}

int TerrainGroupOf(const STerrain* type) { return type != nullptr ? type->ucLayer : -1; }

std::vector<int> TerrainReplacementCandidates(const STileset* tileset, CTilesetTable& table, int group) {
  std::vector<int> candidates;
  // Null references also have group -1, so without this test a group of -1 would match them.
  if (tileset == nullptr || group < 0) return candidates;
  for (int i = 0; i < tileset->TerrainReferences.GetCount(); ++i) {
    const STerrain* type = tileset->TerrainReferences[i];
    if (TerrainGroupOf(type) != group) continue;
    const int index = table.GetTerrainIndex(type);
    if (index >= 0) candidates.push_back(index);
  }
  return candidates;
}

bool ReplaceTerrainType(CTerrain& terrain, const STerrain* from, const STerrain* to) {
  if (from == nullptr || to == nullptr || from == to || TerrainGroupOf(from) != TerrainGroupOf(to)) return false;
  if (terrain.m_pVertices == nullptr) return false;
  terrain.ReplaceTexture(from, to);
  terrain.FlushDirtyCells();
  return true;
}

bool TerrainVertexVisit::Next(const CTerrain& terrain, const STerrain* type, LONG mapWidth, LONG* x, LONG* y) {
  if (type != type_) {
    type_ = type;
    x_ = y_ = 0;
  }
  LONG column = -1;
  LONG row = -1;
  if (type == nullptr || !terrain.FindCellWithTexture(type, x_, y_, &column, &row)) {
    x_ = y_ = 0;
    return false;
  }
  x_ = column + 1;
  y_ = row;
  // A row has mapWidth + 1 vertices: on a map 64 wide, a hit at column 64 gives x_ = 65, which
  // wraps to column 0 of the next row.
  if (x_ >= mapWidth + 1) {
    x_ = 0;
    ++y_;
  }
  *x = column;
  *y = row;
  return true;
}
