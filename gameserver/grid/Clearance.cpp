/*
 * Works out, per movement class, how large an empty aligned square (2, 4 or 8 cells a side) holds
 * a given anchor cell, and keeps the answer as one byte per cell. A change to a map cell goes
 * through MarkShape, which raises or lowers the counts of the anchors whose footprint covers that
 * cell; the counts feed a four-level pyramid in blocks of 8 x 8 anchors. Counts change at once,
 * but bytes wait: block, layer and set are marked dirty, and PendingGridUpdates::Flush redraws the
 * marked blocks. Until then the byte planes are stale, while the pyramid and the cells'
 * aFootprintBlocked are current.
 */
#include "gameserver/grid/Clearance.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "world/shapes/GridShape.h"

ClearanceClassTable g_ClearanceClassTable;

namespace {

DWORD g_dwQueuedRegions = 0;

// Callers rely on the zero fill: new blocks start with empty counts and clean dirty marks, and new
// planes with zeros.
void* ClearanceAlloc(std::size_t size) {
  return XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr);
}

// A class without a factor table, a terrain class beyond the table and a factor of exactly 0 all
// block.
bool LayerTerrainBlocks(const SMoveClass* c, BYTE terrainClass) {
  return c->pCodeFactors == nullptr || terrainClass >= kTerrainClassCount || c->pCodeFactors[terrainClass] == 0.0f;
}

}  // namespace

// Has to run before the first ClearanceSet exists. Clearing the waiting list leaves m_bPending set
// in a set that had queued, and Enqueue would then skip that set.
void ClearanceClassTable::Init() {
  iCount = kClearanceLayerCount;
  for (int k = 0; k < kClearanceLayerCount; ++k) {
    aiClassIndex[k] = k;
    apClasses[k] = GetMoveClass(k);
  }
  waiting.clear();
}

void ClearanceClassTable::Forget(ClearanceSet* set) {
  waiting.erase(std::remove(waiting.begin(), waiting.end(), set), waiting.end());
}

// Marks all blocks dirty, so the first flush draws the whole layer. This also queues the owning
// set while its constructor is still running.
void ClearanceLayer::Init(ClearanceSet* set, const SMoveClass* moveClass, int index) {
  m_pSet = set;
  m_pClass = moveClass;
  m_iIndex = index;
  m_iBlocksX = set->m_iBlocksX;
  m_iBlocksY = set->m_iBlocksY;
  const std::size_t count = static_cast<std::size_t>(m_iBlocksX) * m_iBlocksY;
  m_pBlocks = static_cast<SClearanceBlock*>(ClearanceAlloc(count * sizeof(SClearanceBlock)));
  m_DirtyBlocks.clear();
  // A block enters the list once at most between rebuilds, so this capacity is enough and marking
  // never reallocates.
  m_DirtyBlocks.reserve(count);
  for (LONG by = 0; by < m_iBlocksY; ++by)
    for (LONG bx = 0; bx < m_iBlocksX; ++bx) {
      SClearanceBlock* block = &m_pBlocks[by * m_iBlocksX + bx];
      block->x = static_cast<SHORT>(bx);
      block->y = static_cast<SHORT>(by);
      MarkBlockDirty(block);
    }
}

void ClearanceLayer::Release() {
  m_DirtyBlocks.clear();
  XxxFree(m_pBlocks);
  m_pBlocks = nullptr;
  m_ucDirty = 0;
}

SClearanceBlock* ClearanceLayer::BlockAt(LONG x, LONG y) {
  // Tested before dividing, because integer division rounds towards zero: x = -1 would otherwise
  // give block 0.
  if (x < 0 || y < 0) return nullptr;
  const LONG bx = x / kClearanceBlockSide;
  const LONG by = y / kClearanceBlockSide;
  if (bx >= m_iBlocksX || by >= m_iBlocksY) return nullptr;
  return &m_pBlocks[by * m_iBlocksX + bx];
}

