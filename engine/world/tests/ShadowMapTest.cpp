// The shadow map on the recording backend: making its target (with the
// format fallback and without the capability), the sun's camera against a
// hand computation, the state sequences of drawing into it and of applying
// it, and its projection onto the ground and the water.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/device/W3DeviceResults.h"
#include "engine/device/W3RenderTarget.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

// A point (row vector) through a matrix, divided by w.
D3DXVECTOR3 Through(const D3DMATRIX& m, float x, float y, float z) {
  const float out[4] = {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
                        x * m._13 + y * m._23 + z * m._33 + m._43, x * m._14 + y * m._24 + z * m._34 + m._44};
  return D3DXVECTOR3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

class ShadowMapTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    if (m_pDevice != nullptr) m_pDevice->GetD3DDevice()->EndScene();
    m_pTerrain.reset();
    m_pMap.reset();
    m_pShadow.reset();
    WorldRendererFixture::TearDown();
  }
  void MakeDevice(const SXxxD3DNullConfig& config) {
    XxxD3DNullConfigure(config);
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pShadow = std::make_unique<CShadowMap>(m_pDevice);
  }
  void DropDevice() {
    m_pTerrain.reset();
    m_pMap.reset();
    m_pShadow.reset();
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
  }
  DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    m_pDevice->GetRenderStateCached(state, &value);
    return value;
  }
  DWORD SamplerState(DWORD stage, D3DSAMPLERSTATETYPE state) {
    DWORD value = 0;
    m_pDevice->GetSamplerStateCached(stage, state, &value);
    return value;
  }
  // Whether the cached transform holds the matrix.
  bool TransformIs(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& expected) {
    D3DMATRIX m{};
    m_pDevice->GetTransformCached(type, &m);
    return std::memcmp(&m, &expected, sizeof m) == 0;
  }
  IDirect3DBaseTexture9* BoundTexture(DWORD stage) {
    IDirect3DBaseTexture9* texture = nullptr;
    m_pDevice->GetD3DDevice()->GetTexture(stage, &texture);
    if (texture != nullptr) texture->Release();
    return texture;
  }
  // A terrain of 4 x 3 cells, all visible, with a water cell at (1, 1).
  void MakeTerrain(bool pixelWater) {
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Files);
    ASSERT_EQ(m_pTerrain->Init(nullptr, 0, pixelWater), XXX_OK);
    m_pMap = std::make_unique<CMap>(4, 3, nullptr);
    m_pMap->GetCell(1, 1)->ucFlags = 0x80;
    m_Area = CVisibleArea{};
    m_Area.pMap = m_pMap.get();
    m_Area.iLastRow = 2;
    m_Area.iLastX = 3;
    m_Area.dwCellTotal = 12;
    for (LONG y = 0; y < 3; ++y) {
      m_Area.aiSpans[y][0] = 0;
      m_Area.aiSpans[y][1] = 3;
    }
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    m_pTerrain->SetView(m_pMap.get(), &m_Area);
    m_pTerrain->SetShadowMap(m_pShadow.get());
  }

  std::unique_ptr<CShadowMap> m_pShadow;
  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CMap> m_pMap;
  CVisibleArea m_Area;
};

}  // namespace

