// The computations on a map's height field: heights, cell summaries,
// diagonals, normals, vertex colours, texture coordinates and ray picking.
#include <cmath>
#include <vector>

#include "core/system/FloatRounding.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/math/WorldStream.h"

namespace {

// A zero vector comes back as zero instead of being divided by its length, so callers may pass the
// empty sum of a vertex without cells.
Vec3 Normalize(const Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

// Scales 0..1 to 0..255 and cuts the fraction, so 0.25 gives 63. The negated test also sends NaN
// to 0, and anything from 1.0 up stays at 255 instead of wrapping.
BYTE ToByte255(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<BYTE>(scaled);
}

}  // namespace

// Maps -1..1 to 1..255 with 128 as zero: 0.5 becomes 191.5 and is stored as 191. The clamp guards
// the byte cast against components outside the unit range.
void PackNormal(const Vec3& normal, BYTE* packed) {
  const float components[3] = {normal.x, normal.y, normal.z};
  for (int i = 0; i < 3; ++i) {
    float value = components[i] * 127.0f + 128.0f;
    value = value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value);
    packed[i] = static_cast<BYTE>(value);
  }
  packed[3] = 0;
}

// Reverses PackNormal except for the fraction lost in the cast: 191 comes back as about 0.496,
// while 128 and 255 give exactly 0 and 1.
Vec3 UnpackNormal(const BYTE* packed) {
  return {(static_cast<float>(packed[0]) - 128.0f) / 127.0f, (static_cast<float>(packed[1]) - 128.0f) / 127.0f,
          (static_cast<float>(packed[2]) - 128.0f) / 127.0f};
}

// Intensity and blend are percentages. Blend scales the colour down and its remainder goes into
// the alpha: with intensity 100 and blend 50, a channel of 200 becomes about 100 and the alpha
// byte is 127. An intensity above 100 can brighten a channel, which is why each one is clamped
// before it is shifted into place.
void VertexColorToRgba(DWORD rgb, BYTE intensity, BYTE blend, DWORD* outColor, DWORD* outAlpha) {
  const float b = static_cast<float>(blend) * 0.01f;
  const float f = b * static_cast<float>(intensity) * 0.01f;
  DWORD color = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    float c = f * static_cast<float>((rgb >> shift) & 0xFFu);
    c = c > 255.0f ? 255.0f : (c < 0.0f ? 0.0f : c);
    color |= static_cast<DWORD>(c) << shift;
  }
  float alpha = (1.0f - b) * 255.0f;
  alpha = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
  *outColor = color;
  *outAlpha = static_cast<DWORD>(alpha) << 24;
}

// Takes cell units, not world units. Outside the cells, or before the arrays exist, the height is
// 0; x equal to m_iWidth already counts as outside, so ix + 1 is at most the last vertex column.
float CMap::GetHeightAt(float x, float y, BYTE useSecond) const {
  if (m_pVertices == nullptr || m_pCellSummaries == nullptr) return 0.0f;
  const LONG ix = XxxFloatToIntDown(x);
  if (ix < 0 || ix >= m_iWidth) return 0.0f;
  const LONG iy = XxxFloatToIntDown(y);
  if (iy < 0 || iy >= m_iHeight) return 0.0f;
  const SMapCellSummary* summary = GetCellSummary(ix, iy);
  // The slope is in whole degrees, so a cell that is less than one degree steep also takes this
  // short way and returns its average. The second height always needs the corners, because the
  // summaries are built from fHeight alone.
  if (useSecond == 0 && summary->ucSlope == 0) return summary->fAvgHeight;
  const float fx = x - static_cast<float>(ix);
  const float fy = y - static_cast<float>(iy);
  auto h = [&](LONG vx, LONG vy) {
    const SMapVertex* v = GetVertex(vx, vy);
    return useSecond != 0 ? v->fHeight2 : v->fHeight;
  };
  // Bilinear weights that add up to 1: at fx 0.25 and fy 0 the result is three quarters of the
  // left corner and one quarter of the right one.
  return (1 - fx) * (1 - fy) * h(ix, iy) + fx * (1 - fy) * h(ix + 1, iy) + (1 - fx) * fy * h(ix, iy + 1) +
         fx * fy * h(ix + 1, iy + 1);
}

