// Toggled spell actions: effects that an entity trigger or a level switches
// on for one entity and (for triggers) switches off again later, taking back
// exactly what they changed. Effects on one entity stack by addition and
// come off in any order; a toggle keeps in its own fields what it changed,
// since every entity trigger holds its own clone of the definition's chain.
//
// Each toggle is saved as its class id and its image after the type
// pointer: the three base words written as 0 (ignored when read), then its
// fields in order, each on a 4-byte boundary (an 8-bit field takes the first
// byte of its own word; the two bytes of CToggleSpellAction_Heal share one
// word). A record cut short fails with 0x80048005 before anything is made.
#pragma once

#include "core/objects/XxxMemStream.h"
#include "spells/context/SpellBases.h"

// The values of one damage type: hit percentage, armour and impression.
struct SDamageValues {
  float fHitPercentage = 0.0f;
  float fArmour = 0.0f;
  float fImpression = 0.0f;
};

// The bytes of the base words in front of every toggle's fields.
inline constexpr DWORD kToggleBaseBytes = 12;

// The damage type an element refers to, from a reference parameter
// ("{uid,index}"): the index and, beside it, the unique id. The reference
// of no type (9999) is type 0 with unique id 0.
struct SDamageTypeRef {
  DWORD dwIndex = 0;
  DWORD dwUniqueId = 0;
};
SDamageTypeRef DamageTypeFromRef(const SActionRef& ref);

class CToggleSpellAction : public CSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 0;

  CToggleSpellAction() = default;
  CToggleSpellAction(const CToggleSpellAction& other) = default;
  CToggleSpellAction& operator=(const CToggleSpellAction&) = delete;
  ~CToggleSpellAction() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction, "CToggleSpellAction")
  const char* GetClassName() const override { return "CToggleSpellAction"; }

  // Class id, the zero base words, then SaveFields (saving modes only).
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  bool CanApply(SEntity*, SEntity*) override { return true; }

  // The fields after the base words, as saved.
  virtual void SaveFields(CXxxMemStream&) const {}
  virtual void LoadFields(CXxxMemStream&) {}
};

// The Attack data's damage modifier of one type.
class CToggleSpellAction_DamageModify : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 20;
  CToggleSpellAction_DamageModify() = default;
  CToggleSpellAction_DamageModify(const CToggleSpellAction_DamageModify& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_DamageModify, "CToggleSpellAction_DamageModify")
  const char* GetClassName() const override { return "CToggleSpellAction_DamageModify"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // The target has Attack data and one of its weapons' hit trees holds a
  // standard hit-point change of this damage type.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwDamageType = 0;
  DWORD m_dwDamageTypeUid = 0;
  SDamageValues m_Values;
};

// A resistance offset of one damage type in the AOnDamage record.
class CToggleSpellAction_DamageResistance : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 20;
  CToggleSpellAction_DamageResistance() = default;
  CToggleSpellAction_DamageResistance(const CToggleSpellAction_DamageResistance& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_DamageResistance, "CToggleSpellAction_DamageResistance")
  const char* GetClassName() const override { return "CToggleSpellAction_DamageResistance"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwDamageType = 0;
  DWORD m_dwDamageTypeUid = 0;
  SDamageValues m_Values;
};

// More hit points and maximum: an absolute amount and a fraction of the
// type's maximum; the hit points keep their ratio to the maximum.
class CToggleSpellAction_HitPoint : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 16;
  CToggleSpellAction_HitPoint() = default;
  CToggleSpellAction_HitPoint(const CToggleSpellAction_HitPoint& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_HitPoint, "CToggleSpellAction_HitPoint")
  const char* GetClassName() const override { return "CToggleSpellAction_HitPoint"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  float m_fAbsolute = 0.0f;
  float m_fFraction = 0.0f;
  float m_fHpAdded = 0.0f;
  float m_fMaxHpAdded = 0.0f;
};

// The shared form of the toggles of one float bonus.
class CToggleSpellAction_Bonus : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_Bonus() = default;
  CToggleSpellAction_Bonus(const CToggleSpellAction_Bonus& other) = default;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  float m_fBonus = 0.0f;
};

