// The lobby service: its requests and refusals, its store (salted hashes,
// no password text, versioned schema), TLS on loopback with a certificate
// made at test time, the web page's session check, add-account's password
// from standard input, and a service killed amid concurrent account
// creations that restarts with every acknowledged account.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyServer.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"
#include "net/tests/LobbyTlsTestSupport.h"

// Passed to posix_spawn so that the started service inherits this environment. It must stay
// outside the unnamed namespace, or it would declare another variable than the C library's.
extern char** environ;

namespace {

// A store with the single account Alda, profile 1. Sessions made directly on it get no hub, so
// these tests look at answers and stored state and not at pushed events.
class LobbydSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    // Few hash rounds keep the many logins of these tests quick. Tests that recompute a hash must
    // use the same 10.
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
};

// Cuts "ERR 8004A043 ..." down to "8004A043". Any other answer comes back whole, so an unexpected
// success shows up in full in a failed comparison.
std::string Code(const std::string& answer) { return answer.compare(0, 4, "ERR ") == 0 ? answer.substr(4, 8) : answer; }

// One request for each case, on a session that has not logged in.
TEST_F(LobbydSessionTest, RequestsAndRefusals) {
  struct SCase {
    const char* what;
    std::string line;
    const char* answer;  // the whole answer, or an error's code
  };
  // A login that would succeed by itself, so that the fields added to it below are the sole reason
  // for their refusals.
  const std::string good = "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone";
  // A wrong password, an unknown nick and a wrong e-mail share one code, so the answer doesn't
  // tell which of them failed. Bad form, such as a lower-case verb, a cut escape or a repeated
  // field, has a code of its own, apart from that of a well-formed but unknown verb.
  const SCase cases[] = {
      {"a ping before the login", "PING", "OK PING"},
      {"unknown verb", "FETCH what=all", "8004A040"},
      {"lower-case verb", "ping", "8004A041"},
      {"bad escape", "LOGIN nick=Al%zza&pass=x", "8004A041"},
      {"escape cut short", "LOGIN nick=Alda&pass=x%4", "8004A041"},
      {"field without value mark", "LOGIN nick", "8004A041"},
      {"field twice", "LOGIN nick=a&nick=b", "8004A041"},
      {"empty body", "LOGIN ", "8004A041"},
      {"raw blank in a value", "LOGIN nick=a b", "8004A041"},
      {"status before the login", "STATUS status=1", "8004A043"},
      {"logout before the login", "LOGOUT", "8004A043"},
      {"chat password before the login", "CHAT", "8004A043"},
      {"presence before the login", "PRESENCE profile=1", "8004A043"},
      {"rooms before the login", "ROOMS", "8004A043"},
      {"profile before the login", "PROFILE profile=1", "8004A043"},
      {"friends before the login", "FRIENDS", "8004A043"},
      {"friend request before the login", "FREQ profile=1", "8004A043"},
      {"friend answer before the login", "FACCEPT profile=1&accept=1", "8004A043"},
      {"friend removal before the login", "FDEL profile=1", "8004A043"},
      {"friend message before the login", "FMSG profile=1&text=hi", "8004A043"},
      {"wrong password", "LOGIN nick=Alda&email=alda%40example.org&pass=riverstones", "8004A044"},
      {"unknown nick", "LOGIN nick=Brun&email=alda%40example.org&pass=riverstone", "8004A044"},
      {"another e-mail", "LOGIN nick=Alda&email=brun%40example.org&pass=riverstone", "8004A044"},
      {"no e-mail in the lobby's own login", "LOGIN nick=Alda&pass=riverstone", "8004A047"},
      {"creation not offered", good + "&create=1", "8004A048"},
      {"nick past 30", "LOGIN nick=" + std::string(31, 'n') + "&email=a%40b.c&pass=x", "8004A047"},
      {"password past 30", "LOGIN nick=Alda&email=a%40b.c&pass=" + std::string(31, 'p'), "8004A047"},
      {"country past 2", good + "&country=USA", "8004A047"},
  };
  for (const SCase& c : cases) {
    // A new session for each case keeps the request rate and any login state from passing from one
    // case to the next.
    CLobbySession session(m_Store, m_Config);
    bool close = false;
    const std::string answer = session.Handle(c.line, 0, close);
    const std::string expected = c.answer;
    // An expected text of eight characters is taken for a code and anything else for a whole
    // answer. "OK PING" has seven; a whole answer of just eight would be misread here.
    EXPECT_EQ(expected.size() == 8 ? Code(answer) : answer, expected) << c.what << ": " << answer;
    // A refusal neither ends the connection nor logs the session in.
    EXPECT_FALSE(close) << c.what;
    EXPECT_FALSE(session.LoggedIn()) << c.what;
  }
}

// The requests here all pass time 0, so the rate's allowance never refills: all of them together
// must fit into one burst.
TEST_F(LobbydSessionTest, ALoginGivesASessionWhoseStatusAndLogoutWork) {
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  SLobbyLine answer;
  // The nick and the e-mail are given in another case than they are stored in, and the login must
  // still succeed. The answer further down returns the stored spelling "Alda".
  ASSERT_EQ(ParseLobbyAnswer(session.Handle("LOGIN nick=alda&email=ALDA%40example.org&pass=riverstone&country=DE", 0, close),
                             answer),
            0u);
  EXPECT_EQ(answer.strVerb, "OK");
  EXPECT_EQ(answer.strName, "LOGIN");
  // Must hold before the token is read through the pointer.
  ASSERT_NE(answer.Field("token"), nullptr);
  EXPECT_EQ(answer.Field("token")->size(), kLobbyTokenHex);
  EXPECT_EQ(*answer.Field("nick"), "Alda");
  EXPECT_TRUE(session.LoggedIn());
  // A session logs in once; even the right credentials are refused after that.
  EXPECT_EQ(Code(session.Handle("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone", 0, close)), "8004A04A");
  struct SCase {
    const char* line;
    const char* answer;
  } statuses[] = {
      {"STATUS status=1&text=Ready", "OK STATUS status=1"}, {"STATUS status=5", "OK STATUS status=5"},
      {"STATUS status=6", "8004A047"},                      {"STATUS status=-1", "8004A047"},
      {"STATUS status=1x", "8004A047"},                     {"STATUS text=x", "8004A047"},
  };
  // 5 is the highest status taken. 6, -1, trailing letters and a missing status are all refused as
  // bad fields.
  for (const SCase& c : statuses) {
    const std::string got = session.Handle(c.line, 0, close);
    EXPECT_EQ(std::string(c.answer).size() == 8 ? Code(got) : got, c.answer) << c.line;
  }
  // A text exactly at its limit; one more byte is refused below.
  const std::string text127 = "STATUS status=1&text=" + std::string(kLobbyStatusTextMax, 'a');
  EXPECT_EQ(session.Handle(text127, 0, close), "OK STATUS status=1");
  EXPECT_EQ(Code(session.Handle(text127 + "a", 0, close)), "8004A047");
  SLobbyAccount account;
  // Copied before the logout, so that the store can be asked about the same token afterwards.
  const std::string token = session.Token();
  EXPECT_EQ(m_Store.FindSession(token, account), ELobbyStore::Ok);
  EXPECT_EQ(session.Handle("LOGOUT", 0, close), "OK LOGOUT");
  // The session only asks for the close through this flag; whoever owns the connection has to act
  // on it.
  EXPECT_TRUE(close);
  // The logout removes the session from the store as well, so the token is worthless from here on.
  EXPECT_EQ(m_Store.FindSession(token, account), ELobbyStore::NotFound);
}

