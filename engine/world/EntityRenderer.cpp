/*
 * Draws the entities of the 3-D world in separate passes: bodies, attachments, ground effects,
 * silhouettes, shadows, lit structures, marks, bars and icons. A pass goes through Walk, which
 * reads a fresh snapshot of an entity, asks EntityPassTakes whether the pass wants it and hands
 * the snapshot to the pass's callback. The callback lends the model pointers to lights, fog and
 * matrices, draws it and takes the pointers back. The passes share m_Frame, which must be filled
 * in beforehand, the matrices in m_Constants and one saved device light. Order matters for lit
 * structures and footprint objects, where the plain draw must come before the fog layers that lie
 * over it.
 */
#include "engine/world/EntityRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/FogShader.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/LitStructureGrid.h"
#include "engine/world/ModelPickSpheres.h"
#include "engine/world/W3Config.h"
#include "engine/world/WorldRenderer.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "particles/effect/ParticleEffect.h"
#include "world/lights/StaticLightControl.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"

namespace {

// Init returns this when one of the two fog objects cannot be allocated.
constexpr DWORD kEntityNoMemory = 0x80048008u;

constexpr DWORD kTextureGroup = 1;
// How far a shadow volume reaches away from the light (world units): past
// the ground under any model, so that the volume needs no far cap.
constexpr float kShadowVolumeLength = 100.0f;
// The bounding spheres' see-through magenta, and white for the fallback
// sphere of an entity whose model gives none.
constexpr D3DCOLOR kBoundingVolumeColour = 0x55FF00FFu;
constexpr D3DCOLOR kFallbackVolumeColour = 0x55FFFFFFu;

// A graphics setting as a whole number.
LONG Setting(int slot) { return static_cast<LONG>(g_W3Config.Value(slot)); }

// Takes the pointer by reference so that the caller's slot itself becomes null. A second call on
// the same slot then does nothing, which lets LoadTextures clear slots that may be empty and lets
// it be called again.
void ReleaseTexture(CW3Texture*& texture) {
  if (texture != nullptr) texture->Release();
  texture = nullptr;
}

// Puts the object's settings of one part back, also when the draw throws.
struct SPartRestore {
  CEntityRenderer* renderer;
  CW3Object* object;
  // The observer found on the object before the sway took its place. It is put back only when
  // swayed is set, because otherwise it was not replaced.
  IW3DrawObserver* observer;
  bool swayed;
  // A reference, so the device and the fog colour are read when the guard ends and not when it is
  // made.
  const SEntityFrame& frame;
  ~SPartRestore() {
    object->SetStencilGroup(0);
    object->SetShadowMapProvider(nullptr);
    object->SetFogMapProvider(nullptr);
    object->SetLightRecord(nullptr);
    object->SetInvisibility(nullptr);
    object->SetTransformBlock(nullptr);
    if (frame.device != nullptr) {
      // A flash in DrawEntityPart turns the device's fog colour white, so a nonzero frame colour
      // is set again for whatever is drawn next.
      if (frame.fogColour != 0) frame.device->SetRenderStateCached(D3DRS_FOGCOLOR, frame.fogColour);
    }
    if (swayed) object->SetObserver(observer);
  }
};

// The stencil test of the fog pass: only where the ground left no mark.
void SetUnmarkedStencil(CW3Device* device) {
  // With reference and mask both 1, the NOTEQUAL test looks at the lowest stencil bit alone: a
  // pixel holding 64 gives 0 and is drawn, one holding 65 gives 1 and is left out. The write mask
  // of 0 keeps the marks as they are, so several fog layers can test the same ones.
  device->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderStateCached(D3DRS_STENCILREF, 1);
  device->SetRenderStateCached(D3DRS_STENCILMASK, 1);
  device->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0);
  device->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
}

// Standard alpha blending: source times its alpha plus target times the rest. ProjectDecals
// returns to it after drawing decals that bring blend factors of their own.
void SetDefaultBlend(CW3Device* device) {
  device->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderStateCached(D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

// Builds a map record that uses the same three states for both texture stages: 4, 2, 3 is stored
// as 4, 2, 3, 4, 2, 3. No reference to the texture is taken here, so the texture must outlive the
// draws that use the record.
SW3MapProvider Binding(const D3DMATRIX& matrix, IDirect3DTexture9* texture, DWORD a, DWORD b, DWORD c) {
  SW3MapProvider record;
  record.Matrix = D3DXMATRIX(matrix);
  record.pTexture = texture;
  for (int stage = 0; stage < 2; ++stage) {
    record.adwStageStates[stage * 3 + 0] = a;
    record.adwStageStates[stage * 3 + 1] = b;
    record.adwStageStates[stage * 3 + 2] = c;
  }
  return record;
}

// Takes back what a lit-structure or footprint draw lent the object (the
// records live on the pass's stack), also when a draw throws.
struct SLentBack {
  // The object's fog parameters are not among the things taken back here. The two passes that use
  // this guard set them again themselves at the end of their callback.
  CW3Object* object;
  ~SLentBack() {
    object->SetShadowMapProvider(nullptr);
    object->SetFogMapProvider(nullptr);
    object->SetTransformBlock(nullptr);
    object->SetLightBlock(nullptr, 0.0f);
    object->ClearMaterialPasses();
    object->SetExtraPassesOnly(false);
  }
};

// An attachment's place: its local matrix on the entity's world matrix,
// first turned about the vertical by the wind's direction (in turns) when
// its type is turned by the wind and the map has a wind.
D3DXMATRIX AttachmentWorld(const CW3EntityDummy& a, const D3DXMATRIX& entityWorld, const SSwayWaveSet* wind) {
  // D3DX multiplies from left to right for row vectors, so the turn acts first, in the
  // attachment's own space, then its local matrix, then the entity's. The attachment therefore
  // turns about its own origin and stays at its place on the model. A direction of 0.25 gives
  // about 1.571 radians, a quarter turn.
  D3DXMATRIX local = a.Local;
  if (a.pType != nullptr && (a.pType->dwFlags & kW3AttTypeWindTurned) != 0 && wind != nullptr) {
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, wind->direction * 6.2831855f);
    D3DXMatrixMultiply(&local, &turn, &a.Local);
  }
  D3DXMATRIX world;
  D3DXMatrixMultiply(&world, &local, &entityWorld);
  return world;
}

// A missing type reads as no flags at all, so a test for a single type flag fails without a null
// check by the caller. Callers may also rely on the type being present once such a test has
// succeeded.
DWORD AttachmentTypeFlags(const CW3EntityDummy& a) { return a.pType != nullptr ? a.pType->dwFlags : 0; }

// An attachment without a type counts as of a shown type.
bool AttachmentTypeShown(const CW3EntityDummy& a) {
  // The hidden flag wins when a type carries both flags. The null test is needed separately
  // because a missing type gives flags of 0, which alone would count as not shown.
  const DWORD flags = AttachmentTypeFlags(a);
  return a.pType == nullptr || ((flags & kW3AttTypeShown) != 0 && (flags & kW3AttTypeHidden) == 0);
}

// The attachment element with an object to draw, neither hidden nor
// finished in the selected view; null otherwise.
CW3EntityDummy* DrawnAttachment(_VElement* e) {
  // The list may hold elements of another class; the cast gives null for them and they are passed
  // over. Once this returns an element, callers may follow both object pointers unchecked, but
  // pState can still be null.
  auto* a = dynamic_cast<CW3EntityDummy*>(e);
  if (a == nullptr || a->pObject == nullptr || a->pObject->pObject == nullptr) return nullptr;
  if ((a->Flags & kW3AttHidden) != 0) return nullptr;
  if (a->pState != nullptr && (a->pState->Flags & kW3AttFinished) != 0) return nullptr;
  return a;
}

// The frame an animation position of an object stands at.
LONG AnimationFrame(CW3Object* object, LONG animation, float position) {
  // The product is cut towards zero: 40 frames at position 0.5 give frame 20, and position 1.0
  // gives 40, the count itself. A null object gives frame 0, so a part without a model needs no
  // special case.
  if (object == nullptr) return 0;
  return static_cast<LONG>(static_cast<float>(object->GetAnimFrameCount(animation)) * position);
}

// Gives an effect's draw settings back to their defaults and its "get"
// its own value source after a part, also when the draw throws (both
// point at the part's value source meanwhile).
struct SEffectSettingsBack {
  CParticleEffect* effect;
  // The value source the effect had before the part was drawn. It must be read before the new
  // source is installed, or the guard would put the temporary one back.
  IParticleValueSource* source;
  ~SEffectSettingsBack() {
    if (effect == nullptr) return;
    // Assigning a whole default structure also drops the pointer to the value source, which lives
    // on the stack of DrawEntityPart and would dangle after it returns.
    effect->GetDrawSettings() = SParticleDrawSettings();
    effect->SetValueSource(source);
  }
};

// Rounds down for negative values too: -0.5 becomes -1, where a plain cast would give 0 and make
// the cells on both sides of zero fall together.
LONG FloorToLong(float value) { return static_cast<LONG>(std::floor(value)); }
LONG CeilToLong(float value) { return static_cast<LONG>(std::ceil(value)); }

}  // namespace

CEntityRenderer::~CEntityRenderer() {
  ReleaseTextures();
  ReleaseFogObjects();
}

// The frame's pointers are cleared only when they name this renderer's own objects, so objects
// supplied from elsewhere stay in use. This must happen before the deletes. Deleting null has no
// effect, so Init can call this at whatever point it fails.
void CEntityRenderer::ReleaseFogObjects() {
  if (m_Frame.levelFog == m_pFogTexture) m_Frame.levelFog = nullptr;
  if (m_Frame.fogShader == m_pFogShader) m_Frame.fogShader = nullptr;
  delete m_pFogTexture;
  m_pFogTexture = nullptr;
  delete m_pFogShader;
  m_pFogShader = nullptr;
}

// The loops take the slots by reference, so the arrays themselves end up null and not just copies
// of their pointers.
void CEntityRenderer::ReleaseTextures() {
  for (CW3Texture*& mark : m_apMarks) ReleaseTexture(mark);
  for (auto& list : m_apRanks) {
    for (CW3Texture*& icon : list) ReleaseTexture(icon);
  }
  ReleaseTexture(m_pBars);
}

