// The minimap picture control: the fitting of a map into its square, the
// picture the renderer draws, the resize preview and the boundary dimming,
// checked pixel by pixel on maps painted with one plain texture.
#include "editor/dialogs/MinimapPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

// Compares single pixels of the preview's square picture with colours worked out from the map, the
// fit and the margins. The fixture owns a map painted in one texture and hands it to the preview,
// whose drawing calls fill a pixel buffer that can be read without a window. Ground asks the
// renderer for the expected map colour, so no test has to know how a texture turns into a pixel.
// One test attaches a real window to see that drawing also asks for a repaint.
constexpr int kSide = kMinimapPreviewSide;

// Rows run from the top, so (5, 48) is index 48 * 192 + 5 = 9221. Nothing is range checked: x and
// y must lie in 0..191.
DWORD At(const CMinimapPreview& preview, int x, int y) { return preview.GetPixels()[y * kSide + x]; }

class MinimapPreviewTest : public ::testing::Test {
 protected:
  // A map of w x h cells in one colour, shown by the preview.
  void MakeMap(LONG w, LONG h) {
    // The preview is handed a plain pointer while map_ keeps ownership, so a new map has to be
    // passed on with SetMap straight away.
    map_ = std::make_unique<CMap>(w, h, nullptr);
    minimap_test::PaintCells(*map_, grass_);
    preview_.SetMap(map_.get());
  }
  // The colour the renderer gives the painted cells.
  DWORD Ground() {
    // Draws a small map of its own, leaving the preview's pixels alone, and takes one from the
    // middle, index 8 * 16 + 8 = 136, away from the edges.
    std::vector<DWORD> pixels(16 * 16, 0);
    CMap probe(4, 4, nullptr);
    minimap_test::PaintCells(probe, grass_);
    EXPECT_TRUE(DrawMinimapPicture(probe, pixels.data(), 16, 16, kPreviewTerrain, nullptr, true));
    return pixels[8 * 16 + 8];
  }

  // The order of these members matters: grass_ is made from source_, and destruction in reverse
  // removes the preview before the map it was given.
  minimap_test::CFakeTextureSource source_;
  const STerrainTexture* grass_ = source_.AddPlain(0xFF80A040u);
  std::unique_ptr<CMap> map_;
  CMinimapPreview preview_;
};

// The longer side takes all 192 pixels and the other is scaled and rounded down: 100 x 33 gives
// 192 * 33 / 100 = 63 rows, with top (192 - 63) / 2 = 64. A very thin map may shrink to nothing,
// as 1 x 512 does with width 0.
TEST(MinimapPreviewFit, AMapKeepsItsProportionsCentredInTheSquare) {
  struct Case {
    LONG w, h;
    SMinimapFit fit;
  } cases[] = {
      {64, 32, {0, 48, 192, 96}},   {30, 90, {64, 0, 64, 192}}, {40, 40, {0, 0, 192, 192}},
      {100, 33, {0, 64, 192, 63}},  {1, 512, {96, 0, 0, 192}},  {512, 3, {0, 95, 192, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const SMinimapFit fit = FitMinimap(c.w, c.h);
    EXPECT_EQ(fit.left, c.fit.left);
    EXPECT_EQ(fit.top, c.fit.top);
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
  }
}

TEST_F(MinimapPreviewTest, AWideMapIsDrawnBetweenBlackBandsWithoutAWindow) {
  MakeMap(64, 32);
  // The filler makes any pixel that DrawMap leaves untouched show up, including those in the
  // bands.
  std::fill(preview_.GetPixels(), preview_.GetPixels() + kMinimapPreviewPixelCount, 0x12345678u);
  ASSERT_EQ(preview_.GetSafeHwnd(), nullptr);
  preview_.DrawMap(kPreviewTerrain, nullptr, true);
  const DWORD ground = Ground();
  EXPECT_NE(ground, 0u);
  // 64 x 32 fits into rows 48 to 143, so each pair of rows straddles one edge of the map.
  for (int x : {0, 95, 191}) {
    EXPECT_EQ(At(preview_, x, 47), 0u) << x;
    EXPECT_EQ(At(preview_, x, 48), ground) << x;
    EXPECT_EQ(At(preview_, x, 143), ground) << x;
    EXPECT_EQ(At(preview_, x, 144), 0u) << x;
  }
}

TEST_F(MinimapPreviewTest, WithoutAMapThePictureIsBlack) {
  // No map was set, so the filler must be replaced by black all the same.
  std::fill(preview_.GetPixels(), preview_.GetPixels() + kMinimapPreviewPixelCount, 0x12345678u);
  preview_.DrawMap(kPreviewTerrain, nullptr, true);
  EXPECT_TRUE(std::all_of(preview_.GetPixels(), preview_.GetPixels() + kMinimapPreviewPixelCount,
                          [](DWORD p) { return p == 0; }));
}

TEST_F(MinimapPreviewTest, AControlWithAWindowIsRepaintedAfterEachOperation) {
  MakeMap(32, 32);
  HWND window = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, kSide, kSide, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(preview_.SubclassWindow(window));
  // Paints the new window now, so that an update region found later can only come from the
  // preview's own calls.
  UpdateWindow(window);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));
  preview_.DrawMap(kPreviewTerrain, nullptr, true);
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  UpdateWindow(window);
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));
  preview_.ShowResize(64, 32, 0, 0);
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  // The control lets go of the window before it is destroyed, so the preview does not stay tied to
  // a dead handle.
  preview_.UnsubclassWindow();
  DestroyWindow(window);
}

