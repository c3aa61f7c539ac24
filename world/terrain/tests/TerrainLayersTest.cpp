#include <gtest/gtest.h>

#include <vector>

#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/TerrainLayers.h"

namespace {

// Terrain records stand for themselves: the list names them by address.
STerrain g_LayersTerrains[6];

TerrainLayerList LayersList(std::vector<std::pair<int, float>> entries) {
  TerrainLayerList list{};
  for (const auto& [t, w] : entries) list.aEntries[list.dwCount++] = {&g_LayersTerrains[t], w};
  return list;
}

float LayersSum(const TerrainLayerList& list) {
  float sum = 0.0f;
  for (DWORD i = 0; i < list.dwCount; ++i) sum += list.aEntries[i].fWeight;
  return sum;
}

}  // namespace

TEST(TerrainLayerList, FifthTerrainReplacesTheSmallestWeightEarliestOfEqualOnes) {
  struct SCase {
    std::vector<std::pair<int, float>> full;
    int replaced;
  };
  const SCase cases[] = {
      {{{0, 0.3f}, {1, 0.1f}, {2, 0.1f}, {3, 0.5f}}, 1},
      {{{0, 0.2f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}}, 0},
      {{{0, 0.4f}, {1, 0.3f}, {2, 0.2f}, {3, 0.1f}}, 3},
      {{{0, 0.4f}, {1, 0.3f}, {2, 0.05f}, {3, 0.05f}}, 2},
  };
  for (const SCase& c : cases) {
    TerrainLayerList list = LayersList(c.full);
    EXPECT_EQ(list.Add(&g_LayersTerrains[4], 0.7f), c.replaced);
    EXPECT_EQ(list.dwCount, 4u);
    EXPECT_EQ(list.aEntries[c.replaced].pTerrain, &g_LayersTerrains[4]);
    EXPECT_FLOAT_EQ(list.aEntries[c.replaced].fWeight, 0.7f);
  }
  TerrainLayerList shorter = LayersList({{0, 0.5f}});
  EXPECT_EQ(shorter.Add(&g_LayersTerrains[1], 0.5f), 1);
  EXPECT_EQ(shorter.dwCount, 2u);
}

TEST(TerrainLayerList, AddMaxKeepsTheLargerAndAddSumStopsAtOne) {
  TerrainLayerList list = LayersList({{0, 0.4f}, {1, 0.3f}});
  EXPECT_EQ(list.AddMax(&g_LayersTerrains[0], 0.2f), 0);
  EXPECT_FLOAT_EQ(list.aEntries[0].fWeight, 0.4f);
  EXPECT_EQ(list.AddMax(&g_LayersTerrains[1], 0.6f), 1);
  EXPECT_FLOAT_EQ(list.aEntries[1].fWeight, 0.6f);
  EXPECT_EQ(list.AddSum(&g_LayersTerrains[0], 0.9f), 0);
  EXPECT_FLOAT_EQ(list.aEntries[0].fWeight, 1.0f);
  EXPECT_EQ(list.AddSum(&g_LayersTerrains[2], 0.1f), 2);
  EXPECT_EQ(list.dwCount, 3u);
}

TEST(TerrainLayerList, SortByWeightMovesOnlyStrictlyLargerAhead) {
  TerrainLayerList list = LayersList({{0, 0.2f}, {1, 0.5f}, {2, 0.2f}, {3, 0.1f}});
  list.SortByWeight();
  EXPECT_EQ(list.aEntries[0].pTerrain, &g_LayersTerrains[1]);
  // Selection order: the first pass swapped entry 0 behind, and 2 does not
  // pass it with an equal weight.
  EXPECT_EQ(list.aEntries[1].pTerrain, &g_LayersTerrains[0]);
  EXPECT_EQ(list.aEntries[2].pTerrain, &g_LayersTerrains[2]);
  EXPECT_EQ(list.aEntries[3].pTerrain, &g_LayersTerrains[3]);
}

