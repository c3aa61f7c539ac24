/*
 * Walks a line of cells from a start towards a target, one step along one axis at a time, asking
 * the step test before each step. A walk may take a memo that replays the answers earlier walks
 * got, along with what the test left in the context. Shortcuts are built on the walk: a stretch of
 * a waypoint list is replaced when a line between its ends passes and is no longer than the
 * stretch. The cursor serves such list work, keeping an index and its node in step and stopping
 * the program when it is sent outside the list.
 */
#include "gameserver/pathfinder/LineWalk.h"

#include <cstdlib>
#include <memory>
#include <type_traits>

#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/shapes/EntityDistance.h"

namespace {

// LineWalk constructs a new context in the core's storage without destroying the old one, which is
// correct as long as the destructor has nothing to do.
static_assert(std::is_trivially_destructible_v<CellTestContext>, "the walk builds the context over the old one");

// Takes the place of a table entry when the policy number lies beyond the table, so such a number
// refuses the cells it is asked about instead of reading past the end.
bool RefuseAll(CellTestContext*, SMapGridCell*, LONG) { return false; }

// Does not return: the cursor's methods follow node pointers right after their range checks and
// rely on that.
[[noreturn]] void CursorFault(const char* what) {
  XxxLog("ChainCursor: %s", what);
  std::abort();
}

// A limit of 0 or less means the list may grow without end.
bool HasRoom(const WaypointList* list) { return list->m_iLimit <= 0 || list->m_iCount < list->m_iLimit; }

}  // namespace

// Probes up to eight slots from the home slot on. An entry of an older generation ends the search
// early: Slot fills the first such entry in the same order and no single entry is ever taken out,
// so the step cannot lie further on.
const CLineStepMemo::SEntry* CLineStepMemo::Find(const CMapGrid* grid, LONG x, LONG y, BYTE direction) const {
  int i = Home(x, y, direction);
  for (int n = 0; n < kProbes; ++n, i = (i + 1) % kSize) {
    const SEntry& e = m_aEntries[i];
    if (e.dwGeneration != m_dwGeneration) return nullptr;
    // The grid has to be compared although Home leaves it out, because the same local cell on two
    // grids starts at the same slot.
    if (e.pGrid == grid && e.x == x && e.y == y && e.ucDirection == direction) return &e;
  }
  return nullptr;
}

// Takes the first entry of an older generation for the step. It does not look whether the step is
// stored already, so it is to be called after Find has missed. With all eight probes taken the
// step stays unremembered and is tested again next time.
CLineStepMemo::SEntry* CLineStepMemo::Slot(const CMapGrid* grid, LONG x, LONG y, BYTE direction) {
  int i = Home(x, y, direction);
  for (int n = 0; n < kProbes; ++n, i = (i + 1) % kSize) {
    SEntry& e = m_aEntries[i];
    if (e.dwGeneration == m_dwGeneration) continue;
    e.dwGeneration = m_dwGeneration;
    e.pGrid = grid;
    e.x = static_cast<SHORT>(x);
    e.y = static_cast<SHORT>(y);
    e.ucDirection = direction;
    return &e;
  }
  return nullptr;
}

CMapGrid* CLineStepMemo::StartGrid(const MapPos& start) {
  // The grid depends on the map id's slot and unique number alone.
  if (!m_bStartGridKnown || !start.eidMap.SameEntity(m_StartMap)) {
    m_pStartGrid = GridOfPos(start);
    m_StartMap = start.eidMap;
    // The flag, not the pointer, tells that the look-up was made, so a map without a grid is
    // remembered too.
    m_bStartGridKnown = true;
  }
  return m_pStartGrid;
}

