// The lobby service's clan page: the commands and their rules, decided by
// the rank the service holds for the session's account, the refusals that
// leave the clan tables as they were, and two players' sessions posting
// over TLS on loopback.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyClans.h"
#include "tools/lobbyd/LobbyServer.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

// Clan requests go straight to LobbyAnswerWeb, without a server or a socket. Only the token ties a
// request to its account, so each test logs its players in first and then posts with their tokens.
class LobbydClansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(Database(), error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    // Accounts 1 to 8: Alda, Bera, Cato, Dara, Eno, Fia, Gus, Hal.
    for (const char* nick : {"Alda", "Bera", "Cato", "Dara", "Eno", "Fia", "Gus", "Hal"})
      ASSERT_EQ(m_Store.AddAccount(nick, std::string(nick) + "@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  }
  std::string Database() const { return m_Folder.Path() + "/lobby.db"; }
  // The session token of a login.
  std::string Token(const std::string& nick) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config, nullptr);
    bool close = false;
    SLobbyLine answer;
    // The address uses the nick as it stands, capital included, because SetUp made the accounts
    // that way.
    EXPECT_EQ(ParseLobbyAnswer(session->Handle("LOGIN nick=" + nick + "&email=" + nick + "%40example.org&pass=riverstone",
                                               0, close),
                               answer),
              0u);
    const std::string* token = answer.Field("token");
    // The session is kept until the fixture goes, so no token is used after the session that
    // obtained it has been destroyed.
    m_Sessions.push_back(std::move(session));
    // The token is copied out, since the pointer leads into the local answer. Without one the
    // result is empty, which the page treats as no session (403).
    return token != nullptr ? *token : "";
  }
  // Returns status and body together. Body below drops the status, for the tests where the text
  // alone decides.
  SLobbyWebAnswer Post(const std::string& token, const std::string& body) {
    SLobbyWebRequest request;
    request.strMethod = "POST";
    request.strPath = "/_clan.asp";
    request.strCookieSession = token;
    request.strBody = body;
    return LobbyAnswerWeb(m_Store, request);
  }
  std::string Body(const std::string& token, const std::string& body) { return Post(token, body).strBody; }
  // Every row of the clan tables, read through a connection of its own.
  std::string Tables() const {
    // A second connection sees only what has been committed, so a change left in an open
    // transaction would not show up here as done.
    sqlite3* db = nullptr;
    std::string rows;
    // If the file cannot be opened the text stays empty. That differs from three empty tables,
    // which read as three "--" lines.
    if (sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      // The fixed order makes two snapshots of the same content equal as text, so tests can
      // compare them with ==.
      const char* queries[] = {"SELECT id, name, tag, description, message FROM clans ORDER BY id",
                               "SELECT account, clan, rank FROM clan_members ORDER BY account",
                               "SELECT clan, account FROM clan_invitations ORDER BY clan, account"};
      for (const char* sql : queries) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
          // This marker comes without the closing "--", so a table that cannot be read is not
          // mistaken for an empty one. The failed prepare leaves no statement to finalize.
          rows += "<no table>";
          continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
          for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            // A NULL column reads the same as an empty text.
            rows += text != nullptr ? reinterpret_cast<const char*>(text) : "";
            rows += "|";
          }
          rows += "\n";
        }
        sqlite3_finalize(stmt);
        rows += "--\n";
      }
    }
    // Called after a failed open as well, because SQLite may hand out a handle even then.
    sqlite3_close(db);
    return rows;
  }
  // Alda (1) leads "Red Hand" [RH] (clan 1) with Bera (2) at rank promotes+2.
  void MakeClan(const std::string& alda, const std::string& bera, int promotes) {
    // The commands below name clan 1, so this must be the first clan in the store.
    ASSERT_EQ(Post(alda, "cmd=1&clanname=Red+Hand&clantag=RH&clandesc=We+ride&clanmsg=&query=1").iStatus, 200);
    ASSERT_EQ(Body(alda, "cmd=5&target=2"), "end\r\n");
    // With 0 as its start, rfind looks at the beginning of the text only; npos therefore means
    // that the answer does not begin with an error.
    ASSERT_EQ(Body(bera, "cmd=6&cid=1").rfind("error<", 0), std::string::npos);
    // Joining gives rank 2 and each promotion adds one, so three of them make Bera rank 5, an
    // operator. A failed ASSERT leaves only this helper; the calling test goes on.
    for (int n = 0; n < promotes; ++n) ASSERT_EQ(Body(alda, "cmd=11&target=2"), "end\r\n");
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  // Declared after the store and the config the sessions are built on, so the sessions are
  // destroyed first.
  std::vector<std::unique_ptr<CLobbySession>> m_Sessions;
};

