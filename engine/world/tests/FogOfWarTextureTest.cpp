// The fog-of-war texture: its modes, blurs, texels, the update rectangle,
// the two textures taking turns and the texture matrix.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/texture/W3Texture.h"
#include "engine/world/FogOfWarTexture.h"
#include "engine/world/tests/LinkedLevel.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "gameserver/grid/MapGrid.h"
#include "world/map/Map.h"
#include "world/map/WorldRenderGlobals.h"

TEST(FogOfWarTextureChecks, TheModeFollowsTheDetailSetting) {
  struct SCase {
    float detail;
    int mode;
  } cases[] = {{1.0f, 2}, {0.0f, 1}, {2.0f, 1}, {-5.0f, 1}, {0.6f, 2}, {1.4f, 2}, {1.6f, 1}, {7.0f, 1}};
  for (const SCase& c : cases) EXPECT_EQ(FogOfWarModeOf(c.detail), c.mode) << c.detail;
}

TEST(FogOfWarTextureChecks, TexelsOfBothModes) {
  struct SCase {
    BYTE v;
    WORD texel565;
    DWORD texel8888;
  } cases[] = {
      {255, 0xFFFF, 0xFFFFFFFFu}, {128, 0x8410, 0xFF808080u}, {0, 0x0000, 0xFF000000u}, {7, 0x0020, 0xFF070707u}};
  for (const SCase& c : cases) {
    EXPECT_EQ(FogOfWarTexel565(c.v), c.texel565) << int{c.v};
    EXPECT_EQ(FogOfWarTexel8888(c.v), c.texel8888) << int{c.v};
  }
}

namespace {

// A 6 x 6 image: 255 at (2, 2), 200 in the corner (0, 0), 100 on the right
// border at (5, 3); (x, y) is column and row.
std::vector<BYTE> Pattern() {
  std::vector<BYTE> image(36, 0);
  image[2 * 6 + 2] = 255;
  image[0] = 200;
  image[3 * 6 + 5] = 100;
  return image;
}

BYTE At(const std::vector<BYTE>& image, int x, int y) { return image[static_cast<std::size_t>(y * 6 + x)]; }

}  // namespace

TEST(FogOfWarTextureChecks, TheFourNeighbourBlurLeavesTheBorderAndTheBandEdges) {
  const std::vector<BYTE> in = Pattern();
  std::vector<BYTE> out(36, 0);
  FogOfWarBlur4(in.data(), out.data(), 6, 0, 5);
  std::vector<BYTE> expected(36, 0);
  expected[0] = 200;
  expected[3 * 6 + 5] = 100;
  for (auto [x, y] : {std::pair{2, 1}, {2, 3}, {1, 2}, {3, 2}}) expected[static_cast<std::size_t>(y * 6 + x)] = 63;
  expected[3 * 6 + 4] = 25;  // next to the border's 100
  EXPECT_EQ(out, expected);

  // A band of rows 1 to 4: its first and last rows are copied, rows outside
  // it are not written.
  std::vector<BYTE> band(36, 0xEE);
  FogOfWarBlur4(in.data(), band.data(), 6, 1, 4);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(At(band, x, 0), 0xEE) << x;
    EXPECT_EQ(At(band, x, 5), 0xEE) << x;
    EXPECT_EQ(At(band, x, 1), At(in, x, 1)) << x;
    EXPECT_EQ(At(band, x, 4), At(in, x, 4)) << x;
  }
  EXPECT_EQ(At(band, 2, 2), 0);
  EXPECT_EQ(At(band, 1, 2), 63);
  EXPECT_EQ(At(band, 4, 3), 25);
}

