// The OpenGL device: the shared device's states and checks, with the
// back buffer and depth buffer as a GL framebuffer object and the
// default-pool resources in GL alone.
#include <SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9CoreDevice.h"
#include "platform/d3d9/gl/D3D9Gl.h"
#include "platform/d3d9/gl/D3D9GlCursor.h"
#include "platform/d3d9/gl/D3D9GlHost.h"
#include "platform/d3d9/gl/D3D9GlPrograms.h"
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"
#include "platform/d3d9/gl/D3D9GlStates.h"
#include "platform/d3d9/gl/D3D9GlTextures.h"
#include "platform/d3d9/gl/D3D9GlWindowCopy.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Windows.h"

namespace {

// SDL's video and the GL library it loads stay up once started: unloading
// and reloading the driver for every device costs up to a second each time.
bool StartVideo() {
  static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return started;
}

// What the backend does whatever the driver: vertex shaders 2.0, no pixel
// shaders until they are translated (unless a test asks for them), both
// gamma caps, DOT3.
void GlSetBackendCaps(D3DCAPS9* caps) {
  caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
  caps->PixelShaderVersion = XxxGlPixelShaderVersion();
  caps->Caps2 |= D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA;
  caps->TextureOpCaps |= 1u << (D3DTOP_DOTPRODUCT3 - 1);
  caps->CursorCaps |= D3DCURSORCAPS_COLOR;
}

// Whether devices draw their back buffer straight into the window (see
// XxxGlSetWindowDrawing).
std::atomic<bool> g_glWindowDrawing{true};

// The device's windows ask for a 24-bit depth and 8-bit stencil buffer, so
// that the back buffer's automatic depth buffer can be the window's own;
// SDL's attributes go back to what they were afterwards.
class CGlWindowAttributes {
 public:
  CGlWindowAttributes() {
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &m_depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &m_stencil);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  }
  ~CGlWindowAttributes() { Restore(); }
  CGlWindowAttributes(const CGlWindowAttributes&) = delete;
  CGlWindowAttributes& operator=(const CGlWindowAttributes&) = delete;
  // SDL's attributes as they were (a display without such a window).
  void Restore() {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, m_stencil);
    m_restored = true;
  }
  bool Restored() const { return m_restored; }

 private:
  bool m_restored = false;
  int m_depth = 16;
  int m_stencil = 0;
};

