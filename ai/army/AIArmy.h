// The computer player's record of one army: a named group of its units
// (and of allied units it has taken in) that moves and fights as one. It
// keeps the members (their army elements), their centre and radius, the
// formation kind and pacing, the home and target references, the
// aggression it imposes on its members, its battle power, its supply
// armies and its approach points. The military manager makes, owns and
// steps the armies.
#pragma once

#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIString.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE_Army;
class CAIP_Formation;
class CAIDebugGfx;
class CAIP_Military;
class CAIPlayer;
class CXxxMemStream;
class WaypointList;
struct SAIEntity;

// Formation kinds.
inline constexpr BYTE kAIFormationDisabled = 0;
inline constexpr BYTE kAIFormationLoose = 1;
inline constexpr BYTE kAIFormationTight = 2;
inline constexpr BYTE kAIFormationSafeLoose = 3;
inline constexpr BYTE kAIFormationSafeTight = 4;
inline constexpr BYTE kAIFormationKinds = 5;
// One row of the formation kinds: name (nine characters), the safe bit,
// the movement interval, spacing with more than three members and
// otherwise, and the gather limit.
struct SAIFormationKind {
  const char* pszName;
  bool bSafe;
  DWORD dwInterval;
  float fSpacingMany;
  float fSpacingFew;
  DWORD dwGatherLimit;
};
extern const SAIFormationKind kAIFormationTable[kAIFormationKinds];

// Reference kinds of the home and the target.
inline constexpr BYTE kAIRefPosition = 1;
inline constexpr BYTE kAIRefEntity = 2;
inline constexpr BYTE kAIRefEntityAlt = 3;
inline constexpr BYTE kAIRefObject = 4;
inline constexpr BYTE kAIRefLead = 5;
inline constexpr BYTE kAIRefObject6 = 6;
// Bits of m_dwArmyFlags, m_dwMoveFlags and m_dwArmyFlags2.
inline constexpr DWORD kAIArmyHeldBack = 0x04;
// The army walks along a path of its own (tactic armies; without it and
// without the safe bit it walks straight at its target).
inline constexpr DWORD kAIMovePath = 0x01;
inline constexpr DWORD kAIMoveSafe = 0x02;
inline constexpr DWORD kAIMoveQuickReplan = 0x04;
inline constexpr DWORD kAIArmy2RemoveEmpty = 0x01;
inline constexpr DWORD kAIArmy2RecallAggression = 0x04;
inline constexpr DWORD kAIArmy2NoRegroup = 0x10;
inline constexpr DWORD kAIArmy2NoMicro = 0x20;
inline constexpr DWORD kAIArmy2NoChase = 0x80;
inline constexpr DWORD kAIArmy2RemoveAtEnd = 0x100;
inline constexpr DWORD kAIArmy2NoHealTemple = 0x400;
inline constexpr DWORD kAIArmy2AggressionLocked = 0x40;
// Roles (order states).
inline constexpr BYTE kAIArmyRoleHalted = 1;
inline constexpr BYTE kAIArmyRoleAttack = 3;
inline constexpr BYTE kAIArmyRoleSupply = 4;
inline constexpr BYTE kAIArmyRoleMove = 6;
// The progress values: arrived percentage, wait so far, wait limit, lag
// limit, lag so far.
inline constexpr int kAIProgressArrived = 0;
inline constexpr int kAIProgressWait = 1;
inline constexpr int kAIProgressWaitLimit = 2;
inline constexpr int kAIProgressLagLimit = 3;
inline constexpr int kAIProgressLag = 4;
// The longest wait for stragglers (ms) and the arrived share that ends it.
inline constexpr float kAIArmyWaitLimit = 25000.0f;
inline constexpr float kAIArmyArrivedShare = 99.75f;
// The reach of the chase (cells and steps).
inline constexpr float kAIChaseRadius = 20.0f;
inline constexpr LONG kAIChaseSteps = 15;
// A member this far from its formation leaves it; a free member joins a
// formation this near; formations this near merge.
inline constexpr float kAIFormationLeaveDistance = 20.0f;
inline constexpr float kAIFormationJoinDistance = 15.0f;
inline constexpr float kAIFormationMergeDistance = 20.0f;
// The close-combat ranges.
inline constexpr float kAICloseRange = 16.0f;
inline constexpr float kAICloseRangeOn = 21.0f;
inline constexpr float kAINearEnemyRange = 30.0f;
inline constexpr float kAINearEnemyForget = 50.0f;
inline constexpr float kAICloseRangeMelee = 4.0f;
inline constexpr float kAICloseRangeRanged = 2.0f;
inline constexpr float kAINoCloseTarget = 9999.0f;
// The intervals of the army's own timers (ms).
inline constexpr DWORD kAIArmyCombatInterval = 1000;
inline constexpr DWORD kAIArmyReplanInterval = 2000;
inline constexpr DWORD kAIArmyFormationInterval = 2000;
inline constexpr DWORD kAIArmyMergeInterval = 5000;
// The threat-aware queries of a safe army's path: a new plan or a piece
// re-planned around a threat ahead, and a quick new plan; the nodes ahead
// of the lead that must stay out of reach and that the piece reaches past.
inline constexpr DWORD kAIArmySafePathFlags = 25;
inline constexpr DWORD kAIArmyQuickPathFlags = 38;
inline constexpr LONG kAIArmySafeAhead = 20;
// The path planner's option of a plain army's path: straightened.
inline constexpr DWORD kAIArmyPlainPathFlags = 1;
// The nodes past the army's own that are smoothed.
inline constexpr LONG kAIArmySmoothNodes = 100;
// The most path nodes and formations a saved army may hold.
inline constexpr DWORD kAIArmyPathLimit = 65536;
inline constexpr DWORD kAIArmyFormationLimit = 4096;
inline constexpr DWORD kAIMapPositionBytes = 28;
// The aggression of a new army and of recall-class members.
inline constexpr BYTE kAIArmyDefaultAggression = 4;
// A supply army of a unit within this distance is reused.
inline constexpr float kAISupplyReuseDistance = 6.0f;
// The approach candidates.
inline constexpr int kAIApproachCandidates = 5;
// "No candidate" distances.
inline constexpr float kAIArmyFar = 99999.0f;

