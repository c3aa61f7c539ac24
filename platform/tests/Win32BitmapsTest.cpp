/*
 * Checks bitmap resources pixel by pixel and fonts by the text extents they give. The bitmap
 * fixture builds one small picture as a PNG and as a BMP and registers both, plus a junk resource,
 * for LoadBitmapA and CreateMappedBitmap; Colours reads the result back for comparison. The font
 * tests need no resources: they select two fonts in turn into a memory DC and expect matching
 * sizes. Refused calls are checked with the last error set to 0 beforehand.
 */
#include "platform/win32/Win32Bitmaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kBitmapsPngId = 60101;
constexpr WORD kBitmapsBmpId = 60102;
constexpr WORD kBitmapsJunkId = 60103;

// 3 x 2 pixels: magenta, white, green / black, magenta, blue.
const image_fixtures::Bytes kBitmapsRgb{255, 0, 255, 255, 255, 255, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255};

// Adds an opaque alpha of 255 to each pixel: 18 bytes become 24. The length must be a multiple of
// three, as the loop reads three bytes a step.
image_fixtures::Bytes Rgba(const image_fixtures::Bytes& rgb) {
  image_fixtures::Bytes out;
  for (size_t i = 0; i < rgb.size(); i += 3) out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return out;
}

// The bitmap's pixels as COLORREFs, rows from the top.
std::vector<COLORREF> Colours(HBITMAP bitmap) {
  SXxxGdiPixels pixels;
  // An empty result stands for a bitmap that cannot be read, and fails a comparison with six
  // colours.
  if (!XxxGdiBitmapPixels(bitmap, &pixels)) return {};
  std::vector<COLORREF> out;
  for (LONG y = 0; y < pixels.height; ++y) {
    for (LONG x = 0; x < pixels.width; ++x) {
      const BYTE* p = pixels.Pixel(x, y);
      // The bytes lie blue, green, red, while RGB takes red first.
      out.push_back(RGB(p[2], p[1], p[0]));
    }
  }
  return out;
}

class Win32BitmapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_png = image_fixtures::Png(3, 2, Rgba(kBitmapsRgb));
    m_bmp = image_fixtures::Bmp24(3, 2, kBitmapsRgb);
    XxxRegisterResource(RT_BITMAP_ID, kBitmapsPngId, m_png.data(), static_cast<DWORD>(m_png.size()));
    XxxRegisterResource(RT_BITMAP_ID, kBitmapsBmpId, m_bmp.data(), static_cast<DWORD>(m_bmp.size()));
    XxxRegisterResource(RT_BITMAP_ID, kBitmapsJunkId, m_junk, sizeof m_junk);
  }
  void TearDown() override {
    for (WORD id : {kBitmapsPngId, kBitmapsBmpId, kBitmapsJunkId}) XxxUnregisterResource(RT_BITMAP_ID, id);
  }
  image_fixtures::Bytes m_png;
  image_fixtures::Bytes m_bmp;
  // Starts like a PNG but does not go on as one, so the resource is found and then cannot be
  // decoded.
  const BYTE m_junk[8] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
};

TEST_F(Win32BitmapsTest, ABitmapResourceBecomesItsPixelsAndAMapTurnsOnlyExactColours) {
  const std::vector<COLORREF> plain{RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 255, 0),
                                    RGB(0, 0, 0),     RGB(255, 0, 255),   RGB(0, 0, 255)};
  // Both formats must give the same six colours. A 24-bit BMP row of three pixels has 9 bytes and
  // is padded to 12, so a padding mistake would shift a row.
  for (WORD id : {kBitmapsPngId, kBitmapsBmpId}) {
    SCOPED_TRACE(id);
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Colours(bitmap), plain);
    DeleteObject(bitmap);
  }
  // Magenta stands at pixels 0 and 4 and must change in both; white, black and blue match no entry
  // and stay.
  const COLORMAP map[] = {{RGB(255, 0, 255), GetSysColor(COLOR_3DFACE)}, {RGB(0, 255, 0), RGB(0xBF, 0xFF, 0xBF)}};
  HBITMAP mapped = CreateMappedBitmap(nullptr, kBitmapsPngId, 0, map, 2);
  ASSERT_NE(mapped, nullptr);
  const std::vector<COLORREF> expected{GetSysColor(COLOR_3DFACE), RGB(255, 255, 255), RGB(0xBF, 0xFF, 0xBF),
                                       RGB(0, 0, 0),              GetSysColor(COLOR_3DFACE), RGB(0, 0, 255)};
  EXPECT_EQ(Colours(mapped), expected);
  DeleteObject(mapped);
}

TEST_F(Win32BitmapsTest, MissingUnreadableAndBadCallsAreRefusedWithTheirErrors) {
  struct Case {
    WORD id;
    int count;
    bool nullMap;
    DWORD error;
  };
  const COLORMAP one[] = {{0, 0}};
  // A null map is allowed with a count of 0, so the first two rows get as far as the resource. In
  // the last two the resource is good and the count or the map is at fault.
  const Case cases[] = {{60199, 0, true, ERROR_RESOURCE_NAME_NOT_FOUND},
                        {kBitmapsJunkId, 0, true, ERROR_INVALID_DATA},
                        {kBitmapsPngId, -1, false, ERROR_INVALID_PARAMETER},
                        {kBitmapsPngId, 1, true, ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetLastError(0);
    EXPECT_EQ(CreateMappedBitmap(nullptr, c.id, 0, c.nullMap ? nullptr : one, c.count), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(kBitmapsJunkId)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(Win32FontsTest, AFontRecordMakesTheFontItsFieldsNameEvenWithAFullFaceName) {
  LOGFONTA record{};
  record.lfHeight = -11;
  record.lfWeight = FW_BOLD;
  std::memset(record.lfFaceName, 'x', LF_FACESIZE);  // no 0 within the array
  // The name has to be read up to LF_FACESIZE characters and no further; the font made beside it
  // gets as many letters with a terminator.
  HFONT fromRecord = CreateFontIndirectA(&record);
  ASSERT_NE(fromRecord, nullptr);
  HFONT direct = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, std::string(LF_FACESIZE, 'x').c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE a{}, b{};
  SelectObject(dc, fromRecord);
  GetTextExtentPoint32A(dc, "Message", 7, &a);
  SelectObject(dc, direct);
  GetTextExtentPoint32A(dc, "Message", 7, &b);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
  // The DC goes first, so that neither font is still selected when it is deleted.
  DeleteDC(dc);
  DeleteObject(fromRecord);
  DeleteObject(direct);
  SetLastError(0);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32FontsTest, TheNonClientMetricsGiveTheScrollBarSizeAndTheDialogFont) {
  NONCLIENTMETRICSA metrics{};
  // One byte short in cbSize alone; the size argument is right, so the refusal comes from the
  // field.
  metrics.cbSize = sizeof metrics - 1;
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(metrics.iScrollHeight, GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(std::string(metrics.lfStatusFont.lfFaceName), "MS Shell Dlg");
  EXPECT_EQ(metrics.lfCaptionFont.lfWeight, FW_BOLD);
  // The status font measures as the dialog font does.
  HFONT status = CreateFontIndirectA(&metrics.lfStatusFont);
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE a{}, b{};
  SelectObject(dc, status);
  GetTextExtentPoint32A(dc, "Status", 6, &a);
  // A stock font belongs to the system, so the clean-up below deletes just the other one.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32A(dc, "Status", 6, &b);
  EXPECT_EQ(a.cx, b.cx);
  DeleteDC(dc);
  DeleteObject(status);
}

}  // namespace
