// The lobby service's automatch teams: a leader's team room, invitations
// pushed to the invited player's own session, an acceptance that hands out
// the room's address and password only to the invited account, kicks and
// leaving by the leader alone, four members at most, and a team that ends
// with its leader's session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyAutoMatch.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"
#include "tools/lobbyd/LobbyTeams.h"

namespace {

// Sent bare, since hex digits need no escape. The bad-room test takes this value as the good one
// and shows that both a two-digit value and this one with a single digit added are refused.
const char kTeamPrivate[] = "c0a8010722ab0000000000000000000000000000000000ff";
// Thirty letters and digits. The bad-room test cuts or lengthens it by one character, or swaps one
// for an escaped hyphen, and expects a refusal each time, so a replacement must keep this length
// and alphabet.
const char kTeamPassword[] = "Q7wz0KfT3mB9xR2pL5vN8cY1hJ4sD6";
// The room "##Team##Alda_1" as its field carries it.
const char kTeamRoomField[] = "%23%23Team%23%23Alda%5f1";

// Five accounts and the tables that all sessions of a test share. The sessions are locals of each
// test body, so they are destroyed before the fixture's store, hub and teams, which they use until
// their end.
class LobbydTeamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Links the teams to automatch, so that one leader's search stands for his whole team, as the
    // test of two matched teams expects.
    m_AutoMatch.AttachTeams(&m_Teams);
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    // The order matters: ids are given in turn, so Alda is profile 1, Bera 2, Cato 3 and Dara 4 in
    // the expected events.
    for (const char* nick : {"Alda", "Bera", "Cato", "Dara", "Emon"}) {
      std::string lower = nick;
      // Lowers only the first letter, "Alda" to "alda". It needs a nick that begins with A to Z
      // and is lower-case after that.
      lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
      ASSERT_EQ(m_Store.AddAccount(nick, lower + "@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    }
  }
  // Builds a session on the shared tables and logs it in. The peer is the address later handed out
  // for a room or a match. A failed login is reported but the session is still returned, because
  // the ASSERT macros can't be used in a function that returns a value.
  std::unique_ptr<CLobbySession> Session(const std::string& nick, const char* peer) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config, &m_Hub);
    session->AttachGames(m_Games, peer);
    session->AttachTeams(m_Teams);
    session->AttachAutoMatch(m_AutoMatch);
    std::string lower = nick;
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    // Builds the same lower-case e-mail as SetUp, with its "@" escaped as %40.
    const std::string answer = Ask(*session, "LOGIN nick=" + nick + "&email=" + lower + "%40example.org&pass=riverstone");
    EXPECT_EQ(answer.compare(0, 9, "OK LOGIN "), 0) << answer;
    // Drops whatever the login queued, so that a test sees only the events of its own requests.
    Events(*session);
    return session;
  }
  // Moves the one shared clock on by 100 ms before each request, the first being at 1100, so that
  // long tests stay within the request rate. The close flag is dropped, as no team test looks at
  // it.
  std::string Ask(CLobbySession& session, const std::string& line) {
    bool close = false;
    return session.Handle(line, m_uNow += 100, close);
  }
  // Empties the session's queue. A comparison with its result therefore covers everything queued
  // since the last call and nothing from before it.
  static std::vector<std::string> Events(CLobbySession& session) {
    std::vector<std::string> out;
    std::string line;
    while (session.TakeEvent(line)) out.push_back(line);
    return out;
  }
  std::string Create(CLobbySession& session) {
    return Ask(session, std::string("TEAMCREATE room=") + kTeamRoomField + "&port=8871&private=" + kTeamPrivate +
                            "&password=" + kTeamPassword);
  }
  // The leader invites the nick and that player accepts.
  void Join(CLobbySession& leader, CLobbySession& member, const std::string& nick) {
    // Team 1 is fixed in the acceptance below, so this helper serves only the first team made in a
    // test; others are joined by hand. It empties the queues of the leader and the new member
    // alone: members who joined earlier keep their TEAMJOIN event.
    ASSERT_EQ(Ask(leader, "TEAMINV nick=" + nick), "OK TEAMINV nick=" + nick);
    ASSERT_EQ(Ask(member, "TEAMACCEPT team=1").substr(0, 13), "OK TEAMACCEPT");
    Events(leader);
    Events(member);
  }
  // Members are destroyed in reverse order, so the store goes before the folder that holds its
  // database.
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  CLobbyHub m_Hub;
  CLobbyGames m_Games;
  CLobbyTeams m_Teams;
  CLobbyAutoMatch m_AutoMatch;
  std::uint64_t m_uNow = 1000;
};

