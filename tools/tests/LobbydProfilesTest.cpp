// The lobby service's profile changes: every step of SETPROFILE at its
// limit and one past, the password's change checked against the stored
// hash, and the player's web status page that shows another player only
// his public fields.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyProfiles.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

// Drives profile changes over one temporary store in two ways: text lines handed to a
// CLobbySession, and page requests handed to LobbyAnswerWeb, which belong to a session by its
// token. SetUp makes the accounts; LogIn opens a session, Ask sends it further lines, and Profile
// reads straight from the store what a step has kept. All sessions share m_uNow as their clock,
// moved on before each line. The schema test closes the fixture's store and works on a database
// file of its own.
class LobbydProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    // The iteration counts of store and config are set before the first account is added. Hashing
    // time grows with the count, so 10 keeps every account and login cheap.
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    // The order fixes the ids: Alda becomes 1 and Bera 2, and the tests use these numbers
    // directly, as in Profile(1), tid=2 and target=2.
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(m_Store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
  }
  // A failed login is reported, but the session is returned all the same: gtest's ASSERT macros
  // cannot be used in a function that returns a value. Later failures in the same test may then
  // stem from the login.
  std::unique_ptr<CLobbySession> LogIn(const std::string& line) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config);
    bool close = false;
    // Only the first nine characters, the length of "OK LOGIN ", are compared, as more text
    // follows them. The first line of a test is handled at time 100, the next at 200.
    EXPECT_EQ(session->Handle(line, m_uNow += 100, close).compare(0, 9, "OK LOGIN "), 0) << line;
    return session;
  }
  std::string Ask(CLobbySession& session, const std::string& line) {
    bool close = false;
    return session.Handle(line, m_uNow += 100, close);
  }
  // For an unknown id the expectation fails and the caller still gets a default-built profile, so
  // its own comparisons go on.
  SLobbyProfile Profile(std::int64_t id) {
    SLobbyProfile profile;
    EXPECT_EQ(m_Store.FindProfile(id, profile), ELobbyStore::Ok);
    return profile;
  }
  // Declared before the store and so destroyed after it: the database is let go before the folder
  // that holds it.
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  std::uint64_t m_uNow = 0;
};

// The values are form-encoded, so the address's at sign travels as %40. The same line serves again
// later as a login that must fail once the password has changed.
const char kProfilesAldaLogin[] = "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone";

