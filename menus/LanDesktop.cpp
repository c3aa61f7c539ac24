/*
 * Lists the games found on the local network and joins or hosts one. While the desktop is visible
 * a frame event drives Refresh, which takes over the answers the staging room manager has gathered
 * and sends new queries. Joining is asynchronous: OnJoin starts it and sets m_bJoining, and
 * OnJoinResult either opens the staging room or shows the error box. Hiding the desktop drops the
 * frame and result sinks and the joining state, so it has to be shown again to resume. Rows refer
 * to m_Games by index, so FillList has to follow each change of that vector.
 */
#include "menus/LanDesktop.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "game/players/Player.h"
#include "game/profile/PlayerProfile.h"
#include "game/settings/GameSettings.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/CreateGameWnd.h"
#include "menus/FrontEnd.h"
#include "menus/MainDesktop.h"
#include "menus/MenuText.h"
#include "menus/MultiplayerMenu.h"
#include "menus/ScreenEffects.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/NetAddress.h"
#include "platform/win32/Win32Keyboard.h"

CMenuScreen* g_pLanDesktop = nullptr;

namespace {

CMenuScreen* MakeLanDesktop() { return new CLanDesktop(); }

std::string LanAddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return std::string(text) + ":" + std::to_string(SockAddrGetPort(address));
}

// The name this machine's player joins under: the profile's. A profile
// without one sends none, and the host gives the player its default name.
std::string JoinName() {
  const char* profile = g_PlayerProfile.GetName();
  // One character above the space is enough for a name; blanks and control characters alone count
  // as none. The unsigned cast makes bytes above 127 count as visible.
  for (const char* c = profile; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) > ' ') return profile;
  return std::string();
}

}  // namespace

void RegisterLanDesktop() { RegisterMenuScreen(&g_pLanDesktop, &MakeLanDesktop); }

CLanDesktop::CLanDesktop() : CMenuScreen("LanDesktop") {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  // The places when the layout is missing.
  m_pList = new CGuiItemView("GameList", SRect{240, 240, 1040, 640});
  m_pList->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK));
  AddChild(m_pList);
  m_pAddress = new CGuiTextBox("AddressBox", SRect{440, 680, 840, 706});
  m_pAddress->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK));
  AddChild(m_pAddress);
  const char* const names[] = {"HostBtn", "JoinBtn", "BackBtn"};
  CGuiButton** buttons[] = {&m_pHostBtn, &m_pJoinBtn, &m_pBackBtn};
  for (int i = 0; i < 3; ++i) {
    // The buttons start at 340, 560 and 780; each is 180 wide, which leaves gaps of 40.
    const INT left = 340 + i * 220;
    *buttons[i] = new CGuiButton(names[i], SRect{left, 760, left + 180, 800});
    (*buttons[i])->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
    AddChild(*buttons[i]);
  }
  AddChild(new CGuiLabel("ProfileNameLbl", SRect{440, 180, 840, 220}));
  Build();
  CGuiWindow::SetVisible(false);
}

CLanDesktop::~CLanDesktop() {
  // The view lets go of the rows before m_pRoot, which owns them, is destroyed.
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
}

void CLanDesktop::Build() {
  // The constructor and each showing call this; the flag keeps the sinks from being added twice.
  if (m_bBuilt) return;
  if (!LoadLayout(LANDESKTOP_LAYOUT)) MenuLogWarning("no LAN desktop layout %s", LANDESKTOP_LAYOUT);
  // The layout's controls of these names are the ones used.
  if (auto* list = dynamic_cast<CGuiItemView*>(FindChild("GameList", true))) m_pList = list;
  if (auto* box = dynamic_cast<CGuiTextBox*>(FindChild("AddressBox", true))) m_pAddress = box;
  m_pHostBtn->m_Clicked.Add(&m_HostSink);
  m_pJoinBtn->m_Clicked.Add(&m_JoinSink);
  m_pBackBtn->m_Clicked.Add(&m_BackSink);
  // Added after the lookup above, so the double click is heard from the list in use, not from a
  // fallback the layout replaced.
  m_pList->m_OnDoubleClick.Add(&m_ActivateSink);
  m_bBuilt = true;
}

// A manager set on this desktop goes before the shared one.
CStagingRoomMgr* CLanDesktop::Mgr() const { return m_pMgr != nullptr ? m_pMgr : GetStagingRoomMgr(); }

