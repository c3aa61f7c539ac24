/*
 * Holds the process-wide choice of Direct3D backend and opens the matching IDirect3D9.
 * Direct3DCreate9 reads the stored choice when it is called, so XxxChooseD3DBackend or
 * XxxSetD3DBackend has to run first for its choice to count; a later change affects later calls.
 * The two flags beside the choice are only stored and read back here. VORNA_HAVE_GL decides at
 * compile time whether the OpenGL paths exist.
 */
#include "platform/d3d9/D3D9Backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#ifdef VORNA_HAVE_GL
#include "platform/d3d9/gl/D3D9Gl.h"
#endif

namespace {
std::atomic<EXxxD3DBackend> g_Backend{EXxxD3DBackend::Null};
std::atomic<bool> g_bWindowsHidden{false};
std::atomic<bool> g_bBackBufferDrawn{true};
}  // namespace

void XxxSetD3DBackend(EXxxD3DBackend backend) {
  g_Backend.store(backend);
#ifdef VORNA_HAVE_GL
  // The program's windows are placed on the display the backend draws on.
  if (backend == EXxxD3DBackend::OpenGL) XxxGlTakeScreenSize();
#endif
}

EXxxD3DBackend XxxGetD3DBackend() { return g_Backend.load(); }

bool XxxD3DBackendBuilt(EXxxD3DBackend backend) {
  switch (backend) {
    case EXxxD3DBackend::Null:
      return true;
    case EXxxD3DBackend::OpenGL:
#ifdef VORNA_HAVE_GL
      return true;
#else
      return false;
#endif
  }
  return false;
}

bool XxxChooseD3DBackend(const char* choice, EXxxD3DBackend* chosen) {
  EXxxD3DBackend backend = EXxxD3DBackend::Null;
  if (choice == nullptr || choice[0] == '\0') {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display, so an empty DISPLAY alone leads to
    // the recording backend.
    const bool display = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    if (display && XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) backend = EXxxD3DBackend::OpenGL;
  } else if (std::strcmp(choice, "opengl") == 0) {
    if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) return false;
    backend = EXxxD3DBackend::OpenGL;
  } else if (std::strcmp(choice, "null") != 0) {
    return false;
  }
  // The refusals above have returned by now, so a failed choice leaves both the stored backend and
  // *chosen untouched.
  XxxSetD3DBackend(backend);
  if (chosen != nullptr) *chosen = backend;
  return true;
}

unsigned XxxD3DDeviceWindowId(IDirect3DDevice9* device) {
#ifdef VORNA_HAVE_GL
  return XxxGlDeviceWindowId(device);
#else
  (void)device;
  return 0;
#endif
}

void XxxSetD3DWindowsHidden(bool hidden) { g_bWindowsHidden.store(hidden); }

bool XxxGetD3DWindowsHidden() { return g_bWindowsHidden.load(); }

// Relaxed order is enough for the flag's own value, but it orders no other data written beside it.
void XxxSetD3DBackBufferDrawn(bool drawn) { g_bBackBufferDrawn.store(drawn, std::memory_order_relaxed); }

bool XxxGetD3DBackBufferDrawn() { return g_bBackBufferDrawn.load(std::memory_order_relaxed); }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  switch (g_Backend.load()) {
    case EXxxD3DBackend::Null:
      return XxxCreateNullDirect3D9();
    case EXxxD3DBackend::OpenGL:
#ifdef VORNA_HAVE_GL
      return XxxCreateGlDirect3D9();
#else
      break;
#endif
  }
  return nullptr;
}
