// The text functions with a monospaced DejaVu face (every advance the same,
// no kerning), so that places are counted in characters: the marks as the
// quad batch draws them and as measuring counts them, wrapping, fitting,
// the character under x, padding and stripping marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/Utf8Decode.h"
#include "gui/GuiFont.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiText.h"
#include "gui/tests/GuiFontFixture.h"

namespace {

using gui_font_test::GuiFontFixture;
using gui_font_test::kMono;
using gui_font_test::kSans;
using gui_font_test::SBatchQuad;

class GuiTextTest : public GuiFontFixture {
 protected:
  void SetUp() override {
    GuiFontFixture::SetUp();
    ASSERT_TRUE(m_pFonts->CreateFont("mono", kMono, 14, false, 0, 1, 1, nullptr));
    m_pMono = m_pFonts->GetFont("mono");
    A = GuiGetCharAdvance(m_pMono, 'a');
    H = GuiGetFontHeight(m_pMono);
    ASSERT_GT(A, 4);
    ASSERT_GT(H, 10);
    ASSERT_EQ(GuiGetCharAdvance(m_pMono, '.'), A);
  }
  std::string Wrap(const std::string& text, INT width) {
    CXxxString s(text.data(), static_cast<int>(text.size()));
    GuiWrapText(s, width, m_pMono);
    return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
  }

