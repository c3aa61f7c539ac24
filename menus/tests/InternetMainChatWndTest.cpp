// The internet chat window with our lobby service and a real chat server
// (vorna-lobbyd and ngircd on loopback): the program's lobby is Alda's and
// drives the window; Bera is a second lobby client of this process. The
// start room, room lines, a private tab, the players page with its header
// rows and its popup (a friendship request by clicks), closing tabs, and
// the lobby left.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "gui/GuiDesktop.h"
#include "menus/InternetMainChatWnd.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetNotices.h"
#include "menus/InternetRoomsPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/ChatClient.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyRoom.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/WebQuery.h"
#include "net/lobby/PlayerNames.h"
#include "net/tests/ChatServerTestSupport.h"
#include "net/tests/LobbydAccounts.h"

namespace {

using ChatWndLobby = NGameNet::CLobby;

// The private lines a room heard.
struct SPrivateHeard {
  std::vector<std::string> lines;
  INT Heard(const char*, const NGameNet::SLobbyRoomPlayer* player, const char* text) {
    lines.push_back(NGameNet::CLobbyRoom::PlayerName(*player) + " " + text);
    return 0;
  }
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*, const char*> sink{this, &SPrivateHeard::Heard};
};

class InternetMainChatWndTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    if (NgircdProgram() == nullptr) GTEST_SKIP() << "ngircd is not installed: the chat window's tests are skipped";
    for (const char* layout : {"InternetMainChatWnd.xml", "InternetChatWnd.xml", "InternetMainChatPanel.xml",
                               "InternetChatPanel.xml", "InternetMainFriendsPanel.xml", "InternetFriendsPanel.xml",
                               "InternetMainRoomPlayersPanel.xml", "InternetRoomPlayersPanel.xml", "Tab.xml", "InternetRoomsWnd.xml", "InternetMainMenu.xml"})
      m_Files.Put((std::string("Gui\\inet\\") + layout).c_str(),
                  menus_test::SourceBytes(std::string("data/gui/inet/") + layout));
    m_Files.Put("Gui\\MenuMessageBox.xml", menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    ASSERT_EQ(g_pConsole->RegisterVariable("g_InternetChatRoom", "", 0, nullptr, nullptr, nullptr), 0u);
    SetChatPanelClock([](int& hour, int& minute) { hour = 9, minute = 5; });
    ASSERT_EQ(m_Service.Start({"Alda", "Bera"}), "");
    m_pChat = std::make_unique<CNgircdProcess>(m_ChatFolder.Path());
    ASSERT_TRUE(m_pChat->Start());
    m_Service.PointConsole();
    Set("inet_ChatServer", m_pChat->Address());
    m_pAlda = dynamic_cast<ChatWndLobby*>(GetLobby());
    ASSERT_NE(m_pAlda, nullptr);
    ASSERT_TRUE(LogIn(*m_pAlda, "Alda"));
    m_pWnd = std::make_unique<CInternetMainChatWnd>();
    GuiGetActiveDesktop()->AddChild(m_pWnd.get());
  }
  void TearDown() override {
    if (m_pWnd) {
      if (m_pWnd->GetParent() != nullptr) m_pWnd->GetParent()->RemoveChild(m_pWnd.get());
      m_pWnd.reset();
    }
    m_Bera.reset();
    if (g_pConsole != nullptr) {
      NGameNet::GetLocalPlayerInfo().Clear();
      ReleaseLobby();
      SetLobbyMaker(nullptr);
      m_pChat.reset();
      m_Service.Stop();
      g_pConsole->Shutdown();
    }
    SetChatPanelClock(nullptr);
    NGameNet::ForgetPlayerNames();
    MenuFixture::TearDown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Thinks until done, for a minute at most: the chat server answers in its
  // own time, which on a loaded machine can be many seconds.
  bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      m_pAlda->Think();
      if (m_Bera) m_Bera->Think();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool LogIn(ChatWndLobby& lobby, const char* nick) {
    if (lobby.Login(nick, (std::string(nick) + "@example.org").c_str(), "riverstone", "", false) !=
        NGameNet::kLobbyLoginStarted)
      return false;
    return Pump([&] { return lobby.IsOnline() && !lobby.ChatPassword().empty(); });
  }
  // Bera logged in and in the room.
  void BringBera(const char* room) {
    m_Bera = std::make_unique<ChatWndLobby>();
    ASSERT_TRUE(LogIn(*m_Bera, "Bera"));
    ASSERT_EQ(m_Bera->GetRoom()->Enter(room), 0u);
    ASSERT_TRUE(Pump([&] { return m_Bera->GetRoom()->HasJoined(); }));
  }
  static std::vector<std::string> Lines(CInternetMainChatPanel& page) {
    std::vector<std::string> lines;
    CGuiTextBox* box = page.GetOutput();
    for (size_t i = 0; box != nullptr && i < box->GetLineCount(); ++i) lines.push_back(box->LineText(i));
    return lines;
  }
  static bool HasLine(CInternetMainChatPanel& page, const std::string& line) {
    for (const std::string& l : Lines(page))
      if (l == line) return true;
    return false;
  }
  // The rows of the players page without the header rows.
  std::vector<std::string> PlayerRows() const {
    std::vector<std::string> rows;
    const CRoomPlayerRows& table = m_pWnd->GetPlayersPanel().GetRows();
    const std::vector<std::string> texts = m_pWnd->GetPlayersPanel().RowTexts();
    for (size_t i = 0; i < table.GetRows().size() && i < texts.size(); ++i)
      if (!table.GetRows()[i].bHeader) rows.push_back(texts[i]);
    return rows;
  }
  // A right click on the players page's row of the text (the popup opens).
  bool RightClickPlayer(const std::string& text) {
    CGuiItemView* list = m_pWnd->GetPlayersPanel().GetList();
    for (INT i = 0; list != nullptr && i < list->GetRowCount(); ++i) {
      if (std::string(list->GetRow(i).pItem->GetText().GetText()) != text) continue;
      SGuiMouseEvent event;
      event.x = 20;
      event.y = list->GetRow(i).nTop - list->GetVertPos() + list->GetClientRect().top + 2;
      event.bRightPressed = event.bRightHeld = 1;
      list->OnMouseEvent(event);
      event.bRightPressed = event.bRightHeld = 0;
      list->OnMouseEvent(event);
      return list->GetSelectedItem() == list->GetRow(i).pItem;
    }
    return false;
  }
  std::vector<std::string> PopupItems() {
    std::vector<std::string> texts;
    CGuiItem* root = m_pWnd->GetPlayersPanel().GetPopup().GetRootItem();
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i)
      texts.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return texts;
  }

