// The lobby service's game reports page: a report kept with the 21 figures
// of each player under their keys, the bodies it refuses (each limit at
// the limit and one past) with nothing kept, a store of the schema before
// the reports gaining their tables, and a report posted by the game's
// client to the service on loopback.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/GameReport.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyReports.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

// A player's 21 figures 1 to 21 times the factor, form-encoded blanks
// between.
std::string ReportFigures(int factor) {
  std::string out;
  // With factor 2 this gives "2+4+6" and so on up to "42". No blank stands at either end, so
  // callers add their own before and after.
  for (int n = 1; n <= 21; ++n) out += (n > 1 ? "+" : "") + std::to_string(n * factor);
  return out;
}

// What the store holds: "<report> <slot> <nick>" per player and
// "<report> <slot> <key> <value>" per figure, in order.
std::vector<std::string> ReportRows(sqlite3* db, const char* sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* stmt = nullptr;
  // A query that cannot be prepared, for example on a missing table, gives one marker row and not
  // an empty list, so it cannot pass for a table without rows. SQLite leaves the statement null
  // then, so there is nothing to finalize.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return {"<no table>"};
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      // SQLite turns numbers into text here and returns a null pointer for NULL, from which no
      // std::string may be built; it counts as empty. The text is copied at once, as the next step
      // makes the pointer invalid.
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row += (i > 0 ? " " : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  return rows;
}

// Sorted by slot and not by the place in the body: a player posted as p1 with slot 0 comes before
// p0 with slot 3.
const char kReportsPlayersSql[] = "SELECT report, slot, nick FROM game_report_players ORDER BY report, slot";
// Within a player the rowid keeps the figures in the order they were inserted, so tests can find
// them by index.
const char kReportsFiguresSql[] =
    "SELECT report, slot, key, value FROM game_report_figures ORDER BY report, slot, rowid";

// Hands report bodies straight to LobbyAnswerWeb without a network. The login in SetUp is there
// for its token, without which the page refuses every report.
class LobbydReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    m_pSession = std::make_unique<CLobbySession>(m_Store, m_Config);
    bool close = false;
    ASSERT_EQ(m_pSession->Handle("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone", 100, close).compare(0, 9,
                                                                                                              "OK LOGIN "),
              0);
  }
  // Takes the token separately so that a test can also post without a live session; the shorter
  // form below posts as Alda.
  SLobbyWebAnswer Post(const std::string& body, const std::string& token) {
    SLobbyWebRequest request;
    request.strMethod = "POST";
    request.strPath = "/_report.asp";
    request.strCookieSession = token;
    request.strBody = body;
    return LobbyAnswerWeb(m_Store, request);
  }
  SLobbyWebAnswer Post(const std::string& body) { return Post(body, m_pSession->Token()); }
  // COUNT(*) gives one row even for an empty table, so no reports reads as 0; -1 stands for any
  // other number of rows.
  int CountReports() {
    const std::vector<std::string> rows = ReportRows(m_Store.Database(), "SELECT COUNT(*) FROM game_reports");
    return rows.size() == 1 ? std::stoi(rows[0]) : -1;
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  // Declared last and so destroyed first, before the store and config it was built with.
  std::unique_ptr<CLobbySession> m_pSession;
};

