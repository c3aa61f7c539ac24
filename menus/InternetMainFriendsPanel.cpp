/*
 * Keeps an alphabetical view of the online friend list in m_Root, an item tree the panel owns and
 * lends to whichever list control the current layout provides. Showing the panel refills the tree
 * and connects the event sinks; hiding it disconnects the popup, activation and change sinks. Each
 * entry carries its friend's profile id as user data, and the popup and activation handlers work
 * from the id of the selected entry. Steps that reach other screens go through
 * g_FriendsPanelCalls, some of them with a built-in fallback. The popup menu outlives layout
 * changes by being handed from the old list to the new one.
 */
#include "menus/InternetMainFriendsPanel.h"

#include <algorithm>
#include <cstdio>

#include "core/errors/ResultCodes.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuText.h"
#include "menus/NetProfileMenu.h"
#include "net/lobby/ClanQueries.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/PlayerNames.h"
#include "net/lobby/WebQuery.h"

namespace {

// One set of hooks shared by every panel. A member may be empty, so each use tests it first.
SFriendsPanelCalls g_FriendsPanelCalls;

// Compares without regard to ASCII letter case, a leading colour escape
// (byte 8 and eight digits) dropped: <0, 0, >0.
int FriendsEntryCompare(const std::string& a, const std::string& b) {
  // A text that starts with byte 8 but is shorter than nine characters is kept whole.
  const auto plain = [](const std::string& text) {
    return !text.empty() && text[0] == '\b' && text.size() >= 9 ? text.substr(9) : text;
  };
  const std::string x = plain(a);
  const std::string y = plain(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    // Through unsigned char, bytes above 127 sort after ASCII; as plain char they could turn
    // negative and sort before it.
    int p = static_cast<unsigned char>(x[i]);
    int q = static_cast<unsigned char>(y[i]);
    if (p >= 'A' && p <= 'Z') p += 'a' - 'A';
    if (q >= 'A' && q <= 'Z') q += 'a' - 'A';
    if (p != q) return p - q;
  }
  // With one text the beginning of the other, the shorter sorts first.
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

std::string FriendsPopupText(const char* key) {
  CXxxString text;
  GuiTranslateText(text, key, key);
  return text.GetText();
}

}  // namespace

// Replaces the whole set, so a hook left empty in the new one is gone.
void SetFriendsPanelCalls(SFriendsPanelCalls calls) { g_FriendsPanelCalls = std::move(calls); }

CInternetMainFriendsPanel::CInternetMainFriendsPanel() : CGuiWindow("", 0, SRect{0, 0, 200, 300}) {
  CGuiWindow::SetVisible(false);
  m_pPopup = new CGuiPopupMenu(FRIENDSPANEL_POPUP_NAME, SRect{0, 0, 160, 80});
  LoadPanelLayout(FRIENDSPANEL_MAIN_LAYOUT);
}

CInternetMainFriendsPanel::~CInternetMainFriendsPanel() {
  // The sinks let go first, while the popup, its items and the list they are connected to still
  // exist.
  m_PopupSink.Reconnect(nullptr);
  m_ActivateSink.Reconnect(nullptr);
  m_ChangedSink.Reconnect(nullptr);
  m_InfoSink.Reconnect(nullptr);
  m_RemoveSink.Reconnect(nullptr);
  m_ClanSink.Reconnect(nullptr);
  m_MessageSink.Reconnect(nullptr);
  if (m_pList != nullptr) {
    // m_Root is a member and goes before the base window does, so the list must stop pointing at
    // it here.
    m_pList->SetRootItem(nullptr);
    // The list deletes its popup.
    m_pList->SetPopup(nullptr);
  } else {
    delete m_pPopup;
  }
  m_pPopup = nullptr;
  ClearEntries();
}

void CInternetMainFriendsPanel::LoadPanelLayout(const char* layout) {
  // Taken from the list without being deleted; the list found next gets it.
  if (m_pList != nullptr) m_pList->RemoveChild(m_pPopup);
  if (!LoadLayout(layout)) MenuLogWarning("friends panel: no layout %s", layout);
  SetBackground(nullptr);
  const SRect& rect = GetObjectRect();
  // The client area is the window's own size moved to the origin: a rectangle from (10, 20) to
  // (210, 320) gives (0, 0, 200, 300).
  SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  CGuiItemView* list = dynamic_cast<CGuiItemView*>(FindChild("FriendList", true));
  if (list != m_pList && m_pList != nullptr) m_pList->SetRootItem(nullptr);
  m_pList = list;
  // Without a list the popup belongs to the panel again, and the destructor deletes it.
  if (m_pList == nullptr) {
    MenuLogWarning("friends panel: %s has no FriendList", layout);
    return;
  }
  m_pList->SetPopup(m_pPopup);
  // The entries live in m_Root, so a new list shows them without a refill.
  m_pList->SetRootItem(&m_Root);
  // Only the activation sink depends on the list; the popup sink is tied to m_pPopup, which stays
  // the same object.
  if (IsVisible()) m_ActivateSink.Reconnect(&m_pList->m_OnDoubleClick);
}

void CInternetMainFriendsPanel::SetVisible(bool visible) {
  if (visible) {
    // A hidden panel hears of no changes, so its entries may be out of date by now.
    Refresh();
    m_PopupSink.Reconnect(&m_pPopup->m_OnOpen);
    if (m_pList != nullptr) m_ActivateSink.Reconnect(&m_pList->m_OnDoubleClick);
    if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) m_ChangedSink.Reconnect(&friends->m_OnChanged);
  } else {
    m_PopupSink.Reconnect(nullptr);
    m_ActivateSink.Reconnect(nullptr);
    m_ChangedSink.Reconnect(nullptr);
  }
  CGuiWindow::SetVisible(visible);
}

