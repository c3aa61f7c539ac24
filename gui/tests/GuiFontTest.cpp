// Font faces and their glyph atlases with DejaVu faces: the atlas format
// and packing, one baseline, shadow texels, advances and line height
// against FreeType's own metrics, CreateFont's rules, the atlas budget and
// the font property text.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "gui/GuiFont.h"
#include "gui/tests/GuiFontFixture.h"
#include "gui/tests/GuiPropertyTestObject.h"

namespace {

using gui_font_test::GuiFontFixture;
using gui_font_test::kMono;
using gui_font_test::kSans;
using gui_font_test::kSerif;

// FreeType's own view of a face at a point size, for the rules the atlas
// follows.
class CReferenceFace {
 public:
  // FreeType reads a memory face from the caller's bytes and does not copy them, so they must
  // outlive this object. The fixture's vectors do.
  CReferenceFace(const std::vector<BYTE>& bytes, INT pointSize) {
    FT_Init_FreeType(&m_Library);
    FT_New_Memory_Face(m_Library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &m_Face);
    FT_Select_Charmap(m_Face, FT_ENCODING_UNICODE);
    // Sizes are in 64ths of a point, so 14 points is 896. A zero width follows the height, and a
    // zero resolution means 72 dots an inch, which makes one point one pixel.
    FT_Set_Char_Size(m_Face, 0, pointSize * 64, 0, 0);
  }
  ~CReferenceFace() {
    // The face goes first: closing the library destroys the faces still open in it, and the face
    // pointer would then be dead.
    FT_Done_Face(m_Face);
    FT_Done_FreeType(m_Library);
  }
  // FreeType's metrics are in 64ths of a pixel; the shift drops the fraction.
  INT Ascender() const { return static_cast<INT>(m_Face->size->metrics.ascender >> 6); }
  INT Height() const { return static_cast<INT>(m_Face->size->metrics.height >> 6); }
  INT Advance(DWORD code) {
    // Each load overwrites the face's one glyph slot, so the advance must be read before another
    // character is loaded.
    FT_Load_Char(m_Face, code, FT_LOAD_DEFAULT);
    return static_cast<INT>(m_Face->glyph->advance.x >> 6);
  }
  INT Kerning(DWORD left, DWORD right) {
    FT_Vector kerning{};
    // The default mode answers distances scaled to the face's size and fitted to whole pixels,
    // still in 64ths: -64 is one pixel closer.
    FT_Get_Kerning(m_Face, FT_Get_Char_Index(m_Face, left), FT_Get_Char_Index(m_Face, right), FT_KERNING_DEFAULT,
                   &kerning);
    return static_cast<INT>(kerning.x >> 6);
  }
  INT BitmapTop(DWORD code) {
    // The glyph must be rendered, because bitmap_top is set with the bitmap: the rows from the
    // baseline up to its top.
    FT_Load_Char(m_Face, code, FT_LOAD_RENDER);
    return m_Face->glyph->bitmap_top;
  }

 private:
  FT_Library m_Library = nullptr;
  FT_Face m_Face = nullptr;
};

class GuiFontTest : public GuiFontFixture {
 protected:
  CGuiFontFace* Make(const char* name, const char* file, INT size, bool shadow = false, INT padding = 1,
                     INT trim = 1) {
    // A function that returns a value cannot use ASSERT, so a refused font is reported here and
    // the test goes on with whatever face has that name, or null.
    EXPECT_TRUE(m_pFonts->CreateFont(name, file, size, shadow, 0, padding, trim, nullptr));
    return m_pFonts->FindFace(name);
  }
};

TEST_F(GuiFontTest, AtlasesAre128SquareA4R4G4B4TexturesOfOneLevelCounted32KBytesEach) {
  CGuiFontFace* face = Make("sans", kSans, 14);
  ASSERT_NE(face, nullptr);
  // Creating a face makes no atlas; the first glyph asked for does. Tests that count atlas bytes
  // depend on this.
  EXPECT_TRUE(face->GetAtlases().empty());
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), 0);
  const SGuiGlyph glyph = face->GetGlyph('A');
  ASSERT_NE(glyph.pTexture, nullptr);
  ASSERT_EQ(face->GetAtlases().size(), 1u);
  const D3DSURFACE_DESC& desc = glyph.pTexture->GetLevelDesc();
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(desc.Height, 128u);
  EXPECT_EQ(glyph.pTexture->GetD3DTexture(0)->GetLevelCount(), 1u);
  // 128 x 128 texels of two bytes are 32768 bytes, 0x8000.
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), 0x8000);
}