// A cell is two world units wide, so the world position (5, 3) is read at (2.5, 1.5), in the
// middle of cell (2, 1).
float CMap::GetHeightAtVec(const Vec3& position, BYTE useSecond) const {
  return GetHeightAt(position.x * 0.5f, position.y * 0.5f, useSecond);
}

void CMap::RecalcCells(const SMapCellRect* rect, const BYTE* vertexMask) {
  RecalcCellsWith(rect, vertexMask, true);
}

void CMap::RecalcCellSummaries(const SMapCellRect* rect, const BYTE* vertexMask) {
  RecalcCellsWith(rect, vertexMask, false);
}

// Shared body of the two methods above. The rectangle is in cells with both ends included, null
// means the whole map, and it is clipped to the map before use. A rectangle that lies wholly
// outside ends up with its low end above its high end, and the loops then do nothing.
void CMap::RecalcCellsWith(const SMapCellRect* rect, const BYTE* vertexMask, bool normals) {
  SMapCellRect r{0, 0, m_iWidth - 1, m_iHeight - 1};
  if (rect != nullptr) {
    r = *rect;
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > m_iWidth - 1) r.x1 = m_iWidth - 1;
    if (r.y1 > m_iHeight - 1) r.y1 = m_iHeight - 1;
  }
  if (m_pVertices != nullptr && m_pCellSummaries != nullptr) {
    // Normals are refreshed for the whole rectangle; the vertex mask below restricts only the
    // summaries.
    if (normals && m_pCells != nullptr && r.x0 <= r.x1 && r.y0 <= r.y1) RecalcNormals(r, 1);
    for (LONG y = r.y0; y <= r.y1; ++y)
      for (LONG x = r.x0; x <= r.x1; ++x) {
        // The mask has one byte per vertex, hence rows of m_iWidth + 1, and a cell is judged by
        // its (x, y) corner alone.
        if (vertexMask != nullptr && vertexMask[x + y * (m_iWidth + 1)] == 0) continue;
        const float h[4] = {GetVertex(x, y)->fHeight, GetVertex(x + 1, y)->fHeight, GetVertex(x, y + 1)->fHeight,
                            GetVertex(x + 1, y + 1)->fHeight};
        float low = h[0], high = h[0];
        for (float v : h) {
          low = v < low ? v : low;
          high = v > high ? v : high;
        }
        SMapCellSummary* summary = GetCellSummary(x, y);
        summary->fAvgHeight = (h[0] + h[1] + h[2] + h[3]) * 0.25f;
        // The height range is only ever widened here. After terrain has been lowered from a peak,
        // RecalcHeightRange is what narrows it again.
        if (low < m_fLowestHeight) m_fLowestHeight = low;
        if (high > m_fHighestHeight) m_fHighestHeight = high;
        // The slope is the angle of the cell's height difference over a run of 1, in whole
        // degrees: a difference of 2 gives 63.4 and stores 63. The angle stays at or below 90, so
        // it fits the byte.
        summary->ucSlope =
            high == low ? 0 : static_cast<BYTE>(static_cast<float>(std::atan2(high - low, 1.0f)) * 57.29578f);
      }
  }
  m_bChanged = 1;
}

