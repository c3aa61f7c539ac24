// Threads: creation, identity, exit codes and priorities. A thread handle is
// waitable: it becomes signalled when the thread has ended.
#pragma once

#include "platform/win32/Win32Types.h"

// Closes a handle of any kind (the handle table, Win32Handles.h).
BOOL CloseHandle(HANDLE handle);

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

struct SECURITY_ATTRIBUTES;

// Starts start(parameter) on a new thread (stackSize 0: the default stack).
// With CREATE_SUSPENDED it waits for ResumeThread. Returns the thread's
// handle and stores its identifier in threadId (which may be null); null with
// the last error set on failure.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// Counts one suspension down; the thread runs when it reaches 0. Returns the
// previous count, or 0xFFFFFFFF with the last error set.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its routine returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The pseudo handle of the calling thread (needs no closing) and its
// identifier (the system's thread id).
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);

// Priorities are kept per thread and reported back. Below normal they
// raise the thread's nice value above the one it started with (5 for below
// normal, 10 for lowest, 19 for idle); normal and above ask for the start
// value again: Linux gives ordinary programs no way to raise a thread above
// its peers, and lowering a nice value needs privilege. A change the system
// refuses returns FALSE with ERROR_ACCESS_DENIED and keeps the priority.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// The user-mode time of a thread, in 100-ns units, as GetThreadTimes gives
// it, from the thread's clocks without a file read where the system allows
// (cheap enough for a caller that looks every frame). FALSE for an unknown
// handle or a null pointer (ERROR_INVALID_PARAMETER).
BOOL XxxGetThreadUserTime(HANDLE thread, ULONGLONG* user);

// Called at the start of every thread that CreateThread makes, before its
// routine (the fault handler gives each thread its signal stack this way).
// Null removes the hook.
using PFNXXXTHREADSTARTHOOK = void (*)();
void XxxSetThreadStartHook(PFNXXXTHREADSTARTHOOK hook);
