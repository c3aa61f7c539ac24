// The ground's cost a frame on the OpenGL backend at 1280 x 1024:
//
// BM_TerrainLayers: SetView and the layer pass over 9,216 visible cells
// (a 96 x 96 view of a 128 x 128 map) with two layers of two textures,
// every frame finished (presented) before the next; items_per_second is
// cells drawn a second.
// BM_TerrainAgainstPlain: a frame of the terrain and one of a plain OpenGL
// 3.3 loop in turn, timing each: the plain loop writes the same vertices
// (the terrain's prebuilt vertices with the layers' alphas and coordinates)
// into one vertex buffer, and draws the same quads in the same batches
// with the same two textures, with one GLSL program doing the lit
// program's work (texture times lit colour plus the specular colour, alpha
// blended with the 3-D preset's alpha test, the upper layer with depth
// writes off and the biased projection). terrain_over_plain is the terrain's time over the plain
// loop's; ground_pixels counts the pixels the plain loop's lower layer
// covers (about 800,000 of the 1,310,720).
// BM_FogOfWarUpdate: the fog-of-war texture's frame update over 96 x 96
// cells (the map's visibility bytes, the blur of mode 1 and mode 2, the
// upload into the other texture).
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/TerrainBench
// Without a display or the OpenGL backend the benchmarks are skipped with
// the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/TerrainRenderer.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

#if defined(VORNA_HAVE_GL)
#include <vector>
#endif

