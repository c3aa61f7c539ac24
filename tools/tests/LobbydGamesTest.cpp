// The lobby service's hosted games: the listing filter's strict grammar
// (and the filters it refuses), the room-key lines, and sessions that host
// and list games: the events a lister gets when a game is added, changed,
// filtered out and removed, and a host's game going with its session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/lobby/GameListing.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "tools/lobbyd/LobbyGames.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

TEST(LobbydGameFilter, TheGrammarOfTheCustomGameListAndNothingElse) {
  struct SCase {
    const char* text;
    bool ok;
    long long region;
    const char* country;
    long long type;
    long long observers;
  };
  const SCase cases[] = {
      {"", true, -1, "", -1, -1},
      {" (region & 65536) = 65536", true, 65536, "", -1, -1},
      {" (region & 65536) = 65536 and country = 'DE'", true, 65536, "DE", -1, -1},
      {" country = 'FR' and gametypen = 0", true, -1, "FR", 0, -1},
      {" gametypen = 2 and observers = 3", true, -1, "", 2, 3},
      {" observers = 2", true, -1, "", -1, 2},
      {" (region & 2) = 2 and country = 'US' and gametypen = 1 and observers = 0", true, 2, "US", 1, 0},
      {" gametypen = 2147483647", true, -1, "", 2147483647, -1},
      // Refused: a quote inside the country, a lower-case or long country,
      // a clause of another key, arithmetic, a trailing clause, clauses out
      // of order or twice, signs, differing region numbers, spacing.
      {" country = 'D'' or 1=1 --'", false, 0, "", 0, 0},
      {" country = 'de'", false, 0, "", 0, 0},
      {" country = 'DEU'", false, 0, "", 0, 0},
      {" speed = 1", false, 0, "", 0, 0},
      {" gametypen = 1+1", false, 0, "", 0, 0},
      {" gametypen = 1 or 1 = 1", false, 0, "", 0, 0},
      {" observers = 1 and gametypen = 1", false, 0, "", 0, 0},
      {" gametypen = 1 and gametypen = 2", false, 0, "", 0, 0},
      {" gametypen = -1", false, 0, "", 0, 0},
      {" gametypen = 2147483648", false, 0, "", 0, 0},
      {" gametypen = 00000000001", false, 0, "", 0, 0},
      {" (region & 2) = 4", false, 0, "", 0, 0},
      {" country = 'DE' and (region & 2) = 2", false, 0, "", 0, 0},
      {"gametypen = 1", false, 0, "", 0, 0},
      {" gametypen = 1 ", false, 0, "", 0, 0},
      {" gametypen  = 1", false, 0, "", 0, 0},
      {" and gametypen = 1", false, 0, "", 0, 0},
      {" ", false, 0, "", 0, 0},
      {" gametypen = 1;", false, 0, "", 0, 0},
  };
  for (const SCase& c : cases) {
    SLobbyGameFilter filter;
    filter.llRegion = 77;
    const bool ok = LobbyParseGameFilter(c.text, filter);
    EXPECT_EQ(ok, c.ok) << "\"" << c.text << "\"";
    if (!ok) {
      EXPECT_EQ(filter.llRegion, 77) << c.text;
      continue;
    }
    EXPECT_EQ(filter.llRegion, c.region) << c.text;
    EXPECT_EQ(filter.strCountry, c.country) << c.text;
    EXPECT_EQ(filter.llGameType, c.type) << c.text;
    EXPECT_EQ(filter.llObservers, c.observers) << c.text;
  }
}