// One clan from creation to its end. The steps build on each other: each expects the ranks and
// invitations that the ones before it left.
TEST_F(LobbydClansTest, AClanIsMadeJoinedRunAndHandedOver) {
  const std::string alda = Token("Alda");
  const std::string bera = Token("Bera");
  EXPECT_EQ(Body(alda, "query=1"), "clanrank<0>\r\nend\r\n");
  // With query=1 the sender's new state follows the command's result. The tag comes back as a
  // number here, while the invitation below shows its letters. A member line holds nick, rank and
  // account number.
  EXPECT_EQ(Body(alda, "cmd=1&clanname=Red+Hand&clantag=RHx&clandesc=We+ride%0d%0aat+dawn&clanmsg=Hi%3c%3e&query=1"),
            "clanrank<6>\r\nclanid<1>\r\nclanname<Red+Hand>\r\nclantag<1360990208>\r\n"
            "clandesc<We+ride%0d%0aat+dawn>\r\nclanmsg<Hi%3c%3e>\r\n"
            "clanmemberstart\r\nclanmember<Alda<6<1>\r\nclanmemberend\r\nend\r\n");
  EXPECT_EQ(Body(alda, "cmd=5&target=2"), "end\r\n");
  // The closing number is the clan's id, which the invited player sends back as cid to join.
  EXPECT_EQ(Body(bera, "query=1"), "clanrank<0>\r\ninvitation0<Red Hand [RHx]<1>\r\nend\r\n");
  EXPECT_EQ(Body(bera, "cmd=6&cid=1&query=1").substr(0, 13), "clanrank<2>\r\n");
  // Promoted to operator by the leader; no further by promotion.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Body(alda, "cmd=11&target=2"), "end\r\n");
  EXPECT_EQ(Body(alda, "cmd=11&target=2"), "error<Rank>\r\nend\r\n");
  EXPECT_NE(Body(alda, "query=1").find("clanmember<Alda<6<1>\r\nclanmember<Bera<5<2>\r\n"), std::string::npos);
  // The operator invites; the leader may not leave while Bera is a member.
  EXPECT_EQ(Body(bera, "cmd=5&target=3"), "end\r\n");
  EXPECT_EQ(Body(bera, "cmd=5&target=3"), "error<Alreadyinvited>\r\nend\r\n");
  // A refused command does not suppress the query: the error comes first, then the unchanged rank.
  EXPECT_EQ(Body(alda, "cmd=7&query=1").substr(0, 28), "error<Leader>\r\nclanrank<6>\r\n");
  // Handing over swaps the roles in one step. Alda drops to 5 and Bera takes 6, so Alda's attempt
  // to dissolve the clan on the next line already fails.
  EXPECT_EQ(Body(alda, "cmd=3&target=2&query=1").substr(0, 13), "clanrank<5>\r\n");
  EXPECT_EQ(Body(alda, "cmd=2"), "error<Rank>\r\nend\r\n");
  EXPECT_EQ(Body(bera, "cmd=12&target=1"), "end\r\n");
  // The higher rank is listed first, although Bera's account number is the larger one.
  EXPECT_NE(Body(bera, "query=1").find("clanmember<Bera<6<2>\r\nclanmember<Alda<4<1>\r\n"), std::string::npos);
  // The same command that was refused to Alda as leader works now that the lead is Bera's.
  EXPECT_EQ(Body(alda, "cmd=7&query=1"), "clanrank<0>\r\nend\r\n");
  EXPECT_EQ(Body(bera, "cmd=2&query=1"), "clanrank<0>\r\nend\r\n");
  // The clan, its members and Cato's invitation are gone.
  EXPECT_EQ(Tables(), "--\n--\n--\n");
}

