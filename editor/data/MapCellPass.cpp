#include "editor/data/MapCellPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The map's normalisation: the length of x * x + y * y + z * z summed in
// that order, a zero length giving zero.
Vec3 CellPassNormalize(const Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

BYTE CellPassSlope(float high, float low, float* lastRise, BYTE* lastSlope) {
  if (high == low) return 0;
  const float rise = high - low;
  // The same rise gives the same angle: the last one is kept.
  if (rise == *lastRise) return *lastSlope;
  const BYTE slope = static_cast<BYTE>(static_cast<float>(std::atan2(rise, 1.0f)) * 57.29578f);
  *lastRise = rise;
  *lastSlope = slope;
  return slope;
}

// The summaries of the cells of r (clamped): average, slope and the map's
// height range, as the map's pass writes them.
void CellPassSummariesIn(CMap& map, const SMapCellRect& r) {
  float lastRise = -1.0f;
  BYTE lastSlope = 0;
  const LONG row = map.m_iWidth + 1;
  for (LONG y = r.y0; y <= r.y1; ++y) {
    const SMapVertex* v = map.m_pVertices + r.x0 + y * row;
    SMapCellSummary* summary = map.m_pCellSummaries + r.x0 + y * map.m_iWidth;
    for (LONG x = r.x0; x <= r.x1; ++x, ++v, ++summary) {
      const float h[4] = {v[0].fHeight, v[1].fHeight, v[row].fHeight, v[row + 1].fHeight};
      float low = h[0], high = h[0];
      for (float f : h) {
        low = f < low ? f : low;
        high = f > high ? f : high;
      }
      summary->fAvgHeight = (h[0] + h[1] + h[2] + h[3]) * 0.25f;
      if (low < map.m_fLowestHeight) map.m_fLowestHeight = low;
      if (high > map.m_fHighestHeight) map.m_fHighestHeight = high;
      summary->ucSlope = CellPassSlope(high, low, &lastRise, &lastSlope);
    }
  }
}

// The box's cells, row after row: each cell's two triangle normals by
// component, and masks of its diagonal and of its level flag (all bits or
// none), with room for four lanes past the end.
struct SCellPassScratch {
  std::vector<float> n[6];  // first triangle x, y, z; second x, y, z
  std::vector<std::uint32_t> diagonal;
  std::vector<std::uint32_t> level;
  void Resize(std::size_t count) {
    for (std::vector<float>& v : n) v.resize(count + 4);
    diagonal.resize(count + 4);
    level.resize(count + 4);
  }
};

thread_local SCellPassScratch t_CellPassScratch;

__m128 CellPassAllBits(bool on) { return _mm_castsi128_ps(_mm_set1_epi32(on ? -1 : 0)); }

__m128 CellPassSelect(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Four vectors normalised as CellPassNormalize does each.
void CellPassNormalize4(__m128& x, __m128& y, __m128& z) {
  const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  const __m128 nonzero = _mm_cmpneq_ps(length, _mm_setzero_ps());
  x = _mm_and_ps(nonzero, _mm_div_ps(x, length));
  y = _mm_and_ps(nonzero, _mm_div_ps(y, length));
  z = _mm_and_ps(nonzero, _mm_div_ps(z, length));
}

// One component packed as PackNormal packs it: times 127 plus 128, held to
// 0 to 255 and cut to a byte.
__m128i CellPassPack4(__m128 c) {
  __m128 value = _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(127.0f)), _mm_set1_ps(128.0f));
  value = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  return _mm_cvttps_epi32(value);
}

struct SCellPassBox {
  LONG cx0, cy0, cx1, cy1, span;
  std::size_t At(LONG x, LONG y) const {
    return static_cast<std::size_t>(x - cx0) + static_cast<std::size_t>(y - cy0) * static_cast<std::size_t>(span);
  }
};

