/*
 * Keeps a record of each headless window (tree position, styles, rectangle) and answers the Win32
 * calls about geometry, stacking, visibility and parentage from these records. They sit in one
 * process-wide table behind one lock, and lookups go through Find, which also clears out windows
 * that have died. A call that changes a record does so under the lock and notes there what has to
 * be told. Once the lock is free, it calls the follower, sends the messages and notifies the
 * record watcher, since those may call back in here. Version counters let other code notice
 * changes without walking the lists.
 */
#include "platform/win32/Win32Windows.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// Parent, owner and children are held as handles, not pointers, because any of them may be
// destroyed on its own; code that needs the other record looks the handle up again with Find.
struct SHeadlessWindow {
  HWND parent;
  DWORD style;
  DWORD exStyle;
  RECT rect;  // screen coordinates, or the parent's client coordinates
  // One follower per window; XxxFollowHeadlessWindow replaces it together with its context.
  PFNXXXWINDOWFOLLOWER follower = nullptr;
  void* followerContext = nullptr;
  bool limitToScreen = false;  // see XxxLimitWindowToScreen
  HWND owner = nullptr;        // of a top-level window
  bool menu = false;           // a menu bar above the client area
  std::vector<HWND> children;  // in Z order, the top first
  // A maximised top-level window's rectangle from before it was maximised.
  RECT normalRect{};
  // Set when a window that is not yet maximised gets maximised, cleared when normalRect is given
  // back. A window that merely carries WS_MAXIMIZE in its style has no rectangle to return to, so
  // restoring it clears the bit and leaves its size alone.
  bool hasNormalRect = false;
};

struct SHeadlessWindows {
  // Guards the table, both kinds of list and the screen size. It is not recursive: code that holds
  // it must not call a public function here that takes it again, nor run a window procedure.
  std::mutex lock;
  std::unordered_map<HWND, SHeadlessWindow> windows;  // looked up on nearly every call
  std::vector<HWND> topLevel;  // in Z order, the top first
  int screenWidth = 1920;
  int screenHeight = 1080;
};

// The table is built on first use and never deleted, so calls made while other static objects are
// constructed or destroyed still find it.
SHeadlessWindows& Windows() {
  static auto* windows = new SHeadlessWindows;  // lives until the process ends
  return *windows;
}

// Both counters start at 1, so a cache that begins with version 0 is out of date at its first
// comparison.
std::atomic<std::uint64_t> g_uListsVersion{1};
std::atomic<std::uint64_t> g_uStatesVersion{1};

void StatesChanged() { g_uStatesVersion.fetch_add(1, std::memory_order_acq_rel); }

// A change of the lists counts as a change of the states too, so a cache that depends on both
// needs to watch only the states version.
void ListsChanged() {
  g_uListsVersion.fetch_add(1, std::memory_order_acq_rel);
  StatesChanged();
}

