// The computer player's saved state: its record in the "AI" entry of a
// saved game (docs/ai-formats.md, "The computer players' entry"). The laid-out
// fields come first, each part of the state between check words; what a
// later think reads beside them follows, so that a game saved at any frame
// and continued plays as the uninterrupted one.
#include <cstring>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AISettings.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AIEventLink.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AISpellType.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIWorkers.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/entities/EntityManager.h"

namespace {

// A byte that holds a flag: 0 or 1.
void AISaveFlag(CXxxMemStream& stream, BYTE& flag) {
  SerializeValue(stream, flag);
  if (!stream.IsSaving() && flag > 1) throw CXxxException(XXX_E_BADFORMAT);
}

// The class id of a chain's own record, checked when read.
void AISaveChainId(CXxxMemStream& stream, const _VElementChain& chain) {
  if (stream.IsSaving()) {
    chain.SaveClassId(stream);
    return;
  }
  static CVirtualClassType* const s_pChainType = XxxFindVirtualClassType("_VElementChain");
  const DWORD id = XxxReadDword(stream);
  if (s_pChainType == nullptr || id != s_pChainType->GetIndex()) throw CXxxException(XXX_E_BADFORMAT);
}

// The most listeners one chain of a save may name.
constexpr DWORD kAISavedListenerLimit = 1u << 20;

}  // namespace

void CAIPlayer::Serialize(CXxxMemStream& stream) {
  CXxxMemStream* keptArchive = m_pCurrentArchive;
  m_pCurrentArchive = &stream;
  AISetStreamPlayer(&stream, this);
  CAIPlayer* keptCurrent = g_pAICurrentPlayer;
  g_pAICurrentPlayer = this;
  const bool loading = !stream.IsSaving();
  try {
    WriteCheckWord(stream);
    SerializeValue(stream, m_dwThinkCount);
    SerializeValue(stream, m_dwMode);
    SerializeValue(stream, m_dwSituation);
    SerializeValue(stream, m_dwEventSequence);
    SerializeValue(stream, m_dwThinkTime);
    SerializeValue(stream, m_dwClock);
    SerializeValue(stream, m_ucRace);
    if (loading && (m_dwMode > kAIModeScenarioDriven || m_dwSituation > 3))
      throw CXxxException(XXX_E_BADFORMAT);
    m_ObjectIds.SerializeCounters(stream);
    if (loading && m_ObjectIds.serial != 0) throw CXxxException(XXX_E_BADFORMAT);
    const DWORD savedNextId = m_ObjectIds.nextId;
    if (stream.GetMode() == CXxxMemStream::kModeReadCreate) {
      m_bReplayLoaded = 1;
      GiveEveryEntityItsRecord();
      RunNewElementSteps();
    }
    // The base list is no registered class: its record stands in its place
    // without a class id (every player has one).
    if (CAIP_BaseList* bases = AIGetBaseList(this)) {
      bases->SaveLoad(stream);
    } else if (stream.IsSaving()) {
      XxxWriteDword(stream, XXX_NULL_CLASS_ID);
    } else if (XxxReadDword(stream) != XXX_NULL_CLASS_ID) {
      throw CXxxException(XXX_E_BADFORMAT);
    }
    SerializePart(stream, m_pMilitary, "CAIP_Military");
    SerializePart(stream, m_pStrategyCenter, "CAIStrategyCenter");
    SerializePart(stream, m_pResMgr, "CAIP_ResMgr");
    WriteCheckWord(stream);
    SerializeThinkNodes(stream);
    WriteCheckWord(stream);
    SerializeNotifications(stream);
    SerializeEvents(stream);
    WriteCheckWord(stream);
    SerializeAdditions(stream);
    WriteCheckWord(stream);
    if (loading) {
      // Pointers read before their objects follow them now.
      for (auto& [handle, assign] : m_PendingPointers) assign(AIObjectOf(handle));
      m_PendingPointers.clear();
      // Each object read took an id below the saved next id; new ids go on
      // from there, as in the game that was saved.
      m_ObjectIds.nextId = savedNextId;
    }
  } catch (...) {
    m_PendingPointers.clear();
    AISetStreamPlayer(nullptr, nullptr);
    m_pCurrentArchive = keptArchive;
    g_pAICurrentPlayer = keptCurrent;
    throw;
  }
  AISetStreamPlayer(keptArchive, keptArchive != nullptr ? this : nullptr);
  m_pCurrentArchive = keptArchive;
  g_pAICurrentPlayer = keptCurrent;
}