TEST_F(LobbydReportsTest, AReportKeepsEveryPlayersFiguresUnderTheirKeys) {
  // Two players of an automatch one against one, slots 3 and 0, each
  // figure different, a negative one among them.
  const std::string body = "automatch=1&p0=3+" + std::string("-5+") + ReportFigures(10).substr(3) +
                           "+Bera&p1=0+" + ReportFigures(1) + "+Alda%5b1%5d";
  // The number in the answer is the id of the new row in game_reports, which the queries below
  // rely on.
  const SLobbyWebAnswer answer = Post(body);
  EXPECT_EQ(answer.iStatus, 200);
  EXPECT_EQ(answer.strBody, "report<1>\r\nend\r\n");
  sqlite3* db = m_Store.Database();
  // Report 1, posted by account 1 (Alda), automatch type 1.
  EXPECT_EQ(ReportRows(db, "SELECT id, account, automatch FROM game_reports"), std::vector<std::string>{"1 1 1"});
  // Bera was posted first but has slot 3, so Alda's slot 0 leads. The encoded brackets of Alda[1]
  // are stored decoded.
  EXPECT_EQ(ReportRows(db, kReportsPlayersSql), (std::vector<std::string>{"1 0 Alda[1]", "1 3 Bera"}));
  const std::vector<std::string> figures = ReportRows(db, kReportsFiguresSql);
  // Two players with 21 figures each.
  ASSERT_EQ(figures.size(), 42u);
  // The body names no keys: the nth number belongs to the nth key. UnitsLost is the seventh, so it
  // holds 7 for Alda and 70 for Bera. Moving an entry here would pair keys with the wrong values.
  const char* const keys[21] = {"UnitScore",         "BuildingScore",      "ResourceScore",   "TotalScore",
                                "UnitsProduced",     "UnitsKilled",        "UnitsLost",       "MercenariesHired",
                                "LargestArmy",       "ExperienceGained",   "BuildingsProduced", "BuildingsDestroyed",
                                "BuildingsLost",     "NPCBuildingsCaptured", "ResearchesCompleted", "GoldHarvested",
                                "GoldSpent",         "WoodHarvested",      "WoodSpent",       "GemHarvested",
                                "GemSpent"};
  for (int n = 0; n < 21; ++n) {
    EXPECT_EQ(figures[static_cast<size_t>(n)], "1 0 " + std::string(keys[n]) + " " + std::to_string(n + 1));
    // In Bera's figures the leading "10+" was cut off and "-5+" put in its place, so the first is
    // -5 and the second is 20 as the factor gives it.
    const int bera = n == 0 ? -5 : (n + 1) * 10;
    EXPECT_EQ(figures[static_cast<size_t>(21 + n)], "1 3 " + std::string(keys[n]) + " " + std::to_string(bera));
  }
  // A second report is another row; without the mark it is no automatch's.
  EXPECT_EQ(Post("p0=0+" + ReportFigures(2) + "+Alda").strBody, "report<2>\r\nend\r\n");
  // A report without the automatch field is stored with -1.
  EXPECT_EQ(ReportRows(db, "SELECT automatch FROM game_reports WHERE id = 2"), std::vector<std::string>{"-1"});
}

