/*
 * Turns the corner stacks of two-by-two cell tiles into vertex heights, cell marks and piece
 * objects. The public entries fetch the map's squares or height grid and end in ShapeTileOn, which
 * classifies a tile and hands general pieces on to ShapeGeneralTileOn. Tiles side by side share a
 * row or column of vertices, so the order of the walk decides which one sets them. The floor pass
 * writes into the same grid as the shaping and replaces shaped heights if run later, while the
 * border copy reads the shaped ring and so belongs after it. The changed flag on the squares links
 * object creation with the terrain refresh.
 */
#include "editor/terrain/TileShaping.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"

namespace {

// The largest float, the neutral start for a minimum: any real total replaces it.
constexpr float kNoFloor = 3.4028235e38f;

// The squares of the tile's four corners; false when any is off the map.
bool TileSquares(CMap* map, LONG x, LONG y, SCliffSquare* e[4]) {
  SCliffSquare* squares = MapCliffSquares(map);
  // The second column and row must exist too: at width 8 the last accepted x is 6.
  if (squares == nullptr || x < 0 || y < 0 || x + 1 >= map->m_iWidth || y + 1 >= map->m_iHeight) return false;
  const LONG w = map->m_iWidth;
  // Corner k lies at (k & 1, k >> 1) from the top-left; the cell loops and the rotation tables
  // count the corners in the same order.
  e[0] = &squares[x + y * w];
  e[1] = e[0] + 1;
  e[2] = e[0] + w;
  e[3] = e[2] + 1;
  return true;
}

// The nine vertex heights of a tile, (i, j) at j * 3 + i.
void SetTileHeights(CMap* map, float* grid, LONG x, LONG y, const float heights[9]) {
  // Without a grid the heights are dropped quietly, while marks and objects are still made.
  if (grid == nullptr) return;
  // A row has one vertex more than the map has cells. Nothing here checks x and y: ShapeTileOn
  // relies on TileSquares, where x + 1 < width keeps x + 2 within the last column.
  const LONG stride = map->m_iWidth + 1;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) grid[(x + i) + (y + j) * stride] = heights[j * 3 + i];
}

void SetTileHeight(CMap* map, float* grid, LONG x, LONG y, float h) {
  const float heights[9] = {h, h, h, h, h, h, h, h, h};
  SetTileHeights(map, grid, x, y, heights);
}

SMapCellRecord* CellOf(CMap* map, LONG x, LONG y) {
  // Cells off the map come back as null, which the callers skip.
  if (map->m_pCells == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return nullptr;
  return map->GetCell(x, y);
}

void SetTileWater(CMap* map, LONG x, LONG y, float height) {
  for (int k = 0; k < 4; ++k)
    if (SMapCellRecord* cell = CellOf(map, x + (k & 1), y + (k >> 1))) {
      // The water mark joins the bits already set, whereas the water height replaces the old
      // value.
      cell->ucFlags = static_cast<BYTE>(cell->ucFlags | kCellCliffWater);
      cell->fValue = height;
    }
}

// The piece object, when no footprint claims the tile and a corner changed.
void CreateObject(CMap* map, LONG x, LONG y, SCliffSquare* e[4], const SShapeContext& context, WORD typeIndex,
                  float facing, float z) {
  // Type index 0 stops here, which keeps the promise made to the sink.
  if (context.objects == nullptr || typeIndex == 0) return;
  // A map of another type has no footprints, so nothing can claim its tile.
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap != nullptr && editorMap->m_pFootprints != nullptr && editorMap->m_pFootprints->GetMark(x, y) != nullptr)
    return;
  bool changed = false;
  for (int k = 0; k < 4; ++k) changed = changed || (e[k]->flags & kCliffSquareChanged) != 0;
  if (!changed) return;
  // The bottom-right square counts as changed from now on, so a refresh of the changed squares
  // also reaches the cells beyond the tile: for the tile at (4, 4), square (5, 5) dirties cells 4
  // to 6 both ways.
  e[3]->flags |= kCliffSquareChanged;
  context.objects->CreateCliffObject(map, x, y, typeIndex, facing, z);
}