// Single-cell form for a caller that already holds the pointers. vertex must be the cell's (x, y)
// corner inside the full vertex array, since the other three corners are reached from it by +1 and
// by one row of m_iWidth + 1. The average goes to summaryHeight when that is given, while the
// slope goes to the cell's own summary.
void CMap::RecalcCell(SMapVertex* vertex, float* summaryHeight, LONG x, LONG y) {
  if (vertex == nullptr || x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return;
  if (m_pCells != nullptr) {
    // All four corners are renewed, as each of them has a triangle that depends on this cell's
    // heights.
    UpdateVertexNormal(x, y, 1);
    UpdateVertexNormal(x + 1, y, 1);
    UpdateVertexNormal(x + 1, y + 1, 1);
    UpdateVertexNormal(x, y + 1, 1);
  }
  const LONG row = m_iWidth + 1;
  const float h[4] = {vertex[0].fHeight, vertex[1].fHeight, vertex[row].fHeight, vertex[row + 1].fHeight};
  float low = h[0], high = h[0];
  for (float v : h) {
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  if (summaryHeight != nullptr) *summaryHeight = (h[0] + h[1] + h[2] + h[3]) * 0.25f;
  if (low < m_fLowestHeight) m_fLowestHeight = low;
  if (high > m_fHighestHeight) m_fHighestHeight = high;
  if (m_pCellSummaries != nullptr)
    GetCellSummary(x, y)->ucSlope =
        high == low ? 0 : static_cast<BYTE>(static_cast<float>(std::atan2(high - low, 1.0f)) * 57.29578f);
}

// Rebuilds the range from every vertex, so unlike the cell updates it can also shrink it.
// PickVertexAlongRay relies on the range to bound its search.
void CMap::RecalcHeightRange() {
  if (m_pVertices == nullptr || m_dwVertexCount == 0) {
    m_fLowestHeight = m_fHighestHeight = 0.0f;
    return;
  }
  m_fLowestHeight = m_fHighestHeight = m_pVertices[0].fHeight;
  for (DWORD i = 1; i < m_dwVertexCount; ++i) {
    const float h = m_pVertices[i].fHeight;
    if (h < m_fLowestHeight) m_fLowestHeight = h;
    if (h > m_fHighestHeight) m_fHighestHeight = h;
  }
}

// Sets or clears the split direction of each cell. With MAP_CELL_DIAGONAL the cut runs from (x, y)
// to (x + 1, y + 1), without it between the other two corners.
void CMap::ChooseDiagonals(const SMapCellRect* rect, const BYTE* vertexMask) {
  if (m_pVertices == nullptr || m_pCells == nullptr) return;
  SMapCellRect r = rect != nullptr ? *rect : SMapCellRect{0, 0, m_iWidth - 1, m_iHeight - 1};
  if (r.x0 < 0) r.x0 = 0;
  if (r.y0 < 0) r.y0 = 0;
  if (r.x1 > m_iWidth - 1) r.x1 = m_iWidth - 1;
  if (r.y1 > m_iHeight - 1) r.y1 = m_iHeight - 1;
  if (r.x0 > r.x1 || r.y0 > r.y1) return;
  // The first cell's corners decide for the whole rectangle.
  const float h[4] = {GetVertex(r.x0, r.y0)->fHeight, GetVertex(r.x0 + 1, r.y0)->fHeight,
                      GetVertex(r.x0, r.y0 + 1)->fHeight, GetVertex(r.x0 + 1, r.y0 + 1)->fHeight};
  // p is the corner farthest from height zero, with ties going to the later one. Corners are
  // numbered row by row here, so 3 - p is the opposite corner and a and b are the two beside it.
  int p = 0;
  for (int c = 1; c < 4; ++c)
    if (std::fabs(h[c]) >= std::fabs(h[p])) p = c;
  const int o = 3 - p;
  const int a = p == 0 || p == 3 ? 1 : 0;
  const int b = p == 0 || p == 3 ? 2 : 3;
  // The cut follows p to its opposite corner when that corner stands more than a quarter of the
  // way up from each side corner to p. Heights 4, 1, 1, 2 give p = 0 and a limit of 1.75; 2 is
  // above it, so the flag is set. With 1.5 in place of 2 the cut joins the side corners instead.
  const bool ridge = h[p] > 0.0f && h[o] > h[a] + (h[p] - h[a]) * 0.25f && h[o] > h[b] + (h[p] - h[b]) * 0.25f;
  const bool diagonal = ridge ? (p == 0 || p == 3) : (p == 1 || p == 2);
  const LONG row = m_iWidth + 1;
  for (LONG y = r.y0; y <= r.y1; ++y)
    for (LONG x = r.x0; x <= r.x1; ++x) {
      SMapCellRecord* cell = GetCell(x, y);
      if ((cell->ucFlags & MAP_CELL_FIXED_DIAGONAL) != 0) continue;
      // Stricter than the mask test for summaries: all four corners must be marked before the
      // cell's split may change.
      if (vertexMask != nullptr) {
        const LONG v = x + y * row;
        if (vertexMask[v] == 0 || vertexMask[v + 1] == 0 || vertexMask[v + row] == 0 || vertexMask[v + row + 1] == 0)
          continue;
      }
      cell->ucFlags = static_cast<BYTE>(diagonal ? cell->ucFlags | MAP_CELL_DIAGONAL : cell->ucFlags & ~MAP_CELL_DIAGONAL);
    }
}

// Corners are numbered around the cell: 0 is (x, y), 1 is (x + 1, y), 2 is (x + 1, y + 1) and 3 is
// (x, y + 1). Each triangle lacks exactly one of them, so the two ends of the cut belong to both
// triangles.
bool CMap::TriangleHasCorner(LONG cellIndex, int triangle, int corner) const {
  if (m_pCells == nullptr || cellIndex < 0 || static_cast<DWORD>(cellIndex) >= m_dwCellCount) return false;
  if ((m_pCells[cellIndex].ucFlags & MAP_CELL_DIAGONAL) != 0)
    return !((triangle == 1 && corner == 1) || (triangle == 0 && corner == 3));
  return !((triangle == 1 && corner == 2) || (triangle == 0 && corner == 0));
}

// The result is straight up for an index outside the map, and also for a flat or fixed-diagonal
// cell when flat is set.
void CMap::GetTriangleNormal(LONG cellIndex, int triangle, Vec3* out, BYTE flat) const {
  *out = {0.0f, 1.0f, 0.0f};
  if (m_pCells == nullptr || m_pVertices == nullptr || cellIndex < 0 ||
      static_cast<DWORD>(cellIndex) >= m_dwCellCount)
    return;
  const SMapCellRecord& cell = m_pCells[cellIndex];
  if (flat != 0 && (cell.ucFlags & (MAP_CELL_FLAT | MAP_CELL_FIXED_DIAGONAL)) != 0) return;
  const LONG x = cellIndex % m_iWidth;
  const LONG y = cellIndex / m_iWidth;
  const float h00 = GetVertex(x, y)->fHeight, h10 = GetVertex(x + 1, y)->fHeight;
  const float h01 = GetVertex(x, y + 1)->fHeight, h11 = GetVertex(x + 1, y + 1)->fHeight;
  Vec3 n;
  // Each case uses the two cell edges its triangle owns. x is the drop along the x edge and z the
  // rise along the y edge, with height in the middle component: a rise of 1 along x alone gives
  // (-1, 1, 0) before normalizing.
  if ((cell.ucFlags & MAP_CELL_DIAGONAL) != 0)
    n = triangle == 1 ? Vec3{h01 - h11, 1.0f, h01 - h00} : Vec3{h00 - h10, 1.0f, h11 - h10};
  else
    n = triangle == 1 ? Vec3{h00 - h10, 1.0f, h01 - h00} : Vec3{h01 - h11, 1.0f, h11 - h10};
  *out = Normalize(n);
}

// Averages the triangles that touch the vertex in up to four cells; cells beyond the border are
// skipped. A cell gives one or two triangles depending on its cut. With flat set, a single
// MAP_CELL_FLAT neighbour overrides the rest and makes the normal point straight up.
void CMap::GetVertexNormal(Vec3* out, LONG vx, LONG vy, BYTE flat) const {
  Vec3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  // The cells around the vertex and the vertex's corner number in each.
  const LONG cells[4][3] = {{vx - 1, vy - 1, 2}, {vx, vy - 1, 3}, {vx - 1, vy, 1}, {vx, vy, 0}};
  for (const auto& c : cells) {
    if (c[0] < 0 || c[1] < 0 || c[0] >= m_iWidth || c[1] >= m_iHeight || m_pCells == nullptr) continue;
    const LONG index = GetCellIndex(c[0], c[1]);
    if (flat != 0 && (m_pCells[index].ucFlags & MAP_CELL_FLAT) != 0) {
      *out = {0.0f, 1.0f, 0.0f};
      return;
    }
    for (int t = 0; t < 2; ++t) {
      if (!TriangleHasCorner(index, t, static_cast<int>(c[2]))) continue;
      Vec3 n;
      GetTriangleNormal(index, t, &n, flat);
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      ++count;
    }
  }
  if (count == 0) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  const float k = static_cast<float>(count);
  *out = Normalize({sum.x / k, sum.y / k, sum.z / k});
}

// Vertices run to m_iWidth and m_iHeight inclusive, one more than the cells in each direction. The
// second Normalize is repeated in RecalcNormals, which has to store the same bytes.
void CMap::UpdateVertexNormal(LONG vx, LONG vy, BYTE flat) {
  if (m_pVertices == nullptr || vx < 0 || vy < 0 || vx > m_iWidth || vy > m_iHeight) return;
  Vec3 n;
  GetVertexNormal(&n, vx, vy, flat);
  PackNormal(Normalize(n), GetVertex(vx, vy)->aNormal);
}

// Takes cells but updates vertices, hence the + 1 at the far ends: cells 3 to 5 touch vertices 3
// to 6, and those need the normals of cells 2 to 6.
void CMap::RecalcNormals(const SMapCellRect& rect, BYTE flat) {
  const LONG x0 = rect.x0 < 0 ? 0 : rect.x0;
  const LONG y0 = rect.y0 < 0 ? 0 : rect.y0;
  const LONG x1 = rect.x1 + 1 > m_iWidth ? m_iWidth : rect.x1 + 1;
  const LONG y1 = rect.y1 + 1 > m_iHeight ? m_iHeight : rect.y1 + 1;
  if (m_pVertices == nullptr || x0 > x1 || y0 > y1) return;
  if (m_pCells == nullptr) {
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x) UpdateVertexNormal(x, y, flat);
    return;
  }
  // Each cell's two triangle normals are worked out once for the four
  // vertices that share them; a vertex then sums them in the order
  // GetVertexNormal takes them, so the packed bytes are the same.
  const LONG cx0 = x0 > 0 ? x0 - 1 : 0;
  const LONG cy0 = y0 > 0 ? y0 - 1 : 0;
  const LONG cx1 = x1 < m_iWidth ? x1 : m_iWidth - 1;
  const LONG cy1 = y1 < m_iHeight ? y1 : m_iHeight - 1;
  // Without cells in one direction there is nothing to cache, so the vertices take the one-by-one
  // path.
  if (cx0 > cx1 || cy0 > cy1) {
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x) UpdateVertexNormal(x, y, flat);
    return;
  }
  const LONG span = cx1 - cx0 + 1;
  struct SCellNormals {
    Vec3 n[2];
    BYTE flags;
  };
  std::vector<SCellNormals> cells(static_cast<std::size_t>(span) * static_cast<std::size_t>(cy1 - cy0 + 1));
  const LONG row = m_iWidth + 1;
  for (LONG y = cy0; y <= cy1; ++y)
    for (LONG x = cx0; x <= cx1; ++x) {
      SCellNormals& c = cells[static_cast<std::size_t>((y - cy0) * span + (x - cx0))];
      const BYTE flags = m_pCells[x + y * m_iWidth].ucFlags;
      c.flags = flags;
      // The same exception as in GetTriangleNormal. The two places, and the edge formulas below,
      // must be changed together.
      if (flat != 0 && (flags & (MAP_CELL_FLAT | MAP_CELL_FIXED_DIAGONAL)) != 0) {
        c.n[0] = c.n[1] = {0.0f, 1.0f, 0.0f};
        continue;
      }
      const SMapVertex* v = m_pVertices + x + y * row;
      const float h00 = v[0].fHeight, h10 = v[1].fHeight, h01 = v[row].fHeight, h11 = v[row + 1].fHeight;
      if ((flags & MAP_CELL_DIAGONAL) != 0) {
        c.n[0] = Normalize(Vec3{h00 - h10, 1.0f, h11 - h10});
        c.n[1] = Normalize(Vec3{h01 - h11, 1.0f, h01 - h00});
      } else {
        c.n[0] = Normalize(Vec3{h01 - h11, 1.0f, h11 - h10});
        c.n[1] = Normalize(Vec3{h00 - h10, 1.0f, h01 - h00});
      }
    }
  for (LONG vy = y0; vy <= y1; ++vy)
    for (LONG vx = x0; vx <= x1; ++vx) {
      const LONG around[4][3] = {{vx - 1, vy - 1, 2}, {vx, vy - 1, 3}, {vx - 1, vy, 1}, {vx, vy, 0}};
      Vec3 sum{0.0f, 0.0f, 0.0f};
      int count = 0;
      bool level = false;
      for (const auto& a : around) {
        if (a[0] < 0 || a[1] < 0 || a[0] >= m_iWidth || a[1] >= m_iHeight) continue;
        // No range check is needed, because the cached block reaches one cell before the first
        // vertex and up to the last one, so it covers every neighbour that lies on the map.
        const SCellNormals& c = cells[static_cast<std::size_t>((a[1] - cy0) * span + (a[0] - cx0))];
        if (flat != 0 && (c.flags & MAP_CELL_FLAT) != 0) {
          level = true;
          break;
        }
        const int corner = static_cast<int>(a[2]);
        for (int t = 0; t < 2; ++t) {
          // TriangleHasCorner written out on the cached flags; both must agree on the corner
          // numbers.
          const bool has = (c.flags & MAP_CELL_DIAGONAL) != 0 ? !((t == 1 && corner == 1) || (t == 0 && corner == 3))
                                                              : !((t == 1 && corner == 2) || (t == 0 && corner == 0));
          if (!has) continue;
          sum = {sum.x + c.n[t].x, sum.y + c.n[t].y, sum.z + c.n[t].z};
          ++count;
        }
      }
      Vec3 n{0.0f, 1.0f, 0.0f};
      if (!level) {
        if (count == 0) {
          n = {0.0f, 0.0f, 0.0f};
        } else {
          const float k = static_cast<float>(count);
          n = Normalize({sum.x / k, sum.y / k, sum.z / k});
        }
      }
      PackNormal(Normalize(n), m_pVertices[vx + vy * row].aNormal);
    }
}

