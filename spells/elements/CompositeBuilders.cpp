#include "spells/elements/CompositeBuilders.h"
#include "spells/items/BladeActions.h"
#include "spells/items/ItemSpellActions.h"
#include "spells/toggles/DeathProtection.h"
#include "spells/toggles/EndingToggles.h"
#include "spells/forms/Digging.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/forms/GoblinForm.h"
#include "spells/toggles/GraspedToggle.h"
#include "spells/researches/NamedEffects.h"
#include "spells/researches/Researches.h"
#include "spells/items/SettleSpells.h"
#include "spells/forms/ShapeShift.h"
#include "spells/toggles/ToggleActions.h"
#include "spells/damage/VisualEffects.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/items/GiftDispelEnchant.h"
#include "spells/forms/SpellActionLanding.h"
#include "spells/area/AreaVariants.h"
#include "spells/area/TargetedSpells.h"
#include "spells/damage/SpellHolder.h"
#include "spells/elements/RemainingComposites.h"
#include "spells/area/WorkerToWarrior.h"

#include "gamedata/actions/ActionFactory.h"
#include "spells/context/ActionContext.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/ItemElements.h"
#include "spells/context/SpellBases.h"
#include "spells/damage/StandardHpModify.h"

namespace {

// Scratch items of the programs.
constexpr DWORD kItem8 = 8;
constexpr DWORD kItem10 = 10;
constexpr DWORD kItem12 = 12;
constexpr DWORD kItem16 = 16;
constexpr DWORD kItem20 = 20;
constexpr DWORD kItem24 = 24;
constexpr DWORD kItem28 = 28;
constexpr DWORD kItem29 = 29;
constexpr DWORD kItem32 = 32;
// The run of a type application: target kind 2 (an entity type), mode 2.
constexpr DWORD kTypeTargetKind = 2;
constexpr DWORD kTypeRunMode = 2;
// Each entity type takes 15 counters of 2 bytes; each damage type 3 floats.
constexpr DWORD kCountsPerTypeBytes = 30;
constexpr DWORD kDamageValuesBytes = 12;
// Chain kinds named by the rows.
constexpr DWORD kEradicateChainKind = 2;

DWORD Through(DWORD item) { return item | kActionItemIndirect; }

// An owned object until it is handed to the element that keeps it.
template <typename T>
class COwned {
 public:
  explicit COwned(T* object) : m_pObject(object) {}
  ~COwned() {
    if (m_pObject != nullptr) m_pObject->Delete();
  }
  COwned(const COwned&) = delete;
  COwned& operator=(const COwned&) = delete;
  T* Get() const { return m_pObject; }
  T* Release() {
    T* object = m_pObject;
    m_pObject = nullptr;
    return object;
  }

 private:
  T* m_pObject;
};

// The chain a builder fills; deleted with what it holds unless released.
class CChainUnderConstruction {
 public:
  explicit CChainUnderConstruction(DWORD kind = 0) : m_pChain(XxxNewStruct<_TgActionChain>(0)) {
    m_pChain->dwChainKind = kind;
  }
  ~CChainUnderConstruction() {
    if (m_pChain != nullptr) m_pChain->Delete();
  }
  CChainUnderConstruction(const CChainUnderConstruction&) = delete;
  CChainUnderConstruction& operator=(const CChainUnderConstruction&) = delete;
  // Appends the element (null is not appended).
  void Add(_TgActElement* element) { m_pChain->AddElement(element); }
  _TgActionChain* Release() {
    _TgActionChain* chain = m_pChain;
    m_pChain = nullptr;
    return chain;
  }

