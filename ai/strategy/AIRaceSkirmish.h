// The race tactics of a skirmish computer player: one skirmish tactic per
// race that, when made, makes the race's other skirmish tactics, fills its
// four strategy slots from the strategy centre and gives each new base its
// defence tactics; its think adds the race's own step to the skirmish
// think.
#pragma once

#include "ai/objects/AIEventLink.h"
#include "ai/strategy/AISkirmishTactic.h"

// The part the three race tactics share: the new-base link, a word and a
// reserved reference, both kept for the record only.
class CAITactics_SkirmishRace : public CAITactics_Skirmish {
 public:
  static constexpr DWORD kBaseDefenseInterval = 3000;

  explicit CAITactics_SkirmishRace(CAIPlayer* player) : CAITactics_Skirmish(player) {}
  CAITactics_SkirmishRace(SAILoad, CXxxMemStream& stream) : CAITactics_Skirmish(kAILoad, stream) {}
  CAITactics_SkirmishRace(const CAITactics_SkirmishRace&) = delete;
  // Unsubscribes first.
  ~CAITactics_SkirmishRace() override;

  // Saving: the skirmish tactic's record, then the reserved reference.
  void SerializeState(CXxxMemStream& stream) override;

  // The skirmish think, only while the player has a main base.
  void ThinkWithMainBase();
  bool HasMainBase() const;

  CAIEventLink m_NewBaseLink;
  DWORD m_dwValue = 0;
  CXxxObjectHandle m_hReserved;

 protected:
  // The slots: ground by the centre's choice, then the three recipes'.
  void FillSlots(int antiAir, bool antiAirFlag, int drop, int lateGame);
  void Subscribe();
  // The load constructors' part after the skirmish record: subscribes
  // again and reads the reserved reference.
  void ReadRacePart(CXxxMemStream& stream);
};

class CAITactics_Human_Multi5 : public CAITactics_SkirmishRace {
 public:
  explicit CAITactics_Human_Multi5(CAIPlayer* player);
  CAITactics_Human_Multi5(SAILoad, CXxxMemStream& stream);
  CAITactics_Human_Multi5(const CAITactics_Human_Multi5&) = delete;
  static const char* AIClassName() { return "CAITactics_Human_Multi5"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Human_Multi5)); }
  const char* GetClassName() const override { return AIClassName(); }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The skirmish think; then, unless the active strategy keeps to its
  // plan, the town-hall step and the two building steps.
  void Think() override;
  // Every idle own town hall (id 40) that can take the upgrade (id
  // 272030063) and has not been ordered it is ordered it.
  void UpgradeTownHalls();
  // One more building of the type when the player has at least one and
  // fewer than minimum (any number with 0), none is ordered (nor the
  // blocker), no building plan is pending, its requirements are met and it
  // is affordable. Whether one was ordered.
  bool AddBuildingIfIdle(const SEntityType* type, LONG minimum, const SEntityType* blocker);
  // The base's defence, its army defence and its worker guard.
  void OnNewBase(CXxxObjectHandle base) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
};

class CAITactics_Horde_Multi1 : public CAITactics_SkirmishRace {
 public:
  // The drop control comes with a draw above this.
  static constexpr float kDropControlDraw = 57.0f;
  explicit CAITactics_Horde_Multi1(CAIPlayer* player);
  CAITactics_Horde_Multi1(SAILoad, CXxxMemStream& stream);
  CAITactics_Horde_Multi1(const CAITactics_Horde_Multi1&) = delete;
  static const char* AIClassName() { return "CAITactics_Horde_Multi1"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Horde_Multi1)); }
  const char* GetClassName() const override { return AIClassName(); }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void Think() override { ThinkWithMainBase(); }
  void OnNewBase(CXxxObjectHandle base) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // The draw made at construction (kept for the tests; not saved).
  float m_fDraw = 0.0f;
};

class CAITactics_Daravezaz_Multi1 : public CAITactics_SkirmishRace {
 public:
  explicit CAITactics_Daravezaz_Multi1(CAIPlayer* player);
  CAITactics_Daravezaz_Multi1(SAILoad, CXxxMemStream& stream);
  CAITactics_Daravezaz_Multi1(const CAITactics_Daravezaz_Multi1&) = delete;
  static const char* AIClassName() { return "CAITactics_Daravezaz_Multi1"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Daravezaz_Multi1)); }
  const char* GetClassName() const override { return AIClassName(); }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The race part's record, then the fly flag (0 or 1; another value
  // throws 0x80048811).
  void SerializeState(CXxxMemStream& stream) override;
  // The fly step, then the skirmish think while there is a main base.
  void Think() override;
  // While the fly flag is set: with a completed id 89, the flying units'
  // upgrade (id 208980142) unless ordered; without any id 89, present or
  // ordered, one id 89 building.
  void FlyStep();
  void OnNewBase(CXxxObjectHandle base) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  BYTE m_bFly = 0;
};

// The race tactic of a self-playing computer player of race 0 (Human),
// 1 (Horde) or 2 (Daravezaz); none for another race.
CAITactics_SkirmishRace* AINewRaceSkirmishTactic(CAIPlayer* player, BYTE race);
// Whether self-playing computer players take their race tactic. Off in the
// game for now (the script stand-in plays); the determinism scenario's
// main and strategy forms turn it on, the hand-driven economy forms keep it
// off.
void AISetRaceTacticsEnabled(bool enabled);
bool AIRaceTacticsEnabled();
