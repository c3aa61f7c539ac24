/*
 * Checks the operating-system layer: synchronisation objects named by table indices, the clock,
 * clipboard, modules, and thin wrappers for atomics, thread storage and processes. The fixture
 * points g_pXxxSystem at a system object of its own, so the index functions fill and release that
 * object's table. Failures are checked by return value and, in many cases, by the last error.
 * Threads are used where ownership matters, since the owner of a critical section can enter it
 * again.
 */
#include "core/system/OsLayer.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/system/CoreLocking.h"
#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Time.h"

namespace {

// Every test works on a system object of its own, so that indices start
// from an empty table.
class OsLayerTest : public ::testing::Test {
 protected:
  // The previous system is kept so that TearDown can put it back; the tests outside this fixture
  // use it.
  void SetUp() override {
    m_pSaved = g_pXxxSystem;
    g_pXxxSystem = &m_system;
  }
  void TearDown() override {
    // Locking is switched off and the table released while g_pXxxSystem still points at m_system;
    // switched back earlier, the flag would be changed on the wrong object.
    XxxSetThreadSafe(false);
    XxxReleaseHandleTable(m_system);
    g_pXxxSystem = m_pSaved;
    // The hook and the clock settings are global and outlive the fixture, so they are put back
    // after every test.
    GlobalAllocSetRefusalHook(nullptr);
    XxxUsePerformanceCounter(true);
    XxxSetTickCountSource(nullptr);
    XxxSetPerformanceCounterSource(nullptr);
  }
  CXxxSystem m_system;
  CXxxSystem* m_pSaved = nullptr;
};

TEST_F(OsLayerTest, FirstIndexIsOneAndTheSixtyFourthCreationGrowsTheTable) {
  EXPECT_EQ(XxxCreateEvent(false, false), 1u);
  EXPECT_EQ(XxxGetHandleCapacity(), XXX_HANDLE_GROW);
  // With index 0 never used, a table of 64 entries holds 63 objects. The next creation needs index
  // 64 and makes the table grow to 128.
  for (DWORD i = 2; i <= 63; ++i) ASSERT_EQ(XxxCreateSemaphore(0, 1), i);
  EXPECT_EQ(XxxGetHandleCapacity(), 64u);
  EXPECT_EQ(XxxCreateMutex(false), 64u);
  EXPECT_EQ(XxxGetHandleCapacity(), 128u);
  EXPECT_EQ(XxxGetHandleCount(), 64u);
  // A closed index is the first one handed out again.
  EXPECT_TRUE(XxxCloseHandle(5));
  EXPECT_FALSE(XxxIsHandle(5));
  // The freed index now names an object of another kind, so an index kept after closing may refer
  // to something else.
  EXPECT_EQ(XxxCreateCriticalSection(), 5u);
  EXPECT_EQ(XxxGetHandleCount(), 64u);
}

// Returning true makes the allocation fail. The two hooks tell the table from the critical section
// by size alone, so they depend on both sizes being different.
bool RefuseTable(SIZE_T bytes) { return bytes == sizeof(SXxxHandleEntry) * XXX_HANDLE_GROW; }
bool RefuseSection(SIZE_T bytes) { return bytes == sizeof(CRITICAL_SECTION); }

TEST_F(OsLayerTest, CreationThatCannotGetMemoryGivesZeroAndLeavesNoEntry) {
  GlobalAllocSetRefusalHook(&RefuseTable);
  SetLastError(0);
  EXPECT_EQ(XxxCreateEvent(true, false), 0u);  // the table cannot grow
  EXPECT_EQ(GetLastError(), XXX_E_OUTOFMEMORY);
  GlobalAllocSetRefusalHook(&RefuseSection);
  // This time the table can be had and only the object fails. The count of 0 and the index 1 below
  // show that no entry stays reserved.
  EXPECT_EQ(XxxCreateCriticalSection(), 0u);  // the section itself cannot be made
  EXPECT_EQ(GetLastError(), XXX_E_OUTOFMEMORY);
  GlobalAllocSetRefusalHook(nullptr);
  EXPECT_EQ(XxxGetHandleCount(), 0u);
  EXPECT_EQ(XxxCreateEvent(true, false), 1u);
}

TEST_F(OsLayerTest, HeldCriticalSectionWaitedWithTimeoutZeroGives258) {
  const DWORD section = XxxCreateCriticalSection();
  // held tells the main thread that the section is taken; release tells the holder to leave it.
  // The leaving has to happen on the thread that entered.
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    EXPECT_EQ(XxxWait(section, INFINITE), 0u);
    held = true;
    while (!release) Sleep(1);
    EXPECT_TRUE(XxxRelease(section, 0, nullptr));
  });
  while (!held) Sleep(1);
  EXPECT_EQ(XxxWait(section, 0), WAIT_TIMEOUT);
  // Leaving a section the caller does not hold fails.
  EXPECT_FALSE(XxxRelease(section, 0, nullptr));
  // An error of the system is reported as 0x80070000 combined with its Win32 code.
  EXPECT_EQ(GetLastError(), 0x80070000u | ERROR_NOT_OWNER);
  release = true;
  holder.join();
  EXPECT_EQ(XxxWait(section, 0), 0u);
  EXPECT_EQ(XxxWait(section, 0), 0u);  // entered again by its owner
  // Two successful waits by the owner need two releases.
  EXPECT_TRUE(XxxRelease(section, 0, nullptr));
  EXPECT_TRUE(XxxRelease(section, 0, nullptr));
}

