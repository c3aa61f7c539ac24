// Windows and their message queues, as far as the core's timers and the
// headless runs need them. A window belongs to the thread that made it; each
// thread has one queue, filled from any thread and emptied by its owner.
// Sent notifications to a window of another thread wait in that queue and
// reach the window procedure inside the owner's PeekMessageA; posted
// messages are handed back by PeekMessageA.
#pragma once

#include "platform/win32/Win32Types.h"

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000u;
inline constexpr UINT WM_USER = 0x0400u;
inline constexpr UINT WM_APP = 0x8000u;

inline constexpr UINT PM_NOREMOVE = 0x0000u;
inline constexpr UINT PM_REMOVE = 0x0001u;

// Makes a window without a frame that only receives messages; proc (not
// null) handles them. Null with ERROR_INVALID_PARAMETER for a null proc.
HWND XxxCreateMessageWindow(WNDPROC proc);
// Removes the window; messages still queued for it are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The identifier of the thread that owns the window (0 for no window).
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Queues a message for the window's thread and returns at once. A null
// window posts to the calling thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once on the owner's thread; from another
// thread the message is queued for the owner and the call returns at once.
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the sent notifications waiting for the calling thread, then looks
// for a posted message of window (null: any) whose number lies in
// [first, last] (both 0: any number). With PM_REMOVE the message is taken
// from the queue.
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags);
LRESULT DispatchMessageA(const MSG* message);

// Device contexts, for the display's colour depth.
using HDC = void*;
inline constexpr int BITSPIXEL = 12;
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The colour depth the headless display reports (32 unless a test sets another).
void XxxSetDisplayBitsPerPixel(int bits);
