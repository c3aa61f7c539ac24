// The weather import's undo step on a scenario of 64 maps, each weather
// with 13 tracks of 20 keys: RecordAllMapWeathers (a copy of every map's
// weather into the step's block), the step closed and then undone (every
// map's weather exchanged with its copy), against a baseline loop that
// makes the same copies and exchanges with the weather's own assignment.
// Goal: at most 2 times the baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/WeatherImport.h"
#include "world/map/Map.h"

namespace {

constexpr int kMaps = 64;
constexpr DWORD kKeys = 20;

template <typename T>
void Fill(CEnvTrack<T>& track, DWORD seed) {
  while (track.GetCount() < kKeys) {
    T* key = track.Append();
    key->dwDuration = 1000 + seed + track.GetCount();
  }
}

void FillWeather(SMapWeather& weather, DWORD seed) {
  Fill(weather.m_Shadow, seed);
  Fill(weather.m_FactorPair, seed);
  Fill(weather.m_Fog, seed);
  Fill(weather.m_FlaggedColor, seed);
  Fill(weather.m_MixedGroup, seed);
  Fill(weather.m_Ambient, seed);
  Fill(weather.m_GroupSet, seed);
  Fill(weather.m_Weather1, seed);
  Fill(weather.m_Weather23, seed);
  Fill(weather.m_LightSet, seed);
  Fill(weather.m_ByteTrack, seed);
  Fill(weather.m_ObjectLightSet, seed);
  Fill(weather.m_BytePairTrack, seed);
}

// The document (a scenario of 64 small maps) and its view without a window.
struct SWeatherScenario {
  CEditorDocument* document = new CEditorDocument;
  CEditorView* view = nullptr;

  SWeatherScenario() {
    for (int i = 0; i < kMaps; ++i) {
      auto* map = new CEditorMap(16, 16, document);
      FillWeather(map->m_Tracks, static_cast<DWORD>(i));
      document->AppendMap(map);
    }
    view = new CEditorView;
    view->Create(nullptr, document, document->GetMap(0));
    document->view = view;
  }
};

SWeatherScenario& Scenario() {
  static SWeatherScenario* scenario = new SWeatherScenario;
  return *scenario;
}

void BM_RecordAndUndo64Maps(benchmark::State& state) {
  SWeatherScenario& world = Scenario();
  for (auto _ : state) {
    if (!RecordAllMapWeathers(world.view, "Weather importing")) {
      state.SkipWithError("the undo step was refused");
      break;
    }
    EndWeatherRecording();
    world.document->Undo();
    benchmark::DoNotOptimize(world.document->GetMap(kMaps - 1)->m_Tracks.m_Fog.GetCount());
  }
  state.counters["keys"] = static_cast<double>(world.document->GetMap(0)->m_Tracks.GetKeyCount());
}

void BM_BaselineCopyAndExchange64Maps(benchmark::State& state) {
  SWeatherScenario& world = Scenario();
  std::vector<std::unique_ptr<SMapWeather>> copies(kMaps);
  for (auto _ : state) {
    for (int i = 0; i < kMaps; ++i) copies[i] = std::make_unique<SMapWeather>(world.document->GetMap(i)->m_Tracks);
    for (int i = 0; i < kMaps; ++i) {
      SMapWeather& weather = world.document->GetMap(i)->m_Tracks;
      const SMapWeather now(weather);
      weather = *copies[i];
      *copies[i] = now;
    }
    for (auto& copy : copies) copy.reset();
    benchmark::DoNotOptimize(world.document->GetMap(kMaps - 1)->m_Tracks.m_Fog.GetCount());
  }
}

}  // namespace

BENCHMARK(BM_RecordAndUndo64Maps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineCopyAndExchange64Maps)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
