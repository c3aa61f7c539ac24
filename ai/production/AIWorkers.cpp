#include "ai/production/AIWorkers.h"

#include "ai/entities/AIBuilder.h"
#include "ai/player/AIPlayer.h"

CAIP_Workers* AIGetWorkers(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_Workers*>(player->m_pWorkers) : nullptr;
}

CAIP_Workers* AIEnsureWorkers(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Workers* workers = AIGetWorkers(player)) return workers;
  if (player->m_pWorkers != nullptr) return nullptr;
  auto* workers = AINew<CAIP_Workers>(player, player);
  player->m_pWorkers = workers;
  return workers;
}

CAIE* AICreateRegisteredBuilder(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  CAIE* builder = AICreateBuilderElement(player, record, entity);
  if (CAIP_Workers* workers = AIEnsureWorkers(&player)) workers->AddElement(builder);
  return builder;
}