TEST(LobbydGameFilter, AGameMatchesByItsHostsRegionCountryAndKeys) {
  SLobbyHostedGame game;
  game.strCountry = "DE";
  game.dwRegion = 0x10000u | 0x400000u;
  game.keys = {{71, "1"}, {74, "2"}};
  struct SCase {
    const char* filter;
    bool match;
  };
  const SCase cases[] = {
      {"", true},
      {" (region & 65536) = 65536", true},
      {" (region & 4194304) = 4194304", true},
      {" (region & 1) = 1", false},
      {" country = 'DE'", true},
      {" country = 'FR'", false},
      {" gametypen = 1 and observers = 2", true},
      {" gametypen = 0", false},
      {" observers = 3", false},
  };
  for (const SCase& c : cases) {
    SLobbyGameFilter filter;
    ASSERT_TRUE(LobbyParseGameFilter(c.filter, filter)) << c.filter;
    EXPECT_EQ(LobbyGameMatches(filter, game), c.match) << c.filter;
  }
  // A key that is no number matches no number.
  game.keys[71] = "one";
  SLobbyGameFilter filter;
  ASSERT_TRUE(LobbyParseGameFilter(" gametypen = 1", filter));
  EXPECT_FALSE(LobbyGameMatches(filter, game));
}

TEST(LobbydRoomKeys, LinesAtTheirLimitsAndRefusals) {
  std::map<int, std::string> keys;
  // A hand-made report: ids in decimal, a blank, the value, a line feed.
  ASSERT_TRUE(LobbyParseRoomKeys("1 Alda\n8 1\n10 4\n255 \n", keys, false));
  EXPECT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1], "Alda");
  EXPECT_EQ(keys[255], "");
  EXPECT_EQ(LobbyFormatRoomKeys(keys), "1 Alda\n8 1\n10 4\n255 \n");
  const std::string longest(kLobbyRoomKeyValueMax, 'v');
  EXPECT_TRUE(LobbyParseRoomKeys("61 " + longest + "\n", keys, false));
  std::string many;
  for (int id = 1; id <= static_cast<int>(kLobbyRoomKeysMax); ++id) many += std::to_string(id) + " x\n";
  EXPECT_TRUE(LobbyParseRoomKeys(many, keys, false));
  EXPECT_EQ(keys.size(), kLobbyRoomKeysMax);
  keys = {{9, "kept"}};
  const char* refused[] = {"256 x\n", "0 x\n", "01 x\n", "1x\n", "1 a\n1 b\n", "1 a", " a\n", "1\ta\n", "-1 a\n",
                           "1234 a\n"};
  for (const char* text : refused) {
    EXPECT_FALSE(LobbyParseRoomKeys(text, keys, false)) << text;
    EXPECT_EQ(keys, (std::map<int, std::string>{{9, "kept"}})) << text;
  }
  EXPECT_FALSE(LobbyParseRoomKeys("61 " + longest + "v\n", keys, false));
  EXPECT_FALSE(LobbyParseRoomKeys(many + "33 x\n", keys, false));
  // A control byte refuses the text, or, when cleaning, is removed.
  EXPECT_FALSE(LobbyParseRoomKeys(std::string("1 A\x08" "ff00ff00x\n"), keys, false));
  ASSERT_TRUE(LobbyParseRoomKeys(std::string("1 A\x08" "ff00ff00x\n"), keys, true));
  EXPECT_EQ(keys[1], "Aff00ff00x");
}

class LobbydGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_Store.Open(m_Folder.Path() + "/lobby.db", error)) << error;
    m_Store.SetIterations(10);
    m_Config.iIterations = 10;
    ASSERT_EQ(m_Store.AddAccount("Alda", "alda@example.org", "riverstone", nullptr), ELobbyStore::Ok);
    ASSERT_EQ(m_Store.AddAccount("Bera", "bera@example.org", "hillcrest", nullptr), ELobbyStore::Ok);
  }
  std::unique_ptr<CLobbySession> Session(const char* nick, const char* email, const char* pass, const char* country,
                                         const char* peer) {
    auto session = std::make_unique<CLobbySession>(m_Store, m_Config);
    session->AttachGames(m_Games, peer);
    bool close = false;
    const std::string answer = session->Handle(std::string("LOGIN nick=") + nick + "&email=" + email + "&pass=" + pass +
                                                   "&country=" + country,
                                               m_uNow += 100, close);
    EXPECT_EQ(answer.compare(0, 9, "OK LOGIN "), 0) << answer;
    return session;
  }
  std::string Ask(CLobbySession& session, const std::string& line) {
    bool close = false;
    return session.Handle(line, m_uNow += 100, close);
  }
  // The session's events, each shortened to its kind and game.
  static std::vector<std::string> Kinds(CLobbySession& session) {
    std::vector<std::string> out;
    for (const std::string& line : session.TakeEvents()) {
      SLobbyLine event;
      if (ParseLobbyAnswer(line, event) != 0) {
        out.push_back("bad");
        continue;
      }
      const std::string* kind = event.Field("kind");
      const std::string* game = event.Field("game");
      out.push_back((kind != nullptr ? *kind : "?") + (game != nullptr ? " " + *game : ""));
    }
    return out;
  }
  CLobbydFolder m_Folder;
  CLobbyStore m_Store;
  SLobbyServiceConfig m_Config;
  CLobbyGames m_Games;
  std::uint64_t m_uNow = 1000;
};

