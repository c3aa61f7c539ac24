#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/W3Image.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

using minimap_test::CFakeTextureSource;
using minimap_test::PaintCells;

constexpr LONG kSide = 192;

// Runs updates until the scan ends (at most limit calls); the number of
// calls it took.
int ScanToEnd(W3Minimap& minimap, DWORD flags, int limit = 200) {
  const LONG w = minimap.GetWidth(), h = minimap.GetHeight();
  std::vector<BYTE> buffer(static_cast<std::size_t>(w * h * 4));
  int calls = 0;
  while (minimap.IsScanActive() && calls < limit) {
    EXPECT_EQ(minimap.Update(buffer.data(), w, h, w * 4, D3DFMT_A8R8G8B8, flags, nullptr), XXX_OK);
    ++calls;
  }
  return calls;
}

std::vector<DWORD> Composite(W3Minimap& minimap, DWORD flags, const CW3Image* stored = nullptr) {
  std::vector<DWORD> out(static_cast<std::size_t>(minimap.GetWidth() * minimap.GetHeight()), 0xDEADBEEFu);
  EXPECT_EQ(minimap.Update(out.data(), minimap.GetWidth(), minimap.GetHeight(), minimap.GetWidth() * 4,
                           D3DFMT_A8R8G8B8, flags, stored),
            XXX_OK);
  return out;
}

TEST(W3Minimap, CreateMakesFourLevelsAndTheWholeView) {
  CMap map(40, 40, nullptr);
  W3Minimap minimap;
  EXPECT_EQ(minimap.Create(&map, kSide, kSide, 4), XXX_OK);
  EXPECT_EQ(minimap.GetLevelCount(), 4);
  EXPECT_EQ(minimap.GetCurrentLevel(), 0);
  EXPECT_TRUE(minimap.IsScanActive());
  EXPECT_TRUE(minimap.IsShadingDirty());
  EXPECT_TRUE(minimap.IsFogDirty());
  EXPECT_TRUE(minimap.IsSlot2Dirty());
  EXPECT_EQ(minimap.GetViewRect(), (SMinimapRect{0, 0, 40, 40}));
  // The working image is shown while level 0 is built.
  EXPECT_NE(minimap.GetDisplayImage(), minimap.GetLevelImage(0));
  minimap.SetCoarseToFine(false);
  EXPECT_EQ(minimap.GetCurrentLevel(), 3);
  EXPECT_EQ(minimap.GetDisplayImage(), minimap.GetLevelImage(3));
  // The map's own minimap is made on first use with the same shape.
  EXPECT_EQ(map.m_pMinimap, nullptr);
  EXPECT_EQ(map.GetMinimap().GetWidth(), kSide);
  EXPECT_EQ(map.GetMinimap().GetLevelCount(), 4);
}

