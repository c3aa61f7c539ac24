// Painting of the window records. Every window made from a class
// (Win32WindowClass.h) has a 32-bit surface of its own, the size of its
// client area (up to 16,777,216 pixels; a larger window gets no DC), made
// when it is first drawn on; GetDC and BeginPaint give a
// DC on it whose pixels are client coordinates, and everything Win32GdiDraw.h
// draws lands there. A window's picture (XxxCaptureWindowPicture) is its
// frame in the classic colours, its surface in the client area, and its
// visible children's pictures over it, the bottom of the Z order first.
//
// A window waits for painting while part of its client area is invalid
// (InvalidateRect, a visible window made, shown, sized or moved under a new
// parent); the queue then hands out WM_PAINT for it (Win32Messages.h) until
// the area is validated (BeginPaint, ValidateRect, RedrawWindow with
// RDW_VALIDATE). Only class windows wait for painting. A WM_PAINT taken
// from the queue (PM_REMOVE) is not handed out again before the window is
// invalidated anew, so that a loop that takes messages without dispatching
// them, or a procedure that never validates, does not spin on it.
#pragma once

#include <vector>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Windows.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered FALSE)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

using HRGN = void*;

// Adds the rectangle (null: the whole client area) to what waits for
// painting, clipped to the client area; erase asks for WM_ERASEBKGND at
// the next BeginPaint. A null window invalidates every class window of the
// calling thread. FALSE with ERROR_INVALID_HANDLE for a dead window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// The waiting area's bounds (empty when nothing waits); TRUE when it is not
// empty.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT to the window at once when part of it waits for painting.
BOOL UpdateWindow(HWND window);

inline constexpr UINT RDW_INVALIDATE = 0x0001u;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002u;
inline constexpr UINT RDW_ERASE = 0x0004u;
inline constexpr UINT RDW_VALIDATE = 0x0008u;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010u;
inline constexpr UINT RDW_NOERASE = 0x0020u;
inline constexpr UINT RDW_NOCHILDREN = 0x0040u;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080u;
inline constexpr UINT RDW_UPDATENOW = 0x0100u;
inline constexpr UINT RDW_ERASENOW = 0x0200u;
inline constexpr UINT RDW_FRAME = 0x0400u;
inline constexpr UINT RDW_NOFRAME = 0x0800u;
// RDW_INVALIDATE (with RDW_ERASE) or RDW_VALIDATE of the rectangle (null:
// all; the region is not looked at), for the window's children as well with
// RDW_ALLCHILDREN; then, with RDW_UPDATENOW or RDW_ERASENOW, paints the
// windows that wait at once (parents first). RDW_FRAME, RDW_NOFRAME and the
// internal-paint flags change nothing here, where frames are drawn with the
// picture.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

// Validates the waiting area and gives a DC on the surface; sends
// WM_ERASEBKGND first when erasing was asked for. rcPaint is the area that
// waited. Null with ERROR_INVALID_HANDLE for a dead window.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A DC on the window's surface (its client area); with a null window a DC
// on a bitmap of one pixel, for measuring text. ReleaseDC gives it back
// (1; 0 for a DC that is not one of these).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// The window's picture, width x height pixels (the window rectangle) as
// 0x00RRGGBB values, rows from the top. False for a dead window or one
// larger than the largest surface.
bool XxxCaptureWindowPicture(HWND window, std::vector<DWORD>* pixels, int* width, int* height);

// For the other record files: invalidates the window and every window
// below it (all of each client area, erasing); drops a destroyed window's
// surface and DCs; follows a changed client size; takes a waiting area off
// (null: all); hands out WM_PAINT for the queue (the windows of thread,
// parents first; see above for PM_REMOVE).
void XxxInvalidateWindowTree(HWND window);
void XxxReleaseWindowPaint(HWND window);
void XxxResizeWindowSurface(HWND window);
void XxxValidateWindowArea(HWND window, const RECT* rect);
bool XxxTakePaintMessage(DWORD thread, MSG* message, HWND window, UINT first, UINT last, UINT removeFlags);
