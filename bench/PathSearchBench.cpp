// Unit paths across a 256 x 256 grid with walls: cells only against clearance
// blocks (highest level 3), and waves handing out every cell within a
// radius. The node counts show what the blocks save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <unistd.h>

#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "gameserver/grid/tests/RealGridWorld.h"

namespace {

constexpr LONG kSide = 256;

// The tables, the server's globals, the grid shapes and the four grid
// directions that every scene's searches use.
void StartBenchGlobals() {
  static const bool tables = [] {
    InitFastMathTables();
    InitDistanceTable();
    return true;
  }();
  (void)tables;
  NGameServerGlobals::Init();
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("vorna-shapes-" + std::to_string(getuid())) / "bench";
  std::filesystem::create_directories(cache);
  SetRangeVectorCacheFolder(cache.c_str());
  if (g_GridShapes == nullptr) InitGridShapes();
  if (g_GridDirections == nullptr) {
    g_GridDirections = new CellPos[kGridDirectionCount]{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    g_GridDirectionCount = kGridDirectionCount;
  }
}

// Walls every 32 columns with a gap that alternates between top and bottom.
struct BenchScene {
  BenchScene() {
    StartBenchGlobals();
    map = std::make_unique<CMap>(kSide / 2, kSide / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, kCreateGridFlag, 0);
    for (LONG x = 32; x < kSide; x += 32) {
      const bool gapTop = (x / 32) % 2 == 0;
      for (LONG y = 0; y < kSide; ++y)
        if (gapTop ? y >= 8 : y < kSide - 8) SetCellCode(grid, x, y, 2, 0);
    }
    CreateMapGridForMap(map.get(), kSide / 2, kSide / 2, 0, 0);
    PendingGridUpdates::Flush();
    world.Attach(1, grid);
  }
  ~BenchScene() {
    PendingGridUpdates::Flush();
    map.reset();
    NGameServerGlobals::Release();
  }
  RealGridWorld world;
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;
};

void BM_FindPath(benchmark::State& state) {
  BenchScene scene;
  const BYTE level = static_cast<BYTE>(state.range(0));
  LONG nodes = 0;
  LONG waypoints = 0;
  for (auto _ : state) {
    CPathRequest request;
    request.SetClass(0);
    request.start = PosOnGrid(scene.grid, 4, 4);
    request.target = PosOnGrid(scene.grid, kSide - 4, kSide - 4);
    WaypointList path;
    path.Init(4000);
    g_pPathCore->FindPath(request, &path, 0, 4, level, 0.0f);
    nodes = g_pPathCore->m_iLastNodeCount;
    waypoints = path.m_iCount;
    benchmark::DoNotOptimize(path.m_pLast);
  }
  state.counters["nodes"] = nodes;
  state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_FindPath)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_WaveRadius20(benchmark::State& state) {
  BenchScene scene;
  LONG handed = 0;
  for (auto _ : state) {
    CPlasmaPos* wave = CPlasmaPos::Init("", __LINE__);
    wave->Start(static_cast<BYTE>(state.range(0)), PosOnGrid(scene.grid, 100, 100), nullptr, nullptr, 0, 0, 0,
                20.0f, 1, nullptr);
    MapPos out;
    handed = 0;
    while (wave->Next(&out)) ++handed;
    CPlasmaPos::Release(wave);
  }
  state.counters["cells"] = handed;
}
BENCHMARK(BM_WaveRadius20)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// A seeded map of 256 x 256 cells for the comparison with a textbook A*:
// walls every 24 rows and columns with three gaps each, and clusters of
// rocks between them; the same cells are closed in the map grid and in the
// A*'s own table.
struct SeededScene {
  static constexpr LONG kCells = kSide;
  explicit SeededScene(std::uint32_t seed) : blocked(kCells * kCells, 0), state(seed) {
    StartBenchGlobals();
    for (LONG line = 24; line < kCells - 8; line += 24) {
      for (LONG i = 0; i < kCells; ++i) {
        Close(line, i);
        Close(i, line);
      }
      // Three gaps of 3 cells in every wall, in both directions.
      for (int gap = 0; gap < 3; ++gap) {
        const LONG at = static_cast<LONG>(Next() % (kCells - 6)) + 3;
        const LONG across = static_cast<LONG>(Next() % (kCells - 6)) + 3;
        for (LONG d = -1; d <= 1; ++d) {
          Open(line, at + d);
          Open(across + d, line);
        }
      }
    }
    // Rock clusters: 300 blobs of up to 5 x 5 cells.
    for (int rock = 0; rock < 300; ++rock) {
      const LONG cx = static_cast<LONG>(Next() % kCells);
      const LONG cy = static_cast<LONG>(Next() % kCells);
      const LONG r = static_cast<LONG>(Next() % 3);
      for (LONG y = cy - r; y <= cy + r; ++y)
        for (LONG x = cx - r; x <= cx + r; ++x)
          if (x >= 0 && y >= 0 && x < kCells && y < kCells && (Next() % 4) != 0) Close(x, y);
    }
    map = std::make_unique<CMap>(kCells / 2, kCells / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), kCells / 2, kCells / 2, kCreateGridFlag, 0);
    for (LONG y = 0; y < kCells; ++y)
      for (LONG x = 0; x < kCells; ++x)
        if (IsBlocked(x, y)) SetCellCode(grid, x, y, 2, 0);
    CreateMapGridForMap(map.get(), kCells / 2, kCells / 2, 0, 0);
    PendingGridUpdates::Flush();
    world.Attach(1, grid);
    // 64 pairs of open cells that a straight line between them does not
    // join, both reachable from each other (the A* finds a path).
    while (pairs.size() < 64) {
      const LONG sx = static_cast<LONG>(Next() % kCells), sy = static_cast<LONG>(Next() % kCells);
      const LONG tx = static_cast<LONG>(Next() % kCells), ty = static_cast<LONG>(Next() % kCells);
      if (IsBlocked(sx, sy) || IsBlocked(tx, ty) || LineIsClear(sx, sy, tx, ty)) continue;
      if (TextbookAStar(sx, sy, tx, ty) < 0) continue;
      pairs.push_back({sx, sy, tx, ty});
    }
  }
  ~SeededScene() {
    PendingGridUpdates::Flush();
    map.reset();
    NGameServerGlobals::Release();
  }
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  void Close(LONG x, LONG y) { blocked[y * kCells + x] = 1; }
  void Open(LONG x, LONG y) {
    if (x >= 0 && y >= 0 && x < kCells && y < kCells) blocked[y * kCells + x] = 0;
  }
  bool IsBlocked(LONG x, LONG y) const { return blocked[y * kCells + x] != 0; }
  // Cells along the line, sampled every half cell.
  bool LineIsClear(LONG sx, LONG sy, LONG tx, LONG ty) const {
    const LONG steps = 2 * std::max(std::abs(tx - sx), std::abs(ty - sy));
    for (LONG i = 0; i <= steps; ++i) {
      const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
      const LONG x = static_cast<LONG>(std::lround(static_cast<float>(sx) + t * static_cast<float>(tx - sx)));
      const LONG y = static_cast<LONG>(std::lround(static_cast<float>(sy) + t * static_cast<float>(ty - sy)));
      if (IsBlocked(x, y)) return false;
    }
    return true;
  }

  // The textbook A*: a binary heap of (f, cell), 4 neighbours, Manhattan
  // distance, closed cells never entered. The path's length in steps, or
  // -1 when the target cannot be reached.
  LONG TextbookAStar(LONG sx, LONG sy, LONG tx, LONG ty) {
    const std::size_t n = static_cast<std::size_t>(kCells) * kCells;
    g.assign(n, INT32_MAX);
    closed.assign(n, 0);
    using Entry = std::pair<LONG, LONG>;  // f, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const LONG start = sy * kCells + sx;
    const LONG goal = ty * kCells + tx;
    g[start] = 0;
    open.push({std::abs(tx - sx) + std::abs(ty - sy), start});
    while (!open.empty()) {
      const LONG cell = open.top().second;
      open.pop();
      if (closed[cell]) continue;
      if (cell == goal) return g[cell];
      closed[cell] = 1;
      const LONG x = cell % kCells, y = cell / kCells;
      const LONG nx[4] = {x + 1, x - 1, x, x};
      const LONG ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= kCells || ny[k] >= kCells || IsBlocked(nx[k], ny[k])) continue;
        const LONG next = ny[k] * kCells + nx[k];
        if (closed[next] || g[cell] + 1 >= g[next]) continue;
        g[next] = g[cell] + 1;
        open.push({g[next] + std::abs(tx - nx[k]) + std::abs(ty - ny[k]), next});
      }
    }
    return -1;
  }

  struct Pair {
    LONG sx, sy, tx, ty;
  };
  std::vector<BYTE> blocked;
  std::vector<LONG> g;
  std::vector<BYTE> closed;
  std::uint32_t state;
  std::vector<Pair> pairs;
  RealGridWorld world;
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;
};

