/*
 * Spell actions that spend and grant blade charges, hand out items and issue orders to units.
 * Three of them work on the charge stores held by the server's CSuperWeaponControl: GetBladeStore
 * gives a writable store, and a change made through it counts at once for later searches such as
 * FindBladeSource. Two others leave the stores alone and put commands into the server's command
 * container. An action is made either from definition parameters, through a builder set by
 * XxxRegisterBladeActionBuilders, or from a saved record through its Create, which must read the
 * fields in the order its Serialize wrote them.
 */
#include "spells/items/BladeActions.h"

#include <algorithm>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "spells/items/ItemGiving.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/context/SpellFailureRecord.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"

namespace {

const CVirtualClassCreator s_IncreaseBladeCreator("CSpellAction_IncreaseBlade", &CSpellAction_IncreaseBlade::Create);
const CVirtualClassCreator s_PickUpBladeCreator("CSpellAction_PickUpBlade", &CSpellAction_PickUpBlade::Create);
const CVirtualClassCreator s_BrutalTempestCreator("CSpellAction_BrutalTempest", &CSpellAction_BrutalTempest::Create);
const CVirtualClassCreator s_LaunchSuperWeaponCreator("CSpellAction_LaunchSuperWeapon",
                                                      &CSpellAction_LaunchSuperWeapon::Create);
const CVirtualClassCreator s_BeaconDimensionGateCreator("CSpellAction_BeaconDimensionGate",
                                                        &CSpellAction_BeaconDimensionGate::Create);
const CVirtualClassCreator s_AttackMeCreator("CSpellAction_AttackMe", &CSpellAction_AttackMe::Create);

// The attack controller's state of an attacker that is free to turn.
constexpr DWORD kBladeAttackerFreeState = 1;
// The range query around the caster reaches this much past the weapon.
constexpr float kBladeAttackerReach = 1.0f;

CSuperWeaponControl* BladeControl() {
  return g_pGameServer != nullptr ? g_pGameServer->m_pSuperWeaponControl : nullptr;
}

bool BladeIsBuilt(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

// Takes one blade from a store that holds one.
void BladeTakeOne(const SEntity* entity) {
  SSuperWeaponBuildingCharges* store = GetBladeStore(entity);
  if (store != nullptr && store->iCharges > 0) --store->iCharges;
}

const SActionParam* BladeParamAt(CActionParamList& params, int i) {
  return i < params.GetCount() ? &params[i] : nullptr;
}

// 10220: amount, decrease, first item, second item.
_TgActionChain* BladeBuildIncrease(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_IncreaseBlade>(
      static_cast<LONG>(spell_build::IntParam(params, 0)), spell_build::IntParam(params, 1) != 0,
      ItemKeyOfParam(BladeParamAt(params, 2)), ItemKeyOfParam(BladeParamAt(params, 3)));
}

// 10231: the definition gives the kind first, then the item and the flag.
_TgActionChain* BladeBuildPickUp(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_PickUpBlade>(ItemKeyOfParam(BladeParamAt(params, 1)),
                                                        static_cast<LONG>(spell_build::IntParam(params, 0)),
                                                        spell_build::IntParam(params, 2) != 0);
}

// 10230: item to remove, item to give.
_TgActionChain* BladeBuildBrutalTempest(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_BrutalTempest>(ItemKeyOfParam(BladeParamAt(params, 0)),
                                                          ItemKeyOfParam(BladeParamAt(params, 1)));
}

// 10232: the super weapon's id.
_TgActionChain* BladeBuildLaunch(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_LaunchSuperWeapon>(static_cast<LONG>(spell_build::IntParam(params, 0)));
}

// 10235: beacon item, gate weapon.
_TgActionChain* BladeBuildBeacon(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_BeaconDimensionGate>(ItemKeyOfParam(BladeParamAt(params, 0)),
                                                                static_cast<DWORD>(spell_build::IntParam(params, 1)));
}

// 10236: attacker type, weapon.
_TgActionChain* BladeBuildAttackMe(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_AttackMe>(ItemKeyOfParam(BladeParamAt(params, 0)),
                                                     static_cast<DWORD>(spell_build::IntParam(params, 1)));
}

}  // namespace

SSuperWeaponBuildingCharges* GetBladeStore(const SEntity* entity) {
  CSuperWeaponControl* control = BladeControl();
  if (entity == nullptr || control == nullptr || entity->apData[ED_ONBUILD] == nullptr) return nullptr;
  // The lookup is made first so that TakeBuildingCharges is reached just for a building already on
  // record; for others the answer is null.
  if (control->GetBuildingCharges(entity->Id) == nullptr) return nullptr;
  return &control->TakeBuildingCharges(entity->Id);
}

// The kind hangs on the owner as well as the type, as the shell is looked up by both. 0 means no
// shell was found, and it is also the answer for a null entity.
LONG GetBladeKind(const SEntity* entity) {
  const CSuperWeaponControl* control = BladeControl();
  if (entity == nullptr || entity->pType == nullptr || control == nullptr) return 0;
  const SSuperWeaponShell* shell = control->GetShell(entity->Owner, static_cast<LONG>(entity->pType->etiIndex.index));
  return shell != nullptr ? shell->iKind : 0;
}

// Returns the first living unit in owner order that carries the item; later carriers are not
// looked at. The caster itself may be the one returned.
SEntity* FindBeacon(BYTE player, DWORD itemUniqueId) {
  if (itemUniqueId == 0) return nullptr;
  SEntityOwnerIterator walk(player);
  while (SEntity* entity = walk.Next())
    if (IsLivingEntity(entity) && FindCarriedItem(entity, itemUniqueId) != nullptr) return entity;
  return nullptr;
}

// Takes the first match in the owner's list, wherever it stands. A building under construction, an
// empty store or another kind is passed over.
SEntity* FindBladeSource(BYTE player, LONG kind) {
  SEntityOwnerIterator walk(player);
  while (SEntity* entity = walk.Next()) {
    if (!IsLivingEntity(entity) || !BladeIsBuilt(entity)) continue;
    const SSuperWeaponBuildingCharges* store = GetBladeStore(entity);
    if (store != nullptr && store->iCharges != 0 && GetBladeKind(entity) == kind) return entity;
  }
  return nullptr;
}

// Until this has run, these element ids have no creator from here. The ids have to agree with the
// builders' parameter orders: 10220 expects the amount first, 10230 an item.
void XxxRegisterBladeActionBuilders() {
  SetActionElementCreator(10220, &spell_build::KeepingDefinition<&BladeBuildIncrease>);
  SetActionElementCreator(10230, &spell_build::KeepingDefinition<&BladeBuildBrutalTempest>);
  SetActionElementCreator(10231, &spell_build::KeepingDefinition<&BladeBuildPickUp>);
  SetActionElementCreator(10232, &spell_build::KeepingDefinition<&BladeBuildLaunch>);
  SetActionElementCreator(10235, &spell_build::KeepingDefinition<&BladeBuildBeacon>);
  SetActionElementCreator(10236, &spell_build::KeepingDefinition<&BladeBuildAttackMe>);
}

// ---- CSpellAction_IncreaseBlade

void CSpellAction_IncreaseBlade::Apply(SActionContext* pContext) {
  // An estimate ends here and counts nothing, unlike CSpellAction_PickUpBlade, which adds to it.
  if (!IsCarryingOut(pContext)) return;
  SEntity* caster = GetCaster(pContext);
  SSuperWeaponBuildingCharges* store = GetBladeStore(caster);
  if (store == nullptr) return;
  if (m_bDecrease != 0) {
    // Cannot go below zero: 2 charges less an amount of 3 give -1 and are stored as 0. The first
    // item changes its role with the direction: taken off here, given when charges rise.
    store->iCharges = std::max<LONG>(store->iCharges - m_iAmount, 0);
    RemoveCarriedItem(caster, m_FirstItem.dwUniqueId);
  } else {
    // Capped at the store's maximum: with 4 charges, an amount of 3 and a maximum of 5, 7 becomes
    // 5.
    store->iCharges = std::min<LONG>(store->iCharges + m_iAmount, store->iMaxCharges);
    if (m_FirstItem.dwUniqueId != 0) GiveItemOfKey(caster, m_FirstItem, caster, caster);
  }
  if (m_SecondItem.dwUniqueId != 0) GiveItemOfKey(caster, m_SecondItem, caster, caster);
}

// Writes only; loading goes through Create, which makes the object, so a call on a loading stream
// leaves it untouched.
void CSpellAction_IncreaseBlade::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, static_cast<DWORD>(m_iAmount));
  XxxWriteDword(stream, m_bDecrease);
  WriteItemKey(stream, m_FirstItem);
  WriteItemKey(stream, m_SecondItem);
}

