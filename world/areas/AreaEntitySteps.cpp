// The movement steps of an area record: steering to a goal, being pushed
// aside and coming back, and asking others to make room.
#include "core/thinkers/Thinker.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CmdBase.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

// Both hooks are null until installed, so a caller has to test them first, as MakeRoom does.
PFN_AREAISSUEPASSIVEMOVE g_pfnAreaIssuePassiveMove = nullptr;
PFN_AREARELATION g_pfnAreaRelation = nullptr;

namespace {

// Frames a unit stands still after StartMovingBack before Move lets it walk.
constexpr DWORD kAreaMovingBackWait = 10;
constexpr float kAreaMovingBackShare = 0.8f;
constexpr float kAreaMakeRoomReach = 7.0f;
constexpr float kAreaBlockedArriveGap = 5.0f;
// Larger than any gap met in practice, so the first evading step of a new move counts as progress.
constexpr float kAreaStartApproach = 99999.0f;

// Answers 0 without a controller or entity, which Move takes as unable to walk.
float AreaStepMoveSpeed(const SEntity* entity) {
  return g_pCAMove != nullptr && entity != nullptr ? g_pCAMove->GetSpeed(entity) : 0.0f;
}

bool AreaStepPathFlag(const SEntity* entity) {
  return g_pCAMove != nullptr && entity != nullptr && g_pCAMove->GetPathFlag(entity);
}

float AreaStepRoughLength(float x, float y) { return RoughBitSqrt(x * x + y * y); }

// Scales the vector to length l (by l / its rough length).
void AreaStepSetLength(float* v, float l) {
  const float k = l / AreaStepRoughLength(v[0], v[1]);
  v[0] *= k;
  v[1] *= k;
}

// The speed the owner area steers the record to (unchanged without an area).
void AreaStepTakeSteering(AreaEntity& r) {
  if (r.pOwnerArea == nullptr) return;
  const Vec2 steered = r.pOwnerArea->ComputeSteering(r);
  r.Speed[0] = steered.x;
  r.Speed[1] = steered.y;
}

// The steering counts these up again, so they have to be cleared before each steering call.
void AreaStepClearEvades(AreaEntity& r) {
  r.NumRightEvade = 0;
  r.NumLeftEvade = 0;
  r.NumStaticEvade = 0;
  r.FormationStop = 0;
}

// The resting bodies of the owner area and, when asked, of the neighbours
// of the quarter the record stands in run into the record.
void AreaStepCollideResting(AreaEntity& r, bool neighbours) {
  CWorldArea* area = r.pOwnerArea;
  if (area == nullptr) return;
  area->CollideResting(r);
  if (!neighbours) return;
  // The area itself keeps the position of the neighbour walk, so the quarter must be selected
  // before the first NextNeighbour.
  area->SelectQuadrant({r.Position[0], r.Position[1]});
  for (CWorldArea* n = area->NextNeighbour(); n != nullptr; n = area->NextNeighbour()) n->CollideResting(r);
}

}  // namespace

float AreaEntity::GetSpeed() const { return AreaStepRoughLength(Speed[0], Speed[1]); }

// Gives the record a new goal and wakes its area; the walking itself is done by Move. The turn
// rate is reloaded here for layer 1 because a blocked step in Move sets it to 0.
void AreaEntity::SetGoal(float x, float y, DWORD flags, float minRange, float maxRange) {
  if (pOwner != nullptr && pOwner->ucLayer == 1 && g_pCAMove != nullptr && !g_pCAMove->IsHurrying(pOwner)) {
    if (const MoveShell* shell = g_pCAMove->GetShell(pOwner)) fTurnRate = shell->fTurnRate;
  }
  dwMoveFlags = flags;
  dwGoalFrame = XxxGetGameServerFrame();
  MinRange = minRange;
  MaxRange = maxRange;
  fSpeedLimit = AreaStepMoveSpeed(pOwner);
  AreaStepClearEvades(*this);
  // Keeps the fact that the unit had stopped, but forgets for how long.
  if (NumStopping != 0) NumStopping = 1;
  // Move arrives as soon as the gap is below one step, so one step is taken off the range here. A
  // range of 5 at speed 1 becomes 4, and the unit stops once it is closer than 5. A range no
  // longer than one step stays as it is.
  if (fSpeedLimit < MaxRange) MaxRange -= fSpeedLimit;
  Target[0] = x;
  Target[1] = y;
  if (pOwnerArea != nullptr) pOwnerArea->Activate();
  ucState = eAction;
  fClosestApproach = kAreaStartApproach;
}

// Walks on towards the Target already set, with the progress measure started afresh.
void AreaEntity::StartAction() {
  FormationStop = 0;
  if (pOwnerArea != nullptr) pOwnerArea->Activate();
  ucState = eAction;
  fClosestApproach = kAreaStartApproach;
}

void AreaEntity::Arrive() {
  // A second call must not count another stop.
  if (ucState == eArrived) return;
  ++NumStopping;
  ucState = eArrived;
  Speed[0] = Speed[1] = 0.0f;
  fCurrentSpeed = 0.0f;
}

