// The weather on the recording backend: the state that shows it, empty
// emitters, the visible cells and the fog test, the rain's tilt, the
// brightened colour, the tiles, and the textures handed to the emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/WeatherRenderer.h"
#include "engine/world/tests/WeatherParticleStub.h"
#include "files/Console.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/WeatherControl.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/math/FastMath.h"
#include "world/shapes/RangeVector.h"

namespace {

// Particles at fixed places.
class CFixedParticles : public CWeatherParticleStub {
 public:
  // Keeps the last vector it was given, so a test can check what the drawer passed on, as the
  // camera tile test does with the camera's x.
  void SetSpawnVector(float x, float y, float z) override { spawn = {x, y, z}; }
  // A count of zero or more overrides the number of stored points, so a test can claim more
  // particles than it placed. The default of -1 reports the real size.
  int GetParticleCount() const override { return count >= 0 ? count : static_cast<int>(points.size()); }
  void GetParticle(int i, float* x, float* y, float* z) const override {
    // The index wraps around the stored points: with one point, indices 0, 1 and 2 all give that
    // point. The list must not be empty here, since the remainder would divide by zero. An empty
    // list with the default count reports no particles.
    const D3DVECTOR& p = points[static_cast<std::size_t>(i) % points.size()];
    *x = p.x;
    *y = p.y;
    *z = p.z;
  }
  std::vector<D3DVECTOR> points;
  int count = -1;
  D3DVECTOR spawn = {0.0f, 0.0f, 0.0f};
};

// Answers only whether a name exists, from a set the test fills, so a missing texture is made by
// leaving its name out. A null name does not exist.
class CNames : public CResourceSource {
 public:
  bool Exists(const char* name) override { return name != nullptr && names.count(name) != 0; }
  std::set<std::string> names;
};

// The map is wider than the 16 rows and columns of the visible area, so cells just outside the
// area, such as (5, 16), still exist and can be lit.
constexpr LONG kWeatherSide = 32;

class WeatherRendererTest : public W3DeviceFixture {
 protected:
  // The console and its fog variable come first, then the device, the map with its player view,
  // the visible area and the emitter, because the weather drawer is given the last ones. The scene
  // is opened before the recorded calls are cleared, so a test starts with an empty record.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    InitFastMathTables();
    InitAtanTable();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(g_pConsole->RegisterVariable("gfx_Fogshader", "0", 0, nullptr, nullptr, &m_nFog), 0u);
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pSprites = std::make_unique<CW3SpriteBatch>();
    ASSERT_EQ(m_pSprites->Init(m_pDevice, 500), XXX_OK);
    m_pMap = std::make_unique<CMap>(kWeatherSide, kWeatherSide, nullptr);
    CMapGrid* grid = new CMapGrid(m_pMap.get());  // the map owns it
    grid->InitPlayerViews(1u);
    m_pView = grid->GetPlayerView(0);
    m_pArea = std::make_unique<CVisibleArea>();
    m_pArea->iFirstRow = 0;
    m_pArea->iLastRow = 15;
    m_pArea->iFirstX = 0;
    m_pArea->iLastX = 15;
    m_pArea->dwCellTotal = 16 * 16;
    for (LONG y = 0; y < 16; ++y) {
      // Each span starts at column 1 although iFirstX is 0, so a particle over column 0 lies
      // inside the outer bounds but outside the span of its row.
      m_pArea->aiSpans[y][0] = 1;
      m_pArea->aiSpans[y][1] = 15;
    }
    m_Control.Release();  // our own emitter only
    // The raw pointer stays in the fixture only so that tests can move the points after the
    // emitter has been given the particles. It must not be used after m_Control.Release().
    m_pParticles = new CFixedParticles();
    m_Control.m_pSnow = new CWeatherEmitter(m_pParticles);
    m_Control.m_pSnow->AddPair(0.5f, 0.25f);
    m_Control.m_pSnow->m_ucAlpha = 0x80;
    m_Weather.Init(m_pDevice, m_pSprites.get(), nullptr, &m_Control);
    m_Weather.SetView(m_pArea.get());
    g_lGameRecordState = kGameRecordStateWeather;
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    XxxD3DNullClearCalls();
  }
  // The scene ends and the sprites go while the device still exists, since the base class closes
  // it last. The record state is a global and is set back to 0 so that it does not reach the next
  // test.
  void TearDown() override {
    m_pDevice->GetD3DDevice()->EndScene();
    g_lGameRecordState = 0;
    m_Control.Release();
    m_pSprites.reset();
    m_pMap.reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3DeviceFixture::TearDown();
  }
  void Fog(const char* value) { ASSERT_EQ(g_pConsole->SetVariableText(m_nFog, value), 0u); }
  // The sprites drawn by one frame.
  UINT DrawnQuads(D3DVECTOR camera = {0.0f, 0.0f, 0.0f}) {
    XxxD3DNullClearCalls();
    // Frame() reads the vertex buffer from its start, so each frame has to write its first sprite
    // at position 0.
    m_pSprites->SetCursor(0);
    m_Weather.Draw(0.0f, camera, m_pMap.get(), 0x00102030u, nullptr, 0);
    UINT quads = 0;
    for (const SXxxD3DDraw& d : XxxD3DNullDraws()) {
      // A sprite is two triangles, so a draw of 6 primitives counts as 3 sprites.
      if (d.method == "DrawIndexedPrimitive") quads += d.primitiveCount / 2;
    }
    return quads;
  }
  // Their centres, for frames that fit the batch at once.
  std::vector<D3DVECTOR> Frame(D3DVECTOR camera = {0.0f, 0.0f, 0.0f}) {
    const UINT quads = DrawnQuads(camera);
    // A frame with more sprites than the batch holds would not be in the buffer as a whole, and
    // the centres read below would not be those of all its sprites.
    EXPECT_LE(quads, static_cast<UINT>(m_pSprites->GetQuadCapacity()));
    std::vector<D3DVECTOR> out;
    if (quads == 0) return out;
    void* data = nullptr;
    EXPECT_EQ(m_pSprites->GetVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const SW3SpriteVertex* v = static_cast<const SW3SpriteVertex*>(data);
    for (UINT q = 0; q < quads; ++q) {
      D3DVECTOR c = {0.0f, 0.0f, 0.0f};
      // The mean of the four corners is the sprite's centre whatever its size or tilt, so tests
      // can compare it with the particle's place directly.
      for (int k = 0; k < 4; ++k) {
        c.x += v[q * 4 + k].x / 4.0f;
        c.y += v[q * 4 + k].y / 4.0f;
        c.z += v[q * 4 + k].z / 4.0f;
      }
      out.push_back(c);
    }
    m_pSprites->GetVertexBuffer()->Unlock();
    return out;
  }

  int m_nFog = 0;
  std::unique_ptr<CW3SpriteBatch> m_pSprites;
  std::unique_ptr<CMap> m_pMap;
  std::unique_ptr<CVisibleArea> m_pArea;
  // Belongs to the grid, which the map owns, so it is valid only as long as m_pMap.
  CPlayerVisibilityLayer* m_pView = nullptr;
  CFixedParticles* m_pParticles = nullptr;
  // Declared before m_Weather and so destroyed after it: the renderer that was given this control
  // goes first.
  CWeatherControl m_Control;
  CWeatherRenderer m_Weather;
};

}  // namespace

