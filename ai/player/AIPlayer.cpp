// The computer player's construction and destruction, and the AI's shared
// globals.
#include "ai/player/AIPlayer.h"
#include "ai/economy/AINearWalks.h"
#include "ai/script/AIServerScript.h"
#include "ai/strategy/AIStrategyCenter.h"

#include <new>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBaseList.h"
#include "ai/chat/AIChat.h"
#include "ai/debug/AIDebugView.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/tactics/AIAutoCast.h"
#include "ai/tactics/AISpellSetUp.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

CAIPlayer* g_pAICurrentPlayer = nullptr;
BYTE g_bAIBusy = 0;
DWORD g_dwAIExceptionCount = 0;
BYTE g_bAIStackLogging = 1;
BYTE g_bAIStackCaptureOnce = 0;
CMeasure* g_apAIMeasures[kAIMeasureCount] = {};

namespace {

const SAIPlayerFacts g_AINoFacts;
const SAIPlayerFacts* g_pAIPlayerFacts = &g_AINoFacts;
const SAIRecordSteps g_AINoRecordSteps;
const SAIRecordSteps* g_pAIRecordSteps = &g_AINoRecordSteps;
PFN_AIGAMETIME g_pfnAIGameTime = nullptr;
CMeasure* g_pAIThinkMeasure = nullptr;

// The measures' names and parents, in the order they are made.
struct SAIMeasureRow {
  const char* pszName;
  int iParent;  // -1: the game control's "AiThink"
};
constexpr SAIMeasureRow kAIMeasureRows[kAIMeasureCount] = {
    {"Engine", -1},           {"Army", eAIMeasureEngine},      {"Micro", eAIMeasureArmy},
    {"Formation", eAIMeasureArmy}, {"Guide", eAIMeasureArmy},  {"Target", eAIMeasureArmy},
    {"MGroup", eAIMeasureEngine}, {"Temp", eAIMeasureEngine},  {"MapThink", eAIMeasureEngine},
    {"WorldThink", eAIMeasureEngine}, {"Eye1", eAIMeasureWorldThink}, {"Eye2", eAIMeasureWorldThink},
    {"Eye3", eAIMeasureWorldThink}, {"Think", -1},
};

// The player's random stream in its own memory.
CSyncRand* AINewRandom(CBlockMemoryControl* memory) {
  void* block = XxxAlloc(sizeof(CSyncRand), XXX_ALLOC_ZEROFILL, "CSyncRand", 0, memory, nullptr);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return new (block) CSyncRand();
}

// A chain in the given memory (null: the default control).
_VElementChain* AINewChain(CMemoryControl* memory) {
  void* block = XxxAlloc(sizeof(_VElementChain), XXX_ALLOC_ZEROFILL, "_VElementChain", 0, memory, nullptr);
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return new (block) _VElementChain();
}

// The draws the player's new stream throws away.
constexpr int kAIRandomDiscards = 100;

// A new player's stream: its start and increment are what the global
// synchronised stream's next draws give (mode 3), read from a copy of it
// that has gone past two draws for every slot before this one, so that
// every slot's stream differs and the game's own draws stay where they are
// (the computer players draw from the global stream only where a decision
// says so).
void AIStartRandomStream(CSyncRand& random, BYTE slot) {
  CSyncRand global = CSyncRand::st_Global;
  for (int i = 0; i < 2 * slot; ++i) global.Next();
  const CSyncRand kept = CSyncRand::st_Global;
  CSyncRand::st_Global = global;
  random.IniMode(3, 0, 0);
  CSyncRand::st_Global = kept;
}

}  // namespace

void AISetPlayerFacts(const SAIPlayerFacts* facts) { g_pAIPlayerFacts = facts != nullptr ? facts : &g_AINoFacts; }
const SAIPlayerFacts& AIGetPlayerFacts() { return *g_pAIPlayerFacts; }
void AISetRecordSteps(const SAIRecordSteps* steps) {
  g_pAIRecordSteps = steps != nullptr ? steps : &g_AINoRecordSteps;
}

bool AIRecordStepsInstalled() { return g_pAIRecordSteps != &g_AINoRecordSteps; }

void AISetGameTimeSource(PFN_AIGAMETIME source) { g_pfnAIGameTime = source; }
void AISetThinkMeasure(CMeasure* measure) { g_pAIThinkMeasure = measure; }
CMeasure* AIGetThinkMeasure() { return g_pAIThinkMeasure; }
void AIStartMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Start();
}
void AIStopMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Stop(1);
}

