/*
 * Ties a unit that the computer player knows to that player's military part and tells whether the
 * unit is engaged and at what it is ordered. Construction registers the element and, for the
 * player's own units, sets up the watcher count, extra range or aggression; Update then tracks
 * enemies or seeks an army, and the destructor gives back what was taken. The functions at the end
 * carry the combat micro's times through a saved game and make the element again for dead army
 * members.
 */
#include "ai/entities/AIMoverElement.h"

#include "ai/AIOrder.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"

namespace {

// The attack part the controller keeps (none without the controller).
CAttackPart* AttackPartOf(const SEntity* entity) {
  // The attack slot is tested before the controller is asked, so a unit without attack data gives
  // null.
  if (g_pCAAttack == nullptr || entity == nullptr || entity->apData[ED_ATTACK] == nullptr) return nullptr;
  return CAAttack::GetAttackPart(entity);
}

// The first queued unit order of the player for the record that has not
// run yet.
const CAIOrder* QueuedUnitOrder(const CAIPlayer* player, const SAIEntity* record) {
  // The scan runs from index 0 and stops at the first match. The unique id is compared as well as
  // the record pointer, so an order given to an earlier holder of the same record does not count.
  if (player == nullptr || record == nullptr) return nullptr;
  const CAIOrderPool& events = player->GetEvents();
  for (size_t i = 0; i < events.GetCount(); ++i) {
    const CAIOrder* event = events.GetAt(i);
    if (event->ucKind == eAIOrderAttack && !event->IsExecuted() && event->Receiver.pRecord == record &&
        event->Receiver.dwUnique == record->eid.uqId)
      return event;
  }
  return nullptr;
}

}  // namespace

CAIE_Mover::CAIE_Mover(SAIEntity* record, SEntity* entity) : m_BlockLink(this) {
  m_pRecord = record;
  m_pEntity = entity;
  m_Micro.Bind(record);
  // Every unit the player knows is on the military unit list.
  CAIPlayer* player = GetAIPlayer();
  // This runs before the owner test, so foreign units join the list too; what follows the test is
  // for the player's own units.
  if (CAIP_Military* military = AIGetMilitary(player)) military->AddElement(this);
  if (player == nullptr || entity == nullptr || entity->Owner != player->GetSlot()) return;
  if (CAttackPart* attack = AttackPartOf(entity); attack != nullptr && entity->Id.kind != kAINoWatchKind) {
    ++attack->m_dwAIWatchers;
    // The flag records that this element raised the count. The destructor lowers the count only
    // when it is set, so a unit that was skipped here takes nothing away from other watchers.
    m_bWatching = 1;
  }
  if (IsExtraRangeType()) {
    // The value is assigned, not added, and GetWeaponRange reads the shell's own range, so
    // repeated set-up does not pile up: a range of 20 gives 24 each time. The return that follows
    // keeps these types out of the aggression settings.
    if (CAttackPart* attack = AttackPartOf(entity)) attack->m_fAIExtraRange = GetWeaponRange(this) + kAIExtraRangeBonus;
    return;
  }
  // A loaded game's unit has its aggression from the save.
  if (player->GetCurrentArchive() != nullptr) return;
  const CAIP_Settings* settings = AIGetSettings(player);
  if (settings == nullptr) return;
  // Fighters and other units have separate switches in the settings. The leading :: is needed
  // because the plain name would find the member function, which takes no argument.
  const bool allowed = ::IsFightingUnit(this) ? settings->m_bAggressiveFighters != 0 : settings->m_bAggressiveOthers != 0;
  if (allowed) player->QueueAggression(entity, kAIAggressive);
}

CAIE_Mover::~CAIE_Mover() {
  // The count goes back down: a record set up again must not raise it twice.
  if (m_bWatching != 0)
    if (CAttackPart* attack = AttackPartOf(m_pEntity); attack != nullptr && attack->m_dwAIWatchers != 0)
      --attack->m_dwAIWatchers;
  // The link is a member of this object, so it has to leave its chain before the memory goes;
  // otherwise the chain would keep a pointer to a destroyed link.
  if (m_BlockLink.m_pChain != nullptr) {
    m_BlockLink.m_pChain->Remove(&m_BlockLink);
    m_BlockLink.m_pChain = nullptr;
  }
  m_pBlock = nullptr;
  if (m_pArmyElement != nullptr) {
    CAIE_Army* element = m_pArmyElement;
    // The pointer is cleared before Delete, so code reached from there that looks at this mover
    // finds no army element and cannot delete it a second time.
    m_pArmyElement = nullptr;
    element->Delete();
  }
  m_pArmy = nullptr;
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
}

void CAIE_Mover::Update() {
  CAIPlayer* player = GetAIPlayer();
  SEntity* entity = m_pEntity;
  if (player == nullptr || entity == nullptr) return;
  // Enemy units are handled first because the owner test further down ends the method for units of
  // other players.
  if (GetPlayerRelation(entity->Owner, player->GetSlot()) == kRelationEnemy) {
    CAIP_TypeInfo* types = AIGetTypeInfoPart(player);
    const SAITypeInfo* info = types != nullptr ? types->GetTypeRecord(entity->pType, false) : nullptr;
    // Only types with the flag set are handed to the power part; a type without a record is passed
    // over.
    if (info != nullptr && info->ucTypeFlag1 != 0)
      if (CAIP_Power* power = AIGetPowerPart(player)) power->TrackPower(AIWorldUnitOf(m_pRecord));
  }
  if (m_pArmy != nullptr || entity->Owner != player->GetSlot()) return;
  player->CallListeners(m_pRecord);
  // The army is tested again because a listener called just before may have taken the unit in.
  // Without the second test the unit could be offered to another army.
  if (m_pArmy != nullptr || !IsMobileFighter(this)) return;
  // Still without army: the military part's recruiting armies, the rush
  // tactic, then the base's army.
  if (CAIP_Military* military = AIGetMilitary(player)) military->FindArmyFor(m_pRecord);
}