TEST(FogOfWarTextureChecks, TheEightNeighbourBlurLeavesTheBorder) {
  const std::vector<BYTE> in = Pattern();
  std::vector<BYTE> out(36, 0);
  FogOfWarBlur8(in.data(), out.data(), 6);
  std::vector<BYTE> expected(36, 0);
  expected[0] = 200;
  expected[3 * 6 + 5] = 100;
  for (int y = 1; y <= 3; ++y) {
    for (int x = 1; x <= 3; ++x) expected[static_cast<std::size_t>(y * 6 + x)] = 31;  // 255 / 8
  }
  expected[2 * 6 + 2] = 0;        // the centre does not count
  expected[1 * 6 + 1] = 56;       // (255 + 200) / 8
  for (int y = 2; y <= 4; ++y) expected[static_cast<std::size_t>(y * 6 + 4)] = 12;  // 100 / 8
  EXPECT_EQ(out, expected);
}

namespace {

class FogOfWarTextureTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    m_pFog.reset();
    WorldRendererFixture::TearDown();
  }
  void MakeFog(int mode) {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
    m_pFog = std::make_unique<CFogOfWarTexture>();
    ASSERT_EQ(m_pFog->Init(m_pDevice, mode), XXX_OK);
  }
  BYTE Visibility(int x, int y) const { return m_pFog->GetVisibility()[y * kFogOfWarSize + x]; }

  std::unique_ptr<CFogOfWarTexture> m_pFog;
};

}  // namespace

TEST_F(FogOfWarTextureTest, WithTheFogOffTheGrownRectangleReadsEverythingSeen) {
  MakeFog(1);
  // Cells 10..14 x 20..22; grown: 9..15 x 19..23, 7 x 5 cells at texel (0, 0).
  ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{10, 20, 14, 22}, 0, nullptr, false), XXX_OK);
  const LONG* rect = m_pFog->GetUpdateRect();
  EXPECT_EQ(rect[0], 9);
  EXPECT_EQ(rect[1], 19);
  EXPECT_EQ(rect[2], 15);
  EXPECT_EQ(rect[3], 23);
  // One row beyond (6 rows) and each row rounded up to 8 bytes.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Visibility(x, y), 255) << x << "," << y;
    EXPECT_EQ(Visibility(8, y), 0) << y;
  }
  EXPECT_EQ(Visibility(0, 6), 0);
  // Uploaded as white 5-6-5 texels.
  SW3TextureLock lock;
  CW3Texture* texture = m_pFog->GetDrawTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->LockLevel(0, true, &lock, nullptr), XXX_OK);
  const WORD* row = static_cast<const WORD*>(lock.pBits);
  EXPECT_EQ(row[0], 0xFFFF);
  EXPECT_EQ(row[8], 0x0000);
  texture->UnlockRect(0);
}

TEST_F(FogOfWarTextureTest, AViewWiderThan96CellsUpdatesOnlyTheCentral96) {
  MakeFog(1);
  ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{0, 0, 199, 9}, 0, nullptr, false), XXX_OK);
  const LONG* rect = m_pFog->GetUpdateRect();
  // Grown: -1..200, 202 wide: start -1 + (202 - 96) / 2 - 1 = 51.
  EXPECT_EQ(rect[0], 51);
  EXPECT_EQ(rect[2], 146);
  EXPECT_EQ(rect[1], -1);  // 12 rows: not cut
  EXPECT_EQ(rect[3], 10);
  EXPECT_EQ(Visibility(95, 0), 255);
  EXPECT_EQ(Visibility(96, 0), 0);  // older values stay
  // At the limit: 94 cells grow to 96 and are not cut.
  ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{0, 0, 93, 93}, 0, nullptr, false), XXX_OK);
  EXPECT_EQ(m_pFog->GetUpdateRect()[0], -1);
  EXPECT_EQ(m_pFog->GetUpdateRect()[2], 94);
  // One more: 97 grown cells are cut to 96 from -1 + 0 - 1.
  ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{0, 0, 94, 94}, 0, nullptr, false), XXX_OK);
  EXPECT_EQ(m_pFog->GetUpdateRect()[0], -2);
  EXPECT_EQ(m_pFog->GetUpdateRect()[2], 93);
}

