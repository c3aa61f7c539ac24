// The automatch client: the service's match event read from hand-made
// lines (and the ones it refuses), the experience reply and its levels,
// the search's states against a fed connection, and two players matched
// by our lobby service into one game.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/FedLobbyConnection.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "platform/win32/Win32Time.h"
#include <cstring>

using COnlineLobby = NGameNet::CLobby;

namespace {

// Twenty-four bytes as hex digits, with values other than zero at bytes 0, 5 and 23, which the
// first test checks.
const char kMatchBlock[] = "c0a8010722ab0000000000000000000000000000000000ff";

// Gives a good match event with one field changed or dropped. The name must be one of the line's
// fields, since its position is used without a test for not found. "mode=2" changes the mode
// alone; "-map" leaves "mode=1&host=0" where the map stood between them.
std::string MatchLine(const std::string& change) {
  std::string line = std::string("EV MATCH match=3&mode=1&map=2&host=0&players=2&nick=Alda&addr=192%2e0%2e2%2e7%3a8871") +
                     "&private=" + kMatchBlock;
  if (change.empty()) return line;
  // change: "name=value" replacing that field, or "-name" dropping it.
  const bool drop = change[0] == '-';
  const std::string name = drop ? change.substr(1) : change.substr(0, change.find('='));
  // "EV MATCH " is nine characters long, so the search starts at the first field.
  const size_t at = line.find(name + "=", 9);
  // For the last field, private, there is no "&" after it: end is npos and the rest is empty.
  const size_t end = line.find('&', at);
  const std::string rest = end == std::string::npos ? "" : line.substr(end);
  if (!drop) return line.substr(0, at) + change + rest;
  // The first field dropped takes the "&" after it along.
  return line[at - 1] == ' ' ? line.substr(0, at) + rest.substr(1) : line.substr(0, at - 1) + rest;
}

// Each changed line still goes through ParseLobbyAnswer with success, so what is tested is the
// match event's own reader: the values at their limits, then one step outside them.
TEST(AutoMatchFound, AHandMadeEventAndItsRefusals) {
  SLobbyLine line;
  ASSERT_EQ(ParseLobbyAnswer(MatchLine(""), line), 0u);
  SAutoMatchFound found;
  ASSERT_TRUE(AutoMatchReadFound(line, found));
  EXPECT_EQ(found.uMatch, 3u);
  EXPECT_EQ(found.iMode, 1);
  EXPECT_EQ(found.iMap, 2);
  EXPECT_FALSE(found.bHost);
  EXPECT_EQ(found.iPlayers, 2);
  EXPECT_EQ(found.strHostNick, "Alda");
  EXPECT_EQ(found.strAddress, "192.0.2.7:8871");
  EXPECT_EQ(found.privateAddress[0], 0xC0);
  EXPECT_EQ(found.privateAddress[5], 0xAB);
  EXPECT_EQ(found.privateAddress[23], 0xFF);
  // At the limits.
  for (const char* good : {"mode=7", "mode=0", "map=31", "map=0", "players=8", "host=1", "match=9007199254740992",
                           "addr=255%2e255%2e255%2e255%3a65535", "nick=123456789012345678901234567890"}) {
    ASSERT_EQ(ParseLobbyAnswer(MatchLine(good), line), 0u) << good;
    // Modes run from 0 to 7, maps from 0 to 31, players up to 8, and the match number up to 2^53;
    // the nick here has 30 characters, the longest taken.
    EXPECT_TRUE(AutoMatchReadFound(line, found)) << good;
  }
  // A control byte of the nick is removed.
  ASSERT_EQ(ParseLobbyAnswer(MatchLine("nick=Al%07da"), line), 0u);
  ASSERT_TRUE(AutoMatchReadFound(line, found));
  EXPECT_EQ(found.strHostNick, "Alda");
  // A mark that none of the bad lines could leave behind by accident: the reader must not touch
  // the result when it refuses, and the loop checks that it is still 5 after each one.
  found.iMode = 5;
  for (const char* bad : {"mode=8", "mode=-1", "mode=01", "map=32", "players=1", "players=9", "host=2",
                          "match=0", "match=9007199254740993", "addr=192%2e0%2e2%3a8871", "addr=192%2e0%2e2%2e7",
                          "addr=192%2e0%2e2%2e256%3a1", "addr=1%2e2%2e3%2e4%3a0", "addr=1%2e2%2e3%2e4%3a65536",
                          "nick=", "nick=1234567890123456789012345678901", "nick=%07",
                          "private=c0a8010722ab0000000000000000000000000000000000f",
                          "private=c0a8010722ab0000000000000000000000000000000000fg", "-mode", "-map", "-host",
                          "-players", "-nick", "-addr", "-private", "-match"}) {
    // The same line object is used again for each text, so the parse has to succeed for the
    // refusal below to be about this text.
    ASSERT_EQ(ParseLobbyAnswer(MatchLine(bad), line), 0u) << bad;
    EXPECT_FALSE(AutoMatchReadFound(line, found)) << bad;
    EXPECT_EQ(found.iMode, 5) << bad;
  }
  // A well-formed event of another name is refused as well.
  ASSERT_EQ(ParseLobbyAnswer("EV GAME kind=3", line), 0u);
  EXPECT_FALSE(AutoMatchReadFound(line, found));
}

// The reply must match "xp<number>" exactly, in lower case and with nothing before it. Twelve
// digits are the most taken; an empty number, a sign, a space, a leading zero or a missing bracket
// refuses it.
TEST(AutoMatchExperience, TheReplyAndTheLevels) {
  struct SCase {
    const char* line;
    bool ok;
    long long value;
  };
  const SCase cases[] = {{"xp<1200>", true, 1200},  {"xp<0>", true, 0},     {"xp<999999999999>", true, 999999999999LL},
                         {"xp<1000000000000>", false, 0}, {"xp<>", false, 0}, {"xp<-1>", false, 0},
                         {"xp<12", false, 0},      {"xp<1 2>", false, 0},  {"xp<0012>", false, 0},
                         {"XP<12>", false, 0},     {"cusnum<1>", false, 0}, {" xp<1>", false, 0}};
  for (const SCase& c : cases) {
    // No good reply gives -7, so finding it afterwards shows that a refused line leaves the value
    // alone.
    long long value = -7;
    EXPECT_EQ(AutoMatchReadExperience(c.line, value), c.ok) << c.line;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.line;
  }
  // The values fit a level n that begins at 100 * (n - 1)^2: level 2 at 100, level 3 at 400, and
  // 1200 lies between 900 and 1600, which is level 4. Level 20 begins at 36100 and is the highest;
  // a negative experience, meaning unknown, gives -1.
  const std::pair<long long, int> levels[] = {{-1, -1}, {0, 1}, {99, 1}, {100, 2}, {399, 2}, {400, 3}, {1200, 4},
                                              {36099, 19}, {36100, 20}, {999999999999LL, 20}};
  for (const auto& [experience, level] : levels) EXPECT_EQ(AutoMatchLevelOf(experience), level) << experience;
}

TEST(AutoMatchTexts, ModeKeysAndMaps) {
  const char* keys[] = {"Menu.AutoMatch.Mode.FFA",     "Menu.AutoMatch.Mode.1v1",     "Menu.AutoMatch.Mode.2v2",
                        "Menu.AutoMatch.Mode.3v3",     "Menu.AutoMatch.Mode.4v4",     "Menu.AutoMatch.Mode.2v2Team",
                        "Menu.AutoMatch.Mode.3v3Team", "Menu.AutoMatch.Mode.4v4Team"};
  for (int mode = 0; mode < 8; ++mode) EXPECT_STREQ(CAutoMatch::GetModeTextKey(mode), keys[mode]);
  // A mode outside 0 to 7 gives an empty text and not a null pointer, so a caller can use the
  // result as it is.
  EXPECT_STREQ(CAutoMatch::GetModeTextKey(-1), "");
  EXPECT_STREQ(CAutoMatch::GetModeTextKey(8), "");
  CAutoMatch automatch;
  EXPECT_TRUE(automatch.GetMaps(8).empty());
  EXPECT_FALSE(automatch.GetMaps(1).empty());
  // The bit is a position in the 32-bit mask a search sends, so it has to stay within 0 to 31.
  for (const SAutoMatchMap& map : automatch.GetMaps(1)) EXPECT_TRUE(map.iBit >= 0 && map.iBit < 32);
  EXPECT_STREQ(automatch.GetStatusKey(), "");
  // With no search and no reply yet, -1 stands for a value that is not known, which keeps it apart
  // from an experience of 0.
  EXPECT_EQ(automatch.GetExperience(), -1);
  EXPECT_EQ(automatch.GetLevel(), -1);
  EXPECT_EQ(automatch.GetTeamPoints(), -1);
  EXPECT_EQ(automatch.GetTeamLevel(), -1);
}

// A logged-in lobby on the fed connection; every request it sent before is
// answered.
class AutoMatchFedTest : public ::testing::Test {
 protected:
  // Brings a lobby online with no real server: the opener is set before Login, so the connection
  // is the fed one, and the answers are put into its queue by hand.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    LobbyRegisterConsoleVariables();
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_WebServer"), "https://127.0.0.1:1");
    COnlineLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    // The two queues are shared by all tests in the process, so lines left by an earlier test are
    // cleared before the login.
    net_test::FedLobbyIn().clear();
    net_test::FedLobbyOut().clear();
    m_pLobby = dynamic_cast<COnlineLobby*>(GetLobby());
    ASSERT_NE(m_pLobby, nullptr);
    m_pLobby->Login("Alda", "alda@example.org", "riverstone", "", false);
    // One step lets the lobby get its login under way before the answer is fed.
    m_pLobby->Think();
    Feed("OK LOGIN profile=7&nick=Alda&token=0123456789abcdef0123456789abcdef");
    AnswerAll();
    ASSERT_TRUE(m_pLobby->IsOnline());
    m_AutoMatch.SetLobby(m_pLobby);
  }
  // The automatch is ended while its lobby still exists, then the lobby is released. Stopping the
  // web service after that drops answers that no one is left to take, and the console goes last.
  void TearDown() override {
    m_AutoMatch.End();
    ReleaseLobby();
    NGameNet::WebServiceShutdown();
    COnlineLobby::SetConnectionOpener(nullptr);
    SetLobbyMaker(nullptr);
    g_pConsole->Shutdown();
  }
  // Puts one line in and steps the lobby at once, so its effect can be checked on the next line of
  // the test.
  void Feed(const std::string& line) {
    net_test::FedLobbyIn().push_back(line);
    m_pLobby->Think();
  }
  // Answers "OK <verb>" to each request sent since the last call but the
  // automatch's own.
  void AnswerAll() {
    std::vector<std::string>& out = net_test::FedLobbyOut();
    // Feeding an answer may make the lobby send more, which grows this same vector. The loop
    // therefore goes by index and reads the size anew each time, and the index is kept between
    // calls so no request is answered twice.
    for (; m_iAnswered < out.size(); ++m_iAnswered) {
      const std::string verb = out[m_iAnswered].substr(0, out[m_iAnswered].find(' '));
      // The login is answered by SetUp itself, and the automatch's requests are left for the
      // tests, which choose when and how they are answered.
      if (verb == "AMSEARCH" || verb == "AMCANCEL" || verb == "LOGIN") continue;
      Feed(verb == "CHAT" ? "OK CHAT password=x" : "OK " + verb);
    }
  }
  // Searches everything sent since SetUp, not only what is new, so the tests compare counts before
  // and after a step.
  std::vector<std::string> Sent(const char* verb) {
    std::vector<std::string> lines;
    for (const std::string& line : net_test::FedLobbyOut())
      if (line.compare(0, std::strlen(verb), verb) == 0) lines.push_back(line);
    return lines;
  }
  COnlineLobby* m_pLobby = nullptr;
  CAutoMatch m_AutoMatch;
  size_t m_iAnswered = 0;
};

