// The link of a computer player into the game: the holder that sits in the
// player record of every slot a computer plays and owns the slot's computer
// player (CAIPlayer), thinks it after every server frame, hands it the
// game's notifications and saves it in the "AI" entry of a saved game.
//
// Beside its computer player the holder can follow a script of orders a
// test gives it (SetScript, LoadScript): from its think in every server
// frame it gives each order whose frame has come for its own live units, as
// a computer player's commands. No game gives one any more (the scenario
// scripts are retired); a saved entry's script record loads with no
// script. Every peer runs the same think, so the orders are part of the
// simulation and never recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIComponent.h"
#include "core/objects/XxxObjectIdTable.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CAIThink;
class CAITactics_General_Campaign1;
struct CAIOrder;
class CmdBase;
class CMessage;
struct SEntityType;
class CXxxMemStream;
class ServerSide;

// A computer player's script as the game program reads it: its orders in
// the order they are given (by frame, then by line).
class IAIScriptOrders {
 public:
  virtual ~IAIScriptOrders() = default;
  virtual std::size_t GetCount() const = 0;
  virtual LONG GetFrame(std::size_t index) const = 0;
  // The line of the script the order was read from (1 for the first).
  virtual int GetLine(std::size_t index) const = 0;
  // The entity slots the order names (its units and an entity target), as
  // the scenario numbers them; appended to `slots`.
  virtual void GetSlots(std::size_t index, std::vector<WORD>& slots) const = 0;
  // Gives the order for the player's own live units with the command
  // flags; slotOf turns a slot of the script into the slot the entity has
  // in the present game (0: the entity is gone).
  virtual void Issue(std::size_t index, int player, DWORD flags, const std::function<WORD(WORD)>& slotOf) = 0;
};

// Reads a script's text for the player: its orders, or null with one fault
// per line that cannot be read ("line <n>: <why>").
using PFN_AIREADSCRIPT = std::unique_ptr<IAIScriptOrders> (*)(const std::string& text, int player,
                                                             std::vector<std::string>& faults);

// The script a scenario's computer players follow: "Scenarios\" and the
// scenario's file name with ".ai" for its extension; empty for a name that
// is not a scenario of the data set.
std::string AIScriptNameOfScenario(const std::string& scenarioFile);
// Whether the name is one AIScriptNameOfScenario gives (the only names a
// saved game's "AI" entry may hold).
bool IsAIScriptName(const std::string& name);

// Where the holders read their scripts: the data set, or the reader set
// here in its place (tests, fuzz targets; null: the data set again).
using PFN_AIREADDATAFILE = bool (*)(const char* path, std::vector<BYTE>& bytes);
void AISetScriptFileReader(PFN_AIREADDATAFILE reader);

// ---- What the scenario's triggers hand a campaign computer player.
// A place of a task or route: the point drawn when the trigger ran, the
// place's size and any-where byte, the wait time (ms) and, on patrol
// routes, the hold byte.
struct SAILocationEntry {
  MapPos mpPos;
  LONG iRadius = 0;
  BYTE bAnywhere = 0;
  LONG iWaitMs = 0;
  BYTE bHold = 0;
};
// A place's saved record (46 bytes): the map id (i32 kind, u32 slot,
// unique number), the cell (three i32), the point (three f32), then i32
// size, u8 any-where, i32 wait time and u8 hold. The reader throws
// CXxxException (XXX_E_BADFORMAT for a field out of its range, the stream's
// code when the bytes end) and, with a remap table, takes the map id
// through it.
inline constexpr DWORD kAILocationRecordSize = 36 + 4 + 1 + 4 + 1;
void WriteAILocationEntry(CXxxMemStream& stream, const SAILocationEntry& entry);
void ReadAILocationEntry(CXxxMemStream& stream, SAILocationEntry& entry, const DWORD* remap);
struct SAIArmyCompositionEntry {
  LONG iTypeIndex = 0;
  LONG iNumber = 0;
  float fRatio = 0.0f;
};
// The army a task keeps: its entries and the two settings of the whole.
struct SAIArmyComposition {
  std::vector<SAIArmyCompositionEntry> entries;
  float fMaxResourceValue = 0.0f;
  float fPriority = 0.0f;
};

enum EAITaskKind : BYTE {
  kAITaskBase = 1,
  kAITaskDefendArmy = 2,
  kAITaskPatrolArmy = 3,
  kAITaskAttackArmy = 4,
  kAITaskProtectArmy = 5,
  kAITaskHeadRoomBase = 6,
};
// Flag bits of an army task.
inline constexpr BYTE kAITaskTransport = 0x1;
inline constexpr BYTE kAITaskTransport2 = 0x2;
inline constexpr BYTE kAITaskDimensionGate = 0x4;

