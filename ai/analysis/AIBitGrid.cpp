/*
 * Lays a bit mask over a rectangle of map cells and answers or sets single cells in it. Setup
 * fixes the size and origin first; the cell calls take coordinates already counted from that
 * origin and do not apply it themselves.
 */
#include "ai/analysis/AIBitGrid.h"

#include "ai/objects/AIChainElement.h"
#include "core/errors/XxxException.h"
#include "world/math/WorldIds.h"

void CAIBitGrid::Init() {
  Free();
  bitCount = 0;
  fromScratch = 0;
  width = 0;
  height = 0;
  m_ucCellSize = 0;
  m_sOriginX = 0;
  m_sOriginY = 0;
}

void CAIBitGrid::Setup(CAIPlayer* player, DWORD newWidth, DWORD newHeight, BYTE cellSize, const MapPos& centre) {
  Init();
  width = static_cast<LONG>(newWidth);
  height = static_cast<LONG>(newHeight);
  m_ucCellSize = cellSize;
  if (centre.IsValid()) {
    const CellPos cell = centre.GetCell();
    const SHORT divisor = cellSize != 0 ? cellSize : 1;
    m_sOriginX = static_cast<SHORT>(cell.x / divisor);
    m_sOriginY = static_cast<SHORT>(cell.y / divisor);
  }
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits.
  const unsigned long long bits = static_cast<unsigned long long>(newWidth) * newHeight;
  if (bits == 0 || bits > 0x7FFFFFFFull) return;
  const DWORD bytes = static_cast<DWORD>(WordCount(static_cast<LONG>(bits))) * sizeof(DWORD);
  try {
    words = static_cast<DWORD*>(AIAllocObject(player, bytes, "CAIBitGrid"));
  } catch (const CXxxCException&) {
    // The memory could not supply the words: an empty grid.
    words = nullptr;
    return;
  }
  bitCount = static_cast<LONG>(bits);
}

// The test of the words is needed beside the ranges, because a Setup that got no memory leaves
// width and height set.
bool CAIBitGrid::HoldsCell(LONG x, LONG y) const {
  return words != nullptr && x >= 0 && y >= 0 && x < width && y < height;
}

bool CAIBitGrid::TestCell(LONG x, LONG y) const { return HoldsCell(x, y) && Test2D(x, y); }

void CAIBitGrid::SetCell(LONG x, LONG y) {
  if (HoldsCell(x, y)) Set2D(x, y);
}
