// The installed host of the OpenGL device's pictures (gl/D3D9GlHost.h).
// Kept outside the backend's folder so that a build without the backend
// (no libepoxy) still has it for the presenter to install itself as.
#include "platform/d3d9/gl/D3D9GlHost.h"

#include <atomic>

namespace {
std::atomic<IXxxGlHost*> g_glHost{nullptr};
}  // namespace

void XxxSetGlHost(IXxxGlHost* host) { g_glHost.store(host); }

IXxxGlHost* XxxGetGlHost() { return g_glHost.load(); }
