/*
 * Manages a computer player's resources through three lists (drop-offs, harvesters, sources), a
 * chain of resource requests and a timed step that refreshes the depot and harvest figures. The
 * lists belong to the manager, but their elements belong to the entity records, so a list is
 * emptied before it is deleted. A load first fills the lists from the player's bound records, then
 * reads the requests, and last puts the saved figures and list order on top. WorkerShareOfKind
 * answers from the stored harvest figures, while CountWorkersOnKind asks each harvester directly.
 */
#include "ai/production/AIResMgr.h"

#include <vector>

#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIThink.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/VirtualClassType.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
AI_DEFINE_CREATOR(g_AIResMgrCreator, CAIP_ResMgr);

// A count of entries that take at least entryBytes each: written as it is;
// read, one the bytes left cannot hold throws XXX_E_STREAMREAD before
// anything is read or made.
DWORD SerializeEntryCount(CXxxMemStream& stream, DWORD count, DWORD entryBytes) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, count);
    return count;
  }
  const DWORD read = XxxReadDword(stream);
  // The product is taken in 64 bits. In 32 bits a count of 0x40000000 with 8 bytes each would wrap
  // to 0 and pass the test.
  const unsigned long long need = static_cast<unsigned long long>(read) * entryBytes;
  if (need > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
  return read;
}

// A saved entity id, mapped through the load's remap table when read.
void SerializeSavedEntityId(CXxxMemStream& stream, EntityId& id) {
  AISerializeEntityId(stream, id);
  // Zero and slots beyond the entity table are kept as read, since they name no entity the remap
  // could translate.
  if (!stream.IsSaving() && id.wId != 0 && id.wId < kEntityTableSize) RemapEntityId(g_pLoadRemap, &id);
}

CAIE* ElementOf(const _VElement* node) { return static_cast<const CAIElementLink*>(node)->m_pElement; }

EntityId EntityIdOf(const CAIE* element) {
  const SEntity* entity = element->GetEntity();
  // An element without an entity gives the empty id, so it still writes an entry and the entries
  // match the count saved before them.
  return entity != nullptr ? entity->Id : EntityId();
}

// One kind of a depot's statistics, in the block's order.
void SerializeDepotKind(CXxxMemStream& stream, SAIDepotKindStats& cell) {
  // The same calls write and read, so their order is the save format: the figures of all groups
  // first, then the best source of each group with its value.
  for (int group = 0; group < kAIGatherGroups; ++group) {
    SerializeValue(stream, cell.Count(group));
    SerializeValue(stream, cell.Places(group));
    SerializeValue(stream, cell.Mean(group));
  }
  for (int group = 0; group < kAIGatherGroups; ++group) {
    SerializeSavedEntityId(stream, cell.Best(group));
    SerializeValue(stream, cell.BestValue(group));
  }
}

// The bytes of one depot's entry: its id and four kinds of statistics.
constexpr DWORD kDepotEntryBytes = kAIEntityIdBytes + kAIResourceKinds * (2 * 8 + 2 * (kAIEntityIdBytes + 4));

