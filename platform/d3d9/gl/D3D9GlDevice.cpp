// The OpenGL device: the recording device's states and CPU copies, with the
// back buffer and depth buffer as a GL framebuffer object.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9NullInternal.h"
#include "platform/d3d9/gl/D3D9Gl.h"

namespace {

// SDL's video and the GL library it loads stay up once started: unloading
// and reloading the driver for every device costs up to a second each time.
bool StartVideo() {
  static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return started;
}

class CGlDevice final : public CNullDevice {
 public:
  CGlDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
            const D3DPRESENT_PARAMETERS& parameters)
      : CNullDevice(config, adapter, focusWindow, behaviourFlags, parameters) {
    m_ready = Open() && CreateTargets();
    if (m_ready) SetCaps();
  }

  ~CGlDevice() override {
    if (m_context != nullptr) {
      MakeCurrent();
      DestroyTargets();
      SDL_GL_MakeCurrent(m_window, nullptr);
      SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
  }

  bool Ready() const { return m_ready; }

  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
    const HRESULT result = CNullDevice::Reset(parameters);
    if (FAILED(result)) return result;
    MakeCurrent();
    DestroyTargets();
    SDL_SetWindowSize(m_window, static_cast<int>(m_parameters.BackBufferWidth),
                      static_cast<int>(m_parameters.BackBufferHeight));
    return CreateTargets() ? D3D_OK : D3DERR_DEVICELOST;
  }

  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                  const RGNDATA* dirtyRegion) override {
    const HRESULT result = CNullDevice::Present(sourceRect, destRect, destWindow, dirtyRegion);
    if (FAILED(result)) return result;
    MakeCurrent();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // The target is stored top row first, the window bottom row first.
    glBlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), 0, height, width, 0,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    return D3D_OK;
  }

  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override {
    CNullSurface* back = BackBuffer();
    if (renderTarget == static_cast<IDirect3DSurface9*>(back) && !back->m_locked) ReadBack(back);
    return CNullDevice::GetRenderTargetData(renderTarget, destination);
  }

  void SurfaceLocking(CNullSurface* surface) override {
    if (surface == BackBuffer()) ReadBack(surface);
  }

  void SurfaceUnlocked(CNullSurface* surface) override {
    if (surface == BackBuffer()) Upload(surface);
  }

 protected:
  void FillCleared(const LONG area[4], DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override {
    // Other render targets and depth surfaces are not GL objects yet: their
    // CPU copies are cleared as before.
    const bool ours = RenderTarget0() == BackBuffer() && (m_depthStencil == nullptr || m_depthStencil == m_autoDepth.get());
    if (!ours) {
      CNullDevice::FillCleared(area, flags, colour, z, stencil);
      return;
    }
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(m_width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(m_height));
    if (area[0] >= right || area[1] >= bottom) return;
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glEnable(GL_SCISSOR_TEST);
    // Rows are stored top row first, so the scissor's y is the top row.
    glScissor(area[0], area[1], right - area[0], bottom - area[1]);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                   (colour >> 24) / 255.0f);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      glStencilMask(0xFF);
      glClearStencil(static_cast<GLint>(stencil & 0xFF));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
  }

 private:
  CNullSurface* BackBuffer() const {
    return m_swapChain != nullptr ? m_swapChain->m_backBuffers[0].get() : nullptr;
  }

  bool Open() {
    if (!StartVideo()) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (XxxGetD3DWindowsHidden() ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!m_parameters.Windowed) flags |= SDL_WINDOW_FULLSCREEN;
    m_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(m_parameters.BackBufferWidth),
                                static_cast<int>(m_parameters.BackBufferHeight), flags);
    if (m_window == nullptr) return false;
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr) return false;
    MakeCurrent();
    if (epoxy_gl_version() < 33) return false;
    SDL_GL_SetSwapInterval(m_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return true;
  }

  void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

  // The recording backend's caps with what GL decides: the texture size,
  // and no pixel shaders until they are translated.
  void SetCaps() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    D3DCAPS9& caps = m_config.caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = static_cast<DWORD>(maxSize);
    caps.MaxTextureAspectRatio = static_cast<DWORD>(maxSize);
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(0, 0);
    caps.Caps2 |= D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA;
    caps.TextureOpCaps |= 1u << (D3DTOP_DOTPRODUCT3 - 1);
  }

  bool CreateTargets() {
    if (m_context == nullptr) return false;
    MakeCurrent();
    m_width = m_parameters.BackBufferWidth;
    m_height = m_parameters.BackBufferHeight;
    glGenTextures(1, &m_colour);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(m_width),
                          static_cast<GLsizei>(m_height));
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // A fresh back buffer and depth buffer hold black and the far plane.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
  }

  void DestroyTargets() {
    if (m_frameBuffer != 0) glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_depth != 0) glDeleteRenderbuffers(1, &m_depth);
    if (m_colour != 0) glDeleteTextures(1, &m_colour);
    m_frameBuffer = m_depth = m_colour = 0;
  }

  // The GL target's pixels into the surface's CPU copy, in its format.
  void ReadBack(CNullSurface* surface) {
    if (!m_ready || surface->m_image.bits.empty()) return;
    MakeCurrent();
    std::vector<BYTE> pixels(static_cast<size_t>(m_width) * m_height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.data());
    SNullImage& image = surface->m_image;
    const UINT bytes = XxxD3DFormatBitsPerPixel(image.format) / 8;
    const UINT width = std::min(image.width, m_width);
    const UINT height = std::min(image.height, m_height);
    for (UINT y = 0; y < height; ++y) {
      const BYTE* source = pixels.data() + static_cast<size_t>(y) * m_width * 4;
      BYTE* row = image.bits.data() + static_cast<size_t>(y) * image.pitch;
      if (bytes == 4) {
        std::memcpy(row, source, static_cast<size_t>(width) * 4);
        continue;
      }
      for (UINT x = 0; x < width; ++x) {
        D3DCOLOR colour;
        std::memcpy(&colour, source + static_cast<size_t>(x) * 4, 4);
        XxxD3DWritePixel(row + static_cast<size_t>(x) * bytes, image.format, colour);
      }
    }
  }

  // The surface's CPU copy into the GL target (32-bit formats).
  void Upload(CNullSurface* surface) {
    const SNullImage& image = surface->m_image;
    if (!m_ready || XxxD3DFormatBitsPerPixel(image.format) != 32 || image.pitch % 4 != 0) return;
    MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, m_colour);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.pitch / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(std::min(image.width, m_width)),
                    static_cast<GLsizei>(std::min(image.height, m_height)), GL_BGRA, GL_UNSIGNED_BYTE,
                    image.bits.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  bool m_ready = false;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  GLuint m_frameBuffer = 0;
  GLuint m_colour = 0;
  GLuint m_depth = 0;
  UINT m_width = 0;
  UINT m_height = 0;
};

IDirect3DDevice9* CreateGlDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                 DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters) {
  auto* device = new CGlDevice(config, adapter, focusWindow, behaviourFlags, parameters);
  if (device->Ready()) return device;
  device->Release();
  return nullptr;
}

}  // namespace

IDirect3D9* XxxCreateGlDirect3D9() {
  // The CPU copies live in the recording backend's objects; a drawing
  // backend keeps no log of its calls.
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.record = false;
  XxxD3DNullConfigure(config);
  return XxxCreateNullDirect3D9With(CreateGlDevice);
}
