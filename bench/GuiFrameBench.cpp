// A GUI frame at 1280 x 1024 on the OpenGL backend: a desktop of 500
// windows, each with a background, a nine-piece frame and a child image cut
// off by the window's edge, drawn by GuiRenderFrame, against the same quads
// with the same viewports drawn straight through CW3Device::DrawQuad2D.
//
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/GuiFrameBench
//
// BM_GuiAgainstPlain draws a frame of each in turn and times both, so that
// the load of a shared machine falls on both alike: gui_over_plain is the
// GUI's time over the plain quads'. Without a display or the OpenGL backend
// the benchmark is skipped with the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/GuiBench.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "gui/GuiWindow.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kColumns = 25;
constexpr int kRows = 20;  // 500 windows
constexpr int kCell = 51;
constexpr int kSide = 48;

// The built-in texture and a nine-piece frame, held in memory.
class CBenchFiles : public CGuiBenchFiles {
 public:
  CBenchFiles() {
    Put(GUI_BUILTIN_TEXTURE, BenchTga(256, 256, 0xFF8090A0u));
    for (int i = 0; i < 9; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Gui\\Nine%03d.tga", i);
      Put(name, BenchTga(6, 6, 0xFF000000u | static_cast<DWORD>(i * 0x1C1C1C)));
    }
  }
};

// One step of the plain side: a viewport or a quad.
struct SPlainStep {
  bool viewport = false;
  RECT rect{};
  CW3Texture* texture = nullptr;
  RECT source{};
  D3DCOLOR colour = 0;
};

struct SBench {
  std::string strError;
  CBenchFiles Files;
  CW3Texture* pNine = nullptr;
  std::vector<SPlainStep> Plain;
};

void AddViewport(std::vector<SPlainStep>& steps, const SRect& r) {
  SPlainStep step;
  step.viewport = true;
  step.rect = RECT{r.left, r.top, r.right, r.bottom};
  steps.push_back(step);
}

void AddQuad(std::vector<SPlainStep>& steps, CW3Texture* texture, const SRect& dest, INT ox, INT oy, DWORD colour) {
  SPlainStep step;
  step.texture = texture;
  step.rect = RECT{dest.left + ox, dest.top + oy, dest.right + ox, dest.bottom + oy};
  step.source = RECT{0, 0, texture->GetWidth(), texture->GetHeight()};
  step.colour = colour;
  steps.push_back(step);
}

