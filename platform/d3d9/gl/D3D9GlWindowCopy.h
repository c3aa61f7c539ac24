// Presenting a window's back buffer by copying it to the screen instead of
// swapping, where the window system can: the back buffer then keeps its
// pixels through Present without being read into memory first.
#pragma once

// What copies the current GL context's back buffer into its window.
struct SXxxGlWindowCopy {
  void* pDisplay = nullptr;     // the GLX display of the context
  unsigned long uDrawable = 0;  // the window's GLX drawable
  void (*pCopy)(void*, unsigned long, int, int, int, int) = nullptr;

  bool Usable() const { return pDisplay != nullptr && uDrawable != 0 && pCopy != nullptr; }
};

// The copy for the GL context current on this thread: usable only when
// it is a GLX context (SDL's X11 video) whose screen offers
// GLX_MESA_copy_sub_buffer, else empty.
SXxxGlWindowCopy XxxGlFindWindowCopy();
// Copies the width x height back buffer of the window to the screen; the
// back buffer keeps its pixels (with an implicit flush, as a swap).
void XxxGlCopyBackBufferToWindow(const SXxxGlWindowCopy& copy, int width, int height);
