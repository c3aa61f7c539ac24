// Font-definition files: "Font" with its fixed values when no hand-edited
// atlas is named, "FontAlias", "FontChar" image glyphs, documents that load
// nothing or fail, and the atlas dumps that only developer mode writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/GuiFont.h"
#include "gui/tests/GuiFontFixture.h"
#include "VornaTestPaths.h"

namespace {

using gui_font_test::GuiFontFixture;
using gui_font_test::kMono;
using gui_font_test::kSans;

bool Apply(const std::string& xml) { return GuiApplyFontResources(xml.data(), static_cast<INT>(xml.size())); }

// Wrats the body in the root element the loader accepts; tests of other roots or broken text write
// their documents out in full.
std::string Document(const std::string& body) { return "<?xml version=\"1.0\"?>\n<FontResources>\n" + body + "</FontResources>\n"; }

class GuiFontResourcesTest : public GuiFontFixture {
 protected:
  // The query and the folder are set through free functions and would outlive the test. TearDown
  // also runs after a failed ASSERT, so the next test starts without them.
  void TearDown() override {
    GuiSetDeveloperModeQuery(nullptr);
    GuiSetFontDumpFolder(nullptr);
    GuiFontFixture::TearDown();
  }
};

TEST_F(GuiFontResourcesTest, FontElementsTakeFixedPaddingAndTrimUnlessAnAtlasImageIsNamed) {
  PutPicture("Atlas.tga", 128, 128, [](DWORD, DWORD) { return 0xFF808080u; });
  struct SRow {
    const char* attributes;
    INT size, pixelSize, padding, trim;
    bool shadow;
  };
  // The first and seventh rows carry the same tracking and pixel size. Without PixeledFile they
  // are ignored and the face gets pixel size 0, padding 1 and trim 1; with it they count, giving
  // 9, 3 and 2. The last row names an image but no values and gets zeros, not the fixed ones. "no"
  // turns the shadow off in either case of letters, and "11pt" reads as 11.
  const SRow rows[] = {
      {"Size=\"14\" Tracking1=\"3\" Tracking2=\"2\" PixelSize=\"9\"", 14, 0, 1, 1, true},
      {"Size=\"12\" Shadow=\"no\"", 12, 0, 1, 1, false},
      {"Size=\"12\" Shadow=\"NO\"", 12, 0, 1, 1, false},
      {"Size=\"12\" Shadow=\"yes\"", 12, 0, 1, 1, true},
      {"Size=\"12\" Shadow=\"\"", 12, 0, 1, 1, true},
      {"Size=\"11pt\"", 11, 0, 1, 1, true},
      {"Size=\"10\" Tracking1=\"3\" Tracking2=\"2\" PixelSize=\"9\" PixeledFile=\"Atlas.tga\"", 10, 9, 3, 2, true},
      {"Size=\"10\" PixeledFile=\"Atlas.tga\"", 10, 0, 0, 0, true},
  };
  int n = 0;
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.attributes);
    // A fresh name for each row makes a new face, so no value can be left over from the row
    // before.
    const std::string name = "F" + std::to_string(n++);
    ASSERT_TRUE(Apply(Document("<Font Name=\"" + name + "\" File=\"" + kSans + "\" " + row.attributes + "/>\n")));
    CGuiFontFace* face = m_pFonts->FindFace(name.c_str());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetPointSize(), row.size);
    EXPECT_EQ(face->GetPixelSize(), row.pixelSize);
    EXPECT_EQ(face->GetPadding(), row.padding);
    EXPECT_EQ(face->GetLeftTrim(), row.trim);
    EXPECT_EQ(face->HasShadow(), row.shadow);
  }
}

