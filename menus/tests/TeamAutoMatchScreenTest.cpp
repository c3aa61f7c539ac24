// The team automatch screen on the recording GUI. With a fed lobby: the
// first showing (one member, no mode, Start and Leave disabled), members
// joining and leaving (the mode follows the team's size, a fifth member is
// never shown), the removal and the team's rating, the half-maps rule on
// the maps sent to the team, a member's race and chat line, Enter and
// Escape with and without the invitation list, and the choices kept in the
// console variables. With our lobby service on loopback: a leader invites
// the screen's player, whose notice asks him, and his Yes brings him into
// the leader's team with both names shown and the leader's maps applied.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "gamedata/tables/GameData.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/AutoMatchTeamRoom.h"
#include "menus/InternetNotices.h"
#include "menus/MenuMessageBox.h"
#include "menus/SelectorDlg.h"
#include "menus/TeamAutoMatchScreen.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/FedLobbyConnection.h"
#include "net/tests/LobbydAccounts.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The chat window's part the screen uses: one team tab with a real chat
// panel.
class CTeamChatScreens final : public IInternetScreens {
 public:
  INT AddChatTab(const char* title, const char*) override {
    m_strTitle = title;
    m_pPanel = std::make_unique<CInternetMainChatPanel>(title, static_cast<INT>(m_strTitle.size()), nullptr, 0, nullptr, "", 0);
    return 7;
  }
  void RemoveChatTab(INT tab) override {
    m_Removed.push_back(tab);
    m_pPanel.reset();
  }
  void UpdateCloseButton(INT) override {}
  void SetCurrentPanel(CGuiObject*) override {}
  CInternetMainChatPanel* ChatTabPanel(INT tab) override { return tab == 7 ? m_pPanel.get() : nullptr; }
  std::string m_strTitle;
  std::vector<INT> m_Removed;
  std::unique_ptr<CInternetMainChatPanel> m_pPanel;
};

class TeamAutoMatchScreenTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* layout : {"TeamAutoPlay.xml", "AutoPlayer.xml", "Selector.xml", "InternetMainChatPanel.xml", "InternetChatPanel.xml"})
      m_Files.Put((std::string("Gui\\inet\\") + layout).c_str(), menus_test::SourceBytes(std::string("data/gui/inet/") + layout));
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    for (int mode : {5, 6, 7}) m_SavedMaps.push_back(CAutoMatch::Instance().GetMaps(mode));
    std::vector<SAutoMatchMap> six;
    for (int bit = 0; bit < 6; ++bit) six.push_back({"Map" + std::to_string(bit), bit});
    CAutoMatch::Instance().SetMapList(5, six);
    CAutoMatch::Instance().SetMapList(6, {{"Map0", 0}, {"Map1", 1}});
    CAutoMatch::Instance().SetMapList(7, {{"Map2", 2}});
    CTeamAutoMatchScreen::ForgetRemembered();
    // The team's lines go through the service here (the room over the
    // game's network layer has its own tests).
    AutoMatchSetTeamRoomMaker([](CAutoMatch&) { return std::unique_ptr<IAutoMatchTeamRoom>(); });
    SetInternetScreens(&m_Screens);
    for (const char* race : {"Human", "Beast", "Fallen"}) {
      SRace r;
      std::snprintf(r.szName, sizeof(r.szName), "%s", race);
      g_GameData.m_Races.Add(r);
    }
  }
  void TearDown() override {
    m_pScreen.reset();
    AutoMatchSetTeamRoomMaker(nullptr);
    SetInternetScreens(nullptr);
    g_GameData.m_Races.Reset();
    for (int mode : {5, 6, 7}) CAutoMatch::Instance().SetMapList(mode, m_SavedMaps[static_cast<size_t>(mode - 5)]);
    CAutoMatch::Instance().SetLobby(nullptr);
    CTeamAutoMatchScreen::ForgetRemembered();
    GetNoticeQueue().Reset();
    if (g_pConsole != nullptr) {
      ReleaseLobby();
      NGameNet::WebServiceShutdown();
      NGameNet::CLobby::SetConnectionOpener(nullptr);
      SetLobbyMaker(nullptr);
      m_pBera.reset();
      m_Service.Stop();
      g_pConsole->Shutdown();
    }
    MenuFixture::TearDown();
  }
  void MakeScreen() {
    m_pScreen = std::make_unique<CTeamAutoMatchScreen>();
    GuiGetActiveDesktop()->AddChild(m_pScreen.get());
  }
  static std::string Variable(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    return index > 0 ? g_pConsole->GetVariableString(index) : "<none>";
  }
  NGameNet::CLobby* Lobby() const { return dynamic_cast<NGameNet::CLobby*>(PeekLobby()); }
  // Answers every request sent since the last answer with "OK <verb>"
  // (TEAMCREATE with team 5), in order.
  void AnswerAll() {
    for (; m_nAnswered < net_test::FedLobbyOut().size(); ++m_nAnswered) {
      const std::string& sent = net_test::FedLobbyOut()[m_nAnswered];
      const std::string verb = sent.substr(0, sent.find(' '));
      net_test::FedLobbyIn().push_back(verb == "CHAT" ? "OK CHAT password=x" : verb == "TEAMCREATE" ? "OK TEAMCREATE team=5" : "OK " + verb);
      Lobby()->Think();
    }
  }
  void Feed(const std::string& line) {
    net_test::FedLobbyIn().push_back(line);
    Lobby()->Think();
    AnswerAll();
  }
  // A logged-in program lobby "Alda" (profile 7) on the fed connection.
  void GoOnline() {
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_WebServer"), "https://127.0.0.1:1");
    NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    net_test::FedLobbyIn().clear();
    net_test::FedLobbyOut().clear();
    m_nAnswered = 0;
    auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    ASSERT_NE(lobby, nullptr);
    lobby->Login("Alda", "alda@example.org", "riverstone", "", false);
    lobby->Think();
    net_test::FedLobbyIn().push_back("OK LOGIN profile=7&nick=Alda&token=0123456789abcdef0123456789abcdef");
    lobby->Think();
    m_nAnswered = 1;
    AnswerAll();
    ASSERT_TRUE(lobby->IsOnline());
  }
  // Shown as the leader of team 5.
  void ShowAsLeader() {
    GoOnline();
    MakeScreen();
    m_pScreen->SetVisible(true);
    AnswerAll();
    ASSERT_TRUE(CAutoMatch::Instance().IsTeamLeader());
    m_pScreen->UpdateButtons();
  }
  void Join(const char* nick, int profile) {
    Feed(std::string("EV TEAMJOIN team=5&nick=") + nick + "&profile=" + std::to_string(profile));
  }
  std::string LastSent() const { return net_test::FedLobbyOut().empty() ? "" : net_test::FedLobbyOut().back(); }
  bool Sent(const std::string& line) const {
    for (const std::string& one : net_test::FedLobbyOut())
      if (one == line) return true;
    return false;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int n = 0; n < m_pScreen->MemberCount(); ++n)
      names.emplace_back(m_pScreen->Row(n).NameLabel()->GetText().GetText());
    return names;
  }
  std::vector<DWORD> Modes() const {
    std::vector<DWORD> modes;
    for (INT n = 0; n < m_pScreen->ModeBox()->GetItemCount(); ++n) modes.push_back(m_pScreen->ModeBox()->GetRoot()->GetSubItem(n)->GetUserData());
    return modes;
  }
  std::vector<bool> Checked() const {
    std::vector<bool> rows;
    for (INT row = 0; row < m_pScreen->MapList()->GetRowCount(); ++row) rows.push_back(m_pScreen->MapList()->IsRowChecked(row));
    return rows;
  }
  static bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }
  static SGuiKeyEvent Key(DWORD key) {
    SGuiKeyEvent event;
    event.dwVirtualKey = key;
    return event;
  }

  std::vector<std::vector<SAutoMatchMap>> m_SavedMaps;
  CTeamChatScreens m_Screens;
  std::unique_ptr<CTeamAutoMatchScreen> m_pScreen;
  size_t m_nAnswered = 0;
  CLobbydAccounts m_Service;
  std::unique_ptr<NGameNet::CLobby> m_pBera;
};

