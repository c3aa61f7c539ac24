/*
 * Spreads cliff levels out from the squares a stroke placed, then builds the heights, cell marks
 * and cliff objects again to match. Levels live in 2 by 2 blocks whose master sits at odd
 * coordinates, while shaped tiles start at even ones, so a tile draws its four corners from four
 * different blocks. The whole-map rebuilds keep one order: floors, fitter, tiles, ramp objects,
 * fitter offsets, height border, shown heights. A stroke of levels first tries to rebuild only its
 * own region, and per-map records of stale floors carry what that leaves over to the next step.
 * ApplyCliffStroke records the old squares in an undo block, and ExchangeCliffStrokeBlock swaps
 * them back and forth.
 */
#include "editor/terrain/CliffPlacing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/terrain/CliffFootprints.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/TileShaping.h"
#include "editor/terrain/WallRampPatterns.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/tools/EntityChange.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// The handles of the levels the rules name, looked up once per call; 0 for
// a level the tileset does not hold (never equal to a real level).
struct SPropagationHandles {
  LevelHandle rock = LevelHandleOf(g_pRockLevel);
  LevelHandle water = LevelHandleOf(g_pWaterLevel);
  LevelHandle wall = LevelHandleOf(g_pWallLevel);

  // Two absent levels both read as kNoLevelHandle, so the test for it comes first; otherwise a
  // tileset without water would match any slot that holds no level.
  static bool Is(LevelHandle h, LevelHandle level) { return h != kNoLevelHandle && h == level; }
  // The levels that may stand two high as one step; rules 6 and 7 allow a difference of two for
  // them.
  bool IsStepLevel(LevelHandle h) const { return Is(h, rock) || Is(h, water) || Is(h, wall); }
};

// The count is not checked here, so an empty stack asks HandleAt for index -1, and
// PropagationSecond goes down to -2. HandleAt has to answer those indexes.
LevelHandle PropagationTop(const SCliffSquare& s) { return s.HandleAt(s.levelCount - 1); }
LevelHandle PropagationSecond(const SCliffSquare& s) { return s.HandleAt(s.levelCount - 2); }

// A master of the grid, null off the map.
SCliffSquare* PropagationMaster(CMap* map, LONG x, LONG y) { return MapCliffSquare(map, x, y); }

// The rules for P against its placed neighbour N in direction d; true when P
// was changed.
bool ApplyPropagationRules(CMap* map, const SPropagationHandles& h, SCliffSquare& p, const SCliffSquare& n, LONG px, LONG py, int d) {
  // 1. Diagonal between two double rock masters of the same count.
  if ((d & 1) != 0) {
    // Odd directions are the diagonals; the entries before and after d in the ring are the two
    // straight neighbours that P and N both touch. The mask with 7 wraps the ring, so d = 7 uses 0
    // and 6.
    const int* oa = g_CliffNeighbourOffsets[(d + 1) & 7];
    const int* ob = g_CliffNeighbourOffsets[(d + 7) & 7];
    const SCliffSquare* a = PropagationMaster(map, px + oa[0], py + oa[1]);
    const SCliffSquare* b = PropagationMaster(map, px + ob[0], py + ob[1]);
    if (a != nullptr && b != nullptr && a->levelCount == b->levelCount &&
        SPropagationHandles::Is(PropagationTop(*a), h.rock) && SPropagationHandles::Is(PropagationSecond(*a), h.rock) &&
        SPropagationHandles::Is(PropagationTop(*b), h.rock) && SPropagationHandles::Is(PropagationSecond(*b), h.rock)) {
      const int c = a->levelCount;
      // Neither P nor N rises above the two rock masters, so this diagonal asks nothing of P. With
      // a and b at 4 levels, an N of 4 and a P of 2 stay as they are; an N of 5 goes on to the
      // other rules.
      if (n.levelCount <= c && p.levelCount <= c) return false;
    }
  }
  // 2. A ramp beside a level that takes ramps, at the same count.
  if (n.levelCount > 0 && n.levelCount == p.levelCount) {
    const SLevel* top = n.Top();
    // Equal counts with different tops would reach rule 5, which would cut the ramp off P.
    if (top != nullptr && top->bHaveRamp && PropagationTop(p) == kRampLevelHandle) return false;
  }
  bool changed = false;
  // Shortens P to m levels and marks it changed; a stack that is already that short is left alone,
  // so a cut that does nothing does not count as a change.
  auto cut = [&](int m) {
    if (p.levelCount <= m) return;
    p.flags |= kCliffSquareChanged;
    p.Truncate(m);
    changed = true;
  };
  // 3. Water below rock: rock more than two levels above the water's base.
  if (SPropagationHandles::Is(PropagationTop(n), h.water)) {
    // i is the index of the lowest water level in N's top step. For N = ground, water, water it is
    // 1; a P of ground, rock, rock, rock has rock at 1 and 2 and is cut to 3 levels.
    const int i = SPropagationHandles::Is(PropagationSecond(n), h.water) ? n.levelCount - 2 : n.levelCount - 1;
    if (SPropagationHandles::Is(p.HandleAt(i), h.rock) && SPropagationHandles::Is(p.HandleAt(i + 1), h.rock)) {
      cut(i + 2);
      // Returns here even when nothing was cut, because rule 5 would otherwise find rock against
      // water at i and take the rock away altogether.
      return changed;
    }
  }
  // 4. Rock above water keeps the water below it.
  if (SPropagationHandles::Is(PropagationTop(n), h.rock) && SPropagationHandles::Is(PropagationSecond(n), h.rock)) {
    // With N = ground, rock, rock, a P of ground, water stays, and by the next test so does a P of
    // ground, water, water. Rule 5 would cut both back to the ground.
    if (p.levelCount == n.levelCount - 1 && SPropagationHandles::Is(PropagationTop(p), h.water)) return false;
    if (p.levelCount == n.levelCount && SPropagationHandles::Is(PropagationTop(p), h.water) &&
        SPropagationHandles::Is(PropagationSecond(p), h.water))
      return false;
  }
  // 5. Common base: everything from the first difference up goes.
  for (int m = 0; m < n.levelCount && m < p.levelCount; ++m)
    if (p.levels[m] != n.levels[m]) {
      // What is left of P is the lower part of N's stack and shorter than N, so rule 6 can add to
      // it. P = A, B, C beside N = A, D, E, F is cut to A, then raised to A, D, E when E and F
      // differ.
      cut(m);
      break;
    }
  // 6. Raise to one step (two for a double step) below N.
  if (n.levelCount > p.levelCount) {
    const LevelHandle top = PropagationTop(n);
    // An N of 5 levels pulls P up to 4, or only to 3 when its top two are both rock, both water or
    // both wall.
    const int k = top == PropagationSecond(n) && h.IsStepLevel(top) ? n.levelCount - 2 : n.levelCount - 1;
    while (p.levelCount < k) {
      p.flags |= kCliffSquareChanged;
      // Copying from P's own count upward works because rule 5 has already made P equal to the
      // lower part of N. A refused push ends the raise with what fitted.
      if (!p.PushHandle(n.levels[p.levelCount])) break;
      changed = true;
    }
  }
  // 7. Lower to one step (two for a double step) above N.
  if (n.levelCount < p.levelCount) {
    const LevelHandle at = p.HandleAt(n.levelCount);
    // Reached only when N's whole stack is the lower part of P's, since a cut by rule 5 leaves P
    // shorter than N. With N at 2 and P at 6, P drops to 3, or to 4 when its levels at index 2 and
    // 3 are the same step level.
    const int t = at == p.HandleAt(n.levelCount + 1) && h.IsStepLevel(at) ? n.levelCount + 2 : n.levelCount + 1;
    cut(t);
  }
  // True makes the caller mark P as placed, so P in turn acts on its own neighbours. False from
  // all eight directions stops the spread at P.
  return changed;
}

}  // namespace

