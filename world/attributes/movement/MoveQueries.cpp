// The movement queries other controllers and the area steps ask of the Move
// controller, and the small setters that go with them.
#include "gamedata/entities/MovementShells.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/Entity.h"

namespace {

// Bit of the entity's second flag word: the entity stands aside for others
// and treats enemies as fixed bodies.
constexpr DWORD kMoveStandAsideFlag = 0x8000;
// At kMoveMsPerFrame this is about five seconds: 150 * 33.333332 ms is roughly 5000 ms.
constexpr DWORD kMoveFormationStaleFrames = 150;
constexpr float kMoveMsPerFrame = 33.333332f;

}  // namespace

const MoveShell* CAMove::GetShell(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->GetShell() : nullptr;
}

// Speed is a relative modifier around zero, so 1 is added before it scales MoveSpeed. With Speed
// 0.25, MoveSpeed 2 and ClimbFactor 1 the result is 2.5. An entity without a Move part has speed
// 0.
float CAMove::GetSpeed(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  if (part == nullptr) return 0.0f;
  return (part->Speed + 1.0f) * part->MoveSpeed * part->ClimbFactor;
}

// Milliseconds per unit of distance: a speed of 2.5 gives about 13.3. Speed 0, which GetSpeed also
// returns without a part, would divide by zero, so it yields a very large time instead.
float CAMove::GetFrameTime(const SEntity* entity) const {
  const float speed = GetSpeed(entity);
  return speed == 0.0f ? 999990.0f : kMoveMsPerFrame / speed;
}

float CAMove::GetSpeedFactor(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->Speed + 1.0f : 0.0f;
}

// Modifiers add up and do not compound: two calls with 0.25 give a factor of 1.5. To take one
// back, SubSpeed needs the same amount.
void CAMove::AddSpeed(SEntity* entity, float amount) {
  if (MovePart* part = GetMovePart(entity)) part->Speed += amount;
}

void CAMove::SubSpeed(SEntity* entity, float amount) {
  if (MovePart* part = GetMovePart(entity)) part->Speed -= amount;
}

void CAMove::SetMoveSpeed(SEntity* entity, float value) {
  if (MovePart* part = GetMovePart(entity)) part->MoveSpeed = value;
}

void CAMove::SetMoveSpeed2(SEntity* entity, float value) {
  if (MovePart* part = GetMovePart(entity)) part->MoveSpeed2 = value;
}

float CAMove::GetMoveSpeed2(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->MoveSpeed2 : 0.0f;
}

bool CAMove::IsHurrying(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->Hurry != 0;
}

bool CAMove::GetPathFlag(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->PathFlag != 0;
}

bool CAMove::IsMoving(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->GetState() == CThinker::ACTION;
}

// Relies on the order of the action states: those numbered below eThinkPassiveMoving count as
// travelling, while passive moving and anything after it do not.
bool CAMove::IsOnTheWay(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->GetState() == CThinker::ACTION && part->m_ucActionState < eThinkPassiveMoving;
}

// Without a Move part this is true, and so is IsSleeping, while IsMoving is false. Neither answer
// proves that a part exists.
bool CAMove::IsIdle(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part == nullptr || part->GetState() == CThinker::IDLE;
}

bool CAMove::IsSleeping(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part == nullptr || part->GetState() == CThinker::SLEEP;
}

// Looks at the action state alone, so unlike IsOnTheWay it does not require the thinker to be in
// ACTION.
bool CAMove::IsPassive(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->m_ucActionState == eThinkPassiveMoving;
}

// A result of 0 may just mean there is no part; callers that must tell the cases apart pass
// hasPart, which may be null.
BYTE CAMove::GetMoveType(const SEntity* entity, bool* hasPart) const {
  const MovePart* part = GetMovePart(entity);
  if (hasPart != nullptr) *hasPart = part != nullptr;
  return part != nullptr ? part->GetMoveTarget()->type : 0;
}

