#include "platform/win32/Win32Thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Time.h"

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDifference = 116444736000000000ull;

HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

ULONGLONG NowAsFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kEpochDifference + static_cast<ULONGLONG>(now.tv_sec) * 10000000ull + static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

ULONGLONG TimevalTo100Ns(const timeval& value) {
  return static_cast<ULONGLONG>(value.tv_sec) * 10000000ull + static_cast<ULONGLONG>(value.tv_usec) * 10ull;
}

// Kernel and user times of the calling thread.
void OwnTimes(ULONGLONG* kernel, ULONGLONG* user) {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  *kernel = TimevalTo100Ns(usage.ru_stime);
  *user = TimevalTo100Ns(usage.ru_utime);
}

// The stat files of the threads asked about, kept open: a thread's times
// are read every frame by some callers, and opening the file each time cost
// more than the read. A file whose task has ended fails its read (the id
// may since name another thread) and is opened again.
struct SStatFile {
  DWORD dwTid = 0;
  int iFd = -1;
  DWORD dwLastUse = 0;
};
constexpr int kStatFiles = 8;
SStatFile g_aStatFiles[kStatFiles];
DWORD g_dwStatUse = 0;
std::mutex g_StatFilesLock;

int OpenStatFile(DWORD tid) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%u/stat", tid);
  return open(path, O_RDONLY | O_CLOEXEC);
}

// Reads the stat line of the thread into line (terminated); its length, or
// -1 when the thread is gone.
ssize_t ReadStatLine(DWORD tid, char* line, size_t size) {
  std::lock_guard<std::mutex> lock(g_StatFilesLock);
  SStatFile* slot = nullptr;
  for (SStatFile& file : g_aStatFiles)
    if (file.iFd >= 0 && file.dwTid == tid) slot = &file;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (slot == nullptr) {
      // The least recently used slot takes the thread.
      slot = &g_aStatFiles[0];
      for (SStatFile& file : g_aStatFiles)
        if (file.iFd < 0 || file.dwLastUse < slot->dwLastUse) slot = &file;
      if (slot->iFd >= 0) close(slot->iFd);
      slot->iFd = OpenStatFile(tid);
      slot->dwTid = tid;
      if (slot->iFd < 0) return -1;
    }
    slot->dwLastUse = ++g_dwStatUse;
    const ssize_t length = pread(slot->iFd, line, size - 1, 0);
    if (length > 0) {
      line[length] = '\0';
      return length;
    }
    close(slot->iFd);
    slot->iFd = -1;
    slot = nullptr;
  }
  return -1;
}

