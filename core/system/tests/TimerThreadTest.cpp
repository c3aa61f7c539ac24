/*
 * Runs real timers on the shared timer thread and checks how they fire, stop and fail. Callback
 * timers report through atomics, which the test thread polls because firing times are not exact.
 * Window timers go through the message queue instead and are recorded on the test's own thread, so
 * their list needs no lock. Thread, counters and locking switch outlive a single test, so tests
 * clear the counters they use and TearDown stops the thread.
 */
#include "core/system/TimerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

// Polls until done() holds; generous, so that slow sanitiser runs pass.
template <class Done>
bool WaitUntil(Done done) {
  // At 1 ms or more per round this waits about 20 seconds at least before giving up. The check
  // after the loop catches a condition that came true during the last sleep.
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    Sleep(1);
  }
  return done();
}

class TimerThreadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Passing true ends the thread however many starts are outstanding. Locking is turned off only
    // afterwards, when no timer thread needs it.
    XxxStopTimerThread(true);
    XxxSetThreadSafe(false);
  }
};

std::atomic<int> g_counts[4];
std::atomic<DWORD> g_lastId{0};

// The timer's value is the index into g_counts, so it must be 0 to 3. The id is stored before the
// count rises, so a test that has seen the count can read the id.
void Count(DWORD id, DWORD_PTR value) {
  g_lastId = id;
  ++g_counts[value];
}

void KillSelf(DWORD id, DWORD_PTR value) {
  ++g_counts[value];
  XxxKillTimer(id);
}

TEST_F(TimerThreadTest, InvalidArgumentsCreateNothing) {
  SetLastError(0);
  // An interval of 0 is refused, and so is a timer with neither callback nor window. Neither
  // attempt may start the thread.
  EXPECT_EQ(XxxSetTimer(0, &Count, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), 0x80048002u);
  EXPECT_EQ(XxxSetTimer(10, nullptr, nullptr, 0), 0u);
  EXPECT_FALSE(XxxIsTimerThreadRunning());
  EXPECT_FALSE(XxxKillTimer(12345));
}

TEST_F(TimerThreadTest, SetTimerStartsTheThreadAndTurnsLockingOn) {
  for (auto& c : g_counts) c = 0;
  const DWORD id = XxxSetTimer(5, &Count, nullptr, 1);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(XxxIsTimerThreadRunning());
  EXPECT_TRUE(XxxIsThreadSafe());
  ASSERT_TRUE(WaitUntil([] { return g_counts[1] >= 3; }));
  EXPECT_EQ(g_lastId.load(), id);
  EXPECT_TRUE(XxxKillTimer(id));
  EXPECT_FALSE(XxxKillTimer(id));
}

TEST_F(TimerThreadTest, ShorterIntervalFiresAtLeastAsOften) {
  for (auto& c : g_counts) c = 0;
  ASSERT_NE(XxxSetTimer(40, &Count, nullptr, 2), 0u);
  ASSERT_NE(XxxSetTimer(5, &Count, nullptr, 1), 0u);
  ASSERT_TRUE(WaitUntil([] { return g_counts[2] >= 3; }));
  // Between two firings of the slow timer the fast one is due at least once.
  EXPECT_GE(g_counts[1].load(), 2);
}

TEST_F(TimerThreadTest, TimerKilledInItsOwnCallbackNeverFiresAgain) {
  for (auto& c : g_counts) c = 0;
  ASSERT_NE(XxxSetTimer(2, &KillSelf, nullptr, 3), 0u);
  // This timer serves as a clock: ten firings at the same interval give the killed timer ample
  // chance to fire again.
  ASSERT_NE(XxxSetTimer(2, &Count, nullptr, 1), 0u);
  ASSERT_TRUE(WaitUntil([] { return g_counts[1] >= 10; }));
  EXPECT_EQ(g_counts[3].load(), 1);
}

