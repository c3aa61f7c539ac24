// The minimap through the engine: terrain textures locked for reading as
// its texel source, its composite written into a 192 x 192 X8R8G8B8
// texture (the recording backend's calls, compared exactly), and that
// texture drawn with the engine's 2-D quad by the OpenGL backend.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/MinimapTextures.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"
#include "world/map/MinimapPixels.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

constexpr INT kPictureSide = 192;

// A 64 x 32 map of grass (0xFF808040) with one cell of sand (0xFF4080C0)
// at (10, 5); shown whole, its pixels are 0x7E7E3E and 0x3E7EBE (times the
// white ambient and light, x 255 >> 8 twice), rows 48 to 143.
class MinimapTexturesBase : public W3DeviceFixture {
 protected:
  void MakeScene() {
    m_pGrass = MakeTexture(2, 0xFF808040u);
    m_pSand = MakeTexture(2, 0xFF4080C0u);
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pPicture, kPictureSide, kPictureSide, D3DFMT_X8R8G8B8, 1), XXX_OK);
    m_Textures.push_back(m_pPicture);
    minimap_test::PaintCells(m_Map, &m_GrassItem);
    m_Map.GetCell(10, 5)->aTex[0].pTexture = &m_SandItem;
    m_pBefore = SetMinimapTextureSource(&m_Locks);
    m_Minimap.Create(&m_Map, kPictureSide, kPictureSide, 4);
    m_Minimap.SetCoarseToFine(false);
    m_Minimap.SetIncremental(false);
  }
  void ReleaseScene() {
    SetMinimapTextureSource(m_pBefore);
    m_Minimap.Release();
    for (auto it = m_Textures.rbegin(); it != m_Textures.rend(); ++it) (*it)->Release();
    m_Textures.clear();
  }

  CW3Texture* MakeTexture(INT size, DWORD color) {
    CW3Texture* texture = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(&texture, size, size, D3DFMT_A8R8G8B8, 1), XXX_OK);
    if (texture == nullptr) return nullptr;
    m_Textures.push_back(texture);
    SW3TextureLock lock;
    EXPECT_EQ(texture->LockRect(false, &lock, nullptr), XXX_OK);
    for (INT y = 0; y < size && lock.pBits != nullptr; ++y)
      for (INT x = 0; x < size; ++x)
        std::memcpy(static_cast<BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch + 4 * x, &color, 4);
    EXPECT_EQ(texture->UnlockRect(0), XXX_OK);
    return texture;
  }

  // The picture texture's texel (x, y), read through a lock.
  DWORD PictureTexel(INT x, INT y) {
    SW3TextureLock lock;
    EXPECT_EQ(m_pPicture->LockLevel(0, true, &lock, nullptr), XXX_OK);
    DWORD texel = 0xDEADBEEFu;
    if (lock.pBits != nullptr)
      std::memcpy(&texel, static_cast<const BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch + 4 * x, 4);
    m_pPicture->UnlockRect(0);
    return texel;
  }

  CMap m_Map{64, 32, nullptr};
  STerrainTexture m_GrassItem;
  STerrainTexture m_SandItem;
  CW3Texture* m_pGrass = nullptr;
  CW3Texture* m_pSand = nullptr;
  CW3Texture* m_pPicture = nullptr;
  std::vector<CW3Texture*> m_Textures;
  CMinimapTextureLocks m_Locks{[this](const STerrainTexture* texture) -> CW3Texture* {
    if (texture == &m_GrassItem) return m_pGrass;
    if (texture == &m_SandItem) return m_pSand;
    return nullptr;
  }};
  IMinimapTextureSource* m_pBefore = nullptr;
  W3Minimap m_Minimap;
};

class MinimapTexturesTest : public MinimapTexturesBase {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    MakeScene();
  }
  void TearDown() override {
    ReleaseScene();
    W3DeviceFixture::TearDown();
  }
  static std::string Texts(const std::vector<SXxxD3DCall>& calls) {
    std::string out;
    for (const SXxxD3DCall& call : calls) out += call.Text() + "\n";
    return out;
  }
};

