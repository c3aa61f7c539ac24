/*
 * Implements scroll bars of two kinds: the "ScrollBar" control, which is a window of its own, and
 * the horizontal and vertical bars that belong to another window. Both share one locked store of
 * range, page and position, and the same geometry and hit-testing code. A press is recorded, moves
 * of the mouse turn into track positions, and the release ends it; each step is told to the parent
 * or to the owning window by WM_HSCROLL or WM_VSCROLL. Mouse input changes only the track
 * position: the thumb moves when the receiver sets a new position.
 */
#include "platform/win32/Win32ScrollBar.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace scrollbars {

// The range includes both ends, and a page of 0 means that no page size is set. The track is where
// a drag has brought the thumb, kept apart from the position until the program takes it over.
struct SBar {
  int low = 0;
  int high = 100;
  UINT page = 0;
  int position = 0;
  int track = 0;
};

// A press on the control, kept until the release.
enum class EPress { None, Arrow, Page, Thumb };

struct SControl {
  EPress press = EPress::None;
  int grab = 0;  // the thumb: where in it the press was, along the bar
};

// A press on a window's own bar (SB_HORZ or SB_VERT), kept until the
// release.
struct SOwnPress {
  HWND window = nullptr;
  int bar = SB_VERT;
  EPress press = EPress::None;
  int grab = 0;
};

// The mutex guards all three members. It is not recursive, so no message may be sent while it is
// held: a handler that calls SetScrollPos would lock it again.
struct SState {
  std::mutex lock;
  std::map<std::pair<HWND, int>, SBar> bars;  // (window, SB_HORZ / SB_VERT / SB_CTL)
  std::map<HWND, SControl> controls;
  SOwnPress own;
};

SState& State() {
  static auto* state = new SState;  // lives until the process ends
  return *state;
}

// Runs f on the bar under the lock and returns its result by value, so no reference into the map
// gets out. A bar not seen before is created with the defaults, 0 to 100 at position 0. f must not
// call WithBar, WithControl or anything else that takes the lock.
template <typename F>
auto WithBar(HWND window, int bar, F f) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.bars[{window, bar}]);
}

template <typename F>
auto WithControl(HWND window, F f) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.controls[window]);
}

void Forget(HWND window) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Relies on SB_HORZ, SB_VERT and SB_CTL being consecutive numbers.
  for (int bar = SB_HORZ; bar <= SB_CTL; ++bar) state.bars.erase({window, bar});
  state.controls.erase(window);
  if (state.own.window == window) state.own = SOwnPress{};
}

// The highest position the page allows.
int TopPosition(const SBar& bar) {
  // The last page must end at the highest value: a range of 0 to 99 with a page of 10 stops at 99
  // - 10 + 1 = 90. Without a page the position may reach high itself. The sum is done in 64 bits
  // so that extreme ranges do not overflow.
  const long long top = bar.page > 0 ? static_cast<long long>(bar.high) - bar.page + 1 : bar.high;
  // A page larger than the range would put the top below low; this keeps low <= top, which
  // std::clamp in Clamp requires.
  return static_cast<int>(std::max<long long>(top, bar.low));
}

int Clamp(const SBar& bar, int position) { return std::clamp(position, bar.low, TopPosition(bar)); }

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

bool IsControl(HWND window) {
  // A longer class name is cut to 15 characters and so cannot equal the 9 of "ScrollBar".
  char name[16] = "";
  return GetClassNameA(window, name, sizeof name) > 0 && XxxIsRecordWindow(window) &&
         std::string_view(name) == "ScrollBar";
}

// Which bar a call means, or -1 (with the last error set) when the window
// has no such bar.
int Resolve(HWND window, int bar) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // Failure is -1 because SB_HORZ is 0 and a valid answer. A window's own bar is accepted whether
  // or not its style shows it, so its values can be set beforehand.
  if (bar == SB_CTL ? IsControl(window) : (bar == SB_HORZ || bar == SB_VERT)) return bar;
  SetLastError(ERROR_INVALID_PARAMETER);
  return -1;
}

