// The automatch team's room on the game's own network layer, with our
// lobby service on loopback and two room managers (each with its own
// player records) on real sockets at 127.0.0.1: the leader's team room
// opens with the team's name and password before the service hears of it,
// the accepted member joins it with the service's address and password,
// the race, the leader's maps and the chat lines travel through it (the
// service carries none of them), a join with another password is refused,
// the leader's removal ends the member's room with the team's removal code,
// and a team match leaves the room before the matched room opens. In a
// child process with the sample data: the program's own team room opens on
// the program's room manager and game port, whatever scenario the last game
// fixed the races with.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "game/players/Player.h"
#include "game/tests/SimulationTestSupport.h"
#include "menus/AutoMatchTeamRoom.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbydAccounts.h"
#include "net/tests/StagingRoomFixture.h"
#include "platform/win32/Win32Time.h"

namespace {

// What one automatch told its screen.
struct STeamHeard {
  std::vector<std::string> chat, races;
  std::vector<DWORD> maps, lost;
  INT OnChat(const char* nick, const char* text) { return chat.push_back(std::string(nick) + ": " + text), 0; }
  INT OnRace(const char* nick, int race) { return races.push_back(std::string(nick) + " " + std::to_string(race)), 0; }
  INT OnMaps(DWORD mask) { return maps.push_back(mask), 0; }
  INT OnLost(DWORD code) { return lost.push_back(code), 0; }
  CEventSink<INT, const char*, const char*> chatSink{this, &STeamHeard::OnChat};
  CEventSink<INT, const char*, int> raceSink{this, &STeamHeard::OnRace};
  CEventSink<INT, DWORD> mapsSink{this, &STeamHeard::OnMaps};
  CEventSink<INT, DWORD> lostSink{this, &STeamHeard::OnLost};
  void Listen(CAutoMatch& automatch) {
    automatch.m_OnTeamChat.Add(&chatSink);
    automatch.m_OnMemberRace.Add(&raceSink);
    automatch.m_OnLeaderMaps.Add(&mapsSink);
    automatch.m_OnTeamRoomLost.Add(&lostSink);
  }
};

// The lines a lobby sent, by verb.
struct SSentLines {
  std::vector<std::string> verbs;
  INT OnTeam(const std::string* key, const SLobbyLine*) {
    if (key != nullptr && !key->empty()) verbs.push_back(*key);
    return 0;
  }
  CEventSink<INT, const std::string*, const SLobbyLine*> sink{this, &SSentLines::OnTeam};
  bool Has(const char* verb) const {
    for (const std::string& one : verbs)
      if (one == verb) return true;
    return false;
  }
};

class AutoMatchTeamRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlayerColorTable(&m_Colors.table);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    LobbyRegisterConsoleVariables();
    ASSERT_EQ(m_Service.Start({"Alda", "Bera"}), "");
    m_Service.PointConsole();
    m_A = std::make_unique<SStagingSide>(&m_dwNow, "", true);
    m_B = std::make_unique<SStagingSide>(&m_dwNow, "", true);
    ASSERT_EQ(m_A->mgr.OpenTransport(0), 0u);
    ASSERT_EQ(m_B->mgr.OpenTransport(0), 0u);
    m_pLeaderRoom = std::make_unique<CAutoMatchTeamRoom>(m_Leader, &m_A->mgr);
    m_pMemberRoom = std::make_unique<CAutoMatchTeamRoom>(m_Member, &m_B->mgr);
    // The leader's game port is his room manager's.
    g_pConsole->SetVariableText(g_pConsole->FindVariable("net_GamePort"),
                                std::to_string(m_A->mgr.Transport().GetPort()).c_str());
  }
  void TearDown() override {
    m_Leader.End();
    m_Member.End();
    m_pLeaderRoom.reset();
    m_pMemberRoom.reset();
    m_B.reset();
    m_A.reset();
    m_Service.Stop();
    SetLobbyMaker(nullptr);
    g_pConsole->Shutdown();
    SetPlayerColorTable(nullptr);
  }
  template <class F>
  bool PumpUntil(F done, int rounds = 2000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      m_dwNow += 5;
      m_Alda.Think();
      m_Bera.Think();
      m_A->mgr.Think();
      m_B->mgr.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Both online; Alda leads a team whose room Bera joined.
  void FormTeam() {
    ASSERT_EQ(m_Alda.Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
    ASSERT_EQ(m_Bera.Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
    ASSERT_TRUE(PumpUntil([&] { return m_Alda.IsOnline() && m_Bera.IsOnline(); }));
    m_Leader.SetLobby(&m_Alda);
    m_Member.SetLobby(&m_Bera);
    m_Leader.SetTeamRoom(m_pLeaderRoom.get());
    m_Member.SetTeamRoom(m_pMemberRoom.get());
    m_Leader.Begin();
    m_Member.Begin();
    m_HeardLeader.Listen(m_Leader);
    m_HeardMember.Listen(m_Member);
    m_Alda.m_OnTeamLine.Add(&m_AldaSent.sink);
    m_Bera.m_OnTeamLine.Add(&m_BeraSent.sink);
    ASSERT_EQ(m_Leader.CreateTeam(), 0u);
    // The room is open before the service answers.
    ASSERT_NE(m_A->mgr.m_pRoom, nullptr);
    EXPECT_TRUE(m_A->mgr.m_pRoom->IsHost());
    EXPECT_EQ(m_A->mgr.m_strGameName, "##Team##Alda_1");
    EXPECT_EQ(m_A->mgr.m_iMaxPlayers, 4);
    EXPECT_EQ(m_A->mgr.RoomPassword().size(), kAutoMatchTeamPasswordBytes);
    EXPECT_TRUE(m_pLeaderRoom->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return m_Leader.HasTeamRoom(); }));
    EXPECT_EQ(m_A->mgr.RoomPassword(), m_Leader.TeamRoom().strPassword);
    ASSERT_EQ(m_Leader.InviteToTeam("Bera"), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !m_Member.Invitations().empty(); }));
    ASSERT_EQ(m_Member.AcceptTeamInvitation(m_Member.Invitations()[0].uTeam), 0u);
    ASSERT_TRUE(PumpUntil([&] { return m_pMemberRoom->IsOpen() && m_A->mgr.CountPlayers() == 2; }));
    EXPECT_FALSE(m_pMemberRoom->IsHost());
    EXPECT_EQ(m_B->mgr.RoomPassword(), m_Leader.TeamRoom().strPassword);
    EXPECT_EQ(m_A->mgr.Player(1)->GetName(), std::string("Bera"));
    EXPECT_EQ(m_B->mgr.Player(0)->GetName(), std::string("Alda"));
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 5000;
  CLobbydAccounts m_Service;
  std::unique_ptr<SStagingSide> m_A, m_B;
  NGameNet::CLobby m_Alda, m_Bera;
  CAutoMatch m_Leader, m_Member;
  STeamHeard m_HeardLeader, m_HeardMember;
  SSentLines m_AldaSent, m_BeraSent;
  // The rooms, on the test's own managers.
  std::unique_ptr<CAutoMatchTeamRoom> m_pLeaderRoom, m_pMemberRoom;
};

