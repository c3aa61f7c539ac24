// A lock that one process of the user holds at a time: an flock on a file
// "<name>.lock" in $XDG_RUNTIME_DIR, else in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache). The lock goes with the process, also
// when it is killed. Folders made for it get mode 0700, the file 0600.
#pragma once

#include "platform/win32/Win32Types.h"

// Takes the lock of name (a file name without separators). 0 with *handle
// set, and the lock file then holds the process id of its holder as
// decimal text; ERROR_ALREADY_EXISTS when another process holds it; else a
// Win32 error (ERROR_INVALID_PARAMETER for a bad name or handle pointer).
DWORD XxxTakeInstanceLock(const char* name, int* handle);
// The process id the lock file of name holds (0 when it holds none, e.g.
// its holder has not written it yet, or there is no such file).
DWORD XxxInstanceLockHolder(const char* name);
// For a start that found the lock of name held: sends kXxxShowRequestSignal
// (Win32ProcessSignals.h) to the holder the lock file names when that
// process runs the same program file as this one (only such a process
// answers the signal instead of ending). 0 when it was sent, with *pid the
// holder's id; ERROR_FILE_NOT_FOUND when the file names no holder,
// ERROR_ACCESS_DENIED when the process runs another program, is gone or
// cannot be signalled (*pid still gets the id the file names).
DWORD XxxAskInstanceLockHolderToShow(const char* name, DWORD* pid);
// Drops a lock taken by XxxTakeInstanceLock; nothing for a handle below 0.
void XxxReleaseInstanceLock(int handle);
// The file the lock of name lives in; empty when no folder can be found.
// Returns the length, 0 when it does not fit.
DWORD XxxInstanceLockPath(const char* name, char* buffer, DWORD size);
