/*
 * Loads a particle effect, keeps its clock and draws its layers. Load reads script and curves and
 * passes the effect to the compiler; AddLayer takes in layers and derives the clock length.
 * SetTime fixes the time that Update and Render hand to the layers, so it comes before them.
 * Layers refer to nodes and curves held in the effect's tables, which is why Clear removes the
 * layers first. A busy mark stops an effect from being drawn or updated inside itself, and scope
 * guards undo the device states changed for a drawing.
 */
#include "particles/effect/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsCompiler.h"
#include "particles/layers/ParticleLayer.h"

namespace {

// Runs its action when the scope ends, however it ends.
template <typename F>
class CEffectScopeExit {
 public:
  explicit CEffectScopeExit(F action) : m_Action(action) {}
  ~CEffectScopeExit() { m_Action(); }
  // A copy would run the action a second time.
  CEffectScopeExit(const CEffectScopeExit&) = delete;
  CEffectScopeExit& operator=(const CEffectScopeExit&) = delete;

 private:
  F m_Action;
};

// A colour byte as a factor: the byte times the float 1/255.
float ColourFactor(D3DCOLOR colour, int shift) {
  // The shift picks the channel: 24 alpha, 16 red, 8 green, 0 blue. A byte of 0x80 gives about
  // 0.502.
  return static_cast<float>((colour >> shift) & 0xFFu) * 0.003921569f;
}

}  // namespace

CParticleEffect::CParticleEffect() { D3DXMatrixIdentity(&m_EffectMatrix); }

CParticleEffect::~CParticleEffect() { Clear(); }

// Layers already present are attached again and later ones are attached by AddLayer, so binding
// may come before or after the layers. Clear leaves these pointers alone.
void CParticleEffect::Bind(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pFallback,
                           CResourceSource* pMain, INT_PTR group) {
  m_pDevice = pDevice;
  m_pSpriteBatch = pSpriteBatch;
  m_pFallback = pFallback;
  m_pMain = pMain;
  m_Group = group;
  for (CParticleLayer* layer : m_Layers) layer->Attach(pDevice, pSpriteBatch, pFallback, pMain);
}

CParticleLayer* CParticleEffect::GetLayer(int iLayer) const {
  return iLayer >= 0 && iLayer < GetLayerCount() ? m_Layers[static_cast<std::size_t>(iLayer)] : nullptr;
}

CW3Object* CParticleEffect::GetLayerObject(int iLayer) const {
  const CParticleLayer* layer = GetLayer(iLayer);
  return layer != nullptr ? layer->GetObject() : nullptr;
}

// The effect takes ownership: ClearLayers deletes the layer.
void CParticleEffect::AddLayer(CParticleLayer* pLayer) {
  if (pLayer == nullptr) return;
  pLayer->Attach(m_pDevice, m_pSpriteBatch, m_pFallback, m_pMain);
  m_Layers.push_back(pLayer);
  if (pLayer->IsSecondPassLayer()) ++m_nGroundLayers;
  // The largest layer length, 0 (endless) once a layer plays unlimited; the
  // compiler then sets the clock from "GlobalLengthInMS".
  DWORD length = 0;
  bool unlimited = false;
  {
    CParticleLengthScope scope;
    for (const CParticleLayer* layer : m_Layers) {
      if (layer->GetPlayMode() == PARTICLE_PLAY_UNLIMITED) unlimited = true;
      length = std::max(length, layer->GetLength());
    }
  }
  // Lengths of 1000 and 3000 give 3000, but one unlimited layer makes it 0, which switches SetTime
  // to the millisecond clock.
  m_dwClockLength = unlimited ? 0 : length;
}

// Unlike m_dwClockLength, this takes the largest layer length even when a layer plays unlimited.
DWORD CParticleEffect::GetLength() const {
  CParticleLengthScope scope;
  DWORD length = 0;
  for (const CParticleLayer* layer : m_Layers) length = std::max(length, layer->GetLength());
  return length;
}

