#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "files/Console.h"
#include "files/IConsole.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"

namespace {

class TerrainComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map = std::make_unique<CMap>(8, 8, nullptr);
    terrain = map->m_pTerrain;
    terrain->FillWithTerrain(table.Get(kTestTerrainGrass));
    terrain->RebuildAll();
  }

  // Slot-2 weights of the corners 0 to 3 of a cell; seen corners count
  // their weights, unseen ones their remembered flags.
  void SetCornerWeights(LONG x, LONG y, const float (&w)[4], bool seen) {
    const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int c = 0; c < 4; ++c) {
      TerrainVertex* v = terrain->GetVertex(corners[c][0], corners[c][1]);
      v->afOverlay[0] = w[c];
      v->ucViewers = seen ? 1 : 0;
      terrain->VertexChanged(corners[c][0], corners[c][1]);
      v->ucHiddenFlags = v->ucFlags;
    }
  }

  const SMapCellRecord* Cell(LONG x, LONG y) { return map->GetCell(x, y); }
  BYTE MaskOf(const SMapTextureEntry& e) { return e.pTexture != nullptr ? e.pTexture->ucBorderList : 255; }
  const STerrain* TerrainOf(const SMapTextureEntry& e) { return e.pTexture != nullptr ? e.pTexture->pTerrain : nullptr; }

  CTerrainTestTable table;
  std::unique_ptr<CMap> map;
  CTerrain* terrain = nullptr;
};

}  // namespace

TEST_F(TerrainComposeTest, OneGroundTerrainGivesOneOpaqueEntryRepeatingOverItsSquare) {
  const STerrain* grass = table.Get(kTestTerrainGrass);  // 4 x 2 cells per repetition
  const SMapCellRecord* cell = Cell(5, 3);
  ASSERT_EQ(cell->wTexCount, 1);
  EXPECT_EQ(cell->aTex[0].pTexture, &grass->Texture);
  const BYTE expected[4][3] = {{255, 63, 127}, {255, 127, 127}, {255, 127, 255}, {255, 63, 255}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cell->aTex[0].aCorner[c][k], expected[c][k]) << c << " " << k;
  for (const auto& same : {std::pair<LONG, LONG>{1, 3}, {5, 1}, {1, 7}})
    EXPECT_EQ(std::memcmp(Cell(same.first, same.second)->aTex[0].aCorner, cell->aTex[0].aCorner, 12), 0);
  EXPECT_NE(std::memcmp(Cell(4, 3)->aTex[0].aCorner, cell->aTex[0].aCorner, 12), 0);
}

TEST_F(TerrainComposeTest, FullSlotTwoCoverHidesEveryLowerSlot) {
  SetCornerWeights(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, true);
  terrain->FlushDirtyCells();
  const SMapCellRecord* cell = Cell(2, 2);
  ASSERT_EQ(cell->wTexCount, 1);
  // The variant of the cell from the variant terrain's list for mask 12.
  const STerrain* variants = table.Get(kTerrainIdVariants);
  EXPECT_EQ(cell->aTex[0].pTexture, &variants->BorderTextures[11].Items[terrain->m_pVariants[2 + 2 * 8]].Texture);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(cell->aTex[0].aCorner[c][0], 255);
}

TEST_F(TerrainComposeTest, PartialCornerWeightsPeelIntoMasks) {
  const STerrain* slot2 = table.Get(kTerrainIdSlot2);
  SetCornerWeights(2, 2, {1.0f, 1.0f, 0.5f, 0.0f}, true);
  terrain->FlushDirtyCells();
  const SMapCellRecord* seen = Cell(2, 2);
  ASSERT_EQ(seen->wTexCount, 3);
  EXPECT_EQ(TerrainOf(seen->aTex[0]), table.Get(kTestTerrainGrass));
  EXPECT_EQ(TerrainOf(seen->aTex[1]), slot2);
  EXPECT_EQ(MaskOf(seen->aTex[1]), 3);
  EXPECT_EQ(TerrainOf(seen->aTex[2]), slot2);
  EXPECT_EQ(MaskOf(seen->aTex[2]), 7);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(seen->aTex[0].aCorner[c][0], 255);
    EXPECT_EQ(seen->aTex[1].aCorner[c][0], 127);  // 255 x 0.5
    EXPECT_EQ(seen->aTex[2].aCorner[c][0], 127);
  }
  // Unseen, the corners count as present or absent: (1, 1, 1, 0).
  SetCornerWeights(2, 2, {1.0f, 1.0f, 0.5f, 0.0f}, false);
  terrain->ComposeCell(2, 2, 1);
  const SMapCellRecord* unseen = Cell(2, 2);
  ASSERT_EQ(unseen->wTexCount, 2);
  EXPECT_EQ(MaskOf(unseen->aTex[1]), 7);
  EXPECT_EQ(unseen->aTex[1].aCorner[0][0], 255);
  // In live view the current flags count for unseen corners.
  terrain->SetLiveView(true);
  terrain->FlushDirtyCells();
  EXPECT_EQ(Cell(2, 2)->wTexCount, 2);
}

