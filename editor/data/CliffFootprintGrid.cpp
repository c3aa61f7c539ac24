/*
 * Keeps cliff pieces findable by location: each footprint record sits in one circular list and is
 * also reached from half cells through node chains and a single mark. Add writes all three, and
 * Remove undoes them before handing the record to a free list for reuse. CheckCell and Shift ask
 * the shared placement object whether recorded pieces still fit and have it take misfits off the
 * map. Rebuild drops the records and derives them again from the map's entities. Nodes point at
 * records without owning them, so they must go before the records are released.
 */
#include "editor/data/CliffFootprintGrid.h"

#include "core/system/FloatRounding.h"
#include "editor/data/EditorMap.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

namespace {
// Borrowed: replacing it does not delete the previous object, and users test it for null.
ICliffPlacement* g_pCliffPlacement = nullptr;
}  // namespace

void SetCliffPlacement(ICliffPlacement* placement) { g_pCliffPlacement = placement; }
ICliffPlacement* GetCliffPlacement() { return g_pCliffPlacement; }

int CliffQuadrantOfDirection(float degrees) {
  LONG whole = XxxFloatToInt(degrees) % 360;
  // The C++ remainder keeps the sign, so -90 stays -90 and becomes 270 here, quadrant 3; 450
  // becomes 90, quadrant 1.
  if (whole < 0) whole += 360;
  if (whole < 90) return 0;
  if (whole < 180) return 1;
  if (whole < 270) return 2;
  return 3;
}

CCliffFootprintGrid::CCliffFootprintGrid(LONG mapWidth, LONG mapHeight) {
  // An empty list is the sentinel linked to itself, so linking and unlinking need no null checks.
  // Resize does not touch this list.
  m_Sentinel.pNext = m_Sentinel.pPrev = &m_Sentinel;
  Resize(mapWidth, mapHeight);
}

CCliffFootprintGrid::~CCliffFootprintGrid() {
  FreeNodes();
  // Releasing only moves records to the free list, so the loop below deletes live and spare ones
  // alike.
  ReleaseRecords();
  while (m_pFree != nullptr) {
    CliffFootprint* next = m_pFree->pNext;
    delete m_pFree;
    m_pFree = next;
  }
  m_dwFreeCount = 0;
}

// Changes the cell arrays only; records stay listed without nodes or marks until the caller deals
// with them. Halves round down: a 129 by 128 map gives 64 by 64, and column 128 falls outside the
// grid.
void CCliffFootprintGrid::Resize(LONG mapWidth, LONG mapHeight) {
  const LONG halfWidth = mapWidth > 0 ? mapWidth / 2 : 0;
  const LONG halfHeight = mapHeight > 0 ? mapHeight / 2 : 0;
  const std::size_t count = static_cast<std::size_t>(halfWidth) * static_cast<std::size_t>(halfHeight);
  // Both made before anything changes.
  std::vector<CliffFootprint*> marks(count, nullptr);
  std::vector<SNode*> heads(count, nullptr);
  FreeNodes();
  m_Marks.swap(marks);
  m_Heads.swap(heads);
  m_iHalfWidth = halfWidth;
  m_iHalfHeight = halfHeight;
  m_dwHalfCount = static_cast<DWORD>(count);
}

long CCliffFootprintGrid::HalfIndex(LONG column, LONG row) const {
  // Tested before the shift, because -1 >> 1 is still negative and would pass the upper bound
  // check. With a half width of 64, cell (5, 3) gives 1 * 64 + 2 = 66.
  if (column < 0 || row < 0) return -1;
  const LONG hx = column >> 1;
  const LONG hy = row >> 1;
  if (hx >= m_iHalfWidth || hy >= m_iHalfHeight) return -1;
  return static_cast<long>(hy) * m_iHalfWidth + hx;
}

void CCliffFootprintGrid::FreeNodes() {
  for (SNode*& head : m_Heads) {
    while (head != nullptr) {
      SNode* next = head->pNext;
      delete head;
      head = next;
    }
  }
  for (CliffFootprint*& mark : m_Marks) mark = nullptr;
}

