/*
 * Sets up an area's record of one entity, works out its radii, handles its meeting with obstacles
 * and its change of area, and prints it. Init clears the record and derives limits, radii and
 * heights from the shells of the entity's type; UpdateRadius can run again later from the owner
 * and kind alone. Collide changes the record's own speed and height, and leaves a meeting of two
 * records to CollideRecord. CheckArea and RemoveFromArea hand the record to its owner area, whose
 * lists hold records by value, so a pointer to it may be stale afterwards.
 */
#include "world/areas/AreaEntity.h"

#include <cstdio>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/WorldIds.h"

namespace {

// Indexed by the state's number, so the order must follow EAreaEntityState.
constexpr const char* kAreaEntityStateNames[] = {
    "eInvalid", "eIdle",    "eIdleLocked",    "eIdleAttackLocked", "eAction",
    "eArrived", "ePassiveMoving", "eMovingBack", "ePhysicsIdle", "ePhysicsMove",
};

// Null when the entity, its type or the shell is missing; the type keeps ownership of the shell.
const SquareBaseShell* AreaEntitySquareShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->SquareBaseShell.get() : nullptr;
}

const PhysicsShell* AreaEntityPhysicsShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->PhysicsShell.get() : nullptr;
}

void AreaEntityAppendPair(std::string& text, float x, float y) {
  char buffer[64];
  // Very large values can exceed the buffer; snprintf then cuts the text and doesn't write past
  // the end.
  std::snprintf(buffer, sizeof buffer, "%.3f,%.3f", static_cast<double>(x), static_cast<double>(y));
  text += buffer;
}

void AreaEntityAppendUnsigned(std::string& text, DWORD value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%u", value);
  text += buffer;
}

}  // namespace

const char* AreaEntityStateName(BYTE state) {
  return state < sizeof kAreaEntityStateNames / sizeof kAreaEntityStateNames[0] ? kAreaEntityStateNames[state]
                                                                                : "unknown state";
}

// The reset comes first, so nothing from an earlier use of the slot survives. Owner and kind must
// be set before UpdateRadius, which reads both.
void AreaEntity::Init(SEntity* entity, const SEntityType* type, BYTE kind, CWorldArea* area) {
  *this = AreaEntity{};
  pOwner = entity;
  ucKind = kind;
  pOwnerArea = area;
  const Vec2 position = AArea::GetAreaPosition(entity);
  Position[0] = Target[0] = position.x;
  Position[1] = Target[1] = position.y;
  NumStopping = 1;
  FormationStop = 1;
  const MoveShell* move = type != nullptr ? type->MoveShell.get() : nullptr;
  fSpeedLimit = move != nullptr ? move->fPathUnitPerFrame : 0.0f;
  UpdateRadius();
  if (const SquareBaseShell* shell = type != nullptr ? type->SquareBaseShell.get() : nullptr) {
    // Without a square-base shell both radii stay 0 from the reset.
    fLockedRadius = shell->cSizeId != 0 ? 2.0f : 1.5f;
    fEnemyRadius = shell->cSizeId != 0 ? 1.0f : 0.5f;
  }
  // Owners on layer 0 keep a turn rate of 0.
  if (entity != nullptr && entity->ucLayer != 0 && move != nullptr) fTurnRate = move->fTurnRate;
  fAcceleration = move != nullptr ? 0.001f * move->fAcceleration : 0.0f;
  // An acceleration above 30 percent of the speed limit is dropped to 0. A shell value of 50 gives
  // 0.05: with a limit of 0.2 the bound is 0.06 and it stays, with a limit of 0.1 the bound is
  // 0.03 and it becomes 0.
  if (fAcceleration > 0.3f * fSpeedLimit) fAcceleration = 0.0f;
  fBraking = move != nullptr ? move->fBreakAcceleration : 0.0f;
  fGravityStep = -0.025f;
  const PhysicsShell* physics = type != nullptr ? type->PhysicsShell.get() : nullptr;
  if (physics != nullptr) {
    // A gravity of 2 gives -0.05; a type without a physics shell keeps the step of gravity 1.
    fGravityStep = physics->fGravity * -0.025f;
    dwPhysicsFlags = physics->dwFlags;
  }
  fHeight = entity != nullptr ? entity->fpCenterPos.z : 0.0f;
  fHeightOffset = physics != nullptr ? physics->fHeight : 0.0f;
  if (kind == kAreaRecordPhysics) {
    // The entity itself is raised too, and fHeight, read before this, is raised separately below
    // so that both agree: centre 3 and offset 0.5 give 3.5 for each. Another Init as a physics
    // record raises the entity again.
    if (entity != nullptr) entity->fpCenterPos.z += fHeightOffset;
    Speed[0] = 1.0f;
    ucState = ePhysicsIdle;
    fHeight += fHeightOffset;
  } else {
    ucState = eIdle;
    // For units fHeight is the top of the entity, and the entity's own position is left alone.
    fHeight += type != nullptr ? type->fEntityHeight : 0.0f;
  }
}

