// The game peer of one machine: it carries every game message of the
// players it speaks for. A record sent goes into the player's outgoing
// buffer; the peer's think hands the records queued since the last one to
// the dispatcher before the next server frame, stamped with that frame,
// records each with its frame and sender, and releases that one frame.
// A replay's recorded messages are dispatched the same way at their frames.
//
// In a game between machines the peer speaks for the slots this machine
// plays: it sends their records to the host in one turn packet per frame,
// and runs frame F only once the host's combined turn F is there (see
// net/NetTurns.h). The host checks every guest's records against the slots
// that guest's connection plays, and drops a guest that falls silent.
#pragma once

#include <map>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/NetTurns.h"
#include "platform/win32/Win32Types.h"

class CMemoryStream;
class CNetTransport;
class CXxxMemStream;
class CXxxObject;
class IPropertyArchive;

// The outgoing buffer of a player always holds less than this many bytes.
inline constexpr DWORD kNetOutgoingBufferSize = 1024;
// A wait for a turn that lasts at most this long (us) is ordinary lag: a
// slower machine a frame behind, a datagram resent. One keep-alive interval
// passes without a word from a peer only when it has really stopped
// (kNetKeepAlive, net/NetTransport.h).
inline constexpr QWORD kNetWaitShownAfter = 1000000;
// Players 0-27 may send.
inline constexpr BYTE kNetPlayerCount = 28;
// Leave's arguments of a session that leaves its game.
inline constexpr DWORD kNetLeaveCode = 0x00048000u;
// A recorded "Network" entry that is cut short or damaged.
inline constexpr DWORD kNetEntryCut = 0x80048005u;
inline constexpr DWORD kNetEntryBad = 0x80048811u;

// The first byte of the peer's part of a start-parameters block of a game
// between machines. A block of one machine has no such part: the byte that
// follows there is a rule switch (0 or 1).
inline constexpr BYTE kNetStartPartMarker = 0x4E;
// The scenario identifier and the net ids before the machines' masks.
inline constexpr DWORD kNetStartPartFixed = 16 + (kNetTurnMaxSlot + 1) * 8 + 4;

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
  // A game between machines: the local turn report sent with each turn
  // packet; each machine's report as a combined turn carries it (in the
  // frame of that turn, on every machine), then the end of its reports.
  virtual void BuildTurnReport(SNetTurnReport& /*report*/) {}
  virtual void OnTurnReport(BYTE /*slot*/, const SNetTurnReport& /*report*/, DWORD /*roundTripMs*/) {}
  virtual void OnTurnReportsDone() {}
  // The player of the slot was dropped (the same frame on every machine).
  virtual void OnPlayerDropped(BYTE /*slot*/) {}
  // A guest lost its host: the game cannot go on.
  virtual void OnHostLost(DWORD /*code*/) {}
};

// The frame the peer's game is at and its release: the game server's by
// default (tests give each peer its own).
class INetFrameHost {
 public:
  virtual ~INetFrameHost() = default;
  // The frame the next server frame will be.
  virtual DWORD FrameAboutToRun() = 0;
  // Frames below limit may run.
  virtual void ReleaseFrames(DWORD limit) = 0;
};

// One machine of a game as the host sees it: its connection (0: the host
// itself) and the slots it plays (bit per slot).
struct SNetGameMachine {
  DWORD dwConnection = 0;
  DWORD dwOwned = 0;
};

struct SNetPeerCounters {
  // Peer messages refused by their reader, out of their window, repeated
  // or from a connection that may not send them.
  DWORD dwDroppedMessages = 0;
  // Records a host refused (another slot, bad, cheats, tuning).
  DWORD dwRefusedRecords = 0;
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
  // Each refusal line the host logs for a machine's record ("net: refused
  // kind K from <address> (slot S) for slot C..."), also handed to this
  // sink as it is logged (null: the log only).
  using PFN_NET_REFUSAL_SINK = void (*)(const char* line);
  static void SetRefusalSink(PFN_NET_REFUSAL_SINK sink) { s_pfnRefusalSink = sink; }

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
  // How long the current wait has lasted (transport clock, us; 0 when the
  // peer does not wait), and whether that is longer than kNetWaitShownAfter:
  // only such a wait is the game's waiting for players.
  QWORD GetWaitedUs() const;
  bool HasWaitedLong() const { return GetWaitedUs() > kNetWaitShownAfter; }
  DWORD GetOutgoingBytes(BYTE player) const { return player < kNetPlayerCount ? m_adwOutgoing[player] : 0; }

