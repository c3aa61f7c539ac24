/*
 * Handles messages for a palette page and for the location and camera lists. SetUpList replaces a
 * list's window procedure and remembers the old one; the list procedures take the Delete key
 * themselves and hand the rest to CallPrevious. Notifications from the lists go to separate
 * handlers, which pass label edits and clicks on to the location or camera tool. The active view
 * is looked up per message, since the tools work on that view.
 */
#include "editor/tools/PageProcedures.h"

#include <cstring>
#include <map>
#include <string>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/RangeBrush.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/scenario/Scenario.h"

namespace {

// The procedure each subclassed list had before.
std::map<HWND, WNDPROC>& PreviousProcs() {
  // Entries live from SetUpList until the list's WM_NCDESTROY.
  static std::map<HWND, WNDPROC> procs;
  return procs;
}

LRESULT CallPrevious(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = PreviousProcs().find(list);
  if (found == PreviousProcs().end() || found->second == nullptr) return DefWindowProcA(list, message, wParam, lParam);
  // Copied out first because erase invalidates found. WM_NCDESTROY is a window's last message;
  // dropping the entry there lets a later window with the same handle be subclassed afresh.
  const WNDPROC previous = found->second;
  if (message == WM_NCDESTROY) PreviousProcs().erase(found);
  return CallWindowProcA(previous, list, message, wParam, lParam);
}

bool SetUpList(HWND list, WNDPROC proc, DWORD extended) {
  if (list == nullptr) return false;
  // Subclassing twice would store proc as its own predecessor, and CallPrevious would then call it
  // without end.
  if (PreviousProcs().find(list) == PreviousProcs().end()) {
    const auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    PreviousProcs()[list] = previous;
  }
  RECT client{};
  GetClientRect(list, &client);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH;
  column.cx = client.right - client.left;
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  // A mask of 0 in wParam makes extended replace the whole set of extended styles.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(extended));
  return true;
}

int SelectedRow(HWND list) {
  // Starting at -1 searches from the first row; the result is -1 when nothing is selected.
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// F2 in a list edits the selected row's label.
void EditLabelOnF2(const NMHDR* header) {
  // The cast holds only for LVN_KEYDOWN, whose structure begins with the NMHDR.
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
  if (key->wVKey != VK_F2) return;
  const int row = SelectedRow(header->hwndFrom);
  if (row >= 0) SendMessageA(header->hwndFrom, LVM_EDITLABELA, static_cast<WPARAM>(row), 0);
}

// The edited text sanitised in place (the result is never longer).
void SanitizeInPlace(char* text, bool camera) {
  const std::string clean = camera ? SanitizeCameraName(text) : SanitizeTriggerName(text);
  // The extra byte carries the terminating zero, which has to move when the text shrinks.
  std::memcpy(text, clean.c_str(), clean.size() + 1);
}

LRESULT LocationListNotify(CEditorView* view, const NMHDR* header) {
  CMapLocationTool& tool = MapLocationTool();
  switch (header->code) {
    case LVN_ENDLABELEDITA: {
      const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
      // A null text means that the edit was cancelled. Otherwise TRUE tells the list to keep the
      // new label, which by then is the sanitised one.
      if (info->item.pszText == nullptr) return 0;
      SanitizeInPlace(info->item.pszText, false);
      SMapLocation* record = tool.ShownLocation(view, info->item.iItem);
      return tool.RenameLocation(view, info->item.pszText, record, nullptr) ? TRUE : FALSE;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      // The state image sits in bits 12 to 15: 0x1000 gives 1, an unchecked box, and 0x2000 gives
      // 2, a checked one. So ucFlag is 1 for an unchecked row.
      const UINT image = (change->uNewState & LVIS_STATEIMAGEMASK) >> 12;
      // A newly inserted row gets its first box image from old state 0, so it is filtered out
      // here, as are changes that carry no image, such as a selection.
      if (change->iItem == -1 || change->uOldState == 0 || change->uNewState == change->uOldState || image == 0)
        return 0;
      if (SMapLocation* record = tool.ShownLocation(view, change->iItem)) {
        record->ucFlag = image == 1 ? 1 : 0;
        view->Render(true);
      }
      return 0;
    }
    case NM_CLICK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      SMapLocation* record = tool.ShownLocation(view, click->iItem);
      if (record == nullptr) return 0;
      view->Camera().SetGroundPosition(static_cast<float>(record->iX), static_cast<float>(record->iY));
      view->UpdateViewport();
      view->Render(true);
      if (tool.pickMode) tool.PickLocation(record->szName);
      return 0;
    }
    case LVN_KEYDOWN:
      EditLabelOnF2(header);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

LRESULT UnitPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the view is looked up, so the page can be set up while no view is active.
  if (message == WM_INITDIALOG) {
    if (!BindPaletteSheet(page, kUnitPage, nullptr, 0)) return -1;
    SetUpList(FindPaletteControl(page, kMapLocationList), LocationListProc,
              LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    return 0;
  }
  CEditorView* view = EditorActiveView();
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (view == nullptr || header == nullptr || header->idFrom != static_cast<UINT_PTR>(kMapLocationList)) return 0;
    return LocationListNotify(view, header);
  }
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TRACKCHANGED || message == WX_SPIN_TRACKSAME) {
    // The bound value first, as every sheet reads it; the range's preview
    // under the cursor then follows at once.
    if (HWND spin = FindPaletteControl(page, static_cast<int>(LOWORD(wParam)))) WXReadBoundValue(spin, nullptr);
    if (view != nullptr && LOWORD(wParam) == kMapLocationRangeSpinner) view->RefreshCursorCell();
    return 0;
  }
  return DefWindowProcA(page, message, wParam, lParam);
}

LRESULT LocationListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  CEditorView* view = EditorActiveView();
  // With a view active the key is swallowed even if no row is selected. The row is translated
  // first, because DeleteLocation takes a location index.
  if (message == WM_KEYDOWN && wParam == VK_DELETE && view != nullptr) {
    const int row = SelectedRow(list);
    if (row >= 0) {
      MapLocationTool().DeleteLocation(view, MapLocationTool().ShownLocationIndex(row));
      view->Render(true);
    }
    return 0;
  }
  return CallPrevious(list, message, wParam, lParam);
}

