// The process-wide table of kernel object handles. Every object that the
// Win32 layers hand out as a HANDLE (threads, events, semaphores, mutexes,
// files) lives here; CloseHandle closes any of them. Objects are shared, so a
// handle closed while another thread still waits on it stays valid for that
// wait.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/win32/Win32Types.h"

enum class EXxxObjectType { Thread = 1, Event, Semaphore, Mutex, File, Process };

class CXxxKernelObject {
 public:
  explicit CXxxKernelObject(EXxxObjectType type) : m_type(type) {}
  virtual ~CXxxKernelObject() = default;
  CXxxKernelObject(const CXxxKernelObject&) = delete;
  CXxxKernelObject& operator=(const CXxxKernelObject&) = delete;

  EXxxObjectType GetType() const { return m_type; }

 private:
  EXxxObjectType m_type;
};

// An object that the wait functions can wait for. Its state is read and
// changed only with XxxSyncLock() held; whoever makes an object signalled
// calls XxxSyncNotify() afterwards.
class CXxxWaitableObject : public CXxxKernelObject {
 public:
  using CXxxKernelObject::CXxxKernelObject;
  // True when a wait by thread id would be satisfied now.
  virtual bool IsSignalled(DWORD threadId) const = 0;
  // Takes the object for a satisfied wait (an auto-reset event resets, a
  // semaphore counts down, a mutex becomes owned). True when the wait took a
  // mutex whose owner had ended without releasing it.
  virtual bool Acquire(DWORD threadId) = 0;

  // Number of threads waiting on the object now.
  LONG m_lWaiters = 0;
};

std::mutex& XxxSyncLock();
void XxxSyncNotify();
std::condition_variable& XxxSyncCondition();

// Enters object into the table; returns its handle, or null with
// ERROR_NOT_ENOUGH_MEMORY when the table is full.
HANDLE XxxAddHandle(std::shared_ptr<CXxxKernelObject> object);
// The object of a handle, or null with ERROR_INVALID_HANDLE as last error.
std::shared_ptr<CXxxKernelObject> XxxFindHandle(HANDLE handle);
// The object of a handle when it has the given type, else null with
// ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> XxxFindHandleOf(HANDLE handle, EXxxObjectType type);
// The number of open handles.
DWORD XxxCountHandles();

BOOL CloseHandle(HANDLE handle);

void XxxSetLastInvalidHandle();

template <class T>
std::shared_ptr<T> XxxFindHandleOf(HANDLE handle, EXxxObjectType type) {
  std::shared_ptr<CXxxKernelObject> object = XxxFindHandle(handle);
  if (object == nullptr) return nullptr;
  if (object->GetType() != type) {
    XxxSetLastInvalidHandle();
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}