int PropagateLevels(CMap* map) { return PropagateLevelsIn(map, nullptr); }

// Returns the number of passes. The box is only added to, not cleared, so a caller can put its own
// brush squares in first; null means the caller does not need it.
int PropagateLevelsIn(CMap* map, SCliffBox* changed) {
  if (MapCliffSquares(map) == nullptr) return 0;
  const LONG width = map->m_iWidth, height = map->m_iHeight;
  const SPropagationHandles handles;
  // Only a master next to a placed one can change: the box of the placed
  // masters, grown as they are placed, bounds every pass. It grows within a
  // pass the way the whole pass would reach, so the order of the changes is
  // that of a pass over every master.
  SCliffSquare* squares = MapCliffSquares(map);
  SCliffBox placed;
  for (LONG j = 1; j < height; j += 2)
    for (LONG k = 1; k < width; k += 2)
      if ((squares[k + j * width].flags & kCliffSquarePlaced) != 0) placed.Add(k, j);
  int passes = 0;
  bool any = height > 1;
  // Ends because a further pass needs a master placed in the one before, and a placed master is
  // skipped from then on.
  while (any && !placed.Empty()) {
    any = false;
    ++passes;
    // The far limits are read again at each test, so placing a master at column 9 lets the same
    // row go on to 11. The left limit is read at the start of each row, the top one only at the
    // start of a pass.
    for (LONG j = std::max<LONG>(1, placed.y0 - 2); j < height && j <= placed.y1 + 2; j += 2)
      for (LONG k = std::max<LONG>(1, placed.x0 - 2); k < width && k <= placed.x1 + 2; k += 2) {
        SCliffSquare* p = PropagationMaster(map, k, j);
        if ((p->flags & kCliffSquarePlaced) != 0) continue;
        for (int d = 0; d < 8; ++d) {
          const SCliffSquare* n = PropagationMaster(map, k + g_CliffNeighbourOffsets[d][0], j + g_CliffNeighbourOffsets[d][1]);
          if (n == nullptr || (n->flags & kCliffSquarePlaced) == 0) continue;
          // The loop does not stop at the first change: on its one visit P is held against all its
          // placed neighbours in ring order, each rule set seeing what the earlier ones left.
          if (ApplyPropagationRules(map, handles, *p, *n, k, j, d)) {
            p->flags |= kCliffSquarePlaced;
            placed.Add(k, j);
            any = true;
          }
        }
      }
  }
  // With nothing placed the result is still one pass, the count of a sweep over every master that
  // changes nothing.
  if (passes == 0 && height > 1) passes = 1;
  // Every master's siblings take its stack; the box takes the squares that
  // differed from it.
  for (LONG j = 1; j < height - 1; j += 2)
    for (LONG k = 1; k < width - 1; k += 2) {
      // The limits stop one short of the last row and column so that all three siblings exist.
      // Master (3, 5) owns (4, 5), (3, 6) and (4, 6).
      SCliffSquare* master = &squares[k + j * width];
      SCliffSquare* siblings[3] = {master + 1, master + width, master + width + 1};
      if ((master->flags & kCliffSquarePlaced) != 0) {
        if (changed != nullptr) {
          changed->Add(k, j);
          changed->Add(k + 1, j + 1);
        }
        // The flags are copied along with the stack, so the changed mark reaches all four cells;
        // ClearChangedTileObjects and ApplyCliffStroke test it cell by cell.
        for (SCliffSquare* sibling : siblings) *sibling = *master;
        continue;
      }
      for (int i = 0; i < 3; ++i)
        if (std::memcmp(siblings[i], master, sizeof(SCliffSquare)) != 0) {
          *siblings[i] = *master;
          // Turns the sibling's number into its cell: 0 is the one to the right, 1 the one below,
          // 2 the one diagonally across.
          if (changed != nullptr) changed->Add(k + (i == 1 ? 0 : 1), j + (i == 0 ? 0 : 1));
        }
    }
  return passes;
}

// ---------------------------------------------------------------- rebuilds

namespace {

// The shaping's objects go through the cliff object primitives.
class CCliffShapeObjects final : public ICliffObjectSink {
 public:
  void CreateCliffObject(CMap* map, LONG x, LONG y, WORD typeIndex, float facing, float z) override {
    ::CreateCliffObject(map, x, y, z, typeIndex, 0, facing);
  }
};

// Holds no state, so one object serves every map. Shape contexts keep a plain pointer to it, which
// is why it lives as long as the program.
CCliffShapeObjects g_CliffShapeObjects;

SShapeContext ShapeContextWithObjects(DWORD cliffSetMask) {
  SShapeContext context;
  context.objects = &g_CliffShapeObjects;
  context.cliffSetMask = cliffSetMask;
  return context;
}

// Floors and shapes are built up from zero. A map that is not a CEditorMap has no such grid, and
// the call does nothing.
void ZeroCliffHeights(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap != nullptr) std::fill(editorMap->m_CliffHeights.begin(), editorMap->m_CliffHeights.end(), 0.0f);
}

