#include <gtest/gtest.h>

#include <cstring>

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
  CPlayerVisibilityLayer* own = grid->GetPlayerView(0);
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
    const CPlayerVisibilityLayer* view = grid->GetPlayerView(player);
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

// The level's explored mask (which levels a player may look at) follows
// exploration that no sight of the player revealed: a view made explored by
// the visibility mode, and another player's exploration merged in. The
// shared default view (everything seen) counts for nobody.
TEST(MapGrid, ExplorationOutsideThePlayersSightMarksTheLevelExploredForThePlayer) {
  CMap map(8, 4, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0x3u);
  EXPECT_EQ(map.m_dwExploredMask, 0u);
  // A source that explored nothing gives nothing.
  grid->MergePlayerView(1, 0);
  EXPECT_EQ(map.m_dwExploredMask, 0u);
  grid->MarkViewCell(0, 2, 1);
  grid->MergePlayerView(1, 0);
  EXPECT_EQ(map.m_dwExploredMask, 0x3u);
  struct SCase {
    LONG mode;
    int player;
    bool marked;
  };
  const SCase cases[] = {{kVisibilityModeNormal, 4, false}, {kVisibilityModeExplored, 5, true},
                         {kVisibilityModeAllVisible, 6, true}};
  for (const SCase& c : cases) {
    g_lVisibilityMode = c.mode;
    grid->CreatePlayerView(c.player);
    EXPECT_EQ((map.m_dwExploredMask & (1u << c.player)) != 0, c.marked) << c.mode;
  }
  g_lVisibilityMode = kVisibilityModeNormal;
  EXPECT_EQ(map.m_dwExploredMask & (1u << 9), 0u);  // on the default view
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

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"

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

// The record of a 2 x 1 map made by hand: the default view (2 rows, one
// per cell column, of 1 bit each, both seen), then the playable rectangle.
TEST(MapGrid, RecordByteLayout) {
  ResetPlayerRecords();
  CMap map(2, 1, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0);
  const std::vector<BYTE> expected = {2, 0, 0, 0, 1, 0, 0, 0,  // rows (width), bits per row (height)
                                      1, 0, 0, 0, 1, 0, 0, 0,  // row x = 0: 1 bit, cell (0, 0) seen
                                      1, 0, 0, 0, 1, 0, 0, 0,  // row x = 1
                                      4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  map.SetPlayableRect({4, 2, 0, 2});
  EXPECT_EQ(SaveGrid(grid), expected);
  std::vector<BYTE> changed = expected;
  changed[12] = 0;   // cell (0, 0) not seen
  changed[24] = 3;   // x0
  EXPECT_EQ(LoadGrid(grid, changed), 0u);
  EXPECT_FALSE(grid->m_pDefaultView->IsExplored(0, 0));
  EXPECT_TRUE(grid->m_pDefaultView->IsExplored(1, 0));
  EXPECT_EQ(map.m_PlayRect.x0, 3);
}

// The playable rectangle's bounds are half cells of the map (0 to 4 across
// and 0 to 2 down on a 2 x 1 map): at the edges the record is read, one past
// (or below 0) it is refused with 0x80048811 and nothing is taken.
TEST(MapGrid, PlayableRectangleOffTheMapIsRefused) {
  ResetPlayerRecords();
  CMap map(2, 1, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0);
  map.SetPlayableRect({1, 1, 1, 1});
  const std::vector<BYTE> good = SaveGrid(grid);
  ASSERT_EQ(good.size(), 40u);
  struct SCase {
    std::size_t at;  // offset of the bound: x0, y0, x1, y1
    LONG value;
    DWORD code;
  } const cases[] = {{24, 4, 0},   {24, 5, XXX_E_BADFORMAT},  {28, 2, 0}, {28, 3, XXX_E_BADFORMAT},
                     {32, 0, 0},   {32, -1, XXX_E_BADFORMAT}, {36, 2, 0}, {36, 3, XXX_E_BADFORMAT},
                     {24, -1, XXX_E_BADFORMAT}};
  for (const SCase& c : cases) {
    map.SetPlayableRect({1, 1, 1, 1});
    grid->m_pDefaultView->SetExplored(0, 0);
    std::vector<BYTE> bytes = good;
    bytes[12] = 0;  // cell (0, 0) not seen
    std::memcpy(&bytes[c.at], &c.value, 4);
    EXPECT_EQ(LoadGrid(grid, bytes), c.code) << c.at << " " << c.value;
    const SPlayableRect& r = map.m_PlayRect;
    const LONG bounds[4] = {r.x0, r.y0, r.x1, r.y1};
    EXPECT_EQ(bounds[(c.at - 24) / 4], c.code == 0 ? c.value : 1) << c.at;
    EXPECT_EQ(grid->m_pDefaultView->IsExplored(0, 0), c.code != 0) << c.at;
  }
}

// One layer's record of a 3 x 33 layer, made by hand: row x holds the bits
// of the cells (x, y), two words a row.
TEST(VisibilityLayer, RecordOfOneLayerByHand) {
  std::vector<BYTE> bytes = {3, 0, 0, 0, 33, 0, 0, 0};
  const DWORD words[3][2] = {{0x1u, 0x0u}, {0x0u, 0x1u}, {0x80000000u, 0x0u}};
  for (const auto& row : words) {
    for (BYTE b : {33, 0, 0, 0}) bytes.push_back(b);
    for (DWORD w : row)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
  }
  ASSERT_EQ(bytes.size(), CPlayerVisibilityLayer::RecordSize(3, 33));
  CPlayerVisibilityLayer layer(3, 33, false);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  layer.Serialize(reader);
  EXPECT_TRUE(layer.IsExplored(0, 0));
  EXPECT_TRUE(layer.IsExplored(1, 32));
  EXPECT_TRUE(layer.IsExplored(2, 31));
  EXPECT_FALSE(layer.IsExplored(0, 32));
  EXPECT_FALSE(layer.IsExplored(3, 0));   // no row 3
  EXPECT_FALSE(layer.IsExplored(0, 33));  // no bit 33
  EXPECT_FALSE(layer.IsExplored(-1, 0));
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  layer.Serialize(writer);
  EXPECT_EQ(std::vector<BYTE>(array.items, array.items + array.count), bytes);
}

// A record whose counts differ from the layer, or that stops anywhere
// short of its end, is refused with 0x80048005 and changes nothing.
TEST(VisibilityLayer, EveryCutAndWrongCountIsRefused) {
  CPlayerVisibilityLayer source(3, 5, false);
  source.SetExplored(2, 4);
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  source.Serialize(writer);
  const std::vector<BYTE> good(array.items, array.items + array.count);
  ASSERT_EQ(good.size(), 8u + 3 * 8);
  auto load = [](CPlayerVisibilityLayer& layer, std::vector<BYTE> bytes) -> DWORD {
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()),
                bytes.empty() ? nullptr : bytes.data());
    try {
      layer.Serialize(reader);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return 0;
  };
  CPlayerVisibilityLayer layer(3, 5, false);
  layer.SetExplored(0, 0);
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_EQ(load(layer, std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              XXX_E_STREAMREAD)
        << cut;
    EXPECT_TRUE(layer.IsExplored(0, 0)) << cut;
    EXPECT_FALSE(layer.IsExplored(2, 4)) << cut;
  }
  struct SCase {
    const char* name;
    std::size_t at;
    BYTE value;
  };
  const SCase cases[] = {{"rows one more", 0, 4}, {"rows one less", 0, 2}, {"bits one more", 4, 6},
                         {"bits one less", 4, 4}, {"a row's bit count", 16, 6}, {"huge row count", 3, 0x7F}};
  for (const SCase& c : cases) {
    std::vector<BYTE> bytes = good;
    bytes[c.at] = c.value;
    EXPECT_EQ(load(layer, bytes), XXX_E_STREAMREAD) << c.name;
    EXPECT_TRUE(layer.IsExplored(0, 0)) << c.name;
  }
  EXPECT_EQ(load(layer, good), 0u);
  EXPECT_FALSE(layer.IsExplored(0, 0));
  EXPECT_TRUE(layer.IsExplored(2, 4));
}

DWORD g_dwMapGridTestFrame = 0;
DWORD MapGridTestFrame() { return g_dwMapGridTestFrame; }
void MapGridTestSetFrame(DWORD frame) {
  g_pfnGameServerFrame = frame != 0 ? &MapGridTestFrame : nullptr;
  g_dwMapGridTestFrame = frame;
}

// Fade stamps: a fade runs 40 frames; a change during a fade continues
// from where it stood; a stamp that would be 0 becomes 255.
TEST(VisibilityLayer, FadeStamps) {
  SVisibilityCell cell{0, 0, 0};
  MapGridTestSetFrame(300);  // 300 mod 255 = 45
  CPlayerVisibilityLayer::MarkSeen(&cell, 1);
  EXPECT_EQ(cell.ucStamp, 45);
  EXPECT_EQ(cell.ucFlags & kVisibilityExploredBefore, kVisibilityExploredBefore);
  struct SCase {
    DWORD frame;
    BYTE frames;
  };
  for (const SCase& c : {SCase{300, 1}, SCase{310, 11}, SCase{338, 39}}) {
    MapGridTestSetFrame(c.frame);
    EXPECT_EQ(CPlayerVisibilityLayer::GetFadeFrames(&cell), c.frames) << c.frame;
  }
  // Mid-fade (10 frames run, 30 left): the new fade starts 30 frames in.
  MapGridTestSetFrame(309);
  CPlayerVisibilityLayer::MarkUnseen(&cell);
  EXPECT_EQ(CPlayerVisibilityLayer::GetFadeFrames(&cell), 31);
  EXPECT_EQ(cell.ucFlags & kVisibilityExploredBefore, kVisibilityExploredBefore);  // untouched
  MapGridTestSetFrame(318);
  EXPECT_EQ(CPlayerVisibilityLayer::GetFadeFrames(&cell), 0);
  EXPECT_EQ(cell.ucStamp, 0);  // ended and cleared
  // MarkSeen without the explored flag clears bit 7.
  CPlayerVisibilityLayer::MarkSeen(&cell, 0);
  EXPECT_EQ(cell.ucFlags & kVisibilityExploredBefore, 0);
  // now = 255 mod 255 = 0 with no fade running: the stamp is 255 (read
  // as one frame earlier).
  SVisibilityCell fresh{0, 0, 0};
  MapGridTestSetFrame(255);
  CPlayerVisibilityLayer::MarkSeen(&fresh, 0);
  EXPECT_EQ(fresh.ucStamp, 255);
  EXPECT_EQ(CPlayerVisibilityLayer::GetFadeFrames(&fresh), 2);
  MapGridTestSetFrame(0);
}

TEST(MapGrid, RecordKeepsOwnViewsOfTypeTwoPlayers) {
  ResetPlayerRecords();
  CMap map(4, 2, nullptr);
  CMapGrid* grid = new CMapGrid(&map);
  grid->InitPlayerViews(0x2u);  // player 1 has its own view, player 0 the default
  g_aPlayerRecords[0].ucKind = 2;
  const std::size_t defaultOnly = SaveGrid(grid).size();
  EXPECT_EQ(defaultOnly, 8 + 4 * 8 + 16u);
  g_aPlayerRecords[1].ucKind = 2;
  grid->MarkViewCell(1, 3, 1);
  const std::vector<BYTE> both = SaveGrid(grid);
  EXPECT_EQ(both.size(), defaultOnly + 8 + 4 * 8);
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
      {"row count", good.size(), 0, 3, XXX_E_STREAMREAD},
      {"bits per row", good.size(), 4, 5, XXX_E_STREAMREAD},
      {"bit count of a row", good.size(), 8, 33, XXX_E_STREAMREAD},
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