TEST_F(TerrainComposeTest, NoBaseDrawShowsNoOverlay) {
  SetCornerWeights(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, true);
  terrain->FlushDirtyCells();
  ASSERT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), table.Get(kTerrainIdVariants));
  CTerrain::SetNoBaseDraw(true);
  EXPECT_EQ(terrain->m_bRecomposeAll, 1);
  terrain->FlushDirtyCells();
  ASSERT_EQ(Cell(2, 2)->wTexCount, 1);
  EXPECT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), table.Get(kTestTerrainGrass));
  CTerrain::SetNoBaseDraw(false);
  terrain->FlushDirtyCells();
  EXPECT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), table.Get(kTerrainIdVariants));
}

TEST_F(TerrainComposeTest, SaveModeShowsNeitherOverlaysNorOverrides) {
  SetCornerWeights(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, true);
  terrain->SetVertexOverride(5, 5, CTerrain::GetGroundOverride());
  terrain->FlushDirtyCells();
  auto hasTerrain = [&](LONG x, LONG y, const STerrain* t) {
    for (int e = 0; e < Cell(x, y)->wTexCount; ++e)
      if (TerrainOf(Cell(x, y)->aTex[e]) == t) return true;
    return false;
  };
  const STerrain* forced = table.Get(kTerrainIdGroundOverride);
  ASSERT_TRUE(hasTerrain(5, 5, forced));
  terrain->EnterSaveMode();
  EXPECT_FALSE(hasTerrain(5, 5, forced));
  EXPECT_FALSE(hasTerrain(4, 4, forced));
  EXPECT_EQ(Cell(2, 2)->wTexCount, 1);
  EXPECT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), table.Get(kTestTerrainGrass));
  terrain->LeaveSaveMode();
  EXPECT_TRUE(hasTerrain(4, 4, forced));
  EXPECT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), table.Get(kTerrainIdVariants));
}

TEST_F(TerrainComposeTest, FlushBeforeComposingChangesNothingAndACellIsQueuedOnce) {
  CMap fresh(4, 4, nullptr);
  fresh.m_pTerrain->FillWithTerrain(table.Get(kTestTerrainGrass));
  ASSERT_EQ(fresh.m_pTerrain->m_dwState, TERRAIN_STATE_READY);
  fresh.m_pTerrain->FlushDirtyCells();
  EXPECT_EQ(fresh.GetCell(1, 1)->wTexCount, 0);
  EXPECT_EQ(fresh.m_pTerrain->m_bRecomposeAll, 1);

  ASSERT_EQ(terrain->m_bRecomposeAll, 0);
  terrain->MarkCellDirty(3, 3);
  terrain->MarkCellDirty(3, 3);
  terrain->MarkCellDirty(8, 3);  // outside
  EXPECT_EQ(terrain->m_DirtyList.size(), 1u);
  // A changed vertex queues its four cells, (3, 3) among them once only.
  terrain->VertexChanged(4, 4);
  terrain->VertexChanged(4, 4);
  EXPECT_EQ(terrain->m_DirtyList.size(), 4u);
  terrain->FlushDirtyCells();
  EXPECT_TRUE(terrain->m_DirtyList.empty());
  EXPECT_EQ(terrain->m_pDirty[3 + 3 * 8], 0);
}

TEST_F(TerrainComposeTest, StillValidVariantIsKept) {
  SetCornerWeights(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, true);
  terrain->FlushDirtyCells();
  const STerrainTexture* before = Cell(2, 2)->aTex[0].pTexture;
  BYTE& variant = terrain->m_pVariants[2 + 2 * 8];
  variant = static_cast<BYTE>((variant + 1) % kTestVariantCount);
  terrain->MarkCellDirty(2, 2);
  terrain->FlushDirtyCells();
  EXPECT_EQ(Cell(2, 2)->aTex[0].pTexture, before);
  // A cell that holds nothing yet takes the variant of its byte.
  map->GetCell(2, 2)->wTexCount = 0;
  terrain->MarkCellDirty(2, 2);
  terrain->FlushDirtyCells();
  EXPECT_EQ(Cell(2, 2)->aTex[0].pTexture, &table.Get(kTerrainIdVariants)->BorderTextures[11].Items[variant].Texture);
}

