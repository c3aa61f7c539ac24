// The move machine of a MovePart: starting a move, the six states, following
// the path through the area record, moving back, standing passively,
// arriving and leaving the move, and the placing steps (teleport, layer
// change, flight height, free cell).
#include <bit>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/worldgrid/OnWorld.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// Bit of dwFlags2: the entity moves under an order.
constexpr DWORD kMoveOrderedFlag2 = 0x8000;
// Bit of dwFlagsExtra: the entity's footprint is registered again when it
// stops.
constexpr DWORD kMoveReregisterExtra = 0x2000;
constexpr DWORD kMoveUnreachableSleep = 30;
constexpr DWORD kMoveFollowSleep = 10;
constexpr float kMovePathRange = 20.0f;
// The handlers that may run in one step when each changes the state.
constexpr int kMoveHandlersPerStep = 6;

DWORD MoveFrame() { return XxxGetGameServerFrame(); }

// The map grid's cell origin of the entity's map.
void MoveGridOrigin(const MapPos& pos, LONG* x, LONG* y) {
  // Both outputs are written on every path: without world access, a grid or grid info the origin
  // is 0, 0, and map-local and global cells then coincide.
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  CMapGrid* grid = pos.GetMapGrid();
  if (access != nullptr && grid != nullptr && access->GetMapGridInfo(grid, &info)) {
    *x = info.originX;
    *y = info.originY;
    return;
  }
  *x = 0;
  *y = 0;
}

// The cell a float coordinate lies in (rounded after the floor tolerance).
LONG MoveCellOf(float v) { return XxxFloatToInt(v - 0.4995112f); }

}  // namespace

// ---- the part -------------------------------------------------------------------

MovePart::MovePart(SEntity* entity, AttributeControl* controller, const void* shell)
    : CAttributePart(entity, controller, shell) {
  m_pTarget = new MoveTarget(this);
  const MoveShell* moveShell = GetShell();
  // Without a shell the speed is 0, which also makes the flight speed base 0; FlightStep then
  // jumps to the wanted height unless ClimbStep is set.
  MoveSpeed = moveShell != nullptr ? moveShell->fPathUnitPerFrame : 0.0f;
  FlightSpeedBase = MoveSpeed;
  auto* move = static_cast<CAMove*>(controller);
  // The follow thinker is separate from the part's own state, so it can sleep and wake while the
  // move itself is idle. FinishMove puts it to sleep after arriving at a moving target.
  m_pFollow = std::make_unique<CEntityThinker>(move != nullptr ? move->GetFollowControl() : nullptr, entity);
  m_pFollow->SetIdle();
  SetIdle();
}

MovePart::~MovePart() = default;

// The path is created on first use, so callers never get null. OnPlaced replaces the object, so a
// pointer taken before that call must not be kept.
CAttackPath* MovePart::GetPath() {
  if (m_pPath == nullptr) m_pPath = std::make_unique<CAttackPath>(m_pEntity);
  return m_pPath.get();
}

AreaEntity* MovePart::Area() const { return AArea::GetRecord(m_pEntity); }

// Needs both the id stored by GotoTarget to resolve and the flag set there; a mover that has since
// disappeared makes this false although the flag is still set.
bool MovePart::TargetIsLiveMover() const {
  const SEntity* mover = MoverId.Resolve();
  return mover != nullptr && TargetIsMover != 0;
}

void MovePart::OnPlaced() {
  SEntity* e = m_pEntity;
  m_pPath = std::make_unique<CAttackPath>(e);
  // Measured on x alone but subtracted from both axes in UpdatePosition and FindFreeCell, so those
  // conversions rely on the centre being equally far from the corner in x and y.
  CenterOffset = e->fpCenterPos.x - e->fpPos.x;
  // The placement has put the entity on its ground (a level's own height
  // included): that height is the one the flight height starts from.
  Desired = e->fpCenterPos.z;
  SavedPos = e->mpPos;
  FormationId = 1;
}

// ---- starting -----------------------------------------------------------------------

