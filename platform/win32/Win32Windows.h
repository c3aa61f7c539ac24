// Window geometry and styles on headless window records: the screen size,
// the styles, the window rectangle and the parent of windows made with
// XxxCreateHeadlessWindow, with the frame sizes of the headless display.
// Top-level records are also registered as top-level windows, so that
// message boxes and GetWindowLongA see them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD WS_OVERLAPPED = 0x00000000u;
inline constexpr DWORD WS_MINIMIZE = 0x20000000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_DLGFRAME = 0x00400000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_THICKFRAME = 0x00040000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_HSCROLL = 0x00100000u;
// In a dialog's controls the two box bits mark the first control of a
// group and a control that Tab stops at.
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004u;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020u;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000u;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CLEANBOOT = 67;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;

inline constexpr UINT SWP_NOSIZE = 0x0001u;
inline constexpr UINT SWP_NOMOVE = 0x0002u;
inline constexpr UINT SWP_NOZORDER = 0x0004u;
inline constexpr UINT SWP_NOREDRAW = 0x0008u;
inline constexpr UINT SWP_NOACTIVATE = 0x0010u;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020u;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040u;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080u;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100u;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200u;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400u;
inline constexpr UINT SWP_DEFERERASE = 0x2000u;

#define HWND_TOP (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

// Frame sizes of the headless display: a border of 1 pixel (WS_BORDER
// alone), 3 pixels (a dialog frame, also WS_CAPTION) or 4 pixels
// (WS_THICKFRAME) on every side, and a caption or menu bar of 19 pixels.
// Inside that frame a client edge (WS_EX_CLIENTEDGE) takes 2 pixels and a
// static edge (WS_EX_STATICEDGE) 1 pixel on every side, and a window's own
// scroll bars (WS_VSCROLL, WS_HSCROLL) 16 pixels at the right and bottom.
inline constexpr LONG XXX_HEADLESS_CAPTION_HEIGHT = 19;
inline constexpr LONG XXX_HEADLESS_MENU_HEIGHT = 19;
inline constexpr LONG XXX_HEADLESS_SCROLLBAR_SIZE = 16;

// Screen size of the headless display (1920 x 1080 unless set), and the
// sizes of the headless display's parts: scroll arrows and thumbs 16
// (SM_CXVSCROLL, SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYVTHUMB,
// SM_CXHTHUMB), the border 1, the dialog frame 3, the sizing frame 4, the
// edge 2, the caption and the menu bar 19, icons 32 (small ones 16),
// cursors 32, the double-click square 4, the drag distance 4; SM_CLEANBOOT
// is 0 (a normal start). Other indices give 0.
int GetSystemMetrics(int index);
void XxxSetHeadlessScreenSize(int width, int height);

// Makes a headless window with the styles and window rectangle (screen
// coordinates for a top-level window, the parent's client coordinates for a
// child); proc handles its messages. Null with the last error on failure.
HWND XxxCreateHeadlessWindow(HWND parent, DWORD style, DWORD exStyle, const RECT& windowRect, WNDPROC proc);

// GWL_STYLE or GWL_EXSTYLE; returns the previous value (0 with the last
// error for an unknown window or index). HWND_TOPMOST and HWND_NOTOPMOST in
// SetWindowPos change WS_EX_TOPMOST as well.
LONG SetWindowLongA(HWND window, int index, LONG value);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// The frame of the styles above, the extended styles' edges included.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Moves, sizes and orders the window. The Z order follows insertAfter
// (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or the sibling to
// go behind) unless SWP_NOZORDER. A class window (Win32WindowClass.h) is
// sent WM_MOVE when its place changed and WM_SIZE (SIZE_RESTORED, client
// width and height) when its size changed, and is invalidated for
// painting unless SWP_NOREDRAW (SWP_NOCOPYBITS and SWP_DEFERERASE are
// accepted and change nothing here, where every window keeps a surface of
// its own).
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// SetWindowPos without a Z-order change; repaint FALSE adds SWP_NOREDRAW.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The window rectangle on the screen (a child's as well: its place in the
// parent's client area moved by the parent's client origin).
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// The parent of a child window, the owner of a top-level window (as the
// platform's call answers); null for none.
HWND GetParent(HWND window);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

// A backend that shows a window record on a real display follows it: after
// XxxFollowHeadlessWindow and after every change of the record's style
// (SetWindowLongA) or rectangle (SetWindowPos), follower gets the style and
// the client area in screen coordinates. It is called on the changing
// thread, outside the records' lock. One follower per window; a null
// follower stops the one registered with context. False for a window
// without a record.
using PFNXXXWINDOWFOLLOWER = void (*)(void* context, HWND window, DWORD style, const RECT& clientOnScreen);
bool XxxFollowHeadlessWindow(HWND window, PFNXXXWINDOWFOLLOWER follower, void* context);

// Marks a window whose size SetWindowPos keeps, for a top-level window
// without WS_POPUP or WS_CHILD, to the screen's size plus its frame (so its
// client area fits the screen), as the default handling of a class window
// does; false for a window without a record.
bool XxxLimitWindowToScreen(HWND window);
// For GetWindowLongA: the styles of a headless child window; false when the
// window has no headless record.
bool XxxGetHeadlessWindowLong(HWND window, int index, LONG* value);