// Loads the textures first, then makes the fog texture and the fog shader. It can be called again,
// because old textures and fog objects are released before new ones take their place. When a step
// fails its code is returned, and textures loaded up to then stay until the next load or the
// destructor.
DWORD CEntityRenderer::Init(CWorldRenderer* owner) {
  m_pOwner = owner;
  m_iMaskDetail = FogMaskDetail(g_W3Config.FogShaderDetailLevel());
  // Without an owner or a device this returns 0 with nothing loaded. The mask detail and the owner
  // are already stored by then.
  if (owner == nullptr || owner->GetDevice() == nullptr) return 0;
  m_Frame.device = owner->GetDevice();
  m_Frame.decals = owner->GetDecals();
  if (owner->GetResourceSource() != nullptr) {
    const DWORD result = LoadTextures(owner->GetDevice(), owner->GetResourceSource());
    if (XxxFailed(result)) return result;
  }
  // The fog-of-war texture of the footprint objects' levels and the fog
  // shader of the fog passes, made once.
  ReleaseFogObjects();
  // The nothrow form gives null instead of an exception, so a lack of memory can be returned as a
  // result code like the other failures.
  m_pFogTexture = new (std::nothrow) CFogOfWarTexture();
  if (m_pFogTexture == nullptr) return kEntityNoMemory;
  DWORD result = m_pFogTexture->Init(owner->GetDevice(), m_iMaskDetail);
  if (XxxFailed(result)) {
    ReleaseFogObjects();
    return result;
  }
  m_pFogShader = new (std::nothrow) CFogShader();
  if (m_pFogShader == nullptr) {
    ReleaseFogObjects();
    return kEntityNoMemory;
  }
  result = m_pFogShader->Init(owner->GetDevice());
  if (XxxFailed(result)) {
    ReleaseFogObjects();
    return result;
  }
  // The frame receives both pointers only after both objects are initialised, so a failed Init
  // leaves the frame without a reference to a deleted object.
  m_Frame.levelFog = m_pFogTexture;
  m_Frame.fogShader = m_pFogShader;
  return 0;
}

// The mark textures and the bar picture are required, and a failure to load one ends the call with
// its code. The rank icons are optional, and a failed one just leaves its slot empty. Each slot is
// released before it is loaded, so repeated calls do not leak the earlier texture.
DWORD CEntityRenderer::LoadTextures(CW3Device* device, CResourceSource* source) {
  m_Frame.device = device;
  for (int i = 0; i < 3; ++i) {
    ReleaseTexture(m_apMarks[i]);
    const DWORD result = device->LoadTexture(&m_apMarks[i], source, kEntityMarkTextureNames[i], kTextureGroup, 0, true);
    if (XxxFailed(result)) return result;
  }
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < 4; ++i) {
      ReleaseTexture(m_apRanks[list][i]);
      if (XxxFailed(device->LoadTexture(&m_apRanks[list][i], source, kEntityRankIconNames[list][i], kTextureGroup, 0,
                                        true))) {
        // The slot must be null after a failed load, because RankIconFor hands it out as it stands
        // and null there means that no icon is drawn.
        ReleaseTexture(m_apRanks[list][i]);
      }
    }
  }
  ReleaseTexture(m_pBars);
  const DWORD result = device->LoadTexture(&m_pBars, source, kEntityBarTextureName, kTextureGroup, 0, true);
  if (XxxFailed(result)) {
    // DrawStatusBars tests this pointer for null before it draws, so the slot is emptied on
    // failure.
    ReleaseTexture(m_pBars);
    return result;
  }
  return XXX_OK;
}

// Valid indices are 0 to 1 for the list and 0 to 3 for the icon; others give null, as does an icon
// that failed to load. No reference is added, so the pointer holds only until the textures are
// released or loaded again.
CW3Texture* CEntityRenderer::GetRankIcon(int list, int index) const {
  if (list < 0 || list > 1 || index < 0 || index > 3) return nullptr;
  return m_apRanks[list][index];
}

// Reads the device's current view and projection, so the camera must be set before a pass starts.
// ProjectToScreen later uses the ViewProjection left here when there is no owner. Without a device
// the constants keep their former values.
void CEntityRenderer::UpdateShaderConstants() {
  CW3Device* device = m_Frame.device;
  if (device == nullptr) return;
  D3DXMATRIX view, projection;
  device->GetTransformCached(D3DTS_VIEW, &view);
  device->GetTransformCached(D3DTS_PROJECTION, &projection);
  D3DXMatrixMultiply(&m_Constants.ViewProjection, &view, &projection);
  // The matrices are transposed copies for shader use. No world matrix enters this product, since
  // it differs from part to part and is handed over with the draw.
  D3DXMatrixTranspose(&m_Constants.WorldViewProjectionT, &m_Constants.ViewProjection);
  D3DXMatrixTranspose(&m_Constants.ViewT, &view);
  const float span = m_Frame.fog.fEnd - m_Frame.fog.fStart;
  m_Constants.afFog[0] = m_Frame.fog.fEnd;
  // Storing the end and the inverse of the span lets linear fog be computed with one subtraction
  // and one multiplication. A start of 50 and an end of 150 give 150 and 0.01. Equal start and end
  // give 0 here instead of a division by zero.
  m_Constants.afFog[1] = span != 0.0f ? 1.0f / span : 0.0f;
  m_Constants.afFog[2] = 1.0f;
}

// A list set on the renderer replaces the global draw list. The result is a reference that Walk
// iterates directly, so nothing called during a pass may add entities to that list or remove them
// from it.
const std::vector<CW3Entity*>& CEntityRenderer::List() const {
  return m_pList != nullptr ? *m_pList : g_W3EntityControl.GetDrawList();
}

// The common loop of the passes. The meaning of arg depends on the pass: most hand on the parity,
// the selection marks hand on whether flying entities are wanted. The filter does not promise a
// model, so callbacks that use v.object test it themselves.
template <class Fn>
void CEntityRenderer::Walk(EEntityPass pass, bool arg, Fn&& fn) {
  for (CW3Entity* entity : List()) {
    if (entity == nullptr) continue;
    // A new snapshot for each entity, so nothing is carried over from the one before. It lives on
    // this loop's stack, and a callback that needs other values has to work on a copy, as
    // DrawGroundEffects does.
    SEntityVisual v;
    if (!ReadEntityVisual(*entity, m_Frame.localPlayer, &v)) continue;
    SEntityDrawState state;
    state.drawFlags = v.drawFlags;
    state.visible = v.visible ? 1 : 0;
    state.visualFlags = v.visualFlags;
    state.flying = v.flying;
    state.overlay = v.overlay;
    // An entity without a model counts as neither transparent nor an effect system.
    state.transparent = v.object != nullptr && v.object->IsTransparent();
    state.effectSystem = v.object != nullptr && v.object->GetEffectLink() != nullptr;
    if (!EntityPassTakes(pass, state, arg, m_bGroundPass)) continue;
    fn(v);
  }
}

// Reports the entities a pass would take without drawing them, using the same filter as the pass
// itself. The snapshot given to the visitor is valid only during the call.
void CEntityRenderer::VisitEntities(EEntityPass pass, bool arg, PFN_ENTITYVISIT visit, void* context) {
  if (visit == nullptr) return;
  Walk(pass, arg, [&](const SEntityVisual& v) { visit(context, v); });
}

// ---------------------------------------------------------------- one part

bool CEntityRenderer::SetupLight(const SEntityVisual& v, CW3Object* object, bool tint) {
  // Chooses the light set for a part and, when tint is asked for, scales device light 0. The
  // return value says whether light 0 was scaled; m_bLightChanged records the same for
  // RestoreLight, which must follow with the same light mode before another entity is drawn.
  const SEntityLightSets sets = EntityLightSets(v.lightMode);
  if (sets.objectSet == 1 && m_Frame.lightSetA != nullptr) object->ApplyLightSet(m_Frame.lightSetA);
  if (sets.objectSet == 2 && m_Frame.lightSetB != nullptr) object->ApplyLightSet(m_Frame.lightSetB);
  // The renderer's own set: mode 0 keeps set 0 (the terrain light), the
  // others turn it off and select theirs.
  if (sets.rendererSet != 0 && m_Frame.lights != nullptr) {
    // The sets are swapped before light 0 is read further down, so the colours that get saved and
    // scaled are those in force for this mode.
    m_Frame.lights->SelectLightSet(0, false);
    m_Frame.lights->SelectLightSet(sets.rendererSet, true);
  }
  CW3Device* device = m_Frame.device;
  if (!tint || device == nullptr) return false;
  float factors[3];
  if (!EntityLightTint((v.tint & 0x01000000u) != 0, (v.visualFlags & kEdVisOwnLightFactors) != 0, v.lightFactors,
                       factors)) {
    return false;
  }
  D3DLIGHT9 light{};
  device->GetLight(0, &light);
  // The unscaled light is kept so that RestoreLight can put it back when there is no light
  // control. There is a single saved copy, so calls of SetupLight cannot be nested.
  m_SavedLight = light;
  auto scale = [&factors](D3DCOLORVALUE& c) {
    // Scales the three colour channels and leaves alpha alone: a diffuse red of 0.8 with a factor
    // of 0.5 becomes 0.4. The same factors go on diffuse, specular and ambient, which keeps their
    // balance.
    c.r *= factors[0];
    c.g *= factors[1];
    c.b *= factors[2];
  };
  scale(light.Diffuse);
  scale(light.Specular);
  scale(light.Ambient);
  device->SetLight(0, &light);
  m_bLightChanged = true;
  return true;
}

