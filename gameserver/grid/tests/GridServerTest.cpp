#include <gtest/gtest.h>

#include <memory>

#include "game/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "gameserver/grid/tests/GridFixture.h"

namespace {

// The map control's grid is its thinker, and the first frame redraws the
// clearance that waited for it.
TEST(GridServer, FirstFrameFlushesTheGrids) {
  ResetPlayerRecords();
  ASSERT_EQ(NGameServerGlobals::Init(), 0u);
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
  CSyncRand::st_Global.IniMode(0, 0, 0);
  EnsureGridTables();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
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

}  // namespace
