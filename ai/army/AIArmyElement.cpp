/*
 * Ties a unit's mover to an army and a formation and keeps the pointers on both sides in step.
 * JoinArmy and JoinLoaded first leave any former army, settle the unit's own aggression value and
 * end in Enter; JoinArmy also queues the army's value when it differs. LeaveArmy undoes this and
 * queues the own value back for a living unit. Each join or leave raises the army's
 * m_dwMemberChanges, which the army's think compares with the count at its last orders.
 */
#include "ai/army/AIArmyElement.h"

#include "ai/army/AIArmy.h"
#include "ai/army/AIFormation.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/entities/Entity.h"

CAIE_Army::CAIE_Army(SAIEntity* record, SEntity* entity, CAIE* companion) : m_pCompanion(companion) {
  m_pRecord = record;
  m_pEntity = entity;
  m_PartLink.m_pElement = this;
}

CAIE_Army::~CAIE_Army() {
  LeaveFormation();
  if (m_pArmy != nullptr) LeaveArmy();
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
}

CAIP* CAIE_Army::GetUnitArmy() const { return m_pArmy; }

void CAIE_Army::LeaveFormation() {
  CAIP_Formation* formation = m_pFormation;
  if (formation == nullptr) return;
  bool emptied = false;
  formation->RemoveMember(this, &emptied);
  // RemoveMember just reports through emptied that the last member has gone; taking the formation
  // off its army's list is done here.
  if (emptied && formation->GetArmy() != nullptr) formation->GetArmy()->RemoveFormation(formation);
}

void CAIE_Army::JoinFormation(CAIP_Formation* formation) {
  LeaveFormation();
  if (formation != nullptr) formation->AddMember(this);
}

BYTE CAIE_Army::GetCurrentAggression() const {
  if (g_pCAAttack == nullptr || m_pEntity == nullptr || m_pEntity->apData[ED_ATTACK] == nullptr) return 0;
  return CAAttack::GetFireSetting(m_pEntity);
}

void CAIE_Army::Enter(CAIP_Army* army) {
  m_pArmy = army;
  if (auto* mover = dynamic_cast<CAIE_Mover*>(m_pCompanion)) mover->m_pArmy = army;
  army->AddElement(this);
  ++army->m_dwMemberChanges;
  // The army thinks at its next pass.
  army->m_ArmyTimer.m_dwLast = 0;
  army->m_ArmyTimer.m_dwDelay = 0;
}

void CAIE_Army::JoinArmy(CAIP_Army* army) {
  if (m_pArmy != nullptr) LeaveArmy();
  if (army == nullptr) return;
  // The job element's end and the hand-over of the record's last role
  // element come with the job elements; a worker that joins keeps them.
  m_ucOwnAggression = GetCurrentAggression();
  if (m_ucOwnAggression != army->m_bAggression)
    if (CAIPlayer* player = army->GetAIPlayer()) player->QueueAggression(m_pEntity, army->m_bAggression);
  Enter(army);
}

void CAIE_Army::JoinLoaded(CAIP_Army* army, BYTE ownAggression) {
  if (m_pArmy != nullptr) LeaveArmy();
  if (army == nullptr) return;
  m_ucOwnAggression = ownAggression;
  Enter(army);
}

void CAIE_Army::LeaveArmy() {
  // Held in a local because m_pArmy is cleared before the army's player is asked to queue the
  // aggression below.
  CAIP_Army* army = m_pArmy;
  if (army == nullptr) return;
  ++army->m_dwMemberChanges;
  army->RemoveElement(this);
  army->OnMemberLeft(this);
  m_pArmy = nullptr;
  if (auto* mover = dynamic_cast<CAIE_Mover*>(m_pCompanion)) mover->m_pArmy = nullptr;
  if (m_pEntity != nullptr && m_pEntity->DeadTime == 0 && GetCurrentAggression() != m_ucOwnAggression)
    if (CAIPlayer* player = army->GetAIPlayer()) player->QueueAggression(m_pEntity, m_ucOwnAggression);
}

CAIE_Army* AIArmyElementOf(SAIEntity* record, bool create) {
  CAIE_Mover* mover = AIMoverOf(record);
  if (mover == nullptr) return nullptr;
  // Without create the result can be null even for a record that has a mover, so such callers must
  // test it.
  if (mover->m_pArmyElement == nullptr && create)
    mover->m_pArmyElement = AINew<CAIE_Army>(mover->GetAIPlayer(), record, mover->GetEntity(), mover);
  return mover->m_pArmyElement;
}
