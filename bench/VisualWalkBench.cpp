// The paint's drawing order and its search for remembered entities: the
// radix sorter against std::stable_sort of the same pairs by key (10,000
// visual entities), and a static-grid walk over 1/16 of a 256 x 256 map
// holding 5,000 remembered entities against testing every one of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3StaticGrid.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr int kVisualSortCount = 10000;
constexpr int kVisualRememberedCount = 5000;
constexpr LONG kVisualMapSize = 256;

// Advances the caller's seed and drops the low 8 bits of the result. Those bits of a generator
// modulo 2^32 repeat within 256 draws, and the callers' % 256 would keep exactly them.
std::uint32_t VisualWalkNext(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Entities spread over the map at random cells.
std::vector<std::unique_ptr<CW3Entity>> VisualWalkEntities(int count, const EntityId& map) {
  std::vector<std::unique_ptr<CW3Entity>> out;
  // The fixed seed gives every call with the same count the same positions, so a benchmark and its
  // baseline work on equal data.
  std::uint32_t seed = 99;
  for (int i = 0; i < count; ++i) {
    auto visual = std::make_unique<CW3Entity>();
    const float x = static_cast<float>(VisualWalkNext(seed) % kVisualMapSize);
    const float y = static_cast<float>(VisualWalkNext(seed) % kVisualMapSize);
    visual->m_Pos = {x, y, 0.0f};
    // Map y becomes negative z here: cell (10, 20) gets the centre (10, 0, -20).
    visual->m_Centre = {x, 0.0f, -y};
    visual->m_fRadius = 1.5f;
    visual->m_MapId = map;
    out.push_back(std::move(visual));
  }
  return out;
}

void BM_VisualRadixSort(benchmark::State& state) {
  EntityId none;
  const auto visuals = VisualWalkEntities(kVisualSortCount, none);
  W3EntitySorter sorter;
  for (auto _ : state) {
    // Emptied and refilled in the timed loop, so each pass sorts the creation order again rather
    // than an already sorted list.
    sorter.Clear();
    for (const auto& visual : visuals) sorter.Add(visual.get());
    sorter.RadixSort();
    benchmark::DoNotOptimize(sorter.Pairs().data());
  }
  state.SetItemsProcessed(state.iterations() * kVisualSortCount);
}
BENCHMARK(BM_VisualRadixSort);

void BM_VisualStableSort(benchmark::State& state) {
  EntityId none;
  const auto visuals = VisualWalkEntities(kVisualSortCount, none);
  std::vector<W3EntitySorter::SPair> pairs;
  // Less than the 10,000 pairs needed, so the vector grows during the first pass; clear() keeps
  // the capacity for later ones.
  pairs.reserve(1024);
  for (auto _ : state) {
    pairs.clear();
    // The keys are computed inside the timing too, so filling counts as part of this baseline.
    for (const auto& visual : visuals) pairs.push_back({W3EntitySorter::KeyOf(visual.get()), visual.get()});
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetItemsProcessed(state.iterations() * kVisualSortCount);
}
BENCHMARK(BM_VisualStableSort);

// A 64 x 64-cell view in the middle of the map: 1/16 of it.
constexpr SW3CellRect kVisualView{96, 96, 159, 159};

struct SVisualGridWorld {
  SVisualGridWorld() {
    // The id is set before the visuals are made, because each of them copies it as its map id and
    // the walk asks for the same id.
    mapEntity.Id.wId = 2;
    mapEntity.Id.uqId = 2;
    world = std::make_unique<CWorldAttribute>(&mapEntity, kVisualMapSize, kVisualMapSize);
    grid.AddMap(world.get());
    visuals = VisualWalkEntities(kVisualRememberedCount, mapEntity.Id);
    // The grid is given raw pointers; ownership stays with the visuals vector.
    for (const auto& visual : visuals) grid.Add(visual.get());
  }
  SEntity mapEntity{};
  std::unique_ptr<CWorldAttribute> world;
  W3StaticGrid grid{1};
  std::vector<std::unique_ptr<CW3Entity>> visuals;
};

void BM_VisualStaticGridWalk(benchmark::State& state) {
  SVisualGridWorld w;
  for (auto _ : state) {
    int found = 0;
    W3StaticGrid::Walk walk(w.grid, w.mapEntity.Id, kVisualView);
    while (CW3Entity* visual = walk.Next()) {
      // The same overlap test as in the baseline, so both loops count by one rule.
      if (visual->OverlapsRect(kVisualView.left, kVisualView.top, kVisualView.right, kVisualView.bottom)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  // One item is a whole search of the view here, not one entity as in the sorts.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualStaticGridWalk);

void BM_VisualTestEveryRemembered(benchmark::State& state) {
  SVisualGridWorld w;
  for (auto _ : state) {
    int found = 0;
    // Costs 5,000 tests a pass, however small the view is.
    for (const auto& visual : w.visuals) {
      if (visual->OverlapsRect(kVisualView.left, kVisualView.top, kVisualView.right, kVisualView.bottom)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualTestEveryRemembered);

}  // namespace
