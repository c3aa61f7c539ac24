// The picture text, its mip chain and its GTEX image (pinned by a file
// made by hand from the byte layout).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// Holds the parser's result code, picture and error together, so a test can check all three after
// one call. The result has no initial value; ModelPictureOf sets it before handing the struct out.
struct SModelPictureOutcome {
  DWORD result;
  SModelPicture picture;
  SModelTextError error;
};

// Returns the outcome on failure as well, because the refusal tests look at the error and at the
// picture a failed parse leaves behind.
SModelPictureOutcome ModelPictureOf(const std::string& text) {
  SModelPictureOutcome outcome;
  outcome.result = ModelPictureParse(text.data(), text.size(), &outcome.picture, &outcome.error);
  return outcome;
}

// Four different colours show which key lands on which texel. The last is written a0B0c0, so hex
// digits of both cases must be read.
const char kModelPictureTwoByTwo[] =
    "picture 2 2\ncolour a 102030\ncolour b 405060\ncolour c 708090\ncolour d a0B0c0\nrow ab\nrow cd\n";

// Pinned to the shipped crate text: a change to that drawing at one of the four sampled texels
// needs a change here too.
TEST(ModelPicture, TheSampleBoardsReadTexelForTexel) {
  const SModelPictureOutcome o = ModelPictureOf(ToolsReadText(ToolsSourcePath("data/models/Crate.picture.txt")));
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  EXPECT_EQ(o.picture.iWidth, 16);
  EXPECT_EQ(o.picture.iHeight, 16);
  ASSERT_EQ(o.picture.Texels.size(), 256u);
  EXPECT_EQ(o.picture.Texels[0], 0xFF5A3A1Eu);               // the frame
  // Texels lie row by row from the top, so column x of row y is at y * 16 + x: this one, column 2
  // of row 2, is at 34.
  EXPECT_EQ(o.picture.Texels[2 * 16 + 2], 0xFFC0302Au);      // the mark, top left
  EXPECT_EQ(o.picture.Texels[2 * 16 + 13], 0xFF5A3A1Eu);     // the brace reaches the top right
  EXPECT_EQ(o.picture.Texels[13 * 16 + 13], 0xFFB8874Fu);    // a light board, bottom right
}

TEST(ModelPicture, AllKeysAndRowsMakeTheTexels) {
  const SModelPictureOutcome o = ModelPictureOf(kModelPictureTwoByTwo);
  ASSERT_EQ(o.result, XXX_OK) << o.error.strMessage;
  // A key without an alpha statement is opaque: colour 102030 becomes 0xFF102030, with alpha in
  // the top byte, then red, green and blue.
  EXPECT_EQ(o.picture.Texels, (std::vector<DWORD>{0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}));
}