// Undoes SetupLight. With a light control, selecting set 0 again takes the place of the saved
// light; the saved copy is used only when there is none. The changed flag is cleared on both
// paths, so an old light cannot be written back later.
void CEntityRenderer::RestoreLight(int lightMode, CW3Object* object) {
  CW3Device* device = m_Frame.device;
  // The object's light set is cleared.
  if (object != nullptr && EntityLightSets(static_cast<BYTE>(lightMode)).objectSet != 0) object->SetColors(nullptr, 1.0f);
  // Mode 0 swapped no sets, so there is something to undo only if the tint scaled light 0.
  if (lightMode == 0) {
    if (m_bLightChanged) {
      if (m_Frame.lights != nullptr) {
        m_Frame.lights->SelectLightSet(0, true);
      } else if (device != nullptr) {
        device->SetLight(0, &m_SavedLight);
      }
    }
    m_bLightChanged = false;
    return;
  }
  if (m_Frame.lights != nullptr) {
    // The mode's set goes off first and set 0 comes on last. Set 0 therefore ends up on even for a
    // mode whose own renderer set is 0.
    m_Frame.lights->SelectLightSet(EntityLightSets(static_cast<BYTE>(lightMode)).rendererSet, false);
    m_Frame.lights->SelectLightSet(0, true);
  } else if (m_bLightChanged && device != nullptr) {
    device->SetLight(0, &m_SavedLight);
  }
  m_bLightChanged = false;
}

// Returns true when it has replaced the object's observer. The caller must fetch the old observer
// beforehand and put it back after the draw. There is one shared m_Sway, updated for this entity
// here, so the draw must happen before the next call.
bool CEntityRenderer::InstallSway(const SEntityVisual& v, CW3Object* object, const D3DXMATRIX& world) {
  if (!ObjectHasSwayBones(*object)) return false;
  const float strength = SwayStrength(v.dying, m_Frame.now, v.deathTime, v.windWeight);
  // The phase comes from the x and z translation of the world matrix, so it depends on where the
  // part stands.
  m_Sway.Update(m_Frame.now, SwayPhase(world._41, world._43), strength, m_Frame.wind, m_Frame.windBlend);
  object->SetObserver(&m_Sway);
  return true;
}

// Quality 0 blends nothing, 1 blends only entities whose type flags contain 0x20, and anything
// higher blends all that have a blend object. DrawBody, EffectParameters and DrawShadowCasters ask
// here, so the body, its effect and its shadow agree.
bool CEntityRenderer::BlendApplies(const SEntityVisual& v) const {
  const LONG quality = Setting(kW3cAnimationQuality);
  return v.blendObject != nullptr && (quality > 1 || (quality == 1 && (v.entity->m_TypeFlags & 0x20u) != 0));
}

// Collects what an effect system needs for one draw. The result holds the source pointer, so it
// must not stay in the effect longer than that source lives; SEffectSettingsBack sees to that in
// DrawEntityPart.
SParticleDrawSettings CEntityRenderer::EffectParameters(const SEntityVisual& v, const CW3EntityDummy* attachment,
                                                        IParticleValueSource* source) const {
  SParticleDrawSettings p;
  p.dwPassFlags = static_cast<DWORD>(EffectRenderMode(m_bGroundPass));
  p.dwPassMode = EffectLayer(v.entity->m_TypeFlags, v.flying, v.visualFlags);
  SEffectFadeInput in;
  if (attachment != nullptr && (AttachmentTypeFlags(*attachment) & kW3AttTypeFadesIn) != 0) {
    in.delayedAttachment = true;
    // The type can be used unchecked here: a missing type has no flags, so the test above would
    // have failed.
    in.delay = attachment->pType->dwDelay;
    in.stampFirst = attachment->StartTime;
    in.stampSecond = attachment->StopTime;
  }
  in.dying = v.dying;
  in.now = m_Frame.now;
  in.deathTime = v.deathTime;
  in.startTime = v.entity->m_BoreTime;
  const SEffectFade fade = EffectFadeFor(in);
  p.fFade = fade.fade;
  p.iStopTime = fade.fadeTime;
  if (m_Frame.wind != nullptr) {
    p.fWindDirection = m_Frame.wind->direction;
    p.fWindStrength = m_Frame.wind->phase;
  }
  p.pModel = v.object;
  p.iAnimation = v.animation;
  p.iFrame = AnimationFrame(v.object, v.animation, v.animPos);
  if (BlendApplies(v)) {
    p.iBlendAnimation = v.blendAnimation;
    p.iBlendFrame = AnimationFrame(v.blendObject, v.blendAnimation, v.blendPos);
    // The weight is turned round in the same way as in DrawBody: a blendWeight of 0.25 gives 0.75
    // to the blend animation. Both places must change together.
    p.fBlendWeight = 1.0f - v.blendWeight;
  }
  p.pValueSource = source;
  return p;
}

// Draws one model of an entity, either its body or one attachment. It returns false without
// drawing for a missing or failed model, for a solid model in the ground pass, and when opacity or
// light is not above zero. After those tests it lends the object its settings, and the guards
// below take them back when the scope ends, also on an exception.
bool CEntityRenderer::DrawEntityPart(EEntityPass pass, const SEntityVisual& v, CW3Object* object, LONG animation,
                                     float animPos, const D3DXMATRIX& world, bool highlight,
                                     const CW3EntityDummy* attachment) {
  if (object == nullptr || object->HasLoadFailed()) return false;
  const bool effect = object->GetEffectLink() != nullptr;
  if (m_bGroundPass && !effect) return false;
  const bool premarked = v.server != nullptr && v.premarked;
  const float white = EntityWhiteFog(v.flash, v.server != nullptr, premarked, false,
                                     Setting(kW3cDrawPremarkedHighlights), highlight);
  if (effect) object->SetRenderMode(EffectRenderMode(m_bGroundPass));
  const float opacity = v.opacity;
  const float light = EntityLightFactor(v.lightFactor, object->IsFullLight(), v.lightMode, v.kind,
                                        m_Frame.unitLightFactor, m_Frame.otherLightFactor);
  // This is the last early exit. It stands before the guards because nothing that they undo has
  // been changed yet.
  if (opacity <= 0.0f || light <= 0.0f) return false;
  const D3DCOLOR colour = EntityDrawColour(v.tint, opacity);

  IW3DrawObserver* observer = object->GetObserver();
  const bool swayed = InstallSway(v, object, world);
  // Guards end in reverse order of their making: first the effect's settings, then the light, then
  // the object's pointers and observer. The old observer has to be fetched before InstallSway,
  // which replaces it.
  SPartRestore restore{this, object, observer, swayed, m_Frame};
  SetupLight(v, object, true);
  struct SLightBack {
    CEntityRenderer* self;
    int mode;
    CW3Object* object;
    ~SLightBack() { self->RestoreLight(mode, object); }
  } lightBack{this, v.lightMode, object};

  // A copy, because a flash changes the range and the bias while the frame's fog must stay as it
  // is for the other parts.
  SW3FogParams fog = m_Frame.fog;
  if (white != 0.0f) {
    // A flash is drawn as white fog: the distance range shrinks to zero and the amount goes into
    // the bias. Fog is switched on for it even when the frame has none.
    fog.fStart = 0.0f;
    fog.fEnd = 0.0f;
    fog.iEnabled = 1;
    fog.fBias = white;
    if (m_Frame.device != nullptr) m_Frame.device->SetRenderStateCached(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
    object->SetFog(&fog);
  } else {
    object->SetFog(m_Frame.fog.iEnabled != 0 ? &fog : nullptr);
  }
  object->SetAnimPosition(animation, animPos, static_cast<LONG>(m_Frame.now));
  object->SetTransformBlock(&m_Constants);
  SW3InvisibilityRecord outline;
  // True when the hidden flag is set and the selected flag is not; a selected hidden entity is
  // drawn without the outline record.
  if ((v.visualFlags & (kEdVisHidden | kEdVisSelected)) == kEdVisHidden) {
    D3DXMATRIX inverse;
    // The camera direction is brought into the model's own space with the inverse of this part's
    // matrix, so an attachment uses its own placement. TransformNormal leaves out the translation,
    // as a direction needs.
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &m_Frame.cameraDirection, &inverse);
    outline.afDirection[0] = direction.x;
    outline.afDirection[1] = direction.y;
    outline.afDirection[2] = direction.z;
    outline.fAmount = v.outline;
    object->SetInvisibility(&outline);
  }
  object->SetLightRecord(&m_Frame.light);
  object->SetShadowMapProvider(m_Frame.shadowMap);
  // With the flag set no fog map is lent. The object then goes without one, because the guard
  // clears the provider after each part.
  if ((v.drawFlags & kEdNoFogBinding) == 0) object->SetFogMapProvider(m_Frame.fogBinding);
  // The stored value is one higher than the group: 0 becomes -1 and 3 becomes 2. The cast stands
  // before the subtraction so that 0 gives -1 and does not wrap.
  object->SetStencilGroup(static_cast<LONG>(v.stencil) - 1);
  // An effect system takes the entity's parameters for this draw.
  CEntityEffectValueSource source(v.entity, attachment, StaticLightMapOf(v.server));
  CParticleEffect* system = effect ? object->GetEffectLink()->GetEffect() : nullptr;
  // Declared after source, so it is destroyed first: the effect lets go of the value source while
  // that still exists. For a part that is no effect both members are null and the guard does
  // nothing.
  SEffectSettingsBack settingsBack{system, system != nullptr ? system->GetValueSource() : nullptr};
  if (system != nullptr) {
    system->GetDrawSettings() = EffectParameters(v, attachment, &source);
    system->SetValueSource(&source);
  }
  Notify(pass, v, object);
  object->Draw(world, colour, light, opacity);
  return true;
}

// ---------------------------------------------------------------- entities

void CEntityRenderer::DrawBody(EEntityPass pass, const SEntityVisual& v) {
  if (v.object == nullptr) return;
  const bool blend = BlendApplies(v);
  // The blend must be in place before DrawEntityPart, which sets the main animation position and
  // draws at once. It is removed afterwards so that a later draw of this object starts unblended.
  if (blend) v.object->SetBlendAnimPosition(v.blendAnimation, v.blendPos, 1.0f - v.blendWeight);
  DrawEntityPart(pass, v, v.object, v.animation, v.animPos, v.entity->m_World,
                 (v.entity->m_TypeFlags & 0x4000u) == 0);
  if (blend) v.object->SetBlendAnim(-1, 0, 0.0f);
}