// The entity's pAreaEntity isn't changed here; whoever places the copy must point it at the new
// record.
void AreaEntity::CopyFrom(const AreaEntity& other, CWorldArea* area) {
  *this = other;
  pOwnerArea = area;
}

void AreaEntity::RemoveFromArea() {
  if (pOwnerArea != nullptr) pOwnerArea->RemoveUnit(this);
}

// The cap at the end applies to ground and air units only, since physics bodies return before it.
// A missing shell gives radius 0.
void AreaEntity::UpdateRadius() {
  if (ucKind == kAreaRecordPhysics) {
    const PhysicsShell* physics = AreaEntityPhysicsShell(pOwner);
    Radius = physics != nullptr ? physics->fRadius : 0.0f;
    return;
  }
  const SquareBaseShell* shell = AreaEntitySquareShell(pOwner);
  if (ucKind == kAreaRecordAir) {
    Radius = shell != nullptr ? shell->fAirRadius : 0.0f;
  } else if (pOwner != nullptr && (pOwner->dwFlags2 & kAreaWideGroundFlag) != 0) {
    // The owner's flag overrides the type's ground radius.
    Radius = kAreaWideGroundRadius;
  } else {
    Radius = shell != nullptr ? shell->fGroundRadius : 0.0f;
  }
  if (Radius > kAreaMaxUnitRadius) Radius = kAreaMaxUnitRadius;
}

void AreaEntity::Lock() {
  // A second call changes nothing, but a record in eIdleAttackLocked does pass and gets a new
  // locked radius.
  if (ucState == eIdleLocked) return;
  ucState = eIdleLocked;
  const float half = g_pCASquareBase != nullptr && pOwner != nullptr ? g_pCASquareBase->GetHalfSizeX(pOwner) : 0.0f;
  fLockedRadius = half + 1.0f;
}

// With an obstacle given, other is ignored. The height decides between passing over, landing on
// top and hitting the side.
void AreaEntity::Collide(AreaEntity* other, const CAreaObstacle* obstacle) {
  if (obstacle == nullptr) {
    CollideRecord(other);
    return;
  }
  const SEntity* o = obstacle->pEntity;
  if (o == nullptr || (o->dwFlagsExtra & 0x100) != 0) return;
  const float top = (o->pType != nullptr ? o->pType->fEntityHeight : 0.0f) + o->fpCenterPos.z;
  if (top < fHeight) return;
  const PhysicsShell* physics = AreaEntityPhysicsShell(pOwner);
  // Taking back one step of vertical speed tells whether the body came from above. At height 1.8
  // with speed -0.5 it was at 2.3, over a top of 2, so it is set on 2 and a flexibility of 0.4
  // turns the speed to 0.2.
  if (fHeight - fVerticalSpeed > top) {
    fVerticalSpeed = -((physics != nullptr ? physics->fFlexibility : 0.0f) * fVerticalSpeed);
    fHeight = top;
    return;
  }
  // A side hit: the velocity, cut to 0.6, is mirrored on the line from the
  // obstacle unless the body already moves away from it.
  const float px = Position[0] - obstacle->x;
  const float py = Position[1] - obstacle->y;
  if (px * Speed[0] + py * Speed[1] > 0.0f) return;
  const float vx = 0.6f * Speed[0];
  const float vy = 0.6f * Speed[1];
  const float dd = px * px + py * py;
  // On the obstacle's exact centre there is no direction to mirror on and the division below would
  // be by zero, so the body is only slowed.
  if (dd == 0.0f) {
    Speed[0] = vx;
    Speed[1] = vy;
    return;
  }
  // Removing the part along the line once stops it, and removing it twice reverses it. With the
  // body at (2, 0) from the obstacle and speed (-1, 0.5), the cut speed is (-0.6, 0.3), k is -0.3
  // and the result is (0.6, 0.3).
  const float k = (vx * px + vy * py) / dd;
  const float parX = k * px;
  const float parY = k * py;
  Speed[0] = (vx - parX) - parX;
  Speed[1] = (vy - parY) - parY;
}

