/*
 * Builds the three fog passes and feeds them the textures of the object being drawn. Init joins
 * the device, makes the pixel shader if it can be used, and calls RestoreDeviceData, which
 * compiles the passes and then gives each a controller. For a draw, BeginPass sets the render
 * states, SetupPass picks the material for an object, and EndPass sets the states back.
 * Controllers hold plain pointers to the passes and the shader, so they are dropped first.
 */
#include "engine/world/FogShader.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/world/W3Config.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

constexpr const char* kDummyTexture = "dummyTextureFilename";
constexpr const char* kFogMapTexture = "<fogshadermap>";
constexpr const char* kCopiedTexture = "dummy235";
constexpr DWORD kClampAddress = 2;

}  // namespace

void CFogShaderController::BeginPass() {
  // Render states take a DWORD, so the float is passed as its bit pattern. The bias is negative
  // and pulls the pass slightly towards the viewer, since it is drawn over surfaces at the same
  // depth.
  m_pDevice->SetRenderStateCached(D3DRS_DEPTHBIAS, XxxD3DFloatBits(kFogShaderDepthBias));
  m_pDevice->SetRenderStateCached(D3DRS_SPECULARENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
}

void CFogShaderController::EndPass() {
  m_pDevice->SetRenderStateCached(D3DRS_DEPTHBIAS, 0);
  m_pDevice->SetRenderStateCached(D3DRS_SPECULARENABLE, TRUE);
  m_pDevice->SetPixelShader(nullptr);
}

CW3Material* CFogShaderController::SetupPass(CW3Material* objectMaterial) {
  // Clears what the object before may have set, since the early returns and the later passes draw
  // without this shader.
  m_pDevice->SetPixelShader(nullptr);
  if (objectMaterial == nullptr) return nullptr;
  if (objectMaterial->m_iFogMapLayer == -1) return objectMaterial;
  if (m_bFirstPass) {
    if (m_pPixelShader != nullptr) {
      m_pDevice->SetPixelShader(m_pPixelShader);
      // The colour is read on each call, so a change through SetFirstPassColour shows without
      // compiling the pass again. A red byte of 128 becomes 128 / 255, about 0.502.
      const D3DCOLOR colour = m_pPass->GetColour();
      const float c3[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(colour & 0xFF) / 255.0f, 0.0f};
      m_pDevice->GetD3DDevice()->SetPixelShaderConstantF(3, c3, 1);
    }
    // The stage numbers here and below must match the tables in RestoreDeviceData, where the
    // replaced texture is on stage 0 in the first pass and on stage 1 in the others.
    m_pPass->TakeStageTexture(0, objectMaterial->m_Layers[0]);
  } else if (m_bCopyTexture) {
    m_pPass->TakeStageTexture(1, objectMaterial->m_Layers[0]);
  }
  return &m_pPass->GetMaterial();
}

CFogShader::~CFogShader() {
  ReleaseDeviceData();
  if (m_pPixelShader != nullptr) m_pPixelShader->Release();
  m_pPixelShader = nullptr;
  if (m_bRegistered) m_pDevice->RemoveResource(this);
}

DWORD CFogShader::Init(CW3Device* device) {
  if (device == nullptr) return W3_E_INVALIDARG;
  // A second Init keeps the first device and does not register again, but still rebuilds the
  // passes.
  if (m_pDevice == nullptr) {
    m_pDevice = device;
    m_pDevice->AddResource(this);
    m_bRegistered = true;
  }
  if (m_pPixelShader == nullptr && g_W3Config.UsePixelShaders(device) && W3Config::PixelShaderVersion(device) >= 0x0102) {
    // The shader is made once and kept across ReleaseDeviceData. Without it the pointer stays null
    // and SetupPass only swaps the texture.
    const DWORD made = device->CreatePixelShaderFromTokens(&m_pPixelShader, g_apFogShaderPixelTokens[0]);
    if (XxxFailed(made)) return made;
  }
  return RestoreDeviceData();
}

DWORD CFogShader::RestoreDeviceData() {
  ReleaseDeviceData();
  if (m_pDevice == nullptr) return W3_E_NODEVICEOBJECT;
  // Pass 1 blends the colour over the frame by alpha, pass 2 multiplies
  // the frame by the fog texture, pass 3 blends the colour by alpha again.
  const SW3PassStage first[2] = {{kDummyTexture, 0, {2, 5, 6, 3, 5, 65}}, {}};
  const SW3PassStage second[3] = {{kFogMapTexture, kClampAddress, {1, 5, 6, 1, 5, 0}},
                                  {kCopiedTexture, 0, {12, 0, 6, 1, 0, 0}}, {}};
  const SW3PassStage third[3] = {{kFogMapTexture, kClampAddress, {}}, {kCopiedTexture, 0, {2, 5, 0, 3, 0, 0}}, {}};
  const struct {
    const SW3PassStage* stages;
    LONG count;
    D3DCOLOR colour;
    DWORD source, dest;
    LONG fogStage;
    BYTE extra;
  } table[3] = {{first, 2, 0xFF000000u, 4, 5, -1, 1},
                {second, 3, 0xFFFFFFFFu, 8, 0, 0, 0},
                {third, 3, 0xFF000000u, 4, 5, 0, 0}};
  for (const auto& row : table) {
    auto pass = std::make_unique<CW3MaterialPass>();
    pass->SetStages(row.stages, row.count);
    pass->SetColour(row.colour);
    pass->SetBlend(row.source, row.dest, 0);
    pass->GetMaterial().m_iFogMapLayer = row.fogStage;
    pass->m_bExtraFlag = row.extra;
    const DWORD compiled = pass->Compile(m_pDevice, kFogShaderPassKey);
    // Stored before the result is checked, so that ReleaseDeviceData also calls Remove on a pass
    // that failed to compile.
    m_Passes.push_back(std::move(pass));
    if (XxxFailed(compiled)) return compiled;
  }
  // Controllers exist only once all three passes have compiled. The plain pointers stay valid
  // because m_Passes owns the objects on the heap.
  m_apControllers[0] = std::make_unique<CFogShaderController>(m_pDevice, m_Passes[0].get(), true, false, m_pPixelShader);
  m_apControllers[1] = std::make_unique<CFogShaderController>(m_pDevice, m_Passes[1].get(), false, true, nullptr);
  m_apControllers[2] = std::make_unique<CFogShaderController>(m_pDevice, m_Passes[2].get(), false, true, nullptr);
  return XXX_OK;
}

DWORD CFogShader::ReleaseDeviceData() {
  for (auto& controller : m_apControllers) controller.reset();
  for (auto& pass : m_Passes) pass->Remove();
  m_Passes.clear();
  return XXX_OK;
}

// Does nothing while there are no passes. RestoreDeviceData starts again from its table, so a
// colour set earlier has to be set again afterwards.
void CFogShader::SetFirstPassColour(D3DCOLOR colour) {
  if (CW3MaterialPass* pass = GetPass(0)) pass->SetColour(colour & 0x00FFFFFFu);
}

void CFogShader::SetThirdPassColour(D3DCOLOR colour) {
  if (CW3MaterialPass* pass = GetPass(2)) pass->SetColour(colour);
}
