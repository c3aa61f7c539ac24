/*
 * Holds, for every map level the map part knows, a table of walking costs from one target.
 * SetTarget makes the tables and fills them with a flood over the first range; after Start, a
 * timer in Update repeats the flood over the long range. The flood writes one byte per table cell
 * through a callback, and the distance queries read the bytes back. Each query calls Update first,
 * so a plain look-up may run a whole flood.
 */
#include "ai/analysis/AIMapDistance.h"

#include <cstring>

#include "ai/analysis/AIMapDistanceMapTable.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPlaceSearch.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// The flood's state for its per-cell callback.
struct SAIDistanceFlood {
  const CAIMapDistance* pOwner;
  // The table last written, kept for the run of cells of one level.
  CMapGrid* pLastGrid = nullptr;
  CAIMapDistance_MapTable* pLastTable = nullptr;
};

void AIDistanceOnCell(void* data, CMapGrid* grid, LONG x, LONG y) {
  auto& flood = *static_cast<SAIDistanceFlood*>(data);
  // A level without a table is remembered as null too, so its cells are skipped without a new
  // search each time.
  if (grid != flood.pLastGrid) {
    flood.pLastGrid = grid;
    flood.pLastTable = flood.pOwner->FindTable(grid);
  }
  CAIMapDistance_MapTable* table = flood.pLastTable;
  if (table == nullptr || table->m_pCells == nullptr || x < 0 || y < 0) return;
  const DWORD cellSize = table->m_dwCellSize != 0 ? table->m_dwCellSize : 1;
  const DWORD cx = static_cast<DWORD>(x) / cellSize;
  const DWORD cy = static_cast<DWORD>(y) / cellSize;
  // A cell outside its table is skipped.
  if (cx >= table->m_dwWidth || cy >= table->m_dwHeight) return;
  // With cell size 4 and width 10, map cell (9, 5) falls in table cell (2, 1), index 12. Map cells
  // that share a table cell overwrite each other, and the last one written stands.
  table->m_pCells[cy * table->m_dwWidth + cx] = CAIMapDistance::CostByte(GetPathQueryResult(), cellSize);
}

}  // namespace

CAIMapDistance::CAIMapDistance(CAIPlayer* player, float firstRange) : m_fFirstRange(firstRange) {
  Init(player);
}

BYTE CAIMapDistance::CostByte(float cost, DWORD cellSize) {
  // A cost of 100 gives 50 at cell size 1 and 25 at cell size 2; fractions are cut off. The
  // negated test below sends a NaN to 0 along with the negative values, and large costs stop at
  // 254.
  const float scaled = cost / (2.0f * static_cast<float>(cellSize != 0 ? cellSize : 1));
  if (!(scaled >= 0.0f)) return 0;
  if (scaled >= 254.0f) return 254;
  return static_cast<BYTE>(scaled);
}

void CAIMapDistance::SetTarget(const MapPos& target) {
  m_Target = target;
  // Tables belong to the levels found now, so they are all made afresh, and this must happen
  // before Compute, which fills only tables that exist.
  m_Tables.DeleteAll();
  if (const CAIP_Map* map = AIGetMapPart(m_pAIPlayer)) {
    for (_VElement* link = map->GetElements().head; link != nullptr; link = link->next) {
      const CAIE* element = static_cast<CAIElementLink*>(link)->m_pElement;
      const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
      CMapGrid* grid = entity != nullptr ? entity->mpPos.GetMapGrid() : nullptr;
      if (grid == nullptr) continue;
      m_Tables.AddTail(AINew<CAIMapDistance_MapTable>(m_pAIPlayer, m_pAIPlayer, grid));
    }
  }
  Compute(m_fFirstRange);
}

CAIMapDistance_MapTable* CAIMapDistance::FindTable(const CMapGrid* grid) const {
  if (grid == nullptr) return nullptr;
  for (_VElement* e = m_Tables.head; e != nullptr; e = e->next) {
    auto* table = static_cast<CAIMapDistance_MapTable*>(e);
    if (table->m_pLevel == grid) return table;
  }
  return nullptr;
}

