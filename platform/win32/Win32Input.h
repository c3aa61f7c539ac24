// The mouse and keyboard state a window procedure asks for: the capture
// and the cursor position (SDL's global mouse state and warp while an SDL
// window is attached, a headless cursor otherwise), the keyboard's lock
// keys, the keyboard layout's language and code page, the code-page
// conversions of typed bytes, the wide key names, and the paint validation
// of a window record.
#pragma once

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr UINT WM_PAINT = 0x000Fu;
inline constexpr UINT WM_SETCURSOR = 0x0020u;

inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_LWIN = 0x5B;
inline constexpr UINT VK_RWIN = 0x5C;

// The mouse capture of the calling process: SetCapture answers the window
// that held it before; with an attached SDL window SDL captures the mouse.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// The cursor in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The headless cursor (tests): where GetCursorPos answers without SDL.
void XxxSetHeadlessCursorPos(int x, int y);

// Bit 0: the key's toggle (VK_NUMLOCK from SDL's Num Lock modifier, or the
// headless switch); bit 15 (the value negative) never set here.
SHORT GetKeyState(int virtualKey);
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
// answers TRUE for a window; XxxPaintValidations counts them (tests).
BOOL ValidateRect(HWND window, const RECT* rect);
int XxxPaintValidations(HWND window);
