// Loading a picture at the device's largest texture size with its full mip
// chain, as the engine loads a texture file: CW3Texture::LoadFromMemory of
// a run-length TGA (a few MB for 16384 x 16384 pixels). On the OpenGL backend (Mesa's software
// renderer under a virtual display, as CI runs it):
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/HugePictureBench
// The goal: a picture at the device's maximum size loads in under 2 s. Without
// a display the benchmarks run on the recording backend (the processor's share
// of the work alone).
//
// Measured (release, shared 8-core machine): OpenGL, 16384 x 16384 (10 MB of
// TGA): 27.5 s a load, 2.8 GB peak (63-84 s and 3.5 GB before the picture was
// decoded into its level and the box mips made in memory); recording backend,
// 4096 x 4096: 1.5 s. Most of the time is the first touch of fresh pages, not
// the filtering: on OpenGL about 30 % in clearing the device's processor copy
// of every level at creation and 25 % in the decoded picture's own block; the
// goal is not met yet.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Windows.h"

namespace {

LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct SHugeBench {
  CW3Device* pDevice = nullptr;
  CW3Display Display;
  UINT side = 0;  // the device's largest texture side
  std::string strBackend;
  std::vector<BYTE> tga;
};

SHugeBench& Bench() {
  static SHugeBench* bench = [] {
    auto* b = new SHugeBench;
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    const char* display = std::getenv("DISPLAY");
    EXxxD3DBackend backend = EXxxD3DBackend::Null;
    if (display == nullptr || *display == '\0' || !XxxChooseD3DBackend("opengl", &backend)) {
      backend = EXxxD3DBackend::Null;
    }
    XxxSetD3DBackend(backend);
    b->strBackend = backend == EXxxD3DBackend::OpenGL ? "OpenGL" : "recording";
    XxxSetD3DWindowsHidden(true);
    HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
    SW3DisplaySettings settings{};
    if (window == nullptr || b->Display.Init(TRUE) != XXX_OK ||
        b->Display.FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
        b->Display.CreateDevice(&settings, &b->pDevice) != XXX_OK) {
      std::abort();
    }
    b->side = b->pDevice->GetCaps().MaxTextureWidth;
    // Rows of 32-bit pixels in runs of 128 of one colour, the colour
    // changing from run to run and row to row.
    image_fixtures::Bytes packets;
    packets.reserve(static_cast<std::size_t>(b->side) / 128 * 5 * b->side);
    for (UINT y = 0; y < b->side; ++y) {
      for (UINT x = 0; x < b->side; x += 128) {
        packets.insert(packets.end(), {0xFF, static_cast<BYTE>(x >> 6), static_cast<BYTE>(y >> 6),
                                       static_cast<BYTE>((x + y) >> 7), 0xFF});
      }
    }
    b->tga = image_fixtures::Tga(10, 32, 0x28, b->side, b->side, packets);
    return b;
  }();
  return *bench;
}

void BM_LoadTgaAtTheDeviceMaximum(benchmark::State& state) {
  SHugeBench& bench = Bench();
  for (auto _ : state) {
    CW3Texture* texture = new CW3Texture(bench.pDevice);
    if (texture->LoadFromMemory(bench.tga.data(), static_cast<UINT>(bench.tga.size()), 0) != XXX_OK) std::abort();
    benchmark::DoNotOptimize(texture->PeekD3DTexture());
    texture->Destroy();
  }
  state.SetLabel(bench.strBackend + ", " + std::to_string(bench.side) + " x " + std::to_string(bench.side) + ", " +
                 std::to_string(bench.tga.size() / 1024) + " KB of TGA");
}
BENCHMARK(BM_LoadTgaAtTheDeviceMaximum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
