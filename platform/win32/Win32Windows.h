// Window geometry and styles on headless window records: the screen size,
// the styles, the window rectangle and the parent of windows made with
// XxxCreateHeadlessWindow, with the frame sizes of the headless display.
// Top-level records are also registered as top-level windows, so that
// message boxes and GetWindowLongA see them.
#pragma once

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

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

inline constexpr UINT SWP_NOSIZE = 0x0001u;
inline constexpr UINT SWP_NOMOVE = 0x0002u;
inline constexpr UINT SWP_NOZORDER = 0x0004u;
inline constexpr UINT SWP_NOACTIVATE = 0x0010u;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020u;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040u;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080u;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200u;

#define HWND_TOP (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

// Frame sizes of the headless display: a border of 1 pixel (WS_BORDER
// alone), 3 pixels (a dialog frame, also WS_CAPTION) or 4 pixels
// (WS_THICKFRAME) on every side, and a caption or menu bar of 19 pixels.
inline constexpr LONG XXX_HEADLESS_CAPTION_HEIGHT = 19;
inline constexpr LONG XXX_HEADLESS_MENU_HEIGHT = 19;

// Screen size of the headless display (1920 x 1080 unless set).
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
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The window rectangle as given (see XxxCreateHeadlessWindow).
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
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