// Takes out every occurrence of the handle and does nothing when it is absent; the rest keep their
// Z order.
void EraseFrom(std::vector<HWND>& list, HWND window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// The live record of window; records of destroyed windows are dropped.
SHeadlessWindow* Find(SHeadlessWindows& all, HWND window) {
  auto it = all.windows.find(window);
  if (it == all.windows.end()) return nullptr;
  // A dead window leaves its parent's child list, the top-level list and the table here. A lookup
  // can therefore shorten a list, and a loop that calls Find needs a copy of the list or must
  // allow for the removal. Pointers to other records stay valid, because erasing from an
  // unordered_map disturbs only the erased element.
  if (!IsWindow(window)) {
    if (it->second.parent != nullptr) {
      auto parent = all.windows.find(it->second.parent);
      if (parent != all.windows.end()) EraseFrom(parent->second.children, window);
    }
    EraseFrom(all.topLevel, window);
    all.windows.erase(it);
    ListsChanged();
    return nullptr;
  }
  return &it->second;
}

// Drops the destroyed windows from a child or top-level list in place (Find
// takes a dead window out of its lists), so that the list may be walked.
void DropDead(SHeadlessWindows& all, std::vector<HWND>& list) {
  for (std::size_t i = 0; i < list.size();) {
    const HWND window = list[i];
    // The index stays put after a removal, because the next handle slides into its place. With A,
    // B, C and B dead, Find at index 1 leaves A, C; slot 1 now holds C, so nothing more is erased
    // and C is looked at next. The erase below serves a handle that Find did not take out, such as
    // one without a record.
    if (Find(all, window) != nullptr) {
      ++i;
    } else if (i < list.size() && list[i] == window) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// Runs body on the window's record with the lock held and passes on its answer. Inside body, use
// Find and the helpers above, not the public calls, which would lock again; follower calls and
// messages belong after the return. The record reference must not outlive body.
template <typename Body>
BOOL WithWindow(HWND window, Body&& body) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return body(all, *record);
}

// The widest style wins. WS_CAPTION consists of WS_BORDER and WS_DLGFRAME, so a captioned window
// without WS_THICKFRAME gets 3.
LONG FrameWidth(DWORD style) {
  if (style & WS_THICKFRAME) return 4;
  if (style & WS_DLGFRAME) return 3;
  if (style & WS_BORDER) return 1;
  return 0;
}

// The frame around the client area: left, top, right and bottom widths.
RECT Frame(DWORD style, DWORD exStyle, bool menu) {
  LONG frame = FrameWidth(style);
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (exStyle & WS_EX_STATICEDGE) frame += 1;
  LONG top = frame;
  // Both bits of WS_CAPTION must be set; a plain WS_BORDER or WS_DLGFRAME window has no title bar.
  // WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6 on each side, and a caption adds its
  // height to the top alone.
  if ((style & WS_CAPTION) == WS_CAPTION) top += XXX_HEADLESS_CAPTION_HEIGHT;
  if (menu) top += XXX_HEADLESS_MENU_HEIGHT;
  RECT result{frame, top, frame, frame};
  if (style & WS_VSCROLL) result.right += XXX_HEADLESS_SCROLLBAR_SIZE;
  if (style & WS_HSCROLL) result.bottom += XXX_HEADLESS_SCROLLBAR_SIZE;
  return result;
}

RECT FrameOf(const SHeadlessWindow& record) { return Frame(record.style, record.exStyle, record.menu); }

// The screen position of the client area's origin.
POINT ClientOrigin(SHeadlessWindows& all, const SHeadlessWindow& record) {
  const RECT frame = FrameOf(record);
  POINT origin{record.rect.left + frame.left, record.rect.top + frame.top};
  // A child's rectangle counts from its parent's client origin, so the origins add up along the
  // chain. A parent at (100, 50) with a frame of 4 has its origin at (104, 54), and a frameless
  // child at (10, 10) then has (114, 64). The recursion ends because SetParent refuses cycles.
  if (record.parent != nullptr) {
    if (SHeadlessWindow* parent = Find(all, record.parent)) {
      const POINT parentOrigin = ClientOrigin(all, *parent);
      origin.x += parentOrigin.x;
      origin.y += parentOrigin.y;
    }
  }
  return origin;
}

SIZE ClientSize(const SHeadlessWindow& record) {
  const RECT frame = FrameOf(record);
  const LONG width = record.rect.right - record.rect.left - frame.left - frame.right;
  const LONG height = record.rect.bottom - record.rect.top - frame.top - frame.bottom;
  // A window smaller than its frame has an empty client area, not a negative one.
  return SIZE{width < 0 ? 0 : width, height < 0 ? 0 : height};
}

// What a follower is told, taken under the lock and delivered after it.
struct SFollowerCall {
  PFNXXXWINDOWFOLLOWER follower = nullptr;
  void* context = nullptr;
  DWORD style = 0;
  RECT client{};
};

// Needs the lock, and must come after the record's changes so that the follower hears the new
// style and rectangle. The client rectangle is in screen coordinates, for a child too. Without a
// follower the answer is empty and Deliver does nothing with it.
SFollowerCall FollowerCall(SHeadlessWindows& all, const SHeadlessWindow& record) {
  SFollowerCall call;
  if (record.follower == nullptr) return call;
  call.follower = record.follower;
  call.context = record.followerContext;
  call.style = record.style;
  const POINT origin = ClientOrigin(all, record);
  const SIZE size = ClientSize(record);
  call.client = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  return call;
}

// To be called without the lock, since the follower may ask about windows here.
void Deliver(HWND window, const SFollowerCall& call) {
  if (call.follower != nullptr) call.follower(call.context, window, call.style, call.client);
}

bool MinimisingCommand(int showCommand) {
  return showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED || showCommand == SW_SHOWMINNOACTIVE ||
         showCommand == SW_FORCEMINIMIZE;
}

// Applies a show command to a record's style; answers whether it was visible.
bool ApplyShowCommand(SHeadlessWindow& record, int showCommand) {
  StatesChanged();
  const bool was = (record.style & WS_VISIBLE) != 0;
  if (showCommand == SW_HIDE) {
    record.style &= ~WS_VISIBLE;
  } else {
    record.style |= WS_VISIBLE;
  }
  // Minimising commands have already set WS_VISIBLE above: a minimised window still counts as
  // visible. SW_HIDE and SW_SHOW leave WS_MINIMIZE as it was, so a minimised window that is hidden
  // and shown again is still minimised.
  if (MinimisingCommand(showCommand)) {
    record.style |= WS_MINIMIZE;
  } else if (showCommand == SW_SHOWNORMAL || showCommand == SW_RESTORE || showCommand == SW_SHOWMAXIMIZED) {
    record.style &= ~WS_MINIMIZE;
  }
  return was;
}

// What a change of visibility tells the window and the rest of the records.
void AnnounceVisibility(HWND window, bool was, bool now) {
  // Showing a visible window or hiding a hidden one stays silent, so no second WM_SHOWWINDOW goes
  // out. Call this without the lock, as SendMessageA may run the window's procedure at once.
  if (was == now) return;
  if (XxxIsClassWindow(window)) SendMessageA(window, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
  if (now) XxxInvalidateWindowTree(window);
  if (!now) XxxNoteWindowHidden(window);
  XxxNotifyRecordChange(window, EXxxRecordChange::Shown);
}

// ShowWindow on a top-level record: SW_HIDE clears WS_VISIBLE, every other
// command sets it; the minimising commands set WS_MINIMIZE, the restoring
// and normal ones clear it, the rest keep it. SW_SHOWMAXIMIZED sets
// WS_MAXIMIZE and gives the window the display's work area; SW_SHOWNORMAL,
// and SW_RESTORE of a window that is not minimised, clear it and give back
// the rectangle from before.
void ShowHeadlessWindow(void*, HWND window, int showCommand) {
  SFollowerCall call;
  bool was = false;
  bool now = false;
  // Maximising fills the display's work area, as a desktop's window manager
  // does (and no window manager does it for us on a bare display);
  // restoring goes back to the rectangle the window had before.
  RECT workArea{};
  if (showCommand == SW_SHOWMAXIMIZED) XxxGetDisplayWorkArea(&workArea);
  bool resize = false;
  RECT target{};
  {
    SHeadlessWindows& all = Windows();
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr) return;
    // Read before ApplyShowCommand, which clears WS_MINIMIZE on SW_RESTORE; afterwards a minimised
    // maximised window could not be told from a plain maximised one and would lose its maximised
    // state.
    const bool minimised = (record->style & WS_MINIMIZE) != 0;
    was = ApplyShowCommand(*record, showCommand);
    now = (record->style & WS_VISIBLE) != 0;
    // With an empty work area the command only makes the window visible and clears WS_MINIMIZE; it
    // is not marked as maximised.
    if (record->parent == nullptr && showCommand == SW_SHOWMAXIMIZED && workArea.right > workArea.left &&
        workArea.bottom > workArea.top) {
      // The rectangle is saved on the first maximise only. Saving it again on a repeated one would
      // put the work area in its place, and restoring would no longer shrink the window.
      if ((record->style & WS_MAXIMIZE) == 0) {
        record->normalRect = record->rect;
        record->hasNormalRect = true;
      }
      record->style |= WS_MAXIMIZE;
      StatesChanged();
      resize = !EqualRect(&record->rect, &workArea);
      target = workArea;
    } else if (record->parent == nullptr && (record->style & WS_MAXIMIZE) != 0 &&
               (showCommand == SW_SHOWNORMAL || (showCommand == SW_RESTORE && !minimised))) {
      // (A minimised maximised window is restored to maximised.)
      record->style &= ~WS_MAXIMIZE;
      StatesChanged();
      resize = record->hasNormalRect;
      target = record->normalRect;
      record->hasNormalRect = false;
    }
    call = FollowerCall(all, *record);
  }
  // (The move tells the follower the new style and rectangle at once.)
  if (resize)
    SetWindowPos(window, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // Commands that show without activating, such as SW_SHOWNOACTIVATE and SW_SHOWNA, match neither
  // branch and leave the activation alone.
  if (showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWMAXIMIZED || showCommand == SW_SHOW ||
      showCommand == SW_RESTORE) {
    XxxNoteWindowActivated(window);
  } else if (showCommand == SW_HIDE || MinimisingCommand(showCommand)) {
    XxxNoteWindowDeactivated(window);
  }
  // After a resize SetWindowPos has already called the follower with newer values, and the call
  // captured above still holds the old rectangle.
  if (!resize) Deliver(window, call);
  // SetWindowPos found WS_VISIBLE already in its new state and got no show or hide flag, so it
  // announced nothing about visibility; that is done here, once.
  AnnounceVisibility(window, was, now);
}

// The siblings list of a record: its parent's children or the top level.
std::vector<HWND>* SiblingsOf(SHeadlessWindows& all, const SHeadlessWindow& record) {
  // The list is chosen by the record's present parent, so fetch it before changing that field.
  // Null means the parent's record is gone. The pointer holds only while the lock is held.
  if (record.parent == nullptr) return &all.topLevel;
  SHeadlessWindow* parent = Find(all, record.parent);
  return parent != nullptr ? &parent->children : nullptr;
}

// Whether the point (screen) lies in the window's rectangle.
bool Holds(SHeadlessWindows& all, const SHeadlessWindow& record, POINT point) {
  POINT origin{record.rect.left, record.rect.top};
  if (record.parent != nullptr) {
    if (SHeadlessWindow* parent = Find(all, record.parent)) {
      const POINT parentOrigin = ClientOrigin(all, *parent);
      origin.x += parentOrigin.x;
      origin.y += parentOrigin.y;
    }
  }
  const LONG width = record.rect.right - record.rect.left;
  const LONG height = record.rect.bottom - record.rect.top;
  // Left and top edges belong to the window, right and bottom do not, so two windows side by side
  // never both claim a point. The frame counts as part of the window.
  return point.x >= origin.x && point.x < origin.x + width && point.y >= origin.y && point.y < origin.y + height;
}

bool Skipped(HWND window, const HWND* skip, int count) {
  for (int i = 0; i < count; ++i) {
    if (skip[i] == window) return true;
  }
  return false;
}

// The deepest visible, enabled window at the point among list (Z order).
HWND Deepest(SHeadlessWindows& all, const std::vector<HWND>& list, POINT point, const HWND* skip, int count) {
  // The first window in Z order that qualifies wins; one that is hidden or does not hold the point
  // hides its whole subtree from the search.
  for (HWND window : list) {
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr || (record->style & WS_VISIBLE) == 0 || !Holds(all, *record, point)) continue;
    // A disabled child is not there for the pointer; its parent answers.
    if (record->parent != nullptr && (record->style & WS_DISABLED) != 0) continue;
    // Copied because the recursion calls Find, which may take dead windows out of the record's own
    // list during the walk.
    const std::vector<HWND> children = record->children;
    const POINT origin = ClientOrigin(all, *record);
    const SIZE client = ClientSize(*record);
    // Children are searched only inside the client area. A point on the frame belongs to the
    // window itself, and a child that sticks out of its parent cannot be hit there.
    if (point.x >= origin.x && point.y >= origin.y && point.x < origin.x + client.cx && point.y < origin.y + client.cy) {
      if (HWND inner = Deepest(all, children, point, skip, count)) return inner;
    }
    // Checked after the children: a skipped window is passed over itself, yet its children may
    // still answer. If none does, the search goes on with the windows below it.
    if (Skipped(window, skip, count)) continue;
    return window;
  }
  return nullptr;
}

}  // namespace

// A new follower is called at once with the current style and client rectangle, so it need not
// wait for the next change. False means that the window has no record.
bool XxxFollowHeadlessWindow(HWND window, PFNXXXWINDOWFOLLOWER follower, void* context) {
  SFollowerCall call;
  {
    SHeadlessWindows& all = Windows();
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr) return false;
    if (follower == nullptr) {
      // Removal takes effect only for the context that is registered now, so a former follower
      // that signs off late cannot remove its successor. The answer is true either way.
      if (record->followerContext == context) {
        record->follower = nullptr;
        record->followerContext = nullptr;
      }
      return true;
    }
    record->follower = follower;
    record->followerContext = context;
    call = FollowerCall(all, *record);
  }
  Deliver(window, call);
  return true;
}

