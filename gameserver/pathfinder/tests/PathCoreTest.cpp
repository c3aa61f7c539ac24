#include <gtest/gtest.h>

#include <cmath>

#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "world/math/FastMath.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

const std::vector<std::string> kWallRows = {
    "................",  //
    ".....#..........",  //
    ".....#..........",  //
    ".....#..........",  //
    ".....#..........",  //
    ".....#..........",  //
    "................",  //
    "................",
};

const std::vector<std::string> kClosedRows = {
    "................",  //
    "................",  //
    "..........####..",  //
    "..........#..#..",  //
    "..........#..#..",  //
    "..........####..",  //
    "................",  //
    "................",
};

struct FindCase {
  const char* name;
  const std::vector<std::string>* rows;
  std::pair<int, int> start;
  std::pair<int, int> target;
  DWORD flags;
  BYTE highestLevel;
  DWORD expectFlags;
  std::pair<int, int> expectLast;
};

TEST(PathCore, FindPathOnTextMaps) {
  const std::vector<std::string> open(8, std::string(16, '.'));
  const FindCase cases[] = {
      {"straight", &open, {1, 1}, {10, 1}, 15, 0, kPathStraight, {10, 1}},
      {"wall by cells", &kWallRows, {2, 1}, {9, 1}, 4, 0, 0, {9, 1}},
      {"wall by blocks", &kWallRows, {2, 1}, {9, 1}, 4, 3, 0, {9, 1}},
      {"wall, line tried first", &kWallRows, {2, 1}, {9, 1}, 15, 0, 0, {9, 1}},
      // The enclosed target: the nearest reachable cell is (9, 3), 2 from it.
      {"unreachable", &kClosedRows, {2, 3}, {11, 3}, 4, 0, kPathPartial, {9, 3}},
      {"same cell", &open, {4, 4}, {4, 4}, 4, 0, 0, {4, 4}},
      {"same cell, line first", &open, {4, 4}, {4, 4}, 15, 0, kPathStraight, {4, 4}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathScene scene(*c.rows);
    CPathRequest request = scene.Request(c.start.first, c.start.second, c.target.first, c.target.second);
    request.mode = kRequestUnitPath;
    WaypointList path;
    path.Init(400);
    g_pPathCore->FindPath(request, &path, 0, c.flags, c.highestLevel, 0.0f);
    EXPECT_EQ(g_pPathCore->m_dwFlags, c.expectFlags);
    const CellList cells = Cells(path);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), c.expectLast);
    if (c.start == c.target) {
      EXPECT_EQ(cells.size(), 1u);
    } else {
      ExpectWalkable(cells, c.start, *c.rows);
    }
    ExpectNoMarksLeft(scene);
  }
}

// Records every new node: its cell, its parent's cell and its sweep, and
// gives chosen cells a step penalty or a refusal.
struct NodeLog {
  struct Entry {
    int x, y, px, py, sweep;
    float cost;
    int kind = kNodeCell;
  };
  std::vector<Entry> entries;
  std::vector<std::tuple<int, int, float>> penalties;
  std::pair<int, int> refuse{-1, -1};

  static void OnNode(void* data, CPathCore* core, CPathNode* node) {
    auto* log = static_cast<NodeLog*>(data);
    for (const auto& [x, y, p] : log->penalties)
      if (node->x == x && node->y == y) core->m_Context.fStepPenalty = p;
    if (node->x == log->refuse.first && node->y == log->refuse.second) node->reject = 1;
    log->entries.push_back({node->x, node->y, node->parent ? node->parent->x : -1,
                            node->parent ? node->parent->y : -1, node->sweep, 0.0f, node->kind});
  }
  int SweepOfChildrenOf(int x, int y) const {
    int sweep = -1;
    for (const Entry& e : entries)
      if (e.px == x && e.py == y) sweep = e.sweep;
    return sweep;
  }
};

void RunQuery(CPFQuery* q, const MapPos& start, NodeLog* log, float maxCost, LONG nodeLimit, BYTE highestLevel = 0,
              PathLevelCapCallback cap = nullptr) {
  q->Run(start, 0, nullptr, nullptr, nullptr, cap, log != nullptr ? &NodeLog::OnNode : nullptr, log, 0,
         highestLevel, maxCost, nodeLimit, nullptr, 0, nullptr, nullptr, -1, 0, nullptr);
}

