// The world frame of the sample skirmish at 1280 x 1024: the game played to
// frame 1,400 and viewed by player 0 from the overview camera above the
// map's centre (the whole map in the frustum, so the frame draws as many
// visible cells as the terrain allows), default settings, through the GUI's
// frame on the OpenGL backend; every frame finished (presented and
// glFinish) before the next.
//
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/WorldFrameBench
//
// BM_WorldFrame reports the frames a second, the milliseconds a frame, the
// visible cells and the entities drawn, and llvmpipe's thread count
// (LP_NUM_THREADS, or the processors). BM_WorldFramePlain draws the same
// geometry with a plain OpenGL 3.3 loop of its own (SDL window, one GLSL
// program per kind of pass): each visible cell's quad once for each ground
// pass the frame runs, each model part once for each pass that draws it
// (the shadow map's casters among them, each mesh with the part's world
// matrix), and each ring and status-bar batch as a quad; its figures are
// the same as BM_WorldFrame's, whose milliseconds a frame the goal holds
// to at most 1.5 times the plain loop's; "ground_pixels" counts the pixels
// one of its ground passes covers (taken once, before the timed frames).
// BM_WorldFrameAgainstPlain draws one frame of each in turn and reports
// both and their ratio, so that a loaded machine weighs on both alike.
// BM_WorldFrameDraws draws the frame on the recording backend and reports
// its draw calls by pass code ("pass_<code>"), in the passes together
// ("draws") and the bound the batching allows for the scene ("bound"): one
// call per texture and layer of the ground's layer pass plus one per wrap
// of the ground's vertex ring, one per ring batch of every other ground
// pass, one per ring decal, one per mesh draw range of every part a pass
// draws and one per status-bar batch. Without a display or the OpenGL
// backend BM_WorldFrame and BM_WorldFramePlain are skipped with the reason;
// a session that cannot start (the built data folder missing) skips with
// its message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "bench/BenchGlSupport.h"
#include "engine/camera/W3Camera.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/WorldFrame.h"
#include "gui/Gui.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "tools/worldview/WorldviewOptions.h"
#include "tools/worldview/WorldviewSession.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"

#if defined(VORNA_HAVE_GL)
#include <epoxy/gl.h>
#endif

namespace {

constexpr long kWorldBenchFrame = 1400;

SWorldviewOptions WorldBenchOptions(const char* backend) {
  SWorldviewOptions options;
  options.strData = VORNA_BENCH_DATA_FOLDER;
  options.nFrame = kWorldBenchFrame;
  options.view = EWorldviewView::Overview;
  options.nPlayer = 0;
  options.iWidth = 1280;
  options.iHeight = 1024;
  options.strBackend = backend;
  return options;
}

void WorldBenchCounters(benchmark::State& state, CWorldviewSession& session) {
  CWorldFrame& frame = session.GetWorldFrame();
  const CEntityRenderer* entities = frame.GetRenderer()->GetEntities();
  state.counters["visible_cells"] = frame.GetArea().dwCellTotal;
  state.counters["entities_drawn"] = entities != nullptr ? entities->GetEntityCount() : 0;
}

bool WorldBenchSystem() {
  static const bool started = [] {
    if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) return false;
    XxxInitMemoryControls();
    return true;
  }();
  return started;
}

// A display, the OpenGL backend and the system object, the game's windows
// hidden: false (the benchmark skipped with the reason) without one of them.
bool WorldBenchOpenGlReady(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display (set DISPLAY)");
    return false;
  }
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) {
    state.SkipWithError("the OpenGL backend is not built in");
    return false;
  }
  if (!WorldBenchSystem()) {
    state.SkipWithError("the system object could not be initialised");
    return false;
  }
  XxxSetD3DWindowsHidden(true);
  return true;
}

