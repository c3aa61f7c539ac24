// The quick info of a scenario package ("quickinfo"): the scenario id, the
// number of player slots, the game type and the scenario's name in each
// language, read by the scenario lists of the menus without loading the
// scenario.
#pragma once

#include <vector>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxString.h"
#include "files/XxxLanguage.h"

class CPackArchive;
class CScenario;

struct SQuickInfoName {
  DWORD dwLangId = 0;
  CXxxString strText;
};

class CScenarioQuickInfo {
 public:
  void SetName(DWORD dwLangId, const char* pszText);
  // Reads the entry's chunk stream; nothing for empty bytes. Damaged data
  // throws the chunk archive's exception.
  void Parse(const void* pData, DWORD dwSize);
  void Clear();
  // Chooses the name to show for the language (0: the user's language).
  bool SelectLanguage(LANGID langId);
  const SQuickInfoName* GetSelectedName() const {
    return m_iSelected >= 0 ? &m_Names[static_cast<std::size_t>(m_iSelected)] : nullptr;
  }

  std::vector<SQuickInfoName> m_Names;
  int m_iSelected = -1;
  GUID m_ScenarioId = {};
  DWORD m_dwPlayerSlots = 0;
  BYTE m_ucFlag40 = 0;
  DWORD m_dwGameType = 0;
};

// Writes the quick info of the scenario as the package's "quickinfo" entry
// and flushes the package. The scenario gives the id and the game type.
void WriteScenarioQuickInfo(const CScenarioQuickInfo& info, const CScenario& scenario, CPackArchive& package);
// False when the path names a packed archive that cannot be read; true
// otherwise (also for a package without quick info or a file that is no
// packed archive).
bool ReadScenarioQuickInfo(CScenarioQuickInfo& info, const char* pszPath);