  CLobbydAccounts m_Service;
  CLobbydFolder m_ChatFolder;
  std::unique_ptr<CNgircdProcess> m_pChat;
  ChatWndLobby* m_pAlda = nullptr;
  std::unique_ptr<ChatWndLobby> m_Bera;
  std::unique_ptr<CInternetMainChatWnd> m_pWnd;
};

TEST_F(InternetMainChatWndTest, TheStartRoomIsTheCountrysRoomOrTheCommonOne) {
  struct SCase {
    const char* variable;
    const char* room;
  };
  // "Mvt DE" is one of the service's rooms, "Mvt FR" (and "Mvt France") not.
  for (const SCase& c : {SCase{"DE", "Mvt DE"}, SCase{"FR", "Mvt chat"}, SCase{"", "Mvt chat"},
                         SCase{"Mvt DE", "Mvt DE"}}) {
    SCOPED_TRACE(c.variable);
    if (m_pAlda->GetRoom()->IsInRoom()) m_pAlda->GetRoom()->Leave();
    m_pWnd->OnLeavingLobby();
    Set("g_InternetChatRoom", c.variable);
    m_pWnd->OnLoggedIn(false);
    ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }))
        << (m_pWnd->GetRoomPage() != nullptr ? testing::PrintToString(Lines(*m_pWnd->GetRoomPage())) : "no page");
    EXPECT_EQ(m_pAlda->GetRoom()->GetRoomName(), c.room);
    CInternetChatTab* page = m_pWnd->GetRoomPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitle(), c.room);
    EXPECT_EQ(std::string(m_pWnd->GetChatTabs().GetTabText(page->GetTabId()).GetText()), c.room);
    ASSERT_TRUE(Pump([&] { return Lines(*page).size() >= 2; }));
    EXPECT_EQ(Lines(*page).front().substr(0, 9), "\bff888888");
    // The room entered is the one the next login starts in.
    EXPECT_EQ(LobbyConsoleText("g_InternetChatRoom"), c.room);
  }
  // Entering the room the player is in does nothing.
  const size_t before = Lines(*m_pWnd->GetRoomPage()).size();
  m_pWnd->EnterRoom("Mvt DE", 6);
  EXPECT_EQ(Lines(*m_pWnd->GetRoomPage()).size(), before);
  EXPECT_TRUE(m_pAlda->GetRoom()->HasJoined());
  // The rooms panel shows the player's room selected; Enter on another row
  // takes the chat window there.
  CInternetRoomsPanel rooms;
  GuiGetActiveDesktop()->AddChild(&rooms);
  rooms.SetVisible(true);
  ASSERT_TRUE(Pump([&] { return rooms.RowNames() == std::vector<std::string>{"Mvt chat", "Mvt DE"}; }));
  ASSERT_NE(rooms.GetList()->GetSelectedItem(), nullptr);
  EXPECT_EQ(std::string(rooms.GetList()->GetSelectedItem()->GetText().GetText()), "Mvt DE");
  ASSERT_TRUE(rooms.GetList()->SelectItemByText("Mvt chat"));
  rooms.GetEnterButton()->Click();
  EXPECT_FALSE(rooms.IsVisible());
  EXPECT_EQ(m_pWnd->GetRoomPage()->GetTitle(), "Mvt chat");
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  EXPECT_EQ(m_pAlda->GetRoom()->GetRoomName(), "Mvt chat");
  GuiGetActiveDesktop()->RemoveChild(&rooms);
}

