// The text of a result code. Program codes (facility 4) are looked up in the
// "ErrorMessages" table by key; other codes get the system's text.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CXxxCException;

// The text of a code. The text lives in a per-thread buffer and stays valid
// until the thread's next call. Leaves the thread's last error as it was.
const char* XxxGetErrorText(DWORD code);

// Writes the table key of a program code ("Error.General.5.Message") into
// buffer; returns the key's length.
int XxxErrorMessageKey(DWORD code, char* buffer, size_t size);

// The text of a Win32 error number that our platform layers report, or null
// for a number we have no text for.
const char* XxxWin32ErrorText(DWORD error);

// The system's text of a status code that is neither a Win32 error nor one
// of the program's own (0x40000015, the program ended itself), or null.
// Async-signal-safe: the fatal report of a fault reads it.
const char* XxxStatusCodeText(DWORD code);

// The C library's text of the errno that our platform layers report as the
// Win32 error number, copied into buffer; null when no errno maps to it.
const char* XxxErrnoTextOfWin32Error(DWORD error, char* buffer, size_t size);

// Look-up of a key in the loaded "ErrorMessages" table: returns the text or
// null when the key is missing. Installed by whoever loads the table (the
// files layer, files/ErrorMessageTable.h); null while no table is loaded.
using PFN_XXXERRORTABLELOOKUP = const char* (*)(const char* key);
extern PFN_XXXERRORTABLELOOKUP g_pfnXxxErrorTableLookup;

// What an exception that reaches the top of the program runs. The default
// writes the fatal message to standard error.
using PFN_XXXFATALEXCEPTIONHANDLER = void (*)(CXxxCException& exception);
extern PFN_XXXFATALEXCEPTIONHANDLER g_pfnXxxFatalExceptionHandler;
void XxxRunFatalExceptionHandler(CXxxCException& exception);

// What XxxFatalError runs in its place when set (tests, the editor).
using PFN_XXXFATALERROR = void (*)(DWORD code);
extern PFN_XXXFATALERROR g_pfnXxxFatalError;
// Shows the code's text in a message box (error icon, foreground) and ends
// the program with exit code -1. 0x80048000 stands for the last error.
[[noreturn]] void XxxFatalError(DWORD code);
