/*
 * Turns cell positions into minimap pixels, paints rectangles, images, lines and crosses straight
 * into the colour words of a layer, picks marker colours, and groups points into clusters. No
 * state is kept between calls: the caller owns the layer, and its size bounds each write.
 * MinimapEntityRect supplies rectangles of the kind MinimapBlit takes, and the blit fetches image
 * pixels through MinimapReadTexel. MinimapDrawLine clips its end points with MinimapClipLine
 * before it steps along them.
 */
#include "world/map/MinimapMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/system/FloatRounding.h"
#include "engine/world/PackedPixels.h"
#include "world/map/W3Minimap.h"

LONG MinimapTruncPixel(float value) {
  // A NaN passes through std::clamp unchanged, and converting it or an out-of-range float to LONG
  // is undefined, so both cases are dealt with before the cast.
  if (value != value) return 0;
  return static_cast<LONG>(std::clamp(value, -kMinimapFarPixel, kMinimapFarPixel));
}

SMinimapRect MinimapEntityRect(const SMinimapProjection& projection, float sizeX, float sizeY, float x, float y,
                               bool point) {
  const float sx = projection.Sx(), sy = projection.Sy(), ox = projection.Ox(), oy = projection.Oy();
  // A projection not yet computed shows nothing.
  if (sx == 0.0f || sy == 0.0f) return {0, 0, -1, -1};
  if (point) {
    // Truncation goes toward zero: with ox = 10 and sx = 2, x = 15 gives 2.5 and so pixel 2, while
    // x = 9 gives -0.5 and lands on pixel 0.
    const LONG px = MinimapTruncPixel((x - ox) / sx), py = MinimapTruncPixel((y - oy) / sy);
    return {px, py, px, py};
  }
  const float dw = sizeX / sx, dh = sizeY / sy;
  SMinimapRect rect;
  rect.x0 = XxxFloatToInt((x - ox) / sx - dw / 2.0f);
  rect.y0 = XxxFloatToInt((y - oy) / sy - dh / 2.0f);
  // The extent is converted separately and added to the corner, so a marker keeps the same pixel
  // size wherever it stands.
  rect.x1 = rect.x0 + XxxFloatToInt(dw);
  rect.y1 = rect.y0 + XxxFloatToInt(dh);
  return rect;
}

void MinimapBlit(const SMinimapLayer& layer, const SMinimapRect& rect, const SMinimapTexels* image, DWORD color) {
  if (layer.pPixels == nullptr || layer.iWidth <= 0 || layer.iHeight <= 0) return;
  LONG x0 = rect.x0, y0 = rect.y0, x1 = rect.x1, y1 = rect.y1;
  LONG u0 = 0, v0 = 0;
  if (image != nullptr) {
    // Only the first corner counts for an image. With x0 = 10 and a width of 8, the image covers
    // columns 6 to 13.
    const LONG left = rect.x0 - image->iWidth / 2, top = rect.y0 - image->iHeight / 2;
    x0 = left;
    y0 = top;
    x1 = left + image->iWidth - 1;
    y1 = top + image->iHeight - 1;
    // Kept from before the clipping, so that x - u0 still names the right texel: an image starting
    // at column -3 is drawn from column 0 with its texel 3.
    u0 = left;
    v0 = top;
  }
  x0 = std::max<LONG>(x0, 0);
  y0 = std::max<LONG>(y0, 0);
  x1 = std::min<LONG>(x1, layer.iWidth - 1);
  y1 = std::min<LONG>(y1, layer.iHeight - 1);
  // A reversed range, such as the 0 .. -1 of an uncomputed projection or what clipping leaves of a
  // rectangle beyond the layer, runs no pass.
  for (LONG y = y0; y <= y1; ++y) {
    DWORD* row = layer.pPixels + static_cast<std::ptrdiff_t>(y) * layer.iWidth;
    for (LONG x = x0; x <= x1; ++x) {
      if (image == nullptr) {
        row[x] = color;
        continue;
      }
      const DWORD texel = MinimapReadTexel(*image, x - u0, y - v0);
      // Alpha 0 leaves the layer's pixel as it was. This also covers the 0 that MinimapReadTexel
      // returns for a texel it cannot read.
      if ((texel >> 24) == 0) continue;
      MmxMulColor(texel | 0xFF000000u, color, &row[x]);
    }
  }
}