namespace {

// Its address marks a context cell field the step test has not written.
char g_cLineWalkUnwritten;

// One step of a line walk: TestStep, or its remembered answer. A step the
// test takes across to another grid is not remembered.
bool LineWalkStep(CellTestContext* ctx, CMapGrid* grid, LONG x, LONG y, MapPos* crossedTo, BYTE direction,
                  bool* crossed, CLineStepMemo* memo) {
  if (memo == nullptr) return TestStep(ctx, grid, x, y, crossedTo, direction, crossed);
  // The first part of the test decides most steps at less cost than a look
  // into the memo. Without a mark it leaves the context as it finds it on
  // a second run, so TestStep may start it again below.
  SMapGridCell* const candidate = grid->GetCell(ctx->iLayer, x, y);
  if (candidate == nullptr) return false;
  if (ctx->dwMark == 0) {
    const int quick = TestStepQuick(ctx, candidate);
    // A negative answer means undecided; 0 refuses the step and anything above lets it pass.
    if (quick >= 0) return quick != 0;
  }
  if (const CLineStepMemo::SEntry* known = memo->Find(grid, x, y, direction)) {
    if ((known->ucWrote & 1) != 0) ctx->pCell = known->pCell;
    if ((known->ucWrote & 2) != 0) ctx->pLastCell = known->pLastCell;
    if ((known->ucWrote & 4) != 0) ctx->spStepOrigin = known->spStepOrigin;
    // Hits are stored as a difference because each walk has its own running total: a test that
    // raised 3 to 5 is kept as 2 and takes a walk standing at 7 to 9.
    ctx->iHits += known->iHits;
    return known->ucPassed != 0;
  }
  // The fields the test writes are found by setting them to values it never
  // writes first (its step origin always has level 0), then put back where
  // it left them alone.
  SMapGridCell* const cell = ctx->pCell;
  SMapGridCell* const lastCell = ctx->pLastCell;
  const CellPos origin = ctx->spStepOrigin;
  const LONG hits = ctx->iHits;
  SMapGridCell* const unwritten = reinterpret_cast<SMapGridCell*>(&g_cLineWalkUnwritten);
  ctx->pCell = ctx->pLastCell = unwritten;
  ctx->spStepOrigin = {0, 0, -1};
  const bool passed = TestStep(ctx, grid, x, y, crossedTo, direction, crossed);
  BYTE wrote = 0;
  if (ctx->pCell != unwritten) wrote |= 1;
  else ctx->pCell = cell;
  if (ctx->pLastCell != unwritten) wrote |= 2;
  else ctx->pLastCell = lastCell;
  if (ctx->spStepOrigin.level != -1) wrote |= 4;
  else ctx->spStepOrigin = origin;
  // An entry has no room for the position crossed to, so a replayed crossing could not tell where
  // it led. The context fields are put back before this return, or the marker address would stay
  // in them.
  if (*crossed) return passed;
  if (CLineStepMemo::SEntry* slot = memo->Slot(grid, x, y, direction)) {
    slot->ucPassed = passed ? 1 : 0;
    slot->ucWrote = wrote;
    slot->iHits = ctx->iHits - hits;
    slot->pCell = ctx->pCell;
    slot->pLastCell = ctx->pLastCell;
    slot->spStepOrigin = ctx->spStepOrigin;
  }
  return passed;
}

}  // namespace

