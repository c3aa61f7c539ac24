/*
 * Searches the map grid for a cell where a building's footprint fits. Find and Fit both store the
 * type, owner and fog in the object first, because the short form of Check and the blocked-cell
 * helpers read them from there. Questions about the grid go through Cells(), which answers from
 * the game's map unless SetCells installed other cells. Both searches leave their outcome in
 * m_LastResult, and Find can answer again from it. Wall pieces come in through FitWallSite, which
 * runs Fit on g_PlacementSite and so replaces that object's stored type, owner and fog.
 */
#include "game/interface/PlacementSite.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MarkerGrids.h"
#include "gameserver/grid/WorldGrid.h"
#include "platform/win32/Win32Time.h"
#include "game/interface/UiGlobals.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/shapes/WallPlacement.h"

CPlacementSite g_PlacementSite;

namespace {

// The build test of the game's placement checks.
constexpr int kPlacementCellTest = 3;

class CGamePlacementCells : public IPlacementCells {
 public:
  bool CanBuildAt(const MapPos& pos, const SEntityType* type, BYTE owner, bool fog) override {
    CMapGrid* grid = pos.GetMapGrid();
    if (grid == nullptr || type == nullptr) return false;
    return CanPlaceType(grid, pos, type, owner, kPlacementCellTest, fog, false);
  }
  const CGridShape* GetFootprint(const SEntityType* type) override { return GetEntityTypeShape(type); }
  // Appends to out without clearing it. When grid shape 0 does not exist nothing is added, and the
  // searches then keep the position they were given.
  void GetSearchCells(const MapPos& pos, int argument, std::vector<CellPos>* out) override {
    CGridShape* single = FindGridShape(0);
    if (single == nullptr) return;
    CShapeIterator it;
    it.InitAtMapPos(pos, argument, single);
    CellPos cell;
    while (it.Next(&cell)) out->push_back(cell);
  }
};

CGamePlacementCells s_GameCells;

// The cells a site found at the position would cover, marked anew on the
// ground's marker grid (the placement marks' bit) for the terrain to show.
void MarkCoveredCells(const MapPos& pos, const CGridShape* shape) {
  // The old marks are cleared before the guards, so a missing footprint or a marker grid that
  // belongs to another map still removes the previous site's marks.
  SMarkerGrid* marks = ClearMarkerBits(kPlacementMarkBit);
  if (marks == nullptr || shape == nullptr || shape->pCells == nullptr || marks->pSource != pos.GetMapGrid()) return;
  // A cell left of or above the map turns into a huge DWORD (-1 becomes 4294967295); cells for
  // which At gives null are skipped.
  for (int i = 0; i < shape->iNumCells; ++i)
    if (BYTE* mark = marks->At(static_cast<DWORD>(pos.sp.x + shape->pCells[i].x),
                               static_cast<DWORD>(pos.sp.y + shape->pCells[i].y)))
      *mark |= kPlacementMarkBit;
}

}  // namespace

IPlacementCells& GamePlacementCells() { return s_GameCells; }

LONG CPlacementSite::RoundDown(float v) { return XxxFloatToIntDown(v); }
LONG CPlacementSite::RoundUp(float v) {
  // lrintf rounds to the nearest whole number in the default rounding mode, so the bias added
  // first turns that into rounding up: 3.2 gives 4, while a value a hair above 3 still gives 3.
  const float sum = v + kXxxRoundDownBias;
  return static_cast<LONG>(std::lrintf(sum));
}

void PlacementOffset(const SEntityType* type, float* x, float* y) {
  *x = 0.0f;
  *y = 0.0f;
  // The shell's Z offset becomes the map's y, since the ground plane of the map is x and y.
  if (type == nullptr || !type->OnWorldShell) return;
  *x = type->OnWorldShell->fpCenterOffsetX;
  *y = type->OnWorldShell->fpCenterOffsetZ;
}

void CPlacementSite::Reset() {
  // Clearing this flag alone makes the next Find search; a zero time could otherwise pass for a
  // recent search. Type, owner and fog keep their values.
  m_bSearched = false;
  m_dwLastSearch = 0;
  m_LastInput = MapPos();
  m_LastResult = MapPos();
}

