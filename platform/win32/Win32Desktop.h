// The desktop around the program's windows: which window is in front, the
// task bar's attention, the screen saver. With a display, that is while
// SDL's video runs and an SDL window shows one of the program's window
// records (Win32SdlEvents.h), these follow SDL; otherwise the program keeps
// a state of its own that behaves the same way, so that headless runs and
// tests see it.
#pragma once

#include "platform/win32/Win32Types.h"

// The window with the keyboard focus. With a display it is the record of
// the SDL window that has SDL's keyboard focus; while none of ours has it,
// the last one shown or activated as below, unless it lost SDL's focus
// since (a window just shown gets its focus later, and an X server
// without a window manager gives none).
// Otherwise the last live window that was shown or activated: ShowWindow
// with SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOW or SW_RESTORE,
// SetWindowPos with SWP_SHOWWINDOW without SWP_NOACTIVATE,
// SetForegroundWindow; hiding or minimising that window, or destroying it,
// leaves no foreground window.
HWND GetForegroundWindow();
// Makes the window the foreground window (and raises its SDL window when
// one is attached). FALSE with ERROR_INVALID_HANDLE for no window.
BOOL SetForegroundWindow(HWND window);
// For window backends: the window was activated by the user or the program.
void XxxNoteWindowActivated(HWND window);
// For window backends: the window was hidden or minimised.
void XxxNoteWindowDeactivated(HWND window);

inline constexpr DWORD FLASHW_STOP = 0x0u;
inline constexpr DWORD FLASHW_CAPTION = 0x1u;
inline constexpr DWORD FLASHW_TRAY = 0x2u;
inline constexpr DWORD FLASHW_ALL = FLASHW_CAPTION | FLASHW_TRAY;
inline constexpr DWORD FLASHW_TIMER = 0x4u;
inline constexpr DWORD FLASHW_TIMERNOFG = 0xCu;

struct FLASHWINFO {
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
};

// Asks for the user's attention: with an attached SDL window through
// SDL_FlashWindow (FLASHW_STOP cancels, FLASHW_TIMERNOFG flashes until the
// window has the focus, other flags flash briefly); every call is also
// recorded (below). Returns whether the window was the foreground window;
// FALSE with ERROR_INVALID_PARAMETER for a wrong cbSize or
// ERROR_INVALID_HANDLE for no window.
BOOL FlashWindowEx(const FLASHWINFO* info);

// What FlashWindowEx was last asked for a window and how often.
struct SXxxFlashRecord {
  int iCalls = 0;
  FLASHWINFO last{};
};
// False when the window was never flashed.
bool XxxGetFlashRecord(HWND window, SXxxFlashRecord* record);
void XxxClearFlashRecords();

inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010u;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029u;
inline constexpr UINT SPI_GETWORKAREA = 0x0030u;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068u;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011u;
inline constexpr UINT SPIF_UPDATEINIFILE = 0x0001u;
inline constexpr UINT SPIF_SENDCHANGE = 0x0002u;

// SPI_GETSCREENSAVEACTIVE writes the switch as a BOOL to param;
// SPI_SETSCREENSAVEACTIVE sets it from uiParam (nonzero: on). With a
// display the switch is SDL's screen-saver switch, otherwise one of the
// program's own (on at start). SPI_GETWORKAREA writes the display's work
// area as a RECT (the whole screen on headless runs; the presenter sets the
// display's, Win32Presenter.h); SPI_GETWHEELSCROLLLINES writes 3 as a
// UINT; SPI_GETNONCLIENTMETRICS fills a NONCLIENTMETRICSA (Win32Fonts.h)
// whose cbSize is its size, else FALSE with ERROR_INVALID_PARAMETER.
// Other actions, and a null param for a get, give FALSE with
// ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID param, UINT winIni);
