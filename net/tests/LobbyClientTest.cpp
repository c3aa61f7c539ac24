// The online lobby's client against our lobby service (vorna-lobbyd, started
// by the test on a free loopback port with a certificate made at test time
// and a throwaway database): connecting, the login and its failures, a lost
// service and the relogon, the "no relogon" answer, and the password kept
// only in the lobby object. Lines the service might send are checked on a
// connection the test feeds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/LobbyTlsTestSupport.h"

// Drives the lobby client by calling Think() in a loop and compares the events it raises, which
// small listener structs keep as lines of text. The fixture prepares a console, a running service
// and the two variables that point the client at it. Some tests talk to that service; others
// install an opener whose connection reads from a queue the test fills and writes into a vector
// the test reads. The opener is static and outlasts a lobby, so a test that sets it also puts it
// back.
extern char** environ;

namespace {

using NGameNet::CLobby;
using NGameNet::ILobbyConnection;
using NGameNet::kLobbyBusy;
using NGameNet::kLobbyLoginStarted;
using NGameNet::kLobbyNoStoredLogin;
using NGameNet::kLobbyStateConnected;
using NGameNet::kLobbyStateConnecting;
using NGameNet::kLobbyStateIdle;
using NGameNet::kLobbyStateLoggingIn;
using NGameNet::kLobbyStateOnline;

// Turns the three connection events into lines such as "login 8004A044": the event's name and its
// code as eight hex digits. One shared list keeps their order across the events, which the tests
// compare. The message text is not kept, so a change of wording does not matter here.
struct SLobbyEvents {
  std::vector<std::string> lines;
  INT OnConnect(DWORD code, const char*) { return Add("connect", code); }
  INT OnLogin(DWORD code, const char*) { return Add("login", code); }
  INT OnDisconnected(DWORD code, const char*) { return Add("disconnected", code); }
  INT Add(const char* what, DWORD code) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s %08X", what, static_cast<unsigned>(code));
    lines.emplace_back(line);
    return 0;
  }
  CEventSink<INT, DWORD, const char*> connect{this, &SLobbyEvents::OnConnect};
  CEventSink<INT, DWORD, const char*> login{this, &SLobbyEvents::OnLogin};
  CEventSink<INT, DWORD, const char*> disconnected{this, &SLobbyEvents::OnDisconnected};
  // The sinks are added to one lobby object. After ReleaseLobby() the next GetLobby() gives a new
  // object, and a test that wants its events has to bind again.
  void Bind(CLobby& lobby) {
    lobby.m_OnConnectResult.Add(&connect);
    lobby.m_OnLoginResult.Add(&login);
    lobby.m_OnDisconnected.Add(&disconnected);
  }
};

class LobbyClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    m_pService = LobbydStartWithAlda(m_Folder.Path());
    ASSERT_NE(m_pService, nullptr);
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // The lobby goes first, while the console and the service it uses still exist. The listener in
  // m_Events is a member of the fixture and so outlives the lobby.
  void TearDown() override {
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Steps the lobby until the event list has n lines (at most 10 s).
  void PumpUntil(CLobby& lobby, size_t n) {
    // Running out of time is not reported here: the loop just ends. The callers therefore check
    // the number of lines before they index into the list.
    for (int i = 0; i < 2000 && m_Events.lines.size() < n; ++i) {
      lobby.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
  SLobbyEvents m_Events;
};

TEST_F(LobbyClientTest, ConnectLoginFailuresAndTheLoggedInState) {
  auto* lobby = dynamic_cast<CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  m_Events.Bind(*lobby);
  ASSERT_EQ(lobby->Connect(), 0u);
  EXPECT_EQ(lobby->GetState(), kLobbyStateConnecting);
  EXPECT_EQ(lobby->Connect(), kLobbyBusy);
  PumpUntil(*lobby, 1);
  ASSERT_EQ(m_Events.lines, std::vector<std::string>{"connect 00000000"});
  EXPECT_EQ(lobby->GetState(), kLobbyStateConnected);
  EXPECT_EQ(lobby->Login("Alda", "alda@example.org", "wrongstone", "", false), kLobbyLoginStarted);
  PumpUntil(*lobby, 2);
  ASSERT_EQ(m_Events.lines.size(), 2u);
  EXPECT_EQ(m_Events.lines[1], "login 8004A044");
  EXPECT_EQ(lobby->GetState(), kLobbyStateConnected);
  // The refused password ended the login but not the connection, so this attempt goes out on the
  // same one. It adds a single "login" line with no new "connect" before it.
  EXPECT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
  PumpUntil(*lobby, 3);
  ASSERT_EQ(m_Events.lines.size(), 3u);
  EXPECT_EQ(m_Events.lines[2], "login 00000000");
  EXPECT_EQ(lobby->GetState(), kLobbyStateOnline);
  EXPECT_TRUE(lobby->IsOnline());
  EXPECT_GT(lobby->m_iProfileId, 0);
  EXPECT_EQ(lobby->m_strOwnNickname, "Alda");
  EXPECT_EQ(lobby->Connect(), kLobbyBusy);
  EXPECT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyBusy);
  EXPECT_EQ(lobby->SetStatus(1, nullptr, nullptr), 0u);
  // Cancelling ends the connection and wipes the password.
  lobby->CancelLogin();
  // The event is raised inside CancelLogin() itself, as no step runs in between. Its code of 0
  // tells a wanted end from a lost connection.
  EXPECT_EQ(m_Events.lines.back(), "disconnected 00000000");
  EXPECT_EQ(lobby->GetState(), kLobbyStateIdle);
  EXPECT_TRUE(lobby->Password().empty());
  EXPECT_EQ(lobby->Relogon(), kLobbyNoStoredLogin);
}

TEST_F(LobbyClientTest, NoServerConfiguredAndAnUntrustedCertificate) {
  auto* lobby = dynamic_cast<CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  m_Events.Bind(*lobby);
  // The addresses are empty, without a port, and with the ports 0, 70000 and x. Connect refuses
  // them by its return value and raises no event, which is why one single line is expected after
  // the real attempt below.
  for (const char* address : {"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:x"}) {
    Set("inet_LobbyServer", address);
    EXPECT_EQ(lobby->Connect(), kLobbyNotConnected) << address;
    EXPECT_EQ(lobby->GetState(), kLobbyStateIdle);
  }
  // The login without a server: the same code, nothing kept running.
  EXPECT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyNotConnected);
  // A second certificate, made in a folder of its own, is given to the client as the one to trust,
  // while the service goes on showing the first. Connect can still start, so the failure arrives
  // as an event and not as the return value.
  CLobbydFolder other;
  ASSERT_TRUE(LobbydMakeCertificate(other.Path()));
  Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
  Set("inet_CaFile", other.Path() + "/cert.pem");
  ASSERT_EQ(lobby->Connect(), 0u);
  PumpUntil(*lobby, 1);
  ASSERT_EQ(m_Events.lines.size(), 1u);
  EXPECT_EQ(m_Events.lines[0], "connect 8004A04B");
  EXPECT_EQ(lobby->GetState(), kLobbyStateIdle);
}

// The multiplayer menu releases the lobby from inside the event of a failed
// connect; the lobby's step that raised it ends there.
struct SLobbyReleaser {
  std::vector<std::string> lines;
  INT OnConnect(DWORD code, const char*) {
    char line[32];
    std::snprintf(line, sizeof(line), "connect %08X", code);
    lines.emplace_back(line);
    // This destroys the lobby whose Think() is still running further up the stack. After raising
    // the event, that step must not touch the lobby's members again.
    ReleaseLobby();
    return 0;
  }
  INT OnLogin(DWORD code, const char*) {
    lines.emplace_back("login " + std::to_string(code));
    return 0;
  }
  CEventSink<INT, DWORD, const char*> connect{this, &SLobbyReleaser::OnConnect};
  CEventSink<INT, DWORD, const char*> login{this, &SLobbyReleaser::OnLogin};
};