void BM_WorldFrame(benchmark::State& state) {
  if (!WorldBenchOpenGlReady(state)) return;
  CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
  if (session.Start(WorldBenchOptions("opengl")) != 0) {
    state.SkipWithError("the skirmish cannot be shown (see the message above)");
    return;
  }
  // One frame first: the textures and shaders are made on first use.
  GuiRenderFrame();
  for (auto _ : state) {
    GuiRenderFrame();
#if defined(VORNA_HAVE_GL)
    glFinish();
#endif
  }
  WorldBenchCounters(state, session);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const char* threads = std::getenv("LP_NUM_THREADS");
  state.counters["llvmpipe_threads"] =
      threads != nullptr ? std::atof(threads) : static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ground's passes: the layers, the shadow projection, the fog layer,
// the fog of war, the water and the two surface masks.
constexpr int kWorldBenchGroundPasses[] = {1, 12, 13, 14, 32, 33, 37};

bool WorldBenchIsGroundPass(int code) {
  return std::find(std::begin(kWorldBenchGroundPasses), std::end(kWorldBenchGroundPasses), code) !=
         std::end(kWorldBenchGroundPasses);
}

// One frame of the world as the recording backend saw it: the draw calls by
// pass code, the ground passes that drew, every model part a pass drew
// with its world matrix, the visible cells' corners, the rings and the
// status-bar batches, the camera's view-projection, and the bound the
// batching allows for the scene.
struct SWorldBenchScene {
  struct SPart {
    EEntityPass pass;
    const CW3ModelData* model;
    D3DXMATRIX world;
  };
  std::map<int, std::size_t> drawsByPass;
  std::size_t passDraws = 0;
  std::size_t allDraws = 0;
  std::vector<int> groundPasses;
  std::vector<SPart> parts;
  std::vector<STerrainPrebuilt> groundCorners;
  DWORD rings = 0;
  DWORD barBatches = 0;
  D3DXMATRIX viewProjection;
  std::size_t bound = 0;
};

// Listens to the passes and the model parts of one frame.
class CWorldBenchGatherer : public IWorldPassListener, public IEntityDrawListener {
 public:
  explicit CWorldBenchGatherer(SWorldBenchScene* scene) : m_pScene(scene) {}
  void OnPass(int code, DWORD) override { m_Starts.emplace_back(code, XxxD3DNullDraws().size()); }
  void OnEntityPart(EEntityPass pass, const CW3Entity* entity, const CW3Object* object) override {
    if (entity == nullptr || object == nullptr) return;
    m_pScene->parts.push_back(SWorldBenchScene::SPart{pass, &object->GetModel(), entity->m_World});
  }
  std::vector<std::pair<int, std::size_t>> m_Starts;

 private:
  SWorldBenchScene* m_pScene;
};

// The draw calls the batching allows for the scene (see the head of the
// file).
std::size_t WorldBenchBound(const SWorldBenchScene& scene, const CTerrainRenderer& terrain, const CMap& map) {
  std::size_t bound = 0;
  std::size_t groundVertices = 0;
  const DWORD cells = terrain.GetVisibleCellCount();
  for (int code : scene.groundPasses) {
    if (code != 1) {
      bound += (4 * cells + kTerrainRingVertices - 1) / kTerrainRingVertices;
      groundVertices += 4 * cells;
      continue;
    }
    for (int layer = 0; layer < terrain.GetHighestLayerCount(); ++layer) {
      std::set<const STerrainTexture*> textures;
      for (LONG row = terrain.GetFirstRow(); row < terrain.GetFirstRow() + terrain.GetRowCount(); ++row) {
        const LONG* span = terrain.GetSpan(row);
        for (LONG x = span[0]; x <= span[1]; ++x) {
          const SMapCellRecord* cell = map.GetCell(x, row);
          if (cell == nullptr || (cell->ucFlags & (kTerrainCellSkipA | kTerrainCellSkipB)) != 0) continue;
          if (std::min<WORD>(cell->wTexCount, 4) <= layer || cell->aTex[layer].pTexture == nullptr) continue;
          textures.insert(cell->aTex[layer].pTexture);
          groundVertices += 4;
        }
      }
      bound += textures.size();
    }
  }
  bound += groundVertices / kTerrainRingVertices;
  bound += scene.rings + scene.barBatches;
  for (const SWorldBenchScene::SPart& part : scene.parts)
    for (const CW3Mesh& mesh : part.model->m_Meshes) bound += mesh.m_DrawRanges.size();
  return bound;
}

// Draws one frame of the session on the recording backend and gathers it.
void WorldBenchGather(CWorldviewSession& session, SWorldBenchScene* scene) {
  *scene = SWorldBenchScene{};
  CWorldFrame& frame = session.GetWorldFrame();
  CWorldRenderer* renderer = frame.GetRenderer();
  CEntityRenderer* entities = renderer->GetEntities();
  CWorldBenchGatherer gatherer(scene);
  renderer->SetPassListener(&gatherer);
  if (entities != nullptr) entities->SetListener(&gatherer);
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  renderer->SetPassListener(nullptr);
  if (entities != nullptr) entities->SetListener(nullptr);
  scene->allDraws = XxxD3DNullDraws().size();
  XxxD3DNullClearCalls();
  for (std::size_t i = 0; i < gatherer.m_Starts.size(); ++i) {
    const std::size_t end = i + 1 < gatherer.m_Starts.size() ? gatherer.m_Starts[i + 1].second : scene->allDraws;
    const std::size_t draws = end - gatherer.m_Starts[i].second;
    const int code = gatherer.m_Starts[i].first;
    scene->drawsByPass[code] += draws;
    scene->passDraws += draws;
    if (draws > 0 && WorldBenchIsGroundPass(code)) scene->groundPasses.push_back(code);
  }
  if (entities != nullptr) {
    scene->rings = entities->GetRingCount();
    scene->barBatches = entities->GetBarBatchCount();
  }
  const CTerrainRenderer* terrain = renderer->GetTerrain();
  if (terrain != nullptr && terrain->GetPrebuilt() != nullptr) {
    scene->groundCorners.assign(terrain->GetPrebuilt(), terrain->GetPrebuilt() + 4 * terrain->GetVisibleCellCount());
  }
  const RECT viewport{0, 0, 1280, 1024};
  // The view times the projection, multiplied here: the camera remakes its
  // cached product only while a part of it is stale, and the frame has
  // already asked for both parts, which made them current (the product
  // would be whatever it held before, the identity on a fresh camera).
  if (CW3Camera* camera = frame.GetCamera()) {
    const D3DXMATRIX view = camera->GetViewMatrix();
    D3DXMatrixMultiply(&scene->viewProjection, &view, &camera->GetProjectionMatrix(&viewport));
  }
  if (terrain != nullptr && frame.GetMap() != nullptr) scene->bound = WorldBenchBound(*scene, *terrain, *frame.GetMap());
}

void BM_WorldFrameDraws(benchmark::State& state) {
  if (!WorldBenchSystem()) {
    state.SkipWithError("the system object could not be initialised");
    return;
  }
  CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
  if (session.Start(WorldBenchOptions("null")) != 0) {
    state.SkipWithError("the skirmish cannot be shown (see the message above)");
    return;
  }
  SWorldBenchScene scene;
  for (auto _ : state) WorldBenchGather(session, &scene);
  for (const auto& entry : scene.drawsByPass) state.counters["pass_" + std::to_string(entry.first)] = entry.second;
  state.counters["draws"] = scene.passDraws;
  state.counters["draws_outside_passes"] = scene.allDraws - scene.passDraws;
  state.counters["bound"] = scene.bound;
  WorldBenchCounters(state, session);
}
BENCHMARK(BM_WorldFrameDraws)->Unit(benchmark::kMillisecond)->Iterations(3);

#if defined(VORNA_HAVE_GL)

constexpr const char* kPlainGroundVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
uniform mat4 uViewProjection;
out vec4 vColour;
out vec2 vUv;
void main() {
  vec4 clip = uViewProjection * vec4(inPosition, 1.0);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vColour = inColour;
  vUv = inPosition.xz * 0.25;
}
)";