const char* AIMeasureName(int measure) {
  return measure >= 0 && measure < kAIMeasureCount ? kAIMeasureRows[measure].pszName : "";
}

CAIPlayer::CAIPlayer(int slot, CAIPlayerHolder* holder, CXxxMemStream* stream) {
  // Walks kept for an AI step of other players (of another game) answer
  // nothing of this one's.
  AIForgetNearWalks();
  g_pAICurrentPlayer = this;
  m_ucSlot = static_cast<BYTE>(slot);
  m_bEventsOff = 0;
  g_bAIBusy = 1;
  m_bFirstThink = 1;
  m_bReplayLoaded = 0;
  m_pHolder = holder;
  try {
    Construct(stream);
  } catch (...) {
    Destroy();
    m_ObjectIds.Clear();
    g_bAIBusy = 0;
    if (g_pAICurrentPlayer == this) g_pAICurrentPlayer = nullptr;
    throw;
  }
  m_bThinking = 0;
  g_bAIBusy = 0;
}

void CAIPlayer::Construct(CXxxMemStream* stream) {
  if (m_ucSlot == kSpecialPlayerKindA) {
    CreateMeasures();
    m_dwPlayerKind = kAIPlayerKindMeasures;
  } else {
    m_dwPlayerKind = kAIPlayerKindNormal;
  }
  m_pMemory = CBlockMemoryControl::Create();
  m_pMemory->Init(nullptr, false);
  m_ObjectIds.Init(nullptr);
  // The table's serial counts the tables this process has made: what came
  // before the game (other games, a peer's history) would reach the record.
  // Nothing tells the player's table apart by it, so it carries none.
  m_ObjectIds.serial = 0;
  m_pPlayerRecord = m_ucSlot < kPlayerSlotCount ? &g_aPlayerRecords[m_ucSlot] : nullptr;
  m_dwThinkCount = 0;
  m_pRandom = AINewRandom(m_pMemory);
  AIStartRandomStream(*m_pRandom, m_ucSlot);
  for (int i = 0; i < kAIRandomDiscards; ++i) m_pRandom->Next();
  // The timing part comes with the settings: none. Then the think-node
  // chain; the event and view lists come with their issues; the
  // notification queue in the global memory.
  m_pThinkNodes = AINewChain(m_pMemory);
  m_pNotifications = AINewChain(nullptr);
  AICreateRaceTables(this, m_apRaceRecords);
  m_pTypeInfo = AINew<CAIP_TypeInfo>(this, this);
  // The three race tables, whatever the player's race, and the entity-type
  // information sized to the game's type table. Then the entity records,
  // all zero.
  void* records = XxxAlloc(static_cast<DWORD>(sizeof(SAIEntity) * kAIEntityRecordCount), XXX_ALLOC_ZEROFILL,
                           "SAIEntity", 0, m_pMemory, nullptr);
  if (records == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  // The block is zero-filled: every record is a free record (an aggregate
  // of plain fields, made by the block itself).
  m_pEntityRecords = static_cast<SAIEntity*>(records);
  m_pPower = AINew<CAIP_Power>(this, this);
  m_pWorldUnits = AINew<CAIP_WorldUnits>(this, this);
  m_pSettings = AINew<CAIP_Settings>(this, this);
  // The team part; the military manager of a new game (a loaded player
  // reads its own from the save).
  m_pTeam = AINew<CAIP_Team>(this, this);
  // The ally chat (its state is saved with the holder's record).
  m_pChat = AINew<CAIP_Chat>(this, this);
  // The debug view: its drawing groups and the monitor's text pages (not
  // saved; nothing a decision reads).
  m_pDebugGfx = AINew<CAIP_DebugView>(this, this);
  // The map part: the path planner, the land labelling and the spots.
  (void)AIEnsureMapPart(this);
  // The base list, new or to be read from the stream: every player keeps
  // one for its whole life.
  m_pBaseList = AINew<CAIP_BaseList>(this, this);
  if (stream == nullptr) m_pMilitary = AINew<CAIP_Military>(this, this);
  // The strategy centre draws its roll from the player's own stream (a
  // loaded player reads its centre from the save).
  if (stream == nullptr) m_pStrategyCenter = AINew<CAIStrategyCenter>(this, this);
  // The element lists, the resource manager, the
  // producer list, the military part, the team part, the ally chat, the resource account,
  // the debug graphics, the spell part, the base plan and the strategy
  // centre come with their issues; the spell part's table with it.
  m_dwEventSequence = 0;
  // The spell set-up fills the type information (it is not saved: a loaded
  // player makes it again).
  AISetUpSpells(this, static_cast<CAIP_TypeInfo*>(m_pTypeInfo));
  if (stream != nullptr) Serialize(*stream);
  // The slot-12 player's auto-cast tactic enters the think list itself; a
  // loaded player has it back from its save. Made directly, not by its
  // factory's name: a program links the tactic's object (and so its
  // factory and creator) only when something calls into it.
  if (m_dwPlayerKind == kAIPlayerKindMeasures && stream == nullptr) (void)CAITactics_AutoCast::New(this);
}

CAIPlayer::~CAIPlayer() {
  AIForgetNearWalks();
  try {
    Destroy();
  } catch (...) {
    ++g_dwAIExceptionCount;
    g_bAIStackLogging = 0;
    if (g_dwAIExceptionCount < kAIExceptionLogLimit) {
      XxxLog("AIException ~CAIPlayer");
      XxxLog("Id %d  Name %s", static_cast<int>(m_ucSlot), GetPlayerName());
    }
    // The memory and the id table go all the same.
    ReleaseMemory();
  }
  g_bAIBusy = 0;
  m_ObjectIds.Clear();
  m_ElementOwners.UnlinkAll();
  for (CAILinkChain& chain : m_aListeners) chain.UnlinkAll();
  if (g_pAICurrentPlayer == this) g_pAICurrentPlayer = nullptr;
}

void CAIPlayer::Destroy() {
  m_bEventsOff = 1;
  g_bAIBusy = 1;
  if (m_pNotifications != nullptr) ProcessNotifications();
  ReleaseEvents();
  if (m_pNotifications != nullptr) {
    _VElementChain* queue = m_pNotifications;
    m_pNotifications = nullptr;
    queue->Delete();
  }
  // The script goes with its composition while the player's memory stands.
  if (m_pScript != nullptr) {
    CAIServerScript* script = m_pScript;
    m_pScript = nullptr;
    delete script;
  }
  if (m_pThinkNodes != nullptr) {
    while (_VElement* head = m_pThinkNodes->head) {
      CAIThink* node = dynamic_cast<CAIThink*>(head);
      if (node == nullptr) {
        m_pThinkNodes->Remove(head);
        continue;
      }
      if (node->m_bActive != 0) {
        m_pThinkNodes->Remove(node);
        node->m_bActive = 0;
      }
      node->Delete();
    }
    _VElementChain* chain = m_pThinkNodes;
    m_pThinkNodes = nullptr;
    chain->Delete();
  }
  m_hRushTactic = CXxxObjectHandle();
  m_hCampaignGeneral = CXxxObjectHandle();
  if (m_pEntityRecords != nullptr) {
    for (DWORD i = 0; i < kAIEntityRecordCount; ++i) m_pEntityRecords[i].ReleaseRecord();
    SAIEntity* records = m_pEntityRecords;
    m_pEntityRecords = nullptr;
    XxxFree(records, FALSE);
  }
  m_pFirstBound = m_pLastBound = nullptr;
  // The parts come with their issues and go in the order of the record:
  // the resource manager, the military part, the producer list, the element
  // list, the base list, the expansion part, the second element list, the
  // world part, the team part, the ally chat, the race records, the
  // resource account, the debug graphics, the spell part, the base plan and
  // the strategy centre.
  for (CAIP** part : {&m_pResMgr, &m_pMilitary, &m_pProduction, &m_pWorkers, &m_pBaseList, &m_pExpansion,
                      &m_pWorldUnits, &m_pPower, &m_pTeam, &m_pChat, &m_apRaceRecords[0], &m_apRaceRecords[1],
                      &m_apRaceRecords[2], &m_pProduceCheck, &m_pDebugGfx, &m_pTypeInfo, &m_pBasePlan,
                      &m_pStrategyCenter, &m_pSettings, &m_pNodePool}) {
    CAIP* object = *part;
    *part = nullptr;
    if (object != nullptr) object->Delete();
  }
  if (m_pRandom != nullptr) {
    CSyncRand* random = m_pRandom;
    m_pRandom = nullptr;
    random->~CSyncRand();
    XxxFree(random, FALSE);
  }
  if (m_dwPlayerKind == kAIPlayerKindMeasures) DeleteMeasures();
  ReleaseMemory();
}

void CAIPlayer::ReleaseMemory() {
  // The listener chains and the element owners' chain hold links that lie
  // in objects of this memory (a load that failed leaves such objects
  // undeleted): they let go of them before the memory goes.
  for (CAILinkChain& chain : m_aListeners) chain.UnlinkAll();
  m_ElementOwners.UnlinkAll();
  // An object of this player that no one deleted goes with the memory: it
  // leaves the chain of live objects first.
  for (_VElement* element = g_AIObjectChain.head; element != nullptr;) {
    _VElement* next = element->next;
    auto* registration = static_cast<_InternalVCE*>(element);
    auto* object = dynamic_cast<CAIP*>(registration->owner);
    if (object != nullptr && object->m_pAIPlayer == this) {
      g_AIObjectChain.Remove(element);
      registration->owner = nullptr;
    }
    element = next;
  }
  m_ObjectIds.Clear();
  if (m_pMemory != nullptr) {
    CBlockMemoryControl* memory = m_pMemory;
    m_pMemory = nullptr;
    memory->Release();
  }
}

void CAIPlayer::CreateMeasures() {
  for (int i = 0; i < kAIMeasureCount; ++i) {
    delete g_apAIMeasures[i];
    g_apAIMeasures[i] = nullptr;
  }
  for (int i = 0; i < kAIMeasureCount; ++i) {
    const SAIMeasureRow& row = kAIMeasureRows[i];
    CMeasure* parent = row.iParent < 0 ? g_pAIThinkMeasure : g_apAIMeasures[row.iParent];
    g_apAIMeasures[i] = new CMeasure(row.pszName, parent, 0);
  }
}

void CAIPlayer::DeleteMeasures() {
  // Children first, so that no node outlives its parent's pointer to it.
  for (int i = kAIMeasureCount; i-- > 0;) {
    delete g_apAIMeasures[i];
    g_apAIMeasures[i] = nullptr;
  }
}

const char* CAIPlayer::GetPlayerName() const {
  const SAIPlayerFacts& facts = AIGetPlayerFacts();
  const char* name = facts.pfnName != nullptr ? facts.pfnName(m_ucSlot) : nullptr;
  if (name == nullptr && m_pPlayerRecord != nullptr) name = m_pPlayerRecord->strDisplayName.GetText();
  return name != nullptr ? name : "";
}

SAIEntity* CAIPlayer::GetEntityRecord(const SEntity* entity) const {
  if (entity == nullptr || m_pEntityRecords == nullptr) return nullptr;
  const WORD slot = entity->Id.wId;
  return slot < kAIEntityRecordCount ? &m_pEntityRecords[slot] : nullptr;
}

void CAIPlayer::LinkBoundRecord(SAIEntity* record) {
  if (record == nullptr || record->bBound != 0) return;
  record->pBoundPrev = m_pLastBound;
  record->pBoundNext = nullptr;
  if (m_pLastBound != nullptr)
    m_pLastBound->pBoundNext = record;
  else
    m_pFirstBound = record;
  m_pLastBound = record;
  record->bBound = 1;
}

void CAIPlayer::UnlinkBoundRecord(SAIEntity* record) {
  if (record == nullptr || record->bBound == 0) return;
  if (record->pBoundPrev != nullptr)
    record->pBoundPrev->pBoundNext = record->pBoundNext;
  else
    m_pFirstBound = record->pBoundNext;
  if (record->pBoundNext != nullptr)
    record->pBoundNext->pBoundPrev = record->pBoundPrev;
  else
    m_pLastBound = record->pBoundPrev;
  record->pBoundPrev = record->pBoundNext = nullptr;
  record->bBound = 0;
}

void CAIPlayer::SetUpRecord(SAIEntity& record, SEntity* entity) {
  if (g_pAIRecordSteps->pfnSetUp != nullptr) g_pAIRecordSteps->pfnSetUp(*this, record, entity);
}

void CAIPlayer::UpdateRecord(SAIEntity& record, SEntity* entity) {
  if (g_pAIRecordSteps->pfnUpdate != nullptr) g_pAIRecordSteps->pfnUpdate(*this, record, entity);
}

DWORD AIGameTime() {
  if (g_pfnAIGameTime != nullptr) return g_pfnAIGameTime();
  return AIServerGameTime();
}
