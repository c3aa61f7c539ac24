// Program resources. The build embeds blobs in the program (for example the
// packed "ErrorMessages" table) and registers them here by type and numeric
// identifier; the look-up calls are shaped like the Win32 resource functions.
// Only numeric types and names are known; a module handle of null, or the
// program's own (GetModuleHandleA of null), stands for the program itself,
// and it is the only module that has resources.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

using HRSRC = void*;
using HGLOBAL = void*;

// A numeric resource type or name in the form of a text pointer.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

inline constexpr WORD RT_RCDATA_ID = 10;
#define RT_RCDATA MAKEINTRESOURCEA(RT_RCDATA_ID)
// The kinds of the desktop programs' resources: cursors (Win32Input.h),
// menus and dialogs (the binary forms of Win32Menus.h and Win32Dialogs.h,
// docs/formats.md), and the numbers of the bitmap, icon and accelerator
// kinds.
inline constexpr WORD RT_BITMAP_ID = 2;
inline constexpr WORD RT_ICON_ID = 3;
inline constexpr WORD RT_MENU_ID = 4;
inline constexpr WORD RT_DIALOG_ID = 5;
inline constexpr WORD RT_ACCELERATOR_ID = 9;
#define RT_BITMAP MAKEINTRESOURCEA(RT_BITMAP_ID)
#define RT_ICON MAKEINTRESOURCEA(RT_ICON_ID)
#define RT_MENU MAKEINTRESOURCEA(RT_MENU_ID)
#define RT_DIALOG MAKEINTRESOURCEA(RT_DIALOG_ID)
#define RT_ACCELERATOR MAKEINTRESOURCEA(RT_ACCELERATOR_ID)

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// Null (and the last error) when the module has no such resource. Names and
// types given as texts are not supported: ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);

// Registers a blob that lives as long as the program (static data). A later
// registration of the same type and identifier replaces the earlier one.
// At most 512 resources are held.
void XxxRegisterResource(WORD type, WORD id, const void* data, DWORD size);
void XxxUnregisterResource(WORD type, WORD id);
// The registered resource whose bytes hold address: its first byte and its
// size; false when no resource does.
bool XxxResourceBounds(const void* address, const BYTE** start, DWORD* size);

// Registers a program resource from a static initialiser of the file that
// holds its bytes.
struct SXxxResourceRegistration {
  SXxxResourceRegistration(WORD type, WORD id, const void* data, DWORD size) {
    XxxRegisterResource(type, id, data, size);
  }
};
