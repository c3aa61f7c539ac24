// The computer player of one slot: its own memory, random stream, object-id
// table and entity records, the parts that make its picture of the world,
// the think nodes that decide what to do, the listener chains and the queue
// of game notifications. The holder of its slot creates it, calls its think
// after every server frame (it thinks on every third) and deletes it at the
// end of the game. Parts that later issues bring are null until then; every
// step that calls a part tests it.
//
// The operations are split by topic: construction and destruction
// (AIPlayer.cpp), the think (AIPlayerThink.cpp), notifications and
// listeners (AIPlayerNotifications.cpp), counts and values
// (AIPlayerCounts.cpp), and the save (AIPlayerSave.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ai/AIOrder.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "core/objects/XxxObjectIdTable.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Types.h"

class CAIEventLink;
class CAIP;
class CAIPlan_Build;
class CAIPlan_Produce;
class CAIPlayerHolder;
class CAIServerScript;
class CAIThink;
class CBlockMemoryControl;
class CmdBase;
struct Complexid;
struct MapPos;
class CMeasure;
class CSvMsg_1Entity1Param;
class CXxxMemStream;
struct SAIEntityRef;
struct SEntity;
struct SEntityType;
struct SPlayerRecord;

// The computer player's modes.
inline constexpr DWORD kAIModeSelfDriven = 1;
inline constexpr DWORD kAIModeScenarioDriven = 2;
// The player kinds: the player of slot 12 owns the AI's measure nodes.
inline constexpr DWORD kAIPlayerKindNormal = 1;
inline constexpr DWORD kAIPlayerKindMeasures = 2;
// The notification codes of an entity notification.
inline constexpr LONG kAINotifyCreated = 1;
inline constexpr LONG kAINotifyRemoved = 2;
inline constexpr LONG kAINotifyChanged = 11;
// The listener chains: 0 entity reports (code 5), 1 new bases and armies,
// 2 to 6 codes 6 to 10, 7 callback records.
inline constexpr int kAIListenerChains = 8;
inline constexpr int kAIListenerReports = 0;
inline constexpr int kAIListenerNewBase = 1;
inline constexpr int kAIListenerCallbacks = 7;
// The debug flag value that shows the power blocks.
inline constexpr DWORD kAIDebugPowerBlocks = 2;
// The relations kept towards slots 0 to 11.
inline constexpr int kAIRelationSlots = 12;
// The entity records: one per slot of the entity table.
inline constexpr DWORD kAIEntityRecordCount = 16000;

// The AI's measure nodes, in the order the player of slot 12 makes them.
enum EAIMeasure : int {
  eAIMeasureEngine = 0,
  eAIMeasureArmy,
  eAIMeasureMicro,
  eAIMeasureFormation,
  eAIMeasureGuide,
  eAIMeasureTarget,
  eAIMeasureMGroup,
  eAIMeasureTemp,
  eAIMeasureMapThink,
  eAIMeasureWorldThink,
  eAIMeasureEye1,
  eAIMeasureEye2,
  eAIMeasureEye3,
  eAIMeasureThink,
  kAIMeasureCount
};
extern CMeasure* g_apAIMeasures[kAIMeasureCount];
const char* AIMeasureName(int measure);

// What the player takes of its slot's player in the game (the player
// table lies above the AI): the game installs it; without it every answer
// is neutral (difficulty 2, nation 0, no name, no team melee, no
// multiple-instance run).
struct SAIPlayerFacts {
  LONG (*pfnDifficulty)(int slot) = nullptr;
  LONG (*pfnNationId)(int slot) = nullptr;
  const char* (*pfnName)(int slot) = nullptr;
  bool (*pfnIsTeamMelee)() = nullptr;
  bool (*pfnIsMultipleInstance)() = nullptr;
};
void AISetPlayerFacts(const SAIPlayerFacts* facts);
const SAIPlayerFacts& AIGetPlayerFacts();

// The steps of an entity record that the element set-up brings (binding,
// setting up and updating a record for its entity): none until then; the
// tests count them.
struct SAIRecordSteps {
  void (*pfnSetUp)(CAIPlayer& player, SAIEntity& record, SEntity* entity) = nullptr;
  void (*pfnUpdate)(CAIPlayer& player, SAIEntity& record, SEntity* entity) = nullptr;
};
void AISetRecordSteps(const SAIRecordSteps* steps);
// Some steps are installed (the game's or a test's own).
bool AIRecordStepsInstalled();

