// The automatch's readers fed arbitrary lines from the service: each line
// goes through the match event's reader and the experience reply's, and
// then, on a logged-in lobby whose automatch searches (the first byte picks
// the mode, whether a set-up runs, whether the search is cancelled and
// whether a team room is registered too), to
// the automatch. Whatever comes, a read match has a mode 0-7, a map 0-31,
// 2-8 players, a plain host nick and a checked address, and the automatch
// ends in one of its states with a match only of its own mode and maps.
// The team messages' readers take every line too: a read invitation, team
// room or team news has plain, bounded texts, a checked address and a
// password of 30 letters and digits.
#include <cstdlib>
#include <deque>
#include <string>

#include "files/Console.h"
#include "fuzz/FuzzSupport.h"
#include "net/NetSystem.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/tests/FedLobbyConnection.h"

namespace {

void AutoMatchFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

void AutoMatchFuzzCheckFound(const SAutoMatchFound& found) {
  AutoMatchFuzzCheck(found.iMode >= 0 && found.iMode < kAutoMatchModes && found.iMap >= 0 && found.iMap < 32);
  AutoMatchFuzzCheck(found.iPlayers >= 2 && found.iPlayers <= 8 && found.uMatch >= 1);
  AutoMatchFuzzCheck(!found.strHostNick.empty() && found.strHostNick.size() <= kLobbyNickMax);
  for (char c : found.strHostNick) AutoMatchFuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  AutoMatchFuzzCheck(found.strAddress.size() >= 9 && found.strAddress.size() <= 21);
}

void AutoMatchFuzzCheckText(const std::string& text, size_t most) {
  AutoMatchFuzzCheck(!text.empty() && text.size() <= most);
  for (char c : text) AutoMatchFuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

void AutoMatchFuzzTeamLine(const SLobbyLine& parsed) {
  SAutoMatchInvitation invitation;
  if (AutoMatchReadInvitation(parsed, invitation)) {
    AutoMatchFuzzCheck(invitation.uTeam >= 1 && invitation.dwLeaderProfile >= 1 && invitation.dwLeaderProfile <= 0x7FFFFFFFu);
    AutoMatchFuzzCheckText(invitation.strLeader, kLobbyNickMax);
    AutoMatchFuzzCheckText(invitation.strRoom, kAutoMatchTeamRoomMax);
  }
  SAutoMatchTeamRoom room;
  if (AutoMatchReadTeamRoom(parsed, room)) {
    AutoMatchFuzzCheckText(room.strRoom, kAutoMatchTeamRoomMax);
    AutoMatchFuzzCheckText(room.strLeader, kLobbyNickMax);
    AutoMatchFuzzCheck(room.strAddress.size() >= 9 && room.strAddress.size() <= 21);
    AutoMatchFuzzCheck(room.strPassword.size() == kAutoMatchTeamPasswordBytes);
    for (char c : room.strPassword)
      AutoMatchFuzzCheck((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  }
  SAutoMatchTeamNews news;
  if (AutoMatchReadTeamNews(parsed, news)) {
    AutoMatchFuzzCheck(news.uTeam >= 1);
    if (news.kind == EAutoMatchTeamNews::Joined || news.kind == EAutoMatchTeamNews::Left)
      AutoMatchFuzzCheckText(news.strNick, kLobbyNickMax);
    if (news.kind == EAutoMatchTeamNews::Said) AutoMatchFuzzCheckText(news.strText, kAutoMatchTeamSayMax);
    if (news.kind == EAutoMatchTeamNews::Race) AutoMatchFuzzCheck(news.iRace >= -1 && news.iRace <= 2);
  }
}

bool AutoMatchEventFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::deque<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t feed = text.find('\n', start);
    lines.push_back(text.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  for (const std::string& line : lines) {
    long long experience = -1;
    if (AutoMatchReadExperience(line, experience)) {
      AutoMatchFuzzCheck(experience >= 0);
      const int level = AutoMatchLevelOf(experience);
      AutoMatchFuzzCheck(level >= 1 && level <= kAutoMatchLevelMax);
    }
    SLobbyLine parsed;
    if (ParseLobbyAnswer(line, parsed) != 0) continue;
    SAutoMatchFound found;
    if (AutoMatchReadFound(parsed, found)) AutoMatchFuzzCheckFound(found);
    AutoMatchFuzzTeamLine(parsed);
  }
  const bool ownConsole = g_pConsole == nullptr;
  if (ownConsole && CreateConsole(0, CONSOLE_VERSION) != 0) return false;
  struct SConsoleScope {
    bool own;
    ~SConsoleScope() {
      if (own && g_pConsole != nullptr) g_pConsole->Shutdown();
    }
  } consoleScope{ownConsole};
  NetRegisterConsoleVariables();
  LobbyRegisterConsoleVariables();
  SetLobbyMaker(nullptr);
  g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
  NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
  std::deque<std::string>& in = net_test::FedLobbyIn();
  {
    NGameNet::CLobby lobby;
    in.clear();
    net_test::FedLobbyOut().clear();
    lobby.Login("Alda", "alda@example.org", "riverstone", "", false);
    lobby.Think();
    in.push_back("OK LOGIN profile=7&nick=Alda&token=0123456789abcdef0123456789abcdef");
    lobby.Think();
    in.push_back("OK CHAT password=x");
    lobby.Think();
    CAutoMatch automatch;
    automatch.SetLobby(&lobby);
    automatch.Begin();
    const int mode = data[0] & 7;
    if ((data[0] & 8) != 0) automatch.SetMatchSetup([](const SAutoMatchFound&) { return 0u; });
    automatch.Search(mode, 0xFFu, -1, -1);
    // With bit 32 the player also registers a team room, whose answer
    // follows the search's.
    if ((data[0] & 32) != 0) automatch.CreateTeam();
    in = lines;
    lobby.Think();
    // A team room kept has its password; an invitation heard may be
    // accepted, its answer read from the lines left.
    if (automatch.HasTeamRoom()) AutoMatchFuzzCheck(automatch.TeamRoom().strPassword.size() == kAutoMatchTeamPasswordBytes);
    AutoMatchFuzzCheck(automatch.Invitations().size() <= kAutoMatchInvitationsMax);
    AutoMatchFuzzCheck(automatch.TeamMembers().size() < static_cast<size_t>(kAutoMatchTeamMembersMax));
    if ((data[0] & 16) != 0) automatch.Cancel();
    automatch.Think(0x7FFFFFFFu);
    const int state = automatch.GetState();
    AutoMatchFuzzCheck(state >= kAutoMatchIdle && state <= kAutoMatchInTeam);
    if (state == kAutoMatchReady || state == kAutoMatchCreating) {
      AutoMatchFuzzCheckFound(automatch.Found());
      AutoMatchFuzzCheck(automatch.Found().iMode == mode && automatch.Found().iMap < 8);
    }
    automatch.End();
  }
  NGameNet::CLobby::SetConnectionOpener(nullptr);
  in.clear();
  return true;
}

FuzzBytes AutoMatchFuzzLines(BYTE selector, const std::string& lines) { return FuzzWithSelector(selector, FuzzBytesOf(lines)); }

}  // namespace

VORNA_FUZZ_TARGET(automatch_event) {
  FuzzRunReader([&] { return AutoMatchEventFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(automatch_event) {
  const std::string block = "c0a8010722ab0000000000000000000000000000000000ff";
  const std::string match = "EV MATCH match=3&mode=1&map=2&host=0&players=2&nick=Alda&addr=192%2e0%2e2%2e7%3a8871";
  return {
      AutoMatchFuzzLines(1, "OK AMSEARCH search=1\n" + match + "&private=" + block),
      AutoMatchFuzzLines(9, "OK AMSEARCH search=1\n" + match + "&private=" + block + "\nxp<1200>"),
      AutoMatchFuzzLines(1, "ERR 8004A047 bad field: level\n" + match + "&private=" + block),
      AutoMatchFuzzLines(17, "OK AMSEARCH search=1\nOK AMCANCEL\n" + match + "&private=" + block),
      AutoMatchFuzzLines(1, "EV MATCH match=0&mode=9&map=40&host=2&players=1&nick=%07&addr=1%2e2%3a0&private=00\n"
                            "xp<-1>\nxp<0012>\nEV MATCH"),
      AutoMatchFuzzLines(2, "OK AMSEARCH search=1\nEV MATCH match=4&mode=2&map=7&host=1&players=4&nick=Bera&addr="
                            "10%2e0%2e0%2e1%3a9000&private=" + block),
      // The team messages, read and refused.
      AutoMatchFuzzLines(1, "EV INVTEAM team=3&nick=Alda&profile=7&room=%23%23Team%23%23Alda%5f1\n"
                            "OK TEAMACCEPT team=3&room=%23%23Team%23%23Alda%5f1&nick=Alda&addr=192%2e0%2e2%2e7%3a8871"
                            "&private=" + block + "&password=Q7wz0KfT3mB9xR2pL5vN8cY1hJ4sD6\n"
                            "EV TEAMJOIN team=3&nick=Bera&profile=2\nEV TEAMLEFT team=3&nick=Bera&profile=2\n"
                            "EV TEAMKICK team=3&reason=8004a010\nEV TEAMEND team=3\n"
                            "EV TEAMSAY team=3&nick=Bera&text=ready\nEV TEAMRACE team=3&nick=Bera&race=%2d1\n"
                            "EV TEAMMAPS team=3&maps=4294967295\nEV TEAMMAPS team=3&maps=4294967296"),
      AutoMatchFuzzLines(1, "EV INVTEAM team=0&nick=%01&profile=0&room=\nOK TEAMACCEPT team=3&room=r&nick=A&addr="
                            "1%2e2%2e3%2e4%3a0&private=00&password=short\nEV TEAMKICK team=3&reason=zz\nEV TEAMEND"),
      // A team room registered: members join and leave, a stale team's news.
      AutoMatchFuzzLines(33, "OK AMSEARCH search=1\nOK TEAMCREATE team=5\nEV TEAMJOIN team=5&nick=Bera&profile=2\n"
                             "EV TEAMJOIN team=5&nick=Cato&profile=3\nEV TEAMJOIN team=5&nick=Dara&profile=4\n"
                             "EV TEAMJOIN team=5&nick=Emon&profile=5\nEV TEAMLEFT team=5&nick=Bera&profile=2\n"
                             "EV TEAMEND team=4\nEV INVTEAM team=6&nick=Cato&profile=3&room=r"),
      AutoMatchFuzzLines(33, "OK AMSEARCH search=1\nERR 8004A047 bad field: password"),
  };
}
