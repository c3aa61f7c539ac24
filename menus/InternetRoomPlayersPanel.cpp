/*
 * Shows a lobby room's players in a list under status headers and offers a popup menu for the
 * selected one. m_Rows holds the records and m_Root the list items, and both must have the same
 * row at the same index, since a selected item is traced to its player by position. A change saves
 * the scroll position, detaches m_Root from the list, edits both sides, then calls Refresh and
 * RestoreScroll in that order. The rows belong to the panel, not to the list, so they outlive a
 * change of layout. m_pSource, the room, supplies names and statuses and is not owned.
 */
#include "menus/InternetRoomPlayersPanel.h"

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuScreen.h"
#include "menus/MenuText.h"
#include "menus/NetProfileMenu.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyRoom.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/PlayerNames.h"
#include "net/lobby/WebQuery.h"

namespace {

// Each function set here replaces a built-in action or check; an empty one leaves the default in
// force.
SRoomPlayersPanelCalls g_RoomPlayersCalls;

std::string RoomPlayersPopupText(const char* key) {
  CXxxString text;
  GuiTranslateText(text, key, key);
  return text.GetText();
}

// Bytes below 0x20 of a remote name are dropped before it becomes a row.
std::string RoomPlayersPlain(const std::string& text) {
  // The cast to unsigned matters where char is signed: 0xE9 would be -23 there, below 0x20, and
  // accented letters would be lost.
  std::string plain;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20) plain += c;
  return plain;
}

CW3Font* RoomPlayersFont(const CGuiItemView* list) {
  if (list == nullptr) return nullptr;
  return list->GetFont() != nullptr ? list->GetFont() : GuiGetDefaultFont();
}

}  // namespace

void SetRoomPlayersPanelCalls(SRoomPlayersPanelCalls calls) { g_RoomPlayersCalls = std::move(calls); }

CInternetRoomPlayersPanel::CInternetRoomPlayersPanel() : CGuiWindow("", 0, SRect{0, 0, 240, 420}) {
  CGuiWindow::SetVisible(false);
  // Made before the layout is loaded, because LoadPanelLayout hands it to the list. With no list
  // found it stays with the panel, and the destructor deletes it.
  m_pPopup = new CGuiPopupMenu(ROOMPLAYERSPANEL_POPUP_NAME, SRect{0, 0, 160, 80});
  m_pPopup->m_OnOpen.Add(&m_PopupSink);
  LoadPanelLayout(ROOMPLAYERSPANEL_MAIN_LAYOUT);
}

CInternetRoomPlayersPanel::~CInternetRoomPlayersPanel() {
  m_PopupSink.Reconnect(nullptr);
  m_ActivateSink.Reconnect(nullptr);
  m_InfoSink.Reconnect(nullptr);
  m_FriendSink.Reconnect(nullptr);
  m_ClanSink.Reconnect(nullptr);
  if (m_pList != nullptr) {
    // m_Root is a member of the panel, so the list has to let go of it before the panel's members
    // are destroyed.
    m_pList->SetRootItem(nullptr);
    // The list deletes its popup.
    m_pList->SetPopup(nullptr);
  } else {
    delete m_pPopup;
  }
  m_pPopup = nullptr;
  DeleteAllItems();
}

void CInternetRoomPlayersPanel::LoadPanelLayout(const char* layout) {
  // Measured on the old list, before the new layout replaces the heights.
  SaveScroll();
  // Taken from the list without being deleted; the list found next gets it.
  if (m_pList != nullptr) m_pList->RemoveChild(m_pPopup);
  if (!LoadLayout(layout)) MenuLogWarning("room players panel: no layout %s", layout);
  SetBackground(nullptr);
  const SRect& rect = GetObjectRect();
  SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  CGuiItemView* list = dynamic_cast<CGuiItemView*>(FindChild("PlayerList", true));
  if (list != m_pList && m_pList != nullptr) m_pList->SetRootItem(nullptr);
  m_pList = list;
  m_ActivateSink.Reconnect(nullptr);
  if (m_pList == nullptr) {
    MenuLogWarning("room players panel: %s has no PlayerList", layout);
    return;
  }
  m_pList->SetPopup(m_pPopup);
  m_pList->m_OnDoubleClick.Add(&m_ActivateSink);
  m_pList->SetPropertyByName("ScrollbarInClientRect", static_cast<INT>(0));
  // The headers are as wide as the list they are in.
  if (m_Rows.GetChattingHeader() >= 0 || m_Rows.GetPlayingHeader() >= 0) {
    for (const auto& [row, status] :
         {std::pair{m_Rows.GetChattingHeader(), ROOMPLAYERS_CHATTING}, std::pair{m_Rows.GetPlayingHeader(), ROOMPLAYERS_PLAYING}})
      if (row >= 0 && row < m_Root.GetSubItemCount()) m_Root.GetSubItem(row)->SetText(HeaderText(status).c_str());
  }
  Refresh();
  RestoreScroll();
}