// What a task command asks for, as the tactic that carries it out is made
// from it (the commands' arguments, or a task of an older saved game's
// trigger tail); nothing keeps it once the tactic stands.
struct SAITaskOrder {
  BYTE ucKind = 0;
  SAILocationEntry location;
  SAIArmyComposition composition;
  std::vector<SAILocationEntry> defend;
  // Patrol routes, or the attack targets (location lists 1 to 3).
  std::vector<SAILocationEntry> routes[3];
  // Base: the gold, wood and gem worker maxima (-1 no limit, 0 none);
  // attack army: the interval (s) in [0]; head-room base: the amount in
  // [0] (not used).
  LONG aiValues[3] = {};
  // Attack army: the resource add; protect army: the radius.
  float fValue = 0.0f;
  BYTE ucFlags = 0;
  // Protect army: the place it protects.
  SAILocationEntry protect;
};

// The campaign generals of an older saved game's trigger tail (kind 0:
// none).
inline constexpr BYTE kAIGeneralHC1 = 1;
inline constexpr BYTE kAIGeneralDaravezaz = 2;
inline constexpr BYTE kAIGeneralCampaign = 3;

class CAIPlayerHolder {
 public:
  // Makes the slot's computer player: a new one, or, with a stream, one read
  // from its saved state (the reader's exceptions go on, the holder having
  // no player then).
  CAIPlayerHolder(int slot, ServerSide* serverSide, CXxxMemStream* stream = nullptr);
  CAIPlayerHolder(const CAIPlayerHolder&) = delete;
  CAIPlayerHolder& operator=(const CAIPlayerHolder&) = delete;
  // Deletes the player: slot 12's logs "NumAIException <n>" when the game
  // counted AI exceptions; whatever escapes the player's destruction is
  // swallowed (and marks the deletion failed).
  virtual ~CAIPlayerHolder();

  // One think: the stack-logging bytes around the player's think, then the
  // script orders whose frame has come.
  virtual void Think();
  // Takes a notification of the game server: a clone of an entity
  // notification joins the player's queue; the caller keeps the message. A
  // null message is ignored.
  virtual void Notify(CMessage* message);

  CAIPlayer* GetPlayer() const { return m_pPlayer; }
  // The player's mode: by the scenario (2) or by itself (1).
  void SetScenarioDriven();
  void SetSelfDriven();
  // Turns an order of the computer player into its command and queues it
  // with the game server's commands (through the server side); false when
  // no command was made or queued.
  bool SendEvent(const CAIOrder& order);
  // The game server executed a command of the slot's computer player.
  void OnCommandExecuted(const CmdBase& command);
  // The land number at the position: 0 until the player has thought twice,
  // then what its map part says (0 without one).
  DWORD GetLandIdAt(const MapPos& position) const;

  // Reads the script from the data set and starts at its first order: 0;
  // XXX_E_FILENOTFOUND when the data set has no such file (the player then
  // gives no orders), XXX_E_BADFORMAT for a name that is no script's or a
  // script with lines that cannot be read (each named in `faults`).
  DWORD LoadScript(const std::string& name, PFN_AIREADSCRIPT reader, std::vector<std::string>* faults);
  // Takes script orders already read (a test's); the orders start at the
  // first.
  void SetScript(const std::string& name, std::unique_ptr<IAIScriptOrders> orders);
  const std::string& GetScriptName() const { return m_strScript; }
  bool HasScript() const { return m_pScript != nullptr; }
  const IAIScriptOrders* GetScript() const { return m_pScript.get(); }
  // The number of the script's orders given so far.
  DWORD GetNextOrder() const { return m_dwNextOrder; }
  // The slot an entity of the script has in the present game.
  WORD SlotOf(WORD scriptSlot) const;

  // Called with each order given (its index in the script), for the
  // headless runner's report.
  std::function<void(const CAIPlayerHolder&, std::size_t)> m_OnOrder;

  // The AI's land display (a debug view of the land it knows): on until a
  // developer switches it off; the value goes to the player's debug
  // graphics and map part when it has them.
  void SetLandShow(DWORD value);
  bool IsLandDisplayOn() const { return m_bShowLand; }

  // ---- Commands of the scenario's triggers. Each builds the tactic that
  // carries it out in the player's memory; the tactics save themselves
  // with the player, and the holder keeps no record of what was given.
  // A campaign general of kind 1 or 2 with its produce style and the six
  // timing values (s; the fifth is the army strength). A produce style
  // above 3 is refused with one log line and changes nothing.
  void AssignHC1General(BYTE produceStyle, const LONG times[6]);
  void AssignDaravezazCampaign(BYTE produceStyle, const LONG times[6]);
  // A campaign general (one a player: a second order keeps the first); the
  // nation is not used.
  void AssignCampaignGeneral(LONG nation);
  // Whether the player has a general of the three kinds.
  bool HasCampaignGeneral() const;
  // The ratio of the type (the player's record; null: nothing) for the
  // campaign general; nothing without one.
  void SetMilitaryUnitRatio(const SEntityType* type, float ratio);
  // The earliest research time (ms) of a research type (cType 8) as a
  // schedule of the player's own schedule tactic; other types and null
  // change nothing.
  void SetMinResearchTime(const SEntityType* type, DWORD ms);
  // Handed to the campaign general; without a general of any kind the
  // values are dropped with one log line. Answers whether a general was
  // there.
  bool SetAttackParameters(DWORD firstAttackMs, DWORD attackIntervalMs, float strength, float strengthModify);

