#include <gtest/gtest.h>

#include "gameserver/grid/MapGrid.h"
#include "world/map/Map.h"

namespace {

TEST(MapGrid, LayoutAndViews) {
  CMap map(8, 4, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  EXPECT_EQ(map.m_pMapGrid, grid);
  EXPECT_EQ(grid->m_dwColumns, 16u);
  EXPECT_EQ(grid->m_dwCellsPerLayer, 16u * 8u);
  EXPECT_EQ(grid->GetCell(1, 15, 7), grid->m_pCells + 16 * 8 + 7 * 16 + 15);
  EXPECT_EQ(grid->GetCell(0, 16, 0), nullptr);
  grid->InitPlayerViews(0x3u);
  CPlayerMapView* own = grid->GetPlayerView(0);
  EXPECT_NE(own, grid->m_pDefaultView);
  EXPECT_EQ(grid->GetPlayerView(5), grid->m_pDefaultView);
  grid->SharePlayerView(1, 0);
  EXPECT_EQ(grid->GetPlayerView(1), own);
  EXPECT_EQ(grid->CountViewSharers(0), 1);
  grid->ReleasePlayerView(1);  // the other sharer keeps the view
  EXPECT_EQ(grid->GetPlayerView(0), own);
  grid->SharePlayerView(2, 0);
  grid->SharePlayerView(2, 255);
  EXPECT_EQ(grid->GetPlayerView(2), grid->m_pDefaultView);
  grid->SharePlayerView(5, 7);  // the source holds the default view: nothing changes
  EXPECT_EQ(grid->GetPlayerView(5), grid->m_pDefaultView);
  grid->CreatePlayerView(3);
  grid->MarkViewCell(3, 2, 1);
  grid->GetPlayerView(3)->GetCell(2, 1)->ucStamp = 9;
  grid->MergePlayerView(0, 3);
  EXPECT_TRUE(own->IsExplored(2, 1));
  EXPECT_EQ(own->GetCell(2, 1)->ucStamp, 9);
  EXPECT_FALSE(own->IsExplored(3, 1));
}  // the map deletes its grid

}  // namespace
