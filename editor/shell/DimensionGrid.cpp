/*
 * Keeps, for each cell of a map, a linked list of the entities standing on it, and offers three
 * walks over those lists: by rectangle, by distance from a footprint and by row-span shape. The
 * list nodes live inside each entity's footprint record, so registering links them into the cells
 * and unregistering or resizing must unlink or relink them before they go. The walks hold a mark
 * buffer from Begin to End, through which an entity covering several cells is returned once. The
 * selection set and the force-place flag are shared by the whole program and change what walks and
 * placement tests answer.
 */
#include "editor/shell/DimensionGrid.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "editor/shell/EditorWorld.h"
#include "world/entities/Entity.h"

bool g_bForcePlace = false;

namespace {
// Holds bare addresses and owns nothing, so an entity has to be taken out before its memory is
// used for another.
std::unordered_set<const SEntity*> g_EditorSelection;
}  // namespace

bool IsEditorEntitySelected(const SEntity* entity) { return g_EditorSelection.count(entity) != 0; }

void SetEditorEntitySelected(SEntity* entity, bool selected) {
  if (selected)
    g_EditorSelection.insert(entity);
  else
    g_EditorSelection.erase(entity);
}

// Drops the selected entities among count consecutive ones starting at first; with a count of 4,
// first + 3 goes and first + 4 stays. Only addresses are compared, and the entities themselves
// aren't read.
void DeselectEditorEntitiesIn(const SEntity* first, std::size_t count) {
  if (first == nullptr) return;
  const SEntity* end = first + count;
  for (auto at = g_EditorSelection.begin(); at != g_EditorSelection.end();)
    at = *at >= first && *at < end ? g_EditorSelection.erase(at) : std::next(at);
}

// A negative size becomes 0, which leaves a grid without cells where each lookup yields null.
DimensionGrid::DimensionGrid(LONG width, LONG height)
    : m_iWidth(width > 0 ? width : 0), m_iHeight(height > 0 ? height : 0) {
  const size_t cells = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
  m_Heads.assign(cells, nullptr);
  m_Tails.assign(cells, nullptr);
}

DimensionGrid::~DimensionGrid() {
  // The nodes belong to the footprints; the lists need no unlinking.
  m_Footprints.clear();
}

// Both ends are inclusive: were the margin 2 and the width 10, x could run from 2 to 7.
bool DimensionGrid::IsInsideMargin(LONG x, LONG z) const {
  return x >= kDimensionMargin && z >= kDimensionMargin && x <= m_iWidth - 1 - kDimensionMargin &&
         z <= m_iHeight - 1 - kDimensionMargin;
}

SCellNode* DimensionGrid::GetCellHead(LONG x, LONG z) const {
  if (!IsOnGrid(x, z)) return nullptr;
  // Cells are stored row by row: with a width of 10, x = 3 and z = 2 give index 23.
  return m_Heads[static_cast<size_t>(z) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}

int DimensionGrid::CountCell(LONG x, LONG z) const {
  int n = 0;
  for (SCellNode* node = GetCellHead(x, z); node != nullptr; node = node->pNext) ++n;
  return n;
}

// Appends at the tail, so a cell lists its entities in the order they were linked. The index isn't
// checked here; callers test IsInsideMargin first.
void DimensionGrid::Link(SCellNode* node, LONG x, LONG z) {
  const size_t i = static_cast<size_t>(z) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x);
  node->pNext = nullptr;
  node->pPrev = m_Tails[i];
  if (m_Tails[i] != nullptr)
    m_Tails[i]->pNext = node;
  else
    m_Heads[i] = node;
  m_Tails[i] = node;
}

void DimensionGrid::Unlink(SCellNode* node, LONG x, LONG z) {
  const size_t i = static_cast<size_t>(z) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x);
  // This comes before any pointer changes, while the node still leads to its successor. The lines
  // after it cut the node out and clear its links.
  MoveCellWalkersOff(node);
  if (node->pPrev != nullptr)
    node->pPrev->pNext = node->pNext;
  else
    m_Heads[i] = node->pNext;
  if (node->pNext != nullptr)
    node->pNext->pPrev = node->pPrev;
  else
    m_Tails[i] = node->pPrev;
  node->pNext = node->pPrev = nullptr;
}

