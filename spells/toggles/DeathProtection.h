// The amulet that keeps its carrier from dying: found by name in the
// carrier's entity triggers when the carrier would die, it fills the hit
// points again and spends a charge; the trigger goes with its last charge.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/context/SpellBases.h"

class CXxxMemStream;

// Saved: the class id, the image up to the charges (the base words, the
// chain pointer word and the visual set's three words carry no meaning when
// read), the owned chain (SerializeTgActionChainPtr), then the visual set
// in its own form.
inline constexpr DWORD kAmuletImageBytes = 32;

class CToggleSpellAction_DEMAmulett : public CSpellAction {
 public:
  CToggleSpellAction_DEMAmulett() = default;
  // Deep: a clone of the chain and a copy of the visual set.
  CToggleSpellAction_DEMAmulett(const CToggleSpellAction_DEMAmulett& other);
  CToggleSpellAction_DEMAmulett& operator=(const CToggleSpellAction_DEMAmulett&) = delete;
  ~CToggleSpellAction_DEMAmulett() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_DEMAmulett, "CToggleSpellAction_DEMAmulett")
  const char* GetClassName() const override { return "CToggleSpellAction_DEMAmulett"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // The death guard's run on the carrier (the context's target): Protect,
  // and the charges left as the run's first total (0: used up).
  void Apply(SActionContext* pContext) override;
  // Full hit points and one charge less.
  void Protect(SEntity* pEntity);
  _TgActElement** GetElementParam(int index) override;
  SVisualSet* GetVisualSetParam(int index) override;

  _TgActElement* m_pAction = nullptr;
  SVisualSet m_vsEffect;
  DWORD m_dwCharges = 1;
};

// Sets the creator of its element id.
void XxxRegisterDeathProtectionBuilders();