TEST(PathCore, NodeAtTheThresholdIsExpandedInThatSweep) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  NodeLog log;
  // (8, 9) costs 1.1, exactly the second sweep's threshold; (8, 7) costs 1.2.
  log.penalties = {{8, 9, 0.1f}, {8, 7, 0.2f}};
  CPFQueryLease lease;
  RunQuery(lease.query(), scene.At(8, 8), &log, 4.0f, 0);
  EXPECT_EQ(log.SweepOfChildrenOf(9, 8), 2);  // cost 1.0
  EXPECT_EQ(log.SweepOfChildrenOf(8, 9), 2);  // cost 1.1
  EXPECT_EQ(log.SweepOfChildrenOf(8, 7), 3);  // cost 1.2 waits
  ExpectNoMarksLeft(scene);
}

// The level cap of a sector is asked once for each run of steps into it,
// and holds for those steps: a cap of 0 everywhere leaves only cell nodes,
// a cap of 3 lets blocks in.
struct CapLog : NodeLog {
  BYTE answer = 0;
  std::vector<std::pair<LONG, LONG>> asked;
  static BYTE OnCap(void* data, CMapGrid*, LONG sectorX, LONG sectorY) {
    auto* log = static_cast<CapLog*>(data);
    log->asked.emplace_back(sectorX, sectorY);
    return log->answer;
  }
};

TEST(PathCore, TheLevelCapIsAskedOnceForEachRunOfStepsIntoASector) {
  PathScene scene(std::vector<std::string>(48, std::string(48, '.')));
  CPFQueryLease lease;
  std::size_t blocks[2] = {0, 0};
  for (BYTE answer : {BYTE{0}, BYTE{3}}) {
    SCOPED_TRACE(static_cast<int>(answer));
    CapLog log;
    log.answer = answer;
    lease.query()->Run(scene.At(2, 2), 0, nullptr, nullptr, nullptr, &CapLog::OnCap, &NodeLog::OnNode, &log, 0, 3,
                       30.0f, 0, nullptr, 0, nullptr, nullptr, -1, 0, nullptr);
    ASSERT_FALSE(log.asked.empty());
    // The first step goes into the start's sector, asked afresh.
    EXPECT_EQ(log.asked.front(), std::make_pair(LONG{0}, LONG{0}));
    for (std::size_t i = 1; i < log.asked.size(); ++i) ASSERT_NE(log.asked[i], log.asked[i - 1]) << i;
    for (const NodeLog::Entry& e : log.entries) blocks[answer == 0 ? 0 : 1] += e.kind == kNodeBlock ? 1 : 0;
    ExpectNoMarksLeft(scene);
  }
  EXPECT_EQ(blocks[0], 0u);
  EXPECT_GT(blocks[1], 0u);
}

TEST(PathCore, MaximumThresholdEndsAfterTheSweepThatPassesIt) {
  const struct {
    float maxCost;
    int sweeps;
  } cases[] = {{13.0f, 13}, {14.0f, 14}, {14.2f, 15}};
  PathScene scene(std::vector<std::string>(40, std::string(40, '.')));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxCost);
    CPFQueryLease lease;
    RunQuery(lease.query(), scene.At(0, 0), nullptr, c.maxCost, 0);
    EXPECT_EQ(lease.core()->m_sSweep, c.sweeps);
    EXPECT_FLOAT_EQ(lease.core()->m_fThreshold, 0.1f + static_cast<float>(c.sweeps));
    ExpectNoMarksLeft(scene);
  }
}

TEST(PathCore, NodeLimitIsTestedBetweenSweeps) {
  PathScene scene(std::vector<std::string>(16, std::string(16, '.')));
  CPFQueryLease lease;
  RunQuery(lease.query(), scene.At(8, 8), nullptr, 0.0f, 0);
  EXPECT_EQ(lease.core()->m_iNodeLimit, kDefaultNodeLimit);
  EXPECT_EQ(lease.core()->m_fMaxThreshold, kNoDistance);
  EXPECT_EQ(lease.core()->m_iLastNodeCount, 256);  // the whole grid
  // Limit 1: the first sweep still completes, the start's four neighbours
  // exist.
  RunQuery(lease.query(), scene.At(8, 8), nullptr, 0.0f, 1);
  EXPECT_EQ(lease.core()->m_sSweep, 1);
  EXPECT_EQ(lease.core()->m_iLastNodeCount, 5);
  ExpectNoMarksLeft(scene);
}

