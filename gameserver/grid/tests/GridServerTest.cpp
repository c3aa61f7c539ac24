#include <gtest/gtest.h>

#include <memory>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "world/terrain/Terrain.h"

namespace {

// The globals, a synchronised table and the grid tables, then a new server
// (null when the globals or the table are refused).
GameServer* StartGridServer() {
  ResetPlayerRecords();
  if (NGameServerGlobals::Init() != 0u) return nullptr;
  if (CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400) != 0u) return nullptr;
  CSyncRand::st_Global.IniMode(0, 0, 0);
  EnsureGridTables();
  return new GameServer("GameServerMain", nullptr, 0, nullptr);
}

// The map control's grid is its thinker, and the first frame redraws the
// clearance that waited for it.
TEST(GridServer, FirstFrameFlushesTheGrids) {
  GameServer* server = StartGridServer();
  ASSERT_NE(server, nullptr);
  {
    CMap map(4, 4, nullptr);
    GSMapControl* control = server->m_pMapControl;
    ASSERT_NE(control, nullptr);
    CMapGrid* grid = control->CreateGrid(&map);
    ASSERT_EQ(grid, map.m_pMapGrid);
    EXPECT_EQ(grid->GetControl(), control);
    CreateMapGridForMap(&map, 4, 4, 0, 0);
    EXPECT_EQ(grid->GetClearance(0, 0, 0), 0);  // nothing drawn before the flush
    server->Think();
    EXPECT_EQ(grid->GetClearance(0, 0, 0), 3);
    SetCellEdgeMask(grid, 1, 1, 1, 0);
    server->Think();  // later frames do not flush
    EXPECT_EQ(grid->GetClearance(0, 1, 1), 3);
    PendingGridUpdates::Flush();
    EXPECT_EQ(grid->GetClearance(0, 1, 1), 0);
    control->ReleaseGrid(&map);
    EXPECT_EQ(map.m_pMapGrid, nullptr);
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

// A grid made by the map control belongs to the control alone: whichever of
// the map, the control's release and the server ends first, the grid is
// deleted once (AddressSanitizer reports a second delete) and neither side
// keeps a pointer to it. A second map's grid stays with the control.
TEST(GridServer, GridOwnedByTheMapControlWhateverEndsFirst) {
  enum class First { kMap, kRelease, kServer };
  for (First first : {First::kMap, First::kRelease, First::kServer}) {
    SCOPED_TRACE(static_cast<int>(first));
    ResetPlayerRecords();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    EnsureGridTables();
    GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
    GSMapControl* control = server->m_pMapControl;
    ASSERT_NE(control, nullptr);
    auto map = std::make_unique<CMap>(4, 4, nullptr);
    CMap other(4, 4, nullptr);
    ASSERT_NE(control->CreateGrid(map.get()), nullptr);
    CMapGrid* otherGrid = control->CreateGrid(&other);
    ASSERT_EQ(control->GetGridCount(), 2);
    switch (first) {
      case First::kMap:
        map.reset();
        EXPECT_EQ(control->GetGridCount(), 1);
        EXPECT_EQ(control->FindGrid(&other), otherGrid);
        EXPECT_EQ(other.m_pMapGrid, otherGrid);
        break;
      case First::kRelease:
        control->ReleaseGrid(map.get());
        EXPECT_EQ(map->m_pMapGrid, nullptr);
        EXPECT_EQ(control->GetGridCount(), 1);
        EXPECT_EQ(control->FindGrid(&other), otherGrid);
        map.reset();
        break;
      case First::kServer:
        delete server;
        server = nullptr;
        EXPECT_EQ(map->m_pMapGrid, nullptr);
        EXPECT_EQ(other.m_pMapGrid, nullptr);
        map.reset();
        break;
    }
    if (server != nullptr) {
      control->ReleaseGrid(&other);
      EXPECT_EQ(other.m_pMapGrid, nullptr);
      EXPECT_EQ(control->GetGridCount(), 0);
      delete server;
    }
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
}

// A map whose own grid (built by the map code, outside the control) is
// already filled keeps it: the control refuses to make a second grid for
// the map, which would replace and lose the first. The map deletes its
// grid when it ends (run with ASAN_OPTIONS=detect_leaks=1 to see a leak).
TEST(GridServer, MapWithItsOwnGridKeepsIt) {
  ResetPlayerRecords();
  ASSERT_EQ(NGameServerGlobals::Init(), 0u);
  EnsureGridTables();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  GSMapControl* control = server->m_pMapControl;
  ASSERT_NE(control, nullptr);
  {
    CMap map(4, 4, nullptr);
    CMapGrid* own = CreateMapGridForMap(&map, 4, 4, kCreateGridFlag, 0);
    ASSERT_NE(own, nullptr);
    SetCellCode(own, 3, 5, 2, 0);
    CreateMapGridForMap(&map, 4, 4, 0, 0);

    EXPECT_EQ(control->CreateGrid(&map), nullptr);
    EXPECT_EQ(map.m_pMapGrid, own);
    EXPECT_EQ(own->GetCell(0, 3, 5)->ucTerrainClass, 2);
    EXPECT_EQ(control->GetGridCount(), 0);
    EXPECT_EQ(control->FindGrid(&map), nullptr);

    // A map without a grid still gets one from the control.
    CMap other(4, 4, nullptr);
    CMapGrid* made = control->CreateGrid(&other);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(other.m_pMapGrid, made);
    EXPECT_EQ(control->GetGridCount(), 1);
  }
  EXPECT_EQ(control->GetGridCount(), 0);
  PendingGridUpdates::Flush();
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

// The server's saved state holds the map control's grid records where the
// control's section goes: after the header (8 bytes of object-id counters and
// 44 of frame data) and the command list's end mark, each grid's record in
// the order of the control's thinkers (the grid made last first). Loading
// reads them back into the grids of a new server's control; a cut inside a
// grid record gives the stream's read code and leaves that grid as it was.
TEST(GridServer, SavedStateHoldsTheGridRecords) {
  constexpr std::size_t kGridRecords = 8 + 44 + 1;
  // Map A: 2 x 1 map cells, default view only, playable rectangle
  // (4, 2, 0, 2). Map B: 4 x 2, player 1 (type 2) has its own view with map
  // cell (3, 1) seen.
  // A layer's record: row count (the width), bits per row (the height),
  // then per cell column x its bit count and one word (bit y: cell (x, y)).
  const std::vector<BYTE> recordA = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                     4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  const std::vector<BYTE> viewsB = {
      4, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,   // default view: all seen
      2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,                           //
      4, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,   // player 1: only (3, 1)
      2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  struct ServerWithGrids {
    GameServer* server;
    CMap mapA{2, 1, nullptr};
    CMap mapB{4, 2, nullptr};
    CMapGrid* gridA;
    CMapGrid* gridB;
    ServerWithGrids() {
      ResetPlayerRecords();
      EXPECT_EQ(NGameServerGlobals::Init(), 0u);
      EnsureGridTables();
      server = new GameServer("GameServerMain", nullptr, 0, nullptr);
      // The control gives each grid a view of its own for every player
      // taking part when it makes the grid: none for A, player 1 for B.
      gridA = server->m_pMapControl->CreateGrid(&mapA);
      g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
      g_aPlayerRecords[1].ucKind = 2;
      gridB = server->m_pMapControl->CreateGrid(&mapB);
    }
    ~ServerWithGrids() {
      delete server;
      NGameServerGlobals::Release();
      ResetPlayerRecords();
    }
  };
  std::vector<BYTE> bytes;
  {
    ServerWithGrids saved;
    saved.mapA.SetPlayableRect({4, 2, 0, 2});
    saved.gridB->MarkViewCell(1, 3, 1);
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    saved.server->Serialize(writer);
    bytes.assign(array.items, array.items + array.count);
  }
  ASSERT_GT(bytes.size(), kGridRecords + 96 + 40);
  EXPECT_EQ(bytes[kGridRecords - 1], 252);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + kGridRecords, bytes.begin() + kGridRecords + 80), viewsB);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + kGridRecords + 96, bytes.begin() + kGridRecords + 136), recordA);

  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    ServerWithGrids loaded;
    loaded.mapA.SetPlayableRect({1, 1, 1, 1});
    const std::size_t size = cut ? kGridRecords + 96 + 20 : bytes.size();
    std::vector<BYTE> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(input.size()), input.data());
    DWORD code = 0;
    try {
      loaded.server->Serialize(reader);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, cut ? XXX_E_STREAMREAD : 0u);
    EXPECT_TRUE(loaded.gridB->GetPlayerView(1)->IsExplored(3, 1));
    EXPECT_FALSE(loaded.gridB->GetPlayerView(1)->IsExplored(2, 1));
    EXPECT_EQ(loaded.mapA.m_PlayRect.x0, cut ? 1 : 4);
    EXPECT_EQ(loaded.mapA.m_PlayRect.y1, cut ? 1 : 2);
    if (!cut) {
      EXPECT_EQ(reader.GetRemaining(), 0u);
    }
  }
}

