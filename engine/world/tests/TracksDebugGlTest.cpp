// Tracks and debug shapes drawn by the OpenGL backend at 128 x 128 against
// a reference picture, and the same frame's calls on the recording
// backend. The scene: an 8 x 8-cell map whose right half is a pond, seen
// straight from above at a fixed game time: footprints on the dry half,
// water rings on the pond, a dust puff, snow from a fixed layout of flakes,
// and debug shapes of each kind that needs no model or font (the three
// solid meshes, an arrow, both circles, a line). The pictures are small ones made here. Skipped without the
// OpenGL backend or a display.
//
// VORNA_TRACKS_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/W3DebugShape.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/tests/GoldenPicture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/DebugShapeRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/TrackRenderer.h"
#include "engine/world/WeatherRenderer.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "gameserver/server/WeatherControl.h"
#include "engine/world/tests/WeatherParticleStub.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "VornaTestPaths.h"
#include "files/DebugGfxElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "particles/effect/ParticleRandom.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "tools/model/ModelText.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/terrain/Terrain.h"

namespace {

constexpr LONG kTrackSide = 8;
constexpr UINT kTrackPixels = 128;
constexpr int kTrackTexels = 16;
constexpr DWORD kTrackNow = 1000;

// An uncompressed 32-bit TGA of 16 x 16 texels, top row first, from a
// function of the texel's centre (0 to 1 on both axes) giving ARGB.
template <class F>
std::vector<BYTE> PictureTga(F&& colourAt) {
  std::vector<BYTE> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kTrackTexels, 0, kTrackTexels, 0, 32, 0x28};
  for (int y = 0; y < kTrackTexels; ++y) {
    for (int x = 0; x < kTrackTexels; ++x) {
      const DWORD argb = colourAt((x + 0.5f) / kTrackTexels, (y + 0.5f) / kTrackTexels);
      for (int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<BYTE>(argb >> shift));
    }
  }
  return bytes;
}

float Radius(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f); }

// Flakes at fixed places over the map: 48 of them, scattered by a small
// pattern of steps, at three heights.
class CTracksSceneFlakes final : public CWeatherParticleStub {
 public:
  int GetParticleCount() const override { return kFlakes; }
  void GetParticle(int i, float* x, float* y, float* z) const override {
    *x = 0.3f + static_cast<float>((i * 29) % 73) / 10.0f;
    *y = 1.0f + static_cast<float>(i % 3);
    *z = 0.3f + static_cast<float>((i * 17) % 71) / 10.0f;
  }
  static constexpr int kFlakes = 48;
};

class TracksDebugGlTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    Release();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_pWeather.reset();
    m_pControl.reset();
    g_lGameRecordState = 0;
    m_pShapes.reset();
    m_pTracks.reset();
    for (std::unique_ptr<CW3DebugShape>& mesh : m_apMeshes) mesh.reset();
    if (m_pFootprint != nullptr) m_pFootprint->Release();
    m_pFootprint = nullptr;
    m_pSprites.reset();
    m_pDecals.reset();
    m_pMap.reset();
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
    g_ParticleRandomTable.SetOffset(0);
  }

  void MakePictures() {
    // A ring, a soft puff, a small square mark, a thin circle and an arrow
    // pointing to the bottom, as the sample pictures are; the edge texels
    // stay clear, since the decals clamp their texture.
    m_Pictures.Put(kTrackWaterRingTexture, PictureTga([](float u, float v) -> DWORD {
      const float r = Radius(u, v);
      return r > 0.3f && r < 0.42f ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }));
    m_Pictures.Put(kTrackDustTexture, PictureTga([](float u, float v) -> DWORD {
      const float r = Radius(u, v);
      return r < 0.45f ? (static_cast<DWORD>(255.0f * (1.0f - r / 0.45f)) << 24) | 0xD0B080u : 0u;
    }));
    for (const char* name : {kWeatherSnowTexture, kWeatherRainTexture, kWeatherGroundRainTexture}) {
      m_Pictures.Put(name, PictureTga([](float u, float v) -> DWORD {
        const float r = Radius(u, v);
        return r < 0.4f ? (static_cast<DWORD>(255.0f * (1.0f - r / 0.4f)) << 24) | 0xFFFFFFu : 0u;
      }));
    }
    m_Pictures.Put(kTrackNodeTexture, PictureTga([](float, float) -> DWORD { return 0xFFFFFFFFu; }));
    m_Pictures.Put(kDebugCircleTexture, PictureTga([](float u, float v) -> DWORD {
      const float r = Radius(u, v);
      return r > 0.36f && r < 0.44f ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }));
    m_Pictures.Put(kDebugArrowTexture, PictureTga([](float u, float v) -> DWORD {
      v = 1.0f - v;
      const bool shaft = std::fabs(u - 0.5f) < 0.08f && v > 0.35f && v < 0.94f;
      const bool head = v > 0.06f && v <= 0.35f && std::fabs(u - 0.5f) < (v - 0.06f) * 1.3f;
      return shaft || head ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }));
  }

  // A foot: an oval with a gap across it.
  CW3Texture* MakeFootprint() {
    CW3Texture* texture = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(&texture, kTrackTexels, kTrackTexels, D3DFMT_A8R8G8B8, 1), XXX_OK);
    SW3TextureLock lock;
    if (texture == nullptr || texture->LockLevel(0, false, &lock, nullptr) != XXX_OK) return texture;
    for (int y = 0; y < kTrackTexels; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + y * lock.nPitch);
      for (int x = 0; x < kTrackTexels; ++x) {
        const float u = (x + 0.5f) / kTrackTexels - 0.5f, v = (y + 0.5f) / kTrackTexels - 0.5f;
        const bool inside = (u * u) / 0.06f + (v * v) / 0.2f < 1.0f && std::fabs(v - 0.1f) > 0.05f;
        row[x] = inside ? 0xFF302010u : 0x00000000u;
      }
    }
    texture->UnlockRect(0);
    return texture;
  }

  void MakeMap() {
    m_pMap = std::make_unique<CMap>(kTrackSide, kTrackSide, nullptr);
    CMapGrid* grid = new CMapGrid(m_pMap.get());  // the map owns it
    grid->InitPlayerViews(1u);
    CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
    for (LONG y = 0; y < kTrackSide; ++y) {
      for (LONG x = 0; x < kTrackSide; ++x) {
        view->GetCell(x, y)->ucLitCount = 1;
        if (x >= kTrackSide / 2) m_pMap->GetCell(x, y)->ucFlags |= kTerrainCellWater;
      }
    }
    m_Area.pMap = m_pMap.get();
    m_Area.iLastRow = kTrackSide - 1;
    m_Area.iLastX = kTrackSide - 1;
    m_Area.dwCellTotal = kTrackSide * kTrackSide;
    for (LONG y = 0; y < kTrackSide; ++y) {
      m_Area.aiSpans[y][0] = 0;
      m_Area.aiSpans[y][1] = kTrackSide - 1;
    }
    m_Type.fFootstepSize = 0.8f;
    m_Type.fFootstepDistance = 0.25f;
    FootprintPool& pool = m_pMap->m_pTerrain->GetFootprints();
    // A walk of four steps on the dry half, rings of two steps in the pond,
    // a puff on marked dry ground.
    for (int i = 0; i < 4; ++i) {
      pool.Add(kFootprintSoft | static_cast<DWORD>(i & 1), 200 + 100 * i, &m_Type, 1.5f + 0.6f * i, 0.0f,
               2.0f + 0.3f * i, 60.0f);
    }
    pool.Add(kFootprintWater, 300, &m_Type, 5.5f, 0.0f, 2.5f, 0.0f);
    pool.Add(kFootprintWater | 1, 600, &m_Type, 6.2f, 0.0f, 5.0f, 90.0f);
    pool.Add(kFootprintMarked, 700, &m_Type, 2.0f, 0.0f, 5.5f, 0.0f);
  }

  void DrawShapes() {
    CDebugShapeRenderer& s = *m_pShapes;
    auto shape = [](BYTE kind, float x, float y, float size, DWORD colour) {
      CDebugDrawable d;
      d.kind = kind;
      d.x = x;
      d.y = y;
      d.size = size;
      d.colour = colour;
      return d;
    };
    s.DrawDrawable(shape(0, 1.0f, 7.0f, 0.25f, 0xFFFF4040u));
    s.DrawDrawable(shape(1, 2.0f, 7.0f, 0.25f, 0xFF40FF40u));
    s.DrawDrawable(shape(2, 3.0f, 7.0f, 0.25f, 0xFF4040FFu));
    CDebugDrawable arrow = shape(3, 1.0f, 1.0f, 1.0f, 0xFFFFFF00u);
    arrow.direction[0] = 1.0f;
    s.DrawDrawable(arrow);
    CDebugDrawable decalCircle = shape(4, 3.0f, 6.0f, 0.3f, 0xFFFF80FFu);
    decalCircle.flag = 1;
    s.DrawDrawable(decalCircle);
    s.DrawDrawable(shape(4, 5.0f, 6.5f, 0.3f, 0xFF80FFFFu));
    CDebugDrawable line = shape(7, 0.5f, 0.5f, 0.0f, 0xFFFFFFFFu);
    line.x2 = 7.5f;
    line.y2 = 0.5f;
    s.DrawDrawable(line);
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kTrackPixels, kTrackPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    InitFastMathTables();
    g_ParticleRandomTable.SetOffset(0);
    MakePictures();
    MakeMap();
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    EXPECT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_pSprites = std::make_unique<CW3SpriteBatch>();
    EXPECT_EQ(m_pSprites->Init(m_pDevice, 200), XXX_OK);
    m_pFootprint = MakeFootprint();
    m_pTracks = std::make_unique<CTrackRenderer>();
    EXPECT_EQ(m_pTracks->Init(m_pDevice, m_pDecals.get(), m_pSprites.get(), &m_Pictures), 0x48000u);
    m_pTracks->SetFootprintTextureResolver([this](const SEntityType*) { return m_pFootprint; });
    static constexpr INT kMeshKinds[3] = {2, 3, 1};
    CW3DebugShape* meshes[3] = {};
    for (int i = 0; i < 3; ++i) {
      m_apMeshes[i] = std::make_unique<CW3DebugShape>();
      m_apMeshes[i]->Attach(m_pDevice, kMeshKinds[i]);
      m_apMeshes[i]->RestoreDeviceData();
      meshes[i] = m_apMeshes[i].get();
    }
    m_pControl = std::make_unique<CWeatherControl>();
    m_pControl->Release();  // the snow emitter alone
    m_pControl->m_pSnow = new CWeatherEmitter(new CTracksSceneFlakes());
    m_pControl->m_pSnow->AddPair(0.09f, 0.09f);
    m_pControl->m_pSnow->m_ucAlpha = 0xE0;
    m_pWeather = std::make_unique<CWeatherRenderer>();
    EXPECT_EQ(m_pWeather->Init(m_pDevice, m_pSprites.get(), &m_Pictures, m_pControl.get()), 0x48000u);
    m_pWeather->SetView(&m_Area);
    g_lGameRecordState = kGameRecordStateWeather;
    m_pShapes = std::make_unique<CDebugShapeRenderer>();
    m_pShapes->Init(nullptr, m_pDevice);
    m_pShapes->SetShapes(meshes, m_pDecals.get(), m_pSprites.get());
    EXPECT_EQ(m_pShapes->LoadTextures(&m_Pictures), 0u);

    BeginTopDownFrame(0xFF405030u, true);
    m_pTracks->DrawFootprints(kTrackNow, m_pMap.get(), &m_Area, 0);
    m_pTracks->DrawWaterRings(kTrackNow, m_pMap.get(), &m_Area, 0);
    m_pTracks->DrawDustPuffs(kTrackNow, m_pMap.get(), &m_Area, 0);
    m_pWeather->Draw(0.0f, D3DVECTOR{4.0f, 10.0f, -4.0f}, m_pMap.get(), 0xFFC0C0C0u, nullptr, 0);
    DrawShapes();

    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kTrackPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  // A frame seen straight down on the map's middle (4, 0, -4), z up on the
  // screen, cleared to `clear`, blending by alpha without depth; the decals
  // take the whole map.
  void BeginTopDownFrame(DWORD clear, bool lightingOff) {
    const D3DXMATRIX view(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -4, 4, 10, 1);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 1.0f, 100.0f);
    m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(m_pDevice->BeginFrame(clear, nullptr, nullptr), XXX_OK);
    m_pDevice->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
    if (lightingOff) m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDecals->BeginFrame(m_pMap.get(), {0.0f, 0.0f, kTrackSide - 1.0f, kTrackSide - 1.0f});
  }

  // Four arrows of the sample arrow picture, one per quarter of the
  // frame, each centred in its quarter and pointing along its direction.
  SGoldenPicture DrawSampleArrows(const float (*directions)[2], int count) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kTrackPixels, kTrackPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    InitFastMathTables();
    const std::string debug = std::string(VORNA_SOURCE_DIR) + "/data/textures/debug/";
    m_Pictures.Put(kDebugArrowTexture, SampleTga(debug + "vector.picture.txt"));
    m_Pictures.Put(kDebugCircleTexture, SampleTga(debug + "circle.picture.txt"));
    MakeMap();
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    EXPECT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    CW3DebugShape* meshes[3] = {};
    m_pShapes = std::make_unique<CDebugShapeRenderer>();
    m_pShapes->Init(nullptr, m_pDevice);
    m_pShapes->SetShapes(meshes, m_pDecals.get(), nullptr);
    EXPECT_EQ(m_pShapes->LoadTextures(&m_Pictures), 0u);
    BeginTopDownFrame(0xFF000000u, false);
    for (int i = 0; i < count; ++i) {
      CDebugDrawable arrow;
      arrow.kind = 3;
      arrow.size = kArrowSize;
      arrow.colour = 0xFFFFFFFFu;
      arrow.direction[0] = directions[i][0];
      arrow.direction[1] = directions[i][1];
      // Starting half its length back from its quarter's middle.
      arrow.x = ArrowMiddle(i % 2) - directions[i][0] * kArrowSize / 2.0f;
      arrow.y = ArrowMiddle(i / 2) - directions[i][1] * kArrowSize / 2.0f;
      m_pShapes->DrawDrawable(arrow);
    }
    picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kTrackPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }
  static constexpr float kArrowSize = 2.5f;
  // The map coordinate of the middle of quarter 0 or 1 along an axis.
  static float ArrowMiddle(int half) { return half == 0 ? 2.0f : 6.0f; }
  // Its pixel: the camera sees 10 x tan(0.4) cells either side of the
  // map's middle.
  static float ArrowMiddlePixel(int half) {
    return kTrackPixels / 2.0f + (ArrowMiddle(half) - 4.0f) * (kTrackPixels / 2.0f) / (10.0f * std::tan(0.4f));
  }
  static std::vector<BYTE> SampleTga(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SModelPicture sample;
    SModelTextError error;
    EXPECT_EQ(ModelPictureParse(text.data(), text.size(), &sample, &error), XXX_OK) << path;
    std::vector<BYTE> bytes;
    EXPECT_EQ(ModelPictureToTga(sample, &bytes), XXX_OK) << path;
    return bytes;
  }

  CObjectFileSource m_Pictures;
  std::unique_ptr<CMap> m_pMap;
  CVisibleArea m_Area;
  SEntityType m_Type;
  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  std::unique_ptr<CW3SpriteBatch> m_pSprites;
  std::unique_ptr<CTrackRenderer> m_pTracks;
  std::unique_ptr<CW3DebugShape> m_apMeshes[3];
  std::unique_ptr<CDebugShapeRenderer> m_pShapes;
  std::unique_ptr<CWeatherControl> m_pControl;
  std::unique_ptr<CWeatherRenderer> m_pWeather;
  CW3Texture* m_pFootprint = nullptr;
};

}  // namespace