TEST_F(LobbydProfilesTest, EveryStepIsAnsweredOnItsOwnAtItsLimitAndOnePast) {
  auto alda = LogIn(kProfilesAldaLogin);
  const std::string thirty(30, 'n');
  const std::string page75 = "https://" + std::string(67, 'h');
  struct SCase {
    const char* what;
    std::string body;
    std::string answer;
  };
  // The cases run in this order on one session and each accepted value stays, so the checks after
  // the loop depend on the order. The public mask bits are 32, 4 and 1, in sum 37, so a mask of 2
  // holds an unknown bit. A missing or overlong password part is answered 8004A047, while an old
  // password that is sent but does not fit gets 8004A044. No password case succeeds, so the
  // password stays as SetUp made it.
  const SCase cases[] = {
      {"first name of 30", "firstname=" + thirty, "OK SETPROFILE firstname=ok"},
      {"first name of 31", "firstname=" + thirty + "x", "OK SETPROFILE firstname=8004A047"},
      {"last name of 30", "lastname=" + thirty, "OK SETPROFILE lastname=ok"},
      {"last name of 31", "lastname=" + thirty + "x", "OK SETPROFILE lastname=8004A047"},
      {"home page of 75", "homepage=" + FormEncode(page75), "OK SETPROFILE homepage=ok"},
      {"home page of 76", "homepage=" + FormEncode(page75 + "x"), "OK SETPROFILE homepage=8004A047"},
      {"control byte in a name", "firstname=a%0ab", "OK SETPROFILE firstname=8004A047"},
      {"country of two letters", "country=SE", "OK SETPROFILE country=ok"},
      {"country emptied", "country=", "OK SETPROFILE country=ok"},
      {"country of three letters", "country=SWE", "OK SETPROFILE country=8004A047"},
      {"country with a digit", "country=S1", "OK SETPROFILE country=8004A047"},
      {"mask of every public bit", "mask=37", "OK SETPROFILE mask=ok"},
      {"mask with an unknown bit", "mask=2", "OK SETPROFILE mask=8004A047"},
      {"mask with a leading zero", "mask=05", "OK SETPROFILE mask=8004A047"},
      {"mask not a number", "mask=-1", "OK SETPROFILE mask=8004A047"},
      {"a bad step keeps the good ones", "firstname=Ann&lastname=" + thirty + "x&homepage=x",
       "OK SETPROFILE firstname=ok&lastname=8004A047&homepage=ok"},
      {"new password without the old", "pass=abcdef", "OK SETPROFILE password=8004A047"},
      {"old password without a new", "oldpass=riverstone", "OK SETPROFILE password=8004A047"},
      {"new password of 31", "oldpass=riverstone&pass=" + thirty + "x", "OK SETPROFILE password=8004A047"},
      {"empty new password", "oldpass=riverstone&pass=", "OK SETPROFILE password=8004A047"},
      {"empty old password", "oldpass=&pass=abcdef", "OK SETPROFILE password=8004A044"},
      {"unknown field", "firstname=Ann&nick=Other", "ERR 8004A047 bad field: nick"},
  };
  // The whole answer is compared, so the steps named and their order count as well as the codes.
  for (const SCase& c : cases) EXPECT_EQ(Ask(*alda, "SETPROFILE " + c.body), c.answer) << c.what;
  // With no field at all the request as a whole fails with ERR, not with a list of step results.
  EXPECT_EQ(Ask(*alda, "SETPROFILE"), "ERR 8004A047 nothing to change");
  const SLobbyProfile profile = Profile(1);
  // The name of 30 was stored first; the case that mixes good and bad steps then replaced it by
  // Ann, though its last name was refused.
  EXPECT_EQ(profile.strFirstName, "Ann");
  // Still the value of the 30-character case: both later tries with 31 left it alone.
  EXPECT_EQ(profile.strLastName, thirty);
  EXPECT_EQ(profile.strHomepage, "x");
  // SE was stored and then emptied: an empty country is a value that clears the field, unlike a
  // field left out.
  EXPECT_EQ(profile.strCountry, "");
  // The masks 2, 05 and -1 came after 37 and were refused, so none of them replaced it.
  EXPECT_EQ(profile.iPublicMask, 37);
  // The refused unknown field stored nothing, the nickname least of all.
  EXPECT_EQ(profile.account.strNick, "Alda");
  // Bera's profile is untouched by Alda's changes.
  EXPECT_EQ(Profile(2).strFirstName, "");
  // Before a login nothing is changed.
  CLobbySession stranger(m_Store, m_Config);
  // Twelve characters cover "ERR " and the eight digits of the code; the text after them is left
  // open.
  EXPECT_EQ(Ask(stranger, "SETPROFILE firstname=Eve").substr(0, 12), "ERR 8004A043");
}

