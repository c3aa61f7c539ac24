// The running program: its own path.
#pragma once

#include "platform/win32/Win32Types.h"

// The full path of the program file (module null) into buffer, as a Linux
// path. Returns the length without the terminator, or 0 with the last error
// set. A buffer that is too small gets the cut path and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
