// Owner-drawn menu items on the window records: their records and their
// pictures pixel for pixel.
#include "core/controlkit/OwnerDrawnMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "core/controlkit/tests/KitTestBitmaps.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr WORD kMenuTestStrip = 30301;
constexpr int kImage = 10;  // 10 x 10 images, five in the strip

// Image n is filled with RGB(10 + 40 n, 20, 30), with a key pixel at its
// top-left.
std::vector<BYTE> MenuTestStrip() {
  const int width = 5 * (kImage + 1) - 1;
  std::vector<DWORD> colours(static_cast<size_t>(width) * kImage, RGB(255, 255, 255));
  for (int image = 0; image < 5; ++image)
    for (int y = 0; y < kImage; ++y)
      for (int x = 0; x < kImage; ++x)
        colours[y * width + image * (kImage + 1) + x] = RGB(10 + 40 * image, 20, 30);
  for (int image = 0; image < 5; ++image) colours[image * (kImage + 1)] = RGB(0xFF, 0, 0xFF);
  return KitTestBmp(width, kImage, colours.data());
}

DWORD MenuRgb(COLORREF c) { return (DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c); }

class OwnerDrawnMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::vector<BYTE> strip = MenuTestStrip();
    XxxRegisterResource(RT_BITMAP_ID, kMenuTestStrip, strip.data(), static_cast<DWORD>(strip.size()));
    ASSERT_EQ(WXInit(kMenuTestStrip, 5, kImage, kImage, 0, 0, 0, 0, nullptr), 0u);
    window_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 300, 200}, DefWindowProcA);
    menu_ = CreatePopupMenu();
  }
  void TearDown() override {
    DestroyMenu(menu_);
    DestroyWindow(window_);
    WXShutdown();
  }
  // Draws the item into a 160 x 16 picture.
  std::vector<DWORD> Draw(UINT command, UINT state) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    EXPECT_TRUE(GetMenuItemInfoA(menu_, command, FALSE, &info));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 160, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_MENU;
    item.itemID = command;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = reinterpret_cast<HWND>(menu_);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 160, 16};
    item.itemData = info.dwItemData;
    EXPECT_EQ(WXMenuDrawProc(window_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), 1);
    std::vector<DWORD> pixels(160 * 16);
    SXxxGdiPixels surface;
    EXPECT_TRUE(XxxGdiBitmapPixels(bitmap, &surface));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 160; ++x) {
        const BYTE* p = surface.Pixel(x, y);
        pixels[static_cast<size_t>(y) * 160 + static_cast<size_t>(x)] = (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0];
      }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }
  static DWORD At(const std::vector<DWORD>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 160 + static_cast<size_t>(x)];
  }
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(OwnerDrawnMenusTest, AnImageItemDrawsTheSlotAfterItsIndex) {
  WXAppendMenuItem(menu_, "Open", 100, 3, 0);
  const std::vector<DWORD> pixels = Draw(100, 0);
  // Image 3 is the strip's slot 4: (10 + 160, 20, 30), at 1, 1 in its box;
  // its key pixel is the menu colour.
  EXPECT_EQ(At(pixels, 2, 2), MenuRgb(RGB(170, 20, 30)));
  EXPECT_EQ(At(pixels, 1, 1), MenuRgb(GetSysColor(COLOR_MENU)));
  EXPECT_EQ(At(pixels, 0, 0), MenuRgb(GetSysColor(COLOR_MENU)));  // no edge
  EXPECT_EQ(At(pixels, 11, 11), MenuRgb(GetSysColor(COLOR_MENU)));
  // Grayed: the disabled band (the colour stays, it is neither dark nor
  // light; the key pixel's shifted neighbour).
  const std::vector<DWORD> grayed = Draw(100, ODS_GRAYED);
  EXPECT_EQ(At(grayed, 3, 3), MenuRgb(RGB(170, 20, 30)));
}

