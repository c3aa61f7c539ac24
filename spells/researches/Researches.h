// The researches: action elements that a finished research runs once for
// its player. They change the player's existing entities and the player's
// own copy of the entity types, so that entities made later start with the
// change; nothing is ever undone.
//
// Plain researches act on the context's target: an entity (target kind 1)
// or an entity type (target kind 2); the builders wrap them twice, once for
// every entity of the type and once for the player's copy of the type.
// Type-bound researches (CStandardResearch) name their type and apply to
// every entity of the acting player that has it, then to the player's copy.
//
// None is registered: a saved tree keeps an inert element in their place,
// and the game data builds them again when it loads. An element a research
// holds belongs to it; the game data only ever gets clones of it.
#pragma once

#include "gameserver/rules/SuperWeapons.h"
#include "spells/elements/ItemElements.h"
#include "spells/context/SpellBases.h"
#include "world/attributes/production/Research.h"

struct SEntity;
struct SEntityType;
struct WeaponShell;
class CWeapon;
class _EntityTriggerElement;

// The class type of the plain element (not registered) and the research's
// own class-name text.
#define VORNA_RESEARCH_CLASS(Class, Name) \
  XXX_DECLARE_VIRTUAL_STRUCT(Class, "_TgActElement") \
  const char* GetClassName() const override { return Name; }

// The unique id of the item whose entity trigger keeps an entity from being
// turned into another type by a research.
inline constexpr DWORD kResearchReservedItemUniqueId = 17726080;
// The type whose morph never swaps the exchanged-entity references.
inline constexpr DWORD kMorphSwapExemptType = 64;

// A float value rounded for the whole-number fields: value + 1/2046 to the
// nearest whole number.
LONG RoundResearchValue(float value);

// The ModifyBuildingHP rule (also Fortify's): on an entity, MaxHp + Add
// (Hp cut to it), MaxHp x (1 + Factor) (Hp cut again), then SetHp with
// Hp + Add when Add is not 0, then SetHp with Hp x (1 + Factor); on a type
// the same two maximum steps, then Hp clamped to 0 .. MaxHp after each of
// the two steps.
void ApplyBuildingHpRule(SEntity* entity, float add, float factor);
void ApplyBuildingHpRule(SEntityType* type, float add, float factor);

// A plain research's target: an entity (kind 1) or an entity type (kind 2).
struct SResearchTarget {
  SEntity* pEntity = nullptr;
  SEntityType* pType = nullptr;
  BYTE ucPlayer = 255;
};
SResearchTarget GetResearchTarget(SActionContext* pContext);

class CResearch_ModifyBuildingHP : public CResearch {
 public:
  CResearch_ModifyBuildingHP(float add = 0.0f, float factor = 0.0f) : m_fAdd(add), m_fFactor(factor) {}
  CResearch_ModifyBuildingHP(const CResearch_ModifyBuildingHP&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyBuildingHP, "CResearch_ModifyBuildingHP")
  // Every building of the acting player (entity kind 2), then every
  // building type (cType 2) of the player's own table.
  void Apply(SActionContext* pContext) override;
  bool ChangesPlayerTypes() const override { return true; }
  float m_fAdd;
  float m_fFactor;
};

class CResearch_ModifyMoveSpeed : public CResearch {
 public:
  explicit CResearch_ModifyMoveSpeed(float value = 0.0f) : m_fValue(value) {}
  CResearch_ModifyMoveSpeed(const CResearch_ModifyMoveSpeed&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyMoveSpeed, "CResearch_ModifyMoveSpeed")
  // Entity: the value joins its speed bonus; type: the move shell's speed
  // x (1 + value). Nothing while |value| is not above 0.01.
  void Apply(SActionContext* pContext) override;
  float m_fValue;
};

class CResearch_ModifySightRange : public CResearch {
 public:
  explicit CResearch_ModifySightRange(float value = 0.0f) : m_fValue(value) {}
  CResearch_ModifySightRange(const CResearch_ModifySightRange&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifySightRange, "CResearch_ModifySightRange")
  // Entity: the value truncated joins its sight, which is updated; type:
  // the sight shell's ranges grow. Nothing while |value| is not above 0.1.
  void Apply(SActionContext* pContext) override;
  float m_fValue;
};

class CResearch_ModifyGarrisonNumber : public CStandardResearch {
 public:
  CResearch_ModifyGarrisonNumber() = default;
  CResearch_ModifyGarrisonNumber(const SEntityTypeRef& type, float value) : CStandardResearch(type), m_fValue(value) {}
  CResearch_ModifyGarrisonNumber(const CResearch_ModifyGarrisonNumber&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyGarrisonNumber, "CResearch_ModifyGarrisonNumber")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fValue = 0.0f;
};