class CGlDevice final : public CCoreDevice {
 public:
  CGlDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
            const D3DPRESENT_PARAMETERS& parameters)
      : CCoreDevice(config, adapter, focusWindow, behaviourFlags, parameters, /*keepsImages=*/false) {
    Initialise();
    m_ready = Open() && CreateTargets();
    if (m_ready) {
      SetCaps();
      CreateDrawingObjects();
    }
  }

  ~CGlDevice() override {
    // A draw still held back has nothing left to draw into.
    m_pending.held = false;
    if (m_followed != nullptr) XxxFollowHeadlessWindow(m_followed, nullptr, this);
    if (m_watching) SDL_DelEventWatch(WatchWindowEvents, this);
    DetachMessageWindows();
    if (m_pHost != nullptr) {
      // The host's context stays (its canvases share it).
      if (m_pHost->MakeCurrent(nullptr)) {
        DestroyDrawingObjects();
        DestroyTargets();
      }
    } else if (m_context != nullptr) {
      MakeCurrent();
      DestroyDrawingObjects();
      DestroyTargets();
      SDL_GL_MakeCurrent(m_window, nullptr);
      SDL_GL_DeleteContext(m_context);
    }
    for (auto& entry : m_chainWindows) {
      if (entry.second != nullptr) SDL_DestroyWindow(entry.second);
    }
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
  }

  bool Ready() const { return m_ready; }
  bool BackBufferInWindow() const { return m_direct; }
  // Whether Present copies the back buffer to the screen instead of a
  // swap, so that a COPY back buffer drawn in the window keeps its pixels
  // without a copy in memory: presented at once (a copy waits for no
  // vertical blank) where the window system copies.
  bool PresentsByCopy() const {
    return m_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE && m_windowCopy.Usable();
  }
  // How often the window's back buffer was read into memory before a swap
  // and put back after one.
  SXxxGlWindowKeeping WindowKeeping() const { return m_keeping; }
  Uint32 WindowId() const { return m_window != nullptr ? SDL_GetWindowID(m_window) : 0; }

  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) override {
    const HRESULT result = CCoreDevice::SetCursorProperties(hotX, hotY, surface);
    return SUCCEEDED(result) && !XxxGlSetColorCursor(hotX, hotY, surface) ? D3DERR_INVALIDCALL : result;
  }
  BOOL ShowCursor(BOOL show) override {
    XxxGlShowCursor(show);
    return CCoreDevice::ShowCursor(show);
  }

  // A full-screen device is lost while its window is minimised or without
  // the focus, and needs a Reset once the window is back.
  HRESULT TestCooperativeLevel() override {
    const HRESULT result = CCoreDevice::TestCooperativeLevel();
    if (FAILED(result)) return result;
    SDL_PumpEvents();
    switch (m_lost.load()) {
      case ELost::Lost:
        return D3DERR_DEVICELOST;
      case ELost::NotReset:
        return D3DERR_DEVICENOTRESET;
      case ELost::None:
        break;
    }
    return result;
  }

  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
    SDL_PumpEvents();
    // Still minimised or in the background: nothing can be reset yet.
    if (m_lost.load() == ELost::Lost) return D3DERR_DEVICELOST;
    const HRESULT result = CCoreDevice::Reset(parameters);
    if (FAILED(result)) return result;
    MakeCurrent();
    DestroyTargets();
    // Leaving full screen before the new size, entering it after, so that
    // the display mode follows the new size. A window shows its record's
    // client area again.
    m_fullScreen.store(!m_parameters.Windowed && m_window != nullptr);
    if (m_window != nullptr) {
      if (m_parameters.Windowed) SDL_SetWindowFullscreen(m_window, 0);
      SDL_SetWindowSize(m_window, static_cast<int>(m_parameters.BackBufferWidth),
                        static_cast<int>(m_parameters.BackBufferHeight));
      if (!m_parameters.Windowed) SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
    }
    if (m_parameters.Windowed && m_followed != nullptr) XxxFollowHeadlessWindow(m_followed, FollowWindow, this);
    if (!CreateTargets()) return D3DERR_DEVICELOST;
    // The window may have gone again during the reset: then it is lost anew.
    ELost expected = ELost::NotReset;
    m_lost.compare_exchange_strong(expected, ELost::None);
    return D3D_OK;
  }

  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                  const RGNDATA* dirtyRegion) override {
    const HRESULT result = CCoreDevice::Present(sourceRect, destRect, destWindow, dirtyRegion);
    if (FAILED(result)) return result;
    SDL_PumpEvents();
    // As in Direct3D, a device that is lost or not yet reset presents nothing.
    if (m_lost.load() != ELost::None) return D3DERR_DEVICELOST;
    // A hosted device's back buffer is its hidden render window: it is
    // drawn and read, never shown.
    if (m_pHost != nullptr) return D3D_OK;
    // A frame left undrawn shows nothing new: the window keeps the last one.
    if (!XxxGetD3DBackBufferDrawn()) return D3D_OK;
    MakeCurrent();
    ForgetGlState();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool window = WindowDrawingFits();
    if (m_direct && !window) LeaveWindow();
    if (m_direct) {
      // The back buffer is the window's: a swap shows it. A COPY swap
      // effect keeps the back buffer: presented at once, it is copied to
      // the screen where the window system can and stays as it is;
      // otherwise a copy of it is kept through the swap (after which the
      // window's buffer holds anything) and comes back when something
      // needs more than a clear of the whole of it.
      const bool keep = m_parameters.SwapEffect == D3DSWAPEFFECT_COPY;
      if (keep && PresentsByCopy()) {
        if (m_windowStale) RestoreWindow();
        m_windowStale = false;
        XxxGlCopyBackBufferToWindow(m_windowCopy, static_cast<int>(m_width), static_cast<int>(m_height));
        ForgetGlState();
        return D3D_OK;
      }
      if (m_windowStale) {
        RestoreWindow();
      } else if (keep) {
        SaveWindow();
      }
      SDL_GL_SwapWindow(m_window);
      m_windowStale = keep;
      ForgetGlState();
      return D3D_OK;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    if (!PresentThroughGamma(width, height)) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // The target is stored top row first, the window bottom row first.
      glBlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), 0, height, width, 0,
                        GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    SDL_GL_SwapWindow(m_window);
    // The window fits the back buffer (again): from now on it is drawn
    // there, starting from what the target holds.
    if (window) EnterWindow();
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    ForgetGlState();
    m_boundFrameBuffer = m_frameBuffer;
    return D3D_OK;
  }

  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override {
    Settle();
    auto* source = dynamic_cast<CNullSurface*>(renderTarget);
    const bool fetch = source != nullptr && source->m_device == this && !source->m_locked;
    if (fetch) ReadBack(source);
    const HRESULT result = CCoreDevice::GetRenderTargetData(renderTarget, destination);
    // A target whose pixels GL holds keeps no block once they are copied.
    if (fetch && !source->m_keepsImage) source->m_image.Release();
    return result;
  }

  // Default-pool textures live in GL alone where GL stores their format as
  // it is (a lock reads the level back); other pools keep the pixels their
  // pool promises in memory.
  bool KeepsTextureImages(D3DPOOL pool, DWORD usage, D3DFORMAT format) const override {
    if (pool != D3DPOOL_DEFAULT) return true;
    return (usage & D3DUSAGE_RENDERTARGET) == 0 && !XxxGlStoresFormat(format);
  }
  // Default-pool buffers live in GL alone: a lock maps the range.
  bool KeepsBufferBytes(D3DPOOL pool) const override { return pool != D3DPOOL_DEFAULT; }

  void SurfaceLocking(CNullSurface* surface) override {
    Settle();
    ReadBack(surface);
    ReadBackDepth(surface);
    if (!surface->m_keepsImage && !IsTarget(surface)) FetchTextureLevel(surface);
  }

  void SurfaceUnlocked(CNullSurface* surface) override {
    Settle();
    if (!m_ready) return;
    if (!surface->m_depth.empty()) {
      UploadDepth(surface);
    } else if (IsTarget(surface)) {
      Upload(surface);
    } else if (surface->m_container != nullptr) {
      UploadTextureLevel(surface);
    }
  }

 protected:
  void FillCleared(const LONG area[4], DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override {
    // A target GL cannot hold is cleared in its CPU copy as before.
    if (!m_ready || RenderTarget0() == nullptr) {
      CCoreDevice::FillCleared(area, flags, colour, z, stencil);
      return;
    }
    if (BackBufferUndrawn()) return;
    MakeCurrent();
    const D3DSURFACE_DESC& desc = RenderTarget0()->m_desc;
    // A colour clear of the whole target needs nothing the target held.
    const bool whole = (flags & D3DCLEAR_TARGET) != 0 && area[0] <= 0 && area[1] <= 0 &&
                       area[2] >= static_cast<LONG>(desc.Width) && area[3] >= static_cast<LONG>(desc.Height);
    if (!BindTarget(whole)) {
      CCoreDevice::FillCleared(area, flags, colour, z, stencil);
      return;
    }
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(desc.Width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(desc.Height));
    if (area[0] >= right || area[1] >= bottom) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(area[0], XxxGlRowsFromBottom(area[1], bottom - area[1], m_flipHeight), right - area[0],
              bottom - area[1]);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                   TargetHasAlpha() ? (colour >> 24) / 255.0f : 1.0f);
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
    // The clear's masks and scissor are not the draws' states any more.
    m_stateRecord.Forget();
  }

 private:
  CNullSurface* BackBuffer() const {
    return m_swapChain != nullptr ? m_swapChain->m_backBuffers[0].get() : nullptr;
  }
  // Whether the work at hand goes to a back buffer that is not drawn
  // (XxxSetD3DBackBufferDrawn): a hosted device's is always drawn.
  bool BackBufferUndrawn() const {
    return !XxxGetD3DBackBufferDrawn() && m_pHost == nullptr && RenderTarget0() == BackBuffer();
  }

  bool Open() {
    m_pHost = XxxGetGlHost();
    if (m_pHost != nullptr) return OpenHosted();
    if (!StartVideo()) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Hidden until the device window's record says it is visible; a device
    // window without a record is shown at once.
    const bool recorded = m_parameters.hDeviceWindow != nullptr &&
                          XxxGetHeadlessWindowLong(m_parameters.hDeviceWindow, GWL_STYLE, &m_shownStyle);
    const bool shown = !XxxGetD3DWindowsHidden() && (!recorded || (m_shownStyle & WS_VISIBLE) != 0);
    Uint32 flags = SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (!m_parameters.Windowed) flags |= SDL_WINDOW_FULLSCREEN;
    // The context is made with the window's attributes too.
    CGlWindowAttributes attributes;
    m_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                static_cast<int>(m_parameters.BackBufferWidth),
                                static_cast<int>(m_parameters.BackBufferHeight), flags);
    if (m_window == nullptr) {
      // No such window on this display: one as before, drawn offscreen.
      attributes.Restore();
      m_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(m_parameters.BackBufferWidth),
                                  static_cast<int>(m_parameters.BackBufferHeight), flags);
    }
    if (m_window == nullptr) return false;
    m_deepWindow = !attributes.Restored();
    m_windowId.store(SDL_GetWindowID(m_window));
    m_fullScreen.store(!m_parameters.Windowed);
    SDL_AddEventWatch(WatchWindowEvents, this);
    m_watching = true;
    AttachMessageWindow(m_window, m_parameters.hDeviceWindow);
    // The device window's record (style, placement, client size) acts on
    // the SDL window from now on.
    if (m_parameters.hDeviceWindow != nullptr &&
        XxxFollowHeadlessWindow(m_parameters.hDeviceWindow, FollowWindow, this)) {
      m_followed = m_parameters.hDeviceWindow;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr) return false;
    MakeCurrent();
    if (epoxy_gl_version() < 33) return false;
    m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    m_windowCopy = XxxGlFindWindowCopy();
    SDL_GL_SetSwapInterval(m_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return true;
  }

  // A device of the host: no window and no context of its own; the
  // host's context draws the back buffer offscreen (m_deepWindow stays
  // false, so the back buffer never moves into a window).
  bool OpenHosted() {
    if (!m_pHost->MakeCurrent(nullptr)) return false;
    if (epoxy_gl_version() < 33) return false;
    m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    m_fullScreen.store(false);
    return true;
  }

  void MakeCurrent() {
    if (m_pHost != nullptr) {
      m_pHost->MakeCurrent(nullptr);
      return;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
  }
  bool HasContext() const { return m_pHost != nullptr || m_context != nullptr; }

  // The SDL window's events become the window record's messages.
  void AttachMessageWindow(SDL_Window* window, HWND record) {
    if (record == nullptr || !IsWindow(record)) return;
    const Uint32 id = SDL_GetWindowID(window);
    XxxAttachSdlWindow(id, record);
    m_messageWindows.push_back(id);
  }

  void DetachMessageWindow(SDL_Window* window) {
    const Uint32 id = SDL_GetWindowID(window);
    const auto found = std::find(m_messageWindows.begin(), m_messageWindows.end(), id);
    if (found == m_messageWindows.end()) return;
    XxxAttachSdlWindow(id, nullptr);
    m_messageWindows.erase(found);
  }

  void DetachMessageWindows() {
    for (const Uint32 id : m_messageWindows) XxxAttachSdlWindow(id, nullptr);
    m_messageWindows.clear();
  }

  // The device window's record changed: a captioned or framed style is a
  // bordered window, any other borderless; the window's client area takes
  // the record's place and size. A full-screen window keeps the screen.
  static void FollowWindow(void* context, HWND, DWORD style, const RECT& client) {
    auto* device = static_cast<CGlDevice*>(context);
    if (device->m_window == nullptr) return;
    device->FollowVisibility(style);
    if (device->m_fullScreen.load()) return;
    const bool bordered = (style & (WS_CAPTION | WS_THICKFRAME)) != 0;
    SDL_SetWindowBordered(device->m_window, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowPosition(device->m_window, client.left, client.top);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width > 0 && height > 0) SDL_SetWindowSize(device->m_window, width, height);
  }

  // WS_VISIBLE shows the window and its absence hides it (windows stay
  // hidden while the backend is told to hide them); WS_MINIMIZE coming and
  // going minimises and restores it. Only changes act, so that a window
  // the user minimised is not restored by a move.
  void FollowVisibility(DWORD style) {
    const bool shown = (style & WS_VISIBLE) != 0 && !XxxGetD3DWindowsHidden();
    const bool wasShown = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
    if (shown && !wasShown) SDL_ShowWindow(m_window);
    if (!shown && wasShown) SDL_HideWindow(m_window);
    const bool minimised = (style & WS_MINIMIZE) != 0;
    if (minimised != ((m_shownStyle & WS_MINIMIZE) != 0)) {
      if (minimised) {
        SDL_MinimizeWindow(m_window);
      } else {
        SDL_RestoreWindow(m_window);
      }
    }
    m_shownStyle = static_cast<LONG>(style);
  }

  // Sees every event as SDL queues it (also those pushed by others), on the
  // thread that queues it; only the device window's own events count.
  static int WatchWindowEvents(void* context, SDL_Event* event) {
    auto* device = static_cast<CGlDevice*>(context);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == device->m_windowId.load()) {
      device->WindowEvent(event->window.event);
    }
    return 0;
  }

  void WindowEvent(Uint8 what) {
    switch (what) {
      case SDL_WINDOWEVENT_MINIMIZED:
        m_minimised.store(true);
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        m_minimised.store(false);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        m_unfocused.store(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_unfocused.store(false);
        break;
      default:
        return;
    }
    const bool away = m_minimised.load() || m_unfocused.load();
    if (away) {
      // Only a full-screen device loses its frame when its window goes.
      if (!m_fullScreen.load()) return;
      m_lost.store(ELost::Lost);
    } else {
      ELost expected = ELost::Lost;
      m_lost.compare_exchange_strong(expected, ELost::NotReset);
    }
  }

  // The recording backend's caps with what GL decides: the texture size,
  // and no pixel shaders until they are translated.
  void SetCaps() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    D3DCAPS9& caps = m_config.caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = static_cast<DWORD>(maxSize);
    caps.MaxTextureAspectRatio = static_cast<DWORD>(maxSize);
    GlSetBackendCaps(&caps);
  }

  bool CreateTargets() {
    if (!HasContext()) return false;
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
    // A fresh back buffer and depth buffer hold black and the far plane
    // (alpha 1 where the format has none).
    const D3DFORMAT format = m_parameters.BackBufferFormat;
    const bool alpha = format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
    glClearColor(0, 0, 0, alpha ? 0.0f : 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ForgetGlState();
    m_direct = m_windowStale = false;
    m_windowFits = WindowHolds(alpha);
    if (WindowDrawingFits()) EnterWindow();
    return true;
  }

  void DestroyTargets() {
    if (m_frameBuffer != 0) glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_depth != 0) glDeleteRenderbuffers(1, &m_depth);
    if (m_colour != 0) glDeleteTextures(1, &m_colour);
    if (m_savedFrameBuffer != 0) glDeleteFramebuffers(1, &m_savedFrameBuffer);
    if (m_saved != 0) glDeleteTextures(1, &m_saved);
    m_frameBuffer = m_depth = m_colour = m_savedFrameBuffer = m_saved = 0;
    m_direct = m_windowStale = m_savedUploaded = false;
  }

  // Whether the window's framebuffer holds what the back buffer and its
  // automatic depth buffer hold: 8 bits a colour channel (and alpha where
  // the format has it), 24-bit depth and 8-bit stencil, and depth copies
  // between it and a depth buffer of ours work.
  bool WindowHolds(bool alpha) {
    // The upper-left clip origin draws in the window what a target stored
    // top row first holds, with the same rasteriser rules.
    if (!g_glWindowDrawing.load() || !m_deepWindow || !m_clipControl) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto size = [](GLenum attachment, GLenum what) {
      GLint bits = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &bits);
      return bits;
    };
    const bool holds = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                       size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                       size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                       (!alpha || size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8) &&
                       size(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == 24 &&
                       size(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == 8;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    ForgetGlState();
    if (!holds) return false;
    // GL copies depth only between buffers of one format: tried once.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    const bool copies = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    return copies;
  }

  // Whether the back buffer is (or may now be) drawn straight into the
  // window: the window's framebuffer holds it, has its size and shows it
  // as it is (no gamma ramp), and no draw asked for the back buffer with a
  // depth buffer other than its own.
  bool WindowDrawingFits() const {
    if (!m_windowFits || m_directRefused || !WindowSizeFits()) return false;
    for (UINT i = 0; i < 256; ++i) {
      const WORD value = static_cast<WORD>(i * 257);
      if (m_gamma.red[i] != value || m_gamma.green[i] != value || m_gamma.blue[i] != value) return false;
    }
    return true;
  }

  bool WindowSizeFits() const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return width == static_cast<int>(m_width) && height == static_cast<int>(m_height);
  }

  // The blit of the whole back buffer (or its depth and stencil) between
  // two framebuffers, rows turned over when flip.
  void CopyWhole(GLuint from, GLuint to, GLbitfield mask, bool flip) {
    const auto width = static_cast<GLint>(m_width);
    const auto height = static_cast<GLint>(m_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glBlitFramebuffer(0, 0, width, height, 0, flip ? height : 0, width, flip ? 0 : height, mask, GL_NEAREST);
    ForgetGlState();
  }

  // The back buffer and its automatic depth buffer move into the window
  // (rows turned over): from now on the back buffer is drawn there.
  void EnterWindow() {
    CopyWhole(m_frameBuffer, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, true);
    m_direct = true;
    m_windowStale = false;
    m_depthInWindow = true;
  }

  // The back buffer (from the copy kept through the last swap where the
  // window lost it) and the automatic depth buffer (where the window holds
  // it) move into the backend's own target: drawn there from now on.
  void LeaveWindow() {
    if (!m_direct) return;
    CopyWhole(m_windowStale ? SavedPixelsFrameBuffer() : 0, m_frameBuffer, GL_COLOR_BUFFER_BIT, true);
    if (m_depthInWindow) CopyWhole(0, m_frameBuffer, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, true);
    m_direct = m_windowStale = false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    ForgetGlState();
  }

  // The framebuffer of the copy of the window's back buffer kept through a
  // swap (rows bottom first, as the window's), made on first use.
  GLuint SavedFrameBuffer() {
    if (m_savedFrameBuffer != 0) return m_savedFrameBuffer;
    glGenTextures(1, &m_saved);
    ForgetTextureUnits();
    glBindTexture(GL_TEXTURE_2D, m_saved);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_savedFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_savedFrameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_saved, 0);
    ForgetGlState();
    return m_savedFrameBuffer;
  }

  // The window's back buffer into the kept copy: read into memory, which
  // costs a copy where a blit would cost a textured pass over the whole
  // window (the swap waits for the frame anyway).
  void SaveWindow() {
    ++m_keeping.uSaves;
    m_savedPixels.resize(static_cast<size_t>(m_width) * m_height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_BGRA, GL_UNSIGNED_BYTE,
                 m_savedPixels.data());
    m_savedUploaded = false;
    ForgetGlState();
  }

  // The framebuffer of the kept copy, holding its pixels.
  GLuint SavedPixelsFrameBuffer() {
    const GLuint frameBuffer = SavedFrameBuffer();
    if (!m_savedUploaded) {
      ForgetTextureUnits();
      glBindTexture(GL_TEXTURE_2D, m_saved);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_BGRA,
                      GL_UNSIGNED_BYTE, m_savedPixels.data());
      m_savedUploaded = true;
    }
    return frameBuffer;
  }

  // The kept copy back into the window.
  void RestoreWindow() {
    ++m_keeping.uRestores;
    CopyWhole(SavedPixelsFrameBuffer(), 0, GL_COLOR_BUFFER_BIT, false);
  }

  // The automatic depth buffer's contents into the window's depth buffer
  // or into the backend's own (rows turned over), where the next use needs
  // them.
  void AutoDepthInWindow(bool inWindow) {
    if (!m_direct || m_depthInWindow == inWindow) return;
    if (inWindow) {
      CopyWhole(m_frameBuffer, 0, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, true);
    } else {
      CopyWhole(0, m_frameBuffer, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, true);
    }
    m_depthInWindow = inWindow;
  }

  // Whether the surface is drawn into on the GL side: the back buffer and
  // the render targets, textures' levels among them.
  bool IsTarget(const CNullSurface* surface) const {
    if (surface == BackBuffer()) return true;
    if (!(surface->m_desc.Usage & D3DUSAGE_RENDERTARGET) || !surface->m_image.Exists()) return false;
    return surface->m_container == nullptr || dynamic_cast<CNullTexture*>(surface->m_container) != nullptr ||
           dynamic_cast<CNullSwapChain*>(surface->m_container) != nullptr;
  }

  // The GL texture and level that hold a target's pixels: the back
  // buffer's target, a level of the texture's GL texture, or a render
  // target's own texture (made on first use from its block, or black).
  bool ColourTexture(CNullSurface* surface, GLuint* name, GLint* level) {
    if (!IsTarget(surface)) return false;
    *level = 0;
    if (surface == BackBuffer()) {
      *name = m_colour;
      return true;
    }
    if (auto* texture = dynamic_cast<CNullTexture*>(surface->m_container)) {
      for (size_t i = 0; i < texture->m_levels.size(); ++i) {
        if (texture->m_levels[i].get() == surface) *level = static_cast<GLint>(i);
      }
      *name = GlTexture(texture);
      return true;
    }
    const auto found = m_glTextures.find(surface);
    if (found != m_glTextures.end()) {
      *name = found->second;
      return true;
    }
    glGenTextures(1, name);
    ForgetTextureUnits();
    m_baseLevels.erase(*name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    XxxGlSetTextureSwizzle(surface->m_desc.Format);
    XxxGlUploadTextureLevel(surface->m_image, 0, m_s3tc);
    m_glTextures.emplace(surface, *name);
    return true;
  }

  // The GL depth-stencil buffer of a depth surface, made on first use.
  GLuint DepthBuffer(CNullSurface* depth) {
    if (depth == m_autoDepth.get()) return m_depth;
    const auto found = m_depthBuffers.find(depth);
    if (found != m_depthBuffers.end()) return found->second;
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(depth->m_desc.Width),
                          static_cast<GLsizei>(depth->m_desc.Height));
    m_depthBuffers.emplace(depth, name);
    UploadDepth(depth);  // starts as its CPU copy
    return name;
  }

  // Draws the target into the window through the gamma ramp, each channel
  // looked up in its row of a 256 x 1 texture. An identity ramp (the
  // default) leaves the copy to a plain blit: false.
  bool PresentThroughGamma(int width, int height) {
    bool identity = true;
    for (UINT i = 0; i < 256 && identity; ++i) {
      const WORD value = static_cast<WORD>(i * 257);
      identity = m_gamma.red[i] == value && m_gamma.green[i] == value && m_gamma.blue[i] == value;
    }
    if (identity) return false;
    if (m_gammaProgram == 0) {
      const GLuint vertex = CompileShader(GL_VERTEX_SHADER,
                                          "#version 330 core\n"
                                          "out vec2 vUv;\n"
                                          "void main() {\n"
                                          "  vec2 corner = vec2(float((gl_VertexID & 1) * 2),\n"
                                          "                     float(gl_VertexID & 2));\n"
                                          "  vUv = vec2(corner.x, 1.0 - corner.y);\n"
                                          "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
                                          "}\n");
      const GLuint pixel = CompileShader(GL_FRAGMENT_SHADER,
                                         "#version 330 core\n"
                                         "in vec2 vUv;\n"
                                         "uniform sampler2D uTarget;\n"
                                         "uniform sampler2D uRamp;\n"
                                         "out vec4 oColour;\n"
                                         "float ramp(float v, int channel) {\n"
                                         "  float u = (floor(v * 255.0 + 0.5) + 0.5) / 256.0;\n"
                                         "  return texture(uRamp, vec2(u, 0.5))[channel];\n"
                                         "}\n"
                                         "void main() {\n"
                                         "  vec4 c = texture(uTarget, vUv);\n"
                                         "  oColour = vec4(ramp(c.r, 0), ramp(c.g, 1), ramp(c.b, 2), 1.0);\n"
                                         "}\n");
      if (vertex != 0 && pixel != 0) {
        m_gammaProgram = glCreateProgram();
        glAttachShader(m_gammaProgram, vertex);
        glAttachShader(m_gammaProgram, pixel);
        glBindFragDataLocation(m_gammaProgram, 0, "oColour");
        m_gammaProgram = XxxGlLinkProgram(m_gammaProgram, nullptr);
        if (m_gammaProgram != 0) {
          glUseProgram(m_gammaProgram);
          glUniform1i(glGetUniformLocation(m_gammaProgram, "uTarget"), 0);
          glUniform1i(glGetUniformLocation(m_gammaProgram, "uRamp"), 1);
        }
      }
      if (vertex != 0) glDeleteShader(vertex);
      if (pixel != 0) glDeleteShader(pixel);
      ForgetGlState();
      if (m_gammaProgram == 0) return false;
      glGenTextures(1, &m_gammaRamp);
      glBindTexture(GL_TEXTURE_2D, m_gammaRamp);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    }
    WORD ramp[256 * 3];
    for (UINT i = 0; i < 256; ++i) {
      ramp[i * 3] = m_gamma.red[i];
      ramp[i * 3 + 1] = m_gamma.green[i];
      ramp[i * 3 + 2] = m_gamma.blue[i];
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_gammaRamp);
    glBindSampler(1, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, ramp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_colour);
    glBindSampler(0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ClipOrigin(GL_LOWER_LEFT);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(m_gammaProgram);
    glBindVertexArray(m_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    ForgetGlState();
    return true;
  }

  // Binds the framebuffer of render target 0 and the depth surface: the
  // window's (where the back buffer is drawn there) or the back buffer's
  // own where they are the device's, else the framebuffer for other
  // targets with both attached. False when GL cannot draw there. whole: a
  // colour clear of the whole target follows, so what the back buffer
  // held before is not needed.
  bool BindTarget(bool whole = false) {
    CNullSurface* target = RenderTarget0();
    if (target == nullptr) return false;
    const bool autoDepth = m_depthStencil != nullptr && m_depthStencil == m_autoDepth.get();
    const bool ownDepth = m_depthStencil == nullptr || autoDepth;
    m_flipHeight = 0;
    if (target == BackBuffer() && m_direct) {
      if (!ownDepth) {
        // The window's framebuffer takes no other depth buffer: the back
        // buffer stays in the backend's own target from now on.
        m_directRefused = true;
        LeaveWindow();
      } else if (m_boundFrameBuffer == 0 || WindowSizeFits()) {
        if (m_windowStale && !whole) RestoreWindow();
        m_windowStale = false;
        if (autoDepth) AutoDepthInWindow(true);
        if (m_boundFrameBuffer != 0) {
          glBindFramebuffer(GL_FRAMEBUFFER, 0);
          m_boundFrameBuffer = 0;
        }
        m_flipHeight = static_cast<GLint>(m_height);
        ClipOrigin(GL_UPPER_LEFT);
        return true;
      } else {
        // The window changed its size: back to the backend's own target.
        LeaveWindow();
      }
    }
    if (autoDepth) AutoDepthInWindow(false);
    ClipOrigin(GL_LOWER_LEFT);
    if (target == BackBuffer() && ownDepth) {
      if (m_boundFrameBuffer != m_frameBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        m_boundFrameBuffer = m_frameBuffer;
      }
      return true;
    }
    GLuint colour = 0;
    GLint level = 0;
    if (!ColourTexture(target, &colour, &level)) return false;
    const GLuint depth = m_depthStencil != nullptr ? DepthBuffer(m_depthStencil) : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFrameBuffer);
    m_boundFrameBuffer = m_targetFrameBuffer;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, level);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The clip origin of the draws: upper left for the window (stored bottom
  // row first, it then holds what a target stored top row first holds, with
  // the same rasteriser rules and winding) or GL's lower left. Left alone
  // where GL has no clip control (the back buffer then stays offscreen).
  void ClipOrigin(GLenum origin) {
    if (m_clipOrigin == origin || !m_clipControl) return;
    glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
    m_clipOrigin = origin;
  }

  // A target's GL pixels into its block (made where it was not), in its
  // format. The back buffer drawn in the window comes from there (or from
  // the copy kept through the last swap), bottom row first.
  void ReadBack(CNullSurface* surface) {
    if (!m_ready || !IsTarget(surface)) return;
    MakeCurrent();
    const bool window = m_direct && surface == BackBuffer();
    GLuint colour = 0;
    GLint level = 0;
    if (!window && !ColourTexture(surface, &colour, &level)) return;
    const UINT targetWidth = surface->m_desc.Width;
    const UINT targetHeight = surface->m_desc.Height;
    // The window's pixels kept through the last swap are read as they are.
    std::vector<BYTE>& pixels = window && m_windowStale ? m_savedPixels : m_readPixels;
    pixels.resize(static_cast<size_t>(targetWidth) * targetHeight * 4);
    ForgetGlState();
    if (window && m_windowStale) {
      // already there
    } else if (window) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFrameBuffer);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, level);
    }
    if (!window || !m_windowStale) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, static_cast<GLsizei>(targetWidth), static_cast<GLsizei>(targetHeight), GL_BGRA,
                   GL_UNSIGNED_BYTE, pixels.data());
    }
    if (!window) glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    SNullImage& image = surface->m_image;
    BYTE* const bits = image.Bits();
    const UINT bytes = XxxD3DFormatBitsPerPixel(image.format) / 8;
    const UINT width = std::min(image.width, targetWidth);
    const UINT height = std::min(image.height, targetHeight);
    for (UINT y = 0; y < height; ++y) {
      const UINT stored = window ? targetHeight - 1 - y : y;
      const BYTE* source = pixels.data() + static_cast<size_t>(stored) * targetWidth * 4;
      BYTE* row = bits + static_cast<size_t>(y) * image.pitch;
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

  // A framebuffer of its own around the GL depth-stencil buffer of a depth
  // surface, for copies between it and the CPU copy; 0 when the surface has
  // no GL buffer yet (its CPU copy is all there is) or GL refuses.
  GLuint DepthOnlyFrameBuffer(CNullSurface* depth, GLenum target) {
    GLuint buffer = depth == m_autoDepth.get() ? m_depth : 0;
    if (buffer == 0) {
      const auto found = m_depthBuffers.find(depth);
      if (found == m_depthBuffers.end()) return 0;
      buffer = found->second;
    }
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(target, frameBuffer);
    glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
    // Without a colour buffer (the call acts on the framebuffer bound there).
    if (target == GL_READ_FRAMEBUFFER) {
      glReadBuffer(GL_NONE);
    } else {
      glDrawBuffer(GL_NONE);
    }
    if (glCheckFramebufferStatus(target) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &frameBuffer);
      return 0;
    }
    return frameBuffer;
  }

  // A depth surface's GL depth and stencil into its CPU copy (rows top
  // first, as every target is stored).
  void ReadBackDepth(CNullSurface* depth) {
    if (!m_ready || depth->m_depth.empty()) return;
    depth->m_depthFilled = depth->m_stencilFilled = false;
    MakeCurrent();
    ForgetGlState();
    if (depth == m_autoDepth.get()) AutoDepthInWindow(false);
    const GLuint frameBuffer = DepthOnlyFrameBuffer(depth, GL_READ_FRAMEBUFFER);
    if (frameBuffer == 0) return;
    const UINT width = depth->m_desc.Width;
    const UINT height = depth->m_desc.Height;
    std::vector<GLuint> packed(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_DEPTH_STENCIL,
                 GL_UNSIGNED_INT_24_8, packed.data());
    glDeleteFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    for (size_t i = 0; i < packed.size(); ++i) {
      depth->m_depth[i] = static_cast<float>(packed[i] >> 8) / 16777215.0f;
      depth->m_stencil[i] = static_cast<BYTE>(packed[i] & 0xFF);
    }
  }

  // A depth surface's CPU copy into its GL depth and stencil, through a
  // depth texture blitted into the buffer.
  void UploadDepth(CNullSurface* depth) {
    if (!m_ready || depth->m_depth.empty()) return;
    MakeCurrent();
    ForgetGlState();
    if (depth == m_autoDepth.get()) AutoDepthInWindow(false);
    const GLuint target = DepthOnlyFrameBuffer(depth, GL_DRAW_FRAMEBUFFER);
    if (target == 0) return;
    const UINT width = depth->m_desc.Width;
    const UINT height = depth->m_desc.Height;
    std::vector<GLuint> packed(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < packed.size(); ++i) {
      const float z = std::clamp(depth->m_depth[i], 0.0f, 1.0f);
      packed[i] = static_cast<GLuint>(std::lround(z * 16777215.0f)) << 8 | depth->m_stencil[i];
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, packed.data());
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      glDisable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      glStencilMask(0xFF);
      glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0, static_cast<GLint>(width),
                        static_cast<GLint>(height), GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    }
    glDeleteFramebuffers(1, &source);
    glDeleteFramebuffers(1, &target);
    glDeleteTextures(1, &texture);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
  }

  // A target's block (a lock's) into its GL pixels (32-bit formats).
  void Upload(CNullSurface* surface) {
    const SNullImage& image = surface->m_image;
    if (!m_ready || XxxD3DFormatBitsPerPixel(image.format) != 32 || image.pitch % 4 != 0) return;
    MakeCurrent();
    GLuint colour = 0;
    GLint level = 0;
    if (!ColourTexture(surface, &colour, &level)) return;
    ForgetTextureUnits();
    glBindTexture(GL_TEXTURE_2D, colour);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.pitch / 4));
    if (image.bits.empty()) return;
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, static_cast<GLsizei>(image.width),
                    static_cast<GLsizei>(image.height), GL_BGRA, GL_UNSIGNED_BYTE, image.bits.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (m_direct && surface == BackBuffer()) {
      // The back buffer drawn in the window: the backend's own target
      // passes the pixels on (rows turned over).
      CopyWhole(m_frameBuffer, 0, GL_COLOR_BUFFER_BIT, true);
      m_windowStale = false;
    }
  }

 public:
  // Registers set to the values they hold already stay uploaded.
  HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override {
    // Which registers the call changes, known before it stores them.
    std::uint64_t changed[kShaderConstants / 64] = {};
    UINT end = startRegister;
    if (startRegister < kShaderConstants && data != nullptr) {
      end = std::min(kShaderConstants, startRegister + std::min(vector4fCount, kShaderConstants));
      for (UINT reg = startRegister; reg < end; ++reg) {
        if (std::memcmp(data + (reg - startRegister) * 4, m_constants + reg * 4, sizeof(float) * 4) != 0) {
          changed[reg / 64] |= std::uint64_t{1} << (reg % 64);
        }
      }
    }
    const HRESULT result = CCoreDevice::SetVertexShaderConstantF(startRegister, data, vector4fCount);
    if (SUCCEEDED(result)) {
      for (UINT reg = startRegister; reg < end; ++reg) {
        if ((changed[reg / 64] >> (reg % 64)) & 1u) m_shaderCache.ConstantsChanged(reg, 1);
      }
    }
    return result;
  }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    const HRESULT result = CCoreDevice::DrawPrimitive(type, startVertex, primitiveCount);
    if (SUCCEEDED(result)) {
      const SStream& stream = m_streams[0];
      DrawGl(type, primitiveCount, SGlVertices{stream.buffer, nullptr, stream.offset, stream.stride, startVertex});
    }
    return result;
  }

  // A triangle list is held back: the next draw, when nothing changed in
  // between and its indices follow on from the same base vertex, joins it,
  // so that ranges drawn alike (the materials of a mesh that share their
  // states) cost GL one draw. Anything that changes or reads what draws
  // depend on issues it first (Settle).
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override {
    const HRESULT result = CCoreDevice::DrawIndexedPrimitive(type, baseVertexIndex, minVertexIndex, numVertices,
                                                             startIndex, primitiveCount);
    if (FAILED(result)) return result;
    if (m_pending.held && type == D3DPT_TRIANGLELIST && m_pending.vertices.baseVertex == baseVertexIndex &&
        static_cast<ULONGLONG>(m_pending.vertices.startIndex) + 3ull * m_pending.primitiveCount == startIndex &&
        static_cast<ULONGLONG>(m_pending.primitiveCount) + primitiveCount <= m_config.caps.MaxPrimitiveCount) {
      m_pending.primitiveCount += primitiveCount;
      return result;
    }
    Settle();
    const SStream& stream = m_streams[0];
    SGlVertices vertices{stream.buffer, nullptr, stream.offset, stream.stride, 0};
    vertices.indexed = true;
    vertices.baseVertex = baseVertexIndex;
    vertices.startIndex = startIndex;
    if (type == D3DPT_TRIANGLELIST && m_ready) {
      m_pending = SGlPendingDraw{true, primitiveCount, vertices};
      return result;
    }
    DrawGl(type, primitiveCount, vertices);
    return result;
  }

  void Settle() override {
    if (!m_pending.held) return;
    m_pending.held = false;
    DrawGl(D3DPT_TRIANGLELIST, m_pending.primitiveCount, m_pending.vertices);
  }

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override {
    const HRESULT result = CCoreDevice::DrawPrimitiveUP(type, primitiveCount, vertexData, stride);
    if (SUCCEEDED(result)) DrawGl(type, primitiveCount, SGlVertices{nullptr, vertexData, 0, stride, 0});
    return result;
  }

  void BufferUnlocked(CNullTracked* buffer, const BYTE* bytes, UINT offset, UINT length, DWORD flags) override {
    Settle();
    if (!m_ready) return;
    const SGlBufferBytes kept = KeptBytes(buffer);
    auto found = m_buffers.find(buffer);
    if (bytes == nullptr) {
      // The lock handed out the GL buffer's mapped range.
      if (found == m_buffers.end()) return;
      MakeCurrent();
      glBindBuffer(GL_COPY_WRITE_BUFFER, found->second);
      glUnmapBuffer(GL_COPY_WRITE_BUFFER);
      return;
    }
    if ((flags & D3DLOCK_READONLY) != 0 || offset >= kept.length) return;
    // A buffer whose bytes are kept gets its GL buffer from them on first
    // use; one whose bytes are not needs it now.
    if (found == m_buffers.end() && kept.bytes != nullptr) return;
    MakeCurrent();
    const GLuint name = GlBuffer(buffer, kept.bytes, kept.length);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    length = std::min(length, kept.length - offset);
    // D3DLOCK_DISCARD counts on a dynamic buffer only (others keep their
    // bytes): a fresh store (draws still reading the old one keep it)
    // whose bytes are undefined but for the locked range, written below.
    if ((flags & D3DLOCK_DISCARD) != 0 && (kept.usage & D3DUSAGE_DYNAMIC) != 0) {
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(kept.length), nullptr, GL_DYNAMIC_DRAW);
    }
    if (length == 0) return;
    if ((flags & (D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD)) == D3DLOCK_NOOVERWRITE) {
      // The caller promises not to touch what pending draws read: no wait.
      void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, static_cast<GLsizeiptr>(length),
                                      GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
      if (mapped != nullptr) {
        std::memcpy(mapped, bytes, length);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        return;
      }
    }
    glBufferSubData(GL_COPY_WRITE_BUFFER, offset, static_cast<GLsizeiptr>(length), bytes);
  }

  // A lock of a buffer that GL alone holds maps the range: D3DLOCK_DISCARD
  // on a fresh store, D3DLOCK_NOOVERWRITE without waiting for the draws
  // (the caller promises not to touch what they read), else after them.
  BYTE* MapBuffer(CNullTracked* buffer, UINT offset, UINT length, DWORD flags) override {
    if (!m_ready) return nullptr;
    const SGlBufferBytes kept = KeptBytes(buffer);
    if (kept.bytes != nullptr || offset >= kept.length || length > kept.length - offset) return nullptr;
    MakeCurrent();
    const GLuint name = GlBuffer(buffer, nullptr, kept.length);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    GLbitfield access = 0;
    if (flags & D3DLOCK_READONLY) {
      access = GL_MAP_READ_BIT;
    } else if (flags & D3DLOCK_DISCARD) {
      // The driver gives a fresh store or waits, as suits it: a new store
      // made by glBufferData would be cleared first by some drivers.
      access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    } else if (flags & D3DLOCK_NOOVERWRITE) {
      access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
      access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    }
    return static_cast<BYTE*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, static_cast<GLsizeiptr>(length), access));
  }

  void FetchBuffer(CNullTracked* buffer, UINT offset, UINT length, BYTE* bytes) override {
    const auto found = m_buffers.find(buffer);
    if (!m_ready || found == m_buffers.end()) return;
    MakeCurrent();
    glBindBuffer(GL_COPY_WRITE_BUFFER, found->second);
    glGetBufferSubData(GL_COPY_WRITE_BUFFER, offset, static_cast<GLsizeiptr>(length), bytes);
  }

  // An additional swap chain shows its first back buffer in a window of
  // its own (made on its first Present, of the back buffer's size); a
  // hosted device shows its source rectangle in the canvas of its window
  // record.
  void SwapChainPresented(CNullSwapChain* swapChain, const RECT* sourceRect) override {
    Settle();
    if (!m_ready || swapChain->m_backBuffers.empty()) return;
    CNullSurface* back = swapChain->m_backBuffers.front().get();
    MakeCurrent();
    GLuint colour = 0;
    GLint level = 0;
    if (!ColourTexture(back, &colour, &level)) return;
    if (m_pHost != nullptr) {
      PresentInCanvas(swapChain->m_parameters.hDeviceWindow, back, colour, level, sourceRect);
      return;
    }
    SDL_Window*& window = m_chainWindows[swapChain];
    if (window == nullptr) {
      const Uint32 flags = SDL_WINDOW_OPENGL | (XxxGetD3DWindowsHidden() ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
      // Made like the device's window, so that its context draws there.
      CGlWindowAttributes attributes;
      if (!m_deepWindow) attributes.Restore();
      window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                static_cast<int>(back->m_desc.Width), static_cast<int>(back->m_desc.Height), flags);
      if (window == nullptr) return;
      AttachMessageWindow(window, swapChain->m_parameters.hDeviceWindow);
    }
    if (SDL_GL_MakeCurrent(window, m_context) != 0) {
      MakeCurrent();
      return;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    ForgetGlState();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFrameBuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, static_cast<GLint>(back->m_desc.Width), static_cast<GLint>(back->m_desc.Height), 0,
                      height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    MakeCurrent();
  }

  // The source rectangle (clipped to the back buffer; null or empty: all
  // of it) stretched over the canvas, rows turned over (the texture is
  // stored top row first), and the canvas swapped.
  void PresentInCanvas(HWND window, const CNullSurface* back, GLuint colour, GLint level, const RECT* sourceRect) {
    const LONG backWidth = static_cast<LONG>(back->m_desc.Width);
    const LONG backHeight = static_cast<LONG>(back->m_desc.Height);
    RECT source{0, 0, backWidth, backHeight};
    if (sourceRect != nullptr) {
      source.left = std::max<LONG>(sourceRect->left, 0);
      source.top = std::max<LONG>(sourceRect->top, 0);
      source.right = std::min<LONG>(sourceRect->right, backWidth);
      source.bottom = std::min<LONG>(sourceRect->bottom, backHeight);
      if (source.left >= source.right || source.top >= source.bottom) return;
    }
    int width = 0, height = 0;
    if (window == nullptr || !m_pHost->CanvasSize(window, &width, &height) || width <= 0 || height <= 0 ||
        !m_pHost->MakeCurrent(window)) {
      MakeCurrent();
      return;
    }
    ForgetGlState();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFrameBuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // (A rectangle of the canvas's size is copied pixel for pixel.)
    const bool same = source.right - source.left == width && source.bottom - source.top == height;
    glBlitFramebuffer(source.left, source.top, source.right, source.bottom, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_pHost->Swap(window);
    ForgetGlState();
  }

  void ObjectDestroyed(CNullTracked* object) override {
    Settle();
    const auto chain = m_chainWindows.find(object);
    if (chain != m_chainWindows.end()) {
      if (chain->second != nullptr) DetachMessageWindow(chain->second);
      if (chain->second != nullptr) SDL_DestroyWindow(chain->second);
      m_chainWindows.erase(chain);
      if (HasContext()) MakeCurrent();
    }
    if (!m_ready) return;
    m_shaderCache.ForgetShader(object->m_id);
    const auto buffer = m_buffers.find(object);
    if (buffer != m_buffers.end()) {
      MakeCurrent();
      ForgetVertexArraysOf(buffer->second);
      glDeleteBuffers(1, &buffer->second);
      ForgetNameMemos();
      m_buffers.erase(buffer);
    }
    const auto texture = m_glTextures.find(object);
    if (texture != m_glTextures.end()) {
      MakeCurrent();
      glDeleteTextures(1, &texture->second);
      m_baseLevels.erase(texture->second);
      ForgetTextureUnits();
      ForgetNameMemos();
      m_glTextures.erase(texture);
    }
    const auto depth = m_depthBuffers.find(object);
    if (depth != m_depthBuffers.end()) {
      MakeCurrent();
      glDeleteRenderbuffers(1, &depth->second);
      m_depthBuffers.erase(depth);
    }
  }

 private:
  // Where a draw's vertices come from: a vertex buffer or the caller's
  // memory, and for indexed draws the index range.
  struct SGlVertices {
    CNullVertexBuffer* buffer;
    const void* memory;
    UINT offset;
    UINT stride;
    UINT startVertex;
    bool indexed = false;
    INT baseVertex = 0;
    UINT startIndex = 0;
  };

  // The values of the generated programs' uniforms (besides uC and the
  // samplers) for one draw.
  struct SGlUniforms {
    float worldView[16], world[16], projection[16], viewport[4];
    float texMatrix[XXX_GL_STAGES][16], constant[XXX_GL_STAGES][4], bump[XXX_GL_STAGES][4],
        luminance[XXX_GL_STAGES][2];
    float factor[4], alphaRef, fogColour[4], fog[3];
    GLint fogFromW;
    float pixelConstants[kPixelShaderConstants * 4];
    float ambient[4];
    GLint lightCount, lightType[8];
    float lightPosition[8][3], lightDirection[8][3], lightAmbient[8][4], lightRange[8], lightAttenuation[8][3],
        lightSpot[8][3];
  };

  // The translated pixel shader of the draw being made, or null.
  const SXxxGlPixelShader* m_drawPixelShader = nullptr;

  struct SGlProgram {
    GLuint program = 0;
    GLint world = -1, ambient = -1, lightCount = -1, lightType = -1, lightPosition = -1, lightDirection = -1,
          lightAmbient = -1, lightRange = -1, lightAttenuation = -1, lightSpot = -1;
    GLint worldView = -1, projection = -1, viewport = -1, texMatrix = -1, factor = -1, constant = -1,
          bumpMatrix = -1, bumpLuminance = -1, alphaRef = -1, fogColour = -1, fog = -1;
    GLint shaderConstants = -1;  // uC (or uH) of a translated vertex shader
    GLint pixelConstants = -1;   // uPC of a translated pixel shader
    GLint fogFromW = -1;
    // A translation's program with its constants split: each register's
    // element of uH (-1: from the draw block), and the registers it reads
    // from the block.
    bool split = false;
    std::array<std::int16_t, kShaderConstants> slots{};
    std::uint64_t blockConstants[kShaderConstants / 64] = {};
    // What the program's uniforms hold (uniforms are the program's own
    // state): an upload only where a value differs.
    bool heldKnown = false;
    SGlUniforms held{};
  };

  // A program looked up by its keys' words.
  struct SGlProgramMemo {
    std::vector<DWORD> words;
    SGlProgram* program = nullptr;
  };

  // What a vertex array object holds: the inputs fed (the translation, or
  // null for the fixed-function path), the declaration, every stream's
  // buffer, offset and stride that the declaration reads, the index buffer.
  struct SGlVertexArrayKey {
    const void* inputs;
    std::uint64_t declaration;
    GLuint indices;
    GLuint buffers[kMaxStreams];
    UINT offsets[kMaxStreams];
    UINT strides[kMaxStreams];
    bool operator==(const SGlVertexArrayKey& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
  };
  struct SGlVertexArrayHash {
    std::size_t operator()(const SGlVertexArrayKey& key) const {
      // Word by word (the key is zeroed before it is filled, so its
      // padding is too): a draw looks its array up every time.
      static_assert(sizeof(SGlVertexArrayKey) % sizeof(std::uint64_t) == 0);
      std::uint64_t hash = 14695981039346656037ull;
      for (std::size_t at = 0; at < sizeof key; at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(&key) + at, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
        hash ^= hash >> 29;
      }
      return static_cast<std::size_t>(hash);
    }
  };
  // More vertex arrays than this and the cache starts over.
  static constexpr std::size_t kMaxVertexArrays = 4096;

  // The vertex arrays that read the GL buffer go (before it is deleted).
  void ForgetVertexArraysOf(GLuint buffer) {
    for (auto it = m_vertexArrays.begin(); it != m_vertexArrays.end();) {
      const SGlVertexArrayKey& key = it->first;
      bool reads = key.indices == buffer;
      for (UINT stream = 0; stream < kMaxStreams && !reads; ++stream) reads = key.buffers[stream] == buffer;
      if (!reads) {
        ++it;
        continue;
      }
      if (m_boundVertexArray == it->second) m_boundVertexArray = kGlUnknown;
      if (m_lastVertexArray == it->second) m_lastVertexArray = 0;
      glDeleteVertexArrays(1, &it->second);
      it = m_vertexArrays.erase(it);
    }
  }

  void CreateDrawingObjects() {
    MakeCurrent();
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_memoryVertices);
    glGenSamplers(XXX_GL_STAGES, m_samplers);
    glGenFramebuffers(1, &m_targetFrameBuffer);
    glGenFramebuffers(1, &m_readFrameBuffer);
    m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    m_mirrorOnce = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                   epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp");
  }

  void DestroyDrawingObjects() {
    for (auto& entry : m_vertexArrays) glDeleteVertexArrays(1, &entry.second);
    m_vertexArrays.clear();
    m_lastVertexArray = 0;
    m_programMemo.clear();
    m_lastProgramKnown = false;
    m_baseLevels.clear();
    ForgetGlState();
    for (auto& entry : m_buffers) glDeleteBuffers(1, &entry.second);
    for (auto& entry : m_glTextures) glDeleteTextures(1, &entry.second);
    for (auto& entry : m_depthBuffers) glDeleteRenderbuffers(1, &entry.second);
    m_depthBuffers.clear();
    if (m_targetFrameBuffer != 0) glDeleteFramebuffers(1, &m_targetFrameBuffer);
    if (m_readFrameBuffer != 0) glDeleteFramebuffers(1, &m_readFrameBuffer);
    m_targetFrameBuffer = m_readFrameBuffer = 0;
    for (auto& entry : m_programs) glDeleteProgram(entry.second.program);
    m_shaderCache.ForgetPrograms();
    if (m_drawBlock != 0) glDeleteBuffers(1, &m_drawBlock);
    m_drawBlock = 0;
    m_drawBlockKnown = false;
    m_buffers.clear();
    m_glTextures.clear();
    ForgetNameMemos();
    m_programs.clear();
    if (m_vao != 0) glDeleteVertexArrays(1, &m_vao);
    if (m_gammaProgram != 0) glDeleteProgram(m_gammaProgram);
    if (m_gammaRamp != 0) glDeleteTextures(1, &m_gammaRamp);
    m_gammaProgram = m_gammaRamp = 0;
    if (m_memoryVertices != 0) glDeleteBuffers(1, &m_memoryVertices);
    glDeleteSamplers(XXX_GL_STAGES, m_samplers);
    m_vao = m_memoryVertices = 0;
  }

  // The last GL names GlBuffer and GlTexture gave, kept until an object's
  // name goes.
  struct SGlNameMemo {
    const CNullTracked* key = nullptr;
    GLuint name = 0;
  };
  void ForgetNameMemos() {
    m_bufferMemos[0] = m_bufferMemos[1] = m_textureMemo = SGlNameMemo{};
  }

  // A buffer's length and the bytes it keeps in memory (null where GL alone
  // holds them).
  struct SGlBufferBytes {
    const BYTE* bytes = nullptr;
    UINT length = 0;
    DWORD usage = 0;
  };
  static SGlBufferBytes KeptBytes(CNullTracked* buffer) {
    if (auto* vertices = dynamic_cast<CNullVertexBuffer*>(buffer)) {
      return {vertices->m_keepsBytes ? vertices->m_bytes.data() : nullptr, vertices->m_length, vertices->m_usage};
    }
    if (auto* indices = dynamic_cast<CNullIndexBuffer*>(buffer)) {
      return {indices->m_keepsBytes ? indices->m_bytes.data() : nullptr, indices->m_length, indices->m_usage};
    }
    return {};
  }
  template <class B>
  GLuint GlBufferOf(B* buffer) {
    return GlBuffer(buffer, buffer->m_keepsBytes ? buffer->m_bytes.data() : nullptr, buffer->m_length);
  }

  // The GL buffer of a vertex or index buffer, made on first use with its
  // CPU copy (bytes, length of them) or zeros; later unlocks upload what
  // they changed.
  GLuint GlBuffer(CNullTracked* key, const BYTE* bytes, UINT length) {
    // A draw asks for its index and vertex buffers: the last two answers
    // are kept.
    for (const SGlNameMemo& memo : m_bufferMemos) {
      if (memo.key == key) return memo.name;
    }
    const auto found = m_buffers.find(key);
    if (found != m_buffers.end()) {
      m_bufferMemos[m_nextBufferMemo++ % 2] = SGlNameMemo{key, found->second};
      return found->second;
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    std::vector<BYTE> zeros;
    if (bytes == nullptr) {
      zeros.assign(length, 0);
      bytes = zeros.data();
    }
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), bytes, GL_DYNAMIC_DRAW);
    m_buffers.emplace(key, name);
    return name;
  }

  // The GL texture of a texture, made on first use with every level's
  // block (zeros for a level without one); later unlocks upload their level.
  GLuint GlTexture(CNullTexture* texture) {
    if (m_textureMemo.key == texture) return m_textureMemo.name;
    const auto found = m_glTextures.find(texture);
    if (found != m_glTextures.end()) {
      m_textureMemo = SGlNameMemo{texture, found->second};
      return found->second;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    ForgetTextureUnits();
    m_baseLevels.erase(name);
    glBindTexture(GL_TEXTURE_2D, name);
    const auto levels = static_cast<GLint>(texture->m_levels.size());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(0, levels - 1));
    if (!texture->m_levels.empty()) XxxGlSetTextureSwizzle(texture->m_levels.front()->m_desc.Format);
    for (GLint level = 0; level < levels; ++level) {
      XxxGlUploadTextureLevel(texture->m_levels[static_cast<size_t>(level)]->m_image, level, m_s3tc);
    }
    m_glTextures.emplace(texture, name);
    return name;
  }

  void UploadTextureLevel(CNullSurface* surface) {
    auto* texture = dynamic_cast<CNullTexture*>(surface->m_container);
    if (texture == nullptr) return;
    const auto found = m_glTextures.find(texture);
    if (found == m_glTextures.end()) {
      // A texture whose pixels GL alone holds is made now, this level from
      // the lock's block; one that keeps them is made on first use.
      if (!surface->m_keepsImage) {
        MakeCurrent();
        GlTexture(texture);
      }
      return;
    }
    for (size_t level = 0; level < texture->m_levels.size(); ++level) {
      if (texture->m_levels[level].get() != surface) continue;
      MakeCurrent();
      ForgetTextureUnits();
      glBindTexture(GL_TEXTURE_2D, found->second);
      XxxGlUploadTextureLevel(surface->m_image, static_cast<GLint>(level), m_s3tc);
    }
  }

  // A level of a texture that GL alone holds, read back into the lock's
  // block (zeros while GL has no texture yet).
  void FetchTextureLevel(CNullSurface* surface) {
    auto* texture = dynamic_cast<CNullTexture*>(surface->m_container);
    if (!m_ready || texture == nullptr) return;
    const auto found = m_glTextures.find(texture);
    if (found == m_glTextures.end()) return;
    for (size_t level = 0; level < texture->m_levels.size(); ++level) {
      if (texture->m_levels[level].get() != surface) continue;
      MakeCurrent();
      ForgetTextureUnits();
      glBindTexture(GL_TEXTURE_2D, found->second);
      XxxGlFetchTextureLevel(&surface->m_image, static_cast<GLint>(level));
    }
  }

  const D3DMATRIX& Transform(DWORD state) const {
    static const D3DMATRIX kIdentity = [] {
      D3DMATRIX m{};
      m._11 = m._22 = m._33 = m._44 = 1.0f;
      return m;
    }();
    for (const auto& entry : m_transforms) {
      if (entry.first == state) return entry.second;
    }
    return kIdentity;
  }

  static D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX product{};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
        product.m[i][j] = sum;
      }
    }
    return product;
  }

  bool TargetHasAlpha() const {
    const CNullSurface* target = RenderTarget0();
    const D3DFORMAT format = target != nullptr ? target->m_desc.Format : D3DFMT_X8R8G8B8;
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8B8G8R8;
  }

  void ApplyStates(bool pretransformed, const SXxxGlPixelKey& pixelKey) {
    // Only a blend enabled asks whether the pixels are opaque.
    const bool opaque = m_renderStates[D3DRS_ALPHABLENDENABLE] != 0 && PixelAlphaIsOne(pixelKey);
    XxxGlApplyRenderStates(m_renderStates, m_viewport, pretransformed, m_depthStencil != nullptr, TargetHasAlpha(),
                           m_flipHeight, &m_stateRecord, opaque);
  }

  // Whether every pixel the stages make has alpha 1: the textures of the
  // stages that read one give alpha 1 (their format has none and they are
  // not sampled off their edge into a border colour).
  bool PixelAlphaIsOne(const SXxxGlPixelKey& key) const {
    unsigned opaqueTextures = 0;
    for (UINT stage = 0; stage < key.stages && stage < XXX_GL_STAGES; ++stage) {
      const CNullTexture* texture = m_textures[stage];
      if (texture == nullptr || texture->m_levels.empty()) continue;
      const DWORD* ss = m_samplerStates[stage];
      if (ss[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER || ss[D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER) continue;
      if (XxxGlTextureReadsOpaque(texture->m_levels[0]->m_desc.Format)) opaqueTextures |= 1u << stage;
    }
    return XxxGlPixelAlphaIsOne(key, opaqueTextures, (m_renderStates[D3DRS_TEXTUREFACTOR] >> 24) == 0xFFu);
  }

  // The sampler of the stage whose texture (GL name) is bound on its unit.
  void ApplySampler(UINT stage, CNullTexture* texture, GLuint name) {
    const DWORD* ss = m_samplerStates[stage];
    XxxGlApplySamplerStates(m_samplers[stage], ss, m_mirrorOnce, &m_samplerRecords[stage]);
    if (m_unitSamplers[stage] != m_samplers[stage]) {
      glBindSampler(stage, m_samplers[stage]);
      m_unitSamplers[stage] = m_samplers[stage];
    }
    // The largest level a sampler may use is a property of the texture in GL.
    const auto last = static_cast<GLint>(texture->m_levels.size()) - 1;
    const GLint base = std::min<GLint>(static_cast<GLint>(ss[D3DSAMP_MAXMIPLEVEL]), std::max(0, last));
    const auto known = m_baseLevels.find(name);
    if (known == m_baseLevels.end() || known->second != base) {
      ActiveUnit(stage);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
      m_baseLevels[name] = base;
    }
  }

  // What the draws keep bound in the context, so that a draw sends only
  // what differs from the draw before.
  static constexpr GLuint kGlUnknown = ~0u;

  void ForgetTextureUnits() {
    m_activeUnit = kGlUnknown;
    for (GLuint& name : m_unitTextures) name = kGlUnknown;
  }

  // Everything the draws bind or set is sent again on the next draw.
  void ForgetGlState() {
    m_stateRecord.Forget();
    ForgetTextureUnits();
    for (GLuint& name : m_unitSamplers) name = kGlUnknown;
    m_boundProgram = m_boundVertexArray = m_boundFrameBuffer = m_clipOrigin = kGlUnknown;
    m_drawBlockBound = false;
  }

  // Code outside the device changed the context's state: forget it.
  void CheckContextEpoch() {
    const std::uint64_t epoch = XxxGlContextStateEpoch();
    if (epoch == m_contextEpoch) return;
    m_contextEpoch = epoch;
    ForgetGlState();
  }

  void ActiveUnit(UINT stage) {
    if (m_activeUnit == stage) return;
    glActiveTexture(GL_TEXTURE0 + stage);
    m_activeUnit = stage;
  }

  void UseProgram(GLuint program) {
    if (m_boundProgram == program) return;
    glUseProgram(program);
    m_boundProgram = program;
  }

  void BindVertexArray(GLuint array) {
    if (m_boundVertexArray == array) return;
    glBindVertexArray(array);
    m_boundVertexArray = array;
  }

  SGlProgram* Program(const SXxxGlVertexKey& vertexKey, const SXxxGlPixelKey& pixelKey) {
    return LinkedProgram(XxxGlVertexKeyText(vertexKey) + "|" + XxxGlPixelKeyText(pixelKey),
                         [&vertexKey] { return XxxGlVertexProgram(vertexKey); }, pixelKey);
  }

  // The program of a draw through the fixed-function vertex path (shader
  // null) or through a shader's translation, looked up by the keys' words:
  // the key text is built (and the program linked) only the first time.
  SGlProgram* DrawProgram(const SXxxGlTranslatedShader* shader, const SXxxGlVertexKey& vertexKey,
                          const SXxxGlPixelKey& pixelKey) {
    std::vector<DWORD>& words = m_programWords;
    words.clear();
    const auto address = reinterpret_cast<std::uintptr_t>(shader);
    words.push_back(static_cast<DWORD>(address));
    words.push_back(static_cast<DWORD>(static_cast<std::uint64_t>(address) >> 32));
    if (shader == nullptr) {
      XxxGlAppendVertexKeyWords(vertexKey, &words);
    } else {
      words.push_back(m_shaderCache.SplitOf(shader).generation);
    }
    XxxGlAppendPixelKeyWords(pixelKey, &words);
    // Draw after draw with the same keys: the program of the draw before.
    if (m_lastProgramKnown && words == m_lastProgramWords) return m_lastProgram;
    SGlProgram* const program = MemoProgram(shader, vertexKey, pixelKey, words);
    m_lastProgramWords = words;
    m_lastProgram = program;
    m_lastProgramKnown = true;
    return program;
  }

  // DrawProgram's look-up of the key words (the draw's words).
  SGlProgram* MemoProgram(const SXxxGlTranslatedShader* shader, const SXxxGlVertexKey& vertexKey,
                          const SXxxGlPixelKey& pixelKey, const std::vector<DWORD>& words) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const DWORD word : words) {
      hash ^= word;
      hash *= 1099511628211ull;
    }
    const auto found = m_programMemo.find(hash);
    if (found != m_programMemo.end() && found->second.words == words) return found->second.program;
    SGlProgram* program = nullptr;
    if (shader != nullptr) {
      const std::vector<DWORD>& tokens = m_vertexShader->m_tokens;
      const CXxxGlShaderCache::SSplit& split = m_shaderCache.SplitOf(shader);
      const std::uint64_t* hot = split.split ? split.hot : nullptr;
      std::string key =
          "vs:" + std::string(reinterpret_cast<const char*>(tokens.data()), tokens.size() * sizeof(DWORD)) + "|" +
          XxxGlPixelKeyText(pixelKey);
      if (hot != nullptr) {
        char words[80];
        std::snprintf(words, sizeof words, "|hot %016llx%016llx%016llx%016llx", static_cast<unsigned long long>(hot[0]),
                      static_cast<unsigned long long>(hot[1]), static_cast<unsigned long long>(hot[2]),
                      static_cast<unsigned long long>(hot[3]));
        key += words;
      }
      program = LinkedProgram(key, [shader, hot] { return XxxGlDrawProgramText(*shader, hot, nullptr); }, pixelKey);
      if (program != nullptr) PlaceConstants(*shader, hot, program);
    } else {
      program = Program(vertexKey, pixelKey);
    }
    // Two keys of one hash: the first keeps the place, the other takes the
    // long way every time.
    if (found == m_programMemo.end()) m_programMemo.emplace(hash, SGlProgramMemo{words, program});
    return program;
  }

  // Where a translation's program reads each float constant: with hot, the
  // registers of hot it reads from uH in ascending order and the others
  // from the draw block; without, every one from uC.
  static void PlaceConstants(const SXxxGlTranslatedShader& shader, const std::uint64_t* hot, SGlProgram* program) {
    program->split = hot != nullptr && !shader.relativeConstants;
    program->slots.fill(-1);
    std::fill(std::begin(program->blockConstants), std::end(program->blockConstants), std::uint64_t{0});
    if (!program->split) return;
    std::int16_t next = 0;
    for (UINT reg = 0; reg < kShaderConstants; ++reg) {
      const std::uint64_t bit = std::uint64_t{1} << (reg % 64);
      if ((shader.constantsRead[reg / 64] & bit) == 0) continue;
      if ((hot[reg / 64] & bit) != 0) {
        program->slots[reg] = next++;
      } else {
        program->blockConstants[reg / 64] |= bit;
      }
    }
  }

  // The draw block as the program reads it: the viewport and fog switch of
  // this draw and the registers it reads from the block, written whole
  // (into fresh storage, so that draws still queued keep theirs) where any
  // of them changed.
  void UpdateDrawBlock(const SGlProgram& program) {
    const SGlUniforms& u = m_uniforms;
    bool stale = !m_drawBlockKnown || std::memcmp(m_drawBlockViewport, u.viewport, sizeof u.viewport) != 0 ||
                 m_drawBlockFog != u.fogFromW || m_shaderCache.BlockStale(program.blockConstants);
    if (m_drawBlock == 0) {
      glGenBuffers(1, &m_drawBlock);
      m_drawBlockBound = false;
      stale = true;
    }
    if (stale) {
      std::array<std::uint8_t, XXX_GL_DRAW_BLOCK_BYTES> bytes{};
      std::memcpy(bytes.data(), u.viewport, sizeof u.viewport);
      const GLint fog[4] = {u.fogFromW, 0, 0, 0};
      std::memcpy(bytes.data() + 16, fog, sizeof fog);
      std::memcpy(bytes.data() + 32, m_constants, sizeof(float) * 4 * kShaderConstants);
      glBindBuffer(GL_UNIFORM_BUFFER, m_drawBlock);
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
      m_shaderCache.BlockWritten();
      std::memcpy(m_drawBlockViewport, u.viewport, sizeof u.viewport);
      m_drawBlockFog = u.fogFromW;
      m_drawBlockKnown = true;
    }
    if (!m_drawBlockBound) {
      glBindBufferBase(GL_UNIFORM_BUFFER, XXX_GL_DRAW_BLOCK_BINDING, m_drawBlock);
      m_drawBlockBound = true;
    }
  }

  // The cached program of a key, linked from the vertex text and the pixel
  // path on first use.
  SGlProgram* LinkedProgram(const std::string& key, const std::function<std::string()>& vertexText,
                            const SXxxGlPixelKey& pixelKey) {
    const auto found = m_programs.find(key);
    if (found != m_programs.end()) return found->second.program != 0 ? &found->second : nullptr;
    SGlProgram program;
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexText());
    const GLuint pixel = CompileShader(GL_FRAGMENT_SHADER, XxxGlPixelProgram(pixelKey));
    if (vertex != 0 && pixel != 0) {
      program.program = glCreateProgram();
      glAttachShader(program.program, vertex);
      glAttachShader(program.program, pixel);
      glBindFragDataLocation(program.program, 0, "oColour");
      program.program = XxxGlLinkProgram(program.program, nullptr);
    }
    if (vertex != 0) glDeleteShader(vertex);
    if (pixel != 0) glDeleteShader(pixel);
    if (program.program != 0) {
      const GLuint p = program.program;
      program.worldView = glGetUniformLocation(p, "uWorldView");
      program.world = glGetUniformLocation(p, "uWorld");
      program.ambient = glGetUniformLocation(p, "uAmbient");
      program.lightCount = glGetUniformLocation(p, "uLightCount");
      program.lightType = glGetUniformLocation(p, "uLightType");
      program.lightPosition = glGetUniformLocation(p, "uLightPosition");
      program.lightDirection = glGetUniformLocation(p, "uLightDirection");
      program.lightAmbient = glGetUniformLocation(p, "uLightAmbient");
      program.lightRange = glGetUniformLocation(p, "uLightRange");
      program.lightAttenuation = glGetUniformLocation(p, "uLightAttenuation");
      program.lightSpot = glGetUniformLocation(p, "uLightSpot");
      program.projection = glGetUniformLocation(p, "uProjection");
      program.viewport = glGetUniformLocation(p, "uViewport");
      program.texMatrix = glGetUniformLocation(p, "uTexMatrix");
      program.factor = glGetUniformLocation(p, "uFactor");
      program.constant = glGetUniformLocation(p, "uConstant");
      program.bumpMatrix = glGetUniformLocation(p, "uBumpMatrix");
      program.bumpLuminance = glGetUniformLocation(p, "uBumpLuminance");
      program.alphaRef = glGetUniformLocation(p, "uAlphaRef");
      program.fogColour = glGetUniformLocation(p, "uFogColour");
      program.fog = glGetUniformLocation(p, "uFog");
      program.pixelConstants = glGetUniformLocation(p, "uPC");
      program.shaderConstants = glGetUniformLocation(p, "uC");
      if (program.shaderConstants < 0) program.shaderConstants = glGetUniformLocation(p, "uH");
      const GLuint block = glGetUniformBlockIndex(p, XXX_GL_DRAW_BLOCK);
      if (block != GL_INVALID_INDEX) glUniformBlockBinding(p, block, XXX_GL_DRAW_BLOCK_BINDING);
      program.fogFromW = glGetUniformLocation(p, "uFogFromW");
      UseProgram(p);
      for (UINT stage = 0; stage < XXX_GL_STAGES; ++stage) {
        const GLint sampler = glGetUniformLocation(p, ("uSampler" + std::to_string(stage)).c_str());
        if (sampler >= 0) glUniform1i(sampler, static_cast<GLint>(stage));
      }
    }
    // A program that does not build is remembered too, so that the draws
    // that need it are skipped without compiling again.
    const auto inserted = m_programs.emplace(key, program).first;
    return inserted->second.program != 0 ? &inserted->second : nullptr;
  }

  static GLuint CompileShader(GLenum kind, const std::string& text) {
    std::string log;
    const GLuint shader = XxxGlCompileShader(kind, text, &log);
    if (shader == 0) SDL_Log("generated shader did not compile: %s", log.c_str());
    return shader;
  }

  // The normal of the fixed-function formats that carry one, for the
  // generated texture coordinates.
  static void BindNormal(const SXxxGlVertexLayout& layout, GLsizei stride, size_t base) {
    if (layout.normal) {
      glEnableVertexAttribArray(XXX_GL_NORMAL_ATTRIBUTE);
      glVertexAttribPointer(XXX_GL_NORMAL_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + layout.normalOffset));
    } else {
      glDisableVertexAttribArray(XXX_GL_NORMAL_ATTRIBUTE);
    }
  }

  // The keys of the programs for the current states.
  void BuildKeys(const SXxxGlVertexLayout& layout, SXxxGlVertexKey* vertexKey, SXxxGlPixelKey* pixelKey) const {
    vertexKey->layout = layout;
    const DWORD* renderStates = m_renderStates;
    if (renderStates[D3DRS_LIGHTING] && !layout.rhw) {
      vertexKey->lighting = true;
      // Without COLORVERTEX every material colour is the (unset) material.
      const bool vertexColours = renderStates[D3DRS_COLORVERTEX] != 0;
      vertexKey->diffuseSource = vertexColours ? renderStates[D3DRS_DIFFUSEMATERIALSOURCE] : D3DMCS_MATERIAL;
      vertexKey->ambientSource = vertexColours ? renderStates[D3DRS_AMBIENTMATERIALSOURCE] : D3DMCS_MATERIAL;
      vertexKey->emissiveSource = vertexColours ? renderStates[D3DRS_EMISSIVEMATERIALSOURCE] : D3DMCS_MATERIAL;
    }
    UINT stages = 0;
    if (m_drawPixelShader != nullptr) {
      // The shader decides what the stages compute; their textures,
      // coordinate sets and transforms still count.
      stages = std::min<UINT>(m_drawPixelShader->stages, XXX_GL_STAGES);
      pixelKey->pixelShader = m_drawPixelShader;
    } else {
      while (stages < XXX_GL_STAGES && m_stageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++stages;
    }
    vertexKey->stages = pixelKey->stages = stages;
    vertexKey->normalizeNormals = renderStates[D3DRS_NORMALIZENORMALS] != 0;
    vertexKey->localViewer = renderStates[D3DRS_LOCALVIEWER] != 0;
    for (UINT stage = 0; stage < stages; ++stage) {
      const DWORD* ts = m_stageStates[stage];
      vertexKey->coordSet[stage] = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      vertexKey->coordGen[stage] = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
      vertexKey->transform[stage] = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
      SXxxGlPixelStage& ps = pixelKey->stage[stage];
      ps.texture = m_textures[stage] != nullptr;
      if (m_drawPixelShader != nullptr) continue;
      ps.colourOp = ts[D3DTSS_COLOROP];
      ps.colourArg[0] = ts[D3DTSS_COLORARG0];
      ps.colourArg[1] = ts[D3DTSS_COLORARG1];
      ps.colourArg[2] = ts[D3DTSS_COLORARG2];
      ps.alphaOp = ts[D3DTSS_ALPHAOP];
      ps.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
      ps.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
      ps.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
      ps.result = ts[D3DTSS_RESULTARG];
      const DWORD count = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
      if ((ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0 && count >= 2 && count <= 4) {
        ps.projected = true;
        ps.projectDivisor = count - 1;
      }
    }
    const DWORD* rs = m_renderStates;
    pixelKey->alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
    pixelKey->specular = rs[D3DRS_SPECULARENABLE] != 0 && m_drawPixelShader == nullptr;
    if (rs[D3DRS_FOGENABLE]) {
      if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
        pixelKey->fogMode = rs[D3DRS_FOGTABLEMODE];
      } else if (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE) {
        pixelKey->fogMode = rs[D3DRS_FOGVERTEXMODE];
      } else {
        pixelKey->fogFromVertex = true;
      }
    }
    // An alpha test that passes every pixel the stages make is left out, so
    // that the program does not discard (a program that may discard keeps
    // the rasteriser from testing and writing depth before it runs).
    if (pixelKey->alphaFunc != 0 && XxxGlAlphaTestPassesOpaque(pixelKey->alphaFunc, rs[D3DRS_ALPHAREF]) &&
        (pixelKey->alphaFunc == D3DCMP_ALWAYS || PixelAlphaIsOne(*pixelKey))) {
      pixelKey->alphaFunc = 0;
    }
  }

  // The uniforms of a draw, uploaded where they differ from what the
  // program holds. fog, when given, replaces the fog states (start, end,
  // density); fogFromW is uFogFromW of a translated shader.
  void SetUniforms(SGlProgram& program, const float* fog = nullptr, GLint fogFromW = 0) {
    SGlUniforms& u = m_uniforms;
    const DWORD* rs = m_renderStates;
    // Only what the program reads is worked out (a translated vertex
    // shader reads none of the transforms).
    if (program.worldView >= 0) {
      const D3DMATRIX worldView = Multiply(Transform(D3DTS_WORLD), Transform(D3DTS_VIEW));
      std::memcpy(u.worldView, &worldView.m[0][0], sizeof u.worldView);
    }
    if (program.world >= 0) std::memcpy(u.world, &Transform(D3DTS_WORLD).m[0][0], sizeof u.world);
    if (program.projection >= 0) {
      std::memcpy(u.projection, &Transform(D3DTS_PROJECTION).m[0][0], sizeof u.projection);
    }
    u.viewport[0] = static_cast<float>(m_viewport.X);
    u.viewport[1] = static_cast<float>(m_viewport.Y);
    u.viewport[2] = static_cast<float>(std::max<DWORD>(1, m_viewport.Width));
    u.viewport[3] = static_cast<float>(std::max<DWORD>(1, m_viewport.Height));
    const bool stageUniforms =
        program.texMatrix >= 0 || program.constant >= 0 || program.bumpMatrix >= 0 || program.bumpLuminance >= 0;
    for (UINT stage = 0; stageUniforms && stage < XXX_GL_STAGES; ++stage) {
      const DWORD* ts = m_stageStates[stage];
      if (program.texMatrix >= 0) {
        std::memcpy(u.texMatrix[stage], &Transform(D3DTS_TEXTURE0 + stage).m[0][0], sizeof u.texMatrix[stage]);
      }
      if (program.constant >= 0) XxxGlColourOf(ts[D3DTSS_CONSTANT], u.constant[stage]);
      if (program.bumpMatrix >= 0) {
        u.bump[stage][0] = XxxGlStateFloat(ts[D3DTSS_BUMPENVMAT00]);
        u.bump[stage][1] = XxxGlStateFloat(ts[D3DTSS_BUMPENVMAT01]);
        u.bump[stage][2] = XxxGlStateFloat(ts[D3DTSS_BUMPENVMAT10]);
        u.bump[stage][3] = XxxGlStateFloat(ts[D3DTSS_BUMPENVMAT11]);
      }
      if (program.bumpLuminance >= 0) {
        u.luminance[stage][0] = XxxGlStateFloat(ts[D3DTSS_BUMPENVLSCALE]);
        u.luminance[stage][1] = XxxGlStateFloat(ts[D3DTSS_BUMPENVLOFFSET]);
      }
    }
    if (program.factor >= 0) XxxGlColourOf(rs[D3DRS_TEXTUREFACTOR], u.factor);
    u.alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    if (program.fogColour >= 0) XxxGlColourOf(rs[D3DRS_FOGCOLOR], u.fogColour);
    if (program.fog < 0) {
      // Not read by the program: nothing to work out.
    } else if (fog != nullptr) {
      std::memcpy(u.fog, fog, sizeof u.fog);
    } else {
      u.fog[0] = XxxGlStateFloat(rs[D3DRS_FOGSTART]);
      u.fog[1] = XxxGlStateFloat(rs[D3DRS_FOGEND]);
      u.fog[2] = XxxGlStateFloat(rs[D3DRS_FOGDENSITY]);
    }
    u.fogFromW = fogFromW;
    if (program.pixelConstants >= 0) std::memcpy(u.pixelConstants, m_pixelConstants, sizeof u.pixelConstants);
    if (program.lightCount >= 0) FillLightUniforms(&u);

    const bool all = !program.heldKnown;
    program.heldKnown = true;
    SGlUniforms& held = program.held;
    // Sends one uniform where the program reads it and its value changed.
    const auto changed = [all](GLint location, auto& value, const auto& now) {
      if (location < 0 || (!all && std::memcmp(&value, &now, sizeof value) == 0)) return false;
      std::memcpy(&value, &now, sizeof value);
      return true;
    };
    if (changed(program.worldView, held.worldView, u.worldView)) {
      glUniformMatrix4fv(program.worldView, 1, GL_FALSE, u.worldView);
    }
    if (changed(program.world, held.world, u.world)) glUniformMatrix4fv(program.world, 1, GL_FALSE, u.world);
    if (program.lightCount >= 0) SendLightUniforms(program, all);
    if (changed(program.projection, held.projection, u.projection)) {
      glUniformMatrix4fv(program.projection, 1, GL_FALSE, u.projection);
    }
    if (changed(program.viewport, held.viewport, u.viewport)) glUniform4fv(program.viewport, 1, u.viewport);
    if (changed(program.texMatrix, held.texMatrix, u.texMatrix)) {
      glUniformMatrix4fv(program.texMatrix, XXX_GL_STAGES, GL_FALSE, &u.texMatrix[0][0]);
    }
    if (changed(program.constant, held.constant, u.constant)) {
      glUniform4fv(program.constant, XXX_GL_STAGES, &u.constant[0][0]);
    }
    if (changed(program.bumpMatrix, held.bump, u.bump)) glUniform4fv(program.bumpMatrix, XXX_GL_STAGES, &u.bump[0][0]);
    if (changed(program.pixelConstants, held.pixelConstants, u.pixelConstants)) {
      glUniform4fv(program.pixelConstants, kPixelShaderConstants, u.pixelConstants);
    }
    if (changed(program.bumpLuminance, held.luminance, u.luminance)) {
      glUniform2fv(program.bumpLuminance, XXX_GL_STAGES, &u.luminance[0][0]);
    }
    if (changed(program.factor, held.factor, u.factor)) glUniform4fv(program.factor, 1, u.factor);
    if (changed(program.alphaRef, held.alphaRef, u.alphaRef)) glUniform1f(program.alphaRef, u.alphaRef);
    if (changed(program.fogColour, held.fogColour, u.fogColour)) glUniform4fv(program.fogColour, 1, u.fogColour);
    if (changed(program.fog, held.fog, u.fog)) glUniform3fv(program.fog, 1, u.fog);
    if (changed(program.fogFromW, held.fogFromW, u.fogFromW)) glUniform1i(program.fogFromW, u.fogFromW);
  }

  // The global ambient colour and the first eight enabled lights.
  void FillLightUniforms(SGlUniforms* u) const {
    XxxGlColourOf(m_renderStates[D3DRS_AMBIENT], u->ambient);
    std::memset(u->lightType, 0, sizeof u->lightType);
    std::memset(u->lightPosition, 0, sizeof u->lightPosition);
    std::memset(u->lightDirection, 0, sizeof u->lightDirection);
    std::memset(u->lightAmbient, 0, sizeof u->lightAmbient);
    std::memset(u->lightRange, 0, sizeof u->lightRange);
    std::memset(u->lightAttenuation, 0, sizeof u->lightAttenuation);
    std::memset(u->lightSpot, 0, sizeof u->lightSpot);
    GLint count = 0;
    for (const auto& entry : m_lights) {
      if (!entry.second.enabled || count == 8) continue;
      const D3DLIGHT9& light = entry.second.light;
      u->lightType[count] = static_cast<GLint>(light.Type);
      u->lightPosition[count][0] = light.Position.x;
      u->lightPosition[count][1] = light.Position.y;
      u->lightPosition[count][2] = light.Position.z;
      u->lightDirection[count][0] = light.Direction.x;
      u->lightDirection[count][1] = light.Direction.y;
      u->lightDirection[count][2] = light.Direction.z;
      u->lightAmbient[count][0] = light.Ambient.r;
      u->lightAmbient[count][1] = light.Ambient.g;
      u->lightAmbient[count][2] = light.Ambient.b;
      u->lightAmbient[count][3] = light.Ambient.a;
      u->lightRange[count] = light.Range;
      u->lightAttenuation[count][0] = light.Attenuation0;
      u->lightAttenuation[count][1] = light.Attenuation1;
      u->lightAttenuation[count][2] = light.Attenuation2;
      u->lightSpot[count][0] = std::cos(light.Theta / 2.0f);
      u->lightSpot[count][1] = std::cos(light.Phi / 2.0f);
      u->lightSpot[count][2] = light.Falloff;
      ++count;
    }
    u->lightCount = count;
  }

  void SendLightUniforms(SGlProgram& program, bool all) {
    const SGlUniforms& u = m_uniforms;
    SGlUniforms& held = program.held;
    const auto changed = [all](GLint location, auto& value, const auto& now) {
      if (location < 0 || (!all && std::memcmp(&value, &now, sizeof value) == 0)) return false;
      std::memcpy(&value, &now, sizeof value);
      return true;
    };
    if (changed(program.ambient, held.ambient, u.ambient)) glUniform4fv(program.ambient, 1, u.ambient);
    if (changed(program.lightCount, held.lightCount, u.lightCount)) glUniform1i(program.lightCount, u.lightCount);
    if (changed(program.lightType, held.lightType, u.lightType)) glUniform1iv(program.lightType, 8, u.lightType);
    if (changed(program.lightPosition, held.lightPosition, u.lightPosition)) {
      glUniform3fv(program.lightPosition, 8, &u.lightPosition[0][0]);
    }
    if (changed(program.lightDirection, held.lightDirection, u.lightDirection)) {
      glUniform3fv(program.lightDirection, 8, &u.lightDirection[0][0]);
    }
    if (changed(program.lightAmbient, held.lightAmbient, u.lightAmbient)) {
      glUniform4fv(program.lightAmbient, 8, &u.lightAmbient[0][0]);
    }
    if (changed(program.lightRange, held.lightRange, u.lightRange)) glUniform1fv(program.lightRange, 8, u.lightRange);
    if (changed(program.lightAttenuation, held.lightAttenuation, u.lightAttenuation)) {
      glUniform3fv(program.lightAttenuation, 8, &u.lightAttenuation[0][0]);
    }
    if (changed(program.lightSpot, held.lightSpot, u.lightSpot)) {
      glUniform3fv(program.lightSpot, 8, &u.lightSpot[0][0]);
    }
  }

  static GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
      case D3DPT_POINTLIST:
        return GL_POINTS;
      case D3DPT_LINELIST:
        return GL_LINES;
      case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
      case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
      case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
      default:
        return GL_TRIANGLES;
    }
  }

  // The textures and samplers of the stages a program reads.
  void BindStageTextures(UINT stages) {
    // Every GL texture is made first: making one binds it on the active
    // unit, which would undo the binding of a stage done before.
    GLuint names[XXX_GL_STAGES] = {};
    for (UINT stage = 0; stage < stages; ++stage) {
      if (m_textures[stage] != nullptr) names[stage] = GlTexture(m_textures[stage]);
    }
    for (UINT stage = 0; stage < stages; ++stage) {
      if (m_textures[stage] == nullptr) continue;
      const GLuint name = names[stage];
      if (m_unitTextures[stage] != name) {
        ActiveUnit(stage);
        glBindTexture(GL_TEXTURE_2D, name);
        m_unitTextures[stage] = name;
      }
      ApplySampler(stage, m_textures[stage], name);
    }
  }

  // A checked draw of the fixed-function pipeline into the GL target.
  // Draws with a declaration (with or without a vertex shader) or with a
  // vertex shader go to DrawShaderGl. A pixel shader is not translated: the texture stages
  // draw in its place (logged once).
  void DrawGl(D3DPRIMITIVETYPE type, UINT primitiveCount, const SGlVertices& vertices) {
    if (!m_ready || BackBufferUndrawn()) return;
    m_drawPixelShader = nullptr;
    if (m_pixelShader != nullptr) {
      m_drawPixelShader = m_shaderCache.PixelTranslationOf(m_pixelShader->m_id, m_pixelShader->m_tokens);
      if (m_drawPixelShader == nullptr) m_shaderCache.PixelShaderIgnored();
    }
    if (m_declaration != nullptr) {
      DrawShaderGl(type, primitiveCount, vertices, m_declaration->m_elements);
      return;
    }
    if (m_vertexShader != nullptr) {
      // A shader drawn with a vertex format reads the declaration the
      // format stands for.
      if (m_fvfElementsFormat != m_fvf || m_fvfElements.empty()) {
        m_fvfElements.clear();
        if (!XxxGlFvfDeclaration(m_fvf, &m_fvfElements)) return;
        m_fvfElementsFormat = m_fvf;
      }
      DrawShaderGl(type, primitiveCount, vertices, m_fvfElements);
      return;
    }
    const SXxxGlVertexLayout layout = XxxGlParseFvf(m_fvf);
    if (!layout.valid || vertices.stride < layout.size) return;
    MakeCurrent();
    CheckContextEpoch();
    if (!BindTarget()) return;
    SXxxGlVertexKey vertexKey;
    SXxxGlPixelKey pixelKey;
    BuildKeys(layout, &vertexKey, &pixelKey);
    SGlProgram* program = DrawProgram(nullptr, vertexKey, pixelKey);
    if (program == nullptr) return;
    ApplyStates(layout.rhw, pixelKey);
    UseProgram(program->program);
    SetUniforms(*program);
    BindStageTextures(pixelKey.stages);

    const UINT count = XxxD3DVertexCount(type, primitiveCount);
    BindVertexArray(m_vao);
    size_t base = vertices.offset;
    if (vertices.memory != nullptr) {
      glBindBuffer(GL_ARRAY_BUFFER, m_memoryVertices);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(count) * vertices.stride),
                   vertices.memory, GL_STREAM_DRAW);
      base = 0;
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, GlBufferOf(vertices.buffer));
    }
    const auto stride = static_cast<GLsizei>(vertices.stride);
    auto at = [base](UINT offset) { return reinterpret_cast<const void*>(base + offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, static_cast<GLint>(layout.positionSize), GL_FLOAT, GL_FALSE, stride, at(0));
    const bool colours[2] = {layout.diffuse, layout.specular};
    const UINT colourOffsets[2] = {layout.diffuseOffset, layout.specularOffset};
    for (GLuint i = 0; i < 2; ++i) {
      if (colours[i]) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(colourOffsets[i]));
      } else {
        glDisableVertexAttribArray(1 + i);
      }
    }
    BindNormal(layout, stride, base);
    for (GLuint set = 0; set < 8; ++set) {
      if (set < layout.texSets) {
        glEnableVertexAttribArray(3 + set);
        glVertexAttribPointer(3 + set, static_cast<GLint>(layout.texSize[set]), GL_FLOAT, GL_FALSE, stride,
                              at(layout.texOffset[set]));
      } else {
        glDisableVertexAttribArray(3 + set);
      }
    }
    if (vertices.indexed) {
      const bool wide = m_indices->m_format == D3DFMT_INDEX32;
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GlBufferOf(m_indices));
      glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                               wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<size_t>(vertices.startIndex) * (wide ? 4 : 2)),
                               vertices.baseVertex);
    } else {
      glDrawArrays(PrimitiveMode(type), static_cast<GLint>(vertices.startVertex), static_cast<GLsizei>(count));
    }
  }

  // A checked draw fed from the declaration: through the vertex shader's
  // translation (made on its first draw), or without a shader through the
  // fixed-function path, linked with the pixel path the states ask for.
  // With fog on and no table mode the shader's oFog is the fog factor: the
  // linear fog of the pixel path with start 1 and end 0 passes it through.
  // Table fog reads the pixel's w under a W-friendly projection, else its
  // depth.
  void DrawShaderGl(D3DPRIMITIVETYPE type, UINT primitiveCount, const SGlVertices& vertices,
                    const std::vector<D3DVERTEXELEMENT9>& elements) {
    MakeCurrent();
    CheckContextEpoch();
    const SXxxGlTranslatedShader* shader = nullptr;
    SXxxGlVertexLayout layout;
    std::vector<SXxxGlShaderInput>& fixedInputs = m_fixedInputs;
    fixedInputs.clear();
    if (m_vertexShader != nullptr) {
      shader = m_shaderCache.TranslationOf(m_vertexShader->m_id, m_vertexShader->m_tokens);
      if (shader == nullptr) return;
      layout.valid = true;
    } else if (!XxxGlDeclarationLayout(elements, &layout, &fixedInputs)) {
      return;
    }
    if (!BindTarget()) return;
    SXxxGlVertexKey vertexKey;
    SXxxGlPixelKey pixelKey;
    BuildKeys(layout, &vertexKey, &pixelKey);
    const bool vertexFog = shader != nullptr && (pixelKey.fogFromVertex || (m_renderStates[D3DRS_FOGENABLE] &&
                                                                           m_renderStates[D3DRS_FOGTABLEMODE] ==
                                                                               D3DFOG_NONE));
    const bool wFog = XxxGlProjectionWFriendly(Transform(D3DTS_PROJECTION));
    // A specular colour the constants make black adds nothing: the program
    // without the addition neither interpolates nor computes it.
    if (pixelKey.specular && shader != nullptr && XxxGlSpecularIsBlack(*shader, m_constants)) {
      pixelKey.specular = false;
    }
    if (vertexFog) {
      pixelKey.fogFromVertex = false;
      pixelKey.fogMode = D3DFOG_LINEAR;
    } else if (shader != nullptr && pixelKey.fogMode != 0) {
      pixelKey.fogFromDepth = !wFog;
    }
    SGlProgram* program = DrawProgram(shader, vertexKey, pixelKey);
    if (program == nullptr) return;
    ApplyStates(layout.rhw, pixelKey);
    UseProgram(program->program);
    static constexpr float kVertexFog[3] = {1.0f, 0.0f, 0.0f};
    SetUniforms(*program, vertexFog ? kVertexFog : nullptr, shader != nullptr && !vertexFog && wFog ? 1 : 0);
    if (shader != nullptr) {
      std::uint64_t stale[kShaderConstants / 64];
      const bool firstUpload = m_shaderCache.UploadConstants(program->program, program->shaderConstants, m_constants,
                                                             program->split ? program->slots.data() : nullptr, stale);
      if (!firstUpload) m_shaderCache.LearnSplit(shader, stale);
      UpdateDrawBlock(*program);
    }
    BindStageTextures(pixelKey.stages);

    const UINT count = XxxD3DVertexCount(type, primitiveCount);
    const std::vector<SXxxGlShaderInput>& inputs = shader != nullptr ? shader->inputs : fixedInputs;
    bool fed = false;
    if (vertices.memory == nullptr) {
      fed = BindVertexArrayFor(shader, elements, inputs, vertices.indexed);
    } else {
      BindVertexArray(m_vao);
      glBindBuffer(GL_ARRAY_BUFFER, m_memoryVertices);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(count) * vertices.stride),
                   vertices.memory, GL_STREAM_DRAW);
      // Stream 0 of a draw from memory is the caller's vertices.
      const auto source = [&](UINT stream, GLuint* buffer, size_t* base, GLsizei* stride) {
        if (stream != 0) return false;
        *buffer = m_memoryVertices;
        *base = 0;
        *stride = static_cast<GLsizei>(vertices.stride);
        return true;
      };
      fed = CXxxGlShaderCache::BindDeclaration(elements, inputs, source);
      if (fed && vertices.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GlBufferOf(m_indices));
    }
    if (!fed) return;
    if (vertices.indexed) {
      const bool wide = m_indices->m_format == D3DFMT_INDEX32;
      glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                               wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<size_t>(vertices.startIndex) * (wide ? 4 : 2)),
                               vertices.baseVertex);
    } else {
      glDrawArrays(PrimitiveMode(type), static_cast<GLint>(vertices.startVertex), static_cast<GLsizei>(count));
    }
  }

  // Binds the vertex array object that feeds the inputs from the bound
  // streams (and index buffer) through the declaration, made on first use;
  // false when the declaration cannot feed the draw.
  bool BindVertexArrayFor(const SXxxGlTranslatedShader* shader, const std::vector<D3DVERTEXELEMENT9>& elements,
                          const std::vector<SXxxGlShaderInput>& inputs, bool indexed) {
    SGlVertexArrayKey key;
    std::memset(&key, 0, sizeof key);
    key.inputs = shader;
    key.declaration = m_declaration != nullptr ? m_declaration->m_id : (std::uint64_t{1} << 32) | m_fvf;
    if (indexed) key.indices = GlBufferOf(m_indices);
    for (const D3DVERTEXELEMENT9& element : elements) {
      if (element.Stream == 0xFF) break;
      if (element.Stream >= kMaxStreams || m_streams[element.Stream].buffer == nullptr) continue;
      const SStream& stream = m_streams[element.Stream];
      key.buffers[element.Stream] = GlBufferOf(stream.buffer);
      key.offsets[element.Stream] = stream.offset;
      key.strides[element.Stream] = stream.stride;
    }
    // Draw after draw from the same buffers: the array of the draw before.
    if (m_lastVertexArray != 0 && key == m_lastVertexArrayKey) {
      BindVertexArray(m_lastVertexArray);
      return true;
    }
    const auto found = m_vertexArrays.find(key);
    if (found != m_vertexArrays.end()) {
      BindVertexArray(found->second);
      m_lastVertexArrayKey = key;
      m_lastVertexArray = found->second;
      return true;
    }
    const auto source = [&key](UINT stream, GLuint* buffer, size_t* base, GLsizei* stride) {
      if (stream >= kMaxStreams || key.buffers[stream] == 0) return false;
      *buffer = key.buffers[stream];
      *base = key.offsets[stream];
      *stride = static_cast<GLsizei>(key.strides[stream]);
      return true;
    };
    if (m_vertexArrays.size() >= kMaxVertexArrays) {
      for (auto& entry : m_vertexArrays) glDeleteVertexArrays(1, &entry.second);
      m_vertexArrays.clear();
      m_lastVertexArray = 0;
    }
    GLuint array = 0;
    glGenVertexArrays(1, &array);
    BindVertexArray(array);
    if (!CXxxGlShaderCache::BindDeclaration(elements, inputs, source)) {
      BindVertexArray(m_vao);
      glDeleteVertexArrays(1, &array);
      return false;
    }
    if (indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, key.indices);
    m_vertexArrays.emplace(key, array);
    m_lastVertexArrayKey = key;
    m_lastVertexArray = array;
    return true;
  }

  // The indexed triangle-list draw held back for the next one to join.
  struct SGlPendingDraw {
    bool held = false;
    UINT primitiveCount = 0;
    SGlVertices vertices{nullptr, nullptr, 0, 0, 0};
  };
  SGlPendingDraw m_pending;

  GLuint m_vao = 0;
  // The draws' record of the context (kGlUnknown where nothing is known).
  SXxxGlStateRecord m_stateRecord;
  SXxxGlSamplerRecord m_samplerRecords[XXX_GL_STAGES];
  GLuint m_activeUnit = kGlUnknown;
  GLuint m_unitTextures[XXX_GL_STAGES] = {kGlUnknown, kGlUnknown, kGlUnknown, kGlUnknown,
                                          kGlUnknown, kGlUnknown, kGlUnknown, kGlUnknown};
  GLuint m_unitSamplers[XXX_GL_STAGES] = {kGlUnknown, kGlUnknown, kGlUnknown, kGlUnknown,
                                          kGlUnknown, kGlUnknown, kGlUnknown, kGlUnknown};
  GLuint m_boundProgram = kGlUnknown;
  GLuint m_boundVertexArray = kGlUnknown;
  GLuint m_boundFrameBuffer = kGlUnknown;
  std::uint64_t m_contextEpoch = 0;
  std::unordered_map<GLuint, GLint> m_baseLevels;  // GL_TEXTURE_BASE_LEVEL of each GL texture as set
  std::unordered_map<std::uint64_t, SGlProgramMemo> m_programMemo;
  std::vector<DWORD> m_programWords;  // the key words of the draw under way
  std::vector<DWORD> m_lastProgramWords;  // the key words of the last draw that looked its program up
  SGlProgram* m_lastProgram = nullptr;    // that draw's program (null: it does not build)
  bool m_lastProgramKnown = false;
  std::unordered_map<SGlVertexArrayKey, GLuint, SGlVertexArrayHash> m_vertexArrays;
  SGlVertexArrayKey m_lastVertexArrayKey{};  // the key of the array the last indexed or buffer draw used
  GLuint m_lastVertexArray = 0;              // that array (0: none)
  std::vector<SXxxGlShaderInput> m_fixedInputs;  // the fixed-function path's inputs of the draw under way
  SGlUniforms m_uniforms{};                      // the uniforms of the draw under way
  GLuint m_memoryVertices = 0;
  // The draw block of the translated programs and what it holds.
  GLuint m_drawBlock = 0;
  bool m_drawBlockBound = false;
  bool m_drawBlockKnown = false;
  float m_drawBlockViewport[4] = {};
  GLint m_drawBlockFog = 0;
  DWORD m_fvfElementsFormat = 0;
  std::vector<D3DVERTEXELEMENT9> m_fvfElements;  // the declaration of m_fvfElementsFormat
  GLuint m_samplers[XXX_GL_STAGES] = {};
  bool m_s3tc = false;
  bool m_mirrorOnce = false;
  std::unordered_map<const CNullTracked*, GLuint> m_buffers;
  SGlNameMemo m_bufferMemos[2];
  unsigned m_nextBufferMemo = 0;
  SGlNameMemo m_textureMemo;
  std::unordered_map<const CNullTracked*, GLuint> m_glTextures;
  std::unordered_map<const CNullTracked*, GLuint> m_depthBuffers;
  std::unordered_map<const CNullTracked*, SDL_Window*> m_chainWindows;
  GLuint m_targetFrameBuffer = 0;
  GLuint m_readFrameBuffer = 0;
  GLuint m_gammaProgram = 0;
  GLuint m_gammaRamp = 0;
  std::unordered_map<std::string, SGlProgram> m_programs;
  CXxxGlShaderCache m_shaderCache;

  enum class ELost { None, Lost, NotReset };
  std::atomic<ELost> m_lost{ELost::None};
  std::atomic<bool> m_minimised{false};
  std::atomic<bool> m_unfocused{false};
  std::atomic<bool> m_fullScreen{false};
  std::atomic<Uint32> m_windowId{0};
  bool m_watching = false;
  HWND m_followed = nullptr;
  std::vector<Uint32> m_messageWindows;  // SDL windows whose events are window messages

  bool m_ready = false;
  SDL_Window* m_window = nullptr;
  IXxxGlHost* m_pHost = nullptr;  // the host whose context and canvases the device draws with
  SDL_GLContext m_context = nullptr;
  LONG m_shownStyle = 0;  // the device window's style as the window last followed it
  GLuint m_frameBuffer = 0;
  GLuint m_colour = 0;
  GLuint m_depth = 0;
  UINT m_width = 0;
  UINT m_height = 0;
  // The back buffer drawn straight into the window's framebuffer (rows
  // bottom first), so that Present swaps; else it is m_colour (with m_depth
  // as its automatic depth buffer), copied into the window at Present.
  bool m_deepWindow = false;     // the window was made with 24-bit depth and 8-bit stencil
  bool m_windowFits = false;     // the window's framebuffer holds the back buffer's formats
  bool m_directRefused = false;  // the back buffer was drawn with a depth buffer of its own
  bool m_direct = false;
  bool m_depthInWindow = true;  // m_direct: the automatic depth buffer is the window's, else m_depth
  bool m_windowStale = false;   // m_direct: the swap took the window's pixels, m_savedPixels holds them
  std::vector<BYTE> m_savedPixels;  // the window's pixels kept through a swap (rows bottom first)
  GLuint m_saved = 0;               // a texture of m_savedPixels, made when they go back into the window
  GLuint m_savedFrameBuffer = 0;
  bool m_savedUploaded = false;  // m_saved holds m_savedPixels
  GLint m_flipHeight = 0;        // the bound target's rows when stored bottom first (the window), else 0
  GLenum m_clipOrigin = kGlUnknown;
  bool m_clipControl = false;  // glClipControl works
  SXxxGlWindowCopy m_windowCopy;  // copies the window's back buffer to the screen where GLX can
  SXxxGlWindowKeeping m_keeping;
  std::vector<BYTE> m_readPixels;
};

