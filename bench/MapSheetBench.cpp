// The "Map size" page's horizontal slider dragged through 32 steps on a
// 256 x 256 map, its preview showing the resize after every step, against
// 32 updates of a 192 x 192 minimap of the same map rebuilt whole, in one
// run. Goal: the drag takes at most 1.5 times the baseline.
#include <benchmark/benchmark.h>

#include <vector>

#include "editor/dialogs/MapPropertySheet.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

constexpr LONG kMapSheetBenchSide = 256;
constexpr int kMapSheetBenchSteps = 32;

struct SMapSheetBenchMap {
  SMapSheetBenchMap() : map(kMapSheetBenchSide, kMapSheetBenchSide, nullptr) {
    minimap_test::PaintCells(map, source.AddPlain(0xFF60A040u));
  }
  minimap_test::CFakeTextureSource source;
  CMap map;
};

SMapSheetBenchMap& MapSheetBenchMap() {
  static SMapSheetBenchMap bench;
  return bench;
}

void BM_MinimapUpdatesBaseline(benchmark::State& state) {
  CMap& map = MapSheetBenchMap().map;
  W3Minimap minimap;
  minimap.Create(&map, kMinimapPreviewSide, kMinimapPreviewSide, 1);
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  std::vector<DWORD> pixels(kMinimapPreviewPixelCount);
  for (auto _ : state)
    for (int step = 0; step < kMapSheetBenchSteps; ++step) {
      minimap.Invalidate();
      minimap.Update(pixels.data(), kMinimapPreviewSide, kMinimapPreviewSide, kMinimapPreviewSide * 4,
                     D3DFMT_X8R8G8B8, kPreviewResizeLayers, nullptr);
      benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_MinimapUpdatesBaseline)->Unit(benchmark::kMillisecond);

void BM_MapSizeSliderDrag(benchmark::State& state) {
  CMapPropertiesData data = MapPropertySet::FromMap(&MapSheetBenchMap().map);
  CMapSizePage page(data);
  page.m_Horizontal.SetRange(2, 64);
  page.m_Vertical.SetRange(2, 64);
  const SSizeSliderEnds ends = MapSizeSliderEnds(kMapSheetBenchSide);
  page.m_Vertical.SetValues(ends.lower, ends.upper);
  for (auto _ : state)
    for (int step = 0; step < kMapSheetBenchSteps; ++step) {
      // The left end dragged outwards a position a step, then back.
      page.m_Horizontal.SetValues(ends.lower - step % 16, ends.upper);
      page.Change();
      benchmark::DoNotOptimize(page.m_Preview.GetPixels());
    }
}
BENCHMARK(BM_MapSizeSliderDrag)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
