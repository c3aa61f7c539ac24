// The lobby service's automatic matches: the matching rule (enough
// searches of one mode with a map all of them accept; the oldest leads and
// hosts), the requests' refusals, a search that ends with its session, and
// the experience pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyAutoMatch.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

// Only the mode and the map mask are set; the rule's cases vary nothing else. In the mask bit n
// stands for map n, so 0x6 offers maps 1 and 2.
SLobbyAutoSearch AutoSearchOf(int mode, DWORD maps) {
  SLobbyAutoSearch search;
  search.iMode = mode;
  search.dwMaps = maps;
  return search;
}

// Each case hands the rule a waiting list in order of age, oldest first, and names the indexes it
// must take and the map it must pick.
TEST(LobbydAutoMatchRule, EnoughSearchesOfOneModeWithACommonMap) {
  struct SCase {
    const char* what;
    std::vector<SLobbyAutoSearch> searches;
    int mode;
    // Indexes into searches, leader first; empty means that no match may be made.
    std::vector<size_t> taken;
    int map;
  };
  // The map is the lowest bit left when the taken masks are ANDed: 0x6 and 0xC leave 0x4, so map
  // 2. In the passed-over case the leader's 0x3 meets 0x1 and leaves 0x1; the next search's 0x2
  // would leave 0, so it is skipped, and the two after it complete the four as {0, 1, 3, 4}. The
  // case with bit 31 checks that the mask's top bit counts as a map like the others.
  const SCase cases[] = {
      {"one against one, overlapping maps", {AutoSearchOf(1, 0x6), AutoSearchOf(1, 0xC)}, 1, {0, 1}, 2},
      {"no map in common", {AutoSearchOf(1, 0x1), AutoSearchOf(1, 0x2)}, 1, {}, 0},
      {"another mode does not count", {AutoSearchOf(1, 0x1), AutoSearchOf(2, 0x1)}, 1, {}, 0},
      {"the oldest that can be matched leads",
       {AutoSearchOf(1, 0x1), AutoSearchOf(1, 0x2), AutoSearchOf(1, 0x2)},
       1,
       {1, 2},
       1},
      {"a later search that would empty the common maps is passed over",
       {AutoSearchOf(2, 0x3), AutoSearchOf(2, 0x1), AutoSearchOf(2, 0x2), AutoSearchOf(2, 0x1), AutoSearchOf(2, 0x1)},
       2,
       {0, 1, 3, 4},
       0},
      {"two against two needs four", {AutoSearchOf(2, 1), AutoSearchOf(2, 1), AutoSearchOf(2, 1)}, 2, {}, 0},
      {"free for all is four", {AutoSearchOf(0, 1), AutoSearchOf(0, 1), AutoSearchOf(0, 1), AutoSearchOf(0, 1)}, 0,
       {0, 1, 2, 3}, 0},
      {"teams of four: two team searches", {AutoSearchOf(7, 0x80000000u), AutoSearchOf(7, 0x80000001u)}, 7, {0, 1}, 31},
      {"an empty mask matches nothing", {AutoSearchOf(1, 0), AutoSearchOf(1, 0)}, 1, {}, 0},
      {"mode out of range", {AutoSearchOf(8, 1), AutoSearchOf(8, 1)}, 8, {}, 0},
  };
  for (const SCase& c : cases) {
    // No case expects -5, so a match that forgot to write its map would be noticed.
    int map = -5;
    EXPECT_EQ(LobbyFindAutoMatch(c.searches, c.mode, map), c.taken) << c.what;
    // The map is compared only after a match; what a refusal leaves in it is not fixed here.
    if (!c.taken.empty()) EXPECT_EQ(map, c.map) << c.what;
  }
  // Players that one search brings. Mode 7 brings four, which is why two searches are enough for
  // it in the table above.
  EXPECT_EQ(LobbyAutoMatchTeamSize(1), 1);
  EXPECT_EQ(LobbyAutoMatchTeamSize(5), 2);
  EXPECT_EQ(LobbyAutoMatchTeamSize(7), 4);
}

