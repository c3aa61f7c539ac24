/*
 * Keeps the process's window handles and a message queue per thread behind one lock. Posting
 * functions append to the owner thread's queue and wake waiters; GetMessageA loops over
 * PeekMessageA, which delivers sent notifications straight to their procedures and hands back a
 * posted, paint or timer message for DispatchMessageA. Window procedures and input hooks run after
 * the lock is released, because they may call back in here and std::mutex is not recursive.
 * DestroyWindow takes a window tree apart in stages around those calls. The device-context
 * functions answer for one fixed display handle and pass other handles to the GDI functions.
 */
#include "platform/win32/Win32Messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <unordered_map>
#include <mutex>
#include <set>

#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32Windows.h"

namespace {

// An entry with sent set goes only to its window procedure and is skipped by TakePosted; the
// others are handed back to the caller of PeekMessageA.
struct SQueuedMessage {
  MSG msg;
  bool sent;           // a notification for the window procedure
  bool input = false;  // mouse or key input: the thread's hooks see it when it is taken
};

// One instance serves all threads; lock guards every member. The condition variable is shared too,
// so a waiter may wake for another thread's message.
struct SWindowState {
  std::mutex lock;
  std::condition_variable queued;  // a message was queued
  std::unordered_map<std::uintptr_t, std::pair<WNDPROC, DWORD>> windows;  // handle -> procedure, owner thread
  // A mark is used up by DestroyWindow; a window without one disappears without hearing of it.
  std::set<std::uintptr_t> toldOfDestruction;                   // windows that get WM_DESTROY
  std::map<DWORD, std::deque<SQueuedMessage>> queues;             // by thread id
  // Stops recursion: DestroyWindow on a handle in here returns TRUE and does nothing.
  std::set<std::uintptr_t> dying;                                  // windows inside DestroyWindow
  // Grows by 4 per window (0x10000, 0x10004, ...) and never goes back, so a stale handle does not
  // come to mean a newer window.
  std::uintptr_t nextWindow = 0x10000;
};

// Written only when PeekMessageA removes a message; zero until the thread has taken its first one.
thread_local MSG t_LastMessage{};

// The object is never deleted, so threads and static destructors that still run at exit find the
// lock and the maps intact.
SWindowState& State() {
  static SWindowState* state = new SWindowState;  // lives until the process ends
  return *state;
}

// Atomic because it is read and set without the state's lock.
std::atomic<int> g_nDisplayBits{32};
constexpr std::uintptr_t kDisplayDc = 0x7D150000u;

std::uintptr_t WindowKey(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// The caller holds the lock. Outputs are optional and stay untouched on failure, which lets
// PostMessageA preset its owner.
bool FindWindow(SWindowState& state, HWND window, WNDPROC* proc, DWORD* owner) {
  auto it = state.windows.find(WindowKey(window));
  if (window == nullptr || it == state.windows.end()) return false;
  if (proc != nullptr) *proc = it->second.first;
  if (owner != nullptr) *owner = it->second.second;
  return true;
}

// The caller holds the lock. Indexing creates the thread's queue on first use, so posting works
// before that thread has ever looked for messages.
void Queue(SWindowState& state, DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
           bool sent, bool input = false, POINT pt = {0, 0}) {
  // The time is stamped on queueing, not on taking; GetMessageTime later reports this value.
  MSG msg{window, message, wParam, lParam, XxxHeadlessTime(), pt};
  state.queues[thread].push_back({msg, sent, input});
  state.queued.notify_all();
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
  if (window != nullptr && msg.hwnd != window) return false;
  // Only both bounds at 0 mean any number; 0 to 0x0012 is an ordinary range that includes both
  // ends.
  if (first == 0 && last == 0) return true;
  return msg.message >= first && msg.message <= last;
}

}  // namespace

HWND XxxCreateMessageWindow(WNDPROC proc) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  const std::uintptr_t key = state.nextWindow;
  state.nextWindow += 4;
  // The calling thread becomes the owner, and messages posted to the window land in its queue.
  state.windows[key] = {proc, GetCurrentThreadId()};
  return reinterpret_cast<HWND>(key);
}

bool XxxSendDestroyMessages(HWND window) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!FindWindow(state, window, nullptr, nullptr)) return false;
  state.toldOfDestruction.insert(WindowKey(window));
  return true;
}

namespace {

// The window and everything below it, the window first (pre-order).
void CollectTree(HWND window, std::vector<HWND>* tree) {
  tree->push_back(window);
  HWND children[256];
  int count = 0;
  XxxGetChildWindows(window, children, 256, &count);
  std::vector<HWND> list(children, children + std::min(count, 256));
  // The first call reports the full count but fills at most 256 entries. With 300 children the
  // list is enlarged to 300 and read again, so none is left out.
  if (count > 256) {
    list.resize(static_cast<size_t>(count));
    XxxGetChildWindows(window, list.data(), count, &count);
  }
  for (HWND child : list) CollectTree(child, tree);
}

}  // namespace