// Level 0 counts the reasons that block one anchor; a higher level counts the non-empty squares
// below it. A change climbs only when a count leaves or reaches zero. The first block on anchor
// (5, 2) raises (5, 2), (2, 1), (1, 0) and (0, 0) on levels 0 to 3; a second one on that anchor
// stops at level 0. The delta must be 1 or -1, since a larger step would be passed up whole and
// spoil the counts above.
void ClearanceLayer::AddToPyramid(SClearanceBlock* block, int level, int column, int row, int delta) {
  for (;;) {
    BYTE& count = block->Count(level, column, row);
    const BYTE old = count;
    count = static_cast<BYTE>(old + delta);
    if (level == 3 || (old == 0) == (count == 0)) return;
    ++level;
    column /= 2;
    row /= 2;
  }
}

// The block's own mark keeps it from being listed twice. The layer is marked too, which queues the
// set, so a listed block is reached by the next flush.
void ClearanceLayer::MarkBlockDirty(SClearanceBlock* block) {
  if (block->ucDirty != 0) return;
  m_pSet->MarkLayerDirty(this);
  block->ucDirty = 1;
  m_DirtyBlocks.push_back(block);
}

// The cell blocks each anchor from which the class's shape would cover it, so the shape's offsets
// are subtracted: with an offset of (1, 0), cell (5, 2) counts against anchor (4, 2). The cell
// itself may lie beyond the grid's edge, as Seed uses it. Each call with 1 needs a later call with
// -1 for the same reason, or the anchor stays blocked.
void ClearanceLayer::MarkShape(LONG x, LONG y, int delta) {
  const CGridShape* shape = FindGridShape(m_pClass->ucShape);
  CMapGrid* grid = m_pSet->m_pGrid;
  const int counter = m_pClass->iLayerC;
  for (int i = 0; i < shape->iNumCells; ++i) {
    const LONG ax = x - shape->pCells[i].x;
    const LONG ay = y - shape->pCells[i].y;
    if (ax < 0 || ay < 0) continue;
    SClearanceBlock* block = BlockAt(ax, ay);
    if (block == nullptr) continue;
    MarkBlockDirty(block);
    AddToPyramid(block, 0, ax % kClearanceBlockSide, ay % kClearanceBlockSide, delta);
    SMapGridCell* cell = grid->GetCell(m_pClass->ucLayer, ax, ay);
    // The same count is kept in the map cell for classes with a counter of 0 to 2; TestStepQuick
    // takes zero there as a free footprint.
    if (cell != nullptr && counter >= 0 && counter < 3)
      cell->aFootprintBlocked[counter] = static_cast<BYTE>(cell->aFootprintBlocked[counter] + delta);
  }
}

void ClearanceLayer::DrawBlock(const SClearanceBlock* block) {
  // Each 2 x 2 square of the block gets the level of the largest empty
  // aligned square holding it (3, 2 or 1; 0 when it is occupied itself).
  // The block's bytes are laid out here, a row of squares at a time, and
  // copied row by row, cut at the grid's edge.
  auto* counts = const_cast<SClearanceBlock*>(block);
  BYTE values[kClearanceBlockSide][kClearanceBlockSide];
  if (counts->Count(3, 0, 0) == 0) {
    std::memset(values, 3, sizeof values);
  } else {
    for (int row = 0; row < kClearanceBlockSide / 2; ++row) {
      BYTE* line = values[row * 2];
      for (int column = 0; column < kClearanceBlockSide / 2; ++column) {
        // The larger square is asked first. If only anchor (5, 2) is blocked, its 2 x 2 square
        // gets 0, the other three squares in that 4 x 4 quarter get 1, and the remaining quarters
        // get 2.
        const BYTE value = counts->Count(2, column / 2, row / 2) == 0 ? 2 : counts->Count(1, column, row) == 0 ? 1 : 0;
        line[column * 2] = line[column * 2 + 1] = value;
      }
      std::memcpy(values[row * 2 + 1], line, kClearanceBlockSide);
    }
  }
  WriteBlockBytes(block, values);
}

