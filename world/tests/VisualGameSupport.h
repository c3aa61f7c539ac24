// What the determinism runs of the visual side share: a game server over the
// test world, fifteen units of five kinds spread over the map, the walks to
// random goals that keep them moving and the gathered check values.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

// The server's globals, its synchronised table and map side, and the server
// itself while the object lives (make the test world inside its life).
class CVisualTestServer {
 public:
  CVisualTestServer() {
    EnsureShapeTable();
    ResetPlayerRecords();
    EXPECT_EQ(NGameServerGlobals::Init(), 0u);
    EXPECT_TRUE(LoadTestSyncTable());
    InstallGameMapSide();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
  }
  ~CVisualTestServer() {
    delete m_pServer;
    RemoveGameMapSide();
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CVisualTestServer(const CVisualTestServer&) = delete;
  CVisualTestServer& operator=(const CVisualTestServer&) = delete;

  GameServer* Server() const { return m_pServer; }
  // Appends the attribute container's pair when the frame just run gathered.
  void Gather(std::vector<ULONGLONG>& gathered) {
    if (m_pServer->m_pGameServerCrc->GetGatherings() == m_dwLastGathering) return;
    m_dwLastGathering = m_pServer->m_pGameServerCrc->GetGatherings();
    gathered.push_back(m_pServer->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
  }

 private:
  GameServer* m_pServer = nullptr;
  DWORD m_dwLastGathering = 0;
};

// Fifteen entities (worker, soldier, archer, building, tree in turn) of the
// test players, the i-th at (x0 + i * dx, y0 + (i * dy) % span).
inline std::vector<SEntity*> SpawnVisualTestUnits(CTestWorld& world, SHORT x0, SHORT dx, SHORT y0, SHORT dy,
                                                  SHORT span) {
  const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_BUILDING, TT_TREE};
  std::vector<SEntity*> units;
  for (int i = 0; i < 15; ++i) {
    const CellPos cell{static_cast<SHORT>(x0 + i * dx), static_cast<SHORT>(y0 + (i * dy) % span), 0};
    SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 5],
                                                   static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(unit, nullptr);
    if (unit != nullptr) units.push_back(unit);
  }
  return units;
}

// Sends every living unit that can move towards a unit drawn from the
// synchronised stream.
inline void SendVisualTestUnitsToRandomGoals(const std::vector<SEntity*>& units) {
  for (SEntity* unit : units) {
    MovePart* part = g_pCAMove->GetMovePart(unit);
    if (part == nullptr || unit->DeadTime != 0) continue;
    SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
    part->GetMoveTarget()->SetTargetEntity(goal, 1, 0);
    part->SetActionState(CAMove::eThinkMoving);
  }
}
