// The Move controller with its per-entity part and target. The target says
// where the entity goes and how close it must come; the part runs the move
// machine (path requests, following the path through the entity's area
// record, moving back, standing passively, arriving) and keeps what a move
// in progress needs over a save.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "core/thinkers/ThinkerControl.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"

class CAttackPath;
class CDebugNode;
class CEntityRefArray;
class FormationGroup;
struct MoveShell;
struct AreaEntity;
struct SMoveBlockOrder;

// The move types (the type byte of a move target).
enum EMoveType : BYTE {
  eTypeNone = 0,
  eTypeFormation = 1,
  eTypeBackToFormPos = 2,
  eTypeAttack = 3,
  eTypeCantAttack = 4,
  eTypeGarrison = 5,
  eTypeRally = 6,
  eTypeOnGarrisonUnLoad = 7,
  eTypeOnGarrisonInLoad = 8,
  eTypeOnGarrisonPickUp = 9,
  eTypeBuild = 10,
  eTypeBuildClearSite = 11,
  eTypeHarvest = 12,
  eTypeAICritter = 13,
  eTypePatrol = 14,
  eTypeRunAway = 15,
  eTypeMultiCaster = 16,
  eTypeTeleport = 17,
  eTypeTeleportFree = 18,
  eTypeFollow = 19,
  eTypeDeadTarget = 20,
  eTypePassiveMove = 21,
  eTypeMoveCommand = 22,
  kMoveTypeCount = 23
};

// Move flag bits.
inline constexpr DWORD kMoveFlagReportFinish = 0x01;
inline constexpr DWORD kMoveFlagOrdered = 0x02;
inline constexpr DWORD kMoveFlagFreeCellAtEnd = 0x04;
inline constexpr DWORD kMoveFlagClearFlight = 0x08;
inline constexpr DWORD kMoveFlagStopOnLoss = 0x20;
inline constexpr DWORD kMoveFlagHurry = 0x40;
// The stop angle that means "no stop angle".
inline constexpr float kMoveNoStopAngle = 1000.0f;
// The bytes of the continuing state after the anchored byte for a path
// without points (each point adds 12) and an entity without area record.
inline constexpr std::size_t kMoveContinuingRecordSize = 390;
// What an area record adds to it: its area, its place in its list, the
// area's place among the stepping areas and the record's fields.
inline constexpr std::size_t kMoveAreaRecordSize = 162;

// Whether a flight from the entity to the target is clear of the ground:
// the World-move controller's test (none without that controller).
using PFN_MOVEHASCLEARFLIGHT = bool (*)(SEntity* entity, const Complexid& target);
extern PFN_MOVEHASCLEARFLIGHT g_pfnMoveHasClearFlight;
// A building site whose work has not started (the OnBuild controller's
// test).
bool MoveIsSiteNotStarted(const SEntity* entity);

// The Move controller's number in its container.
inline constexpr BYTE kMoveControllerNumber = 3;
// The parts of every controller of the container (numbered 0 to 27) that
// wait for a Move part are saved with it.
inline constexpr BYTE kMoveWaiterControllers = 28;
// A part of another controller that waited for a Move part (or for its
// Follow thinker) when the game was saved: its controller's number in the
// container and its entity.
struct SMoveWaiter {
  BYTE controller = 0;
  EntityId id;
};
// The waiters of one entity's part or Follow thinker, in their order.
struct SMoveLoadedWaits {
  EntityId entity;
  bool follow = false;
  std::vector<SMoveWaiter> waiters;
};
// The most waiters one thinker's record names.
inline constexpr WORD kMoveMaxSavedWaiters = 1000;

// The anchoring byte of a Move part. The parts whose byte is set are
// counted (over every part alive), so that while none is, whether an entity
// is anchored is answered without a look at its part.
class MoveAnchorByte {
 public:
  MoveAnchorByte() = default;
  MoveAnchorByte(const MoveAnchorByte&) = delete;
  MoveAnchorByte& operator=(const MoveAnchorByte&) = delete;
  ~MoveAnchorByte() { Set(0); }
  MoveAnchorByte& operator=(BYTE value) {
    Set(value);
    return *this;
  }
  operator BYTE() const { return m_ucValue; }
  // The parts alive whose byte is not 0.
  static LONG CountSet() { return s_iSet; }

 private:
  void Set(BYTE value) {
    s_iSet += (value != 0 ? 1 : 0) - (m_ucValue != 0 ? 1 : 0);
    m_ucValue = value;
  }
  BYTE m_ucValue = 0;
  static inline LONG s_iSet = 0;
};

