/*
 * Walks the player's military element list on a think and steps the combat micro of the movers
 * that have an entity, whose owner is not exempt and which the ground facts do not report as
 * moving. The step counter restarts with the think, so it tells about the last pass alone, and it
 * is 0 when the player has no military part.
 */
#include "ai/tactics/AIAutoCast.h"

#include "ai/AIComponent.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/objects/VirtualClassType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AIAutoCastCreator, CAITactics_AutoCast);
}  // namespace

CAITactics_AutoCast::CAITactics_AutoCast(CAIPlayer* player) {
  InitThink(player, kInterval);
  Activate();
}

CAIThink* CAITactics_AutoCast::New(CAIPlayer* player) {
  if (player == nullptr || player->GetSlot() != kOwnerSlot) return nullptr;
  return AINew<CAITactics_AutoCast>(player, player);
}

_VirtualStruct* CAITactics_AutoCast::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_AutoCast>(stream);
}

bool CAITactics_AutoCast::IsSkippedOwner(const SPlayerRecord* owner) {
  // A null owner is not skipped, so Think still steps a unit whose owner index lies outside the
  // record table. The kind does not suffice without the flag: kind 6 with flags 0x04 is skipped,
  // kind 6 with flags 0 is not.
  if (owner == nullptr) return false;
  return (owner->ucKind == kSkippedKindA || owner->ucKind == kSkippedKindB) && (owner->dwFlags & kSkippedFlag) != 0;
}

void CAITactics_AutoCast::Think() {
  m_dwStepped = 0;
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return;
  const SAIGroundFacts& facts = AIGetGroundFacts();
  for (const _VElement* node = military->GetElements().head; node != nullptr; node = node->next) {
    auto* mover = dynamic_cast<CAIE_Mover*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    SEntity* entity = mover != nullptr ? mover->GetEntity() : nullptr;
    if (entity == nullptr) continue;
    const SPlayerRecord* owner = entity->Owner < kPlayerSlotCount ? &g_aPlayerRecords[entity->Owner] : nullptr;
    if (IsSkippedOwner(owner)) continue;
    if (facts.pfnIsMoving(entity)) continue;
    mover->m_Micro.Step();
    ++m_dwStepped;
  }
}
