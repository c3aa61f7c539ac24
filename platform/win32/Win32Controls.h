// The standard controls as window records: "Button", "Static" and "Edit".
// Each keeps its state in the record layer (a check, a pressed look, a text
// with its caret and selection), answers its messages, tells its parent of
// the user's changes through WM_COMMAND (the notification code in the high
// word of wParam, the control's identifier in the low word, the control in
// lParam) and paints itself on its surface (Win32Paint.h) in the classic
// colours, with the font given by WM_SETFONT (DEFAULT_GUI_FONT until then).
// Class names are compared without regard to case ("BUTTON" is "Button").
// Changes of state are announced to the record watcher (Win32Presenter.h).
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

// WM_GETDLGCODE's answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---------------------------------------------------------------------------
// "Button": push buttons (the default one has a black frame and answers
// DLGC_DEFPUSHBUTTON), check boxes, radio buttons, group boxes and
// owner-drawn buttons (WM_DRAWITEM to the parent with ODT_BUTTON). A click
// (press and release over it, or Space) of an automatic check box toggles
// it, of an automatic radio button checks it and clears the automatic radio
// buttons of its group (up to the next WS_GROUP control); then the parent
// gets BN_CLICKED. BM_CLICK clicks it as the user would.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
// BS_DEFPUSHBUTTON (1) comes from Win32MessageBox.h.
inline constexpr DWORD BS_CHECKBOX = 0x0002u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004u;
inline constexpr DWORD BS_3STATE = 0x0005u;
inline constexpr DWORD BS_AUTO3STATE = 0x0006u;
inline constexpr DWORD BS_GROUPBOX = 0x0007u;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009u;
inline constexpr DWORD BS_OWNERDRAW = 0x000Bu;
inline constexpr DWORD BS_TYPEMASK = 0x000Fu;
inline constexpr DWORD BS_LEFTTEXT = 0x0020u;
inline constexpr DWORD BS_BITMAP = 0x0080u;
inline constexpr DWORD BS_LEFT = 0x0100u;
inline constexpr DWORD BS_RIGHT = 0x0200u;
inline constexpr DWORD BS_CENTER = 0x0300u;
inline constexpr DWORD BS_PUSHLIKE = 0x1000u;
inline constexpr DWORD BS_MULTILINE = 0x2000u;  // the text wraps at blanks to the width
inline constexpr DWORD BS_NOTIFY = 0x4000u;

inline constexpr UINT BM_GETCHECK = 0x00F0u;
inline constexpr UINT BM_SETCHECK = 0x00F1u;
inline constexpr UINT BM_GETSTATE = 0x00F2u;
inline constexpr UINT BM_SETSTATE = 0x00F3u;
inline constexpr UINT BM_SETSTYLE = 0x00F4u;
inline constexpr UINT BM_CLICK = 0x00F5u;
inline constexpr UINT BM_GETIMAGE = 0x00F6u;
inline constexpr UINT BM_SETIMAGE = 0x00F7u;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_DOUBLECLICKED = 5;

// ---------------------------------------------------------------------------
// "Static": text (left, centred, right, or SS_SIMPLE: one line, no
// clipping rules of its own), rectangles and frames in the system colours,
// etched frames, bitmaps (STM_SETIMAGE with IMAGE_BITMAP), owner-drawn.
// Clicks pass through it (HTTRANSPARENT) unless SS_NOTIFY.
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD SS_CENTER = 0x0001u;
inline constexpr DWORD SS_RIGHT = 0x0002u;
inline constexpr DWORD SS_ICON = 0x0003u;
inline constexpr DWORD SS_BLACKRECT = 0x0004u;
inline constexpr DWORD SS_GRAYRECT = 0x0005u;
inline constexpr DWORD SS_WHITERECT = 0x0006u;
inline constexpr DWORD SS_BLACKFRAME = 0x0007u;
inline constexpr DWORD SS_GRAYFRAME = 0x0008u;
inline constexpr DWORD SS_WHITEFRAME = 0x0009u;
inline constexpr DWORD SS_SIMPLE = 0x000Bu;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000Cu;
inline constexpr DWORD SS_OWNERDRAW = 0x000Du;
inline constexpr DWORD SS_BITMAP = 0x000Eu;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010u;
inline constexpr DWORD SS_ETCHEDVERT = 0x0011u;
inline constexpr DWORD SS_ETCHEDFRAME = 0x0012u;
inline constexpr DWORD SS_TYPEMASK = 0x001Fu;
inline constexpr DWORD SS_NOPREFIX = 0x0080u;
inline constexpr DWORD SS_NOTIFY = 0x0100u;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200u;
inline constexpr DWORD SS_SUNKEN = 0x1000u;

inline constexpr UINT STM_SETIMAGE = 0x0172u;
inline constexpr UINT STM_GETIMAGE = 0x0173u;
inline constexpr WPARAM IMAGE_BITMAP = 0;
inline constexpr WORD STN_CLICKED = 0;

// ---------------------------------------------------------------------------
// "Edit": one line or several (ES_MULTILINE; lines end in "\r\n"), with a
// caret and a selection (character offsets; the caret is the selection's
// end). Typed characters (WM_CHAR) replace the selection; Backspace and
// Delete remove it or the character beside the caret; the arrow keys, Home
// and End move the caret (with Shift the selection grows); Enter types a
// line break in a multi-line edit. A change by the user, by WM_SETTEXT or
// by EM_REPLACESEL sends EN_UPDATE then EN_CHANGE; a character that would
// pass the limit (EM_LIMITTEXT; 30,000 until set) is refused with
// EN_MAXTEXT; a read-only edit (ES_READONLY) takes no typing, an
// ES_NUMBER edit only digits. EN_SETFOCUS and EN_KILLFOCUS follow the
// focus.
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_CENTER = 0x0001u;
inline constexpr DWORD ES_RIGHT = 0x0002u;
inline constexpr DWORD ES_MULTILINE = 0x0004u;
inline constexpr DWORD ES_UPPERCASE = 0x0008u;
inline constexpr DWORD ES_LOWERCASE = 0x0010u;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_NOHIDESEL = 0x0100u;
inline constexpr DWORD ES_READONLY = 0x0800u;
inline constexpr DWORD ES_WANTRETURN = 0x1000u;
inline constexpr DWORD ES_NUMBER = 0x2000u;

inline constexpr UINT EM_GETSEL = 0x00B0u;
inline constexpr UINT EM_SETSEL = 0x00B1u;
inline constexpr UINT EM_GETRECT = 0x00B2u;
inline constexpr UINT EM_SCROLLCARET = 0x00B7u;
inline constexpr UINT EM_GETMODIFY = 0x00B8u;
inline constexpr UINT EM_SETMODIFY = 0x00B9u;
inline constexpr UINT EM_GETLINECOUNT = 0x00BAu;
inline constexpr UINT EM_LINEINDEX = 0x00BBu;
inline constexpr UINT EM_LINELENGTH = 0x00C1u;
inline constexpr UINT EM_REPLACESEL = 0x00C2u;
inline constexpr UINT EM_GETLINE = 0x00C4u;
inline constexpr UINT EM_LIMITTEXT = 0x00C5u;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9u;
inline constexpr UINT EM_SETREADONLY = 0x00CFu;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5u;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// For the dialog code: the identifier of the control (GWLP_ID), and the
// notification helper every control uses.
int GetDlgCtrlID(HWND window);
void XxxNotifyParent(HWND control, WORD code);

// Registers "Button", "Static" and "Edit" (Win32SystemClasses.h).
void XxxRegisterStandardControlClasses();
