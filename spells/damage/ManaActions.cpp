/*
 * Changes and tests the hit points and mana of a chain's target. A static object registers the
 * builders at start-up and also calls the registration of the composite, area, death, condition
 * and dispatching rows, so those depend on this object being constructed. Elements report through
 * the context: the mana check by its result byte, the hit point change by a flag that asks for a
 * kill. BuildWeaponManaChains puts the check and the change together as a weapon's mana cost.
 */
#include "spells/damage/ManaActions.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/WeaponShell.h"
#include "spells/context/ActionContext.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/elements/Conditions.h"
#include "spells/damage/DeathActions.h"
#include "spells/elements/DispatchActions.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/damage/SpellEntity.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"

namespace {

const CVirtualClassCreator s_HpChangeCreator("CSpellAction_HpChange", &CSpellAction_HpChange::Create);
const CVirtualClassCreator s_ManaChangeCreator("CSpellAction_ManaChange", &CSpellAction_ManaChange::Create);
const CVirtualClassCreator s_ManaCheckCreator("CSpellAction_ManaCheck", &CSpellAction_ManaCheck::Create);
const CVirtualClassCreator s_HasMaxManaCreator("CSpellAction_HasMaxMana", &CSpellAction_HasMaxMana::Create);

// A damaged target left with this many hit points or fewer is killed.
constexpr float kHpChangeKillHp = 1.0f;
// The run that only evaluates what the chain would do.
constexpr DWORD kEvaluatingRun = 2;



// A missing parameter, or one of another kind than float, gives 0; a number stored as another kind
// is not converted.
float FirstFloat(CActionParamList& params) {
  return params.GetCount() > 0 && params[0].cKind == kActionParamFloat ? params[0].fValue : 0.0f;
}


// 10003: fAmount = n; 10004: fAmount = -n.
_TgActionChain* BuildManaChange(const SActionElementInfo& info, CActionParamList& params) {
  const float n = FirstFloat(params);
  // The sign comes from the row's bNegate, not from its id: 30 in a negating row becomes -30.
  return spell_build::ChainOf<CSpellAction_ManaChange>(info.bNegate ? -n : n);
}

// 10005: fRequired = n.
_TgActionChain* BuildManaCheck(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_ManaCheck>(FirstFloat(params));
}

// 10043: fAmount = -n (the number is the damage).
_TgActionChain* BuildHpChange(const SActionElementInfo&, CActionParamList& params) {
  // Apply adds the amount, so a damage of 25 is stored as -25; a negative number in the definition
  // would heal.
  return spell_build::ChainOf<CSpellAction_HpChange>(-FirstFloat(params));
}

// 21012: no parameters.
_TgActionChain* BuildHasMaxMana(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CSpellAction_HasMaxMana>();
}

struct SManaActionBuilders {
  SManaActionBuilders() {
    SetActionElementCreator(10003, &BuildManaChange);
    SetActionElementCreator(10004, &BuildManaChange);
    SetActionElementCreator(10005, &BuildManaCheck);
    SetActionElementCreator(10043, &BuildHpChange);
    SetActionElementCreator(21012, &BuildHasMaxMana);
    XxxRegisterCompositeBuilders();
    // The area, death, condition and dispatching rows.
    XxxRegisterSpellEntities();
    XxxRegisterDeathActions();
    XxxRegisterConditions();
    XxxRegisterDispatchActions();
  }
};
const SManaActionBuilders s_ManaActionBuilders;

}  // namespace

bool IsUntouchedSite(const SEntity* entity) {
  // Without the OnBuild controller no entity counts as a site, so all of them can be damaged.
  if (entity == nullptr || g_pCAOnBuild == nullptr) return false;
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(entity);
  // One of the two flags or any progress above 0 is enough to make the site a normal target.
  return part != nullptr && (part->Flags & (kOnBuildMade | kOnBuildWorked)) == 0 && part->Progress <= 0.0f;
}

// ---- CSpellAction_HpChange

void CSpellAction_HpChange::Apply(SActionContext* pContext) {
  // Only the evaluating run is held back; every other mode changes the target.
  if (pContext == nullptr || pContext->dwMode == kEvaluatingRun) return;
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr || IsUntouchedSite(target)) return;
  // An amount of 0 skips SetHp but not the test below, so a target already at 1 hit point or fewer
  // is still flagged.
  if (fAmount != 0.0f) target->SetHp(target->fHp + fAmount);
  // The element does not kill by itself but leaves that to whoever reads the flags. A target of 20
  // hit points hit for 19 is left with 1 and flagged, since the limit itself counts.
  if (target->fHp <= kHpChangeKillHp) pContext->dwResultFlags |= kActionResultKill;
}

void CSpellAction_HpChange::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fAmount);
  XxxWriteDword(stream, dwReserved2);
}