TEST_F(TeamAutoMatchScreenTest, TheFirstShowingHasOneMemberAndRegistersATeamRoom) {
  GoOnline();
  MakeScreen();
  m_pScreen->SetVisible(true);
  ASSERT_TRUE(m_pScreen->IsVisible());
  EXPECT_TRUE(StartsWith(LastSent(), "TEAMCREATE room=%23%23Team%23%23Alda%5f")) << LastSent();
  EXPECT_EQ(Names(), std::vector<std::string>{"Alda"});
  EXPECT_FALSE(m_pScreen->Row(0).KickButton()->IsVisible());
  EXPECT_EQ(m_pScreen->ModeBox()->GetItemCount(), 0);
  EXPECT_TRUE(m_pScreen->ModeBox()->IsDisabled());
  EXPECT_EQ(m_pScreen->MapList()->GetRowCount(), 0);
  EXPECT_TRUE(m_pScreen->StartButton()->IsDisabled());
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Start");
  EXPECT_TRUE(m_pScreen->LeaveButton()->IsDisabled());
  EXPECT_TRUE(m_pScreen->RefreshButton(0)->IsVisible());
  EXPECT_FALSE(m_pScreen->RefreshButton(1)->IsVisible());
  EXPECT_FALSE(m_pScreen->RefreshButton(2)->IsVisible());
  // Until the service has registered the room nobody is invited.
  EXPECT_TRUE(m_pScreen->RefreshButton(0)->IsDisabled());
  EXPECT_TRUE(m_pScreen->InviteList()->IsDisabled());
  EXPECT_TRUE(m_pScreen->InviteButton()->IsDisabled());
  AnswerAll();
  EXPECT_TRUE(CAutoMatch::Instance().IsTeamLeader());
  EXPECT_FALSE(m_pScreen->RefreshButton(0)->IsDisabled());
  EXPECT_FALSE(m_pScreen->MapList()->IsDisabled());
  // The team's chat tab.
  EXPECT_EQ(m_Screens.m_strTitle, "AutoPlayWait1280.TeamLabel.Text");
  EXPECT_EQ(m_pScreen->ChatPanel(), m_Screens.m_pPanel.get());
  m_pScreen->SetVisible(false);
  EXPECT_EQ(m_Screens.m_Removed, std::vector<INT>{7});
  EXPECT_EQ(LastSent(), "TEAMLEAVE");
  EXPECT_FALSE(CAutoMatch::Instance().HasTeamRoom());
}