TEST_F(GuiFontTest, CellsPackLeftToRightThenOnANewRowAndANewTextureWhenFull) {
  CGuiFontFace* face = Make("sans", kSans, 14);
  const INT lineHeight = face->GetLineHeight();
  SGuiGlyph previous = face->GetGlyph(' ');
  EXPECT_EQ(previous.nLeft, 0);
  EXPECT_EQ(previous.nTop, 0);
  EXPECT_EQ(previous.nBottom, lineHeight);
  INT rowsStarted = 0, texturesStarted = 0;
  for (DWORD code = '!'; code < 0x250; ++code) {
    const SGuiGlyph glyph = face->GetGlyph(code);
    // A code without a texture takes no cell, so the next glyph is still compared with the last
    // one placed.
    if (glyph.pTexture == nullptr) continue;
    const INT width = glyph.nRight - glyph.nLeft;
    EXPECT_EQ(glyph.nBottom - glyph.nTop, lineHeight) << code;
    if (glyph.pTexture != previous.pTexture) {
      ++texturesStarted;
      EXPECT_EQ(glyph.nLeft, 0) << code;
      EXPECT_EQ(glyph.nTop, 0) << code;
      // A new texture is due only when another row does not fit. With a line height of 17, rows
      // start at 0, 18, 36 and so on to 108, which ends at 125; 125 + 1 + 17 is 143, past 128.
      EXPECT_GT(previous.nBottom + 1 + lineHeight, 128) << code;
    } else if (glyph.nTop != previous.nTop) {
      ++rowsStarted;
      // A row ends only when the next cell would pass the edge: a right edge of 120 and a width of
      // 12 give 132.
      EXPECT_GT(previous.nRight + width, 128) << code;
      EXPECT_EQ(glyph.nLeft, 0) << code;
      // One texel row stays free between rows of cells, while cells in a row touch.
      EXPECT_EQ(glyph.nTop, previous.nBottom + 1) << code;
    } else {
      EXPECT_EQ(glyph.nLeft, previous.nRight) << code;
      EXPECT_LE(glyph.nRight, 128) << code;
    }
    previous = glyph;
  }
  // Both counts show that the loop really went through the new-row and new-texture branches.
  EXPECT_GT(rowsStarted, 5);
  EXPECT_GT(texturesStarted, 0);
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), static_cast<INT>(face->GetAtlases().size()) * 0x8000);
}

TEST_F(GuiFontTest, LineHeightAdvanceAndOvershootFollowTheSizeMetrics) {
  struct SCase {
    const char* file;
    const std::vector<BYTE>* bytes;
    INT size, padding, trim;
  };
  const SCase cases[] = {{kSans, &m_Sans, 14, 1, 1}, {kSans, &m_Sans, 30, 3, 2}, {kMono, &m_Mono, 10, 0, 0}};
  int n = 0;
  for (const SCase& c : cases) {
    const std::string name = "f" + std::to_string(n++);
    CGuiFontFace* face = Make(name.c_str(), c.file, c.size, false, c.padding, c.trim);
    CReferenceFace reference(*c.bytes, c.size);
    // The overshoot is how far an accented capital A rises above the ascender: a bitmap top of 16
    // over an ascender of 14 gives 2. It is never negative, so it cannot shrink the line.
    const INT overshoot = std::max(0, reference.BitmapTop(0xC1) - reference.Ascender());
    EXPECT_EQ(face->GetTopOvershoot(), overshoot) << name;
    EXPECT_EQ(face->GetLineHeight(), reference.Height() + overshoot) << name;
    for (DWORD code : {DWORD{'W'}, DWORD{'i'}, DWORD{' '}, DWORD{0xE9}}) {
      // The left trim comes off and the padding goes on. Padding 1 and trim 1 cancel out, while 3
      // and 2 make each advance one pixel wider than FreeType's.
      EXPECT_EQ(face->GetGlyph(code).nAdvance, reference.Advance(code) - c.trim + c.padding) << name << " " << code;
    }
  }
}

