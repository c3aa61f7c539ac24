// Writes game-file packages in memory: the XML "FileHeader" entry and the
// named entries given, each packed with zlib, in the package kind of the
// game files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "files/XxxFileHeader.h"

struct SGameFilePackageEntry {
  std::string strName;
  std::vector<BYTE> bytes;
};

// The header of the application and the file type ("SavedGame", "Replay",
// "Campaign", "Scenario") with the file's Uuid and version 1.0.0.
CXxxFileHeader XxxMakeGameFileHeader(const CXxxAppInfo& appInfo, const char* pszType, const GUID& uuid);
std::vector<BYTE> XxxBuildGameFilePackage(const CXxxFileHeader& header,
                                          const std::vector<SGameFilePackageEntry>& entries);