void MovePart::GotoTarget(const Complexid& target, BYTE type, DWORD moveFlags, const CAttackPath* pathHint,
                          float minRange, float maxRange) {
  // Starts a move by recording the target, resetting the counters and choosing the first state;
  // the walking itself happens in later calls of Step. Teleport types are done at once and end any
  // move still running.
  SEntity* e = m_pEntity;
  if (type == eTypeTeleport || type == eTypeTeleportFree) {
    Teleport(target, type == eTypeTeleportFree);
    Stop();
    return;
  }
  MoveTarget* mt = GetMoveTarget();
  mt->SetTarget(&target, type, moveFlags, nullptr);
  mt->MinRange = minRange;
  mt->MaxRange = maxRange;
  const bool playerCommand = g_pACommand != nullptr && g_pACommand->IsHeadPlayerCommand(e);
  // The destination is kept apart from the move target, so it outlasts the changes made to the
  // latter. GoOnAfterFight becomes 1 only for a move that is not flagged as ordered.
  if (playerCommand && (moveFlags & kMoveFlagReportFinish) != 0) {
    AttackDestination = target;
    GoOnAfterFight = (moveFlags & kMoveFlagOrdered) == 0 ? 1 : 0;
  }
  NumPathSquare = 0;
  StepCount = 0;
  NumPathFinding = 0;
  pFormation = nullptr;
  dwFormationUid = 0;
  // Despite its name this is the target's position, not the mover's. It also stands in for the
  // mover's position below when there is no area record.
  const Vec3 start = target.GetWorldPos();
  TargetStart[0] = start.x;
  TargetStart[1] = start.y;
  SEntity* targetEntity = target.kind == Complexid::KIND_ENTITY ? target.GetEntity() : nullptr;
  const bool mover = targetEntity != nullptr && targetEntity->apData[ED_MOVE] != nullptr;
  TargetIsMover = mover ? 1 : 0;
  // This snapshot is what ThinkMoving compares with the target's current position to decide
  // whether the path has gone stale.
  if (mover) MoverPos = targetEntity->mpPos;
  if ((moveFlags & kMoveFlagOrdered) != 0)
    e->dwFlags2 |= kMoveOrderedFlag2;
  else
    e->dwFlags2 &= ~kMoveOrderedFlag2;
  if (g_pAArea != nullptr) g_pAArea->Unlock(e);
  // The counterpart is the Register call in LeaveMove and SleepUnreachable, which is made only for
  // entities carrying kMoveReregisterExtra.
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Unregister(e);
  if (g_pCATrack != nullptr) g_pCATrack->Activate(e);
  CAttackPath* path = GetPath();
  path->Reset();
  // A stop direction left from an earlier move must not turn the entity at the end of this one. A
  // caller that wants one therefore has to set it after GotoTarget.
  ClearStopDirection();
  // Three ways to begin: a path hint skips the search and goes straight to checking, a target
  // closer than minRange makes the entity back off, and everything else starts with a search.
  if (pathHint != nullptr) {
    StepCount = 0;
    path->Request(e, target, pathHint, 0.0f);
    SetActionState(CAMove::eThinkCheckPath);
  } else if (mt->TargetRange(e) < minRange) {
    AreaEntity* area = Area();
    float px = area != nullptr ? area->Position[0] : start.x;
    const float py = area != nullptr ? area->Position[1] : start.y;
    px += 0.00001f;
    const Vec3 to = targetEntity != nullptr ? targetEntity->fpCenterPos : start;
    float dx = to.x - px;
    float dy = to.y - py;
    const float length = RoughBitSqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
    // The goal lies minRange away from the mover's present position, pointing away from the
    // target. With the mover at 10, 0, the target at 12, 0 and minRange 5, the direction is 1, 0
    // and the goal about 5, 0.
    if (area != nullptr) area->SetGoal(px - minRange * dx, py - minRange * dy, moveFlags, 0.0f, 0.0f);
    SetActionState(CAMove::eThinkInverseMoving);
  } else {
    SetActionState(CAMove::eThinkPathFinding);
  }
  CAMove* move = static_cast<CAMove*>(GetAttributeControl());
  // Hurry remembers whether the 1.5 is already added, keeping AddSpeed and SubSpeed paired: two
  // hurried moves in a row add it once, and the next unhurried one takes it off once.
  if ((moveFlags & kMoveFlagHurry) != 0) {
    if (Hurry == 0) {
      Hurry = 1;
      if (g_pAArea != nullptr) g_pAArea->SetTurnRate(e, 0.0f);
      move->AddSpeed(e, 1.5f);
    }
  } else if (Hurry != 0) {
    Hurry = 0;
    if (g_pAArea != nullptr) g_pAArea->ResetTurnRate(e);
    move->SubSpeed(e, 1.5f);
  }
  if (type == eTypeMultiCaster && g_pAArea != nullptr) g_pAArea->SetRadius(e, 0.5f);
  if (playerCommand) target.GetMapPos(&SavedPos);
  MoverId = mover ? targetEntity->Id : EntityId();
}

// ---- the state machine ----------------------------------------------------------------

void MovePart::Step() {
  // Without a target (standing passively aside) the part has nothing to do
  // and goes idle.
  if (m_ucActionState != CAMove::eThinkPassiveMoving && GetMoveTarget()->target.kind == Complexid::KIND_NONE) {
    SetIdle();
    return;
  }
  // Lets a chain of states finish in one step, such as search, check and moving for a fresh move.
  // It ends when the part goes idle or to sleep, and the limit of six stops handlers that keep
  // switching states among themselves.
  for (int i = 0; i < kMoveHandlersPerStep && GetState() == ACTION; ++i) {
    const BYTE state = m_ucActionState;
    const DWORD stateFrame = m_dwActionFrame;
    switch (state) {
      case CAMove::eThinkPathFinding: ThinkPathFinding(); break;
      case CAMove::eThinkCheckPath: ThinkCheckPath(); break;
      case CAMove::eThinkMoving: ThinkMoving(); break;
      case CAMove::eThinkInverseMoving: ThinkInverseMoving(); break;
      case CAMove::eThinkPassiveMoving: ThinkPassiveMoving(); break;
      case CAMove::eThinkArrived: FinishMove(); break;
      default: SetIdle(); break;
    }
    // Another handler runs only when this one changed the state.
    if (m_ucActionState == state && m_dwActionFrame == stateFrame) break;
    // FinishMove may already have started a passive stand; leaving here keeps that new state from
    // running until the next step.
    if (state == CAMove::eThinkArrived) break;
  }
}

// Waits before the next attempt while the entity counts as standing. Callers leave
// eThinkPathFinding as the action state, so a new search is what follows the sleep.
void MovePart::SleepUnreachable() {
  if ((m_pEntity->dwFlagsExtra & kMoveReregisterExtra) != 0 && g_pCASquareBase != nullptr)
    g_pCASquareBase->Register(m_pEntity);
  ReleaseWaiters(1);
  Sleep(kMoveUnreachableSleep);
}