// One update: both terrain textures are locked for reading once and
// unlocked, and the picture texture is locked once for writing and
// unlocked, in this order.
TEST_F(MinimapTexturesTest, OneUpdateLocksEachTextureOnce) {
  XxxD3DNullClearCalls();
  ASSERT_EQ(UpdateMinimapTexture(m_Minimap, m_pPicture, MINIMAP_TERRAIN, nullptr), XXX_OK);
  const DWORD picture = XxxD3DNullObjectId(m_pPicture->PeekD3DTexture());
  const DWORD grass = XxxD3DNullObjectId(m_pGrass->PeekD3DTexture());
  const DWORD sand = XxxD3DNullObjectId(m_pSand->PeekD3DTexture());
  const std::vector<SXxxD3DCall> calls = XxxD3DNullCalls();
  std::vector<std::string> methods;
  std::vector<DWORD> objects;
  for (const SXxxD3DCall& call : calls) {
    methods.push_back(call.method);
    objects.push_back(call.args.empty() ? 0 : call.args[0]);
  }
  const std::vector<std::string> expectMethods = {
      "IDirect3DTexture9::GetLevelDesc", "IDirect3DTexture9::LockRect",     // the picture
      "IDirect3DTexture9::GetLevelDesc", "IDirect3DTexture9::LockRect",     // grass, read only
      "IDirect3DTexture9::GetLevelDesc", "IDirect3DTexture9::LockRect",     // sand, read only
      "IDirect3DTexture9::UnlockRect",   "IDirect3DTexture9::UnlockRect",   // grass, sand
      "IDirect3DTexture9::UnlockRect"};                                     // the picture
  EXPECT_EQ(methods, expectMethods) << Texts(calls);
  const std::vector<DWORD> expectObjects = {picture, picture, grass, grass, sand, sand, grass, sand, picture};
  EXPECT_EQ(objects, expectObjects) << Texts(calls);
  const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DTexture9::LockRect");
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[0].args.back() & D3DLOCK_READONLY, 0u) << Texts(locks);
  EXPECT_EQ(locks[1].args.back() & D3DLOCK_READONLY, static_cast<DWORD>(D3DLOCK_READONLY)) << Texts(locks);
  EXPECT_EQ(locks[2].args.back() & D3DLOCK_READONLY, static_cast<DWORD>(D3DLOCK_READONLY)) << Texts(locks);

  // The texels: X8R8G8B8 with the unused byte 0; zero margins.
  EXPECT_EQ(PictureTexel(100, 100), 0x007E7E3Eu);
  EXPECT_EQ(PictureTexel(31, 64), 0x003E7EBEu);
  EXPECT_EQ(PictureTexel(100, 47), 0u);
  EXPECT_EQ(PictureTexel(100, 144), 0u);

  // With the scan done, the next update locks only the picture.
  XxxD3DNullClearCalls();
  ASSERT_EQ(UpdateMinimapTexture(m_Minimap, m_pPicture, MINIMAP_TERRAIN, nullptr), XXX_OK);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::LockRect").size(), 1u);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::UnlockRect").size(), 1u);
}

// A picture texture of another size is refused after its lock, and it is
// still unlocked; a terrain texture that cannot be locked leaves the scan
// for the next update.
TEST_F(MinimapTexturesTest, FailuresLeaveNothingLocked) {
  CW3Texture* small = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture(&small, 64, 64, D3DFMT_X8R8G8B8, 1), XXX_OK);
  m_Textures.push_back(small);
  XxxD3DNullClearCalls();
  EXPECT_EQ(UpdateMinimapTexture(m_Minimap, small, MINIMAP_TERRAIN, nullptr), XXX_E_FAIL);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::LockRect").size(), 1u);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::UnlockRect").size(), 1u);
  EXPECT_TRUE(m_Minimap.IsScanActive());
  EXPECT_EQ(UpdateMinimapTexture(m_Minimap, nullptr, MINIMAP_TERRAIN, nullptr), XXX_E_FAIL);

  CW3Texture* sand = m_pSand;
  m_pSand = nullptr;  // the resolver finds no texture for the sand
  ASSERT_EQ(UpdateMinimapTexture(m_Minimap, m_pPicture, MINIMAP_TERRAIN, nullptr), XXX_OK);
  EXPECT_TRUE(m_Minimap.IsScanActive());
  m_pSand = sand;
  ASSERT_EQ(UpdateMinimapTexture(m_Minimap, m_pPicture, MINIMAP_TERRAIN, nullptr), XXX_OK);
  EXPECT_FALSE(m_Minimap.IsScanActive());
  EXPECT_EQ(PictureTexel(31, 64), 0x003E7EBEu);
}