struct SAutoMatchHeard {
  int changes = 0, busy = 0, idle = 0, ready = 0;
  INT OnChange() { return ++changes, 0; }
  INT OnBusy() { return ++busy, 0; }
  INT OnIdle() { return ++idle, 0; }
  INT OnReady() { return ++ready, 0; }
  CEventSink<INT> change{this, &SAutoMatchHeard::OnChange};
  CEventSink<INT> busySink{this, &SAutoMatchHeard::OnBusy};
  CEventSink<INT> idleSink{this, &SAutoMatchHeard::OnIdle};
  CEventSink<INT> readySink{this, &SAutoMatchHeard::OnReady};
  void Listen(CAutoMatch& automatch) {
    automatch.m_OnChange.Add(&change);
    automatch.m_OnBusy.Add(&busySink);
    automatch.m_OnIdle.Add(&idleSink);
    automatch.m_OnMatchReady.Add(&readySink);
  }
};

// Follows one search through its states: asking, queued, asking again after a race change, and
// ready. The fed connection lets each answer be held back until the state before it has been
// checked.
TEST_F(AutoMatchFedTest, ASearchIsQueuedMatchedAndReady) {
  SAutoMatchHeard heard;
  heard.Listen(m_AutoMatch);
  m_AutoMatch.Begin();
  // One bad argument each: mode 8 is past the last, a map mask of 0 accepts no map, and race 3 is
  // past the highest. They are refused before anything is sent.
  EXPECT_EQ(m_AutoMatch.Search(8, 1, 0, 1), kAutoMatchErrBadSearch);
  EXPECT_EQ(m_AutoMatch.Search(1, 0, 0, 1), kAutoMatchErrBadSearch);
  EXPECT_EQ(m_AutoMatch.Search(1, 1, 3, 1), kAutoMatchErrBadSearch);
  EXPECT_TRUE(Sent("AMSEARCH").empty());
  // The mask 0x6 accepts maps 1 and 2; it goes out in decimal as maps=6, and the race -1 as %2d1.
  ASSERT_EQ(m_AutoMatch.Search(1, 0x6, -1, 4), 0u);
  ASSERT_EQ(Sent("AMSEARCH").size(), 1u);
  EXPECT_EQ(Sent("AMSEARCH")[0], "AMSEARCH mode=1&maps=6&race=%2d1&level=4&port=8871&private=000000002"
                                 "2a7000000000000000000000000000000000000");
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchAsking);
  EXPECT_TRUE(m_AutoMatch.IsSearching());
  EXPECT_EQ(heard.busy, 1);
  EXPECT_STREQ(m_AutoMatch.GetStatusKey(), "Menu.AutoMatch.Status.MatchCreation");
  Feed("OK AMSEARCH search=1");
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchQueued);
  // Idle is raised by the service's answer, when the request is done with, although the search
  // itself goes on in the queue.
  EXPECT_EQ(heard.idle, 1);
  // A match of another mode, or on a map this search does not accept, is
  // not this search's.
  Feed(MatchLine("mode=2"));
  // Map 0 is bit 0, which 0x6 does not have.
  Feed(MatchLine("map=0"));
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchQueued);
  // A race change asks again with it.
  m_AutoMatch.SetRace(2);
  ASSERT_EQ(Sent("AMSEARCH").size(), 2u);
  EXPECT_NE(Sent("AMSEARCH")[1].find("race=2&"), std::string::npos);
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchAskingAgain);
  Feed("OK AMSEARCH search=2");
  // The unchanged line has mode 1 and map 2; bit 2 is in 0x6, so this match belongs to the search.
  Feed(MatchLine(""));
  // No match set-up is installed, so there is no creating state in between.
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchReady);
  EXPECT_FALSE(m_AutoMatch.IsSearching());
  EXPECT_EQ(heard.ready, 1);
  EXPECT_EQ(m_AutoMatch.Found().strAddress, "192.0.2.7:8871");
  EXPECT_STREQ(m_AutoMatch.GetStatusKey(), "Menu.AutoMacth.Status.Ready");
  // A second event changes nothing.
  Feed(MatchLine("match=4"));
  EXPECT_EQ(heard.ready, 1);
  // Still the number of the first event: a later match must not replace the one already taken.
  EXPECT_EQ(m_AutoMatch.Found().uMatch, 3u);
}

