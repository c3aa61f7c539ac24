/*
 * Runs the internet login: a desktop of its own, a menu screen on it and the login dialog on that
 * menu. Showing the menu activates the desktop, takes over command line login data and shows the
 * dialog, which fills its boxes from the remembered values. Login checks the boxes, puts up a
 * waiting box and calls the lobby; the outcome reaches OnLoginResult through the lobby's event, or
 * directly when the call fails at once. Success hides the menu and leads to the main menu, while
 * cancelling releases the lobby and leads back to the multiplayer menu.
 */
#include "menus/InternetLogin.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/system/Countries.h"
#include "core/system/XxxSystem.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/Lobby.h"
#include "net/lobby/LobbyClient.h"

CMenuScreen* g_pInternetLoginMenu = nullptr;

namespace {

// Made by the first Activate and null again after Release, so a later Activate builds a new one.
CGuiDesktop* g_pInternetDesktop = nullptr;
// The remembered values outlive the dialog's showings. Each buffer has one byte more than its
// limit for the terminator.
char g_szRememberedEmail[kInetRememberedEmailMax + 1] = {};
char g_szRememberedNick[kInetRememberedNickMax + 1] = {};
char g_szRememberedPassword[kInetRememberedPasswordMax + 1] = {};
// Set when the player cancels an automatic login, which would otherwise start again at the next
// showing; only InternetForgetLogin clears it.
bool g_bAutoLoginEnded = false;
SInternetLoginCalls g_LoginCalls;

CMenuScreen* MakeInternetLoginMenu() { return new CInternetLoginMenu(); }

std::string LoginText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

// The result is terminated even when cut: "abcdef" into 4 bytes becomes "abc". Null is copied as
// empty text. The size must count the terminator.
void CopyCut(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text != nullptr ? text : ""); }

NGameNet::CLobby* OnlineLobby() { return dynamic_cast<NGameNet::CLobby*>(GetLobby()); }

// An existing online lobby decides; the console setting is asked only when there is none, and just
// the exact text "1" turns the service on.
bool LobbyUsesAccountService() {
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) return lobby->UsesAccountService();
  return LobbyConsoleText("inet_UseAccountService") == "1";
}

// Without an automatic login the flag stays as it is, so cancelling a login typed by hand does not
// mark one as ended.
void EndAutoLogin() {
  if (!InternetAutoLogin()) return;
  g_bAutoLoginEnded = true;
}

}  // namespace

void RegisterInternetLoginMenu() { RegisterMenuScreen(&g_pInternetLoginMenu, &MakeInternetLoginMenu); }
void SetInternetLoginCalls(const SInternetLoginCalls& calls) { g_LoginCalls = calls; }

const char* InternetRememberedEmail() { return g_szRememberedEmail; }
const char* InternetRememberedNickname() { return g_szRememberedNick; }
const char* InternetRememberedPassword() { return g_szRememberedPassword; }
void InternetForgetLogin() {
  g_szRememberedEmail[0] = g_szRememberedNick[0] = 0;
  // The password's whole buffer is overwritten, not just its first byte, with a call the compiler
  // may not drop as a useless write.
  OPENSSL_cleanse(g_szRememberedPassword, sizeof(g_szRememberedPassword));
  g_bAutoLoginEnded = false;
}

// A name or an email address on the command line is enough to count as automatic; whether the data
// suffices for a login is decided when the menu is shown.
bool InternetAutoLogin() {
  const SStartupCommandLine& line = g_Startup.commandLine;
  return !g_bAutoLoginEnded && (line.szLoginName[0] != 0 || line.szLoginEmail[0] != 0);
}
bool InternetAutoLoginEnded() { return g_bAutoLoginEnded; }

// ---------------------------------------------------------------- desktop

bool CInternetDesktop::Activate() {
  // The result tells the caller whether the picture changed: true when the desktop was made or
  // switched to, false when it was already active or cannot be had.
  if (g_pGui == nullptr) return false;
  bool made = false;
  if (g_pInternetDesktop == nullptr) {
    CGuiDesktop* before = GuiGetActiveDesktop();
    g_pInternetDesktop = GuiCreateDesktop("InternetDesktop");
    if (g_pInternetDesktop == nullptr) return false;
    if (!g_pInternetDesktop->LoadLayout(INTERNETDESKTOP_LAYOUT))
      MenuLogWarning("no internet desktop layout %s", INTERNETDESKTOP_LAYOUT);
    made = true;
    // If creating the desktop also made it active, the earlier one is put back, so that the change
    // goes through the one switch below.
    if (before != nullptr && GuiGetActiveDesktop() != before) g_pGui->SetActiveDesktop(before);
  }
  if (GuiGetActiveDesktop() != g_pInternetDesktop) {
    g_pGui->SetActiveDesktop(g_pInternetDesktop);
    return true;
  }
  return made;
}

