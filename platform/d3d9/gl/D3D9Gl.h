// The OpenGL backend: the Direct3D 9 subset drawn through OpenGL 3.3 core
// (entry points through libepoxy) into SDL windows. The device derives from
// the shared device (its states, checks and bookkeeping, which log nothing)
// and mirrors states, clears and draws on GL objects. Default-pool
// textures, render targets, back buffers and vertex and index buffers live
// in GL alone: a lock reads them back into a block made for it (or maps a
// buffer's range) and the unlock lets it go. Managed and system-memory
// resources keep their pixels and bytes in memory, as their pools promise.
//
// Render targets and textures are stored top row first (the projection
// flips y), so read-backs, render targets and textures share one row order.
// The back buffer and its automatic depth buffer are the window's own
// framebuffer, so that Present is a swap: stored bottom row first and drawn
// with the upper-left clip origin, it rasterises as an offscreen target
// does (viewports and clears count its rows from the bottom, read-backs and
// uploads turn them over). That holds wherever GL has clip control and the
// window holds the back buffer: 8-bit colour (and alpha for formats with
// alpha), 24-bit depth and 8-bit stencil, the back buffer's size, no gamma
// ramp, and no draw into the back buffer with a depth buffer of its own
// (after one, the back buffer stays offscreen). Otherwise the back buffer is an offscreen target of its
// size, copied into the window at Present. After Present a back buffer of
// the COPY swap effect holds what it held: presented at once in a window
// whose system copies the back buffer to the screen (GLX with
// GLX_MESA_copy_sub_buffer), it is copied instead of swapped and stays;
// otherwise a copy is kept through the swap and comes back unless a colour
// clear of the whole back buffer comes first. With DISCARD and FLIP it
// holds anything until drawn.
//
// Back buffers can be locked with or without
// D3DPRESENTFLAG_LOCKABLE_BACKBUFFER: a lock reads what the frame drew so
// far (before Present, the frame about to be shown), as a screenshot needs.
#pragma once

#include "platform/d3d9/D3D9Interfaces.h"

// A new IDirect3D9 of this backend. Its devices fail with
// D3DERR_NOTAVAILABLE when there is no display or no OpenGL 3.3.
IDirect3D9* XxxCreateGlDirect3D9();

// The window records' screen (XxxSetHeadlessScreenSize) becomes the first
// display's desktop; false, and the screen stays, without a real display.
// XxxSetD3DBackend calls it when the program chooses this backend; making
// an IDirect3D9 or a device leaves the screen as it is.
bool XxxGlTakeScreenSize();

// The SDL window id of an OpenGL device's window; 0 for any other device.
unsigned XxxGlDeviceWindowId(IDirect3DDevice9* device);
// false: devices created from now on keep their back buffer offscreen and
// copy it into the window at Present (for tests of both ways); true, the
// default: they draw it in the window where it fits.
void XxxGlSetWindowDrawing(bool window);
// Whether an OpenGL device draws its back buffer in its window now.
bool XxxGlBackBufferInWindow(IDirect3DDevice9* device);
// Whether an OpenGL device's Present copies its back buffer (drawn in its
// window, COPY swap effect) to the screen instead of swapping, keeping it
// without a copy in memory.
bool XxxGlPresentsByCopy(IDirect3DDevice9* device);
// How often an OpenGL device read its window's back buffer into memory
// before a swap (uSaves) and put it back into the window after one
// (uRestores); zeros for any other device.
struct SXxxGlWindowKeeping {
  unsigned uSaves = 0;
  unsigned uRestores = 0;
};
SXxxGlWindowKeeping XxxGlWindowKeeping(IDirect3DDevice9* device);