  // The task commands write the new tactic's reference into *job (the AI
  // word of a trigger variable; null: nowhere): the holder's slot + 1 in
  // the high byte, below it the tactic's object id (a base order that
  // leaves no tactic: an id the player's table gave out for no object). A
  // refused order makes nothing and writes 0. Worker maxima: 0 becomes -1
  // (no limit), 999 becomes 0 (none); the tower count is not used.
  void MaintainBase(const SAILocationEntry& at, LONG towers, LONG goldWorkers, LONG woodWorkers, LONG gemWorkers,
                    DWORD* job);
  void MaintainDefendArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                          const std::vector<SAILocationEntry>& defend, DWORD* job);
  void MaintainPatrolArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                          const std::vector<SAILocationEntry> routes[3], BYTE transport, DWORD* job);
  void MaintainAttackArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                          const std::vector<SAILocationEntry>& defend, const std::vector<SAILocationEntry> targets[3],
                          LONG intervalSeconds, float resourceAdd, BYTE flags, DWORD* job);
  void MaintainProtectArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                           const SAILocationEntry& protect, float radius, DWORD* job);
  void MaintainHeadRoomBase(const SAILocationEntry& at, LONG amount, DWORD* job);
  // The passive rebuild keeps the type (null: nothing) at the point.
  void BuildEntity(const SEntityType* type, const MapPos& point);
  // Deletes the tactic *job refers to and clears the word; false (nothing
  // changed) when the word names no live tactic of a task command of this
  // player.
  bool DestructObject(DWORD* job);
  // Names the place of the protect-group tactic's protected (protector)
  // group; false when the reference names no protect-group tactic of
  // this player or the place is off the map.
  bool SetProtectGroup(DWORD reference, const SAILocationEntry& at);
  bool SetProtectorGroup(DWORD reference, const SAILocationEntry& at);
  // The live tactic of a task command that the reference names (null:
  // another holder's reference, a dead or never made one, or an object of
  // another kind).
  CAIThink* TacticOf(DWORD reference) const;

  // Whether a holder tail of an older saved game, with what the triggers
  // had given (tag 0xA9, docs/ai-formats.md), is the next byte.
  static bool TriggerStateFollows(const CXxxMemStream& stream);

  int m_iSlot;
  ServerSide* m_pServerSide;
  DWORD m_dwThinks = 0;
  DWORD m_dwNotifications = 0;

  // ---- The ally chat's entry points (the game calls them for every slot
  // with a holder that a message concerns).
  // A chat text of the local human (sender) addressed to this computer
  // player or to the allies: a line for the chat.
  void OnChatEvent(BYTE sender, const char* text);
  // A map signal of the local human at the position: a signal line.
  void SendChat(BYTE sender, const MapPos& position);
  // An AI chat message carried out on every peer: the payload is copied
  // and handed to the chat with its network sender.
  void ReceiveChatMessage(BYTE sender, const BYTE* payload, DWORD size);
  // The chat state (only while there is any).
  void WriteChatState(CXxxMemStream& stream) const;
  static bool ChatStateFollows(const CXxxMemStream& stream);

  // The holder part of the record of "AI" (behind the player's state): the
  // script record and the chat state.
  void WriteHolderTail(CXxxMemStream& stream) const;
  // Reads it (throws the entry's error codes).
  void ReadHolderTail(CXxxMemStream& stream, PFN_AIREADSCRIPT reader);

 private:
  CAIPlayer* m_pPlayer = nullptr;
  friend void WriteAIPlayers(CXxxMemStream& stream);
  friend void WriteAIPlayerRecord(CXxxMemStream& stream, const CAIPlayerHolder& holder);
  // Reads the script part of a saved record (the name already read) and
  // takes the script; throws the entry's error codes.
  void ReadScriptRecord(CXxxMemStream& stream, const std::string& name, PFN_AIREADSCRIPT reader);
  std::string m_strScript;
  std::unique_ptr<IAIScriptOrders> m_pScript;
  bool m_bShowLand = true;
  DWORD m_dwNextOrder = 0;
  // After a load: the script's slots and the slots their entities came
  // back in (0 for an entity the save did not hold), in rising order of
  // the script's slot. Before any load the slots are the scenario's own.
  bool m_bSlotsMapped = false;
  std::vector<std::pair<WORD, WORD>> m_SlotMap;

  // Makes the order's tactic and writes its reference into *job (0 when
  // refused).
  void IssueTask(const SAITaskOrder& order, DWORD* job);
  // The reference of a made tactic (of none: a fresh id of the player's
  // table).
  DWORD ReferenceOf(const CAIThink* tactic) const;
  // Reads an older saved game's trigger tail whole and checks it, then
  // turns what it holds into the tactics the commands make now; the
  // references the trigger variables held become those of the new
  // tactics once the whole entry is read. Throws the entry's error codes
  // before anything is made.
  void ReadOldTriggerState(CXxxMemStream& stream, const DWORD* remap);
  // The player's campaign general tactic (none: null).
  CAITactics_General_Campaign1* GeneralTactic() const;
};
// The mask of a task reference's running number.
inline constexpr DWORD kAITaskNumberMask = 0x00FFFFFFu;

