// The internet login menu and dialog, headless, with the data set's
// layouts and the online lobby on a connection the test feeds: the checks
// of the fields in their order, the login's success and failure boxes,
// held Enter, Cancel back to the multiplayer menu, the remembered e-mail
// and nickname, and the account-service layout without an e-mail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "VornaTestPaths.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "menus/InternetMainChatWnd.h"
#include "menus/FrontEnd.h"
#include "menus/InetPreMainMenu.h"
#include "menus/InternetLogin.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetNotices.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/MenuScreen.h"
#include "menus/ScreenEffects.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// Drives the login dialog, the internet main menu and its first panel through a real lobby object
// whose connection is replaced by two shared queues: lines the test puts into g_LoginIn are what
// the service says, and lines the lobby sends gather in g_LoginOut. Nothing moves by itself. A
// test clicks or sends a key, steps the lobby with Think and steps the main menu with a tick at a
// time of its choosing, then looks at the screens, the sent lines and the lobby's state. The
// menus, the console and the call tables are global, so the fixtures put them back after each
// test.
std::deque<std::string> g_LoginIn;
std::vector<std::string> g_LoginOut;
// The next connections fail to reach the service; the live one is lost.
bool g_bServiceDown = false;
bool g_bLoseConnection = false;

// The first TakeOutcome reports whether the connection came up, judged by g_bServiceDown at that
// moment. Later calls report nothing until g_bLoseConnection is set, and then one loss. So a live
// connection can be dropped while the ones opened after it fail at once or succeed.
class CLoginTestConnection final : public NGameNet::ILobbyConnection {
 public:
  void Send(const std::string& line) override { g_LoginOut.push_back(line); }
  bool TakeLine(std::string& line) override {
    if (g_LoginIn.empty()) return false;
    line = g_LoginIn.front();
    g_LoginIn.pop_front();
    return true;
  }
  bool TakeOutcome(DWORD& code, std::string& text) override {
    text.clear();
    if (m_bTold) {
      if (!g_bLoseConnection || m_bDown) return false;
      // The flag is used up by the connection that reports the loss; left set, it would also drop
      // the next connection that comes up.
      g_bLoseConnection = false;
      m_bDown = true;
      code = NGameNet::kLobbyConnectionLost;
      return true;
    }
    m_bTold = true;
    m_bDown = g_bServiceDown;
    code = m_bDown ? NGameNet::kLobbyConnectionLost : 0;
    return true;
  }

 private:
  bool m_bTold = false;
  // Keeps a connection that failed or was lost from reporting a second loss.
  bool m_bDown = false;
};

// A new connection starts with fresh flags but shares the two queues with those before it, so what
// is sent over several logins can be read in one sequence.
std::unique_ptr<NGameNet::ILobbyConnection> OpenLoginTestConnection(const std::string&, int, const std::string&) {
  return std::make_unique<CLoginTestConnection>();
}

// The email here is not the address the tests type, so a remembered address that equals the typed
// one must have come from the dialog's box and not from this answer.
const char kGoodAnswer[] = "OK LOGIN profile=7&nick=Alda&email=alda&token=0123456789abcdef0123456789abcdef";

SGuiKeyEvent LoginKey(DWORD key, bool repeat) {
  SGuiKeyEvent event;
  event.dwVirtualKey = key;
  event.bRepeat = repeat ? 1 : 0;
  return event;
}

class InternetLoginTest : public menus_test::MenuFixture {
 protected:
  // The order matters: the layouts have to be in m_Files and the console variables registered and
  // set before BuildMenus creates the screens, and the connection opener has to be in place before
  // the first login.
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* name : {"Gui\\InternetDesktop1280.xml", "Gui\\InternetLoginMenu1280.xml", "Gui\\InternetLoginDlg.xml",
                             "Gui\\InternetLoginDlg_Tessaly.xml", "Gui\\MenuMessageBox.xml",
                             "Gui\\inet\\InternetMainMenu.xml", "gui\\inet\\InetPreMainMenu.xml"}) {
      // The first four characters, the folder and its backslash, are swapped for the source
      // folder. A file under Gui\inet is thus read from data/gui/inet, while m_Files keeps the
      // name with backslashes.
      std::string relative = std::string("data/gui/") + (name + 4);
      for (char& c : relative)
        if (c == '\\') c = '/';
      m_Files.Put(name, menus_test::SourceBytes(relative));
    }
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      // Remembers that this fixture made the console, so that TearDown shuts down its own console
      // and leaves one it found alone.
      m_bConsole = true;
    }
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    Set("inet_LobbyServer", "127.0.0.1:1");
    Set("inet_UseAccountService", "0");
    NGameNet::CLobby::SetConnectionOpener(&OpenLoginTestConnection);
    g_LoginIn.clear();
    g_LoginOut.clear();
    g_bServiceDown = g_bLoseConnection = false;
    InternetForgetLogin();
    SInternetLoginCalls calls;
    // The login's two ways out are counted instead of followed, so the tests of the dialog stay
    // free of the screens that come after it.
    calls.showMainMenu = [this] { ++m_nMainMenuShown; };
    calls.showMultiplayerMenu = [this] { ++m_nMultiplayerShown; };
    SetInternetLoginCalls(calls);
    ui::ReleaseFrontEnd();
    BuildMenus();
    // Read after BuildMenus, because ReleaseFrontEnd has done away with the screens that stood
    // before.
    m_pMenu = static_cast<CInternetLoginMenu*>(g_pInternetLoginMenu);
    ASSERT_NE(m_pMenu, nullptr);
  }
  void TearDown() override {
    ui::ReleaseFrontEnd();
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    NGameNet::CLobby::SetConnectionOpener(nullptr);
    // The counting calls hold this fixture's address, so they must be replaced before the fixture
    // is destroyed.
    SetInternetLoginCalls(SInternetLoginCalls{});
    InternetForgetLogin();
    // Needs the console, so it stands before the shutdown.
    Set("inet_LobbyServer", "");
    if (m_bConsole) g_pConsole->Shutdown();
    // A test that left for the multiplayer menu started the network in its
    // mode: the next test starts from a single-player program.
    NetInitialize(false);
    MenuFixture::TearDown();
  }
  static void Set(const char* name, const char* value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value);
  }
  void Show() {
    m_pMenu->SetVisible(true);
    // Showing the menu may start a fade; stopping it lets a test act at once instead of waiting
    // for frames.
    g_pGui->m_FadeAnimator.Stop();
  }
  CInternetLoginDlg& Dialog() { return m_pMenu->GetDialog(); }
  static void Type(CGuiTextBox* box, const char* text) {
    box->Clear();
    ui::SetControlText(box, text, '\n');
  }
  std::string BoxText() { return Dialog().GetMessageBox().GetTextLabel()->GetText().GetText(); }
  // Lobby steps: the connection's outcome, then the lines given.
  void Answer(std::vector<std::string> lines) {
    // The first Think takes the connection's outcome, upon which the login is sent; the lines go
    // in only after that, so that the answer does not come before the question. The second Think
    // reads them. The lobby is looked up each time and may be absent, in which case the lines just
    // wait in the queue. Lines left from an earlier call are replaced.
    if (CLobby* lobby = PeekLobby()) lobby->Think();
    g_LoginIn.assign(lines.begin(), lines.end());
    if (CLobby* lobby = PeekLobby()) lobby->Think();
  }

  CInternetLoginMenu* m_pMenu = nullptr;
  int m_nMainMenuShown = 0;
  int m_nMultiplayerShown = 0;
  bool m_bConsole = false;
};

