// The world-move part: one entity's flight, leg by leg.
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

void WorldMoveSerializeVec3(CWorldStream& stream, Vec3& v) {
  stream.SerializeFloat(v.x);
  stream.SerializeFloat(v.y);
  stream.SerializeFloat(v.z);
}

// a brought into (-180, 180]. A value so large that no turn changes it
// (or not a number) becomes 0.
float WorldMoveWrapDir(float a) {
  // The negated range test also catches a value that is not a number, and it bounds the loops to
  // under 28,000 turns. For example, 190 becomes -170, and -180 becomes 180.
  if (!(a > -1.0e7f && a < 1.0e7f)) return 0.0f;
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

// a brought into [0, 360), with the same guard.
float WorldMoveWrapHeading(float a) {
  if (!(a > -1.0e7f && a < 1.0e7f)) return 0.0f;
  while (a >= 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

// Places the entity so that its centre stands at the position.
void WorldMovePlaceCentre(SEntity* entity, const Vec3& centre) {
  Vec3 position = centre;
  // Relocation takes the entity's position, not its centre, so the centre offset is taken off in x
  // and y. Without on-world data the two are treated as the same point.
  if (const COnWorldAttribute* data = GetOnWorld(entity)) {
    position.x -= data->m_fCenterOffsetX;
    position.y -= data->m_fCenterOffsetY;
  }
  CAOnWorld::RelocateEntity(entity, position, nullptr);
}

}  // namespace

void WorldMoveTarget::Clear() {
  ClearTarget();
  ClearTarget();
}

WorldMovePart::WorldMovePart(SEntity* entity, AttributeControl* control, const WorldMoveShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pTarget = new WorldMoveTarget(this);
  if (shell != nullptr) {
    // A shell without a positive move time flies each leg in one frame
    // (see Launch) and turns at speed 0.
    SpeedFactor = shell->fMoveTime > 0.0f ? kWorldMoveSpeedScale / shell->fMoveTime : 0.0f;
    Flags = shell->cFlags;
    SinRepeatX = shell->fSinRepeatX;
    SinRepeatY = shell->fSinRepeatY;
    SpinX = shell->fSpinX;
    SpinY = shell->fSpinY;
  }
  m_ucActionState = eThinkWorldMove;
  SetIdle();
}

void WorldMovePart::MakeSideVector() {
  Vec2 side{-FlightVector.y, FlightVector.x};
  // A purely vertical flight has no side. The zero vector avoids normalising a zero length and
  // makes the sideways offsets vanish.
  if (side.x == 0.0f && side.y == 0.0f) {
    SideVector = {0.0f, 0.0f, 0.0f};
    return;
  }
  Vec2Normalize(&side);
  SideVector = {side.x, side.y, 0.0f};
}

Vec3 WorldMovePart::AimAtEntity(const SEntity* target) const {
  Vec3 aim = GetWorldAccess()->GetCenterPos(target);
  const SEntityType* type = target->pType;
  const bool onTerrain1 = type != nullptr && type->cTerrainIndex == 1;
  // An entity of height 4 is aimed at 2 above its centre position.
  if (!onTerrain1 && (Flags & kWorldMoveAimAtCentre) == 0)
    aim.z += (type != nullptr ? type->fEntityHeight : 0.0f) * 0.5f;
  return aim;
}

void WorldMovePart::Launch(const Complexid& target, BYTE targetType, DWORD targetFlags, float scatter) {
  SEntity* self = m_pEntity;
  const WorldMoveShell* shell = GetShell();
  self->dwFlags2 |= kWorldMoveLaunchedFlag;
  Complexid aimed = target;
  if ((Flags & kWorldMoveReversed) != 0) {
    // The entity flies from where the target is back to where it stands.
    CWorldAttribute* world = GetEntityWorld(self);
    MapPos back;
    if (world != nullptr) back.eidMap = world->GetMapEntityId();
    // The return point must be noted before the entity is moved to the target; afterwards its
    // centre is no longer where it stood.
    back.fp = self->fpCenterPos;
    back.CellFromFloatFloor();
    WorldMovePlaceCentre(self, target.GetWorldPos());
    aimed = Complexid();
    aimed.AssignMapPos(back);
  }
  m_pTarget->SetTarget(&aimed, targetType, targetFlags, nullptr);
  Vec3 aim = aimed.GetWorldPos();
  AimOffset = {0.0f, 0.0f, 0.0f};
  if (scatter != 0.0f) AimOffset = Vec3SyncedRandomBox(-scatter, scatter, 0.0f, 0.0f, -scatter, scatter);
  // Read only after the reversed case has moved the entity, so that such a flight starts at the
  // target's place.
  Start = self->fpCenterPos;
  if (const SEntity* entity = aimed.GetEntity()) {
    aim = AimAtEntity(entity);
    // Against an entity the scatter stays horizontal, which matches the homing update in Step,
    // where z takes no offset.
    AimOffset.z = 0.0f;
  }
  FlightVector = Vec3::Subtract({aim.x + AimOffset.x, aim.y + AimOffset.y, aim.z + AimOffset.z}, Start);
  Progress = 0.0f;
  const float length = Vec3Length(FlightVector);
  const float parabolicX = shell != nullptr ? shell->fParabolicX : 0.0f;
  const float parabolicY = shell != nullptr ? shell->fParabolicY : 0.0f;
  const float sinAbsX = shell != nullptr ? shell->fSinAbsX : 0.0f;
  const float sinAbsY = shell != nullptr ? shell->fSinAbsY : 0.0f;
  // Offsets grow with the distance, so the curve keeps its shape at any range: a length of 20 and
  // a shell value of 5 give a peak of 10.
  ParabolicX = length * parabolicX * 0.1f;
  ParabolicY = length * parabolicY * 0.1f;
  SinX = length * sinAbsX * 0.1f;
  SinY = length * sinAbsY * 0.1f;
  MakeSideVector();
  // A leg of no length, or a shell without speed, is flown in one frame.
  const bool flies = SpeedFactor > 0.0f && FlightVector.LengthSquared() > 0.0f;
  // SpeedFactor is the distance per frame and the rate is the share of the leg per frame: factor 1
  // over a length of 50 gives 0.02, so 50 frames. The flies test also guards this division against
  // a zero length.
  ProgressRate = flies ? SpeedFactor / length : 1.0f;
  StartFrame = XxxGetGameServerFrame();
  if (g_pCATrack != nullptr) g_pCATrack->Activate(m_pEntity);
  SetActionState(eThinkWorldMove);
}

Vec3 WorldMovePart::GetFlightPos(DWORD frame) {
  float p = ProgressRate * static_cast<float>(frame - StartFrame);
  // Past the end, and anything that is not a number, is the end.
  if (!(p < 1.0f)) p = 1.0f;
  if (p < 0.0f) p = 0.0f;
  Progress = p;
  const float u = p - 0.5f;
  Vec3 pos{Start.x + p * FlightVector.x, Start.y + p * FlightVector.y, Start.z + p * FlightVector.z};
  // The parabola is 0 at both ends and full at the middle: with a height of 8, p = 0.25 gives u =
  // -0.25 and a lift of 8 - 2 = 6.
  if (ParabolicY != 0.0f) pos.z += ParabolicY - 4.0f * ParabolicY * u * u;
  if (ParabolicX != 0.0f) {
    const float a = ParabolicX - 4.0f * ParabolicX * u * u;
    pos.x += a * SideVector.x;
    pos.y += a * SideVector.y;
    pos.z += a * SideVector.z;
  }
  // The wave is back at 0 on arrival only when the repeat count is a multiple of 0.5; with 0.25
  // the leg ends at the full offset.
  if (SinY != 0.0f) pos.z += SinY * SinDeg(p * SinRepeatY * 360.0f);
  if (SinX != 0.0f) {
    const float a = SinX * SinDeg(p * SinRepeatX * 360.0f);
    pos.x += a * SideVector.x;
    pos.y += a * SideVector.y;
    pos.z += a * SideVector.z;
  }
  return pos;
}

void WorldMovePart::Step() {
  if (m_ucActionState != eThinkWorldMove) return;
  SEntity* self = m_pEntity;
  if ((Flags & kWorldMoveHoming) != 0) {
    const SEntity* aimed = m_pTarget->target.GetEntity();
    // Only a target that has a move part is followed. For others, or once the target is gone, the
    // last flight vector stays in force.
    if (aimed != nullptr && aimed->apData[ED_MOVE] != nullptr) {
      const Vec3 aim = AimAtEntity(aimed);
      // Start and ProgressRate stay as they were, so the arrival frame is fixed and a target that
      // moves away is chased faster, not longer.
      FlightVector = {aim.x + AimOffset.x - Start.x, aim.y + AimOffset.y - Start.y, aim.z - Start.z};
      MakeSideVector();
    }
  }
  // Must be read before the entity is placed, as the facing below comes from the distance moved in
  // this step.
  const Vec3 before = self->fpCenterPos;
  const Vec3 pos = GetFlightPos(XxxGetGameServerFrame());
  WorldMovePlaceCentre(self, pos);
  if (SpinX == 0.0f && SpinY == 0.0f) {
    const Vec2 moved{pos.x - before.x, pos.y - before.y};
    // A step without horizontal movement keeps the old facing.
    if (moved.x != 0.0f || moved.y != 0.0f) self->Dir = Vec2Angle(&moved);
  } else {
    // The turn per step depends on the speed, not on the length of the leg: factor 1 and a spin of
    // 0.1 turn it by 10 degrees each step.
    if (SpinX != 0.0f) self->Dir = WorldMoveWrapDir(self->Dir - SpeedFactor * SpinX * 100.0f);
    if (SpinY != 0.0f) self->HDir = WorldMoveWrapHeading(self->HDir - SpeedFactor * SpinY * 100.0f);
  }
  if (Progress < 1.0f) return;
  if ((m_pTarget->flags & kWorldMoveGoOn) != 0) {
    // The next leg repeats the same flight vector from the point just reached, so a vector of 10
    // along x passes 10, 20, 30 and so on until Stop.
    Start = self->fpCenterPos;
    StartFrame = XxxGetGameServerFrame();
    return;
  }
  EndFlight();
}

void WorldMovePart::EndFlight() {
  SEntity* self = m_pEntity;
  const Vec2 flight{FlightVector.x, FlightVector.y};
  // The final facing follows the straight line of the flight and replaces whatever the curve or
  // the spin left.
  if (flight.x != 0.0f || flight.y != 0.0f) self->Dir = Vec2Angle(&flight);
  const Complexid& target = m_pTarget->target;
  MapPos pos;
  // The steps move the entity by coordinates only. If the target lies in another world, the entity
  // is put there now, with its centre height taken from that position.
  if (target.IsValid() && target.GetMapPos(&pos) && GetMapPosWorld(pos) != GetEntityWorld(self)) {
    CAOnWorld::SetEntityPos(self, pos);
    self->fpCenterPos.z = GetMapPosHeight(pos);
  }
  m_ucActionState = eThinkWorldMove;
  // The part goes idle before the waiters are released, so a new flight begun in answer to the
  // release is not set idle again.
  SetIdle();
  ReleaseWaiters(kWorldMoveFlightEnded);
}

// Unlike EndFlight, this releases no waiters and leaves the entity where the last step put it.
void WorldMovePart::Stop() {
  m_pTarget->ClearTarget();
  m_ucActionState = eThinkWorldMove;
  SetIdle();
}

void WorldMovePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  // From here on the record holds the 97 bytes counted in kWorldMovePartRecordSize: 4 for the
  // frame, 8 for speed and rate, 36 for three vectors, 36 for nine floats, 1 for the flags and 12
  // for the aim offset.
  stream.SerializeU32(StartFrame);
  CheckSavedPastFrame(stream, StartFrame);
  stream.SerializeFloat(SpeedFactor);
  stream.SerializeFloat(ProgressRate);
  WorldMoveSerializeVec3(stream, Start);
  WorldMoveSerializeVec3(stream, FlightVector);
  WorldMoveSerializeVec3(stream, SideVector);
  // The order of this list is the order in the save, so a change here makes existing saves
  // unreadable.
  for (float* value : {&ParabolicX, &ParabolicY, &SinX, &SinY, &SinRepeatX, &SinRepeatY, &Progress, &SpinX, &SpinY})
    stream.SerializeFloat(*value);
  stream.SerializeU8(Flags);
  WorldMoveSerializeVec3(stream, AimOffset);
}