void CParticleEffect::SetTargetObject(CW3LineStrip* pStrip) {
  m_pTargetStrip = pStrip;
  for (CParticleLayer* layer : m_Layers) layer->SetTargetObject(pStrip);
}

// Writes a number into the expression tree, either into a constant node or into the constant on
// the right of an assignment. A name bound to a computed expression is left as it is and answers
// false, as does an unknown name.
bool CParticleEffect::SetVariable(const char* pszName, float value) {
  if (pszName == nullptr) return false;
  const int index = m_Nodes.FindIndexed(pszName);
  if (index < 0) return false;
  CPmsNode* node = m_Nodes.GetAt(index);
  if (node->GetKind() == PMS_NODE_CONSTANT) {
    static_cast<CPmsConstantNode*>(node)->SetValue(value);
    return true;
  }
  if (node->GetKind() == PMS_NODE_OPERATOR &&
      static_cast<CPmsOperatorNode*>(node)->GetOperator().iCode == PMS_OP_ASSIGN && node->GetChildCount() == 2) {
    CPmsNode* operand = node->GetChild(1);
    if (operand != nullptr && operand->GetKind() == PMS_NODE_CONSTANT) {
      static_cast<CPmsConstantNode*>(operand)->SetValue(value);
      return true;
    }
  }
  return false;
}

void CParticleEffect::SelectDummy() {
  // Reset first, so each early return below means that no dummy is selected.
  m_iSelectedDummy = -1;
  const SParticleDrawSettings& settings = m_DrawSettings;
  CW3Object* model = settings.pModel;
  if (model == nullptr || settings.iAnimation == -1 || m_pszDummyName == nullptr) return;
  const CW3AnimSet& anims = model->GetAnimSet();
  // The negative test comes before the cast, which would turn -2 into a huge index.
  if (settings.iAnimation < 0 || settings.iAnimation >= model->GetAnimCount() ||
      static_cast<std::size_t>(settings.iAnimation) >= anims.m_Animations.size() || anims.m_Animations.empty()) {
    return;
  }
  // The model's named nodes are those of its first animation; every
  // animation lists its nodes in that order.
  const std::vector<SW3NodeTrack>& names = anims.m_Animations.front().NodeTracks;
  const std::size_t length = std::strlen(m_pszDummyName);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const CXxxString& name = names[i].strName;
    // Equal lengths are required first, so memcmp stays within both texts and a mere prefix does
    // not match.
    if (static_cast<std::size_t>(name.GetLength()) != length || std::memcmp(name.GetText(), m_pszDummyName, length) != 0) {
      continue;
    }
    const std::size_t count = anims.m_Animations[static_cast<std::size_t>(settings.iAnimation)].NodeTracks.size();
    // The index was found in the first animation, so it counts only if the chosen one has that
    // many nodes.
    if (i < count) m_iSelectedDummy = static_cast<int>(i);
    return;
  }
}

void CParticleEffect::ClearLayers() {
  for (CParticleLayer* layer : m_Layers) {
    layer->ReleaseResources();
    delete layer;
  }
  m_Layers.clear();
  m_nGroundLayers = 0;
}

// Layers and track hold plain node pointers, so both must be switched or one would keep pointing
// at the replaced node.
void CParticleEffect::RebindParameters(CPmsNode* pOld, CPmsNode* pNew) {
  for (CParticleLayer* layer : m_Layers) layer->RebindNode(pOld, pNew);
  m_Track.RebindNode(pOld, pNew);
}

D3DXVECTOR3 CParticleEffect::GetWindVector() const {
  const float turn = 2.0f * 3.14159265f * m_DrawSettings.fWindDirection;
  const float strength = m_DrawSettings.fWindStrength;
  // The direction is a fraction of a full turn: 0 blows along -z, 0.25 along -x, each with the
  // given strength.
  return D3DXVECTOR3(-std::sin(turn) * strength, 0.0f, -std::cos(turn) * strength);
}