CGuiDesktop* CInternetDesktop::GetDesktop() { return g_pInternetDesktop; }

void CInternetDesktop::Release() {
  if (g_pInternetDesktop == nullptr) return;
  GuiDestroyDesktop(g_pInternetDesktop->GetName().GetText());
  // Cleared so that no later call uses the destroyed desktop.
  g_pInternetDesktop = nullptr;
}

// ---------------------------------------------------------------- dialog

CInternetLoginDlg::CInternetLoginDlg() : CMenuScreen("InternetLoginDlg") {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  // The base version only hides the window; the dialog's own would also go to the lobby and the
  // remembered values.
  CGuiWindow::SetVisible(false);
}

CInternetLoginDlg::~CInternetLoginDlg() { m_LoginResultSink.Reconnect(nullptr); }

// Runs once, at the first showing. The choice between the two layouts is therefore made then and
// is not repeated if the lobby changes later.
void CInternetLoginDlg::Build() {
  if (m_bBuilt) return;
  const char* layout = LobbyUsesAccountService() ? INTERNETLOGINDLG_SERVICE_LAYOUT : INTERNETLOGINDLG_LAYOUT;
  if (!LoadLayout(layout)) MenuLogWarning("no internet login layout %s", layout);
  // A missing control leaves a null pointer, and the uses below test for it. The warning leaves
  // out the email box, which a layout may lack.
  m_pEmail = dynamic_cast<CGuiTextBox*>(FindChild("EMail", true));
  m_pNickname = dynamic_cast<CGuiTextBox*>(FindChild("Nickname", true));
  m_pPassword = dynamic_cast<CGuiTextBox*>(FindChild("Password", true));
  m_pLogin = dynamic_cast<CGuiButton*>(FindChild("Login", true));
  m_pCancel = dynamic_cast<CGuiButton*>(FindChild("Cancel", true));
  if (m_pNickname == nullptr || m_pPassword == nullptr || m_pLogin == nullptr || m_pCancel == nullptr)
    MenuLogWarning("internet login layout %s without its boxes and buttons", layout);
  if (m_pPassword != nullptr) {
    m_pPassword->SetPropertyByName("Password", static_cast<INT>(1));
    m_pPassword->SetPassword(true);
  }
  if (auto* label = dynamic_cast<CGuiLabel*>(FindChild("NicknameLabel", true))) {
    label->SetPropertyByName("Text", LoginText("Tessaly Member Name").c_str());
  }
  // The sinks are added only in this one pass, so repeated showings do not connect them twice.
  if (m_pEmail != nullptr) m_pEmail->m_EnterPressed.Add(&m_EmailEnterSink);
  if (m_pNickname != nullptr) m_pNickname->m_EnterPressed.Add(&m_NicknameEnterSink);
  if (m_pPassword != nullptr) m_pPassword->m_EnterPressed.Add(&m_PasswordEnterSink);
  if (m_pLogin != nullptr) m_pLogin->m_Clicked.Add(&m_LoginSink);
  if (m_pCancel != nullptr) m_pCancel->m_Clicked.Add(&m_CancelSink);
  m_bBuilt = true;
}

// A box without lines gives empty text, which Login treats as not filled in.
std::string CInternetLoginDlg::FirstLine(CGuiTextBox* box) {
  if (box == nullptr || box->GetLineCount() == 0) return "";
  return box->GetLine(0).GetText();
}