// The belso neighbour of the alternative look: the piece fits there in the
// same rotation with a reference square of the same stack.
bool BelsoNeighbour(CMap* map, LONG x, LONG y, int rotation, const SCliffSquare& reference,
                    const CCliffPieceTables& tables) {
  const SGeneralCliffPiece* belso = nullptr;
  // There is no break, so the last piece of that name would win.
  for (const SGeneralCliffPiece& piece : tables.General())
    if (std::string_view(piece.name) == "belso") belso = &piece;
  if (belso == nullptr || !tables.GeneralPieceFits(map, x, y, *belso, rotation, nullptr)) return false;
  int rx = 0, ry = 0;
  RotatedCorner(belso->refX, belso->refY, rotation, &rx, &ry);
  const SCliffSquare* square = MapCliffSquare(map, x + rx, y + ry);
  return square != nullptr && square->SameStack(reference);
}

// Declared early because the public functions between here and the definitions call them.
void ShapeTileOn(CMap* map, float* grid, const CCliffPieceTables& tables, LONG x, LONG y, int mode,
                 const SShapeContext& context);
void ShapeGeneralTileOn(CMap* map, float* grid, LONG x, LONG y, float t, const SLevel* level, int mode,
                        const bool raised[4]);

}  // namespace

float* CliffHeightGrid(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap == nullptr || editorMap->m_iWidth <= 0 || editorMap->m_iHeight <= 0) return nullptr;
  // Widened before multiplying, so that a large map can't overflow LONG. A 64 x 64 map needs 65 *
  // 65 = 4225 vertices.
  const std::size_t vertices = static_cast<std::size_t>(editorMap->m_iWidth + 1) * static_cast<std::size_t>(editorMap->m_iHeight + 1);
  // A grid of another size counts as no grid, since every index is built from the map's present
  // width.
  if (editorMap->m_CliffHeights.size() != vertices) return nullptr;
  return editorMap->m_CliffHeights.data();
}

void ComputeFloorHeights(CMap* map) {
  // The end values are width and height themselves, as the vertices run one past the last cell.
  ComputeFloorHeightsIn(map, MapCliffSquares(map), 0, 0, map->m_iWidth, map->m_iHeight);
}

void ComputeFloorHeightsIn(CMap* map, const SCliffSquare* squares, LONG x0, LONG y0, LONG x1, LONG y1) {
  float* grid = CliffHeightGrid(map);
  if (grid == nullptr || squares == nullptr) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  x0 = std::max<LONG>(x0, 0), y0 = std::max<LONG>(y0, 0);
  x1 = std::min<LONG>(x1, w), y1 = std::min<LONG>(y1, h);
  // An empty range must leave here: past this test the row width below is at least 1.
  if (x1 < x0 || y1 < y0) return;
  // One row of totals per row of squares, each square's total summed once.
  const LONG cw = std::min<LONG>(x1, w - 1) - std::max<LONG>(x0 - 1, 0) + 1;
  // Vertex x0 touches squares x0 - 1 and x0. For x0 = 4 and x1 = 6 well inside the map the rows
  // hold squares 3 to 6, so cw is 4.
  const LONG cx0 = std::max<LONG>(x0 - 1, 0);
  std::vector<float> above(static_cast<std::size_t>(cw), kNoFloor), below(static_cast<std::size_t>(cw), kNoFloor);
  // A row off the map is filled with the neutral value, so border vertices take their minimum from
  // the squares that exist.
  auto fill = [&](std::vector<float>& row, LONG cy) {
    for (LONG i = 0; i < cw; ++i)
      row[static_cast<std::size_t>(i)] = cy >= 0 && cy < h ? squares[cx0 + i + cy * w].TotalHeight() : kNoFloor;
  };
  fill(above, y0 - 1);
  for (LONG j = y0; j <= y1; ++j) {
    fill(below, j);
    for (LONG i = x0; i <= x1; ++i) {
      float floor = kNoFloor;
      // With the two rows this gives the up to four squares around the vertex; vertex (0, 0) sees
      // just square (0, 0).
      for (const LONG cx : {i - 1, i})
        if (cx >= 0 && cx < w) {
          const std::size_t at = static_cast<std::size_t>(cx - cx0);
          floor = std::min(floor, std::min(above[at], below[at]));
        }
      grid[i + j * (w + 1)] = floor;
    }
    // The lower row of this vertex row is the upper row of the next, so each step has one new row
    // to sum.
    std::swap(above, below);
  }
}