TEST_F(AutoMatchFedTest, CancelRefusalRetryAndASetUpThatFails) {
  m_AutoMatch.Begin();
  ASSERT_EQ(m_AutoMatch.Search(1, 1, 0, -1), 0u);
  // Cancelled before the service has answered the search. The state is idle at once, and the two
  // late answers that follow, in the order of the requests, must not bring the search back.
  m_AutoMatch.Cancel();
  EXPECT_EQ(Sent("AMCANCEL").size(), 1u);
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchIdle);
  Feed("OK AMSEARCH search=1");
  Feed("OK AMCANCEL");
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchIdle);
  // The service refuses: the search is asked again after its time.
  ASSERT_EQ(m_AutoMatch.Search(1, 1, 0, -1), 0u);
  Feed("ERR 8004A047 bad field: level");
  // A refused search is not ended but waits for its next try, so IsSearching stays true.
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchRetrying);
  EXPECT_TRUE(m_AutoMatch.IsSearching());
  const size_t asked = Sent("AMSEARCH").size();
  m_AutoMatch.Think(GetTickCount());
  EXPECT_EQ(Sent("AMSEARCH").size(), asked);
  // The time is handed in, so the wait of kAutoMatchRetryMs is passed by giving a later tick and
  // not by sleeping. The step before, with the present tick, must send nothing.
  m_AutoMatch.Think(GetTickCount() + kAutoMatchRetryMs + 1);
  EXPECT_EQ(Sent("AMSEARCH").size(), asked + 1);
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchAsking);
  // A set-up that fails: the search failed.
  int setups = 0;
  // The set-up is called with the match and returns a code: 0 means that creation has begun, any
  // other code fails the search.
  m_AutoMatch.SetMatchSetup([&](const SAutoMatchFound& found) {
    ++setups;
    EXPECT_EQ(found.iMap, 0);
    return 0x8004A034u;
  });
  Feed("OK AMSEARCH search=3");
  // The search's mask is 1, so only map 0 is accepted and the line has to name it.
  Feed(MatchLine("map=0"));
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchFailed);
  EXPECT_STREQ(m_AutoMatch.GetStatusKey(), "Menu.AutoMacth.Status.AutoMatchFailed");
  // One that starts: the match is being created until MatchSetUp.
  m_AutoMatch.SetMatchSetup([&](const SAutoMatchFound&) { return 0u; });
  ASSERT_EQ(m_AutoMatch.Search(1, 1, 0, -1), 0u);
  // Fed without an "OK AMSEARCH" first: a match is also taken while the search's answer is
  // outstanding.
  Feed(MatchLine("map=0"));
  EXPECT_TRUE(m_AutoMatch.IsCreatingMatch());
  // While the match is being created the race is fixed, so the change is ignored and the race
  // stays 0.
  m_AutoMatch.SetRace(1);
  EXPECT_EQ(m_AutoMatch.GetRace(), 0);
  // Reports the end of the creation begun by the set-up; the code 0 takes the state on to ready.
  m_AutoMatch.MatchSetUp(0);
  EXPECT_EQ(m_AutoMatch.GetState(), kAutoMatchReady);
  m_AutoMatch.SetMatchSetup(nullptr);
  // The kept mask: replaced unless it is 0.
  m_AutoMatch.SetMaps(0x30);
  EXPECT_EQ(m_AutoMatch.GetMaps(), 0x30u);
  m_AutoMatch.SetMaps(0);
  m_AutoMatch.SetMaps(0x3);
  // Once the kept mask is 0 it stays 0, so the 0x3 given after it has no effect; only
  // ResetSearchSettings brings it back, to all bits set.
  EXPECT_EQ(m_AutoMatch.GetMaps(), 0u);
  m_AutoMatch.ResetSearchSettings();
  EXPECT_EQ(m_AutoMatch.GetMaps(), 0xFFFFFFFFu);
  EXPECT_EQ(m_AutoMatch.GetRace(), 0);
}