TEST_F(MinimapPreviewTest, AResizeToTheSameSizeShowsTheOldMapEverywhereAndNoRed) {
  MakeMap(48, 48);
  preview_.ShowResize(48, 48, 0, 0);
  const DWORD ground = Ground();
  EXPECT_TRUE(std::all_of(preview_.GetPixels(), preview_.GetPixels() + kMinimapPreviewPixelCount,
                          [ground](DWORD p) { return p == ground; }));
}

TEST_F(MinimapPreviewTest, AnOffsetThatMovesTheOldMapOutsideShowsOnlyTheNewArea) {
  // Each offset puts the 48 x 48 map exactly past one edge of the 64 x 32 one: 64 starts at its
  // right edge, -48 ends at its left, and 32 and -48 do the same below and above. One cell less
  // would leave a strip of the old map in view.
  struct Case {
    LONG a, b, x, y;
  } cases[] = {{64, 32, 64, 0}, {64, 32, -48, 0}, {64, 32, 0, 32}, {64, 32, 0, -48}};
  MakeMap(48, 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    preview_.ShowResize(c.a, c.b, c.x, c.y);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; x += 3)
        ASSERT_EQ(At(preview_, x, y), y >= 48 && y < 144 ? kMinimapPreviewNewArea : 0u) << x << "," << y;
  }
}

TEST_F(MinimapPreviewTest, AWiderMapShowsTheOldMapAtItsPlaceAndRedBesideIt) {
  // 32 x 32 into 64 x 32 at column 16: the new map fills rows 48..143;
  // the old one columns 48..143 of it, red on both sides.
  MakeMap(32, 32);
  // At 3 pixels a cell, column 16 starts at pixel 48 and the 32 old columns end before pixel 144.
  preview_.ShowResize(64, 32, 16, 0);
  const DWORD ground = Ground();
  const struct {
    int x, y;
    DWORD colour;
  } points[] = {{0, 47, 0},         {0, 48, kMinimapPreviewNewArea}, {47, 100, kMinimapPreviewNewArea},
                {48, 100, ground},  {143, 100, ground},             {144, 100, kMinimapPreviewNewArea},
                {191, 143, kMinimapPreviewNewArea}, {100, 144, 0}};
  for (const auto& p : points) EXPECT_EQ(At(preview_, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(MinimapPreviewTest, BoundariesGreyTheCellsOutsideTheKeptRectangle) {
  MakeMap(64, 64);
  std::vector<DWORD> saved(kMinimapPreviewPixelCount, 0xFF80A040u);
  // Left, top, right, bottom, in cells. The right margin keeps cells below 64 - 16 = 48: pixel 142
  // rounds to cell 47 and stays, 143 rounds to 48 and is greyed.
  const LONG margins[4] = {8, 4, 16, 0};
  preview_.ShowBoundaries(saved.data(), margins);
  // Column x shows cell x / 3 rounded: 22 is cell 7 (outside), 23 cell 8.
  const DWORD grey = 0xFF505050u;  // the largest of 0x40, 0x50, 0x20
  // Row 191 rounds to cell 64, past the last one, but with no bottom margin it must keep its
  // colour.
  const struct {
    int x, y;
    DWORD colour;
  } points[] = {{22, 100, grey},        {23, 100, 0xFF80A040u}, {100, 10, grey},  {100, 11, 0xFF80A040u},
                {142, 100, 0xFF80A040u}, {143, 100, grey},       {100, 191, 0xFF80A040u}};
  for (const auto& p : points) EXPECT_EQ(At(preview_, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(MinimapPreviewTest, BoundariesLeaveThePixelsOutsideTheFittedMap) {
  MakeMap(64, 32);
  std::vector<DWORD> saved(kMinimapPreviewPixelCount, 0xFF204060u);
  const LONG margins[4] = {0, 0, 0, 0};
  preview_.ShowBoundaries(saved.data(), margins);
  // No margins: nothing greyed, and the bands above and below the map stay.
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), preview_.GetPixels()));
  // A left margin of 64 and a top margin of 32 leave no cell kept, so the whole fitted map is
  // greyed: the largest part, 0x60, halves to 0x30. Rows 47 and 144 lie in the bands and keep the
  // saved colour.
  const LONG wide[4] = {64, 32, 0, 0};
  preview_.ShowBoundaries(saved.data(), wide);
  EXPECT_EQ(At(preview_, 5, 47), 0xFF204060u);
  EXPECT_EQ(At(preview_, 5, 48), 0xFF303030u);
  EXPECT_EQ(At(preview_, 5, 144), 0xFF204060u);
}

}  // namespace
