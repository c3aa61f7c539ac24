// The game server's record of a player's result: once a player has won or
// lost, its statistics are taken as they stand and kept as final; a loss
// also ends every entity of the player.
#pragma once

#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Types.h"

// Results as the scenario rules pass them.
inline constexpr LONG kPlayerResultWon = 0;
inline constexpr LONG kPlayerResultLost = 1;

// The final statistics of one slot, taken when its result was given.
struct SPlayerFinalResult {
  BYTE bFinal = 0;
  LONG iResult = 0;
  SPlayerStatisticsRecord statistics;
  float fPoint = 0.0f;
};

// Takes the slot's (0 to 14) statistics as final with the result; for
// result 1 every living entity of the slot dies (a forced death). A slot
// outside 0 to 14 changes nothing. A second result of the same slot takes
// the statistics again.
void SetServerPlayerResult(int slot, LONG result);
// The slot's final record; null outside 0 to 14.
const SPlayerFinalResult* GetServerPlayerResult(int slot);
// Forgets every final record (a new game).
void ResetServerPlayerResults();
