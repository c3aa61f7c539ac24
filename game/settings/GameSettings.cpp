#include "game/settings/GameSettings.h"

#include "core/system/XxxSystem.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "files/IConsole.h"
#include "files/PropertyArchive.h"
#include "files/TextTable.h"
#include "game/gamefiles/GameFile.h"
#include "game/players/Player.h"
#include "game/settings/GameSessionLink.h"

namespace {

enum : DWORD {
  kSettingsIdGameName = 100,
  kSettingsIdGameDesc = 200,
  kSettingsIdPrivateGame = 300,
  kSettingsIdType = 400,
  kSettingsIdNumTeams = 450,
  kSettingsIdSpeed = 500,
  kSettingsIdObservers = 600,
  kSettingsIdVisibility = 700,
  kSettingsIdFullShared = 800,
  kSettingsIdLockTeams = 900,
  kSettingsIdDifficulty = 1000,
};

constexpr DWORD kSettingsVariableFlags = 0x20;
constexpr int kMaxPlayerTeams = 15;

struct SSettingsVariable {
  const char* pszName;
  const char* pszDefault;
};

constexpr SSettingsVariable kSettingsVariables[] = {
    {"g_GameName", ""},        {"g_GameDesc", ""},   {"g_PrivateGame", "0"},           {"g_Type", "1"},
    {"g_NumTeams", "2"},       {"g_Speed", "2"},     {"g_Observers", "1"},             {"g_Visibility", "1"},
    {"g_FullSharedUnitControl", "0"}, {"g_LockTeams", "1"},
};

// A variable read as a number, rounded to the nearest integer with halves
// upwards; a missing variable or console gives the fallback.
int SettingsVariableInt(const char* pszName, int iFallback) {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return iFallback;
  const int index = console->FindVariable(pszName);
  if (index <= 0) return iFallback;
  const float value = console->GetVariableFloat(index);
  // Far outside every range: the corrections take it as any wrong value.
  if (!(std::fabs(value) < 1.0e6f)) return -1000;
  return static_cast<int>(XxxFloatToInt(value));
}

std::string SettingsLookup(const char* pszKey) {
  const CTextTable* texts = XxxGameSessionLink().GetTexts();
  if (pszKey == nullptr || *pszKey == '\0') return std::string();
  if (texts != nullptr) return std::string(texts->Lookup(pszKey, pszKey));
  // Without a table of the session's own: the program's texts (the master
  // table), else the key itself.
  const CXxxString text = XxxGetLocalizedTextC(pszKey, pszKey);
  return text.GetLength() > 0 ? std::string(text.GetText()) : std::string(pszKey);
}

}  // namespace

int XxxCorrectGameType(int iType) { return iType >= 0 && iType <= 2 ? iType : 0; }
int XxxCorrectNumTeams(int iNumTeams) { return iNumTeams >= 2 && iNumTeams <= 15 ? iNumTeams : 2; }
int XxxCorrectSpeed(int iSpeed) { return iSpeed >= 0 && iSpeed <= 4 ? iSpeed : 2; }
int XxxCorrectObservers(int iObservers) { return iObservers >= 0 && iObservers <= 3 ? iObservers : 1; }
int XxxCorrectVisibility(int iVisibility) { return iVisibility >= 0 && iVisibility <= 2 ? iVisibility : 0; }

CGameSettings::CGameSettings() { Clear(); }

void CGameSettings::Clear() {
  std::memset(m_szGameName, 0, sizeof(m_szGameName));
  m_strGameDesc = "";
  m_bPrivateGame = false;
  m_iType = -1;
  m_iNumTeams = 2;
  m_iSpeed = -1;
  m_iObservers = -1;
  m_iVisibility = -1;
  m_bFullSharedUnitControl = false;
  m_bLockTeams = false;
  m_iDifficulty = -1;
}

bool CGameSettings::MirrorsWith(bool bNoMirror, bool bAskGameMode) const {
  if (bNoMirror) return false;
  const IGameSessionLink& link = XxxGameSessionLink();
  if (!link.IsSessionSettings(this) || !link.IsCustomGame() || !link.IsLocalSetup()) return false;
  return !bAskGameMode || link.GetGameMode() == 0;
}