// The border, dialog frame, sizing frame and edge sizes (1, 3, 4 and 2) match what FrameWidth and
// Frame use; change them together, or programs that compute their window sizes from these metrics
// will be off. An unknown index gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return XXX_HEADLESS_SCROLLBAR_SIZE;
    case SM_CYCAPTION: return XXX_HEADLESS_CAPTION_HEIGHT;
    case SM_CYMENU: return XXX_HEADLESS_MENU_HEIGHT;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CLEANBOOT: return 0;
    default: break;
  }
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  if (index == SM_CXSCREEN) return all.screenWidth;
  if (index == SM_CYSCREEN) return all.screenHeight;
  return 0;
}

// Takes effect for later calls only: existing windows are neither moved nor resized, and no
// message is sent.
void XxxSetHeadlessScreenSize(int width, int height) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  all.screenWidth = width;
  all.screenHeight = height;
}

HWND XxxCreateHeadlessWindow(HWND parent, DWORD style, DWORD exStyle, const RECT& windowRect, WNDPROC proc) {
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HWND window = XxxCreateMessageWindow(proc);
  if (window == nullptr) return nullptr;
  // Only a top-level window is registered with its show function, which is how show commands reach
  // ShowHeadlessWindow. If that fails, the message window made above is destroyed again, so no
  // half-made window is left behind.
  if (parent == nullptr && !XxxRegisterTopLevelWindow(window, style, exStyle, windowRect, ShowHeadlessWindow, nullptr)) {
    DestroyWindow(window);
    return nullptr;
  }
  // The lock is taken only now, after the calls that create, register or destroy windows.
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow made{};
  made.parent = parent;
  made.style = style;
  made.exStyle = exStyle;
  made.rect = windowRect;
  all.windows[window] = made;
  // A new top-level window goes on top of the others, while a new child goes below its siblings,
  // so children created in turn are listed in the order of their creation.
  if (parent == nullptr) {
    all.topLevel.insert(all.topLevel.begin(), window);
  } else if (SHeadlessWindow* record = Find(all, parent)) {
    record->children.push_back(window);
  }
  ListsChanged();
  return window;
}

