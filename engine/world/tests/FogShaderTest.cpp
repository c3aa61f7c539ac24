// The fog shader on the recording backend: its three passes as the table
// gives them, compiled under their key and removed on a reset; the pixel
// shader only with pixel shaders in use from version 1.2; the controllers'
// states, texture copies and flags.
#include <memory>
#include <string>

#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/FogShader.h"
#include "engine/world/W3Config.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

// Keeps the shader under test and, for the controller test, a texture. Both must go before the
// device that the base fixture tears down, and the shader goes before the texture because its
// passes may hold references to it.
class FogShaderTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    m_pFog.reset();
    if (m_pTexture != nullptr) m_pTexture->Release();
    m_pTexture = nullptr;
    WorldRendererFixture::TearDown();
  }
  // The backend's caps are set before the device is created, and the config text before Init,
  // because the choice to make a pixel shader depends on both.
  void MakeFog(DWORD pixelVersion, bool usePixelShaders, DWORD expected = XXX_OK) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = pixelVersion;
    XxxD3DNullConfigure(config);
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    g_W3Config.SetText(kW3cUsePixelShader, usePixelShaders ? "1" : "0");
    m_pFog = std::make_unique<CFogShader>();
    ASSERT_EQ(m_pFog->Init(m_pDevice), expected);
  }
  // Takes everything down in the middle of a test so that MakeFog can run again with other caps.
  // The pointers are nulled so that TearDown does not release the texture a second time.
  void DropFog() {
    m_pFog.reset();
    if (m_pTexture != nullptr) m_pTexture->Release();
    m_pTexture = nullptr;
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
  // GetPixelShader on the D3D device adds a reference, which is given back at once. The returned
  // pointer is therefore only good for comparing, not for keeping.
  IDirect3DPixelShader9* BoundPixelShader() {
    IDirect3DPixelShader9* shader = nullptr;
    m_pDevice->GetD3DDevice()->GetPixelShader(&shader);
    if (shader != nullptr) shader->Release();
    return shader;
  }

  std::unique_ptr<CFogShader> m_pFog;
  CW3Texture* m_pTexture = nullptr;
};

}  // namespace