TEST_F(LobbydReportsTest, EachLimitHoldsAtItAndARefusedBodyKeepsNothing) {
  const std::string figures = ReportFigures(1);
  // Cuts at the last blank, which leaves the figures 1 to 20, one too few.
  const std::string twenty = figures.substr(0, figures.rfind('+'));
  // Drops the first figure with its blank and leaves 2 to 21, so a case can put a first figure of
  // its own in front.
  const std::string rest = figures.substr(figures.find('+') + 1);
  std::string twelve;
  // Place and slot run against each other: p0 gets slot 11 and p11 slot 0, so the two cannot be
  // confused. The text starts with an ampersand and must follow another field.
  for (int slot = 0; slot < 12; ++slot)
    twelve += "&p" + std::to_string(slot) + "=" + std::to_string(11 - slot) + "+" + figures + "+P" + std::to_string(slot);
  struct SCase {
    const char* what;
    std::string body;
    bool kept;
  };
  // Figures cover the range of a signed 32-bit integer, and a number has just one accepted
  // spelling: no leading zero, no minus zero, no plus sign. Places must run from p0 without a gap,
  // and no slot may occur twice. The order matters: the twelve players are the fourth body kept,
  // and the check after the loop asks for report 4, so a new accepted case goes after them.
  const SCase cases[] = {
      {"the highest figure", "p0=0+2147483647+" + rest + "+Alda", true},
      {"one past it", "p0=0+2147483648+" + rest + "+Alda", false},
      {"the lowest figure", "p0=0+-2147483648+" + rest + "+Alda", true},
      {"one below it", "p0=0+-2147483649+" + rest + "+Alda", false},
      {"a nickname of 30 bytes", "p0=0+" + figures + "+" + std::string(30, 'n'), true},
      {"of 31 bytes", "p0=0+" + figures + "+" + std::string(31, 'n'), false},
      {"twelve players", "automatch=7" + twelve, true},
      {"slot 11", "p0=11+" + figures + "+Alda", true},
      {"slot 12", "p0=12+" + figures + "+Alda", false},
      {"place p12", "p0=0+" + figures + "+A&p12=1+" + figures + "+B", false},
      {"automatch 8", "automatch=8&p0=0+" + figures + "+Alda", false},
      {"automatch -2", "automatch=-2&p0=0+" + figures + "+Alda", false},
      {"no player", "automatch=1", false},
      {"an empty body", "", false},
      {"a gap after p0", "p0=0+" + figures + "+A&p2=1+" + figures + "+B", false},
      {"no p0", "p1=0+" + figures + "+Alda", false},
      {"a slot twice", "p0=0+" + figures + "+A&p1=0+" + figures + "+B", false},
      {"20 figures", "p0=0+" + twenty + "+Alda", false},
      {"22 figures", "p0=0+" + figures + "+5+Alda", false},
      {"a leading zero", "p0=0+01+" + rest + "+Alda", false},
      {"minus zero", "p0=0+-0+" + rest + "+Alda", false},
      {"a place with a leading zero", "p00=0+" + figures + "+Alda", false},
      {"a figure with a sign", "p0=0+%2b1+" + rest + "+Alda", false},
      {"no nickname", "p0=0+" + figures + "+", false},
      {"a control byte in it", "p0=0+" + figures + "+Al%01da", false},
      {"two blanks", "p0=0++" + figures + "+Alda", false},
      {"an unknown field", "p0=0+" + figures + "+Alda&game=1", false},
      {"a field twice", "automatch=1&automatch=1&p0=0+" + figures + "+Alda", false},
      {"a bad encoding", "p0=0+" + figures + "+Al%zz", false},
  };
  // Counts the accepted bodies and is at the same time the id the next answer must carry; a
  // refused body therefore must not use up an id.
  int kept = 0;
  for (const SCase& c : cases) {
    const SLobbyWebAnswer answer = Post(c.body);
    if (c.kept) {
      ++kept;
      EXPECT_EQ(answer.iStatus, 200) << c.what;
      EXPECT_EQ(answer.strBody, "report<" + std::to_string(kept) + ">\r\nend\r\n") << c.what;
    } else {
      EXPECT_EQ(answer.iStatus, 400) << c.what;
      EXPECT_EQ(answer.strBody, "error<Request>\r\n") << c.what;
    }
    // Counted after every case, so a refused body that left a row behind is named by its own case.
    EXPECT_EQ(CountReports(), kept) << c.what;
  }
  // Report 4 is the case of twelve players; each of them must have a row of its own.
  EXPECT_EQ(ReportRows(m_Store.Database(), "SELECT COUNT(*) FROM game_report_players WHERE report = 4"),
            std::vector<std::string>{"12"});
  // Only a live session reports.
  const SLobbyWebAnswer stranger = Post("p0=0+" + figures + "+Alda", std::string(32, '0'));
  // The body is of a form accepted above, so the refusal comes from the token. It has its own
  // status, 403, where a bad body gets 400.
  EXPECT_EQ(stranger.iStatus, 403);
  EXPECT_EQ(stranger.strBody, "error<Session>\r\n");
  EXPECT_EQ(CountReports(), kept);
}