constexpr const char* kPlainGroundFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = vec4(texture(uPicture, vUv).rgb * vColour.rgb, 0.5); }
)";

constexpr const char* kPlainModelVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
uniform mat4 uViewProjection;
uniform mat4 uWorld;
out vec2 vUv;
out float vLight;
void main() {
  vec4 clip = uViewProjection * (uWorld * vec4(inPosition, 1.0));
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  vLight = 0.4 + max(dot(normalize((uWorld * vec4(inNormal, 0.0)).xyz), vec3(0.5, 0.7, 0.5)), 0.0);
  vUv = inUv;
}
)";

constexpr const char* kPlainModelFragmentShader = R"(#version 330 core
in vec2 vUv;
in float vLight;
uniform sampler2D uPicture;
out vec4 outColour;
void main() { outColour = vec4(texture(uPicture, vUv).rgb * min(vLight, 1.0), 1.0); }
)";

constexpr const char* kPlainQuadVertexShader = R"(#version 330 core
layout(location = 0) in vec2 inCorner;
uniform vec4 uRect;
void main() { gl_Position = vec4(uRect.xy + inCorner * uRect.zw, 0.0, 1.0); }
)";

constexpr const char* kPlainQuadFragmentShader = R"(#version 330 core
out vec4 outColour;
void main() { outColour = vec4(0.2, 0.9, 0.2, 0.6); }
)";

