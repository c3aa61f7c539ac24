#include "platform/d3d9/D3D9Backend.h"

#include <atomic>

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#ifdef VORNA_HAVE_GL
#include "platform/d3d9/gl/D3D9Gl.h"
#endif

namespace {
std::atomic<EXxxD3DBackend> g_Backend{EXxxD3DBackend::Null};
std::atomic<bool> g_bWindowsHidden{false};
}  // namespace

void XxxSetD3DBackend(EXxxD3DBackend backend) { g_Backend.store(backend); }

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

void XxxSetD3DWindowsHidden(bool hidden) { g_bWindowsHidden.store(hidden); }

bool XxxGetD3DWindowsHidden() { return g_bWindowsHidden.load(); }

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
