// The minimap picture as an uncompressed 24-bit Targa file: an 18-byte
// header (no identifier, no colour map, image type 2, origin 0, 0, the
// width and height little-endian, 24 bits a pixel, descriptor 0) and blue,
// green, red triples with the bottom row first.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr DWORD kTargaHeaderSize = 18;
inline constexpr LONG kTargaMaxSide = 0xFFFF;

// The file's bytes for width x height pixels 0x??RRGGBB, top row first
// (the fourth byte is dropped). Empty for a size of 0 or one a header
// cannot hold.
std::vector<BYTE> EncodeTarga24(const DWORD* pixels, LONG width, LONG height);
// Writes the bytes in place of the file at the program path in one step:
// a failure (CVrnFileException with the path) leaves any old file as it
// was and no part of the new one.
void WriteTargaFile(const char* path, const std::vector<BYTE>& bytes);
