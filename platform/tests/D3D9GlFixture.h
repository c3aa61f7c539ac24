// The fixture of the OpenGL backend's tests: a device of 64 x 32 on the
// display of the test run (scripts/test.sh starts Xvfb where there is none).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Windows.h"

namespace vorna_gl_test {

inline LRESULT IgnoreGlWindowMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The red, green and blue channels of two colours differ by at most
// tolerance.
inline ::testing::AssertionResult GlChannelsNear(DWORD actual, DWORD expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "%06lx, expected %06lx", static_cast<unsigned long>(actual & 0xFFFFFF),
                    static_cast<unsigned long>(expected & 0xFFFFFF));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Why the OpenGL backend's tests cannot run here (they skip with it), or
// null. Mesa's software rasteriser is asked for, so that the pixels are the
// same on every machine.
inline const char* GlUnavailableReason() {
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) return "the OpenGL backend is not in this build (libepoxy was not found)";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "no display: DISPLAY is not set (scripts/test.sh starts Xvfb when it is installed)";
  }
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  return nullptr;
}

// The pixels (RGB, alpha masked off) of the top-left width x height of a
// locked 32-bit surface, top row first.
inline std::vector<DWORD> GlLockedRows(const D3DLOCKED_RECT& locked, UINT width, UINT height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  for (UINT y = 0; y < height; ++y) {
    const auto* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    for (UINT x = 0; x < width; ++x) {
      DWORD value;
      std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
      pixels[static_cast<size_t>(y) * width + x] = value & 0x00FFFFFFu;
    }
  }
  return pixels;
}

// The top-left width x height pixels (RGB) of a device's back buffer, read
// through a system-memory copy of a surfaceWidth x surfaceHeight target.
inline std::vector<DWORD> GlBackBufferCorner(IDirect3DDevice9* device, UINT width, UINT height,
                                             UINT surfaceWidth = 640, UINT surfaceHeight = 480) {
  std::vector<DWORD> pixels;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(device->CreateOffscreenPlainSurface(surfaceWidth, surfaceHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                &copy, nullptr),
            D3D_OK);
  if (back != nullptr && copy != nullptr && device->GetRenderTargetData(back, copy) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (locked.pBits != nullptr) pixels = GlLockedRows(locked, width, height);
    copy->UnlockRect();
  }
  if (copy != nullptr) copy->Release();
  if (back != nullptr) back->Release();
  return pixels;
}

// The OpenGL backend on the display of the test run (scripts/test.sh starts
// Xvfb where there is none). The tests skip with a message when the backend
// is not built or no OpenGL 3.3 context can be made.
class D3D9GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* reason = GlUnavailableReason()) GTEST_SKIP() << reason;
    XxxD3DNullRestoreDefaults();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_window = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 200, 200}, IgnoreGlWindowMessages);
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Windowed(64, 32);
    const HRESULT result =
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device);
    if (result == D3DERR_NOTAVAILABLE) {
      GTEST_SKIP() << "no display with OpenGL 3.3 (DISPLAY is not set or its server refused the context)";
    }
    ASSERT_EQ(result, D3D_OK);
  }

  void TearDown() override {
    if (m_device != nullptr) m_device->Release();
    if (m_d3d != nullptr) m_d3d->Release();
    if (m_window != nullptr) DestroyWindow(m_window);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxD3DNullRestoreDefaults();
    // The backend took the screen size from the display.
    XxxSetHeadlessScreenSize(1920, 1080);
  }

  static D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS p;
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
  }

  // The back buffer's pixels (RGB, alpha masked off), top row first, read
  // by locking the back buffer.
  std::vector<DWORD> LockedBackBuffer(UINT width, UINT height) {
    std::vector<DWORD> pixels;
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (back == nullptr) return pixels;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (locked.pBits != nullptr) pixels = Rows(locked, width, height);
    back->UnlockRect();
    back->Release();
    return pixels;
  }

  // The same through GetRenderTargetData into a system-memory surface.
  std::vector<DWORD> CopiedBackBuffer(UINT width, UINT height) {
    std::vector<DWORD> pixels;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (back != nullptr && copy != nullptr) {
      EXPECT_EQ(m_device->GetRenderTargetData(back, copy), D3D_OK);
      D3DLOCKED_RECT locked{};
      EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
      if (locked.pBits != nullptr) pixels = Rows(locked, width, height);
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    if (back != nullptr) back->Release();
    return pixels;
  }

  static std::vector<DWORD> Rows(const D3DLOCKED_RECT& locked, UINT width, UINT height) {
    return GlLockedRows(locked, width, height);
  }

  // A pretransformed vertex of the 2-D quads (FVF 0x1C4).
  struct SRhwVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
  };
  static constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

  // Draws the pixels (left, top) to (right, bottom) (exclusive) as a strip
  // of two triangles in the Direct3D convention: corners half a pixel up
  // and left, texture coordinates 0 to 1 across.
  void DrawRhwRectangle(float left, float top, float right, float bottom, D3DCOLOR diffuse, float z = 0.5f,
                        D3DCOLOR specular = 0) {
    DrawRhwTextured(left, top, right, bottom, 0.0f, 0.0f, 1.0f, 1.0f, diffuse, z, specular);
  }

  // The same with the texture coordinates (u0, v0) to (u1, v1) across.
  void DrawRhwTextured(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1,
                       D3DCOLOR diffuse = 0xFFFFFFFFu, float z = 0.5f, D3DCOLOR specular = 0) {
    const SRhwVertex quad[4] = {
        {left - 0.5f, top - 0.5f, z, 1.0f, diffuse, specular, u0, v0},
        {right - 0.5f, top - 0.5f, z, 1.0f, diffuse, specular, u1, v0},
        {left - 0.5f, bottom - 0.5f, z, 1.0f, diffuse, specular, u0, v1},
        {right - 0.5f, bottom - 0.5f, z, 1.0f, diffuse, specular, u1, v1},
    };
    ASSERT_EQ(m_device->SetFVF(kRhwFvf), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SRhwVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
  }

  // The whole back buffer (64 x 32) as read by GetRenderTargetData.
  std::vector<DWORD> Frame() {
    std::vector<DWORD> pixels;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (back != nullptr && copy != nullptr && m_device->GetRenderTargetData(back, copy) == D3D_OK) {
      D3DLOCKED_RECT locked{};
      EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
      if (locked.pBits != nullptr) {
        pixels.resize(64u * 32u);
        for (UINT y = 0; y < 32; ++y) {
          std::memcpy(&pixels[y * 64], static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                      64 * 4);
        }
      }
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    if (back != nullptr) back->Release();
    return pixels;
  }

  // One pixel of the back buffer (RGB, alpha masked off).
  DWORD PixelAt(UINT x, UINT y) {
    const std::vector<DWORD> pixels = Frame();
    return pixels.empty() ? 0xDEADBEEFu : pixels[y * 64 + x] & 0xFFFFFFu;
  }

  HWND m_window = nullptr;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
};

}  // namespace vorna_gl_test