// The members of a list in their order, by entity id, each followed by
// what entry writes or reads (with the member, or null for an id that names
// no member: its fields are read and dropped). Read, the members named go
// first in the saved order, the others after them in their order: an id
// of an entity that has no member now (the load made the elements again)
// names none, unless remake gives it its member again.
template <typename F>
void SerializeListOrder(CXxxMemStream& stream, CAIP* list, DWORD entryBytes, F&& entry,
                        CAIE* (*remake)(const EntityId&) = nullptr) {
  if (stream.IsSaving()) {
    // A missing list is saved as a count of 0, so the reader needs no separate mark for it.
    const DWORD count = list != nullptr ? static_cast<DWORD>(list->GetElements().count) : 0;
    SerializeEntryCount(stream, count, entryBytes);
    for (const _VElement* node = count != 0 ? list->GetElements().head : nullptr; node != nullptr; node = node->next) {
      CAIE* element = ElementOf(node);
      EntityId id = EntityIdOf(element);
      AISerializeEntityId(stream, id);
      entry(element);
    }
    return;
  }
  const DWORD count = SerializeEntryCount(stream, 0, entryBytes);
  std::vector<CAIE*> present;
  // The members by their entity's slot (one look-up per saved id).
  std::vector<LONG> bySlot;
  if (list != nullptr && list->GetElements().count != 0) {
    bySlot.assign(kEntityTableSize, -1);
    for (const _VElement* node = list->GetElements().head; node != nullptr; node = node->next) {
      CAIE* element = ElementOf(node);
      const WORD slot = EntityIdOf(element).wId;
      // The first member of a slot takes the table entry. Another one with the same slot is still
      // put in present and so keeps its place among the members not named.
      if (element->GetEntity() != nullptr && slot != 0 && slot < kEntityTableSize && bySlot[slot] < 0)
        bySlot[slot] = static_cast<LONG>(present.size());
      present.push_back(element);
    }
  }
  std::vector<CAIE*> ordered;
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    SerializeSavedEntityId(stream, id);
    CAIE* found = nullptr;
    if (!bySlot.empty() && id.wId != 0 && id.wId < kEntityTableSize && bySlot[id.wId] >= 0) {
      CAIE*& element = present[static_cast<std::size_t>(bySlot[id.wId])];
      // The slot alone is not enough: it may hold another entity by now, so the full id has to
      // agree.
      if (element != nullptr && EntityIdOf(element).SameEntity(id)) {
        found = element;
        // Clearing the entry through the reference marks the member as taken. The same id read
        // again cannot place it twice, and the loop over the remaining members skips it.
        element = nullptr;
      }
    }
    if (found == nullptr && remake != nullptr && id.wId != 0 && id.wId < kEntityTableSize) found = remake(id);
    // Called for unknown ids too, because entry has to consume that member's fields or the next id
    // would be read from the wrong place.
    entry(found);
    if (found != nullptr) ordered.push_back(found);
  }
  // Returning only here, after the loop, leaves the stream behind the whole block even when there
  // is no list to order.
  if (list == nullptr) return;
  for (CAIE* element : present)
    if (element != nullptr) ordered.push_back(element);
  // All members leave before any is added, so the chain ends up in the new order. With members A,
  // B, C and saved ids C, X, A, where X names nobody, ordered is C, A, B.
  for (CAIE* element : ordered) list->RemoveElement(element);
  for (CAIE* element : ordered) list->AddElement(element);
}

// The player whose resource manager is being read (the sources' remake
// needs its records).
CAIPlayer* g_pAIResMgrReading = nullptr;

// A source that ran dry but still stands: the running game kept its
// element (the set-up that would drop it has not come), a loaded game's
// set-up gave it none since it holds nothing. It is made again for the
// saved list's place.
CAIE* RemakeDrySource(const EntityId& id) {
  CAIPlayer* player = g_pAIResMgrReading;
  SEntity* entity = id.Resolve();
  if (player == nullptr || entity == nullptr || AIIsDeadEntity(entity) || !AIHasData(entity, ED_ONGATHER))
    return nullptr;
  SAIEntity* record = player->GetEntityRecord(entity);
  // The record has to be this player's, still stand for the same entity and have no source element
  // yet; otherwise the assignment below would replace one in use. This also makes a repeated id
  // yield null.
  if (record == nullptr || record->pAIPlayer != player || !record->Matches(entity->Id) ||
      record->apElements[eAIElementResourceSource] != nullptr)
    return nullptr;
  CAIE* source = AICreateSourceElement(*player, *record, entity);
  // The record holds the new element, as it does the others. SerializeListOrder puts it in the
  // list when it adds the ordered members.
  record->apElements[eAIElementResourceSource] = source;
  return source;
}

}  // namespace

CAIP_ResMgr::CAIP_ResMgr(CAIPlayer* player) {
  // The order matters: MakeLists hands the attached player to the lists, and GatherElements adds
  // to them without testing for null.
  Attach(player, false);
  MakeLists();
  GatherElements();
  m_StepTimer.Init(player, kStepInterval);
}

