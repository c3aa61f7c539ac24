// The defence of one base of the computer player: a defending army waits
// at a gathering point near the base; every two seconds the tactic looks
// for enemy groups and enemy buildings around the base and, when there
// are some, pulls nearby units into the army until the battle estimate
// says it is strong enough, then breaks out against the enemy or holds
// the army at a withdrawal point behind a building of the base. When the
// enemies are gone the workers it took leave the army again and the army
// returns to its gathering point.
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"
#include "ai/objects/AITimer.h"
#include "world/math/WorldIds.h"

class CAIP_Base;
class CAIP_MilitaryEB;
struct SAIBlocksPowerSum;
struct SAIEntity;

class CAITactics_Army_BaseDefend1 : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1500;
  static constexpr DWORD kReinforceInterval = 2000;
  static constexpr DWORD kGatheringInterval = 30000;
  // The refill from the base's own army: delay, no least count or power.
  static constexpr DWORD kRefillDelay = 20000;
  // Around the base the search reaches its radius plus this; around the
  // gathering point this far.
  static constexpr float kSearchExtra = 12.0f;
  static constexpr float kGatheringReach = 12.0f;
  // The enemy is close below this distance from the first drop-off,
  // very close below the second.
  static constexpr float kCloseDistance = 12.0f;
  static constexpr float kVeryCloseDistance = 7.0f;
  // An enemy building counts as close while the army has fewer units.
  static constexpr DWORD kFewUnits = 3;
  // The power while the enemy force holds no units.
  static constexpr float kNoEnemyPower = 99.0f;
  // The limits of the pulling in: the ratio, the own remaining value and
  // the unit count past which nothing more is taken.
  static constexpr float kEnoughRatio = 1.1f;
  static constexpr float kEnoughRemaining = 150.0f;
  static constexpr DWORD kMostUnits = 10;
  // A gathering candidate's key grows by this.
  static constexpr float kGathererPenalty = 15.0f;
  // The withdraw defence: an army farther than this from its point holds
  // back; the search of the enemy direction and of the point behind.
  static constexpr float kWithdrawFar = 12.0f;
  static constexpr float kEnemyDirectionReach = 40.0f;
  static constexpr float kPastLineMargin = 3.0f;
  static constexpr float kPastLineRadius = 8.0f;
  // The race-table entry of the anchor type.
  static constexpr int kAnchorEntry = 46;
  // The outburst stops short of the group at the base's radius plus this.
  static constexpr float kOutburstReach = 9.0f;
  // The buildings that count lie within the radius plus this of the base
  // and at most the second figure from its edge.
  static constexpr float kBuildingReach = 16.0f;
  static constexpr float kBuildingEdgeReach = 16.0f;
  // The gathering point: path index limit and the stand searches.
  static constexpr LONG kGatheringPathIndex = 30;
  static constexpr float kGatheringSearch = 10.0f;
  static constexpr float kGatheringFree = 5.0f;
  static constexpr float kGatheringPreferred = 6.0f;
  static constexpr float kMainSearchMin = 5.0f;
  static constexpr float kMainSearchExtra = 30.0f;
  // The aggressions of an engaging and of a holding army.
  static constexpr BYTE kAggressionEngage = 2;
  static constexpr BYTE kAggressionHold = 1;
  // The role of a defending army and its flags.
  static constexpr BYTE kDefendRole = 2;
  static constexpr DWORD kDefendArmyFlags = 2;
  static constexpr DWORD kDefendMoveFlags = 1;

  CAITactics_Army_BaseDefend1() = default;
  // Defends the base with the army (none: one is made when needed); the
  // tactic becomes the base's defence tactic and is activated.
  CAITactics_Army_BaseDefend1(CAIPlayer* player, CAIP_Army* army, CAIP_Base* base);
  CAITactics_Army_BaseDefend1(const CAITactics_Army_BaseDefend1& other) = default;
  // The army-tactic part, then the fields in the order of SerializeState.
  CAITactics_Army_BaseDefend1(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAITactics_Army_BaseDefend1, "CAITactics_Army_BaseDefend1")

  void Think() override;
  // The first line names the class and the army; the second the state.
  int GetDebugText(char* buffer, int size) const override;
  // Units may leave the defend army only in peace.
  bool CanReleaseUnits() const override { return m_bEnemyPresent == 0; }
  void CreateOwnArmy() override { CreateDefendArmy(); }
  CAIP* GetDefendedBase() const override;
  // The army-tactic part when saving; both ways the fields in their
  // order. A flag byte above 1 is refused with XXX_E_BADFORMAT.
  void SerializeState(CXxxMemStream& stream) override;

  // ---- The steps (public for the tests).
  // Whether the army is defending after the refresh.
  bool RefreshDefense();
  // enemyInArea: the enemy blocks' power summed over the defence's area this
  // think, which the power near the base is when it takes the same blocks.
  void Reinforce(CAIP_MilitaryEB* group, SAIEntity* building, const SAIBlocksPowerSum* enemyInArea = nullptr);
  void ReleaseReinforcements();
  void OutBurstDefense(CAIP_MilitaryEB* group, SAIEntity* building);
  void WithdrawDefense(CAIP_MilitaryEB* group, SAIEntity* building);
  SAIEntity* FindEnemyBuildingNearBase() const;
  MapPos GetGatheringPoint();
  void UpdateGatheringPoint();
  void CreateDefendArmy();
  CAIP_Base* GetBase() const;
  // The answers the worker protection reads.
  bool IsReinforcing() const { return m_bReinforcing != 0; }
  bool IsNoEnemyPresent() const { return m_bEnemyPresent == 0; }
  // The withdrawal point of the last withdraw defence.
  const MapPos& GetWithdrawPoint() const { return m_mpWithdraw; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields, in the order of the record.
  CAITimer m_ReinforceTimer;
  MapPos m_mpArmyTarget;
  BYTE m_bDefending = 0;
  MapPos m_mpSpare;
  BYTE m_bWithdraw = 0;
  DWORD m_dwSpare = 0;
  MapPos m_mpGathering;
  CAITimer m_GatheringTimer;
  BYTE m_bReinforcing = 0;
  BYTE m_bOut = 0;
  BYTE m_bEnemyPresent = 0;
  float m_fPower = 0.0f;
  float m_fEnemyDistance = 0.0f;
  CXxxObjectHandle m_hBase;
  // Not saved: where the last withdraw defence held the army (read by
  // nothing that decides).
  MapPos m_mpWithdraw;

 private:
  void SaveLoad(CXxxMemStream& stream);
  void SetUpArmy(CAIP_Army& army) const;
  void SendArmy(const MapPos& at, bool heldBack);
};
