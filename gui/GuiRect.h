// Rectangles and points of the GUI: four signed 32-bit edges (left, top,
// right, bottom) and two signed 32-bit coordinates (x, y). GUI rectangles
// are inclusive: a point on the right or bottom edge is inside.
#pragma once

#include "platform/win32/Win32Types.h"

// Sums and differences of GUI coordinates, held to the 32-bit range (values
// from layout files may lie anywhere in it).
constexpr INT GuiClampCoord(long long value) {
  return value > 0x7FFFFFFFLL ? 0x7FFFFFFF : value < -0x80000000LL ? static_cast<INT>(-0x7FFFFFFF - 1) : static_cast<INT>(value);
}
constexpr INT GuiAdd(INT a, INT b) { return GuiClampCoord(static_cast<long long>(a) + b); }
constexpr INT GuiSub(INT a, INT b) { return GuiClampCoord(static_cast<long long>(a) - b); }

struct SPoint {
  INT x = 0;
  INT y = 0;
  bool operator==(const SPoint&) const = default;
};

// Flags of SRect::AlignIn.
inline constexpr DWORD GUI_ALIGNIN_LEFT = 0x01;
inline constexpr DWORD GUI_ALIGNIN_TOP = 0x02;
inline constexpr DWORD GUI_ALIGNIN_RIGHT = 0x04;
inline constexpr DWORD GUI_ALIGNIN_BOTTOM = 0x08;
inline constexpr DWORD GUI_ALIGNIN_HCENTER = 0x10;
inline constexpr DWORD GUI_ALIGNIN_VCENTER = 0x20;

struct SRect {
  INT left = 0;
  INT top = 0;
  INT right = 0;
  INT bottom = 0;

  bool operator==(const SRect&) const = default;

  INT Width() const { return GuiSub(right, left); }
  INT Height() const { return GuiSub(bottom, top); }
  // Whether (x, y) lies within left to right and top to bottom, edges included.
  bool Contains(INT x, INT y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool Contains(const SPoint& p) const { return Contains(p.x, p.y); }
  // Adds dx to left and right and dy to top and bottom.
  void Offset(INT dx, INT dy);
  // Moves the rectangle inside outer without changing its size: 0x10 centres
  // it horizontally, 0x20 vertically; then 1 puts its left edge on outer's
  // left, else 4 its right edge on outer's right; 2 its top on outer's top,
  // else 8 its bottom on outer's bottom.
  void AlignIn(const SRect& outer, DWORD flags);
};

static_assert(sizeof(SRect) == 16, "SRect is four 32-bit edges");
static_assert(sizeof(SPoint) == 8, "SPoint is two 32-bit coordinates");