// Follows what Alda is told about Bera as his state changes: no session, logged in, a status set,
// then disabled.
TEST_F(LobbydSessionTest, ASessionGetsTheChatPasswordAndOnlyThePublicPresenceOfAPlayer) {
  m_Config.strChatPassword = "tallowcandle";
  // The second account, so Bera is profile 2 and profile 3 does not exist.
  ASSERT_EQ(m_Store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
  CLobbySession alda(m_Store, m_Config);
  bool close = false;
  ASSERT_EQ(alda.Handle("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone", 0, close).compare(0, 9, "OK LOGIN "), 0);
  EXPECT_EQ(alda.Handle("CHAT", 0, close), "OK CHAT password=tallowcandle");
  // Bera has no session yet: offline; his e-mail is not answered.
  const struct {
    std::string line;
    const char* answer;
  } before[] = {
      {"PRESENCE profile=2", "OK PRESENCE profile=2&nick=Bera&status=0"},
      {"PRESENCE profile=1", "OK PRESENCE profile=1&nick=Alda&status=1"},
      {"PRESENCE profile=3", "8004A04D"},
      {"PRESENCE profile=0", "8004A047"},
      {"PRESENCE profile=2147483648", "8004A047"},
      {"PRESENCE profile=2x", "8004A047"},
      {"PRESENCE", "8004A047"},
  };
  // Profile 3 is a good number without an account and gets another code than the malformed ones.
  // 2147483648 is one more than a signed 32-bit number holds.
  for (const auto& c : before) {
    const std::string got = alda.Handle(c.line, 0, close);
    EXPECT_EQ(std::string(c.answer).size() == 8 ? Code(got) : got, c.answer) << c.line;
  }
  CLobbySession bera(m_Store, m_Config);
  ASSERT_EQ(bera.Handle("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest", 0, close).compare(0, 9, "OK LOGIN "), 0);
  // Logged in: online.
  EXPECT_EQ(alda.Handle("PRESENCE profile=2", 0, close), "OK PRESENCE profile=2&nick=Bera&status=1");
  ASSERT_EQ(bera.Handle("STATUS status=2", 0, close), "OK STATUS status=2");
  EXPECT_EQ(alda.Handle("PRESENCE profile=2", 0, close), "OK PRESENCE profile=2&nick=Bera&status=2");
  // Disabling ends the account's stored sessions, so Bera reads as offline although his session
  // object still exists and last set status 2.
  ASSERT_EQ(m_Store.SetDisabled("Bera", true), ELobbyStore::Ok);
  EXPECT_EQ(alda.Handle("PRESENCE profile=2", 0, close), "OK PRESENCE profile=2&nick=Bera&status=0");
  // No chat password configured: an empty one.
  m_Config.strChatPassword.clear();
  // Alda's session was made before the password was cleared and still answers with the new value,
  // so it reads the shared configuration at the time of each request.
  EXPECT_EQ(alda.Handle("CHAT", 0, close), "OK CHAT password=");
  // The rooms, in the configuration's order, with their two flags.
  EXPECT_EQ(alda.Handle("ROOMS", 0, close), "OK ROOMS list=");
  std::string error;
  ASSERT_TRUE(LobbyReadConfig("room = 0,0,Mvt chat\nroom = 1,0,Mvt DE\n", m_Config, error)) << error;
  // Each room is its two flags as digits, a blank, the name and a line feed, then form-encoded:
  // "1,0,Mvt DE" becomes "10+Mvt+DE%0a".
  EXPECT_EQ(alda.Handle("ROOMS", 0, close), "OK ROOMS list=00+Mvt+chat%0a10+Mvt+DE%0a");
}

// Three players with sessions sharing one hub, as the server's connections do.
class LobbydFriendsTest : public LobbydSessionTest {
 protected:
  // The base must run first: it opens the store and adds Alda as profile 1, which makes Bera 2 and
  // Cato 3.
  void SetUp() override {
    LobbydSessionTest::SetUp();
    ASSERT_EQ(m_Store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(m_Store.AddAccount("Cato", "cato@example.org", "woodsmoke", nullptr), ELobbyStore::Ok);
  }
  // Unlike a plain session, this one is given the hub, through which events reach the other
  // sessions. The events of the login itself are left in the queue, since a waiting friend request
  // arrives there.
  std::unique_ptr<CLobbySession> LogIn(const char* line) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config, &m_Hub);
    bool close = false;
    EXPECT_EQ(session->Handle(line, 0, close).compare(0, 9, "OK LOGIN "), 0) << line;
    return session;
  }
  // Each request a tenth of a second after the one before, within the rate.
  std::string Ask(CLobbySession& session, const std::string& line) {
    bool close = false;
    const std::string got = session.Handle(line, m_uNow += 100, close);
    // Errors come back as their bare code, so one comparison serves both good answers and
    // refusals.
    return got.compare(0, 4, "ERR ") == 0 ? got.substr(4, 8) : got;
  }
  // Takes the events out as it reads them, so each call shows only what came after the last.
  static std::vector<std::string> Events(CLobbySession& session) {
    std::vector<std::string> lines;
    std::string line;
    while (session.TakeEvent(line)) lines.push_back(line);
    return lines;
  }
  // Sessions keep a pointer to this hub. They are locals of the test bodies and so are gone before
  // the fixture is.
  CLobbyHub m_Hub;
  std::uint64_t m_uNow = 0;
};

// These must match the accounts' passwords from the two SetUp methods.
const char kAldaLogin[] = "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone";
const char kBeraLogin[] = "LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest";
const char kCatoLogin[] = "LOGIN nick=Cato&email=cato%40example.org&pass=woodsmoke";
using Lines = std::vector<std::string>;