TEST_F(LobbydProfilesTest, AWrongOldPasswordChangesNoHashAndTheRightOneMakesOnlyTheNewOneLogIn) {
  auto alda = LogIn(kProfilesAldaLogin);
  // The old password sent is one letter too long. The name in the same line is stored all the
  // same, since each step succeeds or fails by itself.
  EXPECT_EQ(Ask(*alda, "SETPROFILE firstname=Ann&oldpass=riverstones&pass=newstones"),
            "OK SETPROFILE firstname=ok&password=8004A044");
  SLobbyAccount account;
  // Both passwords are tried against the store: the old one must still fit and the new one must
  // not, which together show that the hash did not change.
  EXPECT_EQ(m_Store.CheckLogin("Alda", "", "riverstone", account), ELobbyStore::Ok);
  EXPECT_EQ(m_Store.CheckLogin("Alda", "", "newstones", account), ELobbyStore::WrongPassword);
  EXPECT_EQ(Profile(1).strFirstName, "Ann");
  // The old password compares with case.
  EXPECT_EQ(Ask(*alda, "SETPROFILE oldpass=RIVERSTONE&pass=newstones"), "OK SETPROFILE password=8004A044");
  EXPECT_EQ(Ask(*alda, "SETPROFILE oldpass=riverstone&pass=newstones"), "OK SETPROFILE password=ok");
  // The mirror of the earlier pair: now the old password fails and the new one fits, so the change
  // replaced the hash and did not add a second one.
  EXPECT_EQ(m_Store.CheckLogin("Alda", "", "riverstone", account), ELobbyStore::WrongPassword);
  EXPECT_EQ(m_Store.CheckLogin("Alda", "", "newstones", account), ELobbyStore::Ok);
  // Through the protocol too: the old password is refused, the new one logs in.
  CLobbySession again(m_Store, m_Config);
  // Both logins go through one session, so a refused login has to leave it able to try again.
  EXPECT_EQ(Ask(again, kProfilesAldaLogin).substr(0, 12), "ERR 8004A044");
  EXPECT_EQ(Ask(again, "LOGIN nick=Alda&email=alda%40example.org&pass=newstones").substr(0, 9), "OK LOGIN ");
  // Bera's password is his own still.
  EXPECT_EQ(m_Store.CheckLogin("Bera", "", "hillcrest", account), ELobbyStore::Ok);
}

TEST_F(LobbydProfilesTest, ThePlayersWebStatusShowsAnotherOnlyHisPublicFields) {
  auto alda = LogIn(kProfilesAldaLogin);
  // Home page and country are filled while the mask is 0, so the page has something to hold back.
  // The angle brackets in the first name are the marks the page puts around values.
  ASSERT_EQ(m_Store.SetProfile(2, "https://bera.example.org/", "DE", 0), ELobbyStore::Ok);
  ASSERT_EQ(m_Store.SetProfileText(2, CLobbyStore::EProfileText::FirstName, "Bera <B>"), ELobbyStore::Ok);
  SLobbyWebRequest request;
  request.strMethod = "POST";
  request.strPath = "/_player.asp";
  // The token says who asks, Alda; tid in the body says whose page is wanted, Bera's.
  request.strCookieSession = alda->Token();
  request.strBody = "cmd=1&tid=2";
  SLobbyWebAnswer answer = LobbyAnswerWeb(m_Store, request);
  EXPECT_EQ(answer.iStatus, 200);
  // With mask 0 the lines for home page and country are missing altogether, while both name lines
  // appear, even the empty one. The brackets in the name come out as %3c and %3e, so the value
  // cannot end its field early.
  EXPECT_EQ(answer.strBody,
            "xp<0>\r\nnick<Bera>\r\nstatus<0>\r\nfirstname<Bera+%3cB%3e>\r\nlastname<>\r\nmask<0>\r\nend\r\n");
  // The two bits add up to the 5 shown in the answer. The same request is sent again, so the new
  // mask works without a new login.
  ASSERT_EQ(m_Store.SetPublicMask(2, kLobbyPublicCountry | kLobbyPublicHomepage), ELobbyStore::Ok);
  answer = LobbyAnswerWeb(m_Store, request);
  EXPECT_EQ(answer.strBody,
            "xp<0>\r\nnick<Bera>\r\nstatus<0>\r\nfirstname<Bera+%3cB%3e>\r\nlastname<>\r\nmask<5>\r\n"
            "homepage<https%3a%2f%2fbera%2eexample%2eorg%2f>\r\ncountry<DE>\r\nend\r\n");
  // The page encodes its values, as the dots of the home page show (%2e), so a leaked address
  // would appear with %40 and not with a plain at sign.
  EXPECT_EQ(answer.strBody.find("bera%40"), std::string::npos);
}