bool CGameSettings::IsMirrored() const { return MirrorsWith(false, false); }

void CGameSettings::Mirror(const char* pszVariable, int iValue) const {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return;
  const int index = console->FindVariable(pszVariable);
  if (index > 0) console->SetVariable(index, "%d", iValue);
}

void CGameSettings::MirrorText(const char* pszVariable, const char* pszText) const {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return;
  const int index = console->FindVariable(pszVariable);
  if (index > 0) console->SetVariable(index, "%s", pszText != nullptr ? pszText : "");
}

void CGameSettings::UpdateTeamCount() const {
  if (!XxxGameSessionLink().IsSessionSettings(this)) return;
  CPlayer::SetTeamGroupCount(m_iNumTeams < kMaxPlayerTeams ? m_iNumTeams : kMaxPlayerTeams);
}

void CGameSettings::SetGameName(const char* pszName, bool bNoMirror) {
  std::memset(m_szGameName, 0, sizeof(m_szGameName));
  if (pszName != nullptr) std::strncpy(m_szGameName, pszName, kGameNameLength);
  if (MirrorsWith(bNoMirror, true)) MirrorText("g_GameName", m_szGameName);
}

void CGameSettings::SetGameDesc(const char* pszDesc, bool bNoMirror) {
  m_strGameDesc = pszDesc != nullptr ? pszDesc : "";
  if (MirrorsWith(bNoMirror, true)) MirrorText("g_GameDesc", m_strGameDesc.GetText());
}

void CGameSettings::SetPrivateGame(bool bPrivate, bool bNoMirror) {
  m_bPrivateGame = bPrivate;
  if (MirrorsWith(bNoMirror, true)) Mirror("g_PrivateGame", bPrivate ? 1 : 0);
}

void CGameSettings::SetType(int iType, bool bNoMirror) {
  m_iType = XxxCorrectGameType(iType);
  if (MirrorsWith(bNoMirror, true)) Mirror("g_Type", m_iType);
}

void CGameSettings::SetNumTeams(int iNumTeams, bool bNoMirror) {
  m_iNumTeams = XxxCorrectNumTeams(iNumTeams);
  UpdateTeamCount();
  if (MirrorsWith(bNoMirror, true)) Mirror("g_NumTeams", m_iNumTeams);
}

void CGameSettings::SetSpeed(int iSpeed, bool bNoMirror) {
  m_iSpeed = XxxCorrectSpeed(iSpeed);
  // The speed changes in saved games too.
  if (MirrorsWith(bNoMirror, false)) Mirror("g_Speed", m_iSpeed);
}

void CGameSettings::SetObservers(int iObservers, bool bNoMirror) {
  m_iObservers = XxxCorrectObservers(iObservers);
  if (MirrorsWith(bNoMirror, true)) Mirror("g_Observers", m_iObservers);
}

void CGameSettings::SetVisibility(int iVisibility, bool bNoMirror) {
  m_iVisibility = XxxCorrectVisibility(iVisibility);
  if (MirrorsWith(bNoMirror, true)) Mirror("g_Visibility", m_iVisibility);
}

void CGameSettings::SetFullSharedUnitControl(bool bOn, bool bNoMirror) {
  m_bFullSharedUnitControl = bOn;
  if (MirrorsWith(bNoMirror, true)) Mirror("g_FullSharedUnitControl", bOn ? 1 : 0);
}

void CGameSettings::SetLockTeams(bool bOn, bool bNoMirror) {
  m_bLockTeams = bOn;
  if (m_iType != 2 && MirrorsWith(bNoMirror, true)) Mirror("g_LockTeams", bOn ? 1 : 0);
}