TEST_F(GuiFontTest, EveryGlyphSitsOnOneBaselineAndAccentedCapitalsStayInTheirCell) {
  CGuiFontFace* face = Make("serif", kSerif, 20);
  const std::vector<WORD> texels = Texels(face->GetGlyph('H').pTexture);
  // The lowest and highest row of a glyph's opaque texels, relative to its
  // cell's top.
  auto rows = [&](DWORD code) {
    const SGuiGlyph g = face->GetGlyph(code);
    // Copied after GetGlyph, because the glyph may have been drawn into the atlas only by that
    // call.
    const std::vector<WORD> t = Texels(g.pTexture);
    // Start values outside any cell, so that the first texel found replaces both; a glyph without
    // opaque white texels would answer 1000 and -1.
    INT top = 1000, bottom = -1;
    for (INT y = g.nTop; y <= g.nBottom && y < 128; ++y) {
      for (INT x = g.nLeft; x < g.nRight; ++x) {
        // Glyph texels are white with some alpha, so 0x8FFF counts at any strength but 0x8000, the
        // form a shadow takes, does not.
        if ((t[y * 128 + x] & 0xF000) != 0 && (t[y * 128 + x] & 0x0FFF) == 0x0FFF) {
          top = std::min(top, y - g.nTop);
          bottom = std::max(bottom, y - g.nTop);
        }
      }
    }
    return std::pair<INT, INT>{top, bottom};
  };
  const auto h = rows('H'), x = rows('x'), e = rows('E'), acute = rows(0xC1);
  // H, x and E have no descenders, so their lowest rows all stand on the baseline.
  EXPECT_EQ(h.second, x.second);
  EXPECT_EQ(h.second, e.second);
  EXPECT_EQ(h.first, e.first);
  // The accent rises above the capitals' tops yet stays inside the cell.
  EXPECT_LT(acute.first, h.first);
  EXPECT_GE(acute.first, 0);
  EXPECT_EQ(acute.second, h.second);
}

TEST_F(GuiFontTest, AShadowTexelLiesOneRightAndOneDownOfEveryGlyphTexel) {
  for (bool shadow : {true, false}) {
    SCOPED_TRACE(shadow ? "shadow" : "no shadow");
    // The two faces have separate names, so the second does not rebuild the first.
    CGuiFontFace* face = Make(shadow ? "shadowed" : "plain", kSans, 16, shadow);
    const SGuiGlyph g = face->GetGlyph('A');
    const std::vector<WORD> t = Texels(g.pTexture);
    INT white = 0, black = 0;
    // Both loops stop before 127 because the texel one right and one down is read as well.
    for (INT y = g.nTop; y <= g.nBottom && y < 127; ++y) {
      for (INT x = g.nLeft; x < g.nRight && x < 127; ++x) {
        const WORD texel = t[y * 128 + x];
        if ((texel & 0xF000) == 0) continue;
        if ((texel & 0x0FFF) == 0x0FFF) {
          ++white;
          const WORD below = t[(y + 1) * 128 + x + 1];
          // Where that neighbour is white, the glyph itself covers the shadow, and nothing can be
          // said about it.
          if ((below & 0x0FFF) == 0) {
            if (shadow) {
              // The shadow is black with the alpha of the texel that casts it: 0xBFFF puts 0xB000
              // below.
              EXPECT_EQ(below, texel & 0xF000) << x << "," << y;
            } else {
              // Without a shadow, a neighbour that is not white must be blank, with no alpha
              // either.
              EXPECT_EQ(below, 0) << x << "," << y;
            }
          }
        } else {
          EXPECT_EQ(texel & 0x0FFF, 0) << x << "," << y;
          ++black;
        }
      }
    }
    // Guards against a loop that found nothing to compare.
    EXPECT_GT(white, 20);
    EXPECT_EQ(black > 0, shadow);
  }
}

