// One frame of a thinker control whose thinkers are mostly idle: the cost
// must follow the awake thinkers, not the total. Compare
// BM_ThinkerFrame/100000/1000 with BM_ThinkerFrame/1000/1000.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/thinkers/ThinkerControl.h"

namespace {

class CBenchThinker : public CThinker {
 public:
  explicit CBenchThinker(ThinkerControl* control) : CThinker(control) {}
  DWORD work = 0;
};

class CBenchControl : public ThinkerControl {
 public:
  CBenchControl() : ThinkerControl("Bench", nullptr, nullptr) {}
  void Think() override {
    ActiveChain.StartIteration();
    while (CXxxLinkItem* item = ActiveChain.Next()) ++static_cast<CBenchThinker*>(item)->work;
  }
};

// range(0) thinkers, of which range(1) are awake and the rest idle.
void BM_ThinkerFrame(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const int awake = static_cast<int>(state.range(1));
  CBenchControl control;
  std::vector<CBenchThinker*> thinkers;
  thinkers.reserve(total);
  for (int i = 0; i < total; ++i) thinkers.push_back(new CBenchThinker(&control));
  for (int i = awake; i < total; ++i) thinkers[i]->SetIdle();
  for (auto _ : state) control.Run();
  state.counters["thinkers"] = total;
  state.counters["awake"] = awake;
  state.SetItemsProcessed(state.iterations() * awake);
}
BENCHMARK(BM_ThinkerFrame)->Args({1000, 1000})->Args({100000, 1000})->Args({100000, 10000});

}  // namespace