// Answers are handed straight to WebQueryDeliver, so the experience's path from reply line to
// level runs without a transfer.
TEST_F(AutoMatchFedTest, TheExperienceReplySetsExperienceAndLevel) {
  m_AutoMatch.SetLobby(nullptr);
  m_AutoMatch.Begin();
  EXPECT_EQ(m_AutoMatch.GetExperience(), -1);
  EXPECT_EQ(m_AutoMatch.GetLevel(), -1);
  const DWORD id = m_AutoMatch.ExperienceQueryId();
  ASSERT_NE(id, 0u);
  // No query has this id, so the answer is dropped and the experience stays unknown.
  NGameNet::WebQueryDeliver(id + 1000, 200, 0, "xp<5>\r\nend\r\n");
  EXPECT_EQ(m_AutoMatch.GetExperience(), -1);
  // The body is split into the lines "xp<1200>" and "end", each raised on its own; the first sets
  // the experience and the second must not disturb it.
  NGameNet::WebQueryDeliver(id, 200, 0, "xp<1200>\r\nend\r\n");
  EXPECT_EQ(m_AutoMatch.GetExperience(), 1200);
  EXPECT_EQ(m_AutoMatch.GetLevel(), 4);
  // A reply without a number leaves them.
  m_AutoMatch.ResetSearchSettings();
  EXPECT_EQ(m_AutoMatch.GetExperience(), -1);
  // The id is read again after the reset, since the reset may have put another query in place of
  // the first.
  NGameNet::WebQueryDeliver(m_AutoMatch.ExperienceQueryId(), 200, 0, "xp<x>\r\nend\r\n");
  EXPECT_EQ(m_AutoMatch.GetExperience(), -1);
  EXPECT_EQ(m_AutoMatch.GetLevel(), -1);
}

