// Physics bodies in the areas: becoming a body, the flight and slide step,
// and the responses when bodies and units run into each other.
#include "core/thinkers/Thinker.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Set in the owner's dwFlags2 when its record becomes a body; the code here sets it and does not
// clear it.
constexpr DWORD kAreaPhysicsBodyFlag = 0x20000;
// Compared with the squared horizontal speed, so a body counts as still below about 0.032 units
// per step.
constexpr float kAreaRestSpeedSquared = 0.001f;

// Null when the entity, its type or the shell is missing, so each caller brings its own default
// for a body without a shell.
const PhysicsShell* AreaBodyShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->PhysicsShell.get() : nullptr;
}

float AreaBodyRoughLength(float x, float y) { return RoughBitSqrt(x * x + y * y); }

}  // namespace

// Works in two passes for a unit. The unit's record adds a body record to the area, copies its
// motion over and calls StartPhysics on that; the second call finds the physics kind and does the
// waking. A record that already is a body goes straight to the waking part. The start frame is
// taken only while it is 0, so a later push keeps the first one.
void AreaEntity::StartPhysics() {
  if (pOwner != nullptr) pOwner->dwFlags2 |= kAreaPhysicsBodyFlag;
  if (dwPhysicsStartFrame == 0) dwPhysicsStartFrame = XxxGetGameServerFrame();
  if (ucKind != kAreaRecordPhysics) {
    CWorldArea* area = pOwnerArea;
    if (area == nullptr) return;
    // The unit hands over to a body record; this record goes. The body
    // list is another array, so this record stays in place meanwhile.
    AreaEntity* body = area->m_PhysicsUnits.Add(pOwner, pOwner != nullptr ? pOwner->pType : nullptr,
                                                kAreaRecordPhysics);
    if (pOwner != nullptr) pOwner->pAreaEntity = body;
    // Add sets up a fresh record, so the motion has to be carried over by hand before the body
    // starts.
    body->Speed[0] = Speed[0];
    body->Speed[1] = Speed[1];
    body->fVerticalSpeed = fVerticalSpeed;
    body->dwPhysicsStartFrame = dwPhysicsStartFrame;
    body->StartPhysics();
    // The removal comes last because this record's slot is given up by it; no member may be
    // touched afterwards.
    area->RemoveUnit(this);
    return;
  }
  if (pOwner != nullptr) {
    if (auto* onWorld = static_cast<COnWorldAttribute*>(pOwner->apData[ED_ONWORLD])) {
      onWorld->m_fCenterOffsetX = 0.0f;
      onWorld->m_fCenterOffsetY = 0.0f;
    }
  }
  if (g_pCATrack != nullptr && pOwner != nullptr) g_pCATrack->Activate(pOwner);
  if (pOwnerArea != nullptr) pOwnerArea->Activate();
  ucState = ePhysicsMove;
}

// The speeds are set first because StartPhysics copies them into the body record when a unit is
// pushed. After pushing a unit, reach its record through the entity again, not through the old
// pointer.
void AreaEntity::Push(float x, float y, float z) {
  Speed[0] = x;
  Speed[1] = y;
  fVerticalSpeed = z;
  StartPhysics();
}

