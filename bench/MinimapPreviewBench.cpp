// The map dialogs' minimap picture against the minimap renderer alone, in
// one run on the same 256 x 256 map painted with one texture: the preview
// control drawing the whole map into its 192 x 192 image and then greying
// the cells outside the playable boundaries, against W3Minimap::Update of a
// minimap of that size rebuilt whole into a plain buffer. Goal: the preview
// takes at most 1.3 times the baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "editor/dialogs/MinimapPreview.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

constexpr LONG kMapSide = 256;

struct SBenchMap {
  SBenchMap() : map(kMapSide, kMapSide, nullptr) { minimap_test::PaintCells(map, source.AddPlain(0xFF60A040u)); }
  minimap_test::CFakeTextureSource source;
  CMap map;
};

SBenchMap& BenchMap() {
  static SBenchMap bench;
  return bench;
}

void BM_MinimapUpdateBaseline(benchmark::State& state) {
  CMap& map = BenchMap().map;
  W3Minimap minimap;
  minimap.Create(&map, kMinimapPreviewSide, kMinimapPreviewSide, 1);
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  std::vector<DWORD> pixels(kMinimapPreviewPixelCount);
  for (auto _ : state) {
    minimap.Invalidate();
    minimap.Update(pixels.data(), kMinimapPreviewSide, kMinimapPreviewSide, kMinimapPreviewSide * 4, D3DFMT_X8R8G8B8,
                   kPreviewTerrain, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_MinimapUpdateBaseline)->Unit(benchmark::kMillisecond);

void BM_MinimapPreviewWithBoundaries(benchmark::State& state) {
  CMinimapPreview preview;
  preview.SetMap(&BenchMap().map);
  std::vector<DWORD> saved(kMinimapPreviewPixelCount);
  const LONG margins[4] = {16, 24, 16, 8};
  for (auto _ : state) {
    preview.DrawMap(kPreviewTerrain, nullptr, true);
    saved.assign(preview.GetPixels(), preview.GetPixels() + kMinimapPreviewPixelCount);
    preview.ShowBoundaries(saved.data(), margins);
    benchmark::DoNotOptimize(preview.GetPixels());
  }
}
BENCHMARK(BM_MinimapPreviewWithBoundaries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
