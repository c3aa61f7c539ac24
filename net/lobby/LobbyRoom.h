// The lobby chat room: the room of the lobby the player chats in, on the
// chat server (its channel "#" and the room name with blanks as "_"),
// reached with the chat nick of the logged-in lobby (ChatNickOf) and the
// chat password the lobby service handed the session. Chat nicks are not
// the game's accounts: a player in the room counts as confirmed only when
// the lobby service's presence says that the profile id of his nick's
// suffix is logged in under a nickname whose chat nick is his (asked once,
// kept until he leaves); any other nick is listed with a "?" mark, and his
// private messages are dropped. Stepped by the lobby's Think; every event
// comes from there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/lobby/ChatClient.h"
#include "platform/win32/Win32Types.h"

namespace NGameNet {

class CLobby;

// The mark after the name of a nick that is not confirmed.
inline constexpr char kLobbyRoomUnconfirmedMark[] = "?";
// Player information kinds.
inline constexpr int kLobbyRoomInfoConfirmed = 1;
inline constexpr int kLobbyRoomInfoUnconfirmed = 2;

struct SLobbyRoomPlayer {
  std::string strChatNick;
  // From the nick's suffix (0: none).
  DWORD dwProfile = 0;
  bool bConfirmed = false;
  // The presence answer is awaited.
  bool bAsked = false;
  // The nickname the lobby service confirmed (empty until then).
  std::string strNickname;
  // Status 0 to 5 of the presence (-1 unknown).
  int iStatus = -1;
};

class CLobbyRoom {
 public:
  explicit CLobbyRoom(CLobby& lobby);
  ~CLobbyRoom();
  CLobbyRoom(const CLobbyRoom&) = delete;
  CLobbyRoom& operator=(const CLobbyRoom&) = delete;

  // Enters the named room (connecting to the chat server first when
  // needed): 0, or kLobbyNotConnected when the lobby is not online or no
  // chat server is configured, kChatErrBadName for a name the chat cannot
  // carry. The room's own name again does nothing (0). The outcome comes
  // through the room-entered event.
  DWORD Enter(const std::string& room);
  // Enters the last room again (after a relogon).
  DWORD EnterAgain();
  // Leaves the room: 0, or kLobbyNotConnected when in none.
  DWORD Leave();
  // The text to the room's players (flag 0).
  DWORD Send(const char* text, DWORD flag);
  // A private message to a player's chat nick.
  DWORD SendPrivate(const std::string& nick, const char* text);
  // The channel's quiet mode, when in the room (0, else kLobbyNotConnected).
  DWORD SetChatHidden(bool hidden);
  // Ends the chat connection (the lobby's release and logout).
  void Close();
  void Think();

  const std::string& GetRoomName() const { return m_strRoom; }
  bool IsInRoom() const { return m_bJoined; }
  bool IsEntering() const { return m_bEntering; }
  bool HasJoined() const { return m_bJoined; }
  // The player of that chat nick (case ignored), or null.
  const SLobbyRoomPlayer* FindPlayer(const std::string& nick) const;
  // The name shown: the confirmed nickname, or the nick without its suffix
  // and the "?" mark.
  static std::string PlayerName(const SLobbyRoomPlayer& player);
  std::vector<const SLobbyRoomPlayer*> Players() const;
  DWORD GetOwnProfile() const;
  std::string GetOwnName() const;
  const CChatClient& GetChat() const { return m_Chat; }

  // (room, code)
  CEventSinkList<INT, const char*, DWORD> m_OnRoomEntered;
  // (room): left, also when the chat connection ended.
  CEventSinkList<INT, const char*> m_OnRoomLeft;
  CEventSinkList<INT, const char*> m_OnPlayersChanged;
  CEventSinkList<INT, const char*, const SLobbyRoomPlayer*> m_OnPlayerJoined;
  CEventSinkList<INT, const char*, const SLobbyRoomPlayer*> m_OnPlayerLeft;
  // (room, sender, text): a line in the room.
  CEventSinkList<INT, const char*, const SLobbyRoomPlayer*, const char*> m_OnMessage;
  // (room, sender, text): a private line of a confirmed player.
  CEventSinkList<INT, const char*, const SLobbyRoomPlayer*, const char*> m_OnPrivateMessage;
  // (room, player, kind): the presence of a player was confirmed or not.
  CEventSinkList<INT, const char*, const SLobbyRoomPlayer*, int> m_OnPlayerInfo;

  INT OnRegistered(DWORD code);
  INT OnChatDisconnected(DWORD code, const char* text);
  INT OnJoined(const char* channel, const char* nick);
  INT OnParted(const char* channel, const char* nick);
  INT OnQuit(const char* nick);
  INT OnNames(const char* channel);
  INT OnChatMessage(const char* target, const char* from, const char* text);
  INT OnPresence(DWORD profile, const char* nickname, int status);
  INT OnChatPassword();

 private:
  SLobbyRoomPlayer* Find(const std::string& nick);
  SLobbyRoomPlayer& Add(const std::string& nick);
  void Ask(SLobbyRoomPlayer& player);
  void Forget(const std::string& nick, bool raise);
  void EndRoom(bool raise);
  // Connects to the chat server once the lobby has the chat password.
  DWORD ConnectChat();
  CLobby& m_Lobby;
  CChatClient m_Chat;
  std::string m_strRoom;
  std::string m_strChannel;
  bool m_bEntering = false;
  bool m_bJoined = false;
  // Keyed by the nick in lower case.
  std::map<std::string, std::unique_ptr<SLobbyRoomPlayer>> m_Players;
  CEventSink<INT, DWORD> m_RegisteredSink{this, &CLobbyRoom::OnRegistered};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CLobbyRoom::OnChatDisconnected};
  CEventSink<INT, const char*, const char*> m_JoinedSink{this, &CLobbyRoom::OnJoined};
  CEventSink<INT, const char*, const char*> m_PartedSink{this, &CLobbyRoom::OnParted};
  CEventSink<INT, const char*> m_QuitSink{this, &CLobbyRoom::OnQuit};
  CEventSink<INT, const char*> m_NamesSink{this, &CLobbyRoom::OnNames};
  CEventSink<INT, const char*, const char*, const char*> m_MessageSink{this, &CLobbyRoom::OnChatMessage};
  CEventSink<INT, DWORD, const char*, int> m_PresenceSink{this, &CLobbyRoom::OnPresence};
  CEventSink<INT> m_PasswordSink{this, &CLobbyRoom::OnChatPassword};
};

// The program's lobby room: the online lobby's, made on first use (null
// without an online lobby).
CLobbyRoom* GetLobbyRoom();

}  // namespace NGameNet