// Kernel and user times of another thread of this process, from its
// /proc/self/task/<tid>/stat line (fields 14 and 15, in clock ticks).
bool OtherThreadTimes(DWORD tid, ULONGLONG* kernel, ULONGLONG* user) {
  char line[1024];
  if (ReadStatLine(tid, line, sizeof(line)) < 0) return false;
  const char* rest = std::strrchr(line, ')');
  if (rest == nullptr) return false;
  unsigned long long utime = 0, stime = 0;
  // After the name: state and fields 4 to 13, then utime and stime.
  if (std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return false;
  static const long ticksPerSecond = [] {
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? ticks : 100L;
  }();
  *user = utime * 10000000ull / static_cast<ULONGLONG>(ticksPerSecond);
  *kernel = stime * 10000000ull / static_cast<ULONGLONG>(ticksPerSecond);
  return true;
}

// Kernel and user times of another thread of this process from its CPU
// clocks, three system calls and no file read. The kernel keeps three clocks
// per thread whose ids differ only in their lowest two bits: 0 the user and
// system time together, 1 the user time alone, 2 the scheduler's run time
// (the one pthread_getcpuclockid gives). The first two are sampled at the
// clock ticks and fall behind on a busy machine; the run time is exact. So
// the run time is the whole, split between user and system in the sampled
// clocks' proportion, as the thread's stat file splits it. The caller keeps
// the thread from ending meanwhile; false when the system has no such clocks.
bool ClockThreadTimes(clockid_t clock, ULONGLONG* kernel, ULONGLONG* user) {
  const clockid_t base = clock & ~static_cast<clockid_t>(3);
  timespec userTime{}, bothTimes{}, runTime{};
  if (clock_gettime(base | 1, &userTime) != 0 || clock_gettime(base, &bothTimes) != 0 ||
      clock_gettime(base | 2, &runTime) != 0)
    return false;
  auto ns = [](const timespec& t) {
    return static_cast<ULONGLONG>(t.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(t.tv_nsec);
  };
  const ULONGLONG userNs = ns(userTime), bothNs = ns(bothTimes), runNs = ns(runTime);
  ULONGLONG userShare = runNs;
  if (bothNs > 0 && userNs < bothNs) {
    userShare = static_cast<ULONGLONG>(static_cast<unsigned __int128>(runNs) * userNs / bothNs);
  }
  *user = userShare / 100;
  *kernel = (runNs - userShare) / 100;
  return true;
}

DWORD SystemThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// The nice value a priority asks for, above the thread's nice value at its
// start: the priorities below normal raise it; normal and above ask for the
// start value (an ordinary program may not go below it).
int NiceForPriority(int base, int priority) {
  int offset = 0;
  if (priority == THREAD_PRIORITY_BELOW_NORMAL) offset = 5;
  if (priority == THREAD_PRIORITY_LOWEST) offset = 10;
  if (priority == THREAD_PRIORITY_IDLE) offset = 19;
  const int nice = base + offset;
  return nice > 19 ? 19 : nice;
}

// Gives the system thread its nice value; false with the last error set
// when the system refuses (lowering a nice value needs privilege).
bool ApplyNice(DWORD tid, int base, int priority) {
  const int wanted = NiceForPriority(base, priority);
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno == 0 && current == wanted) return true;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) == 0) return true;
  SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
  return false;
}

int OwnNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadId()));
  return errno == 0 ? nice : 0;
}

class CXxxThreadObject : public CXxxWaitableObject {
 public:
  CXxxThreadObject() : CXxxWaitableObject(EXxxObjectType::Thread) {}

  bool IsSignalled(DWORD) const override { return m_bFinished; }
  bool Acquire(DWORD) override { return false; }

  // All fields below are guarded by XxxSyncLock().
  LPTHREAD_START_ROUTINE m_pfnStart = nullptr;
  LPVOID m_pParameter = nullptr;
  DWORD m_dwThreadId = 0;
  DWORD m_dwSuspendCount = 0;
  bool m_bFinished = false;
  DWORD m_dwExitCode = STILL_ACTIVE;
  int m_iPriority = THREAD_PRIORITY_NORMAL;
  // The thread's nice value when it started.
  int m_iBaseNice = 0;
  // The thread's CPU clock, valid while it runs (m_bHasCpuClock).
  clockid_t m_CpuClock = 0;
  bool m_bHasCpuClock = false;
  ULONGLONG m_qwCreation = 0;
  ULONGLONG m_qwExit = 0;
  ULONGLONG m_qwKernel = 0;
  ULONGLONG m_qwUser = 0;
};

thread_local CXxxThreadObject* t_pSelf = nullptr;
std::atomic<PFNXXXTHREADSTARTHOOK> g_pfnThreadStartHook{nullptr};
thread_local int t_iPriority = THREAD_PRIORITY_NORMAL;
// A thread that CreateThread did not make: its nice value at the first
// change of its priority (-100 until then).
thread_local int t_iBaseNice = -100;