// The ranks are Alda 6, Bera 5 and Cato 2. The snapshot is taken once they stand, and every
// refusal is measured against it.
TEST_F(LobbydClansTest, KickByAMemberAndDestroyByAnOperatorAreRefusedAndChangeNothing) {
  const std::string alda = Token("Alda");
  const std::string bera = Token("Bera");
  const std::string cato = Token("Cato");
  MakeClan(alda, bera, 3);
  ASSERT_EQ(Body(bera, "cmd=5&target=3"), "end\r\n");
  ASSERT_EQ(Body(cato, "cmd=6&cid=1&query=1").substr(0, 13), "clanrank<2>\r\n");
  const std::string before = Tables();
  // Cato is a probationer whatever his client believes; Bera an operator.
  EXPECT_EQ(Post(cato, "cmd=10&target=2&query=1").strBody.rfind("error<Rank>\r\nclanrank<2>\r\n", 0), 0u);
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(Post(bera, "cmd=2&query=1").strBody.rfind("error<Rank>\r\nclanrank<5>\r\n", 0), 0u);
  EXPECT_EQ(Tables(), before);
  // The other commands that need a higher rank.
  const struct {
    const std::string* token;
    const char* body;
    const char* answer;
  } refusals[] = {
      {&cato, "cmd=5&target=4", "error<Rank>\r\nend\r\n"},
      {&cato, "cmd=8&clandesc=x&clanmsg=", "error<Rank>\r\nend\r\n"},
      {&cato, "cmd=11&target=3", "error<Rank>\r\nend\r\n"},
      {&cato, "cmd=12&target=2", "error<Rank>\r\nend\r\n"},
      {&bera, "cmd=3&target=3", "error<Rank>\r\nend\r\n"},
      {&bera, "cmd=10&target=1", "error<Rank>\r\nend\r\n"},
      {&bera, "cmd=12&target=1", "error<Rank>\r\nend\r\n"},
      // Promotion stops one rank below the sender; demotion at probationer.
      {&bera, "cmd=11&target=3", "end\r\n"},
      {&bera, "cmd=11&target=3", "end\r\n"},
      {&bera, "cmd=11&target=3", "error<Rank>\r\nend\r\n"},
      {&bera, "cmd=12&target=3", "end\r\n"},
      {&bera, "cmd=12&target=3", "end\r\n"},
      {&bera, "cmd=12&target=3", "error<Rank>\r\nend\r\n"},
      // Nobody outside the clan, nor oneself.
      {&bera, "cmd=10&target=4", "error<Player>\r\nend\r\n"},
      {&bera, "cmd=10&target=2", "error<Player>\r\nend\r\n"},
      {&alda, "cmd=3&target=1", "error<Player>\r\nend\r\n"},
      {&alda, "cmd=10&target=99", "error<Player>\r\nend\r\n"},
      {&cato, "cmd=1&clanname=Blue&clantag=BL&clandesc=x&clanmsg=", "error<Inclan>\r\nend\r\n"},
      {&cato, "cmd=9&cid=1", "error<Invitation>\r\nend\r\n"},
      {&bera, "cmd=5&target=1", "error<Targetinclan>\r\nend\r\n"},
      {&alda, "cmd=5&target=1", "error<Player>\r\nend\r\n"},
      {&alda, "cmd=5&target=99", "error<Player>\r\nend\r\n"},
      {&bera, "cmd=5&target=3", "error<Targetinclan>\r\nend\r\n"},
  };
  for (const auto& r : refusals) EXPECT_EQ(Body(*r.token, r.body), r.answer) << r.body;
  // Holds only because the two promotions and two demotions balance; a row that changes anything
  // else needs its counterpart in the table.
  EXPECT_EQ(Tables(), before);
  // The operator may kick the probationer.
  EXPECT_EQ(Body(bera, "cmd=10&target=3&query=1").substr(0, 13), "clanrank<5>\r\n");
  EXPECT_EQ(Body(cato, "query=1"), "clanrank<0>\r\nend\r\n");
}

