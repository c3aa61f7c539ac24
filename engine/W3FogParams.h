// The fog record of the sprite batch and of effect objects: linear fog from
// start to end, over the distance from the eye or, in height mode, over the
// world height.
#pragma once

#include "platform/win32/Win32Types.h"

struct SW3FogParams {
  float fStart = 0.0f;
  float fEnd = 0.0f;
  INT iEnabled = 0;
  float fBias = 0.0f;
  bool bHeightMode = false;
};
