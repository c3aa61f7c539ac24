// The spells that settle an item on an entity or take it away again. An
// item is an entity type whose EntityItemType record carries the item's
// action chain; settling gives the holder that type's entity trigger.
//
// Saved: the class id and the image after the type pointer (the three base
// words written as 0, then the fields at their widths, the 8-bit ones
// sharing one padded word): 24 bytes for CSpell_SettleItem, 28 for
// CSpell_ExtSettleItem after the class id.
#pragma once

#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"

struct SEntityType;

// The bits of CSpell_ExtSettleItem::m_dwFlags.
inline constexpr DWORD kSettleRefreshTest = 0x01;
inline constexpr DWORD kSettleFightingTest = 0x02;
inline constexpr DWORD kSettleResistanceTest = 0x04;
inline constexpr DWORD kSettleWeaponTest = 0x08;
inline constexpr DWORD kSettleCarryOutOnly = 0x10;
inline constexpr DWORD kSettleAcceptanceTest = 0x20;
// An item with more than this many milliseconds left is not renewed.
inline constexpr DWORD kSettleRefreshMargin = 150;

// An entity-type reference: the index in the type table and the unique id.
struct SEntityTypeKey {
  DWORD dwIndex = 0;
  DWORD dwUniqueId = 0;
};

class CSpell_SettleItem : public CSpell {
 public:
  static constexpr DWORD kImageBytes = 24;
  CSpell_SettleItem() = default;
  CSpell_SettleItem(const CSpell_SettleItem& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_SettleItem, "CSpell_SettleItem")
  const char* GetClassName() const override { return "CSpell_SettleItem"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Nothing without a caster. The holder is the caster (OnCaster) or the
  // target. Remove: a carrying-out run takes the item away, an estimate
  // counts, both only when the holder carries it. Settling: only a
  // carrying-out run gives the caster player's copy of the item, with the
  // caster as its source; an estimate never counts.
  void Apply(SActionContext* pContext) override;
  // The target, unless Remove is set and it does not carry the item.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;

  SEntityTypeKey m_Item;
  BYTE m_bOnCaster = 0;
  BYTE m_bRemove = 0;
};

class CSpell_ExtSettleItem : public CSpell {
 public:
  static constexpr DWORD kImageBytes = 28;
  CSpell_ExtSettleItem() = default;
  CSpell_ExtSettleItem(const CSpell_ExtSettleItem& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpell_ExtSettleItem, "CSpell_ExtSettleItem")
  const char* GetClassName() const override { return "CSpell_ExtSettleItem"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Settles the item on a living target; an estimate counts only when one
  // of the tests of m_dwFlags made it useful.
  void Apply(SActionContext* pContext) override;
  bool CanApply(SEntity*, SEntity*) override { return true; }

  SEntityTypeKey m_Item;
  DWORD m_dwFlags = 0;
  SEntityTypeKey m_DamageType;
};

// Gives its carrier an item (or takes one away) when switched on, but not
// when a loaded game attaches its trigger again; switching off does
// nothing. Saved as a toggle image: the type's index and unique id,
// then m_bRemove and m_bCheckFirst in one word.
class CToggleSpellAction_SettleItem : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 12;
  CToggleSpellAction_SettleItem() = default;
  CToggleSpellAction_SettleItem(const CToggleSpellAction_SettleItem& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_SettleItem, "CToggleSpellAction_SettleItem")
  const char* GetClassName() const override { return "CToggleSpellAction_SettleItem"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwTypeIndex = 0;
  DWORD m_dwTypeUid = 0;
  BYTE m_bRemove = 0;
  BYTE m_bCheckFirst = 0;
};

// The caster player's copy of an item type (by unique id); null when the
// game has no such type.
const SEntityType* GetSettledItemType(DWORD uniqueId, const SEntity* owner);

void XxxRegisterSettleSpellBuilders();