namespace {

// Moves the outside end point (x0, y0) onto the border x = at along the
// line to (x1, y1); false for a line along the border's direction.
bool MoveOntoX(LONG at, LONG* x0, LONG* y0, LONG x1, LONG y1) {
  if (x1 == *x0) return false;
  // In double: the end points may lie anywhere a LONG reaches.
  const double dy = (static_cast<double>(y1) - *y0) * (static_cast<double>(at) - *x0) / (static_cast<double>(x1) - *x0);
  *y0 = static_cast<LONG>(std::clamp(*y0 + std::trunc(dy), -2147483648.0, 2147483647.0));
  *x0 = at;
  return true;
}

bool MoveOntoY(LONG at, LONG* x0, LONG* y0, LONG x1, LONG y1) {
  if (y1 == *y0) return false;
  // For (0, -4) to (8, 4) and the border y = 0, dx is 8 * 4 / 8 = 4, so the end point becomes (4,
  // 0).
  const double dx = (static_cast<double>(x1) - *x0) * (static_cast<double>(at) - *y0) / (static_cast<double>(y1) - *y0);
  *x0 = static_cast<LONG>(std::clamp(*x0 + std::trunc(dx), -2147483648.0, 2147483647.0));
  *y0 = at;
  return true;
}

}  // namespace

// Clips against x first, then y, each later move starting from the points already moved. In a 10 x
// 10 layer, (-5, 0) to (5, 10) first becomes (0, 5) to (5, 10), then (0, 5) to (4, 9). When the
// result is false, the end points may already have been changed.
bool MinimapClipLine(LONG width, LONG height, LONG* x0, LONG* y0, LONG* x1, LONG* y1) {
  if (width <= 0 || height <= 0) return false;
  const LONG xMax = width - 1, yMax = height - 1;
  // x high, x low, y high, y low; each end point outside a border is moved
  // onto it.
  if (*x0 > xMax && *x1 > xMax) return false;
  if (*x0 > xMax && !MoveOntoX(xMax, x0, y0, *x1, *y1)) return false;
  if (*x1 > xMax && !MoveOntoX(xMax, x1, y1, *x0, *y0)) return false;
  if (*x0 < 0 && *x1 < 0) return false;
  if (*x0 < 0 && !MoveOntoX(0, x0, y0, *x1, *y1)) return false;
  if (*x1 < 0 && !MoveOntoX(0, x1, y1, *x0, *y0)) return false;
  if (*y0 > yMax && *y1 > yMax) return false;
  if (*y0 > yMax && !MoveOntoY(yMax, x0, y0, *x1, *y1)) return false;
  if (*y1 > yMax && !MoveOntoY(yMax, x1, y1, *x0, *y0)) return false;
  if (*y0 < 0 && *y1 < 0) return false;
  if (*y0 < 0 && !MoveOntoY(0, x0, y0, *x1, *y1)) return false;
  if (*y1 < 0 && !MoveOntoY(0, x1, y1, *x0, *y0)) return false;
  return *x0 >= 0 && *x0 <= xMax && *x1 >= 0 && *x1 <= xMax && *y0 >= 0 && *y0 <= yMax && *y1 >= 0 &&
         *y1 <= yMax;
}

void MinimapDrawLine(const SMinimapLayer& layer, LONG x0, LONG y0, LONG x1, LONG y1, DWORD color) {
  if (layer.pPixels == nullptr) return;
  if (!MinimapClipLine(layer.iWidth, layer.iHeight, &x0, &y0, &x1, &y1)) return;
  const LONG dx = x1 - x0, dy = y1 - y0;
  const LONG steps = std::max(std::abs(dx), std::abs(dy));
  auto put = [&](LONG x, LONG y) {
    if (x >= 0 && y >= 0 && x < layer.iWidth && y < layer.iHeight)
      layer.pPixels[static_cast<std::ptrdiff_t>(y) * layer.iWidth + x] = color;
  };
  // A single-pixel line has no longer axis, and the division by steps below would be by zero.
  if (steps == 0) {
    put(x0, y0);
    return;
  }
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const LONG major = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
  // The shorter axis advances in 16.16 fixed point, in 64 bits because the scaled values can
  // exceed a LONG. For (0, 0) to (4, 2) the step is 32768, and y runs 0, 0, 1, 1, 2.
  const long long step = (static_cast<long long>(alongX ? dy : dx) * 65536) / steps;
  long long minor = static_cast<long long>(alongX ? y0 : x0) * 65536;
  for (LONG i = 0; i <= steps; ++i, minor += step) {
    const LONG m = static_cast<LONG>(minor >> 16);
    if (alongX) put(x0 + i * major, m);
    else put(m, y0 + i * major);
  }
}

