/*
 * Accepts a folder only when its path, type, owner and mode pass in turn; the first test that
 * fails writes its reason, if the caller gave a place for it, and success leaves that place
 * untouched.
 */
#include "platform/posix/PosixRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool XxxIsPrivateFolder(const std::string& path, std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  if (path.empty() || path[0] != '/') return refuse("the runtime folder \"" + path + "\" is not an absolute path");
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    return refuse("the runtime folder \"" + path + "\" cannot be read (" + std::strerror(errno) + ")");
  if (!S_ISDIR(info.st_mode)) return refuse("the runtime folder \"" + path + "\" is not a folder");
  if (info.st_uid != geteuid()) return refuse("the runtime folder \"" + path + "\" belongs to another user");
  // Mode 0700 passes; 0750 fails, as 0750 & 077 leaves 050.
  if ((info.st_mode & 077) != 0) return refuse("the runtime folder \"" + path + "\" is open to other users");
  return true;
}

std::string XxxPrivateRuntimeFolder(std::string* reason) {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr || value[0] == '\0') {
    if (reason != nullptr) *reason = "XDG_RUNTIME_DIR is not set";
    return {};
  }
  std::string path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The slashes had to go first, since lstat follows a link whose path ends in one.
  if (!XxxIsPrivateFolder(path, reason)) return {};
  return path;
}
