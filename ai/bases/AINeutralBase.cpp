#include "ai/bases/AINeutralBase.h"

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/bases/AIBase.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The guards' reach from the base's building for the count and for the
// first guard.
constexpr float kAIGuardCountReach = 8.0f;
constexpr float kAIGuardFirstReach = 10.0f;

// The base's building: its main building, else its first member.
const SEntity* NeutralBuilding(const CAIP_BasePNeutral& base) {
  const CAIE_BaseMember* member = base.GetMainOrFirst();
  return member != nullptr ? member->GetEntity() : nullptr;
}

// Each live unit within the reach of the building that the player knows
// (its record has a unit element), in slot order, until the visit says
// stop.
template <typename Visit>
void ForEachGuard(const CAIP_BasePNeutral& base, float reach, Visit visit) {
  const SEntity* building = NeutralBuilding(base);
  CAIPlayer* player = base.GetAIPlayer();
  if (building == nullptr || player == nullptr) return;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity == building || entity->DeadTime != 0) continue;
    if (entity->mpPos.eidMap.wId != building->mpPos.eidMap.wId ||
        MapPos::CellDistance(entity->mpPos, building->mpPos) > reach)
      continue;
    SAIEntity* record = player->GetEntityRecord(entity);
    if (record == nullptr || record->pEntity != entity || AIMoverOf(record) == nullptr) continue;
    if (!visit(*record)) return;
  }
}

}  // namespace

bool AIIsTakeableNeutralBase(const CAIP_BasePNeutral& base) {
  (void)base;
  return false;
}

void AICountGuards(const CAIP_BasePNeutral& base, CAIMilitaryPower& power) {
  ForEachGuard(base, kAIGuardCountReach, [&](const SAIEntity& record) {
    power.AddUnit(record, 1.0f);
    return true;
  });
}

SAIEntity* AIFirstGuard(const CAIP_BasePNeutral& base) {
  SAIEntity* first = nullptr;
  ForEachGuard(base, kAIGuardFirstReach, [&](SAIEntity& record) {
    first = &record;
    return false;
  });
  return first;
}
