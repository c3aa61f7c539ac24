// The lobby chat client's line reader and event mapping fed arbitrary lines
// of a chat server: the input, split at line feeds, arrives as the server's
// lines after a registration without a connection (the first byte picks
// whether the welcome comes first). Whatever comes, the state is one of the
// client's, what it would send is whole lines of at most 512 bytes, every
// text an event carries is free of bytes below 0x20, and the members it
// keeps are nicks the protocol allows.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "net/lobby/ChatClient.h"

namespace {

void ChatFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

void ChatFuzzPlain(const char* text) {
  for (const char* c = text; *c != 0; ++c) ChatFuzzCheck(static_cast<unsigned char>(*c) >= 0x20);
}

struct SChatFuzzHeard {
  INT Message(const char* target, const char* from, const char* text) {
    ChatFuzzPlain(target);
    ChatFuzzPlain(from);
    ChatFuzzPlain(text);
    ChatFuzzCheck(*text != 0);
    return 0;
  }
  INT Member(const char* channel, const char* nick) {
    ChatFuzzCheck(NGameNet::IsChatChannel(channel) && NGameNet::IsChatNick(nick));
    return 0;
  }
  INT Closed(DWORD, const char* text) {
    ChatFuzzPlain(text);
    return 0;
  }
  CEventSink<INT, const char*, const char*, const char*> message{this, &SChatFuzzHeard::Message};
  CEventSink<INT, const char*, const char*> joined{this, &SChatFuzzHeard::Member};
  CEventSink<INT, const char*, const char*> parted{this, &SChatFuzzHeard::Member};
  CEventSink<INT, DWORD, const char*> closed{this, &SChatFuzzHeard::Closed};
};

void ChatFuzzOutput(const std::string& out) {
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find("\r\n", start);
    ChatFuzzCheck(end != std::string::npos && end - start <= NGameNet::kChatLineMax);
    start = end + 2;
  }
}

bool ChatFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  NGameNet::CChatClient client;
  SChatFuzzHeard heard;
  client.m_OnMessage.Add(&heard.message);
  client.m_OnJoined.Add(&heard.joined);
  client.m_OnParted.Add(&heard.parted);
  client.m_OnDisconnected.Add(&heard.closed);
  client.BeginWithoutConnection("Alda`7");
  if ((data[0] & 1) != 0) client.HandleLine(":srv 001 Alda`7 :Welcome");
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t feed = text.find('\n', start);
    std::string line = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    client.HandleLine(line);
    const int state = client.GetState();
    ChatFuzzCheck(state == NGameNet::kChatStateIdle || state == NGameNet::kChatStateRegistering ||
                  state == NGameNet::kChatStateRegistered);
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  if (client.GetState() == NGameNet::kChatStateRegistered) {
    client.Say("#Mvt_chat", text);
    client.Join("#Mvt_chat");
    if (const auto* members = client.Members("#Mvt_chat"))
      for (const std::string& nick : *members) ChatFuzzCheck(NGameNet::IsChatNick(nick));
  }
  ChatFuzzOutput(client.TakeOutput());
  return true;
}

FuzzBytes ChatSeed(char head, const std::string& lines) {
  FuzzBytes bytes{static_cast<std::uint8_t>(head)};
  bytes.insert(bytes.end(), lines.begin(), lines.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(chat_server_line) {
  FuzzRunReader([&] { return ChatFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(chat_server_line) {
  return {ChatSeed(1, ":Alda`7!a@h JOIN #Mvt_chat\r\n:srv 353 Alda`7 = #Mvt_chat :@Alda`7 +Bera`8\r\n"
                      ":srv 366 Alda`7 #Mvt_chat :End\r\n:Bera`8!b@h PRIVMSG #Mvt_chat :hi\r\n"),
          ChatSeed(1, ":Bera`8!b@h PRIVMSG Alda`7 :private\n:Bera`8!b@h PART #Mvt_chat\n:Bera`8!b@h QUIT :gone\n"),
          ChatSeed(1, ":Bera`8!b@h NICK Cato`9\n:Cato`9!b@h KICK #Mvt_chat Alda`7 :out\nPING :srv\n"),
          ChatSeed(0, ":srv 464 Alda`7 :Password incorrect\n"), ChatSeed(0, ":srv 433 * Alda`7 :in use\n"),
          ChatSeed(1, "ERROR :Closing link\n"), ChatSeed(1, std::string(600, 'x') + "\n:srv 01 x\n: PING\n")};
}
