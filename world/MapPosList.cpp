/*
 * Keeps copies of map positions in a linked list with one cursor that survives additions and
 * removals. The cursor holds the item Next will hand out, and m_bPastEnd records that the items
 * ran out, which lets Add resume the iteration. Every removal goes through Delete, which keeps
 * both current.
 */
#include "world/MapPosList.h"

void CMapPosList::Add(const MapPos& pos) {
  SItem* item = new SItem{nullptr, m_pTail, pos};
  if (m_pTail) {
    m_pTail->pNext = item;
  } else {
    m_pHead = item;
  }
  m_pTail = item;
  ++m_Count;
  if (m_bPastEnd) {
    m_pCursor = item;
    m_bPastEnd = false;
  }
}

void CMapPosList::Delete(SItem* item) {
  // Moves the cursor on before the item is freed, or Next would read freed memory.
  if (m_pCursor == item) {
    m_pCursor = item->pNext;
    if (!m_pCursor) m_bPastEnd = true;
  }
  if (item->pPrev) {
    item->pPrev->pNext = item->pNext;
  } else {
    m_pHead = item->pNext;
  }
  if (item->pNext) {
    item->pNext->pPrev = item->pPrev;
  } else {
    m_pTail = item->pPrev;
  }
  --m_Count;
  delete item;
}

bool CMapPosList::Remove(const MapPos& pos) {
  for (SItem* item = m_pHead; item; item = item->pNext) {
    if (item->pos.Equals(pos)) {
      Delete(item);
      return true;
    }
  }
  return false;
}

MapPos CMapPosList::TakeNearest(const Vec3& point, bool remove) {
  SItem* best = nullptr;
  float bestDistance = 100000000.0f;
  for (SItem* item = m_pHead; item; item = item->pNext) {
    const float distance = Vec2Distance(item->pos.GetWorldPos(), point);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = item;
    }
  }
  if (!best) return MapPos();
  // Copied out because Delete frees the item.
  const MapPos result = best->pos;
  if (remove) Delete(best);
  return result;
}

void CMapPosList::RemoveAll() {
  while (m_pHead) Delete(m_pHead);
  // Delete may have set m_bPastEnd; clearing it keeps a later Add from resuming the old iteration.
  m_pCursor = nullptr;
  m_bPastEnd = false;
}

void CMapPosList::StartIteration() {
  m_pCursor = m_pHead;
  m_bPastEnd = m_pCursor == nullptr;
}

const MapPos* CMapPosList::Next() {
  if (!m_pCursor) {
    m_bPastEnd = true;
    return nullptr;
  }
  SItem* item = m_pCursor;
  m_pCursor = item->pNext;
  if (!m_pCursor) m_bPastEnd = true;
  // Points into the list's own item, so it is valid only until that item is deleted.
  return &item->pos;
}