bool MinimapCrossCell(LONG row, LONG column) {
  if (row < 0 || row >= kMinimapCrossSide || column < 0 || column >= kMinimapCrossSide) return false;
  // The cross is symmetric top to bottom: rows 5 to 9 mirror rows 4 to 0.
  static constexpr WORD kRows[5] = {
      0x303,  // 0, 1, 8, 9
      0x387,  // 0, 1, 2, 7, 8, 9
      0x1CE,  // 1, 2, 3, 6, 7, 8
      0x0FC,  // 2 .. 7
      0x078,  // 3 .. 6
  };
  // Row 7 becomes row 2, whose mask 0x1CE has bit 1 set, so column 1 belongs to the cross. Bit n
  // stands for column n.
  const LONG r = row < 5 ? row : kMinimapCrossSide - 1 - row;
  return (kRows[r] >> column & 1) != 0;
}

void MinimapDrawStartCross(const SMinimapLayer& layer, LONG left, LONG top, DWORD color) {
  if (layer.pPixels == nullptr) return;
  for (LONG r = 0; r < kMinimapCrossSide; ++r) {
    const LONG y = top + r;
    if (y < 0 || y >= layer.iHeight) continue;
    for (LONG c = 0; c < kMinimapCrossSide; ++c) {
      const LONG x = left + c;
      if (x < 0 || x >= layer.iWidth || !MinimapCrossCell(r, c)) continue;
      layer.pPixels[static_cast<std::ptrdiff_t>(y) * layer.iWidth + x] = color;
    }
  }
}

DWORD MinimapFogFactor(int visibility, bool seenNow, bool explored, BYTE type) {
  const bool unit = type == 1;
  // The visibility setting plays no part here: a cell not seen now hides type 1 and dims the other
  // types.
  if (!seenNow) return unit ? kMinimapFogSkip : kMinimapFogRemembered;
  // Only setting 1 with an unexplored cell goes on to the darker factor or the skip.
  if (visibility != 1 || explored) return kMinimapFogKeep;
  return unit ? kMinimapFogSkip : kMinimapFogUnexplored;
}

DWORD MinimapBlinkColor(DWORD color, DWORD elapsed, bool mayBlink) {
  if (!mayBlink || elapsed >= kMinimapBlinkFrames) return color;
  // Frames 15 to 29 and 45 to 59 give odd quotients; frame 20, for example, gives 1 and so the
  // blink colour.
  return (elapsed / 15) % 2 == 1 ? kMinimapBlinkColor : color;
}

void MinimapSmoothLayer(const SMinimapLayer& layer) {
  if (layer.pPixels == nullptr) return;
  const std::ptrdiff_t w = layer.iWidth;
  // The outermost pixels lack a neighbour and stay unchanged, so a layer under three pixels wide
  // or high is left alone. Since the pass writes in place, the left and upper neighbours are
  // already smoothed while the right and lower ones are not; another order would give another
  // picture.
  for (LONG y = 1; y + 1 < layer.iHeight; ++y) {
    DWORD* row = layer.pPixels + y * w;
    for (LONG x = 1; x + 1 < layer.iWidth; ++x)
      MmxAverage4Colors(row[x - 1], row[x + 1], row[x - w], row[x + w], &row[x]);
  }
}

std::vector<SMinimapCluster> BuildMinimapClusters(const std::vector<SMinimapPoint>& points) {
  std::vector<SMinimapCluster> clusters;
  std::vector<SMinimapPoint> remaining = points;
  while (!remaining.empty()) {
    SMinimapCluster cluster;
    const SMinimapPoint first = remaining.front();
    // Erasing keeps the rest in input order, which fixes the order of the clusters and their first
    // members.
    remaining.erase(remaining.begin());
    cluster.members.push_back(first);
    cluster.x0 = cluster.x1 = first.x;
    cluster.y0 = cluster.y1 = first.y;
    // The member list doubles as the work queue: points appended below are visited by this same
    // loop, so (0, 0), (6, 0) and (12, 0) form one cluster although its ends are 12 apart.
    for (std::size_t m = 0; m < cluster.members.size(); ++m) {
      // A copy, because the push_back below may reallocate the list and would leave a reference
      // dangling.
      const SMinimapPoint member = cluster.members[m];
      for (auto it = remaining.begin(); it != remaining.end();) {
        const long long dx = it->x - member.x, dy = it->y - member.y;
        // The limit is inclusive: an offset of (6, 0) gives 36 and joins, (5, 4) gives 41 and
        // waits. Duplicates are at distance 0 and join as separate members.
        if (dx * dx + dy * dy > kMinimapClusterReachSq) {
          ++it;
          continue;
        }
        cluster.members.push_back(*it);
        cluster.x0 = std::min(cluster.x0, it->x);
        cluster.y0 = std::min(cluster.y0, it->y);
        cluster.x1 = std::max(cluster.x1, it->x);
        cluster.y1 = std::max(cluster.y1, it->y);
        it = remaining.erase(it);
      }
    }
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}
