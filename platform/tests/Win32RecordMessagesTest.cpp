// The window records' messages: sending, subclassing, destruction of a
// tree, the queue's order, capture loss, hooks and timers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// Every message a window of the test class gets: (window, message).
std::vector<std::pair<HWND, UINT>> g_Seen;
// WM_USER leaves one entry here for each procedure or hook that logs it, in the order they run, so
// comparing the whole list proves both who was called and in what order.
std::vector<std::string> g_Order;  // who saw a message first

// Keeps creation, sizing and other traffic out of g_Seen, so tests can compare the whole list for
// equality. A message added here will also show up in those exact lists.
bool Watched(UINT message) {
  return message == WM_USER || message == WM_USER + 1 || message == WM_KEYDOWN || message == WM_DESTROY ||
         message == WM_NCDESTROY || message == WM_CAPTURECHANGED || message == WM_TIMER;
}

// The WM_USER answer is built from both parameters, so the sender can tell that each arrived: 4
// and 2 give 42. Other messages are logged if watched and then get the default handling.
LRESULT RecordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Watched(message)) g_Seen.push_back({window, message});
  if (message == WM_USER) {
    g_Order.push_back("window");
    return static_cast<LRESULT>(wParam * 10 + lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The procedure that SetWindowLongPtrA replaced. SubclassProc forwards to it, so it has to be set
// before a message reaches the subclassed window.
WNDPROC g_OldProc = nullptr;

// Changes WM_USER in both directions, so a test can see that the call went through here and came
// back. With 4 and 2 the window gets 5 and 2, answers 52, and the sender receives 1052.
LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    g_Order.push_back("subclass");
    return CallWindowProcA(g_OldProc, window, message, wParam + 1, lParam) + 1000;
  }
  return CallWindowProcA(g_OldProc, window, message, wParam, lParam);
}

// Gives each test empty logs and a registered window class. Windows made through Make are cleaned
// up here, but hooks are not, so a test that sets hooks removes them itself.
class Win32RecordMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Seen.clear();
    g_Order.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = RecordProc;
    cls.lpszClassName = "RecordMessagesTest";
    RegisterClassA(&cls);
  }
  void TearDown() override {
    // Destroying a parent takes its children along, so handles later in the list may already be
    // dead. The IsWindow check skips those.
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    MSG msg;
    // Messages left in this thread's queue are removed without being dispatched, so the next test
    // does not receive them.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Win32 does not unregister a class while one of its windows exists, so this comes after the
    // windows are destroyed.
    UnregisterClassA("RecordMessagesTest", nullptr);
    // Drops the test clock a timer test may have set. Otherwise later tests would run on the
    // standing time in g_Now.
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  // With a parent the window becomes a visible child and the style argument is ignored. The style
  // counts only for top-level windows.
  HWND Make(HWND parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
    HWND window = CreateWindowExA(0, "RecordMessagesTest", "", parent != nullptr ? WS_CHILD | WS_VISIBLE : style, 0, 0,
                                  100, 80, parent, nullptr, nullptr, nullptr);
    if (window != nullptr) m_windows.push_back(window);
    return window;
  }
  std::vector<HWND> m_windows;
};

TEST_F(Win32RecordMessagesTest, SendMessageRunsTheProcedureAtOnceAndASubclassComesFirst) {
  HWND window = Make();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_USER, 4, 2), 42);
  EXPECT_EQ(g_Order, std::vector<std::string>{"window"});
  // Without this the "window" entry of the first send would stand before the pair expected below.
  g_Order.clear();
  g_OldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  ASSERT_NE(g_OldProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProc));
  // The subclass changes the message on its way and the answer on its way back.
  EXPECT_EQ(SendMessageA(window, WM_USER, 4, 2), 1052);
  EXPECT_EQ(g_Order, (std::vector<std::string>{"subclass", "window"}));
  // No window: 0 with the handle refused.
  DestroyWindow(window);
  // Cleared first, so the error checked below must come from this SendMessageA. The 0 alone would
  // prove little, since a procedure may also answer 0.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(window, WM_USER, 4, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Win32RecordMessagesTest, DestroyingAParentTellsEachChildThenEndsWithNcDestroy) {
  HWND parent = Make();
  HWND first = Make(parent);
  HWND second = Make(parent);
  HWND grandchild = Make(first);
  ASSERT_NE(grandchild, nullptr);
  // Siblings are linked in the order they were created. The order of the destruction messages
  // below follows these links.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  g_Seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // WM_DESTROY goes down the tree, a parent before its children and the first child's whole branch
  // before the second child. WM_NCDESTROY comes in exactly the reverse order, so a parent gets its
  // last message after its descendants have had theirs.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {parent, WM_DESTROY},        {first, WM_DESTROY},        {grandchild, WM_DESTROY},  {second, WM_DESTROY},
      {second, WM_NCDESTROY},      {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY},     {parent, WM_NCDESTROY}};
  EXPECT_EQ(g_Seen, expected);
  for (HWND window : {parent, first, second, grandchild}) EXPECT_FALSE(IsWindow(window));
}