// The settings part's factor that turns trigger times into AI clock values
// and its four switches, as one record.
struct SAITimeFactor {
  float fFactor = 1.0f;
  BYTE abSwitches[4] = {0, 0, 0, 0};
};

class CAIPlayer {
 public:
  // The units that died since the last think lose their mover and
  // world-unit elements, as a loaded game's set-up gives them none: a unit
  // dying between two thinks leaves its block, its army and the world units
  // at the same think in a running and in a continued game.
  void UpdateDeadRecords();
  // The mover and world-unit elements of a dead entity's current record go.
  static void VisitDeadEntity(SEntity* entity, void* context);
  // Builds the player (a null stream: a new game; else the stream stands at
  // the player's saved state, which is read at the end). An exception
  // releases what was built.
  CAIPlayer(int slot, CAIPlayerHolder* holder, CXxxMemStream* stream);
  CAIPlayer(const CAIPlayer&) = delete;
  CAIPlayer& operator=(const CAIPlayer&) = delete;
  ~CAIPlayer();

  // One AI think: only on server frames that are not 0 and divisible by 3,
  // never while the chess scenario runs.
  void Think();
  // Saves (modes 1 and 2) or loads (0 and 3) the player's state.
  void Serialize(CXxxMemStream& stream);

  // ---- Random numbers from the player's own synchronised stream.
  DWORD Random(DWORD n);
  float RandomFloat(float low, float high);

  // ---- Listener chains and think nodes.
  void AddListener(int chain, CAIEventLink* link);
  void RemoveListener(int chain, CAIEventLink* link);
  const CAILinkChain& GetListeners(int chain) const { return m_aListeners[chain]; }
  void AddThinkNode(CAIThink* node);
  void RemoveThinkNode(CAIThink* node);
  // The first think node of that class name (case-sensitive); null.
  CAIThink* FindThinkNode(const char* className) const;
  const _VElementChain* GetThinkNodes() const { return m_pThinkNodes; }
  // A new base: OnNewBase of listener chain 1 (and the script's base
  // tactics, which come with the base defence).
  void OnNewBase(CXxxObjectHandle base);
  void OnNewArmy(CXxxObjectHandle army);
  // The callback of every record of listener chain 7.
  void CallListeners(void* data);
  // The notification queue: appends (the player owns it from then on).
  void QueueNotification(CSvMsg_1Entity1Param* notification);
  const _VElementChain* GetNotifications() const { return m_pNotifications; }
  void ProcessNotifications();

  // ---- Values.
  // round(factor * (minutes * 60000 + seconds * 1000) - 0.5) with the
  // system's round-down, and the same as a float.
  LONG GetTimeValue(LONG minutes, LONG seconds) const;
  float GetTimeValueFloat(LONG minutes, LONG seconds) const;
  // Own entities of the type (the first counter of the slot's count table)
  // and the think nodes that have it for their goal; the think nodes alone.
  WORD CountOwned(int typeIndex) const;
  WORD CountOwned(const SEntityType* type) const;
  WORD CountOwnedGoals(const SEntityType* type) const;
  // The think nodes, for counts over many types: CountOwnedGoals among
  // them, and CountOwned with the goals already counted.
  std::vector<const CAIThink*> GetThinkNodeList() const;
  // An element of the think chain as its node: AddThinkNode and the saved
  // game's reader put nothing else in the chain.
  static CAIThink* ThinkNodeOf(_VElement* element);
  static WORD CountGoalsAmong(const std::vector<const CAIThink*>& nodes, const SEntityType* type);
  WORD CountOwnedWithGoals(const SEntityType* type, WORD goals) const;
  // The supply of the player's race: provided (with the positive supply of
  // the think nodes' goal types when asked), used (with their negative
  // supply), and free (never below 0).
  LONG GetCapacity(bool withRequests) const;
  LONG GetUsedCapacity() const;
  LONG GetFreeCapacity(bool withRequests) const;
  // For every slot hostile towards this player: the first counter of the
  // type, and the second (under way) too unless ownedOnly.
  DWORD CountHostileOfType(const SEntityType* type, bool ownedOnly) const;
  bool AcceptsEntity(const SEntity* entity) const { return true; }
  // Own live, complete entities of the entity's type (not removed).
  DWORD CountCompletedOfType(const SEntity* entity) const;

