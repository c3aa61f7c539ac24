/*
 * Applies finished researches to a player's units, buildings, weapons and types. A builder near
 * the end turns a row's parameters into a chain of elements, and the registration ties it to the
 * row's id. When such an element runs, its change goes to entities already in the table, to the
 * player's own type record, or to both, depending on the class. Weapon shells can be shared
 * between those two levels and between players, so weapon changes first take a private shell for
 * the type and leave out entities whose shell the type carries. Type references are checked by
 * unique id before a record is touched.
 */
#include "spells/researches/Researches.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/system/FloatRounding.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/forms/ShapeShift.h"
#include "spells/damage/ManaActions.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/damage/SpellEntity.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// Entity kind of a building.
constexpr signed char kBuildingEntityKind = 2;
// cType of a building type.
constexpr BYTE kBuildingTypeClass = 2;
// Below these a value changes nothing.
constexpr float kSmallValue = 0.01f;
constexpr float kSmallSight = 0.1f;
// Compared with a fraction that divides weapon times, so a cooldown change of 0.005 still counts,
// while a move speed change of 0.005 falls below kSmallValue and is dropped.
constexpr float kSmallCooldown = 0.001f;
// The target kinds of a plain research's context.
constexpr DWORD kTargetEntity = 1;
constexpr DWORD kTargetType = 2;

// Every entity of the player (the whole table in slot order, dead records
// too) whose type has the unique id.
template <typename F>
void ForEachEntityOfType(BYTE player, DWORD uniqueId, F&& f) {
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next())
    if (entity->Owner == player && entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == uniqueId)
      f(entity);
}

// Looks the record up by index in the player's own types and then compares the unique id. An index
// that now leads to another type gives null instead of a change to the wrong record, so callers
// need just the null test.
SEntityType* PlayerType(const SEntityTypeRef& ref, BYTE player) {
  if (ref.IsNone()) return nullptr;
  SEntityType* type = GetPlayerEntityType(static_cast<int>(ref.index), player);
  return type != nullptr && type->etiIndex.dwUniqueId == ref.dwUniqueId ? type : nullptr;
}

// Copies the index and the unique id of a row parameter unchanged. Nothing is looked up here;
// PlayerType checks the pair when the research runs.
SEntityTypeRef RefOf(const SActionRef& ref) {
  SEntityTypeRef out;
  out.index = static_cast<LONG>(ref.dwValue);
  out.dwUniqueId = ref.dwUniqueId;
  return out;
}

// Gives the shell as the type record holds it, which may also be in use by other records. Code
// that wants to write to it goes through GetOwnWeaponShell instead. A missing type, a missing
// attack shell or an index out of range gives null.
WeaponShell* SharedWeapon(const SEntityType* type, int index) {
  if (type == nullptr || type->AttackShell == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= type->AttackShell->weapons.size())
    return nullptr;
  return type->AttackShell->weapons[static_cast<std::size_t>(index)].pWeapon;
}

// Whether the weapon's shell is one that the entity's type record carries:
// its chains then change with the type (a change made on both would count
// twice).
bool ShellFollowsType(const SEntity* entity, const CWeapon* weapon) {
  // The entity passes skip a weapon when this is true and leave the change to the type pass. An
  // entity without a type or attack shell gives false, so its weapon is changed directly.
  return entity->pType != nullptr && entity->pType->AttackShell != nullptr &&
         entity->pType->AttackShell->CarriesWeapon(weapon->m_pShell);
}

// The entity's weapon number `index` (null past its weapons or without
// Attack data).
CWeapon* EntityWeapon(const SEntity* entity, LONG index) {
  // The bound of 255 comes before the cast to BYTE: without it an index of 256 would wrap to 0 and
  // the first weapon would be changed by mistake.
  if (index < 0 || index > 255 || index >= CAAttack::GetWeaponCount(entity)) return nullptr;
  return CAAttack::GetWeapon(entity, static_cast<BYTE>(index));
}

// The first element of that class in the chain (none: null).
_TgActElement* FindIn(const SActionTreeRef& ref, const char* name) {
  // A match by class name is not yet a typed pointer, so callers cast the result with dynamic_cast
  // and test it again.
  return ref.pChain != nullptr ? ref.pChain->FindByName(name) : nullptr;
}

// The mana asked for by the condition and the mana changed by the self action take the same
// factor, so the two stay in step. The factor is the whole multiplier: for a research value of
// -0.25 callers pass 0.75, and an amount of 40 becomes 30 in both places. A chain without such an
// element is left as it is.
void ScaleManaChains(WeaponShell& shell, float factor) {
  if (auto* check = dynamic_cast<CSpellAction_ManaCheck*>(FindIn(shell.Shot.pTgAC_Condition, "CSpellAction_ManaCheck")))
    check->fRequired *= factor;
  if (auto* use = dynamic_cast<CSpellAction_ManaChange*>(FindIn(shell.Shot.pTgAC_SelfAction, "CSpellAction_ManaChange")))
    use->fAmount *= factor;
}

// What the two numbers do is up to the element's ModifyValues. The array lives on the stack, so it
// is valid just for the duration of that call. A null element is accepted, which lets callers pass
// the result of a search directly.
void HandPair(_TgActElement* element, float a, float b) {
  if (element == nullptr) return;
  float values[2] = {a, b};
  element->ModifyValues(values);
}

// The chain of an entity-type item type's action, where a copy of the
// action is appended.
void AppendClone(SActionTreeRef& ref, const _TgActElement* action) {
  // The chain gets a copy because the research keeps its own action and deletes it in its
  // destructor; one pointer in both places would be deleted twice. An empty reference gets a new
  // chain around the copy, otherwise the copy goes to the end.
  if (action == nullptr) return;
  auto* copy = static_cast<_TgActElement*>(action->Clone());
  if (ref.pChain == nullptr) {
    ref.pChain = spell_build::Wrap(copy);
    return;
  }
  ref.pChain->AddElement(copy);
}

// The player number is checked first because it indexes g_aPlayerRecords. This and AddHeadroomOf
// walk the table with the same filter, dead records included, so what one pass takes out the other
// puts back.
void RemoveHeadroomOf(BYTE player, DWORD uniqueId) {
  if (player >= kPlayerSlotCount) return;
  ForEachEntityOfType(player, uniqueId,
                      [&](SEntity* e) { CPlayerResources::RemoveHeadroom(g_aPlayerRecords[player], e); });
}

void AddHeadroomOf(BYTE player, DWORD uniqueId) {
  if (player >= kPlayerSlotCount) return;
  ForEachEntityOfType(player, uniqueId,
                      [&](SEntity* e) { CPlayerResources::AddHeadroom(g_aPlayerRecords[player], e); });
}

}  // namespace

LONG RoundResearchValue(float value) { return XxxFloatToInt(value); }