  // The recording of the dispatched messages, and the messages a replay
  // plays (dispatched at their frames instead of a live game's).
  const std::vector<SNetRecordedMessage>& GetRecording() const { return m_Recording; }
  void SetReplay(std::vector<SNetRecordedMessage> messages);
  bool IsReplay() const { return m_bReplay; }

  // ---- A game between machines.
  // Makes this peer speak for its slots in a game over the transport: as
  // host (guests: every other machine with its connection and slots) or as
  // guest (hostConnection). The owned slots are the local machine's. The
  // transport's messages of the game peer (first byte 0x40 and above) and
  // its lost connections are handed to OnTransportMessage and
  // OnTransportLost; the peer removes its connections when it leaves.
  void StartNetworkGame(CNetTransport* transport, bool host, DWORD hostConnection,
                        const std::vector<SNetGameMachine>& guests);
  bool IsNetworked() const { return m_pTransport != nullptr; }
  bool IsHost() const { return m_pTransport != nullptr && m_bHost; }
  void OnTransportMessage(DWORD connection, const BYTE* data, DWORD size);
  void OnTransportLost(DWORD connection, DWORD code);
  void SetFrameHost(INetFrameHost* host) { m_pFrameHost = host; }
  // Cheats (kind 30) from guests pass only when the game's settings allow.
  void SetCheatsAllowed(bool on) { m_bCheatsAllowed = on; }
  // The net id of each slot's player (the staging room's).
  void SetNetId(BYTE slot, QWORD netId);
  QWORD GetNetId(BYTE slot) const { return slot <= kNetTurnMaxSlot ? m_aqwNetId[slot] : 0; }
  // The slot this machine plays (the lowest owned one; the local player's
  // when none were set).
  BYTE GetLocalSlot() const;
  const SNetPeerCounters& Counters() const { return m_Counters; }
  // Guests still in the game (host).
  DWORD CountLiveGuests() const;
  // The next turn the host combines, and whether the combined turn of
  // that frame is here and not yet carried out.
  DWORD GetNextCombinedTurn() const { return m_dwNextCombine; }
  bool HasCombinedTurn(DWORD frame) const { return m_Ready.count(frame) != 0; }

  // The custom records: serialised and delivered to every machine's
  // listeners, this one's included, with the sender's net id as the host
  // saw it; only in the in-game state. False for a record of no bytes or
  // more than 256, or outside the in-game state.
  bool BroadcastCustomRecord(const CXxxObject& record);
  bool BroadcastCustomBytes(const BYTE* record, DWORD size);
  // This machine's players have loaded: every machine's player-loaded
  // listeners hear the local player's net id.
  void AnnounceLoaded();
  CEventSinkList<INT, QWORD> m_OnPlayerLoaded;
  CEventSinkList<INT, QWORD, CXxxMemStream*> m_OnCustomRecord;

