/*
 * Showing the menu puts it and its boxes on the active desktop, brings the companion screens into
 * line with the login mode and connects the frame tick; hiding takes all of them down again. Lobby
 * events and box answers come back through member sinks, so a lost connection leads to a box, then
 * to timed attempts from the tick, and ends in OnRelogonResult or ExitLobby. m_bRelogonPending and
 * m_dwLastAttempt carry the retry between those steps. While no retry is pending, the tick hands
 * on friend messages and notices instead. OnLoggedIn must run after a login, because it connects
 * the lobby's disconnect event.
 */
#include "menus/InternetMainMenu.h"

#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "game/dialogs/GameReportFigures.h"
#include "game/interface/UiGlobals.h"
#include "menus/FrontEnd.h"
#include "menus/InternetLogin.h"
#include "menus/InternetNotices.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/Lobby.h"
#include "net/NetRoom.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/WebQuery.h"
#include "platform/win32/Win32Time.h"

CMenuScreen* g_pInternetMainMenu = nullptr;

namespace {

CMenuScreen* MakeInternetMainMenu() { return new CInternetMainMenu(); }

// The internet game's start tells the statistics pages; the answer is not
// waited for (the query goes at once, so it is dropped).
void PostStagingStatistics(const char* page) {
  NGameNet::CWebQuery query;
  const DWORD code = NGameNet::WebPostRequest(query, page, "");
  if (XxxFailed(code)) MenuLogWarning("the statistics page %s was not told (%08X)", page, static_cast<unsigned>(code));
}

std::string MainMenuText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

// The screens the menu hides with it, when they exist, in this order.
const char* const kCompanionScreens[] = {"CustomGameList",     "InternetRoomsPanel", "TeamAutoMatchMenu",
                                         "InternetMainChatWnd", "InternetCreateGameWnd", "InternetStagingRoom",
                                         "AutoPlayWait",        "NetProfileMenu",     "ClanPanel",
                                         "InetPreMainMenu"};

// The functions are empty until SetInternetAutoMatchState fills them, so each is tested before its
// call: calling an empty std::function throws.
SInternetAutoMatchState g_AutoMatchState;

}  // namespace

void SetInternetAutoMatchState(const SInternetAutoMatchState& state) { g_AutoMatchState = state; }

void RegisterInternetMainMenu() {
  RegisterMenuScreen(&g_pInternetMainMenu, &MakeInternetMainMenu);
  SetStagingStatisticsPost(&PostStagingStatistics);
}

CInternetMainMenu::CInternetMainMenu() : CMenuScreen("InternetMainMenu") {
  for (CMenuMessageBox* box : {&m_DisconnectBox, &m_NoticeBox, &m_ExitBox}) box->Create();
  // Named on CGuiWindow on purpose: a plain SetVisible would run this class's own version, which
  // hides the companion screens and resets the notice queue.
  CGuiWindow::SetVisible(false);
}

CInternetMainMenu::~CInternetMainMenu() {
  m_TickSink.Reconnect(nullptr);
  m_DisconnectSink.Reconnect(nullptr);
  m_RelogonSink.Reconnect(nullptr);
  m_OptionsClosedSink.Reconnect(nullptr);
  // The boxes are members and die with the menu, but their parent is the desktop. Taking them out
  // leaves no pointer to a destroyed box there.
  for (CMenuMessageBox* box : {&m_DisconnectBox, &m_NoticeBox, &m_ExitBox})
    if (box->GetParent() != nullptr) box->GetParent()->RemoveChild(box);
  if (m_pCurrentPanel != nullptr && m_pCurrentPanel->GetParent() == this) RemoveChild(m_pCurrentPanel);
}

DWORD CInternetMainMenu::Now() const { return m_Clock ? m_Clock() : GetTickCount(); }

INT CInternetMainMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // The panel's answer is final: a key it does not use is not offered to the menu's own handling.
  if (m_pCurrentPanel != nullptr) return m_pCurrentPanel->OnKeyEvent(event, down);
  return CMenuScreen::OnKeyEvent(event, down);
}

void CInternetMainMenu::ShowBox(CMenuMessageBox& box, const std::string& text, const std::string& caption, INT id1,
                                INT id2, CMenuMessageBoxEventSink* sink) {
  box.Show(text.c_str(), caption.c_str(), id1, id2);
  box.Run(sink);
}

