// Snow at 1280 x 1024 on the OpenGL backend: the weather drawer's snow
// emitter holds 10,000 particles at fixed places in one tile of 16 x 16
// cells and 12 units of height, placed in 3 x 3 tiles around the camera
// over a 64 x 64 map that the player sees everywhere, drawn through the
// sprite batch with the fog test on ("gfx_Fogshader" 1), against a plain
// OpenGL 3.3 loop that writes the same camera-facing quads (every particle
// of every tile over the map) into one buffer and draws them with one GLSL
// program and one glDrawElements. Every frame is finished (presented and
// glFinish) before the next.
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/SnowBench
// Without a display or without the OpenGL backend the benchmarks are
// skipped with the reason.
//
// BM_SnowAgainstPlain draws a frame of each side in turn and times both:
// snow_over_plain is the snow's frame time over the plain loop's (goal: at
// most 1.5; the fog test and the batch's reservations are the difference);
// plain_cpu_ms and snow_cpu_ms are the process's processor time a frame of
// each; sprites is the number of quads a frame draws. The snow's first
// frame is kept as snow-bench/snow.tga in the build folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/world/WeatherRenderer.h"
#include "engine/world/tests/WeatherParticleStub.h"
#include "files/Console.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/WeatherControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/shapes/RangeVector.h"

namespace {

constexpr int kSnowBenchWidth = 1280;
constexpr int kSnowBenchHeight = 1024;
constexpr D3DCOLOR kSnowBenchClear = 0xFF283040u;
constexpr int kSnowBenchParticles = IWeatherParticleSystem::kMaxParticles;
constexpr LONG kSnowBenchMapSide = 64;
constexpr float kSnowBenchTile = 16.0f;
constexpr float kSnowBenchHeightRange = 12.0f;
constexpr float kSnowBenchHalfSize = 0.06f;
constexpr BYTE kSnowBenchAlpha = 0xC0;
constexpr int kSnowBenchTiles = 3;
// The look-at point the tiles are placed around: the map's middle.
constexpr float kSnowBenchCentre = kSnowBenchMapSide / 2.0f;
constexpr int kSnowBenchPictureSide = 8;
// The sprites the batch holds at once.
constexpr INT kSnowBenchBatch = 2000;

// Particles at fixed places in one tile (a small generator of our own).
class CSnowBenchParticles final : public CWeatherParticleStub {
 public:
  CSnowBenchParticles() {
    DWORD state = 12345u;
    const auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < kSnowBenchParticles; ++i) {
      const float x = next() * kSnowBenchTile;
      const float y = next() * kSnowBenchHeightRange;
      const float z = next() * kSnowBenchTile;
      m_Points.push_back({x, y, z});
    }
  }
  int GetParticleCount() const override { return kSnowBenchParticles; }
  void GetParticle(int i, float* x, float* y, float* z) const override {
    const D3DVECTOR& p = m_Points[static_cast<std::size_t>(i)];
    *x = p.x;
    *y = p.y;
    *z = p.z;
  }

 private:
  std::vector<D3DVECTOR> m_Points;
};

// The flake picture, an uncompressed top-first TGA: a white disc fading out.
std::vector<BYTE> SnowBenchPicture() {
  std::vector<BYTE> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSnowBenchPictureSide, 0, kSnowBenchPictureSide, 0,
                             32, 0x28};
  for (int y = 0; y < kSnowBenchPictureSide; ++y) {
    for (int x = 0; x < kSnowBenchPictureSide; ++x) {
      const int dx = 2 * x - 7, dy = 2 * y - 7;
      const int d2 = dx * dx + dy * dy;
      const BYTE alpha = d2 >= 64 ? 0 : static_cast<BYTE>(255 - d2 * 255 / 64);
      for (BYTE b : {BYTE{0xFF}, BYTE{0xFF}, BYTE{0xFF}, alpha}) bytes.push_back(b);
    }
  }
  return bytes;
}

// Answers the weather's three pictures with the flake.
class CSnowBenchSource final : public CResourceSource {
 public:
  CSnowBenchSource() : m_Bytes(SnowBenchPicture()) {
    m_Entry.data = m_Bytes.data();
    m_Entry.size = static_cast<int>(m_Bytes.size());
  }
  bool Exists(const char* name) override {
    if (name == nullptr) return false;
    const std::string text = name;
    return text == kWeatherSnowTexture || text == kWeatherRainTexture || text == kWeatherGroundRainTexture;
  }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }

 private:
  std::vector<BYTE> m_Bytes;
  SResourceData m_Entry;
};

