#include "ai/production/AIWorkers.h"

#include "ai/entities/AIBuilder.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"

void CAIP_Workers::SetBuildPenalty(DWORD seconds) {
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0;
  const DWORD until = now + seconds * 1000u;
  if (until > m_dwPenaltyUntil) m_dwPenaltyUntil = until;
}

bool CAIP_Workers::IsBuildPenalty() const {
  const DWORD now = m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0;
  return now < m_dwPenaltyUntil;
}

CellPos CAIP_Workers::GetWorkerCentre() const {
  CellPos centre{};
  long long x = 0, y = 0, count = 0;
  const BYTE slot = GetPlayerSlot();
  for (const _VElement* node = GetElements().head; node != nullptr; node = node->next) {
    const CAIE* builder = static_cast<const CAIElementLink*>(node)->m_pElement;
    const SEntity* entity = builder != nullptr ? builder->GetEntity() : nullptr;
    if (entity == nullptr || entity->Owner != slot || entity->DeadTime != 0 || builder->GetRecord() == nullptr ||
        !builder->GetRecord()->IsCurrent())
      continue;
    x += entity->spPos.x;
    y += entity->spPos.y;
    ++count;
  }
  if (count == 0) return centre;
  centre.x = static_cast<SHORT>(x / count);
  centre.y = static_cast<SHORT>(y / count);
  return centre;
}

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
