// The map locations tool's value brush: a drag of the "Brush resize"
// binding changes the "Range:" value (the map location size, 1 to 30).
#pragma once

#include "core/controlkit/ControlBinding.h"
#include "editor/tools/BrushBase.h"

inline constexpr int kMapLocationRangeSpinner = 1350;
inline constexpr int kMapLocationsGroup = 1348;
inline constexpr int kMapLocationsPage = 230;

class CRangeBrush final : public CEditBrush {
 public:
  void SetBrushSize(CEditorView* view, int size) override;
  void OnBrushDrag(CEditorView* view, int dx, int dy) override;
  // The window holding the "Range:" spinner (null: the palette's map
  // locations group).
  HWND rangeGroup = nullptr;
};
CRangeBrush& RangeBrush();
// The "Range:" spinner's binding row: whole numbers 1 to 30, step 1, the
// map location size.
SWXControlBinding RangeSpinnerRow();