TEST_F(InternetLoginTest, EmptyFieldsAreReportedInTheirOrderWithTheFocusOnTheBox) {
  Show();
  ASSERT_NE(Dialog().GetEmailBox(), nullptr);
  EXPECT_EQ(GuiGetFocus(), Dialog().GetEmailBox());
  struct SCase {
    const char* email;
    const char* nick;
    const char* password;
    const char* key;
    // A pointer to the getter and not to a box, so the table can be written without asking the
    // dialog for its boxes.
    CGuiTextBox* (CInternetLoginDlg::*box)() const;
  } cases[] = {
      {"", "", "", "Menu.Inet.EnterEmail", &CInternetLoginDlg::GetEmailBox},
      {"alda@example.org", "", "", "Menu.Inet.EnterNickname", &CInternetLoginDlg::GetNicknameBox},
      {"alda@example.org", "Alda", "", "Menu.Inet.EnterPassword", &CInternetLoginDlg::GetPasswordBox},
  };
  for (const SCase& c : cases) {
    Type(Dialog().GetEmailBox(), c.email);
    Type(Dialog().GetNicknameBox(), c.nick);
    Type(Dialog().GetPasswordBox(), c.password);
    // Each row fills one more box than the row before, so the message names the first empty box in
    // the order e-mail, nickname, password.
    Dialog().GetLoginButton()->Click();
    ASSERT_TRUE(Dialog().GetMessageBox().IsOpen()) << c.key;
    EXPECT_EQ(BoxText(), XxxGetLocalizedTextC(c.key, "").GetText()) << c.key;
    EXPECT_EQ(Dialog().GetRememberedFocus(), (Dialog().*c.box)()) << c.key;
    Dialog().GetMessageBox().Close(MENUMB_OK);
    EXPECT_EQ(GuiGetFocus(), (Dialog().*c.box)()) << c.key;
    // The check is made before anything reaches the service, so a refused form leaves no line
    // behind.
    EXPECT_TRUE(g_LoginOut.empty()) << c.key;
  }
}