std::string CInternetMainFriendsPanel::EntryText(const std::string& name, int status) const {
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), " (%s)", NGameNet::PlayerStatusName(status).c_str());
  CXxxString fitted(name.c_str());
  // The list draws in its font, or the GUI's default one.
  CW3Font* font = m_pList == nullptr ? nullptr : m_pList->GetFont() != nullptr ? m_pList->GetFont() : GuiGetDefaultFont();
  if (font != nullptr) {
    // The suffix is measured first and the name gets the rest: in a list 180 wide with a suffix 60
    // wide the name is cut to 120. A suffix wider than the list leaves 0, and without a font the
    // name stays uncut.
    const int room = m_pList->GetClientRect().Width() -
                     GuiMeasureText(font, suffix, static_cast<INT>(std::char_traits<char>::length(suffix)), 0, 0).x;
    GuiFitText(fitted, room > 0 ? room : 0, font);
  }
  return std::string(status == 0 || status == 2 ? FRIENDSPANEL_GREY : "") + fitted.GetText() + suffix;
}

void CInternetMainFriendsPanel::ClearEntries() {
  // Each pass must take the last entry out of m_Root, or the loop would not end. Without a list
  // the entry is unlinked by hand.
  while (m_Root.GetSubItemCount() > 0) {
    CGuiItem* item = m_Root.GetSubItem(m_Root.GetSubItemCount() - 1);
    if (m_pList != nullptr) {
      m_pList->DeleteItem(item);
    } else {
      m_Root.m_SubItems.pop_back();
      item->m_pParent = nullptr;
    }
    delete item;
  }
}

void CInternetMainFriendsPanel::Refresh() {
  Fill();
  if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) friends->RequestDetails();
}

void CInternetMainFriendsPanel::Fill() {
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  // The list is detached while its entries are deleted and rebuilt, and gets the root back at the
  // end. No friend list simply means no entries.
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  ClearEntries();
  const int count = friends != nullptr ? friends->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    const NGameNet::SFriendRecord* record = friends->GetFriend(i);
    const std::string name = record->strNick.empty() ? std::to_string(record->dwProfile) : record->strNick;
    const std::string text = EntryText(name, record->iStatus);
    // Before the first entry that sorts after it; equal names keep their order.
    INT at = m_Root.GetSubItemCount();
    // The displayed texts are compared, so the status decides between equal names. With "anna" and
    // "Carl" present, "Bob" passes row 0 and stops at row 1, which becomes its place.
    for (INT row = 0; row < m_Root.GetSubItemCount(); ++row)
      if (FriendsEntryCompare(m_Root.GetSubItem(row)->GetText().GetText(), text) > 0) {
        at = row;
        break;
      }
    // The profile id stored here is how SelectedProfile and OnFriendChanged find the friend again.
    CGuiItemView::AddSubItem(&m_Root, at, text.c_str(), nullptr)->SetUserData(record->dwProfile);
  }
  if (m_pList != nullptr) m_pList->SetRootItem(&m_Root);
}

