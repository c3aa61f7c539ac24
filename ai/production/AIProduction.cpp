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
    auto* producer = dynamic_cast<CAIE_Producer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    if (producer == nullptr || producer->GetEntity() == nullptr || producer->GetEntity()->Owner != slot) continue;
    if (producer->IsGone() || producer->GetEntries() > kMostEntries) continue;
    if (!allowBusy && !producer->HasRoom(plan)) continue;
    if (!producer->CanProduce(type, true, true, true, plan)) continue;
    return producer;
  }
  return nullptr;
}
