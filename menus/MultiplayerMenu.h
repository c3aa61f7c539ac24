// The multiplayer menu: between the main menu and the two kinds of
// multiplayer play. Showing it puts the program into multiplayer mode
// (NetInitialize(true)); "LanBtn" leads to the LAN desktop, "InternetBtn"
// connects the online lobby (a connecting box with Cancel meanwhile) and
// leads to the internet login, "BackBtn" back to the main menu. Its layout
// "Gui\MultiplayerMenu1280.xml" is loaded at the first showing; without it
// the buttons keep the places made here. A pending command-line start
// ("host" or "join") starts the internet login at the showing.
#pragma once

#include <functional>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "menus/MenuFrame.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"

class CLobby;

inline constexpr char MULTIPLAYERMENU_LAYOUT[] = "Gui\\MultiplayerMenu1280.xml";

// Where the menu leads and what it reads of the program (unset members: the
// program's own screens and the start-up's command line).
struct SMultiplayerMenuCalls {
  std::function<void()> showLanDesktop;
  std::function<void()> showMainMenu;
  std::function<void()> showInternetLogin;
  // Whether a command-line start is pending, and its end (abandoned: the
  // network could not start).
  std::function<bool()> commandLineStartPending;
  std::function<void(bool abandoned)> endCommandLineStart;
};
void SetMultiplayerMenuCalls(const SMultiplayerMenuCalls& calls);

class CMultiplayerMenu : public CMenuScreen {
 public:
  CMultiplayerMenu();
  ~CMultiplayerMenu() override;

  // Escape (not an automatic repeat) clicks "BackBtn".
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;
  // Hides the box (the online services' own dialogs come over the menu).
  void HideMessageBox();

  INT OnLan(CGuiButton* button);
  INT OnInternet(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);
  INT OnConnectResult(DWORD code, const char* text);
  INT OnFrame() { return 0; }

  // What the tests read.
  bool IsBuilt() const { return m_bBuilt; }
  CGuiButton* GetLanButton() const { return m_pLanBtn; }
  CGuiButton* GetInternetButton() const { return m_pInternetBtn; }
  CGuiButton* GetBackButton() const { return m_pBackBtn; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  DWORD GetNetInitResult() const { return m_dwNetInit; }

 private:
  void Build();
  bool CommandLinePending() const;
  void EndCommandLine(bool abandoned);
  void StartLogin();
  void ShowBox(const char* text, const char* caption, INT button);

  bool m_bBuilt = false;
  CGuiButton* m_pLanBtn = nullptr;
  CGuiButton* m_pInternetBtn = nullptr;
  CGuiButton* m_pBackBtn = nullptr;
  CMenuMessageBox m_MessageBox;
  DWORD m_dwNetInit = 0;
  CFrontEndFrameSink m_FrameSink{this, &CMultiplayerMenu::OnFrame};
  CGuiButtonEventSink m_LanSink{this, &CMultiplayerMenu::OnLan};
  CGuiButtonEventSink m_InternetSink{this, &CMultiplayerMenu::OnInternet};
  CGuiButtonEventSink m_BackSink{this, &CMultiplayerMenu::OnBack};
  CMenuMessageBoxEventSink m_BoxSink{this, &CMultiplayerMenu::OnMessageBoxClosed};
  CEventSink<INT, DWORD, const char*> m_ConnectSink{this, &CMultiplayerMenu::OnConnectResult};
};

// The one multiplayer menu (made by BuildMenus).
extern CMenuScreen* g_pMultiplayerMenu;
void RegisterMultiplayerMenu();
