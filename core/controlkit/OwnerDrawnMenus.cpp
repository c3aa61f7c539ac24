// Owner-drawn menu items: their records, measuring and drawing.
#include "core/controlkit/OwnerDrawnMenus.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "core/controlkit/KitShared.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Gives menu items an image or colour swatch beside their text, and answers the measure and draw
// messages for them. MenuMakeOwnerDrawn makes an item's record, keeps it in g_kitMenuSet and
// stores a plain pointer to it as the menu item's data. Lookups, measuring and drawing compare
// that pointer with the set before they read through it, so item data from elsewhere is not taken
// for a record. WXBuildMenuBands prepares the bitmap whose two bands MenuDraw copies from, so it
// has to run before images can show.
struct SKitMenuItemData {
  UINT command = 0;
  // Drawing reads this as an int, so the default counts as -1, no image.
  DWORD image = 0xFFFFFFFFu;  // or the swatch's colour
  BYTE flags = 0;
  // May hold one tab: the part after it is drawn right-aligned.
  CXxxString text;
};

// The menu set: owns every item record.
std::vector<std::unique_ptr<SKitMenuItemData>> g_kitMenuSet;

// Looks the item up by command. Null for a missing item, one that is not owner-drawn, or one whose
// data is not a record of the set, so callers need only the null test.
SKitMenuItemData* MenuData(HMENU menu, UINT command) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  if (menu == nullptr || !GetMenuItemInfoA(menu, command, FALSE, &info) || (info.fType & MFT_OWNERDRAW) == 0)
    return nullptr;
  auto* data = reinterpret_cast<SKitMenuItemData*>(info.dwItemData);
  for (const auto& owned : g_kitMenuSet)
    if (owned.get() == data) return data;
  return nullptr;
}

// Exact matches only. This list and the one in MenuIsLight have no colour in common, and a colour
// in neither, such as RGB(1, 0, 0), goes into the disabled band's passes unchanged.
bool MenuIsDark(COLORREF c) {
  static const COLORREF dark[] = {RGB(0, 0, 0),       RGB(0x80, 0, 0),    RGB(0, 0x80, 0), RGB(0x80, 0x80, 0),
                                  RGB(0, 0, 0x80),    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0), RGB(0, 0, 0xFF)};
  for (COLORREF d : dark)
    if (c == d) return true;
  return false;
}

bool MenuIsLight(COLORREF c) {
  static const COLORREF light[] = {RGB(0x80, 0, 0x80), RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0), RGB(0, 0xFF, 0),
                                   RGB(0xFF, 0xFF, 0), RGB(0xFF, 0, 0xFF), RGB(0, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};
  for (COLORREF l : light)
    if (c == l) return true;
  return false;
}

// The bytes lie in memory as blue, green, red, while a COLORREF is built red first; MenuPut writes
// them back in the same order.
COLORREF MenuPixel(const SXxxGdiPixels& pixels, int x, int y) {
  const BYTE* p = pixels.Pixel(x, y);
  return RGB(p[2], p[1], p[0]);
}

void MenuPut(const SXxxGdiPixels& pixels, int x, int y, COLORREF c) {
  BYTE* p = pixels.Pixel(x, y);
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  p[3] = 0;
}

void MenuDrawText(HDC dc, const std::string& text, RECT area) {
  // Without a tab the search gives npos and substr keeps the whole text. "Open\tCtrl+O" gives
  // "Open" on the left and "Ctrl+O" on the right of the same rectangle.
  const size_t tab = text.find('\t');
  const std::string left = text.substr(0, tab);
  DrawTextA(dc, left.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE);
  if (tab != std::string::npos) {
    const std::string right = text.substr(tab + 1);
    DrawTextA(dc, right.c_str(), -1, &area, DT_RIGHT | DT_SINGLELINE);
  }
}

