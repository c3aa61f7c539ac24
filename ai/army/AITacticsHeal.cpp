/*
 * Picks the healed members out of an army and hands them to supply armies of the largest base's
 * army. CanTakeUnit tests whether a unit is fit to be taken in; the taking itself is left to
 * derived tactics, which can call ReleaseHealed from their Think.
 */
#include "ai/army/AITacticsHeal.h"

#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/entities/AIEntity.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIHealArmyCreator, CAITactics_Army_Heal);
}  // namespace

CAIP_Army* AIMainBaseArmy(const CAIPlayer* player) {
  // Null when a link is missing: no base list, no largest base, or a lobby army that is not a
  // CAIP_Army.
  const CAIP_BaseList* bases = AIGetBaseList(player);
  const CAIP_Base* base = bases != nullptr ? bases->GetLargestBase() : nullptr;
  return base != nullptr ? dynamic_cast<CAIP_Army*>(base->GetLobbyArmy()) : nullptr;
}

bool CAITactics_Army_Heal::CanTakeUnit(SAIEntity* unit) const {
  const SEntity* entity = unit != nullptr ? unit->pEntity : nullptr;
  if (entity == nullptr || entity->pType == nullptr || !AIHasData(entity, ED_AONDAMAGE)) return false;
  return entity->pType->onDamage.fStr > 0.0f;
}

void CAITactics_Army_Heal::ReleaseHealed(bool countHeal) {
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // Collected first, because LeaveArmy below takes members out of the very list this loop walks.
  std::vector<SAIEntity*> healed;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    SAIEntity* record = member != nullptr ? member->m_pRecord : nullptr;
    const SEntity* entity = record != nullptr ? record->pEntity : nullptr;
    // With fMaxHp 500 a unit at 480 stays and one at 495 goes.
    if (entity == nullptr || entity->fHp < kHealedShare * entity->fMaxHp) continue;
    healed.push_back(record);
  }
  CAIP_Army* home = AIMainBaseArmy(m_pAIPlayer);
  for (SAIEntity* record : healed) {
    if (countHeal)
      if (CAttackPart* attack = CAAttack::GetAttackPart(record->pEntity)) ++attack->m_dwHealCount;
    CAIE_Army* element = AIArmyElementOf(record, false);
    if (element == nullptr) continue;
    // Leaving does not depend on a home: without a main base's army the healed unit is let go and
    // joins nothing.
    element->LeaveArmy();
    if (home == nullptr) continue;
    if (CAIP_Army* supply = home->FindOrCreateSupplyArmy(record)) element->JoinArmy(supply);
  }
}

_VirtualStruct* CAITactics_Army_Heal::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Army_Heal>(stream);
}
