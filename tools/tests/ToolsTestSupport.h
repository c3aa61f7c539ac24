// Shared helpers of the tools' tests: running a built tool, the sources and
// the error text of a code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "VornaTestPaths.h"
#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"

// What a command line wrote on both streams; *pStatus its exit status
// (-1 when it could not be started or did not end normally).
inline std::string ToolsRunCommand(const std::string& command, int* pStatus) {
  std::string output;
  *pStatus = -1;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "<not started>";
  char chunk[512];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) *pStatus = WEXITSTATUS(status);
  return output;
}

// A built tool's path, quoted for the shell.
inline std::string ToolsProgram(const char* pszName) { return std::string("'") + VORNA_BUILD_DIR + "/" + pszName + "'"; }

inline std::string ToolsReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ToolsSourcePath(const char* pszRelative) { return std::string(VORNA_SOURCE_DIR) + "/" + pszRelative; }

// The table's text of a code, loading the table for the call when the test
// program has not.
inline std::string ToolsErrorText(DWORD code) {
  const bool loaded = g_pfnXxxErrorTableLookup != nullptr;
  if (!loaded && !XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0)) return "<no error table>";
  const std::string text = XxxGetErrorText(code);
  if (!loaded) XxxReleaseErrorMessages();
  return text;
}
