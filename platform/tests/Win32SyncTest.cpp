#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

struct SWaitJob {
  HANDLE object;
  DWORD timeout;
  std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitJob(LPVOID parameter) {
  auto* job = static_cast<SWaitJob*>(parameter);
  job->result = WaitForSingleObject(job->object, job->timeout);
  return 0;
}

// Runs a wait on another thread and returns its result.
DWORD WaitOnOtherThread(HANDLE object, DWORD timeout) {
  SWaitJob job;
  job.object = object;
  job.timeout = timeout;
  HANDLE thread = CreateThread(nullptr, 0, WaitJob, &job, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job.result;
}

TEST(Wait, TimeoutValueIs258AndTimeoutIsHonoured) {
  EXPECT_EQ(WAIT_TIMEOUT, 258u);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 40), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(39));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, AutoResetLetsOneWaitThrough) {
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitOnOtherThread(event, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, SetWakesWaitingThread) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SWaitJob job;
  job.object = event;
  job.timeout = 10000;
  HANDLE thread = CreateThread(nullptr, 0, WaitJob, &job, 0, nullptr);
  Sleep(20);
  EXPECT_EQ(job.result.load(), 0xDEADu);
  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(job.result.load(), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(event);
}

TEST(Event, PulseWithoutWaitersLeavesItUnsignalled) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_TRUE(PulseEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, NamedEventIsShared) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "Vorna test event");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, "Vorna test event");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(first, second);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Vorna test event"), nullptr);  // another kind
  CloseHandle(first);
  CloseHandle(second);
}

TEST(Semaphore, CountsDownAndRefusesOverflow) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(semaphore);
}

TEST(Semaphore, BadCountsAreRejected) {
  struct SCase {
    LONG initial, maximum;
  } cases[] = {{-1, 3}, {4, 3}, {0, 0}, {0, -5}};
  for (const SCase& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(Mutex, IsRecursiveForOwnerAndExcludesOthers) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owner again
  EXPECT_EQ(WaitOnOtherThread(mutex, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitOnOtherThread(mutex, 20), WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(mutex);
}

TEST(Mutex, OwnerEndingWithoutReleaseAbandonsIt) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_EQ(WaitOnOtherThread(mutex, 1000), WAIT_OBJECT_0);  // that thread ends holding it
  EXPECT_EQ(WaitForSingleObject(mutex, 2000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));  // the abandoned mutex now belongs to us
  CloseHandle(mutex);
}

TEST(WaitMultiple, AnyGivesIndexOfFirstSignalled) {
  HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, TRUE, nullptr),
                      CreateEventA(nullptr, TRUE, TRUE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  ResetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  for (HANDLE event : events) CloseHandle(event);
}

TEST(WaitMultiple, AllTakesNothingUntilEveryObjectIsReady) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {semaphore, event};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  // The semaphore was not taken by the failed wait.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  ReleaseSemaphore(semaphore, 1, nullptr);
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
  CloseHandle(event);
}

TEST(WaitMultiple, BadArgumentsFail) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {event, event};
  HANDLE many[65];
  for (HANDLE& h : many) h = event;
  struct SCase {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {{0, twice, FALSE, ERROR_INVALID_PARAMETER},
               {65, many, FALSE, ERROR_INVALID_PARAMETER},
               {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
               {2, twice, TRUE, ERROR_INVALID_PARAMETER}};
  for (const SCase& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The same handle twice is fine when any one will do.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

struct SCounterJob {
  CRITICAL_SECTION* section;
  long* counter;
};

DWORD CountUnderSection(LPVOID parameter) {
  auto* job = static_cast<SCounterJob*>(parameter);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(job->section);
    EnterCriticalSection(job->section);  // recursive
    ++*job->counter;
    LeaveCriticalSection(job->section);
    LeaveCriticalSection(job->section);
  }
  return 0;
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;
  SCounterJob job{&section, &counter};
  HANDLE threads[4];
  for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, CountUnderSection, &job, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 20000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) CloseHandle(thread);
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&section);
}

DWORD TryEnterOther(LPVOID parameter) {
  return TryEnterCriticalSection(static_cast<CRITICAL_SECTION*>(parameter)) ? 1 : 0;
}

TEST(CriticalSection, TryEnterFailsWhileAnotherThreadOwnsIt) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_EQ(section.lRecursionCount, 2);
  HANDLE thread = CreateThread(nullptr, 0, TryEnterOther, &section, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD entered = 9;
  GetExitCodeThread(thread, &entered);
  CloseHandle(thread);
  EXPECT_EQ(entered, 0u);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  EXPECT_EQ(section.lRecursionCount, 0);
  LeaveCriticalSection(&section);  // not owned: ignored
  EXPECT_EQ(section.lRecursionCount, 0);
  DeleteCriticalSection(&section);
}

}  // namespace
