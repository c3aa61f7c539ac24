// The Physics controller's entry points: throwing entities as bodies and the
// debris of explosions and hits.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CmdBase.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr DWORD kPhysicsExplodeOnCancel = 0x20;
constexpr BYTE kPhysicsPieceCreateKind = 5;
constexpr BYTE kPhysicsPieceOwner = 12;

// A null result covers a null entity, an entity without a type and a type without a physics shell,
// so callers need only one check before they use the shell.
const PhysicsShell* PhysicsControllerShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->PhysicsShell.get() : nullptr;
}

// A burst is thrown when the shell names a debris type and a count.
bool PhysicsBurstEnabled(const SEntityTypeRef& type, BYTE count, BYTE spread) {
  // Either number is enough by itself: count 0 with spread 3 passes, while 0 and 0 refuses even a
  // named type.
  return !type.IsNone() && (count != 0 || spread != 0);
}

}  // namespace

// An entity whose type has no physics shell is left wholly untouched. For the rest, the order
// matters: get an area record, drop what ties the entity to its place, then apply the impulse.
void CAPhysics::Push(SEntity* entity, const Vec3& impulse) {
  if (PhysicsControllerShell(entity) == nullptr) return;
  if (entity->pAreaEntity == nullptr && g_pAArea != nullptr) g_pAArea->OnEntityEvent(entity, entity->pType);
  StopEntityActivities(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  // The record pointer is read again here, because the area event above runs for entities that had
  // none when the call began.
  if (auto* record = static_cast<AreaEntity*>(entity->pAreaEntity)) record->Push(impulse.x, impulse.y, impulse.z);
}

bool CAPhysics::IsFlying(const SEntity* entity) const {
  const auto* record = entity != nullptr ? static_cast<const AreaEntity*>(entity->pAreaEntity) : nullptr;
  // Both states count as flying, ePhysicsIdle included; an entity without an area record is not
  // flying.
  return record != nullptr && (record->ucState == ePhysicsIdle || record->ucState == ePhysicsMove);
}

// Returns what the area's throw returns, or 0 as soon as one condition for a burst is not met. The
// entity itself is neither moved nor removed here.
int CAPhysics::Explode(SEntity* entity) {
  const PhysicsShell* shell = PhysicsControllerShell(entity);
  if (shell == nullptr) return 0;
  // A centre with both x and y exactly 0 is taken as no place at all; z is not looked at.
  if (entity->fpCenterPos.x == 0.0f && entity->fpCenterPos.y == 0.0f) return 0;
  if (shell->fExplodeRadius == 0.0f || shell->fExplodePower == 0.0f) return 0;
  auto* record = static_cast<AreaEntity*>(entity->pAreaEntity);
  CWorldArea* area = record != nullptr ? record->pOwnerArea : nullptr;
  // The area that already holds the body comes first; the lookup by map and position serves
  // entities without a record or without an owning area.
  if (area == nullptr && g_pAArea != nullptr)
    area = g_pAArea->FindArea(entity->mpPos.GetMap(), {entity->fpCenterPos.x, entity->fpCenterPos.y});
  if (area == nullptr) return 0;
  // With no record there is no speed to pass on, so the debris gets a velocity pointing straight
  // up with length 1.
  const Vec3 velocity = record != nullptr ? GetAreaVelocity(*record) : Vec3{0.0f, 0.0f, 1.0f};
  if (!PhysicsBurstEnabled(shell->etiExplode, shell->cExplodeNumCreate, shell->cExplodeNumCreateRand)) return 0;
  return area->ThrowExplosionDebris(entity->fpCenterPos, velocity, *shell, shell->fExplodePower);
}

int CAPhysics::OnHit(SEntity* entity, const SEntity* attacker) {
  const PhysicsShell* shell = PhysicsControllerShell(entity);
  auto* record = entity != nullptr ? static_cast<AreaEntity*>(entity->pAreaEntity) : nullptr;
  if (shell == nullptr || record == nullptr || attacker == nullptr) return 0;
  // The draw comes from the shared synchronised generator and is made before the burst and area
  // checks. Moving it below them would change how many numbers are drawn, and so the values later
  // users get.
  const float chance = SyncRandomRange(g_pSyncRand, 0.0f, 1.0f);
  // With a chance of 0.25, draws from 0 up to and including 0.25 go on to throw debris.
  if (chance > shell->fOnHitChance) return 0;
  const Vec3& c = entity->fpCenterPos;
  Vec3 d = {c.x - attacker->fpCenterPos.x, c.y - attacker->fpCenterPos.y, c.z - attacker->fpCenterPos.z};
  // Only the horizontal part of the vector from attacker to entity is scaled, to the body's
  // radius. With d = (3, 4, 2) and Radius 1, flat is about 5 and d becomes about (0.6, 0.8, 2). A
  // flat length of 0 would divide by zero, hence the test.
  const float flat = FastSqrt(d.x * d.x + d.y * d.y);
  if (flat != 0.0f) {
    d.x *= record->Radius / flat;
    d.y *= record->Radius / flat;
  }
  // Going back along d puts the start on the side facing the attacker, one radius out. As d.z was
  // not scaled, the height becomes that of the attacker's centre.
  Vec3 start = {c.x - d.x, c.y - d.y, c.z - d.z};
  const float length = Vec3Length(d);
  if (length != 0.0f) d = {d.x / length, d.y / length, d.z / length};
  // The lift is added after normalising, so the direction is no longer of length 1: (1, 0, 0)
  // becomes (1, 0, 0.5). If d had no length, it now points straight up.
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

// Narrower than IsFlying: a body in ePhysicsIdle does not count here.
bool CAPhysics::IsState9(const SEntity* entity) const {
  const auto* record = entity != nullptr ? static_cast<const AreaEntity*>(entity->pAreaEntity) : nullptr;
  return record != nullptr && record->ucState == ePhysicsMove;
}

Vec3 CAPhysics::GetAreaVelocity(const AreaEntity& record) {
  // The vertical part is doubled on the way out: a fVerticalSpeed of 0.5 gives z = 1.
  return {record.Speed[0], record.Speed[1], 2.0f * record.fVerticalSpeed};
}

// Returns how many pieces were really made, which is less than count when a creation fails. The
// random draws follow a fixed order for each piece, velocity first and value last, and the
// synchronised sequence depends on it.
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
    // Creation takes a whole cell, so the exact point is written to the piece afterwards, before
    // the push sets it moving.
    const CellPos cell = {static_cast<SHORT>(AreaFloor(point.x)), static_cast<SHORT>(AreaFloor(point.y)),
                          static_cast<SHORT>(AreaFloor(point.z))};
    SEntity* piece = g_pEntityManager->CreateEntityAt(kPhysicsPieceCreateKind, world->GetMapEntity(), cell, typeIndex,
                                                      kPhysicsPieceOwner, nullptr, 0, nullptr, 0.0f);
    if (piece == nullptr) break;
    ++made;
    piece->fpCenterPos = point;
    // Pieces of a type without a physics shell are still made and counted, but stay at the point.
    if (PhysicsControllerShell(piece) != nullptr) Push(piece, v);
    // The piece's physics value lives in the entity's spare last word.
    const float value = SyncRandomRange(g_pSyncRand, mean - spread, mean + spread);
    static_assert(sizeof(value) == sizeof(piece->dwLastWord));
    // Copying the bytes keeps the float's bit pattern; a plain assignment to the integer word
    // would turn 0.5 into 0.
    std::memcpy(&piece->dwLastWord, &value, sizeof(value));
  }
  return made;
}

