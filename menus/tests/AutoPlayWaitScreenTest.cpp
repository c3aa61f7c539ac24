// The automatch wait screen on the recording GUI: the first showing (1v1,
// every map checked, a random race), the rule that at least half of the
// maps stay checked, a mode without maps, the stored maps applied only
// while the stored mode text matches, and Enter cancelling a search that a
// click started through a fed lobby.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiLabel.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/FedLobbyConnection.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The screen keeps its state outside itself: in the CAutoMatch singleton, in class-wide remembered
// choices and in console variables. SetUp puts all of these in a known condition and TearDown puts
// them back, so that no test depends on the one before it.
class AutoPlayWaitScreenTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // A console that is already there is used as it is. m_bConsole records that this fixture made
    // one, and TearDown shuts down no other.
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    // The lists of modes 1 and 3 are saved before they are replaced. Mode 1 gets six maps on bits
    // 0 to 5, so its full mask is 1+2+4+8+16+32 = 63, and mode 3 gets none.
    m_SavedMaps = CAutoMatch::Instance().GetMaps(1);
    std::vector<SAutoMatchMap> six;
    for (int bit = 0; bit < 6; ++bit) six.push_back({"Map" + std::to_string(bit), bit});
    CAutoMatch::Instance().SetMapList(1, six);
    m_SavedNoMaps = CAutoMatch::Instance().GetMaps(3);
    CAutoMatch::Instance().SetMapList(3, {});
    // This must come before the screen is shown, or a mode or mask remembered from an earlier test
    // would take the place of the first-showing defaults.
    CAutoPlayWaitScreen::ForgetRemembered();
    m_pScreen = std::make_unique<CAutoPlayWaitScreen>();
    GuiGetActiveDesktop()->AddChild(m_pScreen.get());
  }
  void TearDown() override {
    // The screen goes first, while the lobby, the map lists and the console it worked with still
    // exist.
    m_pScreen.reset();
    CAutoMatch::Instance().SetMapList(1, m_SavedMaps);
    CAutoMatch::Instance().SetMapList(3, m_SavedNoMaps);
    CAutoPlayWaitScreen::ForgetRemembered();
    // GoOnline alone sets this flag, so the tests without a lobby skip the release. The lobby goes
    // before its opener and maker are reset.
    if (m_bLobby) {
      ReleaseLobby();
      NGameNet::WebServiceShutdown();
      NGameNet::CLobby::SetConnectionOpener(nullptr);
      SetLobbyMaker(nullptr);
    }
    // Hiding the screen writes these variables. In a console that outlives the fixture they would
    // look like stored choices to the next test, so they are emptied while the console is still
    // up.
    for (const char* name : {"inet_autorace", "inet_automode", "inet_automaps"})
      if (g_pConsole != nullptr && g_pConsole->FindVariable(name) > 0) g_pConsole->SetVariableText(g_pConsole->FindVariable(name), "");
    if (m_bConsole) g_pConsole->Shutdown();
    MenuFixture::TearDown();
  }
  static std::string Variable(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    return index > 0 ? g_pConsole->GetVariableString(index) : "<none>";
  }
  static void Set(const char* name, const char* value) {
    // The value is set even right after registering, and the index is looked up anew, so one path
    // serves both a missing and an existing variable.
    int index = g_pConsole->FindVariable(name);
    if (index <= 0) g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, &index);
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value);
  }
  std::vector<bool> Checked() const {
    std::vector<bool> rows;
    for (INT row = 0; row < m_pScreen->MapList()->GetRowCount(); ++row) rows.push_back(m_pScreen->MapList()->IsRowChecked(row));
    return rows;
  }
  // A logged-in program lobby on the fed connection, with the experience
  // page's answer delivered.
  void GoOnline() {
    LobbyRegisterConsoleVariables();
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_WebServer"), "https://127.0.0.1:1");
    NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    // The fed queues are shared by the tests. Clearing them makes entry 0 of the outgoing lines
    // the login of this run, which is why the answering loop below can start at 1.
    net_test::FedLobbyIn().clear();
    net_test::FedLobbyOut().clear();
    // Set before the first assertion, so that TearDown also cleans up when the login fails
    // halfway.
    m_bLobby = true;
    auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    ASSERT_NE(lobby, nullptr);
    lobby->Login("Alda", "alda@example.org", "riverstone", "", false);
    lobby->Think();
    net_test::FedLobbyIn().push_back("OK LOGIN profile=7&nick=Alda&token=0123456789abcdef0123456789abcdef");
    lobby->Think();
    // Every request of the login answered, in order.
    for (size_t i = 1; i < net_test::FedLobbyOut().size(); ++i) {
      // The loop reads the size again on each pass, so requests that an answer sets off are
      // answered too. A line without a space is its own verb, because substr then takes the whole
      // line.
      const std::string& sent = net_test::FedLobbyOut()[i];
      const std::string verb = sent.substr(0, sent.find(' '));
      net_test::FedLobbyIn().push_back(verb == "CHAT" ? "OK CHAT password=x" : "OK " + verb);
      lobby->Think();
    }
    ASSERT_TRUE(lobby->IsOnline());
  }
  bool m_bConsole = false;
  bool m_bLobby = false;
  std::vector<SAutoMatchMap> m_SavedMaps;
  std::vector<SAutoMatchMap> m_SavedNoMaps;
  std::unique_ptr<CAutoPlayWaitScreen> m_pScreen;
};