// A context has one kind, so at most one of the entity and the type is filled in. With another
// kind, or without a context, both keep their defaults. The Apply methods test the two separately,
// which lets one element class serve both runs.
SResearchTarget GetResearchTarget(SActionContext* pContext) {
  SResearchTarget target;
  if (pContext == nullptr) return target;
  target.ucPlayer = GetActingPlayer(pContext);
  if (pContext->dwKind == kTargetEntity) target.pEntity = GetContextTarget(pContext);
  if (pContext->dwKind == kTargetType) target.pType = ResolveActionEntityType(pContext->dwTarget);
  return target;
}

// Copy on first write for the shell of one weapon. Any research that edits a type's weapon calls
// this first, so that the edit stays with this player's record where a private copy can be made.
// Null means that the type has no such weapon.
WeaponShell* GetOwnWeaponShell(SEntityType* type, int index) {
  WeaponShell* shared = SharedWeapon(type, index);
  if (shared == nullptr) return nullptr;
  SAttackWeapon& entry = type->AttackShell->weapons[static_cast<std::size_t>(index)];
  // A later research finds the private shell of an earlier one here and builds on it, so the
  // upgrades add up and no second copy is made.
  if (entry.OwnsWeapon()) return entry.pWeapon;
  // The global record's weapons, and an attack shell the copy shares with
  // it, are everyone's: changed in place.
  const SEntityType* global = GetEntityType(static_cast<int>(type->etiIndex.index));
  if (global == nullptr || global == type || global->AttackShell.get() == type->AttackShell.get()) return shared;
  // The old pointer stays in `shared` for a reason: after this call the entry names the private
  // shell, and the loop below still has to recognise the weapons that fire the old one.
  entry.TakePrivateCopy(*shared, entry.pOverride);
  // The entities of this record fire the new shell from now on.
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next()) {
    // Compared by record, not by owner or unique id: entities that use another record keep their
    // shells. Of the matching entities, a weapon that already has a different shell is also left
    // alone.
    if (entity->pType != type) continue;
    const BYTE count = CAAttack::GetWeaponCount(entity);
    for (BYTE i = 0; i < count; ++i)
      if (CWeapon* weapon = CAAttack::GetWeapon(entity, i); weapon != nullptr && weapon->m_pShell == shared)
        weapon->m_pShell = entry.pWeapon;
  }
  return entry.pWeapon;
}

// ---- hit points

void ApplyBuildingHpRule(SEntity* entity, float add, float factor) {
  // The maximum moves first, then the current points follow by the same addition and factor. With
  // 500 of 1000 points, an addition of 100 and a factor of 0.2, the maximum goes to 1100 and then
  // 1320, and SetHp is given 600 and then, if it stored that, 720. The factor is the gain alone,
  // so 0 means unchanged.
  if (entity == nullptr) return;
  entity->fMaxHp += add;
  // Has an effect when the addition is negative or the points were already above the maximum;
  // after a raise the current points are below the new limit anyway.
  if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
  entity->fMaxHp *= 1.0f + factor;
  if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
  if (add != 0.0f) entity->SetHp(entity->fHp + add);
  entity->SetHp(entity->fHp * (1.0f + factor));
}

namespace {
float ResearchClamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
}  // namespace

// The same rule on a type record. These are plain fields without a SetHp, so the results are held
// between 0 and the maximum here. The new maximum has to be in place before that: a type at 1000
// of 1000 with 100 and 0.2 reaches 1320 of 1320, while a clamp at the old limit would swallow the
// gain.
void ApplyBuildingHpRule(SEntityType* type, float add, float factor) {
  if (type == nullptr) return;
  SEntityTypeHp& p = type->fP;
  p.MaxHp += add;
  if (p.Hp > p.MaxHp) p.Hp = p.MaxHp;
  p.MaxHp *= 1.0f + factor;
  if (p.Hp > p.MaxHp) p.Hp = p.MaxHp;
  p.Hp = ResearchClamp(p.Hp + add, 0.0f, p.MaxHp);
  p.Hp = ResearchClamp(p.Hp * (1.0f + factor), 0.0f, p.MaxHp);
}

// Names no type, so it covers all buildings of the acting player: existing ones are recognised by
// the kind in their id, type records by their class. Without a caster nothing happens.
void CResearch_ModifyBuildingHP::Apply(SActionContext* pContext) {
  if (GetContextCaster(pContext) == nullptr) return;
  const BYTE player = GetActingPlayer(pContext);
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next())
    if (entity->Owner == player && entity->Id.kind == kBuildingEntityKind) ApplyBuildingHpRule(entity, m_fAdd, m_fFactor);
  // The walk above just compares the owner and needs no bound; from here on the player number
  // indexes the record array.
  if (player >= kPlayerSlotCount) return;
  const SPlayerRecord& record = g_aPlayerRecords[player];
  if (record.pEntityTypes == nullptr) return;
  // Type records are counted from 1 up to and including wEntityTypeCount, so entry 0 is passed
  // over and the array needs one entry more than the count.
  for (WORD index = 1; index <= record.wEntityTypeCount; ++index) {
    SEntityType& type = record.pEntityTypes[index];
    if (type.cType == kBuildingTypeClass) ApplyBuildingHpRule(&type, m_fAdd, m_fFactor);
  }
}

// Uses the building rule for one chosen type, without a test that the type is a building.
void CResearch_Fortify::ApplyToEntity(SEntity* pEntity) { ApplyBuildingHpRule(pEntity, m_fAdd, m_fFactor); }
void CResearch_Fortify::ApplyToType(SEntityType* pType) { ApplyBuildingHpRule(pType, m_fAdd, m_fFactor); }

// The gain is worked out from the type's maximum, not the entity's, so entities of one type gain
// equally whatever bonuses they hold. With a type maximum of 200, a factor of 0.5 and an addition
// of 10 the gain is 110, and an entity at 250 goes to 360. The type must still hold its old value
// at this point: once raised to 310 it would yield a gain of 165.
void CResearch_ModifyMaxHp::ApplyToEntity(SEntity* pEntity) {
  if (pEntity->pType == nullptr) return;
  const float m = pEntity->pType->fP.MaxHp;
  const float delta = (1.0f + m_fFactor) * m + m_fAdd - m;
  pEntity->fMaxHp += delta;
  if (pEntity->fHp > pEntity->fMaxHp) pEntity->fHp = pEntity->fMaxHp;
  pEntity->SetHp(pEntity->fHp + delta);
}

// Works out the same gain as the entity run, here from the record's own maximum. Current points
// move by the full gain and are then held between 0 and the new maximum.
void CResearch_ModifyMaxHp::ApplyToType(SEntityType* pType) {
  SEntityTypeHp& p = pType->fP;
  const float m = p.MaxHp;
  const float delta = (1.0f + m_fFactor) * m + m_fAdd - m;
  p.MaxHp += delta;
  if (p.Hp > p.MaxHp) p.Hp = p.MaxHp;
  p.Hp = ResearchClamp(p.Hp + delta, 0.0f, p.MaxHp);
}

