// The part of a 3D object whose file is a particle effect: it owns the
// effect, forwards time and drawing to it, and lends the object's fog to
// the device's sprite batch while the effect draws.
#pragma once

#include <memory>

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CParticleEffect;
class CResourceSource;
class CW3Device;
class CW3Object;

// The first word of an effect file: the bytes 20 58 46 45.
inline constexpr DWORD W3_EFFECT_FILE_TAG = 0x45465820u;

class CW3EffectLink {
 public:
  explicit CW3EffectLink(CW3Object* pOwner);
  CW3EffectLink(const CW3EffectLink&) = delete;
  CW3EffectLink& operator=(const CW3EffectLink&) = delete;
  ~CW3EffectLink();

  // Whether the data begins with the effect file tag.
  static bool IsEffectData(const void* pData, UINT uSize);

  // Makes the effect, binds it to the device, its sprite batch, the two
  // providers and the group, and reads it from the data under the name.
  // 0x00048000; the code of an engine exception the reading threw; the
  // effect's own failure code (a file whose header is cut short). The
  // effect stays with the link in every case.
  DWORD Load(CW3Device* pDevice, CResourceSource* pFallback, CResourceSource* pMain, const void* pData, UINT uSize,
             const char* pszName, INT_PTR group);
  // Destroys the effect.
  void Release();
  // The effect's clock; 0 without an effect.
  INT SetTime(INT nFrame, INT nMilliseconds);
  // The world's ground-decal drawer, through which the ground layers of
  // every effect drawn from now on lay their quads (null: none, and those
  // layers draw nothing). The world renderer sets it for its frame.
  static void SetGroundDecals(CGroundDecalRenderer* pDecals);
  static CGroundDecalRenderer* GetGroundDecals();
  // Draws the effect with the ground-decal drawer above. While it draws,
  // the owner's fog (when it is on) is the sprite batch's; afterwards the
  // batch's fog is switched off again.
  void Draw(const D3DMATRIX* pWorld, D3DCOLOR colour, float fB, float fC);
  // The owner's shadow draw: the effect takes the transform, loses its
  // target and updates its layers with the shade (its bits as the layers'
  // argument).
  void DrawShadow(const D3DMATRIX* pWorld, float fShade);
  // The owner's shadow-map draw: the transform and no target only.
  void DrawShadowMap(const D3DMATRIX* pWorld);

  CParticleEffect* GetEffect() const { return m_pEffect.get(); }

 private:
  CW3Device* m_pDevice = nullptr;
  std::unique_ptr<CParticleEffect> m_pEffect;
  CW3Object* m_pOwner;
};
