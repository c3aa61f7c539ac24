// Debug drawing at world positions: lines, boxes, circles, crosses and
// texts, in the colours given. The debug shape drawer and the test doubles
// implement it.
#pragma once

#include "platform/win32/Win32Types.h"

struct SWorldPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

class IWorldDebugDraw {
 public:
  virtual ~IWorldDebugDraw() = default;
  virtual void Line(const SWorldPoint& from, const SWorldPoint& to, DWORD colour) = 0;
  // An axis-aligned box of the half size around the centre.
  virtual void Box(const SWorldPoint& centre, float halfSize, DWORD colour) = 0;
  // A horizontal circle of the segment count.
  virtual void Circle(const SWorldPoint& centre, float radius, int segments, DWORD colour) = 0;
  // Two horizontal lines of the half length along x and z.
  virtual void Cross(const SWorldPoint& centre, float halfLength, DWORD colour) = 0;
  // A text at the position, with a dark shadow when asked.
  virtual void Text(const SWorldPoint& at, const char* text, DWORD colour, bool shadow) = 0;
};
