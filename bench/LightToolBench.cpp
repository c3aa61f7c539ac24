// The light tool's move drag on a 256 x 256 map: 500 selected lights of
// 2,000 recorded at the press (one light undo block each), then moved by
// 100 drag steps (the step added, kept on the map, rebased on the terrain
// under it), against a baseline loop that writes the same lights' positions
// over the same 100 steps. Goal: at most 3 times the baseline. One drag
// step of the 500 is measured on its own for the interactive budget (under
// 5 ms on the release build). The static lighting's recalculation as the
// light tool's "Calculate" runs it (under its wait cursor) is measured
// beside the landed lighting pass of the same map (reported, no goal).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/tools/LightTool.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kLights = 2000;
constexpr int kSelected = 500;
constexpr int kSteps = 100;

struct SLightMap {
  std::unique_ptr<CScenario> scenario = std::make_unique<CScenario>(false);
  CEditorMap* map = nullptr;

  SLightMap() {
    map = new CEditorMap(kSide, kSide, scenario.get());
    scenario->AppendMap(map);
    std::vector<MapLight>& lights = *MapLightsOf(map);
    for (int i = 0; i < kLights; ++i) {
      MapLight light;
      light.afPos[0] = static_cast<float>(8 + (i * 7) % 200);
      light.afPos[1] = 2.0f;
      light.afPos[2] = -static_cast<float>(8 + (i * 13) % 200);
      light.fMinRadius = 0.5f;
      light.fMaxRadius = 3.0f;
      light.ComputeDerived();
      SetLightSelected(light, i % (kLights / kSelected) == 0);
      lights.push_back(light);
    }
  }
};

SLightMap& Map() {
  static SLightMap map;
  return map;
}

// One step of the drag: what the manipulator hands the tool.
void MoveSelected(std::vector<MapLight>& lights, const CMap& map, const float* delta) {
  for (MapLight& light : lights) {
    if (!IsLightSelected(light)) continue;
    for (int i = 0; i < 3; ++i) light.afPos[i] += delta[i];
    ClampLight(light, map);
    RebaseLight(light, map);
  }
}

// Right by 0.1 a step and back in turn, so that the lights stay inside.
void BM_MoveDrag500(benchmark::State& state) {
  SLightMap& world = Map();
  std::vector<MapLight>& lights = *MapLightsOf(world.map);
  std::vector<SLightUndoBlock> blocks;
  float direction = 1.0f;
  for (auto _ : state) {
    blocks.clear();
    for (std::size_t i = 0; i < lights.size(); ++i) {
      if (!IsLightSelected(lights[i])) continue;
      SLightUndoBlock& block = blocks.emplace_back();
      block = SLightUndoBlock{};
      block.flags = kLightBlockState;
      block.index = static_cast<std::int32_t>(i);
      block.light = lights[i];
    }
    const float delta[3] = {0.1f * direction, 0.0f, 0.0f};
    for (int step = 0; step < kSteps; ++step) MoveSelected(lights, *world.map, delta);
    direction = -direction;
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["lights"] = static_cast<double>(blocks.size());
}

void BM_BaselineMove500(benchmark::State& state) {
  SLightMap& world = Map();
  std::vector<MapLight>& lights = *MapLightsOf(world.map);
  float direction = 1.0f;
  for (auto _ : state) {
    for (int step = 0; step < kSteps; ++step)
      for (MapLight& light : lights)
        if (IsLightSelected(light)) light.afPos[0] += 0.1f * direction;
    direction = -direction;
    benchmark::DoNotOptimize(lights.data());
  }
}

// One drag step of the 500 (the interactive budget: under 5 ms).
void BM_DragStep500(benchmark::State& state) {
  SLightMap& world = Map();
  std::vector<MapLight>& lights = *MapLightsOf(world.map);
  float direction = 1.0f;
  for (auto _ : state) {
    const float delta[3] = {0.0f, 0.0f, 0.1f * direction};
    MoveSelected(lights, *world.map, delta);
    direction = -direction;
  }
}

// "Calculate" of the 2,000 lights, against the landed pass over the map.
void BM_CalculateLights(benchmark::State& state) {
  SLightMap& world = Map();
  for (auto _ : state) EditorRecalcLights(*world.map, {});
}

void BM_LandedLightingPass(benchmark::State& state) {
  SLightMap& world = Map();
  for (auto _ : state) RecalculateAllStaticLights(world.map);
}

}  // namespace

BENCHMARK(BM_MoveDrag500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMove500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculateLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandedLightingPass)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