void CGameSettings::CopyFrom(const CGameSettings& other) {
  if (&other == this) return;
  SetGameName(other.m_szGameName);
  SetGameDesc(other.m_strGameDesc.GetText());
  SetPrivateGame(other.m_bPrivateGame);
  SetType(other.m_iType);
  SetNumTeams(other.m_iNumTeams);
  SetSpeed(other.m_iSpeed);
  SetObservers(other.m_iObservers);
  SetVisibility(other.m_iVisibility);
  SetFullSharedUnitControl(other.m_bFullSharedUnitControl);
  SetLockTeams(other.m_bLockTeams);
  m_iDifficulty = other.m_iDifficulty;
}

void CGameSettings::ResetDefaults(const CGameFile* pFile) {
  const IGameSessionLink& link = XxxGameSessionLink();
  int type, numTeams, speed, observers, visibility;
  bool fullShared, lockTeams;
  if (link.IsCustomGame()) {
    if (link.IsMultiplayer()) {
      type = SettingsVariableInt("g_Type", 1);
      observers = SettingsVariableInt("g_Observers", 1);
    } else {
      type = 1;
      observers = 2;
    }
    numTeams = SettingsVariableInt("g_NumTeams", 2);
    speed = SettingsVariableInt("g_Speed", 2);
    visibility = SettingsVariableInt("g_Visibility", 1);
    fullShared = SettingsVariableInt("g_FullSharedUnitControl", 0) != 0;
    lockTeams = SettingsVariableInt("g_LockTeams", 1) != 0;
  } else {
    const bool campaign = link.IsCampaign();
    type = campaign ? 0 : 1;
    speed = campaign ? 2 : 3;
    visibility = campaign ? 0 : 1;
    numTeams = 2;
    observers = 0;
    fullShared = false;
    lockTeams = true;
  }
  m_iType = XxxCorrectGameType(type);
  m_iNumTeams = XxxCorrectNumTeams(numTeams);
  m_iSpeed = XxxCorrectSpeed(speed);
  m_iObservers = XxxCorrectObservers(observers);
  m_iVisibility = XxxCorrectVisibility(visibility);
  m_bFullSharedUnitControl = fullShared;
  m_bLockTeams = lockTeams;
  UpdateTeamCount();
  Validate(pFile);
}

void CGameSettings::Validate(const CGameFile* pFile) {
  if (pFile == nullptr || !pFile->HasScenarioInfo()) return;
  if (m_iType == 2 && pFile->GetScenarioPlayerCount() < 3) m_iType = 1;
  if (!pFile->ScenarioFixesSettings()) return;
  m_iType = 0;
  if (m_iObservers < 0 || m_iObservers > 3 || !pFile->IsObserversAllowed(m_iObservers)) {
    int mode = 0;
    for (int i = 0; i <= 3; ++i) {
      if (pFile->IsObserversAllowed(i)) {
        mode = i;
        break;
      }
    }
    SetObservers(mode);
  }
  if (m_iVisibility < 0 || m_iVisibility > 2 || !pFile->IsVisibilityAllowed(m_iVisibility)) {
    int mode = 0;
    for (int i = 0; i <= 2; ++i) {
      if (pFile->IsVisibilityAllowed(i)) {
        mode = i;
        break;
      }
    }
    SetVisibility(mode);
  }
}

void CGameSettings::Serialize(IPropertyArchive& archive) const {
  archive.WriteString(kSettingsIdGameName, "GameName", m_szGameName);
  archive.WriteString(kSettingsIdGameDesc, "GameDesc", m_strGameDesc);
  archive.WriteBool(kSettingsIdPrivateGame, "PrivateGame", m_bPrivateGame);
  archive.WriteInt8(kSettingsIdType, "Type", static_cast<signed char>(m_iType));
  archive.WriteInt8(kSettingsIdNumTeams, "NumTeams", static_cast<signed char>(m_iNumTeams));
  archive.WriteInt8(kSettingsIdSpeed, "Speed", static_cast<signed char>(m_iSpeed));
  archive.WriteInt8(kSettingsIdObservers, "Observers", static_cast<signed char>(m_iObservers));
  archive.WriteInt8(kSettingsIdVisibility, "Visibility", static_cast<signed char>(m_iVisibility));
  archive.WriteBool(kSettingsIdFullShared, "FullSharedUnitControl", m_bFullSharedUnitControl);
  archive.WriteBool(kSettingsIdLockTeams, "LockTeams", m_bLockTeams);
  archive.WriteInt8(kSettingsIdDifficulty, "Difficulty", static_cast<signed char>(m_iDifficulty));
}