CAIP_ResMgr::CAIP_ResMgr(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  m_StepTimer.Init(m_pAIPlayer, kStepInterval);
  // The destructor does not run for an object whose constructor throws, so the lists and the
  // requests read so far are released here before the error goes on.
  try {
    MakeLists();
    GatherElements();
    SerializeRequests(stream);
    SerializeManagerState(stream);
  } catch (...) {
    ReleaseLists();
    m_Requests.DeleteAll();
    throw;
  }
}

void CAIP_ResMgr::GatherElements() {
  if (m_pAIPlayer == nullptr) return;
  // One record can feed several lists, as each of its element slots is tested on its own. The
  // order of the bound records becomes the first order of the lists.
  for (SAIEntity* record = m_pAIPlayer->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext) {
    if (CAIE* depot = record->apElements[eAIElementDropOff]) m_pDepots->AddElement(depot);
    if (CAIE* gatherer = record->apElements[eAIElementHarvester]) m_pHarvesters->AddElement(gatherer);
    if (CAIE* source = record->apElements[eAIElementResourceSource]) m_pSources->AddElement(source);
  }
}

CAIP_ResMgr::~CAIP_ResMgr() { ReleaseLists(); }

void CAIP_ResMgr::ReleaseLists() {
  for (CAIP* list : {static_cast<CAIP*>(m_pDepots), static_cast<CAIP*>(m_pHarvesters), static_cast<CAIP*>(m_pSources)}) {
    // Null lists are skipped because a load may fail before all three are made.
    if (list == nullptr) continue;
    // The members stay with their records: they only leave the list.
    while (_VElement* node = list->GetElements().head)
      list->RemoveElement(static_cast<CAIElementLink*>(node)->m_pElement);
    list->Delete();
  }
  // With the pointers cleared, a second call finds nothing to release.
  m_pDepots = nullptr;
  m_pHarvesters = nullptr;
  m_pSources = nullptr;
}

void CAIP_ResMgr::MakeLists() {
  m_pDepots = AINew<CAIP_DropOffRegister>(m_pAIPlayer, m_pAIPlayer);
  m_pHarvesters = AINew<CAIHarvesterList>(m_pAIPlayer, m_pAIPlayer);
  m_pSources = AINew<CAIThirdList>(m_pAIPlayer, m_pAIPlayer);
}

CAIClassRegistration* CAIP_ResMgr::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIP_ResMgr::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAIP_ResMgr::SerializeState(CXxxMemStream& stream) {
  // Reading does nothing here: the loading constructor takes the handle through its base class and
  // calls the two parts below itself, in this same order.
  if (!stream.IsSaving()) return;
  SerializeHandle(stream);
  SerializeRequests(stream);
  SerializeManagerState(stream);
}

void CAIP_ResMgr::SerializeRequests(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    m_Requests.Save(stream);
    return;
  }
  static CVirtualClassType* const s_pChainType = XxxFindVirtualClassType("_VElementChain");
  static CVirtualClassType* const s_pRequestType = XxxFindVirtualClassType("CResourceRequest");
  // The chain is read by hand as class id, count, then a class id and a record per request. Both
  // ids are compared with the registered classes before anything is made from them.
  const DWORD chainId = XxxReadDword(stream);
  if (s_pChainType == nullptr || chainId != s_pChainType->GetIndex()) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD count = SerializeEntryCount(stream, 0, kRequestRecordBytes);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD id = XxxReadDword(stream);
    if (s_pRequestType == nullptr || id != s_pRequestType->GetIndex() || s_pRequestType->creator == nullptr)
      throw CXxxException(XXX_E_BADFORMAT);
    _VirtualStruct* object = s_pRequestType->creator(stream);
    auto* request = dynamic_cast<CAIP*>(object);
    if (request == nullptr) {
      // An object that is no CAIP cannot join the chain, so it is deleted here before the throw;
      // nothing else would hold it.
      if (object != nullptr) object->Delete();
      throw CXxxException(XXX_E_BADFORMAT);
    }
    // Added at once, so that when a later request fails, the constructor's DeleteAll finds those
    // already made.
    m_Requests.AddTail(request);
  }
}

