// Small file functions shared by the archives and their users: tests for
// files and folders, folder creation, forced deletion and copying, parts of
// a path, the wildcard matcher, the directory scanner and numbered backups.
// Paths are program paths: "\" separates folders, "/" is accepted as well.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// The host file system's spelling of a program path.
std::string XxxHostPath(const char* pszPath);

bool FileExists(const char* pszPath);
bool DirectoryExists(const char* pszPath);
// Creates every missing folder of the folder part of a file's path.
void CreateFoldersForPath(const char* pszPath);
// Renames a file; non-zero on success.
int MoveFileTo(const char* pszNewPath, const char* pszExistingPath);
// Deletes a file, clearing its read-only attribute when removal is refused;
// throws CVrnFileException 0x80048809 on failure.
void DeleteFileForced(const char* pszPath);
// Copies a file over pszNewPath, creating its folders; the target is
// replaced in one step, so a failed copy leaves it as it was. Throws
// CVrnFileException 0x8004880A with the source path on failure.
void CopyFileForced(const char* pszNewPath, const char* pszSourcePath);

std::string GetPathDirectory(const char* pszPath);
std::string GetPathFileName(const char* pszPath);
std::string GetPathExtension(const char* pszPath);
std::string RemovePathExtension(const char* pszPath);
bool PathsEqual(const char* pszFirst, int iFirstLength, const char* pszSecond, int iSecondLength);

// "?" matches one character, "*" any run, an empty one too.
bool WildcardMatch(const char* pszText, int iTextLength, const char* pszPattern, int iPatternLength,
                   bool bCaseSensitive);

// Renames the file into the next numbered backup "<file>.<n>.bkp" beside
// it, keeping at most iKeep backups; true when it did.
bool CreateBackupFile(const char* pszPath, int iKeep);