void CAIPlayer::SerializePart(CXxxMemStream& stream, CAIP*& part, const char* className) {
  if (stream.IsSaving()) {
    if (part != nullptr)
      part->Serialize(stream);
    else
      XxxWriteDword(stream, XXX_NULL_CLASS_ID);
    return;
  }
  const DWORD id = XxxReadDword(stream);
  if (id == XXX_NULL_CLASS_ID) return;
  CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(id);
  if (type == nullptr || type->creator == nullptr || std::strcmp(type->name, className) != 0)
    throw CXxxException(XXX_E_BADFORMAT);
  _VirtualStruct* object = type->creator(stream);
  CAIP* loaded = dynamic_cast<CAIP*>(object);
  if (loaded == nullptr) {
    if (object != nullptr) object->Delete();
    throw CXxxException(XXX_E_BADFORMAT);
  }
  if (part != nullptr) part->Delete();
  part = loaded;
}

namespace {

// A chain of the player's state: its own class id, the count and each
// element (its class id and record). Read, every element is made by its
// class's creator as a T (each taking at least entryBytes) and handed to
// take, which appends it or refuses it (then deleted).
// Saving passes over the elements that saved is false for (they are not
// part of a saved game).
template <typename T, typename F, typename S = bool (*)(const _VElement*)>
void AISaveChain(CXxxMemStream& stream, _VElementChain& chain, DWORD entryBytes, F&& take,
                 S saved = [](const _VElement*) { return true; }) {
  AISaveChainId(stream, chain);
  if (stream.IsSaving()) {
    DWORD count = 0;
    for (_VElement* element = chain.head; element != nullptr; element = element->next)
      if (saved(element)) ++count;
    XxxWriteDword(stream, count);
    for (_VElement* element = chain.head; element != nullptr; element = element->next)
      if (saved(element)) element->Serialize(stream);
    return;
  }
  const DWORD count = AISerializeCount(stream, 0, kAIEntityRecordCount * 64u, entryBytes);
  for (DWORD i = 0; i < count; ++i) {
    T* element = CVirtualClassType::LoadObjectAs<T>(stream);
    if (element == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    take(element);
  }
}

}  // namespace

void CAIPlayer::SerializeThinkNodes(CXxxMemStream& stream) {
  // Every node takes at least its class id.
  AISaveChain<CAIThink>(stream, *m_pThinkNodes, 4, [&](CAIThink* node) {
    // A node of the chain is this player's and says it is in the chain.
    if (node->GetAIPlayer() != this || node->m_bActive != 1) {
      node->m_bActive = 0;
      node->Delete();
      throw CXxxException(XXX_E_BADFORMAT);
    }
    m_pThinkNodes->AddTail(node);
  }, [](const _VElement* element) {
    // A node that lives only while a game runs (the watch of a cast) is
    // not saved.
    const auto* node = dynamic_cast<const CAIThink*>(element);
    return node == nullptr || node->IsSavedWithGame();
  });
}

void CAIPlayer::SerializeNotifications(CXxxMemStream& stream) {
  AISaveChain<CSvMsg_1Entity1Param>(stream, *m_pNotifications, kSvMsgRecordSize,
                                    [&](CSvMsg_1Entity1Param* notification) { m_pNotifications->AddTail(notification); });
}

void CAIPlayer::SerializeAdditions(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  DWORD pointer = m_pRandom != nullptr ? m_pRandom->m_dwPointer : 0;
  DWORD increment = m_pRandom != nullptr ? m_pRandom->m_dwIncrement : 0;
  SerializeValue(stream, pointer);
  SerializeValue(stream, increment);
  if (loading && m_pRandom != nullptr) {
    // A stream the table can walk.
    if (m_pRandom->HasTable() &&
        (pointer >= m_pRandom->m_dwCount || increment == 0 || increment > CSyncRand::kMaxIncrement))
      throw CXxxException(XXX_E_BADFORMAT);
    m_pRandom->m_dwPointer = pointer;
    m_pRandom->m_dwIncrement = increment;
  }
  for (BYTE& relation : m_aucRelations) {
    SerializeValue(stream, relation);
    if (loading && relation > 2) throw CXxxException(XXX_E_BADFORMAT);
  }
  AISaveFlag(stream, m_bFirstThink);
  AISaveFlag(stream, m_bStrategyStarted);
  // The produce check holds nothing of its own, but whether it has been
  // made changes what the production's queries answer: a loaded player has
  // it when the saving one had it (an entry before version 4 holds no byte
  // and makes none).
  if (!loading || AIEntryReadVersion() == kAIEntryVersion) {
    BYTE produceCheck = AIGetProduceCheck(this) != nullptr ? 1 : 0;
    AISaveFlag(stream, produceCheck);
    if (loading && produceCheck != 0) AIEnsureProduceCheck(this);
  }
  SerializeValue(stream, m_dwPassStamp);
  SerializeValue(stream, m_dwFrame);
  AISaveFlag(stream, m_bSuspended);
  SerializeValue(stream, m_dwDebugFlags);
  // The settings as they stand (a loaded player keeps the saved game's).
  if (CAIP_Settings* settings = AIGetSettings(this)) {
    SerializeValue(stream, settings->m_fTimeFactor);
    for (BYTE* flag : {&settings->m_bAggressiveOthers, &settings->m_bAggressiveFighters, &settings->m_bRetreatWounded,
                       &settings->m_bRotateSpells})
      AISaveFlag(stream, *flag);
  } else {
    SAITimeFactor none;
    SerializeValue(stream, none.fFactor);
    for (BYTE& flag : none.abSwitches) AISaveFlag(stream, flag);
  }
  SerializeReference(stream, m_hCampaignGeneral);
  SerializeReference(stream, m_hRushTactic);
  SerializeListenerOrder(stream);
  // The unit sets come with the AI unit queries: none is saved.
  DWORD unitSets = m_dwUnitSets;
  SerializeValue(stream, unitSets);
  if (loading && unitSets != 0) throw CXxxException(XXX_E_BADFORMAT);
  SerializeBoundRecords(stream);
  // The power part: its timer, lists and applied copies (the grids are
  // rebuilt from them).
  if (CAIP_Power* power = AIGetPowerPart(this)) power->SerializeState(stream);
  // The team part's fields and timer.
  if (CAIP_Team* team = AIGetTeam(this)) team->SerializeState(stream);
  // The worker part's penalty, place-found flag and timer.
  CAIP_Workers::SerializeTail(stream, this);
  // The production part's step timer.
  CAIP_Production::SerializeTail(stream, this);
  // The map part's lands, land maps, views and the slot-12 player's spot
  // tables.
  CAIP_Map::SerializeTail(stream, this);
  // The spell lists' order and the spell types' counters, as the casters
  // left them.
  AISerializeSpellOrder(stream, this);
}

void CAIPlayer::SerializeListenerOrder(CXxxMemStream& stream) {
  for (int chain = 0; chain < kAIListenerChains; ++chain) {
    CAILinkChain& links = m_aListeners[chain];
    if (stream.IsSaving()) {
      // The links of modules that are not saved are not either.
      auto saved = [](const _VElement* element) {
        const CAIThink* owner = static_cast<const CAIEventLink*>(element)->m_pOwner;
        return owner == nullptr || owner->IsSavedWithGame();
      };
      DWORD count = 0;
      for (_VElement* element = links.head; element != nullptr; element = element->next)
        if (saved(element)) ++count;
      XxxWriteDword(stream, count);
      for (_VElement* element = links.head; element != nullptr; element = element->next) {
        if (!saved(element)) continue;
        const CAIThink* owner = static_cast<CAIEventLink*>(element)->m_pOwner;
        const CXxxObjectHandle handle = owner != nullptr ? owner->GetHandle() : CXxxObjectHandle();
        XxxWriteDword(stream, handle.IsValid() ? handle.id : 0);
      }
      continue;
    }
    // The loaded modules subscribed again as they were read: the chain
    // takes the order it had when it was saved.
    const DWORD count = AISerializeCount(stream, 0, kAISavedListenerLimit, 4);
    if (count != static_cast<DWORD>(links.count)) throw CXxxException(XXX_E_BADFORMAT);
    std::vector<_VElement*> present;
    for (_VElement* element = links.head; element != nullptr; element = element->next) present.push_back(element);
    std::vector<_VElement*> ordered;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD id = XxxReadDword(stream);
      auto found = present.end();
      for (auto it = present.begin(); it != present.end(); ++it) {
        const CAIThink* owner = *it != nullptr ? static_cast<CAIEventLink*>(*it)->m_pOwner : nullptr;
        const CXxxObjectHandle handle = owner != nullptr ? owner->GetHandle() : CXxxObjectHandle();
        if (*it != nullptr && (handle.IsValid() ? handle.id : 0) == id) {
          found = it;
          break;
        }
      }
      if (found == present.end()) throw CXxxException(XXX_E_BADFORMAT);
      ordered.push_back(*found);
      *found = nullptr;
    }
    links.UnlinkAll();
    for (_VElement* element : ordered) links.AddTail(element);
  }
}