TEST_F(LobbyClientTest, AListenerMayReleaseTheLobbyInsideItsFailedConnect) {
  // The service went away: the connection is refused.
  const int port = m_pService->Port();
  m_pService->Stop();
  Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(port));
  SLobbyReleaser releaser;
  // The first pass fails in a plain Connect, the second in a login that connects by itself. The
  // second would have a login result to raise as well, and must not raise it once the lobby is
  // gone.
  for (bool login : {false, true}) {
    auto* lobby = dynamic_cast<CLobby*>(GetLobby());
    ASSERT_NE(lobby, nullptr);
    lobby->m_OnConnectResult.Add(&releaser.connect);
    lobby->m_OnLoginResult.Add(&releaser.login);
    releaser.lines.clear();
    if (login)
      ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
    else
      ASSERT_EQ(lobby->Connect(), 0u);
    // The loop asks PeekLobby() each time and does not use the pointer from above, which dangles
    // once the listener has released the lobby. GetLobby() would not do here either, since it
    // makes a new lobby when there is none.
    for (int i = 0; i < 2000 && PeekLobby() != nullptr; ++i) {
      PeekLobby()->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(PeekLobby(), nullptr) << login;
    // The login's own result is not raised by the released lobby.
    EXPECT_EQ(releaser.lines, std::vector<std::string>{"connect 8004A034"}) << login;
  }
}

TEST_F(LobbyClientTest, ALostServiceIsLoggedOnToAgainAndADisabledAccountIsNot) {
  auto* lobby = dynamic_cast<CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  m_Events.Bind(*lobby);
  // The login connects by itself.
  ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "DE", false), kLobbyLoginStarted);
  PumpUntil(*lobby, 2);
  ASSERT_EQ(m_Events.lines, (std::vector<std::string>{"connect 00000000", "login 00000000"}));
  const int port = m_pService->Port();
  m_pService->Stop();
  PumpUntil(*lobby, 3);
  ASSERT_EQ(m_Events.lines.size(), 3u);
  EXPECT_EQ(m_Events.lines[2], "disconnected 8004A034");
  EXPECT_EQ(lobby->GetState(), kLobbyStateIdle);
  // The password stays for the relogon; the service is still down.
  EXPECT_EQ(lobby->Password(), "riverstone");
  // A lost service keeps the password, unlike CancelLogin(), so the relogon can start. With the
  // service still down it ends in two events, a failed connect and then a failed login with the
  // same code.
  EXPECT_EQ(lobby->Relogon(), kLobbyLoginStarted);
  PumpUntil(*lobby, 5);
  ASSERT_EQ(m_Events.lines.size(), 5u);
  EXPECT_EQ(m_Events.lines[3], "connect 8004A034");
  EXPECT_EQ(m_Events.lines[4], "login 8004A034");
  m_pService->ForgetPort();
  ASSERT_TRUE(m_pService->Start(port));
  EXPECT_EQ(lobby->Relogon(), kLobbyLoginStarted);
  PumpUntil(*lobby, 7);
  ASSERT_EQ(m_Events.lines.size(), 7u);
  EXPECT_EQ(m_Events.lines[6], "login 00000000");
  EXPECT_TRUE(lobby->IsOnline());
  // Disabled: the service's "no relogon" answer.
  EXPECT_EQ(m_pService->Run({"disable-account", "--data", m_Folder.Path(), "Alda"}, ""), 0);
  // This adds the eighth line, "disconnected". The login after it adds a "connect" and its own
  // result, so the refusal is line ten, at index 9.
  lobby->CancelLogin();
  ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
  PumpUntil(*lobby, 10);
  ASSERT_EQ(m_Events.lines.size(), 10u);
  EXPECT_EQ(m_Events.lines[9], "login 8004A02E");
  // The client and the service are both ended before the folder is searched, so that neither is
  // still writing to it.
  ReleaseLobby();
  m_pService->Stop();
  // The password is in no file of the service's folder and its log.
  for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
    EXPECT_EQ(LobbydFileText(entry.path().string()).find("riverstone"), std::string::npos) << entry.path();
}

// Keeps an answer as profile, nickname and status, for example "2 Bera 0". An unknown profile has
// an empty nickname and status -1, which gives two blanks in a row: "77  -1".
struct SPresenceHeard {
  std::vector<std::string> lines;
  INT OnPresence(DWORD profile, const char* nick, int status) {
    lines.push_back(std::to_string(profile) + " " + nick + " " + std::to_string(status));
    return 0;
  }
  CEventSink<INT, DWORD, const char*, int> sink{this, &SPresenceHeard::OnPresence};
};

