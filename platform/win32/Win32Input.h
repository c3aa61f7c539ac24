// The mouse and keyboard state a window procedure asks for: the capture
// and the cursor position (SDL's global mouse state and warp while an SDL
// window is attached, a headless cursor otherwise), the keyboard's lock
// keys, the keyboard layout's language and code page, the code-page
// conversions of typed bytes, the wide key names, and the paint validation
// of a window record.
#pragma once

#include <cstdint>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT WM_PAINT = 0x000Fu;
inline constexpr UINT WM_SETCURSOR = 0x0020u;

inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_LWIN = 0x5B;
inline constexpr UINT VK_RWIN = 0x5C;
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_NUMPAD1 = 0x61;
inline constexpr UINT VK_NUMPAD2 = 0x62;
inline constexpr UINT VK_NUMPAD3 = 0x63;
inline constexpr UINT VK_NUMPAD4 = 0x64;
inline constexpr UINT VK_NUMPAD5 = 0x65;
inline constexpr UINT VK_NUMPAD6 = 0x66;
inline constexpr UINT VK_NUMPAD7 = 0x67;
inline constexpr UINT VK_NUMPAD8 = 0x68;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;

// Where a point lies on a window (WM_NCHITTEST's answers).
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// WM_MOUSEACTIVATE's answers, and WM_ACTIVATE's wParam for a click.
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// The mouse capture of the calling process: SetCapture answers the window
// that held it before; with an attached SDL window SDL captures the mouse.
// The window that loses the capture to another window or to none is sent
// WM_CAPTURECHANGED (lParam the new holder) once.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The keyboard focus (one for the process). SetFocus sends WM_KILLFOCUS
// (wParam the new focus) to the window losing it and WM_SETFOCUS (wParam
// the old focus) to the window getting it, after activating the top-level
// window above it; it answers the old focus (null for a dead window, with
// ERROR_INVALID_HANDLE). A null window takes the focus away.
HWND SetFocus(HWND window);
HWND GetFocus();
// The window that SetFocus is giving the focus to while it activates the
// window above it (so that the activation does not give the focus
// elsewhere first); null otherwise.
HWND XxxPendingFocus();
// The active top-level window. SetActiveWindow sends WM_ACTIVATE
// (WA_INACTIVE, the new one) to the window losing activation and
// WM_ACTIVATE (WA_ACTIVE, the old one) to the new one, WM_ACTIVATEAPP to
// the top-level windows when the program becomes active (TRUE) or inactive
// (FALSE, when no window is active any more), and makes the window the
// foreground window (Win32Desktop.h). Answers the old one.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// Mouse-leave tracking: TME_LEAVE asks for WM_MOUSELEAVE once the cursor
// leaves the window's client area (at once when it is not over it now);
// TME_CANCEL with TME_LEAVE stops asking; TME_QUERY fills the record with
// the tracking in place. One window is tracked at a time.
inline constexpr DWORD TME_HOVER = 0x00000001u;
inline constexpr DWORD TME_LEAVE = 0x00000002u;
inline constexpr DWORD TME_NONCLIENT = 0x00000010u;
inline constexpr DWORD TME_QUERY = 0x40000000u;
inline constexpr DWORD TME_CANCEL = 0x80000000u;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFFu;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// The time between the clicks of a double click (the clock of
// Win32Timers.h), in milliseconds: 500.
UINT GetDoubleClickTime();

