// The multiplayer menu on the recording GUI with the sample data's layout:
// the network start, the offline lobby, a lobby stand-in that answers when
// the test says, and the keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/MultiplayerMenu.h"
#include "menus/CreateGameWnd.h"
#include "menus/FrontEnd.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/winsock/WinSockApi.h"

namespace {

// A lobby that starts every connection and answers only when told.
class CSilentLobby : public CLobby {
 public:
  // The 0 reports a started connection, and no result is broadcast. The menu stays in its waiting
  // state until a test broadcasts m_OnConnectResult itself.
  DWORD Connect() override {
    ++s_nConnects;
    return 0;
  }
  // Static because each login makes a new lobby: the count has to outlast the single object. SetUp
  // puts it back to 0.
  static int s_nConnects;
};
int CSilentLobby::s_nConnects = 0;
CLobby* MakeSilentLobby() { return new CSilentLobby(); }

class MultiplayerMenuTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // name + 4 skips "Gui\", so "Gui\MenuMessageBox.xml" is read from data/gui/MenuMessageBox.xml.
    for (const char* name : {"Gui\\MultiplayerMenu1280.xml", "Gui\\MenuMessageBox.xml"})
      m_Files.Put(name, menus_test::SourceBytes(std::string("data/gui/") + (name + 4)));
    // The program's game socket on a port of the system's choice: the game
    // port may be in use on this machine.
    ReleaseStagingRoomMgr();
    ASSERT_EQ(GetStagingRoomMgr()->OpenTransport(0), 0u);
    SMultiplayerMenuCalls calls;
    // These calls stand in for the program around the menu and only count. They hold this
    // fixture's address, so TearDown has to replace them with empty ones.
    calls.showLanDesktop = [this] { ++m_nLan; };
    calls.showMainMenu = [this] { ++m_nMain; };
    calls.showInternetLogin = [this] { ++m_nLogin; };
    calls.commandLineStartPending = [this] { return m_bPending; };
    // Ends the pending state as well as noting how it ended; a menu shown afterwards would not log
    // in again by itself.
    calls.endCommandLineStart = [this](bool abandoned) {
      m_bPending = false;
      m_bAbandoned = abandoned;
    };
    SetMultiplayerMenuCalls(calls);
    CSilentLobby::s_nConnects = 0;
  }
  void TearDown() override {
    // The menu is also a child of the desktop, yet this pointer owns it. It has to go before the
    // desktop does, or it would be deleted twice.
    m_pMenu.reset();
    // The screens the builder made stand on the menu's desktop, which the GUI
    // deletes.
    ui::ReleaseFrontEnd();
    SetCreateGameCalls(SCreateGameCalls{});
    SetStagingRoomExits(SStagingRoomExits{});
    // The maker goes before the lobby, so that no later request can make another silent one.
    SetLobbyMaker(nullptr);
    ReleaseLobby();
    SetMultiplayerMenuCalls(SMultiplayerMenuCalls{});
    // Takes back the backend that the failing start put in; the tests after it need working
    // sockets.
    WinSockSetBackend(nullptr);
    ReleaseStagingRoomMgr();
    NetInitialize(false);
    MenuFixture::TearDown();
  }
  // A second call replaces the menu: the old one is deleted by the assignment, and the counters of
  // the fixture go on.
  void Show() {
    m_pMenu = std::make_unique<CMultiplayerMenu>();
    GuiGetActiveDesktop()->AddChild(m_pMenu.get());
    m_pMenu->SetVisible(true);
    // The fade between screens would hold the keys.
    g_pGui->m_FadeAnimator.Stop();
  }
  std::string BoxText() { return m_pMenu->GetMessageBox().GetTextLabel()->GetText().GetText(); }
  static SGuiKeyEvent Escape(bool repeat) {
    SGuiKeyEvent event;
    event.dwVirtualKey = VK_ESCAPE;
    event.bRepeat = repeat ? 1 : 0;
    return event;
  }

  std::unique_ptr<CMultiplayerMenu> m_pMenu;
  int m_nLan = 0;
  int m_nMain = 0;
  int m_nLogin = 0;
  // Set before Show by the tests that need it, because the menu asks for it while it is being
  // shown.
  bool m_bPending = false;
  bool m_bAbandoned = false;
};