bool XxxLimitWindowToScreen(HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) return false;
  record->limitToScreen = true;
  return true;
}

// False tells the caller that the window has no record here. An index other than the two styles
// still gives true, with value 0 and ERROR_INVALID_PARAMETER set.
bool XxxGetHeadlessWindowLong(HWND window, int index, LONG* value) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) return false;
  if (index == GWL_STYLE) {
    *value = static_cast<LONG>(record->style);
  } else if (index == GWL_EXSTYLE) {
    *value = static_cast<LONG>(record->exStyle);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    *value = 0;
  }
  return true;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (index != GWL_STYLE && index != GWL_EXSTYLE) return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
  LONG previous = 0;
  SFollowerCall call;
  bool enabledChanged = false;
  bool visibleChanged = false;
  const BOOL done = WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    DWORD* field = index == GWL_STYLE ? &record.style : &record.exStyle;
    previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    StatesChanged();
    if (index == GWL_STYLE) {
      // Taken after the new style is stored, since both the reported style and the frame, and with
      // it the client rectangle, depend on it.
      call = FollowerCall(all, record);
      // The exclusive or leaves the bits that differ between old and new style, so rewriting the
      // same style reports neither change.
      enabledChanged = ((static_cast<DWORD>(previous) ^ record.style) & WS_DISABLED) != 0;
      visibleChanged = ((static_cast<DWORD>(previous) ^ record.style) & WS_VISIBLE) != 0;
    }
    return TRUE;
  });
  if (!done) return 0;
  Deliver(window, call);
  if (enabledChanged) XxxNotifyRecordChange(window, EXxxRecordChange::Enabled);
  // The watcher is told of a change of WS_VISIBLE made this way, but the window gets no
  // WM_SHOWWINDOW as it does through AnnounceVisibility.
  if (visibleChanged) XxxNotifyRecordChange(window, EXxxRecordChange::Shown);
  if (index == GWL_STYLE) XxxNotifyRecordChange(window, EXxxRecordChange::Style);
  return previous;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Turns a wanted client rectangle into the window rectangle around it. With WS_CAPTION alone, (0,
// 0, 200, 100) becomes -3 on the left, 203 on the right and 103 at the bottom, and the top goes to
// -3 less the caption height.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The window's own scroll bars are not part of the frame the call adds.
  const RECT frame = Frame(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu != FALSE);
  rect->left -= frame.left;
  rect->top -= frame.top;
  rect->right += frame.right;
  rect->bottom += frame.bottom;
  return TRUE;
}