class CResearch_GarrisonerCanShot : public CStandardResearch {
 public:
  CResearch_GarrisonerCanShot() = default;
  explicit CResearch_GarrisonerCanShot(const SEntityTypeRef& type) : CStandardResearch(type) {}
  CResearch_GarrisonerCanShot(const CResearch_GarrisonerCanShot&) = default;
  VORNA_RESEARCH_CLASS(CResearch_GarrisonerCanShot, "CResearch_GarrisonerCanShot")
  void ApplyToType(SEntityType* pType) override;
};

class CResearch_ModifySpellManaCost : public CStandardResearch {
 public:
  CResearch_ModifySpellManaCost() = default;
  CResearch_ModifySpellManaCost(const SEntityTypeRef& type, float factor) : CStandardResearch(type), m_fFactor(factor) {}
  CResearch_ModifySpellManaCost(const CResearch_ModifySpellManaCost&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifySpellManaCost, "CResearch_ModifySpellManaCost")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fFactor = 0.0f;
};

class CResearch_DamageModifier : public CResearch {
 public:
  CResearch_DamageModifier(const SEntityTypeRef& damage = {}, float a = 0.0f, float b = 0.0f)
      : m_Damage(damage), m_fA(a), m_fB(b) {}
  CResearch_DamageModifier(const CResearch_DamageModifier&) = default;
  VORNA_RESEARCH_CLASS(CResearch_DamageModifier, "CResearch_DamageModifier")
  // The pair goes to the damage chain of the entity's primary weapon or of
  // the type's first weapon shell.
  void Apply(SActionContext* pContext) override;
  SEntityTypeRef m_Damage;
  float m_fA;
  float m_fB;
};

class CResearch_FireArrow : public CResearch {
 public:
  CResearch_FireArrow() = default;
  // The action is taken over.
  CResearch_FireArrow(const SEntityTypeRef& type, int weapon, const SEntityTypeRef& projectile, _TgActElement* action)
      : m_Type(type), m_Projectile(projectile), m_pAction(action), m_iWeapon(weapon) {}
  CResearch_FireArrow(const CResearch_FireArrow& other);
  ~CResearch_FireArrow() override;
  VORNA_RESEARCH_CLASS(CResearch_FireArrow, "CResearch_FireArrow")
  DWORD Execute(SActionContext* pContext) override;
  bool ChangesPlayerTypes() const override { return true; }
  SEntityTypeRef m_Type;
  SEntityTypeRef m_Projectile;
  _TgActElement* m_pAction = nullptr;
  LONG m_iWeapon = 0;
};

class CResearch_ModifyMaxMana : public CStandardResearch {
 public:
  CResearch_ModifyMaxMana() = default;
  CResearch_ModifyMaxMana(const SEntityTypeRef& type, float factor, float add, float share)
      : CStandardResearch(type), m_fFactor(factor), m_fAdd(add), m_fShare(share) {}
  CResearch_ModifyMaxMana(const CResearch_ModifyMaxMana&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyMaxMana, "CResearch_ModifyMaxMana")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fFactor = 0.0f;
  float m_fAdd = 0.0f;
  float m_fShare = 0.0f;
};

class CResearch_ModifyManaRegenerate : public CStandardResearch {
 public:
  CResearch_ModifyManaRegenerate() = default;
  CResearch_ModifyManaRegenerate(const SEntityTypeRef& type, float factor, float add, const SEntityTypeRef& item)
      : CStandardResearch(type), m_fFactor(factor), m_fAdd(add), m_Item(item) {}
  CResearch_ModifyManaRegenerate(const CResearch_ModifyManaRegenerate&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyManaRegenerate, "CResearch_ModifyManaRegenerate")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fFactor = 0.0f;
  float m_fAdd = 0.0f;
  SEntityTypeRef m_Item;

 private:
  void ScaleManaChange(_EntityTriggerElement* trigger) const;
};

class CResearch_ManaCostReduction : public CStandardResearch {
 public:
  CResearch_ManaCostReduction() = default;
  CResearch_ManaCostReduction(const SEntityTypeRef& type, float factor, float add)
      : CStandardResearch(type), m_fFactor(factor), m_fAdd(add) {}
  CResearch_ManaCostReduction(const CResearch_ManaCostReduction&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ManaCostReduction, "CResearch_ManaCostReduction")
  void ApplyToType(SEntityType* pType) override;
  float m_fFactor = 0.0f;
  float m_fAdd = 0.0f;
};

