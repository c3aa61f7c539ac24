// The statistics web queries against our lobby service's HTTPS side
// (vorna-lobbyd on a free loopback port with a certificate made at test
// time): the answer's reply lines and its end, a query destroyed before its
// answer, the refusals made before anything is sent, a certificate that
// does not check, and the splitting of an answer into reply lines.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

using NGameNet::CLobby;
using NGameNet::CWebQuery;
using NGameNet::kLobbyLoginStarted;
using NGameNet::kWebErrBadRequest;
using NGameNet::kWebErrRefused;
using NGameNet::kWebErrTransport;
using NGameNet::SplitWebReply;
using NGameNet::WebPostRequest;
using NGameNet::WebQueryDeliver;

// What a query told: its lines and its end ("done <code>").
struct SWebTold {
  // Reply lines and the end share one list in order of arrival, so a single comparison checks the
  // text, the order and that nothing follows the end.
  std::vector<std::string> lines;
  // When set, the first line deletes this query. The sink then owns it, so it must come from new
  // and the test must not delete it as well.
  CWebQuery* pDestroyOnLine = nullptr;
  INT OnLine(DWORD, const char* line) {
    lines.emplace_back(line);
    if (pDestroyOnLine != nullptr) {
      delete pDestroyOnLine;
      // Cleared so that a further line could not delete the same query twice.
      pDestroyOnLine = nullptr;
    }
    return 0;
  }
  INT OnDone(DWORD, DWORD code) {
    char text[32];
    // The code is written as eight upper-case hex digits, so success reads "done 00000000".
    std::snprintf(text, sizeof(text), "done %08X", static_cast<unsigned>(code));
    lines.emplace_back(text);
    return 0;
  }
  // Both sinks carry this object's address, so an SWebTold must stay where it was made once it is
  // bound.
  CEventSink<INT, DWORD, const char*> line{this, &SWebTold::OnLine};
  CEventSink<INT, DWORD, DWORD> done{this, &SWebTold::OnDone};
  void Bind(CWebQuery& query) {
    query.m_OnReplyLine.Add(&line);
    query.m_OnDone.Add(&done);
  }
};