// A 64 x 32 map shown whole in 192 x 192 pixels: scale 1/3, offsets 0 and
// -16; the map fills rows 48 to 143 and every other row is 0.
TEST(W3Minimap, NonSquareMapLeavesZeroMargins) {
  CMap map(64, 32, nullptr);
  CFakeTextureSource source;
  const STerrainTexture* grass = source.AddPlain(0xFF808040u);
  PaintCells(map, grass);
  W3Minimap minimap;
  minimap.Create(&map, kSide, kSide, 4);
  SMinimapProjection projection;
  BuildMinimapProjection(&map, minimap.GetViewRect(), {0, 0, kSide, kSide}, &projection);
  EXPECT_FLOAT_EQ(projection.Sx(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(projection.Sy(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(projection.Ox(), 0.0f);
  EXPECT_FLOAT_EQ(projection.Oy(), -16.0f);
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN);
  EXPECT_EQ(minimap.GetPixelWindow(), (SMinimapRect{0, 48, kSide, 144}));
  for (LONG y = 0; y < kSide; ++y) {
    const bool inside = y >= 48 && y < 144;
    for (LONG x = 0; x < kSide; x += 7) {
      ASSERT_EQ(out[x + y * kSide], inside ? 0xFF7E7E3Eu : 0u) << x << "," << y;
    }
  }
  // The query rectangle: the view's cells the picture covers.
  EXPECT_EQ(minimap.GetQueryRect(), (SMinimapRect{0, 0, 63, 31}));
}

// Ground colours worked out by hand: the texel colour times the ambient
// white (x 255 >> 8), times the light factor white again; water is first
// blended with blue by 111; a second entry blends over the first by its
// corner alphas, or by the texel alpha when its texture has a mask byte.
TEST(W3Minimap, GroundColoursOfOneCell) {
  struct Case {
    const char* name;
    DWORD first;
    DWORD second;  // 0: one entry
    BYTE secondMask;
    BYTE cornerAlpha;
    BYTE cellFlags;
    DWORD expect;
  } cases[] = {
      {"plain", 0xFF808040u, 0, 0, 0, 0, 0xFF7E7E3Eu},
      {"water", 0xFF808040u, 0, 0, 0, kTerrainCellWater, 0xFF464690u},
      {"corner alphas 128", 0xFF808040u, 0xFF2040C0u, 0, 128, 0, 0xFF4D5D7Du},
      {"corner alphas 0", 0xFF808040u, 0xFF2040C0u, 0, 0, 0, 0xFF7E7E3Eu},
      {"masked, texel alpha 255", 0xFF808040u, 0xFF2040C0u, 3, 0, 0, 0xFF1D3DBDu},
      {"masked, texel alpha 0", 0xFF808040u, 0x002040C0u, 3, 255, 0, 0xFF7E7E3Eu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMap map(8, 8, nullptr);
    CFakeTextureSource source;
    PaintCells(map, source.AddPlain(c.first));
    if (c.second != 0 || c.secondMask != 0) {
      const STerrainTexture* over = source.AddPlain(c.second, c.secondMask);
      for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
        SMapCellRecord& cell = map.m_pCells[i];
        cell.aTex[1] = cell.aTex[0];
        cell.aTex[1].pTexture = over;
        for (auto& corner : cell.aTex[1].aCorner) corner[0] = c.cornerAlpha;
        cell.wTexCount = 2;
      }
    }
    for (DWORD i = 0; i < map.m_dwCellCount; ++i) map.m_pCells[i].ucFlags |= c.cellFlags;
    W3Minimap minimap;
    minimap.Create(&map, 16, 16, 1);
    const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN);
    EXPECT_FALSE(minimap.IsScanActive());
    for (LONG i = 0; i < 16 * 16; i += 5) ASSERT_EQ(out[static_cast<std::size_t>(i)], c.expect) << i;
  }
}

// Texture coordinates: u runs from u0 to u2 across the cell times (tw - 1);
// a 4 x 1 texture spanned by a cell shown 3 pixels wide gives texels 0, 1
// and 2 at fx = 0, 1/3 and 2/3 (weights 0, so the texels themselves).
TEST(W3Minimap, TextureCoordinatesPickTheTexels) {
  CMap map(2, 2, nullptr);
  CFakeTextureSource source;
  const STerrainTexture* strip = source.AddTexels(4, 1, {0xFF808040u, 0xFF4080C0u, 0xFF2040C0u, 0xFFFFFFFFu});
  PaintCells(map, strip);
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
    map.m_pCells[i].aTex[0].aCorner[1][1] = 255;
    map.m_pCells[i].aTex[0].aCorner[2][1] = 255;
  }
  W3Minimap minimap;
  minimap.Create(&map, 6, 6, 1);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN);
  const DWORD expect[6] = {0xFF7E7E3Eu, 0xFF3E7EBEu, 0xFF1E3EBEu, 0xFF7E7E3Eu, 0xFF3E7EBEu, 0xFF1E3EBEu};
  for (LONG x = 0; x < 6; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x + 6)], expect[x]) << x;
}

// A 3 x 3 map in 21 pixels puts pixel 0 at mx = -1.2e-7, which the floor
// helper takes as cell 0 with fx a little below 0: u = fx x 3 lies just
// below 0 and its texel -1 wraps to the last one (3), blended with texel 0
// by weight 254: (0xFF x 2 + 0x80 x 254) >> 8 = 0x80, (0xFF x 2 + 0x40 x
// 254) >> 8 = 0x41, then times the ambient and light whites.
TEST(W3Minimap, TexelBelowZeroWrapsToTheLastOne) {
  CMap map(3, 3, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddTexels(4, 1, {0xFF808040u, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu}));
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) map.m_pCells[i].aTex[0].aCorner[2][1] = 255;
  W3Minimap minimap;
  minimap.Create(&map, 21, 21, 1);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN);
  EXPECT_EQ(out[0], 0xFF7E7E3Fu);
}

// With flag 0x80 the light factor follows the normals: flat ground facing
// the light gives white (as without the flag); ground rising by one per
// cell along x has normals (-1, 1, 0) / sqrt 2, so i = trunc(255 x 0.7071)
// = 180.
TEST(W3Minimap, LightFactorFollowsTheNormals) {
  for (bool slope : {false, true}) {
    CMap map(8, 8, nullptr);
    CFakeTextureSource source;
    PaintCells(map, source.AddPlain(0xFF808040u));
    if (slope)
      for (LONG y = 0; y <= 8; ++y)
        for (LONG x = 0; x <= 8; ++x) map.GetVertex(x, y)->fHeight = static_cast<float>(x);
    W3Minimap minimap;
    minimap.Create(&map, 16, 16, 1);
    const std::vector<DWORD> lit = Composite(minimap, MINIMAP_TERRAIN | MINIMAP_LIGHT);
    // 0x7F x 180 >> 8 = 0x59, 0x3F x 180 >> 8 = 0x2C.
    EXPECT_EQ(lit[5 + 5 * 16], slope ? 0xFF59592Cu : 0xFF7E7E3Eu) << slope;
  }
}

