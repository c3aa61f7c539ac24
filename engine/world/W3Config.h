// The graphics settings: the "gfx_" console variables, registered once at
// start-up with their defaults, flags and change callbacks, and kept as
// handles so that the renderers read the current values every frame
// without a look-up by name. A few operations turn device capabilities into
// settings and settings into device states.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CW3Device;

// The handles of the record, in its order. The slot kW3cFogShaderSlot stays
// empty in the game (the editor keeps its fog-shader switch there).
enum EW3ConfigSlot : int {
  kW3cMultisample,
  kW3cDepth,
  kW3cCompressTextures,
  kW3cAllowCapture,
  kW3cUseVSync,
  kW3cTextureDetail,
  kW3cAnimationQuality,
  kW3cFogShaderDetail,
  kW3cUsePixelShader,
  kW3cShadowLevel,
  kW3cGamma,
  kW3cDrawHiddenEntities,
  kW3cDrawAirEntityGroundPos,
  kW3cDrawPremarkedHighlights,
  kW3cDrawAllHPLines,
  kW3cDrawAllHPLinesAlly,
  kW3cDrawAllHPLinesEnemy,
  kW3cDrawEntityRanks,
  kW3cMipLevelForOther,
  kW3cMipLevelForUnit,
  kW3cMipLevelForTerrain,
  kW3cShadowCameraHeight,
  kW3cTouchObjects,
  kW3cDisableDistanceFog,
  kW3cMipBiasForUnitPortrait,
  kW3cMipBias,
  kW3cSetHeightAlphaStart,
  kW3cSetHeightAlphaLength,
  kW3cFogShaderSlot,
  kW3cDisableDieFade,
  kW3cDisableSelectionMark,
  kW3cDrawBoundingSpheres,
  kW3cDrawTrackNodes,
  kW3cCapture,
  kW3cCaptureRate,
  kW3cDrawTerrainGrid,
  kW3cDontDraw,
  kW3cDontDrawTerrain,
  kW3cDrawFootStepDebug,
  kW3cDrawTerrainVNormals,
  kW3cDrawTerrainPNormals,
  kW3cDontDrawEntities,
  kW3cSlotCount
};

// One variable of the registration table. slot is -1 for the variable that
// has no handle ("gfx_Gf2Compatible").
struct SW3ConfigVariable {
  const char* name;
  const char* defaultText;
  DWORD flags;
  int slot;
};

inline constexpr std::size_t kW3ConfigVariableCount = 42;
// The variables in the order of registration (the console's list and the
// saved configuration follow it).
extern const SW3ConfigVariable g_aW3ConfigVariables[kW3ConfigVariableCount];
// The variable name of each slot of the record (null for the empty slot).
extern const char* const g_apszW3ConfigSlotNames[kW3cSlotCount];

// Texture sizes of the three texture detail levels.
inline constexpr DWORD kW3TextureSizeForDetail[3] = {256, 512, 2048};

class W3Config {
 public:
  // RegisterVariables' code on failure, else 0x00048000.
  DWORD Init();
  // 0x80048003 without a console; otherwise the 42 variables in table
  // order, each handle stored right after its registration; the first
  // failing registration's code, 0x00048000 after the last.
  DWORD RegisterVariables();

  // The handle (console index) of a slot; 0 when not registered.
  int Handle(int slot) const { return slot >= 0 && slot < kW3cSlotCount ? m_aHandles[slot] : 0; }
  // The current value of a slot as the console reads it (0 without a
  // console or handle).
  float Value(int slot) const;
  // The current text of a slot ("" without a console or handle).
  const char* Text(int slot) const;
  // Writes the text into the slot's variable (nothing without one).
  void SetText(int slot, const char* text) const;

  // "gfx_UsePixelShader" on and the device supports pixel shaders.
  bool UsePixelShaders(CW3Device* device) const;
  // The device's pixel shader version word (major high byte, minor low).
  static WORD PixelShaderVersion(CW3Device* device);
  // Writes "gfx_UsePixelShader", "gfx_Gf2Compatible" and
  // "gfx_DisableDistanceFog" from the device's capabilities (the GUI's
  // device when none is given); 0x00048000.
  DWORD ApplyDeviceCaps(CW3Device* device);
  // Clamps "gfx_TextureDetail" into 0..2 (writing the clamped value back
  // when it lay outside) and sets the device's largest texture size (the
  // GUI's device when none is given).
  void ApplyTextureDetail(CW3Device* device = nullptr);
  // "gfx_FogShaderDetail" rounded to the nearest integer.
  LONG FogShaderDetailLevel() const;

  // Change callbacks: with a value (more than two arguments) and a device,
  // the device's gamma or compatibility flag is set; 1 (the value is kept).
  static DWORD OnGammaChanged(int argc, const char** argv, void* userData);
  static DWORD OnGf2CompatibleChanged(int argc, const char** argv, void* userData);

  // Forgets every handle (a new console begins).
  void Reset();

 private:
  int m_aHandles[kW3cSlotCount] = {};
};

extern W3Config g_W3Config;

// The device that the change callbacks and ApplyDeviceCaps use when none
// is given: the GUI's, unless a test set one (null: back to the GUI's).
void W3ConfigSetDefaultDevice(CW3Device* device);
CW3Device* W3ConfigDefaultDevice();
