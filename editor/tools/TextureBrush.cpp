/*
 * Stamps a weighted footprint into a view's brush weights, changes its size and transition band by
 * mouse drag, and outlines the marked vertices on the terrain. The settings live in BrushOptions;
 * a change is written there first, because the stamp reads them back when it runs.
 * StampTextureWeights writes the weight bytes and DrawBrushOutline later turns them into lines, so
 * the weight map links the two.
 */
#include "editor/tools/TextureBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushPreview.h"
#include "world/map/Map.h"

namespace {

CPaletteTextureBrush g_TextureBrush;

// Weights below 2 do not count as part of the footprint; the lower clamp in StampTextureWeights
// matches this, so even its faintest vertex is marked.
bool Marked(const BrushWeightMap& map, LONG x, LONG y) { return map.At(x, y) >= 2; }

}  // namespace

CTextureBrush& TextureBrush() { return g_TextureBrush; }

void StampTextureWeights(BrushWeightMap& map, LONG x, LONG y, int size, int transition, int type, int border) {
  if (map.Empty()) return;
  const int s = std::clamp(size, 1, kBrushMaxSize);
  // The band is kept below the size, so core is at least 1 for sizes above 1; size 1 gives core 0,
  // a single vertex without the half-cell centre. Size 5 with transition 2 gives core 3, r 4 and
  // the columns x - 3 to x + 4.
  const int trans = std::min(std::clamp(transition, 1, kBrushMaxSize), std::max(s - 1, 1));
  const int core = s - trans;
  const LONG r = core == 0 ? s : s - 1;
  SBrushRect bounds{x - r + 1, y - r + 1, x + r - 1, y + r - 1};
  if (core != 0) {
    ++bounds.right;
    ++bounds.bottom;
  }
  if (!ClampBrushRect(&bounds, map.Width(), map.Height())) return;
  const float half = core == 0 ? 0.0f : 0.5f;
  const float cx = static_cast<float>(x) + half, cy = static_cast<float>(y) + half;
  // 0.7071 is the distance from a cell's centre to its corners, so the four middle vertices get
  // distance 0.
  const float offset = core == 0 ? 0.0f : 0.70710677f;
  const float limit = static_cast<float>(r) - 0.7f;
  BYTE* bytes = map.Data();
  for (LONG vy = bounds.top; vy <= bounds.bottom; ++vy)
    for (LONG vx = bounds.left; vx <= bounds.right; ++vx) {
      float d;
      if (type == kBrushCircle) {
        const float ex = static_cast<float>(vx) - cx, ey = static_cast<float>(vy) - cy;
        d = BrushDistance(ex * ex + ey * ey) - offset;
        if (d > limit) continue;
      } else {
        d = std::max(std::fabs(static_cast<float>(x - vx) + half), std::fabs(static_cast<float>(y - vy) + half)) - half;
      }
      BYTE& b = bytes[vy * map.Stride() + vx];
      if (RoundBiased(d) < core) {
        b = 255;
        continue;
      }
      // The distance now counts from the core's edge. In a square of size 5 and transition 2 the
      // outer vertices have d 3, which becomes 1 and gives 127.5 before rounding.
      if (core != 0) d -= static_cast<float>(core - 1);
      const int w = std::clamp(RoundBiased((static_cast<float>(trans) - d) * 255.0f / static_cast<float>(trans)), 2, 255);
      // Overlapping stamps keep the stronger weight instead of adding up.
      b = static_cast<BYTE>(std::max<int>(b, w));
    }
  map.Touch(bounds);
  if (border > 0) UpdateBorderRing(map, bounds, border);
}

void CTextureBrush::StampTextureBrush(CEditorView* view, LONG x, LONG y) {
  if (BrushWeightMap* weights = ViewBrushWeights(view))
    StampTextureWeights(*weights, x, y, TextureBrushSize(), TextureTransition(), BrushOptions().textureType,
                        BorderRadius());
}

void CTextureBrush::RestampOrRefresh(CEditorView* view) {
  if (view == nullptr) return;
  if (SizeDragRunning()) {
    ClearBrushWeights(view, false);
    if (anchor.x >= 0) StampTextureBrush(view, anchor.x, anchor.y);
    view->Render(true);
  } else {
    view->RefreshCursorCell();
  }
}

void CTextureBrush::SetBrushSize(CEditorView* view, int size) {
  size = std::clamp(size, 1, kBrushMaxSize);
  // The spinner is refreshed even when the size stays the same, so a value outside the range is
  // shown clamped.
  if (size != TextureBrushSize()) {
    BrushOptions().textureSize = size;
    RestampOrRefresh(view);
  }
  ShowBrushSpinner(kTextureBrushButton, 1269, TextureBrushSize());
}