TEST(TerrainLayerList, NormaliseSumsToOneAndDropsWeightsBelowTheLimit) {
  struct SCase {
    std::vector<std::pair<int, float>> in;
    std::vector<std::pair<int, float>> out;
  };
  const float limit = 1.1f / 255.0f;
  const SCase cases[] = {
      {{{0, 0.5f}, {1, 0.5f}}, {{0, 0.5f}, {1, 0.5f}}},
      {{{0, 2.0f}, {1, 1.0f}, {2, 0.001f}}, {{0, 2.0f / 3.0f}, {1, 1.0f / 3.0f}}},
      // A later duplicate goes (the last entry takes its place).
      {{{0, 0.3f}, {1, 0.2f}, {0, 0.1f}, {2, 0.4f}}, {{0, 0.3f / 0.9f}, {1, 0.2f / 0.9f}, {2, 0.4f / 0.9f}}},
      // Just above the limit stays, just below it goes.
      {{{0, 0.9956f}, {1, 0.0044f}}, {{0, 0.9956f}, {1, 0.0044f}}},
      {{{0, 0.0042f}, {1, 0.9958f}}, {{1, 1.0f}}},
      // One entry holds 1.0 whatever it had.
      {{{3, 0.004f}}, {{3, 1.0f}}},
      // Weights of 0 everywhere leave nothing.
      {{{0, 0.0f}, {1, 0.0f}}, {}},
  };
  for (const SCase& c : cases) {
    TerrainLayerList list = LayersList(c.in);
    list.Normalise(-1, 0.0f);
    ASSERT_EQ(list.dwCount, c.out.size());
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(list.aEntries[i].pTerrain, &g_LayersTerrains[c.out[i].first]);
      EXPECT_NEAR(list.aEntries[i].fWeight, c.out[i].second, 1e-6f);
      EXPECT_GE(list.aEntries[i].fWeight, limit - 1e-7f);
    }
    if (!c.out.empty()) {
      EXPECT_NEAR(LayersSum(list), 1.0f, 1e-6f);
    }
  }
}

TEST(TerrainLayerList, NormaliseWithAKeptEntry) {
  // Above 253.9/255 the kept entry takes the whole list.
  TerrainLayerList whole = LayersList({{0, 0.5f}, {1, 0.3f}, {2, 0.2f}});
  whole.Normalise(1, 0.996f);
  ASSERT_EQ(whole.dwCount, 1u);
  EXPECT_EQ(whole.aEntries[0].pTerrain, &g_LayersTerrains[1]);
  EXPECT_FLOAT_EQ(whole.aEntries[0].fWeight, 1.0f);
  // Otherwise the others share what the kept weight leaves.
  TerrainLayerList shared = LayersList({{0, 0.5f}, {1, 0.3f}, {2, 0.5f}});
  shared.Normalise(1, 0.6f);
  ASSERT_EQ(shared.dwCount, 3u);
  EXPECT_FLOAT_EQ(shared.aEntries[1].fWeight, 0.6f);
  EXPECT_NEAR(shared.aEntries[0].fWeight, 0.2f, 1e-6f);
  EXPECT_NEAR(shared.aEntries[2].fWeight, 0.2f, 1e-6f);
}

TEST(TerrainLayerList, EqualComparesTerrainsInOrderAndWeightsInThousandths) {
  const TerrainLayerList a = LayersList({{0, 0.5f}, {1, 0.5f}});
  EXPECT_TRUE(a.Equal(LayersList({{0, 0.5002f}, {1, 0.4999f}})));
  EXPECT_FALSE(a.Equal(LayersList({{0, 0.502f}, {1, 0.5f}})));
  EXPECT_FALSE(a.Equal(LayersList({{1, 0.5f}, {0, 0.5f}})));
  EXPECT_FALSE(a.Equal(LayersList({{0, 0.5f}})));
}

TEST(TerrainLayerList, SlotOfLayer) {
  STerrain t;
  const int expected[9] = {-1, 0, 0, 1, 2, 3, 4, 5, -1};
  for (int layer = 0; layer <= 8; ++layer) {
    t.ucLayer = static_cast<BYTE>(layer);
    EXPECT_EQ(TerrainSlotOf(&t), expected[layer]) << layer;
  }
  EXPECT_EQ(TerrainSlotOf(nullptr), -1);
}
