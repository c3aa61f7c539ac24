/*
 * Exercises a Direct3D 9 device running on OpenGL through its public calls: it clears or writes
 * the 64 x 32 back buffer, reads the pixels back and compares them with exact colours. Some tests
 * read by locking the buffer, others through a copy, and the first requires both paths to agree.
 * Further tests check resizing, the reported capabilities, the display modes as SDL gives them,
 * and the gamma ramp. Frames come back as one row-major array, so pixel (x, y) of a buffer w wide
 * sits at y * w + x, and the colours are compared without their top byte.
 */
#include <SDL.h>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

// A pixel and the side of the rectangle it lies on, which selects the colour expected there.
struct SProbe {
  UINT x, y;
  bool inside;
};

// The corners of the rectangle (8, 4)-(24, 12) and their neighbours outside.
const SProbe kRectangleProbes[] = {
    {8, 4, true},   {23, 4, true},   {8, 11, true},  {23, 11, true}, {7, 4, false},  {8, 3, false},
    {24, 11, false}, {23, 12, false}, {0, 0, false}, {63, 31, false}, {16, 31, false},
};

// OpenGL counts rows from the bottom and Direct3D from the top. The rectangle lies off-centre so
// that a flipped result shows: rows 4 to 11 would land on rows 20 to 27, and the probe at (8, 4)
// would find the background.
TEST_F(D3D9GlTest, ClearedRectangleReadsBackAtItsRowsThroughBothPaths) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0), D3D_OK);
  // Right and bottom are exclusive, so column 23 and row 11 are the last ones filled.
  const D3DRECT rect{8, 4, 24, 12};
  ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF80C040u, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> locked = LockedBackBuffer(64, 32);
  const std::vector<DWORD> copied = CopiedBackBuffer(64, 32);
  ASSERT_EQ(locked.size(), 64u * 32u);
  ASSERT_EQ(copied.size(), 64u * 32u);
  for (const SProbe& probe : kRectangleProbes) {
    const DWORD expected = probe.inside ? 0x80C040u : 0x102030u;
    EXPECT_EQ(locked[probe.y * 64 + probe.x], expected) << "lock at " << probe.x << ", " << probe.y;
    EXPECT_EQ(copied[probe.y * 64 + probe.x], expected) << "copy at " << probe.x << ", " << probe.y;
  }
}

TEST_F(D3D9GlTest, ClearWithoutRectanglesFillsOnlyTheViewport) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  // Covers columns 40 to 47 and rows 20 to 31, down to the target's bottom edge. Measured from the
  // wrong end it would fill rows 0 to 11 instead.
  const D3DVIEWPORT9 viewport{40, 20, 8, 12, 0.0f, 1.0f};
  ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> pixels = CopiedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  // Counting over the whole frame catches a spill anywhere, which the single pixels checked below
  // could miss.
  UINT white = 0;
  for (DWORD value : pixels) white += value == 0xFFFFFFu ? 1 : 0;
  EXPECT_EQ(white, 8u * 12u);
  EXPECT_EQ(pixels[20 * 64 + 40], 0xFFFFFFu);
  EXPECT_EQ(pixels[31 * 64 + 47], 0xFFFFFFu);
  EXPECT_EQ(pixels[19 * 64 + 40], 0u);
}

// Pixels written through a lock reach the GL target: a later clear of
// another rectangle and a Present leave them, and the read-back (which
// replaces the CPU copy with the target's pixels) still shows them.
TEST_F(D3D9GlTest, PixelsWrittenThroughALockSurviveAClearElsewhereAndPresent) {
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < 32; ++y) {
    // Pitch is in bytes and may exceed 64 * 4, so each row's start is computed from it before the
    // cast to DWORD.
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    // Each pixel encodes its own position, y in green and x in blue: (40, 5) holds 0x000528. A
    // shifted or flipped row therefore reads back as a wrong value, and red stays zero until the
    // clear below.
    for (UINT x = 0; x < 64; ++x) row[x] = 0xFF000000u | (y << 8) | x;
  }
  ASSERT_EQ(back->UnlockRect(), D3D_OK);
  back->Release();
  // Pixel (3, 1) is the last one cleared and (3, 2), just below it, must keep its written
  // 0x000203.
  const D3DRECT rect{0, 0, 4, 2};
  ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<DWORD> pixels = LockedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[1 * 64 + 3], 0xFF0000u);
  EXPECT_EQ(pixels[2 * 64 + 3], 0x000203u);
  EXPECT_EQ(pixels[31 * 64 + 63], 0x001F3Fu);
  EXPECT_EQ(pixels[5 * 64 + 40], 0x000528u);
}