namespace {

constexpr int kTerrainBenchWidth = 1280;
constexpr int kTerrainBenchHeight = 1024;
constexpr LONG kTerrainBenchMap = 128;
constexpr LONG kTerrainBenchView = 96;

// Names the water textures as present; nothing is read.
class CTerrainBenchNames : public CResourceSource {
 public:
  bool Exists(const char*) override { return true; }
};

struct STerrainBench : SBenchGlDevice {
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
    b->strError = BenchGlPrepare();
    if (!b->strError.empty()) return b;
    if (BenchGlOpenDevice(kTerrainBenchWidth, kTerrainBenchHeight, false, b) != XXX_OK) {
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
    BenchSquareArea(&map, 16, kTerrainBenchView, b->pArea.get());
    // A camera high above the view's centre seeing all of it: cell (x, y)
    // lies at world (x, height, -y), so the view's centre is (c, -c).
    const float c = 16.0f + kTerrainBenchView / 2.0f;
    const D3DXMATRIX view(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -c, c, 80.0f, 1.0f);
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

// One frame of the terrain, finished.
DWORD TerrainBenchFrame(STerrainBench& b) {
  return BenchFinishedFrame(b.pDevice, 0xFF203040u, [&b] {
    b.pTerrain->SetView(b.pMap.get(), b.pArea.get());
    return b.pTerrain->DrawLayers(0);
  });
}

void BM_TerrainLayers(benchmark::State& state) {
  STerrainBench& b = TerrainBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  if (!BenchGlFrames(state, [&b] { return TerrainBenchFrame(b); })) return;
  state.SetItemsProcessed(state.iterations() * kTerrainBenchView * kTerrainBenchView);
}


#if defined(VORNA_HAVE_GL)

constexpr const char* kPlainVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec4 inColour2;
layout(location = 3) in vec4 inNormal;
layout(location = 4) in vec2 inUv;
uniform mat4 uViewProjection;
uniform vec3 uAmbient;
uniform vec3 uDiffuse;
uniform vec3 uSpecular;
uniform vec4 uLight;
out vec4 vColour;
out vec3 vSpecular;
out vec2 vUv;
void main() {
  vec4 clip = uViewProjection * vec4(inPosition, 1.0);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vec3 n = inNormal.xyz * 2.0 - 1.0;
  float d = max(dot(n, uLight.xyz), 0.0);
  vColour = vec4((uDiffuse * d + uAmbient) * inColour2.a + inColour.rgb, inColour.a);
  vSpecular = (d > 0.0 ? uSpecular * pow(d, uLight.w) : vec3(0.0)) + inColour2.rgb;
  vUv = inUv;
}
)";

constexpr const char* kPlainFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec3 vSpecular;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColour;
void main() {
  vec4 texel = texture(uPicture, vUv) * clamp(vColour, 0.0, 1.0);
  if (texel.a < 8.0 / 255.0) discard;  // the 3-D preset's alpha test
  outColour = vec4(min(texel.rgb + vSpecular, vec3(1.0)), texel.a);
}
)";

struct SPlainBatch {
  GLuint uTexture;
  GLint iFirstVertex;
  GLsizei nQuads;
  bool bUpper;
};

struct SPlainTerrain : SBenchGlPlain {
  GLuint auTextures[2] = {};
  GLint iViewProjection = -1;
  D3DMATRIX ViewProjection[2];  // plain and biased, transposed for GLSL's columns
  std::vector<STerrainVertex> Vertices;
  std::vector<SPlainBatch> Batches;
};

// The checked picture of TerrainBenchChecker.
void PlainUploadChecker(DWORD a, DWORD b) {
  std::vector<DWORD> texels(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) texels[static_cast<std::size_t>(y * 64 + x)] = ((x / 8 + y / 8) % 2) == 0 ? a : b;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The terrain's batches and vertices: layer by layer, texture by texture in
// the order the walk meets them, as the layer pass makes them.
void PlainFillBatches(STerrainBench& b, SPlainTerrain* p) {
  b.pTerrain->SetView(b.pMap.get(), b.pArea.get());
  const STerrainPrebuilt* prebuilt = b.pTerrain->GetPrebuilt();
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<const STerrainTexture*> order;
    for (LONG y = 16; y < 16 + kTerrainBenchView; ++y) {
      for (LONG x = 16; x < 16 + kTerrainBenchView; ++x) {
        const STerrainTexture* t = b.pMap->GetCell(x, y)->aTex[layer].pTexture;
        if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
      }
    }
    for (const STerrainTexture* texture : order) {
      SPlainBatch batch{p->auTextures[texture == &b.Textures[0] ? 0 : 1], static_cast<GLint>(p->Vertices.size()), 0,
                        layer > 0};
      for (LONG y = 16; y < 16 + kTerrainBenchView; ++y) {
        for (LONG x = 16; x < 16 + kTerrainBenchView; ++x) {
          const SMapTextureEntry& tex = b.pMap->GetCell(x, y)->aTex[layer];
          if (tex.pTexture != texture) continue;
          const LONG index = (y - 16) * kTerrainBenchView + (x - 16);
          for (int k = 0; k < 4; ++k) {
            const STerrainPrebuilt& in = prebuilt[4 * index + k];
            p->Vertices.push_back(STerrainVertex{in.x, in.y, in.z,
                                                 in.colour | static_cast<D3DCOLOR>(tex.aCorner[k][0]) << 24,
                                                 in.colour2, in.normal, tex.aCorner[k][1] / 255.0f,
                                                 tex.aCorner[k][2] / 255.0f});
          }
          ++batch.nQuads;
        }
      }
      p->Batches.push_back(batch);
    }
  }
}

SPlainTerrain& PlainTerrain(STerrainBench& b) {
  static SPlainTerrain* plain = [&b] {
    auto* p = new SPlainTerrain;
    if (!b.strError.empty()) {
      p->strError = b.strError;
      return p;
    }
    if (!BenchGlOpenPlain("TerrainBench", kTerrainBenchWidth, kTerrainBenchHeight, kPlainVertexShader,
                          kPlainFragmentShader, p)) {
      return p;
    }
    // The lit program's constants of the bench's light and material.
    glUniform3f(glGetUniformLocation(p->uProgram, "uAmbient"), 0.35f, 0.35f, 0.35f);
    glUniform3f(glGetUniformLocation(p->uProgram, "uDiffuse"), 0.8f, 0.8f, 0.8f);
    glUniform3f(glGetUniformLocation(p->uProgram, "uSpecular"), 0.0f, 0.0f, 0.0f);
    glUniform4f(glGetUniformLocation(p->uProgram, "uLight"), 0.0f, 1.0f, 0.0f, 0.0f);
    glUniform1i(glGetUniformLocation(p->uProgram, "uPicture"), 0);
    p->iViewProjection = glGetUniformLocation(p->uProgram, "uViewProjection");
    glGenTextures(2, p->auTextures);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p->auTextures[0]);
    PlainUploadChecker(0xFF3C7A2Eu, 0xFF2E5E22u);
    glBindTexture(GL_TEXTURE_2D, p->auTextures[1]);
    PlainUploadChecker(0xFF9A7A4Au, 0xFF6E5434u);
    PlainFillBatches(b, p);
    // The terrain's matrices, made by the SetView of PlainFillBatches.
    p->ViewProjection[0] = b.pTerrain->GetViewProjectionT();
    p->ViewProjection[1] = b.pTerrain->GetBiasedViewProjectionT();
    SDL_GL_MakeCurrent(p->pWindow, p->Context);
    std::vector<GLushort> indices;
    for (GLushort k = 0; k < kTerrainMaxCells; ++k) {
      const GLushort f = static_cast<GLushort>(4 * k);
      for (GLushort i : {f, GLushort(f + 1), GLushort(f + 2), GLushort(f + 2), GLushort(f + 3), f}) indices.push_back(i);
    }
    glGenVertexArrays(1, &p->uVertexArray);
    glBindVertexArray(p->uVertexArray);
    glGenBuffers(1, &p->uVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p->uVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p->Vertices.size() * sizeof(STerrainVertex)), nullptr,
                 GL_STREAM_DRAW);
    glGenBuffers(1, &p->uIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(STerrainVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    for (GLuint a = 1; a <= 3; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(12 + 4 * (a - 1))));
    }
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
    glViewport(0, 0, kTerrainBenchWidth, kTerrainBenchHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1.0f);
    if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
    return p;
  }();
  return *plain;
}

