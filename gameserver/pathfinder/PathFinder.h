// The component that offers the path services of the game server.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class IPathFinder : public GameServerComponent {
 public:
  explicit IPathFinder(GameServer* server) : GameServerComponent("IPathFinder", server) {}
  void Think() override {}
  // The shared search object starts every frame afresh.
  void ResetSearchObject() { m_dwSearchWord = 0; }
  DWORD m_dwSearchWord = 0;
};
extern IPathFinder* g_pPathFinder;
