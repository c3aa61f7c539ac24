// The records of the 15 player slots of a game (0 to 14): what the game
// server reads of a player. Slots 12 and 13 are the special slots of the
// world's own players.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/world/EntityTypeSet.h"
#include "platform/win32/Win32Types.h"
#include "world/textmaps/RateMeter.h"

class CAIPlayerHolder;
struct SEntityType;

inline constexpr int kPlayerSlotCount = 15;
// The kind bytes of the two special slots.
inline constexpr BYTE kSpecialPlayerKindA = 12;
inline constexpr BYTE kSpecialPlayerKindB = 13;
// Bit of dwFlags: the slot takes part in the game.
inline constexpr DWORD kPlayerFlagActive = 0x2;
// Counters kept per entity type of a player's table.
inline constexpr int kTypeCounterCount = 15;

// Resources, headroom kinds, statistics categories and their counters.
inline constexpr int kPlayerResourceCount = 4;
inline constexpr int kHeadroomKindCount = 3;
inline constexpr int kPlayerCategoryCount = 9;
inline constexpr int kCategoryCounterCount = 33;
// Bits of dwFlags: the player has won or lost (left the running game).
inline constexpr DWORD kPlayerFlagVictorious = 0x200;
inline constexpr DWORD kPlayerFlagDefeated = 0x400;
// The slot the local user controls (27: none) and the game's mode value.
inline constexpr BYTE kNoPlayerSlot = 27;
extern BYTE g_ucLocalPlayerSlot;
extern LONG g_iGameModeValue;
// The slot whose vision the local user sees (27: none): the local player's
// own, or the one an observer or a team member looks through.
extern BYTE g_ucLocalVisionSlot;
// Set by the game start for the built-in special scenarios: while set every
// entity counts as visible and none as fogged or concealed.
extern BYTE g_bSpecialScenario;

// Relations, vision and control are kept towards the player ids 0 to 26.
inline constexpr int kRelationPlayerCount = 27;
// Relation codes.
inline constexpr BYTE kRelationAlly = 0;
inline constexpr BYTE kRelationNeutral = 1;
inline constexpr BYTE kRelationEnemy = 2;

// One change a research makes to a type: an id and its value.
struct STypeModifier {
  WORD wId = 0;
  WORD wSpare = 0;
  float fValue = 0;
};

// The changes researches made to one type of a player's table, with the
// highest of them and how many items share its id.
struct STypeModifierList {
  static constexpr DWORD kGrowth = 40;

  std::vector<STypeModifier> items;
  // The room the list has taken (a multiple of the growth step).
  DWORD dwAllocated = 0;
  // Index of the highest item; -1 for an empty list.
  int iTop = -1;
  DWORD dwTopCount = 0;

  void Add(const STypeModifier& item);
  // Walks from the last item to the first: the first seen is the highest;
  // a later one with a larger value replaces it (and restarts the count
  // when its id differs); every item with the highest item's id counts.
  void UpdateTopModifier();
};

// One square base registered with a player: the entity's slot and unique
// number.
struct SPlayerSquareBase {
  WORD wSlot = 0;
  DWORD dwUniqueId = 0;
  bool operator==(const SPlayerSquareBase&) const = default;
};

// ---- The slot as a scenario sets it up (the scenario's player-setup block
// reads and writes it).
// Slot types: 0 open, 1 closed, 2 human, 3 skirmish computer, 4 invalid,
// 5 substitute, 6 campaign computer, 7 human only.
inline constexpr DWORD kPlayerTypeOpen = 0;
inline constexpr DWORD kPlayerTypeHuman = 2;
inline constexpr DWORD kPlayerTypeSkirmishAI = 3;
inline constexpr DWORD kPlayerTypeInvalid = 4;
inline constexpr DWORD kPlayerTypeCampaignAI = 6;
inline constexpr DWORD kPlayerTypeHumanOnly = 7;
// Bit of dwFlags: the slot exists in the game.
inline constexpr DWORD kPlayerFlagExisting = 0x4;
inline constexpr int kPlayerSetupNameSize = 61;
inline constexpr int kPlayerSetupSlotValues = 12;
// AI script values: none, and custom (with three parameters).
inline constexpr LONG kPlayerAIScriptNone = -1;
inline constexpr LONG kPlayerAIScriptCustom = -2;

