// The water's cost a frame on the OpenGL backend at 1280 x 1024: DrawWater
// in its pixel-shader form (the water vertex program and the 2.0 water
// pixel shader, translated by the backend) over 9,216 visible water cells
// (a 96 x 96 view of a 128 x 128 map that is water everywhere), against a
// plain OpenGL 3.3 loop that writes the same quads into one vertex buffer
// and draws them with one GLSL program doing the same water computation:
// three scrolling bump layers, the normal sum normalised, the light's dot
// product, the specular term of the half vector, and the reflection looked
// up where the reflected view ray meets the water plane, displaced by the
// third layer. The plain program takes the very constants the engine's
// programs were given (read back from the device after an engine frame),
// and the same two pictures.
//
// BM_WaterFrame: the engine's water frames alone (items_per_second is
// cells drawn a second).
// BM_WaterAgainstPlain: a frame of each in turn, timing both;
// water_over_plain is the engine's time over the plain loop's (goal: at
// most 1.3). Every frame is finished (presented and glFinish) before the
// next.
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/WaterBench
// Without a display or without the OpenGL backend the benchmarks are
// skipped with the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/world/TerrainRenderer.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"


namespace {

constexpr int kWaterBenchWidth = 1280;
constexpr int kWaterBenchHeight = 1024;
constexpr LONG kWaterBenchMap = 128;
constexpr LONG kWaterBenchView = 96;
constexpr LONG kWaterBenchFirst = 16;
constexpr int kWaterBenchPicture = 64;
// The water's clock stands still: every frame draws the same picture.
constexpr DWORD kWaterBenchTime = 2500;

// A picture of 64 x 64 texels: a bump map of gently tilted normals (packed
// as colour 128 + 127 x component), or a sky of blue shades.
std::vector<BYTE> WaterBenchPicture(bool bump) {
  std::vector<BYTE> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWaterBenchPicture, 0, kWaterBenchPicture, 0, 32, 0x28};
  for (int y = 0; y < kWaterBenchPicture; ++y) {
    for (int x = 0; x < kWaterBenchPicture; ++x) {
      const float a = 0.35f * std::sin(0.3f * static_cast<float>(x)) * std::cos(0.2f * static_cast<float>(y));
      const float b = 0.35f * std::cos(0.25f * static_cast<float>(x + y));
      BYTE blue = 0;
      BYTE green = 0;
      BYTE red = 0;
      if (bump) {
        const float up = std::sqrt(std::max(0.0f, 1.0f - a * a - b * b));
        red = static_cast<BYTE>(128.0f + 127.0f * a);
        green = static_cast<BYTE>(128.0f + 127.0f * up);
        blue = static_cast<BYTE>(128.0f + 127.0f * b);
      } else {
        red = static_cast<BYTE>(120 + 40 * a);
        green = static_cast<BYTE>(160 + 40 * b);
        blue = static_cast<BYTE>(220);
      }
      tga.insert(tga.end(), {blue, green, red, 0xFF});
    }
  }
  return tga;
}

struct SWaterBench : SBenchGlDevice {
  CObjectFileSource Pictures;
  std::unique_ptr<CTerrainRenderer> pTerrain;
  std::unique_ptr<CMap> pMap;
  std::unique_ptr<CVisibleArea> pArea;
};