 private:
  _TgActionChain* m_pChain;
};

template <typename V, typename T>
_TAE_StItem_Static* StoreValue(DWORD item, T value) {
  COwned<_VirtualStruct> stored(XxxNewStruct<V>(0, value));
  auto* element = XxxNewStruct<_TAE_StItem_Static>(0, item, stored.Get(), BYTE{1});
  stored.Release();
  return element;
}

// The parameters as the factory converted them (the row gives the kinds).
DWORD RefIndex(const CActionParamList& params, int i) { return i < params.GetCount() ? params[i].ref.dwValue : 0; }
DWORD RefUniqueId(const CActionParamList& params, int i) {
  return i < params.GetCount() ? params[i].ref.dwUniqueId : 0;
}
float FloatAt(const CActionParamList& params, int i) { return i < params.GetCount() ? params[i].fValue : 0.0f; }
int IntAt(const CActionParamList& params, int i) { return i < params.GetCount() ? params[i].iValue : 0; }
_TgActElement* TakeAt(CActionParamList& params, int i) { return i < params.GetCount() ? params.TakeElement(i) : nullptr; }

// What the factory makes of another identifier for these values.
_TgActionChain* ComposeStandIn(int id, CActionParamList& params) { return BuildActionElementFromParams(id, params); }

}  // namespace

// ---- the reusable builders

_TgActionChain* BuildEntityCountComparison(DWORD typeIndex, int count, int comparison, int value) {
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_StItem_VsItem>(0, kItem8, kItemCaster, 0));
  chain.Add(XxxNewStruct<_TAE_pPlayerByIx>(0, kItem12, Through(kItem8)));
  chain.Add(XxxNewStruct<_TAE_StItem_VsItem>(0, kItem12, kItem12, static_cast<LONG>(kPlayerViewDataOffset)));
  chain.Add(XxxNewStruct<_TAE_StpItem_VsItem>(0, kItem12, kItem12, static_cast<LONG>(kPlayerDataCountsOffset)));
  chain.Add(XxxNewStruct<_TAE_StpItem_VsItem>(
      0, kItem12, kItem12, static_cast<LONG>(kCountsPerTypeBytes * typeIndex + 2u * static_cast<DWORD>(count))));
  COwned<_VValueElement> right(XxxNewStruct<_VWORD>(0, static_cast<WORD>(value)));
  chain.Add(XxxNewStruct<_TAE_CC_Value_Direct>(0, static_cast<DWORD>(comparison), Through(kItem12), kItemFlagByte,
                                               kValueKindWord, right.Get()));
  right.Release();
  return chain.Release();
}

_TgActionChain* BuildTypeApplication(DWORD typeIndex, _TgActElement* element, int optionA, int optionB) {
  COwned<_TgActElement> tree(element);
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_StItem_VsItem>(0, kItem12, kItemTarget, 0));
  chain.Add(StoreValue<_VDWORD>(kItem16, typeIndex));
  chain.Add(StoreValue<_VDWORD>(kItem20, kTypeTargetKind));
  chain.Add(StoreValue<_VDWORD>(kItem24, kTypeRunMode));
  chain.Add(XxxNewStruct<_TAE_StItem_Static>(0, kItem32, static_cast<_VirtualStruct*>(tree.Get()), BYTE{3}));
  tree.Release();
  chain.Add(StoreValue<_VBYTE>(kItem28, static_cast<BYTE>(optionA)));
  chain.Add(StoreValue<_VBYTE>(kItem29, static_cast<BYTE>(optionB)));
  chain.Add(XxxNewStruct<_TAE_pEntityTypeByPIxTIx>(0, kItem8, kItem16, Through(kItem12)));
  chain.Add(XxxNewStruct<_TAE_ExecAction_ECall>(0, kItemCaster, kItem8, kItem20, kItem32, kItem24, kItem28, kItem29,
                                                Through(kItem12)));
  return chain.Release();
}

_TgActionChain* BuildDamageValueAddition(DWORD damageType, int value, float amount) {
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_StItem_VsItem>(0, kItem8, kItemTarget, static_cast<LONG>(kEntityTypeDamageOffset)));
  chain.Add(XxxNewStruct<_TAE_StpItem_VsItem>(
      0, kItem8, kItem8, static_cast<LONG>(kDamageValuesBytes * damageType + 4u * static_cast<DWORD>(value))));
  COwned<_VValueElement> addend(XxxNewStruct<_VFLOAT>(0, amount));
  chain.Add(XxxNewStruct<_TAE_Operate_Value_Direct>(0, kOperateAdd, Through(kItem8), Through(kItem8),
                                                    kValueKindFloat, addend.Get()));
  addend.Release();
  return chain.Release();
}

