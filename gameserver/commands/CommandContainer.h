// The component through which every unit command is queued and executed.
#pragma once

#include "gameserver/commands/CmdBase.h"
#include "gameserver/server/GameServerComponent.h"

class CommandContainer : public GameServerComponent {
 public:
  // The control is a thinker of the container and lives as long as it.
  explicit CommandContainer(GameServer* server)
      : GameServerComponent("CommandContainer", server), m_pControl(new CommandControl(this)) {}
  void Think() override {}
  CommandControl* GetControl() const { return m_pControl; }

 private:
  CommandControl* m_pControl;
};
