#include "world/math/MapPosList.h"

void CMapPosList::Add(const MapPos& pos) {
  // Look at what the iteration gives next and put it back: only an
  // iteration with nothing left moves on to the new item.
  CXxxLinkItem* pending = m_Chain.Next();
  if (pending) m_Chain.StartIteration(pending->prev);
  SItem* item = new SItem(pos);
  m_Chain.AddTail(item);
  if (!pending) m_Chain.StartIteration(item->prev);
}

bool CMapPosList::Remove(const MapPos& pos) {
  for (CXxxLinkItem* item = m_Chain.GetHead(); item; item = item->next) {
    if (ItemOf(item)->pos.Equals(pos)) {
      m_Chain.Delete(item);
      return true;
    }
  }
  return false;
}

MapPos CMapPosList::TakeNearest(const Vec3& point, bool remove) {
  CXxxLinkItem* best = nullptr;
  float bestDistance = 100000000.0f;
  for (CXxxLinkItem* item = m_Chain.GetHead(); item; item = item->next) {
    const float distance = Vec2Distance(ItemOf(item)->pos.GetWorldPos(), point);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = item;
    }
  }
  if (!best) return MapPos();
  const MapPos result = ItemOf(best)->pos;
  if (remove) m_Chain.Delete(best);
  return result;
}

const MapPos* CMapPosList::Next() {
  CXxxLinkItem* item = m_Chain.Next();
  return item ? &ItemOf(item)->pos : nullptr;
}
