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

extern char** environ;

namespace {

class LobbydSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
};

std::string Code(const std::string& answer) { return answer.compare(0, 4, "ERR ") == 0 ? answer.substr(4, 8) : answer; }

TEST_F(LobbydSessionTest, RequestsAndRefusals) {
  struct SCase {
    const char* what;
    std::string line;
    const char* answer;  // the whole answer, or an error's code
  };
  const std::string good = "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone";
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
    CLobbySession session(m_Store, m_Config);
    bool close = false;
    const std::string answer = session.Handle(c.line, 0, close);
    const std::string expected = c.answer;
    EXPECT_EQ(expected.size() == 8 ? Code(answer) : answer, expected) << c.what << ": " << answer;
    EXPECT_FALSE(close) << c.what;
    EXPECT_FALSE(session.LoggedIn()) << c.what;
  }
}

TEST_F(LobbydSessionTest, ALoginGivesASessionWhoseStatusAndLogoutWork) {
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  SLobbyLine answer;
  ASSERT_EQ(ParseLobbyAnswer(session.Handle("LOGIN nick=alda&email=ALDA%40example.org&pass=riverstone&country=DE", 0, close),
                             answer),
            0u);
  EXPECT_EQ(answer.strVerb, "OK");
  EXPECT_EQ(answer.strName, "LOGIN");
  ASSERT_NE(answer.Field("token"), nullptr);
  EXPECT_EQ(answer.Field("token")->size(), kLobbyTokenHex);
  EXPECT_EQ(*answer.Field("nick"), "Alda");
  EXPECT_TRUE(session.LoggedIn());
  EXPECT_EQ(Code(session.Handle("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone", 0, close)), "8004A04A");
  struct SCase {
    const char* line;
    const char* answer;
  } statuses[] = {
      {"STATUS status=1&text=Ready", "OK STATUS status=1"}, {"STATUS status=5", "OK STATUS status=5"},
      {"STATUS status=6", "8004A047"},                      {"STATUS status=-1", "8004A047"},
      {"STATUS status=1x", "8004A047"},                     {"STATUS text=x", "8004A047"},
  };
  for (const SCase& c : statuses) {
    const std::string got = session.Handle(c.line, 0, close);
    EXPECT_EQ(std::string(c.answer).size() == 8 ? Code(got) : got, c.answer) << c.line;
  }
  const std::string text127 = "STATUS status=1&text=" + std::string(kLobbyStatusTextMax, 'a');
  EXPECT_EQ(session.Handle(text127, 0, close), "OK STATUS status=1");
  EXPECT_EQ(Code(session.Handle(text127 + "a", 0, close)), "8004A047");
  SLobbyAccount account;
  const std::string token = session.Token();
  EXPECT_EQ(m_Store.FindSession(token, account), ELobbyStore::Ok);
  EXPECT_EQ(session.Handle("LOGOUT", 0, close), "OK LOGOUT");
  EXPECT_TRUE(close);
  EXPECT_EQ(m_Store.FindSession(token, account), ELobbyStore::NotFound);
}

TEST_F(LobbydSessionTest, ASessionGetsTheChatPasswordAndOnlyThePublicPresenceOfAPlayer) {
  m_Config.strChatPassword = "tallowcandle";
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
  ASSERT_EQ(m_Store.SetDisabled("Bera", true), ELobbyStore::Ok);
  EXPECT_EQ(alda.Handle("PRESENCE profile=2", 0, close), "OK PRESENCE profile=2&nick=Bera&status=0");
  // No chat password configured: an empty one.
  m_Config.strChatPassword.clear();
  EXPECT_EQ(alda.Handle("CHAT", 0, close), "OK CHAT password=");
  // The rooms, in the configuration's order, with their two flags.
  EXPECT_EQ(alda.Handle("ROOMS", 0, close), "OK ROOMS list=");
  std::string error;
  ASSERT_TRUE(LobbyReadConfig("room = 0,0,Mvt chat\nroom = 1,0,Mvt DE\n", m_Config, error)) << error;
  EXPECT_EQ(alda.Handle("ROOMS", 0, close), "OK ROOMS list=00+Mvt+chat%0a10+Mvt+DE%0a");
}

