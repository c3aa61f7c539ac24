/*
 * Finds the user's application data or documents folder, makes it if asked and copies its path to
 * the caller. The documents folder comes from the XDG settings file, with ~/Documents as the
 * fallback.
 */
#include "platform/win32/Win32Shell.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/Win32UserFolders.h"

namespace {

// XDG_DOCUMENTS_DIR of user-dirs.dirs: "$HOME/..." or an absolute path in
// double quotes; empty when the file or the line is missing or malformed.
std::string DocumentsFromUserDirs(const std::string& home) {
  FILE* file = std::fopen((XxxXdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs").c_str(), "r");
  if (file == nullptr) return "";
  std::string result;
  char line[1024];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    // 19 is the length of the prefix, opening quote included.
    if (std::strncmp(p, "XDG_DOCUMENTS_DIR=\"", 19) != 0) continue;
    p += 19;
    const char* end = std::strchr(p, '"');
    if (end == nullptr) break;
    std::string value(p, static_cast<size_t>(end - p));
    // Only a whole "$HOME" is replaced: with home /home/u, "$HOME/Docs" becomes /home/u/Docs,
    // while "$HOMEX" stays and is refused below for not being absolute.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    }
    // The home folder itself does not count as a documents folder, so the caller falls back.
    if (!value.empty() && value[0] == '/' && value != home && value != home + "/") result = value;
    break;
  }
  std::fclose(file);
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool MakeShellFolders(const std::string& folder) {
  if (XxxMakeFolders(folder, 0700) != 0) return false;
  struct stat info{};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr) return E_INVALIDARG;
  // Emptied first, so that each later failure leaves an empty string.
  path[0] = '\0';
  const int which = folder & ~CSIDL_FLAG_CREATE;
  const bool create = (folder & CSIDL_FLAG_CREATE) != 0;
  if (which != CSIDL_APPDATA && which != CSIDL_PERSONAL) return E_INVALIDARG;
  const std::string home = XxxUserHomeFolder();
  std::string result;
  if (which == CSIDL_APPDATA) {
    result = XxxXdgFolder("XDG_DATA_HOME", ".local/share");
  } else if (!home.empty()) {
    result = DocumentsFromUserDirs(home);
    if (result.empty()) result = home + "/Documents";
  }
  // A length of MAX_PATH is already too long, as the terminator needs the last place.
  if (result.empty() || result.size() >= MAX_PATH) return E_FAIL;
  struct stat info{};
  if (stat(result.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (!create || !MakeShellFolders(result)) return E_FAIL;
  }
  std::memcpy(path, result.c_str(), result.size() + 1);
  return S_OK;
}
