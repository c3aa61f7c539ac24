/*
 * Sends threatened workers near one base into garrisons and lets them out again when things are
 * quiet. Think first checks that the base still exists, then whether its defence is reinforcing,
 * in which case workers are only released. Otherwise ProtectWorkers runs before ReleaseSheltered,
 * so that a threat seen in this think already postpones the release. The two share the list of
 * protected workers and the time of the last threat.
 */
#include "ai/tactics/AIWorkerProtect.h"

#include <cstring>
#include <optional>
#include <vector>

#include "ai/AIConsole.h"
#include "ai/AIOrder.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/tactics/AIBaseDefend.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIWorkerProtectCreator, CAITactics_HumanWorkerProtect);

bool ProtectGarrisoned(const SEntity* entity) { return IsGarrisonedEntity(entity); }

// On its way into a garrison: a garrison order of the player for it waits,
// or its garrison part walks to a host or enters one.
bool ProtectOnWay(const CAIPlayer& player, const SAIEntity* record) {
  // Two stages are covered, one after the other: the order still waiting in the player's pool,
  // then the walk or entry it started. Without this test a worker on its way would be given a
  // second order.
  const SEntity* entity = record->pEntity;
  const CAIOrderPool& events = player.GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* event = events.GetAt(i);
    if (event->ucKind == eAIOrderGarrison && !event->IsExecuted() && event->Receiver.pRecord == record) return true;
  }
  if (g_pCAGarrison == nullptr || !AIHasData(entity, ED_GARRISON) || IsGarrisonedEntity(entity)) return false;
  if (g_pCAGarrison->IsIdle(entity)) return false;
  return g_pCAGarrison->IsGoingToHost(entity) || g_pCAGarrison->IsEntering(entity);
}

// A list kept for the next think, lent to this one: empty when lent, given
// back (emptied) when done; a think that finds it lent makes its own.
template <typename T>
struct SBorrowedList {
  explicit SBorrowedList(std::vector<T>& kept) : kept(kept) {
    // The swap takes over the kept vector's storage, and clear leaves its capacity alone, so later
    // thinks seldom allocate. A nested borrower finds the kept vector empty and grows its own.
    list.swap(kept);
    list.clear();
  }
  SBorrowedList(const SBorrowedList&) = delete;
  SBorrowedList& operator=(const SBorrowedList&) = delete;
  ~SBorrowedList() {
    list.clear();
    kept.swap(list);
  }
  std::vector<T>& kept;
  std::vector<T> list;
};

}  // namespace

CAITactics_HumanWorkerProtect::CAITactics_HumanWorkerProtect(CAIPlayer* player, CAIP_Base* base)
    : m_Protected(player) {
  InitThink(player, kThinkInterval);
  Activate();
  // The base is held by handle, not by pointer, so a base that is gone resolves to null and Think
  // can notice it.
  m_hBase = base != nullptr ? base->GetHandle() : CXxxObjectHandle();
}

CAITactics_HumanWorkerProtect::CAITactics_HumanWorkerProtect(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream), m_Protected(AIStreamPlayer(stream)) {
  SaveLoad(stream);
}

CAIClassRegistration* CAITactics_HumanWorkerProtect::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_HumanWorkerProtect::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

CAIP_Base* CAITactics_HumanWorkerProtect::GetBase() const { return dynamic_cast<CAIP_Base*>(AIObjectOf(m_hBase)); }

CAITactics_Army_BaseDefend1* CAITactics_HumanWorkerProtect::GetDefence() const {
  const CAIP_Base* base = GetBase();
  CAIP* tactic = base != nullptr ? base->GetDefenceTactic() : nullptr;
  // The name comparison accepts this exact class only; a derived tactic with a name of its own
  // counts as no defence.
  if (tactic == nullptr || std::strcmp(tactic->GetClassName(), CAITactics_Army_BaseDefend1::AIClassName()) != 0)
    return nullptr;
  return dynamic_cast<CAITactics_Army_BaseDefend1*>(tactic);
}

