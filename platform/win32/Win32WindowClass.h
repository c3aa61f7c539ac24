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
inline constexpr UINT CS_CLASSDC = 0x0040u;
inline constexpr UINT CS_PARENTDC = 0x0080u;
inline constexpr UINT CS_SAVEBITS = 0x0800u;

inline constexpr UINT WM_CREATE = 0x0001u;
inline constexpr UINT WM_DESTROY = 0x0002u;
inline constexpr UINT WM_SETTEXT = 0x000Cu;
inline constexpr UINT WM_GETTEXT = 0x000Du;
inline constexpr UINT WM_NCCREATE = 0x0081u;
inline constexpr UINT WM_NCDESTROY = 0x0082u;

// WM_SETICON and WM_GETICON's wParam.
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_USERDATA = GWLP_USERDATA;
inline constexpr int GWL_ID = GWLP_ID;
inline constexpr int GWL_WNDPROC = GWLP_WNDPROC;

// The words of a dialog window (Win32Dialogs.h), each pointer-sized, in
// the window's extra bytes: the answer of the last message, the dialog
// procedure and the user's word. A dialog class has DLGWINDOWEXTRA bytes.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DWL_MSGRESULT = DWLP_MSGRESULT;
inline constexpr int DWL_USER = DWLP_USER;
inline constexpr int DLGWINDOWEXTRA = 30;

// Class words.
inline constexpr int GCLP_MENUNAME = -8;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCL_CBWNDEXTRA = -18;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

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

