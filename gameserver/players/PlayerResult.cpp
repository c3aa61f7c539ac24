/*
 * Keeps one final result per player slot, copied from the live player record when the result is
 * given. The copy does not follow later changes of that record; another result for the slot or a
 * reset replaces it. A loss then force-kills the slot's living entities.
 */
#include "gameserver/players/PlayerResult.h"

#include <vector>

#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

SPlayerFinalResult g_aFinalResults[kPlayerSlotCount];

// Every living entity of the slot ends; the list is taken first, since a
// death may take others with it.
void KillEveryEntityOf(int slot) {
  if (g_pEntityManager == nullptr || g_pCADie == nullptr) return;
  std::vector<EntityId> victims;
  SEntityOwnerIterator entities(slot);
  while (SEntity* entity = entities.Next())
    if (entity->Owner == slot && entity->DeadTime == 0) victims.push_back(entity->Id);
  for (const EntityId& id : victims) {
    SEntity* entity = id.Resolve();
    // An earlier kill in this loop may already have ended or removed this one, so its state is
    // read again.
    if (entity == nullptr || entity->DeadTime != 0 || g_pCADie->IsDying(entity)) continue;
    g_pCADie->ForceKill(entity, kDieNoProtection);
  }
}

}  // namespace

void SetServerPlayerResult(int slot, LONG result) {
  if (slot < 0 || slot >= kPlayerSlotCount) return;
  SPlayerFinalResult& final = g_aFinalResults[slot];
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  final.bFinal = 1;
  final.iResult = result;
  final.statistics = record.statistics;
  final.fPoint = record.fPoint;
  // The kills come after the copy, so whatever they change in the live record stays out of the
  // final one.
  if (result == kPlayerResultLost) KillEveryEntityOf(slot);
}

const SPlayerFinalResult* GetServerPlayerResult(int slot) {
  return slot >= 0 && slot < kPlayerSlotCount ? &g_aFinalResults[slot] : nullptr;
}

void ResetServerPlayerResults() {
  for (SPlayerFinalResult& final : g_aFinalResults) final = SPlayerFinalResult();
}
