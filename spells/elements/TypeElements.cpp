/*
 * Changes entity types instead of single entities: one element adds an item trigger to the
 * researched type, the other overwrites three values in its build shell. Both take the type from
 * GetResearchTarget and do nothing when there is none.
 */
#include "spells/elements/TypeElements.h"

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "spells/researches/Researches.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityTypes.h"

CEntityType_SettleItem::CEntityType_SettleItem(const CEntityType_SettleItem& other)
    : CSpell(other),
      m_dwItemIndex(other.m_dwItemIndex),
      m_dwItemUid(other.m_dwItemUid),
      m_bCustom(other.m_bCustom),
      m_dwDuration(other.m_dwDuration),
      m_dwStart(other.m_dwStart),
      m_pAction(other.m_pAction != nullptr ? static_cast<_TgActElement*>(other.m_pAction->Clone()) : nullptr) {}

// The element owns its action, which is why the copy constructor clones it.
CEntityType_SettleItem::~CEntityType_SettleItem() {
  if (m_pAction != nullptr) m_pAction->Delete();
}

void CEntityType_SettleItem::Apply(SActionContext* pContext) {
  SEntityType* type = GetResearchTarget(pContext).pType;
  if (type == nullptr || g_pCAOnTrigger == nullptr) return;
  const SEntityType* item = GetPlayerEntityType(static_cast<int>(m_dwItemIndex), 255);
  if (item == nullptr) return;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTypeTrigger(type, item);
  // A trigger that is not custom stays as AddItemTypeTrigger returned it.
  if (trigger == nullptr || m_bCustom == 0) return;
  trigger->m_dwDuration = m_dwDuration;
  trigger->m_dwStartTime = m_dwStart;
  if (trigger->m_pActionChain != nullptr) trigger->m_pActionChain->Delete();
  // Cleared at once, so a custom item without an action leaves no pointer to the deleted chain.
  trigger->m_pActionChain = nullptr;
  if (m_pAction == nullptr) return;
  // The trigger gets its own clone, so Apply can run again.
  _TgActElement* copy = static_cast<_TgActElement*>(m_pAction->Clone());
  EnsureChain(&copy);
  trigger->m_pActionChain = static_cast<_TgActionChain*>(copy);
}

_TgActElement** CEntityType_SettleItem::GetElementParam(int index) {
  return index == 0 ? &m_pAction : CSpell::GetElementParam(index);
}

void CEntityType_SetBlade::Apply(SActionContext* pContext) {
  SEntityType* type = GetResearchTarget(pContext).pType;
  if (type == nullptr || type->OnBuildShell == nullptr) return;
  for (int i = 0; i < 3; ++i) type->OnBuildShell->adwRunTime[i] = m_adwValues[i];
}
