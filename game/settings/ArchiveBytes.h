// Binary values of property archives read into a byte array whose length
// the value itself states: a length above what the data can hold is
// refused before any memory is taken for it.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class IPropertyArchive;

// The largest binary value taken when the caller does not know the size of
// the data (1 MiB).
inline constexpr DWORD kArchiveBytesDefaultLimit = 0x100000;

// Reads the current binary value into bytes (sized to its length); a
// length above dwSizeLimit throws CVrnException 0x80048811.
void XxxReadArchiveBytes(IPropertyArchive& archive, std::vector<BYTE>& bytes, DWORD dwSizeLimit);