void CLanDesktop::SetVisible(bool visible) {
  if (!visible) {
    m_FrameSink.Reconnect(nullptr);
    m_ResultSink.Reconnect(nullptr);
    m_bJoining = false;
    ui::HideMenuShade();
    if (m_MessageBox.IsOpen()) {
      // The modal state ends before the box is hidden, so a hidden box does not keep the input.
      GuiEndModal(&m_MessageBox);
      m_MessageBox.SetVisible(false);
    }
    // Hiding a desktop that is already hidden leaves the focus alone.
    if (IsVisible()) RestoreFocus();
    CGuiWindow::SetVisible(false);
    return;
  }
  const bool switched = CMainDesktop::Activate();
  ui::ShowMainMenuButtons(false);
  Build();
  if (GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(this);
  SetLabelTextFitted(dynamic_cast<CGuiLabel*>(FindChild("ProfileNameLbl", true)), g_PlayerProfile.GetName());
  m_Games.clear();
  FillList();
  // Makes the first Refresh only send queries, so answers left in the manager from an earlier
  // visit are not listed.
  m_bRefreshed = false;
  m_bJoining = false;
  SetDisabled(false);
  PlaceVersionLabel(true);
  CMenuScreen::SetVisible(true);
  ui::FadeBetweenScreens(switched, true, -1);
  if (!RestoreFocus()) GuiSetFocus(m_pList);
  FrontEndFrameEvent().Add(&m_FrameSink);
  // The first query goes out at once.
  Refresh();
}

void CLanDesktop::Refresh() {
  CStagingRoomMgr* mgr = Mgr();
  // Answers are collected one round late: this call lists what came in since the earlier queries,
  // then asks again. A game that answers now therefore appears at the next refresh.
  if (m_bRefreshed) {
    const std::vector<SLanGame>& answers = mgr->LanGames();
    // At most LANDESKTOP_MAX_GAMES are taken; the min keeps the end of the range inside a shorter
    // answer list.
    m_Games.assign(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(answers.size(), LANDESKTOP_MAX_GAMES)));
    FillList();
  }
  std::vector<std::string> targets = m_QueryTargets;
  if (!m_bCustomTargets) {
    // The local network on the game port, and this computer's games on it
    // and on the default port (a second copy here runs on a port of its
    // own and finds the first one there).
    targets = {"", "127.0.0.1"};
    if (net_GamePort() != kNetDefaultGamePort) targets.push_back("127.0.0.1:" + std::to_string(kNetDefaultGamePort));
  }
  for (const std::string& target : targets) mgr->SendLanQuery(target.empty() ? nullptr : target.c_str());
  // Taken from the manager's clock, the one OnFrame compares against.
  m_dwLastRefresh = mgr->Now();
  m_bRefreshed = true;
  ++m_nRefreshes;
}

std::string CLanDesktop::GameLine(const SLanGame& game) {
  // Two ints of at most 11 characters, the slash and the end mark need 24 bytes, so 32 hold any
  // counts.
  char counts[32];
  std::snprintf(counts, sizeof(counts), "%d/%d", game.iPlayers, game.iMaxPlayers);
  return game.strGameName + " - " + game.strHostName + " (" + counts + ", " +
         CGameSettings::GetGameTypeName(game.iGameType) + ")";
}

void CLanDesktop::FillList() {
  if (m_pList == nullptr) return;
  // The selection stays on the same game (host address) where it is still
  // listed.
  std::string selected;
  if (CGuiItem* item = m_pList->GetSelectedItem()) {
    const DWORD index = item->GetUserData();
    if (index < m_Games.size()) selected = LanAddressText(m_Games[index].address);
  }
  auto root = std::make_unique<CGuiItem>();
  for (size_t i = 0; i < m_Games.size(); ++i) {
    CGuiItem* item = CGuiItemView::AddItem(root.get(), GameLine(m_Games[i]).c_str(), nullptr);
    item->SetUserData(static_cast<DWORD>(i));
  }
  // The view gets the new tree before the assignment to m_pRoot frees the old one; the other way
  // round it would briefly point at deleted items.
  m_pList->SetRootItem(root.get());
  m_pRoot = std::move(root);
  for (size_t i = 0; i < m_Games.size(); ++i)
    if (!selected.empty() && LanAddressText(m_Games[i].address) == selected) m_pList->SelectItemByData(static_cast<DWORD>(i));
}

INT CLanDesktop::OnFrame() {
  if (!IsVisible()) return 0;
  if (Mgr()->Now() - m_dwLastRefresh >= LANDESKTOP_REFRESH_MS) Refresh();
  return 0;
}