// Cursors. System cursors (IDC_...) and the program's cursor resources
// (type RT_CURSOR_ID, a PNG picture whose hot spot is its centre) give
// handles that live as long as the program; the record layer only keeps
// which one is set (a display shows it).
using HCURSOR = void*;
inline LPCSTR XxxCursorName(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
#define IDC_ARROW XxxCursorName(32512)
#define IDC_IBEAM XxxCursorName(32513)
#define IDC_WAIT XxxCursorName(32514)
#define IDC_CROSS XxxCursorName(32515)
#define IDC_UPARROW XxxCursorName(32516)
#define IDC_SIZENWSE XxxCursorName(32642)
#define IDC_SIZENESW XxxCursorName(32643)
#define IDC_SIZEWE XxxCursorName(32644)
#define IDC_SIZENS XxxCursorName(32645)
#define IDC_SIZEALL XxxCursorName(32646)
#define IDC_NO XxxCursorName(32648)
#define IDC_HAND XxxCursorName(32649)
#define IDC_APPSTARTING XxxCursorName(32650)
inline constexpr WORD RT_CURSOR_ID = 1;
// A null module names the system cursors, the program's own its cursor
// resources (a number); null with ERROR_RESOURCE_NAME_NOT_FOUND (1814) for
// neither.
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// The cursor now set; answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);
// The resource number of a cursor handle (the IDC_ number for a system
// cursor); 0 for no cursor.
WORD XxxCursorId(HCURSOR cursor);
// Keeps the headless cursor inside the rectangle (screen); null frees it.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);

// The cursor in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The headless cursor (tests): where GetCursorPos answers without SDL.
void XxxSetHeadlessCursorPos(int x, int y);

// Bit 15 (the value negative): the key is down, as the input delivered
// through the record layer (Win32Presenter.h) left it; VK_SHIFT, VK_CONTROL
// and VK_MENU are down while either of their keys is. Bit 0: the key's
// toggle (VK_NUMLOCK from SDL's Num Lock modifier, or the headless switch;
// the other keys toggle at each press).
SHORT GetKeyState(int virtualKey);
// The same key state, or, while a source is set, what the source answers
// (a display reads the keyboard there).
SHORT GetAsyncKeyState(int virtualKey);
using PFNXXXASYNCKEYSTATE = SHORT (*)(void* context, int virtualKey);
void XxxSetAsyncKeyStateSource(PFNXXXASYNCKEYSTATE source, void* context);
// For the input entry and tests: marks a key down or up.
void XxxSetKeyDown(UINT virtualKey, bool down);
bool XxxIsKeyDown(UINT virtualKey);
// The headless Num Lock switch (0 off, 1 on); -1 returns to SDL's state.
void XxxSetHeadlessNumLock(int on);

// Keyboard layouts: the low word is the language of the user's locale (from
// LANG: en 1033, fr 1036, cs 1029, it 1040, pl 1045, de 1031, others 1033).
using HKL = void*;
HKL GetKeyboardLayout(DWORD thread);
// Tests set the language; 0 returns to the locale's.
void XxxSetKeyboardLanguage(WORD language);

// Locale information: LOCALE_IDEFAULTANSICODEPAGE as decimal text, and
// for the user's locale (0x400) the country's two letters (0x5A, from the
// locale variables: platform/win32/Win32Geo.h).
using LCID = DWORD;
using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
// The characters written with the zero; 0 for an unknown locale or type or
// a buffer too small (size 0 asks for the size).
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
// The process's code page: 1252.
UINT GetACP();

// Code pages 1250, 1252 and UTF-8 (65001) into UTF-16. Answers the units
// written (or needed for size 0); 0 with ERROR_NO_UNICODE_TRANSLATION for
// an unknown code page, a byte with no character, or a malformed UTF-8
// sequence; ERROR_INSUFFICIENT_BUFFER when out is too small.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, char16_t* out, int size);

// The key name of GetKeyNameTextA in UTF-16.
int GetKeyNameTextW(LONG lParam, char16_t* buffer, int size);

// Paint validation: ValidateRect of a window (null rectangle: all of it)
// answers TRUE for a window and takes the rectangle off what waits for
// painting (Win32Paint.h); XxxPaintValidations counts them (tests).
BOOL ValidateRect(HWND window, const RECT* rect);
int XxxPaintValidations(HWND window);

// For DestroyWindow: the window gives up the capture, the focus, the
// activation and the mouse tracking.
void XxxForgetWindowInput(HWND window);
// For ShowWindow: a hidden window gives up the focus.
void XxxNoteWindowHidden(HWND window);
// For the input entry: the window tracked for WM_MOUSELEAVE (null for
// none), and the cursor moving over a window (null for none) with the
// point's hit code.
HWND XxxTrackedWindow();
void XxxNoteCursorOver(HWND window, LRESULT hit);
