// Rollup panels and the drag frame.
#include "core/controlkit/Rollup.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/ControlKit.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/system/TimerThread.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Turns a group box and the controls after it into a panel that collapses to its title, and lets a
// column too large for its frame be dragged about in it. WXCreateRollup builds the panel and packs
// its full height and gap into a record kept in the window's user data, which toggling, showing
// and the animation read. An animated toggle only starts the change; RollupTick carries it on at
// each timer message and finishes it. The code relies on child order: group box first, title
// button last. WXDragHookMouse drives dragging through one shared state, g_kitDrag.
constexpr int kRollupAllocLine = 1;

bool RollupIsClass(HWND window, const char* name) {
  char text[32] = {};
  return window != nullptr && GetClassNameA(window, text, sizeof text) > 0 && std::strcmp(text, name) == 0;
}

// The low four bits of a button's style are one number for its kind, not separate flags, so they
// are compared as a whole.
bool RollupIsGroupBox(HWND window) {
  return RollupIsClass(window, "Button") && (GetWindowLongA(window, GWL_STYLE) & 0xF) == BS_GROUPBOX;
}

// Null until WXCreateRollup has stored the record and again once WM_DESTROY has cleared it, so
// callers test it.
DWORD* RollupRecord(HWND rollup) { return reinterpret_cast<DWORD*>(GetWindowLongPtrA(rollup, GWLP_USERDATA)); }