TEST_F(LobbydSessionTest, TheAccountServiceLoginChecksNoEmailAndADisabledAccountMayNotLogOn) {
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  EXPECT_EQ(session.Handle("LOGIN nick=Alda&pass=riverstone&service=1", 0, close).compare(0, 9, "OK LOGIN "), 0);
  ASSERT_EQ(m_Store.SetDisabled("Alda", true), ELobbyStore::Ok);
  SLobbyAccount account;
  EXPECT_EQ(m_Store.FindSession(session.Token(), account), ELobbyStore::NotFound);
  CLobbySession again(m_Store, m_Config);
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
  EXPECT_EQ(Code(session.Handle(longest + "a", 0, close)), "8004A042");
  EXPECT_TRUE(close);
  // A burst of the rate is answered, the next request of the same moment
  // refused, and the allowance comes back with time.
  CLobbySession burst(m_Store, m_Config);
  for (int i = 0; i < m_Config.iRequestsPerSecond; ++i) EXPECT_EQ(burst.Handle("PING", 1000, close), "OK PING") << i;
  EXPECT_EQ(Code(burst.Handle("PING", 1000, close)), "8004A046");
  EXPECT_EQ(burst.Handle("PING", 1000 + 1000 / m_Config.iRequestsPerSecond, close), "OK PING");
}

TEST_F(LobbydSessionTest, CreationChecksItsFieldsAndTakesNoNickTwice) {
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
  for (const SCase& c : cases) {
    CLobbySession session(m_Store, m_Config);
    bool close = false;
    EXPECT_EQ(Code(session.Handle(c.line, 0, close)), c.code) << c.line;
  }
  EXPECT_EQ(m_Store.CountAccounts(), 1);
  CLobbySession session(m_Store, m_Config);
  bool close = false;
  EXPECT_EQ(session.Handle("LOGIN nick=Brun&email=brun%40example.org&pass=abcd&create=1", 0, close).compare(0, 9, "OK LOGIN "), 0);
  EXPECT_EQ(m_Store.CountAccounts(), 2);
}