void CMap::UpdateVertexColors(const SMapCellRect* rect, const BYTE* vertexMask) {
  if (m_pVertices == nullptr) return;
  SMapCellRect r = rect != nullptr ? *rect : SMapCellRect{0, 0, m_iWidth - 1, m_iHeight - 1};
  if (r.x0 < 0) r.x0 = 0;
  if (r.y0 < 0) r.y0 = 0;
  if (r.x1 > m_iWidth - 1) r.x1 = m_iWidth - 1;
  if (r.y1 > m_iHeight - 1) r.y1 = m_iHeight - 1;
  for (LONG y = r.y0; y <= r.y1; ++y)
    for (LONG x = r.x0; x <= r.x1; ++x) {
      const LONG v = x + y * (m_iWidth + 1);
      if (vertexMask != nullptr && vertexMask[v] == 0) continue;
      SMapVertex* vertex = &m_pVertices[v];
      // Without a colour array both values are zeroed, so nothing from an earlier array remains in
      // the visited vertices.
      if (m_pVertexColors == nullptr) {
        vertex->dwColor = vertex->dwAlpha = 0;
        continue;
      }
      const SMapVertexColor& c = m_pVertexColors[v];
      VertexColorToRgba(c.dwColor, c.ucIntensity, c.ucBlend, &vertex->dwColor, &vertex->dwAlpha);
    }
}