// The common path for moving, sizing, restacking, showing and hiding. The record is changed under
// the lock, with what changed kept in the locals above; everything that may run foreign code
// follows after it.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  SFollowerCall call;
  bool moved = false;
  bool sized = false;
  bool was = false;
  bool now = false;
  bool restacked = false;
  SIZE client{};
  POINT place{};
  const BOOL done = WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    const RECT before = record.rect;
    if (!(flags & SWP_NOMOVE)) {
      // Moving keeps the size: (10, 10, 110, 60) moved to (30, 40) becomes (30, 40, 130, 90). It
      // comes before the sizing, which measures from the new left and top.
      const LONG w = record.rect.right - record.rect.left;
      const LONG h = record.rect.bottom - record.rect.top;
      record.rect = RECT{x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
      // A class window's default handling keeps an overlapped window's
      // client area within the screen.
      if (record.limitToScreen && record.parent == nullptr && (record.style & (WS_POPUP | WS_CHILD)) == 0) {
        const RECT frame = FrameOf(record);
        // The limit applies to the client area, so the frame may lie outside: on a screen 1920
        // wide, a window with a frame of 4 on each side may be 1928 wide.
        width = std::min<int>(width, all.screenWidth + frame.left + frame.right);
        height = std::min<int>(height, all.screenHeight + frame.top + frame.bottom);
      }
      // A negative width or height is taken as 0, so the rectangle never turns inside out.
      record.rect.right = record.rect.left + (width < 0 ? 0 : width);
      record.rect.bottom = record.rect.top + (height < 0 ? 0 : height);
    }
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) record.exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) record.exStyle &= ~WS_EX_TOPMOST;
      if (std::vector<HWND>* siblings = SiblingsOf(all, record)) {
        // The others keep their order: the list changes when the window's
        // place does (or it was not in the list).
        const auto was = std::find(siblings->begin(), siblings->end(), window);
        const bool listed = was != siblings->end() && std::count(siblings->begin(), siblings->end(), window) == 1;
        // The old place is noted before EraseFrom, which makes the iterator invalid.
        const auto from = was - siblings->begin();
        EraseFrom(*siblings, window);
        if (insertAfter == HWND_BOTTOM) {
          siblings->push_back(window);
        } else {
          // Searched after the erase, so the position fits the shortened list. A handle that is
          // not a sibling, or the window itself, is not found, and the window then goes to the
          // top.
          auto at = std::find(siblings->begin(), siblings->end(), insertAfter);
          if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ||
              at == siblings->end()) {
            siblings->insert(siblings->begin(), window);
          } else {
            siblings->insert(at + 1, window);
          }
        }
        // In A, B, C, putting B after A takes it out and back in at index 1, so nothing counts as
        // restacked; putting A after C gives B, C, A, and its index goes from 0 to 2. Without this
        // test a repeated call would make caches of the lists stale for nothing.
        restacked = !listed || std::find(siblings->begin(), siblings->end(), window) - siblings->begin() != from;
        if (restacked) ListsChanged();
      }
    }
    was = (record.style & WS_VISIBLE) != 0;
    if (flags & SWP_SHOWWINDOW) record.style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) record.style &= ~WS_VISIBLE;
    // The topmost bit may have changed along with the stacking, so a call without SWP_NOZORDER
    // counts as a state change even if the order stayed the same.
    if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0 || !(flags & SWP_NOZORDER)) StatesChanged();
    now = (record.style & WS_VISIBLE) != 0;
    moved = before.left != record.rect.left || before.top != record.rect.top;
    sized = before.right - before.left != record.rect.right - record.rect.left ||
            before.bottom - before.top != record.rect.bottom - record.rect.top;
    client = ClientSize(record);
    place = POINT{record.rect.left, record.rect.top};
    call = FollowerCall(all, record);
    return TRUE;
  });
  if (!done) return FALSE;
  // Showing activates unless SWP_NOACTIVATE is given; hiding deactivates whatever that flag says.
  if ((flags & SWP_SHOWWINDOW) != 0 && (flags & SWP_NOACTIVATE) == 0) XxxNoteWindowActivated(window);
  if ((flags & SWP_HIDEWINDOW) != 0) XxxNoteWindowDeactivated(window);
  Deliver(window, call);
  // Comes before WM_SIZE, so that a procedure that draws in answer to the message meets the
  // resized surface.
  if (sized) XxxResizeWindowSurface(window);
  const bool classWindow = XxxIsClassWindow(window);
  if (classWindow && moved) {
    // The mask keeps a negative x from spilling into the half for y: -5 becomes 0xFFFB. Going
    // through DWORD leaves the upper half of a 64-bit LPARAM zero. (100, 50) is sent as
    // 0x00320064.
    SendMessageA(window, WM_MOVE, 0, static_cast<LPARAM>(static_cast<DWORD>((place.x & 0xFFFF) | (place.y << 16))));
  }
  if (classWindow && sized) {
    // Carries the client size, not the window's: 640 by 480 is sent as 0x01E00280.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                 static_cast<LPARAM>(static_cast<DWORD>((client.cx & 0xFFFF) | (client.cy << 16))));
  }
  // A pure move needs no repainting, since the content stays the same. SWP_FRAMECHANGED asks for
  // it although the size is unchanged.
  if ((sized || (flags & SWP_FRAMECHANGED) != 0) && (flags & SWP_NOREDRAW) == 0) XxxInvalidateWindowTree(window);
  AnnounceVisibility(window, was, now);
  // Moved also stands for a change in the stacking order, not just for position and size.
  if (moved || sized || restacked) XxxNotifyRecordChange(window, EXxxRecordChange::Moved);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER matters here: without it the null insertAfter would read as HWND_TOP and raise
  // the window.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // (A child's rectangle is kept in its parent's client coordinates; the
  // answer is on the screen, as for every window.)
  return WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    *rect = record.rect;
    if (record.parent != nullptr) {
      if (SHeadlessWindow* parent = Find(all, record.parent)) {
        const POINT origin = ClientOrigin(all, *parent);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
      }
    }
    return TRUE;
  });
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
    const SIZE size = ClientSize(record);
    *rect = RECT{0, 0, size.cx, size.cy};
    return TRUE;
  });
}

