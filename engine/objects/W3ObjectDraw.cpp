// The set-up of an object's draws: the block of transforms and lights, the
// fog and height-alpha constants, the colour registers, which meshes a
// render mode draws and the shader variant of their ranges.
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/resources/ResourceSource.h"

namespace {

void DrawCopyColour(float* out, const D3DCOLORVALUE& colour) {
  out[0] = colour.r;
  out[1] = colour.g;
  out[2] = colour.b;
  out[3] = colour.a;
}

// The two fog constants: distance over k = 1 / (upper - lower) (0 when
// they meet), shifted by the fog factor and the bias.
void DrawFogConstants(float fLower, float fUpper, float fFactor, float fBias, float* out) {
  // With limits 10 and 110, k is 0.01. At a fog factor of 1 and no bias, out[0] is 1.1, so out[0]
  // minus distance times k runs from 1 at the lower limit to 0 at the upper.
  const float k = fUpper == fLower ? 0.0f : 1.0f / (fUpper - fLower);
  out[0] = fUpper * k + (1.0f - fFactor) + fBias;
  out[1] = k;
}

// Whether a world matrix only moves (its turning and scaling part the
// identity, no projection, a finite move): the inverse of its turning part
// is then the identity, which a direction needs alone.
bool DrawWorldMovesOnly(const D3DMATRIX& world) {
  // The comparisons are exact, so even a slight turn or scale answers false and the caller
  // computes a real inverse. An entry that is not a number fails too.
  const float(&m)[4][4] = world.m;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (row < 3 && m[row][column] != (row == column ? 1.0f : 0.0f)) return false;
    }
    if (m[row][3] != (row == 3 ? 1.0f : 0.0f)) return false;
  }
  return std::isfinite(m[3][0]) && std::isfinite(m[3][1]) && std::isfinite(m[3][2]);
}

}  // namespace

void CW3Object::ApplyDrawColours(float fBrightness, float fAlpha) {
  SW3ObjectColors& o = m_ObjectColours;
  if (m_pColors != nullptr) {
    // Starting from a fresh copy each time keeps the brightness from building up over repeated
    // calls. Emissive colour and power come over unscaled, while alpha is replaced, not
    // multiplied.
    o = *m_pColors;
    float* lit[3] = {o.afDiffuse, o.afAmbient, o.afSpecular};
    for (float* colour : lit) {
      for (int i = 0; i < 3; ++i) colour[i] *= fBrightness;
      colour[3] = fAlpha;
    }
    return;
  }
  for (float* colour : {o.afDiffuse, o.afAmbient, o.afSpecular}) {
    // Without colours of its own the object counts as neutral grey at the given brightness, with
    // no glow.
    colour[0] = colour[1] = colour[2] = fBrightness;
    colour[3] = fAlpha;
  }
  std::memset(o.afEmissive, 0, sizeof(o.afEmissive));
  o.fPower = 10.0f;
}