// Makes the current position the goal, so nothing pulls the unit back to the old one. Unlike
// SetIdle it does not finish a passive move.
void AreaEntity::StopHere() {
  FormationStop = 1;
  Target[0] = Position[0];
  Target[1] = Position[1];
  ucState = eIdle;
  Speed[0] = Speed[1] = 0.0f;
  NumStopping = 1;
  afPush[0] = afPush[1] = 0.0f;
}

void AreaEntity::SetIdle() {
  // Has to come before the state is overwritten, since the state tells whether a passive move is
  // open.
  if (ucState == ePassiveMoving && g_pACommand != nullptr && pOwner != nullptr) g_pACommand->FinishPassiveMove(pOwner);
  ucState = eIdle;
  Speed[0] = Speed[1] = 0.0f;
  NumStopping = 1;
  afPush[0] = afPush[1] = 0.0f;
}

// Target is left alone: it still holds the spot the unit was pushed from, and Move walks back to
// it. The frame stored here starts the wait in Move.
void AreaEntity::StartMovingBack() {
  dwMovingBackFrame = XxxGetGameServerFrame();
  if (pOwner != nullptr) {
    if (g_pACommand != nullptr) g_pACommand->FinishPassiveMove(pOwner);
    if (g_pCAMove != nullptr) g_pCAMove->ClearFormation(pOwner);
  }
  FormationStop = 0;
  if (pOwnerArea != nullptr) pOwnerArea->Activate();
  fClosestApproach = kAreaStartApproach;
  ucState = eMovingBack;
}

// One step towards the goal: the wanted velocity is built, passed through the area's steering,
// then shaped by acceleration and braking, and the position changes only if the unit is not
// blocked. The early returns leave the position as it was.
void AreaEntity::Move() {
  dwAvoidanceCalls = 0;
  afSteeringA[0] = afSteeringA[1] = afSteeringB[0] = afSteeringB[1] = 0.0f;
  AreaStepClearEvades(*this);
  const DWORD frame = XxxGetGameServerFrame();
  dwLastStepFrame = frame;
  float limit = AreaStepMoveSpeed(pOwner);
  fSpeedLimit = limit;
  if (limit == 0.0f) return;
  if (ucState == eMovingBack) {
    // A move back started in frame 100 takes its first step in frame 110.
    if (frame < dwMovingBackFrame + kAreaMovingBackWait) return;
    limit = kAreaMovingBackShare * limit;
    fSpeedLimit = limit;
  }
  Speed[0] = Target[0] - Position[0];
  Speed[1] = Target[1] - Position[1];
  const float dist = AreaStepRoughLength(Speed[0], Speed[1]);
  // Distance to the edge of the range, negative inside it.
  const float gap = dist - MaxRange;
  if (gap < limit) {
    Arrive();
    return;
  }
  AreaStepSetLength(Speed, limit);
  // Turning: part of the facing direction keeps the unit on its curve.
  if (fTurnRate != 0.0f && gap * 0.5f > fTurnRate && pOwner != nullptr) {
    const Vec2 v = {Speed[0], Speed[1]};
    const float delta = AngleDelta(Vec2Angle(&v), pOwner->Dir);
    // Adding the facing to a nearly opposite direction would largely cancel the speed, so close to
    // a full reversal the curve is skipped.
    if ((delta < 0.0f ? -delta : delta) < 175.0f) {
      // With a turn rate of 0.5 and a limit of 2, a vector of length 1 along the facing is added.
      // Direction 0 points along +y, hence sine for x and cosine for y.
      const float k = fTurnRate * limit;
      Speed[0] += SinDeg(pOwner->Dir) * k;
      Speed[1] += CosDeg(pOwner->Dir) * k;
    }
  }
  // Cleared so that no value from an earlier step outlives this steering.
  pNextArea = nullptr;
  AreaStepTakeSteering(*this);
  // Acceleration: the body bends forward while it gains speed and stands
  // straight again once it reaches the limit.
  if (fCurrentSpeed != limit && fAcceleration != 0.0f && AreaStepPathFlag(pOwner)) {
    fCurrentSpeed += fAcceleration;
    if (g_pCARotate != nullptr) g_pCARotate->StartBend(pOwner);
    if (fCurrentSpeed > limit) {
      if (g_pCARotate != nullptr) g_pCARotate->EndBend(pOwner);
      fCurrentSpeed = limit;
    }
    AreaStepSetLength(Speed, fCurrentSpeed);
  } else {
    fCurrentSpeed = limit;
  }
  // The braking ramp towards the goal; an entity with an attack target
  // does not brake.
  if (fBraking != 0.0f && !CAAttack::HasTarget(pOwner) && AreaStepPathFlag(pOwner)) {
    // The ramp runs from nearly the full limit far away down to a tenth of it, so the unit slows
    // without stalling before the goal. At a gap equal to fBraking it gives 0.55 of the limit.
    const float u = (0.9f * gap / (gap + fBraking) + 0.1f) * limit;
    if (u < fCurrentSpeed) {
      fCurrentSpeed = u;
      if (g_pCARotate != nullptr) g_pCARotate->EndBend(pOwner);
      AreaStepSetLength(Speed, u);
    }
  }
  // Steering had to evade. With evades on both sides, or no gain on the closest gap of earlier
  // evading steps, the unit waits this step; otherwise the new gap becomes the mark to beat.
  if (static_cast<BYTE>(NumRightEvade + NumLeftEvade) != 0) {
    if ((NumRightEvade != 0 && NumLeftEvade != 0) || !(fClosestApproach > gap)) {
      Speed[0] = Speed[1] = 0.0f;
      ++NumStopping;
      ++Total;
      // From now on the unit heads straight for the goal, without the curve, until SetGoal reloads
      // the rate.
      fTurnRate = 0.0f;
      if (FormationStop != 0 || gap < kAreaBlockedArriveGap) Arrive();
      return;
    }
    fClosestApproach = gap;
  }
  if (Speed[0] == 0.0f && Speed[1] == 0.0f) {
    ++NumStopping;
    ++Total;
    const bool leader = g_pCAMove != nullptr && pOwner != nullptr && g_pCAMove->FormationLeaderFlag(pOwner);
    // A unit held up within its own diameter of the range counts as arrived, but a formation
    // leader keeps trying.
    if (2.0f * Radius > gap && !leader) Arrive();
    return;
  }
  Position[0] += Speed[0];
  Position[1] += Speed[1];
  // A real step ends the run of stops that the blocked branches count.
  NumStopping = 0;
  Total = 0;
  FormationStop = 0;
  if (GetLayer() != 1) AreaStepCollideResting(*this, true);
  CheckArea();
}

