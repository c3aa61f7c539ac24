// The engine's screen-space quads drawn by the OpenGL backend: a texture
// drawn 1:1 with point filtering lands texel for texel on the pixels, and a
// sub-texture of an atlas shows only its rectangle. Skipped without the
// backend or a display, as the backend's own tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

class W3QuadsGlTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    SetUpGl();
    if (m_bGl) OpenAndCreate();
  }
  void TearDown() override {
    if (m_bGl) {
      for (auto it = m_Textures.rbegin(); it != m_Textures.rend(); ++it) (*it)->Release();
      TearDownGl();
    }
  }

  // A square texture of the given texels, row by row.
  CW3Texture* MakeTexture(INT size, const std::vector<DWORD>& texels) {
    CW3Texture* texture = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(&texture, size, size, D3DFMT_A8R8G8B8, 1), XXX_OK);
    if (texture == nullptr) return nullptr;
    m_Textures.push_back(texture);
    SW3TextureLock lock;
    EXPECT_EQ(texture->LockRect(false, &lock, nullptr), XXX_OK);
    for (INT y = 0; y < size && lock.pBits != nullptr; ++y) {
      std::memcpy(static_cast<BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch,
                  texels.data() + static_cast<size_t>(y) * size, static_cast<size_t>(size) * 4);
    }
    EXPECT_EQ(texture->UnlockRect(0), XXX_OK);
    return texture;
  }

  // The back buffer's top-left pixels (RGB), through a system-memory copy.
  std::vector<DWORD> BackBufferCorner(UINT width, UINT height) {
    return vorna_gl_test::GlBackBufferCorner(m_pDevice->GetD3DDevice(), width, height);
  }

  std::vector<CW3Texture*> m_Textures;
};

TEST_F(W3QuadsGlTest, FourByFourTextureLandsTexelForTexel) {
  std::vector<DWORD> texels(16);
  for (DWORD i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 0x0F0000u) | ((15 - i) * 0x000F00u) | (i * 7u);
  CW3Texture* texture = MakeTexture(4, texels);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  const RECT dest{0, 0, 4, 4};
  ASSERT_EQ(m_pDevice->DrawQuad2D(texture, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0), XXX_OK);
  const std::vector<DWORD> pixels = BackBufferCorner(4, 4);
  m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_EQ(pixels.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], texels[i] & 0x00FFFFFFu) << "pixel " << i;
}

TEST_F(W3QuadsGlTest, SubTextureOfAnAtlasShowsOnlyItsRectangle) {
  // An 8 x 8 atlas of four 4 x 4 quarters.
  const DWORD quarters[4] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};
  std::vector<DWORD> texels(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texels[static_cast<size_t>(y * 8 + x)] = quarters[(y / 4) * 2 + x / 4];
  }
  CW3Texture* atlas = MakeTexture(8, texels);
  ASSERT_NE(atlas, nullptr);
  CW3Texture* sub = nullptr;
  ASSERT_EQ(atlas->GetSubTexture(RECT{4, 4, 8, 8}, &sub), XXX_OK);
  ASSERT_NE(sub, nullptr);
  m_Textures.push_back(sub);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  const RECT dest{0, 0, 4, 4};
  ASSERT_EQ(m_pDevice->DrawQuad2D(sub, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0), XXX_OK);
  const std::vector<DWORD> pixels = BackBufferCorner(4, 4);
  m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_EQ(pixels.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], 0xAABBCCu) << "pixel " << i;
}

}  // namespace
