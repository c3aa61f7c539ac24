// The entity passes of a frame on the OpenGL backend at 1280 x 1024: 1,000
// visual entities of five sample models (the crate and the totem of the
// sample data, the soldier, hut and pine of the entity drawer's test
// fixtures, read from their model texts), every other one selected with a
// ring, a blob shadow under every unit and hit-point bars over the selected
// ones, against the same CW3Object::Draw calls made directly in a loop with
// the same world matrices. Every frame is finished (presented and glFinish)
// before the next.
//
// Needs a display:
//   DISPLAY=:90 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/EntityDrawBench
// Without a display or the OpenGL backend the benchmarks are skipped with
// the reason.
//
// BM_EntityPassesAgainstLoop draws a frame of each in turn and times both,
// so that the load of a shared machine falls on both alike:
// passes_over_loop is the renderer's whole frame (models, rings, blob
// shadows and bars) over the loop's; models_over_loop the model passes
// alone over the loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlSupport.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3Object.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "files/FileMemory.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/resources/ResourceSource.h"
#include "tools/model/ModelText.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"

#if defined(VORNA_HAVE_GL)
#include <epoxy/gl.h>
#endif

namespace {

constexpr int kEntityBenchWidth = 1280;
constexpr int kEntityBenchHeight = 1024;
constexpr int kEntityBenchCount = 1000;
constexpr int kEntityBenchColumns = 40;
constexpr float kEntityBenchSpacing = 2.5f;
constexpr LONG kEntityBenchMapSide = 128;
constexpr D3DCOLOR kEntityBenchClear = 0xFF4A6A34u;

// Files by name, each read again whenever nobody holds it.
class CEntityBenchFiles : public CResourceSource {
 public:
  ~CEntityBenchFiles() override {
    for (auto& file : m_Files) XxxFileFree(file.second.entry->data);
  }
  void Put(const std::string& name, std::vector<BYTE> bytes) {
    SFile& file = m_Files[name];
    file.bytes = std::move(bytes);
    if (!file.entry) file.entry = std::make_unique<SResourceData>();
  }
  bool Exists(const char* name) override { return m_Files.count(name) != 0; }
  SResourceData* Open(const char* name) override {
    auto it = m_Files.find(name);
    if (it == m_Files.end()) return nullptr;
    SResourceData* entry = it->second.entry.get();
    if (entry->references <= 0) {
      XxxFileFree(entry->data);
      const std::vector<BYTE>& bytes = it->second.bytes;
      entry->data = static_cast<BYTE*>(XxxFileAlloc(bytes.size(), "bench file"));
      if (!bytes.empty()) std::memcpy(entry->data, bytes.data(), bytes.size());
      entry->size = static_cast<int>(bytes.size());
      entry->bHasEntry = true;
    }
    ++entry->references;
    return entry;
  }