  CW3Font* m_pMono = nullptr;
  INT A = 0;  // every character's advance
  INT H = 0;  // the line height
};

// A drawn glyph: where its pen stood (in advances plus pixels, and in half
// lines down) and its colour.
struct SPen {
  INT advances;
  INT pixels;
  INT halfLines;
  DWORD colour;
};

TEST_F(GuiTextTest, MarksMoveThePenAndChangeTheColourAsDrawnAndMeasured) {
  struct SRow {
    const char* name;
    std::string text;
    DWORD colour;
    INT tabSize;  // in advances when positive
    std::vector<SPen> pens;
    INT width;         // in advances; -1: not checked
    INT heightHalves;  // in half lines
  };
  const DWORD c = 0xFF123456u;
  const SRow rows[] = {
      {"plain", "ab", c, 0, {{0, 0, 0, c}, {1, 0, 0, c}}, 2, 2},
      {"colour mark and back",
       "\x08" "FF00FF00ab\x08" "FFFFFFFFc",
       c,
       0,
       {{0, 0, 0, 0xFF00FF00u}, {1, 0, 0, 0xFF00FF00u}, {2, 0, 0, c}},
       3,
       2},
      {"lower-case digits", "\x08" "ff00ff00a", c, 0, {{0, 0, 0, 0xFF00FF00u}}, 1, 2},
      {"the caller's alpha stays",
       "\x08" "0000FF00a\x08" "FFFFFFFFb",
       0x80123456u,
       0,
       {{0, 0, 0, 0x8000FF00u}, {1, 0, 0, 0x80FFFFFFu}},
       2,
       2},
      {"a colour without alpha is made opaque", "a", 0x00123456u, 0, {{0, 0, 0, 0xFF123456u}}, 1, 2},
      {"a cut colour mark is dropped",
       "ab\x08" "FF00",
       c,
       0,
       {{0, 0, 0, c}, {1, 0, 0, c}, {2, 0, 0, c}, {3, 0, 0, c}, {4, 0, 0, c}, {5, 0, 0, c}},
       6,
       2},
      {"a mark cut by a zero byte", std::string("a\x08" "FF00\0" "FF00b", 11), c, 0,
       {{0, 0, 0, c}, {1, 0, 0, c}, {2, 0, 0, c}, {3, 0, 0, c}, {4, 0, 0, c}}, 5, 2},
      {"tab to the next stop", "a\tb", c, 5, {{0, 0, 0, c}, {5, 0, 0, c}}, 6, 2},
      {"tab at a stop goes to the next", "aaaaa\tb", c, 5,
       {{0, 0, 0, c}, {1, 0, 0, c}, {2, 0, 0, c}, {3, 0, 0, c}, {4, 0, 0, c}, {10, 0, 0, c}}, 11, 2},
      {"tab size 0 stays", "a\tb", c, 0, {{0, 0, 0, c}, {1, 0, 0, c}}, 2, 2},
      {"negative tab size moves by its magnitude", "a\tb", c, -7, {{0, 0, 0, c}, {1, 7, 0, c}}, -1, 2},
      {"new line", "ab\nc", c, 0, {{0, 0, 0, c}, {1, 0, 0, c}, {0, 0, 2, c}}, 2, 4},
      {"half line", "a\x0b" "bc", c, 0, {{0, 0, 0, c}, {0, 0, 1, c}, {1, 0, 1, c}}, 2, 3},
      {"the widest line is the width", "a\nbcd\ne", c, 0, {{0, 0, 0, c}, {0, 0, 2, c}, {1, 0, 2, c}, {2, 0, 2, c}, {0, 0, 4, c}},
       3, 6},
      {"right-aligned to the next tab stop", "a\x0c" "bc", c, 10, {{0, 0, 0, c}, {8, 0, 0, c}, {9, 0, 0, c}}, 10, 2},
      {"right-aligned up to the line's end", "a\x0c" "bc\nd", c, 10,
       {{0, 0, 0, c}, {8, 0, 0, c}, {9, 0, 0, c}, {0, 0, 2, c}}, 10, 4},
      {"right-align without tab stops is ignored", "a\x0c" "b", c, 0, {{0, 0, 0, c}, {1, 0, 0, c}}, 2, 2},
      {"back to the line start", "ab\rc", c, 0, {{0, 0, 0, c}, {1, 0, 0, c}, {0, 0, 0, c}}, -1, 2},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    const INT tab = row.tabSize > 0 ? row.tabSize * A : row.tabSize;
    XxxD3DNullClearCalls();
    GuiDrawTextEx(100, 50, row.text.data(), static_cast<INT>(row.text.size()), row.colour, m_pMono, tab);
    const std::vector<SBatchQuad> quads = BatchQuads();
    ASSERT_EQ(quads.size(), row.pens.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      const SPen& pen = row.pens[i];
      // The quad's left is the pen plus the glyph's left bearing.
      const SBatchQuad& q = quads[i];
      EXPECT_EQ(q.dest.top, 50 + pen.halfLines * (H / 2) + (pen.halfLines / 2) * (H % 2)) << i;
      EXPECT_EQ(q.dest.bottom - q.dest.top, H + 1) << i;
      EXPECT_EQ(q.colour, pen.colour) << i;
      const INT penX = 100 + pen.advances * A + pen.pixels;
      EXPECT_GE(q.dest.left, penX - 2) << i;
      EXPECT_LE(q.dest.left, penX + A / 2) << i;
    }
    const SPoint size = GuiMeasureText(m_pMono, row.text.data(), static_cast<INT>(row.text.size()), tab, 0);
    if (row.width >= 0) {
      EXPECT_EQ(size.x, row.width * A);
    }
    EXPECT_EQ(size.y, (row.heightHalves / 2) * H + (row.heightHalves % 2) * (H / 2));
  }
}

TEST_F(GuiTextTest, GlyphQuadsStartAtThePenPlusTheBearingWithTheirCellAsSource) {
  XxxD3DNullClearCalls();
  GuiDrawTextEx(10, 20, "AjA", 3, 0xFFFFFFFFu, m_pMono, 0);
  const std::vector<SBatchQuad> quads = BatchQuads();
  ASSERT_EQ(quads.size(), 3u);
  const char text[] = "AjA";
  for (int i = 0; i < 3; ++i) {
    const SGuiGlyph g = m_pMono->GetFace()->GetGlyph(static_cast<DWORD>(text[i]));
    EXPECT_EQ(quads[i].dest.left, 10 + i * A + g.nBearing) << i;
    EXPECT_EQ(quads[i].source, (SRect{g.nLeft + 1, g.nTop, g.nRight, g.nBottom + 1})) << i;
    EXPECT_EQ(quads[i].dest.right - quads[i].dest.left, g.nRight - g.nLeft - 1) << i;
  }
  EXPECT_EQ(quads[0].source, quads[2].source);
}

TEST_F(GuiTextTest, TheDrawingOriginMovesTheTextAndAZeroByteEndsIt) {
  SGuiDrawTarget& target = GuiDrawTarget();
  target.nOriginX = 200;
  target.nOriginY = 300;
  XxxD3DNullClearCalls();
  GuiDrawTextEx(5, 6, "ab\0cd", 5, 0xFFFFFFFFu, m_pMono, 0);
  target.nOriginX = 0;
  target.nOriginY = 0;
  const std::vector<SBatchQuad> quads = BatchQuads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].dest.top, 306);
  EXPECT_EQ(quads[0].dest.left, 205 + m_pMono->GetFace()->GetGlyph('a').nBearing);
  // An empty text draws nothing, nor does a null one.
  XxxD3DNullClearCalls();
  GuiDrawTextEx(0, 0, "", 0, 0xFFFFFFFFu, m_pMono, 0);
  GuiDrawText(0, 0, 0xFFFFFFFFu, nullptr, m_pMono, 0);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

