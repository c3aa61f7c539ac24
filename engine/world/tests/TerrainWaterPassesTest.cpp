// The terrain drawer's water, fog-of-war, fog-layer, surface-mask and
// projected-texture passes on the recording backend: which cells each
// draws and how, the states at the draw and after it, the constants, the
// branches of the pixel-shader versions and the failures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

// The states a draw ran with: each state's last value set before the draw
// (from the call log), over what the device held when the log was cleared.
class CStatesAtDraw {
 public:
  explicit CStatesAtDraw(IDirect3DDevice9* d3d) {
    for (DWORD stage = 0; stage < 8; ++stage) {
      for (DWORD state = 1; state <= D3DTSS_CONSTANT; ++state) {
        DWORD value = 0;
        if (SUCCEEDED(d3d->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &value))) {
          m_Stage[{stage, state}] = value;
        }
      }
    }
    for (DWORD state = 0; state < 256; ++state) {
      DWORD value = 0;
      if (SUCCEEDED(d3d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value))) m_Render[state] = value;
    }
    XxxD3DNullClearCalls();
  }

  // The values at the draw numbered draw (0 the first) or, with -1, after
  // the last call.
  void Replay(int draw) {
    int draws = 0;
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      if (call.method.find("::Draw") != std::string::npos && draws++ == draw) return;
      if (call.method == "IDirect3DDevice9::SetTextureStageState" && call.args.size() == 3) {
        m_Stage[{call.args[0], call.args[1]}] = call.args[2];
      }
      if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() == 2) m_Render[call.args[0]] = call.args[1];
    }
  }
  DWORD Stage(DWORD stage, DWORD state) { return m_Stage[{stage, state}]; }
  DWORD Render(DWORD state) { return m_Render[state]; }

 private:
  std::map<std::pair<DWORD, DWORD>, DWORD> m_Stage;
  std::map<DWORD, DWORD> m_Render;
};

class TerrainWaterPassesTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    if (m_pDevice != nullptr) m_pDevice->GetD3DDevice()->EndScene();
    m_pTerrain.reset();
    m_pMap.reset();
    WorldRendererFixture::TearDown();
  }

  // The device with the pixel-shader version, the drawer (pixel-shader
  // water as asked) and a map of 4 x 3 cells, every one visible.
  void MakeTerrain(DWORD pixelVersion = D3DPS_VERSION(0, 0), bool pixelWater = false) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = pixelVersion;
    XxxD3DNullConfigure(config);
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pTerrain = std::make_unique<CTerrainRenderer>(m_pDevice);
    m_pTerrain->SetResourceSource(&m_Files);
    ASSERT_EQ(m_pTerrain->Init(nullptr, 0, pixelWater), XXX_OK);
    m_pTerrain->SetWaterTime(12345);
    m_pMap = std::make_unique<CMap>(4, 3, nullptr);
    ASSERT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
  }
  // The drawer, the map and the device go, for another MakeTerrain.
  void DropTerrain() {
    m_pDevice->GetD3DDevice()->EndScene();
    m_pTerrain.reset();
    m_pMap.reset();
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
  }
  void SetCell(LONG x, LONG y, BYTE flags, float water = 0.0f) {
    m_pMap->GetCell(x, y)->ucFlags = flags;
    m_pMap->GetCell(x, y)->fValue = water;
  }
  void Show(LONG rows = 3) {
    m_Area = CVisibleArea{};
    m_Area.pMap = m_pMap.get();
    m_Area.iFirstRow = 0;
    m_Area.iLastRow = rows - 1;
    m_Area.iFirstX = 0;
    m_Area.iLastX = rows > 0 ? 3 : -1;
    m_Area.dwCellTotal = static_cast<DWORD>(4 * rows);
    for (LONG y = 0; y < rows; ++y) {
      m_Area.aiSpans[y][0] = 0;
      m_Area.aiSpans[y][1] = 3;
    }
    m_pTerrain->SetView(m_pMap.get(), &m_Area);
  }
  void Opacity(float alpha) {
    SWaterMaterial material = DefaultWaterMaterial();
    material.diffuse.fAlpha = alpha;
    m_pTerrain->SetWaterMaterial(material);
  }
  // The quads drawn by the passes since the log was cleared.
  static UINT QuadsDrawn() {
    UINT quads = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) quads += draw.primitiveCount / 2;
    return quads;
  }
  // The vertices of the last lock of the ring.
  std::vector<STerrainVertex> Ring(DWORD count) {
    void* data = nullptr;
    EXPECT_EQ(m_pTerrain->GetVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<STerrainVertex> out(count);
    if (data != nullptr) {
      std::memcpy(out.data(), static_cast<const STerrainVertex*>(data) + m_pTerrain->GetRingStart(),
                  count * sizeof(STerrainVertex));
    }
    m_pTerrain->GetVertexBuffer()->Unlock();
    return out;
  }
  std::vector<float> VertexConstants(UINT first, UINT count) {
    std::vector<float> out(4 * count);
    EXPECT_EQ(m_pDevice->GetD3DDevice()->GetVertexShaderConstantF(first, out.data(), count), D3D_OK);
    return out;
  }
  DWORD ProgramId(int program) { return XxxD3DNullObjectId(m_pTerrain->GetProgram(program)->GetShader()); }
  DWORD TextureId(CW3Texture* texture) {
    return texture != nullptr ? XxxD3DNullObjectId(texture->GetD3DTexture(0)) : 0;
  }

  std::unique_ptr<CTerrainRenderer> m_pTerrain;
  std::unique_ptr<CMap> m_pMap;
  CVisibleArea m_Area;
};

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

