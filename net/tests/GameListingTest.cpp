// The lobby's game listing: the reader of the service's "EV GAME" events
// (a hand-made event, each field at its limit and past it), the room-key
// table, and two lobbies against our lobby service on loopback: one hosts,
// the other lists and sees the game added, updated and removed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/Console.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/GameListing.h"
#include "net/lobby/HostReport.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/tests/LobbyTlsTestSupport.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

using NGameNet::CLobby;

// Forty-eight hex digits make 24 bytes, and byte n holds the value n. A skipped or swapped byte
// therefore shows: index 1 must read 0x01 and index 23 must read 0x17.
const char kListingPrivate[] = "000102030405060708090a0b0c0d0e0f1011121314151617";

// Takes a line through both stages: the general parser, which answers 0 for success, then the game
// event reader. The && keeps the reader away from a line that did not parse, so a false can come
// from either stage.
bool ReadEvent(const std::string& line, SLobbyGameEvent& out) {
  SLobbyLine parsed;
  return ParseLobbyAnswer(line, parsed) == 0 && LobbyReadGameEvent(parsed, out);
}

TEST(GameListingEvent, AHandMadeEventAndItsRefusals) {
  // kind, game, addr, private, keys: "1 Alda\n8 1\n10 4\n52 0\n".
  const std::string good = std::string("EV GAME kind=0&game=12&addr=203%2e0%2e113%2e5%3a8871&private=") + kListingPrivate +
                           "&keys=1+Alda%0a8+1%0a10+4%0a52+0%0a";
  SLobbyGameEvent event;
  ASSERT_TRUE(ReadEvent(good, event));
  EXPECT_EQ(event.iKind, kGameListingAdded);
  EXPECT_EQ(event.game.uId, 12u);
  EXPECT_EQ(event.game.strPublicAddress, "203.0.113.5:8871");
  EXPECT_EQ(event.game.privateAddress[1], 0x01);
  EXPECT_EQ(event.game.privateAddress[23], 0x17);
  EXPECT_EQ(event.game.keys.GetString(1), "Alda");
  EXPECT_EQ(event.game.keys.GetInt(10), 4);
  // The fallback of -7 tells a stored 0 from an absent key. Key 52 was sent as 0; key 71 was not
  // sent, so the next line gets its fallback.
  EXPECT_EQ(event.game.keys.GetInt(52, -7), 0);
  EXPECT_EQ(event.game.keys.GetInt(71, -1), -1);
  EXPECT_EQ(event.game.keys.GetString(61, "none"), "none");
  // "cleared" and "removed" need less.
  ASSERT_TRUE(ReadEvent("EV GAME kind=3", event));
  EXPECT_EQ(event.iKind, kGameListingCleared);
  ASSERT_TRUE(ReadEvent("EV GAME kind=2&game=12", event));
  EXPECT_EQ(event.iKind, kGameListingRemoved);
  EXPECT_EQ(event.game.uId, 12u);
  // A name with control bytes is cleaned.
  ASSERT_TRUE(ReadEvent(std::string("EV GAME kind=1&game=3&addr=1%2e2%2e3%2e4%3a1&private=") + kListingPrivate +
                            "&keys=1+A%08ff00ff00B%0a",
                        event));
  // An escape takes two hex digits, so %08 becomes one control byte, which is dropped, and the
  // ff00ff00 after it stays as plain text.
  EXPECT_EQ(event.game.keys.GetString(1), "Aff00ff00B");
  // The head and tail hold valid values, so a line built from them fails for the field its case
  // changes. The tail's empty keys value is itself accepted, as the last check of this test shows.
  const std::string head = "EV GAME kind=0&game=12&addr=";
  const std::string tail = std::string("&private=") + kListingPrivate + "&keys=";
  // Many cases step just past a limit: kind 4, port 0 and 65536, an octet of 256, a private block
  // of 23 and of 25 bytes, a key id of 256. Others have the wrong form, such as an octet with a
  // leading zero, a key row without its closing newline, or an event with no keys field at all.
  const std::string refused[] = {
      "EV GAME kind=4",
      "EV GAME kind=-1",
      "EV GAME",
      "EV GAME kind=2",
      "EV GAME kind=2&game=0",
      "EV GAME kind=2&game=x",
      "EV GAME kind=2&game=9007199254740993",
      "OK GAME kind=3",
      head + "1%2e2%2e3%2e4%3a0" + tail,
      head + "1%2e2%2e3%2e4%3a65536" + tail,
      head + "1%2e2%2e3%2e256%3a8871" + tail,
      head + "1%2e2%2e3%3a8871" + tail,
      head + "1%2e2%2e3%2e4" + tail,
      head + "01%2e2%2e3%2e4%3a8871" + tail,
      head + "a%2e2%2e3%2e4%3a8871" + tail,
      head + "1%2e2%2e3%2e4%3a8871" + "&private=" + std::string(kListingPrivate).substr(2) + "&keys=",
      head + "1%2e2%2e3%2e4%3a8871" + "&private=" + kListingPrivate + "00&keys=",
      head + "1%2e2%2e3%2e4%3a8871" + "&private=zz" + std::string(kListingPrivate).substr(2) + "&keys=",
      head + "1%2e2%2e3%2e4%3a8871" + tail + "256+x%0a",
      head + "1%2e2%2e3%2e4%3a8871" + tail + "1+x",
      head + "1%2e2%2e3%2e4%3a8871" + std::string("&private=") + kListingPrivate,
  };
  for (const std::string& line : refused) EXPECT_FALSE(ReadEvent(line, event)) << line;
  EXPECT_TRUE(ReadEvent(head + "255%2e255%2e255%2e255%3a65535" + tail, event));
}

