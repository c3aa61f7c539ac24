// The part of the view camera that the map sets: the free-camera switch and
// the scroll limits of the camera's look-at point, in map cells.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Camera {
 public:
  BYTE m_bFree = 0;
  float m_fScrollMinX = 0.0f;
  float m_fScrollMaxX = 0.0f;
  float m_fScrollMinY = 0.0f;
  float m_fScrollMaxY = 0.0f;
};
