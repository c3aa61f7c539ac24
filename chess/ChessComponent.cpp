#include "chess/ChessComponent.h"

#include "gameserver/server/GameServer.h"

CAXChess g_AXChess;
BYTE g_ucChessOption = 0;
BYTE g_bChessScenario = 0;

void SetChessOption(BYTE value) { g_ucChessOption = value; }

void CAXChess::Think() {
  if (m_bActive == 0 || g_pGameServer == nullptr || g_pGameServer->m_bInFrame == 0) return;
  ++m_dwThinkCount;
}

bool CAXChess::IsMoveAllowed(int a, int b) const {
  return m_bActive != 0 && m_ucGameState == 1 && m_bBlocking == 0 && a != b;
}

void CAXChess::ResetState() {
  if (m_bActive == 0) return;
  m_dwLastMoveTime = 0;
  m_dwThinkCount = 0;
  m_bGameOver = 0;
}

void CAXChess::End() {
  m_bActive = 0;
  m_bStarted = 0;
  m_dwThinkCount = 0;
  m_dwLastMoveTime = 0;
  m_dwLastMoveFrame = 0;
}