void ShapeTiles(CMap* map, int mode, const SShapeContext& context) {
  ShapeTilesIn(map, mode, context, 0, 0, map->m_iWidth, map->m_iHeight);
}

void ShapeTilesIn(CMap* map, int mode, const SShapeContext& context, LONG x0, LONG y0, LONG x1, LONG y1) {
  SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr) return;
  float* grid = CliffHeightGrid(map);
  const CCliffPieceTables& tables = context.tables != nullptr ? *context.tables : CliffPieceTables();
  // Tiles start on even cells, and the start is rounded up: x0 = 5 begins at 6, leaving out the
  // tile at 4 although it contains cell 5.
  const LONG ys = std::max<LONG>(2, y0 + (y0 & 1)), xs = std::max<LONG>(2, x0 + (x0 & 1));
  // At height 64 the last tile starts at 60, which keeps cells 62 and 63 free as the border.
  for (LONG y = ys; y < map->m_iHeight - 2 && y <= y1; y += 2)
    for (LONG x = xs; x < map->m_iWidth - 2 && x <= x1; x += 2) {
      // The skip leaves heights, marks and objects of the ramp tile as they were.
      if (IsRampLevel(squares[x + y * map->m_iWidth].Top())) continue;
      ShapeTileOn(map, grid, tables, x, y, mode, context);
    }
}

void ShapeTile(CMap* map, LONG x, LONG y, int mode, const SShapeContext& context) {
  // Neither the ramp test nor the border of ShapeTilesIn applies to a single tile; a caller that
  // needs them must test first.
  ShapeTileOn(map, CliffHeightGrid(map), context.tables != nullptr ? *context.tables : CliffPieceTables(), x, y, mode,
              context);
}