// Without a drawn water cell, or with water of opacity 4/255 or less, the
// water passes return at once: no call reaches the device.
TEST_F(TerrainWaterPassesTest, WaterPassesWithoutVisibleWaterTouchNoState) {
  struct SCase {
    BYTE flags;     // of cell (1, 1); the others are land
    float opacity;
    bool fogLayerDraws;  // the water form of DrawFogLayer
    UINT waterQuads;
  } cases[] = {
      {0x00, 0.6f, false, 0},
      {0x80 | 0x20, 0.6f, true, 0},  // water, but left out of the water passes
      {0x80, 4.0f / 255.0f, true, 0},
      {0x80, 5.0f / 255.0f, true, 1},
  };
  MakeTerrain();
  for (const SCase& c : cases) {
    SetCell(1, 1, c.flags, 0.5f);
    Show();
    Opacity(c.opacity);
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pTerrain->DrawWater(0, false), XXX_OK);
    EXPECT_EQ(m_pTerrain->DrawWaterProjected(kIdentity, 0, 0xFFFFFFFFu), XXX_OK);
    EXPECT_EQ(QuadsDrawn(), 2 * c.waterQuads) << std::hex << int(c.flags) << " " << c.opacity;
    if (c.waterQuads == 0) {
      EXPECT_TRUE(XxxD3DNullCalls().empty()) << XxxD3DNullCalls().front().Text();
    }
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pTerrain->DrawFogLayer(SWorldFogRecord{10.0f, 50.0f, 0xFF204060u, 0}, true), XXX_OK);
    if (!c.fogLayerDraws) {
      EXPECT_TRUE(XxxD3DNullCalls().empty());
    }
  }
}

