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
inline constexpr UINT WM_SIZE = 0x0005u;
inline constexpr UINT WM_ACTIVATE = 0x0006u;
inline constexpr UINT WM_CLOSE = 0x0010u;
inline constexpr UINT WM_QUIT = 0x0012u;
inline constexpr UINT WM_ACTIVATEAPP = 0x001Cu;
inline constexpr UINT WM_KEYDOWN = 0x0100u;
inline constexpr UINT WM_KEYUP = 0x0101u;
inline constexpr UINT WM_CHAR = 0x0102u;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104u;
inline constexpr UINT WM_SYSKEYUP = 0x0105u;
inline constexpr UINT WM_UNICHAR = 0x0109u;
inline constexpr UINT WM_MOUSEMOVE = 0x0200u;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201u;
inline constexpr UINT WM_LBUTTONUP = 0x0202u;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203u;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204u;
inline constexpr UINT WM_RBUTTONUP = 0x0205u;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206u;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207u;
inline constexpr UINT WM_MBUTTONUP = 0x0208u;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209u;
inline constexpr UINT WM_MOUSEWHEEL = 0x020Au;
inline constexpr UINT WM_XBUTTONDOWN = 0x020Bu;
inline constexpr UINT WM_XBUTTONUP = 0x020Cu;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020Du;
inline constexpr UINT WM_USER = 0x0400u;
inline constexpr UINT WM_APP = 0x8000u;

// WM_SIZE's wParam, WM_ACTIVATE's wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;

// Mouse messages' wParam: held buttons and keys; the X button in the high
// word of the X-button messages; the wheel's turn in the high word of
// WM_MOUSEWHEEL.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;
inline constexpr WORD XBUTTON1 = 0x0001;
inline constexpr WORD XBUTTON2 = 0x0002;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr UINT PM_NOREMOVE = 0x0000u;
inline constexpr UINT PM_REMOVE = 0x0001u;

// Makes a window without a frame that only receives messages; proc (not
// null) handles them. Null with ERROR_INVALID_PARAMETER for a null proc.
HWND XxxCreateMessageWindow(WNDPROC proc);
// Removes the window; messages still queued for it are dropped. A window
// marked below first gets WM_DESTROY (0x0002) and then WM_NCDESTROY
// (0x0082) at its procedure, on the calling thread.
BOOL DestroyWindow(HWND window);
// Marks a window (as CreateWindowExA/W does) to be told of its destruction;
// false for no window.
bool XxxSendDestroyMessages(HWND window);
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
// Waits until PeekMessageA with PM_REMOVE finds a message and takes it:
// FALSE for WM_QUIT, TRUE for any other, -1 (ERROR_INVALID_PARAMETER) for a
// null message.
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
// Characters reach the queue as WM_CHAR right behind the key-down that
// typed them (see Win32SdlEvents.h), so this adds nothing; TRUE for the
// key-down messages, FALSE for the others.
BOOL TranslateMessage(const MSG* message);
// Posts WM_QUIT with the exit code to the calling thread's queue.
void PostQuitMessage(int exitCode);

// Device contexts, for the display's colour depth.
using HDC = void*;
inline constexpr int BITSPIXEL = 12;
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The colour depth the headless display reports (32 unless a test sets another).
void XxxSetDisplayBitsPerPixel(int bits);
