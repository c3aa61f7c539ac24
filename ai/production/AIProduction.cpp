#include "ai/production/AIProduction.h"

#include "ai/economy/AIProducer.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"

CAIP_Production* AIGetProduction(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_Production*>(player->m_pProduction) : nullptr;
}

CAIP_Production* AIEnsureProduction(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Production* production = AIGetProduction(player)) return production;
  if (player->m_pProduction != nullptr) return nullptr;
  auto* production = AINew<CAIP_Production>(player, player);
  player->m_pProduction = production;
  return production;
}

CAIE_Producer* CAIP_Production::FindProducer(const SEntityType* type, const MapPos& near, bool allowBusy,
                                             const CAIPlan_Produce* plan) const {
  if (type == nullptr) return nullptr;
  const BYTE slot = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    // The register holds producer elements only.
    auto* producer = static_cast<CAIE_Producer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = producer->GetEntity();
    if (entity == nullptr || entity->Owner != slot || entity->DeadTime != 0 || !producer->GetRecord()->IsCurrent())
      continue;
    const DWORD pending = producer->CountPendingOrders();
    // The cheap answers first: the type test may run the type's condition.
    if (producer->GetEntries(pending) > kMostEntries) continue;
    if (!allowBusy && !producer->HasRoom(plan, pending)) continue;
    if (!producer->CanProduce(type, true, true, true, plan)) continue;
    return producer;
  }
  return nullptr;
}
