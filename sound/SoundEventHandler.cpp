/*
 * Counts the start, leave and end calls; starting returns one fixed code.
 */
#include "sound/SoundEventHandler.h"

SoundEventHandler g_SoundEventHandler;

DWORD SoundEventHandler::StartGame() {
  ++m_iStarts;
  return 0x00048000u;
}

void SoundEventHandler::LeaveGame() { ++m_iLeaves; }

void SoundEventHandler::EndGame() { ++m_iEnds; }