TEST_F(TerrainComposeTest, NeighbouringVariantsDiffer) {
  for (const PFNTERRAINRANDOM generator : {&CTerrainTestTable::Counting, static_cast<PFNTERRAINRANDOM>(nullptr)}) {
    SetTerrainRandom(generator);
    SeedTerrainRandom(77);
    CMap wide(16, 12, nullptr);
    CTerrain& t = *wide.m_pTerrain;
    t.FillWithTerrain(table.Get(kTestTerrainGrass));
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 16; ++x) {
        const BYTE v = t.m_pVariants[x + y * 16];
        EXPECT_LT(v, kTestVariantCount);
        if (x > 0) {
          EXPECT_NE(v, t.m_pVariants[x - 1 + y * 16]);
        }
        if (y > 0) {
          EXPECT_NE(v, t.m_pVariants[x + (y - 1) * 16]);
        }
        if (x > 0 && y > 0) {
          EXPECT_NE(v, t.m_pVariants[x - 1 + (y - 1) * 16]);
        }
        if (x < 15 && y > 0) {
          EXPECT_NE(v, t.m_pVariants[x + 1 + (y - 1) * 16]);
        }
      }
  }
}

TEST_F(TerrainComposeTest, UpperBorderUsesTheFixedUpperTerrainsBorderList) {
  // An upper terrain on one vertex: the cells around it show the fixed
  // upper terrain's border item for the corners that carry it.
  const STerrain* rock = table.Get(kTestTerrainRock);
  TerrainVertex* v = terrain->GetVertex(4, 4);
  v->Upper.Add(rock, 1.0f);
  terrain->VertexChanged(4, 4);
  terrain->FlushDirtyCells();
  const SMapCellRecord* cell = Cell(4, 4);  // vertex (4, 4) is its corner 0
  ASSERT_EQ(cell->wTexCount, 2);
  EXPECT_EQ(TerrainOf(cell->aTex[1]), table.Get(kTerrainIdUpper));
  EXPECT_EQ(MaskOf(cell->aTex[1]), 1);
  EXPECT_EQ(TerrainOf(Cell(3, 3)->aTex[1]), table.Get(kTerrainIdUpper));
  EXPECT_EQ(MaskOf(Cell(3, 3)->aTex[1]), 4);
}

TEST_F(TerrainComposeTest, LowestLayerSharesEachCorner) {
  // Two ground terrains of the same layer at every corner: alphas follow
  // the shares, the weaker one drawn first.
  const STerrain* grass = table.Get(kTestTerrainGrass);
  const STerrain* mud = table.Get(kTestTerrainMud);
  for (LONG y = 0; y <= 8; ++y)
    for (LONG x = 0; x <= 8; ++x) {
      TerrainLayerList& g = terrain->GetVertex(x, y)->Ground;
      g.Clear();
      g.Add(grass, 0.75f);
      g.Add(mud, 0.25f);
    }
  terrain->SetLiveView(false);
  terrain->FlushDirtyCells();
  const SMapCellRecord* cell = Cell(1, 1);
  ASSERT_EQ(cell->wTexCount, 2);
  EXPECT_EQ(TerrainOf(cell->aTex[0]), mud);
  EXPECT_EQ(TerrainOf(cell->aTex[1]), grass);
  // Grass first: 255 x 0.75; then mud: 255 x 0.25 / 0.25 = 255.
  EXPECT_EQ(cell->aTex[1].aCorner[0][0], 191);
  EXPECT_EQ(cell->aTex[0].aCorner[0][0], 255);
}

TEST_F(TerrainComposeTest, ThinkFollowsTheFogSettingsThenStepsAndFlushes) {
  ASSERT_EQ(terrain->m_bLiveView, 0);
  struct SCase {
    DWORD mapFlags;
    int visibility;
    BYTE live;
  };
  const SCase cases[] = {
      {0, 1, 0},
      {MAP_FLAG_HIDE_FOGSHADER, 1, 1},
      {0, 2, 1},
      {0, 0, 0},
      {MAP_FLAG_CAVE, 1, 0},
  };
  for (const SCase& c : cases) {
    map->m_dwFlags = c.mapFlags;
    g_TerrainGameState.iVisibility = c.visibility;
    terrain->Think();
    EXPECT_EQ(terrain->m_bLiveView, c.live) << c.mapFlags << " " << c.visibility;
    // A change composed every cell again within the same frame.
    EXPECT_EQ(terrain->m_bRecomposeAll, 0);
  }
  g_TerrainGameState = STerrainGameState();
  // A queued cell is composed by the frame.
  terrain->MarkCellDirty(1, 1);
  terrain->Think();
  EXPECT_TRUE(terrain->m_DirtyList.empty());
}

