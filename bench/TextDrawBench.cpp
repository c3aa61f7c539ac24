// A page of text at 1280 x 1024 on the OpenGL backend: 40 lines of 50
// glyphs (2,000) in the default font (DejaVu Sans 14 points), drawn each
// frame with GuiDrawText, against the same glyph quads added straight to
// the device's quad batch (one batch a line, as GuiDrawText opens).
//
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/TextDrawBench
//
// BM_TextAgainstBatch draws a frame of each in turn and times both, so that
// the load of a shared machine falls on both alike: gui_over_plain is the
// GUI's time over the plain batch's. Without a display, the OpenGL backend
// or the DejaVu face the benchmark is skipped with the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/GuiBench.h"
#include "engine/device/W3Device.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kLines = 40;
constexpr int kGlyphsPerLine = 50;

struct SPlainQuad {
  CW3Texture* texture;
  RECT dest;
  RECT source;
};

struct STextBench {
  std::string strError;
  CGuiTextBenchFiles Files;
  CW3Font* pFont = nullptr;
  std::vector<std::string> Lines;
  std::vector<std::vector<SPlainQuad>> Plain;  // per line
  INT nLineHeight = 0;
};

// The quads GuiDrawText makes for a line without marks.
std::vector<SPlainQuad> LineQuads(CGuiFontFace* face, const std::string& line, INT y) {
  std::vector<SPlainQuad> quads;
  INT pen = 10;
  DWORD previous = 0;
  for (char c : line) {
    const DWORD code = static_cast<BYTE>(c);
    const SGuiGlyph g = face->GetGlyph(code);
    const INT kerning = face->GetKerning(previous, code);
    const RECT source{g.nLeft + face->GetLeftTrim(), g.nTop, g.nRight, g.nBottom + 1};
    const INT left = pen + kerning + g.nBearing;
    quads.push_back(SPlainQuad{g.pTexture, RECT{left, y, left + (source.right - source.left), y + (source.bottom - source.top)},
                               source});
    pen = std::max(pen, pen + kerning + g.nAdvance);
    previous = code;
  }
  return quads;
}

STextBench& Bench() {
  static STextBench* bench = nullptr;
  if (bench != nullptr) return *bench;
  bench = new STextBench;
  bench->strError = BenchStartGui(&bench->Files, "TextDrawBench", kWidth, kHeight);
  if (!bench->strError.empty()) return *bench;
  bench->pFont = GuiGetDefaultFont();
  if (bench->pFont == nullptr) {
    bench->strError = "no default font (fonts-dejavu-core is needed)";
    return *bench;
  }
  bench->nLineHeight = GuiGetFontHeight(bench->pFont);
  const std::string alphabet = "The quick brown fox jumps over the lazy dog. 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ!";
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    for (int j = 0; j < kGlyphsPerLine; ++j) line += alphabet[static_cast<std::size_t>(i * 7 + j) % alphabet.size()];
    bench->Lines.push_back(line);
    bench->Plain.push_back(LineQuads(bench->pFont->GetFace(), line, 10 + i * bench->nLineHeight));
  }
  return *bench;
}

void DrawGuiFrame(const STextBench& bench) {
  CW3Device* device = g_pGui->m_pDevice;
  const RECT clear{0, 0, kWidth, kHeight};
  if (XxxFailed(device->BeginFrame(0, &clear, nullptr))) return;
  for (int i = 0; i < kLines; ++i) {
    GuiDrawText(10, 10 + i * bench.nLineHeight, 0xFFFFFFFFu, bench.Lines[static_cast<std::size_t>(i)].c_str(), bench.pFont, 0);
  }
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
}

void DrawPlainFrame(const STextBench& bench) {
  CW3Device* device = g_pGui->m_pDevice;
  const RECT clear{0, 0, kWidth, kHeight};
  if (XxxFailed(device->BeginFrame(0, &clear, nullptr))) return;
  for (const std::vector<SPlainQuad>& line : bench.Plain) {
    device->BeginQuadBatch(static_cast<INT>(line.size()), false);
    for (const SPlainQuad& q : line) device->AddBatchQuad(q.texture, &q.dest, &q.source, 0xFFFFFFFFu);
    device->FlushQuadBatch();
  }
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
}

void BM_TextAgainstBatch(benchmark::State& state) {
  STextBench& bench = Bench();
  if (!bench.strError.empty()) {
    state.SkipWithError(bench.strError.c_str());
    return;
  }
  BenchGuiAgainstPlain(state, [&] { DrawGuiFrame(bench); }, [&] { DrawPlainFrame(bench); });
  state.counters["glyphs"] = kLines * kGlyphsPerLine;
}
BENCHMARK(BM_TextAgainstBatch)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
