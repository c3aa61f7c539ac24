// What the game settings, the start parameters and the game files read of
// the running session, reached through one link that the session installs.
// Until it does, the default link answers as a single-player game outside
// any staging room would: session flags and game mode from the player
// table's session view, no multiplayer, no staging room, the folders of the
// start-up state and no profile folder.
#pragma once

#include <string>
#include <vector>

#include "files/XxxFileHeader.h"
#include "platform/win32/Win32Types.h"

class CCampaignEntry;
class CGameSettings;
class CTextTable;

// Session flag bits the settings and the game files read or write.
inline constexpr DWORD kGameSessionCustomGame = 0x1;
inline constexpr DWORD kGameSessionTutorial = 0x2;
inline constexpr DWORD kGameSessionCampaign = 0x100000;

// The session's start data that the "GameControl" entry restores.
struct SGameControlState {
  DWORD dwFlags = 0;
  std::vector<BYTE> startParams;
  const CCampaignEntry* pCampaign = nullptr;
  int iStageIndex = -1;
  LONG iTotalNumGSFrames = 0;
};

class IGameSessionLink {
 public:
  virtual ~IGameSessionLink() = default;

  virtual DWORD GetSessionFlags() const;
  virtual int GetGameMode() const;
  virtual bool IsMultiplayer() const { return false; }
  virtual bool HasStagingRoom() const { return false; }
  virtual bool IsStagingRoomHost() const { return false; }
  // The text table of the display names; none: the keys themselves.
  virtual const CTextTable* GetTexts() const { return nullptr; }
  // Folders, each empty or with a separator at its end.
  virtual std::string GetInstallFolder() const;
  virtual std::string GetDataFolder() const;
  virtual std::string GetSaveFolder() const;
  // The current profile's folder; the default profile has none.
  virtual std::string GetProfileFolder() const;
  // The program's and the scenario editor's application records.
  virtual const CXxxAppInfo& GetAppInfo() const;
  virtual const CXxxAppInfo& GetEditorAppInfo() const;
  // The start data the "GameControl" entry restores.
  virtual SGameControlState& GetControlState() { return m_ControlState; }

  // The record that the session owns; only it mirrors into the console.
  void SetSessionSettings(CGameSettings* pSettings) { m_pSessionSettings = pSettings; }
  bool IsSessionSettings(const CGameSettings* pSettings) const {
    return pSettings != nullptr && pSettings == m_pSessionSettings;
  }
  bool IsCustomGame() const { return (GetSessionFlags() & kGameSessionCustomGame) != 0; }
  bool IsCampaign() const { return (GetSessionFlags() & kGameSessionCampaign) != 0; }
  // No staging room, or this machine hosts it.
  bool IsLocalSetup() const { return !HasStagingRoom() || IsStagingRoomHost(); }

 private:
  CGameSettings* m_pSessionSettings = nullptr;
  SGameControlState m_ControlState;
};

// The installed link (never null); installing null brings the default back.
IGameSessionLink& XxxGameSessionLink();
void XxxSetGameSessionLink(IGameSessionLink* pLink);