// A step of a unit being pushed aside: steering alone supplies the speed, and Target is the spot
// it left.
void AreaEntity::MovePassiveGround() {
  dwLastStepFrame = XxxGetGameServerFrame();
  const float dist = AreaStepRoughLength(Target[0] - Position[0], Target[1] - Position[1]);
  Speed[0] = Speed[1] = 0.0f;
  fCurrentSpeed = 0.0f;
  AreaStepClearEvades(*this);
  pNextArea = nullptr;
  AreaStepTakeSteering(*this);
  if (Speed[0] == 0.0f && Speed[1] == 0.0f) {
    ++NumStopping;
    // The fourth step in a row without a push sends the unit back.
    if (NumStopping > 3) StartMovingBack();
    return;
  }
  // Here fClosestApproach holds the distance of the last step, which has to grow or stay equal. As
  // soon as the unit gets nearer to its old spot, the push is over and it walks back.
  if (fClosestApproach > dist) {
    StartMovingBack();
    return;
  }
  fClosestApproach = dist;
  Position[0] += Speed[0];
  Position[1] += Speed[1];
  NumStopping = 0;
  FormationStop = 0;
  if (GetLayer() != 1) AreaStepCollideResting(*this, false);
  CheckArea();
}

// An air unit has no way back: it drifts while it is pushed and arrives where the push ends.
void AreaEntity::MovePassiveAir() {
  dwLastStepFrame = XxxGetGameServerFrame();
  Speed[0] = Speed[1] = 0.0f;
  fCurrentSpeed = 0.0f;
  pNextArea = nullptr;
  AreaStepTakeSteering(*this);
  if (Speed[0] == 0.0f && Speed[1] == 0.0f) {
    Arrive();
    return;
  }
  Position[0] += Speed[0];
  Position[1] += Speed[1];
  NumStopping = 0;
  CheckArea();
}

void AreaEntity::MakeRoom(AreaEntity*) {
  if (ucState == ePassiveMoving) return;
  // Still far from its goal, the unit is passing through and will clear the place by itself.
  if (AreaStepRoughLength(Target[0] - Position[0], Target[1] - Position[1]) > kAreaMakeRoomReach) return;
  if (GetLayer() == 1) {
    if (g_pCAMove != nullptr && pOwner != nullptr) g_pCAMove->SetNotMoving(pOwner);
    return;
  }
  if (pOwner != nullptr) {
    const CmdBase* head = g_pACommand != nullptr ? g_pACommand->GetHeadCommand(pOwner) : nullptr;
    // The old game-server commands go before the new one is issued, as the passive move is itself
    // such a command and would be removed with them. A passive move already at the head is not
    // issued again.
    if (head == nullptr || head->GetType() != eCmdPassiveMove) {
      if (g_pACommand != nullptr) g_pACommand->RemoveGSCommands(pOwner);
      if (g_pfnAreaIssuePassiveMove != nullptr) g_pfnAreaIssuePassiveMove(pOwner);
    }
  }
  // The present position becomes the spot to return to, except on the way back, where the original
  // spot must survive a second push.
  if (ucState != eMovingBack) {
    Target[0] = Position[0];
    Target[1] = Position[1];
  }
}