  // ---- Accessors.
  BYTE GetSlot() const { return m_ucSlot; }
  BYTE GetRace() const { return m_ucRace; }
  DWORD GetMode() const { return m_dwMode; }
  void SetMode(DWORD mode) { m_dwMode = mode; }
  DWORD GetSituation() const { return m_dwSituation; }
  DWORD GetThinkCount() const { return m_dwThinkCount; }
  DWORD GetClock() const { return m_dwClock; }
  DWORD GetThinkTime() const { return m_dwThinkTime; }
  DWORD GetPlayerKind() const { return m_dwPlayerKind; }
  DWORD GetEventSequence() const { return m_dwEventSequence; }
  void SetEventSequence(DWORD value) { m_dwEventSequence = value; }
  DWORD TakeNextEventSequence() { return ++m_dwEventSequence; }
  bool IsThinking() const { return m_bThinking != 0; }
  bool IsFirstThink() const { return m_bFirstThink != 0; }
  bool IsReplayLoaded() const { return m_bReplayLoaded != 0; }
  bool AreEventsOff() const { return m_bEventsOff != 0; }
  const DWORD* GetClockPointer() const { return &m_dwClock; }
  const BYTE* GetThinkingPointer() const { return &m_bThinking; }
  CBlockMemoryControl* GetMemory() const { return m_pMemory; }
  CXxxObjectIdTable& GetObjectIdTable() { return m_ObjectIds; }
  const CXxxObjectIdTable& GetObjectIdTable() const { return m_ObjectIds; }
  CXxxMemStream* GetCurrentArchive() const { return m_pCurrentArchive; }
  SPlayerRecord* GetPlayerRecord() const { return m_pPlayerRecord; }
  CAIPlayerHolder* GetHolder() const { return m_pHolder; }
  const char* GetPlayerName() const;
  SAIEntity* GetEntityRecords() const { return m_pEntityRecords; }
  // The record of the entity's slot; null for a null entity.
  SAIEntity* GetEntityRecord(const SEntity* entity) const;
  const CSyncRand* GetRandomStream() const { return m_pRandom; }
  CSyncRand* GetRandomStream() { return m_pRandom; }
  const BYTE* GetRelations() const { return m_aucRelations; }
  // The settings part's factor and switches (the defaults without it).
  SAITimeFactor GetTimeFactor() const;
  // The player runs by itself (it is not driven by a scenario).
  bool IsRunning() const { return m_dwMode == kAIModeSelfDriven; }
  bool IsSuspended() const { return m_bSuspended != 0; }
  void SetSuspended(bool on) { m_bSuspended = on ? 1 : 0; }
  DWORD GetDebugFlags() const { return m_dwDebugFlags; }
  void SetDebugFlags(DWORD flags) { m_dwDebugFlags = flags; }
  DWORD GetPassStamp() const { return m_dwPassStamp; }
  DWORD GetFrameNumber() const { return m_dwFrame; }
  // The element owners' chain (the parts that keep elements).
  _VElementChain& GetElementOwners() { return m_ElementOwners; }
  // The pool of the records' extra data nodes (the player's own).
  CAIExtraNodePool& GetExtraNodePool() { return m_ExtraNodes; }
  // The chain of bound records, first bound first.
  SAIEntity* GetFirstBoundRecord() const { return m_pFirstBound; }
  void LinkBoundRecord(SAIEntity* record);
  void UnlinkBoundRecord(SAIEntity* record);
  // The parts (null until their issue brings them).
  CAIP* GetResMgr() const { return m_pResMgr; }
  CAIP* GetBaseList() const { return m_pBaseList; }
  CAIP* GetMilitary() const { return m_pMilitary; }
  CAIP* GetLandMap() const { return m_pExpansion; }
  CAIP* GetStrategyCenter() const { return m_pStrategyCenter; }
  CAIP* GetRaceRecord(int race) const { return race >= 0 && race < 3 ? m_apRaceRecords[race] : nullptr; }
  CAIThink* GetRushTactic() const;
  CAIThink* GetCampaignGeneral() const;
  // The entry of the race record that names its race's key type: none
  // until the race records come.
  const SEntityType* GetRaceKeyType(int race) const;
  // A race strategy was created (or a script took the strategy's place).
  bool HasStrategy() const { return m_bStrategyStarted != 0; }

