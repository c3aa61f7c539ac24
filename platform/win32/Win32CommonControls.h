// The common controls as window records (so far the progress bar
// "msctls_progress32" and the up-down control "msctls_updown32"), their
// notifications through WM_NOTIFY with NMHDR-headed records, and
// InitCommonControlsEx. Like the standard controls they keep their state in
// the record layer and paint themselves on their surfaces.
#pragma once

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// The head of every WM_NOTIFY record; codes are the negative numbers the
// callers name, as a UINT.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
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

// Registers the classes above (Win32SystemClasses.h).
void XxxRegisterCommonControlClasses();