void CInternetRoomPlayersPanel::SaveScroll() {
  if (m_pList == nullptr) return;
  m_Scroll.iContent = m_pList->GetContentHeight();
  m_Scroll.iVisible = m_pList->GetView().Height();
  // The distance from the lower edge is kept: 1,000 of content, scrolled to 700 with 200 visible,
  // leaves 100 below.
  m_Scroll.iFromBottom = m_Scroll.iContent - m_pList->GetVertPos() - m_Scroll.iVisible;
}

void CInternetRoomPlayersPanel::RestoreScroll() {
  if (m_pList == nullptr) return;
  // Works on the list's new content height, so it has to follow Refresh, which gives the rows back
  // to the list.
  const int offset = RoomPlayersScrollOffset(m_Scroll, m_pList->GetContentHeight(), m_pList->GetView().Height(),
                                             m_pList->GetVertPos());
  m_pList->SetVertPos(offset < 0 ? 0 : offset);
}

void CInternetRoomPlayersPanel::Refresh() {
  if (m_pList == nullptr) return;
  // Selection and position are read before the root is set and put back afterwards. The parent
  // test keeps out an item that is not one of the panel's rows.
  CGuiItem* selected = m_pList->GetSelectedItem();
  const INT pos = m_pList->GetVertPos();
  m_pList->SetRootItem(&m_Root);
  m_pList->SetVertPos(pos);
  if (selected != nullptr && selected->GetParent() == &m_Root) m_pList->SelectItem(selected);
}

std::string CInternetRoomPlayersPanel::HeaderText(int status) const {
  const std::string header = NGameNet::PlayerStatusName(status);
  CW3Font* font = RoomPlayersFont(m_pList);
  const auto width = [font](const std::string& text) {
    return font != nullptr ? GuiMeasureText(font, text.c_str(), static_cast<INT>(text.size()), 0, 0).x
                           : static_cast<INT>(text.size()) * 8;
  };
  const std::string other =
      NGameNet::PlayerStatusName(status == ROOMPLAYERS_PLAYING ? ROOMPLAYERS_CHATTING : ROOMPLAYERS_PLAYING);
  const int blanks = 2 * width(" ");
  // The sum is the same whichever header is asked for, so both get the same mean. Without a font
  // each character counts 8: names of 8 and 7 characters give (64 + 56) / 2 + 16 = 76.
  const int mean = (width(header) + width(other)) / 2 + blanks;
  const int listWidth = m_pList != nullptr ? m_pList->GetClientRect().Width() : 200;
  std::string text;
  RoomPlayersHeaderText(header, listWidth, mean, width, text);
  return text;
}

std::string CInternetRoomPlayersPanel::PlayerText(const std::string& shown, int status) const {
  CXxxString fitted(RoomPlayersPlain(shown).c_str());
  if (CW3Font* font = RoomPlayersFont(m_pList)) GuiFitText(fitted, m_pList->GetClientRect().Width(), font);
  // The grey prefix goes on after the fitting, so it neither uses up width nor gets cut off.
  return std::string(status == ROOMPLAYERS_PLAYING ? ROOMPLAYERSPANEL_GREY : "") + fitted.GetText();
}

// The user data is the player's key, or for a header its status negated and cast to DWORD, so a
// status of 1 would be stored as 0xFFFFFFFF.
void CInternetRoomPlayersPanel::InsertItem(int row, const std::string& text, DWORD data) {
  CGuiItemView::AddSubItem(&m_Root, row, text.c_str(), nullptr)->SetUserData(data);
}

void CInternetRoomPlayersPanel::DeleteItemAt(int row) {
  if (row < 0 || row >= m_Root.GetSubItemCount()) return;
  CGuiItem* item = m_Root.GetSubItem(row);
  // The selection is cleared first, or the list would keep a pointer to the deleted item. The item
  // is then unlinked from both sides before the delete. A row out of range is ignored.
  if (m_pList != nullptr && m_pList->GetSelectedItem() == item) m_pList->ClearSelection();
  m_Root.m_SubItems.erase(m_Root.m_SubItems.begin() + row);
  item->m_pParent = nullptr;
  delete item;
}

// Removes the items only; m_Rows is left to the caller. The list has no root afterwards until
// Refresh sets it.
void CInternetRoomPlayersPanel::DeleteAllItems() {
  if (m_pList != nullptr) {
    m_pList->ClearSelection();
    m_pList->SetRootItem(nullptr);
  }
  while (m_Root.GetSubItemCount() > 0) DeleteItemAt(m_Root.GetSubItemCount() - 1);
}