// Called after WithBar has returned, because the notification and the invalidation must run
// without the lock. For a window's own bars it does nothing.
void Changed(HWND window, int bar, BOOL redraw) {
  if (bar != SB_CTL) return;
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  if (redraw != FALSE) InvalidateRect(window, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// The control's geometry along its length.

struct SGeometry {
  LONG length = 0;  // the whole bar
  LONG arrow = 0;   // each arrow
  LONG thumbStart = 0;
  LONG thumbLength = 0;
};

bool Vertical(HWND window) { return (Style(window) & SBS_VERT) != 0; }

// Along a bar of the length (the control's, or a window's own bar as long
// as the client area is wide or high).
SGeometry GeometryAlong(LONG length, bool vertical, const SBar& bar) {
  // Example: length 200, arrows of 16, range 0 to 99, page 10, position 45. The channel is 168 and
  // the thumb 168 * 10 / 100 = 16 long. That leaves 152 of room for 90 steps, so the thumb starts
  // at 16 + 45 * 152 / 90 = 92.
  SGeometry g;
  g.length = length;
  // On a bar too short for two full arrows, each arrow gets half the length and the channel
  // shrinks to nothing or one pixel.
  g.arrow = std::min<LONG>(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), g.length / 2);
  const LONG channel = std::max<LONG>(g.length - 2 * g.arrow, 0);
  const long long span = static_cast<long long>(bar.high) - bar.low + 1;
  g.thumbLength = bar.page > 0 && span > 0 ? static_cast<LONG>(std::min<long long>(channel * static_cast<long long>(bar.page) / span, channel))
                                           : std::min<LONG>(g.arrow, channel);
  // The thumb stays at least 8 long so that it can be grabbed, except where the channel itself is
  // shorter.
  g.thumbLength = std::min<LONG>(std::max<LONG>(g.thumbLength, 8), channel);
  const long long steps = static_cast<long long>(TopPosition(bar)) - bar.low;
  const LONG room = channel - g.thumbLength;
  g.thumbStart = g.arrow + (steps > 0 ? static_cast<LONG>((static_cast<long long>(bar.position) - bar.low) * room / steps) : 0);
  return g;
}

SGeometry Geometry(HWND window, const SBar& bar) {
  RECT client{};
  GetClientRect(window, &client);
  return GeometryAlong(Vertical(window) ? client.bottom : client.right, Vertical(window), bar);
}

// What a press at the offset along the bar is, and the code it sends.
EPress PressAt(const SGeometry& g, LONG at, WORD* code) {
  *code = SB_PAGEDOWN;
  // With the 200 long bar of GeometryAlong's example, 0 to 15 is the first arrow, 16 to 91 page
  // up, 92 to 107 the thumb, 108 to 183 page down and the rest the last arrow. For the thumb the
  // code stays SB_PAGEDOWN, and callers must not send it.
  if (at < g.arrow) {
    *code = SB_LINEUP;
    return EPress::Arrow;
  }
  if (at >= g.length - g.arrow) {
    *code = SB_LINEDOWN;
    return EPress::Arrow;
  }
  if (at < g.thumbStart) {
    *code = SB_PAGEUP;
    return EPress::Page;
  }
  return at < g.thumbStart + g.thumbLength ? EPress::Thumb : EPress::Page;
}

// A window's own bar: its geometry and where a screen point lies along it.
SGeometry OwnGeometry(HWND window, int bar, const SBar& info) {
  RECT client{};
  GetClientRect(window, &client);
  return GeometryAlong(bar == SB_VERT ? client.bottom : client.right, bar == SB_VERT, info);
}

LONG OwnAlong(HWND window, int bar, POINT screen) {
  // The point was passed by value, so the conversion leaves the caller's screen point as it was.
  ScreenToClient(window, &screen);
  return bar == SB_VERT ? screen.y : screen.x;
}

// The message has room for the low 16 bits of the position only; a receiver with a larger range
// reads the full track by GetScrollInfo with SIF_TRACKPOS.
void TellOwn(HWND window, int bar, WORD code, int position) {
  SendMessageA(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

// The position whose thumb starts at the offset along the channel.
int PositionAt(const SGeometry& g, const SBar& bar, LONG thumbStart) {
  const LONG room = g.length - 2 * g.arrow - g.thumbLength;
  const long long steps = static_cast<long long>(TopPosition(bar)) - bar.low;
  // Covers a thumb that fills the channel and a range with nothing to scroll, and keeps the
  // division below from dividing by zero.
  if (room <= 0 || steps <= 0) return bar.low;
  const LONG offset = std::clamp<LONG>(thumbStart - g.arrow, 0, room);
  return Clamp(bar, bar.low + static_cast<int>((offset * steps + room / 2) / room));
}

// A control reports to its parent and passes its own handle in lParam, which is 0 for a window's
// own bar. Without a parent nothing is sent.
void Tell(HWND window, WORD code, int position) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return;
  SendMessageA(parent, Vertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
               reinterpret_cast<LPARAM>(window));
}

LONG Along(HWND window, LPARAM lParam) { return Vertical(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam); }

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // Draws from a copy, so the lock is not held during the drawing calls.
  const SBar bar = WithBar(window, SB_CTL, [](SBar& b) { return b; });
  const SGeometry g = Geometry(window, bar);
  const bool vertical = Vertical(window);
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_SCROLLBAR));
  const LONG across = vertical ? client.right : client.bottom;
  auto span = [&](LONG from, LONG to) { return vertical ? RECT{0, from, across, to} : RECT{from, 0, to, across}; };
  RECT first = span(0, g.arrow), last = span(g.length - g.arrow, g.length);
  DrawFrameControl(dc, &first, DFC_SCROLL, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  DrawFrameControl(dc, &last, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  // No thumb is drawn when the whole range fits on one page.
  if (g.thumbLength > 0 && TopPosition(bar) > bar.low) {
    RECT thumb = span(g.thumbStart, g.thumbStart + g.thumbLength);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  EndPaint(window, &paint);
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY: Forget(window); return 0;
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // Read before the new range is set, which may clamp the position; the message answers with
      // the old one.
      const int previous = GetScrollPos(window, SB_CTL);
      SetScrollRange(window, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), message == SBM_SETRANGEREDRAW);
      return previous;
    }
    case SBM_GETRANGE:
      WithBar(window, SB_CTL, [&](SBar& b) {
        if (wParam != 0) *reinterpret_cast<int*>(wParam) = b.low;
        if (lParam != 0) *reinterpret_cast<int*>(lParam) = b.high;
      });
      return 0;
    case SBM_SETSCROLLINFO: return SetScrollInfo(window, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(window, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick presses arrives as this message
    // and must count as a press too.
    case WM_LBUTTONDBLCLK: {
      const SBar bar = WithBar(window, SB_CTL, [](SBar& b) { return b; });
      const SGeometry g = Geometry(window, bar);
      const LONG at = Along(window, lParam);
      WORD code = SB_PAGEDOWN;
      const EPress press = PressAt(g, at, &code);
      WithControl(window, [&](SControl& c) {
        c.press = press;
        // Keeping the distance from the thumb's start stops the thumb from jumping to the pointer
        // on the first move.
        c.grab = at - g.thumbStart;
      });
      // Starting from the current position makes a release without a move report that position
      // unchanged.
      WithBar(window, SB_CTL, [](SBar& b) { b.track = b.position; });
      SetCapture(window);
      if (press != EPress::Thumb) Tell(window, code, 0);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const SControl control = WithControl(window, [](SControl& c) { return c; });
      if (control.press != EPress::Thumb || GetCapture() != window) return 0;
      const SBar bar = WithBar(window, SB_CTL, [](SBar& b) { return b; });
      const int track = PositionAt(Geometry(window, bar), bar, Along(window, lParam) - control.grab);
      if (track == bar.track) return 0;
      // Stored before the parent is told, so that it can read the new track while handling the
      // message.
      WithBar(window, SB_CTL, [&](SBar& b) { b.track = track; });
      Tell(window, SB_THUMBTRACK, track);
      return 0;
    }
    case WM_LBUTTONUP: {
      // The press is taken out before the capture is released, because the WM_CAPTURECHANGED case
      // resets it and the thumb's final position would then not be sent.
      const EPress press = WithControl(window, [](SControl& c) { return std::exchange(c.press, EPress::None); });
      if (GetCapture() == window) ReleaseCapture();
      if (press == EPress::None) return 0;
      if (press == EPress::Thumb) Tell(window, SB_THUMBPOSITION, WithBar(window, SB_CTL, [](SBar& b) { return b.track; }));
      Tell(window, SB_ENDSCROLL, 0);
      return 0;
    }
    // Losing the capture cancels the press: a later button release finds None and sends nothing.
    case WM_CAPTURECHANGED: WithControl(window, [](SControl& c) { c.press = EPress::None; }); return 0;
    // Paint fills the whole client area itself, so there is no need to erase first.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace scrollbars
}  // namespace

// Returns the position after clamping, not the previous one. The range is applied before the page
// and the page before the position, as each limits the next.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  using namespace scrollbars;
  if (Resolve(window, bar) < 0) return 0;
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int position = WithBar(window, bar, [&](SBar& b) {
    if ((info->fMask & SIF_RANGE) != 0) {
      b.low = info->nMin;
      // A maximum below the minimum gives a range of one value, so the span is at least 1.
      b.high = std::max(info->nMin, info->nMax);
    }
    if ((info->fMask & SIF_PAGE) != 0) {
      const long long span = static_cast<long long>(b.high) - b.low + 1;
      // A range of 0 to 9 with a page of 50 keeps a page of 10.
      b.page = static_cast<UINT>(std::min<long long>(info->nPage, span));
    }
    if ((info->fMask & SIF_POS) != 0) b.position = info->nPos;
    // Done even without SIF_POS, since a new range or page can leave the old position outside:
    // from 0 to 99, page 10, position 90, a cut to 0 to 49 moves the position to 40.
    b.position = Clamp(b, b.position);
    return b.position;
  });
  Changed(window, bar, redraw);
  return position;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  using namespace scrollbars;
  if (Resolve(window, bar) < 0) return FALSE;
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Fields whose mask bits are not set keep what the caller had in them.
  WithBar(window, bar, [&](SBar& b) {
    if ((info->fMask & SIF_RANGE) != 0) {
      info->nMin = b.low;
      info->nMax = b.high;
    }
    if ((info->fMask & SIF_PAGE) != 0) info->nPage = b.page;
    if ((info->fMask & SIF_POS) != 0) info->nPos = b.position;
    if ((info->fMask & SIF_TRACKPOS) != 0) info->nTrackPos = b.track;
  });
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  using namespace scrollbars;
  if (Resolve(window, bar) < 0) return 0;
  // Unlike SetScrollInfo, this gives back the position from before the change.
  const int previous = WithBar(window, bar, [&](SBar& b) { return std::exchange(b.position, Clamp(b, position)); });
  Changed(window, bar, redraw);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  using namespace scrollbars;
  if (Resolve(window, bar) < 0) return 0;
  return WithBar(window, bar, [](SBar& b) { return b.position; });
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  // Checked here because SetScrollInfo's 0 may be a failure or simply position 0.
  if (scrollbars::Resolve(window, bar) < 0) return FALSE;
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (GetScrollInfo(window, bar, &info) == FALSE) return FALSE;
  if (minimum != nullptr) *minimum = info.nMin;
  if (maximum != nullptr) *maximum = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) return ShowWindow(window, show != FALSE ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0u;
  if (bits == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  const DWORD next = show != FALSE ? (style | bits) : (style & ~bits);
  // An unchanged style skips the frame update. The flags make SetWindowPos ignore the zero
  // position and size, leaving just the frame to be worked out anew.
  if (next != style) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(next));
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

// The result is not limited to the rows that exist: a line up from 0 gives -1 and SB_BOTTOM gives
// count, so the caller clamps it. It returns false, with next untouched, for codes that move
// nothing, such as SB_ENDSCROLL.
bool XxxScrolledRow(WPARAM wParam, int top, int page, int count, int* next) {
  switch (LOWORD(wParam)) {
    case SB_LINEUP: *next = top - 1; return true;
    case SB_LINEDOWN: *next = top + 1; return true;
    // With a page of 0 a page step still moves one row.
    case SB_PAGEUP: *next = top - std::max(1, page); return true;
    case SB_PAGEDOWN: *next = top + std::max(1, page); return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: *next = static_cast<int>(HIWORD(wParam)); return true;
    case SB_TOP: *next = 0; return true;
    case SB_BOTTOM: *next = count; return true;
    default: return false;
  }
}

int XxxWheelRows(WPARAM wParam) {
  // Stays 3 if the system call does not fill it in.
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // The delta is signed, hence the cast to SHORT. Turning the wheel up gives negative rows: one
  // notch of 120 at 3 lines is -3, and -240 is 6.
  return -(static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA) * static_cast<int>(lines);
}

void XxxRegisterScrollBarClass() {
  WNDCLASSA cls{};
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = scrollbars::ScrollBarProc;
  // IsControl compares against this same name, so the two must change together.
  cls.lpszClassName = "ScrollBar";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}

// True means that the bar has taken the press, even if it has nothing to scroll; false leaves the
// press to the caller.
bool XxxPressOwnScrollBar(HWND window, int bar, POINT screen) {
  using namespace scrollbars;
  if (!IsWindow(window) || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const DWORD style = Style(window);
  if ((style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) == 0) return false;
  const SBar info = WithBar(window, bar, [](SBar& b) { return b; });
  if (TopPosition(info) <= info.low) return true;  // nothing to scroll: the bar takes no press
  const SGeometry g = OwnGeometry(window, bar, info);
  const LONG at = OwnAlong(window, bar, screen);
  WORD code = SB_PAGEDOWN;
  const EPress press = PressAt(g, at, &code);
  // (The button may be up already: its release came before the press was
  // taken. Then the press is a whole click.)
  const bool held = GetKeyState(VK_LBUTTON) < 0;
  {
    scrollbars::SState& state = scrollbars::State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Recorded before any message goes out, and in a block of its own so that the lock is released
    // by then.
    state.own = SOwnPress{window, bar, press, at - g.thumbStart};
    state.bars[{window, bar}].track = info.position;
  }
  if (held) SetCapture(window);
  if (press != EPress::Thumb) TellOwn(window, bar, code, 0);
  // Ends the click at once. The track was set to the current position above, so a click on the
  // thumb reports no movement.
  if (!held) XxxTrackOwnScrollBar(window, screen, true);
  return true;
}

bool XxxOwnScrollBarTracks(HWND window) {
  using namespace scrollbars;
  scrollbars::SState& state = scrollbars::State();
  std::lock_guard<std::mutex> guard(state.lock);
  return window != nullptr && state.own.window == window;
}

void XxxTrackOwnScrollBar(HWND window, POINT screen, bool release) {
  using namespace scrollbars;
  SOwnPress own;
  {
    scrollbars::SState& state = scrollbars::State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A handler may have ended the press or destroyed the window in the meantime; without a press
    // for this window there is nothing to do.
    if (state.own.window != window) return;
    own = state.own;
    // Cleared before the capture is released and the last messages are sent, so a release that
    // arrives during them finds no press and is not reported twice. The copy in own serves the
    // rest.
    if (release) state.own = SOwnPress{};
  }
  if (!release) {
    if (own.press != EPress::Thumb) return;
    const SBar info = WithBar(window, own.bar, [](SBar& b) { return b; });
    const int track = PositionAt(OwnGeometry(window, own.bar, info), info, OwnAlong(window, own.bar, screen) - own.grab);
    if (track == info.track) return;
    WithBar(window, own.bar, [&](SBar& b) { b.track = track; });
    TellOwn(window, own.bar, SB_THUMBTRACK, track);
    return;
  }
  if (GetCapture() == window) ReleaseCapture();
  if (!IsWindow(window)) return;
  if (own.press == EPress::Thumb) TellOwn(window, own.bar, SB_THUMBPOSITION, WithBar(window, own.bar, [](SBar& b) { return b.track; }));
  TellOwn(window, own.bar, SB_ENDSCROLL, 0);
}

void XxxEndOwnScrollBar(HWND window) {
  using namespace scrollbars;
  scrollbars::SState& state = scrollbars::State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.own.window == window) state.own = SOwnPress{};
}
