// The registry of the item types of a game: every registered item type gets
// the next free bit of the item masks, eight to a byte (1, 2, 4 ... 128,
// then the next byte).
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

struct EntityItemType;

class CEntityItemRegistry {
 public:
  void Reset() { m_Items.clear(); }
  // Gives the item type the next bit; an item type registered before keeps
  // its own.
  void Register(const EntityItemType* item);
  // The byte of the masks and the bit within it; false for an item type
  // that was not registered.
  bool GetBit(const EntityItemType* item, DWORD* byteIndex, BYTE* mask) const;
  DWORD GetCount() const { return static_cast<DWORD>(m_Items.size()); }

 private:
  std::vector<const EntityItemType*> m_Items;
};

// The registry of the running game.
CEntityItemRegistry& GetEntityItemRegistry();