namespace {

void ShapeTileOn(CMap* map, float* grid, const CCliffPieceTables& tables, LONG x, LONG y, int mode,
                 const SShapeContext& context) {
  SCliffSquare* e[4];
  if (!TileSquares(map, x, y, e)) return;
  const STileClassification c = tables.ClassifyTile(map, x, y);
  switch (c.tileClass) {
    case ETileClass::Empty:
      if ((mode & kShapeModeHeights) != 0) SetTileHeight(map, grid, x, y, 0.0f);
      break;
    case ETileClass::DeepWaterFull: {
      // The top-left square's base stands for the whole tile. With base 10 the ground lies at 8.5
      // and the water at 10.25.
      const float b = e[0]->TotalBaseHeight();
      if ((mode & kShapeModeHeights) != 0) SetTileHeight(map, grid, x, y, b - 1.5f);
      SetTileWater(map, x, y, b + 0.25f);
      break;
    }
    case ETileClass::Full: {
      const float b = e[0]->TotalBaseHeight();
      if ((mode & kShapeModeHeights) != 0) SetTileHeight(map, grid, x, y, b + c.level->fHeight);
      // Water here doesn't depend on the mode bits. Base 10 with level height 2 puts the ground at
      // 12 and the water at 12.25.
      if ((c.level->dwFlags & kLevelWater) != 0) SetTileWater(map, x, y, b + c.level->fHeight + 0.25f);
      break;
    }
    case ETileClass::Special: {
      const SSpecialCliffPiece& p = *c.special;
      const int r = c.rotation;
      // The piece's heights are relative to its reference corner, so the rotation table first
      // finds the tile corner where that one lands.
      const float t = e[g_RotationTileCorner[r][p.refX + 2 * p.refY]]->TotalBaseHeight();
      if ((mode & kShapeModeCells) != 0) {
        // Blocked cells are assigned, not merged, so the water has to follow: in the other order
        // the assignment would replace the flags it had set.
        for (int k = 0; k < 4; ++k)
          if (p.corners[g_RotationPieceCorner[r][k]].blocked)
            if (SMapCellRecord* cell = CellOf(map, x + (k & 1), y + (k >> 1))) cell->ucFlags = kCellCliffMarks;
        if (p.water) SetTileWater(map, x, y, t + p.waterOffset + 0.25f);
      }
      if ((mode & kShapeModeHeights) != 0) {
        float heights[9];
        // v runs in tile order, and the table names the piece's vertex that lands there.
        for (int v = 0; v < 9; ++v) heights[v] = t + p.heights[g_RotationPieceVertex[r][v]];
        SetTileHeights(map, grid, x, y, heights);
      }
      // Each rotation step turns the object by -90, so r = 3 gives -270.
      if ((mode & kShapeModeObjects) != 0)
        CreateObject(map, x, y, e, context, ChooseSpecialObject(p), -90.0f * static_cast<float>(r), t + p.baseOffset);
      break;
    }
    case ETileClass::General: {
      const SGeneralCliffPiece& g = *c.general;
      const int r = c.rotation;
      bool raised[4];
      for (int k = 0; k < 4; ++k) raised[k] = g.raised[g_RotationPieceCorner[r][k]];
      const SCliffSquare& reference = *e[g_RotationTileCorner[r][g.refX + 2 * g.refY]];
      const float t = reference.TotalBaseHeight();
      ShapeGeneralTileOn(map, grid, x, y, t, c.level, mode, raised);
      if ((mode & kShapeModeObjects) != 0) {
        const SLevel* listLevel = c.level;
        // The list may come from the alternative rock's level. listLevel then names its owner,
        // because the index below is a pointer difference and needs the array that holds the list.
        const SCliffList* list = ChoosePieceList(map, x, y, g, c.level, r, reference, tables, &listLevel);
        const int listIndex = listLevel != nullptr && list != nullptr
                                  ? static_cast<int>(list - &listLevel->CliffLists[0])
                                  : g.listIndex;
        // The angle follows the level that owns the list, but the height stays with the tile's own
        // level, so a borrowed look doesn't move the piece.
        CreateObject(map, x, y, e, context, ChooseListObject(list, context.cliffSetMask),
                     CliffListAngle(listLevel, listIndex) - 90.0f * static_cast<float>(r),
                     t + CliffPieceHeight(c.level));
      }
      break;
    }
    case ETileClass::None: break;
  }
}

}  // namespace

void ShapeGeneralTile(CMap* map, LONG x, LONG y, float t, const SLevel* level, int mode, const bool raised[4]) {
  // Takes the raised flags as given, without classifying, and makes no object. The tile must lie
  // wholly on the map, as the height write has no bounds test.
  ShapeGeneralTileOn(map, CliffHeightGrid(map), x, y, t, level, mode, raised);
}

