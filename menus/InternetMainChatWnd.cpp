/*
 * The window holds chat pages for the lobby room, private partners and other online screens, next
 * to a panel of players or friends. SelectChatTab makes one page current and refills the player
 * list for it. EnterRoom binds the room page's sinks to the lobby room, whose events then pass
 * through that page into the window's Handle methods. Private and friend messages look for an
 * existing page before opening one. Build must run before tabs or panels are used. The sign of a
 * page's tab id is shared state: a negative id marks a partner who has left the room.
 */
#include "menus/InternetMainChatWnd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/system/Countries.h"
#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "gui/Gui.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuText.h"
#include "net/lobby/ChatClient.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyRoom.h"

CMenuScreen* g_pInternetMainChatWnd = nullptr;

namespace {

// Registered below as the factory for this screen. It takes no arguments, since the constructor
// needs nothing but its own window name.
CMenuScreen* MakeInternetMainChatWnd() { return new CInternetMainChatWnd(); }

std::string ChatWndText(const char* key, const char* builtIn = "") { return XxxGetLocalizedTextC(key, builtIn).GetText(); }

// A localised template with its one "%s" filled (the value after it when
// the text has none).
std::string ChatWndFill(const char* key, const std::string& value) {
  // With the template "Entering %s" and the value "Lobby" the result is "Entering Lobby". A
  // template "Entering" gives "Entering Lobby" as well, and an empty template gives just "Lobby",
  // so the value is never lost. Only the first mark is replaced.
  std::string text = ChatWndText(key);
  const size_t mark = text.find("%s");
  if (mark != std::string::npos) return text.replace(mark, 2, value);
  return text.empty() ? value : text + " " + value;
}

// Only the ASCII letters A to Z are folded, so the result does not depend on the locale. Bytes
// outside that range stay as they are, which means accented letters that differ in case still
// compare as different.
std::string ChatWndLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool ChatWndSameName(const std::string& a, const std::string& b) { return ChatWndLower(a) == ChatWndLower(b); }

// Tab ids turn negative when a private partner leaves the room, while the tab strip goes on
// knowing the tab by its positive id. Every id handed to the strip therefore goes through here: a
// page with id -3 still owns tab 3.
INT ChatWndAbs(INT id) { return id < 0 ? -id : id; }

// The result is null both when there is no main menu and when the registered screen is of another
// class, so each caller tests it before use.
CInternetMainMenu* ChatWndMainMenu() { return dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu); }

// Without a console or a variable of this name the value is dropped silently, so callers need no
// check of their own.
void ChatWndSetConsoleText(const char* name, const std::string& value) {
  if (g_pConsole == nullptr) return;
  const int variable = g_pConsole->FindVariable(name);
  if (variable >= 0) g_pConsole->SetVariableText(variable, value.c_str());
}

}  // namespace

void RegisterInternetMainChatWnd() { RegisterMenuScreen(&g_pInternetMainChatWnd, &MakeInternetMainChatWnd); }

// ---------------------------------------------------------------- tab pages

CInternetChatTab::CInternetChatTab(CInternetMainChatWnd& window, const char* title, INT titleLength,
                                   IChatPanelRoom* room, DWORD playerId, CPlayer* player, const char* name,
                                   INT nameLength)
    : CInternetMainChatPanel(title, titleLength, room, playerId, player, name, nameLength), m_Window(window) {}

// The sinks are members of the page, so they have to be off the room's events before the page's
// memory goes away.
CInternetChatTab::~CInternetChatTab() { Unbind(); }

// Unbinding first keeps the sinks from being added twice when a page is bound again, as happens on
// a relogon. Each of the seven sinks added here has its counterpart in Unbind, and a new one must
// go into both.
void CInternetChatTab::Bind(NGameNet::CLobbyRoom& room) {
  Unbind();
  room.m_OnRoomEntered.Add(&m_EnteredSink);
  room.m_OnRoomLeft.Add(&m_LeftSink);
  room.m_OnPlayersChanged.Add(&m_ChangedSink);
  room.m_OnPlayerJoined.Add(&m_JoinedSink);
  room.m_OnPlayerLeft.Add(&m_PartedSink);
  room.m_OnMessage.Add(&m_MessageSink);
  room.m_OnPlayerInfo.Add(&m_InfoSink);
}

void CInternetChatTab::Unbind() {
  m_EnteredSink.Reconnect(nullptr);
  m_LeftSink.Reconnect(nullptr);
  m_ChangedSink.Reconnect(nullptr);
  m_JoinedSink.Reconnect(nullptr);
  m_PartedSink.Reconnect(nullptr);
  m_MessageSink.Reconnect(nullptr);
  m_InfoSink.Reconnect(nullptr);
}

// The room's events arrive here and are passed on only while the page stands for a room, so an
// event that comes after SetRoom(nullptr) has no effect. The room name is not compared with the
// page's. Player events also need a player, because the window's handlers take it by reference.
INT CInternetChatTab::OnEnterRoomResult(const char* room, DWORD code) {
  if (HasRoom()) m_Window.HandleEnterRoomResult(*this, room, code);
  return 0;
}
INT CInternetChatTab::OnRoomLeft(const char*) {
  if (HasRoom()) m_Window.HandleRoomLeft(*this);
  return 0;
}
INT CInternetChatTab::OnPlayersChanged(const char*) {
  if (HasRoom()) m_Window.HandlePlayersChanged(*this);
  return 0;
}
INT CInternetChatTab::OnPlayerJoined(const char*, const NGameNet::SLobbyRoomPlayer* player) {
  if (HasRoom() && player != nullptr) m_Window.HandlePlayerJoined(*this, *player);
  return 0;
}
// The page itself is not passed on, unlike in the other events: the window has to look through all
// the private pages for the one who left.
INT CInternetChatTab::OnPlayerLeft(const char*, const NGameNet::SLobbyRoomPlayer* player) {
  if (HasRoom() && player != nullptr) m_Window.HandlePlayerLeft(*player);
  return 0;
}
INT CInternetChatTab::OnRoomMessage(const char*, const NGameNet::SLobbyRoomPlayer* player, const char* text) {
  if (HasRoom() && player != nullptr) m_Window.HandleRoomMessage(*this, *player, text);
  return 0;
}
INT CInternetChatTab::OnPlayerInfo(const char*, const NGameNet::SLobbyRoomPlayer* player, int kind) {
  if (HasRoom() && player != nullptr) m_Window.HandlePlayerInfo(*this, *player, kind);
  return 0;
}

