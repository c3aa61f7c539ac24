// The player table: 28 player records for the whole run, addressed by their
// id (0-11 the player slots, 12 the passive neutral, 13 the hostile neutral,
// 14 the local observer's vision, 15-26 extra players, 27 none), the
// counters its setters keep, the finds, the teams and relations between
// the players, and their names and colours.
//
// Records 0 to 14 share the game server's slot records: a slot record is
// their relations, handicap, resources, entity-type and statistics record
// and their scenario definition, and holds their flags word and race, so
// that the game server reads what the table writes. Records 15 to 27 have
// a relations record and a scenario definition of their own and none of
// the others. The display colours here are colour indices; the colour the
// slot's entities are drawn with stays the game start's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/objects/XxxObject.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class IPropertyArchive;
struct SColorItem;

inline constexpr int kPlayerTableSize = 28;
inline constexpr BYTE kPlayerNone = 27;
inline constexpr int kPlayerNormalCount = 12;
inline constexpr BYTE kPlayerNeutralPassive = 12;
inline constexpr BYTE kPlayerNeutralHostile = 13;
inline constexpr BYTE kPlayerObserverVision = 14;
inline constexpr BYTE kPlayerFirstExtra = 15;
// Team of the observers.
inline constexpr LONG kTeamObservers = 27;
// Group argument of FindOpenSlot that means every slot.
inline constexpr int kTeamGroupAny = 28;
inline constexpr int kPlayerNameSize = 93;
// Longest picture name of a player's own icon, with its terminator.
inline constexpr int kPlayerCustomIconSize = 128;
inline constexpr int kPlayerLobbyIdSize = 52;
inline constexpr int kPlayerStartClasses = 14;
// The values of a record's computer-player settings.
inline constexpr int kPlayerAiSettingCount = 11;
inline constexpr int kPlayerNetAddressSize = 24;
inline constexpr int kPlayerUsedColorSlots = 18;
// Entries of the player-to-scenario-player tables (players 0-14).
inline constexpr int kPlayerScenarioIds = 15;
inline constexpr int kPlayerRaceCount = 3;
// Longest stored "Uuid" or "LobbyId" value.
inline constexpr DWORD kPlayerStoredIdSize = 64;

// Slot types besides those of the slot records.
inline constexpr DWORD kPlayerTypeClosed = 1;
inline constexpr DWORD kPlayerTypeSubstitute = 5;

// Locations.
inline constexpr DWORD kPlayerLocal = 0;
inline constexpr DWORD kPlayerRemote = 1;

// Flags of a record.
inline constexpr DWORD kPlayerFlagTeamLeader = 0x1;
inline constexpr DWORD kPlayerFlagStarted = kPlayerFlagActive;
inline constexpr DWORD kPlayerFlagLeft = 0x8;
inline constexpr DWORD kPlayerFlagDisconnected = 0x10;
inline constexpr DWORD kPlayerFlagWaited = 0x20;
inline constexpr DWORD kPlayerFlagOutOfSync = 0x40;
inline constexpr DWORD kPlayerFlagRandomRace = 0x80;
inline constexpr DWORD kPlayerFlagObserver = 0x100;

// Display colour indices with a fixed role in the ally-colour modes.
inline constexpr LONG kColorRelationSelf = 14;
inline constexpr LONG kColorDisplaySelf = 15;
inline constexpr LONG kColorAlly = 16;
inline constexpr LONG kColorEnemy = 17;

// Result of Init.
inline constexpr DWORD kPlayerInitOk = 0x00048000;

// The counters of the table's records.
struct SPlayerCounters {
  int valid = 0;
  int validNormal = 0;
  int normal = 0;
  int extra = 0;
  int open = 0;
  int openOrHuman = 0;
  int closed = 0;
  int closedExtra = 0;
  int human = 0;
  int ai = 0;
  int campaignAi = 0;
  int skirmishAi = 0;
  int local = 0;
  int remote = 0;
  int started = 0;
  int startedNormal = 0;
  int startedHuman = 0;
  int existing = 0;
  int left = 0;
  int disconnected = 0;
  int waited = 0;
  int outOfSync = 0;
  int observer = 0;
  int victorious = 0;
  int defeated = 0;
  bool operator==(const SPlayerCounters&) const = default;
};

