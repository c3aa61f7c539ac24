// The map view's picks over 2,000 drawn units, each shown by a loaded model
// whose bounding spheres it is tested with: the box pick (the pick rules
// with the frustum test of every unit) and the hover pick (the rules with the
// ray test), each beside a plain loop that tests the same spheres against
// the same volume and only counts the hits. Goal: each pick at most 1.5 times
// its plain loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "game/interface/Picking.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"

namespace {

constexpr int kUnits = 2000;
constexpr LONG kViewWidth = 1280;
constexpr LONG kViewHeight = 1024;

// Footprint sizes of the sample types (worker, soldier, archer, knight,
// cavalry, siege, hero, flyer) and the heights of their models.
constexpr LONG kFootprints[] = {1, 1, 1, 2, 2, 3, 2, 4};
constexpr float kHeights[] = {1.9f, 2.0f, 2.0f, 2.2f, 2.4f, 3.0f, 2.5f, 1.5f};

// A box model of half width h and the height, loaded.
void BenchBoxModel(CW3Object* object, float h, float height) {
  CW3Mesh mesh;
  for (int i = 0; i < 8; ++i) {
    mesh.m_Positions.push_back(SW3Float3{i & 1 ? h : -h, i & 2 ? height : 0.0f, i & 4 ? h : -h});
    mesh.m_Corners.push_back(SW3Corner{i, 0, 0});
  }
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    mesh.m_Triangles.push_back(SW3Triangle{{f[0], f[1], f[2]}, 0});
    mesh.m_Triangles.push_back(SW3Triangle{{f[0], f[2], f[3]}, 0});
  }
  CW3ModelData data;
  data.m_Meshes.push_back(mesh);
  object->InitFromModel(nullptr, nullptr, "bench box", data, {}, false, 0, nullptr);
}

// The facts of every unit, looked up by its place in the table.
class CBenchWorld : public IPickWorld {
 public:
  const SPickFacts* GetFacts(SEntity* entity) override { return &m_Facts[static_cast<std::size_t>(entity - m_pFirst)]; }
  const SEntity* m_pFirst = nullptr;
  std::vector<SPickFacts> m_Facts;
};

struct SScene {
  std::vector<SEntityType> types;
  // One model and one visual showing it for each type.
  CW3Object models[std::size(kFootprints)];
  CW3ObjectInstance instances[std::size(kFootprints)];
  CW3Entity visuals[std::size(kFootprints)];
  std::unique_ptr<SEntity[]> entities = std::make_unique<SEntity[]>(kUnits);
  std::vector<SEntity*> drawn;
  CBenchWorld world;
  D3DXMATRIX view;
  D3DXMATRIX projection;

