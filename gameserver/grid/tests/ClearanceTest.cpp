#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "gameserver/grid/tests/GridFixture.h"

namespace {

using Rows = std::vector<std::string>;

// Clearance bytes after the first flush: class 0 (1 x 1 on the ground),
// class 1 (2 x 2 on the ground), class 2 (2 x 2 in the air).
TEST(Clearance, BytesAfterFlush) {
  struct Case {
    const char* name;
    Rows map;
    Rows layer0;
    Rows layer1;
    Rows layer2;
  };
  const Rows open8(8, "........");
  const Rows threes(8, "33333333");
  // 2 x 2 anchors in the last column and row reach past the grid's edge.
  const Rows edge2 = {"22221100", "22221100", "22221100", "22221100",
                      "11111100", "11111100", "00000000", "00000000"};
  const Case cases[] = {
      {"open", open8, threes, edge2, edge2},
      {"one closed cell",
       {"........", "..#.....", "........", "........", "........", "........", "........", "........"},
       {"11002222", "11002222", "11112222", "11112222", "22222222", "22222222", "22222222", "22222222"},
       {"00001100", "00001100", "11111100", "11111100", "11111100", "11111100", "00000000", "00000000"},
       {"00001100", "00001100", "11111100", "11111100", "11111100", "11111100", "00000000", "00000000"}},
      {"class 1 closes the ground only",
       {"........", "........", "........", "........", "........", "........", "........", ".......1"},
       {"22222222", "22222222", "22222222", "22222222", "22221111", "22221111", "22221100", "22221100"},
       edge2,
       edge2},
      {"level 35 and bit 31",
       {"L.......", "........", "........", "........", "........", "........", "........", "......x."},
       {"00112222", "00112222", "11112222", "11112222", "22221111", "22221111", "22221100", "22221100"},
       {"00111100", "00111100", "11111100", "11111100", "11111100", "11111100", "00000000", "00000000"},
       edge2},
      // Ten columns: the second block column is cut by the grid's edge.
      {"edge blocks rounded up",
       Rows(10, ".........."),
       {"3333333311", "3333333311", "3333333311", "3333333311", "3333333311", "3333333311", "3333333311",
        "3333333311", "1111111111", "1111111111"},
       {"3333333300", "3333333300", "3333333300", "3333333300", "3333333300", "3333333300", "3333333300",
        "3333333300", "0000000000", "0000000000"},
       {"3333333300", "3333333300", "3333333300", "3333333300", "3333333300", "3333333300", "3333333300",
        "3333333300", "0000000000", "0000000000"}},
  };
  for (const Case& c : cases) {
    TextGrid g(c.map);
    EXPECT_EQ(g.Clearance(0), c.layer0) << c.name;
    EXPECT_EQ(g.Clearance(1), c.layer1) << c.name;
    EXPECT_EQ(g.Clearance(2), c.layer2) << c.name;
  }
}

// The clearance byte of a cell as the counts of its block's anchors give it:
// 3 when the anchors of its aligned 8 x 8 square are all free, else 2 for
// its free 4 x 4 square, 1 for its free 2 x 2 square, else 0.
BYTE ClearanceFromAnchors(ClearanceLayer& layer, LONG x, LONG y) {
  SClearanceBlock* block = layer.BlockAt(x, y);
  const int bx = static_cast<int>(x % kClearanceBlockSide);
  const int by = static_cast<int>(y % kClearanceBlockSide);
  const auto freeSquare = [&](int side) {
    const int cx = bx / side * side;
    const int cy = by / side * side;
    for (int row = cy; row < cy + side; ++row)
      for (int column = cx; column < cx + side; ++column)
        if (block->Count(0, column, row) != 0) return false;
    return true;
  };
  return freeSquare(8) ? 3 : freeSquare(4) ? 2 : freeSquare(2) ? 1 : 0;
}

void ExpectClearanceFromAnchors(TextGrid& g, const char* when) {
  for (int k = 0; k < kClearanceLayerCount; ++k) {
    ClearanceLayer& layer = g.grid->m_pClearanceSet->m_aLayers[k];
    for (LONG y = 0; y < static_cast<LONG>(g.grid->m_dwRows); ++y)
      for (LONG x = 0; x < static_cast<LONG>(g.grid->m_dwColumns); ++x)
        ASSERT_EQ(g.grid->GetClearance(k, x, y), ClearanceFromAnchors(layer, x, y))
            << when << ": layer " << k << " cell " << x << "," << y;
  }
}

// A grid whose size is no multiple of the block side (the last block column
// and row are cut by the edge), scattered closed cells: every byte of every
// layer agrees with the anchors' counts, after the first flush and after
// cells close and open again (only the touched blocks are redrawn).
TEST(Clearance, BytesAgreeWithTheAnchorsOnACutGrid) {
  Rows map(14, std::string(22, '.'));
  unsigned seed = 12345u;
  for (int n = 0; n < 30; ++n) {
    seed = seed * 1103515245u + 12345u;
    const unsigned x = (seed >> 8) % 22u;
    seed = seed * 1103515245u + 12345u;
    const unsigned y = (seed >> 8) % 14u;
    map[y][x] = '#';
  }
  TextGrid g(map);
  ExpectClearanceFromAnchors(g, "first flush");
  ClearanceSet* set = g.grid->m_pClearanceSet;
  for (const auto& [x, y, delta] : {std::tuple{21, 13, 1}, std::tuple{16, 8, 1}, std::tuple{3, 12, 1},
                                    std::tuple{9, 1, 1}, std::tuple{20, 2, 1}}) {
    for (int layer = 0; layer < 2; ++layer) set->AdjustCounts(x, y, layer, delta);
  }
  PendingGridUpdates::Flush();
  ExpectClearanceFromAnchors(g, "closed");
  for (int layer = 0; layer < 2; ++layer) set->AdjustCounts(16, 8, layer, -1);
  PendingGridUpdates::Flush();
  ExpectClearanceFromAnchors(g, "opened again");
}

TEST(Clearance, PlusThenMinusRestoresTheCounts) {
  TextGrid g(Rows(16, "................"));
  ClearanceLayer& layer = g.grid->m_pClearanceSet->m_aLayers[0];
  SClearanceBlock* block = layer.BlockAt(9, 3);
  SClearanceBlock before;
  std::memcpy(&before, block, sizeof before);
  g.grid->m_pClearanceSet->AdjustCounts(9, 3, 0, 1);
  EXPECT_EQ(block->Count(3, 0, 0), 1);
  g.grid->m_pClearanceSet->AdjustCounts(9, 3, 0, -1);
  EXPECT_EQ(std::memcmp(before.aCounts, block->aCounts, sizeof before.aCounts), 0);
  EXPECT_EQ(block->ucDirty, 1);
  EXPECT_EQ(layer.m_ucDirty, 1);
  PendingGridUpdates::Flush();
  EXPECT_EQ(block->ucDirty, 0);
  EXPECT_EQ(g.grid->GetClearance(0, 9, 3), 3);
}

TEST(Clearance, TwoOccupiersCountOnceAbove) {
  TextGrid g(Rows(8, "........"));
  ClearanceSet* set = g.grid->m_pClearanceSet;
  set->AdjustCounts(5, 2, 0, 1);
  set->AdjustCounts(5, 2, 0, 1);
  SClearanceBlock* block = set->m_aLayers[0].BlockAt(5, 2);
  EXPECT_EQ(block->Count(0, 5, 2), 2);
  EXPECT_EQ(block->Count(1, 2, 1), 1);
  EXPECT_EQ(block->Count(2, 1, 0), 1);
  EXPECT_EQ(block->Count(3, 0, 0), 1);
  EXPECT_EQ(g.Cell(5, 2)->aFootprintBlocked[0], 2);
  set->AdjustCounts(5, 2, 0, -1);
  EXPECT_EQ(block->Count(1, 2, 1), 1);  // still one occupier
  PendingGridUpdates::Flush();
  EXPECT_EQ(g.Clearance(0), (Rows{"22221111", "22221111", "22220011", "22220011", "22222222", "22222222",
                                 "22222222", "22222222"}));
}

TEST(Clearance, OneOccupiedCellDrawsZeroOneTwo) {
  TextGrid g(Rows(8, "........"));
  TestEntity unit(0, false);
  AddEntityToGridAndFlush(&unit.entity, GridPos(0, 0));  // no map position: nothing happens
  EXPECT_EQ(g.Clearance(0), Rows(8, "33333333"));
  AddEntityToGrid(g.grid, &unit.entity, GridPos(6, 5));
  PendingGridUpdates::Flush();
  EXPECT_EQ(g.Clearance(0), (Rows{"22222222", "22222222", "22222222", "22222222", "22221100", "22221100",
                                 "22221111", "22221111"}));
  RemoveEntityFromGridAndFlush(&unit.entity);
  EXPECT_EQ(g.Clearance(0), Rows(8, "33333333"));
}

TEST(Clearance, LevelThirtyFiveBlocksTheCountsNotTheCellTest) {
  TextGrid g(Rows(8, "........"));
  SetCellSlope(g.grid, 2, 2, 34, 0);
  EXPECT_EQ(g.Cell(2, 2)->aFootprintBlocked[0], 0);
  SetCellSlope(g.grid, 2, 2, 35, 0);
  EXPECT_EQ(g.Cell(2, 2)->aFootprintBlocked[0], 1);
  EXPECT_EQ(g.Cell(2, 2)->aFootprintBlocked[1], 1);
  EXPECT_TRUE(CellPassesClass(g.Cell(2, 2), GetMoveClass(0)));
  SetCellSlope(g.grid, 2, 2, 36, 0);
  EXPECT_FALSE(CellPassesClass(g.Cell(2, 2), GetMoveClass(0)));
  // A place off the grid, or an unknown class, passes nothing.
  EXPECT_FALSE(CellPassesClass(nullptr, GetMoveClass(0)));
  EXPECT_FALSE(CellPassesClass(g.Cell(2, 2), nullptr));
  EXPECT_EQ(g.Cell(2, 2)->aFootprintBlocked[0], 1);  // still blocked: no second count
  SetCellSlope(g.grid, 2, 2, 3, 0);
  EXPECT_EQ(g.Cell(2, 2)->aFootprintBlocked[0], 0);
  // Terrain class changes count once per class that it opens or closes.
  SetCellCode(g.grid, 4, 4, 1, 0);  // closed to walkers, open to fliers (another layer)
  EXPECT_EQ(g.Cell(4, 4)->aFootprintBlocked[0], 1);
  SetCellCode(g.grid, 4, 4, 2, 0);
  EXPECT_EQ(g.Cell(4, 4)->aFootprintBlocked[0], 1);
  SetCellCode(g.grid, 4, 4, 0, 0);
  EXPECT_EQ(g.Cell(4, 4)->aFootprintBlocked[0], 0);
}

// A plane of the grid as rows of digits.
template <typename Get>
Rows PlaneRows(const CMapGrid* grid, Get get) {
  Rows out;
  for (LONG y = 0; y < static_cast<LONG>(grid->m_dwRows); ++y) {
    std::string row;
    for (LONG x = 0; x < static_cast<LONG>(grid->m_dwColumns); ++x) row += static_cast<char>('0' + get(x, y));
    out.push_back(row);
  }
  return out;
}

// Corner flags of clearance layer 0 and the display bytes that its counts
// give, refilled over a grid whose clearance changed since the last fill.
TEST(Clearance, CornerAndEmptyFlags) {
  struct Case {
    const char* name;
    Rows map;
    Rows corners;
    Rows empty;
  };
  const Case cases[] = {
      {"open", Rows(8, "........"), {"40000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                                     "00000000", "00000000"},
       Rows(8, "77777777")},
      {"one closed cell",
       {"........", "..#.....", "........", "........", "........", "........", "........", "........"},
       {"10002000", "00000000", "10100000", "00000000", "20002000", "00000000", "00000000", "00000000"},
       {"11003333", "11003333", "11113333", "11113333", "33333333", "33333333", "33333333", "33333333"}},
      // Ten columns: the cut blocks write no cell past the grid's edge.
      {"edge blocks rounded up", Rows(10, ".........."),
       {"4000000010", "0000000000", "0000000010", "0000000000", "0000000010", "0000000000", "0000000010",
        "0000000000", "1010101010", "0000000000"},
       {"7777777711", "7777777711", "7777777711", "7777777711", "7777777711", "7777777711", "7777777711",
        "7777777711", "1111111111", "1111111111"}},
  };
  for (const Case& c : cases) {
    TextGrid g(Rows(c.map.size(), std::string(c.map[0].size(), '.')));
    ClearanceLayer& layer = g.grid->m_pClearanceSet->m_aLayers[0];
    layer.FillCornerFlags();
    layer.FillEmptyFlags();
    // Close the cells of the case, redraw and fill again.
    for (LONG y = 0; y < static_cast<LONG>(c.map.size()); ++y)
      for (LONG x = 0; x < static_cast<LONG>(c.map[0].size()); ++x)
        if (c.map[y][x] == '#') SetCellCode(g.grid, x, y, 2, 0);
    PendingGridUpdates::Flush();
    layer.FillCornerFlags();
    layer.FillEmptyFlags();
    EXPECT_EQ(PlaneRows(g.grid, [&](LONG x, LONG y) { return g.grid->GetCornerFlags(0, x, y); }), c.corners)
        << c.name;
    EXPECT_EQ(PlaneRows(g.grid, [&](LONG x, LONG y) { return g.grid->GetDisplayFlags(x, y); }), c.empty) << c.name;
  }
}

TEST(Clearance, OccupiedFlagsWithAndWithoutClearing) {
  TextGrid g({"........", "..#.....", "........", "........", "........", "........", "........", "........"});
  ClearanceLayer& layer = g.grid->m_pClearanceSet->m_aLayers[0];
  auto display = [&] { return PlaneRows(g.grid, [&](LONG x, LONG y) { return g.grid->GetDisplayFlags(x, y); }); };
  layer.FillEmptyFlags();
  layer.FillOccupiedFlags(1, false);
  EXPECT_EQ(display(), (Rows{"11443333", "11443333", "11113333", "11113333", "33333333", "33333333", "33333333",
                             "33333333"}));
  layer.FillOccupiedFlags(2, true);
  EXPECT_EQ(display(), (Rows{"44440000", "44440000", "44440000", "44440000", "00000000", "00000000", "00000000",
                             "00000000"}));
  // Levels outside 0..3 change nothing.
  layer.FillOccupiedFlags(4, true);
  EXPECT_EQ(g.grid->GetDisplayFlags(0, 0), 4);
}

TEST(Clearance, DestroyedSetLeavesTheQueue) {
  {
    TextGrid g(Rows(8, "........"));
    g.grid->m_pClearanceSet->AdjustCounts(1, 1, 0, 1);
    EXPECT_EQ(g_ClearanceClassTable.waiting.size(), 1u);
    delete g.grid->m_pClearanceSet;
    g.grid->m_pClearanceSet = nullptr;
    EXPECT_TRUE(g_ClearanceClassTable.waiting.empty());
  }
  PendingGridUpdates::Flush();
}

}  // namespace
