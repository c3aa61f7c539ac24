// The computer player's AI events: the orders of its units, raised into
// the player's event list with a clone in each receiver's inbox, queued as
// commands of the game server through the holder, marked done when the
// server has executed them, and handed to their receivers and freed at the
// next think. The event list and the inboxes are saved with the player.
#include <memory>

#include "ai/AIOrder.h"
#include "ai/AIPlayerHolder.h"
#include "ai/entities/AIBuilder.h"
#include "ai/entities/AIEntity.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdBuild.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldStream.h"

namespace {

// The kinds that the events-off byte suppresses, and those the suspended
// flag suppresses.
bool AIIsSuppressedWhileEventsOff(BYTE kind) {
  return kind == eAIOrderSetRally || kind == eAIOrderSelfKill || kind == eAIOrderAggression ||
         kind == eAIOrderGarrison || kind == eAIOrderUnGarrison || kind == eAIOrderTargetingMode;
}
// Both kinds are also in the events-off set. This test is made by the Queue methods before they
// build an event, the other one centrally in RaiseEvent.
bool AIIsSuppressedWhileSuspended(BYTE kind) { return kind == eAIOrderAggression || kind == eAIOrderTargetingMode; }

// Pairs the record with the unique id its entity has now, because a record can later be set up for
// another entity. A record without an entity gives the empty handle.
SAIEntityHandle AIHandleOf(SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return {nullptr, 0};
  return {record, record->eid.uqId};
}

// Walks the links themselves rather than the clones, so an empty inbox needs no case of its own.
// Appending at the tail keeps the order of sending, which the save also preserves.
void AIAppendToInbox(SAIEntity& record, CAIOrder* clone) {
  CAIOrder** at = &record.pInboxFirst;
  while (*at != nullptr) at = &(*at)->pNextInInbox;
  *at = clone;
  clone->pNextInInbox = nullptr;
  // The count must match the chain's length: SerializeEvents writes the sum of these counts before
  // it writes the clones.
  ++record.dwInboxCount;
}

// Takes the clone of the sequence number out of the record's inbox and
// frees it; nothing when none is there.
void AIRemoveFromInbox(SAIEntity& record, DWORD sequence) {
  // Holding the address of the link lets the first clone and a later one be unlinked in the same
  // way.
  for (CAIOrder** at = &record.pInboxFirst; *at != nullptr; at = &(*at)->pNextInInbox) {
    if ((*at)->dwId != sequence) continue;
    CAIOrder* clone = *at;
    *at = clone->pNextInInbox;
    --record.dwInboxCount;
    AIFreeEventClone(clone);
    // One clone goes per call. A record that is both receivers of an event has two clones, and
    // ReleaseEventClones calls once for each receiver.
    return;
  }
}

// Every element present on the record hears of the event; each decides for itself whether it
// concerns it.
void AIDeliverTo(SAIEntity* record, const CAIOrder& event) {
  if (record == nullptr) return;
  for (CAIE* element : record->apElements)
    if (element != nullptr) element->OnEventDone(event);
}

CAIE* AIUnitElementOf(SAIEntity* record) { return record != nullptr ? record->apElements[eAIElementMover] : nullptr; }

}  // namespace

// Makes the copy that lies in a receiver's inbox. The sequence number is left as copied, since
// AIRemoveFromInbox finds the clone by it. The event's pAIPlayer must already be set, because the
// clone is created with it.
CAIOrder* AINewEventClone(const CAIOrder& event, DWORD clock) {
  CAIOrder* clone = AINew<CAIOrder>(event.pAIPlayer, event);
  clone->ucFlags = 0;
  // The owner and the reference stay with the event in the list alone. ReleaseEventClones frees
  // the reference through that event, so a clone must not carry the pointer as well.
  clone->pOwner = nullptr;
  clone->dwCreated = clock;
  clone->pNextInInbox = nullptr;
  clone->pReference = nullptr;
  return clone;
}

// Counterpart of AINewEventClone: the destructor is run by hand and the memory then goes back
// through AIFreeObject. The clone must be out of its inbox by now.
void AIFreeEventClone(CAIOrder* clone) {
  if (clone == nullptr) return;
  clone->~CAIOrder();
  AIFreeObject(clone);
}