TEST_F(InternetMainChatWndTest, RoomLinesPrivateTabsAndTheirClosing) {
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  m_pWnd->OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  BringBera("Mvt chat");
  CInternetChatTab* room = m_pWnd->GetRoomPage();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(m_pWnd->GetCurrentPage(), room);
  // Bera, confirmed by the service, is listed by his name under the chatting header.
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda", "Bera"}; }));
  const std::vector<std::string> texts = m_pWnd->GetPlayersPanel().RowTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].substr(0, 9), ROOMPLAYERS_HEADER_COLOUR);
  EXPECT_NE(texts[0].find(" " + NGameNet::PlayerStatusName(4) + " "), std::string::npos);
  EXPECT_NE(texts[3].find(" " + NGameNet::PlayerStatusName(2) + " "), std::string::npos);
  // The compact window of the other online screens lists the same rows,
  // shown; back in the main layout too.
  for (const bool main : {false, true}) {
    if (main)
      m_pWnd->UseMainLayout();
    else
      m_pWnd->UseCompactLayout();
    const std::vector<std::string> shown = m_pWnd->GetPlayersPanel().RowTexts();
    ASSERT_EQ(shown.size(), 4u) << main;
    EXPECT_EQ(shown[1], "Alda");
    EXPECT_EQ(shown[2], "Bera");
    EXPECT_TRUE(m_pWnd->GetPlayersPanel().IsVisible()) << main;
    ASSERT_NE(m_pWnd->GetPlayersPanel().GetList(), nullptr);
    EXPECT_EQ(m_pWnd->GetPlayersPanel().GetList()->GetRootItem(), &m_pWnd->GetPlayersPanel().GetRoot()) << main;
  }

  // A room line: the stamp, the name in its colour, the text; a control
  // byte goes, a console command is only text.
  const std::string nickA = NGameNet::ChatNickOf("Alda", static_cast<DWORD>(m_pAlda->m_iProfileId));
  ASSERT_EQ(m_Bera->GetRoom()->Send("hi", 0), 0u);
  ASSERT_EQ(m_Bera->GetRoom()->Send("/quit", 0), 0u);
  ASSERT_TRUE(Pump([&] { return HasLine(*room, "\bffe6c054[09:05] Bera:\bfffffffe /quit"); }));
  EXPECT_TRUE(HasLine(*room, "\bffe6c054[09:05] Bera:\bfffffffe hi"));
  EXPECT_TRUE(m_pAlda->IsOnline());
  // Alda's own line: shown as it goes (the chat server sends it back to the others only).
  room->GetInput()->AddLine("hello", '\n');
  room->GetSendButton()->Click();
  EXPECT_EQ(Lines(*room).back(), "\bffe6c054[09:05] Alda:\bfffffffe hello");
  SPrivateHeard roomHeard;
  CEventSink<INT, const char*, const NGameNet::SLobbyRoomPlayer*, const char*> roomSink{&roomHeard, &SPrivateHeard::Heard};
  m_Bera->GetRoom()->m_OnMessage.Add(&roomSink);
  ASSERT_TRUE(Pump([&] { return !roomHeard.lines.empty(); }));
  EXPECT_EQ(roomHeard.lines, std::vector<std::string>{"Alda hello"});

  // A private line opens Bera's tab; it is not the current one, so its tab is coloured.
  ASSERT_EQ(m_Bera->GetRoom()->SendPrivate(nickA, "just you"), 0u);
  ASSERT_TRUE(Pump([&] { return m_pWnd->FindPageByName("Bera") != nullptr; }));
  CInternetChatTab* bera = m_pWnd->FindPageByName("Bera");
  EXPECT_EQ(bera->GetTitle(), "Bera");
  EXPECT_EQ(Lines(*bera).back(), "\bffe6c054[09:05] Bera:\bfffffffe just you");
  EXPECT_EQ(m_pWnd->GetChatTabs().GetTabColor(bera->GetTabId()), CHATPANEL_MESSAGE_TAB_COLOR);
  // A click on its tab selects it: the players page lists the two of them.
  m_pWnd->GetChatTabs().FindTab(bera->GetTabId())->Click();
  EXPECT_EQ(m_pWnd->GetCurrentPage(), bera);
  EXPECT_EQ(PlayerRows(), (std::vector<std::string>{"Alda", "Bera"}));
  // Alda answers from the tab: the line reaches Bera privately.
  SPrivateHeard heard;
  m_Bera->GetRoom()->m_OnPrivateMessage.Add(&heard.sink);
  bera->GetInput()->AddLine("fine", '\n');
  bera->GetSendButton()->Click();
  ASSERT_TRUE(Pump([&] { return !heard.lines.empty(); }));
  EXPECT_EQ(heard.lines, std::vector<std::string>{"Alda fine"});
  EXPECT_EQ(Lines(*bera).back(), "\bffe6c054[09:05] Alda:\bfffffffe fine");

  // Bera leaves the room: the tab stays, marked, and lists Alda alone.
  ASSERT_EQ(m_Bera->GetRoom()->Leave(), 0u);
  ASSERT_TRUE(Pump([&] { return bera->GetTabId() < 0; }));
  EXPECT_EQ(m_pWnd->FindPageByName("Bera"), bera);
  m_pWnd->SelectChatTab(room);
  m_pWnd->SelectChatTab(bera);
  EXPECT_EQ(PlayerRows(), std::vector<std::string>{"Alda"});

  // Closing the private tab removes it; closing the room tab leaves the room and keeps the tab.
  m_pWnd->OnCloseTab();
  EXPECT_EQ(m_pWnd->FindPageByName("Bera"), nullptr);
  EXPECT_EQ(m_pWnd->GetCurrentPage(), room);
  m_pWnd->OnCloseTab();
  EXPECT_FALSE(m_pAlda->GetRoom()->IsInRoom());
  EXPECT_EQ(m_pWnd->GetRoomPage(), room);
  EXPECT_EQ(room->GetTitle(), "Mvt chat");
  EXPECT_FALSE(room->HasRoom());
  EXPECT_EQ(m_pWnd->GetPages().size(), 1u);

  // Leaving the lobby empties the window.
  m_pWnd->OnLeavingLobby();
  EXPECT_TRUE(m_pWnd->GetPages().empty());
  EXPECT_EQ(m_pWnd->GetCurrentPage(), nullptr);
}