// ---------------------------------------------------------------- the window

CInternetMainChatWnd::CInternetMainChatWnd() : CMenuScreen(INTERNET_CHAT_WINDOW_NAME) {
  SetObjectRect(0, 0, 1280, 1024);
  SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  SetPropertyByName("Transparency", static_cast<INT>(0));
  SetBackground(nullptr);
  // The qualified call hides the window without running this class's SetVisible, which would also
  // tell the online lobby that the chat is hidden.
  CGuiWindow::SetVisible(false);
  SetChatPanelWindow(this);
  SetChatPanelLobby(this);
  SetInternetScreens(this);
  SInternetMainMenuEvents& events = InternetMainMenuEvents();
  events.m_LoggedIn.Add(&m_LoggedInSink);
  events.m_Disconnected.Add(&m_DisconnectedSink);
  events.m_LeavingLobby.Add(&m_LeavingSink);
  // The friends page's chats open here.
  SFriendsPanelCalls friends;
  // The callback keeps a plain pointer to this window, so the destructor replaces the calls with
  // an empty set. OpenFriendChat only finds or makes the page; selecting it is a separate step.
  friends.openChat = [this](DWORD profile, const std::string& nick) { SelectChatTab(OpenFriendChat(profile, nick)); };
  SetFriendsPanelCalls(std::move(friends));
}

// Events are cut off first so that none reaches a half-destroyed window. The pages are then
// detached from their parents before they are freed, and the global registrations are withdrawn
// only where they still name this window.
CInternetMainChatWnd::~CInternetMainChatWnd() {
  m_LoggedInSink.Reconnect(nullptr);
  m_DisconnectedSink.Reconnect(nullptr);
  m_LeavingSink.Reconnect(nullptr);
  UnbindLobby();
  m_RoomsSink.Reconnect(nullptr);
  m_TabSink.Reconnect(nullptr);
  m_CloseSink.Reconnect(nullptr);
  m_PlayersTabSink.Reconnect(nullptr);
  m_OpenChatSink.Reconnect(nullptr);
  m_pCurrent = m_pRoomPage = nullptr;
  for (std::unique_ptr<CInternetChatTab>& page : m_Pages)
    if (page->GetParent() != nullptr) page->GetParent()->RemoveChild(page.get());
  m_Pages.clear();
  // Both panels are members of this object and not separate allocations, so their parent must let
  // go of them before they are destroyed with the window.
  for (CGuiWindow* panel : {static_cast<CGuiWindow*>(&m_PlayersPanel), static_cast<CGuiWindow*>(&m_FriendsPanel)})
    if (panel->GetParent() != nullptr) panel->GetParent()->RemoveChild(panel);
  if (&GetChatPanelWindow() == this) SetChatPanelWindow(nullptr);
  if (&GetChatPanelLobby() == this) SetChatPanelLobby(nullptr);
  if (&GetInternetScreens() == this) SetInternetScreens(nullptr);
  SetFriendsPanelCalls(SFriendsPanelCalls{});
  if (CInternetMainMenu* main = ChatWndMainMenu(); main != nullptr && GetParent() == main) main->RemoveChild(this);
}

// Creates the child windows once. The flag is set before the work starts, so a nested call through
// AddChatTab or SetVisible returns at once and does not build a second set.
void CInternetMainChatWnd::Build() {
  if (m_bBuilt) return;
  m_bBuilt = true;
  // ChatWnd and its tab row are made by hand and attached before the layout is loaded; RoomsBtn is
  // looked up inside ChatWnd afterwards. A missing layout is only logged, and the steps below cope
  // with absent controls.
  m_pChatWnd = new CGuiWindow("ChatWnd", -1, SRect{0, 0, 760, 370});
  m_pChatWnd->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  m_pChatTabPanel = new CInetPanel("TabPanel", -1, SRect{0, 0, 760, 36});
  AddChild(m_pChatWnd);
  m_pChatWnd->AddChild(m_pChatTabPanel);
  if (!LoadLayout(CHATWND_MAIN_LAYOUT)) MenuLogWarning("chat window: no layout %s", CHATWND_MAIN_LAYOUT);
  SetBackground(nullptr);
  if (CInternetMainMenu* main = ChatWndMainMenu(); main != nullptr && GetParent() != main) {
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    main->AddChild(this);
  }
  m_pRoomsBtn = dynamic_cast<CGuiButton*>(m_pChatWnd->FindChild("RoomsBtn", true));
  m_pPlayersWnd = dynamic_cast<CGuiWindow*>(FindChild("PlayersWnd", true));
  if (m_pRoomsBtn != nullptr) {
    m_pRoomsBtn->m_Clicked.Add(&m_RoomsSink);
    // Clears the tab, click and wheel focus bits and keeps the others, so using the button does
    // not take the keyboard focus from the page.
    m_pRoomsBtn->SetPropertyByName(
        "FocusMode", static_cast<INT>(m_pRoomsBtn->GetFocusMode() & ~(GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL)));
  }
  m_ChatTabs.Attach(m_pChatTabPanel, true, true);
  m_ChatTabs.m_OnTabSelected.Add(&m_TabSink);
  m_ChatTabs.m_OnClose.Add(&m_CloseSink);
  // Everything below needs PlayersWnd and its tab row, so either one is replaced by a plain window
  // when the layout does not supply it.
  if (m_pPlayersWnd == nullptr) {
    MenuLogWarning("chat window: %s has no PlayersWnd", CHATWND_MAIN_LAYOUT);
    m_pPlayersWnd = new CGuiWindow("PlayersWnd", -1, SRect{780, 140, 1000, 600});
    AddChild(m_pPlayersWnd);
  }
  auto* playersTabs = dynamic_cast<CGuiWindow*>(m_pPlayersWnd->FindChild("TabPanel", true));
  if (playersTabs == nullptr) {
    playersTabs = new CInetPanel("TabPanel", -1, SRect{0, 0, m_pPlayersWnd->GetObjectRect().Width(), 36});
    m_pPlayersWnd->AddChild(playersTabs);
  }
  m_PlayersTabs.Attach(playersTabs, false, false);
  m_PlayersTabs.m_OnTabSelected.Add(&m_PlayersTabSink);
  // The ids returned by AddTab are kept because OnPlayersTabSelected tells the two panels apart by
  // comparing with the room tab's id.
  m_nPlayersTab = m_PlayersTabs.AddTab(ChatWndText("Menu.Inet.ChatTab.Room", "Room").c_str());
  m_PlayersPanel.m_OnOpenChat.Add(&m_OpenChatSink);
  m_pPlayersWnd->AddChild(&m_PlayersPanel);
  m_PlayersPanel.SetVisible(true);
  m_nFriendsTab = m_PlayersTabs.AddTab(ChatWndText("Menu.Inet.ChatTab.Friends", "Friends").c_str());
  m_pPlayersWnd->AddChild(&m_FriendsPanel);
  m_FriendsPanel.SetVisible(false);
  m_PlayersTabs.SelectTab(m_nPlayersTab);
  m_bMainLayout = true;
  PlacePages();
}

