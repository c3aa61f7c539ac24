/*
 * Marks which cells of an editor map end in a ramp level and derives from them a height offset per
 * vertex that bends the ground into a slope. The map's cliff squares are the source: MarkRampCells
 * reads them into m_RampCells, ComputeVertexOffsets turns those marks into vertex flags and
 * offsets, and MarkWaterCells uses both, so they run in that order. The ramp passes edit the
 * squares under a vertex mask and end by computing the offsets again. They work on blocks of 2 x 2
 * cells whose first cell has odd coordinates, hence the loops that start at 1 and step by 2.
 */
#include "editor/terrain/CliffFitter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffCellBits.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/terrain/WallRampPatterns.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// The four cells around vertex (x, y), in the fixed order.
constexpr int kAroundVertex[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
// The neighbours at distance 2 of the Increase pass, north first, clockwise.
constexpr int kRampNeighbours[8][2] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};

// The count is tested first, so Top() is asked only of a square that has a level.
bool IsRampSquare(const SCliffSquare& s) { return s.levelCount >= 1 && IsRampLevel(s.Top()); }
bool IsRampCapable(const SLevel* level) { return level != nullptr && IsRampCapableLevelId(level->dwId); }

}  // namespace

bool IsRampCapableLevelId(DWORD id) {
  switch (id) {
    case 0x0E2118C1u:
    case 0x00029BA6u:
    case 0x062ECC12u:
    case 0x075B16B2u:
    case 0x0064E14Du:
    case 0x075B1656u:
    case 0x12CACB08u: return true;
    default: return false;
  }
}

// There is one more vertex than cells in each direction: a 64 x 64 map has 65 x 65 offsets, and a
// vertex index uses m_iStride where a cell index uses m_iWidth. The arrays start at zero and no
// square is read here, so a map that already has ramps needs Rebuild afterwards, as Resize does.
void CCliffFitter::Init(LONG width, LONG height, CMap* map) {
  m_pMap = map;
  m_pEditorMap = dynamic_cast<CEditorMap*>(map);
  m_iWidth = std::max<LONG>(width, 0);
  m_iHeight = std::max<LONG>(height, 0);
  m_iStride = m_iWidth + 1;
  m_iRows = m_iHeight + 1;
  m_iRampReach = 6;
  m_RampCells.assign(static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight), 0);
  const std::size_t vertices = static_cast<std::size_t>(m_iStride) * static_cast<std::size_t>(m_iRows);
  m_VertexFlags.assign(vertices, 0);
  m_Offsets.assign(vertices, 0.0f);
}

void CCliffFitter::Free() {
  m_RampCells.clear();
  m_VertexFlags.clear();
  m_Offsets.clear();
}

void CCliffFitter::Resize(LONG width, LONG height, CMap* map) {
  Free();
  Init(width, height, map);
  Rebuild();
}

void CCliffFitter::Rebuild() {
  MarkRampCells();
  ComputeVertexOffsets();
}

// Bounds and index follow the map's own size, not the fitter's. The result is null off the map,
// for a map that is not an editor map, and while the square array does not match the map's size.
SCliffSquare* CCliffFitter::Square(LONG x, LONG y) const {
  // MapCliffSquare without its cast: the map's kind is known from Init.
  if (m_pEditorMap == nullptr || m_pEditorMap->m_iWidth <= 0 || m_pEditorMap->m_iHeight <= 0) return nullptr;
  const LONG w = m_pEditorMap->m_iWidth, h = m_pEditorMap->m_iHeight;
  if (m_pEditorMap->m_CliffSquares.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return nullptr;
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  return &m_pEditorMap->m_CliffSquares[static_cast<std::size_t>(x + y * w)];
}

bool CCliffFitter::CellMasked(const BYTE* mask, LONG x, LONG y) const {
  if (mask == nullptr || !OnGrid(x, y)) return false;
  const LONG s = m_iStride;
  // A cell is selected only when its four corner vertices are, and a weight of exactly 100 does
  // not count.
  return mask[x + y * s] > 100 && mask[x + 1 + y * s] > 100 && mask[x + (y + 1) * s] > 100 &&
         mask[x + 1 + (y + 1) * s] > 100;
}

void CCliffFitter::MarkRampCells() {
  const SCliffSquare* squares = m_iWidth > 0 && m_iHeight > 0 ? Square(0, 0) : nullptr;
  if (squares != nullptr && m_pEditorMap->m_iWidth == m_iWidth && m_pEditorMap->m_iHeight == m_iHeight) {
    // The map's squares in the fitter's own order, without the checks per cell.
    const std::size_t cells = m_RampCells.size();
    for (std::size_t i = 0; i < cells; ++i) m_RampCells[i] = IsRampSquare(squares[i]) ? 1 : 0;
    return;
  }
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      const SCliffSquare* s = Square(x, y);
      m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)] = s != nullptr && IsRampSquare(*s) ? 1 : 0;
    }
}

