// Message boxes. A box never blocks a headless run: its answer comes from the
// answerer in place (by default the box's default button; tests and the
// window backend set their own), and every box is logged with its answer.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows (or answers) a box and returns the button chosen. A type with an
// unknown button set gives 0 and ERROR_INVALID_PARAMETER.
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

// Gives the answer of a box: a window backend shows it and waits; a headless
// answerer returns at once. An answer that is not one of the box's buttons is
// replaced by the default button.
using PFNXXXMESSAGEBOXANSWERER = int (*)(void* context, HWND window, LPCSTR text, LPCSTR caption, UINT type);
// Null restores the default answerer (the default button).
void XxxSetMessageBoxAnswerer(PFNXXXMESSAGEBOXANSWERER answerer, void* context);

// Receives one line per box: "MessageBox \"<caption>\" (type 0x...): <text> -> <answer>".
using PFNXXXMESSAGEBOXLOGGER = void (*)(void* context, LPCSTR line);
// Null restores the default logger (standard error).
void XxxSetMessageBoxLogger(PFNXXXMESSAGEBOXLOGGER logger, void* context);

// The buttons of a box type, in order (up to 3), and how many; 0 for an
// unknown set.
int XxxMessageBoxButtons(UINT type, int buttons[3]);
// The default button's identifier of a box type.
int XxxMessageBoxDefaultButton(UINT type);
