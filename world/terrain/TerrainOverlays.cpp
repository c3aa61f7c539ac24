// Run-time changes of the ground: building bases, the spreading ground of
// buildings with an eye-tower range, and objects that lock or force the
// ground of the vertices they stand on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainShared.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// These four values index m_aSpread. Each wave has a list being worked on and a next list that
// collects the vertices reached during the step; SpreadStep swaps the two when the wave is done.
constexpr int kOverlayShrink = 0;
constexpr int kOverlayShrinkNext = 1;
constexpr int kOverlayGrow = 2;
constexpr int kOverlayGrowNext = 3;
constexpr DWORD kOverlayShrinkAppendLimit = 39999;
constexpr int kOverlayMaxFootprintCells = 512;
constexpr DWORD kOverlayObjectTypeFlag = 0x4000;
// Height margin above the mean of a cell's corners, so that a flat cell, whose corners all equal
// the mean, gets no raised corner from rounding.
constexpr float kOverlayRaised = 1.0f / 1023.0f;
constexpr float kOverlayWaterDepth = -0.25f;
// Entity positions in ground cells: the game keeps half cells, the editor
// cells.
constexpr float kOverlayPositionScale = 1.0f / static_cast<float>(kMapCellScale);

// A spreading source: the radius (cells), the centre and the footprint.
struct SOverlaySource {
  // Filled by OverlaySourceOf. Radius and centre are in ground cells, already scaled from entity
  // units; pShape is borrowed from the entity's on-world attribute, so the record must not outlive
  // it.
  float fRadius;
  float cx;
  float cy;
  CGridShape* pShape;
  LONG iEyeRange;
};

CGridShape* OverlayFootprint(const SEntity* entity) {
  const COnWorldAttribute* onWorld = GetOnWorld(entity);
  return onWorld != nullptr ? onWorld->m_pFootprint : nullptr;
}

// Succeeds only for a type with a positive eye-tower range and a square footprint; on false, *out
// stays unwritten. The radius comes from a table indexed by footprint width plus twice the
// whole-cell range: width 4 and range 7.5 give eye 7 and index 4 + 14 = 18.
bool OverlaySourceOf(const SEntity* entity, SOverlaySource* out) {
  if (entity == nullptr || entity->pType == nullptr || entity->pType->OnBuildShell == nullptr) return false;
  const float range = entity->pType->OnBuildShell->fEyeTowerRange;
  CGridShape* shape = OverlayFootprint(entity);
  // The negated comparison also turns away a NaN range, which would pass a plain range <= 0 test.
  if (!(range > 0.0f) || shape == nullptr || shape->iKind != GRIDSHAPE_SQUARE) return false;
  // Comparing before the cast keeps a huge float from an undefined conversion to LONG.
  const LONG eye = range < 1000.0f ? static_cast<LONG>(range) : 1000;
  const LONG index = static_cast<LONG>(shape->ucSizeX) + 2 * eye;
  if (index >= kTerrainSpreadRadii) return false;
  *out = {TerrainSpreadRadius(static_cast<int>(index)), entity->fpCenterPos.x * kOverlayPositionScale,
          entity->fpCenterPos.y * kOverlayPositionScale,
          shape, eye};
  return true;
}