void AreaEntity::CheckArea() {
  CWorldArea* area = pOwnerArea;
  if (area == nullptr) return;
  if (pNextArea != nullptr) {
    CWorldArea* next = pNextArea;
    // Cleared before Relocate, so that the record doesn't carry the finished request into the new
    // area.
    pNextArea = nullptr;
    area->Relocate(this, next);
  } else if (!area->Contains({Position[0], Position[1]})) {
    area->Relocate(this, nullptr);
  }
}

CMap* AreaEntity::GetMap() const { return pOwnerArea != nullptr ? pOwnerArea->GetMap() : nullptr; }

bool AreaEntity::IsOnBridge() const { return pOwnerArea != nullptr && pOwnerArea->GetType() == kAreaTypeBridge; }

void AreaEntity::Dump(std::string& text) const {
  text += "\n    AreaEntity  State: ";
  text += AreaEntityStateName(ucState);
  text += "\n      Radius: ";
  AppendDumpFloat(text, Radius);
  text += "  fHeight: ";
  AppendDumpFloat(text, fHeight);
  text += "\n      Position: ";
  AreaEntityAppendPair(text, Position[0], Position[1]);
  text += "  Target: ";
  AreaEntityAppendPair(text, Target[0], Target[1]);
  text += " at ";
  AreaEntityAppendUnsigned(text, dwGoalFrame);
  text += " Distance: ";
  // Worked out from the current position at the time of the dump, with the rough square root, so
  // it is an approximate distance.
  const float gx = Target[0] - Position[0];
  const float gy = Target[1] - Position[1];
  AppendDumpFloat(text, RoughBitSqrt(gx * gx + gy * gy));
  text += " MinRange: ";
  AppendDumpFloat(text, MinRange);
  text += " MaxRange: ";
  AppendDumpFloat(text, MaxRange);
  text += "\n      Speed: ";
  AreaEntityAppendPair(text, Speed[0], Speed[1]);
  text += " abs ";
  AppendDumpFloat(text, RoughBitSqrt(Speed[0] * Speed[0] + Speed[1] * Speed[1]));
  // The Move controller's speed is not there yet: the record's limit.
  text += " maxspeed ";
  AppendDumpFloat(text, fSpeedLimit);
  text += "\n      NumStopping: ";
  AreaEntityAppendUnsigned(text, NumStopping);
  text += " Total: ";
  AreaEntityAppendUnsigned(text, Total);
  text += "  NumRightEvade: ";
  AppendDumpInt(text, NumRightEvade);
  text += "  NumLeftEvade: ";
  AppendDumpInt(text, NumLeftEvade);
  text += " NumStaticEvade: ";
  AppendDumpInt(text, NumStaticEvade);
  text += " FormationStop: ";
  AppendDumpInt(text, FormationStop);
  text += "\n      Area Type: ";
  // An area of another type, or no area, leaves the label without a value.
  if (pOwnerArea != nullptr && pOwnerArea->GetType() == kAreaTypeBridge) text += " Bridge";
  else if (pOwnerArea != nullptr && pOwnerArea->GetType() == kAreaTypeMap) text += " Map";
}