// Each frame the map control steps every grid, and a grid steps the ground
// of its map: a map whose fog shader is hidden turns its terrain's live view
// on at the first step.
TEST(GridServer, EachFrameEveryGridStepsItsMapsGround) {
  GameServer* server = StartGridServer();
  ASSERT_NE(server, nullptr);
  {
    CMap first(4, 4, nullptr);
    CMap second(4, 4, nullptr);
    GSMapControl* control = server->m_pMapControl;
    CMapGrid* a = control->CreateGrid(&first);
    CMapGrid* b = control->CreateGrid(&second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(first.m_pTerrain, nullptr);
    first.m_dwFlags |= MAP_FLAG_HIDE_FOGSHADER;
    second.m_dwFlags |= MAP_FLAG_HIDE_FOGSHADER;
    EXPECT_EQ(first.m_pTerrain->m_bLiveView, 0);
    a->Think();
    EXPECT_EQ(first.m_pTerrain->m_bLiveView, 1);
    EXPECT_EQ(second.m_pTerrain->m_bLiveView, 0);
    first.m_dwFlags &= ~MAP_FLAG_HIDE_FOGSHADER;
    control->Think();
    EXPECT_EQ(first.m_pTerrain->m_bLiveView, 0);
    EXPECT_EQ(second.m_pTerrain->m_bLiveView, 1);
    control->ReleaseGrid(&first);
    control->ReleaseGrid(&second);
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

}  // namespace
