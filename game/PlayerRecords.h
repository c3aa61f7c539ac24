// The records of the 15 player slots of a game (0 to 14): what the game
// server reads of a player. Slots 12 and 13 are the special slots of the
// world's own players.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CAIPlayerHolder;
struct SEntityType;

inline constexpr int kPlayerSlotCount = 15;
// The kind bytes of the two special slots.
inline constexpr BYTE kSpecialPlayerKindA = 12;
inline constexpr BYTE kSpecialPlayerKindB = 13;
// Bit of dwFlags: the slot takes part in the game.
inline constexpr DWORD kPlayerFlagActive = 0x2;
// Counters kept per entity type of a player's table.
inline constexpr int kTypeCounterCount = 15;

// One change a research makes to a type: an id and its value.
struct STypeModifier {
  WORD wId = 0;
  WORD wSpare = 0;
  float fValue = 0;
};

// The changes researches made to one type of a player's table, with the
// highest of them and how many items share its id.
struct STypeModifierList {
  static constexpr DWORD kGrowth = 40;

  std::vector<STypeModifier> items;
  // The room the list has taken (a multiple of the growth step).
  DWORD dwAllocated = 0;
  // Index of the highest item; -1 for an empty list.
  int iTop = -1;
  DWORD dwTopCount = 0;

  void Add(const STypeModifier& item);
  // Walks from the last item to the first: the first seen is the highest;
  // a later one with a larger value replaces it (and restarts the count
  // when its id differs); every item with the highest item's id counts.
  void UpdateTopModifier();
};

// One square base registered with a player: the entity's slot and unique
// number.
struct SPlayerSquareBase {
  WORD wSlot = 0;
  DWORD dwUniqueId = 0;
  bool operator==(const SPlayerSquareBase&) const = default;
};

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
  // (count + 1) x 15 counters, kept by CountEntityType.
  std::vector<WORD> awTypeCounters;
  // One state word per type of the table (research types: 1 researched).
  std::vector<DWORD> adwTypeState;
  // One entry per type of the table; present only for types that carry
  // modifier lists (types with movement in a player's own table).
  std::vector<STypeModifierList> aTypeModifiers;
  std::vector<BYTE> abHasModifiers;
  // The factor record's three floats: the first scales the harvest work
  // times, the second the carried amounts, the third divides production
  // times.
  float afFactors[3] = {1.0f, 1.0f, 1.0f};
  // The side value (0, 1 or 2; others change nothing).
  BYTE ucSide = 0;
  // The square bases registered with the player (the buildings standing for
  // it on the map), as entity slot and unique number, in registration order.
  std::vector<SPlayerSquareBase> aSquareBases;

  bool IsActive() const { return (dwFlags & kPlayerFlagActive) != 0; }
};

extern SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];

// Slot numbers 0 to 14, every other field cleared.
void ResetPlayerRecords();

// Counter `event` (0 site begun, 1 and 2 finished, 3 created complete,
// 4 lost, 5 cancelled) of the type rises by one; ignored outside the
// counter array.
void CountEntityType(SPlayerRecord& record, int typeIndex, int event);
// The counter; 0 outside the array.
WORD GetEntityTypeCount(const SPlayerRecord& record, int typeIndex, int event);

// Square bases registered with a player: a building registers once (a second
// registration of the same entity changes nothing); dropping answers whether
// the building was registered.
void RegisterPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId);
bool DropPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId);
bool HasPlayerSquareBase(const SPlayerRecord& record, WORD slot, DWORD uniqueId);
