// The object's draws: the entry points (normal, shadow, shadow map, mark
// pass, warm-up, portrait), the loop over the mesh parts, the choice of
// material and vertex shader for every range with its constants, and the
// four ways a part's ranges are drawn.
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "engine/camera/W3Transform.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3MaterialPass.h"
#include "engine/objects/W3Object.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderLibrary.h"
#include "platform/win32/Win32Time.h"

namespace {

// Constant registers a vertex shader 2.0 device offers.
constexpr UINT kDrawCallRegisters = 256;
// Alpha references of the depth pass of alpha-blended ranges and after it.
constexpr DWORD kDrawCallDepthAlphaRef = 64;
constexpr DWORD kDrawCallAlphaRef = 8;
// Colour writes off and on (red, green, blue and alpha).
constexpr DWORD kDrawCallNoColour = 0;
constexpr DWORD kDrawCallAllColour = 0xF;
// Milliseconds of one frame.
constexpr DWORD kDrawCallFrameMs = 33;

void DrawCallSetColour(float* out, float r, float g, float b, float a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

// The colour of the flat shadow draw: light 0's ambient lighting the
// object's ambient of shade (each channel held to 0..1), opaque. The flat
// stage takes its colour alone, so the lighting the caller set up (the
// shadow map's grey) is put into it here.
D3DCOLOR DrawCallShadowColour(CW3Device* device, float shade) {
  // Without a light 0 to read, the shadow is drawn opaque black.
  D3DLIGHT9 light{};
  if (XxxFailed(device->GetLight(0, &light))) return 0xFF000000u;
  // Scales one channel and cuts it to a byte: ambient 0.5 with shade 0.5 gives 0.25, and 0.25 *
  // 255 = 63.75 becomes 63. The test is written as a negation so that a NaN also ends as 0 and
  // never reaches the cast.
  auto channel = [shade](float c) -> DWORD {
    const float v = c * shade;
    if (!(v > 0.0f)) return 0;
    return v >= 1.0f ? 255u : static_cast<DWORD>(v * 255.0f);
  };
  return 0xFF000000u | channel(light.Ambient.r) << 16 | channel(light.Ambient.g) << 8 | channel(light.Ambient.b);
}

// The model draws need the device (gone after a shutdown).
bool DrawCallsHasDevice(const CW3Device* device) { return device != nullptr && device->GetD3DDevice() != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Shader entries

void CW3Object::AcquireShaderEntries() {
  CW3MaterialStateCache* cache = m_pDevice != nullptr ? m_pDevice->GetMaterialStateCache() : nullptr;
  if (cache == nullptr || m_ShaderMasks.empty()) return;
  // With reduced stages the fallback is the material drawn, so it gets the entry in place of the
  // main material. A material without a fallback keeps its own entry.
  const bool reduced = m_pDevice->m_bReducedStages != 0;
  // Hands back any entry the material already holds before taking a new one, so calling this again
  // doesn't pile up acquired entries.
  const auto give = [cache](CW3Material* material, DWORD mask) {
    if (material == nullptr) return;
    if (material->m_pShaderEntry != nullptr) cache->Release(material->m_pShaderEntry);
    material->m_pShaderEntry = cache->Acquire(*material, mask);
  };
  const auto giveDrawn = [&](CW3Material& material, DWORD mask) {
    CW3Material* drawn = reduced && material.m_pFallback != nullptr ? material.m_pFallback.get() : &material;
    give(drawn, mask);
    give(drawn->m_pFlatPass.get(), mask);
  };
  // A material without a mask at the same index gets no entry, and SetMeshShader then refuses its
  // ranges. Ruin variants share the index and mask of the material they stand for; their slots may
  // be null.
  for (std::size_t i = 0; i < m_Model.m_Materials.size() && i < m_ShaderMasks.size(); ++i) {
    giveDrawn(m_Model.m_Materials[i], m_ShaderMasks[i]);
    if (i < m_RuinVariants.size() && m_RuinVariants[i] != nullptr) giveDrawn(m_RuinVariants[i]->Material, m_ShaderMasks[i]);
  }
  // The depth-only draw uses no material; its variants (0x04) use the
  // default stage key whatever the entry's key.
  if ((m_Model.m_dwFlags & W3_MODEL_SHADOW_CASTER) != 0 && m_pDepthEntry == nullptr) {
    m_pDepthEntry = cache->Acquire(CW3Material(), W3_VARIANT_SHADOW_MAP | W3_VARIANT_SKINNED);
  }
}

// Gives back what AcquireShaderEntries took and clears each pointer, which makes a second call
// harmless. When the cache is already gone, the pointers are only dropped.
void CW3Object::ReleaseShaderEntries() {
  CW3MaterialStateCache* cache = m_pDevice != nullptr ? m_pDevice->GetMaterialStateCache() : nullptr;
  const auto giveBack = [cache](CW3Material* material) {
    if (material == nullptr || material->m_pShaderEntry == nullptr) return;
    if (cache != nullptr) cache->Release(material->m_pShaderEntry);
    material->m_pShaderEntry = nullptr;
  };
  const auto giveBackAll = [&](CW3Material& material) {
    // Visits both the main material and its fallback, whatever the reduced-stages setting is now,
    // because either may hold an entry from an earlier acquire.
    for (CW3Material* each : {&material, material.m_pFallback.get()}) {
      if (each == nullptr) continue;
      giveBack(each);
      giveBack(each->m_pFlatPass.get());
    }
  };
  for (CW3Material& material : m_Model.m_Materials) giveBackAll(material);
  for (std::unique_ptr<SW3RuinVariant>& variant : m_RuinVariants) {
    if (variant != nullptr) giveBackAll(variant->Material);
  }
  if (m_pDepthEntry != nullptr && cache != nullptr) cache->Release(m_pDepthEntry);
  m_pDepthEntry = nullptr;
}

// ---------------------------------------------------------------------------
// Entry points

void CW3Object::BeginPass(DWORD dwPassKind, const SW3MapProvider* pShadow, const SW3MapProvider* pFog,
                          const D3DMATRIX& world) {
  // Turns the frame into milliseconds: frame 10 gives 330. Zero and negative frames give 0, since
  // a negative value cast to DWORD would become a huge clock.
  const DWORD frameClock = m_iCurrentFrame > 0 ? static_cast<DWORD>(m_iCurrentFrame) * kDrawCallFrameMs : 0;
  m_PassState.Begin(dwPassKind, frameClock, static_cast<DWORD>(m_iMaterialTime), pShadow, pFog, &world);
}

// Shared by the shadow, shadow map and mark draws, which call it between BeginPass and DrawModel:
// the pass state must have begun, and the colours must be in place before DrawModel computes its
// constants. It overwrites m_ObjectColours without saving them; Draw calls ApplyDrawColours before
// its own DrawModel.
void CW3Object::FlatDrawSetup(D3DCOLOR dwFlat, float fAmbient) {
  m_PassState.SetFlatColor(dwFlat);
  m_PassState.m_bApplyRenderStates = 0;
  if (m_pDevice->GetD3DDevice() != nullptr) m_pDevice->GetD3DDevice()->SetTexture(0, nullptr);
  SW3ObjectColors& o = m_ObjectColours;
  DrawCallSetColour(o.afDiffuse, 0.0f, 0.0f, 0.0f, 1.0f);
  DrawCallSetColour(o.afAmbient, fAmbient, fAmbient, fAmbient, 1.0f);
  DrawCallSetColour(o.afSpecular, 0.0f, 0.0f, 0.0f, 1.0f);
  o.fPower = 10.0f;
}

// Loads on demand, then either hands the whole draw to the effect link or draws the model. Every
// path past BeginPass reaches End, because DrawModel reports no failure to its caller.
DWORD CW3Object::Draw(const D3DMATRIX& world, D3DCOLOR dwColour, float fBrightness, float fAlpha) {
  DWORD result = LoadAndRealize();
  if (XxxFailed(result)) return result;
  if (m_pEffectLink != nullptr) {
    m_pEffectLink->Draw(&world, dwColour, fBrightness, fAlpha);
    return XXX_OK;
  }
  if (!DrawCallsHasDevice(m_pDevice)) return W3_E_NODEVICEOBJECT;
  if (m_pObserver != nullptr) m_pObserver->OnBegin(this);
  // On a visibility grid, a model with this flag ignores the caller's brightness and is drawn at
  // full brightness. This has to come before both uses of fBrightness below.
  if ((m_Model.m_dwFlags & W3_MODEL_BRIGHT_ON_GRID) != 0 && m_pVisibilityGrid != nullptr) fBrightness = 1.0f;
  const bool fog = m_Fog.iEnabled != 0;
  if (fog) m_fFogFactor = 1.0f;
  BeginPass(0, m_pShadowMapProvider, m_pFogMapProvider, world);
  m_PassState.m_dwObjectColor = dwColour;
  D3DXMATRIX placed;
  // The local transform is applied first and the world second, so it acts in the object's own
  // space. The pass state was begun with the plain world; the observer and DrawModel get the
  // combined matrix.
  if (m_bHasLocalTransform != 0) D3DXMatrixMultiply(&placed, &m_LocalTransform, static_cast<const D3DXMATRIX*>(&world));
  else placed = world;
  ApplyDrawColours(fBrightness, fAlpha);
  if (m_pObserver != nullptr) m_pObserver->OnWorldMatrix(placed);
  // Device fog is on just for this model and is switched off again below, so it doesn't carry over
  // to the next object drawn.
  if (fog) m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, TRUE);
  m_iRenderMode = W3_RENDER_NORMAL;
  DrawModel(placed, fBrightness, true);
  if (fog) m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, FALSE);
  m_PassState.End();
  return XXX_OK;
}

DWORD CW3Object::DrawAt(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, const D3DXVECTOR3& rotation,
                        D3DCOLOR dwColour, float fBrightness, float fAlpha) {
  D3DXMATRIX world;
  W3MakeTransform(&world, &rotation, &position, &scale);
  return Draw(world, dwColour, fBrightness, fAlpha);
}

// The flat shadow is for models that are not shadow casters. Casters return here with success and
// are handled by DrawShadowMap, which has the opposite test, so a caller may call both for any
// object.
DWORD CW3Object::DrawShadow(const D3DMATRIX& world, float fShade) {
  DWORD result = LoadAndRealize();
  if (XxxFailed(result)) return result;
  if (m_pEffectLink != nullptr) {
    m_pEffectLink->DrawShadow(&world, fShade);
    return XXX_OK;
  }
  if ((m_Model.m_dwFlags & W3_MODEL_SHADOW_CASTER) != 0) return XXX_OK;
  if (!DrawCallsHasDevice(m_pDevice)) return W3_E_NODEVICEOBJECT;
  BeginPass(1, nullptr, nullptr, world);
  // The first-layer setting outlives a pass, so it is saved here and put back after End; otherwise
  // later draws would stay limited to one layer.
  const BYTE firstLayerOnly = m_PassState.m_bFirstLayerOnly;
  m_PassState.m_bFirstLayerOnly = 1;
  FlatDrawSetup(DrawCallShadowColour(m_pDevice, fShade), fShade);
  m_iRenderMode = W3_RENDER_FLAT;
  DrawModel(world, 1.0f, false);
  m_PassState.End();
  m_PassState.m_bFirstLayerOnly = firstLayerOnly;
  return XXX_OK;
}

// Draws depth only, for shadow casters, with the light direction brought into object space for the
// shader.
DWORD CW3Object::DrawShadowMap(const D3DMATRIX& world, const D3DXVECTOR3& lightDirection) {
  DWORD result = LoadAndRealize();
  if (XxxFailed(result)) return result;
  if (m_pEffectLink != nullptr) {
    m_pEffectLink->DrawShadowMap(&world);
    return XXX_OK;
  }
  if ((m_Model.m_dwFlags & W3_MODEL_SHADOW_CASTER) == 0) return XXX_OK;
  if (!DrawCallsHasDevice(m_pDevice)) return W3_E_NODEVICEOBJECT;
  D3DXMATRIX inverse;
  // A world matrix that can't be inverted, such as one with a zero scale, falls back to identity,
  // which leaves the light direction in world space.
  if (D3DXMatrixInverse(&inverse, nullptr, static_cast<const D3DXMATRIX*>(&world)) == nullptr) {
    D3DXMatrixIdentity(&inverse);
  }
  D3DXVECTOR3 local;
  D3DXVec3TransformNormal(&local, &lightDirection, &inverse);
  // The inverse also carries the object's scale, so the length must be restored. With a world
  // scale of 2, the direction (0, -1, 0) becomes (0, -0.5, 0), is normalized to (0, -1, 0), and is
  // stored negated as (0, 1, 0), pointing towards the light.
  D3DXVec3Normalize(&local, &local);
  DrawCallSetColour(m_Colours.afShadowDirection, -local.x, -local.y, -local.z, 1.0f);
  BeginPass(2, nullptr, nullptr, world);
  FlatDrawSetup(0xFFFFFFFFu, 0.0f);
  // Fog is off for the depth draw alone; the saved value goes back once the pass has ended.
  const LONG fog = m_Fog.iEnabled;
  m_Fog.iEnabled = 0;
  m_iRenderMode = W3_RENDER_DEPTH;
  DrawModel(world, 1.0f, true);
  m_PassState.End();
  m_Fog.iEnabled = fog;
  return XXX_OK;
}

// Draws the whole model in the one colour dwValue, with no ambient. Effect links take no part in
// this pass and report success.
DWORD CW3Object::DrawMarkPass(const D3DMATRIX& world, D3DCOLOR dwValue) {
  DWORD result = LoadAndRealize();
  if (XxxFailed(result)) return result;
  if (m_pEffectLink != nullptr) return XXX_OK;
  if (!DrawCallsHasDevice(m_pDevice)) return W3_E_NODEVICEOBJECT;
  BeginPass(3, nullptr, nullptr, world);
  FlatDrawSetup(dwValue, 0.0f);
  m_iRenderMode = W3_RENDER_FLAT;
  DrawModel(world, 1.0f, false);
  m_PassState.End();
  return XXX_OK;
}

// Runs one complete Draw at frame 0 with an identity world, black colour and zero brightness, so
// loading and the full draw path are gone through once. An effect link is only loaded, not drawn.
DWORD CW3Object::DrawOnce() {
  DWORD result = LoadAndRealize();
  if (XxxFailed(result) || m_pEffectLink != nullptr) return result;
  result = SetAnimFrame(0, 0, 0);
  if (XxxFailed(result)) return result;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return Draw(identity, 0xFF000000u, 0.0f, 1.0f);
}

// Draws the object through a camera taken from a named track: its own, or that of its background
// object. Once m_bInPortrait is set, control must reach the line that clears it, as a set flag
// makes later calls return false.
bool CW3Object::DrawPortrait(const char* pszTrack, float fAspect, LONG iAnimation, LONG iFrame, LONG iMaterialTime) {
  if (XxxFailed(LoadAndRealize()) || m_pEffectLink != nullptr || m_bInPortrait != 0) return false;
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return false;
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 unit(1.0f, 1.0f, 1.0f);
  m_bInPortrait = 1;
  bool drawn = false;
  // A background that leads back to a portrait under way counts as none.
  CW3Object* background = m_pBackgroundObject;
  if (background != nullptr && background != this && background->m_bInPortrait == 0) {
    // The background brings the camera: it is drawn through its own first
    // named track at its running frame.
    const LONG frame = GetBackgroundFrame();
    // Taken once, so both background draws below use the same material time and match each other.
    const DWORD tick = GetTickCount();
    const char* track = "";
    if (!XxxFailed(background->EnsureLoaded()) && !background->m_Model.m_NamedTracks.empty()) {
      track = background->m_Model.m_NamedTracks[0].strName.GetText();
    }
    const CXxxString trackName(track != nullptr ? track : "");
    // This nested call also sets the camera the object is then drawn with. It must therefore come
    // before DrawAt, and the object's own track name is not used in this branch.
    background->DrawPortrait(trackName.GetText(), fAspect, 0, frame, static_cast<LONG>(tick));
    if ((background->m_Model.m_dwFlags & W3_MODEL_PORTRAIT_LIGHTS) != 0) ApplyLightSet(background->m_afLightSet);
    m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
    if (!XxxFailed(SetAnimFrame(iAnimation, iFrame, iMaterialTime))) {
      DrawAt(origin, unit, origin, 0xFFFFFFFFu, 1.0f, 1.0f);
    }
    d3d->LightEnable(0, FALSE);
    // The background is drawn a second time, after the object and in post-pass mode, with the same
    // track, frame and tick. The mode is switched off straight afterwards so that its normal draws
    // are not affected.
    background->SetPostPass(true);
    background->DrawPortrait(trackName.GetText(), fAspect, 0, frame, static_cast<LONG>(tick));
    background->SetPostPass(false);
    drawn = true;
  } else {
    const CW3NamedTrack* track = FindNamedTrack(pszTrack != nullptr ? pszTrack : "");
    D3DXVECTOR3 eye;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 up;
    float fov = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    // The camera must be found and set before anything is drawn. If any of these steps fails,
    // nothing is drawn and the result is false.
    if (track != nullptr &&
        GetNamedTrackCamera(track, iAnimation, iFrame, &eye, &direction, &up, &fov, &nearPlane, &farPlane) &&
        !XxxFailed(SetPortraitCamera(eye, direction, up, fov, fAspect, nearPlane, farPlane))) {
      if ((m_Model.m_dwFlags & W3_MODEL_PORTRAIT_LIGHTS) != 0) ApplyLightSet(m_afLightSet);
      m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
      if (!XxxFailed(SetAnimFrame(iAnimation, iFrame, iMaterialTime))) {
        DrawAt(origin, unit, origin, 0xFFFFFFFFu, 1.0f, 1.0f);
      }
      d3d->LightEnable(0, FALSE);
      drawn = true;
    }
  }
  m_bInPortrait = 0;
  return drawn;
}

// ---------------------------------------------------------------------------
// The part loop

void CW3Object::DrawModel(const D3DMATRIX& world, float fBrightness, bool bRecomputeLightDirection) {
  // Loops over the parts, binding buffers and picking one of the range drawing methods for each.
  // The caller must have begun the pass state and set m_iRenderMode. The lent block is dropped on
  // the failure path too, so it can't reach a later draw.
  if (XxxFailed(SetupTransforms(world, bRecomputeLightDirection))) {
    m_pLentBlock = nullptr;
    return;
  }
  ComputeColourConstants(m_bUntextured != 0 || m_iRenderMode == W3_RENDER_DEPTH);
  // Each mesh derives m_Colours from this untouched copy. Working from m_Colours itself would
  // carry one mesh's changes into the next.
  const SW3ColourConstants copy = m_Colours;
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  for (std::size_t i = 0; i < m_Parts.size(); ++i) {
    CW3MeshPart& part = *m_Parts[i];
    if (part.m_pMesh == nullptr) continue;
    const CW3Mesh& mesh = *part.m_pMesh;
    const LONG index = static_cast<LONG>(i);
    if (!IsMeshDrawn(mesh)) continue;
    if (!MeshColourConstants(mesh, copy, &m_Colours)) continue;
    // The observer can veto a mesh. A vetoed mesh gets no OnMeshDone, so that call is paired only
    // with meshes that were let through.
    if (m_pObserver != nullptr && !m_pObserver->OnMesh(index, mesh)) continue;
    if (part.m_bDynamic != 0 && W3IsMorphed(mesh)) FillMorphedVertices(part);
    m_iPartBaseVertex = 0;
    m_bPartVertexColours = 0;
    bool bound = false;
    // Tries the vertices with filled-in colours first and falls back to the part's own buffer if
    // any step fails. m_bPartVertexColours must tell which stream was bound, because SetMeshShader
    // picks the shader variant from it.
    if (m_bVertexColourSetActive != 0 && part.m_pIndexBuffer != nullptr &&
        FillVertexColours(index, mesh, fBrightness) && !XxxFailed(m_pVertexColorRange->SetStream(0))) {
      m_iPartBaseVertex = m_iColouredBaseVertex;
      m_bPartVertexColours = 1;
      bound = true;
    } else if (part.m_pVertexRange != nullptr && part.m_pIndexBuffer != nullptr &&
               !XxxFailed(part.m_pVertexRange->SetStream(0))) {
      // Indices count from the part's first vertex, while the buffer may be shared. With a base of
      // 1000, index 5 reads vertex 1005.
      m_iPartBaseVertex = part.m_bDynamic != 0 ? part.m_iDynamicBaseVertex
                                               : static_cast<LONG>(part.m_pVertexRange->FirstVertex());
      bound = true;
    }
    // A mesh without vertices or triangles has nothing to draw.
    if (bound && SUCCEEDED(d3d->SetIndices(part.m_pIndexBuffer))) {
      // The order of these tests matters: invisibility wins over the render mode and the override,
      // and those win over the alpha flags. The extra depth pass of alpha parts thus runs in plain
      // normal draws only.
      if (m_pInvisibility != nullptr) {
        DrawInvisible(part);
      } else if (m_iRenderMode != W3_RENDER_NORMAL || m_pMaterialOverride != nullptr) {
        DrawRanges(part);
      } else if ((part.m_dwFlags & W3_PART_ALL_ALPHA) != 0) {
        DrawAllTransparent(part);
      } else if ((part.m_dwFlags & W3_PART_SOME_ALPHA) != 0) {
        DrawMixed(part);
      } else {
        DrawRanges(part);
      }
    }
    if (m_pObserver != nullptr) m_pObserver->OnMeshDone(index, mesh);
  }
  // A lent block serves one draw.
  m_pLentBlock = nullptr;
}

// ---------------------------------------------------------------------------
// Ranges

void CW3Object::DrawRange(const SW3DrawRange& range) {
  // Cached render states are committed as the last step before the draw call, so changes made
  // since PrepareRange are included.
  m_pDevice->CommitRenderStates();
  m_pDevice->GetD3DDevice()->DrawIndexedPrimitive(
      static_cast<D3DPRIMITIVETYPE>(range.iPrimitiveType), m_iPartBaseVertex, static_cast<UINT>(range.iMinVertex),
      static_cast<UINT>(range.iVertexCount), static_cast<UINT>(range.iStartIndex),
      static_cast<UINT>(range.iPrimitiveCount));
}

// The material is selected first, which updates the pass state even when the shader then can't be
// set. False means the range must not be drawn, as the shader or its constants may belong to an
// earlier range.
bool CW3Object::PrepareRange(const CW3MeshPart& part, const SW3DrawRange& range) {
  return SetMeshShader(part, range, SelectMaterial(range.iMaterial));
}

void CW3Object::DrawRanges(const CW3MeshPart& part) {
  if (m_pMaterialOverride != nullptr) m_pMaterialOverride->BeginDraw();
  // Extra passes alone are drawn only if there are some; with an empty list the object draws
  // itself as usual.
  const bool own = !m_bExtraPassesOnly || m_ExtraPasses.empty();
  for (const SW3DrawRange& range : part.m_pMesh->m_DrawRanges) {
    // PrepareRange stands first in the test so that it runs even when the own draw is left out.
    // The extra passes don't depend on its result.
    if (PrepareRange(part, range) && own) DrawRange(range);
    if (!m_ExtraPasses.empty()) DrawExtraPasses(part, range);
  }
  if (m_pMaterialOverride != nullptr) m_pMaterialOverride->EndDraw();
}

void CW3Object::DrawAllTransparent(const CW3MeshPart& part) { DrawWithDepthPass(part, false); }

void CW3Object::DrawMixed(const CW3MeshPart& part) { DrawWithDepthPass(part, true); }

// Draws all colour first and writes depth afterwards. The depth of one blended range therefore
// can't hide another range of the same part, while later draws are still tested against it.
void CW3Object::DrawWithDepthPass(const CW3MeshPart& part, bool bOnlyBlended) {
  const std::vector<SW3DrawRange>& ranges = part.m_pMesh->m_DrawRanges;
  const bool own = !m_bExtraPassesOnly || m_ExtraPasses.empty();
  for (const SW3DrawRange& range : ranges) {
    if (PrepareRange(part, range) && own) DrawRange(range);
    if (!m_ExtraPasses.empty()) DrawExtraPasses(part, range);
  }
  // An overlay leaves the depth as the object's earlier draw made it.
  if (!own) return;
  // Once more into the depth buffer only, where alpha reaches 64: every
  // range, or the alpha-blended ones of a mixed part.
  m_pDevice->SetRenderStateCached(D3DRS_COLORWRITEENABLE, kDrawCallNoColour);
  for (const SW3DrawRange& range : ranges) {
    if (bOnlyBlended) {
      const CW3Material* material = MaterialFor(range.iMaterial, true);
      if (material == nullptr || (material->m_dwFlags & W3_MATERIAL_ALPHA_BLENDED) == 0) continue;
    }
    if (!PrepareRange(part, range)) continue;
    // These overrides must follow PrepareRange, because its SetMaterial call works on the same
    // pass state. Both are undone after each range, so the next one starts from the usual blended
    // settings.
    m_PassState.SetDepthWrite(true);
    m_PassState.SetAlphaRef(kDrawCallDepthAlphaRef);
    DrawRange(range);
    m_PassState.SetAlphaRef(kDrawCallAlphaRef);
    m_PassState.SetDepthWrite(false);
  }
  m_pDevice->SetRenderStateCached(D3DRS_COLORWRITEENABLE, kDrawCallAllColour);
}

// Draws the part twice: first into depth only, then in colour with depth writes off. The depth
// laid down first keeps the hidden inner surfaces from showing through the second draw.
void CW3Object::DrawInvisible(const CW3MeshPart& part) {
  const std::vector<SW3DrawRange>& ranges = part.m_pMesh->m_DrawRanges;
  // First the depth of the plain, untextured shape.
  m_pDevice->SetRenderStateCached(D3DRS_COLORWRITEENABLE, kDrawCallNoColour);
  const BYTE untextured = m_bUntextured;
  // Untextured makes SelectMaterial yield no material and SetMeshShader use the cache's default
  // entry. Clearing m_pInvisibility next keeps the first draw an ordinary one; both are restored
  // before the second.
  m_bUntextured = 1;
  m_PassState.SetDepthWrite(true);
  const SW3InvisibilityRecord* record = m_pInvisibility;
  m_pInvisibility = nullptr;
  for (const SW3DrawRange& range : ranges) {
    if (!PrepareRange(part, range)) continue;
    m_PassState.SetDepthWrite(true);
    DrawRange(range);
    m_PassState.SetDepthWrite(false);
  }
  // Then the shimmer of the invisible variant over it.
  m_pInvisibility = record;
  m_pDevice->SetRenderStateCached(D3DRS_COLORWRITEENABLE, kDrawCallAllColour);
  m_bUntextured = untextured;
  m_PassState.SetDepthWrite(false);
  for (const SW3DrawRange& range : ranges) {
    if (PrepareRange(part, range)) DrawRange(range);
  }
  m_PassState.SetDepthWrite(true);
}

void CW3Object::DrawExtraPasses(const CW3MeshPart& part, const SW3DrawRange& range) {
  // The plain draws only: not the depth, flat or overridden ones.
  if (m_iRenderMode != W3_RENDER_NORMAL || m_pMaterialOverride != nullptr || m_pInvisibility != nullptr) return;
  // The controller receives the range's own material as its starting point, or null for an
  // untextured object or a range without a material.
  CW3Material* own = m_bUntextured == 0 && range.iMaterial != -1 ? MaterialFor(range.iMaterial, true) : nullptr;
  for (const SW3ExtraPass& extra : m_ExtraPasses) {
    if (extra.pController == nullptr) continue;
    extra.pController->BeginPass();
    // A null material means the controller skips this range; EndPass is still called to match
    // BeginPass.
    CW3Material* material = extra.pController->SetupPass(own);
    if (material != nullptr) {
      m_PassState.SetMaterial(material, false, false);
      // Set only around SetMeshShader, which lets the controller adjust the variant flags. Left in
      // place, it would alter the shader choice of ordinary ranges.
      m_pFlagController = extra.pController;
      if (SetMeshShader(part, range, material)) DrawRange(range);
      m_pFlagController = nullptr;
    }
    extra.pController->EndPass();
  }
}

// Picks the material of a range and passes it to the pass state. Null is a valid result, not an
// error: SetMeshShader then uses the depth entry or the default entry.
CW3Material* CW3Object::SelectMaterial(LONG iMaterial) {
  if (m_iRenderMode == W3_RENDER_DEPTH) {
    IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
    d3d->SetTexture(0, nullptr);
    d3d->SetTexture(1, nullptr);
    return nullptr;
  }
  CW3Material* material = nullptr;
  if (m_bUntextured == 0 && iMaterial != -1) {
    material = MaterialFor(iMaterial, true);
    if (material != nullptr && m_iRenderMode == W3_RENDER_FLAT && material->m_pFlatPass != nullptr) {
      material = material->m_pFlatPass.get();
    }
  }
  if (m_pMaterialOverride != nullptr) {
    // These starting values apply if the override leaves them alone: nothing forced, previous
    // material kept. Without an override both are false.
    BYTE force = 0;
    BYTE keepPrevious = 1;
    material = m_pMaterialOverride->SelectMaterial(material, &force, &keepPrevious);
    m_PassState.SetMaterial(material, force != 0, keepPrevious != 0);
  } else {
    m_PassState.SetMaterial(material, false, false);
  }
  return material;
}

// Chooses the shader variant, binds it and uploads the constants it asks for. It returns false,
// before any constant is written, when there is no entry, no valid index or no shader.
bool CW3Object::SetMeshShader(const CW3MeshPart& part, const SW3DrawRange& range, CW3Material* pMaterial) {
  const CW3Mesh& mesh = *part.m_pMesh;
  const DWORD flags = MeshVariantFlags(mesh, m_bPartVertexColours != 0);
  const SW3MaterialStateEntry* entry = nullptr;
  if (m_iRenderMode == W3_RENDER_DEPTH) {
    entry = m_pDepthEntry;
  } else if (m_bUntextured == 0 && pMaterial != nullptr) {
    entry = pMaterial->m_pShaderEntry;
  } else if (CW3MaterialStateCache* cache = m_pDevice->GetMaterialStateCache()) {
    entry = cache->GetDefaultEntry();
  }
  if (entry == nullptr) return false;
  // The variant flags serve directly as the index into the entry's shaders. An override may
  // replace the index, and a flag controller has the last word, starting again from the flags. A
  // negative index is a way to refuse the range.
  LONG index = static_cast<LONG>(flags);
  if (m_pMaterialOverride != nullptr && pMaterial != nullptr) index = m_pMaterialOverride->SelectShaderIndex(pMaterial, flags);
  if (m_pFlagController != nullptr) index = static_cast<LONG>(m_pFlagController->AdjustFlags(flags));
  if (index < 0 || index >= W3_SHADER_VARIANTS) return false;
  const SW3ShaderHandle* shader = entry->apShaders[index];
  if (shader == nullptr || shader->pShader == nullptr) return false;
  if (XxxFailed(m_pDevice->SetVertexShaderPair(shader->pShader))) return false;

  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  const SW3TransformBlock& block = m_Block;
  // c0-c3 the transposed world-view-projection, c4 the light direction,
  // c5-c7 the colours, c8 the constants: one upload.
  float base[9][4];
  // The matrix's 16 floats fill rows 0 to 3 of base, which are contiguous; the five vectors take
  // rows 4 to 8.
  std::memcpy(base[0], &block.WorldViewProjectionT, sizeof(float) * 16);
  std::memcpy(base[4], block.afLightDirection, sizeof(base[4]));
  std::memcpy(base[5], m_Colours.c5, sizeof(base[5]));
  std::memcpy(base[6], m_Colours.c6, sizeof(base[6]));
  std::memcpy(base[7], m_Colours.c7, sizeof(base[7]));
  std::memcpy(base[8], m_Colours.c8, sizeof(base[8]));
  d3d->SetVertexShaderConstantF(0, &base[0][0], 9);
  // Register 0 always belongs to the block above, so for these optional constants a value of 0 or
  // less means the shader doesn't use them.
  if (shader->nDistanceFogReg > 0) d3d->SetVertexShaderConstantF(shader->nDistanceFogReg, block.afFog, 1);
  if (shader->nFogAndHeightTableReg > 0) UploadCellConstants(mesh, static_cast<UINT>(shader->nFogAndHeightTableReg));
  if (shader->nBonePaletteReg > 0) {
    const UINT paletteReg = static_cast<UINT>(shader->nBonePaletteReg);
    if (W3IsSkinned(mesh)) {
      // Entry j of the range's palette list is the skin's palette index
      // lowest + j, three registers each from the palette register on.
      const LONG lowest = part.m_iLowestPalette;
      const CW3BonePalette* palette = part.m_pBonePalette.get();
      if (palette != nullptr && lowest >= 0 && lowest < W3_NO_PALETTE_INDEX) {
        for (std::size_t j = 0; j < range.Palette.size(); ++j) {
          const LONG bone = range.Palette[j];
          if (bone < 0 || static_cast<std::size_t>(bone) >= palette->Matrices.size()) continue;
          // With a palette register of 40, a lowest index of 2 and j = 1, the matrix goes to 40 +
          // 3 * 3 = 49 and fills c49 to c51. The 64-bit sum can't wrap, and the check below stops
          // at the last register: 253 is the highest start that fits.
          const unsigned long long reg = paletteReg + 3ull * (static_cast<unsigned long long>(lowest) + j);
          if (reg + 3 > kDrawCallRegisters) break;
          d3d->SetVertexShaderConstantF(static_cast<UINT>(reg), &palette->Matrices[static_cast<std::size_t>(bone)]._11, 3);
        }
      }
    } else {
      // An unskinned mesh uses the first palette slot for its single node matrix, or identity when
      // it has no track or the node has no matrix.
      D3DXMATRIX transposed;
      D3DXMatrixIdentity(&transposed);
      if (mesh.m_iTransformTrack >= 0) {
        if (const D3DXMATRIX* node = m_AnimSet.GetNodeMatrix(m_AnimState, mesh.m_iTransformTrack)) {
          // Only three registers are uploaded. Transposing moves the translation into their fourth
          // components, so the row left out is just 0, 0, 0, 1 for an affine matrix.
          D3DXMatrixTranspose(&transposed, node);
        }
      }
      d3d->SetVertexShaderConstantF(paletteReg, &transposed._11, 3);
    }
  }
  if (shader->nHeightAlphaReg > 0) d3d->SetVertexShaderConstantF(shader->nHeightAlphaReg, block.afHeightAlpha, 1);
  if (shader->nViewMatrixReg > 0) d3d->SetVertexShaderConstantF(shader->nViewMatrixReg, &block.ViewT._11, 3);
  if (shader->nShadowDirReg > 0) d3d->SetVertexShaderConstantF(shader->nShadowDirReg, m_Colours.afShadowDirection, 1);
  if (shader->nCameraDirReg > 0) d3d->SetVertexShaderConstantF(shader->nCameraDirReg, m_Colours.afInvisibility, 1);
  if (pMaterial != nullptr) {
    for (int k = 0; k < W3_VS_STAGES; ++k) {
      // Unlike the registers above, 0 passes this test and only a negative value marks a stage
      // without a texture matrix.
      const SHORT reg = shader->nTexMatrixReg[k];
      if (reg >= 0) d3d->SetVertexShaderConstantF(static_cast<UINT>(reg), &pMaterial->m_Layers[k].TextureMatrix._11, 3);
    }
  }
  return true;
}