// The target's format: R5G6B5, else the back buffer's; neither leaves the
// size 0 and the failure; a device that cannot render into textures gets
// no target and success. A made target is cleared white once.
TEST_F(ShadowMapTest, CreateFallsBackToTheBackBufferFormatAndFailsWithoutEither) {
  struct SCase {
    std::vector<D3DFORMAT> formats;
    DWORD renderTargets;  // NumSimultaneousRTs
    DWORD result;
    D3DFORMAT format;     // D3DFMT_UNKNOWN: no target
  } cases[] = {
      {{D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, 1, XXX_OK, D3DFMT_R5G6B5},
      {{D3DFMT_X8R8G8B8}, 1, XXX_OK, D3DFMT_X8R8G8B8},
      {{}, 1, W3_E_INVALIDARG, D3DFMT_UNKNOWN},
      {{D3DFMT_R5G6B5}, 0, XXX_OK, D3DFMT_UNKNOWN},
  };
  for (const SCase& c : cases) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.renderTargetFormats = c.formats;
    config.caps.NumSimultaneousRTs = c.renderTargets;
    MakeDevice(config);
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pShadow->Create(256, 128), c.result);
    const bool made = c.format != D3DFMT_UNKNOWN;
    EXPECT_EQ(m_pShadow->HasTarget(), made);
    EXPECT_EQ(m_pShadow->GetWidth(), made ? 256u : 0u);
    EXPECT_EQ(m_pShadow->GetHeight(), made ? 128u : 0u);
    const std::vector<SXxxD3DCall> clears = XxxD3DNullCallsOf("IDirect3DDevice9::Clear");
    ASSERT_EQ(clears.size(), made ? 1u : 0u);
    if (made) {
      EXPECT_EQ(m_pShadow->GetFormat(), c.format);
      EXPECT_EQ(m_pShadow->GetTexture(), m_pShadow->GetTarget()->GetTexture());
      EXPECT_EQ(clears[0].args[2], static_cast<DWORD>(D3DCLEAR_TARGET));
      EXPECT_EQ(clears[0].args[3], 0xFFFFFFFFu);
      // Made once: a second call does nothing.
      XxxD3DNullClearCalls();
      EXPECT_EQ(m_pShadow->Create(512, 512), XXX_OK);
      EXPECT_TRUE(XxxD3DNullCalls().empty());
      EXPECT_EQ(m_pShadow->GetWidth(), 256u);
    } else {
      // Without a target nothing is drawn or bound.
      XxxD3DNullClearCalls();
      EXPECT_EQ(m_pShadow->BeginRender(), kShadowMapNoTarget);
      EXPECT_EQ(m_pShadow->EndRender(), kShadowMapNoTarget);
      EXPECT_EQ(m_pShadow->Apply(0), XXX_OK);
      EXPECT_EQ(m_pShadow->Unapply(), XXX_OK);
      EXPECT_TRUE(XxxD3DNullCalls().empty());
      EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    }
    DropDevice();
  }
}