void CParticleEffect::SetWindParam(bool on) {
  m_bUseWind = on;
  for (CParticleLayer* layer : m_Layers) layer->SetUseWind(on);
}

void CParticleEffect::Clear() {
  m_strName = "";
  m_Script.clear();
  m_nTime = 0;
  m_nFrame = 0;
  m_strCompiledDummyName.clear();
  m_bUseTrack = false;
  m_bUseWind = false;
  // Layers are bound to nodes, and curve nodes point at curves without owning them: both go together.
  ClearLayers();
  // The track lets go of its nodes before the table that holds them is emptied.
  m_Track.Clear();
  m_Curves.Clear();
  m_Nodes.Clear();
}

DWORD CParticleEffect::Load(const void* pData, UINT uSize, const char* pszName) {
  // Clearing comes before the checks, so rejected data leaves an empty effect and not the previous
  // one.
  Clear();
  const BYTE* bytes = static_cast<const BYTE*>(pData);
  // The size is tested before the tag is read, since the header takes 8 bytes.
  if (bytes == nullptr || uSize < 8 || EffectChunkWord(bytes) != PARTICLE_TAG_EFFECT) {
    return static_cast<DWORD>(E_FAIL);
  }
  m_strName = pszName != nullptr ? pszName : "";
  // The chunks end where the 'EFX ' size or the data ends, whichever is first.
  const std::size_t available = uSize - 8u;
  const std::size_t declared = EffectChunkWord(bytes + 4);
  // With 100 bytes of data and a declared size of 200, the walk covers the 92 bytes after the
  // header.
  CEffectChunkWalk walk(bytes + 8, declared < available ? declared : available);
  DWORD tag = 0;
  const BYTE* payload = nullptr;
  std::size_t size = 0;
  while (walk.Next(&tag, &payload, &size)) {
    if (tag == PARTICLE_TAG_SCRIPT && size != 0) {
      m_Script.assign(payload, payload + size);
      // The file stores the text without a terminating zero, so one is added here.
      m_Script.push_back('\0');
    } else if (tag == PARTICLE_TAG_CURVES) {
      m_Curves.Load(payload, size);
    }
  }
  // A script with errors leaves an effect without layers; the load stands.
  g_PmsCompiler.Compile(this);
  return 0;
}

// Picks one of two clocks. With clock length 0 the milliseconds lead and the frame follows from
// them; otherwise the caller's frame leads and the time follows. The wall values are kept in both
// cases.
INT CParticleEffect::SetTime(INT nFrame, INT nMilliseconds) {
  m_nWallTime = nMilliseconds;
  // The products are taken exactly from the single-precision factors: 5000 ms
  // is frame 149, just below 150.
  m_nWallFrames = static_cast<INT>(static_cast<double>(nMilliseconds) * static_cast<double>(0.03f));
  if (m_dwClockLength == 0) {
    m_nTime = nMilliseconds;
    m_nFrame = m_nWallFrames;
  } else {
    m_nFrame = nFrame;
    // The factor lies just below 33 1/3 and the result is cut, so frame 30 gives 999 ms, not 1000.
    m_nTime = static_cast<INT>(static_cast<double>(nFrame) * static_cast<double>(33.333332f));
  }
  return m_nTime;
}

