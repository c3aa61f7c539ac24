// The registry of the item types of a game: the face that the entity-type
// set-up uses of the table of trigger definitions. Every registered item
// type gets the next free bit of the item masks, eight to a byte (1, 2, 4
// ... 128, then the next byte), after the table's fixed definitions; a game
// has 1,024 bits, and an item type past them gets none.
#pragma once

#include "platform/win32/Win32Types.h"

struct EntityItemType;

class CEntityItemRegistry {
 public:
  // A new game: the positions start again at the first bit.
  void Reset();
  // Gives the item type the next bit; an item type registered before keeps
  // its own.
  void Register(const EntityItemType* item);
  // The byte of the masks and the bit within it; false for an item type
  // that was not registered or found no bit left.
  bool GetBit(const EntityItemType* item, DWORD* byteIndex, BYTE* mask) const;
  DWORD GetCount() const;
};

// The registry of the running game.
CEntityItemRegistry& GetEntityItemRegistry();