TEST_F(WeatherRendererTest, NothingFallsOutsideTheWeatherState) {
  m_pParticles->points = {{5.5f, 3.0f, 6.5f}};
  // In any state but the weather's, nothing is drawn, yet the call still stores the camera, as the
  // two checks on GetCamera() show.
  g_lGameRecordState = 1;
  EXPECT_TRUE(Frame({7.0f, 8.0f, 9.0f}).empty());
  EXPECT_EQ(m_Weather.GetCamera().x, 7.0f);
  EXPECT_EQ(m_Weather.GetCamera().z, 9.0f);
  g_lGameRecordState = kGameRecordStateWeather;
  const std::vector<D3DVECTOR> drawn = Frame();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].x, 5.5f, 1e-4f);
  EXPECT_NEAR(drawn[0].y, 3.0f, 1e-4f);
  // The drawn z is the negated map z: a particle at 6.5 appears at -6.5.
  EXPECT_NEAR(drawn[0].z, -6.5f, 1e-4f);
  // The states are put back.
  DWORD z = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ZWRITEENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(TRUE));
}

TEST_F(WeatherRendererTest, AnEmitterWithoutParticlesOrFramesDrawsNothing) {
  EXPECT_TRUE(Frame().empty());
  m_pParticles->points = {{5.5f, 3.0f, 6.5f}};
  // The point is already in place, so the missing pair is the only reason for the empty frame.
  // With the count back at 1 the same point is drawn.
  m_Control.m_pSnow->m_ucPairCount = 0;
  EXPECT_TRUE(Frame().empty());
  m_Control.m_pSnow->m_ucPairCount = 1;
  EXPECT_EQ(Frame().size(), 1u);
}

