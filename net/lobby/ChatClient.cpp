/*
 * Speaks the client side of IRC over a non-blocking socket that Think steps. Connect starts the
 * connection; Think notices it open, queues the registration lines, then writes m_strOut and reads
 * whole lines, which HandleLine parses and turns into state changes and events. The request
 * methods check names and state and then queue a line, so the channel lists change when the
 * server's lines arrive, not when a request is made. Channel keys are kept in lower case, while
 * members keep their spelling and are compared through ChatLower. A handler or a failed read or
 * write may close the socket, so m_iFd is tested again after such steps.
 */
#include "net/lobby/ChatClient.h"

#include <netdb.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "net/Lobby.h"
#include "net/lobby/LobbyClient.h"

namespace NGameNet {

namespace {

bool ChatIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ChatIsDigit(char c) { return c >= '0' && c <= '9'; }
// The protocol's "special" characters of nicks.
bool ChatIsSpecial(char c) { return std::strchr("[]\\`_^{|}", c) != nullptr && c != 0; }

// Changes ASCII letters alone, so the bytes of UTF-8 text stay as they are and the result does not
// depend on the locale.
std::string ChatLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Bytes below 0x20 and 0x7F removed.
std::string ChatPlain(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) plain.push_back(c);
  return plain;
}

// Cut to at most size bytes, not inside a UTF-8 sequence.
std::string ChatCut(const std::string& text, size_t size) {
  if (text.size() <= size) return text;
  size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Splits at the last colon, so a host may hold colons itself: "::1:6667" gives "::1" and 6667. The
// colon and what follows it take at most 6 bytes, which keeps the port to five digits and the sum
// below far from overflow. When false is returned, host and port may already be changed.
bool ChatSplitAddress(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6) return false;
  host = text.substr(0, colon);
  port = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (!ChatIsDigit(text[i])) return false;
    port = port * 10 + (text[i] - '0');
  }
  return port > 0 && port <= 65535;
}

// OPENSSL_cleanse is used because a plain memset on a string about to be cleared may be optimised
// away.
void ChatWipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace

// Takes a line without its line end. The parts gather in a local and move to out on success, so a
// refused line leaves out empty. ":ann!a@h PRIVMSG #room :hi all" gives nick "ann", command
// "PRIVMSG" and the parameters "#room" and "hi all".
bool ParseChatLine(const std::string& line, SChatLine& out) {
  out = SChatLine{};
  if (line.empty() || line.size() > kChatLineMax) return false;
  for (char c : line)
    if (c == 0 || c == '\r' || c == '\n') return false;
  size_t at = 0;
  SChatLine read;
  if (line[0] == ':') {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 1) return false;
    read.strPrefix = line.substr(1, blank - 1);
    read.strNick = read.strPrefix.substr(0, read.strPrefix.find_first_of("!@"));
    if (read.strNick.empty()) return false;
    at = blank + 1;
  }
  // Without a further blank, find gives npos, and min turns that into the end of the line.
  const size_t commandEnd = std::min(line.find(' ', at), line.size());
  read.strCommand = line.substr(at, commandEnd - at);
  if (read.strCommand.empty()) return false;
  bool letters = true, digits = true;
  for (char c : read.strCommand) {
    letters = letters && ChatIsLetter(c);
    digits = digits && ChatIsDigit(c);
  }
  // A command is all letters or exactly three digits; HandleLine relies on this when it tells
  // numeric replies by the first character.
  if (!letters && !(digits && read.strCommand.size() == 3)) return false;
  at = commandEnd;
  while (at < line.size()) {
    // One blank before each parameter.
    if (line[at] != ' ' || at + 1 >= line.size()) return false;
    ++at;
    // A parameter that starts with a colon takes the rest of the line, blanks included, and may be
    // empty.
    if (line[at] == ':') {
      read.params.push_back(line.substr(at + 1));
      at = line.size();
    } else {
      const size_t end = std::min(line.find(' ', at), line.size());
      // An empty parameter here means two blanks in a row, which refuses the whole line.
      if (end == at) return false;
      read.params.push_back(line.substr(at, end - at));
      at = end;
    }
    if (read.params.size() > kChatParamsMax) return false;
  }
  out = std::move(read);
  return true;
}

