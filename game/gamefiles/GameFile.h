// The game-file record: what the session and the interface learn of a
// scenario, saved game, replay or campaign before a game starts from it
// (kind, both forms of every path, identities and sizes, the scenario's
// preview with its allowed modes and team count, the settings and players
// of a saved game or replay, and which stages of a campaign are present).
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "game/settings/GameSettings.h"
#include "world/scenario/ScenarioPreview.h"

class CCampaignEntry;
class CGameFileArchive;

inline constexpr DWORD kGameFileLoaded = 0x00048000u;

// Maximum teams of a scenario with n players: 0 below 3, 2 for 3 to 5, n / 2
// above.
int XxxMaxTeamsOfPlayers(int iPlayers);
// The allowed modes of a restriction flag word (bits 0-2 visibility
// AlwaysVisible, MapExplored, HideTerrain; bits 3-6 observers Full,
// Referees, OnDefeat, None; a group without a set bit allows all of it).
// Observers by settings code (None, OnDefeat, Full, Referees); visibility by
// settings code (HideTerrain, MapExplored, AlwaysVisible).
void XxxAllowedModesOfFlags(DWORD dwFlags, bool (&observers)[4], bool (&visibility)[3]);

class CGameFile {
 public:
  CGameFile();
  CGameFile(const CGameFile&) = delete;
  CGameFile& operator=(const CGameFile&) = delete;

  void Clear();
  // Inspects the file; kGameFileLoaded or the failure's code, after which
  // the record is cleared. Never throws.
  DWORD Load(const char* pszPath, const GUID* pExpectedUuid, int iWantedKind, int iStageIndex, bool bSearch,
             CCampaignEntry* pCampaign, bool* pbScenarioMissing, bool* pbGameFileMissing, bool* pbCampaignMissing,
             bool bCampaignRequired);

  int GetKind() const { return m_iKind; }
  const CGameSettings& GetSettings() const { return m_Settings; }
  int GetPlayerCount() const { return m_iPlayerCount; }
  const CXxxString& GetText(int i) const { return m_aTexts[i >= 0 && i < 4 ? i : 0]; }
  void SetText(int i, const char* pszText) {
    if (i >= 0 && i < 4) m_aTexts[i] = pszText != nullptr ? pszText : "";
  }
  DWORD GetScenarioSize() const { return m_dwScenarioSize; }
  const GUID& GetScenarioUuid() const { return m_ScenarioUuid; }
  const CScenarioPreview& GetPreview() const { return m_Preview; }
  bool IsScenarioFromGameFile() const { return m_bScenarioFromGameFile; }
  bool IsScenarioFromCampaign() const { return m_bScenarioFromCampaign; }
  // Allowed modes by their settings codes.
  bool IsObserversAllowed(int iMode) const { return iMode >= 0 && iMode < 4 && m_abObservers[iMode]; }
  bool IsVisibilityAllowed(int iMode) const { return iMode >= 0 && iMode < 3 && m_abVisibility[iMode]; }
  int GetMaxTeams() const { return m_iMaxTeams; }
  const CXxxString& GetGameFilePath() const { return m_strGameFilePath; }
  DWORD GetGameFileSize() const { return m_dwGameFileSize; }
  const GUID& GetGameFileUuid() const { return m_GameFileUuid; }
  bool IsCampaign() const { return m_bCampaign; }
  const CXxxString& GetCampaignPath() const { return m_strCampaignPath; }
  DWORD GetCampaignSize() const { return m_dwCampaignSize; }
  const GUID& GetCampaignUuid() const { return m_CampaignUuid; }
  int GetStageIndex() const { return m_iStageIndex; }
  CCampaignEntry* GetCampaignEntry() const { return m_pCampaignEntry; }
  const std::vector<bool>& GetStagePresence() const { return m_StagePresence; }
  bool GetSearch() const { return m_bSearch; }

  // What the settings ask of the scenario.
  bool HasScenarioInfo() const { return m_bScenarioInfo; }
  int GetScenarioPlayerCount() const { return m_Preview.m_iPlayerSlots; }
  bool ScenarioFixesSettings() const { return m_bScenarioInfo && m_Preview.m_ucUseScenarioSettings != 0; }

  // Reads the package header of the game file or campaign through the
  // reader in use; checks the expected Uuid; records a changed path.
  void ReadHeader(const char* pszPath);
  // Reads the scenario preview; checks the expected Uuid; records a
  // changed path.
  void LoadScenarioInfo(const char* pszPath);
  // The user's scenario of the name (a plain file name): the first file of
  // that name in the install folder's and then the save folder's
  // "Scenario\" folders whose scenario information reads, as a game file
  // that names a missing scenario searches; its path, or empty.
  static std::string FindUserScenario(const char* pszName);
  // A file of the name among the user's scenarios that the search passed
  // over because its scenario information does not read: its path and the
  // reader's result code (the first such file; an empty path for none).
  struct SUserScenarioDamage {
    std::string strPath;
    DWORD dwCode = 0;
  };
  // The same search, also telling of the first damaged file of the name.
  static std::string FindUserScenario(const char* pszName, SUserScenarioDamage* pDamage);

 private:
  // The tests' records made field by field
  // (game/gamefiles/tests/GameFileRecordBuilder.h).
  friend class CGameFileRecordBuilder;

  DWORD LoadSteps(const char* pszPath, int iWantedKind, int iStageIndex, bool bCampaignRequired,
                  bool* pbScenarioMissing, bool* pbGameFileMissing, bool* pbCampaignMissing);
  void ReadStagePresence(int iStageIndex);
  bool StagePresent(const CCampaignEntry& stage);
  // Tries each file of the name below the folders with the reader; true
  // when one passed.
  bool SearchHeader(const char* pszName, const std::vector<std::string>& folders);
  bool SearchScenario(const char* pszName, const std::vector<std::string>& folders,
                      SUserScenarioDamage* pDamage = nullptr);
  void SetPaths(const char* pszPath);

  int m_iKind;
  CGameSettings m_Settings;
  int m_iPlayerCount;
  CXxxString m_aTexts[4];
  DWORD m_dwScenarioSize;
  GUID m_ScenarioUuid;
  CScenarioPreview m_Preview;
  bool m_bScenarioFromGameFile;
  bool m_bScenarioFromCampaign;
  bool m_abObservers[4];
  bool m_abVisibility[3];
  int m_iMaxTeams;
  CXxxString m_strGameFilePath;
  DWORD m_dwGameFileSize;
  GUID m_GameFileUuid;
  bool m_bCampaign;
  CXxxString m_strCampaignPath;
  DWORD m_dwCampaignSize;
  GUID m_CampaignUuid;
  int m_iStageIndex;
  CCampaignEntry* m_pCampaignEntry;
  std::vector<bool> m_StagePresence;
  bool m_bSearch;
  bool m_bScenarioInfo;

  // Valid only while Load runs.
  std::string m_strAbsPath;
  std::string m_strSymPath;
  CGameFileArchive* m_pReader = nullptr;
  CGameFileArchive* m_pGameReader = nullptr;
  CGameFileArchive* m_pCampaignReader = nullptr;
  const GUID* m_pExpectedUuid = nullptr;
  GUID m_ExpectedUuid = {};
};