// The colour table the players' colours index: the entries with their
// three counts (all entries, the selectable player colours, the display
// colours).
struct SPlayerColorTable {
  const SColorItem* pItems = nullptr;
  int iAll = 0;
  int iSelectable = 0;
  int iDisplay = 0;
};
// The table set here; none: the game data's.
void SetPlayerColorTable(const SPlayerColorTable* table);
SPlayerColorTable GetPlayerColorTable();

// The three byte tables of a player's relations as a saved game or replay
// stores them.
struct SPlayerRelationTables {
  BYTE aucRelations[kRelationPlayerCount] = {};
  BYTE abVisionGives[kRelationPlayerCount] = {};
  BYTE abControlGives[kRelationPlayerCount] = {};
};

// What the statistics events read of an entity type.
struct SStatisticsTypeFacts {
  bool bNotCounted = false;
  int iCategory = 0;
  // The type class byte: 0 or 1 count in their blocks, others in none.
  int iTypeClass = 0;
  float fHitPoints = 0.0f;
  // The weighted cost of its production or morph cost, 1.0 without either.
  float fValue = 1.0f;
  // The production is a morph into the type.
  bool bMorph = false;
};
inline constexpr float kStatisticsScoreFactor = 1.5f;
inline constexpr float kStatisticsHitPointFactor = 0.98f;

