// Object draw throughput at 1280 x 1024 on the OpenGL backend: a grid of
// 16 x 16 copies of the sample crate, each drawn every frame through
// CW3Object::Draw with its own world matrix (pass state, material, shader
// variant, constants, state-cache commit), against a plain OpenGL 3.3 loop
// that draws the same meshes from the same vertex and index data with one
// GLSL program (the same transform, one directional light with ambient, the
// same picture), one uniform upload and one glDrawElements per object. Every
// frame is finished (presented and glFinish) before the next.
//
// Needs a display and the built sample data (the vorna_data target's
// data.ork in the build folder, mounted as the data folder "data/"):
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/ObjectDrawBench
// Without a display, without the OpenGL backend or without the data the
// benchmarks are skipped with the reason. VORNA_BENCH_DATA names another
// data folder.
//
// BM_PlainGlDraw and BM_EngineObjectDraw each draw frames of one side
// alone; items_per_second is objects drawn a second. BM_EngineAgainstPlain
// draws a frame of each in turn and times both, so that the load of a
// shared machine falls on both alike: engine_over_plain is the engine's
// time over the plain loop's. BM_EngineAgainstPlain/64 does the same in a
// 64 x 64 window, where rasterising costs next to nothing and what is left
// is the cost of the calls: plain_thread_us_per_draw and
// engine_thread_us_per_draw are the calling thread's processor time per
// draw call (the rasteriser's threads not counted), engine_over_plain_thread
// their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/device/W3Display.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceRoot.h"