// An empty visible area: every walking pass fails with E_FAIL except the
// fog of war, which succeeds; none draws.
TEST_F(TerrainWaterPassesTest, AnEmptyAreaFailsEveryPassButTheFogOfWar) {
  MakeTerrain();
  SetCell(1, 1, 0x80, 0.5f);
  Show(0);
  XxxD3DNullClearCalls();
  const RECT rect{0, 0, 3, 2};
  EXPECT_EQ(m_pTerrain->DrawWater(0, false), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawWaterProjected(kIdentity, 0, 0xFFFFFFFFu), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawFogLayer(SWorldFogRecord{10.0f, 50.0f, 0xFF204060u, 0}, false), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawSurfaceMask(true), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawSurfaceMask(false), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawProjectedTexture(kIdentity, 0xFFFFFFFFu), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawProjectedTextureRect(rect, kIdentity, 0xFFFFFFFFu), E_FAIL);
  EXPECT_EQ(m_pTerrain->DrawFogOfWar(0, true, false), XXX_OK);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

// Pixel shader 2.0 takes the 2.0 pair, 1.1 alone the 1.1 pair, and without
// pixel-shader water the fixed stages draw.
TEST_F(TerrainWaterPassesTest, TheWaterTakesTheFormOfThePixelShaderVersion) {
  struct SCase {
    DWORD version;
    bool pixelWater;
    DWORD firstToken;  // of the water shader bound at the draw; 0: none
  } cases[] = {
      {D3DPS_VERSION(2, 0), true, 0xFFFF0200u},
      {D3DPS_VERSION(1, 1), true, 0xFFFF0101u},
      {D3DPS_VERSION(1, 3), true, 0xFFFF0101u},
      {D3DPS_VERSION(2, 0), false, 0},
  };
  for (const SCase& c : cases) {
    MakeTerrain(c.version, c.pixelWater);
    SetCell(2, 1, 0x80, 0.25f);
    Show();
    CStatesAtDraw states(m_pDevice->GetD3DDevice());
    ASSERT_EQ(m_pTerrain->DrawWater(0, false), XXX_OK);
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), 1u);
    const SXxxD3DDraw& draw = draws[0];
    EXPECT_EQ(draw.primitiveCount, 2u);
    const DWORD bump = TextureId(m_pTerrain->GetWaterTexture(0));
    const DWORD reflection = TextureId(m_pTerrain->GetWaterTexture(1));
    states.Replay(0);
    EXPECT_EQ(states.Render(D3DRS_ZWRITEENABLE), FALSE);
    EXPECT_EQ(states.Render(D3DRS_LIGHTING), FALSE);
    EXPECT_EQ(states.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    if (c.firstToken != 0) {
      CW3PixelShader* shader = m_pTerrain->GetWaterPixelShader(0);
      ASSERT_NE(shader, nullptr);
      EXPECT_EQ(shader->GetCode()[0], c.firstToken);
      EXPECT_EQ(draw.pixelShader, XxxD3DNullObjectId(shader->GetShader()));
      EXPECT_EQ(draw.vertexShader, ProgramId(kTerrainProgramWater1));
      EXPECT_EQ(std::vector<DWORD>(draw.textures, draw.textures + 5),
                (std::vector<DWORD>{bump, bump, bump, reflection, 0}));
      EXPECT_EQ(states.Stage(3, D3DTSS_BUMPENVMAT00), XxxD3DFloatBits(0.04f));
      EXPECT_EQ(states.Stage(3, D3DTSS_BUMPENVMAT01), XxxD3DFloatBits(0.0f));
      EXPECT_EQ(states.Stage(3, D3DTSS_BUMPENVMAT10), XxxD3DFloatBits(0.0f));
      EXPECT_EQ(states.Stage(3, D3DTSS_BUMPENVMAT11), XxxD3DFloatBits(0.04f));
      EXPECT_EQ(states.Stage(3, D3DTSS_BUMPENVLSCALE), XxxD3DFloatBits(1.0f));
    } else {
      EXPECT_EQ(m_pTerrain->GetWaterPixelShader(0), nullptr);
      EXPECT_EQ(draw.pixelShader, 0u);
      EXPECT_EQ(draw.vertexShader, ProgramId(kTerrainProgramWater2));
      EXPECT_EQ(std::vector<DWORD>(draw.textures, draw.textures + 4), (std::vector<DWORD>{bump, bump, 0, 0}));
      const DWORD expected[5][5] = {
          // colour op, arg 1, arg 2, alpha op, alpha arg 1
          {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
          {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
          {D3DTOP_DOTPRODUCT3, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
          {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT},
          {D3DTOP_DISABLE, 0, 0, D3DTOP_DISABLE, 0},
      };
      for (DWORD stage = 0; stage < 5; ++stage) {
        EXPECT_EQ(states.Stage(stage, D3DTSS_COLOROP), expected[stage][0]) << stage;
        EXPECT_EQ(states.Stage(stage, D3DTSS_ALPHAOP), expected[stage][3]) << stage;
        if (expected[stage][0] == D3DTOP_DISABLE) continue;
        EXPECT_EQ(states.Stage(stage, D3DTSS_COLORARG1), expected[stage][1]) << stage;
        EXPECT_EQ(states.Stage(stage, D3DTSS_COLORARG2), expected[stage][2]) << stage;
        EXPECT_EQ(states.Stage(stage, D3DTSS_ALPHAARG1), expected[stage][4]) << stage;
      }
    }
    // The quad lies flat at the water height, in the cell.
    for (const STerrainVertex& v : Ring(4)) {
      EXPECT_FLOAT_EQ(v.y, 0.25f);
      EXPECT_TRUE(v.x >= 2.0f && v.x <= 3.0f && v.z <= -1.0f && v.z >= -2.0f) << v.x << " " << v.z;
    }
    // Afterwards: no pixel shader, stages 1-3 without textures, the
    // preset's blending, depth writes on again, stage 1 off.
    m_pDevice->CommitRenderStates();
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    IDirect3DPixelShader9* bound = nullptr;
    EXPECT_EQ(m_pDevice->GetD3DDevice()->GetPixelShader(&bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    for (DWORD stage = 1; stage <= 3; ++stage) {
      IDirect3DBaseTexture9* texture = nullptr;
      EXPECT_EQ(m_pDevice->GetD3DDevice()->GetTexture(stage, &texture), D3D_OK);
      EXPECT_EQ(texture, nullptr) << stage;
      if (texture != nullptr) texture->Release();
    }
    EXPECT_EQ(m_pDevice->GetAppliedStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    DropTerrain();
  }
}

// The constants of a given light, water material, fog, view and time,
// against values worked out by hand.
TEST_F(TerrainWaterPassesTest, WaterConstantsHoldTheHandValues) {
  MakeTerrain(D3DPS_VERSION(2, 0), true);
  SWorldLightBlock light{};
  const float ambient[4] = {0.5f, 0.25f, 1.0f, 0.0f}, diffuse[4] = {1.0f, 0.5f, 0.25f, 0.0f},
              specular[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  std::memcpy(light.ambient, ambient, sizeof ambient);
  std::memcpy(light.diffuse, diffuse, sizeof diffuse);
  std::memcpy(light.specular, specular, sizeof specular);
  light.direction[0] = 0.0f;
  light.direction[1] = -3.0f;
  light.direction[2] = 4.0f;
  m_pTerrain->SetLighting(light, SWorldLightSet{});
  SWaterMaterial w = DefaultWaterMaterial();
  w.aLayers[0] = {10.0f, 4.0f, 0.5f, -0.25f};
  w.aLayers[1] = {0.0f, 2.0f, 0.0f, 1.0f};  // a tiling of 0 stretches once
  w.aLayers[2] = {1.0f, 1.0f, 10.0f, 0.0f};
  w.aLayers[3] = {8.0f, 8.0f, -2.0f, 3.0f};
  w.diffuse = {0.2f, 0.4f, 0.8f, 0.6f};
  w.ambient = {0.5f, 1.0f, 2.0f, 0.0f};
  w.emissive = {0.25f, 0.0f, 0.5f, 0.0f};
  w.specular = {0.5f, 0.25f, 0.0f, 0.0f};
  w.fSpecularSharpness = 40.0f;
  m_pTerrain->SetWaterMaterial(w);
  m_pTerrain->SetFog(true, SWorldFogRecord{10.0f, 50.0f, 0xFF000000u, 1});
  D3DXMATRIX view;
  D3DXMatrixTranslation(&view, -10.0f, -20.0f, -30.0f);  // the eye at (10, 20, 30), looking along z
  ASSERT_EQ(m_pDevice->SetTransformCached(D3DTS_VIEW, &view), XXX_OK);
  m_pTerrain->SetWaterTime(12345);
  Show();
  m_pTerrain->SetWaterConstants(true);

  const float t = 12.345f;
  const float expected[13][4] = {
      {0.5f * 0.5f + 0.25f, 0.25f * 1.0f, 1.0f, 0.0f},  // c4: 1 x 2 + 0.5 clamped to 1
      {0.2f, 0.2f, 0.2f, 0.6f},
      {0.5f, 0.25f, 0.0f, 0.0f},
      {0.0f, 0.6f, -0.8f, 40.0f},
      {2.0f, 1.0f, 0.5f, 0.0f},
      {10.0f, 20.0f, 30.0f, 0.0f},  // c9: the eye
      {0.0f, 0.0f, 1.0f, 0.0f},     // c10: the view direction
      {0.1f, 0.25f, t * 0.05f, 1.0f - t * 0.025f},
      {1.0f, 0.5f, 0.0f, t * 0.1f - 1.0f},
      {1.0f, 1.0f, t - 12.0f, 0.0f},
      {0.125f, 0.125f, 1.0f - (t * 0.2f - 2.0f), t * 0.3f - 3.0f},
      {2.0f, 0.1f, 1.0f - (t * 0.2f - 2.0f), t * 0.3f - 3.0f},
      {1.25f, 0.025f, 1.0f, 0.0f},  // c16: the fog of 10 to 50
  };
  const std::vector<float> c = VertexConstants(4, 13);
  for (int r = 0; r < 13; ++r) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[4 * r + i], expected[r][i], 2e-5f) << "c" << r + 4 << "." << "xyzw"[i];
  }
  float p[6][4] = {};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetPixelShaderConstantF(0, &p[0][0], 6), D3D_OK);
  const int from[6] = {3, 0, 1, 2, 11, 6};  // c0 direction, c1-c3 colours, c4 = c15, c5 view direction
  for (int r = 0; r < 6; ++r) {
    for (int i = 0; i < 4; ++i) {
      const float want = r == 0 && i == 3 ? 0.0f : expected[from[r]][i];
      EXPECT_NEAR(p[r][i], want, 2e-5f) << "pixel c" << r << "." << "xyzw"[i];
    }
  }
  DWORD factor = 0;
  ASSERT_EQ(m_pDevice->GetRenderStateCached(D3DRS_TEXTUREFACTOR, &factor), XXX_OK);
  EXPECT_EQ(factor, 0x9980CC1Au);  // 153, 128, 204, 26
}

TEST(TerrainWaterTextureFactor, PacksOpacityAndDirection) {
  struct SCase {
    float opacity, direction[3];
    D3DCOLOR expected;
  } cases[] = {
      {1.0f, {1.0f, -1.0f, 0.0f}, 0xFFFF0180u},
      {0.0f, {0.0f, 0.0f, 0.0f}, 0x00808080u},
      {0.5f, {0.5f, 0.25f, -0.5f}, 0x7FBF9F40u},  // 127.5, 191.5, 159.75, 64.5 cut
      {2.0f, {2.0f, -2.0f, 0.0f}, 0xFFFF0080u},  // held to the byte
  };
  for (const SCase& c : cases) EXPECT_EQ(TerrainWaterTextureFactor(c.opacity, c.direction), c.expected) << c.opacity;
}

// The fog of war: its texture on stage 0, the ground multiplied, u and v
// from the texture's scale and offsets; afterwards alpha reference 8 and
// the usual blending. On the ground cells with 0x40 are left out, on the
// water only water cells draw, flat.
TEST_F(TerrainWaterPassesTest, TheFogOfWarMultipliesTheGroundAndRestoresTheBlending) {
  MakeTerrain();
  SetCell(0, 0, 0x40);
  SetCell(3, 2, 0x80, 0.75f);
  Show();
  for (const bool onWater : {false, true}) {
    CStatesAtDraw states(m_pDevice->GetD3DDevice());
    ASSERT_EQ(m_pTerrain->DrawFogOfWar(0, true, onWater), XXX_OK);
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, onWater ? 2u : 22u);
    EXPECT_EQ(draws[0].textures[0], TextureId(m_pTerrain->GetFogOfWar().GetDrawTexture()));
    EXPECT_EQ(draws[0].textures[1], 0u);
    EXPECT_EQ(draws[0].vertexShader, ProgramId(kTerrainProgramFogged));
    states.Replay(0);
    EXPECT_EQ(states.Render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR));
    EXPECT_EQ(states.Render(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(states.Render(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(states.Render(D3DRS_ALPHAREF), 0u);
    const CFogOfWarTexture& fog = m_pTerrain->GetFogOfWar();
    for (const STerrainVertex& v : Ring(onWater ? 4 : 44)) {
      EXPECT_EQ(v.colour, 0xFFFFFFFFu);
      EXPECT_FLOAT_EQ(v.u, v.x * fog.GetScale() + fog.GetOffsetU());
      EXPECT_FLOAT_EQ(v.v, v.z * fog.GetTextureMatrix()._32 + fog.GetOffsetV());
      if (onWater) {
        EXPECT_FLOAT_EQ(v.y, 0.75f);
      }
    }
    m_pDevice->CommitRenderStates();
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ALPHAREF), 8u);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  }
  // Without fog the unfogged program.
  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pTerrain->DrawFogOfWar(0, false, false), XXX_OK);
  ASSERT_EQ(XxxD3DNullDraws().size(), 1u);
  EXPECT_EQ(XxxD3DNullDraws()[0].vertexShader, ProgramId(kTerrainProgramUnfogged));
}

// Fog layers: colour 0 draws nothing; c11 = (end, 1 / (end - start), 1,
// 0), c12 the colour; the record's byte picks the height program. A layer
// whose start and end are the same is refused before any state changes.
TEST_F(TerrainWaterPassesTest, FogLayersTakeTheirConstantsAndProgram) {
  MakeTerrain();
  SetCell(1, 0, 0x20);
  SetCell(2, 0, 0x40);
  Show();
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pTerrain->DrawFogLayer(SWorldFogRecord{10.0f, 50.0f, 0, 1}, false), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_EQ(m_pTerrain->DrawFogLayer(SWorldFogRecord{20.0f, 20.0f, 0xFF102030u, 1}, false), W3_E_INVALIDARG);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  // The program follows the height byte alone, whether or not fog is on.
  for (const BYTE height : {BYTE{0}, BYTE{1}}) {
    CStatesAtDraw states(m_pDevice->GetD3DDevice());
    ASSERT_EQ(m_pTerrain->DrawFogLayer(SWorldFogRecord{10.0f, 50.0f, 0xFF336699u, 1, height}, false), XXX_OK);
    const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 20u);  // 12 cells but 0x20 and 0x40
    EXPECT_EQ(draws[0].vertexShader, ProgramId(height ? kTerrainProgramHeightFogLayer : kTerrainProgramDepthFogLayer));
    const std::vector<float> c = VertexConstants(11, 2);
    const std::vector<float> expected = {50.0f, 0.025f, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.0f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], expected[i], 1e-6f) << i;
    states.Replay(0);
    EXPECT_EQ(states.Render(D3DRS_ALPHAREF), 0u);
    EXPECT_EQ(states.Render(D3DRS_ZWRITEENABLE), FALSE);
    m_pDevice->CommitRenderStates();
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ALPHAREF), 8u);
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  }
}

