// The friends page of the internet chat window's players tabs: the online
// friend list in alphabetical order, each friend with his status, kept
// current when the friend list reports a change, and a popup menu on an
// entry (the friend's profile, removal, a clan invitation, a private chat);
// activating an entry starts the private chat too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiPopupMenu.h"

namespace NGameNet {
struct SFriendRecord;
}

inline constexpr char FRIENDSPANEL_MAIN_LAYOUT[] = "Gui\\inet\\InternetMainFriendsPanel.xml";
inline constexpr char FRIENDSPANEL_COMPACT_LAYOUT[] = "Gui\\inet\\InternetFriendsPanel.xml";
inline constexpr char FRIENDSPANEL_POPUP_NAME[] = "FriendListPopupMenu";
// Offline and playing friends are shown in grey.
inline constexpr char FRIENDSPANEL_GREY[] = "\bff888888";
// The popup's items (text keys, the key the default text).
inline constexpr char FRIENDSPANEL_INFO_KEY[] = "TempPopup.Info.Text";
inline constexpr char FRIENDSPANEL_REMOVE_KEY[] = "TempPopup.RemoveFriend.Text";
inline constexpr char FRIENDSPANEL_CLAN_KEY[] = "NetProfile.ClanInvite.Text";
inline constexpr char FRIENDSPANEL_MESSAGE_KEY[] = "TempPopup.FriendMessage.Text";

// What the panel asks of the screens around it (the chat window, the
// profile screen, the player's clan): each may be left empty.
struct SFriendsPanelCalls {
  // Opens (or finds) the private chat with the friend and selects it.
  std::function<void(DWORD profile, const std::string& nick)> openChat;
  // Shows the friend's profile screen.
  std::function<void(DWORD profile)> showProfile;
  // Whether the player may invite to his clan (empty: his web status has
  // arrived with a clan rank above 4), and the invitation (empty: posted to
  // "_clan.asp").
  std::function<bool()> mayInviteToClan;
  std::function<void(DWORD profile)> inviteToClan;
  // Whether a screen is up during which the popup offers nothing (the
  // staging room, the create-game window, the profile screen, the
  // automatch screens).
  std::function<bool()> popupBlocked;
};
void SetFriendsPanelCalls(SFriendsPanelCalls calls);

class CInternetMainFriendsPanel : public CGuiWindow {
 public:
  CInternetMainFriendsPanel();
  ~CInternetMainFriendsPanel() override;
  CInternetMainFriendsPanel(const CInternetMainFriendsPanel&) = delete;
  CInternetMainFriendsPanel& operator=(const CInternetMainFriendsPanel&) = delete;

  // Shown: the list is refreshed and the popup, the activation and the
  // friend list's changes are bound; hidden: all three are unbound.
  void SetVisible(bool visible) override;
  void UseMainLayout() { LoadPanelLayout(FRIENDSPANEL_MAIN_LAYOUT); }
  void UseCompactLayout() { LoadPanelLayout(FRIENDSPANEL_COMPACT_LAYOUT); }

  // Fills the list from the friend list, by name without regard to case
  // (the grey escape ignored), each entry's data the friend's profile id.
  void Refresh();
  // The entry text: grey for offline (0) and playing (2), the name cut to
  // leave room for " (<status name>)".
  std::string EntryText(const std::string& name, int status) const;

  CGuiItemView* GetList() const { return m_pList; }
  CGuiPopupMenu& GetPopup() { return *m_pPopup; }
  CGuiItem& GetRoot() { return m_Root; }

  INT OnPopup();
  INT OnChat(CGuiItemView* view, CGuiItem* item);
  INT OnFriendChanged(NGameNet::SFriendRecord* record);
  INT OnInfo(CGuiItemView* view, CGuiItem* item);
  INT OnRemove(CGuiItemView* view, CGuiItem* item);
  INT OnClanInvite(CGuiItemView* view, CGuiItem* item);

 private:
  void LoadPanelLayout(const char* layout);
  void Fill();
  DWORD SelectedProfile() const;
  void ClearEntries();
  CGuiItemView* m_pList = nullptr;
  CGuiItem m_Root;
  // Owned by the list it is the popup of (by the panel while there is none).
  CGuiPopupMenu* m_pPopup = nullptr;
  CGuiMenuEventSink m_PopupSink{this, &CInternetMainFriendsPanel::OnPopup};
  CGuiItemEventSink m_ActivateSink{this, &CInternetMainFriendsPanel::OnChat};
  CEventSink<INT, NGameNet::SFriendRecord*> m_ChangedSink{this, &CInternetMainFriendsPanel::OnFriendChanged};
  CGuiItemEventSink m_InfoSink{this, &CInternetMainFriendsPanel::OnInfo};
  CGuiItemEventSink m_RemoveSink{this, &CInternetMainFriendsPanel::OnRemove};
  CGuiItemEventSink m_ClanSink{this, &CInternetMainFriendsPanel::OnClanInvite};
  CGuiItemEventSink m_MessageSink{this, &CInternetMainFriendsPanel::OnChat};
};
