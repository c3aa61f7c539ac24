// The staging room: the screen on which the players of a game gather before
// it starts. One row per player slot (type or name, nation, team, colour,
// handicap, game-file transfer), team header rows in team-melee games, the
// settings panel, the game preview, Start and Cancel. The screen shows what
// the staging-room manager holds and never writes a player record: every
// change is a player key request to the manager, whose host judges it by
// the same rules that enable the boxes here (net/StagingRules.h).
//
// One class, three screens for the program's life: the skirmish room, the
// LAN room and the internet room (a panel of the internet main menu).
#pragma once

#include <functional>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/GamePreviewPanel.h"
#include "menus/GameSettingsPanel.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "menus/TabControl.h"
#include "net/StagingRules.h"

class CGuiLabel;
class CGuiProgressBar;
class CPlayer;
class CStagingRoomMgr;
class CW3Texture;

inline constexpr char STAGINGROOM_LAN_LAYOUT[] = "Gui\\LanStagingRoomMenu1280.xml";
inline constexpr char STAGINGROOM_INET_LAYOUT[] = "Gui\\inet\\InternetStagingRoomWnd.xml";
inline constexpr char STAGINGROOM_FORCE_LAYOUT[] = "Gui\\ForceWnd.xml";
inline constexpr char STAGINGROOM_INET_FORCE_LAYOUT[] = "Gui\\inet\\ForceWnd.xml";
inline constexpr char STAGINGROOM_ROW_LAYOUT[] = "Gui\\PlayerSettingsWnd.xml";
inline constexpr char STAGINGROOM_INET_ROW_LAYOUT[] = "Gui\\inet\\CustomPlayer.xml";
inline constexpr int STAGINGROOM_TEAM_ROWS = 6;
inline constexpr int STAGINGROOM_PLAYER_ROWS = 12;
// The colour escapes of the combo entries: byte 8 and eight hex digits.
inline constexpr char STAGINGROOM_WHITE[] = "\b00ffffff";
inline constexpr char STAGINGROOM_GREY[] = "\b00808080";
inline constexpr int STAGINGROOM_ESCAPE_LENGTH = 9;
// The coloured "> " before a team leader's name.
inline constexpr char STAGINGROOM_LEADER_MARK[] = "\b0066ccff> \bffffffff";
inline constexpr int STAGINGROOM_LEADER_MARK_LENGTH = 20;
// A cell of the colour swatch texture.
inline constexpr int STAGINGROOM_SWATCH_CELL = 7;
// The result a left room is closed with.
inline constexpr DWORD STAGINGROOM_LEAVE_RESULT = 0x00048000u;

// What the internet screens give the internet room: a chat tab of the game
// in the internet chat window and the room's place as the internet main
// menu's panel. Until the online screens fill it in, a stand-in that does
// nothing.
class IInternetScreens {
 public:
  virtual ~IInternetScreens() = default;
  // A new chat tab (its id; 0 none).
  virtual INT AddChatTab(const char* title, const char* tooltip) = 0;
  virtual void RemoveChatTab(INT tab) = 0;
  virtual void UpdateCloseButton(INT tab) = 0;
  // The screen becomes the internet main menu's current panel (null: it
  // forgets it).
  virtual void SetCurrentPanel(CGuiObject* screen) = 0;
  // The chat panel of a tab (null: none), whose sent event carries what
  // the player typed into the tab.
  virtual CInternetMainChatPanel* ChatTabPanel(INT tab) {
    (void)tab;
    return nullptr;
  }
};

// The internet main menu's lobby events the internet room listens to: the
// login (the relogon flag), the lost connection (code, text) and leaving
// the lobby. The internet main menu raises them once it exists.
struct SInternetMainMenuEvents {
  CEventSinkList<INT, bool> m_LoggedIn;
  CEventSinkList<INT, DWORD, const char*> m_Disconnected;
  CEventSinkList<INT> m_LeavingLobby;
};
SInternetMainMenuEvents& InternetMainMenuEvents();
// The internet screens in use (null: the stand-in).
void SetInternetScreens(IInternetScreens* screens);
IInternetScreens& GetInternetScreens();

