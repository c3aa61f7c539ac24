/*
 * Runs the choice between LAN and internet play and the lobby connection that precedes the
 * internet login. SetVisible(true) starts the network, shows the screen and, with a command-line
 * start pending, goes straight on to StartLogin, just as the internet button does. StartLogin
 * disables the menu and connects; the answer arrives in OnConnectResult, while a cancelled box
 * ends in OnMessageBoxClosed, and both enable the menu again. The hooks in g_MultiplayerCalls,
 * where set, take the place of the program's own screens and start-up flags.
 */
#include "menus/MultiplayerMenu.h"

#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "game/profile/PlayerProfile.h"
#include "game/startup/StartupState.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "menus/LanDesktop.h"
#include "menus/MainDesktop.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"

CMenuScreen* g_pMultiplayerMenu = nullptr;

namespace {

SMultiplayerMenuCalls g_MultiplayerCalls;

CMenuScreen* MakeMultiplayerMenu() { return new CMultiplayerMenu(); }

std::string MultiplayerText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

}  // namespace

void RegisterMultiplayerMenu() { RegisterMenuScreen(&g_pMultiplayerMenu, &MakeMultiplayerMenu); }

void SetMultiplayerMenuCalls(const SMultiplayerMenuCalls& calls) { g_MultiplayerCalls = calls; }

CMultiplayerMenu::CMultiplayerMenu() : CMenuScreen("MultiplayerMenu") {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  // The buttons' places when the layout is missing: a column in the middle.
  const char* const names[] = {"LanBtn", "InternetBtn", "BackBtn"};
  // Each button is 40 high with a gap of 20 below it: i = 2 gives top 540 and bottom 580.
  for (int i = 0; i < 3; ++i) {
    const INT top = 420 + i * 60;
    auto* button = new CGuiButton(names[i], SRect{540, top, 740, top + 40});
    button->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
    AddChild(button);
  }
  AddChild(new CGuiLabel("ProfileNameLbl", SRect{440, 340, 840, 380}));
  Build();
  // Called on the base by name: this class's own SetVisible(false) would also touch the shade, the
  // message box and the focus.
  CGuiWindow::SetVisible(false);
}

CMultiplayerMenu::~CMultiplayerMenu() = default;

// The constructor runs this after making the default controls, so the names are found even without
// a layout. Later calls from SetVisible return at once, which keeps the click sinks from being
// added twice. A failed layout is not tried again, since m_bBuilt is set either way.
void CMultiplayerMenu::Build() {
  if (m_bBuilt) return;
  if (!LoadLayout(MULTIPLAYERMENU_LAYOUT)) MenuLogWarning("no multiplayer menu layout %s", MULTIPLAYERMENU_LAYOUT);
  m_pLanBtn = dynamic_cast<CGuiButton*>(FindChild("LanBtn", true));
  m_pInternetBtn = dynamic_cast<CGuiButton*>(FindChild("InternetBtn", true));
  m_pBackBtn = dynamic_cast<CGuiButton*>(FindChild("BackBtn", true));
  if (m_pLanBtn != nullptr) m_pLanBtn->m_Clicked.Add(&m_LanSink);
  if (m_pInternetBtn != nullptr) m_pInternetBtn->m_Clicked.Add(&m_InternetSink);
  if (m_pBackBtn != nullptr) m_pBackBtn->m_Clicked.Add(&m_BackSink);
  m_bBuilt = true;
}

bool CMultiplayerMenu::CommandLinePending() const {
  if (g_MultiplayerCalls.commandLineStartPending) return g_MultiplayerCalls.commandLineStartPending();
  return g_Startup.commandLine.bStartNetwork;
}

// Does nothing when no start is pending, so the callers need not ask first. A hook, if set,
// replaces the change of the start-up flags.
void CMultiplayerMenu::EndCommandLine(bool abandoned) {
  if (!CommandLinePending()) return;
  if (g_MultiplayerCalls.endCommandLineStart) {
    g_MultiplayerCalls.endCommandLineStart(abandoned);
    return;
  }
  g_Startup.commandLine.bStartNetwork = false;
  g_Startup.commandLine.bStartNetworkAbandoned = abandoned;
}

void CMultiplayerMenu::ShowBox(const char* text, const char* caption, INT button) {
  RestoreFocus();
  ui::ShowMenuShade();
  m_MessageBox.Show(text, caption, button);
  m_MessageBox.Run(&m_BoxSink);
}