TEST_F(WeatherRendererTest, OnlyParticlesOverVisibleCellsAndWithTheFogTestSeenOnesFall) {
  // Column 0 lies outside every span; row 16 below the last row.
  m_pParticles->points = {{5.5f, 3.0f, 6.5f}, {0.5f, 3.0f, 6.5f}, {5.5f, 3.0f, 16.5f}, {10.5f, 3.0f, 10.5f}};
  // Both cells outside the area are lit, so that under the fog test too only the area can keep
  // their particles out. Cell (0, 6) is also 5 columns from (5, 6), too far to show the particle
  // there.
  m_pView->GetCell(0, 6)->ucLitCount = 1;
  m_pView->GetCell(5, 16)->ucLitCount = 1;
  // Fog test off: unexplored cells too.
  Fog("0");
  // The two left are those over cells (5, 6) and (10, 10).
  EXPECT_EQ(Frame().size(), 2u);
  // On: only seen cells, or a seen cell 4 away.
  Fog("1");
  EXPECT_TRUE(Frame().empty());
  // Cell (5, 10) is 4 rows from the first particle but 5 columns from the one at (10, 10), so just
  // one of the two appears.
  m_pView->GetCell(5, 10)->ucLitCount = 1;  // 4 below (5, 6)
  std::vector<D3DVECTOR> drawn = Frame();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].x, 5.5f, 1e-4f);
  m_pView->GetCell(5, 10)->ucLitCount = 0;
  m_pView->GetCell(5, 11)->ucLitCount = 1;  // 5 away: not enough
  EXPECT_TRUE(Frame().empty());
  // Lights the particle's own cell. From (5, 6) it is 5 columns away, so the first particle stays
  // hidden and the count is 1, not 2.
  m_pView->GetCell(10, 10)->ucLitCount = 1;
  EXPECT_EQ(Frame().size(), 1u);
}

TEST_F(WeatherRendererTest, BadParticlesAreSkippedAndCountsAreBounded) {
  const float nan = std::nanf("");
  // One particle has a NaN x and one an infinite y. Each is skipped on its own, and the good one
  // after them is still drawn.
  m_pParticles->points = {{nan, 3.0f, 6.5f}, {5.5f, INFINITY, 6.5f}, {5.5f, 3.0f, 6.5f}};
  EXPECT_EQ(Frame().size(), 1u);
  // More than a system holds: the maximum is read.
  m_pParticles->points = {{5.5f, 3.0f, 6.5f}};
  // The reported count is 5 above the maximum while a single point is stored. The wrapped index
  // makes every read valid, so the number of sprites shows where the drawer stopped. DrawnQuads()
  // is used because so many need not fit the batch at once.
  m_pParticles->count = IWeatherParticleSystem::kMaxParticles + 5;
  EXPECT_EQ(DrawnQuads(), static_cast<UINT>(IWeatherParticleSystem::kMaxParticles));
}

TEST_F(WeatherRendererTest, CameraTilesShiftTheParticlesAroundTheCamera) {
  m_pParticles->points = {{2.5f, 3.0f, 2.5f}};
  CWeatherEmitter* snow = m_Control.m_pSnow;
  snow->m_iPlacement = CWeatherEmitter::kPlacementCamera;
  // Two tiles along x and one along z, so the single particle is drawn twice, one tile width of 4
  // apart.
  snow->SetTriple(2, 1, 1);
  snow->m_afBounds[1] = 4.0f;  // tile width along x
  snow->m_afBounds[5] = 4.0f;  // and along z
  const std::vector<D3DVECTOR> drawn = Frame({5.0f, 0.0f, 1.0f});
  // Tile origins x: 0 and 4, less 5 mod 4 = 1; z: less 1 mod 4 = 1.
  ASSERT_EQ(drawn.size(), 2u);
  // 2.5 + 0 - 1 = 1.5 for the first tile and 2.5 + 4 - 1 = 5.5 for the second. Along z the
  // remainder comes off after the sign is turned: -2.5 - 1 = -3.5.
  EXPECT_NEAR(drawn[0].x, 1.5f, 1e-4f);
  EXPECT_NEAR(drawn[1].x, 5.5f, 1e-4f);
  EXPECT_NEAR(drawn[0].z, -(2.5f + 1.0f), 1e-4f);
  EXPECT_EQ(m_pParticles->spawn.x, 5.0f);
}

TEST_F(WeatherRendererTest, TheRainsTiltFromTheTableIsTheArcTangentInDegrees) {
  const float cases[][2] = {{0.0f, -10.0f}, {1.0f, -10.0f}, {-3.0f, -10.0f}, {2.5f, -1.0f}, {10.0f, -0.5f}};
  for (const auto& c : cases) {
    // The small term keeps the divisor from being zero. For (1, -10) the quotient is 0.1 and the
    // tilt about 5.7 degrees; for (10, -0.5) it is 20 and about 87.1 degrees. The table may differ
    // by up to half a degree.
    const double direct = std::atan(-(c[0] / (c[1] + 1e-8))) * 180.0 / 3.14159265358979;
    EXPECT_NEAR(CWeatherRenderer::RainTilt(c[0], c[1]), direct, 0.5) << c[0] << " " << c[1];
  }
}