// The sun's camera for two directions against the hand computation: the
// view's rows, the projection, and the texture matrix taking the target to
// the map's middle and half a size along the right and up vectors to its
// edges.
TEST_F(ShadowMapTest, SetupBuildsTheSunsCameraAsComputedByHand) {
  MakeDevice(XxxD3DNullDefaultConfig());
  struct SCase {
    float direction[3];
    float right[3], up[3], look[3];
  } cases[] = {
      {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
      {{0.0f, 0.6f, -0.8f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.8f, 0.6f}, {0.0f, -0.6f, 0.8f}},
      // Straight along z: x is the right vector.
      {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
  };
  const float target[3] = {10.0f, 0.0f, -20.0f};
  for (const SCase& c : cases) {
    ASSERT_EQ(m_pShadow->Setup(target[0], target[1], target[2], 50.0f, 40.0f, 100.0f, c.direction[0], c.direction[1],
                               c.direction[2], 0.25f),
              XXX_OK);
    const float eye[3] = {target[0] + 100.0f * c.direction[0], target[1] + 100.0f * c.direction[1],
                          target[2] + 100.0f * c.direction[2]};
    const auto dot = [&](const float* v) { return v[0] * eye[0] + v[1] * eye[1] + v[2] * eye[2]; };
    const float rows[4][4] = {{c.right[0], c.up[0], c.look[0], 0.0f},
                              {c.right[1], c.up[1], c.look[1], 0.0f},
                              {c.right[2], c.up[2], c.look[2], 0.0f},
                              {-dot(c.right), -dot(c.up), -dot(c.look), 1.0f}};
    const D3DMATRIX& view = m_pShadow->GetLightView();
    for (int r = 0; r < 4; ++r) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(view.m[r][i], rows[r][i], 1e-4f) << r << i << " " << c.direction[2];
    }
    const D3DMATRIX& projection = m_pShadow->GetProjection();
    EXPECT_FLOAT_EQ(projection._11, 2.0f / 50.0f);
    EXPECT_FLOAT_EQ(projection._22, 2.0f / 40.0f);
    EXPECT_FLOAT_EQ(projection._33, 1.0f / 999.0f);
    EXPECT_FLOAT_EQ(projection._43, -1.0f / 999.0f);
    EXPECT_FLOAT_EQ(projection._44, 1.0f);
    EXPECT_FLOAT_EQ(m_pShadow->GetIntensity(), 0.25f);
    const D3DMATRIX& t = m_pShadow->GetTextureMatrix();
    const D3DXVECTOR3 middle = Through(t, target[0], target[1], target[2]);
    EXPECT_NEAR(middle.x, 0.5f, 1e-5f);
    EXPECT_NEAR(middle.y, 0.5f, 1e-5f);
    EXPECT_NEAR(middle.z, (100.0f - 1.0f) / 999.0f, 1e-5f);
    const D3DXVECTOR3 rightEdge =
        Through(t, target[0] + 25.0f * c.right[0], target[1] + 25.0f * c.right[1], target[2] + 25.0f * c.right[2]);
    EXPECT_NEAR(rightEdge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(rightEdge.y, 0.5f, 1e-5f);
    const D3DXVECTOR3 topEdge =
        Through(t, target[0] + 20.0f * c.up[0], target[1] + 20.0f * c.up[1], target[2] + 20.0f * c.up[2]);
    EXPECT_NEAR(topEdge.x, 0.5f, 1e-5f);
    EXPECT_NEAR(topEdge.y, 0.0f, 1e-5f);
  }
  // A camera without a size or a direction keeps the last one.
  const D3DMATRIX before = m_pShadow->GetTextureMatrix();
  EXPECT_EQ(m_pShadow->Setup(0, 0, 0, 0.0f, 40.0f, 100.0f, 0, 1, 0, 0.5f), W3_E_INVALIDARG);
  EXPECT_EQ(m_pShadow->Setup(0, 0, 0, 50.0f, 40.0f, 100.0f, 0, 0, 0, 0.5f), W3_E_INVALIDARG);
  EXPECT_EQ(m_pShadow->Setup(0, 0, 0, 50.0f, 40.0f, 0.0f, 0, 1, 0, 0.5f), W3_E_INVALIDARG);
  EXPECT_EQ(std::memcmp(&before, &m_pShadow->GetTextureMatrix(), sizeof before), 0);
  EXPECT_FLOAT_EQ(m_pShadow->GetIntensity(), 0.25f);
}

// Drawing into the map: the sun's camera, flat shading, no culling, the
// map cleared white and light 0 in the shadow grey; EndRender puts back the
// camera, the states and the light.
TEST_F(ShadowMapTest, BeginAndEndRenderSetAndRestoreTheirStates) {
  MakeDevice(XxxD3DNullDefaultConfig());
  ASSERT_EQ(m_pShadow->Create(64, 64), XXX_OK);
  ASSERT_EQ(m_pShadow->Setup(0, 0, 0, 32, 32, 50, 0, 1, 0, 0.5f), XXX_OK);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
  light.Specular = {0.3f, 0.3f, 0.3f, 1.0f};
  light.Ambient = {0.1f, 0.2f, 0.3f, 1.0f};
  light.Direction = {0.0f, -1.0f, 0.0f};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->SetLight(0, &light), D3D_OK);
  D3DXMATRIX view, projection;
  D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
  D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.5f, 1.0f, 100.0f);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &view);
  m_pDevice->SetTransformCached(D3DTS_PROJECTION, &projection);
  XxxD3DNullClearCalls();

  ASSERT_EQ(m_pShadow->BeginRender(), XXX_OK);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_FLAT));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(RenderState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
  EXPECT_TRUE(TransformIs(D3DTS_VIEW, m_pShadow->GetLightView()));
  EXPECT_TRUE(TransformIs(D3DTS_PROJECTION, m_pShadow->GetProjection()));
  const std::vector<SXxxD3DCall> clears = XxxD3DNullCallsOf("IDirect3DDevice9::Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args[3], 0xFFFFFFFFu);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetRenderTarget(0, &target), D3D_OK);
  EXPECT_EQ(target, m_pShadow->GetTarget()->GetSurface());
  if (target != nullptr) target->Release();
  D3DLIGHT9 grey{};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetLight(0, &grey), D3D_OK);
  EXPECT_EQ(grey.Diffuse.r, 0.0f);
  EXPECT_EQ(grey.Diffuse.a, 1.0f);
  EXPECT_EQ(grey.Specular.g, 0.0f);
  EXPECT_EQ(grey.Specular.a, 1.0f);
  EXPECT_EQ(grey.Ambient.r, 0.5f);
  EXPECT_EQ(grey.Ambient.g, 0.5f);
  EXPECT_EQ(grey.Ambient.b, 0.5f);
  EXPECT_EQ(grey.Ambient.a, 1.0f);
  EXPECT_EQ(grey.Direction.y, -1.0f);  // the rest of the light stays

  ASSERT_EQ(m_pShadow->EndRender(), XXX_OK);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_GOURAUD));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  EXPECT_TRUE(TransformIs(D3DTS_VIEW, view));
  EXPECT_TRUE(TransformIs(D3DTS_PROJECTION, projection));
  D3DLIGHT9 back{};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetLight(0, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&back, &light, sizeof light), 0);
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetRenderTarget(0, &target), D3D_OK);
  EXPECT_NE(target, m_pShadow->GetTarget()->GetSurface());
  if (target != nullptr) target->Release();
}

