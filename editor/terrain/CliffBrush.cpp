/*
 * Marks the vertices a cliff brush covers and sorts angles into quadrants. StampTextureBrush
 * passes the shared brush state to StampCliffWeights, then adopts the size it really used.
 */
#include "editor/terrain/CliffBrush.h"

#include <algorithm>

#include "editor/tools/BrushAreas.h"

namespace {

SCliffBrushState g_CliffBrushState;
CCliffLevelBrush g_CliffLevelBrush;

}  // namespace

SCliffBrushState& CliffBrushState() { return g_CliffBrushState; }
CCliffLevelBrush& CliffLevelBrush() { return g_CliffLevelBrush; }

// Only sets marks to 255 and never clears any, so stamps add up. The size used is reported even
// for an empty map.
void StampCliffWeights(BrushWeightMap& map, LONG x, LONG y, int size, int type, const SCliffBrushState& state,
                       int* usedSize) {
  int r = std::clamp(size, 1, kBrushMaxSize);
  if (r == 1 && !(state.levelMode == kCliffSameLevel && state.HasCliffSet())) r = 2;
  if (usedSize != nullptr) *usedSize = r;
  if (map.Empty()) return;
  const LONG wv = map.Width() + 1, hv = map.Height() + 1;
  // The centre moves up by one where its parity differs from the radius: x = 5 with r = 2 gives 6.
  const LONG cx = ((x ^ r) & 1) != 0 ? x + 1 : x;
  const LONG cy = ((y ^ r) & 1) != 0 ? y + 1 : y;
  BYTE* bytes = map.Data();
  const LONG stride = map.Stride();
  if (type == kBrushSquare || r == 1) {
    const LONG i0 = std::max<LONG>(0, cx - r + 1), i1 = std::min<LONG>(wv - 1, cx + r);
    const LONG j0 = std::max<LONG>(0, cy - r + 1), j1 = std::min<LONG>(hv - 1, cy + r);
    for (LONG j = j0; j < j1; ++j)
      for (LONG i = i0; i < i1; ++i) bytes[j * stride + i] = 255;
    if (i0 < i1 && j0 < j1) map.Touch({i0, j0, i1 - 1, j1 - 1});
    return;
  }
  // Round brushes mark 3 x 3 blocks around even vertices within r - 1.5 of the centre. With r = 4
  // the corner blocks, at squared distance 8 against 6.25, drop out. The bounds keep whole blocks
  // on the map.
  const LONG e = r + 1;
  const float reach = static_cast<float>(e) - 2.5f;
  const LONG i0 = std::max<LONG>(0, cx - r) + 1, i1 = std::min<LONG>(wv - 1, cx + e) - 1;
  const LONG j0 = std::max<LONG>(0, cy - r) + 1, j1 = std::min<LONG>(hv - 1, cy + e) - 1;
  for (LONG j = j0 + (j0 & 1); j < j1; j += 2)
    for (LONG i = i0 + (i0 & 1); i < i1; i += 2) {
      const float di = static_cast<float>(i - cx), dj = static_cast<float>(j - cy);
      if (di * di + dj * dj > reach * reach) continue;
      for (LONG b = j - 1; b <= j + 1; ++b)
        for (LONG a = i - 1; a <= i + 1; ++a) bytes[b * stride + a] = 255;
      map.Touch({i - 1, j - 1, i + 1, j + 1});
    }
}

void CCliffLevelBrush::StampTextureBrush(CEditorView* view, LONG x, LONG y) {
  BrushWeightMap* weights = ViewBrushWeights(view);
  int used = 0;
  BrushWeightMap none;
  StampCliffWeights(weights != nullptr ? *weights : none, x, y, TextureBrushSize(), BrushOptions().textureType,
                    g_CliffBrushState, &used);
  if (used != TextureBrushSize()) SetBrushSize(view, used);
}

int FacingQuadrant(float angle) {
  // The remainder keeps its sign, so -45 becomes 315 and falls in quadrant 3.
  int n = RoundBiased(angle) % 360;
  if (n < 0) n += 360;
  if (n < 90) return 0;
  if (n <= 179) return 1;
  if (n <= 269) return 2;
  return 3;
}