TEST_F(InternetLoginTest, ARightLoginShowsTheMainMenuAndTheNextVisitRemembersTheBoxes) {
  Show();
  Type(Dialog().GetEmailBox(), "alda@example.org");
  Type(Dialog().GetNicknameBox(), "Alda");
  Type(Dialog().GetPasswordBox(), "riverstone");
  // Held Enter presses Login once.
  EXPECT_EQ(Dialog().OnKeyEvent(LoginKey(VK_RETURN, false), 1), 1);
  Dialog().OnKeyEvent(LoginKey(VK_RETURN, true), 1);
  ASSERT_TRUE(Dialog().GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetLocalizedTextC("Menu.Inet.Login.Initiate", "").GetText());
  Answer({kGoodAnswer});
  // One login, then the session asks for its chat password and its friends.
  ASSERT_EQ(g_LoginOut.size(), 3u);
  EXPECT_EQ(g_LoginOut[1], "CHAT");
  EXPECT_EQ(g_LoginOut[2], "FRIENDS");
  // The compared part is 47 characters long and ends just after "&pass", so the test does not fix
  // how the password itself is sent. In the e-mail, @ goes out as %40 and the dot as %2e.
  EXPECT_EQ(g_LoginOut[0].compare(0, 47, "LOGIN nick=Alda&email=alda%40example%2eorg&pass"), 0) << g_LoginOut[0];
  EXPECT_EQ(m_nMainMenuShown, 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
  EXPECT_FALSE(Dialog().GetMessageBox().IsOpen());
  auto* lobby = NGameNet::GetOnlineLobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(lobby->GetState(), NGameNet::kLobbyStateOnline);
  EXPECT_STREQ(InternetRememberedEmail(), "alda@example.org");
  EXPECT_STREQ(InternetRememberedNickname(), "Alda");
  // Back again: e-mail and nickname filled, the password empty and focused.
  Show();
  // The boxes are filled from what the login remembered. The password is not kept, so it is the
  // one thing left to type and gets the focus.
  EXPECT_STREQ(Dialog().GetEmailBox()->GetLine(0).GetText(), "alda@example.org");
  EXPECT_STREQ(Dialog().GetNicknameBox()->GetLine(0).GetText(), "Alda");
  EXPECT_STREQ(Dialog().GetPasswordBox()->GetLine(0).GetText(), "");
  EXPECT_EQ(GuiGetFocus(), Dialog().GetPasswordBox());
}

TEST_F(InternetLoginTest, ANicknamePastThirtyIsRememberedCut) {
  Show();
  const std::string nick(31, 'n');
  // The box itself takes 30: without its limit the remembered text is cut.
  Dialog().GetNicknameBox()->SetPropertyByName("LimitText", static_cast<DWORD>(CGuiTextBox::NO_LIMIT));
  Type(Dialog().GetEmailBox(), "alda@example.org");
  Type(Dialog().GetNicknameBox(), nick.c_str());
  Type(Dialog().GetPasswordBox(), "riverstone");
  Dialog().GetLoginButton()->Click();
  // The answer carries a shorter nickname than the one typed, so the 30 characters found below
  // show that the box's text is what is remembered.
  Answer({kGoodAnswer});
  ASSERT_EQ(m_nMainMenuShown, 1);
  EXPECT_EQ(std::string(InternetRememberedNickname()), nick.substr(0, 30));
}

TEST_F(InternetLoginTest, AFailedLoginShowsTheServicesCodeAndTheBoxesCancelStopsTheLogin) {
  Show();
  Type(Dialog().GetEmailBox(), "alda@example.org");
  Type(Dialog().GetNicknameBox(), "Alda");
  Type(Dialog().GetPasswordBox(), "wrongstone");
  Dialog().GetLoginButton()->Click();
  // The code is read as hexadecimal, and the box shows the program's own text for it, not the
  // words that follow it in the line.
  Answer({"ERR 8004A044 wrong nickname or password"});
  ASSERT_TRUE(Dialog().GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(0x8004A044u));
  EXPECT_STREQ(Dialog().GetMessageBox().GetCaptionLabel()->GetText().GetText(),
               XxxGetLocalizedTextC("Menu.Inet.LogonFailed", "").GetText());
  EXPECT_EQ(m_nMainMenuShown, 0);
  EXPECT_TRUE(m_pMenu->IsVisible());
  Dialog().GetMessageBox().Close(MENUMB_OK);
  // The login-started box's Cancel cancels the lobby's login.
  Dialog().GetLoginButton()->Click();
  ASSERT_TRUE(Dialog().GetMessageBox().IsOpen());
  // No answer was given, so the login is still under way here. Cancelling must bring the lobby
  // back to idle and also wipe the password it held for the login.
  Dialog().GetMessageBox().Close(MENUMB_CANCEL);
  EXPECT_EQ(NGameNet::GetOnlineLobby()->GetState(), NGameNet::kLobbyStateIdle);
  EXPECT_TRUE(NGameNet::GetOnlineLobby()->Password().empty());
}

TEST_F(InternetLoginTest, CancelReleasesTheLobbyAndShowsTheMultiplayerMenu) {
  Show();
  Type(Dialog().GetEmailBox(), "alda@example.org");
  Type(Dialog().GetNicknameBox(), "Alda");
  Type(Dialog().GetPasswordBox(), "riverstone");
  Dialog().GetLoginButton()->Click();
  // Cancel in the message box ends the login but keeps the lobby; it is Escape in the dialog that
  // releases the lobby and leaves for the multiplayer menu.
  Dialog().GetMessageBox().Close(MENUMB_CANCEL);
  ASSERT_NE(PeekLobby(), nullptr);
  EXPECT_EQ(Dialog().OnKeyEvent(LoginKey(VK_ESCAPE, false), 1), 1);
  EXPECT_EQ(PeekLobby(), nullptr);
  EXPECT_EQ(m_nMultiplayerShown, 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
}

TEST_F(InternetLoginTest, TheAccountServiceLayoutSendsNoEmail) {
  // Set after the menus were built and before Show, so the dialog has to choose its layout when it
  // is shown.
  Set("inet_UseAccountService", "1");
  Show();
  EXPECT_EQ(Dialog().GetEmailBox(), nullptr);
  EXPECT_EQ(GuiGetFocus(), Dialog().GetNicknameBox());
  Type(Dialog().GetNicknameBox(), "Alda");
  Type(Dialog().GetPasswordBox(), "riverstone");
  Dialog().GetLoginButton()->Click();
  Answer({kGoodAnswer});
  ASSERT_EQ(g_LoginOut.size(), 3u);
  EXPECT_EQ(g_LoginOut[0].find("email="), std::string::npos) << g_LoginOut[0];
  EXPECT_NE(g_LoginOut[0].find("service=1"), std::string::npos) << g_LoginOut[0];
  EXPECT_EQ(m_nMainMenuShown, 1);
}

// The internet main menu after a login: a lost connection shows one box
// and logs on again every 5,000 ms counted from the last failure; the
// service's "no relogon" answer leaves for the multiplayer menu.
class InternetMainMenuTest : public InternetLoginTest {
 protected:
  void SetUp() override {
    InternetLoginTest::SetUp();
    // Empty calls take the place of the counting ones, so a login here leads to the real main
    // menu. The base class has to run first, since it builds that menu.
    SetInternetLoginCalls(SInternetLoginCalls{});
    m_pMain = static_cast<CInternetMainMenu*>(g_pInternetMainMenu);
    ASSERT_NE(m_pMain, nullptr);
    m_pMain->SetClock([this] { return m_dwNow; });
    InternetMainMenuEvents().m_LoggedIn.Add(&m_LoggedInSink);
  }
  void TearDown() override {
    // The sink is a member of this fixture, so it leaves the event's list before the fixture is
    // destroyed.
    m_LoggedInSink.Reconnect(nullptr);
    InternetLoginTest::TearDown();
  }
  void LogIn() {
    Show();
    Type(Dialog().GetEmailBox(), "alda@example.org");
    Type(Dialog().GetNicknameBox(), "Alda");
    Type(Dialog().GetPasswordBox(), "riverstone");
    Dialog().GetLoginButton()->Click();
    Answer({kGoodAnswer});
    g_pGui->m_FadeAnimator.Stop();
  }
  void Tick(DWORD now) {
    // The clock is moved first, because the tick reads the time through the function given to
    // SetClock.
    m_dwNow = now;
    m_pMain->OnMenuTick();
  }
  // The flag is false for a login from the dialog and true for one the menu made by itself after a
  // loss.
  INT OnLoggedIn(bool relogon) {
    m_LoggedIn.push_back(relogon);
    return 0;
  }
  CInternetMainMenu* m_pMain = nullptr;
  // The connection is lost at this time in the relogon test, so the waits there are counted from
  // 100,000.
  DWORD m_dwNow = 100000;
  std::vector<bool> m_LoggedIn;
  CEventSink<INT, bool> m_LoggedInSink{this, &InternetMainMenuTest::OnLoggedIn};
};

TEST_F(InternetMainMenuTest, ALostConnectionIsLoggedOnToAgainEveryFiveSecondsWithOneBox) {
  LogIn();
  ASSERT_TRUE(m_pMain->IsVisible());
  EXPECT_EQ(m_LoggedIn, std::vector<bool>{false});
  auto* lobby = NGameNet::GetOnlineLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->IsOnline());
  // The service goes away.
  g_bServiceDown = true;
  g_bLoseConnection = true;
  lobby->Think();
  EXPECT_TRUE(m_pMain->GetDisconnectBox().IsOpen());
  EXPECT_TRUE(m_pMain->IsRelogonPending());
  const size_t sent = g_LoginOut.size();
  // Exactly 5,000 ms after the loss is still too early; the attempt needs more than that, so it
  // starts at 5,001. From then on nothing is pending until the lobby reports how the attempt
  // ended.
  Tick(100000 + 5000);
  EXPECT_EQ(g_LoginOut.size(), sent);
  EXPECT_TRUE(m_pMain->IsRelogonPending());
  // The attempt after 5,000 ms fails: the wait starts again from then.
  Tick(100000 + 5001);
  EXPECT_FALSE(m_pMain->IsRelogonPending());
  lobby->Think();
  EXPECT_TRUE(m_pMain->IsRelogonPending());
  EXPECT_TRUE(m_pMain->GetDisconnectBox().IsOpen());
  EXPECT_FALSE(m_pMain->GetNoticeBox().IsOpen());
  // The second wait counts from the failure at 5,001, so 10,001 is again exactly 5,000 ms and too
  // early, and 10,002 is the first moment that works.
  Tick(100000 + 10001);
  EXPECT_TRUE(m_pMain->IsRelogonPending());
  // The service is back: the next attempt logs in and the box closes.
  g_bServiceDown = false;
  Tick(100000 + 10002);
  Answer({kGoodAnswer});
  EXPECT_TRUE(lobby->IsOnline());
  EXPECT_FALSE(m_pMain->IsRelogonPending());
  EXPECT_FALSE(m_pMain->GetDisconnectBox().IsOpen());
  // A relogon that works closes the disconnect box and says so in the notice box, which stayed
  // shut during the failed attempt.
  EXPECT_TRUE(m_pMain->GetNoticeBox().IsOpen());
  EXPECT_EQ(m_LoggedIn, (std::vector<bool>{false, true}));
  ASSERT_GE(g_LoginOut.size(), 3u);
  EXPECT_EQ(g_LoginOut[g_LoginOut.size() - 3].compare(0, 10, "LOGIN nick"), 0);
  EXPECT_EQ(g_LoginOut[g_LoginOut.size() - 2], "CHAT");
  EXPECT_EQ(g_LoginOut.back(), "FRIENDS");
}

TEST_F(InternetMainMenuTest, TheNoRelogonAnswerShowsOnlyItsBoxAndLeavesForTheMultiplayerMenu) {
  LogIn();
  ASSERT_TRUE(m_pMain->IsVisible());
  Answer({"EV DISCONNECT code=8004A02E&text=Disabled"});
  ASSERT_TRUE(m_pMain->GetDisconnectBox().IsOpen());
  EXPECT_FALSE(m_pMain->IsRelogonPending());
  const size_t sent = g_LoginOut.size();
  // A whole minute is twelve times the usual wait, so a relogon that was merely delayed would show
  // up as a sent line.
  Tick(100000 + 60000);
  EXPECT_EQ(g_LoginOut.size(), sent);
  m_pMain->GetDisconnectBox().Close(MENUMB_OK);
  EXPECT_FALSE(m_pMain->IsVisible());
  EXPECT_EQ(PeekLobby(), nullptr);
  ASSERT_NE(FindMenuScreen("MultiplayerMenu"), nullptr);
  EXPECT_TRUE(FindMenuScreen("MultiplayerMenu")->IsVisible());
}

TEST_F(InternetMainMenuTest, ShowingThePanelsAndTheExitBox) {
  LogIn();
  auto* a = new CMenuScreen("PanelA");
  auto* b = new CMenuScreen("PanelB");
  m_pMain->ShowPanel(a);
  EXPECT_EQ(m_pMain->GetCurrentPanel(), a);
  EXPECT_TRUE(a->IsVisible());
  // A new panel takes the place of the one before it, which is hidden but not deleted.
  m_pMain->ShowPanel(b);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  // The current panel again: shown, nothing hidden first.
  m_pMain->ShowPanel(b);
  EXPECT_TRUE(b->IsVisible());
  // HidePanel also takes the panel out of the menu, as its empty parent shows, and does not delete
  // it. The test made the panel and so deletes it.
  m_pMain->HidePanel(b);
  EXPECT_EQ(m_pMain->GetCurrentPanel(), nullptr);
  EXPECT_EQ(b->GetParent(), nullptr);
  delete b;
  m_pMain->HidePanel(a);
  delete a;
  m_pMain->ConfirmExitLobby();
  ASSERT_TRUE(m_pMain->GetExitBox().IsOpen());
  m_pMain->GetExitBox().Close(MENUMB_NO);
  EXPECT_TRUE(m_pMain->IsVisible());
  EXPECT_NE(PeekLobby(), nullptr);
  m_pMain->ConfirmExitLobby();
  m_pMain->GetExitBox().Close(MENUMB_YES);
  EXPECT_FALSE(m_pMain->IsVisible());
  EXPECT_EQ(PeekLobby(), nullptr);
  // Leaving again while hidden does nothing.
  m_pMain->ExitLobby();
  EXPECT_FALSE(m_pMain->IsVisible());
}

// Back from a game the menu is shown from another desktop, the screen
// faded out by the game's start: it comes up from black, not down to it.
TEST_F(InternetMainMenuTest, ShownFromAnotherDesktopTheMenuFadesUpFromBlack) {
  LogIn();
  m_pMain->SetVisible(false);
  CGuiDesktop* internet = GuiGetActiveDesktop();
  CGuiDesktop* other = GuiCreateDesktop("TestGameDesktop");
  ASSERT_NE(other, nullptr);
  g_pGui->SetActiveDesktop(other);
  // Level 255 is a black screen and 0 a clear one. Stopping the animator leaves the screen black
  // with nothing running, so the fade seen below was started by showing the menu.
  g_byGuiFadeLevel = 255;
  g_pGui->m_FadeAnimator.Stop();
  m_pMain->SetVisible(true);
  EXPECT_EQ(GuiGetActiveDesktop(), internet);
  EXPECT_TRUE(m_pMain->IsVisible());
  EXPECT_TRUE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 0);
  // Shown again on its own desktop: no fade at all.
  g_pGui->m_FadeAnimator.Stop();
  g_byGuiFadeLevel = 0;
  m_pMain->SetVisible(false);
  m_pMain->SetVisible(true);
  EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_byGuiFadeLevel, 0);
}

