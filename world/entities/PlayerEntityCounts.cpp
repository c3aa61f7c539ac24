/*
 * Works out both counts afresh at each call and caches nothing: one walks the owner's entities,
 * the other scans the player records.
 */
#include "world/entities/PlayerEntityCounts.h"

#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

constexpr int kCountedRelationSlots = 12;

}  // namespace

LONG CountPlayerEntities(int player, BYTE kind, LONG filter) {
  if (player < 0 || player >= static_cast<int>(kEntityOwnerCount) || g_pEntityManager == nullptr) return 0;
  LONG count = 0;
  SEntityOwnerIterator entities(player);
  while (SEntity* entity = entities.Next()) {
    if (entity->Owner != player || entity->Id.kind != kind || entity->DeadTime != 0) continue;
    // Catches entities whose death has begun while DeadTime is still 0; without a die controller,
    // DeadTime alone decides.
    if (g_pCADie != nullptr && (g_pCADie->IsDying(entity) || g_pCADie->IsDead(entity))) continue;
    if (filter != kEntityCountAnyCategory && static_cast<LONG>(entity->cSizeType) != filter) continue;
    ++count;
  }
  return count;
}

LONG CountPlayersByRelation(int player, BYTE relation) {
  LONG count = 0;
  for (int other = 0; other < kCountedRelationSlots; ++other) {
    if (other == player) continue;
    const DWORD flags = g_aPlayerRecords[other].dwFlags;
    if ((flags & kPlayerFlagExisting) == 0 || (flags & kPlayerFlagDefeated) != 0) continue;
    // Read from the player towards the other slot, so a one-sided relation counts for one of the
    // two.
    if (GetPlayerRelation(player, other) == relation) ++count;
  }
  return count;
}