// ---- mana

namespace {
// The share says how much of the change in the maximum the current mana receives. With 40 of 100
// mana, a factor of 0.5, an addition of 10 and a share of 0.5, the maximum becomes 160 and the
// mana 40 + 30 = 70. A share of 0 leaves the mana alone unless it exceeds the new maximum. Both
// values are references and are changed in place.
void ChangeMaxMana(float& mana, float& maxMana, float factor, float add, float share) {
  const float old = maxMana;
  maxMana = (1.0f + factor) * old + add;
  if (mana > maxMana) mana = maxMana;
  mana = ResearchClamp(mana + (maxMana - old) * share, 0.0f, maxMana);
}
}  // namespace

// Starts from the entity's own maximum, unlike the hit point research, so the result does not
// depend on whether the type was changed before.
void CResearch_ModifyMaxMana::ApplyToEntity(SEntity* pEntity) {
  ChangeMaxMana(pEntity->fMana, pEntity->fMaxMana, m_fFactor, m_fAdd, m_fShare);
}
void CResearch_ModifyMaxMana::ApplyToType(SEntityType* pType) {
  ChangeMaxMana(pType->fP.Mana, pType->fP.MaxMana, m_fFactor, m_fAdd, m_fShare);
}

void CResearch_ModifySpellManaCost::ApplyToEntity(SEntity* pEntity) {
  const BYTE count = CAAttack::GetWeaponCount(pEntity);
  for (BYTE i = 0; i < count; ++i) {
    CWeapon* weapon = CAAttack::GetWeapon(pEntity, i);
    // A shell carried by the type is left to ApplyToType. Scaling it here too would count the
    // factor twice, and once more for each further entity that fires it.
    if (weapon == nullptr || weapon->m_pShell == nullptr || ShellFollowsType(pEntity, weapon)) continue;
    ScaleManaChains(*weapon->m_pShell, 1.0f + m_fFactor);
  }
}

void CResearch_ModifySpellManaCost::ApplyToType(SEntityType* pType) {
  if (pType->AttackShell == nullptr) return;
  for (std::size_t i = 0; i < pType->AttackShell->weapons.size(); ++i) {
    // Asked for weapon by weapon, because each entry of the attack shell can be shared or private
    // independently of the others.
    WeaponShell* shell = GetOwnWeaponShell(pType, static_cast<int>(i));
    if (shell == nullptr) continue;
    ScaleManaChains(*shell, 1.0f + m_fFactor);
    // The shell's own mana figure takes the same factor as its chains, so that the two agree: with
    // -0.5 a figure of 60 becomes 30.
    shell->fMana *= 1.0f + m_fFactor;
  }
}

// Sets the mana cost anew from the shell's figure instead of scaling what the chains hold. A
// figure of 50 with a factor of -0.2 and an addition of -5 gives 40 - 5 = 35, and both chains are
// rebuilt with that number.
void CResearch_ManaCostReduction::ApplyToType(SEntityType* pType) {
  if (pType->AttackShell == nullptr) return;
  for (std::size_t i = 0; i < pType->AttackShell->weapons.size(); ++i) {
    WeaponShell* shell = GetOwnWeaponShell(pType, static_cast<int>(i));
    if (shell == nullptr) continue;
    const float cost = m_fAdd + (1.0f + m_fFactor) * shell->fMana;
    shell->fMana = cost;
    // Both chains are released whole, with whatever else they held, and the pointer and index are
    // cleared so that the reference does not lead to a deleted chain. This has to happen even for
    // a cost of 0 or less, where nothing is built and the weapon is left without either chain.
    shell->Shot.pTgAC_Condition.ReleaseChain();
    shell->Shot.pTgAC_Condition.pChain = nullptr;
    shell->Shot.pTgAC_Condition.iIndex = 0;
    shell->Shot.pTgAC_SelfAction.ReleaseChain();
    shell->Shot.pTgAC_SelfAction.pChain = nullptr;
    shell->Shot.pTgAC_SelfAction.iIndex = 0;
    if (cost > 0.0f) {
      CActionParamList check;
      check.AddFloat(cost);
      // The same cost goes into the new condition and the new self action. Each has its own
      // parameter list, and row 10005 belongs to the condition, row 10004 to the self action.
      shell->Shot.pTgAC_Condition.pChain = BuildActionElementFromParams(10005, check);
      CActionParamList use;
      use.AddFloat(cost);
      shell->Shot.pTgAC_SelfAction.pChain = BuildActionElementFromParams(10004, use);
    }
  }
}

// The mana change of an item trigger already there: scaled by the factor,
// then the addition.
void CResearch_ModifyManaRegenerate::ScaleManaChange(_EntityTriggerElement* trigger) const {
  _TgActElement* found =
      trigger->m_pActionChain != nullptr ? trigger->m_pActionChain->FindByName("CSpellAction_ManaChange") : nullptr;
  // The order of the two steps matters: an amount of 4 with a factor of 0.5 and an addition of 1
  // becomes 7, where adding first would give 7.5. A trigger without a mana change in its chain
  // stays as it is.
  if (auto* change = dynamic_cast<CSpellAction_ManaChange*>(found)) {
    if (m_fFactor != 0.0f) change->fAmount *= 1.0f + m_fFactor;
    change->fAmount += m_fAdd;
  }
}

// The item's unique id tells whether the entity already has this trigger. If it does, the amount
// in it is adjusted; if not, a trigger is added whose chain is built from the addition alone, and
// the factor plays no part. This way repeated researches change one trigger instead of piling up
// several.
void CResearch_ModifyManaRegenerate::ApplyToEntity(SEntity* pEntity) {
  if (g_pCAOnTrigger == nullptr || m_Item.IsNone()) return;
  if (_EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(pEntity, m_Item.dwUniqueId)) {
    ScaleManaChange(trigger);
    return;
  }
  // The item is looked up among the types of the entity's owner, so the trigger refers to that
  // player's record.
  const SEntityType* item = PlayerType(m_Item, pEntity->Owner);
  if (item == nullptr) return;
  CActionParamList values;
  values.AddFloat(m_fAdd);
  bool added = false;
  // The trigger takes the chain over (and deletes it when it is refused).
  g_pCAOnTrigger->AddItemTrigger(pEntity, item, pEntity->Id, &added, BuildActionElementFromParams(10003, values));
}

