// What the terrain statistic dialog shows and does, without its controls:
// the vertex count of every terrain type on a map, the candidates that may
// replace a type (the types of the map's tileset in the same group, the
// group being the type's layer), the walk from one vertex of a type to the
// next, and the replacement itself.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CTerrain;
class CTilesetTable;
struct STerrain;
struct STileset;

struct STerrainStatisticRow {
  int type = -1;    // index in the game data's terrain type table
  DWORD count = 0;  // vertices that use it
};

// One row per type with at least one vertex, in type index order.
std::vector<STerrainStatisticRow> CountTerrainStatistic(const CTerrain& terrain);
// The rows, largest count first; equal counts keep their order.
void SortTerrainStatistic(std::vector<STerrainStatisticRow>& rows);

// The group of a type (-1 for none).
int TerrainGroupOf(const STerrain* type);
// The table indices of the tileset's types whose group is the one given, in
// the tileset's order (none for group -1).
std::vector<int> TerrainReplacementCandidates(const STileset* tileset, CTilesetTable& table, int group);

// Replaces the old type by the new one in every vertex and refreshes the
// terrain's drawing data; false, and nothing changed, when the two are not
// distinct types of one group.
bool ReplaceTerrainType(CTerrain& terrain, const STerrain* from, const STerrain* to);

// The walk through the vertices of one type, row by row.
class TerrainVertexVisit {
 public:
  // The next vertex of the type at or after the cursor; another type than
  // the one being visited starts over at (0, 0). false when the type has no
  // vertex there: the cursor goes back to (0, 0), so the next call finds
  // the first one again.
  bool Next(const CTerrain& terrain, const STerrain* type, LONG mapWidth, LONG* x, LONG* y);
  const STerrain* Type() const { return type_; }
  LONG CursorX() const { return x_; }
  LONG CursorY() const { return y_; }
  void Reset() {
    type_ = nullptr;
    x_ = y_ = 0;
  }

 private:
  const STerrain* type_ = nullptr;
  LONG x_ = 0;
  LONG y_ = 0;
};