// The lobby pre-menu, the main menu's first panel.
TEST_F(InternetMainMenuTest, ThePreMenuIsTheFirstPanelAndBindsItsButtonsOnce) {
  int games = 0, shown = 0, toTop = 0;
  bool optionsOpen = false;
  SInetPreMenuCalls calls;
  // The functions hold references to locals of this test, so they are replaced by empty calls
  // before it ends.
  calls.showCustomGameList = [&] { ++games; };
  calls.optionsShown = [&] { return optionsOpen; };
  calls.showOptions = [&] { ++shown; };
  calls.optionsToTop = [&] { ++toTop; };
  SetInetPreMenuCalls(calls);
  LogIn();
  auto* pre = static_cast<CInetPreMainMenu*>(g_pInetPreMainMenu);
  ASSERT_NE(pre, nullptr);
  EXPECT_EQ(m_pMain->GetCurrentPanel(), pre);
  EXPECT_TRUE(pre->IsVisible());
  // The menu is already visible. If showing it again bound the buttons a second time, one click on
  // Options would count two.
  pre->SetVisible(true);
  pre->GetButton(INETPRE_HELP)->Click();
  EXPECT_TRUE(pre->IsVisible());
  pre->GetButton(INETPRE_OPTION)->Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(toTop, 1);
  // With the options already open a click does not open them again but still brings them to the
  // front, so toTop goes up to 2 while shown stays at 1.
  optionsOpen = true;
  pre->GetButton(INETPRE_OPTION)->Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(toTop, 2);
  // The Options button puts up the menu shade, which is taken away here by hand because no options
  // dialog closes.
  ui::HideMenuShade();
  pre->GetButton(INETPRE_GAME)->Click();
  EXPECT_EQ(games, 1);
  EXPECT_FALSE(pre->IsVisible());
  EXPECT_EQ(m_pMain->GetCurrentPanel(), nullptr);
  // Hiding a hidden pre-menu changes nothing; shown again, Escape asks to
  // leave the lobby.
  pre->SetVisible(false);
  pre->SetVisible(true);
  EXPECT_EQ(pre->OnKeyEvent(LoginKey(VK_ESCAPE, false), 1), 1);
  EXPECT_TRUE(m_pMain->GetExitBox().IsOpen());
  SetInetPreMenuCalls(SInetPreMenuCalls{});
}