TEST(GameListingEvent, RoomKeyNumbers) {
  RoomKeyTable table;
  // The rows go straight into the table, so GetInt is tested without the event reader. It takes a
  // text whole or not at all: 2147483648 is one past the 32-bit range and 1a has a stray letter,
  // so both give the fallback.
  table.Keys() = {{8, "2147483647"}, {9, "-2147483648"}, {10, "2147483648"}, {11, "1a"}, {12, "-"}, {13, ""}};
  EXPECT_EQ(table.GetInt(8), 2147483647);
  EXPECT_EQ(table.GetInt(9), -2147483647 - 1);
  EXPECT_EQ(table.GetInt(10, -5), -5);
  EXPECT_EQ(table.GetInt(11, -5), -5);
  EXPECT_EQ(table.GetInt(12, -5), -5);
  EXPECT_EQ(table.GetInt(13, -5), -5);
  EXPECT_STREQ(LobbyRoomKeyName(71), "gametypen");
  EXPECT_STREQ(LobbyRoomKeyName(74), "observers");
  EXPECT_STREQ(LobbyRoomKeyName(73), "");
}

// Keeps one text line per listing event: the kind, then the game's key 1 and key 8, as in "0 Alda
// 1", or the kind alone when there is no game. The text is made during the event because the lobby
// later changes the same entry in place or drops it.
struct SListingHeard {
  std::vector<std::string> lines;
  INT OnListing(const SLobbyListedGame* game, int kind) {
    lines.push_back(std::to_string(kind) + (game != nullptr ? " " + game->keys.GetString(1) + " " + game->keys.GetString(8)
                                                             : std::string()));
    return 0;
  }
  CEventSink<INT, const SLobbyListedGame*, int> sink{this, &SListingHeard::OnListing};
};

