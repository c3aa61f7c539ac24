// The GDI wrappers draw through the records' GDI on memory DCs: filled
// rectangles, a pen's line, a blit and a stretch between DCs, objects put
// back after selection, and point fonts at 96 pixels per inch.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcWnd.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"

namespace {

// A COLORREF keeps red in its low byte, so this is 0x0000FF, while the same red reads 0xFF0000 in
// the captured surface pixels further down.
constexpr COLORREF kMfcRed = RGB(255, 0, 0);
constexpr COLORREF kMfcBlue = RGB(0, 0, 255);
constexpr COLORREF kMfcBlack = RGB(0, 0, 0);

TEST(MfcGdiTest, AMemoryDcFillsDrawsAndBlits) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 8, 8));
  CBitmap* previousBitmap = dc.SelectObject(&bitmap);
  dc.FillSolidRect(CRect(0, 0, 8, 8), kMfcBlue);
  // This form takes a corner and a size: columns 2 to 4 and rows 2 to 3 turn red. The four checks
  // below stand on both sides of that edge.
  dc.FillSolidRect(2, 2, 3, 2, kMfcRed);
  EXPECT_EQ(dc.GetPixel(2, 2), kMfcRed);
  EXPECT_EQ(dc.GetPixel(4, 3), kMfcRed);
  EXPECT_EQ(dc.GetPixel(5, 3), kMfcBlue);
  EXPECT_EQ(dc.GetPixel(4, 4), kMfcBlue);
  CPen pen(PS_SOLID, 1, kMfcBlack);
  CPen* previousPen = dc.SelectObject(&pen);
  // MoveTo returns the position it leaves, which is (0, 0) on a new DC.
  EXPECT_EQ(dc.MoveTo(0, 7), CPoint(0, 0));
  dc.LineTo(4, 7);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dc.GetPixel(x, 7), kMfcBlack) << x;
  EXPECT_EQ(dc.GetPixel(4, 7), kMfcBlue);  // the end point is not drawn
  ASSERT_NE(previousPen, nullptr);
  // The pen is destroyed before the DC, being declared after it, so it must not still be selected
  // then.
  dc.SelectObject(previousPen);

  CDC copy;
  ASSERT_TRUE(copy.CreateCompatibleDC(&dc));
  CBitmap target;
  ASSERT_TRUE(target.CreateCompatibleBitmap(&dc, 16, 16));
  copy.SelectObject(&target);
  EXPECT_TRUE(copy.BitBlt(0, 0, 8, 8, &dc, 0, 0, SRCCOPY));
  EXPECT_EQ(copy.GetPixel(3, 2), kMfcRed);
  // Doubling maps source columns 2 to 4 onto 4 to 9 and rows 2 to 3 onto 4 to 7. Column 9 is
  // therefore the last red one, and column 10 comes from blue column 5.
  EXPECT_TRUE(copy.StretchBlt(0, 0, 16, 16, &dc, 0, 0, 8, 8, SRCCOPY));
  EXPECT_EQ(copy.GetPixel(4, 4), kMfcRed);
  EXPECT_EQ(copy.GetPixel(9, 5), kMfcRed);
  EXPECT_EQ(copy.GetPixel(10, 4), kMfcBlue);
  ASSERT_NE(previousBitmap, nullptr);
  dc.SelectObject(previousBitmap);
}

TEST(MfcGdiTest, WrappersOwnTheirHandleUntilDetached) {
  CBrush brush(kMfcRed);
  HGDIOBJ handle = brush.GetSafeHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(brush.Attach(handle));  // one handle at a time
  // Detach hands the handle to the caller and leaves the wrapper empty, so DeleteObject then has
  // nothing to delete and returns FALSE. The brush itself lives on until its next owner deletes
  // it.
  EXPECT_EQ(brush.Detach(), handle);
  EXPECT_EQ(brush.GetSafeHandle(), nullptr);
  EXPECT_FALSE(brush.DeleteObject());
  CBrush other;
  EXPECT_TRUE(other.Attach(handle));
  EXPECT_TRUE(other.DeleteObject());
  EXPECT_EQ(other.GetSafeHandle(), nullptr);
}