namespace {

void ShapeGeneralTileOn(CMap* map, float* grid, LONG x, LONG y, float t, const SLevel* level, int mode,
                        const bool raisedIn[4]) {
  if (level == nullptr) return;
  float h = level->fHeight;
  float base = t;
  bool raised[4] = {raisedIn[0], raisedIn[1], raisedIn[2], raisedIn[3]};
  // An inverse level is measured from its top. With t = 10 and height 2, low becomes 12 and high
  // 10, and the flags flip, so the corners end up as they would on a normal level. What changes is
  // the vertices between unlike corners: they now stay at 12 instead of falling to 10.
  if ((level->dwFlags & kLevelInverse) != 0) {
    base = t + h;
    h = -h;
    for (bool& k : raised) k = !k;
  }
  if ((mode & kShapeModeCells) != 0) {
    const bool all = (level->dwFlags & kLevelBlockAll) != 0;
    // On an inverse level the flags are already flipped, so the marks go to the sunken corners.
    for (int k = 0; k < 4; ++k)
      if (all || raised[k])
        if (SMapCellRecord* cell = CellOf(map, x + (k & 1), y + (k >> 1)))
          cell->ucFlags = static_cast<BYTE>(cell->ucFlags | kCellCliffMarks);
  }
  if ((mode & kShapeModeHeights) != 0) {
    const float high = base + h, low = base;
    auto pick = [&](bool up) { return up ? high : low; };
    // A vertex between corners is high only if all the corners it touches are. Corners 0 and 1
    // raised by 2 over base 10 give a top row of 12 and 10 for the other six.
    const float heights[9] = {pick(raised[0]),
                              pick(raised[0] && raised[1]),
                              pick(raised[1]),
                              pick(raised[0] && raised[2]),
                              pick(raised[0] && raised[1] && raised[2] && raised[3]),
                              pick(raised[1] && raised[3]),
                              pick(raised[2]),
                              pick(raised[2] && raised[3]),
                              pick(raised[3])};
    SetTileHeights(map, grid, x, y, heights);
  }
  // The base of an inverse level is its upper height, so its water lies above that.
  if ((level->dwFlags & kLevelWater) != 0) SetTileWater(map, x, y, base + 0.25f);
}

}  // namespace

const SCliffList* ChoosePieceList(CMap* map, LONG x, LONG y, const SGeneralCliffPiece& piece, const SLevel* level,
                                  int rotation, const SCliffSquare& reference, const CCliffPieceTables& tables,
                                  const SLevel** listLevel) {
  // Set before any return, so the caller's level and list match on each path.
  if (listLevel != nullptr) *listLevel = level;
  if (level == nullptr) return nullptr;
  const int n = piece.listIndex;
  const SCliffList* own = &level->CliffLists[n];
  if ((reference.flags & kCliffSquareAltLook) == 0 || g_pAltRockLevel == nullptr) return own;
  // Lists 1 and 2 switch on the flag alone, list 0 only if both neighbour tiles fit as well, and
  // any other list stays with its own level.
  bool alternative = n == 1 || n == 2;
  if (n == 0) {
    // One tile away on two sides, by rotation: a piece at (10, 10) with rotation 0 looks at (12,
    // 10) and (10, 12).
    static constexpr int kNeighbours[4][2][2] = {
        {{2, 0}, {0, 2}}, {{-2, 0}, {0, 2}}, {{0, -2}, {-2, 0}}, {{0, -2}, {2, 0}}};
    const auto& at = kNeighbours[rotation & 3];
    alternative = BelsoNeighbour(map, x + at[0][0], y + at[0][1], rotation, reference, tables) &&
                  BelsoNeighbour(map, x + at[1][0], y + at[1][1], rotation, reference, tables);
  }
  if (!alternative) return own;
  if (listLevel != nullptr) *listLevel = g_pAltRockLevel;
  return &g_pAltRockLevel->CliffLists[n];
}

void CopyCliffHeightBorder(CMap* map) {
  float* grid = CliffHeightGrid(map);
  if (grid == nullptr) return;
  const LONG S = map->m_iWidth + 1, R = map->m_iHeight + 1;
  // With fewer than five vertices a side, the source ring two steps in from both edges doesn't
  // exist.
  if (S < 5 || R < 5) return;
  auto at = [&](LONG i, LONG j) -> float& { return grid[i + j * S]; };
  // For S = 9 this covers columns 2 to 6; the corners are left to the last step.
  for (LONG i = 2; i <= S - 3; ++i) {
    at(i, 0) = at(i, 1) = at(i, 2);
    at(i, R - 2) = at(i, R - 1) = at(i, R - 3);
  }
  for (LONG j = 2; j <= R - 3; ++j) {
    at(0, j) = at(1, j) = at(2, j);
    at(S - 2, j) = at(S - 1, j) = at(S - 3, j);
  }
  // Each two-by-two corner block takes the single nearest vertex of the source ring.
  const struct {
    LONG x0, y0, fromX, fromY;
  } corners[] = {{0, 0, 2, 2}, {S - 2, 0, S - 3, 2}, {0, R - 2, 2, R - 3}, {S - 2, R - 2, S - 3, R - 3}};
  for (const auto& c : corners)
    for (LONG j = 0; j < 2; ++j)
      for (LONG i = 0; i < 2; ++i) at(c.x0 + i, c.y0 + j) = at(c.fromX, c.fromY);
}

