// The Area controller's per-entity operations over an entity's area record.
#include "gamedata/EntityType.h"
#include "gamedata/FootprintShells.h"
#include "world/attributes/Controllers.h"
#include "world/entities/Entity.h"

AreaEntity* AArea::GetRecord(const SEntity* entity) {
  return entity != nullptr ? static_cast<AreaEntity*>(entity->pAreaEntity) : nullptr;
}

void AArea::SetRadius(SEntity* entity, float radius) {
  if (AreaEntity* record = GetRecord(entity)) record->Radius = radius;
}

void AArea::SetPosition(SEntity* entity, float x, float y, float z) {
  if (AreaEntity* record = GetRecord(entity)) {
    record->Position[0] = x;
    record->Position[1] = y;
    record->fHeight = z;
  }
}

void AArea::ClearAccelerations(SEntity* entity) {
  if (AreaEntity* record = GetRecord(entity)) {
    record->fAcceleration = 0.0f;
    record->fBraking = 0.0f;
  }
}

void AArea::SetTurnRate(SEntity* entity, float rate) {
  if (AreaEntity* record = GetRecord(entity)) record->fTurnRate = rate;
}

float AArea::GetRadius(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr ? record->Radius : 0.0f;
}

float AArea::GetAirRadius(const SEntity* entity) const {
  if (entity == nullptr || entity->pType == nullptr || entity->pType->SquareBaseShell == nullptr) return 0.0f;
  return entity->pType->SquareBaseShell->fAirRadius;
}

bool AArea::IsLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->IsLockedState();
}

bool AArea::IsIdleLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == eIdleLocked;
}

bool AArea::IsAttackLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == eIdleAttackLocked;
}

bool AArea::IsPassiveMoving(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == ePassiveMoving;
}

Vec2 AArea::GetVelocity(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr ? Vec2{record->Speed[0], record->Speed[1]} : Vec2{0.0f, 0.0f};
}