TEST_F(LobbyClientTest, ALoggedInSessionGetsTheChatPasswordAndAsksWhoIsOnline) {
  ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", "Bera", "bera@example.org"},
                            "hillcrest\n"),
            0);
  auto* alda = dynamic_cast<CLobby*>(GetLobby());
  ASSERT_NE(alda, nullptr);
  m_Events.Bind(*alda);
  EXPECT_EQ(alda->RequestPresence(2), kLobbyNotConnected);
  EXPECT_EQ(alda->RequestRooms(), kLobbyNotConnected);
  ASSERT_EQ(alda->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
  PumpUntil(*alda, 2);
  ASSERT_TRUE(alda->IsOnline());
  // The chat password comes with a later answer than the login itself, so being online does not
  // mean it is there yet. The loop watches the value, since the bound events do not tell of it.
  for (int i = 0; i < 2000 && alda->ChatPassword().empty(); ++i) {
    alda->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(alda->ChatPassword(), kLobbydTestChatPassword);
  // The service's rooms, in its order.
  ASSERT_EQ(alda->RequestRooms(), 0u);
  for (int i = 0; i < 2000 && alda->GetRooms().empty(); ++i) {
    alda->Think();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(alda->GetRooms().size(), 2u);
  EXPECT_EQ(alda->GetRooms()[0].strName, "Mvt chat");
  EXPECT_FALSE(alda->GetRooms()[0].bFlag1);
  ASSERT_NE(alda->FindRoom("mvt de"), nullptr);
  EXPECT_TRUE(alda->FindRoom("mvt de")->bFlag1);
  EXPECT_FALSE(alda->FindRoom("mvt de")->bFlag2);
  EXPECT_EQ(alda->FindRoom("Mvt FR"), nullptr);
  SPresenceHeard heard;
  alda->m_OnPresence.Add(&heard.sink);
  // Sends one request and steps the lobby until one more line is heard than before, so an older
  // answer is not taken for the new one. If the time runs out it gives "none", which matches no
  // expected text.
  auto ask = [&](DWORD profile) {
    const size_t before = heard.lines.size();
    EXPECT_EQ(alda->RequestPresence(profile), 0u);
    for (int i = 0; i < 2000 && heard.lines.size() == before; ++i) {
      alda->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return heard.lines.size() > before ? heard.lines.back() : std::string("none");
  };
  EXPECT_EQ(ask(2), "2 Bera 0");
  EXPECT_EQ(ask(1), "1 Alda 1");
  EXPECT_EQ(ask(77), "77  -1");
  EXPECT_EQ(alda->RequestPresence(0), kLobbyErrBadField);
  // Bera logs in on a connection of his own and says he plays.
  {
    // Bera uses a bare client that sends protocol lines as written, so the test needs no second
    // lobby. The connection ends with this block, and that end is what the check after it waits to
    // see.
    CLobbydClient bera(m_pService->Port(), m_Folder.Path() + "/cert.pem");
    ASSERT_TRUE(bera.Ok());
    ASSERT_EQ(bera.Ask("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest").compare(0, 9, "OK LOGIN "), 0);
    ASSERT_EQ(bera.Ask("STATUS status=2"), "OK STATUS status=2");
    EXPECT_EQ(ask(2), "2 Bera 2");
  }
  // His connection ended: offline again.
  std::string seen;
  // The service may notice the closed connection a little later than it happened, so an answer
  // that still says 2 is not a failure yet. The question is asked up to 100 times, 20 ms apart.
  for (int i = 0; i < 100 && seen != "2 Bera 0"; ++i) {
    seen = ask(2);
    if (seen != "2 Bera 0") std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(seen, "2 Bera 0");
  alda->CancelLogin();
  EXPECT_TRUE(alda->ChatPassword().empty());
}

// A connection the test feeds: the lines the service might send.
class CFedConnection final : public ILobbyConnection {
 public:
  // The pointers are static because the opener is a plain function and has no way to be given a
  // test's own objects. A test sets both to its local queue and list before the first login, and
  // they must not be used after that test has ended.
  static std::deque<std::string>* s_pIn;
  static std::vector<std::string>* s_pOut;
  void Send(const std::string& line) override { s_pOut->push_back(line); }
  bool TakeLine(std::string& line) override {
    if (s_pIn->empty()) return false;
    line = s_pIn->front();
    s_pIn->pop_front();
    return true;
  }
  bool TakeOutcome(DWORD& code, std::string& text) override {
    // The outcome is told once. Without this flag the client would be told of a new successful
    // connection whenever it asked.
    if (m_bTold) return false;
    m_bTold = true;
    code = 0;
    text.clear();
    return true;
  }

 private:
  bool m_bTold = false;
};
std::deque<std::string>* CFedConnection::s_pIn = nullptr;
std::vector<std::string>* CFedConnection::s_pOut = nullptr;

std::unique_ptr<ILobbyConnection> OpenFed(const std::string&, int, const std::string&) {
  return std::make_unique<CFedConnection>();
}

TEST_F(LobbyClientTest, TheServicesLinesAreCheckedAndUnknownOnesDropped) {
  std::deque<std::string> in;
  std::vector<std::string> out;
  CFedConnection::s_pIn = &in;
  CFedConnection::s_pOut = &out;
  CLobby::SetConnectionOpener(&OpenFed);
  struct SCase {
    const char* what;
    std::vector<std::string> lines;
    const char* last;  // the last event (the connection's, when the lines raise none)
    int state;
  } cases[] = {
      {"a good login", {"OK LOGIN profile=7&nick=Alda&email=a&token=0123456789abcdef0123456789abcdef"}, "login 00000000",
       kLobbyStateOnline},
      {"a refusal", {"ERR 8004A044 wrong"}, "login 8004A044", kLobbyStateConnected},
      {"a profile past 31 bits", {"OK LOGIN profile=2147483648&nick=Alda&token=0123456789abcdef0123456789abcdef"},
       "login 8004A041", kLobbyStateConnected},
      {"a short token", {"OK LOGIN profile=7&nick=Alda&token=0123"}, "login 8004A041", kLobbyStateConnected},
      {"a nick past 30", {"OK LOGIN profile=7&nick=" + std::string(31, 'n') + "&token=0123456789abcdef0123456789abcdef"},
       "login 8004A041", kLobbyStateConnected},
      {"unknown and malformed lines first",
       {"HELLO", "EV WEATHER sun=1", "OK LOGIN profile=%zz", "ERR 8004A044 wrong"}, "login 8004A044",
       kLobbyStateConnected},
      {"no relogon pushed", {"EV DISCONNECT code=8004A02E&text=Gone%07"}, "disconnected 8004A02E", kLobbyStateIdle},
      {"a bad code pushed", {"EV DISCONNECT code=80zz"}, "connect 00000000", kLobbyStateLoggingIn},
  };
  for (const SCase& c : cases) {
    m_Events.lines.clear();
    // The lobby of the case before is released, so that this case starts from a new idle one. Both
    // queues are emptied before the login, or an old line would be read as an answer to it.
    ReleaseLobby();
    auto* lobby = dynamic_cast<CLobby*>(GetLobby());
    ASSERT_NE(lobby, nullptr);
    m_Events.Bind(*lobby);
    out.clear();
    in.clear();
    ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
    // This step takes the connection's outcome, raises the connect event and sends the login. The
    // queue is still empty, so the login is on its way before an answer can be read. The empty
    // country given above goes out as US.
    lobby->Think();
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0], "LOGIN nick=Alda&email=alda%40example%2eorg&pass=riverstone&country=US") << c.what;
    in.assign(c.lines.begin(), c.lines.end());
    // One step reads the whole queue. In the case that begins with unknown and malformed lines,
    // three are dropped and the refusal behind them is still reached.
    lobby->Think();
    ASSERT_FALSE(m_Events.lines.empty()) << c.what;
    EXPECT_EQ(m_Events.lines.front(), "connect 00000000") << c.what;
    EXPECT_EQ(m_Events.lines.back(), std::string(c.last)) << c.what;
    // The pushed event with the bad code 80zz is dropped: no event follows the connect, so the
    // first and the last line are the same, and the login is still waiting.
    EXPECT_EQ(lobby->GetState(), c.state) << c.what;
  }
  // The account-service login sends no e-mail.
  ReleaseLobby();
  Set("inet_UseAccountService", "1");
  auto* lobby = dynamic_cast<CLobby*>(GetLobby());
  out.clear();
  ASSERT_EQ(lobby->Login("Alda", "", "riverstone", "", false), kLobbyLoginStarted);
  lobby->Think();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "LOGIN nick=Alda&pass=riverstone&country=US&service=1");
  // A login under way answers once; creation through the account service
  // checks the password and e-mail first.
  EXPECT_EQ(lobby->Login("Alda", "", "riverstone", "", false), kLobbyBusy);
  ReleaseLobby();
  lobby = dynamic_cast<CLobby*>(GetLobby());
  // With the last argument true the login creates an account. The password of three characters is
  // refused first; one of four passes and the address without a dot after its @ sign is refused
  // next. The second call does not answer kLobbyBusy, so the first refusal left no login under
  // way.
  EXPECT_EQ(lobby->Login("Alda", "alda@example.org", "abc", "", true), kLobbyErrShortPassword);
  EXPECT_EQ(lobby->Login("Alda", "alda.example@org", "abcd", "", true), kLobbyErrBadEmail);
  Set("inet_UseAccountService", "0");
  ReleaseLobby();
  // The opener belongs to the class and not to a lobby, so it would otherwise stay in place for
  // the next test.
  CLobby::SetConnectionOpener(nullptr);
}

}  // namespace