TEST_F(LobbydProfilesTest, ThePlayersOwnWebStatusCarriesTheClanRankTheServiceHolds) {
  auto alda = LogIn(kProfilesAldaLogin);
  auto bera = LogIn("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest");
  // Posts a form to a page as the player whose session is given, so one test can act for both
  // players in turn.
  const auto web = [this](CLobbySession& session, const char* page, const std::string& body) {
    SLobbyWebRequest request;
    request.strMethod = "POST";
    request.strPath = page;
    request.strCookieSession = session.Token();
    request.strBody = body;
    return LobbyAnswerWeb(m_Store, request);
  };
  // Cuts out the text from "clanrank<" up to the carriage return, for example "clanrank<6>". A
  // page without that line gives "none", which is not the same as rank 0.
  const auto rankLine = [&](CLobbySession& session, const char* tid) {
    const SLobbyWebAnswer answer = web(session, "/_player.asp", std::string("cmd=1&tid=") + tid);
    EXPECT_EQ(answer.iStatus, 200);
    const size_t at = answer.strBody.find("clanrank<");
    return at == std::string::npos ? std::string("none")
                                   : answer.strBody.substr(at, answer.strBody.find('\r', at) - at);
  };
  // Before any clan exists (the clan tables are not made yet).
  EXPECT_EQ(rankLine(*alda, "1"), "clanrank<0>");
  ASSERT_EQ(web(*alda, "/_clan.asp", "cmd=1&clanname=Red+Hand&clantag=RH&clandesc=Ride&clanmsg=Hi").strBody,
            "end\r\n");
  // Founding the clan gives Alda rank 6.
  EXPECT_EQ(rankLine(*alda, "1"), "clanrank<6>");
  // Bera is invited (rank 0 still), joins as a probationer, is promoted twice.
  ASSERT_EQ(web(*alda, "/_clan.asp", "cmd=5&target=2").strBody, "end\r\n");
  EXPECT_EQ(rankLine(*bera, "2"), "clanrank<0>");
  const std::string joined = web(*bera, "/_clan.asp", "query=1").strBody;
  const size_t slot = joined.find("invitation0<");
  ASSERT_NE(slot, std::string::npos) << joined;
  // Takes what stands between the first closing bracket after the invitation and the nearest
  // opening bracket before it. For a line such as invitation0<7> this gives 7. The id is read from
  // the page because cmd=6 needs it.
  const size_t idAt = joined.rfind('<', joined.find('>', slot)) + 1;
  const std::string clan = joined.substr(idAt, joined.find('>', slot) - idAt);
  ASSERT_EQ(web(*bera, "/_clan.asp", "cmd=6&cid=" + clan).strBody, "end\r\n");
  EXPECT_EQ(rankLine(*bera, "2"), "clanrank<2>");
  // Three posts of cmd=11 by the founder take Bera from rank 2 to 5.
  ASSERT_EQ(web(*alda, "/_clan.asp", "cmd=11&target=2").strBody, "end\r\n");
  ASSERT_EQ(web(*alda, "/_clan.asp", "cmd=11&target=2").strBody, "end\r\n");
  ASSERT_EQ(web(*alda, "/_clan.asp", "cmd=11&target=2").strBody, "end\r\n");
  EXPECT_EQ(rankLine(*bera, "2"), "clanrank<5>");
  // Another player's page names no rank: each learns only his own.
  EXPECT_EQ(rankLine(*alda, "2"), "none");
  EXPECT_EQ(rankLine(*bera, "1"), "none");
  // Leaving ends it.
  ASSERT_EQ(web(*bera, "/_clan.asp", "cmd=7").strBody, "end\r\n");
  // On a player's own page the line stays and falls back to 0; it does not vanish as on another's
  // page.
  EXPECT_EQ(rankLine(*bera, "2"), "clanrank<0>");
}