bool OverlayNameStarts(const char* name, const char* prefix) {
  return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Every vertex of the grid inside the circle around (cx, cy).
template <typename F>
void OverlayForCircle(const CTerrain& terrain, float cx, float cy, float r, F&& visit) {
  const LONG i0 = static_cast<LONG>(cx - r), j0 = static_cast<LONG>(cy - r);
  for (LONG i = i0; static_cast<float>(i) < cx + r; ++i)
    for (LONG j = j0; static_cast<float>(j) < cy + r; ++j) {
      const float di = static_cast<float>(i) - cx, dj = static_cast<float>(j) - cy;
      if (terrain.IsVertexInside(i, j) && di * di + dj * dj <= r * r) visit(i, j);
    }
}

// The building-base list of an entity at its origin vertex; null when the
// entity has none.
const SBuildingBaseList* OverlayBaseOf(const SEntity* entity, int baseKind, LONG* ox, LONG* oy) {
  const float px = entity->fpPos.x * kOverlayPositionScale, py = entity->fpPos.y * kOverlayPositionScale;
  *ox = XxxFloatToIntDown(px);
  *oy = XxxFloatToIntDown(py);
  // Bit 0 is set when x lies in the upper half of its cell, bit 1 when y does. With half-cell
  // positions, x = 7 becomes 3.5 and y = 4 becomes 2.0, giving origin (3, 2) and variant 1.
  const int variant = (px - static_cast<float>(*ox) >= 0.5f ? 1 : 0) | (py - static_cast<float>(*oy) >= 0.5f ? 2 : 0);
  return g_BuildingBases.FindTypeBase(entity->pType, baseKind, variant);
}

}  // namespace

// A full list drops the vertex silently. Coordinates are narrowed to WORD, so callers pass only
// vertices they have already found inside the grid.
void CTerrain::AppendSpread(int list, LONG x, LONG y) {
  if (m_aSpread[list].size() >= kTerrainSpreadListCapacity) return;
  m_aSpread[list].push_back({static_cast<WORD>(x), static_cast<WORD>(y)});
}

// The dirty marks left by ApplyBuildingBase are flushed at once, and the map is flagged as changed
// even when the call above returned early.
void CTerrain::ApplyAndFlush(const SEntity* entity, int baseKind, float delta, BYTE whole) {
  ApplyBuildingBase(entity, baseKind, delta, whole);
  FlushDirtyCells();
  if (m_pMap != nullptr) m_pMap->m_bChanged = 1;
}

// Adds delta to the overlay weight of each vertex under the entity's base; the same call with a
// negative delta takes the base away again. For base kind 1 it may also start or withdraw the
// entity's spreading ground.
void CTerrain::ApplyBuildingBase(const SEntity* entity, int baseKind, float delta, BYTE whole) {
  // The editor's placed buildings have no build state and no game control.
  const bool built = kXxxEditorBuild || entity == nullptr || entity->apData[ED_ONBUILD] != nullptr;
  const bool bases = kXxxEditorBuild || (g_TerrainGameState.dwGameControlFlags & kTerrainGameFlagNoBases) == 0;
  if (m_dwState < TERRAIN_STATE_READY || entity == nullptr || entity->Id.kind != 2 || !built || baseKind == 0 ||
      !bases)
    return;
  LONG ox = 0, oy = 0;
  // The list may be null here and is tested only after the spread handling, so an entity without
  // base cells can still be a spread source.
  const SBuildingBaseList* list = OverlayBaseOf(entity, baseKind, &ox, &oy);
  // The editor's decal of a type goes with its base whatever the flag.
  if (baseKind == 1 && (whole != 0 || kXxxEditorBuild)) {
    // The sign of delta picks the direction; its size does not matter to the spread, which counts
    // sources one by one.
    if (delta > 0.0f) AddSpreadSource(entity);
    if (delta < 0.0f) RemoveSpreadSource(entity);
  }
  if (list == nullptr || list->TerrainType >= kTerrainBuildingBaseTerrains) return;
  const STerrain* terrain = GetBaseTerrain(static_cast<int>(list->TerrainType));
  const int slot = TerrainSlotOf(terrain);
  // Slots 0 and 1 are weighted lists, not single weights; only 2 to 5 map onto afOverlay[0] to
  // afOverlay[3].
  if (slot < 2 || slot > 5) return;
  for (const SBuildingBaseCell& cell : list->Cells) {
    const LONG x = ox + cell.x, y = oy + cell.y;
    TerrainVertex* vertex = GetVertex(x, y);
    if (vertex == nullptr) continue;
    float& w = vertex->afOverlay[slot - 2];
    // Weights add up, so two overlapping bases of 1.0 give 2.0 and removing one leaves 1.0. The
    // cut below kTerrainPresentWeight clears rounding residue and negative results.
    w += delta;
    if (w < kTerrainPresentWeight) w = 0.0f;
    TerrainVertex::MarkNeighboursDirty(this, x, y);
  }
}

