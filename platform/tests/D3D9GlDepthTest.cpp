#include <cmath>
#include <cstring>
#include <vector>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

// A depth value of a locked lockable depth surface.
float GlDepthAt(const D3DLOCKED_RECT& locked, D3DFORMAT format, int x, int y) {
  const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
  if (format == D3DFMT_D16_LOCKABLE) {
    WORD value;
    std::memcpy(&value, row + static_cast<size_t>(x) * 2, 2);
    return value / 65535.0f;
  }
  float value;
  std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
  return value;
}

void GlSetDepthAt(const D3DLOCKED_RECT& locked, D3DFORMAT format, int x, int y, float z) {
  BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
  if (format == D3DFMT_D16_LOCKABLE) {
    const auto value = static_cast<WORD>(z * 65535.0f + 0.5f);
    std::memcpy(row + static_cast<size_t>(x) * 2, &value, 2);
  } else {
    std::memcpy(row + static_cast<size_t>(x) * 4, &z, 4);
  }
}

// Depth surfaces that can be locked hold what GL cleared and drew: the
// whole surface cleared to 1, a rectangle to 0.25, a quad drawn at depth
// 0.5 over another. What a lock writes is what the next draws test against.
TEST_F(D3D9GlTest, LockedDepthSurfaceReadsWhatWasClearedAndDrawn) {
  IDirect3DSurface9* automatic = nullptr;
  ASSERT_EQ(m_device->GetDepthStencilSurface(&automatic), D3D_OK);
  for (const D3DFORMAT format : {D3DFMT_D16_LOCKABLE, D3DFMT_D32F_LOCKABLE}) {
    const float tolerance = format == D3DFMT_D16_LOCKABLE ? 1.0f / 65535.0f : 1.0f / 16777215.0f;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(m_device->CreateDepthStencilSurface(64, 32, format, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK)
        << format;
    ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    const D3DRECT near{8, 4, 24, 12};
    ASSERT_EQ(m_device->Clear(1, &near, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    DrawRhwRectangle(32.0f, 16.0f, 48.0f, 24.0f, 0xFFFFFFFFu, 0.5f);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, 0), D3D_OK);
    struct SDepthPixel {
      int x, y;
      float z;
    };
    const SDepthPixel pixels[] = {{0, 0, 1.0f},   {8, 4, 0.25f},  {23, 11, 0.25f}, {24, 11, 1.0f}, {32, 16, 0.5f},
                                  {47, 23, 0.5f}, {48, 23, 1.0f}, {47, 24, 1.0f},  {63, 31, 1.0f}};
    for (const SDepthPixel& p : pixels) {
      EXPECT_NEAR(GlDepthAt(locked, format, p.x, p.y), p.z, tolerance) << format << " at " << p.x << ", " << p.y;
    }
    // Nearer than anything from column 40 of the drawn rows on.
    for (int y = 16; y < 24; ++y) {
      for (int x = 40; x < 64; ++x) GlSetDepthAt(locked, format, x, y, 0.0f);
    }
    ASSERT_EQ(depth->UnlockRect(), D3D_OK);
    DrawRhwRectangle(32.0f, 16.0f, 64.0f, 24.0f, 0xFF00FF00u, 0.45f);
    EXPECT_EQ(PixelAt(39, 20), 0x00FF00u) << format;
    EXPECT_EQ(PixelAt(40, 20), 0xFFFFFFu) << format;
    EXPECT_EQ(PixelAt(60, 20), 0x000000u) << format;

    ASSERT_EQ(m_device->SetDepthStencilSurface(automatic), D3D_OK);
    depth->Release();
  }
  // The device's own depth buffer cannot be locked in D24S8.
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(automatic->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  automatic->Release();
}

// A device whose own depth buffer can be locked: cleared and drawn into
// through the back buffer's target, then read.
TEST_F(D3D9GlTest, DeviceDepthBufferOfLockableFormatReadsBack) {
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  p.AutoDepthStencilFormat = D3DFMT_D32F_LOCKABLE;
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.75f, 0), D3D_OK);
  DrawRhwRectangle(0.0f, 0.0f, 4.0f, 4.0f, 0xFFFFFFFFu, 0.125f);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_NEAR(GlDepthAt(locked, D3DFMT_D32F_LOCKABLE, 3, 3), 0.125f, 1e-6f);
  EXPECT_NEAR(GlDepthAt(locked, D3DFMT_D32F_LOCKABLE, 4, 3), 0.75f, 1e-6f);
  EXPECT_NEAR(GlDepthAt(locked, D3DFMT_D32F_LOCKABLE, 63, 31), 0.75f, 1e-6f);
  ASSERT_EQ(depth->UnlockRect(), D3D_OK);
  depth->Release();
}

}  // namespace