void* ThreadEntry(void* argument) {
  auto* holder = static_cast<std::shared_ptr<CXxxThreadObject>*>(argument);
  std::shared_ptr<CXxxThreadObject> self = std::move(*holder);
  delete holder;
  t_pSelf = self.get();
  {
    std::unique_lock<std::mutex> lock(XxxSyncLock());
    self->m_iBaseNice = OwnNice();
    self->m_bHasCpuClock = pthread_getcpuclockid(pthread_self(), &self->m_CpuClock) == 0;
    self->m_dwThreadId = SystemThreadId();
    XxxSyncNotify();
    XxxSyncCondition().wait(lock, [&] { return self->m_dwSuspendCount == 0; });
  }
  if (PFNXXXTHREADSTARTHOOK hook = g_pfnThreadStartHook.load()) hook();
  DWORD exitCode = self->m_pfnStart(self->m_pParameter);
  ULONGLONG kernel = 0, user = 0;
  OwnTimes(&kernel, &user);
  {
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    self->m_qwKernel = kernel;
    self->m_qwUser = user;
    self->m_qwExit = NowAsFileTime();
    self->m_dwExitCode = exitCode;
    self->m_bFinished = true;
  }
  XxxSyncNotify();
  t_pSelf = nullptr;
  return nullptr;
}

