/*
 * Converts stored paths between an absolute form and one that starts with a folder token, and
 * decides which stored paths keep their folders. The folders are asked from the session link on
 * each call, so results follow the current session and nothing is cached here. Both separators
 * count alike throughout, and comparisons ignore case. Expansion and token making share the
 * matching helpers at the top, while the reduction of stored paths builds on the climb, extension
 * and file checks.
 */
#include "game/gamefiles/GamePaths.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "files/FileUtils.h"
#include "game/settings/GameSessionLink.h"

namespace {

bool IsGamePathSeparator(char c) { return c == '\\' || c == '/'; }

// The folder's text matches the start of the path, separators alike and
// letters without case; the folder ends with a separator or the path does
// at that point.
bool FolderHolds(const std::string& folder, const char* pszPath, size_t* pRest) {
  // Trailing separators are cut so that "C:\Save\" and "C:\Save" match alike. A folder that is
  // empty or made of separators alone holds nothing; otherwise it would match any path.
  std::string base = folder;
  while (!base.empty() && IsGamePathSeparator(base.back())) base.pop_back();
  if (base.empty()) return false;
  const size_t n = base.size();
  if (std::strlen(pszPath) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char a = base[i], b = pszPath[i];
    if (IsGamePathSeparator(a) && IsGamePathSeparator(b)) continue;
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
  }
  // The match must end at a component's end: with the folder "C:\Save", "C:\Saved\a" matches seven
  // characters but has 'd' next, so it is refused.
  if (pszPath[n] != '\0' && !IsGamePathSeparator(pszPath[n])) return false;
  size_t rest = n;
  while (IsGamePathSeparator(pszPath[rest])) ++rest;
  *pRest = rest;
  return true;
}

// Exactly one separator ends up between the two parts, or none before the rest when the folder is
// empty: "C:\Save" and "\a.sav" give "C:\Save\a.sav".
std::string JoinGameFolder(const std::string& folder, const char* pszRest) {
  while (IsGamePathSeparator(*pszRest)) ++pszRest;
  std::string out = folder;
  if (!out.empty() && !IsGamePathSeparator(out.back())) out += '\\';
  out += pszRest;
  return out;
}

bool StartsWithToken(const char* pszPath, const char* pszToken, const char** ppRest) {
  const size_t n = std::strlen(pszToken);
  if (strncasecmp(pszPath, pszToken, n) != 0) return false;
  // The token has to be a whole component, so "$SavePath$x" is not taken as "$SavePath$".
  if (pszPath[n] != '\0' && !IsGamePathSeparator(pszPath[n])) return false;
  *ppRest = pszPath + n;
  return true;
}

}  // namespace

bool XxxIsAbsoluteGamePath(const char* pszPath) {
  if (pszPath == nullptr || *pszPath == '\0') return false;
  if (IsGamePathSeparator(pszPath[0])) return true;
  return std::isalpha(static_cast<unsigned char>(pszPath[0])) && pszPath[1] == ':';
}

std::string ExpandPathMacros(const char* pszPath) {
  if (pszPath == nullptr) return std::string();
  const IGameSessionLink& link = XxxGameSessionLink();
  const char* rest = nullptr;
  if (StartsWithToken(pszPath, kProfilePathToken, &rest)) return JoinGameFolder(link.GetProfileFolder(), rest);
  if (StartsWithToken(pszPath, kSavePathToken, &rest)) return JoinGameFolder(link.GetSaveFolder(), rest);
  if (StartsWithToken(pszPath, kDataPathToken, &rest)) return JoinGameFolder(link.GetDataFolder(), rest);
  if (StartsWithToken(pszPath, kInstallPathToken, &rest)) return JoinGameFolder(link.GetInstallFolder(), rest);
  return pszPath;
}

std::string MakePathMacro(const char* pszPath) {
  if (pszPath == nullptr) return std::string();
  const IGameSessionLink& link = XxxGameSessionLink();
  const std::pair<std::string, const char*> folders[] = {
      {link.GetProfileFolder(), kProfilePathToken},
      {link.GetSaveFolder(), kSavePathToken},
      {link.GetDataFolder(), kDataPathToken},
      {link.GetInstallFolder(), kInstallPathToken},
  };
  // The first match wins, so the order matters when folders nest: a path in a save folder that
  // lies inside the profile folder gets the profile token.
  for (const auto& [folder, token] : folders) {
    size_t rest = 0;
    if (FolderHolds(folder, pszPath, &rest)) return std::string(token) + "\\" + (pszPath + rest);
  }
  return pszPath;
}

std::string ResolveDataPath(const char* pszPath) {
  if (pszPath == nullptr) return std::string();
  if (XxxIsAbsoluteGamePath(pszPath)) return pszPath;
  const char* rest = nullptr;
  // Tested before the general expansion, which would turn this token into the data folder's
  // absolute path. The token alone gives an empty string.
  if (StartsWithToken(pszPath, kDataPathToken, &rest)) {
    while (IsGamePathSeparator(*rest)) ++rest;
    return rest;
  }
  return ExpandPathMacros(pszPath);
}

bool XxxPathClimbs(const char* pszPath) {
  if (pszPath == nullptr) return false;
  const char* part = pszPath;
  for (const char* p = pszPath;; ++p) {
    // The terminator closes a component just as a separator does, so "a\.." is caught too. A name
    // such as "..." has length 3 and does not count.
    if (*p == '\0' || IsGamePathSeparator(*p)) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == '\0') return false;
      part = p + 1;
    }
  }
}

bool XxxIsRegularFile(const char* pszPath) {
  if (pszPath == nullptr || *pszPath == '\0') return false;
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(XxxHostPath(pszPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool XxxGameFileExtension(const char* pszPath, std::string& extension) {
  extension.clear();
  if (pszPath == nullptr) return false;
  const char* name = pszPath;
  for (const char* p = pszPath; *p != '\0'; ++p)
    if (IsGamePathSeparator(*p)) name = p + 1;
  // The search starts at the file name, so the dot in "a.b\c" is not taken for an extension.
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || dot[1] == '\0') return false;
  extension = dot + 1;
  return true;
}

std::string XxxSafeStoredPath(const char* pszPath, const char* pszExtension) {
  if (pszPath == nullptr) return std::string();
  bool reduce = XxxPathClimbs(pszPath);
  if (!reduce && XxxIsAbsoluteGamePath(pszPath)) {
    std::string extension;
    // The extension is compared first, so the file system is asked only about paths that already
    // have the right one. Relative and token paths that do not climb skip this test and return
    // unchanged.
    reduce = !XxxGameFileExtension(pszPath, extension) || strcasecmp(extension.c_str(), pszExtension) != 0 ||
             !XxxIsRegularFile(pszPath);
  }
  if (!reduce) return pszPath;
  const char* name = pszPath;
  for (const char* p = pszPath; *p != '\0'; ++p)
    if (IsGamePathSeparator(*p)) name = p + 1;
  return name;
}