TEST_F(TimerThreadTest, StartsAreCounted) {
  EXPECT_EQ(static_cast<DWORD>(XxxStartTimerThread()), 0x48000u);
  EXPECT_EQ(static_cast<DWORD>(XxxStartTimerThread()), 0x48000u);
  // Two starts need two stops, so the thread survives this one. Further down, a single stop with
  // true ends it despite two starts.
  XxxStopTimerThread(false);
  EXPECT_TRUE(XxxIsTimerThreadRunning());
  XxxStopTimerThread(false);
  EXPECT_FALSE(XxxIsTimerThreadRunning());
  XxxStopTimerThread(false);  // nothing left to stop
  EXPECT_EQ(static_cast<DWORD>(XxxStartTimerThread()), 0x48000u);
  XxxStartTimerThread();
  XxxStopTimerThread(true);
  EXPECT_FALSE(XxxIsTimerThreadRunning());
}

std::atomic<int> g_stopCalls{0};
void StopFromCallback(DWORD, DWORD_PTR) {
  ++g_stopCalls;
  // This call is made by the timer thread itself, which cannot wait for its own end, so it has to
  // return while the callback is still running.
  XxxStopTimerThread(true);
}

TEST_F(TimerThreadTest, StopFromInsideACallbackEndsTheThread) {
  g_stopCalls = 0;
  ASSERT_NE(XxxSetTimer(2, &StopFromCallback, nullptr, 0), 0u);
  ASSERT_TRUE(WaitUntil([] { return !XxxIsTimerThreadRunning(); }));
  // Ten intervals of 2 ms pass here, enough for an unwanted second call to show.
  Sleep(20);
  EXPECT_EQ(g_stopCalls.load(), 1);
  // A new start makes a new thread.
  for (auto& c : g_counts) c = 0;
  ASSERT_NE(XxxSetTimer(2, &Count, nullptr, 1), 0u);
  EXPECT_TRUE(WaitUntil([] { return g_counts[1] >= 2; }));
}

std::atomic<int> g_fatalCalls{0};
void RecordFatal(CXxxCException&) { ++g_fatalCalls; }
void Throw(DWORD, DWORD_PTR) { throw CXxxException(0x80048001u); }

TEST_F(TimerThreadTest, ExceptionFromACallbackRunsTheFatalHandlerAndEndsTheLoop) {
  g_fatalCalls = 0;
  // The handler is set before the timer exists and cleared only after the thread has stopped, so
  // the thread finds it in place throughout.
  g_pfnXxxFatalExceptionHandler = &RecordFatal;
  ASSERT_NE(XxxSetTimer(2, &Throw, nullptr, 0), 0u);
  EXPECT_TRUE(WaitUntil([] { return g_fatalCalls >= 1; }));
  Sleep(20);
  EXPECT_EQ(g_fatalCalls.load(), 1);
  XxxStopTimerThread(true);  // the ended thread is stopped without a hang
  g_pfnXxxFatalExceptionHandler = nullptr;
  EXPECT_FALSE(XxxIsTimerThreadRunning());
}

struct STick {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};
std::vector<STick> g_ticks;

LRESULT RecordTick(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_ticks.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
  return 0;
}

TEST_F(TimerThreadTest, WindowTimersSendTheTickMessageThroughTheQueue) {
  g_ticks.clear();
  HWND window = XxxCreateMessageWindow(&RecordTick);
  const DWORD id = XxxSetTimer(3, nullptr, window, 77);
  ASSERT_NE(id, 0u);
  MSG msg{};
  ASSERT_TRUE(WaitUntil([&] {
    // Ticks reach the window procedure while this call runs, which is why no dispatch follows and
    // its result is not needed. Without it g_ticks would stay empty.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    return g_ticks.size() >= 2;
  }));
  EXPECT_EQ(g_ticks[0].window, window);
  EXPECT_EQ(g_ticks[0].message, 0x9001u);
  // The tick carries the timer id in wParam and the caller's value in lParam.
  EXPECT_EQ(g_ticks[0].wParam, id);
  EXPECT_EQ(g_ticks[0].lParam, 77);
  EXPECT_EQ(g_ticks[0].thread, GetCurrentThreadId());  // delivered on the window's thread
  // A window that no longer exists gets nothing.
  DestroyWindow(window);
  const size_t seen = g_ticks.size();
  Sleep(20);
  // The queue is pumped once more so that a tick still on its way would be counted.
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(g_ticks.size(), seen);
}

}  // namespace