// Unlike GetClientRect, which starts at (0, 0), this gives the client area relative to the
// window's own upper left corner, frame included.
bool XxxGetClientArea(HWND window, RECT* client) {
  return WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
           const RECT frame = FrameOf(record);
           const SIZE size = ClientSize(record);
           *client = RECT{frame.left, frame.top, frame.left + size.cx, frame.top + size.cy};
           return TRUE;
         }) != FALSE;
}

// Only the flag changes. The window's rectangle stays, so the client area loses or gains
// XXX_HEADLESS_MENU_HEIGHT when it is next computed; no message, follower call or repaint comes
// from here.
bool XxxSetWindowHasMenu(HWND window, bool menu) {
  return WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
           record.menu = menu;
           return TRUE;
         }) != FALSE;
}

HWND GetParent(HWND window) {
  HWND parent = nullptr;
  WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    // A real parent goes before the owner. If the one chosen is dead the answer is null, and the
    // other is not tried in its place.
    HWND above = record.parent != nullptr ? record.parent : record.owner;
    parent = above != nullptr && Find(all, above) != nullptr ? above : nullptr;
    return TRUE;
  });
  return parent;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    // Subtracts what ClientToScreen adds. With a client origin at (104, 54), the screen point
    // (114, 64) becomes (10, 10).
    const POINT origin = ClientOrigin(all, record);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
  });
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    const POINT origin = ClientOrigin(all, record);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
  });
}

// ---------------------------------------------------------------------------
// The tree.

void XxxSetWindowOwner(HWND window, HWND owner) {
  WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
    // The owner's handle is stored as given. GetParent, GetWindow and GetAncestor check that it
    // still lives when they use it, so the owner may be destroyed first.
    record.owner = owner;
    StatesChanged();
    return TRUE;
  });
}

// Answers the full number of owned windows even when fewer fit; an answer above capacity means
// that the array holds just the first ones, in Z order.
int XxxGetOwnedWindows(HWND owner, HWND* owned, int capacity) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  int count = 0;
  const std::vector<HWND> top = all.topLevel;
  for (HWND window : top) {
    SHeadlessWindow* record = Find(all, window);
    // A null owner matches nothing. Without that test, every top-level window without an owner
    // would be listed.
    if (record == nullptr || record->owner != owner || owner == nullptr) continue;
    if (count < capacity) owned[count] = window;
    ++count;
  }
  return count;
}

HWND GetWindow(HWND window, UINT command) {
  HWND result = nullptr;
  WithWindow(window, [&](SHeadlessWindows& all, SHeadlessWindow& record) -> BOOL {
    if (command == GW_CHILD) {
      DropDead(all, record.children);
      if (!record.children.empty()) result = record.children.front();
      return TRUE;
    }
    if (command == GW_OWNER) {
      result = record.parent == nullptr && record.owner != nullptr && Find(all, record.owner) != nullptr ? record.owner
                                                                                                        : nullptr;
      return TRUE;
    }
    std::vector<HWND>* list = SiblingsOf(all, record);
    if (list == nullptr) return TRUE;
    // The siblings that still live (and the window itself), walked in
    // place: a walk over all siblings by GW_HWNDNEXT stays one pass each.
    const auto live = [&](HWND sibling) { return sibling == window || Find(all, sibling) != nullptr; };
    const auto at = std::find(list->begin(), list->end(), window);
    switch (command) {
      case GW_HWNDFIRST: {
        const auto first = std::find_if(list->begin(), list->end(), live);
        result = first != list->end() ? *first : nullptr;
        break;
      }
      case GW_HWNDLAST: {
        const auto last = std::find_if(list->rbegin(), list->rend(), live);
        result = last != list->rend() ? *last : nullptr;
        break;
      }
      case GW_HWNDNEXT: {
        const auto next = at != list->end() ? std::find_if(at + 1, list->end(), live) : list->end();
        result = next != list->end() ? *next : nullptr;
        break;
      }
      case GW_HWNDPREV: {
        // A reverse iterator made from a position refers to the element before it, so the search
        // starts at the sibling directly above the window, not at the window itself.
        const auto before = std::make_reverse_iterator(at);
        const auto previous = at != list->end() ? std::find_if(before, list->rend(), live) : list->rend();
        result = previous != list->rend() ? *previous : nullptr;
        break;
      }
      default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    return TRUE;
  });
  return result;
}

HWND GetAncestor(HWND window, UINT flags) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  // A live window without a record is its own root and has no parent as far as this table knows.
  if (record == nullptr) return flags == GA_PARENT ? nullptr : window;
  if (flags == GA_PARENT) return record->parent;
  HWND root = window;
  // Climbs by handle, and root is set before the lookup, so a parent without a record still counts
  // as the root and ends the climb.
  while (record != nullptr && record->parent != nullptr) {
    root = record->parent;
    record = Find(all, root);
  }
  if (flags == GA_ROOT) return root;
  // Any flag other than GA_PARENT and GA_ROOT goes on from the root through the owners, stopping
  // at the first that is dead or missing.
  while (record != nullptr && record->owner != nullptr && Find(all, record->owner) != nullptr) {
    root = record->owner;
    record = Find(all, root);
  }
  return root;
}

