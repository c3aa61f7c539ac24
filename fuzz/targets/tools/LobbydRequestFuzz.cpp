// The lobby service's request lines as a session handles them, against a
// store in a temporary folder holding two accounts: the input is split at
// line feeds into requests (the first byte picks whether creating accounts
// is offered). Whatever comes, every answer is one line of the protocol
// ("OK ..." or "ERR <code> ..."), the service's store stays whole, no
// answer holds the account's password, and a second player's private
// profile fields never show. A line "WEB <page> <body>" posts the body to
// that web page under the session's token instead: every answer is reply
// lines ending in "end" or an "error<...>" line, every line of the clan
// page's answer is one the game's clan screen reads, and so is the clan rank
// line of the player's own web status page; a kept game report answers its
// id. A line "PLAYERWEB
// <body>" posts the body to the player's web status page with the
// session's cookie. With the selector's bit 4 the second player leads an
// automatch team and invites the fed player once he is logged in: the
// team room's password shows only in the answer to his acceptance.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/ClanQueries.h"
#include "net/lobby/LobbyProtocol.h"
#include "tools/lobbyd/LobbyClans.h"
#include "tools/lobbyd/LobbyService.h"
#include "tools/lobbyd/LobbyStore.h"

namespace {

const char kLobbydFuzzTeamPassword[] = "Q7wz0KfT3mB9xR2pL5vN8cY1hJ4sD6";

void LobbydFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

char g_szLobbydFuzzFolder[] = "/tmp/vorna_lobbyd_fuzz_XXXXXX";

void LobbydFuzzRemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_szLobbydFuzzFolder, ignored);
}

// One store for the process: made once, its sessions ended by each run,
// its folder removed when the process ends.
CLobbyStore& LobbydFuzzStore() {
  static CLobbyStore* store = [] {
    const char* folder = mkdtemp(g_szLobbydFuzzFolder);
    if (folder != nullptr) std::atexit(&LobbydFuzzRemoveFolder);
    auto* made = new CLobbyStore;
    std::string error;
    if (folder == nullptr || !made->Open(std::string(folder) + "/lobby.db", error)) std::abort();
    made->SetIterations(1);
    made->AddAccount("Alda", "alda@example.org", "riverstone", nullptr);
    // A second player whose profile is private, with a waiting request.
    made->AddAccount("Bera", "bera@example.org", "hillcrest", nullptr);
    made->SetProfile(2, "https://bera.example.org/", "DE", 0);
    made->AddFriendRequest(2, 1, "hello");
    return made;
  }();
  return *store;
}

// One web page's answer to a "WEB <page> <body>" line.
void LobbydFuzzWeb(CLobbyStore& store, const CLobbySession& session, const std::string& line) {
  const size_t blank = line.find(' ', 4);
  SLobbyWebRequest request;
  request.strMethod = "POST";
  request.strPath = "/" + line.substr(4, blank == std::string::npos ? std::string::npos : blank - 4);
  request.strBody = blank == std::string::npos ? "" : line.substr(blank + 1);
  request.strCookieSession = session.Token();
  const SLobbyWebAnswer answer = LobbyAnswerWeb(store, request);
  const int status = answer.iStatus;
  LobbydFuzzCheck(status == 200 || status == 400 || status == 403 || status == 404 || status == 405 || status == 500);
  LobbydFuzzCheck(answer.strBody.size() >= 2 && answer.strBody.compare(answer.strBody.size() - 2, 2, "\r\n") == 0);
  LobbydFuzzCheck(answer.strBody.find("riverstone") == std::string::npos);
  size_t start = 0;
  std::string last;
  while (start < answer.strBody.size()) {
    const size_t end = answer.strBody.find("\r\n", start);
    LobbydFuzzCheck(end != std::string::npos);
    last = answer.strBody.substr(start, end - start);
    LobbydFuzzCheck(!last.empty() && last.size() <= kLobbyLineMax);
    for (char c : last) LobbydFuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    // A kept game report answers its id.
    if (request.strPath == "/_report.asp" && status == 200 && start == 0)
      LobbydFuzzCheck(last.compare(0, 7, "report<") == 0 && last.back() == '>');
    if (request.strPath == "/_clan.asp" && status == 200)
      LobbydFuzzCheck(NGameNet::ParseClanReplyLine(last.c_str()).kind != NGameNet::EClanReply::Ignored);
    // The player's own page names his clan rank as the clan page writes it.
    if (request.strPath == "/_player.asp" && last.compare(0, 9, "clanrank<") == 0)
      LobbydFuzzCheck(NGameNet::ParseClanReplyLine(last.c_str()).kind == NGameNet::EClanReply::Rank);
    start = end + 2;
  }
  LobbydFuzzCheck(last == "end" || (status != 200 && last.compare(0, 6, "error<") == 0));
}

