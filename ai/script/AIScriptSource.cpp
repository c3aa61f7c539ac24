/*
 * Builds the text of a generated script source in a local string and hands it over in one
 * assignment at the end, so a failure leaves the caller's string as it was. The include writer
 * appends to that same local string, which keeps its lines in sequence with the defines and
 * declarations written around them.
 */
#include "ai/script/AIScriptSource.h"

#include <cstdio>

#include "ai/script/AIClientScript.h"
#include "ai/script/AIServerScript.h"
#include "core/errors/ResultCodes.h"

DWORD CAIScriptIncludeWriter::AddInclude(const char* name) {
  if (name == nullptr) return XXX_E_BADFORMAT;
  for (const std::string& done : m_Included)
    if (done == name) return XXX_OK;
  std::string path;
  const DWORD result = AIScriptIncludePath(m_sDataFolder.c_str(), name, &path);
  if (result != XXX_OK) return result;
  m_Included.emplace_back(name);
  *m_pOut += "#include \"" + path + "\"\n";
  return XXX_OK;
}

DWORD AIWriteScriptSource(const char* dataFolder, const char* scriptName, std::string* out) {
  if (out == nullptr || !AIIsScriptName(scriptName)) return XXX_E_BADFORMAT;
  std::string text;
  CAIScriptIncludeWriter includes(dataFolder != nullptr ? dataFolder : "", &text);
  text += std::string("#define DAIServerScriptAddress ((CAIClientScript*)") + kAIScriptObjectPlaceholder + ")\n";
  // The result is first looked at after the defines are appended; a failure skips the later
  // includes, so the caller gets the code of the include that failed first.
  DWORD result = includes.AddInclude("AIClientScript.h");
  text += std::string("void ") + scriptName + "Main();\n";
  text += std::string("void CAIClientScript::Think () { ") + scriptName + "Main(); }\n";
  for (const char* operation : kAIClientScriptOperationNames)
    text += std::string("#define ") + operation + " g_pScript->" + operation + "\n";
  if (result == XXX_OK) result = includes.AddInclude("EntityTypes.ailib");
  if (result == XXX_OK) result = includes.AddInclude((std::string(scriptName) + ".aiscript").c_str());
  if (result != XXX_OK) return result;
  *out = text;
  return XXX_OK;
}

std::string AIScriptSourceFileName(int player) { return "Player" + std::to_string(player) + ".cpp"; }