IDirect3DDevice9* CreateGlDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                 DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters) {
  auto* device = new CGlDevice(config, adapter, focusWindow, behaviourFlags, parameters);
  if (device->Ready()) return device;
  device->Release();
  return nullptr;
}

}  // namespace

namespace {

D3DFORMAT GlDisplayFormat(Uint32 format) {
  switch (SDL_BITSPERPIXEL(format)) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_X8R8G8B8;
  }
}

// Whether SDL's video runs on a driver with real displays (not the
// offscreen or dummy driver).
bool GlHasRealDisplays() {
  if (!StartVideo()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Adapters from SDL's displays: the desktop mode as it is, and every
// full-screen size in the two back-buffer formats the engine asks for (the
// frames render into a target of their own, so any size works in both).
// Without a real display the recording backend's adapter stays.
void GlTakeDisplays(SXxxD3DNullConfig* config) {
  if (!GlHasRealDisplays() || config->adapters.empty()) return;
  std::vector<SXxxD3DNullAdapter> adapters;
  const int displays = SDL_GetNumVideoDisplays();
  for (int display = 0; display < displays; ++display) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) continue;
    SXxxD3DNullAdapter adapter = config->adapters.front();
    const char* name = SDL_GetDisplayName(display);
    std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description, "%s",
                  name != nullptr ? name : "Display");
    std::snprintf(adapter.identifier.DeviceName, sizeof adapter.identifier.DeviceName, "\\\\.\\DISPLAY%d",
                  display + 1);
    const auto rate = [](int hz) { return static_cast<UINT>(hz > 0 ? hz : 60); };
    adapter.desktopMode = {static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h), rate(desktop.refresh_rate),
                           GlDisplayFormat(desktop.format)};
    adapter.modes.clear();
    std::vector<D3DDISPLAYMODE> sizes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode{};
      if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
      sizes.push_back({static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), rate(mode.refresh_rate), D3DFMT_UNKNOWN});
    }
    if (sizes.empty()) sizes.push_back({adapter.desktopMode.Width, adapter.desktopMode.Height,
                                        adapter.desktopMode.RefreshRate, D3DFMT_UNKNOWN});
    for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
      for (D3DDISPLAYMODE mode : sizes) {
        mode.Format = format;
        const bool seen = std::any_of(adapter.modes.begin(), adapter.modes.end(), [&mode](const D3DDISPLAYMODE& m) {
          return m.Width == mode.Width && m.Height == mode.Height && m.RefreshRate == mode.RefreshRate &&
                 m.Format == mode.Format;
        });
        if (!seen) adapter.modes.push_back(mode);
      }
    }
    adapters.push_back(adapter);
  }
  if (adapters.empty()) return;
  config->adapters = std::move(adapters);
}

}  // namespace