// The limits are 3 to 20 characters for a name, 2 to 5 for a tag, 1 to 1023 for a description and
// 0 to 1023 for a message.
TEST_F(LobbydClansTest, CreationChecksItsFieldsAtTheirLimits) {
  const std::string alda = Token("Alda");
  const std::string bera = Token("Bera");
  // Every field is form-encoded, so control characters and line breaks reach the service as data
  // and the field check has to judge them, not the reading of the body.
  auto create = [&](const std::string& token, const std::string& name, const std::string& tag, const std::string& desc,
                    const std::string& msg) {
    return Body(token, "cmd=1&clanname=" + FormEncode(name) + "&clantag=" + FormEncode(tag) +
                           "&clandesc=" + FormEncode(desc) + "&clanmsg=" + FormEncode(msg));
  };
  const std::string d1023(1023, 'd');
  const struct {
    std::string name, tag, desc, msg;
    const char* answer;
  } cases[] = {
      {"ab", "AB", "d", "", "error<Name>\r\nend\r\n"},
      {std::string(21, 'n'), "AB", "d", "", "error<Name>\r\nend\r\n"},
      {"Bad\x01name", "AB", "d", "", "error<Name>\r\nend\r\n"},
      {"Red", "A", "d", "", "error<Tag>\r\nend\r\n"},
      {"Red", "ABCDEF", "d", "", "error<Tag>\r\nend\r\n"},
      {"Red", "A_", "d", "", "error<Tag>\r\nend\r\n"},
      {"Red", "AB", "", "", "error<Description>\r\nend\r\n"},
      {"Red", "AB", d1023 + "d", "", "error<Description>\r\nend\r\n"},
      {"Red", "AB", "a\nb", "", "error<Description>\r\nend\r\n"},
      {"Red", "AB", "d", d1023 + "m", "error<Message>\r\nend\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(create(alda, c.name, c.tag, c.desc, c.msg), c.answer) << c.name << " " << c.tag;
  EXPECT_EQ(Tables(), "--\n--\n--\n");
  // The refusals kept nothing; the limits themselves are taken.
  EXPECT_EQ(create(alda, std::string(20, 'n'), "ABCDE", d1023, d1023), "end\r\n");
  // The name taken above consists of 20 small n; the capitals collide with it, so names are
  // compared without regard to case.
  EXPECT_EQ(create(bera, "NNNNNNNNNNNNNNNNNNNN", "XY", "d", ""), "error<Nameexists>\r\nend\r\n");
  EXPECT_EQ(create(bera, "Red", "ABCDE", "d", ""), "error<Tagexists>\r\nend\r\n");
  // Also shows that Bera's two refusals did not leave her in a clan, since a member who creates
  // one is answered Inclan.
  EXPECT_EQ(create(bera, "Red", "AB", "two\r\nlines", ""), "end\r\n");
}

TEST_F(LobbydClansTest, APlayerHoldsFiveInvitationsAndAnswersOnlyHisOwn) {
  std::vector<std::string> leaders;
  // The accounts were made in this order, so the leader at index n has account n + 1, and the loop
  // below gives his clan the id n + 1. Gus and Hal, 7 and 8, stay without a clan.
  for (const char* nick : {"Alda", "Bera", "Cato", "Dara", "Eno", "Fia"}) leaders.push_back(Token(nick));
  for (size_t n = 0; n < leaders.size(); ++n)
    ASSERT_EQ(Body(leaders[n], "cmd=1&clanname=Clan" + std::to_string(n) + "&clantag=C" + std::to_string(n) +
                                   "&clandesc=d&clanmsg="),
              "end\r\n");
  const std::string gus = Token("Gus");
  const std::string hal = Token("Hal");
  // Five invitations fill Gus's list, so the sixth leader is the one who is refused.
  for (size_t n = 0; n < 5; ++n) EXPECT_EQ(Body(leaders[n], "cmd=5&target=7"), "end\r\n") << n;
  EXPECT_EQ(Body(leaders[5], "cmd=5&target=7"), "error<Invitationsfull>\r\nend\r\n");
  EXPECT_EQ(Body(gus, "query=1"),
            "clanrank<0>\r\ninvitation0<Clan0 [C0]<1>\r\ninvitation1<Clan1 [C1]<2>\r\ninvitation2<Clan2 [C2]<3>\r\n"
            "invitation3<Clan3 [C3]<4>\r\ninvitation4<Clan4 [C4]<5>\r\nend\r\n");
  // Hal cannot answer Gus's invitations.
  const std::string before = Tables();
  EXPECT_EQ(Body(hal, "cmd=6&cid=1"), "error<Invitation>\r\nend\r\n");
  EXPECT_EQ(Body(hal, "cmd=9&cid=2"), "error<Invitation>\r\nend\r\n");
  EXPECT_EQ(Tables(), before);
  // Clan id 2 is the clan named Clan1, so declining it must remove that name from the list.
  EXPECT_EQ(Body(gus, "cmd=9&cid=2&query=1").find("Clan1"), std::string::npos);
  // Joining drops the other invitations.
  EXPECT_EQ(Body(gus, "cmd=6&cid=3&query=1").substr(0, 24), "clanrank<2>\r\nclanid<3>\r\n");
  EXPECT_EQ(Body(leaders[0], "cmd=5&target=7"), "error<Targetinclan>\r\nend\r\n");
  // The list is empty after leaving, so joining deleted the other invitations and did not merely
  // hide them while Gus was a member.
  EXPECT_EQ(Body(gus, "cmd=7&query=1"), "clanrank<0>\r\nend\r\n");
}

TEST_F(LobbydClansTest, BodiesThatDoNotReadAreRefusedWhole) {
  const std::string alda = Token("Alda");
  // Alda is made a leader so that rank cannot be the reason for the refusals that follow.
  ASSERT_EQ(Body(alda, "cmd=1&clanname=Red&clantag=RH&clandesc=d&clanmsg="), "end\r\n");
  const std::string before = Tables();
  // Besides unknown commands there are fields left out, repeated or unknown. 2147483648 is 2^31,
  // one more than a signed 32-bit number holds. The + in "2+" stands for a blank, and %zz is no
  // valid escape.
  const char* bad[] = {"",
                       "cmd=4",
                       "cmd=13",
                       "cmd=0",
                       "cmd=abc",
                       "cmd=-1",
                       "query=2",
                       "query=1&query=1",
                       "cmd=5",
                       "cmd=5&target=0",
                       "cmd=5&target=2147483648",
                       "cmd=5&target=2+",
                       "cmd=6&cid=x",
                       "cmd=1&clanname=Red&clantag=RH&clandesc=d",
                       "cmd=8&clandesc=d",
                       "cmd=5&target=2&other=1",
                       "cmd=1&clanname=%zz&clantag=RH&clandesc=d&clanmsg=",
                       "cmd=5&target=2;DROP TABLE clans"};
  for (const char* body : bad) {
    const SLobbyWebAnswer answer = Post(alda, body);
    EXPECT_EQ(answer.iStatus, 400) << body;
    // A body that does not read gets status 400 and no "end" line. A refusal by the clan rules
    // arrives with 200 and ends normally.
    EXPECT_EQ(answer.strBody, "error<Request>\r\n") << body;
  }
  // Without a session the answer is 403 even for bodies that read correctly.
  EXPECT_EQ(Post("", "query=1").iStatus, 403);
  EXPECT_EQ(Post("", "cmd=2").iStatus, 403);
  EXPECT_EQ(Tables(), before);
}

TEST(LobbydClansServer, TwoPlayersRunAClanOverTls) {
  CLobbydFolder folder;
  // Must come before the server starts, which needs the files. The clients are given the same
  // certificate to check the server against.
  ASSERT_TRUE(LobbydMakeCertificate(folder.Path()));
  SLobbyServiceConfig config;
  config.strDataFolder = folder.Path();
  config.strCertFile = folder.Path() + "/cert.pem";
  config.strKeyFile = folder.Path() + "/key.pem";
  config.iIterations = 10;
  {
    // The inner block closes this store before the server starts on the same folder.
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
  // The port is known only after Start. Both clients stay connected to the end, so the tokens
  // belong to live sessions while the page is used over other connections.
  CLobbydClient alda(server.Port(), config.strCertFile);
  CLobbydClient bera(server.Port(), config.strCertFile);
  ASSERT_TRUE(alda.Ok() && bera.Ok());
  // Returns an empty text when the answer does not read or has no token; the assertions below stop
  // the test in that case.
  auto token = [](CLobbydClient& client, const std::string& login) {
    SLobbyLine answer;
    if (ParseLobbyAnswer(client.Ask(login), answer) != 0 || answer.Field("token") == nullptr) return std::string();
    return *answer.Field("token");
  };
  const std::string aldaToken = token(alda, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone");
  const std::string beraToken = token(bera, "LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest");
  ASSERT_FALSE(aldaToken.empty());
  ASSERT_FALSE(beraToken.empty());
  auto post = [&](const std::string& cookie, const std::string& body) {
    // Each post opens a connection of its own and reads everything the server sends on it.
    CLobbydClient web(server.Port(), config.strCertFile);
    web.Send("POST /_clan.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nCookie: session=" + cookie + "\r\n\r\n" + body);
    const std::string all = web.All();
    const size_t split = all.find("\r\n\r\n");
    // Shortens the answer to "HTTP/1.1 200|" and the body, so one comparison covers both. If no
    // end of the headers is found, the raw text is returned and shows up in the failure message.
    return split == std::string::npos ? all : all.substr(0, 12) + "|" + all.substr(split + 4);
  };
  EXPECT_EQ(post(aldaToken, "cmd=1&clanname=Red+Hand&clantag=RH&clandesc=We+ride&clanmsg=&query=1"),
            "HTTP/1.1 200|clanrank<6>\r\nclanid<1>\r\nclanname<Red+Hand>\r\nclantag<287047680>\r\nclandesc<We+ride>\r\n"
            "clanmsg<>\r\nclanmemberstart\r\nclanmember<Alda<6<1>\r\nclanmemberend\r\nend\r\n");
  EXPECT_EQ(post(aldaToken, "cmd=5&target=2"), "HTTP/1.1 200|end\r\n");
  EXPECT_EQ(post(beraToken, "query=1"), "HTTP/1.1 200|clanrank<0>\r\ninvitation0<Red Hand [RH]<1>\r\nend\r\n");
  EXPECT_EQ(post(beraToken, "cmd=6&cid=1"), "HTTP/1.1 200|end\r\n");
  // Bera's own rank decides: a probationer's kick of the leader is refused.
  EXPECT_EQ(post(beraToken, "cmd=10&target=1&query=1").rfind("HTTP/1.1 200|error<Rank>\r\nclanrank<2>\r\n", 0), 0u);
  // Bera is still listed with rank 2 and Alda with 6, so the refused kick changed neither.
  EXPECT_NE(post(aldaToken, "query=1").find("clanmember<Alda<6<1>\r\nclanmember<Bera<2<2>\r\n"), std::string::npos);
  EXPECT_EQ(post(beraToken, "cmd=99").substr(0, 12), "HTTP/1.1 400");
  server.Stop();
}

}  // namespace