TEST_F(GuiTextTest, TextFarOffEveryScreenDrawsNothing) {
  // Pen sums past the 32-bit range are never made: nothing is drawn at all.
  constexpr INT kMax = 0x7FFFFFFF, kMin = -0x7FFFFFFF - 1;
  struct SRow {
    INT x, y, originX;
    bool drawn;
  };
  const SRow rows[] = {
      {kMax, 0, 0, false}, {0, kMin, 0, false}, {kMax - 10, 0, 100, false},
      {1 << 24, 0, 0, true}, {(1 << 24) + 1, 0, 0, false}, {-(1 << 24), 0, 0, true},
  };
  for (const SRow& row : rows) {
    GuiDrawTarget().nOriginX = row.originX;
    XxxD3DNullClearCalls();
    GuiDrawText(row.x, row.y, 0xFFFFFFFFu, "ab\tc\nd", m_pMono, -40);
    GuiDrawTarget().nOriginX = 0;
    EXPECT_EQ(!XxxD3DNullDraws().empty(), row.drawn) << row.x << " " << row.y;
  }
}

TEST_F(GuiTextTest, OneBatchDrawsALineWithAQuadForEveryByte) {
  CW3Font* sans = GuiGetDefaultFont();
  ASSERT_NE(sans, nullptr);
  const char text[] = "Hello, World";
  GuiDrawText(0, 0, 0xFFFFFFFFu, "warm", sans, 0);  // the atlas is made before the log
  XxxD3DNullClearCalls();
  GuiDrawText(0, 0, 0xFFFFFFFFu, text, sans, 0);
  std::vector<DWORD> lockSizes;
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DVertexBuffer9::Lock")) lockSizes.push_back(call.args[2]);
  ASSERT_EQ(lockSizes.size(), 1u);
  EXPECT_EQ(lockSizes[0], 12u * 6u * sizeof(SW3TextVertex));
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 24u);
  const std::vector<SBatchQuad> quads = BatchQuads();
  ASSERT_EQ(quads.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const SGuiGlyph g = sans->GetFace()->GetGlyph(static_cast<BYTE>(text[i]));
    EXPECT_EQ(quads[i].source, (SRect{g.nLeft + 1, g.nTop, g.nRight, g.nBottom + 1})) << i;
    EXPECT_EQ(quads[i].texture, IdOf(g.pTexture)) << i;
  }
}