// The snow's side, opened once for the run.
struct SSnowBenchEngine : SBenchGlDevice {
  std::unique_ptr<CSnowBenchSource> pSource;
  std::unique_ptr<CMap> pMap;
  CVisibleArea Area;
  std::unique_ptr<CWeatherControl> pControl;
  std::unique_ptr<CW3SpriteBatch> pSprites;
  std::unique_ptr<CWeatherRenderer> pWeather;
  CW3Camera Camera;
  D3DXMATRIX View;
  D3DXMATRIX ViewProjection;
};

SSnowBenchEngine& SnowBenchEngine() {
  static SSnowBenchEngine* engine = [] {
    auto* e = new SSnowBenchEngine;
    e->strError = BenchGlPrepare();
    if (!e->strError.empty()) return e;
    InitFastMathTables();
    InitAtanTable();
    int fogShader = 0;
    if (CreateConsole(0, CONSOLE_VERSION) != 0 ||
        g_pConsole->RegisterVariable("gfx_Fogshader", "1", 0, nullptr, nullptr, &fogShader) != 0) {
      e->strError = "the console cannot be made";
      return e;
    }
    const DWORD result = BenchGlOpenDevice(kSnowBenchWidth, kSnowBenchHeight, true, e);
    if (result != XXX_OK) {
      char text[96];
      std::snprintf(text, sizeof text, "cannot open the device [%#010x]", static_cast<unsigned>(result));
      e->strError = text;
      return e;
    }
    // A map the player sees everywhere, all of it in view.
    e->pMap = std::make_unique<CMap>(kSnowBenchMapSide, kSnowBenchMapSide, nullptr);
    CMapGrid* grid = new CMapGrid(e->pMap.get());  // the map owns it
    grid->InitPlayerViews(1u);
    CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
    for (LONG y = 0; y < kSnowBenchMapSide; ++y) {
      for (LONG x = 0; x < kSnowBenchMapSide; ++x) view->GetCell(x, y)->ucLitCount = 1;
      e->Area.aiSpans[y][0] = 0;
      e->Area.aiSpans[y][1] = kSnowBenchMapSide - 1;
    }
    e->Area.pMap = e->pMap.get();
    e->Area.iLastRow = kSnowBenchMapSide - 1;
    e->Area.iLastX = kSnowBenchMapSide - 1;
    e->Area.dwCellTotal = kSnowBenchMapSide * kSnowBenchMapSide;
    // The snow emitter alone, its tiles about the camera.
    e->pControl = std::make_unique<CWeatherControl>();
    e->pControl->Release();
    CWeatherEmitter* snow = new CWeatherEmitter(new CSnowBenchParticles());
    e->pControl->m_pSnow = snow;
    snow->AddPair(kSnowBenchHalfSize, kSnowBenchHalfSize);
    snow->m_ucAlpha = kSnowBenchAlpha;
    snow->m_iPlacement = CWeatherEmitter::kPlacementCamera;
    snow->m_afBounds[1] = kSnowBenchTile;
    snow->m_afBounds[3] = kSnowBenchHeightRange;
    snow->m_afBounds[5] = kSnowBenchTile;
    snow->m_afOffset[0] = kSnowBenchCentre - 1.5f * kSnowBenchTile;
    snow->m_afOffset[1] = -kSnowBenchCentre - 0.5f * kSnowBenchTile;
    snow->m_asTriple[0] = kSnowBenchTiles;
    snow->m_asTriple[1] = 1;
    snow->m_asTriple[2] = kSnowBenchTiles;
    e->pSource = std::make_unique<CSnowBenchSource>();
    // A batch of its own, as the world renderer keeps one.
    e->pSprites = std::make_unique<CW3SpriteBatch>();
    e->pWeather = std::make_unique<CWeatherRenderer>();
    if (e->pSprites->Init(e->pDevice, kSnowBenchBatch) != XXX_OK ||
        e->pWeather->Init(e->pDevice, e->pSprites.get(), e->pSource.get(), e->pControl.get()) != 0x48000u) {
      e->strError = "the snow picture cannot be loaded";
      return e;
    }
    e->pWeather->SetView(&e->Area);
    g_lGameRecordState = kGameRecordStateWeather;
    e->Camera.m_bLimitsEnabled = FALSE;
    // The camera's target is given in map terms (its z is the map's y).
    e->Camera.SetPosition(kSnowBenchCentre, 0.0f, kSnowBenchCentre);
    e->Camera.SetAngles(40.0f, 20.0f);
    e->Camera.SetDistance(60.0f);
    e->Camera.SetClipPlanes(0.5f, 200.0f);
    e->pDevice->BeginFrame(kSnowBenchClear, nullptr, nullptr);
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

const D3DVECTOR kSnowBenchLookAt = {kSnowBenchCentre, 0.0f, -kSnowBenchCentre};

// One snow frame, finished; with a shot, the frame is also written to that
// picture.
DWORD SnowBenchFrame(SSnowBenchEngine& engine, const char* shot = nullptr) {
  DWORD result = engine.pDevice->BeginFrame(kSnowBenchClear, nullptr, nullptr);
  if (result != XXX_OK) return result;
  CW3Device* d = engine.pDevice;
  d->SetCamera(&engine.Camera);
  // The 3-D blend states the world frame draws its weather with.
  d->Set3DBlendStates();
  d->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  engine.pWeather->Draw(0.0f, kSnowBenchLookAt, engine.pMap.get(), 0xFFFFFFFFu, nullptr, 0);
  if (shot != nullptr) d->RequestScreenshot(shot);
  result = d->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
#if defined(VORNA_HAVE_GL)
  if (result == XXX_OK) glFinish();
#endif
  return result;
}

#if defined(VORNA_HAVE_GL)

struct SSnowBenchVertex {
  float afPosition[3];
  float afUv[2];
};

constexpr const char* kSnowBenchVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUv;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
  vec4 clip = uViewProjection * vec4(inPosition, 1.0);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vUv = inUv;
}
)";