// Has to run before the brush is laid: run later, it would also strip the flags the brush and the
// propagation have just set.
void KeepOnlyAltLook(CMap* map) {
  SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr) return;
  const std::size_t cells = static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
  // Written only where a bit goes: most squares carry none.
  for (std::size_t i = 0; i < cells; ++i)
    if ((squares[i].flags & ~kCliffSquareKeptFlags) != 0) squares[i].flags &= kCliffSquareKeptFlags;
}

// The offsets go on top of the finished shapes, one per vertex, so this may run only once after
// the heights were zeroed; a second call would add them twice.
void AddFitterOffsets(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  CCliffFitter* fitter = CliffFitterOf(map);
  if (editorMap == nullptr || fitter == nullptr) return;
  const std::vector<float>& offsets = fitter->Offsets();
  const std::size_t n = std::min(offsets.size(), editorMap->m_CliffHeights.size());
  for (std::size_t i = 0; i < n; ++i) editorMap->m_CliffHeights[i] += offsets[i];
}

void RebuildShownHeights(CMap* map, const float* previous) {
  if (auto* editorMap = dynamic_cast<CEditorMap*>(map)) editorMap->RebuildHeights(true, nullptr, previous);
}

CCliffFootprintGrid* FootprintGridOf(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  return editorMap != nullptr ? editorMap->m_pFootprints.get() : nullptr;
}

bool ListHoldsType(const SCliffList* list, WORD typeIndex) {
  // Type index 0 is turned away before the search, so a list entry whose id looks up to 0 cannot
  // count as a match.
  if (list == nullptr || typeIndex == 0) return false;
  for (int i = 0; i < list->GetCount(); ++i)
    if (GetEntityTypeIndexByUniqueId(list->Items[i].Eti.dwUniqueId) == typeIndex) return true;
  return false;
}

// Asks for all the given flags, not just one of them; an entity without a type has none.
bool TypeHas(const SEntity* entity, DWORD flags) {
  return entity->pType != nullptr && (entity->pType->dwFlags & flags) == flags;
}

// Whether the objects in the tile's cell are what its class asks for; false
// also for a tile no piece fits (nothing is done then: *leave).
bool TileObjectsRight(CMap* map, LONG x, LONG y, const std::vector<SEntity*>& objects, bool* leave) {
  *leave = false;
  const STileClassification c = CliffPieceTables().ClassifyTile(map, x, y);
  switch (c.tileClass) {
    case ETileClass::Empty:
    case ETileClass::Full:
      // A single marker that is not also a cliff piece may stay on a flat tile.
      return objects.empty() ||
             (objects.size() == 1 && TypeHas(objects[0], kTypeFlagMarker) && !TypeHas(objects[0], kTypeFlagCliffPiece));
    case ETileClass::DeepWaterFull: return objects.empty();
    case ETileClass::Special: {
      if (objects.size() != 1 || c.special == nullptr) return false;
      const SEntity* e = objects[0];
      // A special piece either names one type or a whole list, in which case each type of the list
      // will do.
      const bool type = c.special->levelList == nullptr ? e->wTypeIndex == c.special->typeIndex
                                                        : ListHoldsType(c.special->levelList, e->wTypeIndex);
      // The entity's direction runs opposite to the tile's rotation, so it is negated before the
      // two quadrants are compared.
      return type && FacingQuadrant(-e->Dir) == c.rotation;
    }
    case ETileClass::General: {
      if (objects.size() != 1 || c.general == nullptr || c.level == nullptr) return false;
      const SEntity* e = objects[0];
      const int list = c.general->listIndex;
      if (list < 0 || list >= LEVEL_CLIFF_LISTS) return false;
      // Pieces of a general list can be modelled at an angle of their own; adding the list's angle
      // brings the facing back to the tile's rotation.
      return FacingQuadrant(-e->Dir + CliffListAngle(c.level, list)) == c.rotation &&
             ListHoldsType(&c.level->CliffLists[list], e->wTypeIndex);
    }
    case ETileClass::None: break;
  }
  *leave = true;
  return false;
}

}  // namespace

// Runs after the squares have their final stacks and before the tiles are shaped, so that new
// pieces do not land beside old ones. The two cells along each edge of the map are not touched.
void ClearChangedTileObjects(CMap* map) {
  if (MapCliffSquares(map) == nullptr) return;
  CCliffFootprintGrid* grid = FootprintGridOf(map);
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  std::vector<SEntity*> objects;
  for (LONG y = 2; y < map->m_iHeight - 2; ++y)
    for (LONG x = 2; x < map->m_iWidth - 2; ++x) {
      if ((MapCliffSquare(map, x, y)->flags & kCliffSquareChanged) == 0) continue;
      // A cell the footprint grid vouches for keeps its objects although its square changed.
      if (grid != nullptr && grid->CheckCell(*editorMap, x, y)) continue;
      // The objects are gathered first and removed afterwards, so the cell's contents are not
      // altered while they are being read.
      CellCliffObjects(map, x, y, &objects);
      for (SEntity* object : objects) RemoveCliffObject(map, object);
    }
}

