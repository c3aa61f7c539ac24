// The campaign general a scenario's trigger gives a computer player: it
// makes the producing and the military module of the campaign, becomes the
// player's general and, on its first think, sets up the passive rebuild
// and a schedule tactic with the race's housing or supply schedule. The
// triggers' unit ratios and attack times reach the modules through it.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AIThink.h"

class CAITactics_Campaign_Military1;
class CAITactics_Campaign_Produce1;

class CAITactics_General_Campaign1 : public CAITactics {
 public:
  static constexpr DWORD kInterval = 3000;
  // What the military module is made with: the time between waves and the
  // power the first wave must pass (both out of reach until the triggers
  // set the attack times).
  static constexpr DWORD kMilitaryInterval = 999999;
  static constexpr float kMilitaryPower = 999999.0f;

  // The two modules, activated; the player's general from now on.
  explicit CAITactics_General_Campaign1(CAIPlayer* player);
  CAITactics_General_Campaign1(const CAITactics_General_Campaign1&) = delete;
  CAITactics_General_Campaign1& operator=(const CAITactics_General_Campaign1&) = delete;
  // The tactic part, then the ids of the two modules.
  CAITactics_General_Campaign1(SAILoad, CXxxMemStream& stream);

  static const char* AIClassName() { return "CAITactics_General_Campaign1"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_General_Campaign1)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // The set-up on the first think; nothing after it.
  void Think() override;
  // ---- Its operations after those of the tactic, in slot order.
  // The share of the type among the units produced (the production
  // module's production weight of the type).
  virtual void SetMilitaryUnitRatio(const SEntityType* type, float ratio);
  // Switches the production module on again.
  virtual void EnableProduction();
  // The attack times and powers of the military module.
  virtual void SetAttackParameters(DWORD nextAttack, DWORD interval, float requiredPower, float increment);

  // Saving: the tactic part; both ways: the production and the military
  // module's ids.
  void SerializeState(CXxxMemStream& stream) override;

  CAITactics_Campaign_Produce1* GetProduction() const;
  CAITactics_Campaign_Military1* GetMilitary() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CXxxObjectHandle m_hProduction;
  CXxxObjectHandle m_hMilitary;

 private:
  void SetUp();
};