TEST_F(LobbydProfilesTest, AStoreOfTheSecondSchemaGainsTheNamesAndKeepsItsProfiles) {
  // The fixture's store plays no part here; the old database gets a folder of its own.
  m_Store.Close();
  CLobbydFolder folder;
  const std::string path = folder.Path() + "/lobby.db";
  sqlite3* db = nullptr;
  // Built with plain SQLite, since CLobbyStore would write its present schema and leave nothing to
  // upgrade.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The second schema as the service wrote it, with one account and its profile.
  const std::vector<unsigned char> salt(16, 3);
  // The count of 10 has to equal the iterations in the INSERT below, and the salt the one written
  // there, or the login after the upgrade would compute another hash.
  const std::vector<unsigned char> hash = LobbyHashPassword("riverstone", salt, 10);
  // The accounts table has no columns for first and last name. Salt and hash go in as hexadecimal
  // blob literals, and user_version=2 marks the file as the second schema.
  const std::string sql =
      "CREATE TABLE accounts (id INTEGER PRIMARY KEY, nick TEXT NOT NULL UNIQUE COLLATE NOCASE, email TEXT NOT NULL,"
      " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, disabled INTEGER NOT NULL DEFAULT 0,"
      " custom_games INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL, homepage TEXT NOT NULL DEFAULT '',"
      " country TEXT NOT NULL DEFAULT '', public_mask INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE"
      " CASCADE, created INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0, status_text TEXT NOT NULL DEFAULT '');"
      "CREATE TABLE friends (account INTEGER NOT NULL, friend INTEGER NOT NULL, PRIMARY KEY (account, friend));"
      "CREATE TABLE friend_requests (sender INTEGER NOT NULL, target INTEGER NOT NULL, text TEXT NOT NULL,"
      " created INTEGER NOT NULL, PRIMARY KEY (sender, target));"
      "INSERT INTO accounts (nick, email, salt, hash, iterations, created, homepage, country, public_mask) VALUES"
      " ('Dana', 'dana@example.org', x'" +
      LobbyHex(salt.data(), salt.size()) + "', x'" + LobbyHex(hash.data(), hash.size()) +
      "', 10, 0, 'https://dana.example.org/', 'NO', 5);"
      "PRAGMA user_version=2;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the store opens the same path, so no second connection is in the way of the
  // schema change.
  sqlite3_close(db);
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(path, error)) << error;
  SLobbyAccount account;
  // The login fits only if salt, hash and iterations all came through the upgrade unchanged.
  ASSERT_EQ(store.CheckLogin("Dana", "", "riverstone", account), ELobbyStore::Ok);
  SLobbyProfile profile;
  ASSERT_EQ(store.FindProfile(account.iId, profile), ELobbyStore::Ok);
  EXPECT_EQ(profile.strHomepage, "https://dana.example.org/");
  EXPECT_EQ(profile.strCountry, "NO");
  EXPECT_EQ(profile.iPublicMask, 5);
  // Accounts from before the upgrade get empty names, not missing ones.
  EXPECT_EQ(profile.strFirstName, "");
  EXPECT_EQ(profile.strLastName, "");
  EXPECT_EQ(store.SetProfileText(account.iId, CLobbyStore::EProfileText::LastName, "Berg"), ELobbyStore::Ok);
  // An SQL UPDATE that finds no row is no error in itself, so an unknown id must be told apart and
  // answered NotFound.
  EXPECT_EQ(store.SetProfileText(99, CLobbyStore::EProfileText::LastName, "Berg"), ELobbyStore::NotFound);
  EXPECT_EQ(store.ChangePassword(99, "riverstone", "newstones"), ELobbyStore::NotFound);
  store.Close();
  // The second Open meets a file already upgraded: it must neither fail on the columns it finds
  // nor lose the name just stored.
  ASSERT_TRUE(store.Open(path, error)) << error;
  ASSERT_EQ(store.FindProfile(account.iId, profile), ELobbyStore::Ok);
  EXPECT_EQ(profile.strLastName, "Berg");
  EXPECT_TRUE(store.IntegrityOk());
}

}  // namespace
