// The internet road's first screens: the internet desktop the online
// screens stand on ("Gui\InternetDesktop1280.xml"), and the login menu, a
// full screen on it whose content is the login dialog. The dialog takes an
// e-mail address, a nickname and a password, hands them to the lobby and
// waits behind a message box for the login's result: success shows the
// internet main menu, a failure the lobby's error text; Cancel releases
// the lobby and goes back to the multiplayer menu. The last successful
// login's e-mail and nickname are remembered for the next visit; login data
// on the command line log in by themselves.
#pragma once

#include <functional>
#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"

class CGuiDesktop;

inline constexpr char INTERNETDESKTOP_LAYOUT[] = "Gui\\InternetDesktop1280.xml";
inline constexpr char INTERNETLOGINMENU_LAYOUT[] = "Gui\\InternetLoginMenu1280.xml";
inline constexpr char INTERNETLOGINDLG_LAYOUT[] = "Gui\\InternetLoginDlg.xml";
inline constexpr char INTERNETLOGINDLG_SERVICE_LAYOUT[] = "Gui\\InternetLoginDlg_Tessaly.xml";

// The remembered login data's sizes (characters).
inline constexpr size_t kInetRememberedEmailMax = 50;
inline constexpr size_t kInetRememberedNickMax = 30;
inline constexpr size_t kInetRememberedPasswordMax = 30;

class CInternetDesktop {
 public:
  // Makes the desktop (with its layout) on first use and makes it the
  // active one: true when the active desktop changed or the desktop was
  // made now.
  static bool Activate();
  static CGuiDesktop* GetDesktop();
  static void Release();
};

class CInternetLoginMenu;

class CInternetLoginDlg : public CMenuScreen {
 public:
  CInternetLoginDlg();
  ~CInternetLoginDlg() override;
  // Enter presses Login, Escape Cancel (a key press, not its repeat; each
  // only while the button is enabled).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;
  void SetOwner(CInternetLoginMenu* owner) { m_pOwner = owner; }

  // The Login button (and the automatic login).
  INT Login(CGuiButton* button = nullptr);
  INT OnLoginResult(DWORD code, const char* text);
  INT OnCancel(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);
  INT OnEnter(CGuiTextBox* box, const char* text);

  // What the tests read.
  CGuiTextBox* GetEmailBox() const { return m_pEmail; }
  CGuiTextBox* GetNicknameBox() const { return m_pNickname; }
  CGuiTextBox* GetPasswordBox() const { return m_pPassword; }
  CGuiButton* GetLoginButton() const { return m_pLogin; }
  CGuiButton* GetCancelButton() const { return m_pCancel; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }

 private:
  void Build();
  // The first line of a box ("" for none).
  static std::string FirstLine(CGuiTextBox* box);
  void Missing(CGuiTextBox* box, const char* key);
  bool m_bBuilt = false;
  CInternetLoginMenu* m_pOwner = nullptr;
  CGuiTextBox* m_pEmail = nullptr;
  CGuiTextBox* m_pNickname = nullptr;
  CGuiTextBox* m_pPassword = nullptr;
  CGuiButton* m_pLogin = nullptr;
  CGuiButton* m_pCancel = nullptr;
  CMenuMessageBox m_MessageBox;
  CGuiTextBoxEventSink m_EmailEnterSink{this, &CInternetLoginDlg::OnEnter};
  CGuiTextBoxEventSink m_NicknameEnterSink{this, &CInternetLoginDlg::OnEnter};
  CGuiTextBoxEventSink m_PasswordEnterSink{this, &CInternetLoginDlg::OnEnter};
  CGuiButtonEventSink m_LoginSink{this, &CInternetLoginDlg::Login};
  CGuiButtonEventSink m_CancelSink{this, &CInternetLoginDlg::OnCancel};
  CMenuMessageBoxEventSink m_BoxSink{this, &CInternetLoginDlg::OnMessageBoxClosed};
  CEventSink<INT, DWORD, const char*> m_LoginResultSink{this, &CInternetLoginDlg::OnLoginResult};
};

class CInternetLoginMenu : public CMenuScreen {
 public:
  CInternetLoginMenu();
  ~CInternetLoginMenu() override;
  void SetVisible(bool visible) override;
  CInternetLoginDlg& GetDialog() { return m_Dialog; }

 private:
  CInternetLoginDlg m_Dialog;
  bool m_bBuilt = false;
};

// The remembered login data (the last successful login's e-mail and
// nickname; the password only from the command line, until the automatic
// login used it).
const char* InternetRememberedEmail();
const char* InternetRememberedNickname();
const char* InternetRememberedPassword();
void InternetForgetLogin();
// The automatic login of the command line: set while login data came on it
// and the player did not cancel it.
bool InternetAutoLogin();
bool InternetAutoLoginEnded();

// Where the login dialog goes (null: the screens of those names).
struct SInternetLoginCalls {
  std::function<void()> showMainMenu;
  std::function<void()> showMultiplayerMenu;
};
void SetInternetLoginCalls(const SInternetLoginCalls& calls);

// The one login menu (made by BuildMenus, named "InternetLoginMenu").
extern CMenuScreen* g_pInternetLoginMenu;
void RegisterInternetLoginMenu();