void CGameSettings::Read(IPropertyArchive& archive) {
  Clear();
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kSettingsIdGameName: archive.ReadText(m_szGameName, sizeof(m_szGameName)); break;
      case kSettingsIdGameDesc: archive.ReadString(m_strGameDesc); break;
      case kSettingsIdPrivateGame: m_bPrivateGame = archive.ReadBool(); break;
      case kSettingsIdType: m_iType = XxxCorrectGameType(archive.ReadInt8()); break;
      case kSettingsIdNumTeams: m_iNumTeams = XxxCorrectNumTeams(archive.ReadInt8()); break;
      case kSettingsIdSpeed: m_iSpeed = XxxCorrectSpeed(archive.ReadInt8()); break;
      case kSettingsIdObservers: m_iObservers = XxxCorrectObservers(archive.ReadInt8()); break;
      case kSettingsIdVisibility: m_iVisibility = XxxCorrectVisibility(archive.ReadInt8()); break;
      case kSettingsIdFullShared: m_bFullSharedUnitControl = archive.ReadBool(); break;
      case kSettingsIdLockTeams: m_bLockTeams = archive.ReadBool(); break;
      case kSettingsIdDifficulty: m_iDifficulty = archive.ReadInt8(); break;
      default: archive.Skip(); break;
    }
  }
  UpdateTeamCount();
}

DWORD CGameSettings::RegisterConsoleVariables() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return XXX_E_FAIL;
  DWORD result = XXX_OK;
  for (const SSettingsVariable& v : kSettingsVariables)
    result = console->RegisterVariable(v.pszName, v.pszDefault, kSettingsVariableFlags, nullptr, nullptr, nullptr);
  return result;
}

const char* CGameSettings::GetGameTypeKey(int iType) {
  switch (iType) {
    case 0: return "GameSettings.Type.USS.Name";
    case 1: return "GameSettings.Type.Melee.Name";
    case 2: return "GameSettings.Type.TeamMelee.Name";
    default: return "";
  }
}

const char* CGameSettings::GetObserversKey(int iObservers) {
  switch (iObservers) {
    case 0: return "GameSettings.Observers.None.Name";
    case 1: return "GameSettings.Observers.OnDefeat.Name";
    case 2: return "GameSettings.Observers.Full.Name";
    case 3: return "GameSettings.Observers.Referees.Name";
    default: return "";
  }
}

const char* CGameSettings::GetVisibilityKey(int iVisibility) {
  switch (iVisibility) {
    case 0: return "GameSettings.Visibility.HideTerrain.Name";
    case 1: return "GameSettings.Visibility.MapExplored.Name";
    case 2: return "GameSettings.Visibility.AlwaysVisible.Name";
    default: return "";
  }
}

std::string CGameSettings::GetSpeedKey(int iSpeed) {
  return "GameSettings.Speed." + std::to_string(static_cast<long long>(iSpeed) + 1) + ".Name";
}

std::string CGameSettings::GetDifficultyKey(int iDifficulty) {
  if (iDifficulty < 0 || iDifficulty > 2) return std::string();
  return "GameSettings.Difficulty." + std::to_string(iDifficulty + 1) + ".Name";
}

std::string CGameSettings::GetGameTypeName(int iType) { return SettingsLookup(GetGameTypeKey(iType)); }
std::string CGameSettings::GetObserversName(int iObservers) { return SettingsLookup(GetObserversKey(iObservers)); }
std::string CGameSettings::GetVisibilityName(int iVisibility) {
  return SettingsLookup(GetVisibilityKey(iVisibility));
}
std::string CGameSettings::GetSpeedName(int iSpeed) { return SettingsLookup(GetSpeedKey(iSpeed).c_str()); }
std::string CGameSettings::GetDifficultyName(int iDifficulty) {
  return SettingsLookup(GetDifficultyKey(iDifficulty).c_str());
}
