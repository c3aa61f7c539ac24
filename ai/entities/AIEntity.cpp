#include "ai/entities/AIEntity.h"

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIPlan.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/production/AIWorkers.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityManager.h"

BYTE g_bAIHealthy = 1;

namespace {

// The slot after the twelve ordinary player slots.
constexpr BYTE kAINeutralSlot12 = 12;
// The drop-off bit of a type's flag word.
constexpr DWORD kAIDropOffFlag = 1u << 3;

PFN_AIELEMENTFACTORY g_apfnFactories[kAIEntityElementCount] = {};

// The power part tracks what the set-up hands it; the map part queues the
// footprint for its land labelling.
void AITrackWithPowerPart(CAIPlayer& player, CAIE& worldUnit) {
  if (CAIP_Power* power = AIGetPowerPart(&player)) power->TrackPower(static_cast<CAIE_WorldUnit*>(&worldUnit));
}
void AIQueueWithMapPart(CAIPlayer& player, SAIEntity& record) {
  if (CAIP_Map* map = AIGetMapPart(&player)) map->QueueFootprint(record);
}

const SAISetUpLinks g_AIGameSetUpLinks = {&AIQueueWithMapPart, &AITrackWithPowerPart};
const SAISetUpLinks g_AIEmptySetUpLinks;
const SAISetUpLinks* g_pAISetUpLinks = &g_AIEmptySetUpLinks;

void InstallFactories() {
  for (PFN_AIELEMENTFACTORY& factory : g_apfnFactories) factory = nullptr;
  g_apfnFactories[eAIElementBuilder] = &AICreateRegisteredBuilder;
  g_apfnFactories[eAIElementDropOff] = &AICreateDepotElement;
  g_apfnFactories[eAIElementHarvester] = &AICreateGathererElement;
  g_apfnFactories[eAIElementResourceSource] = &AICreateSourceElement;
  g_apfnFactories[eAIElementProducer] = &AICreateProducerElement;
  g_apfnFactories[eAIElementWorld] = &AICreateWorldElement;
  g_apfnFactories[eAIElementWorldUnit] = &AICreateWorldUnitElement;
  g_apfnFactories[eAIElementShelter] = &AICreateShelterElement;
  g_apfnFactories[eAIElementMover] = &AICreateMoverElement;
  g_apfnFactories[eAIElementConstruction] = &AICreateBuildingElement;
  AIInstallPlanBuilderLinks();
}

struct SAIFactoriesAtStart {
  SAIFactoriesAtStart() { InstallFactories(); }
} g_AIFactoriesAtStart;

// The guard of the record steps: an exception is counted, the AI is no
// longer healthy, and the exception goes on.
template <typename F>
void AIGuarded(F&& step) {
  try {
    step();
  } catch (...) {
    ++g_dwAIExceptionCount;
    g_bAIHealthy = 0;
    throw;
  }
}

// The element slots the entity's roles need now, one bit per slot: each
// data pointer of the entity is read once (the set-up runs for every entity
// of a loaded game).
DWORD AINeededElements(const SEntity* entity) {
  void* const* data = entity->apData;
  auto bit = [](EAIEntityElement kind, bool on) { return on ? 1u << kind : 0u; };
  const bool build = data[ED_BUILD] != nullptr;
  const bool onBuild = data[ED_ONBUILD] != nullptr;
  return bit(eAIElementWorld, data[ED_WORLD] != nullptr) | bit(eAIElementWorldUnit, data[ED_ONWORLD] != nullptr) |
         bit(eAIElementShelter, entity->GetOnShelter() != nullptr) |
         bit(eAIElementConstruction, onBuild || (entity->Owner == kAINeutralSlot12 && entity->Id.kind == 2)) |
         bit(eAIElementDropOff, AIIsFinishedDropOff(entity)) | bit(eAIElementHarvester, data[ED_HARVEST] != nullptr) |
         // A source holds its amount in its OnGather data.
         bit(eAIElementResourceSource, data[ED_ONGATHER] != nullptr && HasResourceOfKind(entity, 99)) |
         bit(eAIElementProducer, data[ED_PRODUCE] != nullptr) | bit(eAIElementBuilder, build) |
         bit(eAIElementMover, data[ED_MOVE] != nullptr || data[ED_ATTACK] != nullptr || build);
}

// An entity the set-up leaves as it is: a kind-3 entity that neither holds
// a resource, shelters nor moves, and an armed one without a square base.
bool AISetUpLeavesAlone(const SEntity* entity) {
  if (entity->Id.kind == 3 && !AIHasData(entity, ED_ONGATHER) && entity->GetOnShelter() == nullptr &&
      !AIHasData(entity, ED_MOVE))
    return true;
  return AIHasData(entity, ED_ATTACK) && !AIHasData(entity, ED_SQUAREBASE);
}

// The order of the set-up's steps.
constexpr EAIEntityElement kAISetUpOrder[] = {
    eAIElementWorld,     eAIElementWorldUnit,      eAIElementShelter,  eAIElementConstruction,
    eAIElementDropOff,   eAIElementHarvester,      eAIElementResourceSource, eAIElementProducer,
    eAIElementBuilder,   eAIElementMover,
};

// The last step of the set-up: a running player's fighting unit has its
// world-unit element tracked by the power part.
void AITrackFightingUnit(SAIEntity& record) {
  CAIE* mover = record.apElements[eAIElementMover];
  CAIE* worldUnit = record.apElements[eAIElementWorldUnit];
  if (mover == nullptr || worldUnit == nullptr) return;
  if (record.pAIPlayer == nullptr || record.pAIPlayer->GetMode() != kAIModeSelfDriven || !record.IsCurrent())
    return;
  if (!mover->IsFightingUnit()) return;
  if (g_pAISetUpLinks->pfnTrackPower != nullptr) g_pAISetUpLinks->pfnTrackPower(*record.pAIPlayer, *worldUnit);
}

// A new or changed entity is bound and set up, and the cells a live one
// covers wait for the labelling of their land (a cell already labelled
// costs one look-up).
void AIStepSetUp(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  if (entity == nullptr) return;
  record.Bind(&player, entity);
  record.SetUpElements();
  if (!AIIsDeadEntity(entity) && record.Matches(entity->Id) && g_pAISetUpLinks->pfnQueueFootprint != nullptr)
    g_pAISetUpLinks->pfnQueueFootprint(player, record);
}

void AIStepUpdate(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  if (entity == nullptr || !record.Matches(entity->Id)) return;
  record.SetUpElements();
}

const SAIRecordSteps kAIRecordSteps = {&AIStepSetUp, &AIStepUpdate};

}  // namespace

