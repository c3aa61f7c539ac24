/*
 * Three window procedures implement progress bars, up-down controls and track bars over one shared
 * map from window to range record. Messages change the record through With under a mutex;
 * repainting and messages to the parent follow after the lock is released, because the parent may
 * call straight back into the control. The record is made on first use and dropped at
 * WM_NCDESTROY. A separate part puts an in-place label editor over a view by replacing the
 * procedure of an Edit window, and keeps its own map and mutex.
 */
#include "platform/win32/Win32CommonControls.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace {
namespace common {

// One record serves all three controls, and each uses only the fields it needs. The low end may be
// greater than the high end, which makes a reversed range, so code that needs the smaller end must
// take the minimum.
struct SRange {
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;
  HWND buddy = nullptr;
  int frequency = 1;     // track bars: a tick every this many
  bool dragging = false;
};

struct SState {
  std::mutex lock;
  std::map<HWND, SRange> ranges;
};

SState& State() {
  static auto* state = new SState;  // lives until the process ends
  return *state;
}

// Runs f on the window's record with the lock held and returns a copy of its result. The mutex is
// not recursive: f must not call With again or send messages. A window without a record gets one
// with the default values.
template <typename F>
auto With(HWND window, F f) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.ranges[window]);
}

// Without this the map would grow with every control, and a new window that got the same handle
// value would start with the old range and position.
void Forget(HWND window) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.ranges.erase(window);
}

int Clamp(const SRange& range, int value) {
  // std::clamp needs its bounds in order, so a reversed range such as 100 to 0 is sorted first.
  return std::clamp(value, std::min(range.low, range.high), std::max(range.low, range.high));
}

// Called after With has returned, never from inside it, so the lock is not held while other code
// learns of the change.
void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

// ---------------------------------------------------------------------------
// Progress bars.

LRESULT SetProgress(HWND window, int position) {
  const int previous = With(window, [&](SRange& r) {
    const int old = r.position;
    r.position = Clamp(r, position);
    return old;
  });
  Changed(window);
  return previous;
}

LRESULT ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The older message packs both limits into lParam as unsigned 16-bit halves; the 32-bit form
      // carries one limit in each parameter.
      const int low = message == PBM_SETRANGE ? LOWORD(static_cast<DWORD_PTR>(lParam)) : static_cast<int>(wParam);
      const int high = message == PBM_SETRANGE ? HIWORD(static_cast<DWORD_PTR>(lParam)) : static_cast<int>(lParam);
      const LRESULT previous = With(window, [&](SRange& r) {
        const LRESULT old = MAKELONG(static_cast<WORD>(r.low), static_cast<WORD>(r.high));
        r.low = low;
        r.high = high;
        // A narrower range pulls the position in with it: 80 becomes 50 when the range changes to
        // 0 to 50.
        r.position = Clamp(r, r.position);
        return old;
      });
      Changed(window);
      return previous;
    }
    case PBM_SETPOS: return SetProgress(window, static_cast<int>(wParam));
    // The inner With finishes and releases the lock before SetProgress takes it again. Nesting the
    // two would deadlock.
    case PBM_DELTAPOS: return SetProgress(window, With(window, [](SRange& r) { return r.position; }) + static_cast<int>(wParam));
    case PBM_SETSTEP: return With(window, [&](SRange& r) { return static_cast<LRESULT>(std::exchange(r.step, static_cast<int>(wParam))); });
    case PBM_STEPIT: {
      // Past the maximum the bar starts again at the minimum.
      const SRange range = With(window, [](SRange& r) { return r; });
      int next = range.position + range.step;
      // The part beyond the maximum carries over: in 0 to 100, position 95 with step 10 gives 105,
      // and the bar restarts at 5. SetProgress still clamps the result, for a step larger than the
      // range.
      if (next > std::max(range.low, range.high)) next = std::min(range.low, range.high) + (next - std::max(range.low, range.high));
      return SetProgress(window, next);
    }
    case PBM_GETRANGE: return With(window, [&](SRange& r) -> LRESULT { return wParam != 0 ? r.low : r.high; });
    case PBM_GETPOS: return With(window, [](SRange& r) -> LRESULT { return r.position; });
    // The paint code fills the whole client area, so a separate erase would only cause flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc == nullptr) return 0;
      const SRange range = With(window, [](SRange& r) { return r; });
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
      const int span = range.high - range.low;
      // At 200 pixels wide, position 25 of 0 to 100 fills 200 * 25 / 100 = 50 pixels. In a
      // reversed range both differences are negative, so the result is still positive. An empty
      // range draws no bar and avoids a division by zero.
      const LONG filled = span != 0 ? static_cast<LONG>(static_cast<long long>(client.right) * (range.position - range.low) / span) : 0;
      RECT bar{0, 0, std::clamp<LONG>(filled, 0, client.right), client.bottom};
      FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Up-down controls.

