#include "gameserver/server/GameServerCrc.h"

#include "gameserver/commands/CommandContainer.h"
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
  if (const CommandContainer* commands = server->GetCommandContainer()) {
    const ULONGLONG sums[3] = {commands->GetCrc() + static_cast<DWORD>(server->m_iServerFrame), commands->GetAICrc(),
                               commands->GetGSCrc()};
    for (int i = 0; i < 3; ++i) {
      m_adwPairs[kCrcCommandContainer + i][0] = static_cast<DWORD>(sums[i]);
      m_adwPairs[kCrcCommandContainer + i][1] = static_cast<DWORD>(sums[i] >> 32);
    }
  }
  ++m_dwGatherings;
}