// An entity already registered is replaced, not added twice. Because the old record is erased
// first, anchor and offsets must not refer to data obtained from GetAnchor or GetOffsets for the
// same entity. When a cell falls outside the margin the result is false, but the record and the
// cells linked so far remain until Unregister is called.
bool DimensionGrid::Register(SEntity* entity, const CellPos& anchor, const std::vector<CellPos>& offsets) {
  Unregister(entity);
  SFootprint& footprint = m_Footprints[entity];
  footprint.anchor = anchor;
  footprint.offsets = offsets;
  // All nodes are made before the first is linked, since the cell lists keep pointers into this
  // vector and growing it later would leave them dangling.
  footprint.nodes.assign(offsets.size(), SCellNode{});
  for (size_t i = 0; i < offsets.size(); ++i) {
    const LONG x = anchor.x + offsets[i].x;
    const LONG z = anchor.y + offsets[i].y;
    if (!IsInsideMargin(x, z)) return false;
    SCellNode& node = footprint.nodes[i];
    node.pEntity = entity;
    node.iIndex = static_cast<LONG>(i);
    Link(&node, x, z);
    // Counts the linked nodes, so that Unregister unlinks just those after a registration that
    // stopped halfway.
    footprint.linked = i + 1;
  }
  return true;
}

void DimensionGrid::Unregister(SEntity* entity) {
  auto it = m_Footprints.find(entity);
  if (it == m_Footprints.end()) return;
  SFootprint& footprint = it->second;
  for (size_t i = 0; i < footprint.linked; ++i)
    Unlink(&footprint.nodes[i], footprint.anchor.x + footprint.offsets[i].x,
           footprint.anchor.y + footprint.offsets[i].y);
  m_Footprints.erase(it);
}

const CellPos* DimensionGrid::GetAnchor(const SEntity* entity) const {
  auto it = m_Footprints.find(entity);
  return it == m_Footprints.end() ? nullptr : &it->second.anchor;
}

std::vector<SEntity*> DimensionGrid::GetRegistered() const {
  std::vector<SEntity*> entities;
  entities.reserve(m_Footprints.size());
  // The map's keys are const, but each came in through Register as a non-const pointer, so the
  // cast only restores that.
  for (const auto& [entity, footprint] : m_Footprints) entities.push_back(const_cast<SEntity*>(entity));
  return entities;
}

// Shifts each anchor by dx, dz and relinks its footprint into lists of the new size. Entities that
// no longer fit inside the margin are unregistered and returned, so their anchors can't be asked
// for afterwards.
std::vector<SEntity*> DimensionGrid::Resize(LONG width, LONG height, LONG dx, LONG dz) {
  // Everything that allocates comes first: a failure leaves the grid and
  // its registrations as they were.
  std::vector<SEntity*> entities = GetRegistered();
  // Slot order keeps the cells' lists in a stable order after the resize.
  std::sort(entities.begin(), entities.end());
  const LONG newWidth = width > 0 ? width : 0;
  const LONG newHeight = height > 0 ? height : 0;
  const size_t cells = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
  std::vector<SCellNode*> heads(cells, nullptr);
  std::vector<SCellNode*> tails(cells, nullptr);
  std::vector<SEntity*> lost;
  lost.reserve(entities.size());

  // The footprints' own nodes are linked again into the new lists.
  m_Heads.swap(heads);
  m_Tails.swap(tails);
  m_iWidth = newWidth;
  m_iHeight = newHeight;
  for (SEntity* entity : entities) {
    SFootprint& footprint = m_Footprints.find(entity)->second;
    footprint.anchor.x = static_cast<SHORT>(footprint.anchor.x + dx);
    footprint.anchor.y = static_cast<SHORT>(footprint.anchor.y + dz);
    // The new lists hold none of this footprint's nodes yet, so the count starts again from zero.
    footprint.linked = 0;
    for (size_t i = 0; i < footprint.offsets.size(); ++i) {
      const LONG x = footprint.anchor.x + footprint.offsets[i].x;
      const LONG z = footprint.anchor.y + footprint.offsets[i].y;
      if (!IsInsideMargin(x, z)) break;
      SCellNode& node = footprint.nodes[i];
      node.pNext = nullptr;
      node.pPrev = nullptr;
      Link(&node, x, z);
      footprint.linked = i + 1;
    }
    // If the third of four cells is outside, linked is 2: Unregister takes those two nodes out of
    // the new lists and the entity counts as lost.
    if (footprint.linked < footprint.offsets.size()) {
      Unregister(entity);
      lost.push_back(entity);
    }
  }
  return lost;
}

bool DimensionGrid::IsCellFree(LONG x, LONG z) const {
  // The flag is tested before the margin, so while it is set even a cell off the grid counts as
  // free.
  if (g_bForcePlace) return true;
  return IsInsideMargin(x, z) && GetCellHead(x, z) == nullptr;
}

bool DimensionGrid::IsCellFreeForLayer(LONG x, LONG z, BYTE layer) const {
  if (g_bForcePlace) return true;
  if (!IsInsideMargin(x, z)) return false;
  for (SCellNode* node = GetCellHead(x, z); node != nullptr; node = node->pNext)
    if (node->pEntity != nullptr && node->pEntity->ucLayer == layer) return false;
  return true;
}