TEST_F(AutoMatchTeamRoomTest, TheTeamsRaceMapsAndChatTravelThroughTheLeadersRoom) {
  FormTeam();
  if (HasFatalFailure()) return;
  ASSERT_EQ(m_Member.SetTeamRace(2), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !m_HeardLeader.races.empty() && m_HeardLeader.races.back() == "Bera 2"; }));
  EXPECT_EQ(m_A->mgr.PlayerKeyText(1, RoomKeys::kNation), "2");
  ASSERT_EQ(m_Leader.SetTeamRace(-1), 0u);
  ASSERT_EQ(m_Leader.SetTeamRace(1), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !m_HeardMember.races.empty() && m_HeardMember.races.back() == "Alda 1"; }));
  EXPECT_EQ(m_B->mgr.PlayerKeyText(0, RoomKeys::kNation), "1");
  ASSERT_EQ(m_Leader.SendTeamMaps(0x5u), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !m_HeardMember.maps.empty(); }));
  ASSERT_EQ(m_Member.SendTeamChat("ready"), 0u);
  ASSERT_EQ(m_Leader.SendTeamChat("on my way"), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !m_HeardLeader.chat.empty() && !m_HeardMember.chat.empty(); }));
  // Give any copy the service might carry the time to arrive.
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(m_HeardMember.maps, std::vector<DWORD>{0x5u});
  EXPECT_EQ(m_HeardLeader.chat, std::vector<std::string>{"Bera: ready"});
  EXPECT_EQ(m_HeardMember.chat, std::vector<std::string>{"Alda: on my way"});
  for (const char* verb : {"TEAMRACE", "TEAMMAPS", "TEAMSAY"}) {
    EXPECT_FALSE(m_AldaSent.Has(verb)) << verb;
    EXPECT_FALSE(m_BeraSent.Has(verb)) << verb;
  }
  // A join with another password is refused and changes nothing.
  SStagingSide other(&m_dwNow, "Cato", true);
  ASSERT_EQ(other.mgr.OpenTransport(0), 0u);
  ASSERT_TRUE(other.mgr.SetRoomPassword(std::string(kAutoMatchTeamPasswordBytes, 'x')));
  ASSERT_EQ(other.mgr.JoinRoom(m_A->Address().c_str(), nullptr), 0u);
  ASSERT_TRUE(PumpUntil([&] {
    other.mgr.Think();
    return !other.events.empty();
  }));
  EXPECT_EQ(other.events, std::vector<std::string>{"result 8004A035"});
  EXPECT_EQ(m_A->mgr.CountPlayers(), 2);
  // The leader removes Bera: his room ends with the removal code, once.
  ASSERT_EQ(m_Leader.KickTeamMember("Bera"), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !m_Member.HasTeamRoom() && m_Leader.TeamMembers().empty(); }));
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(m_HeardMember.lost, std::vector<DWORD>{kAutoMatchTeamKicked});
  EXPECT_FALSE(m_pMemberRoom->IsOpen());
  EXPECT_EQ(m_B->mgr.m_pRoom, nullptr);
  EXPECT_EQ(m_A->mgr.CountPlayers(), 1);
  EXPECT_TRUE(m_pLeaderRoom->IsOpen());
  // Leaving the team leaves the room.
  m_Leader.LeaveTeam();
  EXPECT_FALSE(m_pLeaderRoom->IsOpen());
  EXPECT_EQ(m_A->mgr.m_pRoom, nullptr);
  EXPECT_TRUE(m_A->mgr.RoomPassword().empty());
}

