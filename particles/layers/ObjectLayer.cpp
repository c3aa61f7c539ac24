/*
 * Gives object-drawing layers their shared work: loading an object by its script name, finding an
 * animation in it, choosing a frame and drawing. LoadNamedObject must run before
 * FindNamedAnimation, which searches the object held. Since an effect object may contain object
 * layers of its own, loads can nest; a depth counter and a chain of names, shared by all layers,
 * keep that finite. Drawing goes through a replaceable set of calls.
 */
#include "particles/layers/ObjectLayer.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleEffect.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/PmsCompiler.h"

namespace {

class CEngineObjectCalls final : public IParticleObjectCalls {
 public:
  DWORD SetAnimFrame(CW3Object* pObject, LONG animation, LONG frame, LONG materialTime) override {
    return pObject->SetAnimFrame(animation, frame, materialTime);
  }
  DWORD Draw(CW3Object* pObject, const D3DMATRIX& world, D3DCOLOR colour, float brightness, float alpha) override {
    return pObject->Draw(world, colour, brightness, alpha);
  }
  // An effect object is placed for the shadows by its shadow pass, which
  // hands its effect the matrix and updates it with the shade (nothing is
  // drawn). A model keeps no shadow placement of its own: nothing to do.
  DWORD SetTransform(CW3Object* pObject, const D3DMATRIX& world, float shade) override {
    if (pObject->GetEffectLink() == nullptr) return 0;
    return pObject->DrawShadow(world, shade);
  }
};

CEngineObjectCalls g_EngineObjectCalls;
// Never null, because SetParticleObjectCalls puts the engine's calls back when given null; callers
// use it unchecked.
IParticleObjectCalls* g_pParticleObjectCalls = &g_EngineObjectCalls;

// Object loads that object layers have started and not finished, and the
// names of the effects and objects in that chain.
int g_nObjectLoadDepth = 0;
std::vector<std::string> g_ObjectLoadChain;

bool InLoadChain(const char* name) {
  for (const std::string& held : g_ObjectLoadChain) {
    if (strcasecmp(held.c_str(), name) == 0) return true;
  }
  return false;
}

// The ninth character must be a slash of either kind, so "particle/a" passes and "particles/a"
// does not.
bool HasParticlePrefix(const char* name) {
  return std::strlen(name) >= 9 && strncasecmp(name, "particle", 8) == 0 && (name[8] == '\\' || name[8] == '/');
}

}  // namespace

IParticleObjectCalls* GetParticleObjectCalls() { return g_pParticleObjectCalls; }

// Returns the calls in force before, so a caller can put them back. The pointer is not owned and
// must stay valid while installed.
IParticleObjectCalls* SetParticleObjectCalls(IParticleObjectCalls* pCalls) {
  IParticleObjectCalls* previous = g_pParticleObjectCalls;
  g_pParticleObjectCalls = pCalls != nullptr ? pCalls : &g_EngineObjectCalls;
  return previous;
}