// The part of a block that lies inside the grid. With 20 columns, block column 2 starts at 16 and
// is 4 wide.
void ClearanceLayer::BlockExtent(LONG bx, LONG by, LONG* width, LONG* height) const {
  const CMapGrid* grid = m_pSet->m_pGrid;
  *width = std::clamp<LONG>(static_cast<LONG>(grid->m_dwColumns) - bx * kClearanceBlockSide, 0, kClearanceBlockSide);
  *height = std::clamp<LONG>(static_cast<LONG>(grid->m_dwRows) - by * kClearanceBlockSide, 0, kClearanceBlockSide);
}

void ClearanceLayer::WriteBlockBytes(const SClearanceBlock* block, const BYTE (&values)[kClearanceBlockSide][kClearanceBlockSide]) {
  CMapGrid* grid = m_pSet->m_pGrid;
  LONG width = 0;
  LONG height = 0;
  BlockExtent(block->x, block->y, &width, &height);
  if (width == 0 || height == 0) return;
  // The planes of the classes lie one after another, so the class index picks the plane, not the
  // map layer the class moves on.
  BYTE* plane = grid->m_pClearance + static_cast<std::size_t>(m_iIndex) * grid->m_dwCellsPerLayer;
  BYTE* to = plane + static_cast<std::size_t>(block->y * kClearanceBlockSide) * grid->m_dwColumns +
             block->x * kClearanceBlockSide;
  if (width == kClearanceBlockSide) {
    // A whole row of the block: a copy of known size.
    for (LONG y = 0; y < height; ++y, to += grid->m_dwColumns) std::memcpy(to, values[y], kClearanceBlockSide);
    return;
  }
  for (LONG y = 0; y < height; ++y, to += grid->m_dwColumns)
    std::memcpy(to, values[y], static_cast<std::size_t>(width));
}

// Cells of the block beyond the grid's edge read as 0, the value of an occupied square. The
// clearance plane must exist, and changes not yet flushed are not in it.
void ClearanceLayer::ReadBlockBytes(const SClearanceBlock* block, BYTE (&values)[kClearanceBlockSide][kClearanceBlockSide]) const {
  std::memset(values, 0, sizeof values);
  const CMapGrid* grid = m_pSet->m_pGrid;
  LONG width = 0;
  LONG height = 0;
  BlockExtent(block->x, block->y, &width, &height);
  const BYTE* plane = grid->m_pClearance + static_cast<std::size_t>(m_iIndex) * grid->m_dwCellsPerLayer;
  const BYTE* from = plane + static_cast<std::size_t>(block->y * kClearanceBlockSide) * grid->m_dwColumns +
                     block->x * kClearanceBlockSide;
  for (LONG y = 0; y < height; ++y, from += grid->m_dwColumns)
    std::memcpy(values[y], from, static_cast<std::size_t>(width));
}

// Marks are cleared even when there is no plane to draw to, so later changes can mark the layer
// and its blocks again.
void ClearanceLayer::Rebuild() {
  m_ucDirty = 0;
  for (SClearanceBlock* block : m_DirtyBlocks) {
    block->ucDirty = 0;
    if (m_pSet->m_pGrid->m_pClearance != nullptr) DrawBlock(block);
  }
  m_DirtyBlocks.clear();
}

