// The game-mode rules that the server steps every frame: the super weapons
// and the capture-the-flag rule.
#pragma once

#include "platform/win32/Win32Types.h"

class CXxxMemStream;

// The list of super weapons; empty at the start of a game.
class CSuperWeaponControl {
 public:
  void Think() { ++m_dwThinks; }
  // The number of super weapons (none yet) as a 32-bit count.
  void Serialize(CXxxMemStream& stream);
  DWORD m_dwThinks = 0;
};

// The capture-the-flag rule; switched off unless the game asks for it.
class CCaptureTheFlag {
 public:
  bool IsOn() const { return m_bOn != 0; }
  void Think() { ++m_dwThinks; }
  BYTE m_bOn = 0;
  DWORD m_dwThinks = 0;
};