void CCliffFitter::ComputeVertexOffsets() {
  if (MapCliffSquares(m_pMap) == nullptr) return;
  std::fill(m_Offsets.begin(), m_Offsets.end(), 0.0f);
  std::fill(m_VertexFlags.begin(), m_VertexFlags.end(), 0);
  if (std::find_if(m_RampCells.begin(), m_RampCells.end(), [](BYTE r) { return r != 0; }) == m_RampCells.end()) {
    // No ramp cell: no corner, no offset, nothing to smooth or lift.
    MarkWaterCells(0, 0, m_iWidth - 1, m_iHeight - 1);
    return;
  }
  const LONG s = m_iStride;
  auto ramp = [&](LONG x, LONG y) { return OnGrid(x, y) && m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)] != 0; };
  // Corners and the least level count of the ramp cells at each.
  std::vector<BYTE> least(m_VertexFlags.size(), 255);
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      if (!ramp(x, y)) continue;
      // The count includes the ramp level itself, so a ramp laid on 2 levels counts 3, the same as
      // the ground one level above its base. The search for the upper end below relies on that
      // equality.
      const BYTE count = static_cast<BYTE>(std::max<int>(Square(x, y)->levelCount, 0));
      for (const LONG v : {x + y * s, x + 1 + y * s, x + (y + 1) * s, x + 1 + (y + 1) * s}) {
        m_VertexFlags[static_cast<std::size_t>(v)] |= kRampCorner;
        least[static_cast<std::size_t>(v)] = std::min(least[static_cast<std::size_t>(v)], count);
      }
    }
  // Edges, tops and the slope.
  for (LONG y = 0; y < m_iRows; ++y)
    for (LONG x = 0; x < m_iStride; ++x) {
      const std::size_t v = static_cast<std::size_t>(x + y * s);
      if ((m_VertexFlags[v] & kRampCorner) == 0) continue;
      int ramps = 0;
      for (const auto& a : kAroundVertex)
        if (ramp(x + a[0], y + a[1])) ++ramps;
      // A vertex among four ramp cells is interior and waits for the smoothing. One on the map's
      // border touches at most two cells, so there it is an edge.
      if (ramps == 0 || ramps == 4) continue;
      m_VertexFlags[v] |= kRampEdge;
      for (const auto& a : kAroundVertex) {
        const SCliffSquare* cell = OnGrid(x + a[0], y + a[1]) ? Square(x + a[0], y + a[1]) : nullptr;
        // The upper end of a slope: a neighbour with the ramp's own count whose top level can
        // carry ramp pieces.
        if (cell != nullptr && cell->levelCount == least[v] && IsRampCapable(cell->Top())) {
          m_VertexFlags[v] |= kRampTop;
          break;
        }
      }
      const bool top = (m_VertexFlags[v] & kRampTop) != 0;
      float rampHeight = 0.0f, sum = 0.0f;
      int counted = 0;
      for (const auto& a : kAroundVertex) {
        if (!OnGrid(x + a[0], y + a[1])) continue;
        const SCliffSquare* cell = Square(x + a[0], y + a[1]);
        if (ramp(x + a[0], y + a[1])) {
          rampHeight = cell->TotalHeight();
        } else if (!top || cell->levelCount == least[v]) {
          sum += cell->TotalHeight();
          ++counted;
        }
      }
      if (counted > 0) {
        // The offset is the mean height of the counted neighbours less the ramp's height. With a
        // ramp at 256 and upper cells at 384 it is 128, and a top vertex keeps 128 * 0.83 = 106.24
        // of it. At a top, neighbours with another level count are left out, so lower ground
        // beside the ramp does not pull the upper end down.
        float offset = sum / static_cast<float>(counted) - rampHeight;
        if (top) offset *= kRampTopShare;
        m_Offsets[v] = offset;
      }
    }
  // Interior smoothing: four sweeps carry the edge values inwards.
  std::vector<float> weight(m_Offsets.size(), 0.0f), total(m_Offsets.size(), 0.0f);
  // One step of a sweep: an edge vertex resets the distance k and sets the carried value e, and an
  // interior vertex adds e weighted by 1 / k. Edge offsets are read but not changed, so the sweeps
  // can run in any order.
  auto visit = [&](LONG x, LONG y, int& k, float& e) {
    const std::size_t v = static_cast<std::size_t>(x + y * s);
    if ((m_VertexFlags[v] & kRampCorner) == 0) return;
    if ((m_VertexFlags[v] & kRampEdge) != 0) {
      k = 0;
      e = m_Offsets[v];
      return;
    }
    ++k;
    weight[v] += 1.0f / static_cast<float>(k);
    total[v] += e / static_cast<float>(k);
  };
  for (LONG x = 0; x < m_iWidth; ++x) {
    int k = 0;
    float e = 0.0f;
    for (LONG y = 0; y < m_iHeight; ++y) visit(x, y, k, e);
    k = 0, e = 0.0f;
    for (LONG y = m_iHeight - 1; y >= 0; --y) visit(x, y, k, e);
  }
  for (LONG y = 0; y < m_iHeight; ++y) {
    int k = 0;
    float e = 0.0f;
    for (LONG x = 0; x < m_iWidth; ++x) visit(x, y, k, e);
    k = 0, e = 0.0f;
    for (LONG x = m_iWidth - 1; x >= 0; --x) visit(x, y, k, e);
  }
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      const std::size_t v = static_cast<std::size_t>(x + y * s);
      // The weighted mean of the four sweeps. An interior vertex one step from an edge at 12 and
      // two steps from three edges at 0 gets 12 / (1 + 0.5 + 0.5 + 0.5) = 4.8.
      if ((m_VertexFlags[v] & (kRampCorner | kRampEdge)) == kRampCorner && weight[v] != 0.0f)
        m_Offsets[v] = total[v] / weight[v];
    }
  // The shore lift.
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      const std::size_t v = static_cast<std::size_t>(x + y * s);
      // This comes after the smoothing, so the lift stays on the top vertices and does not spread
      // into the slope. The break below gives one lift, however many water cells touch the vertex.
      if ((m_VertexFlags[v] & kRampTop) == 0) continue;
      for (const auto& a : kAroundVertex) {
        if (!OnGrid(x + a[0], y + a[1])) continue;
        const SLevel* t = Square(x + a[0], y + a[1])->Top();
        if (t != nullptr && (t == g_pWaterLevel || t == g_pSecondWaterLevel)) {
          m_Offsets[v] += kRampShoreLift;
          break;
        }
      }
    }
  MarkWaterCells(0, 0, m_iWidth - 1, m_iHeight - 1);
}

