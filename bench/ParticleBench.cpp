// Particle drawing at 640 x 480 on the OpenGL backend: 10,000 live sprites
// of one effect, its clock set, updated and drawn every frame, against a
// plain OpenGL 3.3 loop that computes the same 10,000 sprites in straight
// C++ (the same birth times, random-table values and curve values), writes
// their 40,000 vertices into one buffer and draws them with one GLSL
// program and one glDrawElements (the same picture, the same additive
// blend). Every frame is finished (presented and glFinish) before the next.
//
// The effect: "GlobalLengthInMS" 0 (its clock in milliseconds) and one
// DirParticle layer (dmAdd, "ParticleNum" 500, "BoreTime" 50, "PLifeTime"
// 999, "Length" 100000, "DirX" and "DirZ" from "rnd", "DirPos" and
// "ColorA" from two curves, "ScaleXY" 0.05); the clock runs from 5,000 ms
// in steps of 33 ms, so that 20 bursts are always alive.
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/ParticleBench
// Without a display or without the OpenGL backend the benchmarks are
// skipped with the reason.
//
// BM_EffectAgainstPlain draws a frame of each side in turn and times both:
// effect_over_plain is the effect's frame time over the plain loop's (goal:
// at most 2.0); plain_cpu_ms and effect_cpu_ms are the process's processor
// time a frame of each. Before timing it compares one frame of each side
// with the golden pictures' tolerance (engine/tests/GoldenPicture.h):
// pictures_match is 1 when they match; when they differ the reason is
// printed and both pictures are kept in the build folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceSource.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/EffectFileWriter.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"

namespace {

constexpr int kParticleBenchWidth = 640;
constexpr int kParticleBenchHeight = 480;
constexpr D3DCOLOR kParticleBenchClear = 0xFF303848u;
constexpr int kParticleBenchBursts = 20;
constexpr int kParticleBenchPerBurst = 500;
constexpr int kParticleBenchSprites = kParticleBenchBursts * kParticleBenchPerBurst;
constexpr int kParticleBenchBore = 50;
constexpr int kParticleBenchLife = 999;
constexpr float kParticleBenchScale = 0.05f;
constexpr INT kParticleBenchStart = 5000;
constexpr INT kParticleBenchStep = 33;
constexpr int kParticleBenchPictureSide = 8;
constexpr const char* kParticleBenchTexture = "Bench\\Spark.gtex";

const char* const kParticleBenchScript =
    "GlobalLengthInMS = 0; L = DirParticle(dmAdd); L.Texture = \"Bench\\Spark.gtex\"; L.ParticleNum = 500;"
    " L.BoreTime = 50; L.PLifeTime = 999; L.Length = 100000; L.DirX = rnd; L.DirZ = rnd; L.DirPos = Travel;"
    " L.ColorA = Fade; L.ScaleXY = 0.05;";

// The two curves: how far along its direction a sprite is, and its alpha.
std::unique_ptr<CCurveList> ParticleBenchCurves() {
  auto curves = std::make_unique<CCurveList>();
  auto travel = std::make_unique<CCurve>();
  travel->SetName("Travel");
  travel->SetPoints({{0.0f, 0.0f}, {0.4f, 1.5f}, {1.0f, 2.5f}});
  curves->Add(std::move(travel));
  auto fade = std::make_unique<CCurve>();
  fade->SetName("Fade");
  fade->SetPoints({{0.0f, 1.0f}, {0.7f, 0.6f}, {1.0f, 0.0f}});
  curves->Add(std::move(fade));
  return curves;
}

// The sprite picture, ARGB words: a white core fading out to the edge.
std::vector<DWORD> ParticleBenchPicture() {
  std::vector<DWORD> texels;
  for (int y = 0; y < kParticleBenchPictureSide; ++y) {
    for (int x = 0; x < kParticleBenchPictureSide; ++x) {
      const int dx = 2 * x - 7;
      const int dy = 2 * y - 7;
      const int d2 = dx * dx + dy * dy;
      const DWORD alpha = d2 >= 64 ? 0u : static_cast<DWORD>(255 - d2 * 255 / 64);
      texels.push_back((alpha << 24) | 0x00FFE0B0u);
    }
  }
  return texels;
}

// A provider that holds the one picture.
class CParticleBenchSource : public CResourceSource {
 public:
  explicit CParticleBenchSource(std::vector<BYTE> bytes) : m_Bytes(std::move(bytes)) {
    m_Entry.data = m_Bytes.data();
    m_Entry.size = static_cast<int>(m_Bytes.size());
  }
  bool Exists(const char* name) override { return name != nullptr && std::string(name) == kParticleBenchTexture; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }

