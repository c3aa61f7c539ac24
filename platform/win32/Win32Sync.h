// Synchronisation: critical sections (recursive), events (manual and auto
// reset), semaphores, mutexes, and the waits on them and on threads.
#pragma once

#include <pthread.h>

#include "platform/win32/Win32Types.h"

// Closes a handle of any kind (the handle table, Win32Handles.h).
BOOL CloseHandle(HANDLE handle);

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A recursive lock owned by one thread at a time; the owner may enter it
// again and must leave it as often.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  DWORD dwOwningThread;
  LONG lRecursionCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// Enters when no other thread owns the section; FALSE otherwise.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// A name shares the object within the program: creating a name that exists
// returns a new handle to the existing object with ERROR_ALREADY_EXISTS as
// the last error (ERROR_INVALID_HANDLE when the name is taken by another
// kind of object). Null or "" creates an unnamed object.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (a manual-reset event: all of them, an
// auto-reset event: one) and leaves the event not signalled.
BOOL PulseEvent(HANDLE event);

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES* attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
// Adds count (> 0) to the semaphore; a total above the maximum fails with
// ERROR_TOO_MANY_POSTS and leaves the count as it was.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previousCount);

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name);
// Fails with ERROR_NOT_OWNER when the caller does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// Waits until the object is signalled (WAIT_OBJECT_0), the timeout in
// milliseconds passes (WAIT_TIMEOUT) or, for a mutex whose owner ended
// without releasing it, WAIT_ABANDONED (the caller then owns it). An invalid
// handle gives WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits for any one (result WAIT_OBJECT_0 + index of the first signalled
// handle) or, with waitAll, all of the handles at once. 1 to 64 handles;
// a handle may appear only once when waitAll is set.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