// The range is clamped to the grid, and an empty range does nothing. The water bit is only set
// here, not cleared, so a cell that stops being water keeps it until other code resets it.
void CCliffFitter::MarkWaterCells(LONG x0, LONG y0, LONG x1, LONG y1) {
  const LONG s = m_iStride;
  auto ramp = [&](LONG x, LONG y) { return OnGrid(x, y) && m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)] != 0; };
  x0 = std::max<LONG>(x0, 0), y0 = std::max<LONG>(y0, 0);
  x1 = std::min<LONG>(x1, m_iWidth - 1), y1 = std::min<LONG>(y1, m_iHeight - 1);
  // Water cells under water levels and under sunken ramps.
  const SCliffSquare* squares = m_iWidth > 0 && m_iHeight > 0 ? Square(0, 0) : nullptr;
  const bool direct =
      squares != nullptr && m_pEditorMap->m_iWidth == m_iWidth && m_pEditorMap->m_iHeight == m_iHeight;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      const SCliffSquare* cell = direct ? squares + x + y * m_iWidth : Square(x, y);
      const SLevel* t = cell->Top();
      bool water = cell->levelCount > 0 && t != nullptr && (t->dwFlags & kLevelWater) != 0;
      // A ramp cell counts as water as soon as one corner is lowered by more than 0.01; the margin
      // ignores rounding noise around zero. The offsets must therefore be final by now.
      if (!water && ramp(x, y))
        for (const LONG v : {x + y * s, x + 1 + y * s, x + (y + 1) * s, x + 1 + (y + 1) * s})
          if (m_Offsets[static_cast<std::size_t>(v)] < -0.01f) water = true;
      if (!water) continue;
      if (SMapCellRecord* record = m_pMap->GetCell(x, y)) {
        record->ucFlags = static_cast<BYTE>(record->ucFlags | kCellCliffWater);
        record->fValue = kRampWaterHeight;
      }
    }
}

