// The ground marks drawn by the OpenGL backend at 256 x 256 against a
// reference picture, and the same frame's calls on the recording backend.
// The scene: the terrain pictures' 16 x 16-cell ground drawn by the terrain
// renderer, and on it a projected disc decal at 30 degrees, a flat checked
// quad, a siege sector of the quarter-ring texture, an additive target mark
// and two players' hidden units filled through the stencil in red and blue,
// seen from the terrain pictures' camera. Skipped without the OpenGL backend
// or a display.
//
// VORNA_DECAL_GOLDEN_REMAKE=1 writes the reference picture instead of
// comparing (look at it before committing it).
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/tests/GoldenPicture.h"
#include "engine/device/W3DebugFont.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/tests/GroundTestMap.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"

namespace {

using vorna_ground_map::kSide;
constexpr UINT kMarkPixels = 256;
constexpr int kMarkTexels = 32;

class GroundDecalGlTest : public WorldRendererFixture {
 protected:
  void TearDown() override {
    Release();
    WorldRendererFixture::TearDown();
  }
  void Release() {
    m_pDecals.reset();
    m_Ground.Release();
    vorna_world_golden::ReleaseTextures(m_apTextures);
    vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  }

  // A texture of 32 x 32 texels from a function of the texel's centre.
  template <class F>
  CW3Texture* Picture(F&& colourAt) {
    CW3Texture* texture = nullptr;
    EXPECT_EQ(m_pDevice->CreateTexture(&texture, kMarkTexels, kMarkTexels, D3DFMT_A8R8G8B8, 1), XXX_OK);
    SW3TextureLock lock;
    if (texture == nullptr || texture->LockLevel(0, false, &lock, nullptr) != XXX_OK) return texture;
    for (int y = 0; y < kMarkTexels; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lock.pBits) + y * lock.nPitch);
      for (int x = 0; x < kMarkTexels; ++x) {
        row[x] = colourAt((static_cast<float>(x) + 0.5f) / kMarkTexels, (static_cast<float>(y) + 0.5f) / kMarkTexels);
      }
    }
    texture->UnlockRect(0);
    return texture;
  }

  void MakeTextures() {
    // A disc with a notch at its first-axis end, so that turns show.
    m_apTextures[0] = Picture([](float u, float v) -> DWORD {
      const float r = std::hypot(u - 0.5f, v - 0.5f);
      if (r > 0.45f || (u > 0.75f && std::fabs(v - 0.5f) < 0.08f)) return 0x00FFFFFFu;
      return r > 0.3f ? 0xFFFFFFFFu : 0x80FFFFFFu;
    });
    m_apTextures[1] = Picture([](float u, float v) -> DWORD {
      return ((static_cast<int>(u * 4) + static_cast<int>(v * 4)) % 2) == 0 ? 0xFFFFFFFFu : 0xFF404040u;
    });
    // The sector's quarter ring.
    m_apTextures[2] = Picture([](float u, float v) -> DWORD {
      const float du = u - 0.0625f, dv = 0.9375f - v;
      const float r = std::hypot(du, dv);
      return du >= 0.0f && dv >= 0.0f && r >= 0.1875f && r <= 0.875f ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
  }

  // Writes the hidden-unit mark of the player's stencil number into the
  // stencil buffer over the rectangle, leaving the colours alone (as the
  // entity pass does behind scenery).
  void MarkHiddenUnit(const RECT& r, BYTE number) {
    CW3Device* d = m_pDevice;
    d->SetRenderStateCached(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    d->SetRenderStateCached(D3DRS_STENCILREF, (static_cast<DWORD>(number) * 2 + 2) | 0x20);
    d->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 0xFF);
    d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0);
    d->SetRenderStateCached(D3DRS_ZENABLE, FALSE);
    d->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    const SW3TextVertex quad[4] = {{l, t, 0, 1, 0xFFFFFFFFu, 0, 0, 0},
                                   {rr, t, 0, 1, 0xFFFFFFFFu, 0, 0, 0},
                                   {rr, b, 0, 1, 0xFFFFFFFFu, 0, 0, 0},
                                   {l, b, 0, 1, 0xFFFFFFFFu, 0, 0, 0}};
    d->SetTexture(0, nullptr, 0);
    d->SetFvfNoShader(W3_TEXT_FVF);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SW3TextVertex));
    d->SetRenderStateCached(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderStateCached(D3DRS_STENCILENABLE, FALSE);
  }

  // The frame on the current backend: the picture (OpenGL) or nothing.
  SGoldenPicture DrawScene(bool readBack) {
    SGoldenPicture picture;
    OpenDisplay(TRUE, kMarkPixels, kMarkPixels);
    EXPECT_EQ(Create(), XXX_OK);
    if (m_pDevice == nullptr) return picture;
    m_pDecals = std::make_unique<CGroundDecalRenderer>();
    EXPECT_EQ(m_pDecals->Init(m_pDevice), XXX_OK);
    m_Ground.Make(m_pDevice, &m_Files);
    MakeTextures();
    CMap* map = m_Ground.map.get();

    // The ground first; the marks lie on it (depth-tested through the
    // biased projection).
    EXPECT_EQ(m_pDevice->BeginFrame(0xFF203040u, nullptr, nullptr), XXX_OK);
    EXPECT_EQ(m_Ground.Draw(), XXX_OK);
    m_pDevice->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderStateCached(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderStateCached(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDecals->BeginFrame(map, {0.0f, 0.0f, kSide - 1.0f, kSide - 1.0f});

    m_pDevice->SetTexture(0, m_apTextures[0], 0);
    EXPECT_EQ(m_pDecals->DrawDecal(5.0f, 0.0f, 6.0f, 6.0f, 3.0f, 0, 0xFFE04030u, 30.0f, nullptr), XXX_OK);
    m_pDevice->SetTexture(0, m_apTextures[1], 0);
    EXPECT_EQ(m_pDecals->DrawDecal(12.0f, 1.5f, 4.0f, 3.0f, 2.0f, 3, 0xFF60C0FFu, 20.0f, nullptr), XXX_OK);
    m_pDevice->SetTexture(0, m_apTextures[2], 0);
    EXPECT_EQ(m_pDecals->DrawSector(11.0f, 11.0f, 0.6f, 1.2f, 1.0f, 4.5f, 0xC000FF00u), XXX_OK);
    CWorldTargetMarks marks;
    SWorldMarkPosition at2;
    at2.map = map;
    at2.x = 2.0f * 5.0f;
    at2.y = 2.0f * 12.0f;
    marks.SetTargetTexture(at2, m_apTextures[0], 3.0f, 0xFFFFD040u);
    EXPECT_EQ(marks.DrawTargetMarks(m_pDevice, m_pDecals.get()), XXX_OK);
    MarkHiddenUnit(RECT{20, 170, 90, 235}, 1);
    MarkHiddenUnit(RECT{60, 200, 150, 250}, 4);
    D3DCOLOR colours[kSilhouettePlayers] = {};
    BYTE numbers[kSilhouettePlayers] = {};
    for (int i = 0; i < kSilhouettePlayers; ++i) {
      numbers[i] = static_cast<BYTE>(i);
      colours[i] = 0xFF808080u;
    }
    colours[1] = 0xFFFF2020u;
    colours[4] = 0xFF2040FFu;
    EXPECT_EQ(FillSilhouettes(m_pDevice, colours, numbers), XXX_OK);

    if (readBack) picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kMarkPixels);
    EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    return picture;
  }

  std::unique_ptr<CGroundDecalRenderer> m_pDecals;
  vorna_ground_map::SGroundScene m_Ground;
  CW3Texture* m_apTextures[3] = {};
};

}  // namespace

