// GDI drawing on memory DCs and window surfaces, pixel for pixel against
// small pictures written out here, and the pictures of windows.
#include "platform/win32/Win32Paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/tests/SolidPaintWindow.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"

namespace {

// The colours of the pictures below, one letter a pixel.
const std::map<char, COLORREF> kInk = {
    {'.', RGB(255, 255, 255)}, {'#', RGB(0, 0, 0)},       {'r', RGB(255, 0, 0)},     {'g', RGB(0, 255, 0)},
    {'b', RGB(0, 0, 255)},     {'y', RGB(255, 255, 0)},   {'L', RGB(223, 223, 223)}, {'S', RGB(128, 128, 128)},
    {'F', RGB(192, 192, 192)}, {'k', RGB(128, 0, 0)}};

// A memory DC on a white bitmap of the size.
class CCanvas {
 public:
  // The bitmap must be selected before FillRect, since a memory DC draws on the bitmap selected
  // into it. The one it replaces is kept in m_old for the destructor.
  CCanvas(int width, int height) : m_width(width), m_height(height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT all{0, 0, width, height};
    FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~CCanvas() {
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first and the
    // DC goes last.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC Dc() const { return m_dc; }
  HBITMAP Bitmap() const { return m_bitmap; }
  // The picture in letters ('?' for a colour not in the table).
  std::string Picture() const {
    std::string picture;
    for (int y = 0; y < m_height; ++y) {
      for (int x = 0; x < m_width; ++x) {
        const COLORREF colour = GetPixel(m_dc, x, y);
        char letter = '?';
        for (const auto& [each, ink] : kInk) {
          if (ink == colour) letter = each;
        }
        picture += letter;
      }
      picture += '\n';
    }
    return picture;
  }
  // Reverses Picture: letters go left to right and a newline starts the next row, so a picture
  // read from one canvas can be painted on another. A letter outside kInk, '?' included, makes
  // at() throw. Pixels the text does not reach keep their colour.
  void Paint(const std::string& picture) {
    int x = 0, y = 0;
    for (char c : picture) {
      if (c == '\n') {
        ++y;
        x = 0;
        continue;
      }
      SetPixel(m_dc, x++, y, kInk.at(c));
    }
  }

 private:
  int m_width, m_height;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};

TEST(Win32PaintTest, FillRectAndAPenLineLandOnTheirPixels) {
  CCanvas canvas(6, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Right and bottom are exclusive: x runs from 1 to 3 and y from 1 to 2, six pixels.
  RECT rect{1, 1, 4, 3};
  EXPECT_EQ(FillRect(canvas.Dc(), &rect, red), 1);
  EXPECT_EQ(canvas.Picture(),
            "......\n"
            ".rrr..\n"
            ".rrr..\n"
            "......\n");
  CCanvas line(6, 4);
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(line.Dc(), blue);
  ASSERT_NE(old, nullptr);
  MoveToEx(line.Dc(), 0, 0, nullptr);
  // The line falls 0.6 of a row for each column, and each y is rounded: 0, 0.6, 1.2, 1.8 and 2.4
  // give rows 0, 1, 1, 2 and 2.
  LineTo(line.Dc(), 5, 3);
  // The end point is left out.
  EXPECT_EQ(line.Picture(),
            "b.....\n"
            ".bb...\n"
            "...bb.\n"
            "......\n");
  // A pen selected cannot be deleted; given back, it can.
  EXPECT_FALSE(DeleteObject(blue));
  SelectObject(line.Dc(), old);
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_EQ(FillRect(reinterpret_cast<HDC>(0x1234), &rect, red), 0);
}

TEST(Win32PaintTest, BitBltWithSrcAndKeepsTheCommonBits) {
  CCanvas target(3, 2), source(3, 2);
  target.Paint("yyy\nr.b\n");
  source.Paint("rgb\n#.y\n");
  // SRCAND joins source and target bit by bit in each colour channel. In the second row red &
  // black gives black, white & white stays white, and blue & yellow gives black.
  ASSERT_TRUE(BitBlt(target.Dc(), 0, 0, 3, 2, source.Dc(), 0, 0, SRCAND));
  // yellow & red = red, yellow & green = green, yellow & blue = black ...
  EXPECT_EQ(target.Picture(), "rg#\n#.#\n");
  CCanvas copy(3, 2);
  ASSERT_TRUE(BitBlt(copy.Dc(), 1, 0, 2, 2, source.Dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(copy.Picture(), ".rg\n.#.\n");
  EXPECT_FALSE(BitBlt(copy.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 0x12345678u));
}

// An unscaled copy is clipped to both bitmaps on every side, and a copy
// within one bitmap reads the pixels as they were before it, whichever way
// the rectangles overlap.
TEST(Win32PaintTest, BitBltCopiesClipAndOverlapAsBefore) {
  // x and y are the target corner, sourceX and sourceY the source corner; either may lie outside
  // its bitmap. sameBitmap copies within the source canvas and leaves target unused.
  struct Case {
    int x, y, width, height, sourceX, sourceY;
    bool sameBitmap;
    const char* picture;
  };
  // With x at -1 the source's first column falls off the left, so rgby becomes gby and the last
  // target column stays white. With sourceY at -1 the first target row has no source and stays
  // white. In the first copy within one bitmap, rgby shifted right by one must give rrgb; pixels
  // copied in place from left to right would smear it into rrrr.
  const Case cases[] = {
      {0, 0, 4, 3, 0, 0, false, "rgby\nb#.r\nyyrr\n"},
      {-1, 0, 4, 3, 0, 0, false, "gby.\n#.r.\nyrr.\n"},
      {2, 1, 4, 3, 0, 0, false, "....\n..rg\n..b#\n"},
      {0, 0, 4, 3, 2, -1, false, "....\nby..\n.r..\n"},
      {1, 0, 3, 3, 0, 0, true, "rrgb\nbb#.\nyyyr\n"},
      {0, 1, 4, 2, 0, 0, true, "rgby\nrgby\nb#.r\n"},
      {0, 0, 3, 2, 1, 1, true, "#.ry\nyrrr\nyyrr\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    CCanvas source(4, 3), target(4, 3);
    source.Paint("rgby\nb#.r\nyyrr\n");
    target.Paint("....\n....\n....\n");
    CCanvas& into = c.sameBitmap ? source : target;
    ASSERT_TRUE(BitBlt(into.Dc(), c.x, c.y, c.width, c.height, source.Dc(), c.sourceX, c.sourceY, SRCCOPY));
    EXPECT_EQ(into.Picture(), c.picture);
  }
}

TEST(Win32PaintTest, RaisedAndSunkenEdgesUseTheClassicColours) {
  struct Case {
    UINT edge;
    const char* picture;
  };
  // The outer edge on the border, the inner one inside it; each draws its
  // left and top, then its right and bottom over the corners.
  const Case cases[] = {{EDGE_RAISED,
                         "LLLLL#\n"
                         "L...S#\n"
                         "L.FFS#\n"
                         "L.FFS#\n"
                         "LSSSS#\n"
                         "######\n"},
                        {EDGE_SUNKEN,
                         "SSSSS.\n"
                         "S###L.\n"
                         "S#FFL.\n"
                         "S#FFL.\n"
                         "SLLLL.\n"
                         "......\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CCanvas canvas(6, 6);
    RECT rect{0, 0, 6, 6};
    // BF_MIDDLE fills the face, the four F pixels. The two edges take two pixels from each side,
    // so BF_ADJUST turns 0 to 6 into 2 to 4.
    ASSERT_TRUE(DrawEdge(canvas.Dc(), &rect, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(canvas.Picture(), c.picture);
    // BF_ADJUST leaves the inside.
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 4);
  }
}

TEST(Win32PaintTest, ScrollArrowsPointTheirWay) {
  struct Case {
    UINT state;
    const char* picture;  // inside the 2-pixel edge
  };
  const Case cases[] = {{DFCS_SCROLLUP,
                         "FFFFF\n"
                         "FF#FF\n"
                         "F###F\n"
                         "#####\n"
                         "FFFFF\n"},
                        {DFCS_SCROLLDOWN,
                         "FFFFF\n"
                         "#####\n"
                         "F###F\n"
                         "FF#FF\n"
                         "FFFFF\n"},
                        {DFCS_SCROLLLEFT,
                         "FFF#F\n"
                         "FF##F\n"
                         "F###F\n"
                         "FF##F\n"
                         "FFF#F\n"},
                        {DFCS_SCROLLRIGHT,
                         "F#FFF\n"
                         "F##FF\n"
                         "F###F\n"
                         "F##FF\n"
                         "F#FFF\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    CCanvas canvas(9, 9);
    RECT rect{0, 0, 9, 9};
    ASSERT_TRUE(DrawFrameControl(canvas.Dc(), &rect, DFC_SCROLL, c.state));
    const std::string all = canvas.Picture();
    std::string inside;
    // A row of Picture is 10 characters long, nine letters and a newline, so row y starts at y *
    // 10. Row 2 is cut from character 22, past its left edge, and gives five letters.
    for (int y = 2; y < 7; ++y) inside += all.substr(static_cast<size_t>(y) * 10 + 2, 5) + "\n";
    EXPECT_EQ(inside, c.picture);
  }
  CCanvas canvas(9, 9);
  RECT rect{0, 0, 9, 9};
  EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, 99, 0));
}

TEST(Win32PaintTest, EndEllipsisDrawsWhatFitsFollowedByThreeDots) {
  // The same text is drawn twice: by DrawTextA, which finds the cut itself, and by ExtTextOutA
  // with a cut measured here. Comparing the two keeps the test free of the font's letter shapes
  // and widths.
  CCanvas narrow(40, 16), expected(40, 16);
  for (HDC dc : {narrow.Dc(), expected.Dc()}) {
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
  }
  RECT box{0, 0, 40, 16};
  DrawTextA(narrow.Dc(), "Abcdefghijk", -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The longest start that fits with the dots, measured here.
  std::string cut = "Abcdefghijk";
  SIZE size{};
  // Takes one letter off at a time until the rest fits in 40 pixels together with the dots. An
  // empty cut also ends the loop, so pop_back is never called on an empty string.
  for (;;) {
    GetTextExtentPoint32A(expected.Dc(), (cut + "...").c_str(), static_cast<int>(cut.size() + 3), &size);
    if (size.cx <= 40 || cut.empty()) break;
    cut.pop_back();
  }
  ASSERT_FALSE(cut.empty());
  // 11 is the full length: a text that fitted whole would not test the ellipsis.
  ASSERT_LT(cut.size(), 11u);
  const std::string shown = cut + "...";
  ExtTextOutA(expected.Dc(), 0, 0, ETO_CLIPPED, &box, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(GetPixel(narrow.Dc(), x, y), GetPixel(expected.Dc(), x, y)) << x << ", " << y;
  }
  // DT_CALCRECT measures without drawing.
  RECT measure{0, 0, 0, 0};
  CCanvas blank(4, 4);
  SelectObject(blank.Dc(), GetStockObject(DEFAULT_GUI_FONT));
  // size still holds the loop's last measurement. Its height serves here though the text differs,
  // because the same font is selected; the next call then overwrites it with the width of Abc.
  EXPECT_EQ(DrawTextA(blank.Dc(), "Abc", -1, &measure, DT_SINGLELINE | DT_CALCRECT), size.cy);
  GetTextExtentPoint32A(blank.Dc(), "Abc", 3, &size);
  EXPECT_EQ(measure.right, size.cx);
  EXPECT_EQ(blank.Picture(), "....\n....\n....\n....\n");
}

TEST(Win32PaintTest, AMaskedImageListDrawLeavesTheMaskColourOut) {
  CCanvas strip(4, 2);
  // Two pictures of 2 x 2, magenta where the mask is.
  const COLORREF magenta = RGB(255, 0, 255);
  SetPixel(strip.Dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(strip.Dc(), 1, 0, magenta);
  SetPixel(strip.Dc(), 0, 1, magenta);
  SetPixel(strip.Dc(), 1, 1, RGB(0, 0, 255));
  SetPixel(strip.Dc(), 2, 0, RGB(0, 255, 0));
  SetPixel(strip.Dc(), 3, 0, RGB(0, 255, 0));
  SetPixel(strip.Dc(), 2, 1, magenta);
  SetPixel(strip.Dc(), 3, 1, magenta);
  HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2);
  ASSERT_NE(list, nullptr);
  // ImageList_AddMasked gives the index of the first picture added; a strip 4 wide cut into widths
  // of 2 gives two pictures, 0 and 1.
  EXPECT_EQ(ImageList_AddMasked(list, strip.Bitmap(), magenta), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  CCanvas target(4, 3);
  target.Paint("yyyy\nyyyy\nyyyy\n");
  ASSERT_TRUE(ImageList_Draw(list, 0, target.Dc(), 0, 0, ILD_TRANSPARENT));
  // Picture 1 has green in its top row and mask in its bottom row, so placed at (2, 1) it only
  // colours the end of row 1, and the yellow of row 2 shows through.
  ASSERT_TRUE(ImageList_Draw(list, 1, target.Dc(), 2, 1, ILD_TRANSPARENT));
  EXPECT_EQ(target.Picture(),
            "ryyy\n"
            "ybgg\n"
            "yyyy\n");
  EXPECT_FALSE(ImageList_Draw(list, 2, target.Dc(), 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_Create(0, 2, ILC_MASK, 1, 1), nullptr);
}

TEST(Win32PaintTest, StretchDibitsScalesABitfieldsPictureByNearestPixel) {
  // BI_BITFIELDS expects the three channel masks directly after the header, and this struct lays
  // them there; the calls below read it as a BITMAPINFO.
  struct SInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 2;
  info.header.biHeight = 2;  // bottom-up
  info.header.biPlanes = 1;
  // Two 16-bit pixels fill 4 bytes, the alignment a DIB row needs, so bits has no padding.
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0xF800;  // 5-6-5
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  // Bottom row first: blue, white; top row: red, green.
  const WORD bits[4] = {0x001F, 0xFFFF, 0xF800, 0x07E0};
  CCanvas canvas(4, 4);
  // Each source pixel covers 2 x 2 target pixels. A positive height puts the last row in memory on
  // top, so red and green come first; the result 4 is the number of lines drawn.
  EXPECT_EQ(StretchDIBits(canvas.Dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            4);
  EXPECT_EQ(canvas.Picture(),
            "rrgg\n"
            "rrgg\n"
            "bb..\n"
            "bb..\n");
  info.header.biBitCount = 8;
  EXPECT_EQ(StretchDIBits(canvas.Dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
}

TEST(Win32PaintTest, AChildsPictureLiesOverItsParentsAndPaintingWaitsForTheQueue) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = XxxTestSolidPaintProc;
  cls.lpszClassName = "PaintTestSolid";
  ASSERT_NE(RegisterClassA(&cls), 0);
  HWND parent = CreateWindowExA(0, "PaintTestSolid", "", WS_POPUP | WS_BORDER, 100, 100, 8, 6, nullptr, nullptr,
                                nullptr, nullptr);
  // The window's fill colour is kept in GWLP_USERDATA. It is set before the window is shown and
  // painted, so the first paint already uses it.
  SetWindowLongPtrA(parent, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 0, 0)));
  // Child positions count from the parent's client corner: (2, 1) is (3, 2) in the whole picture,
  // past the one-pixel border.
  HWND child = CreateWindowExA(0, "PaintTestSolid", "", WS_CHILD | WS_VISIBLE, 2, 1, 3, 2, parent, nullptr, nullptr,
                               nullptr);
  SetWindowLongPtrA(child, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 0, 255)));
  ShowWindow(parent, SW_SHOW);
  RECT waiting{};
  // ShowWindow only marks the area as needing paint; the painting happens in the pump. The right
  // edge of 6 is the client width, 8 less the two borders.
  EXPECT_TRUE(GetUpdateRect(parent, &waiting, FALSE));
  EXPECT_EQ(waiting.right, 6);
  XxxTestPumpMessages();
  EXPECT_FALSE(GetUpdateRect(parent, &waiting, FALSE));
  EXPECT_FALSE(GetUpdateRect(child, &waiting, FALSE));
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(parent, &pixels, &width, &height));
  ASSERT_EQ(width, 8);
  ASSERT_EQ(height, 6);
  std::string picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const DWORD p = pixels[static_cast<size_t>(y) * width + x];
      // Captured pixels hold red in the high byte, 0xRRGGBB, the reverse of a COLORREF: RGB(255,
      // 0, 0) is 0x0000FF as a COLORREF but 0xFF0000 here.
      picture += p == 0xFF0000u ? 'r' : p == 0x0000FFu ? 'b' : p == 0 ? '#' : '?';
    }
    picture += '\n';
  }
  // A one-pixel black border around a client area of 6 x 4.
  EXPECT_EQ(picture,
            "########\n"
            "#rrrrrr#\n"
            "#rrbbbr#\n"
            "#rrbbbr#\n"
            "#rrrrrr#\n"
            "########\n");
  DestroyWindow(parent);
  EXPECT_FALSE(XxxCaptureWindowPicture(parent, &pixels, &width, &height));
  UnregisterClassA("PaintTestSolid", nullptr);
}

// A group box shows only its frame and label over what it frames: a control
// inside it or on its frame shows in the parent's picture wherever it
// stands in the Z order, above or below the group box.
TEST(Win32PaintTest, AGroupBoxNeverCoversTheControlsItFrames) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = XxxTestSolidPaintProc;
  cls.lpszClassName = "PaintTestFramed";
  ASSERT_NE(RegisterClassA(&cls), 0);
  HWND parent = CreateWindowExA(0, "PaintTestFramed", "", WS_POPUP, 100, 100, 60, 40, nullptr, nullptr, nullptr,
                                nullptr);
  SetWindowLongPtrA(parent, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 0, 0)));
  // One control under the group box (created before it) and one above it.
  HWND under = CreateWindowExA(0, "PaintTestFramed", "", WS_CHILD | WS_VISIBLE, 4, 2, 10, 6, parent, nullptr,
                               nullptr, nullptr);
  SetWindowLongPtrA(under, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 0, 255)));
  // The group box covers x 2 to 51 and y 2 to 31. The first control starts on the box's top row, y
  // 2, so it crosses the frame; the second lies wholly inside.
  HWND box = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 2, 2, 50, 30, parent, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  HWND above = CreateWindowExA(0, "PaintTestFramed", "", WS_CHILD | WS_VISIBLE, 20, 12, 10, 6, parent, nullptr,
                               nullptr, nullptr);
  SetWindowLongPtrA(above, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 255, 0)));
  ShowWindow(parent, SW_SHOW);
  XxxTestPumpMessages();
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(XxxCaptureWindowPicture(parent, &pixels, &width, &height));
  ASSERT_EQ(width, 60);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; };
  EXPECT_EQ(at(8, 5), 0x0000FFu);   // the one under it
  EXPECT_EQ(at(24, 15), 0x00FF00u);  // the one above it
  // Only a colour other than the parent's red is asked for, so the exact face colour stays open.
  EXPECT_NE(at(40, 20), 0xFF0000u);  // inside the frame: the group box's face
  EXPECT_EQ(at(56, 36), 0xFF0000u);  // outside it: the parent
  DestroyWindow(parent);
  UnregisterClassA("PaintTestFramed", nullptr);
}

}  // namespace