// Follows one invitation from the team's creation to the kick, checking after each step both the
// answer and what the other session is told.
TEST_F(LobbydTeamsTest, AnInvitationAcceptedThenTheMemberKicked) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  EXPECT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  // The nick is matched without regard to case and answered in the account's own spelling.
  EXPECT_EQ(Ask(*alda, "TEAMINV nick=bera"), "OK TEAMINV nick=Bera");
  // Hand-made: what the invited player's session is told, without the
  // room's address or password.
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{std::string("EV INVTEAM team=1&nick=Alda&profile=1&room=") +
                                                     kTeamRoomField}));
  // Only this answer carries the address and the secrets. The address is the peer of Alda's
  // session with her port from TEAMCREATE, its dots and colon escaped as %2e and %3a.
  EXPECT_EQ(Ask(*bera, "TEAMACCEPT team=1"),
            std::string("OK TEAMACCEPT team=1&room=") + kTeamRoomField +
                "&nick=Alda&addr=192%2e0%2e2%2e7%3a8871&private=" + kTeamPrivate + "&password=" + kTeamPassword);
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Bera&profile=2"}));
  // The new member hears of the members before him.
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Alda&profile=1"}));
  // The leader comes first, then the members in the order they joined. A member's session finds
  // the same team as the leader's.
  EXPECT_EQ(m_Teams.MembersOf(bera.get()), (std::vector<std::string>{"Alda", "Bera"}));
  // The invitation is used up.
  EXPECT_EQ(Ask(*bera, "TEAMACCEPT team=1").substr(0, 12), "ERR 8004A04F");
  EXPECT_EQ(Ask(*alda, "TEAMKICK nick=Bera"), "OK TEAMKICK nick=Bera");
  // The kicked player gets TEAMKICK with a reason. Those who remain would get TEAMLEFT instead, as
  // a later test shows.
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMKICK team=1&reason=8004a010"}));
  // The team lives on with its leader alone.
  EXPECT_EQ(m_Teams.MembersOf(alda.get()), (std::vector<std::string>{"Alda"}));
  EXPECT_TRUE(m_Teams.MembersOf(bera.get()).empty());
}

