// The Physics controller's entry points: throwing entities as bodies and the
// debris of explosions and hits.
#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CmdBase.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr DWORD kPhysicsExplodeOnCancel = 0x20;
constexpr BYTE kPhysicsPieceCreateKind = 5;
constexpr BYTE kPhysicsPieceOwner = 12;

const PhysicsShell* PhysicsControllerShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->PhysicsShell.get() : nullptr;
}

// A burst is thrown when the shell names a debris type and a count.
bool PhysicsBurstEnabled(const SEntityTypeRef& type, BYTE count, BYTE spread) {
  return !type.IsNone() && (count != 0 || spread != 0);
}

}  // namespace

void CAPhysics::Push(SEntity* entity, const Vec3& impulse) {
  if (PhysicsControllerShell(entity) == nullptr) return;
  if (entity->pAreaEntity == nullptr && g_pAArea != nullptr) g_pAArea->OnEntityEvent(entity, entity->pType);
  StopEntityActivities(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  if (auto* record = static_cast<AreaEntity*>(entity->pAreaEntity)) record->Push(impulse.x, impulse.y, impulse.z);
}

bool CAPhysics::IsFlying(const SEntity* entity) const {
  const auto* record = entity != nullptr ? static_cast<const AreaEntity*>(entity->pAreaEntity) : nullptr;
  return record != nullptr && (record->ucState == ePhysicsIdle || record->ucState == ePhysicsMove);
}

int CAPhysics::Explode(SEntity* entity) {
  const PhysicsShell* shell = PhysicsControllerShell(entity);
  if (shell == nullptr) return 0;
  if (entity->fpCenterPos.x == 0.0f && entity->fpCenterPos.y == 0.0f) return 0;
  if (shell->fExplodeRadius == 0.0f || shell->fExplodePower == 0.0f) return 0;
  auto* record = static_cast<AreaEntity*>(entity->pAreaEntity);
  CWorldArea* area = record != nullptr ? record->pOwnerArea : nullptr;
  if (area == nullptr && g_pAArea != nullptr)
    area = g_pAArea->FindArea(entity->mpPos.GetMap(), {entity->fpCenterPos.x, entity->fpCenterPos.y});
  if (area == nullptr) return 0;
  const Vec3 velocity = record != nullptr ? GetAreaVelocity(*record) : Vec3{0.0f, 0.0f, 1.0f};
  if (!PhysicsBurstEnabled(shell->etiExplode, shell->cExplodeNumCreate, shell->cExplodeNumCreateRand)) return 0;
  return area->ThrowExplosionDebris(entity->fpCenterPos, velocity, *shell, shell->fExplodePower);
}

int CAPhysics::OnHit(SEntity* entity, const SEntity* attacker) {
  const PhysicsShell* shell = PhysicsControllerShell(entity);
  auto* record = entity != nullptr ? static_cast<AreaEntity*>(entity->pAreaEntity) : nullptr;
  if (shell == nullptr || record == nullptr || attacker == nullptr) return 0;
  const float chance = SyncRandomRange(g_pSyncRand, 0.0f, 1.0f);
  if (chance > shell->fOnHitChance) return 0;
  const Vec3& c = entity->fpCenterPos;
  Vec3 d = {c.x - attacker->fpCenterPos.x, c.y - attacker->fpCenterPos.y, c.z - attacker->fpCenterPos.z};
  const float flat = FastSqrt(d.x * d.x + d.y * d.y);
  if (flat != 0.0f) {
    d.x *= record->Radius / flat;
    d.y *= record->Radius / flat;
  }
  Vec3 start = {c.x - d.x, c.y - d.y, c.z - d.z};
  const float length = Vec3Length(d);
  if (length != 0.0f) d = {d.x / length, d.y / length, d.z / length};
  d.z += 0.5f;
  start.z += 1.0f;
  if (!PhysicsBurstEnabled(shell->etiOnHit, shell->cOnHitNumCreate, shell->cOnHitNumCreateRand)) return 0;
  if (record->pOwnerArea == nullptr) return 0;
  return record->pOwnerArea->ThrowHitDebris(start, d, *shell);
}

int CAPhysics::Cancel(SEntity* entity) {
  const PhysicsShell* shell = PhysicsControllerShell(entity);
  if (shell == nullptr || (shell->dwFlags & kPhysicsExplodeOnCancel) == 0) return 0;
  return Explode(entity);
}

DWORD CAPhysics::GetAreaFlags(const SEntity* entity) const {
  const auto* record = entity != nullptr ? static_cast<const AreaEntity*>(entity->pAreaEntity) : nullptr;
  return record != nullptr && PhysicsControllerShell(entity) != nullptr ? record->dwPhysicsFlags : 0;
}

bool CAPhysics::IsState9(const SEntity* entity) const {
  const auto* record = entity != nullptr ? static_cast<const AreaEntity*>(entity->pAreaEntity) : nullptr;
  return record != nullptr && record->ucState == ePhysicsMove;
}

Vec3 CAPhysics::GetAreaVelocity(const AreaEntity& record) {
  return {record.Speed[0], record.Speed[1], 2.0f * record.fVerticalSpeed};
}

int CAPhysics::SpawnPieces(WORD typeIndex, CWorldAttribute* world, Vec3 point, int count, float mean, float spread,
                           const Vec3* offset, float speed) {
  if (world == nullptr || g_pEntityManager == nullptr) return 0;
  // Pieces never start below the ground.
  const float ground = GetMapHeightAt(GetPlacementMap(world), point);
  if (ground > point.z) point.z = ground;
  int made = 0;
  for (int i = 0; i < count; ++i) {
    Vec3 v = Vec3SyncedRandom(-speed, speed);
    if (offset != nullptr) v = {v.x + offset->x, v.y + offset->y, v.z + offset->z};
    const CellPos cell = {static_cast<SHORT>(AreaFloor(point.x)), static_cast<SHORT>(AreaFloor(point.y)),
                          static_cast<SHORT>(AreaFloor(point.z))};
    SEntity* piece = g_pEntityManager->CreateEntityAt(kPhysicsPieceCreateKind, world->GetMapEntity(), cell, typeIndex,
                                                      kPhysicsPieceOwner, nullptr, 0, nullptr, 0.0f);
    if (piece == nullptr) break;
    ++made;
    piece->fpCenterPos = point;
    if (PhysicsControllerShell(piece) != nullptr) Push(piece, v);
    // The piece's physics value lives in the entity's spare last word.
    const float value = SyncRandomRange(g_pSyncRand, mean - spread, mean + spread);
    static_assert(sizeof(value) == sizeof(piece->dwLastWord));
    std::memcpy(&piece->dwLastWord, &value, sizeof(value));
  }
  return made;
}