constexpr std::uint32_t kSeededSceneSeed = 20261215;

// FindPath for "1x1 Ground" (class 0) over the seeded pairs, one request an
// iteration, searching cells only (0) or up to the clearance blocks of
// level 3; the average length of the paths in cells (the sum of the
// waypoint legs) and how many ended at their target.
void BM_FindPath1x1GroundSeeded(benchmark::State& state) {
  SeededScene scene(kSeededSceneSeed);
  const BYTE level = static_cast<BYTE>(state.range(0));
  std::size_t next = 0;
  double length = 0.0;
  LONG paths = 0;
  LONG reached = 0;
  for (auto _ : state) {
    const SeededScene::Pair& p = scene.pairs[next];
    next = (next + 1) % scene.pairs.size();
    CPathRequest request;
    request.SetClass(0);
    request.start = PosOnGrid(scene.grid, p.sx, p.sy);
    request.target = PosOnGrid(scene.grid, p.tx, p.ty);
    WaypointList path;
    path.Init(4000);
    g_pPathCore->FindPath(request, &path, 0, 4, level, 0.0f);
    benchmark::DoNotOptimize(path.m_pLast);
    if (paths < static_cast<LONG>(scene.pairs.size())) {
      double legs = 0.0;
      LONG x = p.sx, y = p.sy;
      for (WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next) {
        legs += std::hypot(static_cast<double>(node->x - x), static_cast<double>(node->y - y));
        x = node->x;
        y = node->y;
      }
      length += legs;
      reached += (path.m_pLast != nullptr && path.m_pLast->x == p.tx && path.m_pLast->y == p.ty) ? 1 : 0;
      ++paths;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["avg_length"] = paths > 0 ? length / paths : 0.0;
  state.counters["reached"] = reached;
  state.counters["pairs"] = static_cast<double>(paths);
}
BENCHMARK(BM_FindPath1x1GroundSeeded)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_TextbookAStarSeeded(benchmark::State& state) {
  SeededScene scene(kSeededSceneSeed);
  std::size_t next = 0;
  double length = 0.0;
  LONG paths = 0;
  for (auto _ : state) {
    const SeededScene::Pair& p = scene.pairs[next];
    next = (next + 1) % scene.pairs.size();
    const LONG steps = scene.TextbookAStar(p.sx, p.sy, p.tx, p.ty);
    benchmark::DoNotOptimize(steps);
    if (paths < static_cast<LONG>(scene.pairs.size())) {
      length += steps;
      ++paths;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["avg_length"] = paths > 0 ? length / paths : 0.0;
}
BENCHMARK(BM_TextbookAStarSeeded)->Unit(benchmark::kMicrosecond);

}  // namespace
