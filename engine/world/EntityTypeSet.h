// A set of entity types kept as a chain: each player's game-server record
// holds one, and the types of the player's entities that left the game are
// added to it. A type is named by its table's owner (a player, or 255 for
// the global table) and its index there, so one set holds types of the
// player's own table and of the global one.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Types.h"

struct SEntityType;

// One member of the set.
class CEntityTypeItem : public CXxxLinkItem {
 public:
  CEntityTypeItem(DWORD index, DWORD typeId, BYTE owner) : index(index), typeId(typeId), owner(owner) {}
  ~CEntityTypeItem() override = default;

  // The type's index in its owner's table.
  DWORD index;
  // The type's unique id.
  DWORD typeId;
  // The owner of the table: a player slot, 255 for the global table.
  BYTE owner;
};

class CEntityTypeSet {
 public:
  CEntityTypeSet() { m_Chain.Init(); }
  // A copy holds items of its own with the same values.
  CEntityTypeSet(const CEntityTypeSet& other);
  CEntityTypeSet& operator=(const CEntityTypeSet& other);
  // A move takes the items over and leaves the other set empty.
  CEntityTypeSet(CEntityTypeSet&& other) noexcept;
  CEntityTypeSet& operator=(CEntityTypeSet&& other) noexcept;
  ~CEntityTypeSet() { Clear(); }

  // Whether an item names this very type record: each item's (index,
  // owner) is looked up through the owners' tables.
  bool Contains(const SEntityType& type) const;
  // Appends an item with the type's index, unique id and owner byte.
  void Add(const SEntityType& type);
  // Add unless Contains; true when it added.
  bool AddIfMissing(const SEntityType& type);
  // Deletes every item and clears the cursor.
  void Clear();

  int GetCount() const { return m_Chain.GetCount(); }
  // Item n from the head; null past the end.
  const CEntityTypeItem* GetItem(int n) const;
  // A position kept for whoever walks the set; cleared with it.
  DWORD GetCursor() const { return m_dwCursor; }
  void SetCursor(DWORD cursor) { m_dwCursor = cursor; }

 private:
  void CopyItemsFrom(const CEntityTypeSet& other);

  CXxxLinkChain m_Chain;
  DWORD m_dwCursor = 0;
};