constexpr const char* kSnowBenchFragmentShader = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uFlake;
uniform vec4 uColour;
out vec4 outColour;
void main() { outColour = texture(uFlake, vUv) * uColour; }
)";

// The plain loop: its own window and context, one program, one vertex
// buffer for every quad of a frame and one index buffer.
struct SSnowBenchPlain : SBenchGlPlain {
  GLuint uTexture = 0;
  std::unique_ptr<CSnowBenchParticles> pParticles;
  std::vector<SSnowBenchVertex> Vertices;
};

constexpr int kSnowBenchMostQuads = kSnowBenchParticles * kSnowBenchTiles * kSnowBenchTiles;

SSnowBenchPlain& SnowBenchPlain(const SSnowBenchEngine& engine) {
  static SSnowBenchPlain* plain = [&engine] {
    auto* p = new SSnowBenchPlain;
    if (!engine.strError.empty()) {
      p->strError = engine.strError;
      return p;
    }
    if (!BenchGlOpenPlain("SnowBench", kSnowBenchWidth, kSnowBenchHeight, kSnowBenchVertexShader,
                          kSnowBenchFragmentShader, p)) {
      return p;
    }
    glUniformMatrix4fv(glGetUniformLocation(p->uProgram, "uViewProjection"), 1, GL_FALSE,
                       &engine.ViewProjection._11);
    glUniform1i(glGetUniformLocation(p->uProgram, "uFlake"), 0);
    glUniform4f(glGetUniformLocation(p->uProgram, "uColour"), 1.0f, 1.0f, 1.0f, kSnowBenchAlpha / 255.0f);
    glGenTextures(1, &p->uTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p->uTexture);
    const std::vector<BYTE> picture = SnowBenchPicture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSnowBenchPictureSide, kSnowBenchPictureSide, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, picture.data() + 18);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &p->uVertexArray);
    glBindVertexArray(p->uVertexArray);
    glGenBuffers(1, &p->uVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p->uVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSnowBenchMostQuads) * 4 * sizeof(SSnowBenchVertex),
                 nullptr, GL_STREAM_DRAW);
    std::vector<GLuint> indices;
    indices.reserve(static_cast<std::size_t>(kSnowBenchMostQuads) * 6);
    for (GLuint q = 0; q < static_cast<GLuint>(kSnowBenchMostQuads); ++q) {
      for (GLuint k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(4 * q + k);
    }
    glGenBuffers(1, &p->uIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(SSnowBenchVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    glViewport(0, 0, kSnowBenchWidth, kSnowBenchHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(((kSnowBenchClear >> 16) & 0xFF) / 255.0f, ((kSnowBenchClear >> 8) & 0xFF) / 255.0f,
                 (kSnowBenchClear & 0xFF) / 255.0f, 1.0f);
    p->pParticles = std::make_unique<CSnowBenchParticles>();
    p->Vertices.resize(static_cast<std::size_t>(kSnowBenchMostQuads) * 4);
    if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
    return p;
  }();
  return *plain;
}

// The quads of a frame, written and drawn: each particle of each tile whose
// cell lies on the map, facing the camera. The number of quads.
int SnowBenchPlainFrame(SSnowBenchPlain& plain, const SSnowBenchEngine& engine, bool present = true) {
  const CWeatherEmitter* snow = engine.pControl->m_pSnow;
  const D3DXVECTOR3 right(engine.View._11 * kSnowBenchHalfSize, engine.View._21 * kSnowBenchHalfSize,
                          engine.View._31 * kSnowBenchHalfSize);
  const D3DXVECTOR3 up(engine.View._12 * kSnowBenchHalfSize, engine.View._22 * kSnowBenchHalfSize,
                       engine.View._32 * kSnowBenchHalfSize);
  static constexpr float u[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  static constexpr float sx[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
  static constexpr float sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
  std::size_t written = 0;
  for (int i = 0; i < kSnowBenchTiles; ++i) {
    for (int k = 0; k < kSnowBenchTiles; ++k) {
      float origin[3];
      snow->GetTileOffset(kSnowBenchLookAt.x, kSnowBenchLookAt.z, i, 0, k, origin);
      for (int p = 0; p < kSnowBenchParticles; ++p) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        plain.pParticles->GetParticle(p, &x, &y, &z);
        const float column = x + origin[0];
        const float row = z - origin[1];
        if (column < 0.0f || row < 0.0f || column >= kSnowBenchMapSide || row >= kSnowBenchMapSide) continue;
        const D3DXVECTOR3 centre(column, y, -row);
        for (int c = 0; c < 4; ++c) {
          SSnowBenchVertex& vertex = plain.Vertices[written++];
          const D3DXVECTOR3 corner = centre + right * sx[c] + up * sy[c];
          vertex.afPosition[0] = corner.x;
          vertex.afPosition[1] = corner.y;
          vertex.afPosition[2] = corner.z;
          vertex.afUv[0] = u[c];
          vertex.afUv[1] = v[c];
        }
      }
    }
  }
  SDL_GL_MakeCurrent(plain.pWindow, plain.Context);
  glUseProgram(plain.uProgram);
  glBindVertexArray(plain.uVertexArray);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, plain.uTexture);
  glBindBuffer(GL_ARRAY_BUFFER, plain.uVertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(written * sizeof(SSnowBenchVertex)),
                  plain.Vertices.data());
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(written / 4 * 6), GL_UNSIGNED_INT, nullptr);
  if (!present) return static_cast<int>(written / 4);
  SDL_GL_SwapWindow(plain.pWindow);
  glFinish();
  return static_cast<int>(written / 4);
}

// A frame of each side in turn, each timed, so that the load of a shared
// machine falls on both alike.
void BM_SnowAgainstPlain(benchmark::State& state) {
  SSnowBenchEngine& engine = SnowBenchEngine();
  SSnowBenchPlain& plain = SnowBenchPlain(engine);
  if (!plain.strError.empty()) {
    state.SkipWithError(plain.strError.c_str());
    return;
  }
  // The snow's picture, to look at.
  const std::string folder = std::string(VORNA_BENCH_KEPT_FOLDER) + "/snow-bench";
  std::filesystem::create_directories(folder);
  SnowBenchFrame(engine, (folder + "/snow.tga").c_str());
  SnowBenchPlainFrame(plain, engine, false);
  SGoldenPicture drawn;
  drawn.width = kSnowBenchWidth;
  drawn.height = kSnowBenchHeight;
  drawn.bgra.resize(static_cast<std::size_t>(kSnowBenchWidth) * kSnowBenchHeight * 4);
  glReadPixels(0, 0, kSnowBenchWidth, kSnowBenchHeight, GL_BGRA, GL_UNSIGNED_BYTE, drawn.bgra.data());
  SDL_GL_SwapWindow(plain.pWindow);
  GoldenWriteTga(folder + "/plain.tga", drawn, false);
  int quads = 0;
  if (!BenchGlAlternate(
          state, "snow", [&] { quads = SnowBenchPlainFrame(plain, engine); }, [&] { return SnowBenchFrame(engine); })) {
    return;
  }
  state.counters["sprites"] = quads;
}

#endif  // VORNA_HAVE_GL

// The snow alone.
void BM_SnowFrame(benchmark::State& state) {
  SSnowBenchEngine& engine = SnowBenchEngine();
  if (!engine.strError.empty()) {
    state.SkipWithError(engine.strError.c_str());
    return;
  }
  for (auto _ : state) {
    if (SnowBenchFrame(engine) != XXX_OK) {
      state.SkipWithError("a snow frame failed");
      return;
    }
  }
}

}  // namespace

BENCHMARK(BM_SnowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_SnowAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
#endif