// A followed reference: the object's handle, a position and the kind.
struct SAIArmyRef {
  CXxxObjectHandle hObject;
  MapPos mpPos;
  BYTE ucKind = 0;
};

// The direction to the nearest enemy element of the close combat.
struct SAITargetDistance {
  MapPos mpPos;
  DWORD dwFlags = 0;
  float fDirection = 0;
};

// One surround point: where a formation goes, its radius and the
// formation.
struct SAISurroundPoint {
  MapPos mpPos;
  float fRadius = 0;
  CAIP_Formation* pFormation = nullptr;
};

// The spacing block: the centre and the radius (0: none).
struct SAIArmySpacing {
  MapPos mpCentre;
  float fRadius = 0;
};

// The last target given to the movement: an owner byte, the map entity id,
// the cell and the float position (seven words saved).
struct SAIApproachTarget {
  BYTE ucOwner = 0;
  EntityId eidMap;
  CellPos spCell;
  float fX = 0, fY = 0, fZ = 0;
  float fFacing = 0;
};
struct SAIApproachCandidate {
  float fAngle = 0;
  float fScore = 0;
  MapPos mpPos;
};

class CAIP_Army : public CAIP {
 public:
  // A new army of the player named name (null: none); read from the
  // player's stream when one is loading.
  CAIP_Army(CAIPlayer* player, const char* name);
  // The load constructor: the handle, then the saved record.
  CAIP_Army(SAILoad, CXxxMemStream& stream);
  CAIP_Army(const CAIP_Army&) = delete;
  CAIP_Army& operator=(const CAIP_Army&) = delete;
  // Leaves the manager's chain, lets every member go (each gets its own
  // aggression back), leaves the parent's supply list.
  ~CAIP_Army() override;