TEST_F(FogShaderTest, ThePassesAreTheTablesAndAreCompiledUnderTheirKey) {
  MakeFog(D3DPS_VERSION(2, 0), true);
  struct SStage {
    const char* texture;
    // The values are colour argument 1, argument 2 and operation, then the same three for alpha,
    // in the order the loop below gathers them from the layer.
    DWORD address, values[6];
  };
  struct SPass {
    LONG stages;
    D3DCOLOR colour;
    DWORD source, dest;
    // -1 stands for a pass without a fog-map stage, as in the first one; the check of the mapping
    // is skipped for it.
    LONG fogStage;
    BYTE extra;
    SStage stage[2];
  } expected[3] = {
      {2, 0xFF000000u, 4, 5, -1, 1, {{"dummyTextureFilename", 0, {2, 5, 6, 3, 5, 65}}, {"", 0, {0, 0, 0, 0, 0, 0}}}},
      {3, 0xFFFFFFFFu, 8, 0, 0, 0, {{"<fogshadermap>", 2, {1, 5, 6, 1, 5, 0}}, {"dummy235", 0, {12, 0, 6, 1, 0, 0}}}},
      {3, 0xFF000000u, 4, 5, 0, 0, {{"<fogshadermap>", 2, {0, 0, 0, 0, 0, 0}}, {"dummy235", 0, {2, 5, 0, 3, 0, 0}}}},
  };
  for (int i = 0; i < 3; ++i) {
    CW3MaterialPass* pass = m_pFog->GetPass(i);
    ASSERT_NE(pass, nullptr) << i;
    const CW3Material& m = pass->GetMaterial();
    const SPass& e = expected[i];
    EXPECT_EQ(m.m_iLayerCount, e.stages) << i;
    EXPECT_EQ(pass->GetColour(), e.colour) << i;
    EXPECT_EQ(m.m_dwTextureFactorMode, 2u) << "the texture factor is the pass colour";
    EXPECT_EQ(m.m_dwSourceBlend, e.source) << i;
    EXPECT_EQ(m.m_dwDestBlend, e.dest) << i;
    EXPECT_EQ(m.m_dwBlendOp, 0u) << i;
    EXPECT_EQ(m.m_iFogMapLayer, e.fogStage) << i;
    // The fog-map stage is projected through the fog map's matrix.
    if (e.fogStage >= 0) EXPECT_EQ(m.m_Layers[e.fogStage].dwMapping, 2u) << i;
    EXPECT_EQ(pass->m_bExtraFlag, e.extra) << i;
    EXPECT_EQ(pass->m_dwPassFlags, 0u) << i;
    for (int s = 0; s < 2; ++s) {
      const SW3MaterialLayer& layer = m.m_Layers[s];
      EXPECT_EQ(std::string(layer.strTexture.GetText()), e.stage[s].texture) << i << " " << s;
      EXPECT_EQ(layer.dwAddress, e.stage[s].address) << i << " " << s;
      const DWORD values[6] = {layer.dwColorArg1, layer.dwColorArg2, layer.dwColorOp,
                               layer.dwAlphaArg1, layer.dwAlphaArg2, layer.dwAlphaOp};
      for (int v = 0; v < 6; ++v) EXPECT_EQ(values[v], e.stage[s].values[v]) << i << " " << s << " " << v;
    }
    EXPECT_TRUE(pass->IsCompiled());
    EXPECT_EQ(pass->GetKey(), kFogShaderPassKey);
    EXPECT_EQ(pass->GetMaterial().m_pShaderEntry->dwOptionMask, 312u);
  }
  EXPECT_EQ(m_pFog->GetSecondPass(), m_pFog->GetPass(1));
  EXPECT_EQ(m_pFog->GetThirdPass(), m_pFog->GetPass(2));
  m_pFog->SetFirstPassColour(0xFF336699u);
  // The first pass drops the top byte of the colour, 0xFF336699 becoming 0x00336699, while the
  // third keeps its 0x80.
  EXPECT_EQ(m_pFog->GetPass(0)->GetColour(), 0x00336699u);
  m_pFog->SetThirdPassColour(0x80102030u);
  EXPECT_EQ(m_pFog->GetThirdPass()->GetColour(), 0x80102030u);

  // A reset removes the passes from the cache and makes them again.
  SW3MaterialStateEntry* entry = m_pFog->GetPass(0)->GetMaterial().m_pShaderEntry;
  // Taken before the release, since GetPass(0) is null afterwards. Dropping all three passes
  // lowers this entry's count by one, and the restore brings it back to the same number, so the
  // new pass finds the same entry again.
  const LONG holders = entry->nRefs;
  ASSERT_EQ(m_pFog->ReleaseDeviceData(), XXX_OK);
  EXPECT_EQ(m_pFog->GetPass(0), nullptr);
  EXPECT_EQ(m_pFog->GetController(0), nullptr);
  EXPECT_EQ(entry->nRefs, holders - 1);
  ASSERT_EQ(m_pFog->RestoreDeviceData(), XXX_OK);
  ASSERT_NE(m_pFog->GetPass(2), nullptr);
  EXPECT_TRUE(m_pFog->GetPass(2)->IsCompiled());
  EXPECT_EQ(entry->nRefs, holders);
}

// The pixel shader is made only with pixel shaders in use and version 1.2
// or later.
TEST_F(FogShaderTest, ThePixelShaderNeedsTheSettingAndVersion12) {
  // 1.2 is the lowest version that passes and 1.1 falls just below it; the last case shows that a
  // high version does not help with the setting off.
  const struct {
    DWORD version;
    bool use;
    bool made;
  } cases[] = {
      {D3DPS_VERSION(2, 0), true, true},
      {D3DPS_VERSION(1, 2), true, true},
      {D3DPS_VERSION(1, 1), true, false},
      {D3DPS_VERSION(2, 0), false, false},
  };
  for (const auto& c : cases) {
    MakeFog(c.version, c.use);
    CW3PixelShader* shader = m_pFog->GetPixelShader();
    EXPECT_EQ(shader != nullptr, c.made) << std::hex << c.version << " " << c.use;
    if (shader != nullptr) {
      // The version token of ps_1_1. The shader is still not made on a 1.1 device, so the 1.2
      // limit is the fog shader's own rule and cannot be read from the code's version.
      EXPECT_EQ(shader->GetCode()[0], 0xFFFF0101u);
    }
    DropFog();
  }
}