// The computer players' entry of a saved game ("AI"; the layout is in
// docs/ai-formats.md, "The computer players' entry"), written from the
// holders of the player records: version 2, then per holder its slot, its
// player's state and its holder tail, slot 12 first and the others rising,
// ended by -1.
void WriteAIPlayers(CXxxMemStream& stream);
// One holder's record as the entry holds it, without the slot: its player's
// state and its holder tail.
void WriteAIPlayerRecord(CXxxMemStream& stream, const CAIPlayerHolder& holder);
// Reads the entry into new holders of the player records (the ones there
// are deleted first), each player read from its state, each script read
// again through `reader` and its entities' slots taken through the load's
// remap table: 0; 0x80048005 (XXX_E_STREAMREAD) for bytes that end early;
// 0x80048811 (XXX_E_BADFORMAT) for another version, a slot outside 0-14,
// twice, or slot 12 not first, a player's state that cannot be read (a
// class id without creator, an id the table never gave, a type index
// outside its table, a count past the bytes), a name that is not a
// script's, a count past its limit, bytes after the end marker, or a script
// that cannot be read or has fewer orders than the entry has given. A
// version-1 entry (holders and scripts only) still loads, its players as
// in a new game. A holder tail of an older save with what the triggers had
// given (tag 0xA9) is read whole and checked (0x80048005 for bytes that
// end early or a count the bytes cannot hold; 0x80048811 for a value out
// of its range, a count past its limit, a reference of another holder or
// twice, a type the player's table lacks, a place off the map), then the
// player gets what it lacks as the commands make it now: the general, the
// research schedules, the passive rebuild's sites and a tactic for each
// task (a later entry's player holds them already), and the trigger
// variables' words name the new tactics (a version-1 player's other words
// of its slot become 0). On a failure the records hold no holders and no
// word changes; once the entry is read, the messages the component has
// queued (the load's own "created" messages) are dropped.
DWORD ReadAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side);
// The entry in either direction: WriteAIPlayers in the saving modes (0),
// ReadAIPlayers in the others.
DWORD SerializeAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side);
// The trigger variables' AI words as the game holds them: the word of
// the index, null past the last (the loader of an older entry rewrites
// the references its tasks' tactics got). Null: none to rewrite.
using PFN_AIREFERENCEWORD = DWORD* (*)(LONG index);
void AISetReferenceWords(PFN_AIREFERENCEWORD word);
// Deletes the holders of every player record.
void DeleteAIPlayers();
// A computer player's command was executed: the holder of its slot hands
// it to its player (nothing for another player's command).
void AINotifyCommandExecuted(const CmdBase& command);
// Limits of the entry.
inline constexpr DWORD kAIEntryVersion = 4;
inline constexpr DWORD kAIEntryVersionScriptsOnly = 1;
// The version before the units' combat micro times were saved with their
// bound records (it still loads, the times as a new unit's).
inline constexpr DWORD kAIEntryVersionNoMicro = 2;
// The version before the workers' jobs (assigned resource kind, reserved
// flag) were saved with their bound records (it still loads, each worker
// choosing its job as a new one).
inline constexpr DWORD kAIEntryVersionNoJobs = 3;
// The version of the entry being read (kAIEntryVersion while none is).
DWORD AIEntryReadVersion();
// The end marker of the entry's records.
inline constexpr LONG kAIEntryEnd = -1;
inline constexpr DWORD kAIEntryMaxName = 260;
inline constexpr DWORD kAIEntryMaxSlots = 4096;
// The tag of an older save's trigger-given tail of a holder (above every
// slot byte) and the limits of its counts.
inline constexpr BYTE kAITriggerStateTag = 0xA9;
inline constexpr DWORD kAITriggerStateMaxTasks = 4096;
inline constexpr DWORD kAITriggerStateMaxEntries = 4096;
