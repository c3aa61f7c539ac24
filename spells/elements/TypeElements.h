// The two elements that run on an entity type rather than on an entity:
// one gives the type a default item (every new entity of the type gets its
// entity trigger), the other sets the type's three blade values. Neither is
// registered: both save as plain elements and load as inert ones.
#pragma once

#include "spells/context/SpellBases.h"

class CEntityType_SettleItem : public CSpell {
 public:
  CEntityType_SettleItem() = default;
  CEntityType_SettleItem(const SActionRef& item, BYTE custom, DWORD duration, DWORD start, _TgActElement* action)
      : m_dwItemIndex(item.dwValue), m_dwItemUid(item.dwUniqueId), m_bCustom(custom), m_dwDuration(duration),
        m_dwStart(start), m_pAction(action) {}
  // Deep: the action is cloned.
  CEntityType_SettleItem(const CEntityType_SettleItem& other);
  CEntityType_SettleItem& operator=(const CEntityType_SettleItem&) = delete;
  ~CEntityType_SettleItem() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CEntityType_SettleItem, "_TgActElement")
  const char* GetClassName() const override { return "CEntityType_SettleItem"; }

  // On the target entity type: a new trigger of the item type (global
  // table) joins the type's default triggers; a custom one takes the
  // duration, the start and a clone of the action as its chain.
  void Apply(SActionContext* pContext) override;
  _TgActElement** GetElementParam(int index) override;

  DWORD m_dwItemIndex = 0;
  DWORD m_dwItemUid = 0;
  BYTE m_bCustom = 0;
  DWORD m_dwDuration = 0;
  DWORD m_dwStart = 0;
  _TgActElement* m_pAction = nullptr;
};

class CEntityType_SetBlade : public CSpell {
 public:
  CEntityType_SetBlade() = default;
  CEntityType_SetBlade(DWORD a, DWORD b, DWORD c) : m_adwValues{a, b, c} {}
  CEntityType_SetBlade(const CEntityType_SetBlade&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CEntityType_SetBlade, "_TgActElement")
  const char* GetClassName() const override { return "CEntityType_SetBlade"; }

  // On the target entity type with an OnBuildShell: its blade values
  // become the three values, in order.
  void Apply(SActionContext* pContext) override;

  DWORD m_adwValues[3] = {0, 0, 0};
};