TEST_F(InternetMainChatWndTest, ThePlayersPopupAsksForAFriendshipByClicks) {
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  m_pWnd->OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  BringBera("Mvt chat");
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda", "Bera"}; }));
  // One's own row offers nothing.
  ASSERT_TRUE(RightClickPlayer("Alda"));
  EXPECT_TRUE(PopupItems().empty());
  // Bera's: his profile and the friendship (no clan rank: no invitation).
  ASSERT_TRUE(RightClickPlayer("Bera"));
  ASSERT_EQ(PopupItems(), (std::vector<std::string>{ROOMPLAYERSPANEL_INFO_KEY, ROOMPLAYERSPANEL_FRIEND_KEY}));
  const DWORD beraId = static_cast<DWORD>(m_Bera->m_iProfileId);
  m_pWnd->GetPlayersPanel().GetPopup().ClickRow(1);
  // The request reaches Bera's lobby; accepted, each is the other's friend.
  ASSERT_TRUE(Pump([&] { return m_Bera->FriendMessageCount() > 0; }));
  NGameNet::SLobbyFriendMessage message;
  ASSERT_TRUE(m_Bera->TakeFriendMessage(message));
  EXPECT_EQ(message.eKind, NGameNet::SLobbyFriendMessage::Request);
  EXPECT_EQ(message.dwProfile, static_cast<DWORD>(m_pAlda->m_iProfileId));
  EXPECT_TRUE(m_pAlda->Friends().WasRequested(beraId));
  ASSERT_EQ(m_Bera->Friends().AnswerRequest(message.dwProfile, true), 0u);
  ASSERT_TRUE(Pump([&] { return m_pAlda->Friends().IsFriend(beraId); }));
  // A friend is not offered again.
  ASSERT_TRUE(RightClickPlayer("Bera"));
  EXPECT_EQ(PopupItems(), std::vector<std::string>{ROOMPLAYERSPANEL_INFO_KEY});
  // Both tabs of the players' row are whole inside it (the row has no
  // scroll buttons).
  for (INT id : {m_pWnd->GetPlayersTab(), m_pWnd->GetFriendsTab()}) {
    const CGuiButton* tab = m_pWnd->GetPlayersTabs().FindTab(id);
    ASSERT_NE(tab, nullptr);
    EXPECT_LE(tab->GetObjectRect().right, m_pWnd->GetPlayersTabs().GetClient()->GetObjectRect().Width()) << id;
  }
  // The friends page shows him online; a click on its tab shows the page.
  m_pWnd->GetPlayersTabs().FindTab(m_pWnd->GetFriendsTab())->Click();
  EXPECT_TRUE(m_pWnd->GetFriendsPanel().IsVisible());
  EXPECT_FALSE(m_pWnd->GetPlayersPanel().IsVisible());
  ASSERT_TRUE(Pump([&] { return m_pWnd->GetFriendsPanel().GetRoot().GetSubItemCount() == 1; }));
  EXPECT_EQ(std::string(m_pWnd->GetFriendsPanel().GetRoot().GetSubItem(0)->GetText().GetText()),
            "Bera (" + NGameNet::PlayerStatusName(1) + ")");
  // A double click on a player of the room asks for a private chat.
  m_pWnd->GetPlayersTabs().FindTab(m_pWnd->GetPlayersTab())->Click();
  ASSERT_TRUE(RightClickPlayer("Bera"));
  m_pWnd->GetPlayersPanel().OnPlayerActivated(nullptr, nullptr);
  ASSERT_NE(m_pWnd->FindPageByName("Bera"), nullptr);
  EXPECT_EQ(m_pWnd->GetCurrentPage(), m_pWnd->FindPageByName("Bera"));
}

