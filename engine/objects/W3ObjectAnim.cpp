// The object's pose: animation frames, the blended secondary animation, the
// bone palettes of skinned parts, and light-set blending.
#include <algorithm>
#include <iterator>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/W3Object.h"
#include "particles/effect/ParticleEffect.h"

// Loads the model on demand, so a mere count can do file work. A failed load and an object that
// plays an effect both answer 0, the same as a model without animations.
LONG CW3Object::GetAnimCount() {
  if (XxxFailed(EnsureLoaded()) || m_pEffectLink != nullptr) return 0;
  return static_cast<LONG>(m_AnimSet.m_Animations.size());
}

LONG CW3Object::GetAnimFrameCount(LONG iAnimation) {
  if (XxxFailed(EnsureLoaded())) return 1;
  // An effect has no stored frames, so its length is converted at 30 frames per 1000 units: a
  // length of 2000 gives 60. The cast drops the fraction, so a length of 20 gives 0 frames and
  // callers must cope with a count of 0.
  if (m_pEffectLink != nullptr) return static_cast<LONG>(static_cast<float>(GetEffectLength()) * 30.0f * 0.001f);
  const std::vector<SW3Animation>& animations = m_AnimSet.m_Animations;
  // A model without animations holds one frame, its rest pose.
  if (animations.empty()) return 1;
  // An index outside the list is measured as animation 0: with three animations, both -1 and 7
  // answer the length of the first. The substitution stays local to this method.
  if (iAnimation < 0 || static_cast<std::size_t>(iAnimation) >= animations.size()) iAnimation = 0;
  return animations[static_cast<std::size_t>(iAnimation)].iFrameCount;
}

DWORD CW3Object::LoadAndRealize() {
  const DWORD loaded = EnsureLoaded();
  if (XxxFailed(loaded)) return loaded;
  return m_bRealized == 0 ? Realize() : XXX_OK;
}

// Loads and realizes first, because the frame count and the parts below depend on it. An effect
// gets the frame passed on to its link, and the object's own pose state stays as it was.
DWORD CW3Object::SetAnimFrame(LONG iAnimation, LONG iFrame, LONG iMaterialTime) {
  const DWORD ready = LoadAndRealize();
  if (XxxFailed(ready)) return ready;
  if (iFrame < 0) iFrame = 0;
  if (m_pEffectLink != nullptr) {
    m_pEffectLink->SetTime(iFrame, iMaterialTime);
    return XXX_OK;
  }
  const LONG count = GetAnimFrameCount(iAnimation);
  // With 10 frames, frame 12 becomes 9. A count of 0 gives frame 0 rather than -1.
  if (iFrame >= count) iFrame = count > 0 ? count - 1 : 0;
  // The observer hears the clamped frame, before the object's own fields change.
  if (m_pObserver != nullptr) {
    m_pObserver->OnBegin(this);
    m_pObserver->OnFrame(iFrame);
  }
  m_iMaterialTime = iMaterialTime;
  // Choosing a frame withdraws a reset still pending from RequestAnimReset.
  m_bAnimResetRequested = 0;
  m_iCurrentFrame = iFrame;
  m_iCurrentAnimation = iAnimation;
  // The fields of the second animation are left alone, so a blend set through SetBlendAnim stays
  // in force when the main frame changes.
  m_AnimState.iAnimation = iAnimation;
  m_AnimState.iFrame = iFrame;
  for (std::unique_ptr<CW3MeshPart>& part : m_Parts) {
    if (part->m_pMesh != nullptr && W3IsSkinned(*part->m_pMesh)) FillBonePalette(*part, iFrame);
  }
  return XXX_OK;
}

DWORD CW3Object::SetAnimPosition(LONG iAnimation, float fPosition, LONG iMaterialTime) {
  const LONG count = GetAnimFrameCount(iAnimation);
  // The position is a fraction of the animation: 0.5 of 40 frames asks for frame 20. A position of
  // 1.0 asks for frame 40, which SetAnimFrame pulls back to 39.
  return SetAnimFrame(iAnimation, XxxFloatToInt(fPosition * static_cast<float>(count)), iMaterialTime);
}

DWORD CW3Object::SetBlendAnim(LONG iAnimation, LONG iFrame, float fBlend) {
  // A negative animation switches blending off without loading anything; the stored second frame
  // and weight stay but -1 marks them as unused.
  if (iAnimation < 0) {
    m_AnimState.iSecondAnimation = -1;
    return XXX_OK;
  }
  const DWORD ready = LoadAndRealize();
  if (XxxFailed(ready)) return ready;
  if (iFrame < 0) iFrame = 0;
  if (m_pEffectLink == nullptr) {
    const LONG count = GetAnimFrameCount(iAnimation);
    if (iFrame >= count) iFrame = count > 0 ? count - 1 : 0;
  }
  m_AnimState.iSecondFrame = iFrame;
  m_AnimState.iSecondAnimation = iAnimation;
  m_AnimState.fBlend = fBlend;
  return XXX_OK;
}