namespace {

// The window sizes: the full one, and one where rasterising is next to
// nothing.
constexpr int kDrawBenchWidth = 1280;
constexpr int kDrawBenchHeight = 1024;
constexpr int kDrawBenchSmall = 64;
// Crates a side of the grid and the distance between their centres (the
// crate is 2 units wide).
constexpr int kDrawBenchSide = 16;
constexpr float kDrawBenchSpacing = 3.0f;
constexpr int kDrawBenchObjects = kDrawBenchSide * kDrawBenchSide;
constexpr D3DCOLOR kDrawBenchClear = 0xFF303848u;
// Light 0: white, from above the viewer's left shoulder, with ambient.
constexpr float kDrawBenchLight[3] = {0.5f, -0.75f, 0.45f};
constexpr float kDrawBenchAmbient = 0.35f;

// The world matrix of the grid's crate i: centred on the origin, unturned.
D3DMATRIX DrawBenchWorld(int i) {
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  const float half = (kDrawBenchSide - 1) * kDrawBenchSpacing * 0.5f;
  world._41 = static_cast<float>(i % kDrawBenchSide) * kDrawBenchSpacing - half;
  world._43 = static_cast<float>(i / kDrawBenchSide) * kDrawBenchSpacing - half;
  return world;
}

// The camera looking down on the whole grid.
void DrawBenchPlaceCamera(CW3Camera* camera) {
  camera->m_bLimitsEnabled = FALSE;
  camera->SetPosition(0.0f, 0.0f, 0.0f);
  camera->SetAngles(55.0f, 45.0f);
  camera->SetDistance(160.0f);
  camera->SetClipPlanes(1.0f, 400.0f);
}

// The engine's side: display, device, the crate and the camera, opened
// once for the whole run and kept (the GL library stays loaded anyway).
struct SDrawBenchEngine : SBenchGlDevice {
  int iWidth = kDrawBenchWidth;
  int iHeight = kDrawBenchHeight;
  CResourceRoot Root;
  CW3Object* pObject = nullptr;
  CW3Camera Camera;
  D3DXMATRIX ViewProjection;
};

std::string DrawBenchDataFolder() {
  const char* given = std::getenv("VORNA_BENCH_DATA");
  if (given != nullptr && *given != '\0') {
    std::string folder = given;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  return VORNA_BENCH_DATA_FOLDER;
}

std::string DrawBenchFailed(const char* what, DWORD code) {
  char text[160];
  std::snprintf(text, sizeof text, "%s [%#010x]", what, static_cast<unsigned>(code));
  return text;
}

// The engine's side for a window of the full size (small false) or of
// kDrawBenchSmall pixels a side.
SDrawBenchEngine& DrawBenchEngine(bool small = false) {
  static SDrawBenchEngine* engines[2] = {};
  SDrawBenchEngine*& engine = engines[small ? 1 : 0];
  if (engine != nullptr) return *engine;
  engine = [small] {
    auto* e = new SDrawBenchEngine;
    if (small) e->iWidth = e->iHeight = kDrawBenchSmall;
    e->strError = BenchGlPrepare(true);
    if (!e->strError.empty()) return e;
    DWORD result = BenchGlOpenDevice(e->iWidth, e->iHeight, false, e);
    if (result != XXX_OK) {
      e->strError = DrawBenchFailed("cannot open the display and the device", result);
      return e;
    }
    e->Root.SetRoot(DrawBenchDataFolder().c_str());
    result = e->pDevice->LoadObject(&e->pObject, &e->Root, "Models\\Crate.gobj", true, 0, false, nullptr);
    if (result == XXX_OK) result = e->pObject->Realize();
    if (result != XXX_OK) {
      e->strError = DrawBenchFailed("cannot load Models\\Crate.gobj (build the vorna_data target)", result);
      return e;
    }
    if (e->pObject->IsUntextured()) {
      e->strError = "the crate's picture Models\\Crate.gtex did not load";
      return e;
    }
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    light.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    light.Ambient = D3DCOLORVALUE{kDrawBenchAmbient, kDrawBenchAmbient, kDrawBenchAmbient, 1.0f};
    const float length = std::sqrt(kDrawBenchLight[0] * kDrawBenchLight[0] + kDrawBenchLight[1] * kDrawBenchLight[1] +
                                   kDrawBenchLight[2] * kDrawBenchLight[2]);
    light.Direction = D3DVECTOR{kDrawBenchLight[0] / length, kDrawBenchLight[1] / length, kDrawBenchLight[2] / length};
    IDirect3DDevice9* d3d = e->pDevice->GetD3DDevice();
    if (FAILED(d3d->SetLight(0, &light)) || FAILED(d3d->LightEnable(0, TRUE))) {
      e->strError = "cannot place light 0";
      return e;
    }
    DrawBenchPlaceCamera(&e->Camera);
    const RECT viewport{0, 0, e->iWidth, e->iHeight};
    e->ViewProjection = e->Camera.GetViewProjectionMatrix(&viewport);
    return e;
  }();
  return *engine;
}

// The world matrices of the grid, the same for both sides.
const std::vector<D3DMATRIX>& DrawBenchWorlds() {
  static const std::vector<D3DMATRIX> worlds = [] {
    std::vector<D3DMATRIX> all;
    for (int i = 0; i < kDrawBenchObjects; ++i) all.push_back(DrawBenchWorld(i));
    return all;
  }();
  return worlds;
}

#if defined(VORNA_HAVE_GL)

// The plain loop's vertex: position, normal, texture coordinates.
struct SDrawBenchVertex {
  float afPosition[3];
  float afNormal[3];
  float afUv[2];
};

// One glDrawElements: a span of the index buffer.
struct SDrawBenchSpan {
  GLint iBaseVertex = 0;
  GLsizei nIndices = 0;
  std::size_t uFirstIndex = 0;
};

constexpr const char* kDrawBenchVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform float uAmbient;
uniform mat4 uWorld;
out vec2 vUv;
out float vLight;
void main() {
  vec4 placed = uWorld * vec4(inPosition, 1.0);
  vec4 clip = uViewProjection * placed;
  // Depth from 0..1 to GL's -1..1.
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vec3 normal = normalize((uWorld * vec4(inNormal, 0.0)).xyz);
  vLight = min(uAmbient + max(dot(normal, -uLightDirection), 0.0), 1.0);
  vUv = inUv;
}
)";

constexpr const char* kDrawBenchFragmentShader = R"(#version 330 core
in vec2 vUv;
in float vLight;
uniform sampler2D uPicture;
out vec4 outColour;
void main() {
  vec4 texel = texture(uPicture, vUv);
  outColour = vec4(texel.rgb * vLight, 1.0);
}
)";

// The plain loop: its own SDL window and GL 3.3 context, the crate's
// meshes in one vertex and one index buffer, the program and the picture.
struct SDrawBenchPlain : SBenchGlPlain {
  GLuint uTexture = 0;
  GLint iWorldLocation = -1;
  std::vector<SDrawBenchSpan> Spans;
};