// Takes the top-left cell of a tile. Ramps and cells with a footprint mark are left alone, and a
// tile already marked changed is cleared without a look at its objects.
void VerifyTileObjects(CMap* map, LONG x, LONG y) {
  SCliffSquare* e0 = MapCliffSquare(map, x, y);
  if (e0 == nullptr || IsRampLevel(e0->Top())) return;
  CCliffFootprintGrid* grid = FootprintGridOf(map);
  if (grid != nullptr && grid->GetMark(x, y) != nullptr) return;
  std::vector<SEntity*> objects;
  CellCliffObjects(map, x, y, &objects);
  if ((e0->flags & kCliffSquareChanged) == 0) {
    bool leave = false;
    if (TileObjectsRight(map, x, y, objects, &leave) || leave) return;
  }
  for (SEntity* object : objects) RemoveCliffObject(map, object);
  // The mark on all four corners carries the decision on to ClearChangedTileObjects and the
  // shaping that follow in VerifyAndRebuildAll. Corners off the map are passed over.
  for (const auto& at : {std::pair<LONG, LONG>{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
    if (SCliffSquare* s = MapCliffSquare(map, at.first, at.second)) s->flags |= kCliffSquareChanged;
}

namespace {

void PlaceWallCornerAt(CMap* map, const SPiecePattern& pattern, LONG x, LONG y) {
  for (const SPatternPlacement& placement : pattern.placements) {
    // Truncation goes towards zero, so offsets of 1.5 and -1.5 become 1 and -1, not 1 and -2.
    const LONG px = x + static_cast<LONG>(std::trunc(placement.x));
    const LONG py = y + static_cast<LONG>(std::trunc(placement.y));
    SEntity* first = nullptr;
    // The corner takes the place of exactly one piece; a cell with none or several is left as it
    // is, and the pattern's other placements still go on.
    if (CountCliffObjects(map, px, py, &first) != 1) continue;
    // Cell, height and facing are copied out before the removal, since the entity must not be read
    // after it.
    const CellPos cell = first->spPos;
    const float z = first->fpPos.z;
    const float facing = first->Dir;
    RemoveCliffObject(map, first);
    // The facing is kept as it stands: the angle that gives it back.
    CreateCliffObject(map, cell.x, cell.y, z, GetEntityTypeIndexByUniqueId(placement.uniqueId), 0, facing + 180.0f);
  }
}

}  // namespace

// Needs the shaped tiles' pieces in place, because it swaps them for corner pieces rather than
// adding new ones.
void PlaceWallCorners(CMap* map) {
  if (MapCliffSquares(map) == nullptr) return;
  const CPatternScan scan(map, g_WallPatterns);
  for (LONG y = 0; y < map->m_iHeight; y += 2)
    for (LONG x = 0; x < map->m_iWidth; x += 2) {
      float base = 0.0f;
      const SPiecePattern* pattern = scan.FindPiece(x, y, &base);
      if (pattern == nullptr) continue;
      PlaceWallCornerAt(map, *pattern, x, y);
    }
}

namespace {

// The floors a step left as they were before it, for tiles its shaping does
// not lay (ramps, tiles no piece fits): the next step lays them again. Per
// map; a map not listed has none.
struct SStaleFloors {
  // Only compared, not followed, so an entry neither owns its map nor keeps it alive.
  const CMap* map = nullptr;
  SCliffBox box;
  // Set after a ramp step, when no box bounds the stale floors; the next step then has to rebuild
  // the whole map.
  bool everywhere = false;
};
std::vector<SStaleFloors> g_StaleFloors;

SStaleFloors& StaleFloorsOf(const CMap* map) {
  for (SStaleFloors& s : g_StaleFloors)
    if (s.map == map) return s;
  // Adding an entry can move the vector's contents, so a reference returned earlier holds only
  // until another map is first listed.
  g_StaleFloors.push_back({map, {}, false});
  return g_StaleFloors.back();
}

// The largest side or placement offset of a table's patterns, and whether
// every pattern names the ramp level.
LONG PatternReach(const CPatternTable& table, bool* rampInEvery) {
  // A pattern 2 wide and 3 high with a placement at (-2.5, 1) gives 4: the sides ask for 3, the
  // placement for 2.5 rounded up plus 1.
  LONG reach = 0;
  bool every = true;
  for (const SPiecePattern& pattern : table) {
    reach = std::max<LONG>(reach, std::max(pattern.width, pattern.height));
    for (const SPatternPlacement& at : pattern.placements)
      reach = std::max<LONG>(reach, static_cast<LONG>(std::ceil(std::max(std::fabs(at.x), std::fabs(at.y)))) + 1);
    bool ramp = false;
    for (int row = 0; row < pattern.height; ++row)
      for (int column = 0; column < pattern.width; ++column) ramp = ramp || IsRampLevel(pattern.Cell(column, row).level);
    every = every && ramp;
  }
  // An empty table also reports true here, which is why RebuildStepRegion tests for an empty ramp
  // table separately.
  if (rampInEvery != nullptr) *rampInEvery = every;
  return reach;
}

// Whether a ramp cell, before the step or now, lies within reach of the box.
bool RampNear(CMap* map, const CCliffFitter& fitter, const SCliffBox& box, LONG reach) {
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  const std::vector<BYTE>& before = fitter.RampCells();
  // Without a record of the right size the earlier ramps are unknown, and the answer is the
  // careful one: true sends the step to the whole-map rebuild.
  if (before.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return true;
  const SCliffSquare* squares = MapCliffSquares(map);
  for (LONG y = std::max<LONG>(0, box.y0 - reach); y < h && y <= box.y1 + reach; ++y)
    for (LONG x = std::max<LONG>(0, box.x0 - reach); x < w && x <= box.x1 + reach; ++x) {
      const std::size_t at = static_cast<std::size_t>(x + y * w);
      // A ramp that has just gone matters as much as one that stands now, since its tiles need
      // laying again too.
      if (before[at] != 0) return true;
      if (squares[at].levelCount >= 1 && IsRampLevel(squares[at].Top())) return true;
    }
  return false;
}


// The tiles of a region: those holding a square of the box (the core),
// the vertices they lay, and the ring of tiles around them that share
// vertices with them.
struct SStepRegion {
  LONG tx0, ty0, tx1, ty1;  // core tiles' top-left cells, even
  LONG vx0, vy0, vx1, vy1;  // their vertices
};

SStepRegion RegionOf(CMap* map, const SCliffBox& box) {
  SStepRegion r{};
  // Clearing the lowest bit rounds down to the tile's even start. A box from 3 to 6 covers the
  // tiles at 2, 4 and 6, whose vertices run from 2 to 8. The box must not be empty.
  r.tx0 = std::max<LONG>(0, box.x0) & ~1L, r.ty0 = std::max<LONG>(0, box.y0) & ~1L;
  r.tx1 = std::min<LONG>(map->m_iWidth - 1, box.x1) & ~1L, r.ty1 = std::min<LONG>(map->m_iHeight - 1, box.y1) & ~1L;
  r.vx0 = r.tx0, r.vy0 = r.ty0;
  r.vx1 = std::min<LONG>(map->m_iWidth, r.tx1 + 2), r.vy1 = std::min<LONG>(map->m_iHeight, r.ty1 + 2);
  return r;
}

// Lays one region's floors, marks and tiles again, as the whole map's passes
// would, from the squares before the step (the floors and the marks'
// clearing) and now (the rest); the vertices of the ring keep their values.
void RebuildRegionTiles(CMap* map, CEditorMap* editorMap, CCliffFitter* fitter, const SCliffSquare* before,
                        const SCliffBox& box, const SShapeContext& context) {
  const SStepRegion r = RegionOf(map, box);
  // There is one more vertex than cells in each direction, so vertex rows are w + 1 long while
  // rows of squares are w long.
  const LONG w = map->m_iWidth, h = map->m_iHeight, stride = w + 1;
  float* grid = editorMap->m_CliffHeights.data();
  ComputeFloorHeightsIn(map, before, r.vx0, r.vy0, r.vx1, r.vy1);
  // Marks: cleared on the core's tiles that had a level, then the water the
  // fitter gives, then the tiles' own.
  if (map->m_pCells != nullptr) {
    for (LONG y = r.ty0; y + 1 < h && y <= r.ty1; y += 2)
      for (LONG x = r.tx0; x + 1 < w && x <= r.tx1; x += 2) {
        const SCliffSquare* e0 = &before[x + y * w];
        if (e0[0].levelCount == 0 && e0[1].levelCount == 0 && e0[w].levelCount == 0 && e0[w + 1].levelCount == 0)
          continue;
        for (int k = 0; k < 4; ++k) {
          SMapCellRecord* cell = map->GetCell(x + (k & 1), y + (k >> 1));
          cell->ucFlags = static_cast<BYTE>(cell->ucFlags & kCellCliffKeptBits);
        }
      }
    fitter->MarkWaterCells(r.tx0, r.ty0, r.tx1 + 1, r.ty1 + 1);
  }
  // The ring's vertices outside the core's keep their values: saved here.
  const LONG ox0 = std::max<LONG>(0, r.tx0 - 2), oy0 = std::max<LONG>(0, r.ty0 - 2);
  const LONG ox1 = std::min<LONG>(w, r.tx1 + 4), oy1 = std::min<LONG>(h, r.ty1 + 4);
  std::vector<float> saved;
  saved.reserve(static_cast<std::size_t>((ox1 - ox0 + 1) * (oy1 - oy0 + 1)));
  for (LONG y = oy0; y <= oy1; ++y)
    for (LONG x = ox0; x <= ox1; ++x) saved.push_back(grid[x + y * stride]);
  const SCliffSquare* squares = MapCliffSquares(map);
  for (LONG y = std::max<LONG>(2, r.ty0 - 2); y < h - 2 && y <= r.ty1 + 2; y += 2)
    for (LONG x = std::max<LONG>(2, r.tx0 - 2); x < w - 2 && x <= r.tx1 + 2; x += 2) {
      if (IsRampLevel(squares[x + y * w].Top())) continue;
      const bool core = x >= r.tx0 && x <= r.tx1 && y >= r.ty0 && y <= r.ty1;
      // A ring tile is shaped only for its share in the vertices along the core's edge. Its cells
      // and objects are already right, and giving it the other modes would lay its pieces again.
      ShapeTile(map, x, y, core ? kShapeModeHeights | kShapeModeCells | kShapeModeObjects : kShapeModeHeights, context);
    }
  std::size_t i = 0;
  for (LONG y = oy0; y <= oy1; ++y)
    for (LONG x = ox0; x <= ox1; ++x, ++i)
      if (x < r.vx0 || x > r.vx1 || y < r.vy0 || y > r.vy1) grid[x + y * stride] = saved[i];
  // Only the core's vertices get the offsets: those put back from the saved values already hold
  // theirs.
  const std::vector<float>& offsets = fitter->Offsets();
  for (LONG y = r.vy0; y <= r.vy1; ++y)
    for (LONG x = r.vx0; x <= r.vx1; ++x) {
      const std::size_t v = static_cast<std::size_t>(x + y * stride);
      if (v < offsets.size()) grid[v] += offsets[v];
    }
}

// A step of levels over its region only; false (the squares as they came)
// when ramps are near or the floors left by an earlier step are not known.
bool RebuildStepRegion(CMap* map, CEditorMap* editorMap, CCliffFitter* fitter, const SCliffSquare& brush,
                       const BYTE* mask, const SCliffStrokeSettings& settings, std::vector<float>& savedHeights,
                       const SCliffSquare* before) {
  SStaleFloors& stale = StaleFloorsOf(map);
  // The checks down to the height grid's size come before anything is written, so returning false
  // from them needs no restoring.
  if (stale.everywhere) return false;
  bool rampInEvery = false;
  const LONG rampReach = PatternReach(g_RampPatterns, &rampInEvery);
  const LONG wallReach = PatternReach(g_WallPatterns, nullptr);
  // RampNear proves that no ramp pattern can match only if each pattern contains a ramp cell. One
  // without could match anywhere, and the region would then say nothing.
  if (!rampInEvery || g_RampPatterns.empty()) return false;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  SCliffSquare* squares = MapCliffSquares(map);
  if (editorMap->m_CliffHeights.size() != static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1)) return false;
  KeepOnlyAltLook(map);
  SCliffBox box;
  const LONG stride = w + 1;
  // The mask holds one byte per vertex in rows of w + 1; 101 is the lowest value that selects. A
  // block takes the brush only when all four of its entries are selected.
  auto selected = [&](LONG x, LONG y) { return mask[x + y * stride] > 100; };
  for (LONG y = 1; y < h; y += 2)
    for (LONG x = 1; x < w; x += 2)
      if (selected(x, y) && selected(x + 1, y) && selected(x, y + 1) && selected(x + 1, y + 1)) {
        *MapCliffSquare(map, x, y) = brush;
        box.Add(x, y);
        box.Add(std::min<LONG>(x + 1, w - 1), std::min<LONG>(y + 1, h - 1));
      }
  // The brush squares are copied with their flags, and the spread starts only from masters flagged
  // as placed, so the brush has to carry that flag. The box comes back grown by all the squares
  // the spread altered.
  PropagateLevelsIn(map, &box);
  if (!box.Empty() && RampNear(map, *fitter, box, rampReach + 2)) {
    // The whole-map rebuild lays its floors from the squares before the step and then applies the
    // brush itself, so it must get them back exactly, flags included.
    std::memcpy(squares, before, cells * sizeof(SCliffSquare));
    return false;
  }
  if (!stale.box.Empty() && RampNear(map, *fitter, stale.box, rampReach + 2)) {
    std::memcpy(squares, before, cells * sizeof(SCliffSquare));
    return false;
  }
  const SShapeContext context = ShapeContextWithObjects(settings.cliffSetMask);
  // The objects of the changed cells go first, as over the whole map.
  CCliffFootprintGrid* grid = FootprintGridOf(map);
  std::vector<SEntity*> objects;
  if (!box.Empty())
    for (LONG y = std::max<LONG>(2, box.y0); y < h - 2 && y <= box.y1; ++y)
      for (LONG x = std::max<LONG>(2, box.x0); x < w - 2 && x <= box.x1; ++x) {
        if ((MapCliffSquare(map, x, y)->flags & kCliffSquareChanged) == 0) continue;
        if (grid != nullptr && grid->CheckCell(*editorMap, x, y)) continue;
        CellCliffObjects(map, x, y, &objects);
        for (SEntity* object : objects) RemoveCliffObject(map, object);
      }
  // The floors an earlier step left are laid first: the step's own region
  // then overrides them where the two meet.
  if (!stale.box.Empty()) RebuildRegionTiles(map, editorMap, fitter, before, stale.box, context);
  if (!box.Empty()) {
    RebuildRegionTiles(map, editorMap, fitter, before, box, context);
    // A wall pattern can start up to its reach before the box and still cover squares in it.
    // Starts are rounded down to even cells, the same grid PlaceWallCorners walks.
    for (LONG y = std::max<LONG>(0, box.y0 - wallReach) & ~1L; y < h && y <= box.y1 + wallReach; y += 2)
      for (LONG x = std::max<LONG>(0, box.x0 - wallReach) & ~1L; x < w && x <= box.x1 + wallReach; x += 2) {
        float base = 0.0f;
        if (const SPiecePattern* pattern = FindPiece(map, g_WallPatterns, x, y, &base)) PlaceWallCornerAt(map, *pattern, x, y);
      }
  }
  // The floors here were laid from the squares before the step, so this step's box is what the
  // next one has to lay again.
  stale.box = box;
  const std::size_t vertices = static_cast<std::size_t>(map->m_dwVertexCount);
  savedHeights.resize(vertices);
  // The heights now shown are read before the rebuild, which receives them as its previous ones.
  for (std::size_t i = 0; i < vertices; ++i) savedHeights[i] = map->m_pVertices != nullptr ? map->m_pVertices[i].fHeight : 0.0f;
  CopyCliffHeightBorder(map);
  RebuildShownHeights(map, savedHeights.data());
  // Only the region's squares carry the changed mark.
  if (!box.Empty()) {
    const SStepRegion r = RegionOf(map, box);
    RefreshTerrainCellsIn(map, r.tx0, r.ty0, r.tx1 + 1, r.ty1 + 1);
  }
  return true;
}

}  // namespace

void RebuildAfterStroke(CMap* map, const SCliffSquare& brush, const BYTE* mask, const SCliffStrokeSettings& settings,
                        std::vector<float>& savedHeights, const SCliffSquare* before) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  CCliffFitter* fitter = CliffFitterOf(map);
  if (editorMap == nullptr || fitter == nullptr || MapCliffSquares(map) == nullptr) return;
  // The region path needs the squares from before the stroke and serves levels only. If it returns
  // false, the squares are as they came and the whole map is done below.
  if (!settings.ramp && !settings.wholeMap && before != nullptr &&
      RebuildStepRegion(map, editorMap, fitter, brush, mask, settings, savedHeights, before))
    return;
  // Every tile's floor is laid from the squares before the step; the floors
  // of the tiles the shaping does not lay stay a step behind where the
  // squares changed.
  SStaleFloors& stale = StaleFloorsOf(map);
  stale.everywhere = settings.ramp;
  stale.box = {};
  ZeroCliffHeights(map);
  // Floors come before the brush on purpose: moved below it, they would follow the new squares,
  // and the record of stale floors would no longer be true.
  ComputeFloorHeights(map);
  KeepOnlyAltLook(map);
  ClearTileMarks(map, ETileMarkScope::TilesWithLevels);
  const LONG stride = map->m_iWidth + 1;
  auto selected = [&](LONG x, LONG y) { return mask[x + y * stride] > 100; };
  if (!settings.ramp) {
    for (LONG y = 1; y < map->m_iHeight; y += 2)
      for (LONG x = 1; x < map->m_iWidth; x += 2)
        if (selected(x, y) && selected(x + 1, y) && selected(x, y + 1) && selected(x + 1, y + 1)) {
          *MapCliffSquare(map, x, y) = brush;
          stale.box.Add(x, y);
          stale.box.Add(std::min<LONG>(x + 1, map->m_iWidth - 1), std::min<LONG>(y + 1, map->m_iHeight - 1));
        }
    PropagateLevelsIn(map, &stale.box);
    fitter->Rebuild();
  } else if (settings.levelMode == 0) {
    // Mode 0 removes ramps and mode 1 adds them; any other value builds them. The fitter takes the
    // place of brush and propagation here.
    fitter->RemoveRamps(mask);
  } else if (settings.levelMode == 1) {
    fitter->AddRamps(mask);
  } else {
    fitter->BuildRamps(mask);
  }
  ClearChangedTileObjects(map);
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells | kShapeModeObjects, ShapeContextWithObjects(settings.cliffSetMask));
  // Ramp objects and wall corners come after the shaping; the corners replace single pieces that
  // it has laid.
  fitter->PlaceRampObjects();
  PlaceWallCorners(map);
  const std::size_t vertices = static_cast<std::size_t>(map->m_dwVertexCount);
  savedHeights.resize(vertices);
  const std::vector<float>& offsets = fitter->Offsets();
  for (std::size_t i = 0; i < vertices && i < editorMap->m_CliffHeights.size(); ++i) {
    // Offsets are added only now, on top of the shaped heights, in the same loop that saves the
    // shown ones.
    if (i < offsets.size()) editorMap->m_CliffHeights[i] += offsets[i];
    savedHeights[i] = map->m_pVertices != nullptr ? map->m_pVertices[i].fHeight : 0.0f;
  }
  CopyCliffHeightBorder(map);
  RebuildShownHeights(map, savedHeights.data());
  RefreshTerrainCells(map, true);
}

// Expects the squares to be swapped back already. Floors are laid from the current squares, so no
// stale ones remain, and the shaping runs without its object mode, leaving ordinary tiles' pieces
// as they stand.
void RebuildAfterUndo(CMap* map) {
  CCliffFitter* fitter = CliffFitterOf(map);
  if (fitter == nullptr || MapCliffSquares(map) == nullptr) return;
  StaleFloorsOf(map) = {map, {}, false};
  ZeroCliffHeights(map);
  KeepOnlyAltLook(map);
  ComputeFloorHeights(map);
  fitter->Rebuild();
  if (CCliffFootprintGrid* grid = FootprintGridOf(map)) grid->Rebuild(*dynamic_cast<CEditorMap*>(map));
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells);
  fitter->PlaceRampObjects();
  AddFitterOffsets(map);
  CopyCliffHeightBorder(map);
  RebuildShownHeights(map, nullptr);
  RefreshTerrainCells(map, false);
}

