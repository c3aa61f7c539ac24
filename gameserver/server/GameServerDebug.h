// The component of the simulation's debug texts.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class GameServerDebug : public GameServerComponent {
 public:
  explicit GameServerDebug(GameServer* server) : GameServerComponent("GameServerDebug", server) {}
  void Think() override {}
  // The debug clock texts, once per frame after the components.
  void UpdateClockTexts() { ++m_dwClockUpdates; }
  DWORD m_dwClockUpdates = 0;
};
