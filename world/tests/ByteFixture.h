// Small helpers of the tests that write byte fixtures by hand.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

// Appends a 32-bit value, least significant byte first.
inline void PutU32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