// Brings a whole map into line after its squares were changed from outside a stroke. Changed marks
// set beforehand, as by PropagateLevels, are deliberately not cleared here: they tell which tiles
// must lose their objects and get new ones.
void VerifyAndRebuildAll(CMap* map, LONG shiftX, LONG shiftY) {
  CCliffFitter* fitter = CliffFitterOf(map);
  if (fitter == nullptr || MapCliffSquares(map) == nullptr) return;
  StaleFloorsOf(map) = {map, {}, false};
  // The grid is moved first because VerifyTileObjects asks it for marks at the new coordinates.
  if (CCliffFootprintGrid* grid = FootprintGridOf(map)) grid->Shift(*dynamic_cast<CEditorMap*>(map), shiftX, shiftY);
  for (LONG y = 2; y < map->m_iHeight - 2; y += 2)
    for (LONG x = 2; x < map->m_iWidth - 2; x += 2) VerifyTileObjects(map, x, y);
  ZeroCliffHeights(map);
  ComputeFloorHeights(map);
  fitter->Rebuild();
  ClearChangedTileObjects(map);
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells | kShapeModeObjects, ShapeContextWithObjects(0));
  fitter->PlaceRampObjects();
  AddFitterOffsets(map);
  CopyCliffHeightBorder(map);
  RebuildShownHeights(map, nullptr);
  RefreshTerrainCells(map, false);
}

