// A game server (for its frame and its path-finder control list) around a
// text grid with a sector graph, for the sector graph's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"

struct SectorScene {
  explicit SectorScene(const std::vector<std::string>& rows) {
    ResetPlayerRecords();
    EXPECT_EQ(NGameServerGlobals::Init(), 0u);
    EnsureGridTables();
    server = new GameServer("GameServerMain", nullptr, 0, nullptr);
    text = std::make_unique<TextGrid>(rows);
    world.Attach(1, text->grid);
  }
  ~SectorScene() {
    text.reset();
    delete server;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  SectorGraph* graph() const { return text->grid->m_pSectorGraph; }
  void UpdateAt(LONG frame) {
    server->m_iServerFrame = frame;
    server->m_pPathFinderControl->UpdateAll();
  }
  SSectorRecord* Record(int moveClass, LONG x, LONG y) const { return graph()->GetRecord(moveClass, x, y); }

  GameServer* server = nullptr;
  std::unique_ptr<TextGrid> text;
  RealGridWorld world;
};
