// Bit arrays whose words come from a scratch mark or from the heap, in a one-
// and a two-dimensional form (bit (x, y) is bit x + y × width).
#pragma once

#include "platform/win32/Win32Types.h"

class CScratchMark;

struct CScratchBitArray {
  LONG bitCount = 0;
  LONG fromScratch = 0;
  DWORD* words = nullptr;
  LONG width = 0;
  LONG height = 0;

  static LONG WordCount(LONG bits) { return (bits + 31) / 32; }

  // Nothing for n <= 0; otherwise ceil(n / 32) zero-filled words from the
  // mark, or from the heap without one.
  void Init(LONG n, CScratchMark* mark);
  void Init2D(LONG w, LONG h, CScratchMark* mark);
  // A zeroed record from the mark, set up by Init2D.
  static CScratchBitArray* Create2D(LONG w, LONG h, CScratchMark* mark);
  // Frees heap words; scratch words are left to their mark.
  void Free();

  void Set(LONG i) { words[i >> 5] |= 1u << (i & 31); }
  bool Test(LONG i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
  void Set2D(LONG x, LONG y) { Set(x + y * width); }
  bool Test2D(LONG x, LONG y) const { return Test(x + y * width); }
};
