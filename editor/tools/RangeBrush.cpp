/*
 * Turns a vertical mouse drag into a new map location size: the drag handler adds up pixels, and a
 * full step goes through the size setter, which clamps the value, stores the shared option and
 * refreshes the spinner.
 */
#include "editor/tools/RangeBrush.h"

#include <algorithm>
#include <cstdlib>

#include "core/controlkit/BoundControls.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"

namespace {

CRangeBrush g_RangeBrush;

}  // namespace

CRangeBrush& RangeBrush() { return g_RangeBrush; }

SWXControlBinding RangeSpinnerRow() {
  SWXControlBinding row;
  row.id = kMapLocationRangeSpinner;
  row.minimum = 1.0f;
  row.maximum = static_cast<float>(kMapLocationMaxSize);
  row.step = 1.0f;
  row.valueType = WX_VALUE_DWORD;
  row.variable = &BrushOptions().mapLocationSize;
  return row;
}

void CRangeBrush::SetBrushSize(CEditorView* view, int size) {
  size = std::clamp(size, 1, kMapLocationMaxSize);
  if (size != MapLocationSize()) {
    BrushOptions().mapLocationSize = size;
    // Only a running size drag needs the view redrawn at once.
    if (view != nullptr && SizeDragRunning()) view->Render(true);
  }
  HWND spinner = nullptr;
  if (rangeGroup != nullptr) {
    spinner = GetDlgItem(rangeGroup, kMapLocationRangeSpinner);
  } else if (const int sheet = PaletteSheetIndex(kMapLocationsPage); sheet >= 0) {
    spinner = FindPaletteControl(EditorPalette().m_ahSheets[sheet], kMapLocationRangeSpinner);
  }
  if (spinner != nullptr) WXShowBoundValue(spinner, nullptr);
}

// A negative dy enlarges the size. A sum of 45 pixels gives 45 / 20 = 2 steps, and the 5 left over
// are dropped with the reset.
void CRangeBrush::OnBrushDrag(CEditorView* view, int /*dx*/, int dy) {
  dragY -= dy;
  if (std::abs(dragY) >= 20 && !resizing_) {
    resizing_ = true;
    SetBrushSize(view, MapLocationSize() + dragY / 20);
    resizing_ = false;
    dragY = 0;
  }
}