TEST(PathCore, RefusedNodeIsCountedButNeverExpanded) {
  // A corridor one cell high: refusing (3, 0) cuts everything behind it.
  PathScene scene({"........", "########"});
  NodeLog log;
  log.refuse = {3, 0};
  CPFQueryLease lease;
  RunQuery(lease.query(), scene.At(0, 0), &log, 0.0f, 0);
  EXPECT_EQ(lease.core()->m_iLastNodeCount, 4);  // start, (1, 0), (2, 0), the refused (3, 0)
  EXPECT_EQ(log.SweepOfChildrenOf(3, 0), -1);
  ExpectNoMarksLeft(scene);
}

// Counts the cell callbacks of one cell.
struct CellCallbackCount {
  std::pair<int, int> cell;
  int calls = 0;
  static bool OnCell(void* data, const SFootprintRecord2* record) {
    auto* count = static_cast<CellCallbackCount*>(data);
    if (record->x == count->cell.first && record->y == count->cell.second) ++count->calls;
    return true;
  }
};

TEST(PathCore, RefusedCellIsTestedAgainFromEverySideOnlyWithACellCallback) {
  // The wall cell (1, 1) is refused from each of its four open sides. A
  // search with a cell callback tests it every time (the callback sees each
  // try); without one the refusals are counted all the same.
  PathScene scene({"....", ".#..", "....", "...."});
  CellCallbackCount count{{1, 1}};
  CPFQueryLease lease;
  lease.query()->Run(scene.At(0, 0), 0, nullptr, &CellCallbackCount::OnCell, nullptr, nullptr, nullptr, &count, 0, 0,
                     0.0f, 0, nullptr, 0, nullptr, nullptr, -1, 0, nullptr);
  EXPECT_EQ(count.calls, 4);
  EXPECT_EQ(lease.core()->m_iLastNodeCount, 15);
  ExpectNoMarksLeft(scene);
  // 15 nodes try 60 steps: 14 lead to new cells, the other 46 are refused
  // (the wall four times, the edges, the marked cells), in every search.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CPathCore& core = *g_pPathCore;
    CPathRequest request = scene.Request(0, 0, 3, 3);
    core.SetUp(request, 0, 0, kNoDistance, kDefaultNodeLimit);
    core.RunSweeps(false);
    EXPECT_EQ(core.m_iNodeCount, 15);
    EXPECT_EQ(core.m_aiStepStats[0], 60);
    EXPECT_EQ(core.m_aiStepStats[2], 46);
    core.Finish(nullptr, false);
    ExpectNoMarksLeft(scene);
  }
}

TEST(PathCore, BlockWalkSkipsTheWidthOfBlocksFoundOnItsBorder) {
  // An open 8 x 8 grid: every border try inside the grid finds a block as
  // large as the walking one and skips the rest of its side; tries outside
  // the grid advance by one.
  const struct {
    BYTE level;
    DWORD skips;
  } cases[] = {{1, 48}, {2, 24}, {3, 0}};
  PathScene scene(std::vector<std::string>(8, std::string(8, '.')));
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    const DWORD before = g_PathStats.dwBorderSkips;
    CPFQueryLease lease;
    RunQuery(lease.query(), scene.At(0, 0), nullptr, 0.0f, 0, c.level);
    EXPECT_EQ(g_PathStats.dwBorderSkips - before, c.skips);
    ExpectNoMarksLeft(scene);
  }
}

TEST(PathCore, ReverseNodesToPathAppendsANearStart) {
  const struct {
    float offset;
    bool appended;
  } cases[] = {{1.0f, true}, {1.2f, false}};
  PathScene scene({"........", "........"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    CPathCore& core = *g_pPathCore;
    CPathRequest request = scene.Request(0, 0, 4, 0);
    core.m_ucGoalIndex = 0;
    core.SetUp(request, 0, 0, kNoDistance, kDefaultNodeLimit);
    core.RunSweeps(false);
    ASSERT_EQ(core.m_bFound, 1);
    MapPos start = scene.At(0, 1);
    start.fp = {0.0f, c.offset, 0.0f};
    WaypointList path;
    path.Init(50);
    core.NodesToPath(core.m_pGoal, &path, start, request.target, nullptr, true, false, false);
    CellList expect = {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
    if (c.appended) expect.emplace_back(0, 1);
    EXPECT_EQ(Cells(path), expect);
    core.Finish(nullptr, false);
    core.m_ucGoalIndex = kNoGoalEvaluator;
    ExpectNoMarksLeft(scene);
  }
}

}  // namespace

namespace {

// Blocks cross open ground in fewer nodes than cells, and the refined path
// still goes cell by cell.
TEST(PathCore, BlocksCrossOpenGroundInFewerNodes) {
  std::vector<std::string> rows(32, std::string(32, '.'));
  for (int y = 0; y < 24; ++y) rows[static_cast<size_t>(y)][16] = '#';
  PathScene scene(rows);
  LONG nodes[2] = {0, 0};
  for (BYTE level : {BYTE{0}, BYTE{3}}) {
    SCOPED_TRACE(static_cast<int>(level));
    CPathRequest request = scene.Request(2, 2, 29, 3);
    WaypointList path;
    path.Init(400);
    g_pPathCore->FindPath(request, &path, 0, 4, level, 0.0f);
    EXPECT_EQ(g_pPathCore->m_dwFlags, 0u);
    const CellList cells = Cells(path);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), std::make_pair(29, 3));
    ExpectWalkable(cells, {2, 2}, rows);
    nodes[level == 0 ? 0 : 1] = g_pPathCore->m_iLastNodeCount;
    ExpectNoMarksLeft(scene);
  }
  EXPECT_LT(nodes[1] * 2, nodes[0]) << nodes[1] << " block-search nodes, " << nodes[0] << " cell-search nodes";
}

}  // namespace