// Fills m_Block for one draw. ComputeColourConstants reads the light colours from that block, so
// this has to run before it. Parts whose feature is off keep their earlier values.
DWORD CW3Object::SetupTransforms(const D3DMATRIX& world, bool bRecomputeLightDirection) {
  if (m_pDevice == nullptr || m_pDevice->GetD3DDevice() == nullptr) return XXX_E_FAIL;
  SW3TransformBlock& block = m_Block;
  // A lent block replaces the view and projection alone; the world matrix and the light are still
  // worked out here.
  if (m_pLentBlock != nullptr) {
    block.ViewProjection = m_pLentBlock->ViewProjection;
    block.ViewT = m_pLentBlock->ViewT;
  } else {
    D3DMATRIX view;
    D3DMATRIX projection;
    m_pDevice->GetTransformCached(D3DTS_VIEW, &view);
    m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&block.ViewProjection, &view, &projection);
    D3DXMatrixTranspose(&block.ViewT, &view);
  }
  D3DXMATRIX worldViewProjection;
  D3DXMatrixMultiply(&worldViewProjection, &world, &block.ViewProjection);
  // The T matrices are transposed for shader registers that each hold one column. ViewProjection
  // stays as it is, because it is still multiplied with the world matrix.
  D3DXMatrixTranspose(&block.WorldViewProjectionT, &worldViewProjection);

  D3DLIGHT9 light;
  std::memset(&light, 0, sizeof(light));
  const HRESULT hr = m_pDevice->GetD3DDevice()->GetLight(0, &light);
  // A light that cannot be read counts as black and does not fail the draw.
  if (hr < 0) std::memset(&light, 0, sizeof(light));
  if (bRecomputeLightDirection) {
    // The shaders light in object space: the light's direction is carried
    // there once per draw.
    D3DXMATRIX inverse;
    // A world matrix without an inverse, such as one scaled to zero along an axis, falls back to
    // the identity, so the direction is then used untransformed.
    if (DrawWorldMovesOnly(world) || D3DXMatrixInverse(&inverse, nullptr, &world) == nullptr) {
      D3DXMatrixIdentity(&inverse);
    }
    const D3DXVECTOR3 direction(light.Direction);
    D3DXVECTOR3 local;
    // Transforming as a normal ignores the translation, which is why a world that merely moves can
    // skip the inverse.
    D3DXVec3TransformNormal(&local, &direction, &inverse);
    D3DXVec3Normalize(&local, &local);
    // The sign is turned so that the vector points towards the light: a light shining along (0,
    // -1, 0) is stored as (0, 1, 0).
    block.afLightDirection[0] = -local.x;
    block.afLightDirection[1] = -local.y;
    block.afLightDirection[2] = -local.z;
    block.afLightDirection[3] = 1.0f;
  }
  DrawCopyColour(block.afLightAmbient, light.Ambient);
  DrawCopyColour(block.afLightDiffuse, light.Diffuse);
  DrawCopyColour(block.afLightSpecular, light.Specular);

  if (m_Fog.iEnabled != 0) {
    if (m_Fog.bHeightMode) {
      // Heights in the world: the object's scale along y stretches the
      // distances it measures.
      const float yLength =
          std::sqrt(world._12 * world._12 + world._22 * world._22 + world._32 * world._32);
      const float s = yLength == 0.0f ? 0.0f : 1.0f / yLength;
      // With a y scale of 2, s is 0.5; an object at height 5 with a fog start of 10 and an end of
      // 50 gets the limits 10 and 30.
      const float lower = s * m_Fog.fStart + world._42;
      const float upper = world._42 + s * m_Fog.fEnd;
      DrawFogConstants(lower, upper, m_fFogFactor, m_Fog.fBias, block.afFog);
    } else {
      DrawFogConstants(m_Fog.fStart, m_Fog.fEnd, m_fFogFactor, m_Fog.fBias, block.afFog);
    }
  }
  if (m_bHeightAlpha != 0) {
    // A ramp of no height would divide by zero: it answers k = 0.
    const float span = m_fHeightAlphaUpper - m_fHeightAlphaLower;
    const float k = span == 0.0f ? 0.0f : 1.0f / span;
    // With a ramp from 2 to 6, k is 0.25 and the first value 1.5, so the first value minus height
    // times k is 1 at the bottom and 0 at the top.
    block.afHeightAlpha[0] = m_fHeightAlphaUpper * k;
    block.afHeightAlpha[1] = k;
    block.afHeightAlpha[2] = 1.0f;
    block.afHeightAlpha[3] = 1.0f;
  }
  return XXX_OK;
}

