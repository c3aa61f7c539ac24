// Tracks in the determinism scenario: soldiers with a track shell walk
// through a strip of water, laying track nodes and footprints, run twice from
// the same synchronised random stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/terrain/FootprintPool.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

struct STrackRun {
  // Per gathering (every 10 frames): the check value of the container.
  std::vector<ULONGLONG> checks;
  // At the end: every node of every walker (position bits, time), in order.
  std::vector<ULONGLONG> nodes;
  DWORD footprints = 0;
};

ULONGLONG TrackRunBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

STrackRun RunTrackScenario(int frames) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  SEntityType& soldier = w.World().Type(TT_SOLDIER);
  soldier.MoveShell->fPathUnitPerFrame = 0.5f;
  soldier.TrackShell = std::make_unique<TrackShell>();
  soldier.TrackShell->fDistLimit = 1.5f;
  soldier.TrackShell->fDirLimit = 25.0f;
  soldier.TrackShell->dwTimeLimit = 2000;
  soldier.TrackShell->dwNumMaxNode = 12;
  soldier.TrackShell->dwMaxLifeTime = 3000;
  soldier.dwFlagsExtra |= kTypeLeavesFootprints;
  // A strip of water across the middle of the map.
  CMap* map = w.World().Map();
  for (LONG y = 0; y < map->m_iHeight; ++y)
    for (LONG x = 14; x < 20; ++x) map->GetCell(x, y)->ucFlags |= kTerrainCellWater;
  w.SetFrame(1);
  std::vector<SEntity*> walkers;
  for (int i = 0; i < 6; ++i) {
    const CellPos cell{static_cast<SHORT>(20 + (i % 2) * 6), static_cast<SHORT>(20 + i * 14), 0};
    SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), cell, TT_SOLDIER,
                                                   static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    if (e != nullptr) walkers.push_back(e);
  }
  STrackRun run;
  const EntityId mapId = w.World().MapEntity()->Id;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame % 60 == 0) {
      for (SEntity* e : walkers) {
        MapPos to;
        to.eidMap = mapId;
        // Across the water and back, to points drawn from the stream.
        to.sp = {static_cast<SHORT>(frame % 120 == 0 ? 80 + CSyncRand::st_Global.Next() % 20
                                                     : 10 + CSyncRand::st_Global.Next() % 20),
                 static_cast<SHORT>(10 + CSyncRand::st_Global.Next() % 100), 0};
        to.FloatFromCell();
        Complexid target;
        target.AssignMapPos(to);
        g_pCAMove->MoveTo(e, target, eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f);
      }
    }
    w.Server()->Think();
    if (frame % 10 == 9) run.checks.push_back(w.Main()->ComputeCheckValue());
  }
  for (SEntity* e : walkers)
    for (const CTrackNode* n = g_pCATrack->GetNodes(e); n != nullptr; n = n->m_pNext)
      run.nodes.push_back((TrackRunBits(n->m_fX) << 32 | TrackRunBits(n->m_fY)) ^ n->m_dwTime);
  run.footprints = map->m_pTerrain->GetFootprints().GetHighestCount();
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismTrack, TrackedWalksThroughWaterRunTheSameTwice) {
  const STrackRun first = RunTrackScenario(240);
  const STrackRun second = RunTrackScenario(240);
  EXPECT_EQ(first.checks, second.checks);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.footprints, second.footprints);
  // The walkers laid chains and left prints in the water.
  EXPECT_GT(first.nodes.size(), 12u);
  EXPECT_GT(first.footprints, 0u);
  // Pinned.
  ULONGLONG nodeSum = 0;
  for (ULONGLONG n : first.nodes) nodeSum += n;
  EXPECT_EQ(first.nodes.size(), 75u);
  EXPECT_EQ(nodeSum, 7101447603808140758ull);
  EXPECT_EQ(first.footprints, 85u);
  EXPECT_EQ(first.checks.back(), 218075519502ull);
}

}  // namespace
