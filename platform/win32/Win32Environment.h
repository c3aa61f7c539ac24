// The process environment.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

// Copies the value of name into buffer. Returns its length without the
// terminator; when buffer is too small (or null with size 0), the size needed
// including the terminator; 0 with ERROR_ENVVAR_NOT_FOUND when the variable
// is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// Sets name to value; a null value removes the variable. A null or empty
// name or one holding '=' fails with ERROR_INVALID_PARAMETER.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