void CInternetMainChatWnd::PlacePage(CGuiWindow* page, CGuiWindow* in) {
  if (page == nullptr || in == nullptr) return;
  // Below the window's tab row, as large as the page's layout makes it.
  const CGuiObject* tabs = in->FindChild("TabPanel", false);
  // The page keeps its own size and only moves. With a tab row ending at 36, a page 760 wide and
  // 300 high is placed from 40 to 340, leaving a gap of 4. Without a tab row it starts at 0.
  // Because the size is read from the page, its layout must be loaded before this call.
  const INT top = tabs != nullptr ? tabs->GetObjectRect().bottom + 4 : 0;
  const SRect& rect = page->GetObjectRect();
  page->SetObjectRect(0, top, rect.Width(), top + rect.Height());
}

void CInternetMainChatWnd::PlacePages() {
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages) PlacePage(page.get(), m_pChatWnd);
  PlacePage(&m_PlayersPanel, m_pPlayersWnd);
  PlacePage(&m_FriendsPanel, m_pPlayersWnd);
}

// Hiding only tells the lobby and hides the window; pages and room stay as they are. Showing
// builds what is missing, makes sure there is a room page, tries to enter the start room and ends
// by selecting a page. Repeated showing is harmless to the room, since EnterStartRoom returns when
// one is already joined or being entered.
void CInternetMainChatWnd::SetVisible(bool visible) {
  if (!visible) {
    if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->SetChatHidden(true);
    CMenuScreen::SetVisible(false);
    return;
  }
  Build();
  if (m_pRoomPage == nullptr) {
    m_pRoomPage = AddChatTab(CHATWND_DEFAULT_ROOM, static_cast<INT>(std::strlen(CHATWND_DEFAULT_ROOM)), nullptr, 0,
                             nullptr, nullptr, 0);
  }
  // The list may have changed while the window was hidden, so a current room page gets it filled
  // anew. The SelectChatTab at the end would not do this, as it skips the refill for a page that
  // is already current.
  if (m_pCurrent != nullptr && m_pCurrent->HasRoom()) {
    m_PlayersPanel.Clear(true);
    ShowRoomPlayers(*m_pCurrent);
  }
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->SetChatHidden(false);
  EnterStartRoom();
  if (CInternetMainMenu* main = ChatWndMainMenu(); main != nullptr && GetParent() != main) {
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    main->AddChild(this);
  }
  CMenuScreen::SetVisible(true);
  SelectChatTab(m_pCurrent != nullptr ? m_pCurrent : m_pRoomPage);
}

// Loads the main or the compact layout for the window, each page and both side panels. Placement
// follows only after all of them, because PlacePages uses the sizes the new layouts give.
void CInternetMainChatWnd::UseLayout(bool main) {
  m_bMainLayout = main;
  if (!m_bBuilt) return;
  const char* layout = main ? CHATWND_MAIN_LAYOUT : CHATWND_COMPACT_LAYOUT;
  if (!LoadLayout(layout)) MenuLogWarning("chat window: no layout %s", layout);
  SetBackground(nullptr);
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages) {
    if (main)
      page->UseMainLayout();
    else
      page->UseCompactLayout();
  }
  if (main) {
    m_PlayersPanel.LoadMainLayout();
    m_FriendsPanel.UseMainLayout();
  } else {
    m_PlayersPanel.LoadCompactLayout();
    m_FriendsPanel.UseCompactLayout();
  }
  PlacePages();
  m_ChatTabs.Layout();
  m_PlayersTabs.Layout();
  m_ChatTabs.Scroll(0);
  // SelectChatTab does little for a page that is already current. Clearing the pointer first makes
  // it select the tab and fill the player list again under the new layout; with no current page
  // the call does nothing.
  CInternetChatTab* current = m_pCurrent;
  m_pCurrent = nullptr;
  SelectChatTab(current);
}

bool CInternetMainChatWnd::IsPreMenuVisible() const {
  const CMenuScreen* pre = FindMenuScreen("InetPreMainMenu");
  // When that screen is not registered, the layout in use answers instead: the main layout counts
  // as visible.
  return pre != nullptr ? pre->IsVisible() : m_bMainLayout;
}

// ---------------------------------------------------------------- pages

CInternetChatTab* CInternetMainChatWnd::AddChatTab(const char* title, INT titleLength, IChatPanelRoom* room,
                                                   DWORD playerId, CPlayer* player, const char* name,
                                                   INT nameLength) {
  // Makes sure the tab strip and ChatWnd exist before the page is attached to them. The window
  // owns the page through m_Pages; the returned pointer is valid until RemoveChatTab.
  Build();
  auto page = std::make_unique<CInternetChatTab>(*this, title, titleLength, room, playerId, player, name, nameLength);
  CInternetChatTab* added = page.get();
  m_Pages.push_back(std::move(page));
  if (m_bMainLayout)
    added->UseMainLayout();
  else
    added->UseCompactLayout();
  m_pChatWnd->AddChild(added);
  PlacePage(added, m_pChatWnd);
  // A new page starts hidden, and opening a tab does not change the current one. Callers that want
  // it in front pass the result to SelectChatTab.
  added->CGuiWindow::SetVisible(false);
  const std::string shown = ChatPanelCleanText(added->GetTitle().c_str());
  added->SetTabId(m_ChatTabs.AddTab(shown.c_str()));
  return added;
}

