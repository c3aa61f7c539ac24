// A multi-line log receiving one line a frame while 40 lines show (the
// console's and the chat's case) at 1280 x 1024 on the OpenGL backend: a
// box already holding 100,000 lines against the same box holding 40, in
// one run. Each frame adds a line to the box and draws a GUI frame with it;
// the two boxes take turns, so that the load of a shared machine falls on
// both alike. big_over_small is the big box's time over the small one's:
// drawing touches only the visible lines and the widest line is tracked,
// so it stays near 1.
//
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/TextBoxLogBench
//
// Without a display, the OpenGL backend or the DejaVu face the benchmark
// is skipped with the reason.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/GuiBench.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/controls/GuiTextBox.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kBigLines = 100000;
constexpr int kVisibleLines = 40;

std::string LogLine(int n) {
  return "[" + std::to_string(n) + "] Player " + std::to_string(n % 8) + ": the harbour is under attack, send help";
}

void BM_LogOfManyLinesAgainstFew(benchmark::State& state) {
  CGuiTextBenchFiles files;
  const std::string error = BenchStartGui(&files, "Vorna", kWidth, kHeight);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (GuiGetDefaultFont() == nullptr) {
    state.SkipWithError("no DejaVu face (fonts-dejavu-core)");
    GuiDone();
    return;
  }
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  // 40 lines high; both boxes start at their last line, so they follow.
  const INT height = kVisibleLines * (GuiGetFontHeight(nullptr) + 1);
  auto* big = new CGuiTextBox("Big", SRect{20, 20, 820, 20 + height});
  auto* small = new CGuiTextBox("Small", SRect{20, 20, 820, 20 + height});
  std::string text;
  for (int i = 0; i < kBigLines; ++i) text += LogLine(i) + (i + 1 < kBigLines ? "\n" : "");
  big->AddLine(text.c_str(), '\n');
  text.clear();
  for (int i = 0; i < kVisibleLines; ++i) text += LogLine(i) + (i + 1 < kVisibleLines ? "\n" : "");
  small->AddLine(text.c_str(), '\n');
  desktop->AddChild(big);
  desktop->AddChild(small);

  int next = kBigLines;
  const auto frame = [&](CGuiTextBox* shown, CGuiTextBox* hidden) {
    hidden->SetVisible(false);
    shown->SetVisible(true);
    shown->AddLine(LogLine(next++).c_str(), '\n');
    GuiRenderFrame();
  };
  frame(big, small);
  frame(small, big);
  double bigSeconds = 0.0, smallSeconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame(big, small);
    const auto t1 = std::chrono::steady_clock::now();
    frame(small, big);
    const auto t2 = std::chrono::steady_clock::now();
    bigSeconds += std::chrono::duration<double>(t1 - t0).count();
    smallSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["big_ms"] = bigSeconds / frames * 1000.0;
  state.counters["small_ms"] = smallSeconds / frames * 1000.0;
  state.counters["big_over_small"] = smallSeconds > 0.0 ? bigSeconds / smallSeconds : 0.0;
  state.counters["big_lines"] = static_cast<double>(big->GetLineCount());
  GuiDone();
}

}  // namespace

BENCHMARK(BM_LogOfManyLinesAgainstFew)->Unit(benchmark::kMillisecond)->MinTime(3.0);
