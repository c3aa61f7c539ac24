// Unit pushes of 1,000 ground units walking through one another on a
// 128 x 128 world: the sums over the own area and the neighbours of the
// unit's quarter, beside the all-pairs sum over the same units. The area
// sums must be at least twenty times faster.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "world/areas/WorldArea.h"
#include "world/math/FastMath.h"

namespace {

// Times the summed push on 1,000 units in two ways over one shared world. The area way adds up a
// unit's own area and the neighbours handed out for its quarter, while the other sums over one
// flat list holding the same records. The world is built on first use, before a timed loop starts,
// and later calls reuse it, so neither figure includes the set-up.
constexpr int kSide = 128;
constexpr int kAreasPerSide = kSide / 8;
constexpr int kUnits = 1000;

struct SPushBenchWorld {
  std::vector<std::unique_ptr<CWorldArea>> areas;
  AreaEntityList all;

  CWorldArea* At(int ax, int ay) { return areas[ay * kAreasPerSide + ax].get(); }

  SPushBenchWorld() {
    InitFastMathTables();
    for (int ay = 0; ay < kAreasPerSide; ++ay)
      for (int ax = 0; ax < kAreasPerSide; ++ax)
        areas.push_back(std::make_unique<CWorldArea>(kAreaTypeMap, nullptr, nullptr, ax * 8.0f, ay * 8.0f, 4.0f));
    // A second pass, because At() indexes the vector directly: area (0, 0) already asks for (1,
    // 1), which is entry 17 and must exist by then.
    for (int ay = 0; ay < kAreasPerSide; ++ay)
      for (int ax = 0; ax < kAreasPerSide; ++ax)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = ax + dx;
            const int ny = ay + dy;
            if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < kAreasPerSide && ny < kAreasPerSide)
              At(ax, ay)->AddNeighbour(At(nx, ny));
          }
    // Two crowds crossing: even units walk east, odd units west.
    DWORD seed = 7;
    for (int i = 0; i < kUnits; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Coordinates run from 0 to 126.99, so dividing by 8 gives at most 15, the last area index
      // on a side. A wider range would make At() pick a wrong row or read past the vector.
      const float x = static_cast<float>((seed >> 8) % 12700) / 100.0f;
      seed = seed * 1103515245u + 12345u;
      const float y = static_cast<float>((seed >> 8) % 12700) / 100.0f;
      AreaEntity r;
      r.Position[0] = x;
      r.Position[1] = y;
      r.Speed[0] = i % 2 == 0 ? 0.3f : -0.3f;
      r.Radius = 0.75f;
      r.fLockedRadius = 1.5f;
      r.fEnemyRadius = 0.5f;
      r.fSpeedLimit = 0.3f;
      r.ucState = eAction;
      r.fClosestApproach = 99999.0f;
      CWorldArea* area = At(static_cast<int>(x / 8.0f), static_cast<int>(y / 8.0f));
      r.pOwnerArea = area;
      area->m_GroundUnits.AddCopy(r);
      all.AddCopy(r);
    }
  }
};

SPushBenchWorld& PushBenchWorld() {
  static SPushBenchWorld world;
  return world;
}

void BM_AreaPushSums(benchmark::State& state) {
  SPushBenchWorld& w = PushBenchWorld();
  for (auto _ : state) {
    float total = 0.0f;
    for (auto& area : w.areas) {
      AreaEntityList& list = area->m_GroundUnits;
      for (int i = 0; i < list.GetCount(); ++i) {
        AreaEntity& r = *list.GetAt(i);
        Vec2 a = area->UnitPush(r);
        // NextNeighbour takes no cursor, so the area itself holds the place in the walk. The
        // quarter is selected anew for this unit before the first call.
        area->SelectQuadrant({r.Position[0], r.Position[1]});
        for (CWorldArea* n = area->NextNeighbour(); n != nullptr; n = area->NextNeighbour()) {
          const Vec2 p = n->UnitPush(r);
          a.x += p.x;
          a.y += p.y;
        }
        total += a.x + a.y;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  // One item is one unit's full sum, so both benchmarks' item rates compare directly.
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_AreaPushSums);

void BM_AllPairsPushSums(benchmark::State& state) {
  SPushBenchWorld& w = PushBenchWorld();
  for (auto _ : state) {
    float total = 0.0f;
    for (int i = 0; i < w.all.GetCount(); ++i) {
      const Vec2 a = w.all.SumUnitAvoidance(*w.all.GetAt(i));
      total += a.x + a.y;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_AllPairsPushSums);

}  // namespace