  // ---- AI events: the orders of the player's units. Each raising form
  // builds its event, appends it to the event list with the next event
  // sequence number, puts a clone into each receiver's inbox (the group
  // order has none) and queues its command through the holder; it answers
  // the event, or null when none was raised. While the events-off byte is
  // set the rally, self-kill, aggression, garrison, ungarrison and
  // unit-mode orders are not raised; while the player is suspended neither
  // are the aggression and unit-mode orders.
  CAIOrder* RaiseEvent(std::unique_ptr<CAIOrder> event, SAIEntity* receiver, SAIEntity* second);
  // Kind 1, only for a unit with unit data (its unit element takes a).
  CAIOrder* OrderHarvest(SEntity* worker, SEntity* source, BYTE a, BYTE b);
  CAIOrder* RaiseProduce(SEntity* producer, DWORD typeUniqueId, IAIOrderOwner* owner);
  // Kind 3: at the site entity when one is given, else at the position.
  CAIOrder* OrderBuild(SEntity* worker, WORD typeIndex, const MapPos& at, SEntity* site, LONG variantRange,
                       IAIOrderOwner* owner);
  CAIOrder* RaiseSetRally(SEntity* producer, const MapPos& at);
  // Kind 6 (the player's list only): the facing is kAINoFacing without
  // withFacing.
  CAIOrder* OrderMove(const CEntityRefArray& units, const Complexid& target, bool withFacing, float facing,
                      BYTE holdFire, IAIOrderOwner* owner);
  CAIOrder* RaiseSelfKill(SEntity* unit);
  CAIOrder* RaiseStop(SEntity* unit);
  // Kind 9: only for a living unit with a valid id and a record of this
  // player.
  CAIOrder* QueueAggression(SEntity* unit, BYTE value);
  // Kind 10 (its unit element takes the clock first) and kind 11.
  CAIOrder* OrderGarrison(SEntity* unit, SEntity* host);
  CAIOrder* OrderUnload(SEntity* transporter);
  CAIOrder* QueueUnitMode(SEntity* unit, BYTE a, BYTE b, BYTE c);
  // Kind 13: the weapon index, the order flags and whether it names a
  // target.
  CAIOrder* QueueUnitOrder(SEntity* unit, const Complexid& target, DWORD first, DWORD second, BYTE flag);
  // A worker into a shelter: its builder lets its work go first when busy,
  // its shelter time is set and a garrison order is queued. Out again: the
  // shelter time is cleared and the worker is ordered out (an unload order
  // of the worker).
  CAIOrder* SendIntoShelter(SEntity* worker, SEntity* shelter);
  CAIOrder* OrderOutOfShelter(SEntity* worker);
  // The worker goes back to the pool of idle workers: an idle-worker
  // reference joins its record's list (none more while one is there).
  // Null for an entity without a record of this player.
  SAIEntityRef* ReturnToIdlePool(SEntity* worker);
  // Ends a reference by its kind (a build assignment's end goes to its
  // plan) and frees it.
  void ReleaseReference(SAIEntityRef* ref);
  // The number of the next registered reference.
  DWORD TakeNextReferenceNumber() { return ++m_dwReferenceNumber; }
  // The game server executed a command of this player (through the holder).
  void OnEventExecuted(const CmdBase& command);
  // Every done event is handed to its receivers (but a group order) and
  // freed with its clones.
  void RetireEvents();
  CAIOrder* FindEvent(DWORD sequence) const;
  const CAIOrderPool& GetEvents() const { return m_Events; }
  // The record bound to that entity; null.
  SAIEntity* GetBoundRecord(const SEntity* entity) const;

  // ---- The economy's plans (ai/economy/AIPlanCreate.cpp). A new building
  // plan (see CAIPlan_Build) joins the think nodes; a new production plan
  // too, and answers null when it ended at once (a bound plan whose
  // producer is gone).
  CAIPlan_Build* NewBuildPlan(BYTE attribute, BYTE placementMode, const MapPos& site, const SEntityType* type,
                              CAIP* base, DWORD limitBefore, DWORD limitConstruction, DWORD lossLimitBefore,
                              DWORD lossLimitAfter, DWORD flags, CAIP* owner);
  CAIPlan_Produce* NewProducePlan(const SEntityType* type, CAIP* owner, DWORD flags, SAIEntity* producer);
  // A building whose plan gave it up stays with its base; nothing more.
  void OnAbandonedBuilding(SAIEntity* building);

