#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/tests/TestProcess.h"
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

// The system's nice value of a thread.
int NiceOf(DWORD tid) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  return errno == 0 ? nice : -100;
}

TEST(Thread, PrioritiesBelowNormalRaiseTheNiceValueAndNormalAsksForTheStartValue) {
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD tid = GetThreadId(thread);
  const int base = NiceOf(tid);
  ASSERT_GE(base, -20);
  // Rising nice values only: raising one is allowed to everybody. The
  // system keeps them at 19 at most, also when the tests run niced.
  const auto capped = [](int nice) { return nice > 19 ? 19 : nice; };
  const struct {
    int priority;
    int nice;
  } cases[] = {{THREAD_PRIORITY_BELOW_NORMAL, capped(base + 5)},
               {THREAD_PRIORITY_LOWEST, capped(base + 10)},
               {THREAD_PRIORITY_IDLE, capped(base + 19)}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SetThreadPriority(thread, c.priority)) << c.priority;
    EXPECT_EQ(NiceOf(tid), c.nice) << c.priority;
    EXPECT_EQ(GetThreadPriority(thread), c.priority);
  }
  // Back to normal: allowed here only with the privilege to lower it.
  if (SetThreadPriority(thread, THREAD_PRIORITY_NORMAL)) {
    EXPECT_EQ(NiceOf(tid), base);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  } else {
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  }
  ResumeThread(thread);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
}

constexpr const char* kRefusedReturnChild = "VORNA_THREAD_REFUSED_RETURN_CHILD";

// The child's part: without the privilege to lower a nice value (an
// ordinary user with no nice allowance). Its exit code says which step
// went wrong.
int RefusedReturnToNormal() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_NICE, &none);
  if (geteuid() == 0 && setuid(65534) != 0) return 3;
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  if (thread == nullptr) return 4;
  const int base = NiceOf(GetThreadId(thread));
  if (!SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL)) return 5;
  if (base + 5 > 19) return 10;  // no room to lower it again from here
  if (SetThreadPriority(thread, THREAD_PRIORITY_NORMAL)) return 6;
  if (GetLastError() != ERROR_ACCESS_DENIED) return 7;
  if (GetThreadPriority(thread) != THREAD_PRIORITY_BELOW_NORMAL) return 8;
  if (NiceOf(GetThreadId(thread)) != base + 5) return 9;
  ResumeThread(thread);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  return 0;
}

