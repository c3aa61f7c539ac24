/*
 * Draws text into a memory DC and reads the pixels of a 32-bit DIB section back, so that the font
 * metrics, widths, colours and clipping of the GDI layer can be checked against what really lands
 * in memory. The fixture owns the DC, the fonts and the bitmap. A drawing test first makes a
 * canvas filled with a marker colour, sets colours, selects a font and draws, then scans for
 * pixels that no longer hold the marker. Selected objects go back to the DC's own before deletion,
 * because a selected object refuses to be deleted. The last tests check handles and the size
 * limits of DIB sections without drawing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32Gdi.h"

namespace {

// Marks a pixel nothing has drawn on. Its three channels differ (0x12, 0x34, 0x56), so no grey
// from white text on black can equal it.
constexpr DWORD kSentinel = 0x00123456u;

class Win32GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(m_dc, nullptr);
  }
  // The old bitmap and font go back into the DC first, since DeleteObject fails on a selected
  // object. The DC goes last because the restoring calls need it.
  void TearDown() override {
    if (m_oldBitmap != nullptr) SelectObject(m_dc, m_oldBitmap);
    if (m_oldFont != nullptr) SelectObject(m_dc, m_oldFont);
    if (m_bitmap != nullptr) {
      EXPECT_TRUE(DeleteObject(m_bitmap));
    }
    for (HFONT font : m_fonts) EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(m_dc));
  }

  // Registers the new font for deletion in TearDown, so a test may make several and must not
  // delete them itself.
  HFONT Font(int height, int weight, bool italic, const char* face, DWORD quality = PROOF_QUALITY) {
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
    EXPECT_NE(font, nullptr);
    if (font != nullptr) m_fonts.push_back(font);
    return font;
  }

  // Remembers just the first font it replaces, which is the DC's own. After several calls the
  // later "old" fonts are fixture fonts, and restoring one of those would make its deletion in
  // TearDown fail.
  void Use(HFONT font) {
    HGDIOBJ old = SelectObject(m_dc, font);
    ASSERT_NE(old, nullptr);
    if (m_oldFont == nullptr) m_oldFont = old;
  }

  TEXTMETRICA Metrics() {
    TEXTMETRICA metrics{};
    EXPECT_TRUE(GetTextMetricsA(m_dc, &metrics));
    return metrics;
  }

  // First and last character are the same, so exactly one ABC is written. The result belongs to
  // whichever font is selected at the time.
  ABC Widths(BYTE character) {
    ABC abc{};
    EXPECT_TRUE(GetCharABCWidthsA(m_dc, character, character, &abc));
    return abc;
  }

  // A 32-bit DIB section of width x height (top-down unless bottomUp),
  // selected, every pixel the sentinel.
  void Canvas(LONG width, LONG height, bool bottomUp = false) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, a positive one for bottom-up rows.
    info.bmiHeader.biHeight = bottomUp ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so m_bits is dead once the bitmap is deleted.
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(m_bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    m_bits = static_cast<DWORD*>(bits);
    m_width = width;
    m_height = height;
    // Rows of 32-bit pixels need no padding, so the canvas is one run of width * height values.
    for (LONG i = 0; i < width * height; ++i) m_bits[i] = kSentinel;
    // No earlier canvas may be selected here: m_bitmap and m_oldBitmap are overwritten, and the
    // earlier handles would be lost.
    m_oldBitmap = SelectObject(m_dc, m_bitmap);
    ASSERT_NE(m_oldBitmap, nullptr);
  }

  // The pixel at (x, y) counted from the top, whatever the row order.
  DWORD& Pixel(LONG x, LONG y, bool bottomUp = false) {
    // In a bottom-up canvas 64 wide and 40 high, y = 6 is memory row 40 - 1 - 6 = 33, so x = 10 is
    // element 33 * 64 + 10 = 2122.
    return m_bits[(bottomUp ? m_height - 1 - y : y) * m_width + x];
  }

  // The black background matters to the ink column helpers, which take any channel above 0 for
  // ink.
  void White() {
    SetTextColor(m_dc, RGB(255, 255, 255));
    SetBkColor(m_dc, RGB(0, 0, 0));
  }

  // The leftmost column holding ink (any channel above 0 and not the
  // sentinel) in a canvas whose background is black; -1 when none.
  LONG FirstInkColumn(LONG from = 0) {
    for (LONG x = from; x < m_width; ++x) {
      for (LONG y = 0; y < m_height; ++y) {
        const DWORD p = Pixel(x, y);
        if (p != kSentinel && (p & 0xFFFFFF) != 0) return x;
      }
    }
    return -1;
  }
  LONG LastInkColumn() {
    // The test runs before the decrement, so x goes from m_width - 1 down to 0 and an empty canvas
    // gives -1.
    for (LONG x = m_width; x-- > 0;) {
      for (LONG y = 0; y < m_height; ++y) {
        const DWORD p = Pixel(x, y);
        if (p != kSentinel && (p & 0xFFFFFF) != 0) return x;
      }
    }
    return -1;
  }
  void Clear() {
    for (LONG i = 0; i < m_width * m_height; ++i) m_bits[i] = kSentinel;
  }

  HDC m_dc = nullptr;
  // Null while no font has been replaced; Use and TearDown both rely on that.
  HGDIOBJ m_oldFont = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  HBITMAP m_bitmap = nullptr;
  std::vector<HFONT> m_fonts;
  // Points into m_bitmap's memory and is never freed by itself.
  DWORD* m_bits = nullptr;
  LONG m_width = 0;
  LONG m_height = 0;
};

TEST_F(Win32GdiTest, PositiveHeightIsTheCellAndNegativeTheCharacter) {
  const struct {
    int height;
    const char* face;
  } cases[] = {{20, "Arial"}, {13, "Arial"}, {20, "Courier New"}, {12, "Tahoma"}, {-20, "Arial"}, {-9, "Courier New"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.face << " " << test.height);
    Use(Font(test.height, FW_NORMAL, false, test.face));
    const TEXTMETRICA m = Metrics();
    EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
    if (test.height > 0) {
      EXPECT_EQ(m.tmHeight, test.height);
    } else {
      // For -20 the cell less its internal leading must be 20; a tmHeight of 23 would go with a
      // leading of 3. The next check demands that the leading is above zero.
      EXPECT_EQ(m.tmHeight - m.tmInternalLeading, -test.height);
      EXPECT_GT(m.tmHeight, -test.height);
    }
    EXPECT_NE(m.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_NE(m.tmPitchAndFamily & TMPF_VECTOR, 0);
  }
}

TEST_F(Win32GdiTest, FaceNamesPickTheirFamilies) {
  // "Courier New" is of fixed pitch (the pitch bit clear), the others not.
  Use(Font(20, FW_NORMAL, false, "courier NEW"));
  EXPECT_EQ(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  const ABC i = Widths('i'), w = Widths('W');
  // A + B + C is the advance. abcB is unsigned, so it is cast to keep a negative A or C from
  // turning the sum into a huge unsigned number.
  EXPECT_EQ(i.abcA + static_cast<int>(i.abcB) + i.abcC, w.abcA + static_cast<int>(w.abcB) + w.abcC);
  for (const char* face : {"Arial", "ARIAL", "Some Other Face"}) {
    SCOPED_TRACE(face);
    Use(Font(20, FW_NORMAL, false, face));
    // Despite its name, TMPF_FIXED_PITCH is set for a font of variable pitch. The unknown face
    // name must land on such a font too.
    EXPECT_NE(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    const ABC narrow = Widths('i'), wide = Widths('W');
    EXPECT_LT(narrow.abcA + static_cast<int>(narrow.abcB) + narrow.abcC,
              wide.abcA + static_cast<int>(wide.abcB) + wide.abcC);
  }
}

TEST_F(Win32GdiTest, WeightFromSixHundredTakesTheBoldFace) {
  // Selects Arial at the given weight and adds up the ink widths of the four letters, a measure
  // that grows when the bold face is used.
  auto inkOfWord = [&](int weight) {
    Use(Font(-40, weight, false, "Arial"));
    int ink = 0;
    for (char c : std::string("Wide")) ink += static_cast<int>(Widths(static_cast<BYTE>(c)).abcB);
    // The metrics report the weight asked for, even 599, which is drawn with the regular face.
    EXPECT_EQ(Metrics().tmWeight, weight);
    return ink;
  };
  const int regular = inkOfWord(FW_NORMAL);
  EXPECT_EQ(inkOfWord(599), regular);
  EXPECT_GT(inkOfWord(600), regular);
}

TEST_F(Win32GdiTest, ItalicSlantsTheInk) {
  for (const char* face : {"Arial", "Some Other Face"}) {  // a file of its own; slanted by hand
    SCOPED_TRACE(face);
    Use(Font(-40, FW_NORMAL, false, face));
    // Must be read before the italic font is selected, since Widths measures the current font.
    const UINT upright = Widths('l').abcB;
    Use(Font(-40, FW_NORMAL, true, face));
    EXPECT_NE(Metrics().tmItalic, 0);
    // The margin of four pixels keeps a mere rounding difference from passing as a slant.
    EXPECT_GT(Widths('l').abcB, upright + 4);
  }
}

int Advance(const ABC& abc) { return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC; }

TEST_F(Win32GdiTest, AbcWidthsAddUpToTheAdvanceAndDescribeTheInk) {
  Canvas(200, 40);
  White();
  for (const char* face : {"Arial", "Courier New"}) {
    Use(Font(20, 600, false, face));
    // A bar drawn after some text ends exactly the text's advance later than
    // a bar drawn alone.
    Clear();
    ASSERT_TRUE(ExtTextOutA(m_dc, 40, 5, ETO_OPAQUE, nullptr, "|", 1, nullptr));
    // Reference column for the whole face. If the lone bar ended at 43 and a prefix advanced by
    // 11, the bar after that prefix would have to end at 54.
    const LONG barEnd = LastInkColumn();
    ASSERT_GT(barEnd, 40);
    for (const char* prefix : {"A", "j", "W", "1", "f", ".", "\xE9", "\x80", " ", "mmm", "Wj\xE9"}) {
      SCOPED_TRACE(testing::Message() << face << " \"" << prefix << "\"");
      int advance = 0;
      // Through BYTE, 0xE9 is character 233; a signed char would carry it as -23.
      for (const char* p = prefix; *p != '\0'; ++p) advance += Advance(Widths(static_cast<BYTE>(*p)));
      const std::string text = std::string(prefix) + "|";
      Clear();
      ASSERT_TRUE(ExtTextOutA(m_dc, 40, 5, ETO_OPAQUE, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr));
      EXPECT_EQ(LastInkColumn(), barEnd + advance);
      // Longer prefixes have no single ink box to compare, and a space leaves no ink to find.
      if (std::strlen(prefix) != 1 || prefix[0] == ' ') continue;
      // A single character's ink: from A to A + B.
      const ABC abc = Widths(static_cast<BYTE>(prefix[0]));
      Clear();
      ASSERT_TRUE(ExtTextOutA(m_dc, 40, 5, ETO_OPAQUE, nullptr, prefix, 1, nullptr));
      // A may be negative, in which case the ink starts left of the origin; drawing at 40 leaves
      // room for that.
      EXPECT_EQ(FirstInkColumn(), 40 + abc.abcA);
      // LastInkColumn names the last inked column itself, so one is added to compare it with the
      // end A + B, which lies just past the ink.
      EXPECT_EQ(LastInkColumn() + 1, 40 + abc.abcA + static_cast<LONG>(abc.abcB));
    }
  }
}

TEST_F(Win32GdiTest, TextDrawsWhiteOnBlackInsideItsCellOnly) {
  // Runs the same checks on both row orders; only the mapping in Pixel differs.
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    Canvas(64, 40, bottomUp);
    White();
    Use(Font(20, 600, false, "Arial"));
    const TEXTMETRICA m = Metrics();
    const ABC h = Widths('H'), e = Widths('e');
    const LONG advance = h.abcA + static_cast<LONG>(h.abcB) + h.abcC + e.abcA + static_cast<LONG>(e.abcB) + e.abcC;
    ASSERT_TRUE(ExtTextOutA(m_dc, 10, 6, ETO_OPAQUE, nullptr, "He", 2, nullptr));
    bool sawWhite = false, sawBlack = false;
    for (LONG y = 0; y < m_height; ++y) {
      for (LONG x = 0; x < m_width; ++x) {
        const DWORD p = Pixel(x, y, bottomUp);
        // The cell is half open: it covers the full advance of both letters and tmHeight rows, and
        // its right and bottom edges are already outside.
        const bool inside = x >= 10 && x < 10 + advance && y >= 6 && y < 6 + m.tmHeight;
        if (!inside) {
          ASSERT_EQ(p, kSentinel) << x << ", " << y;
          continue;
        }
        // A 32-bit DIB pixel holds blue in the lowest byte, then green, then red.
        const BYTE b = static_cast<BYTE>(p), g = static_cast<BYTE>(p >> 8), r = static_cast<BYTE>(p >> 16);
        // White over black covers the three channels alike, so partly inked edge pixels must be
        // grey.
        ASSERT_TRUE(r == g && g == b) << x << ", " << y;
        ASSERT_EQ(p >> 24, 0u);
        sawWhite = sawWhite || b == 255;
        sawBlack = sawBlack || b == 0;
      }
    }
    EXPECT_TRUE(sawWhite);
    EXPECT_TRUE(sawBlack);
    // The stem of the H: full ink a little above the baseline, one pixel
    // right of its A.
    EXPECT_EQ(Pixel(10 + h.abcA + 1, 6 + m.tmAscent - 5, bottomUp) & 0xFF, 0xFFu);
    // Undoes this pass by hand so that Canvas can make the next bitmap. The nulls tell TearDown
    // that nothing is left to restore and let the next Use remember the DC's own font again.
    SelectObject(m_dc, m_oldBitmap);
    SelectObject(m_dc, m_oldFont);
    EXPECT_TRUE(DeleteObject(m_bitmap));
    m_bitmap = nullptr;
    m_oldBitmap = nullptr;
    m_oldFont = nullptr;
  }
}

TEST_F(Win32GdiTest, OpaqueAndClippedRectangles) {
  Canvas(40, 30);
  White();
  Use(Font(20, FW_NORMAL, false, "Arial"));
  // Right and bottom are exclusive, so columns 2 to 29 and rows 2 to 27 get painted.
  const RECT rect{2, 2, 30, 28};
  ASSERT_TRUE(ExtTextOutA(m_dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rect, "WW", 2, nullptr));
  for (LONG y = 0; y < 30; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      const bool inside = x >= 2 && x < 30 && y >= 2 && y < 28;
      if (inside) {
        // Background and ink both count here; a pixel still holding the marker would mean the fill
        // missed it.
        ASSERT_NE(Pixel(x, y), kSentinel) << x << ", " << y;
      } else {
        ASSERT_EQ(Pixel(x, y), kSentinel) << x << ", " << y;
      }
    }
  }
  // Opaque alone fills the rectangle (background colour, red here) and
  // draws the text past it.
  Clear();
  SetBkColor(m_dc, RGB(255, 0, 0));
  const RECT small{30, 25, 40, 30};
  ASSERT_TRUE(ExtTextOutA(m_dc, 0, 0, ETO_OPAQUE, &small, "W", 1, nullptr));
  // RGB() keeps red in the low byte, whereas the pixel holds it in the third, so RGB(255, 0, 0)
  // reads back as 0x00FF0000.
  EXPECT_EQ(Pixel(39, 29), 0x00FF0000u);
  EXPECT_EQ(Pixel(29, 29), kSentinel);
  bool white = false;  // full ink of the W over its red cell
  // Row 10 lies far above the small rectangle, whose rows start at 25, so white there proves the
  // text was not clipped to it.
  for (LONG x = 0; x < 20; ++x) white = white || Pixel(x, 10) == 0x00FFFFFFu;
  EXPECT_TRUE(white);
}

TEST_F(Win32GdiTest, CodePage1252AboveAscii) {
  Use(Font(-30, FW_NORMAL, false, "Arial"));
  // 0x80 is the euro sign, 0x81 has no character (the missing glyph).
  const ABC euro = Widths(0x80), none = Widths(0x81), e = Widths('e'), eAcute = Widths(0xE9);
  EXPECT_TRUE(euro.abcB != none.abcB || euro.abcA != none.abcA || euro.abcC != none.abcC);
  // The accent changes the ink but must leave the advance as it is.
  EXPECT_EQ(eAcute.abcA + static_cast<int>(eAcute.abcB) + eAcute.abcC, e.abcA + static_cast<int>(e.abcB) + e.abcC);
  // Room for characters 32 to 255: 255 - 32 + 1 = 224. Character c sits at index c - 32, so 0x80
  // is at 96.
  ABC range[224];
  ASSERT_TRUE(GetCharABCWidthsA(m_dc, 32, 255, range));
  EXPECT_EQ(range[0x80 - 32].abcB, euro.abcB);
  // 256 does not fit in one byte, and the call is refused rather than cut short at 255. A range
  // whose end precedes its start fails as well.
  EXPECT_FALSE(GetCharABCWidthsA(m_dc, 32, 256, range));
  EXPECT_FALSE(GetCharABCWidthsA(m_dc, 40, 39, range));
}

TEST_F(Win32GdiTest, HandlesAndDeviceCaps) {
  EXPECT_EQ(GetDeviceCaps(m_dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(m_dc, LOGPIXELSX), 96);
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), 96);
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_EQ(SetMapMode(m_dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetMapMode(m_dc, 2), 0);
  // The setters return the colour they replace, which shows the defaults of a fresh DC: black text
  // and, below, a white background.
  EXPECT_EQ(SetTextColor(m_dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(m_dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(m_dc, RGB(0, 0, 0)), RGB(255, 255, 255));

  // Made without the Font helper because this test deletes the font itself; TearDown would
  // otherwise delete it a second time and fail.
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, VARIABLE_PITCH,
                           "Arial");
  ASSERT_NE(font, nullptr);
  HGDIOBJ stock = SelectObject(m_dc, font);
  ASSERT_NE(stock, nullptr);
  EXPECT_FALSE(DeleteObject(font));  // still selected
  // The refused deletion must leave the font selected and working.
  EXPECT_EQ(Metrics().tmHeight, 16);
  EXPECT_EQ(SelectObject(m_dc, stock), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));
  // A deleted handle can't be selected.
  EXPECT_EQ(SelectObject(m_dc, font), nullptr);

  // A DC that is gone answers nothing.
  HDC other = CreateCompatibleDC(m_dc);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(other));
  TEXTMETRICA metrics{};
  EXPECT_FALSE(GetTextMetricsA(other, &metrics));
  // Failure is CLR_INVALID and not 0, because 0 is black and could be a real previous colour.
  EXPECT_EQ(SetTextColor(other, 0), CLR_INVALID);
  EXPECT_FALSE(ExtTextOutA(other, 0, 0, 0, nullptr, "x", 1, nullptr));
  EXPECT_EQ(GetDeviceCaps(other, LOGPIXELSY), 0);
}

// The limit holds for width and height separately and ignores the sign of the height: -16385 is
// too tall, while 16384 is accepted. A zero side or another bit depth is refused.
TEST_F(Win32GdiTest, DibSectionsAre32BitUpTo16384Pixels) {
  const struct {
    LONG width, height;
    WORD bits;
    bool made;
  } cases[] = {{16384, -1, 32, true}, {16385, -1, 32, false}, {1, 16384, 32, true}, {1, -16385, 32, false},
               {8, -8, 24, false},    {0, -8, 32, false},     {8, 0, 32, false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << " x " << test.height << " x " << test.bits);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = test.width;
    info.bmiHeader.biHeight = test.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = test.bits;
    info.bmiHeader.biCompression = BI_RGB;
    // Starts as a non-null pointer so the check below can tell that a refused call resets it to
    // null.
    void* bits = reinterpret_cast<void*>(&info);
    HBITMAP bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, test.made);
    EXPECT_EQ(bits != nullptr, test.made);
    if (bitmap != nullptr) {
      // A new section starts out zeroed; the first byte stands in for the rest.
      EXPECT_EQ(static_cast<BYTE*>(bits)[0], 0);
      EXPECT_TRUE(DeleteObject(bitmap));
    }
  }
}

}  // namespace
