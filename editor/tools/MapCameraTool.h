// The "Map camera settings" group of the lights and cameras page: six
// spinners edit the six camera margins of the view's map ("Bottom:",
// "Right:", "Top:", "Left:", "Near:", "Far:"), each value written into the
// map and applied to the view's camera as it changes; each spinner edit is
// one undo step.
#pragma once

#include <cstdint>

#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

inline constexpr int kMapCameraButton = 1432;
inline constexpr int kMapCameraPage = 232;
inline constexpr int kMapCameraGroup = 1150;
// The spinners by the index of their value in the map (bottom, right, top,
// left, near, far).
inline constexpr int kMapCameraSpinners[6] = {1085, 1083, 1081, 1087, 1089, 1091};
inline constexpr char kMapCameraActionName[] = "Map camera settings changing";

// The undo block: the six values in the map's order.
struct SMapCameraBlock {
  float values[6];
};
static_assert(sizeof(SMapCameraBlock) == 24, "the map camera block is six floats");

class CMapCameraTool final : public CEditTool {
 public:
  CMapCameraTool() { flags = kEditToolPalette; }

  void Shutdown() override;
  void InitPalette() override {}
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;

  // The index of a spinner's value (-1 for another control).
  static int IndexOfSpinner(int control);

 private:
  // Opens the step and records the map's six values; false when nothing may
  // change.
  bool BeginStep(CEditorView* view);

  UndoRecording recording_;
  // A spinner drag runs (from its start to its end notification).
  bool tracking_ = false;
};

CMapCameraTool& MapCameraTool();

// The six spinners show the view's map's values.
void ShowMapCameraSettings(CEditorView* view);
// The value into the view's map at the spinner's index, applied to the
// view's camera; the viewport recentred and the view rendered.
void SetMapCameraValue(CEditorView* view, int control, float value);
// The view's camera takes the six values of its map as its margins.
void ApplyMapCameraSettings(CEditorView* view);