void CAIPlayer::SerializeBuilderLinks(CXxxMemStream& stream, SAIEntity& record) {
  auto* builder = dynamic_cast<CAIE_Builder*>(record.apElements[eAIElementBuilder]);
  BYTE present = builder != nullptr ? 1 : 0;
  AISaveFlag(stream, present);
  if (present != 0) CAIE_Builder::SerializeLinks(stream, builder);
}

void CAIPlayer::SerializeBoundRecords(CXxxMemStream& stream) {
  // The last number a registered reference took: the saved references'
  // numbers are checked against it.
  SerializeValue(stream, m_dwReferenceNumber);
  if (stream.IsSaving()) {
    DWORD count = 0;
    for (SAIEntity* record = m_pFirstBound; record != nullptr; record = record->pBoundNext) ++count;
    XxxWriteDword(stream, count);
    for (SAIEntity* record = m_pFirstBound; record != nullptr; record = record->pBoundNext) {
      WORD slot = static_cast<WORD>(record - m_pEntityRecords);
      SerializeValue(stream, slot);
      SerializeBuilderLinks(stream, *record);
      AISerializeRecordState(stream, *this, *record);
      AISerializeMoverState(stream, *record);
      AISerializeGathererState(stream, *record);
    }
    return;
  }
  // Each record takes its slot, its builder byte, its shelter time and its
  // reference count.
  const DWORD count = AISerializeCount(stream, 0, kAIEntityRecordCount, 11);
  std::vector<BYTE> seen(kAIEntityRecordCount, 0);
  for (DWORD i = 0; i < count; ++i) {
    WORD slot = 0;
    SerializeValue(stream, slot);
    if (slot >= kAIEntityRecordCount || seen[slot] != 0) throw CXxxException(XXX_E_BADFORMAT);
    seen[slot] = 1;
    // The records are bound again as they were, in the saved order.
    SAIEntity* record = &m_pEntityRecords[slot];
    // The load's walk of the entities gave every entity it visits its
    // record; an entity the walk passes over (slot 1: the running game
    // bound it from its "created" message) takes its saved record here,
    // with its elements, before their saved state is read.
    if (!record->HoldsEntity() && g_pEntityTable != nullptr && slot < kEntityTableSize) {
      SEntity* entity = &g_pEntityTable[slot];
      if (entity->Id.uqId != 0 && entity->Id.wId == slot) {
        record->Bind(this, entity);
        record->SetUpElements();
      }
    }
    UnlinkBoundRecord(record);
    LinkBoundRecord(record);
    SerializeBuilderLinks(stream, *record);
    AISerializeRecordState(stream, *this, *record);
    // An entry of the version before holds no micro times: the unit's
    // micro starts as a new unit's.
    if (AIEntryReadVersion() != kAIEntryVersionNoMicro) AISerializeMoverState(stream, *record);
    // Before version 4 the workers' jobs were not saved: each starts as a
    // new worker's.
    if (AIEntryReadVersion() == kAIEntryVersion) AISerializeGathererState(stream, *record);
  }
}
