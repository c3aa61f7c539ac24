// The minimap picture of the playable rectangle in the editor's build,
// where a map keeps that rectangle in cells: the view is the rectangle
// itself (not its top-left quarter), and a picture drawn without the whole
// map shows the cells inside it.
#include <gtest/gtest.h>

#include <vector>

#include "editor/dialogs/MinimapPreview.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace minimap_playable_view_test {

static_assert(kMapCellScale == 1, "the editor's maps keep cells");

TEST(MinimapPlayableView, TheViewIsThePlayableRectangleInCells) {
  struct SCase {
    SPlayableRect cells;
    bool some;
    SMinimapRect view;
  } const kCases[] = {
      {{4, 4, 60, 60}, false, {}},                 // within 4 cells of every edge: the whole map
      {{5, 4, 60, 60}, true, {5, 4, 60, 60}},      // one cell past the limit on the left
      {{4, 4, 59, 60}, true, {4, 4, 59, 60}},      // and on the right
      {{32, 32, 64, 64}, true, {32, 32, 64, 64}},  // the bottom-right quarter
  };
  for (const SCase& c : kCases) {
    CMap map(64, 64, nullptr);
    map.SetPlayableRect(c.cells);
    SMinimapRect out = {-1, -1, -1, -1};
    EXPECT_EQ(W3Minimap::PlayableViewRect(map, &out), c.some) << c.cells.x0 << "," << c.cells.x1;
    if (c.some) {
      EXPECT_EQ(out, c.view) << c.cells.x0 << "," << c.cells.x1;
    }
  }
}

// The bottom-right quarter painted apart: a picture of the playable
// rectangle that is that quarter shows its colour everywhere.
TEST(MinimapPlayableView, APictureOfThePlayableRectangleShowsItsCells) {
  minimap_test::CFakeTextureSource source;
  const STerrainTexture* grass = source.AddPlain(0xFF80A040u);
  const STerrainTexture* sand = source.AddPlain(0xFFE0C060u);
  CMap map(64, 64, nullptr);
  minimap_test::PaintCells(map, grass);
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
    const LONG x = static_cast<LONG>(i) % map.m_iWidth;
    const LONG y = static_cast<LONG>(i) / map.m_iWidth;
    if (x >= 32 && y >= 32) map.m_pCells[i].aTex[0].pTexture = sand;
  }
  std::vector<DWORD> whole(32 * 32, 0);
  ASSERT_TRUE(DrawMinimapPicture(map, whole.data(), 32, 32, kPreviewTerrain, nullptr, true));
  const DWORD grassColour = whole[4 * 32 + 4];
  const DWORD sandColour = whole[28 * 32 + 28];
  ASSERT_NE(grassColour, sandColour);

  map.SetPlayableRect({32, 32, 64, 64});
  std::vector<DWORD> playable(32 * 32, 0);
  ASSERT_TRUE(DrawMinimapPicture(map, playable.data(), 32, 32, kPreviewTerrain, nullptr, false));
  for (const int at : {2 * 32 + 2, 16 * 32 + 16, 29 * 32 + 29})
    EXPECT_EQ(playable[static_cast<std::size_t>(at)], sandColour) << at;
}

}  // namespace minimap_playable_view_test