TEST_F(TracksDebugGlTest, TheSceneOnTheRecordingBackend) {
  XxxD3DNullClearCalls();
  DrawScene(false);
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  // Four footprints and the rings as ground decals, the puff through the
  // sprite batch, then the shapes.
  ASSERT_GE(draws.size(), 10u);
  const std::vector<SXxxD3DDraw> again = (XxxD3DNullClearCalls(), Release(), DrawScene(false), XxxD3DNullDraws());
  // The same game time gives the same calls.
  ASSERT_EQ(again.size(), draws.size());
  for (size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(again[i].method, draws[i].method) << i;
    EXPECT_EQ(again[i].primitiveCount, draws[i].primitiveCount) << i;
  }
}

TEST_F(TracksDebugGlTest, TheSceneMatchesItsReferencePicture) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  const SGoldenPicture picture = DrawScene(true);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kTrackPixels));
  vorna_world_golden::ExpectMatchesReference(picture, "tracks_debug_scene", "VORNA_TRACKS_GOLDEN_REMAKE");
}

TEST_F(TracksDebugGlTest, SampleArrowsPointAlongTheirDirections) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  // Map x runs to the right of the frame and map y down it. Seen along its
  // direction from its quarter's middle, an arrow's lit pixels reach half
  // its length either way, and its head's wings (the pixels well off its
  // shaft) lie ahead.
  static constexpr float kDirections[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.6f, -0.8f}};
  const SGoldenPicture picture = DrawSampleArrows(kDirections, 4);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kTrackPixels));
  const int half = static_cast<int>(kTrackPixels) / 2;
  const double pixelsPerCell = (kTrackPixels / 2.0) / (10.0 * std::tan(0.4));
  const double length = kArrowSize * pixelsPerCell;
  for (int i = 0; i < 4; ++i) {
    const int x0 = (i % 2) * half, y0 = (i / 2) * half;
    double wingsAlong = 0.0, wings = 0.0, nearest = 1e9, farthest = -1e9;
    for (int y = y0; y < y0 + half; ++y) {
      for (int x = x0; x < x0 + half; ++x) {
        const unsigned char* p = &picture.bgra[(static_cast<size_t>(y) * kTrackPixels + x) * 4];
        if (p[0] + p[1] + p[2] < 3 * 128) continue;
        const double dx = x + 0.5 - ArrowMiddlePixel(i % 2), dy = y + 0.5 - ArrowMiddlePixel(i / 2);
        const double along = dx * kDirections[i][0] + dy * kDirections[i][1];
        const double across = dx * kDirections[i][1] - dy * kDirections[i][0];
        nearest = std::min(nearest, along);
        farthest = std::max(farthest, along);
        if (std::fabs(across) > 0.12 * length) {
          wingsAlong += along;
          wings += 1.0;
        }
      }
    }
    ASSERT_GT(wings, 10.0) << "arrow " << i << " has no head";
    EXPECT_GT(wingsAlong / wings, 0.2 * length) << "arrow " << i << " points backwards";
    EXPECT_NEAR(farthest, length / 2.0, 3.0) << "arrow " << i;
    EXPECT_NEAR(nearest, -length / 2.0, 3.0) << "arrow " << i;
  }
}