// The normals an update works out are its own: heights changed between two
// updates of one minimap light and shade it as a fresh minimap of the
// changed map does.
TEST(W3Minimap, HeightsChangedBetweenUpdatesLightAndShadeAsAFreshMinimap) {
  CMap map(8, 8, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  W3Minimap kept;
  kept.Create(&map, 16, 16, 1);
  const std::vector<DWORD> flat = Composite(kept, MINIMAP_TERRAIN | MINIMAP_LIGHT);
  Composite(kept, MINIMAP_SHADING);
  for (LONG y = 0; y <= 8; ++y)
    for (LONG x = 0; x <= 8; ++x) map.GetVertex(x, y)->fHeight = static_cast<float>(x * y % 5);
  kept.Invalidate();
  const std::vector<DWORD> lit = Composite(kept, MINIMAP_TERRAIN | MINIMAP_LIGHT);
  const std::vector<DWORD> shaded = Composite(kept, MINIMAP_SHADING);
  W3Minimap fresh;
  fresh.Create(&map, 16, 16, 1);
  EXPECT_EQ(lit, Composite(fresh, MINIMAP_TERRAIN | MINIMAP_LIGHT));
  EXPECT_EQ(shaded, Composite(fresh, MINIMAP_SHADING));
  EXPECT_NE(lit, flat);
}

// With flag 0x400 the light comes from the map environment's light set:
// ambient = material diffuse + ambient + emissive per channel (at most 1)
// x 255; the factor = diffuse light x white, plus the additive light
// (saturated). A cave map (flag 0x02) keeps the white defaults.
TEST(W3Minimap, EnvironmentLightSet) {
  for (bool cave : {false, true}) {
    SMapChainOwner owner;
    CMapEnvironment env;
    CMap map(8, 8, &owner);
    owner.pFirstMap = &map;
    owner.pEnvironment = &env;
    if (cave) map.m_dwFlags |= MAP_FLAG_CAVE;
    SEnvLightSetKey& key = map.m_Tracks.m_LightSet[0];
    key.Material.afDiffuse[0] = 0.2f, key.Material.afDiffuse[1] = 0.3f, key.Material.afDiffuse[2] = 0.4f;
    for (int c = 0; c < 3; ++c) key.Material.afAmbient[c] = 0.1f, key.Material.afEmissive[c] = 0.0f;
    key.Material.afEmissive[2] = 0.8f;
    for (int c = 0; c < 4; ++c) key.Light1.afAmbient[c] = c < 3 ? 0.2f : 0.0f, key.Light1.afDiffuse[c] = 1.0f;
    key.Light1.afDirection[0] = 0.0f, key.Light1.afDirection[1] = -2.0f, key.Light1.afDirection[2] = 0.0f;
    env.SetupAfterLoad(&map);
    CFakeTextureSource source;
    PaintCells(map, source.AddPlain(0xFF808040u));
    W3Minimap minimap;
    minimap.Create(&map, 16, 16, 1);
    const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN | MINIMAP_ENVIRONMENT | MINIMAP_LIGHT);
    // Ambient (76, 102, 255): 0xFE26333F; factor 0xFEFFFFFF (the light
    // faces the flat ground: i = 255).
    EXPECT_EQ(minimap.GetAmbient(), cave ? 0xFFFFFFFFu : 0xFF4C66FFu) << cave;
    EXPECT_EQ(out[17], cave ? 0xFF7E7E3Eu : 0xFF25323Eu) << cave;
  }
}

// The progressive scan: each update computes at most the 576 pixels of
// level 0; pixels at even coordinates of a finer level are copied from the
// coarser one. Worked out: level 0 takes one call; level 1 (48 x 48, 576
// copied) three more, 16 rows each; level 2 twelve; level 3 forty-eight.
TEST(W3Minimap, ProgressiveScanRespectsTheBudget) {
  CMap map(48, 48, nullptr);
  CFakeTextureSource source;
  const STerrainTexture* texture = source.AddPlain(0xFF808040u);
  PaintCells(map, texture);
  W3Minimap minimap;
  minimap.Create(&map, kSide, kSide, 4);
  std::vector<BYTE> buffer(kSide * kSide * 4);
  struct Step {
    LONG level;
    LONG done;
  } steps[] = {{1, 1}, {1, 769}, {1, 1537}, {2, 1}};
  for (const Step& step : steps) {
    ASSERT_EQ(minimap.Update(buffer.data(), kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_TERRAIN, nullptr),
              XXX_OK);
    EXPECT_EQ(minimap.GetCurrentLevel(), step.level);
    EXPECT_EQ(minimap.GetPixelsDone(), step.done);
    EXPECT_NE(minimap.GetDisplayImage(), minimap.GetLevelImage(step.level));
  }
  // Level 2 from here on in another colour: its even pixels still carry
  // level 1's colour, the others the new one.
  source.Repaint(texture, 0xFF4080C0u);
  EXPECT_EQ(ScanToEnd(minimap, MINIMAP_TERRAIN), 12 + 48);
  EXPECT_FALSE(minimap.IsScanActive());
  EXPECT_EQ(minimap.GetDisplayImage(), minimap.GetLevelImage(3));
  const DWORD* level2 = minimap.GetLevelImage(2);
  const DWORD* level3 = minimap.GetLevelImage(3);
  EXPECT_EQ(level2[0], 0xFF7E7E3Eu);
  EXPECT_EQ(level2[1], 0xFF3E7EBEu);
  EXPECT_EQ(level2[2 + 2 * 96], 0xFF7E7E3Eu);
  EXPECT_EQ(level2[3 + 2 * 96], 0xFF3E7EBEu);
  for (LONG y = 0; y < kSide; y += 2)
    for (LONG x = 0; x < kSide; x += 2)
      ASSERT_EQ(level3[x + y * kSide], minimap.GetLevelImage(2)[x / 2 + (y / 2) * 96]) << x << "," << y;
  EXPECT_EQ(level3[1 + 1 * kSide], 0xFF3E7EBEu);
  // A finished scan computes nothing more.
  source.Repaint(texture, 0xFF000000u);
  Composite(minimap, MINIMAP_TERRAIN);
  EXPECT_EQ(level3[1 + 1 * kSide], 0xFF3E7EBEu);
}