// Rooms that differ only in blank or underscore share a channel: "a b" and "a_b" both give "#a_b".
// Length and other characters are not checked here; Join does that through IsChatChannel.
std::string ChatChannelOfRoom(const std::string& room) {
  std::string channel = "#" + room;
  for (char& c : channel)
    if (c == ' ') c = '_';
  return channel;
}

// Builds a nick that carries the profile id in base 36 after a backquote: "Ann" with profile 71
// gives "Ann`1z", as 71 = 1 * 36 + 35. Characters a nick may not hold become underscores, as does
// a digit or hyphen in first place. ChatNickProfile reads the id back.
std::string ChatNickOf(const std::string& nickname, DWORD profile) {
  std::string nick = nickname.substr(0, kChatNickBaseMax);
  for (size_t i = 0; i < nick.size(); ++i) {
    const char c = nick[i];
    const bool allowed = ChatIsLetter(c) || ChatIsSpecial(c) || (i > 0 && (ChatIsDigit(c) || c == '-'));
    if (!allowed) nick[i] = '_';
  }
  if (nick.empty()) nick = "_";
  std::string digits;
  DWORD value = profile;
  // The do loop writes one digit even for profile 0.
  do {
    const int d = static_cast<int>(value % 36);
    digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    value /= 36;
  } while (value != 0);
  return (nick + "`" + digits).substr(0, kChatNickMax);
}

// Reads the id after the last backquote, since the name before it may hold backquotes too. At most
// 7 digits are taken, so value cannot overflow its 64 bits. Upper-case digits, 0 and ids above
// 2^31 - 1 are refused, and profile is written only on success.
bool ChatNickProfile(const std::string& nick, DWORD& profile) {
  const size_t mark = nick.rfind('`');
  if (mark == std::string::npos || mark == 0 || mark + 1 >= nick.size() || nick.size() - mark - 1 > 7) return false;
  unsigned long long value = 0;
  for (size_t i = mark + 1; i < nick.size(); ++i) {
    const char c = nick[i];
    int d = -1;
    if (ChatIsDigit(c)) d = c - '0';
    if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    if (d < 0) return false;
    value = value * 36 + static_cast<unsigned>(d);
  }
  if (value < 1 || value > 0x7FFFFFFFull) return false;
  profile = static_cast<DWORD>(value);
  return true;
}

// A nick without a valid profile suffix comes back whole, so a backquote that belongs to the name
// is kept.
std::string RemoveChatNickSuffix(const std::string& nick) {
  DWORD profile = 0;
  if (!ChatNickProfile(nick, profile)) return nick;
  return nick.substr(0, nick.rfind('`'));
}

bool IsChatNick(const std::string& nick) {
  if (nick.empty() || nick.size() > kChatNickMax) return false;
  for (size_t i = 0; i < nick.size(); ++i) {
    const char c = nick[i];
    if (!(ChatIsLetter(c) || ChatIsSpecial(c) || (i > 0 && (ChatIsDigit(c) || c == '-')))) return false;
  }
  return true;
}

// The cast to unsigned lets bytes from 0x80 up pass, so UTF-8 channel names are accepted. Blank,
// comma and colon are refused because they separate parts of a protocol line.
bool IsChatChannel(const std::string& channel) {
  if (channel.size() < 2 || channel.size() > kChatChannelMax || channel[0] != '#') return false;
  for (char c : channel)
    if (static_cast<unsigned char>(c) <= 0x20 || c == ',' || c == ':' || c == 0x7F) return false;
  return true;
}

