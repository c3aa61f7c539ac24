// Strings and the hash map against their standard-library counterparts.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"

namespace {

// 42 characters, each escaped backslash counting as one. That is more than the inline buffer of
// the common std::string implementations holds, so the standard copy and its release pay for a
// heap block.
const char kText[] = "Game Data\\Scenarios\\Campaign\\Chapter01.scn";

void BM_XxxStringCopy(benchmark::State& state) {
  const CXxxString source(kText);
  for (auto _ : state) {
    // The copy dies at the end of each pass, so its destruction is timed along with its
    // construction.
    CXxxString copy(source);
    benchmark::DoNotOptimize(copy.GetText());
  }
}
BENCHMARK(BM_XxxStringCopy);

void BM_StdStringCopy(benchmark::State& state) {
  const std::string source(kText);
  for (auto _ : state) {
    std::string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopy);

void BM_XxxStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    CXxxString text;
    // 64 appends of 5 characters end at 320. The text starts empty in every pass and reserves
    // nothing, so its growth is part of the time.
    for (int i = 0; i < 64; ++i) text.Append("word ", 5);
    benchmark::DoNotOptimize(text.GetText());
  }
}
BENCHMARK(BM_XxxStringAppend);

void BM_StdStringAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    for (int i = 0; i < 64; ++i) text.append("word ", 5);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StdStringAppend);

void BM_XxxStringHash(benchmark::State& state) {
  const CXxxString text(kText);
  for (auto _ : state) benchmark::DoNotOptimize(text.Hash());
}
BENCHMARK(BM_XxxStringHash);

void BM_StdStringHash(benchmark::State& state) {
  const std::string text(kText);
  // std::string stores no hash, so each pass computes it anew from the text.
  for (auto _ : state) benchmark::DoNotOptimize(std::hash<std::string>()(text));
}
BENCHMARK(BM_StdStringHash);

std::vector<std::string> MakeKeys(int n) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<size_t>(n));
  // The factor spreads the numbers: unit_type_0, unit_type_7919, unit_type_15838. The products
  // differ, so there are n distinct keys. The largest here, 99,999 * 7919 = 791,892,081, fits an
  // int; from i = 271,182 on it would overflow.
  for (int i = 0; i < n; ++i) keys.push_back("unit_type_" + std::to_string(i * 7919));
  return keys;
}

void BM_XxxHashMapLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(n);
  CXxxTextHashMap map;
  const CXxxString value("value");
  for (const std::string& k : keys) map.Set(CXxxStringView(k.data(), static_cast<int>(k.size())), value);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys[i];
    benchmark::DoNotOptimize(map.Find(CXxxStringView(k.data(), static_cast<int>(k.size()))).GetNode());
    // A compare instead of a modulo keeps a division out of the timed loop. The keys must not be
    // empty, since keys[0] is read first; the smallest range is 10.
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_XxxHashMapLookup)->RangeMultiplier(10)->Range(10, 100000);

void BM_StdMapLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(n);
  std::unordered_map<std::string, std::string> map;
  // Filled before the timed loop with the keys searched later, so each lookup is a hit.
  for (const std::string& k : keys) map[k] = "value";
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_StdMapLookup)->RangeMultiplier(10)->Range(10, 100000);

void BM_XxxHashMapInsert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(n);
  const CXxxString value("value");
  for (auto _ : state) {
    // A new map for every pass, so that all n keys are inserted and not overwritten. Its growth
    // and its destruction are timed too.
    CXxxTextHashMap map;
    for (const std::string& k : keys) map.Set(CXxxStringView(k.data(), static_cast<int>(k.size())), value);
    benchmark::DoNotOptimize(map.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_XxxHashMapInsert)->RangeMultiplier(10)->Range(10, 100000);

void BM_StdMapInsert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(n);
  const std::string value("value");
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> map;
    for (const std::string& k : keys) map[k] = value;
    benchmark::DoNotOptimize(map.size());
  }
  // Counts keys and not passes: 50 passes over 1,000 keys give 50,000 items, which makes the rates
  // of different sizes comparable.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdMapInsert)->RangeMultiplier(10)->Range(10, 100000);

}  // namespace