// Requests a path and sorts out the cases in which there is nothing to walk: already there, no way
// found, or a follower that has to wait. All other results go on to ThinkCheckPath.
void MovePart::ThinkPathFinding() {
  SEntity* e = m_pEntity;
  if (AreaEntity* area = Area()) area->SetIdle();
  // The frame of this request is the base for the age of the path and for the 30-frame rhythm of
  // the mover check in ThinkMoving.
  PathRequestFrame = MoveFrame();
  NumPathSquare = 0;
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Unregister(e);
  MoveTarget* mt = GetMoveTarget();
  CAttackPath* path = GetPath();
  path->Request(e, mt->target, nullptr, kMovePathRange);
  ++NumPathFinding;
  const LONG count = path->GetPointCount();
  if (!mt->target.IsLiveEntity()) {
    bool here = false;
    // A single point on the entity's own cell means it is already there. That reading is not used
    // for a move that wants a free cell at its end, nor when FormationId is other than 1.
    if (count == 1 && FormationId == 1 && (mt->flags & kMoveFlagFreeCellAtEnd) == 0) {
      const SPathPoint& point = path->GetPoints()[0];
      here = point.x == e->mpPos.sp.x && point.y == e->mpPos.sp.y;
    }
    if (count == 0 || here) {
      const BYTE type = mt->type;
      // For these types, being there already or finding no path counts as arrival. A formation
      // move qualifies only within 1 unit of its target, and other types sleep and search again.
      if (type == eTypeBackToFormPos || type == eTypeBuildClearSite || type == eTypeMoveCommand ||
          (type == eTypeFormation && mt->TargetRange(e) <= 1.0f)) {
        SetActionState(CAMove::eThinkArrived);
      } else {
        SleepUnreachable();
      }
      return;
    }
  }
  // A follower stays on its target: with fewer than two points it just sleeps, without registering
  // the footprint or releasing waiters as SleepUnreachable does.
  if (mt->type == eTypeFollow && count < 2) {
    Sleep(kMoveUnreachableSleep);
    return;
  }
  // An ordered attack without a way ends, and the move with it.
  if (count < 2 && CAAttack::IsOrderedAttack(e)) {
    CAAttack::StopAttack(e);
    Stop();
    return;
  }
  SetActionState(CAMove::eThinkCheckPath);
}

// Decides whether the path can be walked. A blocking host takes over the move, a breakpoint found
// by AdvanceOnPath starts the walk, and anything else leads to a pause and another search.
void MovePart::ThinkCheckPath() {
  CAttackPath* path = GetPath();
  if (SEntity* host = path->GetBlocker()) {
    EnterBlockingHost(host);
    return;
  }
  if (AdvanceOnPath(1)) {
    SetActionState(CAMove::eThinkMoving);
    return;
  }
  // The state is changed before the sleep, so that waking leads to a new search and not to another
  // check of the same path.
  SetActionState(CAMove::eThinkPathFinding);
  SleepUnreachable();
}

// Hands the rest of the move to the garrison controller, which receives the path in two pieces
// plus the original target, flags and ranges for going on afterwards.
void MovePart::EnterBlockingHost(SEntity* host) {
  SEntity* e = m_pEntity;
  MoveTarget* mt = GetMoveTarget();
  // The way up to the host and the way on from it; the pieces are the
  // garrison order's own copies.
  CAttackPath wayIn(e);
  CAttackPath wayOut(e);
  GetPath()->SplitAtBlocker(wayIn, wayOut);
  // A copy, because its address goes into the order and mt may receive another target while that
  // order is being set up.
  const Complexid target = mt->target;
  const bool hostIsTarget = target.kind == Complexid::KIND_ENTITY && target.GetEntity() == host;
  // FinishMove ends the move command when it sees the report flag, so the approach to the host
  // must not carry it: reaching the entrance is not the end of the journey.
  const DWORD approachFlags = mt->flags & ~kMoveFlagReportFinish;
  const bool started =
      g_pCAGarrison != nullptr &&
      g_pCAGarrison->EnterHost(e, host, kGarrisonKindTunnel, 0, approachFlags, hostIsTarget ? nullptr : &target, &wayIn,
                               &wayOut, std::bit_cast<DWORD>(mt->MinRange), std::bit_cast<DWORD>(mt->MaxRange));
  // A host that refuses ends the move in front of it.
  if (!started) Stop();
}