struct WNDCLASSEXA {
  UINT cbSize;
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
  HICON hIconSm;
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
// A class keeps its style, procedure, window extra bytes (at most 1024;
// zeroed in every new window, read and written with GetWindowLongPtrA at
// offsets 0 and up), icon, cursor, background brush (a brush, or a system
// colour index + 1: Win32Gdi.h) and menu (a menu resource that every
// top-level window of the class gets as its menu bar).
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// cbSize must be sizeof(WNDCLASSEXA); the small icon is kept as the icon's.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST for an unknown class or
// ERROR_CLASS_HAS_WINDOWS while windows of it live.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// What a registered class holds (the name as registered, in UTF-8); FALSE
// with ERROR_CLASS_DOES_NOT_EXIST for an unknown class.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);

// A window of a registered class: a headless record with the style, the
// extended style and the rectangle (x, y, width, height; CW_USEDEFAULT
// reads 0), the name as its text. With WS_CHILD the parent argument is the
// window's parent and menu its control identifier; otherwise the window is
// a top-level window owned by the parent argument, and menu (or the class's
// menu) its menu bar. The control classes of the record layer ("Button",
// "Static", "Edit" of Win32Controls.h, "ListBox" and "ComboBox" of
// Win32ListControls.h, the common controls of Win32CommonControls.h and
// the dialog class "#32770" of Win32Dialogs.h)
// are known without registration. Null with ERROR_CANNOT_FIND_WND_CLASS for
// an unknown class, ERROR_INVALID_HANDLE for a dead parent, or with the
// last error unchanged when the procedure refuses WM_NCCREATE (FALSE) or
// WM_CREATE (-1); a refused window is destroyed again. A visible window
// waits for painting (Win32Paint.h) and is announced to the record watcher
// (Win32Presenter.h).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Whether the window was made with CreateWindowExW.
BOOL IsWindowUnicode(HWND window);

// What a window does with a message its procedure leaves alone:
// WM_NCCREATE gives TRUE, WM_CLOSE destroys the window, WM_SETTEXT sets the
// text (lParam UTF-8 for A, UTF-16 for W) and gives TRUE, WM_GETTEXT copies
// it as GetWindowTextA/W, WM_GETTEXTLENGTH its length; WM_ERASEBKGND fills
// the client area with the class's brush (TRUE; FALSE without one);
// WM_PAINT validates the window (BeginPaint, EndPaint, Win32Paint.h; the
// frame is drawn with the window's picture); WM_NCHITTEST answers where the point lies
// (HTCLIENT, HTCAPTION, a border or corner code, HTNOWHERE outside);
// WM_SETCURSOR asks the parent first and then sets the class cursor over
// the client area (TRUE when a cursor was set); WM_MOUSEWHEEL and
// WM_CONTEXTMENU of a child go to its parent; a released right button
// sends WM_CONTEXTMENU; WM_SYSCOMMAND carries out SC_CLOSE (WM_CLOSE),
// SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE; WM_SETICON keeps the icon and
// answers the previous one, WM_GETICON answers it; WM_ACTIVATE gives the
// focus to an activated window that does not hold it already;
// WM_MOUSEACTIVATE answers MA_ACTIVATE; WM_CTLCOLOR... sets the text and
// background colours of the control's DC and answers the system brush
// (the window colour for edits and list boxes, the face colour for the
// others); WM_QUERYENDSESSION gives TRUE; everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure at once and returns its answer; the calling
// thread's WH_CALLWNDPROC hooks (Win32Hooks.h) see the message first. From
// a thread other than the owner's the message is queued for the owner as
// SendNotifyMessageA does and the answer is 0. 0 with ERROR_INVALID_HANDLE
// for no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// GWLP_USERDATA of any live window (0 until set); GWLP_WNDPROC,
// GWLP_HINSTANCE, GWLP_ID (the menu argument) and the extra bytes (offsets
// 0 and up, a pointer-sized word that must lie within them) of a class
// window; GWLP_HWNDPARENT (the parent or owner); GWL_STYLE and GWL_EXSTYLE
// as GetWindowLongA / SetWindowLongA. The setter returns the previous
// value; both give 0 with ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER
// (also for a word past the extra bytes). Setting GWLP_WNDPROC (not null)
// replaces the procedure of a class window (subclassing: the new procedure
// reaches the old one with CallWindowProcA); GWLP_ID sets the identifier;
// GWLP_HINSTANCE and GWLP_HWNDPARENT are read-only.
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

// Calls proc as a window procedure (null gives 0).
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The class name as registered (the dialog class is "#32770"); answers
// the characters copied, 0 with the last error for no window.
int GetClassNameA(HWND window, LPSTR buffer, int maxCount);
// GCL_STYLE, GCLP_WNDPROC, GCLP_HCURSOR, GCLP_HICON, GCLP_HBRBACKGROUND,
// GCL_CBWNDEXTRA of a window's class; the setter changes the class and
// answers the previous value (GCL_CBWNDEXTRA is read-only).
ULONG_PTR GetClassLongPtrA(HWND window, int index);
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);

// Windows of the record layer's own classes (the standard and common
// controls) and dialog windows keep their texts as 8-bit Windows-1252
// bytes, as the programs written against them do: the narrow interfaces
// pass the bytes through unchanged (the wide ones and XxxGetWindowTextUtf8
// convert), and SetWindowTextA reaches them as WM_SETTEXT so that the
// control follows. Every other window keeps the UTF-8 rule above.
bool XxxIsRecordWindow(HWND window);
// Whether the window was made from a class (CreateWindowExA/W).
bool XxxIsClassWindow(HWND window);
// The class style of a class window (0 for another window).
UINT XxxWindowClassStyle(HWND window);
// For the record layer: registers one of its own classes (texts kept as
// bytes, see above); and, while making a dialog, marks the windows made
// on the calling thread as dialog windows.
ATOM XxxRegisterRecordClass(const WNDCLASSA* windowClass);
void XxxSetMakingDialog(bool making);
// Stores the text of a window as the default procedure does, without a
// message (for controls that keep their text in the window).
BOOL XxxStoreWindowText(HWND window, LPCSTR text);
// The class's background brush and cursor (null for none).
HBRUSH XxxClassBackground(HWND window);

// Test tooling: while refuse is true, RegisterClassA/W and
// CreateWindowExA/W fail (0 or null) with error as the last error, which
// may be any value, 0 included. False restores normal service.
void XxxSetWindowClassRefusal(bool refuse, DWORD error);