// The two switches split the attachments into four groups. DrawEntity draws the marked solid ones
// and the unmarked effects; DrawAttachments draws the marked effects and the unmarked solid ones.
// Each attachment thus belongs to exactly one of the four calls, so a change to one call needs a
// matching change to the others.
void CEntityRenderer::DrawAttachmentList(EEntityPass pass, const SEntityVisual& v, bool effects, bool marked) {
  CAttachmentRules rules(GetPlayerRelation(m_Frame.localPlayer, v.owner) == 0);
  for (_VElement* e = v.entity->m_Attachments.head; e != nullptr; e = e->next) {
    CW3EntityDummy* a = DrawnAttachment(e);
    if (a == nullptr) continue;
    // Marked means tied to a build or upgrade step that is not the current one. Build alone is
    // marked; Build together with BuildCurrent is not, and is drawn with the ordinary attachments.
    const bool isMarked = (a->Flags & (kW3AttBuild | kW3AttUpgrade)) != 0 &&
                          (a->Flags & (kW3AttBuildCurrent | kW3AttUpgradeCurrent)) == 0;
    if (isMarked != marked) continue;
    CW3Object* object = a->pObject->pObject;
    if ((object->GetEffectLink() != nullptr) != effects) continue;
    // A marked attachment shows only while its type is shown.
    if (marked && !AttachmentTypeShown(*a)) continue;
    // The rules are asked only about trigger attachments; others pass without them.
    if ((a->Flags & kW3AttTrigger) != 0 && !rules.Draws(a->Flags, AttachmentTypeFlags(*a))) continue;
    const D3DXMATRIX world = AttachmentWorld(*a, v.entity->m_World, m_Frame.wind);
    // An attachment without a state stands at the start of its animation. The animation itself is
    // the number stored beside the object.
    const float pos = a->pState != nullptr ? a->pState->fPos : 0.0f;
    DrawEntityPart(pass, v, object, a->pObject->lUserValue, pos, world, true, a);
  }
}

// Draws the share of an entity that belongs to the main pass, with its stencil mark around it. The
// unit pass decides first whether the entity is wanted, so calling this once for each unit pass is
// how a caller covers both.
void CEntityRenderer::DrawEntity(const SEntityVisual& v, int unitPass, bool parity, EEntityPass pass) {
  if (!UnitPassTakes(unitPass, v.kind, v.drawFlags, v.flying, parity)) return;
  CW3Device* device = m_Frame.device;
  DWORD stencilBefore = 0;
  if (device != nullptr) device->GetRenderStateCached(D3DRS_STENCILENABLE, &stencilBefore);
  SEntityStencilInput in;
  in.unitPass = unitPass;
  in.drawFlags = v.drawFlags;
  in.owner = v.owner;
  in.drawHidden = Setting(kW3cDrawHiddenEntities);
  in.flying = v.flying == 1;
  in.dying = v.dying;
  in.visualFlags = v.visualFlags;
  in.flashing = v.flash != 0.0f;
  // The stencil choice is made once and holds for all the solid parts, effects and the body drawn
  // below, so they leave the same mark.
  const SEntityStencil stencil = EntityStencil(in);
  if (device != nullptr) {
    device->SetRenderStateCached(D3DRS_STENCILENABLE, stencil.enabled ? TRUE : FALSE);
    if (stencil.enabled) {
      device->SetRenderStateCached(D3DRS_STENCILREF, stencil.reference);
      device->SetRenderStateCached(D3DRS_STENCILWRITEMASK, stencil.writeMask);
      device->SetRenderStateCached(D3DRS_STENCILMASK, 0xFFFFFFFFu);
      device->SetRenderStateCached(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
      device->SetRenderStateCached(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
      // ALWAYS with REPLACE writes the reference wherever a pixel passes the depth test, and only
      // into the bits of the write mask. Covered pixels keep their old mark because a depth
      // failure is set to KEEP.
      device->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
      device->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    }
  }
  if (!m_bGroundPass) {
    if ((v.drawFlags & kEdMarkedAttachments) != 0) DrawAttachmentList(pass, v, false, true);
    DrawAttachmentList(pass, v, true, false);
    // A body that is an effect system is left to DrawAttachments, which draws it between the two
    // attachment groups it handles.
    if (v.object != nullptr && v.object->GetEffectLink() == nullptr) DrawBody(pass, v);
  }
  // After the parts, so that the bars lie over the model. It runs in the ground pass too, where
  // the block above is skipped.
  DrawStatusBars(v);
  if (device != nullptr) device->SetRenderStateCached(D3DRS_STENCILENABLE, stencilBefore);
  // Counts accepted draws and not distinct entities: one that both unit passes accept counts
  // twice.
  ++m_nEntities;
}

void CEntityRenderer::DrawEntities(bool unitPass, bool parity) {
  UpdateShaderConstants();
  Walk(EEntityPass::Entities, parity, [&](const SEntityVisual& v) {
    if (v.object == nullptr) return;
    // One call handles one unit pass. The caller runs this method again with the other value to
    // draw the remaining kinds.
    DrawEntity(v, unitPass ? 1 : 0, parity, EEntityPass::Entities);
  });
}

void CEntityRenderer::DrawTransparentEntities(bool parity) {
  UpdateShaderConstants();
  Walk(EEntityPass::TransparentEntities, parity, [&](const SEntityVisual& v) {
    if (v.object == nullptr) return;
    // Both unit passes are run for an entity before the next one is taken. The order of the list
    // then holds across units and other kinds, which blended models need because the result
    // depends on the order of drawing.
    DrawEntity(v, 0, parity, EEntityPass::TransparentEntities);
    DrawEntity(v, 1, parity, EEntityPass::TransparentEntities);
  });
}

void CEntityRenderer::DrawAttachments(bool parity) {
  UpdateShaderConstants();
  Walk(EEntityPass::Attachments, parity, [&](const SEntityVisual& v) {
    DrawAttachmentList(EEntityPass::Attachments, v, true, true);
    if (v.object != nullptr && v.object->GetEffectLink() != nullptr) DrawBody(EEntityPass::Attachments, v);
    DrawAttachmentList(EEntityPass::Attachments, v, false, false);
  });
}

void CEntityRenderer::DrawGroundEffects(bool parity) {
  if (!m_bGroundPass) return;
  UpdateShaderConstants();
  Walk(EEntityPass::GroundEffects, parity, [&](const SEntityVisual& v) {
    // A building still under construction that has a footprint object shows no ground effects.
    if (v.kind == kEdKindBuilding && (v.entity->m_Flags & kW3TypeConstructionFinished) == 0 &&
        (v.drawFlags & kEdFootprintObject) != 0) {
      return;
    }
    CAttachmentRules rules(GetPlayerRelation(m_Frame.localPlayer, v.owner) == 0);
    for (_VElement* e = v.entity->m_Attachments.head; e != nullptr; e = e->next) {
      auto* a = dynamic_cast<CW3EntityDummy*>(e);
      if (a == nullptr || (a->Flags & kW3AttTrigger) == 0 || a->pObject == nullptr || a->pObject->pObject == nullptr)
        continue;
      if (!rules.Draws(a->Flags, AttachmentTypeFlags(*a))) continue;
      // The snapshot is shared and constant, so a copy is changed. Its tint becomes fully opaque:
      // 0x40FF0000 turns into 0xFFFF0000.
      SEntityVisual opaque = v;
      opaque.tint |= 0xFF000000u;
      // The part is placed by the entity's own matrix, without the attachment's local one.
      // DrawEntityPart refuses solid models in the ground pass, so of the trigger attachments only
      // effects appear.
      DrawEntityPart(EEntityPass::GroundEffects, opaque, a->pObject->pObject, a->pObject->lUserValue,
                     a->pState != nullptr ? a->pState->fPos : 0.0f, v.entity->m_World, false, a);
    }
  });
}

void CEntityRenderer::DrawHiddenSilhouettes(bool) {
  if (m_bGroundPass) return;
  UpdateShaderConstants();
  CW3Device* device = m_Frame.device;
  Walk(EEntityPass::HiddenSilhouettes, false, [&](const SEntityVisual& v) {
    // The facts about the entity are gathered here so that the decision itself can be made by
    // SilhouetteTakes without access to the entity or the device.
    SSilhouetteInput in;
    in.drawFlags = v.drawFlags;
    in.valid = v.server != nullptr;
    in.onMap = true;
    in.kind = v.kind;
    in.dying = v.dying;
    in.visualFlags = v.visualFlags;
    in.slotFree = v.server == nullptr;
    in.modelLoaded = v.object != nullptr && v.object->IsLoaded();
    in.flash = v.flash;
    // Below this point v.object is used without a null test. The code depends on SilhouetteTakes
    // refusing input whose modelLoaded is false.
    if (!SilhouetteTakes(in)) return;
    const float light = EntityLightFactor(v.lightFactor, v.object->IsFullLight(), v.lightMode, v.kind,
                                          m_Frame.unitLightFactor, m_Frame.otherLightFactor);
    if (light <= 0.0f) return;
    SetupLight(v, v.object, false);
    v.object->SetFog(m_Frame.fog.iEnabled != 0 ? &m_Frame.fog : nullptr);
    v.object->SetAnimPosition(v.animation, v.animPos, static_cast<LONG>(m_Frame.now));
    v.object->SetTransformBlock(&m_Constants);
    if (device != nullptr) {
      // The depth test is turned round so that pixels pass only where something nearer has already
      // been drawn. With depth and colour writes off, the draw leaves nothing but stencil marks.
      // The models that hide the entity must therefore be in the depth buffer before this pass.
      device->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_GREATER);
      device->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
      device->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
      // The reference depends on the owner, so a later step can tell the players' silhouettes
      // apart. NoteSilhouette records the owners that occurred.
      device->SetRenderStateCached(D3DRS_STENCILREF, SilhouetteStencilReference(v.owner));
    }
    Notify(EEntityPass::HiddenSilhouettes, v, v.object);
    NoteSilhouette(v.owner);
    v.object->DrawMarkPass(v.entity->m_World, v.tint | 0xFF000000u);
    v.object->SetTransformBlock(nullptr);
    if (device != nullptr) {
      // Fixed values are set again and not saved ones, so the pass assumes LESSEQUAL, depth writes
      // and full colour writes outside it. The 15 is the four colour channel bits together.
      device->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
      device->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
      device->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 15);
    }
    RestoreLight(v.lightMode, v.object);
  });
}

