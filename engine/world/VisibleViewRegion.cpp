/*
 * Converts the visible area's row spans into a region and tests single cells against the same
 * spans, both taking a (0, 0) span as a row without cells.
 */
#include "engine/world/VisibleViewRegion.h"

#include "world/map/VisibleArea.h"

SW3ViewRegion ViewRegionFromVisibleArea(const CVisibleArea& area) {
  SW3ViewRegion region;
  if (area.dwCellTotal == 0 || area.iLastRow < area.iFirstRow) return region;
  const LONG rows = area.iLastRow - area.iFirstRow + 1;
  // More rows than the span limit give the empty region before any span is read.
  if (rows > kVisibleAreaMaxRows) return region;
  region.firstRow = area.iFirstRow;
  region.lastRow = area.iLastRow;
  region.firstColumn.reserve(static_cast<std::size_t>(rows));
  region.lastColumn.reserve(static_cast<std::size_t>(rows));
  for (LONG i = 0; i < rows; ++i) {
    const LONG left = area.aiSpans[i][0], right = area.aiSpans[i][1];
    const bool empty = left == 0 && right == 0;
    region.firstColumn.push_back(empty ? 0 : left);
    // Last column -1 lies below first column 0, so a walk from first to last runs zero times
    // instead of visiting cell 0.
    region.lastColumn.push_back(empty ? -1 : right);
  }
  return region;
}

bool IsCellInVisibleArea(const CVisibleArea& area, LONG x, LONG y) {
  if (area.dwCellTotal == 0 || y < area.iFirstRow || y > area.iLastRow) return false;
  // Spans count from the first row: with iFirstRow 10, y 12 reads aiSpans[2].
  const LONG i = y - area.iFirstRow;
  if (i >= kVisibleAreaMaxRows) return false;
  const LONG left = area.aiSpans[i][0], right = area.aiSpans[i][1];
  if (left == 0 && right == 0) return false;
  return x >= left && x <= right;
}
