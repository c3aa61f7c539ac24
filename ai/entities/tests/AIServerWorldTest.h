// The computer players' tests over a running game server: the server is
// started before the AI test world, so that the entities the world makes
// get the controllers' data (Attack, Die and the others) as in a game.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ai/objects/tests/AITestSupport.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/tests/TestWorld.h"

class AIServerWorldTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    m_pServer = StartTestGameServer();
    m_pWorld = std::make_unique<CAITestWorld>();
  }
  void TearDown() override {
    // The players' elements go while their entities' data is still there.
    DeleteAIPlayers();
    m_Players.clear();
    BeforeWorldEnds();
    m_pWorld.reset();
    delete m_pServer;
    m_pServer = nullptr;
    NGameServerGlobals::Release();
    AITest::TearDown();
  }
  // What a test gives back to the world's types before the world goes.
  virtual void BeforeWorldEnds() {}

  GameServer* m_pServer = nullptr;
  std::unique_ptr<CAITestWorld> m_pWorld;
};