TEST_F(WeatherRendererTest, AddBrightnessClampsEachChannelAndClearsAlpha) {
  // 64 is 0x40, added to each channel by itself: 0x10, 0x20 and 0x30 become 0x50, 0x60 and 0x70.
  // In the next case 0xC0 + 0x40 would be 0x100 and stops at 0xFF without carrying into its
  // neighbour; with -64, 0x20 stops at 0.
  EXPECT_EQ(CWeatherRenderer::AddBrightness(64, 0xFF102030u), 0x00506070u);
  EXPECT_EQ(CWeatherRenderer::AddBrightness(64, 0x80F0C0FFu), 0x00FFFFFFu);
  EXPECT_EQ(CWeatherRenderer::AddBrightness(-64, 0x00204080u), 0x00000040u);
}

TEST_F(WeatherRendererTest, InitHandsTheTexturesToTheEmittersInOrderAndClearsTheSharedOne) {
  CWeatherControl control;
  // Empties the control first, so that the emitters set below, which start without textures, are
  // the only ones Init can reach.
  control.Release();
  control.m_pSnow = new CWeatherEmitter();
  control.m_pRain = new CWeatherEmitter();
  control.m_pRainFlow = new CWeatherEmitter();
  control.m_pGroundRain = new CWeatherEmitter();
  control.m_pDropList = new SWeatherDropList();
  CW3Texture* shared = reinterpret_cast<CW3Texture*>(&control);  // only stored, never used
  control.SetDropTexture(shared);
  CNames names;
  names.names = {kWeatherSnowTexture, kWeatherRainTexture};
  {
    // The third name is missing: its code, the first two handed out.
    CWeatherRenderer weather;
    EXPECT_TRUE(XxxFailed(weather.Init(m_pDevice, m_pSprites.get(), &names, &control)));
    EXPECT_NE(control.m_pSnow->m_pTexture, nullptr);
    EXPECT_NE(control.m_pRain->m_pTexture, nullptr);
    EXPECT_EQ(control.m_pGroundRain->m_pTexture, nullptr);
    // The shared drop texture is still there after the failed Init; it is cleared only in the run
    // below, where every name is found.
    EXPECT_EQ(control.m_pDropList->pTexture, shared);
  }
  names.names.insert(kWeatherGroundRainTexture);
  CWeatherRenderer weather;
  ASSERT_EQ(weather.Init(m_pDevice, m_pSprites.get(), &names, &control), XXX_OK);
  EXPECT_EQ(control.m_pSnow->m_pTexture, weather.GetTexture(0));
  EXPECT_EQ(control.m_pRain->m_pTexture, weather.GetTexture(1));
  EXPECT_EQ(control.m_pGroundRain->m_pTexture, weather.GetTexture(2));
  // The fourth texture goes to the rain flow. It has no entry among the preload names, which are
  // three, so Init provides it without a name of its own in that list.
  EXPECT_EQ(control.m_pRainFlow->m_pTexture, weather.GetTexture(3));
  EXPECT_NE(control.m_pSnow->m_pTexture, control.m_pRain->m_pTexture);
  EXPECT_NE(control.m_pRainFlow->m_pTexture, nullptr);
  EXPECT_EQ(control.m_pDropList->pTexture, nullptr);
  std::vector<std::string> preload;
  CWeatherRenderer::AddPreloadTextures(preload);
  EXPECT_EQ(preload, (std::vector<std::string>{kWeatherSnowTexture, kWeatherRainTexture, kWeatherGroundRainTexture}));
}

TEST_F(WeatherRendererTest, TheTexturesGoWithTheRendererAndLeaveTheCurrentControlsEmitters) {
  CWeatherControl control;  // the current control from here on
  ASSERT_EQ(g_pWeatherControl, &control);
  CNames names;
  names.names = {kWeatherSnowTexture, kWeatherRainTexture, kWeatherGroundRainTexture};
  {
    CWeatherRenderer weather;
    // No control is passed, so Init uses the current one, which is the control constructed last.
    ASSERT_EQ(weather.Init(m_pDevice, m_pSprites.get(), &names), XXX_OK);
    EXPECT_EQ(control.m_pSnow->m_pTexture, weather.GetTexture(0));
    EXPECT_EQ(control.m_pRainFlow->m_pTexture, weather.GetTexture(3));
  }
  // The emitters outlive the renderer, so its destructor has to take its textures out of them, or
  // they would keep pointers to textures that are gone.
  EXPECT_EQ(control.m_pSnow->m_pTexture, nullptr);
  EXPECT_EQ(control.m_pRain->m_pTexture, nullptr);
  EXPECT_EQ(control.m_pGroundRain->m_pTexture, nullptr);
  EXPECT_EQ(control.m_pRainFlow->m_pTexture, nullptr);
}