TEST(ModelPicture, EachKindOfBadLineIsRefusedWithItsLineAndReason) {
  const std::string head = "picture 2 1\ncolour a 000000\n";  // lines 1-2
  struct SCase {
    const char* pszName;
    std::string text;
    int iLine;
    const char* pszMessage;
  };
  const SCase cases[] = {
      {"empty", "", 0, "no \"picture\" statement"},
      {"row first", "row ab\n", 1, "the first statement must be \"picture <width> <height>\""},
      {"side missing", "picture 2\n", 1, "the first statement must be"},
      {"side not a power of two", "picture 3 4\n", 1, "\"3\" is not a power of two from 1 to 2048"},
      {"side zero", "picture 2 0\n", 1, "\"0\" is not a power of two"},
      {"side negative", "picture -2 2\n", 1, "\"-2\" is not a power of two"},
      {"unknown statement", head + "pixel a\n", 3, "unknown statement \"pixel\""},
      {"long key", head + "colour ab 000000\n", 3, "the key \"ab\" is not one character"},
      {"key twice", head + "colour a 111111\n", 3, "the key \"a\" is defined twice"},
      {"short colour", head + "colour b 12345\n", 3, "\"12345\" is not a colour RRGGBB"},
      {"colour with alpha", head + "colour b 12345678\n", 3, "\"12345678\" is not a colour RRGGBB"},
      {"colour not hex", head + "colour b 12345G\n", 3, "\"12345G\" is not a colour RRGGBB"},
      {"colour signed", head + "colour b -12345\n", 3, "\"-12345\" is not a colour RRGGBB"},
      {"colour without value", head + "colour b\n", 3, "\"colour\" takes 2 values, not 1"},
      {"short row", head + "row a\n", 3, "the row has 1 texels, not 2"},
      {"long row", head + "row aaa\n", 3, "the row has 3 texels, not 2"},
      {"unknown key", head + "row ab\n", 3, "no colour for the key \"b\""},
      {"two rows on a line", head + "row aa aa\n", 3, "\"row\" takes 1 value, not 2"},
      {"row too many", head + "row aa\nrow aa\n", 4, "more than 1 rows"},
      {"rows missing", "picture 1 2\ncolour a 000000\nrow a\n", 1, "the picture has 1 rows, not 2"},
      {"control character", head + "row a\ta\x7f\n", 3, "not printable ASCII"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const SModelPictureOutcome o = ModelPictureOf(c.text);
    EXPECT_EQ(o.result, XXX_E_BADFORMAT);
    EXPECT_EQ(o.error.iLine, c.iLine);
    // The expected message may be just a part of the real one, so some cases leave out its end.
    EXPECT_NE(o.error.strMessage.find(c.pszMessage), std::string::npos) << o.error.strMessage;
    // A refused text leaves no half-read picture, even when good rows came before the bad line, as
    // in "row too many".
    EXPECT_TRUE(o.picture.Texels.empty());
    EXPECT_EQ(o.picture.iWidth, 0);
  }
}

TEST(ModelPicture, SidesAndColoursAreAcceptedAtTheirLimitAndRefusedOnePast) {
  // The largest side is wider than a line may be: the square is filled.
  auto square = [](int side) {
    return "picture " + std::to_string(side) + " " + std::to_string(side) + "\ncolour . 808080\nfill .\n";
  };
  const SModelPictureOutcome largest = ModelPictureOf(square(kModelPictureMaxSide));
  ASSERT_EQ(largest.result, XXX_OK) << largest.error.strMessage;
  EXPECT_EQ(largest.picture.Texels.size(), 2048u * 2048u);
  // Doubling 2048 gives 4096, still a power of two, so it is the size limit alone that refuses it.
  const SModelPictureOutcome tooLarge = ModelPictureOf(square(2 * kModelPictureMaxSide));
  EXPECT_EQ(tooLarge.result, XXX_E_BADFORMAT);
  EXPECT_EQ(tooLarge.error.iLine, 1);
  EXPECT_EQ(tooLarge.error.strMessage, "\"4096\" is not a power of two from 1 to 2048");
  // 2049 is one past the largest side but no power of two either.
  EXPECT_EQ(ModelPictureOf("picture 2049 1\n").result, XXX_E_BADFORMAT);

  // Makes a one-texel picture with count different keys, taken in character order from '!'. Even
  // 65 of them end at 'a', so every key is a single printable character and none is defined twice.
  auto colours = [](std::size_t count) {
    std::string text = "picture 1 1\n";
    for (std::size_t i = 0; i < count; ++i) text += std::string("colour ") + static_cast<char>('!' + i) + " 000000\n";
    return text + "row !\n";
  };
  EXPECT_EQ(ModelPictureOf(colours(kModelPictureMaxColours)).result, XXX_OK);
  const SModelPictureOutcome tooMany = ModelPictureOf(colours(kModelPictureMaxColours + 1));
  EXPECT_EQ(tooMany.result, XXX_E_BADFORMAT);
  EXPECT_EQ(tooMany.error.iLine, 66);
  EXPECT_EQ(tooMany.error.strMessage, "more than 64 colours");
}

TEST(ModelPicture, EachLevelIsTheRoundedBoxAverageOfTheOneAbove) {
  SModelPicture strip;
  strip.iWidth = 4;
  strip.iHeight = 1;
  // Built without the parser, so the alphas can differ from texel to texel. The values are chosen
  // to give halves that must round up and to average alpha like the colours.
  strip.Texels = {0xFF000000u, 0xFF000003u, 0x80FF0010u, 0x00010020u};
  const std::vector<SModelPicture> levels = ModelPictureLevels(strip);
  // The list starts with the picture itself and halves down to one texel: 4 x 1, 2 x 1, 1 x 1. A
  // side that has reached 1 stays 1.
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1].iWidth, 2);
  EXPECT_EQ(levels[1].iHeight, 1);
  // (0 + 3) / 2 rounds to 2, (0xFF + 0x01) / 2 is 0x80, (0x80 + 0) / 2 0x40.
  EXPECT_EQ(levels[1].Texels, (std::vector<DWORD>{0xFF000002u, 0x40800018u}));
  EXPECT_EQ(levels[2].iWidth, 1);
  // Alpha (0xFF + 0x40) / 2 is 159.5 and rounds to 0xA0, red (0 + 0x80) / 2 is 0x40, blue (0x02 +
  // 0x18) / 2 is 0x0D.
  EXPECT_EQ(levels[2].Texels, (std::vector<DWORD>{0xA040000Du}));

  SModelPicture tall;
  tall.iWidth = 1;
  tall.iHeight = 2;
  // With a width of 1 just the two rows are averaged: (0x10 + 0x20) / 2 is 0x18.
  tall.Texels = {0x00000010u, 0x00000020u};
  const std::vector<SModelPicture> tallLevels = ModelPictureLevels(tall);
  ASSERT_EQ(tallLevels.size(), 2u);
  EXPECT_EQ(tallLevels[1].Texels, (std::vector<DWORD>{0x00000018u}));

  EXPECT_TRUE(ModelPictureLevels(SModelPicture()).empty());
  // Three texels for a 4 x 1 picture: a texel count that does not match the sides gives no levels
  // at all, not a shorter chain.
  SModelPicture broken = strip;
  broken.Texels.pop_back();
  EXPECT_TRUE(ModelPictureLevels(broken).empty());
}

