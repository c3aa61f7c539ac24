// The friends page of the chat window: the online friend list in name order
// (the grey of offline and playing friends ignored), a friend without a
// nickname under his profile id, an entry following its friend's changes,
// the popup's items and their actions, an empty popup on one's own entry.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiDesktop.h"
#include "menus/InternetMainFriendsPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/FedLobbyConnection.h"
#include "net/lobby/PlayerNames.h"

namespace {

// Drives the friends panel through a lobby client whose network connection is replaced by a fed
// one: server lines go in through one shared queue, and what the client sends is collected in a
// shared list. SetUp logs in as profile 7 and puts the panel on the active desktop. The tests then
// compare the list's texts, the popup's items or the recorded callbacks with what they expect. The
// queues, the server variable, the connection opener and the panel's callbacks are global, so
// SetUp empties the queues and TearDown resets the others.
std::deque<std::string>& g_FriendsPanelIn = net_test::FedLobbyIn();
std::vector<std::string>& g_FriendsPanelOut = net_test::FedLobbyOut();


class InternetMainFriendsPanelTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_Files.Put(FRIENDSPANEL_MAIN_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainFriendsPanel.xml"));
    m_Files.Put(FRIENDSPANEL_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetFriendsPanel.xml"));
    // A console that already exists is used and left alone; m_bConsole marks one made here, which
    // TearDown must shut down.
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    // The variable can be looked up only after the registration above.
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    g_FriendsPanelIn.clear();
    g_FriendsPanelOut.clear();
    // The cast gives null for another kind of lobby, and the assertion then ends the set-up before
    // the pointer is used.
    m_pLobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    ASSERT_NE(m_pLobby, nullptr);
    // Login only starts the exchange. Think runs once with no answer queued, then both replies are
    // fed, and the client has to be online before the panel is made.
    ASSERT_EQ(m_pLobby->Login("Alda", "alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
    m_pLobby->Think();
    Feed({"OK LOGIN profile=7&nick=Alda&email=a&token=0123456789abcdef0123456789abcdef", "OK CHAT password=pw"});
    ASSERT_TRUE(m_pLobby->IsOnline());
    m_pPanel = std::make_unique<CInternetMainFriendsPanel>();
    // The desktop gets a plain pointer while m_pPanel keeps the ownership.
    GuiGetActiveDesktop()->AddChild(m_pPanel.get());
  }
  void TearDown() override {
    // The panel must leave the desktop before it is destroyed, or the desktop would keep a
    // dangling child. It is null when SetUp stopped at a failed assertion, since TearDown runs
    // even then.
    if (m_pPanel) GuiGetActiveDesktop()->RemoveChild(m_pPanel.get());
    m_pPanel.reset();
    // The popup test's callbacks refer to its local variables, which no longer exist here, so they
    // are replaced by empty ones.
    SetFriendsPanelCalls(SFriendsPanelCalls{});
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    NGameNet::CLobby::SetConnectionOpener(nullptr);
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "");
    if (m_bConsole) g_pConsole->Shutdown();
    MenuFixture::TearDown();
  }
  // Replaces whatever is still queued instead of adding to it, then lets the client work once; the
  // tests count on that one Think handling the whole batch in order.
  void Feed(std::vector<std::string> lines) {
    g_FriendsPanelIn.assign(lines.begin(), lines.end());
    m_pLobby->Think();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> texts;
    CGuiItem& root = m_pPanel->GetRoot();
    for (INT i = 0; i < root.GetSubItemCount(); ++i) texts.emplace_back(root.GetSubItem(i)->GetText().GetText());
    return texts;
  }
  // A popup without a root item gives the same empty result as a root without children. The items
  // are those of the last NotifyOpen, so call that first.
  std::vector<std::string> PopupItems() {
    std::vector<std::string> texts;
    CGuiItem* root = m_pPanel->GetPopup().GetRootItem();
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i)
      texts.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return texts;
  }
  // Builds the expected text of a row. Statuses 0 and 2 get the grey prefix: Entry("bera", 0)
  // starts with it, Entry("Cato", 1) starts with the name.
  static std::string Entry(const std::string& name, int status) {
    return std::string(status == 0 || status == 2 ? FRIENDSPANEL_GREY : "") + name + " (" + NGameNet::PlayerStatusName(status) + ")";
  }
  NGameNet::CLobby* m_pLobby = nullptr;
  std::unique_ptr<CInternetMainFriendsPanel> m_pPanel;
  bool m_bConsole = false;
};

TEST_F(InternetMainFriendsPanelTest, FriendsAreSortedByNameIgnoringTheGreyAndFollowTheirChanges) {
  // The list is URL-encoded, with a plus for a space and %0a ending each friend. "2+0+bera%0a" is
  // profile 2, status 0, nickname bera; "5+1+%0a" has an empty nickname, hence the row "5".
  Feed({"OK FRIENDS list=2+0+bera%0a3+1+Cato%0a4+2+alda2%0a5+1+%0a6+4+Dag%0a"});
  // Drops what the login sent, so that the exact comparison below sees only what showing the panel
  // sends.
  g_FriendsPanelOut.clear();
  m_pPanel->SetVisible(true);
  ASSERT_NE(m_pPanel->GetList(), nullptr);
  // A friend without a nickname goes by his profile id; grey ones sort by their names.
  EXPECT_EQ(Entries(), (std::vector<std::string>{Entry("5", 1), Entry("alda2", 2), Entry("bera", 0), Entry("Cato", 1),
                                                 Entry("Dag", 4)}));
  // Shown, the panel asks for every friend's details.
  EXPECT_EQ(g_FriendsPanelOut, std::vector<std::string>{"FRIENDS"});
  // A status change rewrites the entry where it stands.
  Feed({"EV FSTATUS profile=3&nick=Cato&status=2"});
  // Cato stays the fourth row although his text now begins with the grey prefix, which would
  // disturb the order if it were compared.
  EXPECT_EQ(Entries()[3], Entry("Cato", 2));
  // A new friend and a removal: the list again, in order.
  Feed({"OK FRIENDS list=2+0+bera%0a3+2+Cato%0a4+2+alda2%0a5+1+%0a6+4+Dag%0a",
        "EV FADD profile=8&nick=Brun&status=1", "EV FDEL profile=6&nick=Dag&text=bye"});
  // Without regard to case Brun falls between bera and Cato, and Dag is gone.
  EXPECT_EQ(Entries(), (std::vector<std::string>{Entry("5", 1), Entry("alda2", 2), Entry("bera", 0), Entry("Brun", 1),
                                                 Entry("Cato", 2)}));
  // Hidden, it no longer follows.
  m_pPanel->SetVisible(false);
  Feed({"EV FSTATUS profile=8&nick=Brun&status=0"});
  // The lobby has handled status 0, but the row still shows status 1 from before the panel was
  // hidden.
  EXPECT_EQ(Entries()[3], Entry("Brun", 1));
}

TEST_F(InternetMainFriendsPanelTest, ThePopupOffersItsItemsForAFriendAndNothingForOneself) {
  Feed({"OK FRIENDS list=2+1+Bera%0a7+1+Alda%0a"});
  std::vector<std::string> calls;
  SFriendsPanelCalls panelCalls;
  panelCalls.openChat = [&](DWORD profile, const std::string& nick) { calls.push_back("chat " + std::to_string(profile) + " " + nick); };
  panelCalls.showProfile = [&](DWORD profile) { calls.push_back("profile " + std::to_string(profile)); };
  // This flag and the blocked one are captured by reference, so changing them later alters the
  // answers of callbacks already installed. Each change is followed by another NotifyOpen before
  // the items are read.
  bool clan = false;
  panelCalls.mayInviteToClan = [&] { return clan; };
  panelCalls.inviteToClan = [&](DWORD profile) { calls.push_back("clan " + std::to_string(profile)); };
  bool blocked = false;
  panelCalls.popupBlocked = [&] { return blocked; };
  SetFriendsPanelCalls(panelCalls);
  m_pPanel->SetVisible(true);
  CGuiItemView* list = m_pPanel->GetList();
  ASSERT_NE(list, nullptr);
  // Nothing selected: nothing offered.
  m_pPanel->GetPopup().NotifyOpen();
  EXPECT_TRUE(PopupItems().empty());
  // One's own entry: an empty menu.
  ASSERT_TRUE(list->SelectItemByData(7));
  m_pPanel->GetPopup().NotifyOpen();
  EXPECT_TRUE(PopupItems().empty());
  ASSERT_TRUE(list->SelectItemByData(2));
  m_pPanel->GetPopup().NotifyOpen();
  EXPECT_EQ(PopupItems(), (std::vector<std::string>{FRIENDSPANEL_INFO_KEY, FRIENDSPANEL_REMOVE_KEY, FRIENDSPANEL_MESSAGE_KEY}));
  clan = true;
  m_pPanel->GetPopup().NotifyOpen();
  EXPECT_EQ(PopupItems(), (std::vector<std::string>{FRIENDSPANEL_INFO_KEY, FRIENDSPANEL_REMOVE_KEY, FRIENDSPANEL_CLAN_KEY,
                                                    FRIENDSPANEL_MESSAGE_KEY}));
  // The rows are info, remove, clan and message, and the popup is opened afresh before each click.
  // Row 1 sends a lobby request instead of using a callback, so four clicks leave three entries in
  // calls. No removal event is fed, so Bera stays selected for rows 2 and 3.
  for (INT row = 0; row < 4; ++row) {
    m_pPanel->GetPopup().NotifyOpen();
    m_pPanel->GetPopup().ClickRow(row);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"profile 2", "clan 2", "chat 2 Bera"}));
  ASSERT_FALSE(g_FriendsPanelOut.empty());
  // Only the first 15 characters are compared, which leaves the rest of the request open. It is
  // still the last line sent, so the clan and message clicks sent nothing after it.
  EXPECT_EQ(g_FriendsPanelOut.back().compare(0, 15, "FDEL profile=2&"), 0) << g_FriendsPanelOut.back();
  // Activating the entry opens the chat too.
  calls.clear();
  list->m_OnDoubleClick.Broadcast<CCollectAll<INT>>(list, list->GetSelectedItem());
  EXPECT_EQ(calls, std::vector<std::string>{"chat 2 Bera"});
  // While a blocking screen is up: nothing.
  blocked = true;
  m_pPanel->GetPopup().NotifyOpen();
  EXPECT_TRUE(PopupItems().empty());
}

TEST_F(InternetMainFriendsPanelTest, ALongNameIsShortenedSoThatItsStatusStaysVisible) {
  const std::string name(30, 'W');
  m_pPanel->UseCompactLayout();
  const std::string text = m_pPanel->EntryText(name, 1);
  const std::string suffix = " (" + NGameNet::PlayerStatusName(1) + ")";
  // Guards the subtraction below, which would wrap around for a text shorter than the suffix.
  ASSERT_GE(text.size(), suffix.size());
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
  ASSERT_NE(GuiGetDefaultFont(), nullptr);
  // Being shorter than name and suffix together proves that letters were dropped: with three dots
  // added, at most 26 of the 30 can remain.
  EXPECT_LT(text.size(), name.size() + suffix.size()) << text;
  EXPECT_NE(text.find("..."), std::string::npos) << text;
  // A short name stays whole.
  EXPECT_EQ(m_pPanel->EntryText("Bo", 1), "Bo" + suffix);
}

}  // namespace
