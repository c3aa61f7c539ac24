/*
 * Implements critical sections on recursive pthread mutexes, and events, semaphores and mutexes as
 * objects behind handles. The objects share one lock, XxxSyncLock(), and one condition: a call
 * that may let a waiter go on changes the object under the lock and then calls XxxSyncNotify, and
 * each waiter looks at its own objects again. WaitForMultipleObjects does all the waiting; it asks
 * IsSignalled and, still under the same lock, calls Acquire to take the object. Acquire relies on
 * that order and answers true only for an abandoned mutex.
 */
#include "platform/win32/Win32Sync.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Thread.h"

namespace {

class CXxxEventObject : public CXxxWaitableObject {
 public:
  CXxxEventObject(bool manualReset, bool state)
      : CXxxWaitableObject(EXxxObjectType::Event), m_bManualReset(manualReset), m_bState(state) {}
  bool IsSignalled(DWORD) const override { return m_bState || m_lPulseTickets > 0; }
  // A set state is used before any pulse ticket. A manual-reset event stays set for the other
  // waiters, while an auto-reset event lets one through and clears itself.
  bool Acquire(DWORD) override {
    if (m_bState) {
      if (!m_bManualReset) m_bState = false;
    } else if (m_lPulseTickets > 0) {
      --m_lPulseTickets;
    }
    return false;
  }
  bool m_bManualReset;
  bool m_bState;
  LONG m_lPulseTickets = 0;  // waiters that a pulse still lets through
};

class CXxxSemaphoreObject : public CXxxWaitableObject {
 public:
  CXxxSemaphoreObject(LONG count, LONG maximum)
      : CXxxWaitableObject(EXxxObjectType::Semaphore), m_lCount(count), m_lMaximum(maximum) {}
  bool IsSignalled(DWORD) const override { return m_lCount > 0; }
  bool Acquire(DWORD) override {
    // Not checked here: the count stays at 0 or above because the wait calls this only after
    // IsSignalled, without letting the lock go in between.
    --m_lCount;
    return false;
  }
  LONG m_lCount;
  LONG m_lMaximum;
};

// Signal 0 delivers nothing and only checks that the thread exists in this process. Any error but
// ESRCH counts as alive, so a mutex is not taken away on a doubtful answer. The id must be the
// kernel's thread id.
bool ThreadAlive(DWORD tid) {
  return syscall(SYS_tgkill, static_cast<long>(getpid()), static_cast<long>(tid), 0) == 0 || errno != ESRCH;
}

// A recursive mutex: m_lCount counts the owner's acquisitions, and 0 means free. It is also open
// to a waiter when its owner's thread has ended.
class CXxxMutexObject : public CXxxWaitableObject {
 public:
  CXxxMutexObject() : CXxxWaitableObject(EXxxObjectType::Mutex) {}
  bool IsSignalled(DWORD threadId) const override {
    return m_lCount == 0 || m_dwOwner == threadId || !ThreadAlive(m_dwOwner);
  }
  bool Acquire(DWORD threadId) override {
    if (m_lCount != 0 && m_dwOwner != threadId) {
      // The owner ended without releasing it: the mutex is abandoned.
      m_dwOwner = threadId;
      // Starts again at 1, as the ended owner's nested acquisitions will never be released.
      m_lCount = 1;
      return true;
    }
    m_dwOwner = threadId;
    ++m_lCount;
    return false;
  }
  DWORD m_dwOwner = 0;
  LONG m_lCount = 0;
};

// Named objects, shared within the program. Guarded by XxxSyncLock().
std::map<std::string, std::weak_ptr<CXxxKernelObject>>& Names() {
  // The weak pointers let an object go with its last user; the name's entry stays behind and is
  // filled again when the name is next created. All object types share these names.
  static auto* names = new std::map<std::string, std::weak_ptr<CXxxKernelObject>>;
  return *names;
}

// Creates an object through make, or, for a name that exists, opens the
// existing object of that type.
template <class Make>
HANDLE CreateNamed(LPCSTR name, EXxxObjectType type, Make make) {
  std::shared_ptr<CXxxKernelObject> object;
  bool existed = false;
  {
    // Held from the search to the store, so that two threads creating the same name end up with
    // one object.
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    if (name != nullptr && *name != '\0') {
      auto& entry = Names()[name];
      object = entry.lock();
      if (object != nullptr) {
        if (object->GetType() != type) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        // For an existing object make is not called, so the caller's initial state, counts or
        // ownership have no effect on it.
        existed = true;
      } else {
        object = make();
        entry = object;
      }
    } else {
      object = make();
    }
  }
  HANDLE handle = XxxAddHandle(std::move(object));
  if (handle != nullptr) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

std::shared_ptr<CXxxEventObject> FindEvent(HANDLE event) {
  return XxxFindHandleOf<CXxxEventObject>(event, EXxxObjectType::Event);
}

// WaitForMultipleObjects casts without a check whatever passes here, so a type that does not
// derive from CXxxWaitableObject must be excluded.
bool IsWaitable(EXxxObjectType type) { return type != EXxxObjectType::File; }

// A wait that involves a mutex owned by another thread looks again at this
// interval, to notice an owner that ended without releasing it.
constexpr auto kAbandonCheck = std::chrono::milliseconds(50);

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  section->dwOwningThread = 0;
  section->lRecursionCount = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

void EnterCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutex_lock(&section->mutex);
  section->dwOwningThread = GetCurrentThreadId();
  ++section->lRecursionCount;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  if (pthread_mutex_trylock(&section->mutex) != 0) return FALSE;
  section->dwOwningThread = GetCurrentThreadId();
  ++section->lRecursionCount;
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  // Leaving a section the caller does not own is ignored.
  if (section->lRecursionCount <= 0 || section->dwOwningThread != GetCurrentThreadId()) return;
  // Both fields are settled before the unlock, since the next owner may write them as soon as the
  // mutex is free.
  if (--section->lRecursionCount == 0) section->dwOwningThread = 0;
  pthread_mutex_unlock(&section->mutex);
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateNamed(name, EXxxObjectType::Event,
                     [&] { return std::make_shared<CXxxEventObject>(manualReset != 0, initialState != 0); });
}

BOOL SetEvent(HANDLE event) {
  std::shared_ptr<CXxxEventObject> object = FindEvent(event);
  if (object == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    object->m_bState = true;
  }
  XxxSyncNotify();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  std::shared_ptr<CXxxEventObject> object = FindEvent(event);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(XxxSyncLock());
  object->m_bState = false;
  // Clears the tickets too, or a waiter could still pass on an earlier pulse.
  object->m_lPulseTickets = 0;
  return TRUE;
}

BOOL PulseEvent(HANDLE event) {
  std::shared_ptr<CXxxEventObject> object = FindEvent(event);
  if (object == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    LONG waiters = object->m_lWaiters;
    // The waiters can look again only after the lock is let go, when the state is already off, so
    // tickets let them through. With three waiters a manual-reset event gives three tickets and an
    // auto-reset event one; without waiters the pulse leaves nothing behind.
    object->m_lPulseTickets = object->m_bManualReset ? waiters : (waiters > 0 ? 1 : 0);
    object->m_bState = false;
  }
  XxxSyncNotify();
  return TRUE;
}

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed(name, EXxxObjectType::Semaphore,
                     [&] { return std::make_shared<CXxxSemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previousCount) {
  auto object = XxxFindHandleOf<CXxxSemaphoreObject>(semaphore, EXxxObjectType::Semaphore);
  if (object == nullptr) return FALSE;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    // Written as a subtraction because adding count could overflow a LONG. With a maximum of 10
    // and a count of 8, a release of 3 is refused (3 > 2) and changes nothing.
    if (count > object->m_lMaximum - object->m_lCount) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previousCount != nullptr) *previousCount = object->m_lCount;
    object->m_lCount += count;
  }
  XxxSyncNotify();
  return TRUE;
}

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCSTR name) {
  DWORD self = GetCurrentThreadId();
  return CreateNamed(name, EXxxObjectType::Mutex, [&] {
    auto object = std::make_shared<CXxxMutexObject>();
    if (initialOwner) {
      object->m_dwOwner = self;
      object->m_lCount = 1;
    }
    return object;
  });
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = XxxFindHandleOf<CXxxMutexObject>(mutex, EXxxObjectType::Mutex);
  if (object == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(XxxSyncLock());
    if (object->m_lCount == 0 || object->m_dwOwner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // The owner is cleared only with the last release, so nested acquisitions need as many
    // releases.
    if (--object->m_lCount == 0) object->m_dwOwner = 0;
  }
  XxxSyncNotify();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive during the wait, even if a handle is closed meanwhile.
  std::vector<std::shared_ptr<CXxxWaitableObject>> objects;
  objects.reserve(count);
  bool hasMutex = false;
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<CXxxKernelObject> object = XxxFindHandle(handles[i]);
    if (object == nullptr) return WAIT_FAILED;
    if (!IsWaitable(object->GetType())) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    hasMutex = hasMutex || object->GetType() == EXxxObjectType::Mutex;
    auto waitable = std::static_pointer_cast<CXxxWaitableObject>(object);
    if (waitAll) {
      for (const auto& earlier : objects) {
        // A wait for all checks every entry before taking any, so a semaphore with a count of 1
        // listed twice would pass both checks and be taken twice. Waiting for any takes one entry,
        // so repeats are allowed there.
        if (earlier == waitable) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
    objects.push_back(std::move(waitable));
  }

  const DWORD self = GetCurrentThreadId();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(XxxSyncLock());
  // PulseEvent reads this number to know how many waiters to let through; every way out of the
  // loop below reaches the matching decrement.
  for (auto& object : objects) ++object->m_lWaiters;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (waitAll) {
      bool all = true;
      // Nothing is taken until all are signalled at the same moment, so a waiter never holds a
      // part of its objects.
      for (auto& object : objects) all = all && object->IsSignalled(self);
      if (all) {
        bool abandoned = false;
        // Acquire stands left of the || so that it runs for each object even after one was found
        // abandoned.
        for (auto& object : objects) abandoned = object->Acquire(self) || abandoned;
        result = abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        break;
      }
    } else {
      DWORD found = count;
      // The lowest signalled index wins and is added to the result: the third handle gives
      // WAIT_OBJECT_0 + 2.
      for (DWORD i = 0; i < count && found == count; ++i) {
        if (objects[i]->IsSignalled(self)) found = i;
      }
      if (found != count) {
        result = (objects[found]->Acquire(self) ? WAIT_ABANDONED : WAIT_OBJECT_0) + found;
        break;
      }
    }
    // The objects are looked at before the time, so a timeout of 0 still tries once, and an object
    // signalled right at the deadline is still taken.
    if (milliseconds == 0) break;
    auto until = std::chrono::steady_clock::time_point::max();
    if (milliseconds != INFINITE) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      until = deadline;
    }
    // A thread that ends does not notify the condition, so a wait with a mutex wakes at least
    // every 50 ms to check the owner, even when the timeout is INFINITE.
    if (hasMutex) {
      auto check = std::chrono::steady_clock::now() + kAbandonCheck;
      if (check < until) until = check;
    }
    if (until == std::chrono::steady_clock::time_point::max()) {
      XxxSyncCondition().wait(lock);
    } else {
      XxxSyncCondition().wait_until(lock, until);
    }
  }
  for (auto& object : objects) --object->m_lWaiters;
  bool stateChanged = result != WAIT_TIMEOUT;
  lock.unlock();
  // Taking an object may let another waiter of a different object go on
  // (a wait for all, say), so everyone looks again.
  if (stateChanged) XxxSyncNotify();
  return result;
}