// ---- The saved bodies ------------------------------------------------------

namespace {

// The tag of the saved bodies: no entity id starts so (its kind would be -1
// and its spare byte not 0).
constexpr BYTE kPhysicsBodiesTag[4] = {0xFF, 0xFF, 0x50, 0x42};
// Bytes of one saved body: id, area, place, fields.
constexpr std::size_t kPhysicsBodyBytes = 8 + 4 + 4 + kAreaRecordFieldsSize;

// The record is held by value, so loading can check all bodies before it changes a live one. area
// is the index in the area set, index the place in that area's list.
struct SPhysicsSavedBody {
  EntityId id;
  DWORD area = 0;
  DWORD index = 0;
  AreaEntity fields;
};

}  // namespace

void CAPhysics::SerializeBlockTail(CWorldStream& stream) {
  CWorldAreaSet* areas = g_pAArea != nullptr ? &g_pAArea->GetAreas() : nullptr;
  if (stream.IsWriting()) {
    // The bodies of the saved entities, area by area, each list in its
    // stepping order.
    std::vector<SPhysicsSavedBody> bodies;
    for (int a = 0; areas != nullptr && a < areas->GetCount(); ++a) {
      AreaEntityList& list = areas->GetAt(a)->m_PhysicsUnits;
      for (int i = 0; i < list.GetCount(); ++i) {
        const AreaEntity* record = list.GetAt(i);
        SEntity* owner = record != nullptr ? record->pOwner : nullptr;
        // Only a record that its owner points back to is saved, so an entity cannot be written
        // through a record it no longer uses.
        if (owner == nullptr || owner->pAreaEntity != record || !IsSavedEntity(owner)) continue;
        // The place is the one in the full list, so skipped records leave gaps: saved places may
        // run 0, 2, 5. Only their order counts.
        bodies.push_back({owner->Id, static_cast<DWORD>(a), static_cast<DWORD>(i), *record});
      }
    }
    // With no bodies not even the tag is written; the reader finds no tag and returns early.
    if (bodies.empty()) return;
    stream.Write(kPhysicsBodiesTag, sizeof kPhysicsBodiesTag);
    DWORD count = static_cast<DWORD>(bodies.size());
    stream.SerializeU32(count);
    for (SPhysicsSavedBody& body : bodies) {
      SerializeEntityIdRaw(stream, body.id);
      stream.SerializeU32(body.area);
      stream.SerializeU32(body.index);
      SerializeAreaRecordFields(stream, body.fields);
    }
    return;
  }
  if (!stream.TakeTag(kPhysicsBodiesTag, sizeof kPhysicsBodiesTag)) return;
  std::vector<SPhysicsSavedBody> bodies(ReadSavedCount(stream, kPhysicsBodyBytes, kSavedEntityListLimit));
  CSavedIdSet named;
  for (SPhysicsSavedBody& body : bodies) {
    body.id.Serialize(stream);
    stream.SerializeU32(body.area);
    stream.SerializeU32(body.index);
    SerializeAreaRecordFields(stream, body.fields);
    // With 4 areas, a saved index of 4 is refused. A missing area set is refused too, which is why
    // the second loop may use areas without a check. The throw comes before any entity is changed.
    if (areas == nullptr || body.area >= static_cast<DWORD>(areas->GetCount()) ||
        body.fields.ucKind != kAreaRecordPhysics)
      throw CXxxException(XXX_E_BADFORMAT);
    named.Add(body.id);
  }
  // Read whole: each body takes its fields in its saved area's list of
  // bodies, and each list steps its bodies in their saved order. A body
  // whose entity the load did not make again is passed over.
  std::unordered_map<AreaEntityList*, std::unordered_map<const SEntity*, DWORD>> lists;
  for (const SPhysicsSavedBody& body : bodies) {
    SEntity* entity = body.id.Resolve();
    if (entity == nullptr || entity->pAreaEntity == nullptr) continue;
    CWorldArea* area = areas->GetAt(static_cast<int>(body.area));
    RestoreAreaRecord(entity, body.fields, area);
    lists[&area->m_PhysicsUnits][entity] = body.index;
    area->Activate();
  }
  // Ordering waits until all bodies are restored, so each list is sorted once with its full set of
  // places.
  for (auto& [list, indices] : lists) OrderUnitListByIndices(*list, indices);
}
