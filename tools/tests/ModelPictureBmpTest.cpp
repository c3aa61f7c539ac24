// The bitmap text (a picture of any size, written only as a BMP file), the
// BMP image of a picture (pinned by a file made by hand from the byte
// layout) and the splash picture the data build makes of one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/tests/FilesTestSupport.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

struct SBitmapOutcome {
  DWORD result;
  SModelPicture picture;
  SModelTextError error;
};

SBitmapOutcome BitmapOf(const std::string& text) {
  SBitmapOutcome outcome;
  outcome.result = ModelPictureParse(text.data(), text.size(), &outcome.picture, &outcome.error);
  return outcome;
}

// A little-endian word of the file at the offset.
DWORD WordAt(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  DWORD value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// The file of a 3 x 2 bitmap, written down byte by byte: the file header,
// the information header, then the rows from the bottom, three texels of
// blue, green and red each and three bytes of padding to 12.
TEST(ModelPictureBmp, TheThreeByTwoBitmapMakesTheHandMadeFile) {
  const SBitmapOutcome o = BitmapOf(
      "bitmap 3 2\ncolour a 102030\ncolour b 405060\nalpha b 00\ncolour c 708090\nrow abc\nrow cba\n");
  ASSERT_EQ(o.result, XXX_OK) << o.error.strMessage;
  EXPECT_TRUE(o.picture.bBitmap);
  EXPECT_EQ(o.picture.iWidth, 3);
  EXPECT_EQ(o.picture.iHeight, 2);
  std::vector<BYTE> bmp;
  ASSERT_EQ(ModelPictureToBmp(o.picture, &bmp), XXX_OK);
  const std::vector<BYTE> expected = {
      'B',  'M',  0x4E, 0x00, 0x00, 0x00,              // the file's 78 bytes
      0x00, 0x00, 0x00, 0x00,                          // reserved
      0x36, 0x00, 0x00, 0x00,                          // the texels at 54
      0x28, 0x00, 0x00, 0x00,                          // a 40-byte information header
      0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // 3 x 2, rows from the bottom
      0x01, 0x00, 0x18, 0x00,                          // one plane, 24 bits
      0x00, 0x00, 0x00, 0x00,                          // no compression
      0x18, 0x00, 0x00, 0x00,                          // 24 bytes of texels
      0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00,  // 2835 texels a metre both ways
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // no palette
      0x90, 0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x00, 0x00, 0x00,  // the bottom row: c b a
      0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0x00, 0x00, 0x00,  // the top row: a b c
  };
  EXPECT_EQ(bmp, expected);

  // A bitmap is no texture: neither a TGA nor a GTEX is made of it.
  std::vector<BYTE> other;
  EXPECT_EQ(ModelPictureToTga(o.picture, &other), XXX_E_BADFORMAT);
  EXPECT_TRUE(other.empty());
  CW3Device* device = nullptr;
  EXPECT_EQ(ModelPictureToGtex(device, o.picture, &other), XXX_E_BADFORMAT);

  // A picture of powers of two makes a BMP file too; an empty or broken one
  // none.
  const SBitmapOutcome square = BitmapOf("picture 4 1\ncolour a 0000FF\nrow aaaa\n");
  ASSERT_EQ(square.result, XXX_OK);
  ASSERT_EQ(ModelPictureToBmp(square.picture, &bmp), XXX_OK);
  EXPECT_EQ(bmp.size(), 54u + 12u) << "a row of 12 bytes needs no padding";
  EXPECT_EQ(ModelPictureToBmp(SModelPicture(), &bmp), XXX_E_BADFORMAT);
  EXPECT_TRUE(bmp.empty());
  SModelPicture broken = o.picture;
  broken.Texels.pop_back();
  EXPECT_EQ(ModelPictureToBmp(broken, &bmp), XXX_E_BADFORMAT);
}

// A bitmap's sides are any whole number from 1 to 2048: accepted at the
// limits, refused at 0 and one past 2048 with the line and the reason.
TEST(ModelPictureBmp, ABitmapsSidesAreAcceptedAtTheirLimitsAndRefusedOnePast) {
  const auto filled = [](int width, int height) {
    return "bitmap " + std::to_string(width) + " " + std::to_string(height) + "\ncolour . 808080\nfill .\n";
  };
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{460, 336}, std::pair{2048, 3}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const SBitmapOutcome o = BitmapOf(filled(width, height));
    ASSERT_EQ(o.result, XXX_OK) << o.error.strMessage;
    EXPECT_EQ(o.picture.Texels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  for (const auto& [text, message] : {std::pair{filled(0, 2), "\"0\" is not a whole number from 1 to 2048"},
                                      std::pair{filled(3, 2049), "\"2049\" is not a whole number from 1 to 2048"},
                                      std::pair{filled(-3, 2), "\"-3\" is not a whole number from 1 to 2048"}}) {
    SCOPED_TRACE(text);
    const SBitmapOutcome o = BitmapOf(text);
    EXPECT_EQ(o.result, XXX_E_BADFORMAT);
    EXPECT_EQ(o.error.iLine, 1);
    EXPECT_EQ(o.error.strMessage, message);
    EXPECT_TRUE(o.picture.Texels.empty());
  }
  // A picture of the same size is still held to powers of two.
  const SBitmapOutcome picture = BitmapOf("picture 460 336\n");
  EXPECT_EQ(picture.result, XXX_E_BADFORMAT);
  EXPECT_EQ(picture.error.strMessage, "\"460\" is not a power of two from 1 to 2048");
}

// modeltool writes a bitmap as a BMP file and refuses it as a texture,
// writing nothing; the data build's splash picture beside the programs is
// the 460 x 336 bitmap of data/Splash.picture.txt.
TEST(ModelPictureBmp, TheProgramWritesBitmapsAndTheBuildMakesTheSplashOfOne) {
  const std::string source = ToolsSourcePath("data/Splash.picture.txt");
  const SBitmapOutcome o = BitmapOf(ToolsReadText(source));
  ASSERT_EQ(o.result, XXX_OK) << o.error.iLine << ": " << o.error.strMessage;
  EXPECT_TRUE(o.picture.bBitmap);
  EXPECT_EQ(o.picture.iWidth, 460);
  EXPECT_EQ(o.picture.iHeight, 336);
  std::vector<BYTE> expected;
  ASSERT_EQ(ModelPictureToBmp(o.picture, &expected), XXX_OK);

  ScratchFolder folder;
  int status = -1;
  const std::string bmp = folder / "Splash.bmp";
  std::string output = ToolsRunCommand(ToolsProgram("modeltool") + " picture '" + source + "' '" + bmp + "'", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(ReadBytes(bmp), std::vector<unsigned char>(expected.begin(), expected.end()));

  const std::string tga = folder / "Splash.tga";
  output = ToolsRunCommand(ToolsProgram("modeltool") + " picture '" + source + "' '" + tga + "'", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("a bitmap is written as a \".bmp\" or \".png\" file"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(tga));

  const std::vector<unsigned char> built = ReadBytes(std::string(VORNA_BUILD_DIR) + "/Splash.bmp");
  ASSERT_EQ(built.size(), 54u + 1380u * 336u);  // 460 texels of 3 bytes a row, a multiple of 4
  EXPECT_EQ(WordAt(built, 18, 4), 460u);
  EXPECT_EQ(WordAt(built, 22, 4), 336u);
  EXPECT_EQ(WordAt(built, 28, 2), 24u);
  EXPECT_EQ(built, std::vector<unsigned char>(expected.begin(), expected.end()));
}

}  // namespace