// A window's rectangle in its parent's client coordinates.
RECT RollupPlace(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  HWND parent = GetParent(window);
  // Only a real child is converted: for an owned top-level window GetParent gives the owner, and
  // its place stays in screen coordinates.
  if (parent != nullptr && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0)
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void RollupMoveBy(HWND window, int dx, int dy, UINT flags = 0) {
  const RECT place = RollupPlace(window);
  SetWindowPos(window, nullptr, place.left + dx, place.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

void RollupSetHeight(HWND window, int height) {
  const RECT place = RollupPlace(window);
  SetWindowPos(window, nullptr, 0, 0, place.right - place.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int RollupHeight(HWND window) {
  const RECT place = RollupPlace(window);
  return place.bottom - place.top;
}

// The remembered-state byte: the title button's bound variable.
void RollupRemember(HWND rollup, BYTE expanded) {
  // The title button is the last child, put there by WXCreateRollup. Its own user data points to
  // the binding row; without a row or a variable nothing is remembered.
  HWND title = GetWindow(GetWindow(rollup, GW_CHILD), GW_HWNDLAST);
  if (title == nullptr) return;
  auto* row = reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(title, GWLP_USERDATA));
  if (row != nullptr && row->variable != nullptr) *static_cast<BYTE*>(row->variable) = expanded;
}

// Moves the inner controls: from the second child up to, not including,
// the last (the title button).
void RollupMoveInner(HWND rollup, int dy) {
  const std::vector<HWND> children = XxxChildWindows(rollup);
  // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
  // list.
  for (size_t i = 1; i + 1 < children.size(); ++i) RollupMoveBy(children[i], 0, dy);
}

// Moves the parent's other children at or below the edge (strictly below
// with strict) by distance, then resizes the column and keeps it in its
// drag frame.
void RollupMoveFollowing(HWND rollup, int edge, bool strict, int distance, int clampBottom) {
  HWND parent = GetParent(rollup);
  if (parent == nullptr || distance == 0) return;
  bool before = true;
  for (HWND child : XxxChildWindows(parent)) {
    if (child == rollup) {
      before = false;
      continue;
    }
    // Rollups ahead of this one in the child order stay put wherever they lie; other controls
    // ahead of it are judged by position alone.
    if (before && RollupIsClass(child, "WXRollupWnd")) continue;
    const int top = RollupPlace(child).top;
    if (strict ? top > edge : top >= edge) RollupMoveBy(child, 0, distance);
  }
  // The column: a child window that holds the rollups.
  if ((GetWindowLongA(parent, GWL_STYLE) & WS_CHILD) == 0) {
    InvalidateRect(parent, nullptr, TRUE);
    return;
  }
  const RECT column = RollupPlace(parent);
  SetWindowPos(parent, nullptr, 0, 0, column.right - column.left, column.bottom - column.top + distance,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND frame = GetParent(parent);
  // A clampBottom other than 0 is the lower edge, in column coordinates, that should come into
  // view; 0 asks for the ordinary clamp.
  const bool moved = RollupIsClass(frame, "WXDragWndFrame") && WXClampInFrame(parent, clampBottom, false);
  if (moved) {
    // The clamp was told not to redraw, so the frame and everything in it has to be invalidated
    // here.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else {
    RECT area{};
    GetClientRect(parent, &area);
    // The distance is negative here, so this adds to the height: a column now 300 high after -80
    // is invalidated down to 380, its former height.
    if (distance < 0) area.bottom -= distance;
    InvalidateRect(parent, &area, TRUE);
  }
}

// The rollups' animation timers, by window (the window's thread only).
std::map<HWND, DWORD> g_rollupTimers;

void RollupStopTimer(HWND rollup) {
  auto found = g_rollupTimers.find(rollup);
  if (found == g_rollupTimers.end()) return;
  XxxKillTimer(found->second);
  g_rollupTimers.erase(found);
}

void RollupStartAnimation(HWND rollup, DWORD* record, LPARAM direction) {
  *record |= WX_ROLLUP_ANIMATING;
  // The column takes no input while a panel moves; RollupTick enables it again after the last
  // step.
  EnableWindow(GetParent(rollup), FALSE);
  RollupStopTimer(rollup);
  // The direction travels as the timer's data and comes back as the lParam of each tick.
  const DWORD timer = XxxSetTimer(WX_ROLLUP_TICK_MS, nullptr, rollup, static_cast<DWORD_PTR>(direction));
  if (timer != 0) g_rollupTimers[rollup] = timer;
}

// The bound byte is set before the parent is told, so its handler already finds the new state. The
// two run opposite ways: the byte is 1 for expanded, the message's lParam 1 for collapsed. An
// animated toggle sends this at the start, not when the movement ends.
void RollupNotify(HWND rollup, bool collapsed) {
  RollupRemember(rollup, collapsed ? 0 : 1);
  HWND parent = GetParent(rollup);
  if (parent != nullptr)
    SendMessageA(parent, WX_ROLLUP_CHANGED, static_cast<WPARAM>(GetDlgCtrlID(rollup)), collapsed ? 1 : 0);
}

// Mode 1 only expands, mode 2 only collapses, and other values switch to the opposite state. A
// panel already in the wanted state is left alone without a message, and a toggle during an
// animation is ignored.
void RollupToggle(HWND rollup, WPARAM mode, LPARAM animate) {
  DWORD* record = RollupRecord(rollup);
  if (record == nullptr || (*record & WX_ROLLUP_ANIMATING) != 0) return;
  const int full = WXRollupFullHeight(*record);
  const bool expanded = RollupHeight(rollup) == full;
  const bool collapse = expanded && mode != 1;
  const bool expand = !expanded && mode != 2;
  const int distance = full - WX_ROLLUP_TITLE_HEIGHT;
  HWND groupBox = GetWindow(rollup, GW_CHILD);
  if (collapse) {
    if (animate == 1) {
      RollupStartAnimation(rollup, record, WX_ROLLUP_COLLAPSING);
    } else {
      RollupSetHeight(rollup, WX_ROLLUP_TITLE_HEIGHT);
      if (groupBox != nullptr) RollupSetHeight(groupBox, WX_ROLLUP_TITLE_HEIGHT);
      // Besides the height lost, the controls move up by a further fixed shift. Expanding takes
      // back exactly both parts, so the two must stay matched or the controls drift with each
      // toggle.
      RollupMoveInner(rollup, -distance - WX_ROLLUP_HIDDEN_SHIFT);
      RollupMoveFollowing(rollup, RollupPlace(rollup).bottom, true, -distance, 0);
    }
    RollupNotify(rollup, true);
  } else if (expand) {
    // Read before anything changes: the old bottom decides which controls have to make room.
    const RECT place = RollupPlace(rollup);
    RollupMoveInner(rollup, WX_ROLLUP_HIDDEN_SHIFT);
    // The controls below move away before the panel grows, even when it is animated, so it opens
    // into free space. The last argument is the bottom it will have when open, which brings it
    // into view.
    RollupMoveFollowing(rollup, place.bottom, false, distance, place.top + full);
    if (animate == 1) {
      RollupStartAnimation(rollup, record, WX_ROLLUP_EXPANDING);
    } else {
      RollupSetHeight(rollup, full);
      if (groupBox != nullptr) RollupSetHeight(groupBox, full);
      RollupMoveInner(rollup, distance);
    }
    RollupNotify(rollup, false);
  }
}

void RollupTick(HWND rollup, LPARAM direction) {
  DWORD* record = RollupRecord(rollup);
  // A tick that arrives after the animation has ended does nothing.
  if (record == nullptr || (*record & WX_ROLLUP_ANIMATING) == 0) return;
  const int full = WXRollupFullHeight(*record);
  // An eighth of the full height plus 10, so tall panels move faster: 200 gives 35 pixels a tick.
  const int step = (full >> 3) + 10;
  const int height = RollupHeight(rollup);
  const bool collapsing = direction == WX_ROLLUP_COLLAPSING;
  int next = collapsing ? height - step : height + step;
  bool done = false;
  if (collapsing && next <= WX_ROLLUP_TITLE_HEIGHT) {
    next = WX_ROLLUP_TITLE_HEIGHT;
    done = true;
  } else if (!collapsing && next >= full) {
    next = full;
    done = true;
  }
  // Taken after the height was limited, so the steps add up to exactly the difference between full
  // and title height and the inner controls end where an unanimated toggle puts them.
  const int delta = next - height;
  RollupSetHeight(rollup, next);
  HWND groupBox = GetWindow(rollup, GW_CHILD);
  if (groupBox != nullptr) RollupSetHeight(groupBox, next);
  // The last collapsing step adds the same extra shift as an unanimated collapse.
  RollupMoveInner(rollup, delta - (done && collapsing ? WX_ROLLUP_HIDDEN_SHIFT : 0));
  HWND parent = GetParent(rollup);
  const RECT place = RollupPlace(rollup);
  // Reaches down to the full height, not the current one, so that the strip a shrinking panel
  // gives up is repainted as well.
  const RECT area{place.left, place.top + 18, place.right, place.top + full};
  if (parent != nullptr) InvalidateRect(parent, &area, TRUE);
  if (!done) return;
  RollupStopTimer(rollup);
  HWND title = GetWindow(groupBox, GW_HWNDLAST);
  if (title != nullptr) InvalidateRect(title, nullptr, TRUE);
  // The controls below close up only now that the panel is small; expanding moved them before the
  // first tick.
  if (collapsing) RollupMoveFollowing(rollup, place.bottom, true, -(full - WX_ROLLUP_TITLE_HEIGHT), 0);
  if (parent != nullptr) EnableWindow(parent, TRUE);
  *record &= ~WX_ROLLUP_ANIMATING;
}

// Other values, or a panel already in the wanted state, change nothing. The test reads the panel's
// own style bit, so a hidden parent does not count as a hidden panel.
void RollupShow(HWND rollup, WPARAM show) {
  DWORD* record = RollupRecord(rollup);
  if (record == nullptr) return;
  const bool visible = (GetWindowLongA(rollup, GWL_STYLE) & WS_VISIBLE) != 0;
  const RECT place = RollupPlace(rollup);
  const int distance = (place.bottom - place.top) + WXRollupGap(*record);
  if (show == 1 && !visible) {
    // At or below the top here, but strictly below it when hiding. With top 100, height 120 and
    // gap 6, the next control at 226 moves to 100 when the panel hides; showing must then catch a
    // control exactly at 100 to bring it back to 226.
    RollupMoveFollowing(rollup, place.top, false, distance, place.top + WXRollupFullHeight(*record));
    ShowWindow(rollup, SW_SHOW);
  } else if (show == 0 && visible) {
    ShowWindow(rollup, SW_HIDE);
    RollupMoveFollowing(rollup, place.top, true, -distance, 0);
  }
}

// ---- dragging ----

struct SKitDragState {
  HWND content = nullptr;
  HWND frame = nullptr;
  bool dragging = false;
  // The cursor at the last move, in screen coordinates.
  POINT last{0, 0};
  // The content's place in the frame when the drag began; the right button puts it back there.
  POINT start{0, 0};
};
SKitDragState g_kitDrag;

HCURSOR DragCursor(WORD id) { return LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)); }

// Moves the content by the cursor's movement along each axis on which it
// is larger than the frame's client area, never leaving a gap.
void DragFollow(const POINT& cursor) {
  RECT client{};
  GetClientRect(g_kitDrag.frame, &client);
  const RECT place = RollupPlace(g_kitDrag.content);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  int x = place.left;
  int y = place.top;
  // With content 500 wide in a frame of 300, x can run from -200 to 0; content that fits does not
  // move on that axis.
  if (width > client.right) {
    x += cursor.x - g_kitDrag.last.x;
    if (x > 0) x = 0;
    if (x + width < client.right) x = client.right - width;
  }
  if (height > client.bottom) {
    y += cursor.y - g_kitDrag.last.y;
    if (y > 0) y = 0;
    if (y + height < client.bottom) y = client.bottom - height;
  }
  // Updated even when an edge stopped the content, so it follows at once when the cursor turns
  // back.
  g_kitDrag.last = cursor;
  if (x != place.left || y != place.top)
    SetWindowPos(g_kitDrag.content, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // At a screen edge the cursor comes round one pixel inside the opposite
  // one, so that the drag goes on; the jump is no movement.
  const int right = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  POINT jump = cursor;
  // On a screen 1920 wide, reaching x 0 jumps to 1918 and reaching 1919 jumps to 1. Both targets
  // lie inside the limits, so a jump does not set off another.
  if (cursor.x <= 0) jump.x = right - 1;
  else if (cursor.x >= right) jump.x = 1;
  if (cursor.y <= 0) jump.y = bottom - 1;
  else if (cursor.y >= bottom) jump.y = 1;
  if (jump.x != cursor.x || jump.y != cursor.y) {
    SetCursorPos(jump.x, jump.y);
    // Without this the next move would count the jump as a drag across the whole screen.
    g_kitDrag.last = jump;
  }
}

void DragStop() {
  // Kept in a local because the state is cleared before the capture is compared with it.
  HWND content = g_kitDrag.content;
  g_kitDrag.dragging = false;
  SetCursor(WXIsCursorInWindow(content) ? DragCursor(WX_IDC_OPEN_HAND) : LoadCursorA(nullptr, IDC_ARROW));
  g_kitDrag.content = nullptr;
  g_kitDrag.frame = nullptr;
  if (GetCapture() == content) ReleaseCapture();
}

}  // namespace

// Tells whether the content was moved, which RollupMoveFollowing uses to choose what to repaint.
// With redraw false the window is moved without drawing, and the caller has to invalidate.
bool WXClampInFrame(HWND content, int bottom, bool redraw) {
  HWND frame = GetParent(content);
  if (content == nullptr || frame == nullptr) return false;
  RECT client{};
  GetClientRect(frame, &client);
  const RECT place = RollupPlace(content);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  // For size 500 in a room of 300, position 20 becomes 0, -50 stays and -250 becomes -200. Content
  // that fits goes to 0.
  auto clampAxis = [](int position, int size, int room) {
    if (position > 0) return 0;
    if (size > room) return position + size < room ? room - size : position;
    return position < 0 ? 0 : position;
  };
  const int x = clampAxis(place.left, width, client.right);
  int y = place.top;
  if (bottom != 0) {
    // Only ever moves the content up, just far enough for the given lower edge to meet the
    // frame's: an edge at 500 in a frame 400 high, with the content at 0, gives -100.
    if (place.top + bottom > client.bottom) y = client.bottom - bottom;
  } else {
    y = clampAxis(place.top, height, client.bottom);
  }
  if (x == place.left && y == place.top) return false;
  UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (!redraw) flags |= SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE;
  SetWindowPos(content, nullptr, x, y, 0, 0, flags);
  return true;
}

// Climbs from the window under the cursor to the direct child of a drag frame, which is what gets
// dragged. Null while any window of the thread holds the capture, or when the content fits its
// frame on both axes.
HWND WXFindDraggable(bool acceptAll) {
  if (GetCapture() != nullptr) return nullptr;
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return nullptr;
  for (HWND window = WindowFromPoint(cursor); window != nullptr;) {
    HWND parent = GetParent(window);
    if (parent == nullptr || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0) return nullptr;
    if (RollupIsClass(parent, "WXDragWndFrame")) {
      RECT client{};
      GetClientRect(parent, &client);
      const RECT place = RollupPlace(window);
      const bool larger = place.right - place.left > client.right || place.bottom - place.top > client.bottom;
      return larger ? window : nullptr;
    }
    // Each window on the way up has to agree with an answer other than 0, so a control that does
    // not know the message keeps its own clicks. The content itself is not asked, since its parent
    // was tested first.
    if (!acceptAll && SendMessageA(window, WX_KIT_DRAGGABLE, 0, 0) == 0) return nullptr;
    window = parent;
  }
  return nullptr;
}

// Expects the title button straight after the group box in the child order. Those two and the
// controls that follow, up to the next group box or rollup, move into the new panel, which takes
// the title's control ID.
bool WXCreateRollup(HWND groupBox) {
  HWND dialog = GetParent(groupBox);
  HWND title = GetWindow(groupBox, GW_HWNDNEXT);
  if (dialog == nullptr || title == nullptr) return false;
  const RECT box = RollupPlace(groupBox);
  HWND rollup = CreateWindowExA(WS_EX_CONTROLPARENT, "WXRollupWnd", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, box.left,
                                box.top, box.right - box.left, box.bottom - box.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(title))),
                                GetModuleHandleA(nullptr), nullptr);
  if (rollup == nullptr) return false;
  // In the group box's place in the Z order.
  HWND before = GetWindow(groupBox, GW_HWNDPREV);
  SetWindowPos(rollup, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DWORD* record = nullptr;
  // Allocation may throw; caught here so that callers see false and a last error instead.
  try {
    record = static_cast<DWORD*>(XxxAlloc(sizeof(DWORD), 0, "", kRollupAllocLine, nullptr, nullptr));
  } catch (CXxxException&) {
    record = nullptr;
  }
  if (record == nullptr) {
    DestroyWindow(rollup);
    // Set after DestroyWindow, which could change the last error itself. No control has moved yet,
    // so the dialog is as it was before the call.
    SetLastError(0x80048008u);
    return false;
  }
  *record = 0;
  SetWindowLongPtrA(rollup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  // Gathered in full before the first one moves: SetParent takes a window out of the chain that
  // this loop walks.
  std::vector<HWND> inner;
  HWND stop = groupBox;
  for (; stop != nullptr; stop = GetWindow(stop, GW_HWNDNEXT)) {
    if (stop == rollup) continue;
    if (stop != groupBox && (RollupIsGroupBox(stop) || RollupIsClass(stop, "WXRollupWnd"))) break;
    inner.push_back(stop);
  }
  for (HWND window : inner) {
    // Read while the window still belongs to the dialog, then taken relative to the box: a control
    // at (30, 140) with the box at (20, 100) lands at (10, 40).
    const RECT place = RollupPlace(window);
    SetParent(window, rollup);
    SetWindowPos(window, nullptr, place.left - box.left, place.top - box.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int full = box.bottom - box.top;
  int gap = stop != nullptr ? RollupPlace(stop).top - box.bottom : 0;
  // An overlap counts as no gap. The record holds the height in its low 16 bits and the gap in the
  // 15 above them: height 120 and gap 6 give 0x00060078.
  if (gap < 0) gap = 0;
  *record = (static_cast<DWORD>(full) & 0xFFFFu) | ((static_cast<DWORD>(gap) & 0x7FFFu) << 16);
  // Makes the title the last child, as RollupRemember, RollupMoveInner and RollupTick expect.
  SetWindowPos(title, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 0, 0, title, nullptr, GetModuleHandleA(nullptr), nullptr);
  auto* row = reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(title, GWLP_USERDATA));
  // A remembered 0 collapses the new panel at once, without animation; the parent already gets the
  // change message during this call. Without a variable it starts expanded.
  if (row != nullptr && row->variable != nullptr && *static_cast<BYTE*>(row->variable) == 0)
    RollupToggle(rollup, 2, 0);
  return true;
}

LRESULT WXRollupWindowProc(HWND rollup, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WX_ROLLUP_TOGGLE:
      RollupToggle(rollup, wParam, lParam);
      return 0;
    case WX_ROLLUP_SHOW:
      RollupShow(rollup, wParam);
      return 0;
    case WX_ROLLUP_ISEXPANDED: {
      const DWORD* record = RollupRecord(rollup);
      // Judged by height alone, so a panel being expanded counts as open only after its last step.
      return record != nullptr && RollupHeight(rollup) == WXRollupFullHeight(*record) ? 1 : 0;
    }
    case WX_KIT_DRAGGABLE:
      return 1;
    case XXX_WM_TIMERTICK:
      RollupTick(rollup, lParam);
      return 0;
    case WM_DESTROY: {
      RollupStopTimer(rollup);
      DWORD* record = RollupRecord(rollup);
      // Cleared before the record is freed, so that a later message finds null and not a dangling
      // pointer.
      SetWindowLongPtrA(rollup, GWLP_USERDATA, 0);
      XxxFree(record);
      return 0;
    }
    default:
      break;
  }
  // The inner controls now have the panel as their parent, but their notifications are meant for
  // the dialog. These, the kit's own messages and the listed key and mouse messages go on
  // unchanged, and the parent's answer is returned.
  const bool passed = (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) ||
                      (message >= WM_KEYFIRST && message <= 0x108) || (message >= 0x200 && message <= 0x20A) ||
                      message == WM_DRAWITEM || message == WM_NOTIFY || message == WM_COMMAND ||
                      message == WM_HSCROLL || message == WM_VSCROLL;
  if (passed) {
    HWND parent = GetParent(rollup);
    return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
  }
  return DefWindowProcA(rollup, message, wParam, lParam);
}

LRESULT WXDragFrameWindowProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    for (HWND child : XxxChildWindows(frame))
      if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0) {
        // Only the first visible child counts as the content; the loop ends after it.
        WXClampInFrame(child, 0, true);
        break;
      }
    return 0;
  }
  if (message >= WX_MESSAGE_FIRST && message <= WX_MESSAGE_LAST) {
    HWND parent = GetParent(frame);
    return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
  }
  return DefWindowProcA(frame, message, wParam, lParam);
}

