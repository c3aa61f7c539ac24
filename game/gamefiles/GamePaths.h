// The two forms of a stored path: the absolute form and the symbolic form,
// which starts with one of the folder tokens "$InstallPath$", "$DataPath$",
// "$SavePath$" or "$ProfilePath$" in place of that folder (a relative path
// counts as symbolic). The folders come from the session link.
#pragma once

#include <string>

inline constexpr const char* kInstallPathToken = "$InstallPath$";
inline constexpr const char* kDataPathToken = "$DataPath$";
inline constexpr const char* kSavePathToken = "$SavePath$";
inline constexpr const char* kProfilePathToken = "$ProfilePath$";

// A path that starts with a separator or a drive ("C:").
bool XxxIsAbsoluteGamePath(const char* pszPath);
// The token replaced by its folder; a path without a token as it is.
std::string ExpandPathMacros(const char* pszPath);
// The absolute path with the first folder it lies in (profile, save, data,
// install) replaced by its token; a path in none of them as it is.
std::string MakePathMacro(const char* pszPath);
// Where a scenario path is read from: an absolute path stays; a path that
// starts with "$DataPath$" becomes relative to the data folder (read
// through its resources); another token is expanded; a relative path
// stays relative.
std::string ResolveDataPath(const char* pszPath);
// True when a component of the path is "..".
bool XxxPathClimbs(const char* pszPath);
// True when the absolute path names a regular file (not a folder, device
// or pipe).
bool XxxIsRegularFile(const char* pszPath);
// The extension's text after the last '.' that follows the last separator;
// false when there is none.
bool XxxGameFileExtension(const char* pszPath, std::string& extension);
// A path that a file from elsewhere stores, made safe to open: one that
// climbs with "..", and an absolute one that is not a regular file with
// the extension (compared without case), are reduced to their file name,
// which the searches then look for.
std::string XxxSafeStoredPath(const char* pszPath, const char* pszExtension);