struct SPlayerSetup {
  DWORD dwType = kPlayerTypeInvalid;
  char szName[kPlayerSetupNameSize] = {};
  // Index into the game data's races; a negative value as stored.
  LONG iRace = -1;
  LONG iAIScript = kPlayerAIScriptNone;
  // Index into the game data's player colours; -1 none.
  LONG iColor = -1;
  BYTE ucFirstFlag = 1;
  BYTE ucHumanPlayable = 0;
  BYTE ucSecondFlag = 1;
  BYTE aucAIParams[3] = {50, 0, 0};
  // Position of the slot's force in the force list; -1 none.
  LONG iForce = -1;
  DWORD adwSlotValues[kPlayerSetupSlotValues] = {};
  // Id of the slot's linked record; 0 none.
  DWORD dwLinkedId = 0;
};
// ---- end of the scenario set-up declarations

// A list of player ids that a relations record keeps beside its byte
// tables (a cache rebuilt from them whenever a byte changes).
struct SPlayerIdList {
  DWORD dwCount = 0;
  BYTE aucIds[kRelationPlayerCount] = {};
};

// The relations of one player towards the players 0 to 26: the relation
// bytes with the lists of players 0 to 14 by relation, the vision and
// control tables with the lists of players given to and received from.
// Only the three byte tables are stored; the lists follow them.
struct SPlayerRelations {
  // The relation of this player towards each player id 0 to 26
  // (kRelationAlly, kRelationNeutral, kRelationEnemy).
  BYTE aucRelations[kRelationPlayerCount] = {};
  SPlayerIdList allies;
  SPlayerIdList neutrals;
  SPlayerIdList enemies;
  // The vision table: 1 where this player gives its vision to that player.
  BYTE abVisionGives[kRelationPlayerCount] = {};
  SPlayerIdList visionGiven;
  SPlayerIdList visionReceived;
  // The control table: 1 where this player lets that player command its
  // units.
  BYTE abControlGives[kRelationPlayerCount] = {};
  SPlayerIdList controlGiven;
  SPlayerIdList controlReceived;
};

// Threat columns of the statistics: four threat types and their total.
inline constexpr int kStatisticsThreatTypes = 4;
inline constexpr int kStatisticsThreatColumns = 5;

// The counts and values of a player's end-of-game statistics, per entity
// category 0-8 and threat column. The harvested amounts and the score that
// close the record are the slot record's afResourceGathered and fPoint.
struct SPlayerStatisticsRecord {
  using Counts = DWORD[kPlayerCategoryCount][kStatisticsThreatColumns];
  using Values = float[kPlayerCategoryCount][kStatisticsThreatColumns];
  DWORD adwNumTotalEntityProduced[kPlayerCategoryCount] = {};
  float afProducedValue[kPlayerCategoryCount] = {};
  Counts adwNumEntityLostByThreat = {};
  Values afLostValue = {};
  Counts adwNumEntityKilledByThreat = {};
  Values afKilledValue = {};
  Counts adwNumThreatInflictOnEntity = {};
  Counts adwNumThreatCausedOnEntity = {};
  Counts adwNumThreatSpoiledOnEntity = {};
  Counts adwNumThreatReceiveToEntity = {};
  Counts adwNumThreatGetHitToEntity = {};
  float afTotalHitpointValueOnEntity[kPlayerCategoryCount] = {};
  Values afDamageInflictByThreatOnEntity = {};
  Values afDamageCausedByThreatOnEntity = {};
  Values afDamageSpoiledByThreatOnEntity = {};
  Values afDamageReceivedByThreatToEntity = {};
  Values afDamageGetHitByThreatToEntity = {};
};
// With the harvested amounts (20 bytes) and the score (4) the whole record
// is 2,652 bytes.
static_assert(sizeof(SPlayerStatisticsRecord) == 2628);