void RefreshTerrainCells(CMap* map, bool changedOnly) {
  if (!changedOnly) {
    const SCliffSquare* squares = MapCliffSquares(map);
    CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
    if (squares == nullptr || terrain == nullptr) return;
    const LONG w = map->m_iWidth, h = map->m_iHeight;
    bool any = false;
    for (LONG y = 2; y < h - 2; ++y)
      for (LONG x = 2; x < w - 2; ++x) {
        for (LONG dx = -1; dx <= 1; ++dx)
          for (LONG dy = -1; dy <= 1; ++dy) terrain->MarkCellDirty(x + dx, y + dy);
        any = true;
      }
    // Cells are only collected in the loop and flushed once at the end; a map too small for an
    // inner area needs no flush.
    if (any) terrain->FlushDirtyCells();
    return;
  }
  if (map != nullptr) RefreshTerrainCellsIn(map, 0, 0, map->m_iWidth - 1, map->m_iHeight - 1);
}

void RefreshTerrainCellsIn(CMap* map, LONG x0, LONG y0, LONG x1, LONG y1) {
  const SCliffSquare* squares = MapCliffSquares(map);
  CTerrain* terrain = map != nullptr ? map->m_pTerrain : nullptr;
  if (squares == nullptr || terrain == nullptr) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  bool any = false;
  for (LONG y = std::max<LONG>(2, y0); y < h - 2 && y <= y1; ++y)
    for (LONG x = std::max<LONG>(2, x0); x < w - 2 && x <= x1; ++x) {
      if ((squares[x + y * w].flags & kCliffSquareChanged) == 0) continue;
      // The neighbours need no bounds test, since the inner area keeps x and y two cells from each
      // edge: x = 2 reaches down to 1.
      for (LONG dx = -1; dx <= 1; ++dx)
        for (LONG dy = -1; dy <= 1; ++dy) terrain->MarkCellDirty(x + dx, y + dy);
      any = true;
    }
  if (any) terrain->FlushDirtyCells();
}

void ClearTileMarks(CMap* map, ETileMarkScope scope) {
  const SCliffSquare* squares = MapCliffSquares(map);
  if (map == nullptr || map->m_pCells == nullptr) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  // Starts at 0 and so includes the border tiles. An odd last column or row belongs to no tile and
  // is left alone: at width 7 the tiles start at 0, 2 and 4.
  for (LONG y = 0; y + 1 < h; y += 2)
    for (LONG x = 0; x + 1 < w; x += 2) {
      if (scope != ETileMarkScope::AllTiles) {
        if (squares == nullptr) return;
        const SCliffSquare* e0 = &squares[x + y * w];
        if (e0[0].levelCount == 0 && e0[1].levelCount == 0 && e0[w].levelCount == 0 && e0[w + 1].levelCount == 0) continue;
        if (scope == ETileMarkScope::InnerTilesWithLevels && !IsShapedTile(map, x, y)) continue;
      }
      for (int k = 0; k < 4; ++k) {
        SMapCellRecord* cell = map->GetCell(x + (k & 1), y + (k >> 1));
        // Only the flag bits are masked; the cell's stored water height stays.
        cell->ucFlags = static_cast<BYTE>(cell->ucFlags & kCellCliffKeptBits);
      }
    }
}
