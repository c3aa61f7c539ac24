/*
 * Implements the tool tip's window procedure and keeps a record of tools, delays and display state
 * for each tip window. Relayed mouse moves pick the tool under the cursor and start the show
 * timer; its WM_TIMER leads to Show, which fetches and measures the text, places the window and
 * starts the pop-up timer, whose WM_TIMER leads to Hide. The tool's index in the record ties these
 * steps together, so it has to follow changes to the tool list. The text on display is stored as
 * the window's text, which is where WM_PAINT reads it back.
 */
#include "platform/win32/Win32ToolTips.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32ControlStates.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace tips {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

struct STool {
  UINT flags = 0;
  HWND window = nullptr;
  UINT_PTR id = 0;
  RECT rect{0, 0, 0, 0};
  std::string text;
  // True when the text is asked of the tool's window at show time; text is empty then.
  bool callback = false;
  LPARAM data = 0;
};

struct STips {
  std::vector<STool> tools;
  bool active = true;
  // An index into tools, or -1. It stays set when a click, a key or the pop-up delay hides the
  // tip, and that is what stops the tip from coming back while the cursor moves on the same tool.
  int current = -1;  // the tool under the cursor
  bool shown = false;
  int initial = -1;  // -1: the default
  int autopop = -1;
  POINT cursor{0, 0};
};

CXxxControlStates<STips>& States() {
  static auto* states = new CXxxControlStates<STips>;  // lives until the process ends
  return *states;
}

// The functions below copy what they need out of the record through With and send messages after
// it returns, because a handler in the tool's window may call back into the tip and change the
// record.
template <typename F>
auto With(HWND window, F f) {
  return States().With(window, f);
}

int Initial(const STips& t) { return t.initial >= 0 ? t.initial : static_cast<int>(GetDoubleClickTime()); }
// With a double-click time of 500 ms and nothing set, the tip shows after 500 ms and stays for
// 5000 ms. Zero counts as a set value, since only negative ones mean the default.
int AutoPop(const STips& t) { return t.autopop >= 0 ? t.autopop : 10 * static_cast<int>(GetDoubleClickTime()); }

bool Same(const STool& tool, HWND window, UINT_PTR id) { return tool.window == window && tool.id == id; }

int FindTool(const STips& t, HWND window, UINT_PTR id) {
  for (size_t i = 0; i < t.tools.size(); ++i) {
    if (Same(t.tools[i], window, id)) return static_cast<int>(i);
  }
  return -1;
}

// The tool under a point of a window's client area.
int ToolAt(const STips& t, HWND window, POINT point) {
  for (size_t i = 0; i < t.tools.size(); ++i) {
    const STool& tool = t.tools[i];
    // A whole-window tool is matched by its id, which is the window itself; its rect is not looked
    // at. Where tools overlap, the one added first wins.
    if ((tool.flags & TTF_IDISHWND) != 0) {
      if (reinterpret_cast<HWND>(tool.id) == window) return static_cast<int>(i);
    } else if (tool.window == window && PtInRect(&tool.rect, point) != FALSE) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

LRESULT NotifyTool(HWND tip, const STool& tool, UINT code) {
  NMHDR note{tip, tool.id, code};
  return tool.window != nullptr && IsWindow(tool.window) ? SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&note)) : 0;
}

// Clears shown and copies the tool before anything is sent, so a Hide nested in those messages
// finds nothing shown and sends no second TTN_POP. With forget the current tool is dropped too,
// and a later move over the same tool starts the delay afresh.
void Hide(HWND tip, bool forget) {
  const auto [was, tool] = With(tip, [&](STips& t) {
    const bool shown = std::exchange(t.shown, false);
    const STool which = t.current >= 0 && t.current < static_cast<int>(t.tools.size()) ? t.tools[static_cast<size_t>(t.current)] : STool{};
    if (forget) t.current = -1;
    return std::pair<bool, STool>{shown, which};
  });
  // Killed even when the tip is not up: a show that is still waiting for its delay has to be
  // cancelled as well.
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  if (!was) return;
  ShowWindow(tip, SW_HIDE);
  NotifyTool(tip, tool, TTN_POP);
}

