/*
 * Turns materials into Direct3D 9 states for one object at a time and drops calls that would
 * repeat a value already sent. A draw runs from Begin through SetMaterial and the single setters
 * to End. A state reaches SendTo, which compares it with an entry stamped with the current
 * generation; SendChanged records and forwards what differs. Values off the device's default also
 * set a bit in m_aqwOffDefault, and ResetDefaults walks those bits to restore the device. Texture
 * bindings have their own record in Bind.
 */
#include "engine/objects/W3PassState.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

#include "engine/W3RotationFogBlend.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3DXMath.h"

namespace {

DWORD AddressFromCode(DWORD code) {
  if (code == 1) return D3DTADDRESS_MIRROR;
  if (code == 2) return D3DTADDRESS_CLAMP;
  return D3DTADDRESS_WRAP;
}

}  // namespace

// The render states must keep rising by their Direct3D number here (ZWRITEENABLE is 14, BLENDOP is
// 171), because ResetDefaults walks the indices and so restores in key order.
int CW3PassState::SlotIndex(EKind kind, DWORD stage, DWORD state) {
  if (kind == RENDER) {
    switch (state) {
      case D3DRS_ZWRITEENABLE: return 0;
      case D3DRS_SRCBLEND: return 1;
      case D3DRS_DESTBLEND: return 2;
      case D3DRS_CULLMODE: return 3;
      case D3DRS_ALPHAREF: return 4;
      case D3DRS_SPECULARENABLE: return 5;
      case D3DRS_TEXTUREFACTOR: return 6;
      case D3DRS_BLENDOP: return 7;
      default: return -1;
    }
  }
  if (stage >= W3_PASS_STAGES || state >= kStateSlots) return -1;
  // Stage 2 with D3DTSS_ALPHAOP (4) gives 8 + 2 * 7 + 4 = 26; sampler stage 1 with
  // D3DSAMP_ADDRESSU (1) gives 8 + 56 + 7 + 1 = 72.
  return kRenderSlots + (kind == STAGE ? 0 : kStageSlots) + static_cast<int>(stage * kStateSlots + state);
}

CW3PassState::SEntry* CW3PassState::Slot(EKind kind, DWORD stage, DWORD state) {
  const int slot = SlotIndex(kind, stage, state);
  return slot < 0 ? nullptr : &m_Entries[slot];
}

void CW3PassState::Send(EKind kind, DWORD stage, DWORD state, DWORD value) {
  SendTo(Slot(kind, stage, state), kind, stage, state, value);
}

// Reached when the entry is absent, stale or holds another value. The entry is written before the
// device check, so the record is kept even without a device.
void CW3PassState::SendChanged(SEntry* entry, EKind kind, DWORD stage, DWORD state, DWORD value) {
  if (entry != nullptr) {
    entry->value = value;
    entry->generation = m_dwGeneration;
    entry->bChanged = true;
    const auto index = static_cast<std::size_t>(entry - m_Entries);
    const SSlotDefault& normal = m_pDefaults[index];
    // The bit is not cleared when a later value returns to the default; ResetDefaults then finds
    // the entry equal and sends nothing. Index 72 is bit 8 of word 1.
    if (normal.bKnown && normal.value != value) m_aqwOffDefault[index / 64] |= std::uint64_t{1} << (index % 64);
  }
  ++m_nSent;
  if (m_pDevice == nullptr) return;
  switch (kind) {
    case RENDER: m_pDevice->SetRenderStateCached(static_cast<D3DRENDERSTATETYPE>(state), value); break;
    case STAGE: m_pDevice->SetTextureStageStateCached(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value); break;
    case SAMPLER: m_pDevice->SetSamplerStateCached(stage, static_cast<D3DSAMPLERSTATETYPE>(state), value); break;
  }
}

// Records a value the device is taken to hold, without a call. bChanged is false, so ResetDefaults
// passes over the entry until something different is sent.
void CW3PassState::Known(EKind kind, DWORD stage, DWORD state, DWORD value) {
  if (SEntry* entry = Slot(kind, stage, state)) *entry = SEntry{value, m_dwGeneration, false};
}

void CW3PassState::StageOps(DWORD stage, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp,
                            DWORD alphaArg1, DWORD alphaArg2) {
  Stage(stage, D3DTSS_COLOROP, colorOp);
  Stage(stage, D3DTSS_COLORARG1, colorArg1);
  Stage(stage, D3DTSS_COLORARG2, colorArg2);
  Stage(stage, D3DTSS_ALPHAOP, alphaOp);
  Stage(stage, D3DTSS_ALPHAARG1, alphaArg1);
  Stage(stage, D3DTSS_ALPHAARG2, alphaArg2);
}

