/*
 * Turns condition ids into chains of one element and evaluates them against the caster of a
 * running action. XxxRegisterConditions ties the ids to builders, a builder reads the parameters
 * into a condition object, and Execute later calls Evaluate, whose verdict goes through Answer
 * into the context's result byte. That byte, not the return value of Execute, carries the answer
 * onward, as CCondition_Not shows when it reads what its inner element left. The verdicts are
 * drawn from shared game state: the per-player type counters, the live entities, the production
 * and trigger attributes and the super weapon control.
 */
#include "spells/elements/Conditions.h"

#include <vector>

#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/context/SpellFailureRecord.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// Without a caster the player is 255. The counter reader answers 0 for it as long as 255 is not
// below kPlayerSlotCount.
BYTE CondCasterPlayer(const SActionContext* context) {
  const SEntity* caster = GetCaster(context);
  return caster != nullptr ? caster->Owner : BYTE{255};
}

// The super weapon charges that a building holds: its blades and its limit.
const SSuperWeaponBuildingCharges* CondBladesOf(const SEntity* entity) {
  // Null at any step means no charge record, which the callers treat as no blades held.
  if (entity == nullptr || g_pGameServer == nullptr || g_pGameServer->m_pSuperWeaponControl == nullptr) return nullptr;
  return g_pGameServer->m_pSuperWeaponControl->GetBuildingCharges(entity->Id);
}

