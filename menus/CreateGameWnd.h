// The create-game window: where a player picks the game file to play (a
// scenario, a campaign, a saved game or a replay), sees its preview, edits
// the settings as a host and then either starts at once (a single-player
// saved game or replay) or opens the staging room of the new game. Three
// windows for the program's life: single player, LAN and internet. Which
// kind of file they offer is one request shared by the three, set by the
// screen that opens a window (SetMode) before showing it.
#pragma once

#include <functional>
#include <string>

#include "game/dialogs/GameFileListInsert.h"
#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiFileList.h"
#include "menus/GamePreviewPanel.h"
#include "menus/GameSettingsPanel.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "menus/TabControl.h"
#include "net/StagingRoomMgr.h"

class CGameFile;
class CGuiLabel;
class CStagingRoomMgr;
class GameModeParams;

inline constexpr char CREATEGAME_SINGLE_LAYOUT[] = "Gui\\SinglePlayerCreateGameMenu1280.xml";
inline constexpr char CREATEGAME_LAN_LAYOUT[] = "Gui\\LanCreateGameMenu1280.xml";
inline constexpr char CREATEGAME_INET_LAYOUT[] = "Gui\\inet\\InternetCreateGameWnd.xml";

// The sample data set's scenarios: a folder of the data folder's archives,
// named as the data folder's resources name their files.
inline constexpr char CREATEGAME_DATASET_SCENARIOS[] = "Scenarios\\";

// The request's file kinds.
enum : int {
  CREATEGAME_KIND_SCENARIO = 0,
  CREATEGAME_KIND_SAVEDGAME = 1,
  CREATEGAME_KIND_REPLAY = 2,
};

// The window's result codes: nothing usable selected (no file, a folder,
// or a path outside the listed folders); a network saved game without this
// player; a single-player saved game with more than one human.
inline constexpr DWORD CREATEGAME_E_NOFILE = 0x8004A80Eu;
inline constexpr DWORD CREATEGAME_E_NOTINSAVEDGAME = 0x8004A806u;
inline constexpr DWORD CREATEGAME_E_MULTIPLEHUMANS = 0x8004A811u;
// The request's own codes (the failure box's caption and the lobby's
// refusal): scenario, campaign, saved game, replay.
inline constexpr DWORD CREATEGAME_CODE_SCENARIO = 0x8004A808u;
inline constexpr DWORD CREATEGAME_CODE_CAMPAIGN = 0x8004A80Du;
inline constexpr DWORD CREATEGAME_CODE_SAVEDGAME = 0x8004A809u;
inline constexpr DWORD CREATEGAME_CODE_REPLAY = 0x8004A80Au;
// Appended to the request's code in the Create button's tool tip while the
// lobby is not online.
inline constexpr DWORD CREATEGAME_E_NOTONLINE = 0x8004A01Bu;

// What the window asks of the game, the network and the lobby. Unset
// members take the program's own: the game control's InitGame and its game
// file record's Load, CreateGame, the program's staging-room manager, the
// staging-room screens, and no lobby (online).
struct SCreateGameCalls {
  // Inspects the file into the game control's game-file record.
  std::function<DWORD(const char* path, int kind, bool campaign)> loadFile;
  // Creates the game of the file (params: the profile's start parameters,
  // or null).
  std::function<DWORD(const char* path, int kind, GameModeParams* params)> createGame;
  std::function<CStagingRoomMgr*()> roomMgr;
  // The humans of the saved game just inspected.
  std::function<int()> humanCount;
  // Whether this player is a started player of the saved game just
  // inspected (by the lobby name, else the profile's unique id).
  std::function<bool()> localPlayerInSavedGame;
  // True while the lobby exists and is not online.
  std::function<bool()> lobbyOffline;
  // The lobby's player name (internet; unset: the online lobby's own
  // nickname, the profile's name without one).
  std::function<std::string()> lobbyPlayerName;
  // The screens Cancel goes back to, and the staging-room screen of each
  // window (null: the program's).
  std::function<void()> showCustomGameList;
  std::function<void()> showLanDesktop;
};
void SetCreateGameCalls(const SCreateGameCalls& calls);

// The stored game a room opens for: the record's kind, file identifier and
// size, and the file's name (the path's last component).
SStagingStoredGame StoredGameOfRecord(const CGameFile& record, const std::string& path);

// The names one folder of the data folder's archives holds (a folder given
// relative, as "Scenarios\"): its files and its sub-folders, each once,
// without regard to case; true. False, nothing read, for a folder of the
// disk (an absolute path). Without a data folder a relative folder holds
// nothing: it is never looked for in the working folder.
bool ReadDataSetFolder(const char* folder, CGuiFileList::SFound& found);
const SCreateGameCalls& GetCreateGameCalls();

class CCreateGameWnd : public CMenuScreen {
 public:
  CCreateGameWnd(bool singlePlayer, bool internet);
  ~CCreateGameWnd() override;