void CInternetMainMenu::SetVisible(bool visible) {
  if (!visible) {
    // The tick goes first, so no relogon or notice starts on a menu being taken down. A relogon
    // still pending cannot run without it, and the next showing clears the flag.
    m_TickSink.Reconnect(nullptr);
    m_OptionsClosedSink.Reconnect(nullptr);
    ui::globals::HideOptionsDialog();
    for (CMenuMessageBox* box : {&m_DisconnectBox, &m_NoticeBox, &m_ExitBox}) box->SetVisible(false);
    for (const char* name : kCompanionScreens)
      if (CMenuScreen* screen = FindMenuScreen(name); screen != nullptr && screen->IsVisible()) screen->SetVisible(false);
    // The boxes are children of the desktop, not of the menu, so removing the menu alone would
    // leave them behind.
    for (CMenuMessageBox* box : {&m_DisconnectBox, &m_NoticeBox, &m_ExitBox})
      if (box->GetParent() != nullptr) box->GetParent()->RemoveChild(box);
    CMenuScreen::SetVisible(false);
    GetNoticeQueue().Reset();
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    return;
  }
  m_bRelogonPending = false;
  const bool automatic = InternetAutoLogin();
  // Comes before GuiGetActiveDesktop is asked below, so that the menu and its boxes land on the
  // desktop made active here. The result decides the fade at the end.
  const bool switched = CInternetDesktop::Activate();
  if (!m_bBuilt) {
    if (!LoadLayout(INTERNETMAINMENU_LAYOUT)) MenuLogWarning("no internet main menu layout %s", INTERNETMAINMENU_LAYOUT);
    if (FindChild("HeaderWnd", true) == nullptr) MenuLogWarning("internet main menu layout without HeaderWnd");
    m_bBuilt = true;
  }
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    if (GetParent() != desktop) {
      if (GetParent() != nullptr) GetParent()->RemoveChild(this);
      desktop->AddChild(this);
    }
    for (CMenuMessageBox* box : {&m_DisconnectBox, &m_NoticeBox, &m_ExitBox})
      if (box->GetParent() != desktop) desktop->AddChild(box);
  }
  CMenuScreen* premenu = FindMenuScreen("InetPreMainMenu");
  CMenuScreen* games = FindMenuScreen("CustomGameList");
  if (automatic) {
    if (premenu != nullptr) {
      // Shown and hidden at once: the pre-menu's own showing code runs, but it does not stay on
      // the screen.
      premenu->SetVisible(true);
      premenu->SetVisible(false);
    }
    if (games != nullptr) games->SetVisible(true);
  } else {
    if (premenu != nullptr) premenu->SetVisible(true);
    if (games != nullptr) games->SetVisible(false);
  }
  if (CMenuScreen* rooms = FindMenuScreen("InternetRoomsPanel")) rooms->SetVisible(false);
  if (CMenuScreen* chat = FindMenuScreen("InternetMainChatWnd")) chat->SetVisible(true);
  PlaceVersionLabel(false);
  SetDisabled(false);
  // Must precede the lobby check below, because OnLobbyDisconnected opens its box only when
  // IsVisible() holds.
  CMenuScreen::SetVisible(true);
  // Shown on another desktop than the one before (back from a game, whose
  // start faded the screen out): the menu comes up from black. A fade out
  // alone would leave it dark.
  if (switched) ui::FadeBetweenScreens(true, true, -1);
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby == nullptr || !lobby->IsOnline()) {
    const std::string text = XxxGetErrorText(kLobbyNotConnected);
    OnLobbyDisconnected(kLobbyNotConnected, text.c_str());
  }
  if (lobby != nullptr && lobby->IsOnline()) lobby->SetStatus(1, nullptr, "");
  FrontEndFrameEvent().Add(&m_TickSink);
}

void CInternetMainMenu::ShowPanel(CMenuScreen* panel) {
  if (panel == nullptr) return;
  if (panel->GetParent() != this) {
    if (panel->GetParent() != nullptr) panel->GetParent()->RemoveChild(panel);
    AddChild(panel);
  }
  if (m_pCurrentPanel != nullptr && m_pCurrentPanel != panel) m_pCurrentPanel->SetVisible(false);
  m_pCurrentPanel = panel;
  // CGuiWindow's version is called, so the panel's override does not run; an override that itself
  // calls ShowPanel therefore cannot loop. Removing and adding the panel again then makes it the
  // last child, in front of the others.
  panel->CGuiWindow::SetVisible(true);
  RemoveChild(panel);
  AddChild(panel);
  panel->RestoreFocus();
}

void CInternetMainMenu::HidePanel(CMenuScreen* panel) {
  if (panel == nullptr) return;
  panel->CGuiWindow::SetVisible(false);
  if (m_pCurrentPanel == panel) m_pCurrentPanel = nullptr;
  if (panel->GetParent() == this) RemoveChild(panel);
}