// Lays heights and cell marks again without checking or replacing the pieces of ordinary tiles;
// the flag chooses whether marks are cleared on all tiles or just on those with levels.
void RebuildCliffHeights(CMap* map, bool levelTilesOnly) {
  CCliffFitter* fitter = CliffFitterOf(map);
  if (fitter == nullptr || MapCliffSquares(map) == nullptr) return;
  StaleFloorsOf(map) = {map, {}, false};
  ZeroCliffHeights(map);
  ClearTileMarks(map, levelTilesOnly ? ETileMarkScope::TilesWithLevels : ETileMarkScope::AllTiles);
  ComputeFloorHeights(map);
  fitter->Rebuild();
  ShapeTiles(map, kShapeModeHeights | kShapeModeCells);
  fitter->PlaceRampObjects();
  AddFitterOffsets(map);
  CopyCliffHeightBorder(map);
  RebuildShownHeights(map, nullptr);
}

// Called once the map has its new size. With a null old, the squares are used as they stand and
// only the fitter, the footprint grid and the tiles follow the shift.
void ResizeCliffs(CMap* map, LONG oldWidth, LONG oldHeight, LONG shiftX, LONG shiftY, const SCliffSquare* old) {
  SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr) return;
  if (old != nullptr)
    ShiftCliffSquares(squares, map->m_iWidth, map->m_iHeight, old, oldWidth, oldHeight, shiftX, shiftY);
  KeepOnlyAltLook(map);
  // The fitter must have the new size before VerifyAndRebuildAll, which rebuilds it and reads its
  // offsets.
  if (CCliffFitter* fitter = CliffFitterOf(map)) fitter->Resize(map->m_iWidth, map->m_iHeight, map);
  VerifyAndRebuildAll(map, shiftX, shiftY);
}

