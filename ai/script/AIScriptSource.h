// The developers' source writer: the generated C++ text that turns a
// designer's ".aiscript" into a built-in script, written as text only. It
// binds the 29 operations to the script object by name, declares the
// script's entry and includes the script libraries and the script, each
// file once. Nothing is compiled or run; a developer adds the result to
// ai/script/ and its entry to the table of built-in scripts by hand.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

// The text that stands where the script object's address would be.
inline constexpr const char* kAIScriptObjectPlaceholder = "AI_SCRIPT_OBJECT";

// The include lines of one generated source: each name once.
class CAIScriptIncludeWriter {
 public:
  CAIScriptIncludeWriter(const std::string& dataFolder, std::string* out) : m_sDataFolder(dataFolder), m_pOut(out) {}
  // Writes the include line of the name unless it was written before
  // (exact, case-sensitive); a refused name (see AIScriptIncludePath)
  // writes nothing and answers 0x80048811.
  DWORD AddInclude(const char* name);

 private:
  std::string m_sDataFolder;
  std::string* m_pOut;
  std::vector<std::string> m_Included;
};

// The generated source of the script name with the data folder's paths;
// 0x80048811 and out untouched for a name that is no script name or whose
// include "<name>.aiscript" is longer than the include rule takes (a name
// of more than 54 characters).
DWORD AIWriteScriptSource(const char* dataFolder, const char* scriptName, std::string* out);
// The generated file's name for the player: "Player<n>.cpp".
std::string AIScriptSourceFileName(int player);
