#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

DWORD ReturnParameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter)); }

DWORD StoreOwnId(LPVOID parameter) {
  *static_cast<std::atomic<DWORD>*>(parameter) = GetCurrentThreadId();
  return 0;
}

// The processor time of the calling thread, in 100-ns units, from the
// system rather than from the layer under test.
ULONGLONG OwnProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 10000000ull + static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

// Busy until the thread itself has used 30 ms of processor time (however
// long that takes on a loaded machine); stores what it used, measured at the
// end from inside.
DWORD BusyForThirtyMs(LPVOID used) {
  volatile ULONGLONG sink = 0;
  ULONGLONG spent = 0;
  do {
    for (int i = 0; i < 10000; ++i) sink = sink + static_cast<ULONGLONG>(i);
    spent = OwnProcessorTime();
  } while (spent < 300000);
  *static_cast<std::atomic<ULONGLONG>*>(used) = spent;
  return 0;
}

TEST(Thread, RunsAndReportsExitCode) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // A finished thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, SuspendedThreadWaitsForResume) {
  std::atomic<DWORD> seen{0};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, StoreOwnId, &seen, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(seen.load(), 0u);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(seen.load(), id);
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST(Thread, NullRoutineAndBadHandlesFail) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(reinterpret_cast<HANDLE>(0x7FFF0), &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(GetExitCodeThread(event, &code));  // not a thread
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(Thread, PriorityIsKept) {
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_FALSE(SetThreadPriority(thread, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ResumeThread(thread);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
}

TEST(ThreadTimes, OfAnotherThreadAfterItEnds) {
  std::atomic<ULONGLONG> used{0};
  HANDLE thread = CreateThread(nullptr, 0, BusyForThirtyMs, &used, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  FILETIME creation{}, exit{}, kernel{}, user{};
  ASSERT_TRUE(GetThreadTimes(thread, &creation, &exit, &kernel, &user));
  EXPECT_GT(XxxFileTimeToQuad(creation), 116444736000000000ull);  // after 1970
  EXPECT_GE(XxxFileTimeToQuad(exit), XxxFileTimeToQuad(creation));
  // The finished thread's own time, in 100-ns units: at least what it
  // measured at the end of its loop (less the microsecond rounding), and not
  // much more (its return and exit), whatever the load of the machine: not
  // the process's time nor the time since it started.
  const ULONGLONG times = XxxFileTimeToQuad(kernel) + XxxFileTimeToQuad(user);
  ASSERT_GE(used.load(), 300000ull);
  EXPECT_GE(times + 20, used.load());
  EXPECT_LE(times, used.load() + 200000) << "more than 20 ms past the end of the loop";
  CloseHandle(thread);
}

TEST(ThreadTimes, NullArgumentsFail) {
  FILETIME t{};
  SetLastError(0);
  EXPECT_FALSE(GetThreadTimes(GetCurrentThread(), nullptr, &t, &t, &t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
