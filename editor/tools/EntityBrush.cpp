/*
 * Implements the entity brush: its footprint is stamped into the view's weight map at grid
 * corners, and the overlay then colours the squares whose four corners are marked. Size and type
 * live in the shared brush options, so stamping, dragging and the page controls work from the same
 * values. Building the overlay and submitting it are separate steps.
 */
#include "editor/tools/EntityBrush.h"

#include <algorithm>
#include <cstdlib>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushPreview.h"
#include "world/map/Map.h"

namespace {

CEntityBrush g_EntityBrush;
PFNENTITYPLACEMENTTEST g_pPlacementTest = nullptr;

}  // namespace

CEntityBrush& EntityBrush() { return g_EntityBrush; }

void StampEntityWeights(BrushWeightMap& map, LONG x, LONG y, int size, int type) {
  if (map.Empty()) return;
  const LONG c = std::clamp(size, 1, kBrushMaxSize);
  // The bounds are inclusive corners: size 2 at x = 5 gives corners 4 to 7, which enclose squares
  // 4 to 6.
  SBrushRect bounds{x - c + 1, y - c + 1, x + c, y + c};
  if (!ClampBrushRect(&bounds, map.Width(), map.Height())) return;
  const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
  const float limit = static_cast<float>(c) - 0.7f;
  BYTE* bytes = map.Data();
  for (LONG vy = bounds.top; vy <= bounds.bottom; ++vy)
    for (LONG vx = bounds.left; vx <= bounds.right; ++vx) {
      if (type == kBrushCircle) {
        const float ex = static_cast<float>(vx) - cx, ey = static_cast<float>(vy) - cy;
        // Corners outside the circle keep their earlier weight, so successive stamps add up. At
        // size 2 an outermost corner lies about 2.12 from the centre; 2.12 - 0.71 = 1.41 exceeds
        // the limit of 1.3, so it is left out.
        if (BrushDistance(ex * ex + ey * ey) - 0.70710677f <= limit) bytes[vy * map.Stride() + vx] = 128;
      } else {
        bytes[vy * map.Stride() + vx] = 255;
      }
    }
  map.Touch(bounds);
}

void StampEntityBrush(CEditorView* view, LONG x, LONG y) {
  if (BrushWeightMap* weights = ViewBrushWeights(view))
    StampEntityWeights(*weights, x, y, EntityBrushSize(), BrushOptions().entityType);
}

void SetEntityPlacementTest(PFNENTITYPLACEMENTTEST test) { g_pPlacementTest = test; }

void DrawEntityBrushOverlay(CEditorView* view, bool check, DWORD entityType) {
  BuildEntityBrushOverlay(view, check, entityType);
  SubmitOverlay(view, true);
}

void BuildEntityBrushOverlay(CEditorView* view, bool check, DWORD entityType) {
  // Emptied before the weights are looked up, so a view without weights leaves no old quads
  // behind.
  ResetOverlay();
  const BrushWeightMap* weights = ViewBrushWeights(view);
  if (weights == nullptr) return;
  const SGridSpanSet set = VisibleSpans(view);
  GridRectIterator it;
  for (it.Init(&set); !it.IsDone(); it.Next()) {
    const LONG x = it.Column(), y = it.Row();
    if (weights->At(x, y) == 0 || weights->At(x + 1, y) == 0 || weights->At(x + 1, y + 1) == 0 ||
        weights->At(x, y + 1) == 0)
      continue;
    D3DCOLOR colour = kEntityBrushPlaceable;
    if (check && g_pPlacementTest != nullptr && !g_pPlacementTest(view, entityType, x, y)) colour = kEntityBrushBlocked;
    AppendOverlayQuad(x, y, colour);
  }
}

void CEntityBrush::SetBrushSize(CEditorView* view, int size) {
  size = std::clamp(size, 1, kBrushMaxSize);
  if (size != EntityBrushSize()) {
    BrushOptions().entitySize = size;
    if (view != nullptr) {
      if (SizeDragRunning()) {
        ClearBrushWeights(view, false);
        // The new size must already be in the options, since the stamp reads it from there. A
        // negative anchor.x means there is no square to stamp.
        if (anchor.x >= 0) StampEntityBrush(view, anchor.x, anchor.y);
        view->Render(true);
      } else {
        view->RefreshCursorCell();
      }
    }
  }
  // Runs even when the size is unchanged, so the spinner shows the clamped value.
  ShowBrushSpinner(kEntityBrushButton, 1282, EntityBrushSize());
}

void CEntityBrush::OnBrushDrag(CEditorView* view, int /*dx*/, int dy) {
  // Upward movement has a negative dy and enlarges the brush. A total of 45 gives 45 / 20 = 2
  // steps, and the remaining 5 is discarded. The resizing_ flag blocks a nested resize while
  // SetBrushSize runs.
  dragY -= dy;
  if (std::abs(dragY) >= 20 && !resizing_) {
    resizing_ = true;
    SetBrushSize(view, EntityBrushSize() + dragY / 20);
    resizing_ = false;
    dragY = 0;
  }
}

void CEntityBrush::ToggleType() {
  BrushOptions().entityType = BrushOptions().entityType == kBrushCircle ? kBrushSquare : kBrushCircle;
}

bool CEntityBrush::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  if (TypeButtonClicked(message, wParam, view, 1274, 1275, &BrushOptions().entityType)) return true;
  return CEditBrush::OnCommand(message, wParam, lParam, view, result);
}