// Where the staging room goes when it is left, and the game it ends. Unset
// members do nothing; endGame unset ends the game control's game.
struct SStagingRoomExits {
  // The screens a started game returns to (unset or null: the main menu).
  std::function<CMenuScreen*()> singlePlayerMenu;
  std::function<CMenuScreen*()> lanDesktop;
  std::function<CMenuScreen*()> internetMainMenu;
  // The main-loop phase a started game asks for (unset: RequestMainPhase).
  std::function<void(int phase, CMenuScreen* returnScreen)> requestPhase;
  std::function<void()> showLanDesktop;
  std::function<void()> showSkirmishCreate;
  std::function<void()> showInternetCreate;
  std::function<void()> showInternetGameList;
  std::function<void()> endGame;
};
void SetStagingRoomExits(const SStagingRoomExits& exits);
const SStagingRoomExits& GetStagingRoomExits();

// What the internet room's start posts to the statistics web page; until the
// lobby fills it in, nothing.
void SetStagingStatisticsPost(std::function<void(const char* page)> post);

// Chat line colours and the countdown's times.
inline constexpr DWORD STAGINGROOM_NAME_COLOR = 0xFFE6C054u;
inline constexpr DWORD STAGINGROOM_TEXT_COLOR = 0xFFFFFFFEu;
inline constexpr char STAGINGROOM_EVENT_PREFIX[] = "\bff888888* ";
inline constexpr char STAGINGROOM_COUNT_PREFIX[] = "\bffff3333* ";
inline constexpr int STAGINGROOM_CHAT_LIMIT = 500;
inline constexpr DWORD STAGINGROOM_COUNTDOWN_MS = 5000;
inline constexpr DWORD STAGINGROOM_LOCK_MS = 2500;
inline constexpr DWORD STAGINGROOM_WAITING_MS = 8000;
inline constexpr DWORD STAGINGROOM_CANCEL_AGAIN_MS = 20000;

// A team header row: the team's name on a button that takes the team.
class CForceWnd : public CGuiWindow {
 public:
  CForceWnd();
  ~CForceWnd() override;
  BYTE m_ucTeam = 0;
  // The record last shown as the team's leader (null: none yet).
  CPlayer* m_pLeader = nullptr;
  CGuiButton* m_pNameBtn = nullptr;
};

// A player row: the controls its layout holds (any may be missing).
class CPlayerSettingsWnd : public CGuiWindow {
 public:
  CPlayerSettingsWnd();
  ~CPlayerSettingsWnd() override;
  BYTE m_ucSlot = 0;
  INT m_nTeamIndex = 0;
  INT m_nTeamPos = 0;
  CGuiLabel* m_pFilesLbl = nullptr;
  CGuiProgressBar* m_pFilesBar = nullptr;
  CGuiComboBox* m_pTypeCmb = nullptr;
  CGuiComboBox* m_pNationCmb = nullptr;
  CGuiComboBox* m_pTeamCmb = nullptr;
  CGuiComboBox* m_pColorCmb = nullptr;
  CGuiComboBox* m_pHandicapCmb = nullptr;
};

class CStagingRoomMenu;

