// Rollup panels ("WXRollupWnd") that collapse to their title row and expand
// again, the panels below moving to close the gap, and the drag frame
// ("WXDragWndFrame") whose content, taller or wider than the frame, the
// user scrolls by dragging it with the mouse.
#pragma once

#include "platform/win32/Win32Hooks.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Messages of a rollup.
inline constexpr UINT WX_ROLLUP_ISEXPANDED = 0x9141;  // answers whether the rollup is at its full height
inline constexpr UINT WX_ROLLUP_SHOW = 0x9142;        // wParam 1 shows a hidden rollup, 0 hides a visible one
inline constexpr UINT WX_ROLLUP_TOGGLE = 0x9143;      // wParam 0 toggles, 1 expands, 2 collapses; lParam 1 animates
// To the rollup's parent after each change: wParam the rollup's identifier,
// lParam 1 collapsed, 0 expanded.
inline constexpr UINT WX_ROLLUP_CHANGED = 0x9144;
// Answered with 1 by windows the drag frame may start a drag over.
inline constexpr UINT WX_KIT_DRAGGABLE = 0x9131;
// The animation tick's lParam.
inline constexpr LPARAM WX_ROLLUP_EXPANDING = 1;
inline constexpr LPARAM WX_ROLLUP_COLLAPSING = 2;

// A collapsed rollup shows its title row; the inner controls stand this
// far up while it is collapsed. The animation ticks every 20 ms.
inline constexpr int WX_ROLLUP_TITLE_HEIGHT = 21;
inline constexpr int WX_ROLLUP_HIDDEN_SHIFT = 100;
inline constexpr DWORD WX_ROLLUP_TICK_MS = 20;

// The rollup record: full height, gap to the next control, animating.
inline constexpr DWORD WX_ROLLUP_ANIMATING = 0x80000000u;
inline int WXRollupFullHeight(DWORD record) { return static_cast<int>(record & 0xFFFFu); }
inline int WXRollupGap(DWORD record) { return static_cast<int>((record >> 16) & 0x7FFFu); }

// Turns the group box, and the controls after it up to the next group box
// or rollup, into a rollup (the title button is the window right after the
// group box). False when a window or the record cannot be made (the last
// error is 0x80048008 for the record); nothing is left half made.
bool WXCreateRollup(HWND groupBox);
// Keeps the content inside its frame; a bottom other than 0 is the
// distance below the content's top that must stay on the client area.
// Redraw false moves without redrawing. True when it moved.
bool WXClampInFrame(HWND content, int bottom, bool redraw);
// The content under the cursor that can be dragged, or null (always null
// while a window has the capture); with acceptAll the windows on the way
// need not answer WX_KIT_DRAGGABLE.
HWND WXFindDraggable(bool acceptAll);

LRESULT WXRollupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WXDragFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// For the thread's mouse hook: true when the input is kept from the window.
bool WXDragHookMouse(UINT message, const MOUSEHOOKSTRUCT* mouse);
// Whether a drag is going on (tests).
bool WXIsDragging();