// A record found for the entity may at the moment be bound to another one or to none; only an
// exact match counts as this entity's record.
SAIEntity* CAIPlayer::GetBoundRecord(const SEntity* entity) const {
  SAIEntity* record = GetEntityRecord(entity);
  return record != nullptr && record->pEntity == entity ? record : nullptr;
}

// All raising forms end here. The method stamps the event with the player's data, gives it its
// number and receivers, stores it, and then sends it out. The result is null when the event was
// dropped; otherwise it points to an event the list owns, which is gone once it is retired or
// cleared.
CAIOrder* CAIPlayer::RaiseEvent(std::unique_ptr<CAIOrder> event, SAIEntity* receiver, SAIEntity* second) {
  if (event == nullptr) return nullptr;
  // Dropped before a sequence number is taken; the event is freed with its unique_ptr.
  if (m_bEventsOff != 0 && AIIsSuppressedWhileEventsOff(event->ucKind)) return nullptr;
  event->ucFlags = 0;
  event->dwCreated = m_dwClock;
  event->pAIPlayer = this;
  event->ucGroupOwner = m_ucSlot;
  // Numbers rise in raising order. Clones, FindEvent and the loading code all rely on them to
  // identify an event.
  event->dwId = TakeNextEventSequence();
  // A formation order addresses its units as a group and has no receiver; the other kinds get
  // their handles here.
  if (event->ucKind != eAIOrderFormation) {
    event->Receiver = AIHandleOf(receiver);
    if (event->HasSecondReceiver()) event->Receiver2 = AIHandleOf(second);
    // An event that names no units acts on its receiver. Without a bound record the list stays
    // empty.
    if (event->Units.GetCount() == 0 && receiver != nullptr && receiver->pEntity != nullptr)
      event->Units.Add(NEntityRefs::ToRef(receiver->pEntity->Id));
  }
  // Ownership passes to the list here, so from now on the event is reached only through raised.
  CAIOrder* raised = m_Events.Add(std::move(event));
  SendEvent(*raised);
  // The holder comes after the inboxes, so the receivers already have their clones when the order
  // is passed on for the server. Without a holder the event merely stays in the list.
  if (m_pHolder != nullptr) m_pHolder->SendEvent(*raised);
  return raised;
}

// Puts a separate clone into each receiver's inbox, since a clone has only one link to the next
// and cannot lie in two chains.
void CAIPlayer::SendEvent(const CAIOrder& event) {
  if (event.ucKind == eAIOrderFormation) return;
  if (SAIEntity* record = AIReceiverRecord(event.Receiver))
    AIAppendToInbox(*record, AINewEventClone(event, m_dwClock));
  if (!event.HasSecondReceiver()) return;
  if (SAIEntity* record = AIReceiverRecord(event.Receiver2))
    AIAppendToInbox(*record, AINewEventClone(event, m_dwClock));
}

// Only the list is updated here. The receivers hear of it later, in RetireEvents, so no element is
// called while a command is being executed.
void CAIPlayer::OnEventExecuted(const CmdBase& command) { m_Events.OnCommandExecuted(command); }

// Delivery comes before release, so the clones and the order's reference are still in place while
// OnEventDone runs. An executed event that does not count as delivered is released without telling
// its receivers.
void CAIPlayer::RetireEvents() {
  m_Events.RetireExecuted([this](CAIOrder& event) {
    if (event.IsDelivered()) {
      AIDeliverTo(AIReceiverRecord(event.Receiver), event);
      if (event.HasSecondReceiver()) AIDeliverTo(AIReceiverRecord(event.Receiver2), event);
    }
    ReleaseEventClones(event);
  });
}

// Drops all events without calling OnEventDone, unlike RetireEvents.
void CAIPlayer::ReleaseEvents() {
  m_Events.Clear([this](CAIOrder& event) { ReleaseEventClones(event); });
}

// Undoes what raising an event attached to the records: its inbox clones and its unit order's
// reference. It runs for each event that leaves the list, whether retired or cleared.
void CAIPlayer::ReleaseEventClones(const CAIOrder& event) {
  if (SAIEntity* record = AIReceiverRecord(event.Receiver)) AIRemoveFromInbox(*record, event.dwId);
  // The kind need not be asked: RaiseEvent fills Receiver2 only for kinds that have a second
  // receiver, and a number that is not in an inbox removes nothing.
  if (SAIEntity* record = AIReceiverRecord(event.Receiver2)) AIRemoveFromInbox(*record, event.dwId);
  // The unit order's reference goes with its event.
  SAIEntityRef* reference = event.pReference;
  // Cleared before the reference is freed, so the event never points to freed memory.
  const_cast<CAIOrder&>(event).pReference = nullptr;
  AIFreeReference(reference);
}

