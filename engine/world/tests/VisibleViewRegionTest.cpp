/*
 * Turns hand-filled row spans of a CVisibleArea into an SW3ViewRegion and also tests single cells
 * against the area directly. Spans are indexed by the row minus iFirstRow, and both ends of a span
 * are inclusive. A row without visible cells becomes the span 0 to -1, which no column can
 * satisfy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/world/VisibleViewRegion.h"
#include "world/map/VisibleArea.h"

namespace {

TEST(VisibleViewRegion, RowsAndSpansOfTheArea) {
  auto area = std::make_unique<CVisibleArea>();
  area->iFirstRow = 5;
  area->iLastRow = 8;
  area->aiSpans[0][0] = 3;
  area->aiSpans[0][1] = 9;
  // Row 6 has no visible cell.
  area->aiSpans[2][0] = 2;
  area->aiSpans[2][1] = 4;
  area->aiSpans[3][0] = 0;
  area->aiSpans[3][1] = 1;
  // The inclusive widths of the three filled rows: 9-3+1, 4-2+1 and 1-0+1.
  area->dwCellTotal = 7 + 3 + 2;
  const SW3ViewRegion region = ViewRegionFromVisibleArea(*area);
  EXPECT_EQ(region.firstRow, 5);
  EXPECT_EQ(region.lastRow, 8);
  EXPECT_EQ(region.firstColumn, (std::vector<LONG>{3, 0, 2, 0}));
  EXPECT_EQ(region.lastColumn, (std::vector<LONG>{9, -1, 4, 1}));
  EXPECT_TRUE(region.Contains(3, 5));
  // Column 0 passes the lower bound of the empty row, so the last column of -1 has to reject it.
  EXPECT_FALSE(region.Contains(0, 6));
  EXPECT_TRUE(region.Contains(0, 8));
  EXPECT_FALSE(region.Contains(0, 9));
}

TEST(VisibleViewRegion, AnAreaWithoutCellsIsEmpty) {
  auto area = std::make_unique<CVisibleArea>();
  const SW3ViewRegion region = ViewRegionFromVisibleArea(*area);
  EXPECT_LT(region.lastRow, region.firstRow);
  EXPECT_TRUE(region.firstColumn.empty());
  EXPECT_FALSE(region.Contains(0, 0));
}

TEST(VisibleViewRegion, ACellIsInTheAreaInsideItsRowsSpan) {
  auto area = std::make_unique<CVisibleArea>();
  area->iFirstRow = 5;
  area->iLastRow = 7;
  area->dwCellTotal = 9;
  area->aiSpans[0][0] = 3;
  area->aiSpans[0][1] = 6;
  // Row 6 has no visible cell.
  area->aiSpans[2][0] = 2;
  area->aiSpans[2][1] = 3;
  struct SCase {
    LONG x, y;
    bool in;
  };
  const SCase cases[] = {{3, 5, true},  {6, 5, true},  {2, 5, false}, {7, 5, false}, {0, 6, false},
                         {2, 7, true},  {3, 7, true},  {4, 7, false}, {3, 4, false}, {3, 8, false}};
  for (const SCase& c : cases) EXPECT_EQ(IsCellInVisibleArea(*area, c.x, c.y), c.in) << c.x << " " << c.y;
  // The spans still hold (3, 5); a cell total of zero alone makes the area empty.
  area->dwCellTotal = 0;
  EXPECT_FALSE(IsCellInVisibleArea(*area, 3, 5));
}

}  // namespace
