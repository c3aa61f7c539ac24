// The automatch teams' messages on the client: the invitation, the
// accepted team room and the team's news read from hand-made lines (and
// the ones refused), the team room's name and password, the lobby handing
// the team lines to their own listeners, and two players forming a team
// through our lobby service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetAddress.h"
#include "net/NetSystem.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbydAccounts.h"

using CTeamLobby = NGameNet::CLobby;

namespace {

// Forty-eight hex digits, read back as 24 bytes. Both ends are non-zero, so a read that is shifted
// or cut short shows at index 0 or 23.
const char kTeamBlock[] = "c0a8010722ab0000000000000000000000000000000000ff";
// Thirty letters and digits. The refused lines of the team room's test are made from it by taking
// one character away, adding one, or putting a hyphen at the end.
const char kTeamPass[] = "Q7wz0KfT3mB9xR2pL5vN8cY1hJ4sD6";

// Parses a line that must be well formed. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot stand in a function that returns one; after a failed parse the
// test goes on with whatever the parser left in the line.
SLobbyLine TeamLine(const std::string& text) {
  SLobbyLine line;
  EXPECT_EQ(ParseLobbyAnswer(text, line), 0u) << text;
  return line;
}

// Goes through the invitation's fields at their limits and one step past them. Each refused line
// still parses as a lobby line, so the refusal comes from AutoMatchReadInvitation and not from the
// parser.
TEST(AutoMatchTeamMessages, TheInvitation) {
  SAutoMatchInvitation read;
  // The values are percent-encoded: %23 is a number sign and %5f an underscore. The %08 inside the
  // nick is a control byte, which the reader removes, so "Al%08da" is read as "Alda".
  ASSERT_TRUE(AutoMatchReadInvitation(TeamLine("EV INVTEAM team=3&nick=Al%08da&profile=7&room=%23%23Team%23%23Alda%5f1"), read));
  EXPECT_EQ(read.uTeam, 3u);
  EXPECT_EQ(read.strLeader, "Alda");
  EXPECT_EQ(read.dwLeaderProfile, 7u);
  EXPECT_EQ(read.strRoom, "##Team##Alda_1");
  const std::string room60(60, 'r');
  // The largest values taken: a team number of 2^53 (9007199254740992), a profile of 2^31 - 1 and
  // a room name of 60 characters. One more in any of the three is refused below.
  EXPECT_TRUE(AutoMatchReadInvitation(TeamLine("EV INVTEAM team=9007199254740992&nick=A&profile=2147483647&room=" + room60), read));
  // Each line spoils one thing: a team number of 0, above 2^53 or with a leading zero; a nick that
  // is empty or holds nothing but control bytes; a profile of 0 or 2^31; no room; another event's
  // name; an answer's verb in place of an event's.
  const char* refused[] = {
      "EV INVTEAM team=0&nick=Alda&profile=7&room=r",
      "EV INVTEAM team=9007199254740993&nick=Alda&profile=7&room=r",
      "EV INVTEAM team=03&nick=Alda&profile=7&room=r",
      "EV INVTEAM team=3&nick=%01%02&profile=7&room=r",
      "EV INVTEAM team=3&nick=&profile=7&room=r",
      "EV INVTEAM team=3&nick=Alda&profile=0&room=r",
      "EV INVTEAM team=3&nick=Alda&profile=2147483648&room=r",
      "EV INVTEAM team=3&nick=Alda&profile=7",
      "EV TEAMJOIN team=3&nick=Alda&profile=7&room=r",
      "OK INVTEAM team=3&nick=Alda&profile=7&room=r",
  };
  for (const char* text : refused) EXPECT_FALSE(AutoMatchReadInvitation(TeamLine(text), read)) << text;
  // A nick of 31 characters is refused whole, not cut to fit.
  EXPECT_FALSE(AutoMatchReadInvitation(TeamLine("EV INVTEAM team=3&nick=" + std::string(31, 'n') + "&profile=7&room=r"), read));
  EXPECT_FALSE(AutoMatchReadInvitation(TeamLine("EV INVTEAM team=3&nick=A&profile=7&room=" + room60 + "r"), read));
}

// Reads the answer that lets a member into the team room. Address, private block and password must
// all be present and exact, since a partly read room would be of no use to the member who has to
// join it.
TEST(AutoMatchTeamMessages, TheAcceptedTeamRoom) {
  // The part shared by the good line and the first six refused ones; the private block and the
  // password are appended by each case, so that either can be left out or altered. In the address
  // %2e is a dot and %3a a colon.
  const std::string head = "OK TEAMACCEPT team=1&room=%23%23Team%23%23Alda%5f1&nick=Alda&addr=192%2e0%2e2%2e7%3a8871";
  SAutoMatchTeamRoom read;
  ASSERT_TRUE(AutoMatchReadTeamRoom(TeamLine(head + "&private=" + kTeamBlock + "&password=" + kTeamPass), read));
  EXPECT_EQ(read.uTeam, 1u);
  EXPECT_EQ(read.strRoom, "##Team##Alda_1");
  EXPECT_EQ(read.strLeader, "Alda");
  EXPECT_EQ(read.strAddress, "192.0.2.7:8871");
  // The hex digits are taken in pairs: the first pair, "c0", becomes byte 0 and the last, "ff",
  // byte 23.
  EXPECT_EQ(read.privateAddress[0], 0xC0);
  EXPECT_EQ(read.privateAddress[23], 0xFF);
  EXPECT_EQ(read.strPassword, kTeamPass);
  const std::string pass = std::string("&password=") + kTeamPass;
  const std::string block = std::string("&private=") + kTeamBlock;
  // The passwords refused are a missing one, one of 29 characters, one of 31, and one of the right
  // length that ends in a hyphen (%2d). Then come a private block of one byte and one with a digit
  // that is not hex, port 0, an address of three parts, no address, a team that is no number, and
  // another answer's name.
  const std::string refused[] = {
      head + block,
      head + block + "&password=" + std::string(kTeamPass).substr(1),
      head + block + pass + "x",
      head + block + "&password=" + std::string(kTeamPass).substr(1) + "%2d",
      head + "&private=00" + pass,
      head + block.substr(0, block.size() - 1) + "g" + pass,
      "OK TEAMACCEPT team=1&room=r&nick=Alda&addr=192%2e0%2e2%2e7%3a0" + block + pass,
      "OK TEAMACCEPT team=1&room=r&nick=Alda&addr=192%2e0%2e2%3a80" + block + pass,
      "OK TEAMACCEPT team=1&room=r&nick=Alda" + block + pass,
      "OK TEAMACCEPT team=x&room=r&nick=Alda&addr=1%2e2%2e3%2e4%3a80" + block + pass,
      "OK TEAMINV team=1&room=r&nick=Alda&addr=1%2e2%2e3%2e4%3a80" + block + pass,
  };
  for (const std::string& text : refused) EXPECT_FALSE(AutoMatchReadTeamRoom(TeamLine(text), read)) << text;
}

// One reader serves all the team's events and tells them apart by the line's name, so each kind is
// tried both with good fields and with bad ones.
TEST(AutoMatchTeamMessages, TheTeamsNews) {
  // What a line should give. The fields after "read" count only for lines that are accepted; for a
  // refused line they are fillers.
  struct SCase {
    const char* text;
    bool read;
    EAutoMatchTeamNews kind;
    const char* nick;
    DWORD profile;
    DWORD reason;
  };
  // The limits tried: a kick's reason is exactly eight hex digits; a race runs from -1 (%2d1) to
  // 2; a map mask is a plain decimal of 32 bits, so 4294967295 is read while 4294967296 and 07 are
  // refused. A spoken text may lose its line feed, but one that is empty after that is refused.
  const SCase cases[] = {
      {"EV TEAMJOIN team=1&nick=Bera&profile=2", true, EAutoMatchTeamNews::Joined, "Bera", 2, 0},
      {"EV TEAMLEFT team=1&nick=Bera&profile=2", true, EAutoMatchTeamNews::Left, "Bera", 2, 0},
      {"EV TEAMKICK team=1&reason=8004a010", true, EAutoMatchTeamNews::Kicked, "", 0, 0x8004A010u},
      {"EV TEAMEND team=1", true, EAutoMatchTeamNews::Ended, "", 0, 0},
      {"EV TEAMJOIN team=1&nick=Bera", false, EAutoMatchTeamNews::Joined, "", 0, 0},
      {"EV TEAMJOIN team=1&nick=%07&profile=2", false, EAutoMatchTeamNews::Joined, "", 0, 0},
      {"EV TEAMKICK team=1&reason=8004a01", false, EAutoMatchTeamNews::Kicked, "", 0, 0},
      {"EV TEAMKICK team=1&reason=8004a01x", false, EAutoMatchTeamNews::Kicked, "", 0, 0},
      {"EV TEAMEND team=0", false, EAutoMatchTeamNews::Ended, "", 0, 0},
      {"EV TEAMNEWS team=1", false, EAutoMatchTeamNews::Ended, "", 0, 0},
      {"OK TEAMEND team=1", false, EAutoMatchTeamNews::Ended, "", 0, 0},
      {"EV TEAMSAY team=1&nick=Bera&text=ready%0a", true, EAutoMatchTeamNews::Said, "Bera", 0, 0},
      {"EV TEAMSAY team=1&nick=Bera&text=%0a", false, EAutoMatchTeamNews::Said, "", 0, 0},
      {"EV TEAMSAY team=1&text=ready", false, EAutoMatchTeamNews::Said, "", 0, 0},
      {"EV TEAMRACE team=1&nick=Bera&race=%2d1", true, EAutoMatchTeamNews::Race, "Bera", 0, 0},
      {"EV TEAMRACE team=1&nick=Bera&race=2", true, EAutoMatchTeamNews::Race, "Bera", 0, 0},
      {"EV TEAMRACE team=1&nick=Bera&race=3", false, EAutoMatchTeamNews::Race, "", 0, 0},
      {"EV TEAMRACE team=1&nick=Bera&race=%2d2", false, EAutoMatchTeamNews::Race, "", 0, 0},
      {"EV TEAMRACE team=1&race=0", false, EAutoMatchTeamNews::Race, "", 0, 0},
      {"EV TEAMMAPS team=1&maps=4294967295", true, EAutoMatchTeamNews::Maps, "", 0, 0},
      {"EV TEAMMAPS team=1&maps=0", true, EAutoMatchTeamNews::Maps, "", 0, 0},
      {"EV TEAMMAPS team=1&maps=4294967296", false, EAutoMatchTeamNews::Maps, "", 0, 0},
      {"EV TEAMMAPS team=1&maps=07", false, EAutoMatchTeamNews::Maps, "", 0, 0},
  };
  for (const SCase& c : cases) {
    // A fresh result for each case: the checks for an empty nick and a zero profile or reason rely
    // on fields the event does not carry keeping their initial values, not those of the case
    // before.
    SAutoMatchTeamNews news;
    ASSERT_EQ(AutoMatchReadTeamNews(TeamLine(c.text), news), c.read) << c.text;
    // After a refusal nothing is said about the result's content, so it is not looked at.
    if (!c.read) continue;
    EXPECT_EQ(news.kind, c.kind) << c.text;
    EXPECT_EQ(news.uTeam, 1u) << c.text;
    EXPECT_EQ(news.strNick, c.nick) << c.text;
    EXPECT_EQ(news.dwProfile, c.profile) << c.text;
    EXPECT_EQ(news.dwReason, c.reason) << c.text;
  }
  // The texts, races and masks read.
  SAutoMatchTeamNews said;
  // A control byte in the middle of the text is taken out and the two halves close up: "re%01ady"
  // gives "ready".
  ASSERT_TRUE(AutoMatchReadTeamNews(TeamLine("EV TEAMSAY team=1&nick=Bera&text=re%01ady"), said));
  EXPECT_EQ(said.strText, "ready");
  // A text of exactly kAutoMatchTeamSayMax characters is taken; with one more the event is
  // refused, not shortened.
  ASSERT_TRUE(AutoMatchReadTeamNews(TeamLine("EV TEAMSAY team=1&nick=Bera&text=" + std::string(kAutoMatchTeamSayMax, 't')), said));
  EXPECT_FALSE(AutoMatchReadTeamNews(TeamLine("EV TEAMSAY team=1&nick=Bera&text=" + std::string(kAutoMatchTeamSayMax + 1, 't')), said));
  SAutoMatchTeamNews race;
  ASSERT_TRUE(AutoMatchReadTeamNews(TeamLine("EV TEAMRACE team=1&nick=Bera&race=%2d1"), race));
  EXPECT_EQ(race.iRace, -1);
  SAutoMatchTeamNews maps;
  // The largest mask has all 32 bits set, so it must be held unsigned to come back as 0xFFFFFFFF.
  ASSERT_TRUE(AutoMatchReadTeamNews(TeamLine("EV TEAMMAPS team=1&maps=4294967295"), maps));
  EXPECT_EQ(maps.dwMaps, 0xFFFFFFFFu);
}

TEST(AutoMatchTeamMessages, TheRoomsNameAndPassword) {
  EXPECT_EQ(AutoMatchTeamRoomName("Alda", 3), "##Team##Alda_3");
  // The nick is cut to 30 characters, so the number after it is kept whatever the nick's length.
  // Here the name has 8 + 30 + 3 = 41 characters, within the 60 that the invitation's reader
  // takes.
  EXPECT_EQ(AutoMatchTeamRoomName(std::string(40, 'n'), 12), "##Team##" + std::string(30, 'n') + "_12");
  // Collects the passwords made. A repeated one would not add an element, so a final size of 20
  // means that all 20 differ.
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    std::string password;
    ASSERT_TRUE(AutoMatchMakeTeamPassword(password));
    ASSERT_EQ(password.size(), kAutoMatchTeamPasswordBytes);
    // The ranges are written out in place of isalnum, whose answer depends on the locale. The
    // room's reader refuses a hyphen, so a password with other characters could be turned down by
    // the member's side.
    for (char c : password) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << password;
    made.insert(password);
  }
  EXPECT_EQ(made.size(), 20u);
}