// The counterpart for the type record, with the same choice between adjusting and adding. Here the
// trigger is created first and receives its chain afterwards, so a refused trigger ends the method
// before a chain is built.
void CResearch_ModifyManaRegenerate::ApplyToType(SEntityType* pType) {
  if (g_pCAOnTrigger == nullptr || m_Item.IsNone()) return;
  if (_EntityTriggerElement* trigger = CAOnTrigger::FindTypeTrigger(pType, m_Item.dwUniqueId)) {
    ScaleManaChange(trigger);
    return;
  }
  const SEntityType* item = PlayerType(m_Item, pType->ucOwner);
  if (item == nullptr) return;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTypeTrigger(pType, item);
  if (trigger == nullptr) return;
  CActionParamList values;
  values.AddFloat(m_fAdd);
  // The new trigger may already carry a chain. It is deleted before the pointer is overwritten,
  // because nothing would refer to it afterwards.
  if (trigger->m_pActionChain != nullptr) trigger->m_pActionChain->Delete();
  trigger->m_pActionChain = BuildActionElementFromParams(10003, values);
}

// ---- movement, sight, garrison

void CResearch_ModifyMoveSpeed::Apply(SActionContext* pContext) {
  // Written as a negated comparison so that a value that is not a number also ends here; a plain
  // test for a small value would let it through. The value is a fraction: 0.2 multiplies the
  // type's path rate by 1.2.
  if (!(std::fabs(m_fValue) > kSmallValue)) return;
  const SResearchTarget target = GetResearchTarget(pContext);
  if (target.pEntity != nullptr && g_pCAMove != nullptr) g_pCAMove->AddSpeed(target.pEntity, m_fValue);
  if (target.pType != nullptr && target.pType->MoveShell != nullptr)
    target.pType->MoveShell->fPathUnitPerFrame *= 1.0f + m_fValue;
}

void CResearch_ModifySightRange::Apply(SActionContext* pContext) {
  if (!(std::fabs(m_fValue) > kSmallSight)) return;
  const SResearchTarget target = GetResearchTarget(pContext);
  if (target.pEntity != nullptr && g_pCASight != nullptr) {
    // The entity's range is changed in whole units, as the cast drops the fraction: 2.5 adds 2.
    // The sight is refreshed after that, since the new range has to be in place by then.
    g_pCASight->AddRange(target.pEntity, static_cast<LONG>(m_fValue));
    g_pCASight->UpdateSight(target.pEntity);
  }
  if (target.pType != nullptr && target.pType->SightShell != nullptr) {
    SightShell& shell = *target.pType->SightShell;
    shell.fRadius += m_fValue;
    // A level radius of 0 stays 0; just one that is already set grows along with the main radius.
    if (shell.fLevelRadius != 0.0f) shell.fLevelRadius += m_fValue;
    // The entities' own ranges were changed by their run; they look again.
    if (g_pCASight != nullptr) {
      SEntitySlotIterator entities(nullptr);
      while (SEntity* entity = entities.Next())
        if (entity->pType == target.pType) g_pCASight->UpdateSight(entity);
    }
  }
}

void CResearch_ModifyGarrisonNumber::ApplyToEntity(SEntity* pEntity) {
  if (g_pCAOnGarrison == nullptr) return;
  // The value is rounded to a whole number before it is added, and the sum is then cut to one
  // byte, so it has to lie between 0 and 255. A capacity of 5 with a value of 3 gives 8.
  const LONG capacity = g_pCAOnGarrison->GetCapacity(pEntity) + RoundResearchValue(m_fValue);
  g_pCAOnGarrison->SetCapacity(pEntity, static_cast<BYTE>(capacity));
}

void CResearch_ModifyGarrisonNumber::ApplyToType(SEntityType* pType) {
  if (pType->OnGarrisonShell == nullptr) return;
  BYTE& capacity = pType->OnGarrisonShell->cNumMaxGarrisoner;
  // The same rounding and the same one-byte limit as for entities, applied directly to the type's
  // garrison shell.
  capacity = static_cast<BYTE>(capacity + RoundResearchValue(m_fValue));
}

void CResearch_GarrisonerCanShot::ApplyToType(SEntityType* pType) {
  // Clears bit 0 and keeps the other flags. A second run finds the bit already clear and changes
  // nothing.
  if (pType->OnGarrisonShell != nullptr) pType->OnGarrisonShell->dwFlags &= ~1u;
}

// ---- weapons

void CResearch_DamageModifier::Apply(SActionContext* pContext) {
  // One value above the threshold is enough to go on, and both are then handed over. The pair goes
  // to the whole target chain of the first weapon, whereas CResearch_ModifyWeaponStandardDamage
  // picks out one element in it.
  if (!(std::fabs(m_fA) > kSmallValue) && !(std::fabs(m_fB) > kSmallValue)) return;
  const SResearchTarget target = GetResearchTarget(pContext);
  if (target.pEntity != nullptr) {
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(target.pEntity);
    if (weapon != nullptr && weapon->m_pShell != nullptr && !ShellFollowsType(target.pEntity, weapon))
      HandPair(weapon->m_pShell->Shot.pTgAC_TargetAction.pChain, m_fA, m_fB);
  }
  if (target.pType != nullptr)
    if (WeaponShell* shell = GetOwnWeaponShell(target.pType, 0))
      HandPair(shell->Shot.pTgAC_TargetAction.pChain, m_fA, m_fB);
}

// Handles an entity and a type on separate paths. The entity path covers the damage pair and the
// range of its weapon; the type path also covers the cooldown, since those times are changed in
// the shell.
void CResearch_ModifyWeaponStandardDamage::Apply(SActionContext* pContext) {
  const SResearchTarget target = GetResearchTarget(pContext);
  const bool pair = std::fabs(m_fA) > kSmallValue || std::fabs(m_fB) > kSmallValue;
  if (target.pEntity != nullptr) {
    CWeapon* weapon = EntityWeapon(target.pEntity, m_iWeapon);
    if (weapon == nullptr) return;
    // The pair is skipped for a shell that the type carries, but the range below is not: it is a
    // field of the entity's own weapon and no change to the shell is made through it.
    if (pair && weapon->m_pShell != nullptr && !ShellFollowsType(target.pEntity, weapon))
      HandPair(FindIn(weapon->m_pShell->Shot.pTgAC_TargetAction, "_TAE_StandardHpModify"), m_fA, m_fB);
    if (std::fabs(m_fRange) > kSmallValue) weapon->m_fRange += 2.0f * m_fRange;
    return;
  }
  if (target.pType == nullptr || target.pType->AttackShell == nullptr) return;
  WeaponShell* shell = GetOwnWeaponShell(target.pType, static_cast<int>(m_iWeapon));
  if (shell == nullptr) return;
  if (pair) HandPair(FindIn(shell->Shot.pTgAC_TargetAction, "_TAE_StandardHpModify"), m_fA, m_fB);
  if (std::fabs(m_fRange) > kSmallValue) shell->fRange += m_fRange;
  // The times are divided, so the value is a gain in speed: 0.25 turns 2.0 into 1.6, 1.0 halves
  // it, and -0.2 lengthens it to 2.5. All three times take the same divisor and keep their
  // proportions. A value of -1 must not occur, as the divisor would be 0.
  if (std::fabs(m_fCooldown) > kSmallCooldown) {
    shell->fReloadTime /= 1.0f + m_fCooldown;
    shell->fAttackTime /= 1.0f + m_fCooldown;
    shell->fLaunchTime /= 1.0f + m_fCooldown;
  }
}