// The whole life of a friendship between two connected players, with both queues checked along the
// way.
TEST_F(LobbydFriendsTest, ARequestIsPushedAnsweredListedAndTheRemovalTold) {
  auto alda = LogIn(kAldaLogin);
  auto bera = LogIn(kBeraLogin);
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=");
  // The text is decoded and encoded again on its way to Bera, so the event matches only because
  // "+" and "%21" are also what the service writes.
  EXPECT_EQ(Ask(*alda, "FREQ profile=2&text=I+Want+You%21"), "OK FREQ profile=2");
  EXPECT_EQ(Events(*bera), Lines{"EV FRIEND kind=request&profile=1&nick=Alda&text=I+Want+You%21"});
  EXPECT_TRUE(Events(*alda).empty());
  // Answered: both are friends and the requester hears of it.
  EXPECT_EQ(Ask(*bera, "FACCEPT profile=1&accept=1"), "OK FACCEPT profile=1&accept=1&nick=Alda&status=1");
  // The answer gives Bera the nick and status of Alda, and the event gives Alda those of Bera, so
  // neither has to ask again.
  EXPECT_EQ(Events(*alda), Lines{"EV FADD profile=2&nick=Bera&status=1"});
  // The first answer used the request up.
  EXPECT_EQ(Ask(*bera, "FACCEPT profile=1&accept=1"), "8004A04F");
  // Each entry is profile, status and nick, closed by a line feed: "2+1+Bera%0a" is Bera, online.
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=2+1+Bera%0a");
  EXPECT_EQ(Ask(*bera, "FRIENDS profile=2"), "OK FRIENDS list=1+1+Alda%0a");
  // Another account's list is refused.
  EXPECT_EQ(Ask(*bera, "FRIENDS profile=1"), "8004A04E");
  // A friend's status and messages reach him; a stranger gets no message.
  EXPECT_EQ(Ask(*bera, "STATUS status=2"), "OK STATUS status=2");
  EXPECT_EQ(Events(*alda), Lines{"EV FSTATUS profile=2&nick=Bera&status=2"});
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=2+2+Bera%0a");
  // The trailing control character is dropped before the message goes on, and the sender is not
  // told.
  EXPECT_EQ(Ask(*alda, "FMSG profile=2&text=ready%08"), "OK FMSG profile=2&delivered=1");
  EXPECT_EQ(Events(*bera), Lines{"EV FRIEND kind=message&profile=1&nick=Alda&text=ready"});
  // Cato exists but is no friend of Alda's, and gets the refusal meant for strangers.
  EXPECT_EQ(Ask(*alda, "FMSG profile=3&text=hi"), "8004A04E");
  // The removal: the other side is told with its text, both lists are empty.
  EXPECT_EQ(Ask(*alda, "FDEL profile=2&text=I+will+delete+you+from+my+friendlist."), "OK FDEL profile=2");
  // The full stop went in bare and comes out as %2e, since the service escapes more than it
  // demands from a client.
  EXPECT_EQ(Events(*bera), Lines{"EV FDEL profile=1&nick=Alda&text=I+will+delete+you+from+my+friendlist%2e"});
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=");
  // One side's removal empties both lists.
  EXPECT_EQ(Ask(*bera, "FRIENDS"), "OK FRIENDS list=");
  EXPECT_EQ(Ask(*alda, "FDEL profile=2"), "8004A04F");
  // The former friend is treated as a stranger at once.
  EXPECT_EQ(Ask(*alda, "FMSG profile=2&text=hi"), "8004A04E");
  // Status changes of a former friend are no longer told.
  EXPECT_EQ(Ask(*bera, "STATUS status=1"), "OK STATUS status=1");
  EXPECT_TRUE(Events(*alda).empty());
}

// Runs refused requests first and then shows that they left no event, no friend and no open
// request.
TEST_F(LobbydFriendsTest, BadRequestsGetTheirCodesAndChangeNothing) {
  auto alda = LogIn(kAldaLogin);
  auto bera = LogIn(kBeraLogin);
  // Exactly at the limit for a friend text. The cases add one byte to it, and the request after
  // them sends it as it is.
  const std::string text1023(kLobbyFriendTextMax, 't');
  const struct {
    std::string line;
    const char* answer;
  } cases[] = {
      {"FREQ profile=1", "8004A047"},
      {"FREQ profile=99", "8004A04D"},
      {"FREQ profile=0", "8004A047"},
      {"FREQ profile=2147483648", "8004A047"},
      {"FREQ", "8004A047"},
      {"FREQ profile=2&text=" + text1023 + "t", "8004A047"},
      {"FACCEPT profile=2&accept=1", "8004A04F"},
      {"FACCEPT profile=2&accept=0", "8004A04F"},
      {"FACCEPT profile=2&accept=2", "8004A047"},
      {"FACCEPT profile=2", "8004A047"},
      {"FACCEPT profile=99&accept=1", "8004A04F"},
      {"FDEL profile=2", "8004A04F"},
      {"FDEL profile=x", "8004A047"},
      {"FMSG profile=2", "8004A047"},
      {"FMSG profile=2&text=" + text1023 + "t", "8004A047"},
      {"FRIENDS profile=0", "8004A047"},
      {"PROFILE profile=99", "8004A04D"},
      {"PROFILE", "8004A047"},
  };
  // A friend request to the unknown profile 99 is refused for the profile, while answering one
  // from 99 is refused for want of a request. Alda's own profile is refused as a bad field.
  for (const auto& c : cases) EXPECT_EQ(Ask(*alda, c.line), c.answer) << c.line;
  EXPECT_TRUE(Events(*bera).empty());
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=");
  // A text at its limit goes; a refused request leaves nothing to accept.
  EXPECT_EQ(Ask(*alda, "FREQ profile=2&text=" + text1023), "OK FREQ profile=2");
  const Lines got = Events(*bera);
  // Must hold before the first event is read.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("&text=" + text1023), std::string::npos);
  // Turning a request down consumes it too. The answer then carries no nick or status, and Alda is
  // told nothing.
  EXPECT_EQ(Ask(*bera, "FACCEPT profile=1&accept=0"), "OK FACCEPT profile=1&accept=0");
  EXPECT_EQ(Ask(*bera, "FACCEPT profile=1&accept=1"), "8004A04F");
  EXPECT_TRUE(Events(*alda).empty());
  EXPECT_EQ(Ask(*bera, "FRIENDS"), "OK FRIENDS list=");
}

