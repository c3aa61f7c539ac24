/*
 * Keeps entity types as heap items in a chain the set owns, in the order they were added. Items
 * store table index, unique id and owner instead of a pointer, so a membership test looks each one
 * up again. Add accepts duplicates; AddIfMissing runs the test first.
 */
#include "engine/world/EntityTypeSet.h"

#include "world/entities/EntityTypes.h"

CEntityTypeSet::CEntityTypeSet(const CEntityTypeSet& other) : CEntityTypeSet() { CopyItemsFrom(other); }

CEntityTypeSet& CEntityTypeSet::operator=(const CEntityTypeSet& other) {
  // Clearing first would delete the very items about to be copied.
  if (this == &other) return *this;
  Clear();
  CopyItemsFrom(other);
  m_dwCursor = other.m_dwCursor;
  return *this;
}

CEntityTypeSet::CEntityTypeSet(CEntityTypeSet&& other) noexcept : CEntityTypeSet() {
  // The items change chains without being reallocated, so pointers to them stay usable through the
  // new set.
  m_Chain.MoveAllFrom(other.m_Chain);
  m_dwCursor = other.m_dwCursor;
  other.m_dwCursor = 0;
}

CEntityTypeSet& CEntityTypeSet::operator=(CEntityTypeSet&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  m_Chain.MoveAllFrom(other.m_Chain);
  m_dwCursor = other.m_dwCursor;
  other.m_dwCursor = 0;
  return *this;
}

void CEntityTypeSet::CopyItemsFrom(const CEntityTypeSet& other) {
  for (CXxxLinkItem* at = other.m_Chain.GetHead(); at != nullptr; at = at->next) {
    const auto* item = static_cast<const CEntityTypeItem*>(at);
    m_Chain.AddTail(new CEntityTypeItem(item->index, item->typeId, item->owner));
  }
  m_dwCursor = other.m_dwCursor;
}

bool CEntityTypeSet::Contains(const SEntityType& type) const {
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next) {
    const auto* item = static_cast<const CEntityTypeItem*>(at);
    // Compares record addresses after the lookup; the stored unique id takes no part.
    if (GetPlayerEntityType(static_cast<int>(item->index), item->owner) == &type) return true;
  }
  return false;
}

void CEntityTypeSet::Add(const SEntityType& type) {
  m_Chain.AddTail(new CEntityTypeItem(static_cast<DWORD>(type.etiIndex.index), type.etiIndex.dwUniqueId, type.ucOwner));
}

bool CEntityTypeSet::AddIfMissing(const SEntityType& type) {
  if (Contains(type)) return false;
  Add(type);
  return true;
}

void CEntityTypeSet::Clear() {
  m_Chain.DeleteAll();
  m_dwCursor = 0;
}

const CEntityTypeItem* CEntityTypeSet::GetItem(int n) const {
  if (n < 0) return nullptr;
  CXxxLinkItem* at = m_Chain.GetHead();
  // Counts n down along the chain, so the cost grows with the position.
  for (; at != nullptr && n > 0; --n) at = at->next;
  return static_cast<const CEntityTypeItem*>(at);
}