void CInternetLoginDlg::SetVisible(bool visible) {
  if (!visible) {
    m_LoginResultSink.Reconnect(nullptr);
    NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
    // The login data is remembered only if the lobby is online as the dialog is hidden; after a
    // failed or abandoned login the earlier values stay.
    if (lobby != nullptr && lobby->IsOnline()) {
      CopyCut(g_szRememberedEmail, sizeof(g_szRememberedEmail), lobby->m_szEmail);
      if (lobby->m_szNickname[0] != 0) {
        // The lobby's nickname only decides whether one is remembered; the text itself is put
        // together from all lines of the box.
        std::string nick;
        if (m_pNickname != nullptr)
          for (DWORD i = 0; i < m_pNickname->GetLineCount(); ++i) nick += m_pNickname->GetLine(i).GetText();
        CopyCut(g_szRememberedNick, sizeof(g_szRememberedNick), nick.c_str());
      } else {
        g_szRememberedNick[0] = 0;
      }
    }
    CMenuScreen::SetVisible(false);
    return;
  }
  Build();
  for (CGuiTextBox* box : {m_pEmail, m_pNickname, m_pPassword})
    if (box != nullptr) box->Clear();
  // Removed and added again so that the dialog becomes its parent's newest child.
  if (GetParent() != nullptr) {
    CGuiObject* parent = GetParent();
    parent->RemoveChild(this);
    parent->AddChild(this);
  }
  GuiSetModal(this);
  CMenuScreen::SetVisible(true);
  const bool service = LobbyUsesAccountService();
  // The focus goes to the first box still to be filled in: with a remembered email but no nickname
  // it is the nickname, with both it is the password. With the account service the email is passed
  // over.
  CGuiTextBox* focus = m_pPassword;
  if (m_pEmail != nullptr && g_szRememberedEmail[0] == 0 && !service)
    focus = m_pEmail;
  else if (g_szRememberedNick[0] == 0)
    focus = m_pNickname;
  if (focus != nullptr) GuiSetFocus(focus);
  if (m_pEmail != nullptr) ui::SetControlText(m_pEmail, g_szRememberedEmail, '\n');
  if (m_pNickname != nullptr) ui::SetControlText(m_pNickname, g_szRememberedNick, '\n');
  // Connected at each showing, to match the disconnecting in the hiding branch and in OnCancel.
  if (CLobby* lobby = GetLobby(); auto* online = dynamic_cast<NGameNet::CLobby*>(lobby))
    online->m_OnLoginResult.Add(&m_LoginResultSink);
}

INT CInternetLoginDlg::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, m_pLogin, m_pCancel) ? 1 : 0;
}

// Goes through the button's click, so Enter in a box and the button share one path; a disabled
// button blocks both.
INT CInternetLoginDlg::OnEnter(CGuiTextBox*, const char*) {
  if (m_pLogin != nullptr && !m_pLogin->IsDisabled()) m_pLogin->Click();
  return 0;
}

// The message box reports its closing to OnMessageBoxClosed, which takes the shade down again and
// makes the dialog modal.
void CInternetLoginDlg::Missing(CGuiTextBox* box, const char* key) {
  if (box != nullptr) GuiSetFocus(box);
  RestoreFocus();
  ui::ShowMenuShade();
  m_MessageBox.Show(LoginText(key).c_str(), "", MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
}

// The boxes are checked in the order email, nickname, password, and the first empty one ends the
// attempt. With the account service the email is not asked for and goes to the lobby empty.
INT CInternetLoginDlg::Login(CGuiButton*) {
  const bool service = LobbyUsesAccountService();
  std::string email;
  if (m_pEmail != nullptr && !service) {
    email = FirstLine(m_pEmail);
    if (email.empty()) {
      Missing(m_pEmail, "Menu.Inet.EnterEmail");
      return 0;
    }
  }
  const std::string nick = FirstLine(m_pNickname);
  if (nick.empty()) {
    Missing(m_pNickname, "Menu.Inet.EnterNickname");
    return 0;
  }
  std::string password = FirstLine(m_pPassword);
  if (password.empty()) {
    Missing(m_pPassword, "Menu.Inet.EnterPassword");
    return 0;
  }
  RestoreFocus();
  ui::ShowMenuShade();
  // The waiting box stands before the lobby is called, because a failure may come back at once and
  // reuses the same box.
  m_MessageBox.Show(LoginText("Menu.Inet.Login.Initiate").c_str(), LoginText("Menu.Inet.Login.Caption").c_str(),
                    MENUMB_CANCEL);
  m_MessageBox.Run(&m_BoxSink);
  const SXxxCountry* country = g_GameControl.GetCountry();
  NGameNet::CLobby* lobby = OnlineLobby();
  const DWORD code = lobby != nullptr ? lobby->Login(nick.c_str(), email.c_str(), password.c_str(),
                                                     country != nullptr ? country->code2 : "", false)
                                      : kLobbyNotConnected;
  // The string's destructor would only free the memory, so this copy is overwritten once the lobby
  // call has returned.
  OPENSSL_cleanse(password.data(), password.size());
  // Only an immediate failure is handled here, a missing lobby included. Any other code means the
  // result is still to come through m_LoginResultSink.
  if (XxxFailed(code)) {
    const std::string text = XxxGetErrorText(code);
    OnLoginResult(code, text.c_str());
  }
  return 0;
}

INT CInternetLoginDlg::OnLoginResult(DWORD code, const char*) {
  if (XxxFailed(code)) {
    // The texts of unknown codes share one buffer: copied first.
    const std::string text = XxxGetErrorText(code);
    // The waiting box is taken down first, since the same object now shows the error with an OK
    // button.
    m_MessageBox.SetVisible(false);
    m_MessageBox.Show(text.c_str(), LoginText("Menu.Inet.LogonFailed").c_str(), MENUMB_OK);
    m_MessageBox.Run(&m_BoxSink);
    return 0;
  }
  m_MessageBox.SetVisible(false);
  // The modal state and the shade end before the owner is hidden. Hiding the owner hides this
  // dialog too, which is when the email and nickname are remembered.
  GuiEndModal(this);
  ui::HideMenuShade();
  if (m_pOwner != nullptr) m_pOwner->SetVisible(false);
  if (g_LoginCalls.showMainMenu) {
    g_LoginCalls.showMainMenu();
  } else if (auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu)) {
    main->OnLoggedIn(false);
    main->SetVisible(true);
  } else {
    MenuLogWarning("no internet main menu to show");
  }
  return 0;
}