void AIAddReference(SAIEntity& record, SAIEntityRef* ref) {
  if (ref == nullptr) return;
  auto* last = static_cast<SAIEntityRef*>(record.References.pLast);
  ref->pPrev = last;
  ref->pNext = nullptr;
  if (last != nullptr)
    last->pNext = ref;
  else
    record.References.pFirst = ref;
  record.References.pLast = ref;
  ++record.References.dwCount;
}

void AIRemoveReference(SAIEntity& record, SAIEntityRef* ref) {
  bool inList = false;
  for (auto* at = static_cast<SAIEntityRef*>(record.References.pFirst); at != nullptr && !inList; at = at->pNext)
    inList = at == ref;
  if (!inList) return;
  if (ref->pPrev != nullptr)
    ref->pPrev->pNext = ref->pNext;
  else
    record.References.pFirst = ref->pNext;
  if (ref->pNext != nullptr)
    ref->pNext->pPrev = ref->pPrev;
  else
    record.References.pLast = ref->pPrev;
  ref->pNext = ref->pPrev = nullptr;
  --record.References.dwCount;
}

SAIEntityRef* AIFindReferenceOfKind(const SAIEntity& record, BYTE kind) {
  for (auto* at = static_cast<SAIEntityRef*>(record.References.pFirst); at != nullptr; at = at->pNext)
    if (at->ucKind == kind) return at;
  return nullptr;
}

bool AIHasReferenceOfKind(const SAIEntity& record, BYTE kind) { return AIFindReferenceOfKind(record, kind) != nullptr; }

void AISetElementFactory(EAIEntityElement kind, PFN_AIELEMENTFACTORY factory) {
  if (kind >= 0 && kind < kAIEntityElementCount) g_apfnFactories[kind] = factory;
}

PFN_AIELEMENTFACTORY AIGetElementFactory(EAIEntityElement kind) {
  return kind >= 0 && kind < kAIEntityElementCount ? g_apfnFactories[kind] : nullptr;
}

void AIResetElementFactories() { InstallFactories(); }

void AISetSetUpLinks(const SAISetUpLinks* links) { g_pAISetUpLinks = links != nullptr ? links : &g_AIEmptySetUpLinks; }

void AIInstallSetUpLinks() { g_pAISetUpLinks = &g_AIGameSetUpLinks; }

bool AISetUpLinksInstalled() { return g_pAISetUpLinks != &g_AIEmptySetUpLinks; }

