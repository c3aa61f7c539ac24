#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "world/map/MinimapPixels.h"

namespace {

// One colour through every writer, each against the bytes worked out by
// hand from the format's bit layout, and those bytes read back.
TEST(MinimapPixels, WritersAndReadersMatchHandMadeBytes) {
  const DWORD color = 0x80C0A060u;  // a 0x80, r 0xC0, g 0xA0, b 0x60
  struct Case {
    DWORD format;
    DWORD bytesPerPixel;
    std::vector<BYTE> bytes;
    DWORD readBack;
  } cases[] = {
      {20, 3, {0xC0, 0xA0, 0x60}, 0xFFC0A060u},        // red first
      {21, 4, {0x60, 0xA0, 0xC0, 0x80}, 0x80C0A060u},  //
      {22, 4, {0x60, 0xA0, 0xC0, 0x00}, 0xFFC0A060u},  //
      {23, 2, {0x0C, 0xC5}, 0xFFC0A060u},              // 11000 101000 01100
      {24, 2, {0x8C, 0x62}, 0xFFC0A060u},              // 0 11000 10100 01100
      {25, 2, {0x8C, 0xE2}, 0x80C0A060u},              // 1 11000 10100 01100
      {26, 2, {0xA6, 0x8C}, 0x80C0A060u},              //
      {27, 1, {0xD5}, 0xFFC0A040u},                    // 110 101 01
      {28, 1, {0x80}, 0x80000000u},                    //
      {29, 2, {0xD5, 0x80}, 0x80C0A040u},              //
      {30, 2, {0xA6, 0x0C}, 0xFFC0A060u},              //
      {40, 2, {0x00, 0x80}, 0x80000000u},              // palette index 0
      {41, 1, {0x00}, 0x00000000u},                    //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(MinimapBytesPerPixel(c.format), c.bytesPerPixel);
    std::vector<BYTE> out(5, 0xEE);
    ASSERT_TRUE(MinimapWritePixel(c.format, out.data(), color));
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + c.bytesPerPixel), c.bytes);
    EXPECT_EQ(out[c.bytesPerPixel], 0xEE) << "wrote past its pixel";
    DWORD back = 0x12345678u;
    ASSERT_TRUE(MinimapReadPixel(c.format, c.bytes.data(), &back));
    EXPECT_EQ(back, c.readBack);
  }
}

// Formats outside the table have no pixel operation: nothing is written or
// read, and they count 0 bytes.
TEST(MinimapPixels, OtherFormatsHaveNoOperation) {
  for (DWORD format : {0u, 19u, 31u, 32u, 39u, 42u, 50u, static_cast<DWORD>(D3DFMT_DXT1)}) {
    EXPECT_EQ(MinimapBytesPerPixel(format), 0u) << format;
    BYTE out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(MinimapWritePixel(format, out, 0xFFFFFFFFu)) << format;
    EXPECT_EQ(out[0], 1);
    DWORD color = 0x11111111u;
    EXPECT_FALSE(MinimapReadPixel(format, out, &color)) << format;
    EXPECT_EQ(color, 0x11111111u);
  }
}

// A colour read back from a pixel is one the format holds: writing it again
// gives the same bytes, and a colour the format holds exactly comes back
// unchanged (format 20 keeps every colour with red in byte 0).
TEST(MinimapPixels, WriteReadRoundTripKeepsWhatTheFormatHolds) {
  const DWORD formats[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 41};
  for (DWORD format : formats) {
    for (DWORD seed = 0; seed < 64; ++seed) {
      const DWORD color = (seed * 0x9E3779B9u) ^ (seed << 7);
      BYTE first[4] = {}, second[4] = {};
      DWORD back = 0;
      ASSERT_TRUE(MinimapWritePixel(format, first, color));
      ASSERT_TRUE(MinimapReadPixel(format, first, &back));
      ASSERT_TRUE(MinimapWritePixel(format, second, back));
      const DWORD n = MinimapBytesPerPixel(format);
      EXPECT_EQ(std::vector<BYTE>(first, first + n), std::vector<BYTE>(second, second + n))
          << format << " " << std::hex << color;
      if (format == 20 || format == 22) {
        EXPECT_EQ(back, color | 0xFF000000u);
      }
      if (format == 21) {
        EXPECT_EQ(back, color);
      }
    }
  }
  BYTE bytes[3] = {};
  MinimapWritePixel(20, bytes, 0xFF123456u);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[2], 0x56);
}

