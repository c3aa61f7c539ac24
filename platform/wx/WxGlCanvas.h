// The records of the classes marked as OpenGL surfaces
// (XxxMarkGlSurfaceClass, Win32Presenter.h) shown as wxGLCanvas windows
// over their top-level record's surface. Every canvas shares one
// wxGLContext, made with the first canvas: OpenGL 3.3 core, with a depth
// buffer of 24 bits and a stencil of 8. The device makes the context
// current on one canvas after the other and swaps each when it has drawn
// its frame; the user's input on a canvas goes to its record as on any
// record-drawn window.
#pragma once

#include "platform/win32/Win32Types.h"

class wxWindow;

// For the controls (WxControls.h): the canvas of a record.
wxWindow* XxxWxMakeGlCanvas(wxWindow* parent, HWND record);

// Makes the shared context current on the record's canvas; false (nothing
// current) when the record has no canvas or it is not on the screen yet.
bool XxxWxGlMakeCurrent(HWND record);
// Shows what was drawn into the record's canvas (swaps its buffers);
// false when it has none on the screen.
bool XxxWxGlSwap(HWND record);
// How many shared contexts exist (one once a canvas was made current).
int XxxWxGlContexts();
// For the presenter's stop: the shared context goes (and the host with it).
void XxxWxDropGlContext();
// The presenter as the OpenGL device's host (platform/d3d9/gl/D3D9GlHost.h):
// devices made while it is installed draw into the records' canvases with
// the shared context. The presenter's start installs it and its stop
// removes it; OpenGL devices made in between must go before the stop.
void XxxWxStartGlHost();
void XxxWxStopGlHost();