// The type in the move target is not enough by itself: an idle part is ruled out whatever type its
// target holds.
bool CAMove::IsClearingSite(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->GetState() != CThinker::IDLE && part->GetMoveTarget()->type == eTypeBuildClearSite;
}

bool CAMove::HasOrderFlag(const SEntity* entity) const { return HasMoveFlags(entity, kMoveFlagOrdered); }

bool CAMove::ReportsFinish(const SEntity* entity) const { return HasMoveFlags(entity, kMoveFlagReportFinish); }

// One matching bit is enough; a mask of several flags does not require them all.
bool CAMove::HasMoveFlags(const SEntity* entity, DWORD mask) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && (part->GetMoveTarget()->flags & mask) != 0;
}

bool CAMove::IsAreaDone(const SEntity* entity) const {
  const AreaEntity* area = AArea::GetRecord(entity);
  return IsMoving(entity) && area != nullptr && area->ucState == eAction;
}

// On layer 1 the area record's state decides and the position frame is not consulted. Elsewhere
// the last position update must be under 4 frames old: updated at frame 100, it holds through 103
// and fails at 104. The subtraction is unsigned, so it also works across a wrap of the frame
// counter.
bool CAMove::HasMovedRecently(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  if (part == nullptr) return false;
  if (entity->ucLayer == 1) return IsAreaDone(entity);
  return XxxGetGameServerFrame() - part->LastPositionFrame < 4;
}

DWORD CAMove::GetLastUpdateFrame(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->LastPositionFrame : 0;
}

// The cast drops the fraction, so times can fall just short of the round value: frame 30 gives
// 999, not 1000.
DWORD CAMove::GetLastUpdateTime(const SEntity* entity) const {
  return static_cast<DWORD>(static_cast<float>(GetLastUpdateFrame(entity)) * kMoveMsPerFrame);
}

// Squared, so compare it with a squared limit: components 3 and 4 give 25. The record's speed
// counts only while the part is in ACTION; otherwise the result is 0.
float CAMove::GetAreaSpeedSquared(const SEntity* entity) const {
  const AreaEntity* area = AArea::GetRecord(entity);
  if (!IsMoving(entity) || area == nullptr) return 0.0f;
  return area->Speed[0] * area->Speed[0] + area->Speed[1] * area->Speed[1];
}

void CAMove::GetAreaVelocity(Vec3* out, const SEntity* entity) const {
  const AreaEntity* area = AArea::GetRecord(entity);
  if (!IsMoving(entity) || area == nullptr) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = {area->Speed[0], area->Speed[1], 0.0f};
}

// Needs both a Move part and an area record, but unlike the speed queries it does not ask whether
// the entity is moving.
DWORD CAMove::GetAreaBlockedFrames(const SEntity* entity) const {
  const AreaEntity* area = AArea::GetRecord(entity);
  return GetMovePart(entity) != nullptr && area != nullptr ? area->NumStopping : 0;
}

bool CAMove::IsAdjustingHeight(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->NeedFlightHeight != 0;
}

void CAMove::GetSavedMapPos(MapPos* out, const SEntity* other) const {
  const MovePart* part = GetMovePart(other);
  *out = part != nullptr ? part->SavedPos : MapPos();
}

float CAMove::GetMaxRange(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  if (part == nullptr || !part->GetMoveTarget()->target.IsValid()) return 0.0f;
  return part->GetMoveTarget()->TargetRange(entity);
}

const Complexid* CAMove::GetTarget(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? &part->GetMoveTarget()->target : nullptr;
}

// Returns the address of the part's own field, so the caller sees later changes and must not keep
// it beyond the part's life.
const Complexid* CAMove::GetAttackDestination(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? &part->AttackDestination : nullptr;
}

