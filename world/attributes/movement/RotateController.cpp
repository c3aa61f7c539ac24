/*
 * Turns entities towards an angle, a map position or another entity, and eases the bend and roll
 * that go with their movement. CARotate checks a request and hands it to the entity's RotatePart,
 * kept in the ED_ROTATE slot, which stores the target and GoalAngle and goes into action. Step
 * then moves the entity's Dir by TurnSpeed while two smoothed values carry bend and roll. Once the
 * turn is done and both have settled, the part sleeps to track again or goes idle, and releases
 * its waiters. Angles are in degrees, and Dir is kept within 180 either side of zero.
 */
#include "world/attributes/movement/RotateController.h"

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/Vectors.h"
#include "world/math/WorldStream.h"

// Set by MakeCurrent and cleared when that controller is destroyed, so it is null outside that
// span.
CARotate* g_pCARotate = nullptr;

static_assert(sizeof(SSmoothedValue) == kSmoothedValueSize, "the smoothed value is saved as it lies");

namespace {

// The heading of the vector between two points; with no length between
// them, fallback.
float RotateHeading(const Vec3& from, const Vec3& to, float fallback) {
  Vec2 v{to.x - from.x, to.y - from.y};
  // Two points on the same spot give no direction, so the caller chooses the answer; a difference
  // in height alone counts as the same spot.
  if (v.x == 0.0f && v.y == 0.0f) return fallback;
  return Vec2Angle(&v);
}

// a brought into (-180, 180].
float RotateWrap(float a) {
  while (a <= -180.0f) a += 360.0f;
  while (a > 180.0f) a -= 360.0f;
  // An exact about-turn has one form only: -180 comes out as 180.
  return a;
}

// a brought within 180 degrees of reference.
float RotateNear(float a, float reference) {
  // One shift is enough as long as both angles lie within 180 of zero. For a = -170 and reference
  // = 170 the result is 190, a turn of 20 upwards instead of 340 downwards.
  if (a - reference > 180.0f) return a - 360.0f;
  if (a - reference < -180.0f) return a + 360.0f;
  return a;
}

}  // namespace

void SSmoothedValue::Init(float value, float newStep) {
  current = goal = value;
  step = newStep;
  // The pending fields may keep old values, since they are read only while a countdown runs.
  countdown = 0;
}

void SSmoothedValue::SetGoal(float newGoal, float newStep, BYTE delay) {
  if (delay != 0) {
    // Repeating the request that is already waiting must not restart the countdown, or a caller
    // asking on every step would put the change off forever.
    if (countdown != 0 && pendingGoal == newGoal && pendingStep == newStep) return;
    countdown = delay;
    pendingGoal = newGoal;
    pendingStep = newStep;
    return;
  }
  // An immediate goal also cancels a waiting one, which would otherwise replace it later.
  countdown = 0;
  goal = newGoal;
  step = newStep;
}

// The value stands still while a countdown runs. With a delay of 3, two calls only count down, and
// the third takes the pending goal and makes the first move towards it.
void SSmoothedValue::Step() {
  if (countdown != 0) {
    if (--countdown != 0) return;
    goal = pendingGoal;
    step = pendingStep;
  }
  // A step that is not positive would never arrive: the goal is taken at once.
  if (step <= 0.0f || (current < goal ? goal - current : current - goal) <= step) {
    // The last move lands exactly on the goal: from 0.9 towards 1 with step 0.25 gives 1, not
    // 1.15. RotatePart compares current with 0.0f exactly and relies on this.
    current = goal;
  } else if (current < goal) {
    current += step;
  } else {
    current -= step;
  }
}

void SSmoothedValue::Serialize(CWorldStream& stream) {
  stream.SerializeFloat(current);
  stream.SerializeFloat(goal);
  stream.SerializeFloat(step);
  stream.SerializeU8(countdown);
  // The countdown is a single byte; with these three the first part takes 12 + 1 + 3 = 16 bytes
  // and the floats after it stay aligned.
  stream.SerializePadding(3);
  padding[0] = padding[1] = padding[2] = 0;
  stream.SerializeFloat(pendingGoal);
  stream.SerializeFloat(pendingStep);
}

SRotateShellValues RotateShellValues(const MoveShell* shell) {
  SRotateShellValues values;
  if (shell == nullptr) return values;
  // A rate of zero or less keeps the default turn speed, as does a null shell.
  if (shell->fTurnRate > 0.0f) values.turnSpeed = shell->fTurnRate;
  values.bendDepth = shell->Phys.prFrontRotate.fLimit;
  values.bendSpeed = shell->Phys.prFrontRotate.fDirectInfluence;
  values.bendReturnSpeed = shell->Phys.prFrontRotate.fBackInfluence;
  values.rollAmount = shell->Phys.prSideRotate.fLimit;
  values.rollSpeed = shell->Phys.prSideRotate.fDirectInfluence;
  values.rollReturnSpeed = shell->Phys.prSideRotate.fBackInfluence;
  return values;
}