 private:
  std::vector<BYTE> m_Bytes;
  SResourceData m_Entry;
};

// The effect's side: display, device, the effect and the camera, opened
// once for the run.
struct SParticleBenchEngine : SBenchGlDevice {
  std::unique_ptr<CParticleBenchSource> pSource;
  std::unique_ptr<CCurveList> pCurves;
  std::unique_ptr<CParticleEffect> pEffect;
  CW3Camera Camera;
  D3DXMATRIX View;
  D3DXMATRIX ViewProjection;
};

SParticleBenchEngine& ParticleBenchEngine() {
  static SParticleBenchEngine* engine = [] {
    auto* e = new SParticleBenchEngine;
    e->strError = BenchGlPrepare();
    if (!e->strError.empty()) return e;
    // The picture check reads the frame back.
    DWORD result = BenchGlOpenDevice(kParticleBenchWidth, kParticleBenchHeight, true, e);
    // The picture as a GTEX file on the provider.
    CW3Texture* picture = nullptr;
    std::vector<BYTE> gtex;
    if (result == XXX_OK) {
      result = e->pDevice->CreateTexture(&picture, kParticleBenchPictureSide, kParticleBenchPictureSide,
                                         D3DFMT_A8R8G8B8, 1);
    }
    if (result == XXX_OK) {
      D3DLOCKED_RECT locked{};
      IDirect3DTexture9* d3d = picture->PeekD3DTexture();
      const std::vector<DWORD> texels = ParticleBenchPicture();
      if (d3d != nullptr && SUCCEEDED(d3d->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < kParticleBenchPictureSide; ++y) {
          std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * kParticleBenchPictureSide],
                      kParticleBenchPictureSide * 4);
        }
        d3d->UnlockRect(0);
      }
      result = W3WriteGtex(picture, &gtex);
      picture->Release();
    }
    if (result != XXX_OK) {
      char text[96];
      std::snprintf(text, sizeof text, "cannot open the device [%#010x]", static_cast<unsigned>(result));
      e->strError = text;
      return e;
    }
    e->pSource = std::make_unique<CParticleBenchSource>(std::move(gtex));
    e->pCurves = ParticleBenchCurves();
    e->pEffect = std::make_unique<CParticleEffect>();
    e->pEffect->Bind(e->pDevice, e->pDevice->GetSpriteBatch(), e->pSource.get(), e->pSource.get(), 1);
    const std::vector<BYTE> file = WriteEffectFile(kParticleBenchScript, *e->pCurves);
    if (e->pEffect->Load(file.data(), static_cast<UINT>(file.size()), "bench.efx") != 0 ||
        e->pEffect->GetLayerCount() != 1) {
      e->strError = "the effect does not compile";
      return e;
    }
    e->Camera.m_bLimitsEnabled = FALSE;
    e->Camera.SetPosition(0.0f, 1.0f, 0.0f);
    e->Camera.SetAngles(20.0f, 30.0f);
    e->Camera.SetDistance(6.0f);
    e->Camera.SetClipPlanes(0.1f, 60.0f);
    // The view and projection the device draws with.
    e->pDevice->BeginFrame(kParticleBenchClear, nullptr, nullptr);
    e->pDevice->SetCamera(&e->Camera);
    D3DXMATRIX projection;
    e->pDevice->GetTransformCached(D3DTS_VIEW, &e->View);
    e->pDevice->GetTransformCached(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&e->ViewProjection, &e->View, &projection);
    e->pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    return e;
  }();
  return *engine;
}