TEST_F(TerrainComposeTest, PreparingAScenarioForTheGameComposesEveryMap) {
  CScenario scenario(false);
  CMap* filled = new CMap(6, 6, &scenario);
  scenario.AppendMap(filled);
  CMap* empty = new CMap(4, 4, &scenario);
  scenario.AppendMap(empty);
  filled->m_pTerrain->FillWithTerrain(table.Get(kTestTerrainMud));
  ASSERT_EQ(filled->GetCell(2, 2)->wTexCount, 0);
  scenario.PrepareForGame(0);
  EXPECT_EQ(filled->m_pTerrain->m_dwState, TERRAIN_STATE_COMPOSING);
  ASSERT_EQ(filled->GetCell(2, 2)->wTexCount, 1);
  EXPECT_EQ(filled->GetCell(2, 2)->aTex[0].pTexture, &table.Get(kTestTerrainMud)->Texture);
  // A terrain that was never filled is not rebuilt.
  EXPECT_EQ(empty->m_pTerrain->m_dwState, TERRAIN_STATE_CONSTRUCTED);
}

TEST_F(TerrainComposeTest, CellRecordsGiveTheWeightsOfAMapWithoutTerrainChunk) {
  CMap old(4, 4, nullptr);
  const STerrain* mud = table.Get(kTestTerrainMud);
  const STerrain* upper = table.Get(kTerrainIdUpper);
  // Cell (1, 1): mud below, over it the upper border item of mask 3
  // (corners 0 and 1) at half cover; its alpha outside the mask is dropped.
  SMapCellRecord* cell = old.GetCell(1, 1);
  cell->wTexCount = 2;
  cell->aTex[0].pTexture = &mud->Texture;
  cell->aTex[1].pTexture = &upper->BorderTextures[2].Items[0].Texture;
  for (int c = 0; c < 4; ++c) {
    cell->aTex[0].aCorner[c][0] = 255;
    cell->aTex[1].aCorner[c][0] = 128;
  }
  old.m_pTerrain->BuildFromCells();
  EXPECT_EQ(old.m_pTerrain->m_dwState, TERRAIN_STATE_READY);
  // Corner 0 (vertex (1, 1)): upper 128/255 over mud; an upper entry empties
  // the ground list, and mud (taken after) stays alone in it.
  const TerrainVertex* v0 = old.m_pTerrain->GetVertex(1, 1);
  ASSERT_EQ(v0->Upper.dwCount, 1u);
  EXPECT_EQ(v0->Upper.aEntries[0].pTerrain, upper);
  ASSERT_EQ(v0->Ground.dwCount, 1u);
  EXPECT_EQ(v0->Ground.aEntries[0].pTerrain, mud);
  // Corner 3 (vertex (1, 2)) lies outside the mask: mud only.
  const TerrainVertex* v3 = old.m_pTerrain->GetVertex(1, 2);
  EXPECT_EQ(v3->Upper.dwCount, 0u);
  ASSERT_EQ(v3->Ground.dwCount, 1u);
  EXPECT_FLOAT_EQ(v3->Ground.aEntries[0].fWeight, 1.0f);
  EXPECT_EQ(old.m_pTerrain->GetVertex(3, 3)->Ground.dwCount, 0u);
  // Only a terrain in its first state builds from cells.
  old.m_pTerrain->FillWithTerrain(mud);
  old.m_pTerrain->BuildFromCells();
  EXPECT_EQ(old.m_pTerrain->GetVertex(3, 3)->Ground.dwCount, 1u);
}

