// The map locations tool's value brush: a drag of the "Brush resize"
// binding changes the "Range:" value (the map location size, 1 to 30).
#pragma once

#include "editor/tools/BrushBase.h"

inline constexpr int kMapLocationRangeSpinner = 1350;

class CRangeBrush final : public CEditBrush {
 public:
  void SetBrushSize(CEditorView* view, int size) override;
  void OnBrushDrag(CEditorView* view, int dx, int dy) override;
  // The window holding the "Range:" spinner (the map locations group).
  HWND rangeGroup = nullptr;
};
CRangeBrush& RangeBrush();