TEST_F(FogOfWarTextureTest, TheTwoTexturesTakeTurns) {
  MakeFog(1);
  CW3Texture* bound = m_pFog->GetBoundTexture();
  ASSERT_EQ(bound, m_pFog->GetTexture(0));
  for (int frame = 0; frame < 4; ++frame) {
    XxxD3DNullClearCalls();
    ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{0, 0, 3, 3}, 0, nullptr, false), XXX_OK);
    const std::vector<SXxxD3DCall> locks = XxxD3DNullCallsOf("IDirect3DTexture9::LockRect");
    ASSERT_EQ(locks.size(), 1u) << frame;
    // Never the texture the frame before bound.
    EXPECT_NE(locks[0].args[0], XxxD3DNullObjectId(bound->GetD3DTexture(0))) << frame;
    EXPECT_NE(m_pFog->GetBoundTexture(), bound) << frame;
    bound = m_pFog->GetBoundTexture();
    EXPECT_EQ(m_pFog->GetDrawTexture(), bound);
  }
}

TEST_F(FogOfWarTextureTest, TheTextureMatrixMapsWorldPositionsToTexels) {
  MakeFog(2);
  ASSERT_EQ(m_pFog->Update(nullptr, SMapCellRect{10, 20, 30, 40}, 0, nullptr, false, POINT{3, 4}), XXX_OK);
  EXPECT_FLOAT_EQ(m_pFog->GetScale(), 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(m_pFog->GetOffsetU(), -5.0f / 128.0f);   // (3 - 10 + 2) / 128
  EXPECT_FLOAT_EQ(m_pFog->GetOffsetV(), -14.0f / 128.0f);  // (4 - 20 + 2) / 128
  // World (x, h, z, 1) times the matrix: u = x / 128 + offset u, v = -z / 128 + offset v.
  const D3DMATRIX& m = m_pFog->GetTextureMatrix();
  const float p[4] = {12.0f, 99.0f, -25.0f, 1.0f};
  float uv[2] = {};
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 4; ++r) uv[c] += p[r] * m.m[r][c];
  }
  EXPECT_FLOAT_EQ(uv[0], 12.0f / 128.0f - 5.0f / 128.0f);
  EXPECT_FLOAT_EQ(uv[1], 25.0f / 128.0f - 14.0f / 128.0f);
  // The texels of mode 2 are opaque grey.
  SW3TextureLock lock;
  ASSERT_EQ(m_pFog->GetDrawTexture()->LockLevel(0, true, &lock, nullptr), XXX_OK);
  const BYTE* row4 = static_cast<const BYTE*>(lock.pBits) + 4 * lock.nPitch;
  DWORD texel = 0;
  std::memcpy(&texel, row4 + 3 * 4, 4);
  EXPECT_EQ(texel, 0xFFFFFFFFu);
  m_pFog->GetDrawTexture()->UnlockRect(0);
}

// A view wider than the texture's 96 updated cells keeps its middle: the
// matrix follows the cut, so a cell still lands on the texel written for it
// (read as the uncut view reads it: one texel past the cell's own corner).
TEST_F(FogOfWarTextureTest, ACutViewMapsEachCellToItsOwnTexel) {
  MakeFog(1);
  for (const SMapCellRect& view : {SMapCellRect{10, 20, 30, 40}, SMapCellRect{0, 0, 127, 127}}) {
    ASSERT_EQ(m_pFog->Update(nullptr, view, 0, nullptr, false, POINT{3, 4}), XXX_OK);
    const LONG* rect = m_pFog->GetUpdateRect();
    // Cell (rect[0] + 5, rect[1] + 7) was written at texel (3 + 5, 4 + 7).
    const float x = static_cast<float>(rect[0] + 5), y = static_cast<float>(rect[1] + 7);
    EXPECT_FLOAT_EQ((x * m_pFog->GetScale() + m_pFog->GetOffsetU()) * 128.0f, 3.0f + 5.0f + 1.0f) << view.x1;
    EXPECT_FLOAT_EQ((y * m_pFog->GetScale() + m_pFog->GetOffsetV()) * 128.0f, 4.0f + 7.0f + 1.0f) << view.x1;
  }
  // The cut one: 130 grown cells keep 96 from 15.
  EXPECT_EQ(m_pFog->GetUpdateRect()[0], 15);
  EXPECT_FLOAT_EQ(m_pFog->GetOffsetU(), -11.0f / 128.0f);  // (3 - 15 + 1) / 128
}