// Picture sides that are not a multiple of the level factor: levels of
// 12, 25, 50 and 100 pixels for 100 x 100 in four levels (and 101 x 99).
// The last column and row of an odd level have no coarser pixel and are
// computed; every pixel of the last level ends up set.
TEST(W3Minimap, OddLevelSidesScanEveryPixel) {
  for (const auto& size : {std::pair<LONG, LONG>{100, 100}, {101, 99}}) {
    CMap map(16, 16, nullptr);
    CFakeTextureSource source;
    PaintCells(map, source.AddPlain(0xFF808040u));
    W3Minimap minimap;
    minimap.Create(&map, size.first, size.second, 4);
    const int calls = ScanToEnd(minimap, MINIMAP_TERRAIN);
    EXPECT_FALSE(minimap.IsScanActive()) << calls;
    const DWORD* last = minimap.GetLevelImage(3);
    const std::size_t count = static_cast<std::size_t>(size.first * size.second);
    EXPECT_EQ(std::count(last, last + count, 0xFF7E7E3Eu), static_cast<std::ptrdiff_t>(count)) << size.first;
  }
}

// Level counts are clamped to 1 to 16; the scan still ends with every
// pixel of the last level set.
TEST(W3Minimap, LevelCountLimits) {
  struct Case {
    LONG asked, kept;
  } cases[] = {{0, 1}, {1, 1}, {16, 16}, {17, 16}, {-3, 1}, {40, 16}};
  for (const Case& c : cases) {
    CMap map(8, 8, nullptr);
    CFakeTextureSource source;
    PaintCells(map, source.AddPlain(0xFF808040u));
    W3Minimap minimap;
    minimap.Create(&map, 8, 8, c.asked);
    EXPECT_EQ(minimap.GetLevelCount(), c.kept) << c.asked;
    ScanToEnd(minimap, MINIMAP_TERRAIN, 1000);
    EXPECT_FALSE(minimap.IsScanActive()) << c.asked;
    EXPECT_EQ(minimap.GetLevelImage(c.kept - 1)[63], 0xFF7E7E3Eu) << c.asked;
  }
}