void MenuDraw(const DRAWITEMSTRUCT* item) {
  const auto* data = reinterpret_cast<const SKitMenuItemData*>(item->itemData);
  bool known = false;
  // The pointer is only compared here; nothing is read through it until it has matched a record
  // that the set owns.
  for (const auto& owned : g_kitMenuSet) known = known || owned.get() == data;
  if (!known) return;
  const SWXKitShared& kit = WXKitShared();
  const int w = kit.menuStrip.width, h = kit.menuStrip.height;
  HDC dc = item->hDC;
  const RECT r = item->rcItem;
  // The whole item is painted over first, so that a highlight or edge from its previous state does
  // not stay behind.
  HBRUSH menu = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(dc, &r, menu);
  DeleteObject(menu);
  const bool checked = (item->itemState & ODS_CHECKED) != 0;
  const bool grayed = (item->itemState & ODS_GRAYED) != 0;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // One pixel wider than the image on every side, which leaves room for the edge: a 16 x 16 image
  // gets an 18 x 18 box.
  RECT box{r.left, r.top, r.left + w + 2, r.top + h + 2};
  bool drawn = false;
  const int image = static_cast<int>(data->image);
  if ((data->flags & WX_MENU_SWATCH) != 0) {
    RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    // The top byte is cleared because a COLORREF uses it to choose other kinds of colour than
    // plain RGB.
    HBRUSH swatch = CreateSolidBrush(data->image & 0x00FFFFFFu);
    FillRect(dc, &inner, swatch);
    DeleteObject(swatch);
    HBRUSH frame = CreateSolidBrush(RGB(128, 128, 128));
    FrameRect(dc, &inner, frame);
    DeleteObject(frame);
    drawn = true;
  } else if ((image != 0 && image != -1) || (image == 0 && checked && (data->flags & WX_MENU_RADIO) == 0)) {
    if (kit.menuImages != nullptr && image >= 0 && image + 1 < kit.menuStrip.count + 1) {
      HDC source = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(source, kit.menuImages);
      BitBlt(dc, box.left + 1, box.top + 1, w, h, source, (image + 1) * (w + 1), grayed ? h : 0, SRCCOPY);
      // The kit's bitmap has to leave the memory DC before that DC is deleted; GDI also lets a
      // bitmap be selected into only one DC at a time.
      SelectObject(source, old);
      DeleteDC(source);
    }
    // Set even when no image could be copied: the highlight still leaves the box free.
    drawn = true;
  }
  // Image 0 stands for the check mark, so a checked item with it gets no sunken edge as well;
  // checked items with another image or a swatch do.
  if (checked && !(image == 0 && (data->flags & WX_MENU_SWATCH) == 0)) {
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
  } else if (!checked && selected) {
    DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
  }
  // Needed for the greyed text, whose second copy would otherwise wipe out the first with its
  // background.
  SetBkMode(dc, TRANSPARENT);
  RECT area{r.left + w + 4, r.top + 2, r.right - w, r.bottom + 2};
  const std::string text = data->text.GetText();
  if (selected) {
    // Beside an image the highlight starts past the box, at column 19 for a 16 pixel image.
    // Without one it covers the whole row, including the raised edge just drawn.
    RECT fill{drawn ? r.left + w + 3 : r.left, r.top, r.right, r.bottom};
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &fill, highlight);
    DeleteObject(highlight);
    SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT));
    MenuDrawText(dc, text, area);
  } else if (grayed) {
    // The light copy goes one pixel right and down and must come first, so that the grey text lies
    // on top and looks engraved.
    const COLORREF previous = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = area;
    OffsetRect(&shifted, 1, 1);
    MenuDrawText(dc, text, shifted);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    MenuDrawText(dc, text, area);
    SetTextColor(dc, previous);
  } else {
    MenuDrawText(dc, text, area);
  }
}

}  // namespace