// No grid is passed, so every vertex ends at the entity's height plus 0.5, or at 0.5 when the
// entity is not found.
void CMap::InitHeightsFromEntity() {
  // The map entity's height is the base; the ground grid of its type's first
  // visual joins when the visual sets are in place.
  float base = 0.0f;
  const SEntity* entity = g_pEntityManager != nullptr ? g_pEntityManager->Lookup(m_eidOwn) : nullptr;
  if (entity != nullptr) base = entity->mpPos.fp.z;
  InitHeightsFromGrid(base, nullptr, 0, 0);
}

// Sets all vertices to base and adds the grid in the middle of the map. With 11 vertex columns and
// a grid of 5, it starts at column 3, and the vertices around it stay at base.
void CMap::InitHeightsFromGrid(float base, const float* grid, LONG columns, LONG rows) {
  if (m_pVertices == nullptr) return;
  for (DWORD i = 0; i < m_dwVertexCount; ++i) m_pVertices[i].fHeight = base;
  // A grid larger than the vertex field is not cropped: it counts as no grid, and the whole map is
  // raised by 0.5 instead.
  if (grid != nullptr && columns > 0 && rows > 0 && columns <= m_iWidth + 1 && rows <= m_iHeight + 1) {
    const LONG ox = (m_iWidth + 1 - columns) / 2;
    const LONG oy = (m_iHeight + 1 - rows) / 2;
    for (LONG r = 0; r < rows; ++r)
      for (LONG c = 0; c < columns; ++c) GetVertex(ox + c, oy + r)->fHeight += grid[r * columns + c];
  } else {
    for (DWORD i = 0; i < m_dwVertexCount; ++i) m_pVertices[i].fHeight += 0.5f;
  }
  RecalcCells(nullptr, nullptr);
}