// One step of a body: rest test, height and ground contact, gravity, placing the entity,
// collisions, bounds, spin, and the horizontal move last. The entity is therefore placed at the
// new height but at the horizontal position from before this step's move.
void AreaEntity::MovePhysics() {
  const PhysicsShell* shell = AreaBodyShell(pOwner);
  // A body on the ground has its vertical speed zeroed and then gains one gravity step, so it
  // enters the next step with exactly fGravityStep. That makes the exact float comparison a
  // reliable sign of ground contact.
  if (Speed[0] * Speed[0] + Speed[1] * Speed[1] < kAreaRestSpeedSquared && fVerticalSpeed == fGravityStep) {
    ucState = ePhysicsIdle;
    // A unit thrown as a body dies when it comes to rest.
    if (pOwner != nullptr && pOwner->Id.kind == 1 && g_pCADie != nullptr) g_pCADie->Kill(pOwner, 0, 0, nullptr, 255);
    return;
  }
  fHeight += fVerticalSpeed;
  const CMap* map = GetMap();
  const float ground = (map != nullptr ? map->GetHeightAt(Position[0] * 0.5f, Position[1] * 0.5f, 0) : 0.0f) +
                       fHeightOffset;
  if (fHeight < ground) {
    // Lying on the ground since the last step: friction scales the slide. Without a shell the
    // factor is 0 and the body stops at once.
    if (fVerticalSpeed == fGravityStep) {
      const float breaking = shell != nullptr ? shell->fBreaking : 0.0f;
      Speed[0] *= breaking;
      Speed[1] *= breaking;
    }
    // The gravity step is negative, so this means falling faster than four steps. With a step of
    // -0.1, a speed of -0.5 and a flexibility of 0.5, the body leaves the ground at 0.25, and at
    // 0.15 once gravity is added below.
    if (fVerticalSpeed < 4.0f * fGravityStep) {
      fVerticalSpeed = -(shell != nullptr ? shell->fFlexibility : 0.0f) * fVerticalSpeed;
    } else {
      // A softer landing does not bounce; it turns depth into slide. The horizontal speed grows by
      // about a fifth of the depth below ground: 0.5 deep adds 0.1 along the current direction.
      if (fVerticalSpeed < fGravityStep) {
        const float k = (ground - fHeight) * 0.2f / AreaBodyRoughLength(Speed[0], Speed[1]);
        Speed[0] += Speed[0] * k;
        Speed[1] += Speed[1] * k;
      }
      fVerticalSpeed = 0.0f;
    }
    fHeight = ground;
    if (pOwnerArea != nullptr) pOwnerArea->CollidePhysics(*this);
  }
  // Added after the ground handling, so that a grounded body ends the step at exactly one gravity
  // step, as the tests above expect.
  fVerticalSpeed += fGravityStep;
  if (pOwner != nullptr) {
    const Vec3 at = {Position[0], Position[1], fHeight};
    auto* onWorld = static_cast<COnWorldAttribute*>(pOwner->apData[ED_ONWORLD]);
    if (onWorld != nullptr && onWorld->m_pWorld != nullptr) {
      CAOnWorld::PlaceEntity(pOwner, at, false, onWorld->m_pWorld);
    } else {
      pOwner->fpCenterPos = at;
    }
    pOwner->mpPos.fp = at;
    pOwner->mpPos.CellFromFloatFloor();
    const bool placed = pOwner->mpPos.IsValid();
    const int margin =
        placed && g_pCASquareBase != nullptr ? static_cast<int>(g_pCASquareBase->GetSizeX(pOwner)) : 0;
    // A body that leaves the playable area, less a margin of its own size, is removed, and the
    // step ends without touching the record again.
    if (placed && !pOwner->mpPos.IsInPlayableArea(margin)) {
      if (g_pCADie != nullptr) g_pCADie->Remove(pOwner, 0);
      return;
    }
  }
  if (pOwnerArea != nullptr) pOwnerArea->CollideUnit(*this);
  // A speed is turned only while it still points outwards, so a body that needs several steps to
  // get back inside does not flip each time. One side is handled per step, x before y.
  if (const SPhysicsBounds* b = g_pPhysicsBounds) {
    if (Position[0] < b->xmin) {
      if (Speed[0] < 0.0f) Speed[0] = -Speed[0];
    } else if (Position[0] > b->xmax) {
      if (Speed[0] > 0.0f) Speed[0] = -Speed[0];
    } else if (Position[1] < b->ymin) {
      if (Speed[1] < 0.0f) Speed[1] = -Speed[1];
    } else if (Position[1] > b->ymax) {
      if (Speed[1] > 0.0f) Speed[1] = -Speed[1];
    }
  }
  // The spin follows the ground speed: heading 10, speed 0.5 and fpSin[1] 0.5 turn it by 25 to
  // -15, which wraps to 345. The single wrap covers turns below a full circle.
  if (shell != nullptr && shell->fpSin[1] != 0.0f && pOwner != nullptr) {
    float dir = pOwner->HDir - AreaBodyRoughLength(Speed[0], Speed[1]) * shell->fpSin[1] * 100.0f;
    if (dir < 0.0f) dir += 360.0f;
    else if (dir >= 360.0f) dir -= 360.0f;
    pOwner->HDir = dir;
  }
  Position[0] += Speed[0];
  Position[1] += Speed[1];
  CheckArea();
}