TEST_F(TeamAutoMatchScreenTest, TheModeFollowsTheTeamsSizeAndAFifthMemberIsNeverShown) {
  ShowAsLeader();
  struct SStep {
    const char* nick;
    int profile;
    std::vector<DWORD> modes;
  };
  const SStep steps[] = {{"Bera", 2, {5}}, {"Cato", 3, {6}}, {"Dara", 4, {7}}};
  for (const SStep& step : steps) {
    Join(step.nick, step.profile);
    EXPECT_EQ(Modes(), step.modes) << step.nick;
    ASSERT_NE(m_pScreen->ModeBox()->GetSelectedItem(), nullptr);
    EXPECT_STREQ(m_pScreen->ModeBox()->GetSelectedItem()->GetText().GetText(),
                 CAutoMatch::GetModeTextKey(static_cast<int>(step.modes[0])));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alda", "Bera", "Cato", "Dara"}));
  EXPECT_EQ(m_pScreen->MapList()->GetRowCount(), 1);
  // The newcomer heard the leader's race and maps.
  EXPECT_TRUE(Sent("TEAMRACE race=%2d1"));
  EXPECT_TRUE(Sent("TEAMMAPS maps=63"));
  // Neither the service's fifth nor one handed to the screen shows.
  Join("Emon", 5);
  m_pScreen->OnTeamPlayerJoined("Fara", 6);
  EXPECT_EQ(m_pScreen->MemberCount(), 4);
  for (int n = 1; n < 4; ++n) {
    EXPECT_TRUE(m_pScreen->Row(n).KickButton()->IsVisible()) << n;
    EXPECT_TRUE(m_pScreen->Row(n).RaceBox()->IsDisabled()) << n;
  }
  EXPECT_FALSE(m_pScreen->RefreshButton(0)->IsVisible());
  EXPECT_FALSE(m_pScreen->RefreshButton(2)->IsVisible());
  // Cato leaves: the rows below move up, the mode goes back to 3 v 3.
  Feed("EV TEAMLEFT team=5&nick=Cato&profile=3");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alda", "Bera", "Dara"}));
  EXPECT_EQ(Modes(), std::vector<DWORD>{6});
  EXPECT_TRUE(m_pScreen->RefreshButton(2)->IsVisible());
  EXPECT_FALSE(m_pScreen->Row(3).IsVisible());
  EXPECT_EQ(m_pScreen->Row(3).GetParent(), nullptr);
  // The leader removes Bera by the row's button; the service's answer
  // takes the row away.
  m_pScreen->Row(1).KickButton()->Click();
  EXPECT_EQ(LastSent(), "TEAMKICK nick=Bera");
  ++m_nAnswered;
  Feed("OK TEAMKICK nick=Bera");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alda", "Dara"}));
  m_pScreen->SetVisible(false);
}

TEST_F(TeamAutoMatchScreenTest, StartWaitsForTheTeamsRatingAndSearchesTheTeamMode) {
  ShowAsLeader();
  Join("Bera", 2);
  EXPECT_FALSE(m_pScreen->LeaveButton()->IsDisabled());
  // Not rated yet.
  EXPECT_TRUE(m_pScreen->StartButton()->IsDisabled());
  const DWORD query = CAutoMatch::Instance().TeamPointsQueryId();
  ASSERT_NE(query, 0u);
  NGameNet::WebQueryDeliver(query, 200, 0, "xp<0>\r\nend\r\n");
  EXPECT_EQ(CAutoMatch::Instance().GetTeamPoints(), 0);
  EXPECT_FALSE(m_pScreen->StartButton()->IsDisabled());
  m_pScreen->StartButton()->Click();
  EXPECT_TRUE(StartsWith(LastSent(), "AMSEARCH mode=5&maps=63&race=%2d1&")) << LastSent();
  EXPECT_NE(LastSent().find("&level=1&"), std::string::npos) << LastSent();
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Stop");
  EXPECT_TRUE(m_pScreen->BackButton()->IsDisabled());
  EXPECT_TRUE(m_pScreen->LeaveButton()->IsDisabled());
  EXPECT_TRUE(m_pScreen->MapList()->IsDisabled());
  EXPECT_TRUE(m_pScreen->Row(1).KickButton()->IsDisabled());
  AnswerAll();
  // Enter stops the search.
  EXPECT_EQ(m_pScreen->OnKeyEvent(Key(VK_RETURN), 1), 1);
  EXPECT_EQ(LastSent(), "AMCANCEL");
  EXPECT_STREQ(m_pScreen->StartButton()->GetText().GetText(), "Menu.AutoMacth.Button.Start");
  AnswerAll();
  m_pScreen->SetVisible(false);
  // The points were that team's.
  EXPECT_EQ(CAutoMatch::Instance().GetTeamPoints(), -1);
}

TEST_F(TeamAutoMatchScreenTest, FewerThanHalfTheMapsAreUndoneAndTheRestGoesToTheTeam) {
  ShowAsLeader();
  Join("Bera", 2);
  CGuiCheckListBox* maps = m_pScreen->MapList();
  ASSERT_EQ(maps->GetRowCount(), 6);
  for (INT row : {0, 1, 2}) maps->SetRowChecked(row, false);
  m_pScreen->OnMenuFrame();
  EXPECT_EQ(LastSent(), "TEAMMAPS maps=56");
  EXPECT_EQ(CTeamAutoMatchScreen::SentMask(), 56u);
  AnswerAll();
  const size_t sent = net_test::FedLobbyOut().size();
  maps->SetRowChecked(3, false);
  m_pScreen->OnMenuFrame();
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_EQ(net_test::FedLobbyOut().size(), sent);
  // A member's race and the leader's maps as the service tells them; a
  // leader keeps his own maps.
  Feed("EV TEAMRACE team=5&nick=Bera&race=2");
  EXPECT_EQ(m_pScreen->Row(1).Race(), 2);
  EXPECT_EQ(m_pScreen->Row(0).Race(), -1);
  Feed("EV TEAMMAPS team=5&maps=1");
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false, true, true, true}));
  // Hidden: the choices are kept in the console variables.
  m_pScreen->Row(0).RaceBox()->SelectByData(1);
  const std::string race = m_pScreen->Row(0).RaceBox()->GetSelectedItem()->GetText().GetText();
  m_pScreen->SetVisible(false);
  EXPECT_EQ(Variable("inet_automode"), "Menu.AutoMatch.Mode.2v2Team");
  EXPECT_EQ(Variable("inet_automaps"), "56");
  EXPECT_EQ(Variable("inet_autorace"), race);
  // Shown again: the race comes back (the team has one member, so no mode
  // and no maps yet).
  m_pScreen->SetVisible(true);
  AnswerAll();
  EXPECT_EQ(m_pScreen->Row(0).Race(), 1);
  EXPECT_EQ(Modes(), std::vector<DWORD>{});
  m_pScreen->SetVisible(false);
}

