// The tool tip "tooltips_class32" as a window record: a top-most pop-up
// that shows a tool's text near the cursor once the cursor has rested on
// the tool for the initial delay (TTDT_INITIAL: GetDoubleClickTime until
// set) and hides it after the pop-up delay (TTDT_AUTOPOP: ten times that),
// when the cursor leaves the tool, or at a click or a key.
//
// A tool is a window (TTF_IDISHWND: uId is the window, all of it) or a
// rectangle of a window (uId a number); its text is its own or, with
// LPSTR_TEXTCALLBACKA, asked of the tool's window through WM_NOTIFY
// TTN_GETDISPINFOA when shown. The tool tip sees the cursor only through
// TTM_RELAYEVENT: the owner hands it its mouse and key messages (the point
// in the message's window's client coordinates). The delays run on window
// timers, so on the headless clock (Win32Timers.h). Without TTS_ALWAYSTIP
// a tip shows only while the tool's top-level window is the active one;
// TTM_ACTIVATE FALSE keeps it hidden. The tool tip answers WM_NCHITTEST
// with HTTRANSPARENT and is never activated. Showing and hiding send the
// tool's window TTN_SHOW and TTN_POP.
#pragma once

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD TTS_ALWAYSTIP = 0x01u;
inline constexpr DWORD TTS_NOPREFIX = 0x02u;

inline constexpr UINT TTF_IDISHWND = 0x0001u;
inline constexpr UINT TTF_CENTERTIP = 0x0002u;
inline constexpr UINT TTF_SUBCLASS = 0x0010u;
inline constexpr UINT TTF_TRANSPARENT = 0x0100u;

inline const LPSTR LPSTR_TEXTCALLBACK_TIP = LPSTR_TEXTCALLBACKA;

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;      // the window that holds the tool and hears its notes
  UINT_PTR uId;   // TTF_IDISHWND: the tool's window
  RECT rect;      // not TTF_IDISHWND: the tool's place in hwnd's client area
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
};

inline constexpr WPARAM TTDT_AUTOMATIC = 0;
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;  // lParam: milliseconds, -1 for the default
inline constexpr UINT TTM_ADDTOOLA = WM_USER + 4;      // TRUE when added
inline constexpr UINT TTM_DELTOOLA = WM_USER + 5;
inline constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;  // lParam: MSG*
inline constexpr UINT TTM_GETTEXTA = WM_USER + 11;   // wParam: the buffer's size (80 when 0)
inline constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLA;
inline constexpr UINT TTM_DELTOOL = TTM_DELTOOLA;

inline constexpr UINT TTN_GETDISPINFOA = static_cast<UINT>(-520);
inline constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
inline constexpr UINT TTN_POP = static_cast<UINT>(-522);

struct NMTTDISPINFOA {
  NMHDR hdr;  // idFrom: the tool's uId
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};

// Registers "tooltips_class32" (Win32SystemClasses.h).
void XxxRegisterToolTipClass();