TEST_F(InternetMainMenuTest, RankingOpensOnlyTheConfiguredWebAddressAsOneArgument) {
  LogIn();
  auto* pre = static_cast<CInetPreMainMenu*>(g_pInetPreMainMenu);
  ASSERT_NE(pre, nullptr);
  // An array and not a constant, because mkdtemp writes the folder's real name over the X letters.
  char name[] = "/tmp/vorna_rank_XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  {
    std::ofstream script(folder + "/xdg-open");
    // A small script stands in for xdg-open and writes down the number of its arguments and the
    // arguments. It writes to a second name and moves the file when it is done, so the test never
    // reads half a line.
    script << "#!/bin/sh\necho $# \"$@\" > \"" << folder << "/seen.tmp\"\nmv \"" << folder << "/seen.tmp\" \"" << folder
           << "/seen\"\n";
  }
  std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
  int minimised = 0;
  SInetPreMenuCalls calls;
  calls.minimiseWindow = [&] { ++minimised; };
  SetInetPreMenuCalls(calls);
  // The & in the address is there on purpose: a shell handed this text unquoted would cut the
  // command there, while the expected line shows one whole argument.
  Set("inet_RankingUrl", "https://stats.example.org/ranking?player=Alda&x=1");
  pre->GetButton(INETPRE_RANKING)->Click();
  EXPECT_EQ(minimised, 1);
  std::string seen;
  // The script runs as a process of its own, so the test looks for its file every 10 ms for up to
  // about three seconds.
  for (int i = 0; i < 300 && seen.empty(); ++i) {
    std::ifstream file(folder + "/seen");
    std::getline(file, seen);
    if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, "1 https://stats.example.org/ranking?player=Alda&x=1");
  // The file must go before the second click, or the check for its absence would find the first
  // click's result.
  std::remove((folder + "/seen").c_str());
  Set("inet_RankingUrl", "ftp://stats.example.org/ranking");
  pre->GetButton(INETPRE_RANKING)->Click();
  // An absence cannot be waited for, so the script is given a fixed time in which it would have
  // written its file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::ifstream(folder + "/seen").good());
  // The window is minimised for the ftp address as well, although nothing is opened.
  EXPECT_EQ(minimised, 2);
  SetInetPreMenuCalls(SInetPreMenuCalls{});
  setenv("PATH", oldPath.c_str(), 1);
  Set("inet_RankingUrl", "");
  std::filesystem::remove_all(folder);
}