TEST(MfcGdiTest, PointFontsAreSizedAtNinetySixPixelsAnInch) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  struct SCase {
    // Tenths of a point: 80 gives 80 * 96 / 720 = 10.67, rounded to 11 pixels, while 100 gives
    // 13.33, rounded down to 13.
    int iTenths;
    LONG lHeight;
  };
  // 8 points: 10.67 pixels; 9 points: 12; 10 points: 13.33.
  for (const SCase& c : {SCase{80, 11}, SCase{90, 12}, SCase{100, 13}}) {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(c.iTenths, "DejaVu Sans"));
    dc.SelectObject(&font);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc.m_hDC, &metrics));
    // A negative height asks for that character height.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, c.lHeight) << c.iTenths;
    // The font is destroyed at the end of this pass, so another one has to be selected in its
    // place first.
    dc.SelectStockObject(DEFAULT_GUI_FONT);
  }
  const CRect rect(2, 3, 12, 8);
  EXPECT_EQ(rect.Width(), 10);
  EXPECT_EQ(rect.Height(), 5);
  // Halves are cut: (2 + 12) / 2 is 7 and (3 + 8) / 2 is 5.
  EXPECT_EQ(rect.CenterPoint(), CPoint(7, 5));
  EXPECT_TRUE(rect.PtInRect(CPoint(2, 3)));
  // The right edge is outside the rectangle, while the left and top edges are inside.
  EXPECT_FALSE(rect.PtInRect(CPoint(12, 3)));
}

// Paints its client area through its table's paint entry.
class CPaintedWnd : public CWnd {
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  void OnPaint() {
    // Constructing the paint DC begins the paint and marks the window as painted. Without it the
    // window would stay invalid, and the second UpdateWindow in the test would paint again.
    CPaintDC dc(this);
    ++m_iPaints;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kMfcBlue);
    dc.FillSolidRect(1, 1, 2, 2, kMfcRed);
  }
  int m_iPaints = 0;
};

XXX_BEGIN_MESSAGE_TABLE(CPaintedWnd, CWnd)
XXX_ON_WM_PAINT()
XXX_END_MESSAGE_TABLE()

TEST(MfcGdiTest, APaintHandlerDrawsTheWindowsPictureThroughItsPaintDc) {
  CPaintedWnd window;
  // A popup without a border has a client area as large as the window, so the captured picture is
  // 6 by 5.
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 6, 5, nullptr, nullptr));
  // Sends the paint message straight away, so the test needs no message loop.
  window.UpdateWindow();
  EXPECT_EQ(window.m_iPaints, 1);
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(window.m_hWnd, &pixels, &width, &height));
  ASSERT_EQ(width, 6);
  ASSERT_EQ(height, 5);
  // Surface pixels are 0x00RRGGBB.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0000FFu);
  // Rows follow one another, so a pixel is at y * 6 + x. The red square covers 1 to 2 both ways,
  // which leaves (3, 3) blue.
  EXPECT_EQ(pixels[1 * 6 + 1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[2 * 6 + 2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[3 * 6 + 3] & 0xFFFFFF, 0x0000FFu);
  // Painted once: nothing waits for painting any more.
  window.UpdateWindow();
  EXPECT_EQ(window.m_iPaints, 1);
  CClientDC client(&window);
  EXPECT_EQ(client.GetPixel(1, 1), kMfcRed);
}

TEST(MfcGdiBitmapTest, ABitmapLoadsFromTheResourcesOnceAndAMissingOneIsRefused) {
  const image_fixtures::Bytes png = image_fixtures::Png(2, 1, {10, 20, 30, 255, 40, 50, 60, 255});
  XxxRegisterResource(RT_BITMAP_ID, 60111, png.data(), static_cast<DWORD>(png.size()));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadBitmap(60111));
  SXxxGdiPixels pixels;
  ASSERT_TRUE(XxxGdiBitmapPixels(bitmap, &pixels));
  EXPECT_EQ(pixels.width, 2);
  // The fixture lists red first, but red comes back at index 2 of the pixel.
  EXPECT_EQ(pixels.Pixel(1, 0)[2], 40);  // red of the second pixel
  EXPECT_FALSE(bitmap.LoadBitmap(60111));  // it holds one already
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(60112));
  EXPECT_EQ(missing.GetSafeHandle(), nullptr);
  // The entry is taken out while the png bytes it was registered with still exist.
  XxxUnregisterResource(RT_BITMAP_ID, 60111);
}

}  // namespace
