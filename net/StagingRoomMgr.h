// The staging-room manager: the room of the game being set up, its players'
// and game keys with the records they are stored in, the signals the
// staging screens listen to, and the LAN game list. One manager per program
// (GetStagingRoomMgr); tests make their own with their own records.
#pragma once

#include <netinet/in.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "net/NetRoom.h"
#include "net/NetTransport.h"
#include "net/RoomKeys.h"
#include "platform/win32/Win32Types.h"

class CGameSettings;
class CNetGamePeer;
class CPlayer;
class CStagingRoomMgr;

// One game a host answered a LAN query with.
struct SLanGame {
  sockaddr_in address{};
  std::string strGameName;
  std::string strHostName;
  int iPlayers = 0;
  int iMaxPlayers = 0;
  int iGameType = 0;
  std::string strScenarioId;
};

// The saved game or replay a room is opened for: its kind, the identity of
// its file and the file's name in the player's folder of that kind (the
// multiplayer saved games, or the replays). The room's start names it, and
// each guest starts the same file of its own folder.
struct SStagingStoredGame {
  int iKind = 1;
  GUID gameFileUuid{};
  DWORD dwGameFileSize = 0;
  std::string strFileName;
};
// The longest file name a stored game's start block carries.
inline constexpr size_t kStoredGameNameMax = 63;
// The start block of a stored game: the kind (byte), the file's identifier
// (16 bytes), its size (32 bits, little-endian), the name's length (byte)
// and the name.
std::vector<BYTE> EncodeStoredGame(const SStagingStoredGame& game);
// False for a block of another length or layout, a kind outside 1-2, or a
// name that is empty, too long, holds a control byte, a path separator,
// a drive colon or is "." or "..".
bool DecodeStoredGame(const std::vector<BYTE>& block, SStagingStoredGame& game);

// One stored key change (slot -1: a game key).
struct SRoomKeyChange {
  int iSlot = -1;
  int iKey = 0;
  std::string strText;
};

class CStagingRoomMgr : public INetTransportListener {
 public:
  // The manager's clock in milliseconds.
  using PFN_CLOCK = std::function<DWORD()>;

  CStagingRoomMgr();
  ~CStagingRoomMgr() override;
  CStagingRoomMgr(const CStagingRoomMgr&) = delete;
  CStagingRoomMgr& operator=(const CStagingRoomMgr&) = delete;

  // ---- Set-up.
  // The 28 player records and the settings the room stores into (null: the
  // program's player table and the game control's settings).
  void SetRecords(CPlayer* table, CGameSettings* settings);
  // Null: GetTickCount.
  void SetClock(PFN_CLOCK clock);
  DWORD Now() const;
  // Opens the process's socket on the port (0, or kRoomErrorStart).
  DWORD OpenTransport(WORD port);
  CNetTransport& Transport() { return m_Transport; }
  // Rooms opened after this are LAN rooms (else local ones).
  void SetNetworked(bool on) { m_bNetworked = on; }
  // LAN rooms may open on a closed socket (fuzz harnesses only).
  void SetDetached(bool on) { m_bDetached = on; }
  // The start-parameters block StartCountdown sends (null: the game
  // control's).
  void SetStartDataSource(std::function<std::vector<BYTE>()> source) { m_StartDataSource = std::move(source); }
  // How a guest builds its game from the host's start block: reads the
  // block and answers 0 and the scenario identifier the block names, or the
  // reader's refusal (null: the game control's block reader, then the
  // program's game peer's start table).
  using PFN_START_BLOCK_READER = std::function<DWORD(const std::vector<BYTE>&, GUID&)>;
  void SetStartBlockReader(PFN_START_BLOCK_READER reader) { m_StartBlockReader = std::move(reader); }
  // How a guest whose game is set up on another scenario (or none) takes
  // the one the host's block names: sets up this computer's scenario of
  // that identifier, the block read again over it, and answers 0, or the
  // failure's code (null: the data set's "Scenarios\" files, created by the
  // game control).
  using PFN_SCENARIO_LOADER = std::function<DWORD(const GUID&, const std::vector<BYTE>&)>;
  void SetScenarioLoader(PFN_SCENARIO_LOADER loader) { m_ScenarioLoader = std::move(loader); }
  // The identifier of the scenario file this computer set the game up
  // with (null: the game control's game file).
  void SetLocalScenarioSource(std::function<GUID()> source) { m_LocalScenario = std::move(source); }
  GUID LocalScenario() const;
  // The game kind the rooms opened after this take (0 new game, 1 saved
  // game, 2 replay; -1: the game control's mode).
  void SetGameKind(int kind) { m_iNextGameKind = kind; }
  // Takes the game kind and the slot range that goes with it (0-11, or
  // 15-26 for a replay); false for a kind outside 0-2.
  bool UseGameKind(int kind);
  // How a guest starts the host's stored game: creates the game of its own
  // file of that kind and name and answers 0 when the file's identifier and
  // size are the named ones, else a refusal (null: the game control creates
  // it from the profile's multiplayer saved games or the replays).
  using PFN_STORED_GAME_LOADER = std::function<DWORD(const SStagingStoredGame&)>;
  void SetStoredGameLoader(PFN_STORED_GAME_LOADER loader) { m_StoredGameLoader = std::move(loader); }
  // The protocol version join requests carry (tests of a differing one).
  void SetJoinVersion(BYTE version) { m_ucJoinVersion = version; }
  // The password of the next room this manager opens or joins (a team
  // room): the host refuses a join request that does not carry it with
  // kRoomErrorRefused, a guest sends it in its request. Empty: none. It
  // holds for that one room and is wiped when the room ends. False (and
  // nothing kept) for more than kRoomPasswordMax bytes or a byte outside
  // 0x21..0x7E.
  bool SetRoomPassword(const std::string& password);
  // The password of the room now open or joined (empty: none).
  const std::string& RoomPassword() const { return m_strRoomPassword; }

