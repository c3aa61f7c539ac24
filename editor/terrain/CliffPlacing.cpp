#include "editor/terrain/CliffPlacing.h"

#include "editor/terrain/CliffModel.h"
#include "world/map/Map.h"

namespace {

// The handles of the levels the rules name, looked up once per call; 0 for
// a level the tileset does not hold (never equal to a real level).
struct SPropagationHandles {
  LevelHandle rock = LevelHandleOf(g_pRockLevel);
  LevelHandle water = LevelHandleOf(g_pWaterLevel);
  LevelHandle wall = LevelHandleOf(g_pWallLevel);

  static bool Is(LevelHandle h, LevelHandle level) { return h != kNoLevelHandle && h == level; }
  bool IsStepLevel(LevelHandle h) const { return Is(h, rock) || Is(h, water) || Is(h, wall); }
};

LevelHandle PropagationTop(const SCliffSquare& s) { return s.HandleAt(s.levelCount - 1); }
LevelHandle PropagationSecond(const SCliffSquare& s) { return s.HandleAt(s.levelCount - 2); }

// A master of the grid, null off the map.
SCliffSquare* PropagationMaster(CMap* map, LONG x, LONG y) { return MapCliffSquare(map, x, y); }

// The rules for P against its placed neighbour N in direction d; true when P
// was changed.
bool ApplyPropagationRules(CMap* map, const SPropagationHandles& h, SCliffSquare& p, const SCliffSquare& n, LONG px, LONG py, int d) {
  // 1. Diagonal between two double rock masters of the same count.
  if ((d & 1) != 0) {
    const int* oa = g_CliffNeighbourOffsets[(d + 1) & 7];
    const int* ob = g_CliffNeighbourOffsets[(d + 7) & 7];
    const SCliffSquare* a = PropagationMaster(map, px + oa[0], py + oa[1]);
    const SCliffSquare* b = PropagationMaster(map, px + ob[0], py + ob[1]);
    if (a != nullptr && b != nullptr && a->levelCount == b->levelCount &&
        SPropagationHandles::Is(PropagationTop(*a), h.rock) && SPropagationHandles::Is(PropagationSecond(*a), h.rock) &&
        SPropagationHandles::Is(PropagationTop(*b), h.rock) && SPropagationHandles::Is(PropagationSecond(*b), h.rock)) {
      const int c = a->levelCount;
      if (n.levelCount <= c && p.levelCount <= c) return false;
    }
  }
  // 2. A ramp beside a level that takes ramps, at the same count.
  if (n.levelCount > 0 && n.levelCount == p.levelCount) {
    const SLevel* top = n.Top();
    if (top != nullptr && top->bHaveRamp && PropagationTop(p) == kRampLevelHandle) return false;
  }
  bool changed = false;
  auto cut = [&](int m) {
    if (p.levelCount <= m) return;
    p.flags |= kCliffSquareChanged;
    p.Truncate(m);
    changed = true;
  };
  // 3. Water below rock: rock more than two levels above the water's base.
  if (SPropagationHandles::Is(PropagationTop(n), h.water)) {
    const int i = SPropagationHandles::Is(PropagationSecond(n), h.water) ? n.levelCount - 2 : n.levelCount - 1;
    if (SPropagationHandles::Is(p.HandleAt(i), h.rock) && SPropagationHandles::Is(p.HandleAt(i + 1), h.rock)) {
      cut(i + 2);
      return changed;
    }
  }
  // 4. Rock above water keeps the water below it.
  if (SPropagationHandles::Is(PropagationTop(n), h.rock) && SPropagationHandles::Is(PropagationSecond(n), h.rock)) {
    if (p.levelCount == n.levelCount - 1 && SPropagationHandles::Is(PropagationTop(p), h.water)) return false;
    if (p.levelCount == n.levelCount && SPropagationHandles::Is(PropagationTop(p), h.water) &&
        SPropagationHandles::Is(PropagationSecond(p), h.water))
      return false;
  }
  // 5. Common base: everything from the first difference up goes.
  for (int m = 0; m < n.levelCount && m < p.levelCount; ++m)
    if (p.levels[m] != n.levels[m]) {
      cut(m);
      break;
    }
  // 6. Raise to one step (two for a double step) below N.
  if (n.levelCount > p.levelCount) {
    const LevelHandle top = PropagationTop(n);
    const int k = top == PropagationSecond(n) && h.IsStepLevel(top) ? n.levelCount - 2 : n.levelCount - 1;
    while (p.levelCount < k) {
      p.flags |= kCliffSquareChanged;
      if (!p.PushHandle(n.levels[p.levelCount])) break;
      changed = true;
    }
  }
  // 7. Lower to one step (two for a double step) above N.
  if (n.levelCount < p.levelCount) {
    const LevelHandle at = p.HandleAt(n.levelCount);
    const int t = at == p.HandleAt(n.levelCount + 1) && h.IsStepLevel(at) ? n.levelCount + 2 : n.levelCount + 1;
    cut(t);
  }
  return changed;
}

}  // namespace

int PropagateLevels(CMap* map) {
  if (MapCliffSquares(map) == nullptr) return 0;
  const LONG width = map->m_iWidth, height = map->m_iHeight;
  const SPropagationHandles handles;
  int passes = 0;
  bool changed = height > 1;
  while (changed) {
    changed = false;
    ++passes;
    for (LONG j = 1; j < height; j += 2)
      for (LONG k = 1; k < width; k += 2) {
        SCliffSquare* p = PropagationMaster(map, k, j);
        if ((p->flags & kCliffSquarePlaced) != 0) continue;
        for (int d = 0; d < 8; ++d) {
          const SCliffSquare* n = PropagationMaster(map, k + g_CliffNeighbourOffsets[d][0], j + g_CliffNeighbourOffsets[d][1]);
          if (n == nullptr || (n->flags & kCliffSquarePlaced) == 0) continue;
          if (ApplyPropagationRules(map, handles, *p, *n, k, j, d)) {
            p->flags |= kCliffSquarePlaced;
            changed = true;
          }
        }
      }
  }
  for (LONG j = 1; j < height - 1; j += 2)
    for (LONG k = 1; k < width - 1; k += 2) CopyMasterToSiblings(map, k, j);
  return passes;
}