// Level by level, the display image is the working image (the last level
// stretched) until the scan ends; the stretch of a plain level is plain.
TEST(W3Minimap, WorkingImageShowsTheStretchedLevel) {
  CMap map(24, 24, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  W3Minimap minimap;
  minimap.Create(&map, kSide, kSide, 4);
  const std::vector<DWORD> first = Composite(minimap, MINIMAP_TERRAIN);
  EXPECT_EQ(minimap.GetCurrentLevel(), 1);
  EXPECT_NE(minimap.GetDisplayImage(), minimap.GetLevelImage(1));
  // MmxScaleImage's 255-based weights darken a plain image a little; what
  // matters is that the whole picture shows level 0 already.
  for (LONG i = 0; i < kSide * kSide; i += 97) ASSERT_NE(first[static_cast<std::size_t>(i)] & 0x00FFFFFFu, 0u) << i;
}

// A texture that cannot be locked ends the call early; the next call goes
// on from the stored position.
TEST(W3Minimap, LockFailureEndsTheCallAndTheScanGoesOn) {
  CMap map(48, 48, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  W3Minimap minimap;
  minimap.Create(&map, kSide, kSide, 4);
  std::vector<BYTE> buffer(kSide * kSide * 4);
  auto update = [&] {
    return minimap.Update(buffer.data(), kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_TERRAIN, nullptr);
  };
  source.m_bFail = true;
  EXPECT_EQ(update(), XXX_OK);
  EXPECT_EQ(minimap.GetCurrentLevel(), 0);
  EXPECT_EQ(minimap.GetPixelsDone(), 0);
  EXPECT_TRUE(minimap.IsScanActive());
  source.m_bFail = false;
  EXPECT_EQ(update(), XXX_OK);
  EXPECT_EQ(minimap.GetPixelsDone(), 1);
  source.m_bFail = true;
  EXPECT_EQ(update(), XXX_OK);
  EXPECT_EQ(minimap.GetCurrentLevel(), 1);
  EXPECT_EQ(minimap.GetPixelsDone(), 1);
  source.m_bFail = false;
  EXPECT_EQ(update(), XXX_OK);
  EXPECT_EQ(minimap.GetPixelsDone(), 769);
  // Every texture locked in a call is unlocked by its end.
  EXPECT_EQ(source.m_iLocked, 0);
  EXPECT_GT(source.m_iLocks, 0);
}

// Flag 0x1000 alone: the composite is the shading layer (flat ground gives
// (128, 255, 128), alpha 0). Outside the map the layer holds 0x007F7F7F;
// the composite writes 0 outside the map's pixel window.
TEST(W3Minimap, ShadingLayerReplacesTheResult) {
  {
    CMap map(32, 32, nullptr);
    W3Minimap minimap;
    minimap.Create(&map, kSide, kSide, 4);
    const std::vector<DWORD> out = Composite(minimap, MINIMAP_SHADING);
    EXPECT_FALSE(minimap.IsShadingDirty());
    EXPECT_EQ(std::memcmp(out.data(), minimap.GetShadingLayer(), out.size() * 4), 0);
    EXPECT_EQ(out[100 + 50 * kSide], 0x0080FF80u);
  }
  CMap map(64, 32, nullptr);
  W3Minimap minimap;
  minimap.Create(&map, kSide, kSide, 4);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_SHADING);
  const DWORD* layer = minimap.GetShadingLayer();
  EXPECT_EQ(layer[5 + 10 * kSide], kMinimapShadingOutside);
  EXPECT_EQ(layer[5 + 150 * kSide], kMinimapShadingOutside);
  EXPECT_EQ(layer[5 + 100 * kSide], 0x0080FF80u);
  EXPECT_EQ(out[5 + 10 * kSide], 0u);
  EXPECT_EQ(out[5 + 100 * kSide], 0x0080FF80u);
}

// The slot-2 layer: the vertex nearest to a pixel shows slot 2 (presence
// bit 0x04) -> the colour 0x3B263E lit (x 255 >> 8 by the white factor),
// opaque; it replaces the ground where it is set.
TEST(W3Minimap, Slot2LayerReplacesTheGroundWhereSet) {
  CMap map(8, 8, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  ASSERT_NE(map.m_pTerrain, nullptr);
  map.m_pTerrain->SetLiveView(true);
  map.m_pTerrain->GetVertex(4, 4)->ucFlags = 0x07;
  W3Minimap minimap;
  minimap.Create(&map, 16, 16, 1);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN | MINIMAP_SLOT2);
  EXPECT_FALSE(minimap.IsSlot2Dirty());
  // Pixel 8 maps to 4.0, pixel 7 to 3.5 (nearest: 4) and pixel 9 to 4.5
  // (nearest, with its bias of 1/2046: 5).
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const bool near = x >= 7 && x <= 8 && y >= 7 && y <= 8;
      ASSERT_EQ(out[static_cast<std::size_t>(x + y * 16)], near ? 0xFF3A253Du : 0xFF7E7E3Eu) << x << "," << y;
      ASSERT_EQ(minimap.GetSlot2Layer()[x + y * 16], near ? 0xFF3A253Du : 0u);
    }
  // Without the flag the ground shows.
  EXPECT_EQ(Composite(minimap, MINIMAP_TERRAIN)[8 + 8 * 16], 0xFF7E7E3Eu);
}

// The terrain asks the map's minimap to redraw its slot-2 layer when the
// slot-2 texture of a cell changes.
TEST(W3Minimap, TerrainMarksTheSlot2LayerDirty) {
  CTerrainTestTable table;
  CMap map(8, 8, nullptr);
  CTerrain* terrain = map.m_pTerrain;
  terrain->FillWithTerrain(table.Get(kTestTerrainGrass));
  terrain->RebuildAll();
  W3Minimap& minimap = map.GetMinimap();
  std::vector<DWORD> out(kSide * kSide);
  ASSERT_EQ(minimap.Update(out.data(), kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_SLOT2, nullptr), XXX_OK);
  ASSERT_FALSE(minimap.IsSlot2Dirty());
  EXPECT_EQ(minimap.GetSlot2Layer()[96 + 96 * kSide], 0u);
  // Slot-2 cover at the four corners of cell (4, 4), seen.
  for (LONG y = 4; y <= 5; ++y)
    for (LONG x = 4; x <= 5; ++x) {
      TerrainVertex* v = terrain->GetVertex(x, y);
      v->afOverlay[0] = 1.0f;
      v->ucViewers = 1;
      terrain->VertexChanged(x, y);
    }
  terrain->FlushDirtyCells();
  EXPECT_TRUE(minimap.IsSlot2Dirty());
  ASSERT_EQ(minimap.Update(out.data(), kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_SLOT2, nullptr), XXX_OK);
  // Pixel 96 maps to vertex 4 (24 pixels a cell).
  EXPECT_EQ(minimap.GetSlot2Layer()[96 + 96 * kSide], 0xFF3A253Du);
  EXPECT_EQ(out[96 + 96 * kSide], 0xFF3A253Du);
  EXPECT_EQ(minimap.GetSlot2Layer()[20 + 20 * kSide], 0u);
}