// Only looks for an entity of the same layer. Cells off the grid count as empty, so false doesn't
// mean that the shape fits on the map.
bool DimensionGrid::IsShapeOccupied(LONG x, LONG z, const std::vector<CellPos>& offsets, BYTE layer) const {
  if (g_bForcePlace) return false;
  for (const CellPos& offset : offsets)
    for (SCellNode* node = GetCellHead(x + offset.x, z + offset.y); node != nullptr; node = node->pNext)
      if (node->pEntity != nullptr && node->pEntity->ucLayer == layer) return true;
  return false;
}

namespace {

// The grid a query without one walks: that of the dimension in slot 2, the
// first map's.
const DimensionGrid* GridOrFirstMaps(const DimensionGrid* grid) {
  if (grid != nullptr || g_pEditorWorld == nullptr) return grid;
  return g_pEditorWorld->GetDimensionGrid(g_pEditorWorld->GetAt(2));
}

}  // namespace

bool CEditorRectQuery::Begin(const DimensionGrid* grid, LONG left, LONG top, LONG right, LONG bottom) {
  // Gives back the marks of an earlier walk, so a query object can be started again at any time.
  End();
  grid = GridOrFirstMaps(grid);
  m_pGrid = grid;
  if (grid == nullptr) return false;
  // Cells off the grid hold nothing: the walk keeps to the grid.
  m_iLeft = std::max<LONG>(left, 0);
  m_iTop = std::max<LONG>(top, 0);
  // A rectangle wholly off the grid ends up with left beyond right or top beyond bottom. Begin
  // still succeeds then, and the first Next ends the walk.
  m_iRight = std::min<LONG>(right, grid->GetWidth() - 1);
  m_iBottom = std::min<LONG>(bottom, grid->GetHeight() - 1);
  m_bResume = false;
  m_pNode = nullptr;
  m_pMarks = AcquireQueryMarkBuffer("CEditorRectQuery", 0);
  return m_pMarks != nullptr;
}

SEntity* CEditorRectQuery::Next() {
  if (m_pMarks == nullptr) return nullptr;
  if (!m_bResume && (m_iLeft > m_iRight || m_iTop > m_iBottom)) {
    End();
    return nullptr;
  }
  // The first call opens the top left cell. Later calls go on from the node last returned, which
  // was left in m_pNode.
  if (!m_bResume) {
    m_iRow = m_iTop;
    m_iColumn = m_iLeft;
    m_pNode = m_pGrid->GetCellHead(m_iColumn, m_iRow);
    m_bResume = true;
  } else if (m_pNode != nullptr) {
    m_pNode = m_pNode->pNext;
  }
  for (;;) {
    for (; m_pNode != nullptr; m_pNode = m_pNode->pNext) {
      SEntity* entity = m_pNode->pEntity;
      if (entity == nullptr) continue;
      if (m_bSkipSelected && IsEditorEntitySelected(entity)) continue;
      // Mark refuses an entity this walk has already met in another cell.
      if (!m_pMarks->Mark(entity)) continue;
      return entity;
    }
    // Goes along a row, then down: columns 3 to 4 and rows 5 to 6 are visited as (3,5), (4,5),
    // (3,6), (4,6).
    if (++m_iColumn > m_iRight) {
      m_iColumn = m_iLeft;
      if (++m_iRow > m_iBottom) break;
    }
    m_pNode = m_pGrid->GetCellHead(m_iColumn, m_iRow);
  }
  End();
  return nullptr;
}

void CEditorRectQuery::End() {
  if (m_pMarks != nullptr) ReleaseQueryMarkBuffer(m_pMarks);
  // The null pointer makes a second End harmless and lets Next return null until Begin is called
  // again.
  m_pMarks = nullptr;
}

const std::vector<CellPos>* DimensionGrid::GetOffsets(const SEntity* entity) const {
  auto it = m_Footprints.find(entity);
  return it == m_Footprints.end() ? nullptr : &it->second.offsets;
}

// Read by CEditorShapeCellQuery; the rectangle walk has its own m_bSkipSelected, and the area walk
// returns selected entities as well.
bool g_QuerySkipSelected = false;