TEST_F(GuiTextTest, AlignedTextPlacesItsMeasuredBoxInTheRectangleOnePixelHigher) {
  struct SRow {
    INT align;
    INT left, top;  // of the box in the rectangle (40, 30, 240, 130)
  };
  const INT w = 3 * A;
  const SRow rows[] = {
      {GUI_ALIGN_TOPLEFT, 0, 0},
      {GUI_ALIGN_MIDDLE, (200 - w) / 2, (100 - H) / 2},
      {GUI_ALIGN_BOTTOMRIGHT, 200 - w, 100 - H},
      {GUI_ALIGN_TOP, (200 - w) / 2, 0},
  };
  for (const SRow& row : rows) {
    XxxD3DNullClearCalls();
    GuiDrawTextAligned(SRect{40, 30, 240, 130}, row.align, 0xFF000000u, "abc", m_pMono);
    const std::vector<SBatchQuad> quads = BatchQuads();
    ASSERT_EQ(quads.size(), 3u) << row.align;
    EXPECT_EQ(quads[0].dest.left, 40 + row.left + m_pMono->GetFace()->GetGlyph('a').nBearing) << row.align;
    EXPECT_EQ(quads[0].dest.top, 30 + row.top - 1) << row.align;
  }
  // The same places by SRect::AlignIn's flags.
  struct SFlagsRow {
    DWORD flags;
    INT left, top;
  };
  const SFlagsRow flagRows[] = {
      {GUI_ALIGNIN_LEFT | GUI_ALIGNIN_TOP, 0, 0},
      {GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER, (200 - w) / 2, (100 - H) / 2},
      {GUI_ALIGNIN_RIGHT | GUI_ALIGNIN_BOTTOM, 200 - w, 100 - H},
  };
  for (const SFlagsRow& row : flagRows) {
    XxxD3DNullClearCalls();
    GuiDrawTextInRect(SRect{40, 30, 240, 130}, row.flags, 0xFF000000u, "abc", m_pMono);
    const std::vector<SBatchQuad> quads = BatchQuads();
    ASSERT_EQ(quads.size(), 3u) << row.flags;
    EXPECT_EQ(quads[0].dest.left, 40 + row.left + m_pMono->GetFace()->GetGlyph('a').nBearing) << row.flags;
    EXPECT_EQ(quads[0].dest.top, 30 + row.top - 1) << row.flags;
  }
}

TEST_F(GuiTextTest, TabStopsCountFromTheLineStartWhenMeasuringAPart) {
  struct SRow {
    INT origin, tabSize, width;
  };
  const SRow rows[] = {{10, 40, 30}, {40, 40, 40}, {0, 40, 40}, {79, 40, 1}, {10, 0, 0}, {10, -7, 7}};
  for (const SRow& row : rows) {
    EXPECT_EQ(GuiMeasureText(m_pMono, "\t", -1, row.tabSize, row.origin).x, row.width)
        << row.origin << " " << row.tabSize;
  }
  // Counting stops after the byte count.
  EXPECT_EQ(GuiMeasureText(m_pMono, "abcdef", 2, 0, 0).x, 2 * A);
  EXPECT_EQ(GuiMeasureText(m_pMono, "", -1, 0, 0), (SPoint{0, 0}));
  EXPECT_EQ(GuiMeasureText(m_pMono, "\n", -1, 0, 0), (SPoint{0, 2 * H}));
}

TEST_F(GuiTextTest, WrappingBreaksAtTheLastSpaceOrBeforeTheCharacterPastTheWidth) {
  struct SRow {
    const char* text;
    INT advances;
    INT pixels;
    const char* wrapped;
  };
  const SRow rows[] = {
      {"abcdef", 2, 0, "ab\ncd\nef"},
      {"abcdef", 2, 1, "abc\ndef"},
      {"abcdef", 6, 0, "abcdef"},
      {"aa bb cc", 4, 0, "aa\nbb\ncc"},
      {"aa bb cc", 5, 0, "aa\nbb cc"},
      {"aa bb cc", 6, 0, "aa bb\ncc"},
      {"aa  bbbbbbb", 4, 0, "aa \nbbbb\nbbb"},
      {"\x08" "FF00FF00aa bb", 4, 0, "\x08" "FF00FF00aa\nbb"},
      {"a\x0b\x0c\ra bb", 3, 0, "a\x0b\x0c\ra\nbb"},
      // A space remembered on an earlier line is not broken again.
      {"aa b\ncccccc", 4, 1, "aa b\nccccc\nc"},
      {"ab\ncd", 8, 0, "ab\ncd"},
  };
  for (const SRow& row : rows) {
    EXPECT_EQ(Wrap(row.text, row.advances * A + row.pixels), row.wrapped) << row.text;
  }
}