// A DXT1 colour block of red (0xF800) and blue (0x001F), codes 0 to 3 along
// the top row: c0, c1, (2 c0 + c1) / 3 and (c0 + 2 c1) / 3 with the
// channels widened to 8 bits (248) first. The same four-colour form holds
// when c0 is below c1.
TEST(MinimapPixels, DxtColorBlockAlwaysUsesFourColours) {
  const BYTE redFirst[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  const DWORD expectRed[4] = {0xFFF80000u, 0xFF0000F8u, 0xFFA50052u, 0xFF5200A5u};
  const BYTE blueFirst[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
  const DWORD expectBlue[4] = {0xFF0000F8u, 0xFFF80000u, 0xFF5200A5u, 0xFFA50052u};
  for (LONG x = 0; x < 4; ++x) {
    EXPECT_EQ(MinimapDxtColorTexel(redFirst, x, 0), expectRed[x]) << x;
    EXPECT_EQ(MinimapDxtColorTexel(blueFirst, x, 0), expectBlue[x]) << x;
    // Rows 1 to 3 hold code 0.
    EXPECT_EQ(MinimapDxtColorTexel(redFirst, x, 3), expectRed[0]) << x;
  }
}

// Texels of whole pictures: the block of a texel, DXT3's explicit alpha,
// the stated pitch, and nothing read outside the picture or its bytes.
TEST(MinimapPixels, TexelsOfDxtPictures) {
  // 8 x 4 DXT1: block 0 all c0 white, block 1 all c1 green.
  std::vector<BYTE> dxt1 = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0xE0, 0x07, 0x55, 0x55, 0x55, 0x55};
  SMinimapTexels picture;
  picture.pBits = dxt1.data();
  picture.dwSize = static_cast<DWORD>(dxt1.size());
  picture.iWidth = 8;
  picture.iHeight = 4;
  picture.iPitch = 16;
  picture.dwFormat = D3DFMT_DXT1;
  EXPECT_EQ(MinimapReadTexel(picture, 3, 3), 0xFFF8FCF8u);
  EXPECT_EQ(MinimapReadTexel(picture, 5, 1), 0xFF00FC00u);
  EXPECT_EQ(MinimapReadTexel(picture, 8, 0), 0u);
  EXPECT_EQ(MinimapReadTexel(picture, -1, 0), 0u);
  EXPECT_EQ(MinimapReadTexel(picture, 0, 4), 0u);
  // Bytes short of the second block: its texels read as 0, the first's not.
  picture.dwSize = 15;
  EXPECT_EQ(MinimapReadTexel(picture, 5, 1), 0u);
  EXPECT_EQ(MinimapReadTexel(picture, 1, 1), 0xFFF8FCF8u);

  // 4 x 4 DXT3: alpha nibbles 0, 1, 2, 3 along the top row, colour c0 red.
  std::vector<BYTE> dxt3 = {0x10, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  SMinimapTexels alpha = {dxt3.data(), 16, 4, 4, 16, static_cast<DWORD>(D3DFMT_DXT3)};
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(MinimapReadTexel(alpha, x, 0), (static_cast<DWORD>(x) << 28) | 0xF80000u);
  EXPECT_EQ(MinimapReadTexel(alpha, 2, 1), 0xF0F80000u);
  alpha.dwSize = 15;
  EXPECT_EQ(MinimapReadTexel(alpha, 0, 0), 0u);
}

// Plain formats through the picture reader: rows go by the pitch; a pitch
// of 0 or bytes short of the texel read nothing.
TEST(MinimapPixels, TexelsOfPlainPictures) {
  // 2 x 2 R5G6B5 with a pitch of 6 (two padding bytes per row).
  std::vector<BYTE> bytes = {0x00, 0xF8, 0xE0, 0x07, 0xAA, 0xAA, 0x1F, 0x00, 0xFF, 0xFF};
  SMinimapTexels picture = {bytes.data(), static_cast<DWORD>(bytes.size()), 2, 2, 6, 23};
  EXPECT_EQ(MinimapReadTexel(picture, 0, 0), 0xFFF80000u);
  EXPECT_EQ(MinimapReadTexel(picture, 1, 0), 0xFF00FC00u);
  EXPECT_EQ(MinimapReadTexel(picture, 0, 1), 0xFF0000F8u);
  EXPECT_EQ(MinimapReadTexel(picture, 1, 1), 0xFFF8FCF8u);
  picture.dwSize = 9;
  EXPECT_EQ(MinimapReadTexel(picture, 1, 1), 0u);
  picture.iPitch = 0;
  EXPECT_EQ(MinimapReadTexel(picture, 0, 0), 0u);
}

}  // namespace