INT CInternetMainFriendsPanel::OnFriendChanged(NGameNet::SFriendRecord* record) {
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  // Friends came or went: the list again (without asking the service for
  // what it just told).
  if (record == nullptr || friends == nullptr || friends->IndexOf(record) < 0) {
    Fill();
    return 0;
  }
  // One friend changed: his entries get their text again and keep their place.
  const std::string name = record->strNick.empty() ? std::to_string(record->dwProfile) : record->strNick;
  // A new nickname changes the text only; the entry is sorted anew at the next Fill.
  for (INT row = 0; row < m_Root.GetSubItemCount(); ++row) {
    CGuiItem* item = m_Root.GetSubItem(row);
    if (item->GetUserData() == record->dwProfile) item->SetText(EntryText(name, record->iStatus).c_str());
  }
  return 0;
}

DWORD CInternetMainFriendsPanel::SelectedProfile() const {
  const CGuiItem* item = m_pList != nullptr ? m_pList->GetSelectedItem() : nullptr;
  // Returns 0 for no selection, which the handlers take as "no friend".
  return item != nullptr && item->GetParent() == &m_Root ? item->GetUserData() : 0;
}

INT CInternetMainFriendsPanel::OnPopup() {
  // Cleared before the checks, so every early return leaves an empty menu instead of the previous
  // friend's items. The player's own profile gets none either.
  m_pPopup->ClearMenu();
  if (g_FriendsPanelCalls.popupBlocked && g_FriendsPanelCalls.popupBlocked()) return 0;
  const DWORD profile = SelectedProfile();
  const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (profile == 0 || (lobby != nullptr && profile == static_cast<DWORD>(lobby->m_iProfileId))) return 0;
  m_InfoSink.Reconnect(m_pPopup->AddMenuItem(FriendsPopupText(FRIENDSPANEL_INFO_KEY).c_str()));
  m_RemoveSink.Reconnect(m_pPopup->AddMenuItem(FriendsPopupText(FRIENDSPANEL_REMOVE_KEY).c_str()));
  if (g_FriendsPanelCalls.mayInviteToClan ? g_FriendsPanelCalls.mayInviteToClan()
                                          : NGameNet::LocalPlayerMayInviteToClan())
    m_ClanSink.Reconnect(m_pPopup->AddMenuItem(FriendsPopupText(FRIENDSPANEL_CLAN_KEY).c_str()));
  m_MessageSink.Reconnect(m_pPopup->AddMenuItem(FriendsPopupText(FRIENDSPANEL_MESSAGE_KEY).c_str()));
  // Measured last, once all the items are in.
  m_pPopup->MeasureMenu();
  return 0;
}

INT CInternetMainFriendsPanel::OnChat(CGuiItemView*, CGuiItem*) {
  const DWORD profile = SelectedProfile();
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  // The friend may have been removed since the entry was made, so membership is checked again.
  // Unlike the profile and clan hooks, openChat has no fallback: without it nothing happens.
  if (profile == 0 || friends == nullptr || !friends->IsFriend(profile) || !g_FriendsPanelCalls.openChat) return 0;
  const char* nick = friends->GetNickOfProfile(profile);
  g_FriendsPanelCalls.openChat(profile, nick != nullptr ? nick : "");
  return 0;
}

INT CInternetMainFriendsPanel::OnInfo(CGuiItemView*, CGuiItem*) {
  const DWORD profile = SelectedProfile();
  if (profile == 0) return 0;
  if (g_FriendsPanelCalls.showProfile) {
    g_FriendsPanelCalls.showProfile(profile);
  } else {
    auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
    // The profile screen is given the main menu's current panel, or null when there is no such
    // menu.
    OpenNetProfile(profile, main != nullptr ? main->GetCurrentPanel() : nullptr);
  }
  return 0;
}

INT CInternetMainFriendsPanel::OnRemove(CGuiItemView*, CGuiItem*) {
  const DWORD profile = SelectedProfile();
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  if (profile != 0 && friends != nullptr && friends->IsFriend(profile)) friends->RemoveFriend(profile);
  return 0;
}

INT CInternetMainFriendsPanel::OnClanInvite(CGuiItemView*, CGuiItem*) {
  const DWORD profile = SelectedProfile();
  if (profile == 0) return 0;
  if (g_FriendsPanelCalls.inviteToClan) {
    g_FriendsPanelCalls.inviteToClan(profile);
    return 0;
  }
  // The answer is not awaited: the clan screen shows the invitation's fate.
  NGameNet::CWebQuery query;
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanInvite;
  request.dwId = profile;
  const DWORD code = NGameNet::WebPostRequest(query, "_clan.asp", NGameNet::BuildClanRequest(request).c_str());
  // A failure is only logged; the player gets no message from here.
  if (XxxFailed(code)) MenuLogWarning("the clan invitation was not sent (%08X)", static_cast<unsigned>(code));
  return 0;
}