void CAIMapDistance::Compute(float range) {
  // The wipe comes before the checks, so without a valid target or path core every cell reads as
  // unreached instead of keeping old costs.
  for (_VElement* e = m_Tables.head; e != nullptr; e = e->next) {
    auto* table = static_cast<CAIMapDistance_MapTable*>(e);
    if (table->m_pCells != nullptr) std::memset(table->m_pCells, CAIMapDistance_MapTable::kUnreached, table->m_dwCellCount);
  }
  if (g_pPathCore == nullptr || m_pAIPlayer == nullptr || !m_Target.IsValid()) return;
  const SAIPlaceContext walker = AIPlaceContextOf(*m_pAIPlayer);
  // The parameter list of the flood: one float parameter with no float.
  CPFParam_float param(kFloodParamKind, nullptr);
  const SPathOption items[1] = {{static_cast<LONG>(param.m_dwValue), 0.0f, nullptr}};
  const SPathOptions options{1, items};
  SAIDistanceFlood flood{this};
  // The limit is doubled for the query: a range of 40 is passed as 80. The flood state and options
  // are locals, used only during this call.
  StartPathQuery(nullptr, nullptr, nullptr, nullptr, &AIDistanceOnCell, &flood, kFloodCellTest, kFloodLevel,
                 2.0f * range, 0, walker.ucMoveType, walker.ucLayer, 0, 0, 0, &m_Target, &options);
}

// Nothing is computed here. The tables keep the first range's result until an Update finds the
// timer due.
void CAIMapDistance::Start(DWORD intervalMs, float longRange) {
  m_Timer.Init(m_pAIPlayer, intervalMs);
  m_Timer.Fire();
  m_fLongRange = longRange;
  m_bActive = 1;
}

void CAIMapDistance::Update() {
  if (m_bActive != 0 && m_Timer.Check()) Compute(m_fLongRange);
}

float CAIMapDistance::GetDistance(const MapPos& pos, bool* reached) {
  Update();
  if (reached != nullptr) *reached = false;
  CAIMapDistance_MapTable* table = FindTable(pos.GetMapGrid());
  if (table == nullptr || table->m_pCells == nullptr || pos.sp.x < 0 || pos.sp.y < 0) return kUnreachedDistance;
  const DWORD cellSize = table->m_dwCellSize != 0 ? table->m_dwCellSize : 1;
  const DWORD cx = static_cast<DWORD>(pos.sp.x) / cellSize;
  const DWORD cy = static_cast<DWORD>(pos.sp.y) / cellSize;
  if (cx >= table->m_dwWidth || cy >= table->m_dwHeight) return kUnreachedDistance;
  const BYTE value = table->m_pCells[cy * table->m_dwWidth + cx];
  if (value == CAIMapDistance_MapTable::kUnreached) return kUnreachedDistance;
  if (reached != nullptr) *reached = true;
  // The byte is doubled on the way out, so results come in steps of 2: a stored 25 reads as 50.
  return static_cast<float>(value) * 2.0f;
}

float CAIMapDistance::GetDistanceToObject(const CAIMassObject* object, bool* reached) {
  if (reached != nullptr) *reached = false;
  if (object == nullptr) return kUnreachedDistance;
  MapPos pos;
  object->GetMapPos(&pos);
  // The radius is also taken off an unreached result, so callers should go by the reached flag and
  // not by the number. An object whose radius covers the rest of the way gives 0.
  const float distance = GetDistance(pos, reached) - object->xmGetRadius();
  return distance > 0.0f ? distance : 0.0f;
}

float CAIMapDistance::GetDistanceNear(const MapPos& pos, bool* reached) {
  if (reached != nullptr) *reached = false;
  CShapeIterator cells;
  cells.InitAtMapPos(pos, 5, GetGridShape(0));
  CellPos cell;
  // The first reached cell in the iterator's order wins, which need not be the one with the
  // smallest distance. All cells tried are on the level of the given position.
  while (cells.Next(&cell)) {
    MapPos at = pos;
    at.sp.x = cell.x;
    at.sp.y = cell.y;
    bool hit = false;
    const float distance = GetDistance(at, &hit);
    if (hit) {
      if (reached != nullptr) *reached = true;
      return distance;
    }
  }
  return kUnreachedDistance;
}
