// The blend states a particle layer draws with: alpha, additive, subtract
// and reverse subtract, set around each layer's drawing through the
// device's state cache.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;

enum ELayerBlendMode : DWORD {
  LAYER_BLEND_ALPHA = 0,        // "dmBlend"
  LAYER_BLEND_ADD = 1,          // "dmAdd"
  LAYER_BLEND_SUBTRACT = 2,     // "dmSub"
  LAYER_BLEND_REV_SUBTRACT = 3,  // "dmSubRev"
  LAYER_BLEND_MODE_COUNT = 4,
};

// The script's name of a mode, null outside 0 to 3; the mode of a name
// (case-sensitive), -1 for none.
const char* GetLayerBlendModeName(DWORD mode);
int FindLayerBlendMode(const char* name);

// Source blend, destination blend and blend operation of the mode; a mode
// above 3 writes nothing.
void SetLayerBlendMode(DWORD mode, CW3Device* pDevice);
// Source alpha, inverse source alpha, add: written (and marked changed)
// whatever mode was set.
void RestoreLayerBlendMode(CW3Device* pDevice);
