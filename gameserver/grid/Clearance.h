// Clearance of a map grid: for each of three movement classes, a pyramid of
// blocked counts per 8 x 8 block of anchors, from which the grid's clearance
// bytes are redrawn (the largest empty aligned square around each cell:
// 1 for 2 x 2, 2 for 4 x 4, 3 for 8 x 8, else 0). Changes only mark blocks
// dirty; the bytes are redrawn when the pending updates are flushed.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMapGrid;
class ClearanceSet;
struct SMoveClass;

inline constexpr int kClearanceLayerCount = 3;
inline constexpr int kClearanceBlockSide = 8;
// Offsets of the levels' counts in a block's count array.
inline constexpr int kPyramidLevelOffset[4] = {0, 64, 80, 84};
inline constexpr int kPyramidLevelSide[4] = {8, 4, 2, 1};
inline constexpr int kPyramidCountSize = 85;

struct SClearanceBlock {
  SHORT x;
  SHORT y;
  BYTE ucDirty;
  BYTE aCounts[kPyramidCountSize];

  BYTE& Count(int level, int column, int row) {
    return aCounts[kPyramidLevelOffset[level] + row * kPyramidLevelSide[level] + column];
  }
};
static_assert(sizeof(SClearanceBlock) == 2 + 2 + 1 + kPyramidCountSize);

class ClearanceLayer {
 public:
  // Sizes the layer, gives every block its place and lists every block dirty.
  void Init(ClearanceSet* set, const SMoveClass* moveClass, int index);
  void Release();
  // Adds delta to a count and carries it up while the count turns between
  // zero and non-zero.
  void AddToPyramid(SClearanceBlock* block, int level, int column, int row, int delta);
  void MarkBlockDirty(SClearanceBlock* block);
  // Adds delta for every footprint anchor whose footprint covers (x, y).
  void MarkShape(LONG x, LONG y, int delta);
  // Rewrites the clearance bytes of the block from its counts.
  void DrawBlock(const SClearanceBlock* block);
  // The columns and rows of block (bx, by) that lie on the grid (fewer than
  // the block side for a block cut by the grid's edge).
  void BlockExtent(LONG bx, LONG by, LONG* width, LONG* height) const;
  // The block's clearance bytes, row by row: written as given (cut at the
  // grid's edge), or read (0 for the cells beyond it).
  void WriteBlockBytes(const SClearanceBlock* block, const BYTE (&values)[kClearanceBlockSide][kClearanceBlockSide]);
  void ReadBlockBytes(const SClearanceBlock* block, BYTE (&values)[kClearanceBlockSide][kClearanceBlockSide]) const;
  // Draws every dirty block and empties the chain.
  void Rebuild();
  // Rewrites the layer's corner-flag bytes from its clearance bytes: bit
  // c - 1 on each cell of clearance c (1 to 3) whose column and row are
  // multiples of the square's side, that is, the corner of an empty aligned
  // square of that size.
  void FillCornerFlags();
  // Rewrites the grid's display bytes from the layer's counts: 1 on every
  // cell of an empty 2 x 2 square, 2 of an empty 4 x 4, 4 of an empty 8 x 8
  // (or-ed together).
  void FillEmptyFlags();
  // Ors 4 into the display bytes of every occupied square of a level (1 to
  // 3), clearing them first when asked to.
  void FillOccupiedFlags(int level, bool clearFirst);
  SClearanceBlock* BlockAt(LONG x, LONG y);

  BYTE m_ucDirty = 0;
  LONG m_iBlocksX = 0;
  LONG m_iBlocksY = 0;
  const SMoveClass* m_pClass = nullptr;
  ClearanceSet* m_pSet = nullptr;
  int m_iIndex = 0;
  SClearanceBlock* m_pBlocks = nullptr;
  std::vector<SClearanceBlock*> m_DirtyBlocks;

 private:
  // Ors value into the display bytes of the squares of a level whose count
  // is zero (wantEmpty) or not.
  void OrSquares(int level, bool wantEmpty, BYTE value);
};

class ClearanceSet {
 public:
  // Sets up the three layers from the grid's present cells and allocates the
  // grid's clearance, corner-flag and display bytes.
  explicit ClearanceSet(CMapGrid* grid);
  ClearanceSet(const ClearanceSet&) = delete;
  ClearanceSet& operator=(const ClearanceSet&) = delete;
  ~ClearanceSet();

  // Grid cell (x, y) of a grid layer became blocked (+1) or free (-1).
  void AdjustCounts(LONG x, LONG y, int layer, int delta);
  // Called before the cell's terrain class or level is overwritten.
  void OnTerrainClassChange(LONG x, LONG y, int layer, BYTE newClass);
  void OnLevelChange(LONG x, LONG y, int layer, BYTE newLevel);
  void MarkLayerDirty(ClearanceLayer* layer);
  void Enqueue();
  void Flush();

  CMapGrid* m_pGrid;
  LONG m_iBlocksX = 0;
  LONG m_iBlocksY = 0;
  LONG m_iBlockCount = 0;
  ClearanceLayer m_aLayers[kClearanceLayerCount];
  std::vector<ClearanceLayer*> m_DirtyLayers;
  BYTE m_bPending = 0;

 private:
  void Seed(ClearanceLayer& layer);
};

// The classes of the three clearance layers and the sets waiting for a
// rebuild.
struct ClearanceClassTable {
  LONG iCount = 0;
  LONG aiClassIndex[kClearanceLayerCount] = {};
  const SMoveClass* apClasses[kClearanceLayerCount] = {};
  std::vector<ClearanceSet*> waiting;

  void Init();
  void Release() {}
  void Forget(ClearanceSet* set);
};
extern ClearanceClassTable g_ClearanceClassTable;

// The grid changes that wait for the next flush: the clearance sets to
// redraw and the cells whose path-finder region must be looked at again.
namespace PendingGridUpdates {
void Flush();
void QueueRegion(CMapGrid* grid, LONG x, LONG y, int layer);
// Region updates queued since start (the sector graph consumes them).
DWORD QueuedRegionCount();
}  // namespace PendingGridUpdates
