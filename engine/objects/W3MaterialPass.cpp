/*
 * Fills one material record with stages, blends and colour and trades it for a shader entry from
 * the device's material state cache. The setters touch the record alone; Compile hands the record,
 * as it then stands, to the cache, and Remove returns the entry through the device kept from that
 * compile.
 */
#include "engine/objects/W3MaterialPass.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/texture/W3Texture.h"

CW3MaterialPass::~CW3MaterialPass() { Remove(); }

// Layers past the new count keep what they held, and no layer's texture pointer changes here: only
// names, address modes and operation codes are written.
void CW3MaterialPass::SetStages(const SW3PassStage* stages, LONG count) {
  if (count < 0) count = 0;
  if (count > W3_MAX_MATERIAL_LAYERS) count = W3_MAX_MATERIAL_LAYERS;
  m_Material.m_iLayerCount = count;
  for (LONG i = 0; i < count; ++i) {
    SW3MaterialLayer& layer = m_Material.m_Layers[i];
    const SW3PassStage& stage = stages[i];
    layer.strTexture = stage.pszTexture != nullptr ? stage.pszTexture : "";
    layer.dwAddress = stage.dwAddress;
    layer.dwColorArg1 = stage.adwValues[0];
    layer.dwColorArg2 = stage.adwValues[1];
    layer.dwColorOp = stage.adwValues[2];
    layer.dwAlphaArg1 = stage.adwValues[3];
    layer.dwAlphaArg2 = stage.adwValues[4];
    layer.dwAlphaOp = stage.adwValues[5];
  }
}

void CW3MaterialPass::TakeStageTexture(LONG stage, const SW3MaterialLayer& from) {
  if (stage < 0 || stage >= W3_MAX_MATERIAL_LAYERS) return;
  SW3MaterialLayer& layer = m_Material.m_Layers[stage];
  // The new reference is taken before the old one is released, so passing the texture the stage
  // already shows cannot drop its count to zero in between.
  if (from.pTexture != nullptr) from.pTexture->AddRef();
  if (layer.pTexture != nullptr) layer.pTexture->Release();
  layer.pTexture = from.pTexture;
  layer.dwAddress = from.dwAddress;
}

void CW3MaterialPass::SetBlend(DWORD source, DWORD dest, DWORD op) {
  m_Material.m_dwSourceBlend = source;
  m_Material.m_dwDestBlend = dest;
  m_Material.m_dwBlendOp = op;
}

void CW3MaterialPass::SetColour(D3DCOLOR colour) {
  // The pass draws with its colour as the texture factor.
  m_Material.m_dwTextureFactorMode = 2;
  m_Material.m_dwTextureFactor = colour;
}

DWORD CW3MaterialPass::Compile(CW3Device* device, DWORD key) {
  // The old entry has to go back while m_pDevice still names the device whose cache gave it out;
  // line order matters when compiling for another device.
  Remove();
  CW3MaterialStateCache* cache = device != nullptr ? device->GetMaterialStateCache() : nullptr;
  if (cache == nullptr) return W3_E_NODEVICEOBJECT;
  // The stages the engine binds its maps to are projected through the
  // map's matrix, as a material's reserved layers are.
  for (const LONG stage : {m_Material.m_iShadowMapLayer, m_Material.m_iFogMapLayer}) {
    if (stage >= 0 && stage < m_Material.m_iLayerCount) m_Material.m_Layers[stage].dwMapping = 2;
  }
  m_Material.m_pShaderEntry = cache->Acquire(m_Material, key);
  if (m_Material.m_pShaderEntry == nullptr) return W3_E_NODEVICEOBJECT;
  // Kept only once an entry is held, because Remove finds the cache through it.
  m_pDevice = device;
  m_dwKey = key;
  return XXX_OK;
}

void CW3MaterialPass::Remove() {
  if (m_Material.m_pShaderEntry == nullptr) return;
  CW3MaterialStateCache* cache = m_pDevice != nullptr ? m_pDevice->GetMaterialStateCache() : nullptr;
  if (cache != nullptr) cache->Release(m_Material.m_pShaderEntry);
  m_Material.m_pShaderEntry = nullptr;
}