TEST_F(GuiFontResourcesTest, AHandEditedAtlasStandsInForTheGeneratedOne) {
  PutPicture("Atlas.tga", 128, 128, [](DWORD, DWORD) { return 0xFF808080u; });
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Pix\" File=\"") + kMono +
                             "\" Size=\"8\" PixelSize=\"8\" Tracking1=\"1\" Tracking2=\"1\" PixeledFile=\"Atlas.tga\"/>\n")));
  CGuiFontFace* face = m_pFonts->FindFace("Pix");
  ASSERT_NE(face, nullptr);
  // Glyphs 32 to 255 were made at once, and every one in the last atlas
  // uses the loaded picture, in the atlas format.
  EXPECT_GE(face->GetCachedGlyphCount(), 224);
  // 32 to 255 are 224 codes, and 255 is the last one made, so its glyph lies in the last atlas,
  // the one the picture replaces.
  CW3Texture* image = face->GetGlyph(255).pTexture;
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->GetName().GetText(), "Atlas.tga");
  EXPECT_EQ(image->GetLevelDesc().Format, D3DFMT_A4R4G4B4);
  // The atlas keeps the upper four bits of each channel: 0xFF808080 becomes F, 8, 8, 8.
  EXPECT_EQ(Texels(image)[0], 0xF888);
  // Without the picture the generated atlas stays.
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Pix2\" File=\"") + kMono +
                             "\" Size=\"8\" PixelSize=\"8\" PixeledFile=\"Missing.tga\"/>\n")));
  CW3Texture* generated = m_pFonts->FindFace("Pix2")->GetGlyph(255).pTexture;
  ASSERT_NE(generated, nullptr);
  // Same format as the loaded picture, so code that reads atlas texels needs no second case.
  EXPECT_EQ(generated->GetLevelDesc().Format, D3DFMT_A4R4G4B4);
  EXPECT_STREQ(generated->GetName().GetText(), "");
}

TEST_F(GuiFontResourcesTest, AFontCharCopiesItsImageIntoACellCentredInTheLine) {
  // A 6 x 4 picture: each pixel its own colour.
  auto pixel = [](DWORD x, DWORD y) { return 0x80000000u | (x * 0x20u) << 16 | (y * 0x40u) << 8 | 0x1Fu; };
  PutPicture("Gui\\Coin.tga", 6, 4, pixel);
  PutPicture("Gui\\Wide.tga", 100, 60, [](DWORD, DWORD) { return 0xFFFFFFFFu; });
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"14\"/>\n" +
                             "<FontChar FontName=\"Sans\" Char=\"0\" XChar=\"5\" Image=\"Gui\\Coin.tga\"/>\n"
                             "<FontChar FontName=\"Sans\" Char=\"65\" Image=\"Gui\\Wide.tga\"/>\n"
                             "<FontChar FontName=\"Nobody\" Char=\"66\" Image=\"Gui\\Coin.tga\"/>\n"
                             "<FontChar FontName=\"Sans\" Char=\"67\" Image=\"Gui\\Missing.tga\"/>\n")));
  CGuiFontFace* face = m_pFonts->FindFace("Sans");
  const INT lineHeight = face->GetLineHeight();
  // XChar counts from 0xE000, the start of Unicode's private use area: 5 becomes 0xE005.
  const SGuiGlyph coin = face->GetGlyph(0xE005);
  ASSERT_NE(coin.pTexture, nullptr);
  EXPECT_EQ(coin.nRight - coin.nLeft, 6);
  EXPECT_EQ(coin.nBottom - coin.nTop, lineHeight);
  EXPECT_EQ(coin.nAdvance, 6);
  EXPECT_EQ(coin.nBearing, 0);
  const std::vector<WORD> texels = Texels(coin.pTexture);
  // With a line height of 17, for example, the offset is 6: the picture fills rows 6 to 9 of the
  // cell, and the checks below find rows 5 and 10 blank.
  const INT offset = (lineHeight - 4) / 2;
  for (DWORD y = 0; y < 4; ++y) {
    for (DWORD x = 0; x < 6; ++x) {
      const DWORD c = pixel(x, y);
      // Packs the upper four bits of alpha, red, green and blue. The pixel at 5, 3 is 0x80A0C01F
      // and becomes 0x8AC1.
      const WORD expected = static_cast<WORD>((c >> 28) << 12 | (c >> 20 & 0xF) << 8 | (c >> 12 & 0xF) << 4 | (c >> 4 & 0xF));
      EXPECT_EQ(texels[(coin.nTop + offset + y) * 128 + coin.nLeft + x], expected) << x << "," << y;
    }
  }
  // Rows above and below the picture stay empty.
  EXPECT_EQ(texels[(coin.nTop + offset - 1) * 128 + coin.nLeft], 0);
  EXPECT_EQ(texels[(coin.nTop + offset + 4) * 128 + coin.nLeft], 0);
  // A large picture is cut to two line heights by one.
  const SGuiGlyph wide = face->GetGlyph('A');
  // The source is 100 x 60. With a line height of 17 the cell would be 34 wide and 17 high, and
  // the advance follows the cut width, not the picture's.
  EXPECT_EQ(wide.nRight - wide.nLeft, 2 * lineHeight);
  EXPECT_EQ(wide.nAdvance, 2 * lineHeight);
  // The cell's last texel, bottom right, is still picture: the cut leaves no blank edge inside the
  // cell.
  EXPECT_EQ(Texels(wide.pTexture)[(wide.nTop + lineHeight - 1) * 128 + wide.nLeft + 2 * lineHeight - 1], 0xFFFF);
  // The first texel right of the cell is blank, so the copy stopped at the cut. This is read
  // before 'C' is asked for below, because the next glyph's cell can start exactly here.
  EXPECT_EQ(Texels(wide.pTexture)[wide.nTop * 128 + wide.nRight], 0);
  // A missing picture leaves the face's own glyph.
  EXPECT_EQ(face->GetGlyph('C').nBearing != 0 || face->GetGlyph('C').nAdvance != 0, true);
  EXPECT_EQ(m_pFonts->FindFace("Nobody"), nullptr);
}

