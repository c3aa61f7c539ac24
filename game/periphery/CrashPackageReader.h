// Reading a crash package back (the crash tool and its tests). A package
// that is cut short or damaged gives the entries that are intact and a code
// for the rest.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SCrashPackageItem {
  std::string strName;
  std::string strSource;
  std::string strExtra;
  char szTag[5] = {};  // "zlib" or "raw "
  std::vector<BYTE> bytes;
};

struct SCrashPackageListing {
  std::vector<SCrashPackageItem> entries;
  // One line per entry or part that could not be read.
  std::vector<std::string> problems;
};

// Limits of the reader.
inline constexpr DWORD kCrashReadMaxEntries = 1024;
inline constexpr DWORD kCrashReadMaxSize = 64u << 20;  // unpacked bytes of one entry

// Reads a package: 0 when every entry and the directory are intact;
// XXX_E_STREAMREAD (0x80048005) when the package ends early,
// XXX_E_BADFORMAT (0x80048811) when a part is damaged (a leading word out of
// range, an unknown tag, a name over 1,023 bytes, a size over the limit, a
// zlib stream that does not unpack to its size, a CRC-32 that differs).
// The intact entries are listed either way: through the directory when it
// is whole, else by walking the entries from the start.
DWORD ReadCrashPackage(const BYTE* data, std::size_t size, SCrashPackageListing& listing);

// The crash tool: "list <package>" prints one line per entry (tag,
// size, name); "extract <package> <folder>" writes each entry into the
// folder under its name (folder separators and the names "." and ".."
// replaced). Problems go to err. Status 0, 1 for a package with problems or
// a file that cannot be read or written, 2 for wrong usage.
int CrashToolMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