const char kPrivate[] = "0a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021";

TEST_F(LobbydGamesTest, AListerSeesGamesComeChangeAndGo) {
  auto alda = Session("Alda", "alda%40example.org", "riverstone", "de", "192.0.2.7");
  auto bera = Session("Bera", "bera%40example.org", "hillcrest", "FR", "192.0.2.9");
  // Listing and hosting need a login; bad requests get their codes.
  {
    CLobbySession stranger(m_Store, m_Config);
    stranger.AttachGames(m_Games, "192.0.2.1");
    EXPECT_EQ(Ask(stranger, "LIST").substr(0, 12), "ERR 8004A043");
    EXPECT_EQ(Ask(stranger, "HOST port=8871").substr(0, 12), "ERR 8004A043");
  }
  EXPECT_EQ(Ask(*bera, "LIST filter=+speed+%3D+1&keys=1").substr(0, 12), "ERR 8004A060");
  EXPECT_EQ(Ask(*bera, "LIST keys=1,1").substr(0, 12), "ERR 8004A061");
  EXPECT_EQ(Ask(*bera, "LIST keys=256").substr(0, 12), "ERR 8004A061");
  EXPECT_EQ(Ask(*bera, "LIST keys=1,,8").substr(0, 12), "ERR 8004A061");
  EXPECT_TRUE(Kinds(*bera).empty());
  EXPECT_EQ(Ask(*alda, "HOST port=0&private=" + std::string(kPrivate) + "&keys=").substr(0, 12), "ERR 8004A047");
  EXPECT_EQ(Ask(*alda, "HOST port=8871&private=0a0b&keys=").substr(0, 12), "ERR 8004A047");
  EXPECT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "0&keys=").substr(0, 12), "ERR 8004A047");
  EXPECT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=1+a%0A1+b%0A").substr(0, 12),
            "ERR 8004A061");
  EXPECT_EQ(m_Games.GameCount(), 0u);

  // Bera lists games of game type 1 with keys 1, 8 and 71.
  EXPECT_EQ(Ask(*bera, "LIST filter=+gametypen+%3D+1&keys=1,8,71"), "OK LIST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3"}));
  // Alda hosts one: Bera is told, with the asked keys only, Alda's address
  // and the host name the service knows.
  EXPECT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=1+Mallory%0A8+1%0A71+1%0A73+2%0A"),
            "OK HOST game=1");
  std::vector<std::string> lines = bera->TakeEvents();
  ASSERT_EQ(lines.size(), 1u);
  SLobbyLine event;
  ASSERT_EQ(ParseLobbyAnswer(lines[0], event), 0u);
  SLobbyGameEvent read;
  ASSERT_TRUE(LobbyReadGameEvent(event, read)) << lines[0];
  EXPECT_EQ(read.iKind, 0);
  EXPECT_EQ(read.game.uId, 1u);
  EXPECT_EQ(read.game.strPublicAddress, "192.0.2.7:8871");
  EXPECT_EQ(read.game.privateAddress[0], 0x0A);
  EXPECT_EQ(read.game.privateAddress[23], 0x21);
  EXPECT_EQ(read.game.keys.GetString(1), "Alda");
  EXPECT_EQ(read.game.keys.GetInt(8), 1);
  EXPECT_FALSE(read.game.keys.Has(73));
  // A refreshed report is an update; one that leaves the filter a removal;
  // coming back an addition.
  ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+2%0A71+1%0A"), "OK HOST game=1");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"1 1"}));
  ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+2%0A71+0%0A"), "OK HOST game=1");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"2 1"}));
  ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+2%0A71+0%0A"), "OK HOST game=1");
  EXPECT_TRUE(Kinds(*bera).empty());
  ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+2%0A71+1%0A"), "OK HOST game=1");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"0 1"}));
  // A new listing starts with "cleared" and lists what matches now; a
  // region filter matches by the host's login country.
  EXPECT_EQ(Ask(*bera, "LIST filter=+%28region+%26+65536%29+%3D+65536+and+country+%3D+%27DE%27&keys=1"), "OK LIST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3", "0 1"}));
  EXPECT_EQ(Ask(*bera, "LIST filter=+country+%3D+%27FR%27&keys=1"), "OK LIST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Ask(*bera, "LIST keys=1"), "OK LIST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3", "0 1"}));
  // UNHOST removes the game; hosting again makes a new one.
  EXPECT_EQ(Ask(*alda, "UNHOST"), "OK UNHOST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"2 1"}));
  ASSERT_EQ(Ask(*alda, "HOST port=8872&private=" + std::string(kPrivate) + "&keys="), "OK HOST game=2");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"0 2"}));
  // After UNLIST nothing more comes; the host's session ending removes its
  // game.
  EXPECT_EQ(Ask(*bera, "UNLIST"), "OK UNLIST");
  ASSERT_EQ(Ask(*alda, "HOST port=8873&private=" + std::string(kPrivate) + "&keys="), "OK HOST game=2");
  EXPECT_TRUE(Kinds(*bera).empty());
  EXPECT_EQ(Ask(*bera, "LIST keys=1"), "OK LIST");
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3", "0 2"}));
  alda.reset();
  EXPECT_EQ(m_Games.GameCount(), 0u);
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"2 2"}));
}