void CEntityRenderer::DrawDyingFade() {
  Walk(EEntityPass::DyingFade, false, [&](const SEntityVisual& v) {
    // Only dying units with a separate fade model are drawn here, and hidden ones are left out.
    if (v.kind != kEdKindUnit || !v.dying || v.object == nullptr || v.dieFade == nullptr ||
        (v.visualFlags & kEdVisHidden) != 0) {
      return;
    }
    // L is the length of the entity model's current animation.
    const LONG t = static_cast<LONG>(m_Frame.now - v.deathTime);
    const LONG frames = v.object->GetAnimFrameCount(v.animation);
    // Converts frames to milliseconds at 30 frames a second. Multiplying first keeps precision in
    // whole numbers: 45 frames give 1500, and 50 give 1666. An animation without frames has length
    // 0.
    const LONG length = frames > 0 ? frames * 1000 / 30 : 0;
    float opacity = 0.0f;
    float frame = 0.0f;
    // DieFade computes opacity and frame from the time since death. Both are meaningful only when
    // it returns true.
    if (!DieFade(t, length, IsDieFadeDisabled(), &opacity, &frame)) return;
    Notify(EEntityPass::DyingFade, v, v.dieFade);
    v.dieFade->SetRenderMode(EffectRenderMode(m_bGroundPass));
    v.dieFade->SetAnimFrame(0, static_cast<LONG>(frame), static_cast<LONG>(m_Frame.now));
    v.dieFade->Draw(v.entity->m_World, v.tint, 1.0f, opacity);
  });
}

// Draws the bodies and plain attachments into the shadow. It returns true once at least one entity
// has passed the tests, so the caller knows whether there is a shadow to use.
bool CEntityRenderer::DrawShadowCasters() {
  UpdateShaderConstants();
  bool any = false;
  Walk(EEntityPass::ShadowCasters, false, [&](const SEntityVisual& v) {
    if (v.object == nullptr || v.object->HasLoadFailed()) return;
    const SEntityType* type = v.server != nullptr ? v.server->pType : nullptr;
    // The type's own flags come first; the flags kept on the visual entity stand in when there is
    // no server entity or type.
    const DWORD typeFlags = type != nullptr ? type->dwFlags : v.entity->m_TypeFlags;
    if (!ShadowCasterAllowed(v.kind, typeFlags, type != nullptr ? type->etiIndex.dwUniqueId : 0, false)) return;
    // No shadow of a model the other passes leave out.
    const float light = EntityLightFactor(v.lightFactor, v.object->IsFullLight(), v.lightMode, v.kind,
                                          m_Frame.unitLightFactor, m_Frame.otherLightFactor);
    if (!ShadowCasterModelShown(v.drawFlags, v.opacity, light)) return;
    float fade = 0.0f;
    // Fills in the strength used for the body and for its attachments alike, so that a fading
    // entity's shadow weakens as a whole.
    if (!ShadowCasterFade(v.visualFlags, v.outline, v.opacity, &fade)) return;
    // The body with its sway and its blend.
    IW3DrawObserver* observer = v.object->GetObserver();
    // Sway and blend are applied as in the normal draw, so the shadow has the shape of the model
    // that is seen. The settings are undone by hand below, before the attachments are drawn.
    const bool swayed = InstallSway(v, v.object, v.entity->m_World);
    const bool blend = BlendApplies(v);
    if (blend) v.object->SetBlendAnimPosition(v.blendAnimation, v.blendPos, 1.0f - v.blendWeight);
    v.object->SetAnimPosition(v.animation, v.animPos, static_cast<LONG>(m_Frame.now));
    v.object->SetTransformBlock(&m_Constants);
    Notify(EEntityPass::ShadowCasters, v, v.object);
    v.object->DrawShadow(v.entity->m_World, fade);
    v.object->SetTransformBlock(nullptr);
    if (blend) v.object->SetBlendAnim(-1, 0, 0.0f);
    if (swayed) v.object->SetObserver(observer);
    // Then the attachments that are not trigger attachments and are shown,
    // at their places (turned by the wind when their type is).
    for (_VElement* e = v.entity->m_Attachments.head; e != nullptr; e = e->next) {
      CW3EntityDummy* a = DrawnAttachment(e);
      if (a == nullptr || (a->Flags & kW3AttTrigger) != 0 || !AttachmentTypeShown(*a)) continue;
      CW3Object* object = a->pObject->pObject;
      if (object->HasLoadFailed()) continue;
      // The animation position is set on the attachment's own object; the body's sway and blend do
      // not reach it.
      object->SetAnimPosition(a->pObject->lUserValue, a->pState != nullptr ? a->pState->fPos : 0.0f,
                              static_cast<LONG>(m_Frame.now));
      object->SetTransformBlock(&m_Constants);
      Notify(EEntityPass::ShadowCasters, v, object);
      object->DrawShadow(AttachmentWorld(*a, v.entity->m_World, m_Frame.wind), fade);
      object->SetTransformBlock(nullptr);
    }
    any = true;
  });
  return any;
}

bool CEntityRenderer::DrawShadowVolumes() {
  UpdateShaderConstants();
  bool any = false;
  Walk(EEntityPass::ShadowVolumes, false, [&](const SEntityVisual& v) {
    CW3Object* object = v.object;
    // An effect casts no volume; neither does a model the other passes
    // leave out.
    if (object == nullptr || object->HasLoadFailed() || object->GetEffectLink() != nullptr) return;
    const float light = EntityLightFactor(v.lightFactor, object->IsFullLight(), v.lightMode, v.kind,
                                          m_Frame.unitLightFactor, m_Frame.otherLightFactor);
    if (!ShadowCasterModelShown(v.drawFlags, v.opacity, light)) return;
    IW3DrawObserver* observer = object->GetObserver();
    const bool swayed = InstallSway(v, object, v.entity->m_World);
    // Selects the light set without scaling light 0, since tint is false. RestoreLight still has
    // to follow, to bring back set 0.
    SetupLight(v, object, false);
    object->SetAnimPosition(v.animation, v.animPos, static_cast<LONG>(m_Frame.now));
    Notify(EEntityPass::ShadowVolumes, v, object);
    // The result turns true only if a model reports that it really drew a volume, unlike
    // DrawShadowCasters, which counts each entity that passed its tests.
    if (object->DrawShadowVolume(v.entity->m_World, m_Frame.lightDirection, kShadowVolumeLength)) any = true;
    if (swayed) object->SetObserver(observer);
    RestoreLight(v.lightMode, object);
  });
  return any;
}

void CEntityRenderer::DrawModelGroundDecals() {}

// ---------------------------------------------------------------- lit structures and footprint objects

void CEntityRenderer::DrawPlain(const SEntityVisual& v, bool fogBinding) {
  // Draws the structure or footprint object without an extra material pass. When shading is on it
  // leaves just a stencil mark; otherwise it draws the model with the frame's fog. The fogBinding
  // switch is false when a later pass will lay the fog of war over the object, so that it is not
  // darkened twice.
  CW3Object* object = v.object;
  CW3Device* device = m_Frame.device;
  const bool shading = m_bShading && device != nullptr;
  if (shading) {
    // With 64 as reference and as write mask, only that bit changes: a pixel holding 1 becomes 65.
    // The lowest bit, which SetUnmarkedStencil tests, is kept. Colour writes are off because only
    // the mark is wanted here.
    device->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderStateCached(D3DRS_STENCILREF, 64);
    device->SetRenderStateCached(D3DRS_STENCILMASK, 64);
    device->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 64);
    device->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
    object->SetFog(nullptr);
    object->SetFogMapProvider(nullptr);
  } else {
    object->SetFog(m_Frame.fog.iEnabled != 0 ? &m_Frame.fog : nullptr);
    object->SetFogMapProvider(fogBinding ? m_Frame.fogBinding : nullptr);
  }
  DrawWithPass(v, -1, nullptr, EntityDrawColour(v.tint, v.opacity), v.opacity);
  if (shading) {
    device->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 15);
  }
}

// Draws the model with an optional material pass from the fog shader: -1 for none, then 0, 1 and 2
// for the first, second and third. A null binding leaves the fog map the caller has set. The
// pointers lent here stay on the object until the caller's SLentBack ends.
void CEntityRenderer::DrawWithPass(const SEntityVisual& v, int pass, const SW3MapProvider* binding, D3DCOLOR colour,
                                   float opacity) {
  CW3Object* object = v.object;
  CFogShader* shader = m_Frame.fogShader;
  const bool extra = pass >= 0 && shader != nullptr && shader->GetPass(pass) != nullptr;
  if (extra) object->AddMaterialPass(shader->GetPass(pass), shader->GetController(pass));
  if (binding != nullptr) object->SetFogMapProvider(binding);
  object->SetTransformBlock(&m_Constants);
  object->SetShadowMapProvider(m_Frame.shadowMap);
  object->SetLightRecord(&m_Frame.light);
  const float light = EntityLightFactor(v.lightFactor, object->IsFullLight(), v.lightMode, v.kind,
                                        m_Frame.unitLightFactor, m_Frame.otherLightFactor);
  // Lit structures and footprint objects share this method, so m_bLitPass tells the listener which
  // of the two passes is running.
  Notify(m_bLitPass ? EEntityPass::LitStructures : EEntityPass::FootprintObjects, v, object);
  object->Draw(v.entity->m_World, colour, light, opacity);
  // Added passes would pile up on the object, so they are cleared before the next decal or fog
  // layer adds its own.
  if (extra) object->ClearMaterialPasses();
}