bool LobbydFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CLobbyStore& store = LobbydFuzzStore();
  SLobbyServiceConfig config;
  config.iIterations = 1;
  config.bAllowCreate = (data[0] & 1) != 0;
  // The games and the hub outlive the session, which leaves them when it ends.
  CLobbyGames games;
  CLobbyHub hub;
  CLobbyAutoMatch autoMatch;
  CLobbyTeams teams;
  // A second player searches one against one on every map, so that the
  // fed session's search of that mode is matched.
  CLobbySession waiting(store, config, &hub);
  waiting.AttachGames(games, "192.0.2.2");
  waiting.AttachAutoMatch(autoMatch);
  waiting.AttachTeams(teams);
  if ((data[0] & 2) != 0) {
    bool shut = false;
    waiting.Handle("LOGIN nick=Bera&email=bera%40example.org&pass=hillcrest", 0, shut);
    waiting.Handle("AMSEARCH mode=1&maps=4294967295&race=-1&level=-1&port=8871&private="
                   "000000000000000000000000000000000000000000000000",
                   10, shut);
  }
  if ((data[0] & 6) == 6) {
    bool shut = false;
    waiting.Handle(std::string("TEAMCREATE room=%23%23Team%23%23Bera%5f1&port=8871&private="
                               "000000000000000000000000000000000000000000000000&password=") +
                       kLobbydFuzzTeamPassword,
                   20, shut);
  }
  bool invited = false;
  CLobbySession session(store, config, &hub);
  session.AttachGames(games, "192.0.2.1");
  session.AttachAutoMatch(autoMatch);
  session.AttachTeams(teams);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  std::uint64_t now = 0;
  while (start <= text.size()) {
    const size_t feed = text.find('\n', start);
    const std::string line = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    if (line.compare(0, 4, "WEB ") == 0) {
      LobbydFuzzWeb(store, session, line);
      if (feed == std::string::npos) break;
      start = feed + 1;
      continue;
    }
    bool close = false;
    // The player's web status page, under the session's cookie.
    if (line.compare(0, 10, "PLAYERWEB ") == 0) {
      SLobbyWebRequest web;
      web.strMethod = "POST";
      web.strPath = "/_player.asp";
      web.strCookieSession = session.Token();
      web.strBody = line.substr(10);
      const SLobbyWebAnswer page = LobbyAnswerWeb(store, web);
      LobbydFuzzCheck(page.strBody.find("bera%40") == std::string::npos && page.strBody.find("bera%2eexample") == std::string::npos);
      LobbydFuzzCheck(page.strBody.size() >= 2 && page.strBody.compare(page.strBody.size() - 2, 2, "\r\n") == 0);
      if (feed == std::string::npos) break;
      start = feed + 1;
      continue;
    }
    const std::string answer = session.Handle(line, now += 10, close);
    // The team room's password goes only to an invited player who accepts.
    LobbydFuzzCheck(answer.find(kLobbydFuzzTeamPassword) == std::string::npos ||
                    answer.compare(0, 14, "OK TEAMACCEPT ") == 0);
    if ((data[0] & 6) == 6 && !invited && session.LoggedIn()) {
      bool shut = false;
      waiting.Handle("TEAMINV nick=Alda", now += 10, shut);
      invited = true;
    }
    std::string ignored;
    while (waiting.TakeEvent(ignored)) {
      LobbydFuzzCheck(ignored.find(kLobbydFuzzTeamPassword) == std::string::npos);
    }
    LobbydFuzzCheck(answer.find('\n') == std::string::npos && answer.size() <= kLobbyLineMax);
    LobbydFuzzCheck(answer.find("riverstone") == std::string::npos);
    // Bera's private fields never leave the service.
    LobbydFuzzCheck(answer.find("bera%40") == std::string::npos && answer.find("bera%2eexample") == std::string::npos);
    SLobbyLine parsed;
    LobbydFuzzCheck(ParseLobbyAnswer(answer, parsed) == 0);
    LobbydFuzzCheck(parsed.strVerb == "OK" || parsed.strVerb == "ERR");
    // Every event the listing pushes is one line of the protocol too.
    for (const std::string& event : session.TakeEvents()) {
      LobbydFuzzCheck(event.find('\n') == std::string::npos && event.size() <= kLobbyLineMax);
      LobbydFuzzCheck(ParseLobbyAnswer(event, parsed) == 0 && parsed.strVerb == "EV");
    }
    // So is every event queued for the session (friends' news, matches).
    std::string queued;
    while (session.TakeEvent(queued)) {
      LobbydFuzzCheck(queued.find('\n') == std::string::npos && queued.size() <= kLobbyLineMax);
      LobbydFuzzCheck(queued.find(kLobbydFuzzTeamPassword) == std::string::npos);
      LobbydFuzzCheck(ParseLobbyAnswer(queued, parsed) == 0 && parsed.strVerb == "EV");
    }
    if (close || feed == std::string::npos) break;
    start = feed + 1;
  }
  if (session.LoggedIn()) store.EndSession(session.Token());
  if (waiting.LoggedIn()) store.EndSession(waiting.Token());
  // Each run starts without clans (the tables exist after the first post)
  // and without game reports.
  sqlite3_exec(store.Database(),
               "DELETE FROM clan_invitations; DELETE FROM clan_members; DELETE FROM clans; DELETE FROM game_reports",
               nullptr, nullptr, nullptr);
  // A run that changed Alda's password or profile leaves the next one the same store.
  store.SetPassword(1, "riverstone");
  store.SetProfile(1, "", "", 0);
  return true;
}