// Raises the target of every vertex in the circle by one, so targets count overlapping sources,
// then queues the footprint as seeds. Current values stay as they are until SpreadStep carries the
// wave outwards.
void CTerrain::AddSpreadSource(const SEntity* entity) {
  SOverlaySource source;
  if (!OverlaySourceOf(entity, &source)) return;
  OverlayForCircle(*this, source.cx, source.cy, source.fRadius, [&](LONG i, LONG j) {
    SHORT& target = GetVertex(i, j)->sSpreadTarget;
    // Saturates instead of wrapping to a negative target.
    if (target < 0x7FFF) ++target;
  });
  CellPos cells[kOverlayMaxFootprintCells];
  const float position[3] = {entity->fpPos.x * kOverlayPositionScale, entity->fpPos.y * kOverlayPositionScale,
                             entity->fpPos.z};
  const int n = source.pShape->PlaceCells(position, cells, kOverlayMaxFootprintCells);
  for (int i = 0; i < n; ++i)
    if (IsVertexInside(cells[i].x, cells[i].y)) AppendSpread(kOverlayGrow, cells[i].x, cells[i].y);
}

// Lowers the targets in the circle, then scans the affected rectangle for vertices whose current
// value is now too high and queues those the shrink wave can start from. The ground itself recedes
// in later SpreadStep calls.
void CTerrain::RemoveSpreadSource(const SEntity* entity) {
  SOverlaySource source;
  if (!OverlaySourceOf(entity, &source)) return;
  OverlayForCircle(*this, source.cx, source.cy, source.fRadius, [&](LONG i, LONG j) {
    SHORT& target = GetVertex(i, j)->sSpreadTarget;
    if (target > -0x8000) --target;
  });
  const LONG ox = static_cast<LONG>(entity->fpPos.x * kOverlayPositionScale);
  const LONG oy = static_cast<LONG>(entity->fpPos.y * kOverlayPositionScale);
  const LONG reach = source.pShape->iNumber + source.iEyeRange;
  // The far bounds get + 1 because the scan below treats them as exclusive.
  SetUpdateRect(ox - reach, oy - reach, ox + reach + 1, oy + reach + 1);
  auto settled = [&](LONG x, LONG y) {
    const TerrainVertex* v = GetVertex(x, y);
    // Exact float comparison works because every SHORT converts to float without loss.
    return v->afOverlay[0] == static_cast<float>(v->sSpreadTarget);
  };
  for (LONG x = m_iUpdateX0; x < m_iUpdateX1; ++x)
    for (LONG y = m_iUpdateY0; y < m_iUpdateY1; ++y) {
      const TerrainVertex* v = GetVertex(x, y);
      if (v == nullptr || !(static_cast<float>(v->sSpreadTarget) < v->afOverlay[0])) continue;
      // A vertex whose four neighbours all wait for the wave is reached
      // from outside.
      const bool inner = IsVertexInside(x - 1, y) && IsVertexInside(x + 1, y) && IsVertexInside(x, y - 1) &&
                         IsVertexInside(x, y + 1);
      // inner has to come first: settled dereferences its vertex, which exists only when the
      // neighbour is inside the grid. Vertices on the map edge are therefore queued without
      // looking at their neighbours.
      if (inner && !settled(x + 1, y) && !settled(x - 1, y) && !settled(x, y - 1) && !settled(x, y + 1)) continue;
      if (m_aSpread[kOverlayShrink].size() < kOverlayShrinkAppendLimit) AppendSpread(kOverlayShrink, x, y);
    }
}