void ShowInBuddy(HWND window) {
  const SRange range = With(window, [](SRange& r) { return r; });
  // The position goes to the buddy as text but is never read back from it. The buddy is a separate
  // window and may already be gone, hence the IsWindow test.
  if ((Style(window) & UDS_SETBUDDYINT) == 0 || range.buddy == nullptr || !IsWindow(range.buddy)) return;
  SetWindowTextA(range.buddy, std::to_string(range.position).c_str());
}

// A step asked for by the user: towards the maximum (up) or the minimum.
void UserStep(HWND window, bool up) {
  const SRange range = With(window, [](SRange& r) { return r; });
  if (range.low == range.high) return;
  // Up means towards the high end, whichever way the range runs: in 0 to 100 it adds 1, in 100 to
  // 0 it subtracts 1.
  const int delta = (range.high > range.low) == up ? 1 : -1;
  NMUPDOWN note{};
  note.hdr.hwndFrom = window;
  note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  note.hdr.code = UDN_DELTAPOS;
  note.iPos = range.position;
  note.iDelta = delta;
  HWND parent = GetParent(window);
  if (parent != nullptr &&
      SendMessageA(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note)) != 0) {
    return;  // refused
  }
  const int low = std::min(range.low, range.high), high = std::max(range.low, range.high);
  // The delta is read back from the notification, so the parent can change the size of the step as
  // well as refuse it.
  int next = range.position + note.iDelta;
  // With UDS_WRAP a step up from 100 in 0 to 100 goes to 0; without it the position stays at 100.
  if (next > high) next = (Style(window) & UDS_WRAP) != 0 ? low : high;
  if (next < low) next = (Style(window) & UDS_WRAP) != 0 ? high : low;
  // A step that is held at the end of the range changes nothing, so there is no repaint and no
  // scroll message.
  if (next == range.position) return;
  With(window, [&](SRange& r) { r.position = next; });
  Changed(window);
  ShowInBuddy(window);
  if (parent != nullptr) {
    // The parent hears of the step only after the record and the buddy hold the new value, so a
    // handler that asks for the position gets the new one.
    SendMessageA(parent, (Style(window) & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)), reinterpret_cast<LPARAM>(window));
  }
}

LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case UDM_SETRANGE32:
      With(window, [&](SRange& r) {
        r.low = static_cast<int>(wParam);
        r.high = static_cast<int>(lParam);
        r.position = Clamp(r, r.position);
      });
      Changed(window);
      return 0;
    case UDM_GETRANGE32:
      With(window, [&](SRange& r) {
        // Either pointer may be null when the caller wants only one limit.
        if (wParam != 0) *reinterpret_cast<int*>(wParam) = r.low;
        if (lParam != 0) *reinterpret_cast<int*>(lParam) = r.high;
      });
      return 0;
    case UDM_SETPOS32: {
      const LRESULT previous = With(window, [&](SRange& r) {
        const int old = r.position;
        r.position = Clamp(r, static_cast<int>(lParam));
        return old;
      });
      Changed(window);
      ShowInBuddy(window);
      return previous;
    }
    case UDM_GETPOS32:
      // lParam points to an error flag for the caller; the stored position is always available, so
      // it is cleared.
      if (lParam != 0) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return With(window, [](SRange& r) -> LRESULT { return r.position; });
    case UDM_SETBUDDY: {
      const HWND previous = With(window, [&](SRange& r) { return std::exchange(r.buddy, reinterpret_cast<HWND>(wParam)); });
      // A new buddy shows the current position at once, without waiting for the next step.
      ShowInBuddy(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(With(window, [](SRange& r) { return r.buddy; }));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {  // a quick second click is one more step
      RECT client{};
      GetClientRect(window, &client);
      const bool horizontal = (Style(window) & UDS_HORZ) != 0;
      // Client y grows downwards, so the upper half steps up; in a horizontal control the right
      // half does.
      const bool up = horizontal ? GET_X_LPARAM(lParam) >= client.right / 2 : GET_Y_LPARAM(lParam) < client.bottom / 2;
      UserStep(window, up);
      return 0;
    }
    case WM_KEYDOWN:
      if ((Style(window) & UDS_ARROWKEYS) != 0 && (wParam == VK_UP || wParam == VK_DOWN)) UserStep(window, wParam == VK_UP);
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc == nullptr) return 0;
      RECT client{};
      GetClientRect(window, &client);
      const bool horizontal = (Style(window) & UDS_HORZ) != 0;
      RECT first = client, second = client;
      if (horizontal) {
        first.right = second.left = client.right / 2;
      } else {
        first.bottom = second.top = client.bottom / 2;
      }
      DrawFrameControl(dc, &first, DFC_SCROLL, horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP);
      DrawFrameControl(dc, &second, DFC_SCROLL, horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN);
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Track bars.

constexpr LONG kChannelInset = 8;

bool Vertical(HWND window) { return (Style(window) & TBS_VERT) != 0; }

// The position under a client point along the channel.
int PositionAt(HWND window, LPARAM lParam) {
  RECT client{};
  GetClientRect(window, &client);
  const SRange range = With(window, [](SRange& r) { return r; });
  const LONG along = Vertical(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
  const LONG length = (Vertical(window) ? client.bottom : client.right) - 2 * kChannelInset;
  // A window too short for its insets, or an empty range, would lead to a division by zero or
  // less.
  if (length <= 0 || range.high == range.low) return range.low;
  const long long offset = std::clamp<long long>(along - kChannelInset, 0, length);
  const long long span = static_cast<long long>(range.high) - range.low;
  // Adding half the length rounds to the nearest position in a rising range. For a client 216 wide
  // the channel is 200 long: a click at x = 58 has offset 50, and in 0 to 100 (50 * 100 + 100) /
  // 200 gives 25.
  return Clamp(range, static_cast<int>(range.low + (offset * span + (length / 2)) / length));
}

void Scroll(HWND window, WORD code, int position) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  // The message has room for only the low 16 bits of the position, so 70000 arrives as 4464. A
  // parent with larger ranges has to ask with TBM_GETPOS.
  SendMessageA(parent, Vertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
               reinterpret_cast<LPARAM>(window));
}

// Moves the thumb as the user does: TB_THUMBTRACK when the position changed.
void Track(HWND window, int position) {
  const bool changed = With(window, [&](SRange& r) {
    const int before = r.position;
    r.position = Clamp(r, position);
    return r.position != before;
  });
  // Mouse moves within the same position stay silent, so the parent is not flooded during a drag.
  if (!changed) return;
  Changed(window);
  Scroll(window, TB_THUMBTRACK, With(window, [](SRange& r) { return r.position; }));
}

LRESULT TrackBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    // Claims the arrow keys, which dialog navigation would otherwise use to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return With(window, [](SRange& r) -> LRESULT { return r.position; });
    case TBM_GETRANGEMIN: return With(window, [](SRange& r) -> LRESULT { return r.low; });
    case TBM_GETRANGEMAX: return With(window, [](SRange& r) -> LRESULT { return r.high; });
    case TBM_SETPOS:
      // A position set by the program repaints the bar but sends the parent nothing; only user
      // actions send scroll messages.
      With(window, [&](SRange& r) { r.position = Clamp(r, static_cast<int>(lParam)); });
      Changed(window);
      return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      With(window, [&](SRange& r) {
        if (message == TBM_SETRANGE) {
          r.low = LOWORD(static_cast<DWORD_PTR>(lParam));
          r.high = HIWORD(static_cast<DWORD_PTR>(lParam));
        } else if (message == TBM_SETRANGEMIN) {
          r.low = static_cast<int>(lParam);
        } else {
          r.high = static_cast<int>(lParam);
        }
        r.position = Clamp(r, r.position);
      });
      Changed(window);
      return 0;
    case TBM_SETTICFREQ:
      With(window, [&](SRange& r) { r.frequency = std::max(1, static_cast<int>(wParam)); });
      Changed(window);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      // With the capture, the drag goes on when the pointer leaves the window, and the button
      // release still arrives here.
      SetCapture(window);
      With(window, [](SRange& r) { r.dragging = true; });
      Track(window, PositionAt(window, lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (With(window, [](SRange& r) { return r.dragging; })) Track(window, PositionAt(window, lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // The flag is read and cleared in one step before the capture is released. ReleaseCapture
      // sends WM_CAPTURECHANGED back into this procedure, which then finds no drag, so the parent
      // gets the closing pair of messages once. A capture lost to another window ends the drag the
      // same way.
      const bool dragging = With(window, [](SRange& r) { return std::exchange(r.dragging, false); });
      if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
      if (!dragging) return 0;
      const int position = With(window, [](SRange& r) { return r.position; });
      Scroll(window, TB_THUMBPOSITION, position);
      Scroll(window, TB_ENDTRACK, position);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool down = wParam == VK_RIGHT || wParam == VK_DOWN;
      if (!down && wParam != VK_LEFT && wParam != VK_UP) return 0;
      const int before = With(window, [](SRange& r) { return r.position; });
      With(window, [&](SRange& r) { r.position = Clamp(r, r.position + (down ? 1 : -1)); });
      const int after = With(window, [](SRange& r) { return r.position; });
      if (after != before) Changed(window);
      // The parent is told of each arrow key even at the end of the range, where the position does
      // not move and nothing is repainted.
      Scroll(window, down ? TB_LINEDOWN : TB_LINEUP, after);
      Scroll(window, TB_ENDTRACK, after);
      return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc == nullptr) return 0;
      const SRange range = With(window, [](SRange& r) { return r; });
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
      const bool vertical = Vertical(window);
      const LONG length = (vertical ? client.bottom : client.right) - 2 * kChannelInset;
      const LONG middle = (vertical ? client.right : client.bottom) / 2;
      RECT channel = vertical ? RECT{middle - 2, kChannelInset, middle + 2, kChannelInset + std::max<LONG>(length, 0)}
                              : RECT{kChannelInset, middle - 2, kChannelInset + std::max<LONG>(length, 0), middle + 2};
      DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
      const long long span = static_cast<long long>(range.high) - range.low;
      // The reverse of PositionAt: with a channel of 200, position 25 of 0 to 100 puts the thumb's
      // centre at 8 + 50 = 58.
      const LONG at = kChannelInset + (span != 0 ? static_cast<LONG>((range.position - range.low) * length / span) : 0);
      RECT thumb = vertical ? RECT{middle - 8, at - 4, middle + 8, at + 4} : RECT{at - 4, middle - 8, at + 4, middle + 8};
      DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void RegisterOne(const char* name, WNDPROC proc) {
  WNDCLASSA cls{};
  // A quick second press arrives as WM_LBUTTONDBLCLK under this style, which is why the up-down
  // procedure handles that message like a press.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = name;
  XxxRegisterRecordClass(&cls);
}

}  // namespace common
}  // namespace

namespace {
namespace labeledit {

// What the replaced procedure needs for one edit: the view to report to, the procedure the window
// had before, and the callback. A null own marks an edit that is not in the map.
struct SEdit {
  HWND view = nullptr;
  WNDPROC own = nullptr;
  PFNXXXLABELEDITEND end = nullptr;
};

struct SEdits {
  std::mutex lock;
  std::map<HWND, SEdit> edits;
};

SEdits& Edits() {
  static auto* edits = new SEdits;  // lives until the process ends
  return *edits;
}

// Returns a copy, so the caller can go on after the record is erased and calls the callback
// without the lock.
SEdit Find(HWND edit) {
  SEdits& all = Edits();
  std::lock_guard<std::mutex> guard(all.lock);
  const auto found = all.edits.find(edit);
  return found != all.edits.end() ? found->second : SEdit{};
}

// Enter ends the edit with true, Escape with false, and losing the focus counts as true. The
// callback can run more than once for one edit: if Enter leaves the window open, a later loss of
// focus calls it again.
LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const SEdit owner = Find(edit);
  if (owner.own == nullptr) return DefWindowProcA(edit, message, wParam, lParam);
  switch (message) {
    // Asks for all keys, so that a dialog does not take Enter and Escape for its default and
    // cancel buttons.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(owner.own, edit, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        owner.end(owner.view, wParam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters that follow the Enter and Escape key presses are swallowed too, so the edit
      // does not act on them.
      if (wParam == '\r' || wParam == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit handles the loss of focus first, because the callback may destroy the window.
      const LRESULT result = CallWindowProcA(owner.own, edit, message, wParam, lParam);
      owner.end(owner.view, true);
      return result;
    }
    case WM_NCDESTROY: {
      {
        SEdits& all = Edits();
        std::lock_guard<std::mutex> guard(all.lock);
        all.edits.erase(edit);
      }
      // The old procedure still gets this last message; its address comes from the copy taken at
      // the top, not from the erased record.
      return CallWindowProcA(owner.own, edit, message, wParam, lParam);
    }
    default: break;
  }
  return CallWindowProcA(owner.own, edit, message, wParam, lParam);
}

}  // namespace labeledit
}  // namespace

HWND XxxCreateLabelEdit(HWND view, const RECT& rect, LPCSTR text, HFONT font, PFNXXXLABELEDITEND end) {
  // EditProc calls the callback without testing it, so a null one is refused here.
  if (end == nullptr) return nullptr;
  HWND edit = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect.left, rect.top,
                              std::max<LONG>(rect.right - rect.left, 40), rect.bottom - rect.top, view, nullptr, nullptr,
                              nullptr);
  if (edit == nullptr) return nullptr;
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const auto own = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labeledit::EditProc)));
  {
    labeledit::SEdits& all = labeledit::Edits();
    std::lock_guard<std::mutex> guard(all.lock);
    // The record must exist before the messages below are sent. Until then EditProc finds no old
    // procedure and passes everything to DefWindowProcA, and the selection would be lost.
    all.edits[edit] = labeledit::SEdit{view, own, end};
  }
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