// A body of twelve players of exactly that many bytes: the figures at
// their longest, the nicknames filled to the length with plain and encoded
// bytes.
std::string ReportBodyOfLength(size_t length) {
  std::string figures;
  // The minus sign is written as %2d, so each figure takes 14 bytes with its blank and a player's
  // 21 take 294, though they decode to ordinary negative numbers.
  for (int n = 0; n < 21; ++n) figures += "+%2d2147483647";
  // Each nickname starts with one byte, because an empty one would get the body refused.
  std::vector<std::string> nicks(12, "n");
  // Reads the nicknames by reference, so every call shows the body as it stands after the latest
  // change.
  auto build = [&] {
    std::string body = "automatch=%2d1";
    for (int slot = 0; slot < 12; ++slot)
      body += "&p" + std::to_string(slot) + "=" + std::to_string(slot) + figures + "+" + nicks[static_cast<size_t>(slot)];
    return body;
  };
  size_t slot = 0;
  // Stops at the wanted length or when all twelve nicknames are full. In the second case the body
  // comes back short, which is why the caller checks its size.
  while (build().size() < length && slot < 12) {
    std::string& nick = nicks[slot];
    const size_t missing = length - build().size();
    // The length once decoded: each "%23" is three characters for one byte, so two are taken off
    // per percent sign. "n%23%23" has 7 characters and 3 bytes.
    const size_t bytes = nick.size() - 2 * (std::count(nick.begin(), nick.end(), '%'));
    // An encoded byte is added only while three or more are missing, so the body never grows past
    // the length; the last one or two are plain letters. With 5 missing it adds "%23", "n" and
    // "n". A nickname stops at 30 bytes, the page's limit, and the next one goes on.
    if (missing >= 3 && bytes < 30)
      nick += "%23";
    else if (bytes < 30)
      nick += "n";
    else
      ++slot;
  }
  return build();
}

TEST_F(LobbydReportsTest, ABodyIsReadUpToItsLimit) {
  const std::string longest = ReportBodyOfLength(kLobbyReportBodyMax);
  ASSERT_EQ(longest.size(), kLobbyReportBodyMax);
  EXPECT_EQ(Post(longest).strBody, "report<1>\r\nend\r\n");
  // One byte more, with every figure and nickname still within its own limit, so only the length
  // can get this body refused.
  const std::string past = ReportBodyOfLength(kLobbyReportBodyMax + 1);
  ASSERT_EQ(past.size(), kLobbyReportBodyMax + 1);
  EXPECT_EQ(Post(past).strBody, "error<Request>\r\n");
  // The body past the limit left no row beside the first report.
  EXPECT_EQ(CountReports(), 1);
}