SRect Cut(const SRect& a, const SRect& b) {
  return SRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// The quads and viewports a GUI frame of the scene makes, in order.
void BuildPlain(SBench& bench, const std::vector<CGuiWindow*>& windows) {
  std::vector<SPlainStep>& steps = bench.Plain;
  const SRect desktop{0, 0, kWidth - 1, kHeight - 1};
  CW3Texture* nine[9];
  for (int i = 0; i < 9; ++i) nine[i] = GuiGetTexturePiece(bench.pNine, i);
  AddViewport(steps, desktop);
  for (CGuiWindow* window : windows) {
    const SRect r = window->GetObjectRect();
    const INT w = r.Width(), h = r.Height();
    const SRect clip = Cut(r, desktop);
    AddViewport(steps, clip);
    AddQuad(steps, window->GetBackground(), SRect{0, 0, w, h}, r.left, r.top, 0xFFFFFFFFu);
    const INT p = 6;  // every piece is 6 x 6
    const SRect places[9] = {{0, 0, p, p},         {w - p, 0, w, p},     {w - p, h - p, w, h},
                             {0, h - p, p, h},     {p, 0, w - p, p},     {w - p, p, w, h - p},
                             {p, h - p, w - p, h}, {0, p, p, h - p},     {p, p, w - p, h - p}};
    for (int i : {4, 5, 6, 7, 0, 1, 2, 3, 8}) AddQuad(steps, nine[i], places[i], r.left, r.top, 0xFFFFFFFFu);
    const SRect client = window->GetClientRect();
    const SRect clientOnScreen{r.left + client.left, r.top + client.top, r.left + client.right, r.top + client.bottom};
    const SRect clientClip = Cut(clientOnScreen, clip);
    AddViewport(steps, clientClip);
    CGuiObject* child = window->GetChildAt(0);
    const SRect c = child->GetObjectRect();
    const SRect childOnScreen{clientOnScreen.left + c.left, clientOnScreen.top + c.top, clientOnScreen.left + c.right,
                              clientOnScreen.top + c.bottom};
    AddViewport(steps, Cut(childOnScreen, clientClip));
    AddQuad(steps, child->GetBackground(), SRect{0, 0, c.Width(), c.Height()}, childOnScreen.left, childOnScreen.top,
            0xFFFFFFFFu);
    AddViewport(steps, clientClip);
    AddViewport(steps, clip);
    AddViewport(steps, desktop);
  }
  AddViewport(steps, SRect{0, 0, kWidth, kHeight});
}

SBench& Bench() {
  static SBench* bench = nullptr;
  if (bench != nullptr) return *bench;
  bench = new SBench;
  bench->strError = BenchStartGui(&bench->Files, "GuiFrameBench", kWidth, kHeight);
  if (!bench->strError.empty()) return *bench;
  if (XxxFailed(GuiLoadTexture(&bench->pNine, "Gui\\Nine000.tga", 0, 6)) || bench->pNine->GetFrameCount() != 8) {
    bench->strError = "the nine-piece frame did not load";
    return *bench;
  }
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  std::vector<CGuiWindow*> windows;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const INT x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
    CGuiWindow* window = new CGuiWindow("W", 1, SRect{x, y, x + kSide, y + kSide});
    window->SetPropertyFromTextByName("TitleBarHeight", "0");
    window->SetPropertyFromTextByName("FrameSize", "0");
    window->SetBackground(g_pGui->m_apPieces[18]);
    window->SetTextureFrame(bench->pNine);
    CGuiWindow* child = new CGuiWindow("C", 1, SRect{20, 20, 60, 60});
    child->SetPropertyFromTextByName("TitleBarHeight", "0");
    child->SetPropertyFromTextByName("Frame", "NoFrame");
    child->SetPropertyFromTextByName("FrameSize", "0");
    child->SetBackground(g_pGui->m_apPieces[19]);
    window->AddChild(child);
    desktop->AddChild(window);
    windows.push_back(window);
  }
  // The desktop draws its children from the back of its list to the front.
  std::vector<CGuiWindow*> order;
  for (INT i = desktop->GetChildCount() - 1; i >= 0; --i) order.push_back(static_cast<CGuiWindow*>(desktop->GetChildAt(i)));
  BuildPlain(*bench, order);
  return *bench;
}

void DrawGuiFrame() { GuiRenderFrame(); }

void DrawPlainFrame(const SBench& bench) {
  CW3Device* device = g_pGui->m_pDevice;
  const RECT clear{0, 0, kWidth, kHeight};
  if (XxxFailed(device->BeginFrame(0, &clear, nullptr))) return;
  for (const SPlainStep& step : bench.Plain) {
    if (step.viewport) {
      device->SetViewport(&step.rect, 0.0f, 1.0f);
    } else {
      device->DrawQuad2D(step.texture, &step.rect, &step.source, nullptr, step.colour, 0, 0, 1);
    }
  }
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
}

void BM_GuiAgainstPlain(benchmark::State& state) {
  SBench& bench = Bench();
  if (!bench.strError.empty()) {
    state.SkipWithError(bench.strError.c_str());
    return;
  }
  BenchGuiAgainstPlain(state, [] { DrawGuiFrame(); }, [&] { DrawPlainFrame(bench); });
  std::size_t quads = 0;
  for (const SPlainStep& step : bench.Plain) quads += step.viewport ? 0 : 1;
  state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_GuiAgainstPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