class CPlayer : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CPlayer() = default;
  // A copy keeps the references of the record it copies and takes the
  // current values of the fields a table record shares with its slot.
  CPlayer(const CPlayer& other);
  CPlayer& operator=(const CPlayer& other);
  ~CPlayer() override = default;

  bool IsValid() const override { return m_dwType != kPlayerTypeInvalid; }

  // ---- The table and its game steps.
  static CPlayer s_aTable[kPlayerTableSize];
  static CPlayer* Get(int id) { return id >= 0 && id < kPlayerTableSize ? &s_aTable[id] : nullptr; }
  static DWORD Init();
  static void InitGame();
  static void CreateGame();
  static void RecreateGame();
  // Draws the races of a new game; the stream (may be none) carries the
  // random-start-locations byte.
  static void PreStartGame(CXxxMemStream* stream);
  static void PreEndGame();
  static void EndGame();

  static BYTE GetLocalPlayerId() { return g_ucLocalPlayerSlot; }
  static BYTE GetLocalVisionId() { return g_ucLocalVisionSlot; }
  static void SetLocalPlayer(int id);
  static void SetLocalVision(int id);
  static int GetMaxNumNormalPlayers() { return s_iMaxNumNormalPlayers; }
  static void SetMaxNumNormalPlayers(int count) { s_iMaxNumNormalPlayers = count; }
  static int GetTeamGroupCount() { return s_iTeamGroups; }
  static void SetTeamGroupCount(int count) { s_iTeamGroups = count; }
  static bool IsGameCreated() { return s_bGameCreated; }
  static BYTE GetRandomStartLocations() { return s_ucRandomStartLocations; }
  static void SetRandomStartLocations(BYTE on) { s_ucRandomStartLocations = on; }
  static const SPlayerCounters& Counters() { return s_Counters; }
  // The counters as they follow from the flags of the table's records.
  static SPlayerCounters Recount();
  // The lines of the counters as the player dump prints them.
  static std::string DumpCounters();

  static BYTE FindTeamLeader(LONG team);
  static BYTE FindFirstOfTeam(LONG team);
  static CPlayer* FindByUuid(const GUID& uuid);
  static CPlayer* FindByNameOrUuid(const char* name, const GUID* uuid);
  static int SlotsPerTeam(int group);
  static int TeamOfSlot(int slot);
  // First and last slot of a group 0-5; false for another group.
  static bool TeamSlotRange(int group, int& first, int& last);
  static BYTE FindOpenSlot(int group);

  // ---- Stored forms.
  // Writes the "Players" entry; base only leaves out the per-player
  // records ("PlayerExt") and the scenario-player table.
  static void Serialize(IPropertyArchive& ar, bool baseOnly);
  // Reads a "Players" entry for a game-file preview (values by id).
  // Bad input: 0x80048811 or 0x80048005, and the table as InitGame leaves it.
  static DWORD ReadPreview(IPropertyArchive& ar);
  // Reads a "Players" entry in its written order: the header, the base
  // blocks of records 0-14, the per-player records and the scenario-player
  // table (a saved game or replay starting). Bad input as ReadPreview.
  static DWORD ReadStored(IPropertyArchive& ar);
  // The compact form of one record: writes when the stream saves, reads
  // otherwise. Returns XXX_OK or the failure; a failed read changes nothing.
  DWORD SaveToStream(CXxxMemStream& stream);
  static LONG GetScenarioIdOf(int id) { return id >= 0 && id < kPlayerScenarioIds ? s_aiScnIdFromId[id] : kPlayerNone; }
  static LONG GetIdOfScenarioId(int scn) { return scn >= 0 && scn < kPlayerScenarioIds ? s_aiIdFromScnId[scn] : kPlayerNone; }
  static void SetScenarioIdOf(int id, LONG scn);
  // Fills the scenario-player-to-player table from the player-to-scenario-player one.
  static void RebuildIdFromScenarioId();
  static BYTE GetStoredLocalPlayerId() { return s_ucStoredLocalPlayerId; }
  // The statistics record of a slot: without an archive zeroed; with one
  // (inside its "Statistics" block) the 16 stored values read in order, the
  // value sums of production, losses and kills starting at 0. A value of
  // another length throws 0x80048811 before the record changes.
  static void InitStatistics(SPlayerRecord& record, IPropertyArchive* ar);
  // Writes the values of the "Statistics" block (inside it).
  static void SerializeStatistics(IPropertyArchive& ar, const SPlayerRecord& record);
  // The resources record of a slot: amounts, queued and used amounts zeroed
  // and the four income histories made (when missing); with an archive
  // (inside its "Resources" block) the three stored values of 16 bytes
  // each are read first, a missing one staying 0. A value of another length
  // throws 0x80048811 before the record changes.
  static void InitResources(SPlayerRecord& record, IPropertyArchive* ar);
  // Writes the values of the "Resources" block (inside it).
  static void SerializeResources(IPropertyArchive& ar, const SPlayerRecord& record);
  // The headroom of a slot by race (NationId 0-2, the game data's races
  // 0x0cb88ad1-0x0cb88ad3): without an archive the used headroom is cleared
  // and each race provides its default supported headroom; with one
  // (inside its "EntityTypes" block, which holds nothing) used and provided
  // stay as they are. Either way each race's maximum is its maximum
  // headroom. A race the game data lacks gives 0.
  static void InitEntityTypes(SPlayerRecord& record, IPropertyArchive* ar);
  // The amount of a resource 0-3 of a player 0-14; 0 for others.
  static float GetResource(int player, int resource);
  // The resource checks of the game server for a player 0-14 by index
  // (CPlayerResources::CanAffordEntityType and CanAffordProduction with the
  // player's record); false for another index, the resource left as it was.
  static bool CanAffordEntityType(int player, const SEntityType* type, BYTE* index);
  static bool CanAffordProduction(int player, const SEntityType* type, BYTE* index);
  // The players' statistics in the game server's save (see
  // SerializeServerStatistics of the game server): players 0-26 in order,
  // of which only the slot records 0-14 carry any.
  static void SerializeServerStatistics(CXxxMemStream& stream);
  // The statistics events of players 0-14 (others count nothing), with
  // what the caller knows of the entity's type. Events: 0 queued, 1 and 5
  // cancelled, 2 produced, 3 created, 4 destroyed; others, a type not
  // counted and a category outside 0-8 count nothing.
  static void OnEntityEvent(int player, const SStatisticsTypeFacts& type, int event);
  // A kill of the victim's entity by the killer with threat type 0-3 (other
  // threat types, types not counted and categories outside 1-3 count
  // nothing).
  static void OnEntityKilled(int victim, int killer, const SStatisticsTypeFacts& type, int threat);
  // What the two events take of an entity type: its flags word's bit 0 (not
  // counted), its kind as the category, its size class as the type class,
  // its hit points, its weighted cost and whether its production is a morph.
  // A missing type counts nothing.
  static SStatisticsTypeFacts GetStatisticsTypeFacts(const SEntityType* type);
  // The random draw of start locations: the scenario's start locations
  // 0-13 that exist, and a draw of a number below its argument (the
  // synchronised stream's by default). Fills the player-to-scenario-player
  // table of players 0-14 (27: none, also when the pool runs out).
  using PFN_START_DRAW = std::function<DWORD(DWORD range)>;
  static void AssignRandomStartLocations(const bool (&locationExists)[kPlayerStartClasses], const PFN_START_DRAW& draw);
  static void AssignRandomStartLocations(const bool (&locationExists)[kPlayerStartClasses]);
  // Turns the set-up state (no archive: a new game) or a stored "Players"
  // entry into the final table of a starting game: names, local player,
  // team leaders, impersonation, per-player records, scenario players and
  // the races in play. Returns the stored entry's read result.
  static DWORD BuildPlayerList(IPropertyArchive* ar, const bool (&locationExists)[kPlayerStartClasses]);
  // The set-up state of a new game from its scenario: the player-setup
  // block (as the scenario stores it; empty: the scenario has none) is read
  // into the slots' scenario definitions, with the game data's races and
  // colours and the default slot names, and each slot 0-11 takes its
  // definition's type; the world's own players 12 and 13 take part in
  // every game. A damaged block gives its read code (0x80048811 or
  // 0x80048001) and leaves every definition and type as it was.
  static DWORD ReadScenarioSetup(const std::vector<BYTE>& block);
  // Only the slots' names of the block (the texts a trigger's "{Player n}"
  // reads) and the slots' scenario types (the record's type, which the
  // computer players and the triggers read), for a saved game, whose
  // players come from its own entry: the same codes, and nothing changed on
  // a failure.
  static DWORD ReadScenarioNames(const std::vector<BYTE>& block);
  // A single-player game takes its slots as the scenario defines them:
  // slot 0 is the local human (named after the profile), each computer slot
  // of the definitions exists with its type and name; every slot played
  // takes the definition's race, colour and force (as its team) where the
  // definition fixes them. Other slots stay open. Call after CreateGame.
  static void TakeScenarioSlots();
  // The computer players of a starting game, after the game server's start:
  // the relation, vision and control lists of players 0-14 and their
  // display colours; then, with a stream (a saved game), the AI's players
  // are left to the AI's own state; without one a holder is made for the
  // neutral players 12 and 13 and every existing skirmish or campaign AI of
  // slots 0-11 (in a TeamMelee game only team leaders). An allocation that
  // fails throws CXxxException 0x80048008.
  static void InitAiPlayers(CXxxMemStream* stream);
  // The handicap factors of a player 0-14 (the handicap in percent, for an
  // existing skirmish AI scaled by its difficulty).
  static void InitHandicap(CPlayer& player);
  static bool IsRaceInPlay(int nation) { return nation >= 0 && nation < kPlayerRaceCount && s_abRacesInPlay[nation]; }
  // The player dump of out-of-sync reports, as text; Dump writes it to the
  // log (toLog) or the console.
  static std::string DumpText();
  static void Dump(bool toLog);

  // ---- Relations (ids 0-26).
  static BYTE GetRelation(int a, int b);
  static bool IsEnemyOf(int a, int b) { return GetRelation(a, b) == kRelationEnemy; }
  static void SetRelation(int a, int b, BYTE code, bool withVision, bool withControl);
  static void SetVisionGives(int a, int b, bool on);
  static void SetControlGives(int a, int b, bool on);
  static BYTE GetVisionGives(int a, int b);
  static BYTE GetControlGives(int a, int b);
  // The relations of a player: the three stored tables of a saved game or
  // replay, or, without them, the defaults of a starting game.
  static void InitRelations(CPlayer& player, const SPlayerRelationTables* stored);
  static BYTE DefaultRelation(int a, int b);
  static bool DefaultVision(int a, int b);
  static bool DefaultControl(int a, int b);
  static const SPlayerRelations* GetRelations(int id);

  // ---- Relation messages of the peers; false when the message was dropped.
  // Kinds 36 and 38 are taken from an existing observer only.
  static bool OnMessageVision(BYTE sender, const BYTE* payload, DWORD size);        // 35
  static bool OnMessageTeamVision(BYTE sender, const BYTE* payload, DWORD size);    // 36
  static bool OnMessageObserver(BYTE sender);                                       // 37
  static bool OnMessageImpersonate(BYTE sender, const BYTE* payload, DWORD size);   // 38
  static bool OnMessageRelation(BYTE sender, const BYTE* payload, DWORD size);      // 41
  static bool OnMessageSharedVision(BYTE sender, const BYTE* payload, DWORD size);  // 42
  static bool OnMessageSharedControl(BYTE sender, const BYTE* payload, DWORD size); // 43
  // Dispatches kinds 35-38 and 41-43; false for another kind.
  static bool OnRelationMessage(BYTE kind, BYTE sender, const BYTE* payload, DWORD size);

  // ---- Names and colours.
  static std::string GetTeamName(LONG team, bool observers);
  static std::string GetDifficultyName(LONG difficulty);
  static void RebuildUsedColors();
  static bool IsColorUsed(int color);
  static int GetAllyColorMode() { return s_iAllyColorMode; }
  static void SetAllyColorMode(int mode);
  static SColorItem s_DefaultColor;

  // ---- One record.
  bool IsComputer() const;
  bool IsExistingHuman() const;
  bool IsExistingObserver() const { return HasFlag(kPlayerFlagExisting) && HasFlag(kPlayerFlagObserver); }
  bool HasEnded() const { return HasFlag(kPlayerFlagVictorious) || HasFlag(kPlayerFlagDefeated); }
  bool HasFlag(DWORD flag) const { return (Flags() & flag) != 0; }
  bool IsInTable() const { return this >= &s_aTable[0] && this < &s_aTable[kPlayerTableSize]; }

  void SetName(const char* text);
  void SetType(DWORD type);
  void SetLocation(DWORD location);
  void SetTeam(LONG team);
  void SetStarted(bool on);
  void SetExisting(bool on);
  void SetLeft(bool on);
  void SetDisconnected(bool on);
  void SetWaited(bool on);
  void SetOutOfSync(bool on);
  void SetVictorious(bool on);
  void SetDefeated(bool on);
  void SetTeamLeader(bool on);
  bool SetObserver();
  void SetImpersonated(int id);
  // Takes the source's fields through the setters (so that the counters
  // follow): the id only for a record outside the table, name, own icon,
  // identity, lobby id (at most 50 characters), type, location, race, AI script,
  // team, colour, handicap, difficulty, the flags (waited and out of sync
  // only when the record exists afterwards), the impersonated player and
  // the network identity.
  void CopyFrom(const CPlayer& source);
  // Moves the record to another record of the table (0-27): the target
  // takes a copy (with the team-leader flag), the record is reset and
  // opened, and the local player and local vision follow. Nothing for its
  // own id or an id outside the table.
  void MoveToSlot(int target);
  int CountStartedTeamMates() const;
  void Reset();

  int CountAllies() const;
  bool IsFriendOf(const CPlayer& other) const;
  int GetUiRelation(const CPlayer& other) const;
  // The same as the game judges it for an order, whoever watches: during a
  // replay the interface commands nothing, but the recorded orders keep
  // the rights their senders had.
  int GetCommandRelation(const CPlayer& other) const;
  std::string GetForceName() const;

  const SColorItem& GetColorEntry() const;
  const SColorItem& GetDisplayColorEntry() const;
  const SColorItem& GetMinimapColorEntry() const;
  void SetColorId(LONG color);
  LONG FreeColor(LONG wanted) const;
  void UpdateDisplayColor();

  // ---- Fields.
  BYTE GetId() const { return m_ucId; }
  const char* GetName() const { return m_szName; }
  DWORD GetType() const { return m_dwType; }
  DWORD GetLocation() const { return m_dwLocation; }
  LONG GetTeam() const { return m_iTeam; }
  LONG GetColorId() const { return m_iColorId; }
  DWORD Flags() const;
  LONG GetNationId() const;
  void SetNationId(LONG nation);
  LONG GetDisplayColor() const;
  LONG GetSecondColor() const { return m_iSecondColor; }
  BYTE GetImpersonated() const { return m_ucImpersonated; }
  SPlayerRelations* RelationsRecord() const { return m_pRelations; }
  // The slot record (resources, entity types, statistics); none for 15-27.
  SPlayerRecord* SlotRecord() const { return m_pResources; }
  // The slot's handicap, resources and statistics areas: the slot record's
  // in the game, the table block's in the editor; none for 15-27.
  float* HandicapRecord() const { return m_pHandicap; }
  void* ResourcesArea() const { return m_pResourceArea; }
  void* StatisticsArea() const { return m_pStatisticsArea; }
  SPlayerSetup& ScenarioDefinition() const { return *m_pScenario; }
  // The player's own icon, shown in place of his nation's: a GUI picture
  // name, empty for none (cut to kPlayerCustomIconSize - 1 characters).
  const char* GetCustomIcon() const { return m_szCustomIcon; }
  void SetCustomIcon(const char* name);

  LONG m_iAiScriptId = 0;
  LONG m_iHandicap = 0;
  LONG m_iDifficulty = 0;
  // The scenario definition's difficulty (-1: not fixed).
  LONG m_iScenarioDifficulty = -1;
  char m_szStoredName[kPlayerNameSize] = {};
  char m_szSideName[kPlayerNameSize] = {};
  char m_szCustomIcon[kPlayerCustomIconSize] = {};
  GUID m_Uuid = {};
  char m_szLobbyId[kPlayerLobbyIdSize] = {};
  DWORD m_adwNetId[2] = {};
  BYTE m_abPublicAddress[kPlayerNetAddressSize] = {};
  BYTE m_abPrivateAddress[kPlayerNetAddressSize] = {};
  LONG m_aiStartClasses[kPlayerStartClasses] = {};
  // The computer player's settings of the record, in their stored order.
  LONG m_aiAiSettings[kPlayerAiSettingCount] = {};

  LONG GetViewValue() const { return m_iViewValue; }
  // Stores the record's view value; in the editor the display colours of
  // the first 15 slots follow when the record is the local player's.
  void SetViewValue(LONG value);

 private:
  friend struct CPlayerTableAccess;
  friend struct CPlayerStore;
  DWORD& FlagWord();
  LONG& DisplayColorRef();
  SPlayerRecord* SharedSlot() const { return IsInTable() ? m_pResources : nullptr; }
  // A flag with a counter that follows it (only for a table record).
  void ChangeFlag(DWORD flag, bool on, int& counter, bool counted);
  void AddTypeCounters(DWORD type, int sign);
  void MoveObserverCounter(int sign);
  void SetImpersonatedRaw(BYTE id);
  static void RebuildRelationLists(int a);
  static void RebuildVisionLists();
  static void RebuildControlLists();
  static void ReportVision(int a, int b, bool on);
  static bool VisionRule(BYTE sender, int giver, int receiver, bool on);

  SPlayerRelations* m_pRelations = nullptr;
  float* m_pHandicap = nullptr;
  SPlayerRecord* m_pResources = nullptr;
  void* m_pResourceArea = nullptr;
  void* m_pStatisticsArea = nullptr;
  // The scenario definition: the slot record's for records 0-14 of the
  // table, else the record's own.
  SPlayerSetup* m_pScenario = &m_OwnScenario;
  SPlayerSetup m_OwnScenario;
  BYTE m_ucId = 0;
  char m_szName[kPlayerNameSize] = {};
  DWORD m_dwType = kPlayerTypeInvalid;
  DWORD m_dwLocation = kPlayerLocal;
  LONG m_iNationId = -1;
  LONG m_iTeam = 0;
  LONG m_iColorId = -1;
  DWORD m_dwFlags = 0;
  LONG m_iDisplayColor = -1;
  LONG m_iSecondColor = -1;
  BYTE m_ucImpersonated = kPlayerNone;
  LONG m_iViewValue = 0;

  static SPlayerCounters s_Counters;
  static bool s_abRacesInPlay[kPlayerRaceCount];
  static LONG s_aiScnIdFromId[kPlayerScenarioIds];
  static LONG s_aiIdFromScnId[kPlayerScenarioIds];
  static BYTE s_ucStoredLocalPlayerId;
  static int s_iMaxNumNormalPlayers;
  static int s_iTeamGroups;
  static bool s_bGameCreated;
  static BYTE s_ucRandomStartLocations;
  static BYTE s_abUsedColors[kPlayerUsedColorSlots];
  static int s_iAllyColorMode;
};

// Points the scenario triggers' player operations at this table (called by
// CPlayer::InitGame).
void InstallPlayerTriggerHooks();
// The game server's statistics events reach OnEntityEvent and
// OnEntityKilled with the facts of the player's entity type.
void InstallPlayerStatisticsHooks();