TEST_F(GuiFontResourcesTest, AliasesEnterTheFaceUnderASecondName) {
  // The lower-case "fontalias" works like "FontAlias": element names match in any case.
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"14\"/>\n" +
                             "<fontalias FontName=\"Sans\" AliasName=\"GameFontNormal\"/>\n"
                             "<FontAlias FontName=\"Unknown\" AliasName=\"GameFontBig\"/>\n")));
  EXPECT_EQ(m_pFonts->FindFace("GameFontNormal"), m_pFonts->FindFace("Sans"));
  // The store answers null for a name it does not have, while GuiGetFont falls back to the default
  // font. An alias of an unknown font therefore adds no name at all.
  EXPECT_EQ(m_pFonts->FindFace("GameFontBig"), nullptr);
  EXPECT_EQ(GuiGetFont("GameFontBig"), GuiGetDefaultFont());
  // Faces under several names are destroyed once with the store (the
  // fixture's teardown would fault otherwise).
}

TEST_F(GuiFontResourcesTest, AnAliasOverAnotherFontsNameTakesTheNameAndItsHandedOutFont) {
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"14\"/>\n" +
                             "<Font Name=\"Mono\" File=\"" + kMono + "\" Size=\"20\"/>\n")));
  CGuiFontFace* sans = m_pFonts->FindFace("Sans");
  CGuiFontFace* mono = m_pFonts->FindFace("Mono");
  ASSERT_NE(sans, nullptr);
  ASSERT_NE(mono, nullptr);
  CW3Font* held = m_pFonts->GetFont("Mono");
  ASSERT_EQ(held->GetFace(), mono);
  // Kept as a number, because the same handle measures with the other face once the alias is
  // applied.
  const INT monoHeight = GuiGetFontHeight(held);
  ASSERT_TRUE(Apply(Document("<FontAlias FontName=\"Sans\" AliasName=\"Mono\"/>\n")));
  // The name now means the aliased face, for the font already handed out
  // too; the face that lost its last name is still freed with the store
  // (the sanitizer build reports a leak otherwise).
  EXPECT_EQ(m_pFonts->FindFace("Mono"), sans);
  EXPECT_EQ(m_pFonts->GetFont("Mono"), held);
  EXPECT_EQ(held->GetFace(), sans);
  // The handle now measures a 14 point face where it had a 20 point one.
  EXPECT_NE(GuiGetFontHeight(held), monoHeight);
}