// Follows the area record while it walks and reacts when it halts. The range check comes first, so
// an entity in range arrives whatever its record is doing; after that the split is between a
// record that is moving and one that is stopping.
void MovePart::ThinkMoving() {
  SEntity* e = m_pEntity;
  AreaEntity* area = Area();
  if (WaitCountdown > 0) --WaitCountdown;
  if (InRange() && m_ucActionState != CAMove::eThinkPassiveMoving) {
    SetActionState(CAMove::eThinkArrived);
    return;
  }
  if (area == nullptr) {
    Stop();
    return;
  }
  const DWORD now = MoveFrame();
  // The goal was set in this very frame, so the record's halt or progress still belongs to the
  // previous goal and is not judged yet.
  if (area->dwGoalFrame == now) return;
  MoveTarget* mt = GetMoveTarget();
  CAttackPath* path = GetPath();
  if (area->NumStopping == 0) {
    UpdatePosition();
    // A walk that starts again (no position update in the frame before)
    // shows the entity to those it is revealed to.
    if (now - LastPositionFrame != 1 && g_pCASight != nullptr) g_pCASight->UpdateReveal(e);
    LastPositionFrame = now;
    // A long route is searched afresh after a while: both more than 60 cells walked since the last
    // search and more than 140 points are needed, so 61 cells on a 150-point path trigger it.
    if (NumPathSquare > 60 && path->GetPointCount() > 140) SetActionState(CAMove::eThinkPathFinding);
    // With a request at frame 100 the first check falls on frame 129, then 159 and so on. A target
    // that has moved causes a new search if it is within 10 units, or else once the path is older
    // than 120 frames, which on this rhythm is first met at an age of 149.
    if (TargetIsMover != 0 && (now - PathRequestFrame + 1) % 30 == 0) {
      SEntity* mover = mt->GetTargetEntity();
      if (mover != nullptr && !mover->mpPos.Equals(MoverPos) &&
          (EntityOutlineDistance(e, mover, false) <= 10.0f || now - PathRequestFrame > 120)) {
        MoverPos = mover->mpPos;
        SetActionState(CAMove::eThinkPathFinding);
      }
    }
    return;
  }
  // Frames since the last position update. The rest of this method uses it as a clock, with
  // remainders spreading the retries over different frames of a halt.
  const DWORD b = now - LastPositionFrame;
  if (area->ucState == eArrived) {
    // The record reached its goal but InRange did not hold. It still counts as arrival at the last
    // breakpoint, on a formation stop, or for FormationId above 5 after more than 30 frames of
    // halt within 7 units.
    if (path->m_bFinalBreakpoint != 0 || area->FormationStop != 0 ||
        (FormationId > 5 && b > 30 && mt->TargetRange(e) < 7.0f)) {
      SetActionState(CAMove::eThinkArrived);
      return;
    }
    // An attacker or builder that halts short searches again on the first frame of the halt; if it
    // is still halted 25 frames after its last position update, it gives up both the job and the
    // move.
    if (mt->type == eTypeAttack || mt->type == eTypeBuild) {
      if (b == 1) {
        SetActionState(CAMove::eThinkPathFinding);
        return;
      }
      if (b % 25 == 0) {
        if (g_pCABuild != nullptr) g_pCABuild->StopBuild(e);
        CAAttack::StopAttack(e);
        Stop();
        return;
      }
    }
    // New searches come at 10, 80, 150 and so on frames of halt.
    if (FormationId == 1 && b % 70 == 10) {
      SetActionState(CAMove::eThinkPathFinding);
      return;
    }
    if (b % 10 == 4) area->StartAction();
    if (area->IsEvadeBlocked() && b == 1) {
      SetActionState(CAMove::eThinkPathFinding);
      return;
    }
    // Frames 1 to 4 of the halt try the next breakpoint with mode 2; after that mode 4 gets a try
    // every 20 frames.
    if (b < 5) AdvanceOnPath(2);
    if (b % 20 == 0) AdvanceOnPath(4);
    return;
  }
  if (area->IsEvadeBlocked() && b == 1) {
    SetActionState(CAMove::eThinkPathFinding);
    return;
  }
  SEntity* targetEntity = mt->GetTargetEntity();
  if (TargetIsMover != 0 && targetEntity != nullptr && path->m_bFinalBreakpoint != 0 && path->m_bSuccess != 0) {
    CAMove* move = static_cast<CAMove*>(GetAttributeControl());
    // Comparing the squares gives the same order as comparing the speeds. Only a target slower
    // than the mover is headed for directly, with MaxRange as the distance to keep.
    if (move->GetAreaSpeedSquared(targetEntity) < move->GetAreaSpeedSquared(e))
      area->SetGoal(targetEntity->fpCenterPos.x, targetEntity->fpCenterPos.y, mt->flags, 0.0f, mt->MaxRange);
  }
  // First reached after 34 frames without progress. The attack and the ordered flag are dropped,
  // but the move itself goes on.
  if (b % 35 == 34) {
    CAAttack::StopAttack(e);
    e->dwFlags2 &= ~kMoveOrderedFlag2;
  }
  // Runs at 1, 31, 61 and so on frames of halt. Mode 4 is tried only when mode 0 finds no new
  // breakpoint, and a new search follows only when both fail.
  if (b % 30 == 1 && !AdvanceOnPath(0) && !AdvanceOnPath(4)) SetActionState(CAMove::eThinkPathFinding);
}

// Backing off has no range test: it ends when the record comes to rest or has been stopping for
// more than 30 steps, wherever that leaves the entity.
void MovePart::ThinkInverseMoving() {
  AreaEntity* area = Area();
  if (area == nullptr) {
    Stop();
    return;
  }
  if (area->ucState == eIdle || area->ucState == eArrived || area->NumStopping > 30) {
    SetActionState(CAMove::eThinkArrived);
    return;
  }
  if (area->NumStopping == 0) {
    LastPositionFrame = MoveFrame();
    UpdatePosition();
  }
}

void MovePart::ThinkPassiveMoving() {
  AreaEntity* area = Area();
  if (area == nullptr) {
    Stop();
    return;
  }
  // As an inverse move: a record that came to rest (idle, arrived, or
  // stopped for more than 30 steps) ends the passive move.
  if (area->ucState == eIdle || area->ucState == eArrived || area->NumStopping > 30) {
    SetActionState(CAMove::eThinkArrived);
    return;
  }
  if (area->NumStopping != 0) return;
  LastPositionFrame = MoveFrame();
  UpdatePosition();
  MoveTarget* mt = GetMoveTarget();
  SEntity* targetEntity = mt->GetTargetEntity();
  // StandPassive clears the target, so a stand it started normally ends here; what follows applies
  // only when the passive entity has a target that can move.
  if (targetEntity == nullptr || targetEntity->apData[ED_MOVE] == nullptr) return;
  mt->MaxRange = 7.0f;
  // With the maximum just set to 7, the entity goes on standing while the target is nearer than
  // that. Beyond it, the entity searches a path again, or stops if the target is in another world.
  if (InRange()) return;
  if (targetEntity->pWorldPlace != m_pEntity->pWorldPlace)
    Stop();
  else
    SetActionState(CAMove::eThinkPathFinding);
}

// ---- arriving and leaving -----------------------------------------------------------------