// No request names its sender, so each refusal must follow from the session that sent it. The same
// words are therefore tried from different sessions and in different states of the team.
TEST_F(LobbydTeamsTest, RequestsAreAuthorisedByTheSessionsOwnAccount) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  struct SCase {
    CLobbySession* session;
    std::string line;
    const char* code;
  };
  // Before any team.
  const SCase before[] = {
      {alda.get(), "TEAMINV nick=Bera", "ERR 8004A06A"},
      {alda.get(), "TEAMKICK nick=Bera", "ERR 8004A06A"},
      {alda.get(), "TEAMLEAVE", "ERR 8004A06C"},
      {bera.get(), "TEAMACCEPT team=1", "ERR 8004A04F"},
  };
  // Twelve characters are "ERR " and the eight of the code; any text after them is not compared.
  for (const SCase& c : before) EXPECT_EQ(Ask(*c.session, c.line).substr(0, 12), c.code) << c.line;
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  ASSERT_EQ(Ask(*alda, "TEAMINV nick=Bera"), "OK TEAMINV nick=Bera");
  // Accepting a well-formed team number without an invitation gives one code, while 0 and the
  // leading zero of 01 are refused as bad fields with another. An unknown nick and an account
  // without a session share a code, so the answer doesn't tell them apart.
  const SCase cases[] = {
      // Only the invited account accepts.
      {cato.get(), "TEAMACCEPT team=1", "ERR 8004A04F"},
      {bera.get(), "TEAMACCEPT team=2", "ERR 8004A04F"},
      {alda.get(), "TEAMINV nick=Alda", "ERR 8004A047"},
      {alda.get(), "TEAMINV nick=Nobody", "ERR 8004A04D"},
      // Dara has an account but no session.
      {alda.get(), "TEAMINV nick=Dara", "ERR 8004A04D"},
      {alda.get(), "TEAMKICK nick=Cato", "ERR 8004A06C"},
      {alda.get(), "TEAMKICK nick=Alda", "ERR 8004A06C"},
      {bera.get(), "TEAMINV nick=Cato", "ERR 8004A06A"},
      {bera.get(), "TEAMACCEPT team=0", "ERR 8004A047"},
      {bera.get(), "TEAMACCEPT team=01", "ERR 8004A047"},
  };
  for (const SCase& c : cases) EXPECT_EQ(Ask(*c.session, c.line).substr(0, 12), c.code) << c.line;
  // Bera still holds the invitation from above, so this also shows that inviting a waiting player
  // again is answered with OK.
  Join(*alda, *bera, "Bera");
  // A member neither invites nor kicks.
  EXPECT_EQ(Ask(*bera, "TEAMINV nick=Cato").substr(0, 12), "ERR 8004A06A");
  EXPECT_EQ(Ask(*bera, "TEAMKICK nick=Alda").substr(0, 12), "ERR 8004A06A");
  // Inviting someone already in the team gets the code that inviting oneself got.
  EXPECT_EQ(Ask(*alda, "TEAMINV nick=Bera").substr(0, 12), "ERR 8004A047");
  EXPECT_EQ(m_Teams.MembersOf(alda.get()), (std::vector<std::string>{"Alda", "Bera"}));
  // Before a login: refused.
  CLobbySession stranger(m_Store, m_Config, &m_Hub);
  // Teams are attached but nobody has logged in, so the code shows that the login is checked
  // before the membership.
  stranger.AttachTeams(m_Teams);
  EXPECT_EQ(Ask(stranger, "TEAMLEAVE").substr(0, 12), "ERR 8004A043");
}

// Each case spoils one field and leaves the others good, so a refusal can only come from that
// field.
TEST_F(LobbydTeamsTest, BadTeamRoomsAreRefused) {
  auto alda = Session("Alda", "192.0.2.7");
  const std::string room = std::string("room=") + kTeamRoomField;
  const std::string port = "&port=8871";
  const std::string priv = std::string("&private=") + kTeamPrivate;
  const std::string pass = std::string("&password=") + kTeamPassword;
  // One byte past the limit, and below it a name exactly at the limit, which must be taken.
  const std::string longRoom(kLobbyTeamRoomMax + 1, 'r');
  const std::string fullRoom(kLobbyTeamRoomMax, 'r');
  const std::string cases[] = {
      "port=8871" + priv + pass,
      "room=" + longRoom + port + priv + pass,
      "room=a%01b" + port + priv + pass,
      room + "&port=0" + priv + pass,
      room + "&port=65536" + priv + pass,
      room + priv + pass,
      room + port + "&private=00" + pass,
      room + port + priv + "0" + pass,
      room + port + priv + "&password=" + std::string(kTeamPassword).substr(1),
      room + port + priv + pass + "A",
      room + port + priv + "&password=" + std::string(kTeamPassword).substr(1) + "%2d",
  };
  // The last case drops one character and adds an escaped hyphen: decoded, it has the right length
  // again, so only the hyphen can be the cause of the refusal.
  for (const std::string& fields : cases) EXPECT_EQ(Ask(*alda, "TEAMCREATE " + fields).substr(0, 12), "ERR 8004A047") << fields;
  // A refusal leaves no team and uses up no number: the first good request below still gets team
  // 1.
  EXPECT_EQ(m_Teams.TeamCount(), 0u);
  // At the limits.
  EXPECT_EQ(Ask(*alda, "TEAMCREATE room=" + fullRoom + "&port=65535" + priv + pass), "OK TEAMCREATE team=1");
  // A second team replaces the leader's first.
  EXPECT_EQ(Ask(*alda, "TEAMCREATE room=r&port=1" + priv + pass), "OK TEAMCREATE team=2");
  // The number went on to 2 while the count stayed at 1, so a replaced team's number is not given
  // out again.
  EXPECT_EQ(m_Teams.TeamCount(), 1u);
}