// Expects both angles in (-180, 180], so one correction is enough: 170 + 180 = 350 becomes -10.
float AddAngles(float a, float b) {
  float sum = a + b;
  if (sum <= -180.0f) sum += 360.0f;
  if (sum > 180.0f) sum -= 360.0f;
  return sum;
}

void RotateTarget::Dump(std::string& text) const {
  if (type == TYPE_FIXED) {
    AppendDumpFloat(text, fixedAngle);
  } else if (type == TYPE_FACE) {
    CAttributeTarget::Dump(text);
  }
}

void RotateTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  stream.SerializeFloat(fixedAngle);
}

// The target is emptied first because UpdateTargetState reads it to decide whether the turn stays
// active. The cast requires the owner to be a RotatePart.
void RotateTarget::Clear() {
  ClearTarget();
  if (owner != nullptr) static_cast<RotatePart*>(owner)->UpdateTargetState();
}

// Works out the angle afresh from where the target is now, which lets a tracking turn follow a
// moving entity. Without a usable target the answer is 0.
float RotateTarget::GetAngle(const Vec3& from) const {
  if (type == TYPE_FIXED) return fixedAngle;
  if (type != TYPE_FACE) return 0.0f;
  if (SEntity* entity = target.GetEntity())
    return RotateHeading(from, GetWorldAccess()->GetCenterPos(entity), 0.0f);
  if (target.kind == Complexid::KIND_MAPPOS && target.IsValid())
    return RotateHeading(from, target.mpPos.GetWorldPos(), 0.0f);
  return 0.0f;
}

// A fixed angle refers to nothing that could vanish, so it is valid at any time.
bool RotateTarget::IsValid() const { return type == TYPE_FIXED || (type == TYPE_FACE && target.IsValid()); }

RotatePart::RotatePart(SEntity* entity, AttributeControl* controller, const MoveShell* shell)
    : CAttributePart(entity, controller, shell), m_Values(RotateShellValues(shell)), m_bHasShell(shell != nullptr) {
  m_pTarget = new RotateTarget(this);
  TurnSpeed = m_Values.turnSpeed;
  SetIdle();
  ReleaseWaiters(kRotateTurnEnded);
}

// The shell values and m_bHasShell are not written here, as the constructor takes them from the
// shell. The order of the calls is the saved layout.
void RotatePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  Bend.Serialize(stream);
  Roll.Serialize(stream);
  stream.SerializeU8(Active);
  stream.SerializeU8(Tracking);
  stream.SerializeFloat(GoalAngle);
  stream.SerializeFloat(TurnSpeed);
  SerializeThinkerPlace(stream);
}

void RotatePart::SetRotateTarget(const Complexid* target, float angle, DWORD turnFlags) {
  RotateTarget* rotate = GetRotateTarget();
  SEntity* self = m_pEntity;
  SEntity* other = target != nullptr ? target->GetEntity() : nullptr;
  if (other != nullptr) {
    GoalAngle = RotateHeading(self->fpCenterPos, GetWorldAccess()->GetCenterPos(other), self->Dir);
    // A target with movement data can walk away, so its heading is worked out again on every
    // turning step. One without it gets its heading fixed now.
    if (other->apData[ED_MOVE] != nullptr) {
      Tracking = 1;
      rotate->SetTarget(target, RotateTarget::TYPE_FACE, turnFlags, nullptr);
      rotate->fixedAngle = 0.0f;
    } else {
      Tracking = 0;
      rotate->SetTarget(nullptr, RotateTarget::TYPE_FIXED, turnFlags, nullptr);
      rotate->fixedAngle = GoalAngle;
    }
  } else {
    // A map position replaces the angle passed in; with a null target that angle is used as it is.
    if (target != nullptr && target->kind == Complexid::KIND_MAPPOS)
      angle = RotateHeading(self->fpCenterPos, target->mpPos.GetWorldPos(), self->Dir);
    Tracking = 0;
    rotate->SetTarget(nullptr, RotateTarget::TYPE_FIXED, turnFlags, nullptr);
    rotate->fixedAngle = angle;
    GoalAngle = angle;
  }
  if ((turnFlags & kRotateFaceAway) != 0) GoalAngle = AddAngles(GoalAngle, 180.0f);
  if ((turnFlags & kRotateAtOnce) != 0) {
    self->Dir = GoalAngle;
    SetIdle();
    ReleaseWaiters(kRotateTurnEnded);
  } else {
    SetActionState(0);
  }
  Active = 1;
  const float goal = RotateNear(GoalAngle, self->Dir);
  const float turn = goal - self->Dir;
  // Small turns leave the entity level, and so does a part without a shell. A turn towards larger
  // angles rolls negative, the other way positive.
  if ((turn > kRotateRollThreshold || turn < -kRotateRollThreshold) && m_bHasShell)
    Roll.SetGoal(self->Dir < goal ? -m_Values.rollAmount : m_Values.rollAmount, m_Values.rollSpeed, 0);
}

