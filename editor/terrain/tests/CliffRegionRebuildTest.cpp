// A step of the cliff tool rebuilds only the region it can change: random
// strokes on a terraced map, each step rebuilt over its region on one map and
// over the whole map on a twin, must leave the two maps equal in every
// square, height, tile mark, cell summary and vertex normal.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/CliffTool.h"
#include "editor/terrain/WallRampPatterns.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "editor/tools/BrushWeights.h"
#include "gameserver/server/SyncRand.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 96;

class CliffRegionRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildPieceTables(&levels.Table()); }
  void TearDown() override { CliffPieceTables().Clear(); }

  // Rings of rock, one level more towards the middle, a pond of water in one
  // corner and, where asked, a ramp block on the outer ring.
  CEditorMap* TerracedMap(bool ramp) {
    auto* map = new CEditorMap(kSide, kSide, &scenario);
    scenario.AppendMap(map);
    const LONG radii[3] = {40, 28, 16};
    for (LONG y = 1; y < kSide - 1; y += 2)
      for (LONG x = 1; x < kSide - 1; x += 2) {
        const LONG dx = x + 1 - kSide / 2, dy = y + 1 - kSide / 2;
        const LONG d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        std::string stack;
        for (LONG r : radii)
          if (d < r) stack += 'R';
        if (x >= 7 && x < 15 && y >= 7 && y < 15) stack = "W";
        SCliffSquare square = levels.Square(stack.empty() ? "." : stack);
        square.flags = 0;
        *MapCliffSquare(map, x, y) = square;
        CopyMasterToSiblings(map, x, y);
      }
    if (ramp)
      for (LONG y = 47; y < 51; ++y)
        for (LONG x = 9; x < 13; ++x) *MapCliffSquare(map, x, y) = levels.Square("RP");
    RebuildCliffHeights(map);
    return map;
  }

  // Every part of the two maps a rebuild lays, compared; the first
  // difference is reported.
  static void ExpectSame(CEditorMap* a, CEditorMap* b, int step) {
    ASSERT_EQ(a->m_CliffSquares.size(), b->m_CliffSquares.size());
    for (std::size_t i = 0; i < a->m_CliffSquares.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&a->m_CliffSquares[i], &b->m_CliffSquares[i], sizeof(SCliffSquare)))
          << "square " << i << " after step " << step;
    ASSERT_EQ(a->m_CliffHeights.size(), b->m_CliffHeights.size());
    for (std::size_t i = 0; i < a->m_CliffHeights.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&a->m_CliffHeights[i], &b->m_CliffHeights[i], sizeof(float)))
          << "cliff height of vertex " << i << " after step " << step << ": " << a->m_CliffHeights[i] << " against "
          << b->m_CliffHeights[i];
    for (DWORD i = 0; i < a->m_dwVertexCount; ++i) {
      ASSERT_EQ(0, std::memcmp(&a->m_pVertices[i].fHeight, &b->m_pVertices[i].fHeight, sizeof(float)))
          << "vertex " << i << " after step " << step;
      ASSERT_EQ(0, std::memcmp(a->m_pVertices[i].aNormal, b->m_pVertices[i].aNormal, 4))
          << "normal of vertex " << i << " after step " << step;
    }
    for (LONG y = 0; y < kSide; ++y)
      for (LONG x = 0; x < kSide; ++x) {
        const SMapCellRecord* ca = a->GetCell(x, y);
        const SMapCellRecord* cb = b->GetCell(x, y);
        ASSERT_EQ(ca->ucFlags, cb->ucFlags) << "marks of cell (" << x << "," << y << ") after step " << step;
        ASSERT_EQ(0, std::memcmp(&ca->fValue, &cb->fValue, sizeof(float)))
            << "water of cell (" << x << "," << y << ") after step " << step;
        const SMapCellSummary* sa = a->GetCellSummary(x, y);
        const SMapCellSummary* sb = b->GetCellSummary(x, y);
        ASSERT_EQ(0, std::memcmp(&sa->fAvgHeight, &sb->fAvgHeight, sizeof(float)))
            << "cell (" << x << "," << y << ") after step " << step;
        ASSERT_EQ(sa->ucSlope, sb->ucSlope) << "slope of cell (" << x << "," << y << ") after step " << step;
      }
    const std::vector<float>& oa = CliffFitterOf(a)->Offsets();
    const std::vector<float>& ob = CliffFitterOf(b)->Offsets();
    ASSERT_EQ(oa, ob) << "fitter offsets after step " << step;
  }

  // Random strokes of a few steps each (mode, level, size and place drawn),
  // the same on both maps, compared after every step.
  void RunStrokes(CEditorMap* region, CEditorMap* whole, unsigned seed, int strokes, LONG from = 4,
                  LONG to = kSide - 5) {
    std::mt19937 random(seed);
    const char levelCodes[] = {'R', 'R', 'L', 'S', 'W'};
    BrushWeightMap weights(kSide, kSide);
    SCliffStrokeBuffers buffers;
    std::vector<float> wholeSaved;
    int step = 0;
    for (int s = 0; s < strokes; ++s) {
      const int mode = static_cast<int>(random() % 3);
      const SLevel* level = levels.Level(levelCodes[random() % 5]);
      const int size = 1 + static_cast<int>(random() % 6);
      LONG x = from + static_cast<LONG>(random() % static_cast<unsigned>(to - from + 1));
      LONG y = from + static_cast<LONG>(random() % static_cast<unsigned>(to - from + 1));
      const int steps = 1 + static_cast<int>(random() % 4);
      SCliffSquare brush = PrepareCliffBrushSquare(*MapCliffSquare(region, x | 1, y | 1), level, mode);
      for (int k = 0; k < steps; ++k, ++step) {
        weights.Clear(true);
        SCliffBrushState state;
        state.levelMode = mode;
        StampCliffWeights(weights, x, y, size, kBrushCircle, state, nullptr);
        SCliffStrokeSettings settings;
        settings.levelMode = mode;
        const unsigned rollSeed = static_cast<unsigned>(random());
        buffers.squares = region->m_CliffSquares;
        XxxSrand(rollSeed);
        RebuildAfterStroke(region, brush, weights.Data(), settings, buffers.savedHeights, buffers.squares.data());
        settings.wholeMap = true;
        XxxSrand(rollSeed);
        RebuildAfterStroke(whole, brush, weights.Data(), settings, wholeSaved, nullptr);
        ExpectSame(region, whole, step);
        if (HasFatalFailure()) return;
        x = std::clamp<LONG>(x + static_cast<LONG>(random() % 5) - 2, from, to);
        y = std::clamp<LONG>(y + static_cast<LONG>(random() % 5) - 2, from, to);
      }
    }
  }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