  // True only where a visible child lies under the point.
  bool HitTest(const SPoint& point) override;
  // Enter with the focus in the file list presses an enabled Create;
  // Escape presses Cancel; only key presses that are not repeats.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  // The shared request.
  static void SetMode(int kind, bool campaign);
  static int GetKind() { return s_nKind; }
  static bool IsCampaignRequest() { return s_bCampaign; }
  static const std::string& GetSelectedPath() { return s_strSelectedPath; }

  void Build();
  void UpdateCreateButton();

  INT OnFileSelected(CGuiItemView* list, CGuiItem* item);
  INT OnFileActivated(CGuiItemView* list, CGuiItem* item);
  INT OnCreate(CGuiButton* button);
  INT OnCancel(CGuiButton* button);
  INT OnTabSelected(INT tab);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);
  INT OnLoggedIn(bool relogon);
  INT OnDisconnected(DWORD code, const char* text);

  // The folders and mask of the request for this window.
  std::string FolderText() const;
  static const char* MaskOfRequest();
  // The request's code (scenario, campaign, saved game, replay).
  static DWORD RequestCode();
  // The creator's name: the lobby's player name in the internet window,
  // else the profile's.
  std::string CreatorName() const;
  // The game name of a LAN or internet game: g_GameName, or the creator's
  // name when it is empty or blank.
  std::string HostGameName() const;

  // What the tests read.
  bool IsBuilt() const { return m_bBuilt; }
  bool IsSinglePlayer() const { return m_bSinglePlayer; }
  bool IsInternet() const { return m_bInternet; }
  DWORD GetLastResult() const { return m_dwLastResult; }
  CGuiFileList* GetFileList() const { return m_pFileList; }
  CGuiButton* GetCreateButton() const { return m_pCreateBtn; }
  CGuiButton* GetCancelButton() const { return m_pCancelBtn; }
  CGuiLabel* GetTitleLabel() const { return m_pTitleLbl; }
  CGuiWindow* GetPreviewWindow(int index) const { return m_apPreviews[index]; }
  CGamePreviewPanel& GetPreviewPanel() { return m_Preview; }
  CGameSettingsPanel& GetSettingsPanel() { return m_Settings; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  CTabControl& GetTabControl() { return m_Tabs; }
  INT GetFileTab() const { return m_nFileTab; }
  INT GetSettingsTab() const { return m_nSettingsTab; }
  const std::string& GetGameName() const { return m_strGameName; }
  const std::string& GetGameDesc() const { return m_strGameDesc; }

  // The preview windows' names: scenario, saved game, replay, campaign.
  static const char* const kPreviewNames[4];

 private:
  void ShowFailure(DWORD code);
  void AfterFailedSelection();
  void TakeFileSettings(const CGameFile& file);
  void ShowStagingRoom();

  static int s_nKind;
  static bool s_bCampaign;
  static std::string s_strSelectedPath;

  bool m_bBuilt = false;
  bool m_bSinglePlayer;
  bool m_bInternet;
  DWORD m_dwLastResult = CREATEGAME_E_NOFILE;
  std::string m_strGameName;
  std::string m_strGameDesc;
  CGuiLabel* m_pTitleLbl = nullptr;
  CGuiFileList* m_pFileList = nullptr;
  CGuiButton* m_pCreateBtn = nullptr;
  CGuiButton* m_pCancelBtn = nullptr;
  CGuiWindow* m_pRoot = nullptr;
  CGuiWindow* m_pSettingsWnd = nullptr;
  CGuiWindow* m_pBasicWnd = nullptr;
  CGuiWindow* m_apPreviews[4] = {};
  CGamePreviewPanel m_Preview;
  CGameSettingsPanel m_Settings;
  CGuiObject* m_pCreatorLbl = nullptr;
  CTabControl m_Tabs;
  INT m_nFileTab = 0;
  INT m_nSettingsTab = 0;
  CMenuMessageBox m_MessageBox;
  // The scenario-list decorator, bound with the window's single-player flag.
  CGameFileListInsert m_Decorator;
  CGuiItemEventSink m_SelectSink{this, &CCreateGameWnd::OnFileSelected};
  CGuiItemEventSink m_ActivateSink{this, &CCreateGameWnd::OnFileActivated};
  CGuiButtonEventSink m_CreateSink{this, &CCreateGameWnd::OnCreate};
  CGuiButtonEventSink m_CancelSink{this, &CCreateGameWnd::OnCancel};
  CTabSelectedEventSink m_TabSink{this, &CCreateGameWnd::OnTabSelected};
  CMenuMessageBoxEventSink m_BoxSink{this, &CCreateGameWnd::OnMessageBoxClosed};
  CEventSink<INT, bool> m_LoggedInSink{this, &CCreateGameWnd::OnLoggedIn};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CCreateGameWnd::OnDisconnected};
};

// The three windows (made by BuildMenus).
extern CMenuScreen* g_pSinglePlayerCreateGameWnd;
extern CMenuScreen* g_pLanCreateGameWnd;
extern CMenuScreen* g_pInternetCreateGameWnd;
void RegisterCreateGameWnds();