// Flags the top left cell of each empty square with the bit of its size: clearance 2 at cell (4,
// 8) sets value 2, as both coordinates divide by 4. It reads the drawn bytes, so pending changes
// have to be flushed first.
void ClearanceLayer::FillCornerFlags() {
  CMapGrid* grid = m_pSet->m_pGrid;
  if (grid->m_pClearance == nullptr || grid->m_pCornerFlags == nullptr) return;
  const std::size_t offset = static_cast<std::size_t>(m_iIndex) * grid->m_dwCellsPerLayer;
  const BYTE* clearance = grid->m_pClearance + offset;
  BYTE* corners = grid->m_pCornerFlags + offset;
  std::memset(corners, 0, grid->m_dwCellsPerLayer);
  for (DWORD y = 0; y < grid->m_dwRows; ++y)
    for (DWORD x = 0; x < grid->m_dwColumns; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * grid->m_dwColumns + x;
      const BYTE c = clearance[i];
      if (c == 0 || c > 3) continue;
      const DWORD side = 1u << c;
      if (x % side == 0 && y % side == 0) corners[i] = static_cast<BYTE>(corners[i] | (1u << (c - 1)));
    }
}

// Reads the live counts instead of the clearance bytes, so it needs no flush. Squares that cross
// the grid's edge are cut there.
void ClearanceLayer::OrSquares(int level, bool wantEmpty, BYTE value) {
  CMapGrid* grid = m_pSet->m_pGrid;
  const int perSide = kPyramidLevelSide[level];
  const LONG side = 1 << level;
  for (LONG b = 0; b < m_iBlocksX * m_iBlocksY; ++b) {
    SClearanceBlock* block = &m_pBlocks[b];
    for (int row = 0; row < perSide; ++row)
      for (int column = 0; column < perSide; ++column) {
        if ((block->Count(level, column, row) == 0) != wantEmpty) continue;
        const LONG x0 = block->x * kClearanceBlockSide + column * side;
        const LONG y0 = block->y * kClearanceBlockSide + row * side;
        for (LONG y = y0; y < y0 + side && static_cast<DWORD>(y) < grid->m_dwRows; ++y)
          for (LONG x = x0; x < x0 + side && static_cast<DWORD>(x) < grid->m_dwColumns; ++x) {
            BYTE& cell = grid->m_pDisplayPlane[static_cast<std::size_t>(y) * grid->m_dwColumns + x];
            cell = static_cast<BYTE>(cell | value);
          }
      }
  }
}

// Sizes add up: a cell in an empty 8 x 8 square gets 1 + 2 + 4 = 7, one whose largest empty square
// is 4 x 4 gets 3. The plane is shared by all layers, so each call replaces what another layer
// drew.
void ClearanceLayer::FillEmptyFlags() {
  CMapGrid* grid = m_pSet->m_pGrid;
  if (grid->m_pDisplayPlane == nullptr || m_pBlocks == nullptr) return;
  std::memset(grid->m_pDisplayPlane, 0, grid->m_dwCellsPerLayer);
  OrSquares(1, true, 1);
  OrSquares(2, true, 2);
  OrSquares(3, true, 4);
}

// The value is 4 at any level. Without clearFirst the squares are added to what the plane already
// shows.
void ClearanceLayer::FillOccupiedFlags(int level, bool clearFirst) {
  CMapGrid* grid = m_pSet->m_pGrid;
  if (grid->m_pDisplayPlane == nullptr || m_pBlocks == nullptr || level < 0 || level > 3) return;
  if (clearFirst) std::memset(grid->m_pDisplayPlane, 0, grid->m_dwCellsPerLayer);
  OrSquares(level, false, 4);
}

ClearanceSet::ClearanceSet(CMapGrid* grid) : m_pGrid(grid) {
  // Blocks are rounded up so that every cell has one; the anchors of a block
  // that lie outside the grid count as blocked for good.
  m_iBlocksX = static_cast<LONG>((grid->m_dwColumns + kClearanceBlockSide - 1) / kClearanceBlockSide);
  m_iBlocksY = static_cast<LONG>((grid->m_dwRows + kClearanceBlockSide - 1) / kClearanceBlockSide);
  m_iBlockCount = m_iBlocksX * m_iBlocksY;
  grid->m_pClearance = static_cast<BYTE*>(
      ClearanceAlloc(static_cast<std::size_t>(kClearanceLayerCount) * grid->m_dwCellsPerLayer));
  grid->m_pCornerFlags = static_cast<BYTE*>(
      ClearanceAlloc(static_cast<std::size_t>(kClearanceLayerCount) * grid->m_dwCellsPerLayer));
  grid->m_pDisplayPlane = static_cast<BYTE*>(ClearanceAlloc(grid->m_dwCellsPerLayer));
  for (int k = 0; k < kClearanceLayerCount; ++k) {
    // Falls back to the class list when the table has no entry. A layer with no class, or whose
    // class moves on a map layer this grid lacks, is not seeded and its counts stay zero.
    const SMoveClass* moveClass = g_ClearanceClassTable.apClasses[k];
    if (moveClass == nullptr) moveClass = GetMoveClass(k);
    m_aLayers[k].Init(this, moveClass, k);
    if (moveClass != nullptr && moveClass->ucLayer < grid->m_ucLayerCount) Seed(m_aLayers[k]);
  }
}