TEST_F(AutoMatchTeamRoomTest, AMembersTeamMatchLeavesTheTeamRoomBeforeTheMatchedRoomOpens) {
  FormTeam();
  if (HasFatalFailure()) return;
  bool roomLeft = false;
  int setups = 0;
  m_Member.SetMatchSetup([&](const SAutoMatchFound&) {
    ++setups;
    roomLeft = m_B->mgr.m_pRoom == nullptr && !m_pMemberRoom->IsOpen() && m_B->mgr.RoomPassword().empty();
    return DWORD{0};
  });
  SLobbyLine match;
  ASSERT_EQ(ParseLobbyAnswer("EV MATCH match=4&mode=5&map=2&host=0&players=4&nick=Alda&addr=127%2e0%2e0%2e1%3a8871"
                             "&private=7f00000122ab0000000000000000000000000000000000ff",
                             match),
            0u);
  m_Member.OnLobbyLine(&match);
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(roomLeft);
  EXPECT_EQ(m_Member.GetState(), kAutoMatchCreating);
  // The leader's room lost its member, and nothing told Bera's screen to
  // reset his team.
  ASSERT_TRUE(PumpUntil([&] { return m_A->mgr.CountPlayers() == 1; }));
  EXPECT_TRUE(m_HeardMember.lost.empty());
  EXPECT_TRUE(m_Member.HasTeamRoom());
  m_Member.SetMatchSetup(nullptr);
  // A room the leader's manager opened meanwhile is not the team's: leaving
  // the team leaves it standing.
  ASSERT_EQ(m_A->mgr.OpenRoom("AutoMatch 4", 4, "", true, 0, nullptr), 0u);
  EXPECT_FALSE(m_pLeaderRoom->IsOpen());
  m_Leader.LeaveTeam();
  ASSERT_NE(m_A->mgr.m_pRoom, nullptr);
  EXPECT_EQ(m_A->mgr.m_strGameName, "AutoMatch 4");
}