// The picture of the crate's first textured material, read back from the
// engine's texture; every level when the format is 32-bit BGRA, else the
// top level's size in grey (the cost per pixel is the same).
void DrawBenchUploadPicture(const CW3ModelData& model) {
  IDirect3DTexture9* picture = nullptr;
  for (const CW3Material& material : model.m_Materials) {
    if (material.m_Layers[0].pTexture != nullptr) {
      picture = material.m_Layers[0].pTexture->PeekD3DTexture();
      break;
    }
  }
  GLint levels = 0;
  if (picture != nullptr) {
    for (DWORD level = 0; level < picture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc{};
      D3DLOCKED_RECT locked{};
      if (FAILED(picture->GetLevelDesc(level, &desc))) break;
      if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) break;
      if (FAILED(picture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) break;
      std::vector<BYTE> rows(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
      for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&rows[static_cast<std::size_t>(y) * desc.Width * 4],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    static_cast<std::size_t>(desc.Width) * 4);
      }
      picture->UnlockRect(level);
      for (std::size_t p = 3; desc.Format == D3DFMT_X8R8G8B8 && p < rows.size(); p += 4) rows[p] = 0xFF;
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(desc.Width),
                   static_cast<GLsizei>(desc.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
      ++levels;
    }
  }
  if (levels == 0) {
    D3DSURFACE_DESC desc{};
    desc.Width = desc.Height = 16;
    if (picture != nullptr) picture->GetLevelDesc(0, &desc);
    std::vector<BYTE> grey(static_cast<std::size_t>(desc.Width) * desc.Height * 4, 0x80);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, grey.data());
    glGenerateMipmap(GL_TEXTURE_2D);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (levels == 1) glGenerateMipmap(GL_TEXTURE_2D);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// The crate's vertices (position, normal and uv of every corner) and its
// triangles' indices, mesh after mesh; one span a mesh (its ranges share
// the picture), drawn from the mesh's first vertex.
void DrawBenchFillBuffers(const CW3ModelData& model, SDrawBenchPlain* plain) {
  std::vector<SDrawBenchVertex> vertices;
  std::vector<GLushort> indices;
  for (const CW3Mesh& mesh : model.m_Meshes) {
    SDrawBenchSpan span;
    span.iBaseVertex = static_cast<GLint>(vertices.size());
    span.uFirstIndex = indices.size();
    for (const SW3Corner& corner : mesh.m_Corners) {
      SDrawBenchVertex v{};
      const auto p = static_cast<std::size_t>(corner.iPosition);
      const auto n = static_cast<std::size_t>(corner.iNormal);
      const auto t = static_cast<std::size_t>(corner.iTexCoord);
      if (p < mesh.m_Positions.size()) {
        v.afPosition[0] = mesh.m_Positions[p].x;
        v.afPosition[1] = mesh.m_Positions[p].y;
        v.afPosition[2] = mesh.m_Positions[p].z;
      }
      if (n < mesh.m_Normals.size()) {
        v.afNormal[0] = mesh.m_Normals[n].x;
        v.afNormal[1] = mesh.m_Normals[n].y;
        v.afNormal[2] = mesh.m_Normals[n].z;
      }
      if (t < mesh.m_TexCoords.size()) {
        v.afUv[0] = mesh.m_TexCoords[t].u;
        v.afUv[1] = mesh.m_TexCoords[t].v;
      }
      vertices.push_back(v);
    }
    // The draw ranges in their order; together they cover the triangles.
    for (const SW3DrawRange& range : mesh.m_DrawRanges) {
      for (LONG k = 0; k < range.iPrimitiveCount * 3; ++k) {
        const auto at = static_cast<std::size_t>(range.iStartIndex + k);
        const std::size_t triangle = at / 3;
        if (triangle >= mesh.m_Triangles.size()) break;
        indices.push_back(static_cast<GLushort>(mesh.m_Triangles[triangle].aiCorners[at % 3]));
      }
    }
    span.nIndices = static_cast<GLsizei>(indices.size() - span.uFirstIndex);
    if (span.nIndices > 0) plain->Spans.push_back(span);
  }
  glGenVertexArrays(1, &plain->uVertexArray);
  glBindVertexArray(plain->uVertexArray);
  glGenBuffers(1, &plain->uVertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, plain->uVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SDrawBenchVertex)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &plain->uIndexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, plain->uIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(SDrawBenchVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
}

// The plain loop for the engine's side of the same window size.
SDrawBenchPlain& DrawBenchPlain(const SDrawBenchEngine& engine) {
  static SDrawBenchPlain* plains[2] = {};
  SDrawBenchPlain*& plain = plains[engine.iWidth == kDrawBenchWidth ? 0 : 1];
  if (plain != nullptr) return *plain;
  plain = [&engine] {
    auto* p = new SDrawBenchPlain;
    if (!engine.strError.empty()) {
      p->strError = engine.strError;
      return p;
    }
    if (!BenchGlOpenPlain("ObjectDrawBench", engine.iWidth, engine.iHeight, kDrawBenchVertexShader,
                          kDrawBenchFragmentShader, p)) {
      return p;
    }
    glUniformMatrix4fv(glGetUniformLocation(p->uProgram, "uViewProjection"), 1, GL_FALSE, &engine.ViewProjection._11);
    const float length = std::sqrt(kDrawBenchLight[0] * kDrawBenchLight[0] + kDrawBenchLight[1] * kDrawBenchLight[1] +
                                   kDrawBenchLight[2] * kDrawBenchLight[2]);
    glUniform3f(glGetUniformLocation(p->uProgram, "uLightDirection"), kDrawBenchLight[0] / length,
                kDrawBenchLight[1] / length, kDrawBenchLight[2] / length);
    glUniform1f(glGetUniformLocation(p->uProgram, "uAmbient"), kDrawBenchAmbient);
    glUniform1i(glGetUniformLocation(p->uProgram, "uPicture"), 0);
    p->iWorldLocation = glGetUniformLocation(p->uProgram, "uWorld");
    glGenTextures(1, &p->uTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p->uTexture);
    DrawBenchUploadPicture(engine.pObject->GetModel());
    DrawBenchFillBuffers(engine.pObject->GetModel(), p);
    glViewport(0, 0, engine.iWidth, engine.iHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The crate's outer faces run counter-clockwise on the screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glClearColor(((kDrawBenchClear >> 16) & 0xFF) / 255.0f, ((kDrawBenchClear >> 8) & 0xFF) / 255.0f,
                 (kDrawBenchClear & 0xFF) / 255.0f, 1.0f);
    if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
    return p;
  }();
  return *plain;
}

// One frame of the plain loop, finished.
void DrawBenchPlainFrame(const SDrawBenchPlain& plain) {
  SDL_GL_MakeCurrent(plain.pWindow, plain.Context);
  glUseProgram(plain.uProgram);
  glBindVertexArray(plain.uVertexArray);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, plain.uTexture);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (const D3DMATRIX& world : DrawBenchWorlds()) {
    // The rows of the D3D matrix become the columns of GLSL's: the
    // shader's matrix times a column vector is the row vector times the
    // D3D matrix.
    glUniformMatrix4fv(plain.iWorldLocation, 1, GL_FALSE, &world._11);
    for (const SDrawBenchSpan& span : plain.Spans) {
      glDrawElementsBaseVertex(GL_TRIANGLES, span.nIndices, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(span.uFirstIndex * sizeof(GLushort)), span.iBaseVertex);
    }
  }
  SDL_GL_SwapWindow(plain.pWindow);
  glFinish();
}

#endif  // VORNA_HAVE_GL

// One frame of the engine, finished: XXX_OK or the failure's code.
DWORD DrawBenchEngineFrame(SDrawBenchEngine& engine) {
  DWORD result = engine.pDevice->BeginFrame(kDrawBenchClear, nullptr, nullptr);
  if (result != XXX_OK) return result;
  engine.pDevice->SetCamera(&engine.Camera);
  for (const D3DMATRIX& world : DrawBenchWorlds()) {
    result = engine.pObject->Draw(world, 0xFFFFFFFFu, 1.0f, 1.0f);
    if (result != XXX_OK) return result;
  }
  result = engine.pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
#if defined(VORNA_HAVE_GL)
  // Present left the device's context current.
  if (result == XXX_OK) glFinish();
#endif
  return result;
}

void DrawBenchCountObjects(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDrawBenchObjects);
}

