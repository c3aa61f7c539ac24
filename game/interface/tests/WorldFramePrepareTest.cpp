// The map's readying for drawing: a map read with its terrain records keeps
// them and has its cells composed from them.
#include <gtest/gtest.h>

#include <vector>

#include "game/interface/WorldFrame.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"

TEST(WorldFramePrepare, AMapReadWithItsTerrainRecordsKeepsThemAndComposesItsCells) {
  CTerrainTestTable table;
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  // The terrain chunk's payload: a palette of sand and mud, every vertex
  // sand (code 20) but the column x = 0, mud (code 21).
  std::vector<BYTE> payload{2};
  for (DWORD id : {kTestTerrainSand, kTestTerrainMud})
    for (int b = 0; b < 4; ++b) payload.push_back(static_cast<BYTE>(id >> (8 * b)));
  for (LONG x = 0; x <= 8; ++x)
    for (LONG y = 0; y <= 8; ++y) payload.push_back(x == 0 ? 21 : 20);
  map.m_pTerrain->ReadPayload(payload.data(), payload.size());
  ASSERT_EQ(map.GetCell(4, 4)->wTexCount, 0);

  WorldFramePrepareMap(map);

  const STerrain* sand = table.Get(kTestTerrainSand);
  const STerrain* mud = table.Get(kTestTerrainMud);
  EXPECT_EQ(map.m_pTerrain->GetVertex(4, 4)->Ground.aEntries[0].pTerrain, sand);
  EXPECT_EQ(map.m_pTerrain->GetVertex(0, 4)->Ground.aEntries[0].pTerrain, mud);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 1; x < 8; ++x) {
      const SMapCellRecord* cell = map.GetCell(x, y);
      ASSERT_EQ(cell->wTexCount, 1) << x << "," << y;
      ASSERT_NE(cell->aTex[0].pTexture, nullptr);
      EXPECT_EQ(cell->aTex[0].pTexture->pTerrain, sand) << x << "," << y;
    }
  // The cells of the mud column blend both.
  EXPECT_EQ(map.GetCell(0, 3)->wTexCount, 2);
}