// ---------------------------------------------------------------------------
// The window tree. A window made with WS_CHILD has a parent and lies in its
// parent's list of children; any other window is a top-level window that
// may have an owner (the parent argument of CreateWindowExA). Siblings are
// kept in Z order, the top first: a new child goes to the bottom (so that
// the controls of a dialog keep the template's order), a new top-level
// window to the top.

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// GW_CHILD: the top child; GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT and
// GW_HWNDPREV: among the window's siblings (the top-level windows for a
// top-level window); GW_OWNER: the owner. Null when there is none (the last
// error is not set) or for no window (ERROR_INVALID_HANDLE).
HWND GetWindow(HWND window, UINT command);
// GA_PARENT: the parent; GA_ROOT: the top-level window above the window
// (itself when it is one); GA_ROOTOWNER: that window's first owner without
// an owner.
HWND GetAncestor(HWND window, UINT flags);
// Moves a window under another parent (null: makes it a top-level window)
// and returns the old parent; the window keeps its position values and goes
// to the bottom of its new siblings. Null with ERROR_INVALID_HANDLE for no
// window or a dead new parent, ERROR_INVALID_PARAMETER when the new parent
// is the window itself or lies below it.
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND window);
// Every window below the parent, depth first in Z order, until proc
// answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM parameter);
// The direct children in Z order (the top first); empty for none.
void XxxGetChildWindows(HWND parent, HWND* children, int capacity, int* count);
std::vector<HWND> XxxChildWindows(HWND parent);
// A number that moves on whenever a look-up of a window's children by
// identifier could answer otherwise: a window made or destroyed, a child
// list reordered, a new parent, a changed identifier. Look-ups may keep
// their answers while it stays (it never comes back to an earlier value).
std::uint64_t XxxWindowListsVersion();
// For the layers that keep the windows' identifiers and liveness.
void XxxNoteWindowListsChanged();
// A number that moves on with XxxWindowListsVersion and whenever a window's
// style or owner changes (shown, hidden, enabled, restyled): what a window's
// visibility and depth below its top-level window are stays while it stays.
std::uint64_t XxxWindowStatesVersion();
void XxxNoteWindowStatesChanged();

// Visible: the window and every ancestor have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
// Enabled: the window lacks WS_DISABLED.
BOOL IsWindowEnabled(HWND window);
// Sets or clears WS_DISABLED and answers whether the window was disabled
// before. A change is announced with WM_ENABLE (wParam the new state) and
// to the record watcher (Win32Presenter.h); disabling the window that has
// the focus, or one above it, takes the focus away.
BOOL EnableWindow(HWND window, BOOL enable);

// The deepest visible and enabled window under a point of the screen:
// top-level windows from the top of the Z order down, then their children
// likewise. Null for none.
HWND WindowFromPoint(POINT point);
// The same search, passing over the windows in skip (count of them): for
// input that a window lets through (HTTRANSPARENT).
HWND XxxWindowFromPointSkipping(POINT point, const HWND* skip, int count);
// The direct child of parent whose window rectangle holds the point (in the
// parent's client coordinates), hidden and disabled ones included; the
// parent itself when the point lies in its client area but in no child;
// null outside it.
HWND ChildWindowFromPoint(HWND parent, POINT point);
// Converts count points from one window's client coordinates to another's
// (null: the screen) and answers the horizontal shift in the low word and
// the vertical one in the high word; 0 with the last error for a dead
// window.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

// The menu bar of a window takes a row of the non-client area: the client
// area of a window with XxxSetWindowHasMenu(true) starts below it.
bool XxxSetWindowHasMenu(HWND window, bool menu);
// The client area's place in the window's own rectangle (from its top left
// corner): the frame, the edges, the caption, the menu bar and the scroll
// bars lie around it. False for a window without a record.
bool XxxGetClientArea(HWND window, RECT* client);
// For CreateWindowExA: the owner of a top-level window.
void XxxSetWindowOwner(HWND window, HWND owner);
// The live top-level windows that window owns (for DestroyWindow), up to
// capacity of them; answers how many there are.
int XxxGetOwnedWindows(HWND owner, HWND* owned, int capacity);
// For DestroyWindow: takes the window out of the tree (its parent's
// children or the top-level order).
void XxxUnlinkWindow(HWND window);
// For ShowWindow on a child (or any record without a top-level entry):
// sets or clears WS_VISIBLE by the command; false for a window without a
// record. *wasVisible tells the state before.
bool XxxShowHeadlessWindow(HWND window, int showCommand, BOOL* wasVisible);

// ---------------------------------------------------------------------------
// Rectangles (right and bottom lie outside).

struct SIZE {
  LONG cx;
  LONG cy;
};

inline BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
inline BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }
inline BOOL CopyRect(RECT* target, const RECT* source) {
  if (target == nullptr || source == nullptr) return FALSE;
  *target = *source;
  return TRUE;
}
inline BOOL IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE : FALSE;
}
inline BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
inline BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
inline BOOL PtInRect(const RECT* rect, POINT point) {
  return rect != nullptr && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                 point.y < rect->bottom
             ? TRUE
             : FALSE;
}
// The common part; an empty result is set to all zeros and gives FALSE.
BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
// The smallest rectangle holding both (an empty one counts as nothing).
BOOL UnionRect(RECT* result, const RECT* a, const RECT* b);