// The room's settings panel: the host's changes are not written but sent to
// the room as game keys; each control then shows the room's value again
// until the room confirms the change.
class CStagingRoomSettingsPanel : public CGameSettingsPanel {
 public:
  explicit CStagingRoomSettingsPanel(CStagingRoomMenu* screen) : m_pScreen(screen) {}
  INT OnGameTypeChanged(CGuiComboBox* box, const char* text) override;
  INT OnNumTeamsChanged(CGuiComboBox* box, const char* text) override;
  INT OnSpeedChanged(CGuiScrollBar* bar, DWORD value) override;
  INT OnObserversChanged(CGuiComboBox* box, const char* text) override;
  INT OnVisibilityChanged(CGuiComboBox* box, const char* text) override;
  INT OnFullSharedUnitControlChanged(CGuiCheckBox* box) override;
  INT OnLockTeamsChanged(CGuiCheckBox* box) override;
  CGuiComboBox* GetGameTypeBox() const { return m_pGameTypeCmb; }
  CGuiComboBox* GetNumTeamsBox() const { return m_pNumTeamsCmb; }
  CGuiScrollBar* GetSpeedBar() const { return m_pGameSpeedScr; }
  CGuiComboBox* GetObserversBox() const { return m_pObserversCmb; }
  CGuiComboBox* GetVisibilityBox() const { return m_pVisibilityCmb; }
  CGuiCheckBox* GetSharedControlBox() const { return m_pFullSharedUnitControlChk; }
  CGuiCheckBox* GetLockTeamsBox() const { return m_pLockTeamsChk; }

 private:
  CStagingRoomMgr* Mgr() const;
  CStagingRoomMenu* m_pScreen;
};

class CStagingRoomMenu : public CMenuScreen {
 public:
  CStagingRoomMenu(bool skirmish, bool internet);
  ~CStagingRoomMenu() override;

  bool HitTest(const SPoint& point) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  // Binds the screen to the manager's current room (null: the program's
  // manager); called right before the screen is shown.
  void AttachToRoom(CStagingRoomMgr* mgr = nullptr);
  void SelectPreview();

  // ---- Rows.
  void FillRows();
  void UpdatePlayerRow(CPlayer* record);
  void RefreshRows(CPlayer* record);
  void OnPlayerKeyChanged(CPlayer* record, int key, const char* now, const char* old);
  void SetTypeText(CPlayerSettingsWnd* row, const char* text);

  // ---- Who may change what.
  void UpdateTypeEnabled(CPlayer* record);
  void UpdateNationEnabled(CPlayer* record);
  void UpdateTeamEnabled(CPlayer* record);
  void UpdateColorEnabled(CPlayer* record);
  void UpdateHandicapEnabled(CPlayer* record);
  void UpdateAllEnabled(CPlayer* record);
  void UpdateTeamButtons();
  // The role of this machine's player in the room.
  SStagingRole LocalRole() const;

  // ---- The handlers.
  INT OnTypeChanged(CGuiComboBox* box, const char* text);
  INT OnNationChanged(CGuiComboBox* box, const char* text);
  INT OnTeamChanged(CGuiComboBox* box, const char* text);
  INT OnColorChanged(CGuiComboBox* box, const char* text);
  INT OnHandicapChanged(CGuiComboBox* box, const char* text);
  INT OnTeamHeaderClicked(CGuiButton* button);
  INT OnCancel(CGuiButton* button);
  INT OnChatEnter(CGuiTextBox* box, const char* text);
  INT OnTabSelected(INT tab);
  INT OnChatSendClicked(CGuiButton* button);
  INT OnStart(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);
  // The manager's signals.
  INT OnRoomError(CStagingRoomMgr* mgr, DWORD code, const char* detail);
  INT OnRoomPlayerKeyChanged(CStagingRoomMgr* mgr, CPlayer* record, int key, const char* now, const char* old);
  INT OnRoomPlayerKeysChanged(CStagingRoomMgr* mgr, CPlayer* record, int count, const int* keys,
                              const char* const* texts);
  INT OnRoomPlayerJoined(CStagingRoomMgr* mgr, CPlayer* record);
  INT OnRoomPlayerLeft(CStagingRoomMgr* mgr, CPlayer* record, DWORD code, const char* text);
  INT OnRoomCountdown(CStagingRoomMgr* mgr, DWORD ms);
  INT OnRoomCountdownCancelled(CStagingRoomMgr* mgr);
  INT OnRoomChatMessage(CStagingRoomMgr* mgr, CPlayer* sender, const char* text);
  INT OnRoomGameKeyChanged(CStagingRoomMgr* mgr, int key, const char* now, const char* old);
  INT OnRoomGameKeysChanged(CStagingRoomMgr* mgr, int count, const int* keys, const char* const* texts);
  INT OnRoomRelayResult(CStagingRoomMgr* mgr, DWORD code);
  INT OnRoomRelayLost(CStagingRoomMgr* mgr, DWORD code);
  INT OnRoomGameStarts(CStagingRoomMgr* mgr);
  INT OnRoomReportFailed(CStagingRoomMgr* mgr);
  INT OnRoomGameCreated();
  INT OnNothing(CStagingRoomMgr* mgr);
  // The internet main menu's events and the chat tab's send.
  INT OnMainMenuLoggedIn(bool relogon);
  INT OnMainMenuDisconnected(DWORD code, const char* text);
  INT OnMainMenuLeavingLobby();
  INT OnTabChatSent(const char* text, INT length);