class GameListingTest : public ::testing::Test {
 protected:
  // The variables need a console, the logins need the certificate and the accounts made here, and
  // the port put into inet_LobbyServer is read after the service has started.
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_TRUE(LobbydMakeCertificate(m_Folder.Path()));
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    for (const char* nick : {"Alda", "Bera"})
      ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", nick,
                                 std::string(nick) + "@example.org"},
                                "riverstone\n"),
                0);
    ASSERT_TRUE(m_pService->Start(0));
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
  }
  // The shared lobby is not released here. A test that calls GetLobby() has to call ReleaseLobby()
  // itself before it ends.
  void TearDown() override {
    m_pService.reset();
    g_pConsole->Shutdown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Steps both lobbies until the test holds (at most 10 s).
  template <class F>
  bool PumpUntil(CLobby& a, CLobby& b, F done) {
    // 2000 rounds of 5 ms make the 10 s. Both lobbies are stepped in a round, since a report of
    // one reaches the other through the service.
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

TEST_F(GameListingTest, AHostedGameIsListedChangedAndGoesWithItsHost) {
  auto host = std::make_unique<CLobby>();
  auto lister = std::make_unique<CLobby>();
  std::array<BYTE, kLobbyPrivateAddressBytes> block{};
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(0xA0 + i);
  EXPECT_EQ(lister->StartListing("", {1, 8}), kLobbyNotConnected);
  EXPECT_EQ(host->ReportGame(8871, block, {{8, "1"}}), kLobbyNotConnected);
  ASSERT_EQ(host->Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
  ASSERT_EQ(lister->Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
  ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return host->IsOnline() && lister->IsOnline(); }));
  SListingHeard heard;
  // Added before StartListing, so that the "cleared" event which opens the listing is heard too.
  lister->m_OnGameListing.Add(&heard.sink);
  // The filter calls key 71 by its name, gametypen. The host below reports that key as 1 and so
  // matches; the ids are the keys asked for.
  ASSERT_EQ(lister->StartListing(" gametypen = 1", {1, 8, 10, 52, 71}), 0u);
  // Starts at a value other than 0, so that a 0 can come only from the result event.
  DWORD reported = 1;
  struct SReport {
    DWORD* out;
    INT On(DWORD code) {
      *out = code;
      return 0;
    }
  } report{&reported};
  CEventSink<INT, DWORD> reportSink{&report, &SReport::On};
  host->m_OnReportResult.Add(&reportSink);
  ASSERT_EQ(host->ReportGame(8871, block, {{1, "Alda"}, {8, "1"}, {10, "4"}, {52, "0"}, {71, "1"}}), 0u);
  ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return heard.lines.size() >= 2 && reported == 0; }));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"3", "0 Alda 1"}));
  ASSERT_EQ(lister->ListedGames().size(), 1u);
  const SLobbyListedGame* listed = lister->ListedGames().begin()->second.get();
  EXPECT_EQ(listed->strPublicAddress, "127.0.0.1:8871");
  EXPECT_EQ(listed->privateAddress, block);
  EXPECT_EQ(listed->keys.GetInt(10), 4);
  // A second player joins the host: the listed entry is updated in place.
  ASSERT_EQ(host->ReportGame(8871, block, {{8, "2"}, {10, "4"}, {52, "0"}, {71, "1"}}), 0u);
  ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return heard.lines.size() >= 3; }));
  // The second report left out key 1, yet the name is still Alda: a key that is not sent again
  // keeps its former value, while key 8 goes from 1 to 2.
  EXPECT_EQ(heard.lines.back(), "1 Alda 2");
  // The entry has the same address as before the update, so a pointer to a listed game survives a
  // change of its keys.
  EXPECT_EQ(lister->ListedGames().begin()->second.get(), listed);
  // A report the service refuses is answered with its code.
  reported = 0;
  std::map<int, std::string> many;
  for (int id = 1; id <= 33; ++id) many[id] = "x";
  // Thirty-three keys are too many for one report. This code and the next one, for port 0, are
  // returned by the call itself, without any stepping.
  EXPECT_EQ(host->ReportGame(8871, block, many), kLobbyErrBadRoomKeys);
  EXPECT_EQ(host->ReportGame(0, block, {}), kLobbyErrBadField);
  // The host logs out: the game goes.
  host->CancelLogin();
  ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return heard.lines.size() >= 4; }));
  EXPECT_EQ(heard.lines.back(), "2 Alda 2");
  EXPECT_TRUE(lister->ListedGames().empty());
  // A listing stopped drops what it holds and hears no more.
  lister->StopListing();
  EXPECT_FALSE(lister->IsListing());
}