_VirtualStruct* CSpellAction_IncreaseBlade::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  // The fields are read into locals one statement at a time, because C++ does not fix the order in
  // which call arguments are evaluated and the stream depends on it.
  const auto amount = static_cast<LONG>(XxxReadDword(stream));
  const DWORD decrease = XxxReadDword(stream);
  const SEntityTypeKey first = ReadItemKey(stream);
  const SEntityTypeKey second = ReadItemKey(stream);
  auto* action = XxxNewStruct<CSpellAction_IncreaseBlade>(0, amount, false, first, second);
  // Set after construction to keep the saved byte as it was: a stored 2 comes back as 2, which
  // passing it as a bool would turn into 1.
  action->m_bDecrease = static_cast<BYTE>(decrease & 0xFF);
  return action;
}

// ---- CSpellAction_PickUpBlade

void CSpellAction_PickUpBlade::Apply(SActionContext* pContext) {
  SEntity* picker = GetCaster(pContext);
  SEntity* source = GetTargetEntity(pContext);
  if (picker == nullptr || source == nullptr) return;
  // With the flag set the roles are turned round: the caster is the building that gives and the
  // target the unit that takes. The type is tested before the swap, while source is still the
  // target.
  if (m_dwPickerIsTarget != 0) {
    if (source->pType == nullptr || source->pType->etiIndex.dwUniqueId != kBladePickerTypeUniqueId) return;
    std::swap(picker, source);
  }
  // Stops a second blade of the same item, before a charge is spent on it.
  if (FindCarriedItem(picker, m_BladeItem.dwUniqueId) != nullptr) return;
  SSuperWeaponBuildingCharges* store = GetBladeStore(source);
  if (store == nullptr || store->iCharges == 0 || GetBladeKind(source) != m_iBladeKind) return;
  // Estimates are counted after all the tests, so one is counted just when a real pick-up would go
  // ahead.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  --store->iCharges;
  GiveItemOfKey(picker, m_BladeItem, picker, picker);
}