// Collects up front the cells within range of at least one footprint cell, and Next then walks
// that list. Unlike the other two queries, a null grid fails here instead of falling back to the
// first map's.
bool CEditorAreaQuery::Begin(const DimensionGrid* grid, LONG x, LONG z, const std::vector<CellPos>& footprint,
                             LONG range) {
  End();
  m_pGrid = grid;
  m_Cells.clear();
  m_uCell = 0;
  m_pNode = nullptr;
  m_bInCell = false;
  if (grid == nullptr || footprint.empty()) return false;
  m_pMarks = AcquireQueryMarkBuffer("CEditorAreaQuery", 0);
  if (m_pMarks == nullptr) return false;
  LONG minX = footprint[0].x, maxX = minX, minZ = footprint[0].y, maxZ = minZ;
  for (const CellPos& o : footprint) {
    minX = std::min<LONG>(minX, o.x);
    maxX = std::max<LONG>(maxX, o.x);
    minZ = std::min<LONG>(minZ, o.y);
    maxZ = std::max<LONG>(maxZ, o.y);
  }
  const LONG r2 = range * range;
  for (LONG cz = z + minZ - range; cz <= z + maxZ + range; ++cz)
    for (LONG cx = x + minX - range; cx <= x + maxX + range; ++cx) {
      if (!grid->IsOnGrid(cx, cz)) continue;
      bool near = false;
      for (const CellPos& o : footprint) {
        const LONG dx = cx - (x + o.x), dz = cz - (z + o.y);
        // Compares squared distances, so no root is needed. For a one-cell footprint and range 1
        // the corners give 1 + 1 = 2 and drop out, leaving five cells; range 0 leaves the
        // footprint itself.
        if (dx * dx + dz * dz <= r2) {
          near = true;
          break;
        }
      }
      if (!near) continue;
      CellPos cell;
      cell.x = static_cast<SHORT>(cx);
      cell.y = static_cast<SHORT>(cz);
      m_Cells.push_back(cell);
    }
  return true;
}

SEntity* CEditorAreaQuery::Next() {
  if (m_pMarks == nullptr) return nullptr;
  for (;;) {
    if (!m_bInCell) {
      if (m_uCell >= m_Cells.size()) break;
      m_pNode = m_pGrid->GetCellHead(m_Cells[m_uCell].x, m_Cells[m_uCell].y);
      ++m_uCell;
      m_bInCell = true;
    } else if (m_pNode != nullptr) {
      m_pNode = m_pNode->pNext;
    }
    // The cell's list is used up, so the next pass opens the following cell, or ends the walk if
    // there is none.
    if (m_pNode == nullptr) {
      m_bInCell = false;
      continue;
    }
    SEntity* entity = m_pNode->pEntity;
    if (entity != nullptr && m_pMarks->Mark(entity)) return entity;
  }
  End();
  return nullptr;
}

void CEditorAreaQuery::End() {
  if (m_pMarks != nullptr) ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
}

bool CEditorShapeCellQuery::Begin(const DimensionGrid* grid, const SRowSpanShape* shape) {
  End();
  grid = GridOrFirstMaps(grid);
  m_pGrid = grid;
  m_pShape = shape;
  m_lVisited = 0;
  m_pNode = nullptr;
  m_bInCell = false;
  if (grid == nullptr || shape == nullptr || shape->rows.empty()) return false;
  m_lRow = shape->firstRow;
  // Each row holds its first and last column, both inclusive, and rows[0] belongs to firstRow.
  m_lColumn = shape->rows[0].first;
  m_pMarks = AcquireQueryMarkBuffer("CEditorShapeCellQuery", 0);
  return m_pMarks != nullptr;
}

// Moves the walker to the next cell of the shape; false once it visited
// as many cells as the shape holds or ran out of rows.
bool CEditorShapeCellQuery::StepCell() {
  // With firstRow 10 and rows 3 to 4 and 2 to 2, the walker goes (3,10), (4,10), (2,11), and the
  // step after that returns false.
  const size_t rowIndex = static_cast<size_t>(m_lRow - m_pShape->firstRow);
  if (++m_lColumn > m_pShape->rows[rowIndex].second) {
    ++m_lRow;
    const size_t next = rowIndex + 1;
    if (next >= m_pShape->rows.size()) return false;
    m_lColumn = m_pShape->rows[next].first;
  }
  return true;
}

SEntity* CEditorShapeCellQuery::Next() {
  if (m_pMarks == nullptr) return nullptr;
  for (;;) {
    if (!m_bInCell) {
      if (m_lVisited >= m_pShape->cellCount) return nullptr;
      // Begin already stands on the first cell, so stepping starts with the second.
      if (m_lVisited > 0 && !StepCell()) {
        // Makes the test above answer null on later calls, without stepping past the last row
        // again.
        m_lVisited = m_pShape->cellCount;
        return nullptr;
      }
      ++m_lVisited;
      m_pNode = m_pGrid->GetCellHead(m_lColumn, m_lRow);
      m_bInCell = true;
    } else if (m_pNode != nullptr) {
      m_pNode = m_pNode->pNext;
    }
    if (m_pNode == nullptr) {
      m_bInCell = false;
      continue;
    }
    SEntity* entity = m_pNode->pEntity;
    if (entity == nullptr) continue;
    if (g_QuerySkipSelected && IsEditorEntitySelected(entity)) continue;
    if (m_pMarks->Mark(entity)) return entity;
  }
}

void CEditorShapeCellQuery::End() {
  if (m_pMarks != nullptr) ReleaseQueryMarkBuffer(m_pMarks);
  m_pMarks = nullptr;
}