TEST_F(CliffRegionRebuildTest, RandomStrokesMatchTheWholeMapRebuild) {
  for (unsigned seed : {1u, 7u, 42u}) {
    CEditorMap* region = TerracedMap(false);
    CEditorMap* whole = TerracedMap(false);
    ExpectSame(region, whole, -1);
    RunStrokes(region, whole, seed, 25);
    if (HasFatalFailure()) return;
  }
}

TEST_F(CliffRegionRebuildTest, StrokesNearARampMatchTheWholeMapRebuild) {
  CEditorMap* region = TerracedMap(true);
  CEditorMap* whole = TerracedMap(true);
  ExpectSame(region, whole, -1);
  RunStrokes(region, whole, 5u, 25);
}

// A tile no piece fits keeps the floor laid from the squares before a step
// until the next step lays it again, wherever that next step is: without
// pieces (the ramp and wall patterns kept) every tile between two stacks is
// such a tile.
TEST_F(CliffRegionRebuildTest, StrokesOverTilesNoPieceFitsMatchTheWholeMapRebuild) {
  CliffPieceTables().Clear();
  BuildWallAndRampPatterns();
  ASSERT_FALSE(g_RampPatterns.empty());
  for (unsigned seed : {3u, 11u}) {
    CEditorMap* region = TerracedMap(false);
    CEditorMap* whole = TerracedMap(false);
    RunStrokes(region, whole, seed, 30, 4, 22);
    if (HasFatalFailure()) return;
  }
}

// The step's squares alone are not enough: a stroke across a terrace edge
// carries its levels to the neighbours, and their tiles change too.
TEST_F(CliffRegionRebuildTest, APropagatedStepMatchesTheWholeMapRebuild) {
  CEditorMap* region = TerracedMap(false);
  CEditorMap* whole = TerracedMap(false);
  BrushWeightMap weights(kSide, kSide);
  SCliffBrushState state;
  state.levelMode = kCliffIncreaseLevel;
  StampCliffWeights(weights, 47, 47, 3, kBrushCircle, state, nullptr);
  // Four levels of rock on the middle terrace: the rings around it rise.
  SCliffSquare brush = levels.Square("RRRRRR");
  brush.flags = kCliffSquarePlaced | kCliffSquareChanged;
  SCliffStrokeSettings settings;
  settings.levelMode = kCliffIncreaseLevel;
  std::vector<SCliffSquare> before = region->m_CliffSquares;
  std::vector<float> saved, wholeSaved;
  RebuildAfterStroke(region, brush, weights.Data(), settings, saved, before.data());
  settings.wholeMap = true;
  RebuildAfterStroke(whole, brush, weights.Data(), settings, wholeSaved, nullptr);
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (!before[i].SameStack(region->m_CliffSquares[i])) ++changed;
  EXPECT_GT(changed, 4 * 9);
  ExpectSame(region, whole, 0);
}

}  // namespace