DWORD CW3Object::SetBlendAnimPosition(LONG iAnimation, float fPosition, float fBlend) {
  if (iAnimation < 0) return SetBlendAnim(-1, 0, fBlend);
  const LONG count = GetAnimFrameCount(iAnimation);
  return SetBlendAnim(iAnimation, XxxFloatToInt(fPosition * static_cast<float>(count)), fBlend);
}

// Evaluates one node in a state of its own, so the pose held in m_AnimState, blend included, is
// not disturbed. The answer is null while the model is not ready.
const D3DXMATRIX* CW3Object::EvalAnim(LONG iAnimation, LONG iFrame, int iNode) {
  if (!ModelReady()) return nullptr;
  const LONG count = GetAnimFrameCount(iAnimation);
  // Frames past the end show the last one; negative frames pass on.
  if (count > 0 && iFrame >= count) iFrame = count - 1;
  SW3AnimState state;
  state.iAnimation = iAnimation;
  state.iFrame = iFrame;
  state.iSecondAnimation = -1;
  return m_AnimSet.GetNodeMatrix(state, iNode);
}

void CW3Object::RequestAnimReset() {
  if (m_pEffectLink != nullptr) {
    CParticleEffect* effect = m_pEffectLink->GetEffect();
    for (int i = 0; effect != nullptr && i < effect->GetLayerCount(); ++i) {
      // A layer object can itself play an effect, so the request travels down through nested
      // effects.
      if (CW3Object* layerObject = effect->GetLayerObject(i)) layerObject->RequestAnimReset();
    }
    return;
  }
  m_bAnimResetRequested = 1;
  m_AnimSet.m_bAlwaysRecompute = TRUE;
}

void CW3Object::SetObserver(IW3DrawObserver* pObserver) {
  if (m_pEffectLink != nullptr) {
    CParticleEffect* effect = m_pEffectLink->GetEffect();
    for (int i = 0; effect != nullptr && i < effect->GetLayerCount(); ++i) {
      if (CW3Object* layerObject = effect->GetLayerObject(i)) layerObject->SetObserver(pObserver);
    }
    return;
  }
  m_pObserver = pObserver;
  m_AnimSet.SetNodeHook(pObserver);
}

// Here fWeight is the share of set B: with b = 8, c = 4 and a weight of 0.25 the result is 5. The
// returned array belongs to the object and the next successful blend overwrites it.
const float* CW3Object::BlendLightSets(bool bOn, LONG iLightSetB, LONG iLightSetC, float fWeight) {
  if (m_pEffectLink != nullptr) return nullptr;
  // Both flags are cleared before the checks, so a refused call also ends an earlier blend.
  m_bLightSetBlend = 0;
  m_bPostPass = 0;
  const LONG count = static_cast<LONG>(m_Model.m_LightSets.size());
  if (!bOn || count < 2) return nullptr;
  // Indices come from the caller's tables: one the model does not hold
  // blends nothing.
  if (iLightSetB < 0 || iLightSetB >= count || iLightSetC < 0 || iLightSetC >= count) return nullptr;
  m_bLightSetBlend = 1;
  if (iLightSetB == iLightSetC) {
    m_iLowerLightSet = iLightSetB;
    // No mesh that belongs to a light set has index -1, so MeshColourConstants finds no higher set
    // to draw.
    m_iHigherLightSet = -1;
    m_fLowerLightSetWeight = 1.0f;
  } else if (iLightSetC < iLightSetB) {
    m_iLowerLightSet = iLightSetC;
    m_iHigherLightSet = iLightSetB;
    // The stored weight belongs to the set with the lower index, not to B. With B = 3, C = 1 and a
    // weight of 0.25, set 1 is kept at 0.75 and set 3 later gets the remaining 0.25.
    m_fLowerLightSetWeight = 1.0f - fWeight;
  } else {
    m_iLowerLightSet = iLightSetB;
    m_iHigherLightSet = iLightSetC;
    m_fLowerLightSetWeight = fWeight;
  }
  const float* b = m_Model.m_LightSets[static_cast<std::size_t>(iLightSetB)].af;
  const float* c = m_Model.m_LightSets[static_cast<std::size_t>(iLightSetC)].af;
  for (int i = 0; i < W3_LIGHT_SET_FLOATS; ++i) m_afLightSet[i] = c[i] + fWeight * (b[i] - c[i]);
  return m_afLightSet;
}
