// Stencil shadow volumes: the volumes counted into the stencil buffer
// (front faces up, back faces down) and the pixels inside any volume
// darkened by one black quad over the target.
#pragma once

#include <functional>

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CW3Device;

// The darkening quad's colour: black with alpha (1 - intensity) x 255
// truncated (held to 0..255).
D3DCOLOR StencilShadowColour(float intensity);

// Draws the volumes through drawVolumes (true when it drew any) with the
// stencil counting up, and when it drew any once more counting down with
// the other faces; restores the states, darkens the counted pixels with
// the quad over the device's target and switches the stencil off. Whether
// any volume was drawn.
bool DrawStencilShadows(CW3Device* device, float intensity, const std::function<bool()>& drawVolumes);
