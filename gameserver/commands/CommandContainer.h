// The component through which every unit command is queued and executed.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class CommandContainer : public GameServerComponent {
 public:
  explicit CommandContainer(GameServer* server) : GameServerComponent("CommandContainer", server) {}
  void Think() override {}
};