_VirtualStruct* CSpellAction_HpChange::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kHpChangeRecordSize);
  const float amount = XxxReadFloat(stream);
  const DWORD reserved = XxxReadDword(stream);
  auto* action = XxxNewStruct<CSpellAction_HpChange>(0, amount);
  // The constructor takes only the amount, so the second word is put back by hand; without this,
  // saving again would lose it.
  action->dwReserved2 = reserved;
  return action;
}

// ---- CSpellAction_ManaChange

void CSpellAction_ManaChange::Apply(SActionContext* pContext) {
  SEntity* target = GetContextTarget(pContext);
  // Also covers a missing target, so the next line can use the pointer.
  if (!CanApply(GetContextCaster(pContext), target)) return;
  target->SetMana(target->fMana + fAmount);
}

bool CSpellAction_ManaChange::CanApply(SEntity*, SEntity* pTarget) {
  if (pTarget == nullptr || pTarget->fMaxMana == 0.0f) return false;
  // A gain is refused only when the mana is full: 95 of 100 with +10 passes, and SetMana is asked
  // for 105.
  if (fAmount > 0.0f && pTarget->fMana >= pTarget->fMaxMana) return false;
  // A cost is refused only when no mana is left: 5 with -30 passes. Whether the mana is enough has
  // to be tested beforehand, by CSpellAction_ManaCheck.
  if (fAmount < 0.0f && pTarget->fMana <= 0.0f) return false;
  return true;
}

void CSpellAction_ManaChange::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fAmount);
}

_VirtualStruct* CSpellAction_ManaChange::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kManaChangeRecordSize);
  return XxxNewStruct<CSpellAction_ManaChange>(0, XxxReadFloat(stream));
}

// ---- CSpellAction_ManaCheck

void CSpellAction_ManaCheck::Apply(SActionContext* pContext) {
  if (pContext == nullptr) return;
  const SEntity* target = GetContextTarget(pContext);
  // Written on both outcomes, so no result of an earlier element stays behind; a missing target
  // gives 0. Exactly the required amount is enough.
  pContext->bResultByte = target != nullptr && target->fMana >= fRequired ? 1 : 0;
}

void CSpellAction_ManaCheck::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fRequired);
}

_VirtualStruct* CSpellAction_ManaCheck::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kManaCheckRecordSize);
  return XxxNewStruct<CSpellAction_ManaCheck>(0, XxxReadFloat(stream));
}

// ---- CSpellAction_HasMaxMana

bool CSpellAction_HasMaxMana::CanApply(SEntity*, SEntity* pTarget) {
  // Looks at the maximum, so a target whose mana is used up still qualifies.
  return pTarget != nullptr && pTarget->fMaxMana != 0.0f;
}

bool CSpellAction_HasMaxMana::CollectTarget(SActionEntityList* pList, SEntity* pCaster, SEntity* pTarget) {
  const bool applies = CanApply(pCaster, pTarget);
  // The list may be null or full; the target is then not stored, but the answer is still true. It
  // tells whether the target qualifies, not whether it was added.
  if (applies && pList != nullptr && pList->ppEntities != nullptr && pList->iCount >= 0 &&
      pList->iCount < pList->iCapacity)
    pList->ppEntities[pList->iCount++] = pTarget;
  return applies;
}

void CSpellAction_HasMaxMana::CollectTargets(void* pQuery, float*, CMap*, const float*, SEntity* pCaster,
                                             SEntity* pTarget) {
  // The cast is unchecked, so the caller must pass an SActionEntityList as the query.
  CollectTarget(static_cast<SActionEntityList*>(pQuery), pCaster, pTarget);
}

void CSpellAction_HasMaxMana::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
}

_VirtualStruct* CSpellAction_HasMaxMana::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kHasMaxManaRecordSize);
  return XxxNewStruct<CSpellAction_HasMaxMana>(0);
}

void BuildWeaponManaChains(WeaponShell& weapon) {
  // Written as a negated comparison so that a NaN cost leaves here too, along with 0 and negative
  // ones.
  if (!(weapon.fMana > 0.0f)) return;
  // A chain the weapon already has is kept, and the two places are tested apart, so a weapon with
  // its own condition still gets the payment. A second call changes nothing.
  if (weapon.Shot.pTgAC_Condition.pChain == nullptr)
    weapon.Shot.pTgAC_Condition.pChain = spell_build::ChainOf<CSpellAction_ManaCheck>(weapon.fMana);
  // The amount is negated because the change is added: a weapon costing 30 gets a check for 30 and
  // a change of -30.
  if (weapon.Shot.pTgAC_SelfAction.pChain == nullptr)
    weapon.Shot.pTgAC_SelfAction.pChain = spell_build::ChainOf<CSpellAction_ManaChange>(-weapon.fMana);
}