// Requests are kept in the store and not in the hub, so they outlast the time in which their
// target has no session.
TEST_F(LobbydFriendsTest, ARequestWaitsForItsTargetsLoginAndFriendsHearOfLoginsAndLeaving) {
  auto alda = LogIn(kAldaLogin);
  EXPECT_EQ(Ask(*alda, "FREQ profile=3&text=hello"), "OK FREQ profile=3");
  // A second request replaces the first's text.
  EXPECT_EQ(Ask(*alda, "FREQ profile=3&text=hello+again"), "OK FREQ profile=3");
  auto cato = LogIn(kCatoLogin);
  // Only one event arrives for the two requests: the second took the first one's place.
  EXPECT_EQ(Events(*cato), Lines{"EV FRIEND kind=request&profile=1&nick=Alda&text=hello+again"});
  EXPECT_EQ(Ask(*cato, "FACCEPT profile=1&accept=1"), "OK FACCEPT profile=1&accept=1&nick=Alda&status=1");
  EXPECT_EQ(Events(*alda), Lines{"EV FADD profile=3&nick=Cato&status=1"});
  cato->Disconnected();
  // The lost connection is told to friends as status 0, just as the logout at the end is.
  EXPECT_EQ(Events(*alda), Lines{"EV FSTATUS profile=3&nick=Cato&status=0"});
  EXPECT_EQ(Ask(*alda, "FRIENDS"), "OK FRIENDS list=3+0+Cato%0a");
  // Offline, a friend gets no message but the answer says so.
  EXPECT_EQ(Ask(*alda, "FMSG profile=3&text=hi"), "OK FMSG profile=3&delivered=0");
  // A new session for the same account; the old one was disconnected above but its object still
  // exists.
  auto again = LogIn(kCatoLogin);
  EXPECT_EQ(Events(*alda), Lines{"EV FSTATUS profile=3&nick=Cato&status=1"});
  EXPECT_EQ(Ask(*again, "LOGOUT"), "OK LOGOUT");
  EXPECT_EQ(Events(*alda), Lines{"EV FSTATUS profile=3&nick=Cato&status=0"});
}

// Fills the list through the store, which is quick, and makes the last two steps by request, where
// the limit has to show.
TEST_F(LobbydFriendsTest, AFriendListHoldsItsLimitAndNoMore) {
  std::vector<std::int64_t> ids;
  // Makes one account more than the limit, so that there is someone left to be refused.
  for (size_t i = 0; i <= kLobbyStoreFriendsMax; ++i) {
    SLobbyAccount made;
    ASSERT_EQ(m_Store.AddAccount("Extra" + std::to_string(i), "x@example.org", "pw", &made), ELobbyStore::Ok);
    ids.push_back(made.iId);
  }
  // Stops one short of the limit: were it 5, ids 0 to 3 would become friends here, id 4 would be
  // the last to fit and id 5 the one too many.
  for (size_t i = 0; i + 1 < kLobbyStoreFriendsMax; ++i) ASSERT_EQ(m_Store.AddFriendship(1, ids[i]), ELobbyStore::Ok);
  // The last one by the wire: at the limit.
  auto alda = LogIn(kAldaLogin);
  // Stored from the last account that fits, as sender, to Alda.
  ASSERT_EQ(m_Store.AddFriendRequest(ids[kLobbyStoreFriendsMax - 1], 1, ""), ELobbyStore::Ok);
  // Eleven characters, the verb and its blank, are enough to tell success from a refusal.
  EXPECT_EQ(Ask(*alda, "FACCEPT profile=" + std::to_string(ids[kLobbyStoreFriendsMax - 1]) + "&accept=1").compare(0, 11,
                                                                                                                "OK FACCEPT "),
            0);
  // One past it: refused, the request stays, the friends are unchanged.
  const std::string last = std::to_string(ids[kLobbyStoreFriendsMax]);
  ASSERT_EQ(m_Store.AddFriendRequest(ids[kLobbyStoreFriendsMax], 1, ""), ELobbyStore::Ok);
  // The limit has a code of its own, different from that of a missing request.
  EXPECT_EQ(Ask(*alda, "FACCEPT profile=" + last + "&accept=1"), "8004A054");
  std::vector<SLobbyFriend> friends;
  ASSERT_EQ(m_Store.ListFriends(1, friends), ELobbyStore::Ok);
  EXPECT_EQ(friends.size(), kLobbyStoreFriendsMax);
  std::vector<SLobbyFriendRequest> waiting;
  ASSERT_EQ(m_Store.ListFriendRequests(1, 10, waiting), ELobbyStore::Ok);
  ASSERT_EQ(waiting.size(), 1u);
  // The refused request is still waiting, so it could be accepted once a friend is removed.
  EXPECT_EQ(waiting[0].iSender, ids[kLobbyStoreFriendsMax]);
  // The whole list still fits one line.
  const std::string list = Ask(*alda, "FRIENDS");
  EXPECT_EQ(list.compare(0, 16, "OK FRIENDS list="), 0);
  // The limit on friends and the limit on a line depend on each other: raising the first, or
  // lengthening an entry, can push this answer past the line cap.
  EXPECT_LE(list.size(), kLobbyLineMax);
}

// The same stored profile is asked for under three masks. A hidden field is left out of the answer
// altogether and not sent empty.
TEST_F(LobbydFriendsTest, AnotherPlayersProfileHoldsOnlyWhatHisMaskMakesPublic) {
  auto alda = LogIn(kAldaLogin);
  // With mask 0 the answer still has nick, status, the mask itself and both names. Status is 0
  // because Bera has not logged in.
  ASSERT_EQ(m_Store.SetProfile(2, "https://bera.example.org/", "DE", 0), ELobbyStore::Ok);
  EXPECT_EQ(Ask(*alda, "PROFILE profile=2"), "OK PROFILE profile=2&nick=Bera&status=0&mask=0&firstname=&lastname=");
  // The country's bit is 4, and only the country is added.
  ASSERT_EQ(m_Store.SetProfile(2, "https://bera.example.org/", "DE", kLobbyPublicCountry), ELobbyStore::Ok);
  EXPECT_EQ(Ask(*alda, "PROFILE profile=2"), "OK PROFILE profile=2&nick=Bera&status=0&mask=4&firstname=&lastname=&country=DE");
  // 1 + 4 + 32 = 37, the mask in the answer. The e-mail and the homepage now appear beside the
  // country.
  ASSERT_EQ(m_Store.SetProfile(2, "https://bera.example.org/", "DE", 1 | 4 | 32), ELobbyStore::Ok);
  EXPECT_EQ(Ask(*alda, "PROFILE profile=2"),
            "OK PROFILE profile=2&nick=Bera&status=0&mask=37&firstname=&lastname=&email=bera%40example%2eorg&homepage=https%3a%2f%2fbera%"
            "2eexample%2eorg%2f&country=DE");
  // One's own profile is whole, whatever its mask.
  EXPECT_EQ(Ask(*alda, "PROFILE profile=1"), "OK PROFILE profile=1&nick=Alda&status=1&mask=0&firstname=&lastname=&email=alda%40example%2eorg&homepage=&country=");
}