namespace {

// Corner coordinates of an entry in membership order: (u, v), (u+w, v),
// (u+w, v+h), (u, v+h).
void WriteCorners(SMapTextureEntry& entry, float u, float v, float w, float h) {
  const float us[4] = {u, u + w, u + w, u};
  const float vs[4] = {v, v, v + h, v + h};
  for (int c = 0; c < 4; ++c) {
    // Only slots 1 and 2 are written; slot 0 holds the corner's weight, which FillTextureEntry
    // sets.
    entry.aCorner[c][1] = ToByte255(us[c]);
    entry.aCorner[c][2] = ToByte255(vs[c]);
  }
}

// Repeats the tile set across the map by cell position. With 4 tiles over a width of 1 from 0,
// column 5 takes tile 1, from 0.25 to 0.5, stored as 63 and 127. A tile count of 0 is treated as
// 1, which keeps the division and the modulo defined.
void TileCoords(const STextureTileSet& set, LONG x, LONG y, SMapTextureEntry& entry) {
  const WORD nu = set.wNU != 0 ? set.wNU : 1;
  const WORD nv = set.wNV != 0 ? set.wNV : 1;
  const float tw = set.fDU / static_cast<float>(nu);
  const float th = set.fDV / static_cast<float>(nv);
  WriteCorners(entry, set.fU + tw * static_cast<float>(x % nu), set.fV + th * static_cast<float>(y % nv), tw, th);
}

}  // namespace

