// Menus: menu bars and pop-up menus as records of items (text, command,
// state, a pop-up below, item data, owner drawing), a window's menu bar and
// system menu, the menu resources of the program, and pop-up menus tracked
// at a point. A tracked pop-up never blocks a headless run: its choice comes
// from the menu answerer in place (by default none: the menu is dismissed),
// and every tracked menu is logged with its choice; a display's presenter
// sets an answerer that shows the pop-up and waits for the user.
//
// Menu resources (type RT_MENU, Win32Resources.h) hold the binary form that
// tools/ makes from our text layouts: a WORD version (0) and a WORD header
// size (0), then the items in order, each a WORD of MF_ flags, a WORD
// command unless MF_POPUP, and its text as bytes ending in 0. MF_POPUP
// starts a pop-up whose items follow it; MF_END marks the last item of a
// level. Every count and string is checked against the block.
#pragma once

#include <cstdint>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32WindowClass.h"

// System commands (WM_SYSCOMMAND's wParam, the system menu's commands).
inline constexpr WPARAM SC_SIZE = 0xF000u;
inline constexpr WPARAM SC_MOVE = 0xF010u;
inline constexpr WPARAM SC_MINIMIZE = 0xF020u;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030u;
inline constexpr WPARAM SC_CLOSE = 0xF060u;
inline constexpr WPARAM SC_RESTORE = 0xF120u;

inline constexpr UINT MF_INSERT = 0x0000u;
inline constexpr UINT MF_STRING = 0x0000u;
inline constexpr UINT MF_ENABLED = 0x0000u;
inline constexpr UINT MF_UNCHECKED = 0x0000u;
inline constexpr UINT MF_BYCOMMAND = 0x0000u;
inline constexpr UINT MF_GRAYED = 0x0001u;
inline constexpr UINT MF_DISABLED = 0x0002u;
inline constexpr UINT MF_BITMAP = 0x0004u;
inline constexpr UINT MF_CHECKED = 0x0008u;
inline constexpr UINT MF_POPUP = 0x0010u;
inline constexpr UINT MF_END = 0x0080u;
inline constexpr UINT MF_OWNERDRAW = 0x0100u;
inline constexpr UINT MF_BYPOSITION = 0x0400u;
inline constexpr UINT MF_SEPARATOR = 0x0800u;

inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_BITMAP = MF_BITMAP;
inline constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFT_RADIOCHECK = 0x0200u;
inline constexpr UINT MFS_GRAYED = 0x0003u;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_ENABLED = MF_ENABLED;
inline constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
inline constexpr UINT MFS_DEFAULT = 0x1000u;

inline constexpr UINT MIIM_STATE = 0x0001u;
inline constexpr UINT MIIM_ID = 0x0002u;
inline constexpr UINT MIIM_SUBMENU = 0x0004u;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008u;
inline constexpr UINT MIIM_TYPE = 0x0010u;
inline constexpr UINT MIIM_DATA = 0x0020u;
inline constexpr UINT MIIM_STRING = 0x0040u;
inline constexpr UINT MIIM_BITMAP = 0x0080u;
inline constexpr UINT MIIM_FTYPE = 0x0100u;

struct MENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};

// The owner-drawing records of menu items and controls (WM_MEASUREITEM,
// WM_DRAWITEM; the controls of Win32Controls.h use them too).
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001u;
inline constexpr UINT ODA_SELECT = 0x0002u;
inline constexpr UINT ODA_FOCUS = 0x0004u;
inline constexpr UINT ODS_SELECTED = 0x0001u;
inline constexpr UINT ODS_GRAYED = 0x0002u;
inline constexpr UINT ODS_DISABLED = 0x0004u;
inline constexpr UINT ODS_CHECKED = 0x0008u;
inline constexpr UINT ODS_FOCUS = 0x0010u;
inline constexpr UINT ODS_HOTLIGHT = 0x0040u;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000u;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;  // for a menu: the menu
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