CChatClient::CChatClient() = default;

CChatClient::~CChatClient() {
  Close();
  ChatWipe(m_strPassword);
}

// A result of 0 means only that the attempt began; m_OnRegistered later tells whether the server
// accepted the player. Bad arguments are refused before Close, so they leave a running connection
// alone. Blanks and control characters in the password would break up the PASS line.
DWORD CChatClient::Connect(const std::string& address, const std::string& nick, const std::string& password) {
  if (!IsChatNick(nick)) return kChatErrBadName;
  for (char c : password)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return kChatErrBadName;
  std::string host;
  int port = 0;
  if (!ChatSplitAddress(address, host, port)) return kLobbyNotConnected;
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
    return kLobbyNotConnected;
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  // EINPROGRESS is the usual answer of a non-blocking connect; Think finds out how the attempt
  // ended.
  if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) return kLobbyNotConnected;
  m_iFd = fd;
  m_iState = kChatStateConnecting;
  m_strNick = nick;
  ChatWipe(m_strPassword);
  m_strPassword = password;
  return 0;
}

// The limit counts the line without its "\r\n". With a socket the line waits in m_strOut for
// WriteSocket; without one it gathers in m_strTaken for TakeOutput.
void CChatClient::Queue(const std::string& line) {
  std::string cut = ChatCut(line, kChatLineMax);
  if (m_iFd >= 0) {
    m_strOut += cut + "\r\n";
  } else {
    m_strTaken += cut + "\r\n";
  }
}

// Enters the registering state without a socket, so HandleLine accepts a "001" while Think does
// nothing. No PASS, NICK or USER line is queued on this path.
void CChatClient::BeginWithoutConnection(const std::string& nick) {
  Close();
  m_strNick = nick;
  m_iState = kChatStateRegistering;
}

std::string CChatClient::TakeOutput() {
  std::string taken;
  taken.swap(m_strTaken);
  return taken;
}

// Raises no event and may be called repeatedly. The nick and the lines waiting for TakeOutput
// survive it.
void CChatClient::Close() {
  if (m_iFd >= 0) close(m_iFd);
  m_iFd = -1;
  m_iState = kChatStateIdle;
  m_strIn.clear();
  m_strOut.clear();
  m_bDiscarding = false;
  m_Channels.clear();
  m_NamesPending.clear();
}

// A failure before the server's "001" is reported as the result of the registration, a later one
// as a disconnection. The state is read first because Close resets it, and handlers then run with
// the client already closed. The text must not point into a member that Close clears.
void CChatClient::Fail(DWORD code, const char* text) {
  const bool registered = m_iState == kChatStateRegistered;
  Close();
  if (registered) {
    m_OnDisconnected.Broadcast<CCollectAll<INT>>(code, text);
  } else {
    m_OnRegistered.Broadcast<CCollectAll<INT>>(code);
  }
}

// The QUIT line gets one attempt at writing, and what the socket does not take is dropped by
// Close. A plain disconnect raises no event, but a failed write goes through Fail and does.
void CChatClient::Disconnect(const char* text) {
  if (m_iFd >= 0 && m_iState == kChatStateRegistered) {
    Queue("QUIT :" + ChatPlain(text != nullptr ? text : ""));
    WriteSocket();
  }
  Close();
}

// A result of 0 means the line is queued. IsInChannel turns true once the server sends back this
// player's own JOIN.
DWORD CChatClient::Join(const std::string& channel) {
  if (!IsChatChannel(channel)) return kChatErrBadName;
  if (m_iState != kChatStateRegistered) return kLobbyNotConnected;
  Queue("JOIN " + channel);
  return 0;
}

DWORD CChatClient::Part(const std::string& channel) {
  if (!IsChatChannel(channel)) return kChatErrBadName;
  if (m_iState != kChatStateRegistered) return kLobbyNotConnected;
  Queue("PART " + channel);
  return 0;
}

