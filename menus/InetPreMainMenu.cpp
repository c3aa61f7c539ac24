/*
 * Builds the column of lobby buttons and sends each click to its destination. Most handlers first
 * try the matching function in the shared g_PreMenuCalls and otherwise fall back to a named screen
 * or the program's own dialog. SetVisible ties the buttons to the handlers and back, switches the
 * chat window's layout, and goes through the internet main menu when there is one. Handlers that
 * lead to another screen hide this one first.
 */
#include "menus/InetPreMainMenu.h"

#include <string>

#include "game/dialogs/OptionsDialog.h"
#include "game/interface/UiGlobals.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetNotices.h"
#include "menus/MenuText.h"
#include "menus/NetProfileMenu.h"
#include "menus/ScreenEffects.h"
#include "net/lobby/LobbyClient.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32SystemInfo.h"

CMenuScreen* g_pInetPreMainMenu = nullptr;

// The order must match the INETPRE_ indices and the sinks in m_aSinks: one index ties together
// name, button and handler.
const char* const CInetPreMainMenu::kButtonNames[kButtonCount] = {"Game", "JoinRoom",  "Help",    "Option",
                                                                  "Clan", "MyProfile", "Ranking", "ExitLobby"};

namespace {

// An empty function tests as false, so until SetInetPreMenuCalls is called every handler takes its
// fallback.
SInetPreMenuCalls g_PreMenuCalls;

CMenuScreen* MakeInetPreMainMenu() { return new CInetPreMainMenu(); }

// Null also when the global is null or holds another kind of screen.
CInternetMainMenu* PreMenuMainMenu() { return dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu); }

void ShowScreenNamed(const char* name) {
  if (CMenuScreen* screen = FindMenuScreen(name)) {
    screen->SetVisible(true);
  } else {
    MenuLogWarning("no internet screen %s to show", name);
  }
}

}  // namespace

void RegisterInetPreMainMenu() { RegisterMenuScreen(&g_pInetPreMainMenu, &MakeInetPreMainMenu); }
void SetInetPreMenuCalls(const SInetPreMenuCalls& calls) { g_PreMenuCalls = calls; }

CInetPreMainMenu::CInetPreMainMenu() : CMenuScreen("InetPreMainMenu") {
  SetObjectRect(0, 0, 1280, 1024);
  SetPropertyByName("Sizeable", static_cast<INT>(0));
  SetPropertyByName("Moveable", static_cast<INT>(0));
  SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  for (int i = 0; i < kButtonCount; ++i) {
    // The buttons stand 100 pixels apart: the first at 200, the eighth at 900, each 63 high.
    const INT top = 200 + i * 100;
    m_apButtons[i] = new CGuiButton(kButtonNames[i], SRect{1010, top, 1272, top + 63});
    AddChild(m_apButtons[i]);
  }
  if (!LoadLayout(INETPREMAINMENU_LAYOUT)) MenuLogWarning("no lobby pre-menu layout %s", INETPREMAINMENU_LAYOUT);
  // Looked up after the layout was read: a button found under the name takes over, else the one
  // made above stays in use.
  for (int i = 0; i < kButtonCount; ++i)
    if (auto* found = dynamic_cast<CGuiButton*>(FindChild(kButtonNames[i], true))) m_apButtons[i] = found;
  // The base version is called on purpose: this class's own SetVisible would also change the chat
  // layout and call on the main menu.
  CGuiWindow::SetVisible(false);
}

CInetPreMainMenu::~CInetPreMainMenu() = default;

void CInetPreMainMenu::SetVisible(bool visible) {
  if (visible) {
    // Showing an already bound screen again must not add the sinks a second time, or one click
    // would run its handler twice.
    if (!m_bBound) {
      for (int i = 0; i < kButtonCount; ++i)
        if (m_apButtons[i] != nullptr) m_apButtons[i]->m_Clicked.Add(&m_aSinks[i]);
      m_bBound = true;
    }
    if (IInternetChatWindow* chat = FindInternetChatWindow()) chat->UseMainLayout();
    if (CInternetMainMenu* main = PreMenuMainMenu()) {
      main->ShowPanel(this);
    } else {
      CMenuScreen::SetVisible(true);
    }
    return;
  }
  // Hiding what is neither bound nor visible does nothing, so the chat layout and the main menu's
  // panel are left alone.
  if (!m_bBound && !IsVisible()) return;
  for (CGuiButtonEventSink& sink : m_aSinks) sink.Reconnect(nullptr);
  m_bBound = false;
  if (IInternetChatWindow* chat = FindInternetChatWindow()) chat->UseCompactLayout();
  if (CInternetMainMenu* main = PreMenuMainMenu()) {
    main->HidePanel(this);
  } else {
    CMenuScreen::SetVisible(false);
  }
}