std::string XxxLabelEditText(HWND edit) {
  const int length = GetWindowTextLengthA(edit);
  // GetWindowTextA counts the closing zero in its limit, so "abc" needs 4 bytes. The string is
  // then cut to the 3 characters copied.
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  const int copied = GetWindowTextA(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

// Fills in the header and returns the parent's answer, or 0 without a parent. The parent gets the
// address of head, so head may be the first member of a larger notification record; as the send
// waits for the answer, that record can live on the caller's stack.
LRESULT XxxSendNotify(HWND control, NMHDR* head, UINT code) {
  head->hwndFrom = control;
  head->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  head->code = code;
  HWND parent = GetParent(control);
  return parent != nullptr ? SendMessageA(parent, WM_NOTIFY, head->idFrom, reinterpret_cast<LPARAM>(head)) : 0;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Only checks the request: a wrong structure size or a class bit above 0xFF gives FALSE. The
  // classes themselves are registered by the function below.
  if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX) || (init->dwICC & ~0xFFu) != 0) return FALSE;
  return TRUE;
}

void XxxRegisterCommonControlClasses() {
  common::RegisterOne("msctls_progress32", common::ProgressProc);
  common::RegisterOne("msctls_updown32", common::UpDownProc);
  common::RegisterOne("msctls_trackbar32", common::TrackBarProc);
}