#if defined(VORNA_HAVE_GL)

void BM_PlainGlDraw(benchmark::State& state) {
  SDrawBenchPlain& plain = DrawBenchPlain(DrawBenchEngine());
  if (!plain.strError.empty()) {
    state.SkipWithError(plain.strError.c_str());
    return;
  }
  for (auto _ : state) DrawBenchPlainFrame(plain);
  if (glGetError() != GL_NO_ERROR) {
    state.SkipWithError("a GL call failed");
    return;
  }
  DrawBenchCountObjects(state);
  state.counters["draws_per_object"] = static_cast<double>(plain.Spans.size());
}

#endif  // VORNA_HAVE_GL

void BM_EngineObjectDraw(benchmark::State& state) {
  SDrawBenchEngine& engine = DrawBenchEngine();
  if (!engine.strError.empty()) {
    state.SkipWithError(engine.strError.c_str());
    return;
  }
  DWORD result = XXX_OK;
  for (auto _ : state) {
    result = DrawBenchEngineFrame(engine);
    if (result != XXX_OK) break;
  }
  if (result != XXX_OK) {
    state.SkipWithError(DrawBenchFailed("a frame failed", result).c_str());
    return;
  }
  DrawBenchCountObjects(state);
}

#if defined(VORNA_HAVE_GL)