SWaterBench& WaterBench() {
  static SWaterBench* bench = [] {
    auto* b = new SWaterBench;
    b->strError = BenchGlPrepare();
    if (!b->strError.empty()) return b;
    if (BenchGlOpenDevice(kWaterBenchWidth, kWaterBenchHeight, false, b) != XXX_OK) {
      b->strError = "cannot open the display and the device";
      return b;
    }
    b->Pictures.Put(kTerrainWaterBumpTexture, WaterBenchPicture(true));
    b->Pictures.Put(kTerrainWaterReflectionTexture, WaterBenchPicture(false));
    b->pTerrain = std::make_unique<CTerrainRenderer>(b->pDevice);
    b->pTerrain->SetResourceSource(&b->Pictures);
    if (XxxFailed(b->pTerrain->Init(nullptr, 0, true))) {
      b->strError = "the terrain drawer cannot start";
      return b;
    }
    b->pTerrain->SetWaterTime(kWaterBenchTime);

    b->pMap = std::make_unique<CMap>(kWaterBenchMap, kWaterBenchMap, nullptr);
    CMap& map = *b->pMap;
    for (LONG y = 0; y <= kWaterBenchMap; ++y) {
      for (LONG x = 0; x <= kWaterBenchMap; ++x) {
        SMapVertex* v = map.GetVertex(x, y);
        v->fHeight = -1.0f;
        v->dwColor = 0x00406080u;
        v->dwAlpha = 0xFF000000u;
        PackNormal(Vec3{0.0f, 1.0f, 0.0f}, v->aNormal);
      }
    }
    for (LONG y = 0; y < kWaterBenchMap; ++y) {
      for (LONG x = 0; x < kWaterBenchMap; ++x) {
        SMapCellRecord* cell = map.GetCell(x, y);
        cell->ucFlags = kTerrainCellWater;
        cell->fValue = 0.0f;
      }
    }
    b->pArea = std::make_unique<CVisibleArea>();
    BenchSquareArea(&map, kWaterBenchFirst, kWaterBenchView, b->pArea.get());
    // A camera high above the view's centre, looking down at a slant, so
    // that the reflected rays spread over the sky picture.
    const float c = kWaterBenchFirst + kWaterBenchView / 2.0f;
    // Left-handed: z towards the view's centre, x to the right, y up.
    const float eye[3] = {c, 70.0f, -c - 30.0f};
    float z[3] = {0.0f, -70.0f, 30.0f};
    const float length = std::sqrt(z[1] * z[1] + z[2] * z[2]);
    z[1] /= length;
    z[2] /= length;
    const float x[3] = {1.0f, 0.0f, 0.0f};
    const float y[3] = {0.0f, z[2], -z[1]};
    const auto dot = [&eye](const float* v) { return v[0] * eye[0] + v[1] * eye[1] + v[2] * eye[2]; };
    const D3DXMATRIX view(x[0], y[0], z[0], 0.0f, x[1], y[1], z[1], 0.0f, x[2], y[2], z[2], 0.0f, -dot(x), -dot(y),
                          -dot(z), 1.0f);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.3f, 1.25f, 1.0f, 300.0f);
    b->pDevice->SetTransformCached(D3DTS_VIEW, &view);
    b->pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    SWorldLightBlock light = {};
    for (int i = 0; i < 3; ++i) {
      light.ambient[i] = 0.5f;
      light.diffuse[i] = 0.8f;
      light.specular[i] = 0.4f;
    }
    light.direction[0] = 0.3f;
    light.direction[1] = -1.0f;
    light.direction[2] = 0.2f;
    b->pTerrain->SetLighting(light, SWorldLightSet{});
    return b;
  }();
  return *bench;
}

// One frame of the engine's water, finished.
DWORD WaterBenchFrame(SWaterBench& b) {
  return BenchFinishedFrame(b.pDevice, 0xFF203040u, [&b] {
    b.pTerrain->SetView(b.pMap.get(), b.pArea.get());
    return b.pTerrain->DrawWater(0, false);
  });
}

void BM_WaterFrame(benchmark::State& state) {
  SWaterBench& b = WaterBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  if (!BenchGlFrames(state, [&b] { return WaterBenchFrame(b); })) return;
  state.SetItemsProcessed(state.iterations() * kWaterBenchView * kWaterBenchView);
}

#if defined(VORNA_HAVE_GL)