// The base screen gets the key first; the two buttons are tried only if it did not take it.
INT CInetPreMainMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, m_apButtons[INETPRE_GAME], m_apButtons[INETPRE_EXITLOBBY]) ? 1 : 0;
}

// Hidden before the next screen is shown, so this panel has already been taken out of the main
// menu when the other one arrives.
INT CInetPreMainMenu::OnGame(CGuiButton*) {
  SetVisible(false);
  if (g_PreMenuCalls.showCustomGameList)
    g_PreMenuCalls.showCustomGameList();
  else
    ShowScreenNamed("CustomGameList");
  return 0;
}

INT CInetPreMainMenu::OnJoinRoom(CGuiButton*) {
  SetVisible(false);
  if (g_PreMenuCalls.showRooms)
    g_PreMenuCalls.showRooms();
  else
    ShowScreenNamed("InternetRoomsPanel");
  return 0;
}

INT CInetPreMainMenu::OnHelp(CGuiButton*) { return 0; }

// This panel stays visible behind the options. If the dialog is already open, it is only brought
// to the top, without a second shade or a second watch on its close event.
INT CInetPreMainMenu::OnOption(CGuiButton*) {
  const bool shown = g_PreMenuCalls.optionsShown ? g_PreMenuCalls.optionsShown() : ui::globals::IsOptionsDialogVisible();
  if (!shown) {
    CInternetMainMenu* main = PreMenuMainMenu();
    if (main != nullptr) main->RestoreFocus();
    ui::ShowMenuShade();
    // The close event is watched before the dialog is shown, so no closing can be missed.
    if (main != nullptr)
      main->WatchOptionsDialog(g_PreMenuCalls.optionsClosedEvent ? g_PreMenuCalls.optionsClosedEvent()
                                                                  : &ui::globals::GetOptionsDialog()->m_OnClosed);
    if (g_PreMenuCalls.showOptions)
      g_PreMenuCalls.showOptions();
    else
      ui::globals::ShowOptionsDialog(GuiGetActiveDesktop(), 1);
  }
  if (g_PreMenuCalls.optionsToTop)
    g_PreMenuCalls.optionsToTop();
  else
    ui::globals::BringOptionsDialogToTop();
  return 0;
}

INT CInetPreMainMenu::OnClan(CGuiButton*) {
  SetVisible(false);
  if (g_PreMenuCalls.showClan)
    g_PreMenuCalls.showClan();
  else
    ShowScreenNamed("ClanPanel");
  return 0;
}

// The pre-menu is not hidden here; it is passed along to the profile instead.
INT CInetPreMainMenu::OnMyProfile(CGuiButton*) {
  if (g_PreMenuCalls.openOwnProfile)
    g_PreMenuCalls.openOwnProfile();
  else
    OpenNetProfile(0, this);
  return 0;
}

INT CInetPreMainMenu::OnRanking(CGuiButton*) {
  if (g_PreMenuCalls.minimiseWindow) {
    g_PreMenuCalls.minimiseWindow();
  } else if (g_pGui != nullptr && g_pGui->m_hWindow != nullptr) {
    ShowWindow(g_pGui->m_hWindow, SW_MINIMIZE);
  }
  const std::string address = LobbyConsoleText("inet_RankingUrl");
  // The shell opens only a web address of an allowed kind; a failure is
  // passed over.
  const INT_PTR started =
      reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, 1));
  // ShellExecuteA reports success with a value above 32, so 32 itself still counts as a failure.
  if (started <= 32) MenuLogWarning("the ranking pages were not opened (%d)", static_cast<int>(started));
  return 0;
}

// Nothing is hidden here, since the main menu asks first. Without a main menu the click has no
// effect.
INT CInetPreMainMenu::OnExitLobby(CGuiButton*) {
  if (CInternetMainMenu* main = PreMenuMainMenu()) main->ConfirmExitLobby();
  return 0;
}
