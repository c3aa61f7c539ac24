// The internet main menu: the frame of every internet screen after the
// login, on the internet desktop. It shows one current panel at a time
// (ShowPanel, HidePanel), keeps the player logged in (a lost connection
// shows its reason and logs on again every 5,000 ms, counted from the last
// failure, until it works or the player gives up; the service's "no
// relogon" answer only shows its box and leaves), asks before leaving the
// lobby, and raises the lobby events the online screens listen to
// (InternetMainMenuEvents: LoggedIn, Disconnected, LeavingLobby). Its layout
// "Gui\inet\InternetMainMenu.xml" is loaded at the first showing.
#pragma once

#include <functional>
#include <string>

#include "gui/GuiEventSinks.h"
#include "menus/MenuFrame.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"

inline constexpr char INTERNETMAINMENU_LAYOUT[] = "Gui\\inet\\InternetMainMenu.xml";
// The wait between two relogon attempts (ms).
inline constexpr DWORD INTERNETMAINMENU_RELOGON_MS = 5000;

// What the internet main menu asks of the automatch (null: no automatch
// runs).
struct SInternetAutoMatchState {
  // A search runs (its states 1 to 4 and 8).
  std::function<bool()> isSearching;
  // A found match's game is being set up.
  std::function<bool()> isCreatingMatch;
  // It holds a team room or the staging room of a found match.
  std::function<bool()> holdsMatchRoom;
};
void SetInternetAutoMatchState(const SInternetAutoMatchState& state);

class CInternetMainMenu : public CMenuScreen {
 public:
  CInternetMainMenu();
  ~CInternetMainMenu() override;
  // To the current panel when there is one.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  void ShowPanel(CMenuScreen* panel);
  void HidePanel(CMenuScreen* panel);
  void SetCurrentPanel(CMenuScreen* panel);
  void ForgetPanel(CMenuScreen* panel);
  CMenuScreen* GetCurrentPanel() const { return m_pCurrentPanel; }
  // keep false: the exit box is hidden.
  void HideExitBox(bool keep);
  void OnLoggedIn(bool relogon);
  void ConfirmExitLobby();
  void ExitLobby();
  bool IsBusy() const;
  bool IsBusyOrMatching() const;
  // Listens to the options dialog's close event (the lobby pre-menu opens
  // the dialog): its close hides the shade and gives the focus back.
  void WatchOptionsDialog(CEventSinkList<INT>* closed);
  INT OnOptionsDialogClosed();

  INT OnLobbyDisconnected(DWORD code, const char* text);
  INT OnRelogonResult(DWORD code, const char* text);
  INT OnMenuTick();
  INT OnExitAfterBox(CMenuMessageBox* box, INT result);
  INT OnCloseNotice(CMenuMessageBox* box, INT result);
  INT OnExitConfirmation(CMenuMessageBox* box, INT result);

  // The menu's clock in ms (null: GetTickCount).
  void SetClock(std::function<DWORD()> clock) { m_Clock = std::move(clock); }
  bool IsRelogonPending() const { return m_bRelogonPending; }
  CMenuMessageBox& GetDisconnectBox() { return m_DisconnectBox; }
  CMenuMessageBox& GetNoticeBox() { return m_NoticeBox; }
  CMenuMessageBox& GetExitBox() { return m_ExitBox; }

 private:
  DWORD Now() const;
  void ShowBox(CMenuMessageBox& box, const std::string& text, const std::string& caption, INT id1, INT id2,
               CMenuMessageBoxEventSink* sink);
  CMenuScreen* m_pCurrentPanel = nullptr;
  bool m_bBuilt = false;
  bool m_bRelogonPending = false;
  DWORD m_dwLastAttempt = 0;
  std::function<DWORD()> m_Clock;
  CMenuMessageBox m_DisconnectBox;
  CMenuMessageBox m_NoticeBox;
  CMenuMessageBox m_ExitBox;
  CFrontEndFrameSink m_TickSink{this, &CInternetMainMenu::OnMenuTick};
  CMenuMessageBoxEventSink m_ExitAfterBoxSink{this, &CInternetMainMenu::OnExitAfterBox};
  CMenuMessageBoxEventSink m_CloseNoticeSink{this, &CInternetMainMenu::OnCloseNotice};
  CMenuMessageBoxEventSink m_ExitConfirmSink{this, &CInternetMainMenu::OnExitConfirmation};
  CEventSink<INT, DWORD, const char*> m_DisconnectSink{this, &CInternetMainMenu::OnLobbyDisconnected};
  CEventSink<INT, DWORD, const char*> m_RelogonSink{this, &CInternetMainMenu::OnRelogonResult};
  CEventSink<INT> m_OptionsClosedSink{this, &CInternetMainMenu::OnOptionsDialogClosed};
};

// The one internet main menu (made by BuildMenus, named "InternetMainMenu").
extern CMenuScreen* g_pInternetMainMenu;
void RegisterInternetMainMenu();
