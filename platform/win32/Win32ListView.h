// The list view "SysListView32" as a window record, in report mode: rows
// of items with a text per column (sub-item), an image, a word of data and
// state bits (selected, focused, drop-highlighted, a check-box state
// image), under a header control ("SysHeader32", Win32HeaderControl.h)
// that keeps the columns' texts and widths. With LVS_OWNERDATA the view
// keeps only the number of rows and their states; texts come from the
// parent (LVN_GETDISPINFOA), as they do for LPSTR_TEXTCALLBACKA texts.
//
// Geometry: the header (XXX_HEADER_HEIGHT high unless LVS_NOCOLUMNHEADER)
// lies at the top of the client area, the rows below it from the top index,
// each XXX_LISTVIEW_ROW_HEIGHT high (or the small images' height when
// taller; with LVS_OWNERDRAWFIXED what the parent answers to
// WM_MEASUREITEM). Rows per page are the whole rows that fit; the top index
// stays within 0 to the count less a page.
//
// Every change of an item's state (by the user or by a message) sends the
// parent LVN_ITEMCHANGED with the old and new states (for LVS_OWNERDATA a
// change of all rows at once is one note with the item -1); single
// selection (LVS_SINGLESEL) clears the other rows' selection and one row
// at most is focused. The user: a press on a row (anywhere in it with
// LVS_EX_FULLROWSELECT or LVS_OWNERDRAWFIXED, else on its first column)
// selects it alone and focuses it; with Control it toggles it, with Shift
// it selects the run from the anchor; a press on the check box of a row
// (LVS_EX_CHECKBOXES) toggles its check; a press elsewhere clears the
// selection. A drag of 4 pixels from a row sends LVN_BEGINDRAG, otherwise
// the release sends NM_CLICK (NMITEMACTIVATE); a double click sends
// NM_DBLCLK, a right click NM_RCLICK (then WM_CONTEXTMENU). Keys send
// LVN_KEYDOWN first; Up, Down, Page Up, Page Down, Home and End move the
// focus and the selection (Shift: the run from the anchor; Control: the
// focus only), Space toggles the focused row's check, F2 edits its label
// (LVS_EDITLABELS), Enter sends NM_RETURN. A click on a column heading
// sends LVN_COLUMNCLICK; the header's own notes are passed on to the
// parent. The columns lie in the header's order (LVM_SETCOLUMNORDERARRAY,
// LVM_GETCOLUMNORDERARRAY), which LVS_EX_HEADERDRAGDROP lets the user
// change by dragging a heading (the header's HDS_DRAGDROP); sub-items keep
// their indexes. The focus coming and going sends NM_SETFOCUS / NM_KILLFOCUS.
//
// Hot tracking (LVS_EX_TRACKSELECT): the row under the cursor while no
// button is held is the hot row (custom draw marks it CDIS_HOT); before it
// changes the parent hears LVN_HOTTRACK with the new row (-1 for none),
// and a non-zero answer keeps the old one. When the cursor rests on a hot
// row for the hover time (LVM_SETHOVERTIME; HOVER_DEFAULT is
// XXX_LISTVIEW_HOVER_TIME ms) the row is selected as a click would select
// it; leaving the view (WM_MOUSELEAVE) clears the hot row. LVM_SETHOTITEM
// sets it without a note.
//
// Label editing (LVM_EDITLABELA, F2, or, with LVS_EDITLABELS, a click on
// the label of the row that was already selected and focused in the view
// that had the focus, once the double-click time has passed without a
// second click): LVN_BEGINLABELEDITA (a non-zero answer refuses it), then
// an "Edit" child over the first column holds the text; Enter or the edit
// losing the focus ends it with LVN_ENDLABELEDITA and the new text, Escape
// with a null text. A TRUE answer with a text stores it (not for
// LVS_OWNERDATA).
//
// Painting: LVS_OWNERDRAWFIXED rows are drawn by the parent (WM_DRAWITEM,
// ODT_LISTVIEW); other rows through custom draw (Win32CommonControls.h)
// and then the default drawing (highlight, check box, image, texts ending
// in an ellipsis when cut, LVS_EX_GRIDLINES).
#pragma once

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32HeaderControl.h"
#include "platform/win32/Win32Types.h"

inline constexpr int XXX_LISTVIEW_ROW_HEIGHT = 16;
inline constexpr DWORD XXX_LISTVIEW_HOVER_TIME = 400;

inline constexpr DWORD LVS_ICON = 0x0000u;
inline constexpr DWORD LVS_REPORT = 0x0001u;
inline constexpr DWORD LVS_SMALLICON = 0x0002u;
inline constexpr DWORD LVS_LIST = 0x0003u;
inline constexpr DWORD LVS_TYPEMASK = 0x0003u;
inline constexpr DWORD LVS_SINGLESEL = 0x0004u;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008u;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010u;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020u;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040u;
inline constexpr DWORD LVS_NOLABELWRAP = 0x0080u;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100u;
inline constexpr DWORD LVS_EDITLABELS = 0x0200u;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400u;
inline constexpr DWORD LVS_OWNERDATA = 0x1000u;
inline constexpr DWORD LVS_NOSCROLL = 0x2000u;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000u;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000u;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x00000001u;
inline constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002u;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004u;
inline constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008u;
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010u;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020u;