bool CAMove::CanMoveWithoutTurning(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  const MoveShell* shell = part != nullptr ? part->GetShell() : nullptr;
  // A missing shell sets no limit, and a limit of 180 degrees covers any turn, so the rotate
  // controller need not be asked.
  if (shell == nullptr || shell->fMaxAngleDiff == 180.0f) return true;
  const float left = g_pCARotate != nullptr ? g_pCARotate->GetAngleLeft(entity) : 0.0f;
  // The angle left is signed, so its size is compared. With a limit of 45, -30 passes and -60 does
  // not. Without a rotate controller the angle counts as 0.
  return shell->fMaxAngleDiff >= (left < 0.0f ? -left : left);
}

void CAMove::SetFollowIdle(SEntity* entity) {
  if (MovePart* part = GetMovePart(entity)) part->GetFollow()->SetIdle();
}

bool CAMove::GoesOnAfterFight(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->GoOnAfterFight != 0;
}

bool CAMove::FormationLeaderFlag(const SEntity*) const { return false; }

// Any Follow state other than IDLE counts here, not just WAITING.
bool CAMove::IsFollowWaiting(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->GetFollow()->GetState() != CThinker::IDLE;
}

// Not symmetric, so the argument order matters: an entity with id 0 may share with any other that
// has a Move part, but the reverse call can still fail.
bool CAMove::CanShareFormation(const SEntity* entity, const SEntity* other) const {
  const MovePart* a = GetMovePart(entity);
  const MovePart* b = GetMovePart(other);
  if (a == nullptr || b == nullptr) return false;
  if (a->FormationId == 0) return true;
  // Must come before the equality test: two entities that both have id 1 do not share.
  if (b->FormationId == 1) return false;
  if (a->FormationId == b->FormationId) return true;
  const DWORD frame = XxxGetGameServerFrame();
  // Different ids go further only if both positions were updated within 150 frames and the other's
  // id is above 9. Ids up to 9 on the other side match by equality alone: 12 against 5 fails here,
  // 5 against 12 goes on.
  if (frame - a->LastPositionFrame > kMoveFormationStaleFrames ||
      frame - b->LastPositionFrame > kMoveFormationStaleFrames || b->FormationId <= 9)
    return false;
  if (FormationLeaderFlag(entity)) return a->pFormation != nullptr && a->pFormation == b->pFormation;
  const float dx = a->CenterBreakPoint[0] - b->CenterBreakPoint[0];
  const float dy = a->CenterBreakPoint[1] - b->CenterBreakPoint[1];
  // Compares squares to avoid a root: the centre break points must be less than 3 apart. Offsets
  // (2, 2) give 8 and pass; (3, 0) gives 9 and fails.
  return dx * dx + dy * dy < 9.0f;
}

void CAMove::SetFormationId(SEntity* entity, DWORD value) {
  if (MovePart* part = GetMovePart(entity)) part->FormationId = value;
}

DWORD CAMove::GetFormationId(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->FormationId : 0;
}

void CAMove::SetPathFormationId(SEntity* entity, DWORD value) {
  if (MovePart* part = GetMovePart(entity)) part->PathFormationId = value;
}

// Plain equality with no special ids, so two parts that both hold 0 also match.
bool CAMove::SamePathFormation(const SEntity* entity, const SEntity* other) const {
  const MovePart* a = GetMovePart(entity);
  const MovePart* b = GetMovePart(other);
  return a != nullptr && b != nullptr && a->PathFormationId == b->PathFormationId;
}

// Does nothing without an area record. The stop direction is dropped first, then the part stands
// passively; on layer 1 the stand-aside flag is left as it was.
void CAMove::SetNotMoving(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || entity->pAreaEntity == nullptr) return;
  part->ClearStopDirection();
  if (entity->ucLayer != 1) entity->dwFlags2 |= kMoveStandAsideFlag;
  part->StandPassive();
}

// Takes back the stand-aside flag that SetNotMoving sets, on every layer, and needs no area
// record. With the id at 0, CanShareFormation accepts this entity as its first argument with any
// other that has a part.
void CAMove::ClearFormation(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  part->FormationId = 0;
  entity->dwFlags2 &= ~kMoveStandAsideFlag;
  CAAttack::WakeTargeting(entity);
  part->StandPassive();
}
