// The world frame of the sample skirmish at 1280 x 1024: the game played to
// frame 1,400 and viewed by player 0 from the overview camera above the
// map's centre (the whole map in the frustum, so the frame draws as many
// visible cells as the terrain allows), default settings, through the GUI's
// frame on the OpenGL backend; every frame finished (presented and
// glFinish) before the next.
//
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/WorldFrameBench
//
// BM_WorldFrame reports the frames a second, the milliseconds a frame, the
// visible cells and the entities drawn, and llvmpipe's thread count
// (LP_NUM_THREADS, or the processors). BM_WorldFrameDraws draws the same
// frame on the recording backend and reports its draw calls by pass code
// ("pass_<code>") and in all. Without a display or the OpenGL backend
// BM_WorldFrame is skipped with the reason; a session that cannot start
// (the built data folder missing) skips with its message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/WorldFrame.h"
#include "gui/Gui.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "tools/worldview/WorldviewOptions.h"
#include "tools/worldview/WorldviewSession.h"

#if defined(VORNA_HAVE_GL)
#include <epoxy/gl.h>
#endif

namespace {

constexpr long kWorldBenchFrame = 1400;

SWorldviewOptions WorldBenchOptions(const char* backend) {
  SWorldviewOptions options;
  options.strData = VORNA_BENCH_DATA_FOLDER;
  options.nFrame = kWorldBenchFrame;
  options.view = EWorldviewView::Overview;
  options.nPlayer = 0;
  options.iWidth = 1280;
  options.iHeight = 1024;
  options.strBackend = backend;
  return options;
}

void WorldBenchCounters(benchmark::State& state, CWorldviewSession& session) {
  CWorldFrame& frame = session.GetWorldFrame();
  const CEntityRenderer* entities = frame.GetRenderer()->GetEntities();
  state.counters["visible_cells"] = frame.GetArea().dwCellTotal;
  state.counters["entities_drawn"] = entities != nullptr ? entities->GetEntityCount() : 0;
}

bool WorldBenchSystem() {
  static const bool started = [] {
    if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return false;
    XxxInitMemoryControls();
    return true;
  }();
  return started;
}

void BM_WorldFrame(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display (set DISPLAY)");
    return;
  }
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) {
    state.SkipWithError("the OpenGL backend is not built in");
    return;
  }
  if (!WorldBenchSystem()) {
    state.SkipWithError("the system object could not be initialised");
    return;
  }
  XxxSetD3DWindowsHidden(true);
  CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
  if (session.Start(WorldBenchOptions("opengl")) != 0) {
    state.SkipWithError("the skirmish cannot be shown (see the message above)");
    return;
  }
  // One frame first: the textures and shaders are made on first use.
  GuiRenderFrame();
  for (auto _ : state) {
    GuiRenderFrame();
#if defined(VORNA_HAVE_GL)
    glFinish();
#endif
  }
  WorldBenchCounters(state, session);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const char* threads = std::getenv("LP_NUM_THREADS");
  state.counters["llvmpipe_threads"] =
      threads != nullptr ? std::atof(threads) : static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the draw calls the recording backend has when each pass begins.
class CWorldBenchPasses : public IWorldPassListener {
 public:
  void OnPass(int code, DWORD) override { m_Starts.emplace_back(code, XxxD3DNullDraws().size()); }
  std::vector<std::pair<int, std::size_t>> m_Starts;
};

void BM_WorldFrameDraws(benchmark::State& state) {
  if (!WorldBenchSystem()) {
    state.SkipWithError("the system object could not be initialised");
    return;
  }
  CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
  if (session.Start(WorldBenchOptions("null")) != 0) {
    state.SkipWithError("the skirmish cannot be shown (see the message above)");
    return;
  }
  CWorldBenchPasses passes;
  session.GetWorldFrame().GetRenderer()->SetPassListener(&passes);
  std::map<int, std::size_t> byPass;
  std::size_t total = 0;
  for (auto _ : state) {
    passes.m_Starts.clear();
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    total = XxxD3DNullDraws().size();
    byPass.clear();
    for (std::size_t i = 0; i < passes.m_Starts.size(); ++i) {
      const std::size_t end = i + 1 < passes.m_Starts.size() ? passes.m_Starts[i + 1].second : total;
      byPass[passes.m_Starts[i].first] += end - passes.m_Starts[i].second;
    }
  }
  session.GetWorldFrame().GetRenderer()->SetPassListener(nullptr);
  XxxD3DNullClearCalls();
  for (const auto& entry : byPass) state.counters["pass_" + std::to_string(entry.first)] = entry.second;
  state.counters["draws"] = total;
  WorldBenchCounters(state, session);
}
BENCHMARK(BM_WorldFrameDraws)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