TEST_F(AutoPlayWaitScreenTest, TheFirstShowingAndTheVariablesWrittenOnHiding) {
  m_pScreen->SetVisible(true);
  ASSERT_TRUE(m_pScreen->IsVisible());
  ASSERT_NE(m_pScreen->ModeBox()->GetSelectedItem(), nullptr);
  // The user data of an item is its mode number, here 1. The race box uses the same scheme with -1
  // for the random entry, compared as a DWORD.
  EXPECT_EQ(m_pScreen->ModeBox()->GetSelectedItem()->GetUserData(), 1u);
  EXPECT_EQ(m_pScreen->ModeBox()->GetItemCount(), 5);
  EXPECT_EQ(Checked(), std::vector<bool>(6, true));
  ASSERT_NE(m_pScreen->RaceBox()->GetSelectedItem(), nullptr);
  EXPECT_EQ(m_pScreen->RaceBox()->GetSelectedItem()->GetUserData(), static_cast<DWORD>(-1));
  // No experience yet: Start waits for it.
  EXPECT_TRUE(m_pScreen->StartButton()->IsDisabled());
  // Captions come back as their text keys here, so the comparison is with the key, letter for
  // letter.
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Start");
  m_pScreen->SetVisible(false);
  EXPECT_FALSE(m_pScreen->IsVisible());
  EXPECT_EQ(Variable("inet_automode"), "Menu.AutoMatch.Mode.1v1");
  EXPECT_EQ(Variable("inet_automaps"), "63");
  EXPECT_EQ(Variable("inet_autorace"), "Player.Race.Random.Name");
}

TEST_F(AutoPlayWaitScreenTest, HalfTheMapsStayCheckedAndAModeWithoutMapsTakesNone) {
  m_pScreen->SetVisible(true);
  CGuiCheckListBox* maps = m_pScreen->MapList();
  // Three of six unchecked: accepted.
  for (INT row : {0, 1, 2}) maps->SetRowChecked(row, false);
  // The half rule is applied by the frame call and not by SetRowChecked. Without rows 0 to 2 the
  // mask is 63 - 7 = 56 = 0x38, and both the screen's memory and CAutoMatch take it.
  m_pScreen->OnMenuFrame();
  EXPECT_EQ(CAutoPlayWaitScreen::RememberedMask(), 0x38u);
  EXPECT_EQ(CAutoMatch::Instance().GetMaps(), 0x38u);
  // A fourth (two left): undone at the next frame.
  maps->SetRowChecked(3, false);
  // Rows 4 and 5 alone would give 0x30, two maps of six where three are needed, so the frame puts
  // back the last accepted mask 0x38.
  m_pScreen->OnMenuFrame();
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_EQ(CAutoPlayWaitScreen::RememberedMask(), 0x38u);
  // The mode without maps: the empty mask is taken.
  m_pScreen->ModeBox()->SelectByData(3);
  // The handler is called directly after the selection, as the box would on a user's change, and
  // it rebuilds the map list for mode 3.
  m_pScreen->OnModeChanged(m_pScreen->ModeBox(), nullptr);
  EXPECT_EQ(maps->GetRowCount(), 0);
  m_pScreen->OnMenuFrame();
  EXPECT_EQ(CAutoPlayWaitScreen::RememberedMask(), 0u);
  m_pScreen->SetVisible(false);
}