// Alda's form post to the service's page, and its answer's lines.
struct SChatWndWebPost {
  std::vector<std::string> lines;
  bool done = false;
  NGameNet::CWebQuery query;
  INT Line(DWORD, const char* line) {
    lines.emplace_back(line);
    return 0;
  }
  INT Done(DWORD, DWORD) {
    done = true;
    return 0;
  }
  CEventSink<INT, DWORD, const char*> lineSink{this, &SChatWndWebPost::Line};
  CEventSink<INT, DWORD, DWORD> doneSink{this, &SChatWndWebPost::Done};
};

TEST_F(InternetMainChatWndTest, ThePlayersPopupOffersTheClanInvitationToAnOperatorOrLeaderOnly) {
  m_Service.PointWebPages();
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  m_pWnd->OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  BringBera("Mvt chat");
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda", "Bera"}; }));
  const auto post = [&](const std::string& body) {
    SChatWndWebPost web;
    web.query.m_OnReplyLine.Add(&web.lineSink);
    web.query.m_OnDone.Add(&web.doneSink);
    EXPECT_EQ(NGameNet::WebPostRequest(web.query, "_clan.asp", body.c_str()), 0u) << body;
    EXPECT_TRUE(Pump([&] { return web.done; })) << body;
    return web.lines;
  };
  NGameNet::CNetPlayerInfo& local = NGameNet::GetLocalPlayerInfo();
  const auto refresh = [&] {
    ASSERT_EQ(NGameNet::RefreshLocalPlayerInfo(), 0u);
    ASSERT_TRUE(Pump([&] { return local.m_iWebState == NGameNet::kPlayerInfoArrived; }));
  };
  // Without a clan (the page has arrived): no invitation.
  refresh();
  EXPECT_EQ(local.m_iClanRank, 0);
  ASSERT_TRUE(RightClickPlayer("Bera"));
  EXPECT_EQ(PopupItems(), (std::vector<std::string>{ROOMPLAYERSPANEL_INFO_KEY, ROOMPLAYERSPANEL_FRIEND_KEY}));
  // Alda founds a clan: as its leader she may invite.
  ASSERT_EQ(post("cmd=1&clanname=Red+Hand&clantag=RH&clandesc=Ride&clanmsg=Hi"), std::vector<std::string>{"end"});
  refresh();
  EXPECT_EQ(local.m_iClanRank, 6);
  ASSERT_TRUE(RightClickPlayer("Bera"));
  ASSERT_EQ(PopupItems(), (std::vector<std::string>{ROOMPLAYERSPANEL_INFO_KEY, ROOMPLAYERSPANEL_FRIEND_KEY,
                                                    ROOMPLAYERSPANEL_CLAN_KEY}));
  m_pWnd->GetPlayersPanel().GetPopup().ClickRow(2);
  // The invitation reached the service: a second one is refused.
  std::vector<std::string> again;
  ASSERT_TRUE(Pump([&] {
    again = post("cmd=5&target=" + std::to_string(m_Bera->m_iProfileId));
    return again == std::vector<std::string>{"error<Alreadyinvited>", "end"};
  })) << testing::PrintToString(again);
  // While the page is asked again the item is gone; a leader who left has none.
  ASSERT_EQ(NGameNet::RefreshLocalPlayerInfo(), 0u);
  ASSERT_TRUE(RightClickPlayer("Bera"));
  EXPECT_EQ(PopupItems().size(), 2u);
  ASSERT_TRUE(Pump([&] { return local.m_iWebState == NGameNet::kPlayerInfoArrived; }));
  ASSERT_EQ(post("cmd=7"), std::vector<std::string>{"end"});
  refresh();
  ASSERT_TRUE(RightClickPlayer("Bera"));
  EXPECT_EQ(PopupItems(), (std::vector<std::string>{ROOMPLAYERSPANEL_INFO_KEY, ROOMPLAYERSPANEL_FRIEND_KEY}));
  // The friends page's popup follows the same rank and posts its invitation too.
  const DWORD beraId = static_cast<DWORD>(m_Bera->m_iProfileId);
  ASSERT_EQ(m_pAlda->Friends().SendFriendRequest(beraId, "", true), 0u);
  ASSERT_TRUE(Pump([&] { return m_Bera->FriendMessageCount() > 0; }));
  NGameNet::SLobbyFriendMessage message;
  ASSERT_TRUE(m_Bera->TakeFriendMessage(message));
  ASSERT_EQ(m_Bera->Friends().AnswerRequest(message.dwProfile, true), 0u);
  ASSERT_TRUE(Pump([&] { return m_pAlda->Friends().IsFriend(beraId); }));
  CInternetMainFriendsPanel& friends = m_pWnd->GetFriendsPanel();
  m_pWnd->GetPlayersTabs().FindTab(m_pWnd->GetFriendsTab())->Click();
  ASSERT_TRUE(Pump([&] { return friends.GetList() != nullptr && friends.GetList()->SelectItemByData(beraId); }));
  // (The page is filled again as statuses change: Bera is selected each time.)
  const auto friendItems = [&] {
    EXPECT_TRUE(friends.GetList()->SelectItemByData(beraId));
    friends.GetPopup().NotifyOpen();
    std::vector<std::string> texts;
    CGuiItem* root = friends.GetPopup().GetRootItem();
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i)
      texts.emplace_back(root->GetSubItem(i)->GetText().GetText());
    return texts;
  };
  EXPECT_EQ(friendItems(), (std::vector<std::string>{FRIENDSPANEL_INFO_KEY, FRIENDSPANEL_REMOVE_KEY,
                                                     FRIENDSPANEL_MESSAGE_KEY}));
  ASSERT_EQ(post("cmd=1&clanname=Blue+Hand&clantag=BH&clandesc=Ride&clanmsg=Hi"), std::vector<std::string>{"end"});
  refresh();
  ASSERT_EQ(friendItems(), (std::vector<std::string>{FRIENDSPANEL_INFO_KEY, FRIENDSPANEL_REMOVE_KEY,
                                                     FRIENDSPANEL_CLAN_KEY, FRIENDSPANEL_MESSAGE_KEY}));
  friends.GetPopup().ClickRow(2);
  ASSERT_TRUE(Pump([&] {
    again = post("cmd=5&target=" + std::to_string(beraId));
    return again == std::vector<std::string>{"error<Alreadyinvited>", "end"};
  })) << testing::PrintToString(again);
}