class MoveTarget : public CAttributeTarget {
 public:
  explicit MoveTarget(CAttributePart* ownerPart) : CAttributeTarget("MoveTarget", ownerPart) {}
  void Dump(std::string& text) const override;
  // The base record, then MinRange and MaxRange (a move in progress keeps
  // its ranges over a load).
  void Serialize(CWorldStream& stream) override;
  // The target entity is going away: see the source.
  void Clear() override;

  float MinRange = 0.0f;
  float MaxRange = 0.0f;
};

class MovePart : public CAttributePart {
 public:
  // Idle, with an empty target, the speed from the shell and an idle Follow
  // thinker on the controller's follow control.
  MovePart(SEntity* entity, AttributeControl* controller, const void* shell);
  ~MovePart() override;

  // The part record (with the target and its ranges), the anchored byte,
  // then the state a move in progress continues from (docs/formats-saves.md).
  void SerializePart(CWorldStream& stream) override;
  // One step of the move machine.
  void Step() override;
  void Dump(std::string& text) const override;
  MoveTarget* GetMoveTarget() const { return static_cast<MoveTarget*>(m_pTarget); }
  const MoveShell* GetShell() const { return static_cast<const MoveShell*>(m_pShell); }
  CAttackPath* GetPath();
  const CAttackPath* GetPathIfAny() const { return m_pPath.get(); }

  // The move machine (MoveMachine.cpp).
  void GotoTarget(const Complexid& target, BYTE type, DWORD moveFlags, const CAttackPath* pathHint, float minRange,
                  float maxRange);
  void Stop();
  void FinishMove();
  void LeaveMove();
  // Stands, pushable by others: state 4 with an empty passive target.
  void StandPassive();
  // Refused (false) for an angle outside -360 .. 360 without a position.
  bool SetStopDirection(const Complexid* stopTarget, float angle);
  void ClearStopDirection();
  void Teleport(const Complexid& target, bool free);
  void ChangeLayer(BYTE layer);
  void FlightStep();
  bool InRange();
  bool AdvanceOnPath(BYTE mode);
  bool FindFreeCell(const MapPos* goal);
  void UpdatePosition();
  // The entity was placed: path object, centre offset, heights, saved
  // position.
  void OnPlaced();

  CThinker* GetFollow() const { return m_pFollow.get(); }

  // The fields the area steps read for every unit (anchoring and speed)
  // lie together, next to the part's state.
  MoveAnchorByte HoldPosition;
  BYTE PinCount = 0;
  // The speed modifier less 1 (the speed factor is Speed + 1).
  float Speed = 0.0f;
  float MoveSpeed = 0.0f;
  float ClimbFactor = 1.0f;
  // The path's centre break point (the goal the area record steers to),
  // steps since the last path request.
  float CenterBreakPoint[2] = {0.0f, 0.0f};
  DWORD NumPathSquare = 0;
  DWORD StepCount = 0;
  DWORD PathRequestFrame = 0;
  DWORD LastPositionFrame = 0;
  BYTE NeedFlightHeight = 0;
  float Desired = 0.0f;
  float ClimbStep = 0.0f;
  float FlightSpeedBase = 0.0f;
  DWORD FormationId = 0;
  DWORD PathFormationId = 0;
  // The formation link (kept by the formations; not saved).
  void* pFormation = nullptr;
  DWORD dwFormationUid = 0;
  // The followed entity.
  BYTE TargetIsMover = 0;
  MapPos MoverPos;
  EntityId MoverId;
  float TargetStart[2] = {0.0f, 0.0f};
  DWORD FollowFlags = 0;
  float CenterOffset = 0.0f;
  DWORD UpdateCount = 0;
  MapPos SavedPos;
  Complexid AttackDestination;
  BYTE GoOnAfterFight = 0;
  BYTE StopDirValid = 0;
  Complexid StopTarget;
  float StopAngle = kMoveNoStopAngle;
  BYTE Hurry = 0;
  DWORD NumPathFinding = 0;
  DWORD WaitCountdown = 0;
  float MoveSpeed2 = 0.0f;
  // The flag byte of the path record the area steps read for braking.
  BYTE PathFlag = 0;

 private:
  void ThinkPathFinding();
  void ThinkCheckPath();
  void ThinkMoving();
  void ThinkInverseMoving();
  void ThinkPassiveMoving();
  // The route passes through a host (a tunnel, a transport): the Garrison
  // controller takes the entity in with the way up to the host and the way
  // on from it; a host that refuses ends the move in front of it.
  void EnterBlockingHost(SEntity* host);
  void SleepUnreachable();
  void StepTaken();
  // The sleep and stepping order of the part and its Follow thinker and
  // the entity's area record (MoveSave.cpp).
  void SerializeContinuation(CWorldStream& stream);
  // Reads the record ahead from a copy of the stream and refuses
  // (0x80048811) a frame after the save's, a wait past the frame range, a
  // flag byte above 1, a stop angle outside -360 .. 360 (but the one for
  // none), the counts and area values the reading refuses; a cut record
  // gives 0x80048005. Nothing of the part changes.
  void CheckRecord(const CWorldStream& stream) const;
  bool TargetIsLiveMover() const;
  AreaEntity* Area() const;