CAIOrder* CAIPlayer::FindEvent(DWORD sequence) const { return m_Events.Find(sequence); }

// ---- The raising forms.

namespace {
// Sets nothing but the kind; the caller adds the kind's own fields and RaiseEvent the common ones.
std::unique_ptr<CAIOrder> AINewEvent(BYTE kind) {
  auto event = std::make_unique<CAIOrder>();
  event->ucKind = kind;
  return event;
}
}  // namespace

CAIOrder* CAIPlayer::OrderHarvest(SEntity* worker, SEntity* source, BYTE a, BYTE b) {
  SAIEntity* record = GetBoundRecord(worker);
  CAIE* unit = AIUnitElementOf(record);
  // Only a unit with unit data: it keeps the first byte.
  if (unit == nullptr || source == nullptr) return nullptr;
  // The unit is prepared before the event exists, so it already has the byte when its clone
  // arrives.
  unit->PrepareEvent(eAIOrderHarvest, a);
  auto event = AINewEvent(eAIOrderHarvest);
  event->eidSecond = source->Id;
  event->ucMode = a;
  event->ucModeParam = b;
  // The source becomes the second receiver if it has a bound record. If it has none, the order
  // still names it through eidSecond.
  return RaiseEvent(std::move(event), record, GetBoundRecord(source));
}

// The type is given by its unique id here, while OrderBuild takes a type index. The owner is kept
// in the event as a plain pointer and is not owned by it.
CAIOrder* CAIPlayer::RaiseProduce(SEntity* producer, DWORD typeUniqueId, IAIOrderOwner* owner) {
  if (producer == nullptr) return nullptr;
  auto event = AINewEvent(eAIOrderProduce);
  event->dwTypeUniqueId = typeUniqueId;
  event->pOwner = owner;
  return RaiseEvent(std::move(event), GetBoundRecord(producer), nullptr);
}

CAIOrder* CAIPlayer::OrderBuild(SEntity* worker, WORD typeIndex, const MapPos& at, SEntity* site, LONG variantRange,
                                IAIOrderOwner* owner) {
  if (worker == nullptr) return nullptr;
  auto event = AINewEvent(eAIOrderBuild);
  event->wEntityType = typeIndex;
  event->mpPos = at;
  // Without a site the id keeps its initial value, and only the position says where to build.
  if (site != nullptr) event->eidEntity = site->Id;
  event->lBuildValue = variantRange;
  event->pOwner = owner;
  return RaiseEvent(std::move(event), GetBoundRecord(worker), nullptr);
}

// Dropped by RaiseEvent while events are off, so null can come back even for a valid producer.
CAIOrder* CAIPlayer::RaiseSetRally(SEntity* producer, const MapPos& at) {
  if (producer == nullptr) return nullptr;
  auto event = AINewEvent(eAIOrderSetRally);
  event->mpPos = at;
  return RaiseEvent(std::move(event), GetBoundRecord(producer), nullptr);
}

CAIOrder* CAIPlayer::OrderMove(const CEntityRefArray& units, const Complexid& target, bool withFacing, float facing,
                               BYTE holdFire, IAIOrderOwner* owner) {
  if (units.GetCount() == 0) return nullptr;
  auto event = AINewEvent(eAIOrderFormation);
  // The units must be set here, because RaiseEvent adds none to a formation order.
  event->Units = units;
  event->Target = target;
  // kAINoFacing marks an order without a facing, so the facing argument is ignored unless
  // withFacing is set.
  event->fFacing = withFacing ? facing : kAINoFacing;
  event->ucAttack = holdFire;
  event->pOwner = owner;
  // No record is passed, so no inbox gets a clone; the outcome can be followed through the event
  // itself or its owner.
  return RaiseEvent(std::move(event), nullptr, nullptr);
}

CAIOrder* CAIPlayer::RaiseSelfKill(SEntity* unit) {
  if (unit == nullptr) return nullptr;
  return RaiseEvent(AINewEvent(eAIOrderSelfKill), GetBoundRecord(unit), nullptr);
}

