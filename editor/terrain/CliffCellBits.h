// The bits of a map cell record's flag byte that the cliffs own: the water
// bit and the two passability marks, which the object terrain shapes write
// too. Clearing the cliff marks keeps the other bits.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr BYTE kCellCliffWater = 0x80;
inline constexpr BYTE kCellCliffMarkA = 0x40;
inline constexpr BYTE kCellCliffMarkB = 0x10;
inline constexpr BYTE kCellCliffMarks = kCellCliffMarkA | kCellCliffMarkB;
inline constexpr BYTE kCellCliffKeptBits = 0x2F;
