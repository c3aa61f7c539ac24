/*
 * Prepares a material's texture layers for drawing and computes their per-pass animation. Prepare
 * rewrites the layer list, loads the textures, records where the shadow and fog layers ended up
 * and builds the flat-pass material. UpdateLayerFlags then derives flags from the loaded textures,
 * and ComputeTextureMatrices uses the recorded layer positions with the pass's clocks. Layers hold
 * counted texture references, so copying, shifting and clearing them goes through helpers or nulls
 * the old pointer. Layer codes are compact numbers that W3TextureOpFromCode and
 * W3TextureArgFromCode turn into Direct3D values.
 */
#include "engine/objects/W3Material.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"

namespace {

constexpr char kShadowMap[] = "<shadowmap>";
constexpr char kFogMap[] = "<fogshadermap>";

// Only the layer's name is folded to lower case, so the reserved text must itself be lower case:
// "<ShadowMap>" matches kShadowMap.
bool NameIs(const CXxxString& name, const char* reserved) {
  const std::size_t n = std::strlen(reserved);
  if (static_cast<std::size_t>(name.GetLength()) != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name.GetText()[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != reserved[i]) return false;
  }
  return true;
}

// Searches the whole name for "_pc." with p and c in either case. The bound i + 4 <= n keeps the
// four reads inside the text, and a shorter name gives false.
bool HoldsPlayerColour(const CXxxString& name) {
  const int n = name.GetLength();
  for (int i = 0; i + 4 <= n; ++i) {
    const char* p = name.GetText() + i;
    if (p[0] == '_' && (p[1] == 'p' || p[1] == 'P') && (p[2] == 'c' || p[2] == 'C') && p[3] == '.') return true;
  }
  return false;
}

void ReleaseTexture(SW3MaterialLayer& layer) {
  if (layer.pTexture != nullptr) layer.pTexture->Release();
  layer.pTexture = nullptr;
}

// Copies a layer, taking one more reference to its texture.
void CopyLayer(SW3MaterialLayer& target, const SW3MaterialLayer& source) {
  if (&target == &source) return;
  // The new reference is taken before the old one is dropped: if both layers share a texture,
  // releasing first could destroy it while it is still needed.
  if (source.pTexture != nullptr) source.pTexture->AddRef();
  ReleaseTexture(target);
  target = source;
}

// An empty layer: no name, no texture, no animation, every code 0.
void ClearLayer(SW3MaterialLayer& layer) {
  ReleaseTexture(layer);
  // Plain assignment overwrites the pointer without releasing it, so the release has to come
  // first.
  layer = SW3MaterialLayer();
}

void SetCodes(SW3MaterialLayer& layer, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
              DWORD alphaArg2) {
  layer.dwColorOp = colorOp;
  layer.dwColorArg1 = colorArg1;
  layer.dwColorArg2 = colorArg2;
  layer.dwAlphaOp = alphaOp;
  layer.dwAlphaArg1 = alphaArg1;
  layer.dwAlphaArg2 = alphaArg2;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// The phase is added to speed times seconds before scaling, so in the sine case it counts half
// turns: speed 2, phase 0, amplitude 1 and base 0 at 250 ms give sin(0.5 pi) = 1. Kind 0 returns
// 0, which would flatten a scale, so ComputeTextureMatrices tests the kind before calling.
float W3AnimatedValueAt(const SW3AnimatedValue& value, DWORD dwClock1, DWORD dwClock2) {
  const DWORD clock = value.dwClock == 0 ? dwClock1 : dwClock2;
  const float t = static_cast<float>((static_cast<double>(clock) + 0.000001) * 0.001);
  switch (value.dwKind) {
    case 1: return value.fBase;
    case 2: return value.fBase + (t * value.fSpeed + value.fPhase) * value.fAmplitude;
    case 3: return value.fBase + value.fAmplitude * std::sin((t * value.fSpeed + value.fPhase) * 3.1415927f);
    default: return 0.0f;
  }
}

INT W3LayerFrame(const SW3MaterialLayer& layer, INT nExtraFrames, DWORD dwClock1, DWORD dwClock2) {
  if (nExtraFrames <= 0 || layer.dwClock > 1) return 0;
  if (layer.dwFramesPerSecond < 1 || layer.dwFramesPerSecond > 1000) return 0;
  const DWORD clock = layer.dwClock == 0 ? dwClock1 : dwClock2;
  // Whole milliseconds per frame: 30 frames per second give 33. The limit of 1000 above keeps the
  // step at 1 or more, so the division below cannot be by zero.
  const DWORD step = 1000 / layer.dwFramesPerSecond;
  const DWORD f = clock / step;
  const DWORD n = static_cast<DWORD>(nExtraFrames);
  // Without looping the layer runs up to frame n and stays there.
  if (layer.bLoop == 0) return static_cast<INT>(f < n ? f : n);
  DWORD index = f % n;
  // Odd passes run backwards. With n = 4, 10 frames per second and clock 550, f is 5 and index 1;
  // f / n is 1, so the result is 4 - 1 - 1 = 2.
  if (layer.bBackAndForth != 0 && ((f / n) & 1) != 0) index = n - index - 1;
  return static_cast<INT>(index);
}

// Codes 1 to 25 map to the Direct3D operations 2 to 26, so code 3 is D3DTOP_MODULATE. Code 0
// disables the stage, which is how the code below ends a layer chain.
DWORD W3TextureOpFromCode(DWORD dwCode) { return dwCode >= 1 && dwCode <= 25 ? dwCode + 1 : D3DTOP_DISABLE; }

DWORD W3TextureArgFromCode(DWORD dwCode) {
  static const DWORD kArguments[7] = {D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_SELECTMASK, D3DTA_SPECULAR,
                                      D3DTA_TEMP,    D3DTA_TEXTURE, D3DTA_TFACTOR};
  // The low bits select the source and 0x20 and 0x40 modify it; 0x20 wins when both are set. For
  // example 0x25 selects entry 5, the texture, with its alpha replicated. A select above 6 falls
  // back to the current colour and drops the modifiers.
  const DWORD select = dwCode & ~0x60u;
  if (select > 6) return D3DTA_CURRENT;
  DWORD argument = kArguments[select];
  if ((dwCode & 0x20) != 0) argument |= D3DTA_ALPHAREPLICATE;
  else if ((dwCode & 0x40) != 0) argument |= D3DTA_COMPLEMENT;
  return argument;
}

// Asking may load a deferred texture, because the format is read only after EnsureLoaded succeeds.
// A null texture or a failed load counts as having no alpha.
bool W3HasAlphaFormat(CW3Texture* pTexture) {
  if (pTexture == nullptr || pTexture->EnsureLoaded() != XXX_OK) return false;
  switch (pTexture->GetLevelDesc().Format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8: case D3DFMT_A8R3G3B2:
    case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8: case D3DFMT_A2R10G10B10: case D3DFMT_A16B16G16R16:
    case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_A4L4: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

// The members' default values are in place before the assignment runs, so CopyLayer finds null
// textures to release.
CW3Material::CW3Material(const CW3Material& other) { *this = other; }

CW3Material::~CW3Material() {
  for (SW3MaterialLayer& layer : m_Layers) ReleaseTexture(layer);
}

CW3Material& CW3Material::operator=(const CW3Material& other) {
  if (this == &other) return *this;
  CopyFrom(other);
  // The nested materials are cloned through the copy constructor, so each copy owns its own and
  // holds its own texture references.
  m_pFallback = other.m_pFallback ? std::make_unique<CW3Material>(*other.m_pFallback) : nullptr;
  m_pFlatPass = other.m_pFlatPass ? std::make_unique<CW3Material>(*other.m_pFlatPass) : nullptr;
  m_iShadowMapLayer = other.m_iShadowMapLayer;
  m_iFogMapLayer = other.m_iFogMapLayer;
  m_pShaderEntry = other.m_pShaderEntry;
  m_bHardAlpha = other.m_bHardAlpha;
  return *this;
}

// Leaves the fallback, flat pass, map layer indices, shader entry and hard-alpha byte of the
// target untouched; operator= copies those itself.
void CW3Material::CopyFrom(const CW3Material& other) {
  if (this == &other) return;
  m_dwFlags = other.m_dwFlags;
  m_iLayerCount = other.m_iLayerCount;
  for (int i = 0; i < W3_MAX_MATERIAL_LAYERS; ++i) CopyLayer(m_Layers[i], other.m_Layers[i]);
  m_dwTextureFactorMode = other.m_dwTextureFactorMode;
  m_dwTextureFactor = other.m_dwTextureFactor;
  m_dwSourceBlend = other.m_dwSourceBlend;
  m_dwDestBlend = other.m_dwDestBlend;
  m_dwBlendOp = other.m_dwBlendOp;
  m_bObjectShading = other.m_bObjectShading;
}

// The order of steps matters: layers are dropped and inserted before the map indices are recorded,
// and player colour and the flat pass need the base texture loaded. A failed load does not stop
// the work; that layer is left without a texture.
DWORD CW3Material::Prepare(CW3Device* pDevice, CResourceSource* pProvider, INT nGroup, INT nLevels, bool bDeferred) {
  const bool bReduced = pDevice != nullptr && pDevice->m_bReducedStages != 0;
  if (m_iLayerCount < 0) m_iLayerCount = 0;
  if (m_iLayerCount > W3_MAX_MATERIAL_LAYERS) m_iLayerCount = W3_MAX_MATERIAL_LAYERS;

  // The reduced mode keeps the base layer and one renderer map.
  if (bReduced) {
    int fog = -1;
    int shadow = -1;
    for (int i = 1; i < m_iLayerCount; ++i) {
      if (NameIs(m_Layers[i].strTexture, kFogMap)) fog = i;
      if (NameIs(m_Layers[i].strTexture, kShadowMap)) shadow = i;
    }
    // The fog map is preferred over the shadow map. Base, shadow, detail, fog becomes base, fog
    // and an empty layer whose zero codes end the chain, with a count of 3.
    const int kept = fog >= 0 ? fog : shadow;
    int end = 1;
    if (kept >= 0) {
      CopyLayer(m_Layers[1], m_Layers[kept]);
      end = 2;
    }
    m_iLayerCount = end + 1;
    ClearLayer(m_Layers[end]);
  }

  // The specular stage goes in front of the fog map, once.
  if (m_iLayerCount > 1) {
    for (int i = 1; i < m_iLayerCount; ++i) {
      if (!NameIs(m_Layers[i].strTexture, kFogMap)) continue;
      // The flag stops a second insertion when Prepare runs again, and the limit of 7 leaves a
      // free slot for the shift. Base, fog becomes base, specular, fog.
      if ((m_dwFlags & W3_MATERIAL_SPECULAR_STAGE) == 0 && m_iLayerCount <= 7) {
        ReleaseTexture(m_Layers[m_iLayerCount]);
        for (int j = m_iLayerCount; j > i; --j) {
          m_Layers[j] = std::move(m_Layers[j - 1]);
          // Moving a layer copies the raw texture pointer, so the old slot is nulled to keep one
          // reference from being released twice.
          m_Layers[j - 1].pTexture = nullptr;
        }
        m_Layers[i] = SW3MaterialLayer();
        // Adds the specular colour to the current colour and passes the current alpha through.
        SetCodes(m_Layers[i], 6, 0, 3, 1, 0, 0);
        ++m_iLayerCount;
        m_dwFlags |= W3_MATERIAL_SPECULAR_STAGE;
      }
      break;
    }
  }

  // Reserved layers and textures.
  DWORD result = XXX_OK;
  for (int i = 0; i < m_iLayerCount; ++i) {
    SW3MaterialLayer& layer = m_Layers[i];
    if (layer.strTexture.GetLength() == 0) continue;
    const bool bShadow = NameIs(layer.strTexture, kShadowMap);
    const bool bFog = NameIs(layer.strTexture, kFogMap);
    if (bShadow || bFog) {
      if (bShadow) m_iShadowMapLayer = i;
      else m_iFogMapLayer = i;
      ReleaseTexture(layer);
      layer.dwMapping = 2;
      layer.dwAddress = 2;
      // Colour is texture times current. Alpha operation 2 selects the second argument, the
      // current alpha, so the map leaves alpha unchanged.
      SetCodes(layer, 3, 5, 0, 2, bShadow ? 0 : 5, 0);
      continue;
    }
    ReleaseTexture(layer);
    if (pDevice == nullptr) continue;
    CW3Texture* texture = nullptr;
    const DWORD loaded = pDevice->LoadTexture(&texture, pProvider, layer.strTexture, nGroup, nLevels, bDeferred);
    if (XxxFailed(loaded)) result = loaded;
    layer.pTexture = XxxFailed(loaded) ? nullptr : texture;
  }

  // Player colour through the texture factor.
  if (m_bObjectShading != 0 && m_iLayerCount > 0 && m_Layers[0].pTexture != nullptr &&
      HoldsPlayerColour(m_Layers[0].strTexture)) {
    // Player colour needs the first two stages, so only the fog map can follow them, moved to
    // layer 2. The layer just past the count gets zero operations to end the chain.
    if (m_iFogMapLayer == -1 || bReduced) {
      m_iShadowMapLayer = -1;
      m_iFogMapLayer = -1;
      m_iLayerCount = 2;
      m_Layers[2].dwColorOp = 0;
      m_Layers[2].dwAlphaOp = 0;
    } else {
      CopyLayer(m_Layers[2], m_Layers[m_iFogMapLayer]);
      m_iLayerCount = 3;
      m_Layers[3].dwColorOp = 0;
      m_Layers[3].dwAlphaOp = 0;
      m_iFogMapLayer = 2;
    }
    m_dwTextureFactorMode = 1;
    // Operation 17 adds the texture factor, weighted by the texture's alpha, to the texture
    // colour. The next stage multiplies by the diffuse colour. Alpha comes from the diffuse colour
    // in both, as the texture's alpha is used up as the mask.
    SetCodes(m_Layers[0], 17, 5, 6, 1, 1, m_Layers[0].dwAlphaArg2);
    SetCodes(m_Layers[1], 3, 0, 1, 1, 1, m_Layers[1].dwAlphaArg2);
  }

  // The flat-pass material.
  auto flat = std::make_unique<CW3Material>();
  flat->m_dwFlags = (flat->m_dwFlags & ~W3_MATERIAL_TWO_SIDED) | (m_dwFlags & W3_MATERIAL_TWO_SIDED);
  flat->m_iLayerCount = 2;
  const SW3MaterialLayer& base = m_Layers[0];
  // A base texture with alpha is kept so that its alpha still shapes the flat draw. Player-colour
  // textures are excluded because their alpha is a mask; those and the other cases use the diffuse
  // colour alone.
  if (base.pTexture != nullptr && !HoldsPlayerColour(base.strTexture) && W3HasAlphaFormat(base.pTexture) &&
      (m_iShadowMapLayer == -1 || m_iFogMapLayer == -1 || (m_Layers[1].dwColorOp == 0 && m_Layers[1].dwAlphaOp == 0))) {
    CopyLayer(flat->m_Layers[0], base);
    SetCodes(flat->m_Layers[0], 3, 5, 0, 3, 5, 0);
  } else {
    SetCodes(flat->m_Layers[0], 1, 1, 0, 1, 1, 0);
  }
  flat->m_Layers[1].dwColorOp = 0;
  flat->m_Layers[1].dwAlphaOp = 0;
  m_pFlatPass = std::move(flat);
  return result;
}

void CW3Material::UpdateLayerFlags() {
  // The flat pass is null until Prepare has run.
  for (CW3Material* material : {this, m_pFlatPass.get()}) {
    if (material == nullptr) continue;
    material->m_dwFlags &= ~W3_MATERIAL_ALPHA_BLENDED;
    for (int i = 0; i < material->m_iLayerCount && i < W3_MAX_MATERIAL_LAYERS; ++i) {
      SW3MaterialLayer& layer = material->m_Layers[i];
      layer.bAnimated = 0;
      for (const SW3AnimatedValue& value : layer.aAnimated) {
        if (value.dwKind != 0) layer.bAnimated = 1;
      }
      // Only the base layer decides blending. The format test comes first because it loads the
      // texture before IsOneBitAlpha is asked, and factor mode 1 is left out because there the
      // alpha marks player colour.
      if (i == 0 && layer.pTexture != nullptr && W3HasAlphaFormat(layer.pTexture) && !layer.pTexture->IsOneBitAlpha() &&
          material->m_dwTextureFactorMode != 1) {
        material->m_dwFlags |= W3_MATERIAL_ALPHA_BLENDED;
      }
    }
  }
}

void CW3Material::ComputeTextureMatrices(DWORD dwClock1, DWORD dwClock2, const SW3MapProvider* pShadow,
                                         const SW3MapProvider* pFog, const D3DMATRIX* pWorld) {
  for (int i = 0; i < m_iLayerCount && i < W3_MAX_MATERIAL_LAYERS; ++i) {
    SW3MaterialLayer& layer = m_Layers[i];
    D3DXMATRIX& m = layer.TextureMatrix;
    D3DXMatrixIdentity(&m);
    const SW3MapProvider* provider = i == m_iShadowMapLayer ? pShadow : i == m_iFogMapLayer ? pFog : nullptr;
    if (layer.dwMapping == 2 && (i == m_iShadowMapLayer || i == m_iFogMapLayer)) {
      if (provider != nullptr) {
        D3DXMATRIX product;
        D3DXMATRIX world;
        if (pWorld != nullptr) world = *pWorld;
        else D3DXMatrixIdentity(&world);
        D3DXMatrixMultiply(&product, &world, &provider->Matrix);
        // Layer matrices are stored transposed, with the translation in the fourth column; the
        // offsets added further down rely on that.
        D3DXMatrixTranspose(&m, &product);
      }
    } else if (layer.dwMapping == 2) {
      float d[3] = {layer.afProjectionDirection[0], layer.afProjectionDirection[1], layer.afProjectionDirection[2]};
      const float length = std::sqrt(Dot(d, d));
      if (length > 0.0f) {
        for (float& v : d) v /= length;
      }
      // Builds right as the y axis crossed with the direction, and up as the direction crossed
      // with right. Direction (0, 0, 1) gives right (1, 0, 0) and up (0, 1, 0).
      const float r[3] = {d[2], 0.0f, -d[0]};
      const float u[3] = {d[1] * r[2] - d[2] * r[1], d[2] * r[0] - d[0] * r[2], d[0] * r[1] - d[1] * r[0]};
      const float* c = layer.afProjectionCentre;
      D3DXMATRIX b;
      for (int k = 0; k < 3; ++k) {
        b.m[k][0] = r[k];
        b.m[k][1] = u[k];
        b.m[k][2] = d[k];
        b.m[k][3] = 0.0f;
      }
      // Subtracts the projection centre, so that point lands on the origin of the new axes.
      b.m[3][0] = -Dot(r, c);
      b.m[3][1] = -Dot(u, c);
      b.m[3][2] = -Dot(d, c);
      b.m[3][3] = 1.0f;
      D3DXMATRIX s;
      s.m[0][0] = 0.5f * layer.fProjectionU;
      s.m[1][1] = -0.5f * layer.fProjectionV;
      s.m[2][2] = 1.0f;
      s.m[3][0] = 0.5f;
      s.m[3][1] = 0.5f;
      s.m[3][3] = 1.0f;
      D3DXMATRIX product;
      D3DXMatrixMultiply(&product, &b, &s);
      D3DXMatrixTranspose(&m, &product);
    } else if (layer.dwMapping == 1) {
      // Maps -1 to 1 onto 0 to 1: -1 gives 0 and 1 gives 1.
      m.m[0][0] = 0.5f;
      m.m[1][1] = 0.5f;
      m.m[0][3] = 0.5f;
      m.m[1][3] = 0.5f;
    }
    const SW3AnimatedValue* a = layer.aAnimated;
    // Only the fraction of the offset is kept, with its sign: 2.75 becomes 0.75 and -1.25 becomes
    // -0.25.
    if (a[W3_ANIM_U_OFFSET].dwKind != 0) m.m[0][3] += std::fmod(W3AnimatedValueAt(a[W3_ANIM_U_OFFSET], dwClock1, dwClock2), 1.0f);
    if (a[W3_ANIM_V_OFFSET].dwKind != 0) m.m[1][3] += std::fmod(W3AnimatedValueAt(a[W3_ANIM_V_OFFSET], dwClock1, dwClock2), 1.0f);
    if (a[W3_ANIM_U_SCALE].dwKind != 0) m.m[0][0] *= W3AnimatedValueAt(a[W3_ANIM_U_SCALE], dwClock1, dwClock2);
    if (a[W3_ANIM_V_SCALE].dwKind != 0) m.m[1][1] *= W3AnimatedValueAt(a[W3_ANIM_V_SCALE], dwClock1, dwClock2);
    if (a[W3_ANIM_ROTATION].dwKind != 0) {
      D3DXMATRIX rotation;
      D3DXMatrixRotationZ(&rotation, W3AnimatedValueAt(a[W3_ANIM_ROTATION], dwClock1, dwClock2));
      D3DXMATRIX product;
      // Multiplying from the left in this transposed layout applies the rotation last, about the
      // texture coordinate origin, so it also turns the offsets.
      D3DXMatrixMultiply(&product, &rotation, &m);
      m = product;
    }
  }
}
