/*
 * Gives an entity an item's trigger or takes it away, through two spells that act in Apply and a
 * toggle that acts in SwitchOn. An element comes either from a definition row, through the Build
 * functions, or from a saved image, through Create, and both paths fill the same fields. The
 * elements hold only parameters; the triggers themselves are kept by g_pCAOnTrigger. A spell
 * changes them in a carrying-out run, while an estimate at most counts.
 * XxxRegisterSettleSpellBuilders ties the row ids to the Build functions, so it has to run before
 * such rows are built.
 */
#include "spells/items/SettleSpells.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Each object passes a class name together with the Create function that rebuilds that class from
// a stream. The names are the same strings that GetClassName returns.
const CVirtualClassCreator s_SettleItemCreator("CSpell_SettleItem", &CSpell_SettleItem::Create);
const CVirtualClassCreator s_SettleToggleCreator("CToggleSpellAction_SettleItem",
                                                 &CToggleSpellAction_SettleItem::Create);
const CVirtualClassCreator s_ExtSettleItemCreator("CSpell_ExtSettleItem", &CSpell_ExtSettleItem::Create);

// Weapon flag bit 1, which the weapon test asks for.
constexpr DWORD kSettleWeaponFlag = 0x2;
// A resistance's impression must exceed this for the resistance test.
constexpr float kSettleResistanceFloor = 0.001f;

// These 12 bytes are what both spells' Create functions pass over with Skip(12), so the two sizes
// have to change together.
void SettleWriteBaseWords(CXxxMemStream& stream) {
  for (int i = 0; i < 3; ++i) XxxWriteDword(stream, 0);
}

void SettleWriteKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}

// Reads the index before the unique id, as SettleWriteKey writes them. Both are plain words, so a
// swapped order would load without an error and name another type.
SEntityTypeKey SettleReadKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}

DWORD SettleGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// The item trigger the holder carries, null without one.
_EntityTriggerElement* CarriedItem(const SEntity* holder, DWORD uniqueId) {
  // A unique id of 0 means no item. A non-null result also proves that g_pCAOnTrigger is set,
  // which is why callers use it afterwards without testing it again.
  if (holder == nullptr || g_pCAOnTrigger == nullptr || uniqueId == 0) return nullptr;
  return g_pCAOnTrigger->FindEntityTrigger(holder, uniqueId);
}

void Settle(SEntity* holder, const SEntityTypeKey& item, const SEntity* caster) {
  if (holder == nullptr || caster == nullptr || g_pCAOnTrigger == nullptr) return;
  // The caster, not the holder, decides whose copy of the type is used: an item settled on another
  // player's unit still has the caster's player's version.
  const SEntityType* type = GetSettledItemType(item.dwUniqueId, caster);
  if (type == nullptr) return;
  g_pCAOnTrigger->AddItemTrigger(holder, type, caster->Id, nullptr, nullptr);
}

SEntityTypeKey SettleKeyOf(const SActionParam* param) {
  SEntityTypeKey key;
  // A missing parameter or one of another kind leaves both halves 0. GetSettledItemType then finds
  // no type, so an item spell built from such a row settles nothing.
  if (param != nullptr && param->cKind == kActionParamReference) {
    key.dwIndex = param->ref.dwValue;
    key.dwUniqueId = param->ref.dwUniqueId;
  }
  return key;
}

const SActionParam* SettleParamAt(CActionParamList& params, int i) { return i < params.GetCount() ? &params[i] : nullptr; }
int SettleIntAt(CActionParamList& params, int i) {
  const SActionParam* p = SettleParamAt(params, i);
  // Absent and non-integer parameters read as 0, so a flag left out of a row is off.
  return p != nullptr && p->cKind == kActionParamInteger ? p->iValue : 0;
}

template <typename T>
_TgActionChain* SettleChainWith(T* element) {
  _TgActionChain* chain = nullptr;
  try {
    // Until AddElement hands the element to a chain, nothing else refers to it, so it has to be
    // deleted here if making the chain throws.
    chain = XxxNewStruct<_TgActionChain>(0);
  } catch (...) {
    element->Delete();
    throw;
  }
  chain->AddElement(element);
  return chain;
}