void CTextureBrush::OnBrushDrag(CEditorView* view, int dx, int dy) {
  dragY -= dy;
  // resizing_ stops a nested drag call from resizing again. A sum of 45 adds 2 to the size, and
  // the remaining 5 is dropped.
  if (std::abs(dragY) > 19 && !resizing_) {
    resizing_ = true;
    SetBrushSize(view, TextureBrushSize() + dragY / 20);
    resizing_ = false;
    dragY = 0;
  }
  dragX -= dx;
  if (std::abs(dragX) >= 20) {
    const int t = TextureTransition();
    const int steps = dragX / 20;
    // A positive sum narrows the band, down to 1: with t 3, a sum of 40 gives 1 and a sum of -40
    // gives 5.
    const int next = steps >= t ? 1 : std::min(t - steps, kBrushMaxSize);
    if (next != t) {
      BrushOptions().transition = next;
      ShowBrushSpinner(kTextureBrushButton, 149, next);
      if (view != nullptr) {
        ClearBrushWeights(view, false);
        if (anchor.x >= 0) StampTextureBrush(view, anchor.x, anchor.y);
        view->Render(true);
      }
    }
    dragX = 0;
  }
}

void CTextureBrush::ToggleType() {
  BrushOptions().textureType = BrushOptions().textureType == kBrushCircle ? kBrushSquare : kBrushCircle;
}

// An edge between two unmarked vertices is drawn when a marked one lies directly above or below
// it, so the outline runs one cell outside the footprint: (5, 5) marked alone gives a box from (4,
// 4) to (6, 6). At the map's border there is no outer cell, and the edge along the border is drawn
// instead.
bool OutlineEdgeRight(const BrushWeightMap& map, LONG k, LONG i) {
  if (k >= map.Width()) return false;
  const bool a = Marked(map, k, i), b = Marked(map, k + 1, i);
  if (a || b) return i == 0 || i == map.Height();
  const bool above = i > 0 && (Marked(map, k, i - 1) || Marked(map, k + 1, i - 1));
  const bool below = i < map.Height() && (Marked(map, k, i + 1) || Marked(map, k + 1, i + 1));
  return above || below;
}

bool OutlineEdgeDown(const BrushWeightMap& map, LONG k, LONG i) {
  if (i >= map.Height()) return false;
  const bool a = Marked(map, k, i), b = Marked(map, k, i + 1);
  if (a || b) return k == 0 || k == map.Width();
  const bool left = k > 0 && (Marked(map, k - 1, i) || Marked(map, k - 1, i + 1));
  const bool right = k < map.Width() && (Marked(map, k + 1, i) || Marked(map, k + 1, i + 1));
  return left || right;
}

void DrawBrushOutline(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  const BrushWeightMap* weights = ViewBrushWeights(view);
  if (map == nullptr || weights == nullptr) return;
  const LONG* v = view->VisibleRange();
  SBrushRect area{v[0], v[1], v[2] + 1, v[3] + 1};
  if (!ClampBrushRect(&area, map->m_iWidth, map->m_iHeight)) return;
  const SBrushMarkColours& colours = BrushMarkColours();
  const D3DCOLOR colour =
      MarkColourToArgb(ViewEditMode(view) == kViewSquareMode ? colours.brushSquare : colours.brushEdge) | 0xFF000000u;
  auto at = [&](LONG x, LONG y) {
    return SViewOverlayVertex{static_cast<float>(x), map->GetVertex(x, y)->fHeight + 0.1f, -static_cast<float>(y),
                              colour, 0xFF000000u};
  };
  static std::vector<SViewOverlayVertex> lines;
  lines.clear();
  for (LONG i = area.top; i <= area.bottom; ++i)
    for (LONG k = area.left; k <= area.right; ++k) {
      // The last column is refused here, so k + 1 stays on the map as long as the weights and the
      // map have the same size.
      if (OutlineEdgeRight(*weights, k, i)) {
        lines.push_back(at(k, i));
        lines.push_back(at(k + 1, i));
      }
      if (OutlineEdgeDown(*weights, k, i)) {
        lines.push_back(at(k, i));
        lines.push_back(at(k, i + 1));
      }
    }
  DrawBrushLines(lines.data(), static_cast<unsigned>(lines.size()), D3DPT_LINELIST);
}

bool CTextureBrush::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  if (TypeButtonClicked(message, wParam, view, 1267, 1268, &BrushOptions().textureType)) return true;
  return CEditBrush::OnCommand(message, wParam, lParam, view, result);
}