void CSpellAction_PickUpBlade::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_BladeItem);
  XxxWriteDword(stream, static_cast<DWORD>(m_iBladeKind));
  XxxWriteDword(stream, m_dwPickerIsTarget);
}

_VirtualStruct* CSpellAction_PickUpBlade::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SEntityTypeKey item = ReadItemKey(stream);
  const auto kind = static_cast<LONG>(XxxReadDword(stream));
  const DWORD flag = XxxReadDword(stream);
  auto* action = XxxNewStruct<CSpellAction_PickUpBlade>(0, item, kind, false);
  action->m_dwPickerIsTarget = flag;
  return action;
}

// ---- CSpellAction_BrutalTempest

void CSpellAction_BrutalTempest::Apply(SActionContext* pContext) {
  if (!IsCarryingOut(pContext)) return;
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  // The blade comes from a building of the caster's player, not from the caster, and both item
  // changes below land on that building. The caster appears just as the last argument of the gift.
  SEntity* source = FindBladeSource(caster->Owner, kBrutalTempestBladeKind);
  if (source == nullptr) return;
  BladeTakeOne(source);
  if (m_RemoveItem.dwUniqueId != 0) RemoveCarriedItem(source, m_RemoveItem.dwUniqueId);
  if (m_GiveItem.dwUniqueId != 0) GiveItemOfKey(source, m_GiveItem, source, caster);
}

void CSpellAction_BrutalTempest::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_RemoveItem);
  WriteItemKey(stream, m_GiveItem);
}

_VirtualStruct* CSpellAction_BrutalTempest::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SEntityTypeKey remove = ReadItemKey(stream);
  const SEntityTypeKey give = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_BrutalTempest>(0, remove, give);
}

// ---- CSpellAction_LaunchSuperWeapon

void CSpellAction_LaunchSuperWeapon::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  LaunchSuperWeapon(caster, m_iSuperWeaponId, static_cast<LONG>(GetCasterAttackValue(pContext)));
}

void CSpellAction_LaunchSuperWeapon::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, static_cast<DWORD>(m_iSuperWeaponId));
}

_VirtualStruct* CSpellAction_LaunchSuperWeapon::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  return XxxNewStruct<CSpellAction_LaunchSuperWeapon>(0, static_cast<LONG>(XxxReadDword(stream)));
}

// ---- CSpellAction_BeaconDimensionGate

