// Registry values addressed by one path text: a root name ("HKEY_CURRENT_USER"
// and the others, without regard to case), a backslash and the subkey. Every
// call opens the key, does its work and closes it again. Results are 0 for
// success or a failure code, which is also the thread's last error.
#pragma once

#include "platform/win32/Win32Types.h"

// The longest root name accepted before the first backslash.
inline constexpr int XXX_REG_MAX_ROOT_NAME = 31;

DWORD XxxRegCreateKey(const char* path);
DWORD XxxRegDeleteKey(const char* path);
DWORD XxxRegDeleteValue(const char* path, const char* name);

DWORD XxxRegSetString(const char* path, const char* name, const char* text);
DWORD XxxRegSetDword(const char* path, const char* name, DWORD value);
DWORD XxxRegSetBinary(const char* path, const char* name, const void* data, DWORD size);
// Stores the REG_SZ "true" or "false".
DWORD XxxRegSetBool(const char* path, const char* name, bool value);

// The size in bytes of the stored value; 0 when it cannot be read.
DWORD XxxRegGetValueSize(const char* path, const char* name);
DWORD XxxRegGetSize(const char* path, const char* name);

// Reads a REG_SZ into buffer (size bytes with the terminator; the text is cut
// at size - 1 when the stored value holds no terminator within size). A value
// of another type empties the buffer and gives 0x8007070C; one that needs
// more than size bytes empties it and gives 0x80048004.
DWORD XxxRegGetString(const char* path, const char* name, char* buffer, DWORD size);
// A REG_DWORD of 4 bytes; any other type or size gives 0x8007070C.
DWORD XxxRegGetDword(const char* path, const char* name, DWORD* value);
// A REG_BINARY of at most size bytes; another type gives 0x8007070C.
DWORD XxxRegGetBinary(const char* path, const char* name, void* buffer, DWORD size);
// A REG_SZ of at most 16 bytes holding "true" or "false" without regard to
// case; anything else gives 0x8007070C.
DWORD XxxRegGetBool(const char* path, const char* name, bool* value);