TEST(Thread, AReturnToNormalThatTheSystemRefusesKeepsThePriorityAndSaysSo) {
  if (std::getenv(kRefusedReturnChild) != nullptr) _exit(RefusedReturnToNormal());
  // The child is a fresh copy of this program, not a fork of it: a fork
  // keeps the locks other threads of the tests hold, and the child's own
  // threads could wait on them for ever.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kRefusedReturnChild, "1", 1);
    DropTestShardVariables();
    execl("/proc/self/exe", "platform_tests",
          "--gtest_filter=Thread.AReturnToNormalThatTheSystemRefusesKeepsThePriorityAndSaysSo",
          static_cast<char*>(nullptr));
    _exit(122);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  if (WEXITSTATUS(raw) == 3) GTEST_SKIP() << "no ordinary user to become";
  if (WEXITSTATUS(raw) == 10) GTEST_SKIP() << "the tests run at a nice value with no room to lower";
  EXPECT_EQ(WEXITSTATUS(raw), 0);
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

// Threads that spin for 60 ms of their own time or sleep, then wait to be
// let go; read in turn, more of them than the reader keeps files open for,
// and twice, each reading names its own thread's time.
struct SSpinOrSleep {
  bool bSpin = false;
  std::atomic<bool> bDone{false};
  HANDLE hRelease = nullptr;
};

DWORD SpinOrSleep(LPVOID parameter) {
  auto* task = static_cast<SSpinOrSleep*>(parameter);
  if (task->bSpin) {
    volatile ULONGLONG sink = 0;
    while (OwnProcessorTime() < 600000)
      for (int i = 0; i < 10000; ++i) sink = sink + static_cast<ULONGLONG>(i);
  }
  task->bDone = true;
  WaitForSingleObject(task->hRelease, 60000);
  return 0;
}

TEST(ThreadTimes, OfManyRunningThreadsEachItsOwn) {
  constexpr int kThreads = 12;
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  SSpinOrSleep tasks[kThreads];
  HANDLE threads[kThreads] = {};
  for (int i = 0; i < kThreads; ++i) {
    tasks[i].bSpin = i % 3 == 0;
    tasks[i].hRelease = release;
    threads[i] = CreateThread(nullptr, 0, SpinOrSleep, &tasks[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  for (SSpinOrSleep& task : tasks)
    while (!task.bDone) Sleep(1);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kThreads; ++i) {
      FILETIME creation{}, exit{}, kernel{}, user{};
      ASSERT_TRUE(GetThreadTimes(threads[i], &creation, &exit, &kernel, &user)) << i;
      const ULONGLONG times = XxxFileTimeToQuad(kernel) + XxxFileTimeToQuad(user);
      // The times count whole clock ticks, each part rounded down.
      if (tasks[i].bSpin)
        EXPECT_GE(times, 400000ull) << "thread " << i << " round " << round;
      else
        EXPECT_LE(times, 200000ull) << "thread " << i << " round " << round;
    }
  SetEvent(release);
  for (HANDLE thread : threads) {
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  CloseHandle(release);
}

// A thread that spins to 30 ms of its own time, reports it and waits, then
// spins on to 90 ms, reports and waits again.
struct STwoSpins {
  std::atomic<ULONGLONG> qwUsed[2] = {{0}, {0}};
  HANDLE hGo[2] = {nullptr, nullptr};
};

DWORD SpinTwice(LPVOID parameter) {
  auto* task = static_cast<STwoSpins*>(parameter);
  const ULONGLONG targets[2] = {300000, 900000};
  volatile ULONGLONG sink = 0;
  for (int phase = 0; phase < 2; ++phase) {
    ULONGLONG spent = 0;
    do {
      for (int i = 0; i < 10000; ++i) sink = sink + static_cast<ULONGLONG>(i);
      spent = OwnProcessorTime();
    } while (spent < targets[phase]);
    task->qwUsed[phase] = spent;
    WaitForSingleObject(task->hGo[phase], 60000);
  }
  return 0;
}

ULONGLONG ReadTimes(HANDLE thread, ULONGLONG* user) {
  FILETIME creation{}, exit{}, kernel{}, userTime{};
  EXPECT_TRUE(GetThreadTimes(thread, &creation, &exit, &kernel, &userTime));
  *user = XxxFileTimeToQuad(userTime);
  return XxxFileTimeToQuad(kernel) + *user;
}

TEST(ThreadTimes, OfARunningThreadGrowWithItsWork) {
  STwoSpins task;
  for (HANDLE& go : task.hGo) go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, SpinTwice, &task, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ULONGLONG times[2] = {}, user[2] = {}, userOnly[2] = {};
  for (int phase = 0; phase < 2; ++phase) {
    while (task.qwUsed[phase].load() == 0) Sleep(1);
    times[phase] = ReadTimes(thread, &user[phase]);
    EXPECT_TRUE(XxxGetThreadUserTime(thread, &userOnly[phase]));
    SetEvent(task.hGo[phase]);
  }
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  // The user time alone is the user time of the full reading (the thread
  // waited between the two).
  for (int phase = 0; phase < 2; ++phase) {
    EXPECT_GE(userOnly[phase], user[phase]) << phase;
    EXPECT_LE(userOnly[phase], user[phase] + 100000) << phase;
  }
  ULONGLONG finalUser = 0, finalTimesUser = 0;
  ReadTimes(thread, &finalTimesUser);
  ASSERT_TRUE(XxxGetThreadUserTime(thread, &finalUser));
  EXPECT_EQ(finalUser, finalTimesUser) << "an ended thread gives its final time";
  // The system charges time by clock ticks (4 or 10 ms), so a reading may be
  // a tick or two off what the thread measured itself; the 60 ms of spinning
  // between the readings show, and a spinning thread's time is user time.
  EXPECT_GE(times[0] + 200000, task.qwUsed[0].load());
  EXPECT_LE(times[0], task.qwUsed[0].load() + 200000);
  EXPECT_GE(times[1], times[0] + 400000);
  EXPECT_LE(times[1], task.qwUsed[1].load() + 200000);
  EXPECT_GE(user[1], times[1] / 2);
  CloseHandle(thread);
  for (HANDLE go : task.hGo) CloseHandle(go);
}

// Read over and over while the thread ends: every reading succeeds, none
// goes back, and the last one after the end is the thread's final time.
TEST(ThreadTimes, ReadWhileTheThreadEnds) {
  std::atomic<ULONGLONG> used{0};
  HANDLE thread = CreateThread(nullptr, 0, BusyForThirtyMs, &used, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ULONGLONG last = 0, user = 0;
  bool ended = false;
  while (!ended) {
    ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    const ULONGLONG times = ReadTimes(thread, &user);
    ASSERT_GE(times + 200000, last) << "a reading went back";
    last = times;
  }
  EXPECT_GE(last + 20, used.load());
  EXPECT_LE(last, used.load() + 200000);
  CloseHandle(thread);
}

TEST(ThreadTimes, NullArgumentsFail) {
  FILETIME t{};
  SetLastError(0);
  EXPECT_FALSE(GetThreadTimes(GetCurrentThread(), nullptr, &t, &t, &t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(XxxGetThreadUserTime(GetCurrentThread(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ULONGLONG user = 0;
  EXPECT_FALSE(XxxGetThreadUserTime(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7ff0)), &user));
  EXPECT_TRUE(XxxGetThreadUserTime(GetCurrentThread(), &user));
}

}  // namespace