// Not among the kinds that events-off suppresses, so a stop still goes out when the self-kill
// order above would be dropped.
CAIOrder* CAIPlayer::RaiseStop(SEntity* unit) {
  if (unit == nullptr) return nullptr;
  return RaiseEvent(AINewEvent(eAIOrderStop), GetBoundRecord(unit), nullptr);
}

CAIOrder* CAIPlayer::QueueAggression(SEntity* unit, BYTE value) {
  // The suspended flag is tested here, and RaiseEvent adds the events-off test, so either one
  // stops the order.
  if (m_bSuspended != 0 && AIIsSuppressedWhileSuspended(eAIOrderAggression)) return nullptr;
  // A living unit, not removed, with a valid id and this player's record.
  if (unit == nullptr || unit->DeadTime != 0 || !unit->Id.IsLive()) return nullptr;
  SAIEntity* record = GetBoundRecord(unit);
  if (record == nullptr) return nullptr;
  auto event = AINewEvent(eAIOrderAggression);
  event->ucAggression = value;
  return RaiseEvent(std::move(event), record, nullptr);
}

CAIOrder* CAIPlayer::OrderGarrison(SEntity* unit, SEntity* host) {
  // RaiseEvent would drop this kind too, but only after PrepareEvent had changed the unit for an
  // order that never comes. That is why the flag is tested first.
  if (unit == nullptr || host == nullptr || m_bEventsOff != 0) return nullptr;
  SAIEntity* record = GetBoundRecord(unit);
  // A unit without a mover element skips the preparation, yet the order is still raised. The value
  // passed is the player's clock; the harvest order passes its mode byte instead, and the unload
  // order 0.
  if (CAIE* element = AIUnitElementOf(record)) element->PrepareEvent(eAIOrderGarrison, m_dwClock);
  auto event = AINewEvent(eAIOrderGarrison);
  event->eidSecond = host->Id;
  return RaiseEvent(std::move(event), record, GetBoundRecord(host));
}

CAIOrder* CAIPlayer::OrderUnload(SEntity* transporter) {
  // Events-off is tested before the transporter is prepared, for the same reason as in
  // OrderGarrison.
  if (transporter == nullptr || m_bEventsOff != 0) return nullptr;
  SAIEntity* record = GetBoundRecord(transporter);
  if (CAIE* element = AIUnitElementOf(record)) element->PrepareEvent(eAIOrderUnGarrison, 0);
  return RaiseEvent(AINewEvent(eAIOrderUnGarrison), record, nullptr);
}

CAIOrder* CAIPlayer::QueueUnitMode(SEntity* unit, BYTE a, BYTE b, BYTE c) {
  // A suspended player sends no targeting mode, just as it sends no aggression.
  if (unit == nullptr || (m_bSuspended != 0 && AIIsSuppressedWhileSuspended(eAIOrderTargetingMode))) return nullptr;
  auto event = AINewEvent(eAIOrderTargetingMode);
  event->ucMode = a;
  event->ucModeParam = b;
  event->ucWeaponId = c;
  return RaiseEvent(std::move(event), GetBoundRecord(unit), nullptr);
}

// Raises an attack order and then ties a reference on the unit's record to it. The reference is
// created after the event is in the list, because it is stored in the listed event and freed with
// it; the clones are made earlier and carry none.
CAIOrder* CAIPlayer::QueueUnitOrder(SEntity* unit, const Complexid& target, DWORD first, DWORD second, BYTE flag) {
  if (unit == nullptr) return nullptr;
  auto event = AINewEvent(eAIOrderAttack);
  event->Target = target;
  // Kept as int in the event and cast back to DWORD when a loaded event gets its reference again,
  // so the value survives the round trip.
  event->iWeaponIndex = static_cast<int>(first);
  event->dwOrderFlags = second;
  event->bHasTarget = flag;
  SAIEntity* record = GetBoundRecord(unit);
  CAIOrder* raised = RaiseEvent(std::move(event), record, nullptr);
  // The unit's record keeps the queued order in its reference list until
  // the event is released.
  if (raised != nullptr && record != nullptr)
    raised->pReference = SAIEntityRef::CreateUnitOrder(this, record, target, first, second, flag);
  return raised;
}

