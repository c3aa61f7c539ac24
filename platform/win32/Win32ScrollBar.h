// Scroll bars: the "ScrollBar" control and the scroll information of a
// window's own bars (WS_HSCROLL / WS_VSCROLL). Each bar keeps a range, a
// page and a position (and, while its thumb is dragged, the track
// position); the position is held within min to max - page + 1 (max when
// the page is 0).
//
// A "ScrollBar" control (SBS_HORZ or SBS_VERT) tells its parent of the
// user's actions with WM_HSCROLL / WM_VSCROLL (the code in the low word of
// wParam, lParam the control), as Windows does, and moves only on the
// parent's SetScrollPos: a press on an arrow (SM_CXHSCROLL / SM_CYVSCROLL
// pixels at each end) sends SB_LINEUP / SB_LINEDOWN, a press on the channel
// before or after the thumb SB_PAGEUP / SB_PAGEDOWN, each followed by
// SB_ENDSCROLL at the release; a drag of the thumb sends SB_THUMBTRACK with
// the track position at every change, then SB_THUMBPOSITION and
// SB_ENDSCROLL at the release. A window's own bars (WS_VSCROLL /
// WS_HSCROLL, XXX_HEADLESS_SCROLLBAR_SIZE pixels beside its client area,
// as long as the client area) take the same presses when a left press
// reaches DefWindowProcA as WM_NCLBUTTONDOWN on HTVSCROLL / HTHSCROLL: the
// window itself gets WM_VSCROLL / WM_HSCROLL (lParam 0) with the same
// codes, and while its thumb is dragged the moves go to the bar, not to
// the window (as the bar's own tracking loop would take them); the window
// scrolls itself on those codes. A bar with nothing to scroll (its page
// holds the whole range) takes no press.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD SBS_HORZ = 0x0000u;
inline constexpr DWORD SBS_VERT = 0x0001u;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
// SB_THUMBPOSITION (4) comes from Win32CommonControls.h.
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001u;
inline constexpr UINT SIF_PAGE = 0x0002u;
inline constexpr UINT SIF_POS = 0x0004u;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008u;
inline constexpr UINT SIF_TRACKPOS = 0x0010u;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

inline constexpr UINT SBM_SETPOS = 0x00E0u;
inline constexpr UINT SBM_GETPOS = 0x00E1u;
inline constexpr UINT SBM_SETRANGE = 0x00E2u;
inline constexpr UINT SBM_GETRANGE = 0x00E3u;  // wParam, lParam: int* min, int* max
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6u;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9u;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EAu;

// bar: SB_HORZ or SB_VERT of the window, SB_CTL of a "ScrollBar" control.
// SetScrollInfo answers the position after the change; a record of the
// wrong size or a bar the window does not have is refused (0, FALSE) with
// ERROR_INVALID_PARAMETER, a handle that is no window with
// ERROR_INVALID_HANDLE.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Answers the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// For windows that scroll whole rows themselves (the list and tree views):
// the first row a WM_VSCROLL asks for, from the first row shown, the rows
// of a page and the count (unclamped); false for a code that moves
// nothing (SB_ENDSCROLL). And the rows a WM_MOUSEWHEEL moves, positive
// towards the end (SPI_GETWHEELSCROLLLINES rows a notch).
bool XxxScrolledRow(WPARAM wParam, int top, int page, int count, int* next);
int XxxWheelRows(WPARAM wParam);

// For DefWindowProcA: a left press on the window's own bar (SB_VERT or
// SB_HORZ) at the screen point; false when the window has no such bar.
bool XxxPressOwnScrollBar(HWND window, int bar, POINT screen);
// For the input routing: whether a press on the window's own bar is being
// tracked (the window holds the capture for it), and the mouse's move or
// the left button's release to hand it (the release ends it, with
// SB_THUMBPOSITION after a thumb drag and SB_ENDSCROLL). Losing the
// capture ends it too (XxxEndOwnScrollBar).
bool XxxOwnScrollBarTracks(HWND window);
void XxxTrackOwnScrollBar(HWND window, POINT screen, bool release);
void XxxEndOwnScrollBar(HWND window);

// Registers "ScrollBar" (Win32SystemClasses.h).
void XxxRegisterScrollBarClass();
