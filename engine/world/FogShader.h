// The fog shader: three extra material passes (and their controllers) that
// the entity renderer hands to the objects it draws, so that entities in
// the fog of war are darkened by the fog-of-war texture laid over them
// through the "<fogshadermap>" placeholder.
#pragma once

#include <memory>
#include <vector>

#include "engine/device/W3DeviceResource.h"
#include "engine/objects/W3MaterialPass.h"
#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3PixelShader;

// The fog shader's pixel shader (tools/shaders/fog/), assembled at build time.
extern const DWORD* const g_apFogShaderPixelTokens[];

// The key the passes are compiled under, and the depth bias of one step
// they draw with.
inline constexpr DWORD kFogShaderPassKey = 312;
inline constexpr float kFogShaderDepthBias = -0.000015259022f;

// The controller of one fog-shader pass.
class CFogShaderController final : public IW3PassController {
 public:
  CFogShaderController(CW3Device* device, CW3MaterialPass* pass, bool firstPass, bool copyTexture,
                       CW3PixelShader* pixelShader)
      : m_pDevice(device), m_pPass(pass), m_bFirstPass(firstPass), m_bCopyTexture(copyTexture),
        m_pPixelShader(pixelShader) {}
  // The depth bias of one step, specular and fog off.
  void BeginPass() override;
  // No depth bias, specular on, no pixel shader.
  void EndPass() override;
  // No pixel shader; null without an entity material, the entity's own
  // when it has no fog-map stage; else this pass, with (first) the pixel
  // shader, c3 the pass colour and the entity's stage-0 texture on stage 0,
  // or (the others) the entity's stage-0 texture on stage 1.
  CW3Material* SetupPass(CW3Material* objectMaterial) override;
  // 0x100 more for the first pass.
  DWORD AdjustFlags(DWORD flags) override { return m_bFirstPass ? flags | 0x100u : flags; }

  CW3MaterialPass* GetPass() const { return m_pPass; }

 private:
  CW3Device* m_pDevice;
  CW3MaterialPass* m_pPass;
  bool m_bFirstPass;
  bool m_bCopyTexture;
  CW3PixelShader* m_pPixelShader;
};

class CFogShader final : public CW3DeviceResource {
 public:
  CFogShader() = default;
  CFogShader(const CFogShader&) = delete;
  CFogShader& operator=(const CFogShader&) = delete;
  ~CFogShader();

  // Joins the device's resources; makes the pixel shader when the graphics
  // settings use pixel shaders and the device runs version 1.2 or later
  // (its failure ends Init with its code); then the passes.
  DWORD Init(CW3Device* device);
  // The three passes compiled under kFogShaderPassKey and their
  // controllers (made again after a reset).
  DWORD RestoreDeviceData() override;
  // Controllers and passes go (the passes' shaders back to the cache).
  DWORD ReleaseDeviceData() override;

  CW3MaterialPass* GetPass(int i) const { return i >= 0 && i < static_cast<int>(m_Passes.size()) ? m_Passes[i].get() : nullptr; }
  CW3MaterialPass* GetSecondPass() const { return GetPass(1); }
  CW3MaterialPass* GetThirdPass() const { return GetPass(2); }
  CFogShaderController* GetController(int i) const { return i >= 0 && i < 3 ? m_apControllers[i].get() : nullptr; }
  CW3PixelShader* GetPixelShader() const { return m_pPixelShader; }
  // The first pass takes the colour's red, green and blue (alpha 0).
  void SetFirstPassColour(D3DCOLOR colour);
  void SetThirdPassColour(D3DCOLOR colour);

 private:
  CW3Device* m_pDevice = nullptr;
  std::vector<std::unique_ptr<CW3MaterialPass>> m_Passes;
  std::unique_ptr<CFogShaderController> m_apControllers[3];
  CW3PixelShader* m_pPixelShader = nullptr;
  bool m_bRegistered = false;
};