std::string TextOf(HWND tip, const STool& tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOA info{};
  info.hdr = NMHDR{tip, tool.id, TTN_GETDISPINFOA};
  info.uFlags = tool.flags;
  info.lParam = tool.data;
  if (tool.window != nullptr && IsWindow(tool.window)) {
    SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  }
  // The answer is either a pointer to a string of the program's or text written into szText. The
  // latter is measured with strnlen, as its 80 characters may be filled without a terminator.
  if (info.lpszText != nullptr && info.lpszText != LPSTR_TEXTCALLBACKA) return info.lpszText;
  return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
}

void Show(HWND tip) {
  // The tip may have been deactivated or the tool list changed while the delay ran, so the index
  // is checked again and the tool copied for use outside the record.
  const auto [tool, cursor, ok] = With(tip, [](STips& t) {
    const bool valid = t.active && t.current >= 0 && t.current < static_cast<int>(t.tools.size());
    return std::tuple<STool, POINT, bool>{valid ? t.tools[static_cast<size_t>(t.current)] : STool{}, t.cursor, valid};
  });
  KillTimer(tip, kShowTimer);
  if (!ok) return;
  if ((static_cast<DWORD>(GetWindowLongA(tip, GWL_STYLE)) & TTS_ALWAYSTIP) == 0) {
    HWND owner = (tool.flags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(tool.id) : tool.window;
    // Leaves shown false and current set: the tip is not tried again until the cursor has left the
    // tool and come back.
    if (GetAncestor(owner, GA_ROOT) != GetActiveWindow()) return;
  }
  const std::string text = TextOf(tip, tool);
  if (text.empty()) return;
  XxxStoreWindowText(tip, text.c_str());
  HDC dc = GetDC(tip);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(tip, dc);
  // A text of 100 by 16 with the cursor at (200, 300) gives a window at (200, 320) of 108 by 20.
  // WM_PAINT starts the text 4 pixels in, which is half of the extra width.
  SetWindowPos(tip, HWND_TOPMOST, cursor.x, cursor.y + 20, size.cx + 8, size.cy + 4, SWP_NOACTIVATE);
  With(tip, [](STips& t) { t.shown = true; });
  ShowWindow(tip, SW_SHOWNOACTIVATE);
  NotifyTool(tip, tool, TTN_SHOW);
  // Window timers repeat until killed; Hide, which this one leads to, kills it.
  SetTimer(tip, kPopTimer, static_cast<UINT>(With(tip, [](STips& t) { return AutoPop(t); })), nullptr);
}

void Relay(HWND tip, const MSG* message) {
  if (message == nullptr) return;
  switch (message->message) {
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
      POINT screen = point;
      // The tip is placed in screen coordinates, while the tools' rectangles are tested in those
      // of the message's window, so both forms of the point are kept.
      ClientToScreen(message->hwnd, &screen);
      const auto [previous, next, shown] = With(tip, [&](STips& t) {
        const int before = t.current;
        const int at = ToolAt(t, message->hwnd, point);
        t.cursor = screen;
        return std::tuple<int, int, bool>{before, at, t.shown};
      });
      if (next == previous) return;  // resting on the same tool: the delay runs on
      if (shown) Hide(tip, true);
      const int chosen = next;
      // Stored after Hide, which has just set current to -1. On a move off the tools next is -1,
      // and killing the timer below then cancels a show still waiting.
      With(tip, [chosen](STips& t) { t.current = chosen; });
      KillTimer(tip, kShowTimer);
      if (next >= 0) SetTimer(tip, kShowTimer, static_cast<UINT>(With(tip, [](STips& t) { return Initial(t); })), nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A click or a key hides the tip; it shows again only on another tool.
      Hide(tip, false);
      return;
    case WM_NCMOUSEMOVE: {
      const bool any = With(tip, [](STips& t) { return t.current >= 0; });
      // The frame of a window belongs to no tool, so a waiting show is cancelled here as well as a
      // visible tip.
      if (any) Hide(tip, true);
      return;
    }
    default: return;
  }
}

bool StoreTool(STool& tool, const TOOLINFOA& info) {
  tool.flags = info.uFlags;
  tool.window = info.hwnd;
  tool.id = info.uId;
  tool.rect = info.rect;
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKA;
  tool.text = tool.callback || info.lpszText == nullptr ? std::string() : std::string(info.lpszText);
  tool.data = info.lParam;
  return true;
}

bool ValidInfo(const TOOLINFOA* info) { return info != nullptr && info->cbSize >= sizeof(TOOLINFOA) - sizeof(LPARAM); }

LRESULT ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
  switch (message) {
    case WM_NCDESTROY: {
      KillTimer(window, kShowTimer);
      KillTimer(window, kPopTimer);
      States().Forget(window);
      return 0;
    }
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case TTM_ACTIVATE:
      With(window, [&](STips& t) { t.active = wParam != 0; });
      if (wParam == 0) Hide(window, true);
      return 0;
    case TTM_SETDELAYTIME:
      With(window, [&](STips& t) {
        const int value = static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))));
        if (wParam == TTDT_INITIAL) t.initial = value;
        if (wParam == TTDT_AUTOPOP) t.autopop = value;
        // An automatic value of 300 gives an initial delay of 300 and, through the next line, a
        // pop-up delay of 3000. A negative value puts both back to the default.
        if (wParam == TTDT_AUTOMATIC) t.initial = t.autopop = value < 0 ? -1 : value;
        if (wParam == TTDT_AUTOMATIC && value >= 0) t.autopop = 10 * value;
      });
      return 0;
    case TTM_GETDELAYTIME:
      return With(window, [&](STips& t) -> LRESULT { return wParam == TTDT_AUTOPOP ? AutoPop(t) : Initial(t); });
    case TTM_ADDTOOLA: {
      if (!ValidInfo(info)) return FALSE;
      return With(window, [&](STips& t) -> LRESULT {
        if (FindTool(t, info->hwnd, info->uId) >= 0) return FALSE;
        STool tool;
        StoreTool(tool, *info);
        t.tools.push_back(tool);
        return TRUE;
      });
    }
    case TTM_DELTOOLA: {
      if (!ValidInfo(info)) return 0;
      const bool current = With(window, [&](STips& t) { return t.current >= 0 && t.current == FindTool(t, info->hwnd, info->uId); });
      // Hidden while the tool is still in the list, so that TTN_POP can reach its window.
      if (current) Hide(window, true);
      With(window, [&](STips& t) {
        const int at = FindTool(t, info->hwnd, info->uId);
        if (at < 0) return;
        t.tools.erase(t.tools.begin() + at);
        // Tools behind the erased one move down a place: with current at 4, deleting tool 2 makes
        // it 3.
        if (t.current > at) --t.current;
      });
      return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_UPDATETIPTEXTA: {
      if (!ValidInfo(info)) return 0;
      With(window, [&](STips& t) {
        const int at = FindTool(t, info->hwnd, info->uId);
        if (at < 0) return;
        STool& tool = t.tools[static_cast<size_t>(at)];
        if (message == TTM_NEWTOOLRECTA) {
          tool.rect = info->rect;
        } else {
          tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
          tool.text = tool.callback || info->lpszText == nullptr ? std::string() : std::string(info->lpszText);
        }
      });
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* out = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!ValidInfo(out) || out->lpszText == nullptr) return 0;
      // The size includes the terminator, so 80 leaves room for 79 characters. A callback tool
      // yields an empty string, as its window is not asked here.
      const size_t size = wParam != 0 ? static_cast<size_t>(wParam) : 80;
      const std::string text = With(window, [&](STips& t) {
        const int at = FindTool(t, out->hwnd, out->uId);
        return at >= 0 ? t.tools[static_cast<size_t>(at)].text : std::string();
      });
      const size_t n = std::min(text.size(), size - 1);
      std::memcpy(out->lpszText, text.data(), n);
      out->lpszText[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT: return With(window, [](STips& t) { return static_cast<LRESULT>(t.tools.size()); });
    case TTM_RELAYEVENT: Relay(window, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_POP: Hide(window, false); return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) Show(window);
      if (wParam == kPopTimer) Hide(window, false);
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc == nullptr) return 0;
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWTEXT));
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      const int length = GetWindowTextLengthA(window);
      // One character more than the text, for the terminator that GetWindowTextA writes.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      GetWindowTextA(window, text.data(), length + 1);
      RECT label{client.left + 4, client.top, client.right, client.bottom};
      DrawTextA(dc, text.c_str(), length, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tips
}  // namespace

void XxxRegisterToolTipClass() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = tips::ToolTipProc;
  cls.lpszClassName = "tooltips_class32";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