// A team's member takes the match of a team mode that his leader's search
// made; anyone else takes no match he did not search for.
TEST(AutoMatchTeamMessages, AMemberTakesTheMatchOfHisLeadersSearch) {
  // Mode 5 is a team mode (its text key ends in "2v2Team"), and host=0 sends the player to someone
  // else's game. The cases below change one of the conditions at a time: the team room, the mode
  // or the host flag.
  const std::string match = std::string("EV MATCH match=4&mode=5&map=2&host=0&players=4&nick=Alda&addr=192%2e0%2e2%2e7%3a8871") +
                            "&private=" + kTeamBlock;
  const std::string accepted = std::string("OK TEAMACCEPT team=1&room=r&nick=Alda&addr=192%2e0%2e2%2e7%3a8871&private=") +
                               kTeamBlock + "&password=" + kTeamPass;
  struct SCase {
    const char* what;
    bool member;
    std::string line;
    int state;
  };
  const SCase cases[] = {
      {"a member, a team mode", true, match, kAutoMatchReady},
      {"no team", false, match, kAutoMatchIdle},
      {"a member, a mode of single players", true,
       std::string("EV MATCH match=4&mode=1&map=2&host=0&players=2&nick=Alda&addr=192%2e0%2e2%2e7%3a8871&private=") + kTeamBlock,
       kAutoMatchIdle},
      {"a member told to host", true,
       std::string("EV MATCH match=4&mode=5&map=2&host=1&players=4&nick=Alda&addr=192%2e0%2e2%2e7%3a8871&private=") + kTeamBlock,
       kAutoMatchIdle},
  };
  for (const SCase& c : cases) {
    // A new automatch for each case, with no lobby and no search of its own, so a state other than
    // idle can come only from the two lines handed to it.
    CAutoMatch automatch;
    const std::string key = "TEAMACCEPT";
    if (c.member) {
      const SLobbyLine line = TeamLine(accepted);
      // Stands in for the lobby, which hands its team listeners the key of the answered request
      // along with the line. The key is what marks this line as the answer to an acceptance.
      automatch.OnTeamLobbyLine(&key, &line);
      ASSERT_TRUE(automatch.HasTeamRoom()) << c.what;
    }
    const SLobbyLine line = TeamLine(c.line);
    // Handed over without a Search before it. No match set-up is installed either, so a match that
    // is taken goes straight to ready.
    automatch.OnLobbyLine(&line);
    EXPECT_EQ(automatch.GetState(), c.state) << c.what;
    if (c.state == kAutoMatchReady) {
      EXPECT_EQ(automatch.GetMode(), 5) << c.what;
      EXPECT_EQ(automatch.Found().strAddress, "192.0.2.7:8871") << c.what;
    }
  }
}

