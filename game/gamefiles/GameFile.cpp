/*
 * Gathers what a dialog can show about a scenario, campaign, saved game or replay before it is
 * started. Load resets the object, sets up two readers and turns exceptions into codes; LoadSteps
 * then goes from the game file to its campaign, to the scenario and last to the players, each step
 * supplying the path and Uuid the next one looks for. When a file does not load from its own path,
 * the search methods run the same loaders over the files of that name in known folders. The
 * readers, the path pair and the expected Uuid are working state of one Load call and are dropped
 * at its end.
 */
#include "game/gamefiles/GameFile.h"

#include <strings.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/Paths.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "gamedata/tables/GameData.h"

namespace {

constexpr const char* kGameFileScenarioEntry = "Scenario.scn";

bool IsZeroUuid(const GUID& guid) {
  static const GUID zero = {};
  return std::memcmp(&guid, &zero, sizeof(GUID)) == 0;
}

bool SameUuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Returns a pointer into pszPath: "D:\save\a.sav" gives "a.sav", and a path that ends in a
// separator gives an empty name.
const char* GameFileNameOf(const char* pszPath) {
  const char* name = pszPath;
  for (const char* p = pszPath; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

// ".\rest" or "./rest": the rest, else null.
const char* PackagePart(const char* pszPath) {
  if (pszPath[0] == '.' && (pszPath[1] == '\\' || pszPath[1] == '/')) return pszPath + 2;
  return nullptr;
}

std::string SubFolder(const std::string& folder, const char* pszSub) {
  // An unknown base folder stays empty instead of turning into a relative path; the search methods
  // skip empty folders.
  if (folder.empty()) return std::string();
  std::string out = folder;
  if (out.back() != '\\' && out.back() != '/') out += '\\';
  return out + pszSub;
}

// The folders of the user's scenarios, in the order they are searched.
std::vector<std::string> UserScenarioFolders() {
  const IGameSessionLink& link = XxxGameSessionLink();
  return {SubFolder(link.GetInstallFolder(), "Scenario\\"), SubFolder(link.GetSaveFolder(), "Scenario\\")};
}

// Carries one search through the void pointer of XxxFindFiles. bScenario chooses which loader
// tries the candidates.
struct SGameFileSearch {
  CGameFile* pFile;
  bool bScenario;
  bool bFound;
  // The first candidate that did not read (when asked).
  CGameFile::SUserScenarioDamage* pDamage = nullptr;
};

// Returns true to go on to the next candidate and false once one has loaded. The name searched for
// may point into m_strSymPath; both loaders replace that string only as their last step, after the
// candidate was accepted.
bool TryGameFileCandidate(const char* pszPath, void* pUserData) {
  SGameFileSearch& search = *static_cast<SGameFileSearch*>(pUserData);
  try {
    if (search.bScenario) {
      search.pFile->LoadScenarioInfo(pszPath);
    } else {
      search.pFile->ReadHeader(pszPath);
    }
  } catch (CXxxException& e) {
    // An empty strPath marks the record as unused, so later failures do not overwrite the first
    // one.
    if (search.pDamage != nullptr && search.pDamage->strPath.empty()) {
      search.pDamage->strPath = pszPath;
      search.pDamage->dwCode = e.GetCode();
    }
    return true;
  }
  search.bFound = true;
  return false;
}

}  // namespace

// 2 players give 0, 3 to 5 give 2, 6 and 7 give 3, and 9 give 4.
int XxxMaxTeamsOfPlayers(int iPlayers) {
  if (iPlayers < 3) return 0;
  if (iPlayers <= 5) return 2;
  return iPlayers / 2;
}

// The low three bits choose visibility modes and the next four observer modes; a group without any
// bit set allows all of its modes. So 0 allows everything, and 0x21 allows only observers[1] and
// visibility[2]. The array order does not follow the bit order, so both sides must be kept in
// step.
void XxxAllowedModesOfFlags(DWORD dwFlags, bool (&observers)[4], bool (&visibility)[3]) {
  if ((dwFlags & 0x07) == 0) dwFlags |= 0x07;
  if ((dwFlags & 0x78) == 0) dwFlags |= 0x78;
  observers[0] = (dwFlags & 0x40) != 0;
  observers[1] = (dwFlags & 0x20) != 0;
  observers[2] = (dwFlags & 0x08) != 0;
  observers[3] = (dwFlags & 0x10) != 0;
  visibility[0] = (dwFlags & 0x04) != 0;
  visibility[1] = (dwFlags & 0x02) != 0;
  visibility[2] = (dwFlags & 0x01) != 0;
}

CGameFile::CGameFile() { Clear(); }

void CGameFile::Clear() {
  m_iKind = kGameFileNone;
  m_Settings.Clear();
  m_iPlayerCount = 0;
  for (CXxxString& text : m_aTexts) text = "";
  m_dwScenarioSize = 0;
  m_ScenarioUuid = GUID{};
  m_Preview.Reset(0, nullptr, 1);
  m_bScenarioFromGameFile = false;
  m_bScenarioFromCampaign = false;
  for (bool& b : m_abObservers) b = true;
  for (bool& b : m_abVisibility) b = true;
  m_iMaxTeams = 0;
  m_strGameFilePath = "";
  m_dwGameFileSize = 0;
  m_GameFileUuid = GUID{};
  m_bCampaign = false;
  m_strCampaignPath = "";
  m_dwCampaignSize = 0;
  m_CampaignUuid = GUID{};
  m_iStageIndex = -1;
  m_pCampaignEntry = nullptr;
  // Keeps the length and only marks every stage as absent; ReadStagePresence sets the real length.
  m_StagePresence.assign(m_StagePresence.size(), false);
  m_bSearch = false;
  m_bScenarioInfo = false;
}

// Keeps the two forms of one path in step: the absolute one opens files, the one with path macros
// is what the public members store. Whichever form comes in, the other is derived from it.
void CGameFile::SetPaths(const char* pszPath) {
  if (XxxIsAbsoluteGamePath(pszPath)) {
    m_strAbsPath = pszPath;
    m_strSymPath = MakePathMacro(pszPath);
  } else {
    m_strSymPath = pszPath;
    m_strAbsPath = ExpandPathMacros(pszPath);
  }
}

// Returns kGameFileLoaded or a failure code, and gives the object's contents only on success. The
// "missing" outputs are set to false first and survive a failure, so the caller can tell which of
// the files was not found.
DWORD CGameFile::Load(const char* pszPath, const GUID* pExpectedUuid, int iWantedKind, int iStageIndex, bool bSearch,
                      CCampaignEntry* pCampaign, bool* pbScenarioMissing, bool* pbGameFileMissing,
                      bool* pbCampaignMissing, bool bCampaignRequired) {
  Clear();
  if (pbScenarioMissing != nullptr) *pbScenarioMissing = false;
  if (pbGameFileMissing != nullptr) *pbGameFileMissing = false;
  if (pbCampaignMissing != nullptr) *pbCampaignMissing = false;
  m_bSearch = bSearch;
  m_pExpectedUuid = nullptr;
  if (pExpectedUuid != nullptr) {
    // Copied into a member because LoadSteps later puts the Uuids stored in the game file in its
    // place. A null m_pExpectedUuid accepts any file.
    m_ExpectedUuid = *pExpectedUuid;
    m_pExpectedUuid = &m_ExpectedUuid;
  }
  m_pCampaignEntry = pCampaign;
  DWORD result = kGameFileLoaded;
  {
    // The readers live for this call only.
    CGameFileArchive gameReader;
    // A second reader lets the campaign be opened while the saved game stays open; its scenario
    // and players are read after the campaign.
    CGameFileArchive campaignReader;
    m_pGameReader = &gameReader;
    m_pCampaignReader = &campaignReader;
    m_pReader = nullptr;
    try {
      result = LoadSteps(pszPath, iWantedKind, iStageIndex, bCampaignRequired, pbScenarioMissing,
                         pbGameFileMissing, pbCampaignMissing);
    } catch (CXxxException& e) {
      result = e.GetCode();
    } catch (std::bad_alloc&) {
      result = XXX_E_OUTOFMEMORY;
    }
    // These point to the local readers, so they must be null again before the block ends. The
    // catches above lead here too.
    m_pReader = m_pGameReader = m_pCampaignReader = nullptr;
  }
  m_pExpectedUuid = nullptr;
  m_strAbsPath.clear();
  m_strSymPath.clear();
  // A result that is no failure code is still a failure unless it is the
  // loaded code.
  if (result != kGameFileLoaded) {
    if (static_cast<LONG>(result) >= 0) result = XXX_E_FAIL;
    // Drops what the steps filled in before they failed, so no half-loaded description remains.
    Clear();
  }
  return result;
}

// The order of the steps matters: "GameControl" names the campaign and the scenario, and the
// campaign's catalogue can name the scenario instead. A step that fails first keeps its code, so
// that a search can still rescue it.
DWORD CGameFile::LoadSteps(const char* pszPath, int iWantedKind, int iStageIndex, bool bCampaignRequired,
                           bool* pbScenarioMissing, bool* pbGameFileMissing, bool* pbCampaignMissing) {
  if (pszPath == nullptr || *pszPath == '\0') return XXX_E_OPENFAILED;
  std::string extension;
  if (!XxxGameFileExtension(pszPath, extension)) return XXX_E_BADFORMAT;
  const char* ext = extension.c_str();
  if (strcasecmp(ext, "scn") == 0) {
    m_iKind = kGameFileScenario;
  } else if (strcasecmp(ext, "sav") == 0) {
    m_iKind = kGameFileSavedGame;
  } else if (strcasecmp(ext, "rep") == 0) {
    m_iKind = kGameFileReplay;
  } else if (strcasecmp(ext, "cmp") == 0) {
    // A campaign counts as a scenario file with m_bCampaign set. A caller that wants scenarios
    // therefore accepts "cmp" too, and bCampaignRequired narrows that to campaigns only.
    m_iKind = kGameFileScenario;
    m_bCampaign = true;
  } else {
    return XXX_E_BADFORMAT;
  }
  if (iWantedKind != -1 && m_iKind != iWantedKind) return XXX_E_BADFORMAT;
  if (iWantedKind == kGameFileScenario && bCampaignRequired && !m_bCampaign) return XXX_E_BADFORMAT;
  SetPaths(pszPath);
  if (m_pCampaignEntry != nullptr) m_pCampaignEntry->Clear();

  const bool gameFile = m_iKind == kGameFileSavedGame || m_iKind == kGameFileReplay;
  if (gameFile) {
    m_pReader = m_pGameReader;
    DWORD failure = kGameFileLoaded;
    try {
      ReadHeader(m_strAbsPath.c_str());
    } catch (CXxxException& e) {
      failure = e.GetCode();
    }
    if (failure != kGameFileLoaded) {
      bool found = false;
      if (m_bSearch) {
        const IGameSessionLink& link = XxxGameSessionLink();
        const std::string folder = m_iKind == kGameFileSavedGame ? SubFolder(link.GetProfileFolder(), "SavedGame\\")
                                                                 : SubFolder(link.GetSaveFolder(), "Replay\\");
        // ReadHeader runs again for each candidate, with the same expected Uuid, so a file of the
        // right name but another Uuid is passed over.
        found = SearchHeader(GameFileNameOf(m_strSymPath.c_str()), {folder});
      }
      if (!found) {
        // Set for a damaged file as well as an absent one; the returned code tells them apart.
        if (pbGameFileMissing != nullptr) *pbGameFileMissing = true;
        if (failure == XXX_E_OPENFAILED)
          return m_iKind == kGameFileSavedGame ? kGameFileSavedGameMissing : kGameFileReplayMissing;
        return failure;
      }
    }
    // Read only now, because a successful search has replaced the path.
    m_strGameFilePath = m_strSymPath.c_str();
    m_dwGameFileSize = m_pGameReader->GetFileSize();
    m_GameFileUuid = m_pGameReader->GetHeader().fileInfo.uuid;
    IPropertyArchive* control = m_pGameReader->OpenEntry("GameControl", false);
    // Reads in preview mode, yet the session's control state still takes the two flags and the
    // start data. The scenario's path lands in m_aTexts[3], where the scenario step picks it up,
    // and the file's own size is the limit for the start-data block.
    ReadGameControlEntry(*control, &XxxGameSessionLink().GetControlState(), &m_aTexts[3], &m_ScenarioUuid,
                         &m_strCampaignPath, &m_CampaignUuid, &m_Settings, true, &m_iStageIndex,
                         m_pGameReader->GetFileSize());
    // A saved game or replay played in a campaign goes through the campaign step below as well.
    if (m_strCampaignPath.GetLength() > 0) m_bCampaign = true;
  }

  if (m_bCampaign) {
    m_pReader = m_pCampaignReader;
    // Only a game file can have filled this path; for a "cmp" opened directly it is still empty
    // and the caller's path and Uuid stay in force.
    if (m_strCampaignPath.GetLength() > 0) {
      // A path stored by a file from elsewhere.
      const std::string stored = m_strCampaignPath.GetText();
      const std::string expanded = ExpandPathMacros(stored.c_str());
      const std::string safe = XxxSafeStoredPath(expanded.c_str(), "cmp");
      // A path that XxxSafeStoredPath returns unchanged keeps its stored form with macros;
      // otherwise the returned path is used.
      SetPaths(safe == expanded ? stored.c_str() : safe.c_str());
      m_ExpectedUuid = m_CampaignUuid;
      m_pExpectedUuid = &m_ExpectedUuid;
    }
    DWORD failure = kGameFileLoaded;
    try {
      ReadHeader(m_strAbsPath.c_str());
    } catch (CXxxException& e) {
      failure = e.GetCode();
    }
    if (failure != kGameFileLoaded) {
      bool found = false;
      // The campaign of a saved game or replay is searched for even when the caller asked for no
      // search.
      if (m_bSearch || m_iKind != kGameFileScenario) {
        const IGameSessionLink& link = XxxGameSessionLink();
        found = SearchHeader(GameFileNameOf(m_strSymPath.c_str()),
                             {SubFolder(link.GetInstallFolder(), "Campaign\\"),
                              SubFolder(link.GetSaveFolder(), "Campaign\\")});
      }
      if (!found) {
        if (pbCampaignMissing != nullptr) *pbCampaignMissing = true;
        return failure == XXX_E_OPENFAILED ? kGameFileCampaignMissing : failure;
      }
    }
    m_strCampaignPath = m_strSymPath.c_str();
    m_dwCampaignSize = m_pCampaignReader->GetFileSize();
    m_CampaignUuid = m_pCampaignReader->GetHeader().fileInfo.uuid;
    // For a saved game or replay the index has already come from "GameControl" and is kept.
    if (m_iKind == kGameFileScenario) m_iStageIndex = iStageIndex;
    if (m_pCampaignEntry != nullptr) ReadStagePresence(iStageIndex);
  }

  // A campaign opened without choosing a stage (index -1) has no single scenario to describe, so
  // the step is left out.
  if (!(m_iKind == kGameFileScenario && m_bCampaign && iStageIndex == -1)) {
    // Filled by "GameControl" or by the chosen stage of the catalogue. For a plain "scn" it is
    // empty, and the caller's path and Uuid remain. A catalogue stage brings no Uuid:
    // m_ScenarioUuid is still zero then, which LoadScenarioInfo takes as "any".
    if (m_aTexts[3].GetLength() > 0) {
      const std::string stored = m_aTexts[3].GetText();
      // A path beginning with ".\" names an entry of the campaign package and not a file on disk,
      // so it is kept as stored.
      const std::string safe = PackagePart(stored.c_str()) != nullptr
                                   ? stored
                                   : XxxSafeStoredPath(ExpandPathMacros(stored.c_str()).c_str(), "scn");
      SetPaths(safe == ExpandPathMacros(stored.c_str()) ? stored.c_str() : safe.c_str());
      m_ExpectedUuid = m_ScenarioUuid;
      m_pExpectedUuid = &m_ExpectedUuid;
    }
    DWORD failure = kGameFileLoaded;
    try {
      LoadScenarioInfo(m_strSymPath.c_str());
    } catch (CXxxException& e) {
      failure = e.GetCode();
    }
    if (failure != kGameFileLoaded) {
      bool found = false;
      if (m_bSearch || m_iKind != kGameFileScenario || m_bCampaign) {
        found = SearchScenario(GameFileNameOf(m_strSymPath.c_str()), UserScenarioFolders());
      }
      if (!found) {
        if (pbScenarioMissing != nullptr) *pbScenarioMissing = true;
        return failure == XXX_E_OPENFAILED ? kGameFileScenarioMissing : failure;
      }
    }
    if (!m_bCampaign) m_aTexts[2] = m_Preview.m_strAuthor;
    m_aTexts[3] = m_strSymPath.c_str();
    m_dwScenarioSize = static_cast<DWORD>(m_Preview.m_iPackageSize);
    m_ScenarioUuid = m_Preview.m_ScenarioId;
    m_bScenarioInfo = true;
    m_iMaxTeams = XxxMaxTeamsOfPlayers(m_Preview.m_iPlayerSlots);
    // Without scenario settings the flags are 0, which XxxAllowedModesOfFlags turns into every
    // mode being allowed.
    const DWORD flags =
        m_aTexts[3].GetLength() > 0 && m_Preview.m_ucUseScenarioSettings != 0 ? m_Preview.m_dwSelectableOptions : 0;
    XxxAllowedModesOfFlags(flags, m_abObservers, m_abVisibility);
  }

  if (gameFile) {
    IPropertyArchive* players = m_pGameReader->OpenEntry("Players", false);
    const DWORD read = CPlayer::ReadPreview(*players);
    if (static_cast<LONG>(read) < 0) return read;
    // The players of the game: the started records of the twelve player
    // slots. The two neutral players, the observers' vision record and the
    // extra records above them start with every game and are nobody's seat.
    int active = 0;
    for (int id = 0; id < kPlayerNormalCount; ++id)
      if (CPlayer::Get(id)->HasFlag(kPlayerFlagActive)) ++active;
    m_iPlayerCount = active;
  }
  // Tests the caller's index, not the one read from a saved game.
  if (iStageIndex != -1) m_bCampaign = true;
  return kGameFileLoaded;
}

// Works on whichever reader LoadSteps has put in m_pReader. Closing first lets one reader try
// several candidates in turn.
void CGameFile::ReadHeader(const char* pszPath) {
  m_pReader->Close();
  m_pReader->ReadArchiveHeader(pszPath);
  // A wrong Uuid is reported as a file that could not be opened, so LoadSteps treats it as missing
  // and a search moves on. Unlike in LoadScenarioInfo, a zero Uuid is no wildcard here.
  if (m_pExpectedUuid != nullptr && !SameUuid(*m_pExpectedUuid, m_pReader->GetHeader().fileInfo.uuid)) {
    m_pReader->Close();
    throw CVrnFileException(XXX_E_OPENFAILED, pszPath);
  }
  if (m_strAbsPath != pszPath) {
    m_strAbsPath = pszPath;
    m_strSymPath = MakePathMacro(pszPath);
  }
}

// Takes the scenario from the first source that applies: the copy inside the saved game or replay,
// then the campaign package for ".\" paths, then the disk or the game data. The two source flags
// record which one it was. Failures are thrown, so the search can use this method as well.
void CGameFile::LoadScenarioInfo(const char* pszPath) {
  const IGameSessionLink& link = XxxGameSessionLink();
  m_Preview.Reset(1, nullptr, link.IsLocalSetup() ? 1 : 0);
  m_bScenarioFromGameFile = false;
  m_bScenarioFromCampaign = false;
  DWORD result;
  const char* inPackage = PackagePart(pszPath);
  // The embedded copy wins whatever the path says, so a saved game that carries its scenario does
  // not need the original file.
  if (m_pGameReader != nullptr && m_pGameReader->HasEntry(kGameFileScenarioEntry)) {
    m_pGameReader->OpenBinaryEntry(kGameFileScenarioEntry, false);
    const std::vector<BYTE>& bytes = m_pGameReader->GetEntryBytes();
    result = m_Preview.ScanBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    m_bScenarioFromGameFile = true;
  } else if (m_bCampaign && inPackage != nullptr) {
    if (m_pCampaignReader == nullptr || !m_pCampaignReader->HasEntry(inPackage))
      throw CVrnFileException(kGameFileEntryMissing, pszPath);
    m_pCampaignReader->OpenBinaryEntry(inPackage, false);
    const std::vector<BYTE>& bytes = m_pCampaignReader->GetEntryBytes();
    result = m_Preview.ScanBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    m_bScenarioFromCampaign = true;
  } else {
    const std::string resolved = ResolveDataPath(pszPath);
    // Only a regular file is opened from the disk.
    if (XxxIsAbsoluteGamePath(resolved.c_str()) && !XxxIsRegularFile(resolved.c_str())) {
      result = XXX_E_OPENFAILED;
    } else {
      result = m_Preview.ScanFile(resolved.c_str());
    }
  }
  if (static_cast<LONG>(result) < 0) throw CXxxException(result);
  // A zero Uuid means that none is known, and any scenario passes.
  if (m_pExpectedUuid != nullptr && !IsZeroUuid(*m_pExpectedUuid) &&
      !SameUuid(*m_pExpectedUuid, m_Preview.m_ScenarioId))
    throw CXxxException(kGameFileScenarioMissing);
  // Comes last, so a candidate that fails leaves the paths alone. When pszPath is m_strSymPath's
  // own text the two are equal and nothing is assigned.
  if (m_strSymPath != pszPath) SetPaths(pszPath);
}

// Folders are tried in the order given and the first file that loads ends the search, so earlier
// folders take precedence.
bool CGameFile::SearchHeader(const char* pszName, const std::vector<std::string>& folders) {
  SGameFileSearch search{this, false, false};
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    XxxFindFiles(folder.c_str(), pszName, TryGameFileCandidate, &search, false);
    if (search.bFound) return true;
  }
  return false;
}

bool CGameFile::SearchScenario(const char* pszName, const std::vector<std::string>& folders,
                               SUserScenarioDamage* pDamage) {
  SGameFileSearch search{this, true, false, pDamage};
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    XxxFindFiles(folder.c_str(), pszName, TryGameFileCandidate, &search, true);
    if (search.bFound) return true;
  }
  return false;
}