  // ---- Operations.
  // Resets the manager, copies the settings into the game keys, makes the
  // local player the host in its slot and creates the room (players -1:
  // every open slot of 0..11). storedGame: null, or the SStagingStoredGame
  // of a saved game or replay, whose kind the room takes and whose file its
  // start names; a stored game of another kind is refused with
  // kRoomErrorRefused. 0, or a negative code.
  DWORD OpenRoom(const char* gameName, int players, const char* description, bool privateGame, int unused,
                 const void* storedGame);
  // Joins the LAN room at that address ("a.b.c.d:port"); the result event
  // tells the outcome. 0 when the request went out.
  DWORD JoinRoom(const char* address, const BYTE* privateAddress);
  DWORD StartCountdown(DWORD total, DWORD lock);
  void CancelCountdown();
  void LeaveRoom(DWORD reason, DWORD result);
  void SendPlayerKey(CPlayer* player, int key, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void SendGameKey(int key, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Kick(CPlayer* player, const char* text);
  // The host of a LAN room hands its guests a team room's map mask (the
  // guests hear m_OnTeamMaps); nothing elsewhere.
  void SendTeamMaps(DWORD mask);
  // The per-frame step: the socket, the room and the countdown.
  void Think();
  // The room's game starts: the room's connections and the slot of each
  // go to the game peer, which speaks for the local slot from now on (the
  // transport's game messages and lost connections go to it). False when
  // the room is not a LAN room whose start was announced. Game messages
  // that came from the room's machines after the start and before the
  // hand-over (a machine that loaded sooner) are held and given to the
  // peer first.
  bool HandOverToPeer(CNetGamePeer* peer);
  // Game messages held for the hand-over, at most kStagingHeldMessages.
  size_t HeldGameMessages() const { return m_Held.size(); }
  // The start table of the host's LAN room into the peer: the local
  // scenario's identifier, the net id of each slot and the slots of each
  // machine (the host's first). False when the room is not a LAN room
  // this machine hosts.
  bool FillStartTable(CNetGamePeer& peer) const;
  // A guest's game starts from the host's block: 0, or the reader's
  // refusal, or kRoomErrorNoGameFile when the block names no scenario (the
  // zero identifier) or one this computer cannot set up (the guest then
  // leaves the room). A guest whose game is on another scenario, or on
  // none yet (a guest that joined from the LAN desktop), takes this
  // computer's scenario of the block's identifier through the scenario
  // loader. The program's own records: the guest's slot becomes the local
  // player.
  DWORD BuildGuestGame(const std::vector<BYTE>& block);
  // A guest's stored game starts from the host's block: 0, or
  // kRoomErrorNoGameFile for a block that names no stored game of the
  // room's kind, or the loader's refusal.
  DWORD BuildGuestStoredGame(const std::vector<BYTE>& block);
  // The stored game of the room this computer hosts (null: a new game).
  const SStagingStoredGame* StoredGame() const { return m_bHasStoredGame ? &m_StoredGame : nullptr; }
  CNetGamePeer* GamePeer() const { return m_pGamePeer; }
  // Sends a LAN query to that address (null: the broadcast address) on its
  // port or the game port; the answers collect in LanGames.
  bool SendLanQuery(const char* address);
  const std::vector<SLanGame>& LanGames() const { return m_LanGames; }

  // ---- Fields the screens read.
  CNetRoom* m_pRoom = nullptr;
  int m_iGameKind = 0;
  int m_iFirstSlot = 0;
  int m_iLastSlot = 11;
  LONG m_iCampaignSize = 0;
  bool m_bMustFillFilled = true;
  bool m_bActivePlayersExist = false;
  bool m_bPlayersHaveFiles = true;
  bool m_bTeamChange = true;
  // A game on the scenario's own settings lets its players set handicaps.
  bool m_bScenarioHandicaps = false;
  LONG m_aiTransfer[28] = {};
  int m_iMaxPlayers = 0;
  std::string m_strGameName;
  std::string m_strGameDesc;
  std::string m_strScenarioId;

  // ---- Signals, in their order.
  CEventSinkList<INT, CStagingRoomMgr*, DWORD, const char*> m_OnRoomError;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnSignal2;
  CEventSinkList<INT, CStagingRoomMgr*, CPlayer*> m_OnPlayerJoined;
  CEventSinkList<INT, CStagingRoomMgr*, CPlayer*, DWORD, const char*> m_OnPlayerLeft;
  CEventSinkList<INT, CStagingRoomMgr*, CPlayer*, const char*> m_OnChatMessage;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnSignal6;
  CEventSinkList<INT, CStagingRoomMgr*, int, const int*, const char* const*> m_OnGameKeysChanged;
  CEventSinkList<INT, CStagingRoomMgr*, int, const char*, const char*> m_OnGameKeyChanged;
  CEventSinkList<INT, CStagingRoomMgr*, CPlayer*, int, const int*, const char* const*> m_OnPlayerKeysChanged;
  CEventSinkList<INT, CStagingRoomMgr*, CPlayer*, int, const char*, const char*> m_OnPlayerKeyChanged;
  CEventSinkList<INT, CStagingRoomMgr*, DWORD> m_OnRelayResult;
  CEventSinkList<INT, CStagingRoomMgr*, DWORD> m_OnRelayLost;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnSignal13;
  CEventSinkList<INT, CStagingRoomMgr*, DWORD> m_OnCountdownStarted;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnCountdownCancelled;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnGameStarts;
  CEventSinkList<INT, CStagingRoomMgr*> m_OnMasterReportFailed;
  CEventSinkList<INT> m_OnGameCreated;
  // A team room's map mask from its host.
  CEventSinkList<INT, CStagingRoomMgr*, DWORD> m_OnTeamMaps;
  // The result event of a join (0 or more: joined).
  CEventSinkList<INT, CStagingRoomMgr*, DWORD> m_OnResult;

  // ---- The records and the rules (the rooms use these).
  CPlayer* Player(int slot) const;
  CGameSettings& Settings() const;
  // The slot of the player with that net id pair, -1 for none.
  int SlotOfNetId(const DWORD (&netId)[2]) const;
  int LocalSlot() const { return m_iLocalSlot; }
  void SetLocalSlot(int slot) { m_iLocalSlot = slot; }
  SRoomRuleState RuleState() const;
  // The current text of a key (player keys: of that slot).
  std::string PlayerKeyText(int slot, int key) const;
  std::string GameKeyText(int key) const;
  // The host's check of a request; on success the changes are stored (and
  // their signals raised) and listed. 0, or kRoomErrorRefused.
  DWORD HostChangePlayerKey(const SRoomAsker& asker, int slot, int key, const char* text,
                            std::vector<SRoomKeyChange>& changes);
  DWORD HostChangeGameKey(const SRoomAsker& asker, int key, const char* text);
  // Stores a value the host decided and raises "one key changed" after it.
  // False for a key or value the records cannot hold.
  bool StorePlayerKey(int slot, int key, const char* text);
  bool StoreGameKey(int key, const char* text);
  // The first open slot of the room, -1 when full.
  int FindOpenSlot() const;
  int CountPlayers() const;
  // A player enters the slot (raises "player joined" when told).
  void AdmitPlayer(int slot, const char* name, QWORD netId, bool remote, bool raise);
  // The player of the slot leaves: "player left" with the code, then the
  // slot is open again.
  void RemovePlayer(int slot, DWORD code, const char* text);
  // Logs a refused request once per asker and key.
  void LogRefusal(DWORD asker, int key, DWORD code);
  void UpdateFlags();
  // False when, in a new game of game type 0, a slot of the room that the
  // scenario marks must-fill holds no existing player.
  bool MustFillSlotsFilled() const;
  // The room's countdown must stop when the start conditions break.
  bool StartConditionsHold() const { return m_bMustFillFilled && m_bActivePlayersExist && m_bPlayersHaveFiles; }
  void RaiseRoomError(DWORD code, const char* detail);
  void RaiseResult(DWORD code);
  QWORD NewNetId();
  // A room that ended itself (kicked, lost, refused) is dropped at the next
  // step.
  void RoomEnded() { m_bRoomEnded = true; }

  // ---- INetTransportListener, forwarded to the room and the LAN list.
  void OnPacket(const sockaddr_in& from, const SNetDatagramHeader& header, const BYTE* body, DWORD size) override;
  void OnMessage(DWORD connection, bool reliable, const BYTE* data, DWORD size) override;
  void OnConnectionLost(DWORD connection, DWORD code) override;

 private:
  void ResetRoom();
  void DropEndedRoom();
  std::unique_ptr<CNetRoom> m_Room;
  CNetTransport m_Transport;
  CPlayer* m_pPlayers = nullptr;
  CGameSettings* m_pSettings = nullptr;
  PFN_CLOCK m_Clock;
  std::function<std::vector<BYTE>()> m_StartDataSource;
  PFN_START_BLOCK_READER m_StartBlockReader;
  PFN_SCENARIO_LOADER m_ScenarioLoader;
  std::function<GUID()> m_LocalScenario;
  PFN_STORED_GAME_LOADER m_StoredGameLoader;
  SStagingStoredGame m_StoredGame;
  bool m_bHasStoredGame = false;
  std::set<std::pair<DWORD, int>> m_Refusals;
  std::vector<SLanGame> m_LanGames;
  int m_iLocalSlot = 0;
  bool m_bNetworked = false;
  bool m_bDetached = false;
  bool m_bRoomEnded = false;
  BYTE m_ucJoinVersion = kNetProtocolVersion;
  std::string m_strNextPassword;
  std::string m_strRoomPassword;
  int m_iNextGameKind = -1;
  CNetGamePeer* m_pGamePeer = nullptr;
  struct SHeldMessage {
    DWORD dwConnection = 0;
    std::vector<BYTE> data;
  };
  std::vector<SHeldMessage> m_Held;
};

// The game messages a started room holds for its hand-over (more are
// dropped: a machine that far ahead is dropped by the peer's wait rule).
inline constexpr size_t kStagingHeldMessages = 256;

// The program's manager, created on first use.
CStagingRoomMgr* GetStagingRoomMgr();
// The program's manager or null when none was made.
CStagingRoomMgr* PeekStagingRoomMgr();
void ReleaseStagingRoomMgr();
// Leaves the room once per network session (reason 0, result 0x00048000).
// A room opened or joined, and NetInitialize, begin a new session.
void CloseStagingRoom();
// Clears the closed mark (the session is over; the next may close its room).
void NetShutdownSession();
// Sets a player value of the manager's room from a format (at most 32
// characters).
void StagingSetPlayerValueFormat(CStagingRoomMgr* staging, CPlayer* player, int key, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
