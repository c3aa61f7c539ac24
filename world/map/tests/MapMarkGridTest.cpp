// The byte mark grids of the maps: made zeroed per map, remade at another
// size, read back by cell, refused at sizes that cannot be held.
#include <gtest/gtest.h>

#include "world/map/MapMarkGrid.h"

namespace {

EntityId MapId(WORD slot, DWORD unique) {
  EntityId id;
  id.wId = slot;
  id.uqId = unique;
  return id;
}

class MapMarkGridTest : public ::testing::Test {
 protected:
  void TearDown() override { CMapMarkGrid::ReleaseAll(); }
};

TEST_F(MapMarkGridTest, AGridIsMadeZeroedPerMapAndKeepsItsMarks) {
  BYTE* a = CMapMarkGrid::Get(MapId(3, 77), 4, 3);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a[i], 0);
  a[2 * 4 + 1] = 1;
  EXPECT_EQ(CMapMarkGrid::MarkAt(MapId(3, 77), 1, 2), 1);
  EXPECT_EQ(CMapMarkGrid::MarkAt(MapId(3, 77), 2, 1), 0);
  // Another map has its own grid; the same map at the same size the same.
  EXPECT_NE(CMapMarkGrid::Get(MapId(4, 77), 4, 3), a);
  EXPECT_EQ(CMapMarkGrid::Get(MapId(3, 77), 4, 3), a);
  EXPECT_EQ(CMapMarkGrid::MarkAt(MapId(3, 77), 1, 2), 1);
  EXPECT_EQ(CMapMarkGrid::GetGridCount(), 2u);
}

TEST_F(MapMarkGridTest, AnotherSizeRemakesTheGridZeroed) {
  CMapMarkGrid::Get(MapId(1, 1), 2, 2)[3] = 1;
  const BYTE* b = CMapMarkGrid::Get(MapId(1, 1), 3, 2);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], 0);
  LONG w = 0;
  LONG h = 0;
  EXPECT_EQ(CMapMarkGrid::Find(MapId(1, 1), &w, &h), b);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
}

TEST_F(MapMarkGridTest, CellsOutsideAndMapsWithoutAGridReadZero) {
  CMapMarkGrid::Get(MapId(1, 1), 2, 2)[0] = 1;
  const struct {
    LONG x, y;
  } outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}};
  for (const auto& c : outside) EXPECT_EQ(CMapMarkGrid::MarkAt(MapId(1, 1), c.x, c.y), 0) << c.x << "," << c.y;
  LONG w = 5;
  LONG h = 5;
  EXPECT_EQ(CMapMarkGrid::Find(MapId(9, 9), &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(MapMarkGridTest, SizesThatCannotBeHeldAreRefused) {
  EXPECT_EQ(CMapMarkGrid::Get(MapId(1, 1), 0, 5), nullptr);
  EXPECT_EQ(CMapMarkGrid::Get(MapId(1, 1), 5, -1), nullptr);
  // At the limit and one row past it.
  EXPECT_NE(CMapMarkGrid::Get(MapId(1, 1), 4096, CMapMarkGrid::kMaxCells / 4096), nullptr);
  EXPECT_EQ(CMapMarkGrid::Get(MapId(2, 1), 4096, CMapMarkGrid::kMaxCells / 4096 + 1), nullptr);
}

}  // namespace