TEST_F(OsLayerTest, InvalidIndicesGiveTheFailureValueAnd80048002) {
  const DWORD semaphore = XxxCreateSemaphore(0, 1);
  const DWORD closed = XxxCreateEvent(false, false);
  XxxCloseHandle(closed);
  // Three ways to be invalid: the unused index 0, an entry already emptied, and an index beyond
  // the table.
  for (DWORD index : {0u, closed, 999u}) {
    SCOPED_TRACE(index);
    // Cleared in each round, so an error left by the round before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(XxxWait(index, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), XXX_E_INVALIDARG);
    EXPECT_FALSE(XxxRelease(index, 1, nullptr));
    EXPECT_FALSE(XxxCloseHandle(index));
    EXPECT_EQ(XxxGetHandle(index), nullptr);
    EXPECT_FALSE(XxxSetEvent(index));
  }
  // Event calls on another kind of object.
  SetLastError(0);
  // The index is valid but names a semaphore, and the event calls check the kind as well.
  // XxxIsHandle accepts any kind.
  EXPECT_FALSE(XxxSetEvent(semaphore));
  EXPECT_EQ(GetLastError(), XXX_E_INVALIDARG);
  EXPECT_FALSE(XxxResetEvent(semaphore));
  EXPECT_FALSE(XxxPulseEvent(semaphore));
  EXPECT_FALSE(XxxIsEvent(semaphore));
  EXPECT_TRUE(XxxIsHandle(semaphore));
}

