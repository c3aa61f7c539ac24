// The plane-shift intruder of the race-1 computer player: from its
// activation time on it has its raiding hero summoned by a cooperative
// spell, lets it regenerate at the main base, shifts it next to an enemy
// base chosen at random to rage there, and shifts it home when it is hurt
// and low on mana. Minions produced near it, or that no army claims, join
// its companion army "Lings".
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"
#include "ai/objects/AIEventLink.h"

class CAIP_BaseEnemy;
class CAITactics_CooperativeSpell;
struct SAIEntity;

// A counting token: while it holds flags, flag 0x2 has raised the counter
// of the player's expansion tactic and flag 0x4 the military part's attack
// word by one; releasing lowers them again (a deleted holder releases).
class CAICountingToken {
 public:
  static constexpr DWORD kFlagExpansion = 0x2;
  static constexpr DWORD kFlagAttack = 0x4;
  static constexpr DWORD kAllFlags = kFlagExpansion | kFlagAttack;

  CAICountingToken() = default;
  CAICountingToken(const CAICountingToken&) = delete;
  CAICountingToken& operator=(const CAICountingToken&) = delete;
  ~CAICountingToken() { Release(); }

  // Nothing while flags are held.
  void Acquire(CAIPlayer* player, DWORD flags);
  void Release();
  // Drops the flags without lowering the counters.
  void Forget() { m_dwFlags = 0; }
  DWORD GetFlags() const { return m_dwFlags; }
  // The flags (u32; read, another than 0, 2, 4 or 6 throws 0x80048811);
  // a read token holds them for the player without raising the counters
  // again (they are saved with their owners).
  void Serialize(CXxxMemStream& stream, CAIPlayer* player);

 private:
  void Count(int step) const;
  DWORD m_dwFlags = 0;
  CAIPlayer* m_pPlayer = nullptr;
};

// What the intruder asks of the game; an unset entry takes the game's
// answer.
struct SAIPlaneShiftFacts {
  bool (*pfnTypeEnabled)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  // Finished entities of the type; the modules producing it.
  DWORD (*pfnFinished)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  DWORD (*pfnPending)(const CAIPlayer* player, const SEntityType* type) = nullptr;
  // The production part's order of one unit (no producer, option 0).
  void (*pfnPlanProduction)(CAIPlayer* player, const SEntityType* type) = nullptr;
  // The unit's order slot holds an order.
  bool (*pfnHasSlotOrder)(const SEntity* entity) = nullptr;
  // The unit's shift spell cast at the position (order option 4).
  void (*pfnCastAt)(CAIPlayer* player, SEntity* unit, const MapPos& pos) = nullptr;
  void (*pfnUnitMode)(CAIPlayer* player, SEntity* unit, BYTE a, BYTE b, BYTE c) = nullptr;
  // The entries of the enemy base in the raid choice: 0 when it does not
  // qualify, 2 when its owner passes the owner-flag test, else 1.
  DWORD (*pfnRaidEntries)(const CAIPlayer* player, const CAIP_BaseEnemy* base) = nullptr;
  // The raid position at the base.
  MapPos (*pfnRaidPosition)(const CAIPlayer* player, const CAIP_BaseEnemy* base) = nullptr;
};
void AISetPlaneShiftFacts(const SAIPlaneShiftFacts* facts);
const SAIPlaneShiftFacts& AIPlaneShiftFacts();

class CAITactics_PlaneShift : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr const char* kArmyName = "PlaneShiftIntrude";
  static constexpr const char* kLingsName = "Lings";
  // States.
  static constexpr DWORD kStateIdle = 0;
  static constexpr DWORD kStateRegenerating = 1;
  static constexpr DWORD kStateRaging = 2;
  static constexpr DWORD kStateCount = 3;
  // The race-1 entries: the intruder, its minions, the cast's upgrade and
  // the building that makes it.
  static constexpr int kIntruderEntry = 28;
  static constexpr int kMinionEntry = 29;
  static constexpr int kCastEntry = 63;
  static constexpr int kCastBuildingEntry = 47;
  static constexpr DWORD kBusyTime = 2000;
  static constexpr float kShiftMana = 299.0f;
  static constexpr float kLeaveMana = 175.0f;
  static constexpr float kLeaveHitPoints = 0.75f;
  static constexpr float kHomeDistance = 5.0f;
  static constexpr float kMinionDistance = 10.0f;
  static constexpr DWORD kTokenFlags = 6;

  CAITactics_PlaneShift() = default;
  // Active from the time (ms, scaled by the settings' time factor); with
  // the token flag it holds the counting token with flags 6.
  CAITactics_PlaneShift(CAIPlayer* player, DWORD activationTime, bool token);
  CAITactics_PlaneShift(const CAITactics_PlaneShift&) = delete;
  CAITactics_PlaneShift& operator=(const CAITactics_PlaneShift&) = delete;
  CAITactics_PlaneShift(SAILoad, CXxxMemStream& stream);
  // Unsubscribes; the token is released.
  ~CAITactics_PlaneShift() override;

  static const char* AIClassName() { return "CAITactics_PlaneShift"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_PlaneShift)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  // Fewer than 2000 ms since the last cast, or a member with an order.
  bool IsBusy(const CAIP_Army& army) const;
  // Entry 63 enabled; else it is planned once entry 47 stands and no
  // module makes it, and false.
  bool IsCastReady();
  void CastAt(const MapPos& pos);
  // The enemy base of the raid: one entry of the qualifying bases by the
  // player's random number; without one the last base of the walk.
  CAIP_BaseEnemy* ChooseRaidBase();
  void OnNewUnit(SAIEntity* record);
  // The army's first member of the intruder type; null.
  SEntity* GetIntruder() const;
  CAITactics_CooperativeSpell* GetCooperative() const;
  CAIP_Army* GetLings() const;
  static const char* StateName(DWORD state);

  int GetDebugText(char* buffer, int size) const override;
  void PrintText(std::string& text) const;

  // Saving: the army-tactic part; both ways: last cast time, the
  // activation time twice, the state (above 2: 0x80048811), the raided
  // base, the cooperative tactic and the "Lings" army (object ids), the
  // raid position, the token, the minion link; then the hit points on
  // arrival, the home position and its distance, and a check word.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  CAICountingToken m_Token;
  DWORD m_dwLastCast = 0;
  DWORD m_dwActivationTime = 0;
  DWORD m_dwState = kStateIdle;
  MapPos m_RaidPos;
  CXxxObjectHandle m_hRaidBase;
  CXxxObjectHandle m_hCooperative;
  CXxxObjectHandle m_hLings;
  float m_fArrivalHitPoints = 0.0f;
  CAIEventLink m_MinionLink;
  MapPos m_HomePos;
  float m_fHomeDistance = 0.0f;

 private:
  void SaveLoad(CXxxMemStream& stream);
  void Regenerate(CAIP_Army& army, SEntity* intruder, bool ready);
  void Rage(CAIP_Army& army, SEntity* intruder);
  void JoinLings(SAIEntity* record);
  static void MinionCallback(CAIEventLink* link, void* data, DWORD value);
};