// A typed address wins over the selected game; an empty result means there is nothing to join.
std::string CLanDesktop::JoinAddress() const {
  if (m_pAddress != nullptr) {
    std::string typed = m_pAddress->GetLine(0).GetText();
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    typed = first == std::string::npos ? std::string() : typed.substr(first, last - first + 1);
    if (!typed.empty()) return typed;
  }
  if (m_pList != nullptr) {
    if (CGuiItem* item = m_pList->GetSelectedItem()) {
      const DWORD index = item->GetUserData();
      if (index < m_Games.size()) return LanAddressText(m_Games[index].address);
    }
  }
  return std::string();
}

void CLanDesktop::ShowFailure(DWORD code) {
  // The desktop may still be disabled from a running join, so it is enabled again before the focus
  // returns and the box opens over it.
  SetDisabled(false);
  RestoreFocus();
  ui::ShowMenuShade();
  // The text of an unknown code lives in a shared buffer: copied first.
  const std::string text = XxxGetErrorText(code);
  m_MessageBox.Show(text.c_str(), "", MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
}

INT CLanDesktop::OnJoin(CGuiButton*) {
  if (m_bJoining) return 0;
  const std::string address = JoinAddress();
  if (address.empty()) return 0;
  sockaddr_in parsed{};
  // An address that cannot be parsed is reported with the same code as a host that does not
  // answer.
  if (!NetParseAddress(&parsed, address.c_str())) {
    ShowFailure(kRoomErrorNoAnswer);
    return 0;
  }
  CStagingRoomMgr* mgr = Mgr();
  auto* room = dynamic_cast<CStagingRoomMenu*>(g_pLanStagingRoom);
  // Attached before the join starts, so the staging room already knows the manager when
  // OnJoinResult shows it.
  if (room != nullptr) room->AttachToRoom(mgr);
  mgr->m_OnResult.Add(&m_ResultSink);
  // The local record still holds whatever an earlier game left in it.
  if (CPlayer* local = mgr->Player(mgr->LocalSlot())) local->SetName(JoinName().c_str());
  const DWORD started = mgr->JoinRoom(address.c_str(), nullptr);
  if (XxxFailed(started)) {
    // Removed here because m_bJoining was not set, and OnJoinResult returns early without it.
    m_ResultSink.Reconnect(nullptr);
    ShowFailure(started);
    return 0;
  }
  // From here until the result, further Join and Host calls are ignored, while OnBack also leaves
  // the room.
  m_bJoining = true;
  SetDisabled(true);
  return 0;
}

INT CLanDesktop::OnJoinResult(CStagingRoomMgr*, DWORD code) {
  // A result that no longer belongs to a running join is ignored.
  if (!m_bJoining) return 0;
  m_bJoining = false;
  m_ResultSink.Reconnect(nullptr);
  if (XxxFailed(code)) {
    ShowFailure(code);
    return 0;
  }
  SetDisabled(false);
  ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (g_pLanStagingRoom != nullptr) g_pLanStagingRoom->SetVisible(true);
  return 0;
}

INT CLanDesktop::OnGameActivated(CGuiItemView*, CGuiItem*) {
  // JoinAddress prefers typed text, so the box is emptied to make the double-clicked game the one
  // joined.
  if (m_pAddress != nullptr) m_pAddress->Clear();
  return OnJoin(m_pJoinBtn);
}

INT CLanDesktop::OnHost(CGuiButton*) {
  if (m_bJoining) return 0;
  SetVisible(false);
  // The mode is set before the window is shown, so it opens as a scenario game.
  CCreateGameWnd::SetMode(CREATEGAME_KIND_SCENARIO, false);
  if (g_pLanCreateGameWnd != nullptr) g_pLanCreateGameWnd->SetVisible(true);
  return 0;
}

INT CLanDesktop::OnBack(CGuiButton*) {
  // Tested before SetVisible(false), which clears m_bJoining.
  if (m_bJoining) {
    // The join goes with the desktop.
    Mgr()->LeaveRoom(0, 0x00048000u);
  }
  ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (g_pMultiplayerMenu != nullptr) g_pMultiplayerMenu->SetVisible(true);
  return 0;
}

INT CLanDesktop::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  // Takes away the shade that ShowFailure put up; the desktop stays open for another try.
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

INT CLanDesktop::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // Keys the base class leaves unused can press Join or Back.
  return MenuPressKeyButton(event, down, m_pJoinBtn, m_pBackBtn) ? 1 : 0;
}
