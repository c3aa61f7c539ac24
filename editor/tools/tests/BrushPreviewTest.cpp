#include "editor/tools/BrushPreview.h"

#include <gtest/gtest.h>

#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"

namespace {

// A memory device context with a bitmap of its own; the preview is drawn
// onto it and read back pixel by pixel.
class BrushPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBrushOptions();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
    ASSERT_NE(bitmap_, nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ResetBrushOptions();
  }
  void Draw() {
    const RECT client{0, 0, kWidth, kHeight};
    DrawBrushPreview(dc_, &client);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }

  static constexpr int kWidth = 101;
  static constexpr int kHeight = 60;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

TEST_F(BrushPreviewTest, TheCurvePeaksInBlackOverTheFill) {
  Draw();
  const int m = kWidth / 2, radius = kWidth / 2 - 8;
  // The peak: h = R at the centre.
  EXPECT_EQ(At(m, kHeight - radius - 9), 0x000000u);
  // The ends of the curve lie on the bottom line.
  EXPECT_EQ(At(m + radius, kHeight - 9), 0x000000u);
  EXPECT_EQ(At(m - radius, kHeight - 9), 0x000000u);
  // The background, and the grey frame lines.
  EXPECT_EQ(At(2, 2), kBrushPreviewFill);
  EXPECT_EQ(At(kWidth - 3, 20), kBrushPreviewFill);
  EXPECT_EQ(At(20, 8), kBrushPreviewPen);
  EXPECT_EQ(At(8, 20), kBrushPreviewPen);
  EXPECT_EQ(At(kWidth - 9, 20), kBrushPreviewPen);
  EXPECT_EQ(At(20, kHeight - 9), kBrushPreviewPen);
  EXPECT_EQ(At(m, 2), kBrushPreviewPen);
}

TEST_F(BrushPreviewTest, StraightSlopesWhenNotCurved) {
  BrushOptions().curved = false;
  Draw();
  const int m = kWidth / 2, radius = kWidth / 2 - 8;
  for (int i = 0; i <= radius; i += 7) {
    EXPECT_EQ(At(m + i, kHeight - (radius - i) - 9), 0x000000u) << i;
    EXPECT_EQ(At(m - i, kHeight - (radius - i) - 9), 0x000000u) << i;
  }
  // Above the slope the fill stays.
  EXPECT_EQ(At(m + 10, kHeight - (radius - 10) - 12), kBrushPreviewFill);
}

TEST_F(BrushPreviewTest, ANarrowControlGetsOnlyTheFrame) {
  const RECT client{0, 0, 15, kHeight};
  DrawBrushPreview(dc_, &client);
  for (int x = 0; x < 15; ++x)
    for (int y = 0; y < kHeight; ++y) EXPECT_NE(At(x, y), 0x000000u) << x << "," << y;
}

}  // namespace