TEST(LobbydReportsStoreTest, AStoreOfTheSchemaBeforeTheReportsGainsTheirTablesAndKeepsItsAccounts) {
  CLobbydFolder folder;
  const std::string path = folder.Path() + "/lobby.db";
  std::string error;
  {
    // Made in the present schema and then taken back to version 3 by dropping the three report
    // tables. The block ends this store's life, so the one below has to open the file anew and
    // meet the older schema.
    CLobbyStore store;
    ASSERT_TRUE(store.Open(path, error)) << error;
    store.SetIterations(10);
    ASSERT_EQ(store.AddAccount("Dana", "dana@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    // Back to the schema before the reports.
    ASSERT_EQ(sqlite3_exec(store.Database(),
                           "DROP TABLE game_report_figures; DROP TABLE game_report_players; DROP TABLE game_reports;"
                           "PRAGMA user_version=3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  CLobbyStore store;
  ASSERT_TRUE(store.Open(path, error)) << error;
  EXPECT_EQ(ReportRows(store.Database(), "PRAGMA user_version"), std::vector<std::string>{"4"});
  SLobbyAccount account;
  // The account was added before the tables were dropped; its login shows that the upgrade left it
  // alone.
  ASSERT_EQ(store.CheckLogin("Dana", "", "riverstone", account), ELobbyStore::Ok);
  std::string token;
  // The session is made directly in the store without a LOGIN line; the reports page accepts its
  // token all the same.
  ASSERT_EQ(store.CreateSession(account.iId, token), ELobbyStore::Ok);
  SLobbyWebRequest request;
  request.strMethod = "POST";
  request.strPath = "/_report.asp";
  request.strCookieSession = token;
  request.strBody = "p0=0+" + ReportFigures(1) + "+Dana";
  // The answer shows that the new tables can be written to and that ids start at 1.
  EXPECT_EQ(LobbyAnswerWeb(store, request).strBody, "report<1>\r\nend\r\n");
  EXPECT_TRUE(store.IntegrityOk());
}

// The game's client posts a report to the service on loopback: the page
// answers its id and the service's store holds every figure.
class LobbydReportsLoopbackTest : public ::testing::Test {
 protected:
  // The order is needed: the variables are registered with the console, so it comes first, and Set
  // finds them by name, so they come next. The service must run before the addresses are set, as
  // its port is known only then. Lobby and web pages share that one port.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    m_pService = LobbydStartWithAlda(m_Folder.Path());
    ASSERT_NE(m_pService, nullptr);
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_WebServer", "https://127.0.0.1:" + std::to_string(m_pService->Port()) + "/");
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // The client goes before the service it talks to, and the console last, as it holds the client's
  // settings.
  void TearDown() override {
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  // Works only for names registered in SetUp, since the variable found is passed on without a
  // check.
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
};

// Gathers reply lines and the final code in one list, so a test can check their order too. "done
// 0" is the entry for an end with code 0.
struct SReportTold {
  std::vector<std::string> lines;
  INT OnLine(DWORD, const char* line) {
    lines.emplace_back(line);
    return 0;
  }
  INT OnDone(DWORD, DWORD code) {
    lines.push_back("done " + std::to_string(code));
    return 0;
  }
  // Both sinks are built with this object's address, so it has to stay in place while the query
  // may still report.
  CEventSink<INT, DWORD, const char*> line{this, &SReportTold::OnLine};
  CEventSink<INT, DWORD, DWORD> done{this, &SReportTold::OnDone};
};

TEST_F(LobbydReportsLoopbackTest, APostedReportIsKeptWithEveryPlayersFigures) {
  auto* lobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
  // The client moves on through the calls of Think, so the wait has to keep calling it. At 5 ms a
  // turn, 2000 turns give up after about ten seconds.
  for (int i = 0; i < 2000 && !lobby->IsOnline(); ++i) {
    lobby->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(lobby->IsOnline());
  CStatsGameReport report;
  report.SetAutoMatchType(1);
  report.BeginPlayer(0, "Alda");
  // Gives Alda 0, 1000, 2000 and so on up to 20000, so each key has a value that no other key has.
  for (int n = 0; n < kGameReportKeyCount; ++n) ReportSetKeyFormat(&report, kGameReportKeys[n], "%d", n * 1000);
  report.BeginPlayer(1, "Bera");
  // Bera has this one key set; the other twenty must still arrive, as zeros, since the page wants
  // all 21 figures.
  ReportSetKeyFormat(&report, "UnitsLost", "%d", 12);
  NGameNet::CWebQuery query;
  SReportTold told;
  // The sinks are added before the post, so no line of the reply can be missed.
  query.m_OnReplyLine.Add(&told.line);
  query.m_OnDone.Add(&told.done);
  ASSERT_EQ(LobbyPostGameReport(query, report), 0u);
  // Waits for the "done" entry, which comes last. The test for an empty list stands first because
  // back() must not be called on one.
  for (int i = 0; i < 2000 && (told.lines.empty() || told.lines.back().compare(0, 5, "done ") != 0); ++i) {
    lobby->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(told.lines, (std::vector<std::string>{"report<1>", "end", "done 0"}));
  sqlite3* db = nullptr;
  // A second connection beside the running service's own, opened read-only so that the test cannot
  // alter what it checks.
  ASSERT_EQ(sqlite3_open_v2((m_Folder.Path() + "/lobby.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(ReportRows(db, "SELECT id, account, automatch FROM game_reports"), std::vector<std::string>{"1 1 1"});
  EXPECT_EQ(ReportRows(db, kReportsPlayersSql), (std::vector<std::string>{"1 0 Alda", "1 1 Bera"}));
  const std::vector<std::string> figures = ReportRows(db, kReportsFiguresSql);
  ASSERT_EQ(figures.size(), 42u);
  for (int n = 0; n < kGameReportKeyCount; ++n) {
    EXPECT_EQ(figures[static_cast<size_t>(n)], "1 0 " + std::string(kGameReportKeys[n]) + " " + std::to_string(n * 1000));
    // Bera's rows follow Alda's 21. Index 6 is UnitsLost, the one key set for her, so 12 stands
    // there and 0 everywhere else.
    EXPECT_EQ(figures[static_cast<size_t>(21 + n)],
              "1 1 " + std::string(kGameReportKeys[n]) + (n == 6 ? " 12" : " 0"));
  }
  sqlite3_close(db);
}

}  // namespace
