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
// The fog record of the environment: linear fog from start to end in the
// colour (0: no fog), whether fog is on, and whether the ground's fog layer
// follows the height (1) or the depth (0). The height byte is its own: the
// fog being on does not make it height fog.
struct SWorldFogRecord {
  float start = 0.0f;
  float end = 0.0f;
  DWORD colour = 0;
  BYTE enabled = 0;
  BYTE heightFog = 0;
};

// Drawing flags of a frame: bit 0 the fog of war is drawn, bit 1 the shadow
// map is rendered, bit 2 the footprint grid is shown.
inline constexpr DWORD kWorldFrameFogOfWar = 0x1;
inline constexpr DWORD kWorldFrameShadowMap = 0x2;
inline constexpr DWORD kWorldFrameFootprintGrid = 0x4;