void CParticleEffect::SetTransform(const D3DMATRIX* pWorld) {
  // Only the pointer is kept here. A null one leaves the effect matrix and the layers' placement
  // from the last call.
  m_pCallerMatrix = pWorld;
  if (pWorld == nullptr) return;
  D3DXMatrixIdentity(&m_EffectMatrix);
  const float rows[3][3] = {{pWorld->_11, pWorld->_12, pWorld->_13},
                            {pWorld->_21, pWorld->_22, pWorld->_23},
                            {pWorld->_31, pWorld->_32, pWorld->_33}};
  // The length of a row is the scale along that axis, which drops the rotation: a quarter turn
  // scaled by 2 has a row (0, 2, 0) and gives 2. A mirroring sign is lost as well.
  m_EffectMatrix._11 = std::sqrt(rows[0][0] * rows[0][0] + rows[0][1] * rows[0][1] + rows[0][2] * rows[0][2]);
  m_EffectMatrix._22 = std::sqrt(rows[1][0] * rows[1][0] + rows[1][1] * rows[1][1] + rows[1][2] * rows[1][2]);
  m_EffectMatrix._33 = std::sqrt(rows[2][0] * rows[2][0] + rows[2][1] * rows[2][1] + rows[2][2] * rows[2][2]);
  m_EffectMatrix._41 = pWorld->_41;
  m_EffectMatrix._42 = pWorld->_42;
  m_EffectMatrix._43 = pWorld->_43;
  m_EffectMatrix._44 = 1.0f;
  for (CParticleLayer* layer : m_Layers) {
    // Layers that follow the world rotation get the caller's full matrix, the others just scale
    // and position.
    layer->SetPlacementMatrix(layer->GetUseWorldRotation() ? static_cast<const D3DXMATRIX*>(pWorld) : &m_EffectMatrix);
  }
}

namespace {

// Effects drawing or updating now, one inside the other.
int g_nEffectNesting = 0;

// Marks an effect busy for one drawing or update; refused when the effect
// is busy already or the nesting is full.
class CEffectBusy {
 public:
  explicit CEffectBusy(bool* pBusy) : m_pBusy(pBusy) {
    // A refusal changes nothing, so callers must ask Entered before going on.
    if (*pBusy || g_nEffectNesting >= kParticleEffectNesting) return;
    *pBusy = true;
    ++g_nEffectNesting;
    m_bEntered = true;
  }
  ~CEffectBusy() {
    // A refused guard must not clear the mark, which belongs to the drawing or update further out.
    if (!m_bEntered) return;
    *m_pBusy = false;
    --g_nEffectNesting;
  }
  // A copy would lower the nesting count twice.
  CEffectBusy(const CEffectBusy&) = delete;
  CEffectBusy& operator=(const CEffectBusy&) = delete;
  bool Entered() const { return m_bEntered; }

 private:
  bool* m_pBusy;
  bool m_bEntered = false;
};

}  // namespace

DWORD CParticleEffect::Update(const D3DMATRIX* pWorld, DWORD dwValue) {
  CEffectBusy busy(&m_bBusy);
  if (!busy.Entered()) return 0;
  if (m_pDevice != nullptr && pWorld != nullptr) m_pDevice->SetTransformCached(D3DTS_WORLD, pWorld);
  SetTransform(pWorld);
  DWORD result = 0;
  // The answer is that of the last layer, or 0 without layers or when the effect is busy.
  for (CParticleLayer* layer : m_Layers) result = layer->Update(m_nTime, dwValue, m_bUseTrack);
  return result;
}

// Decides whether the effect belongs to the current pass. Outside normal mode, an effect with 1
// ground layer among 3 passes both the ground pass and the other one, while one with 3 of 3 passes
// the ground pass alone. In normal mode the ground pass takes no effect and the other pass takes
// them all.
bool CParticleEffect::PassesFilter() const {
  const SParticleDrawSettings& settings = m_DrawSettings;
  if ((settings.dwPassFlags & kParticlePassFilter) == 0) return true;
  const bool modeNormal = settings.dwPassMode == kParticlePassModeNormal;
  if ((settings.dwPassFlags & kParticlePassGround) != 0) return m_nGroundLayers != 0 && !modeNormal;
  // An effect without layers counts as all ground here, since 0 equals 0.
  const bool allGround = m_nGroundLayers == GetLayerCount();
  return !allGround || modeNormal;
}