void MovePart::FinishMove() {
  // Carries out what arrival entails: facing, delivery, following, reporting and the final cell.
  // It then leaves the move, and the order matters because LeaveMove idles both the part and the
  // record.
  SEntity* e = m_pEntity;
  MoveTarget* mt = GetMoveTarget();
  SEntity* targetEntity = mt->GetTargetEntity();
  AreaEntity* area = Area();
  bool turnedToStop = false;
  // An entity target takes precedence over a stored stop direction. Only an attack turns towards
  // it here; other types just stop turning, and on layer 1 not even that.
  if (targetEntity != nullptr) {
    if (mt->type == eTypeAttack) {
      if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(e, targetEntity, 0);
    } else if (e->ucLayer != 1 && g_pCARotate != nullptr) {
      g_pCARotate->Stop(e);
    }
  } else if (StopDirValid != 0) {
    if (g_pCARotate != nullptr) {
      if (StopTarget.IsValid())
        g_pCARotate->RotateTo(e, StopTarget, 0);
      else
        g_pCARotate->SetDirection(e, StopAngle, 0);
    }
    ClearStopDirection();
    turnedToStop = true;
  } else if (e->ucLayer != 1 && g_pCARotate != nullptr) {
    g_pCARotate->Stop(e);
  }
  if (!turnedToStop && targetEntity != nullptr) {
    // A worker that arrives next to a friendly building that takes what it
    // carries delivers it.
    DeliverOnArrival(e, targetEntity);
    if (targetEntity->apData[ED_MOVE] != nullptr &&
        (mt->type == eTypeFormation || mt->type == eTypeRally || mt->type == eTypeFollow)) {
      if (area != nullptr) area->StopHere();
      if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(e, targetEntity, 0);
      FollowFlags = mt->flags;
      // Only an idle thinker is put to sleep, so arriving repeatedly at the same moving target
      // does not keep pushing its next run back.
      if (m_pFollow->GetState() == IDLE) m_pFollow->Sleep(kMoveFollowSleep);
    }
  }
  // Read once here because the flags are still needed after LeaveMove, when the target may be
  // cleared.
  const DWORD moveFlags = mt->flags;
  // Reaching a target that can still move is not the end of the command, since the entity may have
  // to go after it again; the commands are finished only for other targets.
  if ((moveFlags & kMoveFlagReportFinish) != 0 && !TargetIsLiveMover()) {
    if (g_pACommand != nullptr) g_pACommand->FinishMoveCommands(e);
    if (area != nullptr) area->StopHere();
  }
  if ((moveFlags & kMoveFlagFreeCellAtEnd) != 0) {
    const CAttackPath* path = GetPath();
    if (path->GetPointCount() > 0) {
      // The footprint goes to the end of the path rather than to where the entity stands.
      // LeaveMove skips its own FindFreeCell for the same flag, which would otherwise pull the
      // footprint back.
      MapPos end = MapPosFromPathPoint(path->GetPoints().back());
      if (end.IsValid()) FindFreeCell(&end);
    }
  }
  LeaveMove();
  // Has to follow LeaveMove: that call sets the part idle, and StandPassive puts it into an action
  // state again.
  if (e->ucLayer == 1 && (moveFlags & kMoveFlagFreeCellAtEnd) == 0)
    StandPassive();
  else
    mt->ClearTarget();
}

// The common end of arriving and stopping. It does nothing for an idle part, so a second call
// neither releases waiters nor registers the footprint twice.
void MovePart::LeaveMove() {
  if (GetState() == IDLE) return;
  SEntity* e = m_pEntity;
  const DWORD moveFlags = GetMoveTarget()->flags;
  m_ucActionState = CAMove::eThinkPathFinding;
  SetIdle();
  if (AreaEntity* area = Area()) {
    area->SetIdle();
    if (area->FormationStop == 0) {
      area->StopHere();
      FormationId = 0;
    }
  }
  if ((moveFlags & kMoveFlagFreeCellAtEnd) == 0) FindFreeCell(nullptr);
  // Follows the free cell search, so the entity is registered once its footprint has settled on
  // its final cell.
  if ((e->dwFlagsExtra & kMoveReregisterExtra) != 0 && g_pCASquareBase != nullptr) g_pCASquareBase->Register(e);
  e->dwFlags2 &= ~kMoveOrderedFlag2;
  CAAttack::WakeTargeting(e);
  if (g_pCASight != nullptr) g_pCASight->UpdateReveal(e);
  ReleaseWaiters(0);
}

// An action state without a target, which Step explicitly exempts from its rule of going idle when
// no target is set.
void MovePart::StandPassive() {
  MoveTarget* mt = GetMoveTarget();
  mt->ClearTarget();
  mt->type = eTypePassiveMove;
  mt->MinRange = 0.0f;
  mt->MaxRange = 0.0f;
  SetActionState(CAMove::eThinkPassiveMoving);
  // Standing passively lets a record at rest be pushed aside; its goal
  // stays the spot it comes back to.
  if (AreaEntity* area = Area(); area != nullptr && (area->ucState == eIdle || area->ucState == eArrived)) {
    // These resets keep the stand alive: ThinkPassiveMoving ends on an idle or arrived record or
    // on a stop count above 30, so old values would finish it at the next step. A record still in
    // motion is left as it is.
    area->fClosestApproach = 0.0f;
    area->NumStopping = 0;
    area->ucState = ePassiveMoving;
    if (area->pOwnerArea != nullptr) area->pOwnerArea->Activate();
  }
}

