/*
 * Runs one army as a resting place for wounded units. TakeUnit creates that army when there is
 * none and sends the unit in through a supply army. Think releases the healed and, until a temple
 * has been found, searches for one and meanwhile keeps the army at the largest base's centre.
 * GatherAtTemple points the army and its spacing at the temple, both when it is found and when a
 * new army is made later.
 */
#include "ai/army/AITacticsHealTemple.h"

#include "ai/AIComponent.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/WorldAccess.h"

namespace {
AI_DEFINE_CREATOR(g_AIHealTempleCreator, CAITactics_Army_HealTemple);
}  // namespace

CAITactics_Army_HealTemple::CAITactics_Army_HealTemple(CAIPlayer* player) : CAITactics_Army_Heal(player, nullptr) {
  Activate();
}

CAITactics_Army_HealTemple::CAITactics_Army_HealTemple(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army_Heal(kAILoad, stream) {
  SerializeTemple(stream);
}

CAIThink* CAITactics_Army_HealTemple::New(CAIPlayer* player) {
  return player != nullptr ? AINew<CAITactics_Army_HealTemple>(player, player) : nullptr;
}

_VirtualStruct* CAITactics_Army_HealTemple::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Army_HealTemple>(stream);
}

void CAITactics_Army_HealTemple::SerializeState(CXxxMemStream& stream) {
  // On loading, the base constructor reads the base part, so only saving passes through it here;
  // reading it twice would shift the stream.
  if (stream.IsSaving()) CAITactics_Army_Heal::SerializeState(stream);
  SerializeTemple(stream);
}

void CAITactics_Army_HealTemple::SerializeTemple(CXxxMemStream& stream) {
  EntityId id;
  if (stream.IsSaving()) {
    if (const SAIEntity* temple = GetTemple()) id = temple->pEntity->Id;
    AISerializeEntityId(stream, id);
    SerializeValue(stream, m_bFound);
    return;
  }
  AISerializeEntityId(stream, id);
  SerializeValue(stream, m_bFound);
  if (m_bFound > 1) throw CXxxException(XXX_E_BADFORMAT);
  // Only loading gets this far. m_bFound may be 1 while the handle stays null: a temple was found
  // once and has since fallen.
  m_hTemple = {nullptr, 0};
  if (id.wId == 0) return;
  // The id comes from the saved world and has to be remapped before GetRecord can look up the
  // entity in this one.
  if (IWorldAccess* access = GetWorldAccess()) access->RemapLoadedId(&id);
  SEntity* entity = id.GetRecord();
  CAIPlayer* player = GetAIPlayer();
  SAIEntity* record = entity != nullptr && player != nullptr ? player->GetEntityRecord(entity) : nullptr;
  // A temple that maps to no loaded entity is a dead handle.
  if (record != nullptr) m_hTemple = {record, id.uqId};
}

SAIEntity* CAITactics_Army_HealTemple::GetTemple() const {
  SAIEntity* record = m_hTemple.pRecord;
  // The unique ids are compared because the record may stand for another entity by now; a mismatch
  // counts as no temple.
  if (record == nullptr || record->pEntity == nullptr || record->eid.uqId != m_hTemple.dwUnique) return nullptr;
  return record;
}

bool CAITactics_Army_HealTemple::TakeUnit(SAIEntity* unit) {
  if (unit == nullptr || unit->pEntity == nullptr) return false;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) {
    CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
    if (military == nullptr) return false;
    army = AttachArmy(military->CreateTacticArmy(kArmyName));
    if (army == nullptr) return false;
    army->SetAggression(0);
    army->SetHeldBack(true);
    // Once m_bFound is set, Think no longer gathers the army, so one made after that must be
    // pointed at a standing temple here.
    if (GetTemple() != nullptr) GatherAtTemple();
  }
  if (CAttackPart* attack = CAAttack::GetAttackPart(unit->pEntity)) ++attack->m_dwHealCount;
  CAIP_Army* supply = army->CreateSupplyArmy();
  CAIE_Army* element = AIArmyElementOf(unit, true);
  if (supply == nullptr || element == nullptr) return false;
  element->JoinArmy(supply);
  return true;
}

void CAITactics_Army_HealTemple::GatherAtTemple() {
  const SAIEntity* temple = GetTemple();
  CAIP_Army* army = GetArmy();
  if (temple == nullptr || army == nullptr) return;
  const SEntity* entity = temple->pEntity;
  army->SetTarget(entity->mpPos);
  army->m_Spacing.mpCentre = entity->mpPos;
  // The line above copies the whole position, so the entity's fpPos has to be put in after it or
  // it would be overwritten.
  army->m_Spacing.mpCentre.fp = entity->fpPos;
  army->m_Spacing.fRadius = kTempleSpacing;
}

void CAITactics_Army_HealTemple::FindTemple() {
  CAIPlayer* player = m_pAIPlayer;
  if (player == nullptr) return;
  if (m_bFound == 0) {
    const SEntityType* templeType = AIRaceType(player, kAIRaceHuman, kTempleEntry);
    if (templeType == nullptr) return;
    SEntityIterator walk(nullptr);
    for (SEntity* entity = walk.Next(); entity != nullptr; entity = walk.Next()) {
      if (!entity->Id.IsLive() || entity->Owner != player->GetSlot() || entity->pType == nullptr) continue;
      if (entity->pType->etiIndex.dwUniqueId != templeType->etiIndex.dwUniqueId) continue;
      SAIEntity* record = player->GetEntityRecord(entity);
      // The record must point back at this very entity; otherwise the walk goes on to the next
      // match.
      if (record == nullptr || record->pEntity != entity) continue;
      m_hTemple = {record, record->eid.uqId};
      m_bFound = 1;
      break;
    }
  }
  if (m_bFound != 0) GatherAtTemple();
}

void CAITactics_Army_HealTemple::Think() {
  CAIP_Army* army = GetArmy();
  if (army == nullptr || army->GetMemberCount() == 0) return;
  ReleaseHealed(true);
  // The flag is not cleared when the temple falls: from the first find on, Think only releases the
  // healed and leaves the army's target alone.
  if (m_bFound != 0) return;
  FindTemple();
  if (m_bFound != 0) return;
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  CAIP_Base* base = bases != nullptr ? bases->GetLargestBase() : nullptr;
  CAIE_BaseMember* centre = base != nullptr ? base->GetCentreMember() : nullptr;
  const SEntity* entity = centre != nullptr ? centre->GetEntity() : nullptr;
  // Given anew on each Think until a temple turns up, so the army follows when another base
  // becomes the largest.
  if (entity != nullptr) army->SetTarget(entity->mpPos);
}