TEST_F(Win32RecordMessagesTest, TheLoopTakesSystemMessagesBeforeTheProgramsOwnPostedEarlier) {
  HWND window = Make();
  ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 'A', 0));
  // The game loop's order: the system's range first, then anything.
  std::vector<UINT> taken;
  MSG msg;
  for (;;) {
    // WM_USER is 0x400, so the first peek, which ends at 0x3FF, cannot return WM_USER + 1. The
    // second peek runs only when the first finds nothing, and after each message taken the loop
    // starts again with the system range. That is why the key comes out first although it was
    // posted second.
    if (!PeekMessageA(&msg, nullptr, 0, 0x3FF, PM_REMOVE) && !PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    // Messages that creating the window may have queued are taken as well, but they are not part
    // of the order under test.
    if (msg.message == WM_KEYDOWN || msg.message == WM_USER + 1) taken.push_back(msg.message);
  }
  EXPECT_EQ(taken, (std::vector<UINT>{WM_KEYDOWN, WM_USER + 1}));
}

TEST_F(Win32RecordMessagesTest, TheWindowLosingTheCaptureIsToldOnce) {
  HWND a = Make();
  HWND b = Make();
  SetCapture(a);
  g_Seen.clear();
  // The call returns the previous holder, and that window is the one told of the loss.
  EXPECT_EQ(SetCapture(b), a);
  SetCapture(b);  // again: nobody loses anything
  // The first release tells b. The second finds no holder, so it must not add another message.
  ReleaseCapture();
  ReleaseCapture();
  std::vector<std::pair<HWND, UINT>> changes;
  for (const auto& seen : g_Seen) {
    if (seen.second == WM_CAPTURECHANGED) changes.push_back(seen);
  }
  EXPECT_EQ(changes, (std::vector<std::pair<HWND, UINT>>{{a, WM_CAPTURECHANGED}, {b, WM_CAPTURECHANGED}}));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Hooks.

std::vector<std::string> g_HookCalls;
// The handle the older hook passes to CallNextHookEx, so the call goes on from its own place in
// the chain. CallWndProcHook uses it in the same way.
HHOOK g_First = nullptr;
HHOOK g_Second = nullptr;

// For this kind of hook lParam points to a CWPSTRUCT that describes the sent message. The hook
// sees other sent messages too, so only WM_USER is logged.
LRESULT CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* data = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (data->message == WM_USER) g_Order.push_back("hook");
  return CallNextHookEx(g_First, code, wParam, lParam);
}

// Set first (so called last): passes everything on.
LRESULT OlderKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  g_HookCalls.push_back("older " + std::to_string(wParam));
  return CallNextHookEx(g_First, code, wParam, lParam);
}

// Set last (so called first): keeps 'Q' for itself.
LRESULT NewerKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  g_HookCalls.push_back("newer " + std::to_string(wParam));
  // Returning without CallNextHookEx keeps the older hook from being called, and the nonzero
  // answer keeps the key from the window.
  if (wParam == 'Q') return 1;
  return CallNextHookEx(g_Second, code, wParam, lParam);
}

TEST_F(Win32RecordMessagesTest, ACallWndProcHookSeesASentMessageBeforeTheWindow) {
  HWND window = Make();
  g_First = SetWindowsHookExA(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_First, nullptr);
  // The answer is still 1 * 10 + 2, so the hook watches the message without changing it.
  EXPECT_EQ(SendMessageA(window, WM_USER, 1, 2), 12);
  EXPECT_EQ(g_Order, (std::vector<std::string>{"hook", "window"}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_First));
  // The first call ended the handle, so a second one is refused with an error of its own.
  EXPECT_FALSE(UnhookWindowsHookEx(g_First));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
  g_Order.clear();
  SendMessageA(window, WM_USER, 1, 2);
  EXPECT_EQ(g_Order, std::vector<std::string>{"window"});
}

