// The lobby pre-menu: the column of buttons the internet main menu shows as
// its first panel after the login: the custom games ("Game"), the lobby
// rooms ("JoinRoom"), help ("Help", which does nothing yet), the options
// ("Option"), the clan ("Clan"), the player's own profile ("MyProfile"),
// the statistics web pages in the system's browser ("Ranking", the address
// of inet_RankingUrl) and leaving the lobby ("ExitLobby", asked first).
// Clicks on its empty area reach the screens below. Its layout
// "gui\inet\InetPreMainMenu.xml" may restyle or move the buttons.
#pragma once

#include <functional>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "menus/MenuScreen.h"

inline constexpr char INETPREMAINMENU_LAYOUT[] = "gui\\inet\\InetPreMainMenu.xml";

// Where the buttons lead (null: the program's screens of those names and
// its options dialog).
struct SInetPreMenuCalls {
  std::function<void()> showCustomGameList;
  std::function<void()> showRooms;
  std::function<void()> showClan;
  std::function<void()> openOwnProfile;
  std::function<bool()> optionsShown;
  std::function<void()> showOptions;
  std::function<void()> optionsToTop;
  // The options dialog's close event.
  std::function<CEventSinkList<INT>*()> optionsClosedEvent;
  // Minimises the program's main window (before the browser opens).
  std::function<void()> minimiseWindow;
};
void SetInetPreMenuCalls(const SInetPreMenuCalls& calls);

class CInetPreMainMenu : public CMenuScreen {
 public:
  static constexpr int kButtonCount = 8;
  static const char* const kButtonNames[kButtonCount];

  CInetPreMainMenu();
  ~CInetPreMainMenu() override;
  // A hit only where a visible child lies.
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  // Enter clicks "Game", Escape "ExitLobby" (a press, not its repeat).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Showing binds the buttons (once) and makes the screen the internet main
  // menu's current panel; hiding unbinds them and takes it out.
  void SetVisible(bool visible) override;

  INT OnGame(CGuiButton* button);
  INT OnJoinRoom(CGuiButton* button);
  INT OnHelp(CGuiButton* button);
  INT OnOption(CGuiButton* button);
  INT OnClan(CGuiButton* button);
  INT OnMyProfile(CGuiButton* button);
  INT OnRanking(CGuiButton* button);
  INT OnExitLobby(CGuiButton* button);
  CGuiButton* GetButton(int index) const { return m_apButtons[index]; }
  bool IsBound() const { return m_bBound; }

 private:
  CGuiButton* m_apButtons[kButtonCount] = {};
  bool m_bBound = false;
  CGuiButtonEventSink m_aSinks[kButtonCount] = {
      {this, &CInetPreMainMenu::OnGame},   {this, &CInetPreMainMenu::OnJoinRoom},  {this, &CInetPreMainMenu::OnHelp},
      {this, &CInetPreMainMenu::OnOption}, {this, &CInetPreMainMenu::OnClan},      {this, &CInetPreMainMenu::OnMyProfile},
      {this, &CInetPreMainMenu::OnRanking}, {this, &CInetPreMainMenu::OnExitLobby}};
};

// The button indices.
enum : int {
  INETPRE_GAME = 0,
  INETPRE_JOINROOM = 1,
  INETPRE_HELP = 2,
  INETPRE_OPTION = 3,
  INETPRE_CLAN = 4,
  INETPRE_MYPROFILE = 5,
  INETPRE_RANKING = 6,
  INETPRE_EXITLOBBY = 7,
};

// The one pre-menu (made by BuildMenus, named "InetPreMainMenu").
extern CMenuScreen* g_pInetPreMainMenu;
void RegisterInetPreMainMenu();