  SScene() {
    types.resize(std::size(kFootprints));
    for (std::size_t i = 0; i < types.size(); ++i) {
      types[i].SquareBaseShell = std::make_unique<SquareBaseShell>();
      types[i].SquareBaseShell->iWidth = kFootprints[i];
      types[i].SquareBaseShell->iHeight = kFootprints[i];
      BenchBoxModel(&models[i], 0.4f * static_cast<float>(kFootprints[i]), kHeights[i]);
      instances[i] = CW3ObjectInstance{&models[i], 0};
      visuals[i].m_Views.assign(1, SW3EntityView{});
      visuals[i].m_pView = &visuals[i].m_Views[0];
      visuals[i].m_Views[0].pAnim = &instances[i];
    }
    // Units spread over the 120 x 120 cells around the camera's target,
    // owned by four players, a quarter of them gathering workers.
    DWORD seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFu;
    };
    world.m_pFirst = entities.get();
    for (int i = 0; i < kUnits; ++i) {
      SEntity* entity = &entities[static_cast<std::size_t>(i)];
      entity->pType = &types[static_cast<std::size_t>(i) % types.size()];
      entity->pVisual = &visuals[static_cast<std::size_t>(i) % types.size()];
      entity->fpCenterPos = Vec3{static_cast<float>(next() % 240), static_cast<float>(next() % 240), 0.0f};
      entity->fpPos = entity->fpCenterPos;
      SPickFacts facts;
      facts.bSelectableNow = true;
      facts.ucOwner = static_cast<BYTE>(i % 4);
      facts.iClass = 2;
      facts.bFriendly = facts.ucOwner == 0;
      facts.bBusyWorker = i % 4 == 1;
      facts.fY = entity->fpPos.y;
      world.m_Facts.push_back(facts);
      drawn.push_back(entity);
    }
    CW3Camera camera;
    camera.m_bLimitsEnabled = 0;
    camera.SetAngles(55.0f, 0.0f);
    camera.SetDistance(60.0f);
    camera.SetPosition(60.0f, 0.0f, 60.0f);
    camera.SetFieldOfView(32.0f);
    const RECT viewport{0, 0, kViewWidth, kViewHeight};
    view = camera.GetViewMatrix();
    projection = camera.GetProjectionMatrix(&viewport);
  }

  // The plain loop: the same spheres against the volume, counted.
  int CountHits() const {
    int hits = 0;
    for (SEntity* entity : drawn) {
      SPickSphere spheres[kPickMaxSpheres];
      const int count = PickEntitySpheres(entity, entity->pType, spheres);
      bool hit = false;
      for (int i = 0; i < count && !hit; ++i) {
        const D3DXVECTOR3& centre = spheres[i].centre;
        const float radius = spheres[i].radius;
        if (g_PickVolume.m_bBoxMode) {
          bool inside = true;
          for (const D3DXPLANE& plane : g_PickVolume.m_aPlanes) {
            if (plane.a * centre.x + plane.b * centre.y + plane.c * centre.z + plane.d <= -radius) {
              inside = false;
              break;
            }
          }
          hit = inside;
        } else {
          const D3DXVECTOR3 offset = g_PickVolume.m_vRayOrigin - centre;
          const D3DXVECTOR3& d = g_PickVolume.m_vRayDirection;
          const float b = d.x * offset.x + d.y * offset.y + d.z * offset.z;
          const float c = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z - radius * radius;
          hit = b * b - 4.0f * g_PickVolume.m_fDirectionLengthSq * c >= 0.0f;
        }
      }
      hits += hit ? 1 : 0;
    }
    return hits;
  }
};

SScene& Scene() {
  static SScene scene;
  return scene;
}

const RECT kBox{200, 150, 1000, 800};
const RECT kPoint{640, 512, 640, 512};

void BM_BoxPick(benchmark::State& state) {
  SScene& scene = Scene();
  g_PickVolume.Setup(kViewWidth, kViewHeight, scene.projection, scene.view, kBox);
  std::size_t picked = 0;
  for (auto _ : state) {
    const std::vector<SEntity*> list = PickBox(scene.world, scene.drawn, SPickSettings());
    picked = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["picked"] = static_cast<double>(picked);
}
BENCHMARK(BM_BoxPick);

void BM_BoxPlainLoop(benchmark::State& state) {
  SScene& scene = Scene();
  g_PickVolume.Setup(kViewWidth, kViewHeight, scene.projection, scene.view, kBox);
  int hits = 0;
  for (auto _ : state) {
    hits = scene.CountHits();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_BoxPlainLoop);

void BM_HoverPick(benchmark::State& state) {
  SScene& scene = Scene();
  g_PickVolume.Setup(kViewWidth, kViewHeight, scene.projection, scene.view, kPoint);
  SEntity* hover = nullptr;
  for (auto _ : state) {
    hover = PickHover(scene.world, scene.drawn, SPickSettings());
    benchmark::DoNotOptimize(hover);
  }
  state.counters["found"] = hover != nullptr ? 1 : 0;
}
BENCHMARK(BM_HoverPick);

void BM_HoverPlainLoop(benchmark::State& state) {
  SScene& scene = Scene();
  g_PickVolume.Setup(kViewWidth, kViewHeight, scene.projection, scene.view, kPoint);
  int hits = 0;
  for (auto _ : state) {
    hits = scene.CountHits();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_HoverPlainLoop);

}  // namespace