ClearanceSet::~ClearanceSet() {
  // The set may still be queued, from its construction or a later change; left in the list, it
  // would be flushed after its end.
  g_ClearanceClassTable.Forget(this);
  for (ClearanceLayer& layer : m_aLayers) layer.Release();
  m_DirtyLayers.clear();
  XxxFree(m_pGrid->m_pClearance);
  m_pGrid->m_pClearance = nullptr;
  XxxFree(m_pGrid->m_pCornerFlags);
  m_pGrid->m_pCornerFlags = nullptr;
  XxxFree(m_pGrid->m_pDisplayPlane);
  m_pGrid->m_pDisplayPlane = nullptr;
}

void ClearanceSet::Seed(ClearanceLayer& layer) {
  const SMoveClass* c = layer.m_pClass;
  const LONG columns = static_cast<LONG>(m_pGrid->m_dwColumns);
  const LONG rows = static_cast<LONG>(m_pGrid->m_dwRows);
  // The level-0 counts of anchors outside the grid.
  for (LONG y = 0; y < m_iBlocksY * kClearanceBlockSide; ++y)
    for (LONG x = 0; x < m_iBlocksX * kClearanceBlockSide; ++x) {
      if (x < columns && y < rows) continue;
      // Goes to the pyramid directly, as these anchors have no map cell. With 20 columns there are
      // 3 blocks, and anchors 20 to 23 get a count that nothing takes away, so a square reaching
      // over the edge never counts as empty.
      SClearanceBlock* block = layer.BlockAt(x, y);
      layer.AddToPyramid(block, 0, x % kClearanceBlockSide, y % kClearanceBlockSide, 1);
    }
  // Footprint cells beyond the grid's edge block the anchors they belong to.
  const CGridShape* shape = FindGridShape(c->ucShape);
  const LONG reachX = shape != nullptr ? shape->iMaxX : 0;
  const LONG reachY = shape != nullptr ? shape->iMaxY : 0;
  // With iMaxX of 1, column x = columns is walked as well, and it blocks the anchors in the last
  // column whose shape would stick out.
  for (LONG y = 0; y < rows + reachY; ++y)
    for (LONG x = 0; x < columns + reachX; ++x)
      if (x >= columns || y >= rows) layer.MarkShape(x, y, 1);
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < columns; ++x) {
      const SMapGridCell* cell = m_pGrid->GetCell(c->ucLayer, x, y);
      // Each reason counts separately, so one can go while the others still block: a cell with
      // kCellBlocked and two entities counts 3, and 2 once an entity leaves.
      int blocked = 0;
      if ((cell->dwFlags & kCellBlocked) != 0) ++blocked;
      if (cell->ucObstacle != 0) ++blocked;
      if (LayerTerrainBlocks(c, cell->ucTerrainClass)) ++blocked;
      if (cell->ucLevel >= c->ucMaxSlope) ++blocked;
      for (const SGridEntityLink* link = static_cast<const SGridEntityLink*>(cell->pEntities); link != nullptr;
           link = link->pNext)
        ++blocked;
      // Repeated single steps, because AddToPyramid is exact only for a delta of 1 or -1.
      for (int n = 0; n < blocked; ++n) layer.MarkShape(x, y, 1);
    }
}

