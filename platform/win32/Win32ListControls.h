// The list controls as window records: "ListBox" and "ComboBox". Both keep
// their items (a text and a pointer-sized word of data each, in insertion
// order or, with LBS_SORT / CBS_SORT, sorted by text without regard to
// case) and their selection in the record layer, and tell their parent of
// the user's changes only (a change by a message sends nothing).
//
// A list box draws its items one below the other (16 pixels each unless
// LB_SETITEMHEIGHT) from its top index; a click selects the item under it:
// a single-selection box selects that one, LBS_MULTIPLESEL toggles it,
// LBS_EXTENDEDSEL selects it alone, with Control toggles it and with Shift
// selects the run from the anchor. With LBS_NOTIFY the parent gets
// LBN_SELCHANGE after a click or key that changed the selection and
// LBN_DBLCLK on a double click.
//
// A combo box (but CBS_SIMPLE) is 21 pixels high; the height it was made
// with is the open list's (CB_GETDROPPEDCONTROLRECT). It shows its selected
// item's text as its window text; a
// CBS_DROPDOWN box also takes typing into that text (characters are added
// at its end, Backspace takes the last one off) with CBN_EDITUPDATE then
// CBN_EDITCHANGE, and CB_LIMITTEXT bounds it. The drop-down
// list opens with a click, F4, Alt+Down (or, with the extended interface,
// Down) and CB_SHOWDROPDOWN: CBN_DROPDOWN; it closes with Enter (CBN_SELENDOK),
// Escape (CBN_SELENDCANCEL, the selection put back) or another click, then
// CBN_CLOSEUP. Up and Down move the selection (CBN_SELCHANGE), open or
// closed.
#pragma once

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;

inline constexpr DWORD LBS_NOTIFY = 0x0001u;
inline constexpr DWORD LBS_SORT = 0x0002u;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008u;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010u;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040u;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100u;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400u;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800u;
inline constexpr DWORD LBS_NOSEL = 0x4000u;
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

inline constexpr UINT LB_ADDSTRING = 0x0180u;
inline constexpr UINT LB_INSERTSTRING = 0x0181u;
inline constexpr UINT LB_DELETESTRING = 0x0182u;
inline constexpr UINT LB_RESETCONTENT = 0x0184u;
inline constexpr UINT LB_SETSEL = 0x0185u;
inline constexpr UINT LB_SETCURSEL = 0x0186u;
inline constexpr UINT LB_GETSEL = 0x0187u;
inline constexpr UINT LB_GETCURSEL = 0x0188u;
inline constexpr UINT LB_GETTEXT = 0x0189u;
inline constexpr UINT LB_GETTEXTLEN = 0x018Au;
inline constexpr UINT LB_GETCOUNT = 0x018Bu;
inline constexpr UINT LB_SELECTSTRING = 0x018Cu;
inline constexpr UINT LB_GETTOPINDEX = 0x018Eu;
inline constexpr UINT LB_FINDSTRING = 0x018Fu;
inline constexpr UINT LB_GETSELCOUNT = 0x0190u;
inline constexpr UINT LB_GETSELITEMS = 0x0191u;
inline constexpr UINT LB_SETTOPINDEX = 0x0197u;
inline constexpr UINT LB_GETITEMRECT = 0x0198u;
inline constexpr UINT LB_GETITEMDATA = 0x0199u;
inline constexpr UINT LB_SETITEMDATA = 0x019Au;
inline constexpr UINT LB_SETCARETINDEX = 0x019Eu;
inline constexpr UINT LB_GETCARETINDEX = 0x019Fu;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0u;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1u;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2u;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9u;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

inline constexpr DWORD CBS_SIMPLE = 0x0001u;
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010u;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040u;
inline constexpr DWORD CBS_SORT = 0x0100u;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200u;

inline constexpr UINT CB_GETEDITSEL = 0x0140u;
inline constexpr UINT CB_LIMITTEXT = 0x0141u;
inline constexpr UINT CB_SETEDITSEL = 0x0142u;
inline constexpr UINT CB_ADDSTRING = 0x0143u;
inline constexpr UINT CB_DELETESTRING = 0x0144u;
inline constexpr UINT CB_GETCOUNT = 0x0146u;
inline constexpr UINT CB_GETCURSEL = 0x0147u;
inline constexpr UINT CB_GETLBTEXT = 0x0148u;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149u;
inline constexpr UINT CB_INSERTSTRING = 0x014Au;
inline constexpr UINT CB_RESETCONTENT = 0x014Bu;
inline constexpr UINT CB_FINDSTRING = 0x014Cu;
inline constexpr UINT CB_SELECTSTRING = 0x014Du;
inline constexpr UINT CB_SETCURSEL = 0x014Eu;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014Fu;
inline constexpr UINT CB_GETITEMDATA = 0x0150u;
inline constexpr UINT CB_SETITEMDATA = 0x0151u;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152u;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153u;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154u;
inline constexpr UINT CB_SETEXTENDEDUI = 0x0155u;
inline constexpr UINT CB_GETEXTENDEDUI = 0x0156u;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157u;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158u;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_EDITUPDATE = 6;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

// Registers "ListBox" and "ComboBox" (Win32SystemClasses.h).
void XxxRegisterListControlClasses();
