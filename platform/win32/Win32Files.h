// The file layer. The program names files the Windows way (backslashes, any
// case: "Game Data\SyncRand.dat"); here such a name becomes a Linux
// path whose every component is matched without regard to case against what
// exists on disk.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// Turns a program path into a Linux path: backslashes become slashes and
// each component takes the spelling of the one entry of its folder that
// matches it without regard to ASCII case (an exact match wins). Components
// from the first one that matches nothing onwards keep the given spelling,
// so that the result also names a file still to be created. Returns true
// when the whole path exists. A null or empty path gives "" and false.
bool XxxResolvePath(LPCSTR path, std::string* linuxPath);

// The Win32 error number for an errno value.
DWORD XxxWin32ErrorFromErrno(int error);

// Opens or creates a file. Returns INVALID_HANDLE_VALUE with the last error
// set on failure (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED, ...). CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// Synchronous reads and writes; overlapped must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED* overlapped);
// The size's low half; the high half goes to sizeHigh when given. A file of
// 4 GB or more with no sizeHigh gives its low half all the same.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Moves the file pointer; returns the new position's low half (and the high
// half in distanceHigh when given), or INVALID_SET_FILE_POINTER with the last
// error set (ERROR_NEGATIVE_SEEK for a position before the start).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);

// Closes a handle of any kind (the handle table, Win32Handles.h).
BOOL CloseHandle(HANDLE handle);