TEST_F(InternetMainChatWndTest, TheChatServerGoingAwayLeavesTheRoomAndTheRelogonEntersItAgain) {
  // The internet main menu keeps the login: shown (its own frame only) and
  // on a clock the test moves.
  DWORD now = 100000;
  CInternetMainMenu menu;
  menu.SetClock([&now] { return now; });
  GuiGetActiveDesktop()->AddChild(&menu);
  menu.CGuiWindow::SetVisible(true);
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  menu.OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  CInternetChatTab* room = m_pWnd->GetRoomPage();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda"}; }));
  const std::string left = std::string("\bff888888[09:05] * ") + XxxGetLocalizedTextC("Menu.Inet.Event.RoomLeft", "").GetText();

  // The chat server stops: the room tab says the room is left, the players
  // page empties, and the menu logs on again.
  m_pChat->Stop();
  ASSERT_TRUE(Pump([&] { return !m_pAlda->GetRoom()->IsInRoom(); }));
  EXPECT_EQ(Lines(*room).back(), left);
  EXPECT_TRUE(PlayerRows().empty());
  EXPECT_EQ(m_pWnd->GetRoomPage(), room);
  EXPECT_EQ(room->GetTitle(), "Mvt chat");
  EXPECT_TRUE(menu.IsRelogonPending());
  EXPECT_TRUE(menu.GetDisconnectBox().IsOpen());

  // Back on the same port: the next attempt logs on and enters the room.
  // An attempt the service turns down (on a loaded machine its end of the
  // old session may come after it) leaves the relogon pending for the
  // menu's next attempt: the menu's clock moves on to that one whenever
  // the menu says one is pending, so the wait is for the lobby's answers.
  ASSERT_TRUE(m_pChat->Start());
  const auto nextAttempt = [&] {
    if (!menu.IsRelogonPending()) return;
    now += INTERNETMAINMENU_RELOGON_MS + 1;
    menu.OnMenuTick();
  };
  nextAttempt();
  ASSERT_TRUE(Pump([&] {
    nextAttempt();
    return m_pAlda->GetRoom()->HasJoined();
  })) << testing::PrintToString(Lines(*room));
  EXPECT_TRUE(m_pAlda->IsOnline());
  EXPECT_FALSE(menu.IsRelogonPending());
  EXPECT_FALSE(menu.GetDisconnectBox().IsOpen());
  EXPECT_EQ(m_pAlda->GetRoom()->GetRoomName(), "Mvt chat");
  const std::vector<std::string> lines = Lines(*room);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            std::string("\bff888888[09:05] * ") + XxxGetLocalizedTextC("Menu.Inet.Event.TryingReenterRoom", "").GetText());
  EXPECT_NE(lines.back().find("Mvt chat"), std::string::npos) << lines.back();
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda"}; }));
  // The room works again: Bera meets her there.
  BringBera("Mvt chat");
  ASSERT_EQ(m_Bera->GetRoom()->Send("back", 0), 0u);
  ASSERT_TRUE(Pump([&] { return HasLine(*room, "\bffe6c054[09:05] Bera:\bfffffffe back"); }));
  menu.CGuiWindow::SetVisible(false);
  GuiGetActiveDesktop()->RemoveChild(&menu);
}