TEST_F(GuiFontTest, TheSameFontAgainChangesNothingAndReadsTheFileOnce) {
  Make("sans", kSans, 14);
  const INT opens = m_Source.m_nOpens;
  CW3Font* handle = m_pFonts->GetFont("sans");
  const SGuiGlyph before = handle->GetFace()->GetGlyph('A');
  // Equal values return early with success, so the glyphs already made stay valid for holders of
  // the handle.
  EXPECT_TRUE(m_pFonts->CreateFont("sans", kSans, 14, false, 0, 1, 1, nullptr));
  EXPECT_EQ(m_Source.m_nOpens, opens);
  // Another file with the same values changes nothing either.
  EXPECT_TRUE(m_pFonts->CreateFont("sans", kMono, 14, false, 0, 1, 1, nullptr));
  EXPECT_EQ(m_Source.m_nOpens, opens);
  EXPECT_STREQ(handle->GetFace()->GetFilePath().GetText(), kSans);
  EXPECT_EQ(handle->GetFace()->GetCachedGlyphCount(), 1);
  EXPECT_EQ(handle->GetFace()->GetGlyph('A').pTexture, before.pTexture);
  EXPECT_EQ(m_pFonts->GetLoadedFileCount(), 1);
}

TEST_F(GuiFontTest, AnotherSizeRebuildsTheFaceInPlaceForTheHandlesHeld) {
  Make("sans", kSans, 14);
  CW3Font* handle = m_pFonts->GetFont("sans");
  const INT small = GuiGetFontHeight(handle);
  const INT smallA = GuiGetCharAdvance(handle, 'A');
  handle->GetFace()->GetGlyph('A');
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), 0x8000);
  EXPECT_TRUE(m_pFonts->CreateFont("sans", kSans, 28, false, 0, 1, 1, nullptr));
  EXPECT_EQ(m_pFonts->GetFont("sans"), handle);
  // The size doubles; asking for more than one and a half times leaves room for rounding. A height
  // of 17, for example, must grow beyond 25.
  EXPECT_GT(GuiGetFontHeight(handle), small * 3 / 2);
  EXPECT_GT(GuiGetCharAdvance(handle, 'A'), smallA * 3 / 2);
  EXPECT_STREQ(handle->GetFace()->GetDisplayName().GetText(), "sans (Fonts\\DejaVuSans.ttf 28pt)");
  EXPECT_STREQ(handle->GetName().GetText(), "sans");
  // The old atlas went with the old glyphs; the file was kept once.
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), 0x8000);
  EXPECT_EQ(handle->GetFace()->GetAtlases().size(), 1u);
  EXPECT_EQ(m_pFonts->GetLoadedFileCount(), 1);
  // The store holds one reference to the file for as long as the face uses it, not one for each
  // time the face was made.
  EXPECT_EQ(m_Source.Entry(kSans)->references, 1);
}