// Surface masks: the land leaves out cells with 0x20, 0x40 or 0x80 and
// takes the terrain heights; the water takes the drawn water cells flat.
TEST_F(TerrainWaterPassesTest, SurfaceMasksSplitLandAndWater) {
  MakeTerrain();
  SetCell(0, 0, 0x20);
  SetCell(1, 0, 0x40);
  SetCell(2, 0, 0x80, 1.5f);
  SetCell(3, 0, 0x80 | 0x20, 1.5f);
  Show();
  struct SCase {
    bool water;
    UINT quads;
  } cases[] = {{false, 8}, {true, 1}};
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pTerrain->DrawSurfaceMask(c.water), XXX_OK);
    EXPECT_EQ(QuadsDrawn(), c.quads) << c.water;
    ASSERT_EQ(XxxD3DNullDraws().size(), 1u);
    EXPECT_EQ(XxxD3DNullDraws()[0].vertexShader, ProgramId(kTerrainProgramPlain));
    EXPECT_EQ(XxxD3DNullDraws()[0].textures[0], 0u);
    for (const STerrainVertex& v : Ring(4 * c.quads)) {
      EXPECT_EQ(v.colour, 0xFFFFFFFFu);
      if (c.water) {
        EXPECT_FLOAT_EQ(v.y, 1.5f);
      }
      if (!c.water) {
        EXPECT_GE(-v.z, 1.0f) << "row 0 holds no land";
      }
    }
  }
}

