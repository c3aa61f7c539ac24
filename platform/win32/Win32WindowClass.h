// Window classes and the windows made from them. A class names a window
// procedure, an icon and class styles; CreateWindowExA/W makes a headless
// window record (Win32Windows.h) of a registered class whose messages go to
// the class's procedure: WM_NCCREATE and WM_CREATE during creation (lParam
// the CREATESTRUCT with the caller's parameter), sent and dispatched
// messages afterwards, WM_DESTROY and WM_NCDESTROY from DestroyWindow.
// Class names are process-wide and compared ignoring ASCII case; the
// instance handle is kept but does not separate classes. Narrow texts
// (class names, window texts) are UTF-8; wide ones UTF-16.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Windows.h"

using ATOM = WORD;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;

inline constexpr UINT CS_VREDRAW = 0x0001u;
inline constexpr UINT CS_HREDRAW = 0x0002u;
inline constexpr UINT CS_DBLCLKS = 0x0008u;
inline constexpr UINT CS_OWNDC = 0x0020u;

inline constexpr UINT WM_CREATE = 0x0001u;
inline constexpr UINT WM_DESTROY = 0x0002u;
inline constexpr UINT WM_SETTEXT = 0x000Cu;
inline constexpr UINT WM_GETTEXT = 0x000Du;
inline constexpr UINT WM_NCCREATE = 0x0081u;
inline constexpr UINT WM_NCDESTROY = 0x0082u;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_USERDATA = GWLP_USERDATA;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// A class name given as an atom (below 0x10000) instead of a text.
template <typename Char>
inline const Char* MAKEINTATOM(ATOM atom) {
  return reinterpret_cast<const Char*>(static_cast<std::uintptr_t>(atom));
}

// The class's atom, or 0 with the last error: ERROR_CLASS_ALREADY_EXISTS
// for a name already registered, ERROR_INVALID_PARAMETER for a missing
// class, name or procedure.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST for an unknown class or
// ERROR_CLASS_HAS_WINDOWS while windows of it live.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// What a registered class holds (the name as registered, in UTF-8); FALSE
// with ERROR_CLASS_DOES_NOT_EXIST for an unknown class.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);

// A window of a registered class: a headless record with the style, the
// extended style and the rectangle (x, y, width, height; CW_USEDEFAULT
// reads 0), the name as its text. Null with ERROR_CANNOT_FIND_WND_CLASS for
// an unknown class, ERROR_INVALID_HANDLE for a dead parent, or with the
// last error unchanged when the procedure refuses WM_NCCREATE (FALSE) or
// WM_CREATE (-1); a refused window is destroyed again.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Whether the window was made with CreateWindowExW.
BOOL IsWindowUnicode(HWND window);

// What a window does with a message its procedure leaves alone:
// WM_NCCREATE gives TRUE, WM_CLOSE destroys the window, WM_SETTEXT sets the
// text (lParam UTF-8 for A, UTF-16 for W) and gives TRUE, WM_GETTEXT copies
// it as GetWindowTextA/W; everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure at once and returns its answer. From a
// thread other than the owner's the message is queued for the owner as
// SendNotifyMessageA does and the answer is 0. 0 with ERROR_INVALID_HANDLE
// for no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// GWLP_USERDATA of any live window (0 until set); GWLP_WNDPROC,
// GWLP_HINSTANCE and GWLP_ID (the menu argument) of a class window;
// GWL_STYLE and GWL_EXSTYLE as GetWindowLongA / SetWindowLongA. The setter
// returns the previous value; both give 0 with ERROR_INVALID_HANDLE or
// ERROR_INVALID_PARAMETER. Setting GWLP_WNDPROC (not null) replaces the
// procedure of a class window; GWLP_HINSTANCE and GWLP_ID are read-only.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// The window's text (its title). It is kept on the window; when an SDL
// window shows the record (Win32SdlEvents.h) its title follows as UTF-8,
// also when it is attached later. Malformed input becomes U+FFFD. FALSE
// with ERROR_INVALID_HANDLE for no window; null reads as "".
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most maxCount - 1 characters and a terminating zero; returns
// the characters copied (0 for no window or no room).
int GetWindowTextA(HWND window, LPSTR buffer, int maxCount);
int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
// The text's length in characters of the interface (bytes of UTF-8 for A,
// UTF-16 units for W).
int GetWindowTextLengthA(HWND window);
int GetWindowTextLengthW(HWND window);

// The window's text as UTF-8; false for a window without a text record.
bool XxxGetWindowTextUtf8(HWND window, std::string* text);

// Test tooling: while refuse is true, RegisterClassA/W and
// CreateWindowExA/W fail (0 or null) with error as the last error, which
// may be any value, 0 included. False restores normal service.
void XxxSetWindowClassRefusal(bool refuse, DWORD error);