// Removing control characters keeps the text from ending the line early. The head counts towards
// the limit: "PRIVMSG #room :" takes 15 bytes, leaving kChatLineMax - 15 for the text. Nothing is
// raised locally for the sent message.
DWORD CChatClient::Say(const std::string& target, const std::string& text) {
  if (!IsChatChannel(target) && !IsChatNick(target)) return kChatErrBadName;
  if (m_iState != kChatStateRegistered) return kLobbyNotConnected;
  const std::string head = "PRIVMSG " + target + " :";
  const std::string plain = ChatPlain(text);
  if (plain.empty()) return kChatErrBadName;
  Queue(head + ChatCut(plain, kChatLineMax - head.size()));
  return 0;
}

DWORD CChatClient::SetQuiet(const std::string& channel, bool quiet) {
  if (!IsChatChannel(channel)) return kChatErrBadName;
  if (m_iState != kChatStateRegistered) return kLobbyNotConnected;
  Queue("MODE " + channel + (quiet ? " +q" : " -q"));
  return 0;
}

bool CChatClient::IsInChannel(const std::string& channel) const { return m_Channels.count(ChatLower(channel)) != 0; }

// Null when this player is not in the channel. The pointer leads into m_Channels, so it must not
// be kept past a part, a kick or Close.
const std::set<std::string>* CChatClient::Members(const std::string& channel) const {
  const auto found = m_Channels.find(ChatLower(channel));
  return found != m_Channels.end() ? &found->second : nullptr;
}

void CChatClient::Think() {
  if (m_iFd < 0) return;
  if (m_iState == kChatStateConnecting) {
    pollfd wait{m_iFd, POLLOUT, 0};
    // With a zero timeout this never waits; an attempt still under way is looked at again on the
    // next call.
    if (poll(&wait, 1, 0) != 1) return;
    int error = 0;
    socklen_t size = sizeof(error);
    // A failed attempt makes the socket ready too, so the pending error decides whether it really
    // connected.
    if (getsockopt(m_iFd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      Fail(kLobbyConnectionLost, "");
      return;
    }
    m_iState = kChatStateRegistering;
    // PASS has to reach the server before NICK and USER, which complete the registration.
    if (!m_strPassword.empty()) Queue("PASS " + m_strPassword);
    ChatWipe(m_strPassword);
    Queue("NICK " + m_strNick);
    // For the nick "Ann`1z" this sends "USER ann 0 * :Ann`1z".
    Queue("USER " + ChatLower(RemoveChatNickSuffix(m_strNick)) + " 0 * :" + m_strNick);
  }
  WriteSocket();
  if (m_iFd >= 0) ReadSocket();
  // The second write sends answers queued while reading, such as PONG, in the same step.
  if (m_iFd >= 0) WriteSocket();
}

void CChatClient::WriteSocket() {
  while (m_iFd >= 0 && !m_strOut.empty()) {
    // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE. A partial
    // send is normal, and the rest stays at the front of m_strOut.
    const ssize_t sent = send(m_iFd, m_strOut.data(), m_strOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      Fail(kLobbyConnectionLost, "");
      return;
    }
    // The sent bytes may hold the PASS line, so they are wiped before erase moves the rest down.
    OPENSSL_cleanse(m_strOut.data(), static_cast<size_t>(sent));
    m_strOut.erase(0, static_cast<size_t>(sent));
  }
}

// Reads until the socket has nothing more. A line may arrive in pieces, so its beginning stays in
// m_strIn between calls.
void CChatClient::ReadSocket() {
  char chunk[2048];
  for (;;) {
    const ssize_t got = recv(m_iFd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got == 0) {
      Fail(kLobbyConnectionLost, "");
      return;
    }
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      Fail(kLobbyConnectionLost, "");
      return;
    }
    for (ssize_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        if (!m_bDiscarding) {
          if (!m_strIn.empty() && m_strIn.back() == '\r') m_strIn.pop_back();
          // The line is copied and the buffer emptied first, because handling it may call Close,
          // which clears m_strIn.
          const std::string line = m_strIn;
          m_strIn.clear();
          HandleLine(line);
          // Once the socket is closed, the rest of the chunk is dropped.
          if (m_iFd < 0) return;
        }
        m_strIn.clear();
        m_bDiscarding = false;
      } else if (!m_bDiscarding) {
        m_strIn.push_back(c);
        // The one byte above the limit is room for the '\r' before the line end. A longer line is
        // skipped up to its '\n', where reading starts afresh.
        if (m_strIn.size() > kChatLineMax + 1) {
          XxxLog("chat: an over-long line of the server is dropped");
          m_strIn.clear();
          m_bDiscarding = true;
        }
      }
    }
  }
}