// Two players on our lobby service search one against one with
// overlapping maps: both get the one match, the first hosts.
class AutoMatchServiceTest : public ::testing::Test {
 protected:
  // The order matters: the certificate and the accounts are written to the folder before the
  // service starts on it, and the console's variables are registered before they are set.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    LobbyRegisterConsoleVariables();
    ASSERT_TRUE(LobbydMakeCertificate(m_Folder.Path()));
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    for (const char* nick : {"Alda", "Bera"})
      ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", nick,
                                 std::string(nick) + "@example.org"},
                                "riverstone\n"),
                0);
    // Port 0 lets the system choose a free port, so the address given to the lobby has to be read
    // back from Port().
    ASSERT_TRUE(m_pService->Start(0));
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    // The certificate was made just now for this test, so the client is told to check the server
    // against that very file.
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // The service is stopped here, before the folder, a member of the fixture, is destroyed.
  void TearDown() override {
    m_pService.reset();
    SetLobbyMaker(nullptr);
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Checks first, then steps both lobbies and sleeps 5 ms, up to 2000 times: a condition that is
  // not met fails after ten seconds or more and does not hang the test.
  template <class F>
  bool PumpUntil(COnlineLobby& a, COnlineLobby& b, F done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      a.Think();
      b.Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
};

TEST_F(AutoMatchServiceTest, TwoSearchesOfOneAgainstOneMeetInOneGame) {
  COnlineLobby alda;
  COnlineLobby bera;
  ASSERT_EQ(alda.Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
  ASSERT_EQ(bera.Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return alda.IsOnline() && bera.IsOnline(); }));
  CAutoMatch first;
  CAutoMatch second;
  first.SetLobby(&alda);
  second.SetLobby(&bera);
  first.Begin();
  second.Begin();
  ASSERT_EQ(first.Search(1, 0x6, 0, -1), 0u);
  // The second search starts only when the first is in the queue. Without this wait either could
  // reach the service first, and the checks on who hosts would depend on timing.
  ASSERT_TRUE(PumpUntil(alda, bera, [&] { return first.GetState() == kAutoMatchQueued; }));
  // 0xC accepts maps 2 and 3 and the first search's 0x6 maps 1 and 2, so map 2 is the only one
  // both accept and the result is certain.
  ASSERT_EQ(second.Search(1, 0xC, 1, -1), 0u);
  ASSERT_TRUE(PumpUntil(alda, bera, [&] {
    return first.GetState() == kAutoMatchReady && second.GetState() == kAutoMatchReady;
  }));
  // Equal numbers show that both were put into one match and not into two that look alike.
  EXPECT_EQ(first.Found().uMatch, second.Found().uMatch);
  EXPECT_TRUE(first.Found().bHost);
  EXPECT_FALSE(second.Found().bHost);
  EXPECT_EQ(first.Found().iMap, 2);
  EXPECT_EQ(second.Found().iMap, 2);
  EXPECT_EQ(second.Found().strHostNick, "Alda");
  EXPECT_EQ(second.Found().strAddress, "127.0.0.1:8871");
  EXPECT_EQ(second.Found().iPlayers, 2);
  first.End();
  second.End();
}

}  // namespace