TEST_F(GuiTextTest, WrappingByCharacterCountBreaksAtTheNextSpace) {
  struct SRow {
    const char* text;
    INT count;
    bool trim;
    const char* wrapped;
  };
  const SRow rows[] = {
      {"hello world foo", 5, false, "hello world\nfoo"},
      {"hello world foo", 4, false, "hello\nworld\nfoo"},
      {"abc\ndefgh ij", 3, false, "abc\ndefgh\nij"},
      {"abcdefgh", 2, false, "abcdefgh"},
      {"ab cd\r\n\n", 10, true, "ab cd"},
      {"ab cd\r\n\n", 10, false, "ab cd\r\n\n"},
      {"\n\n", 1, true, ""},
      {"", 3, true, ""},
  };
  for (const SRow& row : rows) {
    CXxxString s(row.text);
    WrapTextByCharCount(s, row.count, row.trim);
    EXPECT_STREQ(s.GetText(), row.wrapped) << row.text << " " << row.count;
  }
}

TEST_F(GuiTextTest, FittingCutsWithAnEllipsisOrLeavesTheText) {
  const INT e = 3 * A;  // "..." in this font
  struct SRow {
    const char* text;
    INT width;
    bool cut;
    const char* result;
  };
  const SRow rows[] = {
      {"abcdefghij", e + e / 2 - 1, false, "abcdefghij"},  // narrower than one and a half ellipses
      {"abcdefghij", e + e / 2, true, "..."},              // no room for one character
      {"abcdefghij", e + e / 2 + 3 * A, true, "abc..."},
      {"abcdefghij", e + e / 2 + 3 * A + A - 1, true, "abc..."},
      {"abc", e + e / 2 + 3 * A, false, "abc"},
      {"ab\ncdefghijkl", e + e / 2 + 2 * A, false, "ab\ncdefghijkl"},
      {"\x08" "FF00FF00abcdef", e + e / 2 + 3 * A, true, "\x08" "FF00FF00abc..."},
      {"a\tb\x0b" "cdef", e + e / 2 + 3 * A, true, "a\tb\x0b" "c..."},
  };
  for (const SRow& row : rows) {
    CXxxString s(row.text);
    EXPECT_EQ(GuiFitText(s, row.width, m_pMono), row.cut) << row.text << " " << row.width;
    EXPECT_STREQ(s.GetText(), row.result) << row.text << " " << row.width;
  }
}

TEST_F(GuiTextTest, TheCharacterUnderXFollowsTheMiddleRule) {
  struct SRow {
    const char* text;
    INT x;
    INT index;
  };
  const SRow rows[] = {
      {"abc", 0, 0},
      {"abc", -5, 0},
      {"abc", A / 2, 0},
      {"abc", A / 2 + 1, 1},
      {"abc", A, 1},
      {"abc", A + 1, 1},
      {"abc", 3 * A, 3},
      {"abc", 3 * A + 50, 3},
      {"\x08" "FF00FF00ab", A / 2 + 1, 10},
      {"\x08" "FF00FF00ab", 0, 9},
      {"ab\ncd", 5 * A, 3},
      {"ab\x0b" "cd", 5 * A, 3},
      {"\ncd", 0, 0},
      {"\ncd", 1, 1},
      {"\xC3\xA9" "b", A / 2 + 1, 2},
      {"", 10, 0},
  };
  for (const SRow& row : rows) {
    EXPECT_EQ(GuiCharIndexAtX(m_pMono, row.text, row.x), row.index) << row.text << " at " << row.x;
  }
}

TEST_F(GuiTextTest, PaddingAppendsTheSpacesThatFitIntoASingleLine) {
  struct SRow {
    const char* text;
    INT width;
    bool padded;
    const char* result;
  };
  const SRow rows[] = {
      {"ab", 5 * A, true, "ab   "},
      {"ab", 5 * A - 1, true, "ab  "},
      {"ab", 3 * A - 1, false, "ab"},
      {"ab", 2 * A, false, "ab"},
      {"a\nb", 10 * A, false, "a\nb"},
      {"", 2 * A, true, "  "},
  };
  for (const SRow& row : rows) {
    CXxxString s(row.text);
    EXPECT_EQ(GuiPadText(s, row.width, m_pMono), row.padded) << row.text << " " << row.width;
    EXPECT_STREQ(s.GetText(), row.result) << row.text << " " << row.width;
  }
}

