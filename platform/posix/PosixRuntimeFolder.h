// The user's private runtime folder ($XDG_RUNTIME_DIR) for files that only
// the user's own programs may see: the path must be absolute, name a real
// folder (not a symbolic link), be owned by the process's user and be
// closed to the group and to others. A folder that fails gives no path
// and the reason, so that a caller never falls back to a folder elsewhere.
#pragma once

#include <string>

// The folder without a trailing separator, or empty with *reason set.
std::string XxxPrivateRuntimeFolder(std::string* reason);
// The same checks on a given path (the tests' folders).
bool XxxIsPrivateFolder(const std::string& path, std::string* reason);
