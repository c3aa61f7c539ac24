/*
 * Keeps summed damage bonuses per damage kind and turns experience into levels. Effects pair
 * DamageModifyTable::Add with a Remove of the same terms, and DealDamage runs Apply on the
 * source's table before the victim's resistance is counted. ApplyExperienceStep works on the same
 * attack part, comparing its experience with the level-up thresholds of the entity type's attack
 * shell.
 */
#include "world/attributes/combat/DamageModifiers.h"

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

SDamageModifyEntry DamageModifyTable::Get(DWORD kind) const {
  if (m_pEntries == nullptr || kind >= m_dwLength) return SDamageModifyEntry();
  return m_pEntries[kind];
}

void DamageModifyTable::Apply(DWORD kind, float& amount) const {
  // The active count covers all kinds together. At 0 the entries are ignored, so float residue
  // left by adding and subtracting cannot alter the amount.
  if (m_iActiveCount == 0 || m_pEntries == nullptr || kind >= m_dwLength) return;
  const SDamageModifyEntry& entry = m_pEntries[kind];
  // The additive term goes in first and is scaled too: 10 with add 2 and factor 0.5 gives 18, not
  // 17.
  amount = (amount + entry.fAdd) * (entry.fFactor + 1.0f);
}

void DamageModifyTable::Add(DWORD kind, float spare, float add, float factor) {
  if (m_pEntries == nullptr) {
    const int count = GetDamagePointCount();
    // Checked before allocating, so a bad kind does not create an array.
    if (count <= 0 || kind >= static_cast<DWORD>(count)) return;
    m_pEntries = new SDamageModifyEntry[static_cast<std::size_t>(count)];
    m_dwLength = static_cast<DWORD>(count);
  }
  if (kind >= m_dwLength) return;
  ++m_iActiveCount;
  SDamageModifyEntry& entry = m_pEntries[kind];
  entry.fSpare += spare;
  entry.fAdd += add;
  // Factors sum rather than compound: two additions of 0.25 multiply by 1.5, not 1.5625.
  entry.fFactor += factor;
}

void DamageModifyTable::Remove(DWORD kind, float spare, float add, float factor) {
  if (m_pEntries == nullptr || kind >= m_dwLength) return;
  SDamageModifyEntry& entry = m_pEntries[kind];
  entry.fSpare -= spare;
  entry.fAdd -= add;
  entry.fFactor -= factor;
  --m_iActiveCount;
}

void DamageModifyTable::Free() {
  delete[] m_pEntries;
  m_pEntries = nullptr;
  m_dwLength = 0;
}

void ApplyExperienceStep(SEntity* entity, float amount) {
  CAttackPart* part = CAAttack::GetAttackPart(entity);
  if (part == nullptr || entity->pType == nullptr || entity->pType->AttackShell == nullptr) return;
  const std::vector<SLevelUp>& levels = entity->pType->AttackShell->levelUps;
  const LONG count = static_cast<LONG>(levels.size());
  // A level equal to count is the last one, so the loop no longer runs and experience stays put.
  while (part->m_iLevel >= 0 && part->m_iLevel < count) {
    part->m_fExperience += amount;
    const SLevelUp& entry = levels[static_cast<std::size_t>(part->m_iLevel)];
    if (part->m_fExperience < entry.xpValue) return;
    // The action runs before the level is raised, so it still sees the old level.
    if (entry.pTgAction.pChain != nullptr) {
      SActionChainResult result;
      RunActionChain(&result, entity, entity, kActionKindHit, entry.pTgAction.pChain, 1, 0, 0, 0, 0, nullptr, nullptr);
    }
    ++part->m_iLevel;
    if (SEntityType* type = GetPlayerEntityType(entity->wTypeIndex, entity->Owner)) {
      if (type->iHighestLevel < part->m_iLevel) type->iHighestLevel = part->m_iLevel;
    }
    if (part->m_iLevel == count) {
      part->m_fExperience = levels[static_cast<std::size_t>(count - 1)].xpValue;
      return;
    }
    // The step is added once; later passes only test further thresholds. With thresholds 100 and
    // 250, experience 90 plus 200 makes 290, which reaches both levels and is then cut to 250.
    amount = 0.0f;
  }
}
