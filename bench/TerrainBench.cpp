// The ground's cost a frame on the OpenGL backend at 1280 x 1024:
//
// BM_TerrainLayers: SetView and the layer pass over 9,216 visible cells
// (a 96 x 96 view of a 128 x 128 map) with two layers of two textures,
// every frame finished (presented) before the next; items_per_second is
// cells drawn a second.
// BM_FogOfWarUpdate: the fog-of-war texture's frame update over 96 x 96
// cells (the map's visibility bytes, the blur of mode 1 and mode 2, the
// upload into the other texture).
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/TerrainBench
// Without a display or the OpenGL backend the benchmarks are skipped with
// the reason.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/TerrainRenderer.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

constexpr int kTerrainBenchWidth = 1280;
constexpr int kTerrainBenchHeight = 1024;
constexpr LONG kTerrainBenchMap = 128;
constexpr LONG kTerrainBenchView = 96;

LRESULT TerrainBenchIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Names the water textures as present; nothing is read.
class CTerrainBenchNames : public CResourceSource {
 public:
  bool Exists(const char*) override { return true; }
};

struct STerrainBench {
  std::string strError;
  HWND hWindow = nullptr;
  CW3Display Display;
  CW3Device* pDevice = nullptr;
  CTerrainBenchNames Names;
  std::unique_ptr<CTerrainRenderer> pTerrain;
  std::unique_ptr<CMap> pMap;
  std::unique_ptr<CVisibleArea> pArea;
  STerrainTexture Textures[2];
  CW3Texture* apTextures[2] = {};
};

CW3Texture* TerrainBenchChecker(CW3Device* device, DWORD a, DWORD b) {
  CW3Texture* texture = nullptr;
  if (device->CreateTexture(&texture, 64, 64, D3DFMT_A8R8G8B8, 1) != XXX_OK) return nullptr;
  SW3TextureLock lock;
  if (texture->LockLevel(0, false, &lock, nullptr) == XXX_OK) {
    for (int y = 0; y < 64; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + y * lock.nPitch);
      for (int x = 0; x < 64; ++x) row[x] = ((x / 8 + y / 8) % 2) == 0 ? a : b;
    }
    texture->UnlockRect(0);
  }
  return texture;
}

