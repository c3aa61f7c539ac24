// The tab control "SysTabControl32" as a window record: one row of tabs
// (a text, an image and a word of data each) along the top, and the
// display area below them that the caller fills with its pages.
//
// Geometry: the tabs start 2 pixels in from the left and the top, each as
// high as the item size's height (XXX_TAB_HEIGHT until TCM_SETITEMSIZE)
// and, with TCS_FIXEDWIDTH and an item size, as wide as its width, else as
// wide as its image and text with the padding (TCM_SETPADDING, 6 x 3 until
// set) at both sides. TCM_ADJUSTRECT turns a window rectangle into the
// display area inside it (FALSE: 4 pixels in at the left, right and
// bottom, the tab row's height and 6 more at the top) and back (TRUE).
//
// The user: a press on a tab other than the current one sends TCN_SELCHANGING
// (a non-zero answer refuses it) and, when it changes, TCN_SELCHANGE; Left
// and Right do the same for the neighbours (after TCN_KEYDOWN); a right
// click sends NM_RCLICK. The press takes the focus unless TCS_FOCUSNEVER.
// TCM_SETCURSEL changes the tab without notes. TCS_OWNERDRAWFIXED tabs are
// drawn by the parent (WM_DRAWITEM, ODT_TAB, the item's data).
#pragma once

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Types.h"

inline constexpr int XXX_TAB_HEIGHT = 20;

inline constexpr DWORD TCS_BOTTOM = 0x0002u;
inline constexpr DWORD TCS_FLATBUTTONS = 0x0008u;
inline constexpr DWORD TCS_BUTTONS = 0x0100u;
inline constexpr DWORD TCS_MULTILINE = 0x0200u;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400u;
inline constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000u;
inline constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000u;
inline constexpr DWORD TCS_TOOLTIPS = 0x4000u;
inline constexpr DWORD TCS_FOCUSNEVER = 0x8000u;

inline constexpr UINT TCIF_TEXT = 0x0001u;
inline constexpr UINT TCIF_IMAGE = 0x0002u;
inline constexpr UINT TCIF_PARAM = 0x0008u;
inline constexpr UINT TCIF_STATE = 0x0010u;

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;  // TCM_GETITEMA: the buffer's size, the text cut to fit
  int iImage;      // -1: none
  LPARAM lParam;
};

inline constexpr UINT TCHT_NOWHERE = 0x0001u;
inline constexpr UINT TCHT_ONITEMICON = 0x0002u;
inline constexpr UINT TCHT_ONITEMLABEL = 0x0004u;
inline constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

inline constexpr UINT TCM_FIRST = 0x1300u;
inline constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
inline constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
inline constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
inline constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;  // answers the index, -1 on failure
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;  // answers the previous tab, -1 on failure
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;  // wParam: TRUE from the display area to the window
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;  // lParam: width and height; answers the previous
inline constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;  // lParam: across and down
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
inline constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
inline constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;

inline constexpr UINT TCN_KEYDOWN = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
inline constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// Registers "SysTabControl32" (Win32SystemClasses.h).
void XxxRegisterTabControlClass();