void CAIP_ResMgr::SerializeManagerState(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_bPaused);
  if (loading && m_bPaused > 1) throw CXxxException(XXX_E_BADFORMAT);
  SerializeValue(stream, m_ucPlanKind);
  m_StepTimer.Serialize(stream);
  if (loading && m_StepTimer.m_dwInterval != kStepInterval) throw CXxxException(XXX_E_BADFORMAT);
  // The statistics of the last step, as the queries read them until the
  // next one.
  SAIHarvestStats stats = m_pHarvesters != nullptr ? m_pHarvesters->GetHarvestStats() : SAIHarvestStats();
  // The local copy serves both directions. Saving writes the list's figures; loading overwrites
  // the copy and stores it back only after every entry was read. Without a list a default copy
  // keeps the layout.
  for (auto& kind : stats.aEntries)
    for (SAIHarvestEntry& entry : kind) {
      SerializeValue(stream, entry.wCount);
      SerializeValue(stream, entry.fRate);
    }
  if (loading && m_pHarvesters != nullptr) m_pHarvesters->SetHarvestStats(stats);
  // The depots with the statistics of their last count; the register's
  // summary follows from them.
  SerializeListOrder(stream, m_pDepots, kDepotEntryBytes, [&](CAIE* element) {
    auto* depot = dynamic_cast<CAIE_Depot*>(element);
    SAIDepotStats depotStats = depot != nullptr ? depot->GetStats() : SAIDepotStats();
    // For an id without a depot the fields go into the default copy and are dropped.
    for (SAIDepotKindStats& cell : depotStats.aKinds) SerializeDepotKind(stream, cell);
    if (loading && depot != nullptr) depot->SetStats(depotStats);
  });
  // Done after the whole list is read, since the summary is built from the figures of all depots.
  if (loading && m_pDepots != nullptr) m_pDepots->RebuildSummary();
  // Harvesters save no figures of their own here, so the entry is empty and only their order is
  // kept.
  SerializeListOrder(stream, m_pHarvesters, kAIEntityIdBytes, [](CAIE*) {});
  CAIPlayer* const before = g_pAIResMgrReading;
  // RemakeDrySource is a plain function without a context argument, so the player reaches it
  // through this global. The former value comes back on both ways out; otherwise a failed read
  // would leave it pointing at this player.
  g_pAIResMgrReading = m_pAIPlayer;
  try {
    SerializeListOrder(stream, m_pSources, kAIEntityIdBytes, [](CAIE*) {}, loading ? &RemakeDrySource : nullptr);
  } catch (...) {
    g_pAIResMgrReading = before;
    throw;
  }
  g_pAIResMgrReading = before;
}

float CAIP_ResMgr::GetRequestedAmount(int kind) const {
  if (kind < 0 || kind >= kAIResourceKinds) return 0.0f;
  float amount = 0.0f;
  // Requests that do not offer the reservation interface, or that return no amounts, add nothing
  // to the sum.
  for (const _VElement* node = m_Requests.head; node != nullptr; node = node->next)
    if (const auto* request = dynamic_cast<const IAIResourceReservation*>(node))
      if (const float* amounts = request->GetReservedAmounts()) amount += amounts[kind];
  return amount;
}

CAIP* CAIP_ResMgr::GetResPlanner1() const { return m_pDepots; }
CAIP* CAIP_ResMgr::GetResPlanner2() const { return m_pHarvesters; }
CAIP* CAIP_ResMgr::GetResPlanner3() const { return m_pSources; }

bool CAIP_ResMgr::CanPayNow(const SEntityType* type, bool production) const {
  return type != nullptr && AIGetEconomyFacts().pfnCanAfford(GetPlayerSlot(), type, production);
}

float CAIP_ResMgr::GetFreeStock(int kind) const { return AIGetEconomyFacts().pfnStock(GetPlayerSlot(), kind); }

