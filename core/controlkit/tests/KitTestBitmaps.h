// The kit tests' strips: a 24-bit bitmap file of width x height colours
// (0x00BBGGRR, rows from the top), the form of a program's bitmap
// resources, made in the test.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

inline std::vector<BYTE> KitTestBmp(int width, int height, const DWORD* colours) {
  const int rowBytes = (width * 3 + 3) & ~3;
  const DWORD pixelBytes = static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height);
  const DWORD fileBytes = 14 + 40 + pixelBytes;
  std::vector<BYTE> out(fileBytes, 0);
  auto put16 = [&](size_t at, DWORD value) {
    out[at] = static_cast<BYTE>(value);
    out[at + 1] = static_cast<BYTE>(value >> 8);
  };
  auto put32 = [&](size_t at, DWORD value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, fileBytes);
  put32(10, 14 + 40);
  put32(14, 40);
  put32(18, static_cast<DWORD>(width));
  put32(22, static_cast<DWORD>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixelBytes);
  for (int y = 0; y < height; ++y) {
    // Rows are stored from the bottom up.
    BYTE* row = out.data() + 54 + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(rowBytes);
    for (int x = 0; x < width; ++x) {
      const DWORD colour = colours[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      row[x * 3 + 0] = GetBValue(colour);
      row[x * 3 + 1] = GetGValue(colour);
      row[x * 3 + 2] = GetRValue(colour);
    }
  }
  return out;
}