// The result is as wide as the strip and twice as high, normal band above disabled band, and
// belongs to the caller. The strip is only read. The system colours are fixed into the pixels, so
// a change of them shows only after the bands are built again.
HBITMAP WXBuildMenuBands(HBITMAP strip) {
  SXxxGdiPixels source;
  if (strip == nullptr || !XxxGdiBitmapPixels(strip, &source)) return nullptr;
  const int w = source.width, h = source.height;
  HBITMAP bands = CreateCompatibleBitmap(nullptr, w, 2 * h);
  SXxxGdiPixels out;
  if (bands == nullptr || !XxxGdiBitmapPixels(bands, &out)) {
    if (bands != nullptr) DeleteObject(bands);
    return nullptr;
  }
  const COLORREF menu = GetSysColor(COLOR_MENU);
  const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = MenuPixel(source, x, y);
      // Magenta and purple mark the transparent parts of a strip; they become the menu's
      // background.
      MenuPut(out, x, y, c == RGB(0xFF, 0, 0xFF) || c == RGB(0x80, 0, 0x80) ? menu : c);
      // First pass of the disabled band: dark parts take the highlight colour, light parts the
      // background.
      MenuPut(out, x, h + y, MenuIsDark(c) ? light : MenuIsLight(c) ? menu : c);
    }
  // The second copy one pixel right and down, then ANDed with the
  // silhouette (dark grey text, light white).
  for (int y = h - 1; y >= 1; --y)
    for (int x = w - 1; x >= 1; --x) MenuPut(out, x, h + y, MenuPixel(out, x - 1, h + y - 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = MenuPixel(source, x, y);
      // With a grey of 0x808080, a background of 0xC0C0C0 and a white highlight, a black source
      // pixel ends as 0x808080 whichever of the two was shifted onto it. A white source pixel just
      // below and right of it keeps the white highlight, since ANDing with white changes nothing.
      const COLORREF silhouette = MenuIsDark(c) ? gray : MenuIsLight(c) ? RGB(255, 255, 255) : c;
      MenuPut(out, x, h + y, MenuPixel(out, x, h + y) & silhouette);
    }
  return bands;
}

namespace {
// Gives the item (by command, or by position) its record and the
// owner-draw type.
void MenuMakeOwnerDrawn(HMENU menu, UINT item, BOOL byPosition, UINT command, const char* text, DWORD imageOrColour,
                        BYTE flags) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  if (menu == nullptr || !GetMenuItemInfoA(menu, item, byPosition, &info)) return;
  // An item that already carries data is left alone, so a second call for the same item does not
  // replace its record, text or flags.
  if ((info.fType & MFT_SEPARATOR) != 0 || info.dwItemData != 0) return;
  auto data = std::make_unique<SKitMenuItemData>();
  data->command = command;
  data->image = imageOrColour;
  data->flags = flags;
  data->text = text != nullptr ? text : "";
  MENUITEMINFOA change{};
  change.cbSize = sizeof change;
  change.fMask = MIIM_DATA | MIIM_FTYPE;
  // Other type bits are kept; the radio bit follows the flags alone.
  change.fType = (info.fType & ~MFT_RADIOCHECK) | MFT_OWNERDRAW | ((flags & WX_MENU_RADIO) != 0 ? MFT_RADIOCHECK : 0);
  change.dwItemData = reinterpret_cast<ULONG_PTR>(data.get());
  // On failure the record is freed on return, and the menu holds no pointer to it. On success the
  // set takes it over; the record itself does not move when the vector grows, so the pointer in
  // the menu stays valid.
  if (!SetMenuItemInfoA(menu, item, byPosition, &change)) return;
  g_kitMenuSet.push_back(std::move(data));
}
}  // namespace

void WXMakeMenuItemOwnerDrawn(HMENU menu, UINT command, const char* text, DWORD imageOrColour, BYTE flags) {
  MenuMakeOwnerDrawn(menu, command, FALSE, command, text, imageOrColour, flags);
}

// The item is found again by its command, so the command should not be in the menu already.
void WXAppendMenuItem(HMENU menu, const char* text, UINT command, DWORD imageOrColour, BYTE flags) {
  if (AppendMenuA(menu, MF_STRING, command, text)) WXMakeMenuItemOwnerDrawn(menu, command, text, imageOrColour, flags);
}