// The triangle normals of the box's cells, four cells at a time (a row's
// last lanes repeat its last cell; what they write past the row is written
// again by the next row).
void CellPassTriangles(const CMap& map, const SCellPassBox& box, SCellPassScratch& s) {
  const LONG w = map.m_iWidth, row = w + 1;
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  for (LONG y = box.cy0; y <= box.cy1; ++y) {
    const SMapVertex* v = map.m_pVertices + y * row;
    const SMapCellRecord* cells = map.m_pCells + y * w;
    for (LONG x = box.cx0; x <= box.cx1; x += 4) {
      alignas(16) float h00[4], h10[4], h01[4], h11[4];
      bool diagonal[4], up[4], level[4];
      for (int i = 0; i < 4; ++i) {
        const LONG cx = std::min<LONG>(x + i, box.cx1);
        h00[i] = v[cx].fHeight, h10[i] = v[cx + 1].fHeight, h01[i] = v[cx + row].fHeight, h11[i] = v[cx + row + 1].fHeight;
        const BYTE flags = cells[cx].ucFlags;
        diagonal[i] = (flags & MAP_CELL_DIAGONAL) != 0;
        up[i] = (flags & (MAP_CELL_FLAT | MAP_CELL_FIXED_DIAGONAL)) != 0;
        level[i] = (flags & MAP_CELL_FLAT) != 0;
      }
      const __m128 a00 = _mm_load_ps(h00), a10 = _mm_load_ps(h10), a01 = _mm_load_ps(h01), a11 = _mm_load_ps(h11);
      const __m128 a = _mm_sub_ps(a00, a10), b = _mm_sub_ps(a11, a10), d = _mm_sub_ps(a01, a11), e = _mm_sub_ps(a01, a00);
      const __m128 dm = _mm_castsi128_ps(
          _mm_set_epi32(diagonal[3] ? -1 : 0, diagonal[2] ? -1 : 0, diagonal[1] ? -1 : 0, diagonal[0] ? -1 : 0));
      const __m128 um =
          _mm_castsi128_ps(_mm_set_epi32(up[3] ? -1 : 0, up[2] ? -1 : 0, up[1] ? -1 : 0, up[0] ? -1 : 0));
      const __m128 lm =
          _mm_castsi128_ps(_mm_set_epi32(level[3] ? -1 : 0, level[2] ? -1 : 0, level[1] ? -1 : 0, level[0] ? -1 : 0));
      __m128 x0 = CellPassSelect(dm, a, d), y0 = one, z0 = b;
      __m128 x1 = CellPassSelect(dm, d, a), y1 = one, z1 = e;
      CellPassNormalize4(x0, y0, z0);
      CellPassNormalize4(x1, y1, z1);
      x0 = CellPassSelect(um, zero, x0), y0 = CellPassSelect(um, one, y0), z0 = CellPassSelect(um, zero, z0);
      x1 = CellPassSelect(um, zero, x1), y1 = CellPassSelect(um, one, y1), z1 = CellPassSelect(um, zero, z1);
      const std::size_t at = box.At(x, y);
      _mm_storeu_ps(&s.n[0][at], x0);
      _mm_storeu_ps(&s.n[1][at], y0);
      _mm_storeu_ps(&s.n[2][at], z0);
      _mm_storeu_ps(&s.n[3][at], x1);
      _mm_storeu_ps(&s.n[4][at], y1);
      _mm_storeu_ps(&s.n[5][at], z1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.diagonal[at]), _mm_castps_si128(dm));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.level[at]), _mm_castps_si128(lm));
    }
  }
}

// One vertex as the map's normal pass works it out, from the box's cells.
void CellPassVertex(CMap& map, const SCellPassBox& box, const SCellPassScratch& s, LONG vx, LONG vy) {
  const LONG around[4][3] = {{vx - 1, vy - 1, 2}, {vx, vy - 1, 3}, {vx - 1, vy, 1}, {vx, vy, 0}};
  Vec3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  bool level = false;
  for (const auto& c : around) {
    if (c[0] < 0 || c[1] < 0 || c[0] >= map.m_iWidth || c[1] >= map.m_iHeight) continue;
    const std::size_t at = box.At(c[0], c[1]);
    if (s.level[at] != 0) {
      level = true;
      break;
    }
    const bool diagonal = s.diagonal[at] != 0;
    const int corner = static_cast<int>(c[2]);
    for (int t = 0; t < 2; ++t) {
      const bool has = diagonal ? !((t == 1 && corner == 1) || (t == 0 && corner == 3))
                                : !((t == 1 && corner == 2) || (t == 0 && corner == 0));
      if (!has) continue;
      sum = {sum.x + s.n[3 * t][at], sum.y + s.n[3 * t + 1][at], sum.z + s.n[3 * t + 2][at]};
      ++count;
    }
  }
  Vec3 n{0.0f, 1.0f, 0.0f};
  if (!level) {
    if (count == 0) {
      n = {0.0f, 0.0f, 0.0f};
    } else {
      const float k = static_cast<float>(count);
      n = CellPassNormalize({sum.x / k, sum.y / k, sum.z / k});
    }
  }
  PackNormal(CellPassNormalize(n), map.GetVertex(vx, vy)->aNormal);
}