STerrainBench& TerrainBench() {
  static STerrainBench* bench = [] {
    auto* b = new STerrainBench;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      b->strError = "no display (set DISPLAY)";
      return b;
    }
    if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) {
      b->strError = "the OpenGL backend is not built in";
      return b;
    }
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    EXxxD3DBackend backend = EXxxD3DBackend::Null;
    if (!XxxChooseD3DBackend("opengl", &backend) || backend != EXxxD3DBackend::OpenGL) {
      b->strError = "the OpenGL backend cannot be chosen";
      return b;
    }
    XxxSetD3DWindowsHidden(true);
    b->hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, kTerrainBenchWidth, kTerrainBenchHeight},
                                         TerrainBenchIgnoreMessages);
    SW3DisplaySettings settings{};
    DWORD result = b->hWindow == nullptr ? XXX_E_OUTOFMEMORY : b->Display.Init(TRUE);
    if (result == XXX_OK) {
      result = b->Display.FillPresentParams(kTerrainBenchWidth, kTerrainBenchHeight, 32, TRUE, b->hWindow, &settings);
    }
    settings.dwFlags &= ~W3_DISPLAY_VSYNC;
    if (result == XXX_OK) result = b->Display.CreateDevice(&settings, &b->pDevice);
    if (result != XXX_OK) {
      b->strError = "cannot open the display and the device";
      return b;
    }
    b->pTerrain = std::make_unique<CTerrainRenderer>(b->pDevice);
    b->pTerrain->SetResourceSource(&b->Names);
    if (XxxFailed(b->pTerrain->Init(nullptr, 0, false))) {
      b->strError = "the terrain drawer cannot start";
      return b;
    }
    b->apTextures[0] = TerrainBenchChecker(b->pDevice, 0xFF3C7A2Eu, 0xFF2E5E22u);
    b->apTextures[1] = TerrainBenchChecker(b->pDevice, 0xFF9A7A4Au, 0xFF6E5434u);
    b->pTerrain->SetTextureResolver([b](const STerrainTexture* t) -> CW3Texture* {
      return t == &b->Textures[0] ? b->apTextures[0] : t == &b->Textures[1] ? b->apTextures[1] : nullptr;
    });

    b->pMap = std::make_unique<CMap>(kTerrainBenchMap, kTerrainBenchMap, nullptr);
    CMap& map = *b->pMap;
    for (LONG y = 0; y <= kTerrainBenchMap; ++y) {
      for (LONG x = 0; x <= kTerrainBenchMap; ++x) {
        SMapVertex* v = map.GetVertex(x, y);
        v->fHeight = 1.5f * std::sin(0.2f * static_cast<float>(x)) + std::cos(0.15f * static_cast<float>(y));
        v->dwColor = 0x00808080u;
        v->dwAlpha = 0xFF000000u;
        PackNormal(Vec3{0.0f, 1.0f, 0.0f}, v->aNormal);
      }
    }
    for (LONG y = 0; y < kTerrainBenchMap; ++y) {
      for (LONG x = 0; x < kTerrainBenchMap; ++x) {
        SMapCellRecord* cell = map.GetCell(x, y);
        cell->wTexCount = 2;
        for (int l = 0; l < 2; ++l) {
          cell->aTex[l].pTexture = &b->Textures[(l + (x / 8 + y / 8)) % 2];
          for (int k = 0; k < 4; ++k) {
            cell->aTex[l].aCorner[k][0] = l == 0 ? 255 : static_cast<BYTE>(64 * k);
            cell->aTex[l].aCorner[k][1] = static_cast<BYTE>(k == 1 || k == 2 ? 255 : 0);
            cell->aTex[l].aCorner[k][2] = static_cast<BYTE>(k >= 2 ? 255 : 0);
          }
        }
      }
    }
    b->pArea = std::make_unique<CVisibleArea>();
    CVisibleArea& area = *b->pArea;
    area.pMap = &map;
    area.iFirstRow = 16;
    area.iLastRow = 16 + kTerrainBenchView - 1;
    area.iFirstX = 16;
    area.iLastX = 16 + kTerrainBenchView - 1;
    area.dwCellTotal = kTerrainBenchView * kTerrainBenchView;
    for (LONG i = 0; i < kTerrainBenchView; ++i) {
      area.aiSpans[i][0] = 16;
      area.aiSpans[i][1] = 16 + kTerrainBenchView - 1;
    }
    // A camera high above the view's centre seeing all of it.
    const float c = 16.0f + kTerrainBenchView / 2.0f;
    const D3DXMATRIX view(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -c, -c, 80.0f, 1.0f);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.2f, 1.25f, 1.0f, 200.0f);
    b->pDevice->SetTransformCached(D3DTS_VIEW, &view);
    b->pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    SWorldLightBlock light = {};
    SWorldLightSet material = {};
    for (int i = 0; i < 3; ++i) {
      light.ambient[i] = 0.35f;
      light.diffuse[i] = 0.8f;
      material.diffuse[i] = material.ambient[i] = 1.0f;
    }
    light.direction[1] = -1.0f;
    b->pTerrain->SetLighting(light, material);
    return b;
  }();
  return *bench;
}

void BM_TerrainLayers(benchmark::State& state) {
  STerrainBench& b = TerrainBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  DWORD result = XXX_OK;
  for (auto _ : state) {
    result = b.pDevice->BeginFrame(0xFF203040u, nullptr, nullptr);
    b.pTerrain->SetView(b.pMap.get(), b.pArea.get());
    if (XxxSucceeded(result)) result = b.pTerrain->DrawLayers(0);
    if (XxxSucceeded(result)) result = b.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    if (XxxFailed(result)) break;
  }
  if (XxxFailed(result)) {
    state.SkipWithError("a frame failed");
    return;
  }
  state.SetItemsProcessed(state.iterations() * kTerrainBenchView * kTerrainBenchView);
}

void BM_FogOfWarUpdate(benchmark::State& state) {
  STerrainBench& b = TerrainBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  CFogOfWarTexture fog;
  if (XxxFailed(fog.Init(b.pDevice, static_cast<int>(state.range(0))))) {
    state.SkipWithError("the fog-of-war texture cannot start");
    return;
  }
  // 94 cells grow to the 96 a frame updates.
  const SMapCellRect visible{17, 17, 17 + kTerrainBenchView - 3, 17 + kTerrainBenchView - 3};
  for (auto _ : state) {
    if (XxxFailed(fog.Update(b.pMap.get(), visible, 0, nullptr, true))) {
      state.SkipWithError("an update failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kTerrainBenchView * kTerrainBenchView);
}

}  // namespace

BENCHMARK(BM_TerrainLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FogOfWarUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
