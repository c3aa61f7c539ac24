// The game listing's readers fed arbitrary lines from the service: each
// line goes through the "EV GAME" reader and the room-key table, and then,
// on a logged-in lobby that lists games, through the lobby's handling (the
// first byte picks whether the listing runs). Whatever comes, a read event
// has a kind 0-3, at most 32 keys of at most 127 bytes without control
// bytes and a checked address; the lobby keeps at most its limit of games,
// each with a distinct id.
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "files/Console.h"
#include "fuzz/FuzzSupport.h"
#include "net/lobby/GameListing.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/FedLobbyConnection.h"
#include "net/lobby/LobbyProtocol.h"

namespace {

// Splits the input at line feeds and uses the lines twice. First each goes straight to the parser,
// and the room keys of an accepted event are formatted, parsed again and compared. Then all of
// them are queued for a real lobby client whose connection is replaced by in-memory queues. A
// broken rule aborts, so it shows as a crash and not as a refused input. Queues, connection opener
// and console outlive a run, so each run clears or restores what it used.
void ListingFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// A reference, not a copy: what is pushed or assigned here is what the fed connection reads.
std::deque<std::string>& g_ListingFuzzIn = net_test::FedLobbyIn();


void ListingFuzzCheckGame(const SLobbyListedGame& game) {
  ListingFuzzCheck(game.keys.Keys().size() <= kLobbyRoomKeysMax);
  for (const auto& [id, value] : game.keys.Keys()) {
    ListingFuzzCheck(id >= 1 && id <= kLobbyRoomKeyIdMax && value.size() <= kLobbyRoomKeyValueMax);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the check.
    for (char c : value) ListingFuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    (void)game.keys.GetInt(id, -1);
  }
  // 21 is the longest IPv4 address with port: 15 characters, a colon and 5 digits.
  ListingFuzzCheck(game.strPublicAddress.size() <= 21);
}

bool ListingEventFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::deque<std::string> lines;
  size_t start = 0;
  // The test is <= so that text after the last line feed counts even when empty: "a\n" gives "a"
  // and "", and empty text gives one empty line.
  while (start <= text.size()) {
    const size_t feed = text.find('\n', start);
    lines.push_back(text.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  for (const std::string& line : lines) {
    SLobbyLine parsed;
    // A line refused here is only skipped for this check; it stays in lines and still reaches the
    // lobby.
    if (ParseLobbyAnswer(line, parsed) != 0) continue;
    SLobbyGameEvent event;
    if (!LobbyReadGameEvent(parsed, event)) continue;
    ListingFuzzCheck(event.iKind >= 0 && event.iKind <= 3);
    ListingFuzzCheckGame(event.game);
    std::map<int, std::string> again;
    ListingFuzzCheck(LobbyParseRoomKeys(LobbyFormatRoomKeys(event.game.keys.Keys()), again, false));
    ListingFuzzCheck(again == event.game.keys.Keys());
  }
  const bool ownConsole = g_pConsole == nullptr;
  if (ownConsole && CreateConsole(0, CONSOLE_VERSION) != 0) return false;
  // Declared before the lobby's block, so the console is shut down after the lobby is gone, and
  // only if this run created it.
  struct SConsoleScope {
    bool own;
    ~SConsoleScope() {
      if (own && g_pConsole != nullptr) g_pConsole->Shutdown();
    }
  } consoleScope{ownConsole};
  LobbyRegisterConsoleVariables();
  SetLobbyMaker(nullptr);
  g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
  NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
  {
    NGameNet::CLobby lobby;
    g_ListingFuzzIn.clear();
    net_test::FedLobbyOut().clear();
    lobby.Login("Alda", "alda@example.org", "riverstone", "", false);
    // Each answer is queued only after a Think, which gives the lobby its turn to ask before it is
    // answered.
    lobby.Think();
    g_ListingFuzzIn.push_back("OK LOGIN profile=7&nick=Alda&token=0123456789abcdef0123456789abcdef");
    lobby.Think();
    g_ListingFuzzIn.push_back("OK CHAT password=x");
    lobby.Think();
    if ((data[0] & 1) != 0) lobby.StartListing("", {1, 8, 10, 52});
    // Assigning replaces any answer still unread, so the next Think sees the input's lines alone.
    g_ListingFuzzIn = lines;
    lobby.Think();
    ListingFuzzCheck(lobby.ListedGames().size() <= NGameNet::kLobbyListedGamesMax);
    for (const auto& [id, game] : lobby.ListedGames()) {
      // The map key equals the game's own id, which is what makes the ids distinct.
      ListingFuzzCheck(game != nullptr && game->uId == id);
      ListingFuzzCheckGame(*game);
    }
    // Without bit 1 the lobby is destroyed with its listing still running, so both endings get
    // exercised.
    if ((data[0] & 2) != 0) lobby.StopListing();
  }
  // Comes after the lobby's block, so the opener stays in place for the lobby's whole life.
  NGameNet::CLobby::SetConnectionOpener(nullptr);
  g_ListingFuzzIn.clear();
  return true;
}

FuzzBytes ListingFuzzLines(BYTE selector, const std::string& lines) { return FuzzWithSelector(selector, FuzzBytesOf(lines)); }

}  // namespace

VORNA_FUZZ_TARGET(listing_event) {
  FuzzRunReader([&] { return ListingEventFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(listing_event) {
  const std::string block = "000102030405060708090a0b0c0d0e0f1011121314151617";
  // Values are percent-encoded: %2e is a dot, %3a a colon and %0a the line feed that ends each
  // key.
  const std::string game = "EV GAME kind=0&game=5&addr=127%2e0%2e0%2e1%3a8871&private=" + block;
  // Selector 1 starts the listing, 3 starts and stops it, and 0 leaves it off, so the fourth
  // seed's events reach a lobby that did not ask for them. That seed also repeats key 1 and uses
  // kind 9, outside the 0 to 3 checked above.
  return {
      ListingFuzzLines(1, "OK LIST\nEV GAME kind=3\n" + game + "&keys=1+Alda%0a8+1%0a10+4%0a"),
      ListingFuzzLines(3, game + "&keys=1+A%08B%0a\nEV GAME kind=1&game=5&addr=1%2e2%2e3%2e4%3a9&private=" + block +
                              "&keys=\nEV GAME kind=2&game=5"),
      ListingFuzzLines(1, "EV GAME kind=1&game=6&addr=1%2e2%2e3%2e4%3a9&private=" + block + "&keys=52+-1%0a"),
      ListingFuzzLines(0, game + "&keys=1+x%0a1+y%0a\nEV GAME kind=9\nEV GAME kind=2&game=0"),
      ListingFuzzLines(1, "EV GAME kind=0&game=7&addr=1%2e2%2e3%3a9&private=" + block + "&keys=\nERR 8004A060 bad"),
  };
}