void CAIP_ResMgr::Step() {
  // Tested before the timer, so a paused manager, or one outside its player's think, does not ask
  // the timer at all.
  if (m_bPaused != 0 || m_pAIPlayer == nullptr || !m_pAIPlayer->IsThinking()) return;
  if (!m_StepTimer.Check()) return;
  if (m_pDepots != nullptr) m_pDepots->Update();
  if (m_pHarvesters != nullptr) m_pHarvesters->RecomputeHarvestStats();
}

bool CAIP_ResMgr::WantsResourceKind(LONG kind) const {
  if (m_pAIPlayer != nullptr)
    if (const CAIThink* tactic = m_pAIPlayer->FindThinkNode(kResourceTacticName)) {
      const auto* want = dynamic_cast<const IAIResourceWant*>(tactic);
      // When the resource tactic's node exists it decides alone: the kind and the worker plan are
      // ignored, and a node without the interface means no.
      return want != nullptr && want->WantsAnyResource();
    }
  // Without the tactic the answer comes from the worker plan's kind. Kind 3 and kAIAnyKind are
  // never wanted on this path.
  if (m_pWorkerPlan == nullptr || kind == kAIAnyKind || kind == 3) return false;
  // A plan of kind 0 also accepts kind 1, so it answers yes for 0 and 1 and no for 2; a plan of
  // kind 2 accepts only 2.
  return kind == m_ucPlanKind || (kind == 1 && m_ucPlanKind == 0);
}

DWORD CAIP_ResMgr::CountWorkersOnKind(LONG kind) const {
  DWORD count = 0;
  if (m_pHarvesters == nullptr) return 0;
  for (const _VElement* node = m_pHarvesters->GetElements().head; node != nullptr; node = node->next) {
    const auto* gatherer = AICachedCast<const CAIE_Gatherer>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = gatherer != nullptr ? gatherer->GetEntity() : nullptr;
    // The list may hold harvesters whose entity is gone or whose record is out of date; they are
    // left out of the count.
    if (entity == nullptr || gatherer->GetRecord() == nullptr || !gatherer->GetRecord()->IsCurrent()) continue;
    LONG gathered = -1;
    int phase = -1;
    // A harvester without a harvest job does not count, and one with a job counts only for the
    // kind it gathers now.
    if (gatherer->GetHarvestJob(&gathered, &phase) && gathered == kind) ++count;
  }
  return count;
}

float CAIP_ResMgr::WorkerShareOfKind(LONG kind) const {
  if (m_pHarvesters == nullptr || kind < 0 || kind >= kAIResourceKinds) return kNoWorkersShare;
  const SAIHarvestStats& stats = m_pHarvesters->GetHarvestStats();
  const DWORD total = stats.aEntries[0][2].wCount + stats.aEntries[1][2].wCount + stats.aEntries[3][2].wCount;
  // Returns the no-workers value instead of dividing by zero. With 6 workers on kind 0 and 2 each
  // on kinds 1 and 3, the total is 10 and kind 0 gets 60.
  if (total == 0) return kNoWorkersShare;
  return static_cast<float>(stats.aEntries[kind][2].wCount) / static_cast<float>(total) * 100.0f;
}

float CAIP_ResMgr::GetTypeTotalCost(const SEntityType* type) {
  const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(type);
  // A type without a cost record counts as free: its total is 0.
  if (cost == nullptr) return 0.0f;
  return cost->af[0] + cost->af[1] + cost->af[2] + cost->af[3];
}

_VirtualStruct* CAIP_ResMgr::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIP_ResMgr>(stream); }

CAIP_ResMgr* AIGetResMgr(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_ResMgr>(player->GetResMgr()) : nullptr;
}

CAIP_ResMgr* AIEnsureResMgr(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_ResMgr* manager = AIGetResMgr(player)) return manager;
  // An object in the manager's place that fails the cast is kept, and the caller gets null.
  if (player->m_pResMgr != nullptr) return nullptr;
  const CXxxMemStream* stream = player->GetCurrentArchive();
  // No manager is made while the player is being read from an archive, so callers have to expect
  // null during a load. A saving archive does not prevent it.
  if (stream != nullptr && !stream->IsSaving()) return nullptr;
  auto* manager = AINew<CAIP_ResMgr>(player, player);
  player->m_pResMgr = manager;
  return manager;
}
