// The editor of the current game's settings that a screen owns and attaches
// to a settings window of its layout: it finds the window's controls by
// name, fills them from the settings of g_GameControl and the chosen game
// file's restrictions, enables them by the lock rules, and writes every
// change straight through the CGameSettings setters (which mirror them into
// the "g_" console variables as the settings allow). It sends nothing to
// the network and keeps no settings of its own.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiScrollBar.h"

class CGameFile;
class CGameSettings;
class CGuiLabel;
class CGuiTextBox;
class CGuiWindow;

// The fastest speed the speed bar reaches; the longest game name.
inline constexpr DWORD GAMESETTINGSPANEL_MAX_SPEED = 4;
inline constexpr INT GAMESETTINGSPANEL_NAME_LIMIT = 256;
// Team counts without scenario information: 2 up to this.
inline constexpr INT GAMESETTINGSPANEL_TEAM_LIMIT = 6;

class CGameSettingsPanel {
 public:
  CGameSettingsPanel();
  // The bindings disconnect from their controls.
  virtual ~CGameSettingsPanel();
  CGameSettingsPanel(const CGameSettingsPanel&) = delete;
  CGameSettingsPanel& operator=(const CGameSettingsPanel&) = delete;

  // Finds the controls in the window (its whole subtree) and connects the
  // handlers; game kind 0 scenario or campaign, 1 saved game, 2 replay (any
  // other than 0, and a campaign, lock every setting). False, logged and
  // nothing attached when the window lacks a required control (then every
  // call below does nothing and the panel shows nothing).
  bool Attach(CGuiWindow* window, int gameKind, bool campaign);
  bool IsAttached() const { return m_pWindow != nullptr; }
  void Show(bool visible);
  // Stores the file (or none) and fills every control; locked without a
  // file, for another kind than 0 and for a campaign (the speed aside).
  void Refresh(const CGameFile* file);
  // Enables and disables the controls; both flags are kept for the next
  // change of the game type.
  void SetLocked(bool locked, bool lockSpeed);
  // The settings the panel shows and writes (null: the game control's).
  void SetSettings(CGameSettings* settings) { m_pSettings = settings; }

  // Each control again from the current game's settings.
  void FillGameName();
  void FillGameDesc();
  // The types the file allows; ends with FillNumTeams.
  void FillGameType();
  void FillNumTeams();
  void FillSpeed();
  void FillObservers();
  void FillVisibility();
  void RefreshFullSharedUnitControl();
  void RefreshLockTeams();

  // The first line of the name box ("" without one).
  CXxxString GetGameName() const;
  // The description box's lines joined with "\n" ("" without one).
  CXxxString GetGameDesc() const;
  // Every control's value into the current game's settings; type 0 is
  // stored without becoming the remembered default.
  void Apply();

  int GetShownType() const { return m_nShownType; }
  bool IsLocked() const { return m_bLocked; }
  bool IsSpeedLocked() const { return m_bLockSpeed; }
  CGuiWindow* GetWindow() const { return m_pWindow; }

  // The handlers (the bindings call them through the class's table, so a
  // screen may override one).
  virtual INT OnBasicOptions(CGuiButton* button);
  virtual INT OnAdvancedOptions(CGuiButton* button);
  virtual INT OnGameTypeChanged(CGuiComboBox* box, const char* text);
  virtual INT OnNumTeamsChanged(CGuiComboBox* box, const char* text);
  virtual INT OnSpeedChanged(CGuiScrollBar* bar, DWORD value);
  virtual INT OnObserversChanged(CGuiComboBox* box, const char* text);
  virtual INT OnVisibilityChanged(CGuiComboBox* box, const char* text);
  virtual INT OnFullSharedUnitControlChanged(CGuiCheckBox* box);
  virtual INT OnLockTeamsChanged(CGuiCheckBox* box);

 protected:
  // Fills an observers or visibility list: the values 0 .. count - 1 the
  // file allows, named by the function; the current value selected when
  // listed, else the first.
  void FillModes(CGuiComboBox* box, int count, bool (CGameFile::*allowed)(int) const, int current,
                 std::string (*name)(int));
  void DisconnectAll();
  void Detach();
  CGameSettings& Settings() const;

  CGameSettings* m_pSettings = nullptr;
  int m_nGameKind = 0;
  int m_nShownType = -1;
  bool m_bCampaign = false;
  bool m_bLocked = false;
  bool m_bLockSpeed = true;
  const CGameFile* m_pGameFile = nullptr;
  CGuiWindow* m_pWindow = nullptr;
  CGuiObject* m_pBasicWnd = nullptr;
  CGuiObject* m_pAdvancedWnd = nullptr;
  CGuiButton* m_pBasicOptionsBtn = nullptr;
  CGuiButton* m_pAdvancedOptionsBtn = nullptr;
  CGuiTextBox* m_pGameNameTxt = nullptr;
  CGuiTextBox* m_pGameDescTxt = nullptr;
  CGuiComboBox* m_pGameTypeCmb = nullptr;
  CGuiComboBox* m_pNumTeamsCmb = nullptr;
  CGuiScrollBar* m_pGameSpeedScr = nullptr;
  CGuiLabel* m_pGameSpeedTagLbl2 = nullptr;
  CGuiComboBox* m_pObserversCmb = nullptr;
  CGuiComboBox* m_pVisibilityCmb = nullptr;
  CGuiCheckBox* m_pFullSharedUnitControlChk = nullptr;
  CGuiCheckBox* m_pLockTeamsChk = nullptr;
  CGuiCheckBox* m_pPrivateGameChk = nullptr;
  CGuiButtonEventSink m_BasicOptionsBinding;
  CGuiButtonEventSink m_AdvancedOptionsBinding;
  CGuiComboEventSink m_GameTypeBinding;
  CGuiComboEventSink m_NumTeamsBinding;
  CGuiScrollBarEventSink m_SpeedBinding;
  CGuiComboEventSink m_ObserversBinding;
  CGuiComboEventSink m_VisibilityBinding;
  CGuiCheckBoxEventSink m_FullSharedUnitControlBinding;
  CGuiCheckBoxEventSink m_LockTeamsBinding;
};