// Moves the window to another child list, or to the top level for a null parent. Its rectangle
// keeps its numbers, which are from then on read in the new parent's client coordinates, and its
// styles are untouched. Null is the answer both on failure and for a window that had no parent.
HWND SetParent(HWND child, HWND newParent) {
  SHeadlessWindows& all = Windows();
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, child);
    if (record == nullptr || (newParent != nullptr && Find(all, newParent) == nullptr)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // Climbs from the new parent to its root. Meeting the child on the way means it would become
    // its own ancestor, and ClientOrigin and the other walks up the chain would never end; the
    // test covers a window given as its own parent too.
    for (HWND at = newParent; at != nullptr;) {
      if (at == child) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      SHeadlessWindow* above = Find(all, at);
      at = above != nullptr ? above->parent : nullptr;
    }
    old = record->parent;
    // Must come before the parent field changes, because SiblingsOf picks the list by it;
    // otherwise the old list would keep the handle.
    if (std::vector<HWND>* siblings = SiblingsOf(all, *record)) EraseFrom(*siblings, child);
    record->parent = newParent;
    if (newParent == nullptr) {
      all.topLevel.insert(all.topLevel.begin(), child);
    } else {
      Find(all, newParent)->children.push_back(child);
    }
    ListsChanged();
  }
  XxxInvalidateWindowTree(child);
  XxxNotifyRecordChange(child, EXxxRecordChange::Moved);
  // The desktop stands for no parent in the platform's answer.
  return old;
}

// True for a descendant at any depth, but not for the window itself. Owners do not count, only
// parents.
BOOL IsChild(HWND parent, HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  while (record != nullptr && record->parent != nullptr) {
    if (record->parent == parent) return TRUE;
    record = Find(all, record->parent);
  }
  return FALSE;
}

// The count is the full number of children and may exceed capacity, in which case only the first
// ones are written; LiveChildren relies on this to size its second try.
void XxxGetChildWindows(HWND parent, HWND* children, int capacity, int* count) {
  *count = 0;
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, parent);
  if (record == nullptr) return;
  DropDead(all, record->children);
  for (HWND child : record->children) {
    if (*count < capacity) children[*count] = child;
    ++*count;
  }
}

// Hands out a copy, which the caller may walk without the lock while windows come and go.
std::vector<HWND> XxxChildWindows(HWND parent) {
  std::vector<HWND> children;
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, parent);
  if (record == nullptr) return children;
  DropDead(all, record->children);
  children = record->children;
  return children;
}

std::uint64_t XxxWindowListsVersion() { return g_uListsVersion.load(std::memory_order_acquire); }

void XxxNoteWindowListsChanged() { ListsChanged(); }

std::uint64_t XxxWindowStatesVersion() { return g_uStatesVersion.load(std::memory_order_acquire); }

void XxxNoteWindowStatesChanged() { StatesChanged(); }

namespace {

std::vector<HWND> LiveChildren(HWND parent) {
  std::vector<HWND> children(64);
  int count = 0;
  XxxGetChildWindows(parent, children.data(), static_cast<int>(children.size()), &count);
  // With 100 children the first call fills 64 places and reports 100, so the list is enlarged and
  // read again.
  if (count > static_cast<int>(children.size())) {
    children.resize(static_cast<size_t>(count));
    XxxGetChildWindows(parent, children.data(), count, &count);
  }
  // The lock is free between the two calls, so the number may have changed: 120 by then is cut to
  // the 100 that were written, while 90 drops the unused tail.
  children.resize(static_cast<size_t>(std::min<int>(count, static_cast<int>(children.size()))));
  return children;
}

// Calls proc for a child before the child's own children. It works on a copy of the list and
// without the lock, so proc may create, move or destroy windows. False from proc ends the walk on
// every level.
bool EnumBelow(HWND parent, WNDENUMPROC proc, LPARAM parameter) {
  for (HWND child : LiveChildren(parent)) {
    // An earlier call of proc may have destroyed this one. If proc destroys the child it is called
    // with, the step below finds no record and lists nothing.
    if (!IsWindow(child)) continue;
    if (!proc(child, parameter)) return false;
    if (!EnumBelow(child, proc, parameter)) return false;
  }
  return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM parameter) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The answer does not tell whether proc stopped the walk. A null or dead parent has no record
  // here, so proc is not called at all.
  EnumBelow(parent, proc, parameter);
  return TRUE;
}

BOOL IsWindowVisible(HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  if (record == nullptr) return FALSE;
  // A window counts as visible only if its ancestors are visible too: a button with WS_VISIBLE in
  // a hidden dialog gives FALSE. Being minimised or covered plays no part.
  while (record != nullptr) {
    if ((record->style & WS_VISIBLE) == 0) return FALSE;
    record = record->parent != nullptr ? Find(all, record->parent) : nullptr;
  }
  return TRUE;
}