// Unlike ShowPanel, this neither makes the panel visible nor gives it the focus. Null hides the
// current panel and leaves none.
void CInternetMainMenu::SetCurrentPanel(CMenuScreen* panel) {
  if (m_pCurrentPanel != nullptr && m_pCurrentPanel != panel) m_pCurrentPanel->SetVisible(false);
  m_pCurrentPanel = panel;
  // A panel draws only inside the menu: in front of the header and the
  // panels before it.
  if (panel != nullptr) AddChild(panel);
}

// The panel is neither hidden nor taken out of the menu here; it just stops receiving the keys.
void CInternetMainMenu::ForgetPanel(CMenuScreen* panel) {
  if (m_pCurrentPanel == panel) m_pCurrentPanel = nullptr;
}

void CInternetMainMenu::HideExitBox(bool keep) {
  if (!keep) m_ExitBox.SetVisible(false);
}

void CInternetMainMenu::OnLoggedIn(bool relogon) {
  // A game hosted from here on reports its figures to the service.
  InstallGameReportWriter();
  // A successful relogon does not pass through here: OnRelogonResult connects this sink and
  // broadcasts m_LoggedIn itself, so the two places have to stay in step.
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->m_OnDisconnected.Add(&m_DisconnectSink);
  InternetMainMenuEvents().m_LoggedIn.Broadcast<CCollectAll<INT>>(relogon);
}

INT CInternetMainMenu::OnLobbyDisconnected(DWORD code, const char* text) {
  // A login answer still on its way belongs to the connection just lost and must not reach
  // OnRelogonResult.
  m_RelogonSink.Reconnect(nullptr);
  // The text may live in the error texts' shared buffer: copied first.
  const std::string shown = text != nullptr ? text : "";
  if (IsVisible()) {
    if (XxxFailed(code)) {
      RestoreFocus();
      ui::ShowMenuShade();
      const std::string reason = XxxGetErrorText(code);
      // This branch does not set m_bRelogonPending, so the tick starts no attempt; closing the box
      // goes through OnExitAfterBox to ExitLobby.
      if (code == kLobbyErrNoRelogon) {
        ShowBox(m_DisconnectBox, reason + "\n" + MainMenuText("Menu.Inet.ErrLoggedOff") + "...", "", MENUMB_OK, 0,
                &m_ExitAfterBoxSink);
      } else {
        ShowBox(m_DisconnectBox, reason + "\n" + MainMenuText("Menu.Inet.TryingRelogon") + "...",
                MainMenuText("Menu.Inet.ErrLoggedOff"), MENUMB_CANCEL, 0, &m_ExitAfterBoxSink);
        m_bRelogonPending = true;
        m_dwLastAttempt = Now();
      }
    } else {
      ExitLobby();
    }
  }
  // Sent in every case, even when the menu is hidden. ExitLobby may have released the lobby by
  // now, so listeners cannot count on it.
  InternetMainMenuEvents().m_Disconnected.Broadcast<CCollectAll<INT>>(code, shown.c_str());
  return 0;
}

INT CInternetMainMenu::OnMenuTick() {
  if (m_bRelogonPending) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00001400
    // it is 0x1500, or 5,376 ms, and an attempt starts. A difference of exactly 5,000 still waits.
    if (Now() - m_dwLastAttempt > INTERNETMAINMENU_RELOGON_MS) {
      m_dwLastAttempt = Now();
      // Cleared while the answer is awaited, so that later ticks do not start a second attempt. A
      // failure, at once or through m_RelogonSink, sets it again in OnRelogonResult.
      m_bRelogonPending = false;
      NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
      if (lobby != nullptr) lobby->m_OnLoginResult.Add(&m_RelogonSink);
      const DWORD code = lobby != nullptr ? lobby->Relogon() : kLobbyNotConnected;
      if (XxxFailed(code)) {
        const std::string text = XxxGetErrorText(code);
        OnRelogonResult(code, text.c_str());
      }
    }
    return 0;
  }
  if (!IsVisible()) return 0;
  const IInternetChatWindow* chat = FindInternetChatWindow();
  const CMenuScreen* chatScreen = FindMenuScreen(INTERNET_CHAT_WINDOW_NAME);
  // Friend messages stay in the lobby until the chat window can show them, because OnBuddyMessage
  // drops a message that finds no window.
  if (chat == nullptr || chatScreen == nullptr || !chatScreen->IsVisible() || !chat->HasCurrentChatTab()) return 0;
  FriendList::OnBuddyMessage();
  if (!IsBusy()) GetNoticeQueue().ShowNext();
  return 0;
}

