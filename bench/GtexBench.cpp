// Loading pictures with their full mip chains as the engine loads a texture
// file (CW3Texture::LoadFromMemory):
//
// BM_LoadGtex against BM_LoadTgaWithMips: a 1024 x 1024 A8R8G8B8 picture
// from a GTEX image (one texture creation and one copy per level) against
// the same picture as a TGA file through the image loader with box-filtered
// mips. Both run on the recording Direct3D backend, whose textures live in
// memory.
//
// BM_LoadTgaAtTheDeviceMaximum: a picture at the device's largest texture
// size, a run-length TGA (a few MB for 16384 x 16384 pixels). On the OpenGL
// backend (Mesa's software renderer under a virtual display, as CI runs it):
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/GtexBench --benchmark_filter=DeviceMaximum
// The goal: a picture at the device's maximum size loads in under 2 s. Without
// a display it runs on the recording backend (the processor's share of the
// work alone).
//
// Measured (release, shared 8-core machine at load average 12 to 20):
// OpenGL, 16384 x 16384 (10 MB of TGA): 1.97 s a load (median of nine runs,
// 1.44 to 2.82 s), 1.5 GB peak (27.5 s and 2.8 GB while every level was
// cleared at creation and the decoded picture copied into it); recording
// backend, 4096 x 4096: 0.35 s.
// What is left is mostly the first touch of the 1.33 GB the texture keeps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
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

// A device of the backend on a small hidden window of its own; the process
// is set up on the first call.
CW3Device* BenchDevice(EXxxD3DBackend backend) {
  static const bool started = [] {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    XxxSetD3DWindowsHidden(true);
    return true;
  }();
  (void)started;
  XxxSetD3DBackend(backend);
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, IgnoreMessages);
  auto* display = new CW3Display;  // lives as long as the process
  SW3DisplaySettings settings{};
  CW3Device* device = nullptr;
  if (window == nullptr || display->Init(TRUE) != XXX_OK ||
      display->FillPresentParams(64, 64, 32, TRUE, window, &settings) != XXX_OK ||
      display->CreateDevice(&settings, &device) != XXX_OK) {
    std::abort();
  }
  return device;
}

// Loads the file into a new texture of the device once an iteration.
void LoadLoop(benchmark::State& state, CW3Device* device, const std::vector<BYTE>& file) {
  for (auto _ : state) {
    CW3Texture* texture = new CW3Texture(device);
    if (texture->LoadFromMemory(file.data(), static_cast<UINT>(file.size()), 0) != XXX_OK) std::abort();
    benchmark::DoNotOptimize(texture->PeekD3DTexture());
    texture->Destroy();
    XxxD3DNullClearCalls();
  }
}

struct SPictures {
  CW3Device* device = nullptr;
  std::vector<BYTE> tga;
  std::vector<BYTE> gtex;
};

const SPictures& Pictures() {
  static SPictures pictures = [] {
    SPictures p;
    p.device = BenchDevice(EXxxD3DBackend::Null);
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
  LoadLoop(state, Pictures().device, file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_LoadGtex(benchmark::State& state) { Load(state, Pictures().gtex); }
void BM_LoadTgaWithMips(benchmark::State& state) { Load(state, Pictures().tga); }

BENCHMARK(BM_LoadGtex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTgaWithMips)->Unit(benchmark::kMillisecond);

struct SHugePicture {
  CW3Device* pDevice = nullptr;
  UINT side = 0;  // the device's largest texture side
  std::string strBackend;
  std::vector<BYTE> tga;
};

const SHugePicture& HugePicture() {
  static SHugePicture picture = [] {
    SHugePicture p;
    const char* display = std::getenv("DISPLAY");
    EXxxD3DBackend backend = EXxxD3DBackend::Null;
    if (display == nullptr || *display == '\0' || !XxxChooseD3DBackend("opengl", &backend)) {
      backend = EXxxD3DBackend::Null;
    }
    p.pDevice = BenchDevice(backend);
    p.strBackend = backend == EXxxD3DBackend::OpenGL ? "OpenGL" : "recording";
    p.side = p.pDevice->GetCaps().MaxTextureWidth;
    // Rows of 32-bit pixels in runs of 128 of one colour, the colour
    // changing from run to run and row to row.
    image_fixtures::Bytes packets;
    packets.reserve(static_cast<std::size_t>(p.side) / 128 * 5 * p.side);
    for (UINT y = 0; y < p.side; ++y) {
      for (UINT x = 0; x < p.side; x += 128) {
        packets.insert(packets.end(), {0xFF, static_cast<BYTE>(x >> 6), static_cast<BYTE>(y >> 6),
                                       static_cast<BYTE>((x + y) >> 7), 0xFF});
      }
    }
    p.tga = image_fixtures::Tga(10, 32, 0x28, p.side, p.side, packets);
    return p;
  }();
  return picture;
}

void BM_LoadTgaAtTheDeviceMaximum(benchmark::State& state) {
  const SHugePicture& picture = HugePicture();
  LoadLoop(state, picture.pDevice, picture.tga);
  state.SetLabel(picture.strBackend + ", " + std::to_string(picture.side) + " x " + std::to_string(picture.side) +
                 ", " + std::to_string(picture.tga.size() / 1024) + " KB of TGA");
}
BENCHMARK(BM_LoadTgaAtTheDeviceMaximum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