// Runs the waves to their end within this call instead of spreading them over many. In any state
// but composing, the queued vertices are left for later steps.
void CTerrain::RemoveSpreadSourceAndSettle(const SEntity* entity) {
  RemoveSpreadSource(entity);
  if (m_dwState != TERRAIN_STATE_COMPOSING) return;
  // SpreadStep works on one call in six, hence the factor 6. For 65 columns and 65 rows this
  // allows 2 * 130 + 8 = 268 waves, or 1608 calls; the loop normally ends earlier, when both lists
  // are empty.
  const LONG bound = 6 * (2 * (m_iColumns + m_iRows) + 8);
  for (LONG i = 0; i < bound && !(m_aSpread[kOverlayShrink].empty() && m_aSpread[kOverlayGrow].empty()); ++i)
    SpreadStep();
}

// Advances both waves by one ring. Vertices take their target value when the wave reaches them,
// and the neighbours changed in this step form the next step's list.
void CTerrain::SpreadStep() {
  if (m_dwSpreadCountdown > 0) {
    --m_dwSpreadCountdown;
    return;
  }
  // Returning before the countdown is set lets a newly queued source start on the very next call.
  if (m_aSpread[kOverlayShrink].empty() && m_aSpread[kOverlayGrow].empty()) return;
  m_dwSpreadCountdown = 5;
  // Alternating four and eight neighbours keeps the front roughly round, between a diamond and a
  // square. The four straight steps must stay first in kSteps, since the shorter pass uses only
  // that prefix.
  m_bDiagonal = m_bDiagonal != 0 ? 0 : 1;
  static constexpr LONG kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int steps = m_bDiagonal != 0 ? 8 : 4;

  // Shrink wave.
  std::vector<STerrainCellPos> current;
  current.swap(m_aSpread[kOverlayShrink]);
  for (const STerrainCellPos& p : current) {
    TerrainVertex* v = GetVertex(p.x, p.y);
    if (v == nullptr) continue;
    if (static_cast<float>(v->sSpreadTarget) < v->afOverlay[0]) {
      v->afOverlay[0] = static_cast<float>(v->sSpreadTarget);
      // Only reaching zero marks cells dirty: a fall from 3 to 2 leaves the ground present.
      if (v->afOverlay[0] == 0.0f) TerrainVertex::MarkNeighboursDirty(this, p.x, p.y);
    }
    for (int s = 0; s < steps; ++s) {
      const LONG x = p.x + kSteps[s][0], y = p.y + kSteps[s][1];
      TerrainVertex* n = GetVertex(x, y);
      if (n == nullptr || !(static_cast<float>(n->sSpreadTarget) < n->afOverlay[0]) || n->bSpreadLock != 0) continue;
      // Writing the value before queueing makes the test above fail for this vertex from now on,
      // so another member of the wave can't queue it twice.
      n->afOverlay[0] = static_cast<float>(n->sSpreadTarget);
      if (n->sSpreadTarget == 0) TerrainVertex::MarkNeighboursDirty(this, x, y);
      AppendSpread(kOverlayShrinkNext, x, y);
    }
  }
  m_aSpread[kOverlayShrink].swap(m_aSpread[kOverlayShrinkNext]);
  m_aSpread[kOverlayShrinkNext].clear();

  // Grow wave.
  current.clear();
  current.swap(m_aSpread[kOverlayGrow]);
  for (const STerrainCellPos& p : current) {
    TerrainVertex* v = GetVertex(p.x, p.y);
    // A locked vertex neither takes a value nor passes the grow wave on. The shrink pass tests the
    // lock on neighbours only, not on the queued vertices.
    if (v == nullptr || v->bSpreadLock != 0) continue;
    if (static_cast<float>(v->sSpreadTarget) > v->afOverlay[0]) {
      // Must be read before the write below; the redraw is needed only when the ground first
      // appears.
      const bool wasZero = v->afOverlay[0] == 0.0f;
      v->afOverlay[0] = static_cast<float>(v->sSpreadTarget);
      if (wasZero) TerrainVertex::MarkNeighboursDirty(this, p.x, p.y);
    }
    for (int s = 0; s < steps; ++s) {
      const LONG x = p.x + kSteps[s][0], y = p.y + kSteps[s][1];
      TerrainVertex* n = GetVertex(x, y);
      if (n == nullptr || !(static_cast<float>(n->sSpreadTarget) > n->afOverlay[0]) || n->bSpreadLock != 0) continue;
      const bool wasZero = n->afOverlay[0] == 0.0f;
      n->afOverlay[0] = static_cast<float>(n->sSpreadTarget);
      if (wasZero) TerrainVertex::MarkNeighboursDirty(this, x, y);
      AppendSpread(kOverlayGrowNext, x, y);
    }
  }
  m_aSpread[kOverlayGrow].swap(m_aSpread[kOverlayGrowNext]);
  m_aSpread[kOverlayGrowNext].clear();
}

