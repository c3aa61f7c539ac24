// Message boxes. A box never blocks a headless run: its answer comes from the
// answerer in place (by default the box's default button; tests and the
// window backend set their own), and every box is logged with its answer.
#pragma once

#include "platform/win32/Win32Messages.h"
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

// Chooses how boxes are shown, once at start-up: with a display (DISPLAY or
// WAYLAND_DISPLAY set) on which SDL's video starts, boxes are SDL boxes that
// wait for the user; otherwise, and in tests, the answerer in place answers.
// The clipboard's text follows the same choice (XxxUseSystemClipboard).
// True when SDL boxes are used.
bool XxxChooseMessageBoxBackend();
// Whether the SDL boxes are in use.
bool XxxMessageBoxBackendIsWindowed();

// ---------------------------------------------------------------------------
// Top-level windows, as far as message boxes need them: a box minimises the
// program's top-most windows so that it can be seen over them. Window
// backends register their top-level windows here.

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001u;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001u;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_FORCEMINIMIZE = 11;

inline constexpr UINT WM_COMMAND = 0x0111u;

// Called when the program asks a registered window to change its show state
// (SW_MINIMIZE, SW_RESTORE, ...), so that the backend can follow.
using PFNXXXSHOWWINDOW = void (*)(void* context, HWND window, int showCommand);

// Makes window a top-level window of the process with the given styles and
// normal position. A window that is already registered gets the new values.
// The entry goes when the window is destroyed.
BOOL XxxRegisterTopLevelWindow(HWND window, DWORD style, DWORD exStyle, const RECT& position,
                               PFNXXXSHOWWINDOW onShow, void* context);

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM parameter);
// Calls proc for every live top-level window in the order they were
// registered, until it returns FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM parameter);
// GWL_STYLE or GWL_EXSTYLE of a headless window (Win32Windows.h) or of a
// registered window; 0 with
// ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER otherwise.
LONG GetWindowLongA(HWND window, int index);
// Returns whether the window was visible before (for a headless window
// record, whether it had WS_VISIBLE; the record follows the command).
BOOL ShowWindow(HWND window, int showCommand);
BOOL IsIconic(HWND window);
// placement->length must be sizeof(WINDOWPLACEMENT).
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// The cursor's display counter: shown while it is 0 or more.
int ShowCursor(BOOL show);
// The counter as it is (a display hides the cursor while it is below 0).
int XxxCursorShowCount();

// ---------------------------------------------------------------------------
// Box windows: a modeless top-most window with a caption, one text control
// and an optional push button. The box code lays it out from the font's
// metrics; the backend keeps and shows it.

// Metrics of the dialog font (DEFAULT_GUI_FONT) in pixels, and the display's
// pixels per logical inch.
struct SXxxBoxFontMetrics {
  int ascent;
  int descent;
  int internalLeading;
  int externalLeading;
  int logPixelsX;
  int logPixelsY;
};
void XxxGetBoxFontMetrics(SXxxBoxFontMetrics* metrics);
// The width in pixels of length bytes of UTF-8 text in the dialog font.
int XxxBoxTextWidth(LPCSTR text, size_t length);

// Makes the box window (style WS_POPUP | WS_CAPTION, extended style
// WS_EX_WINDOWEDGE | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME) with the given
// client size; proc handles its messages. Null with the last error set on
// failure.
HWND XxxCreateBoxWindow(HWND owner, LPCSTR caption, int clientWidth, int clientHeight, WNDPROC proc);
// Adds a static text (button false) or a push button to a box window.
BOOL XxxAddBoxControl(HWND window, int id, bool button, LPCSTR text, int x, int y, int width, int height);
BOOL XxxSetBoxControlText(HWND window, int id, LPCSTR text);
BOOL XxxEnableBoxControl(HWND window, int id, bool enable);
// Presses a button as the user would: an enabled button sends WM_COMMAND
// with its identifier to the window. FALSE for a disabled or missing one.
BOOL XxxPressBoxButton(HWND window, int id);

struct SXxxBoxControl {
  int id;
  bool button;
  bool enabled;
  RECT rect;
  char text[1024];
};
struct SXxxBoxWindowState {
  char caption[256];
  int clientWidth;
  int clientHeight;
  int controlCount;
  SXxxBoxControl controls[2];
};
// What a box window shows; false for a window that is not a live box.
bool XxxGetBoxWindowState(HWND window, SXxxBoxWindowState* state);