namespace {
void HandSpellEntityPairs(const SActionTreeRef& chain, float a, float b, float c, float d) {
  auto* spell = dynamic_cast<CSpellEntity*>(FindIn(chain, "CSpellEntity"));
  if (spell == nullptr) return;
  // The first pair belongs to element parameter 1 and the second to parameter 0, so the order is
  // crossed. GetElementParam gives the slot, and an empty slot ends in HandPair's null test.
  HandPair(*spell->GetElementParam(1), a, b);
  HandPair(*spell->GetElementParam(0), c, d);
}
}  // namespace

void CResearch_ModifySpellEntityDamage::ApplyToEntity(SEntity* pEntity) {
  CWeapon* weapon = EntityWeapon(pEntity, m_iWeapon);
  // As with the other chain changes, a shell carried by the type waits for the type run.
  if (weapon == nullptr || weapon->m_pShell == nullptr || ShellFollowsType(pEntity, weapon)) return;
  HandSpellEntityPairs(weapon->m_pShell->Shot.pTgAC_TargetAction, m_fA, m_fB, m_fC, m_fD);
}

void CResearch_ModifySpellEntityDamage::ApplyToType(SEntityType* pType) {
  if (WeaponShell* shell = GetOwnWeaponShell(pType, static_cast<int>(m_iWeapon)))
    HandSpellEntityPairs(shell->Shot.pTgAC_TargetAction, m_fA, m_fB, m_fC, m_fD);
}

void CResearch_IncreaseWeaponBullet::ApplyToEntity(SEntity* pEntity) {
  // Raises the charge the weapon holds now by the number of bullets: 4 with 3 more becomes 7. This
  // is a field of the weapon itself, so no test for a shared shell is needed.
  if (CWeapon* weapon = EntityWeapon(pEntity, m_iWeapon)) weapon->m_fCharge += static_cast<float>(m_iBullets);
}

void CResearch_IncreaseWeaponBullet::ApplyToType(SEntityType* pType) {
  if (WeaponShell* shell = GetOwnWeaponShell(pType, static_cast<int>(m_iWeapon))) {
    // The number of bullets and its upper limit rise together, so the distance between the two
    // stays the same.
    shell->fNumBullet += static_cast<float>(m_iBullets);
    shell->fNumMaxBullet += static_cast<float>(m_iBullets);
  }
}

void CResearch_ActivateWeapon::ApplyToEntity(SEntity* pEntity) {
  // The weapon and its shell have separate flag words, so the bit is cleared here for existing
  // weapons and once more in the shell by the type run.
  if (CWeapon* weapon = EntityWeapon(pEntity, m_iWeapon)) weapon->m_dwFlags &= ~kWeaponInactiveBit;
}

void CResearch_ActivateWeapon::ApplyToType(SEntityType* pType) {
  if (WeaponShell* shell = GetOwnWeaponShell(pType, static_cast<int>(m_iWeapon))) shell->dwFlags &= ~kWeaponInactiveBit;
}

// The action is cloned because each copy of the research deletes its own in the destructor.
// Copying the pointer would make two objects delete the same element.
CResearch_FireArrow::CResearch_FireArrow(const CResearch_FireArrow& other)
    : CResearch(other),
      m_Type(other.m_Type),
      m_Projectile(other.m_Projectile),
      m_pAction(other.m_pAction != nullptr ? static_cast<_TgActElement*>(other.m_pAction->Clone()) : nullptr),
      m_iWeapon(other.m_iWeapon) {}

CResearch_FireArrow::~CResearch_FireArrow() {
  if (m_pAction != nullptr) m_pAction->Delete();
}

DWORD CResearch_FireArrow::Execute(SActionContext* pContext) {
  if (GetContextCaster(pContext) == nullptr) return 0;
  const BYTE player = GetActingPlayer(pContext);
  SEntityType* type = PlayerType(m_Type, player);
  if (type == nullptr) return 0;
  // The entities first: their weapons still fire the shell the type record
  // shares until the record takes its own.
  ForEachEntityOfType(player, m_Type.dwUniqueId, [&](SEntity* entity) {
    CWeapon* weapon = EntityWeapon(entity, m_iWeapon);
    if (weapon == nullptr) return;
    // The number of bullet slots is kept and each is set to the new projectile; an empty list gets
    // one slot. Three slots thus become three of the new type. The reload follows once the list is
    // complete.
    weapon->m_Bullets.awTypes.assign(weapon->m_Bullets.awTypes.empty() ? 1 : weapon->m_Bullets.awTypes.size(),
                                     static_cast<WORD>(m_Projectile.index));
    weapon->m_Bullets.Reload();
    // The extra action is added here just for a shell the type does not carry. For the others it
    // arrives through the type's shell below, once for all of them.
    if (weapon->m_pShell != nullptr && !ShellFollowsType(entity, weapon))
      AppendClone(weapon->m_pShell->Shot.pTgAC_TargetAction, m_pAction);
  });
  WeaponShell* shell = GetOwnWeaponShell(type, static_cast<int>(m_iWeapon));
  if (shell == nullptr) return 0;
  // A shell without bullets gets one entry, as otherwise the loop below would have nothing to set
  // to the new projectile.
  if (shell->Shot.bullets.empty()) shell->Shot.bullets.emplace_back();
  for (SBulletItem& bullet : shell->Shot.bullets) bullet.etiBulletType = m_Projectile;
  AppendClone(shell->Shot.pTgAC_TargetAction, m_pAction);
  return 0;
}

// ---- headroom, items, build factors, super weapons, morphs

void CResearch_ModifyHeadroom::Apply(SActionContext* pContext) {
  // Entities are taken out of the player's headroom, the type's values are changed, and the
  // entities are counted in again. The order must stay: changing the type first would make the
  // removal work with the new figures instead of those that were added.
  if (m_dwTypeUniqueId == 0 || GetContextCaster(pContext) == nullptr) return;
  const BYTE player = GetActingPlayer(pContext);
  RemoveHeadroomOf(player, m_dwTypeUniqueId);
  if (SEntityType* type = GetPlayerEntityType(static_cast<int>(m_dwTypeIndex), player)) ApplyToType(type);
  AddHeadroomOf(player, m_dwTypeUniqueId);
}