void CParticleEffect::Render(const D3DMATRIX* pWorld, D3DCOLOR colour, float fB, float fC) {
  // Inside its own drawing the settings stay those of that drawing.
  if (m_bBusy) return;
  // The per-draw settings are the caller's for this drawing only.
  CEffectScopeExit resetSettings([this] { m_DrawSettings = SParticleDrawSettings(); });
  CEffectBusy busy(&m_bBusy);
  // Both refusals still run resetSettings, so the settings of a skipped drawing do not reach the
  // next one.
  if (!busy.Entered() || !PassesFilter()) return;
  if (m_pDevice == nullptr) {
    // Without a device the matrices are still brought up to date.
    SetTransform(pWorld);
    return;
  }
  m_pDevice->Set3DBlendStates();
  DWORD stencil = 0;
  m_pDevice->GetRenderStateCached(D3DRS_STENCILENABLE, &stencil);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  // Guards run in reverse order, so the stencil state returns before the busy mark and the
  // settings are released.
  CEffectScopeExit restoreStencil([this, stencil] { m_pDevice->SetRenderStateCached(D3DRS_STENCILENABLE, stencil); });
  // Must run while the draw settings still name the model and animation; they are reset when
  // Render ends.
  SelectDummy();
  if (pWorld != nullptr) m_pDevice->SetTransformCached(D3DTS_WORLD, pWorld);
  SetTransform(pWorld);
  RenderLayers(colour, fB, fC);
}

void CParticleEffect::RenderLayers(D3DCOLOR colour, float fB, float fC) {
  if (m_pDevice == nullptr) return;
  m_pDevice->SetRenderStateCached(D3DRS_FILLMODE, m_bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  if (m_bWireframe) {
    // A white factor selected for both colour and alpha makes stage 0 put out plain white instead
    // of the texture.
    m_pDevice->SetRenderStateCached(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  }
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Replaces the world matrix set in Render; the layers already received their placement through
  // SetTransform.
  m_pDevice->SetTransformCached(D3DTS_WORLD, &identity);
  DWORD alphaRef = 0;
  m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &alphaRef);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 0);
  // The old reference value is captured by copy and put back at the end. Wireframe also changed
  // the fill mode and stage states, so these are set anew.
  CEffectScopeExit restore([this, alphaRef] {
    m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, alphaRef);
    if (m_bWireframe) {
      m_pDevice->SetRenderStateCached(D3DRS_FILLMODE, D3DFILL_SOLID);
      m_pDevice->Set3DBlendStates();
    }
  });
  // The mask keeps the offset inside the table as long as the table size is a power of two. The
  // same seed starts each drawing at the same place.
  g_ParticleRandomTable.SetOffset(static_cast<LONG>(m_dwSeed & (kParticleRandomTableSize - 1)));
  // The results of these calls are ignored, because a script need not define the names.
  SetVariable("PColorA", ColourFactor(colour, 24));
  SetVariable("PColorR", ColourFactor(colour, 16));
  SetVariable("PColorG", ColourFactor(colour, 8));
  SetVariable("PColorB", ColourFactor(colour, 0));
  const D3DCOLOR instance = m_DrawSettings.dwInstanceColour;
  SetVariable("ParamColorA", ColourFactor(instance, 24));
  SetVariable("ParamColorR", ColourFactor(instance, 16));
  SetVariable("ParamColorG", ColourFactor(instance, 8));
  SetVariable("ParamColorB", ColourFactor(instance, 0));
  SetVariable("EffectScale", m_DrawSettings.fEffectScale);
  for (CParticleLayer* layer : m_Layers) {
    // Runs before the enabled test, so a disabled layer gets its reset too.
    ParticleRandomResetForLayer();
    if (layer->IsEnabled()) layer->Render(m_nTime, m_bUseTrack, colour, fB, fC);
  }
}

void CParticleEffect::SetFog(const SW3FogParams* pFog) {
  if (pFog != nullptr) {
    m_Fog = *pFog;
  } else {
    // Null just switches the fog off; the other values stay.
    m_Fog.iEnabled = 0;
  }
}
