// The sound engine's outer interface as the program's start and end use it.
// No device is opened yet: every step answers success.
#pragma once

#include "platform/win32/Win32Types.h"

namespace se {

class CInterface {
 public:
  // Registers the sound engine's console variables. 0 on success.
  DWORD PreInit();
  // Creates the sound device for the window. 0 on success.
  DWORD Init(HWND window);
  // Releases the device and everything made with it; safe to call more
  // than once and without Init.
  void Release();

  bool IsPreInitialised() const { return m_bPreInit; }
  bool IsInitialised() const { return m_bInit; }

 private:
  bool m_bPreInit = false;
  bool m_bInit = false;
};

extern CInterface g_Interface;

}  // namespace se