// Menu handles are ours; a handle that is no (longer a) menu is refused
// with ERROR_INVALID_MENU_HANDLE.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-ups below it (a window's menu bar is
// destroyed with the window).
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Appends an item: MF_SEPARATOR, MF_POPUP (id is the pop-up), MF_OWNERDRAW
// (text is the item data), MF_BITMAP (text is the bitmap), else a string;
// with MF_GRAYED, MF_DISABLED and MF_CHECKED.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
// Inserts before the item (by command or position; past the end appends).
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// Reads or sets the fields of fMask. A string is copied into dwTypeData
// (cch bytes, cut to fit, ending in 0) and cch set to its length.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
// -1 for a bad menu.
int GetMenuItemCount(HMENU menu);
// -1 for a pop-up or an item that does not exist.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// The item's previous state (MF_GRAYED, MF_DISABLED, MF_CHECKED bits); -1
// (as UINT) for no item. Commands are looked for in the pop-ups below.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks one of first..last with a radio mark and clears the others.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// The window's menu bar (a top-level window's; its client area starts
// below it). SetMenu does not destroy the old one.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);
// The window's system menu: "&Restore", "&Move", "&Size", "Mi&nimize",
// "Ma&ximize", a separator and "&Close" (SC_ commands), made on first use;
// revert TRUE puts back the standard one and answers null.
HMENU GetSystemMenu(HWND window, BOOL revert);

// A menu from the program's RT_MENU resources (or from the bytes of the
// form above); null with ERROR_RESOURCE_NAME_NOT_FOUND for no resource,
// ERROR_INVALID_PARAMETER for a bad one.
HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
HMENU LoadMenuIndirectA(const void* menuTemplate);
// The same reader over a block of size bytes.
HMENU XxxLoadMenuFromBytes(const BYTE* bytes, std::size_t size);

inline constexpr UINT TPM_LEFTBUTTON = 0x0000u;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002u;
inline constexpr UINT TPM_LEFTALIGN = 0x0000u;
inline constexpr UINT TPM_CENTERALIGN = 0x0004u;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008u;
inline constexpr UINT TPM_TOPALIGN = 0x0000u;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010u;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020u;
inline constexpr UINT TPM_NONOTIFY = 0x0080u;
inline constexpr UINT TPM_RETURNCMD = 0x0100u;

// Tracks the pop-up at the screen point for the owner window: the owner is
// sent WM_INITMENU (wParam the menu) and WM_INITMENUPOPUP (the menu, 0),
// and for each owner-drawn item WM_MEASUREITEM then WM_DRAWITEM (on a DC
// of the pop-up's picture); then the answerer chooses. A choice that is no
// enabled command of the menu (or of a pop-up below it) counts as none.
// With TPM_RETURNCMD the command (0 for none) is answered; otherwise the
// answer is TRUE for a choice (posted to the owner as WM_COMMAND unless
// TPM_NONOTIFY) and FALSE for none. FALSE with the last error for a bad
// menu or owner.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// The command chosen from a tracked pop-up (0: dismissed).
using PFNXXXMENUANSWERER = UINT (*)(void* context, HMENU menu, HWND owner, int x, int y);
// Null restores the default answerer (dismissing every menu).
void XxxSetMenuAnswerer(PFNXXXMENUANSWERER answerer, void* context);
// Receives one line per tracked menu: "TrackPopupMenu (<count> items) at
// (x, y) -> <command>".
using PFNXXXMENULOGGER = void (*)(void* context, LPCSTR line);
// Null restores the default logger (standard error).
void XxxSetMenuLogger(PFNXXXMENULOGGER logger, void* context);

// For the window records: the menu bar of a new window; a destroyed
// window's menus; a command chosen from the window's menu bar as the user
// would (WM_INITMENU, WM_INITMENUPOPUP of the pop-up that holds it, then
// WM_COMMAND posted when it is enabled; false when the bar has no such
// enabled command).
void XxxAttachMenuBar(HWND window, HMENU menu);
void XxxReleaseWindowMenus(HWND window);
bool XxxChooseMenuBarCommand(HWND window, UINT command);