TEST_F(OsLayerTest, EventsThroughSetResetAndRelease) {
  const DWORD manual = XxxCreateEvent(true, false);
  const DWORD automatic = XxxCreateEvent(false, true);
  EXPECT_TRUE(XxxIsEvent(manual));
  EXPECT_EQ(XxxWait(manual, 0), WAIT_TIMEOUT);
  // For an event the count works as a switch: above zero sets it, zero leaves it alone, below zero
  // resets it.
  EXPECT_TRUE(XxxRelease(manual, 1, nullptr));
  EXPECT_EQ(XxxWait(manual, 0), 0u);
  EXPECT_EQ(XxxWait(manual, 0), 0u);
  EXPECT_TRUE(XxxRelease(manual, 0, nullptr));  // does nothing
  EXPECT_EQ(XxxWait(manual, 0), 0u);
  EXPECT_TRUE(XxxRelease(manual, -1, nullptr));
  EXPECT_EQ(XxxWait(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(XxxWait(automatic, 0), 0u);
  // The first wait used up the signal of the automatic event; the manual one above stays set
  // through several waits.
  EXPECT_EQ(XxxWait(automatic, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(XxxSetEvent(automatic));
  EXPECT_TRUE(XxxResetEvent(automatic));
  EXPECT_EQ(XxxWait(automatic, 0), WAIT_TIMEOUT);
}

TEST_F(OsLayerTest, SemaphoresAndMutexesRelease) {
  const DWORD semaphore = XxxCreateSemaphore(1, 3);
  SetLastError(0);
  // A semaphore refuses a count of 0, unlike an event.
  EXPECT_FALSE(XxxRelease(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), XXX_E_INVALIDARG);
  LONG previous = -1;
  EXPECT_TRUE(XxxRelease(semaphore, 2, &previous));
  // The count before the call is handed back: it was 1 and is now 1 + 2 = 3, the maximum.
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(XxxRelease(semaphore, 1, nullptr));  // above the maximum
  EXPECT_EQ(GetLastError(), 0x80070000u | ERROR_TOO_MANY_POSTS);
  // The refused release added nothing, so exactly three waits succeed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(XxxWait(semaphore, 0), 0u);
  EXPECT_EQ(XxxWait(semaphore, 0), WAIT_TIMEOUT);

  const DWORD mutex = XxxCreateMutex(true);
  EXPECT_TRUE(XxxRelease(mutex, 0, nullptr));
  // The mutex was created as owned, so one release gives it up and a second finds no owner.
  EXPECT_FALSE(XxxRelease(mutex, 0, nullptr));
}

TEST_F(OsLayerTest, WaitMultipleSkipsEmptyEntriesAndNamesTheCallersPosition) {
  const DWORD first = XxxCreateEvent(true, false);
  const DWORD closed = XxxCreateEvent(true, true);
  const DWORD second = XxxCreateEvent(true, false);
  // Closed only after the second event exists; otherwise that event would take over the freed
  // index and the list would have no emptied entry.
  XxxCloseHandle(closed);
  const DWORD list[4] = {0, first, closed, second};
  EXPECT_EQ(XxxWaitMultiple(4, list, false, 0), WAIT_TIMEOUT);
  XxxSetEvent(second);
  // The answer is the position in the caller's list. Counted without the skipped entries 0 and 2,
  // it would be 1.
  EXPECT_EQ(XxxWaitMultiple(4, list, false, 0), 3u);
  EXPECT_EQ(XxxWaitMultiple(4, list, true, 0), WAIT_TIMEOUT);
  XxxSetEvent(first);
  EXPECT_EQ(XxxWaitMultiple(4, list, true, 0), 0u);

  // Nothing but critical sections and empty entries.
  const DWORD section = XxxCreateCriticalSection();
  const DWORD sections[2] = {0, section};
  // With no waitable object left, the call enters the section and reports success, so the caller
  // has to release it.
  EXPECT_EQ(XxxWaitMultiple(2, sections, true, 0), 0u);
  EXPECT_TRUE(XxxRelease(section, 0, nullptr));
}

TEST_F(OsLayerTest, WaitMultipleRejectsBadLists) {
  const DWORD event = XxxCreateEvent(true, true);
  // Index 500 lies beyond the table. Unlike 0 or an emptied entry it is not skipped but makes the
  // whole call fail.
  const DWORD beyond[2] = {event, 500};
  // All entries are 0 and would be skipped, so only the count of 65, one above the Win32 limit of
  // 64, can be the reason for refusal.
  DWORD many[65] = {};
  struct Case {
    DWORD count;
    const DWORD* list;
  } cases[] = {{0, beyond}, {1, nullptr}, {2, beyond}, {65, many}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(XxxWaitMultiple(c.count, c.list, false, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), XXX_E_INVALIDARG);
  }
}

TEST_F(OsLayerTest, WaitMultipleLeavesItsSectionsWhenTheWaitTimesOut) {
  const DWORD section = XxxCreateCriticalSection();
  const DWORD event = XxxCreateEvent(true, false);
  const DWORD list[2] = {section, event};
  EXPECT_EQ(XxxWaitMultiple(2, list, false, 0), WAIT_TIMEOUT);
  // A second thread has to try, because this one could enter the section again even if the
  // timed-out call had kept it.
  std::thread other([&] {
    EXPECT_EQ(XxxWait(section, 0), 0u);
    XxxRelease(section, 0, nullptr);
  });
  other.join();
}

TEST_F(OsLayerTest, ThreadSafeSwitchSetsBitTwoAndTheCoreLocking) {
  XxxSetThreadSafe(true);
  EXPECT_TRUE(XxxIsThreadSafe());
  EXPECT_EQ(m_system.flags & 4u, 4u);
  EXPECT_TRUE(XxxIsCoreLocking());
  // With locking on, creations from several threads get distinct indices.
  std::atomic<int> made{0};
  std::thread threads[3];
  for (auto& t : threads) {
    t = std::thread([&] {
      // Each thread counts only its successes. Three times 40 makes 120, and the same number of
      // used entries shows that no two creations shared an index.
      for (int i = 0; i < 40; ++i) made += XxxCreateEvent(false, false) != 0 ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 120);
  EXPECT_EQ(XxxGetHandleCount(), 120u);
  XxxSetThreadSafe(false);
  EXPECT_EQ(m_system.flags & 4u, 0u);
  EXPECT_FALSE(XxxIsCoreLocking());
}

// 2500000000 ns are 2500000 microseconds; the fallback below turns 1234 ms into 1234000.
LONGLONG FixedCounter() { return 2500000000LL; }
DWORD FixedTicks() { return 1234; }

TEST_F(OsLayerTest, ClockReadsMicrosecondsAndFallsBackToTicks) {
  XxxSetPerformanceCounterSource(&FixedCounter);
  XxxSetTickCountSource(&FixedTicks);
  EXPECT_EQ(XxxGetTimeUs(), 2500000u);
  EXPECT_EQ(XxxGetTimerFrequency(), 1000000000u);
  XxxUsePerformanceCounter(false);
  EXPECT_EQ(XxxGetTimeUs(), 1234000u);
  EXPECT_EQ(XxxGetTimerFrequency(), 1000u);
  // The product exceeds 32 bits, so the multiplication must be done in 64.
  EXPECT_EQ(XxxMsToUs(4000000000u), 4000000000000ull);
}

TEST_F(OsLayerTest, ShutdownReleasesTheHandleTable) {
  XxxCreateCriticalSection();
  XxxCreateEvent(true, false);
  // Two objects are still open here; Shutdown has to free them with the table. TearDown releases
  // the table once more, which must work on an empty one.
  m_system.Shutdown();
  EXPECT_EQ(m_system.handles, nullptr);
  EXPECT_EQ(m_system.capacity, 0u);
  EXPECT_EQ(m_system.inUse, 0u);
}

TEST(OsLayerDesktopTest, ClipboardTextRoundTrip) {
  EXPECT_TRUE(XxxSetClipboardText("first line\r\nsecond", nullptr));
  EXPECT_STREQ(XxxGetClipboardText(nullptr), "first line\r\nsecond");
  EXPECT_TRUE(XxxSetClipboardText("", nullptr));  // an empty text changes nothing
  EXPECT_STREQ(XxxGetClipboardText(nullptr), "first line\r\nsecond");
  // While another thread has the clipboard open, reading gives an empty text.
  std::atomic<bool> open{false}, done{false};
  // The clipboard has to be opened by another thread for this one to find it taken. The flags keep
  // it open during both attempts below.
  std::thread other([&] {
    OpenClipboard(nullptr);
    open = true;
    while (!done) Sleep(1);
    CloseClipboard();
  });
  while (!open) Sleep(1);
  EXPECT_STREQ(XxxGetClipboardText(nullptr), "");
  // The write is refused, and the old text read at the end shows that nothing was cleared on the
  // way.
  EXPECT_FALSE(XxxSetClipboardText("lost", nullptr));
  done = true;
  other.join();
  EXPECT_STREQ(XxxGetClipboardText(nullptr), "first line\r\nsecond");
}

TEST(OsLayerDesktopTest, DisplayDepth) { EXPECT_EQ(XxxGetDisplayBitsPerPixel(), 32); }

TEST(OsLayerModuleTest, ProgramAndLibraryImages) {
  HMODULE program = XxxGetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  // A function linked into the test program lies in its image, so its address must lead to the
  // same handle.
  EXPECT_EQ(XxxGetModuleOfAddress(reinterpret_cast<const void*>(&XxxGetTimeUs)), program);
  EXPECT_FALSE(XxxIsDllModule(program));
  EXPECT_GT(XxxGetModuleCodeSize(program), 0u);
  EXPECT_GT(XxxGetModuleInitializedDataSize(program), 0u);
  SYSTEMTIME linked{};
  ASSERT_TRUE(XxxGetModuleLinkTime(program, &linked));
  EXPECT_GE(linked.wYear, 2020);
  // A function of libc that no sanitizer runtime replaces (clang links its
  // own strlen into the program).
  HMODULE libc = XxxGetModuleOfAddress(reinterpret_cast<const void*>(&gnu_get_libc_version));
  ASSERT_NE(libc, nullptr);
  EXPECT_TRUE(XxxIsDllModule(libc));
  EXPECT_EQ(XxxGetModuleOfAddress(nullptr), nullptr);
  // An address that is no module start is answered with false.
  EXPECT_FALSE(XxxIsDllModule(reinterpret_cast<HMODULE>(0x1000)));
  char path[4096];
  EXPECT_GT(XxxGetModuleFileName(program, path, sizeof(path)), 0u);
  // Depends on the name of the test program, so renaming that target means changing this text.
  EXPECT_NE(std::strstr(path, "core_tests"), nullptr);
}

TEST(OsLayerWrapperTest, InterlockedTlsPriorityAndProcesses) {
  volatile LONG value = 5;
  EXPECT_EQ(XxxInterlockedIncrement(&value), 6);
  EXPECT_EQ(XxxInterlockedDecrement(&value), 5);
  // Gives the value before the addition, while increment and decrement give the new one.
  EXPECT_EQ(XxxInterlockedExchangeAdd(&value, 10), 5);
  EXPECT_EQ(XxxInterlockedCompareExchange(&value, 1, 99), 15);  // no match: unchanged
  // The old value, 15, comes back whether or not the exchange happens; only its equality with the
  // last argument tells that 1 was stored.
  EXPECT_EQ(XxxInterlockedCompareExchange(&value, 1, 15), 15);
  EXPECT_EQ(XxxInterlockedExchange(&value, 7), 1);

  const DWORD slot = TlsAlloc();
  int mark = 0;
  EXPECT_TRUE(XxxTlsSetValue(slot, &mark));
  EXPECT_EQ(XxxTlsGetValue(slot), &mark);
  // The slot exists in every thread, but the value set above belongs to this one; a new thread
  // starts with null.
  std::thread([&] { EXPECT_EQ(XxxTlsGetValue(slot), nullptr); }).join();
  EXPECT_TRUE(XxxTlsFree(slot));

  EXPECT_TRUE(XxxSetPriorityClass(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(XxxGetPriorityClass(), HIGH_PRIORITY_CLASS);
  EXPECT_FALSE(XxxSetPriorityClass(0x12345));
  // The priority class applies to the whole process, so it is put back for the tests that follow.
  XxxSetPriorityClass(NORMAL_PRIORITY_CLASS);

  char command[] = "/bin/sh -c \"exit 3\"";
  PROCESS_INFORMATION info{};
  ASSERT_EQ(static_cast<DWORD>(XxxCreateProcess(nullptr, command, 0, nullptr, "/", &info)), XXX_OK);
  // The limit of 20 seconds keeps a child that hangs from blocking the run.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  // Exit code 3 differs from the 0 that code started with, so it must have come from the child.
  EXPECT_EQ(code, 3u);
  CloseHandle(info.hProcess);
  char missing[] = "/no/such/program";
  EXPECT_EQ(static_cast<DWORD>(XxxCreateProcess(nullptr, missing, 0, nullptr, nullptr, &info)), XXX_E_FILENOTFOUND);
}

}  // namespace