LONG ParticleAgeFrames(long long ms) {
  // The float 0.03 is slightly below its decimal value and the result is truncated, so 1000 ms
  // gives frame 29 and 1001 ms gives 30. Results beyond a LONG are held at its limits.
  const double frames = static_cast<double>(ms) * static_cast<double>(0.03f);
  if (frames >= 2147483647.0) return 0x7FFFFFFF;
  if (frames <= -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(frames);
}

// The noAnimation value is kept as well as used, so that releasing or a failed search can return
// to it; ObjLayer passes -1.
CParticleObjectLayer::CParticleObjectLayer(CParticleEffect* pEffect, const char* pszName,
                                           std::span<const SLayerParameterInfo> params, DWORD dwTypeTag,
                                           LONG noAnimation)
    : CParticleSpriteLayer(pEffect, pszName, params, dwTypeTag, -1),
      m_lAnimation(noAnimation),
      m_lNoAnimation(noAnimation) {}

CParticleObjectLayer::~CParticleObjectLayer() {
  if (m_pObject != nullptr && m_pDevice != nullptr) m_pDevice->ReleaseObject(m_pObject);
  m_pObject = nullptr;
}

void CParticleObjectLayer::ReleaseResources() {
  if (m_pObject != nullptr && m_pDevice != nullptr) m_pDevice->ReleaseObject(m_pObject);
  m_pObject = nullptr;
  m_lAnimation = m_lNoAnimation;
  CParticleSpriteLayer::ReleaseResources();
}

// True with an empty name, since a layer may go without an object; false when a named one could
// not be loaded. The old object is released first, so after a failure the layer holds none.
bool CParticleObjectLayer::LoadNamedObject(int index) {
  if (m_pObject != nullptr && m_pDevice != nullptr) m_pDevice->ReleaseObject(m_pObject);
  m_pObject = nullptr;
  const char* name = GetTextParam(index);
  if (name == nullptr || name[0] == '\0') return true;
  if (m_pDevice == nullptr) return false;
  if (g_nObjectLoadDepth >= kParticleObjectNesting) {
    NoteCut("4 nested objects");
    return false;
  }
  // An effect that names itself, or an effect that names it back, is not
  // loaded again inside its own load.
  const char* own = m_pEffect != nullptr ? m_pEffect->GetName().GetText() : nullptr;
  if ((own != nullptr && strcasecmp(own, name) == 0) || InLoadChain(name)) {
    NoteCut("objects that do not name their own effect");
    return false;
  }
  // Names under the particle folder are read through the effect loader and others through the
  // model source; the effect loader is passed along in both cases.
  CResourceSource* provider = HasParticlePrefix(name) ? m_pLoader : m_pModel;
  const INT_PTR group = m_pEffect != nullptr ? m_pEffect->GetGroup() : 0;
  // Loading an effect object compiles its script with the one compiler;
  // this compile's error text must not change.
  const std::string errorText = g_PmsCompiler.GetErrorText();
  const std::size_t chain = g_ObjectLoadChain.size();
  // Both names go in, so a nested load is refused whichever it names: if effect A loads B, a layer
  // inside B that names A or B gets nothing.
  g_ObjectLoadChain.emplace_back(own != nullptr ? own : "");
  g_ObjectLoadChain.emplace_back(name);
  ++g_nObjectLoadDepth;
  CW3Object* object = nullptr;
  DWORD result = 0;
  try {
    result = m_pDevice->LoadObject(&object, provider, name, true, group, false, m_pLoader);
  } catch (...) {
    --g_nObjectLoadDepth;
    g_ObjectLoadChain.resize(chain);
    g_PmsCompiler.SetErrorText(errorText.c_str());
    throw;
  }
  --g_nObjectLoadDepth;
  g_ObjectLoadChain.resize(chain);
  g_PmsCompiler.SetErrorText(errorText.c_str());
  if (XxxFailed(result) || object == nullptr) {
    // A load reported as failed may still have handed over an object, which is released here.
    if (object != nullptr) m_pDevice->ReleaseObject(object);
    return false;
  }
  m_pObject = object;
  return true;
}

void CParticleObjectLayer::FindNamedAnimation(int index, bool ignoreCase) {
  m_lAnimation = m_lNoAnimation;
  const char* name = GetTextParam(index);
  if (m_pObject == nullptr || name == nullptr || name[0] == '\0') return;
  const LONG count = m_pObject->GetAnimCount();
  const std::vector<SW3Animation>& animations = m_pObject->GetAnimSet().m_Animations;
  // Bounded by both the reported count and the list's real size; the first match wins.
  for (LONG i = 0; i < count && static_cast<std::size_t>(i) < animations.size(); ++i) {
    const char* own = animations[static_cast<std::size_t>(i)].strName.GetText();
    if (own == nullptr) continue;
    if (ignoreCase ? strcasecmp(own, name) == 0 : std::strcmp(own, name) == 0) {
      m_lAnimation = i;
      return;
    }
  }
}

// In the ground pass, only objects that carry an effect are drawn. The object is made sure to be
// loaded before its effect link is asked for.
bool CParticleObjectLayer::SkipsGroundPass() {
  if (!IsGroundPass()) return false;
  return m_pObject == nullptr || XxxFailed(m_pObject->EnsureLoaded()) || m_pObject->GetEffectLink() == nullptr;
}

LONG CParticleObjectLayer::AnimFrame(LONG frames, LONG agedFrames, LONG mode) {
  if (frames <= 0) return 0;
  // PlayModeTime turns the aged frames into a position that is scaled by the frame count: 0.5 of
  // 40 frames is frame 20. A negative age counts as 0, and a result outside a LONG gives frame 0.
  const float position =
      PlayModeTime(static_cast<DWORD>(frames), static_cast<DWORD>(agedFrames < 0 ? 0 : agedFrames), mode);
  const double frame = static_cast<double>(position) * static_cast<double>(frames);
  if (frame <= -2147483648.0 || frame >= 2147483647.0) return 0;
  return static_cast<LONG>(frame);
}

void CParticleObjectLayer::DrawInstance(const D3DMATRIX& world, D3DCOLOR colour, float brightness, float alpha) {
  // The object drawn may itself be an effect that draws on the same random table. Saving the walk
  // and putting it back keeps the caller's later random values independent of what was drawn in
  // between.
  const CParticleRandomTable::SWalk walk = g_ParticleRandomTable.SaveWalk();
  GetParticleObjectCalls()->Draw(m_pObject, world, colour, brightness, alpha);
  g_ParticleRandomTable.RestoreWalk(walk);
  g_ParticleRandomTable.Restart();
}
