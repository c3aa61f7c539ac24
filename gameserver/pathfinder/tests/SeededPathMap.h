// A seeded map of closed and open cells for path-search measurements and
// their pins: walls every 24 rows and columns with three gaps of 3 cells
// each, clusters of rocks between them, and start / target pairs of open
// cells that no straight line joins but a textbook A* connects. The A* (a
// binary heap of (f, cell), 4 neighbours, Manhattan distance, closed cells
// never entered) is the yardstick of the path search benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/grid/tests/RealGridWorld.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "world/map/Map.h"

inline constexpr std::uint32_t kSeededPathMapSeed = 20261215;

struct SeededPathMap {
  struct Pair {
    LONG sx, sy, tx, ty;
  };

  SeededPathMap(std::uint32_t seed, LONG side, std::size_t pairCount)
      : cells(side), blocked(static_cast<std::size_t>(side) * side, 0), state(seed) {
    for (LONG line = 24; line < cells - 8; line += 24) {
      for (LONG i = 0; i < cells; ++i) {
        Close(line, i);
        Close(i, line);
      }
      for (int gap = 0; gap < 3; ++gap) {
        const LONG at = static_cast<LONG>(Next() % (cells - 6)) + 3;
        const LONG across = static_cast<LONG>(Next() % (cells - 6)) + 3;
        for (LONG d = -1; d <= 1; ++d) {
          Open(line, at + d);
          Open(across + d, line);
        }
      }
    }
    // 300 blobs of up to 5 x 5 cells, three cells in four closed.
    for (int rock = 0; rock < 300; ++rock) {
      const LONG cx = static_cast<LONG>(Next() % cells);
      const LONG cy = static_cast<LONG>(Next() % cells);
      const LONG r = static_cast<LONG>(Next() % 3);
      for (LONG y = cy - r; y <= cy + r; ++y)
        for (LONG x = cx - r; x <= cx + r; ++x)
          if (x >= 0 && y >= 0 && x < cells && y < cells && (Next() % 4) != 0) Close(x, y);
    }
    LabelComponents();
    while (pairs.size() < pairCount) {
      const LONG sx = static_cast<LONG>(Next() % cells), sy = static_cast<LONG>(Next() % cells);
      const LONG tx = static_cast<LONG>(Next() % cells), ty = static_cast<LONG>(Next() % cells);
      if (IsBlocked(sx, sy) || IsBlocked(tx, ty) || LineIsClear(sx, sy, tx, ty)) continue;
      if (component[Index(sx, sy)] != component[Index(tx, ty)]) continue;
      pairs.push_back({sx, sy, tx, ty});
    }
  }

  std::size_t Index(LONG x, LONG y) const { return static_cast<std::size_t>(y * cells + x); }

  // Numbers the 4-connected sets of open cells: two cells are joined by a
  // path exactly when their numbers agree.
  void LabelComponents() {
    component.assign(blocked.size(), -1);
    std::vector<LONG> stack;
    LONG next = 0;
    for (std::size_t first = 0; first < blocked.size(); ++first) {
      if (blocked[first] != 0 || component[first] >= 0) continue;
      component[first] = next;
      stack.push_back(static_cast<LONG>(first));
      while (!stack.empty()) {
        const LONG cell = stack.back();
        stack.pop_back();
        const LONG x = cell % cells, y = cell / cells;
        const LONG nx[4] = {x + 1, x - 1, x, x};
        const LONG ny[4] = {y, y, y + 1, y - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= cells || ny[k] >= cells) continue;
          const std::size_t n = Index(nx[k], ny[k]);
          if (blocked[n] != 0 || component[n] >= 0) continue;
          component[n] = next;
          stack.push_back(static_cast<LONG>(n));
        }
      }
      ++next;
    }
  }

  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  void Close(LONG x, LONG y) { blocked[static_cast<std::size_t>(y * cells + x)] = 1; }
  void Open(LONG x, LONG y) {
    if (x >= 0 && y >= 0 && x < cells && y < cells) blocked[static_cast<std::size_t>(y * cells + x)] = 0;
  }
  bool IsBlocked(LONG x, LONG y) const { return blocked[static_cast<std::size_t>(y * cells + x)] != 0; }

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

  // The path's length in steps, or -1 when the target cannot be reached.
  LONG TextbookAStar(LONG sx, LONG sy, LONG tx, LONG ty) {
    const std::size_t n = static_cast<std::size_t>(cells) * cells;
    g.assign(n, INT32_MAX);
    closed.assign(n, 0);
    using Entry = std::pair<LONG, LONG>;  // f, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const LONG start = sy * cells + sx;
    const LONG goal = ty * cells + tx;
    g[static_cast<std::size_t>(start)] = 0;
    open.push({std::abs(tx - sx) + std::abs(ty - sy), start});
    while (!open.empty()) {
      const LONG cell = open.top().second;
      open.pop();
      const std::size_t c = static_cast<std::size_t>(cell);
      if (closed[c]) continue;
      if (cell == goal) return g[c];
      closed[c] = 1;
      const LONG x = cell % cells, y = cell / cells;
      const LONG nx[4] = {x + 1, x - 1, x, x};
      const LONG ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= cells || ny[k] >= cells || IsBlocked(nx[k], ny[k])) continue;
        const std::size_t next = static_cast<std::size_t>(ny[k] * cells + nx[k]);
        if (closed[next] || g[c] + 1 >= g[next]) continue;
        g[next] = g[c] + 1;
        open.push({g[next] + std::abs(tx - nx[k]) + std::abs(ty - ny[k]), static_cast<LONG>(next)});
      }
    }
    return -1;
  }

  // Closes the closed cells on the ground layer of a grid under
  // construction (terrain class 2).
  void LayOnto(CMapGrid* grid) const {
    for (LONG y = 0; y < cells; ++y)
      for (LONG x = 0; x < cells; ++x)
        if (IsBlocked(x, y)) SetCellCode(grid, x, y, 2, 0);
  }

  LONG cells;
  std::vector<BYTE> blocked;
  std::vector<LONG> g;
  std::vector<BYTE> closed;
  std::vector<LONG> component;
  std::uint32_t state;
  std::vector<Pair> pairs;
};

// The seeded map laid on a real grid of side x side grid cells (a map of
// half as many map cells a side), standing as map entity 1 of a grid world.
// Its sector graph stays dirty until BringRegionsUpToDate, which does what
// the path-finder control does in a game. The server's globals must be up
// before a scene is made and stay until it is gone.
struct SeededPathScene {
  SeededPathScene(LONG side, std::size_t pairs) : layout(kSeededPathMapSeed, side, pairs) {
    map = std::make_unique<CMap>(side / 2, side / 2, nullptr);
    grid = CreateMapGridForMap(map.get(), side / 2, side / 2, kCreateGridFlag, 0);
    layout.LayOnto(grid);
    CreateMapGridForMap(map.get(), side / 2, side / 2, 0, 0);
    PendingGridUpdates::Flush();
    world.Attach(1, grid);
  }
  ~SeededPathScene() {
    PendingGridUpdates::Flush();
    map.reset();
  }
  SeededPathScene(const SeededPathScene&) = delete;
  SeededPathScene& operator=(const SeededPathScene&) = delete;
  void BringRegionsUpToDate() {
    if (grid->m_pSectorGraph != nullptr) grid->m_pSectorGraph->Update();
  }

  SeededPathMap layout;
  RealGridWorld world;
  std::unique_ptr<CMap> map;
  CMapGrid* grid = nullptr;
};
