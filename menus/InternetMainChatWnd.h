// The chat area of the internet screens, one for the whole program, beside
// the internet main menu's current panel: a row of chat tabs (the room tab
// of the lobby chat room the player is in and one private tab per
// conversation partner) and a second tab control with the players of the
// current room and the friends. It enters the lobby's chat room after the
// login (the console variable g_InternetChatRoom, a room of the player's
// country, or "Mvt chat"), prints the room's events into the room tab,
// opens private tabs on request or when a private or friend message comes,
// and empties itself when the player leaves the lobby. Layouts:
// "Gui\inet\InternetMainChatWnd.xml" beside the lobby pre-menu and
// "Gui\inet\InternetChatWnd.xml" under the other internet screens; both
// dress "ChatWnd" (made here, with its "TabPanel" holding the tab row, its
// scroll and close buttons, and "RoomsBtn") and "PlayersWnd" (with its own
// "TabPanel").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "menus/InetPanel.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/InternetMainFriendsPanel.h"
#include "menus/InternetNotices.h"
#include "menus/InternetRoomPlayersPanel.h"
#include "menus/MenuScreen.h"
#include "menus/TabControl.h"
#include "menus/staging/StagingRoomMenu.h"

namespace NGameNet {
class CLobbyRoom;
struct SLobbyRoomPlayer;
}  // namespace NGameNet

inline constexpr char CHATWND_MAIN_LAYOUT[] = "Gui\\inet\\InternetMainChatWnd.xml";
inline constexpr char CHATWND_COMPACT_LAYOUT[] = "Gui\\inet\\InternetChatWnd.xml";
// The room of no other choice, and the title of the room tab outside a room.
inline constexpr char CHATWND_DEFAULT_ROOM[] = "Mvt chat";
// System lines.
inline constexpr char CHATWND_SYSTEM_PREFIX[] = "\bff888888* ";
// The most characters of a room name the start room is looked for with.
inline constexpr size_t CHATWND_ROOM_NAME_MAX = 256;
// A private tab of a friend without a nickname: its player name (at most
// 30 characters).
inline constexpr size_t CHATWND_PROFILE_NAME_MAX = 30;
// What a room left before another is entered is left with.
inline constexpr DWORD CHATWND_LEAVE_CODE = 0x00048000u;

class CInternetMainChatWnd;

// One tab page: a chat panel with the bindings to the lobby room's events,
// whose handlers are the chat window's.
class CInternetChatTab : public CInternetMainChatPanel {
 public:
  CInternetChatTab(CInternetMainChatWnd& window, const char* title, INT titleLength, IChatPanelRoom* room,
                   DWORD playerId, CPlayer* player, const char* name, INT nameLength);
  ~CInternetChatTab() override;
  // A room tab, a private tab (a player id, a player or a player name), or
  // the idle room tab (neither).
  bool HasRoom() const { return GetRoom() != nullptr; }
  void Bind(NGameNet::CLobbyRoom& room);
  void Unbind();

  INT OnEnterRoomResult(const char* room, DWORD code);
  INT OnRoomLeft(const char* room);
  INT OnPlayersChanged(const char* room);
  INT OnPlayerJoined(const char* room, const NGameNet::SLobbyRoomPlayer* player);
  INT OnPlayerLeft(const char* room, const NGameNet::SLobbyRoomPlayer* player);
  INT OnRoomMessage(const char* room, const NGameNet::SLobbyRoomPlayer* player, const char* text);
  INT OnPlayerInfo(const char* room, const NGameNet::SLobbyRoomPlayer* player, int kind);

 private:
  CInternetMainChatWnd& m_Window;
  CEventSink<INT, const char*, DWORD> m_EnteredSink{this, &CInternetChatTab::OnEnterRoomResult};
  CEventSink<INT, const char*> m_LeftSink{this, &CInternetChatTab::OnRoomLeft};
  CEventSink<INT, const char*> m_ChangedSink{this, &CInternetChatTab::OnPlayersChanged};
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*> m_JoinedSink{this, &CInternetChatTab::OnPlayerJoined};
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*> m_PartedSink{this, &CInternetChatTab::OnPlayerLeft};
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*, const char*> m_MessageSink{
      this, &CInternetChatTab::OnRoomMessage};
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*, int> m_InfoSink{this, &CInternetChatTab::OnPlayerInfo};
};