// The staging room and the create-game window set the main menu's current
// panel through the internet screens.
TEST_F(InternetMainMenuTest, TheInternetScreensSetTheMainMenusCurrentPanel) {
  LogIn();
  ASSERT_EQ(m_pMain->GetCurrentPanel(), g_pInetPreMainMenu);
  // The layouts leave the panels' buttons opaque.
  auto* pre = static_cast<CInetPreMainMenu*>(g_pInetPreMainMenu);
  for (int i = INETPRE_GAME; i <= INETPRE_EXITLOBBY; ++i) EXPECT_EQ(pre->GetButton(i)->GetTransparency(), 255) << i;
  // A local and not a heap object, so it must stop being the current panel before the test
  // returns.
  CMenuScreen room("RoomStandIn");
  GetInternetScreens().SetCurrentPanel(&room);
  EXPECT_EQ(m_pMain->GetCurrentPanel(), &room);
  // The panel stands inside the menu, in front, where it is drawn.
  EXPECT_EQ(room.GetParent(), m_pMain);
  EXPECT_EQ(m_pMain->GetChildAt(0), &room);
  auto* button = new CGuiButton("CreateBtn", SRect{60, 900, 300, 940});
  button->SetPropertyByName("Text", "Create game");
  room.AddChild(button);
  // The qualified name goes round the virtual call, so only the plain window's visibility is set
  // and nothing CMenuScreen might add takes place.
  room.CGuiWindow::SetVisible(true);
  const auto drawsOfAFrame = [] {
    XxxD3DNullClearCalls();
    GuiRenderFrame();
    return XxxD3DNullDraws().size();
  };
  // The button is the only thing that changes between the two frames, so fewer draws without it
  // prove that the panel's contents reach the screen through the menu.
  const std::size_t shown = drawsOfAFrame();
  button->SetVisible(false);
  EXPECT_LT(drawsOfAFrame(), shown);
  EXPECT_FALSE(g_pInetPreMainMenu->IsVisible());
  GetInternetScreens().SetCurrentPanel(nullptr);
  EXPECT_EQ(m_pMain->GetCurrentPanel(), nullptr);
}

// A chat window stand-in: its tab, and what the other screens asked of it.
class CTestChatWindow final : public CMenuScreen, public IInternetChatWindow {
 public:
  // It takes the chat window's own name, so the tests that use it first delete the program's
  // window and leave this one to be found.
  CTestChatWindow() : CMenuScreen(INTERNET_CHAT_WINDOW_NAME) { CGuiWindow::SetVisible(true); }
  bool HasCurrentChatTab() const override { return m_bTab; }
  void UseMainLayout() override { m_Told.emplace_back("main"); }
  void UseCompactLayout() override { m_Told.emplace_back("compact"); }
  void OnFriendMessage(DWORD profile, const char* nick, const char* text) override {
    m_Told.push_back(std::to_string(profile) + " " + nick + " " + text);
  }
  bool m_bTab = true;
  // Layout switches and friend messages go into one list, so a test can check their order as well
  // as their text.
  std::vector<std::string> m_Told;
};

bool ShadeShown() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  const CGuiObject* shade = desktop != nullptr ? desktop->FindChild(MENU_SHADE_NAME, false) : nullptr;
  // A desktop that has no shade yet counts the same as one whose shade is hidden.
  return shade != nullptr && shade->IsVisible();
}

std::string NoticeText() { return GetNoticeQueue().GetBox().GetTextLabel()->GetText().GetText(); }