void CResearch_ModifyHeadroom::ApplyToType(SEntityType* pType) {
  if (pType->SquareBaseShell == nullptr) return;
  // A value of 0 stays 0. The others are added as bytes and read back with their sign, which works
  // in both directions: -5 with 2 is 251 + 2 = 253, read as -3, and 3 with -1 is 3 + 255 = 258,
  // kept as 2.
  for (signed char& value : pType->SquareBaseShell->HeadRoom)
    if (value != 0) value = static_cast<signed char>(static_cast<BYTE>(value) + static_cast<BYTE>(m_iDelta));
}

void CResearch_SettleItem::ApplyToEntity(SEntity* pEntity) {
  const SEntityType* item = PlayerType(m_Item, pEntity->Owner);
  if (item == nullptr || g_pCAOnTrigger == nullptr) return;
  bool added = false;
  // No action chain is handed over, in contrast to the mana regeneration research, which supplies
  // its own. The flag receives whether a trigger was added and is not used further.
  g_pCAOnTrigger->AddItemTrigger(pEntity, item, pEntity->Id, &added, nullptr);
}

void CResearch_SettleItem::ApplyToType(SEntityType* pType) {
  const SEntityType* item = PlayerType(m_Item, pType->ucOwner);
  // Puts the same item on the type record, looked up among the types of the record's owner.
  if (item != nullptr && g_pCAOnTrigger != nullptr) g_pCAOnTrigger->AddItemTypeTrigger(pType, item);
}

CResearch_AddActionToItem::CResearch_AddActionToItem(const CResearch_AddActionToItem& other)
    : CStandardResearch(other),
      m_pAction(other.m_pAction != nullptr ? static_cast<_TgActElement*>(other.m_pAction->Clone()) : nullptr) {}

CResearch_AddActionToItem::~CResearch_AddActionToItem() {
  if (m_pAction != nullptr) m_pAction->Delete();
}

// Three cases: no action yet gives a new chain with the addition alone, a real chain gets the
// addition at its end, and a single element is put into a new chain ahead of the addition. The
// research keeps its own action and hands out clones.
void CResearch_AddActionToItem::ApplyToType(SEntityType* pType) {
  if (pType->EntityItemType == nullptr || m_pAction == nullptr) return;
  SActionTreeRef& action = pType->EntityItemType->pAction;
  _TgActionChain* held = action.pChain;
  // A chain that is a chain only to hold one other element is that element.
  _TgActElement* single = held != nullptr && std::strcmp(held->GetClassName(), "_TgActionChain") == 0 ? nullptr : held;
  if (held != nullptr && single == nullptr) {
    held->AddElement(static_cast<_TgActElement*>(m_pAction->Clone()));
    return;
  }
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  // The existing element itself moves into the new chain, which then takes the item's reference
  // over; it is not cloned, so it must not be deleted here.
  if (single != nullptr) chain->AddElement(single);
  chain->AddElement(static_cast<_TgActElement*>(m_pAction->Clone()));
  action.pChain = chain;
}

DWORD CResearch_Teamwork::Execute(SActionContext* pContext) {
  // 0 builders would make an infinite factor: nothing changes.
  if (m_iBuilders <= 0 || GetContextCaster(pContext) == nullptr) return 0;
  SEntityType* type = PlayerType(m_Type, GetActingPlayer(pContext));
  if (type == nullptr || type->BuildShell == nullptr) return 0;
  // The factor is the reciprocal of the number of builders: 4 give 0.25. It replaces the old value
  // instead of multiplying it, so running the research again has the same result.
  const float factor = 1.0f / static_cast<float>(m_iBuilders);
  if (g_pCABuild != nullptr) {
    g_pCABuild->SetBuildSpace(type, factor);
    g_pCABuild->SetRepairSpace(type, factor);
  } else {
    type->BuildShell->fBuildSpace = factor;
    type->BuildShell->fRepairSpace = factor;
  }
  return 0;
}

DWORD CResearch_ActivateSuperWeapon::Execute(SActionContext* pContext) {
  if (GetContextCaster(pContext) == nullptr) return 0;
  SuperWeaponResearchComplete(GetActingPlayer(pContext), m_Params);
  return 0;
}

namespace {

// The first shape-shift return in the tree whose old form has the unique
// id; null without one.
CSpellAction_ShapeShiftBack* FirstReturnTo(_TgActElement* element, DWORD uniqueId) {
  // A return element is decided here, but a wrong one does not end the search, because the chain
  // above it goes on with its next element. Nested chains are searched in depth. A null element
  // passes both casts as null and gives null, so a trigger without an action needs no test by the
  // caller.
  if (auto* back = dynamic_cast<CSpellAction_ShapeShiftBack*>(element))
    return back->m_OldForm.dwUniqueId == uniqueId ? back : nullptr;
  if (auto* chain = dynamic_cast<_TgActionChain*>(element))
    for (int i = 0; i < chain->GetCount(); ++i)
      if (CSpellAction_ShapeShiftBack* found = FirstReturnTo(chain->GetElementAt(i), uniqueId)) return found;
  return nullptr;
}

}  // namespace

void CResearch_MorphType::RetargetReturns(SEntity* entity) const {
  if (g_pCAOnTrigger == nullptr) return;
  CAOnTrigger::STriggerInfo info;
  // Runs until GetTriggerInfo reports no further trigger, so positions without a trigger are
  // skipped, not taken as the end. In each trigger the first matching return is changed, and its
  // index and unique id are replaced together to keep them a valid pair.
  for (int i = 0; g_pCAOnTrigger->GetTriggerInfo(entity, i, &info); ++i) {
    if (info.pTrigger == nullptr) continue;
    if (CSpellAction_ShapeShiftBack* back = FirstReturnTo(info.pTrigger->m_pActionChain, m_Type.dwUniqueId))
      back->m_OldForm = SShiftTypeKey{static_cast<DWORD>(m_Into.index), m_Into.dwUniqueId};
  }
}

// Turns the player's living entities of one type into another. It runs in two phases: a walk that
// collects ids and corrects shifted entities, then the morphs themselves.
DWORD CResearch_MorphType::Execute(SActionContext* pContext) {
  if (GetContextCaster(pContext) == nullptr || m_Type.IsNone() || m_Into.IsNone()) return 0;
  const BYTE player = GetActingPlayer(pContext);
  // With the morph-swap switch on, the player's two types exchange their
  // exchanged-entity references when both carry one (never for type 64).
  if (g_pGameServer != nullptr && g_pGameServer->m_dwMorphSwap != 0 && m_Type.dwUniqueId != kMorphSwapExemptType) {
    SEntityType* from = PlayerType(m_Type, player);
    SEntityType* into = PlayerType(m_Into, player);
    if (from != nullptr && into != nullptr && !from->etiExchanged.IsNone() && !into->etiExchanged.IsNone())
      std::swap(from->etiExchanged, into->etiExchanged);
  }
  // The entities to turn first: a morph changes the table while it is walked.
  std::vector<EntityId> turning;
  SEntityIterator entities(nullptr);
  while (SEntity* entity = entities.Next()) {
    if (entity->Owner != player || entity->pType == nullptr) continue;
    if (g_pCADie != nullptr && g_pCADie->IsDead(entity)) continue;
    if (entity->pType->etiIndex.dwUniqueId != m_Type.dwUniqueId) {
      // A shifted entity that would return to the old type returns to the
      // new one.
      RetargetReturns(entity);
      continue;
    }
    // An entity with a trigger of the reserved item keeps its present type.
    if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, kResearchReservedItemUniqueId) != nullptr)
      continue;
    turning.push_back(entity->Id);
  }
  // Ids are kept instead of pointers because an earlier morph in this loop may have changed the
  // table. An id that no longer resolves is skipped.
  for (const EntityId& id : turning)
    if (SEntity* entity = id.Resolve()) MorphEntity(entity, m_Into.dwUniqueId, nullptr, nullptr);
  return 0;
}

