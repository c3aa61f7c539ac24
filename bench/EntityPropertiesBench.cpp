// The entity properties dialog's work on a large selection: 10,000 selected
// units of 200 types over four maps (2,500 listed on the current map, the
// rest selected on the other three), recounted, the entity filter list
// filled and the property rows built for every listed unit, against a
// baseline that walks the same units once and counts per owner and type
// into a plain array. Goal: at most 3 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/EntityPropertyRows.h"
#include "editor/dialogs/EntitySelectionModel.h"
#include "world/entities/Entity.h"

namespace {

constexpr int kUnits = 10000;
constexpr int kTypes = 200;
constexpr int kMaps = 4;

struct SBenchSelection {
  std::vector<std::unique_ptr<SEntity>> entities;
  std::vector<const SEntity*> others;
  std::vector<SEntityPropertyValues> values;
  EntitySelectionModel model{kTypes};

  SBenchSelection() {
    for (int i = 0; i < kUnits; ++i) {
      entities.push_back(std::make_unique<SEntity>());
      SEntity* e = entities.back().get();
      e->Owner = static_cast<BYTE>(i % 8);
      e->wTypeIndex = static_cast<WORD>(1 + (i * 7) % kTypes);
      if (i % kMaps == 0) {
        model.Units().push_back({e, 0.0f, nullptr});
        SEntityPropertyValues v;
        v.owner = e->Owner;
        v.hp = v.maxHp = v.typeHp = static_cast<float>(100 + i % 3);
        v.hasFacing = true;
        values.push_back(v);
      } else {
        others.push_back(e);
      }
    }
  }
};

const std::vector<std::string> kNames(15, "Player");

void BM_EntityProperties(benchmark::State& state) {
  SBenchSelection s;
  const auto walk = [&s](const std::function<void(const SEntity&)>& visit) {
    for (const SEntity* e : s.others) visit(*e);
  };
  const auto name = [](int) { return std::string("Type"); };
  for (auto _ : state) {
    s.model.Recount(walk);
    s.model.FillPlayerFilter(-1);
    const std::vector<SEntityFilterItem> items = s.model.FillEntityFilter(nullptr, name);
    std::vector<const SEntityPropertyValues*> passing;
    passing.reserve(s.values.size());
    for (std::size_t i = 0; i < s.values.size(); ++i)
      if (s.model.Passes(*s.model.Units()[i].entity)) passing.push_back(&s.values[i]);
    const std::vector<SEntityPropertyRow> rows = BuildEntityPropertyRows(passing, kNames, {});
    benchmark::DoNotOptimize(items.data());
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_EntityProperties);

void BM_EntityPropertiesBaseline(benchmark::State& state) {
  SBenchSelection s;
  std::vector<std::int32_t> counts(static_cast<std::size_t>(kEntityModelSlots) * (kTypes + 1) * 2);
  for (auto _ : state) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const SEntityModelUnit& unit : s.model.Units())
      ++counts[(static_cast<std::size_t>(unit.entity->Owner) * (kTypes + 1) + unit.entity->wTypeIndex) * 2];
    for (const SEntity* e : s.others)
      ++counts[(static_cast<std::size_t>(e->Owner) * (kTypes + 1) + e->wTypeIndex) * 2 + 1];
    benchmark::DoNotOptimize(counts.data());
  }
}
BENCHMARK(BM_EntityPropertiesBaseline);

}  // namespace