namespace {

// The goal tests' cell distance, computed without the tables, has the bits
// of the distance table inside it and of FastSqrt beyond it, for every sign.
TEST(PathCore, CellDistanceWithoutTablesHasTheBitsOfTheTables) {
  InitFastMathTables();
  InitDistanceTable();
  int differing = 0;
  for (LONG dy = 0; dy < kDistanceTableSide; ++dy)
    for (LONG dx = 0; dx < kDistanceTableSide; ++dx)
      if (FloatBits(PathCellDistance(dx, dy)) != FloatBits(CellDistanceLookup(dx, dy))) ++differing;
  EXPECT_EQ(differing, 0) << "cell differences inside the distance table";
  // Beyond the table, in both directions and signs, up to sums far above
  // the mantissa bits the square-root table reads.
  for (LONG dy = -70001; dy <= 70001; dy += 997)
    for (LONG dx = -70001; dx <= 70001; dx += 1009) {
      const long long sum = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
      if (FloatBits(PathCellDistance(dx, dy)) != FloatBits(FastSqrt(static_cast<float>(sum)))) ++differing;
    }
  EXPECT_EQ(differing, 0) << "cell differences beyond the distance table";
  // No difference: FastSqrt(0), a tiny positive value, not 0.
  EXPECT_EQ(FloatBits(PathCellDistance(0, 0)), FloatBits(FastSqrt(0.0f)));
  EXPECT_GT(PathCellDistance(0, 0), 0.0f);
  EXPECT_EQ(PathCellDistance(-3, 4), 5.0f);
}

// The region goal takes the least squared distance of the region's cells
// and one square root: the distance must never fall as the square grows.
TEST(PathCore, CellDistanceNeverFallsAsTheSquareGrows) {
  float last = PathCellDistanceFromSquare(0);
  long long falls = 0;
  for (long long square = 1; square <= (1LL << 22); ++square) {
    const float d = PathCellDistanceFromSquare(square);
    if (d < last) ++falls;
    last = d;
  }
  for (long long square = (1LL << 22); square <= (1LL << 40); square += (square >> 7) + 1) {
    const float d = PathCellDistanceFromSquare(square);
    if (d < last) ++falls;
    last = d;
  }
  EXPECT_EQ(falls, 0);
}

// A region node near the target is as far as its nearest cell: the same
// float as the least of the cell distances, for targets in, beside and
// diagonal to the sector (up to a cell outside it), cells seeded anywhere
// in the sector.
TEST(PathCore, RegionGoalIsItsNearestCellsDistance) {
  CPathCore core;
  core.m_fTolerance = 0.1f;
  std::vector<CellPos> cells;
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 97; ++i)
    cells.push_back({static_cast<SHORT>(32 + next() % 16), static_cast<SHORT>(48 + next() % 16), 0});
  SPathRegionEntry region{};
  region.sSectorX = 2;
  region.sSectorY = 3;
  int checked = 0;
  for (int count : {1, 2, 97})
    for (LONG ty = 47; ty <= 64; ++ty)
      for (LONG tx = 31; tx <= 48; ++tx) {
        region.iCellCount = count;
        region.pCells = cells.data();
        core.m_iTargetX = tx;
        core.m_iTargetY = ty;
        float expected = kNoDistance;
        for (int i = 0; i < count; ++i)
          expected = std::min(expected, PathCellDistance(std::abs(tx - cells[i].x), std::abs(ty - cells[i].y)));
        CPathNode node{};
        node.kind = kNodeRegion;
        node.region = &region;
        GoalNear(&core, &node);
        EXPECT_EQ(FloatBits(node.goalDistance), FloatBits(expected)) << tx << "," << ty << " of " << count;
        ++checked;
      }
  EXPECT_EQ(checked, 3 * 18 * 18);
  // A region without cells is as far as no distance.
  region.iCellCount = 0;
  CPathNode empty{};
  empty.kind = kNodeRegion;
  empty.region = &region;
  core.m_iTargetX = 40;
  core.m_iTargetY = 50;
  GoalNear(&core, &empty);
  EXPECT_EQ(empty.goalDistance, kNoDistance);
}