// One frame of the plain loop, finished: the vertices written, the batches
// drawn.
void PlainFrame(SPlainTerrain& p) {
  SDL_GL_MakeCurrent(p.pWindow, p.Context);
  glUseProgram(p.uProgram);
  glBindVertexArray(p.uVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, p.uVertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(p.Vertices.size() * sizeof(STerrainVertex)),
                  p.Vertices.data());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_TRUE);
  glUniformMatrix4fv(p.iViewProjection, 1, GL_TRUE, &p.ViewProjection[0]._11);
  bool upper = false;
  for (const SPlainBatch& batch : p.Batches) {
    if (batch.bUpper && !upper) {
      upper = true;
      glDepthMask(GL_FALSE);
      glUniformMatrix4fv(p.iViewProjection, 1, GL_TRUE, &p.ViewProjection[1]._11);
    }
    glBindTexture(GL_TEXTURE_2D, batch.uTexture);
    glDrawElementsBaseVertex(GL_TRIANGLES, 6 * batch.nQuads, GL_UNSIGNED_SHORT, nullptr, batch.iFirstVertex);
  }
  SDL_GL_SwapWindow(p.pWindow);
  glFinish();
}

// The pixels the plain loop's layer 0 covers (its depth written), so that
// the figures show the ground on the screen.
long PlainTerrainGroundPixels(SPlainTerrain& p) {
  SDL_GL_MakeCurrent(p.pWindow, p.Context);
  glUseProgram(p.uProgram);
  glBindVertexArray(p.uVertexArray);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_TRUE);
  glUniformMatrix4fv(p.iViewProjection, 1, GL_TRUE, &p.ViewProjection[0]._11);
  for (const SPlainBatch& batch : p.Batches) {
    if (batch.bUpper) continue;
    glBindTexture(GL_TEXTURE_2D, batch.uTexture);
    glDrawElementsBaseVertex(GL_TRIANGLES, 6 * batch.nQuads, GL_UNSIGNED_SHORT, nullptr, batch.iFirstVertex);
  }
  std::vector<float> depth(static_cast<std::size_t>(kTerrainBenchWidth) * kTerrainBenchHeight);
  glReadPixels(0, 0, kTerrainBenchWidth, kTerrainBenchHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return static_cast<long>(std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; }));
}

void BM_TerrainAgainstPlain(benchmark::State& state) {
  STerrainBench& b = TerrainBench();
  SPlainTerrain& p = PlainTerrain(b);
  if (!p.strError.empty()) {
    state.SkipWithError(p.strError.c_str());
    return;
  }
  if (!BenchGlAlternate(state, "terrain", [&p] { PlainFrame(p); }, [&b] { return TerrainBenchFrame(b); })) return;
  state.counters["ground_pixels"] = static_cast<double>(PlainTerrainGroundPixels(p));
}

#endif  // VORNA_HAVE_GL

// SetView alone: the transforms and the prebuilt vertices of 9,216 cells.
void BM_TerrainSetView(benchmark::State& state) {
  STerrainBench& b = TerrainBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  for (auto _ : state) b.pTerrain->SetView(b.pMap.get(), b.pArea.get());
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
#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_TerrainAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
#endif
BENCHMARK(BM_TerrainSetView)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FogOfWarUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
