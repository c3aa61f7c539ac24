// The script object of a computer player that follows a built-in script:
// the script interface bound to its player, the entry of the script chosen
// by name and the name. The scripts are code of the program: a fixed table
// names each one with its entry; nothing is read, compiled or loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ai/script/AIClientScript.h"

class CAIServerScript;

// A script's entry: called once per think of its player; its answer is
// Think's.
using PFN_AISCRIPTENTRY = DWORD (*)(CAIServerScript& script);

// One built-in script: its name, its entry, and the name of the script it
// hands its player on to (null: none).
struct SAIBuiltInScript {
  const char* pszName;
  PFN_AISCRIPTENTRY pfnEntry;
  const char* pszRedirect;
};

// The longest script name.
inline constexpr std::size_t kAIScriptNameMost = 63;
// The redirects InitStrategy follows at most.
inline constexpr int kAIScriptRedirectsMost = 8;

// A name of 1 to 63 characters of A-Z, a-z, 0-9 and '_'.
bool AIIsScriptName(const char* name);
// The table of built-in scripts and its entry of the name (exact,
// case-sensitive); null for a name the table does not hold or that is not
// a script name.
const SAIBuiltInScript* AIBuiltInScripts(std::size_t* count);
const SAIBuiltInScript* AIFindBuiltInScript(const char* name);

// Tests put a table of their own in place of the built-in one while the
// object lives.
class CAIScriptTableOverride {
 public:
  CAIScriptTableOverride(const SAIBuiltInScript* table, std::size_t count);
  CAIScriptTableOverride(const CAIScriptTableOverride&) = delete;
  CAIScriptTableOverride& operator=(const CAIScriptTableOverride&) = delete;
  ~CAIScriptTableOverride();

 private:
  const SAIBuiltInScript* m_pOldTable;
  std::size_t m_uOldCount;
};

class CAIServerScript : public CAIClientScript {
 public:
  // The script of the name for the player: with the table's entry, or
  // without one (logged) for a name the table does not hold.
  CAIServerScript(CAIPlayer* player, const char* name);
  ~CAIServerScript() override;

  // Makes this the active script and runs the entry: its answer, 0 without
  // an entry.
  DWORD Think();
  bool HasEntry() const { return m_pfnEntry != nullptr; }
  const std::string& GetName() const { return m_sName; }
  // The script hands its player on to another script (its name).
  bool IsRedirect() const { return m_bRedirect != 0; }
  const std::string& GetRedirect() const { return m_sRedirect; }
  // The script's own words (its variables between runs; 0 at the start).
  DWORD GetScriptWord(std::size_t index) const { return index < kWords ? m_adwWords[index] : 0; }
  void SetScriptWord(std::size_t index, DWORD value) {
    if (index < kWords) m_adwWords[index] = value;
  }
  static constexpr std::size_t kWords = 8;

 private:
  DWORD m_adwWords[kWords] = {};
  PFN_AISCRIPTENTRY m_pfnEntry = nullptr;
  BYTE m_bRedirect = 0;
  std::string m_sName;
  std::string m_sRedirect;
};

// The script object of the name for the player (never null but when it
// cannot be allocated).
std::unique_ptr<CAIServerScript> CompileAIScript(CAIPlayer* player, const char* name);

// The script that was made or ran last (null once it is gone).
extern CAIServerScript* g_pActiveAIScript;

// ---- The shipped scripts.
// "Sample1": trains peasants, sends idle ones to their base's gold, builds
// a barracks and trains swordsmen.
DWORD AIScriptSample1Main(CAIServerScript& script);