// The limit counts the leader and is checked twice, at the invitation and at the acceptance,
// because several invitations can be open for one last place.
TEST_F(LobbydTeamsTest, FourMembersAtMost) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  auto dara = Session("Dara", "192.0.2.13");
  auto emon = Session("Emon", "192.0.2.15");
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  Join(*alda, *bera, "Bera");
  Join(*alda, *cato, "Cato");
  // Emon is invited while there is room, but the fourth place goes first.
  ASSERT_EQ(Ask(*alda, "TEAMINV nick=Emon"), "OK TEAMINV nick=Emon");
  Join(*alda, *dara, "Dara");
  // Alda, Bera, Cato and Dara fill the four places.
  EXPECT_EQ(m_Teams.MembersOf(alda.get()).size(), kLobbyTeamMembersMax);
  // Refused for want of room. The invitation is not used up by this, which the acceptance further
  // down relies on.
  EXPECT_EQ(Ask(*emon, "TEAMACCEPT team=1").substr(0, 12), "ERR 8004A06B");
  EXPECT_EQ(Ask(*alda, "TEAMINV nick=Emon").substr(0, 12), "ERR 8004A06B");
  EXPECT_TRUE(m_Teams.MembersOf(emon.get()).empty());
  // A place freed: Emon's invitation still stands.
  ASSERT_EQ(Ask(*dara, "TEAMLEAVE"), "OK TEAMLEAVE");
  // Join emptied Alda's queue and Emon's refusals added nothing to it, so Dara's leaving is the
  // only event.
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMLEFT team=1&nick=Dara&profile=4"}));
  EXPECT_EQ(Ask(*emon, "TEAMACCEPT team=1").substr(0, 13), "OK TEAMACCEPT");
  // Emon goes to the end of the list.
  EXPECT_EQ(m_Teams.MembersOf(alda.get()), (std::vector<std::string>{"Alda", "Bera", "Cato", "Emon"}));
}

// Covers three ways out of a team: a member's lost connection, the leader's session being
// destroyed, and an acceptance into another team.
TEST_F(LobbydTeamsTest, ATeamEndsWithItsLeadersSession) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  Join(*alda, *bera, "Bera");
  Join(*alda, *cato, "Cato");
  // A member's connection ends: the others are told.
  cato->Disconnected();
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMLEFT team=1&nick=Cato&profile=3"}));
  // The leader's connection ends: the team does, and its members hear.
  alda.reset();
  // Bera's queue was last emptied when he joined, so it still holds Cato's arrival before the two
  // later events. The destroyed session alone ends the team; Alda sends no TEAMLEAVE.
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Cato&profile=3",
                                                     "EV TEAMLEFT team=1&nick=Cato&profile=3", "EV TEAMEND team=1"}));
  EXPECT_EQ(m_Teams.TeamCount(), 0u);
  EXPECT_EQ(Ask(*bera, "TEAMLEAVE").substr(0, 12), "ERR 8004A06C");
  // Joining another team leaves the first.
  auto dara = Session("Dara", "192.0.2.13");
  ASSERT_EQ(Create(*bera), "OK TEAMCREATE team=2");
  ASSERT_EQ(Create(*dara), "OK TEAMCREATE team=3");
  ASSERT_EQ(Ask(*dara, "TEAMINV nick=Bera"), "OK TEAMINV nick=Bera");
  // Twenty characters reach to the end of "team=3", leaving out the room's fields.
  EXPECT_EQ(Ask(*bera, "TEAMACCEPT team=3").substr(0, 20), "OK TEAMACCEPT team=3");
  // Bera led team 2, so his move ended it and only Dara's team is left.
  EXPECT_EQ(m_Teams.TeamCount(), 1u);
  EXPECT_EQ(m_Teams.MembersOf(bera.get()), (std::vector<std::string>{"Dara", "Bera"}));
}