void CAITactics_HumanWorkerProtect::Think() {
  if (GetBase() == nullptr) {
    // The tactic ends with its base. Nothing of the object may be touched after Delete, hence the
    // immediate return.
    Delete();
    return;
  }
  if (const CAITactics_Army_BaseDefend1* defence = GetDefence(); defence != nullptr && defence->IsReinforcing()) {
    ReleaseSheltered(true);
    return;
  }
  ProtectWorkers();
  ReleaseSheltered(false);
}

// Returns the nearest element of the base that can take the worker in, the first one on equal
// distance, or null. Distances are measured from the worker's mover element, or from its harvester
// element if it has no mover.
SAIEntity* CAITactics_HumanWorkerProtect::FindShelter(const CAIP_Base& base, const SAIEntity& worker) const {
  const CAIE* workerElement = worker.apElements[eAIElementMover] != nullptr ? worker.apElements[eAIElementMover]
                                                                          : worker.apElements[eAIElementHarvester];
  if (workerElement == nullptr) return nullptr;
  CAIP_TypeInfo* types = AIGetTypeInfoPart(m_pAIPlayer);
  SAIEntity* best = nullptr;
  float nearest = 0.0f;
  for (_VElement* link = base.GetElements().head; link != nullptr; link = link->next) {
    CAIE* member = static_cast<CAIElementLink*>(link)->m_pElement;
    SAIEntity* record = member != nullptr ? member->GetRecord() : nullptr;
    const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
    if (entity == nullptr || entity->pType == nullptr) continue;
    const SAITypeInfo* info = types != nullptr ? types->GetTypeRecord(entity->pType, false) : nullptr;
    // Types with this flag are no shelters; AISetUpSpells sets it for ids such as 55 and 42. A
    // type without a record passes.
    if (info != nullptr && info->ucTypeFlag1 != 0) continue;
    const CAIE* unit = record->apElements[eAIElementWorldUnit];
    if (unit == nullptr || !AIHasData(entity, ED_ONGARRISON) || GetFreeGarrisonPlaces(unit) <= 0) continue;
    const float distance = workerElement->xmGetDistFromAnother(*member);
    if (best == nullptr || distance < nearest) {
      best = record;
      nearest = distance;
    }
  }
  return best;
}

// Walks the resource manager's workers and shelters those that belong to this base, are within its
// reach and have an armed enemy close by. Workers already inside or on their way are skipped
// before the costlier search for enemies.
void CAITactics_HumanWorkerProtect::ProtectWorkers() {
  CAIP_Base* base = GetBase();
  const CAIP_ResMgr* resources = AIGetResMgr(m_pAIPlayer);
  const CAIP* workers = resources != nullptr ? resources->GetResPlanner2() : nullptr;
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (base == nullptr || workers == nullptr || bases == nullptr) return;
  // A snapshot: a shelter order may change the list. The think's lists
  // keep their room from think to think.
  thread_local std::vector<CAIE*> t_Elements;
  thread_local std::vector<SAIMassPlace> t_Places;
  SBorrowedList<CAIE*> elementList(t_Elements);
  std::vector<CAIE*>& elements = elementList.list;
  // The armed enemies, gathered once for the workers of this think (a
  // shelter order only queues; nobody dies or changes sides meanwhile).
  std::optional<CAIHostileList> hostiles;
  for (_VElement* link = workers->GetElements().head; link != nullptr; link = link->next)
    elements.push_back(static_cast<CAIElementLink*>(link)->m_pElement);
  // The bases' places, taken once for the workers (taken again after a
  // shelter order, which may release a builder).
  SBorrowedList<SAIMassPlace> placeList(t_Places);
  std::vector<SAIMassPlace>& places = placeList.list;
  const SAIMassPlace* own = nullptr;
  auto takePlaces = [&] {
    places.clear();
    own = nullptr;
    for (CAIP_Base* each : bases->GetBases()) places.emplace_back(*each);
    // The pointer is taken in a second loop because the vector may move its elements while it
    // grows. Each refill makes the old pointer stale, so it is reset and found again.
    for (const SAIMassPlace& place : places)
      if (place.pObject == base) own = &place;
  };
  takePlaces();
  for (CAIE* element : elements) {
    SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
    SEntity* entity = record != nullptr ? record->pEntity : nullptr;
    if (entity == nullptr || entity->Id.uqId == 0 || entity->DeadTime != 0) continue;
    // GetBaseAt(entity->mpPos): the nearest base, the first of equals.
    const SAIMassTarget at(entity->mpPos);
    const SAIMassPlace* nearest = nullptr;
    float nearestDistance = 99999.0f;
    for (const SAIMassPlace& place : places) {
      const float d = place.xmGetDistFromPos(at);
      // The strict comparison keeps the first of equally near bases. One at 99999 or farther is
      // never chosen, and a worker with no nearest base is skipped.
      if (d < nearestDistance) {
        nearestDistance = d;
        nearest = &place;
      }
    }
    // A worker closer to another base is left out, even if it is within reach of this one.
    if (nearest == nullptr || nearest != own) continue;
    SWorld* world = element->GetEntity() == entity ? at.pWorld : element->GetWorldOn();
    if (!(element->xmGetDistFromPlace(*own, world) < kBaseReach)) continue;
    if (ProtectGarrisoned(entity) || ProtectOnWay(*m_pAIPlayer, record)) continue;
    // Built for the owner of the first worker that gets this far and used for all the others, so
    // the planner's workers must share an owner.
    if (!hostiles) hostiles.emplace(entity->Owner);
    if (hostiles->NearestReach(element) > kThreatReach) continue;
    // Noted for any threatened worker, even if no shelter is ordered below, so the sheltered ones
    // stay inside while enemies are near.
    m_dwLastAction = GetTime();
    const DWORD left = g_pCAGarrison != nullptr && AIHasData(entity, ED_GARRISON)
                           ? g_pCAGarrison->GetLastSwitchFrame(entity)
                           : 0;
    // A worker that changed its garrison state a short while ago is not sent in again yet. If the
    // wait were 100 frames, a change at frame 1000 would hold it back until frame 1100.
    if (left + kLeftShelterFrames > static_cast<DWORD>(AIServerFrame())) continue;
    SAIEntity* shelter = FindShelter(*base, *record);
    if (shelter == nullptr) continue;
    // Listed when the order is given, not when the worker arrives, and at most once.
    if (!m_Protected.Contains(record)) m_Protected.Add(record, 0);
    m_pAIPlayer->SendIntoShelter(entity, shelter->pEntity);
    takePlaces();
  }
}

