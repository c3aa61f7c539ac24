// Bending of models with sway bones in the map's wind, and the values an
// effect system asks of the model it runs on.
#pragma once

#include "engine/objects/W3Object.h"
#include "particles/effect/PmsNode.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

// One bone of a wave set.
struct SSwayWave {
  float biasPhase = 0.0f;
  float directionOffset = 0.0f;
  float positionFrequency = 0.0f;
  float spare = 0.0f;
  float amplitude = 0.0f;
  DWORD periodMs = 1;
};
// A wave set of the map environment: the wind direction in turns, the wind
// phase and four bones.
struct SSwayWaveSet {
  float direction = 0.0f;
  float phase = 0.0f;
  SSwayWave bones[4];
};
// Two wave sets and the weight from the first to the second.
struct SSwayBlend {
  const SSwayWaveSet* a = nullptr;
  const SSwayWaveSet* b = nullptr;
  float weight = 0.0f;
};

struct SSwayQuat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};
SSwayQuat SwayQuatMultiply(const SSwayQuat& p, const SSwayQuat& q);
SSwayQuat SwayQuatSlerp(const SSwayQuat& from, const SSwayQuat& to, float t);
void SwayQuatToMatrix(const SSwayQuat& q, D3DXMATRIX* out);

// The sway strength: for a dying model 1 - elapsed x 0.0005 held to 0..1;
// alive 1 when the wind weight is above 0.0001, else 0.
float SwayStrength(bool dying, DWORD now, DWORD deathTime, float windWeight);
// The position phase: a quick square root of x^2 + z^2 from the float's bits.
float SwayPhase(float x, float z);
// The two rotations of one bone (about y, then about z) for a wave set.
void SwayBoneRotations(const SSwayWaveSet& set, int bone, DWORD time, float phase, float strength, SSwayQuat* first,
                       SSwayQuat* second);

// The sway bone of a node: a name "sway" followed by a digit n gives n; any
// other name -1.
int SwayBoneOfName(const char* name);
// Whether any node of the object's first animation is a sway bone (false
// for an object that is not loaded or is an effect).
bool ObjectHasSwayBones(const CW3Object& object);

// Installed as an object's draw observer, it turns the sway bones' nodes.
class CSwayAnimator final : public IW3DrawObserver {
 public:
  CSwayAnimator();
  void OnNodeMatrix(int iNode, const SW3NodeTrack& track, D3DXMATRIX* pMatrix, LONG iFrame) override;
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  void OnBegin(CW3Object*) override {}
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX&) override {}
  // Without a wind record the animator is off and bends nothing.
  void Update(DWORD time, float phase, float strength, const SSwayWaveSet* wind, const SSwayBlend* blend);
  bool IsOn() const { return m_bOn; }
  const D3DXMATRIX& GetBone(int index) const;
  // A node of sway bone index >= 0 is turned by its bone (index 4 and up
  // use bone 3) before its own transform; off, or index below 0, leaves it.
  void TransformNode(int swayBone, D3DXMATRIX* matrix) const;

 private:
  bool m_bOn = false;
  float m_fDirection = 0.0f;
  float m_fPhase = 0.0f;
  D3DXMATRIX m_Bones[4];
};

// What an effect system asks while it runs (its "get" and its ground
// layers' heights).
class CEffectValueSource : public IParticleValueSource {
 public:
  // 1000, 0.5, 2000 and 5 for kinds 0 to 3, else 0.
  float GetValue(LONG kind) override;
  float GetGroundHeight(float x, float y) override;
};

class CMap;
class CW3Entity;
class CW3EntityDummy;

// The values an effect system on an entity's model asks for: kind 2 the
// attachment's time value, kind 3 twice its speed (both 0 without an
// attachment), every other kind 0; the ground height of the entity's map
// (0 without one). On a level linked into a world the point (x, y) is in
// the world's cells: where the level's cell under it (shifted back by half
// the link grid) opens onto the world (its four link marks sum to 8) the
// world's height at (x, y), else the level's at the shifted point.
class CEntityEffectValueSource final : public CEffectValueSource {
 public:
  CEntityEffectValueSource(const CW3Entity* entity, const CW3EntityDummy* attachment, const CMap* map)
      : m_pEntity(entity), m_pAttachment(attachment), m_pMap(map) {}
  float GetValue(LONG kind) override;
  float GetGroundHeight(float x, float y) override;

 private:
  const CW3Entity* m_pEntity;
  const CW3EntityDummy* m_pAttachment;
  const CMap* m_pMap;
};