TEST_F(LobbydTeamsTest, MembersHearOfEachOtherAndTheirLinesRacesAndMaps) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  Join(*alda, *bera, "Bera");
  ASSERT_EQ(Ask(*alda, "TEAMINV nick=Cato"), "OK TEAMINV nick=Cato");
  // Drops the invitation's own event, so that the next check sees only what the acceptance brings.
  Events(*cato);
  ASSERT_EQ(Ask(*cato, "TEAMACCEPT team=1").substr(0, 13), "OK TEAMACCEPT");
  // The newcomer gets one TEAMJOIN for each member already there, in member order, while each of
  // them gets one about him.
  EXPECT_EQ(Events(*cato), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Alda&profile=1",
                                                     "EV TEAMJOIN team=1&nick=Bera&profile=2"}));
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Cato&profile=3"}));
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMJOIN team=1&nick=Cato&profile=3"}));
  // A line, a race and (the leader's) maps reach every other member.
  EXPECT_EQ(Ask(*bera, "TEAMSAY text=ready+now"), "OK TEAMSAY");
  EXPECT_EQ(Ask(*cato, "TEAMRACE race=%2d1"), "OK TEAMRACE race=%2d1");
  // 4294967295 is the largest unsigned 32-bit number and must pass unchanged.
  EXPECT_EQ(Ask(*alda, "TEAMMAPS maps=4294967295"), "OK TEAMMAPS maps=4294967295");
  // Each queue lacks its owner's own request: Alda sees Bera's line and Cato's race but not her
  // maps.
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMSAY team=1&nick=Bera&text=ready+now",
                                                     "EV TEAMRACE team=1&nick=Cato&race=%2d1"}));
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMRACE team=1&nick=Cato&race=%2d1",
                                                     "EV TEAMMAPS team=1&maps=4294967295"}));
  EXPECT_EQ(Events(*cato), (std::vector<std::string>{"EV TEAMSAY team=1&nick=Bera&text=ready+now",
                                                     "EV TEAMMAPS team=1&maps=4294967295"}));
  // The leader kicks Cato: Bera hears that he left.
  ASSERT_EQ(Ask(*alda, "TEAMKICK nick=Cato"), "OK TEAMKICK nick=Cato");
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMLEFT team=1&nick=Cato&profile=3"}));
  EXPECT_EQ(Events(*cato), (std::vector<std::string>{"EV TEAMKICK team=1&reason=8004a010"}));
  // Out of the team now.
  EXPECT_EQ(Ask(*cato, "TEAMSAY text=hello").substr(0, 12), "ERR 8004A06C");
}