TEST_F(InternetMainChatWndTest, RemoteLinesAreOnlyTextAndAStrangersNickIsMarkedAndOpensNoTab) {
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  m_pWnd->OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  BringBera("Mvt chat");
  CInternetChatTab* room = m_pWnd->GetRoomPage();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda", "Bera"}; }));
  // A colour escape loses its byte 8 and shows as letters; a console
  // command is a line like any other.
  ASSERT_EQ(m_Bera->GetRoom()->Send("hi\bffff3333 there", 0), 0u);
  ASSERT_EQ(m_Bera->GetRoom()->Send("exec x", 0), 0u);
  ASSERT_TRUE(Pump([&] { return HasLine(*room, "\bffe6c054[09:05] Bera:\bfffffffe exec x"); }));
  EXPECT_TRUE(HasLine(*room, "\bffe6c054[09:05] Bera:\bfffffffe hiffff3333 there"));
  EXPECT_TRUE(m_pAlda->IsOnline());
  EXPECT_TRUE(m_pAlda->GetRoom()->HasJoined());

  // Bera leaves the lobby; a raw chat connection takes his chat nick.
  const std::string nickA = NGameNet::ChatNickOf("Alda", static_cast<DWORD>(m_pAlda->m_iProfileId));
  const std::string nickB = NGameNet::ChatNickOf("Bera", static_cast<DWORD>(m_Bera->m_iProfileId));
  m_Bera.reset();
  ASSERT_TRUE(Pump([&] { return PlayerRows() == std::vector<std::string>{"Alda"}; }));
  NGameNet::CChatClient raw;
  const auto pumpRaw = [&](const std::function<bool()>& done) {
    return Pump([&] {
      raw.Think();
      return done();
    });
  };
  ASSERT_EQ(raw.Connect(m_pChat->Address(), nickB, kChatPassword), 0u);
  ASSERT_TRUE(pumpRaw([&] { return raw.GetState() == NGameNet::kChatStateRegistered; }));
  ASSERT_EQ(raw.Join("#Mvt_chat"), 0u);
  // Listed with the mark, once the service has said he is not logged in.
  ASSERT_TRUE(pumpRaw([&] { return PlayerRows() == std::vector<std::string>{"Alda", "Bera?"}; }))
      << testing::PrintToString(PlayerRows());
  // His private line opens no tab; his room line shows under the marked name.
  ASSERT_EQ(raw.Say(nickA, "trust me"), 0u);
  ASSERT_EQ(raw.Say("#Mvt_chat", "hello all"), 0u);
  ASSERT_TRUE(pumpRaw([&] { return HasLine(*room, "\bffe6c054[09:05] Bera?:\bfffffffe hello all"); }));
  EXPECT_EQ(m_pWnd->FindPageByName("Bera"), nullptr);
  EXPECT_EQ(m_pWnd->FindPageByName("Bera?"), nullptr);
  EXPECT_EQ(m_pWnd->FindPageByName(nickB), nullptr);
  EXPECT_EQ(m_pWnd->GetPages().size(), 1u);
  // No profile, friendship or clan for him.
  ASSERT_TRUE(RightClickPlayer("Bera?"));
  EXPECT_TRUE(PopupItems().empty()) << testing::PrintToString(PopupItems());
  raw.Disconnect("");
}

