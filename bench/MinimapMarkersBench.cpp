// The markers pass of the map view's minimap overlay: 1,000 units of three
// classes and resources standing on a 256 x 256 map of the tests' world, the
// resource clusters (the gold mines, which also give the clusters' marker
// image) and the camera view outline, drawn into the 192 x 192 markers layer
// each frame. The baseline is a plain loop written here that walks
// the same entity list and fills the same rectangles and outline into a
// layer of the same size. Goal: the markers pass takes at most 1.5 times the plain loop.
// The visible area of a view that reaches the 9,216-cell cap is reported
// alongside, without a goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/system/FloatRounding.h"
#include "engine/camera/W3Camera.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/MapRectQuery.h"
#include "world/map/Map.h"
#include "world/map/MinimapMarkers.h"
#include "world/map/VisibleArea.h"
#include "world/map/W3Minimap.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

constexpr int kMarkerBenchUnits = 1000;
constexpr LONG kMarkerBenchPicture = 192;
constexpr LONG kMarkerBenchMapSide = 256;
constexpr DWORD kMarkerFlags = MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3 | MINIMAP_RESOURCES | MINIMAP_VIEW;
constexpr float kViewCorners[4][2] = {{40.0f, 48.0f}, {160.0f, 40.0f}, {184.0f, 144.0f}, {24.0f, 152.0f}};

// The clusters' marker image: one opaque texel.
class COneTexelImage : public IMinimapImageSource {
 public:
  bool LockImage(LONG, SMinimapTexels* texels) override {
    texels->pBits = reinterpret_cast<const BYTE*>(&m_dwTexel);
    texels->dwSize = 4;
    texels->iWidth = 1;
    texels->iHeight = 1;
    texels->iPitch = 4;
    texels->dwFormat = D3DFMT_A8R8G8B8;
    return true;
  }
  void UnlockImage(LONG) override {}

 private:
  DWORD m_dwTexel = 0xFFE0C040u;
};

// Units of the three classes spread over the world, and some resources.
void PlaceMarkerUnits(CTestWorld& world) {
  const WORD types[] = {TT_SOLDIER, TT_BUILDING, TT_TREE};
  for (WORD type : types) {
    world.Type(type).dwFlags2 |= 1;
    world.Type(type).dwMinimapColor = 0x00406080u + type;
  }
  SEntityType& gold = world.Type(TT_GOLDMINE);
  gold.dwFlags2 |= 1;
  gold.etiIndex.dwUniqueId = kMinimapClusterTypeId;
  gold.iMinimapImage = 1;
  gold.OnHarvestShell = std::make_unique<OnHarvestShell>();
  gold.OnHarvestShell->cResourceType = 0;
  // The look-up by unique id learns the gold mine's new id.
  SetGlobalEntityTypes(&world.Type(1) - 1, kTestTypeCount);
  for (int i = 0; i < kMarkerBenchUnits; ++i) {
    // Half cells over the whole map.
    const CellPos cell{static_cast<SHORT>(4 + (i * 37) % 500), static_cast<SHORT>(4 + (i * 53) % 500), 0};
    const WORD type = i % 50 == 0 ? TT_GOLDMINE : types[i % 3];
    world.Manager().CreateEntityAt(1, world.MapEntity(), cell, type, static_cast<BYTE>(i % kTestPlayerCount), nullptr,
                                   0, nullptr, 0.0f);
  }
}

template <class Frame>
void RunOnWorld(benchmark::State& state, Frame frame) {
  EnsureShapeTable();
  GameServer* server = StartTestGameServer();
  COneTexelImage image;
  IMinimapImageSource* before = SetMinimapImageSource(&image);
  {
    CTestWorld world({0, 1, 2}, kMarkerBenchMapSide);
    server->m_pAttributeContainer->MakeCurrent();
    server->m_iServerFrame = 1;
    PlaceMarkerUnits(world);
    W3Minimap minimap;
    minimap.Create(world.Map(), kMarkerBenchPicture, kMarkerBenchPicture, 1);
    minimap.SetViewCorners(kViewCorners);
    minimap.BuildResourceClusters();
    std::vector<DWORD> picture(kMarkerBenchPicture * kMarkerBenchPicture);
    frame(state, world, minimap, picture);
  }
  SetMinimapImageSource(before);
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
}

void BM_MinimapMarkersPass(benchmark::State& state) {
  RunOnWorld(state, [](benchmark::State& s, CTestWorld&, W3Minimap& minimap, std::vector<DWORD>& picture) {
    // One update sets the projection; the pass then runs on its own.
    minimap.Update(picture.data(), kMarkerBenchPicture, kMarkerBenchPicture, kMarkerBenchPicture * 4,
                   D3DFMT_X8R8G8B8, kMarkerFlags, nullptr);
    for (auto _ : s) {
      minimap.DrawMarkers(kMarkerFlags);
      benchmark::DoNotOptimize(minimap.GetMarkersLayer());
    }
  });
}

