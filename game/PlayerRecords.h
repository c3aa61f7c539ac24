// The records of the 15 player slots of a game (0 to 14): what the game
// server reads of a player. Slots 12 and 13 are the special slots of the
// world's own players.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIPlayerHolder;
struct SEntityType;

inline constexpr int kPlayerSlotCount = 15;
// The kind bytes of the two special slots.
inline constexpr BYTE kSpecialPlayerKindA = 12;
inline constexpr BYTE kSpecialPlayerKindB = 13;
// Bit of dwFlags: the slot takes part in the game.
inline constexpr DWORD kPlayerFlagActive = 0x2;

struct SPlayerRecord {
  BYTE ucSlot = 0;
  BYTE ucKind = 0;
  DWORD dwFlags = 0;
  // The computer player of the slot; null for a human or an empty slot.
  CAIPlayerHolder* pAIHolder = nullptr;
  // The display colour of the player's entities.
  DWORD dwDisplayColor = 0;
  // The player's own entity-type table (count + 1 records); null: the
  // player reads the global table.
  SEntityType* pEntityTypes = nullptr;
  WORD wEntityTypeCount = 0;

  bool IsActive() const { return (dwFlags & kPlayerFlagActive) != 0; }
};

extern SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];

// Slot numbers 0 to 14, every other field cleared.
void ResetPlayerRecords();