// Lets everybody out at once when forced or when the defence sees no enemy. Otherwise it does
// nothing until kQuietTime has passed since the last threat, and orders workers out only from
// kReleaseTime on.
void CAITactics_HumanWorkerProtect::ReleaseSheltered(bool force) {
  const CAITactics_Army_BaseDefend1* defence = GetDefence();
  const bool allNow = (defence != nullptr && defence->IsNoEnemyPresent()) || force;
  const DWORD now = GetTime();
  // The unsigned difference stays right when the clock wraps: now 5 and last action 0xFFFFFFFB
  // give 10.
  if (!allNow && now - m_dwLastAction < kQuietTime) return;
  const bool late = now - m_dwLastAction >= kReleaseTime;
  // A worker that is gone leaves the list.
  m_Protected.PurgeDead();
  std::vector<SAIEntity*> leaving;
  for (CAIEntityIdHeapEntry* entry = m_Protected.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry)) {
    SAIEntity* record = entry->m_Handle.Resolve();
    // A worker still walking to its shelter stays on the list, to be let out by a later think once
    // it is inside.
    if (record == nullptr || !ProtectGarrisoned(record->pEntity)) continue;
    if (allNow || late) {
      m_pAIPlayer->OrderOutOfShelter(record->pEntity);
      leaving.push_back(record);
    }
  }
  // Removed only after the walk, because taking entries out of the heap during it would disturb
  // the iteration.
  for (SAIEntity* record : leaving) m_Protected.Remove(record);
}

void CAITactics_HumanWorkerProtect::SaveLoad(CXxxMemStream& stream) {
  m_Protected.Serialize(stream);
  SerializeValue(stream, m_dwLastAction);
  SerializeWeakReference(stream, m_hBase);
}

void CAITactics_HumanWorkerProtect::SerializeState(CXxxMemStream& stream) {
  // The base part is written only when saving; on loading, the base class constructor has already
  // read it.
  if (stream.IsSaving()) CAITactics::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_HumanWorkerProtect::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_HumanWorkerProtect>(stream);
}