void CMap::RecalcTextureCoords() {
  if (m_pCells == nullptr) return;
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) {
      SMapCellRecord* cell = GetCell(x, y);
      // The stored count is capped at the four entries a cell has room for.
      const WORD count = cell->wTexCount > 4 ? 4 : cell->wTexCount;
      for (WORD i = 0; i < count; ++i) {
        SMapTextureEntry& entry = cell->aTex[i];
        const STextureItem* item = entry.pItem;
        if (item == nullptr) continue;
        // An item's own rectangle wins over its tile set; an item with neither keeps its old
        // coordinates.
        if (item->bHasRect != 0)
          WriteCorners(entry, item->fU, item->fV, item->fWidth, item->fHeight);
        else if (item->pTileSet != nullptr)
          TileCoords(*item->pTileSet, x, y, entry);
      }
    }
}

// Puts one tile set into the same layer of every cell. The texture count becomes index + 1, so
// layers above index drop out, and those below must already be filled.
void CMap::FillTextureEntry(const STextureTileSet* tileSet, BYTE weight, int index) {
  if (m_pCells == nullptr || tileSet == nullptr || index < 0 || index >= 4) return;
  const WORD nu = tileSet->wNU != 0 ? tileSet->wNU : 1;
  const WORD nv = tileSet->wNV != 0 ? tileSet->wNV : 1;
  const float tw = tileSet->fDU / static_cast<float>(nu);
  const float th = tileSet->fDV / static_cast<float>(nv);
  const float kTolerance = 0.000001f;
  float v = tileSet->fV;
  for (LONG y = 0; y < m_iHeight; ++y) {
    float u = tileSet->fU;
    for (LONG x = 0; x < m_iWidth; ++x) {
      SMapCellRecord* cell = GetCell(x, y);
      SMapTextureEntry& entry = cell->aTex[index];
      entry.pItem = tileSet->pItem;
      for (auto& corner : entry.aCorner) corner[0] = weight;
      cell->wTexCount = static_cast<WORD>(index + 1);
      for (SMapVertex* corner : {GetVertex(x, y), GetVertex(x + 1, y), GetVertex(x, y + 1), GetVertex(x + 1, y + 1)})
        corner->dwColor = corner->dwAlpha = 0;
      WriteCorners(entry, u, v, tw, th);
      u += tw;
      // Steps back to the first tile once the next one would pass the set's edge: with width 1 and
      // 4 tiles, u runs 0, 0.25, 0.5, 0.75 and then 0 again. The tolerance keeps the last tile
      // when the added steps overshoot slightly through rounding.
      if (u + tw > tileSet->fU + tileSet->fDU + kTolerance) u = tileSet->fU;
    }
    v += th;
    if (v + th > tileSet->fV + tileSet->fDV + kTolerance) v = tileSet->fV;
  }
}