// 10098 (target), 10109 (caster) and 10115 (both bytes given).
_TgActionChain* BuildSettleItem(const SActionElementInfo& info, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpell_SettleItem>(0);
  spell->m_Item = SettleKeyOf(SettleParamAt(params, 0));
  // 10098 matches neither test and keeps both defaults at 0, which settles the item on the target.
  // 10109 changes just the holder.
  if (info.iId == 10109) spell->m_bOnCaster = 1;
  if (info.iId == 10115) {
    spell->m_bOnCaster = SettleIntAt(params, 1) != 0 ? 1 : 0;
    spell->m_bRemove = SettleIntAt(params, 2) != 0 ? 1 : 0;
  }
  return SettleChainWith(spell);
}

// 10102: item, flags, damage type.
_TgActionChain* BuildExtSettleItem(const SActionElementInfo&, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpell_ExtSettleItem>(0);
  spell->m_Item = SettleKeyOf(SettleParamAt(params, 0));
  spell->m_dwFlags = static_cast<DWORD>(SettleIntAt(params, 1));
  spell->m_DamageType = SettleKeyOf(SettleParamAt(params, 2));
  return SettleChainWith(spell);
}

// 10310 (type, check-first) and 10325 (type; removes).
_TgActionChain* BuildSettleToggle(const SActionElementInfo& info, CActionParamList& params) {
  auto* toggle = XxxNewStruct<CToggleSpellAction_SettleItem>(0);
  const SEntityTypeKey key = SettleKeyOf(SettleParamAt(params, 0));
  toggle->m_dwTypeIndex = key.dwIndex;
  toggle->m_dwTypeUid = key.dwUniqueId;
  // A removing toggle gets no check-first flag, because SwitchOn returns from its removal branch
  // before that flag is read.
  if (info.iId == 10325)
    toggle->m_bRemove = 1;
  else
    toggle->m_bCheckFirst = SettleIntAt(params, 1) != 0 ? 1 : 0;
  return SettleChainWith(toggle);
}

// The flag of a trigger that an item toggle gave.
constexpr DWORD kSettledByToggle = 0x400;

}  // namespace

// ---- CToggleSpellAction_SettleItem

_VirtualStruct* CToggleSpellAction_SettleItem::Create(CXxxMemStream& stream) { return CreateToggle<CToggleSpellAction_SettleItem>(stream); }

void CToggleSpellAction_SettleItem::SwitchOn(SEntity* pEntity) {
  // A loaded game attaches its triggers again: the item this toggle gave
  // (or took) is already in the saved game's triggers.
  if (pEntity == nullptr || g_pCAOnTrigger == nullptr || g_bLoadingGameState) return;
  // Removal needs just the unique id and the carried trigger, so it comes before the type lookup
  // and works without a type record.
  if (m_bRemove != 0) {
    if (_EntityTriggerElement* trigger = CarriedItem(pEntity, m_dwTypeUid))
      g_pCAOnTrigger->RemoveEntityTrigger(pEntity, trigger);
    return;
  }
  const SEntityType* type = GetSettledItemType(m_dwTypeUid, pEntity);
  if (type == nullptr || type->EntityItemType == nullptr) return;
  // The entity stands as both caster and target of the item's own chain. With the check on, an
  // item without a chain is refused as well.
  if (m_bCheckFirst != 0) {
    _TgActionChain* chain = type->EntityItemType->pAction.pChain;
    if (chain == nullptr || !chain->CanApply(pEntity, pEntity)) return;
  }
  bool added = false;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTrigger(pEntity, type, pEntity->Id, &added, nullptr);
  // The mark goes only on a trigger that this call reports as added. One that comes back with
  // added still false keeps its flags, so it is not taken for a gift of the toggle.
  if (trigger != nullptr && added) trigger->m_dwFlags |= kSettledByToggle;
}