// Both side by side: every iteration draws a frame of the plain loop and
// one of the engine and times each, so that the load of a shared machine
// falls on both alike. Counters: objects a second of each and the engine's
// time over the plain loop's.
void BM_EngineAgainstPlain(benchmark::State& state) {
  SDrawBenchEngine& engine = DrawBenchEngine(state.range(0) == kDrawBenchSmall);
  SDrawBenchPlain& plain = DrawBenchPlain(engine);
  if (!plain.strError.empty()) {
    state.SkipWithError(plain.strError.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration plainTime{};
  Clock::duration engineTime{};
  double plainCpu = 0.0;
  double engineCpu = 0.0;
  double plainThread = 0.0;
  double engineThread = 0.0;
  DWORD result = XXX_OK;
  for (auto _ : state) {
    const double cpuStart = BenchProcessSeconds();
    const double threadStart = BenchThreadSeconds();
    const Clock::time_point start = Clock::now();
    DrawBenchPlainFrame(plain);
    const Clock::time_point middle = Clock::now();
    const double threadMiddle = BenchThreadSeconds();
    const double cpuMiddle = BenchProcessSeconds();
    result = DrawBenchEngineFrame(engine);
    plainTime += middle - start;
    engineTime += Clock::now() - middle;
    const double threadEnd = BenchThreadSeconds();
    const double cpuEnd = BenchProcessSeconds();
    plainCpu += cpuMiddle - cpuStart;
    engineCpu += cpuEnd - cpuMiddle;
    plainThread += threadMiddle - threadStart;
    engineThread += threadEnd - threadMiddle;
    if (result != XXX_OK) break;
  }
  if (result != XXX_OK) {
    state.SkipWithError(DrawBenchFailed("a frame failed", result).c_str());
    return;
  }
  const double objects = static_cast<double>(state.iterations()) * kDrawBenchObjects;
  const double plainSeconds = std::chrono::duration<double>(plainTime).count();
  const double engineSeconds = std::chrono::duration<double>(engineTime).count();
  if (objects == 0.0 || plainSeconds <= 0.0 || engineSeconds <= 0.0) return;
  state.counters["plain_objects_per_s"] = objects / plainSeconds;
  state.counters["engine_objects_per_s"] = objects / engineSeconds;
  state.counters["engine_over_plain"] = engineSeconds / plainSeconds;
  // The processor time of every thread of the process (the rasteriser's
  // too) a frame, which the waits of a loaded machine do not lengthen.
  const double frames = static_cast<double>(state.iterations());
  state.counters["plain_cpu_ms"] = plainCpu * 1000.0 / frames;
  state.counters["engine_cpu_ms"] = engineCpu * 1000.0 / frames;
  if (plainCpu > 0.0) state.counters["engine_over_plain_cpu"] = engineCpu / plainCpu;
  // The calling thread's processor time a draw call (both sides make the
  // same draws: one a mesh of every object).
  const double draws = objects * static_cast<double>(plain.Spans.size());
  if (draws > 0.0 && plainThread > 0.0) {
    state.counters["plain_thread_us_per_draw"] = plainThread * 1e6 / draws;
    state.counters["engine_thread_us_per_draw"] = engineThread * 1e6 / draws;
    state.counters["engine_over_plain_thread"] = engineThread / plainThread;
  }
}

#endif  // VORNA_HAVE_GL

}  // namespace

#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_PlainGlDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#endif
BENCHMARK(BM_EngineObjectDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#if defined(VORNA_HAVE_GL)
BENCHMARK(BM_EngineAgainstPlain)
    ->Arg(kDrawBenchWidth)
    ->Arg(kDrawBenchSmall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(6.0);
#endif