TEST_F(TerrainComposeTest, NewMapTerrainPastesTheSourceAtAnOffset) {
  CMap small(3, 3, nullptr);
  small.m_pTerrain->FillWithTerrain(table.Get(kTestTerrainMud));
  small.m_pTerrain->GetVertex(0, 0)->afOverlay[1] = 1.0f;
  CMap large(8, 8, nullptr);
  CTerrain pasted(&large, table.Get(kTestTerrainGrass), *small.m_pTerrain, 6, 2);
  EXPECT_EQ(pasted.m_dwState, TERRAIN_STATE_READY);
  for (LONG y = 0; y <= 8; ++y)
    for (LONG x = 0; x <= 8; ++x) {
      const bool inside = x >= 6 && y >= 2 && y <= 5;  // columns 9 and beyond fall off the grid
      EXPECT_EQ(pasted.GetVertex(x, y)->Ground.aEntries[0].pTerrain, table.Get(inside ? kTestTerrainMud : kTestTerrainGrass))
          << x << " " << y;
    }
  EXPECT_FLOAT_EQ(pasted.GetVertex(6, 2)->afOverlay[1], 1.0f);
}

TEST_F(TerrainComposeTest, UpdateRectangleFromMarkedVertices) {
  std::vector<BYTE> marks(9 * 9, 1);  // 1 does not count
  terrain->SetUpdateRectFromBytes(marks.data());
  EXPECT_GT(terrain->m_iUpdateX0, terrain->m_iUpdateX1);  // nothing marked
  marks[3 + 4 * 9] = 2;
  marks[8 + 0 * 9] = 5;
  terrain->SetUpdateRectFromBytes(marks.data());
  EXPECT_EQ(terrain->m_iUpdateX0, 2);
  EXPECT_EQ(terrain->m_iUpdateY0, 0);  // lowered by 1, not below 0
  EXPECT_EQ(terrain->m_iUpdateX1, 7);  // clamped to columns - 2
  EXPECT_EQ(terrain->m_iUpdateY1, 4);
}

TEST_F(TerrainComposeTest, NoBaseDrawIsAConsoleVariable) {
  // A console of this test's own: a terrain made while it exists registers
  // the variable.
  ASSERT_EQ(g_pConsole, nullptr);
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  struct SConsoleGone {
    ~SConsoleGone() {
      if (g_pConsole != nullptr) g_pConsole->Shutdown();
    }
  } gone;
  IGameConsole* console = GetGameConsole();
  ASSERT_NE(console, nullptr);
  {
    CMap other(2, 2, nullptr);
    const int index = console->FindVariable("NoBaseDraw");
    ASSERT_GT(index, 0);
    EXPECT_STREQ(console->GetVariableDefault(index), "0");
    EXPECT_EQ(console->GetVariableFlags(index) & 0x100u, 0x100u);
    console->SetVariable(index, "%s", "1");
    EXPECT_TRUE(CTerrain::GetNoBaseDraw());
    EXPECT_EQ(terrain->m_bRecomposeAll, 1);
    console->SetVariable(index, "%s", "0");
    EXPECT_FALSE(CTerrain::GetNoBaseDraw());
  }
}

TEST_F(TerrainComposeTest, AnUnforcedCellTheLocalPlayerDoesNotSeeKeepsItsEntries) {
  map->m_pMapGrid = new CMapGrid(map.get());  // the map owns it
  map->m_pMapGrid->InitPlayerViews(0x1);
  const BYTE savedSlot = g_ucLocalVisionSlot;
  g_ucLocalVisionSlot = 0;
  SVisibilityCell* seen = map->m_pMapGrid->GetPlayerView(0)->GetCell(2, 2);
  ASSERT_NE(seen, nullptr);
  const STerrain* grass = table.Get(kTestTerrainGrass);
  struct Case {
    BYTE force;
    BYTE lit;
    bool live;
    bool composed;
  };
  const Case cases[] = {
      {0, 0, false, false}, {1, 0, false, true}, {0, 1, false, true}, {0, 0, true, true}};
  for (const Case& c : cases) {
    SetCornerWeights(2, 2, {0.0f, 0.0f, 0.0f, 0.0f}, true);
    terrain->ComposeCell(2, 2, 1);
    ASSERT_EQ(TerrainOf(Cell(2, 2)->aTex[0]), grass);
    // A full slot-2 cover would replace the grass if the cell is composed.
    SetCornerWeights(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, true);
    seen->ucLitCount = c.lit;
    terrain->SetLiveView(c.live);
    terrain->ComposeCell(2, 2, c.force);
    EXPECT_EQ(TerrainOf(Cell(2, 2)->aTex[0]) != grass, c.composed)
        << "force " << int(c.force) << " lit " << int(c.lit) << " live " << c.live;
    terrain->SetLiveView(false);
  }
  g_ucLocalVisionSlot = savedSlot;
}
