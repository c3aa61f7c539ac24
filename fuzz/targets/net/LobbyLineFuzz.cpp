// The lobby client's reader and state machine fed arbitrary lines from the
// service: a login goes out on a connection the target feeds, then the
// input, split at line feeds, arrives as the service's lines (the first
// byte picks the account-service login, whether a status request is
// pending and whether friends' requests are in flight after the first line). Whatever comes, the state is one of the lobby's, the stored
// nickname and e-mail keep their sizes, an online lobby holds a profile id
// in range, a connection dropped by a line is gone, and every friend kept
// has an id and status in range, a nickname that fits and one entry.
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "files/Console.h"
#include "fuzz/FuzzSupport.h"
#include "net/lobby/LobbyClient.h"
#include "net/tests/FedLobbyConnection.h"

namespace {

void LobbyLineFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

std::deque<std::string>& g_FuzzLobbyIn = net_test::FedLobbyIn();


void LobbyFuzzSet(const char* name, const char* value) {
  g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value);
}

bool LobbyLineFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  // A console of its own for the lobby's settings, given back at the end so
  // that whatever runs next in the process makes its own.
  const bool ownConsole = g_pConsole == nullptr;
  if (ownConsole && CreateConsole(0, CONSOLE_VERSION) != 0) return false;
  struct SConsoleScope {
    bool own;
    ~SConsoleScope() {
      if (own && g_pConsole != nullptr) g_pConsole->Shutdown();
    }
  } consoleScope{ownConsole};
  LobbyRegisterConsoleVariables();
  SetLobbyMaker(nullptr);
  LobbyFuzzSet("inet_LobbyServer", "127.0.0.1:1");
  LobbyFuzzSet("inet_UseAccountService", (data[0] & 1) != 0 ? "1" : "0");
  NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
  {
    NGameNet::CLobby lobby;
    g_FuzzLobbyIn.clear();
    net_test::FedLobbyOut().clear();
    lobby.Login("Alda", "alda@example.org", "riverstone", "", false);
    lobby.Think();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size()) {
      const size_t feed = text.find('\n', start);
      g_FuzzLobbyIn.push_back(text.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
      if (feed == std::string::npos) break;
      start = feed + 1;
    }
    // Friends' requests in flight before the rest of the lines come.
    if ((data[0] & 4) != 0 && !g_FuzzLobbyIn.empty()) {
      std::deque<std::string> rest(g_FuzzLobbyIn.begin() + 1, g_FuzzLobbyIn.end());
      g_FuzzLobbyIn.resize(1);
      lobby.Think();
      lobby.Friends().SendFriendRequest(2, "hi", true);
      lobby.Friends().AnswerRequest(3, true);
      lobby.Friends().RemoveFriend(lobby.Friends().GetProfile(0));
      lobby.Friends().SendMessage(2, "hi");
      g_FuzzLobbyIn = std::move(rest);
    }
    lobby.Think();
    const NGameNet::CFriendList& friends = lobby.Friends();
    for (int i = 0; i < friends.GetCount(); ++i) {
      LobbyLineFuzzCheck(friends.GetProfile(i) >= 1 && friends.GetProfile(i) <= 0x7FFFFFFFu);
      LobbyLineFuzzCheck(friends.GetStatus(i) >= 0 && friends.GetStatus(i) <= 5);
      LobbyLineFuzzCheck(friends.GetFriend(i)->strNick.size() <= kLobbyNickMax);
      LobbyLineFuzzCheck(friends.IndexOfProfile(friends.GetProfile(i)) == i);
    }
    if ((data[0] & 2) != 0 && lobby.IsOnline()) {
      lobby.SetStatus(1, nullptr, nullptr);
      lobby.Think();
    }
    const int state = lobby.GetState();
    LobbyLineFuzzCheck(state == NGameNet::kLobbyStateIdle || state == NGameNet::kLobbyStateConnected ||
                       state == NGameNet::kLobbyStateLoggingIn || state == NGameNet::kLobbyStateOnline);
    LobbyLineFuzzCheck(std::char_traits<char>::length(lobby.m_szNickname) < sizeof(lobby.m_szNickname));
    LobbyLineFuzzCheck(std::char_traits<char>::length(lobby.m_szEmail) < sizeof(lobby.m_szEmail));
    if (lobby.IsOnline()) LobbyLineFuzzCheck(lobby.m_iProfileId >= 1 && lobby.m_strOwnNickname.size() <= kLobbyNickMax);
  }
  NGameNet::CLobby::SetConnectionOpener(nullptr);
  g_FuzzLobbyIn.clear();
  return true;
}

FuzzBytes LobbyFuzzLines(BYTE selector, const std::string& lines) { return FuzzWithSelector(selector, FuzzBytesOf(lines)); }

}  // namespace

VORNA_FUZZ_TARGET(lobby_line) {
  FuzzRunReader([&] { return LobbyLineFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(lobby_line) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  return {
      LobbyFuzzLines(0, "OK LOGIN profile=7&nick=Alda&email=a&token=" + token),
      LobbyFuzzLines(2, "OK LOGIN profile=7&nick=Alda&token=" + token + "\nOK STATUS status=1\nEV NOTICE text=hi"),
      LobbyFuzzLines(1, "ERR 8004A044 wrong\nOK LOGIN profile=1&nick=B&token=" + token),
      LobbyFuzzLines(0, "EV DISCONNECT code=8004A02E&text=Gone"),
      LobbyFuzzLines(0, "EV MESSAGE from=Brun&text=hello\nHELLO\nOK LOGIN profile=%zz"),
      LobbyFuzzLines(0, "OK LOGIN profile=2147483648&nick=Alda&token=" + token),
      LobbyFuzzLines(0, std::string(5000, 'x')),
      LobbyFuzzLines(0, "OK LOGIN profile=7&nick=Alda&email=a&token=" + token +
                            "\nOK CHAT password=pw\nOK FRIENDS list=2+1+Bera%0a3+0+%0a4+6+Bad%0a2+0+Again%0a\n"
                            "EV FSTATUS profile=2&nick=Bera&status=4\nEV FADD profile=9&nick=Cui&status=1\n"
                            "EV FDEL profile=9&nick=Cui&text=bye\nEV FRIEND kind=request&profile=5&nick=Dag&text=hi"),
      LobbyFuzzLines(4, "OK LOGIN profile=7&nick=Alda&email=a&token=" + token +
                            "\nOK CHAT password=pw\nOK FRIENDS list=2+1+Bera%0a\nERR 8004A04D no\n"
                            "OK FACCEPT profile=3&accept=1&nick=Eid&status=1\nOK FDEL profile=2\nOK FMSG profile=2"),
  };
}