// The fog layer: the fog shade of each pixel's cell (255 outside the map),
// then every inner byte the mean of its four neighbours, in place, row by
// row. A 4 x 2 map without a player view (shade 0) in 4 x 4 pixels: rows 0
// and 3 lie outside the map.
TEST(W3Minimap, FogLayerIsSmoothedInPlace) {
  CMap map(4, 2, nullptr);
  ASSERT_EQ(map.GetFogShade(1, 1, 0), 0);
  W3Minimap minimap;
  minimap.Create(&map, 4, 4, 1);
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_FOG);
  EXPECT_FALSE(minimap.IsFogDirty());
  const DWORD a = (0 + 0 + 255 + 0) / 4;    // (1, 1): 63
  const DWORD b = (a + 0 + 255 + 0) / 4;    // (2, 1): 79
  const DWORD c = (0 + 0 + a + 255) / 4;    // (1, 2): 79
  const DWORD d = (c + 0 + b + 255) / 4;    // (2, 2): 103
  const DWORD expect[16] = {255, 255, 255, 255, 0, a, b, 0, 0, c, d, 0, 255, 255, 255, 255};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(minimap.GetFogLayer()[i], expect[i]) << i;
    // Rows 0 and 3 lie outside the pixel window; inside, without ground,
    // only the alpha carries the fog.
    const DWORD composite = i < 4 || i >= 12 ? 0u : (255u - expect[i]) << 24;
    EXPECT_EQ(out[static_cast<std::size_t>(i)], composite) << i;
  }
  // Over ground: the colour times the grey of f, alpha ORed with 255 - f.
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  minimap.SetFogDirty();
  const std::vector<DWORD> lit = Composite(minimap, MINIMAP_TERRAIN | MINIMAP_FOG);
  EXPECT_EQ(lit[5], 0xFE1F1F0Fu);  // 0x7E x 63 >> 8, 0x3E x 63 >> 8, 0xFE | 0xC0
  EXPECT_EQ(lit[4], 0xFF000000u);  // fog byte 0: black, alpha 255
}

// The stored picture (a DXT1 image) replaces the ground with flag 0x20000,
// centred; an incomplete one is ignored even with the flag.
TEST(W3Minimap, StoredPictureIsCentredWhenComplete) {
  CMap map(16, 16, nullptr);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  W3Minimap minimap;
  minimap.Create(&map, 16, 16, 1);
  // 8 x 4 DXT1: block 0 red, block 1 blue.
  const BYTE blocks[16] = {0x00, 0xF8, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0, 0, 0, 0, 0, 0};
  CW3Image picture;
  picture.Set(8, 4, 16, D3DFMT_DXT1, blocks, sizeof(blocks));
  const std::vector<DWORD> out = Composite(minimap, MINIMAP_TERRAIN | MINIMAP_STORED, &picture);
  // Offsets (16 - 8) / 2 = 4 and (16 - 4) / 2 = 6.
  EXPECT_EQ(out[4 + 6 * 16], 0xFFF80000u);
  EXPECT_EQ(out[11 + 9 * 16], 0xFF0000F8u);
  EXPECT_EQ(out[3 + 6 * 16], 0u);
  EXPECT_EQ(out[4 + 5 * 16], 0u);
  // Without the flag, or with an incomplete picture, the ground shows.
  EXPECT_EQ(Composite(minimap, MINIMAP_TERRAIN, &picture)[4 + 6 * 16], 0xFF7E7E3Eu);
  CW3Image incomplete;
  incomplete.Set(8, 4, 0, D3DFMT_DXT1, blocks, sizeof(blocks));
  EXPECT_EQ(Composite(minimap, MINIMAP_TERRAIN | MINIMAP_STORED, &incomplete)[4 + 6 * 16], 0xFF7E7E3Eu);
  // Without a picture of the call's, the map's own.
  map.m_MinimapPicture = picture;
  EXPECT_EQ(Composite(minimap, MINIMAP_TERRAIN | MINIMAP_STORED)[11 + 9 * 16], 0xFF0000F8u);
}

