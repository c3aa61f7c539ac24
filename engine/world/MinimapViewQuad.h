// The band the map view draws over its minimap window along the camera
// view outline (W3Minimap::DrawViewQuad): its vertex layout.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

struct SMinimapBandVertex {
  float x;
  float y;
  float z;
  float rhw;
  DWORD diffuse;
  DWORD specular;
  float u;
  float v;
};
inline constexpr DWORD kMinimapBandFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Half the band's width, and how far it reaches past each end (pixels).
inline constexpr float kMinimapBandReach = 2.0f;
inline constexpr UINT kMinimapBandVertices = 8;

// The strip of one edge from (x0, y0) to (x1, y1) on screen; false (out
// untouched) for an edge of zero length.
bool BuildMinimapBand(float x0, float y0, float x1, float y1, SMinimapBandVertex out[kMinimapBandVertices]);
