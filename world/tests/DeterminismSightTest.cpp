// Sight in the determinism scenario, with normal visibility: units of three
// players drift over the test world's map with hills and a building, see,
// share their view and die, run twice from the same synchronised stream.
// Both runs gather equal check values and end with byte-equal visibility
// layers (the saved exploration records and every cell's three bytes).
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/EntityManager.h"
#include "world/math/FastMath.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// What one run leaves to compare. The test checks the three vectors for equality between runs,
// while litCells only shows that the scenario exercised sight at all.
struct SSightRun {
  std::vector<ULONGLONG> gathered;
  std::vector<BYTE> savedLayers;
  std::vector<BYTE> cells;
  // Summed over the players' views, so a cell lit for two players counts twice.
  DWORD litCells = 0;
};

// Sets up the global tables, player records and synchronised stream anew on each call, since the
// second run must not start from what the first one left behind.
SSightRun RunSightScenario() {
  EnsureShapeTable();
  InitFastMathTables();
  InitDistanceTable();
  ResetPlayerRecords();
  g_lVisibilityMode = kVisibilityModeNormal;
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SSightRun run;
  {
    // Lives in its own block so that it is destroyed before the server and the globals below.
    CTestWorld world;
    for (int p = 0; p < kTestPlayerCount; ++p) g_aPlayerRecords[p].ucKind = 2;
    // One direction only: the entry of player 2 in player 1's record is set, not the reverse.
    g_aPlayerRecords[1].abVisionGives[2] = 1;
    world.Type(TT_WORKER).SightShell->fRadius = 5.0f;
    world.Type(TT_SOLDIER).SightShell->fRadius = 7.0f;
    world.Type(TT_ARCHER).SightShell->fRadius = 9.0f;
    world.Type(TT_ARCHER).SightShell->dwFlags = kSightFlagDetector;
    world.Type(TT_FLYER).SightShell->fRadius = 6.0f;
    CMapGrid* grid = world.MapEntity()->GetOnShelter()->pMapGrid;
    grid->InitPlayerViews(0x7);
    CMap* map = world.Map();
    // Two hills and a ridge.
    for (LONG y = 0; y < kTestMapSize; ++y)
      for (LONG x = 0; x < kTestMapSize; ++x) {
        float h = 0.0f;
        // Squared distance, so no root is needed: (24, 32) gives 16 + 4 = 20 and is raised, (25,
        // 30) gives 25 and stays flat.
        if ((x - 20) * (x - 20) + (y - 30) * (y - 30) < 25) h = 4.0f;
        if ((x - 44) * (x - 44) + (y - 22) * (y - 22) < 16) h = 6.0f;
        if (x == 32 && y > 10 && y < 50) h = 2.5f;
        map->GetCellSummary(x, y)->fAvgHeight = h;
      }
    SEntity* building = world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{70, 70, 0}, TT_BUILDING, 0,
                                                       nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(building, nullptr);
    if (building != nullptr) building->Id.kind = 3;
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER};
    std::vector<SEntity*> units;
    for (int i = 0; i < 16; ++i) {
      // Spreads the units without a random draw: i = 4 gives x = 10 + 116 % 100 = 26 and y = 12 +
      // 68 = 80. As 29 and 100 share no factor, all sixteen x values differ.
      const CellPos cell{static_cast<SHORT>(10 + (i * 29) % 100), static_cast<SHORT>(12 + (i * 17) % 100), 0};
      // Four kinds against three owners: the first twelve units cover every pairing of the two.
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 4],
                                                     static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit == nullptr) continue;
      if (kinds[i % 4] == TT_FLYER) unit->ucLayer = 1;
      units.push_back(unit);
    }
    DWORD lastGathering = 0;
    for (int frame = 0; frame < 120; ++frame) {
      for (SEntity* unit : units) {
        // Skipped before the draw, so a dead unit takes no number from the stream; a death on
        // another frame would shift all later picks.
        if (unit->DeadTime != 0) continue;
        // The pick may be the unit itself, which then stays put, or a dead unit.
        const SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
        Vec3 pos = unit->fpPos;
        // At most one unit along each axis per frame: from (10, 12) towards (39, 29) the step ends
        // at (11, 13). Units move in list order, so later ones already see the new places of
        // earlier ones.
        pos.x += goal->fpPos.x > pos.x ? 1.0f : (goal->fpPos.x < pos.x ? -1.0f : 0.0f);
        pos.y += goal->fpPos.y > pos.y ? 1.0f : (goal->fpPos.y < pos.y ? -1.0f : 0.0f);
        CAOnWorld::PlaceEntity(unit, pos, true, nullptr);
        g_pCASight->Restart(unit);
      }
      // These events come after the frame's moves and before its Think; the share with player 1
      // lasts from frame 30 until frame 70.
      if (frame == 30) g_pCASight->ShareWith(units[0], 1);
      if (frame == 50) g_pCASight->OnRelationChanged(2, 0, 0);
      // Set one frame ahead of the kill, so the flag is already in place when the unit dies.
      if (frame == 60) g_pCASight->SetKeepAfterDeath(units[5], 1);
      if (frame == 61) g_pCADie->Kill(units[5], 0, 0, nullptr, 255);
      if (frame == 70) g_pCASight->UnshareWith(units[0], 1);
      server->Think();
      // The counter changes only when a gathering took place, so each check value is stored once
      // and not once per frame.
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
      }
    }
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    grid->Serialize(writer);
    run.savedLayers.assign(array.items, array.items + array.count);
    for (int p = 0; p < kTestPlayerCount; ++p) {
      const CPlayerVisibilityLayer* view = grid->GetPlayerView(p);
      const BYTE* cells = reinterpret_cast<const BYTE*>(view->m_pCells);
      // Raw bytes, player after player. The factor 3 has to match the size of a cell; with a
      // larger cell the end of each layer would go uncompared.
      run.cells.insert(run.cells.end(), cells, cells + 3 * view->m_dwWidth * view->m_dwHeight);
      for (DWORD i = 0; i < view->m_dwWidth * view->m_dwHeight; ++i) run.litCells += view->m_pCells[i].ucLitCount != 0;
    }
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return run;
}

TEST(DeterminismSight, TwoRunsWithNormalVisibilityGiveEqualValuesAndLayers) {
  const SSightRun first = RunSightScenario();
  const SSightRun second = RunSightScenario();
  // Two empty lists would also be equal, so the number of gatherings in the 120 frames is fixed
  // first.
  ASSERT_EQ(first.gathered.size(), 4u);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.savedLayers, second.savedLayers);
  EXPECT_EQ(first.cells, second.cells);
  // The units saw something, and not everything.
  EXPECT_GT(first.litCells, 50u);
  // The bound is the count reached if every cell were lit for every player.
  EXPECT_LT(first.litCells, static_cast<DWORD>(kTestPlayerCount * kTestMapSize * kTestMapSize));
}

}  // namespace