BOOL DestroyWindow(HWND window) {
  SWindowState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!FindWindow(state, window, nullptr, nullptr)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // A procedure that destroys its window again while being told.
    if (state.dying.count(WindowKey(window)) != 0) return TRUE;
    state.dying.insert(WindowKey(window));
  }
  // The windows it owns go first.
  HWND owned[64];
  // Works in batches of 64: with 100 owned windows the first pass destroys 64 and the second the
  // remaining 36.
  int ownedCount = XxxGetOwnedWindows(window, owned, 64);
  while (ownedCount > 0) {
    for (int i = 0; i < std::min(ownedCount, 64); ++i) DestroyWindow(owned[i]);
    const int left = XxxGetOwnedWindows(window, owned, 64);
    // No progress, for instance because the owned windows are already inside DestroyWindow further
    // up the stack; going on would loop forever.
    if (left >= ownedCount) break;
    ownedCount = left;
  }
  std::vector<HWND> tree;
  CollectTree(window, &tree);
  // Procedures are copied out under the lock so that they can be called once it is released.
  std::vector<std::pair<HWND, WNDPROC>> told;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (HWND member : tree) {
      // The children are marked as well, so a procedure that destroys a child while being told
      // does not start a second teardown of it.
      state.dying.insert(WindowKey(member));
      WNDPROC proc = nullptr;
      // Told once: a procedure that destroys its window again while being
      // told finds it unmarked.
      if (FindWindow(state, member, &proc, nullptr) && state.toldOfDestruction.erase(WindowKey(member)) != 0) {
        told.push_back({member, proc});
      }
    }
  }
  for (HWND member : tree) XxxForgetWindowInput(member);
  for (const auto& [member, proc] : told) proc(member, 0x0002u, 0, 0);  // WM_DESTROY
  for (auto it = told.rbegin(); it != told.rend(); ++it) it->second(it->first, 0x0082u, 0, 0);  // WM_NCDESTROY
  // Backwards through the pre-order list, so children are removed before their parent. Handles
  // stay valid for IsWindow and FindWindow until this point, after the last WM_NCDESTROY.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    HWND member = *it;
    XxxNotifyRecordChange(member, EXxxRecordChange::Destroyed);
    XxxKillWindowTimers(member);
    XxxReleaseWindowPaint(member);
    XxxReleaseWindowMenus(member);
    XxxUnlinkWindow(member);
    // Taken only after the calls above, which therefore run unlocked.
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD owner = 0;
    state.dying.erase(WindowKey(member));
    if (!FindWindow(state, member, nullptr, &owner)) continue;
    state.windows.erase(WindowKey(member));
    // Runs with the lock held, so it must not enter a function here that takes the lock.
    XxxNoteWindowListsChanged();
    // Searching the owner's queue is enough, because messages for a window are only ever queued
    // there.
    auto& queue = state.queues[owner];
    for (auto q = queue.begin(); q != queue.end();) {
      q = q->msg.hwnd == member ? queue.erase(q) : q + 1;
    }
  }
  return TRUE;
}

BOOL IsWindow(HWND window) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return FindWindow(state, window, nullptr, nullptr) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD owner = 0;
  if (!FindWindow(state, window, nullptr, &owner)) return 0;
  // The process identifier is a fixed 1; it is left unwritten when the window is unknown.
  if (processId != nullptr) *processId = 1;
  return owner;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Stands for a null window; otherwise FindWindow replaces it with the window's owner.
  DWORD owner = GetCurrentThreadId();
  if (window != nullptr && !FindWindow(state, window, nullptr, &owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Queue(state, owner, window, message, wParam, lParam, false);
  return TRUE;
}

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SWindowState& state = State();
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD owner = 0;
    if (!FindWindow(state, window, &proc, &owner)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (owner != GetCurrentThreadId()) {
      Queue(state, owner, window, message, wParam, lParam, true);
      return TRUE;
    }
  }
  // On the owner's own thread the call overtakes whatever is already queued; the procedure's
  // result is dropped.
  proc(window, message, wParam, lParam);
  return TRUE;
}

namespace {

// Delivers the sent notifications waiting for the thread, one at a time,
// each without the lock held so that the procedure may post or send again.
void DeliverSentNotifications(SWindowState& state, DWORD self) {
  // Each round searches from the front again, since the procedure just called may have changed the
  // queue and invalidated iterators.
  for (;;) {
    MSG sent{};
    WNDPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      auto& queue = state.queues[self];
      auto it = queue.begin();
      while (it != queue.end() && !it->sent) ++it;
      if (it == queue.end()) break;
      sent = it->msg;
      queue.erase(it);
      // The window is gone: its notification has already been removed and is dropped.
      if (!FindWindow(state, sent.hwnd, &proc, nullptr)) continue;
    }
    proc(sent.hwnd, sent.message, sent.wParam, sent.lParam);
  }
}

