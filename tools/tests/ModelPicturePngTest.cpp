// The PNG image of a picture (the programs' cursor resources), pinned by the
// bytes of a one-texel file written down by hand, and modeltool writing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/errors/ResultCodes.h"
#include "files/tests/FilesTestSupport.h"
#include "tools/model/ModelText.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

SModelPicture PngTestPicture(const std::string& text) {
  SModelPicture picture;
  SModelTextError error;
  EXPECT_EQ(ModelPictureParse(text.data(), text.size(), &picture, &error), XXX_OK) << error.strMessage;
  return picture;
}

DWORD PngTestBig32(const std::vector<BYTE>& bytes, std::size_t at) {
  return DWORD{bytes.at(at)} << 24 | DWORD{bytes.at(at + 1)} << 16 | DWORD{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

TEST(ModelPicturePng, OneTexelMakesTheHandMadeChunks) {
  // Alpha 0x80, red 0x10, green 0x20, blue 0x30.
  const SModelPicture picture = PngTestPicture("picture 1 1\ncolour a 102030\nalpha a 80\nrow a\n");
  std::vector<BYTE> png;
  ASSERT_EQ(ModelPictureToPng(picture, &png), XXX_OK);
  const std::vector<BYTE> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  // the signature
                                  0,    0,   0,   13,                            // a header of 13 bytes
                                  'I',  'H', 'D', 'R',  0, 0, 0, 1, 0, 0, 0, 1,  // 1 x 1
                                  8,    6,   0,   0,    0};                      // 8 bits, RGBA, no interlace
  ASSERT_GT(png.size(), head.size() + 4 + 12 + 12);
  EXPECT_EQ(std::vector<BYTE>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  // The header's check sum over "IHDR" and its 13 bytes.
  EXPECT_EQ(PngTestBig32(png, 29), static_cast<DWORD>(crc32(0L, png.data() + 12, 17)));
  // The picture chunk unpacks to one row: the filter byte, then R G B A;
  // its check sum covers its type and data.
  const DWORD length = PngTestBig32(png, 33);
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  BYTE row[8] = {};
  uLongf rowSize = sizeof row;
  ASSERT_EQ(uncompress(row, &rowSize, png.data() + 41, length), Z_OK);
  EXPECT_EQ(std::vector<BYTE>(row, row + rowSize), (std::vector<BYTE>{0, 0x10, 0x20, 0x30, 0x80}));
  EXPECT_EQ(PngTestBig32(png, 41 + length), static_cast<DWORD>(crc32(0L, png.data() + 37, 4 + length)));
  const std::vector<BYTE> tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(png.size(), 41 + length + 4 + tail.size());
  EXPECT_EQ(std::vector<BYTE>(png.end() - 12, png.end()), tail);
}

TEST(ModelPicturePng, RowsComeFromTheTopAndAnEmptyPictureMakesNone) {
  // A bitmap of any size is written too: 3 x 2, each row its filter byte
  // and three texels.
  const SModelPicture picture =
      PngTestPicture("bitmap 3 2\ncolour a 102030\ncolour b 405060\nalpha b 00\ncolour c 708090\nrow abc\nrow cba\n");
  std::vector<BYTE> png;
  ASSERT_EQ(ModelPictureToPng(picture, &png), XXX_OK);
  EXPECT_EQ(PngTestBig32(png, 16), 3u);
  EXPECT_EQ(PngTestBig32(png, 20), 2u);
  std::vector<BYTE> rows(2 * 13);
  uLongf rowsSize = static_cast<uLongf>(rows.size());
  ASSERT_EQ(uncompress(rows.data(), &rowsSize, png.data() + 41, PngTestBig32(png, 33)), Z_OK);
  EXPECT_EQ(rowsSize, rows.size());
  EXPECT_EQ(rows, (std::vector<BYTE>{0, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x00, 0x70, 0x80, 0x90, 0xFF,
                                     0, 0x70, 0x80, 0x90, 0xFF, 0x40, 0x50, 0x60, 0x00, 0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(ModelPictureToPng(SModelPicture(), &png), XXX_E_BADFORMAT);
  EXPECT_TRUE(png.empty());
}

TEST(ModelPicturePng, TheProgramWritesAPngFile) {
  ScratchFolder folder;
  const std::string source = folder / "hand.picture.txt";
  const std::string text = "picture 2 2\ncolour . 000000\nalpha . 00\ncolour k 000000\nrow k.\nrow .k\n";
  WriteBytes(source, std::vector<unsigned char>(text.begin(), text.end()));
  std::vector<BYTE> expected;
  ASSERT_EQ(ModelPictureToPng(PngTestPicture(text), &expected), XXX_OK);
  int status = -1;
  const std::string png = folder / "hand.png";
  const std::string output =
      ToolsRunCommand(ToolsProgram("modeltool") + " picture '" + source + "' '" + png + "'", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(ReadBytes(png), std::vector<unsigned char>(expected.begin(), expected.end()));
}

}  // namespace