// The response of this body to the record it touches; dx and dy point from the other record to
// this one. Air records and bodies already in motion are left alone.
void AreaEntity::CollideRecord(AreaEntity* other) {
  if (other == nullptr) return;
  AreaEntity& r = *other;
  const float dx = Position[0] - r.Position[0];
  const float dy = Position[1] - r.Position[1];
  if (r.ucKind == kAreaRecordPhysics) {
    if (r.ucState != ePhysicsIdle) return;
    // With both centres on one spot there is no line to split the speed along, so a fixed fifth
    // goes over.
    if (dx == 0.0f && dy == 0.0f) {
      r.Speed[0] = 0.2f * Speed[0];
      r.Speed[1] = 0.2f * Speed[1];
      Speed[0] *= 0.8f;
      Speed[1] *= 0.8f;
    } else {
      // The part of the speed along the line between the centres passes to the other body and the
      // rest stays here. With the offset (1, 0), a speed of (3, 4) gives the other (3, 0) and
      // leaves (0, 4).
      const float k = (Speed[0] * dx + Speed[1] * dy) / (dx * dx + dy * dy);
      r.Speed[0] = k * dx;
      r.Speed[1] = k * dy;
      Speed[0] -= r.Speed[0];
      Speed[1] -= r.Speed[1];
    }
    r.StartPhysics();
    return;
  }
  if (r.ucKind != kAreaRecordGround) return;
  const PhysicsShell* shell = AreaBodyShell(pOwner);
  // A walking unit kicks the body: its own velocity plus half its speed outwards, doubled and
  // scaled by the power. A unit moving at (1, 0) with the body straight ahead and power 1 sends it
  // off at (3, 0).
  if (r.ucState == eAction) {
    const float f = r.GetSpeed();
    float a[2] = {dx, dy};
    const float ka = 0.5f * f / AreaBodyRoughLength(a[0], a[1]);
    a[0] *= ka;
    a[1] *= ka;
    const float power = shell != nullptr ? shell->fUnitCollisionPower : 1.0f;
    Speed[0] = (r.Speed[0] + a[0]) * 2.0f * power;
    Speed[1] = (r.Speed[1] + a[1]) * 2.0f * power;
    const float len = AreaBodyRoughLength(Speed[0], Speed[1]);
    // However low the power, the body leaves at least as fast as the unit walks.
    if (len < f) {
      Speed[0] *= f / len;
      Speed[1] *= f / len;
    }
    float angle = shell != nullptr ? shell->fUnitCollisionAngle : 45.0f;
    const float spread = shell != nullptr ? shell->fUnitCollisionAngleRandom : 0.0f;
    // The draw happens only with a spread set, so other bodies take no number from the shared
    // random sequence.
    if (spread != 0.0f) angle += SyncRandomRange(g_pSyncRand, -spread, spread);
    while (angle < 0.0f) angle += 360.0f;
    while (angle >= 360.0f) angle -= 360.0f;
    fVerticalSpeed = GetSpeed() * SinDeg(angle) * 0.5f;
    StartPhysics();
    return;
  }
  // Against any other ground unit the body reacts only if it is not moving away. The speed is
  // mirrored along the line between the centres and cut to a fifth: offset (1, 0) and speed (-2,
  // 1) give (0.4, 0.2).
  if (dx * Speed[0] + dy * Speed[1] <= 0.0f) {
    const float dd = dx * dx + dy * dy;
    const float k = dd != 0.0f ? (Speed[0] * dx + Speed[1] * dy) / dd : 0.0f;
    const float px = k * dx;
    const float py = k * dy;
    Speed[0] = 0.2f * ((Speed[0] - px) - px);
    Speed[1] = 0.2f * ((Speed[1] - py) - py);
  }
  StartPhysics();
}
