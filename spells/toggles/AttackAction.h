// The toggle that adds an action to its carrier's attacks: when switched on,
// a clone of its action joins the hit chain of the carrier's weapons (inside
// the area spell or the ogre blast that the chain holds, when it holds one).
// The added actions stay for the weapons' life.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"

// Saved: the class id, the image up to the visual set (the base words, the
// chain pointer word and the visual set's three words carry no meaning when
// read), the owned chain (SerializeTgActionChainPtr), then the visual set
// in its own form.
inline constexpr DWORD kAttackActionImageBytes = 28;
// A weapon with this flag takes no added action.
inline constexpr DWORD kWeaponTakesNoAction = 0x4;

class CToggleSpellAction_AddActionToAttack : public CSpellAction {
 public:
  CToggleSpellAction_AddActionToAttack() = default;
  explicit CToggleSpellAction_AddActionToAttack(_TgActElement* action) : m_pAction(action) {}
  // Deep: a clone of the action and a copy of the visual set.
  CToggleSpellAction_AddActionToAttack(const CToggleSpellAction_AddActionToAttack& other);
  CToggleSpellAction_AddActionToAttack& operator=(const CToggleSpellAction_AddActionToAttack&) = delete;
  ~CToggleSpellAction_AddActionToAttack() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_AddActionToAttack, "CToggleSpellAction_AddActionToAttack")
  const char* GetClassName() const override { return "CToggleSpellAction_AddActionToAttack"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  void SwitchOn(SEntity* pEntity) override;
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;

  _TgActElement* m_pAction = nullptr;
  SVisualSet m_vsEffect;
};

// Sets the creator of its element id.
void XxxRegisterAttackActionBuilder();
