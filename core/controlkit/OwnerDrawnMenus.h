// Owner-drawn menus: an image from the program's menu strip (or a colour
// swatch) beside each item's text, and a right-aligned shortcut text after
// a tab.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Flags of an owner-drawn item.
inline constexpr BYTE WX_MENU_RADIO = 2;
inline constexpr BYTE WX_MENU_SWATCH = 4;

// Gives an existing item (not a separator, without item data) its item
// record: image index (-1 none) or, with WX_MENU_SWATCH, the colour.
void WXMakeMenuItemOwnerDrawn(HMENU menu, UINT command, const char* text, DWORD imageOrColour, BYTE flags);
void WXAppendMenuItem(HMENU menu, const char* text, UINT command, DWORD imageOrColour, BYTE flags);
// A new pop-up under the text; with a command its item is owner-drawn.
HMENU WXAppendSubMenu(HMENU menu, const char* text, UINT command);
void WXAppendSeparator(HMENU menu);
// The text of the item record and of the menu item.
bool WXGetMenuItemText(HMENU menu, UINT command, char* text, int size);
bool WXSetMenuItemText(HMENU menu, UINT command, const char* text);
// The colour of a swatch item (0 / false for other items).
DWORD WXGetMenuItemColor(HMENU menu, UINT command);
bool WXSetMenuItemColor(HMENU menu, UINT command, DWORD colour);
// WM_MEASUREITEM and WM_DRAWITEM of a menu item (wParam 0): 1 when handled.
LRESULT WXMenuDrawProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Builds the normal and disabled bands of a loaded menu strip; null when
// a bitmap cannot be made.
HBITMAP WXBuildMenuBands(HBITMAP strip);