// A slot's record is also its player's relations record: the player table
// and the game server read the same bytes.
// Weapon flags of a player's record of a type.
inline constexpr DWORD kPlayerWeaponEnabled = 0x10;
inline constexpr DWORD kPlayerWeaponAutoCast = 0x20000;

struct SPlayerRecord;

// Finishes of one research type for a player in a row: the type's index
// and how many times its chain ran.
struct SResearchGrant {
  DWORD dwTypeIndex = 0;
  DWORD dwCount = 0;
};
// The most finishes a player's list holds (all entries together); finishes
// past it are not noted, and a saved list past it is refused.
inline constexpr DWORD kResearchGrantLimit = 1u << 20;
// All finishes of a player's list.
DWORD CountResearchGrants(const SPlayerRecord& record);

struct SPlayerRecord : SPlayerRelations {
  BYTE ucSlot = 0;
  BYTE ucKind = 0;
  DWORD dwFlags = 0;
  // The computer player of the slot; null for a human or an empty slot.
  CAIPlayerHolder* pAIHolder = nullptr;
  // The display colour of the player's entities (A8R8G8B8, as drawn; see
  // PlayerColourOfIndex).
  DWORD dwDisplayColor = 0;
  // The player's own entity-type table (count + 1 records); null: the
  // player reads the global table.
  SEntityType* pEntityTypes = nullptr;
  WORD wEntityTypeCount = 0;
  // (count + 1) x 15 counters, kept by CountEntityType.
  std::vector<WORD> awTypeCounters;
  // One state word per type of the table (research types: 1 researched).
  std::vector<DWORD> adwTypeState;
  // Per type of the table, the flags of its weapons (by number in the
  // type's weapon list) as the triggers switched them for this player:
  // kPlayerWeaponEnabled and kPlayerWeaponAutoCast. Kept here rather than in
  // the weapon shells, which every player's copy of a type shares, so that
  // one player's switch never reaches another player's weapons. Empty until
  // a switch is made.
  std::vector<std::vector<DWORD>> aadwWeaponSwitches;
  // One entry per type of the table; present only for types that carry
  // modifier lists (types with movement in a player's own table).
  std::vector<STypeModifierList> aTypeModifiers;
  std::vector<BYTE> abHasModifiers;
  // The player's finished researches in the order their chains ran (the
  // researched types the game started with first), one entry for each run
  // of finishes of one type in a row: what a loaded game makes again on its
  // new tables, as often and in the order the saved game ran them.
  std::vector<SResearchGrant> aResearchGrants;
  // Whether aResearchGrants was read from a saved game; otherwise the
  // replay of the finished researches takes the types whose state word is
  // 1 (a new game, or a save written without the list).
  bool bResearchGrantsLoaded = false;

  // ---- The scenario set-up of the slot: its slot type (kPlayerType...),
  // display name and set-up record (the race number is iRaceNumber below).
  DWORD dwSlotType = kPlayerTypeInvalid;
  CXxxString strDisplayName;
  SPlayerSetup setup;
  // ---- end of the scenario set-up fields

  // The factor record's three floats: the first scales the harvest work
  // times, the second the carried amounts, the third divides production
  // times.
  float afFactors[3] = {1.0f, 1.0f, 1.0f};
  // The side value (0, 1 or 2; others change nothing).
  BYTE ucSide = 0;
  // The local player's marks of the owner slots whose entities it may
  // select only while it sees them.
  BYTE abOwnerMarks[kPlayerSlotCount] = {};
  // The square bases registered with the player (the buildings standing for
  // it on the map), as entity slot and unique number, in registration order.
  std::vector<SPlayerSquareBase> aSquareBases;

  // The player table's statistics block: 592 bytes and one word, cleared
  // whenever the players' type tables are made.
  static constexpr std::size_t kTypeTableStatisticsSize = 592;
  std::array<BYTE, kTypeTableStatisticsSize> abTypeTableStatistics{};
  DWORD dwTypeTableStatisticsWord = 0;