// Multiplies the light colours in m_Block by the object's colours: ambient into c5, diffuse into
// c6 and specular into c7. Both SetupTransforms and ApplyDrawColours have to be up to date before
// it runs. The result is the common base that MeshColourConstants adjusts for each mesh.
void CW3Object::ComputeColourConstants(bool bUntextured) {
  const SW3TransformBlock& l = m_Block;
  const SW3ObjectColors& o = m_ObjectColours;
  SW3ColourConstants& c = m_Colours;
  c.c8[0] = 0.0f;
  c.c8[1] = 1.0f;
  c.c8[2] = 9999.0f;
  c.c8[3] = m_fColorFactor;
  if (bUntextured) {
    const D3DCOLOR colour = m_PassState.m_dwObjectColor;
    // Red sits in bits 16 to 23 of a D3DCOLOR, so each channel is shifted down and brought to the
    // range 0 to 1. The colour's own alpha byte is ignored; alpha still comes from the object
    // colours below.
    const float rgb[3] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(colour & 0xFF) / 255.0f};
    for (int i = 0; i < 3; ++i) {
      c.c5[i] = l.afLightAmbient[i] * rgb[i];
      c.c6[i] = l.afLightDiffuse[i] * rgb[i];
      c.c7[i] = l.afLightSpecular[i] * rgb[i];
    }
    c.c5[3] = l.afLightAmbient[3] * o.afAmbient[3];
    c.c6[3] = o.afDiffuse[3] * l.afLightDiffuse[3];
    c.c7[3] = o.afSpecular[3] * l.afLightSpecular[3];
  } else {
    // The emissive part is added after the product, so it shows even where the ambient light is
    // black.
    for (int i = 0; i < 3; ++i) c.c5[i] = l.afLightAmbient[i] * o.afAmbient[i] + o.afEmissive[i];
    c.c5[3] = l.afLightAmbient[3] * o.afAmbient[3];
    for (int i = 0; i < 4; ++i) {
      c.c6[i] = o.afDiffuse[i] * l.afLightDiffuse[i];
      c.c7[i] = o.afSpecular[i] * l.afLightSpecular[i];
    }
  }
  if (m_pInvisibility != nullptr) {
    const float t = m_pInvisibility->fAmount;
    for (int i = 0; i < 3; ++i) c.afInvisibility[i] = m_pInvisibility->afDirection[i];
    c.afInvisibility[3] = 6.0f * t;
    for (int i = 0; i < 3; ++i) {
      c.c5[i] *= 1.0f - t;
      c.c6[i] *= 1.0f - t;
      // Ambient and diffuse fade to nothing while specular moves towards 0.3: at t = 0.5 a
      // specular of 0.8 becomes 0.55. The alphas are not touched.
      c.c7[i] = 0.3f * t + (1.0f - t) * c.c7[i];
    }
  }
}

bool CW3Object::IsMeshDrawn(const CW3Mesh& mesh) {
  // A negative track means the mesh has no visibility animation, and the test keeps such an index
  // from reaching the lookup.
  if (mesh.m_iVisibilityTrack >= 0 && m_AnimSet.GetVisibility(m_AnimState, mesh.m_iVisibilityTrack) == 0) {
    return false;
  }
  // The object's level is the highest one shown: at level 1, a mesh of level 2 is left out.
  if (mesh.m_iMeshLevel > m_iMeshLevel) return false;
  const DWORD flags = mesh.m_dwFlags;
  if (m_iRenderMode == W3_RENDER_NORMAL) return (flags & W3_MESH_SHADOW_ONLY) == 0;
  // From here on the mode is not the normal one. A model with this flag draws just its shadow-only
  // meshes in these modes.
  if ((m_Model.m_dwFlags & W3_MODEL_SHADOW_MESHES_ONLY) != 0 && (flags & W3_MESH_SHADOW_ONLY) == 0) return false;
  if ((flags & W3_MESH_NO_SHADOW) != 0) return false;
  // The depth mode and the remaining modes split the meshes by one flag, so no mesh is drawn in
  // both.
  if (m_iRenderMode == W3_RENDER_DEPTH) return (flags & W3_MESH_DEPTH) != 0;
  return (flags & W3_MESH_DEPTH) == 0;
}

// Collects independent bits that select the shader variant. The fog and height-alpha bits depend
// on the same switches under which SetupTransforms fills the matching constants, so the two must
// be changed together.
DWORD CW3Object::MeshVariantFlags(const CW3Mesh& mesh, bool bVertexColours) const {
  DWORD flags = 0;
  if (W3IsSkinned(mesh)) flags |= W3_VARIANT_SKINNED;
  if (m_Fog.iEnabled != 0 && m_iRenderMode == W3_RENDER_NORMAL) {
    flags |= W3_VARIANT_DISTANCE_FOG;
    // Height fog comes on top of the distance bit, not in place of it.
    if (m_Fog.bHeightMode) flags |= W3_VARIANT_HEIGHT_FOG;
  }
  if (m_pInvisibility != nullptr) flags |= W3_VARIANT_INVISIBLE;
  if (m_iRenderMode == W3_RENDER_FLAT) flags |= W3_VARIANT_FLAT;
  if (m_iRenderMode == W3_RENDER_DEPTH) flags |= W3_VARIANT_SHADOW_MAP;
  if (bVertexColours) flags |= W3_VARIANT_VERTEX_COLOURS;
  if (W3IsGridMesh(mesh)) flags |= W3_VARIANT_CELL_TABLE;
  if (m_bHeightAlpha != 0 && (mesh.m_dwFlags & W3_MESH_HEIGHT_ALPHA) != 0) flags |= W3_VARIANT_HEIGHT_ALPHA;
  return flags;
}

