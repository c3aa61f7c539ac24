// Folder listing and whole-file operations: FindFirstFile-style searches,
// attributes, copy, move, delete and folders. Paths are program paths (either
// separator, components matched without regard to case) or Linux paths.
#pragma once

#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Types.h"

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};

// Lists the entries of a folder whose names match the last component of
// pattern ('*' any run, '?' one character, without regard to case; "*.*"
// matches every name). The listing holds "." and ".." like any folder below
// a root. No match: INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND; a missing
// folder: ERROR_PATH_NOT_FOUND. Names longer than MAX_PATH - 1 are left out.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// Directory, or archive/normal file; read-only when the owner may not write;
// hidden for names beginning with '.'. INVALID_FILE_ATTRIBUTES with the last
// error when the path does not exist.
DWORD GetFileAttributesA(LPCSTR path);
// Only FILE_ATTRIBUTE_READONLY has an effect (the owner's write permission).
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Copies a file's contents and permissions. With failIfExists an existing
// destination gives ERROR_FILE_EXISTS; a read-only destination is refused.
BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL failIfExists);
// Renames a file or folder; an existing destination gives
// ERROR_ALREADY_EXISTS. Files move across file systems by copy and delete.
BOOL MoveFileA(LPCSTR existing, LPCSTR destination);
// Deletes a file; folders and read-only files give ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR path);
// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when the
// parent folder does not.
BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
// Removes an empty folder; ERROR_DIR_NOT_EMPTY otherwise.
BOOL RemoveDirectoryA(LPCSTR path);