  // Resources, headroom and statistics of the running game.
  // The race number (0, 1, 2; -1 not chosen): the start units and the
  // race's main building of placed entities follow it.
  LONG iRaceNumber = -1;
  // The four resource amounts, then the two sums the production queues
  // commit and use.
  float afResources[kPlayerResourceCount] = {};
  float afQueuedResources[kPlayerResourceCount] = {};
  float afUsingResources[kPlayerResourceCount] = {};
  // Per resource the harvested amounts: 60 slots of 30 frames.
  CRateMeterPtr apIncome[kPlayerResourceCount];
  // Per headroom kind (race): used, provided and the maximum.
  LONG aiHeadroomUsed[kHeadroomKindCount] = {};
  LONG aiHeadroomProvided[kHeadroomKindCount] = {};
  LONG aiHeadroomMax[kHeadroomKindCount] = {};
  // Harvested amounts per resource (the fifth is unused) and the economy
  // score.
  float afResourceGathered[5] = {};
  float fPoint = 0.0f;
  // The rest of the end-of-game statistics.
  SPlayerStatisticsRecord statistics;
  // Per category 0 to 8 the statistics counters: alive, in production,
  // highest alive, then six sets of five (lost, killed, killed and lost by
  // type class).
  WORD aawCategoryCounters[kPlayerCategoryCount][kCategoryCounterCount] = {};
  // Deaths counted by the Die controller: entities this player killed and
  // heroes of other players among them (the experience its units gained
  // from kills is its statistics history's).
  DWORD dwKills = 0;
  DWORD dwHeroKills = 0;
  // The types of the player's entities that left the game, each once.
  CEntityTypeSet entityTypeSet;

  // Makes the four income meters when they are missing; the release frees
  // them at the end of the game.
  void CreateIncomeMeters();
  void ReleaseIncomeMeters();

  bool IsActive() const { return (dwFlags & kPlayerFlagActive) != 0; }
};

extern SPlayerRecord g_aPlayerRecords[kPlayerSlotCount];

// ---- Scenario set-up: the slot a stored owner of a scenario stands for in
// this game (the identity unless the game start changed it); a slot outside
// 0 .. 14 is returned as it is.
extern BYTE g_aucScenarioSlotMap[kPlayerSlotCount];
BYTE TranslateScenarioSlot(BYTE slot);
// ---- end of the scenario set-up functions

// Slot numbers 0 to 14, every other field cleared.
void ResetPlayerRecords();

// The relation of player a towards player b; kRelationAlly when either id
// lies outside 0 .. 26 or a has no record.
BYTE GetPlayerRelation(int a, int b);
bool IsPlayerEnemyOf(int a, int b);
// Whether the owner gives its vision to the player (false outside the ids).
bool PlayerGivesVision(int owner, int player);