BOOL IsWindowEnabled(HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, window);
  // A live window without a record counts as enabled, a dead one does not. With a record only its
  // own bit is read, so a child of a disabled window can still be enabled.
  if (record == nullptr) return IsWindow(window);
  return (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Answers whether the window was disabled before the call, not whether the call worked; FALSE
// stands both for a window that was enabled and for a missing one. Setting the state it already
// has sends nothing.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  bool changed = false;
  const BOOL done = WithWindow(window, [&](SHeadlessWindows&, SHeadlessWindow& record) -> BOOL {
    wasDisabled = (record.style & WS_DISABLED) != 0;
    if (enable) {
      record.style &= ~WS_DISABLED;
    } else {
      record.style |= WS_DISABLED;
    }
    changed = wasDisabled != ((record.style & WS_DISABLED) != 0);
    if (changed) StatesChanged();
    return TRUE;
  });
  if (!done) return FALSE;
  if (changed) {
    // A disabled window must not keep the keyboard or the mouse, so the focus is dropped if it
    // lies in the window or below it. This happens before WM_ENABLE and outside the lock, which
    // IsChild takes itself. Enabling does not bring the focus back.
    if (!enable) {
      HWND focus = GetFocus();
      if (focus != nullptr && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
      if (GetCapture() == window) ReleaseCapture();
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    XxxInvalidateWindowTree(window);
    XxxNotifyRecordChange(window, EXxxRecordChange::Enabled);
  }
  return wasDisabled ? TRUE : FALSE;
}

HWND WindowFromPoint(POINT point) { return XxxWindowFromPointSkipping(point, nullptr, 0); }

HWND XxxWindowFromPointSkipping(POINT point, const HWND* skip, int count) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  // Copied for the same reason as in Deepest: Find may take dead windows out of the top-level list
  // during the search.
  const std::vector<HWND> top = all.topLevel;
  return Deepest(all, top, point, skip, count);
}

// The point is in the parent's client coordinates. Only direct children are looked at, hidden and
// disabled ones included; inside the client area with no child there the parent itself answers,
// outside it null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  SHeadlessWindow* record = Find(all, parent);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const SIZE client = ClientSize(*record);
  if (point.x < 0 || point.y < 0 || point.x >= client.cx || point.y >= client.cy) return nullptr;
  for (HWND child : record->children) {
    SHeadlessWindow* inner = Find(all, child);
    if (inner == nullptr) continue;
    // No conversion is needed, as a child's rectangle is kept in the same coordinates as the
    // point.
    if (point.x >= inner->rect.left && point.x < inner->rect.right && point.y >= inner->rect.top &&
        point.y < inner->rect.bottom) {
      return child;
    }
  }
  return parent;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT shift{0, 0};
  // Converting (0, 0) gives the client origin on the screen; a null window stands for the screen
  // and keeps (0, 0).
  if (from != nullptr && !ClientToScreen(from, &shift)) return 0;
  POINT back{0, 0};
  if (to != nullptr && !ClientToScreen(to, &back)) return 0;
  // With the origins at (110, 70) for from and (100, 50) for to, the shift is (10, 20): the point
  // (5, 5) becomes (15, 25) and the answer is 0x0014000A. A shift of nothing gives 0 as well, the
  // same as a failure.
  const LONG dx = shift.x - back.x;
  const LONG dy = shift.y - back.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>((static_cast<DWORD>(dx) & 0xFFFF) | (static_cast<DWORD>(dy) << 16));
}

void XxxUnlinkWindow(HWND window) {
  SHeadlessWindows& all = Windows();
  std::lock_guard<std::mutex> guard(all.lock);
  // Searches the table directly, so this works whether or not the window still counts as live.
  // Only the lists lose the handle; the record stays until Find meets it with the window dead.
  auto it = all.windows.find(window);
  if (it == all.windows.end()) return;
  if (it->second.parent != nullptr) {
    auto parent = all.windows.find(it->second.parent);
    if (parent != all.windows.end()) EraseFrom(parent->second.children, window);
  }
  EraseFrom(all.topLevel, window);
  ListsChanged();
}

// Applies only the visible and minimised bits, tells the follower and announces the change. Unlike
// ShowHeadlessWindow it neither maximises nor touches the activation. wasVisible may be null, and
// is not written when the window has no record.
bool XxxShowHeadlessWindow(HWND window, int showCommand, BOOL* wasVisible) {
  bool was = false;
  bool now = false;
  SFollowerCall call;
  {
    SHeadlessWindows& all = Windows();
    std::lock_guard<std::mutex> guard(all.lock);
    SHeadlessWindow* record = Find(all, window);
    if (record == nullptr) return false;
    was = ApplyShowCommand(*record, showCommand);
    now = (record->style & WS_VISIBLE) != 0;
    call = FollowerCall(all, *record);
  }
  if (wasVisible != nullptr) *wasVisible = was ? TRUE : FALSE;
  Deliver(window, call);
  AnnounceVisibility(window, was, now);
  return true;
}

BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b) {
  if (result == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Computed in full before the result is written, so result may be one of the inputs. (0, 0, 10,
  // 10) and (5, 5, 20, 20) share (5, 5, 10, 10); rectangles that merely touch share nothing and
  // give FALSE.
  const RECT common{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                    std::min(a->bottom, b->bottom)};
  if (common.left >= common.right || common.top >= common.bottom) {
    *result = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *result = common;
  return TRUE;
}

BOOL UnionRect(RECT* result, const RECT* a, const RECT* b) {
  if (result == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty rectangle is left out, not merged: otherwise (0, 0, 0, 0) would stretch (50, 50, 60,
  // 60) to the origin. FALSE means that both were empty, or that a pointer was null, in which case
  // nothing is written.
  if (IsRectEmpty(a)) {
    *result = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *result = *a;
  } else {
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  }
  return IsRectEmpty(result) ? FALSE : TRUE;
}
