// Stack traces in the log: the call stack of the current thread or of a
// translated exception, with function names and source lines from the
// program's debug information. Not reentrant: the fatal path and asserts
// run it on the failing thread.
#pragma once

#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/win32/Win32Types.h"

// Addresses a walk stores at most when the caller does not say.
inline constexpr int XXX_STACK_WALK_MAX = 20;

// Walks the stack of the calling thread from context (the thread handle
// names the thread for the record: only the calling thread's stack can be
// read) and stores up to maxCount return addresses, the context's own
// instruction pointer first. 0 for a null context or buffer.
int XxxWalkStack(DWORD64* addresses, int maxCount, HANDLE thread, const CONTEXT* context);
// Logs the addresses between the begin and end lines, one line each:
// address, function and, where known, source line and file.
void XxxPrintStackTrace(const DWORD64* addresses, int count);
// Walks (at most 20 addresses) and prints.
void XxxLogStackTrace(HANDLE thread, const CONTEXT* context);
// The stack of the calling thread from the point of the call.
void XxxLogCurrentStack();
// Logs "Exception: 0x%8x" with code, then the stack of the exception's
// context. Returns 1.
int XxxLogExceptionStack(DWORD code, EXCEPTION_POINTERS* pointers);
// Prepares the symbol handler with one translated access violation inside a
// catch-all guard, then turns on the stack log of every later translated
// exception other than a breakpoint.
void XxxEnableExceptionStackLog();
// Whether translated exceptions with this code log their stack.
bool XxxExceptionStackLogEnabled(DWORD code);