TEST(GuiTextMarksTest, StrippingRemovesColourMarksWithTheirDigitsAndLayoutMarks) {
  struct SRow {
    const char* text;
    const char* stripped;
  };
  const SRow rows[] = {
      {"a\x08" "FF00FF00b", "ab"},
      {"a\tb\nc\x0b" "d\x0c" "e\rf", "abcdef"},
      {"ab\x08" "FF", "abFF"},
      {"\x08" "12345678", ""},
      {"\x07\x0e", "\x07\x0e"},
      {"", ""},
  };
  for (const SRow& row : rows) {
    EXPECT_STREQ(GuiStripTextMarks(row.text).GetText(), row.stripped) << row.text;
  }
  EXPECT_STREQ(GuiStripTextMarks(nullptr).GetText(), "");
}

// The measure of plain text lines walked glyph by glyph as drawing places
// them: each character decoded from its bytes, its glyph's advance plus
// its kerning with the character after it (0 at the end), a line break
// closing a line of the line height.
SPoint ReferenceMeasure(CGuiFontFace* face, const std::string& text) {
  const INT length = static_cast<INT>(text.size());
  const INT lineHeight = face->GetLineHeight();
  INT width = 0, x = 0, lines = 0;
  for (INT i = 0; i < length;) {
    if (text[i] == '\n') {
      width = std::max(width, x);
      x = 0;
      ++lines;
      ++i;
      continue;
    }
    DWORD code = 0;
    const INT n = std::max(1, DecodeUtf8Sequence(text.data() + i, length - i, code));
    DWORD next = 0;
    if (i + n < length) DecodeUtf8Sequence(text.data() + i + n, length - i - n, next);
    x += face->GetGlyph(code).nAdvance + face->GetKerning(code, next);
    i += n;
  }
  width = std::max(width, x);
  const INT height = lines * lineHeight + (width != 0 || lines != 0 ? lineHeight : 0);
  return SPoint{width, height};
}

// Measuring gives what the glyph-by-glyph walk gives, for a face with
// kerning and one without, before and after the face knows the glyphs and
// pairs: ASCII, kerned pairs, two- to four-byte characters, characters past
// 255 and stray bytes beside ASCII (kerned with their neighbours too), line
// breaks and empty lines.
TEST_F(GuiTextTest, MeasuredTextsAreTheGlyphWalksWidthAndHeight) {
  ASSERT_TRUE(m_pFonts->CreateFont("sans", kSans, 14, false, 0, 1, 1, nullptr));
  CGuiFontFace* sans = m_pFonts->GetFont("sans")->GetFace();
  ASSERT_TRUE(sans->HasKerning());
  EXPECT_FALSE(m_pMono->GetFace()->HasKerning());
  const std::vector<std::string> texts = {
      "",
      "a",
      "Custom game 17 (4/8)",
      "AVAVA To Ty -T -Y LT P. F, Yo",
      "T\nA\nV",
      "-T-Y-J",
      "\n",
      "\n\n",
      "AV\n",
      "\nTo",
      "caf\xC3\xA9 \xC3\x89T\xC3\x89 T\xC3\xA9",
      "\xCE\xA9T \xE2\x82\xAC" "A \xE2\x80\x94T \xF0\x9F\x98\x80" "A",
      "\xE9T \x80V A\xFF T\xC3",
      "A\xE2\x82",
  };
  // The sans face kerns some of these pairs: the table is no trivial case.
  EXPECT_LT(sans->GetKerning('-', 'T'), 0);
  for (CGuiFontFace* face : {sans, m_pMono->GetFace()}) {
    CW3Font* font = face == sans ? m_pFonts->GetFont("sans") : m_pMono;
    for (const std::string& text : texts) {
      const SPoint cold = GuiMeasureText(font, text.data(), static_cast<INT>(text.size()), 0, 0);
      const SPoint expected = ReferenceMeasure(face, text);
      EXPECT_EQ(cold, expected) << text << " on " << face->GetDisplayName().GetText();
      EXPECT_EQ(GuiMeasureText(font, text.c_str(), -1, 0, 0), expected) << text;
    }
  }
  // A hand-worked case: two lines, the longer one's advances and kerning.
  const INT dash = sans->GetGlyph('-').nAdvance, t = sans->GetGlyph('T').nAdvance;
  EXPECT_EQ(GuiMeasureText(m_pFonts->GetFont("sans"), "T\n-T", -1, 0, 0),
            (SPoint{dash + sans->GetKerning('-', 'T') + t, 2 * sans->GetLineHeight()}));
}