class CInternetMainChatWnd : public CMenuScreen,
                             public IInternetChatWindow,
                             public IChatPanelWindow,
                             public IChatPanelLobby,
                             public IChatPanelRoom,
                             public IInternetScreens {
 public:
  CInternetMainChatWnd();
  ~CInternetMainChatWnd() override;
  CInternetMainChatWnd(const CInternetMainChatWnd&) = delete;
  CInternetMainChatWnd& operator=(const CInternetMainChatWnd&) = delete;

  // A hit only where a visible child lies.
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  void SetVisible(bool visible) override;
  // Builds the content once.
  void Build();
  bool IsBuilt() const { return m_bBuilt; }

  // IInternetChatWindow
  bool HasCurrentChatTab() const override { return m_pCurrent != nullptr; }
  void UseMainLayout() override { UseLayout(true); }
  void UseCompactLayout() override { UseLayout(false); }
  void OnFriendMessage(DWORD profile, const char* nick, const char* text) override;

  CInternetChatTab* AddChatTab(const char* title, INT titleLength, IChatPanelRoom* room, DWORD playerId,
                               CPlayer* player, const char* name, INT nameLength);
  void RemoveChatTab(CInternetChatTab* page);
  void SelectChatTab(CInternetChatTab* page);
  // Length 0: "Mvt chat".
  void EnterRoom(const char* name, size_t length);
  void EnterStartRoom();
  void LeaveRoom();
  CInternetChatTab* OpenPrivateChat(const std::string& name);
  CInternetChatTab* OpenPrivateChat(DWORD playerId, const std::string& name);
  CInternetChatTab* OpenFriendChat(DWORD profile, const std::string& nick);

  CInternetChatTab* FindPageByTab(INT tab) const;
  CInternetChatTab* FindPageByRoom(const char* room) const;
  CInternetChatTab* FindPageByPlayerId(DWORD id) const;
  CInternetChatTab* FindPageByName(const std::string& name) const;
  CInternetChatTab* FindPageByTitle(const std::string& title) const;

  CInternetChatTab* GetCurrentPage() const { return m_pCurrent; }
  CInternetChatTab* GetRoomPage() const { return m_pRoomPage; }
  const std::vector<std::unique_ptr<CInternetChatTab>>& GetPages() const { return m_Pages; }
  CTabControl& GetChatTabs() { return m_ChatTabs; }
  CTabControl& GetPlayersTabs() { return m_PlayersTabs; }
  CInternetRoomPlayersPanel& GetPlayersPanel() { return m_PlayersPanel; }
  CInternetMainFriendsPanel& GetFriendsPanel() { return m_FriendsPanel; }
  INT GetPlayersTab() const { return m_nPlayersTab; }
  INT GetFriendsTab() const { return m_nFriendsTab; }
  CGuiWindow* GetChatWnd() const { return m_pChatWnd; }
  CGuiWindow* GetPlayersWnd() const { return m_pPlayersWnd; }
  CGuiButton* GetRoomsButton() const { return m_pRoomsBtn; }
  bool UsesMainLayout() const { return m_bMainLayout; }

  // Handlers (the tabs' handlers come through the room tab).
  INT OnRoomsClicked(CGuiButton* button);
  INT OnTabSelected(INT tab);
  INT OnCloseTab();
  INT OnPlayersTabSelected(INT tab);
  INT OnOpenChatRequest(DWORD key, const char* name, INT length);
  INT OnLoggedIn(bool relogon);
  INT OnDisconnected(DWORD code, const char* text);
  INT OnRoomList();
  INT OnLeavingLobby();
  INT OnPrivateMessage(const char* sender, const char* text);
  INT OnRoomPrivateMessage(const char* room, const NGameNet::SLobbyRoomPlayer* player, const char* text);

  void HandleEnterRoomResult(CInternetChatTab& page, const char* room, DWORD code);
  void HandleRoomLeft(CInternetChatTab& page);
  void HandlePlayersChanged(CInternetChatTab& page);
  void HandlePlayerJoined(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player);
  void HandlePlayerLeft(const NGameNet::SLobbyRoomPlayer& player);
  void HandleRoomMessage(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player, const char* text);
  void HandlePlayerInfo(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player, int kind);

  // IChatPanelWindow
  bool IsCurrentPanel(const CInternetMainChatPanel* panel) const override { return panel == m_pCurrent; }
  CTabControl* ChatTabs() override { return &m_ChatTabs; }
  bool IsPreMenuVisible() const override;
  // IChatPanelLobby: the online lobby, its chat room and friends.
  int State() const override;
  bool FindFriend(const char* name, SChatPanelFriend& found) const override;
  std::string ChatNickOf(DWORD profile) const override;
  void SendPrivateMessage(const char* nick, const char* text, DWORD flag) override;
  void SendFriendMessage(DWORD profile, const char* text) override;
  std::string OwnName() const override;
  std::string WithoutNickSuffix(const char* name) const override;
  // IChatPanelRoom: the lobby chat room the room tab shows.
  bool IsJoined() const override;
  void Send(const char* text, DWORD flag) override;
  // IInternetScreens: the chat tabs of the other online screens' rooms.
  INT AddChatTab(const char* title, const char* tooltip) override;
  void RemoveChatTab(INT tab) override;
  void UpdateCloseButton(INT tab) override;
  void SetCurrentPanel(CGuiObject* screen) override;
  CInternetMainChatPanel* ChatTabPanel(INT tab) override { return FindPageByTab(tab); }

 private:
  void UseLayout(bool main);
  void PlacePages();
  void PlacePage(CGuiWindow* page, CGuiWindow* in);
  void ShowCloseButton(CInternetChatTab* page);
  void AddSystemLine(CInternetChatTab& page, const std::string& text);
  void AddMessageLine(CInternetChatTab& page, const std::string& name, const std::string& text, DWORD textColour);
  void ShowRoomPlayers(CInternetChatTab& page);
  void ShowPrivatePlayers(CInternetChatTab& page);
  void BindLobby();
  void UnbindLobby();

  bool m_bBuilt = false;
  bool m_bMainLayout = true;
  // The room list was asked for to choose the start room.
  bool m_bRoomsAsked = false;
  CGuiWindow* m_pChatWnd = nullptr;
  CInetPanel* m_pChatTabPanel = nullptr;
  CGuiButton* m_pRoomsBtn = nullptr;
  CTabControl m_ChatTabs;
  std::vector<std::unique_ptr<CInternetChatTab>> m_Pages;
  CInternetChatTab* m_pCurrent = nullptr;
  CInternetChatTab* m_pRoomPage = nullptr;
  CGuiWindow* m_pPlayersWnd = nullptr;
  CTabControl m_PlayersTabs;
  CInternetRoomPlayersPanel m_PlayersPanel;
  CInternetMainFriendsPanel m_FriendsPanel;
  INT m_nPlayersTab = 0;
  INT m_nFriendsTab = 0;
  CGuiButtonEventSink m_RoomsSink{this, &CInternetMainChatWnd::OnRoomsClicked};
  CTabSelectedEventSink m_TabSink{this, &CInternetMainChatWnd::OnTabSelected};
  CTabCloseEventSink m_CloseSink{this, &CInternetMainChatWnd::OnCloseTab};
  CTabSelectedEventSink m_PlayersTabSink{this, &CInternetMainChatWnd::OnPlayersTabSelected};
  CRoomPlayersOpenChatSink m_OpenChatSink{this, &CInternetMainChatWnd::OnOpenChatRequest};
  CEventSink<INT, bool> m_LoggedInSink{this, &CInternetMainChatWnd::OnLoggedIn};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CInternetMainChatWnd::OnDisconnected};
  CEventSink<INT> m_LeavingSink{this, &CInternetMainChatWnd::OnLeavingLobby};
  CEventSink<INT> m_RoomListSink{this, &CInternetMainChatWnd::OnRoomList};
  CEventSink<INT, const char*, const char*> m_PrivateSink{this, &CInternetMainChatWnd::OnPrivateMessage};
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*, const char*> m_RoomPrivateSink{
      this, &CInternetMainChatWnd::OnRoomPrivateMessage};
};

// The one chat window (made by BuildMenus, named "InternetMainChatWnd").
extern CMenuScreen* g_pInternetMainChatWnd;
void RegisterInternetMainChatWnd();
