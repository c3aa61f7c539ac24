// The game peer of one machine: it carries every game message of the
// players it speaks for. A record sent goes into the player's outgoing
// buffer; the peer's think hands the records queued since the last one to
// the dispatcher before the next server frame, stamped with that frame,
// records each with its frame and sender, and releases that one frame.
// A replay's recorded messages are dispatched the same way at their frames.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMemoryStream;
class CXxxMemStream;
class IPropertyArchive;

// The outgoing buffer of a player always holds less than this many bytes.
inline constexpr DWORD kNetOutgoingBufferSize = 1024;
// Players 0-27 may send.
inline constexpr BYTE kNetPlayerCount = 28;
// Leave's arguments of a session that leaves its game.
inline constexpr DWORD kNetLeaveCode = 0x00048000u;
// A recorded "Network" entry that is cut short or damaged.
inline constexpr DWORD kNetEntryCut = 0x80048005u;
inline constexpr DWORD kNetEntryBad = 0x80048811u;

// What the game makes of a message: the dispatcher's handlers.
class INetGameDispatcher {
 public:
  virtual ~INetGameDispatcher() = default;
  // Applies one record (checked by its kind) of the sender: 0, or the
  // refusal's code (nothing changed).
  virtual DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) = 0;
  // Whether the sender may talk to the recipient (the observers' rule).
  virtual bool MayChat(BYTE /*sender*/, DWORD /*recipient*/) { return true; }
  // The game ends: every per-player state goes.
  virtual void Reset() {}
};

// A dispatched message as the recording keeps it.
struct SNetRecordedMessage {
  DWORD dwFrame = 0;
  BYTE ucSender = 0;
  std::vector<BYTE> record;
  bool operator==(const SNetRecordedMessage&) const = default;
};

using PFN_NET_GAME_MESSAGE_SINK = void (*)(BYTE player, const BYTE* record, DWORD size, DWORD flag);

class CNetGamePeer {
 public:
  CNetGamePeer() = default;
  virtual ~CNetGamePeer() = default;
  CNetGamePeer(const CNetGamePeer&) = delete;
  CNetGamePeer& operator=(const CNetGamePeer&) = delete;

  // Sends a record of that player through the program's game peer (or,
  // when a sink is set, to the sink). False (nothing sent) for a player of
  // 28 or above, an empty record, or one the player's outgoing buffer
  // cannot take.
  static bool SendGameMessage(BYTE player, const BYTE* record, DWORD size, DWORD flag);
  static void SetMessageSink(PFN_NET_GAME_MESSAGE_SINK sink) { s_pfnSink = sink; }

  bool Send(BYTE player, const BYTE* record, DWORD size, DWORD flag);
  // A chat-path record (kinds 31 and 39): the recipient is written into
  // its first field. False for a recipient that is not valid, one the
  // sender may not talk to, or another kind.
  bool SendChatMessage(BYTE player, DWORD recipient, const BYTE* record, DWORD size);

  // Reads the "Network" entry of a replay (none: a new game). Throws
  // CXxxException with the entry's refusal.
  void StartGame(CMemoryStream* network);
  void EnterGameMode() { m_bGameMode = true; }
  bool IsInGameMode() const { return m_bGameMode; }
  // One pass: the time since the last pass and the last pass's longest and
  // total server frame times (microseconds).
  void Think(ULONGLONG elapsed, ULONGLONG maxFrameTime, ULONGLONG totalFrameTime);
  virtual DWORD Leave(DWORD reason, DWORD code);
  void EndGame();

  // Checks the record by its kind and hands it to the dispatcher. A record
  // of a sender the peer does not own (live messages), or one the check or
  // the dispatcher refuses, changes nothing; the refusal is logged once
  // per kind and sender. A replay's kind 3 is ignored (0). 0 or the
  // refusal.
  DWORD DispatchMessage(BYTE sender, const BYTE* record, DWORD size, bool fromReplay);

  void SetDispatcher(INetGameDispatcher* dispatcher) { m_pDispatcher = dispatcher; }
  INetGameDispatcher* GetDispatcher() const { return m_pDispatcher; }
  // The players this machine speaks for (bit per player; the local player
  // when none were set).
  void SetOwnedPlayers(DWORD mask) { m_dwOwned = mask; }
  bool OwnsPlayer(BYTE player) const;

  // A turn begins: its number (the counter + 3), and the counter grows.
  DWORD BeginTurn() { return m_dwTurnCounter++ + 3; }
  DWORD GetTurnCounter() const { return m_dwTurnCounter; }
  // Whether the peer waits for a player (never with one machine).
  bool IsWaiting() const { return m_bWaiting; }
  DWORD GetOutgoingBytes(BYTE player) const { return player < kNetPlayerCount ? m_adwOutgoing[player] : 0; }

  // The recording of the dispatched messages, and the messages a replay
  // plays (dispatched at their frames instead of a live game's).
  const std::vector<SNetRecordedMessage>& GetRecording() const { return m_Recording; }
  void SetReplay(std::vector<SNetRecordedMessage> messages);
  bool IsReplay() const { return m_bReplay; }

  // The peer's part of the start-parameters block: nothing that one machine
  // must agree on with others.
  void SerializeStartData(CXxxMemStream& /*stream*/) {}
  // The "Network" entry: "Frames" (the last recorded frame) and "Replay"
  // (the recorded messages).
  void WriteNetworkEntry(IPropertyArchive& ar) const;
  static DWORD ReadNetworkEntry(IPropertyArchive& ar, std::vector<SNetRecordedMessage>& messages);
  // The recorded messages as bytes: per message its frame (32-bit), sender
  // (byte), record length (16-bit) and record.
  static std::vector<BYTE> WriteRecording(const std::vector<SNetRecordedMessage>& messages);
  static DWORD ReadRecording(const BYTE* data, DWORD size, std::vector<SNetRecordedMessage>& messages);

 private:
  struct SQueued {
    BYTE ucSender;
    std::vector<BYTE> record;
  };
  void DispatchQueued(DWORD frame);
  void LogRefusal(BYTE kind, BYTE sender, DWORD code);

  static PFN_NET_GAME_MESSAGE_SINK s_pfnSink;
  INetGameDispatcher* m_pDispatcher = nullptr;
  std::vector<SQueued> m_Queue;
  DWORD m_adwOutgoing[kNetPlayerCount] = {};
  std::vector<SNetRecordedMessage> m_Recording;
  std::vector<SNetRecordedMessage> m_Replay;
  std::size_t m_ReplayNext = 0;
  bool m_bReplay = false;
  bool m_bGameMode = false;
  bool m_bWaiting = false;
  DWORD m_dwOwned = 0;
  DWORD m_dwTurnCounter = 0;
  // Refusals already logged: one bit per sender, per kind.
  DWORD m_adwLogged[256] = {};
};