// ---- the builders of the research rows

namespace {

using spell_build::FloatParam;
using spell_build::IntParam;
using spell_build::RefParam;
using spell_build::TakeParam;
using spell_build::Wrap;

template <typename T, typename... Args>
_TgActionChain* ResearchChain(Args... args) {
  return Wrap(XxxNewStruct<T>(0, args...));
}

// The element on every entity of the type and the same element on the
// player's copy of the type: two separate elements.
_TgActionChain* Twice(DWORD typeIndex, _TgActElement* onEntities, _TgActElement* onType) {
  // The same class can be used in both places, because GetResearchTarget tells by the context's
  // kind whether an entity or a type is meant. Each chain holds its own element, so no element has
  // two owners.
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(BuildRunOnEntitiesOfType(typeIndex, Wrap(onEntities)));
  chain->AddElement(BuildTypeApplication(typeIndex, Wrap(onType), 0, 0));
  return chain;
}

_TgActionChain* BuildBuildingHp(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ModifyBuildingHP>(FloatParam(p, 0), FloatParam(p, 1));
}

_TgActionChain* BuildMoveSpeed(const SActionElementInfo&, CActionParamList& p) {
  const float value = FloatParam(p, 1);
  return Twice(RefParam(p, 0).dwValue, XxxNewStruct<CResearch_ModifyMoveSpeed>(0, value),
               XxxNewStruct<CResearch_ModifyMoveSpeed>(0, value));
}

_TgActionChain* BuildGarrison(const SActionElementInfo&, CActionParamList& p) {
  // One element is enough here, as the class has separate methods for entity and type. Twice is
  // used for the classes that do both in a single Apply.
  return ResearchChain<CResearch_ModifyGarrisonNumber>(RefOf(RefParam(p, 0)), FloatParam(p, 1));
}

_TgActionChain* BuildSight(const SActionElementInfo&, CActionParamList& p) {
  const float value = FloatParam(p, 1);
  return Twice(RefParam(p, 0).dwValue, XxxNewStruct<CResearch_ModifySightRange>(0, value),
               XxxNewStruct<CResearch_ModifySightRange>(0, value));
}

_TgActionChain* BuildGarrisonShot(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_GarrisonerCanShot>(RefOf(RefParam(p, 0)));
}

_TgActionChain* BuildSpellManaCost(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ModifySpellManaCost>(RefOf(RefParam(p, 0)), FloatParam(p, 1));
}

_TgActionChain* BuildDamageModifier(const SActionElementInfo&, CActionParamList& p) {
  const SEntityTypeRef damage = RefOf(RefParam(p, 1));
  return Twice(RefParam(p, 0).dwValue,
               XxxNewStruct<CResearch_DamageModifier>(0, damage, FloatParam(p, 2), FloatParam(p, 3)),
               XxxNewStruct<CResearch_DamageModifier>(0, damage, FloatParam(p, 2), FloatParam(p, 3)));
}

_TgActionChain* BuildFireArrow(const SActionElementInfo&, CActionParamList& p) {
  // Taken out of the parameters, not just read: the research deletes the action in its destructor
  // and has to be its sole owner.
  _TgActElement* action = TakeParam(p, 3);
  auto* research = XxxNewStruct<CResearch_FireArrow>(0, RefOf(RefParam(p, 0)), IntParam(p, 1),
                                                      RefOf(RefParam(p, 2)), action);
  return Wrap(research);
}

_TgActionChain* BuildMaxMana(const SActionElementInfo& info, CActionParamList& p) {
  // Row 20008 has one number and no type reference, so the number is parameter 0 and the other two
  // values are 0. The other row served here starts with the type and has three numbers after it.
  if (info.iId == 20008) return ResearchChain<CResearch_ModifyMaxMana>(SEntityTypeRef{}, FloatParam(p, 0), 0.0f, 0.0f);
  return ResearchChain<CResearch_ModifyMaxMana>(RefOf(RefParam(p, 0)), FloatParam(p, 1), FloatParam(p, 2), FloatParam(p, 3));
}

_TgActionChain* BuildManaRegenerate(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ModifyManaRegenerate>(RefOf(RefParam(p, 0)), FloatParam(p, 1), FloatParam(p, 2),
                                              RefOf(RefParam(p, 3)));
}

_TgActionChain* BuildManaCostReduction(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ManaCostReduction>(RefOf(RefParam(p, 0)), FloatParam(p, 1), FloatParam(p, 2));
}

// 20012: the cooldown, on the player's copy of the type only.
_TgActionChain* BuildCooldown(const SActionElementInfo&, CActionParamList& p) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  // The damage pair and the range are 0 and fall below their thresholds, which leaves the cooldown
  // step alone in effect. No element for entities is added, since that path has no cooldown step.
  chain->AddElement(BuildTypeApplication(
      RefParam(p, 0).dwValue,
      Wrap(XxxNewStruct<CResearch_ModifyWeaponStandardDamage>(0, IntParam(p, 1), 0.0f, 0.0f, 0.0f, FloatParam(p, 2))),
      0, 0));
  return chain;
}

_TgActionChain* BuildHeadroom(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ModifyHeadroom>(RefOf(RefParam(p, 0)), IntParam(p, 1), IntParam(p, 2));
}

_TgActionChain* BuildResearchSettleItem(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_SettleItem>(RefOf(RefParam(p, 0)), RefOf(RefParam(p, 1)));
}

// 20015: bullets p1 after weapon p2.
_TgActionChain* BuildBullets(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_IncreaseWeaponBullet>(RefOf(RefParam(p, 0)), IntParam(p, 2), IntParam(p, 1));
}

_TgActionChain* BuildMaxHp(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ModifyMaxHp>(RefOf(RefParam(p, 0)), FloatParam(p, 1), FloatParam(p, 2));
}

_TgActionChain* BuildTeamwork(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_Teamwork>(RefOf(RefParam(p, 0)), IntParam(p, 1));
}