// All sessions of a test share one store, one games list and one matcher, which is how one
// player's search can meet another's. The sessions are locals of the test bodies, so they go
// before these members do.
class LobbydAutoMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    // Account numbers follow the order of these calls; the experience pages ask for Alda as number
    // 1.
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(m_Store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(m_Store.AddAccount("Cato", "cato@example.org", "seaspray", nullptr), ELobbyStore::Ok);
  }
  // Gives back a session that is attached to the shared games and matcher and logged in. A failed
  // login is recorded as a test failure, but the session is returned all the same.
  std::unique_ptr<CLobbySession> Session(const std::string& nick, const std::string& pass, const char* peer) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config);
    // The peer address given here is the one a match event announces when this session hosts.
    session->AttachGames(m_Games, peer);
    session->AttachAutoMatch(m_AutoMatch);
    std::string lower = nick;
    // Works for a nick that starts with a capital from A to Z: 'B' is 66, and 66 - 65 + 97 gives
    // 98, 'b'. An empty nick may not be passed.
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    const std::string answer = Ask(*session, "LOGIN nick=" + nick + "&email=" + lower + "%40example.org&pass=" + pass);
    EXPECT_EQ(answer.compare(0, 9, "OK LOGIN "), 0) << answer;
    return session;
  }
  std::string Ask(CLobbySession& session, const std::string& line) {
    bool close = false;
    // The clock moves on before the line is handled, so the first line of a test arrives at 1100.
    // It is one clock for all sessions, so time does not run backwards between two players.
    return session.Handle(line, m_uNow += 100, close);
  }
  // Takes the events out of the session; a second call returns only what has come since.
  static std::vector<std::string> Events(CLobbySession& session) {
    std::vector<std::string> out;
    std::string line;
    while (session.TakeEvent(line)) out.push_back(line);
    return out;
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  CLobbyGames m_Games;
  CLobbyAutoMatch m_AutoMatch;
  std::uint64_t m_uNow = 1000;
};

// A private value of the length the service accepts. The match events must repeat it unchanged.
const char kAutoPrivate[] = "c0a8010722ab0000000000000000000000000000000000ff";

TEST_F(LobbydAutoMatchTest, TwoSearchesOfOneAgainstOneAreMatchedAndTheFirstHosts) {
  auto alda = Session("Alda", "riverstone", "192.0.2.7");
  auto bera = Session("Bera", "hillcrest", "192.0.2.9");
  const std::string tail = std::string("&race=-1&level=-1&port=8871&private=") + kAutoPrivate;
  EXPECT_EQ(Ask(*alda, "AMSEARCH mode=1&maps=6" + tail), "OK AMSEARCH search=1");
  // Alone in the list, the first search is accepted but brings no event.
  EXPECT_TRUE(Events(*alda).empty());
  // Race, level and port differ from Alda's and do not hinder the match. The masks 6 and 12 share
  // only bit 2, so the map is 2.
  EXPECT_EQ(Ask(*bera, "AMSEARCH mode=1&maps=12&race=2&level=20&port=9000&private=" + std::string(kAutoPrivate)),
            "OK AMSEARCH search=2");
  // The hand-made events both get: the host is the first searcher, the map
  // the lowest bit both accept, the address the host's connection and port.
  const std::string host = std::string("EV MATCH match=1&mode=1&map=2&host=1&players=2&nick=Alda&addr=192%2e0%2e2%2e7%3a8871") +
                           "&private=" + kAutoPrivate;
  // The guest's event differs from the host's in host=0 alone. It still carries Alda's nick,
  // address and port 8871, since that is where Bera has to connect.
  const std::string guest = std::string("EV MATCH match=1&mode=1&map=2&host=0&players=2&nick=Alda&addr=192%2e0%2e2%2e7%3a8871") +
                            "&private=" + kAutoPrivate;
  EXPECT_EQ(Events(*alda), (std::vector<std::string>{host}));
  EXPECT_EQ(Events(*bera), (std::vector<std::string>{guest}));
  // A match takes both searches out of the list, so neither can be matched twice.
  EXPECT_EQ(m_AutoMatch.SearchCount(), 0u);
}