// Serves both PART and KICK. When the nick is this player's, the whole channel is forgotten; a
// channel not joined raises nothing.
void CChatClient::Leave(const std::string& channel, const std::string& nick) {
  const std::string key = ChatLower(channel);
  const auto found = m_Channels.find(key);
  if (found == m_Channels.end()) return;
  if (ChatLower(nick) == ChatLower(m_strNick)) {
    m_Channels.erase(found);
  } else {
    // The set orders nicks by exact spelling, so a search regardless of case has to walk it.
    for (auto member = found->second.begin(); member != found->second.end(); ++member) {
      if (ChatLower(*member) == ChatLower(nick)) {
        found->second.erase(member);
        break;
      }
    }
  }
  m_OnParted.Broadcast<CCollectAll<INT>>(channel.c_str(), nick.c_str());
}

// Gathers names in m_NamesPending, since a long list comes in several 353 lines; the 366 reply
// puts them in place. "@ann +bob" adds "ann" and "bob".
void CChatClient::OnNames(const SChatLine& line) {
  // "353 <me> <kind> <channel> :<names>"
  if (line.params.size() < 4 || !IsChatChannel(line.params[2])) return;
  std::set<std::string>& names = m_NamesPending[ChatLower(line.params[2])];
  const std::string& list = line.params[3];
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    while (!name.empty() && std::strchr("~&@%+", name[0]) != nullptr) name.erase(0, 1);
    if (IsChatNick(name) && names.size() < 4096) names.insert(name);
    at = end + 1;
  }
}

