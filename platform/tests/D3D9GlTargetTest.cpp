// Render-target textures and depth surfaces of the OpenGL backend: drawn
// into through SetRenderTarget and SetDepthStencilSurface, then sampled
// and read back.
#include <cstring>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

// A 16 x 16 render-target texture is cleared blue with a red 8 x 8 quad in
// its upper left, behind which a depth surface keeps a farther green quad
// out; drawn 1:1 on the back buffer it shows the same, and
// GetRenderTargetData reads the same pixels from its level.
TEST_F(D3D9GlTest, TextureDrawnAsRenderTargetShowsWhatWasDrawn) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(
      m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
      D3D_OK);
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* ownDepth = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(m_device->GetDepthStencilSurface(&ownDepth), D3D_OK);
  ASSERT_EQ(m_device->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);

  ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
  DrawRhwRectangle(0, 0, 8, 8, 0xFFFF0000u, 0.25f);
  DrawRhwRectangle(4, 4, 12, 12, 0xFF00FF00u, 0.75f);

  // Read straight from the level.
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(level, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto texel = [&](UINT x, UINT y) {
    DWORD value;
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4, 4);
    return value & 0xFFFFFFu;
  };
  EXPECT_EQ(texel(0, 0), 0xFF0000u);
  EXPECT_EQ(texel(7, 7), 0xFF0000u);
  EXPECT_EQ(texel(8, 8), 0x00FF00u);
  EXPECT_EQ(texel(11, 11), 0x00FF00u);
  EXPECT_EQ(texel(12, 12), 0x0000FFu);
  EXPECT_EQ(texel(15, 0), 0x0000FFu);
  copy->UnlockRect();
  copy->Release();

  // Back to the back buffer, sampling the texture.
  ASSERT_EQ(m_device->SetRenderTarget(0, back), D3D_OK);
  ASSERT_EQ(m_device->SetDepthStencilSurface(ownDepth), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DrawRhwRectangle(20, 4, 36, 20, 0xFFFFFFFFu);
  const std::vector<DWORD> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_EQ(pixels[4 * 64 + 20] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(pixels[11 * 64 + 27] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(pixels[12 * 64 + 28] & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(pixels[19 * 64 + 35] & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(pixels[4 * 64 + 19] & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixels[20 * 64 + 20] & 0xFFFFFFu, 0u);

  m_device->SetTexture(0, nullptr);
  depth->Release();
  ownDepth->Release();
  back->Release();
  level->Release();
  texture->Release();
}

// An additional swap chain's back buffer is a target like the device's:
// drawn into, read back, and presented into a window of its own.
TEST_F(D3D9GlTest, AdditionalSwapChainBackBufferIsDrawnAndPresented) {
  D3DPRESENT_PARAMETERS p = Windowed(16, 8);
  p.EnableAutoDepthStencil = FALSE;
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(m_device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
  IDirect3DSurface9* chainBack = nullptr;
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &chainBack), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(m_device->SetRenderTarget(0, chainBack), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(2, 2, 6, 6, 0xFFFF0000u);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);

  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(chainBack, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto pixel = [&](UINT x, UINT y) {
    DWORD value;
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4, 4);
    return value & 0xFFFFFFu;
  };
  EXPECT_EQ(pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(pixel(6, 5), 0x00FF00u);
  EXPECT_EQ(pixel(15, 7), 0x00FF00u);
  copy->UnlockRect();
  copy->Release();

  // The device's own back buffer saw none of it.
  ASSERT_EQ(m_device->SetRenderTarget(0, back), D3D_OK);
  EXPECT_EQ(PixelAt(3, 3), 0u);
  back->Release();
  chainBack->Release();
  chain->Release();
}

}  // namespace
