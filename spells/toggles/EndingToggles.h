// Toggles that end their own entity trigger: the item that comes off when
// its carrier changes shape, attacks, is hit or is detected. The run of the
// trigger's chain reports the end (result flag 0x2000) and the OnTrigger
// controller removes the trigger once the run is over.
#pragma once

#include "spells/toggles/ToggleActions.h"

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

// The sinking death: the carrier is killed on switching on, its trigger
// keeps running while it dies, and each run sinks the body by the distance
// its growing speed covers; past 10 units deep it is killed for good.
class CToggleSpellAction_TrapDoorDeath : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 20;
  static constexpr float kFinalDepth = 10.0f;
  CToggleSpellAction_TrapDoorDeath() = default;
  CToggleSpellAction_TrapDoorDeath(const CToggleSpellAction_TrapDoorDeath& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_TrapDoorDeath, "CToggleSpellAction_TrapDoorDeath")
  const char* GetClassName() const override { return "CToggleSpellAction_TrapDoorDeath"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // An estimate run counts; a carrying-out run sinks the context's target.
  void Apply(SActionContext* pContext) override;
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwStartTime = 0;
  DWORD m_dwLastTime = 0;
  float m_fDepth = 0.0f;
  float m_fSpeed = 0.0f;
  float m_fAcceleration = 0.0f;
};

void XxxRegisterEndingToggleBuilders();