bool WXDragHookMouse(UINT message, const MOUSEHOOKSTRUCT* mouse) {
  if (mouse == nullptr) return false;
  // The content may be destroyed in the middle of a drag; the state is then dropped before
  // anything uses the dead handle.
  if (g_kitDrag.dragging && !IsWindow(g_kitDrag.content)) {
    g_kitDrag = SKitDragState{};
  }
  switch (message) {
    case WM_MOUSEMOVE:
      if (g_kitDrag.dragging) {
        SetCursor(DragCursor(WX_IDC_CLOSED_HAND));
        DragFollow(mouse->pt);
        return true;
      }
      if (WXFindDraggable(false) != nullptr) {
        SetCursor(DragCursor(WX_IDC_OPEN_HAND));
        return true;
      }
      return false;
    case WM_LBUTTONDOWN: {
      if (g_kitDrag.dragging) return false;
      // Has to come before SetCapture below, since the search finds nothing while the capture is
      // held.
      HWND content = WXFindDraggable(false);
      if (content == nullptr) return false;
      g_kitDrag.content = content;
      g_kitDrag.frame = GetParent(content);
      SetForegroundWindow(WXGetTopLevelWindow(g_kitDrag.frame));
      g_kitDrag.dragging = true;
      SetCapture(content);
      SetCursor(DragCursor(WX_IDC_CLOSED_HAND));
      // Starts the movement at the button press, so the first move does not make the content jump.
      g_kitDrag.last = mouse->pt;
      const RECT place = RollupPlace(content);
      g_kitDrag.start = POINT{place.left, place.top};
      return false;
    }
    case WM_LBUTTONUP:
      if (g_kitDrag.dragging) DragStop();
      return false;
    case WM_RBUTTONDOWN:
      if (!g_kitDrag.dragging) return false;
      // The right button cancels: the content returns to where it was at the press, and this must
      // happen before DragStop clears the handle.
      SetWindowPos(g_kitDrag.content, nullptr, g_kitDrag.start.x, g_kitDrag.start.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      DragStop();
      return false;
    default:
      return false;
  }
}

bool WXIsDragging() { return g_kitDrag.dragging; }