// Four signs are tried in turn and the first that holds decides: the unit's own target, a target
// of one of its occupants, an order reference on its record, and the engaged trigger.
bool CAIE_Mover::IsEngaged() const {
  const SEntity* entity = m_pEntity;
  if (entity == nullptr) return false;
  if (CAAttack::GetTargetEntity(entity) != nullptr) return true;
  if (g_pCAOnGarrison != nullptr && AIHasData(entity, ED_ONGARRISON)) {
    // A building without a target of its own thus counts as engaged as soon as one unit inside it
    // has one.
    const LONG count = g_pCAOnGarrison->GetOccupantCount(entity);
    for (LONG i = 0; i < count; ++i) {
      const SEntity* occupant = g_pCAOnGarrison->GetOccupant(entity, static_cast<int>(i));
      if (occupant != nullptr && CAAttack::GetTargetEntity(occupant) != nullptr) return true;
    }
  }
  if (m_pRecord != nullptr && AIHasReferenceOfKind(*m_pRecord, kAIRefUnitOrder)) return true;
  return g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, kAIEngagedTriggerId) != nullptr;
}

bool CAIE_Mover::IsExtraRangeType() const {
  const SEntityType* type = m_pEntity != nullptr ? m_pEntity->pType : nullptr;
  if (type == nullptr) return false;
  for (int race = 0; race < kAIRaceCount; ++race) {
    // Each race has its own entry number: race 0 looks up entry 19, race 1 entry 18 and race 2
    // entry 25. A race count above three would read past the end of that array, so both must grow
    // together.
    const SEntityType* listed = AIRaceType(GetAIPlayer(), race, kAIExtraRangeEntries[race]);
    // Types are matched by unique id, not by pointer; a race whose entry gives no type is skipped.
    if (listed != nullptr && listed->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId) return true;
  }
  return false;
}

SEntity* CAIE_Mover::GetOrderTarget() const {
  // A waiting order outranks the present target, since it tells where the unit is about to go. If
  // the order's target is no entity or no longer resolves, the answer falls back to what the unit
  // attacks now.
  if (const CAIOrder* order = QueuedUnitOrder(GetAIPlayer(), m_pRecord); order != nullptr &&
      order->Target.kind == Complexid::KIND_ENTITY)
    if (SEntity* target = order->Target.eid.Resolve()) return target;
  return m_pEntity != nullptr ? CAAttack::GetTargetEntity(m_pEntity) : nullptr;
}

CAIE_Mover* AIMoverOf(const SAIEntity* record) {
  // The cast yields null for an empty slot as well as for an element of another class, so callers
  // have one case to test.
  return record != nullptr ? dynamic_cast<CAIE_Mover*>(record->apElements[eAIElementMover]) : nullptr;
}

void AISerializeMoverState(CXxxMemStream& stream, SAIEntity& record) {
  CAIE_Mover* mover = AIMoverOf(&record);
  // A unit that has died or left the game gets no mover element when a
  // loaded game sets its records up again: its times are not written.
  BYTE present =
      mover != nullptr && (!stream.IsSaving() || (record.IsCurrent() && !AIIsDeadEntity(record.pEntity))) ? 1 : 0;
  // When loading, the byte from the stream replaces the value worked out above, so the saved game
  // decides whether times follow.
  SerializeValue(stream, present);
  if (stream.IsSaving()) {
    if (present != 0) mover->m_Micro.Serialize(stream);
    return;
  }
  // The byte is checked before any times are read, so a damaged stream stops here and does not
  // shift everything after it.
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (present == 0) return;
  // A record whose set-up made no mover element this time reads the times
  // into a micro of its own.
  CAICombatMicro passed;
  (mover != nullptr ? mover->m_Micro : passed).Serialize(stream);
}

CAIE* AICreateMoverElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Mover>(&player, &record, entity);
}

CAIE_Mover* AIMoverOfLoadedMember(SAIEntity* record) {
  if (record == nullptr) return nullptr;
  // An existing element is returned as it is, so asking twice for the same member makes no second
  // one.
  if (CAIE_Mover* mover = AIMoverOf(record)) return mover;
  SEntity* entity = record->pEntity;
  // The entity must still be the one the record's id names, and it must be dead. A living unit
  // without a mover element gets null, not a new element.
  if (entity == nullptr || record->pAIPlayer == nullptr || !entity->Id.SameEntity(record->eid) ||
      !AIIsDeadEntity(entity))
    return nullptr;
  if (!AIHasData(entity, ED_MOVE) && !AIHasData(entity, ED_ATTACK) && !AIHasData(entity, ED_BUILD)) return nullptr;
  record->apElements[eAIElementMover] = AICreateMoverElement(*record->pAIPlayer, *record, entity);
  // The slot is read back through AIMoverOf because the factory returns the base class pointer.
  return AIMoverOf(record);
}

bool CAIE_Mover::IsFightingUnit() const { return ::IsFightingUnit(this); }
