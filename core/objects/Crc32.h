// The CRC-32 of IEEE 802.3 and zlib (reflected, polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final inversion).
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

// With running null: the CRC-32 of the bytes. With running given: continues
// from the register value *running and returns the register without the
// final inversion (*running is not written). Zero bytes give 0 (or *running).
DWORD XxxCrc32(const void* data, std::size_t size, const DWORD* running);