INT CInternetMainMenu::OnRelogonResult(DWORD code, const char*) {
  // The wait restarts at the failure, not at the attempt: one started at 10,000 that fails at
  // 13,000 is repeated just after 18,000. The disconnect box stays up meanwhile.
  if (XxxFailed(code)) {
    m_bRelogonPending = true;
    m_dwLastAttempt = Now();
    return 0;
  }
  m_RelogonSink.Reconnect(nullptr);
  if (m_DisconnectBox.IsVisible()) m_DisconnectBox.SetVisible(false);
  RestoreFocus();
  ui::ShowMenuShade();
  m_NoticeBox.Show(MainMenuText("Menu.Inet.RelogonSucceeded").c_str(), "", MENUMB_OK);
  m_NoticeBox.Run(&m_CloseNoticeSink);
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->m_OnDisconnected.Add(&m_DisconnectSink);
  InternetMainMenuEvents().m_LoggedIn.Broadcast<CCollectAll<INT>>(true);
  return 0;
}

// Reached by whatever button closes the disconnect box and by Yes in the exit box. The retry is
// stopped before the lobby is left.
INT CInternetMainMenu::OnExitAfterBox(CMenuMessageBox*, INT) {
  m_bRelogonPending = false;
  m_RelogonSink.Reconnect(nullptr);
  ui::FadeScreen(true, false, -1);
  ui::HideMenuShade();
  ExitLobby();
  return 0;
}

INT CInternetMainMenu::OnCloseNotice(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

INT CInternetMainMenu::OnExitConfirmation(CMenuMessageBox* box, INT result) {
  if (result == MENUMB_YES) return OnExitAfterBox(box, result);
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

void CInternetMainMenu::ConfirmExitLobby() {
  // Asking again while the question is open does not run the box twice; it is only moved to the
  // front below.
  if (!m_ExitBox.IsVisible()) {
    RestoreFocus();
    ui::ShowMenuShade();
    ShowBox(m_ExitBox, MainMenuText("Menu.Inet.ConfirmExitLobby"), "", MENUMB_YES, MENUMB_NO, &m_ExitConfirmSink);
  }
  if (CGuiObject* parent = m_ExitBox.GetParent()) {
    parent->RemoveChild(&m_ExitBox);
    parent->AddChild(&m_ExitBox);
  }
}

void CInternetMainMenu::ExitLobby() {
  if (!IsVisible() || PeekLobby() == nullptr) return;
  // Listeners hear of it while the lobby still exists. The sinks are cut before ReleaseLobby, so
  // that its end is not taken for a lost connection. Once the menu is hidden, a second call stops
  // at the IsVisible() test above.
  InternetMainMenuEvents().m_LeavingLobby.Broadcast<CCollectAll<INT>>();
  SetVisible(false);
  m_DisconnectSink.Reconnect(nullptr);
  m_RelogonSink.Reconnect(nullptr);
  ReleaseLobby();
  if (CMenuScreen* menu = FindMenuScreen("MultiplayerMenu")) menu->SetVisible(true);
}

// True means that no notice may come up now. A hidden menu or a missing chat window also counts as
// busy, and so does a visible shade, which lies under every box this menu opens.
bool CInternetMainMenu::IsBusy() const {
  if (!IsVisible()) return true;
  const CMenuScreen* chat = FindMenuScreen(INTERNET_CHAT_WINDOW_NAME);
  if (chat == nullptr || !chat->IsVisible()) return true;
  const IInternetChatWindow* window = FindInternetChatWindow();
  if (window == nullptr || !window->HasCurrentChatTab()) return true;
  if (const CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    const CGuiObject* shade = const_cast<CGuiDesktop*>(desktop)->FindChild(MENU_SHADE_NAME, false);
    if (shade != nullptr && shade->IsVisible()) return true;
  }
  if (CStagingRoomMgr* mgr = PeekStagingRoomMgr(); mgr != nullptr && mgr->m_pRoom != nullptr && mgr->m_pRoom->IsBusy())
    return true;
  if (g_AutoMatchState.isSearching && g_AutoMatchState.isSearching()) return true;
  if (g_AutoMatchState.isCreatingMatch && g_AutoMatchState.isCreatingMatch()) return true;
  return false;
}

bool CInternetMainMenu::IsBusyOrMatching() const {
  // Stricter than IsBusy: a staging room manager counts by existing at all, even with no room or
  // with one that is not busy.
  if (IsBusy() || PeekStagingRoomMgr() != nullptr) return true;
  return g_AutoMatchState.holdsMatchRoom && g_AutoMatchState.holdsMatchRoom();
}

void CInternetMainMenu::WatchOptionsDialog(CEventSinkList<INT>* closed) {
  m_OptionsClosedSink.Reconnect(nullptr);
  if (closed != nullptr) closed->Add(&m_OptionsClosedSink);
}

INT CInternetMainMenu::OnOptionsDialogClosed() {
  // Good for one close only: WatchOptionsDialog has to be called again for the next one.
  m_OptionsClosedSink.Reconnect(nullptr);
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}