// Draws the structure once more for each queued decal that reaches it, with the decal's picture
// mapped over the model. Nothing happens without the decal renderer or the fog shader, whose third
// pass carries the blend and the colour.
void CEntityRenderer::ProjectDecals(const SEntityVisual& v) {
  CGroundDecalRenderer* decals = m_Frame.decals;
  CFogShader* shader = m_Frame.fogShader;
  CW3Device* device = m_Frame.device;
  if (decals == nullptr || shader == nullptr) return;
  const Vec3& p = v.entity->m_Centre;
  // Decals work in map coordinates, where the second axis is the negated world z. One look at the
  // cell under the centre decides for the whole structure.
  if (decals->IsCellOnClearBase(FloorToLong(p.x), FloorToLong(-p.z))) return;
  const float r = v.entity->m_fRadius;
  // A square around the structure in whole cells, rounded outwards: a centre at x 10.5 with a
  // radius of 2 covers 8 to 13.
  const LONG ex0 = FloorToLong(p.x - r), ey0 = FloorToLong(-p.z - r);
  const LONG ex1 = CeilToLong(p.x + r), ey1 = CeilToLong(-p.z + r);
  for (const SQueuedDecal& d : decals->GetQueue()) {
    if (!DecalProjectsOntoStructures(d.key)) continue;
    const LONG dx0 = FloorToLong(d.x - d.width * 0.5f), dy0 = FloorToLong(d.z - d.depth * 0.5f);
    const LONG dx1 = CeilToLong(d.x + d.width * 0.5f), dy1 = CeilToLong(d.z + d.depth * 0.5f);
    // Boxes that merely touch count as overlapping. A decal at x 15 with a width of 4 covers 13 to
    // 17 and still meets a structure that ends at 13. A miss on either axis is enough to pass the
    // decal over.
    if (dx1 < ex0 || dx0 > ex1 || dy1 < ey0 || dy0 > ey1) continue;
    const SW3MapProvider record =
        Binding(CGroundDecalRenderer::TextureMatrix(d.x, d.z, d.width, d.depth, d.angle, nullptr),
                static_cast<IDirect3DTexture9*>(d.texture), 4, 2, 3);
    const DWORD source = (d.key >> kDecalKeySrcBlendShift) & 0xF;
    const DWORD dest = (d.key >> kDecalKeyDestBlendShift) & 0xF;
    const DWORD op = (d.key >> kDecalKeyBlendOpShift) & 0xF;
    // The key's fields count from 1 and SetBlend from 0, so 5 goes in as 4. A field of 0 would
    // wrap round in the unsigned subtraction, so the key must hold at least 1 in each.
    if (CW3MaterialPass* third = shader->GetThirdPass(); third != nullptr) third->SetBlend(source - 1, dest - 1, op - 1);
    shader->SetThirdPassColour(d.colour);
    DrawWithPass(v, 2, &record, 0xFFFFFFFFu, 1.0f);
  }
  // The decals bring blend factors of their own, so the standard blend is set again for the draws
  // that follow.
  if (device != nullptr) SetDefaultBlend(device);
}

// Works in up to three calls: stage 0 draws the structures, a nonzero stage lays the fog over
// them, and a nonzero projectDecals draws the ground decals onto them whatever the stage is. Stage
// 0 must come first, since the fog stage adds layers and does not draw the structures' own
// materials.
void CEntityRenderer::DrawLitStructures(int stage, int projectDecals) {
  UpdateShaderConstants();
  m_bLitPass = true;
  CW3Device* device = m_Frame.device;
  CFogShader* shader = m_Frame.fogShader;
  Walk(EEntityPass::LitStructures, false, [&](const SEntityVisual& v) {
    CW3Object* object = v.object;
    if (object == nullptr) return;
    if (projectDecals != 0 && shader == nullptr) return;
    const SEntityType* type = v.server != nullptr ? v.server->pType : nullptr;
    if ((m_Frame.mapFlags & 2u) != 0 && type != nullptr && (type->dwFlags2 & 0x800u) != 0) return;
    // Made before the first setting is lent, so later exits and exceptions also clean up the
    // object.
    SLentBack lentBack{object};
    object->SetAnimPosition(v.animation, v.animPos, static_cast<LONG>(m_Frame.now));
    if (m_Frame.lightSetA != nullptr) object->ApplyLightSet(m_Frame.lightSetA);
    // The light values lie on this callback's stack and the object is given a pointer to them, so
    // the block must be taken off the object before the callback is left; SLentBack does this.
    float block[kLitStructureBlockSide * kLitStructureBlockSide];
    if (v.server != nullptr && object->HasLightGrid()) {
      const SW3LightGrid& grid = object->GetLightGrid();
      const Vec3& p = v.entity->m_Centre;
      // The corner of the light block depends on the centre, the yaw and the model's grid, and the
      // same yaw goes along with the values so that they fit the turned model.
      const POINT corner = LitStructureBlockCorner(p.x, p.z, v.entity->m_fYaw, grid.lWidth, grid.lDepth,
                                                   grid.fOffsetX, grid.fOffsetZ);
      LitStructureLightBlock(m_Frame.terrainLight, m_Frame.terrainShadow, m_Frame.vertexWidth, m_Frame.vertexHeight,
                             corner, block);
      object->SetLightBlock(block, v.entity->m_fYaw);
    }
    if (projectDecals != 0) {
      // This condition picks the structures that are drawn in two stages. The others are drawn
      // completely in stage 0 with the fog map bound, and the fog stage does nothing for them.
      ProjectDecals(v);
    } else if ((m_Frame.mapFlags & 2u) == 0 && object->IsFullLight() && shader != nullptr) {
      if (stage != 0) {
        if (CW3MaterialPass* second = shader->GetSecondPass(); second != nullptr) second->SetBlend(8, 0, 0);
        const SW3MapProvider* fog = m_Frame.fogBinding;
        const SW3MapProvider record =
            fog != nullptr ? Binding(fog->Matrix, fog->pTexture, 2, 2, 1) : Binding(D3DXMATRIX(), nullptr, 2, 2, 1);
        object->SetFog(nullptr);
        // The structure stands as the plain pass drew it (without the fog
        // of war): the fog passes lie over it. Its own materials drawn
        // again with this record would give the fog texel alone, which the
        // second pass would then darken by the fog once more.
        object->SetExtraPassesOnly(true);
        // The stencil test keeps the layer off pixels whose lowest bit is set. It is switched off
        // again right after the draw.
        if (device != nullptr) SetUnmarkedStencil(device);
        DrawWithPass(v, 1, &record, EntityDrawColour(v.tint, v.opacity), v.opacity);
        if (device != nullptr) {
          device->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
          // In Direct3D 9 these are SRCALPHA, INVSRCALPHA and ADD, the same blend as
          // SetDefaultBlend sets; the second pass may have left another.
          device->SetRenderStateCached(D3DRS_SRCBLEND, 5);
          device->SetRenderStateCached(D3DRS_DESTBLEND, 6);
          device->SetRenderStateCached(D3DRS_BLENDOP, 1);
        }
        // The second layer lays the fog colour over the structure and is needed only when there is
        // one. The distance fog, off for the first layer, is switched on for it.
        if (m_Frame.fogColour != 0) {
          object->SetFog(&m_Frame.fog);
          shader->SetFirstPassColour(m_Frame.fogColour);
          if (device != nullptr) SetUnmarkedStencil(device);
          DrawWithPass(v, 0, &record, EntityDrawColour(v.tint, v.opacity), v.opacity);
          if (device != nullptr) device->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
        }
      } else {
        // The fog pass darkens it later: no fog of war here.
        DrawPlain(v, false);
      }
    } else if (stage == 0) {
      DrawPlain(v, true);
    }
    // The layers above change the object's fog, so the frame's setting is put back whichever
    // branch was taken.
    object->SetFog(m_Frame.fog.iEnabled != 0 ? &m_Frame.fog : nullptr);
    if (device != nullptr && m_Frame.fogColour != 0) device->SetRenderStateCached(D3DRS_FOGCOLOR, m_Frame.fogColour);
  });
  m_bLitPass = false;
}

