// The sound events of a game: started with the game, told when the game is
// left and ended. Until the sound events are built the handler only counts
// the calls, and its start always succeeds.
#pragma once

#include "platform/win32/Win32Types.h"

class SoundEventHandler {
 public:
  // 0x00048000, or a failure that ends the game's start.
  DWORD StartGame();
  void LeaveGame();
  void EndGame();

  int m_iStarts = 0;
  int m_iLeaves = 0;
  int m_iEnds = 0;
};

extern SoundEventHandler g_SoundEventHandler;