// A caller's buffer of another size, a null buffer or a pitch narrower than
// a row is refused, and nothing is written.
TEST(W3Minimap, UpdateRefusesOtherSizes) {
  CMap map(16, 16, nullptr);
  W3Minimap minimap;
  std::vector<BYTE> buffer(200 * 200 * 4, 0xAB);
  EXPECT_EQ(minimap.Update(buffer.data(), kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_SHADING, nullptr),
            XXX_E_FAIL);
  minimap.Create(&map, kSide, kSide, 4);
  struct Case {
    LONG width, height, pitch;
    DWORD format;
    DWORD code;
  } cases[] = {
      {kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, XXX_OK},
      {kSide - 1, kSide, kSide * 4, D3DFMT_A8R8G8B8, XXX_E_FAIL},
      {kSide + 1, kSide, kSide * 4, D3DFMT_A8R8G8B8, XXX_E_FAIL},
      {kSide, kSide - 1, kSide * 4, D3DFMT_A8R8G8B8, XXX_E_FAIL},
      {kSide, kSide + 1, kSide * 4, D3DFMT_A8R8G8B8, XXX_E_FAIL},
      {kSide, kSide, kSide * 4 - 1, D3DFMT_A8R8G8B8, XXX_E_FAIL},
      {kSide, kSide, kSide * 3, D3DFMT_R8G8B8, XXX_OK},
      {kSide, kSide, kSide * 3 - 1, D3DFMT_R8G8B8, XXX_E_FAIL},
  };
  for (const Case& c : cases) {
    std::fill(buffer.begin(), buffer.end(), 0xAB);
    EXPECT_EQ(minimap.Update(buffer.data(), c.width, c.height, c.pitch, c.format, MINIMAP_SHADING, nullptr), c.code)
        << c.width << "x" << c.height << " pitch " << c.pitch;
    const bool untouched = std::all_of(buffer.begin(), buffer.end(), [](BYTE b) { return b == 0xAB; });
    EXPECT_EQ(untouched, c.code != XXX_OK);
  }
  EXPECT_EQ(minimap.Update(nullptr, kSide, kSide, kSide * 4, D3DFMT_A8R8G8B8, MINIMAP_SHADING, nullptr), XXX_E_FAIL);
}

// The composite in every format with a writer: the pixel written is the
// format's writer applied to the 32-bit result (here the flat shading).
TEST(W3Minimap, CompositeWritesEveryFormat) {
  CMap map(8, 8, nullptr);
  W3Minimap minimap;
  minimap.Create(&map, 8, 8, 1);
  struct Case {
    DWORD format;
    std::vector<BYTE> pixel;  // 0x0080FF80
  } cases[] = {{20, {0x80, 0xFF, 0x80}}, {21, {0x80, 0xFF, 0x80, 0x00}}, {22, {0x80, 0xFF, 0x80, 0x00}},
               {23, {0xF0, 0x87}},       {24, {0xF0, 0x43}},             {25, {0xF0, 0x43}},
               {26, {0xF8, 0x08}},       {27, {0x9E}},                   {28, {0x00}},
               {29, {0x9E, 0x00}},       {30, {0xF8, 0x08}},             {40, {0x00, 0x00}},
               {41, {0x00}}};
  for (const Case& c : cases) {
    const LONG bytes = static_cast<LONG>(c.pixel.size());
    const LONG pitch = 8 * bytes + 3;
    std::vector<BYTE> buffer(static_cast<std::size_t>(pitch * 8), 0xEE);
    ASSERT_EQ(minimap.Update(buffer.data(), 8, 8, pitch, c.format, MINIMAP_SHADING, nullptr), XXX_OK) << c.format;
    for (LONG y = 0; y < 8; ++y) {
      for (LONG x = 0; x < 8; ++x)
        ASSERT_EQ(std::vector<BYTE>(buffer.begin() + y * pitch + x * bytes, buffer.begin() + y * pitch + (x + 1) * bytes),
                  c.pixel)
            << c.format << " " << x << "," << y;
      // The bytes between the row and the pitch are the caller's.
      EXPECT_EQ(buffer[static_cast<std::size_t>(y * pitch + 8 * bytes)], 0xEE);
    }
  }
}

// The view rectangle is clamped to the map; an empty one is the whole map;
// a change restarts the scan and marks every layer dirty.
TEST(W3Minimap, ViewRectIsClampedToTheMap) {
  CMap map(64, 32, nullptr);
  W3Minimap minimap;
  minimap.Create(&map, 24, 24, 1);
  struct Case {
    SMinimapRect in;
    SMinimapRect out;
  } cases[] = {
      {{5, 6, 20, 30}, {5, 6, 20, 30}},    {{0, 0, 64, 32}, {0, 0, 64, 32}},  {{-1, 0, 64, 32}, {0, 0, 64, 32}},
      {{0, 0, 65, 33}, {0, 0, 64, 32}},    {{-5, -5, 100, 100}, {0, 0, 64, 32}}, {{10, 10, 10, 20}, {0, 0, 64, 32}},
      {{30, 5, 20, 9}, {0, 0, 64, 32}},    {{63, 31, 64, 32}, {63, 31, 64, 32}}, {{70, 40, 80, 50}, {0, 0, 64, 32}},
  };
  for (const Case& c : cases) {
    minimap.SetViewRect(&c.in);
    EXPECT_EQ(minimap.GetViewRect(), c.out) << c.in.x0 << "," << c.in.y0 << "," << c.in.x1 << "," << c.in.y1;
  }
  minimap.SetViewRect(nullptr);
  EXPECT_EQ(minimap.GetViewRect(), (SMinimapRect{0, 0, 64, 32}));
  // The same rectangle again changes nothing; another restarts everything.
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  ScanToEnd(minimap, MINIMAP_TERRAIN);
  std::vector<DWORD> small(24 * 24);
  minimap.Update(small.data(), 24, 24, 96, D3DFMT_A8R8G8B8, MINIMAP_SHADING | MINIMAP_TERRAIN, nullptr);
  ASSERT_FALSE(minimap.IsScanActive());
  ASSERT_FALSE(minimap.IsShadingDirty());
  minimap.SetViewRect(nullptr);
  EXPECT_FALSE(minimap.IsScanActive());
  const SMinimapRect part = {8, 0, 40, 32};
  minimap.SetViewRect(&part);
  EXPECT_TRUE(minimap.IsScanActive());
  EXPECT_TRUE(minimap.IsShadingDirty());
  EXPECT_TRUE(minimap.IsFogDirty());
}