// Breaks a move off without the consequences of arrival: no delivery, no following and no finished
// command. On an idle part it has no effect, not even the passive stand for layer 1.
void MovePart::Stop() {
  if (GetState() == IDLE) return;
  SEntity* e = m_pEntity;
  if (g_pCARotate != nullptr) g_pCARotate->Stop(e);
  FormationId = 1;
  PathFormationId = 1;
  LeaveMove();
  if (e->ucLayer == 1 && e->pAreaEntity != nullptr)
    StandPassive();
  else
    GetMoveTarget()->ClearTarget();
}

// A valid target wins and the angle is then ignored. Otherwise angles from -360 to 360 inclusive
// are taken, and one outside is refused with the earlier direction left in place.
bool MovePart::SetStopDirection(const Complexid* stopTarget, float angle) {
  if (stopTarget != nullptr && stopTarget->IsValid()) {
    StopTarget = *stopTarget;
    StopAngle = kMoveNoStopAngle;
    StopDirValid = 1;
    return true;
  }
  if (angle < -360.0f || angle > 360.0f) return false;
  StopTarget.Clear();
  StopAngle = angle;
  StopDirValid = 1;
  return true;
}

void MovePart::ClearStopDirection() {
  StopDirValid = 0;
  StopTarget.Clear();
  StopAngle = kMoveNoStopAngle;
}

bool MovePart::InRange() {
  MoveTarget* mt = GetMoveTarget();
  const float range = mt->TargetRange(m_pEntity);
  // The lower bound belongs to the range and the upper does not: with 2 and 5, a distance of 2 is
  // in and 5 is out. A distance of exactly 0 is in range whatever the minimum.
  const bool inRange = range == 0.0f || (range >= mt->MinRange && range < mt->MaxRange);
  if (!inRange || (mt->flags & kMoveFlagClearFlight) == 0) return inRange;
  // With the clear-flight flag set and no test function installed, the entity is never in range.
  return g_pfnMoveHasClearFlight != nullptr && g_pfnMoveHasClearFlight(m_pEntity, mt->target);
}

// ---- following the path ---------------------------------------------------------------------

bool MovePart::AdvanceOnPath(BYTE mode) {
  // Asks the path for another breakpoint and makes it the record's goal. It returns true only if
  // the breakpoint index changed to a usable value; on false the record keeps its old goal, and
  // callers choose another mode or a new search.
  SEntity* e = m_pEntity;
  AreaEntity* area = Area();
  CAttackPath* path = GetPath();
  // The route's points have mostly left the cache since the entity's last
  // step: the ones the replan tries first load while the free cell is found.
  path->PrefetchReplan(mode);
  FindFreeCell(nullptr);
  const LONG before = path->m_iBreakpointIndex;
  path->Replan(e, mode);
  const LONG index = path->m_iBreakpointIndex;
  if (index == before || index < 0 || index > path->GetPointCount()) return false;
  const Vec3 at = path->m_Breakpoint.GetWorldPos();
  // The path size shifts the breakpoint's position on both axes, giving the point the record's
  // centre should head for.
  CenterBreakPoint[0] = at.x + path->m_fSize;
  CenterBreakPoint[1] = at.y + path->m_fSize;
  float goal[2] = {CenterBreakPoint[0], CenterBreakPoint[1]};
  float offset = 0.0f;
  MoveTarget* mt = GetMoveTarget();
  SEntity* targetEntity = mt->GetTargetEntity();
  // Fixed only at the last breakpoint and only if none was set, so a direction asked for
  // explicitly survives. Without a target entity it is the direction of the last stretch.
  if (path->m_bFinalBreakpoint != 0 && StopDirValid == 0) {
    if (targetEntity != nullptr) {
      SetStopDirection(&mt->target, 0.0f);
    } else {
      const Vec2 from = area != nullptr ? Vec2{area->Position[0], area->Position[1]} : Vec2{e->fpCenterPos.x, e->fpCenterPos.y};
      const Vec2 to{CenterBreakPoint[0] - from.x, CenterBreakPoint[1] - from.y};
      SetStopDirection(nullptr, Vec2Angle(&to));
    }
  }
  // Only a successful path at its last breakpoint justifies aiming at the exact target. A partial
  // path ends somewhere else, so its own breakpoint remains the goal.
  const bool whole = path->m_bFinalBreakpoint != 0 && path->m_bSuccess != 0;
  if (targetEntity != nullptr && !targetEntity->IsShelterWorld()) {
    if (whole) {
      goal[0] = targetEntity->fpCenterPos.x;
      goal[1] = targetEntity->fpCenterPos.y;
      const AreaEntity* theirs = AArea::GetRecord(targetEntity);
      // The goal is the target's centre, so both radii are added to turn the allowed gap into a
      // centre distance: a range of 3 with radii 1 and 0.5 gives 4.5.
      offset = mt->MaxRange + (theirs != nullptr ? theirs->Radius : 0.0f) + (area != nullptr ? area->Radius : 0.0f);
      // A site not yet started has no area record: its ground radius keeps
      // the builder at its edge.
      if (MoveIsSiteNotStarted(targetEntity) && targetEntity->pType != nullptr && targetEntity->pType->SquareBaseShell)
        offset += targetEntity->pType->SquareBaseShell->fGroundRadius;
    }
  } else if (targetEntity == nullptr && whole) {
    const Vec3 exact = mt->target.GetWorldPos();
    goal[0] = exact.x;
    goal[1] = exact.y;
  }
  if (g_pAArea != nullptr) {
    if (mt->type == eTypeAttack)
      g_pAArea->ClearAccelerations(e);
    else
      g_pAArea->InitAccelerations(e);
  }
  if (area != nullptr) area->SetGoal(goal[0], goal[1], mt->flags, 0.0f, offset);
  return true;
}

