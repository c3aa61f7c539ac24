// The user's folders as the platform layer finds them: the home folder,
// the XDG base folders and folders made on demand.
#pragma once

#include <sys/types.h>

#include <string>

// $HOME when it is an absolute path, else the password entry's folder;
// empty when neither is known.
std::string XxxUserHomeFolder();
// The XDG variable when it holds an absolute path, else home + "/" +
// underHome; empty without a home folder.
std::string XxxXdgFolder(const char* variable, const char* underHome);
// Makes the folder and every missing folder above it with the mode; 0, or
// the errno of the first that could not be made.
int XxxMakeFolders(const std::string& folder, mode_t mode);