// One model's meshes in the model buffers: a span per mesh.
struct SPlainWorldSpan {
  GLint iBaseVertex = 0;
  GLsizei nIndices = 0;
  std::size_t uFirstIndex = 0;
};

// The plain loop: its window, context, its three programs (the ground's in
// the base), the ground's, the models' and the quad's buffers, and the
// draws of a frame.
struct SPlainWorld : SBenchGlPlain {
  GLuint uModelProgram = 0;
  GLuint uQuadProgram = 0;
  GLuint uTexture = 0;
  GLuint uModelArray = 0;
  GLuint uQuadArray = 0;
  GLint iWorldLocation = -1;
  GLint iRectLocation = -1;
  GLsizei nGroundIndices = 0;
  std::size_t nGroundPasses = 0;
  std::map<const CW3ModelData*, std::vector<SPlainWorldSpan>> Models;
  std::vector<std::pair<const CW3ModelData*, D3DXMATRIX>> Parts;
  std::size_t nQuads = 0;
};

// The model's meshes appended to the buffers' contents: position, normal
// and uv of every corner, the triangles of its draw ranges.
void PlainWorldAppendModel(const CW3ModelData& model, std::vector<float>* vertices, std::vector<GLuint>* indices,
                           std::vector<SPlainWorldSpan>* spans) {
  for (const CW3Mesh& mesh : model.m_Meshes) {
    SPlainWorldSpan span;
    span.iBaseVertex = static_cast<GLint>(vertices->size() / 8);
    span.uFirstIndex = indices->size();
    for (const SW3Corner& corner : mesh.m_Corners) {
      const auto p = static_cast<std::size_t>(corner.iPosition);
      const auto n = static_cast<std::size_t>(corner.iNormal);
      const auto t = static_cast<std::size_t>(corner.iTexCoord);
      const bool hasP = p < mesh.m_Positions.size(), hasN = n < mesh.m_Normals.size(), hasT = t < mesh.m_TexCoords.size();
      vertices->insert(vertices->end(),
                       {hasP ? mesh.m_Positions[p].x : 0.0f, hasP ? mesh.m_Positions[p].y : 0.0f,
                        hasP ? mesh.m_Positions[p].z : 0.0f, hasN ? mesh.m_Normals[n].x : 0.0f,
                        hasN ? mesh.m_Normals[n].y : 1.0f, hasN ? mesh.m_Normals[n].z : 0.0f,
                        hasT ? mesh.m_TexCoords[t].u : 0.0f, hasT ? mesh.m_TexCoords[t].v : 0.0f});
    }
    for (const SW3DrawRange& range : mesh.m_DrawRanges) {
      for (LONG k = 0; k < range.iPrimitiveCount * 3; ++k) {
        const auto at = static_cast<std::size_t>(range.iStartIndex + k);
        if (at / 3 >= mesh.m_Triangles.size()) break;
        indices->push_back(static_cast<GLuint>(mesh.m_Triangles[at / 3].aiCorners[at % 3]));
      }
    }
    span.nIndices = static_cast<GLsizei>(indices->size() - span.uFirstIndex);
    if (span.nIndices > 0) spans->push_back(span);
  }
}

// A vertex array over a new vertex buffer and index buffer of the data,
// with float attributes of the given sizes.
GLuint PlainWorldArray(const std::vector<float>& vertices, const std::vector<GLuint>& indices,
                       std::initializer_list<GLint> sizes) {
  GLuint array = 0, buffers[2] = {};
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STATIC_DRAW);
  GLint stride = 0;
  for (GLint size : sizes) stride += size;
  GLint offset = 0, location = 0;
  for (GLint size : sizes) {
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location++), size, GL_FLOAT, GL_FALSE,
                          stride * static_cast<GLsizei>(sizeof(float)),
                          reinterpret_cast<const void*>(static_cast<std::size_t>(offset) * sizeof(float)));
    offset += size;
  }
  return array;
}