TEST_F(InternetMainMenuTest, NoticesShowOneAtATimeOnlyWhileTheMenuIsNotBusy) {
  LogIn();
  ASSERT_TRUE(m_pMain->IsVisible());
  ui::HideMenuShade();
  CNoticeQueue& queue = GetNoticeQueue();
  // The byte 7 is a control character that must not reach the screen: the box is expected to begin
  // with "first one".
  ASSERT_TRUE(queue.Add("first\x07 one", ""));
  ASSERT_TRUE(queue.Add("second", ""));
  // No chat window: busy.
  delete g_pInternetMainChatWnd;
  // One frame of 16 ms later. Both notices have to stay in the queue while any reason to be busy
  // holds; the steps below take the reasons away one at a time.
  Tick(m_dwNow + 16);
  EXPECT_FALSE(queue.IsShowing());
  EXPECT_TRUE(m_pMain->IsBusy());
  auto* chat = new CTestChatWindow();
  chat->m_bTab = false;
  Tick(m_dwNow + 16);
  EXPECT_FALSE(queue.IsShowing());
  chat->m_bTab = true;
  // A shade of another box is up.
  ui::ShowMenuShade();
  Tick(m_dwNow + 16);
  EXPECT_FALSE(queue.IsShowing());
  ui::HideMenuShade();
  // The automatch searches, then sets a match up.
  bool searching = true, creating = false, holding = false;
  SInternetAutoMatchState automatch;
  automatch.isSearching = [&] { return searching; };
  automatch.isCreatingMatch = [&] { return creating; };
  automatch.holdsMatchRoom = [&] { return holding; };
  SetInternetAutoMatchState(automatch);
  Tick(m_dwNow + 16);
  EXPECT_FALSE(queue.IsShowing());
  searching = false;
  creating = true;
  EXPECT_TRUE(m_pMain->IsBusy());
  creating = false;
  EXPECT_FALSE(m_pMain->IsBusy());
  // A staging-room manager counts as matching; without one the automatch's
  // rooms do.
  EXPECT_EQ(m_pMain->IsBusyOrMatching(), PeekStagingRoomMgr() != nullptr);
  ReleaseStagingRoomMgr();
  EXPECT_FALSE(m_pMain->IsBusyOrMatching());
  holding = true;
  EXPECT_TRUE(m_pMain->IsBusyOrMatching());
  // Holding a match room counts as matching but not as busy, so the notices may show now even with
  // holding left on.
  EXPECT_FALSE(m_pMain->IsBusy());
  // Not busy: the first shows, without its control byte; the second waits
  // behind it.
  Tick(m_dwNow + 16);
  ASSERT_TRUE(queue.IsShowing());
  EXPECT_TRUE(queue.GetBox().IsOpen());
  EXPECT_EQ(NoticeText().find("first one"), 0u) << NoticeText();
  // The notice on show has left the queue, so the count is of those still waiting: two were added
  // and one remains. The next tick must not take the second while the first is open.
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_TRUE(ShadeShown());
  Tick(m_dwNow + 16);
  EXPECT_EQ(queue.GetCount(), 1);
  queue.GetBox().Close(MENUMB_OK);
  EXPECT_FALSE(queue.IsShowing());
  EXPECT_FALSE(ShadeShown());
  Tick(m_dwNow + 16);
  EXPECT_EQ(NoticeText().find("second"), 0u) << NoticeText();
  EXPECT_EQ(queue.GetCount(), 0);
  // Hiding the menu empties the queue and ends the showing.
  ASSERT_TRUE(queue.Add("third", ""));
  m_pMain->SetVisible(false);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_FALSE(queue.IsShowing());
  EXPECT_FALSE(queue.GetBox().IsOpen());
  // The three functions refer to locals of this test and must not be called after it returns.
  SetInternetAutoMatchState(SInternetAutoMatchState{});
  delete chat;
}

