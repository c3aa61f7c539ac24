// One particle effect as the 3D engine holds it: the script text read from
// an effect file, the owner's transform and clock, and the five fog words.
// Its layers are made by the script compiler; until that exists an effect
// has none, so it draws nothing and has the length its loader sets (0).
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "engine/W3FogParams.h"
#include "particles/effect/EffectChunks.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/PmsNode.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;
class CW3Device;
class CW3LineStrip;
class CW3Object;
class CW3SpriteBatch;

class CParticleEffect {
 public:
  CParticleEffect();
  CParticleEffect(const CParticleEffect&) = delete;
  CParticleEffect& operator=(const CParticleEffect&) = delete;
  virtual ~CParticleEffect();

  // The device, the sprite batch the layers draw with, and the two
  // providers and the group that the owning object hands on.
  void Bind(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pFallback, CResourceSource* pMain,
            INT_PTR group);
  // Reads an effect file from memory and keeps the name. 0 on success;
  // E_FAIL (0x80004005) when the data does not begin with a whole 'EFX '
  // header, and the effect is then left cleared. The top-level chunks are
  // walked until the 'EFX ' size or the data ends: 'ESCR' with a non-zero
  // size becomes the script (a later one replaces it), 'CRLS' becomes the
  // curve list (a later one replaces it), every other chunk is passed over
  // by its size; a chunk that runs past the end of either ends the walk.
  DWORD Load(const void* pData, UINT uSize, const char* pszName);
  // Empties the name, the script, the clock, the curves and the node table.
  void Clear();

  // The curves the file holds, and the compiled expression trees.
  CCurveList& GetCurves() { return m_Curves; }
  const CCurveList& GetCurves() const { return m_Curves; }
  CPmsNodeTable& GetNodes() { return m_Nodes; }
  // What "get" asks; none by default.
  void SetValueSource(IParticleValueSource* pSource) { m_pValueSource = pSource; }
  IParticleValueSource* GetValueSource() const { return m_pValueSource; }

  // Sets the clock: an unlimited effect (length 0) runs on milliseconds, a
  // finite one on frames (30 a second). Answers the clock in milliseconds.
  INT SetTime(INT nFrame, INT nMilliseconds);
  // Draws the layers with the transform; the device's 3-D blend preset and
  // the stencil switch are set around them.
  void Render(const D3DMATRIX* pWorld, D3DCOLOR colour, float fB, float fC);
  // Takes the transform and updates every layer; the last layer's result
  // (0 without layers).
  DWORD Update(const D3DMATRIX* pWorld, DWORD dwValue);
  // The owner's transform: kept, and split into the effect matrix (the
  // per-axis scales on the diagonal and the translation, no rotation).
  void SetTransform(const D3DMATRIX* pWorld);
  void SetTargetObject(CW3LineStrip* pStrip) { m_pTargetStrip = pStrip; }
  // Milliseconds; 0 for an unlimited effect.
  DWORD GetLength() const { return m_dwLength; }
  // What the compiler sets from the script's "GlobalLengthInMS".
  void SetLength(DWORD dwMilliseconds) { m_dwLength = dwMilliseconds; }
  // The five fog words; null switches the fog off and keeps the rest.
  void SetFog(const SW3FogParams* pFog);
  const SW3FogParams& GetFog() const { return m_Fog; }

  // The layers, and the 3-D object a layer draws (none here).
  int GetLayerCount() const { return 0; }
  CW3Object* GetLayerObject(int /*iLayer*/) const { return nullptr; }

  const CXxxString& GetName() const { return m_strName; }
  INT_PTR GetGroup() const { return m_Group; }
  // The script text; empty when the file holds none.
  const char* GetScript() const { return m_Script.empty() ? "" : m_Script.data(); }
  INT GetTime() const { return m_nTime; }
  INT GetFrame() const { return m_nFrame; }
  CW3Device* GetDevice() const { return m_pDevice; }
  CW3SpriteBatch* GetSpriteBatch() const { return m_pSpriteBatch; }
  CResourceSource* GetMainProvider() const { return m_pMain; }
  CResourceSource* GetFallbackProvider() const { return m_pFallback; }
  CW3LineStrip* GetTargetObject() const { return m_pTargetStrip; }
  const D3DXMATRIX& GetEffectMatrix() const { return m_EffectMatrix; }

 private:
  CXxxString m_strName;
  INT m_nTime = 0;
  INT m_nFrame = 0;
  INT m_nWallTime = 0;
  INT m_nWallFrames = 0;
  CW3Device* m_pDevice = nullptr;
  CW3SpriteBatch* m_pSpriteBatch = nullptr;
  CResourceSource* m_pFallback = nullptr;
  CResourceSource* m_pMain = nullptr;
  INT_PTR m_Group = 0;
  std::vector<char> m_Script;  // with its terminating zero
  const D3DMATRIX* m_pCallerMatrix = nullptr;
  D3DXMATRIX m_EffectMatrix;
  CW3LineStrip* m_pTargetStrip = nullptr;
  DWORD m_dwLength = 0;
  SW3FogParams m_Fog;
  CCurveList m_Curves;
  CPmsNodeTable m_Nodes;
  IParticleValueSource* m_pValueSource = nullptr;
};
