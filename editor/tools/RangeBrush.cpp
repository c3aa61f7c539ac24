#include "editor/tools/RangeBrush.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"

namespace {

CRangeBrush g_RangeBrush;

}  // namespace

CRangeBrush& RangeBrush() { return g_RangeBrush; }

void CRangeBrush::SetBrushSize(CEditorView* view, int size) {
  size = std::clamp(size, 1, kMapLocationMaxSize);
  if (size != MapLocationSize()) {
    BrushOptions().mapLocationSize = size;
    if (view != nullptr && SizeDragRunning()) view->Render(true);
  }
  HWND spinner = rangeGroup != nullptr ? GetDlgItem(rangeGroup, kMapLocationRangeSpinner) : nullptr;
  if (spinner != nullptr) SendMessageA(spinner, UDM_SETPOS32, 0, MapLocationSize());
}

void CRangeBrush::OnBrushDrag(CEditorView* view, int /*dx*/, int dy) {
  dragY -= dy;
  if (std::abs(dragY) >= 20 && !resizing_) {
    resizing_ = true;
    SetBrushSize(view, MapLocationSize() + dragY / 20);
    resizing_ = false;
    dragY = 0;
  }
}
