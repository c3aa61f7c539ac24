// The component that gathers the frame's checksums every 30 frames.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class GameServerCrc : public GameServerComponent {
 public:
  explicit GameServerCrc(GameServer* server) : GameServerComponent("GameServerCrc", server) {}
  void Think() override {}
};
