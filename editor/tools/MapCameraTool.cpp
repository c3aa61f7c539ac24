/*
 * Edits the six camera factors stored in a map through six spinners, with undo. A spinner message
 * passes through OnCommand, which snapshots the factors into an undo block before
 * SetMapCameraValue writes the new one, hands all six to the view's camera and redraws. A drag
 * keeps one recording open from its start to its end, while a single value change opens and closes
 * its own. The map holds the values; the spinners and the camera are refreshed from it after undo,
 * on view activation and when a change is refused.
 */
#include "editor/tools/MapCameraTool.h"

#include <cstring>

#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

CMapCameraTool g_MapCameraTool;

// The float is copied bytewise out of the notification's value field rather than converted from
// it. A null lParam gives 0.
float SpinValue(LPARAM lParam) {
  const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
  float value = 0.0f;
  if (change != nullptr) std::memcpy(&value, &change->value, sizeof(value));
  return value;
}

}  // namespace

CMapCameraTool& MapCameraTool() { return g_MapCameraTool; }

// The position found here also indexes m_afCameraFactors, so kMapCameraSpinners must keep the
// order of the factors. OnCommand uses -1 to pass over other controls.
int CMapCameraTool::IndexOfSpinner(int control) {
  for (int i = 0; i < 6; ++i)
    if (kMapCameraSpinners[i] == control) return i;
  return -1;
}

void ApplyMapCameraSettings(CEditorView* view) {
  if (view == nullptr || view->GetMap() == nullptr) return;
  const float* f = view->GetMap()->m_afCameraFactors;
  view->Camera().SetMargins(f[0], f[1], f[2], f[3], f[4], f[5]);
}

void ShowMapCameraSettings(CEditorView* view) {
  HWND group = g_MapCameraTool.window;
  if (view == nullptr || view->GetMap() == nullptr || group == nullptr) return;
  for (int i = 0; i < 6; ++i) {
    HWND spinner = GetDlgItem(group, kMapCameraSpinners[i]);
    float value = view->GetMap()->m_afCameraFactors[i];
    // The message carries the address of a local, which works because SendMessageA returns only
    // after the spinner has handled it.
    if (spinner != nullptr) SendMessageA(spinner, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(&value));
  }
}

// Records nothing itself: OnCommand opens the step first, so that the block holds the values from
// before this write.
void SetMapCameraValue(CEditorView* view, int control, float value) {
  const int index = CMapCameraTool::IndexOfSpinner(control);
  if (view == nullptr || view->GetMap() == nullptr || index < 0) return;
  view->GetMap()->m_afCameraFactors[index] = value;
  ApplyMapCameraSettings(view);
  view->UpdateViewport();
  view->Render(true);
}

// Needs a view with a map, which OnCommand has checked. The block takes all six factors, whichever
// spinner changes.
bool CMapCameraTool::BeginStep(CEditorView* view) {
  if (!recording_.Begin(view->GetDocument(), this, kMapCameraActionName)) return false;
  if (auto* block = recording_.Add<SMapCameraBlock>())
    std::memcpy(block->values, view->GetMap()->m_afCameraFactors, sizeof(block->values));
  return recording_.CanChange();
}

bool CMapCameraTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  if (view == nullptr || view->GetMap() == nullptr) return false;
  const int control = static_cast<int>(LOWORD(wParam));
  if (IndexOfSpinner(control) < 0) return false;
  switch (message) {
    case WX_SPIN_TRACKSTART:
      // Closes a recording still open from before, so that the new drag starts its own.
      recording_.Cancel();
      tracking_ = true;
      BeginStep(view);
      break;
    case WX_SPIN_VALUESET:
      if (tracking_) {
        // A drag whose step could not be opened changes nothing.
        if (recording_.CanChange()) SetMapCameraValue(view, control, SpinValue(lParam));
      } else if (BeginStep(view)) {
        SetMapCameraValue(view, control, SpinValue(lParam));
        recording_.End();
      } else {
        ShowMapCameraSettings(view);
      }
      break;
    case WX_SPIN_TRACKCHANGED:
      tracking_ = false;
      if (recording_.IsOpen())
        recording_.End();
      else
        ShowMapCameraSettings(view);
      break;
    case WX_SPIN_TRACKSAME:
      // Aborted, or back on the starting value: the block puts the old
      // values back and no step is kept.
      tracking_ = false;
      if (recording_.IsOpen())
        recording_.Cancel();
      else
        ShowMapCameraSettings(view);
      break;
    case WX_SPIN_TEXTCHANGE: {
      // A value counts once it is entered or the edit is left; the text
      // while it is typed (or written by the spinner itself) is no step,
      // nor is a value the map has already.
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      if (change == nullptr || change->kind == WX_SPIN_TYPING || tracking_) break;
      // Without this test, leaving an edit that still shows the map's value would add an undo step
      // that changes nothing.
      if (SpinValue(lParam) == view->GetMap()->m_afCameraFactors[IndexOfSpinner(control)]) break;
      if (!BeginStep(view)) {
        // The typed value is refused: the spinner goes back to the map's.
        if (result != nullptr) *result = 1;
        return true;
      }
      SetMapCameraValue(view, control, SpinValue(lParam));
      recording_.End();
      break;
    }
    default:
      break;
  }
  return false;
}

bool CMapCameraTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  if (data != nullptr) {
    if (map == nullptr) return false;
    auto* block = static_cast<SMapCameraBlock*>(data);
    // Swapping lets one block serve both directions: with 2 in the map and 5 in the block, undo
    // leaves 5 in the map and 2 in the block, ready for redo.
    for (int i = 0; i < 6; ++i) std::swap(block->values[i], map->m_afCameraFactors[i]);
    return true;
  }
  // The call without data refreshes the display, once the factors have been exchanged.
  if (IsEndMode(mode) && map != nullptr) {
    ShowMapCameraSettings(view);
    ApplyMapCameraSettings(view);
    view->UpdateViewport();
    view->Render(true);
  }
  return true;
}

void CMapCameraTool::Shutdown() {
  recording_.Forget();
  // A flag left set would make the next value change count as part of a drag and open no step.
  tracking_ = false;
}

void CMapCameraTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  if (view == nullptr) return;
  ShowMapCameraSettings(view);
  ApplyMapCameraSettings(view);
}