// Once appended, the pop-up belongs to the menu and is destroyed with it; before that, a failure
// has to destroy it here. Command 0 leaves a plain text item.
HMENU WXAppendSubMenu(HMENU menu, const char* text, UINT command) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return nullptr;
  if (!AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text)) {
    DestroyMenu(popup);
    return nullptr;
  }
  if (command != 0) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    info.wID = command;
    const int last = GetMenuItemCount(menu) - 1;
    // (A pop-up's item is found by its position: commands name items.)
    if (SetMenuItemInfoA(menu, static_cast<UINT>(last), TRUE, &info))
      MenuMakeOwnerDrawn(menu, static_cast<UINT>(last), TRUE, command, text, 0xFFFFFFFFu, 0);
  }
  return popup;
}

void WXAppendSeparator(HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }

bool WXGetMenuItemText(HMENU menu, UINT command, char* text, int size) {
  if (text == nullptr || size <= 0) return false;
  const SKitMenuItemData* data = MenuData(menu, command);
  if (data != nullptr) {
    // Cut to fit: with size 4, "Paste" gives "Pas" and the terminator. An empty record text still
    // returns true, while an empty text of a plain item returns false.
    std::strncpy(text, data->text.GetText(), static_cast<size_t>(size) - 1);
    text[size - 1] = 0;
    return true;
  }
  return GetMenuStringA(menu, command, text, size, MF_BYCOMMAND) > 0;
}

// Drawing uses the record and the menu keeps its own string, so both are changed. True when either
// could be; null text empties them.
bool WXSetMenuItemText(HMENU menu, UINT command, const char* text) {
  SKitMenuItemData* data = MenuData(menu, command);
  if (data != nullptr) data->text = text != nullptr ? text : "";
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  std::string copy = text != nullptr ? text : "";
  info.dwTypeData = copy.data();
  return SetMenuItemInfoA(menu, command, FALSE, &info) != FALSE || data != nullptr;
}

// A black swatch also gives 0, so the result alone does not tell a swatch from another item.
DWORD WXGetMenuItemColor(HMENU menu, UINT command) {
  const SKitMenuItemData* data = MenuData(menu, command);
  return data != nullptr && (data->flags & WX_MENU_SWATCH) != 0 ? data->image : 0;
}

bool WXSetMenuItemColor(HMENU menu, UINT command, DWORD colour) {
  SKitMenuItemData* data = MenuData(menu, command);
  if (data == nullptr || (data->flags & WX_MENU_SWATCH) == 0) return false;
  // Nothing is repainted here; the colour shows when the item is next drawn.
  data->image = colour;
  return true;
}

LRESULT WXMenuDrawProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam != 0 || lParam == 0) return 0;
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlType != ODT_MENU) return 0;
    char text[256] = {};
    const auto* data = reinterpret_cast<const SKitMenuItemData*>(measure->itemData);
    bool known = false;
    for (const auto& owned : g_kitMenuSet) known = known || owned.get() == data;
    if (known) {
      // The buffer starts zeroed and its last byte is never written, so a text cut at 255
      // characters is still terminated.
      std::strncpy(text, data->text.GetText(), sizeof text - 1);
    } else if (!WXGetMenuItemText(GetMenu(window), measure->itemID, text, sizeof text)) {
      return 0;
    }
    HDC dc = GetDC(window);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    ReleaseDC(window, dc);
    // The image plus its edge above and below: 16 pixel images make rows of at least 18, and a
    // taller text wins.
    const int least = WXKitShared().menuStrip.height + 2;
    measure->itemWidth = static_cast<UINT>(size.cx);
    measure->itemHeight = static_cast<UINT>(size.cy > least ? size.cy : least);
    return 1;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_MENU) return 0;
    MenuDraw(item);
    return 1;
  }
  return 0;
}