FuzzBytes LobbydLines(BYTE selector, const std::string& lines) { return FuzzWithSelector(selector, FuzzBytesOf(lines)); }

}  // namespace

VORNA_FUZZ_TARGET(lobbyd_request) {
  FuzzRunReader([&] { return LobbydFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(lobbyd_request) {
  return {
      LobbydLines(0, "PING"),
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\nSTATUS status=1&text=Ready\nLOGOUT"),
      LobbydLines(0, "LOGIN nick=Alda&pass=riverstone&service=1\nSTATUS status=9"),
      LobbydLines(1, "LOGIN nick=Brun&email=brun%40example.org&pass=abcd&create=1\nLOGIN nick=Brun&pass=x"),
      LobbydLines(0, "LOGIN nick=Alda&pass=x%zz\nFETCH\nstatus\nLOGIN nick=a&nick=b"),
      LobbydLines(0, "PING x=" + std::string(4100, 'a')),
      LobbydLines(0, "STATUS status=1\nLOGOUT\nLOGIN "),
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\nFRIENDS\nFRIENDS profile=1\n"
                     "FRIENDS profile=2\nFREQ profile=1&text=hi\nFREQ profile=2\nFACCEPT profile=2&accept=1\n"
                     "FACCEPT profile=2&accept=0\nFDEL profile=2&text=I+will+delete+you\nFMSG profile=2&text=hi\n"
                     "PROFILE profile=1\nPROFILE profile=2\nFMSG profile=x"),
      LobbydLines(0, "FRIENDS\nFREQ profile=1\nPROFILE profile=1"),
      LobbydLines(0, "CHAT\nPRESENCE profile=1\nLOGIN nick=Alda&email=alda%40example.org&pass=riverstone\nCHAT\n"
                     "PRESENCE profile=1\nPRESENCE profile=99\nPRESENCE profile=0\nPRESENCE profile=x1\nROOMS"),
      // The hosted games and the listing's filters, good and refused.
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone&country=DE\n"
                     "LIST filter=+%28region+%26+65536%29+%3D+65536+and+country+%3D+%27DE%27&keys=1,8,71\n"
                     "HOST port=8871&private=000102030405060708090a0b0c0d0e0f1011121314151617&keys=8+1%0a71+0%0a\n"
                     "LIST filter=+gametypen+%3D+0+and+observers+%3D+2&keys=1\nUNHOST\nUNLIST"),
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "LIST filter=+country+%3D+%27D%27%27+or+1%3D1&keys=1\nLIST filter=+speed+%3D+1\n"
                     "LIST filter=+gametypen+%3D+1%2B1\nLIST filter=+gametypen+%3D+1+and+speed+%3D+2\n"
                     "LIST keys=1,1\nHOST port=0\nHOST port=1&private=00&keys=\nHOST port=1&private="
                     "000102030405060708090a0b0c0d0e0f1011121314151617&keys=1+x"),
      // Automatch searches, matched against the waiting player, refused, cancelled.
      LobbydLines(2, "AMSEARCH mode=1\nLOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "AMSEARCH mode=1&maps=6&race=0&level=1&port=8871&private="
                     "c0a8010722ab0000000000000000000000000000000000ff\nAMCANCEL"),
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "AMSEARCH mode=8&maps=1&race=0&level=1&port=1&private=00\n"
                     "AMSEARCH mode=7&maps=4294967296&race=3&level=21&port=0\n"
                     "AMSEARCH mode=5&maps=1&race=-1&level=-1&port=1&private="
                     "000102030405060708090a0b0c0d0e0f1011121314151617\nAMCANCEL\nAMCANCEL"),
      // The clan page: made, joined by Bera (logged in by the selector), run, refused, left.
      LobbydLines(2, "WEB _clan.asp query=1\nLOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "WEB _clan.asp query=1\n"
                     "WEB _clan.asp cmd=1&clanname=Red+Hand&clantag=RH&clandesc=We+ride%0d%0aat+dawn&clanmsg=Hi&query=1\n"
                     "WEB _player.asp cmd=1&tid=1\n"
                     "WEB _clan.asp cmd=5&target=2\nWEB _clan.asp cmd=5&target=2\nWEB _clan.asp cmd=11&target=2\n"
                     "WEB _clan.asp cmd=8&clandesc=New&clanmsg=%3c%3e&query=1\nWEB _clan.asp cmd=7&query=1\n"
                     "WEB _clan.asp cmd=3&target=2\nWEB _clan.asp cmd=2&query=1"),
      LobbydLines(0, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "WEB _clan.asp cmd=6&cid=1\nWEB _clan.asp cmd=9&cid=1\nWEB _clan.asp cmd=10&target=1\n"
                     "WEB _clan.asp cmd=12&target=2\nWEB _clan.asp cmd=4\nWEB _clan.asp cmd=1&clanname=ab&clantag=A&"
                     "clandesc=&clanmsg=\nWEB _clan.asp cmd=5&target=x\nWEB _clan.asp \nWEB _cusnum.asp \n"
                     "WEB _player.asp cmd=1&tid=2\nWEB _nothing.asp query=1"),
      // The own profile's changes, the password's among them, and the players' web status.
      LobbydLines(0, "SETPROFILE firstname=Ann\nLOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "SETPROFILE firstname=Ann&lastname=Lee&homepage=https%3a%2f%2fa%2eorg&country=SE&mask=37\n"
                     "SETPROFILE oldpass=wrong&pass=newstones\nSETPROFILE oldpass=riverstone&pass=newstones\n"
                     "SETPROFILE mask=2&country=S1&nick=x\nSETPROFILE\nPROFILE profile=2\n"
                     "PLAYERWEB cmd=1&tid=2\nPLAYERWEB cmd=1&tid=1\nPLAYERWEB cmd=1&tid=x"),
      // Game reports: kept, at the figures' limits, refused.
      LobbydLines(0, "WEB _report.asp p0=0+1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+Alda\n"
                     "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "WEB _report.asp automatch=1&p0=3+%2d2147483648+2147483647+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+"
                     "0+Bera&p1=0+1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+A%5b1%5d\n"
                     "WEB _report.asp automatch=8&p0=0+1+Alda\nWEB _report.asp p1=0+1+2+3+4+5+6+7+8+9+10+11+12+13+"
                     "14+15+16+17+18+19+20+21+Alda\nWEB _report.asp p0=12+01+2147483648+%2d0+x\n"
                     "WEB _report.asp p0=0+1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+Al%01da&p0=1\n"
                     "WEB _report.asp p0=0+1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+A&p1=0+1+2+3+4+5+6+"
                     "7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+B\nWEB _report.asp "),
      // Automatch teams: the fed player leads one, invites, kicks, and
      // accepts the second player's invitation; refused requests.
      LobbydLines(6, "TEAMACCEPT team=1\nLOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "TEAMACCEPT team=2\nTEAMACCEPT team=1\nTEAMINV nick=Bera\nTEAMKICK nick=Bera\nTEAMLEAVE\n"
                     "TEAMLEAVE"),
      LobbydLines(2, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "TEAMCREATE room=%23%23Team%23%23Alda%5f1&port=8871&private="
                     "c0a8010722ab0000000000000000000000000000000000ff&password=" +
                         std::string(kLobbydFuzzTeamPassword) +
                         "\nTEAMINV nick=Bera\nTEAMINV nick=Alda\nTEAMINV nick=Nobody\nTEAMKICK nick=Bera\n"
                         "TEAMKICK nick=Alda\nTEAMCREATE room=a%01&port=0&private=00&password=short\n"
                         "TEAMACCEPT team=01\nTEAMLEAVE"),
      // The team's lines, races and maps, good and refused.
      LobbydLines(6, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\nTEAMSAY text=hi\n"
                     "TEAMACCEPT team=1\nTEAMSAY text=ready\nTEAMSAY text=a%01\nTEAMRACE race=%2d1\nTEAMRACE race=3\n"
                     "TEAMMAPS maps=5\nTEAMMAPS maps=4294967296\nTEAMLEAVE\nTEAMRACE race=0"),
      LobbydLines(2, "LOGIN nick=Alda&email=alda%40example.org&pass=riverstone\n"
                     "TEAMCREATE room=%23%23Team%23%23Alda%5f1&port=8871&private="
                     "c0a8010722ab0000000000000000000000000000000000ff&password=" +
                         std::string(kLobbydFuzzTeamPassword) +
                         "\nTEAMINV nick=Bera\nTEAMMAPS maps=0\nTEAMMAPS maps=4294967295\nTEAMSAY text=go\n"
                         "AMSEARCH mode=5&maps=3&race=0&level=1&port=8871&private="
                         "c0a8010722ab0000000000000000000000000000000000ff"),
  };
}