TEST_F(GuiFontResourcesTest, TwoDefinitionsOfOneFontReadTheFileOnceUnlessTheSizeChanges) {
  const std::string font = std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"14\"/>\n";
  // Files may have been opened before this point, so the test compares differences and not totals.
  const int opens = m_Source.m_nOpens;
  ASSERT_TRUE(Apply(Document(font + font)));
  EXPECT_EQ(m_Source.m_nOpens, opens + 1);
  CW3Font* handle = m_pFonts->GetFont("Sans");
  const INT small = GuiGetFontHeight(handle);
  // Only the file differs here. Name and size match the face already made, so the new file is not
  // even opened and the face keeps its first one.
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Sans\" File=\"") + kMono + "\" Size=\"14\"/>\n")));
  EXPECT_EQ(m_Source.m_nOpens, opens + 1);
  // Another size makes the face again, which costs one more open.
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"28\"/>\n")));
  EXPECT_EQ(m_Source.m_nOpens, opens + 2);
  // The handle was taken before the change and measures the new size without being fetched again.
  EXPECT_GT(GuiGetFontHeight(handle), small);
}

TEST_F(GuiFontResourcesTest, DocumentsThatLoadNothingOrFail) {
  struct SRow {
    const char* name;
    std::string xml;
    bool result;
  };
  // The result tells whether the text was well-formed XML, not whether a font was made: another
  // root and a font file that cannot be read both count as success.
  const SRow rows[] = {
      {"another root", std::string("<Fonts><Font Name=\"A\" File=\"") + kSans + "\" Size=\"9\"/></Fonts>", true},
      {"root in other case", std::string("<fontresources><font Name=\"B\" File=\"") + kSans + "\" Size=\"9\"/></fontresources>",
       true},
      {"unknown elements are skipped", std::string("<FontResources><Glyph/><Font Name=\"C\" File=\"") + kSans +
                                           "\" Size=\"9\"/></FontResources>",
       true},
      {"an unreadable font file is skipped", "<FontResources><Font Name=\"D\" File=\"None.ttf\" Size=\"9\"/></FontResources>",
       true},
      {"malformed", std::string("<FontResources><Font Name=\"E\" File=\"") + kSans + "\" Size=\"9\"/><Font", false},
      {"not XML", "\x01\x02 garbage", false},
      {"empty", "", false},
  };
  for (const SRow& row : rows) {
    EXPECT_EQ(Apply(row.xml), row.result) << row.name;
  }
  EXPECT_EQ(m_pFonts->FindFace("A"), nullptr);
  EXPECT_NE(m_pFonts->FindFace("B"), nullptr);
  EXPECT_NE(m_pFonts->FindFace("C"), nullptr);
  EXPECT_EQ(m_pFonts->FindFace("D"), nullptr);
  // E's own element is complete and comes before the break, yet it makes no face: a document that
  // fails to parse applies nothing.
  EXPECT_EQ(m_pFonts->FindFace("E"), nullptr);
  // A file through the provider: a missing one fails, the record is given
  // back after reading.
  EXPECT_FALSE(GuiLoadFontResources("Gui\\Missing.xml"));
  const std::string xml = Document(std::string("<Font Name=\"F\" File=\"") + kSans + "\" Size=\"9\"/>\n");
  m_Source.Put("Gui\\Fonts_Unicode_Eng.xml", std::vector<BYTE>(xml.begin(), xml.end()));
  EXPECT_TRUE(GuiLoadFontResources("Gui\\Fonts_Unicode_Eng.xml"));
  EXPECT_NE(m_pFonts->FindFace("F"), nullptr);
  // A reference left over here would mean that the loader still holds the file after reading it.
  EXPECT_EQ(m_Source.Entry("Gui\\Fonts_Unicode_Eng.xml")->references, 0);
  // The last 20 bytes are the closing root tag with its line end, 17 bytes, and the "/>" and line
  // end of the Font element, 3 bytes. The text breaks off inside that element.
  m_Source.Put("Gui\\Broken.xml", std::vector<BYTE>(xml.begin(), xml.end() - 20));
  EXPECT_FALSE(GuiLoadFontResources("Gui\\Broken.xml"));
  EXPECT_EQ(m_Source.Entry("Gui\\Broken.xml")->references, 0);
}