// Removes the tab and frees the page, so the caller's pointer is dead afterwards. Null is
// accepted, which lets callers pass a failed lookup straight in.
void CInternetMainChatWnd::RemoveChatTab(CInternetChatTab* page) {
  if (page == nullptr) return;
  if (page == m_pRoomPage) m_pRoomPage = nullptr;
  m_ChatTabs.RemoveTab(ChatWndAbs(page->GetTabId()));
  const bool wasCurrent = page == m_pCurrent;
  for (auto it = m_Pages.begin(); it != m_Pages.end(); ++it) {
    if (it->get() != page) continue;
    // Ownership moves to a local first, so the page is still alive while its parent removes it. It
    // is freed when the loop is left, and the iterator that erase made invalid is not used again.
    std::unique_ptr<CInternetChatTab> gone = std::move(*it);
    m_Pages.erase(it);
    if (gone->GetParent() != nullptr) gone->GetParent()->RemoveChild(gone.get());
    break;
  }
  if (wasCurrent) {
    // The old page is already freed here. Were the pointer kept, SelectChatTab would try to hide
    // that page before showing the first remaining one.
    m_pCurrent = nullptr;
    if (!m_Pages.empty()) SelectChatTab(m_Pages.front().get());
  }
}

// One close button serves the whole tab strip, so its state and tooltip must follow the current
// page. Room and private pages can be closed; a page that is neither, such as one added by another
// screen, cannot.
void CInternetMainChatWnd::ShowCloseButton(CInternetChatTab* page) {
  if (page == nullptr) return;
  const std::string shown = ChatPanelCleanText(page->GetTitle().c_str());
  if (page->HasRoom()) {
    m_ChatTabs.EnableCloseButton(true);
    m_ChatTabs.SetCloseToolTip((ChatWndText("Menu.Inet.ChatCloseBtn.Tooltip.Room") + " " + shown).c_str());
  } else if (page->IsPrivate()) {
    m_ChatTabs.EnableCloseButton(true);
    m_ChatTabs.SetCloseToolTip((ChatWndText("Menu.Inet.ChatCloseBtn.Tooltip.Player") + " " + shown).c_str());
  } else {
    m_ChatTabs.EnableCloseButton(false);
    CXxxString text;
    GuiTranslateText(text, "InternetChatWnd.ChatWnd.TabPanel.Close.ToolTip", "");
    m_ChatTabs.SetCloseToolTip(text.GetText());
  }
}

void CInternetMainChatWnd::SelectChatTab(CInternetChatTab* page) {
  if (page == nullptr) return;
  page->SetVisible(true);
  ShowCloseButton(page);
  // For the page that is already current only the visibility and the close button are renewed.
  // Code that needs the full switch, with the player list filled again, sets m_pCurrent to null
  // beforehand.
  if (page == m_pCurrent) return;
  if (m_pCurrent != nullptr) m_pCurrent->CGuiWindow::SetVisible(false);
  m_PlayersPanel.Clear(true);
  m_ChatTabs.SelectTab(ChatWndAbs(page->GetTabId()));
  m_pCurrent = page;
  if (page->HasRoom())
    ShowRoomPlayers(*page);
  else if (page->IsPrivate())
    ShowPrivatePlayers(*page);
}

// The list is taken from the lobby's one room, so the page does not matter. With no lobby a null
// source is passed.
void CInternetMainChatWnd::ShowRoomPlayers(CInternetChatTab&) {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  m_PlayersPanel.SetSourceAndFill(lobby != nullptr ? lobby->GetRoom() : nullptr);
}

void CInternetMainChatWnd::ShowPrivatePlayers(CInternetChatTab& page) {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  const std::string own = OwnName();
  const auto status = [lobby](const std::string& name) { return lobby != nullptr ? lobby->GetPlayerStatus(name) : -1; };
  // One's own row comes first, then the partner's. Without a lobby the status is -1 and one's own
  // profile id 0.
  m_PlayersPanel.SetSourceAndUpdate(nullptr, own, lobby != nullptr ? static_cast<DWORD>(lobby->m_iProfileId) : 0, own,
                                    true, status(own));
  // A negative tab id means that the partner has left, so only one's own row is shown. The profile
  // id comes from the lobby's player when he is found there, otherwise from the page.
  if (page.GetTabId() > 0 && !page.GetPartnerNick().empty()) {
    const NGameNet::SLobbyRoomPlayer* player = lobby != nullptr ? lobby->FindPlayer(page.GetPartnerNick()) : nullptr;
    m_PlayersPanel.SetSourceAndUpdate(nullptr, page.GetPartnerNick(), player != nullptr ? player->dwProfile : page.GetPartnerId(),
                                      page.GetPartnerNick(), true, status(page.GetPartnerNick()));
  }
}

INT CInternetMainChatWnd::OnTabSelected(INT tab) {
  SelectChatTab(FindPageByTab(tab));
  return 0;
}

// Closing a room tab leaves the room but keeps the page, which goes back to the default title.
// Only a private page is really removed.
INT CInternetMainChatWnd::OnCloseTab() {
  if (m_pCurrent == nullptr) return 0;
  if (m_pCurrent->HasRoom())
    LeaveRoom();
  else if (m_pCurrent->IsPrivate())
    RemoveChatTab(m_pCurrent);
  return 0;
}

INT CInternetMainChatWnd::OnPlayersTabSelected(INT tab) {
  const bool players = tab == m_nPlayersTab;
  m_PlayersTabs.SelectTab(tab);
  m_FriendsPanel.SetVisible(!players);
  m_PlayersPanel.SetVisible(players);
  return 0;
}

INT CInternetMainChatWnd::OnRoomsClicked(CGuiButton*) { return 0; }

