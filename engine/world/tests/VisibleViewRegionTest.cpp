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
  area->dwCellTotal = 7 + 3 + 2;
  const SW3ViewRegion region = ViewRegionFromVisibleArea(*area);
  EXPECT_EQ(region.firstRow, 5);
  EXPECT_EQ(region.lastRow, 8);
  EXPECT_EQ(region.firstColumn, (std::vector<LONG>{3, 0, 2, 0}));
  EXPECT_EQ(region.lastColumn, (std::vector<LONG>{9, -1, 4, 1}));
  EXPECT_TRUE(region.Contains(3, 5));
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

}  // namespace
