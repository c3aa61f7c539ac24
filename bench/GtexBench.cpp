// Loading a 1024 x 1024 A8R8G8B8 picture with its full mip chain: from a
// GTEX image (one texture creation and one copy per level) against the same
// picture as a TGA file through the image loader with box-filtered mips.
// Both run on the recording Direct3D backend, whose textures live in memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr unsigned kSide = 1024;

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct SPictures {
  CW3Device* device = nullptr;
  std::vector<BYTE> tga;
  std::vector<BYTE> gtex;
};

const SPictures& Pictures() {
  static SPictures pictures = [] {
    SPictures p;
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
    static CW3Display display;
    SW3DisplaySettings settings{};
    if (window == nullptr || display.Init(TRUE) != XXX_OK ||
        display.FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
        display.CreateDevice(&settings, &p.device) != XXX_OK) {
      std::abort();
    }
    image_fixtures::Bytes pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    unsigned x = 12345;
    for (BYTE& b : pixels) {
      x = x * 1103515245u + 12345u;
      b = static_cast<BYTE>(x >> 24);
    }
    p.tga = image_fixtures::Tga(2, 32, 0x28, kSide, kSide, pixels);
    CW3Texture* texture = new CW3Texture(p.device);
    if (texture->LoadFromMemory(p.tga.data(), static_cast<UINT>(p.tga.size()), 0) != XXX_OK ||
        W3WriteGtex(texture->PeekD3DTexture(), texture->GetImageInfo(), &p.gtex) != XXX_OK) {
      std::abort();
    }
    texture->Destroy();
    XxxD3DNullClearCalls();
    return p;
  }();
  return pictures;
}

void Load(benchmark::State& state, const std::vector<BYTE>& file) {
  CW3Device* device = Pictures().device;
  for (auto _ : state) {
    CW3Texture* texture = new CW3Texture(device);
    if (texture->LoadFromMemory(file.data(), static_cast<UINT>(file.size()), 0) != XXX_OK) std::abort();
    benchmark::DoNotOptimize(texture->PeekD3DTexture());
    texture->Destroy();
    XxxD3DNullClearCalls();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_LoadGtex(benchmark::State& state) { Load(state, Pictures().gtex); }
void BM_LoadTgaWithMips(benchmark::State& state) { Load(state, Pictures().tga); }

BENCHMARK(BM_LoadGtex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTgaWithMips)->Unit(benchmark::kMillisecond);

}  // namespace