// The map view's rectangle: the playable rectangle in cells, or the whole
// map when it lies within 4 cells of every edge.
TEST(W3Minimap, PlayableViewRect) {
  struct Case {
    SPlayableRect halfCells;
    bool some;
    SMinimapRect cells;
  } cases[] = {
      {{8, 8, 120, 120}, false, {}},     {{0, 0, 128, 128}, false, {}},       {{10, 8, 120, 120}, true, {5, 4, 60, 60}},
      {{8, 10, 120, 120}, true, {4, 5, 60, 60}}, {{8, 8, 118, 120}, true, {4, 4, 59, 60}}, {{9, 9, 121, 121}, false, {}},
  };
  for (const Case& c : cases) {
    CMap map(64, 64, nullptr);
    map.SetPlayableRect(c.halfCells);
    SMinimapRect out = {-1, -1, -1, -1};
    EXPECT_EQ(W3Minimap::PlayableViewRect(map, &out), c.some) << c.halfCells.x0 << "," << c.halfCells.y0;
    if (c.some) {
      EXPECT_EQ(out, c.cells);
    }
  }
}

TEST(W3Minimap, SquareRectAndAspect) {
  EXPECT_EQ(MinimapSquareRect(64, 32), (SMinimapRect{0, -16, 64, 48}));
  EXPECT_EQ(MinimapSquareRect(32, 64), (SMinimapRect{-16, 0, 48, 64}));
  EXPECT_EQ(MinimapSquareRect(5, 2), (SMinimapRect{0, -1, 5, 4}));
  EXPECT_EQ(MinimapSquareRect(7, 7), (SMinimapRect{0, 0, 7, 7}));
  EXPECT_EQ(MinimapScaleToAspect(192, 32, 64), 96);
  EXPECT_EQ(MinimapScaleToAspect(100, 3, 0), 100);
}

// Stored layers: the ground goes into the last level (the scan ends) and
// the shading into its layer; a picture of another size or whose bytes are
// short of its rows is not taken.
TEST(W3Minimap, StoredLayersLoadOnlyWhole) {
  CMap map(16, 16, nullptr);
  W3Minimap minimap;
  minimap.Create(&map, 8, 8, 2);
  std::vector<BYTE> ground(8 * 8 * 2), shading(8 * 8 * 2);
  for (std::size_t i = 0; i < ground.size(); i += 2) {
    ground[i] = 0x00;
    ground[i + 1] = 0xFC;  // A1R5G5B5: alpha bit, red 31
    shading[i] = 0xE0;
    shading[i + 1] = 0x07;  // R5G6B5: green 63
  }
  struct Case {
    LONG width, height;
    DWORD size;
    bool taken;
  } cases[] = {{8, 8, 128, true}, {8, 8, 127, false}, {7, 8, 128, false}, {9, 8, 128, false}, {8, 9, 128, false},
               {8, 7, 128, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(minimap.LoadStoredGround(ground.data(), c.width, c.height, 2 * c.width, c.size, 25), c.taken);
    EXPECT_EQ(minimap.LoadStoredShading(shading.data(), c.width, c.height, 2 * c.width, c.size, 23), c.taken);
  }
  EXPECT_FALSE(minimap.IsScanActive());
  EXPECT_FALSE(minimap.IsShadingDirty());
  EXPECT_EQ(minimap.GetCurrentLevel(), 1);
  EXPECT_EQ(minimap.GetDisplayImage(), minimap.GetLevelImage(1));
  EXPECT_EQ(minimap.GetLevelImage(1)[63], 0x80F80000u);
  EXPECT_EQ(minimap.GetShadingLayer()[63], 0xFF00FC00u);
  EXPECT_EQ(Composite(minimap, MINIMAP_TERRAIN)[10], 0x80F80000u);
  EXPECT_FALSE(minimap.LoadStoredGround(nullptr, 8, 8, 16, 128, 25));
  EXPECT_FALSE(minimap.LoadStoredGround(ground.data(), 8, 8, 15, 128, 25));
}

}  // namespace
