// The records of the 15 player slots of a game (0 to 14): what the game
// server reads of a player. Slots 12 and 13 are the special slots of the
// world's own players.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIPlayerHolder;

inline constexpr int kPlayerSlotCount = 15;
// The kind bytes of the two special slots.
inline constexpr BYTE kSpecialPlayerKindA = 12;
inline constexpr BYTE kSpecialPlayerKindB = 13;

struct SPlayerRecord {
  BYTE ucSlot = 0;
  BYTE ucKind = 0;
  DWORD dwFlags = 0;
  // The computer player of the slot; null for a human or an empty slot.
  CAIPlayerHolder* pAIHolder = nullptr;
};

extern SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];

// Slot numbers 0 to 14, every other field cleared.
void ResetPlayerRecords();
