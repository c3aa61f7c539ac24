// What the two object layer kinds share: the 3-D object named by their
// "Object" parameter, obtained from the device's object manager and given
// back when the layer lets go of its resources, the animation chosen by
// name, and the calls made on the object while drawing. Those calls go
// through a replaceable table, so that a test can log them.
//
// An object that is itself an effect may name an effect that names it back
// (or itself). A layer does not load an object whose name is that of its
// own effect or of an effect or object whose load it is part of, and loads
// through object layers nest at most kParticleObjectNesting deep; refused
// loads leave the layer without object (logged once for the layer).
#pragma once

#include <span>

#include "particles/layers/SpriteLayer.h"
#include "platform/d3d9/D3D9Types.h"

class CW3Object;

inline constexpr int kParticleObjectNesting = 4;

// The calls the object layers make on the object they draw.
class IParticleObjectCalls {
 public:
  virtual ~IParticleObjectCalls() = default;
  virtual DWORD SetAnimFrame(CW3Object* pObject, LONG animation, LONG frame, LONG materialTime) = 0;
  virtual DWORD Draw(CW3Object* pObject, const D3DMATRIX& world, D3DCOLOR colour, float brightness, float alpha) = 0;
  // Places the object for the shadow pass with the shade.
  virtual DWORD SetTransform(CW3Object* pObject, const D3DMATRIX& world, float shade) = 0;
};

// The table in use: the engine's object calls unless one was set. Setting
// null puts the engine's back; the previous table is answered.
IParticleObjectCalls* GetParticleObjectCalls();
IParticleObjectCalls* SetParticleObjectCalls(IParticleObjectCalls* pCalls);

class CParticleObjectLayer : public CParticleSpriteLayer {
 public:
  CParticleObjectLayer(CParticleEffect* pEffect, const char* pszName, std::span<const SLayerParameterInfo> params,
                       DWORD dwTypeTag, LONG noAnimation);
  // Gives the object back.
  ~CParticleObjectLayer() override;

  // The object back to the manager, the animation to its start value, then
  // the base's work.
  void ReleaseResources() override;
  CW3Object* GetObject() const override { return m_pObject; }
  LONG GetAnimation() const { return m_lAnimation; }
  // An animation chosen by index (the object's animations may change after
  // the name was looked up); an index past them plays the last.
  void SetAnimation(LONG animation) { m_lAnimation = animation; }

  // Loads the object the parameter names: names beginning with "particle\"
  // or "particle/" (any case) through the fallback provider, others
  // through the main one, with the effect's group. False when the name
  // cannot be loaded (or the nesting is too deep); the layer then has no
  // object. An empty name is no object and true.
  bool LoadNamedObject(int index);
  // The animation named by the parameter: the first of the object's
  // animations of that name (without regard to case when asked), else
  // the start value.
  void FindNamedAnimation(int index, bool ignoreCase);

 protected:
  // In the effect's ground pass only a loaded effect object draws.
  bool SkipsGroundPass();
  // The frame of an age (in 30ths of a second) under the play mode.
  static LONG AnimFrame(LONG frames, LONG agedFrames, LONG mode);
  // An instance's matrix through the object calls, with the random
  // table's walk as it was before.
  void DrawInstance(const D3DMATRIX& world, D3DCOLOR colour, float brightness, float alpha);

  CW3Object* m_pObject = nullptr;
  LONG m_lAnimation;
  LONG m_lNoAnimation;
};

// Milliseconds to 30ths of a second: the product with 0.03f taken in
// double and truncated.
LONG ParticleAgeFrames(long long ms);