namespace {

using NGameNet::CFriendList;
using NGameNet::SFriendRecord;
using NGameNet::SLobbyFriendMessage;

// What the friend list's change event told: "*" for a changed list, else
// the record's id and status.
struct SFriendsHeard {
  std::vector<std::string> lines;
  INT On(SFriendRecord* record) {
    lines.push_back(record == nullptr ? "*" : std::to_string(record->dwProfile) + ":" + std::to_string(record->iStatus));
    return 0;
  }
  CEventSink<INT, SFriendRecord*> sink{this, &SFriendsHeard::On};
};

// Writes the list in its own order, as in "2 Bera 1,3  0". The second entry there has an empty
// nickname, hence the two blanks.
std::string FriendsText(const CFriendList& list) {
  std::string text;
  for (int i = 0; i < list.GetCount(); ++i) {
    const SFriendRecord* record = list.GetFriend(i);
    text += (i == 0 ? "" : ",") + std::to_string(record->dwProfile) + " " + record->strNick + " " +
            std::to_string(record->iStatus);
  }
  return text;
}

TEST_F(LobbyClientTest, TheFriendListFollowsTheServicesAnswersAndEventsAndDropsBadOnes) {
  std::deque<std::string> in;
  std::vector<std::string> out;
  CFedConnection::s_pIn = &in;
  CFedConnection::s_pOut = &out;
  CLobby::SetConnectionOpener(&OpenFed);
  auto* lobby = dynamic_cast<CLobby*>(GetLobby());
  ASSERT_NE(lobby, nullptr);
  CFriendList* friends = NGameNet::GetFriendList();
  ASSERT_EQ(friends, &lobby->Friends());
  SFriendsHeard heard;
  friends->m_OnChanged.Add(&heard.sink);
  // Nothing goes out before the login.
  EXPECT_EQ(friends->SendFriendRequest(2, "hi", true), kLobbyErrBadField);
  ASSERT_EQ(lobby->Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
  lobby->Think();
  in = {"OK LOGIN profile=7&nick=Alda&email=a&token=0123456789abcdef0123456789abcdef"};
  // The accepted login makes the client send two requests by itself, CHAT and FRIENDS. With the
  // login line that makes three lines.
  lobby->Think();
  ASSERT_TRUE(lobby->IsOnline());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], "CHAT");
  EXPECT_EQ(out[2], "FRIENDS");
  // The list as the service writes it; bad entries are dropped, one id once.
  in = {"OK CHAT password=pw",
        "OK FRIENDS list=2+1+Bera%0a3+0+%0a4+6+Bad%0a0+1+Zero%0a5+1+" + std::string(31, 'n') + "%0a2+0+Again%0a9+2+Cu%01i%0a"};
  lobby->Think();
  // Of seven rows three are kept. Status 6, profile 0 and a nickname of 31 characters drop their
  // rows, and the second row for profile 2 loses to the first. An empty nickname is allowed, and
  // the control byte in the last one is removed, leaving Cui. The whole list raises one change
  // event, not one per row.
  EXPECT_EQ(FriendsText(*friends), "2 Bera 1,3  0,9 Cui 2");
  EXPECT_EQ(heard.lines, std::vector<std::string>{"*"});
  EXPECT_EQ(friends->IndexOfName("BERA"), 0);
  EXPECT_EQ(friends->IndexOfProfile(9), 2);
  EXPECT_EQ(friends->IndexOfProfile(4), -1);
  EXPECT_EQ(friends->GetNickOfProfile(3), nullptr);
  SFriendRecord* bera = friends->GetFriend(0);
  // Pushed events: a status, a new friend, events that do not check.
  heard.lines.clear();
  in = {"EV FSTATUS profile=2&nick=Bera&status=2",
        "EV FSTATUS profile=4&nick=Dag&status=1",
        "EV FSTATUS profile=2&nick=Bera&status=7",
        "EV FADD profile=0&nick=X&status=1",
        "EV FADD profile=11&nick=Eid&status=1",
        "EV FDEL profile=12&nick=Nobody&text=x"};
  lobby->Think();
  // Two of the six events count: Bera's new status, told with her record, and the new friend Eid,
  // told as a changed list. A status for profile 4, who is not in the list, a status of 7, a new
  // friend with profile 0 and the removal of an unknown friend change nothing and raise nothing.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"2:2", "*"}));
  // The record is changed in place and does not move when Eid is added, so a pointer to it stays
  // good.
  EXPECT_EQ(friends->GetFriend(0), bera);
  EXPECT_EQ(FriendsText(*friends), "2 Bera 2,3  0,9 Cui 2,11 Eid 1");
  EXPECT_EQ(lobby->FriendMessageCount(), 0u);
  // Requests the list refuses before sending: id 0, one's own id, a text of 1,024.
  out.clear();
  EXPECT_EQ(friends->SendFriendRequest(0, "", true), kLobbyErrBadField);
  EXPECT_EQ(friends->SendFriendRequest(7, "", true), kLobbyErrBadField);
  // A text of 1,024 characters is refused, while 1,023 pass below. The third argument decides
  // whether the request is remembered: WasRequested() is false for 20 and true for 21.
  EXPECT_EQ(friends->SendFriendRequest(20, std::string(1024, 't').c_str(), true), kLobbyErrBadField);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(friends->SendFriendRequest(20, std::string(1023, 't').c_str(), false), 0u);
  EXPECT_FALSE(friends->WasRequested(20));
  EXPECT_EQ(friends->SendFriendRequest(21, "I Want You!", true), 0u);
  EXPECT_TRUE(friends->WasRequested(21));
  EXPECT_EQ(friends->RemoveFriend(2), 0u);
  EXPECT_EQ(friends->RemoveFriend(99), kLobbyErrBadField);
  EXPECT_EQ(friends->AnswerRequest(30, true), 0u);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "FREQ profile=20&text=" + std::string(1023, 't'));
  EXPECT_EQ(out[1], "FREQ profile=21&text=I+Want+You%21");
  EXPECT_EQ(out[2], "FDEL profile=2&text=I+will+delete+you+from+my+friendlist%2e");
  EXPECT_EQ(out[3], "FACCEPT profile=30&accept=1");
  // A refusal answers its own request: the ones after it still find theirs.
  heard.lines.clear();
  in = {"ERR 8004A04D no such player", "OK FREQ profile=21", "OK FDEL profile=2",
        "OK FACCEPT profile=30&accept=1&nick=Fenn&status=1"};
  // The ERR line names no request, so it is taken as the answer to the oldest one still open, the
  // request to profile 20. If it did not use that one up, the three answers after it would each be
  // matched to the wrong request.
  lobby->Think();
  EXPECT_EQ(FriendsText(*friends), "3  0,9 Cui 2,11 Eid 1,30 Fenn 1");
  // Bera's entry goes when the service confirms the removal, and Fenn's comes with the nickname
  // and status in the answer. These are the two changes; the confirmed friend request raises none.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"*", "*"}));
  EXPECT_FALSE(friends->WasRequested(30));
  // A friend who removes us: the entry goes and his text waits as his last word.
  in = {"EV FDEL profile=11&nick=Eid&text=I+will+delete+you+from+my+friendlist."};
  lobby->Think();
  EXPECT_EQ(FriendsText(*friends), "3  0,9 Cui 2,30 Fenn 1");
  SLobbyFriendMessage message;
  ASSERT_TRUE(lobby->TakeFriendMessage(message));
  EXPECT_EQ(message.eKind, SLobbyFriendMessage::Removal);
  EXPECT_EQ(message.dwProfile, 11u);
  EXPECT_EQ(message.strNick, "Eid");
  EXPECT_EQ(message.strText, "I will delete you from my friendlist.");
  // The connection gone: every friend offline, the entries stay.
  heard.lines.clear();
  lobby->CancelLogin();
  EXPECT_EQ(FriendsText(*friends), "3  0,9 Cui 0,30 Fenn 0");
  // Profile 3 was offline already, so no event is raised for it. The other two are told one by one
  // with their record, not as a changed list.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"9:0", "30:0"}));
  friends->m_OnChanged.Remove(&heard.sink);
  ReleaseLobby();
  CLobby::SetConnectionOpener(nullptr);
}