void RotatePart::StartBend() {
  // With no delay, this also cancels a return to upright that is still waiting.
  Bend.SetGoal(-m_Values.bendDepth, m_Values.bendSpeed, 0);
  SetActionState(0);
}

void RotatePart::EndBend() {
  if (Bend.current == 0.0f) return;
  // The bend is held for the delay before it goes back, so a new StartBend in that time keeps the
  // entity bent.
  Bend.SetGoal(0.0f, m_Values.bendReturnSpeed, kRotateReturnDelay);
  // The return must be stepped even when the part had gone idle bent.
  SetActionState(0);
}

// The entity keeps the heading it has reached; only the roll is still eased back.
void RotatePart::StopRotate() {
  m_pTarget->ClearTarget();
  UpdateTargetState();
}

void RotatePart::UpdateTargetState() {
  // Only a live entity target without kRotateStopWhenReached keeps the turn active. Fixed angles
  // and cleared targets end it.
  Active = (m_pTarget->target.IsLiveEntity() && (m_pTarget->flags & kRotateStopWhenReached) == 0) ? 1 : 0;
  if (Roll.current != 0.0f) Roll.SetGoal(0.0f, m_Values.rollReturnSpeed, kRotateReturnDelay);
}

// Makes one step of the turn and returns true only when the goal is reached in this step. A face
// target that is no longer valid ends the turn at the present heading.
bool RotatePart::TurnStep() {
  RotateTarget* rotate = GetRotateTarget();
  if (rotate->type > RotateTarget::TYPE_FACE || (rotate->type == RotateTarget::TYPE_FACE && !rotate->target.IsValid())) {
    rotate->ClearTarget();
    UpdateTargetState();
    return false;
  }
  SEntity* self = m_pEntity;
  if (Tracking != 0) GoalAngle = rotate->GetAngle(self->fpCenterPos);
  // The goal is brought near Dir so that the turn goes the short way. From 170 to -170 at speed
  // 15, the goal is 190 and Dir becomes 185, stored as -175. The next step passes -170 and is set
  // back to it.
  const float goal = RotateNear(GoalAngle, self->Dir);
  bool reached = false;
  if (goal > self->Dir) {
    self->Dir += TurnSpeed;
    reached = self->Dir >= goal;
  } else {
    // A goal equal to Dir comes here too: the step down passes it at once, and the assignment
    // below restores the exact heading.
    self->Dir -= TurnSpeed;
    reached = self->Dir <= goal;
  }
  if (reached) {
    self->Dir = goal;
    UpdateTargetState();
  }
  while (self->Dir > 180.0f) self->Dir -= 360.0f;
  while (self->Dir < -180.0f) self->Dir += 360.0f;
  return reached;
}

void RotatePart::Step() {
  Bend.Step();
  Roll.Step();
  if (Active != 0) {
    // A turn under way goes on; one that reached its goal in this frame
    // finishes (a tracking turn sleeps and turns again).
    const bool reached = TurnStep();
    if (Active != 0 && !reached) return;
  }
  // A finished turn stays in action until bend and roll have arrived. A bend held at full depth
  // counts as settled, so the part can go idle while bent.
  if (Bend.IsSettled() && Roll.IsSettled()) Finish();
}

void RotatePart::Finish() {
  // A stopped turn has an empty target: it ends even while tracking.
  const RotateTarget* rotate = GetRotateTarget();
  if (rotate->target.IsValid() && Tracking != 0 && (rotate->flags & kRotateStopWhenReached) == 0) {
    // A tracking part is not done: it sleeps and then checks the heading again, so only waiters
    // for kRotateTracking are released, not those for the end of the turn.
    Sleep(10);
    ReleaseWaiters(kRotateTracking);
  } else {
    SetIdle();
    ReleaseWaiters(kRotateTurnEnded);
  }
}

void RotatePart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n      rotate: ";
  AppendDumpFloat(text, m_pEntity != nullptr ? m_pEntity->Dir : 0.0f);
  text += " / ";
  AppendDumpFloat(text, GoalAngle);
  text += " bend: ";
  AppendDumpFloat(text, Bend.current);
  text += " roll: ";
  AppendDumpFloat(text, Roll.current);
}

CARotate::~CARotate() {
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ROTATE] == part)
      part->m_pEntity->apData[ED_ROTATE] = nullptr;
  // The current controller going leaves no pointer behind to it.
  if (g_pCARotate == this) g_pCARotate = nullptr;
}