void CSpellAction_BeaconDimensionGate::Apply(SActionContext* pContext) {
  // An estimate counts without looking for a beacon, since both the first and the second use have
  // an effect.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  // Works in two uses. With no beacon among the player's units, the caster gets the item and
  // becomes one. The next use finds it and, if another unit casts, orders the gate weapon with
  // both units.
  SEntity* beacon = FindBeacon(caster->Owner, m_BeaconItem.dwUniqueId);
  if (beacon == nullptr) {
    if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->AddItemTriggerFor(caster, m_BeaconItem.dwUniqueId, nullptr);
    return;
  }
  // Removed before the caster is compared, so a second use by the beacon itself takes the mark off
  // and does nothing else.
  RemoveCarriedItem(beacon, m_BeaconItem.dwUniqueId);
  if (beacon == caster) return;
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr) return;
  CEntityRefArray pair = CommandContainer::Alone(caster);
  pair.Add(NEntityRefs::ToRef(beacon->Id));
  container->IssueActivateWeapon(pair, caster->Owner, 0, kCmdFlagGSCommand, m_dwGateWeapon);
}

void CSpellAction_BeaconDimensionGate::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_BeaconItem);
  XxxWriteDword(stream, m_dwGateWeapon);
}

_VirtualStruct* CSpellAction_BeaconDimensionGate::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SEntityTypeKey beacon = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_BeaconDimensionGate>(0, beacon, XxxReadDword(stream));
}

// ---- CSpellAction_AttackMe

SEntity* CSpellAction_AttackMe::FindAttacker(const SEntity* caster) const {
  if (caster == nullptr) return nullptr;
  const SEntityType* type = GetItemTypeOfKey(m_AttackerType, caster);
  // The weapon number comes from the definition, so it is checked against the type's list before
  // it is used as an index.
  if (type == nullptr || type->AttackShell == nullptr || m_dwWeapon >= type->AttackShell->weapons.size()) return nullptr;
  const WeaponShell* shell = type->AttackShell->weapons[m_dwWeapon].pWeapon;
  if (shell == nullptr) return nullptr;
  CEntityRangeQuery query;
  // A coarse first pass: with a range of 8 the query covers 9. The exact test is IsTargetInRange
  // further down, so the extra 1 cannot let a unit be chosen from too far away.
  query.StartAtEntity(caster, shell->fRange + kBladeAttackerReach, false);
  SEntity* found = nullptr;
  while (SEntity* entity = query.Next()) {
    if (!IsLivingEntity(entity) || entity->Owner != caster->Owner || entity->pType == nullptr ||
        entity->pType->etiIndex.dwUniqueId != type->etiIndex.dwUniqueId)
      continue;
    // Busy means both: it has a target and its state is not the free one. A unit with a target
    // that is still free to turn may be called away, and so may one with no target in whatever
    // state.
    const bool busy = CAAttack::GetTargetEntity(entity) != nullptr &&
                      CAAttack::GetStateValue(entity) != kBladeAttackerFreeState;
    if (busy) continue;
    const CWeapon* weapon = CAAttack::GetWeapon(entity, static_cast<BYTE>(m_dwWeapon));
    if (weapon == nullptr || !weapon->IsTargetInRange(caster) || !weapon->CanFire()) continue;
    // Leaves by break, not by return, so that query.End() runs on this path as well.
    found = entity;
    break;
  }
  query.End();
  return found;
}

void CSpellAction_AttackMe::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* attacker = FindAttacker(caster);
  if (attacker == nullptr) {
    RecordSpellFailure(kSpellFailureNoAttacker, ActionEntityHandle(caster), m_AttackerType.dwIndex,
                       m_AttackerType.dwUniqueId);
    SetResultByte(pContext, 0);
    return;
  }
  // Set for estimates as well as real runs, so that the result tells whether an attacker was
  // found.
  SetResultByte(pContext, 1);
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr) return;
  // The order goes to the found unit in its owner's name, and its target is the caster, a unit of
  // the same player.
  container->IssueAttack(CommandContainer::Alone(attacker), attacker->Owner, 0, kCmdFlagGSCommand,
                         CommandContainer::TargetOf(caster), m_dwWeapon);
}

void CSpellAction_AttackMe::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  WriteItemKey(stream, m_AttackerType);
  XxxWriteDword(stream, m_dwWeapon);
}

_VirtualStruct* CSpellAction_AttackMe::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  const SEntityTypeKey attacker = ReadItemKey(stream);
  return XxxNewStruct<CSpellAction_AttackMe>(0, attacker, XxxReadDword(stream));
}