// 20019: the fifteen words of the weapon's description in parameter order.
_TgActionChain* BuildSuperWeapon(const SActionElementInfo&, CActionParamList& p) {
  // The four references fill two words each and the seven numbers one each, 8 + 7 = 15. Parameters
  // 9 and 10 are carried along in the last three words.
  SSuperWeaponParams params;
  params.iWeaponTypeIndex = static_cast<LONG>(RefParam(p, 0).dwValue);
  params.iWeaponTypeId = static_cast<LONG>(RefParam(p, 0).dwUniqueId);
  params.iItemTypeIndex = static_cast<LONG>(RefParam(p, 1).dwValue);
  params.iItemTypeId = static_cast<LONG>(RefParam(p, 1).dwUniqueId);
  params.iFireItemTypeIndex = static_cast<LONG>(RefParam(p, 2).dwValue);
  params.iFireItemTypeId = static_cast<LONG>(RefParam(p, 2).dwUniqueId);
  params.iInitialChargeTime = IntParam(p, 3);
  params.iChargeTime = IntParam(p, 4);
  params.iInitialCharges = IntParam(p, 5);
  params.iMaxCharges = IntParam(p, 6);
  params.iKind = IntParam(p, 7);
  params.dwTracking = static_cast<DWORD>(IntParam(p, 8));
  params.adwUnused[0] = RefParam(p, 9).dwValue;
  params.adwUnused[1] = RefParam(p, 9).dwUniqueId;
  params.adwUnused[2] = static_cast<DWORD>(IntParam(p, 10));
  return ResearchChain<CResearch_ActivateSuperWeapon>(params);
}

_TgActionChain* BuildUpgradeLevel(const SActionElementInfo& info, CActionParamList& p) {
  // Row 10054 has no parameters, so reading parameter 0 is avoided and an empty type is passed. Of
  // the other two, 20020 passes 1 and 20021 passes 0, both with the type from parameter 0.
  if (info.iId == 10054) return ResearchChain<CResearch_IncreaseUpgradeLevel>(DWORD{0}, SEntityTypeRef{});
  return ResearchChain<CResearch_IncreaseUpgradeLevel>(DWORD{info.iId == 20020 ? 1u : 0u}, RefOf(RefParam(p, 0)));
}

_TgActionChain* BuildFortify(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_Fortify>(RefOf(RefParam(p, 0)), FloatParam(p, 1), FloatParam(p, 2));
}

_TgActionChain* BuildAddAction(const SActionElementInfo&, CActionParamList& p) {
  _TgActElement* action = TakeParam(p, 1);
  return Wrap(XxxNewStruct<CResearch_AddActionToItem>(0, RefOf(RefParam(p, 0)), action));
}

_TgActionChain* BuildMorphType(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_MorphType>(RefOf(RefParam(p, 0)), RefOf(RefParam(p, 1)));
}

_TgActionChain* BuildActivateWeapon(const SActionElementInfo&, CActionParamList& p) {
  return ResearchChain<CResearch_ActivateWeapon>(RefOf(RefParam(p, 0)), IntParam(p, 1));
}

// 10090: the spell entity's pairs, then the weapons' upgrade level when p6.
_TgActionChain* BuildSpellEntityDamage(const SActionElementInfo&, CActionParamList& p) {
  const SEntityTypeRef type = RefOf(RefParam(p, 0));
  _TgActionChain* chain = ResearchChain<CResearch_ModifySpellEntityDamage>(type, IntParam(p, 1), FloatParam(p, 2),
                                                                 FloatParam(p, 3), FloatParam(p, 4), FloatParam(p, 5));
  // The second research is added as a chain of its own behind the first and is the same one that
  // row 20020 builds for this type.
  if (IntParam(p, 6) != 0) chain->AddElement(ResearchChain<CResearch_IncreaseUpgradeLevel>(DWORD{1}, type));
  return chain;
}

}  // namespace

// Has to run before rows with these ids are built. Some builders serve several rows and tell them
// apart by the id in the row's info, so such an id has to be changed in the builder as well as
// here.
void XxxRegisterResearchBuilders() {
  SetActionElementCreator(20000, &spell_build::KeepingDefinition<&BuildBuildingHp>);
  SetActionElementCreator(20001, &spell_build::KeepingDefinition<&BuildMoveSpeed>);
  SetActionElementCreator(20002, &spell_build::KeepingDefinition<&BuildGarrison>);
  SetActionElementCreator(20003, &spell_build::KeepingDefinition<&BuildSight>);
  SetActionElementCreator(20004, &spell_build::KeepingDefinition<&BuildGarrisonShot>);
  SetActionElementCreator(20005, &spell_build::KeepingDefinition<&BuildSpellManaCost>);
  SetActionElementCreator(20006, &spell_build::KeepingDefinition<&BuildDamageModifier>);
  SetActionElementCreator(20007, &spell_build::KeepingDefinition<&BuildFireArrow>);
  SetActionElementCreator(20008, &spell_build::KeepingDefinition<&BuildMaxMana>);
  SetActionElementCreator(20009, &spell_build::KeepingDefinition<&BuildMaxMana>);
  SetActionElementCreator(20010, &spell_build::KeepingDefinition<&BuildManaRegenerate>);
  SetActionElementCreator(20011, &spell_build::KeepingDefinition<&BuildManaCostReduction>);
  SetActionElementCreator(20012, &spell_build::KeepingDefinition<&BuildCooldown>);
  SetActionElementCreator(20013, &spell_build::KeepingDefinition<&BuildHeadroom>);
  SetActionElementCreator(20014, &spell_build::KeepingDefinition<&BuildResearchSettleItem>);
  SetActionElementCreator(20015, &spell_build::KeepingDefinition<&BuildBullets>);
  SetActionElementCreator(20016, &spell_build::KeepingDefinition<&BuildMaxHp>);
  SetActionElementCreator(20018, &spell_build::KeepingDefinition<&BuildTeamwork>);
  SetActionElementCreator(20019, &spell_build::KeepingDefinition<&BuildSuperWeapon>);
  SetActionElementCreator(20020, &spell_build::KeepingDefinition<&BuildUpgradeLevel>);
  SetActionElementCreator(20021, &spell_build::KeepingDefinition<&BuildUpgradeLevel>);
  SetActionElementCreator(10054, &spell_build::KeepingDefinition<&BuildUpgradeLevel>);
  SetActionElementCreator(20022, &spell_build::KeepingDefinition<&BuildFortify>);
  SetActionElementCreator(20023, &spell_build::KeepingDefinition<&BuildAddAction>);
  SetActionElementCreator(20024, &spell_build::KeepingDefinition<&BuildMorphType>);
  SetActionElementCreator(10079, &spell_build::KeepingDefinition<&BuildActivateWeapon>);
  SetActionElementCreator(10090, &spell_build::KeepingDefinition<&BuildSpellEntityDamage>);
}