namespace {

bool DrawNameStartsWith(const CW3Mesh& mesh, const char* pszPrefix) {
  const char* name = mesh.m_strName.GetText();
  if (name == nullptr) return false;
  for (; *pszPrefix != '\0'; ++pszPrefix, ++name) {
    // A name shorter than the prefix does not match. Case is ignored for the letters A to Z, so
    // "Post_glow" starts with "post".
    if (*name == '\0') return false;
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (lower(*name) != lower(*pszPrefix)) return false;
  }
  return true;
}

// Scales from the untouched copy instead of the output, so a second call replaces the first factor
// rather than multiplying with it.
void DrawScaleAlphas(const SW3ColourConstants& copy, float fFactor, SW3ColourConstants* pOut) {
  pOut->c5[3] = copy.c5[3] * fFactor;
  pOut->c6[3] = copy.c6[3] * fFactor;
  pOut->c7[3] = copy.c7[3] * fFactor;
}

}  // namespace

// Derives one mesh's colours from the shared base; false means the mesh has no place in the
// current pass and the output is not to be used. The output must not be the same object as the
// copy, since later steps read the original values again.
bool CW3Object::MeshColourConstants(const CW3Mesh& mesh, const SW3ColourConstants& copy, SW3ColourConstants* pOut) {
  SW3ColourConstants& c = *pOut;
  c = copy;
  if (m_bLightSetBlend != 0) {
    if (mesh.m_iLightSet < 0) {
      // Meshes outside any light set belong to the main pass, so the post pass leaves them out.
      if (m_bPostPass != 0) return false;
    } else {
      // Of the meshes in a light set, those named "post" are drawn in the post pass and the others
      // in the main pass, so none is drawn twice.
      if ((m_bPostPass != 0) != DrawNameStartsWith(mesh, "post")) return false;
      if (mesh.m_iLightSet == m_iLowerLightSet) {
        // With a lower weight of 0.75, meshes of the lower set get 0.75 of their alpha and those
        // of the higher set 0.25. A background of the lower set keeps its full alpha.
        if (!DrawNameStartsWith(mesh, "background")) DrawScaleAlphas(copy, m_fLowerLightSetWeight, &c);
      } else if (mesh.m_iLightSet == m_iHigherLightSet) {
        DrawScaleAlphas(copy, 1.0f - m_fLowerLightSetWeight, &c);
      } else {
        return false;
      }
      c.c7[0] = c.c7[1] = c.c7[2] = 0.0f;
    }
  }
  // An alpha track takes the place of the light-set weight set above, because the scaling starts
  // again from the copy.
  if (mesh.m_iAlphaTrack >= 0) DrawScaleAlphas(copy, m_AnimSet.GetAlpha(m_AnimState, mesh.m_iAlphaTrack), &c);
  if (m_iRenderMode == W3_RENDER_FLAT && mesh.m_iTintTrack >= 0) {
    const float t = m_AnimSet.GetTint(m_AnimState, mesh.m_iTintTrack);
    // A tint of 1 leaves the ambient colour and 0 turns it white: with 0.2 and a tint of 0.5 the
    // result is 0.6.
    for (int i = 0; i < 3; ++i) c.c5[i] = copy.c5[i] + (1.0f - t) * (1.0f - copy.c5[i]);
  }
  if (m_iRenderMode == W3_RENDER_NORMAL && (mesh.m_dwFlags & W3_MESH_DARK) != 0) {
    // Just the colour channels go black; the alphas stay, so a dark mesh can still fade.
    for (int i = 0; i < 3; ++i) c.c5[i] = c.c6[i] = c.c7[i] = 0.0f;
  }
  if (mesh.m_iMeshLevel >= 0) {
    // Meshes of a mesh level of their own are drawn unlit.
    const float lit[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // This step comes last and overrides everything before it, the faded alphas included.
    std::memcpy(c.c5, lit, sizeof(lit));
    std::memcpy(c.c6, dark, sizeof(dark));
    std::memcpy(c.c7, dark, sizeof(dark));
  }
  return true;
}

// Releases the variant's own reference on each ruin texture. The inserted layer holds a separate
// reference.
SW3RuinVariant::~SW3RuinVariant() {
  for (CW3Texture*& texture : apRuin) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
}

// Builds one slot per material, in the same order, because MaterialFor looks a variant up by the
// material's index. A slot stays null when the material has no ruin texture. Clearing first
// destroys the earlier variants, so pointers to their materials must not be kept across this call.
void CW3Object::BuildRuinVariants() {
  m_RuinVariants.clear();
  m_RuinVariants.resize(m_Model.m_Materials.size());
  for (std::size_t i = 0; i < m_Model.m_Materials.size(); ++i) {
    CW3Material& material = m_Model.m_Materials[i];
    const char* first = material.m_Layers[0].strTexture.GetText();
    if (first == nullptr || first[0] == '\0') continue;
    // The layers in use: up to the first at which both an alpha and a
    // colour operation of 0 have been seen.
    bool alphaSeen = false;
    bool colourSeen = false;
    LONG count = W3_MAX_MATERIAL_LAYERS;
    for (LONG l = 0; l < W3_MAX_MATERIAL_LAYERS; ++l) {
      // The two flags accumulate, so the zeros may sit on different layers: an alpha operation of
      // 0 on layer 1 and a colour operation of 0 on layer 2 give a count of 2.
      alphaSeen = alphaSeen || material.m_Layers[l].dwAlphaOp == 0;
      colourSeen = colourSeen || material.m_Layers[l].dwColorOp == 0;
      if (alphaSeen && colourSeen) {
        count = l;
        break;
      }
    }
    // The first layer has a texture name at this point, so it counts as used even if its
    // operations are 0.
    if (count < 1) count = 1;
    material.m_iLayerCount = count;
    const std::string name(first);
    const std::size_t dot = name.rfind('.');
    // A variant adds a layer, so a material that already uses more than three has no room for it.
    // The dot is needed to build the names: "wall.tga" leads to "wall_ruin1.tga".
    if (count > 3 || dot == std::string::npos) continue;
    CW3Texture* ruins[3] = {};
    bool any = false;
    static const char* const kSuffixes[3] = {"_ruin1.tga", "_ruin2.tga", "_ruin3.tga"};
    for (int r = 0; r < 3; ++r) {
      const std::string ruinName = name.substr(0, dot) + kSuffixes[r];
      // Each ruin stage is optional; a missing or unloadable one leaves its slot null and the
      // others still count.
      if (m_pMainProvider == nullptr || m_pDevice == nullptr || !m_pMainProvider->Exists(ruinName.c_str())) continue;
      CW3Texture* texture = nullptr;
      if (XxxFailed(m_pDevice->LoadTexture(&texture, m_pMainProvider, ruinName.c_str(), static_cast<INT>(m_Group),
                                           m_nTextureDetail, false))) {
        continue;
      }
      ruins[r] = texture;
      any = any || texture != nullptr;
    }
    if (!any) continue;
    // The copy holds references of its own on every texture, those of its
    // fallback and flat-pass copies included, so destroying the variant
    // leaves the model's material intact.
    auto variant = std::make_unique<SW3RuinVariant>();
    CW3Material& copy = variant->Material;
    copy = material;
    // The copy acquires shader entries of its own when the object is
    // realized.
    for (CW3Material* each : {&copy, copy.m_pFallback.get(), copy.m_pFlatPass.get()}) {
      if (each != nullptr) each->m_pShaderEntry = nullptr;
    }
    if (copy.m_pFallback != nullptr && copy.m_pFallback->m_pFlatPass != nullptr) {
      copy.m_pFallback->m_pFlatPass->m_pShaderEntry = nullptr;
    }
    // The ruin layer goes after the ordinary layers but ahead of a shadow-map or fog-map layer,
    // whichever comes first. With three layers, the shadow map at 2 and the fog map at 1, it goes
    // in at 1.
    LONG p = copy.m_iLayerCount;
    if (copy.m_iShadowMapLayer >= 0 && copy.m_iShadowMapLayer <= 9998) p = copy.m_iShadowMapLayer;
    if (copy.m_iFogMapLayer >= 0 && copy.m_iFogMapLayer < p) p = copy.m_iFogMapLayer;
    if (p > copy.m_iLayerCount) p = copy.m_iLayerCount;
    // Layer slot count is unused (count is at most 3): its texture, if any,
    // is dropped before the layers above p move up.
    SW3MaterialLayer& spare = copy.m_Layers[copy.m_iLayerCount];
    if (spare.pTexture != nullptr) spare.pTexture->Release();
    spare.pTexture = nullptr;
    // Moves from the top down so that no layer is overwritten before it has been copied: with
    // three layers and p = 1, layer 2 goes to 3 and then 1 to 2.
    for (LONG l = copy.m_iLayerCount; l > p; --l) copy.m_Layers[l] = copy.m_Layers[l - 1];
    SW3MaterialLayer& layer = copy.m_Layers[p];
    layer.strTexture = "blabla";
    layer.pTexture = ruins[2] != nullptr ? ruins[2] : ruins[1] != nullptr ? ruins[1] : ruins[0];
    // The texture is now held twice, by the layer and by apRuin, and each holder releases its own
    // reference.
    if (layer.pTexture != nullptr) layer.pTexture->AddRef();
    layer.dwMapping = 0;
    layer.dwAddress = 0;
    for (SW3AnimatedValue& value : layer.aAnimated) value.dwKind = 0;
    layer.dwColorOp = 3;
    layer.dwColorArg1 = 5;
    layer.dwColorArg2 = 0;
    layer.dwAlphaOp = 1;
    layer.dwAlphaArg1 = 0;
    ++copy.m_iLayerCount;
    // The insertion point is never above either index, so both special layers have moved up by one
    // and their indices must follow.
    if (copy.m_iShadowMapLayer >= 0) ++copy.m_iShadowMapLayer;
    if (copy.m_iFogMapLayer >= 0) ++copy.m_iFogMapLayer;
    variant->iInsert = p;
    // The references gained from loading pass to the variant here, and its destructor gives them
    // up.
    for (int r = 0; r < 3; ++r) variant->apRuin[r] = ruins[r];
    m_RuinVariants[i] = std::move(variant);
  }
}

// Picks the material to draw with and brings the ruin layer's texture up to date on the way, so
// the call can change the variant. The pointer stays the property of the model or the variant; an
// index out of range gives null.
CW3Material* CW3Object::MaterialFor(LONG iMaterial, bool bWithRuins) {
  if (iMaterial < 0 || static_cast<std::size_t>(iMaterial) >= m_Model.m_Materials.size()) return nullptr;
  const std::size_t index = static_cast<std::size_t>(iMaterial);
  CW3Material* material = &m_Model.m_Materials[index];
  if (bWithRuins && m_iRuinLevel >= 0 && index < m_RuinVariants.size() && m_RuinVariants[index] != nullptr) {
    SW3RuinVariant& variant = *m_RuinVariants[index];
    CW3Texture* shown = variant.apRuin[0];
    // A missing stage falls back to the one below: at level 2 with no third texture, the second is
    // shown, or else the first.
    if (m_iRuinLevel >= 1 && variant.apRuin[1] != nullptr) shown = variant.apRuin[1];
    if (m_iRuinLevel >= 2 && variant.apRuin[2] != nullptr) shown = variant.apRuin[2];
    SW3MaterialLayer& layer = variant.Material.m_Layers[variant.iInsert];
    if (layer.pTexture != shown) {
      // The layer owns a reference, so the new texture gains one and the old one loses one.
      // Skipping an unchanged texture leaves the counts alone.
      if (shown != nullptr) shown->AddRef();
      if (layer.pTexture != nullptr) layer.pTexture->Release();
      layer.pTexture = shown;
    }
    material = &variant.Material;
  }
  // The fallback is taken after the ruin choice, so it is the one that belongs to the chosen
  // material, be it the model's or the variant's copy.
  if (m_pDevice != nullptr && m_pDevice->m_bReducedStages != 0 && material->m_pFallback != nullptr) {
    material = material->m_pFallback.get();
  }
  return material;
}
