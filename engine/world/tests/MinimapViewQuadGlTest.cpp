// The view band drawn by the OpenGL backend: the pixels whose centres lie
// within two pixels of an edge take the band's colour, those four pixels
// away keep the background. Skipped without the OpenGL backend or a
// display.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/tests/WorldGoldenSupport.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace {

constexpr UINT kBandScreen = 64;

class MinimapViewQuadGlTest : public W3DeviceFixture {};

TEST_F(MinimapViewQuadGlTest, TheBandCoversTwoPixelsEachSideOfAnEdge) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  CMap map(16, 16, nullptr);
  W3Minimap minimap;
  ASSERT_EQ(minimap.Create(&map, 16, 16, 1), XXX_OK);
  std::vector<DWORD> out(16 * 16);
  ASSERT_EQ(minimap.Update(out.data(), 16, 16, 64, D3DFMT_A8R8G8B8, 0, nullptr), XXX_OK);
  // On a 64 x 64 screen (4 pixels a picture pixel) the outline runs along
  // rows 8 and 40 and columns 8 and 48.
  const float corners[4][2] = {{2, 2}, {12, 2}, {12, 10}, {2, 10}};
  minimap.SetViewCorners(corners);

  vorna_world_golden::UseOpenGlBackend();
  OpenDisplay(TRUE, kBandScreen, kBandScreen);
  ASSERT_EQ(Create(), XXX_OK);
  ASSERT_EQ(m_pDevice->BeginFrame(0xFF000000u, nullptr, nullptr), XXX_OK);
  m_pDevice->SetTexture(0, nullptr, 0);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHABLENDENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  minimap.DrawViewQuad(m_pDevice, {0, 0, static_cast<LONG>(kBandScreen), static_cast<LONG>(kBandScreen)});
  const SGoldenPicture picture = vorna_world_golden::ReadBackBuffer(m_pDevice, kBandScreen);
  EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  vorna_world_golden::CloseDevice(&m_pDevice, &m_Display);
  vorna_world_golden::UseRecordingBackend();
  ASSERT_EQ(picture.width, static_cast<int>(kBandScreen));

  const auto rgb = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kBandScreen + static_cast<std::size_t>(x)) * 4;
    return static_cast<DWORD>(picture.bgra[at + 2]) << 16 | static_cast<DWORD>(picture.bgra[at + 1]) << 8 |
           picture.bgra[at];
  };
  struct Probe {
    int x, y;
    bool covered;
  } probes[] = {
      // The top edge (row 8) halfway along, and its sides.
      {28, 8, true}, {28, 6, true}, {28, 9, true}, {28, 4, false}, {28, 12, false},
      // The left edge (column 8).
      {6, 24, true}, {9, 24, true}, {4, 24, false}, {12, 24, false},
      // The right edge (column 48) and the bottom edge (row 40).
      {46, 24, true}, {49, 24, true}, {44, 24, false}, {52, 24, false},
      {28, 38, true}, {28, 41, true}, {28, 36, false}, {28, 44, false},
      // Inside the outline.
      {28, 24, false},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(rgb(p.x, p.y), p.covered ? 0xFFFFC0u : 0u) << p.x << "," << p.y;
}

}  // namespace