// The projected rectangle is cut to the visible one; cells with 0x40 are
// left out; c4-c7 hold the matrix as given and c8 the colour.
TEST_F(TerrainWaterPassesTest, TheProjectedRectangleIsCutToTheVisibleOne) {
  MakeTerrain();
  SetCell(2, 1, 0x40);
  Show(2);  // rows 0 and 1
  const D3DMATRIX matrix = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
  struct SCase {
    RECT rect;
    UINT quads;
  } cases[] = {
      {{-5, -5, 10, 10}, 7},  // the whole visible rectangle less (2, 1)
      {{1, 1, 2, 2}, 1},      // (1, 1) and the left-out (2, 1)
      {{3, 0, 3, 0}, 1},
      {{4, 0, 9, 9}, 0},      // beside it
      {{0, 2, 3, 2}, 0},      // below it
  };
  for (const SCase& c : cases) {
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pTerrain->DrawProjectedTextureRect(c.rect, matrix, 0x80FF4000u), XXX_OK);
    EXPECT_EQ(QuadsDrawn(), c.quads) << c.rect.left << " " << c.rect.top;
    if (c.quads == 0) {
      EXPECT_TRUE(XxxD3DNullCalls().empty());
      continue;
    }
    const std::vector<float> k = VertexConstants(4, 5);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(k[i], static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(k[16], 1.0f);
    EXPECT_FLOAT_EQ(k[17], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(k[18], 0.0f);
    EXPECT_FLOAT_EQ(k[19], 128.0f / 255.0f);
  }
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pTerrain->DrawProjectedTexture(matrix, 0xFFFFFFFFu), XXX_OK);
  EXPECT_EQ(QuadsDrawn(), 7u);
}

