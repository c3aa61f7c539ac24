#include "platform/win32/Win32ProcessMemory.h"

#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"

namespace {

constexpr DWORD kGrantableRights = PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION;

class CXxxProcessObject : public CXxxKernelObject {
 public:
  CXxxProcessObject(DWORD id, DWORD rights) : CXxxKernelObject(EXxxObjectType::Process), m_dwId(id), m_dwRights(rights) {}
  DWORD m_dwId;
  DWORD m_dwRights;
};

thread_local int t_iLastErrno = 0;

DWORD ErrorOfMove(int error) {
  switch (error) {
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ESRCH:
      return ERROR_INVALID_HANDLE;
    case EFAULT:
      return ERROR_PARTIAL_COPY;
    case ENOSYS:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// One move of size bytes; write chooses the direction.
BOOL Move(HANDLE process, void* remote, void* local, SIZE_T size, SIZE_T* done, bool write) {
  if (done != nullptr) *done = 0;
  std::shared_ptr<CXxxProcessObject> object = XxxFindHandleOf<CXxxProcessObject>(process, EXxxObjectType::Process);
  if (object == nullptr) return FALSE;
  const DWORD needed = write ? (PROCESS_VM_WRITE | PROCESS_VM_OPERATION) : PROCESS_VM_READ;
  if ((object->m_dwRights & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (size == 0) {
    t_iLastErrno = 0;
    return TRUE;
  }
  if (local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  iovec mine{local, size};
  iovec theirs{remote, size};
  const ssize_t moved = write ? process_vm_writev(static_cast<pid_t>(object->m_dwId), &mine, 1, &theirs, 1, 0)
                              : process_vm_readv(static_cast<pid_t>(object->m_dwId), &mine, 1, &theirs, 1, 0);
  if (moved < 0) {
    t_iLastErrno = errno;
    SetLastError(ErrorOfMove(t_iLastErrno));
    return FALSE;
  }
  if (done != nullptr) *done = static_cast<SIZE_T>(moved);
  if (static_cast<SIZE_T>(moved) != size) {
    t_iLastErrno = EFAULT;
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  t_iLastErrno = 0;
  return TRUE;
}

}  // namespace

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId) {
  if ((access & ~kGrantableRights) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (access == 0 || processId == 0 || processId > 0x7FFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Whether the process exists; a process of another user answers EPERM
  // here and is left to the kernel's check at the first move.
  if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  (void)inherit;  // nothing is inherited: the handle is this process's record
  return XxxAddHandle(std::make_shared<CXxxProcessObject>(processId, access));
}

BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, SIZE_T size, SIZE_T* done) {
  return Move(process, const_cast<void*>(address), buffer, size, done, false);
}

BOOL WriteProcessMemory(HANDLE process, void* address, const void* buffer, SIZE_T size, SIZE_T* done) {
  return Move(process, address, const_cast<void*>(buffer), size, done, true);
}

int XxxLastProcessMemoryErrno() { return t_iLastErrno; }

DWORD XxxProcessHandleId(HANDLE process) {
  std::shared_ptr<CXxxKernelObject> object = XxxFindHandle(process);
  if (object == nullptr || object->GetType() != EXxxObjectType::Process) return 0;
  return static_cast<CXxxProcessObject*>(object.get())->m_dwId;
}