TEST_F(InternetMainMenuTest, TheNoticeQueueHoldsThirtyTwo) {
  CNoticeQueue& queue = GetNoticeQueue();
  // The queue is shared by the whole program, so notices left by other screens are dropped before
  // counting.
  queue.Reset();
  for (int i = 0; i < NOTICEQUEUE_MAX; ++i) ASSERT_TRUE(queue.Add("n", "")) << i;
  // A full queue turns the new notice away and keeps the ones it has.
  EXPECT_FALSE(queue.Add("one too many", ""));
  EXPECT_EQ(queue.GetCount(), NOTICEQUEUE_MAX);
  queue.Reset();
  EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(InternetMainMenuTest, FriendMessagesAreHandledOneAFrameAndARequestBecomesANotice) {
  LogIn();
  ui::HideMenuShade();
  auto* lobby = NGameNet::GetOnlineLobby();
  ASSERT_NE(lobby, nullptr);
  // Three of the eight lines are taken: the first, the one with 1,023 characters and the request.
  // The others each break one rule: profile 0, a profile one above the largest signed 32-bit
  // number, an unknown kind, a nickname of 31 characters and a text of 1,024. The last two stand
  // one past the longest allowed, as the nickname of 31 does beside the limit of 30 and the text
  // beside the 1,023 that passes.
  Answer({"EV FRIEND kind=message&profile=9&nick=Bera&text=hi%07there",
          "EV FRIEND kind=message&profile=0&nick=Zero&text=x",
          "EV FRIEND kind=message&profile=2147483648&nick=Big&text=x",
          "EV FRIEND kind=poke&profile=9&nick=Bera&text=x",
          "EV FRIEND kind=message&profile=9&nick=" + std::string(31, 'n') + "&text=x",
          "EV FRIEND kind=message&profile=9&nick=Bera&text=" + std::string(1024, 't'),
          "EV FRIEND kind=message&profile=9&nick=Bera&text=" + std::string(1023, 't'),
          "EV FRIEND kind=request&profile=10&text=I+Want+You%21"});
  EXPECT_EQ(lobby->FriendMessageCount(), 3u);
  // Without a chat tab nothing is taken.
  // In place of the program's chat window.
  delete g_pInternetMainChatWnd;
  auto* chat = new CTestChatWindow();
  chat->m_bTab = false;
  Tick(m_dwNow + 16);
  EXPECT_EQ(lobby->FriendMessageCount(), 3u);
  chat->m_bTab = true;
  chat->m_Told.clear();
  Tick(m_dwNow + 16);
  // %07 in the line is decoded to a control byte and then removed, so "hi" and "there" run
  // together.
  EXPECT_EQ(chat->m_Told, std::vector<std::string>{"9 Bera hithere"});
  EXPECT_EQ(lobby->FriendMessageCount(), 2u);
  Tick(m_dwNow + 16);
  EXPECT_EQ(chat->m_Told.size(), 2u);
  // The request without a nickname names its profile id.
  Tick(m_dwNow + 16);
  EXPECT_EQ(lobby->FriendMessageCount(), 0u);
  ASSERT_TRUE(GetNoticeQueue().IsShowing());
  EXPECT_NE(NoticeText().find("10"), std::string::npos) << NoticeText();
  // The plus signs of the line have become spaces and %21 an exclamation mark.
  EXPECT_NE(NoticeText().find("I Want You!"), std::string::npos) << NoticeText();
  // It asks: Yes accepts, any other answer declines.
  CMenuMessageBox& box = GetNoticeQueue().GetBox();
  ASSERT_NE(box.FindButtonOfId(MENUMB_YES), nullptr);
  ASSERT_NE(box.FindButtonOfId(MENUMB_NO), nullptr);
  EXPECT_EQ(box.FindButtonOfId(MENUMB_OK), nullptr);
  // Emptied just before the answer, so the list can be compared as a whole and shows that one line
  // is sent and no other.
  g_LoginOut.clear();
  box.Close(MENUMB_YES);
  EXPECT_EQ(g_LoginOut, std::vector<std::string>{"FACCEPT profile=10&accept=1"});
  Answer({"EV FRIEND kind=request&profile=11&nick=Cato&text=", "EV FDEL profile=9&nick=Bera&text=bye"});
  Tick(m_dwNow + 16);
  ASSERT_TRUE(GetNoticeQueue().IsShowing());
  g_LoginOut.clear();
  // Cancel is neither Yes nor No and still has to send the refusal, so the sender is not left
  // without an answer.
  box.Close(MENUMB_CANCEL);
  EXPECT_EQ(g_LoginOut, std::vector<std::string>{"FACCEPT profile=11&accept=0"});
  // A removal by someone who is no friend is dropped; a plain notice asks nothing.
  EXPECT_EQ(lobby->FriendMessageCount(), 0u);
  ASSERT_TRUE(GetNoticeQueue().Add("plain", ""));
  Tick(m_dwNow + 16);
  ASSERT_TRUE(GetNoticeQueue().IsShowing());
  // The same box asked Yes or No a moment ago; its buttons are made anew to suit the notice on
  // show.
  EXPECT_NE(box.FindButtonOfId(MENUMB_OK), nullptr);
  g_LoginOut.clear();
  box.Close(MENUMB_OK);
  EXPECT_TRUE(g_LoginOut.empty());
  delete chat;
}

// The sample's request text names the sender in a sentence, once.
TEST(InternetNoticeTexts, TheSampleFriendRequestTextHasOnePlaceForTheSender) {
  std::ifstream in(VornaSourcePath("/data/Archive/Localization/Master/English (United States) {0409}.xml"),
                   std::ios::binary);
  const std::string workbook((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CTextTable texts;
  texts.LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
  const std::string text = texts.Lookup(NOTICEQUEUE_FRIEND_REQUEST_KEY, "");
  const size_t mark = text.find("%s");
  // The sender's name is put in at %s, so without that mark the request would not say who asks.
  ASSERT_NE(mark, std::string::npos) << text;
  // A second percent sign after the mark could be taken as a place for another argument, which the
  // one name does not fill.
  EXPECT_EQ(text.find('%', mark + 2), std::string::npos) << text;
  EXPECT_GT(text.size(), 2u);
}

TEST_F(InternetMainMenuTest, ThePreMenuSwitchesTheChatLayoutAndTheOptionsCloseGivesBackTheScreen) {
  // In place of the program's chat window.
  delete g_pInternetMainChatWnd;
  auto* chat = new CTestChatWindow();
  CEventSinkList<INT> closed;
  int shown = 0;
  SInetPreMenuCalls calls;
  calls.showCustomGameList = [] {};
  calls.optionsShown = [] { return false; };
  calls.showOptions = [&] { ++shown; };
  calls.optionsToTop = [] {};
  // The list of listeners is a local handed out by address, so the calls are reset before the test
  // returns and the list is gone.
  calls.optionsClosedEvent = [&] { return &closed; };
  SetInetPreMenuCalls(calls);
  LogIn();
  auto* pre = static_cast<CInetPreMainMenu*>(g_pInetPreMainMenu);
  ASSERT_TRUE(pre->IsVisible());
  // The chat window was replaced before LogIn, so it hears the pre-menu being shown as the first
  // panel and is told to use the main layout.
  EXPECT_EQ(chat->m_Told, std::vector<std::string>{"main"});
  ui::HideMenuShade();
  pre->GetButton(INETPRE_OPTION)->Click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(ShadeShown());
  // Plays the part of the options dialog closing, at which the menu takes down the shade it put
  // up.
  closed.Broadcast<CCollectAll<INT>>();
  EXPECT_FALSE(ShadeShown());
  // Heard once: a second close of the dialog is not the menu's.
  ui::ShowMenuShade();
  // The shade put up here belongs to someone else. A listener left in the list after the first
  // close would take it down.
  closed.Broadcast<CCollectAll<INT>>();
  EXPECT_TRUE(ShadeShown());
  ui::HideMenuShade();
  pre->GetButton(INETPRE_GAME)->Click();
  EXPECT_EQ(chat->m_Told, (std::vector<std::string>{"main", "compact"}));
  SetInetPreMenuCalls(SInetPreMenuCalls{});
  delete chat;
}

}  // namespace