TEST(GameListingReport, KeysArePlainBoundedTextsAndThePrivateBlockHoldsThePort) {
  CLobbyGameReport report;
  ReportSetKeyFormat(&report, 8, "%d", 3);
  // The literal is split because \x takes all the hex digits that follow it: joined, the d and the
  // a would become part of the escape.
  ReportSetKeyFormat(&report, 1, "%s", "Al\x08" "da");
  ReportSetKeyFormat(&report, 53, "%s", std::string(300, 'd').c_str());
  ReportSetKeyFormat(&report, 256, "%d", 1);
  ReportSetKeyFormat(nullptr, 8, "%d", 1);
  EXPECT_EQ(report.Keys().size(), 3u);
  EXPECT_EQ(report.Keys().at(8), "3");
  EXPECT_EQ(report.Keys().at(1), "Alda");
  EXPECT_EQ(report.Keys().at(53).size(), kLobbyRoomKeyValueMax);
  // The address lies high byte first in bytes 0 to 3, and the port likewise in bytes 4 and 5: 8871
  // is 0x22A7.
  const auto block = LobbyPrivateAddressBlock(0xC0000207u, 8871);
  EXPECT_EQ(block[0], 0xC0);
  EXPECT_EQ(block[3], 0x07);
  EXPECT_EQ(block[4], 0x22);
  EXPECT_EQ(block[5], 0xA7);
  EXPECT_EQ(block[23], 0);
}

TEST_F(GameListingTest, TheHostOfARoomReportsItOnlyWhenItChangedAndNoPathOfItsFiles) {
  SStagingColors colors;
  SetPlayerColorTable(&colors.table);
  DWORD now = 1000;
  {
    SStagingSide side(&now, "Alda", true);
    side.UseSlots(2);
    ASSERT_EQ(side.mgr.OpenTransport(0), 0u);
    ASSERT_EQ(side.mgr.OpenRoom("Evening", -1, "Come along", false, 0, nullptr), 0u);
    const std::string gameFile = "/home/alda/.local/share/Vorna/Scenario/Skirmish/Fjord.scn";
    CLobbyGameReport built;
    LobbyBuildHostReport(side.mgr, "Alda", gameFile, built);
    EXPECT_EQ(built.Keys().at(1), "Alda");
    EXPECT_EQ(built.Keys().at(8), "1");
    EXPECT_EQ(built.Keys().at(51), "Evening");
    EXPECT_EQ(built.Keys().at(52), "0");
    EXPECT_EQ(built.Keys().at(53), "Come along");
    EXPECT_EQ(built.Keys().at(61), "Fjord.scn");
    // The scenario's identifier, by which a lister finds its own file.
    EXPECT_EQ(built.Keys().at(62), "5ce7a810-0001-0002-0304-05060708090a");
    // The report functions take no lobby argument, so the host has to be the shared lobby and not
    // a CLobby made by the test.
    auto* host = dynamic_cast<CLobby*>(GetLobby());
    ASSERT_NE(host, nullptr);
    auto lister = std::make_unique<CLobby>();
    EXPECT_FALSE(LobbyReportHostedRoom(side.mgr, "Alda", gameFile));
    ASSERT_EQ(host->Login("Alda", "Alda@example.org", "riverstone", "DE", false), NGameNet::kLobbyLoginStarted);
    ASSERT_EQ(lister->Login("Bera", "Bera@example.org", "riverstone", "FR", false), NGameNet::kLobbyLoginStarted);
    ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return host->IsOnline() && lister->IsOnline(); }));
    SListingHeard heard;
    lister->m_OnGameListing.Add(&heard.sink);
    ASSERT_EQ(lister->StartListing("", {1, 8, 51, 61}), 0u);
    EXPECT_TRUE(LobbyReportHostedRoom(side.mgr, "Alda", gameFile));
    // Nothing about the room has changed since the call before, so the answer is false.
    EXPECT_FALSE(LobbyReportHostedRoom(side.mgr, "Alda", gameFile));
    ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return heard.lines.size() >= 2; }));
    EXPECT_EQ(heard.lines[1], "0 Alda 1");
    const SLobbyListedGame* listed = lister->ListedGames().begin()->second.get();
    EXPECT_EQ(listed->keys.GetString(61), "Fjord.scn");
    EXPECT_EQ(listed->strPublicAddress, "127.0.0.1:" + std::to_string(side.mgr.Transport().GetPort()));
    LobbyStopHostReport();
    ASSERT_TRUE(PumpUntil(*host, *lister, [&] { return heard.lines.size() >= 3; }));
    EXPECT_EQ(heard.lines[2], "2 Alda 1");
    // The lister goes before the listener it calls, and the shared lobby is released here because
    // TearDown does not do it.
    lister.reset();
    ReleaseLobby();
  }
  SetPlayerColorTable(nullptr);
}

}  // namespace