// A one-cell searcher's distance to a target shape equals the shape's own
// nearest-cell answer and the cell distance to it, for every shape of the
// table (plain squares, round squares, diamonds and boxes) and cells
// around, inside and on the target's cell.
TEST(PathCore, OneCellDistanceToEveryShapeIsTheShapesOwnAnswer) {
  PathScene scene(kWallRows);
  ASSERT_GT(g_GridShapeCount, 0);
  int squares = 0;
  int roundSquares = 0;
  int others = 0;
  const CellPos target{200, 300, 0};
  for (LONG number = 0; number < g_GridShapeCount; ++number) {
    CGridShape* shape = FindGridShape(static_cast<int>(number));
    if (shape == nullptr) continue;
    if (shape->iKind == GRIDSHAPE_SQUARE) ++(shape->IsRound() ? roundSquares : squares);
    else ++others;
    for (int dy = -14; dy <= 14; ++dy)
      for (int dx = -14; dx <= 14; ++dx) {
        const CellPos at{static_cast<SHORT>(target.x + dx), static_cast<SHORT>(target.y + dy), 0};
        BYTE inside = dx == 0 && dy == 0 ? 1 : 0;
        CellPos nearest = at;
        if (inside == 0) GridShapeNearestCell(&nearest, target, at, shape, &inside);
        const float expected =
            inside != 0 ? 0.0f : CellDistance(SCellPoint16{at.x, at.y}, SCellPoint16{nearest.x, nearest.y});
        ASSERT_EQ(FloatBits(OneCellToShapeDistance(at, target, shape)), FloatBits(expected))
            << "shape " << number << " at offset " << dx << ", " << dy;
      }
  }
  EXPECT_GT(squares, 0);
  EXPECT_GT(roundSquares, 0);
  EXPECT_GT(others, 0);
  // Without a shape the nearest cell is the searcher's own (the distance
  // of no difference), on the target's cell 0.
  EXPECT_EQ(FloatBits(OneCellToShapeDistance(CellPos{3, 4, 0}, CellPos{0, 0, 0}, nullptr)), FloatBits(FastSqrt(0.0f)));
  EXPECT_EQ(OneCellToShapeDistance(CellPos{3, 4, 0}, CellPos{3, 4, 0}, nullptr), 0.0f);
}

}  // namespace

namespace {

// A block search leaves nothing of its block marks to the next, on a grid
// of another size too: the same request after others gives the same nodes
// and path.
TEST(PathCore, BlockSearchAfterOthersStepsThroughTheSameBlocks) {
  std::vector<std::string> rows(32, std::string(32, '.'));
  for (int y = 0; y < 24; ++y) rows[static_cast<size_t>(y)][16] = '#';
  PathScene scene(rows);
  TextGrid wider(std::vector<std::string>(16, std::string(48, '.')));
  auto search = [](CMapGrid* grid, LONG sx, LONG sy, LONG tx, LONG ty) {
    CPathRequest request;
    request.SetClass(0);
    request.start = PosOnGrid(grid, sx, sy);
    request.target = PosOnGrid(grid, tx, ty);
    WaypointList path;
    path.Init(400);
    g_pPathCore->FindPath(request, &path, 0, 4, 3, 0.0f);
    return std::make_pair(g_pPathCore->m_iLastNodeCount, Cells(path));
  };
  const auto first = search(scene.grid(), 2, 2, 29, 3);
  ASSERT_FALSE(first.second.empty());
  EXPECT_EQ(first.second.back(), std::make_pair(29, 3));
  search(scene.grid(), 29, 28, 3, 27);
  search(wider.grid, 1, 1, 46, 14);
  EXPECT_EQ(search(scene.grid(), 2, 2, 29, 3), first);
  ExpectNoMarksLeft(scene);
  ExpectNoMarksLeft(wider.grid);
}

}  // namespace
