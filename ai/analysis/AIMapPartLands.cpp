// The map part's land labelling: every walkable cell of every map level
// gets a land number in the land map of its level's map entity, so that
// two cells carry the same number exactly when a walking unit gets from
// one to the other. Cells wait in a queue; each think labels them with a
// flood that stops at cells already labelled and joins the lands it meets.
#include <algorithm>

#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

namespace {

// The cell test of the labelling flood: walkers pass moving units and stop
// at what is placed.
constexpr BYTE kLandFloodTest = 15;

// The land maps by grid, looked up once per flood.
struct SLandMapCache {
  const CMapGrid* pGrid = nullptr;
  DWORD* pLand = nullptr;
  LONG iWidth = 0;
  LONG iDepth = 0;
};

struct SLandFlood {
  const CAIP_Map* pMap = nullptr;
  SLandMapCache cache;
  std::vector<DWORD> met;
  std::vector<DWORD*> fresh;
  // The maps whose land maps the flood reached.
  std::vector<EntityId> maps;
};

DWORD* LandWordOf(SLandFlood& flood, CMapGrid* grid, LONG x, LONG y) {
  if (grid == nullptr) return nullptr;
  if (grid != flood.cache.pGrid) {
    flood.cache = SLandMapCache{};
    flood.cache.pGrid = grid;
    flood.cache.pLand = flood.pMap->LandMapOf(PosOnGrid(grid, 0, 0), &flood.cache.iWidth, &flood.cache.iDepth);
    if (flood.cache.pLand != nullptr) flood.maps.push_back(grid->m_eidMap);
  }
  if (flood.cache.pLand == nullptr || x < 0 || y < 0 || x >= flood.cache.iWidth || y >= flood.cache.iDepth)
    return nullptr;
  return &flood.cache.pLand[static_cast<std::size_t>(flood.cache.iWidth) * y + x];
}

void VisitLandCell(void* userData, CPathCore*, CPathNode* node) {
  auto& flood = *static_cast<SLandFlood*>(userData);
  if (node->kind != kNodeCell) return;
  DWORD* word = LandWordOf(flood, node->map, node->x, node->y);
  if (word == nullptr) return;
  if (*word != 0) {
    // A labelled cell is not expanded further.
    node->reject = 1;
    if (std::find(flood.met.begin(), flood.met.end(), *word) == flood.met.end()) flood.met.push_back(*word);
    return;
  }
  // The flood reaches each cell once.
  flood.fresh.push_back(word);
}

void ResetLand(SAILand& land, DWORD number) {
  land = SAILand{};
  land.dwNumber = number;
}

}  // namespace

DWORD* CAIP_Map::LandMapOf(const MapPos& pos, LONG* width, LONG* depth) const {
  *width = *depth = 0;
  if (m_pAIPlayer == nullptr) return nullptr;
  SEntity* map = pos.eidMap.Resolve();
  if (map == nullptr) return nullptr;
  const SAIEntity* record = m_pAIPlayer->GetEntityRecord(map);
  const auto* shelter =
      record != nullptr ? dynamic_cast<const CAIE_Shelter*>(record->apElements[eAIElementShelter]) : nullptr;
  if (shelter == nullptr || shelter->GetLandMap() == nullptr) return nullptr;
  *width = shelter->GetWidth();
  *depth = shelter->GetDepth();
  return shelter->GetLandMap();
}

const SAILand* CAIP_Map::GetLand(DWORD number) const {
  return number >= 1 && number <= m_Lands.size() ? &m_Lands[number - 1] : nullptr;
}

void CAIP_Map::QueueLandCell(const MapPos& pos) { m_PendingLandCells.push_back(pos); }

void CAIP_Map::QueueFootprint(const SAIEntity& record) {
  if (m_pAIPlayer == nullptr || m_pAIPlayer->GetPlayerKind() != kAIPlayerKindMeasures || record.pEntity == nullptr)
    return;
  const CGridShape* shape = AIRecordFootprintShape(&record);
  const MapPos at = record.pEntity->mpPos;
  if (shape == nullptr || shape->pCells == nullptr) {
    QueueLandCell(at);
    return;
  }
  for (LONG i = 0; i < shape->iNumCells; ++i) {
    MapPos cell = at;
    cell.sp.x = static_cast<SHORT>(at.sp.x + shape->pCells[i].x);
    cell.sp.y = static_cast<SHORT>(at.sp.y + shape->pCells[i].y);
    QueueLandCell(cell);
  }
}

