// The military tactics of the computer player: the common base, which
// moves units of the bases' armies into attack forces; the campaign
// attack army, which gathers an attack force at the main base while the
// production runs, and throws it at the enemy in waves once its time has
// come and its power exceeds the required figure; and a simpler variant
// that keeps one attack army on the nearest target.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AIThink.h"

class CAIP_Army;
class CAITactics_Army_BaseDefend1;
class CAITactics_Campaign_Produce1;

class CAITactics_Military : public CAITactics {
 public:
  CAITactics_Military() = default;
  // The tactic of the player thinking every interval ms.
  CAITactics_Military(CAIPlayer* player, DWORD interval) { InitThink(player, interval); }
  CAITactics_Military(const CAITactics_Military& other) = default;
  // The tactic part, then the last reinforcement time.
  CAITactics_Military(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Military, "CAITactics_Military")

  // The next attack time, the attack interval, the required power and its
  // increment per wave: nothing here.
  virtual void SetAttackParameters(DWORD nextAttack, DWORD interval, float requiredPower, float increment) {}

  // Moves the units of those classes of every own base's army on the
  // target's land into a new supply army of the target, once the period
  // since the last reinforcement has passed or the base army holds the
  // power or the count; whether any moved.
  bool Reinforce(CAIP_Army* target, DWORD minCount, float minPower, DWORD period, DWORD classFlags);
  // Whether the source holds the power or the count and a unit of those
  // classes; with a destination (a new supply army of it when it has
  // members) the units move there.
  bool TransferIfReady(CAIP_Army* destination, CAIP_Army* source, DWORD minCount, float minPower, DWORD classFlags);

  // Saving: the tactic part; both ways: the last reinforcement time.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwLastReinforceTime = 0;

 private:
  void SaveLoad(CXxxMemStream& stream);
};

class CAITactics_Campaign_Military1 : public CAITactics_Military {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  // A base army needs this many units to become an attack army.
  static constexpr DWORD kLeastBaseUnits = 2;
  // The reinforcement of the gathering attack army.
  static constexpr DWORD kReinforcePeriod = 20000;

  CAITactics_Campaign_Military1() = default;
  // The production tactic it switches (none allowed), the time between
  // waves (the first may leave once the clock has passed it) and the
  // power the first wave must exceed; activated.
  CAITactics_Campaign_Military1(CAIPlayer* player, CAITactics_Campaign_Produce1* production, DWORD interval,
                                float requiredPower);
  CAITactics_Campaign_Military1(const CAITactics_Campaign_Military1& other) = default;
  CAITactics_Campaign_Military1(SAILoad, CXxxMemStream& stream);
  // The gathering tactic goes with it; the attack army stays.
  ~CAITactics_Campaign_Military1() override;

  AI_DECLARE_CLASS(CAITactics_Campaign_Military1, "CAITactics_Campaign_Military1")

  void Think() override;
  void SetAttackParameters(DWORD nextAttack, DWORD interval, float requiredPower, float increment) override;
  // " ArmyPower: <power>/<required>  SecToAttack: <seconds>".
  int GetDebugText(char* buffer, int size) const override;
  // The military part; both ways: interval, next attack time, required
  // power, increment, the production tactic's, the attack army's and the
  // gathering tactic's ids.
  void SerializeState(CXxxMemStream& stream) override;

  // The attack army's power figure, refreshed; 0 without one.
  static float ArmyPower(CAIP_Army* army);
  // A new attack army of the main base's army (at least two units), held
  // by a new gathering tactic; null when none could be made.
  CAIP_Army* CreateAttackArmy();
  CAIP_Army* GetAttackArmy() const;
  CAITactics_Army_BaseDefend1* GetGatheringTactic() const;
  CAITactics_Campaign_Produce1* GetProduction() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwInterval = 0;
  DWORD m_dwNextAttack = 0;
  float m_fRequiredPower = 0.0f;
  float m_fIncrement = 0.0f;
  CXxxObjectHandle m_hProduction;
  CXxxObjectHandle m_hAttackArmy;
  CXxxObjectHandle m_hGathering;

 private:
  void SaveLoad(CXxxMemStream& stream);
};

class CAITactics_MilitaryTest1 : public CAITactics_Military {
 public:
  static constexpr DWORD kThinkInterval = 1500;
  static constexpr DWORD kLeastBaseUnits = 6;
  // The distances between which a target is taken.
  static constexpr float kNearestTarget = 60.0f;
  static constexpr float kFarthestTarget = 200.0f;
  // The army's word after its flags.
  static constexpr DWORD kAttackWord = 50;

  CAITactics_MilitaryTest1() = default;
  explicit CAITactics_MilitaryTest1(CAIPlayer* player);
  CAITactics_MilitaryTest1(const CAITactics_MilitaryTest1& other) = default;
  CAITactics_MilitaryTest1(SAILoad, CXxxMemStream& stream);

  // Not in the fixed class table: saved under the military base with its
  // kind byte.
  AI_DECLARE_UNREGISTERED_CLASS(CAITactics_MilitaryTest1, "CAITactics_MilitaryTest1")

  void Think() override;
  // The military part; both ways: the attack army's id and the second id.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CXxxObjectHandle m_hAttackArmy;
  CXxxObjectHandle m_hSecond;

 private:
  void SaveLoad(CXxxMemStream& stream);
};

// A new army of the military part named " <base>  <n>.AttackArmy" with
// the main base's next army number, holding every unit of the base army.
CAIP_Army* AICreateAttackArmyOf(CAIPlayer* player, CAIP_Army* baseArmy);
