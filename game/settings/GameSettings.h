// The options a game is played with: name, description, privacy, type,
// teams, speed, observers, visibility, shared unit control, team locking
// and difficulty. Setters correct values outside their ranges; the
// session's record (IGameSessionLink::SetSessionSettings) mirrors its
// changes into the "g_" console variables of a custom game set up here.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CGameFile;
class IPropertyArchive;

inline constexpr int kGameNameLength = 256;

class CGameSettings {
 public:
  CGameSettings();
  CGameSettings(const CGameSettings&) = delete;
  CGameSettings& operator=(const CGameSettings&) = delete;

  void Clear();

  void SetGameName(const char* pszName, bool bNoMirror = false);
  void SetGameDesc(const char* pszDesc, bool bNoMirror = false);
  void SetPrivateGame(bool bPrivate, bool bNoMirror = false);
  void SetType(int iType, bool bNoMirror = false);
  void SetNumTeams(int iNumTeams, bool bNoMirror = false);
  void SetSpeed(int iSpeed, bool bNoMirror = false);
  void SetObservers(int iObservers, bool bNoMirror = false);
  void SetVisibility(int iVisibility, bool bNoMirror = false);
  void SetFullSharedUnitControl(bool bOn, bool bNoMirror = false);
  void SetLockTeams(bool bOn, bool bNoMirror = false);
  void SetDifficulty(int iDifficulty) { m_iDifficulty = iDifficulty; }

  const char* GetGameName() const { return m_szGameName; }
  const CXxxString& GetGameDesc() const { return m_strGameDesc; }
  bool IsPrivateGame() const { return m_bPrivateGame; }
  int GetType() const { return m_iType; }
  int GetNumTeams() const { return m_iNumTeams; }
  int GetSpeed() const { return m_iSpeed; }
  int GetObservers() const { return m_iObservers; }
  int GetVisibility() const { return m_iVisibility; }
  bool IsFullSharedUnitControl() const { return m_bFullSharedUnitControl; }
  bool IsLockTeams() const { return m_bLockTeams; }
  int GetDifficulty() const { return m_iDifficulty; }

  // The session's record in a custom game whose set-up is made here (no
  // staging room, or this machine hosts it); the game mode is not asked.
  bool IsMirrored() const;

  void CopyFrom(const CGameSettings& other);
  // Defaults of a new game (custom game from the console variables,
  // campaign and tutorial fixed), then Validate; the file may be null.
  void ResetDefaults(const CGameFile* pFile);
  // Adapts the record to the scenario of the file (may be null).
  void Validate(const CGameFile* pFile);

  void Serialize(IPropertyArchive& archive) const;
  // Clear, then the values of the block; unknown ids are skipped. Errors of
  // the archive pass on as its exceptions.
  void Read(IPropertyArchive& archive);

  // Registers the ten "g_" variables; the last registration's result.
  static DWORD RegisterConsoleVariables();

  // Display-name keys; an unknown value has the empty key.
  static const char* GetGameTypeKey(int iType);
  static const char* GetObserversKey(int iObservers);
  static const char* GetVisibilityKey(int iVisibility);
  static std::string GetSpeedKey(int iSpeed);
  static std::string GetDifficultyKey(int iDifficulty);
  // The keys looked up in the session's text table.
  static std::string GetGameTypeName(int iType);
  static std::string GetObserversName(int iObservers);
  static std::string GetVisibilityName(int iVisibility);
  static std::string GetSpeedName(int iSpeed);
  static std::string GetDifficultyName(int iDifficulty);

 private:
  // The mirror condition with or without the game mode.
  bool MirrorsWith(bool bNoMirror, bool bAskGameMode) const;
  void Mirror(const char* pszVariable, int iValue) const;
  void MirrorText(const char* pszVariable, const char* pszText) const;
  // The player table's team count follows the session's record.
  void UpdateTeamCount() const;

  char m_szGameName[kGameNameLength + 1];
  CXxxString m_strGameDesc;
  bool m_bPrivateGame;
  int m_iType;
  int m_iNumTeams;
  int m_iSpeed;
  int m_iObservers;
  int m_iVisibility;
  bool m_bFullSharedUnitControl;
  bool m_bLockTeams;
  int m_iDifficulty;
};

// Corrections of values outside their ranges.
int XxxCorrectGameType(int iType);
int XxxCorrectNumTeams(int iNumTeams);
int XxxCorrectSpeed(int iSpeed);
int XxxCorrectObservers(int iObservers);
int XxxCorrectVisibility(int iVisibility);