// Takes the worker off its building job, notes the time and orders it into the shelter. Nothing
// changes if the worker has no bound record or there is no shelter.
CAIOrder* CAIPlayer::SendIntoShelter(SEntity* worker, SEntity* shelter) {
  SAIEntity* record = GetBoundRecord(worker);
  if (record == nullptr || shelter == nullptr) return nullptr;
  // The element may be missing or of another class, which the cast turns into null; only a busy
  // builder is released. This comes before the garrison order, so the worker does not hold its job
  // and the order at once.
  if (auto* builder = dynamic_cast<CAIE_Builder*>(record->apElements[eAIElementBuilder]); builder != nullptr &&
                                                                                          builder->IsBusy())
    builder->Release(false);
  record->dwShelterTime = m_dwClock;
  return OrderGarrison(worker, shelter);
}

CAIOrder* CAIPlayer::OrderOutOfShelter(SEntity* worker) {
  SAIEntity* record = GetBoundRecord(worker);
  if (record == nullptr) return nullptr;
  // Zero means not sheltering, the counterpart of the clock value that SendIntoShelter stores.
  record->dwShelterTime = 0;
  return OrderUnload(worker);
}

SAIEntityRef* CAIPlayer::ReturnToIdlePool(SEntity* worker) {
  SAIEntity* record = GetBoundRecord(worker);
  if (record == nullptr) return nullptr;
  // Keeps the pool free of duplicates: a worker returned twice gets the reference it already has.
  if (SAIEntityRef* present = AIFindReferenceOfKind(*record, kAIRefIdleWorker)) return present;
  return SAIEntityRef::Create(this, record, kAIRefIdleWorker);
}

void CAIPlayer::ReleaseReference(SAIEntityRef* ref) { AIFreeReference(ref); }

// ---- The save of the events and the inboxes.