// BeginPass: one step of depth bias, specular and fog off; EndPass undoes
// them and clears the pixel shader. SetupPass: nothing without an entity
// material, the entity's own without a fog-map stage, else the pass with
// the entity's stage-0 texture copied (first: stage 0, the pixel shader
// and c3; others: stage 1). AdjustFlags adds 0x100 for the first only.
TEST_F(FogShaderTest, ControllersSetTheirStatesCopyTheTextureAndAdjustTheFlags) {
  MakeFog(D3DPS_VERSION(2, 0), true);
  ASSERT_NE(m_pFog->GetPixelShader(), nullptr);
  m_pFog->SetFirstPassColour(0xFF336699u);
  CFogShaderController* first = m_pFog->GetController(0);
  CFogShaderController* second = m_pFog->GetController(1);
  CFogShaderController* third = m_pFog->GetController(2);
  ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);

  first->BeginPass();
  // Render states are DWORDs, so the bias travels as the bit pattern of a float. Its size is about
  // 1 / 65535, one step of a 16-bit depth range, and the negative sign pulls the pass towards the
  // viewer, in front of the surface already drawn at that depth.
  EXPECT_EQ(RenderState(D3DRS_DEPTHBIAS), XxxD3DFloatBits(-0.000015259022f));
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));

  EXPECT_EQ(first->SetupPass(nullptr), nullptr);
  CW3Material entity;
  entity.m_iLayerCount = 1;
  EXPECT_EQ(first->SetupPass(&entity), &entity) << "no fog-map stage: the entity's own";
  EXPECT_EQ(BoundPixelShader(), nullptr);
  ASSERT_EQ(m_pDevice->CreateTexture(&m_pTexture, 4, 4, D3DFMT_A8R8G8B8, 1), XXX_OK);
  // This layer number is what switches SetupPass from handing back the entity's material to
  // filling in the pass.
  entity.m_iFogMapLayer = 1;
  entity.m_Layers[0].pTexture = m_pTexture;
  entity.m_Layers[0].dwAddress = 3;
  // The layer was given a bare pointer, so its reference is added by hand and matched by the
  // Release at the end. The count read next is the baseline for the checks that follow.
  m_pTexture->AddRef();  // the entity's own reference
  const LONG references = m_pTexture->GetRefCount();

  EXPECT_EQ(first->SetupPass(&entity), &m_pFog->GetPass(0)->GetMaterial());
  EXPECT_EQ(BoundPixelShader(), m_pFog->GetPixelShader()->GetShader());
  float c3[4] = {};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetPixelShaderConstantF(3, c3, 1), D3D_OK);
  // c3 carries the first pass colour as fractions: 0x33 is 51 / 255 = 0.2, 0x66 is 102 / 255 = 0.4
  // and 0x99 is 153 / 255 = 0.6.
  EXPECT_FLOAT_EQ(c3[0], 0.2f);
  EXPECT_FLOAT_EQ(c3[1], 0.4f);
  EXPECT_FLOAT_EQ(c3[2], 0.6f);
  EXPECT_EQ(m_pFog->GetPass(0)->GetMaterial().m_Layers[0].pTexture, m_pTexture);
  // The address mode comes along with the texture, replacing the 0 that the pass table gives this
  // stage.
  EXPECT_EQ(m_pFog->GetPass(0)->GetMaterial().m_Layers[0].dwAddress, 3u);
  EXPECT_EQ(m_pTexture->GetRefCount(), references + 1);
  first->EndPass();
  EXPECT_EQ(RenderState(D3DRS_DEPTHBIAS), 0u);
  EXPECT_EQ(RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(BoundPixelShader(), nullptr);

  // The first controller's EndPass has cleared the pixel shader, so a shader found here would have
  // been bound by one of these two.
  for (CFogShaderController* other : {second, third}) {
    EXPECT_EQ(other->SetupPass(&entity), &other->GetPass()->GetMaterial());
    EXPECT_EQ(BoundPixelShader(), nullptr);
    EXPECT_EQ(other->GetPass()->GetMaterial().m_Layers[1].pTexture, m_pTexture);
    EXPECT_EQ(other->GetPass()->GetMaterial().m_Layers[0].pTexture, nullptr) << "the fog map stays a placeholder";
  }
  // One reference for each of the three passes that copied the texture.
  EXPECT_EQ(m_pTexture->GetRefCount(), references + 3);
  // 0x0A with 0x100 added is 0x10A; the bits already set stay.
  EXPECT_EQ(first->AdjustFlags(0x0Au), 0x10Au);
  EXPECT_EQ(second->AdjustFlags(0x0Au), 0x0Au);
  EXPECT_EQ(third->AdjustFlags(0x0Au), 0x0Au);
  // The passes give their references back when they go.
  m_pFog.reset();
  EXPECT_EQ(m_pTexture->GetRefCount(), references);
  // Cleared before the hand-added reference is given back, so the entity's material is not left
  // with a pointer it no longer has a reference for. The test's own reference stays in m_pTexture
  // for TearDown.
  entity.m_Layers[0].pTexture = nullptr;
  m_pTexture->Release();
}