// The attack-speed bonus of the Attack data.
class CToggleSpellAction_AttackSpeed : public CToggleSpellAction_Bonus {
 public:
  CToggleSpellAction_AttackSpeed() = default;
  CToggleSpellAction_AttackSpeed(const CToggleSpellAction_AttackSpeed& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_AttackSpeed, "CToggleSpellAction_AttackSpeed")
  const char* GetClassName() const override { return "CToggleSpellAction_AttackSpeed"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
};

// The move-speed bonus of the MoveTarget data.
class CToggleSpellAction_MoveSpeed : public CToggleSpellAction_Bonus {
 public:
  CToggleSpellAction_MoveSpeed() = default;
  CToggleSpellAction_MoveSpeed(const CToggleSpellAction_MoveSpeed& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_MoveSpeed, "CToggleSpellAction_MoveSpeed")
  const char* GetClassName() const override { return "CToggleSpellAction_MoveSpeed"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
};

// The sight-range bonus of the Sight data.
class CToggleSpellAction_SightRange : public CToggleSpellAction_Bonus {
 public:
  CToggleSpellAction_SightRange() = default;
  CToggleSpellAction_SightRange(const CToggleSpellAction_SightRange& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_SightRange, "CToggleSpellAction_SightRange")
  const char* GetClassName() const override { return "CToggleSpellAction_SightRange"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
};

// The carrier dies when the effect ends.
class CToggleSpellAction_KillCarrier : public CToggleSpellAction {
 public:
  CToggleSpellAction_KillCarrier() = default;
  CToggleSpellAction_KillCarrier(const CToggleSpellAction_KillCarrier& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_KillCarrier, "CToggleSpellAction_KillCarrier")
  const char* GetClassName() const override { return "CToggleSpellAction_KillCarrier"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOff(SEntity* pEntity) override;
};

// The attack-modifier counter of the Attack data.
class CToggleSpellAction_AttackModifier : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_AttackModifier() = default;
  CToggleSpellAction_AttackModifier(const CToggleSpellAction_AttackModifier& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_AttackModifier, "CToggleSpellAction_AttackModifier")
  const char* GetClassName() const override { return "CToggleSpellAction_AttackModifier"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // Attack data and a weapon that is not a moving melee weapon.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwValue = 1;
};

// The entity's sight is shared with the player of the trigger's source.
class CToggleSpellAction_ShareEntityVision : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_ShareEntityVision() = default;
  CToggleSpellAction_ShareEntityVision(const CToggleSpellAction_ShareEntityVision& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_ShareEntityVision, "CToggleSpellAction_ShareEntityVision")
  const char* GetClassName() const override { return "CToggleSpellAction_ShareEntityVision"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  BYTE m_bPlayer = 0;
};

// The sight flags of invisibility; with break-on-attack the whole trigger
// ends when the carrier attacks anything but what it aimed at when the
// effect began.
class CToggleSpellAction_Invisibility : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 8;
  CToggleSpellAction_Invisibility() = default;
  CToggleSpellAction_Invisibility(const CToggleSpellAction_Invisibility& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_Invisibility, "CToggleSpellAction_Invisibility")
  const char* GetClassName() const override { return "CToggleSpellAction_Invisibility"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // Breaking marks the run: the trigger ends (0x2000) and the chain stops
  // (0x100); the OnTrigger controller removes the trigger after the run.
  void Apply(SActionContext* pContext) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  BYTE m_bBreakOnAttack = 0;
  DWORD m_dwTargetUid = 0;
};

// The detector sight flag.
class CToggleSpellAction_Detector : public CToggleSpellAction {
 public:
  CToggleSpellAction_Detector() = default;
  CToggleSpellAction_Detector(const CToggleSpellAction_Detector& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_Detector, "CToggleSpellAction_Detector")
  const char* GetClassName() const override { return "CToggleSpellAction_Detector"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
};

// Another movement layer while it lasts; off restores the type's own.
class CToggleSpellAction_MoveTerrain : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_MoveTerrain() = default;
  CToggleSpellAction_MoveTerrain(const CToggleSpellAction_MoveTerrain& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_MoveTerrain, "CToggleSpellAction_MoveTerrain")
  const char* GetClassName() const override { return "CToggleSpellAction_MoveTerrain"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  BYTE m_bLayer = 0;
};

// A lasting gain of hit points and maximum (levels); off does nothing.
class CToggleSpellAction_AddHp : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_AddHp() = default;
  CToggleSpellAction_AddHp(const CToggleSpellAction_AddHp& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_AddHp, "CToggleSpellAction_AddHp")
  const char* GetClassName() const override { return "CToggleSpellAction_AddHp"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  float m_fAmount = 0.0f;
};

// The same with mana; nothing for an entity without mana.
class CToggleSpellAction_AddMana : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 4;
  CToggleSpellAction_AddMana() = default;
  CToggleSpellAction_AddMana(const CToggleSpellAction_AddMana& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_AddMana, "CToggleSpellAction_AddMana")
  const char* GetClassName() const override { return "CToggleSpellAction_AddMana"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  float m_fAmount = 0.0f;
};

// One heal or one hit of the entity by its own effect, at the start or at
// the end of the effect.
class CToggleSpellAction_Heal : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 16;
  CToggleSpellAction_Heal() = default;
  CToggleSpellAction_Heal(const CToggleSpellAction_Heal& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_Heal, "CToggleSpellAction_Heal")
  const char* GetClassName() const override { return "CToggleSpellAction_Heal"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // The target's resulting impression for the type is above 0.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwDamageType = 0;
  DWORD m_dwDamageTypeUid = 0;
  float m_fAmount = 0.0f;
  BYTE m_bOnSwitchOn = 0;
  BYTE m_bHeal = 0;
};

// Sets the creators of the toggles' element ids (XxxRegisterCompositeBuilders
// calls it, so every program that builds spell trees has them).
void XxxRegisterToggleBuilders();

// A toggle read from its saved image: the base words skipped, then its own
// fields; a toggle whose fields cannot be read is given back before the
// failure goes on.
template <typename T>
_VirtualStruct* CreateToggle(CXxxMemStream& stream) {
  stream.EnsureReadable(kToggleBaseBytes + T::kFieldBytes);
  stream.Skip(kToggleBaseBytes);
  T* toggle = XxxNewStruct<T>(0);
  try {
    toggle->LoadFields(stream);
  } catch (...) {
    toggle->Delete();
    throw;
  }
  return toggle;
}
