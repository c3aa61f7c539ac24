// The layer kinds of the effect script: each row holds the kind's tag, the
// type name the script calls, and the factory that makes a layer of the
// kind for an effect. Kinds whose drawing is not built yet make a plain
// layer without parameters that draws nothing.
#pragma once

#include "platform/win32/Win32Types.h"

class CParticleEffect;
class CParticleLayer;

using PFN_PARTICLELAYERFACTORY = CParticleLayer* (*)(CParticleEffect* pEffect, const char* pszName);

struct SParticleLayerType {
  DWORD dwTag;
  const char* pszName;
  PFN_PARTICLELAYERFACTORY pfnCreate;
};

inline constexpr int kParticleLayerTypeCount = 14;

// The first row of that type name (case-sensitive), or -1.
int FindLayerTypeByName(const char* pszName);
// The first row of that tag, or -1.
int FindLayerTypeByTag(DWORD dwTag);
// The row, or null outside 0 to 13.
const SParticleLayerType* GetLayerType(int index);