TEST_F(MultiplayerMenuTest, ShowingStartsTheNetworkAndTheButtonsLead) {
  Show();
  EXPECT_TRUE(NetIsMultiplayer());
  EXPECT_EQ(m_pMenu->GetNetInitResult(), 0u);
  EXPECT_FALSE(m_pMenu->GetLanButton()->IsDisabled());
  EXPECT_FALSE(m_pMenu->GetInternetButton()->IsDisabled());
  EXPECT_FALSE(m_pMenu->GetMessageBox().IsOpen());
  EXPECT_EQ(GuiGetFocus(), m_pMenu->GetLanButton());
  m_pMenu->GetLanButton()->Click();
  EXPECT_EQ(m_nLan, 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
}

TEST_F(MultiplayerMenuTest, AFailingNetworkStartDisablesBothButtonsAndBackStillWorks) {
  // SetUp has already opened the transport. It is released first, so that the menu's start has to
  // open one again and meets the null backend.
  ReleaseStagingRoomMgr();
  WinSockSetBackend(&WinSockNull());
  m_bPending = true;
  Show();
  EXPECT_EQ(m_pMenu->GetNetInitResult(), kRoomErrorStart);
  EXPECT_TRUE(m_pMenu->GetLanButton()->IsDisabled());
  EXPECT_TRUE(m_pMenu->GetInternetButton()->IsDisabled());
  ASSERT_TRUE(m_pMenu->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(kRoomErrorStart));
  // The command-line start is given up, and no login began.
  EXPECT_FALSE(m_bPending);
  EXPECT_TRUE(m_bAbandoned);
  EXPECT_EQ(PeekLobby(), nullptr);
  // The box is closed before Back is clicked, as a user would have to do it.
  m_pMenu->GetMessageBox().Close(MENUMB_OK);
  EXPECT_FALSE(m_pMenu->IsDisabled());
  m_pMenu->GetBackButton()->Click();
  EXPECT_EQ(m_nMain, 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
}

TEST_F(MultiplayerMenuTest, TheOfflineLobbyShowsItsFailureAndTheMenuStaysUsable) {
  Show();
  // No lobby maker is set here, so the click gets the offline lobby. Its failure arrives within
  // the click, and the box is open right after it.
  m_pMenu->GetInternetButton()->Click();
  ASSERT_TRUE(m_pMenu->GetMessageBox().IsOpen());
  EXPECT_EQ(BoxText(), XxxGetErrorText(kLobbyNotConnected));
  EXPECT_FALSE(m_pMenu->IsDisabled());
  // The failed lobby is not kept, so another click would begin with a new one.
  EXPECT_EQ(PeekLobby(), nullptr);
  EXPECT_EQ(m_nLogin, 0);
  m_pMenu->GetMessageBox().Close(MENUMB_OK);
  m_pMenu->GetLanButton()->Click();
  EXPECT_EQ(m_nLan, 1);
}

TEST_F(MultiplayerMenuTest, CancelReleasesTheLobbyAndALaterClickStartsAnew) {
  SetLobbyMaker(&MakeSilentLobby);
  Show();
  // The count is taken before the first click; made + 2 below then shows that the second login got
  // a lobby of its own.
  const int made = GetLobbyCount();
  m_pMenu->GetInternetButton()->Click();
  EXPECT_TRUE(m_pMenu->IsDisabled());
  ASSERT_TRUE(m_pMenu->GetMessageBox().IsOpen());
  // The waiting box offers Cancel, and closing it with that id is what releases the lobby.
  EXPECT_EQ(m_pMenu->GetMessageBox().GetButtonId(1), MENUMB_CANCEL);
  ASSERT_NE(PeekLobby(), nullptr);
  m_pMenu->GetMessageBox().Close(MENUMB_CANCEL);
  EXPECT_EQ(PeekLobby(), nullptr);
  EXPECT_FALSE(m_pMenu->IsDisabled());
  m_pMenu->GetInternetButton()->Click();
  EXPECT_EQ(CSilentLobby::s_nConnects, 2);
  EXPECT_EQ(GetLobbyCount(), made + 2);
  // The answer of the new login ends it: success leads on.
  PeekLobby()->m_OnConnectResult.Broadcast<CCollectAll<INT>>(DWORD{0}, "");
  EXPECT_EQ(m_nLogin, 1);
  EXPECT_FALSE(m_pMenu->IsVisible());
  EXPECT_FALSE(m_pMenu->IsDisabled());
  // Success is the one outcome here that keeps the lobby, since the screens that follow go on
  // using the connection.
  EXPECT_NE(PeekLobby(), nullptr);
}

TEST_F(MultiplayerMenuTest, ADeclinedLoginShowsNoBoxAndAFailureShowsItsText) {
  SetLobbyMaker(&MakeSilentLobby);
  Show();
  m_pMenu->GetInternetButton()->Click();
  // The user's own refusal is no error to report: the text "declined" is passed along but must not
  // appear.
  PeekLobby()->m_OnConnectResult.Broadcast<CCollectAll<INT>>(kLobbyUserDeclined, "declined");
  EXPECT_FALSE(m_pMenu->GetMessageBox().IsOpen());
  EXPECT_FALSE(m_pMenu->IsDisabled());
  EXPECT_EQ(PeekLobby(), nullptr);
  m_pMenu->GetInternetButton()->Click();
  PeekLobby()->m_OnConnectResult.Broadcast<CCollectAll<INT>>(kRoomErrorLost, "The service went away.");
  ASSERT_TRUE(m_pMenu->GetMessageBox().IsOpen());
  // The text sent with the result is shown, not the general text for the error code as in the
  // offline case.
  EXPECT_EQ(BoxText(), "The service went away.");
  EXPECT_EQ(PeekLobby(), nullptr);
  EXPECT_EQ(m_nLogin, 0);
}

TEST_F(MultiplayerMenuTest, AHeldEscapeClicksBackOnce) {
  Show();
  // A repeat on a menu that is still shown is not taken, so the result is 0 and Back is not
  // clicked.
  EXPECT_EQ(m_pMenu->OnKeyEvent(Escape(true), 1), 0);
  EXPECT_EQ(m_nMain, 0);
  // A new menu for the second half, in which the first event is a real press.
  Show();
  EXPECT_EQ(m_pMenu->OnKeyEvent(Escape(false), 1), 1);
  EXPECT_EQ(m_nMain, 1);
  // The menu is gone: the repeats that follow reach nothing.
  EXPECT_EQ(m_pMenu->OnKeyEvent(Escape(true), 1), 1);
  // Back has hidden the menu, so this repeat is taken with 1 but clicks nothing: the count stays
  // at 1, where a second click would give 2.
  EXPECT_EQ(m_nMain, 1);
}

TEST_F(MultiplayerMenuTest, APendingCommandLineStartLogsInWithoutAClick) {
  SetLobbyMaker(&MakeSilentLobby);
  m_bPending = true;
  Show();
  // The connection was started within Show, without a click on the Internet button.
  EXPECT_EQ(CSilentLobby::s_nConnects, 1);
  EXPECT_TRUE(m_pMenu->GetMessageBox().IsOpen());
  m_pMenu->GetMessageBox().Close(MENUMB_CANCEL);
  EXPECT_FALSE(m_bPending);
  // A cancelled login ends the command-line start but does not count as abandoned, unlike the
  // failing network start, which reports true.
  EXPECT_FALSE(m_bAbandoned);
}

}  // namespace