// One frame of the effect at the clock, finished; with a shot, the frame is
// also written to that picture.
DWORD ParticleBenchEffectFrame(SParticleBenchEngine& engine, INT clock, const char* shot = nullptr) {
  DWORD result = engine.pDevice->BeginFrame(kParticleBenchClear, nullptr, nullptr);
  if (result != XXX_OK) return result;
  engine.pDevice->SetCamera(&engine.Camera);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  engine.pEffect->SetTime(0, clock);
  engine.pEffect->Update(&world, 0);
  engine.pEffect->Render(&world, 0xFFFFFFFFu, 1.0f, 1.0f);
  if (shot != nullptr) engine.pDevice->RequestScreenshot(shot);
  result = engine.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
#if defined(VORNA_HAVE_GL)
  if (result == XXX_OK) glFinish();
#endif
  return result;
}

#if defined(VORNA_HAVE_GL)

struct SParticleBenchVertex {
  float afPosition[3];
  BYTE abColour[4];  // r, g, b, a
  float afUv[2];
};

constexpr const char* kParticleBenchVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec2 inUv;
uniform mat4 uViewProjection;
out vec4 vColour;
out vec2 vUv;
void main() {
  vec4 clip = uViewProjection * vec4(inPosition, 1.0);
  // Depth from 0..1 to GL's -1..1; Direct3D's pixel centres, half a pixel
  // right and down of GL's, as the engine draws them.
  gl_Position = vec4(clip.x + clip.w / 640.0, clip.y - clip.w / 480.0, 2.0 * clip.z - clip.w, clip.w);
  vColour = inColour;
  vUv = inUv;
}
)";

constexpr const char* kParticleBenchFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = texture(uPicture, vUv) * vColour; }
)";

// The plain loop: its own window and context, one program, one vertex
// buffer of 40,000 vertices and one index buffer.
struct SParticleBenchPlain : SBenchGlPlain {
  GLuint uTexture = 0;
  std::unique_ptr<CCurveList> pCurves;
  std::vector<SParticleBenchVertex> Vertices;
};