std::string CGameFile::FindUserScenario(const char* pszName) { return FindUserScenario(pszName, nullptr); }

// Uses an object of its own, so no file that is already loaded is disturbed. The damage record
// means something only when the result is empty: it names the first file of that name that failed
// to load.
std::string CGameFile::FindUserScenario(const char* pszName, SUserScenarioDamage* pDamage) {
  if (pDamage != nullptr) *pDamage = SUserScenarioDamage();
  if (pszName == nullptr || *pszName == '\0') return std::string();
  CGameFile file;
  if (!file.SearchScenario(pszName, UserScenarioFolders(), pDamage)) return std::string();
  // Forgets a failed candidate met before the one that loaded.
  if (pDamage != nullptr) *pDamage = SUserScenarioDamage();
  return file.m_strAbsPath;
}

// Follows the same order of sources as LoadScenarioInfo. It uses m_pCampaignReader without a
// check, so it may run only within Load, after the campaign's header was read.
bool CGameFile::StagePresent(const CCampaignEntry& stage) {
  // With a scenario embedded in the game file, every stage asked about counts as present.
  if (m_pGameReader != nullptr && m_pGameReader->HasEntry(kGameFileScenarioEntry)) return true;
  const char* path = stage.Path.GetText();
  if (const char* inPackage = PackagePart(path)) return m_pCampaignReader->HasEntry(inPackage);
  if (*path == '\0' || XxxPathClimbs(path)) return false;
  const std::string resolved = ResolveDataPath(path);
  // A path that stays relative after resolving is looked up in the game data and not on the disk.
  if (!XxxIsAbsoluteGamePath(resolved.c_str())) return g_GameData.m_pRoot != nullptr && g_GameData.m_pRoot->Exists(resolved.c_str());
  return XxxIsRegularFile(resolved.c_str());
}

// Fills the caller's catalogue entry, so m_pCampaignEntry must not be null. A failed read is
// thrown and reaches the caller of Load as its code.
void CGameFile::ReadStagePresence(int iStageIndex) {
  IPropertyArchive* catalogue = m_pCampaignReader->OpenEntry("Campaign", false);
  const DWORD read = XxxReadCampaignEntry(*m_pCampaignEntry, *catalogue);
  if (static_cast<LONG>(read) < 0) throw CXxxException(read);
  const int count = m_pCampaignEntry->GetStageCount();
  m_StagePresence.assign(static_cast<size_t>(count), false);
  for (int i = 0; i < count; ++i) {
    const CCampaignEntry& stage = *m_pCampaignEntry->GetStage(i);
    m_StagePresence[static_cast<size_t>(i)] = StagePresent(stage);
    // Hands the chosen stage's path to the scenario step of LoadSteps. With -1 or an index beyond
    // the last stage, m_aTexts[3] keeps what it had, such as the name from a saved game.
    if (iStageIndex != -1 && iStageIndex == i) m_aTexts[3] = stage.Path;
  }
}
