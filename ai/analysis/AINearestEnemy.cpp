/*
 * Walks a range query around a unit and hands back the first entity that passes every test, so
 * which enemy counts as nearest rests on the query's order; no distances are compared here. The
 * tests on the entity itself come first, the one on the asking player's record of it last. A scope
 * object ends the query on either way out.
 */
#include "ai/analysis/AINearestEnemy.h"

#include "ai/entities/AIUnitTests.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"

namespace {

// Ends the range query however the walk ends.
class CRangeQueryScope {
 public:
  explicit CRangeQueryScope(CEntityRangeQuery& query) : m_Query(query) {}
  ~CRangeQueryScope() { m_Query.End(); }
  CRangeQueryScope(const CRangeQueryScope&) = delete;
  CRangeQueryScope& operator=(const CRangeQueryScope&) = delete;

 private:
  CEntityRangeQuery& m_Query;
};

// An entity whose id no longer resolves to it is on its way out of the
// world.
bool IsBeingRemoved(const SEntity* entity) { return entity->Id.Resolve() != entity; }

}  // namespace

SAINearestEnemy FindNearestEnemyFighter(const SAIEntity& record, bool skipHostileNeutral) {
  const CAIPlayer* player = record.pAIPlayer;
  if (record.pEntity == nullptr || player == nullptr) return {nullptr, kAINoEnemyDistance};
  CEntityRangeQuery query;
  query.StartAtEntity(record.pEntity, kAINearestEnemyRange, false);
  CRangeQueryScope scope(query);
  while (SEntity* entity = query.Next()) {
    if (IsBeingRemoved(entity)) continue;
    if (entity->Owner == kSpecialPlayerKindA) continue;
    if (skipHostileNeutral && entity->Owner == kSpecialPlayerKindB) continue;
    if (GetPlayerRelation(entity->Owner, player->GetSlot()) != kRelationEnemy) continue;
    const SAIEntity* known = player->GetEntityRecord(entity);
    // An enemy in range that the player holds no current record of is passed over, however near it
    // stands.
    if (known == nullptr || !known->IsCurrent() || !IsMobileFighter(known->apElements[eAIElementMover])) continue;
    return {entity, query.fDistance};
  }
  return {nullptr, kAINoEnemyDistance};
}
