// The lobby chat's client of the standard chat line protocol the chat
// server speaks (inet_ChatServer, host:port): registration with the
// server's password and the chat nick, joining and leaving channels, the
// names of a channel, channel and private messages, quitting and the
// answers to the server's pings. One TCP connection, non-blocking, stepped
// by Think from the lobby's per-frame step; every event is raised there, on
// the main thread. Every line of the server is outside data: a line is at
// most 512 bytes with its CR LF (a longer one is dropped), its prefix,
// command and parameters are read strictly, numeric replies are checked
// for the parameters they need, and texts reach the events with bytes
// below 0x20 removed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "platform/win32/Win32Types.h"

namespace NGameNet {

// The longest line without its CR LF.
inline constexpr size_t kChatLineMax = 510;
// The most parameters of one line.
inline constexpr size_t kChatParamsMax = 15;
// The chat nick: at most 20 characters of the nickname, "`" and the
// profile id in base 36; at most 28 in all.
inline constexpr size_t kChatNickBaseMax = 20;
inline constexpr size_t kChatNickMax = 28;
inline constexpr size_t kChatChannelMax = 50;

// The client's states.
inline constexpr int kChatStateIdle = 0;
inline constexpr int kChatStateConnecting = 1;
inline constexpr int kChatStateRegistering = 2;
inline constexpr int kChatStateRegistered = 3;

// A nick, channel or text the protocol cannot carry.
inline constexpr DWORD kChatErrBadName = 0x8004A070u;
// The server refused the password.
inline constexpr DWORD kChatErrPassword = 0x8004A071u;
// The nick is taken or refused by the server.
inline constexpr DWORD kChatErrNickRefused = 0x8004A072u;
// The server ended the connection ("ERROR").
inline constexpr DWORD kChatErrClosed = 0x8004A073u;

// One line of the server as read.
struct SChatLine {
  // The prefix without its ":", and its nick part (before "!" or "@").
  std::string strPrefix;
  std::string strNick;
  // Letters, or three digits.
  std::string strCommand;
  std::vector<std::string> params;
};
// Reads one line (its CR LF removed): false, out emptied, for a line over
// kChatLineMax, holding NUL, CR or LF, an empty prefix or command, a
// command that is neither letters nor three digits, or more than 15
// parameters.
bool ParseChatLine(const std::string& line, SChatLine& out);

// The channel of a lobby room: "#" and the name, blanks as "_".
std::string ChatChannelOfRoom(const std::string& room);
// The chat nick of a lobby nickname and profile id.
std::string ChatNickOf(const std::string& nickname, DWORD profile);
// The nick without the "`" and base-36 profile suffix (as it is when it has
// none).
std::string RemoveChatNickSuffix(const std::string& nick);
// The profile id of a chat nick's suffix; false when it has none in range.
bool ChatNickProfile(const std::string& nick, DWORD& profile);
// Whether the text is a nick the protocol allows (1 to 28 characters).
bool IsChatNick(const std::string& nick);
// Whether the text is a channel name ("#", 1 to 49 further characters, no
// blank, comma, colon or control byte).
bool IsChatChannel(const std::string& channel);

class CChatClient {
 public:
  CChatClient();
  ~CChatClient();
  CChatClient(const CChatClient&) = delete;
  CChatClient& operator=(const CChatClient&) = delete;

  // Starts connecting to host:port and registering with the nick and the
  // server's password: 0, kChatErrBadName, or kLobbyNotConnected when the
  // address is not host:port or nothing can be reached. The outcome comes
  // through the registered event.
  DWORD Connect(const std::string& address, const std::string& nick, const std::string& password);
  // Sends QUIT (when registered) and closes; no event.
  void Disconnect(const char* text);
  void Think();

  int GetState() const { return m_iState; }
  const std::string& GetNick() const { return m_strNick; }
  // Channel operations: 0, kChatErrBadName, or kLobbyNotConnected before
  // the registration.
  DWORD Join(const std::string& channel);
  DWORD Part(const std::string& channel);
  // A message to a channel or a nick; control bytes are removed and the
  // text is cut so that the line fits.
  DWORD Say(const std::string& target, const std::string& text);
  // "MODE <channel> +q" or "-q"; the answer is not waited for.
  DWORD SetQuiet(const std::string& channel, bool quiet);
  // The channels joined and their members (nicks without their rank marks).
  bool IsInChannel(const std::string& channel) const;
  const std::set<std::string>* Members(const std::string& channel) const;

  // One line of the server as Think handles it (the fuzz target feeds
  // lines here).
  void HandleLine(const std::string& line);
  // What the client would send, taken (tests and the fuzz target).
  std::string TakeOutput();
  // Registering as that nick without a connection: the lines go to
  // TakeOutput (tests and the fuzz target).
  void BeginWithoutConnection(const std::string& nick);

  // (code): 0 when registered, else the refusal or the connection's end.
  CEventSinkList<INT, DWORD> m_OnRegistered;
  // (code, text): the connection ended after the registration.
  CEventSinkList<INT, DWORD, const char*> m_OnDisconnected;
  // (channel, nick): a member came (the own nick too: the join worked).
  CEventSinkList<INT, const char*, const char*> m_OnJoined;
  // (channel, nick): a member left (parted or was kicked).
  CEventSinkList<INT, const char*, const char*> m_OnParted;
  // (nick): a member quit the server (he left every channel).
  CEventSinkList<INT, const char*> m_OnQuit;
  // (channel): the names of a channel are complete.
  CEventSinkList<INT, const char*> m_OnNames;
  // (target, sender, text): target is a channel, or the own nick for a
  // private message.
  CEventSinkList<INT, const char*, const char*, const char*> m_OnMessage;
  // (old nick, new nick).
  CEventSinkList<INT, const char*, const char*> m_OnNickChanged;

 private:
  void Queue(const std::string& line);
  void Close();
  void Fail(DWORD code, const char* text);
  void ReadSocket();
  void WriteSocket();
  void OnNames(const SChatLine& line);
  void Leave(const std::string& channel, const std::string& nick);
  int m_iFd = -1;
  int m_iState = kChatStateIdle;
  std::string m_strNick;
  std::string m_strPassword;
  std::string m_strIn;
  bool m_bDiscarding = false;
  std::string m_strOut;
  // Lines kept for tests while no socket is open.
  std::string m_strTaken;
  std::map<std::string, std::set<std::string>> m_Channels;
  std::map<std::string, std::set<std::string>> m_NamesPending;
};

}  // namespace NGameNet
