#include "gameserver/server/GameServerCrc.h"

#include "gameserver/server/GameServer.h"
#include "world/attributes/AttributeContainer.h"

void GameServerCrc::Think() {
  GameServer* server = GetServer();
  if (server == nullptr || server->m_iServerFrame % kGatherInterval != 0) return;
  AttributeContainer* current = g_pCurrentAttributeContainer;
  int index = -1;
  if (current != nullptr && current == server->m_pAttributeContainer)
    index = kCrcAttributeContainer;
  else if (current != nullptr && current == server->m_pIngameAttributeContainer)
    index = kCrcInGameAnimAttributeContainer;
  if (index >= 0) {
    const ULONGLONG value = current->ComputeCheckValue();
    m_adwPairs[index][0] = static_cast<DWORD>(value);
    m_adwPairs[index][1] = static_cast<DWORD>(value >> 32);
  }
  ++m_dwGatherings;
}