// Both ids are compared without their sign, so the page is found whether or not its partner has
// left.
CInternetChatTab* CInternetMainChatWnd::FindPageByTab(INT tab) const {
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages)
    if (ChatWndAbs(page->GetTabId()) == ChatWndAbs(tab)) return page.get();
  return nullptr;
}
// There is one room page at most, so the name is not looked at. A room page that has left its room
// does not count.
CInternetChatTab* CInternetMainChatWnd::FindPageByRoom(const char*) const {
  return m_pRoomPage != nullptr && m_pRoomPage->HasRoom() ? m_pRoomPage : nullptr;
}
// Pages opened without a known partner carry id 0. Searching for 0 would return the first of them,
// so it is refused; FindPageByName refuses an empty name for the same reason.
CInternetChatTab* CInternetMainChatWnd::FindPageByPlayerId(DWORD id) const {
  if (id == 0) return nullptr;
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages)
    if (page->GetPartnerId() == id) return page.get();
  return nullptr;
}
CInternetChatTab* CInternetMainChatWnd::FindPageByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages)
    if (ChatWndSameName(page->GetPartnerNick(), name)) return page.get();
  return nullptr;
}
// Titles are compared exactly, with case, unlike partner names.
CInternetChatTab* CInternetMainChatWnd::FindPageByTitle(const std::string& title) const {
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages)
    if (page->GetTitle() == title) return page.get();
  return nullptr;
}

// ---------------------------------------------------------------- rooms

void CInternetMainChatWnd::EnterRoom(const char* name, size_t length) {
  // The name need not be terminated: at most length characters are read. A null name or a length
  // of 0 chooses the default room.
  const std::string room = length == 0 || name == nullptr ? std::string(CHATWND_DEFAULT_ROOM)
                                                          : std::string(name, strnlen(name, length));
  NGameNet::CLobbyRoom* lobbyRoom = NGameNet::GetLobbyRoom();
  if (lobbyRoom == nullptr) return;
  if ((lobbyRoom->IsInRoom() || lobbyRoom->IsEntering()) && ChatWndSameName(lobbyRoom->GetRoomName(), room)) return;
  if (lobbyRoom->IsInRoom() || lobbyRoom->IsEntering()) {
    // The page is taken off the events before the old room is left, so that leaving it does not
    // write a "room left" line into the page that is about to show the new room.
    if (m_pRoomPage != nullptr) m_pRoomPage->Unbind();
    lobbyRoom->Leave();
  }
  if (m_pRoomPage == nullptr) m_pRoomPage = AddChatTab("", 0, nullptr, 0, nullptr, nullptr, 0);
  CInternetChatTab& page = *m_pRoomPage;
  // Makes this window the page's room. From here on the page counts as a room page, which its
  // event methods require before they pass anything on.
  page.SetRoom(this);
  page.SetTitle(room.c_str(), static_cast<INT>(room.size()));
  m_ChatTabs.SetTabText(ChatWndAbs(page.GetTabId()), ChatPanelCleanText(room.c_str()).c_str());
  // The page is shown again as the room's.
  if (m_pCurrent == &page) m_pCurrent = nullptr;
  SelectChatTab(&page);
  AddSystemLine(page, ChatWndFill("Menu.Inet.Event.EnteringRoom", room) + "...");
  // Binding comes before Enter so that a result reported during the call is not missed. A request
  // that fails at once is reported by hand through the same handler.
  page.Bind(*lobbyRoom);
  const DWORD code = lobbyRoom->Enter(room);
  if (XxxFailed(code)) HandleEnterRoomResult(page, room.c_str(), code);
}

// Chooses the room to enter after login or when the window is shown, and does nothing while
// offline or with a room already joined or being entered. It may run twice: the first call asks
// for the room list, and OnRoomList calls again once it has come.
void CInternetMainChatWnd::EnterStartRoom() {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby == nullptr || !lobby->IsOnline()) return;
  const NGameNet::CLobbyRoom* room = lobby->GetRoom();
  if (room != nullptr && (room->IsInRoom() || room->IsEntering())) return;
  // The room is chosen from the lobby's room list: asked for first when
  // it has not come yet.
  if (lobby->GetRooms().empty() && !m_bRoomsAsked) {
    m_bRoomsAsked = true;
    m_RoomListSink.Reconnect(&lobby->m_OnRooms);
    // A result of 0 means the request is under way, so the choice waits for the list. On failure
    // the sink is taken off and the choice goes on with what is known. The flag allows one request
    // until UnbindLobby, so an empty answer leads to the default room and not to another request.
    if (lobby->RequestRooms() == 0) return;
    m_RoomListSink.Reconnect(nullptr);
  }
  const std::string value = LobbyConsoleText("g_InternetChatRoom");
  std::string chosen;
  // The stored value is tried as a room name first. If no room has it, it is read as a two-letter
  // country code: "DE" looks for "Mvt DE", then for "Mvt " followed by the country's name. The
  // table's first entry is not accepted as a country. Names are copied from the lobby's list, so
  // its spelling is used.
  if (!value.empty() && lobby->FindRoom(value) != nullptr) {
    chosen = lobby->FindRoom(value)->strName;
  } else if (!value.empty()) {
    const SXxxCountry* country = XxxFindCountryByCode2(value.c_str());
    if (country != nullptr && country != &XxxGetCountryTable()[0]) {
      char text[CHATWND_ROOM_NAME_MAX + 1];
      std::snprintf(text, sizeof(text), "Mvt %s", value.c_str());
      if (lobby->FindRoom(text) != nullptr) {
        chosen = lobby->FindRoom(text)->strName;
      } else {
        std::snprintf(text, sizeof(text), "Mvt %s", XxxGetCountryName(country).GetText());
        if (lobby->FindRoom(text) != nullptr) chosen = lobby->FindRoom(text)->strName;
      }
    }
  }
  if (chosen.size() > CHATWND_ROOM_NAME_MAX) chosen.resize(CHATWND_ROOM_NAME_MAX);
  // With no match the name is empty and its length 0, which EnterRoom takes as the default room.
  EnterRoom(chosen.c_str(), chosen.size());
}

