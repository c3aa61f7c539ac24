/*
 * Finds a script's entry by name in a replaceable table and runs it for its player. The
 * constructor copies the entry and the strings out of the table row, so a script stays usable
 * after another table is put in force. Construction and each Think make the script the active one,
 * and the destructor clears that pointer if it still points to the dying script.
 */
#include "ai/script/AIServerScript.h"

#include <cstring>
#include <new>

#include "core/errors/XxxLog.h"

CAIServerScript* g_pActiveAIScript = nullptr;

namespace {

// The built-in scripts, by name.
const SAIBuiltInScript kAIBuiltInScripts[] = {
    {"Sample1", &AIScriptSample1Main, nullptr},
};

const SAIBuiltInScript* g_pAIScriptTable = kAIBuiltInScripts;
std::size_t g_uAIScriptTableCount = sizeof(kAIBuiltInScripts) / sizeof(kAIBuiltInScripts[0]);

}  // namespace

bool AIIsScriptName(const char* name) {
  if (name == nullptr) return false;
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    // Tested while a further character is there: 63 allowed characters pass, and a 64th is refused
    // at length 63 without walking the rest.
    if (length >= kAIScriptNameMost) return false;
    const char c = name[length];
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) return false;
  }
  return length > 0;
}

const SAIBuiltInScript* AIBuiltInScripts(std::size_t* count) {
  if (count != nullptr) *count = g_uAIScriptTableCount;
  return g_pAIScriptTable;
}

const SAIBuiltInScript* AIFindBuiltInScript(const char* name) {
  if (!AIIsScriptName(name)) return nullptr;
  for (std::size_t i = 0; i < g_uAIScriptTableCount; ++i)
    if (g_pAIScriptTable[i].pszName != nullptr && std::strcmp(g_pAIScriptTable[i].pszName, name) == 0)
      return &g_pAIScriptTable[i];
  return nullptr;
}

CAIScriptTableOverride::CAIScriptTableOverride(const SAIBuiltInScript* table, std::size_t count)
    : m_pOldTable(g_pAIScriptTable), m_uOldCount(g_uAIScriptTableCount) {
  g_pAIScriptTable = table;
  // A null table counts as empty whatever count came with it, so the lookup loop does not index
  // it.
  g_uAIScriptTableCount = table != nullptr ? count : 0;
}

CAIScriptTableOverride::~CAIScriptTableOverride() {
  // Puts back what the constructor found, so nested overrides must end in reverse order of their
  // making.
  g_pAIScriptTable = m_pOldTable;
  g_uAIScriptTableCount = m_uOldCount;
}

CAIServerScript::CAIServerScript(CAIPlayer* player, const char* name) : CAIClientScript(player) {
  g_pActiveAIScript = this;
  const SAIBuiltInScript* script = AIFindBuiltInScript(name);
  if (script == nullptr) {
    if (AIIsScriptName(name)) {
      m_sName = name;
      XxxLog("AI script %s is not built in", name);
    } else {
      // Not a name: nothing of it is kept or printed but its length.
      XxxLog("AI script name refused (%d characters)",
             static_cast<int>(name != nullptr ? std::strlen(name) : 0));
    }
    return;
  }
  m_sName = script->pszName;
  m_pfnEntry = script->pfnEntry;
  if (script->pszRedirect != nullptr) {
    m_bRedirect = 1;
    m_sRedirect = script->pszRedirect;
  }
}

CAIServerScript::~CAIServerScript() {
  // A script made or run later has taken the pointer over, and the end of an older one must leave
  // that in place.
  if (g_pActiveAIScript == this) g_pActiveAIScript = nullptr;
}

DWORD CAIServerScript::Think() {
  g_pActiveAIScript = this;
  return m_pfnEntry != nullptr ? m_pfnEntry(*this) : 0;
}

std::unique_ptr<CAIServerScript> CompileAIScript(CAIPlayer* player, const char* name) {
  return std::unique_ptr<CAIServerScript>(new (std::nothrow) CAIServerScript(player, name));
}