// Opens the plain loop over the gathered scene; false with the reason in
// strError.
bool PlainWorldOpen(const SWorldBenchScene& scene, SPlainWorld* p) {
  if (!BenchGlOpenPlain("WorldFrameBench", 1280, 1024, kPlainGroundVertexShader, kPlainGroundFragmentShader, p))
    return false;
  p->uModelProgram = BenchGlProgram(kPlainModelVertexShader, kPlainModelFragmentShader, &p->strError);
  p->uQuadProgram = BenchGlProgram(kPlainQuadVertexShader, kPlainQuadFragmentShader, &p->strError);
  if (p->uModelProgram == 0 || p->uQuadProgram == 0) return false;
  // A mottled 256 x 256 picture with its levels stands for every texture.
  std::vector<DWORD> picture(256 * 256);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF406020u + static_cast<DWORD>((i * 2654435761u) >> 26);
  glGenTextures(1, &p->uTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, p->uTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The ground: every visible cell's four corners, two triangles a cell.
  std::vector<float> vertices;
  std::vector<GLuint> indices;
  for (std::size_t i = 0; i < scene.groundCorners.size(); ++i) {
    const STerrainPrebuilt& c = scene.groundCorners[i];
    vertices.insert(vertices.end(), {c.x, c.y, c.z, ((c.colour >> 16) & 0xFF) / 255.0f,
                                     ((c.colour >> 8) & 0xFF) / 255.0f, (c.colour & 0xFF) / 255.0f, 1.0f});
    if (i % 4 == 3) {
      const auto first = static_cast<GLuint>(i - 3);
      indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    }
  }
  p->uVertexArray = PlainWorldArray(vertices, indices, {3, 4});
  p->nGroundIndices = static_cast<GLsizei>(indices.size());
  p->nGroundPasses = scene.groundPasses.size();
  // The models: each drawn model once in the buffers, each part a draw of
  // its spans with its world matrix.
  vertices.clear();
  indices.clear();
  for (const SWorldBenchScene::SPart& part : scene.parts) {
    auto found = p->Models.find(part.model);
    if (found == p->Models.end()) {
      found = p->Models.emplace(part.model, std::vector<SPlainWorldSpan>{}).first;
      PlainWorldAppendModel(*part.model, &vertices, &indices, &found->second);
    }
    p->Parts.emplace_back(part.model, part.world);
  }
  p->uModelArray = PlainWorldArray(vertices, indices, {3, 3, 2});
  // The rings and the status-bar batches: a quad each.
  p->uQuadArray = PlainWorldArray({0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}, {0, 1, 2, 2, 3, 0}, {2});
  p->nQuads = scene.rings + scene.barBatches;
  for (GLuint program : {p->uProgram, p->uModelProgram}) {
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, &scene.viewProjection._11);
    glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
  }
  p->iWorldLocation = glGetUniformLocation(p->uModelProgram, "uWorld");
  p->iRectLocation = glGetUniformLocation(p->uQuadProgram, "uRect");
  glViewport(0, 0, 1280, 1024);
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  if (glGetError() != GL_NO_ERROR) p->strError = "GL set-up failed";
  return p->strError.empty();
}

// One frame of the plain loop, finished: the ground passes (the first
// writing depth, the others blended over it), the model parts, the quads.
void PlainWorldFrame(const SPlainWorld& p) {
  SDL_GL_MakeCurrent(p.pWindow, p.Context);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, p.uTexture);
  glUseProgram(p.uProgram);
  glBindVertexArray(p.uVertexArray);
  for (std::size_t pass = 0; pass < p.nGroundPasses; ++pass) {
    if (pass == 1) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    }
    glDrawElements(GL_TRIANGLES, p.nGroundIndices, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glUseProgram(p.uModelProgram);
  glBindVertexArray(p.uModelArray);
  for (const auto& part : p.Parts) {
    glUniformMatrix4fv(p.iWorldLocation, 1, GL_FALSE, &part.second._11);
    for (const SPlainWorldSpan& span : p.Models.at(part.first)) {
      glDrawElementsBaseVertex(GL_TRIANGLES, span.nIndices, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(span.uFirstIndex * sizeof(GLuint)), span.iBaseVertex);
    }
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glUseProgram(p.uQuadProgram);
  glBindVertexArray(p.uQuadArray);
  for (std::size_t q = 0; q < p.nQuads; ++q) {
    const float x = -0.9f + 0.03f * static_cast<float>(q % 60), y = -0.9f + 0.05f * static_cast<float>(q / 60 % 36);
    glUniform4f(p.iRectLocation, x, y, 0.06f, 0.02f);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_BLEND);
  SDL_GL_SwapWindow(p.pWindow);
  glFinish();
}

// The pixels one ground pass of the plain loop covers (its depth written),
// so that the figures show the ground reaching the screen.
long PlainWorldGroundPixels(const SPlainWorld& p) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(p.uProgram);
  glBindVertexArray(p.uVertexArray);
  glDrawElements(GL_TRIANGLES, p.nGroundIndices, GL_UNSIGNED_INT, nullptr);
  std::vector<float> depth(static_cast<std::size_t>(1280) * 1024);
  glReadPixels(0, 0, 1280, 1024, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glDisable(GL_DEPTH_TEST);
  return static_cast<long>(std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; }));
}

