// Range vectors of shapes 0..15 at range 30: built from scratch, and read
// back from the cache files. The cache must be at least ten times faster.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"

namespace {

void Prepare() {
  static const bool ready = [] {
    InitFastMathTables();
    InitDistanceTable();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("vorna-rv-bench-" + std::to_string(getpid()))).string();
    SetRangeVectorCacheFolder(folder.c_str());
    InitGridShapes();  // writes the cache files
    return true;
  }();
  (void)ready;
}

void BM_BuildAllRangeVectors(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    for (int n = 0; n < kRangeVectorShapes; ++n) {
      RangeVector* rv = BuildRangeVector(n, kMaxShapeRange);
      benchmark::DoNotOptimize(rv->aiCount[kMaxShapeRange]);
      ReleaseRangeVector(&rv);
    }
  }
}

void BM_ReadAllRangeVectorsFromCache(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    for (int n = 0; n < kRangeVectorShapes; ++n) {
      RangeVector* rv = LoadRangeVector(n, kMaxShapeRange, false);
      benchmark::DoNotOptimize(rv->pBlock);
      ReleaseRangeVector(&rv);
    }
  }
}

}  // namespace

BENCHMARK(BM_BuildAllRangeVectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllRangeVectorsFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