// Four vertices of a row with all four cells on the map, from vx on; only
// the first lanes are written.
void CellPassVertices4(CMap& map, const SCellPassBox& box, const SCellPassScratch& s, LONG vx, LONG vy, int lanes) {
  const std::size_t c0 = box.At(vx - 1, vy - 1), c1 = c0 + 1;
  const std::size_t c2 = box.At(vx - 1, vy), c3 = c2 + 1;
  const std::size_t cs[4] = {c0, c1, c2, c3};
  __m128 n[4][6], dm[4], level = _mm_setzero_ps();
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 6; ++k) n[c][k] = _mm_loadu_ps(&s.n[k][cs[c]]);
    dm[c] = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s.diagonal[cs[c]])));
    level = _mm_or_ps(level, _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s.level[cs[c]]))));
  }
  // The triangles holding the vertex, in the order of the map's pass:
  // cell 0 (corner 2) both on a diagonal, else the first; cell 1 (corner 3)
  // the second, and the first off a diagonal; cell 2 (corner 1) the first,
  // and the second off a diagonal; cell 3 (corner 0) the second, and the
  // first on a diagonal. A triangle left out adds +0, which leaves a sum
  // that starts at +0 as it is.
  const __m128 all = CellPassAllBits(true);
  const __m128 held[4][2] = {{all, dm[0]},
                             {_mm_andnot_ps(dm[1], all), all},
                             {all, _mm_andnot_ps(dm[2], all)},
                             {dm[3], all}};
  __m128 sx = _mm_setzero_ps(), sy = _mm_setzero_ps(), sz = _mm_setzero_ps();
  __m128 count = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  for (int c = 0; c < 4; ++c)
    for (int t = 0; t < 2; ++t) {
      const __m128 m = held[c][t];
      sx = _mm_add_ps(sx, _mm_and_ps(m, n[c][3 * t]));
      sy = _mm_add_ps(sy, _mm_and_ps(m, n[c][3 * t + 1]));
      sz = _mm_add_ps(sz, _mm_and_ps(m, n[c][3 * t + 2]));
      count = _mm_add_ps(count, _mm_and_ps(m, one));
    }
  __m128 x = _mm_div_ps(sx, count), y = _mm_div_ps(sy, count), z = _mm_div_ps(sz, count);
  CellPassNormalize4(x, y, z);
  x = CellPassSelect(level, _mm_setzero_ps(), x), y = CellPassSelect(level, one, y), z = CellPassSelect(level, _mm_setzero_ps(), z);
  CellPassNormalize4(x, y, z);
  alignas(16) std::int32_t px[4], py[4], pz[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(px), CellPassPack4(x));
  _mm_store_si128(reinterpret_cast<__m128i*>(py), CellPassPack4(y));
  _mm_store_si128(reinterpret_cast<__m128i*>(pz), CellPassPack4(z));
  SMapVertex* out = map.GetVertex(vx, vy);
  for (int i = 0; i < lanes; ++i) {
    out[i].aNormal[0] = static_cast<BYTE>(px[i]);
    out[i].aNormal[1] = static_cast<BYTE>(py[i]);
    out[i].aNormal[2] = static_cast<BYTE>(pz[i]);
    out[i].aNormal[3] = 0;
  }
}

// The normals of the vertices of r's cells, as CMap::RecalcNormals(r, 1).
void CellPassNormalsIn(CMap& map, const SMapCellRect& r) {
  const LONG w = map.m_iWidth, h = map.m_iHeight;
  const LONG x0 = r.x0, y0 = r.y0;
  const LONG x1 = std::min<LONG>(r.x1 + 1, w), y1 = std::min<LONG>(r.y1 + 1, h);
  SCellPassBox box{x0 > 0 ? x0 - 1 : 0, y0 > 0 ? y0 - 1 : 0, x1 < w ? x1 : w - 1, y1 < h ? y1 : h - 1, 0};
  box.span = box.cx1 - box.cx0 + 1;
  SCellPassScratch& s = t_CellPassScratch;
  s.Resize(static_cast<std::size_t>(box.span) * static_cast<std::size_t>(box.cy1 - box.cy0 + 1));
  CellPassTriangles(map, box, s);
  const LONG ix0 = std::max<LONG>(x0, 1), ix1 = std::min<LONG>(x1, w - 1);
  for (LONG vy = y0; vy <= y1; ++vy) {
    if (vy < 1 || vy > h - 1 || ix0 > ix1) {
      for (LONG vx = x0; vx <= x1; ++vx) CellPassVertex(map, box, s, vx, vy);
      continue;
    }
    for (LONG vx = x0; vx < ix0; ++vx) CellPassVertex(map, box, s, vx, vy);
    for (LONG vx = ix0; vx <= ix1; vx += 4) {
      const int lanes = static_cast<int>(std::min<LONG>(4, ix1 - vx + 1));
      if (lanes == 4) {
        CellPassVertices4(map, box, s, vx, vy, 4);
      } else {
        for (LONG k = vx; k <= ix1; ++k) CellPassVertex(map, box, s, k, vy);
      }
    }
    for (LONG vx = ix1 + 1; vx <= x1; ++vx) CellPassVertex(map, box, s, vx, vy);
  }
}

#endif

}  // namespace

void RecalcMapCellsIn(CMap& map, const SMapCellRect& rect) {
#if defined(__SSE2__)
  SMapCellRect r{std::max<LONG>(rect.x0, 0), std::max<LONG>(rect.y0, 0), std::min<LONG>(rect.x1, map.m_iWidth - 1),
                 std::min<LONG>(rect.y1, map.m_iHeight - 1)};
  if (map.m_pVertices != nullptr && map.m_pCellSummaries != nullptr) {
    if (map.m_pCells != nullptr && r.x0 <= r.x1 && r.y0 <= r.y1) CellPassNormalsIn(map, r);
    CellPassSummariesIn(map, r);
  }
  map.m_bChanged = 1;
#else
  map.RecalcCells(&rect, nullptr);
#endif
}