TEST_F(OwnerDrawnMenusTest, CheckedItemsAndTheirEdges) {
  WXAppendMenuItem(menu_, "Grid", 101, 0, 0);
  WXAppendMenuItem(menu_, "Snap", 102, 2, 0);
  WXAppendMenuItem(menu_, "Mode", 103, 0, WX_MENU_RADIO);
  const DWORD menu = MenuRgb(GetSysColor(COLOR_MENU));
  const DWORD shadow = MenuRgb(GetSysColor(COLOR_BTNSHADOW));
  // Image 0 shows only when checked without the radio look (slot 1).
  EXPECT_EQ(At(Draw(101, 0), 5, 5), menu);
  const std::vector<DWORD> grid = Draw(101, ODS_CHECKED);
  EXPECT_EQ(At(grid, 5, 5), MenuRgb(RGB(50, 20, 30)));
  EXPECT_EQ(At(grid, 0, 0), menu);  // image 0: no sunken edge
  const std::vector<DWORD> snap = Draw(102, ODS_CHECKED);
  EXPECT_EQ(At(snap, 0, 0), shadow);  // sunken: dark left and top
  EXPECT_EQ(At(snap, 5, 5), MenuRgb(RGB(130, 20, 30)));
  // Selected and not checked: a raised edge, light left and top.
  EXPECT_EQ(At(Draw(102, ODS_SELECTED), 0, 0), MenuRgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(At(Draw(103, ODS_CHECKED), 5, 5), menu);
}

TEST_F(OwnerDrawnMenusTest, ASwatchShowsItsColourInsetByThreeInAGreyFrame) {
  WXAppendMenuItem(menu_, "Red", 104, RGB(200, 0, 0), WX_MENU_SWATCH);
  const std::vector<DWORD> pixels = Draw(104, 0);
  EXPECT_EQ(At(pixels, 2, 2), MenuRgb(GetSysColor(COLOR_MENU)));
  EXPECT_EQ(At(pixels, 3, 3), 0x808080u);
  EXPECT_EQ(At(pixels, 8, 3), 0x808080u);
  EXPECT_EQ(At(pixels, 4, 4), 0xC80000u);
  EXPECT_EQ(At(pixels, 7, 7), 0xC80000u);
  EXPECT_EQ(At(pixels, 8, 8), 0x808080u);
  EXPECT_EQ(WXGetMenuItemColor(menu_, 104), RGB(200, 0, 0));
  EXPECT_TRUE(WXSetMenuItemColor(menu_, 104, RGB(0, 0, 9)));
  EXPECT_EQ(At(Draw(104, 0), 5, 5), 0x000009u);
  // Selected: the highlight starts after the box.
  const std::vector<DWORD> selected = Draw(104, ODS_SELECTED);
  const DWORD highlight = MenuRgb(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(selected, kImage + 3, 14), highlight);
  EXPECT_EQ(At(selected, kImage + 2, 14), MenuRgb(GetSysColor(COLOR_MENU)));
}

TEST_F(OwnerDrawnMenusTest, GrayedTextTwiceAndTheShortcutRightAligned) {
  WXAppendMenuItem(menu_, "Save\tCtrl+S", 105, 0xFFFFFFFFu, 0);
  const std::vector<DWORD> plain = Draw(105, 0);
  // The shortcut ends at the text area's right: 160 - the image width.
  int rightmost = -1, leftmost = 160;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 160; ++x)
      if (At(plain, x, y) == 0) {
        if (x > rightmost) rightmost = x;
        if (x < leftmost) leftmost = x;
      }
  EXPECT_GE(rightmost, 160 - kImage - 10);
  EXPECT_LT(rightmost, 160 - kImage);
  EXPECT_GE(leftmost, kImage + 4);
  EXPECT_LT(leftmost, kImage + 8);
  // Grayed: the highlight copy one right and one down under the grey.
  const std::vector<DWORD> grayed = Draw(105, ODS_GRAYED);
  const DWORD gray = MenuRgb(GetSysColor(COLOR_GRAYTEXT));
  const DWORD white = MenuRgb(GetSysColor(COLOR_BTNHIGHLIGHT));
  int grays = 0, shadowed = 0;
  for (int y = 0; y + 1 < 16; ++y)
    for (int x = 0; x + 1 < 160; ++x)
      if (At(grayed, x, y) == gray) {
        ++grays;
        if (At(grayed, x + 1, y + 1) == white || At(grayed, x + 1, y + 1) == gray) ++shadowed;
      }
  EXPECT_GT(grays, 10);
  EXPECT_GT(shadowed, grays / 3);
  int whites = 0;
  for (DWORD p : grayed) whites += p == white ? 1 : 0;
  EXPECT_GT(whites, 3);
}