std::shared_ptr<CXxxThreadObject> FindThread(HANDLE thread) {
  return XxxFindHandleOf<CXxxThreadObject>(thread, EXxxObjectType::Thread);
}

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<CXxxThreadObject>();
  object->m_pfnStart = start;
  object->m_pParameter = parameter;
  object->m_dwSuspendCount = (flags & CREATE_SUSPENDED) != 0 ? 1 : 0;
  object->m_qwCreation = NowAsFileTime();

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) {
    SIZE_T minimum = static_cast<SIZE_T>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
  }
  auto* holder = new (std::nothrow) std::shared_ptr<CXxxThreadObject>(object);
  if (holder == nullptr) {
    pthread_attr_destroy(&attributes);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, ThreadEntry, holder);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete holder;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD id;
  {
    // The identifier exists once the thread has started.
    std::unique_lock<std::mutex> lock(XxxSyncLock());
    XxxSyncCondition().wait(lock, [&] { return object->m_dwThreadId != 0; });
    id = object->m_dwThreadId;
  }
  HANDLE handle = XxxAddHandle(object);
  if (handle == nullptr) {
    // The thread runs on without a handle when it was not suspended; a
    // suspended one is released so that it can end.
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    if (object->m_dwSuspendCount != 0) {
      object->m_pfnStart = [](LPVOID) -> DWORD { return 0; };
      object->m_dwSuspendCount = 0;
      XxxSyncNotify();
    }
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return handle;
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<CXxxThreadObject> object = FindThread(thread);
  if (object == nullptr) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  DWORD previous = object->m_dwSuspendCount;
  if (previous != 0 && --object->m_dwSuspendCount == 0) XxxSyncNotify();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  if (exitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<CXxxThreadObject> object = FindThread(thread);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  *exitCode = object->m_dwExitCode;
  return TRUE;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

DWORD GetCurrentThreadId() {
  thread_local DWORD id = SystemThreadId();
  return id;
}

DWORD GetThreadId(HANDLE thread) {
  if (thread == kCurrentThreadPseudoHandle) return GetCurrentThreadId();
  std::shared_ptr<CXxxThreadObject> object = FindThread(thread);
  if (object == nullptr) return 0;
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  return object->m_dwThreadId;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
               priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (thread == kCurrentThreadPseudoHandle && t_pSelf == nullptr) {
    if (t_iBaseNice == -100) t_iBaseNice = OwnNice();
    if (!ApplyNice(SystemThreadId(), t_iBaseNice, priority)) return FALSE;
    t_iPriority = priority;
    return TRUE;
  }
  std::shared_ptr<CXxxThreadObject> object;
  CXxxThreadObject* target = t_pSelf;
  if (thread != kCurrentThreadPseudoHandle) {
    object = FindThread(thread);
    if (object == nullptr) return FALSE;
    target = object.get();
  }
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  // An ended thread keeps the priority it is given; a running one gets
  // its nice value, unless the system refuses it.
  if (!target->m_bFinished && !ApplyNice(target->m_dwThreadId, target->m_iBaseNice, priority)) return FALSE;
  target->m_iPriority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == kCurrentThreadPseudoHandle && t_pSelf == nullptr) return t_iPriority;
  std::shared_ptr<CXxxThreadObject> object;
  CXxxThreadObject* target = t_pSelf;
  if (thread != kCurrentThreadPseudoHandle) {
    object = FindThread(thread);
    if (object == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
    target = object.get();
  }
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  return target->m_iPriority;
}

// Declared with the clocks in Win32Time.h; it lives here because it reads the
// thread objects.
BOOL GetThreadTimes(HANDLE thread, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user) {
  if (creation == nullptr || exit == nullptr || kernel == nullptr || user == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG created = 0, ended = 0, kernelTime = 0, userTime = 0;
  if (thread == kCurrentThreadPseudoHandle) {
    if (t_pSelf != nullptr) {
      std::lock_guard<std::mutex> lock(XxxSyncLock());
      created = t_pSelf->m_qwCreation;
    }
    OwnTimes(&kernelTime, &userTime);
  } else {
    std::shared_ptr<CXxxThreadObject> object = FindThread(thread);
    if (object == nullptr) return FALSE;
    DWORD tid;
    bool finished;
    bool clocked = false;
    {
      std::lock_guard<std::mutex> lock(XxxSyncLock());
      created = object->m_qwCreation;
      finished = object->m_bFinished;
      ended = object->m_qwExit;
      kernelTime = object->m_qwKernel;
      userTime = object->m_qwUser;
      tid = object->m_dwThreadId;
      // A thread that has not finished cannot end while the lock is held
      // (it takes the lock to finish), so its clock names it still.
      if (!finished && object->m_bHasCpuClock && tid != GetCurrentThreadId())
        clocked = ClockThreadTimes(object->m_CpuClock, &kernelTime, &userTime);
    }
    if (!finished && !clocked) {
      if (tid == GetCurrentThreadId()) {
        OwnTimes(&kernelTime, &userTime);
      } else if (!OtherThreadTimes(tid, &kernelTime, &userTime)) {
        // The thread ended between the two looks: take its final times.
        std::lock_guard<std::mutex> lock(XxxSyncLock());
        ended = object->m_qwExit;
        kernelTime = object->m_qwKernel;
        userTime = object->m_qwUser;
      }
    }
  }
  *creation = XxxQuadToFileTime(created);
  *exit = XxxQuadToFileTime(ended);
  *kernel = XxxQuadToFileTime(kernelTime);
  *user = XxxQuadToFileTime(userTime);
  return TRUE;
}

BOOL XxxGetThreadUserTime(HANDLE thread, ULONGLONG* user) {
  if (user == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (thread != kCurrentThreadPseudoHandle) {
    std::shared_ptr<CXxxThreadObject> object = FindThread(thread);
    if (object == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    if (object->m_bFinished) {
      *user = object->m_qwUser;
      return TRUE;
    }
    // As in GetThreadTimes, the lock keeps the thread from ending.
    ULONGLONG kernelTime = 0, userTime = 0;
    if (object->m_bHasCpuClock && object->m_dwThreadId != GetCurrentThreadId() &&
        ClockThreadTimes(object->m_CpuClock, &kernelTime, &userTime)) {
      *user = userTime;
      return TRUE;
    }
  } else {
    // The calling thread's own times need no thread object and no lock (a
    // thinking thread asks for its own time while it works).
    ULONGLONG kernelTime = 0;
    OwnTimes(&kernelTime, user);
    return TRUE;
  }
  FILETIME creation{}, exit{}, kernel{}, userTime{};
  if (GetThreadTimes(thread, &creation, &exit, &kernel, &userTime) == FALSE) return FALSE;
  *user = XxxFileTimeToQuad(userTime);
  return TRUE;
}

void XxxSetThreadStartHook(PFNXXXTHREADSTARTHOOK hook) { g_pfnThreadStartHook.store(hook); }
