// The players page of the internet chat window: the players of the lobby
// chat room the window shows, under a chatting and a playing header row,
// each group in name order without regard to letter case, one row per name,
// the list kept scrolled as the reader left it. A double click on a player
// asks the chat window for a private chat; the popup menu offers the
// player's profile, a friendship request and a clan invitation. Layouts:
// "Gui\inet\InternetMainRoomPlayersPanel.xml" (beside the lobby pre-menu)
// and "Gui\inet\InternetRoomPlayersPanel.xml" (the compact chat window),
// each with the item view "PlayerList".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiPopupMenu.h"
#include "menus/RoomPlayerRows.h"

namespace NGameNet {
class CLobbyRoom;
}

inline constexpr char ROOMPLAYERSPANEL_MAIN_LAYOUT[] = "Gui\\inet\\InternetMainRoomPlayersPanel.xml";
inline constexpr char ROOMPLAYERSPANEL_COMPACT_LAYOUT[] = "Gui\\inet\\InternetRoomPlayersPanel.xml";
inline constexpr char ROOMPLAYERSPANEL_POPUP_NAME[] = "PlayerListPopupMenu";
// A playing player's row.
inline constexpr char ROOMPLAYERSPANEL_GREY[] = "\bff888888";
// The popup's items (text keys).
inline constexpr char ROOMPLAYERSPANEL_INFO_KEY[] = "TempPopup.Info.Text";
inline constexpr char ROOMPLAYERSPANEL_FRIEND_KEY[] = "NetProfile.Friend.Text";
inline constexpr char ROOMPLAYERSPANEL_CLAN_KEY[] = "NetProfile.ClanInvite.Text";

// What the panel asks of the screens around it; each may be left empty.
struct SRoomPlayersPanelCalls {
  // Shows the player's profile screen (empty: the screen "NetProfileMenu"
  // when there is one).
  std::function<void(DWORD profile)> showProfile;
  // Whether the player may invite to his clan (empty: his web status has
  // arrived with a clan rank above 4), and the invitation (empty: posted to
  // "_clan.asp").
  std::function<bool()> mayInviteToClan;
  std::function<void(DWORD profile)> inviteToClan;
  // A screen is up during which the popup offers nothing (the staging
  // room, the create-game window, the profile screen, the automatch
  // screens).
  std::function<bool()> popupBlocked;
};
void SetRoomPlayersPanelCalls(SRoomPlayersPanelCalls calls);

// The open-chat event: (player key, name, name length).
using CRoomPlayersOpenChatList = CEventSinkList<INT, DWORD, const char*, INT>;
using CRoomPlayersOpenChatSink = CEventSink<INT, DWORD, const char*, INT>;

class CInternetRoomPlayersPanel : public CGuiWindow {
 public:
  CInternetRoomPlayersPanel();
  ~CInternetRoomPlayersPanel() override;
  CInternetRoomPlayersPanel(const CInternetRoomPlayersPanel&) = delete;
  CInternetRoomPlayersPanel& operator=(const CInternetRoomPlayersPanel&) = delete;

  void LoadMainLayout() { LoadPanelLayout(ROOMPLAYERSPANEL_MAIN_LAYOUT); }
  void LoadCompactLayout() { LoadPanelLayout(ROOMPLAYERSPANEL_COMPACT_LAYOUT); }

  // Adds the two header rows when they are missing.
  void EnsureStatusHeaders();
  // Places (or moves) the player's row. The shown name is the given one
  // when nameGiven is set or there is no source, else the source's for the
  // nick; status -1 takes the source's status.
  void UpdatePlayer(const std::string& nick, DWORD key, const std::string& shownName, bool nameGiven, int status);
  void RemovePlayer(const std::string& nick);
  // The row of the nick (letter case ignored), or -1.
  int FindPlayerRow(const std::string& nick) const { return m_Rows.Find(nick); }
  // Every player row goes; the headers too unless keepHeaders.
  void Clear(bool keepHeaders);
  // The room whose players are shown (null: none) with one player placed.
  void SetSourceAndUpdate(NGameNet::CLobbyRoom* source, const std::string& nick, DWORD key,
                          const std::string& shownName, bool nameGiven, int status);
  void UpdateFromSource(const std::string& nick, DWORD key, const std::string& shownName, bool nameGiven,
                        int status) {
    SetSourceAndUpdate(m_pSource, nick, key, shownName, nameGiven, status);
  }
  // The room's players, all of them.
  void SetSourceAndFill(NGameNet::CLobbyRoom* source);
  NGameNet::CLobbyRoom* GetSource() const { return m_pSource; }

  CGuiItemView* GetList() const { return m_pList; }
  CGuiPopupMenu& GetPopup() { return *m_pPopup; }
  CGuiItem& GetRoot() { return m_Root; }
  const CRoomPlayerRows& GetRows() const { return m_Rows; }
  // The rows' texts, top to bottom.
  std::vector<std::string> RowTexts() const;

  CRoomPlayersOpenChatList m_OnOpenChat;

  INT OnPopupMenu();
  INT OnPlayerActivated(CGuiItemView* view, CGuiItem* item);
  INT OnInfo(CGuiItemView* view, CGuiItem* item);
  INT OnAddFriend(CGuiItemView* view, CGuiItem* item);
  INT OnClanInvite(CGuiItemView* view, CGuiItem* item);

 private:
  void LoadPanelLayout(const char* layout);
  // UpdatePlayer without the view's refresh.
  void PlacePlayer(const std::string& nick, DWORD key, const std::string& shownName, bool nameGiven, int status);
  void SaveScroll();
  void RestoreScroll();
  // The view shows the rows again.
  void Refresh();
  std::string HeaderText(int status) const;
  std::string PlayerText(const std::string& shown, int status) const;
  void InsertItem(int row, const std::string& text, DWORD data);
  void DeleteItemAt(int row);
  void DeleteAllItems();
  // The selected player row's room player (its profile filled), or false.
  bool SelectedPlayer(DWORD& profile, std::string& nick) const;

  CGuiPopupMenu* m_pPopup = nullptr;
  CGuiItemView* m_pList = nullptr;
  CGuiItem m_Root;
  CRoomPlayerRows m_Rows;
  NGameNet::CLobbyRoom* m_pSource = nullptr;
  SRoomPlayersScroll m_Scroll;
  // The profile the popup was opened on.
  DWORD m_dwPopupProfile = 0;
  CGuiMenuEventSink m_PopupSink{this, &CInternetRoomPlayersPanel::OnPopupMenu};
  CGuiItemEventSink m_ActivateSink{this, &CInternetRoomPlayersPanel::OnPlayerActivated};
  CGuiItemEventSink m_InfoSink{this, &CInternetRoomPlayersPanel::OnInfo};
  CGuiItemEventSink m_FriendSink{this, &CInternetRoomPlayersPanel::OnAddFriend};
  CGuiItemEventSink m_ClanSink{this, &CInternetRoomPlayersPanel::OnClanInvite};
};