LRESULT CameraListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  CEditorView* view = EditorActiveView();
  // Without a view, Delete falls through to the list's previous procedure.
  if (message == WM_KEYDOWN && wParam == VK_DELETE && view != nullptr) {
    CameraListTool().DeleteSelectedCamera(view);
    return 0;
  }
  return CallPrevious(list, message, wParam, lParam);
}

bool SetUpCameraList(HWND page) {
  return SetUpList(FindPaletteControl(page, kCameraListControl), CameraListProc, LVS_EX_FULLROWSELECT);
}

// A result of 0 can mean a foreign notification or one dealt with here, so handled tells them
// apart. It is set for the camera list's notifications even when nothing is done with them.
LRESULT CameraListNotify(LPARAM lParam, bool* handled) {
  *handled = false;
  CEditorView* view = EditorActiveView();
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (view == nullptr || header == nullptr || header->idFrom != static_cast<UINT_PTR>(kCameraListControl)) return 0;
  *handled = true;
  CCameraListTool& tool = CameraListTool();
  switch (header->code) {
    case LVN_ENDLABELEDITA: {
      const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
      if (info->item.pszText == nullptr) return 0;
      SanitizeInPlace(info->item.pszText, true);
      return tool.RenameCamera(view, info->item.pszText, tool.ShownCamera(view, info->item.iItem)) ? TRUE : FALSE;
    }
    case NM_CLICK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      // A click beside the rows reports item -1 and leaves the view alone.
      if (click->iItem >= 0) tool.ApplyCameraToView(view, tool.ShownCamera(view, click->iItem));
      return 0;
    }
    case LVN_KEYDOWN:
      EditLabelOnF2(header);
      return 0;
    default:
      return 0;
  }
}