// Kerning is asked of FreeType once a pair: asked again, and after the face
// was made again at another size, every pair is FreeType's own at the
// face's size, the pairs beyond the first 256 codes and the zero codes
// included.
TEST_F(GuiFontTest, KerningIsFreeTypesOwnAtTheFacesSizeAskedTwiceOrAfterAResize) {
  const struct {
    DWORD left, right;
  } pairs[] = {{'-', 'T'}, {'-', 'Y'}, {'-', 'J'}, {'T', 'o'}, {'a', 'b'}, {0xC4, 'V'}, {'-', 0x176},
               {0x3A4, 0x3BF}, {0, 'T'}, {'-', 0}};
  CGuiFontFace* face = Make("sans", kSans, 14);
  for (const INT size : {14, 40}) {
    // The second pass changes the size of the same face, so kerning remembered at 14 points must
    // not be answered at 40.
    if (size != 14) ASSERT_TRUE(m_pFonts->CreateFont("sans", kSans, size, false, 0, 1, 1, nullptr));
    CReferenceFace reference(m_Sans, size);
    // The second round asks for pairs already answered, so a remembered value has to match
    // FreeType as well.
    for (int round = 0; round < 2; ++round) {
      for (const auto& pair : pairs) {
        // Code 0 means no neighbour and always kerns by 0. FreeType is not asked, since it would
        // take the code for its missing-glyph entry.
        const INT expected = pair.left == 0 || pair.right == 0 ? 0 : reference.Kerning(pair.left, pair.right);
        EXPECT_EQ(face->GetKerning(pair.left, pair.right), expected)
            << size << "pt U+" << std::hex << pair.left << " U+" << pair.right << " round " << round;
      }
    }
  }
  // The pairs tell the sizes apart, so a value kept from the first size
  // shows.
  CReferenceFace at14(m_Sans, 14), at40(m_Sans, 40);
  EXPECT_LT(at14.Kerning('-', 'T'), 0);
  EXPECT_NE(at14.Kerning('-', 'T'), at40.Kerning('-', 'T'));
  EXPECT_NE(at14.Kerning('-', 'Y'), at40.Kerning('-', 'Y'));
  EXPECT_NE(at14.Kerning('-', 'J'), at40.Kerning('-', 'J'));
}