_TgActionChain* BuildAreaRun(_TgActElement* element, float minimum, float maximum, int layerMask, int filter,
                             bool frontOnly) {
  COwned<_TgActElement> run(element);
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_MPCall_ExecECallActionInArea>(0, run.Get(), minimum, maximum,
                                                            static_cast<DWORD>(filter), static_cast<BYTE>(layerMask),
                                                            static_cast<BYTE>(frontOnly ? 1 : 0)));
  run.Release();
  return chain.Release();
}

_TgActionChain* BuildCompareCondition(_TgActElement* left, _TgActElement* right, int combination) {
  COwned<_TgActElement> first(left);
  COwned<_TgActElement> second(right);
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_CompareCondition>(0, first.Get(), second.Get(), static_cast<DWORD>(combination)));
  first.Release();
  second.Release();
  return chain.Release();
}

_TgActionChain* BuildRunOnEntitiesOfType(DWORD typeIndex, _TgActElement* element) {
  COwned<_TgActElement> run(element);
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<_TAE_ECall_ERA_OnAPEByT>(0, kItemTarget, typeIndex, run.Get()));
  run.Release();
  return chain.Release();
}

_TgActionChain* BuildProduceReplace(WORD oldIndex, WORD newIndex, bool onType) {
  CChainUnderConstruction chain;
  chain.Add(StoreValue<_VWORD>(kItem8, oldIndex));
  chain.Add(StoreValue<_VWORD>(kItem10, newIndex));
  if (onType)
    chain.Add(XxxNewStruct<_TAE_ETCall_MProduceShellIx>(0, kItemTarget, kItem8, kItem10));
  else
    chain.Add(XxxNewStruct<_TAE_ECall_MProduceIx>(0, kItemTarget, kItem8, kItem10));
  return chain.Release();
}