TEST_F(LobbydSessionTest, TheStoreKeepsOnlySaltedHashesAndRefusesANewerSchema) {
  ASSERT_EQ(m_Store.AddAccount("Brun", "brun@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  m_Store.Close();
  const std::string path = m_Folder.Path() + "/lobby.db";
  for (const char* file : {"/lobby.db", "/lobby.db-wal"})
    EXPECT_EQ(LobbydFileText(m_Folder.Path() + file).find("riverstone"), std::string::npos) << file;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT salt, hash FROM accounts ORDER BY id", -1, &query, nullptr), SQLITE_OK);
  std::vector<std::string> salts;
  std::vector<std::string> hashes;
  while (sqlite3_step(query) == SQLITE_ROW) {
    salts.emplace_back(static_cast<const char*>(sqlite3_column_blob(query, 0)), sqlite3_column_bytes(query, 0));
    hashes.emplace_back(static_cast<const char*>(sqlite3_column_blob(query, 1)), sqlite3_column_bytes(query, 1));
  }
  sqlite3_finalize(query);
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(salts[0].size(), 16u);
  EXPECT_EQ(hashes[0].size(), 32u);
  // The same password under two salts: two hashes.
  EXPECT_NE(salts[0], salts[1]);
  EXPECT_NE(hashes[0], hashes[1]);
  // The hash is PBKDF2-HMAC-SHA256 of the password with the row's salt.
  const std::vector<unsigned char> salt(salts[0].begin(), salts[0].end());
  const std::vector<unsigned char> again = LobbyHashPassword("riverstone", salt, 10);
  EXPECT_EQ(std::string(again.begin(), again.end()), hashes[0]);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  CLobbyStore newer;
  EXPECT_FALSE(newer.Open(path, error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST(LobbydConfig, SettingsAndRefusals) {
  SLobbyServiceConfig config;
  std::string error;
  ASSERT_TRUE(LobbyReadConfig("# lobby\nlisten = 127.0.0.1:7000\niterations=5\nallow_create = 1\n\nrequests_per_second=3\n"
                              "chat_password = tallow\n",
                              config, error))
      << error;
  EXPECT_EQ(config.strListen, "127.0.0.1:7000");
  EXPECT_EQ(config.iIterations, 5);
  EXPECT_TRUE(config.bAllowCreate);
  EXPECT_EQ(config.iRequestsPerSecond, 3);
  EXPECT_EQ(config.strChatPassword, "tallow");
  const std::string longest = "chat_password=" + std::string(kLobbyChatPasswordMax, 'p');
  SLobbyServiceConfig longestKept;
  EXPECT_TRUE(LobbyReadConfig(longest, longestKept, error)) << error;
  const std::string pastLongest = longest + "p";
  // Rooms: the flags, a name of 1-40 bytes without commas, at most 24.
  SLobbyServiceConfig rooms;
  ASSERT_TRUE(LobbyReadConfig("room = 1,1," + std::string(kLobbyRoomNameMax, 'r') + "\nroom=0,1,Mvt chat", rooms, error))
      << error;
  ASSERT_EQ(rooms.rooms.size(), 2u);
  EXPECT_TRUE(rooms.rooms[0].bFlag1 && rooms.rooms[0].bFlag2);
  EXPECT_EQ(rooms.rooms[1].strName, "Mvt chat");
  EXPECT_FALSE(rooms.rooms[1].bFlag1);
  std::string many;
  for (size_t i = 0; i < kLobbyRoomsMax; ++i) many += "room = 0,0,Room " + std::to_string(i) + "\n";
  SLobbyServiceConfig full;
  EXPECT_TRUE(LobbyReadConfig(many, full, error)) << error;
  EXPECT_EQ(full.rooms.size(), kLobbyRoomsMax);
  EXPECT_FALSE(LobbyReadConfig(many + "room = 0,0,One more", full, error));
  const std::string roomTooLong = "room = 0,0," + std::string(kLobbyRoomNameMax + 1, 'r');
  for (const char* bad : {"colour=red", "iterations=0", "iterations=ten", "allow_create=2", "listen",
                          "chat_password=two words", "chat_password=tab\tx", pastLongest.c_str(), "room = 2,0,Mvt",
                          "room = 0,0,", "room = 0,0,a,b", "room = 00,Mvt", roomTooLong.c_str()}) {
    SLobbyServiceConfig kept;
    EXPECT_FALSE(LobbyReadConfig(bad, kept, error)) << bad;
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
    CLobbyStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
    store.SetIterations(10);
    ASSERT_EQ(store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
  }
  std::vector<std::string> log;
  std::mutex logLock;
  CLobbyServer server(config);
  server.SetLog([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(logLock);
    log.push_back(line);
  });
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  std::string token;
  {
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
  EXPECT_NE(post(token).find("cusnum<2>"), std::string::npos);
  // Another token of the right form, and none: refused.
  std::string forged = token;
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(post(forged).compare(0, 12, "HTTP/1.1 403"), 0);
  EXPECT_EQ(post("").compare(0, 12, "HTTP/1.1 403"), 0);
  // A client that does not trust the certificate gets no session.
  CLobbydFolder other;
  ASSERT_TRUE(LobbydMakeCertificate(other.Path()));
  CLobbydClient stranger(server.Port(), other.Path() + "/cert.pem");
  EXPECT_FALSE(stranger.Ok());
  server.Stop();
  std::lock_guard<std::mutex> hold(logLock);
  for (const std::string& line : log) EXPECT_EQ(line.find("riverstone"), std::string::npos) << line;
  EXPECT_NE(std::find(log.begin(), log.end(), "login Alda"), log.end());
}

pid_t LobbydSpawn(const std::vector<std::string>& words, int stdinFd) {
  std::vector<char*> argv;
  const std::string program = VornaBuildPath("/vorna-lobbyd");
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int LobbydWait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LobbydProgram, AddAccountReadsThePasswordFromStandardInput) {
  CLobbydFolder folder;
  struct SCase {
    const char* input;
    int status;
  } cases[] = {{"riverstone\n", 0}, {"\n", 1}, {"0123456789012345678901234567890\n", 1}};
  for (const SCase& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = LobbydSpawn({"add-account", "--data", folder.Path(), "--iterations", "10", "Alda", "alda@example.org"},
                                  pipeFds[0]);
    close(pipeFds[0]);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(pipeFds[1], c.input, std::strlen(c.input)), static_cast<ssize_t>(std::strlen(c.input)));
    close(pipeFds[1]);
    EXPECT_EQ(LobbydWait(pid), c.status) << c.input;
  }
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
  EXPECT_EQ(store.CountAccounts(), 1);
  SLobbyAccount account;
  EXPECT_EQ(store.CheckLogin("Alda", "alda@example.org", "riverstone", account), ELobbyStore::Ok);
}

// Eight clients create accounts at once; the service is killed (SIGKILL)
// amid them. Restarted, it holds every account it acknowledged, each whole.
TEST(LobbydProgram, AKilledServiceKeepsEveryAcknowledgedAccount) {
  CLobbydFolder folder;
  ASSERT_TRUE(LobbydMakeCertificate(folder.Path()));
  const std::string portFile = folder.Path() + "/port";
  auto start = [&] {
    std::remove(portFile.c_str());
    const pid_t pid = LobbydSpawn({"serve", "--data", folder.Path(), "--cert", folder.Path() + "/cert.pem", "--key",
                                   folder.Path() + "/key.pem", "--iterations", "10", "--allow-create", "--port-file",
                                   portFile, "--listen", "127.0.0.1:0"},
                                  -1);
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      port = std::atoi(LobbydFileText(portFile).c_str());
    }
    return std::make_pair(pid, port);
  };
  auto [pid, port] = start();
  ASSERT_GT(pid, 0);
  ASSERT_GT(port, 0);
  std::mutex lock;
  std::vector<std::string> acknowledged;
  std::atomic<int> next{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, port = port] {
      while (next < 100) {
        CLobbydClient client(port, folder.Path() + "/cert.pem");
        if (!client.Ok()) return;
        const int n = next++;
        if (n >= 100) return;
        const std::string nick = "Crowd" + std::to_string(n);
        const std::string answer = client.Ask("LOGIN nick=" + nick + "&email=" + nick + "%40example.org&pass=stone" +
                                              std::to_string(n) + "&create=1");
        if (answer.compare(0, 9, "OK LOGIN ") == 0) {
          std::lock_guard<std::mutex> hold(lock);
          acknowledged.push_back(nick);
        }
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (acknowledged.size() >= 40) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  killed = true;
  LobbydWait(pid);
  for (std::thread& t : clients) t.join();
  ASSERT_GE(acknowledged.size(), 40u);
  EXPECT_LT(acknowledged.size(), 100u);
  auto [again, port2] = start();
  ASSERT_GT(again, 0);
  ASSERT_GT(port2, 0);
  for (const std::string& nick : acknowledged) {
    CLobbydClient client(port2, folder.Path() + "/cert.pem");
    const std::string n = nick.substr(5);
    EXPECT_EQ(client.Ask("LOGIN nick=" + nick + "&email=" + nick + "%40example.org&pass=stone" + n).compare(0, 9, "OK LOGIN "),
              0)
        << nick;
  }
  kill(again, SIGTERM);
  EXPECT_EQ(LobbydWait(again), 0);
  CLobbyStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.Path() + "/lobby.db", error));
  EXPECT_TRUE(store.IntegrityOk());
  EXPECT_GE(store.CountAccounts(), static_cast<int>(acknowledged.size()));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.Path() + "/lobby.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT COUNT(*) FROM accounts WHERE length(salt) <> 16 OR length(hash) <> 32 OR "
                               "email NOT LIKE nick || '@example.org'",
                               -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(query, 0), 0);
  sqlite3_finalize(query);
  sqlite3_close(db);
}

}  // namespace
