// The sound side's per-frame step, taken once per server frame after the
// AI's. The message hub itself is g_SoundMessageControl (core/thinkers/StaticInit.h);
// this counter keeps a name of its own, so that the two never meet in one
// symbol.
#pragma once

#include "platform/win32/Win32Types.h"

class CSoundMessageControl {
 public:
  void Step() { ++m_dwSteps; }
  DWORD m_dwSteps = 0;
};
extern CSoundMessageControl g_SoundFrameSteps;