TEST_F(OwnerDrawnMenusTest, RecordsTextsAndMeasuring) {
  WXAppendMenuItem(menu_, "First", 110, 1, 0);
  WXAppendSeparator(menu_);
  HMENU sub = WXAppendSubMenu(menu_, "More", 111);
  ASSERT_NE(sub, nullptr);
  char text[32] = {};
  ASSERT_TRUE(WXGetMenuItemText(menu_, 110, text, sizeof text));
  EXPECT_EQ(std::string(text), "First");
  ASSERT_TRUE(WXSetMenuItemText(menu_, 110, "Renamed"));
  ASSERT_TRUE(WXGetMenuItemText(menu_, 110, text, sizeof text));
  EXPECT_EQ(std::string(text), "Renamed");
  GetMenuStringA(menu_, 110, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "Renamed");
  MENUITEMINFOA popup{};
  popup.cbSize = sizeof popup;
  popup.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoA(menu_, 2, TRUE, &popup));
  EXPECT_NE(popup.fType & MFT_OWNERDRAW, 0u);
  EXPECT_NE(popup.dwItemData, 0u);
  EXPECT_EQ(popup.hSubMenu, sub);
  // A second call leaves an item that already has its record alone.
  MENUITEMINFOA before{};
  before.cbSize = sizeof before;
  before.fMask = MIIM_DATA;
  GetMenuItemInfoA(menu_, 110, FALSE, &before);
  WXMakeMenuItemOwnerDrawn(menu_, 110, "Other", 2, 0);
  MENUITEMINFOA after = before;
  GetMenuItemInfoA(menu_, 110, FALSE, &after);
  EXPECT_EQ(after.dwItemData, before.dwItemData);
  EXPECT_EQ(WXGetMenuItemColor(menu_, 110), 0u);
  EXPECT_FALSE(WXSetMenuItemColor(menu_, 110, 1));
  // Measured: at least the image height + 2.
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemID = 110;
  measure.itemData = before.dwItemData;
  EXPECT_EQ(WXMenuDrawProc(window_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
  EXPECT_GE(measure.itemHeight, static_cast<UINT>(kImage + 2));
  EXPECT_GT(measure.itemWidth, 20u);
  // Not a menu item: not handled.
  EXPECT_EQ(WXMenuDrawProc(window_, WM_MEASUREITEM, 5, reinterpret_cast<LPARAM>(&measure)), 0);
}

// A pop-up's item is made owner-drawn by its place: the command it is given
// may name an item inside another pop-up already, which stays as it was.
TEST_F(OwnerDrawnMenusTest, ASubMenusItemIsOwnerDrawnByItsPlaceWithItsCommand) {
  HMENU tools = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(tools, MF_STRING, 111, "Inner"));
  ASSERT_TRUE(AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "Tools"));
  HMENU more = WXAppendSubMenu(menu_, "More\tF2", 111);
  ASSERT_NE(more, nullptr);
  HMENU plain = WXAppendSubMenu(menu_, "Plain", 0);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu_), 3);
  struct SExpected {
    HMENU menu;
    UINT position;
    bool ownerDrawn;
    HMENU sub;
  };
  for (const SExpected& expected : {SExpected{menu_, 0, false, tools}, SExpected{tools, 0, false, nullptr},
                                    SExpected{menu_, 1, true, more}, SExpected{menu_, 2, false, plain}}) {
    SCOPED_TRACE(expected.position);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(expected.menu, expected.position, TRUE, &info));
    EXPECT_EQ((info.fType & MFT_OWNERDRAW) != 0, expected.ownerDrawn);
    EXPECT_EQ(info.dwItemData != 0, expected.ownerDrawn);
    EXPECT_EQ(info.hSubMenu, expected.sub);
    if (expected.ownerDrawn) {
      EXPECT_EQ(info.wID, 111u);
      // The record holds the text, drawn with the shortcut after the tab.
      MEASUREITEMSTRUCT measure{};
      measure.CtlType = ODT_MENU;
      measure.itemID = info.wID;
      measure.itemData = info.dwItemData;
      EXPECT_EQ(WXMenuDrawProc(window_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
      EXPECT_GE(measure.itemHeight, static_cast<UINT>(kImage + 2));
    }
  }
  // The inner item keeps its own text.
  char text[32] = {};
  GetMenuStringA(tools, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "Inner");
}

}  // namespace
