/*
 * Implements the Button, Static and Edit window classes as window procedures that keep their state
 * outside the window, in one map keyed by window handle and guarded by one lock. A message goes
 * first to CommonMessage for what the three classes answer alike, then to the class's own switch,
 * which updates the record through With and calls Changed or InvalidateRect so that a later
 * WM_PAINT draws it. Painting and notifications work on copies taken out of the record, because a
 * parent may send messages back to the control while it handles WM_COMMAND, WM_DRAWITEM or a
 * colour request. WM_NCDESTROY drops the record. XxxRegisterStandardControlClasses has to run
 * before windows of these classes are created.
 */
#include "platform/win32/Win32Controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <utility>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace {
namespace controls {

// Counted in bytes, and in force until EM_LIMITTEXT sets another number. Typing and EM_REPLACESEL
// respect it; WM_SETTEXT stores its text without looking at it.
constexpr size_t kDefaultEditLimit = 30000;

// One record serves all three classes, and each class uses its own part of it. It is plain
// copyable data so that painting can take a snapshot and let go of the lock. The font and image
// handles belong to the caller: nothing here deletes them.
struct SControl {
  // Null until WM_SETFONT; FontOf then puts the default GUI font in its place.
  HFONT font = nullptr;
  // Buttons.
  WPARAM check = BST_UNCHECKED;
  // Drawn sunk and reported as BST_PUSHED; during a mouse press it follows whether the pointer is
  // still inside.
  bool pressed = false;
  bool tracking = false;  // the mouse is held down on it
  // Statics.
  HBITMAP image = nullptr;
  // Edits.
  std::string text;
  // Both ends are byte offsets into text. The anchor can lie after the caret when the selection
  // was made backwards, so readers take the smaller and the larger of the two; equal values mean
  // no selection.
  size_t anchor = 0;  // the selection's start (where Shift began)
  size_t caret = 0;   // the selection's end
  size_t limit = kDefaultEditLimit;
  // Set by EditChanged, cleared again by WM_SETTEXT, and open to the program through EM_GETMODIFY
  // and EM_SETMODIFY.
  bool modified = false;
  bool focused = false;
};

struct SControlState {
  std::mutex lock;
  std::map<HWND, SControl> controls;
};

// The record store is on the heap and never deleted, so windows that go late, while static objects
// are being destroyed, still find the lock and the map.
SControlState& State() {
  static auto* state = new SControlState;  // lives until the process ends
  return *state;
}

// Runs f on the control's state under the lock.
template <typename F>
auto With(HWND window, F f) {
  // The lock is not recursive, so f must not call With again, nor send a message or call anything
  // that might end up in a control's procedure. The map makes a default record the first time a
  // window is asked for. The plain auto return type hands results back by value, so no reference
  // into the map gets out.
  SControlState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.controls[window]);
}

// Called on WM_NCDESTROY. Without it a later window that gets the same handle value would start
// with the old window's check mark, font or text.
void Forget(HWND window) {
  SControlState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.controls.erase(window);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

std::string Text(HWND window) {
  // The buffer has one byte more than the text for the terminating 0, and the resize drops it
  // again; an empty title gives an empty string.
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

HFONT FontOf(HWND window) {
  HFONT font = With(window, [](SControl& c) { return c.font; });
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Paints through BeginPaint with the control's font and the colours its
// parent chooses (WM_CTLCOLOR...); draw gets the DC and the client area.
template <typename F>
void Paint(HWND window, UINT colourMessage, F draw) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // The font goes in before the parent is asked for colours, so the parent sees the DC as it will
  // be used and its own changes to it hold during draw.
  HGDIOBJ oldFont = SelectObject(dc, FontOf(window));
  HWND parent = GetParent(window);
  HBRUSH brush = nullptr;
  if (parent != nullptr) {
    brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, colourMessage, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(window)));
  }
  // A parent that does not answer, or no parent at all, leaves the choice to the default handling,
  // called directly with the same DC.
  if (brush == nullptr) {
    brush = reinterpret_cast<HBRUSH>(DefWindowProcA(window, colourMessage, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(window)));
  }
  RECT client{};
  GetClientRect(window, &client);
  // A return inside draw ends just the lambda, so the old font is still put back and EndPaint
  // still runs.
  draw(dc, client, brush);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

// What every control of this file answers alike: the font, enabling and
// the background (painted with the rest).
bool CommonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return true;
    case WM_SETFONT:
      With(window, [&](SControl& c) { c.font = reinterpret_cast<HFONT>(wParam); });
      if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
      return true;
    // Answers the font as it was set, so null while the default font is in use, not the font
    // FontOf would choose.
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(With(window, [](SControl& c) { return c.font; })); return true;
    // TRUE says the background is done, so nothing is erased beforehand; the paint code has to
    // cover the client area itself.
    case WM_ERASEBKGND: *result = TRUE; return true;
    default: return false;
  }
}

