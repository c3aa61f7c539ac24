// The OpenGL backend: the Direct3D 9 subset drawn through OpenGL 3.3 core
// (entry points through libepoxy) into SDL windows. Every resource keeps its
// CPU copy in the recording backend's objects; the device mirrors states,
// clears and draws on GL objects and reads frames back for locks.
//
// Frames render into an offscreen colour and depth target of the back-buffer
// size, stored top row first (the projection flips y), so read-backs, render
// targets and textures share one row order; Present copies the target into
// the window.
#pragma once

#include "platform/d3d9/D3D9Interfaces.h"

// A new IDirect3D9 of this backend. Its devices fail with
// D3DERR_NOTAVAILABLE when there is no display or no OpenGL 3.3.
IDirect3D9* XxxCreateGlDirect3D9();

// The SDL window id of an OpenGL device's window; 0 for any other device.
unsigned XxxGlDeviceWindowId(IDirect3DDevice9* device);