  // ---- Steps of the think (public for the holder and the tests).
  void PreThink();
  void UpdateSituation();
  void UpdateRelations();
  void ChooseRace();
  void StartStrategy();
  // The slot's script when one is named (following at most 8 redirects),
  // else the race's skirmish tactic (none while the race tactics are off).
  void InitStrategy();
  CAIServerScript* GetScript() const { return m_pScript; }
  void RunThinkNodes();
  void RunNewElementSteps();
  // The power blocks of every world on the power part's debug element.
  void ShowPowerBlocks();

 private:
  friend class CAIPlayerHolder;
  void Construct(CXxxMemStream* stream);
  void Destroy();
  void ReleaseMemory();
  void CreateMeasures();
  void DeleteMeasures();
  void InitTimeFactor();
  // The entity-record steps of the element set-up.
  void SetUpRecord(SAIEntity& record, SEntity* entity);
  void UpdateRecord(SAIEntity& record, SEntity* entity);
  void GiveEveryEntityItsRecord();
  // Counts an exception of the think: its log lines while below 100.
  void OnThinkException();
  // Counts an exception of the debug step (no log lines).
  void OnDebugException();
  void CallListenerChain(int chain, const std::function<void(CAIThink&)>& call);
  void WalkListeners(int chain, const std::function<void(CAIThink&, CAIEventLink&)>& call);
  // Save parts.
  void SerializePart(CXxxMemStream& stream, CAIP*& part, const char* className);
  void SerializeThinkNodes(CXxxMemStream& stream);
  void SerializeNotifications(CXxxMemStream& stream);
  void SerializeAdditions(CXxxMemStream& stream);
  void SerializeListenerOrder(CXxxMemStream& stream);
  void SerializeBoundRecords(CXxxMemStream& stream);
  // A byte 1 and the builder element's links for a record with one, else 0.
  void SerializeBuilderLinks(CXxxMemStream& stream, SAIEntity& record);
  void SerializeEvents(CXxxMemStream& stream);
  void SerializeEventFields(CXxxMemStream& stream, CAIOrder& event);
  void SerializeReceiver(CXxxMemStream& stream, SAIEntityHandle& handle);
  void SendEvent(const CAIOrder& event);
  void ReleaseEventClones(const CAIOrder& event);
  void ReleaseEvents();