  std::unique_ptr<CAttackPath> m_pPath;
  std::unique_ptr<CThinker> m_pFollow;
};

class CAMove : public AttributeControl {
 public:
  enum : BYTE {
    eThinkPathFinding,
    eThinkCheckPath,
    eThinkMoving,
    eThinkInverseMoving,
    eThinkPassiveMoving,
    eThinkArrived,
    kStateCount
  };

  explicit CAMove(AttributeContainer* container);
  ~CAMove() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // The follow control, the awake parts, then the flight-height list.
  void Think() override;
  // A MovePart for types with a move shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  // The part's record; a loaded anchored entity is anchored again.
  void SerializeEntityData(SEntity* entity, CWorldStream& stream) override;
  // The block of the parts (MoveSave.cpp). Saving, the order in which the
  // parts, their Follow thinkers and the areas step is taken first; a
  // loaded block puts that order back once every part is read.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override;
  // The order of a block being saved or loaded (null outside one).
  SMoveBlockOrder* GetBlockOrder() const { return m_pBlockOrder; }
  // The parts that waited for a loaded part or Follow thinker wait again,
  // in their saved order: those read so far once the block is read, and
  // all of them again once every block is (a part read after this block
  // comes back acting: its thinker record names no awaited thinker).
  void RestoreLoadedWaits();
  void OnBlocksLoaded() override;
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  static const char* GetTypeName(BYTE type);

  // The entity's part of this controller (the area steps ask for it for
  // every pair of neighbours: kept inline).
  MovePart* GetMovePart(const SEntity* entity) const {
    if (entity == nullptr) return nullptr;
    auto* part = static_cast<MovePart*>(entity->apData[ED_MOVE]);
    return part != nullptr && part->GetControl() == this ? part : nullptr;
  }
  ThinkerControl* GetFollowControl() const { return m_pFollowControl.get(); }
  // With the debug centre: the pages "Move" and "Formation".
  CDebugNode* GetPathPage() const { return m_pPathPage; }
  CDebugNode* GetFormationPage() const { return m_pFormationPage; }
  CEntityList& GetFlightHeightList() { return m_ecFlightHeight; }

  // Starting and stopping moves (MoveController.cpp).
  bool MoveTo(SEntity* entity, const Complexid& target, DWORD type, DWORD moveFlags, const CAttackPath* pathHint,
              float minRange, float maxRange);
  bool MoveToHost(SEntity* entity, SEntity* host, DWORD moveFlags, const CAttackPath* pathHint);
  void Stop(SEntity* entity);
  void Break(SEntity* entity);
  void Halt(SEntity* entity);
  void StopForCommand(SEntity* entity);
  void SetStopDirection(SEntity* entity, const Complexid* stopTarget, float angle);
  // Asked for every pair of neighbouring units (kept inline): while no part
  // is anchored, nothing of the entity is read; else the byte first, which
  // is mostly clear, then whether the part is this controller's.
  bool IsAnchored(const SEntity* entity) const {
    if (entity == nullptr || MoveAnchorByte::CountSet() == 0) return false;
    const auto* part = static_cast<const MovePart*>(entity->apData[ED_MOVE]);
    return part != nullptr && part->HoldPosition != 0 && part->GetControl() == this;
  }
  void SetAnchored(SEntity* entity, bool anchored);
  void Pin(SEntity* entity);
  void Unpin(SEntity* entity);
  bool IsPinned(const SEntity* entity) const;
  void SetFlightHeight(SEntity* entity, float height, float climbStep);
  void ChangeLayer(SEntity* entity, BYTE layer);
  void ResetLayer(SEntity* entity);
  bool FindFreeCell(SEntity* entity);
  void Replan(SEntity* entity);
  void ReenterState(SEntity* entity);
  void SaveMapPos(SEntity* entity);
  void UpdateCenterOffset(SEntity* entity);
  // Formations (FormationMove.cpp). A group for the live entities of the
  // list, laid out towards the target with the order's kind, flags and
  // stop direction (none: null); null when no entity of the list lives.
  FormationGroup* BuildFormation(const CEntityRefArray& entities, const Complexid& target, BYTE kind, DWORD flags,
                                 const float* stopDirection);
  // The formation starts the entity towards its slot; when it does, the
  // part records the formation (its id, or 2 while the formation follows a
  // leader) and links it. False without a part or formation.
  bool SetFormation(SEntity* entity, FormationGroup* formation);
  // The order's step of each member: SetFormation.
  bool GotoFormationTarget(SEntity* entity, FormationGroup* formation) { return SetFormation(entity, formation); }
  void SetFormationLink(SEntity* entity, FormationGroup* formation);
  // The linked formation while its id still names it, else null.
  FormationGroup* GetFormation(const SEntity* entity) const;
  // Clears the link of every member that still points at the formation,
  // then destroys it.
  void DeleteFormation(FormationGroup* formation);
  // A link whose formation is gone is cleared.
  void ClearFormationSlot(SEntity* entity);