void CARotate::MakeCurrent() { g_pCARotate = this; }

void CARotate::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // Only types with a move shell can turn. An entity that already has a part keeps it, so a second
  // call does nothing.
  if (entity == nullptr || type == nullptr || type->MoveShell == nullptr || entity->apData[ED_ROTATE] != nullptr)
    return;
  entity->apData[ED_ROTATE] = new RotatePart(entity, this, type->MoveShell.get());
}

void CARotate::ReleaseEntityData(SEntity* entity) {
  RotatePart* part = GetRotatePart(entity);
  if (part == nullptr) return;
  // The slot is emptied before the delete, so nothing that runs during destruction can find the
  // dying part through the entity.
  entity->apData[ED_ROTATE] = nullptr;
  delete part;
}

void* CARotate::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ROTATE] : nullptr;
}

CAttributePart* CARotate::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // A part that belongs to another controller is reported as null here, while GetEntityData
  // returns whatever the slot holds.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CARotate::SetDirection(SEntity* entity, float angle, DWORD turnFlags) {
  RotatePart* part = GetRotatePart(entity);
  if (part == nullptr || angle == entity->Dir) return;
  part->SetRotateTarget(nullptr, angle, turnFlags);
}

void CARotate::RotateTo(SEntity* entity, const Complexid& target, DWORD turnFlags) {
  RotatePart* part = GetRotatePart(entity);
  if (part == nullptr) return;
  // An entity has no heading towards itself, so such a request is dropped.
  if (target.kind == Complexid::KIND_ENTITY && target.GetEntity() == entity) return;
  // A dead entity turns only when the request carries kRotateForced.
  if (entity->DeadTime != 0 && (turnFlags & kRotateForced) == 0) return;
  part->SetRotateTarget(&target, 0.0f, turnFlags);
}

void CARotate::RotateToEntity(SEntity* entity, SEntity* target, DWORD turnFlags) {
  Complexid id;
  id.AssignEntity(target);
  RotateTo(entity, id, turnFlags);
}

void CARotate::Stop(SEntity* entity) {
  if (RotatePart* part = GetRotatePart(entity)) part->StopRotate();
}

void CARotate::StopUnlessForced(SEntity* entity) {
  RotatePart* part = GetRotatePart(entity);
  // The flag looked at is the one stored with the current target, that is, from the request that
  // began the turn.
  if (part != nullptr && (part->m_pTarget->flags & kRotateForced) == 0) part->StopRotate();
}

void CARotate::StartBend(SEntity* entity) {
  if (RotatePart* part = GetRotatePart(entity)) part->StartBend();
}

void CARotate::EndBend(SEntity* entity) {
  if (RotatePart* part = GetRotatePart(entity)) part->EndBend();
}

float CARotate::GetGoalDirection(const SEntity* entity) const {
  const RotatePart* part = GetRotatePart(entity);
  if (part == nullptr) return entity != nullptr ? entity->Dir : 0.0f;
  // GoalAngle counts only while the part is in action; when it is idle or asleep the present
  // heading is the answer.
  return part->GetState() == CThinker::ACTION ? part->GoalAngle : entity->Dir;
}

float CARotate::GetAngleLeft(const SEntity* entity) const {
  const RotatePart* part = GetRotatePart(entity);
  if (part == nullptr || part->GetState() != CThinker::ACTION) return 0.0f;
  // The sign is opposite to the turn: from 10 to 40 gives -30. Wrapping keeps to the short way, so
  // from 170 to -170 gives -20.
  return -RotateWrap(part->GoalAngle - entity->Dir);
}

float CARotate::AngleTo(const SEntity* entity, const Complexid& target) const {
  if (entity == nullptr) return 0.0f;
  if (target.kind == Complexid::KIND_ENTITY && target.GetEntity() == entity) return 0.0f;
  // The firing point of a host the entity sits on counts once attacks mark
  // one; until then the entity's centre is the origin.
  const Vec3 to = target.GetWorldPos();
  const Vec2 v{to.x - entity->fpCenterPos.x, to.y - entity->fpCenterPos.y};
  if (v.x == 0.0f && v.y == 0.0f) return 0.0f;
  const float a = RotateWrap(Vec2Angle(&v) - entity->Dir);
  // The size of the angle without its side: a heading of 170 seen from Dir -170 differs by 340,
  // wraps to -20 and returns 20.
  return a < 0.0f ? -a : a;
}

float CARotate::GetBend(const SEntity* entity) const {
  const RotatePart* part = GetRotatePart(entity);
  // This is the eased value of the moment, not the goal; 0 means upright or no part.
  return part != nullptr ? part->Bend.current : 0.0f;
}

float CARotate::GetRoll(const SEntity* entity) const {
  const RotatePart* part = GetRotatePart(entity);
  return part != nullptr ? part->Roll.current : 0.0f;
}