namespace {

// The most events and inbox clones a saved player holds.
constexpr DWORD kAISavedEventLimit = 1u << 20;
// The saved form of a world value (a map position or a target): its byte
// count (at most this) and its bytes.
constexpr DWORD kAIWorldValueLimit = 64;
// An event's units in the same form: their count and an 8-byte entity id
// each, as many as the player has entity records (an army's group order
// names all its members, far more than fit in a single value's limit).
constexpr DWORD kAIEventUnitsLimit = 4 + 8 * kAIEntityRecordCount;

// Runs one callable for both directions. Saving writes the value into a temporary world stream and
// stores its size and bytes; loading reads them back and hands the callable a stream over them.
// The stored size is what lets the reader check that it took exactly what was written.
template <typename F>
void AISerializeWorldValue(CXxxMemStream& stream, F&& serialize, DWORD limit = kAIWorldValueLimit) {
  if (stream.IsSaving()) {
    CWorldStream out(1);
    serialize(out);
    const std::vector<BYTE>& bytes = out.GetBuffer();
    XxxWriteDword(stream, static_cast<DWORD>(bytes.size()));
    // An empty vector may have no data pointer, so nothing is written for it; the size of 0 is
    // already in the stream.
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return;
  }
  const DWORD size = XxxReadDword(stream);
  // Tested before the buffer is allocated, so a damaged size cannot demand a huge one.
  if (size > limit) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<BYTE> bytes(size);
  if (size != 0) stream.Read(bytes.data(), size);
  CWorldStream in(0, bytes.data(), bytes.size());
  serialize(in);
  // Bytes left over mean that the value was not in the form the callable reads, so the load fails
  // here instead of going on with wrong data.
  if (in.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
}

void AISerializeEntity(CXxxMemStream& stream, EntityId& id) {
  AISerializeWorldValue(stream, [&](CWorldStream& world) { id.Serialize(world); });
}

}  // namespace

void AISerializeMapPos(CXxxMemStream& stream, MapPos& pos) {
  AISerializeWorldValue(stream, [&](CWorldStream& world) { SerializeMapPos(world, pos); });
}

// A handle holds a pointer, which means nothing after a load, so the entity's id is saved and the
// record is looked up again. The entities and the records' bindings must therefore be in place
// before the events are loaded.
void CAIPlayer::SerializeReceiver(CXxxMemStream& stream, SAIEntityHandle& handle) {
  EntityId id;
  if (stream.IsSaving()) {
    // Without a receiver the id keeps its initial value; on loading, a wId of 0 is read as no
    // receiver.
    if (const SAIEntity* record = AIReceiverRecord(handle)) id = record->pEntity->Id;
    AISerializeEntity(stream, id);
    return;
  }
  AISerializeEntity(stream, id);
  handle = {nullptr, 0};
  if (id.wId == 0) return;
  // The id must lie within the record table; anything else is a damaged save, whereas an entity
  // that is merely absent gives an empty handle below.
  if (id.wId >= kAIEntityRecordCount) throw CXxxException(XXX_E_BADFORMAT);
  SEntity* entity = id.GetRecord();
  handle = AIHandleOf(entity != nullptr ? GetBoundRecord(entity) : nullptr);
}

// Saves or loads everything but the number and the kind. The kind must be set before the call, as
// it decides on the second receiver and on the fields at the end. The order of the calls is the
// saved format, in both directions.
void CAIPlayer::SerializeEventFields(CXxxMemStream& stream, CAIOrder& event) {
  // The head of every kind: flags, the time of raising, the receivers, the
  // object told when it is done, the units and their owner.
  SerializeValue(stream, event.ucFlags);
  SerializeValue(stream, event.dwCreated);
  SerializeReceiver(stream, event.Receiver);
  if (event.HasSecondReceiver()) SerializeReceiver(stream, event.Receiver2);
  // The owner is saved only if it is also a CAIP; any other owner, like none at all, becomes a
  // null pointer in the save.
  CAIP* owner = dynamic_cast<CAIP*>(event.pOwner);
  // The callback captures the event by reference. That reference stays good after the event joins
  // the list, because only its unique_ptr moves and not the object.
  SerializeObjectPointerOf(stream, owner,
                           [&event](CAIP* object) { event.pOwner = dynamic_cast<IAIOrderOwner*>(object); });
  // With 4 bytes for the count and 8 for each id, 7 units take 60 bytes but 8 take 68, more than
  // the usual limit of 64. Hence the larger limit.
  AISerializeWorldValue(
      stream, [&](CWorldStream& world) { NEntityRefs::Serialize(event.Units, world); }, kAIEventUnitsLimit);
  SerializeValue(stream, event.ucGroupOwner);
  // The fields of the kind.
  auto mapPos = [&] { AISerializeMapPos(stream, event.mpPos); };
  auto target = [&] { AISerializeWorldValue(stream, [&](CWorldStream& world) { event.Target.Serialize(world); }); };
  switch (event.ucKind) {
    case eAIOrderHarvest:
      AISerializeEntity(stream, event.eidSecond);
      SerializeValue(stream, event.ucMode);
      SerializeValue(stream, event.ucModeParam);
      break;
    case eAIOrderProduce:
      SerializeValue(stream, event.dwTypeUniqueId);
      break;
    case eAIOrderBuild:
      SerializeValue(stream, event.wEntityType);
      mapPos();
      AISerializeEntity(stream, event.eidEntity);
      SerializeValue(stream, event.lBuildValue);
      SerializeValue(stream, event.ucPlaceFlags);
      AISerializeEntity(stream, event.eidPlacedSite);
      break;
    case eAIOrderSetRally:
      mapPos();
      break;
    case eAIOrderFormation:
      target();
      SerializeValue(stream, event.ucAttack);
      SerializeValue(stream, event.fFacing);
      SerializeValue(stream, event.adwExtra[0]);
      SerializeValue(stream, event.adwExtra[1]);
      break;
    case eAIOrderAggression:
      SerializeValue(stream, event.ucAggression);
      break;
    case eAIOrderGarrison:
      AISerializeEntity(stream, event.eidSecond);
      break;
    case eAIOrderTargetingMode:
      SerializeValue(stream, event.ucMode);
      SerializeValue(stream, event.ucModeParam);
      SerializeValue(stream, event.ucWeaponId);
      break;
    case eAIOrderAttack: {
      target();
      // The index is an int while the stream is given a LONG, so it passes through a local. When
      // saving, the assignment back changes nothing.
      LONG weapon = event.iWeaponIndex;
      SerializeValue(stream, weapon);
      event.iWeaponIndex = weapon;
      SerializeValue(stream, event.dwOrderFlags);
      SerializeValue(stream, event.bHasTarget);
      break;
    }
    default:
      // Kinds 4, 7, 8 and 11 carry nothing of their own.
      break;
  }
}

// The events come first and the inboxes second, because a saved clone holds little more than its
// event's number and is rebuilt from the loaded event. m_dwEventSequence and the entity records
// must be loaded before this runs.
void CAIPlayer::SerializeEvents(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, static_cast<DWORD>(m_Events.GetCount()));
    for (size_t i = 0; i < m_Events.GetCount(); ++i) {
      CAIOrder& event = *m_Events.GetAt(i);
      SerializeValue(stream, event.dwId);
      SerializeValue(stream, event.ucKind);
      SerializeEventFields(stream, event);
    }
    // The inboxes: each clone as its record's slot, its sequence number and
    // the time it was sent (the rest is its event's).
    // In slot order.
    const DWORD records = m_pEntityRecords != nullptr ? kAIEntityRecordCount : 0;
    DWORD clones = 0;
    // The total goes ahead of the clones, as the reader needs it. Records with 2 and 1 clones give
    // 3, followed by three groups of slot, number and time.
    for (DWORD slot = 0; slot < records; ++slot) clones += m_pEntityRecords[slot].dwInboxCount;
    XxxWriteDword(stream, clones);
    for (DWORD index = 0; index < records; ++index)
      for (CAIOrder* clone = m_pEntityRecords[index].pInboxFirst; clone != nullptr; clone = clone->pNextInInbox) {
        WORD slot = static_cast<WORD>(index);
        SerializeValue(stream, slot);
        SerializeValue(stream, clone->dwId);
        SerializeValue(stream, clone->dwCreated);
      }
    return;
  }
  // Events from before the load leave with their clones and references, so their numbers cannot
  // mix with the loaded ones.
  ReleaseEvents();
  const DWORD count = XxxReadDword(stream);
  // The count is tested before the loop, so a damaged one does not lead to a long run of
  // allocations.
  if (count > kAISavedEventLimit) throw CXxxException(XXX_E_BADFORMAT);
  // Starting at 0 lets the first event take any number from 1 up. With a last given number of 9,
  // the series 3, 5, 9 passes, while 3, 3 or 5, 4 or a 10 throws.
  DWORD previous = 0;
  for (DWORD i = 0; i < count; ++i) {
    auto event = std::make_unique<CAIOrder>();
    SerializeValue(stream, event->dwId);
    SerializeValue(stream, event->ucKind);
    // A sequence number the player gave before the save, each once and in
    // raising order; a kind of the thirteen.
    if (event->dwId == 0 || event->dwId > m_dwEventSequence || event->dwId <= previous) throw CXxxException(XXX_E_BADFORMAT);
    if (event->ucKind < eAIOrderHarvest || event->ucKind > eAIOrderAttack) throw CXxxException(XXX_E_BADFORMAT);
    previous = event->dwId;
    // Set here because RaiseEvent is not involved, and AINewEventClone needs it when the inboxes
    // are rebuilt.
    event->pAIPlayer = this;
    SerializeEventFields(stream, *event);
    if (event->ucFlags > kAIOrderExecuted) throw CXxxException(XXX_E_BADFORMAT);
    // The event goes straight into the list without SendEvent: its clones follow from the save,
    // and the holder must not get the order a second time.
    CAIOrder* loaded = m_Events.Add(std::move(event));
    // A queued unit order's reference is made again from its event.
    if (SAIEntity* unit = loaded->ucKind == eAIOrderAttack ? AIReceiverRecord(loaded->Receiver) : nullptr)
      loaded->pReference = SAIEntityRef::CreateUnitOrder(this, unit, loaded->Target,
                                                         static_cast<DWORD>(loaded->iWeaponIndex),
                                                         loaded->dwOrderFlags, loaded->bHasTarget);
  }
  const DWORD clones = XxxReadDword(stream);
  if (clones > kAISavedEventLimit) throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD i = 0; i < clones; ++i) {
    WORD slot = 0;
    DWORD sequence = 0;
    DWORD created = 0;
    SerializeValue(stream, slot);
    SerializeValue(stream, sequence);
    SerializeValue(stream, created);
    // The slot is used as an index just below, so it is checked first; a save with clones also
    // needs a record table to put them in.
    if (slot >= kAIEntityRecordCount || m_pEntityRecords == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    const CAIOrder* event = m_Events.Find(sequence);
    // Every clone belongs to an event that is still in the list, so a number without one means a
    // damaged save.
    if (event == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    SAIEntity& record = m_pEntityRecords[slot];
    // A receiver that is not there after the load keeps no clone.
    if (record.pEntity == nullptr) continue;
    // The saved time is passed in place of the current clock, so the clone keeps its age. Clones
    // are read in chain order, and appending restores that order.
    AIAppendToInbox(record, AINewEventClone(*event, created));
  }
}