TEST_F(TeamAutoMatchScreenTest, TheTeamsChatLinesComeAndGoThroughTheTab) {
  ShowAsLeader();
  Join("Bera", 2);
  Feed("EV TEAMSAY team=5&nick=Bera&text=ready");
  ASSERT_NE(m_Screens.m_pPanel, nullptr);
  CGuiTextBox* output = m_Screens.m_pPanel->GetOutput();
  ASSERT_NE(output, nullptr);
  ASSERT_GE(output->GetLineCount(), 1u);
  const std::string line = output->LineText(output->GetLineCount() - 1);
  // The name's colour, the time stamp, the name, the text's colour.
  EXPECT_EQ(line.compare(0, 9, "\bffe6c054"), 0) << line;
  EXPECT_NE(line.find("] Bera:\bfffffffe ready"), std::string::npos) << line;
  // A line of another team is dropped.
  const DWORD before = output->GetLineCount();
  Feed("EV TEAMSAY team=4&nick=Bera&text=stale");
  EXPECT_EQ(output->GetLineCount(), before);
  m_Screens.m_pPanel->m_Sent.Broadcast<CCollectAll<INT>>("on my way", 9);
  EXPECT_EQ(LastSent(), "TEAMSAY text=on+my+way");
  m_pScreen->SetVisible(false);
}

TEST_F(TeamAutoMatchScreenTest, EnterInvitesFromTheListAndEscapeClosesItFirst) {
  ShowAsLeader();
  // An online friend and an offline one.
  Feed("EV FADD profile=9&nick=Gero&status=1");
  Feed("EV FADD profile=10&nick=Hild&status=0");
  m_pScreen->RefreshButton(0)->Click();
  EXPECT_FALSE(m_pScreen->InviteList()->IsDisabled());
  EXPECT_FALSE(m_pScreen->CancelInviteButton()->IsDisabled());
  ASSERT_EQ(m_pScreen->InviteRoot().GetSubItemCount(), 1);
  EXPECT_STREQ(m_pScreen->InviteRoot().GetSubItem(0)->GetText().GetText(), "Gero");
  EXPECT_EQ(m_pScreen->InviteRoot().GetSubItem(0)->GetUserData(), 9u);
  // Escape closes the list; the screen stays.
  EXPECT_EQ(m_pScreen->OnKeyEvent(Key(VK_ESCAPE), 1), 1);
  EXPECT_TRUE(m_pScreen->IsVisible());
  EXPECT_TRUE(m_pScreen->InviteList()->IsDisabled());
  EXPECT_EQ(m_pScreen->InviteRoot().GetSubItemCount(), 0);
  // Opened again, Gero selected, Enter in the list invites him.
  m_pScreen->RefreshButton(0)->Click();
  ASSERT_TRUE(m_pScreen->InviteList()->SelectItemByData(9));
  GuiSetFocus(m_pScreen->InviteList());
  EXPECT_EQ(m_pScreen->OnKeyEvent(Key(VK_RETURN), 1), 1);
  EXPECT_EQ(LastSent(), "TEAMINV nick=Gero");
  EXPECT_TRUE(m_pScreen->InviteButton()->IsDisabled());
  EXPECT_EQ(m_pScreen->InviteRoot().GetSubItemCount(), 0);
  AnswerAll();
  // The selector's choice invites too.
  m_pScreen->Selector()->AddChoice("Hild", 10);
  m_pScreen->Selector()->ItemView()->SelectItemByData(10);
  m_pScreen->Selector()->OkButton()->Click();
  EXPECT_EQ(LastSent(), "TEAMINV nick=Hild");
  AnswerAll();
  // Escape without the list goes back to the game list.
  EXPECT_EQ(m_pScreen->OnKeyEvent(Key(VK_ESCAPE), 1), 1);
  EXPECT_FALSE(m_pScreen->IsVisible());
}

