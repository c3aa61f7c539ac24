// The copy of a GLX window's back buffer to the screen, through the entry
// points SDL's GL library gives (no X11 headers: the display is a pointer
// and the drawable an XID, both passed through as they come).
#include "platform/d3d9/gl/D3D9GlWindowCopy.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

namespace {

// GLX's token for the screen of a context (glXQueryContext).
constexpr int kGlxCopyScreen = 0x800C;

using GlxCopyCurrentPointer = void* (*)();
using GlxCopyCurrentDrawable = unsigned long (*)();
using GlxCopyQueryContext = int (*)(void*, void*, int, int*);
using GlxCopyExtensions = const char* (*)(void*, int);
using GlxCopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);

template <typename Function>
Function GlxCopyEntry(const char* name) {
  return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

}  // namespace

SXxxGlWindowCopy XxxGlFindWindowCopy() {
  SXxxGlWindowCopy copy;
  // Only SDL's X11 video makes GLX contexts (unless it was told to use EGL).
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return copy;
  if (SDL_GetHintBoolean("SDL_VIDEO_X11_FORCE_EGL", SDL_FALSE)) return copy;
  const auto currentContext = GlxCopyEntry<GlxCopyCurrentPointer>("glXGetCurrentContext");
  const auto currentDisplay = GlxCopyEntry<GlxCopyCurrentPointer>("glXGetCurrentDisplay");
  const auto currentDrawable = GlxCopyEntry<GlxCopyCurrentDrawable>("glXGetCurrentDrawable");
  const auto queryContext = GlxCopyEntry<GlxCopyQueryContext>("glXQueryContext");
  const auto extensions = GlxCopyEntry<GlxCopyExtensions>("glXQueryExtensionsString");
  const auto subBuffer = GlxCopyEntry<GlxCopySubBuffer>("glXCopySubBufferMESA");
  if (currentContext == nullptr || currentDisplay == nullptr || currentDrawable == nullptr ||
      queryContext == nullptr || extensions == nullptr || subBuffer == nullptr) {
    return copy;
  }
  void* context = currentContext();
  void* display = currentDisplay();
  const unsigned long drawable = currentDrawable();
  if (context == nullptr || display == nullptr || drawable == 0) return copy;
  int screen = 0;
  // glXQueryContext answers Success (0) when it knows the attribute.
  if (queryContext(display, context, kGlxCopyScreen, &screen) != 0) return copy;
  const char* listed = extensions(display, screen);
  if (listed == nullptr || !epoxy_extension_in_string(listed, "GLX_MESA_copy_sub_buffer")) return copy;
  copy.pDisplay = display;
  copy.uDrawable = drawable;
  copy.pCopy = subBuffer;
  return copy;
}

void XxxGlCopyBackBufferToWindow(const SXxxGlWindowCopy& copy, int width, int height) {
  if (copy.Usable()) copy.pCopy(copy.pDisplay, copy.uDrawable, 0, 0, width, height);
}
