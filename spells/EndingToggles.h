// Toggles that end their own entity trigger: the item that comes off when
// its carrier changes shape, attacks, is hit or is detected. The run of the
// trigger's chain reports the end (result flag 0x2000) and the OnTrigger
// controller removes the trigger once the run is over.
#pragma once

#include "spells/ToggleActions.h"

// Condition bits of CToggleSpellAction_RemoveItemOn.
inline constexpr DWORD kRemoveOnAttack = 0x1;
inline constexpr DWORD kRemoveOnHit = 0x2;
inline constexpr DWORD kRemoveOnDetection = 0x4;
// The result flag of a run that ends its trigger.
inline constexpr DWORD kActionResultEndItem = 0x2000;

class CToggleSpellAction_RemoveItemOn : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 20;
  CToggleSpellAction_RemoveItemOn() = default;
  CToggleSpellAction_RemoveItemOn(const CToggleSpellAction_RemoveItemOn& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_RemoveItemOn, "CToggleSpellAction_RemoveItemOn")
  const char* GetClassName() const override { return "CToggleSpellAction_RemoveItemOn"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Notes the frame, the game time and the carrier's type (not while the
  // OnTrigger controller moves triggers to a morphed entity).
  void SwitchOn(SEntity* pEntity) override;
  // The carrier is the context's caster; ends the trigger when its type
  // changed or a condition of m_dwConditions holds.
  void Apply(SActionContext* pContext) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwTypeIndex = 0;
  DWORD m_dwTypeUid = 0;
  DWORD m_dwStartFrame = 0;
  DWORD m_dwStartTime = 0;
  DWORD m_dwConditions = 0;
};

void XxxRegisterEndingToggleBuilders();
