// What the object layer tests share: the recording device with a model of
// three named animations of ten frames on both providers (told apart by
// their model values), and a table of object calls that logs each call
// with the random table's walk at that moment.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"
#include "particles/effect/ParticleRandom.h"
#include "particles/effect/tests/ParticleDrawFixture.h"
#include "particles/layers/ObjectLayer.h"

struct SLoggedObjectCall {
  std::string what;  // "SetAnimFrame", "Draw" or "SetTransform"
  CW3Object* pObject = nullptr;
  LONG animation = 0;
  LONG frame = 0;
  D3DXMATRIX world;
  D3DCOLOR colour = 0;
  float brightness = 0.0f;
  float alpha = 0.0f;  // the shade for SetTransform
  CParticleRandomTable::SWalk walk{};
};

class CLoggingObjectCalls final : public IParticleObjectCalls {
 public:
  DWORD SetAnimFrame(CW3Object* pObject, LONG animation, LONG frame, LONG /*materialTime*/) override {
    SLoggedObjectCall call = Call("SetAnimFrame", pObject);
    call.animation = animation;
    call.frame = frame;
    m_Calls.push_back(call);
    return 0;
  }
  DWORD Draw(CW3Object* pObject, const D3DMATRIX& world, D3DCOLOR colour, float brightness, float alpha) override {
    SLoggedObjectCall call = Call("Draw", pObject);
    call.world = world;
    call.colour = colour;
    call.brightness = brightness;
    call.alpha = alpha;
    m_Calls.push_back(call);
    Disturb();
    if (m_pOnDraw != nullptr) m_pOnDraw(m_pContext);
    return 0;
  }
  DWORD SetTransform(CW3Object* pObject, const D3DMATRIX& world, float shade) override {
    SLoggedObjectCall call = Call("SetTransform", pObject);
    call.world = world;
    call.alpha = shade;
    m_Calls.push_back(call);
    Disturb();
    return 0;
  }

  std::vector<SLoggedObjectCall> Of(const std::string& what) const {
    std::vector<SLoggedObjectCall> found;
    for (const SLoggedObjectCall& call : m_Calls) {
      if (call.what == what) found.push_back(call);
    }
    return found;
  }

  std::vector<SLoggedObjectCall> m_Calls;
  // An object's own drawing walks the random table as it likes.
  bool m_bDisturb = true;
  // The key it walks with, growing by the step after each call.
  LONG m_nDisturbKey = 4321;
  LONG m_nDisturbStep = 100;
  void (*m_pOnDraw)(void*) = nullptr;
  void* m_pContext = nullptr;

 private:
  static SLoggedObjectCall Call(const char* what, CW3Object* pObject) {
    SLoggedObjectCall call;
    call.what = what;
    call.pObject = pObject;
    call.walk = g_ParticleRandomTable.SaveWalk();
    return call;
  }
  void Disturb() {
    if (!m_bDisturb) return;
    for (int i = 0; i < 3; ++i) (void)g_ParticleRandomTable.Get(m_nDisturbKey, true);
    m_nDisturbKey += m_nDisturbStep;
  }
};

// Three animations "Idle", "Walk" and "Run" of ten frames.
inline CW3AnimSet ObjectLayerAnimations() {
  CW3AnimSet set;
  for (const char* name : {"Idle", "Walk", "Run"}) {
    SW3Animation animation = NodeStepAnimation(10, 1.0f);
    animation.strName = name;
    set.m_Animations.push_back(animation);
  }
  set.ResizeNodeCache();
  return set;
}

inline constexpr LONG kObjectLayerMainValue = 11;
inline constexpr LONG kObjectLayerFallbackValue = 22;

class ObjectLayerFixture : public ParticleDrawFixture {
 protected:
  void SetUp() override {
    ParticleDrawFixture::SetUp();
    for (const char* name : {"Models\\Box.gobj", "particle/Box.gobj", "PARTICLE\\Box.gobj", "Particle\\Box.gobj",
                             "particle", "particleXBox.gobj"}) {
      m_Main.Put(name, ObjectFileOf(ModelWithValue(kObjectLayerMainValue), ObjectLayerAnimations()));
      m_Fallback.Put(name, ObjectFileOf(ModelWithValue(kObjectLayerFallbackValue), ObjectLayerAnimations()));
    }
    m_pPrevious = SetParticleObjectCalls(&m_Calls);
  }
  void TearDown() override {
    SetParticleObjectCalls(m_pPrevious);
    ParticleDrawFixture::TearDown();
  }

  CLoggingObjectCalls m_Calls;
  IParticleObjectCalls* m_pPrevious = nullptr;
};