inline constexpr UINT LVIS_FOCUSED = 0x0001u;
inline constexpr UINT LVIS_SELECTED = 0x0002u;
inline constexpr UINT LVIS_CUT = 0x0004u;
inline constexpr UINT LVIS_DROPHILITED = 0x0008u;
inline constexpr UINT LVIS_OVERLAYMASK = 0x0F00u;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000u;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }

inline constexpr UINT LVIF_TEXT = 0x0001u;
inline constexpr UINT LVIF_IMAGE = 0x0002u;
inline constexpr UINT LVIF_PARAM = 0x0004u;
inline constexpr UINT LVIF_STATE = 0x0008u;
inline constexpr UINT LVIF_INDENT = 0x0010u;

// A text the parent gives when asked (LVN_GETDISPINFOA).
inline const LPSTR LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1));
inline constexpr int I_IMAGECALLBACK = -1;

struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;  // LVM_GETITEMA: the buffer's size, the text cut to fit
  int iImage;
  LPARAM lParam;
  int iIndent;
};

inline constexpr UINT LVCF_FMT = 0x0001u;
inline constexpr UINT LVCF_WIDTH = 0x0002u;
inline constexpr UINT LVCF_TEXT = 0x0004u;
inline constexpr UINT LVCF_SUBITEM = 0x0008u;
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};

inline constexpr UINT LVNI_ALL = 0x0000u;
inline constexpr UINT LVNI_FOCUSED = 0x0001u;
inline constexpr UINT LVNI_SELECTED = 0x0002u;
inline constexpr UINT LVNI_DROPHILITED = 0x0008u;
inline constexpr UINT LVNI_ABOVE = 0x0100u;
inline constexpr UINT LVNI_BELOW = 0x0200u;

inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVIR_SELECTBOUNDS = 3;

inline constexpr UINT LVHT_NOWHERE = 0x0001u;
inline constexpr UINT LVHT_ONITEMICON = 0x0002u;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004u;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008u;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
inline constexpr UINT LVHT_ABOVE = 0x0008u;
inline constexpr UINT LVHT_BELOW = 0x0010u;
inline constexpr UINT LVHT_TORIGHT = 0x0020u;
inline constexpr UINT LVHT_TOLEFT = 0x0040u;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

inline constexpr LPARAM LVSICF_NOINVALIDATEALL = 0x00000001;
inline constexpr LPARAM LVSICF_NOSCROLL = 0x00000002;

inline constexpr UINT LVM_FIRST = 0x1000u;
inline constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
inline constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
inline constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
inline constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;  // lParam: RECT* whose left is the LVIR_ code
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;  // wParam dx, lParam dy in pixels
inline constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
inline constexpr UINT LVM_EDITLABELA = LVM_FIRST + 23;
inline constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
inline constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
inline constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
inline constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
inline constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
inline constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
inline constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;  // wParam: the item, -1 for all; lParam: LVITEMA*
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;  // lParam: the mask
inline constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
inline constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // wParam: the bits changed (0: all)
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;  // lParam: RECT* with top the sub-item, left the LVIR_ code
inline constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
inline constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;  // wParam: the count; lParam: int[count]
inline constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
inline constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;  // wParam: the row or -1; answers the previous one
inline constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
inline constexpr UINT LVM_SETHOVERTIME = LVM_FIRST + 71;  // lParam: ms; answers the previous time
inline constexpr UINT LVM_GETHOVERTIME = LVM_FIRST + 72;

inline constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_INSERTITEM = static_cast<UINT>(-102);
inline constexpr UINT LVN_DELETEITEM = static_cast<UINT>(-103);
inline constexpr UINT LVN_DELETEALLITEMS = static_cast<UINT>(-104);
inline constexpr UINT LVN_BEGINLABELEDITA = static_cast<UINT>(-105);
inline constexpr UINT LVN_ENDLABELEDITA = static_cast<UINT>(-106);
inline constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITA;
inline constexpr UINT LVN_ENDLABELEDIT = LVN_ENDLABELEDITA;
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
inline constexpr UINT LVN_BEGINDRAG = static_cast<UINT>(-109);
inline constexpr UINT LVN_BEGINRDRAG = static_cast<UINT>(-111);
inline constexpr UINT LVN_GETDISPINFOA = static_cast<UINT>(-150);
inline constexpr UINT LVN_GETDISPINFO = LVN_GETDISPINFOA;
inline constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
inline constexpr UINT LVN_HOTTRACK = static_cast<UINT>(-121);  // NMLISTVIEW with the new hot row

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;  // LVKF_ bits
};
inline constexpr UINT LVKF_ALT = 0x0001u;
inline constexpr UINT LVKF_CONTROL = 0x0002u;
inline constexpr UINT LVKF_SHIFT = 0x0004u;

struct NMLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// Registers "SysListView32" (Win32SystemClasses.h).
void XxxRegisterListViewClass();
