#include "platform/d3d9/D3D9Backend.h"

#include <atomic>

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"

namespace {
std::atomic<EXxxD3DBackend> g_Backend{EXxxD3DBackend::Null};
}  // namespace

void XxxSetD3DBackend(EXxxD3DBackend backend) { g_Backend.store(backend); }

EXxxD3DBackend XxxGetD3DBackend() { return g_Backend.load(); }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  switch (g_Backend.load()) {
    case EXxxD3DBackend::Null:
      return XxxCreateNullDirect3D9();
    case EXxxD3DBackend::OpenGL:
      break;
  }
  return nullptr;
}