void CInternetMainChatWnd::LeaveRoom() {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  NGameNet::CLobbyRoom* room = lobby != nullptr ? lobby->GetRoom() : nullptr;
  if (m_pRoomPage != nullptr) {
    // With the page unbound, the room's own event cannot add a second "room left" line when Leave
    // is called at the end. The line is written here while the page still has its room.
    m_pRoomPage->Unbind();
    if (m_pRoomPage->HasRoom()) AddSystemLine(*m_pRoomPage, ChatWndText("Menu.Inet.Event.RoomLeft"));
    m_pRoomPage->SetRoom(nullptr);
    m_pRoomPage->SetTitle(CHATWND_DEFAULT_ROOM, static_cast<INT>(std::strlen(CHATWND_DEFAULT_ROOM)));
    m_ChatTabs.SetTabText(ChatWndAbs(m_pRoomPage->GetTabId()), CHATWND_DEFAULT_ROOM);
    // The page stays current but is no longer a room, so the player list and the close button are
    // brought up to date directly.
    if (m_pRoomPage == m_pCurrent) {
      m_PlayersPanel.Clear(true);
      ShowCloseButton(m_pRoomPage);
    }
  }
  if (room != nullptr && (room->IsInRoom() || room->IsEntering())) room->Leave();
}

void CInternetMainChatWnd::AddSystemLine(CInternetChatTab& page, const std::string& text) {
  const std::string line = std::string(CHATWND_SYSTEM_PREFIX) + text;
  page.AddLine(CHATPANEL_NOTICE, line.c_str(), static_cast<INT>(line.size()), true);
}

void CInternetMainChatWnd::AddMessageLine(CInternetChatTab& page, const std::string& name, const std::string& text,
                                          DWORD textColour) {
  page.AddMessage(name.c_str(), static_cast<INT>(name.size()), CHATPANEL_NAME_COLOR, text.c_str(),
                  static_cast<INT>(text.size()), textColour, true);
}

void CInternetMainChatWnd::HandleEnterRoomResult(CInternetChatTab& page, const char*, DWORD code) {
  if (XxxFailed(code)) {
    AddSystemLine(page, ChatWndFill("Menu.Inet.Event.EnteringRoomFailed", XxxGetErrorText(code)));
    return;
  }
  AddSystemLine(page, ChatWndFill("Menu.Inet.Event.EnteringRoomSucceeded", ChatPanelCleanText(page.GetTitle().c_str())));
  // The entered room is stored in the variable EnterStartRoom reads, so the next start chooses it
  // again. A failed entry returns earlier and leaves the stored value alone.
  ChatWndSetConsoleText("g_InternetChatRoom", page.GetTitle());
  if (&page == m_pCurrent) ShowRoomPlayers(page);
}

// The page keeps its room here, unlike in LeaveRoom. OnLoggedIn relies on this to find the page
// and enter the room again after a relogon.
void CInternetMainChatWnd::HandleRoomLeft(CInternetChatTab& page) {
  AddSystemLine(page, ChatWndText("Menu.Inet.Event.RoomLeft"));
  if (&page == m_pCurrent) m_PlayersPanel.Clear(true);
}

void CInternetMainChatWnd::HandlePlayersChanged(CInternetChatTab& page) {
  if (&page != m_pCurrent) return;
  m_PlayersPanel.Clear(true);
  ShowRoomPlayers(page);
}

// Adds or updates a single row without filling the whole list again. When another page is current
// nothing is needed, because selecting the room page fills the list.
void CInternetMainChatWnd::HandlePlayerJoined(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player) {
  if (&page != m_pCurrent) return;
  m_PlayersPanel.UpdateFromSource(player.strChatNick, player.dwProfile, NGameNet::CLobbyRoom::PlayerName(player), true,
                                  -1);
}

void CInternetMainChatWnd::HandlePlayerLeft(const NGameNet::SLobbyRoomPlayer& player) {
  const std::string name = player.bConfirmed ? player.strNickname : std::string();
  for (const std::unique_ptr<CInternetChatTab>& page : m_Pages) {
    // Ids that are already negative are skipped, since negating them twice would mark the partner
    // as present again. Tab 5 becomes -5 and stays so until a private line from him arrives
    // through the room.
    if (page->HasRoom() || page->GetTabId() < 0) continue;
    // A page may have been opened under the confirmed nickname or under the chat nick, so both are
    // tried. The nickname of an unconfirmed player is not used.
    if ((!name.empty() && ChatWndSameName(page->GetPartnerNick(), name)) ||
        ChatWndSameName(page->GetPartnerNick(), player.strChatNick))
      page->SetTabId(-page->GetTabId());
  }
  m_PlayersPanel.RemovePlayer(player.strChatNick);
  if (!name.empty()) m_PlayersPanel.RemovePlayer(name);
}

void CInternetMainChatWnd::HandleRoomMessage(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player,
                                             const char* text) {
  AddMessageLine(page, NGameNet::CLobbyRoom::PlayerName(player), text != nullptr ? text : "", CHATPANEL_TEXT_COLOR);
}

void CInternetMainChatWnd::HandlePlayerInfo(CInternetChatTab& page, const NGameNet::SLobbyRoomPlayer& player, int kind) {
  if (kind != NGameNet::kLobbyRoomInfoConfirmed && kind != NGameNet::kLobbyRoomInfoUnconfirmed) return;
  if (m_pCurrent == nullptr) return;
  // On the room page the row is updated without a name. On another page the player matters only if
  // he already has a row there, and that row then gets his name and status.
  if (&page == m_pCurrent) {
    m_PlayersPanel.UpdateFromSource(player.strChatNick, player.dwProfile, std::string(), false, -1);
  } else if (m_PlayersPanel.FindPlayerRow(player.strChatNick) >= 0) {
    m_PlayersPanel.UpdateFromSource(player.strChatNick, player.dwProfile, NGameNet::CLobbyRoom::PlayerName(player),
                                    true, player.iStatus);
  }
}

// ---------------------------------------------------------------- private chats

CInternetChatTab* CInternetMainChatWnd::OpenPrivateChat(const std::string& name) {
  if (CInternetChatTab* page = FindPageByName(name)) return page;
  const std::string title = WithoutNickSuffix(ChatPanelCleanText(name.c_str()).c_str());
  return AddChatTab(title.c_str(), static_cast<INT>(title.size()), nullptr, 0, nullptr, name.c_str(),
                    static_cast<INT>(name.size()));
}

CInternetChatTab* CInternetMainChatWnd::OpenPrivateChat(DWORD playerId, const std::string& name) {
  // The id is tried before the name, so a partner whose name has changed keeps his page. An id of
  // 0 finds nothing and leaves the match to the name.
  if (CInternetChatTab* page = FindPageByPlayerId(playerId)) return page;
  if (CInternetChatTab* page = FindPageByName(name)) return page;
  const std::string title = WithoutNickSuffix(ChatPanelCleanText(name.c_str()).c_str());
  return AddChatTab(title.c_str(), static_cast<INT>(title.size()), nullptr, playerId, nullptr, name.c_str(),
                    static_cast<INT>(name.size()));
}