// Puts the footprint on a cell that can take the entity, near the given goal or near where it
// stands. False means that no cell was found or that the record or path finder is absent, and the
// footprint is then unchanged.
bool MovePart::FindFreeCell(const MapPos* goal) {
  SEntity* e = m_pEntity;
  AreaEntity* area = Area();
  if (area == nullptr) return false;
  MapPos at;
  if (goal != nullptr) {
    at = *goal;
  } else {
    at.eidMap = e->mpPos.eidMap;
    LONG ox = 0;
    LONG oy = 0;
    MoveGridOrigin(e->mpPos, &ox, &oy);
    // Goes from the global centre to the map-local corner: a centre at 105.5 with offset 0.5 and
    // origin 64 gives 41, which is then rounded to a cell.
    at.fp = {e->fpCenterPos.x - CenterOffset - static_cast<float>(ox), e->fpCenterPos.y - CenterOffset - static_cast<float>(oy),
             0.0f};
    at.CellFromFloatRound();
  }
  if (g_pPathFinder == nullptr) return false;
  // The cell itself comes first, then its four direct neighbours; diagonal cells are not tried.
  // The first that fits is taken, so this order decides between equals.
  static constexpr SHORT kSteps[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  bool found = false;
  MapPos cell = at;
  for (const auto& step : kSteps) {
    cell = at;
    cell.sp.x = static_cast<SHORT>(at.sp.x + step[0]);
    cell.sp.y = static_cast<SHORT>(at.sp.y + step[1]);
    if (g_pPathFinder->CanPlaceEntityNear(e, cell)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  // The footprint moves only when the cell differs from the one it
  // stands on.
  const auto* onMap = static_cast<const SOnMapData*>(e->apData[ED_ONMAP]);
  const bool placed = onMap != nullptr && onMap->iCellCount != 0;
  // The test of placed must come first, as it guards the access through onMap, which may be null.
  // Removal and placement are flushed together, so the grid goes from the old cell to the new one
  // in one update.
  if ((!placed || !cell.Equals(onMap->mpStored)) && g_pCASquareBase != nullptr) {
    g_pCASquareBase->RemoveFootprintNoFlush(e);
    g_pCASquareBase->PlaceFootprintNoFlush(e, cell);
    PendingGridUpdates::Flush();
  }
  return true;
}

// Copies the record's position to the entity, then renews the map position, cell and facing. The
// record leads during a move; the entity only follows it.
void MovePart::UpdatePosition() {
  SEntity* e = m_pEntity;
  AreaEntity* area = Area();
  if (area == nullptr) return;
  // The cell is noted before the placement changes the centre; the comparison further down needs
  // the old value to detect a step.
  const LONG oldX = MoveCellOf(e->fpCenterPos.x);
  const LONG oldY = MoveCellOf(e->fpCenterPos.y);
  const Vec3 place{area->Position[0] - CenterOffset, area->Position[1] - CenterOffset, e->fpPos.z};
  if (e->ucLayer == 1) {
    const float centreZ = e->fpCenterPos.z;
    CAOnWorld::PlaceEntity(e, {place.x, place.y, centreZ}, false, nullptr);
  } else {
    const float centreZ = e->fpCenterPos.z;
    const float posZ = e->fpPos.z;
    CAOnWorld::PlaceEntity(e, place, true, nullptr);
    if (NeedFlightHeight != 0) {
      // The placement has put the entity at the new ground height. That becomes the wanted height
      // and the old one is restored, so FlightStep covers the difference gradually: at height 2
      // over new ground of 3, the entity stays at 2 with 3 as its aim.
      Desired = e->fpCenterPos.z;
      e->fpCenterPos.z = centreZ;
      e->fpPos.z = posZ;
    }
  }
  // The map position follows the entity's position.
  LONG ox = 0;
  LONG oy = 0;
  MoveGridOrigin(e->mpPos, &ox, &oy);
  e->mpPos.fp = {e->fpPos.x - static_cast<float>(ox), e->fpPos.y - static_cast<float>(oy), e->fpPos.z};
  e->mpPos.CellFromFloatFloor();
  e->spPos = {static_cast<SHORT>(e->mpPos.sp.x + ox), static_cast<SHORT>(e->mpPos.sp.y + oy), 0};
  // Carried occupants came along with the placement (CAOnWorld::SetPosition).
  if (MoveCellOf(e->fpCenterPos.x) != oldX || MoveCellOf(e->fpCenterPos.y) != oldY) {
    // Called only on a change of cell, and after the map position is renewed, because StepTaken
    // can look for a free cell starting from that position.
    StepTaken();
    if (e->ucLayer == 1 && g_pCAMove != nullptr) g_pCAMove->SetFlightHeight(e, CAOnWorld::GetGroundHeight(e), 0.0f);
  }
  ++UpdateCount;
  // The facing follows the velocity at every second update. A record at rest has no direction to
  // give, and a layer 1 entity that is merely pushed aside keeps its facing.
  if (UpdateCount % 2 == 0 && (area->Speed[0] != 0.0f || area->Speed[1] != 0.0f) &&
      !(e->ucLayer == 1 && m_ucActionState == CAMove::eThinkPassiveMoving) && g_pCARotate != nullptr) {
    const Vec2 velocity{area->Speed[0], area->Speed[1]};
    g_pCARotate->SetDirection(e, Vec2Angle(&velocity), 0);
  }
}

// Counts a change of cell and decides whether it is time to look further along the path or to move
// the footprint.
void MovePart::StepTaken() {
  ++StepCount;
  ++NumPathSquare;
  ReleaseWaiters(2);
  const CAttackPath* path = GetPath();
  AreaEntity* area = Area();
  if (m_ucActionState != CAMove::eThinkPassiveMoving && path->m_bStraight == 0 && path->m_bFinalBreakpoint == 0 &&
      area != nullptr) {
    const float dx = area->Target[0] - area->Position[0];
    const float dy = area->Target[1] - area->Position[1];
    const float remaining = RoughBitSqrt(dx * dx + dy * dy) - area->MaxRange;
    // Replanning gets denser towards the goal: every 16th step far away, every second below 10
    // units, every step below 5. With 12 units to go and a MaxRange of 3, the remainder is 9 and
    // even steps replan.
    if (StepCount % 16 == 0 || (remaining < 10.0f && StepCount % 2 == 0) || remaining < 5.0f) AdvanceOnPath(0);
  }
  // Holds for steps 1, 7, 13 and so on, so the footprint trails the entity instead of moving at
  // each cell.
  if (StepCount % 6 == 1) FindFreeCell(nullptr);
}

// ---- placing -----------------------------------------------------------------------------------

void MovePart::Teleport(const Complexid& target, bool free) {
  // Works out the destination completely before touching the entity: an unusable target, or no
  // free cell when one is demanded, leaves it where it was.
  SEntity* e = m_pEntity;
  MapPos p;
  if (!target.GetMapPos(&p)) return;
  if (SEntity* targetEntity = target.kind == Complexid::KIND_ENTITY ? target.GetEntity() : nullptr) {
    if (g_pCASquareBase != nullptr) {
      // Positions are corners, so half the size difference centres the entity on its target: size
      // 2 on size 4 moves the corner by 1.
      p.fp.x += (static_cast<float>(g_pCASquareBase->GetSizeX(targetEntity)) -
                 static_cast<float>(g_pCASquareBase->GetSizeX(e))) * 0.5f;
      p.fp.y += (static_cast<float>(g_pCASquareBase->GetSizeY(targetEntity)) -
                 static_cast<float>(g_pCASquareBase->GetSizeY(e))) * 0.5f;
    }
    p.CellFromFloatRound();
  }
  if (free) {
    if (g_pPathFinder == nullptr) return;
    CShapeIterator it;
    it.InitAtMapPos(p, 16, const_cast<CGridShape*>(FindGridShape(0)));
    LONG ox = 0;
    LONG oy = 0;
    MoveGridOrigin(p, &ox, &oy);
    CellPos cell;
    bool found = false;
    while (it.Next(&cell)) {
      MapPos q = p;
      // The iterator yields global cells while a map position holds local ones, hence the
      // subtraction of the origin.
      q.sp = {static_cast<SHORT>(cell.x - ox), static_cast<SHORT>(cell.y - oy), 0};
      q.FloatFromCell();
      if (g_pPathFinder->CanPlaceEntity(e, q, false)) {
        p = q;
        found = true;
        break;
      }
    }
    if (!found) return;
  }
  // Area record and footprint are removed while the entity still has its old position, and are put
  // back below once the new one is set.
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(e);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprintNoFlush(e);
  p.sp.level = 0;
  p.FloatFromCell();
  // The map position and its global cell, then the entity stands on the
  // terrain of p's world.
  if (CWorldAttribute* world = GetMapPosWorld(p)) e->pWorldPlace = world;
  CAOnWorld::SetEntityPos(e, p);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprintNoFlush(e, p);
  if (g_pAArea != nullptr) g_pAArea->PlaceEntity(e, e->pType);
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(e);
}

// Takes the entity off the area and the grid under its old layer and puts it back under the new
// one, so the layer must change between the two halves.
void MovePart::ChangeLayer(BYTE layer) {
  SEntity* e = m_pEntity;
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprintNoFlush(e);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(e);
  e->ucLayer = layer;
  if (g_pAArea != nullptr) g_pAArea->PlaceEntity(e, e->pType);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprintNoFlush(e, e->mpPos);
  PendingGridUpdates::Flush();
  if (g_pCAMove != nullptr) g_pCAMove->SetFlightHeight(e, CAOnWorld::GetGroundHeight(e), 0.0f);
  // The current path was found for the previous layer, so a move with a valid target searches
  // again.
  if (GetState() == ACTION && GetMoveTarget()->target.IsValid()) SetActionState(CAMove::eThinkPathFinding);
}

// Moves the height one step towards Desired. During the climb only the centre height changes;
// fpPos.z follows when the aim is reached.
void MovePart::FlightStep() {
  SEntity* e = m_pEntity;
  const float d = Desired - e->fpCenterPos.z;
  // The factor falls as the remaining climb grows, and the step grows with it: 1 unit below the
  // aim gives 0.5 and a step of 3.25 * 0.075 = 0.24375 times the base speed. When sinking, the
  // factor is capped at 1 and the step stays at 0.075 times the base.
  float factor = 1.0f - d * 0.5f;
  if (factor < 0.0f) factor = 0.01f;
  if (factor > 1.0f) factor = 1.0f;
  ClimbFactor = factor;
  const float step = ClimbStep != 0.0f ? ClimbStep : (4.0f - 3.0f * factor * factor) * FlightSpeedBase * 0.075f;
  float z = e->fpCenterPos.z;
  bool reached = false;
  if (d > 0.0f) {
    z += step;
    reached = z >= Desired;
  } else {
    z -= step;
    reached = z <= Desired;
  }
  // Overshooting ends exactly on the wanted height. A step of zero or less also jumps there, since
  // the height would otherwise never arrive.
  if (reached || step <= 0.0f) {
    e->fpCenterPos.z = Desired;
    e->fpPos.z = Desired;
    ClimbFactor = 1.0f;
    NeedFlightHeight = 0;
    return;
  }
  e->fpCenterPos.z = z;
}