// Expects that no node or mark still refers to the record, since Add may hand the same memory out
// for another piece.
void CCliffFootprintGrid::Release(CliffFootprint* record) {
  record->pPrev->pNext = record->pNext;
  record->pNext->pPrev = record->pPrev;
  --m_dwCount;
  *record = CliffFootprint();
  // The reset cleared both links; pNext now serves as the free list link, with null ending that
  // list.
  record->pNext = m_pFree;
  m_pFree = record;
  ++m_dwFreeCount;
}

void CCliffFootprintGrid::ReleaseRecords() {
  while (m_Sentinel.pNext != &m_Sentinel) Release(m_Sentinel.pNext);
}

CliffFootprint* CCliffFootprintGrid::Add(LONG column, LONG row, SEntity* entity, const SCliffShapeTable* table,
                                         int quadrant) {
  if (table == nullptr || quadrant < 0 || quadrant > 3) return nullptr;
  const SCliffShapeQuadrant& shape = table->aQuadrants[quadrant];
  CliffFootprint* record = m_pFree;
  if (record != nullptr) {
    m_pFree = record->pNext;
    --m_dwFreeCount;
  } else {
    record = new CliffFootprint();
  }
  *record = CliffFootprint();
  record->iFirstX = column + shape.iOffsetX;
  record->iFirstY = row + shape.iOffsetY;
  record->iCellX = column;
  record->iCellY = row;
  record->pEntity = entity;
  // The table is kept by pointer and read again by Remove, so it must outlive the record.
  record->pTable = table;
  record->iQuadrant = quadrant;
  // Appended at the tail, so GetFirst returns the oldest record, while nodes go in at the head of
  // their chains.
  record->pPrev = m_Sentinel.pPrev;
  record->pNext = &m_Sentinel;
  m_Sentinel.pPrev->pNext = record;
  m_Sentinel.pPrev = record;
  ++m_dwCount;
  for (LONG i = 0; i < shape.iHeight; ++i)
    for (LONG j = 0; j < shape.iWidth; ++j) {
      const long at = HalfIndex(record->iFirstX + j, record->iFirstY + i);
      if (at < 0) continue;
      // Up to four cells share a half cell: a 2 by 2 shape starting at (4, 6) meets the same chain
      // four times but adds one node.
      bool listed = false;
      for (const SNode* node = m_Heads[static_cast<std::size_t>(at)]; node != nullptr; node = node->pNext)
        if (node->pRecord == record) listed = true;
      if (!listed) m_Heads[static_cast<std::size_t>(at)] = new SNode{record, m_Heads[static_cast<std::size_t>(at)]};
      if (shape.IsClaimed(j, i)) m_Marks[static_cast<std::size_t>(at)] = record;
    }
  return record;
}

SEntity* CCliffFootprintGrid::Remove(CEditorMap& map, CliffFootprint* record) {
  if (record == nullptr) return nullptr;
  const SCliffShapeQuadrant& shape = record->pTable->aQuadrants[record->iQuadrant];
  for (LONG i = 0; i < shape.iHeight; ++i)
    for (LONG j = 0; j < shape.iWidth; ++j) {
      const LONG x = record->iFirstX + j;
      const LONG y = record->iFirstY + i;
      const long at = HalfIndex(x, y);
      if (at < 0) continue;
      // Holds the address of the link rather than the node, so the head and later nodes are
      // unlinked the same way. On later cells of the same half cell the node is already gone and
      // the walk finds nothing.
      SNode** link = &m_Heads[static_cast<std::size_t>(at)];
      while (*link != nullptr) {
        if ((*link)->pRecord == record) {
          SNode* gone = *link;
          *link = gone->pNext;
          delete gone;
          break;
        }
        link = &(*link)->pNext;
      }
      if (!shape.IsClaimed(j, i)) continue;
      // Only this record's own mark goes: a later claimer keeps its mark.
      if (m_Marks[static_cast<std::size_t>(at)] == record) m_Marks[static_cast<std::size_t>(at)] = nullptr;
      // Flags are per full cell, not per half cell, and are set even where another record holds
      // the mark.
      if (map.m_pCellStacks != nullptr && x < map.m_iWidth && y < map.m_iHeight)
        map.m_pCellStacks[map.GetCellIndex(x, y)].ucFlags |= kCliffCellRebuild;
    }
  SEntity* entity = record->pEntity;
  Release(record);
  return entity;
}