void CCliffFitter::PlaceRampObjects() {
  std::vector<SEntity*> pieces;
  MapEntitiesWithTypeFlags(m_pMap, kRampPieceTypeFlag, &pieces);
  // The pieces were gathered into a list first, so removing them does not disturb the search that
  // finds them.
  for (SEntity* piece : pieces) RemoveCliffObject(m_pMap, piece);
  const CPatternScan scan(m_pMap, g_RampPatterns);
  for (LONG y = 0; y < m_iHeight; y += 2)
    for (LONG x = 0; x < m_iWidth; x += 2) {
      float base = 0.0f;
      const SPiecePattern* pattern = scan.FindPiece(x, y, &base);
      if (pattern == nullptr || pattern->placements.empty()) continue;
      const SPatternPlacement& at = pattern->placements.front();
      if (at.uniqueId == 0) continue;
      const float angle = pattern->rotation == 270.0f ? -90.0f : pattern->rotation;
      // The placement is relative to the tile and is rounded to whole cells, since the object is
      // created at a cell.
      const LONG px = x + static_cast<LONG>(std::lround(at.x));
      const LONG py = y + static_cast<LONG>(std::lround(at.y));
      CreateCliffObject(m_pMap, px, py, std::trunc(base), GetEntityTypeIndexByUniqueId(at.uniqueId), 0, angle);
    }
}