void CMultiplayerMenu::SetVisible(bool visible) {
  if (!visible) {
    ui::HideMenuShade();
    m_FrameSink.Reconnect(nullptr);
    HideMessageBox();
    if (IsVisible()) RestoreFocus();
    CGuiWindow::SetVisible(false);
    return;
  }
  // Read once, before anything is shown, because it decides both which fade runs and whether the
  // login starts at the end.
  const bool pending = CommandLinePending();
  m_dwNetInit = NetInitialize(true);
  const bool switched = CMainDesktop::Activate();
  ui::ShowMainMenuButtons(false);
  Build();
  if (GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(this);
  SetLabelTextFitted(dynamic_cast<CGuiLabel*>(FindChild("ProfileNameLbl", true)), g_PlayerProfile.GetName());
  // A showing whose network start failed leaves these two disabled, so each new showing enables
  // them first. The back button is left alone and stays usable after a failure.
  for (CGuiButton* button : {m_pLanBtn, m_pInternetBtn})
    if (button != nullptr) button->SetDisabled(false);
  PlaceVersionLabel(true);
  CMenuScreen::SetVisible(true);
  if (GetRememberedFocus() == nullptr && m_pLanBtn != nullptr) GuiSetFocus(m_pLanBtn);
  // With a start pending on a desktop that was just switched, this fade is left out; the one at
  // the end of the method runs instead, once the login box or the error is up.
  if (!(pending && switched)) ui::FadeBetweenScreens(switched, true, -1);
  FrontEndFrameEvent().Add(&m_FrameSink);
  if (XxxFailed(m_dwNetInit)) {
    for (CGuiButton* button : {m_pLanBtn, m_pInternetBtn})
      if (button != nullptr) button->SetDisabled(true);
    const std::string text = XxxGetErrorText(m_dwNetInit);
    ShowBox(text.c_str(), MultiplayerText("Menu.Multiplayer.NetInitFailed").c_str(), MENUMB_OK);
  }
  if (pending) {
    if (XxxFailed(m_dwNetInit))
      EndCommandLine(true);
    else
      StartLogin();
    if (switched) ui::FadeBetweenScreens(true, true, -1);
  }
}

void CMultiplayerMenu::HideMessageBox() {
  if (!m_MessageBox.IsOpen()) return;
  GuiEndModal(&m_MessageBox);
  m_MessageBox.SetVisible(false);
}

INT CMultiplayerMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, nullptr, m_pBackBtn) ? 1 : 0;
}

INT CMultiplayerMenu::OnLan(CGuiButton*) {
  ui::FadeScreen(true, true, -1);
  SetVisible(false);
  if (g_MultiplayerCalls.showLanDesktop)
    g_MultiplayerCalls.showLanDesktop();
  else if (g_pLanDesktop != nullptr)
    g_pLanDesktop->SetVisible(true);
  return 0;
}

INT CMultiplayerMenu::OnBack(CGuiButton*) {
  EndCommandLine(false);
  ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (g_MultiplayerCalls.showMainMenu) {
    g_MultiplayerCalls.showMainMenu();
    return 0;
  }
  if (CGuiDesktop* menu = ui::GetMainMenuDesktop()) GuiActivateDesktop(menu->GetName().GetText());
  ui::ShowMainMenuButtons(true);
  return 0;
}

INT CMultiplayerMenu::OnInternet(CGuiButton*) {
  StartLogin();
  return 0;
}

// The whole menu is disabled while the connection runs, so no second login can be started from its
// buttons; OnConnectResult or OnMessageBoxClosed lifts this.
void CMultiplayerMenu::StartLogin() {
  SetDisabled(true);
  CLobby* lobby = GetLobby();
  // Bound before Connect, so that an answer raised during the call would find its handler.
  lobby->m_OnConnectResult.Add(&m_ConnectSink);
  const DWORD started = lobby->Connect();
  // The top bit marks a failure: 0x80000001 is negative as a LONG. An immediate failure takes the
  // same path as a late one, so the clean-up is written once.
  if (static_cast<LONG>(started) < 0) {
    OnConnectResult(started, XxxGetErrorText(started));
    return;
  }
  ShowBox(MultiplayerText("Menu.Inet.Login.Initiate").c_str(), MultiplayerText("Menu.Inet.Login.Caption").c_str(),
          MENUMB_CANCEL);
}

INT CMultiplayerMenu::OnConnectResult(DWORD code, const char* text) {
  m_ConnectSink.Reconnect(nullptr);
  // On success the command-line start is not ended here, so it is still pending when the login
  // screen opens. A failure ends it below, and the next showing does not connect again by itself.
  if (static_cast<LONG>(code) >= 0) {
    HideMessageBox();
    ui::FadeScreen(true, true, -1);
    ui::HideMenuShade();
    SetDisabled(false);
    SetVisible(false);
    if (g_MultiplayerCalls.showInternetLogin) {
      g_MultiplayerCalls.showInternetLogin();
    } else if (CMenuScreen* login = FindMenuScreen("InternetLoginMenu")) {
      login->SetVisible(true);
    } else {
      MenuLogWarning("no internet login screen to show");
    }
    return 0;
  }
  EndCommandLine(false);
  // The text may live in the error texts' shared buffer: copied first.
  const std::string shown = text != nullptr ? text : "";
  HideMessageBox();
  // A user who declined gets no error box, so the shade is taken away here; otherwise the new box
  // keeps it until it closes.
  if (code == kLobbyUserDeclined) {
    ui::HideMenuShade();
  } else {
    ShowBox(shown.c_str(), MultiplayerText("Menu.Multiplayer.LobbyConn.Failed").c_str(), MENUMB_OK);
  }
  SetDisabled(false);
  ReleaseLobby();
  return 0;
}

INT CMultiplayerMenu::OnMessageBoxClosed(CMenuMessageBox*, INT result) {
  // Of the boxes shown here, the connecting one has the Cancel button. Its sink comes off before
  // the lobby is released, so that no late answer reaches a menu that has given up.
  if (result == MENUMB_CANCEL) {
    EndCommandLine(false);
    m_ConnectSink.Reconnect(nullptr);
    ReleaseLobby();
  }
  SetDisabled(false);
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}