TEST_F(D3D9GlTest, ResetResizesTheTarget) {
  D3DPRESENT_PARAMETERS p = Windowed(80, 40);
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  // One pixel in the far corner, outside the former 64 x 32 area, so it turns green only if the
  // target has really grown.
  const D3DRECT rect{79, 39, 80, 40};
  ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> pixels = CopiedBackBuffer(80, 40);
  ASSERT_EQ(pixels.size(), 80u * 40u);
  EXPECT_EQ(pixels[0], 0x0000FFu);
  EXPECT_EQ(pixels[39 * 80 + 79], 0x00FF00u);
  EXPECT_EQ(pixels[39 * 80 + 78], 0x0000FFu);
}

TEST_F(D3D9GlTest, CapsReportGlTextureSizeAndPixelShaders20) {
  D3DCAPS9 caps{};
  ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
  // OpenGL 3.3 guarantees 1024; every driver that runs the game gives more.
  EXPECT_GE(caps.MaxTextureWidth, 1024u);
  // OpenGL has a single size limit for both dimensions of a 2D texture.
  EXPECT_EQ(caps.MaxTextureHeight, caps.MaxTextureWidth);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
  EXPECT_NE(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA, 0u);
  EXPECT_NE(caps.Caps2 & D3DCAPS2_CANCALIBRATEGAMMA, 0u);
  // The capability bit of a texture operation is its enum value less one: D3DTOP_DOTPRODUCT3 is
  // 24, so bit 23 is tested.
  EXPECT_NE(caps.TextureOpCaps & (1u << (D3DTOP_DOTPRODUCT3 - 1)), 0u);
  // IDirect3D9 tells the same before a device is made.
  D3DCAPS9 adapterCaps{};
  ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapterCaps), D3D_OK);
  EXPECT_EQ(adapterCaps.VertexShaderVersion, D3DVS_VERSION(2, 0));
  EXPECT_EQ(adapterCaps.PixelShaderVersion, D3DPS_VERSION(2, 0));
  EXPECT_NE(adapterCaps.Caps2 & D3DCAPS2_FULLSCREENGAMMA, 0u);
}

// The adapter's desktop mode is the display's, and the full-screen modes
// offer the desktop's size in both back-buffer formats.
TEST_F(D3D9GlTest, AdapterModesComeFromTheDisplay) {
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  EXPECT_EQ(m_d3d->GetAdapterCount(), static_cast<UINT>(SDL_GetNumVideoDisplays()));
  // Named after the display (the recording backend's name is fixed).
  D3DADAPTER_IDENTIFIER9 identifier{};
  ASSERT_EQ(m_d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
  ASSERT_NE(SDL_GetDisplayName(0), nullptr);
  EXPECT_STREQ(identifier.Description, SDL_GetDisplayName(0));
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, static_cast<UINT>(desktop.w));
  EXPECT_EQ(mode.Height, static_cast<UINT>(desktop.h));
  // Only a desktop of exactly 16 bits per pixel reports R5G6B5; a 24-bit one, for example, reports
  // X8R8G8B8.
  EXPECT_EQ(mode.Format, SDL_BITSPERPIXEL(desktop.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
  for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    const UINT count = m_d3d->GetAdapterModeCount(0, format);
    ASSERT_GE(count, 1u) << "format " << format;
    bool desktopSize = false;
    for (UINT i = 0; i < count; ++i) {
      D3DDISPLAYMODE listed{};
      ASSERT_EQ(m_d3d->EnumAdapterModes(0, format, i, &listed), D3D_OK);
      EXPECT_EQ(listed.Format, format);
      // One match is enough, since the list may hold many other sizes.
      desktopSize = desktopSize || (listed.Width == mode.Width && listed.Height == mode.Height);
    }
    EXPECT_TRUE(desktopSize) << "format " << format;
  }
}

// Present shows the frame through the gamma ramp; the ramp changes the
// window's pixels only, never the frame that the read paths see.
TEST_F(D3D9GlTest, PresentThroughAGammaRampLeavesTheFrame) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
  D3DGAMMARAMP ramp{};
  for (UINT i = 0; i < 256; ++i) {
    // Red is inverted, green halved and blue forced to full. The cleared 0x204060 would become
    // 0xDF20FF, so a ramp applied to the frame itself could not go unnoticed. Multiplying by 257
    // spreads 0 to 255 over the full 16 bits, as 255 * 257 is 65535.
    ramp.red[i] = static_cast<WORD>((255 - i) * 257);
    ramp.green[i] = static_cast<WORD>(i * 128);
    ramp.blue[i] = 0xFFFF;
  }
  m_device->SetGammaRamp(0, 0, &ramp);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The second Present starts from whatever the first one left, so the frame must survive repeated
  // presentation too.
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<DWORD> pixels = LockedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_EQ(pixels[0], 0x204060u);
  EXPECT_EQ(pixels[31 * 64 + 63], 0x204060u);
}

}  // namespace