// Returns true when the walk reaches the target cell, comes near the target object, or uses up its
// steps on the target's grid. On a refused step, out holds the last cell reached and path keeps
// the cells up to it, so a caller that wants no partial line must clear the path itself.
bool LineWalk(CPathCore* core, CPathRequest& request, BYTE cellTestPolicy, WaypointList* path, MapPos* out,
              DWORD flags, PathCellCallback perCellCallback, void* userData, LONG contextOption,
              CLineStepMemo* memo) {
  // A per-cell callback may do anything on each step: no step is answered
  // from the memo then.
  if (perCellCallback != nullptr) memo = nullptr;
  request.Normalise();
  g_PathStats.lastLineWalk = request;
  if (path != nullptr) {
    path->Clear();
    if ((flags & 0x1) != 0) path->AppendPos(request.start);
  }
  // Set before the early returns, so a walk that cannot begin still hands back a position.
  if (out != nullptr) *out = request.start;
  if (request.start.sp.x < 0 || request.target.sp.x < 0) return false;
  CMapGrid* grid = memo != nullptr ? memo->StartGrid(request.start) : GridOfPos(request.start);
  if (grid == nullptr) return false;
  // The grid is found from the map id alone, and a grid is in its own
  // world: a target on the start's map needs neither look-up again.
  CMapGrid* targetGrid =
      request.target.eidMap.SameEntity(request.start.eidMap) ? grid : GridOfPos(request.target);
  // Two grids of one world may be joined by a crossing on the way. A target without a grid is let
  // through, and its cell is then read as one of the start's grid.
  if (targetGrid != nullptr && targetGrid != grid && MapGridGetWorld(targetGrid) != MapGridGetWorld(grid))
    return false;

  const SMoveClass* moveClass = GetMoveClass(request.movementClass);
  CGridShape* view = request.gridView;
  // Built where it lives: a temporary copied over it costs a stall on every
  // walk (the context is trivially copyable, so the result is the same).
  std::construct_at(&core->m_Context, core, request.layer, view, request.entity, moveClass, nullptr, 0, true, 99999,
                    perCellCallback, userData, contextOption);
  // Bit 1 of the flags turns strict testing off.
  core->m_Context.bStrict = (flags & 0x2) == 0 ? 1 : 0;
  core->m_Context.pCellTest = cellTestPolicy < kCellTestCountA ? CellTestTableA[cellTestPolicy] : &RefuseAll;

  const CMapGrid* tg = targetGrid != nullptr ? targetGrid : grid;
  // Adding the grid's origin gives coordinates that can be compared between grids of the same
  // world.
  const LONG tx = request.target.sp.x + tg->m_sOriginX;
  const LONG ty = request.target.sp.y + tg->m_sOriginY;
  MapPos c = request.start;
  LONG dx = tx - (c.sp.x + grid->m_sOriginX);
  LONG dy = ty - (c.sp.y + grid->m_sOriginY);
  // Success without a step: the path holds the start if bit 0 asked for it and is empty otherwise.
  if (dx == 0 && dy == 0) return true;
  const LONG stepX = dx >= 1 ? 1 : -1;
  const LONG stepY = dy >= 1 ? 1 : -1;
  const bool majorX = std::abs(dx) >= std::abs(dy);
  const LONG major = majorX ? std::abs(dx) : std::abs(dy);
  const LONG minor = majorX ? std::abs(dy) : std::abs(dx);
  // The minor steps are spread evenly among the major ones. For 7 across and 2 down the ratio is 7
  // / 3 = 2.33, so the limits are 2.33, 4.67 and 7, and the steps run X X X Y X X Y X X.
  const float ratio = minor == 0 ? 99999.0f : static_cast<float>(major) / static_cast<float>(minor + 1);
  const SEntity* targetObject = static_cast<const SEntity*>(request.targetObject);
  LONG majorSteps = 0;
  LONG minorSteps = 0;
  // The number of single steps between the two cells. It also ends a walk that a crossing has
  // carried off the line.
  const LONG bound = major + minor;
  // The major steps' limit for the present count of minor steps: the same
  // product as the comparison computes, made again only when that count
  // changes.
  float majorLimit = static_cast<float>(minorSteps + 1) * ratio;
  // Read only after a step that crossed, which writes it.
  MapPos crossedTo;
  for (LONG i = 0; i < bound; ++i) {
    // Written before the step is tested, so a refusal leaves the last cell that passed.
    if (out != nullptr) *out = c;
    LONG sx = 0;
    LONG sy = 0;
    if (majorLimit > static_cast<float>(majorSteps)) {
      ++majorSteps;
      (majorX ? sx : sy) = majorX ? stepX : stepY;
    } else {
      ++minorSteps;
      majorLimit = static_cast<float>(minorSteps + 1) * ratio;
      (majorX ? sy : sx) = majorX ? stepY : stepX;
    }
    // Directions count 0 for y up by one, 1 for x up by one, 2 for y down and 3 for x down.
    const BYTE direction = sy == 1 ? 0 : sx == 1 ? 1 : sy == -1 ? 2 : 3;
    bool crossed = false;
    if (!LineWalkStep(&core->m_Context, grid, c.sp.x + sx, c.sp.y + sy, &crossedTo, direction, &crossed, memo))
      return false;
    if (crossed) {
      CMapGrid* other = GridOfPos(crossedTo);
      if (other == nullptr) return false;
      grid = other;
      c = PosOnGrid(grid, crossedTo.sp.x, crossedTo.sp.y, crossedTo.sp.level);
    } else {
      // The next cell of the same grid, set in place (what PosOnGrid gives:
      // the grid's map, the cell at level 0, its float position).
      c.eidMap = grid->m_eidMap;
      c.sp = {static_cast<SHORT>(c.sp.x + sx), static_cast<SHORT>(c.sp.y + sy), 0};
      c.FloatFromCell();
    }
    if (path != nullptr && HasRoom(path)) path->AppendPos(c);
    if (c.sp.x + grid->m_sOriginX == tx && c.sp.y + grid->m_sOriginY == ty) break;
    // With a target object the walk may end beside it, since the object's own cells may refuse the
    // step. The result below still asks for the right grid.
    if (targetObject != nullptr &&
        ShapeToShapeDistance(c.sp, view, targetObject->mpPos.sp,
                             targetObject->pType != nullptr ? GetEntityTypeShape(targetObject->pType) : nullptr) <
            1.7f)
      break;
  }
  if (out != nullptr) *out = c;
  return !(targetGrid != nullptr && grid != targetGrid);
}