void CCliffFitter::RemoveRamps(const BYTE* mask) {
  for (LONG y = 1; y < m_iHeight; y += 2)
    for (LONG x = 1; x < m_iWidth; x += 2) {
      // Only the block's first cell is tested against the mask, but the ramp level is taken off
      // all four cells, so a block is not left half a ramp.
      if (!CellMasked(mask, x, y)) continue;
      for (const auto& c : {std::pair<LONG, LONG>{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}) {
        if (!OnGrid(c.first, c.second)) continue;
        SCliffSquare* cell = Square(c.first, c.second);
        if (IsRampSquare(*cell)) cell->Truncate(cell->levelCount - 1);
      }
    }
  MarkRampCells();
  ComputeVertexOffsets();
}

void CCliffFitter::AddRampBlock(LONG x, LONG y) {
  // Rounds down to the block's odd first cell: 3 and 4 both give 3. A coordinate of 0 gives -1,
  // and the grid test below then drops the part of the block that is off the map.
  const LONG bx = ((x - 1) & ~1L) + 1, by = ((y - 1) & ~1L) + 1;
  for (const auto& c : {std::pair<LONG, LONG>{bx, by}, {bx + 1, by}, {bx + 1, by + 1}, {bx, by + 1}}) {
    if (!OnGrid(c.first, c.second)) continue;
    SCliffSquare* cell = Square(c.first, c.second);
    // A cell that already ends in a ramp is skipped, so repeated strokes do not stack ramp levels.
    if (!IsRampSquare(*cell)) cell->PushHandle(kRampLevelHandle);
  }
}

void CCliffFitter::AddRamps(const BYTE* mask) {
  for (LONG y = 1; y < m_iHeight; y += 2)
    for (LONG x = 1; x < m_iWidth; x += 2)
      if (CellMasked(mask, x, y)) AddRampBlock(x, y);
  MarkRampCells();
  ComputeVertexOffsets();
}

// Finds where the masked ground of the base level meets ground one level higher and lays ramps
// there. The choices read only the squares, which stay unchanged until the last loop pushes the
// ramp levels, so the scan order does not affect which blocks are chosen.
void CCliffFitter::BuildRamps(const BYTE* mask) {
  long sum = 0, masked = 0;
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x)
      if (CellMasked(mask, x, y)) {
        sum += Square(x, y)->levelCount;
        ++masked;
      }
  // The base level count is the rounded-down mean: 30 masked cells with 1 level and 10 with 2 give
  // 50 / 40 = 1.25, so b is 1.
  const int b = masked > 0 ? static_cast<int>(std::floor(static_cast<double>(sum) / static_cast<double>(masked))) : 0;
  MarkRampCells();
  // Ramps already laid count as the ground beneath them, hence b + 1 here and b + 2 in upper for
  // cells that end in a ramp.
  auto same = [&](const SCliffSquare& c) {
    return c.levelCount == b || (c.levelCount == b + 1 && IsRampSquare(c));
  };
  auto upperFirstKind = [&](const SCliffSquare& c) { return c.levelCount == b + 1 && IsRampCapable(c.Top()); };
  auto upper = [&](const SCliffSquare& c) {
    return upperFirstKind(c) || (c.levelCount == b + 2 && IsRampSquare(c) && IsRampCapable(c.FromTop(1)));
  };
  auto setRamp = [&](LONG x, LONG y) { m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)] = 1; };
  for (LONG y = 1; y < m_iHeight; y += 2)
    for (LONG x = 1; x < m_iWidth; x += 2) {
      if (!CellMasked(mask, x, y) || !same(*Square(x, y))) continue;
      int uppers = 0, sames = 0;
      bool givenUp = false;
      for (const auto& n : kRampNeighbours) {
        if (!OnGrid(x + n[0], y + n[1])) continue;
        const SCliffSquare& c = *Square(x + n[0], y + n[1]);
        if (upper(c)) {
          ++uppers;
        } else if (same(c)) {
          ++sames;
        } else {
          givenUp = true;
          break;
        }
      }
      // A block starts a ramp when its neighbouring blocks on the map are either base or upper
      // ground, with at least one of each. A neighbour of another height rules it out.
      if (givenUp || uppers == 0 || sames == 0) continue;
      setRamp(x, y);
      LONG x0 = x, x1 = x, y0 = y, y1 = y;
      for (int d = 0; d < 8; d += 2) {
        bool open = true;
        // Direction d is open when the two diagonals on its side and the two blocks at right
        // angles to it are on the map and not upper ground. For north these are north-east,
        // north-west, west and east.
        for (const int side : {d + 1, d - 1, d - 2, d + 2}) {
          const int* n = kRampNeighbours[(side + 8) & 7];
          if (!OnGrid(x + n[0], y + n[1]) || upperFirstKind(*Square(x + n[0], y + n[1]))) {
            open = false;
            break;
          }
        }
        if (!open) continue;
        LONG cx = x, cy = y;
        // A reach of 6 cells gives 6 / 2 - 1 = 2 steps of one block each; with the starting block
        // that makes a run of 6 cells.
        for (int step = 0; step < m_iRampReach / 2 - 1; ++step) {
          cx += kRampNeighbours[d][0];
          cy += kRampNeighbours[d][1];
          if (!OnGrid(cx, cy) || !same(*Square(cx, cy))) break;
          x0 = std::min(x0, cx), x1 = std::max(x1, cx);
          y0 = std::min(y0, cy), y1 = std::max(y1, cy);
        }
      }
      for (LONG bx = x0; bx <= x1; bx += 2)
        for (LONG by = y0; by <= y1; by += 2) {
          if (Square(bx, by)->levelCount != b) continue;
          bool ring = true;
          for (const auto& n : kRampNeighbours)
            if (!OnGrid(bx + n[0], by + n[1]) || !same(*Square(bx + n[0], by + n[1]))) ring = false;
          // Within the box of the runs, a block is added only if its eight neighbours are base
          // ground too, so the longer slope does not run up against another height.
          if (ring) setRamp(bx, by);
        }
    }
  for (LONG y = 1; y < m_iHeight; y += 2)
    for (LONG x = 1; x < m_iWidth; x += 2) {
      // The passes above decide on first cells only. Copying the mark to the other three, set or
      // not, keeps each block uniform for the offsets.
      const BYTE r = m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)];
      for (const auto& c : {std::pair<LONG, LONG>{x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
        if (OnGrid(c.first, c.second)) m_RampCells[static_cast<std::size_t>(c.first + c.second * m_iWidth)] = r;
    }
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      SCliffSquare* cell = Square(x, y);
      if (m_RampCells[static_cast<std::size_t>(x + y * m_iWidth)] != 0 && !IsRampSquare(*cell) && cell->levelCount == b)
        cell->PushHandle(kRampLevelHandle);
    }
  ComputeVertexOffsets();
}

// The map owns the fitter, so callers must not delete it. A new fitter has no map yet and so gets
// its Init here; a change of size repeats it, which zeroes the marks and offsets until Rebuild or
// a ramp pass runs.
CCliffFitter* CliffFitterOf(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap == nullptr) return nullptr;
  if (!editorMap->m_pCliffFitter) editorMap->m_pCliffFitter = std::make_unique<CCliffFitter>();
  CCliffFitter* fitter = editorMap->m_pCliffFitter.get();
  if (fitter->Map() != map || fitter->Width() != map->m_iWidth || fitter->Height() != map->m_iHeight)
    fitter->Init(map->m_iWidth, map->m_iHeight, map);
  return fitter;
}