void BM_MinimapMarkersPlainLoop(benchmark::State& state) {
  RunOnWorld(state, [](benchmark::State& s, CTestWorld& world, W3Minimap& minimap, std::vector<DWORD>& picture) {
    // The projection of the pass, taken from one update.
    minimap.Update(picture.data(), kMarkerBenchPicture, kMarkerBenchPicture, kMarkerBenchPicture * 4,
                   D3DFMT_X8R8G8B8, kMarkerFlags, nullptr);
    const SMinimapProjection projection = minimap.GetProjection();
    std::vector<DWORD> layer(kMarkerBenchPicture * kMarkerBenchPicture);
    for (auto _ : s) {
      std::fill(layer.begin(), layer.end(), 0u);
      for (SEntity* e : MapRectQuery(*world.Map(), nullptr)) {
        // The same rectangle as the pass: the footprint centred on the
        // marker position.
        const SEntityType* type = e->pType;
        float sizeX = 0.0f, sizeY = 0.0f;
        if (type->SquareBaseShell) {
          if (const CGridShape* shape = type->SquareBaseShell->GetFootprintShape(0.0f)) {
            sizeX = static_cast<float>(shape->ucSizeX) / 2.0f;
            sizeY = static_cast<float>(shape->ucSizeY) / 2.0f;
          }
        }
        const float x = (e->fpCenterPos.x + type->VisualObject.afCorrect[1]) / 2.0f;
        const float y = (e->fpCenterPos.y + type->VisualObject.afCorrect[2]) / 2.0f;
        const float dw = sizeX / projection.Sx(), dh = sizeY / projection.Sy();
        const LONG x0 = XxxFloatToInt((x - projection.Ox()) / projection.Sx() - dw / 2.0f);
        const LONG y0 = XxxFloatToInt((y - projection.Oy()) / projection.Sy() - dh / 2.0f);
        const LONG x1 = std::min<LONG>(x0 + XxxFloatToInt(dw), kMarkerBenchPicture - 1);
        const LONG y1 = std::min<LONG>(y0 + XxxFloatToInt(dh), kMarkerBenchPicture - 1);
        const DWORD colour = type->dwMinimapColor | 0xFF000000u;
        for (LONG py = std::max<LONG>(y0, 0); py <= y1; ++py)
          for (LONG px = std::max<LONG>(x0, 0); px <= x1; ++px)
            layer[static_cast<std::size_t>(py * kMarkerBenchPicture + px)] = colour;
      }
      const SMinimapLayer target = {layer.data(), kMarkerBenchPicture, kMarkerBenchPicture};
      for (int i = 0; i < 4; ++i) {
        const auto at = [&](int c, LONG* px, LONG* py) {
          *px = XxxFloatToInt((kViewCorners[c][0] - projection.Ox()) / projection.Sx());
          *py = XxxFloatToInt((kViewCorners[c][1] - projection.Oy()) / projection.Sy());
        };
        LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        at(i, &x0, &y0);
        at((i + 1) % 4, &x1, &y1);
        MinimapDrawLine(target, x0, y0, x1, y1, 0xFFFFFFFFu);
      }
      benchmark::DoNotOptimize(layer.data());
    }
  });
}

void BM_ComputeVisibleAreaAtTheCap(benchmark::State& state) {
  SMapChainOwner owner;
  CMap map(256, 256, &owner);
  for (LONG y = 0; y < 256; ++y)
    for (LONG x = 0; x < 256; ++x) map.GetCellSummary(x, y)->fAvgHeight = static_cast<float>((x + y) % 3) * 0.5f;
  map.m_fLowestHeight = 0.0f;
  map.m_fHighestHeight = 1.0f;
  CW3Camera camera;
  camera.m_bLimitsEnabled = 0;
  camera.SetPosition(128.0f, 0.0f, 128.0f);
  camera.SetAngles(89.0f, 0.0f);
  camera.SetDistance(200.0f);
  camera.SetFieldOfView(60.0f);
  const LONG viewport[4] = {0, 0, 1280, 1024};
  auto area = std::make_unique<CVisibleArea>();
  for (auto _ : state) {
    ComputeVisibleArea(area.get(), &map, &camera, viewport);
    benchmark::DoNotOptimize(area->dwCellTotal);
  }
  state.counters["cells"] = static_cast<double>(area->dwCellTotal);
}

}  // namespace

BENCHMARK(BM_MinimapMarkersPass)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_MinimapMarkersPlainLoop)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ComputeVisibleAreaAtTheCap)->Unit(benchmark::kMicrosecond);