 private:
  struct SFile {
    std::vector<BYTE> bytes;
    std::unique_ptr<SResourceData> entry;
  };
  std::map<std::string, SFile> m_Files;
};

std::string EntityBenchText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The TGA bytes of a picture text; empty when it cannot be read.
std::vector<BYTE> EntityBenchPicture(const std::string& path) {
  const std::string text = EntityBenchText(path);
  SModelPicture picture;
  SModelTextError error;
  std::vector<BYTE> bytes;
  if (ModelPictureParse(text.data(), text.size(), &picture, &error) != XXX_OK) return bytes;
  if (ModelPictureToTga(picture, &bytes) != XXX_OK) bytes.clear();
  return bytes;
}

// The GOBJ bytes of a model text; empty when it cannot be read.
std::vector<BYTE> EntityBenchModel(const std::string& path) {
  const std::string text = EntityBenchText(path);
  CW3ModelData model;
  CW3AnimSet animations;
  SModelTextError error;
  std::vector<BYTE> bytes;
  if (ModelTextParse(text.data(), text.size(), &model, &animations, &error) != XXX_OK) return bytes;
  if (W3WriteGobj(model, animations, &bytes) != XXX_OK) bytes.clear();
  return bytes;
}

// One visual entity of the field.
struct SEntityBenchVisual {
  CW3ObjectInstance instance;
  CW3Entity visual;
  SEntity record{};
};

struct SEntityBench : SBenchGlDevice {
  CEntityBenchFiles Files;
  std::vector<CW3Object*> Objects;
  std::vector<std::unique_ptr<SEntityBenchVisual>> Visuals;
  std::vector<CW3Entity*> List;
  std::unique_ptr<CGroundDecalRenderer> pDecals;
  std::unique_ptr<CMap> pMap;
  std::unique_ptr<CEntityRenderer> pEntities;
  SEntityType Type;
  SSwayWaveSet Wind;
};

std::string EntityBenchFailed(const char* what, DWORD code) {
  char text[160];
  std::snprintf(text, sizeof text, "%s [%#010x]", what, static_cast<unsigned>(code));
  return text;
}

// Puts the models, their pictures, the marks and the bar picture into the
// files; false when one cannot be read.
bool EntityBenchFillFiles(CEntityBenchFiles* files) {
  const std::string source = VORNA_BENCH_SOURCE_FOLDER;
  const std::string fixtures = source + "engine/world/tests/fixtures/";
  const struct {
    const char* path;
    const char* name;
  } models[] = {{"data/models/Crate.model.txt", "Models\\Crate.gobj"},
                {"data/models/Totem.model.txt", "Models\\Totem.gobj"},
                {"engine/world/tests/fixtures/EntityUnit.model.txt", "Models\\EntityUnit.gobj"},
                {"engine/world/tests/fixtures/EntityHut.model.txt", "Models\\EntityHut.gobj"},
                {"engine/world/tests/fixtures/EntityPine.model.txt", "Models\\EntityPine.gobj"}};
  for (const auto& m : models) {
    std::vector<BYTE> bytes = EntityBenchModel(source + m.path);
    if (bytes.empty()) return false;
    files->Put(m.name, std::move(bytes));
  }
  const struct {
    const char* path;
    std::string name;
  } pictures[] = {{"data/models/Crate.picture.txt", "Models\\Crate.gtex"},
                  {"data/models/Totem.picture.txt", "Models\\Totem.gtex"},
                  {"engine/world/tests/fixtures/EntitySample.picture.txt", "Models\\EntitySample.gtex"},
                  {"data/gui/other/entity2d.picture.txt", kEntityBarTextureName}};
  for (const auto& p : pictures) {
    std::vector<BYTE> bytes = EntityBenchPicture(source + p.path);
    if (bytes.empty()) return false;
    files->Put(p.name, std::move(bytes));
  }
  for (const char* size : {"256", "128", "64"}) {
    for (const char* frame : {"000", "001", "002"}) {
      const std::string name = std::string("sm_") + size + "_" + frame + ".gtex";
      std::vector<BYTE> bytes = EntityBenchPicture(source + "data/gui/other/" + name + ".picture.txt");
      if (bytes.empty()) return false;
      files->Put("gui\\other\\" + name, std::move(bytes));
    }
  }
  return true;
}

SEntityBench& EntityBench() {
  static SEntityBench* bench = nullptr;
  if (bench != nullptr) return *bench;
  bench = [] {
    auto* b = new SEntityBench;
    b->strError = BenchGlPrepare(true);
    if (!b->strError.empty()) return b;
    if (!EntityBenchFillFiles(&b->Files)) {
      b->strError = "cannot read the model and picture texts of the source tree";
      return b;
    }
    DWORD result = BenchGlOpenDevice(kEntityBenchWidth, kEntityBenchHeight, false, b);
    if (result != XXX_OK) {
      b->strError = EntityBenchFailed("cannot open the display and the device", result);
      return b;
    }
    for (const char* name : {"Models\\Crate.gobj", "Models\\Totem.gobj", "Models\\EntityUnit.gobj",
                             "Models\\EntityHut.gobj", "Models\\EntityPine.gobj"}) {
      CW3Object* object = nullptr;
      result = b->pDevice->LoadObject(&object, &b->Files, name, true, 0, false, nullptr);
      if (result == XXX_OK) result = object->Realize();
      if (result != XXX_OK) {
        b->strError = EntityBenchFailed("cannot load a model", result);
        return b;
      }
      b->Objects.push_back(object);
    }
    b->pDecals = std::make_unique<CGroundDecalRenderer>();
    result = b->pDecals->Init(b->pDevice);
    if (result != XXX_OK) {
      b->strError = EntityBenchFailed("cannot set up the ground decals", result);
      return b;
    }
    b->pMap = std::make_unique<CMap>(kEntityBenchMapSide, kEntityBenchMapSide, nullptr);
    b->pEntities = std::make_unique<CEntityRenderer>();
    result = b->pEntities->LoadTextures(b->pDevice, &b->Files);
    if (result != XXX_OK) {
      b->strError = EntityBenchFailed("cannot load the mark textures", result);
      return b;
    }
    b->Type.fInfoLineWidth = 60.0f;
    b->Type.fInfoLinePosDist = -2.0f;
    // The field: 40 columns, 25 rows; the unit model every fifth, the pine
    // and the hut as scenery and buildings, the crate and the totem as
    // units; every other entity selected.
    for (int i = 0; i < kEntityBenchCount; ++i) {
      auto v = std::make_unique<SEntityBenchVisual>();
      const int model = i % 5;
      const float x = 8.0f + static_cast<float>(i % kEntityBenchColumns) * kEntityBenchSpacing;
      const float y = 8.0f + static_cast<float>(i / kEntityBenchColumns) * kEntityBenchSpacing;
      v->instance.pObject = b->Objects[static_cast<std::size_t>(model)];
      const BYTE kind = model == 3 ? 2 : model == 4 ? 4 : 1;
      v->visual.m_Id.kind = static_cast<signed char>(kind);
      v->visual.m_Views.assign(1, SW3EntityView{});
      v->visual.m_pView = &v->visual.m_Views[0];
      SW3EntityView& view = v->visual.m_Views[0];
      view.bVisible = 1;
      view.fShade = 1.0f;
      view.fAlpha = 1.0f;
      view.Owner = static_cast<BYTE>(i % 2);
      view.Colour = 0x00FFFFFFu;
      view.pAnim = &v->instance;
      v->visual.m_Pos = {x, 0.0f, -y};
      v->visual.m_fRadius = 1.0f;
      const float scale = model == 0 ? 0.5f : 1.0f;
      D3DXMATRIX scaled, moved;
      D3DXMatrixScaling(&scaled, scale, scale, scale);
      D3DXMatrixTranslation(&moved, x, scale, -y);
      D3DXMatrixMultiply(&v->visual.m_World, &scaled, &moved);
      if (i % 2 == 0) v->visual.SetSelectedBy(0);
      v->record.fMaxHp = 100.0f;
      v->record.fHp = static_cast<float>(10 + i % 90);
      v->record.pType = &b->Type;
      b->List.push_back(&v->visual);
      b->Visuals.push_back(std::move(v));
    }
    // Looking down on the field from (58, 45, -95) towards (58, 0, -38):
    // moved, then tipped down.
    const float pitch = std::atan2(45.0f, 57.0f);
    D3DXMATRIX move, tip, view, projection;
    D3DXMatrixTranslation(&move, -58.0f, -45.0f, 95.0f);
    D3DXMatrixRotationX(&tip, -pitch);
    D3DXMatrixMultiply(&view, &move, &tip);
    D3DXMatrixPerspectiveFovLH(&projection, 0.9f,
                               static_cast<float>(kEntityBenchWidth) / static_cast<float>(kEntityBenchHeight), 1.0f,
                               300.0f);
    b->pDevice->SetTransformCached(D3DTS_VIEW, &view);
    b->pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.4f, -0.8f, 0.45f};
    light.Diffuse = {0.8f, 0.8f, 0.75f, 1.0f};
    light.Ambient = {0.45f, 0.45f, 0.5f, 1.0f};
    b->pDevice->SetLight(0, &light);
    b->pDevice->LightEnable(0, TRUE);
    b->Wind.bones[0].amplitude = 0.08f;
    b->Wind.bones[0].periodMs = 2400;
    SEntityFrame& frame = b->pEntities->Frame();
    frame.decals = b->pDecals.get();
    frame.wind = &b->Wind;
    frame.now = 1700;
    frame.cameraDirection = D3DXVECTOR3(0.0f, -std::sin(pitch), std::cos(pitch));
    b->pEntities->SetDrawList(&b->List);
    return b;
  }();
  return *bench;
}

