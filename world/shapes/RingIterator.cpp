/*
 * Start turns a position and radius into a centre, a grid size and an end index into the shape's
 * sorted offsets; Next steps through them, so Start must come first. The offsets are borrowed from
 * the shape's range vector, which must outlive the walk.
 */
#include "world/shapes/RingIterator.h"

#include <algorithm>

#include "world/entities/WorldAccess.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"

void CRingIterator::Start(const MapPos& pos, int radius, int tableIndex, int step) {
  m_iStep = step < 1 ? 1 : step;
  const int r = radius & 0xFF;
  int steps = r / m_iStep;
  if (steps == 0 && r != 0) steps = 1;
  m_iSteps = std::min(steps, kMaxSteps);
  // Division drops the remainder: x 13 with step 4 gives centre 3, so offset 0 yields cell 12, not
  // 13.
  m_iCentreX = pos.sp.x / m_iStep;
  m_iCentreY = pos.sp.y / m_iStep;
  m_sLevel = pos.sp.level;
  m_iIndex = 0;
  m_iEnd = 0;
  m_pCells = nullptr;
  m_fDistance = 0.0f;
  // Without grid info the size stays zero and Next rejects every cell.
  m_iWidth = m_iHeight = 0;
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  CMapGrid* grid = pos.GetMapGrid();
  if (access != nullptr && grid != nullptr && access->GetMapGridInfo(grid, &info)) {
    m_iWidth = info.width;
    m_iHeight = info.height;
  }
  const CGridShape* shape = FindGridShape(tableIndex);
  const RangeVector* rv = shape != nullptr ? shape->pRangeVector : nullptr;
  if (rv == nullptr) return;
  m_pCells = rv->pRangeCells;
  // Counts are cumulative, so this one entry ends the walk after the outermost ring.
  m_iEnd = rv->aiCount[std::min(m_iSteps, static_cast<int>(rv->iRange))];
}

bool CRingIterator::Next(CellPos* out) {
  while (m_iIndex < m_iEnd) {
    const RangeCell& cell = m_pCells[m_iIndex++];
    m_fDistance = cell.fDistance;
    const LONG x = (m_iCentreX + cell.dx) * m_iStep;
    const LONG y = (m_iCentreY + cell.dy) * m_iStep;
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) continue;
    out->x = static_cast<SHORT>(x);
    out->y = static_cast<SHORT>(y);
    out->level = m_sLevel;
    return true;
  }
  return false;
}