  // The movement queries (MoveQueries.cpp); each answers the neutral value
  // for an entity without a part.
  // (Speed + 1) x the part's move speed x the climb factor.
  float GetSpeed(const SEntity* entity) const;
  float GetHalfSpeed(const SEntity* entity) const { return GetSpeed(entity) * 0.5f; }
  // 33.333332 / speed, 999990.0 at speed 0.
  float GetFrameTime(const SEntity* entity) const;
  float GetSpeedFactor(const SEntity* entity) const;
  void AddSpeed(SEntity* entity, float amount);
  void SubSpeed(SEntity* entity, float amount);
  void SetMoveSpeed(SEntity* entity, float value);
  void SetMoveSpeed2(SEntity* entity, float value);
  float GetMoveSpeed2(const SEntity* entity) const;
  bool IsHurrying(const SEntity* entity) const;
  bool GetPathFlag(const SEntity* entity) const;
  // The part's thinker is in ACTION.
  bool IsMoving(const SEntity* entity) const;
  // Moving and still heading for its own goal: a passive move (pushed
  // aside) or an arrival is not on the way.
  bool IsOnTheWay(const SEntity* entity) const;
  bool IsIdle(const SEntity* entity) const;
  bool IsSleeping(const SEntity* entity) const;
  bool IsPassive(const SEntity* entity) const;
  // The move type, and whether the entity has a part.
  BYTE GetMoveType(const SEntity* entity, bool* hasPart = nullptr) const;
  bool IsClearingSite(const SEntity* entity) const;
  bool HasOrderFlag(const SEntity* entity) const;
  bool ReportsFinish(const SEntity* entity) const;
  bool HasMoveFlags(const SEntity* entity, DWORD mask) const;
  bool IsAreaDone(const SEntity* entity) const;
  bool HasMovedRecently(const SEntity* entity) const;
  DWORD GetLastUpdateFrame(const SEntity* entity) const;
  DWORD GetLastUpdateTime(const SEntity* entity) const;
  float GetAreaSpeedSquared(const SEntity* entity) const;
  // While moving: the Area data's velocity (x, y, 0); else zero.
  void GetAreaVelocity(Vec3* out, const SEntity* entity) const;
  DWORD GetAreaBlockedFrames(const SEntity* entity) const;
  bool IsAdjustingHeight(const SEntity* entity) const;
  bool IsAtFlightHeight(const SEntity* entity) const { return !IsAdjustingHeight(entity); }
  void GetSavedMapPos(MapPos* out, const SEntity* other) const;
  float GetMaxRange(const SEntity* entity) const;
  const Complexid* GetTarget(const SEntity* entity) const;
  const Complexid* GetAttackDestination(const SEntity* entity) const;
  bool CanMoveWithoutTurning(const SEntity* entity) const;
  void SetFollowIdle(SEntity* entity);
  bool GoesOnAfterFight(const SEntity* entity) const;
  // The formation link is kept by the formation code: false without one.
  bool FormationLeaderFlag(const SEntity* entity) const;
  bool IsFollowWaiting(const SEntity* entity) const;
  bool CanShareFormation(const SEntity* entity, const SEntity* other) const;
  void SetFormationId(SEntity* entity, DWORD value);
  DWORD GetFormationId(const SEntity* entity) const;
  void SetPathFormationId(SEntity* entity, DWORD value);
  bool SamePathFormation(const SEntity* entity, const SEntity* other) const;
  const MoveShell* GetShell(const SEntity* entity) const;
  void SetNotMoving(SEntity* entity);
  void ClearFormation(SEntity* entity);

 private:
  friend class MovePart;
  void RegisterHeld(SEntity* entity);
  void UnregisterHeld(SEntity* entity);

  std::unique_ptr<ThinkerControl> m_pFollowControl;
  CEntityList m_ecFlightHeight;
  SMoveBlockOrder* m_pBlockOrder = nullptr;
  std::vector<SMoveLoadedWaits> m_LoadedWaits;
  CDebugNode* m_pPathPage = nullptr;
  CDebugNode* m_pFormationPage = nullptr;
};
extern CAMove* g_pCAMove;