// Locks the cell's corners against the spread where water is deep, then applies each object
// standing on the cell. It only sets locks and overrides and never clears them.
void CTerrain::EvaluateCellObjects(LONG x, LONG y) {
  if (!IsCellInside(x, y) || m_pMap == nullptr || m_pMap->m_pCells == nullptr) return;
  const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  auto lockCorners = [&] {
    for (const auto& c : corners) SetVertexLock(c[0], c[1], 1);
  };
  const BYTE flags = m_pMap->GetCell(x, y)->ucFlags;
  if ((flags & kTerrainCellWater) != 0) {
    bool deep = false;
    // One corner below the water depth is enough to lock all four.
    for (const auto& c : corners) deep = deep || m_pMap->GetVertex(c[0], c[1])->fHeight < kOverlayWaterDepth;
    if (deep) lockCorners();
  }
  if ((flags & kTerrainCellObjects) == 0) return;
  SWorld* world = m_pMap->GetWorld();
  if (world == nullptr) return;
  // The objects of the four world cells of the map cell, each once.
  SEntity* seen[64];
  int nSeen = 0;
  // A map cell spans two by two world cells: cell (3, 5) covers x 6 to 7 and y 10 to 11.
  for (LONG wy = 2 * y; wy <= 2 * y + 1; ++wy)
    for (LONG wx = 2 * x; wx <= 2 * x + 1; ++wx) {
      CCellQuery query;
      if (!query.Begin(world, wx, wy)) continue;
      for (SEntity* entity = query.Next(); entity != nullptr; entity = query.Next()) {
        // An object can stand on several of the four world cells. Past 64 distinct objects, new
        // ones are still applied but no longer remembered.
        if (std::find(seen, seen + nSeen, entity) != seen + nSeen) continue;
        if (nSeen < 64) seen[nSeen++] = entity;
        ApplyCellObject(x, y, entity->pType);
      }
    }
}

void CTerrain::ApplyCellObject(LONG x, LONG y, const SEntityType* type) {
  if (!IsCellInside(x, y) || m_pMap == nullptr || type == nullptr || (type->dwFlags & kOverlayObjectTypeFlag) == 0)
    return;
  const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  for (const auto& c : corners) SetVertexLock(c[0], c[1], 1);
  const float* values = m_pMap->m_pVertexValues;
  // Without a value for every vertex the raised corners can't be found, so the object only locks
  // the ground.
  if (values == nullptr || m_pMap->m_dwVertexValueCount < static_cast<DWORD>(m_iColumns * m_iRows)) return;
  float corner[4];
  float mean = 0.0f;
  for (int c = 0; c < 4; ++c) {
    corner[c] = values[corners[c][0] + corners[c][1] * m_iColumns];
    mean += corner[c];
  }
  mean *= 0.25f;
  const char* name = type->szName.GetText();
  const TerrainVertex* forced = nullptr;
  // The type's name prefix picks the override vertex; other names keep just the lock.
  if (OverlayNameStarts(name, "szikla2") || (OverlayNameStarts(name, "to-") && !OverlayNameStarts(name, "to-ramp")))
    forced = GetUpperOverride();
  else if (OverlayNameStarts(name, "tomocsar-"))
    forced = GetGroundOverride();
  if (forced == nullptr) return;
  // With corner values 0, 0, 0.4 and 0.4 the mean is 0.2, so only the last two corners are forced.
  for (int c = 0; c < 4; ++c)
    if (corner[c] > mean + kOverlayRaised) SetVertexOverride(corners[c][0], corners[c][1], forced);
}