TEST_F(LobbyClientTest, TwoPlayersBecomeFriendsAndOneRemovesTheOther) {
  ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", "Bera", "bera@example.org"},
                            "hillcrest\n"),
            0);
  // Two players need two lobbies, so both are made here and the shared one is not used. Both have
  // to be stepped, because what one sends reaches the other through the service.
  CLobby alda;
  CLobby bera;
  ASSERT_EQ(alda.Login("Alda", "alda@example.org", "riverstone", "", false), kLobbyLoginStarted);
  ASSERT_EQ(bera.Login("Bera", "bera@example.org", "hillcrest", "", false), kLobbyLoginStarted);
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      alda.Think();
      bera.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  ASSERT_TRUE(pump([&] { return alda.IsOnline() && bera.IsOnline() && !bera.ChatPassword().empty(); }));
  ASSERT_EQ(alda.Friends().SendFriendRequest(2, "I Want You!", true), 0u);
  ASSERT_TRUE(pump([&] { return bera.FriendMessageCount() > 0; }));
  SLobbyFriendMessage message;
  ASSERT_TRUE(bera.TakeFriendMessage(message));
  EXPECT_EQ(message.eKind, SLobbyFriendMessage::Request);
  EXPECT_EQ(message.dwProfile, 1u);
  EXPECT_EQ(message.strNick, "Alda");
  EXPECT_EQ(message.strText, "I Want You!");
  ASSERT_EQ(bera.Friends().AnswerRequest(message.dwProfile, true), 0u);
  ASSERT_TRUE(pump([&] { return alda.Friends().GetCount() == 1 && bera.Friends().GetCount() == 1; }));
  EXPECT_EQ(FriendsText(alda.Friends()), "2 Bera 1");
  EXPECT_EQ(FriendsText(bera.Friends()), "1 Alda 1");
  // Bera's status reaches Alda, and so does his message.
  ASSERT_EQ(bera.SetStatus(4, nullptr, nullptr), 0u);
  ASSERT_TRUE(pump([&] { return alda.Friends().GetStatus(0) == 4; }));
  ASSERT_EQ(bera.Friends().SendMessage(1, "ready"), 0u);
  ASSERT_TRUE(pump([&] { return alda.FriendMessageCount() > 0; }));
  ASSERT_TRUE(alda.TakeFriendMessage(message));
  EXPECT_EQ(message.eKind, SLobbyFriendMessage::Message);
  EXPECT_EQ(message.strText, "ready");
  // Alda removes Bera: Bera is told with the removal's text and the entries go.
  ASSERT_EQ(alda.Friends().RemoveFriend(2), 0u);
  // Bera's message and Alda's confirmation arrive on separate connections in no fixed order, so
  // the wait asks for both.
  ASSERT_TRUE(pump([&] { return bera.FriendMessageCount() > 0 && alda.Friends().GetCount() == 0; }));
  ASSERT_TRUE(bera.TakeFriendMessage(message));
  EXPECT_EQ(message.eKind, SLobbyFriendMessage::Removal);
  EXPECT_EQ(message.strText, NGameNet::kFriendRemovalText);
  // No step runs after the message was seen, so the entry must have gone together with it.
  EXPECT_EQ(bera.Friends().GetCount(), 0);
  alda.CancelLogin();
  bera.CancelLogin();
}

}  // namespace