void CChatClient::HandleLine(const std::string& line) {
  SChatLine read;
  if (!ParseChatLine(line, read)) {
    XxxLog("chat: a line of the server was not understood and is dropped");
    return;
  }
  const std::string& command = read.strCommand;
  const std::vector<std::string>& p = read.params;
  if (command == "PING") {
    // The server's token goes back unchanged; one with a blank in it gets no answer.
    if (!p.empty() && p[0].find(' ') == std::string::npos) Queue("PONG :" + p[0]);
    return;
  }
  if (command == "ERROR") {
    Fail(kChatErrClosed, ChatPlain(p.empty() ? "" : p[0]).substr(0, 255).c_str());
    return;
  }
  const bool numeric = ChatIsDigit(command[0]);
  if (numeric) {
    // A numeric reply names the own nick first.
    if (p.empty()) return;
    if (command == "001") {
      // A repeated 001 is ignored, so m_OnRegistered reports success once per registration.
      if (m_iState != kChatStateRegistering) return;
      // The server's spelling of the nick is taken over, because later lines are recognised as
      // this player's own by comparing with m_strNick.
      if (IsChatNick(p[0])) m_strNick = p[0];
      m_iState = kChatStateRegistered;
      m_OnRegistered.Broadcast<CCollectAll<INT>>(DWORD{0});
    } else if (command == "464") {
      Fail(kChatErrPassword, "");
    } else if (command == "432" || command == "433" || command == "436") {
      // After registration these replies are ignored and the connection stays.
      if (m_iState == kChatStateRegistering) Fail(kChatErrNickRefused, "");
    } else if (command == "353") {
      OnNames(read);
    } else if (command == "366") {
      if (p.size() < 2 || !IsChatChannel(p[1])) return;
      const std::string key = ChatLower(p[1]);
      const auto channel = m_Channels.find(key);
      // A list for a channel not joined is thrown away here, so it does not stay in
      // m_NamesPending.
      if (channel == m_Channels.end()) {
        m_NamesPending.erase(key);
        return;
      }
      // The finished list replaces the old members. Without any 353 line it is empty, and the next
      // line still puts this player in.
      channel->second = std::move(m_NamesPending[key]);
      channel->second.insert(m_strNick);
      m_NamesPending.erase(key);
      m_OnNames.Broadcast<CCollectAll<INT>>(p[1].c_str());
    }
    return;
  }
  // The lines below come from users. A server name with a dot in it fails IsChatNick, so its lines
  // end here.
  if (m_iState != kChatStateRegistered || !IsChatNick(read.strNick)) return;
  const std::string& from = read.strNick;
  const bool self = ChatLower(from) == ChatLower(m_strNick);
  if (command == "JOIN") {
    if (p.empty() || !IsChatChannel(p[0])) return;
    const std::string key = ChatLower(p[0]);
    if (self) {
      // This player's own JOIN is what creates the channel's entry; other players' joins count
      // only for channels that have one.
      m_Channels[key].insert(m_strNick);
    } else {
      const auto channel = m_Channels.find(key);
      if (channel == m_Channels.end()) return;
      channel->second.insert(from);
    }
    m_OnJoined.Broadcast<CCollectAll<INT>>(p[0].c_str(), from.c_str());
  } else if (command == "PART") {
    if (p.empty() || !IsChatChannel(p[0])) return;
    Leave(p[0], from);
  } else if (command == "KICK") {
    if (p.size() < 2 || !IsChatChannel(p[0]) || !IsChatNick(p[1])) return;
    Leave(p[0], p[1]);
  } else if (command == "QUIT") {
    if (self) return;
    // A player who shared several channels raises one quit event, and one seen in none raises
    // nothing.
    bool known = false;
    for (auto& channel : m_Channels) {
      for (auto member = channel.second.begin(); member != channel.second.end(); ++member) {
        if (ChatLower(*member) == ChatLower(from)) {
          channel.second.erase(member);
          known = true;
          break;
        }
      }
    }
    if (known) m_OnQuit.Broadcast<CCollectAll<INT>>(from.c_str());
  } else if (command == "NICK") {
    if (p.empty() || !IsChatNick(p[0])) return;
    for (auto& channel : m_Channels) {
      for (auto member = channel.second.begin(); member != channel.second.end(); ++member) {
        if (ChatLower(*member) == ChatLower(from)) {
          // Set elements cannot be changed in place, so the old nick is erased and the new one
          // inserted. The break is needed because the erased iterator may not be advanced.
          channel.second.erase(member);
          channel.second.insert(p[0]);
          break;
        }
      }
    }
    if (self) m_strNick = p[0];
    m_OnNickChanged.Broadcast<CCollectAll<INT>>(from.c_str(), p[0].c_str());
  } else if (command == "PRIVMSG") {
    if (p.size() < 2) return;
    const bool toChannel = IsChatChannel(p[0]);
    // A message counts when it is addressed to this player or to a joined channel. Listeners tell
    // the two apart by the first argument, the target.
    if (!toChannel && ChatLower(p[0]) != ChatLower(m_strNick)) return;
    if (toChannel && m_Channels.count(ChatLower(p[0])) == 0) return;
    const std::string text = ChatPlain(p[1]);
    if (text.empty()) return;
    m_OnMessage.Broadcast<CCollectAll<INT>>(p[0].c_str(), from.c_str(), text.c_str());
  }
}

}  // namespace NGameNet