CInternetChatTab* CInternetMainChatWnd::OpenFriendChat(DWORD profile, const std::string& nick) {
  if (CInternetChatTab* page = FindPageByName(nick)) return page;
  if (CInternetChatTab* page = FindPageByPlayerId(profile)) return page;
  std::string name = nick;
  // A friend without a nick gets a name made from his id: profile 42 becomes "<ProfileID=42>", cut
  // to the longest name allowed. Later messages still find the page by its profile id.
  if (name.empty()) {
    char text[64];
    std::snprintf(text, sizeof(text), "<ProfileID=%u>", static_cast<unsigned>(profile));
    name = text;
    if (name.size() > CHATWND_PROFILE_NAME_MAX) name.resize(CHATWND_PROFILE_NAME_MAX);
  }
  const std::string title = ChatPanelCleanText(name.c_str());
  return AddChatTab(title.c_str(), static_cast<INT>(title.size()), nullptr, profile, nullptr, name.c_str(),
                    static_cast<INT>(name.size()));
}

INT CInternetMainChatWnd::OnOpenChatRequest(DWORD key, const char* name, INT length) {
  const std::string nick = name != nullptr && length > 0 ? std::string(name, strnlen(name, static_cast<size_t>(length)))
                                                         : std::string();
  // The name a confirmed player goes by, not his chat nick.
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  const NGameNet::SLobbyRoomPlayer* player = lobby != nullptr ? lobby->FindPlayer(nick) : nullptr;
  // No chat is opened with a player whose name is unconfirmed, nor, below, with oneself. A nick
  // the lobby does not know is used as it was given.
  if (player != nullptr && !player->bConfirmed) return 0;
  const std::string shown = player != nullptr ? player->strNickname : nick;
  if (player != nullptr && player->dwProfile == static_cast<DWORD>(lobby->m_iProfileId)) return 0;
  SelectChatTab(OpenPrivateChat(key, shown));
  return 0;
}

INT CInternetMainChatWnd::OnPrivateMessage(const char* sender, const char* text) {
  if (!m_bBuilt || sender == nullptr || *sender == 0) return 0;
  const std::string name = sender;
  CInternetChatTab* page = FindPageByName(name);
  if (page == nullptr) {
    NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
    const NGameNet::SLobbyRoomPlayer* player = lobby != nullptr ? lobby->FindPlayer(name) : nullptr;
    // The sender may have a page under another name, for example one opened from the friends list,
    // so his profile id is tried before a new page is made.
    if (player != nullptr) page = FindPageByPlayerId(player->dwProfile);
  }
  if (page == nullptr) page = OpenPrivateChat(name);
  // The line carries the partner's name as the page knows it, so one conversation shows one name
  // even if the sender string differs.
  AddMessageLine(*page, page->GetPartnerNick(), text != nullptr ? text : "", CHATPANEL_TEXT_COLOR);
  return 0;
}

INT CInternetMainChatWnd::OnRoomPrivateMessage(const char*, const NGameNet::SLobbyRoomPlayer* player, const char* text) {
  // The room passes only the lines of confirmed players.
  if (player == nullptr || !player->bConfirmed) return 0;
  CInternetChatTab* page = FindPageByName(player->strNickname);
  if (page == nullptr) page = FindPageByPlayerId(player->dwProfile);
  if (page == nullptr) page = OpenPrivateChat(player->dwProfile, player->strNickname);
  // A private line from him through the room shows that the partner is back, so the id turns
  // positive again and ShowPrivatePlayers lists him once more.
  if (page->GetTabId() < 0) page->SetTabId(-page->GetTabId());
  AddMessageLine(*page, page->GetPartnerNick(), text != nullptr ? text : "", CHATPANEL_TEXT_COLOR);
  return 0;
}

void CInternetMainChatWnd::OnFriendMessage(DWORD profile, const char* nick, const char* text) {
  if (!m_bBuilt) return;
  std::string name = nick != nullptr ? nick : "";
  // A friend without a nickname goes by his profile id.
  if (name == std::to_string(profile)) name.clear();
  CInternetChatTab* page = FindPageByPlayerId(profile);
  if (page == nullptr && !name.empty()) {
    // A matching title alone is not enough, since different players can end up with the same
    // cleaned title. The page is used only if the lobby's player behind its partner nick has the
    // same profile id.
    CInternetChatTab* titled = FindPageByTitle(name);
    if (titled != nullptr && !titled->HasRoom()) {
      NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
      const NGameNet::SLobbyRoomPlayer* player =
          lobby != nullptr ? lobby->FindPlayer(titled->GetPartnerNick()) : nullptr;
      if (player != nullptr && player->dwProfile == profile) page = titled;
    }
  }
  if (page == nullptr) page = OpenFriendChat(profile, name);
  AddMessageLine(*page, page->GetPartnerNick(), text != nullptr ? text : "", CHATPANEL_FRIEND_TEXT_COLOR);
}

// ---------------------------------------------------------------- lobby events

void CInternetMainChatWnd::BindLobby() {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby == nullptr) return;
  m_PrivateSink.Reconnect(&lobby->m_OnPrivateMessage);
  if (NGameNet::CLobbyRoom* room = lobby->GetRoom()) m_RoomPrivateSink.Reconnect(&room->m_OnPrivateMessage);
}

void CInternetMainChatWnd::UnbindLobby() {
  // Allows the room list to be asked for again at the next login. The room page's sinks are taken
  // off as well, since they hang on the same lobby's room.
  m_bRoomsAsked = false;
  m_RoomListSink.Reconnect(nullptr);
  m_PrivateSink.Reconnect(nullptr);
  m_RoomPrivateSink.Reconnect(nullptr);
  if (m_pRoomPage != nullptr) m_pRoomPage->Unbind();
}