// Gives the last cell a line gets to before it is refused, so the walk's own result is not looked
// at. The walk rebuilds the context of its core and therefore gets a leased one.
MapPos LineReach(MapPos* out, SEntity* entity, const MapPos& start, const MapPos& target) {
  CPathRequest request;
  request.SetFromEntity(entity);
  request.start = start;
  request.target = target;
  MapPos reached = start;
  CPFQueryLease lease;
  LineWalk(lease.core(), request, 0, nullptr, &reached, 0, nullptr, nullptr, 1);
  const MapPos result = reached.IsValid() ? reached : start;
  if (out != nullptr) *out = result;
  return result;
}

// For each second waypoint from first on, tries a line to the farthest end and then to nearer
// ones. True means at least one stretch was replaced, or that the path has fewer than two
// waypoints and nothing to shorten.
bool ShortcutPath(CPathCore* core, CPathRequest& request, WaypointList* path, BYTE cellTestPolicy, LONG first,
                  LONG firstLimit, LONG last, LONG* outIndex, const MapPos* startPosition,
                  PathCellCallback cellTest, void* cellTestData, PFN_SHORTCUTTEST test, void* testData) {
  ++g_PathStats.dwShortcutTries;
  if (path == nullptr || path->m_iCount < 2) return true;
  const LONG lastIndex = path->m_iCount - 1;
  // A last index of 0 stands for the whole list, as does one past its end.
  if (last == 0 || last > lastIndex) last = lastIndex;
  if (outIndex != nullptr) *outIndex = first;
  bool result = false;
  ChainCursor cursor;
  for (LONG b = first; b < firstLimit && b < last; b += 2) {
    cursor.Seek(path, b);
    // False means the list holds no usable waypoint at all, so no later start would do better.
    if (!cursor.SeekUsable()) break;
    const WaypointNode* from = cursor.m_pCurrent;
    MapPos lineStart = startPosition != nullptr ? *startPosition : WaypointPos(from);
    LONG f = last;
    while (b < f) {
      const WaypointNode* end = path->NodeAt(f);
      bool ok = false;
      WaypointList line;
      line.Init(path->m_iLimit);
      if (end != nullptr && WaypointList::IsUsable(end)) {
        CPathRequest r = request;
        // The walk normalises the request it gets, so it works on a copy.
        r.start = lineStart;
        r.target = WaypointPos(end);
        // With a target object the walk could stop 1.7 short of the waypoint and leave a gap in
        // the path.
        r.targetObject = nullptr;
        if (r.start.IsValid() && r.target.IsValid() && (test == nullptr || test(testData, r.start, r.target)))
          ok = LineWalk(core, r, cellTestPolicy, &line, nullptr, 1, cellTest, cellTestData, 1);
      }
      if (ok) {
        // The line includes its start, so both counts take in both ends. From 2 to 10 are 9
        // waypoints; a line of 7 saves 2, and the far end then stands at index 8. A line of equal
        // length is taken, a longer one is not.
        const LONG saved = f - b + 1 - line.m_iCount;
        if (saved >= 0) {
          if (outIndex != nullptr) *outIndex = f - saved;
          path->RemoveRange(b, f - b + 1);
          path->InsertBefore(b, line);
          ++g_PathStats.dwShortcutSuccesses;
          result = true;
          break;
        }
      }
      ++g_PathStats.dwShortcutFailedTries;
      // Long stretches shrink faster: 30 apart moves the end back by 4, less than 15 apart by 2.
      f -= (f - b) / 15 + 2;
    }
    const LONG newLast = path->m_iCount - 1;
    if (last > newLast) last = newLast;
  }
  return result;
}