namespace {

// ---- the creators of the identifiers

template <typename T, typename... Args>
_TgActionChain* ChainHolding(DWORD kind, Args... args) {
  CChainUnderConstruction chain(kind);
  chain.Add(XxxNewStruct<T>(0, args...));
  return chain.Release();
}

// 10013 (layer mask p3, no filter) and 10056 (the same, front only).
_TgActionChain* BuildAreaShort(const SActionElementInfo& info, CActionParamList& params) {
  _TgActElement* element = TakeAt(params, 0);
  return BuildAreaRun(element, FloatAt(params, 1), FloatAt(params, 2), IntAt(params, 3), 0, info.iId == 10056);
}

// 10052: element, minimum, maximum, layer mask, filter, front only.
_TgActionChain* BuildAreaFull(const SActionElementInfo&, CActionParamList& params) {
  _TgActElement* element = TakeAt(params, 0);
  return BuildAreaRun(element, FloatAt(params, 1), FloatAt(params, 2), IntAt(params, 3), IntAt(params, 4),
                      IntAt(params, 5) != 0);
}

// 10014: type, count number, comparison, value.
_TgActionChain* BuildCount(const SActionElementInfo&, CActionParamList& params) {
  return BuildEntityCountComparison(RefIndex(params, 0), IntAt(params, 1), IntAt(params, 2), IntAt(params, 3));
}

// 10066: at least p1 finished entities of the type.
_TgActionChain* BuildHasAtLeast(const SActionElementInfo&, CActionParamList& params) {
  return BuildEntityCountComparison(RefIndex(params, 0), 0, static_cast<int>(kCompareGreaterOrEqual),
                                    IntAt(params, 1));
}

// 10015: type, element.
_TgActionChain* BuildOnEntities(const SActionElementInfo&, CActionParamList& params) {
  return BuildRunOnEntitiesOfType(RefIndex(params, 0), TakeAt(params, 1));
}

// 10016: type, ignored, element, two options.
_TgActionChain* BuildOnType(const SActionElementInfo&, CActionParamList& params) {
  return BuildTypeApplication(RefIndex(params, 0), TakeAt(params, 2), IntAt(params, 3), IntAt(params, 4));
}

// 10019 and 10020: old type, new type.
_TgActionChain* BuildProduce(const SActionElementInfo& info, CActionParamList& params) {
  return BuildProduceReplace(static_cast<WORD>(RefIndex(params, 0)), static_cast<WORD>(RefIndex(params, 1)),
                             info.iId == 10020);
}

// 10031: the trigger kind; the outcome goes to the flag byte.
_TgActionChain* BuildTriggerPresent(const SActionElementInfo&, CActionParamList& params) {
  return ChainHolding<_TAE_EntityTriggerNumByTypePresentOnEntity>(0, static_cast<DWORD>(IntAt(params, 0)),
                                                                  kItemFlagByte);
}

// 10034: the type key.
_TgActionChain* BuildMorph(const SActionElementInfo&, CActionParamList& params) {
  return ChainHolding<_TAE_ECall_MorphToType>(0, RefIndex(params, 0), RefUniqueId(params, 0));
}

// 10035: damage type, value number, amount.
_TgActionChain* BuildDamageValue(const SActionElementInfo&, CActionParamList& params) {
  return BuildDamageValueAddition(RefIndex(params, 0), IntAt(params, 1), FloatAt(params, 2));
}

// 10038 and 10039: the target dies.
_TgActionChain* BuildKill(const SActionElementInfo&, CActionParamList&) {
  return ChainHolding<_TAE_KillEntity>(0, kItemTarget);
}
_TgActionChain* BuildEradicate(const SActionElementInfo&, CActionParamList&) {
  return ChainHolding<_TAE_EradicateEntity>(kEradicateChainKind, kItemTarget);
}

// 10044: healing of the damage type by one amount.
_TgActionChain* BuildHeal(const SActionElementInfo&, CActionParamList& params) {
  return ChainHolding<_TAE_StandardHpModify>(0, RefIndex(params, 0), FloatAt(params, 1), FloatAt(params, 1), BYTE{2});
}

// 30001 (healing) and 30002 (damage) with the hit visual of a type key.
_TgActionChain* BuildHpWithVisual(const SActionElementInfo& info, CActionParamList& params) {
  const BYTE mode = info.iId == 30001 ? 2 : 1;
  _TgActionChain* chain =
      ChainHolding<_TAE_StandardHpModify>(0, RefIndex(params, 0), FloatAt(params, 1), FloatAt(params, 1), mode);
  auto* element = static_cast<_TAE_StandardHpModify*>(chain->GetElementAt(0));
  element->m_dwHitVisualType = RefIndex(params, 2);
  element->m_dwShowHitVisual = RefUniqueId(params, 2);
  return chain;
}

// 10063: two conditions and the combination; 10064 and, 10065 or.
_TgActionChain* BuildCompare(const SActionElementInfo& info, CActionParamList& params) {
  _TgActElement* left = TakeAt(params, 0);
  COwned<_TgActElement> keptLeft(left);
  _TgActElement* right = TakeAt(params, 1);
  keptLeft.Release();
  int combination = IntAt(params, 2);
  if (info.iId == 10064) combination = static_cast<int>(kCombineAnd);
  if (info.iId == 10065) combination = static_cast<int>(kCombineOr);
  return BuildCompareCondition(left, right, combination);
}

// The 10015 and 10016 pair over one type: the element on every entity of
// the type and the same element on the player's copy of the type.
void AddEntitiesAndType(CChainUnderConstruction& chain, DWORD typeIndex, _TgActElement* onEntities,
                        _TgActElement* onType) {
  COwned<_TgActElement> typeElement(onType);
  chain.Add(BuildRunOnEntitiesOfType(typeIndex, onEntities));
  chain.Add(BuildTypeApplication(typeIndex, typeElement.Release(), 0, 0));
}

// 10059: every entity of type p0 and the player's copy of p0 produce p2
// where they produced p1.
void AddProduceUpgrade(CChainUnderConstruction& chain, const CActionParamList& params, int first) {
  const WORD oldIndex = static_cast<WORD>(RefIndex(params, first + 1));
  const WORD newIndex = static_cast<WORD>(RefIndex(params, first + 2));
  COwned<_TgActElement> onEntities(BuildProduceReplace(oldIndex, newIndex, false));
  _TgActElement* onType = BuildProduceReplace(oldIndex, newIndex, true);
  AddEntitiesAndType(chain, RefIndex(params, first), onEntities.Release(), onType);
}

_TgActionChain* BuildProduceUpgrade(const SActionElementInfo&, CActionParamList& params) {
  CChainUnderConstruction chain;
  AddProduceUpgrade(chain, params, 0);
  return chain.Release();
}

// 10070: the standard finish, the 10059 upgrade, then p3 when there is one.
_TgActionChain* BuildResearchUpgrade(const SActionElementInfo&, CActionParamList& params) {
  COwned<_TgActElement> extra(TakeAt(params, 3));
  CChainUnderConstruction chain;
  chain.Add(XxxNewStruct<CResearch_StandardFinish>(0));
  CChainUnderConstruction upgrade;
  AddProduceUpgrade(upgrade, params, 0);
  chain.Add(upgrade.Release());
  chain.Add(extra.Release());
  return chain.Release();
}

// The plain weapon research with its values (Range in c).
_TgActElement* WeaponDamageResearchElement(int weapon, float a, float b, float c) {
  return XxxNewStruct<CResearch_ModifyWeaponStandardDamage>(0, weapon, a, b, c, 0.0f);
}

_TgActionChain* ChainOfOne(_TgActElement* element) {
  COwned<_TgActElement> kept(element);
  CChainUnderConstruction chain;
  chain.Add(kept.Release());
  return chain.Release();
}

// The upgrade level research of the type (20020 or 20021), as the factory
// builds it.
_TgActionChain* UpgradeLevel(int id, DWORD typeIndex, DWORD uniqueId) {
  CActionParamList params;
  SActionRef ref;
  ref.dwValue = typeIndex;
  ref.dwUniqueId = uniqueId;
  params.AddReference(ref);
  return ComposeStandIn(id, params);
}

// 10071: type, weapon, two amounts, with the upgrade level first when p4.
_TgActionChain* WeaponDamageResearch(DWORD typeIndex, DWORD uniqueId, int weapon, float a, float b, float c,
                                     bool withLevel) {
  CChainUnderConstruction chain;
  if (withLevel) chain.Add(UpgradeLevel(20020, typeIndex, uniqueId));
  COwned<_TgActElement> onEntities(ChainOfOne(WeaponDamageResearchElement(weapon, a, b, c)));
  _TgActElement* onType = ChainOfOne(WeaponDamageResearchElement(weapon, a, b, c));
  AddEntitiesAndType(chain, typeIndex, onEntities.Release(), onType);
  return chain.Release();
}

_TgActionChain* BuildWeaponDamage(const SActionElementInfo& info, CActionParamList& params) {
  if (info.iId == 10073)
    return WeaponDamageResearch(RefIndex(params, 0), RefUniqueId(params, 0), 0, FloatAt(params, 1),
                                FloatAt(params, 2), 0.0f, IntAt(params, 3) != 0);
  return WeaponDamageResearch(RefIndex(params, 0), RefUniqueId(params, 0), IntAt(params, 1),
                              FloatAt(params, 2), FloatAt(params, 3), 0.0f, IntAt(params, 4) != 0);
}

// 10072 and 10074: the third amount is the low byte of the number.
_TgActionChain* BuildWeaponByte(const SActionElementInfo& info, CActionParamList& params) {
  const int weapon = info.iId == 10074 ? 0 : IntAt(params, 1);
  const int number = info.iId == 10074 ? IntAt(params, 1) : IntAt(params, 2);
  const float amount = static_cast<float>(static_cast<BYTE>(number));
  CChainUnderConstruction chain;
  COwned<_TgActElement> onEntities(ChainOfOne(WeaponDamageResearchElement(weapon, 0.0f, 0.0f, amount)));
  _TgActElement* onType = ChainOfOne(WeaponDamageResearchElement(weapon, 0.0f, 0.0f, amount));
  AddEntitiesAndType(chain, RefIndex(params, 0), onEntities.Release(), onType);
  return chain.Release();
}

// 10075: the armour of the damage types 0 to 3 of the type's copy rises by
// p1; the upgrade level after it when p2.
_TgActionChain* BuildArmourAll(const SActionElementInfo&, CActionParamList& params) {
  const DWORD typeIndex = RefIndex(params, 0);
  const float amount = FloatAt(params, 1);
  CChainUnderConstruction additions;
  for (DWORD damageType = 0; damageType < 4; ++damageType)
    additions.Add(BuildDamageValueAddition(damageType, 1, amount));
  CChainUnderConstruction chain;
  chain.Add(BuildTypeApplication(typeIndex, additions.Release(), 0, 0));
  if (IntAt(params, 2) != 0) chain.Add(UpgradeLevel(20021, typeIndex, RefUniqueId(params, 0)));
  return chain.Release();
}

// 10076: the armour of one damage type of the type's copy, returned as the
// type application itself.
_TgActionChain* BuildArmourOne(const SActionElementInfo&, CActionParamList& params) {
  return BuildTypeApplication(RefIndex(params, 0), BuildDamageValueAddition(RefIndex(params, 1), 1, FloatAt(params, 2)),
                              0, 0);
}

}  // namespace

