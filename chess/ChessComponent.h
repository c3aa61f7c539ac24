// The chess game component: a scenario played as chess with game units.
// One global instance, stepped once per server frame; it acts only while
// the game control has started a chess scenario.
#pragma once

#include "platform/win32/Win32Types.h"

class CAXChess {
 public:
  // Each frame; nothing unless active and the server is inside a frame.
  void Think();
  // When active: clears the last move time, the think count and game over.
  void ResetState();
  // Ends a running game: inactive, counters cleared.
  void End();
  bool IsActive() const { return m_bActive != 0; }
  // Whether player a may move player b's pieces: a chess game runs in the
  // state that takes moves, nothing blocks it, and the players differ.
  bool IsMoveAllowed(int a, int b) const;

  DWORD m_dwThinkCount = 0;
  DWORD m_dwLastMoveTime = 0;
  DWORD m_dwLastMoveFrame = 0;
  BYTE m_ucColourToMove = 0;
  BYTE m_bStarted = 0;
  BYTE m_bActive = 0;
  BYTE m_bGameOver = 0;
  // The engine's game state (1: moves are taken) and its blocking flag.
  BYTE m_ucGameState = 0;
  BYTE m_bBlocking = 0;
};
extern CAXChess g_AXChess;
// The variant option; the game control sets it when it starts a chess
// scenario.
extern BYTE g_ucChessOption;
void SetChessOption(BYTE value);
// Set while the game being started or played is one of the chess
// scenarios; the session sets it before anything of the game is built.
extern BYTE g_bChessScenario;