// ---- cursor ------------------------------------------------------------------

void ChainCursor::Seek(WaypointList* list, LONG index) {
  if (list == nullptr || index < 0 || index >= list->m_iCount) CursorFault("seek outside the list");
  const LONG count = list->m_iCount;
  m_iLastSeekSteps = 0;
  m_bLastSeekFromTail = false;
  if (list == m_pList && m_pCurrent != nullptr) {
    // Walks from the present node only if that is nearer than both ends. In a list of 100, going
    // from 40 to 45 takes 5 steps from here, while going from 4 to 2 starts at the first node.
    const LONG distance = std::abs(index - m_iIndex);
    if (distance < index && distance < count - 1 - index) {
      while (m_iIndex < index) {
        m_pCurrent = m_pCurrent->next;
        ++m_iIndex;
        ++m_iLastSeekSteps;
      }
      while (m_iIndex > index) {
        m_pCurrent = m_pCurrent->prev;
        --m_iIndex;
        ++m_iLastSeekSteps;
      }
      return;
    }
  }
  m_pList = list;
  if (index <= count - 1 - index) {
    m_pCurrent = list->m_pFirst;
    for (m_iIndex = 0; m_iIndex < index; ++m_iIndex) m_pCurrent = m_pCurrent->next;
    m_iLastSeekSteps = index;
  } else {
    m_bLastSeekFromTail = true;
    m_pCurrent = list->m_pLast;
    for (m_iIndex = count - 1; m_iIndex > index; --m_iIndex) m_pCurrent = m_pCurrent->prev;
    m_iLastSeekSteps = count - 1 - index;
  }
}

// The range is checked before the first step, so the loop never meets a null link.
void ChainCursor::Forward(LONG n) {
  if (m_pList == nullptr || m_iIndex + n >= m_pList->m_iCount) CursorFault("forward past the last waypoint");
  for (LONG i = 0; i < n; ++i) {
    m_pCurrent = m_pCurrent->next;
    ++m_iIndex;
  }
}

void ChainCursor::Back(LONG n) {
  if (m_pList == nullptr || m_iIndex - n < 0) CursorFault("back past the first waypoint");
  for (LONG i = 0; i < n; ++i) {
    m_pCurrent = m_pCurrent->prev;
    --m_iIndex;
  }
}

// Goes as far as the list allows and returns false when the cursor did not move. The list must
// have been set by an earlier Seek.
bool ChainCursor::ForwardClamped(LONG n) {
  const LONG room = m_pList->m_iCount - 1 - m_iIndex;
  const LONG step = n < room ? n : room;
  if (step <= 0) return false;
  Forward(step);
  return true;
}

bool ChainCursor::BackClamped(LONG n) {
  const LONG step = n < m_iIndex ? n : m_iIndex;
  if (step <= 0) return false;
  Back(step);
  return true;
}

// Looks forward for a usable waypoint first and, if the end comes without one, back from there to
// the first. False therefore means that none exists; the cursor then stands at index 0.
bool ChainCursor::SeekUsable() {
  while (!WaypointList::IsUsable(m_pCurrent)) {
    if (m_iIndex >= m_pList->m_iCount - 1) break;
    Forward(1);
  }
  while (!WaypointList::IsUsable(m_pCurrent)) {
    if (m_iIndex == 0) return false;
    Back(1);
  }
  return true;
}

// Counts usable waypoints only and steps over the others. At the end of the list it may return
// fewer than n.
LONG ChainCursor::ForwardUsable(LONG n) {
  LONG passed = 0;
  while (passed < n && m_iIndex < m_pList->m_iCount - 1) {
    Forward(1);
    if (WaypointList::IsUsable(m_pCurrent)) ++passed;
  }
  // Reached when the list ends in an unusable waypoint, or when n is 0 and the cursor already
  // stands on one.
  if (!WaypointList::IsUsable(m_pCurrent)) CursorFault("usable walk ended on a transport waypoint");
  return passed;
}

LONG ChainCursor::BackUsable(LONG n) {
  LONG passed = 0;
  while (passed < n && m_iIndex > 0) {
    Back(1);
    if (WaypointList::IsUsable(m_pCurrent)) ++passed;
  }
  if (!WaypointList::IsUsable(m_pCurrent)) CursorFault("usable walk ended on a transport waypoint");
  return passed;
}