TEST_F(Win32RecordMessagesTest, AKeyHookThatKeepsAKeyStopsTheLaterHooksAndTheWindow) {
  HWND window = Make(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetFocus(window);
  g_HookCalls.clear();
  g_First = SetWindowsHookExA(WH_KEYBOARD, OlderKeyHook, nullptr, GetCurrentThreadId());
  // The hook set last is called first, so this one decides whether OlderKeyHook gets the key at
  // all.
  g_Second = SetWindowsHookExA(WH_KEYBOARD, NewerKeyHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_Second, nullptr);
  // The same key is sent once as a plain posted message and once as input, so any difference in
  // the outcome comes from the route and not from the key.
  PostMessageA(window, WM_KEYDOWN, 'Q', 0);
  XxxPostInputMessage(window, WM_KEYDOWN, 'Q', 0, POINT{0, 0});
  XxxPostInputMessage(window, WM_KEYDOWN, 'W', 0, POINT{0, 0});
  // Posting only queues the keys. They are logged when dispatched below, so clearing here loses
  // none of them.
  g_Seen.clear();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // The posted (not input) 'Q' passes no hook; the input 'Q' stops at the
  // newer hook; 'W' goes through both.
  EXPECT_EQ(g_HookCalls, (std::vector<std::string>{"newer 81", "newer 87", "older 87"}));
  int keys = 0;
  for (const auto& seen : g_Seen) keys += seen.second == WM_KEYDOWN ? 1 : 0;
  EXPECT_EQ(keys, 2);  // the posted 'Q' and the input 'W'
  UnhookWindowsHookEx(g_First);
  UnhookWindowsHookEx(g_Second);
}

TEST_F(Win32RecordMessagesTest, AnotherThreadsMessagesDoNotReachThisThreadsHooks) {
  g_HookCalls.clear();
  g_First = SetWindowsHookExA(WH_KEYBOARD, OlderKeyHook, nullptr, GetCurrentThreadId());
  std::thread other([] {
    // The window is created and destroyed inside the thread, because in Win32 only the thread that
    // created a window may destroy it. It is therefore not put into m_windows, which the main
    // thread cleans up.
    HWND window = CreateWindowExA(0, "RecordMessagesTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    XxxPostInputMessage(window, WM_KEYDOWN, 'E', 0, POINT{0, 0});
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DestroyWindow(window);
  });
  // The other thread has pumped its whole queue by the time this returns, so reading g_HookCalls
  // afterwards is both complete and free of a race.
  other.join();
  EXPECT_TRUE(g_HookCalls.empty());
  // Hooks are set for a thread; none for thread 0 or without a procedure.
  EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD, OlderKeyHook, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD, nullptr, nullptr, GetCurrentThreadId()), nullptr);
  // A hook type that does not exist is refused like a missing procedure.
  EXPECT_EQ(SetWindowsHookExA(99, OlderKeyHook, nullptr, GetCurrentThreadId()), nullptr);
  UnhookWindowsHookEx(g_First);
}

// Timers.

DWORD g_Now = 0;
// Timers see time move only when a test changes g_Now, so the results do not depend on how fast
// the machine runs.
DWORD TestClock(void*) { return g_Now; }

int g_ProcCalls = 0;
// Counts the calls that reach a timer's own procedure, which a window's WM_TIMER never adds to.
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_ProcCalls; }

// Empties the queue, dispatches what it finds and returns how many WM_TIMER messages came out,
// including those meant for a timer procedure. The loop can end because the clock stands
// meanwhile: a timer that has fired is not due again until g_Now moves.
int PumpTimers() {
  int fired = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_TIMER) ++fired;
    DispatchMessageA(&msg);
  }
  return fired;
}