void CW3PassState::Bind(DWORD stage, IDirect3DBaseTexture9* pTexture) {
  if (stage >= W3_PASS_STAGES) return;
  // Cleared before the early return, so a texture that is already bound still counts as used by
  // the new material and SetMaterial does not unbind it.
  m_dwUnbindPending &= ~(1u << stage);
  if (m_abBoundKnown[stage] && m_apBound[stage] == pTexture) return;
  m_abBoundKnown[stage] = true;
  m_apBound[stage] = pTexture;
  ++m_nSent;
  if (m_pDevice != nullptr && m_pDevice->GetD3DDevice() != nullptr) m_pDevice->GetD3DDevice()->SetTexture(stage, pTexture);
}

void CW3PassState::UnbindStagesInUse(int nAtLeast) {
  const int stages = m_nStagesUsed > nAtLeast ? m_nStagesUsed : nAtLeast;
  for (int i = 0; i < stages; ++i) Bind(static_cast<DWORD>(i), nullptr);
  m_nStagesUsed = 0;
}

// Call it before the other setters of the draw. The world matrix is copied, but the two providers
// are kept by pointer and read in each Apply, so they must outlive the pass.
void CW3PassState::Begin(DWORD dwPassKind, DWORD dwClock1, DWORD dwClock2, const SW3MapProvider* pShadow,
                         const SW3MapProvider* pFog, const D3DMATRIX* pWorld) {
  m_dwPassKind = dwPassKind;
  m_dwClock1 = dwClock1;
  m_dwClock2 = dwClock2;
  m_pShadow = pShadow;
  m_pFog = pFog;
  if (pWorld != nullptr) m_World = *pWorld;
  else D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&m_World));
  m_pMaterial = nullptr;
  m_bFlatOverride = false;
  m_bFlatStagesSet = false;
  // Set again for each draw, so a caller that wants the material's render states left alone must
  // clear it after Begin.
  m_bApplyRenderStates = 1;
  for (std::uint64_t& word : m_aqwOffDefault) word = 0;
  // Between draws others use the device: only the defaults are known.
  // A new generation forgets every entry at once.
  if (++m_dwGeneration == 0) {
    for (SEntry& entry : m_Entries) entry = SEntry{};
    m_dwGeneration = 1;
  }
  for (bool& known : m_abBoundKnown) known = false;
  // Assumed to be on the device already: a first request for linear filtering on stages 0 to 3, or
  // for depth write off in pass kind 3, sends nothing.
  Known(RENDER, 0, D3DRS_ZWRITEENABLE, dwPassKind == 3 ? FALSE : TRUE);
  for (DWORD stage = 0; stage < 4; ++stage) {
    Known(SAMPLER, stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Known(SAMPLER, stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
}

// Only stored here: it takes effect when SetMaterial next applies a material, and Begin and End
// drop it.
void CW3PassState::SetFlatColor(D3DCOLOR color) {
  m_bFlatOverride = true;
  m_dwFlatColor = color;
}

void CW3PassState::SetDepthWrite(bool bOn) { Render(D3DRS_ZWRITEENABLE, bOn ? TRUE : FALSE); }

void CW3PassState::SetAlphaRef(DWORD dwValue) { Render(D3DRS_ALPHAREF, dwValue); }

void CW3PassState::SetMaterial(CW3Material* pMaterial, bool bForce, bool bKeepPrevious) {
  if (pMaterial == nullptr) {
    ResetDefaults();
    UnbindStagesInUse(0);
    m_pMaterial = nullptr;
    return;
  }
  // Compares pointers, so a material edited in place, or one kept through bKeepPrevious while
  // another was applied, needs bForce to be applied again.
  if (pMaterial == m_pMaterial && !bForce) return;
  // The stages in use are unbound after the new material is applied, only
  // those it did not bind: a texture both materials bind on a stage stays
  // bound instead of going and coming back.
  m_dwUnbindPending = (1u << m_nStagesUsed) - 1u;
  m_nStagesUsed = 0;
  Apply(*pMaterial);
  for (DWORD stage = 0; m_dwUnbindPending != 0; ++stage) {
    if ((m_dwUnbindPending >> stage) & 1u) Bind(stage, nullptr);
  }
  if (!bKeepPrevious) m_pMaterial = pMaterial;
}

void CW3PassState::End() {
  ResetDefaults();
  m_bFlatOverride = false;
  UnbindStagesInUse(1);
  m_pMaterial = nullptr;
}

void CW3PassState::Apply(CW3Material& material) {
  material.ComputeTextureMatrices(m_dwClock1, m_dwClock2, m_pShadow, m_pFog, &m_World);
  int layers = material.m_iLayerCount;
  if (layers < 0) layers = 0;
  if (layers > W3_MAX_MATERIAL_LAYERS) layers = W3_MAX_MATERIAL_LAYERS;
  // A flat colour needs no layers, except with m_bFirstLayerOnly, where layer 0 stays so that its
  // alpha can still reach the output.
  if (m_bFlatOverride) layers = m_bFirstLayerOnly != 0 && layers > 0 ? 1 : 0;
  bool bOneBit = false;
  int used = 0;
  for (int i = 0; i < layers; ++i) {
    const DWORD stage = static_cast<DWORD>(i);
    SW3MaterialLayer& layer = material.m_Layers[i];
    bool bPassThrough = false;
    bool bFogStage = false;
    if (i == material.m_iShadowMapLayer || i == material.m_iFogMapLayer) {
      const bool bShadow = i == material.m_iShadowMapLayer;
      const SW3MapProvider* provider = bShadow ? m_pShadow : m_pFog;
      // Without its map the layer is passed through below, leaving the colour of the stages before
      // it unchanged. With a map, fog takes its six stage operations from the provider, while
      // shadow uses those of the layer.
      if (provider != nullptr && provider->pTexture != nullptr) {
        Bind(stage, provider->pTexture);
        Sampler(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        Sampler(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        if (!bShadow) {
          const DWORD* s = provider->adwStageStates;
          StageOps(stage, s[0], s[1], s[2], s[3], s[4], s[5]);
          bFogStage = true;
        }
      } else {
        bPassThrough = true;
      }
    } else if (layer.pTexture != nullptr) {
      const INT frame = W3LayerFrame(layer, layer.pTexture->GetFrameCount(), m_dwClock1, m_dwClock2);
      Sampler(stage, D3DSAMP_ADDRESSU, AddressFromCode(layer.dwAddress));
      Sampler(stage, D3DSAMP_ADDRESSV, AddressFromCode(layer.dwAddress));
      Bind(stage, layer.pTexture->GetD3DTexture(frame));
      // The last layer with its own texture decides, so an earlier one-bit texture is overruled by
      // a later one that is not.
      bOneBit = layer.pTexture->IsOneBitAlpha();
    } else {
      Bind(stage, nullptr);
      Sampler(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      Sampler(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    Sampler(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Sampler(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    if (bPassThrough) {
      StageOps(stage, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
    } else if (!bFogStage) {
      StageOps(stage, W3TextureOpFromCode(layer.dwColorOp), W3TextureArgFromCode(layer.dwColorArg1),
               W3TextureArgFromCode(layer.dwColorArg2), W3TextureOpFromCode(layer.dwAlphaOp),
               W3TextureArgFromCode(layer.dwAlphaArg1), W3TextureArgFromCode(layer.dwAlphaArg2));
    }
    used = i + 1;
  }
  // Direct3D stops at the first stage whose colour operation is disabled, so three layers turn off
  // stage 3; with eight there is no stage left to turn off.
  if (used >= 1 && used <= 7) {
    Stage(static_cast<DWORD>(used), D3DTSS_COLOROP, D3DTOP_DISABLE);
    Stage(static_cast<DWORD>(used), D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  m_nStagesUsed = used;
  Render(D3DRS_ALPHAREF, bOneBit && material.m_bHardAlpha == 0 ? 255 : 8);
  if (!m_bFlatOverride) {
    if (material.m_dwTextureFactorMode == 1) Render(D3DRS_TEXTUREFACTOR, m_dwObjectColor);
    else if (material.m_dwTextureFactorMode == 2) Render(D3DRS_TEXTUREFACTOR, material.m_dwTextureFactor);
  }
  if (m_bApplyRenderStates != 0) {
    Render(D3DRS_CULLMODE, (material.m_dwFlags & W3_MATERIAL_TWO_SIDED) != 0 ? D3DCULL_NONE : D3DCULL_CW);
    // Codes without a Direct3D value leave the state as it is.
    const int source = W3BlendFromIndex(static_cast<int>(material.m_dwSourceBlend));
    const int dest = W3BlendFromIndex(static_cast<int>(material.m_dwDestBlend));
    const int op = W3BlendOpFromIndex(static_cast<int>(material.m_dwBlendOp));
    if (source >= 0) Render(D3DRS_SRCBLEND, static_cast<DWORD>(source));
    if (dest >= 0) Render(D3DRS_DESTBLEND, static_cast<DWORD>(dest));
    if (op >= 0) Render(D3DRS_BLENDOP, static_cast<DWORD>(op));
    Render(D3DRS_ZWRITEENABLE, (material.m_dwFlags & W3_MATERIAL_DEPTH_WRITE) != 0 ? TRUE : FALSE);
    // This flag works in reverse: a material that has it turns the specular state off.
    Render(D3DRS_SPECULARENABLE, (material.m_dwFlags & W3_MATERIAL_SPECULAR_STAGE) != 0 ? FALSE : TRUE);
  }
  // Comes after the layers because it replaces stage 0's operations. D3DTSS_ALPHAARG1 is left
  // alone, so alpha still follows what the stage had selected.
  if (m_bFlatOverride) {
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Render(D3DRS_TEXTUREFACTOR, m_dwFlatColor);
    Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Stage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_bFlatStagesSet = true;
  } else if (m_bFlatStagesSet) {
    StageOps(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    m_bFlatStagesSet = false;
  }
}

namespace {

// The device's defaults of every state a pass may change, by key.
struct SPassDefault {
  DWORD key;
  DWORD value;
};

// Kinds 1, 2 and 3 are the values of EKind; Key is private to the class and so comes in as a
// function. The texture factor, the operations of stages above 2 and the samplers of stages above
// 3 have no default here, so ResetDefaults leaves them as last sent.
std::vector<SPassDefault> PassStateDefaults(DWORD (*key)(DWORD kind, DWORD stage, DWORD state)) {
  std::vector<SPassDefault> defaults = {
      {key(1, 0, D3DRS_SPECULARENABLE), TRUE},         {key(1, 0, D3DRS_ZWRITEENABLE), TRUE},
      {key(1, 0, D3DRS_SRCBLEND), D3DBLEND_SRCALPHA}, {key(1, 0, D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA},
      {key(1, 0, D3DRS_BLENDOP), D3DBLENDOP_ADD},      {key(1, 0, D3DRS_ALPHAREF), 8},
      {key(1, 0, D3DRS_CULLMODE), D3DCULL_CW},
  };
  const DWORD stageOps[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                             D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  const DWORD stage0[6] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT};
  const DWORD stage12[6] = {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
  for (int i = 0; i < 6; ++i) {
    defaults.push_back({key(2, 0, stageOps[i]), stage0[i]});
    defaults.push_back({key(2, 1, stageOps[i]), stage12[i]});
    defaults.push_back({key(2, 2, stageOps[i]), stage12[i]});
  }
  for (DWORD stage = 0; stage < 4; ++stage) {
    defaults.push_back({key(3, stage, D3DSAMP_ADDRESSU), D3DTADDRESS_WRAP});
    defaults.push_back({key(3, stage, D3DSAMP_ADDRESSV), D3DTADDRESS_WRAP});
    defaults.push_back({key(3, stage, D3DSAMP_MINFILTER), D3DTEXF_LINEAR});
    defaults.push_back({key(3, stage, D3DSAMP_MAGFILTER), D3DTEXF_LINEAR});
  }
  // In key order, as the states were sent before.
  std::sort(defaults.begin(), defaults.end(), [](const SPassDefault& a, const SPassDefault& b) { return a.key < b.key; });
  return defaults;
}

}  // namespace

const CW3PassState::SSlotDefault* CW3PassState::SlotDefaults() {
  static const std::vector<SSlotDefault> s_Defaults = [] {
    std::vector<SSlotDefault> all(kSlots);
    const auto key = [](DWORD kind, DWORD stage, DWORD state) { return Key(static_cast<EKind>(kind), stage, state); };
    for (const SPassDefault& entry : PassStateDefaults(key)) {
      // Undoes Key: 0x03010001 is kind 3, stage 1, state 1, which lands in slot 72.
      const auto kind = static_cast<EKind>(entry.key >> 24);
      const DWORD stage = (entry.key >> 16) & 0xFF;
      const DWORD state = entry.key & 0xFFFF;
      const int slot = SlotIndex(kind, stage, state);
      if (slot >= 0) all[static_cast<std::size_t>(slot)] = SSlotDefault{true, entry.value, kind, stage, state};
    }
    return all;
  }();
  return s_Defaults.data();
}

// Every state this pass set off its default goes back to it, in the order
// of the states' keys (the entries' order).
void CW3PassState::ResetDefaults() {
  m_bFlatStagesSet = false;
  for (std::size_t word = 0; word < std::size(m_aqwOffDefault); ++word) {
    std::uint64_t bits = m_aqwOffDefault[word];
    m_aqwOffDefault[word] = 0;
    while (bits != 0) {
      // The lowest set bit is handled first and then removed by bits - 1: binary 10100 gives bit
      // 2, then bit 4.
      const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      SEntry* sent = &m_Entries[index];
      if (sent->generation != m_dwGeneration || !sent->bChanged) continue;
      const SSlotDefault& normal = m_pDefaults[index];
      SendTo(sent, normal.kind, normal.stage, normal.state, normal.value);
    }
  }
}