TEST(GuiTextMarksTest, WithoutAFontTheTextFunctionsDoNothing) {
  GuiSetFontManager(nullptr);
  CXxxString s("abc def");
  GuiWrapText(s, 1, nullptr);
  EXPECT_FALSE(GuiFitText(s, 1, nullptr));
  EXPECT_FALSE(GuiPadText(s, 100, nullptr));
  EXPECT_STREQ(s.GetText(), "abc def");
  EXPECT_EQ(GuiMeasureText(nullptr, "abc", -1, 0, 0), (SPoint{0, 0}));
  EXPECT_EQ(GuiCharIndexAtX(nullptr, "abc", 5), 0);
  GuiDrawText(0, 0, 0xFFFFFFFFu, "abc", nullptr, 0);
}

// Contrast runs from 1 for alike colours to 21 for black against white,
// the same either way round; the alpha byte plays no part.
TEST(GuiTextContrast, RunsFromOneForAlikeToTwentyOneForBlackOnWhite) {
  EXPECT_FLOAT_EQ(GuiContrast(0xFF123456u, 0x00123456u), 1.0f);
  EXPECT_NEAR(GuiContrast(0x000000u, 0xFFFFFFu), 21.0f, 1e-3f);
  EXPECT_FLOAT_EQ(GuiContrast(0xFFFFFFu, 0x336699u), GuiContrast(0x336699u, 0xFFFFFFu));
  // The sample's gold buttons hold their black captions well.
  EXPECT_GT(GuiContrast(0xC8A040u, 0x000000u), 8.0f);
}

// A colour too light for white text over it is darkened, its hue kept,
// until white text keeps the legible contrast, and no further than a step
// past it; a dark colour comes back as it is; the alpha always stays.
TEST(GuiTextContrast, ALightColourIsDarkenedUntilWhiteTextKeepsItsContrast) {
  const struct {
    DWORD colour;
    bool darkened;
  } cases[] = {{0xFFFFD800u, true},  {0xFFFFFFFFu, true},  {0x80C8A040u, true}, {0xFF40D060u, true},
               {0xFF182838u, false}, {0xFF000000u, false}, {0xFF2060C0u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colour));
    const DWORD shown = GuiDarkenUnderWhiteText(c.colour);
    EXPECT_EQ(shown >> 24, c.colour >> 24);
    EXPECT_GE(GuiContrast(shown, 0xFFFFFFu), GUI_LEGIBLE_CONTRAST);
    EXPECT_EQ(shown != c.colour, c.darkened);
    if (!c.darkened) continue;
    // One step lighter (an eighth back on) is still too light.
    DWORD lighter = shown & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      lighter |= std::min<DWORD>(255u, ((shown >> shift) & 0xFFu) * 8 / 7) << shift;
    }
    EXPECT_LT(GuiContrast(lighter, 0xFFFFFFu), GUI_LEGIBLE_CONTRAST + 0.5f);
    // The hue: the channels keep their order.
    const DWORD r = shown >> 16 & 0xFF, g = shown >> 8 & 0xFF, b = shown & 0xFF;
    const DWORD r0 = c.colour >> 16 & 0xFF, g0 = c.colour >> 8 & 0xFF, b0 = c.colour & 0xFF;
    EXPECT_EQ(r >= g, r0 >= g0);
    EXPECT_EQ(g >= b, g0 >= b0);
  }
}

}  // namespace

