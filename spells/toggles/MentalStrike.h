// The toggle that strikes back: while it is switched on, damage that an
// enemy does to its carrier comes back, either to the attacker alone (a
// moving melee weapon's blow) or spread over the enemies round the carrier.
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/toggles/ToggleActions.h"
#include "world/attributes/combat/Damage.h"

// The damage code reaches the toggle through the strike pointer of its
// carrier's OnWorld data, which the toggle sets while it is switched on.
class CToggleSpellAction_MentalStrike : public CToggleSpellAction, public CDamageReactionAction {
 public:
  CToggleSpellAction_MentalStrike() = default;
  CToggleSpellAction_MentalStrike(DWORD mode, float value, const SActionRef& damage);
  // The visual sets are copied deeply; a copy is not switched on.
  CToggleSpellAction_MentalStrike(const CToggleSpellAction_MentalStrike& other);
  // A toggle that goes while its carrier still points at it takes the
  // pointer with it.
  ~CToggleSpellAction_MentalStrike() override;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_MentalStrike, "CToggleSpellAction_MentalStrike")
  const char* GetClassName() const override { return "CToggleSpellAction_MentalStrike"; }
  // Class id; mode, value, damage type and its unique id (4 bytes each);
  // the four visual sets in their own form, in field order.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  SVisualSet* GetVisualSetParam(int index) override;

  // The carrier's strike pointer names this toggle (a later one takes its
  // place); switching off clears the pointer while it still names this one.
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // The damage code's call: Strike.
  void OnDamageReaction(SEntity* victim, SEntity* source, float amount) override { Strike(victim, source, amount); }

  // The carrier took the amount from the attacker. Only a living carrier
  // and an enemy attacker are answered; modes other than 1 and 2 do
  // nothing.
  void Strike(SEntity* pCarrier, SEntity* pAttacker, float amount);

  SVisualSet m_vsCarrierPlaced;
  SVisualSet m_vsCarrierAttached;
  SVisualSet m_vsStruckPlaced;
  SVisualSet m_vsStruckAttached;
  DWORD m_dwDamageType = 0;
  DWORD m_dwDamageTypeUid = 0;
  DWORD m_dwMode = 0;
  // Saved with the element; the strike does not use it.
  float m_fValue = 0.0f;
  // Clears the entity's strike pointer while it names this toggle.
  void ReleasePointer(const SEntity* entity);
  // The entity whose strike pointer this toggle set (not saved: loading
  // switches the toggle on again).
  EntityId m_Carrier;
};

// The toggle the entity's strike pointer names, or none.
CToggleSpellAction_MentalStrike* GetMentalStrike(const SEntity* entity);

// The range round the carrier that mode 2 spreads the damage over.
inline constexpr float kMentalStrikeReach = 1.55f;

// Sets the creator of its element id.
void XxxRegisterMentalStrikeBuilder();
