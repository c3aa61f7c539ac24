// A fixture of the AI's test world whose map entity is bound as the
// computer player's map record, with the map level's shelter element in
// the map part, and the path finder's shared core as the game server makes
// it: what the walking-distance tests start from.
#pragma once

#include <gtest/gtest.h>

#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/pathfinder/PathCore.h"
#include "world/entities/EntityWorldAccess.h"

struct SAIMapGridTables {
  SAIMapGridTables() { EnsureGridTables(); }
};

// The path finder's shared core, made when none exists and deleted again.
struct SAIMapPathCore {
  SAIMapPathCore() : bMade(g_pPathCore == nullptr) {
    if (bMade) g_pPathCore = new CPathCore();
  }
  ~SAIMapPathCore() {
    if (!bMade) return;
    delete g_pPathCore;
    g_pPathCore = nullptr;
  }
  SAIMapPathCore(const SAIMapPathCore&) = delete;
  SAIMapPathCore& operator=(const SAIMapPathCore&) = delete;
  bool bMade;
};

class AIMapShelterTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InstallGameMapSide();
    player = &NewPlayer(kAITestSlot);
    map = AIEnsureMapPart(player);
    SEntity* mapEntity = world.MapEntity();
    mapRecord = player->GetEntityRecord(mapEntity);
    ASSERT_NE(mapRecord, nullptr);
    mapRecord->Bind(player, mapEntity);
    shelter = static_cast<CAIE_Shelter*>(AICreateShelterElement(*player, *mapRecord, mapEntity));
    mapRecord->apElements[eAIElementShelter] = shelter;
    // The map level's shelter element is a member of the map part.
    map->AddElement(shelter);
  }
  void TearDown() override {
    player->m_bThinking = 0;
    if (mapRecord != nullptr) {
      mapRecord->apElements[eAIElementShelter] = nullptr;
      if (shelter != nullptr) {
        map->RemoveElement(shelter);
        shelter->Delete();
      }
      mapRecord->ReleaseRecord();
    }
    RemoveGameMapSide();
    AITest::TearDown();
  }
  MapPos Cell(LONG x, LONG y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, static_cast<SHORT>(x), static_cast<SHORT>(y));
    return pos;
  }
  // A wall of terrain class 2 along column x, rows [y0, y1).
  void Wall(LONG x, LONG y0, LONG y1) {
    CMapGrid* grid = Cell(0, 0).GetMapGrid();
    for (LONG y = y0; y < y1; ++y)
      for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, x, y, 2, layer);
    PendingGridUpdates::Flush();
  }

  SAIMapGridTables tables;
  CAITestWorld world;
  SAIMapPathCore core;
  CAIPlayer* player = nullptr;
  CAIP_Map* map = nullptr;
  SAIEntity* mapRecord = nullptr;
  CAIE_Shelter* shelter = nullptr;
};
