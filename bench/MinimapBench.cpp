// The map view's per-frame overlay update of the minimap of a 256 x 256 map:
// the fog layer marked dirty, rebuilt (the fog shade of every pixel's cell,
// then the four-neighbour mean in place) and the ground, objects and fog
// composited into a 192 x 192 X8R8G8B8 buffer. The baseline is a plain loop
// written here that computes the same fog bytes and composites the same
// layers with the same arithmetic (the world renderer's packed operations)
// into the same buffer. Goal: the minimap takes at most 1.3 times the plain
// loop. A second plain loop with the byte arithmetic written inline shows
// what the packed operations' calls cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/system/FloatRounding.h"
#include "engine/world/PackedPixels.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace {

constexpr LONG kBenchMapSide = 256;
constexpr LONG kBenchPicture = 192;
constexpr DWORD kOverlayFlags = MINIMAP_TERRAIN | MINIMAP_OBJECTS | MINIMAP_FOG;

// Every terrain texture is one plain texel block.
class CPlainTextures : public IMinimapTextureSource {
 public:
  bool LockForReading(const STerrainTexture*, SMinimapTexels* texels) override {
    texels->pBits = reinterpret_cast<const BYTE*>(m_adwTexels);
    texels->dwSize = sizeof(m_adwTexels);
    texels->iWidth = 2;
    texels->iHeight = 2;
    texels->iPitch = 8;
    texels->dwFormat = D3DFMT_A8R8G8B8;
    return true;
  }
  void Unlock(const STerrainTexture*) override {}

 private:
  DWORD m_adwTexels[4] = {0xFF808040u, 0xFF60A040u, 0xFF808060u, 0xFF70A050u};
};

// A map whose ground is scanned to the end, with an objects layer of
// opaque, half-transparent and empty pixels, and a playable rectangle that
// leaves a border of shade 0.
struct SBenchScene {
  SBenchScene() : map(kBenchMapSide, kBenchMapSide, nullptr) {
    IMinimapTextureSource* before = SetMinimapTextureSource(&textures);
    for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
      SMapCellRecord& cell = map.m_pCells[i];
      cell.wTexCount = 1;
      cell.aTex[0].pTexture = &item;
      for (auto& corner : cell.aTex[0].aCorner) corner[0] = 255, corner[1] = corner[2] = 0;
      if (i % 7 == 0) cell.ucFlags |= 0x80;
    }
    map.SetPlayableRect({16, 16, 2 * kBenchMapSide - 40, 2 * kBenchMapSide - 24});
    minimap.Create(&map, kBenchPicture, kBenchPicture, 4);
    minimap.SetIncremental(false);
    minimap.SetCoarseToFine(false);
    std::vector<DWORD> scratch(kBenchPicture * kBenchPicture);
    minimap.Update(scratch.data(), kBenchPicture, kBenchPicture, kBenchPicture * 4, D3DFMT_X8R8G8B8, MINIMAP_TERRAIN,
                   nullptr);
    SetMinimapTextureSource(before);
    DWORD* objects = minimap.GetObjectsLayer();
    for (LONG i = 0; i < kBenchPicture * kBenchPicture; ++i) {
      const LONG kind = (i / 5) % 9;
      objects[i] = kind == 0 ? 0xFF2040C0u : kind == 1 ? 0x80C04020u : 0u;
    }
  }
  STerrainTexture item;
  CPlainTextures textures;
  CMap map;
  W3Minimap minimap;
};

SBenchScene& Scene() {
  static SBenchScene scene;
  return scene;
}

// The packed operations, per byte, as the minimap's own: (a x b) >> 8 and
// (a x w + b x (255 - w)) >> 8.
inline DWORD PlainMul(DWORD a, DWORD b) {
  DWORD out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((((a >> s) & 0xFFu) * ((b >> s) & 0xFFu)) >> 8) << s;
  return out;
}
inline DWORD PlainLerp(DWORD a, DWORD b, DWORD w) {
  DWORD out = 0;
  for (int s = 0; s < 32; s += 8) {
    DWORD v = (((a >> s) & 0xFFu) * w + ((b >> s) & 0xFFu) * (255u - w)) >> 8;
    out |= (v > 255u ? 255u : v) << s;
  }
  return out;
}

// The packed operations of the world renderer, as the minimap calls them.
inline DWORD PackedMul(DWORD a, DWORD b) {
  DWORD out;
  MmxMulColor(a, b, &out);
  return out;
}
inline DWORD PackedLerp(DWORD a, DWORD b, DWORD w) {
  DWORD out;
  MmxLerpColor(a, b, w, &out);
  return out;
}