 public:
  // ---- Fields, in the order of the player's record.
  // The campaign general tactic (it stores itself here when made).
  CXxxObjectHandle m_hCampaignGeneral;
  DWORD m_dwThinkCount = 0;
  DWORD m_dwMode = 0;
  DWORD m_dwSituation = 0;
  BYTE m_bThinking = 0;
  _VElement* m_pElementOwnerCursor = nullptr;
  CBlockMemoryControl* m_pMemory = nullptr;
  BYTE m_ucSlot = 0;
  BYTE m_ucRace = 0;
  DWORD m_dwEventSequence = 0;
  DWORD m_dwThinkTime = 0;
  DWORD m_dwClock = 0;
  SPlayerRecord* m_pPlayerRecord = nullptr;
  CAIPlayerHolder* m_pHolder = nullptr;
  SAIEntity* m_pEntityRecords = nullptr;
  CAIP* m_pResMgr = nullptr;
  CAIP* m_pProduction = nullptr;
  CAIP* m_pWorkers = nullptr;
  CAIP* m_pBaseList = nullptr;
  CAIP* m_pMilitary = nullptr;
  CAIP* m_pExpansion = nullptr;
  CAIP* m_pPower = nullptr;
  CAIP* m_pWorldUnits = nullptr;
  CAIP* m_pSettings = nullptr;
  CAIP* m_pTeam = nullptr;
  CAIP* m_pChat = nullptr;
  CAIP* m_pDebugGfx = nullptr;
  CAIP* m_apRaceRecords[3] = {nullptr, nullptr, nullptr};
  CAIP* m_pBasePlan = nullptr;
  CAIP* m_pTypeInfo = nullptr;
  CAIP* m_pProduceCheck = nullptr;
  CAIP* m_pNodePool = nullptr;
  _VElementChain* m_pThinkNodes = nullptr;
  // The event list comes with the AI events.
  void* m_pEventList = nullptr;
  _VElementChain* m_pNotifications = nullptr;
  // The chain of records that hold extra data comes with the entity views.
  void* m_pViewList = nullptr;
  CAIP* m_pStrategyCenter = nullptr;
  // The built-in script the player follows in place of a race strategy
  // (owned; null without one).
  CAIServerScript* m_pScript = nullptr;
  CAILinkChain m_aListeners[kAIListenerChains];
  CAILinkChain m_ElementOwners;
  DWORD m_dwPlayerKind = kAIPlayerKindNormal;
  CXxxObjectIdTable m_ObjectIds;
  CSyncRand* m_pRandom = nullptr;
  CXxxMemStream* m_pCurrentArchive = nullptr;
  // The rush tactic of a multiple-instance run.
  CXxxObjectHandle m_hRushTactic;
  BYTE m_aucRelations[kAIRelationSlots] = {};
  BYTE m_bFirstThink = 1;
  BYTE m_bReplayLoaded = 0;
  BYTE m_bEventsOff = 0;
  // ---- What the tactics read beside (kept and saved).
  DWORD m_dwPassStamp = 0;
  DWORD m_dwFrame = 0;
  BYTE m_bSuspended = 0;
  DWORD m_dwDebugFlags = 0;
  // The unit sets come with the AI unit queries: their chain is empty.
  DWORD m_dwUnitSets = 0;
  SAIEntity* m_pFirstBound = nullptr;
  SAIEntity* m_pLastBound = nullptr;
  BYTE m_bStrategyStarted = 0;
  // The numbers the registered references took.
  DWORD m_dwReferenceNumber = 0;
  // Set by a think run that counted its node's exception, so that the
  // think's guard does not count it again.
  bool m_bExceptionCountedByNode = false;
  // Ground distances of campaign places that could not be computed (not
  // saved; read by no decision).
  DWORD m_dwGroundDistanceFailures = 0;

 private:
  CAIExtraNodePool m_ExtraNodes;
  // The event list, in raising order.
  CAIOrderPool m_Events;
  // The scratch arrays of the walks: they grow and keep their room.
  std::vector<CXxxObjectHandle> m_ThinkSnapshot;
  // While loading: the pointers read before their objects.
  std::vector<std::pair<CXxxObjectHandle, std::function<void(CAIP*)>>> m_PendingPointers;
  friend void SerializeObjectPointerOf(CXxxMemStream&, CAIP*, const std::function<void(CAIP*)>&);
};

// ---- The AI's shared globals.
// The player that constructs, thinks or loads; AI objects without an
// owner of their own take it.
extern CAIPlayer* g_pAICurrentPlayer;
// 1 while any computer player constructs, thinks or is destroyed.
extern BYTE g_bAIBusy;
// The exceptions caught in AI code since the game's player set-up.
extern DWORD g_dwAIExceptionCount;
// The AI's stack-logging byte (1 lets a translated system exception log its
// stack) and the one-shot stack capture byte.
extern BYTE g_bAIStackLogging;
extern BYTE g_bAIStackCaptureOnce;
// Exceptions logged in full at most: the 100th and later are counted
// silently.
inline constexpr DWORD kAIExceptionLogLimit = 100;

// Where the AI reads the game time (ms) and the measure its "AiThink" step
// runs under (the game control's); tests may set their own game time.
using PFN_AIGAMETIME = DWORD (*)();
void AISetGameTimeSource(PFN_AIGAMETIME source);
DWORD AIGameTime();
void AISetThinkMeasure(CMeasure* measure);
CMeasure* AIGetThinkMeasure();
// Starts and stops a measure node; nothing for none.
void AIStartMeasure(CMeasure* measure);
void AIStopMeasure(CMeasure* measure);

// Starts one of the AI's measure nodes and stops it when the scope ends
// (also by an exception).
class CAIMeasureScope {
 public:
  explicit CAIMeasureScope(int measure) : m_pMeasure(g_apAIMeasures[measure]) { AIStartMeasure(m_pMeasure); }
  ~CAIMeasureScope() { AIStopMeasure(m_pMeasure); }
  CAIMeasureScope(const CAIMeasureScope&) = delete;
  CAIMeasureScope& operator=(const CAIMeasureScope&) = delete;

 private:
  CMeasure* m_pMeasure;
};