// Serves every use of the box. Only Cancel, which the waiting box offers, stops the login; closing
// an error or a missing-entry message just returns to the dialog.
INT CInternetLoginDlg::OnMessageBoxClosed(CMenuMessageBox*, INT result) {
  if (result == MENUMB_CANCEL) {
    EndAutoLogin();
    if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->CancelLogin();
  }
  ui::HideMenuShade();
  GuiSetModal(this);
  GuiSetFocus(nullptr);
  RestoreFocus();
  return 0;
}

INT CInternetLoginDlg::OnCancel(CGuiButton*) {
  EndAutoLogin();
  // Disconnected before the lobby is released, so no late result can reach a dialog that is
  // closing.
  m_LoginResultSink.Reconnect(nullptr);
  ReleaseLobby();
  ui::FadeScreen(true, true, -1);
  GuiEndModal(this);
  SetVisible(false);
  if (m_pOwner != nullptr) m_pOwner->SetVisible(false);
  if (g_LoginCalls.showMultiplayerMenu) {
    g_LoginCalls.showMultiplayerMenu();
  } else if (CMenuScreen* menu = FindMenuScreen("MultiplayerMenu")) {
    menu->SetVisible(true);
  }
  return 0;
}

// ---------------------------------------------------------------- menu

CInternetLoginMenu::CInternetLoginMenu() : CMenuScreen("InternetLoginMenu") {
  // The dialog stands on the menu, which covers the internet desktop.
  AddChild(&m_Dialog);
  CGuiWindow::SetVisible(false);
}

CInternetLoginMenu::~CInternetLoginMenu() = default;

void CInternetLoginMenu::SetVisible(bool visible) {
  if (!visible) {
    m_Dialog.SetVisible(false);
    CMenuScreen::SetVisible(false);
    return;
  }
  // Read before anything is shown and used for the whole showing.
  const bool automatic = InternetAutoLogin();
  const bool switched = CInternetDesktop::Activate();
  if (!m_bBuilt) {
    if (!LoadLayout(INTERNETLOGINMENU_LAYOUT)) MenuLogWarning("no internet login menu layout %s", INTERNETLOGINMENU_LAYOUT);
    m_Dialog.SetOwner(this);
    m_bBuilt = true;
  }
  // The menu may have been made on another desktop; it moves to the active one, or it would not
  // appear there.
  if (GuiGetActiveDesktop() != nullptr && GetParent() != GuiGetActiveDesktop()) {
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    GuiGetActiveDesktop()->AddChild(this);
  }
  PlaceVersionLabel(true);
  const SStartupCommandLine& line = g_Startup.commandLine;
  // Must come before the dialog is shown, because its SetVisible fills the boxes from these
  // buffers.
  if (automatic && !LobbyUsesAccountService() && (line.szLoginEmail[0] != 0 || line.szLoginName[0] != 0)) {
    CopyCut(g_szRememberedEmail, sizeof(g_szRememberedEmail), line.szLoginEmail);
    CopyCut(g_szRememberedNick, sizeof(g_szRememberedNick), line.szLoginName);
    CopyCut(g_szRememberedPassword, sizeof(g_szRememberedPassword), line.szLoginPassword);
  }
  CMenuScreen::SetVisible(true);
  m_Dialog.SetVisible(true);
  // Has to follow the showing, which empties the password box. The login starts by itself only
  // with complete data: a command line with a name and email but no password leaves the filled
  // dialog waiting for the player.
  if (automatic && (LobbyUsesAccountService() || g_szRememberedEmail[0] != 0) && g_szRememberedNick[0] != 0 &&
      g_szRememberedPassword[0] != 0) {
    // The remembered password fills the box for this login only.
    if (m_Dialog.GetPasswordBox() != nullptr) ui::SetControlText(m_Dialog.GetPasswordBox(), g_szRememberedPassword, '\n');
    OPENSSL_cleanse(g_szRememberedPassword, sizeof(g_szRememberedPassword));
    m_Dialog.Login();
  }
  // The fade belongs to the change of desktop; showing the menu again on the same one skips it.
  if (switched) ui::FadeBetweenScreens(true, true, -1);
}
