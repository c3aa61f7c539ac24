/*
 * Changes a target's hit points by an amount drawn in advance from a range. The draw happens at
 * construction and again after a run in mode 1 or 3, so, scaling aside, runs in other modes total
 * up the same figure that the next mode 1 run applies.
 */
#include "spells/StandardHpModify.h"

#include "gameserver/server/SyncRand.h"
#include "spells/ActionContext.h"
#include "world/entities/Entity.h"

_TAE_StandardHpModify::_TAE_StandardHpModify(DWORD damageType, float minimum, float maximum, BYTE mode)
    : m_dwDamageType(damageType),
      m_fMin(minimum),
      m_fMax(maximum),
      m_fMean((minimum + maximum) * 0.5f),
      m_bMode(mode),
      m_fAmount(minimum) {
  Refresh();
}

DWORD _TAE_StandardHpModify::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  if (pContext->dwMode != 3) {
    SEntity* target = GetContextTarget(pContext);
    if (target != nullptr && m_fAmount != 0.0f) {
      if (pContext->dwMode == 1) target->AddHp(m_bMode == 2 ? m_fAmount : -m_fAmount);
      pContext->fTotalA += m_fAmount;
    }
  }
  if (pContext->dwMode == 1 || pContext->dwMode == 3) Refresh();
  return 0;
}

void _TAE_StandardHpModify::Refresh() {
  if (m_fMax == m_fMin) {
    m_fAmount = m_fMin;
    return;
  }
  CSyncRand& rand = CSyncRand::st_Global;
  if (!rand.HasTable()) {
    m_fAmount = m_fMin;
    return;
  }
  const float u = static_cast<float>(rand.Next()) * rand.m_fRecScale;
  const float l = m_fMin + u * (m_fMax - m_fMin);
  // The lower half is mirrored within itself: for 10 to 20, a draw of 12 gives 10 + 15 - 12 = 13,
  // while 18 stays 18.
  m_fAmount = l > m_fMean ? l : m_fMin + m_fMean - l;
}

void _TAE_StandardHpModify::ScaleAmounts(float factor) {
  m_fMin *= factor;
  m_fMax *= factor;
  m_fMean *= factor;
  m_fAmount *= factor;
}

_TgActElement* FindActionElement(_TgActElement* chain, const char* className) {
  if (chain == nullptr || className == nullptr) return nullptr;
  if (_TgActElement* self = chain->MatchName(className)) return self;
  auto* actionChain = dynamic_cast<_TgActionChain*>(chain);
  if (actionChain == nullptr) return nullptr;
  // Only the chain's direct elements are compared; a chain nested among them is not opened here.
  for (int i = 0; i < actionChain->GetCount(); ++i) {
    _TgActElement* element = actionChain->GetElementAt(i);
    if (element != nullptr && element->MatchName(className) != nullptr) return element;
  }
  return nullptr;
}