bool CCliffFootprintGrid::CheckCell(CEditorMap& map, LONG column, LONG row) {
  const long at = HalfIndex(column, row);
  if (at < 0) return false;
  // Read before any removal, so the result tells how the half cell stood on entry, even if the
  // marking piece is removed below.
  const bool marked = m_Marks[static_cast<std::size_t>(at)] != nullptr;
  ICliffPlacement* placement = g_pCliffPlacement;
  if (placement == nullptr) return marked;
  // Removing a record unlinks its node: walk a copy of the list.
  std::vector<CliffFootprint*> listed;
  for (const SNode* node = m_Heads[static_cast<std::size_t>(at)]; node != nullptr; node = node->pNext)
    listed.push_back(node->pRecord);
  for (CliffFootprint* record : listed) {
    if (placement->Fits(map, record->iCellX, record->iCellY, record->pTable, record->iQuadrant)) continue;
    // The grid lets go first; the record is already recycled when the placement gets the entity,
    // so only the returned pointer is used.
    SEntity* piece = Remove(map, record);
    placement->RemovePiece(map, piece);
  }
  return marked;
}

void CCliffFootprintGrid::Rebuild(CEditorMap& map) {
  // Clearing comes before the null checks, so without a placement or a site the grid ends up
  // empty.
  FreeNodes();
  ReleaseRecords();
  ICliffPlacement* placement = g_pCliffPlacement;
  IEditorMapSite* site = GetEditorMapSite();
  if (placement == nullptr || site == nullptr) return;
  std::vector<SEntity*> entities;
  site->CollectEntities(map, entities);
  for (SEntity* entity : entities) {
    if (entity == nullptr || entity->pType == nullptr || (entity->pType->dwFlags & kCliffPieceTypeFlag) == 0) continue;
    const SCliffShapeTable* table = placement->QueryShapeTable(map, entity->spPos.x, entity->spPos.y, entity);
    if (table == nullptr) continue;
    Add(entity->spPos.x, entity->spPos.y, entity, table, CliffQuadrantOfDirection(entity->Dir));
  }
}

void CCliffFootprintGrid::Shift(CEditorMap& map, LONG dx, LONG dy) {
  // Drops all nodes and marks but keeps the records, whose old placement cells are needed for the
  // fit test below.
  Resize(map.m_iWidth, map.m_iHeight);
  ICliffPlacement* placement = g_pCliffPlacement;
  IEditorMapSite* site = GetEditorMapSite();
  if (placement != nullptr && site != nullptr) {
    std::vector<SEntity*> entities;
    site->CollectEntities(map, entities);
    for (CliffFootprint* record = GetFirst(); record != nullptr;) {
      // Taken before Release, which reuses pNext as the free list link.
      CliffFootprint* next = record->pNext != &m_Sentinel ? record->pNext : nullptr;
      const LONG x = record->iCellX + dx;
      const LONG y = record->iCellY + dy;
      if (!placement->Fits(map, x, y, record->pTable, record->iQuadrant)) {
        for (SEntity*& entity : entities) {
          if (entity == nullptr || entity->pType == nullptr) continue;
          if ((entity->pType->dwFlags & kCliffPieceTypeFlag) == 0) continue;
          // Entities are matched at the moved cell, so their positions must already include the
          // offset when this is called.
          if (entity->spPos.x != x || entity->spPos.y != y) continue;
          placement->RemovePiece(map, entity);
          // Gone from the map: never asked about again.
          entity = nullptr;
        }
        // Plain Release is enough, as Resize already freed the nodes.
        Release(record);
      }
      record = next;
    }
  }
  // Surviving records still hold old cells, so they are replaced by fresh ones read from the map.
  Rebuild(map);
}

const CliffFootprint* CCliffFootprintGrid::GetMark(LONG column, LONG row) const {
  const long at = HalfIndex(column, row);
  return at < 0 ? nullptr : m_Marks[static_cast<std::size_t>(at)];
}

std::vector<const CliffFootprint*> CCliffFootprintGrid::GetListed(LONG column, LONG row) const {
  std::vector<const CliffFootprint*> out;
  const long at = HalfIndex(column, row);
  if (at < 0) return out;
  for (const SNode* node = m_Heads[static_cast<std::size_t>(at)]; node != nullptr; node = node->pNext)
    out.push_back(node->pRecord);
  return out;
}