// Reaches all classes that move on the map layer. The delta is 1 for a reason that appears and -1
// for one that goes.
void ClearanceSet::AdjustCounts(LONG x, LONG y, int layer, int delta) {
  for (ClearanceLayer& l : m_aLayers)
    if (l.m_pClass != nullptr && l.m_pClass->ucLayer == layer) l.MarkShape(x, y, delta);
}

// Call it before the new class is stored in the cell: the old state is read from there, and if
// both were the same no count would change.
void ClearanceSet::OnTerrainClassChange(LONG x, LONG y, int layer, BYTE newClass) {
  const SMapGridCell* cell = m_pGrid->GetCell(layer, x, y);
  if (cell == nullptr) return;
  for (ClearanceLayer& l : m_aLayers) {
    if (l.m_pClass == nullptr || l.m_pClass->ucLayer != layer) continue;
    const bool was = LayerTerrainBlocks(l.m_pClass, cell->ucTerrainClass);
    const bool now = LayerTerrainBlocks(l.m_pClass, newClass);
    if (was != now) l.MarkShape(x, y, now ? 1 : -1);
  }
}

// Also needs the old level still in the cell. With ucMaxSlope 3, going from 2 to 3 adds a block, 3
// to 5 changes nothing and 5 to 1 takes the block away.
void ClearanceSet::OnLevelChange(LONG x, LONG y, int layer, BYTE newLevel) {
  const SMapGridCell* cell = m_pGrid->GetCell(layer, x, y);
  if (cell == nullptr) return;
  for (ClearanceLayer& l : m_aLayers) {
    if (l.m_pClass == nullptr || l.m_pClass->ucLayer != layer) continue;
    const bool was = cell->ucLevel >= l.m_pClass->ucMaxSlope;
    const bool now = newLevel >= l.m_pClass->ucMaxSlope;
    if (was != now) l.MarkShape(x, y, now ? 1 : -1);
  }
}

void ClearanceSet::MarkLayerDirty(ClearanceLayer* layer) {
  if (layer->m_ucDirty != 0) return;
  layer->m_ucDirty = 1;
  m_DirtyLayers.push_back(layer);
  Enqueue();
}

void ClearanceSet::Enqueue() {
  if (m_bPending != 0) return;
  m_bPending = 1;
  g_ClearanceClassTable.waiting.push_back(this);
}

void ClearanceSet::Flush() {
  // Cleared before the rebuild, so that a change from here on queues the set again.
  m_bPending = 0;
  for (ClearanceLayer* layer : m_DirtyLayers) layer->Rebuild();
  m_DirtyLayers.clear();
}

namespace PendingGridUpdates {

void Flush() {
  // The waiting list is taken whole (a set flushed could queue again) and
  // gets the spare storage in its place: with the two kept, queueing
  // allocates nothing.
  static std::vector<ClearanceSet*> s_ClearanceSpare;
  std::vector<ClearanceSet*> sets;
  sets.swap(s_ClearanceSpare);
  sets.swap(g_ClearanceClassTable.waiting);
  for (ClearanceSet* set : sets) set->Flush();
  // Clearing keeps the storage, and the spare has to be empty because the next flush makes it the
  // waiting list. A set queued during the loop above is already in the new list and waits for the
  // next flush.
  sets.clear();
  sets.swap(s_ClearanceSpare);
}

// The sector graph is told at once; nothing is stored for Flush, and the clearance counts are not
// touched. The counter also rises for a null grid and is never reset.
void QueueRegion(CMapGrid* grid, LONG x, LONG y, int layer) {
  if (grid != nullptr) SectorGraph::OnCellChanged(grid->m_pSectorGraph, x, y, layer);
  ++g_dwQueuedRegions;
}

DWORD QueuedRegionCount() { return g_dwQueuedRegions; }

}  // namespace PendingGridUpdates
