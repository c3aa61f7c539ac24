// The movement queries other controllers and the area steps ask of the Move
// controller, answered from the bare move part.
#include "gamedata/MovementShells.h"
#include "world/attributes/MoveController.h"
#include "world/entities/Entity.h"

namespace {

// Bit of the entity's second flag word: the entity stands aside for others
// and treats enemies as fixed bodies.
constexpr DWORD kMoveStandAsideFlag = 0x8000;
constexpr BYTE kMoveTypeClearSite = 11;
// Age in frames beyond which a member's last position update no longer counts when two formations
// are compared.
constexpr DWORD kMoveFormationStaleFrames = 150;

}  // namespace

const MoveShell* CAMove::GetShell(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  // The part stores its shell untyped; the cast is right because CreateEntityData passes the
  // type's MoveShell.
  return part != nullptr ? static_cast<const MoveShell*>(part->m_pShell) : nullptr;
}

float CAMove::GetSpeed(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  if (part == nullptr) return 0.0f;
  const MoveShell* shell = static_cast<const MoveShell*>(part->m_pShell);
  const float speed = shell != nullptr ? shell->fPathUnitPerFrame : 0.0f;
  // Speed is an offset from 1, so 0 means unmodified and -1 stops the entity. With Speed 0.25, 2.0
  // units per frame and a climb factor of 0.5 the result is 1.25 x 2.0 x 0.5 = 1.25.
  return (part->Speed + 1.0f) * speed * part->ClimbFactor;
}

float CAMove::GetSpeedFactor(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr ? part->Speed + 1.0f : 0.0f;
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

bool CAMove::IsClearingSite(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  // Any state but IDLE counts here, while IsMoving asks for ACTION alone.
  return part != nullptr && part->GetState() != CThinker::IDLE && part->m_pTarget != nullptr &&
         part->m_pTarget->type == kMoveTypeClearSite;
}

bool CAMove::FormationLeaderFlag(const SEntity*) const { return false; }

bool CAMove::IsFollowWaiting(const SEntity*) const { return false; }

// The order of the arguments matters: with ids 0 and 1 the first test answers true, but swapped, 1
// and 0 fall through to the id test and give false.
bool CAMove::CanShareFormation(const SEntity* entity, const SEntity* other) const {
  const MovePart* a = GetMovePart(entity);
  const MovePart* b = GetMovePart(other);
  if (a == nullptr || b == nullptr) return false;
  if (a->FormationId == 0) return true;
  // This comes before the equality test, so two entities that both carry id 1 do not share.
  if (b->FormationId == 1) return false;
  if (a->FormationId == b->FormationId) return true;
  const DWORD frame = XxxGetGameServerFrame();
  // The unsigned differences stay right when the frame counter wraps. At frame 1000 an update at
  // 850 still passes (150), one at 849 does not.
  if (frame - a->LastPositionFrame > kMoveFormationStaleFrames ||
      frame - b->LastPositionFrame > kMoveFormationStaleFrames || b->FormationId <= 9)
    return false;
  const float dx = a->PathGoal[0] - b->PathGoal[0];
  const float dy = a->PathGoal[1] - b->PathGoal[1];
  // Compares squares to avoid a root: the goals must lie less than 3 apart, so an offset of (2, 2)
  // gives 8 and passes, while (3, 0) gives 9 and fails.
  return dx * dx + dy * dy < 9.0f;
}

void CAMove::SetNotMoving(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || entity->pAreaEntity == nullptr) return;
  part->StopAngle = 1000.0f;
  // On layer 1 the bit is left as it was. It is the same bit that AutoBehaviour.h declares as
  // kAutoMovingUnderOrder, so setting it is visible to code that tests that name.
  if (entity->ucLayer != 1) entity->dwFlags2 |= kMoveStandAsideFlag;
  part->StandingPassive = 1;
}

void CAMove::ClearFormation(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  part->FormationId = 0;
  // Cleared on every layer, unlike the setting in SetNotMoving; the stop angle is not touched
  // here.
  entity->dwFlags2 &= ~kMoveStandAsideFlag;
  part->StandingPassive = 1;
}