// The water vertex program's work: positions by the rows c0-c3, the unit
// vector to the eye (c9), its half vector with the light (c7) and the
// specular power (c7.w) into the colour's alpha, the reflected ray met with
// the plane at height -c15.x, the three bump layers' coordinates (c11-c13)
// and the reflection's (c14).
constexpr const char* kPlainVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec4 inColour2;
uniform vec4 vc[17];
out vec4 vColour;
out vec4 vColour2;
out vec2 vLayer0;
out vec2 vLayer1;
out vec2 vLayer2;
out vec2 vReflection;
void main() {
  vec4 p = vec4(inPosition, 1.0);
  vec4 clip = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vec3 toEye = normalize(vc[9].xyz - p.xyz);
  vec3 halfway = normalize(toEye + vc[7].xyz);
  float specular = vc[7].y > 0.0 ? pow(max(halfway.y, 0.0), clamp(vc[7].w, -128.0, 128.0)) : 0.0;
  float along = (-vc[15].x - p.y) / max(toEye.y, vc[15].y);
  vec2 met = p.xz - (toEye * along).xz;
  vColour = vec4(inColour.rgb, specular);
  vColour2 = inColour2;
  vLayer0 = p.xz * vc[11].xy + vc[11].zw;
  vLayer1 = p.xz * vc[12].xy + vc[12].zw;
  vLayer2 = p.xz * vc[13].xy + vc[13].zw;
  vReflection = met * vc[14].xy + vc[14].zw;
}
)";

// The 2.0 water pixel shader's work: two bump layers unpacked and summed,
// normalised, lit by c0; the third layer displaces the reflection by 0.04;
// colour = c1 + c2 x light + c3 x light x specular + reflection x second
// colour; alpha c2.a.
constexpr const char* kPlainFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec4 vColour2;
in vec2 vLayer0;
in vec2 vLayer1;
in vec2 vLayer2;
in vec2 vReflection;
uniform vec4 pc[4];
uniform sampler2D uBump0;
uniform sampler2D uBump1;
uniform sampler2D uBump2;
uniform sampler2D uSky;
out vec4 outColour;
void main() {
  vec3 n = normalize((texture(uBump0, vLayer0).xyz * 2.0 - 1.0) + (texture(uBump1, vLayer1).xyz * 2.0 - 1.0));
  float light = dot(n, pc[0].xyz);
  vec2 displaced = (texture(uBump2, vLayer2).xy * 2.0 - 1.0) * 0.04 + vReflection;
  vec4 sky = texture(uSky, displaced);
  vec4 colour = pc[2] * light + pc[1];
  colour = pc[3] * light * vColour.a + colour;
  outColour = vec4(sky.rgb * vColour2.rgb + colour.rgb, pc[2].a);
}
)";

struct SPlainWater : SBenchGlPlain {
  GLuint auTextures[2] = {};
  std::vector<STerrainVertex> Vertices;
  GLsizei nQuads = 0;
};

void PlainUploadPicture(const std::vector<BYTE>& tga) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWaterBenchPicture, kWaterBenchPicture, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               tga.data() + 18);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

