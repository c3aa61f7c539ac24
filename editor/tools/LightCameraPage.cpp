/*
 * Runs the palette sheet as a dialog procedure. On WM_INITDIALOG it binds the six spinner rows
 * first, then fills the camera list and shows the active view's settings, as both of those put
 * values into controls that must already be bound. Later messages are handed on: drawing to a
 * control's own parent, notifications to the camera list, the rest to Windows.
 */
#include "editor/tools/LightCameraPage.h"

#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/MapCameraTool.h"
#include "editor/tools/PageProcedures.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Windows.h"

namespace {

SWXControlBinding g_aLightCameraRows[6];

// Rebuilds the whole table at each call, so callers get the same static array with the same
// contents. The page binds with a count of 6, which has to match it.
void FillLightCameraRows() {
  // In the page's order: top, left, right, bottom, near, far.
  const int spinners[6] = {1081, 1087, 1083, 1085, 1089, 1091};
  for (int i = 0; i < 6; ++i) {
    SWXControlBinding row;
    row.id = spinners[i];
    row.decimals = 0;
    row.minimum = kMapCameraMinimum;
    row.maximum = kMapCameraMaximum;
    row.step = kMapCameraStep;
    row.valueType = WX_VALUE_FLOAT;
    g_aLightCameraRows[i] = row;
  }
}

}  // namespace

const SWXControlBinding* LightCameraPageRows() {
  FillLightCameraRows();
  return g_aLightCameraRows;
}

LRESULT LightCameraPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (!BindPaletteSheet(page, kLightCameraPage, LightCameraPageRows(), 6)) return -1;
    BindToolRegistry();
    SetUpCameraList(page);
    ShowMapCameraSettings(EditorActiveView());
    return 0;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HWND parent = item != nullptr ? GetParent(item->hwndItem) : nullptr;
    // The test against page keeps the message from being sent back to this same procedure without
    // end.
    return parent != nullptr && parent != page ? SendMessageA(parent, message, wParam, lParam) : 0;
  }
  if (message == WM_NOTIFY) {
    bool handled = false;
    const LRESULT answer = CameraListNotify(lParam, &handled);
    if (handled) return answer;
    return 0;
  }
  return DefWindowProcA(page, message, wParam, lParam);
}
