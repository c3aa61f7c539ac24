// The registry: a typed key/value store kept in files under the user's config
// folder ($XDG_CONFIG_HOME/vorna/registry, or ~/.config/vorna/registry), one
// file per root. Every change is written to a temporary file that then
// replaces the store, so a store is never left half-written.
//
// Key and value names compare without regard to case (ASCII). The local
// machine's root is read-only unless RegSetMachineWritable(TRUE) allows
// writing: opening it for writing is then refused with ERROR_ACCESS_DENIED.
#pragma once

#include "platform/win32/Win32Types.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define VORNA_PREDEFINED_HKEY(value) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(value)))
#define HKEY_CLASSES_ROOT VORNA_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER VORNA_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE VORNA_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS VORNA_PREDEFINED_HKEY(0x80000003u)
#define HKEY_CURRENT_CONFIG VORNA_PREDEFINED_HKEY(0x80000005u)

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Key options and dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Errors that only the registry reports.
inline constexpr DWORD ERROR_BADDB = 1009;        // a store file that cannot be read
inline constexpr DWORD ERROR_KEY_DELETED = 1018;  // the open key was deleted meanwhile

struct SECURITY_ATTRIBUTES;

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED while it has any).
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// data null: the size alone. A buffer that is too small gets nothing,
// *dataSize the size needed and ERROR_MORE_DATA.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// The value at index in the order of the names without regard to case: its
// name (valueNameSize counts the terminator going in and not coming out),
// type and data (null: not asked for). ERROR_NO_MORE_ITEMS past the last;
// ERROR_MORE_DATA when the name or the data does not fit its buffer (with
// *dataSize the data's size), writing nothing into either buffer.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);

// Whether the local machine's root may be opened for writing (off at start).
void RegSetMachineWritable(BOOL writable);
BOOL RegIsMachineWritable();
// The machine root's defaults: a store file (as an installer would leave
// it) whose keys and values lie under the user's own machine store, which
// takes every write and wins where both hold a value. A defaults file that
// is missing or not a store adds nothing. Null or "" drops the defaults.
void RegSetMachineDefaults(LPCSTR file);
// The folder that holds the store files, as used at this moment.
// Returns the length copied (without terminator), 0 when it does not fit.
DWORD RegGetStoreFolder(char* buffer, DWORD size);