void CInternetRoomPlayersPanel::EnsureStatusHeaders() {
  if (m_Rows.GetChattingHeader() >= 0 && m_Rows.GetPlayingHeader() >= 0) return;
  // The rows from this index on are the ones EnsureHeaders adds, and each gets its item at the
  // same index. The list is left detached, so a caller has to end with Refresh.
  const int before = static_cast<int>(m_Rows.GetRows().size());
  m_Rows.EnsureHeaders();
  // The headers come at the end, in the rows' order.
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  for (int row = before; row < static_cast<int>(m_Rows.GetRows().size()); ++row) {
    const int status = m_Rows.GetRows()[static_cast<size_t>(row)].iStatus;
    InsertItem(row, HeaderText(status), static_cast<DWORD>(-status));
  }
}

void CInternetRoomPlayersPanel::UpdatePlayer(const std::string& nick, DWORD key, const std::string& shownName,
                                             bool nameGiven, int status) {
  SaveScroll();
  PlacePlayer(nick, key, shownName, nameGiven, status);
  Refresh();
  RestoreScroll();
}

// Does the work for one player without touching the scroll position or the list's display, so that
// SetSourceAndFill can repeat it and refresh once. With nameGiven false the room's name is used,
// or the bare nick if the room does not know the player. A status of -1 asks for the room's value.
void CInternetRoomPlayersPanel::PlacePlayer(const std::string& nick, DWORD key, const std::string& shownName,
                                            bool nameGiven, int status) {
  std::string shown = shownName;
  const NGameNet::SLobbyRoomPlayer* player = m_pSource != nullptr ? m_pSource->FindPlayer(nick) : nullptr;
  if (!nameGiven && m_pSource != nullptr) shown = player != nullptr ? NGameNet::CLobbyRoom::PlayerName(*player) : nick;
  if (status == -1 && player != nullptr) status = player->iStatus;
  EnsureStatusHeaders();
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  // Looked up before m_Rows.Update, which may move the record and make the old index wrong. With
  // the player at row 1 of four, deleting the item leaves three, and an answer of 3 then puts the
  // new item at the end.
  const int listed = m_Rows.Find(nick);
  if (listed >= 0) DeleteItemAt(listed);
  const int row = m_Rows.Update(key, nick, status);
  InsertItem(row, PlayerText(shown, status), key);
}

void CInternetRoomPlayersPanel::RemovePlayer(const std::string& nick) {
  // The index is needed for the item after the record is gone. An unknown nick returns before
  // anything is touched.
  const int row = m_Rows.Find(nick);
  if (row < 0) return;
  SaveScroll();
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  m_Rows.Remove(nick);
  DeleteItemAt(row);
  Refresh();
  RestoreScroll();
}

void CInternetRoomPlayersPanel::Clear(bool keepHeaders) {
  SaveScroll();
  DeleteAllItems();
  // The headers go too, even when they are wanted: EnsureStatusHeaders makes them afresh, so
  // records and items start again from the same empty state.
  m_Rows.Clear(false);
  if (keepHeaders) EnsureStatusHeaders();
  Refresh();
  RestoreScroll();
}

void CInternetRoomPlayersPanel::SetSourceAndUpdate(NGameNet::CLobbyRoom* source, const std::string& nick, DWORD key,
                                                   const std::string& shownName, bool nameGiven, int status) {
  SaveScroll();
  // Set before PlacePlayer, which reads the name and the status from the source.
  m_pSource = source;
  PlacePlayer(nick, key, shownName, nameGiven, status);
  Refresh();
  RestoreScroll();
}

// Rows already listed are not cleared; a player with the same nick is replaced. A null source adds
// nothing and leaves the rows as they are.
void CInternetRoomPlayersPanel::SetSourceAndFill(NGameNet::CLobbyRoom* source) {
  SaveScroll();
  m_pSource = source;
  if (source != nullptr) {
    for (const NGameNet::SLobbyRoomPlayer* player : source->Players())
      PlacePlayer(player->strChatNick, player->dwProfile, std::string(), false, -1);
  }
  Refresh();
  RestoreScroll();
}

std::vector<std::string> CInternetRoomPlayersPanel::RowTexts() const {
  std::vector<std::string> texts;
  for (INT i = 0; i < m_Root.GetSubItemCount(); ++i) texts.emplace_back(m_Root.GetSubItem(i)->GetText().GetText());
  return texts;
}