// The plain weapon research: damage pair, range and cooldown of one weapon.
class CResearch_ModifyWeaponStandardDamage : public CResearch {
 public:
  CResearch_ModifyWeaponStandardDamage(int weapon = 0, float a = 0.0f, float b = 0.0f, float range = 0.0f,
                                       float cooldown = 0.0f)
      : m_iWeapon(weapon), m_fA(a), m_fB(b), m_fRange(range), m_fCooldown(cooldown) {}
  CResearch_ModifyWeaponStandardDamage(const CResearch_ModifyWeaponStandardDamage&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyWeaponStandardDamage, "CResearch_ModifyWeaponStandardDamage")
  void Apply(SActionContext* pContext) override;
  LONG m_iWeapon;
  float m_fA;
  float m_fB;
  float m_fRange;
  float m_fCooldown;
};

// The type-bound weapon research: the pairs go to the two element chains of
// the spell entity in one weapon's damage chain.
class CResearch_ModifySpellEntityDamage : public CStandardResearch {
 public:
  CResearch_ModifySpellEntityDamage() = default;
  CResearch_ModifySpellEntityDamage(const SEntityTypeRef& type, int weapon, float a, float b, float c, float d)
      : CStandardResearch(type), m_iWeapon(weapon), m_fA(a), m_fB(b), m_fC(c), m_fD(d) {}
  CResearch_ModifySpellEntityDamage(const CResearch_ModifySpellEntityDamage&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifySpellEntityDamage, "CResearch_ModifyWeaponStandardDamage")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  LONG m_iWeapon = 0;
  float m_fA = 0.0f;
  float m_fB = 0.0f;
  float m_fE = 0.0f;
  float m_fC = 0.0f;
  float m_fD = 0.0f;
  float m_fF = 0.0f;
};

class CResearch_ModifyHeadroom : public CStandardResearch {
 public:
  CResearch_ModifyHeadroom() = default;
  CResearch_ModifyHeadroom(const SEntityTypeRef& type, int extra, int delta)
      : CStandardResearch(type), m_iExtra(extra), m_iDelta(delta) {}
  CResearch_ModifyHeadroom(const CResearch_ModifyHeadroom&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyHeadroom, "CResearch_ModifyHeadroom")
  // The entities' headroom leaves the player's counters, the type's
  // non-zero values change, and the entities' headroom comes back.
  void Apply(SActionContext* pContext) override;
  void ApplyToType(SEntityType* pType) override;
  LONG m_iExtra = 0;
  LONG m_iDelta = 0;
};

class CResearch_SettleItem : public CStandardResearch {
 public:
  CResearch_SettleItem() = default;
  CResearch_SettleItem(const SEntityTypeRef& type, const SEntityTypeRef& item) : CStandardResearch(type), m_Item(item) {}
  CResearch_SettleItem(const CResearch_SettleItem&) = default;
  VORNA_RESEARCH_CLASS(CResearch_SettleItem, "CResearch_SettleItem")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  SEntityTypeRef m_Item;
};

class CResearch_IncreaseWeaponBullet : public CStandardResearch {
 public:
  CResearch_IncreaseWeaponBullet() = default;
  CResearch_IncreaseWeaponBullet(const SEntityTypeRef& type, int weapon, int bullets)
      : CStandardResearch(type), m_iWeapon(weapon), m_iBullets(bullets) {}
  CResearch_IncreaseWeaponBullet(const CResearch_IncreaseWeaponBullet&) = default;
  VORNA_RESEARCH_CLASS(CResearch_IncreaseWeaponBullet, "CResearch_IncreaseWeaponBullet")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  LONG m_iWeapon = 0;
  LONG m_iBullets = 0;
};

class CResearch_ModifyMaxHp : public CStandardResearch {
 public:
  CResearch_ModifyMaxHp() = default;
  CResearch_ModifyMaxHp(const SEntityTypeRef& type, float factor, float add)
      : CStandardResearch(type), m_fFactor(factor), m_fAdd(add) {}
  CResearch_ModifyMaxHp(const CResearch_ModifyMaxHp&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ModifyMaxHp, "CResearch_ModifyMaxHp")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fFactor = 0.0f;
  float m_fAdd = 0.0f;
};

class CResearch_Teamwork : public CResearch {
 public:
  CResearch_Teamwork(const SEntityTypeRef& type = {}, int builders = 0) : m_Type(type), m_iBuilders(builders) {}
  CResearch_Teamwork(const CResearch_Teamwork&) = default;
  VORNA_RESEARCH_CLASS(CResearch_Teamwork, "CResearch_Teamwork")
  // Both build factors of the player's copy := 1 / builders (0 or fewer
  // builders: the type is left as it is).
  DWORD Execute(SActionContext* pContext) override;
  bool ChangesPlayerTypes() const override { return true; }
  SEntityTypeRef m_Type;
  LONG m_iBuilders;
};