// Builds an old database by hand and lets the store bring it up to date. The SQL must stay as it
// is when the schema grows, since it stands for files that exist already.
TEST_F(LobbydSessionTest, AStoreOfTheFirstSchemaGainsTheFriendsAndKeepsItsAccounts) {
  // The fixture's own store is not needed; this test works in a folder of its own.
  m_Store.Close();
  CLobbydFolder folder;
  const std::string path = folder.Path() + "/lobby.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The first schema as the service wrote it, with one account.
  const std::vector<unsigned char> salt(16, 7);
  // Hashed by the service's own function with the 10 iterations written into the row, so that the
  // later login really tests the kept salt and hash.
  const std::vector<unsigned char> hash = LobbyHashPassword("riverstone", salt, 10);
  // Both tables lack the profile and friends data, and user_version 1 marks the file as the first
  // schema. The blobs are written as hex literals, x'...'.
  const std::string sql =
      "CREATE TABLE accounts (id INTEGER PRIMARY KEY, nick TEXT NOT NULL UNIQUE COLLATE NOCASE, email TEXT NOT NULL,"
      " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, disabled INTEGER NOT NULL DEFAULT 0,"
      " custom_games INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);"
      "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE"
      " CASCADE, created INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0, status_text TEXT NOT NULL DEFAULT '');"
      "INSERT INTO accounts (nick, email, salt, hash, iterations, custom_games, created) VALUES ('Dana', 'dana@example.org', x'" +
      LobbyHex(salt.data(), salt.size()) + "', x'" + LobbyHex(hash.data(), hash.size()) +
      "', 10, 3, 0);"
      "PRAGMA user_version=1;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // The handle is closed before the store opens the same file.
  sqlite3_close(db);
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(path, error)) << error;
  SLobbyAccount account;
  // The login works only if salt, hash and iteration count came through unchanged.
  EXPECT_EQ(store.CheckLogin("Dana", "", "riverstone", account), ELobbyStore::Ok);
  SLobbyProfile profile;
  ASSERT_EQ(store.FindProfile(account.iId, profile), ELobbyStore::Ok);
  // Fields that the old row never had read as empty, and the mask of 0 keeps the e-mail hidden
  // from others.
  EXPECT_EQ(profile.iPublicMask, 0);
  EXPECT_EQ(profile.strHomepage, "");
  std::vector<SLobbyFriend> friends;
  // Succeeds only if the table of friends was added.
  EXPECT_EQ(store.ListFriends(account.iId, friends), ELobbyStore::Ok);
  int count = 0;
  EXPECT_EQ(store.CountCustomGame(account.iId, count), ELobbyStore::Ok);
  // The row began with custom_games 3, and counting one more gives 4, so the old value was kept
  // and not reset.
  EXPECT_EQ(count, 4);
  store.Close();
  // Opened again: already the current schema.
  ASSERT_TRUE(store.Open(path, error)) << error;
  EXPECT_TRUE(store.IntegrityOk());
}

// With service=1 the login goes through without an e-mail, which the lobby's own login demands.
TEST_F(LobbydSessionTest, TheAccountServiceLoginChecksNoEmailAndADisabledAccountMayNotLogOn) {
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  EXPECT_EQ(session.Handle("LOGIN nick=Alda&pass=riverstone&service=1", 0, close).compare(0, 9, "OK LOGIN "), 0);
  ASSERT_EQ(m_Store.SetDisabled("Alda", true), ELobbyStore::Ok);
  SLobbyAccount account;
  // Disabling cuts off a session that is already open, and not only later logins.
  EXPECT_EQ(m_Store.FindSession(session.Token(), account), ELobbyStore::NotFound);
  CLobbySession again(m_Store, m_Config);
  // The password is right, so the refusal has its own code and not the one for wrong credentials.
  EXPECT_EQ(Code(again.Handle("LOGIN nick=Alda&pass=riverstone&service=1", 0, close)), "8004A02E");
  EXPECT_EQ(m_Store.SetDisabled("Nobody", true), ELobbyStore::NotFound);
}

TEST_F(LobbydSessionTest, LinesAndRequestRatesAreCapped) {
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  // The longest line is read; one byte more ends the connection.
  const std::string longest = "PING x=" + std::string(kLobbyLineMax - 7, 'a');
  ASSERT_EQ(longest.size(), kLobbyLineMax);
  EXPECT_EQ(session.Handle(longest, 0, close), "OK PING");
  EXPECT_FALSE(close);
  // Unlike the other refusals, this one also sets the close flag.
  EXPECT_EQ(Code(session.Handle(longest + "a", 0, close)), "8004A042");
  EXPECT_TRUE(close);
  // A burst of the rate is answered, the next request of the same moment
  // refused, and the allowance comes back with time.
  CLobbySession burst(m_Store, m_Config);
  // All at the same moment, as many as the rate allows for a second.
  for (int i = 0; i < m_Config.iRequestsPerSecond; ++i) EXPECT_EQ(burst.Handle("PING", 1000, close), "OK PING") << i;
  EXPECT_EQ(Code(burst.Handle("PING", 1000, close)), "8004A046");
  // The allowance comes back bit by bit: at a rate of 10, one request is free again after 100 ms
  // and not only after a whole second.
  EXPECT_EQ(burst.Handle("PING", 1000 + 1000 / m_Config.iRequestsPerSecond, close), "OK PING");
}

TEST_F(LobbydSessionTest, CreationChecksItsFieldsAndTakesNoNickTwice) {
  // Creation is off by default, and the same field was refused for that reason in the table of
  // refusals.
  m_Config.bAllowCreate = true;
  struct SCase {
    const char* line;
    const char* code;
  } cases[] = {
      {"LOGIN nick=Brun&email=brun%40example.org&pass=abc&create=1", "8004A024"},
      {"LOGIN nick=Brun&email=brun%40example&pass=abcd&create=1", "8004A023"},
      {"LOGIN nick=Brun&email=brun.example.org&pass=abcd&create=1", "8004A023"},
      {"LOGIN nick=ALDA&email=alda%40example.org&pass=abcd&create=1", "8004A045"},
  };
  // A password of three characters is too short where four pass below. An e-mail needs an "@" and
  // a dot after it. "ALDA" counts as the existing "Alda", because nicks are unique without regard
  // to case.
  for (const SCase& c : cases) {
    CLobbySession session(m_Store, m_Config);
    bool close = false;
    EXPECT_EQ(Code(session.Handle(c.line, 0, close)), c.code) << c.line;
  }
  // None of the refused requests left an account behind.
  EXPECT_EQ(m_Store.CountAccounts(), 1);
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  // A creation also logs the new account in, so no second request is needed.
  EXPECT_EQ(session.Handle("LOGIN nick=Brun&email=brun%40example.org&pass=abcd&create=1", 0, close).compare(0, 9, "OK LOGIN "), 0);
  EXPECT_EQ(m_Store.CountAccounts(), 2);
}