void CTerrain::OnCellObjectsChanged(LONG x, LONG y) {
  const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  // Overrides are cleared first and then rebuilt from all nine cells around, because objects on
  // neighbouring cells may force the same corners. Locks are not reset here.
  for (const auto& c : corners) SetVertexOverride(c[0], c[1], nullptr);
  for (LONG cx = x - 1; cx <= x + 1; ++cx)
    for (LONG cy = y - 1; cy <= y + 1; ++cy) EvaluateCellObjects(cx, cy);
}

void CTerrain::SetVertexOverride(LONG x, LONG y, const TerrainVertex* overrideVertex) {
  TerrainVertex* vertex = GetVertex(x, y);
  if (vertex == nullptr || vertex->pOverride == overrideVertex) return;
  // Stores the pointer, not a copy, so the override vertex must outlive its use here. The early
  // return above avoids needless redraws when nothing changes.
  vertex->pOverride = overrideVertex;
  TerrainVertex::MarkNeighboursDirty(this, x, y);
}

void CTerrain::SetVertexLock(LONG x, LONG y, BYTE lock) {
  TerrainVertex* vertex = GetVertex(x, y);
  if (vertex == nullptr || vertex->bSpreadLock == lock) return;
  vertex->bSpreadLock = lock;
  TerrainVertex::MarkNeighboursDirty(this, x, y);
}

void CTerrain::AddOverlayWeight(LONG x, LONG y, const STerrain* terrain, float delta) {
  TerrainVertex* vertex = GetVertex(x, y);
  const int slot = TerrainSlotOf(terrain);
  if (vertex == nullptr || slot < 2 || slot > 5) return;
  // The sum is stored as it is, without the cut to zero that ApplyBuildingBase makes.
  vertex->afOverlay[slot - 2] += delta;
  TerrainVertex::MarkNeighboursDirty(this, x, y);
}

// Moves target and current value by the same delta, so the change shows at once and no wave is
// needed. A target outside the SHORT range leaves both untouched.
void CTerrain::EditSpreadVertex(LONG x, LONG y, int delta) {
  TerrainVertex* vertex = GetVertex(x, y);
  if (vertex == nullptr) return;
  const float before = vertex->afOverlay[0];
  const LONG target = vertex->sSpreadTarget + delta;
  if (target < -0x8000 || target > 0x7FFF) return;
  vertex->sSpreadTarget = static_cast<SHORT>(target);
  vertex->afOverlay[0] = before + static_cast<float>(delta);
  // Redraws only when presence changes: 0 to 1 and 1 to 0 do, 1 to 2 does not.
  if ((before == 0.0f) != (vertex->afOverlay[0] == 0.0f)) TerrainVertex::MarkNeighboursDirty(this, x, y);
}

void CTerrain::EditSpreadCircle(const SEntity* entity, int delta) {
  SOverlaySource source;
  if (!OverlaySourceOf(entity, &source)) return;
  // The radius here comes from the shape's iNumber alone, not from width plus eye range as in
  // AddSpreadSource, though the entity must still qualify as a source.
  const float r = TerrainSpreadRadius(static_cast<int>(source.pShape->iNumber));
  if (r < 0.0f) return;
  OverlayForCircle(*this, source.cx, source.cy, r, [&](LONG i, LONG j) { EditSpreadVertex(i, j, delta); });
}

void CTerrain::EditSpreadBase(const SEntity* entity, int baseKind, int delta) {
  if (entity == nullptr) return;
  LONG ox = 0, oy = 0;
  const SBuildingBaseList* list = OverlayBaseOf(entity, baseKind, &ox, &oy);
  if (list == nullptr) return;
  // Base cells beyond the map need no test here, since EditSpreadVertex ignores them.
  for (const SBuildingBaseCell& cell : list->Cells) EditSpreadVertex(ox + cell.x, oy + cell.y, delta);
}