void XxxRegisterCompositeBuilders() {
  SetActionElementCreator(10013, &BuildAreaShort);
  SetActionElementCreator(10014, &BuildCount);
  SetActionElementCreator(10015, &BuildOnEntities);
  SetActionElementCreator(10016, &BuildOnType);
  SetActionElementCreator(10019, &BuildProduce);
  SetActionElementCreator(10020, &BuildProduce);
  SetActionElementCreator(10031, &BuildTriggerPresent);
  SetActionElementCreator(10034, &BuildMorph);
  SetActionElementCreator(10035, &BuildDamageValue);
  SetActionElementCreator(10038, &BuildKill);
  SetActionElementCreator(10039, &BuildEradicate);
  SetActionElementCreator(10044, &BuildHeal);
  SetActionElementCreator(10052, &BuildAreaFull);
  SetActionElementCreator(10056, &BuildAreaShort);
  SetActionElementCreator(10059, &BuildProduceUpgrade);
  SetActionElementCreator(10063, &BuildCompare);
  SetActionElementCreator(10064, &BuildCompare);
  SetActionElementCreator(10065, &BuildCompare);
  SetActionElementCreator(10066, &BuildHasAtLeast);
  SetActionElementCreator(10070, &BuildResearchUpgrade);
  SetActionElementCreator(10071, &BuildWeaponDamage);
  SetActionElementCreator(10072, &BuildWeaponByte);
  SetActionElementCreator(10073, &BuildWeaponDamage);
  SetActionElementCreator(10074, &BuildWeaponByte);
  SetActionElementCreator(10075, &BuildArmourAll);
  SetActionElementCreator(10076, &BuildArmourOne);
  SetActionElementCreator(30001, &BuildHpWithVisual);
  SetActionElementCreator(30002, &BuildHpWithVisual);
  // The lasting effects' rows.
  XxxRegisterToggleBuilders();
  XxxRegisterLockBuilders();
  XxxRegisterDeathProtectionBuilders();
  XxxRegisterEndingToggleBuilders();
  XxxRegisterSettleSpellBuilders();
  // The research rows.
  XxxRegisterResearchBuilders();
  // The effects that are one element each.
  XxxRegisterNamedEffectBuilders();
  // Shape shifting, digging, traps, rolling and vertical sight, the goblin
  // form, resurrection and scavenging.
  XxxRegisterShapeShiftBuilders();
  XxxRegisterDiggingBuilders();
  XxxRegisterGoblinFormBuilders();
  // The item, blade and weapon spell actions.
  XxxRegisterItemSpellActionBuilders();
  XxxRegisterBladeActionBuilders();
  // The grip of a grasped entity.
  XxxRegisterGraspedBuilders();
  // The visual effects, the spell holder, the area spell variants and the
  // targeted effect spells.
  XxxRegisterVisualEffectBuilders();
  // Meteor showers, ogre blasts and guardian runes; resource gifts,
  // dispelling, enchantments and landings.
  XxxRegisterAreaRuleSpellBuilders();
  XxxRegisterGiftDispelEnchantBuilders();
  XxxRegisterLandingBuilder();
  XxxRegisterAreaVariantBuilders();
  XxxRegisterWorkerToWarriorBuilder();
  XxxRegisterTargetedSpellBuilders();
  XxxRegisterSpellHolderBuilders();
  // The rows no family above builds.
  XxxRegisterRemainingCompositeBuilders();
}