// Applying: the map on the stage, destination colour times zero, clamped
// addressing, depth writes off, the stage's texture transform kept;
// Unapply restores every one of them.
TEST_F(ShadowMapTest, ApplyMultipliesThroughTheStageAndUnapplyRestores) {
  MakeDevice(XxxD3DNullDefaultConfig());
  ASSERT_EQ(m_pShadow->Create(64, 64), XXX_OK);
  m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_ONE);
  m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  m_pDevice->SetSamplerStateCached(2, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  m_pDevice->SetSamplerStateCached(2, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  D3DXMATRIX textureTransform;
  D3DXMatrixTranslation(&textureTransform, 0.25f, 0.5f, 0.0f);
  m_pDevice->SetTransformCached(D3DTS_TEXTURE2, &textureTransform);

  ASSERT_EQ(m_pShadow->Apply(2), XXX_OK);
  EXPECT_EQ(m_pShadow->GetStage(), 2u);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(SamplerState(2, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(SamplerState(2, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(BoundTexture(2), m_pShadow->GetTexture());

  // The stage's transform changes meanwhile; Unapply puts the saved one back.
  D3DXMATRIX other;
  D3DXMatrixIdentity(&other);
  m_pDevice->SetTransformCached(D3DTS_TEXTURE2, &other);
  ASSERT_EQ(m_pShadow->Unapply(), XXX_OK);
  EXPECT_EQ(BoundTexture(2), nullptr);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(SamplerState(2, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_MIRROR));
  EXPECT_EQ(SamplerState(2, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
  EXPECT_TRUE(TransformIs(D3DTS_TEXTURE2, textureTransform));
}

// A device reset (a new resolution) makes the target a new texture: the
// map applies that one, never the texture the reset released.
TEST_F(ShadowMapTest, AfterADeviceResetApplyBindsTheTargetsNewTexture) {
  MakeDevice(XxxD3DNullDefaultConfig());
  ASSERT_EQ(m_pShadow->Create(64, 64), XXX_OK);
  ASSERT_EQ(m_pShadow->Setup(0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 20.0f, 0.0f, -1.0f, 0.0f, 0.5f), XXX_OK);
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  ASSERT_EQ(m_pShadow->Apply(0), XXX_OK);
  EXPECT_EQ(BoundTexture(0), m_pShadow->GetTarget()->GetTexture());
  EXPECT_EQ(m_pShadow->GetTexture(), m_pShadow->GetTarget()->GetTexture());
  ASSERT_EQ(m_pShadow->Unapply(), XXX_OK);
}

// The ground takes the map on stage 0 through the transposed texture
// matrix; the water on stage 1, or on stage 0 with the reduced-stage flag
// or with the fixed-function water.
TEST_F(ShadowMapTest, TheMapIsProjectedOntoTheGroundAndTheWaterOnTheirStages) {
  struct SCase {
    DWORD pixelVersion;
    bool pixelWater;
    BYTE reducedStages;
    DWORD waterStage;
  } cases[] = {
      {D3DPS_VERSION(2, 0), true, 0, 1},
      {D3DPS_VERSION(2, 0), true, 1, 0},
      {D3DPS_VERSION(0, 0), false, 0, 0},
  };
  for (const SCase& c : cases) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = c.pixelVersion;
    MakeDevice(config);
    ASSERT_EQ(m_pShadow->Create(64, 64), XXX_OK);
    ASSERT_EQ(m_pShadow->Setup(2, 0, -1, 8, 8, 50, 0, 0.6f, -0.8f, 0.5f), XXX_OK);
    MakeTerrain(c.pixelWater);
    m_pDevice->m_bReducedStages = c.reducedStages;
    const DWORD map = XxxD3DNullObjectId(m_pShadow->GetTexture());

    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pTerrain->ApplyShadowToTerrain(), XXX_OK);
    std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 24u);
    EXPECT_EQ(draws[0].textures[0], map);
    float k[16];
    ASSERT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(4, k, 4), D3D_OK);
    for (int r = 0; r < 4; ++r) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(k[4 * r + i], m_pShadow->GetTextureMatrix().m[i][r]);
    }
    EXPECT_EQ(BoundTexture(0), nullptr);

    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pTerrain->ApplyShadowToWater(true), XXX_OK);
    draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].textures[c.waterStage], map) << c.pixelWater << int(c.reducedStages);
    EXPECT_EQ(BoundTexture(c.waterStage), nullptr);
    m_pDevice->GetD3DDevice()->EndScene();
    DropDevice();
  }
  // Without a target nothing is drawn.
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.caps.NumSimultaneousRTs = 0;
  MakeDevice(config);
  ASSERT_EQ(m_pShadow->Create(64, 64), XXX_OK);
  MakeTerrain(false);
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pTerrain->ApplyShadowToTerrain(), XXX_OK);
  EXPECT_EQ(m_pTerrain->ApplyShadowToWater(true), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
}