// The plain loop: the same fog bytes and the same composite, its byte
// arithmetic written out here (Inline) or through the packed operations.
template <bool Inline>
void PlainOverlay(const CMap& map, const DWORD* ground, const DWORD* objects, BYTE* fog, BYTE* out, LONG pitch) {
  const LONG w = kBenchPicture, h = kBenchPicture;
  const float scale = static_cast<float>(kBenchMapSide) / static_cast<float>(w);
  const float offset = static_cast<float>(kBenchMapSide) / 2.0f - scale * static_cast<float>(w) / 2.0f;
  const int player = g_ucLocalPlayerSlot;
  for (LONG y = 0; y < h; ++y) {
    const LONG cy = XxxFloatToIntDown(offset + scale * static_cast<float>(y));
    for (LONG x = 0; x < w; ++x) {
      const LONG cx = XxxFloatToIntDown(offset + scale * static_cast<float>(x));
      const bool inside = cx >= 0 && cy >= 0 && cx < kBenchMapSide && cy < kBenchMapSide;
      fog[x + y * w] = inside ? map.GetFogShade(cx, cy, player) : 255;
    }
  }
  for (LONG y = 1; y + 1 < h; ++y)
    for (LONG x = 1; x + 1 < w; ++x) {
      BYTE* at = fog + x + y * w;
      at[0] = static_cast<BYTE>((at[-1] + at[1] + at[-w] + at[w]) / 4);
    }
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
    for (LONG x = 0; x < w; ++x) {
      const LONG i = x + y * w;
      DWORD n = ground[i];
      const DWORD s = objects[i];
      const DWORD a = s >> 24;
      if (a == 0xFF) n = s;
      else if (a != 0) n = Inline ? PlainLerp(s, n, a) : PackedLerp(s, n, a);
      const DWORD f = fog[i];
      const DWORD grey = 0xFF000000u | (f << 16) | (f << 8) | f;
      if (n != 0) n = Inline ? PlainMul(n, grey) : PackedMul(n, grey);
      n |= (255u - f) << 24;
      row[4 * x] = static_cast<BYTE>(n);
      row[4 * x + 1] = static_cast<BYTE>(n >> 8);
      row[4 * x + 2] = static_cast<BYTE>(n >> 16);
      row[4 * x + 3] = 0;
    }
  }
}

void BM_MinimapOverlayUpdate(benchmark::State& state) {
  SBenchScene& scene = Scene();
  std::vector<BYTE> pixels(kBenchPicture * kBenchPicture * 4);
  for (auto _ : state) {
    scene.minimap.SetFogDirty();
    scene.minimap.Update(pixels.data(), kBenchPicture, kBenchPicture, kBenchPicture * 4, D3DFMT_X8R8G8B8,
                         kOverlayFlags, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchPicture * kBenchPicture);
}

template <bool Inline>
void BM_PlainOverlayLoop(benchmark::State& state) {
  SBenchScene& scene = Scene();
  std::vector<BYTE> pixels(kBenchPicture * kBenchPicture * 4);
  std::vector<BYTE> fog(kBenchPicture * kBenchPicture);
  // The plain loop must give the minimap's bytes.
  std::vector<BYTE> expect(pixels.size());
  scene.minimap.SetFogDirty();
  scene.minimap.Update(expect.data(), kBenchPicture, kBenchPicture, kBenchPicture * 4, D3DFMT_X8R8G8B8, kOverlayFlags,
                       nullptr);
  PlainOverlay<Inline>(scene.map, scene.minimap.GetDisplayImage(), scene.minimap.GetObjectsLayer(), fog.data(),
                       pixels.data(), kBenchPicture * 4);
  if (pixels != expect) state.SkipWithError("the plain loop differs from the minimap");
  for (auto _ : state) {
    PlainOverlay<Inline>(scene.map, scene.minimap.GetDisplayImage(), scene.minimap.GetObjectsLayer(), fog.data(),
                         pixels.data(), kBenchPicture * 4);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchPicture * kBenchPicture);
}

// The baseline: the same packed operations.
void BM_PlainOverlayLoop(benchmark::State& state) { BM_PlainOverlayLoop<false>(state); }
// For comparison: the byte arithmetic inlined.
void BM_PlainOverlayLoopInlineArithmetic(benchmark::State& state) { BM_PlainOverlayLoop<true>(state); }

BENCHMARK(BM_MinimapOverlayUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainOverlayLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainOverlayLoopInlineArithmetic)->Unit(benchmark::kMicrosecond);

}  // namespace