// A UDP port no socket holds at the moment (0 when none can be had).
int TeamRoomFreePort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

TEST(AutoMatchProgramTeamRoom, TheLeadersRoomIsTheProgramsOnItsGamePortWhateverTheLastScenarioFixed) {
  const int answer = SimTestInChild([] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0u);
    CHILD_CHECK(NetRegisterConsoleVariables() == 0u);
    const int port = TeamRoomFreePort();
    CHILD_CHECK(port > 0);
    g_pConsole->SetVariableText(g_pConsole->FindVariable("net_GamePort"), std::to_string(port).c_str());
    ReleaseStagingRoomMgr();
    // The last game's scenario gave the second slot a race of its own.
    CPlayer::InitGame();
    CPlayer::Get(1)->ScenarioDefinition().iRace = 0;
    CAutoMatch automatch;
    CAutoMatchTeamRoom room(automatch, nullptr);
    const std::string password = "k3Q9zT0aWm7Lr2Xb5Nc8Vd1Ye4Uf6G";
    CHILD_CHECK(room.Open("Alda", "##Team##Alda_1", password) == 0u);
    CStagingRoomMgr* mgr = PeekStagingRoomMgr();
    CHILD_CHECK(mgr != nullptr && mgr == room.Manager());
    CHILD_CHECK(mgr->Transport().GetPort() == port);
    CHILD_CHECK(mgr->m_pRoom != nullptr && mgr->m_pRoom->IsHost());
    CHILD_CHECK(room.IsOpen() && room.IsHost());
    CHILD_CHECK(mgr->m_strGameName == "##Team##Alda_1");
    CHILD_CHECK(mgr->m_iMaxPlayers == kAutoMatchTeamMembersMax);
    CHILD_CHECK(mgr->RoomPassword() == password);
    CHILD_CHECK(mgr->CountPlayers() == 1);
    CHILD_CHECK(std::string(mgr->Player(mgr->LocalSlot())->GetName()) == "Alda");
    // A member joins with the password and picks his race.
    DWORD now = GetTickCount();
    SStagingSide member(&now, "Bera", true);
    CHILD_CHECK(member.mgr.OpenTransport(0) == 0u);
    CHILD_CHECK(member.mgr.SetRoomPassword(password));
    CHILD_CHECK(member.mgr.JoinRoom(("127.0.0.1:" + std::to_string(port)).c_str(), nullptr) == 0u);
    auto pump = [&](const std::function<bool()>& done) {
      for (int i = 0; i < 2000 && !done(); ++i) {
        now = GetTickCount();
        mgr->Think();
        member.mgr.Think();
        usleep(1000);
      }
      return done();
    };
    CHILD_CHECK(pump([&] { return member.Has("result 00000000"); }));
    CHILD_CHECK(mgr->CountPlayers() == 2);
    const int slot = member.mgr.LocalSlot();
    CHILD_CHECK(slot > 0);
    member.mgr.SendPlayerKey(member.mgr.Player(slot), RoomKeys::kNation, "%d", 2);
    CHILD_CHECK(pump([&] { return mgr->PlayerKeyText(slot, RoomKeys::kNation) == "2"; }));
    room.Close();
    CHILD_CHECK(mgr->m_pRoom == nullptr && !room.IsOpen());
    CHILD_CHECK(mgr->RoomPassword().empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