TEST_F(FogOfWarTextureTest, AModeTwoTextureThatCannotBeMadeFallsBackToModeOne) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  m_pFog = std::make_unique<CFogOfWarTexture>();
  XxxD3DNullFailCall("IDirect3DDevice9::CreateTexture", 1, D3DERR_NOTAVAILABLE);
  ASSERT_EQ(m_pFog->Init(m_pDevice, 2), XXX_OK);
  EXPECT_EQ(m_pFog->GetMode(), 1);
  ASSERT_NE(m_pFog->GetTexture(0), nullptr);
  ASSERT_NE(m_pFog->GetTexture(1), nullptr);
  EXPECT_EQ(m_pFog->GetTexture(0)->GetLevelDesc().Format, D3DFMT_R5G6B5);
  // A second Init with a mode set does nothing.
  EXPECT_EQ(m_pFog->Init(m_pDevice, 2), XXX_OK);
  EXPECT_EQ(m_pFog->GetMode(), 1);
}

TEST_F(FogOfWarTextureTest, AnUpdateBeforeTheTexturesExistDoesNothing) {
  MakeFog(1);
  ASSERT_EQ(m_pFog->ReleaseDeviceData(), XXX_OK);
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pFog->Update(nullptr, SMapCellRect{0, 0, 3, 3}, 0, nullptr, false), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DTexture9::LockRect").empty());
  EXPECT_EQ(m_pFog->GetDrawTexture(), nullptr);
  // The reset makes them again.
  EXPECT_EQ(m_pFog->RestoreDeviceData(), XXX_OK);
  EXPECT_NE(m_pFog->GetTexture(1), nullptr);
}

TEST_F(FogOfWarTextureTest, TheLinkedUpdateReadsCellsOutsideTheMapAsUnseen) {
  MakeFog(1);
  CMap map(4, 4, nullptr);
  const float camera[2] = {0.25f, 0.5f};
  ASSERT_EQ(m_pFog->UpdateLinked(camera, &map, SMapCellRect{0, 0, 3, 3}, 0, nullptr, true, POINT{2, 2}), XXX_OK);
  // Texel (2, 2) holds cell (-1, -1): outside, 0 (the band's first row is
  // not blurred).
  EXPECT_EQ(Visibility(2, 2), 0);
  EXPECT_FLOAT_EQ(m_pFog->GetOffsetU(), 0.75f / 128.0f + 2.0f / 128.0f);
  EXPECT_FLOAT_EQ(m_pFog->GetOffsetV(), 0.5f / 128.0f + 2.0f / 128.0f);
}

// A level placed in a world opens onto it where a cell's four link marks sum
// to 8 (here every cell from x = 6 on): those cells take the linked map's
// fog at the cell shifted by half the 8 x 8 link grid, 0 beyond that map (17
// cells wide, all in sight: level cells from x = 13 on lie beyond it), the
// others the level's own (no grid of its own: 0).
TEST_F(FogOfWarTextureTest, TheLinkedUpdateTakesTheWorldsFogWhereTheLevelOpensOntoIt) {
  CMap world(17, 20, nullptr);
  CMapGrid* grid = new CMapGrid(&world);  // the map's from here on
  grid->InitPlayerViews(1u);
  CPlayerVisibilityLayer* view = grid->GetPlayerView(0);
  ASSERT_NE(view, nullptr);
  for (DWORD y = 0; y < 20; ++y)
    for (DWORD x = 0; x < 17; ++x)
      if (SVisibilityCell* cell = view->GetCell(x, y)) cell->ucLitCount = 1;
  world.m_PlayRect = SPlayableRect{0, 0, 2 * world.m_iWidth, 2 * world.m_iHeight};
  MakeFog(1);
  CMap level(16, 12, nullptr);
  OpenLevelOntoWorld(level, &world, 8, 6);
  ASSERT_EQ(world.GetFogShade(13, 9, 0), 255);
  ASSERT_EQ(world.GetFogShade(19, 9, 0), 255);  // clamped into the map
  ASSERT_EQ(level.GetFogShade(9, 5, 0), 0);
  const float camera[2] = {0.0f, 0.0f};
  ASSERT_EQ(m_pFog->UpdateLinked(camera, &level, SMapCellRect{0, 0, 15, 11}, 0, nullptr, true, POINT{0, 0}), XXX_OK);
  // Cell (x, y) of the rectangle grown by one sits at texel (x + 1, y + 1);
  // each probe lies two cells inside a field of one value.
  EXPECT_EQ(Visibility(2 + 1, 5 + 1), 0);
  EXPECT_EQ(Visibility(9 + 1, 5 + 1), 255);
  EXPECT_EQ(Visibility(15 + 1, 5 + 1), 0);
  // Without the linked map the level's own fog everywhere.
  level.m_LinkGrid.pLinked = nullptr;
  ASSERT_EQ(m_pFog->UpdateLinked(camera, &level, SMapCellRect{0, 0, 15, 11}, 0, nullptr, true, POINT{0, 0}), XXX_OK);
  EXPECT_EQ(Visibility(9 + 1, 5 + 1), 0);
}