TEST_F(LobbydGamesTest, ALargeReportIsRefusedWholeAndAListerThatDoesNotReadLosesItsListing) {
  auto alda = Session("Alda", "alda%40example.org", "riverstone", "DE", "192.0.2.7");
  auto bera = Session("Bera", "bera%40example.org", "hillcrest", "FR", "192.0.2.9");
  // 32 keys of 127 bytes that all need escaping cannot make one event line.
  std::string keys;
  std::string value;
  for (int i = 0; i < 37; ++i) value += "%2A";
  for (int id = 2; id <= 32; ++id) keys += std::to_string(id) + "+" + value + "%0A";
  ASSERT_LT(keys.size(), kLobbyLineMax - 100);
  EXPECT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=" + keys).substr(0, 12),
            "ERR 8004A061");
  EXPECT_EQ(m_Games.GameCount(), 0u);
  EXPECT_EQ(Ask(*bera, "LIST keys=1"), "OK LIST");
  EXPECT_EQ(Kinds(*bera).size(), 1u);
  m_Config.iRequestsPerSecond = 100000;
  for (size_t i = 0; i <= kLobbyOutboxMax; ++i)
    ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+" + std::to_string(i % 4) + "%0A")
                  .substr(0, 7),
              "OK HOST");
  // The waiting events were replaced by one "cleared", and the listing
  // ended.
  EXPECT_EQ(Kinds(*bera), (std::vector<std::string>{"3"}));
  ASSERT_EQ(Ask(*alda, "HOST port=8871&private=" + std::string(kPrivate) + "&keys=8+1%0A").substr(0, 7), "OK HOST");
  EXPECT_TRUE(Kinds(*bera).empty());
}

}  // namespace