// A posted message for the thread, input passing the hooks on removal.
bool TakePosted(SWindowState& state, DWORD self, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  for (;;) {
    SQueuedMessage taken{};
    {
      std::lock_guard<std::mutex> guard(state.lock);
      auto& queue = state.queues[self];
      auto it = queue.begin();
      for (; it != queue.end(); ++it) {
        if (!it->sent && Matches(it->msg, window, first, last)) break;
      }
      if (it == queue.end()) return false;
      taken = *it;
      // A mere look leaves the entry in the queue and does not show it to the hooks, so they see
      // an input message once, when it is taken.
      if ((removeFlags & PM_REMOVE) == 0) {
        *message = taken.msg;
        return true;
      }
      queue.erase(it);
    }
    // A hook that keeps the input back drops it; the next message is looked for.
    if (taken.input && XxxInputHooksSwallow(taken.msg)) continue;
    *message = taken.msg;
    return true;
  }
}

// The order sets the priority: paint and timer messages are produced only when no posted message
// matches. Sent notifications are delivered whatever the window and number filter says.
bool LookOnce(SWindowState& state, DWORD self, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  DeliverSentNotifications(state, self);
  if (TakePosted(state, self, message, window, first, last, removeFlags)) return true;
  if (XxxTakePaintMessage(self, message, window, first, last, removeFlags)) return true;
  return XxxTakeTimerMessage(self, message, window, first, last, removeFlags);
}

}  // namespace

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  XxxPumpSdlWindowEvents();
  SWindowState& state = State();
  const DWORD self = GetCurrentThreadId();
  bool found = LookOnce(state, self, message, window, first, last, removeFlags);
  // A second look happens only if the hook reports true, and only once, so the call does not block
  // waiting for messages.
  if (!found && XxxRunPumpHook()) found = LookOnce(state, self, message, window, first, last, removeFlags);
  if (found && (removeFlags & PM_REMOVE) != 0) t_LastMessage = *message;
  return found ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr) return 0;
  // The procedure in lParam is called without looking up the window, so a timer with a null window
  // works too.
  if (message->message == WM_TIMER && message->lParam != 0) {
    auto timerProc = reinterpret_cast<TIMERPROC>(message->lParam);
    timerProc(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  WNDPROC proc = nullptr;
  {
    SWindowState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A window destroyed between taking and dispatching gives 0 and no call.
    if (!FindWindow(state, message->hwnd, &proc, nullptr)) return 0;
  }
  return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL XxxPostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD owner = 0;
  if (!FindWindow(state, window, nullptr, &owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Queue(state, owner, window, message, wParam, lParam, false, true, pt);
  return TRUE;
}

bool XxxThreadHasPostedMessages() {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Input counts as posted; sent notifications, waiting paints and due timers do not.
  for (const SQueuedMessage& queued : state.queues[GetCurrentThreadId()]) {
    if (!queued.sent) return true;
  }
  return false;
}

DWORD GetMessageTime() { return t_LastMessage.time; }

POINT XxxGetMessagePos() { return t_LastMessage.pt; }

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Not 0, which callers would read as WM_QUIT; a loop that only tests for nonzero keeps running
    // on it.
    return -1;
  }
  SWindowState& state = State();
  for (;;) {
    if (PeekMessageA(message, window, first, last, PM_REMOVE)) return message->message == WM_QUIT ? FALSE : TRUE;
    // A display's presenter waits for its own events (and comes back within
    // 10 ms, for messages posted by other threads and for timers).
    if (XxxRunPumpWait(10)) continue;
    // Woken by a queued message; SDL's events are looked at every 10 ms.
    std::unique_lock<std::mutex> guard(state.lock);
    // The time limit also covers a message queued between the look above and this wait, whose
    // wake-up is missed. A wake for another thread just leads to one more look.
    state.queued.wait_for(guard, std::chrono::milliseconds(10));
  }
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  return message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  SWindowState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Queued behind the messages already posted, so those are taken first in an unfiltered loop; the
  // exit code travels in wParam.
  Queue(state, GetCurrentThreadId(), nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, false);
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
  if (driver == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Every call returns the same constant handle and allocates nothing, so DeleteDC has nothing to
  // free for it.
  return reinterpret_cast<HDC>(kDisplayDc);
}

BOOL DeleteDC(HDC dc) {
  if (dc == reinterpret_cast<HDC>(kDisplayDc)) return TRUE;
  return XxxGdiDeleteMemoryDc(dc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (dc != reinterpret_cast<HDC>(kDisplayDc)) {
    int value = 0;
    // An index or handle that the memory context lookup refuses gives 0.
    return XxxGdiMemoryDcCaps(dc, index, &value) ? value : 0;
  }
  if (index == LOGPIXELSX || index == LOGPIXELSY) return XXX_GDI_LOGICAL_PIXELS;
  return index == BITSPIXEL ? g_nDisplayBits.load() : 0;
}

void XxxSetDisplayBitsPerPixel(int bits) { g_nDisplayBits.store(bits); }
