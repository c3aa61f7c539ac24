// The spells that act on the one target of their context: a protection
// shield switched on and off, an aura item with a chain, a life drain
// towards the caster's origin and a linked pair of dimension gates.
//
// Saved after the class id: the shield its 40-byte image (three base words
// as 0, A, the hit-percentage, armour and impression bonuses, the damage
// type's two words, the on flag in a padded word) and then the EntityId of
// the unit it gave the bonus to (8 bytes, remapped on loading); the aura its
// item key (8) and chain; the drain its damage type (8), damage and drain
// (4 each), the source and target visual sets and the two kept type keys
// (8 each); the gate its 28-byte image (base words, the two type keys).
#pragma once

#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBases.h"
#include "world/math/WorldIds.h"

class CSpell_ProtectionShield_Action : public CSpell {
 public:
  static constexpr DWORD kImageBytes = 40;
  // The hit-percentage bonus the shield always gives.
  static constexpr float kHitBonus = 100.0f;
  // The damage types the shield covers: 0 to kShieldedTypes - 1.
  static constexpr int kShieldedTypes = 3;
  CSpell_ProtectionShield_Action() = default;
  CSpell_ProtectionShield_Action(float a, float armour, float impression, const SEntityTypeKey& damageType)
      : m_fA(a), m_fArmour(armour), m_fImpression(impression), m_DamageType(damageType) {}
  CSpell_ProtectionShield_Action(const CSpell_ProtectionShield_Action& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_ProtectionShield_Action, "CSpell_ProtectionShield_Action")
  const char* GetClassName() const override { return "CSpell_ProtectionShield_Action"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // On a friendly unit: the first carrying-out run gives the bonus, the
  // next takes it off the unit that got it (result flag 0x800), whichever
  // unit the run names.
  void Apply(SActionContext* pContext) override;

  float m_fA = 0.0f;
  float m_fHitBonus = kHitBonus;
  float m_fArmour = 0.0f;
  float m_fImpression = 0.0f;
  SEntityTypeKey m_DamageType;
  BYTE m_bOn = 0;
  EntityId m_Shielded;
};

class CSpell_SpellAura : public CSpell {
 public:
  CSpell_SpellAura() = default;
  CSpell_SpellAura(const SEntityTypeKey& item, _TgActElement* chain);
  CSpell_SpellAura(const CSpell_SpellAura& other);
  CSpell_SpellAura& operator=(const CSpell_SpellAura&) = delete;
  ~CSpell_SpellAura() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_SpellAura, "CSpell_SpellAura")
  const char* GetClassName() const override { return "CSpell_SpellAura"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  _TgActElement** GetElementParam(int index) override;

  // Carrying out: the aura item (unless another caster's is on the target)
  // and then the chain on the target.
  void Apply(SActionContext* pContext) override;

  SEntityTypeKey m_Item;
  _TgActionChain* m_pChain = nullptr;
};

class CSpellDarkElfCurseAttack : public CSpell {
 public:
  CSpellDarkElfCurseAttack() = default;
  CSpellDarkElfCurseAttack(const SEntityTypeKey& damageType, float damage, float drain, const SEntityTypeKey& t1,
                           const SEntityTypeKey& t2, const SActionTextParam* sourceVisual,
                           const SActionTextParam* targetVisual);
  CSpellDarkElfCurseAttack(const CSpellDarkElfCurseAttack& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellDarkElfCurseAttack, "CSpellDarkElfCurseAttack")
  const char* GetClassName() const override { return "CSpellDarkElfCurseAttack"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Deals the damage from the caster's origin; what was dealt times Drain
  // heals the origin.
  void Apply(SActionContext* pContext) override;
  // pInfo is an SDamageInfoRecord: one damage line for an entity with
  // Attack data.
  void CollectInfo(void* pInfo) override;

  SEntityTypeKey m_DamageType;
  float m_fDamage = 0.0f;
  float m_fDrain = 0.0f;
  SEntityTypeKey m_T1;
  SEntityTypeKey m_T2;
  SVisualSet m_vsSource;
  SVisualSet m_vsTarget;
};

class CSpellDimensionGate : public CSpell {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpellDimensionGate() = default;
  CSpellDimensionGate(const SEntityTypeKey& gate, const SEntityTypeKey& exit) : m_Gate(gate), m_Exit(exit) {}
  CSpellDimensionGate(const CSpellDimensionGate& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellDimensionGate, "CSpellDimensionGate")
  const char* GetClassName() const override { return "CSpellDimensionGate"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Both gate sites (at the origin and at the target) or neither; the two
  // made lead into each other.
  void Apply(SActionContext* pContext) override;

  SEntityTypeKey m_Gate;
  SEntityTypeKey m_Exit;
};

// Sets the creators of the rows 10097, 10103, 12000 and 12002.
void XxxRegisterTargetedSpellBuilders();