bool CPlacementSite::Check(const MapPos& pos, const SEntityType* type, bool allCells) {
  IPlacementCells& cells = Cells();
  if (!allCells) return cells.CanBuildAt(pos, type, m_ucOwner, m_bFog);
  const CGridShape* shape = cells.GetFootprint(type);
  // A type without footprint cells is judged by the one cell at the position.
  if (shape == nullptr || shape->pCells == nullptr) return cells.CanBuildAt(pos, type, m_ucOwner, m_bFog);
  MapPos cell = pos;
  for (int i = 0; i < shape->iNumCells; ++i) {
    // Footprint entries that are not the shape's own cells do not have to be buildable.
    if (!shape->IsOwnCellInside(i)) continue;
    cell.sp.x = static_cast<SHORT>(pos.sp.x + shape->pCells[i].x);
    cell.sp.y = static_cast<SHORT>(pos.sp.y + shape->pCells[i].y);
    if (!cells.CanBuildAt(cell, type, m_ucOwner, m_bFog)) return false;
  }
  return true;
}

void CPlacementSite::Find(MapPos* pos, const SEntityType* type, BYTE owner, bool fog) {
  if (pos == nullptr) return;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. Within kCacheTime a change of the map goes unnoticed, and the marks are not redrawn.
  if (m_bSearched && now - m_dwLastSearch <= kCacheTime && m_LastInput.Equals(*pos) &&
      m_LastInput.sp.level == pos->sp.level && type == m_pType && owner == m_ucOwner && fog == m_bFog) {
    *pos = m_LastResult;
    return;
  }
  m_LastInput = *pos;
  // These must be set before the first Check below, which reads the type, owner and fog from the
  // members.
  m_pType = type;
  m_ucOwner = owner;
  m_bFog = fog;
  if (!Check(*pos, true)) {
    std::vector<CellPos> search;
    Cells().GetSearchCells(*pos, kFindArgument, &search);
    float best = kStartDistance;
    MapPos winner = *pos;
    bool found = false;
    MapPos candidate = *pos;
    for (const CellPos& cell : search) {
      candidate.sp.x = cell.x;
      candidate.sp.y = cell.y;
      if (!Check(candidate, true)) continue;
      const float distance = CellDistanceLookup(cell.x - pos->sp.x, cell.y - pos->sp.y);
      // The strict comparison keeps the first of several equally near cells, so the iterator's
      // order settles ties.
      if (distance < best) {
        best = distance;
        winner = candidate;
        found = true;
      }
    }
    if (found) {
      // The floats are rebuilt from the winning cell, and the caller's height is put back
      // afterwards. A position that fitted at once keeps its floats untouched.
      winner.FloatFromCell();
      winner.fp.z = pos->fp.z;
      *pos = winner;
    }
  }
  m_bSearched = true;
  m_dwLastSearch = now;
  // A failed search is cached too: the result is then the input itself, and its cells are marked
  // all the same.
  m_LastResult = *pos;
  MarkCoveredCells(*pos, Cells().GetFootprint(type));
}

// Tests one cell, not the footprint, with the type, owner and fog that Fit has stored.
bool CPlacementSite::CellBlocked(const MapPos& pos, LONG x, LONG y) {
  MapPos cell = pos;
  cell.sp.x = static_cast<SHORT>(x);
  cell.sp.y = static_cast<SHORT>(y);
  return !Cells().CanBuildAt(cell, m_pType, m_ucOwner, m_bFog);
}

bool CPlacementSite::ColumnBlocked(const MapPos& pos, LONG column, LONG height) {
  for (LONG k = 0; k < height; ++k)
    if (CellBlocked(pos, column, pos.sp.y + k)) return true;
  return false;
}

bool CPlacementSite::RowBlocked(const MapPos& pos, LONG row, LONG width) {
  for (LONG k = 0; k < width; ++k)
    if (CellBlocked(pos, pos.sp.x + k, row)) return true;
  return false;
}