TEST_F(GroundDecalGlTest, TheSceneOnTheRecordingBackend) {
  XxxD3DNullClearCalls();
  DrawScene(false);
  std::vector<SXxxD3DDraw> all = XxxD3DNullDraws();
  // The ground's two layers, the four marks, two stencil marks and the 12
  // players' fills.
  ASSERT_EQ(all.size(), 2u + 4u + 2u + 12u);
  EXPECT_EQ(all[0].method, "DrawIndexedPrimitive");
  EXPECT_EQ(all[0].primitiveCount, 2u * 255u);
  EXPECT_EQ(all[1].primitiveCount, 2u * 128u);
  EXPECT_NE(all[1].vertexShader, 0u);
  const std::vector<SXxxD3DDraw> draws(all.begin() + 2, all.end());
  EXPECT_EQ(draws[0].vertexShader, 0u);  // the marks are drawn without the terrain's programs
  // The decal, the flat quad, the sector and the target mark, each with its
  // own texture; the ring's draws follow one another.
  EXPECT_EQ(draws[0].method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[1].method, "DrawPrimitive");
  EXPECT_EQ(draws[1].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[2].method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[3].method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[0].textures[0], XxxD3DNullObjectId(m_apTextures[0]->GetD3DTexture(0)));
  EXPECT_EQ(draws[1].textures[0], XxxD3DNullObjectId(m_apTextures[1]->GetD3DTexture(0)));
  EXPECT_EQ(draws[2].textures[0], XxxD3DNullObjectId(m_apTextures[2]->GetD3DTexture(0)));
  EXPECT_EQ(draws[2].baseVertexIndex, static_cast<INT>(draws[0].numVertices));
  EXPECT_EQ(draws[3].baseVertexIndex, static_cast<INT>(draws[0].numVertices + draws[2].numVertices));
  // The decal at 30 degrees: a 6 x 3 rectangle at (5, 6) spans x 1.65 to
  // 8.35 and rows 3.2 to 8.8 -> cells 1..9 by 3..9.
  EXPECT_EQ(draws[0].primitiveCount, 2u * 9u * 7u);
  // The sector's box: its edges at 0 and 1.2 radians reach x 16.08 and row
  // 16.45 (outer 4.5 / cos 0.6), its inner corners (11, 12) and (11.93,
  // 11.36) -> cells 11..16 by 11..16, cut to the map's last cell 15.
  EXPECT_EQ(draws[2].primitiveCount, 2u * 5u * 5u);
  // The target mark of size 3 at (5, 12): x 3.5 to 6.5, rows 10.5 to 13.5
  // -> cells 3..7 by 10..14.
  EXPECT_EQ(draws[3].primitiveCount, 2u * 5u * 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(draws[i].fvf, kDecalFvf) << i;
  // The stencil marks, then one quad over the target for each of the 12
  // players, in the player's colour at alpha 0x5F (grey but for players 1
  // and 4), with the stencil reference of the player's number.
  std::vector<DWORD> references;
  DWORD reference = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args[0] == D3DRS_STENCILREF) reference = call.args[1];
    if (call.method == "IDirect3DDevice9::DrawPrimitiveUP") references.push_back(reference);
  }
  ASSERT_EQ(references.size(), 2u + 12u);
  for (int i = 0; i < 14; ++i) {
    const SXxxD3DDraw& fill = draws[4 + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(fill.method, "DrawPrimitiveUP");
    EXPECT_EQ(fill.primitiveCount, 2u);
    EXPECT_EQ(fill.fvf, static_cast<DWORD>(W3_TEXT_FVF));
    if (i < 2) continue;
    const int player = i - 2;
    EXPECT_EQ(references[i], (static_cast<DWORD>(player) * 2 + 2) | 0x20u);
    D3DCOLOR colour = 0;
    ASSERT_GE(fill.vertices.size(), 20u);
    std::memcpy(&colour, fill.vertices.data() + 16, 4);  // after x, y, z, rhw
    const D3DCOLOR expected = player == 1 ? 0x5FFF2020u : player == 4 ? 0x5F2040FFu : 0x5F808080u;
    EXPECT_EQ(colour, expected);
  }
}

TEST_F(GroundDecalGlTest, TheSceneOnOpenGlMatchesItsReference) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  vorna_world_golden::UseOpenGlBackend();
  const SGoldenPicture picture = DrawScene(true);
  Release();
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kMarkPixels));
  vorna_world_golden::ExpectMatchesReference(picture, "GroundMarks256", "VORNA_DECAL_GOLDEN_REMAKE");
}