void CToggleSpellAction_SettleItem::SaveFields(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwTypeIndex);
  XxxWriteDword(stream, m_dwTypeUid);
  // The two bytes share one word, removal in the low byte and check-first in the next: removal 0
  // and check-first 1 give 0x100. LoadFields takes them apart the same way.
  XxxWriteDword(stream, static_cast<DWORD>(m_bRemove) | (static_cast<DWORD>(m_bCheckFirst) << 8));
}

void CToggleSpellAction_SettleItem::LoadFields(CXxxMemStream& stream) {
  m_dwTypeIndex = XxxReadDword(stream);
  m_dwTypeUid = XxxReadDword(stream);
  const DWORD bytes = XxxReadDword(stream);
  m_bRemove = static_cast<BYTE>(bytes & 0xFF);
  m_bCheckFirst = static_cast<BYTE>((bytes >> 8) & 0xFF);
}

const SEntityType* GetSettledItemType(DWORD uniqueId, const SEntity* owner) {
  if (uniqueId == 0) return nullptr;
  // Index 0 counts as not found. The owner's copy is then tried first, and the general type is
  // used when there is no owner or the player has no copy.
  const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
  if (index == 0) return nullptr;
  const SEntityType* type = owner != nullptr ? GetPlayerEntityType(index, owner->Owner) : nullptr;
  return type != nullptr ? type : GetEntityTypeByUniqueId(uniqueId);
}

// ---- CSpell_SettleItem

void CSpell_SettleItem::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  SEntity* holder = m_bOnCaster != 0 ? caster : GetTargetEntity(pContext);
  if (holder == nullptr) return;
  if (m_bRemove != 0) {
    _EntityTriggerElement* trigger = CarriedItem(holder, m_Item.dwUniqueId);
    if (trigger == nullptr) return;
    // An estimate counts here because the item was found on the holder, so the removal would have
    // an effect.
    if (IsCarryingOut(pContext))
      g_pCAOnTrigger->RemoveEntityTrigger(holder, trigger);
    else
      CountEstimate(pContext);
    return;
  }
  if (IsCarryingOut(pContext)) Settle(holder, m_Item, caster);
}

bool CSpell_SettleItem::CanApply(SEntity*, SEntity* pTarget) {
  // When settling, the answer is true without a look at the target, even a null one. When
  // removing, a null target gives false through CarriedItem.
  return m_bRemove == 0 || CarriedItem(pTarget, m_Item.dwUniqueId) != nullptr;
}

void CSpell_SettleItem::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SettleWriteBaseWords(stream);
  SettleWriteKey(stream, m_Item);
  // With both bytes set to 1 the word is 0x101; the upper 16 bits stay 0.
  const DWORD bytes = static_cast<DWORD>(m_bOnCaster) | (static_cast<DWORD>(m_bRemove) << 8);
  XxxWriteDword(stream, bytes);
}

_VirtualStruct* CSpell_SettleItem::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kImageBytes);
  stream.Skip(12);
  const auto item = SettleReadKey(stream);
  const DWORD bytes = XxxReadDword(stream);
  // The spell is made after the last read, so a read that throws would leave no half-filled object
  // behind.
  auto* spell = XxxNewStruct<CSpell_SettleItem>(0);
  spell->m_Item = item;
  spell->m_bOnCaster = static_cast<BYTE>(bytes & 0xFF);
  spell->m_bRemove = static_cast<BYTE>((bytes >> 8) & 0xFF);
  return spell;
}

// ---- CSpell_ExtSettleItem

