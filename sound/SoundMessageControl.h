// The sound side's message control, stepped once per server frame after the
// AI's.
#pragma once

#include "platform/win32/Win32Types.h"

class CSoundMessageControl {
 public:
  void Step() { ++m_dwSteps; }
  DWORD m_dwSteps = 0;
};
extern CSoundMessageControl g_SoundMessageControl;
