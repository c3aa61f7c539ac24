// A list of map positions with a built-in iteration and a nearest-position
// search. Items are owned by the list.
#pragma once

#include "world/WorldIds.h"

class CMapPosList {
 public:
  CMapPosList() = default;
  CMapPosList(const CMapPosList&) = delete;
  CMapPosList& operator=(const CMapPosList&) = delete;
  ~CMapPosList() { RemoveAll(); }

  // Appends a copy; an iteration that has run past the end continues with it.
  void Add(const MapPos& pos);
  // Deletes the first item equal by MapPos::Equals; false when none is.
  bool Remove(const MapPos& pos);
  // The item whose world position is nearest to the point by Vec2Distance
  // (the first of equal distances), optionally deleted. An empty list gives
  // an empty position.
  MapPos TakeNearest(const Vec3& point, bool remove);
  void RemoveAll();
  int GetCount() const { return m_Count; }

  // Built-in iteration: StartIteration, then Next until null.
  void StartIteration();
  const MapPos* Next();

 private:
  struct SItem {
    SItem* pNext;
    SItem* pPrev;
    MapPos pos;
  };
  void Delete(SItem* item);

  SItem* m_pHead = nullptr;
  SItem* m_pTail = nullptr;
  SItem* m_pCursor = nullptr;
  bool m_bPastEnd = false;
  int m_Count = 0;
};