// Paints an owner-drawn control: WM_DRAWITEM to the parent with a DC on
// the control's surface.
void OwnerDraw(HWND window, UINT type, UINT itemState) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  DRAWITEMSTRUCT drawing{};
  drawing.CtlType = type;
  drawing.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  drawing.itemAction = ODA_DRAWENTIRE;
  drawing.itemState = itemState;
  drawing.hwndItem = window;
  drawing.hDC = dc;
  GetClientRect(window, &drawing.rcItem);
  HWND parent = GetParent(window);
  // The parent draws synchronously, while the DC and the structure on this stack are still valid.
  // Without a parent nothing is drawn, but BeginPaint and EndPaint still mark the area as painted,
  // so WM_PAINT does not keep coming.
  if (parent != nullptr) SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(drawing.CtlID), reinterpret_cast<LPARAM>(&drawing));
  EndPaint(window, &paint);
}

// To be called after the record is updated and outside With, since it calls out to other code.
void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Buttons.

DWORD ButtonType(HWND window) { return Style(window) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

void SetCheck(HWND window, WPARAM check) {
  // exchange stores the new value and returns the old one, so setting the same state again causes
  // no notification and no repaint.
  const bool changed = With(window, [&](SControl& c) { return std::exchange(c.check, check) != check; });
  if (changed) Changed(window);
}

// Clears the automatic radio buttons of the button's group but itself.
void ClearRadioGroup(HWND button) {
  HWND parent = GetParent(button);
  if (parent == nullptr) return;
  // The group runs from the WS_GROUP control at or before the button to the
  // next WS_GROUP control.
  HWND start = button;
  // Walks back until a WS_GROUP control is found, or to the first sibling when there is none. With
  // A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, start ends at A, and the second loop visits A,
  // B and C and stops at D.
  for (HWND at = button; at != nullptr; at = GetWindow(at, GW_HWNDPREV)) {
    start = at;
    if ((Style(at) & WS_GROUP) != 0) break;
  }
  for (HWND at = start; at != nullptr; at = GetWindow(at, GW_HWNDNEXT)) {
    if (at != start && (Style(at) & WS_GROUP) != 0) break;
    if (at != button && XxxIsRecordWindow(at) && (Style(at) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
      char name[16] = "";
      GetClassNameA(at, name, sizeof name);
      // The class must be checked as well as the style, because the low style bits mean other
      // things elsewhere: a static with SS_WHITEFRAME has the same value 9 as BS_AUTORADIOBUTTON.
      // Class names compare without regard to case.
      if (strcasecmp(name, "Button") == 0) SetCheck(at, BST_UNCHECKED);
    }
  }
}

// Carries out a click from the mouse, the space bar or BM_CLICK. The automatic types change their
// state first, so a parent that reads BM_GETCHECK in its BN_CLICKED handler gets the new state;
// the other types leave the change to the parent.
void Click(HWND window) {
  const DWORD type = ButtonType(window);
  if (type == BS_AUTOCHECKBOX) {
    SetCheck(window, With(window, [](SControl& c) { return c.check; }) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  } else if (type == BS_AUTO3STATE) {
    // Cycles through unchecked (0), checked (1) and indeterminate (2), then back to 0.
    SetCheck(window, (With(window, [](SControl& c) { return c.check; }) + 1) % 3);
  } else if (type == BS_AUTORADIOBUTTON) {
    SetCheck(window, BST_CHECKED);
    // Runs before BN_CLICKED goes out, so the parent finds one checked button in the group and not
    // two.
    ClearRadioGroup(window);
  }
  XxxNotifyParent(window, BN_CLICKED);
}

void SetPressed(HWND window, bool pressed) {
  const bool changed = With(window, [&](SControl& c) { return std::exchange(c.pressed, pressed) != pressed; });
  if (changed) Changed(window);
}

void PaintButton(HWND window) {
  const DWORD style = Style(window);
  const DWORD type = style & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // A copy, so the drawing below, which sends messages to the parent, runs without the lock.
  SControl state = With(window, [](SControl& c) { return c; });
  const std::string text = Text(window);
  if (type == BS_OWNERDRAW) {
    OwnerDraw(window, ODT_BUTTON,
              (state.pressed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (GetFocus() == window ? ODS_FOCUS : 0));
    return;
  }
  Paint(window, WM_CTLCOLORBTN, [&](HDC dc, RECT client, HBRUSH brush) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // A check box or radio button with BS_PUSHLIKE takes this branch too, and stays sunk while it
    // is checked.
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE) != 0) {
      RECT face = client;
      if (type == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The default button's dark frame takes the outermost pixel, so the face is drawn one
        // pixel smaller on every side.
        InflateRect(&face, -1, -1);
      }
      const bool down = state.pressed || ((style & BS_PUSHLIKE) != 0 && state.check == BST_CHECKED);
      DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
      RECT label = face;
      if (down) OffsetRect(&label, 1, 1);
      DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      if (GetFocus() == window) {
        RECT focus = face;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
      }
      return;
    }
    FillRect(dc, &client, brush);
    if (type == BS_GROUPBOX) {
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      // The frame starts at half the caption's height, so its top line runs through the middle of
      // the caption: a caption 16 pixels high puts the line at 8.
      RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      if (!text.empty()) {
        // The fill wipes the frame line behind the caption, with 2 pixels to spare on both sides.
        // For a caption 40 wide in a client area starting at 0 it covers 8 to 52, and the text
        // then goes into 10 to 50.
        RECT label{client.left + 8, client.top, client.left + 8 + extent.cx + 4, client.top + extent.cy};
        FillRect(dc, &label, brush);
        InflateRect(&label, -2, 0);
        DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT);
      }
      return;
    }
    if (IsCheck(type) || IsRadio(type)) {
      RECT box{client.left, client.top, client.left + 13, client.bottom};
      UINT flags = IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
      if (state.check != BST_UNCHECKED) flags |= DFCS_CHECKED;
      if (state.pressed) flags |= DFCS_PUSHED;
      if (!enabled) flags |= DFCS_INACTIVE;
      DrawFrameControl(dc, &box, DFC_BUTTON, flags);
      // The label begins 4 pixels after the 13-pixel box.
      RECT label{client.left + 17, client.top, client.right, client.bottom};
      DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    }
  });
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (CommonMessage(window, message, wParam, lParam, &common)) return common;
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies under it.
      if (ButtonType(window) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETDLGCODE: {
      const DWORD type = ButtonType(window);
      // A dialog reads these codes to tell which button is the default one and which could become
      // it when the focus moves.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK: return static_cast<LRESULT>(With(window, [](SControl& c) { return c.check; }));
    case BM_SETCHECK:
      if (IsCheck(ButtonType(window)) || IsRadio(ButtonType(window)) || (Style(window) & BS_PUSHLIKE) != 0) {
        // Values above BST_INDETERMINATE (2) count as checked, which keeps the stored state within
        // 0 to 2 for the cycle in Click.
        SetCheck(window, wParam > BST_INDETERMINATE ? BST_CHECKED : wParam);
      }
      return 0;
    case BM_GETSTATE: {
      const SControl state = With(window, [](SControl& c) { return c; });
      // The check state fills the low two bits and the flags sit above it: checked, pressed and
      // focused gives 1 + 4 + 8 = 13.
      return static_cast<LRESULT>(state.check) | (state.pressed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: SetPressed(window, wParam != 0); return 0;
    case BM_SETSTYLE: {
      // Replaces the type bits alone; the window styles and the other button flags stay as they
      // were.
      const DWORD style = (Style(window) & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
      if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(window)) Click(window);
      return 0;
    case BM_SETIMAGE: {
      HBITMAP previous = With(window, [&](SControl& c) { return std::exchange(c.image, reinterpret_cast<HBITMAP>(lParam)); });
      InvalidateRect(window, nullptr, TRUE);
      // The old handle goes back to the caller, who still owns it and may want to free it.
      return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(With(window, [](SControl& c) { return c.image; }));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (ButtonType(window) == BS_GROUPBOX) return 0;
      // With the capture the button also gets moves and the release outside its area, which is how
      // a press can be called off by dragging away.
      SetCapture(window);
      if (GetFocus() != window) SetFocus(window);
      // Set once SetCapture and SetFocus have returned, so the messages they send are over before
      // the press begins.
      With(window, [](SControl& c) { c.tracking = true; });
      SetPressed(window, true);
      return 0;
    case WM_MOUSEMOVE:
      if (With(window, [](SControl& c) { return c.tracking; })) {
        RECT client{};
        GetClientRect(window, &client);
        // Dragging out lifts the button and dragging back in presses it again; WM_LBUTTONUP reads
        // this result to decide on the click.
        SetPressed(window, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      // Tracking ends before the capture is released. ReleaseCapture brings WM_CAPTURECHANGED to
      // this same button, which then finds nothing left to undo. A release without a press on this
      // button is ignored.
      const bool tracking = With(window, [](SControl& c) { return std::exchange(c.tracking, false); });
      if (!tracking) return 0;
      // Must be read before SetPressed clears it.
      const bool inside = With(window, [](SControl& c) { return c.pressed; });
      SetPressed(window, false);
      if (GetCapture() == window) ReleaseCapture();
      // The click comes last because the parent may destroy the button in its handler; the
      // messages sent just before may have done so already, hence IsWindow.
      if (inside && IsWindow(window)) Click(window);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window abandons the press without a click.
      With(window, [](SControl& c) { c.tracking = false; });
      SetPressed(window, false);
      return 0;
    case WM_KEYDOWN:
      // Key repeat does no harm, as SetPressed acts on a change alone. The click waits for the key
      // to come up.
      if (wParam == VK_SPACE) SetPressed(window, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && With(window, [](SControl& c) { return c.pressed; })) {
        SetPressed(window, false);
        Click(window);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // If the focus leaves while space is held, the press is dropped, so a later key release
      // finds pressed false and does not click. Both focus messages repaint because of the focus
      // rectangle.
      if (message == WM_KILLFOCUS) SetPressed(window, false);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // The default handling stores the text that PaintButton reads back through Text, so it must
      // come before the repaint.
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: PaintButton(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Statics.

void PaintStatic(HWND window) {
  const DWORD style = Style(window);
  const DWORD type = style & SS_TYPEMASK;
  const std::string text = Text(window);
  HBITMAP image = With(window, [](SControl& c) { return c.image; });
  if (type == SS_OWNERDRAW) {
    OwnerDraw(window, ODT_STATIC, 0);
    return;
  }
  Paint(window, WM_CTLCOLORSTATIC, [&](HDC dc, RECT client, HBRUSH brush) {
    switch (type) {
      // The rectangles, frames and etched lines use system colours and return before the parent's
      // brush is applied.
      case SS_BLACKRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
      case SS_GRAYRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); return;
      case SS_WHITERECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return;
      case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
      case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); return;
      case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return;
      case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); return;
      case SS_ETCHEDHORZ: DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP); return;
      case SS_ETCHEDVERT: DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT); return;
      default: break;
    }
    FillRect(dc, &client, brush);
    if (type == SS_BITMAP) {
      if (image == nullptr) return;
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ before = SelectObject(source, image);
      SXxxGdiPixels pixels{};
      XxxGdiBitmapPixels(image, &pixels);
      LONG x = 0, y = 0;
      if ((style & SS_CENTERIMAGE) != 0) {
        // A client area 100 wide and a bitmap 40 wide give x = 30. A bitmap 140 wide gives -20,
        // which cuts the same amount off both sides.
        x = (client.right - pixels.width) / 2;
        y = (client.bottom - pixels.height) / 2;
      }
      BitBlt(dc, x, y, pixels.width, pixels.height, source, 0, 0, SRCCOPY);
      // A bitmap must be out of the memory DC before the DC goes, and it remains the caller's.
      SelectObject(source, before);
      DeleteDC(source);
      return;
    }
    SetBkMode(dc, TRANSPARENT);
    UINT format = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
      format |= DT_SINGLELINE;
    } else {
      format |= DT_WORDBREAK;
      if (type == SS_CENTER) format |= DT_CENTER;
      if (type == SS_RIGHT) format |= DT_RIGHT;
    }
    // For text SS_CENTERIMAGE means centred vertically, which DrawTextA does for a single line
    // only, so word wrapping is given up. The types that are single-line already are left alone.
    if ((style & SS_CENTERIMAGE) != 0 && (format & DT_SINGLELINE) == 0) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // Comes after the parent's colour choice and so overrides it for a disabled control.
    if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), -1, &client, format);
  });
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (CommonMessage(window, message, wParam, lParam, &common)) return common;
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to what lies beneath, so a label does not block
      // it.
      if ((Style(window) & SS_NOTIFY) == 0) return HTTRANSPARENT;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if ((Style(window) & SS_NOTIFY) != 0) XxxNotifyParent(window, STN_CLICKED);
      return 0;
    case STM_SETIMAGE: {
      // Other image kinds are refused with 0 and leave the stored bitmap as it was.
      if (wParam != IMAGE_BITMAP) return 0;
      HBITMAP previous = With(window, [&](SControl& c) { return std::exchange(c.image, reinterpret_cast<HBITMAP>(lParam)); });
      Changed(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(With(window, [](SControl& c) { return c.image; }));
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: PaintStatic(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Edits.

// Stores the edit's text in the window (so that GetWindowTextA reads it)
// and tells the parent.
void EditChanged(HWND window, const std::string& text, bool notify) {
  // The window's copy is updated first, so a parent that calls GetWindowTextA on EN_UPDATE or
  // EN_CHANGE reads the new text. EN_UPDATE goes out before the repaint is asked for, EN_CHANGE
  // after it.
  XxxStoreWindowText(window, text.c_str());
  With(window, [](SControl& c) { c.modified = true; });
  if (notify) XxxNotifyParent(window, EN_UPDATE);
  Changed(window);
  if (notify) XxxNotifyParent(window, EN_CHANGE);
}

// Replaces the selection with text, within the limit: the part that fits
// goes in; answers false when something was cut (EN_MAXTEXT).
bool ReplaceSelection(HWND window, std::string insert) {
  bool cut = false;
  bool changed = false;
  std::string text;
  With(window, [&](SControl& c) {
    // Text "hello" with bytes 1 to 3 selected, a limit of 6 and "abcd" to insert: kept is 3 and
    // room is 3, so "abc" goes in, the text becomes "habclo" and the caret stands at 4.
    const size_t start = std::min({c.anchor, c.caret, c.text.size()});
    const size_t end = std::min(std::max(c.anchor, c.caret), c.text.size());
    const size_t kept = c.text.size() - (end - start);
    // Text set by WM_SETTEXT may already exceed the limit; room is then 0, where a plain
    // subtraction would wrap round to a huge number.
    const size_t room = c.limit > kept ? c.limit - kept : 0;
    if (insert.size() > room) {
      insert.resize(room);
      cut = true;
    }
    changed = end > start || !insert.empty();
    c.text.replace(start, end - start, insert);
    c.anchor = c.caret = start + insert.size();
    text = c.text;
  });
  // Runs after the lock is released, on the copy of the text. Replacing nothing with nothing sends
  // no notification.
  if (changed) EditChanged(window, text, true);
  return !cut;
}

bool Digits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void MoveCaret(HWND window, size_t to, bool extend) {
  With(window, [&](SControl& c) {
    // Clamping here lets callers pass one position too far, as VK_RIGHT does at the end. Without
    // extend the anchor follows, which drops the selection.
    c.caret = std::min(to, c.text.size());
    if (!extend) c.anchor = c.caret;
  });
  Changed(window);
}

// The character offset under a client point (one-line layout by advances).
size_t OffsetAt(HWND window, LONG x) {
  const std::string text = With(window, [](SControl& c) { return c.text; });
  HDC dc = GetDC(nullptr);
  SelectObject(dc, FontOf(window));
  size_t best = text.size();
  // PaintEdit starts its text 2 pixels from the left edge, and this must stay in step with it.
  LONG left = 2;
  for (size_t i = 0; i < text.size(); ++i) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str() + i, 1, &size);
    // The left half of a character gives the offset before it, the right half the one after. With
    // characters 8 wide, x = 5 gives 0 and x = 7 gives 1; a point beyond the text gives its
    // length.
    if (x < left + size.cx / 2) {
      best = i;
      break;
    }
    left += size.cx;
  }
  ReleaseDC(nullptr, dc);
  return best;
}

void PaintEdit(HWND window) {
  const DWORD style = Style(window);
  const SControl state = With(window, [](SControl& c) { return c; });
  // Read-only and disabled edits ask the parent for the static colours, as Windows' own edits do.
  const bool readOnly = (style & ES_READONLY) != 0 || !IsWindowEnabled(window);
  Paint(window, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, [&](HDC dc, RECT client, HBRUSH brush) {
    FillRect(dc, &client, brush);
    RECT box = client;
    InflateRect(&box, -1, -1);
    box.left += 1;
    UINT format = DT_NOPREFIX;
    if ((style & ES_MULTILINE) != 0) {
      format |= DT_WORDBREAK;
    } else {
      format |= DT_SINGLELINE;
    }
    if ((style & ES_CENTER) != 0) format |= DT_CENTER;
    if ((style & ES_RIGHT) != 0) format |= DT_RIGHT;
    if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, state.text.c_str(), -1, &box, format);
    // The selection of a one-line edit in the highlight colours.
    const size_t start = std::min(state.anchor, state.caret), end = std::max(state.anchor, state.caret);
    // The selected part is drawn a second time over the plain text. Its place is measured from the
    // left edge, so this is done for left-aligned, one-line text alone, and only with the focus.
    if (state.focused && (format & DT_SINGLELINE) != 0 && start < end && (format & (DT_CENTER | DT_RIGHT)) == 0) {
      SIZE before{}, selected{};
      GetTextExtentPoint32A(dc, state.text.c_str(), static_cast<int>(start), &before);
      GetTextExtentPoint32A(dc, state.text.c_str() + start, static_cast<int>(end - start), &selected);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      RECT clip = box;
      ExtTextOutA(dc, box.left + before.cx, box.top, ETO_CLIPPED, &clip, state.text.c_str() + start,
                  static_cast<UINT>(end - start), nullptr);
    }
  });
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT common = 0;
  if (CommonMessage(window, message, wParam, lParam, &common)) return common;
  const DWORD style = Style(window);
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case WM_CREATE: {
      const std::string text = Text(window);
      // Takes over the text the window was created with. It bypasses EditChanged, so the parent
      // gets no notification and the edit does not count as modified.
      With(window, [&](SControl& c) {
        c.text = text;
        c.anchor = c.caret = 0;
      });
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      // In a dialog Enter normally presses the default button; a multi-line edit with
      // ES_WANTRETURN claims the key for itself.
      if ((style & ES_MULTILINE) != 0 && msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
          (style & ES_WANTRETURN) != 0) {
        code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_SETTEXT: {
      const std::string text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
      With(window, [&](SControl& c) {
        c.text = text;
        c.anchor = c.caret = 0;
      });
      EditChanged(window, text, true);
      // Has to follow EditChanged, which sets the flag: text set by the program does not count as
      // the user's change.
      With(window, [](SControl& c) { c.modified = false; });
      return TRUE;
    }
    case WM_CHAR: {
      const auto character = static_cast<unsigned char>(wParam);
      if ((style & ES_READONLY) != 0) return 0;
      if (character == 8) {
        const bool removed = With(window, [](SControl& c) {
          // With nothing selected, backspace first selects the character before the caret and then
          // deletes it like any selection. In "ab\r\n" with the caret at 4 the anchor goes to 3,
          // then to 2, so both bytes of the line break go.
          if (c.anchor == c.caret && c.caret > 0) {
            c.anchor = c.caret - 1;
            // A line break goes whole.
            if (c.anchor > 0 && c.text.compare(c.anchor - 1, 2, "\r\n") == 0) --c.anchor;
          }
          return c.anchor != c.caret;
        });
        if (removed) ReplaceSelection(window, "");
        return 0;
      }
      std::string insert;
      if (character == 13) {
        if ((style & ES_MULTILINE) == 0) return 0;
        insert = "\r\n";
      } else if (character < 0x20 || character == 0x7F) {
        return 0;
      } else {
        char c = static_cast<char>(character);
        if ((style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        insert = std::string(1, c);
        if ((style & ES_NUMBER) != 0 && !Digits(insert)) return 0;
      }
      // Typed input goes in whole or not at all, while ReplaceSelection would cut it. With 9 bytes
      // of text and a limit of 10, Enter needs 2 bytes and is refused, so no lone "\r" is left
      // behind. Selected bytes count as free, since they are about to be replaced.
      const bool full = With(window, [&](SControl& c) {
        const size_t selected = std::max(c.anchor, c.caret) - std::min(c.anchor, c.caret);
        return c.text.size() - selected + insert.size() > c.limit;
      });
      if (full) {
        XxxNotifyParent(window, EN_MAXTEXT);
        return 0;
      }
      ReplaceSelection(window, insert);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      const SControl state = With(window, [](SControl& c) { return c; });
      switch (wParam) {
        // The offset is unsigned, so 0 must not be decremented.
        case VK_LEFT: MoveCaret(window, state.caret > 0 ? state.caret - 1 : 0, shift); break;
        case VK_RIGHT: MoveCaret(window, state.caret + 1, shift); break;
        case VK_HOME: MoveCaret(window, 0, shift); break;
        case VK_END: MoveCaret(window, state.text.size(), shift); break;
        case VK_DELETE:
          if ((style & ES_READONLY) != 0) break;
          if (state.anchor == state.caret) {
            if (state.caret >= state.text.size()) break;
            // Selects the next character, or both bytes of a line break, for ReplaceSelection to
            // remove. The anchor ends up after the caret, which is allowed.
            With(window, [](SControl& c) { c.anchor = c.caret + (c.text.compare(c.caret, 2, "\r\n") == 0 ? 2 : 1); });
          }
          ReplaceSelection(window, "");
          break;
        default: break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (GetFocus() != window) SetFocus(window);
      const size_t at = OffsetAt(window, GET_X_LPARAM(lParam));
      MoveCaret(window, at, (wParam & MK_SHIFT) != 0);
      // Lets a drag go on selecting when the pointer leaves the edit; WM_MOUSEMOVE then moves the
      // caret and keeps the anchor.
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == window && (wParam & MK_LBUTTON) != 0) MoveCaret(window, OffsetAt(window, GET_X_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
      With(window, [](SControl& c) { c.focused = true; });
      Changed(window);
      XxxNotifyParent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // The selection itself is kept, just not highlighted, and shows again when the focus
      // returns.
      With(window, [](SControl& c) { c.focused = false; });
      Changed(window);
      XxxNotifyParent(window, EN_KILLFOCUS);
      return 0;
    case EM_GETSEL: {
      const SControl state = With(window, [](SControl& c) { return c; });
      const DWORD start = static_cast<DWORD>(std::min(state.anchor, state.caret));
      const DWORD end = static_cast<DWORD>(std::max(state.anchor, state.caret));
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
      // The return value has 16 bits for each end, held at 65535, while the pointers get the full
      // offsets. A selection from 3 to 7 returns 0x00070003.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF))));
    }
    case EM_SETSEL: {
      // -1 as the start takes the selection away; -1 as the end is the end.
      const auto start = static_cast<LONG>(wParam), end = static_cast<LONG>(lParam);
      With(window, [&](SControl& c) {
        const size_t size = c.text.size();
        if (start < 0) {
          c.anchor = c.caret;
          return;
        }
        // Start 0 and end -1 select everything: on 5 bytes the anchor is 0 and the caret 5. A
        // start larger than the end is kept as it is, with the caret in front.
        c.anchor = std::min(static_cast<size_t>(start), size);
        c.caret = end < 0 ? size : std::min(static_cast<size_t>(end), size);
      });
      Changed(window);
      return 0;
    }
    case EM_REPLACESEL: {
      const std::string text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
      // Here the part that fits is inserted before the parent hears EN_MAXTEXT, unlike in WM_CHAR.
      if (!ReplaceSelection(window, text)) XxxNotifyParent(window, EN_MAXTEXT);
      return 0;
    }
    case EM_LIMITTEXT:
      // 0 asks for the largest limit. Text already in the edit is not shortened.
      With(window, [&](SControl& c) { c.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wParam); });
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(With(window, [](SControl& c) { return c.limit; }));
    case EM_GETMODIFY: return With(window, [](SControl& c) { return c.modified; }) ? TRUE : FALSE;
    case EM_SETMODIFY: With(window, [&](SControl& c) { c.modified = wParam != 0; }); return 0;
    case EM_SETREADONLY: {
      DWORD next = wParam != 0 ? (style | ES_READONLY) : (style & ~ES_READONLY);
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(next));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETLINECOUNT: {
      const std::string text = With(window, [](SControl& c) { return c.text; });
      if ((style & ES_MULTILINE) == 0) return 1;
      LRESULT lines = 1;
      // Each "\r\n" starts another line, so "a\r\nb\r\n" counts as 3 and an empty text as 1.
      for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
      return lines;
    }
    case EM_SCROLLCARET: return TRUE;
    case WM_PAINT: PaintEdit(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void RegisterOne(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSA cls{};
  cls.style = style;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = name;
  cls.hCursor = LoadCursorA(nullptr, std::strcmp(name, "Edit") == 0 ? IDC_IBEAM : IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}

}  // namespace controls
}  // namespace

int GetDlgCtrlID(HWND window) {
  // 0 is also a possible identifier, so the last error is what tells a bad handle apart.
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<int>(GetWindowLongPtrA(window, GWLP_ID));
}

void XxxNotifyParent(HWND control, WORD code) {
  // For a window that is not a child GetParent may answer its owner, which should not receive the
  // WM_COMMAND.
  if ((controls::Style(control) & WS_CHILD) == 0) return;
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  // The low word holds the identifier and the high word the code: control 100 with EN_CHANGE
  // (0x0300) gives 0x03000064. The parent handles it before this returns and may destroy the
  // control, so callers should touch the window afterwards with care.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

void XxxRegisterStandardControlClasses() {
  // With CS_DBLCLKS the second press of a quick pair comes as WM_LBUTTONDBLCLK; ButtonProc treats
  // it as a press of its own, so fast clicking counts every click.
  controls::RegisterOne("Button", controls::ButtonProc, CS_DBLCLKS | CS_PARENTDC);
  controls::RegisterOne("Static", controls::StaticProc, CS_PARENTDC);
  controls::RegisterOne("Edit", controls::EditProc, CS_DBLCLKS | CS_PARENTDC);
}