SParticleBenchPlain& ParticleBenchPlain(const SParticleBenchEngine& engine) {
  static SParticleBenchPlain* plain = [&engine] {
    auto* p = new SParticleBenchPlain;
    if (!engine.strError.empty()) {
      p->strError = engine.strError;
      return p;
    }
    if (!BenchGlOpenPlain("ParticleBench", kParticleBenchWidth, kParticleBenchHeight, kParticleBenchVertexShader,
                          kParticleBenchFragmentShader, p)) {
      return p;
    }
    glUniformMatrix4fv(glGetUniformLocation(p->uProgram, "uViewProjection"), 1, GL_FALSE,
                       &engine.ViewProjection._11);
    glUniform1i(glGetUniformLocation(p->uProgram, "uPicture"), 0);
    glGenTextures(1, &p->uTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p->uTexture);
    const std::vector<DWORD> texels = ParticleBenchPicture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kParticleBenchPictureSide, kParticleBenchPictureSide, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &p->uVertexArray);
    glBindVertexArray(p->uVertexArray);
    glGenBuffers(1, &p->uVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p->uVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, kParticleBenchSprites * 4 * sizeof(SParticleBenchVertex), nullptr, GL_STREAM_DRAW);
    std::vector<GLuint> indices;
    for (GLuint q = 0; q < kParticleBenchSprites; ++q) {
      for (GLuint k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(4 * q + k);
    }
    glGenBuffers(1, &p->uIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(SParticleBenchVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    glViewport(0, 0, kParticleBenchWidth, kParticleBenchHeight);
    // Nothing else is drawn, so the depth test against the cleared depth
    // (which the sprites do not write) passes everywhere: left off.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glClearColor(((kParticleBenchClear >> 16) & 0xFF) / 255.0f, ((kParticleBenchClear >> 8) & 0xFF) / 255.0f,
                 (kParticleBenchClear & 0xFF) / 255.0f, 1.0f);
    p->pCurves = ParticleBenchCurves();
    p->Vertices.resize(kParticleBenchSprites * 4);
    if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
    return p;
  }();
  return *plain;
}

// The sprites of the clock, as the layer computes them: burst s every
// 50 ms alive for 999 ms; particle i of a burst reads the random table at
// the burst's slot plus 3i (its direction x), 3i + 1 (z) and 3i + 2 (its
// frame key, which a single-frame picture does not use), with the effect's
// offset; the direction (x, 1, z) times "Travel" at its age, alpha "Fade".
void ParticleBenchPlainFrame(SParticleBenchPlain& plain, const SParticleBenchEngine& engine, INT clock,
                             bool present = true) {
  const LONG offset = static_cast<LONG>(kParticleEffectSeed & (kParticleRandomTableSize - 1));
  const CCurve* travel = plain.pCurves->Find("Travel");
  const CCurve* fade = plain.pCurves->Find("Fade");
  const float half = kParticleBenchScale / 2.0f;
  const D3DXVECTOR3 right(engine.View._11 * half, engine.View._21 * half, engine.View._31 * half);
  const D3DXVECTOR3 up(engine.View._12 * half, engine.View._22 * half, engine.View._32 * half);
  const float u[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const float sx[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
  const float sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
  std::size_t written = 0;
  // The layer's time as the layer takes it from the clock: the play
  // position over its length of 100,000 ms, in single precision.
  const float position = static_cast<float>(clock) / 100000.0f;
  const INT layerTime = static_cast<INT>(100000.0f * position);
  const INT first =
      ((layerTime - kParticleBenchLife + kParticleBenchBore - 1) / kParticleBenchBore) * kParticleBenchBore;
  for (INT s = first < 0 ? 0 : first; s <= layerTime; s += kParticleBenchBore) {
    const INT age = layerTime - s;
    const float a = age > 0 ? static_cast<float>(age) / static_cast<float>(kParticleBenchLife) : 0.0f;
    const float alpha = fade->Evaluate(a);
    const float along = travel->Evaluate(a);
    if (alpha <= 0.015686275f) continue;
    const BYTE alphaByte = static_cast<BYTE>(static_cast<int>((alpha > 1.0f ? 1.0f : alpha) * 255.0f));
    for (int i = 0; i < kParticleBenchPerBurst; ++i) {
      const float dx = g_ParticleRandomTable.GetValue(s + 3 * i + offset);
      const float dz = g_ParticleRandomTable.GetValue(s + 3 * i + 1 + offset);
      const D3DXVECTOR3 centre(dx * along, along, dz * along);
      for (int k = 0; k < 4; ++k) {
        SParticleBenchVertex& vertex = plain.Vertices[written++];
        const D3DXVECTOR3 corner = centre + right * sx[k] + up * sy[k];
        vertex.afPosition[0] = corner.x;
        vertex.afPosition[1] = corner.y;
        vertex.afPosition[2] = corner.z;
        vertex.abColour[0] = vertex.abColour[1] = vertex.abColour[2] = 0xFF;
        vertex.abColour[3] = alphaByte;
        vertex.afUv[0] = u[k];
        vertex.afUv[1] = v[k];
      }
    }
  }
  SDL_GL_MakeCurrent(plain.pWindow, plain.Context);
  glUseProgram(plain.uProgram);
  glBindVertexArray(plain.uVertexArray);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, plain.uTexture);
  glBindBuffer(GL_ARRAY_BUFFER, plain.uVertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(written * sizeof(SParticleBenchVertex)),
                  plain.Vertices.data());
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(written / 4 * 6), GL_UNSIGNED_INT, nullptr);
  if (!present) return;
  SDL_GL_SwapWindow(plain.pWindow);
  glFinish();
}

// One frame of each side at the clock, compared: empty when they match
// within the golden tolerance, else why not.
std::string ParticleBenchCompare(SParticleBenchPlain& plain, SParticleBenchEngine& engine, INT clock) {
  const std::string folder = std::string(VORNA_BENCH_KEPT_FOLDER) + "/particle-bench";
  std::filesystem::create_directories(folder);
  const std::string engineShot = folder + "/effect.tga";
  const std::string plainShot = folder + "/plain.tga";
  std::filesystem::remove(engineShot);
  if (ParticleBenchEffectFrame(engine, clock, engineShot.c_str()) != XXX_OK) return "an effect frame failed";
  ParticleBenchPlainFrame(plain, engine, clock, false);
  SGoldenPicture drawn;
  drawn.width = kParticleBenchWidth;
  drawn.height = kParticleBenchHeight;
  std::vector<unsigned char> rows(static_cast<std::size_t>(kParticleBenchWidth) * kParticleBenchHeight * 4);
  glReadPixels(0, 0, kParticleBenchWidth, kParticleBenchHeight, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows run from the bottom.
  for (int y = 0; y < kParticleBenchHeight; ++y) {
    const auto from = rows.begin() + static_cast<std::ptrdiff_t>(kParticleBenchHeight - 1 - y) * kParticleBenchWidth * 4;
    drawn.bgra.insert(drawn.bgra.end(), from, from + kParticleBenchWidth * 4);
  }
  for (std::size_t p = 3; p < drawn.bgra.size(); p += 4) drawn.bgra[p] = 0xFF;
  SDL_GL_SwapWindow(plain.pWindow);
  if (!GoldenWriteTga(plainShot, drawn, false)) return "the plain picture cannot be written";
  SGoldenPicture effect;
  if (!GoldenReadTga(engineShot, &effect)) return "the effect's picture was not saved";
  for (std::size_t p = 3; p < effect.bgra.size(); p += 4) effect.bgra[p] = 0xFF;
  return GoldenCompare(effect, plainShot, folder, "effect-against-plain");
}

// A frame of each side in turn, each timed, so that the load of a shared
// machine falls on both alike.
void BM_EffectAgainstPlain(benchmark::State& state) {
  SParticleBenchEngine& engine = ParticleBenchEngine();
  SParticleBenchPlain& plain = ParticleBenchPlain(engine);
  if (!plain.strError.empty()) {
    state.SkipWithError(plain.strError.c_str());
    return;
  }
  const std::string differs = ParticleBenchCompare(plain, engine, kParticleBenchStart + 7 * kParticleBenchStep);
  if (!differs.empty()) std::fprintf(stderr, "ParticleBench: %s\n", differs.c_str());
  INT clock = kParticleBenchStart;
  if (!BenchGlAlternate(
          state, "effect", [&] { ParticleBenchPlainFrame(plain, engine, clock); },
          [&] {
            const DWORD result = ParticleBenchEffectFrame(engine, clock);
            clock += kParticleBenchStep;
            return result;
          })) {
    return;
  }
  state.counters["sprites"] = kParticleBenchSprites;
  state.counters["pictures_match"] = differs.empty() ? 1.0 : 0.0;
}

#endif  // VORNA_HAVE_GL

// The effect alone.
void BM_EffectFrame(benchmark::State& state) {
  SParticleBenchEngine& engine = ParticleBenchEngine();
  if (!engine.strError.empty()) {
    state.SkipWithError(engine.strError.c_str());
    return;
  }
  INT clock = kParticleBenchStart;
  for (auto _ : state) {
    if (ParticleBenchEffectFrame(engine, clock) != XXX_OK) {
      state.SkipWithError("an effect frame failed");
      return;
    }
    clock += kParticleBenchStep;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticleBenchSprites);
}

}  // namespace

BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_EffectAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
#endif