// Two players of our lobby service on loopback: Alda registers a team,
// invites Bera, Bera accepts and learns the room; Alda removes him.
class AutoMatchTeamServiceTest : public ::testing::Test {
 protected:
  // The console and its variables must exist before PointConsole sets them. Start returns a text,
  // empty on success, so a failure shows its reason in the test's output.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    LobbyRegisterConsoleVariables();
    ASSERT_EQ(m_Service.Start({"Alda", "Bera"}), "");
    m_Service.PointConsole();
  }
  // Runs after the test's own lobbies and automatches are destroyed, since those are locals of the
  // test body. The console goes last because the other steps may still need its variables.
  void TearDown() override {
    m_Service.Stop();
    SetLobbyMaker(nullptr);
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Steps both lobbies until the condition holds. It is tested before each step, so one that
  // already holds costs no wait, and once more after the last. With 2000 rounds of 5 ms a
  // condition that is not met gives up after at least ten seconds.
  template <class F>
  bool PumpUntil(CTeamLobby& a, CTeamLobby& b, F done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      // Both lobbies are stepped whichever one is awaited, because what one player hears often
      // depends on what the other has sent.
      a.Think();
      b.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  CLobbydAccounts m_Service;
};

// What one lobby's team listener heard: (key, the line's verb and name).
struct STeamHeard {
  // Filled in step with lines: keys[i] came with lines[i]. The key is the one given to SendRequest
  // for an answer and empty for an event.
  std::vector<std::string> keys;
  std::vector<SLobbyLine> lines;
  int matchLines = 0;
  INT OnTeam(const std::string* key, const SLobbyLine* line) {
    keys.push_back(*key);
    lines.push_back(*line);
    return 0;
  }
  INT OnMatch(const SLobbyLine*) { return ++matchLines, 0; }
  // Bound to this object's address, so the object has to stay where it is while the sink is in a
  // lobby's list.
  CEventSink<INT, const std::string*, const SLobbyLine*> sink{this, &STeamHeard::OnTeam};
  CEventSink<INT, const SLobbyLine*> matchSink{this, &STeamHeard::OnMatch};
  // Looks at the name alone, so an OK answer and an event of the same name both count. A refusal
  // does not: its name is the error code, as in "8004A06A".
  bool Has(const char* name) const {
    for (const SLobbyLine& line : lines)
      if (line.strName == name) return true;
    return false;
  }
  // Gives the first line of that name. The pointer goes into the vector and is invalid once
  // another line arrives, so it must be used before the next pump.
  const SLobbyLine* Find(const char* name) const {
    for (const SLobbyLine& line : lines)
      if (line.strName == name) return &line;
    return nullptr;
  }
};

TEST_F(AutoMatchTeamServiceTest, AnInvitationAcceptedAndTheMemberRemoved) {
  CTeamLobby alda;
  CTeamLobby bera;
  // Login only starts the login; requests have to wait until both lobbies report that they are
  // online.
  ASSERT_EQ(alda.Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
  ASSERT_EQ(bera.Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return alda.IsOnline() && bera.IsOnline(); }));
  STeamHeard leader;
  STeamHeard member;
  alda.m_OnTeamLine.Add(&leader.sink);
  bera.m_OnTeamLine.Add(&member.sink);
  alda.m_OnAutoMatchLine.Add(&leader.matchSink);
  bera.m_OnAutoMatchLine.Add(&member.matchSink);
  std::string password;
  ASSERT_TRUE(AutoMatchMakeTeamPassword(password));
  // The second argument is the key that comes back to the team listener with the answer, which is
  // how the answer is told from events.
  ASSERT_EQ(alda.SendRequest(FormatLobbyLine("TEAMCREATE", {{"room", AutoMatchTeamRoomName("Alda", 1)},
                                                            {"port", "8871"},
                                                            {"private", kTeamBlock},
                                                            {"password", password}}),
                             "TEAMCREATE"),
            0u);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return leader.Has("TEAMCREATE"); }));
  EXPECT_EQ(leader.keys.back(), "TEAMCREATE");
  ASSERT_EQ(alda.SendRequest("TEAMINV nick=Bera", "TEAMINV"), 0u);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return member.Has("INVTEAM"); }));
  SAutoMatchInvitation invitation;
  ASSERT_TRUE(AutoMatchReadInvitation(*member.Find("INVTEAM"), invitation));
  // The invitation was not asked for by Bera, so it comes with an empty key.
  EXPECT_EQ(member.keys.front(), "");
  EXPECT_EQ(invitation.strLeader, "Alda");
  EXPECT_EQ(invitation.strRoom, "##Team##Alda_1");
  ASSERT_EQ(bera.SendRequest("TEAMACCEPT team=" + std::to_string(invitation.uTeam), "TEAMACCEPT"), 0u);
  // The answer to Bera and the event to Alda travel on separate connections and may arrive in
  // either order, so both are awaited.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return member.Has("TEAMACCEPT") && leader.Has("TEAMJOIN"); }));
  SAutoMatchTeamRoom room;
  ASSERT_TRUE(AutoMatchReadTeamRoom(*member.Find("TEAMACCEPT"), room));
  EXPECT_EQ(room.strPassword, password);
  // The port is the 8871 that Alda gave with TEAMCREATE.
  EXPECT_EQ(room.strAddress, "127.0.0.1:8871");
  SAutoMatchTeamNews joined;
  ASSERT_TRUE(AutoMatchReadTeamNews(*leader.Find("TEAMJOIN"), joined));
  EXPECT_EQ(joined.strNick, "Bera");
  // A member removes nobody; the leader does.
  ASSERT_EQ(bera.SendRequest("TEAMKICK nick=Alda", "TEAMKICK"), 0u);
  // Bera has already heard the invitation and the acceptance, so lines is not empty and back() is
  // valid here.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return member.lines.back().strVerb == "ERR"; }));
  EXPECT_EQ(member.keys.back(), "TEAMKICK");
  EXPECT_EQ(member.lines.back().strName, "8004A06A");
  ASSERT_EQ(alda.SendRequest("TEAMKICK nick=Bera", "TEAMKICK"), 0u);
  // The earlier refusal does not satisfy this, since it is named by its code. Asking for the verb
  // EV makes sure that the last line is the event that is read next.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return member.Has("TEAMKICK") && member.lines.back().strVerb == "EV"; }));
  SAutoMatchTeamNews kicked;
  ASSERT_TRUE(AutoMatchReadTeamNews(member.lines.back(), kicked));
  EXPECT_EQ(kicked.dwReason, 0x8004A010u);
  // The team's lines never reach the match's listeners.
  EXPECT_EQ(leader.matchLines, 0);
  EXPECT_EQ(member.matchLines, 0);
  // The password travelled only in Bera's acceptance.
  for (const SLobbyLine& line : leader.lines)
    for (const auto& field : line.fields) EXPECT_NE(field.second, password) << line.strName;
}