TEST_F(LobbydAutoMatchTest, BadSearchesAreRefusedAndASearchEndsWithCancelOrItsSession) {
  auto alda = Session("Alda", "riverstone", "192.0.2.7");
  const std::string priv = std::string("&private=") + kAutoPrivate;
  struct SCase {
    std::string line;
    const char* code;
  };
  // Every row spoils one field of a request that would otherwise be good. The ranges are 0 to 7
  // for the mode, -1 to 2 for the race and -1 to 20 for the level. The mask must be nonzero, fit
  // 32 bits (4294967296 is one too many) and have no leading zero. The last row leaves the port
  // out.
  const SCase cases[] = {
      {"AMSEARCH mode=8&maps=1&race=0&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=-1&maps=1&race=0&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=0&race=0&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=4294967296&race=0&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=01&race=0&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=3&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=-2&level=1&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=21&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=-2&port=1" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=1&port=65536" + priv, "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=1&port=1&private=00", "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=1&port=1" + priv + "0", "ERR 8004A047"},
      {"AMSEARCH mode=1&maps=1&race=0&level=1" + priv, "ERR 8004A047"},
  };
  for (const SCase& c : cases) EXPECT_EQ(Ask(*alda, c.line).substr(0, 12), c.code) << c.line;
  EXPECT_EQ(m_AutoMatch.SearchCount(), 0u);
  // At the limits.
  EXPECT_EQ(Ask(*alda, "AMSEARCH mode=7&maps=4294967295&race=2&level=20&port=65535" + priv).substr(0, 11), "OK AMSEARCH");
  // The low limits, and at the same time a search in a different mode: it still replaces the one
  // before, so a session holds one search at most.
  EXPECT_EQ(Ask(*alda, "AMSEARCH mode=0&maps=1&race=-1&level=-1&port=1" + priv).substr(0, 11), "OK AMSEARCH");
  // A second search replaces the first.
  EXPECT_EQ(m_AutoMatch.SearchCount(), 1u);
  EXPECT_EQ(Ask(*alda, "AMCANCEL"), "OK AMCANCEL");
  EXPECT_EQ(m_AutoMatch.SearchCount(), 0u);
  // Cancelling with nothing to cancel is answered in the same way.
  EXPECT_EQ(Ask(*alda, "AMCANCEL"), "OK AMCANCEL");
  // Before a login: refused.
  CLobbySession stranger(m_Store, m_Config);
  stranger.AttachAutoMatch(m_AutoMatch);
  EXPECT_EQ(Ask(stranger, "AMSEARCH mode=1&maps=1&race=0&level=1&port=1" + priv).substr(0, 12), "ERR 8004A043");
  // A search of a session that goes is gone: Bera then waits alone.
  ASSERT_EQ(Ask(*alda, "AMSEARCH mode=1&maps=1&race=0&level=1&port=1" + priv).substr(0, 11), "OK AMSEARCH");
  // Disconnecting drops the search while the object lives on; the next line shows that it still
  // takes requests. The reset below covers the other way out, destruction with a search pending.
  alda->Disconnected();
  EXPECT_EQ(m_AutoMatch.SearchCount(), 0u);
  ASSERT_EQ(Ask(*alda, "AMSEARCH mode=1&maps=1&race=0&level=1&port=1" + priv).substr(0, 11), "OK AMSEARCH");
  alda.reset();
  auto bera = Session("Bera", "hillcrest", "192.0.2.9");
  // Same mode and map as Alda's last search, so a leftover of hers would be matched at once and
  // show up as an event.
  ASSERT_EQ(Ask(*bera, "AMSEARCH mode=1&maps=1&race=0&level=1&port=1" + priv).substr(0, 11), "OK AMSEARCH");
  EXPECT_TRUE(Events(*bera).empty());
  EXPECT_EQ(m_AutoMatch.SearchCount(), 1u);
}

TEST_F(LobbydAutoMatchTest, TheExperiencePages) {
  auto alda = Session("Alda", "riverstone", "192.0.2.7");
  struct SCase {
    const char* path;
    const char* body;
    int status;
    const char* answer;
  };
  // A player page takes one id and a team page up to three; four ids or a trailing comma do not
  // read. A well-formed id without an account is 404, not 400. The last row's %27 and + turn into
  // a quote and blanks, so the id is no number.
  const SCase cases[] = {
      {"/_player.asp", "cmd=1&tid=1", 200,
       "xp<0>\r\nnick<Alda>\r\nstatus<1>\r\nfirstname<>\r\nlastname<>\r\nmask<0>\r\nemail<alda%40example%2eorg>\r\n"
       "homepage<>\r\ncountry<>\r\nclanrank<0>\r\nend\r\n"},
      {"/_team.asp", "cmd=1&tid=1,2,3", 200, "xp<0>\r\nend\r\n"},
      {"/_player.asp", "cmd=1&tid=1,2", 400, "error<Request>\r\n"},
      {"/_team.asp", "cmd=1&tid=1,2,3,1", 400, "error<Request>\r\n"},
      {"/_team.asp", "cmd=1&tid=1,", 400, "error<Request>\r\n"},
      {"/_player.asp", "cmd=2&tid=1", 400, "error<Request>\r\n"},
      {"/_player.asp", "", 400, "error<Request>\r\n"},
      {"/_player.asp", "cmd=1&tid=99", 404, "error<Player>\r\n"},
      {"/_player.asp", "cmd=1&tid=1%27+or+1", 400, "error<Request>\r\n"},
  };
  for (const SCase& c : cases) {
    SLobbyWebRequest request;
    request.strMethod = "POST";
    request.strPath = c.path;
    request.strCookieSession = alda->Token();
    request.strBody = c.body;
    const SLobbyWebAnswer answer = LobbyAnswerWeb(m_Store, request);
    EXPECT_EQ(answer.iStatus, c.status) << c.path << " " << c.body;
    EXPECT_EQ(answer.strBody, c.answer) << c.path << " " << c.body;
  }
  // The same body that succeeded above, but without a session cookie.
  SLobbyWebRequest noSession;
  noSession.strMethod = "POST";
  noSession.strPath = "/_player.asp";
  noSession.strBody = "cmd=1&tid=1";
  EXPECT_EQ(LobbyAnswerWeb(m_Store, noSession).iStatus, 403);
}

}  // namespace