void XxxGlSetWindowDrawing(bool window) { g_glWindowDrawing.store(window); }

bool XxxGlBackBufferInWindow(IDirect3DDevice9* device) {
  const auto* gl = dynamic_cast<const CGlDevice*>(device);
  return gl != nullptr && gl->BackBufferInWindow();
}

bool XxxGlPresentsByCopy(IDirect3DDevice9* device) {
  const auto* gl = dynamic_cast<const CGlDevice*>(device);
  return gl != nullptr && gl->PresentsByCopy();
}

SXxxGlWindowKeeping XxxGlWindowKeeping(IDirect3DDevice9* device) {
  const auto* gl = dynamic_cast<const CGlDevice*>(device);
  return gl != nullptr ? gl->WindowKeeping() : SXxxGlWindowKeeping{};
}

unsigned XxxGlDeviceWindowId(IDirect3DDevice9* device) {
  const auto* gl = dynamic_cast<const CGlDevice*>(device);
  return gl != nullptr ? gl->WindowId() : 0;
}

bool XxxGlTakeScreenSize() {
  if (!GlHasRealDisplays()) return false;
  SDL_DisplayMode desktop{};
  if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 ||
      desktop.h <= 0) {
    return false;
  }
  XxxSetHeadlessScreenSize(desktop.w, desktop.h);
  return true;
}