// Bera is a member, Alda the leader and Cato outside the team, so each request is tried with bad
// values and from a sender who may not make it.
TEST_F(LobbydTeamsTest, BadTeamLinesRacesAndMapsAreRefused) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  Join(*alda, *bera, "Bera");
  const std::string longest(kLobbyTeamSayMax, 't');
  struct SCase {
    CLobbySession* session;
    std::string line;
    const char* answer;
  };
  // For a race, 2 is taken and 3 refused, and -2 is refused where the test above has -1 taken.
  // Maps run from 0 to 4294967295, and one more is refused. Leading zeros are refused in both. For
  // good maps the member and the outsider get the same code.
  const SCase cases[] = {
      {bera.get(), "TEAMSAY text=" + longest, "OK TEAMSAY"},
      {bera.get(), "TEAMSAY text=" + longest + "t", "ERR 8004A047"},
      {bera.get(), "TEAMSAY", "ERR 8004A047"},
      {bera.get(), "TEAMSAY text=a%0db", "ERR 8004A047"},
      {bera.get(), "TEAMSAY text=a%7fb", "ERR 8004A047"},
      {cato.get(), "TEAMSAY text=hello", "ERR 8004A06C"},
      {bera.get(), "TEAMRACE race=2", "OK TEAMRACE"},
      {bera.get(), "TEAMRACE race=3", "ERR 8004A047"},
      {bera.get(), "TEAMRACE race=%2d2", "ERR 8004A047"},
      {bera.get(), "TEAMRACE race=00", "ERR 8004A047"},
      {bera.get(), "TEAMRACE", "ERR 8004A047"},
      {cato.get(), "TEAMRACE race=0", "ERR 8004A06C"},
      {alda.get(), "TEAMMAPS maps=0", "OK TEAMMAPS"},
      {alda.get(), "TEAMMAPS maps=4294967296", "ERR 8004A047"},
      {alda.get(), "TEAMMAPS maps=01", "ERR 8004A047"},
      {alda.get(), "TEAMMAPS maps=%2d1", "ERR 8004A047"},
      {alda.get(), "TEAMMAPS", "ERR 8004A047"},
      {bera.get(), "TEAMMAPS maps=3", "ERR 8004A06A"},
      {cato.get(), "TEAMMAPS maps=3", "ERR 8004A06A"},
  };
  for (const SCase& c : cases) {
    const std::string answer = Ask(*c.session, c.line);
    // Compares only as many characters as are expected, since a good race or maps answer goes on
    // with its value.
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.line;
  }
  // The refused ones told nobody anything; the three taken reached Alda
  // (the line, the race) and Bera (the maps).
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{"EV TEAMSAY team=1&nick=Bera&text=" + longest,
                                                     "EV TEAMRACE team=1&nick=Bera&race=2"}));
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{"EV TEAMMAPS team=1&maps=0"}));
  EXPECT_TRUE(Events(*cato).empty());
}

// Only the leaders search; their members are carried along and get the match event without asking
// for anything.
TEST_F(LobbydTeamsTest, TheMembersOfTwoMatchedTeamsJoinTheFirstLeadersGame) {
  auto alda = Session("Alda", "192.0.2.7");
  auto bera = Session("Bera", "192.0.2.9");
  auto cato = Session("Cato", "192.0.2.11");
  auto dara = Session("Dara", "192.0.2.13");
  ASSERT_EQ(Create(*alda), "OK TEAMCREATE team=1");
  Join(*alda, *bera, "Bera");
  ASSERT_EQ(Create(*cato), "OK TEAMCREATE team=2");
  // Written out by hand because Join always accepts team 1.
  ASSERT_EQ(Ask(*cato, "TEAMINV nick=Dara"), "OK TEAMINV nick=Dara");
  ASSERT_EQ(Ask(*dara, "TEAMACCEPT team=2").substr(0, 13), "OK TEAMACCEPT");
  Events(*cato);
  Events(*dara);
  const std::string tail = std::string("&race=%2d1&level=1&port=8871&private=") + kTeamPrivate;
  // The maps are bit sets. 6 is binary 0110 and Cato's 12 is 1100, so the one shared bit is bit 2,
  // hence map=2 in the event.
  EXPECT_EQ(Ask(*alda, "AMSEARCH mode=5&maps=6" + tail), "OK AMSEARCH search=1");
  // A search without a partner tells the members nothing.
  EXPECT_TRUE(Events(*bera).empty());
  EXPECT_EQ(Ask(*cato, "AMSEARCH mode=5&maps=12" + tail), "OK AMSEARCH search=2");
  // The host field follows: 1 for Alda, who searched first, and 0 for the three others.
  const std::string head = "EV MATCH match=1&mode=5&map=2&host=";
  const std::string rest = std::string("&players=4&nick=Alda&addr=192%2e0%2e2%2e7%3a8871&private=") + kTeamPrivate;
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{head + "1" + rest}));
  // The members and the other leader join Alda's game.
  for (CLobbySession* other : {bera.get(), cato.get(), dara.get()})
    EXPECT_EQ(Events(*other), (std::vector<std::string>{head + "0" + rest}));
}

}  // namespace