// A call with withMask 0 draws the objects themselves; a nonzero call then adds the fog of their
// own level and the fog colour or flash. The second kind lies over the first, so the order of the
// calls matters.
void CEntityRenderer::DrawFootprintObjects(int withMask) {
  UpdateShaderConstants();
  m_bLitPass = false;
  CW3Device* device = m_Frame.device;
  CFogShader* shader = m_Frame.fogShader;
  Walk(EEntityPass::FootprintObjects, false, [&](const SEntityVisual& v) {
    CW3Object* object = v.object;
    if (object == nullptr) return;
    if (withMask != 0 && shader == nullptr) return;
    SLentBack lentBack{object};
    object->SetAnimPosition(v.animation, v.animPos, static_cast<LONG>(m_Frame.now));
    if (m_Frame.lightSetA != nullptr) object->ApplyLightSet(m_Frame.lightSetA);
    object->SetTransformBlock(&m_Constants);
    // An object carrying a level of its own that the masked pass darkens
    // by that level's fog of war.
    const SOnShelterData* shelter = v.server != nullptr ? v.server->GetOnShelter() : nullptr;
    CMap* level = shelter != nullptr ? shelter->pShelterMap : nullptr;
    CFogOfWarTexture* fog = m_Frame.levelFog;
    const bool reduced = device != nullptr && device->m_bReducedStages != 0;
    // Both calls work this out in the same way. The plain call leaves the terrain's fog of war off
    // exactly those objects that the masked call will darken, so the condition must not differ
    // between them.
    const bool levelFog = v.server != nullptr && object->IsFullLight() && level != nullptr && !reduced &&
                          fog != nullptr && fog->GetMode() != 0 && shader != nullptr;
    if (withMask == 0) {
      // The terrain's fog of war, unless the level's darkens it later.
      DrawPlain(v, !levelFog);
    } else {
      if (levelFog) {
        // One fog texture serves all levels. It is updated for this object's level and drawn with
        // at once, before the next object overwrites it.
        ++m_dwLevelFogFrame;
        const Vec3& p = v.entity->m_Centre;
        const float offset[2] = {p.x, -p.z};
        // The rectangle includes its last cell and counts cells of half the map's resolution: a
        // level 64 wide gives 0 to 31.
        const SMapCellRect rect{0, 0, level->m_iWidth / 2 - 1, level->m_iHeight / 2 - 1};
        (void)fog->UpdateLinked(offset, level, rect, m_Frame.localPlayer, m_Frame.players, (m_dwFrameFlags & 1u) != 0,
                                POINT{rect.x0, rect.y0});
        if (CW3MaterialPass* second = shader->GetSecondPass(); second != nullptr) second->SetBlend(8, 0, 0);
        CW3Texture* bound = fog->GetBoundTexture();
        const SW3MapProvider record = Binding(fog->GetTextureMatrix(),
                                              bound != nullptr ? bound->PeekD3DTexture() : nullptr, 2, 2, 1);
        object->SetFog(nullptr);
        // Over the object as the plain pass drew it: its own materials
        // with this record would give the fog texel alone.
        object->SetExtraPassesOnly(true);
        DrawWithPass(v, 1, &record, EntityDrawColour(v.tint, v.opacity), v.opacity);
        // Switched off again because a flash below needs the object's own materials to be drawn.
        object->SetExtraPassesOnly(false);
        // The record ends with this block, so the object must let go of it here and cannot wait
        // for SLentBack.
        object->SetFogMapProvider(nullptr);
        if (device != nullptr) {
          device->SetRenderStateCached(D3DRS_SRCBLEND, 5);
          device->SetRenderStateCached(D3DRS_DESTBLEND, 6);
          device->SetRenderStateCached(D3DRS_BLENDOP, 1);
        }
      }
      const bool flashing = v.flash != 0.0f;
      if (m_Frame.fogColour != 0 || flashing) {
        // A copy, so that a flash can change the fog without touching the frame's own.
        SW3FogParams white = m_Frame.fog;
        if (flashing) {
          white.fStart = 0.0f;
          white.fEnd = 0.0f;
          white.iEnabled = 1;
          white.fBias = v.flash;
          // The white fog colour is device state and would tint later draws; the frame's colour is
          // set again at the end of the callback when it is nonzero.
          if (device != nullptr) device->SetRenderStateCached(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
        }
        object->SetFog(&white);
        shader->SetFirstPassColour(flashing ? 0xFFFFFFFFu : m_Frame.fogColour);
        // The flash draws the object again in white fog; the fog colour
        // alone lies over it.
        object->SetExtraPassesOnly(!flashing);
        DrawWithPass(v, 0, nullptr, EntityDrawColour(v.tint, v.opacity), v.opacity);
        object->SetExtraPassesOnly(false);
      }
    }
    object->SetFog(m_Frame.fog.iEnabled != 0 ? &m_Frame.fog : nullptr);
    if (device != nullptr && m_Frame.fogColour != 0) device->SetRenderStateCached(D3DRS_FOGCOLOR, m_Frame.fogColour);
    ++m_nEntities;
  });
}

// ---------------------------------------------------------------- marks

DWORD CEntityRenderer::DrawMark(const D3DXVECTOR3& position, float size, LONG flat, D3DCOLOR colour,
                                CW3Texture* texture) {
  // Draws one flat mark on the ground or at the height of a flying entity. A null texture selects
  // one of the three mark pictures by size. The decal renderer takes map coordinates, so a world z
  // of -12 is passed on as 12.
  const int kind = MarkDecalKind(flat);
  if (kind < 0) return static_cast<DWORD>(flat - 1);
  if (texture == nullptr) texture = m_apMarks[MarkTextureIndex(size)];
  if (m_Frame.device != nullptr) m_Frame.device->SetTexture(0, texture, 0);
  if (m_Frame.decals == nullptr) return 0;
  return m_Frame.decals->DrawDecal(position.x, position.y, -position.z, size, size, kind, colour, 0.0f, nullptr);
}

// The selection radius of the type decides the size; without a type or a shell the entity's own
// radius stands in. The flying value selects the decal kind in DrawMark.
void CEntityRenderer::DrawEntityMark(const SEntityVisual& v, D3DCOLOR colour) {
  const SEntityType* type = v.server != nullptr ? v.server->pType : nullptr;
  const float size = type != nullptr && type->SelectShell != nullptr ? type->SelectShell->fSelectionCircleRadius
                                                                      : v.entity->m_fRadius;
  // The centre is the entity's place in the 3-D world (x, height, -y); the
  // position keeps map coordinates and the height.
  const Vec3& p = v.entity->m_Centre;
  DrawMark(D3DXVECTOR3(p.x, p.y, p.z), size, v.flying, colour, nullptr);
}

void CEntityRenderer::DrawSelectionMarks(bool flyingPass, bool) {
  if (Setting(kW3cDisableSelectionMark) > 0) return;
  Walk(EEntityPass::SelectionMarks, flyingPass, [&](const SEntityVisual& v) {
    // There is room for two rings, so SelectionRings must not return more than 2. A count of 0
    // draws nothing.
    DWORD colours[2] = {};
    bool useFrame[2] = {};
    const bool own = v.owner == m_Frame.localPlayer;
    const LONG relation = GetPlayerRelation(m_Frame.localPlayer, v.owner);
    const int count = SelectionRings(0, 0, true, (v.visualFlags & kEdVisSelected) != 0, v.premarked, own, relation,
                                     colours, useFrame);
    for (int i = 0; i < count; ++i) {
      Notify(EEntityPass::SelectionMarks, v, nullptr);
      DrawEntityMark(v, colours[i]);
      ++m_nRings;
    }
  });
}

void CEntityRenderer::DrawBlobShadows() {
  if (!m_bGroundPass) return;
  CW3Device* device = m_Frame.device;
  Walk(EEntityPass::BlobShadows, false, [&](const SEntityVisual& v) {
    if (v.kind != kEdKindUnit || v.dying) return;
    const SEntityType* type = v.server != nullptr ? v.server->pType : nullptr;
    // The same size as for the selection mark, so the shadow and the ring round a unit match.
    const float size = type != nullptr && type->SelectShell != nullptr ? type->SelectShell->fSelectionCircleRadius
                                                                        : v.entity->m_fRadius;
    CW3Texture* texture = m_apMarks[MarkTextureIndex(size)];
    DWORD alphaRef = 0;
    if (device != nullptr) {
      device->SetTexture(0, texture, 2);
      // The alpha reference is lowered to 0 for the soft blob, and the value found here is put
      // back after the decal is drawn.
      device->GetRenderStateCached(D3DRS_ALPHAREF, &alphaRef);
      device->SetRenderStateCached(D3DRS_ALPHAREF, 0);
    }
    Notify(EEntityPass::BlobShadows, v, nullptr);
    const Vec3& p = v.entity->m_Centre;
    if (m_Frame.decals != nullptr)
      m_Frame.decals->DrawDecal(p.x, p.y, -p.z, size, size, 0, BlobShadowColour(v.opacity), 0.0f, nullptr);
    if (device != nullptr) device->SetRenderStateCached(D3DRS_ALPHAREF, alphaRef);
  });
}

void CEntityRenderer::DrawAirGroundMarks(bool) {
  // Runs only in the ground pass and only when the setting is above 0.
  if (!m_bGroundPass || Setting(kW3cDrawAirEntityGroundPos) <= 0) return;
  CW3Device* device = m_Frame.device;
  Walk(EEntityPass::AirGroundMarks, false, [&](const SEntityVisual& v) {
    if (v.kind != kEdKindUnit || v.dying) return;
    const float size = AirMarkSize(v.entity->m_fRadius > 0.0f, v.entity->m_fRadius);
    if (device != nullptr) {
      device->SetTexture(0, m_Frame.shadowMark, 0);
      device->SetRenderStateCached(D3DRS_ALPHAREF, 0);
    }
    Notify(EEntityPass::AirGroundMarks, v, nullptr);
    const Vec3& p = v.entity->m_Centre;
    if (m_Frame.decals != nullptr) m_Frame.decals->DrawDecal(p.x, p.y, -p.z, size, size, 0, 0xFFFFFFFFu, 0.0f, nullptr);
    // The reference goes back to the fixed value 8 and not to a saved one, so code after this pass
    // finds 8 whatever was set before.
    if (device != nullptr) device->SetRenderStateCached(D3DRS_ALPHAREF, 8);
  });
}

// ---------------------------------------------------------------- 2-D marks

bool CEntityRenderer::ProjectToScreen(const D3DXVECTOR3& world, LONG* x, LONG* y) const {
  // With an owner the projection is left to it and the result is true. The fallback below uses the
  // matrix from the last UpdateShaderConstants, so that must belong to the current camera.
  if (m_pOwner != nullptr) {
    const D3DVECTOR p{world.x, world.y, world.z};
    m_pOwner->ProjectToScreen(p, x, y);
    return true;
  }
  CW3Device* device = m_Frame.device;
  if (device == nullptr) return false;
  D3DXVECTOR3 projected;
  // TransformCoord also divides by w, so x and y come out from -1 to 1 across the screen. Screen y
  // runs downwards, hence 1 minus y: on an 800 by 600 view at the origin, 0.5 and 0.5 become 600
  // and 150.
  D3DXVec3TransformCoord(&projected, &world, &m_Constants.ViewProjection);
  const D3DVIEWPORT9& port = device->GetD3DViewport();
  *x = XxxFloatToInt(static_cast<float>(port.X) + (projected.x + 1.0f) * 0.5f * static_cast<float>(port.Width));
  *y = XxxFloatToInt(static_cast<float>(port.Y) + (1.0f - projected.y) * 0.5f * static_cast<float>(port.Height));
  return true;
}

// Draws the bars of one entity as a single batch of quads and returns the number laid out. It
// returns 0 before touching device states when there is nothing to show, and otherwise puts back
// the stencil switch and the sampler states it saved.
LONG CEntityRenderer::DrawStatusBars(const SEntityVisual& v) {
  CW3Device* device = m_Frame.device;
  if (v.overlay == 0 || v.server == nullptr || v.kind >= 3 || m_pBars == nullptr || device == nullptr) return 0;
  const SEntity* e = v.server;
  SStatusBarInput in;
  in.own = v.owner == m_Frame.localPlayer;
  in.relation = GetPlayerRelation(m_Frame.localPlayer, v.owner);
  in.selected = (v.visualFlags & kEdVisSelected) != 0;
  in.premarked = v.premarked;
  in.kind = v.kind;
  in.maxHitPoints = e->fMaxHp;
  in.maxMana = e->fMaxMana;
  in.allHP = Setting(kW3cDrawAllHPLines);
  in.allyHP = Setting(kW3cDrawAllHPLinesAlly);
  in.enemyHP = Setting(kW3cDrawAllHPLinesEnemy);
  SStatusBarSources sources;
  ReadStatusBarSources(e, &sources);
  in.built = sources.built;
  in.creep = sources.creep;
  in.insideHost = sources.insideHost;
  in.garrisonCapacity = sources.garrisonCapacity;
  in.occupants = sources.occupants;
  in.productionCapacity = sources.productionCapacity;
  // The queue length is the number of progress values, so the layout can read one value for each
  // queued item.
  in.queueLength = static_cast<LONG>(sources.progress.size());
  const SStatusBars bars = ChooseStatusBars(in);
  if (!bars.hitPoints && !bars.mana && bars.production == 0 && bars.slots == 0) return 0;
  const SEntityType* type = e->pType;
  const float typeWidth = type != nullptr ? type->fInfoLineWidth : 40.0f;
  const LONG width = StatusBarWidth(typeWidth, static_cast<float>(device->GetWidth()));
  D3DXVECTOR3 anchor(v.entity->m_Centre.x, v.entity->m_Centre.y, v.entity->m_Centre.z);
  if (type != nullptr) {
    // Only the horizontal part of the camera direction is used. Dividing by its length makes the
    // shift exactly fInfoLinePosDist towards the viewer: direction 3, 4 with distance 10 moves the
    // anchor by -6 and -8. A camera looking straight down has length 0 and leaves the anchor where
    // it is.
    D3DXVECTOR3 d(m_Frame.cameraDirection.x, 0.0f, m_Frame.cameraDirection.z);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 0.0f) anchor -= d * (type->fInfoLinePosDist / length);
  }
  LONG x = 0, y = 0;
  if (!ProjectToScreen(anchor, &x, &y)) return 0;
  DWORD samplers[2][2] = {};
  for (DWORD stage = 0; stage < 2; ++stage) {
    // Sampler states 7 and 8 of both stages are read before the 2-D preset is set, and written
    // back at the end, after the 3-D blend states.
    device->GetSamplerStateCached(stage, static_cast<D3DSAMPLERSTATETYPE>(7), &samplers[stage][0]);
    device->GetSamplerStateCached(stage, static_cast<D3DSAMPLERSTATETYPE>(8), &samplers[stage][1]);
  }
  DWORD stencil = 0;
  device->GetRenderStateCached(D3DRS_STENCILENABLE, &stencil);
  device->Set2DStates();
  // The bars are drawn while the entity's stencil marking may still be on, so it is switched off
  // to keep them from leaving marks.
  device->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  device->BeginQuadBatch(StatusBarBatchSize(bars), false);
  // Held between 0 and 1, so 150 of 200 gives 0.75 and hit points above the maximum give a full
  // bar. A maximum of 0 gives an empty bar instead of a division by zero.
  const float hp = e->fMaxHp > 0.0f ? std::clamp(e->fHp / e->fMaxHp, 0.0f, 1.0f) : 0.0f;
  const float mana = e->fMaxMana > 0.0f ? e->fMana / e->fMaxMana : 0.0f;
  const float* progress = sources.progress.empty() ? nullptr : sources.progress.data();
  const LONG count = LayoutStatusBars(bars, x, y, width, hp, mana, progress, [&](const SBarQuad& q) {
    const RECT dest{q.left, q.top, q.right, q.bottom};
    RECT source = kEntityBarPieces[static_cast<int>(q.piece)];
    // A quad may ask for a single column of its piece, which is then stretched over the target.
    // The column is limited to the last one: with a right edge of 64, column 70 becomes 63 to 64.
    // A negative value means the whole piece.
    if (q.sourceColumn >= 0) {
      source.left = std::min<LONG>(q.sourceColumn, source.right - 1);
      source.right = source.left + 1;
    }
    device->AddBatchQuad(m_pBars, &dest, &source, q.colour);
  });
  device->FlushQuadBatch();
  // The bars are drawn between the entity's parts and the next entity's:
  // a model whose material binds no texture draws with stage 0 as it
  // finds it, which every part leaves empty. The bar picture must not
  // stay there.
  device->SetTexture(0, nullptr, 0);
  ++m_nBarBatches;
  device->SetRenderStateCached(D3DRS_STENCILENABLE, stencil);
  device->Set3DBlendStates();
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetSamplerStateCached(stage, static_cast<D3DSAMPLERSTATETYPE>(7), samplers[stage][0]);
    device->SetSamplerStateCached(stage, static_cast<D3DSAMPLERSTATETYPE>(8), samplers[stage][1]);
  }
  return count;
}