// Works in cell units, and direction must have length 1 for the distance test to hold. Only a ray
// that goes down is followed. When nothing is found the outputs are left as they were.
bool CMap::PickVertexAlongRay(const Vec3& origin, const Vec3& direction, LONG* outX, LONG* outY) const {
  // origin and direction are (x, height, y).
  if (!(direction.y < 0.0f) || m_pVertices == nullptr) return false;
  // The ray can meet the ground only between the highest and lowest heights, which bounds the
  // cells to search. From height 10 with direction (0.6, -0.8, 0) and a range of 0 to 2, t runs
  // from 10 to 12.5, so x moves 6 to 7.5 from the origin.
  const float tHigh = (m_fHighestHeight - origin.y) / direction.y;
  const float tLow = (m_fLowestHeight - origin.y) / direction.y;
  const float ax = origin.x + direction.x * tHigh, ay = origin.z + direction.z * tHigh;
  const float bx = origin.x + direction.x * tLow, by = origin.z + direction.z * tLow;
  auto clampTo = [](LONG v, LONG hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  const LONG x0 = clampTo(XxxFloatToIntDown(ax < bx ? ax : bx), m_iWidth - 1);
  const LONG y0 = clampTo(XxxFloatToIntDown(ay < by ? ay : by), m_iHeight - 1);
  const LONG x1 = clampTo(XxxFloatToInt((ax > bx ? ax : bx) + kXxxRoundDownBias), m_iWidth - 1);
  const LONG y1 = clampTo(XxxFloatToInt((ay > by ? ay : by) + kXxxRoundDownBias), m_iHeight - 1);
  bool found = false;
  float best = 0.0f;
  for (LONG i = y0; i <= y1; ++i)
    for (LONG j = x0; j <= x1; ++j) {
      const Vec3 v{static_cast<float>(j) - origin.x, GetVertex(j, i)->fHeight - origin.y,
                   static_cast<float>(i) - origin.z};
      // t is the vertex's distance along the ray, and the squared length less t * t is its squared
      // distance from the ray. The limit of 0.75 accepts vertices within about 0.87 cells, a
      // little more than half a cell's diagonal.
      const float t = v.x * direction.x + v.y * direction.y + v.z * direction.z;
      if (!(t > 0.0f) || !(v.LengthSquared() - t * t < 0.75f)) continue;
      if (!found || t > best) {
        found = true;
        best = t;
        *outX = j;
        *outY = i;
      }
    }
  return found;
}

// The stream holds x0, y0, x1, y1 in that order, and reading must match it. A rectangle that was
// read goes through SetPlayableRect instead of straight into the member.
void CMap::SerializePlayableRect(CWorldStream& stream) {
  LONG values[4] = {m_PlayRect.x0, m_PlayRect.y0, m_PlayRect.x1, m_PlayRect.y1};
  if (stream.IsWriting()) {
    stream.Write(values, sizeof(values));
  } else {
    stream.Read(values, sizeof(values));
    SetPlayableRect({values[0], values[1], values[2], values[3]});
  }
}