// The markers' image source: an image number the resolver knows gives the
// top level of its texture, locked for reading and unlocked again; number 0
// (no image) is never asked for, and one without a texture cannot be
// locked, with nothing left locked.
TEST_F(MinimapTexturesTest, TheImageLocksGiveTheTexelsOfAnImagesTexture) {
  std::vector<LONG> asked;
  CMinimapImageLocks images([&](LONG image) -> CW3Texture* {
    asked.push_back(image);
    return image == 7 ? m_pSand : nullptr;
  });
  const struct {
    LONG image;
    bool locked;
    std::vector<LONG> asked;
  } cases[] = {{7, true, {7, 7}}, {0, false, {}}, {8, false, {8, 8}}};
  for (const auto& c : cases) {
    asked.clear();
    XxxD3DNullClearCalls();
    SMinimapTexels texels;
    const bool locked = images.LockImage(c.image, &texels);
    EXPECT_EQ(locked, c.locked) << c.image;
    if (locked) {
      EXPECT_EQ(texels.iWidth, 2);
      EXPECT_EQ(texels.iHeight, 2);
      EXPECT_EQ(MinimapReadTexel(texels, 1, 1), 0xFF4080C0u);
      const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DTexture9::LockRect");
      ASSERT_EQ(locks.size(), 1u);
      EXPECT_EQ(locks[0].args.back() & D3DLOCK_READONLY, static_cast<DWORD>(D3DLOCK_READONLY));
    }
    images.UnlockImage(c.image);
    EXPECT_EQ(asked, c.asked) << c.image;
    EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::LockRect").size(), c.locked ? 1u : 0u) << c.image;
    EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DTexture9::UnlockRect").size(), c.locked ? 1u : 0u) << c.image;
  }
  // Without a resolver nothing can be locked.
  CMinimapImageLocks none(nullptr);
  SMinimapTexels texels;
  EXPECT_FALSE(none.LockImage(7, &texels));
  none.UnlockImage(7);
}

class MinimapTexturesGlTest : public MinimapTexturesBase {
 protected:
  void SetUp() override {
    SetUpGl();
    if (!m_bGl) return;
    OpenAndCreate();
    MakeScene();
  }
  void TearDown() override {
    if (!m_bGl) return;
    ReleaseScene();
    TearDownGl();
  }

  std::vector<DWORD> BackBufferCorner(UINT width, UINT height) {
    return vorna_gl_test::GlBackBufferCorner(m_pDevice->GetD3DDevice(), width, height);
  }

};

// The composite drawn 1:1 with the 2-D quad: the chosen cells' ground
// colours at their pixels and the zero margin of the non-square map.
TEST_F(MinimapTexturesGlTest, DrawnPictureShowsGroundAndMargins) {
  ASSERT_EQ(UpdateMinimapTexture(m_Minimap, m_pPicture, MINIMAP_TERRAIN, nullptr), XXX_OK);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  const RECT dest{0, 0, kPictureSide, kPictureSide};
  ASSERT_EQ(m_pDevice->DrawQuad2D(m_pPicture, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0), XXX_OK);
  const std::vector<DWORD> pixels = BackBufferCorner(kPictureSide, kPictureSide);
  m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kPictureSide * kPictureSide));
  auto at = [&](INT x, INT y) { return pixels[static_cast<size_t>(x + y * kPictureSide)] & 0x00FFFFFFu; };
  EXPECT_EQ(at(100, 100), 0x7E7E3Eu);
  EXPECT_EQ(at(5, 50), 0x7E7E3Eu);
  EXPECT_EQ(at(31, 64), 0x3E7EBEu);
  EXPECT_EQ(at(100, 10), 0u);
  EXPECT_EQ(at(100, 47), 0u);
  EXPECT_EQ(at(100, 144), 0u);
  EXPECT_EQ(at(100, 180), 0u);
}

}  // namespace