// Making a GTEX image takes a device, unlike parsing and building levels, so these tests run on
// the device fixture.
class ModelPictureGtexTest : public W3DeviceFixture {
 protected:
  // Runs before each test of the class; the base fixture's own set-up has to come first.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
};

TEST_F(ModelPictureGtexTest, TheTwoByTwoPictureMakesTheHandMadeFile) {
  // Made by hand from the layout: magic, format X8R8G8B8 (no texel is
  // see-through), two levels, the
  // description (2 x 2, depth 1, two levels, the format, a texture, the
  // plain bitmap), then each level's size and pitch and its B, G, R, A
  // bytes; level 1 is the rounded average of the four texels.
  const std::vector<BYTE> expected = {
      'G', 'T', 'E', 'X', '0', '0',                    // magic
      0x16, 0x00, 0x00, 0x00,                          // D3DFMT_X8R8G8B8
      0x02, 0x00, 0x00, 0x00,                          // levels
      0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // picture 2 x 2
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // depth 1, 2 mip levels
      0x16, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // format, D3DRTYPE_TEXTURE
      0x00, 0x00, 0x00, 0x00,                          // D3DXIFF_BMP
      0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  // level 0: 2 x 2, pitch 8
      0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF,                          // row 0
      0x90, 0x80, 0x70, 0xFF, 0xC0, 0xB0, 0xA0, 0xFF,                          // row 1
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // level 1: 1 x 1, pitch 4
      0x78, 0x68, 0x58, 0xFF,
  };
  const SModelPictureOutcome o = ModelPictureOf(kModelPictureTwoByTwo);
  ASSERT_EQ(o.result, XXX_OK);
  std::vector<BYTE> gtex;
  ASSERT_EQ(ModelPictureToGtex(m_pDevice, o.picture, &gtex), XXX_OK);
  // The last four bytes are level 1: blue (0x30 + 0x60 + 0x90 + 0xC0) / 4 is 0x78, and green and
  // red give 0x68 and 0x58 the same way.
  EXPECT_EQ(gtex, expected);

  // The engine reads it back with both levels.
  CW3Texture* texture = new CW3Texture(m_pDevice);
  ASSERT_EQ(texture->LoadFromMemory(gtex.data(), static_cast<UINT>(gtex.size()), 0), XXX_OK);
  ASSERT_NE(texture->PeekD3DTexture(), nullptr);
  // Matches the level count in the file, so the smaller level was loaded along with the first.
  EXPECT_EQ(texture->PeekD3DTexture()->GetLevelCount(), 2u);
  EXPECT_EQ(texture->GetImageInfo().Width, 2u);
  texture->Destroy();

  // One texel of alpha 0xFE keeps the alpha channel: format A8R8G8B8, in
  // the header and in the description.
  SModelPicture seeThrough = o.picture;
  // Changes the alpha of the last texel alone: 0xFFA0B0C0 becomes 0xFEA0B0C0.
  seeThrough.Texels[3] = (seeThrough.Texels[3] & 0x00FFFFFFu) | 0xFE000000u;
  std::vector<BYTE> blended;
  ASSERT_EQ(ModelPictureToGtex(m_pDevice, seeThrough, &blended), XXX_OK);
  // Both formats take four bytes a texel, so the size stays the same. Stopping here on a mismatch
  // also keeps the two indexes below in range.
  ASSERT_EQ(blended.size(), expected.size());
  // The format follows the six bytes of magic, so its low byte is at 6; 0x15 is D3DFMT_A8R8G8B8.
  EXPECT_EQ(blended[6], 0x15);
  // The description starts at 14, after magic, format and level count, and its format follows four
  // 4-byte fields: 14 + 16 is 30.
  EXPECT_EQ(blended[30], 0x15);
}

TEST_F(ModelPictureGtexTest, AnEmptyPictureMakesNoFileAndAFailingDeviceItsCode) {
  std::vector<BYTE> gtex;
  EXPECT_EQ(ModelPictureToGtex(m_pDevice, SModelPicture(), &gtex), XXX_E_BADFORMAT);
  EXPECT_TRUE(gtex.empty());
  const SModelPictureOutcome o = ModelPictureOf(kModelPictureTwoByTwo);
  // Set after the empty picture has been refused and right before the conversion, so that the
  // failure meets the texture creation inside ModelPictureToGtex. The error must reach the caller
  // with no bytes in the output.
  XxxD3DNullFailCall("IDirect3DDevice9::CreateTexture", 1, D3DERR_INVALIDCALL);
  EXPECT_TRUE(XxxFailed(ModelPictureToGtex(m_pDevice, o.picture, &gtex)));
  EXPECT_TRUE(gtex.empty());
}

}  // namespace