// The projected water: destination colour times zero, the transposed
// texture matrix in c4-c7, the corners' (x, -z) as coordinates and the
// colour given.
TEST_F(TerrainWaterPassesTest, ProjectedWaterMultipliesThroughTheTransposedMatrix) {
  MakeTerrain();
  SetCell(0, 2, 0x80, 0.5f);
  Show();
  const D3DMATRIX matrix = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
  CStatesAtDraw states(m_pDevice->GetD3DDevice());
  ASSERT_EQ(m_pTerrain->DrawWaterProjected(matrix, 0, 0xFF806040u), XXX_OK);
  ASSERT_EQ(XxxD3DNullDraws().size(), 1u);
  EXPECT_EQ(XxxD3DNullDraws()[0].vertexShader, ProgramId(kTerrainProgramProjectedWater2));
  states.Replay(0);
  EXPECT_EQ(states.Render(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR));
  EXPECT_EQ(states.Render(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
  EXPECT_EQ(states.Stage(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(states.Stage(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  const std::vector<float> k = VertexConstants(4, 4);
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k[4 * r + i], matrix.m[i][r]) << r << i;
  }
  for (const STerrainVertex& v : Ring(4)) {
    EXPECT_EQ(v.colour, 0xFF806040u);
    EXPECT_FLOAT_EQ(v.u, v.x);
    EXPECT_FLOAT_EQ(v.v, -v.z);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
  }
}

// A failing lock stops each pass with the mapped error and no draw.
TEST_F(TerrainWaterPassesTest, AFailingLockStopsEachPassWithTheMappedError) {
  MakeTerrain();
  SetCell(1, 1, 0x80, 0.5f);
  Show();
  const RECT rect{0, 0, 3, 2};
  const std::vector<std::function<DWORD()>> passes = {
      [&] { return m_pTerrain->DrawWater(0, false); },
      [&] { return m_pTerrain->DrawWaterProjected(kIdentity, 0, 0xFFFFFFFFu); },
      [&] { return m_pTerrain->DrawFogOfWar(0, true, false); },
      [&] { return m_pTerrain->DrawFogLayer(SWorldFogRecord{1.0f, 2.0f, 0xFFFFFFFFu, 0}, false); },
      [&] { return m_pTerrain->DrawSurfaceMask(true); },
      [&] { return m_pTerrain->DrawProjectedTextureRect(rect, kIdentity, 0xFFFFFFFFu); },
  };
  for (std::size_t i = 0; i < passes.size(); ++i) {
    XxxD3DNullClearCalls();
    XxxD3DNullFailCall("IDirect3DVertexBuffer9::Lock", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(passes[i](), W3MapD3DError(D3DERR_INVALIDCALL)) << i;
    EXPECT_TRUE(XxxD3DNullDraws().empty()) << i;
  }
}
