/*
 * Checks how a wave spreads over a small text grid and how the shared pool lends waves out. A test
 * builds a scene, takes a wave with Init, sets it going with Start, draws cells with Next or whole
 * nodes with NextNode, and gives the wave back with Release. An open wave holds mark bits from
 * g_QueryStackPool, so a wave left open would fail the closing check that the cells are unmarked
 * and no bit is lent.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"

namespace {

const std::vector<std::string> kOpen(16, std::string(16, '.'));

// The caller owns the wave and must release it while the scene still lives. rect holds inclusive
// cell bounds as lowest x, lowest y, highest x, highest y: {0, 5, 15, 5} is row 5 from x = 0 to
// 15.
CPlasmaPos* StartWave(const PathScene& scene, LONG x, LONG y, BYTE levelCap, float maxRadius,
                      const LONG* rect = nullptr) {
  CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
  wave->Start(levelCap, scene.At(x, y), nullptr, nullptr, 0, 0, 0, maxRadius, 1, rect);
  return wave;
}

// Walls at (3, 1), (2, 2), (4, 2) and (3, 3) close in the start (3, 2), so it is the one cell to
// hand out. Next is asked twice more because an exhausted wave must go on answering false.
TEST(PlasmaPos, ClosedStartHandsOutItselfThenIsExhausted) {
  PathScene scene({"........", "...#....", "..#.#...", "...#...."});
  CPlasmaPos* wave = StartWave(scene, 3, 2, 0, 20.0f);
  MapPos out;
  ASSERT_TRUE(wave->Next(&out));
  EXPECT_EQ(out.sp.x, 3);
  EXPECT_EQ(out.sp.y, 2);
  EXPECT_FALSE(wave->Next(&out));
  EXPECT_FALSE(wave->Next(&out));
  CPlasmaPos::Release(wave);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, MaximumRadiusEndsTheBands) {
  // Radius 4.0: the bands up to 3.0 and no further; a node of cost 3.41
  // (one step along x, two along y) only with a larger radius.
  const struct {
    float maxRadius;
    bool reaches341;
  } cases[] = {{4.0f, false}, {5.0f, true}};
  PathScene scene(kOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxRadius);
    CPlasmaPos* wave = StartWave(scene, 8, 8, 0, c.maxRadius);
    MapPos out;
    float highest = 0.0f;
    bool saw341 = false;
    while (wave->Next(&out)) {
      const float cost = wave->GetCurrentNode()->cost;
      highest = std::max(highest, cost);
      // The sum is spelled out because the comparison is exact: 3.41f need not be the same float
      // as 1.41f with 1.0f added twice.
      saw341 = saw341 || cost == 1.41f + 1.0f + 1.0f;
    }
    // The highest cost lies one to two below the radius: 2.0 to 3.0 for radius 4.0, and 3.0 to 4.0
    // for radius 5.0, which lets 3.41 in.
    EXPECT_LE(highest, c.maxRadius - 1.0f);
    EXPECT_GE(highest, c.maxRadius - 2.0f);
    EXPECT_EQ(saw341, c.reaches341);
    EXPECT_EQ(wave->m_bExhausted, 1);
    EXPECT_FALSE(wave->Next(&out));
    CPlasmaPos::Release(wave);
    ExpectNoMarksLeft(scene);
  }
}

TEST(PlasmaPos, RectangleConfinesTheWave) {
  PathScene scene(kOpen);
  // Equal bounds still admit their own cell, so the start comes out once although the ground
  // around it is open.
  const LONG only[4] = {5, 5, 5, 5};
  CPlasmaPos* wave = StartWave(scene, 5, 5, 0, 20.0f, only);
  MapPos out;
  ASSERT_TRUE(wave->Next(&out));
  EXPECT_EQ(out.sp.x, 5);
  EXPECT_FALSE(wave->Next(&out));
  CPlasmaPos::Release(wave);
  // A rectangle of one row lets the wave spread along it only.
  const LONG row[4] = {0, 5, 15, 5};
  wave = StartWave(scene, 5, 5, 0, 40.0f, row);
  int count = 0;
  while (wave->Next(&out)) {
    EXPECT_EQ(out.sp.y, 5);
    ++count;
  }
  // The start at x = 5, five cells to its left and ten to its right.
  EXPECT_EQ(count, 16);
  CPlasmaPos::Release(wave);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, BlockNodeHandsOutItsCellsRowByRow) {
  PathScene scene(kOpen);
  CPlasmaPos* wave = StartWave(scene, 0, 0, 2, 40.0f);
  MapPos out;
  std::vector<std::pair<int, int>> block;
  const SPlasmaNode* node = nullptr;
  while (wave->Next(&out)) {
    const SPlasmaNode* current = wave->GetCurrentNode();
    // Latches the first level 2 block that comes up. Its cells are collected while it stays the
    // current node, and the first cell of another node ends the loop.
    if (node == nullptr && current->kind == kNodeBlock && current->level == 2) node = current;
    if (node != nullptr && current == node) block.emplace_back(out.sp.x, out.sp.y);
    if (node != nullptr && current != node) break;
  }
  ASSERT_NE(node, nullptr);
  // A level 2 node counts in units of four cells: x = 1 stands for cells 4 to 7. The node came
  // from the wave, so it is read before the release.
  const int x0 = node->x << 2;
  const int y0 = node->y << 2;
  CellList expect;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) expect.emplace_back(x0 + c, y0 + r);
  EXPECT_EQ(block, expect);
  CPlasmaPos::Release(wave);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, ReleaseOutOfOrderIsReported) {
  PathScene scene(kOpen);
  CPlasmaPos* first = StartWave(scene, 1, 1, 0, 5.0f);
  CPlasmaPos* second = StartWave(scene, 9, 9, 0, 5.0f);
  MapPos out;
  while (first->Next(&out)) {
  }
  ASSERT_TRUE(second->Next(&out));
  // Only text logged after this point is searched, so an earlier message cannot satisfy the check.
  const size_t before = XxxMainLogText().size();
  CPlasmaPos::Release(first);
  const std::string text = XxxMainLogText().substr(before);
  EXPECT_NE(text.find(" Error !!!   Outbedded Plasma query release  0  1"), std::string::npos) << text;
  CPlasmaPos::Release(second);
  // The release that was reported still took effect: both waves are back.
  EXPECT_EQ(g_PlasmaPosPool.m_wOpenCount, 0);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, EighthOpenWaveIsRefusedAndTheOthersStayOpen) {
  PathScene scene(kOpen);
  std::vector<CPlasmaPos*> open;
  for (int i = 0; i < kPlasmaMaxOpen; ++i) open.push_back(StartWave(scene, i, i, 0, 3.0f));
  const size_t before = XxxMainLogText().size();
  try {
    CPlasmaPos::Init("caller.cpp", 77);
    ADD_FAILURE() << "no refusal";
  } catch (CXxxCException& e) {
    EXPECT_EQ(e.GetCode(), XXX_E_BADROOTKEY);
  }
  const std::string text = XxxMainLogText().substr(before);
  EXPECT_NE(text.find("Too much CPlasmaPos query open"), std::string::npos);
  EXPECT_NE(text.find("In File, caller.cpp  Line, 77"), std::string::npos);
  EXPECT_EQ(g_PlasmaPosPool.m_wOpenCount, kPlasmaMaxOpen);
  for (CPlasmaPos* w : open) EXPECT_EQ(w->m_bInUse, 1);
  // Last opened, first released; any other order would log the out-of-order error.
  for (auto it = open.rbegin(); it != open.rend(); ++it) CPlasmaPos::Release(*it);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, TakingAWaveStillInUseIsRefused) {
  PathScene scene(kOpen);
  CPlasmaPos* first = StartWave(scene, 1, 1, 0, 5.0f);
  CPlasmaPos* second = StartWave(scene, 9, 9, 0, 5.0f);
  CPlasmaPos::Release(first);  // out of order: the free cursor goes back to the first
  CPlasmaPos* again = CPlasmaPos::Init("", 1);
  EXPECT_EQ(again, first);
  // The next one in the chain is the second, still in use.
  EXPECT_THROW(CPlasmaPos::Init("", 2), CXxxCException);
  // The refused Init must leave the second wave as it was, since its holder has yet to release it.
  EXPECT_EQ(second->m_bInUse, 1);
  CPlasmaPos::Release(again);
  CPlasmaPos::Release(second);
  ExpectNoMarksLeft(scene);
}

TEST(PlasmaPos, CallerTextIsKeptAsBoundedData) {
  PathScene scene(kOpen);
  const std::string text = "%s%n%d" + std::string(300, 'f');
  CPlasmaPos* wave = CPlasmaPos::Init(text.c_str(), 5);
  // 306 characters go in, and the buffer keeps one less than its size to leave room for the
  // closing zero. The percent signs must come back as they were given, not be taken as a format.
  EXPECT_EQ(std::strlen(wave->m_szCallerFile), static_cast<size_t>(kPlasmaFileTextSize - 1));
  EXPECT_EQ(std::string(wave->m_szCallerFile, 6), "%s%n%d");
  CPlasmaPos::Release(wave);
}

// The wall fills x = 5 from row 1 to row 4, right between (2, 2) and (8, 2), so the path has to go
// round it by row 0 or row 5.
TEST(PlasmaPos, TraceBackGivesAStepByStepPathAroundAWall) {
  const std::vector<std::string> rows = {
      "................", ".....#..........", ".....#..........", ".....#..........",
      ".....#..........", "................", "................", "................"};
  PathScene scene(rows);
  CPlasmaPos* wave = StartWave(scene, 2, 2, 2, 60.0f);
  SPlasmaNode* node = nullptr;
  SPlasmaNode* hit = nullptr;
  while (wave->NextNode(&node)) {
    if (node->kind == kNodeCell && node->x == 8 && node->y == 2) {
      hit = node;
      break;
    }
    // The goal may also arrive inside a block: (8, 2) lies in block (4, 1) at level 1 and in block
    // (2, 0) at level 2.
    if (node->kind == kNodeBlock && (8 >> node->level) == node->x && (2 >> node->level) == node->y) {
      hit = node;
      break;
    }
  }
  ASSERT_NE(hit, nullptr);
  WaypointList path;
  path.Init(200);
  CPathRequest request = scene.Request(2, 2, 8, 2);
  // No FindPath has run here, so the core's request is filled in by hand before the trace.
  g_pPathCore->m_Request = request;
  wave->TraceBack(hit, &path, g_pPathCore, scene.At(2, 2), scene.At(8, 2));
  CellList cells = Cells(path);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), std::make_pair(2, 2));
  EXPECT_EQ(cells.back(), std::make_pair(8, 2));
  // The path opens with the start cell. ExpectWalkable wants every step to have length 1 and would
  // reject that first one of length 0.
  cells.erase(cells.begin());
  ExpectWalkable(cells, {2, 2}, rows);
  CPlasmaPos::Release(wave);
  ExpectNoMarksLeft(scene);
}

}  // namespace