TEST_F(TeamAutoMatchScreenTest, AnInvitationsNoticeBringsThePlayerIntoTheLeadersTeam) {
  ASSERT_EQ(m_Service.Start({"Alda", "Bera"}), "");
  m_Service.PointConsole();
  m_Service.PointWebPages();
  MakeScreen();
  // The program's lobby is Bera's; Alda leads on a lobby of her own.
  auto* bera = dynamic_cast<NGameNet::CLobby*>(GetLobby());
  ASSERT_NE(bera, nullptr);
  NGameNet::CLobby alda;
  CAutoMatch leader;
  leader.SetLobby(&alda);
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      alda.Think();
      bera->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  ASSERT_EQ(alda.Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
  ASSERT_EQ(bera->Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(pump([&] { return alda.IsOnline() && bera->IsOnline(); }));
  CAutoMatch::Instance().Begin();
  leader.Begin();
  ASSERT_EQ(leader.CreateTeam(), 0u);
  ASSERT_TRUE(pump([&] { return leader.HasTeamRoom(); }));
  ASSERT_EQ(leader.InviteToTeam("Bera"), 0u);
  ASSERT_TRUE(pump([&] { return GetNoticeQueue().GetCount() == 1; }));
  ASSERT_EQ(CAutoMatch::Instance().Invitations().size(), 1u);
  EXPECT_FALSE(m_pScreen->IsVisible());
  // No: nothing happens.
  CTeamAutoMatchScreen::AnswerInvitation(CAutoMatch::Instance().Invitations()[0].uTeam, MENUMB_NO);
  for (int i = 0; i < 20; ++i) {
    alda.Think();
    bera->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(m_pScreen->IsVisible());
  EXPECT_FALSE(CAutoMatch::Instance().HasTeamRoom());
  CTeamAutoMatchScreen::AnswerInvitation(CAutoMatch::Instance().Invitations()[0].uTeam, MENUMB_YES);
  ASSERT_TRUE(pump([&] { return m_pScreen->IsVisible() && m_pScreen->MemberCount() == 2; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bera", "Alda"}));
  EXPECT_EQ(Modes(), std::vector<DWORD>{5});
  // The team's points from the service's page.
  ASSERT_TRUE(pump([&] { return CAutoMatch::Instance().GetTeamPoints() == 0; }));
  // A member neither invites nor starts, nor chooses the maps.
  EXPECT_FALSE(CAutoMatch::Instance().IsTeamLeader());
  EXPECT_TRUE(m_pScreen->StartButton()->IsDisabled());
  EXPECT_TRUE(m_pScreen->MapList()->IsDisabled());
  EXPECT_FALSE(m_pScreen->Row(1).KickButton()->IsVisible());
  // Alda hears Bera joined; her maps and her race reach his screen.
  ASSERT_TRUE(pump([&] { return leader.TeamMembers().size() == 1; }));
  ASSERT_EQ(leader.SendTeamMaps(0x5u), 0u);
  ASSERT_EQ(leader.SetTeamRace(1), 0u);
  ASSERT_TRUE(pump([&] { return m_pScreen->Row(1).Race() == 1; }));
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, true, false, false, false}));
  // Alda removes Bera: his screen is in a new team of his own.
  ASSERT_EQ(leader.KickTeamMember("Bera"), 0u);
  ASSERT_TRUE(pump([&] { return m_pScreen->MemberCount() == 1 && CAutoMatch::Instance().IsTeamLeader(); }));
  EXPECT_EQ(Names(), std::vector<std::string>{"Bera"});
  EXPECT_EQ(CAutoMatch::Instance().TeamRoom().strRoom.compare(0, 12, "##Team##Bera"), 0);
  m_pScreen->SetVisible(false);
  leader.End();
}

}  // namespace