// When no build attribute is installed, every entity counts as built, so callers that need build
// data test apData[ED_ONBUILD] themselves.
bool CondIsBuiltEntity(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

// One builder serves three ids: 10067 reads the player's counters, 21010 searches the live
// entities, and 21011 searches them and also asks for a finished building.
_TgActionChain* CondBuildHasEntity(const SActionElementInfo& info, CActionParamList& params) {
  return spell_build::ChainOf<CConditionHasEntity>(spell_build::RefParam(params, 0), info.iId != 10067,
                                                   info.iId == 21011);
}

// 10068 expects the type to be researched; 21002, the other id on this builder, gets expected
// false and so asks for the opposite.
_TgActionChain* CondBuildIsResearched(const SActionElementInfo& info, CActionParamList& params) {
  return spell_build::ChainOf<CConditionIsResearched>(spell_build::RefParam(params, 0), info.iId == 10068);
}

// The last argument is fixed to true, so a chain built here always asks for a count below the
// limit.
_TgActionChain* CondBuildNumResearched(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CConditionNumResearched>(spell_build::RefParam(params, 0),
                                                       static_cast<LONG>(spell_build::IntParam(params, 1)), true);
}

// 21001 asks about the caster's own production, 10069 about the player's counters.
_TgActionChain* CondBuildNotUnderResearch(const SActionElementInfo& info, CActionParamList& params) {
  return spell_build::ChainOf<CConditionNotUnderResearch>(spell_build::RefParam(params, 0), info.iId == 21001);
}

_TgActionChain* CondBuildNotUnderProduce(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CConditionNotUnderProduce>(spell_build::RefParam(params, 0));
}

_TgActionChain* CondBuildWarriorBlade(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CConditionWarriorBlade>();
}

_TgActionChain* CondBuildCallerOnTrutyi(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CConditionCallerOnTrutyi>();
}

_TgActionChain* CondBuildBrutaltempest(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CCondition_Brutaltempest>(static_cast<LONG>(spell_build::IntParam(params, 0)));
}

_TgActionChain* CondBuildItemOnCaller(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CCondition_ItemOnCaller>(spell_build::RefParam(params, 0));
}

_TgActionChain* CondBuildSuperWeapon(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CCondition_SuperWeapon>(static_cast<LONG>(spell_build::IntParam(params, 0)));
}

_TgActionChain* CondBuildNot(const SActionElementInfo&, CActionParamList& params) {
  // The count test comes before TakeElement, so a row without parameters still builds a condition,
  // with a null inner element.
  _TgActElement* inner = params.GetCount() > 0 ? params.TakeElement(0) : nullptr;
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(XxxNewStruct<CCondition_Not>(0, inner));
  } catch (...) {
    if (inner != nullptr) inner->Delete();
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

// Ids that share a builder are told apart inside it by info.iId. Adding an id to a shared builder
// therefore means checking those tests: an unlisted id given to CondBuildHasEntity, for example,
// would become a live search without the built test.
void XxxRegisterConditions() {
  SetActionElementCreator(10067, &spell_build::KeepingDefinition<&CondBuildHasEntity>);
  SetActionElementCreator(21010, &spell_build::KeepingDefinition<&CondBuildHasEntity>);
  SetActionElementCreator(21011, &spell_build::KeepingDefinition<&CondBuildHasEntity>);
  SetActionElementCreator(10068, &spell_build::KeepingDefinition<&CondBuildIsResearched>);
  SetActionElementCreator(21002, &spell_build::KeepingDefinition<&CondBuildIsResearched>);
  SetActionElementCreator(21003, &spell_build::KeepingDefinition<&CondBuildNumResearched>);
  SetActionElementCreator(10069, &spell_build::KeepingDefinition<&CondBuildNotUnderResearch>);
  SetActionElementCreator(21001, &spell_build::KeepingDefinition<&CondBuildNotUnderResearch>);
  SetActionElementCreator(21000, &spell_build::KeepingDefinition<&CondBuildNotUnderProduce>);
  SetActionElementCreator(21004, &spell_build::KeepingDefinition<&CondBuildWarriorBlade>);
  SetActionElementCreator(21005, &spell_build::KeepingDefinition<&CondBuildCallerOnTrutyi>);
  SetActionElementCreator(21006, &spell_build::KeepingDefinition<&CondBuildBrutaltempest>);
  SetActionElementCreator(21007, &spell_build::KeepingDefinition<&CondBuildItemOnCaller>);
  SetActionElementCreator(21008, &spell_build::KeepingDefinition<&CondBuildSuperWeapon>);
  SetActionElementCreator(21009, &spell_build::KeepingDefinition<&CondBuildNot>);
}

WORD GetPlayerTypeWord(BYTE player, DWORD typeIndex, int word) {
  // The word is bounded as well as the player, because a word of kTypeCounterCount or more would
  // land in the row of the next type instead of failing.
  if (player >= kPlayerSlotCount || word < 0 || word >= kTypeCounterCount) return 0;
  const std::vector<WORD>& counters = g_aPlayerRecords[player].awTypeCounters;
  const std::size_t at = static_cast<std::size_t>(typeIndex) * kTypeCounterCount + static_cast<std::size_t>(word);
  // The counters lie in one flat row per type, so word 3 of type 5 is at 5 * kTypeCounterCount +
  // 3. The product is unsigned and may wrap for a huge type index, which is why the index is
  // limited to 0xFFFF here in addition to the size test; a type past the end of the vector reads
  // 0.
  return typeIndex <= 0xFFFFu && at < counters.size() ? counters[at] : WORD{0};
}

// ---- CCondition

DWORD CCondition::Execute(SActionContext* pContext) {
  // The verdict is dropped on purpose: it already sits in the result byte, and the return value is
  // 0 for yes and no alike.
  Evaluate(pContext);
  return 0;
}

bool CCondition::Evaluate(SActionContext*) { return false; }

// The overrides in this file return through here, which keeps the stored byte and the returned
// verdict equal. An Evaluate that returned directly would leave the byte of an earlier element in
// place.
bool CCondition::Answer(SActionContext* pContext, bool verdict) {
  SetContextResult(pContext, verdict ? 1 : 0);
  return verdict;
}

// ---- CConditionHasEntity

bool CConditionHasEntity::Evaluate(SActionContext* pContext) {
  const BYTE player = CondCasterPlayer(pContext);
  if (bSearchLive != 0) {
    SEntityIterator all(nullptr);
    while (const SEntity* entity = all.Next()) {
      // Dead entities stay out of the count, and the pType test must come before the next line
      // reads through it.
      if (entity->Owner != player || entity->DeadTime != 0 || entity->pType == nullptr) continue;
      if (entity->pType->etiIndex.dwUniqueId != Type.dwUniqueId) continue;
      if (bBuiltOnly != 0 && !CondIsBuiltEntity(entity)) continue;
      return Answer(pContext, true);
    }
    return Answer(pContext, false);
  }
  if (Type.dwUniqueId == 0) return Answer(pContext, false);
  // The follow-up chain, each type once: data that leads back to a type
  // already seen ends the walk.
  std::vector<DWORD> seen;
  // The index finds counters and types, while the unique id only tells whether there is a further
  // type. If A has count 0 and its follow-up B has count 2, the second round answers yes; if B
  // leads back to A with both at 0, the third round finds A in the list and answers no.
  DWORD index = Type.dwValue;
  DWORD uniqueId = Type.dwUniqueId;
  while (uniqueId != 0) {
    for (DWORD earlier : seen)
      if (earlier == index) return Answer(pContext, false);
    seen.push_back(index);
    if (GetPlayerTypeWord(player, index, kConditionWordCount) != 0) return Answer(pContext, true);
    // The player's own version of the type is preferred, so the follow-up key is the one that
    // player's table holds; the common type serves only when the player is out of range.
    const SEntityType* type = player < kPlayerSlotCount ? GetPlayerEntityType(static_cast<int>(index), player)
                                                        : GetEntityType(static_cast<int>(index));
    if (type == nullptr) break;
    index = static_cast<DWORD>(type->etiLevelUp.index);
    uniqueId = type->etiLevelUp.dwUniqueId;
  }
  return Answer(pContext, false);
}

// ---- the research and production counters

bool CConditionIsResearched::Evaluate(SActionContext* pContext) {
  const bool researched = GetPlayerTypeWord(CondCasterPlayer(pContext), Type.dwValue, kConditionWordResearched) != 0;
  // Comparing two bools covers both directions: not researched with expected false is a yes, just
  // like researched with expected true.
  return Answer(pContext, researched == (bExpected != 0));
}

bool CConditionNumResearched::Evaluate(SActionContext* pContext) {
  const LONG done = GetPlayerTypeWord(CondCasterPlayer(pContext), Type.dwValue, kConditionWordCount);
  // With limit 3 and bBelow set, a count of 2 answers yes and 3 answers no; with bBelow clear the
  // answers swap, so 3 and more is a yes.
  return Answer(pContext, (done < iLimit) == (bBelow != 0));
}

bool CConditionNotUnderResearch::Evaluate(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (bPerCaster == 0) {
    const BYTE player = CondCasterPlayer(pContext);
    // The two WORD counters are added as int, so the sum cannot wrap to 0: 65535 and 1 give 65536,
    // which is still a no.
    const int sum = GetPlayerTypeWord(player, Type.dwValue, kConditionWordUnderWay) +
                    GetPlayerTypeWord(player, Type.dwValue, kConditionWordOrdered);
    return Answer(pContext, sum == 0);
  }
  // A position target anchored on the caster itself is accepted before the production data is
  // looked at, so even a caster without ED_PRODUCE passes here, while below it would be refused.
  if (IsTargetPositionKind(pContext) && caster != nullptr && GetTargetAnchor(pContext) == pContext->dwCaster)
    return Answer(pContext, true);
  if (caster == nullptr || caster->apData[ED_PRODUCE] == nullptr || g_pCAProduce == nullptr)
    return Answer(pContext, false);
  const SEntityType* type = caster->Owner < kPlayerSlotCount
                                ? GetPlayerEntityType(static_cast<int>(Type.dwValue), caster->Owner)
                                : GetEntityType(static_cast<int>(Type.dwValue));
  // A type that cannot be found has nothing to count and answers yes. Otherwise one matching entry
  // in the caster's production is enough for a no.
  return Answer(pContext, type == nullptr || g_pCAProduce->CountOf(caster, type, 2) == 0);
}

bool CConditionNotUnderProduce::Evaluate(SActionContext* pContext) {
  // Only the under-way word counts here. With 0 under way and 1 ordered this answers yes, where
  // the counter form of CConditionNotUnderResearch answers no.
  return Answer(pContext, GetPlayerTypeWord(CondCasterPlayer(pContext), Type.dwValue, kConditionWordUnderWay) == 0);
}

// ---- blades, terrain, super weapons, items

bool CConditionWarriorBlade::Evaluate(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr || caster->apData[ED_ONBUILD] == nullptr) return Answer(pContext, false);
  // Stays 0 when the caster has no production data or the blade type is not found; the blades held
  // are then compared with the limit alone.
  LONG queued = 0;
  if (g_pCAProduce != nullptr && caster->apData[ED_PRODUCE] != nullptr) {
    // Index 0 is taken as not found, so it never reaches the type tables.
    const WORD index = GetEntityTypeIndexByUniqueId(kWarriorBladeTypeUniqueId);
    const SEntityType* type = index != 0 && caster->Owner < kPlayerSlotCount
                                  ? GetPlayerEntityType(index, caster->Owner)
                                  : (index != 0 ? GetEntityType(index) : nullptr);
    if (type != nullptr) queued = static_cast<LONG>(g_pCAProduce->CountOf(caster, type, 2));
  }
  const SSuperWeaponBuildingCharges* blades = CondBladesOf(caster);
  const LONG held = blades != nullptr ? blades->iCharges : 0;
  const LONG limit = blades != nullptr ? blades->iMaxCharges : 0;
  // With limit 3, one blade held and one queued, 2 < 3 answers yes; a second one in the queue
  // makes 3 < 3, a no. Without a charge record both held and limit are 0, so the answer is no even
  // with an empty queue.
  return Answer(pContext, queued + held < limit);
}

bool CConditionCallerOnTrutyi::Evaluate(SActionContext* pContext) {
  const SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return Answer(pContext, false);
  return Answer(pContext, ShapeTouchesFlaggedCell(caster->pType, GetEntityMapPos(caster), true));
}

bool CCondition_Brutaltempest::Evaluate(SActionContext* pContext) {
  const BYTE player = CondCasterPlayer(pContext);
  const CSuperWeaponControl* control = g_pGameServer != nullptr ? g_pGameServer->m_pSuperWeaponControl : nullptr;
  if (control == nullptr) return Answer(pContext, false);
  // A blade building of the kind: the building of one of the player's
  // super weapons of that kind, alive, built and holding blades.
  for (int i = 0; i < control->GetCount(); ++i) {
    const CSuperWeapon* weapon = control->GetAt(i);
    // The player and the kind are compared before the building id is resolved, so only matching
    // weapons cost a lookup. A failed test moves on to the next weapon, since another building may
    // still qualify.
    if (weapon == nullptr || weapon->GetPlayer() != player || weapon->GetParams().iKind != iBladeKind) continue;
    const SEntity* building = weapon->GetBuildingId().Resolve();
    if (building == nullptr || building->DeadTime != 0 || building->apData[ED_ONBUILD] == nullptr) continue;
    if (!CondIsBuiltEntity(building)) continue;
    const SSuperWeaponBuildingCharges* blades = CondBladesOf(building);
    // What counts is the charge stored in the building, not the weapon's own GetCharges, which
    // CCondition_SuperWeapon uses.
    if (blades != nullptr && blades->iCharges != 0) return Answer(pContext, true);
  }
  return Answer(pContext, false);
}

bool CCondition_SuperWeapon::Evaluate(SActionContext* pContext) {
  // The tests run from the most basic need to the last one, so the failure recorded is the first
  // need not met. A yes records nothing, and inside CCondition_Not the record is still made
  // although the verdict is turned round.
  const CSuperWeaponControl* control = g_pGameServer != nullptr ? g_pGameServer->m_pSuperWeaponControl : nullptr;
  CSuperWeapon* weapon = control != nullptr ? control->Find(CondCasterPlayer(pContext), iSuperWeaponId) : nullptr;
  if (weapon == nullptr) {
    RecordSpellFailure(kSpellFailureNoSuperWeapon);
    return Answer(pContext, false);
  }
  if (weapon->FindBuilding() == nullptr) {
    RecordSpellFailure(kSpellFailureNoLauncher);
    return Answer(pContext, false);
  }
  if (weapon->GetCharges() > 0) return Answer(pContext, true);
  RecordSpellFailure(kSpellFailureCharging);
  return Answer(pContext, false);
}

bool CCondition_ItemOnCaller::Evaluate(SActionContext* pContext) {
  const SEntity* caster = GetCaster(pContext);
  if (caster == nullptr || g_pCAOnTrigger == nullptr) return Answer(pContext, false);
  // The item is looked up by its unique id, not by its index; any trigger found on the caster is a
  // yes.
  return Answer(pContext, g_pCAOnTrigger->FindEntityTrigger(caster, Item.dwUniqueId) != nullptr);
}

// ---- CCondition_Not

CCondition_Not::CCondition_Not(const CCondition_Not& other)
    : CCondition(other),
      pInner(other.pInner != nullptr ? static_cast<_TgActElement*>(other.pInner->Clone()) : nullptr) {}

CCondition_Not::~CCondition_Not() {
  // The inner element belongs to this condition, which is why the copy constructor clones it;
  // sharing the pointer would delete it twice.
  if (pInner != nullptr) pInner->Delete();
}

bool CCondition_Not::Evaluate(SActionContext* pContext) {
  if (pInner != nullptr) pInner->Execute(pContext);
  // The inner element need not be a condition, so its answer is taken from the byte: 1 becomes 0,
  // and 0 becomes 1. With no inner element, or one that writes no result, the byte negated is the
  // one an earlier element left.
  return Answer(pContext, GetResultByte(pContext) == 0);
}