#endif  // VORNA_HAVE_GL

void BM_WorldFramePlain(benchmark::State& state) {
#if defined(VORNA_HAVE_GL)
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display (set DISPLAY)");
    return;
  }
  if (!WorldBenchSystem()) {
    state.SkipWithError("the system object could not be initialised");
    return;
  }
  SWorldBenchScene scene;
  {
    CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
    if (session.Start(WorldBenchOptions("null")) != 0) {
      state.SkipWithError("the skirmish cannot be shown (see the message above)");
      return;
    }
    WorldBenchGather(session, &scene);
    // The plain loop reads the session's models into its buffers.
    SPlainWorld plain;
    const bool opened = PlainWorldOpen(scene, &plain);
    if (opened) {
      state.counters["visible_cells"] = static_cast<double>(scene.groundCorners.size() / 4);
      state.counters["ground_passes"] = static_cast<double>(scene.groundPasses.size());
      state.counters["model_parts"] = static_cast<double>(scene.parts.size());
      state.counters["quads"] = static_cast<double>(plain.nQuads);
      state.counters["ground_pixels"] = static_cast<double>(PlainWorldGroundPixels(plain));
      PlainWorldFrame(plain);
      for (auto _ : state) PlainWorldFrame(plain);
    } else {
      state.SkipWithError(plain.strError.c_str());
    }
    if (plain.Context != nullptr) SDL_GL_DeleteContext(plain.Context);
    if (plain.pWindow != nullptr) SDL_DestroyWindow(plain.pWindow);
    if (!opened) return;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#else
  state.SkipWithError("the plain loop needs the OpenGL backend's libraries");
#endif
}
BENCHMARK(BM_WorldFramePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(VORNA_HAVE_GL)

// Both side by side: every iteration draws a world frame and a frame of
// the plain loop and times each, so that the load of a shared machine
// falls on both alike. Counters: the milliseconds a frame of each and the
// world frame's time over the plain loop's.
void BM_WorldFrameAgainstPlain(benchmark::State& state) {
  if (!WorldBenchOpenGlReady(state)) return;
  // The plain loop is made from the frame on the recording backend (one
  // session at a time); its buffers hold what it reads of the models.
  SPlainWorld plain;
  bool opened = false;
  {
    CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
    if (session.Start(WorldBenchOptions("null")) != 0) {
      state.SkipWithError("the skirmish cannot be shown (see the message above)");
      return;
    }
    SWorldBenchScene scene;
    WorldBenchGather(session, &scene);
    opened = PlainWorldOpen(scene, &plain);
  }
  if (opened) {
    CWorldviewSession session("WorldFrameBench", VORNA_WORLDVIEW_SCRIPT);
    if (session.Start(WorldBenchOptions("opengl")) != 0) {
      state.SkipWithError("the skirmish cannot be shown (see the message above)");
    } else {
      GuiRenderFrame();
      glFinish();
      PlainWorldFrame(plain);
      double worldMs = 0.0, plainMs = 0.0;
      for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GuiRenderFrame();
        // The frame's present left the device's context current.
        glFinish();
        const auto between = std::chrono::steady_clock::now();
        PlainWorldFrame(plain);
        const auto end = std::chrono::steady_clock::now();
        worldMs += std::chrono::duration<double, std::milli>(between - start).count();
        plainMs += std::chrono::duration<double, std::milli>(end - between).count();
      }
      const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
      state.counters["world_ms"] = worldMs / frames;
      state.counters["plain_ms"] = plainMs / frames;
      state.counters["world_over_plain"] = plainMs > 0.0 ? worldMs / plainMs : 0.0;
    }
  } else {
    state.SkipWithError(plain.strError.c_str());
  }
  if (plain.Context != nullptr) SDL_GL_DeleteContext(plain.Context);
  if (plain.pWindow != nullptr) SDL_DestroyWindow(plain.pWindow);
}
BENCHMARK(BM_WorldFrameAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif  // VORNA_HAVE_GL

}  // namespace