TEST_F(Win32RecordMessagesTest, AFiftyMillisecondTimerFiresFourTimesInTwoHundredAndNeverWhileTheClockStands) {
  g_Now = 1000;
  XxxSetHeadlessClock(TestClock, nullptr);
  HWND window = Make();
  // A timer set for a window keeps the id it was given, so the call returns 7.
  ASSERT_EQ(SetTimer(window, 7, 50, nullptr), 7u);
  EXPECT_EQ(PumpTimers(), 0);
  int fired = 0;
  for (int step = 0; step < 4; ++step) {
    g_Now += 50;
    fired += PumpTimers();
    // The clock stands: nothing more.
    fired += PumpTimers();
  }
  EXPECT_EQ(fired, 4);
  // A late pump fires once, then again a period later.
  g_Now += 500;
  // Ten periods have passed, but missed periods are not made up for: one message comes out.
  EXPECT_EQ(PumpTimers(), 1);
  EXPECT_EQ(PumpTimers(), 0);
  // The next period counts from the late firing. At 49 ms nothing is due, and the one millisecond
  // added next completes the 50.
  g_Now += 49;
  EXPECT_EQ(PumpTimers(), 0);
  g_Now += 1;
  EXPECT_EQ(PumpTimers(), 1);
  EXPECT_TRUE(KillTimer(window, 7));
  EXPECT_FALSE(KillTimer(window, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Twenty periods pass, which would show a timer that had survived KillTimer.
  g_Now += 1000;
  EXPECT_EQ(PumpTimers(), 0);
}

TEST_F(Win32RecordMessagesTest, TimerMessagesComeAfterPostedOnesAndAProcedureTakesItsOwn) {
  g_Now = 0;
  XxxSetHeadlessClock(TestClock, nullptr);
  HWND window = Make();
  SetTimer(window, 1, 300, nullptr);
  g_ProcCalls = 0;
  // Without a window the id passed in does not matter. The returned one identifies the timer and
  // is needed to kill it.
  const UINT_PTR free = SetTimer(nullptr, 0, 2000, CountingTimerProc);
  EXPECT_NE(free, 0u);
  // The window's timer is due now, while the one with the procedure still has 1700 ms to go.
  g_Now = 300;
  // Posted after the timer has become due, yet it must come out first.
  PostMessageA(window, WM_USER + 1, 0, 0);
  g_Seen.clear();
  PumpTimers();
  EXPECT_EQ(g_Seen, (std::vector<std::pair<HWND, UINT>>{{window, WM_USER + 1}, {window, WM_TIMER}}));
  EXPECT_EQ(g_ProcCalls, 0);
  g_Now = 2000;
  PumpTimers();
  // The window's timer is due again at 2000 too, but its message goes to RecordProc and does not
  // count here.
  EXPECT_EQ(g_ProcCalls, 1);
  KillTimer(nullptr, free);
  // A destroyed window's timers go with it; a dead window gets none.
  DestroyWindow(window);
  g_Now = 5000;
  // Cleared after DestroyWindow, because the destruction messages are recorded as well.
  g_Seen.clear();
  PumpTimers();
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(SetTimer(window, 1, 300, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace

namespace {

// The window tree: parents, owners, Z order and the windows under points.
TEST_F(Win32RecordMessagesTest, TheTreeAnswersParentsRootsAndTheWindowsUnderPoints) {
  // A popup at screen point (100, 100), 200 by 200. On the screen left covers 100 to 199 both
  // ways, inner covers 110 to 129, and hidden covers 220 to 269 across and 100 to 149 down.
  HWND top = CreateWindowExA(0, "RecordMessagesTest", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                             nullptr, nullptr);
  // Only the top window is recorded, since destroying it takes the others along.
  m_windows.push_back(top);
  HWND left = CreateWindowExA(0, "RecordMessagesTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr,
                              nullptr, nullptr);
  HWND inner = CreateWindowExA(0, "RecordMessagesTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, left, nullptr,
                               nullptr, nullptr);
  HWND hidden = CreateWindowExA(0, "RecordMessagesTest", "", WS_CHILD, 120, 0, 50, 50, top, nullptr, nullptr, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(GetAncestor(inner, GA_PARENT), left);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, inner));
  EXPECT_FALSE(IsWindowVisible(hidden));
  struct Case {
    POINT screen;
    HWND window;
  };
  // The deepest visible window wins: (115, 115) lies in top, left and inner, so inner is the
  // answer. (230, 120) lies inside hidden, which is skipped, so top answers. (400, 400) is outside
  // the tree.
  const Case cases[] = {{{115, 115}, inner}, {{105, 105}, left}, {{250, 150}, top},
                        {{230, 120}, top},   {{400, 400}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.x);
    EXPECT_EQ(WindowFromPoint(c.screen), c.window);
  }
  // The direct child (hidden ones too), the parent itself, or nothing.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), left);
  // Points are now relative to top. (130, 10) falls within hidden, (150, 150) within no child, and
  // (500, 5) is beyond top's width of 200.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{130, 10}), hidden);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 150}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 5}), nullptr);
  POINT point{5, 6};
  // Inner sits at (10, 10) in left and left at (0, 0) in top, so (5, 6) becomes (15, 16).
  MapWindowPoints(inner, top, &point, 1);
  EXPECT_EQ(point.x, 15);
  EXPECT_EQ(point.y, 16);
  // Moved under the top window, the inner window comes last among its
  // siblings; a window cannot go under itself or below itself.
  EXPECT_EQ(SetParent(inner, top), left);
  EXPECT_EQ(GetWindow(top, GW_CHILD), left);
  EXPECT_EQ(GetWindow(hidden, GW_HWNDNEXT), inner);
  EXPECT_EQ(SetParent(left, left), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Inner is a child of top at this point, so allowing this would close the tree into a ring.
  EXPECT_EQ(SetParent(top, inner), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