void EntityBenchFinish() {
#if defined(VORNA_HAVE_GL)
  glFinish();
#endif
}

void EntityBenchDepthStates(CW3Device* d) {
  d->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderStateCached(D3DRS_ZENABLE, TRUE);
  d->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
}

// The renderer's frame: with marks, the blob shadows and rings on the
// ground, the models of both unit passes, and the bars of the selected.
DWORD EntityBenchPassesFrame(SEntityBench& b, bool marks) {
  CW3Device* d = b.pDevice;
  DWORD result = d->BeginFrame(kEntityBenchClear, nullptr, nullptr);
  if (result != XXX_OK) return result;
  CEntityRenderer& r = *b.pEntities;
  r.ResetEntityCount();
  if (marks) {
    d->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
    // As the world renderer's ground pass: the decals queued, then drawn
    // together.
    b.pDecals->BeginFrame(b.pMap.get(), {0.0f, 0.0f, kEntityBenchMapSide - 1.0f, kEntityBenchMapSide - 1.0f});
    b.pDecals->SetDeferring(true);
    b.pDecals->SetPass(0);
    b.pDecals->ClearQueue();
    r.SetGroundPass(true);
    r.DrawBlobShadows();
    r.SetGroundPass(false);
    r.DrawSelectionMarks(false);
    b.pDecals->SetDeferring(false);
    b.pDecals->FlushQueue(0, 0, true);
  }
  EntityBenchDepthStates(d);
  d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  r.DrawEntities(false, true);
  r.DrawEntities(true, false);
  d->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  if (marks) {
    for (const auto& v : b.Visuals) {
      if ((v->visual.m_SelectedBy & 1) == 0) continue;
      SEntityVisual visual;
      if (!ReadEntityVisual(v->visual, 0, &visual)) continue;
      visual.server = &v->record;
      visual.overlay = 1;
      r.DrawStatusBars(visual);
    }
  }
  result = d->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  if (result == XXX_OK) EntityBenchFinish();
  return result;
}