TEST_F(GuiFontResourcesTest, AtlasDumpsAreWrittenOnlyInDeveloperModeAsBareNamesUnderTheSaveFolder) {
  // The seed and the fixture's address go into the name to keep runs that share the temporary
  // folder apart.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("vorna-font-dumps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  // A dump left from an earlier run would make the check for a missing file fail.
  std::filesystem::remove_all(folder);
  GuiSetFontDumpFolder(folder.string().c_str());
  // Ends inside the Save attribute, so that the caller adds the file name and closes the element.
  const std::string font = std::string("<Font Name=\"Sans\" File=\"") + kSans + "\" Size=\"10\" Save=\"";
  auto dump = folder / "FontDumps" / "Sans.tga";

  GuiSetDeveloperModeQuery([] { return false; });
  // The definition still loads with developer mode off; only the dump is left out.
  ASSERT_TRUE(Apply(Document(font + "Sans.tga\"/>\n")));
  EXPECT_FALSE(std::filesystem::exists(dump));
  EXPECT_EQ(GuiFontDumpPath("Sans.tga"), "");

  GuiSetDeveloperModeQuery([] { return true; });
  // Parent steps, absolute paths, either kind of slash and drive prefixes are all refused, even in
  // developer mode: a dump name must be a plain file name.
  for (const char* bad : {"../Sans.tga", "/tmp/Sans.tga", "a\\b.tga", "C:x.tga", "..", "sub/Sans.tga"}) {
    EXPECT_EQ(GuiFontDumpPath(bad), "") << bad;
  }
  EXPECT_EQ(GuiFontDumpPath("Sans.tga"), (folder / "FontDumps" / "Sans.tga").string());
  // Uses a new name because "Sans" exists already, and defining a font again with the same values
  // leaves its face as it is.
  ASSERT_TRUE(Apply(Document(std::string("<Font Name=\"Big\" File=\"") + kSans + "\" Size=\"12\" Save=\"Big.tga\"/>\n")));
  EXPECT_TRUE(std::filesystem::exists(folder / "FontDumps" / "Big.tga"));
  // 128 x 128 is 16384, one byte for each texel, so the file holds far more than a header.
  EXPECT_GT(std::filesystem::file_size(folder / "FontDumps" / "Big.tga"), 128u * 128u);

  GuiSetFontDumpFolder("");
  EXPECT_EQ(GuiFontDumpPath("Sans.tga"), "");
  std::filesystem::remove_all(folder);
}

TEST_F(GuiFontResourcesTest, TheSampleDefinitionsMakeTheFontsTheScreensAskFor) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/data/gui/Fonts_Unicode_Eng.xml", std::ios::binary);
  const std::vector<BYTE> xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that failed to open yields an empty vector and no error, so a wrong source folder is
  // caught here.
  ASSERT_FALSE(xml.empty());
  m_Source.Put("Gui\\Fonts_Unicode_Eng.xml", xml);
  // Both paths answer with DejaVu bytes, so the heights compared below are DejaVu's.
  m_Source.Put("Gui\\Fonts\\Verdana.ttf", m_Sans);
  m_Source.Put("Gui\\Fonts\\Tahoma.ttf", m_Mono);
  // The left eight columns are opaque and the right eight fully transparent, so one row of texels
  // shows both.
  PutPicture("Gui\\Fonts\\Coin.tga", 16, 16, [](DWORD x, DWORD) { return x < 8 ? 0xFFE0B000u : 0; });
  ASSERT_TRUE(GuiLoadFontResources("Gui\\Fonts_Unicode_Eng.xml"));
  CW3Font* normal = GuiGetFont("GameFontNormal");
  CW3Font* big = GuiGetFont("GameFontBig");
  ASSERT_NE(m_pFonts->FindFace("GameFontNormal"), nullptr);
  ASSERT_NE(m_pFonts->FindFace("GameFontBig"), nullptr);
  EXPECT_GT(GuiGetFontHeight(big), GuiGetFontHeight(normal));
  const SGuiGlyph coin = normal->GetFace()->GetGlyph(0xE001);
  EXPECT_EQ(coin.nAdvance, 16);
  // Taller than the line: its top rows fill the cell.
  ASSERT_LT(GuiGetFontHeight(normal), 16);
  // 0xFFE0B000 shortens to F, E, B, 0. The row of the cell's top can be read directly because the
  // picture is taller than the line; in a taller line it would be centred lower.
  EXPECT_EQ(Texels(coin.pTexture)[coin.nTop * 128 + coin.nLeft], 0xFEB0);
  // Column 8 is the first transparent one.
  EXPECT_EQ(Texels(coin.pTexture)[coin.nTop * 128 + coin.nLeft + 8], 0);
}

}  // namespace