class WebQueryTest : public ::testing::Test {
 protected:
  // The order matters: Set looks variables up by name, so the console and its variables come
  // first, and both addresses need the port that is known only once the service runs.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    m_pService = LobbydStartWithAlda(m_Folder.Path());
    ASSERT_NE(m_pService, nullptr);
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_WebServer", "https://127.0.0.1:" + std::to_string(m_pService->Port()) + "/");
    // The service's own certificate serves as the authority, which lets the checks in the other
    // tests succeed.
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // The lobby is released first, while the service and the console still exist. The console goes
  // last.
  void TearDown() override {
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Starts the login and steps the lobby until it is online. Null means a lobby of another class,
  // a login that did not start, or one not finished after 2000 steps of 5 ms, about 10 s.
  CLobby* LogIn() {
    auto* lobby = dynamic_cast<CLobby*>(GetLobby());
    if (lobby == nullptr || lobby->Login("Alda", "alda@example.org", "riverstone", "", false) != kLobbyLoginStarted)
      return nullptr;
    for (int i = 0; i < 2000 && !lobby->IsOnline(); ++i) {
      lobby->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lobby->IsOnline() ? lobby : nullptr;
  }
  // Steps the lobby until the query's end was told (at most 10 s).
  static void PumpUntilDone(CLobby& lobby, const SWebTold& told) {
    // The empty test must come first, since back() needs an element. Running out of steps is not
    // reported here; the caller's comparison then fails for want of the "done " line.
    for (int i = 0; i < 2000 && (told.lines.empty() || told.lines.back().compare(0, 5, "done ") != 0); ++i) {
      lobby.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
};

TEST_F(WebQueryTest, ThePagesAnswerComesLineByLineUnderTheQuerysId) {
  CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  CWebQuery first;
  CWebQuery second;
  EXPECT_NE(first.GetId(), 0u);
  // Ids count up by one per query made, so two queries in a row have neighbouring ids.
  EXPECT_EQ(second.GetId(), first.GetId() + 1);
  SWebTold told;
  told.Bind(first);
  // An answer of 0 means only that the post was accepted; lines and end arrive later, while
  // PumpUntilDone steps the lobby.
  ASSERT_EQ(WebPostRequest(first, "_cusnum.asp", ""), 0u);
  EXPECT_TRUE(first.IsPending());
  PumpUntilDone(*lobby, told);
  EXPECT_EQ(told.lines, (std::vector<std::string>{"cusnum<1>", "end", "done 00000000"}));
  EXPECT_FALSE(first.IsPending());
  // The service counts this session's posts.
  told.lines.clear();
  // The list had to be emptied before this post, or PumpUntilDone would stop at once on the
  // previous "done " line.
  ASSERT_EQ(WebPostRequest(first, "_cusnum.asp", "x=1"), 0u);
  PumpUntilDone(*lobby, told);
  EXPECT_EQ(told.lines, (std::vector<std::string>{"cusnum<2>", "end", "done 00000000"}));
  // A page the service does not have: its error line, then the refusal.
  told.lines.clear();
  ASSERT_EQ(WebPostRequest(first, "_nothing.asp", ""), 0u);
  PumpUntilDone(*lobby, told);
  // A refusal by the service still delivers the body's lines; just the end code differs from
  // success.
  EXPECT_EQ(told.lines, (std::vector<std::string>{"error<Page>", "done 8004A053"}));
}

TEST_F(WebQueryTest, AQueryDestroyedBeforeItsAnswerHearsNothingAndTheNextOneIsAnswered) {
  CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  // Declared outside the block so that it outlives the query and can be read at the end.
  SWebTold gone;
  {
    CWebQuery early;
    gone.Bind(early);
    // The block closes without the test stepping the lobby, so the query is destroyed while its
    // post is still under way.
    ASSERT_EQ(WebPostRequest(early, "_cusnum.asp", ""), 0u);
  }
  CWebQuery later;
  SWebTold told;
  told.Bind(later);
  ASSERT_EQ(WebPostRequest(later, "_cusnum.asp", ""), 0u);
  PumpUntilDone(*lobby, told);
  // The dropped post still reached the service: this is the second.
  EXPECT_EQ(told.lines, (std::vector<std::string>{"cusnum<2>", "end", "done 00000000"}));
  EXPECT_TRUE(gone.lines.empty());
}

TEST_F(WebQueryTest, BadPostsAreRefusedBeforeAnythingIsSent) {
  CWebQuery query;
  // Not logged in.
  EXPECT_EQ(WebPostRequest(query, "_cusnum.asp", ""), kLobbyNotConnected);
  CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  // A code of 0 marks a post that must be accepted. The pairs at the limits differ by one
  // character: a body of kWebBodyMax passes and one more fails, a 32-character page name passes
  // and 33 fail.
  const struct {
    const char* page;
    size_t bodySize;
    DWORD code;
  } cases[] = {
      {"_cusnum.asp", NGameNet::kWebBodyMax, 0},
      {"_cusnum.asp", NGameNet::kWebBodyMax + 1, kWebErrBadRequest},
      {"", 0, kWebErrBadRequest},
      {".asp", 0, kWebErrBadRequest},
      {"../_clan.asp", 0, kWebErrBadRequest},
      {"x/_clan.asp", 0, kWebErrBadRequest},
      {"_clan.asp?cmd=2", 0, kWebErrBadRequest},
      {"_clan.php", 0, kWebErrBadRequest},
      {"a b.asp", 0, kWebErrBadRequest},
      {"abcdefghijklmnopqrstuvwxyzab.asp", 0, 0},  // 32 characters
      {"abcdefghijklmnopqrstuvwxyzabc.asp", 0, kWebErrBadRequest},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh query, because an accepted one stays pending. It is destroyed without
    // waiting for its answer.
    CWebQuery one;
    EXPECT_EQ(WebPostRequest(one, c.page, std::string(c.bodySize, 'a').c_str()), c.code) << c.page << " " << c.bodySize;
    // Pending must follow the returned code exactly: a refused post may not leave the query
    // waiting for an end that will not come.
    EXPECT_EQ(one.IsPending(), c.code == 0) << c.page;
  }
  EXPECT_EQ(WebPostRequest(query, nullptr, ""), kWebErrBadRequest);
  // Only an https address is used.
  for (const char* address : {"", "http://127.0.0.1:1", "https://", "ftp://127.0.0.1", "https://127.0.0.1 x"}) {
    // The lobby is still online here, so the refusal comes from the address alone, with the same
    // code as a missing login.
    Set("inet_WebServer", address);
    EXPECT_EQ(WebPostRequest(query, "_cusnum.asp", ""), kLobbyNotConnected) << address;
  }
  EXPECT_FALSE(query.IsPending());
}

TEST_F(WebQueryTest, ACertificateThatDoesNotCheckEndsTheQueryWithoutLines) {
  CLobby* lobby = LogIn();
  ASSERT_NE(lobby, nullptr);
  // A second folder gets its own certificate while the service keeps presenting the first. The
  // switch comes after LogIn, so that the login itself still checks.
  CLobbydFolder other;
  ASSERT_TRUE(LobbydMakeCertificate(other.Path()));
  Set("inet_CaFile", other.Path() + "/cert.pem");
  CWebQuery query;
  SWebTold told;
  told.Bind(query);
  ASSERT_EQ(WebPostRequest(query, "_cusnum.asp", ""), 0u);
  PumpUntilDone(*lobby, told);
  // The post was accepted, so the failure arrives as an end code, the one the delivery test below
  // expects for kWebErrTransport.
  EXPECT_EQ(told.lines, (std::vector<std::string>{"done 8004A050"}));
}

TEST(WebReplyTest, AnAnswerIsSplitIntoCleanLines) {
  const std::string longest(NGameNet::kWebReplyLineMax, 'l');
  // Control characters vanish from within a line, so x, 0x01, y, 0x7F, 0, z becomes "xyz"; the
  // explicit length 8 keeps the embedded zero in the body. Empty lines are left out without
  // counting as dropped, while a line one character over the limit is dropped whole and counted.
  const struct {
    std::string body;
    std::vector<std::string> lines;
    size_t dropped;
  } cases[] = {
      {"cusnum<1>\r\nend\r\n", {"cusnum<1>", "end"}, 0},
      {"a\nb", {"a", "b"}, 0},
      {"\r\n\n\r\n", {}, 0},
      {"", {}, 0},
      {std::string("x\x01y\x7f\0z\r\n", 8), {"xyz"}, 0},
      {"\bffff3333red\n", {"ffff3333red"}, 0},
      {longest + "\r\nend\n", {longest, "end"}, 0},
      {longest + "l\nend\n", {"end"}, 1},
      {"a\r\r\nb\n", {"a", "b"}, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a count left unwritten shows up.
    size_t dropped = 99;
    EXPECT_EQ(SplitWebReply(c.body, &dropped), c.lines) << c.body.substr(0, 40);
    EXPECT_EQ(dropped, c.dropped) << c.body.substr(0, 40);
  }
}

TEST(WebReplyTest, DeliveryGoesOnlyToALiveQueryAndStopsWhenItIsDestroyed) {
  auto* query = new CWebQuery();
  // Kept separately because the last deliveries use the id after the query is gone.
  const DWORD id = query->GetId();
  SWebTold told;
  told.Bind(*query);
  // Another id: nothing.
  WebQueryDeliver(id + 1000, 200, 0, "a\n");
  EXPECT_TRUE(told.lines.empty());
  // With code 0 the HTTP status picks the end: 200 and 204 succeed, 403 gives its lines and then
  // the refusal. A code other than 0 becomes the end itself and the body is ignored.
  const struct {
    long status;
    DWORD code;
    const char* body;
    std::vector<std::string> lines;
  } cases[] = {
      {200, 0, "a\nb\n", {"a", "b", "done 00000000"}},
      {204, 0, "", {"done 00000000"}},
      {403, 0, "error<Session>\r\n", {"error<Session>", "done 8004A053"}},
      {0, kWebErrTransport, "ignored\n", {"done 8004A050"}},
      {0, NGameNet::kWebErrTooLarge, "", {"done 8004A051"}},
  };
  for (const auto& c : cases) {
    told.lines.clear();
    WebQueryDeliver(id, c.status, c.code, c.body);
    EXPECT_EQ(told.lines, c.lines) << c.status;
  }
  // A listener that destroys the query on the first line: no more lines, no end.
  told.lines.clear();
  // From here the sink owns the query and deletes it during the delivery, which must then not
  // touch it again.
  told.pDestroyOnLine = query;
  WebQueryDeliver(id, 200, 0, "a\nb\n");
  EXPECT_EQ(told.lines, std::vector<std::string>{"a"});
  told.lines.clear();
  WebQueryDeliver(id, 200, 0, "a\n");
  EXPECT_TRUE(told.lines.empty());
}

}  // namespace