void CAIP_Map::ProcessPendingLandCells() {
  // Timed with the map part's think.
  if (m_PendingLandCells.empty()) return;
  // Labelling queues nothing: the queue is read as it stands. When a flood
  // fails (the path finder's marks all lent), the cells not yet labelled
  // wait for the next think, before any queued since.
  std::vector<MapPos> pending;
  pending.swap(m_PendingLandCells);
  std::size_t done = 0;
  try {
    for (; done < pending.size(); ++done) LabelLandFrom(pending[done]);
  } catch (...) {
    m_PendingLandCells.insert(m_PendingLandCells.begin(), pending.begin() + static_cast<std::ptrdiff_t>(done),
                              pending.end());
    throw;
  }
}

void CAIP_Map::LabelLandFrom(const MapPos& pos) {
  LONG width = 0;
  LONG depth = 0;
  DWORD* land = LandMapOf(pos, &width, &depth);
  if (land == nullptr || pos.sp.x < 0 || pos.sp.y < 0 || pos.sp.x >= width || pos.sp.y >= depth) return;
  if (land[static_cast<std::size_t>(width) * pos.sp.y + pos.sp.x] != 0) return;
  CMapGrid* grid = pos.GetMapGrid();
  if (grid == nullptr || m_pAIPlayer == nullptr) return;
  // The race's basic walking type; a game whose types have none walks the
  // lands with the first walking class on a single cell, so that its lands
  // are labelled all the same.
  const SEntityType* walker = AIGetBasicUnitType(*m_pAIPlayer);
  BYTE moveClass = 0;
  if (walker != nullptr)
    moveClass = walker->MoveShell != nullptr ? walker->MoveShell->cMoveType : static_cast<BYTE>(walker->cTerrainIndex);
  // The walker's footprint (a single cell when its type has none) on its
  // class's layer.
  const CGridShape* shape = walker != nullptr ? GetEntityTypeShape(walker) : nullptr;
  if (shape == nullptr) shape = GetGridShape(0);
  const SMoveClass* walkClass = GetMoveClass(moveClass);
  if (!CanPlaceAt(grid, nullptr, pos.sp, shape, walkClass != nullptr ? walkClass->ucLayer : 0, 0, kLandPlaceTest,
                  m_pAIPlayer->GetSlot(), walker))
    return;

  SLandFlood flood;
  flood.pMap = this;
  {
    CPFQueryLease lease;
    lease.query()->Run(pos, moveClass, nullptr, nullptr, nullptr, nullptr, &VisitLandCell, &flood, kLandFloodTest, 0,
                       kNoDistance, kDefaultNodeLimit, nullptr, 0, nullptr, nullptr, 2, 0, nullptr);
  }
  // The start itself is new whatever the flood made of it.
  flood.fresh.push_back(&land[static_cast<std::size_t>(width) * pos.sp.y + pos.sp.x]);
  flood.maps.push_back(pos.eidMap);
  for (const EntityId& id : flood.maps)
    if (std::none_of(m_LandMapIds.begin(), m_LandMapIds.end(), [&](const EntityId& known) { return known.SameEntity(id); }))
      m_LandMapIds.push_back(id);

  DWORD target = 0;
  DWORD targetCount = 0;
  for (DWORD number : flood.met) {
    const SAILand* met = GetLand(number);
    const DWORD count = met != nullptr ? met->dwCellCount : 0;
    if (target == 0 || count >= targetCount) {
      target = number;
      targetCount = count;
    }
  }
  if (GetLand(target) == nullptr) {
    m_Lands.emplace_back();
    target = static_cast<DWORD>(m_Lands.size());
    ResetLand(m_Lands.back(), target);
  }
  DWORD added = 0;
  for (DWORD* word : flood.fresh)
    if (*word == 0) {
      *word = target;
      ++added;
    }
  m_Lands[target - 1].dwCellCount += added;
  if (flood.met.size() < 2) return;

  // The other lands met become the target's, on every land map.
  for (DWORD number : flood.met) {
    if (number == target || GetLand(number) == nullptr) continue;
    SAILand& other = m_Lands[number - 1];
    m_Lands[target - 1].dwCellCount += other.dwCellCount;
    ResetLand(other, 0);
    for (const EntityId& id : m_LandMapIds) {
      MapPos on;
      on.eidMap = id;
      LONG w = 0;
      LONG d = 0;
      DWORD* words = LandMapOf(on, &w, &d);
      if (words != nullptr) std::replace(words, words + static_cast<std::size_t>(w) * d, number, target);
    }
  }
}

