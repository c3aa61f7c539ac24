// The spell actions that fill and spend blade stores and start weapons: a
// store given or taken blades, a blade picked up from a store of one kind,
// a blade taken from the player's first store of kind 1, a super weapon
// launched, two casters paired through a dimension-gate beacon, and a unit
// of the caster's player ordered to attack the caster.
//
// A blade store is the charge count and limit that the super-weapon control
// keeps for a weapon building; its kind is the kind of the player's super
// weapon of that building type.
//
// Saved: the class id and the image after the type pointer (the three base
// words written as 0, then the fields at 32-bit widths; an 8-bit field takes
// the first byte of its own word).
#pragma once

#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBases.h"

// The picker type for which a pick-up may swap caster and target.
inline constexpr DWORD kBladePickerTypeUniqueId = 75880018;
// The kind of the stores a brutal tempest takes from.
inline constexpr LONG kBrutalTempestBladeKind = 1;
// The failure reason of a call for an attacker that finds none.
inline constexpr DWORD kSpellFailureNoAttacker = 1;

// The blade count and limit of an entity's store; null when it keeps none.
struct SSuperWeaponBuildingCharges;
SSuperWeaponBuildingCharges* GetBladeStore(const SEntity* entity);
// The store's kind; 0 without a store.
LONG GetBladeKind(const SEntity* entity);

class CSpellAction_IncreaseBlade : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 36;
  CSpellAction_IncreaseBlade() = default;
  CSpellAction_IncreaseBlade(LONG amount, bool decrease, const SEntityTypeKey& first, const SEntityTypeKey& second)
      : m_iAmount(amount), m_bDecrease(decrease ? 1 : 0), m_FirstItem(first), m_SecondItem(second) {}
  CSpellAction_IncreaseBlade(const CSpellAction_IncreaseBlade& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_IncreaseBlade, "CSpellAction_IncreaseBlade")
  const char* GetClassName() const override { return "CSpellAction_IncreaseBlade"; }
  // Carrying out only, on a caster with a store: the count moves by the
  // amount within 0 and the limit; the first item leaves (decrease) or
  // joins (increase) the caster, the second item joins it in both cases.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  LONG m_iAmount = 0;
  BYTE m_bDecrease = 0;
  SEntityTypeKey m_FirstItem;
  SEntityTypeKey m_SecondItem;
};

class CSpellAction_PickUpBlade : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpellAction_PickUpBlade() = default;
  CSpellAction_PickUpBlade(const SEntityTypeKey& item, LONG kind, bool pickerIsTarget)
      : m_BladeItem(item), m_iBladeKind(kind), m_dwPickerIsTarget(pickerIsTarget ? 1 : 0) {}
  CSpellAction_PickUpBlade(const CSpellAction_PickUpBlade& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_PickUpBlade, "CSpellAction_PickUpBlade")
  const char* GetClassName() const override { return "CSpellAction_PickUpBlade"; }
  // The caster picks a blade from the target's store (the roles swapped
  // for a target of the picker type when the flag is set): nothing when the
  // picker carries the item or the store is empty or of another kind;
  // otherwise an estimate counts and a carrying-out run moves the blade.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SEntityTypeKey m_BladeItem;
  LONG m_iBladeKind = 0;
  DWORD m_dwPickerIsTarget = 0;
};

class CSpellAction_BrutalTempest : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpellAction_BrutalTempest() = default;
  CSpellAction_BrutalTempest(const SEntityTypeKey& remove, const SEntityTypeKey& give)
      : m_RemoveItem(remove), m_GiveItem(give) {}
  CSpellAction_BrutalTempest(const CSpellAction_BrutalTempest& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_BrutalTempest, "CSpellAction_BrutalTempest")
  const char* GetClassName() const override { return "CSpellAction_BrutalTempest"; }
  // Carrying out only: the first store of kind 1 of the caster's player
  // loses a blade, its item to remove and gets its item to give.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SEntityTypeKey m_RemoveItem;
  SEntityTypeKey m_GiveItem;
};

class CSpellAction_LaunchSuperWeapon : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 16;
  explicit CSpellAction_LaunchSuperWeapon(LONG id = 0) : m_iSuperWeaponId(id) {}
  CSpellAction_LaunchSuperWeapon(const CSpellAction_LaunchSuperWeapon& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_LaunchSuperWeapon, "CSpellAction_LaunchSuperWeapon")
  const char* GetClassName() const override { return "CSpellAction_LaunchSuperWeapon"; }
  // In every run mode: the caster owner's super weapon of the id fires with
  // the caster and its attack value as the aim.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  LONG m_iSuperWeaponId;
};

class CSpellAction_BeaconDimensionGate : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 24;
  CSpellAction_BeaconDimensionGate() = default;
  CSpellAction_BeaconDimensionGate(const SEntityTypeKey& beacon, DWORD weapon)
      : m_BeaconItem(beacon), m_dwGateWeapon(weapon) {}
  CSpellAction_BeaconDimensionGate(const CSpellAction_BeaconDimensionGate& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_BeaconDimensionGate, "CSpellAction_BeaconDimensionGate")
  const char* GetClassName() const override { return "CSpellAction_BeaconDimensionGate"; }
  // Estimating: counts. Carrying out: the caster becomes the beacon when
  // its player has none; otherwise the beacon loses its item and, unless it
  // is the caster, the caster fires its gate weapon with both.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  SEntityTypeKey m_BeaconItem;
  DWORD m_dwGateWeapon = 0;
};

class CSpellAction_AttackMe : public CSpellAction {
 public:
  static constexpr DWORD kImageBytes = 24;
  CSpellAction_AttackMe() = default;
  CSpellAction_AttackMe(const SEntityTypeKey& attacker, DWORD weapon) : m_AttackerType(attacker), m_dwWeapon(weapon) {}
  CSpellAction_AttackMe(const CSpellAction_AttackMe& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_AttackMe, "CSpellAction_AttackMe")
  const char* GetClassName() const override { return "CSpellAction_AttackMe"; }
  // Finds a free unit of the attacker type and the caster's player whose
  // weapon reaches the caster: none records failure 1 and success byte 0;
  // one writes 1, counts in an estimate and is ordered to attack the caster
  // when carrying out.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // The attacker the action would use; null without one.
  SEntity* FindAttacker(const SEntity* caster) const;

  SEntityTypeKey m_AttackerType;
  DWORD m_dwWeapon = 0;
};

// The player's first active entity that carries the item; null without one.
SEntity* FindBeacon(BYTE player, DWORD itemUniqueId);
// The player's first alive, built entity whose store holds blades of the
// kind; null without one.
SEntity* FindBladeSource(BYTE player, LONG kind);

void XxxRegisterBladeActionBuilders();
