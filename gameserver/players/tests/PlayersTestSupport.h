// A started game server for the player tests: its player control owns the
// statistics histories.
#pragma once

#include <gtest/gtest.h>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

class PlayersServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerRecords();
    ASSERT_EQ(NGameServerGlobals::Init(), 0u);
    // The temporary file bytes live until the end of this full expression, so the pointer is valid
    // only during the load.
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(MakeSyncRandFile(100, 1000).data(), 8 + 400), 0u);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_pPlayerControl->MakeCurrent();
  }
  void TearDown() override {
    // The server goes first, while the globals it was created under still exist.
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CGSPlayer* Player(int slot) const { return m_pServer->m_pPlayerControl->m_apPlayers[slot]; }
  // Stays null when an ASSERT in SetUp returns early. TearDown still runs then, and deleting null
  // does nothing.
  GameServer* m_pServer = nullptr;
};