  // ---- The room's chat.
  // Kind 1 an event line, 2 a chat message.
  void AddChatLine(int kind, const char* text);
  void AddChatMessage(const char* name, DWORD nameColor, const char* text, DWORD textColor);
  void OnChatMessage(CPlayer* sender, const char* text);
  INT SendChat();
  void SendTabChat(const char* text);
  void OnPlayerJoined(CPlayer* record);
  void OnPlayerLeft(CPlayer* record, DWORD code, const char* detail);
  void OnRelayConnected(DWORD code);
  void OnRelayLost(DWORD code);
  void OnLobbyLoggedIn(bool relogon);
  void OnLobbyDisconnected(DWORD code, const char* text);
  void OnReportFailed();
  void OnGameKeyChanged(int key, const char* now, const char* old);
  CGuiTextBox* GetChatOutput() const { return m_pChatOutputBox; }
  CGuiTextBox* GetChatInput() const { return m_pChatInputBox; }
  CStagingRoomSettingsPanel& GetSettingsPanel() { return m_SettingsPanel; }

  // ---- The start.
  void UpdateStartState();
  void OnCountdownStarted(DWORD ms);
  INT OnCountdownTick();
  void OnCountdownCanceled();
  void OnGameStart();
  bool ConditionsMet() const { return m_bConditionsMet; }
  bool StartAllowed() const { return m_bStartAllowed; }
  const std::string& StartErrorKey() const { return m_strStartErrorKey; }

