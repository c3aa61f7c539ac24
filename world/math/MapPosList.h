// A list of map positions with a built-in iteration and a nearest-position
// search. Items are owned by the list.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "world/math/WorldIds.h"

class CMapPosList {
 public:
  CMapPosList() = default;
  CMapPosList(const CMapPosList&) = delete;
  CMapPosList& operator=(const CMapPosList&) = delete;

  // Appends a copy; an iteration that has run past the end continues with it.
  void Add(const MapPos& pos);
  // Deletes the first item equal by MapPos::Equals; false when none is.
  bool Remove(const MapPos& pos);
  // The item whose world position is nearest to the point by Vec2Distance
  // (the first of equal distances), optionally deleted. An empty list gives
  // an empty position.
  MapPos TakeNearest(const Vec3& point, bool remove);
  void RemoveAll() { m_Chain.DeleteAll(); }
  int GetCount() const { return m_Chain.GetCount(); }

  // Built-in iteration: StartIteration, then Next until null. Items deleted
  // during a walk are stepped over.
  void StartIteration() { m_Chain.StartIteration(); }
  const MapPos* Next();

 private:
  struct SItem : CXxxLinkItem {
    explicit SItem(const MapPos& p) : pos(p) {}
    MapPos pos;
  };
  static SItem* ItemOf(CXxxLinkItem* item) { return static_cast<SItem*>(item); }

  CXxxLinkChain m_Chain;
};