void PropagateAndRebuild(CMap* map) {
  PropagateLevels(map);
  VerifyAndRebuildAll(map, 0, 0);
}

// Returns true only when the piece really changed type. The cell must hold exactly one cliff
// object, and its type must be in one of the selected level's first six lists.
bool RerollCliffObject(CMap* map, LONG x, LONG y, const SLevel* selected, DWORD cliffSetMask) {
  if (map == nullptr || selected == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight)
    return false;
  SEntity* object = nullptr;
  if (CountCliffObjects(map, x, y, &object) != 1) return false;
  for (int i = 0; i < 6 && i < LEVEL_CLIFF_LISTS; ++i) {
    const SCliffList* list = &selected->CliffLists[i];
    if (!ListHoldsType(list, object->wTypeIndex)) continue;
    const WORD chosen = ChooseListObject(list, cliffSetMask);
    // Only the first list that holds the type is tried; an empty choice or the same type again
    // ends the call with nothing changed.
    if (chosen == 0 || chosen == object->wTypeIndex) return false;
    return ChangeCliffObjectType(map, object, chosen);
  }
  return false;
}

// ---------------------------------------------------------------- the stroke

namespace {

// Entries lie one after another behind the header of an undo block, which is why the struct's size
// is fixed and checked. The filler bytes stay 0 because the block is cleared before it is filled.
struct SStrokeEntry {
  std::uint32_t index;
  SCliffSquare square;
  BYTE cellByte;
  BYTE zero[3];
};
static_assert(sizeof(SStrokeEntry) == kCliffStrokeEntrySize, "a stroke entry is 76 bytes");

bool IsWaterTop(const SCliffSquare& s) {
  const SLevel* top = s.Top();
  return top != nullptr && (top == g_pWaterLevel || top == g_pSecondWaterLevel);
}

}  // namespace