// Finds the item's index under m_Root and takes the record at that index. For a header or no
// selection it returns false and leaves both outputs unchanged.
bool CInternetRoomPlayersPanel::SelectedPlayer(DWORD& profile, std::string& nick) const {
  const CGuiItem* item = m_pList != nullptr ? m_pList->GetSelectedItem() : nullptr;
  if (item == nullptr || item->GetParent() != &m_Root) return false;
  const INT row = [&] {
    for (INT i = 0; i < m_Root.GetSubItemCount(); ++i)
      if (m_Root.GetSubItem(i) == item) return i;
    return INT{-1};
  }();
  if (row < 0 || row >= static_cast<INT>(m_Rows.GetRows().size())) return false;
  const SRoomPlayerRow& record = m_Rows.GetRows()[static_cast<size_t>(row)];
  if (record.bHeader) return false;
  profile = record.dwKey;
  nick = record.strName;
  return true;
}

INT CInternetRoomPlayersPanel::OnPopupMenu() {
  // The menu and its profile are emptied before any check, so each early return leaves no entries
  // and a profile of 0, on which the handlers do nothing.
  m_pPopup->ClearMenu();
  m_dwPopupProfile = 0;
  if (g_RoomPlayersCalls.popupBlocked && g_RoomPlayersCalls.popupBlocked()) return 0;
  DWORD profile = 0;
  std::string nick;
  if (!SelectedPlayer(profile, nick) || m_pSource == nullptr) return 0;
  const NGameNet::SLobbyRoomPlayer* player = m_pSource->FindPlayer(nick);
  // A player no longer in the room, the player himself and a nick the lobby
  // did not confirm get nothing.
  if (player == nullptr || !player->bConfirmed || player->dwProfile == 0 ||
      player->dwProfile == m_pSource->GetOwnProfile())
    return 0;
  // Kept for the handlers, so that an entry acts on the player the menu was opened for, even if
  // the selection or the room changes meanwhile.
  m_dwPopupProfile = player->dwProfile;
  m_InfoSink.Reconnect(m_pPopup->AddMenuItem(RoomPlayersPopupText(ROOMPLAYERSPANEL_INFO_KEY).c_str()));
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  if (friends == nullptr || !friends->IsFriend(player->dwProfile))
    m_FriendSink.Reconnect(m_pPopup->AddMenuItem(RoomPlayersPopupText(ROOMPLAYERSPANEL_FRIEND_KEY).c_str()));
  // The invitation follows the clan rank of the local player's web status.
  if (g_RoomPlayersCalls.mayInviteToClan ? g_RoomPlayersCalls.mayInviteToClan()
                                         : NGameNet::LocalPlayerMayInviteToClan())
    m_ClanSink.Reconnect(m_pPopup->AddMenuItem(RoomPlayersPopupText(ROOMPLAYERSPANEL_CLAN_KEY).c_str()));
  m_pPopup->MeasureMenu();
  return 0;
}

INT CInternetRoomPlayersPanel::OnPlayerActivated(CGuiItemView*, CGuiItem*) {
  DWORD profile = 0;
  std::string nick;
  if (!SelectedPlayer(profile, nick)) return 0;
  m_OnOpenChat.Broadcast<CCollectAll<INT>>(profile, nick.c_str(), static_cast<INT>(nick.size()));
  return 0;
}

INT CInternetRoomPlayersPanel::OnInfo(CGuiItemView*, CGuiItem*) {
  if (m_dwPopupProfile == 0) return 0;
  if (g_RoomPlayersCalls.showProfile) {
    g_RoomPlayersCalls.showProfile(m_dwPopupProfile);
  } else {
    // Back to the panel the internet main menu shows now.
    auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
    OpenNetProfile(m_dwPopupProfile, main != nullptr ? main->GetCurrentPanel() : nullptr);
  }
  return 0;
}

INT CInternetRoomPlayersPanel::OnAddFriend(CGuiItemView*, CGuiItem*) {
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  // Friendship is tested again, because it may have come about while the menu was open.
  if (m_dwPopupProfile == 0 || friends == nullptr || friends->IsFriend(m_dwPopupProfile)) return 0;
  friends->SendFriendRequest(m_dwPopupProfile, "", true);
  return 0;
}

INT CInternetRoomPlayersPanel::OnClanInvite(CGuiItemView*, CGuiItem*) {
  if (m_dwPopupProfile == 0) return 0;
  if (g_RoomPlayersCalls.inviteToClan) {
    g_RoomPlayersCalls.inviteToClan(m_dwPopupProfile);
    return 0;
  }
  NGameNet::CWebQuery query;
  // Both values are numbers, so the body needs no escaping: profile 1234 gives
  // "cmd=5&target=1234".
  const std::string body = "cmd=" + std::to_string(5) + "&target=" + std::to_string(m_dwPopupProfile);
  const DWORD code = NGameNet::WebPostRequest(query, "_clan.asp", body.c_str());
  if (XxxFailed(code)) MenuLogWarning("the clan invitation was not sent (%08X)", static_cast<unsigned>(code));
  return 0;
}