// The per-type counters (15 a type): the entities of the type that stand
// (finished entities owned, research levels done), those under way, the
// highest number that stood at once, all that ever arrived, and the losses
// and kills of the type.
inline constexpr int kTypeCounterAlive = 0;
inline constexpr int kTypeCounterInProduction = 1;
inline constexpr int kTypeCounterHighestAlive = 3;
inline constexpr int kTypeCounterTotal = 4;
inline constexpr int kTypeCounterLost = 9;
inline constexpr int kTypeCounterKilled = 14;
// The losses and kills by relation: the relation index 0-2 (below) is
// added to the first of each; then the own-player counters.
inline constexpr int kTypeCounterLostByRelation = 5;
inline constexpr int kTypeCounterLostOwn = 8;
inline constexpr int kTypeCounterKilledByRelation = 10;
inline constexpr int kTypeCounterKilledOwn = 13;
// A relation code as the kill counters index it: neutral 1, enemy 2,
// every other code 0.
inline int PlayerRelationIndex(BYTE code) { return code == kRelationNeutral ? 1 : code == kRelationEnemy ? 2 : 0; }
// One kill counted in two type rows (15 counters each) by the relation
// index: the victim's loss of that relation and in total, the killer's
// kill of that relation and in total (no killer row: none), and both
// own-player counters when the player killed its own entity.
void CountKillByRelation(WORD* victimRow, WORD* killerRow, int relationIndex, bool self);
// The events the counters follow: a production or a building site begun;
// a production leaving the queue whose product counts by its own creation
// (a unit); a building, research or other product finished; an entity made
// complete; an entity gone; a production given up.
inline constexpr int kTypeEventQueued = 0;
inline constexpr int kTypeEventUnqueued = 1;
inline constexpr int kTypeEventProduced = 2;
inline constexpr int kTypeEventCreated = 3;
inline constexpr int kTypeEventDestroyed = 4;
inline constexpr int kTypeEventCancelled = 5;
// Applies the event to the type's counters: queued raises the count under
// way; unqueued and cancelled lower it; produced moves one from under way to standing;
// created adds one standing; destroyed takes one standing away. An arrival
// also raises the total and the highest count. No count goes below zero;
// other events and types outside the array change nothing.
void CountEntityType(SPlayerRecord& record, int typeIndex, int event);
// A death that counts in the statistics: the owner's type stands once less;
// with a killer player 0 .. 14 the owner's loss and the killer's kill by
// the owner's relation towards the killer (CountKillByRelation), in the
// type's rows and again in the rows of type 0, which hold the totals; the
// killer's kill count and, for a hero type of another owner, its hero kill.
// Slots outside 0 .. 14 are left alone.
// The owner's destruction event and the kill go to the player table's
// statistics as well (the threat type of the kill, 0-3, as the caller saw
// it). The kill and loss rows count only a kill that counts in the
// statistics (KillCountsInStatistics of the type); the kill counts always.
void CountEntityDeath(int owner, int killerPlayer, int typeIndex, bool heroType, int threat = 0,
                      bool killCounted = true);
// Bit 0 of a type's type flags keeps it out of the statistics.
inline constexpr DWORD kTypeFlagNotCounted = 0x1;
// Kills and losses count for types of kinds 1-3 not kept out.
bool KillCountsInStatistics(const SEntityType* type);
// The player table's own statistics of the events above (the entity
// categories, the statistics record and the score), set by the game. The
// counters of this file do not need them; without them nothing more is
// counted.
struct SPlayerStatisticsHooks {
  void (*pfnEntityEvent)(int player, int typeIndex, int event) = nullptr;
  void (*pfnEntityKilled)(int victim, int killer, int typeIndex, int threat) = nullptr;
};
extern SPlayerStatisticsHooks g_PlayerStatisticsHooks;
// CountEntityType, and for the record of a player 0-14 the player table's
// event. A morph's loss of its old type counts in the type rows alone
// (CountEntityType), since the entity stays.
void CountPlayerEntityEvent(SPlayerRecord& record, int typeIndex, int event);
// The colour of an index into the game data's colour table; 0 outside it.
DWORD PlayerColourOfIndex(LONG index);
// While one lives, CountPlayerEntityEvent counts in the type rows alone: an
// entity made again under its id in a new type (a morph) is no new entity
// for the categories, the statistics record or the score.
class CTypeRowsOnlyScope {
 public:
  CTypeRowsOnlyScope();
  ~CTypeRowsOnlyScope();
  CTypeRowsOnlyScope(const CTypeRowsOnlyScope&) = delete;
  CTypeRowsOnlyScope& operator=(const CTypeRowsOnlyScope&) = delete;
};
// Whether the type counts as a hero for the hero-kill counter; the game sets
// the test (none: no type is a hero).
using PFN_ISHEROTYPE = bool (*)(const SEntityType* type);
extern PFN_ISHEROTYPE g_pfnIsHeroType;
bool IsHeroType(const SEntityType* type);
// The counter; 0 outside the array.
WORD GetEntityTypeCount(const SPlayerRecord& record, int typeIndex, int counter);

// Square bases registered with a player: a building registers once (a second
// registration of the same entity changes nothing); dropping answers whether
// the building was registered.
void RegisterPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId);
bool DropPlayerSquareBase(SPlayerRecord& record, WORD slot, DWORD uniqueId);
bool HasPlayerSquareBase(const SPlayerRecord& record, WORD slot, DWORD uniqueId);