  // The peer's part of the start-parameters block, in the stream's
  // direction. A game between machines writes its start table there (a
  // marker byte, the length of the rest, the scenario's identifier and the
  // table below); a game of one machine writes nothing, as blocks always
  // had. Reading takes the table when the marker is there and forgets any
  // table otherwise; a damaged part throws CXxxException (0x80048005 cut
  // short, 0x80048811 bad) with the peer's table unchanged.
  void SerializeStartData(CXxxMemStream& stream);
  // The start table a game between machines puts into its block: the
  // identifier of the scenario every machine must hold, the net ids of the
  // slots and each machine's slots.
  void SetStartTable(const GUID& scenario, const QWORD (&netIds)[kNetTurnMaxSlot + 1], std::vector<DWORD> masks);
  void ClearStartTable();
  bool HasStartTable() const { return m_bStartTable; }
  const GUID& GetStartScenario() const { return m_StartScenario; }
  const std::vector<DWORD>& GetMachineMasks() const { return m_MachineMasks; }
  // The table of a game between machines: the net id of each of the 27
  // slots (64-bit each), the count of machines and each machine's owned
  // slots (32-bit mask).
  void WriteStartTable(CXxxMemStream& stream) const;
  // Reads that table: 0, or 0x80048005 cut short, 0x80048811 for more
  // than 27 machines, an empty mask, a mask with slots above 26 or two
  // machines sharing a slot (the outputs untouched then).
  static DWORD ReadStartTable(CXxxMemStream& stream, QWORD (&netIds)[kNetTurnMaxSlot + 1],
                              std::vector<DWORD>& masks);
  void SetMachineMasks(std::vector<DWORD> masks) { m_MachineMasks = std::move(masks); }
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
  struct SGuest {
    DWORD dwConnection = 0;
    DWORD dwOwned = 0;
    bool bLive = true;
    // When its last turn packet came (transport clock, us).
    QWORD qwLastPacket = 0;
  };
  void DispatchQueued(DWORD frame);
  void LogRefusal(BYTE kind, BYTE sender, DWORD code);
  DWORD CurrentFrame() const;
  // The turns start again from the frame the game is at.
  void ResetTurns();
  void Release(DWORD limit);
  void ThinkNetworked();
  void SendLocalTurns(DWORD frame);
  void CombineTurns();
  void CheckLateGuests();
  void DispatchCombined(const SNetCombinedTurn& turn);
  void DispatchTrusted(BYTE sender, const std::vector<BYTE>& record);
  // The host's checks of one machine's records; the refused ones go.
  void FilterRecords(const SGuest* guest, std::vector<SNetTurnRecord>& records);
  void LogNetRefusal(const SGuest* guest, BYTE kind, BYTE claimed, const char* what);
  void HandleTurnPacket(SGuest& guest, const BYTE* data, DWORD size);
  void HandleCombinedTurn(const BYTE* data, DWORD size);
  void HandleCustom(SGuest* guest, const BYTE* data, DWORD size);
  void DeliverCustom(QWORD netId, const BYTE* record, DWORD size);
  void SendToGuests(const std::vector<BYTE>& message);
  void DropGuest(SGuest& guest);
  void LeaveNetwork();
  SGuest* FindGuest(DWORD connection);
  QWORD SlotNetId(DWORD mask) const;

  static PFN_NET_GAME_MESSAGE_SINK s_pfnSink;
  static PFN_NET_REFUSAL_SINK s_pfnRefusalSink;
  INetGameDispatcher* m_pDispatcher = nullptr;
  std::vector<SQueued> m_Queue;
  DWORD m_adwOutgoing[kNetPlayerCount] = {};
  std::vector<SNetRecordedMessage> m_Recording;
  std::vector<SNetRecordedMessage> m_Replay;
  std::size_t m_ReplayNext = 0;
  bool m_bReplay = false;
  bool m_bGameMode = false;
  bool m_bWaiting = false;
  // When the current wait began (transport clock, us).
  QWORD m_qwWaitBegan = 0;
  DWORD m_dwOwned = 0;
  DWORD m_dwTurnCounter = 0;
  // Refusals already logged: one bit per sender, per kind.
  DWORD m_adwLogged[256] = {};

  INetFrameHost* m_pFrameHost = nullptr;
  CNetTransport* m_pTransport = nullptr;
  bool m_bHost = false;
  bool m_bHostLost = false;
  bool m_bCheatsAllowed = false;
  DWORD m_dwHostConnection = 0;
  std::vector<SGuest> m_Guests;
  // Host: the turn packets of each turn not yet combined, by connection
  // (0: the host's own).
  std::map<DWORD, std::map<DWORD, SNetTurnPacket>> m_Collected;
  DWORD m_dwNextCombine = kNetTurnLead;
  // Host: when it began to wait for the next turn (transport clock, us).
  QWORD m_qwWaitingSince = 0;
  std::vector<SNetTurnControl> m_PendingControls;
  // Combined turns not yet carried out, by frame.
  std::map<DWORD, SNetCombinedTurn> m_Ready;
  DWORD m_dwNextFrame = 0;
  // Frames below base + 3 run without a combined turn.
  DWORD m_dwBaseFrame = 0;
  QWORD m_aqwNetId[kNetTurnMaxSlot + 1] = {};
  std::vector<DWORD> m_MachineMasks;
  bool m_bStartTable = false;
  GUID m_StartScenario = {};
  SNetPeerCounters m_Counters;
  // The host's refusals already logged: one bit per peer slot, per kind.
  DWORD m_adwNetLogged[256] = {};
};
