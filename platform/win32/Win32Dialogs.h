// Dialogs from templates. There is one template form, the in-memory
// layout that programs write into global memory and that the build turns
// our dialog layouts into (RT_DIALOG resources):
//   DWORD style, DWORD extended style, WORD item count, SHORT x, y, cx, cy
//   (dialog units), then three texts - the menu, the class and the title -
//   each a 16-bit word 0 (none), 0xFFFF and a WORD number (menu and class
//   only), or UTF-16 code units ending in 0; with DS_SETFONT a WORD point
//   size and the font's name (UTF-16, ending in 0). Then the items, each at
//   the next multiple of 4 bytes from the template's start: DWORD style,
//   DWORD extended style, SHORT x, y, cx, cy, WORD id, the class (0xFFFF
//   and a WORD: 0x80 "Button", 0x81 "Edit", 0x82 "Static"; or a name), the
//   text (0xFFFF and a WORD resource number, or a text) and a WORD count of
//   creation bytes that follow.
// Every field is read against the block that holds the template (a global
// block, Win32Memory.h, or a resource, Win32Resources.h): a template whose
// counts, texts or items run past it, or that lies in neither, is refused
// with ERROR_INVALID_PARAMETER and makes no window.
//
// Dialog units become pixels with the fixed base units: 6 pixels across
// per 4 units and 13 down per 8 units. Texts become Windows-1252 bytes
// (characters outside it become "?").
//
// A dialog window belongs to the class "#32770" unless the template names
// another; its procedure (DLGPROC) is called first for every message and
// answers TRUE when it handled it (the answer then is DWLP_MSGRESULT, or
// what it returned for WM_INITDIALOG, WM_CTLCOLOR... and WM_GETDLGCODE);
// otherwise the dialog's own handling runs: WM_CLOSE sends WM_COMMAND
// IDCANCEL, WM_ERASEBKGND fills with the face colour, DM_GETDEFID and
// DM_SETDEFID keep the default button, WM_NEXTDLGCTL moves the focus. A
// template's own class passes what it leaves alone to DefDlgProcA.
#pragma once

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr DWORD DS_ABSALIGN = 0x0001u;
inline constexpr DWORD DS_SYSMODAL = 0x0002u;
inline constexpr DWORD DS_3DLOOK = 0x0004u;
inline constexpr DWORD DS_FIXEDSYS = 0x0008u;
inline constexpr DWORD DS_LOCALEDIT = 0x0020u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100u;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200u;
inline constexpr DWORD DS_CONTROL = 0x0400u;
inline constexpr DWORD DS_CENTER = 0x0800u;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000u;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000u;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

#pragma pack(push, 2)
// The fixed head of a template and of an item (the texts follow each).
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// A modeless dialog from a template: the window (hidden until WM_INITDIALOG
// has run, then shown when the template has WS_VISIBLE) with its controls
// made in the template's order, each given the dialog's font with
// WM_SETFONT; WM_INITDIALOG gets the first control that Tab stops at in
// wParam and param in lParam, and when it answers TRUE that control gets
// the focus (an edit with its text selected). Null with the last error for
// a bad template (ERROR_INVALID_PARAMETER), an unknown class or a control
// that cannot be made (the dialog is destroyed again).
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
// The same from the program's RT_DIALOG resource; null with
// ERROR_RESOURCE_NAME_NOT_FOUND for none.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// A modal dialog: the owner (a top-level window, or the top-level window
// above it) is disabled, the dialog made and shown, and the record layer's
// loop takes the calling thread's messages - offering each to
// IsDialogMessageA - until EndDialog; then the owner is enabled again and
// the dialog destroyed, and its result answered. -1 with the last error
// when the dialog cannot be made. WM_QUIT ends the loop (it is posted again
// for the caller's loop) with 0. A headless loop that finds nothing to do -
// no message, no pump hook (Win32Presenter.h) and no timer that the
// running clock can make due - has nothing that could end the dialog: it
// ends with -1 and ERROR_TIMEOUT instead of waiting for ever (unless an
// idle hook is set, see XxxSetModalIdleHook).
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// A filter the modal loop offers each message before IsDialogMessageA; a
// message it answers TRUE for is not handled further (the class library's
// pre-translation). Null removes it.
using PFNXXXMODALFILTER = BOOL (*)(MSG* message);
void XxxSetModalMessageFilter(PFNXXXMODALFILTER filter);
// The program's idle work for the modal loops: run each time a modal
// loop finds its queue empty (after the pump hook), as the program's own
// loop runs it after its messages; a modal loop opened by the hook runs it
// too, nested. While one is set a loop with nothing to do keeps waiting
// (the hook may end the dialog). One hook, for the calling thread's loops;
// null removes it.
using PFNXXXMODALIDLEHOOK = void (*)(void* context);
void XxxSetModalIdleHook(PFNXXXMODALIDLEHOOK hook, void* context);
// The dialog's handling above (the DLGPROC first), for the procedure of a
// dialog class of the program's.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends a modal dialog's loop with the result (a modeless dialog is hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);
// The keyboard interface of a dialog, for a message of the dialog or of a
// window below it: Tab and Shift+Tab move the focus among the visible,
// enabled WS_TABSTOP controls (selecting an edit's text), Enter clicks the
// focused push button or else sends WM_COMMAND with the default button's
// identifier (IDOK when there is none), Escape sends WM_COMMAND IDCANCEL -
// unless the focused control's WM_GETDLGCODE asks for the key; the typed
// Tab, Enter and Escape characters that follow are eaten. Every other
// message of the dialog is dispatched. FALSE for a message that is not the
// dialog's.
BOOL IsDialogMessageA(HWND dialog, MSG* message);

// The next (or with previous, the preceding) control after control that
// Tab stops at, wrapping around; control null starts from the first.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The first child of the dialog with the identifier; null with
// ERROR_CONTROL_ID_NOT_FOUND for none.
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The control's text as a whole number (spaces before it allowed);
// *translated FALSE and 0 for no number or one out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels with the fixed base units.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units: 6 across (low word) and 13 down (high word) per 4 and 8.
LONG GetDialogBaseUnits();

inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

// The template reader over a block of size bytes, for the fuzz target and
// the resources.
HWND XxxCreateDialogFromBytes(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND owner, DLGPROC proc,
                              LPARAM param);
// Whether the window is a dialog made here; the dialog whose modal loop is
// running on the calling thread (the innermost), null for none.
bool XxxIsDialogWindow(HWND window);
HWND XxxRunningModalDialog();
// Registers "#32770" (Win32SystemClasses.h).
void XxxRegisterDialogClass();