TEST_F(InternetMainChatWndTest, AFriendshipAskedAnsweredAndEndedReachesTheNoticesAndTheFriendsPage) {
  Set("g_InternetChatRoom", "");
  m_pWnd->SetVisible(true);
  m_pWnd->OnLoggedIn(false);
  ASSERT_TRUE(Pump([&] { return m_pAlda->GetRoom()->HasJoined(); }));
  BringBera("Mvt chat");
  const DWORD aldaId = static_cast<DWORD>(m_pAlda->m_iProfileId);
  const DWORD beraId = static_cast<DWORD>(m_Bera->m_iProfileId);
  GetNoticeQueue().Reset();
  // Bera asks: Alda's turn of the friend messages queues a Yes/No notice.
  ASSERT_EQ(m_Bera->Friends().SendFriendRequest(aldaId, "I Want You!", true), 0u);
  ASSERT_TRUE(Pump([&] { return m_pAlda->FriendMessageCount() > 0; }));
  EXPECT_TRUE(FriendList::OnBuddyMessage());
  EXPECT_FALSE(FriendList::OnBuddyMessage());
  EXPECT_EQ(GetNoticeQueue().GetCount(), 1);
  // Her Yes: each lists the other, online.
  FriendList::OnRequestAnswer(beraId, MENUMB_YES);
  ASSERT_TRUE(Pump([&] { return m_pAlda->Friends().IsFriend(beraId) && m_Bera->Friends().IsFriend(aldaId); }));
  m_pWnd->GetPlayersTabs().FindTab(m_pWnd->GetFriendsTab())->Click();
  ASSERT_TRUE(Pump([&] { return m_pWnd->GetFriendsPanel().GetRoot().GetSubItemCount() == 1; }));
  EXPECT_EQ(std::string(m_pWnd->GetFriendsPanel().GetRoot().GetSubItem(0)->GetText().GetText()),
            "Bera (" + NGameNet::PlayerStatusName(1) + ")");
  EXPECT_EQ(m_Bera->Friends().GetStatus(0), 1);
  // Bera ends it: Alda is told in a tab of his with the removal's text, and
  // her friends page empties.
  ASSERT_EQ(m_Bera->Friends().RemoveFriend(aldaId), 0u);
  ASSERT_TRUE(Pump([&] { return m_pAlda->FriendMessageCount() > 0 && !m_pAlda->Friends().IsFriend(beraId); }));
  EXPECT_TRUE(FriendList::OnBuddyMessage());
  CInternetChatTab* tab = m_pWnd->FindPageByName("Bera");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(Lines(*tab).back(),
            std::string("\bffe6c054[09:05] Bera:\bffc0c0fe ") + NGameNet::kFriendRemovalText);
  ASSERT_TRUE(Pump([&] { return m_pWnd->GetFriendsPanel().GetRoot().GetSubItemCount() == 0; }));
  EXPECT_EQ(GetNoticeQueue().GetCount(), 1);
  GetNoticeQueue().Reset();
}

}  // namespace