// The super-weapon research: a new weapon of the acting player.
class CResearch_ActivateSuperWeapon : public CResearch {
 public:
  CResearch_ActivateSuperWeapon() = default;
  explicit CResearch_ActivateSuperWeapon(const SSuperWeaponParams& params) : m_Params(params) {}
  CResearch_ActivateSuperWeapon(const CResearch_ActivateSuperWeapon&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ActivateSuperWeapon, "CResearch_ActivateWeapon")
  DWORD Execute(SActionContext* pContext) override;
  SSuperWeaponParams m_Params;
};

class CResearch_IncreaseUpgradeLevel : public CStandardResearch {
 public:
  CResearch_IncreaseUpgradeLevel() = default;
  CResearch_IncreaseUpgradeLevel(DWORD mode, const SEntityTypeRef& type) : CStandardResearch(type), m_dwMode(mode) {}
  CResearch_IncreaseUpgradeLevel(const CResearch_IncreaseUpgradeLevel&) = default;
  VORNA_RESEARCH_CLASS(CResearch_IncreaseUpgradeLevel, "CResearch_IncreaseUpgradeLevel()")
  DWORD m_dwMode = 0;
};

class CResearch_Fortify : public CStandardResearch {
 public:
  CResearch_Fortify() = default;
  CResearch_Fortify(const SEntityTypeRef& type, float add, float factor)
      : CStandardResearch(type), m_fAdd(add), m_fFactor(factor) {}
  CResearch_Fortify(const CResearch_Fortify&) = default;
  VORNA_RESEARCH_CLASS(CResearch_Fortify, "CResearch_Fortify")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  float m_fAdd = 0.0f;
  float m_fFactor = 0.0f;
};

class CResearch_AddActionToItem : public CStandardResearch {
 public:
  CResearch_AddActionToItem() = default;
  // The action is taken over.
  CResearch_AddActionToItem(const SEntityTypeRef& type, _TgActElement* action)
      : CStandardResearch(type), m_pAction(action) {}
  CResearch_AddActionToItem(const CResearch_AddActionToItem& other);
  ~CResearch_AddActionToItem() override;
  VORNA_RESEARCH_CLASS(CResearch_AddActionToItem, "CResearch_AddActionToItem")
  void ApplyToType(SEntityType* pType) override;
  _TgActElement* m_pAction = nullptr;
};

class CResearch_MorphType : public CResearch {
 public:
  CResearch_MorphType(const SEntityTypeRef& type = {}, const SEntityTypeRef& into = {}) : m_Type(type), m_Into(into) {}
  CResearch_MorphType(const CResearch_MorphType&) = default;
  VORNA_RESEARCH_CLASS(CResearch_MorphType, "CResearch_MorphType")
  // Every living entity of the player with the type, but those carrying
  // the reserved item, turns into the new type; the player's other living
  // entities that would shift back into the type shift back into the new
  // one.
  DWORD Execute(SActionContext* pContext) override;
  bool ChangesPlayerTypes() const override { return true; }
  // In each of the entity's triggers, the first shape-shift return to the
  // type returns to the new type.
  void RetargetReturns(SEntity* entity) const;
  SEntityTypeRef m_Type;
  SEntityTypeRef m_Into;
};

// Switches weapon number Weapon on (clears its inactive bit).
class CResearch_ActivateWeapon : public CStandardResearch {
 public:
  CResearch_ActivateWeapon() = default;
  CResearch_ActivateWeapon(const SEntityTypeRef& type, int weapon) : CStandardResearch(type), m_iWeapon(weapon) {}
  CResearch_ActivateWeapon(const CResearch_ActivateWeapon&) = default;
  VORNA_RESEARCH_CLASS(CResearch_ActivateWeapon, "CResearch_ActivateWeapon")
  void ApplyToEntity(SEntity* pEntity) override;
  void ApplyToType(SEntityType* pType) override;
  LONG m_iWeapon = 0;
};

// The inactive bit of a weapon's flags.
inline constexpr DWORD kWeaponInactiveBit = 0x10;

// The player's copy of the type holds its own copy of weapon shell `index`
// (made on first need, so that one player's research leaves the other
// players' weapons alone; the weapons of that player's entities of the type
// follow it). Null without such a weapon.
WeaponShell* GetOwnWeaponShell(SEntityType* type, int index);

// Sets the creators of the research rows (called by the composite
// builders' registration).
void XxxRegisterResearchBuilders();