TEST_F(GuiFontTest, AFileThatCannotBeReadOrOpenedLeavesTheFaceAsItWas) {
  Make("sans", kSans, 14);
  CW3Font* handle = m_pFonts->GetFont("sans");
  const SGuiGlyph a = handle->GetFace()->GetGlyph('A');
  std::vector<BYTE> cut(m_Sans.begin(), m_Sans.begin() + 2000);
  std::vector<BYTE> garbage(5000, 0x5A);
  std::vector<BYTE> badTables = m_Sans;
  // The 12-byte header stays intact, so the data still starts like a font, but the table entries
  // after it are overwritten.
  std::fill(badTables.begin() + 12, badTables.begin() + 400, 0xFF);  // the table directory
  m_Source.Put("Cut.ttf", cut);
  m_Source.Put("Garbage.ttf", garbage);
  m_Source.Put("BadTables.ttf", badTables);
  m_Source.Put("Empty.ttf", {});
  for (const char* file : {"Missing.ttf", "Cut.ttf", "Garbage.ttf", "BadTables.ttf", "Empty.ttf"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(m_pFonts->CreateFont("sans", file, 20, false, 0, 1, 1, nullptr));
    EXPECT_EQ(m_pFonts->GetFont("sans"), handle);
    EXPECT_STREQ(handle->GetFace()->GetDisplayName().GetText(), "sans (Fonts\\DejaVuSans.ttf 14pt)");
    EXPECT_EQ(handle->GetFace()->GetPointSize(), 14);
    const SGuiGlyph again = handle->GetFace()->GetGlyph('A');
    // The same texture and position show that the glyphs already made were not dropped before the
    // new file turned out to be unusable.
    EXPECT_EQ(again.pTexture, a.pTexture);
    EXPECT_EQ(again.nLeft, a.nLeft);
    // A new name gets no face.
    EXPECT_FALSE(m_pFonts->CreateFont("other", file, 20, false, 0, 1, 1, nullptr));
    EXPECT_EQ(m_pFonts->FindFace("other"), nullptr);
  }
  // No reference of the failed files is kept.
  EXPECT_EQ(m_Source.Entry("Cut.ttf")->references, 0);
  EXPECT_EQ(m_Source.Entry("Garbage.ttf")->references, 0);
  EXPECT_EQ(m_pFonts->GetLoadedFileCount(), 1);
}

TEST_F(GuiFontTest, SizesAreRefusedBeyondTheLargest) {
  struct SRow {
    INT pointSize, pixelSize;
    bool made;
  };
  // 256 is the largest value for either size, and negative values are refused. All rows use one
  // name, so each accepted row rebuilds the same face.
  const SRow rows[] = {{256, 0, true}, {257, 0, false}, {-1, 0, false}, {10, 256, true}, {10, 257, false}, {10, -3, false}};
  for (const SRow& row : rows) {
    EXPECT_EQ(m_pFonts->CreateFont("sized", kMono, row.pointSize, false, row.pixelSize, 1, 1, nullptr), row.made)
        << row.pointSize << " " << row.pixelSize;
  }
  // The refused sizes left the last face made.
  EXPECT_EQ(m_pFonts->FindFace("sized")->GetPixelSize(), 256);
  EXPECT_EQ(m_pFonts->FindFace("sized")->GetGlyph('W').pTexture != nullptr, true);
}

TEST_F(GuiFontTest, FontsByNameFallBackToTheDefaultFont) {
  // The store itself has no fallback; GuiGetFont adds it below.
  EXPECT_EQ(m_pFonts->GetFont("nothing"), nullptr);
  CW3Font* fallback = GuiGetDefaultFont();
  ASSERT_NE(fallback, nullptr);
  EXPECT_STREQ(fallback->GetFace()->GetDisplayName().GetText(), "default (Gui\\Fonts\\Verdana.ttf 14pt)");
  EXPECT_EQ(GuiGetFont("nothing"), fallback);
  ASSERT_NE(GuiGetToolTipFont(), nullptr);
  EXPECT_EQ(GuiGetToolTipFont()->GetFace()->GetPointSize(), 10);
  CW3Font* added = GuiAddFont("Big", kSans, 30);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(GuiGetFont("Big"), added);
  EXPECT_EQ(added->GetFace()->GetPadding(), 1);
  EXPECT_EQ(added->GetFace()->GetLeftTrim(), 1);
  EXPECT_FALSE(added->GetFace()->HasShadow());
  EXPECT_EQ(GuiGetFontHeight(nullptr), 0);
  // A null font has no height, yet its advances are measured with the default font.
  EXPECT_EQ(GuiGetCharAdvance(nullptr, 'A'), GuiGetCharAdvance(fallback, 'A'));
}

TEST_F(GuiFontTest, WithoutTheBuiltInFontFilesThereIsNoDefaultFont) {
  CMemorySource empty;
  CGuiFontManager bare(m_pDevice, &empty);
  GuiSetFontManager(&bare);
  EXPECT_EQ(GuiGetDefaultFont(), nullptr);
  // Asked twice, because the second call finds the state that the first failure left behind.
  EXPECT_EQ(GuiGetDefaultFont(), nullptr);
  EXPECT_EQ(GuiGetFont("any"), nullptr);
  EXPECT_EQ(GuiGetToolTipFont(), nullptr);
  // The local store ends with this test, so the fixture's must be set again first. Everything
  // above uses EXPECT, which lets the test reach this line even after a failure.
  GuiSetFontManager(m_pFonts);
}

TEST_F(GuiFontTest, WhenTheBudgetIsSpentTheFaceStartsItsAtlasesAgain) {
  CGuiFontFace* face = Make("huge", kSans, 60);
  // 'A' made and looked up again before the restart.
  face->GetGlyph('A');
  const SGuiGlyph before = face->GetGlyph('A');
  // One or two glyphs fill a texture at this size: make them until the
  // budget allows no more textures (95 of 32 KB).
  DWORD code = 'A';
  while (m_pFonts->GetAtlasByteCount() < 95 * 0x8000 && code < 0x400) face->GetGlyph(code++);
  // Shows that the loop stopped at the budget, 95 x 32768 or 3112960 bytes, and not because it ran
  // out of codes.
  ASSERT_EQ(m_pFonts->GetAtlasByteCount(), 95 * 0x8000);
  ASSERT_EQ(face->GetAtlases().size(), 95u);
  // Fill the last texture.
  CW3Texture* last = face->GetCurrentAtlas();
  SGuiGlyph glyph;
  // Goes on until a glyph lands outside the last texture, which is the moment the face starts
  // over; the code limit ends the loop if that never happens.
  do {
    glyph = face->GetGlyph(code++);
  } while (glyph.pTexture == last && code < 0x800);
  EXPECT_EQ(m_pFonts->GetAtlasByteCount(), 95 * 0x8000);
  EXPECT_EQ(face->GetAtlases().size(), 95u);
  // The glyph that found no room went into the first texture's corner, and
  // the glyphs cached before are gone with their cells.
  EXPECT_EQ(glyph.pTexture, face->GetAtlases().front());
  EXPECT_EQ(glyph.nLeft, 0);
  EXPECT_EQ(glyph.nTop, 0);
  EXPECT_EQ(face->GetCachedGlyphCount(), 1);
  const SGuiGlyph a = face->GetGlyph('A');
  EXPECT_FALSE(a.pTexture == glyph.pTexture && a.nLeft == glyph.nLeft && a.nTop == glyph.nTop);
  // 'A' was the first glyph made and so had the first texture's corner, which now belongs to the
  // glyph that started the atlases over. A cell remembered from before would show the wrong
  // picture.
  EXPECT_FALSE(a.pTexture == before.pTexture && a.nLeft == before.nLeft && a.nTop == before.nTop);
  EXPECT_EQ(face->GetCachedGlyphCount(), 2);
  // Another face gets no texture at all: its glyphs are empty.
  CGuiFontFace* other = Make("other", kMono, 12);
  // The budget counts the whole store, and the first face still holds all of it. Only a face that
  // has atlases of its own can start them again.
  EXPECT_EQ(other->GetGlyph('A').pTexture, nullptr);
  EXPECT_EQ(other->GetGlyph('A').nAdvance, 0);
}

TEST_F(GuiFontTest, TheDefaultFontWritesNothingAndFontTextsNameTheirFont) {
  GuiAddFont("GameFontBig", kSans, 20);
  GuiAddFont("Other", kMono, 12);
  CW3Font* fallback = GuiGetDefaultFont();
  struct SRow {
    const char* text;
    const char* font;  // null: the default font
  };
  // A leading "(default)" wins over any name after it. Otherwise the name ends at " (" or "<" and
  // loses its outer spaces, so a display text such as "GameFontBig (Fonts\DejaVuSans.ttf 20pt)"
  // reads back as GameFontBig. Names match by exact case, and an unknown one gives the default
  // font.
  const SRow rows[] = {
      {"(default)", nullptr},
      {"(default) GameFontBig", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"GameFontBig", "GameFontBig"},
      {"  GameFontBig  ", "GameFontBig"},
      {"GameFontBig (Fonts\\DejaVuSans.ttf 20pt)", "GameFontBig"},
      {"GameFontBig<Other", "GameFontBig"},
      {"<GameFontBig", nullptr},
      {"Other", "Other"},
      {"gamefontbig", nullptr},
      {"(Default)", nullptr},
      {"Unknown", nullptr},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.text);
    // A new object for each row, so a font set by the previous row cannot make this one pass.
    CGuiPropertyTestObject object;
    const INT index = object.IndexOf(GUI_PROP_FONT);
    object.SetPropertyFromText(index, row.text);
    // Handles can be compared as pointers because the store gives out the same one for a name each
    // time.
    CW3Font* expected = row.font != nullptr ? m_pFonts->GetFont(row.font) : fallback;
    EXPECT_EQ(object.m_Font.value, expected);
    EXPECT_STREQ(object.PropertyToText(index).GetText(), row.font != nullptr ? row.font : "");
    EXPECT_TRUE(object.GuardsIntact());
  }
}

}  // namespace
