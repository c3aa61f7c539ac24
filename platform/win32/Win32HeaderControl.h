// The header control "SysHeader32" as a window record: a row of items
// (column headings: a text, a width, a format, a word of data, an image),
// each as wide as its width from where the previous one ends. The list
// view keeps its columns' widths here.
//
// The user's input, told to the parent through WM_NOTIFY with NMHEADERA:
// a press and release on an item (HDS_BUTTONS) sends HDN_ITEMCLICK, a
// double click HDN_ITEMDBLCLICK; a press within 4 pixels of an item's
// right edge (its divider; unless HDS_NOSIZING) starts a resize:
// HDN_BEGINTRACK (a non-zero answer refuses it), then at every move
// HDN_TRACK with the new width (a non-zero answer keeps the old one) and
// the width changed with HDN_ITEMCHANGING / HDN_ITEMCHANGED, and
// HDN_ENDTRACK at the release; a double click on a divider sends
// HDN_DIVIDERDBLCLICK and changes nothing. A right click sends NM_RCLICK.
// HDM_SETITEMA sends HDN_ITEMCHANGING (a non-zero answer refuses the
// change) and HDN_ITEMCHANGED. Items with HDF_OWNERDRAW are drawn by the
// parent through WM_DRAWITEM (ODT_HEADER, the item's index and data; the
// state ODS_SELECTED while pressed, ODS_HOTLIGHT while hot).
//
// Order: the items are laid out from the left in their order (HDI_ORDER,
// HDM_GETORDERARRAY / HDM_SETORDERARRAY; an item inserted at an index
// takes that place in the order unless HDI_ORDER says another), and every
// rectangle and hit test follows it; indexes stay what they were. With
// HDS_DRAGDROP a press on an item and a move of 4 pixels drags it:
// HDN_BEGINDRAG (a non-zero answer refuses the drag, and the press goes on
// as a press), then at the release HDN_ENDDRAG with the place it would
// take in pitem->iOrder (HDI_ORDER: the place of the item under the
// cursor, the first or last left or right of them all); a non-zero answer
// keeps the order, otherwise the item moves there. A dragged item sends no
// HDN_ITEMCLICK; losing the capture ends a drag with nothing moved.
//
// Hot tracking (HDS_HOTTRACK): the item under the cursor while no button
// is held is hot (not on a divider); leaving the header (WM_MOUSELEAVE)
// clears it.
#pragma once

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Types.h"

// The height HDM_LAYOUT gives a header.
inline constexpr int XXX_HEADER_HEIGHT = 20;

inline constexpr DWORD HDS_HORZ = 0x0000u;
inline constexpr DWORD HDS_BUTTONS = 0x0002u;
inline constexpr DWORD HDS_HOTTRACK = 0x0004u;
inline constexpr DWORD HDS_HIDDEN = 0x0008u;
inline constexpr DWORD HDS_DRAGDROP = 0x0040u;
inline constexpr DWORD HDS_FULLDRAG = 0x0080u;
inline constexpr DWORD HDS_NOSIZING = 0x0800u;

inline constexpr UINT HDI_WIDTH = 0x0001u;
inline constexpr UINT HDI_HEIGHT = HDI_WIDTH;
inline constexpr UINT HDI_TEXT = 0x0002u;
inline constexpr UINT HDI_FORMAT = 0x0004u;
inline constexpr UINT HDI_LPARAM = 0x0008u;
inline constexpr UINT HDI_BITMAP = 0x0010u;
inline constexpr UINT HDI_IMAGE = 0x0020u;
inline constexpr UINT HDI_ORDER = 0x0080u;

inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_IMAGE = 0x0800;
inline constexpr int HDF_SORTUP = 0x0400;
inline constexpr int HDF_SORTDOWN = 0x0200;
inline constexpr int HDF_BITMAP = 0x2000;
inline constexpr int HDF_STRING = 0x4000;
inline constexpr int HDF_OWNERDRAW = 0x8000;

struct HDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;  // HDM_GETITEMA: the buffer's size, the text cut to fit
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct HDLAYOUT {
  RECT* prc;         // in: the parent's area; out: the area below the header
  WINDOWPOS* pwpos;  // out: where the header goes
};

inline constexpr UINT HHT_NOWHERE = 0x0001u;
inline constexpr UINT HHT_ONHEADER = 0x0002u;
inline constexpr UINT HHT_ONDIVIDER = 0x0004u;
inline constexpr UINT HHT_ABOVE = 0x0100u;
inline constexpr UINT HHT_BELOW = 0x0200u;
inline constexpr UINT HHT_TORIGHT = 0x0400u;
inline constexpr UINT HHT_TOLEFT = 0x0800u;

struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};

struct NMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  HDITEMA* pitem;
};

inline constexpr UINT HDM_FIRST = 0x1200u;
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
inline constexpr UINT HDM_INSERTITEMA = HDM_FIRST + 1;  // answers the index, -1 on failure
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
inline constexpr UINT HDM_GETITEMA = HDM_FIRST + 3;
inline constexpr UINT HDM_SETITEMA = HDM_FIRST + 4;
inline constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
inline constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
inline constexpr UINT HDM_SETIMAGELIST = HDM_FIRST + 8;
inline constexpr UINT HDM_GETIMAGELIST = HDM_FIRST + 9;
inline constexpr UINT HDM_ORDERTOINDEX = HDM_FIRST + 15;   // wParam: the place; answers its item's index, -1 past the end
inline constexpr UINT HDM_GETORDERARRAY = HDM_FIRST + 17;  // wParam: the count; lParam: int[count]
inline constexpr UINT HDM_SETORDERARRAY = HDM_FIRST + 18;  // wParam: the count; lParam: int[count], each index once

inline constexpr UINT HDN_ITEMCHANGINGA = static_cast<UINT>(-300);
inline constexpr UINT HDN_ITEMCHANGEDA = static_cast<UINT>(-301);
inline constexpr UINT HDN_ITEMCLICKA = static_cast<UINT>(-302);
inline constexpr UINT HDN_ITEMDBLCLICKA = static_cast<UINT>(-303);
inline constexpr UINT HDN_DIVIDERDBLCLICKA = static_cast<UINT>(-305);
inline constexpr UINT HDN_BEGINTRACKA = static_cast<UINT>(-306);
inline constexpr UINT HDN_ENDTRACKA = static_cast<UINT>(-307);
inline constexpr UINT HDN_TRACKA = static_cast<UINT>(-308);
inline constexpr UINT HDN_BEGINDRAG = static_cast<UINT>(-310);
inline constexpr UINT HDN_ENDDRAG = static_cast<UINT>(-311);
inline constexpr UINT HDN_ITEMCHANGING = HDN_ITEMCHANGINGA;
inline constexpr UINT HDN_ITEMCHANGED = HDN_ITEMCHANGEDA;
inline constexpr UINT HDN_ITEMCLICK = HDN_ITEMCLICKA;
inline constexpr UINT HDN_ITEMDBLCLICK = HDN_ITEMDBLCLICKA;
inline constexpr UINT HDN_DIVIDERDBLCLICK = HDN_DIVIDERDBLCLICKA;
inline constexpr UINT HDN_BEGINTRACK = HDN_BEGINTRACKA;
inline constexpr UINT HDN_ENDTRACK = HDN_ENDTRACKA;
inline constexpr UINT HDN_TRACK = HDN_TRACKA;

// Registers "SysHeader32" (Win32SystemClasses.h).
void XxxRegisterHeaderClass();