  static const char* AIClassName() { return "CAIP_Army"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Army)); }
  const char* GetClassName() const override { return AIClassName(); }
  // Never copied: an army or manager is made new or read.
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  // ---- Geometry from the centre.
  MapPos* GetLeadMapPos(MapPos* out) const override;
  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override;

  // ---- Identity and settings.
  const char* GetName() const { return m_Name.GetText(); }
  void SetName(const char* name) { m_Name.Set(name); }
  void SetFormation(BYTE kind);
  static float Spacing(BYTE kind, DWORD members);
  static DWORD GatherLimit(BYTE kind);
  static const char* FormationName(BYTE kind);
  void SetAggression(BYTE value);
  void SetTarget(const MapPos& pos);
  MapPos GetTargetMapPos() const { return m_Target.mpPos; }
  void SetOrder(CAIP* order);
  void ClearOrder() { SetOrder(nullptr); }
  CAIP* GetOrder() const { return AIObjectOf(m_hOrder); }
  void SetDebugColour(DWORD colour) {
    m_dwDebugColour = colour;
    m_dwDebugFlags |= 0x02;
  }
  static void FollowObject(SAIArmyRef& ref, const CAIMassObject* object, BYTE kind);
  bool IsHeldBack() const { return (m_dwArmyFlags & kAIArmyHeldBack) != 0; }
  void SetHeldBack(bool on);
  void SetRecallAggression(bool on);
  bool MayEngage() const;
  CAIP* GetFollowedParent() const;

  // ---- Members.
  void AddMember(SAIEntity* record) override;
  void AddUnit(SAIEntity* record) { AddMember(record); }
  // Moves the members that pass the tests to other (null: counts them).
  DWORD TransferUnits(CAIP_Army* other, float maxDistance, DWORD classFilter, bool skipReserved);
  DWORD TransferNearUnits(CAIP_Army* other, DWORD classFilter) { return TransferUnits(other, 4.0f, classFilter, false); }
  CAIE_Army* GetLeader() const;
  // GetLeader() != nullptr, without the distances after the first member
  // that would be a leader.
  bool HasLeader() const;
  CAIE_Army* GetRepresentative() const;
  CAIE_Army* FirstMember() const;
  DWORD GetMemberCount() const { return static_cast<DWORD>(m_Elements.count); }
  DWORD CountClass(DWORD filter) const;
  bool AllFlying() const;
  // 0 without members.
  float AverageSize() const;
  // Members (of the type, or all), with the supply armies.
  DWORD CountUnits(const SEntityType* type) const;
  DWORD TypeShare(const SEntityType* type) const;
  // Called by a leaving member's element: it leaves its formation.
  void OnMemberLeft(CAIE_Army* member);
  // The element of a node of the member chain.
  static CAIE_Army* MemberOf(const _VElement* node);

  // ---- Power.
  float GetPower(DWORD filter, bool force);
  const CAIMilitaryPower& GetPowerRecord(DWORD filter, bool force);

  // ---- Supply armies.
  CAIP_Army* CreateSupplyArmy();
  CAIP_Army* FindOrCreateSupplyArmy(SAIEntity* record);
  const _VElementChain& GetSupplyArmies() const { return m_SupplyArmyList; }

  // ---- Approach points.
  void SetApproach(const SAIApproachTarget& target);
  MapPos GetApproachPoint(DWORD i) const;
  DWORD GetApproachCount() const { return m_dwApproachValid; }
  DWORD GetFormationCount() const { return static_cast<DWORD>(m_Formations.size()); }

  // ---- The step and the debug line.
  // The army's think: regrouping, threat, combat micro, close combat,
  // chasing, waiting for stragglers, the path and the formations' orders.
  // What the military part must do afterwards comes back in the flags.
  void Think();
  // The military part removes the army after its think.
  bool WantsRemoval() const { return m_bRemove != 0; }
  void RefreshTargets();
  void PlanPath(const MapPos& from, const MapPos& to);
  // A safe path that is kept: it stays when the nodes ahead of the lead
  // are out of the enemy's reach (true); else a new piece from the lead
  // around the threat is spliced in where it rejoins the path, or, when
  // it does not, becomes the path.
  bool KeepSafePath(const MapPos& lead, const MapPos& to);
  // A new path of the AI's path planner for the leader (straightened), or
  // the game server's own without the map part.
  void PlanPlainPath(const MapPos& from, const MapPos& to);
  // A new threat-aware path with the query flags.
  void PlanSafePath(const MapPos& from, const MapPos& to, DWORD flags);
  // The path smoothed for the leader over the nodes first..last, every
  // shortcut tested with the query flags.
  void SmoothArmyPath(LONG first, LONG last, DWORD flags);
  bool ComputeMovePoints(MapPos* nearPoint, MapPos* farPoint);
  void UpdateNearestThreat();
  void JoinTargetArmy();
  void MicroMembers();
  bool AnyAlert() const { return false; }
  // The short label of the debug displays, bounded by the buffer.
  void GetLabelText(char* buffer, std::size_t size) const;
  void DebugDraw(CAIDebugGfx& gfx) const;
  // The look-ahead along the path (before twice the radius is added).
  float LookAhead() const;
  // The target's cell is reached by a wave of the chase's reach from the
  // position.
  bool IsReachable(const MapPos& from, const SEntity* target) const;
  // The arrived test over the formations with the lag limit.
  bool ArrivedTest(float lagLimit);
  // The path step of the think: false ends the think.
  bool PathStep();
  void AssignFormationPoints(const MapPos& point);

  // ---- Close combat and the formations' upkeep.
  CAIP_Formation* FindEngagedFormation() const;
  void CollectNearEnemies(BYTE relation);
  void CheckCloseCombat();
  void UpdateTargetDistance();
  void ChooseCloseTarget();
  void ApplyCloseStance();
  // The unit of the army's attack target: the close target while the army
  // closes in on it in close combat (the close-target byte set); null
  // otherwise or when that unit is dead.
  const SEntity* GetAttackTargetEntity() const;
  void SurroundPoints();
  // A found position passes the tests of the surround search (the free
  // radius aside).
  bool SurroundPointAccepted(const MapPos& centre, const SEntity* enemy, float ex, float ey,
                             const std::vector<MapPos>& found, const MapPos& q) const;
  void FormationUpkeep();
  CAIP_Formation* NewFormation();
  void MergeFormations();
  // Whether the formation was emptied (and dropped).
  bool MergeFormation(CAIP_Formation* formation, float maxDistance);
  // Takes the formation out of the chain and deletes it.
  void RemoveFormation(CAIP_Formation* formation);
  // Every formation is deleted (the members become free).
  void DeleteFormations();
  // Appends the army's line to text when enabled (C locale, bounded).
  void GetDebugText(std::string& text, bool enabled) const;

  // The manager that owns the army (null when none holds it).
  CAIP_Military* GetManager() const;

  // ---- Fields, in the order of the record.
  BYTE m_nFormation = 0;
  float m_afProgress[5] = {};
  SAIArmySpacing m_Spacing;
  CXxxObjectHandle m_hOrder;
  CXxxObjectHandle m_hAux;
  DWORD m_dwDebugFlags = 0;
  DWORD m_dwDebugColour = 0;
  DWORD m_dwFormationInterval = 0;
  SAIArmyRef m_Home;
  SAIArmyRef m_Target;
  DWORD m_dwArmyFlags = 0;
  DWORD m_dwClearedWord = 0;
  BYTE m_abHalt[2] = {};
  BYTE m_bRole = 0;
  DWORD m_dwOrderedChanges = 0;
  DWORD m_dwOrderedWord = 0;
  DWORD m_dwMoveFlags = 0;
  CAITimer m_Timer20000;
  CAITimer m_Timer10000;
  CAITimer m_Timer8000;
  CAITimer m_Timer1000;
  CAITimer m_TimerMode;
  CAITimer m_ArmyTimer;
  CAIEntityIdHeap m_Tracked;
  SAIApproachTarget m_ApproachTarget;
  SAIApproachCandidate m_aApproach[kAIApproachCandidates];
  DWORD m_dwApproachValid = 0;
  mutable CAIMassCenter m_Center;
  DWORD m_dwArmyFlags2 = 0;
  DWORD m_dwSupplyCount = 0;
  DWORD m_dwPowerFilter = 0;
  CAITimer m_PowerTimer;
  CAIMilitaryPower m_Power;
  _InternalVCE m_RegElement2;
  _VElementChain* m_pArmyChain = nullptr;
  CAIString m_Name;
  DWORD m_adwCleared[10] = {};
  BYTE m_bAggression = kAIArmyDefaultAggression;
  BYTE m_bOrdering = 0;
  BYTE m_bArrived = 0;
  CXxxObjectHandle m_hParent;
  _VElementChain m_SupplyArmyList;
  BYTE m_bCreated = 1;
  BYTE m_bMoveSaved = 0;
  DWORD m_dwMemberChanges = 0;

  // ---- The think's state.
  CAITimer m_CombatTimer;
  CAITimer m_ReplanTimer;
  CAITimer m_FormationTimer;
  CAITimer m_MergeTimer;
  DWORD m_dwLastRegroupTime = 0;
  // The path: its nodes, start and goal, the has-path byte, the time of
  // the last plan, the safe-planned byte, the goal-reached byte and the
  // nodes kept back from the end.
  std::vector<MapPos> m_Path;
  MapPos m_PathStart;
  MapPos m_PathGoal;
  BYTE m_bHasPath = 0;
  DWORD m_dwLastPlanTime = 0;
  BYTE m_bSafePlanned = 0;
  BYTE m_bGoalReached = 0;
  DWORD m_dwPathMargin = 0;
  float m_fGoalTolerance = 0;
  // The causes of a missing map already logged (1 home, 2 target).
  BYTE m_bMapLogged = 0;
  // The move points, the path position nearest the army, the end byte.
  MapPos m_NearPoint;
  MapPos m_FarPoint;
  MapPos m_PathPos;
  BYTE m_bEndReached = 0;
  // The nearest enemy block.
  float m_fThreatDist = kAIArmyFar;
  MapPos m_ThreatPos;
  BYTE m_bThreatKnown = 0;
  float m_fThreatAngle = 0;
  CXxxObjectHandle m_hHealTemple;
  BYTE m_bChasing = 0;
  BYTE m_bRemove = 0;
  // The formations and the close combat.
  std::vector<CAIP_Formation*> m_Formations;
  CAIP_Formation* m_pEngagedFormation = nullptr;
  CAIEntityHandle m_hNearEnemy;
  float m_fNearEnemyDist = kAIArmyFar;
  CAIEntityIdHeap m_NearEnemies;
  BYTE m_bClose = 0;
  BYTE m_bCloseTarget = 0;
  CAIEntityHandle m_hCloseTarget;
  float m_fCloseTargetDist = kAINoCloseTarget;
  MapPos m_CloseTargetPos;
  float m_fCloseRange = kAICloseRangeMelee;
  SAITargetDistance m_TargetDist;
  std::vector<SAISurroundPoint> m_SurroundPoints;
  // The debug drawing of the surround search (none: nothing drawn).
  CAIDebugGfx* m_pDebugDraw = nullptr;

 private:
  void Construct(const char* name);
  // Every member leaves without an order (a refused load).
  void ReleaseMembers();
  void SaveLoad(CXxxMemStream& stream);
  void SaveLoadTail(CXxxMemStream& stream);
  // The think's state and the formations (their members as indexes into
  // the member chain).
  void SaveLoadThink(CXxxMemStream& stream, DWORD formations, const std::vector<CAIE_Army*>& loaded);
  // While loading: the own aggression of each saved member in order, null
  // for a member not restored.
  std::vector<CAIE_Army*>* m_pLoadedMembers = nullptr;
};

// Saves a reference record: its position, kind and handle between two
// check words.
void AISerializeArmyRef(CXxxMemStream& stream, SAIArmyRef& ref);
// The speed class of a unit: its move speed x 33.333332, truncated.
LONG AISpeedClass(const SEntity* entity);
// The game server's own path request for the leader from its position to
// the goal as map positions (transport waypoints left out): what a plain
// army plans with when its player has no map part.
bool AIRequestGameServerPath(SEntity* leader, const MapPos& to, std::vector<MapPos>& out);
// The army's path as the path finder's waypoints and back (transport
// waypoints left out).
void AIPathToWaypoints(const std::vector<MapPos>& path, WaypointList& out);
void AIPathFromWaypoints(const WaypointList& path, std::vector<MapPos>& out);
// Thinks that found the map of an army's home or target missing.
extern DWORD g_dwAIArmyMissingMaps;
// The time the armies' thinks spent in their path step and in their close
// combat (seconds), summed while a benchmark sets the pointer; nothing of
// the think reads them.
struct SAIArmyStepTimes {
  double dPath = 0;
  double dClose = 0;
};
extern SAIArmyStepTimes* g_pAIArmyStepTimes;