// Returns null for an entity without a type, for a rank that is not to be shown, for a race
// without an icon list, and for an icon that could not be loaded. The caller treats these alike
// and draws nothing.
CW3Texture* CEntityRenderer::RankIconFor(const SEntityVisual& v) const {
  const SEntity* e = v.server;
  if (e == nullptr || e->pType == nullptr) return nullptr;
  if (!RankIconShown(Setting(kW3cDrawEntityRanks), v.dying, v.outline, (v.visualFlags & kEdVisSelected) != 0)) {
    return nullptr;
  }
  const LONG rank = v.rank;
  const int list = RankIconList(e->pType->dwRaceUniqueId);
  if (list < 0) return nullptr;
  const int index = RankIconIndex(rank, 4);
  return index >= 0 ? m_apRanks[list][index] : nullptr;
}

void CEntityRenderer::DrawRankIcons(bool parity) {
  CW3Device* device = m_Frame.device;
  if (device == nullptr) return;
  // The 2-D preset goes on with the first icon: a frame without icons
  // leaves the states alone.
  bool twoD = false;
  Walk(EEntityPass::RankIcons, parity, [&](const SEntityVisual& v) {
    CW3Texture* icon = RankIconFor(v);
    if (icon == nullptr) return;
    if (!twoD) {
      twoD = true;
      device->Set2DStates();
      D3DXMATRIX identity;
      D3DXMatrixIdentity(&identity);
      // The icons are placed in screen space, so a world matrix left by the last model must not
      // move them.
      device->SetTransformCached(D3DTS_WORLD, &identity);
    }
    // The server entity and its type need no test here, because RankIconFor gives an icon only
    // when both exist.
    const SEntityType* type = v.server->pType;
    const Vec3& p = v.entity->m_Centre;
    const D3DXVECTOR3 at(p.x + type->fRankDistance, p.y + type->fRankHeight, p.z);
    Notify(EEntityPass::RankIcons, v, nullptr);
    if (m_pOwner != nullptr) {
      m_pOwner->DrawTextureAtWorldPos(D3DVECTOR{at.x, at.y, at.z}, icon, 0xFFFFFFFFu);
      return;
    }
    LONG x = 0, y = 0;
    if (!ProjectToScreen(at, &x, &y)) return;
    const LONG w = icon->GetWidth(), h = icon->GetHeight();
    // Centred on the point. The far edges are counted from the near ones so that odd sizes keep
    // their full extent: width 33 at x 100 runs from 84 to 117.
    const RECT dest{x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h};
    device->DrawQuad2D(icon, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0);
  });
  // Undone only if an icon switched the states, to match the 2-D preset set once above.
  if (twoD) device->Set3DBlendStates();
}

LONG CEntityRenderer::DrawFootprintGrid(const SHalfCellGrid& grid, const CMap* map, const RECT& view, float originX,
                                        float originZ) {
  // The grid is drawn with the cube shape, so without one nothing is collected and the result is
  // 0. Otherwise CollectFootprintCubes walks the view rectangle, asks the first function for
  // heights and hands finished cubes to the second.
  if (m_pCubeShape == nullptr) return 0;
  const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
  return CollectFootprintCubes(
      grid, view.left, view.top, view.right, view.bottom, originX, originZ,
      [map](LONG x, LONG y) {
        // Without a map the cubes are placed at height 0.
        return map != nullptr ? map->GetHeightAt(static_cast<float>(x), static_cast<float>(y), 0) : 0.0f;
      },
      [&](const SFootprintCube& cube) {
        const D3DXVECTOR3 centre(cube.x, cube.y, cube.z);
        const D3DXVECTOR3 half(cube.halfSize, cube.halfSize, cube.halfSize);
        m_pCubeShape->DrawAt(&centre, &half, &rotation, cube.colour);
      });
}

void CEntityRenderer::DrawBoundingVolumes(bool parity) {
  if (m_pSphereShape == nullptr) return;
  Walk(EEntityPass::BoundingVolumes, parity, [&](const SEntityVisual& v) {
    // A valid entity shows the spheres it is picked by: its shown model's,
    // else its type's fallback sphere.
    if (v.server == nullptr) return;
    SW3EntitySphere spheres[kW3MaxPickSpheres];
    const int count = W3EntityPickSpheres(v.server, v.server->pType, spheres);
    // One colour for the whole entity, chosen by whether the shown model has pick spheres of its
    // own.
    const D3DCOLOR colour = W3ModelPickSpheres(W3EntityShownModel(v.server)) != nullptr ? kBoundingVolumeColour
                                                                                       : kFallbackVolumeColour;
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    Notify(EEntityPass::BoundingVolumes, v, nullptr);
    for (int i = 0; i < count; ++i) {
      const D3DXVECTOR3 scale(spheres[i].radius, spheres[i].radius, spheres[i].radius);
      // The listener receives the same centre, radius and colour as the drawn sphere, just before
      // it is drawn.
      if (m_pListener != nullptr) m_pListener->OnBoundingSphere(v.entity, spheres[i].centre, spheres[i].radius, colour);
      m_pSphereShape->DrawAt(&spheres[i].centre, &scale, &rotation, colour);
    }
  });
}
