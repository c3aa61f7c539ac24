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

TEST(MapGrid, AnOwnViewStartsAsTheVisibilityModeSays) {
  CMap map(8, 4, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  struct SCase {
    LONG mode;
    bool explored;
    BYTE visible;
  };
  const SCase cases[] = {{kVisibilityModeNormal, false, 0}, {kVisibilityModeExplored, true, 0},
                         {kVisibilityModeAllVisible, true, 1}};
  int player = 0;
  for (const SCase& c : cases) {
    g_lVisibilityMode = c.mode;
    grid->CreatePlayerView(player);
    const CPlayerMapView* view = grid->GetPlayerView(player);
    for (DWORD y : {0u, 3u})
      for (DWORD x : {0u, 7u}) {
        EXPECT_EQ(view->IsExplored(x, y), c.explored) << c.mode;
        EXPECT_EQ(grid->GetPlayerView(player)->GetCell(x, y)->ucLitCount, c.visible) << c.mode;
        EXPECT_EQ(grid->GetPlayerView(player)->GetCell(x, y)->GetDetectorCount(), 0) << c.mode;
      }
    ++player;
  }
  g_lVisibilityMode = kVisibilityModeNormal;
}  // the map deletes its grid

TEST(MapGrid, AreCornersSet) {
  CMap map(3, 2, nullptr);  // vertices 4 x 3
  CMapGrid* grid = new CMapGrid(&map);
  for (DWORD i = 0; i < map.m_dwVertexValueCount; ++i) map.m_pVertexValues[i] = 1.0f;
  map.m_pVertexValues[1 * 4 + 3] = 0.0f;  // vertex (3, 1)
  map.m_pVertexValues[0] = -0.5f;         // any non-zero value counts
  struct Case {
    LONG x, y;
    bool set;
  } const cases[] = {
      {0, 0, true}, {1, 0, true},  {2, 0, false},  // (3, 1) is a corner of (2, 0) and (2, 1)
      {2, 1, false}, {1, 1, true}, {3, 0, false},  {0, 2, false}, {-1, 0, false}, {0, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(grid->AreCornersSet(c.x, c.y), c.set) << c.x << "," << c.y;
  // Without a vertex layer nothing is set.
  float* values = map.m_pVertexValues;
  map.m_pVertexValues = nullptr;
  EXPECT_FALSE(grid->AreCornersSet(0, 0));
  map.m_pVertexValues = values;
}

}  // namespace

#include "core/ResultCodes.h"
#include "core/XxxDArrayBase.h"
#include "core/XxxException.h"
#include "core/XxxMemStream.h"
#include "game/PlayerRecords.h"

namespace {

std::vector<BYTE> SaveGrid(CMapGrid* grid) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  grid->Serialize(writer);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

DWORD LoadGrid(CMapGrid* grid, std::vector<BYTE> bytes) {
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    grid->Serialize(reader);
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  return 0;
}

// The record of a 2 x 1 map made by hand: the default view (1 row of 2
// bits, both seen), then the playable rectangle.
TEST(MapGrid, RecordByteLayout) {
  ResetPlayerRecords();
  CMap map(2, 1, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0);
  const std::vector<BYTE> expected = {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                      4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  map.SetPlayableRect({4, 4, 0, 2});
  EXPECT_EQ(SaveGrid(grid), expected);
  std::vector<BYTE> changed = expected;
  changed[12] = 2;   // only the second cell seen
  changed[16] = 7;   // x0
  EXPECT_EQ(LoadGrid(grid, changed), 0u);
  EXPECT_FALSE(grid->m_pDefaultView->IsExplored(0, 0));
  EXPECT_TRUE(grid->m_pDefaultView->IsExplored(1, 0));
  EXPECT_EQ(map.m_PlayRect.x0, 7);
}

TEST(MapGrid, RecordKeepsOwnViewsOfTypeTwoPlayers) {
  ResetPlayerRecords();
  CMap map(4, 2, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0x2u);  // player 1 has its own view, player 0 the default
  g_aPlayerRecords[0].ucKind = 2;
  const std::size_t defaultOnly = SaveGrid(grid).size();
  EXPECT_EQ(defaultOnly, 8 + 2 * 8 + 16u);
  g_aPlayerRecords[1].ucKind = 2;
  grid->MarkViewCell(1, 3, 1);
  const std::vector<BYTE> both = SaveGrid(grid);
  EXPECT_EQ(both.size(), defaultOnly + 8 + 2 * 8);
  CMap other(4, 2, nullptr);
  CMapGrid* read = new CMapGrid(&other);
  read->InitPlayerViews(0x2u);
  EXPECT_EQ(LoadGrid(read, both), 0u);
  EXPECT_TRUE(read->GetPlayerView(1)->IsExplored(3, 1));
  EXPECT_FALSE(read->GetPlayerView(1)->IsExplored(2, 1));
  ResetPlayerRecords();
}

TEST(MapGrid, BadRecordsChangeNothing) {
  ResetPlayerRecords();
  CMap map(4, 2, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0x2u);
  g_aPlayerRecords[1].ucKind = 2;
  grid->MarkViewCell(1, 0, 0);
  const std::vector<BYTE> good = SaveGrid(grid);
  CMap other(4, 2, nullptr);
  CMapGrid* read = new CMapGrid(&other);
  read->InitPlayerViews(0x2u);
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t patchAt;
    BYTE patch;
    DWORD result;
  };
  const Case cases[] = {
      {"truncated in the rectangle", good.size() - 1, 0, 2, XXX_E_STREAMREAD},
      {"truncated in the second view", good.size() - 20, 0, 2, XXX_E_STREAMREAD},
      {"row count", good.size(), 0, 3, XXX_E_BADFORMAT},
      {"bits per row", good.size(), 4, 5, XXX_E_BADFORMAT},
      {"bit count of a row", good.size(), 8, 33, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
    bytes[c.patchAt] = c.patch;
    EXPECT_EQ(LoadGrid(read, bytes), c.result) << c.name;
    EXPECT_FALSE(read->GetPlayerView(1)->IsExplored(0, 0)) << c.name;
    EXPECT_EQ(other.m_PlayRect.x0, 4) << c.name;
  }
  ResetPlayerRecords();
}

}  // namespace
