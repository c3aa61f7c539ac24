// Extra passes an object draws over each range after its own material: a
// material record the device's material state cache compiles under a key
// (and gives back again), and a controller the drawing calls around every
// range it draws with the pass.
#pragma once

#include "engine/objects/W3Material.h"
#include "platform/win32/Win32Types.h"

class CW3Device;

// One stage of a pass as a record lists it: the texture name (a
// placeholder the drawing resolves), the address mode, and the colour
// argument 1, colour argument 2, colour operation, alpha argument 1, alpha
// argument 2 and alpha operation codes of the material format.
struct SW3PassStage {
  const char* pszTexture = "";
  DWORD dwAddress = 0;
  DWORD adwValues[6] = {};
};

class CW3MaterialPass {
 public:
  CW3MaterialPass() = default;
  CW3MaterialPass(const CW3MaterialPass&) = delete;
  CW3MaterialPass& operator=(const CW3MaterialPass&) = delete;
  ~CW3MaterialPass();

  // The record's stages (at most eight), blends and colour.
  void SetStages(const SW3PassStage* stages, LONG count);
  void SetBlend(DWORD source, DWORD dest, DWORD op);
  // The pass colour, which is also the texture factor.
  void SetColour(D3DCOLOR colour);
  D3DCOLOR GetColour() const { return m_Material.m_dwTextureFactor; }

  // The vertex shaders of the record from the device's material state
  // cache under the key (its shadow-map and fog-map stages projected
  // through their maps' matrices first); W3_E_NODEVICEOBJECT without a
  // cache.
  DWORD Compile(CW3Device* device, DWORD key);
  // Gives the shaders back to the cache (nothing when not compiled).
  void Remove();
  bool IsCompiled() const { return m_Material.m_pShaderEntry != nullptr; }
  DWORD GetKey() const { return m_dwKey; }

  // The stage shows the layer's texture (one more reference to it, the one
  // it showed released) with the layer's address mode.
  void TakeStageTexture(LONG stage, const SW3MaterialLayer& from);

  CW3Material& GetMaterial() { return m_Material; }
  const CW3Material& GetMaterial() const { return m_Material; }

  DWORD m_dwPassFlags = 0;
  BYTE m_bExtraFlag = 0;

 private:
  CW3Material m_Material;
  CW3Device* m_pDevice = nullptr;
  DWORD m_dwKey = 0;
};

// Called by the object's drawing around each range drawn with a pass.
class IW3PassController {
 public:
  virtual void BeginPass() = 0;
  virtual void EndPass() = 0;
  // The material to draw over a range that the object drew with its own
  // material (null when the range had none); null: nothing is drawn.
  virtual CW3Material* SetupPass(CW3Material* objectMaterial) = 0;
  // The shader variant flags the pass draws with.
  virtual DWORD AdjustFlags(DWORD flags) = 0;

 protected:
  ~IW3PassController() = default;
};
