/*
 * Finds the user's home and XDG folders from the environment, ignoring values that are not
 * absolute paths, and makes chains of folders from the top down.
 */
#include "platform/win32/Win32UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string XxxUserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string XxxXdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const std::string home = XxxUserHomeFolder();
  return home.empty() ? std::string() : home + "/" + underHome;
}

int XxxMakeFolders(const std::string& folder, mode_t mode) {
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b". An empty name makes
  // nothing and gives 0.
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      if (mkdir(folder.substr(0, pos).c_str(), mode) != 0 && errno != EEXIST) return errno;
    }
  }
  return 0;
}