INT CInternetMainChatWnd::OnLoggedIn(bool relogon) {
  Build();
  // A relogon keeps the open pages and the lobby's message sinks, and only enters again the room
  // of a page that still has one. A first login connects the message sinks and then chooses a
  // start room.
  if (relogon) {
    NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom();
    for (const std::unique_ptr<CInternetChatTab>& page : m_Pages) {
      if (!page->HasRoom() || room == nullptr) continue;
      AddSystemLine(*page, ChatWndText("Menu.Inet.Event.TryingReenterRoom"));
      page->Bind(*room);
      const DWORD code = room->EnterAgain();
      if (XxxFailed(code)) HandleEnterRoomResult(*page, room->GetRoomName().c_str(), code);
    }
    return 0;
  }
  BindLobby();
  EnterStartRoom();
  m_PlayersTabs.SelectTab(m_nPlayersTab);
  OnPlayersTabSelected(m_nPlayersTab);
  return 0;
}

// Pages and bindings are left in place on a lost connection, so that a relogon can go on with
// them. They are cleared in OnLeavingLobby.
INT CInternetMainChatWnd::OnDisconnected(DWORD, const char*) { return 0; }

INT CInternetMainChatWnd::OnRoomList() {
  // The list is needed once per login. Taking the sink off first means a later list does not start
  // the choice again.
  m_RoomListSink.Reconnect(nullptr);
  EnterStartRoom();
  return 0;
}

INT CInternetMainChatWnd::OnLeavingLobby() {
  // Events are stopped before the pages go. Each RemoveChatTab call takes the last page out of
  // m_Pages, so the loop ends; at the end the player list is emptied and detached from its source.
  UnbindLobby();
  while (!m_Pages.empty()) RemoveChatTab(m_Pages.back().get());
  m_pCurrent = m_pRoomPage = nullptr;
  m_PlayersPanel.SetSourceAndFill(nullptr);
  m_PlayersPanel.Clear(true);
  return 0;
}

// ---------------------------------------------------------------- the lobby for the pages

int CInternetMainChatWnd::State() const {
  const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  return lobby != nullptr ? lobby->GetState() : 0;
}

// The result is written only when the friend is found; on false it keeps what the caller put
// there. A profile id of 0 counts as having no profile, and a status above 0 as online.
bool CInternetMainChatWnd::FindFriend(const char* name, SChatPanelFriend& found) const {
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  if (friends == nullptr || name == nullptr) return false;
  const int index = friends->IndexOfName(name);
  if (index < 0) return false;
  found.bHasProfile = friends->GetProfile(index) != 0;
  found.dwProfile = friends->GetProfile(index);
  found.bOnline = friends->GetStatus(index) > 0;
  return true;
}

// Returns an empty string when there is no room, the profile is 0 or no confirmed player has it.
std::string CInternetMainChatWnd::ChatNickOf(DWORD profile) const {
  // Only a confirmed player of the room is reached by the chat.
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  const NGameNet::CLobbyRoom* room = lobby != nullptr ? lobby->GetRoom() : nullptr;
  if (room == nullptr || profile == 0) return std::string();
  for (const NGameNet::SLobbyRoomPlayer* player : room->Players())
    if (player->bConfirmed && player->dwProfile == profile) return player->strChatNick;
  return std::string();
}

void CInternetMainChatWnd::SendPrivateMessage(const char* nick, const char* text, DWORD) {
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  NGameNet::CLobbyRoom* room = lobby != nullptr ? lobby->GetRoom() : nullptr;
  if (room == nullptr || nick == nullptr) return;
  const NGameNet::SLobbyRoomPlayer* player = lobby->FindPlayer(nick);
  // An unconfirmed nick is never written to under a player's name.
  if (player != nullptr && !player->bConfirmed) return;
  // A known player is addressed by his chat nick, which can differ from the name shown on the
  // page. A nick the lobby does not know is passed on unchanged.
  room->SendPrivate(player != nullptr ? player->strChatNick : std::string(nick), text);
}

void CInternetMainChatWnd::SendFriendMessage(DWORD profile, const char* text) {
  if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) friends->SendMessage(profile, text);
}

std::string CInternetMainChatWnd::OwnName() const {
  const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  return lobby != nullptr ? lobby->m_strOwnNickname : std::string();
}

std::string CInternetMainChatWnd::WithoutNickSuffix(const char* name) const {
  return NGameNet::RemoveChatNickSuffix(name != nullptr ? name : "");
}

bool CInternetMainChatWnd::IsJoined() const {
  const NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom();
  return room != nullptr && room->IsInRoom();
}

// The line appears in the room page only when the room's Send returns 0, so a refused line is not
// shown as if it had gone out.
void CInternetMainChatWnd::Send(const char* text, DWORD flag) {
  NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom();
  // The chat server does not send one's own room lines back: the room tab
  // shows them as they go.
  if (room != nullptr && room->Send(text, flag) == 0 && m_pRoomPage != nullptr)
    AddMessageLine(*m_pRoomPage, OwnName(), text != nullptr ? text : "", CHATPANEL_TEXT_COLOR);
}

// ---------------------------------------------------------------- the other online screens' tabs

INT CInternetMainChatWnd::AddChatTab(const char* title, const char*) {
  const std::string text = title != nullptr ? title : "";
  CInternetChatTab* page = AddChatTab(text.c_str(), static_cast<INT>(text.size()), nullptr, 0, nullptr, nullptr, 0);
  return page != nullptr ? ChatWndAbs(page->GetTabId()) : 0;
}

void CInternetMainChatWnd::RemoveChatTab(INT tab) {
  if (tab != 0) RemoveChatTab(FindPageByTab(tab));
}

void CInternetMainChatWnd::UpdateCloseButton(INT tab) {
  CInternetChatTab* page = FindPageByTab(tab);
  // The close button shows the state of the current page, so a change to any other tab is left
  // until that tab is selected.
  if (page != nullptr && page == m_pCurrent) ShowCloseButton(page);
}

void CInternetMainChatWnd::SetCurrentPanel(CGuiObject* screen) {
  CInternetMainMenu* main = ChatWndMainMenu();
  if (main == nullptr) return;
  // A null screen means that no panel is to be current, so the main menu forgets the one it has.
  // An object that is not a menu screen reaches the main menu as null through the cast.
  if (screen != nullptr)
    main->SetCurrentPanel(dynamic_cast<CMenuScreen*>(screen));
  else
    main->ForgetPanel(main->GetCurrentPanel());
}
