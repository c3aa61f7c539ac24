// A host of the OpenGL device's pictures in place of SDL windows: the
// desktop programs' canvases. With a host installed before a device is
// made, the device makes no window and no context of its own: the host's
// one shared context is current while it draws, the device's own back
// buffer stays offscreen (presenting it shows nothing), and an additional
// swap chain presents into the canvas of its window record. The host is
// the presenter's (platform/wx/); this interface knows nothing of it.
#pragma once

#include "platform/win32/Win32Types.h"

class IXxxGlHost {
 public:
  // Makes the host's context current: on the canvas of the record (a
  // swap chain's window) so that framebuffer 0 is that canvas, or, for
  // null, on whatever surface the host has (the device draws offscreen
  // then). false when there is no such canvas on the screen (or no context
  // can be made); what was current then is unspecified.
  virtual bool MakeCurrent(HWND window) = 0;
  // The size in pixels of the record's canvas; false when it has none.
  virtual bool CanvasSize(HWND window, int* width, int* height) = 0;
  // Shows what was drawn into the record's canvas (a swap of its buffers).
  virtual bool Swap(HWND window) = 0;

 protected:
  ~IXxxGlHost() = default;
};

// Installs the host (null removes it) for OpenGL devices made from now
// on. A device made with a host keeps it: the host stays installed and
// alive until every such device has gone (or answers false from then on).
void XxxSetGlHost(IXxxGlHost* host);
IXxxGlHost* XxxGetGlHost();
