// The field army of a skirmish computer player: the strategic tactic picks
// a target (the closest or the weakest enemy base, an own base under
// threat, a neutral base worth taking, a team-mate's target), weighs the
// power around the army every second, and advances towards the target,
// falls back towards the home base or attacks what is in front of it. It
// walks a path from the home base through the army to the target and
// holds at the last node where the odds still favour it; coming home it
// merges into a base's defence.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/objects/AIMassObject.h"
#include "ai/objects/AITimer.h"
#include "gameserver/grid/WaypointList.h"

class CAIArmyTransporterDestination;
class CAIP_Army;
class CAIP_Base;
class CAIP_BaseStd;
class CAIEntityIdHeap;
class CAIP_MilitaryEB;

// One target slot: the object, the kind's measure and, for a threatened
// base, the army's arrival time.
struct SStrategicTarget {
  CXxxObjectHandle hObject;
  float fValue = 0.0f;
  float fExtra = 0.0f;
};

class CAITactics_Army_Strategic1 : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr DWORD kHomeBaseInterval = 10000;
  static constexpr DWORD kRetargetInterval = 3000;
  static constexpr LONG kPathCapacity = 999;
  // Target kinds.
  static constexpr BYTE kTargetClosest = 0;
  static constexpr BYTE kTargetWeakest = 1;
  static constexpr BYTE kTargetThreatened = 2;
  static constexpr BYTE kTargetNeutral = 3;
  static constexpr BYTE kTargetCreep = 4;
  static constexpr BYTE kTargetCustom = 5;
  static constexpr BYTE kTargetNone = 6;
  static constexpr int kTargetSlots = 6;
  static constexpr int kSavedSlots = 4;
  // Strategic states and modes.
  static constexpr BYTE kStateInvalid = 0;
  static constexpr BYTE kStateAdvance = 1;
  static constexpr BYTE kStateRetreat = 2;
  static constexpr LONG kModeInvalid = 0;
  static constexpr LONG kModeStrategicMove = 1;
  static constexpr LONG kModeAttack = 2;
  // The reach of the power measure beyond the army's radius, and of a
  // probe on the path.
  static constexpr float kPowerReach = 18.0f;
  static constexpr float kProbeReach = 25.0f;
  // The enemy block filter of the measures.
  static constexpr DWORD kEnemyBlockFilter = 24;
  // A base this near the army takes it into its defence.
  static constexpr float kMergeDistance = 10.0f;
  // A path distance above this is unreachable.
  static constexpr float kUnreachable = 9999.0f;
  static constexpr float kNoThreat = 999999.0f;
  // The weakest base gives way to the closest one nearer by more than this.
  static constexpr float kCloserBy = 30.0f;
  // The report's and the debug text's limit (characters, without the
  // terminating zero).
  static constexpr std::size_t kReportLimit = 4095;
  static constexpr std::size_t kNameBytes = 16;
  // The two blocks of the record.
  static constexpr std::size_t kBlockBytes = 48;
  // The force marks (ms before the player's time factor).
  static constexpr DWORD kForceMark = 720000;
  static constexpr DWORD kQuietMark = 240000;
  static constexpr LONG kForceHeadroom = 190;
  // The expansion tactic holds the attack back this long.
  static constexpr DWORD kExpansionHold = 360000;

  // Leads the army, in the player's active thinks; wants units.
  CAITactics_Army_Strategic1(CAIPlayer* player, CAIP_Army* army);
  CAITactics_Army_Strategic1(const CAITactics_Army_Strategic1& other) = delete;
  // The army-tactic part, then the record below.
  CAITactics_Army_Strategic1(SAILoad, CXxxMemStream& stream);
  ~CAITactics_Army_Strategic1() override;

  // Never copied (the path and the transport are owned).
  static const char* AIClassName() { return "CAITactics_Army_Strategic1"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Army_Strategic1)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  // The debug text at level 1 (the summary and the slots).
  int GetDebugText(char* buffer, int size) const override;
  std::string DebugText(int level) const;
  DWORD GetArmyRole() const override { return 2; }
  // Saving: the army-tactic part; both ways: the record (see
  // docs/ai-formats.md). Read enumerations out of range, a node index
  // beyond the path and a presence word other than 0 and 1 throw
  // 0x80048811; bytes that end early 0x80048005.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
  static const char* TargetKindName(BYTE kind);
  static const char* StateName(BYTE state);
  static const char* ModeName(LONG mode);

  // ---- The steps of the think.
  // The power around the army at pos with radius r: the enemy and allied
  // records, the counter units, W and the report; W.
  float MeasurePower(CAIP_Army& army, const MapPos& pos, float radius);
  // The decision of step 9 with W (skipped while retreating below 1).
  void Decide(CAIP_Army& army, float w);
  void Advance(CAIP_Army& army);
  void Retreat(CAIP_Army& army);
  // Hands the army to the defence of an own base near it; whether it did
  // (the tactic is deleted then).
  bool MergeIntoBase(CAIP_Army& army);
  void StrategicStep(CAIP_Army& army);
  void ChooseTarget(CAIP_Army& army);
  void AttackOrder(CAIP_Army& army);
  // The counter units among the army's members.
  LONG CountCounterUnits(const CAIP_Army& army) const;
  // Removes up to 2n + 1 flag-1 units from the heap (n counter units).
  void DiscountCounterUnits(CAIEntityIdHeap& enemies, LONG n) const;
  // The enemy record of the heap (workers not available at half weight).
  static CAIMilitaryPower EnemyRecord(const CAIEntityIdHeap& enemies);
  // The army's summed unit cost without its supply armies.
  static float SumCosts(const CAIP_Army& army);
  // The slowest member's speed; 0 without members.
  static float MinSpeed(const CAIP_Army& army);
  // The base object's distance to the army less its radius, never below 0.
  static float PathDistance(const CAIP_BaseStd& base, const CAIP_Army& army);

  // ---- The strategic move and the team guide.
  void StrategicMove(CAIP_Army& army);
  // The enemy blocks in reach of the last probe of a hold-node search and
  // the ratio they gave. Within one search nothing moves, so a probe that
  // meets the same blocks in the same order gets the same ratio.
  // The enemy blocks' places are taken at the search's first probe (the
  // first distance asked of each block, as before).
  struct SProbeMemo {
    std::vector<CAIP_MilitaryEB*> Enemies;
    std::vector<SAIMassPlace> Places;
    bool bPlacesTaken = false;
    std::vector<CAIP_MilitaryEB*> Blocks;
    std::vector<CAIP_MilitaryEB*> Scratch;
    float fRatio = 0.0f;
    bool bValid = false;
    // The probes' map: a position's absolute cell is the map's origin and
    // its cell, and its world the map's, both the same for every probe on
    // that map while nothing moves (the first probe's answers).
    std::optional<SAIMassTarget> MapTarget;
    EntityId MapId;
    CellPos MapOrigin;
    // The blocks (their indices) that were not beyond reach at the anchor,
    // the cell of the probe that last asked every block; each other block
    // was beyond reach there by at least lSlack cells of the larger axis,
    // so a probe within lSlack of the anchor asks only these (the others
    // are beyond its reach too). No anchor while lSlack is below 0.
    std::vector<std::size_t> Open;
    CellPos Anchor;
    LONG lSlack = -1;
    float fSlackRadius = 0.0f;
  };
  bool ProbePower(const MapPos& pos, float threshold, SProbeMemo* memo = nullptr);
  // The table distance of two cells is never below 0.999 times the larger
  // of their axis distances (the table's roots lose less than 2^-15 of the
  // value), so a place whose xm distance less its radius, by that bound, is
  // beyond the radius cannot be near the cell (a test checks the bound over
  // the whole table and beyond it).
  static constexpr float kProbeAxisShare = 0.4995f;
  static bool IsPlaceBeyondReach(const SAIMassPlace& place, const CellPos& cell, float radius);
  // How far (cells of the larger axis) a cell may lie from this one with
  // the place still beyond reach by the bound above; -1 when the place is
  // not beyond reach of this cell. The bound grows with the axis distance
  // and that distance shrinks by at most the cells moved, so every cell
  // within the slack gives IsPlaceBeyondReach true (a test walks them).
  static LONG BeyondReachSlack(const SAIMassPlace& place, const CellPos& cell, float radius);
  // The larger of the two axis distances of two cells.
  static LONG AxisDistance(const CellPos& a, const CellPos& b);
  // Whether the hold-node search keeps a probe memo (the tests turn it off
  // to compare the searches).
  static bool s_bProbeMemo;
  LONG FindHoldNode(float threshold, float* outRatio, bool* outForward, bool* outReachedEnd);
  // FindHoldNode over the path's nodes taken by index.
  LONG FindHoldNodeAmong(const std::vector<WaypointNode*>& nodes, float threshold, float* outRatio, bool* outForward,
                         bool* outReachedEnd);
  bool TeamGuide(CAIP_Army& army);
  // The node at index as a position (the path's map and cell).
  MapPos NodePos(LONG index) const;
  // The index moved to a stopping node: forward while its node has no
  // cell, backward once the last node is reached; 0 at the start.
  LONG Settle(LONG index) const;
  // Settle over the path's nodes taken by index.
  static LONG SettleAmong(const std::vector<WaypointNode*>& nodes, LONG index);
  // The hold node lies 5 or more nodes before the path's last node.
  static bool IsThreatStuck(LONG holdNode, LONG count) { return holdNode < count - 5; }
  static bool IsStoppingNode(const WaypointNode* node) { return node != nullptr && node->x != kTransportCell; }
  void SendTo(CAIP_Army& army, const MapPos& pos);
  void EmptyPath();
  // The path's nodes by index, taken from the path again after it changed
  // (every change of the path calls PathChanged): the thinks ask the path
  // by index many times, and a walk of its chain waits on every node.
  const std::vector<WaypointNode*>& PathNodes() const;
  void PathChanged() { m_bPathNodesTaken = false; }

  CAIP_Base* GetHomeBase() const;
  CAIMassObject* GetTarget() const;
  CAIMassObject* SlotObject(int kind) const;

  // ---- Fields, in declaration order.
  CAITimer m_HomeBaseTimer;
  CAITimer m_RetargetTimer;
  CXxxObjectHandle m_hHomeBase;
  CXxxObjectHandle m_hTarget;
  float m_fPowerRatio = 0.0f;
  LONG m_nReserved1 = 0;
  LONG m_nEnemyCount = 0;
  SStrategicTarget m_aTargets[kTargetSlots];
  BYTE m_eTargetKind = 0;
  WaypointList m_Path;
  mutable std::vector<WaypointNode*> m_PathNodes;
  mutable bool m_bPathNodesTaken = false;
  MapPos m_LastMovePos;
  MapPos m_StrategicPos;
  CAIMilitaryPower m_AlliedPower{};
  BYTE m_eStrategicState = 0;
  float m_fHoldDistance = 0.0f;
  float m_fProbeRatio = 0.0f;
  float m_fRequiredRatio = 0.0f;
  float m_fLookAheadLength = 0.0f;
  float m_fPathEndDistance = 0.0f;
  LONG m_iHoldNode = 0;
  LONG m_iArmyNode = 0;
  float m_fProbeRadius = 0.0f;
  float m_fArmyRadius = 0.0f;
  BYTE m_bThreatStuck = 0;
  LONG m_nCounterUnits = 0;
  CXxxObjectHandle m_hDropTarget;
  CXxxObjectHandle m_hDropLanding;
  LONG m_nDropCount = 0;
  LONG m_eDropPhase = 0;
  CAIArmyTransporterDestination* m_pDropTransport = nullptr;
  LONG m_nFailedRetargets = 0;
  BYTE m_bSpecialMove = 0;
  float m_fSurround = 0.0f;
  float m_fForward = 0.0f;
  BYTE m_bMoveFreely = 0;
  LONG m_eMode = 0;
  BYTE m_bEngaged = 0;
  DWORD m_dwLastEngagedTime = 0;
  BYTE m_bForce = 0;
  BYTE m_bArmyWanted = 0;
  float m_fAdvanceValue = 0.0f;
  float m_fAttackValue = 0.0f;
  float m_fRetreatValue = 0.0f;
  LONG m_iArcadePhase = 0;
  // The probe record (not saved) and its copy for the debug display.
  struct SProbe {
    MapPos mpPos;
    float fThreshold = 0.0f;
    float fRadius = 0.0f;
    float fRatio = 0.0f;
  };
  SProbe m_Probe;
  SProbe m_ProbeShown;
  // The probes made by the last think (for the measures).
  DWORD m_dwProbes = 0;
  std::string m_szPowerReport;
  BYTE m_bTeamGuide = 0;

 private:
  void Construct(CAIPlayer* player);
  void SaveLoad(CXxxMemStream& stream);
  void SerializeBlockA(CXxxMemStream& stream);
  void SerializeBlockB(CXxxMemStream& stream);
  void SerializePath(CXxxMemStream& stream);
  void RestartTimer(CAITimer& timer);
};

// The AI's strategic tactic of the player; null.
CAITactics_Army_Strategic1* AIGetStrategicTactic(const CAIPlayer* player);
