// Finding a visual entity by its entity id: the control's FindVisual through
// its id map (the ids name no entity of a table, so the map answers) against
// a std::unordered_map of the same ids.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

namespace {

constexpr int kVisualLookupIds = 3000;

// The ids of a game: slots and unique numbers spread as creation and
// release leave them; looked up in a mixed order.
std::vector<EntityId> VisualLookupIds() {
  std::vector<EntityId> ids;
  std::uint32_t seed = 12345;
  for (int i = 0; i < kVisualLookupIds; ++i) {
    EntityId id;
    id.kind = 1;
    id.wId = static_cast<WORD>(1 + (i * 7) % 16000);
    id.uqId = static_cast<DWORD>(100 + i * 3);
    ids.push_back(id);
  }
  std::vector<EntityId> order = ids;
  for (std::size_t i = order.size() - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i], order[seed % (i + 1)]);
  }
  return order;
}

struct SVisualLookupKeyHash {
  std::size_t operator()(const EntityId& id) const { return id.uqId; }
};
struct SVisualLookupKeyEqual {
  bool operator()(const EntityId& a, const EntityId& b) const { return a.SameEntity(b); }
};

void BM_FindVisualIdMap(benchmark::State& state) {
  const std::vector<EntityId> ids = VisualLookupIds();
  g_W3EntityControl.Init(nullptr, nullptr);
  std::vector<CW3Entity*> values(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    values[i] = reinterpret_cast<CW3Entity*>(&values[i]);
    g_W3EntityControl.GetIdMap()->Insert(ids[i], values[i]);
  }
  for (auto _ : state) {
    for (const EntityId& id : ids) benchmark::DoNotOptimize(g_W3EntityControl.FindVisual(id));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
  g_W3EntityControl.EndGame();
}
BENCHMARK(BM_FindVisualIdMap);

void BM_FindVisualUnorderedMap(benchmark::State& state) {
  const std::vector<EntityId> ids = VisualLookupIds();
  std::unordered_map<EntityId, CW3Entity*, SVisualLookupKeyHash, SVisualLookupKeyEqual> map;
  std::vector<CW3Entity*> values(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    values[i] = reinterpret_cast<CW3Entity*>(&values[i]);
    map[ids[i]] = values[i];
  }
  for (auto _ : state) {
    for (const EntityId& id : ids) {
      auto it = map.find(id);
      benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_FindVisualUnorderedMap);

}  // namespace