// The same models drawn directly: each object posed and drawn with the
// entity's world matrix.
DWORD EntityBenchLoopFrame(SEntityBench& b) {
  CW3Device* d = b.pDevice;
  DWORD result = d->BeginFrame(kEntityBenchClear, nullptr, nullptr);
  if (result != XXX_OK) return result;
  EntityBenchDepthStates(d);
  for (const auto& v : b.Visuals) {
    CW3Object* object = v->instance.pObject;
    object->SetAnimPosition(0, 0.0f, 1700);
    result = object->Draw(v->visual.m_World, 0xFFFFFFFFu, 1.0f, 1.0f);
    if (result != XXX_OK) return result;
  }
  result = d->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  if (result == XXX_OK) EntityBenchFinish();
  return result;
}

void BM_EntityPassesAgainstLoop(benchmark::State& state) {
  SEntityBench& b = EntityBench();
  if (!b.strError.empty()) {
    state.SkipWithError(b.strError.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration loopTime{};
  Clock::duration passesTime{};
  Clock::duration modelsTime{};
  DWORD result = XXX_OK;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    result = EntityBenchLoopFrame(b);
    const Clock::time_point afterLoop = Clock::now();
    if (result == XXX_OK) result = EntityBenchPassesFrame(b, true);
    const Clock::time_point afterPasses = Clock::now();
    if (result == XXX_OK) result = EntityBenchPassesFrame(b, false);
    const Clock::time_point end = Clock::now();
    if (result != XXX_OK) break;
    loopTime += afterLoop - start;
    passesTime += afterPasses - afterLoop;
    modelsTime += end - afterPasses;
  }
  if (result != XXX_OK) {
    state.SkipWithError(EntityBenchFailed("a frame failed", result).c_str());
    return;
  }
  const double loop = std::chrono::duration<double>(loopTime).count();
  const double passes = std::chrono::duration<double>(passesTime).count();
  const double models = std::chrono::duration<double>(modelsTime).count();
  const double frames = static_cast<double>(state.iterations());
  state.counters["loop_ms"] = loop * 1000.0 / frames;
  state.counters["passes_ms"] = passes * 1000.0 / frames;
  state.counters["models_ms"] = models * 1000.0 / frames;
  state.counters["passes_over_loop"] = loop > 0.0 ? passes / loop : 0.0;
  state.counters["models_over_loop"] = loop > 0.0 ? models / loop : 0.0;
  state.counters["entities_drawn"] = static_cast<double>(b.pEntities->GetEntityCount());
}
BENCHMARK(BM_EntityPassesAgainstLoop)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