// What an automatch told of its team.
struct STeamEvents {
  // Counts or records each team event, so a test can also see that an event came once and not
  // twice.
  int shown = 0;
  std::vector<DWORD> lost;
  std::vector<std::string> joined, left;
  INT OnShow() { return ++shown, 0; }
  INT OnLost(DWORD code) { return lost.push_back(code), 0; }
  INT OnJoined(const char* nick, DWORD) { return joined.push_back(nick), 0; }
  INT OnLeft(const char* nick, DWORD) { return left.push_back(nick), 0; }
  CEventSink<INT> showSink{this, &STeamEvents::OnShow};
  CEventSink<INT, DWORD> lostSink{this, &STeamEvents::OnLost};
  CEventSink<INT, const char*, DWORD> joinedSink{this, &STeamEvents::OnJoined};
  CEventSink<INT, const char*, DWORD> leftSink{this, &STeamEvents::OnLeft};
  void Listen(CAutoMatch& automatch) {
    automatch.m_OnShowTeamScreen.Add(&showSink);
    automatch.m_OnTeamRoomLost.Add(&lostSink);
    automatch.m_OnTeamPlayerJoined.Add(&joinedSink);
    automatch.m_OnTeamPlayerLeft.Add(&leftSink);
  }
};

TEST_F(AutoMatchTeamServiceTest, TwoAutomatchesFormATeamAndTheLeaderRemovesTheMember) {
  CTeamLobby alda;
  CTeamLobby bera;
  ASSERT_EQ(alda.Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
  ASSERT_EQ(bera.Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return alda.IsOnline() && bera.IsOnline(); }));
  CAutoMatch leader;
  CAutoMatch member;
  // The lobby is set before Begin, so that the automatch has a connection to work with when it
  // starts.
  leader.SetLobby(&alda);
  member.SetLobby(&bera);
  leader.Begin();
  member.Begin();
  STeamEvents heardLeader;
  STeamEvents heardMember;
  heardLeader.Listen(leader);
  heardMember.Listen(member);
  // Without a team room nobody is invited.
  EXPECT_EQ(leader.InviteToTeam("Bera"), kAutoMatchErrTeam);
  ASSERT_EQ(leader.CreateTeam(), 0u);
  // CreateTeam's 0 means that the request was sent; the room exists only once the service has
  // answered.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return leader.HasTeamRoom(); }));
  EXPECT_TRUE(leader.IsTeamLeader());
  EXPECT_EQ(leader.TeamRoom().strRoom, "##Team##Alda_1");
  EXPECT_EQ(leader.TeamRoom().strPassword.size(), kAutoMatchTeamPasswordBytes);
  ASSERT_EQ(leader.InviteToTeam("Bera"), 0u);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return !member.Invitations().empty(); }));
  EXPECT_EQ(member.Invitations()[0].strLeader, "Alda");
  // Only a kept invitation is accepted.
  EXPECT_EQ(member.AcceptTeamInvitation(member.Invitations()[0].uTeam + 1), kAutoMatchErrTeam);
  ASSERT_EQ(member.AcceptTeamInvitation(member.Invitations()[0].uTeam), 0u);
  // Two conditions again: Bera's room comes with the answer to the acceptance, while Alda's member
  // list grows with the join event.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return member.HasTeamRoom() && leader.TeamMembers().size() == 1; }));
  EXPECT_FALSE(member.IsTeamLeader());
  EXPECT_TRUE(member.Invitations().empty());
  EXPECT_EQ(heardMember.shown, 1);
  EXPECT_EQ(heardLeader.joined, (std::vector<std::string>{"Bera"}));
  // The member has the password from the service alone; it must equal the one the leader's
  // automatch made, or the member could not enter the room.
  EXPECT_EQ(member.TeamRoom().strPassword, leader.TeamRoom().strPassword);
  EXPECT_EQ(member.TeamRoom().strRoom, "##Team##Alda_1");
  EXPECT_EQ(member.TeamRoom().strAddress, "127.0.0.1:" + std::to_string(net_GamePort()));
  // A member neither invites nor removes.
  EXPECT_EQ(member.InviteToTeam("Alda"), kAutoMatchErrTeam);
  EXPECT_EQ(member.KickTeamMember("Alda"), kAutoMatchErrTeam);
  ASSERT_EQ(leader.KickTeamMember("Bera"), 0u);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return !member.HasTeamRoom(); }));
  // The reason carried by the service's kick event is passed on unchanged to the lost event.
  EXPECT_EQ(heardMember.lost, (std::vector<DWORD>{0x8004A010u}));
  // Losing the room also clears its password, while the leader's own room stays.
  EXPECT_TRUE(member.TeamRoom().strPassword.empty());
  EXPECT_TRUE(leader.HasTeamRoom());
  // The leader's list is not shortened by the call to KickTeamMember as far as this test assumes;
  // it waits for the list to empty and then expects one left event.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return leader.TeamMembers().empty(); }));
  EXPECT_EQ(heardLeader.left, (std::vector<std::string>{"Bera"}));
  leader.End();
  member.End();
  EXPECT_FALSE(leader.HasTeamRoom());
}

}  // namespace
