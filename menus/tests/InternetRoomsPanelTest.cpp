// The rooms panel: the lobby's rooms in the panel's order (flags, then name
// without regard to case), the player's room selected, Enter with a row
// selected entering that room and returning to the pre-menu, Enter with
// nothing selected doing nothing, Back and Escape returning.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "menus/InternetRoomsPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/FedLobbyConnection.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// Runs the rooms panel against a lobby client fed with prepared server lines and records what the
// panel asks others to do. SetUp logs in over the fed connection and installs callbacks that
// append to m_Log, then creates the panel. The tests show it, click its buttons or send it keys,
// and compare row names, sent requests and the order of the logged actions. The two queues outlive
// the fixture, so they are emptied before the login.
std::deque<std::string>& g_RoomsPanelIn = net_test::FedLobbyIn();
std::vector<std::string>& g_RoomsPanelOut = net_test::FedLobbyOut();


class InternetRoomsPanelTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_Files.Put(ROOMSPANEL_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetRoomsWnd.xml"));
    // Only a console created here is shut down again by TearDown.
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    g_RoomsPanelIn.clear();
    g_RoomsPanelOut.clear();
    m_pLobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    ASSERT_NE(m_pLobby, nullptr);
    ASSERT_EQ(m_pLobby->Login("Alda", "alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
    m_pLobby->Think();
    Feed({"OK LOGIN profile=7&nick=Alda&email=a&token=0123456789abcdef0123456789abcdef", "OK CHAT password=pw",
          "OK FRIENDS list="});
    ASSERT_TRUE(m_pLobby->IsOnline());
    SRoomsPanelCalls calls;
    calls.enterRoom = [this](const std::string& room) { m_Log.push_back("enter " + room); };
    calls.showPreMenu = [this] { m_Log.push_back("pre-menu"); };
    SetRoomsPanelCalls(calls);
    m_pPanel = std::make_unique<CInternetRoomsPanel>();
    GuiGetActiveDesktop()->AddChild(m_pPanel.get());
  }
  void TearDown() override {
    // The desktop holds a plain pointer, so the panel is taken off it before being destroyed.
    if (m_pPanel) GuiGetActiveDesktop()->RemoveChild(m_pPanel.get());
    m_pPanel.reset();
    // The callbacks capture the fixture itself and must not stay installed after it is gone.
    SetRoomsPanelCalls(SRoomsPanelCalls{});
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    NGameNet::CLobby::SetConnectionOpener(nullptr);
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "");
    if (m_bConsole) g_pConsole->Shutdown();
    MenuFixture::TearDown();
  }
  // Replaces the queue and runs the client once; with no lines it still gives the client its turn.
  void Feed(std::vector<std::string> lines) {
    g_RoomsPanelIn.assign(lines.begin(), lines.end());
    m_pLobby->Think();
  }
  NGameNet::CLobby* m_pLobby = nullptr;
  std::unique_ptr<CInternetRoomsPanel> m_pPanel;
  std::vector<std::string> m_Log;
  bool m_bConsole = false;
};

TEST_F(InternetRoomsPanelTest, TheRoomsAreOrderedByTheirFlagsThenNameAndEnterTakesTheSelectedOne) {
  // Clears the login's requests so that "ROOMS" can be the whole expected output.
  g_RoomsPanelOut.clear();
  m_pPanel->SetVisible(true);
  ASSERT_NE(m_pPanel->GetList(), nullptr);
  ASSERT_NE(m_pPanel->GetEnterButton(), nullptr);
  // No list yet: empty, nothing selected, and the panel asks for it.
  EXPECT_TRUE(m_pPanel->RowNames().empty());
  EXPECT_EQ(g_RoomsPanelOut, std::vector<std::string>{"ROOMS"});
  m_pPanel->GetEnterButton()->Click();
  EXPECT_TRUE(m_Log.empty());
  // The list arrives while the panel shows.
  Feed({"OK ROOMS list=01+Zeta%0a10+Mvt+DE%0a00+mvt+chat%0a00+Beta%0a10+Alpha%0a00+Mvt+Chat2%0a"});
  // Each record is two flag digits, then the name, in which a plus is a space: "10+Mvt+DE" is the
  // room "Mvt DE" with the first flag set. The groups come as 00, 10, 01, so Alpha follows Mvt
  // Chat2 and Zeta is last although it was sent first.
  EXPECT_EQ(m_pPanel->RowNames(),
            (std::vector<std::string>{"Beta", "mvt chat", "Mvt Chat2", "Alpha", "Mvt DE", "Zeta"}));
  // The player has entered no room in this test, so the arriving list selects no row.
  EXPECT_EQ(m_pPanel->GetList()->GetSelectedItem(), nullptr);
  // Nothing selected: Enter does nothing.
  m_pPanel->GetEnterButton()->Click();
  EXPECT_TRUE(m_Log.empty());
  ASSERT_TRUE(m_pPanel->GetList()->SelectItemByText("Mvt DE"));
  m_pPanel->GetEnterButton()->Click();
  // The log keeps the order: the room is entered before the pre-menu is shown.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"enter Mvt DE", "pre-menu"}));
  EXPECT_FALSE(m_pPanel->IsVisible());
}

TEST_F(InternetRoomsPanelTest, BackAndEscapeReturnToThePreMenu) {
  Feed({});
  m_pPanel->SetVisible(true);
  ASSERT_NE(m_pPanel->GetBackButton(), nullptr);
  m_pPanel->GetBackButton()->Click();
  EXPECT_EQ(m_Log, std::vector<std::string>{"pre-menu"});
  EXPECT_FALSE(m_pPanel->IsVisible());
  // Back has hidden the panel, so it is shown again for the Escape half.
  m_pPanel->SetVisible(true);
  SGuiKeyEvent key;
  key.dwVirtualKey = VK_ESCAPE;
  // A repeat from a held key must not count as a new press. The log therefore stays at the one
  // entry left by Back, until the same key without the repeat flag adds the second.
  key.bRepeat = 1;
  m_pPanel->OnKeyEvent(key, 1);
  EXPECT_EQ(m_Log.size(), 1u);
  key.bRepeat = 0;
  EXPECT_EQ(m_pPanel->OnKeyEvent(key, 1), 1);
  EXPECT_EQ(m_Log, (std::vector<std::string>{"pre-menu", "pre-menu"}));
}

}  // namespace
