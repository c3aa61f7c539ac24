// Records that the world renderer hands to its drawers each frame.
#pragma once

#include "platform/win32/Win32Types.h"

// The visible rectangle of the map view, in world units.
struct SWorldView {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

// A directional light's colours (r, g, b, a) and its direction.
struct SWorldLightBlock {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float direction[3];
};

// A material-like set of four colours and a power.
struct SWorldLightSet {
  float diffuse[4];
  float ambient[4];
  float specular[4];
  float emissive[4];
  float power;
};

// The distance fog of a frame: nothing is fogged while enabled is 0.
struct SWorldFogRecord {
  float start = 0.0f;
  float end = 0.0f;
  DWORD colour = 0;
  BYTE enabled = 0;
};

// Drawing flags of a frame: bit 0 the fog of war is drawn, bit 1 the shadow
// map is rendered, bit 2 the footprint grid is shown.
inline constexpr DWORD kWorldFrameFogOfWar = 0x1;
inline constexpr DWORD kWorldFrameShadowMap = 0x2;
inline constexpr DWORD kWorldFrameFootprintGrid = 0x4;
