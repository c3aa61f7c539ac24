// Three small spell actions: a resource gift to the target's owner, the
// dispel that strips the target's dispellable entity triggers, and the
// enchantment that holds only while its carrier keeps attacking the target
// it attacked when the enchantment came.
//
// Saved after the class id:
// - CSpellAction_AddResource: its image (the three base words as 0, then
//   the four amounts).
// - CSpellAction_AntiMagic: its 36-byte image (all 0: base words, the
//   element parameter's word and the visual set's words), the element
//   parameter (chain form), then the visual set.
// - CSpellAction_Enchant: the toggle's base words, the remembered number
//   and the carrier's EntityId.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"
#include "world/math/WorldIds.h"

inline constexpr DWORD kAddResourceImageBytes = 28;
inline constexpr DWORD kAntiMagicImageBytes = 36;
// The display flags of a gift's money note.
inline constexpr DWORD kAddResourceDisplayFlags = 10;
// The trigger flag of a dispellable entity trigger.
inline constexpr DWORD kTriggerDispellable = 0x1;

class CSpellAction_AddResource : public CSpellAction {
 public:
  // The third amount is always 0.
  CSpellAction_AddResource(float first = 0.0f, float second = 0.0f, float fourth = 0.0f)
      : m_afAmounts{first, second, 0.0f, fourth} {}
  CSpellAction_AddResource(const CSpellAction_AddResource& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_AddResource, "CSpellAction_AddResource")
  const char* GetClassName() const override { return "CSpellAction_AddResource"; }
  // In every run: the target's owner gets the four amounts.
  void Apply(SActionContext* pContext) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_afAmounts[4];
};

class CSpellAction_AntiMagic : public CSpellAction {
 public:
  CSpellAction_AntiMagic() = default;
  CSpellAction_AntiMagic(const CSpellAction_AntiMagic& other);
  CSpellAction_AntiMagic& operator=(const CSpellAction_AntiMagic&) = delete;
  ~CSpellAction_AntiMagic() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_AntiMagic, "CSpellAction_AntiMagic")
  const char* GetClassName() const override { return "CSpellAction_AntiMagic"; }
  // In every run: each dispellable trigger of a living target is removed
  // and the visual shown on the target; stops when the target is gone.
  void Apply(SActionContext* pContext) override;
  // The target carries a dispellable trigger that has a definition.
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  _TgActionChain* m_pParam = nullptr;
  SVisualSet m_vsDispel;
};

class CSpellAction_Enchant : public CToggleSpellAction {
 public:
  CSpellAction_Enchant() = default;
  CSpellAction_Enchant(const CSpellAction_Enchant& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_Enchant, "CSpellAction_Enchant")
  const char* GetClassName() const override { return "CSpellAction_Enchant"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Remembers what the carrier (the running context's second extra
  // entity) attacks, when it lives and the source (the first extra entity)
  // names that target or is missing; else the remembered number is 0.
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity*) override {}
  // Ends the holding trigger (0x400 and 0x800) once the carrier is gone or
  // attacks something else.
  void Apply(SActionContext* pContext) override;
  // A carrier that still aims at the remembered target stops its attack.
  void Delete() override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  // Whether the carrier lives and still attacks the remembered target.
  SEntity* CarrierOnTarget() const;

  DWORD m_dwTarget = 0;
  EntityId m_Carrier;
};

void XxxRegisterGiftDispelEnchantBuilders();