// Reads the database file directly, past the store, to see what really lies on disk.
TEST_F(LobbydSessionTest, TheStoreKeepsOnlySaltedHashesAndRefusesANewerSchema) {
  // Given Alda's password on purpose, so that the two rows can differ only through their salts.
  ASSERT_EQ(m_Store.AddAccount("Brun", "brun@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  // Closed first, so that the files are read and changed with no store open on them.
  m_Store.Close();
  const std::string path = m_Folder.Path() + "/lobby.db";
  // SQLite may keep recent changes in the write-ahead log beside the database, so both files are
  // searched for the password.
  for (const char* file : {"/lobby.db", "/lobby.db-wal"})
    EXPECT_EQ(LobbydFileText(m_Folder.Path() + file).find("riverstone"), std::string::npos) << file;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT salt, hash FROM accounts ORDER BY id", -1, &query, nullptr), SQLITE_OK);
  std::vector<std::string> salts;
  std::vector<std::string> hashes;
  while (sqlite3_step(query) == SQLITE_ROW) {
    // Copied at once, with its length: the blob's memory belongs to SQLite and ends with the next
    // step, and the bytes may include zeros.
    salts.emplace_back(static_cast<const char*>(sqlite3_column_blob(query, 0)), sqlite3_column_bytes(query, 0));
    hashes.emplace_back(static_cast<const char*>(sqlite3_column_blob(query, 1)), sqlite3_column_bytes(query, 1));
  }
  sqlite3_finalize(query);
  // Must hold before the rows are indexed.
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(salts[0].size(), 16u);
  EXPECT_EQ(hashes[0].size(), 32u);
  // The same password under two salts: two hashes.
  EXPECT_NE(salts[0], salts[1]);
  EXPECT_NE(hashes[0], hashes[1]);
  // The hash is PBKDF2-HMAC-SHA256 of the password with the row's salt.
  const std::vector<unsigned char> salt(salts[0].begin(), salts[0].end());
  // Recomputed with the iteration count set in SetUp, since the stored hash depends on it as much
  // as on the salt.
  const std::vector<unsigned char> again = LobbyHashPassword("riverstone", salt, 10);
  EXPECT_EQ(std::string(again.begin(), again.end()), hashes[0]);
  // Marks the file as one version ahead of this program, which must refuse it and not write into a
  // layout it doesn't know.
  const std::string newer = "PRAGMA user_version=" + std::to_string(kLobbySchemaVersion + 1);
  ASSERT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  CLobbyStore later;
  EXPECT_FALSE(later.Open(path, error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// Reads one good configuration, then values exactly at each limit, then bad lines one at a time.
TEST(LobbydConfig, SettingsAndRefusals) {
  SLobbyServiceConfig config;
  std::string error;
  // Comments, empty lines and blanks around the "=" are all allowed.
  ASSERT_TRUE(LobbyReadConfig("# lobby\nlisten = 127.0.0.1:7000\niterations=5\nallow_create = 1\n\nrequests_per_second=3\n"
                              "chat_password = tallow\n",
                              config, error))
      << error;
  EXPECT_EQ(config.strListen, "127.0.0.1:7000");
  EXPECT_EQ(config.iIterations, 5);
  EXPECT_TRUE(config.bAllowCreate);
  EXPECT_EQ(config.iRequestsPerSecond, 3);
  EXPECT_EQ(config.strChatPassword, "tallow");
  // Exactly at the limit; the same line with one more character is among the bad ones below.
  const std::string longest = "chat_password=" + std::string(kLobbyChatPasswordMax, 'p');
  SLobbyServiceConfig longestKept;
  EXPECT_TRUE(LobbyReadConfig(longest, longestKept, error)) << error;
  const std::string pastLongest = longest + "p";
  // Rooms: the flags, a name of 1-40 bytes without commas, at most 24.
  SLobbyServiceConfig rooms;
  // The longest room name, and a second room whose name has a blank and whose line has no line
  // feed at its end.
  ASSERT_TRUE(LobbyReadConfig("room = 1,1," + std::string(kLobbyRoomNameMax, 'r') + "\nroom=0,1,Mvt chat", rooms, error))
      << error;
  ASSERT_EQ(rooms.rooms.size(), 2u);
  EXPECT_TRUE(rooms.rooms[0].bFlag1 && rooms.rooms[0].bFlag2);
  EXPECT_EQ(rooms.rooms[1].strName, "Mvt chat");
  EXPECT_FALSE(rooms.rooms[1].bFlag1);
  std::string many;
  // Fills the list to its limit; one more room makes the whole text be refused.
  for (size_t i = 0; i < kLobbyRoomsMax; ++i) many += "room = 0,0,Room " + std::to_string(i) + "\n";
  SLobbyServiceConfig full;
  EXPECT_TRUE(LobbyReadConfig(many, full, error)) << error;
  EXPECT_EQ(full.rooms.size(), kLobbyRoomsMax);
  EXPECT_FALSE(LobbyReadConfig(many + "room = 0,0,One more", full, error));
  const std::string roomTooLong = "room = 0,0," + std::string(kLobbyRoomNameMax + 1, 'r');
  // The last few bad rooms show a flag other than 0 or 1, an empty name, a comma in the name,
  // flags without a comma between them and a name one byte too long. The two c_str() pointers stay
  // valid because their strings outlive the loop.
  for (const char* bad : {"colour=red", "iterations=0", "iterations=ten", "allow_create=2", "listen",
                          "chat_password=two words", "chat_password=tab\tx", pastLongest.c_str(), "room = 2,0,Mvt",
                          "room = 0,0,", "room = 0,0,a,b", "room = 00,Mvt", roomTooLong.c_str()}) {
    SLobbyServiceConfig kept;
    EXPECT_FALSE(LobbyReadConfig(bad, kept, error)) << bad;
    // A refused line leaves the default iteration count in place, even when it was that setting
    // that was bad.
    EXPECT_EQ(kept.iIterations, SLobbyServiceConfig{}.iIterations) << bad;
  }
}

// The service on TLS: a client that checks the certificate logs in, and the
// web page takes only a live session's token.
TEST(LobbydServer, TlsLoginAndTheWebPagesSessionCheck) {
  CLobbydFolder folder;
  ASSERT_TRUE(LobbydMakeCertificate(folder.Path()));
  SLobbyServiceConfig config;
  config.strDataFolder = folder.Path();
  config.strCertFile = folder.Path() + "/cert.pem";
  config.strKeyFile = folder.Path() + "/key.pem";
  config.iIterations = 10;
  {
    // This block closes the store before the server opens the same database.
    CLobbyStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
    store.SetIterations(10);
    ASSERT_EQ(store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  }
  std::vector<std::string> log;
  std::mutex logLock;
  CLobbyServer server(config);
  // The server may log from its own threads, hence the lock. The list and the lock are declared
  // before the server, so they outlive it and the references held here stay valid.
  server.SetLog([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(logLock);
    log.push_back(line);
  });
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  std::string token;
  {
    // The server's own certificate is the one this client trusts.
    CLobbydClient client(server.Port(), config.strCertFile);
    ASSERT_TRUE(client.Ok());
    EXPECT_EQ(client.Ask("PING"), "OK PING");
    SLobbyLine answer;
    ASSERT_EQ(ParseLobbyAnswer(client.Ask("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone"), answer), 0u);
    ASSERT_NE(answer.Field("token"), nullptr);
    token = *answer.Field("token");
    // A line past the cap ends the connection with its code.
    EXPECT_EQ(Code(client.Ask("PING x=" + std::string(kLobbyLineMax, 'a'))), "8004A042");
    EXPECT_EQ(client.Line(), "<closed>");
  }
  // Sends a plain HTTP request over TLS to the same port that the lobby lines use, on a new
  // connection each time. The session cookie stands behind another one, so the server has to pick
  // it out by name. An empty token sends no Cookie line at all.
  auto post = [&](const std::string& cookie) {
    CLobbydClient web(server.Port(), config.strCertFile);
    std::string request = "POST /_cusnum.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n";
    if (!cookie.empty()) request += "Cookie: other=1; session=" + cookie + "\r\n";
    web.Send(request + "\r\n");
    return web.All();
  };
  const std::string answer = post(token);
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  EXPECT_NE(answer.find("\r\n\r\ncusnum<1>\r\nend\r\n"), std::string::npos) << answer;
  // The number counts the account's games, so a second post with the same token gives 2.
  EXPECT_NE(post(token).find("cusnum<2>"), std::string::npos);
  // Another token of the right form, and none: refused.
  std::string forged = token;
  // Changes one digit to another hex digit, so the token keeps its length and form and can fail
  // only because no session has it.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(post(forged).compare(0, 12, "HTTP/1.1 403"), 0);
  EXPECT_EQ(post("").compare(0, 12, "HTTP/1.1 403"), 0);
  // A client that does not trust the certificate gets no session.
  CLobbydFolder other;
  // A second certificate made the same way. The client trusts only that one, so it must break off
  // the handshake with the server.
  ASSERT_TRUE(LobbydMakeCertificate(other.Path()));
  CLobbydClient stranger(server.Port(), other.Path() + "/cert.pem");
  EXPECT_FALSE(stranger.Ok());
  // Stopped before the log is read, so that the check sees the complete log.
  server.Stop();
  std::lock_guard<std::mutex> hold(logLock);
  // No log line may hold the password, while the login itself must be there by nick.
  for (const std::string& line : log) EXPECT_EQ(line.find("riverstone"), std::string::npos) << line;
  EXPECT_NE(std::find(log.begin(), log.end(), "login Alda"), log.end());
}

// Repeats the friend request over real connections, where the event has to be written to a socket
// whose owner has sent nothing.
TEST(LobbydServer, AFriendRequestIsPushedToTheTargetsConnection) {
  CLobbydFolder folder;
  ASSERT_TRUE(LobbydMakeCertificate(folder.Path()));
  SLobbyServiceConfig config;
  config.strDataFolder = folder.Path();
  config.strCertFile = folder.Path() + "/cert.pem";
  config.strKeyFile = folder.Path() + "/key.pem";
  config.iIterations = 10;
  {
    CLobbyStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
    store.SetIterations(10);
    ASSERT_EQ(store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
  }
  CLobbyServer server(config);
  server.SetLog([](const std::string&) {});
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  CLobbydClient alda(server.Port(), config.strCertFile);
  CLobbydClient bera(server.Port(), config.strCertFile);
  ASSERT_TRUE(alda.Ok() && bera.Ok());
  // Limits each wait, so that an event that never comes fails the test and does not hang it.
  alda.SetReadTimeout(10);
  bera.SetReadTimeout(10);
  // Bera logs in before the request is made, so the event is a push and not one kept for his
  // login.
  ASSERT_EQ(bera.Ask("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest").compare(0, 9, "OK LOGIN "), 0);
  ASSERT_EQ(alda.Ask("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone").compare(0, 9, "OK LOGIN "), 0);
  EXPECT_EQ(alda.Ask("FREQ profile=2&text=I+Want+You%21"), "OK FREQ profile=2");
  // Bera asked nothing: the event comes on its own.
  EXPECT_EQ(bera.Line(), "EV FRIEND kind=request&profile=1&nick=Alda&text=I+Want+You%21");
  EXPECT_EQ(bera.Ask("FACCEPT profile=1&accept=1"), "OK FACCEPT profile=1&accept=1&nick=Alda&status=1");
  // Alda, too, gets her event without asking.
  EXPECT_EQ(alda.Line(), "EV FADD profile=2&nick=Bera&status=1");
  // Bera's connection ends: Alda hears he is offline.
  bera.Send("LOGOUT\n");
  EXPECT_EQ(bera.Line(), "OK LOGOUT");
  EXPECT_EQ(alda.Line(), "EV FSTATUS profile=2&nick=Bera&status=0");
  server.Stop();
}

// Starts the built service with the given words and returns its process id, or -1 if it can't be
// started. A stdinFd of 0 or more becomes the child's standard input; a negative one leaves the
// inherited input. The caller must wait for the process.
pid_t LobbydSpawn(const std::vector<std::string>& words, int stdinFd) {
  std::vector<char*> argv;
  const std::string program = VornaBuildPath("/vorna-lobbyd");
  // The array only points into program and words, which both live until the spawn is over. The
  // casts are there for the signature, which takes pointers to non-const characters.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  // The argument list must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child alone, so this process keeps its own standard input.
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Returns the exit status, or -1 if the wait failed or a signal ended the process. A result of 0
// therefore proves an orderly exit.
int LobbydWait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the real program, since reading standard input and the exit status are outside what the
// store's own tests reach.
TEST(LobbydProgram, AddAccountReadsThePasswordFromStandardInput) {
  CLobbydFolder folder;
  // The second input is an empty password and the third has 31 characters, one past the limit;
  // both must exit with 1.
  struct SCase {
    const char* input;
    int status;
  } cases[] = {{"riverstone\n", 0}, {"\n", 1}, {"0123456789012345678901234567890\n", 1}};
  for (const SCase& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = LobbydSpawn({"add-account", "--data", folder.Path(), "--iterations", "10", "Alda", "alda@example.org"},
                                  pipeFds[0]);
    // The child has its own copy of the read end, so this one is no longer needed.
    close(pipeFds[0]);
    ASSERT_GT(pid, 0);
    // The few bytes fit into the pipe's buffer, so the write does not wait for the child to read.
    ASSERT_EQ(write(pipeFds[1], c.input, std::strlen(c.input)), static_cast<ssize_t>(std::strlen(c.input)));
    close(pipeFds[1]);
    EXPECT_EQ(LobbydWait(pid), c.status) << c.input;
  }
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
  EXPECT_EQ(store.CountAccounts(), 1);
  SLobbyAccount account;
  // The stored password is the line without its line feed.
  EXPECT_EQ(store.CheckLogin("Alda", "alda@example.org", "riverstone", account), ELobbyStore::Ok);
}

// Eight clients create accounts at once; the service is killed (SIGKILL)
// amid them. Restarted, it holds every account it acknowledged, each whole.
TEST(LobbydProgram, AKilledServiceKeepsEveryAcknowledgedAccount) {
  CLobbydFolder folder;
  ASSERT_TRUE(LobbydMakeCertificate(folder.Path()));
  const std::string portFile = folder.Path() + "/port";
  // Starts the service and waits for its port, up to 500 times 10 ms, about five seconds. If none
  // appears the port stays 0 and the caller's assertion fails.
  auto start = [&] {
    // Without this the second start could read the first service's port from the old file.
    std::remove(portFile.c_str());
    // Port 0 lets the system choose a free one, and the port file is how this test learns which.
    const pid_t pid = LobbydSpawn({"serve", "--data", folder.Path(), "--cert", folder.Path() + "/cert.pem", "--key",
                                   folder.Path() + "/key.pem", "--iterations", "10", "--allow-create", "--port-file",
                                   portFile, "--listen", "127.0.0.1:0"},
                                  -1);
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // An empty text gives 0, so the loop goes on until a number has been written.
      port = std::atoi(LobbydFileText(portFile).c_str());
    }
    return std::make_pair(pid, port);
  };
  auto [pid, port] = start();
  ASSERT_GT(pid, 0);
  ASSERT_GT(port, 0);
  std::mutex lock;
  std::vector<std::string> acknowledged;
  // Hands each client its next account number, so no two of them try to create the same nick.
  std::atomic<int> next{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    // The port is captured as a copy by name because C++17 doesn't let a lambda capture a
    // structured binding directly.
    clients.emplace_back([&, port = port] {
      while (next < 100) {
        // A new connection for each account, since a session can log in only once.
        CLobbydClient client(port, folder.Path() + "/cert.pem");
        // This is how the clients end after the kill: no new connection succeeds any more.
        if (!client.Ok()) return;
        const int n = next++;
        // Checked again because several threads can pass the loop's test together and then draw
        // numbers of 100 and above.
        if (n >= 100) return;
        const std::string nick = "Crowd" + std::to_string(n);
        const std::string answer = client.Ask("LOGIN nick=" + nick + "&email=" + nick + "%40example.org&pass=stone" +
                                              std::to_string(n) + "&create=1");
        // Only an answer that arrived counts as acknowledged. An account stored just before the
        // kill, whose answer was lost, is not in this list.
        if (answer.compare(0, 9, "OK LOGIN ") == 0) {
          std::lock_guard<std::mutex> hold(lock);
          acknowledged.push_back(nick);
        }
      }
    });
  }
  // Waits until 40 accounts are acknowledged and gives up after 2000 rounds, so a stuck service
  // can't hang the test here.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (acknowledged.size() >= 40) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // SIGKILL can't be caught, so the service gets no chance to finish or flush anything.
  kill(pid, SIGKILL);
  killed = true;
  // Only collects the dead process; the result is -1, as a signal ended it.
  LobbydWait(pid);
  // After the joins no client writes to the list, so it is read without the lock from here on.
  for (std::thread& t : clients) t.join();
  // At least 40 and fewer than 100 together prove that the kill came while accounts were still
  // being made.
  ASSERT_GE(acknowledged.size(), 40u);
  EXPECT_LT(acknowledged.size(), 100u);
  auto [again, port2] = start();
  ASSERT_GT(again, 0);
  ASSERT_GT(port2, 0);
  for (const std::string& nick : acknowledged) {
    CLobbydClient client(port2, folder.Path() + "/cert.pem");
    // Takes the number behind "Crowd", so "Crowd17" logs in with the password "stone17". There is
    // no create=1 here, so the login succeeds only if the account was kept.
    const std::string n = nick.substr(5);
    EXPECT_EQ(client.Ask("LOGIN nick=" + nick + "&email=" + nick + "%40example.org&pass=stone" + n).compare(0, 9, "OK LOGIN "),
              0)
        << nick;
  }
  // SIGTERM asks for an orderly end, and the service must answer it with exit status 0.
  kill(again, SIGTERM);
  EXPECT_EQ(LobbydWait(again), 0);
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
  EXPECT_TRUE(store.IntegrityOk());
  // Not an exact match: accounts whose answer was lost in the kill may be there too.
  EXPECT_GE(store.CountAccounts(), static_cast<int>(acknowledged.size()));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.Path() + "/lobby.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  // Counts rows that are not whole: a salt other than 16 bytes, a hash other than 32, or an e-mail
  // that doesn't fit its nick. It covers the unacknowledged accounts as well, which the logins
  // above can't check.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT COUNT(*) FROM accounts WHERE length(salt) <> 16 OR length(hash) <> 32 OR "
                               "email NOT LIKE nick || '@example.org'",
                               -1, &query, nullptr),
            SQLITE_OK);
  // A COUNT query gives one row even when nothing matches.
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(query, 0), 0);
  // The statement is released first, since SQLite refuses to close a handle that still has one
  // open.
  sqlite3_finalize(query);
  sqlite3_close(db);
}

}  // namespace