// Fits a site of the type: a footprint that does not fit where it is moves
// to the first search cell where it does (the iterator's order decides, no
// distance is compared); a fitting one is pulled flush against a blocked
// column (left before right) and then a blocked row (top before bottom)
// next to it, unless the pulled footprint would collide.
void CPlacementSite::Fit(MapPos* pos, const SEntityType* type, BYTE owner, bool fog) {
  if (pos == nullptr) return;
  m_pType = type;
  m_ucOwner = owner;
  m_bFog = fog;
  // Without a type there is nothing to fit, so the position becomes the result unchanged.
  if (type == nullptr) {
    m_LastResult = *pos;
    return;
  }
  if (!Check(*pos, true)) {
    const MapPos given = *pos;
    std::vector<CellPos> search;
    Cells().GetSearchCells(given, kFitArgument, &search);
    bool found = false;
    MapPos candidate = given;
    for (const CellPos& cell : search) {
      candidate.sp.x = cell.x;
      candidate.sp.y = cell.y;
      if (Check(candidate, true)) {
        found = true;
        break;
      }
    }
    if (!found) {
      *pos = given;
      m_LastResult = *pos;
      return;
    }
    // Moves the floats by whole cells and so keeps their fraction: 10.3 in cell 10 moved to cell
    // 12 becomes 12.3. The rounding further down depends on that fraction.
    candidate.fp.x = given.fp.x + static_cast<float>(candidate.sp.x - given.sp.x);
    candidate.fp.y = given.fp.y + static_cast<float>(candidate.sp.y - given.sp.y);
    *pos = candidate;
  }
  if (!Check(*pos, true)) {
    m_LastResult = *pos;
    return;
  }
  // Kept so that the column and row pulls can be undone together.
  const MapPos before = *pos;
  const CGridShape* shape = Cells().GetFootprint(type);
  LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (shape != nullptr) {
    minX = shape->iMinX;
    minY = shape->iMinY;
    maxX = shape->iMaxX;
    maxY = shape->iMaxY;
  }
  // The bounds are inclusive: -1 to 1 gives 3 cells. Without a shape all four are 0, which gives a
  // single cell.
  const LONG width = maxX - minX + 1;
  const LONG height = maxY - minY + 1;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  PlacementOffset(type, &offsetX, &offsetY);
  // Both origins are taken before any pull, so the row step does not depend on a changed float x.
  const float rx = pos->fp.x - offsetX;
  const float ry = pos->fp.y - offsetY;

  // Horizontal: the column left of the footprint (origin rounded up, then
  // down), then the column right of it (rounded down, then up).
  const struct {
    LONG column;
    bool up;
  } columns[4] = {{RoundUp(rx) + minX - 1, true},
                  {RoundDown(rx) + minX - 1, false},
                  {RoundDown(rx) + maxX + 1, false},
                  {RoundUp(rx) + maxX + 1, true}};
  // With rx 10.4 and a footprint from -1 to 1 the columns tried are 9, 8, 12 and 13. If 9 is
  // blocked the origin becomes 11, and the footprint covers 10 to 12, flush against it.
  for (const auto& column : columns) {
    if (!ColumnBlocked(*pos, column.column, height)) continue;
    pos->sp.x = static_cast<SHORT>(column.up ? RoundUp(rx) : RoundDown(rx));
    pos->fp.x = static_cast<float>(column.up ? RoundUp(rx + offsetX) : RoundDown(rx + offsetX));
    break;
  }
  const struct {
    LONG row;
    bool up;
  } rows[4] = {{RoundUp(ry) + minY - 1, true},
               {RoundDown(ry) + minY - 1, false},
               {RoundDown(ry) + maxY + 1, false},
               {RoundUp(ry) + maxY + 1, true}};
  for (const auto& row : rows) {
    // Runs along the x cell that the column step may just have changed, so columns have to be
    // handled before rows.
    if (!RowBlocked(*pos, row.row, width)) continue;
    pos->sp.y = static_cast<SHORT>(row.up ? RoundUp(ry) : RoundDown(ry));
    pos->fp.y = static_cast<float>(row.up ? RoundUp(ry + offsetY) : RoundDown(ry + offsetY));
    break;
  }
  // The pulls looked only at neighbouring lines, so the whole footprint is tested once more at its
  // new cell.
  if (!Check(*pos, true)) *pos = before;
  m_LastResult = *pos;
}

namespace {

// The wall layout's site fitting: the piece's point on the world's
// placement map, for the wall's type and the owner, with the fog of the
// placement feedback.
void FitWallSite(SWorld* world, Vec3* point, DWORD typeId, BYTE owner) {
  IEntityGridAccess* grid = GetEntityGridAccess();
  CMap* map = grid != nullptr ? grid->GetPlacementMap(world) : nullptr;
  if (map == nullptr || point == nullptr) return;
  const SEntityType* type = GetEntityTypeByUniqueId(typeId);
  // An id that is no unique id is tried as a plain type index when it is below 0x10000.
  if (type == nullptr && typeId < 0x10000u) type = GetEntityType(static_cast<int>(typeId));
  MapPos site;
  site.eidMap = map->m_eidOwn;
  site.fp = *point;
  // Fit searches and tests by cell, so the cell must be derived from the floats first.
  site.CellFromFloatFloor();
  g_PlacementSite.Fit(&site, type, owner, ui::ConsoleNumber("gfx_Fogshader") != 0.0f);
  // Only x and y go back to the caller; the point's height stays as it was.
  point->x = site.fp.x;
  point->y = site.fp.y;
}

}  // namespace

void InstallWallSiteFit(bool on) { g_pfnWallSiteFit = on ? &FitWallSite : nullptr; }