// False means the stroke could not be recorded and was taken back, or that an argument was
// unusable. A stroke that changes no stack returns true; recorded is only ever set to true, so the
// caller must set it to false first.
bool ApplyCliffStroke(CEditorDocument* document, CEditAction* owner, CMap* map, const SCliffSquare& brush,
                      const BYTE* mask, const SCliffStrokeSettings& settings, SCliffStrokeBuffers& buffers,
                      bool* recorded) {
  SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr || mask == nullptr || document == nullptr) return false;
  const std::size_t cells = static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
  // The copy serves three ends: the state before the step for the rebuild, the old squares for the
  // undo block, and the way back if the block is refused.
  buffers.squares.assign(squares, squares + cells);
  std::vector<BYTE> cellBytes(map->m_pCellBytes != nullptr ? map->m_pCellBytes : nullptr,
                              map->m_pCellBytes != nullptr ? map->m_pCellBytes + cells : nullptr);
  // The document is set for the rebuild's object changes and must be reset to null on every way
  // out below, or later changes would still go to it.
  SetCliffRecordingDocument(document);
  RebuildAfterStroke(map, brush, mask, settings, buffers.savedHeights, buffers.squares.data());
  // The cells whose stack changed (a square only marked changed by the
  // rebuild holds the same stack and is not recorded).
  std::vector<std::uint32_t> changed;
  for (std::size_t i = 0; i < cells; ++i)
    if ((squares[i].flags & kCliffSquareChanged) != 0 &&
        (!squares[i].SameStack(buffers.squares[i]) ||
         (squares[i].flags & kCliffSquareAltLook) != (buffers.squares[i].flags & kCliffSquareAltLook)))
      changed.push_back(static_cast<std::uint32_t>(i));
  bool ok = true;
  if (!changed.empty()) {
    // Room is taken in whole growth steps, so the block can be larger than its entries need. The
    // count stored in its header, not its size, tells how many are valid.
    std::int32_t capacity = 0;
    const std::int32_t needed = static_cast<std::int32_t>(changed.size());
    while (capacity < needed) capacity += kCliffStrokeGrowth;
    void* data = nullptr;
    ok = document->AddUndoData(owner, CliffStrokeBlockSize(capacity), &data, 0, false);
    if (ok && data != nullptr) {
      std::memset(data, 0, static_cast<std::size_t>(CliffStrokeBlockSize(capacity)));
      auto* entries = reinterpret_cast<SStrokeEntry*>(static_cast<BYTE*>(data) + kCliffStrokeHeaderSize);
      for (std::size_t k = 0; k < changed.size(); ++k) {
        SStrokeEntry& entry = entries[k];
        entry.index = changed[k];
        // The block gets the old square and cell byte while the map keeps the new ones, which is
        // what lets undo and redo both be a plain swap.
        entry.square = buffers.squares[changed[k]];
        entry.cellByte = cellBytes.empty() ? 0 : cellBytes[changed[k]];
      }
      const std::uint32_t count = static_cast<std::uint32_t>(changed.size());
      std::memcpy(data, &count, sizeof(count));
    }
    if (ok) {
      if (recorded != nullptr) *recorded = true;
      for (const std::uint32_t i : changed) {
        if (map->m_pCellBytes == nullptr) break;
        // The water bit follows the top level only where it turned to or from water; elsewhere the
        // cell byte is left alone. The old bytes were copied before the rebuild, so undo restores
        // the bit as well.
        const bool was = IsWaterTop(buffers.squares[i]), now = IsWaterTop(squares[i]);
        if (now && !was) map->m_pCellBytes[i] = static_cast<BYTE>(map->m_pCellBytes[i] | kCellByteCliffWater);
        if (was && !now) map->m_pCellBytes[i] = static_cast<BYTE>(map->m_pCellBytes[i] & ~kCellByteCliffWater);
      }
    } else {
      // Refused: the map goes back to what its history holds.
      SetCliffRecordingDocument(nullptr);
      std::copy(buffers.squares.begin(), buffers.squares.end(), squares);
      VerifyAndRebuildAll(map, 0, 0);
    }
  }
  SetCliffRecordingDocument(nullptr);
  return ok;
}

void ExchangeCliffStrokeBlock(CMap* map, void* block, bool redo) {
  SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr || block == nullptr) return;
  std::uint32_t count = 0;
  std::memcpy(&count, block, sizeof(count));
  auto* entries = reinterpret_cast<SStrokeEntry*>(static_cast<BYTE*>(block) + kCliffStrokeHeaderSize);
  const std::size_t cells = static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
  for (std::uint32_t k = 0; k < count; ++k) {
    // Undo goes backwards so that a cell listed twice, first with A and then with B, ends at A;
    // redo goes forwards and ends at the latest state. Each swap leaves in the block what the
    // opposite call needs.
    SStrokeEntry& entry = entries[redo ? k : count - 1 - k];
    // An index beyond the present map size is passed over instead of being written outside the
    // array.
    if (entry.index >= cells) continue;
    std::swap(entry.square, squares[entry.index]);
    if (map->m_pCellBytes != nullptr) std::swap(entry.cellByte, map->m_pCellBytes[entry.index]);
  }
}

// ---------------------------------------------------------------- the footprint grid's ties

namespace {

class CCliffPlacementLink final : public ICliffPlacement {
 public:
  void RegisterMap(CEditorMap& map) override { CliffFitterOf(&map); }
  void UnregisterMap(CEditorMap& /*map*/) override {}
  void ShiftMap(CEditorMap& map, LONG oldWidth, LONG oldHeight, LONG dx, LONG dy, const void* /*old*/) override {
    // The null says that the squares are not to be shifted here; the old size then goes unused.
    ResizeCliffs(&map, oldWidth, oldHeight, dx, dy, nullptr);
  }
  bool Fits(CEditorMap& map, LONG column, LONG row, const SCliffShapeTable* table, int quadrant) override {
    const SCliffFootprint* footprint = FootprintOfShapes(table);
    return footprint != nullptr && FootprintFits(&map, column, row, *footprint, quadrant, nullptr, false);
  }
  void RemovePiece(CEditorMap& map, SEntity* piece) override { RemoveCliffObject(&map, piece); }
  const SCliffShapeTable* QueryShapeTable(CEditorMap& map, LONG column, LONG row, const SEntity* piece) override {
    if (piece == nullptr || piece->pType == nullptr) return nullptr;
    const DWORD id = piece->pType->etiIndex.dwUniqueId;
    bool inverse = false;
    // The fit also reports whether the piece stands in its inverse form, which decides which of
    // the type's footprints is returned. A piece that does not fit at the cell has no table.
    if (!FitFootprint(&map, column, row, id, piece->Dir, nullptr, &inverse, false)) return nullptr;
    const SCliffFootprint* footprint = FootprintOfType(id, inverse);
    // Points into the footprint itself, so the caller must not free it.
    return footprint != nullptr ? &footprint->shapes : nullptr;
  }
};

CCliffPlacementLink g_CliffPlacementLink;

}  // namespace

ICliffPlacement& CliffPlacementLink() { return g_CliffPlacementLink; }