// With the fog drawn, the map's bytes of the grown rectangle land at the
// target texel and are blurred: mode 1 over the band of the rectangle's rows
// only (its first and last rows and the rows outside it keep their bytes),
// mode 2 over the whole texture.
TEST_F(FogOfWarTextureTest, TheMapsBytesLandAtTheTargetAndAreBlurred) {
  const int shading = g_iShadingMode;
  // Every cell but (0, 0) lies outside the playable rectangle: 51 each.
  g_iShadingMode = 1;
  CMap map(8, 8, nullptr);
  map.m_PlayRect = SPlayableRect{0, 0, 0, 0};
  MakeFog(1);
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    if (mode == 2) {
      m_pFog = std::make_unique<CFogOfWarTexture>();
      ASSERT_EQ(m_pFog->Init(m_pDevice, 2), XXX_OK);
    }
    // Cells 3..5 grow to 2..6: 5 x 5 bytes at texels 10..14 x 20..24.
    ASSERT_EQ(m_pFog->Update(&map, SMapCellRect{3, 3, 5, 5}, 0, nullptr, true, POINT{10, 20}), XXX_OK);
    // Inside a field of 51 the blur changes nothing.
    EXPECT_EQ(Visibility(12, 22), 51);
    EXPECT_GT(Visibility(9, 22), 0);
    if (mode == 1) {
      // Beside the field: (0 + 12 + 12 + 38) / 4 after the two passes.
      EXPECT_EQ(Visibility(9, 22), 15);
      // The band's first and last rows are copied, the rows outside it
      // keep their zeros.
      EXPECT_EQ(Visibility(9, 20), 0);
      EXPECT_EQ(Visibility(12, 20), 51);
      EXPECT_EQ(Visibility(12, 24), 51);
      EXPECT_EQ(Visibility(12, 19), 0);
      EXPECT_EQ(Visibility(12, 25), 0);
    } else {
      EXPECT_GT(Visibility(12, 19), 0);
      EXPECT_GT(Visibility(12, 25), 0);
    }
    // The upload holds the blurred bytes.
    SW3TextureLock lock;
    ASSERT_EQ(m_pFog->GetDrawTexture()->LockLevel(0, true, &lock, nullptr), XXX_OK);
    const BYTE* row = static_cast<const BYTE*>(lock.pBits) + 22 * lock.nPitch;
    if (mode == 1) {
      EXPECT_EQ(reinterpret_cast<const WORD*>(row)[9], FogOfWarTexel565(15));
    } else {
      EXPECT_EQ(reinterpret_cast<const DWORD*>(row)[9], FogOfWarTexel8888(Visibility(9, 22)));
    }
    m_pFog->GetDrawTexture()->UnlockRect(0);
  }
  g_iShadingMode = shading;
}