SPlainWater& PlainWater(SWaterBench& b) {
  static SPlainWater* plain = [&b] {
    auto* p = new SPlainWater;
    if (!b.strError.empty()) {
      p->strError = b.strError;
      return p;
    }
    // One engine frame first: its programs' constants are the plain loop's.
    if (XxxFailed(WaterBenchFrame(b))) {
      p->strError = "the engine's water frame failed";
      return p;
    }
    IDirect3DDevice9* d3d = b.pDevice->GetD3DDevice();
    float vertexConstants[17][4] = {};
    float pixelConstants[4][4] = {};
    if (d3d->GetVertexShaderConstantF(0, &vertexConstants[0][0], 17) != S_OK ||
        d3d->GetPixelShaderConstantF(0, &pixelConstants[0][0], 4) != S_OK) {
      p->strError = "the water's constants cannot be read back";
      return p;
    }
    // The quads the engine draws: the flat water cells with the prebuilt
    // colours, in the visible order.
    const STerrainPrebuilt* prebuilt = b.pTerrain->GetPrebuilt();
    constexpr float kCornerX[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    constexpr float kCornerZ[4] = {0.0f, 0.0f, -1.0f, -1.0f};
    for (LONG y = kWaterBenchFirst; y < kWaterBenchFirst + kWaterBenchView; ++y) {
      for (LONG x = kWaterBenchFirst; x < kWaterBenchFirst + kWaterBenchView; ++x) {
        const LONG index = (y - kWaterBenchFirst) * kWaterBenchView + (x - kWaterBenchFirst);
        for (int k = 0; k < 4; ++k) {
          const STerrainPrebuilt& in = prebuilt[4 * index + k];
          p->Vertices.push_back(STerrainVertex{static_cast<float>(x) + kCornerX[k], 0.0f,
                                               static_cast<float>(-y) + kCornerZ[k], in.colour | 0xFF000000u,
                                               in.colour2, in.normal, 0.0f, 0.0f});
        }
        ++p->nQuads;
      }
    }
    if (!BenchGlOpenPlain("WaterBench", kWaterBenchWidth, kWaterBenchHeight, kPlainVertexShader, kPlainFragmentShader,
                          p)) {
      return p;
    }
    glUniform4fv(glGetUniformLocation(p->uProgram, "vc"), 17, &vertexConstants[0][0]);
    glUniform4fv(glGetUniformLocation(p->uProgram, "pc"), 4, &pixelConstants[0][0]);
    const char* samplers[4] = {"uBump0", "uBump1", "uBump2", "uSky"};
    for (GLint unit = 0; unit < 4; ++unit) glUniform1i(glGetUniformLocation(p->uProgram, samplers[unit]), unit);
    glGenTextures(2, p->auTextures);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p->auTextures[0]);
    PlainUploadPicture(WaterBenchPicture(true));
    glBindTexture(GL_TEXTURE_2D, p->auTextures[1]);
    PlainUploadPicture(WaterBenchPicture(false));
    for (GLenum unit = 0; unit < 4; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, p->auTextures[unit < 3 ? 0 : 1]);
    }
    std::vector<GLuint> indices;
    for (GLuint k = 0; k < static_cast<GLuint>(p->nQuads); ++k) {
      const GLuint f = 4 * k;
      for (GLuint i : {f, f + 1, f + 2, f + 2, f + 3, f}) indices.push_back(i);
    }
    glGenVertexArrays(1, &p->uVertexArray);
    glBindVertexArray(p->uVertexArray);
    glGenBuffers(1, &p->uVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p->uVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p->Vertices.size() * sizeof(STerrainVertex)), nullptr,
                 GL_STREAM_DRAW);
    glGenBuffers(1, &p->uIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(STerrainVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    for (GLuint a = 1; a <= 2; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(12 + 4 * (a - 1))));
    }
    glViewport(0, 0, kWaterBenchWidth, kWaterBenchHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1.0f);
    if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
    return p;
  }();
  return *plain;
}

// One frame of the plain loop, finished: the vertices written, the quads
// drawn.
void PlainFrame(SPlainWater& p) {
  SDL_GL_MakeCurrent(p.pWindow, p.Context);
  glUseProgram(p.uProgram);
  glBindVertexArray(p.uVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, p.uVertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(p.Vertices.size() * sizeof(STerrainVertex)),
                  p.Vertices.data());
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glDrawElements(GL_TRIANGLES, 6 * p.nQuads, GL_UNSIGNED_INT, nullptr);
  SDL_GL_SwapWindow(p.pWindow);
  glFinish();
}

void BM_WaterAgainstPlain(benchmark::State& state) {
  SWaterBench& b = WaterBench();
  SPlainWater& p = PlainWater(b);
  if (!p.strError.empty()) {
    state.SkipWithError(p.strError.c_str());
    return;
  }
  BenchGlAlternate(state, "water", [&p] { PlainFrame(p); }, [&b] { return WaterBenchFrame(b); });
}

#endif  // VORNA_HAVE_GL

}  // namespace

BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_WaterAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
#endif