  // ---- What the tests read.
  bool IsBuilt() const { return m_bBuilt; }
  bool IsShown() const { return m_bShown; }
  bool IsSkirmish() const { return m_bSkirmish; }
  bool IsInternet() const { return m_bInternet; }
  bool LeavesAfterBox() const { return m_bLeaveAfterBox; }
  bool IsEditable() const { return m_bEditable; }
  void SetEditable(bool editable);
  int GetFirstSlot() const { return m_nFirstSlot; }
  int GetLastSlot() const { return m_nLastSlot; }
  int GetTeamRowCount() const { return m_nTeamRowCount; }
  CForceWnd* GetTeamRow(int i) const { return m_apTeamRows[i]; }
  CPlayerSettingsWnd* GetPlayerRow(int i) const { return m_apPlayerRows[i]; }
  // The row showing the record (null: none).
  CPlayerSettingsWnd* RowOf(const CPlayer* record) const;
  CGuiButton* GetStartButton() const { return m_pStartBtn; }
  CGuiButton* GetCancelButton() const { return m_pCancelBtn; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  CW3Texture* GetSwatchTexture() const { return m_pSwatchTexture; }
  const std::vector<CW3Texture*>& GetSwatchFrames() const { return m_SwatchFrames; }
  CGuiWindow* GetPreviewWindow(int kind) const { return m_apPreviews[kind]; }
  CStagingRoomMgr* GetMgr() const { return m_pMgr; }
  // How often each row was redrawn, whole or for one reported key.
  int GetRowUpdateCount(int row) const { return m_anRowUpdates[row]; }
  INT GetChatTab() const { return m_nChatTab; }
  CInternetMainChatPanel* GetChatTabPanel() const { return m_pChatTabPanel; }

 private:
  void BuildLayout();
  void BuildSwatches();
  void ReleaseSwatches();
  void BindRoom();
  void UnbindRoom();
  void FillTypeBox(CPlayerSettingsWnd* row, CPlayer* p);
  // The type box and its shown text from the record, and its enabled state.
  void RefreshType(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshFiles(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshNation(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshTeam(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshColor(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshHandicap(CPlayerSettingsWnd* row, CPlayer* p);
  void RefreshLeaderMarks();
  void RefreshTeamComputerEntries(CPlayer* p);
  void AddColorEntry(CGuiComboBox* box, int color);
  void Leave();
  CPlayer* Record(int slot) const;
  CPlayer* RecordOfBox(CGuiComboBox* box) const;
  CPlayerSettingsWnd* RowOfBox(CGuiComboBox* box) const;
  int GameType() const;
  int GameKind() const;
  bool IsHost() const;
  bool IsTeamMeleeNewGame() const { return GameKind() == 0 && GameType() == 2; }
  void ApplyEnabled(CGuiComboBox* box, CPlayer* p, int key);
  std::string TypeEntryText(int difficulty) const;

  bool m_bBuilt = false;
  bool m_bShown = false;
  bool m_bLeaveAfterBox = false;
  INT m_nLastCountdownMs = 0;
  bool m_bEditable = true;
  bool m_bWaitingShown = false;
  bool m_bConditionsMet = false;
  bool m_bStartAllowed = false;
  int m_nFirstSlot = 0;
  int m_nLastSlot = 11;
  bool m_bSkirmish = false;
  bool m_bInternet = false;
  CGuiButton* m_pStartBtn = nullptr;
  CGuiButton* m_pCancelBtn = nullptr;
  CGuiObject* m_pPlayersPanel = nullptr;
  int m_nTeamRowCount = 0;
  CForceWnd* m_apTeamRows[STAGINGROOM_TEAM_ROWS] = {};
  CPlayerSettingsWnd* m_apPlayerRows[STAGINGROOM_PLAYER_ROWS] = {};
  CGuiWindow* m_pPreviewRoot = nullptr;
  CGuiWindow* m_pSettingsWnd = nullptr;
  CGuiWindow* m_pBasicWnd = nullptr;
  CGuiWindow* m_apPreviews[4] = {};
  CGamePreviewPanel m_PreviewPanel;
  CGuiObject* m_pAdvancedWnd = nullptr;
  CStagingRoomSettingsPanel m_SettingsPanel{this};
  CGuiObject* m_pChatPanel = nullptr;
  CGuiObject* m_pChatOutput = nullptr;
  CGuiObject* m_pChatInput = nullptr;
  CGuiObject* m_pChatSendBtn = nullptr;
  CGuiTextBox* m_pChatOutputBox = nullptr;
  CGuiTextBox* m_pChatInputBox = nullptr;
  std::string m_strStartErrorKey;
  INT m_nChatTab = 0;
  CInternetMainChatPanel* m_pChatTabPanel = nullptr;
  CTabControl m_Tabs;
  bool m_bHasTabs = false;
  INT m_nPlayersTabId = -1;
  INT m_nSettingsTabId = -1;
  CMenuMessageBox m_MessageBox;
  CW3Texture* m_pSwatchTexture = nullptr;
  std::vector<CW3Texture*> m_SwatchFrames;
  bool m_bReportFailShown = false;
  CStagingRoomMgr* m_pMgr = nullptr;
  int m_anRowUpdates[STAGINGROOM_PLAYER_ROWS] = {};

  CGuiButtonEventSink m_StartSink{this, &CStagingRoomMenu::OnStart};
  CGuiButtonEventSink m_CancelSink{this, &CStagingRoomMenu::OnCancel};
  std::vector<std::unique_ptr<CGuiButtonEventSink>> m_HeaderSinks;
  std::vector<std::unique_ptr<CGuiComboEventSink>> m_ComboSinks;
  CMenuMessageBoxEventSink m_BoxSink{this, &CStagingRoomMenu::OnMessageBoxClosed};
  CEventSink<INT, CStagingRoomMgr*, DWORD, const char*> m_ErrorSink{this, &CStagingRoomMenu::OnRoomError};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, int, const char*, const char*> m_KeySink{
      this, &CStagingRoomMenu::OnRoomPlayerKeyChanged};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, int, const int*, const char* const*> m_KeysSink{
      this, &CStagingRoomMenu::OnRoomPlayerKeysChanged};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*> m_JoinedSink{this, &CStagingRoomMenu::OnRoomPlayerJoined};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, DWORD, const char*> m_LeftSink{this,
                                                                           &CStagingRoomMenu::OnRoomPlayerLeft};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_CountdownSink{this, &CStagingRoomMenu::OnRoomCountdown};
  CEventSink<INT, CStagingRoomMgr*> m_CancelledSink{this, &CStagingRoomMenu::OnRoomCountdownCancelled};
  CEventSink<INT, CStagingRoomMgr*> m_Signal2Sink{this, &CStagingRoomMenu::OnNothing};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, const char*> m_ChatSink{this, &CStagingRoomMenu::OnRoomChatMessage};
  CEventSink<INT, CStagingRoomMgr*> m_Signal6Sink{this, &CStagingRoomMenu::OnNothing};
  CEventSink<INT, CStagingRoomMgr*, int, const int*, const char* const*> m_GameKeysSink{
      this, &CStagingRoomMenu::OnRoomGameKeysChanged};
  CEventSink<INT, CStagingRoomMgr*, int, const char*, const char*> m_GameKeySink{
      this, &CStagingRoomMenu::OnRoomGameKeyChanged};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_RelayResultSink{this, &CStagingRoomMenu::OnRoomRelayResult};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_RelayLostSink{this, &CStagingRoomMenu::OnRoomRelayLost};
  CEventSink<INT, CStagingRoomMgr*> m_Signal13Sink{this, &CStagingRoomMenu::OnNothing};
  CEventSink<INT, CStagingRoomMgr*> m_GameStartsSink{this, &CStagingRoomMenu::OnRoomGameStarts};
  CEventSink<INT, CStagingRoomMgr*> m_ReportFailedSink{this, &CStagingRoomMenu::OnRoomReportFailed};
  CEventSink<INT> m_GameCreatedSink{this, &CStagingRoomMenu::OnRoomGameCreated};
  CEventSink<INT> m_FrameSink{this, &CStagingRoomMenu::OnCountdownTick};
  CTabSelectedEventSink m_TabSink{this, &CStagingRoomMenu::OnTabSelected};
  CGuiTextBoxEventSink m_ChatEnterSink{this, &CStagingRoomMenu::OnChatEnter};
  CGuiButtonEventSink m_ChatSendSink{this, &CStagingRoomMenu::OnChatSendClicked};
  CEventSink<INT, bool> m_LoggedInSink{this, &CStagingRoomMenu::OnMainMenuLoggedIn};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CStagingRoomMenu::OnMainMenuDisconnected};
  CEventSink<INT> m_LeavingLobbySink{this, &CStagingRoomMenu::OnMainMenuLeavingLobby};
  CChatPanelSentSink m_TabSentSink{this, &CStagingRoomMenu::OnTabChatSent};
  void ForgetChatTab();
};

// The three screens (made by BuildMenus).
extern CMenuScreen* g_pSkirmishStagingRoom;
extern CMenuScreen* g_pLanStagingRoom;
extern CMenuScreen* g_pInternetStagingRoom;
// Registers the three with the screen registry (BuildMenus makes them).
void RegisterStagingRoomMenus();
// Keeps only the bytes of 0x20 and above.
std::string StagingCleanName(const char* text);
// A chat message: the name in its colour, ":", the text in its colour; both
// texts lose their bytes below 0x20.
std::string StagingMessageLine(const char* name, DWORD nameColor, const char* text, DWORD textColor);
// Key 27's text as a slot 0..26; false for anything else.
bool StagingParseSlot(const char* text, int& slot);
