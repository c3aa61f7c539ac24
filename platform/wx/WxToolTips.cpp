/*
 * Shows a tool-tip record's text as the wxToolTip of the window under the pointer.
 * XxxWxFollowToolTip reacts to the record's changes and notes in the Given map which window has
 * the tip, so that TakeBack can later remove it from that same window. The map holds weak
 * references: a window destroyed meanwhile reads as null.
 */
#include "platform/wx/WxToolTips.h"

#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <strings.h>

#include <map>
#include <string>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxtips {

// The window each shown tip was given to.
std::map<HWND, wxWeakRef<wxWindow>>& Given() {
  // Never deleted, so the map stays usable while other statics are destroyed at exit.
  static auto* given = new std::map<HWND, wxWeakRef<wxWindow>>;
  return *given;
}

// Does nothing for a record without an entry, so it may be called for any window that goes.
void TakeBack(HWND tip) {
  auto& given = Given();
  const auto found = given.find(tip);
  if (found == given.end()) return;
  wxWindow* window = found->second.get();
  if (window != nullptr) window->UnsetToolTip();
  given.erase(found);
}

// The wx window that shows the record under the pointer (skipping the tip
// itself): its native control, or the frame whose picture holds it.
wxWindow* WindowUnderPointer(HWND tip) {
  const wxPoint pointer = wxGetMousePosition();
  HWND record = XxxWindowFromPointSkipping(POINT{pointer.x, pointer.y}, &tip, 1);
  if (record == nullptr) return nullptr;
  // The native control comes first, since it lies over the frame's picture and gets the pointer
  // there.
  if (wxWindow* widget = XxxWxWidgetOf(record)) return widget;
  return XxxWxWindowOf(record);
}

}  // namespace wxtips
}  // namespace

bool XxxWxIsToolTipRecord(HWND window) {
  char name[64] = {};
  // Window class names are compared without regard to case, as Win32 does.
  return window != nullptr && GetClassNameA(window, name, sizeof name) > 0 && strcasecmp(name, "tooltips_class32") == 0;
}

void XxxWxFollowToolTip(HWND tip, EXxxRecordChange change) {
  // Handled before the record is asked for anything, as it is going.
  if (change == EXxxRecordChange::Destroyed) {
    wxtips::TakeBack(tip);
    return;
  }
  if (change != EXxxRecordChange::Shown && change != EXxxRecordChange::Text && change != EXxxRecordChange::Moved) {
    return;
  }
  const bool visible = IsWindow(tip) && (static_cast<DWORD>(GetWindowLongA(tip, GWL_STYLE)) & WS_VISIBLE) != 0;
  if (!visible) {
    wxtips::TakeBack(tip);
    return;
  }
  // (The record's text is Windows-1252, as the tool's was given.)
  char text[1024] = {};
  GetWindowTextA(tip, text, sizeof text);
  const std::string utf8 = XxxWindows1252ToUtf8(text);
  wxWindow* target = wxtips::WindowUnderPointer(tip);
  auto& given = wxtips::Given();
  const auto found = given.find(tip);
  // The old window must lose the tip before the entry names the new one, or nothing would remove
  // it there.
  if (found != given.end() && found->second.get() != target) wxtips::TakeBack(tip);
  if (target == nullptr || utf8.empty()) return;
  // An unchanged text is not set again, as when the record only moves.
  if (target->GetToolTipText() != wxString::FromUTF8(utf8)) target->SetToolTip(wxString::FromUTF8(utf8));
  given[tip] = target;
}

wxWindow* XxxWxToolTipWindow(HWND tip) {
  const auto found = wxtips::Given().find(tip);
  return found != wxtips::Given().end() ? found->second.get() : nullptr;
}

// TakeBack erases the entry it is given, so each pass shortens the map and the loop ends.
void XxxWxDropToolTips() {
  while (!wxtips::Given().empty()) wxtips::TakeBack(wxtips::Given().begin()->first);
}
