// Debris bursts: pieces thrown out of a point of an area when an entity
// with a physics shell explodes or is hit.
#include <cmath>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/worldgrid/OnWorld.h"

namespace {

constexpr BYTE kDebrisCreateKind = 5;
constexpr BYTE kDebrisOwner = 12;

// ThrowDebris receives this as an untyped pointer, and both callers fill it by position, so a
// field added or moved here has to be matched in their two initialiser lists.
struct SDebrisBurst {
  BYTE count;
  BYTE spread;
  LONG typeIndex;
  DWORD lifetimeSec;  // 0: the pieces stay
  const float* offsetBox;
  float halfBox;  // the velocity's random box: [-halfBox, halfBox]
  float speed;
  bool placeThroughWorld;
  bool stopAtFailure;
};

// Keeps the direction and changes the length: (3, 4, 0) has length 5, so a length of 10 gives (6,
// 8, 0). A zero vector has no direction and comes back unchanged, which also avoids dividing by
// zero.
Vec3 DebrisScaled(const Vec3& v, float length) {
  const float l = Vec3Length(v);
  if (l == 0.0f) return v;
  const float k = length / l;
  return {v.x * k, v.y * k, v.z * k};
}

// The lifetime in game milliseconds; one too long for the count lasts as
// long as one can.
DWORD DebrisLifetimeMs(DWORD seconds) { return seconds > 0xFFFFFFFFu / 1000u ? 0xFFFFFFFFu : seconds * 1000u; }

}  // namespace

int CWorldArea::ThrowDebris(const Vec3& origin, const Vec3& direction, const void* burstData) {
  const SDebrisBurst& burst = *static_cast<const SDebrisBurst*>(burstData);
  // A count of 5 with a spread of 2 draws from 3 to 7. A spread larger than the count can draw
  // below zero, which means no pieces.
  const float n = SyncRandomRange(g_pSyncRand, static_cast<float>(burst.count) - burst.spread,
                                  static_cast<float>(burst.count) + burst.spread);
  if (n < 0.0f) return 0;
  // lrint normally rounds an exact half to the even number; the small addition lifts 2.5 just over
  // the half, so it becomes 3 and not 2.
  const LONG pieces = std::lrint(n + 0.00048875855f);
  const Vec3 dir = DebrisScaled(direction, 1.0f);
  Vec3 start = origin;
  const float* box = burst.offsetBox;
  if (box[0] != 0.0f || box[1] != 0.0f || box[2] != 0.0f) {
    // The box is passed with its third value before its second. The offset is drawn once, ahead of
    // the loop, so all pieces of a burst start at the same point.
    const Vec3 r = Vec3SyncedRandomBox(-box[0], box[0], -box[2], box[2], -box[1], box[1]);
    start = {start.x + r.x, start.y + r.y, start.z + r.z};
  }
  int made = 0;
  if (g_pEntityManager == nullptr || m_pMapOwner == nullptr) return 0;
  for (LONG i = 0; i < pieces; ++i) {
    const CellPos cell = {static_cast<SHORT>(AreaFloor(start.x)), static_cast<SHORT>(AreaFloor(start.y)),
                          static_cast<SHORT>(AreaFloor(start.z))};
    SEntity* piece = g_pEntityManager->CreateEntityAt(kDebrisCreateKind, m_pMapOwner, cell,
                                                      static_cast<WORD>(burst.typeIndex), kDebrisOwner, nullptr, 0,
                                                      nullptr, 0.0f);
    // A hit burst gives up at the first piece that can't be made; an explosion skips it and tries
    // the rest, so the result can be lower than the drawn count.
    if (piece == nullptr) {
      if (burst.stopAtFailure) break;
      continue;
    }
    ++made;
    auto* onWorld = static_cast<COnWorldAttribute*>(piece->apData[ED_ONWORLD]);
    if (burst.placeThroughWorld && onWorld != nullptr && onWorld->m_pWorld != nullptr) {
      CAOnWorld::PlaceEntity(piece, start, false, onWorld->m_pWorld);
    } else {
      piece->fpCenterPos = start;
    }
    if (g_pAArea != nullptr) g_pAArea->SetPosition(piece, start.x, start.y, start.z);
    // A limited lifetime is a timed trigger on the piece.
    if (burst.lifetimeSec != 0 && g_pCAOnTrigger != nullptr)
      g_pCAOnTrigger->AddTimedItemTrigger(piece, DebrisLifetimeMs(burst.lifetimeSec));
    // Each piece gets its own direction: the unit direction plus a random vector, brought to half
    // the burst speed. With direction (1, 0, 0), a random (0, 1, 0) and speed 2, the sum (1, 1, 0)
    // becomes about (0.71, 0.71, 0).
    const Vec3 r = Vec3SyncedRandom(-burst.halfBox, burst.halfBox);
    const Vec3 v = DebrisScaled({r.x + dir.x, r.y + dir.y, r.z + dir.z}, burst.speed * 0.5f);
    if (auto* record = static_cast<AreaEntity*>(piece->pAreaEntity)) record->Push(v.x, v.y, v.z);
  }
  return made;
}

// The random box of 1.0 is as large as the unit direction itself, so pieces scatter widely; hit
// debris uses 0.5 and keeps closer to its direction.
int CWorldArea::ThrowExplosionDebris(const Vec3& origin, const Vec3& direction, const PhysicsShell& shell,
                                     float speed) {
  const SDebrisBurst burst = {shell.cExplodeNumCreate, shell.cExplodeNumCreateRand, shell.etiExplode.index,
                              shell.dwExplodeLifeTimeSec, shell.fpExplodeRandPos, 1.0f, speed, true, false};
  return ThrowDebris(origin, direction, &burst);
}

int CWorldArea::ThrowHitDebris(const Vec3& origin, const Vec3& direction, const PhysicsShell& shell) {
  const SDebrisBurst burst = {shell.cOnHitNumCreate, shell.cOnHitNumCreateRand, shell.etiOnHit.index,
                              shell.dwOnHitLifeTimeSec, shell.fpOnHitRandPos, 0.5f, shell.fOnHitPower, false, true};
  return ThrowDebris(origin, direction, &burst);
}