TEST_F(AutoPlayWaitScreenTest, StoredMapsApplyOnlyWhileTheStoredModeTextMatches) {
  Set("inet_automode", "Menu.AutoMatch.Mode.1v1");
  // 5 is 4+1, bits 0 and 2, so rows 0 and 2 are checked. Two of six is under half, yet the stored
  // mask is shown as it stands, since no frame has run.
  Set("inet_automaps", "5");
  m_pScreen->SetVisible(true);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, true, false, false, false}));
  // Hiding writes the variables from the screen, so each case sets both again before its own
  // showing.
  m_pScreen->SetVisible(false);
  // Another language's mode text: the maps stay all checked.
  Set("inet_automode", "Eins gegen eins");
  Set("inet_automaps", "5");
  m_pScreen->SetVisible(true);
  EXPECT_EQ(Checked(), std::vector<bool>(6, true));
  EXPECT_EQ(m_pScreen->ModeBox()->GetSelectedItem()->GetUserData(), 1u);
  m_pScreen->SetVisible(false);
  // A value that is no number gives the empty mask.
  Set("inet_automode", "Menu.AutoMatch.Mode.1v1");
  Set("inet_automaps", "many");
  m_pScreen->SetVisible(true);
  EXPECT_EQ(Checked(), std::vector<bool>(6, false));
  m_pScreen->SetVisible(false);
}

TEST_F(AutoPlayWaitScreenTest, StartSearchesAndEnterWhileSearchingCancels) {
  GoOnline();
  m_pScreen->SetVisible(true);
  // Showing the screen while online asks for the experience. The id must be nonzero, because the
  // answer is delivered by it.
  const DWORD query = CAutoMatch::Instance().ExperienceQueryId();
  ASSERT_NE(query, 0u);
  NGameNet::WebQueryDeliver(query, 200, 0, "xp<1200>\r\nend\r\n");
  EXPECT_FALSE(m_pScreen->StartButton()->IsDisabled());
  m_pScreen->StartButton()->Click();
  // The 23 characters are exactly the compared prefix, mode 1 with all six maps. The rest of the
  // line stays free, except for the level that the next check looks for.
  ASSERT_EQ(net_test::FedLobbyOut().back().compare(0, 23, "AMSEARCH mode=1&maps=63"), 0) << net_test::FedLobbyOut().back();
  EXPECT_NE(net_test::FedLobbyOut().back().find("&level=4&"), std::string::npos);
  EXPECT_TRUE(CAutoMatch::Instance().IsSearching());
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Stop");
  EXPECT_TRUE(m_pScreen->BackButton()->IsDisabled());
  EXPECT_TRUE(m_pScreen->ModeBox()->IsDisabled());
  // The request is under way: the screen waits for its answer.
  EXPECT_TRUE(m_pScreen->IsDisabled());
  // The answer ends the wait for the request but not the search, so the screen accepts keys again
  // and Enter can reach it.
  net_test::FedLobbyIn().push_back("OK AMSEARCH search=1");
  dynamic_cast<NGameNet::CLobby*>(PeekLobby())->Think();
  EXPECT_FALSE(m_pScreen->IsDisabled());
  SGuiKeyEvent enter;
  enter.dwVirtualKey = VK_RETURN;
  // The result 1 means the key was used. The cancel line goes out at once, and the search counts
  // as ended without waiting for an answer to it.
  EXPECT_EQ(m_pScreen->OnKeyEvent(enter, 1), 1);
  EXPECT_EQ(net_test::FedLobbyOut().back(), "AMCANCEL");
  EXPECT_FALSE(CAutoMatch::Instance().IsSearching());
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Start");
  EXPECT_FALSE(m_pScreen->BackButton()->IsDisabled());
  m_pScreen->SetVisible(false);
}

}  // namespace
