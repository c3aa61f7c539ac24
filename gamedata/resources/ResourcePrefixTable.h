// Two constant tables of resource paths, filled before the program's entry:
// the path-prefix table that maps the data folder's paths of 3D objects and
// textures onto shorter target paths, and the list of demo scenarios.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct SResourcePrefix {
  BYTE bObject;        // 1: 3D-object row, 0: texture row
  BYTE bKeepPath;      // 1: the rest of the path is kept, 0: only the file name
  const char* pszSource;
  const char* pszTarget;
  const char* pszGroup;  // the group folder (not used by the mapping)
};

// Rows before the terminating row.
inline constexpr int RESOURCE_PREFIX_COUNT = 46;
inline constexpr int DEMO_SCENARIO_COUNT = 8;

struct SDemoScenario {
  const char* pszPath;
  int iLength;  // measured at start-up
};

// The table's rows; the row after the last has null texts.
const SResourcePrefix* XxxGetResourcePrefixes();
const SDemoScenario* XxxGetDemoScenarios();

// Maps a resource name through the first row whose source prefix begins it
// (case-sensitive): object rows give target + rest (keep path) or target +
// file name; texture rows need a texture extension, which is dropped. False
// when no row fits or a texture row refuses the name.
bool XxxMapResourcePrefix(const char* pszName, std::string* pResult, const SResourcePrefix** ppRow = nullptr);
