// Compiling effect scripts: the time grows with the script's length, not
// with its square, for scripts of plain statements, of layer statements
// with their parameters, and of chains of aliases and folds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/ParticleEffect.h"

namespace {

std::vector<BYTE> ScriptOfLength(int kind, std::size_t length) {
  std::string script;
  for (int i = 0; script.size() < length; ++i) {
    const std::string n = std::to_string(i);
    switch (kind) {
      case 0:
        script += "a" + n + " = 1 + 2 * rnd;";
        break;
      case 1:
        script += "L" + n + " = DirParticle(dmAdd); L" + n + ".ScaleX = 2 * rnd;";
        break;
      default:
        script += "b" + n + " = " + (i > 0 ? "b" + std::to_string(i - 1) : std::string("1")) + " + 1;";
        break;
    }
  }
  return WriteEffectFile(script, CCurveList());
}

void BM_CompileScript(benchmark::State& state) {
  const std::vector<BYTE> file = ScriptOfLength(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    CParticleEffect effect;
    benchmark::DoNotOptimize(effect.Load(file.data(), static_cast<UINT>(file.size()), "bench.efx"));
    benchmark::DoNotOptimize(effect.GetLayerCount());
  }
  state.SetComplexityN(state.range(1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

BENCHMARK(BM_CompileScript)
    ->ArgsProduct({{0, 1, 2}, {4096, 16384, 65536}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
