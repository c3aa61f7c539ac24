// The common controls as window records (so far the progress bar
// "msctls_progress32", the up-down control "msctls_updown32" and the track
// bar "msctls_trackbar32"), their
// notifications through WM_NOTIFY with NMHDR-headed records, and
// InitCommonControlsEx. Like the standard controls they keep their state in
// the record layer and paint themselves on their surfaces.
#pragma once

#include <string>

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// The head of every WM_NOTIFY record; codes are the negative numbers the
// callers name, as a UINT.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// Fills the head (the control, its identifier, the code) and sends the
// record to the control's parent as WM_NOTIFY; answers the parent's answer
// (0 when the control has no parent).
LRESULT XxxSendNotify(HWND control, NMHDR* head, UINT code);

// Colours the controls take for "the system's" and "none".
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// The label edit of the list and tree views: an "Edit" child of the view
// over the rectangle holding the text (all of it selected, the focus
// given). Enter ends it with end(view, true), Escape with end(view, false),
// the edit losing the focus with end(view, true); it asks for every key
// (DLGC_WANTALLKEYS), so a dialog takes neither Enter nor Escape from it.
// The view destroys it when it ends.
using PFNXXXLABELEDITEND = void (*)(HWND view, bool accept);
HWND XxxCreateLabelEdit(HWND view, const RECT& rect, LPCSTR text, HFONT font, PFNXXXLABELEDITEND end);
std::string XxxLabelEditText(HWND edit);

// Notifications every common control may send.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RETURN = static_cast<UINT>(-4);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_RDBLCLK = static_cast<UINT>(-6);
inline constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
inline constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);

// Owner-drawn common controls (WM_DRAWITEM's CtlType).
inline constexpr UINT ODT_HEADER = 100;
inline constexpr UINT ODT_TAB = 101;
inline constexpr UINT ODT_LISTVIEW = 102;

// Custom draw: the list and tree views ask their parent with NM_CUSTOMDRAW
// before painting (CDDS_PREPAINT) and, when it answers
// CDRF_NOTIFYITEMDRAW, before each item (CDDS_ITEMPREPAINT), where
// CDRF_SKIPDEFAULT leaves the item to the parent's drawing; after each item
// (CDDS_ITEMPOSTPAINT) and after all (CDDS_POSTPAINT) when asked with
// CDRF_NOTIFYPOSTPAINT.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001u;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002u;
inline constexpr DWORD CDDS_ITEM = 0x00010000u;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr DWORD CDDS_SUBITEM = 0x00020000u;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_NEWFONT = 0x02;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
inline constexpr UINT CDIS_SELECTED = 0x0001u;
inline constexpr UINT CDIS_GRAYED = 0x0002u;
inline constexpr UINT CDIS_DISABLED = 0x0004u;
inline constexpr UINT CDIS_CHECKED = 0x0008u;
inline constexpr UINT CDIS_FOCUS = 0x0010u;
inline constexpr UINT CDIS_HOT = 0x0040u;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // the item's index (list view) or handle (tree view)
  UINT uItemState;
  LPARAM lItemlParam;
};

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};

struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;
};

inline constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001u;
inline constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002u;
inline constexpr DWORD ICC_BAR_CLASSES = 0x00000004u;
inline constexpr DWORD ICC_TAB_CLASSES = 0x00000008u;
inline constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010u;
inline constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020u;
inline constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040u;
inline constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080u;
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
// The classes are always there; TRUE for a record of the right size whose
// bits lie within 0x01 to 0x80, FALSE otherwise.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---------------------------------------------------------------------------
// "msctls_progress32": a position within a range (0 to 100 until set),
// drawn as a bar in the highlight colour.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;  // lParam: low word min, high word max
inline constexpr UINT PBM_SETPOS = WM_USER + 2;    // answers the previous position
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam min, lParam max
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: the min, else the max
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

// ---------------------------------------------------------------------------
// "msctls_updown32": a position within a range (0 to 100 until set; the
// range may run downwards). A click on its upper (UDS_HORZ: right) half
// asks to go one towards the range's maximum, on the other half towards
// its minimum (arrow keys likewise with UDS_ARROWKEYS): the parent is sent
// WM_NOTIFY UDN_DELTAPOS with the position and the step and may refuse the
// change by answering non-zero; otherwise the position changes (UDS_WRAP
// wraps at the ends, else it stops there), the buddy window's text follows
// with UDS_SETBUDDYINT, and the parent gets WM_VSCROLL (UDS_HORZ:
// WM_HSCROLL) with SB_THUMBPOSITION and the position.
inline constexpr DWORD UDS_WRAP = 0x0001u;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002u;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004u;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008u;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010u;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020u;
inline constexpr DWORD UDS_HORZ = 0x0040u;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080u;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam, lParam: int* min, int* max
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;    // answers the previous position
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;    // lParam: BOOL* error (FALSE)
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
inline constexpr WORD SB_THUMBPOSITION = 4;

// ---------------------------------------------------------------------------
// "msctls_trackbar32": a thumb on a horizontal (TBS_VERT: vertical) channel
// for a position within a range (0 to 100 until set). The channel runs
// from 8 pixels in from one end to 8 pixels in from the other; a press on
// the thumb (or anywhere on the channel, which moves the thumb there first)
// and a drag send the parent WM_HSCROLL (TBS_VERT: WM_VSCROLL) with
// TB_THUMBTRACK and the position at every change, then TB_THUMBPOSITION and
// TB_ENDTRACK once at the release; the arrow keys step by one (TB_LINEDOWN
// or TB_LINEUP, then TB_ENDTRACK). lParam is the track bar. TBM_SETPOS,
// TBM_SETRANGE and the like send nothing.
inline constexpr DWORD TBS_AUTOTICKS = 0x0001u;
inline constexpr DWORD TBS_VERT = 0x0002u;
inline constexpr DWORD TBS_HORZ = 0x0000u;
inline constexpr DWORD TBS_TOP = 0x0004u;
inline constexpr DWORD TBS_BOTTOM = 0x0000u;
inline constexpr DWORD TBS_BOTH = 0x0008u;
inline constexpr DWORD TBS_NOTICKS = 0x0010u;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;       // wParam: redraw; lParam: the position
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;     // lParam: low word min, high word max
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;  // lParam: the minimum
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;  // lParam: the maximum
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_ENDTRACK = 8;

// Registers the classes above (Win32SystemClasses.h).
void XxxRegisterCommonControlClasses();
