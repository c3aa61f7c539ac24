// The grip of a grasped entity: while the item that carries this toggle
// lasts, the entity is out of its area and of the entity grid and is held
// in front of its holder; the holder stays locked until the grip ends.
#pragma once

#include "spells/toggles/EntityLocks.h"
#include "spells/toggles/ToggleActions.h"
#include "world/math/WorldIds.h"

// The flag of an entity trigger that holds its carrier in a grip.
inline constexpr DWORD kEntityTriggerGrasped = 0x80000;
// The result flags of a run that ends the grip's trigger.
inline constexpr DWORD kActionResultEndGrip = 0xc00;
// The height at which a held entity hangs.
inline constexpr float kGraspedHeight = 0.25f;

class CToggleSpellAction_Grasped : public CToggleSpellAction {
 public:
  // The two type words, the holder's id, the holder's lock record.
  static constexpr DWORD kImageBytes = 8 + 8 + 12;

  CToggleSpellAction_Grasped() = default;
  CToggleSpellAction_Grasped(const CToggleSpellAction_Grasped& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_Grasped, "CToggleSpellAction_Grasped")
  const char* GetClassName() const override { return "CToggleSpellAction_Grasped"; }

  // Class id, the holder's type words, its id, then the lock record; the
  // grasp count's holder is not saved.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Marks the running trigger, stops the entity and takes it out of its
  // area and the entity grid; the holder records the entity it holds.
  void SwitchOn(SEntity* pEntity) override;
  // Ends the trigger (0xc00) when the holder is gone or changed shape;
  // otherwise holds the context's target in front of the holder.
  void Apply(SActionContext* pContext) override;
  // Clears the holder's record, lowers the grasp count (only for a grip
  // raised in this game), unlocks the holder and puts the entity back.
  void SwitchOff(SEntity* pEntity) override;

  DWORD m_dwHolderTypeIndex = 0;
  DWORD m_dwHolderTypeUid = 0;
  EntityId m_Holder;
  // The holder whose grasp raised the Attack controller's grasp count.
  EntityId m_GraspCount;
  SEntityLockState m_HolderLock;
};

void XxxRegisterGraspedBuilders();
