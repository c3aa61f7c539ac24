// Another process's memory, read and written through the kernel's own
// checks (process_vm_readv and process_vm_writev: the caller must be
// allowed to trace the process, as the ptrace access mode and the Yama
// scope decide). A process handle grants reading (PROCESS_VM_READ) or
// writing (PROCESS_VM_WRITE with PROCESS_VM_OPERATION) and nothing else;
// the handle only remembers the process id and the rights, the kernel
// checks every move again.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD PROCESS_VM_OPERATION = 0x0008;
inline constexpr DWORD PROCESS_VM_READ = 0x0010;
inline constexpr DWORD PROCESS_VM_WRITE = 0x0020;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x1F0FFF;
// Fewer bytes than asked were moved.
inline constexpr DWORD ERROR_PARTIAL_COPY = 299;

// Opens process id for the rights asked, which must be a non-empty set of
// PROCESS_VM_READ, PROCESS_VM_WRITE and PROCESS_VM_OPERATION (any other
// right, PROCESS_ALL_ACCESS among them, gives null and ERROR_ACCESS_DENIED;
// no right at all ERROR_INVALID_PARAMETER). A process that does not exist
// gives null and ERROR_INVALID_PARAMETER. Handles are not inherited.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
// Moves size bytes from the process's address into buffer with one call of
// the kernel. FALSE with the last error when fewer bytes were moved
// (ERROR_PARTIAL_COPY, and *done the bytes moved), when the handle lacks
// the right (ERROR_ACCESS_DENIED), when the kernel refuses (EPERM:
// ERROR_ACCESS_DENIED; the process gone: ERROR_INVALID_HANDLE; an address
// outside its mappings: ERROR_PARTIAL_COPY) or for a bad handle.
BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, SIZE_T size, SIZE_T* done);
// The same, from buffer into the process; the handle needs PROCESS_VM_WRITE
// and PROCESS_VM_OPERATION.
BOOL WriteProcessMemory(HANDLE process, void* address, const void* buffer, SIZE_T size, SIZE_T* done);
// The errno of the kernel's last refusal on this thread (0 after a move
// that succeeded): callers tell EPERM from EFAULT and ESRCH by it.
int XxxLastProcessMemoryErrno();
// The process id a process handle was opened for; 0 for another handle.
DWORD XxxProcessHandleId(HANDLE process);