void CSpell_ExtSettleItem::Apply(SActionContext* pContext) {
  const bool carryingOut = IsCarryingOut(pContext);
  // With this bit an estimate ends before any test, so the spell never counts as useful although
  // it still settles when carried out.
  if (!carryingOut && (m_dwFlags & kSettleCarryOutOnly) != 0) return;
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr || target->DeadTime != 0) return;
  SEntity* caster = GetCaster(pContext);
  bool useful = false;
  // The acceptance and resistance tests stand before the carrying-out branch and so can stop a
  // real run too. The weapon, refresh and fighting tests below it affect estimates alone.
  if ((m_dwFlags & kSettleAcceptanceTest) != 0) {
    const SEntityType* type = GetSettledItemType(m_Item.dwUniqueId, caster);
    _TgActionChain* action =
        type != nullptr && type->EntityItemType != nullptr ? type->EntityItemType->pAction.pChain : nullptr;
    if (action == nullptr || !action->CanApply(caster, target)) return;
    useful = true;
  }
  if ((m_dwFlags & kSettleResistanceTest) != 0) {
    Vec3 resistance;
    // The damage type is looked up by its index, unlike the item, which goes by unique id. The
    // negated comparison also turns away a value that is not a number.
    if (!AOnDamage::GetDamagePoint(&resistance, AOnDamage::GetRecord(target), static_cast<int>(m_DamageType.dwIndex)) ||
        !(resistance.z > kSettleResistanceFloor))
      return;
    useful = true;
  }
  if (carryingOut) {
    Settle(target, m_Item, caster);
    return;
  }
  if ((m_dwFlags & kSettleWeaponTest) != 0) {
    const CWeapon* weapon = CAAttack::GetPrimaryWeapon(target);
    if (weapon == nullptr || (weapon->m_dwFlags & kSettleWeaponFlag) == 0) return;
    useful = true;
  }
  if ((m_dwFlags & kSettleRefreshTest) != 0) {
    const _EntityTriggerElement* item = CarriedItem(target, m_Item.dwUniqueId);
    // The signed difference keeps working when the game time wraps. With start 1000 and duration
    // 5000, time 5850 gives 0 and the item is left alone; time 5851 gives -1 and renewal counts.
    if (item != nullptr &&
        static_cast<LONG>(item->m_dwStartTime + item->m_dwDuration - kSettleRefreshMargin - SettleGameTime()) >= 0)
      return;
    useful = true;
  }
  // While automatic attack is on, passing the fighting test is enough to count. While it is off,
  // the fighting bit is ignored, so flags of 0x02 alone leave useful false and nothing counts.
  if (g_pCAAttack != nullptr && g_pCAAttack->m_bAutomaticAttack && (m_dwFlags & kSettleFightingTest) != 0) {
    const SEntity* aimed = CAAttack::GetTargetEntity(target);
    if (aimed == nullptr || !IsPlayerEnemyOf(target->Owner, aimed->Owner)) return;
  } else if (!useful) {
    return;
  }
  CountEstimate(pContext);
}

void CSpell_ExtSettleItem::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SettleWriteBaseWords(stream);
  SettleWriteKey(stream, m_Item);
  XxxWriteDword(stream, m_dwFlags);
  SettleWriteKey(stream, m_DamageType);
}

_VirtualStruct* CSpell_ExtSettleItem::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kImageBytes);
  stream.Skip(12);
  const auto item = SettleReadKey(stream);
  const DWORD flags = XxxReadDword(stream);
  const auto damageType = SettleReadKey(stream);
  // As in the other spell, the reads are finished before the object is made.
  auto* spell = XxxNewStruct<CSpell_ExtSettleItem>(0);
  spell->m_Item = item;
  spell->m_dwFlags = flags;
  spell->m_DamageType = damageType;
  return spell;
}

// Ids that share a builder are told apart inside it by info.iId. A new id pointed at
// BuildSettleItem without a branch there would act like 10098, and one pointed at
// BuildSettleToggle like 10310.
void XxxRegisterSettleSpellBuilders() {
  SetActionElementCreator(10098, &BuildSettleItem);
  SetActionElementCreator(10109, &BuildSettleItem);
  SetActionElementCreator(10115, &BuildSettleItem);
  SetActionElementCreator(10102, &BuildExtSettleItem);
  SetActionElementCreator(10310, &BuildSettleToggle);
  SetActionElementCreator(10325, &BuildSettleToggle);
}