IDirect3D9* XxxCreateGlDirect3D9() {
  // The GL driver takes a large buffer for the vertex stage of each draw
  // and gives it back after it; the C library would then trim the top of
  // its heap after every draw, and the next draw faults the pages in and
  // clears them again. A padded heap keeps them (once per process).
  static const bool heapPadded = mallopt(M_TOP_PAD, 64 << 20) != 0;
  (void)heapPadded;
  // A configuration of its own, from the recording backend's defaults and
  // what GL and the displays add; the process's recording knobs, its call
  // log and the window records' screen stay as they are.
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.record = false;
  // GL stores (or the upload converts) the small formats too.
  for (const D3DFORMAT format : {D3DFMT_R3G3B2, D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4}) {
    if (std::find(config.textureFormats.begin(), config.textureFormats.end(), format) == config.textureFormats.end()) {
      config.textureFormats.push_back(format);
    }
  }
  // Depth surfaces that can be locked read back what GL cleared and drew.
  for (const D3DFORMAT format : {D3DFMT_D16_LOCKABLE, D3DFMT_D32F_LOCKABLE}) {
    if (std::find(config.depthFormats.begin(), config.depthFormats.end(), format) == config.depthFormats.end()) {
      config.depthFormats.push_back(format);
    }
  }
  // The back buffer is read back from GL at its lock (from the window's
  // back buffer before the swap, or from the backend's own target), so a
  // back buffer made without D3DPRESENTFLAG_LOCKABLE_BACKBUFFER is locked
  // too: the engine's screenshot of the frame it is about to present reads
  // it that way.
  config.lockableBackBufferRequired = false;
  GlTakeDisplays(&config);
  // IDirect3D9's caps say what the devices will (the texture size is the
  // driver's and known once a device exists).
  GlSetBackendCaps(&config.caps);
  return XxxCreateNullDirect3D9With(CreateGlDevice, config);
}