bool AISetUpGivesElement(const SEntity* entity, EAIEntityElement kind) {
  if (entity == nullptr || kind < 0 || kind >= kAIEntityElementCount || AIIsDeadEntity(entity) ||
      AISetUpLeavesAlone(entity))
    return false;
  // The power part asks this of every unit it tracks at every think: the
  // world-unit slot's one test, without the others'.
  if (kind == eAIElementWorldUnit) return entity->apData[ED_ONWORLD] != nullptr;
  return (AINeededElements(entity) & (1u << kind)) != 0;
}

bool AIHasData(const SEntity* entity, int data) {
  return entity != nullptr && data >= 0 && data < ED_COUNT && entity->apData[data] != nullptr;
}

bool AIIsDeadEntity(const SEntity* entity) { return entity == nullptr || entity->DeadTime != 0; }

bool AIIsFinishedDropOff(const SEntity* entity) {
  if (entity == nullptr || entity->pType == nullptr || (entity->pType->dwFlags & kAIDropOffFlag) == 0) return false;
  if (!AIHasData(entity, ED_ONBUILD)) return true;
  return g_pCAOnBuild != nullptr && g_pCAOnBuild->IsBuilt(entity);
}

void AIInstallRecordSteps() { AISetRecordSteps(&kAIRecordSteps); }

void SAIEntity::Bind(CAIPlayer* player, SEntity* entity) {
  AIGuarded([&] {
    if (entity == nullptr) return;
    if (pEntity != nullptr && pEntity == entity && eid.SameEntity(entity->Id)) return;
    // The entity of before goes with its elements.
    if (pEntity != nullptr) ReleaseRecord();
    pEntity = entity;
    eid = entity->Id;
    hSelf = {this, entity->Id.uqId};
    ucOwner = entity->Owner;
    pAIPlayer = player;
    References = SAIEntityRefChain{};
    if (player != nullptr) player->LinkBoundRecord(this);
  });
}

void SAIEntity::Unbind() {
  AIGuarded([&] { ReleaseRecord(); });
}

void SAIEntity::SetUpElements() {
  AIGuarded([&] {
    if (pEntity == nullptr || pAIPlayer == nullptr || !pEntity->Id.SameEntity(eid)) return;
    SEntity* entity = pEntity;
    if (AISetUpLeavesAlone(entity)) return;
    // A dead entity needs none.
    const DWORD needed = AIIsDeadEntity(entity) ? 0 : AINeededElements(entity);
    for (EAIEntityElement kind : kAISetUpOrder) {
      CAIE*& slot = apElements[kind];
      // A source that changed has its footprint labelled again.
      if (kind == eAIElementResourceSource && slot != nullptr && slot->HasSourceChanged() &&
          g_pAISetUpLinks->pfnQueueFootprint != nullptr)
        g_pAISetUpLinks->pfnQueueFootprint(*pAIPlayer, *this);
      if ((needed & (1u << kind)) == 0) {
        CAIE* owned = slot;
        slot = nullptr;
        if (owned != nullptr) owned->Delete();
        continue;
      }
      if (slot == nullptr) {
        PFN_AIELEMENTFACTORY factory = g_apfnFactories[kind];
        // An element that cannot be made now is tried again at the next
        // set-up.
        slot = factory != nullptr ? factory(*pAIPlayer, *this, entity) : nullptr;
      }
      if (slot != nullptr && (kind == eAIElementResourceSource || kind == eAIElementMover)) slot->Update();
    }
    // A source's slots follow its amount after every refresh.
    if (auto* source = AIPartCast<CAIE_Source>(apElements[eAIElementResourceSource])) source->UpdateSlots();
    AITrackFightingUnit(*this);
  });
}

void SAIHandleSnapshot::Take(const _VElementChain& chain) {
  m_Entries.clear();
  m_dwCursor = 0;
  for (_VElement* node = chain.head; node != nullptr; node = node->next) {
    const auto* object = dynamic_cast<const CAIMassObject*>(node);
    m_Entries.push_back({object != nullptr ? object->GetHandle() : CXxxObjectHandle(), node});
  }
}

CAIMassObject* SAIHandleSnapshot::NextAlive(_VElement** node) {
  while (m_dwCursor < m_Entries.size()) {
    const SEntry& entry = m_Entries[m_dwCursor++];
    auto* object = static_cast<CAIMassObject*>(static_cast<CAIP*>(entry.hObject.GetObject()));
    if (entry.hObject.id == 0 || object == nullptr) continue;
    if (node != nullptr) *node = entry.pNode;
    return object;
  }
  if (node != nullptr) *node = nullptr;
  return nullptr;
}
