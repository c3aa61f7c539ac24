// The player-information record against our lobby service on loopback with
// two clients: the program's lobby (Alda) and a second session (Bera) on a
// plain TLS connection. Profiles arrive whole for oneself and with only
// the public fields for another; a change of one's own profile is stored
// step by step, its password checked by the service, and the relogon copy
// replaced only when the service stored the new one. Answers that do not
// check are fed to the record.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/WebQuery.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

using NGameNet::CLobby;
using NGameNet::CNetPlayerInfo;

// Records what a CNetPlayerInfo reports through its two events. The sinks are built with this
// object's address, so the object has to stay in place while they are attached.
struct SPlayerInfoEvents {
  int changes = 0;
  std::vector<std::string> saved;
  INT OnChange() {
    ++changes;
    return 0;
  }
  INT OnSaved(const char* key) {
    // A null key means the save went through without a refused step; it is stored as "none" so
    // that it can be compared like the error keys.
    saved.emplace_back(key != nullptr ? key : "none");
    return 0;
  }
  CEventSink<INT> change{this, &SPlayerInfoEvents::OnChange};
  CEventSink<INT, const char*> save{this, &SPlayerInfoEvents::OnSaved};
};

// Gives each test a freshly started lobby service with two accounts, the program's lobby logged in
// as Alda, and a record whose events are logged. Nothing arrives by itself: answers are taken in
// only while the lobby thinks, so tests wait through PumpUntil.
class NetPlayerInfoTest : public ::testing::Test {
 protected:
  // The order matters: the console must exist before its variables are registered and set, the
  // certificate and accounts are made before the service starts, and the server address can be set
  // only once the service has a port.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_TRUE(LobbydMakeCertificate(m_Folder.Path()));
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", "Alda", "alda@example.org"},
                              "riverstone\n"),
              0);
    // Bera is added second, and a later test relies on her having profile id 2.
    ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", "Bera", "bera@example.org"},
                              "hillcrest\n"),
              0);
    ASSERT_TRUE(m_pService->Start(0));
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
    // The tests need members of the concrete class, such as Password and m_iProfileId, so the
    // lobby is cast down and the cast checked.
    m_pLobby = dynamic_cast<CLobby*>(GetLobby());
    ASSERT_NE(m_pLobby, nullptr);
    ASSERT_EQ(m_pLobby->Login("Alda", "alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
    ASSERT_TRUE(PumpUntil([&] { return m_pLobby->IsOnline(); }));
    m_Info.m_OnChange.Add(&m_Events.change);
    m_Info.m_OnSaved.Add(&m_Events.save);
  }
  // Takes things down from the users to what they use: the records let go first, then the lobby,
  // then the service, and the console last.
  void TearDown() override {
    m_Info.Clear();
    NGameNet::GetLocalPlayerInfo().Clear();
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  bool PumpUntil(const std::function<bool()>& done) {
    // At most 2000 rounds with a sleep of 5 ms each, so a condition that never comes true gives up
    // after 10 seconds or somewhat more.
    for (int i = 0; i < 2000 && !done(); ++i) {
      m_pLobby->Think();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more so that what the last round brought still counts. The condition is evaluated
    // repeatedly and must not have side effects.
    return done();
  }
  // A second player's session on its own connection.
  std::unique_ptr<CLobbydClient> Session(const std::string& login) {
    auto client = std::make_unique<CLobbydClient>(m_pService->Port(), m_Folder.Path() + "/cert.pem");
    client->SetReadTimeout(10);
    // The nine characters compared are "OK LOGIN " with its closing space; what follows is left
    // open. EXPECT is used because a function that returns a value cannot use ASSERT.
    EXPECT_EQ(client->Ask(login).compare(0, 9, "OK LOGIN "), 0) << login;
    return client;
  }
  // Waits for the state to leave "asked" and then tells arrival from failure, so a refused profile
  // returns false at once instead of using up the whole wait.
  bool Fetch(DWORD profile) {
    if (m_Info.Request(profile) != 0) return false;
    return PumpUntil([&] { return m_Info.m_iPresenceState != NGameNet::kPlayerInfoAsked; }) &&
           m_Info.m_iPresenceState == NGameNet::kPlayerInfoArrived;
  }
  bool Save(const char* old, const char* expected) {
    // The count is taken before saving, so that a result left from an earlier save is not mistaken
    // for this one.
    const size_t before = m_Events.saved.size();
    // Two outcomes are kept apart: a non-null return names a step refused locally before sending,
    // while the service's verdict comes later through the saved event.
    const char* refused = m_Info.SaveProfile(old);
    EXPECT_EQ(refused, nullptr) << refused;
    if (!PumpUntil([&] { return m_Events.saved.size() > before; })) return false;
    EXPECT_EQ(m_Events.saved.back(), expected);
    // True means the expected result came, which may be an error key; a save expected to fail also
    // returns true.
    return m_Events.saved.back() == expected;
  }
  // Declared first and so destroyed last, after the service process that works in it.
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
  CLobby* m_pLobby = nullptr;
  CNetPlayerInfo m_Info;
  SPlayerInfoEvents m_Events;
};

TEST_F(NetPlayerInfoTest, TheOwnProfileIsSavedAndTheRelogonCopyFollowsOnlyAStoredPassword) {
  const DWORD self = static_cast<DWORD>(m_pLobby->m_iProfileId);
  ASSERT_TRUE(Fetch(self));
  EXPECT_EQ(m_Info.m_strNick, "Alda");
  EXPECT_EQ(m_Info.m_strEmail, "alda@example.org");
  // Only a lower bound, so additional change events do not break the test.
  EXPECT_GE(m_Events.changes, 2);
  // Names, home page, country and mask, no password: nothing of the password is sent.
  m_Info.m_strFirstName = "Alda Maria";
  m_Info.m_strLastName = "Lund";
  // The address before the padding has 25 characters, so with 50 more it is 75, the longest home
  // page accepted; 76 is refused in the next test.
  m_Info.m_strHomepage = "https://alda.example.org/" + std::string(50, 'p');
  m_Info.m_strCountry = "SE";
  m_Info.m_iPublicMask = NGameNet::kPublicCountry;
  ASSERT_TRUE(Save("", "none"));
  EXPECT_EQ(m_pLobby->Password(), "riverstone");
  ASSERT_TRUE(Fetch(self));
  EXPECT_EQ(m_Info.m_strFirstName, "Alda Maria");
  EXPECT_EQ(m_Info.m_strHomepage.size(), 75u);
  EXPECT_EQ(m_Info.m_strCountry, "SE");
  EXPECT_EQ(m_Info.m_iPublicMask, NGameNet::kPublicCountry);
  // The local player's record was refreshed after the change.
  EXPECT_TRUE(PumpUntil([] { return NGameNet::GetLocalPlayerInfo().m_iPresenceState == NGameNet::kPlayerInfoArrived; }));
  // This is a different object from m_Info. It was never asked directly here, so the new last name
  // shows that the save itself caused the refresh.
  EXPECT_EQ(NGameNet::GetLocalPlayerInfo().m_strLastName, "Lund");
  // A wrong old password: the service keeps its hash, the relogon copy stays.
  m_Info.m_strNewPassword = "newstones";
  // The old password has one letter too many. It can be refused only by the service, since the
  // save is accepted locally and the key arrives through the event.
  ASSERT_TRUE(Save("riverstones", NGameNet::kProfileErrPassword));
  // The typed password is dropped after a failed save too, so it has to be set again before the
  // next attempt.
  EXPECT_TRUE(m_Info.m_strNewPassword.empty());
  EXPECT_EQ(m_pLobby->Password(), "riverstone");
  // A new login on a separate connection proves what the service stored, independently of the
  // lobby's own copy.
  EXPECT_EQ(Session("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone")->Ask("PING"), "OK PING");
  // The right one: only the new password logs in, and it is the relogon copy.
  m_Info.m_strNewPassword = "newstones";
  ASSERT_TRUE(Save("riverstone", "none"));
  EXPECT_EQ(m_pLobby->Password(), "newstones");
  // Session expects a successful login, so the refused one is asked on a plain client.
  CLobbydClient old(m_pService->Port(), m_Folder.Path() + "/cert.pem");
  old.SetReadTimeout(10);
  EXPECT_EQ(old.Ask("LOGIN nick=Alda&email=alda%40example.org&pass=riverstone").substr(0, 12), "ERR 8004A044");
  EXPECT_EQ(Session("LOGIN nick=Alda&email=alda%40example.org&pass=newstones")->Ask("PING"), "OK PING");
  // Neither password reached the service's log.
  const std::string log = LobbydFileText(m_Folder.Path() + "/lobbyd.log");
  // Finding the login line first shows that the log is written and readable; without it the two
  // absences below would prove nothing.
  EXPECT_NE(log.find("login Alda"), std::string::npos);
  EXPECT_EQ(log.find("newstones"), std::string::npos);
  EXPECT_EQ(log.find("riverstone"), std::string::npos);
}

// SaveProfile checks the steps before sending and returns the key of the first one that fails.
// Each case spoils one field, except the last, which spoils two to show the order.
TEST_F(NetPlayerInfoTest, StepsThatCannotBeSentAreNamedInTheirOrderAndSendNothing) {
  ASSERT_TRUE(Fetch(static_cast<DWORD>(m_pLobby->m_iProfileId)));
  struct SCase {
    const char* what;
    std::function<void(CNetPlayerInfo&)> set;
    const char* old;
    const char* key;
  };
  // The texts are one character past their limits: 31 where 30 fit, 76 where 75 fit. In the last
  // case both the last name and the mask are bad, and the last name's key is returned because it
  // is checked first.
  const SCase cases[] = {
      {"first name of 31", [](CNetPlayerInfo& i) { i.m_strFirstName.assign(31, 'f'); }, "", NGameNet::kProfileErrFirstName},
      {"last name of 31", [](CNetPlayerInfo& i) { i.m_strLastName.assign(31, 'l'); }, "", NGameNet::kProfileErrLastName},
      {"home page of 76", [](CNetPlayerInfo& i) { i.m_strHomepage.assign(76, 'h'); }, "", NGameNet::kProfileErrHomepage},
      {"country of one letter", [](CNetPlayerInfo& i) { i.m_strCountry = "S"; }, "", NGameNet::kProfileErrCountry},
      {"mask with another bit", [](CNetPlayerInfo& i) { i.m_iPublicMask = 2; }, "", NGameNet::kProfileErrMask},
      {"new password without the old", [](CNetPlayerInfo& i) { i.m_strNewPassword = "abcdef"; }, "",
       NGameNet::kProfileErrPassword},
      {"new password of 31", [](CNetPlayerInfo& i) { i.m_strNewPassword.assign(31, 'p'); }, "riverstone",
       NGameNet::kProfileErrPassword},
      {"the first of two bad steps", [](CNetPlayerInfo& i) { i.m_strLastName.assign(31, 'l'); i.m_iPublicMask = 64; }, "",
       NGameNet::kProfileErrLastName},
  };
  for (const SCase& c : cases) {
    // Fetching again overwrites the bad value of the previous case, which would otherwise be
    // refused first and hide the one being tested.
    ASSERT_TRUE(Fetch(static_cast<DWORD>(m_pLobby->m_iProfileId)));
    c.set(m_Info);
    const char* refused = m_Info.SaveProfile(c.old);
    ASSERT_NE(refused, nullptr) << c.what;
    EXPECT_STREQ(refused, c.key) << c.what;
    // A refusal before sending also clears the new password, as a refusal by the service does.
    EXPECT_TRUE(m_Info.m_strNewPassword.empty()) << c.what;
  }
  // Nothing was sent: the stored profile is as it was.
  ASSERT_TRUE(Fetch(static_cast<DWORD>(m_pLobby->m_iProfileId)));
  EXPECT_EQ(m_Info.m_strFirstName, "");
  EXPECT_EQ(m_Info.m_strLastName, "");
  // No saved event came in any case, so a local refusal is reported by the return value alone.
  EXPECT_TRUE(m_Events.saved.empty());
}

// Bera fills in her profile and hides it with mask 0, then opens it, and Alda's record is fetched
// after each change. The fields are left out by mask, not lost: they appear once the mask allows
// them.
TEST_F(NetPlayerInfoTest, AnotherPlayersPrivateFieldsNeverArrive) {
  auto bera = Session("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest");
  EXPECT_EQ(bera->Ask("SETPROFILE firstname=Bera&homepage=https%3a%2f%2fbera%2eorg&country=DE&mask=0"),
            "OK SETPROFILE firstname=ok&homepage=ok&country=ok&mask=ok");
  const DWORD beraId = 2;
  ASSERT_TRUE(Fetch(beraId));
  EXPECT_EQ(m_Info.m_strNick, "Bera");
  EXPECT_EQ(m_Info.m_strFirstName, "Bera");
  EXPECT_EQ(m_Info.m_strEmail, "");
  EXPECT_EQ(m_Info.m_strHomepage, "");
  EXPECT_EQ(m_Info.m_strCountry, "");
  EXPECT_EQ(m_Info.m_iStatus, 1);
  // 37 is 1 + 4 + 32: home page, country and e-mail, the same bits the fed answers in the next
  // test use for these fields.
  EXPECT_EQ(bera->Ask("SETPROFILE mask=37"), "OK SETPROFILE mask=ok");
  ASSERT_TRUE(Fetch(beraId));
  EXPECT_EQ(m_Info.m_strEmail, "bera@example.org");
  EXPECT_EQ(m_Info.m_strHomepage, "https://bera.org");
  EXPECT_EQ(m_Info.m_strCountry, "DE");
  // An id no account has fails.
  ASSERT_EQ(m_Info.Request(99), 0u);
  EXPECT_TRUE(PumpUntil([&] { return m_Info.m_iPresenceState == NGameNet::kPlayerInfoFailed; }));
  // Id 0 is refused by the call itself, whereas 99 is sent and fails only when the answer comes.
  EXPECT_EQ(m_Info.Request(0), kLobbyErrBadField);
}

// Feeds hand-made answer lines to a record that is waiting for profile 2. The lobby does not think
// between the request and the feeding, so the service's real answer cannot get in first.
TEST_F(NetPlayerInfoTest, AnswersThatDoNotCheckFailTheRecordAndLateOnesAreDropped) {
  struct SCase {
    const char* what;
    std::string line;
    // The expected m_iPresenceState: 2 for an answer taken, 4 for a failed one.
    int state;
  };
  // Each bad line differs from a good one in one point, so the failure can be put down to that
  // point. The home pages of 75 and 76 characters stand on either side of the limit.
  const SCase cases[] = {
      {"a whole answer", "OK PROFILE profile=2&nick=Cato&status=1&mask=5&firstname=C&homepage=x&country=NO", 2},
      {"the refusal", "ERR 8004A04D no such player", 4},
      {"another player's id", "OK PROFILE profile=8&nick=Cato&status=1&mask=0", 4},
      {"no nickname", "OK PROFILE profile=2&status=1&mask=0", 4},
      {"nickname of 31", "OK PROFILE profile=2&nick=" + std::string(31, 'n') + "&status=1&mask=0", 4},
      {"status 6", "OK PROFILE profile=2&nick=Cato&status=6&mask=0", 4},
      {"mask with another bit", "OK PROFILE profile=2&nick=Cato&status=1&mask=2", 4},
      {"mask past two digits", "OK PROFILE profile=2&nick=Cato&status=1&mask=100", 4},
      {"mask missing", "OK PROFILE profile=2&nick=Cato&status=1", 4},
      {"country of three", "OK PROFILE profile=2&nick=Cato&status=1&mask=4&country=NOR", 4},
      {"e-mail of 51", "OK PROFILE profile=2&nick=Cato&status=1&mask=32&email=" + std::string(51, 'e'), 4},
      {"home page of 76", "OK PROFILE profile=2&nick=Cato&status=1&mask=1&homepage=" + std::string(76, 'h'), 4},
      {"home page of 75", "OK PROFILE profile=2&nick=Cato&status=1&mask=1&homepage=" + std::string(75, 'h'), 2},
      {"another answer's name", "OK PRESENCE profile=2&nick=Cato&status=1&mask=0", 4},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(m_Info.Request(2), 0u);
    // The key names the request being waited for; an answer is taken only when it comes with the
    // same key.
    const std::string key = m_Info.PendingProfileKey();
    ASSERT_FALSE(key.empty());
    SLobbyLine answer;
    // Even the refusal and the wrongly named answer parse without error, so rejecting them is the
    // record's work and not the parser's.
    ASSERT_EQ(ParseLobbyAnswer(c.line, answer), 0u) << c.what;
    // The same profile under a key that is not the pending one: the record must stay in the asked
    // state, even for a line that would otherwise be accepted.
    const std::string other = "PROFILE 2 0";
    m_Info.OnProfileAnswer(&other, &answer);
    EXPECT_EQ(m_Info.m_iPresenceState, NGameNet::kPlayerInfoAsked) << c.what << ": another request's answer";
    m_Info.OnProfileAnswer(&key, &answer);
    EXPECT_EQ(m_Info.m_iPresenceState, c.state) << c.what;
    if (c.state == NGameNet::kPlayerInfoArrived) {
      EXPECT_EQ(m_Info.m_strNick, "Cato") << c.what;
    }
    // The service's own answer comes later and is dropped.
    for (int i = 0; i < 20; ++i) m_pLobby->Think();
    // Puts the record back to its empty state, so the next case starts from a new request and a
    // new key.
    m_Info.Clear();
  }
}

TEST_F(NetPlayerInfoTest, TheClanInvitationFollowsTheRankOfTheLocalPlayersArrivedWebStatus) {
  // A web address that is never reached: the answers are fed.
  Set("inet_WebServer", "https://127.0.0.1:1");
  // A reference to the one local record, so it shows the changes made by each refresh below.
  CNetPlayerInfo& local = NGameNet::GetLocalPlayerInfo();
  struct SCase {
    const char* what;
    long status;
    const char* body;
    int rank;
    bool invite;
  };
  // Ranks 5 and 6 may invite, 4 and below may not. A rank that is out of range, signed or unclosed
  // reads as 0. The refused page shows that the rank alone is not enough: 6 is read from it, but
  // with status 500 the invitation stays off.
  const SCase cases[] = {
      {"a leader", 200, "xp<0>\r\nnick<Alda>\r\nclanrank<6>\r\nend\r\n", 6, true},
      {"an operator", 200, "xp<0>\r\nclanrank<5>\r\nend\r\n", 5, true},
      {"a veteran", 200, "xp<0>\r\nclanrank<4>\r\nend\r\n", 4, false},
      {"no clan", 200, "xp<0>\r\nclanrank<0>\r\nend\r\n", 0, false},
      {"no rank line", 200, "xp<0>\r\nend\r\n", 0, false},
      {"a rank past the table", 200, "clanrank<9>\r\nend\r\n", 0, false},
      {"a rank with a sign", 200, "clanrank<+6>\r\nend\r\n", 0, false},
      {"an unclosed rank", 200, "clanrank<6\r\nend\r\n", 0, false},
      {"a refused page", 500, "clanrank<6>\r\nerror<Store>\r\n", 6, false},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(NGameNet::RefreshLocalPlayerInfo(), 0u) << c.what;
    // Read after the refresh, because the delivery has to name the query that refresh started.
    const DWORD query = local.WebQueryId();
    ASSERT_NE(query, 0u) << c.what;
    // From the second case on this also shows that the refresh dropped the rank left by the case
    // before.
    EXPECT_EQ(local.m_iClanRank, 0) << c.what;
    EXPECT_FALSE(NGameNet::LocalPlayerMayInviteToClan()) << c.what << ": before the page";
    NGameNet::WebQueryDeliver(query, c.status, 0, c.body);
    EXPECT_EQ(local.m_iClanRank, c.rank) << c.what;
    EXPECT_EQ(NGameNet::LocalPlayerMayInviteToClan(), c.invite) << c.what;
  }
  // Asking again forgets the rank until the new page says it.
  ASSERT_EQ(NGameNet::RefreshLocalPlayerInfo(), 0u);
  // The rank is first brought to 6 and the invitation seen on, so that the refusal after the next
  // refresh can only come from the refresh.
  NGameNet::WebQueryDeliver(local.WebQueryId(), 200, 0, "clanrank<6>\r\nend\r\n");
  ASSERT_TRUE(NGameNet::LocalPlayerMayInviteToClan());
  ASSERT_EQ(NGameNet::RefreshLocalPlayerInfo(), 0u);
  EXPECT_FALSE(NGameNet::LocalPlayerMayInviteToClan());
  // Another player's record with a rank leaves the local player's alone.
  NGameNet::WebQueryDeliver(local.WebQueryId(), 200, 0, "clanrank<3>\r\nend\r\n");
  ASSERT_EQ(m_Info.Request(2), 0u);
  NGameNet::WebQueryDeliver(m_Info.WebQueryId(), 200, 0, "clanrank<6>\r\nend\r\n");
  // The two records hold different ranks at the same time, 6 and 3. The invitation follows the
  // local player's 3 and stays off, although the record fetched last would allow it.
  EXPECT_EQ(m_Info.m_iClanRank, 6);
  EXPECT_EQ(local.m_iClanRank, 3);
  EXPECT_FALSE(NGameNet::LocalPlayerMayInviteToClan());
  // Cleared, the record offers nothing.
  local.Clear();
  EXPECT_EQ(local.m_iClanRank, 0);
  EXPECT_FALSE(NGameNet::LocalPlayerMayInviteToClan());
}

}  // namespace
